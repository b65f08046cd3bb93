// Paths and the file-extension table.
#include "fio.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace {

// Holds a path as absolute, lexically normal text and maps file extensions to type numbers and
// back. Constructors and most setters pass through normalise(), so the accessors can cut m_full at
// its last slash without meeting "//" or ".."; the extension setters edit the text directly and so
// refuse slashes themselves. An empty m_full means no path, and the accessors then return empty
// strings. Only the working directory is asked of the system: links are not resolved and files
// need not exist.
struct EXTENSION_ROW
{
    FIO_EXTENSION_TYPE type;
    const char* text;
};

// In increasing number: where two kinds share a text, a lookup by text finds the lower one.
const EXTENSION_ROW k_extensions[] = {
    {FIO_MIF_EXT, ".mif"},   {FIO_HEX_EXT, ".hex"},   {FIO_UFM_MIF_EXT, ".mif"}, {FIO_BIN_EXT, ".bin"},
    {FIO_RBC_EXT, ".rbc"},   {FIO_CDF_EXT, ".cdf"},   {FIO_SOF_EXT, ".sof"},     {FIO_POF_EXT, ".pof"},
    {FIO_JAM_EXT, ".jam"},   {FIO_JBC_EXT, ".jbc"},   {FIO_HEXOUT_EXT, ".hexout"}, {FIO_RBF_EXT, ".rbf"},
    {FIO_MSF_EXT, ".msf"},   {FIO_PMSF_EXT, ".pmsf"}, {FIO_PSM_EXT, ".psm"},     {FIO_PPB_EXT, ".ppb"},
    {FIO_TLK_EXT, ".tlk"},   {FIO_TTF_EXT, ".ttf"},   {FIO_RPD_EXT, ".rpd"},     {FIO_JIC_EXT, ".jic"},
    {FIO_JCF_EXT, ".jcf"},   {FIO_FCF_EXT, ".fcf"},   {FIO_FLHEX_EXT, ".flhex"}, {FIO_EKP_EXT, ".ekp"},
    {FIO_HIOF_EXT, ".hiof"}, {FIO_DAT_EXT, ".dat"},
};

// Lowers ASCII letters only, whatever the locale. The table's texts are already lower case, so
// only the caller's side needs it.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string current_directory()
{
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof(buf)) == nullptr) {
        return "/";
    }
    return buf;
}

// Absolute, lexically normal form of `path`; empty stays empty.
std::string normalise(const std::string& path)
{
    if (path.empty()) {
        return std::string();
    }
    // A relative path is fixed against the working directory of this moment; a later change of
    // directory does not move it.
    std::string whole = path[0] == '/' ? path : current_directory() + "/" + path;
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < whole.size()) {
        while (i < whole.size() && whole[i] == '/') {
            ++i;
        }
        const std::size_t start = i;
        while (i < whole.size() && whole[i] != '/') {
            ++i;
        }
        // Only trailing slashes were left, so "/a/b/" ends as "/a/b".
        if (i == start) {
            break;
        }
        std::string part = whole.substr(start, i - start);
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // A ".." at the root is dropped: "/a/../../b" gives "/b".
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out;
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    // The root has no parts and is the one result that ends in a slash.
    return out.empty() ? std::string("/") : out;
}

// Takes off one dot at most, so "sof" and ".sof" mean the same to the callers.
std::string strip_dot(const std::string& ext)
{
    return (!ext.empty() && ext[0] == '.') ? ext.substr(1) : ext;
}

}  // namespace

// --- extension table -------------------------------------------------------------------

std::string FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE type)
{
    for (const auto& row : k_extensions) {
        if (row.type == type) {
            return row.text;
        }
    }
    // A type without a row gives an empty string, which set_extension(type) relies on.
    return std::string();
}

std::string FIO_EXTENSION_TYPE_INFO::get_extension_string(int type)
{
    return get_extension_string(static_cast<FIO_EXTENSION_TYPE>(type));
}

FIO_EXTENSION_TYPE FIO_EXTENSION_TYPE_INFO::get_extension_type(const std::string& extension)
{
    const std::string ext = strip_dot(extension);
    if (ext.empty()) {
        return FIO_NO_EXT;
    }
    for (const auto& row : k_extensions) {
        // Steps over the row's own dot, since ext has lost its dot too.
        const char* t = row.text + 1;
        std::size_t n = 0;
        while (t[n] != '\0' && n < ext.size() && t[n] == lower(ext[n])) {
            ++n;
        }
        // Both texts must end together, or "hex" would match ".hexout" and the reverse.
        if (t[n] == '\0' && n == ext.size()) {
            return row.type;
        }
    }
    return FIO_NO_EXT;
}

std::string fio_get_default_extension_string(int type)
{
    return FIO_EXTENSION_TYPE_INFO::get_extension_string(type);
}

FIO_EXTENSION_TYPE fio_get_extension_type(const FIO_PATH& path)
{
    // Only the last extension counts: "x.hex.sof" is FIO_SOF_EXT, while a file named just ".sof"
    // has none.
    return FIO_EXTENSION_TYPE_INFO::get_extension_type(path.extension());
}

FIO_EXTENSION_TYPE fio_get_extension_type(const std::string& path)
{
    return fio_get_extension_type(FIO_PATH(path));
}

FIO_EXTENSION_TYPE fio_get_extension_type(const char* path)
{
    return fio_get_extension_type(FIO_PATH(path));
}

// --- FIO_PATH --------------------------------------------------------------------------

FIO_PATH::FIO_PATH(const char* path) : m_full(path == nullptr ? std::string() : normalise(path)) {}

FIO_PATH::FIO_PATH(const std::string& path) : m_full(normalise(path)) {}

void FIO_PATH::set_path(const std::string& path)
{
    m_full = normalise(path);
}

std::string FIO_PATH::full_directory() const
{
    if (m_full.empty()) {
        return std::string();
    }
    // The trailing slash is kept, "/a/b.sof" giving "/a/", so callers can append a name directly.
    return m_full.substr(0, m_full.rfind('/') + 1);
}

std::string FIO_PATH::filename() const
{
    if (m_full.empty()) {
        return std::string();
    }
    return m_full.substr(m_full.rfind('/') + 1);
}

std::string FIO_PATH::base() const
{
    const std::string name = filename();
    const auto dot = name.rfind('.');
    // A leading dot belongs to the name: ".profile" is all base. "a.b.sof" gives "a.b".
    // extension() uses the same rule, so the two always split a name at the same dot.
    return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

std::string FIO_PATH::extension() const
{
    const std::string name = filename();
    const auto dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot + 1);
}

void FIO_PATH::set_extension(const std::string& extension)
{
    const std::string ext = strip_dot(extension);
    // The result is not normalised again, so a slash here would add a level to the path unnoticed.
    if (m_full.empty() || ext.find('/') != std::string::npos || ext.find('\0') != std::string::npos) {
        return;
    }
    const std::string name = base();
    // The root has no file name to extend.
    if (name.empty()) {
        return;
    }
    // With "/a/b.sof", "hex" gives "/a/b.hex" and an empty extension gives "/a/b".
    m_full = full_directory() + name + (ext.empty() ? std::string() : "." + ext);
}

void FIO_PATH::set_extension(FIO_EXTENSION_TYPE type)
{
    const std::string ext = FIO_EXTENSION_TYPE_INFO::get_extension_string(type);
    // An unlisted type leaves the path alone; passing its empty text on would strip the extension.
    if (!ext.empty()) {
        set_extension(ext);
    }
}

// Appends both extensions after whatever is there: "/a/b.sof" with "x" and ".y" becomes
// "/a/b.sof.x.y". If either is unusable, nothing changes.
void FIO_PATH::extension(const std::string& first, const std::string& second)
{
    const std::string a = strip_dot(first);
    const std::string b = strip_dot(second);
    for (const std::string* text : {&a, &b}) {
        if (text->empty() || text->find('/') != std::string::npos || text->find('\0') != std::string::npos) {
            return;
        }
    }
    if (m_full.empty() || filename().empty()) {
        return;
    }
    m_full += "." + a + "." + b;
}

void FIO_PATH::set_filename(const std::string& filename)
{
    if (m_full.empty()) {
        m_full = normalise(filename);
    } else {
        // The name may itself hold a path: "../c" set on "/a/b" gives "/c".
        m_full = normalise(full_directory() + filename);
    }
}

void FIO_PATH::set_base(const std::string& base)
{
    // Read before set_filename() replaces the text it comes from.
    const std::string ext = extension();
    set_filename(base + (ext.empty() ? std::string() : "." + ext));
}

void FIO_PATH::set_directory(const std::string& directory)
{
    const std::string name = filename();
    // normalise() merges a doubled slash, so the directory may end in one. An empty directory puts
    // the name at the root.
    m_full = normalise(directory + "/" + name);
}

int FIO_PATH::levels() const
{
    int n = 0;
    for (std::size_t i = 0; i < m_full.size(); ++i) {
        // Counts slashes with something after them: "/a/b" has 2 levels, "/" and an empty path 0.
        // Valid indexes for operator[] run from 0 to one less.
        if (m_full[i] == '/' && i + 1 < m_full.size()) {
            ++n;
        }
    }
    return n;
}

std::string FIO_PATH::operator[](int level) const
{
    if (level < 0) {
        return std::string();
    }
    // Starts at -1 so that the first part is level 0: in "/a/b", level 1 is "b". A level past the
    // end gives an empty string.
    int n = -1;
    std::size_t i = 0;
    while (i < m_full.size()) {
        if (m_full[i] == '/') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < m_full.size() && m_full[i] != '/') {
            ++i;
        }
        if (++n == level) {
            return m_full.substr(start, i - start);
        }
    }
    return std::string();
}

bool FIO_PATH::is_inside(const FIO_PATH& directory) const
{
    if (m_full.empty() || directory.m_full.empty()) {
        return false;
    }
    // The root needs its own case: it already ends in a slash, so the test below would look for a
    // second one.
    if (directory.m_full == "/") {
        return true;
    }
    // A path is inside itself. Otherwise a slash must follow the prefix, or "/a/bc" would count as
    // inside "/a/b".
    return m_full == directory.m_full ||
           (m_full.size() > directory.m_full.size() && m_full.compare(0, directory.m_full.size(), directory.m_full) == 0 &&
            m_full[directory.m_full.size()] == '/');
}
