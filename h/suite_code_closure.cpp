// What the kernel and the loader open for a program or module, walked first: see suite_code_closure.h.
#include "suite_code_closure.h"

#include "suite_file_read.h"
#include "suite_path_walk.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// Files of one closure, at most: a closure larger than this is refused, not partly checked.
constexpr std::size_t MAX_FILES = 2048;
// Scripts whose interpreter is a script in turn, at most (the kernel's own limit).
constexpr int MAX_INTERPRETERS = 4;
// The first line of a script the kernel reads for its interpreter.
constexpr std::size_t SCRIPT_LINE = 256;
// The loader's cache, at most.
constexpr std::size_t MAX_CACHE = std::size_t(64) << 20;

#if defined(__x86_64__)
const char* const DEFAULT_FOLDERS[] = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib", "/usr/lib"};
// Tried in each folder before the folder itself: the glibc-hwcaps levels, then the older forms.
const char* const SUB_FOLDERS[] = {"glibc-hwcaps/x86-64-v4/", "glibc-hwcaps/x86-64-v3/", "glibc-hwcaps/x86-64-v2/",
                                   "tls/haswell/x86_64/", "tls/haswell/", "tls/x86_64/", "tls/",
                                   "haswell/x86_64/", "haswell/", "x86_64/", ""};
constexpr std::int32_t CACHE_FLAGS = 0x0303;  // an ELF library of this C library, x86-64
#elif defined(__aarch64__)
const char* const DEFAULT_FOLDERS[] = {"/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/lib", "/usr/lib"};
const char* const SUB_FOLDERS[] = {"tls/aarch64/", "tls/", "aarch64/", ""};
constexpr std::int32_t CACHE_FLAGS = 0x0a03;
#else
#error "the loader's folders of this machine are not known"
#endif

// What the loader reads of an ELF object.
struct OBJECT
{
    bool elf = false;
    unsigned char elf_class = 0;
    unsigned machine = 0;
    std::string interpreter;
    std::vector<std::string> needed;
    std::string soname;
    std::string rpath, runpath;
    bool has_rpath = false, has_runpath = false;
    bool nodeflib = false;
};

// A colon-separated list of folders and the folder its $ORIGIN stands for.
struct SEARCH
{
    std::string list;
    std::string origin;
};

// An object of the closure: where the loader reaches it (its $ORIGIN is that folder), what it
// says, and the DT_RPATH lists of the objects that led to it.
struct ITEM
{
    std::string path;
    OBJECT object;
    std::vector<SEARCH> chain;
};

std::string folder_of(const std::string& path)
{
    return suite_path_folder(path);
}

std::string in_folder(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::once_flag s_elf_version;

// libelf's reason for the last failure, after `what`.
std::string elf_failure(const char* what)
{
    const char* detail = ::elf_errmsg(-1);
    return std::string(what) + (detail != nullptr ? std::string(": ") + detail : std::string());
}

// The names, run paths and flags of the dynamic section `dynamic` of `elf`, its strings found
// through the loaded segment `loads` that holds their address, as the loader finds them: "" or why
// they cannot be read.
std::string read_dynamic(Elf* elf, const std::vector<GElf_Phdr>& loads, const GElf_Phdr& dynamic, OBJECT& object)
{
    Elf_Data* data =
        ::elf_getdata_rawchunk(elf, static_cast<int64_t>(dynamic.p_offset), dynamic.p_filesz, ELF_T_DYN);
    const std::size_t entry = ::gelf_fsize(elf, ELF_T_DYN, 1, EV_CURRENT);
    if (data == nullptr || entry == 0)
        return elf_failure("its dynamic section cannot be read");
    GElf_Addr strtab = 0;
    GElf_Xword strsz = 0;
    std::vector<std::pair<GElf_Sxword, GElf_Xword>> named;  // tag and string offset
    for (std::size_t i = 0; i < data->d_size / entry; ++i)
    {
        GElf_Dyn dyn;
        if (::gelf_getdyn(data, static_cast<int>(i), &dyn) == nullptr || dyn.d_tag == DT_NULL)
            break;
        if (dyn.d_tag == DT_STRTAB)
            strtab = dyn.d_un.d_ptr;
        else if (dyn.d_tag == DT_STRSZ)
            strsz = dyn.d_un.d_val;
        else if (dyn.d_tag == DT_FLAGS_1)
            object.nodeflib = (dyn.d_un.d_val & DF_1_NODEFLIB) != 0;
        else if (dyn.d_tag == DT_NEEDED || dyn.d_tag == DT_RPATH || dyn.d_tag == DT_RUNPATH || dyn.d_tag == DT_SONAME)
            named.emplace_back(dyn.d_tag, dyn.d_un.d_val);
    }
    if (named.empty())
        return std::string();
    const char* strings = nullptr;
    for (const GElf_Phdr& load : loads)
    {
        if (strtab < load.p_vaddr || strtab - load.p_vaddr >= load.p_filesz ||
            strsz > load.p_filesz - (strtab - load.p_vaddr))
            continue;
        Elf_Data* table = ::elf_getdata_rawchunk(elf, static_cast<int64_t>(load.p_offset + (strtab - load.p_vaddr)),
                                                 strsz, ELF_T_BYTE);
        if (table != nullptr && table->d_buf != nullptr)
            strings = static_cast<const char*>(table->d_buf);
        break;
    }
    if (strings == nullptr)
        return "its dynamic string table cannot be read";
    for (const auto& [tag, offset] : named)
    {
        if (offset >= strsz)
            return "a name of its dynamic section lies outside its string table";
        const std::string text(strings + offset, ::strnlen(strings + offset, strsz - offset));
        if (tag == DT_NEEDED)
            object.needed.push_back(text);
        else if (tag == DT_SONAME)
            object.soname = text;
        else if (tag == DT_RPATH)
            object.rpath = text, object.has_rpath = true;
        else
            object.runpath = text, object.has_runpath = true;
    }
    return std::string();
}

// The ELF object `elf` as the loader reads it: its kind, its interpreter (PT_INTERP) and its
// dynamic section (PT_DYNAMIC), found through its program headers: "" or why it cannot be read.
std::string read_headers(Elf* elf, OBJECT& object)
{
    GElf_Ehdr header;
    std::size_t count = 0;
    if (::gelf_getehdr(elf, &header) == nullptr || ::elf_getphdrnum(elf, &count) != 0)
        return elf_failure("its headers cannot be read");
    object.elf = true;
    object.elf_class = header.e_ident[EI_CLASS];
    object.machine = header.e_machine;
    std::vector<GElf_Phdr> loads;
    GElf_Phdr interpreter{}, dynamic{};
    bool has_interpreter = false, has_dynamic = false;
    for (std::size_t i = 0; i < count; ++i)
    {
        GElf_Phdr program;
        if (::gelf_getphdr(elf, static_cast<int>(i), &program) == nullptr)
            return elf_failure("a program header cannot be read");
        if (program.p_type == PT_LOAD)
            loads.push_back(program);
        else if (program.p_type == PT_INTERP)
            interpreter = program, has_interpreter = true;
        else if (program.p_type == PT_DYNAMIC)
            dynamic = program, has_dynamic = true;
    }
    if (has_interpreter)
    {
        Elf_Data* data = ::elf_getdata_rawchunk(elf, static_cast<int64_t>(interpreter.p_offset),
                                                interpreter.p_filesz, ELF_T_BYTE);
        if (data == nullptr || data->d_buf == nullptr)
            return elf_failure("its interpreter cannot be read");
        const char* text = static_cast<const char*>(data->d_buf);
        object.interpreter.assign(text, ::strnlen(text, data->d_size));
    }
    return has_dynamic ? read_dynamic(elf, loads, dynamic, object) : std::string();
}

// The object `fd` as the loader reads it (libelf): "" or why it cannot be read.  A file that is
// no ELF object leaves `object.elf` false.
std::string read_object(int fd, OBJECT& object)
{
    std::call_once(s_elf_version, [] { ::elf_version(EV_CURRENT); });
    Elf* elf = ::elf_begin(fd, ELF_C_READ, nullptr);
    if (elf == nullptr)
        return elf_failure("it cannot be opened as an ELF file");
    const std::string why = ::elf_kind(elf) == ELF_K_ELF ? read_headers(elf, object) : std::string();
    ::elf_end(elf);
    return why;
}

// One file the kernel or loader would open, walked and opened for reading.
struct REACHED
{
    enum
    {
        FOUND,
        MISSING,
        REFUSED
    } state = MISSING;
    std::string why;
    std::string real;  // the path as the walk reached it, its links followed
    int fd = -1;
    struct stat st = {};
    ~REACHED()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

void reach(const std::string& path, REACHED& reached)
{
    SUITE_PATH_WALK walk;
    const int error = walk.to_file(path);
    if (error == ENOENT || error == ENOTDIR || error == EISDIR)
        return;
    if (error != 0)
    {
        reached.state = REACHED::REFUSED;
        reached.why = !walk.refused().empty() ? walk.refused()
                                              : path + " cannot be reached: " + std::strerror(error);
        return;
    }
    std::string refused;
    reached.fd = suite_folder_open(walk.folder(), walk.name(), O_RDONLY, 0, &refused, walk.path(), &reached.st);
    if (reached.fd < 0)
    {
        if (errno == ENOENT || errno == EISDIR || errno == EINVAL)
            return;  // gone, or nothing the loader opens
        reached.state = REACHED::REFUSED;
        reached.why = !refused.empty() ? refused : walk.path() + " cannot be opened: " + std::strerror(errno);
        return;
    }
    reached.real = walk.path();
    reached.why = suite_path_walk_file(reached.st, walk.path(), true);
    reached.state = reached.why.empty() ? REACHED::FOUND : REACHED::REFUSED;
}

// `text` with $ORIGIN and ${ORIGIN} put for `origin`: false when it holds another substitution.
bool expand(std::string text, const std::string& origin, std::string& out)
{
    out.clear();
    for (std::size_t at = 0; at < text.size();)
    {
        if (text[at] != '$')
        {
            out += text[at++];
            continue;
        }
        if (text.compare(at, 9, "${ORIGIN}") == 0)
            at += 9;
        else if (text.compare(at, 7, "$ORIGIN") == 0 &&
                 (at + 7 == text.size() || !(std::isalnum(static_cast<unsigned char>(text[at + 7])) || text[at + 7] == '_')))
            at += 7;
        else
            return false;
        out += origin;
    }
    return true;
}

// The dynamic section of a loaded object, read in this process's memory: its DT_RPATH (when it
// has no DT_RUNPATH) as the loader uses it for the modules it loads.
bool loaded_rpath(ElfW(Addr) base, const ElfW(Dyn)* dynamic, std::string& rpath)
{
    if (dynamic == nullptr)
        return false;
    ElfW(Addr) strtab = 0;
    const ElfW(Dyn)* rpath_entry = nullptr;
    for (const ElfW(Dyn)* dyn = dynamic; dyn->d_tag != DT_NULL; ++dyn)
    {
        if (dyn->d_tag == DT_RUNPATH)
            return false;
        if (dyn->d_tag == DT_STRTAB)
            strtab = dyn->d_un.d_ptr;
        else if (dyn->d_tag == DT_RPATH)
            rpath_entry = dyn;
    }
    if (rpath_entry == nullptr || strtab == 0)
        return false;
    // The loader relocates the table's address in place; an object it did not is at its base.
    if (strtab < base)
        strtab += base;
    rpath = reinterpret_cast<const char*>(strtab + rpath_entry->d_un.d_val);
    return true;
}

struct CLOSURE
{
    std::string top;  // the code checked, for messages
    std::deque<ITEM> queue;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::set<std::string> names;  // needed names answered already (loaded, or found in this closure)
    unsigned char elf_class = 0;
    unsigned machine = 0;
    std::size_t files = 0;
    std::vector<std::string>* opened = nullptr;  // the files taken, as the walk reached them
    bool cache_read = false;
    std::string cache;
    std::string refused;
    // Whether this process's LD_LIBRARY_PATH and LD_PRELOAD reach the loader: not for a program
    // the superuser runs, which the tool runner starts without them.
    bool environment = true;

    bool refuse(const std::string& what, const std::string& why)
    {
        if (refused.empty())
            refused = top + ": " + what + ": " + why;
        return false;
    }
};

// The loader's cache, read once per closure (a file it opens, under the same rule).
bool read_cache(CLOSURE& closure)
{
    if (closure.cache_read)
        return true;
    closure.cache_read = true;
    REACHED reached;
    reach("/etc/ld.so.cache", reached);
    if (reached.state == REACHED::REFUSED)
        return closure.refuse("the loader reads its cache", reached.why);
    if (reached.state == REACHED::FOUND &&
        suite_file_read_opened(::fcntl(reached.fd, F_DUPFD_CLOEXEC, 0), MAX_CACHE, closure.cache) != 0)
        closure.cache.clear();
    return true;
}

std::uint32_t cache_word(const std::string& cache, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, cache.data() + at, sizeof value);
    return value;
}

// The paths the cache gives for `name` (entries of this machine's kind).
std::vector<std::string> cache_paths(const std::string& cache, const std::string& name)
{
    static const char magic[] = "glibc-ld.so.cache1.1";
    constexpr std::size_t header = 48, entry = 24;
    std::vector<std::string> paths;
    std::size_t start = cache.find(magic);
    if (start == std::string::npos || cache.size() - start < header)
        return paths;
    const std::uint32_t count = cache_word(cache, start + 20);
    if (count > (cache.size() - start - header) / entry)
        return paths;
    const auto text = [&cache](std::uint32_t at) {
        return at < cache.size() ? std::string(cache.data() + at, ::strnlen(cache.data() + at, cache.size() - at))
                                 : std::string();
    };
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::size_t at = start + header + i * entry;
        if (static_cast<std::int32_t>(cache_word(cache, at)) != CACHE_FLAGS)
            continue;
        if (text(cache_word(cache, at + 4)) == name)
            paths.push_back(text(cache_word(cache, at + 8)));
    }
    return paths;
}

// The file at `path`, which the loader opens for `what`: queued when it is found and of this
// machine's kind.  FOUND (taken), MISSING (the search goes on) or REFUSED.
int take(CLOSURE& closure, const std::string& path, const std::string& what, const std::vector<SEARCH>& chain)
{
    REACHED reached;
    reach(path, reached);
    if (reached.state == REACHED::REFUSED)
    {
        closure.refuse(what, reached.why);
        return REACHED::REFUSED;
    }
    if (reached.state == REACHED::MISSING)
        return REACHED::MISSING;
    ITEM item{path, {}, chain};
    if (const std::string why = read_object(reached.fd, item.object); !why.empty())
    {
        closure.refuse(what, path + " cannot be read as the loader reads it: " + why);
        return REACHED::REFUSED;
    }
    // The loader passes over an object of another kind and searches on.
    if (closure.elf_class != 0 &&
        (!item.object.elf || item.object.elf_class != closure.elf_class || item.object.machine != closure.machine))
        return REACHED::MISSING;
    if (!closure.seen.insert({reached.st.st_dev, reached.st.st_ino}).second)
        return REACHED::FOUND;
    if (++closure.files > MAX_FILES)
    {
        closure.refuse(what, "more than " + std::to_string(MAX_FILES) + " files would be opened: not checked");
        return REACHED::REFUSED;
    }
    if (!item.object.soname.empty())
        closure.names.insert(item.object.soname);
    if (closure.opened != nullptr)
        closure.opened->push_back(reached.real);
    closure.queue.push_back(std::move(item));
    return REACHED::FOUND;
}

// Searches the folders of `list` (its $ORIGIN `origin`) for `name`: FOUND, MISSING or REFUSED.
int search_list(CLOSURE& closure, const SEARCH& search, const std::string& name, const std::string& what,
                const std::vector<SEARCH>& chain)
{
    std::size_t at = 0;
    while (at <= search.list.size())
    {
        std::size_t end = search.list.find(':', at);
        if (end == std::string::npos)
            end = search.list.size();
        std::string folder;
        if (!expand(search.list.substr(at, end - at), search.origin, folder))
        {
            closure.refuse(what, "the search path " + search.list +
                                     " holds a substitution other than $ORIGIN, which is not followed here");
            return REACHED::REFUSED;
        }
        at = end + 1;
        if (folder.empty())
            folder = ".";  // the current folder
        bool found = false;
        for (const char* sub : SUB_FOLDERS)
        {
            const int state = take(closure, in_folder(folder, sub + name), what, chain);
            if (state == REACHED::REFUSED)
                return state;
            found = found || state == REACHED::FOUND;
        }
        if (found)
            return REACHED::FOUND;
    }
    return REACHED::MISSING;
}

// The needed name `name` of `item`, found as the loader finds it.
bool resolve(CLOSURE& closure, const ITEM& item, const std::string& name)
{
    if (closure.names.count(name) != 0)
        return true;
    const std::string what = item.path + " needs " + name;
    const std::string origin = folder_of(item.path);
    // The DT_RPATH lists the loader tries for what `item` needs, and hands on to what that needs
    // in turn: its own (unless it has DT_RUNPATH), then those of the objects that led to it.
    std::vector<SEARCH> chain;
    if (item.object.has_rpath && !item.object.has_runpath)
        chain.push_back({item.object.rpath, origin});
    chain.insert(chain.end(), item.chain.begin(), item.chain.end());
    if (name.find('/') != std::string::npos)
    {
        std::string path;
        if (!expand(name, origin, path))
            return closure.refuse(what, "the name holds a substitution other than $ORIGIN, which is not followed here");
        return take(closure, path, what, chain) != REACHED::REFUSED;
    }
    std::vector<SEARCH> order;
    if (!item.object.has_runpath)
        order = chain;
    if (const char* library_path = closure.environment ? std::getenv("LD_LIBRARY_PATH") : nullptr;
        library_path != nullptr)
    {
        std::string list = library_path;
        for (char& c : list)
            c = c == ';' ? ':' : c;
        order.push_back({list, origin});
    }
    if (item.object.has_runpath)
        order.push_back({item.object.runpath, origin});
    for (const SEARCH& search : order)
    {
        const int state = search_list(closure, search, name, what, chain);
        if (state != REACHED::MISSING)
        {
            closure.names.insert(name);
            return state == REACHED::FOUND;
        }
    }
    if (item.object.nodeflib)
        return true;
    if (!read_cache(closure))
        return false;
    bool found = false;
    for (const std::string& path : cache_paths(closure.cache, name))
    {
        const int state = take(closure, path, what, chain);
        if (state == REACHED::REFUSED)
            return false;
        found = found || state == REACHED::FOUND;
    }
    if (!found)
    {
        for (const char* folder : DEFAULT_FOLDERS)
        {
            const int state = search_list(closure, {folder, origin}, name, what, chain);
            if (state == REACHED::REFUSED)
                return false;
            if (state == REACHED::FOUND)
                break;
        }
    }
    closure.names.insert(name);
    return true;
}

// A script's interpreter as the kernel reads it from its first line; "" for no script.
std::string script_interpreter(int fd)
{
    char line[SCRIPT_LINE];
    const ssize_t got = ::pread(fd, line, sizeof line, 0);
    if (got < 2 || line[0] != '#' || line[1] != '!')
        return std::string();
    std::size_t at = 2;
    const std::size_t size = static_cast<std::size_t>(got);
    while (at < size && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::size_t end = at;
    while (end < size && line[end] != ' ' && line[end] != '\t' && line[end] != '\n' && line[end] != '\0')
        ++end;
    return std::string(line + at, end - at);
}

// The names already loaded in this process (their files' names), and the DT_RPATH lists the
// loader adds for what a module needs: the loading object's and the program's.
void loaded_state(CLOSURE& closure, std::vector<SEARCH>& chain)
{
    struct SEEN
    {
        CLOSURE* closure;
        std::vector<SEARCH>* chain;
        bool first = true;
    } seen{&closure, &chain};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, std::size_t, void* data) {
            SEEN& seen = *static_cast<SEEN*>(data);
            const bool program = seen.first;
            seen.first = false;
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                seen.closure->names.insert(suite_path_name(info->dlpi_name));
            if (!program)
                return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
            {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                std::string rpath;
                const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                if (loaded_rpath(info->dlpi_addr, dynamic, rpath))
                {
                    char own[4096];
                    const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
                    seen.chain->push_back({rpath, length > 0 ? folder_of(std::string(own, length)) : std::string()});
                }
            }
            return 0;
        },
        &seen);
    Dl_info info;
    struct link_map* map = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&suite_code_closure_refused), &info, reinterpret_cast<void**>(&map),
                  RTLD_DL_LINKMAP) != 0 &&
        map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
    {
        std::string rpath;
        if (loaded_rpath(map->l_addr, map->l_ld, rpath))
            chain.insert(chain.begin(), {rpath, folder_of(map->l_name)});
    }
}

// The libraries LD_PRELOAD and /etc/ld.so.preload name for a program `item`.
bool preloads(CLOSURE& closure, const ITEM& item)
{
    std::vector<std::string> names;
    const auto split = [&names](const std::string& text, const char* separators) {
        std::size_t at = 0;
        while (at < text.size())
        {
            const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
            if (end > at)
                names.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    };
    if (const char* preload = closure.environment ? std::getenv("LD_PRELOAD") : nullptr; preload != nullptr)
        split(preload, " :");
    REACHED list;
    reach("/etc/ld.so.preload", list);
    if (list.state == REACHED::REFUSED)
        return closure.refuse("the loader reads its preload list", list.why);
    std::string text;
    if (list.state == REACHED::FOUND && suite_file_read_opened(::fcntl(list.fd, F_DUPFD_CLOEXEC, 0), 1 << 20, text) == 0)
        split(text, " \t\n:");
    for (const std::string& name : names)
    {
        if (!resolve(closure, item, name))
            return false;
    }
    return true;
}

// Every object queued, and what each needs, in the loader's breadth-first order.
bool needed(CLOSURE& closure)
{
    while (!closure.queue.empty())
    {
        const ITEM item = std::move(closure.queue.front());
        closure.queue.pop_front();
        for (const std::string& name : item.object.needed)
        {
            if (!resolve(closure, item, name))
                return false;
        }
    }
    return true;
}

// A program run by the kernel: its interpreters, then the ELF program and what it needs.
bool program(CLOSURE& closure, std::string path, int fd)
{
    int descriptor = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    for (int depth = 0;; ++depth)
    {
        const std::string interpreter = script_interpreter(descriptor);
        if (interpreter.empty())
            break;
        ::close(descriptor);
        descriptor = -1;
        if (depth >= MAX_INTERPRETERS)
            return closure.refuse("the script " + path, "its interpreters run deeper than the kernel follows");
        REACHED reached;
        reach(interpreter, reached);
        if (reached.state == REACHED::REFUSED)
            return closure.refuse("the script " + path + " names the interpreter " + interpreter, reached.why);
        if (reached.state == REACHED::MISSING)
            return true;  // the kernel refuses to run it
        path = reached.real;
        if (closure.opened != nullptr)
            closure.opened->push_back(path);
        descriptor = reached.fd;
        reached.fd = -1;
    }
    ITEM item{path, {}, {}};
    const std::string why = read_object(descriptor, item.object);
    ::close(descriptor);
    if (!why.empty())
        return closure.refuse("the program " + path, "it cannot be read as the loader reads it: " + why);
    if (!item.object.elf)
        return true;  // no program the kernel runs
    closure.elf_class = item.object.elf_class;
    closure.machine = item.object.machine;
    if (!item.object.interpreter.empty())
    {
        REACHED reached;
        reach(item.object.interpreter, reached);
        if (reached.state == REACHED::REFUSED)
            return closure.refuse("the program " + path + " names the interpreter " + item.object.interpreter,
                                  reached.why);
        if (reached.state == REACHED::MISSING)
            return true;
        if (closure.opened != nullptr)
            closure.opened->push_back(reached.real);
        // The interpreter (the loader) needs nothing of its own that it does not bring.
    }
    else if (item.object.needed.empty())
    {
        return true;  // linked statically: the kernel runs it as it is
    }
    return preloads(closure, item) && (closure.queue.push_back(item), needed(closure));
}

}  // namespace

std::string suite_code_closure_refused(const std::string& path, int fd, SUITE_CODE_KIND kind,
                                       std::vector<std::string>* opened)
{
    if (opened != nullptr)
        opened->clear();
    if (!suite_path_walk_superuser() && opened == nullptr)
        return std::string();
    CLOSURE closure;
    closure.opened = opened;
    closure.top = (kind == SUITE_CODE_KIND::MODULE ? "the module " : "the program ") + path;
    if (kind == SUITE_CODE_KIND::PROGRAM)
    {
        closure.environment = !suite_path_walk_superuser();
        program(closure, path, fd);
        return closure.refused;
    }
    ITEM item{path, {}, {}};
    if (const std::string why = read_object(fd, item.object); !why.empty())
        return closure.top + ": it cannot be read as the loader reads it: " + why;
    if (!item.object.elf)
        return std::string();  // the loader refuses it
    closure.elf_class = item.object.elf_class;
    closure.machine = item.object.machine;
    loaded_state(closure, item.chain);
    closure.queue.push_back(std::move(item));
    needed(closure);
    return closure.refused;
}
