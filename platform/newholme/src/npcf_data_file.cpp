// Family descriptions read from the device database's option-bit data file
// "<device database>/npcf/npcf_families.txt" (the build writes it from the committed
// descriptions).  A text of lines, '#' starting a comment:
//
//   family NAME WIDTH                  a new description (data width 8 or 32)
//   const PARAMETER VALUE              a scalar parameter of the current family
//   block BLOCK LENGTH                 a block of LENGTH words
//   dyn DYN_DATA LENGTH XFLIP          a group of the current block (XFLIP 0 or 1)
//   ob OB_DATA LENGTH INDEX [OFFSET]   an option-bit field of the current group
//   arg ARG SELECTOR V,V,...[;V,...]   argument arrays (SELECTOR a number or ALL)
//
// Kinds are the enumerators' names without their prefix.  The reader trusts nothing: every
// count and size is bounded, and a file with one bad line gives no description at all.
#include "npcf_data_file.h"

#include "gen.h"
#include "msg.h"
#include "suite_file_read.h"
#include "suite_path_walk.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr std::size_t k_max_file_bytes = std::size_t(1) << 22;
constexpr std::size_t k_max_line_bytes = 1u << 16;
constexpr std::size_t k_max_families = 1024;
constexpr std::size_t k_max_items = 1u << 16;      // blocks, groups, fields or values of one family
constexpr unsigned long k_max_length = 1ul << 28;  // words of a block, bits of a group or field

bool number(const std::string& text, unsigned long limit, unsigned long& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str() || *end != '\0' || errno != 0 || v > limit)
        return false;
    value = static_cast<unsigned long>(v);
    return true;
}

// The value of an enumerator name of one kind; false when the kind has no such name.
bool kind_value(NPCF_ENUM_TYPE type, const std::string& name, unsigned& value)
{
    std::string found;
    for (unsigned v = 1; NPCF_MANAGER::check_type_enum_supported(type, v, &found); ++v)
        if (found == name) {
            value = v;
            return true;
        }
    return false;
}

// The arrays "1,2,3;4,5,6".
bool arrays(const std::string& text, std::vector<std::vector<std::uint32_t>>& out, std::size_t& items)
{
    if (text.empty() || text.back() == ';')
        return false;
    std::istringstream rows(text);
    for (std::string row; std::getline(rows, row, ';');) {
        if (row.empty() || row.back() == ',')
            return false;
        out.emplace_back();
        std::istringstream values(row);
        for (std::string v; std::getline(values, v, ',');) {
            unsigned long n = 0;
            if (!number(v, 0xFFFFFFFFul, n) || ++items > k_max_items)
                return false;
            out.back().push_back(static_cast<std::uint32_t>(n));
        }
        if (out.back().empty())
            return false;
    }
    return !out.empty();
}

// A description being read: its blocks stay open until the family ends, so that the groups
// and fields of a line go to the last block and group.
struct OPEN_FAMILY
{
    std::unique_ptr<NPCF_DEVICE_INFO> info;
    std::vector<NPCF_BLOCK> blocks;
    std::vector<std::vector<NPCF_DYN_DATA>> groups;  // per block
    std::size_t items = 0;

    void close(std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>>& into, const std::string& key)
    {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            for (const NPCF_DYN_DATA& group : groups[b])
                blocks[b].add_dyn_data(group);
            info->add_block(blocks[b]);
        }
        into[key] = std::move(info);
        blocks.clear();
        groups.clear();
        items = 0;
    }
};

std::string npcf_data_file_upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// One line into the open family; false when the line is malformed.
bool read_line(const std::vector<std::string>& f, OPEN_FAMILY& open, std::string& open_key,
               std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>>& families)
{
    unsigned long a = 0, b = 0, c = 0;
    unsigned kind = 0;
    const std::string& word = f[0];
    if (word == "family") {
        if (f.size() != 3 || !number(f[2], 32, a) || (a != 8 && a != 32) || families.size() >= k_max_families)
            return false;
        if (open.info)
            open.close(families, open_key);
        open_key = npcf_data_file_upper(f[1]);
        if (families.count(open_key) != 0)
            return false;
        open.info = std::make_unique<NPCF_DEVICE_INFO>(f[1], static_cast<unsigned>(a));
        return true;
    }
    if (!open.info || ++open.items > k_max_items)
        return false;
    if (word == "const") {
        if (f.size() != 3 || !kind_value(NPCF_ENUM_TYPE_PARAMETER, f[1], kind) || !number(f[2], 0xFFFFFFFFul, a))
            return false;
        open.info->set_const(static_cast<NPCF_PARAMETER_TYPE>(kind), static_cast<unsigned>(a));
        return true;
    }
    if (word == "block") {
        if (f.size() != 3 || !kind_value(NPCF_ENUM_TYPE_BLOCK, f[1], kind) || !number(f[2], k_max_length, a))
            return false;
        open.blocks.emplace_back(static_cast<NPCF_BLOCK_TYPE>(kind), static_cast<unsigned>(a));
        open.groups.emplace_back();
        return true;
    }
    if (word == "dyn") {
        if (f.size() != 4 || open.blocks.empty() || !kind_value(NPCF_ENUM_TYPE_DYN_DATA, f[1], kind) ||
            !number(f[2], k_max_length, a) || !number(f[3], 1, b))
            return false;
        open.groups.back().emplace_back(static_cast<NPCF_DYN_DATA_TYPE>(kind), static_cast<unsigned>(a), b != 0);
        return true;
    }
    if (word == "ob") {
        if ((f.size() != 4 && f.size() != 5) || open.groups.empty() || open.groups.back().empty() ||
            !kind_value(NPCF_ENUM_TYPE_OB_DATA, f[1], kind) || !number(f[2], k_max_length, a) ||
            !number(f[3], k_max_length, b) || (f.size() == 5 && !number(f[4], k_max_length, c)))
            return false;
        // A field lies inside its group and inside the data lines of its block's words.
        const std::uint64_t end = std::uint64_t(a) + b + c;
        if (b >= open.groups.back().back().get_length() || end > open.groups.back().back().get_length() ||
            end > std::uint64_t(open.blocks.back().get_length()) * open.info->get_cb_data_width())
            return false;
        open.groups.back().back().add_ob_data(NPCF_OB_DATA(static_cast<NPCF_OB_DATA_TYPE>(kind), unsigned(a),
                                                           unsigned(b), unsigned(c)));
        return true;
    }
    if (word == "arg") {
        std::vector<std::vector<std::uint32_t>> values;
        if (f.size() == 4 && f[2] == "ALL")
            a = NPCF_BLOCK_MAX;
        else if (f.size() != 4 || !number(f[2], NPCF_BLOCK_MAX, a))
            return false;
        if (!kind_value(NPCF_ENUM_TYPE_ARG, f[1], kind) || !arrays(f[3], values, open.items))
            return false;
        open.info->add_argument(NPCF_ARGUMENT(static_cast<NPCF_ARG_TYPE>(kind), unsigned(a), std::move(values)));
        return true;
    }
    return false;
}

void post_corrupted(const std::string& path, unsigned long line)
{
    MSG_E msg;
    msg.fill_args("Option-bit data file %1!s! is corrupted/ENEWHOLME_CORRUPTED_DATA",
                  line != 0 ? path + ", line " + std::to_string(line) : path);
    msg.post();
}

}  // namespace

std::string newholme_data_file_path()
{
    return suite_path_in_folder(gen_get_device_db_fullpath(), "npcf/npcf_families.txt");
}

bool newholme_read_data_file(const std::string& path, std::map<std::string, std::unique_ptr<NPCF_DEVICE_INFO>>& families)
{
    families.clear();
    SUITE_FILE_ISTREAM in(path);
    if (!in)
        return true;  // no data file: no descriptions
    std::string text(k_max_file_bytes + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > k_max_file_bytes) {
        post_corrupted(path, 0);
        return false;
    }
    OPEN_FAMILY open;
    std::string open_key;
    std::istringstream lines(text);
    unsigned long number_of_line = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number_of_line;
        if (line.size() > k_max_line_bytes) {
            families.clear();
            post_corrupted(path, number_of_line);
            return false;
        }
        std::istringstream words(line);
        std::vector<std::string> f;
        for (std::string w; words >> w;)
            f.push_back(w);
        if (f.empty() || f[0][0] == '#')
            continue;
        if (!read_line(f, open, open_key, families)) {
            families.clear();
            post_corrupted(path, number_of_line);
            return false;
        }
    }
    if (open.info)
        open.close(families, open_key);
    return true;
}
