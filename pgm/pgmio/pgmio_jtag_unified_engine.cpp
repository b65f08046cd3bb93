// The unified programming engine's side of a JAM 2.0 program: API bookkeeping, the API
// template filter, the generated sections and the array literals.
#include "pgmio_jtag_unified_engine.h"

#include "gen.h"
#include "pgmio_jam.h"
#include "pgmio_msg.h"
#include "pgmio_jam_internal.h"
#include "pgmio_stapl_array.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>

namespace {

struct API_NAME
{
    const char* name;
    const char* short_name;
};

const API_NAME API_NAMES[] = {
    {"DO_UNI_API_ACCESS_DR", "J32"},
    {"DO_UNI_API_ACCESS_IR", "J23"},
    {"DO_UNI_API_INIT_DR_BUFFER", "J24"},
    {"DO_UNI_API_SCAN_COMMAND", "J47"},
    {"DO_UNI_API_SCAN_PROGRESS_CHAIN", "J77"},
    {"DO_UNI_API_SCAN_RESPONSE", "J53"},
    {"DO_UNI_API_SDM2MM_READ", "J95"},
    {"DO_UNI_API_SDM2MM_WRITE", "J91"},
    {"DO_UNI_API_SEND_PACKET", "J46"},
    {"DO_UNI_API_SEND_W10_PROGRAM_DATA", "J79"},
    {"UNKNOWN", "UNKNOWN"},
};

const char API_PREFIX[] = "DO_UNI_API_";
// This is also a prefix of USE_API_DATA, so jam2_process_api_if tries the data form of a word
// first.
const char USE_API[] = "USE_UNI_API_";
const char USE_API_DATA[] = "USE_UNI_API_DATA_";
const char USE_COMMON_API[] = "USE_UNI_COMMON_API";
const char USE_COMMON_API_DATA[] = "USE_UNI_COMMON_API_DATA";

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_letter_or_digit(char c)
{
    return is_letter(c) || (c >= '0' && c <= '9');
}

// The text of `word` from its first to its last letter or digit.
std::string trim_word(const std::string& word)
{
    // Strips brackets, blanks and also underscores at the ends: "(USE_UNI_COMMON_API)" becomes
    // "USE_UNI_COMMON_API". A word without letters or digits becomes empty.
    std::size_t first = 0;
    while (first < word.size() && !is_letter_or_digit(word[first]))
        ++first;
    std::size_t last = word.size();
    while (last > first && !is_letter_or_digit(word[last - 1]))
        --last;
    return word.substr(first, last - first);
}

std::string api_template_path()
{
    return gen_get_module_path() + "/jam2_api.jam";
}

}  // namespace

PGMIO_JTAG_UNI_ENGINE::PGMIO_JTAG_UNI_ENGINE()
    : m_out(nullptr), m_compress(true), m_conversion_mode(SVF_JAM_2), m_action_mask(0)
{
}

PGMIO_JTAG_UNI_ENGINE::~PGMIO_JTAG_UNI_ENGINE()
{
    // API files that were never copied into an output.
    if (!m_api_data_file.empty())
        std::remove(m_api_data_file.c_str());
    if (!m_api_proc_file.empty())
        std::remove(m_api_proc_file.c_str());
}

// Skips duplicates and keeps the order of first addition, which is the order jam2_gen_proc_list
// writes. Call it before jam2_setup, which filters the template by this list.
void PGMIO_JTAG_UNI_ENGINE::add_apis(const std::vector<std::string>* apis)
{
    if (apis == nullptr)
        return;
    for (const std::string& api : *apis)
    {
        if (std::find(m_apis.begin(), m_apis.end(), api) == m_apis.end())
            m_apis.push_back(api);
    }
}

// Copies n bits, lowest bit of each byte first, and advances both positions by n. The buffers must
// not overlap, and the caller guarantees their size.
unsigned long PGMIO_JTAG_UNI_ENGINE::copy_bits(char* destination, unsigned long* destination_position,
                                               const char* source, unsigned long* source_position, unsigned long n)
{
    auto* dst = reinterpret_cast<unsigned char*>(destination);
    const auto* src = reinterpret_cast<const unsigned char*>(source);
    unsigned long d = *destination_position;
    unsigned long s = *source_position;
    unsigned long left = n;
    // Bit by bit up to a destination byte boundary, then whole destination bytes.
    while (left > 0 && (d & 7) != 0)
    {
        const unsigned bit = (src[s >> 3] >> (s & 7)) & 1u;
        // Clears the target bit before setting it, so the neighbouring bits of the byte survive.
        dst[d >> 3] = static_cast<unsigned char>((dst[d >> 3] & ~(1u << (d & 7))) | (bit << (d & 7)));
        ++d;
        ++s;
        --left;
    }
    // The destination is now byte-aligned or nothing is left, so only the source can be
    // misaligned. With shift 3, an output byte takes the upper 5 bits of one source byte and the
    // low 3 of the next.
    const unsigned shift = s & 7;
    unsigned char* out = dst + (d >> 3);
    const unsigned char* in = src + (s >> 3);
    const unsigned long n_bytes = left >> 3;
    // The aligned case must stay separate: with shift 0 the word loop would shift a 64-bit value
    // by 64, which is undefined.
    if (shift == 0)
    {
        std::memcpy(out, in, n_bytes);
    }
    else
    {
        // Eight destination bytes at a time from nine source bytes.
        unsigned long i = 0;
        for (; i + 8 <= n_bytes; i += 8)
        {
            std::uint64_t word;
            // memcpy permits unaligned addresses. The shift treats in[i] as the lowest byte of the
            // word, which assumes a little-endian host.
            std::memcpy(&word, in + i, 8);
            // This ninth byte belongs to the source range, since with a nonzero shift the last
            // output byte takes its upper bits from it.
            const std::uint64_t next = in[i + 8];
            word = (word >> shift) | (next << (64 - shift));
            std::memcpy(out + i, &word, 8);
        }
        for (; i < n_bytes; ++i)
            out[i] = static_cast<unsigned char>((in[i] >> shift) | (in[i + 1] << (8 - shift)));
    }
    d += n_bytes * 8;
    s += n_bytes * 8;
    left -= n_bytes * 8;
    // The last 0 to 7 bits go singly, so destination bits beyond the range keep their values.
    while (left > 0)
    {
        const unsigned bit = (src[s >> 3] >> (s & 7)) & 1u;
        dst[d >> 3] = static_cast<unsigned char>((dst[d >> 3] & ~(1u << (d & 7))) | (bit << (d & 7)));
        ++d;
        ++s;
        --left;
    }
    *destination_position = d;
    *source_position = s;
    return n;
}

// Only ever grows the buffer, which must come from new[] or be null. Old content is kept and the
// added part is zero. If allocation fails, buffer and length stay as they were.
bool PGMIO_JTAG_UNI_ENGINE::jam2_apl_alloc_buffer(char** buffer, unsigned* length, unsigned size)
{
    if (*length >= size)
        return true;
    char* grown = new (std::nothrow) char[size]();
    if (grown == nullptr)
        return false;
    if (*buffer != nullptr && *length > 0)
        std::memcpy(grown, *buffer, *length);
    delete[] *buffer;
    *buffer = grown;
    *length = size;
    return true;
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_apl_write_buffer(const std::string& name, const unsigned char* data,
                                                  std::uint32_t n_bits)
{
    PGMIO_ASSERT(m_out != nullptr);
    // Rounds up to whole bytes in 64 bits: 0xFFFFFFFF + 7 would wrap to 6 in 32 bits and give 0
    // bytes.
    const std::uint32_t n_bytes = static_cast<std::uint32_t>((std::uint64_t(n_bits) + 7) / 8);
    // Applies to compressed arrays under 128 bytes, including empty ones, so null data is fatal
    // here even for 0 bits.
    if (m_compress && n_bytes < 128)
    {
        if (m_conversion_mode != SVF_JAM_2 && m_conversion_mode != SVF_JBC_2)
            PGMIO_INTERNAL_ERROR("(m_conversion_mode == SVF_JAM_2) || (m_conversion_mode == SVF_JBC_2)");
        if (data == nullptr)
            PGMIO_INTERNAL_ERROR("in_data != NULL");
    }
    return pgmio_stapl_write_array(*m_out, name, data, n_bits, m_compress, m_conversion_mode);
}

// Must run before the section writers, which use the stream set here. The stream is not owned and
// has to outlive their use.
bool PGMIO_JTAG_UNI_ENGINE::jam2_setup(std::ostream* out, std::uint32_t mode, bool compress)
{
    if (out == nullptr)
        PGMIO_INTERNAL_ERROR("outfp");
    m_out = out;
    m_conversion_mode = mode;
    m_compress = compress;
    return jam2_setup_files();
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_setup_files()
{
    // Without APIs no temporary file is made; jam2_gen_temp_data and jam2_gen_proc_sub return
    // early on the same condition.
    if (m_apis.empty())
        return true;
    // Both names go straight into members, so on any failure below the destructor still removes
    // what was created.
    m_api_data_file = gen_create_temp_file_with_extension("", "JAM", "jam");
    m_api_proc_file = gen_create_temp_file_with_extension("", "JAM", "jam");
    if (m_api_data_file.empty() || m_api_proc_file.empty())
    {
        post_message(msg_EPGMIO_FILE_IO_ERROR(gen_get_temp_path()));
        return false;
    }
    std::ofstream data_out(m_api_data_file, std::ios::out | std::ios::trunc);
    std::ofstream proc_out(m_api_proc_file, std::ios::out | std::ios::trunc);
    if (!data_out || !proc_out)
    {
        post_message(msg_EPGMIO_FILE_IO_ERROR(data_out ? m_api_proc_file : m_api_data_file));
        return false;
    }
    const std::string path = api_template_path();
    std::ifstream in(path);
    if (!in)
        return true;  // no API template: both files stay empty
    if (!jam2_filter_api(in, data_out, proc_out))
    {
        post_message(msg_EPGMIO_FILE_IO_ERROR(path));
        return false;
    }
    // Closing flushes the buffers, so a late write error such as a full disk shows in the stream
    // state before success is reported.
    data_out.close();
    proc_out.close();
    if (!data_out || !proc_out)
    {
        post_message(msg_EPGMIO_FILE_IO_ERROR(!data_out ? m_api_data_file : m_api_proc_file));
        return false;
    }
    return true;
}

// For the API "SEND_PACKET" the data word is "USE_UNI_API_DATA_SEND_PACKET" and the procedure word
// "USE_UNI_API_SEND_PACKET". The common words match as soon as one API is requested.
bool PGMIO_JTAG_UNI_ENGINE::match_api(const std::string& word, bool data) const
{
    if (m_apis.empty())
        return false;
    for (const std::string& api : m_apis)
    {
        if (word == (data ? USE_API_DATA : USE_API) + api)
            return true;
    }
    return word == (data ? USE_COMMON_API_DATA : USE_COMMON_API);
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_process_api_if(const std::string& line, bool* data, bool* procedure) const
{
    *data = false;
    *procedure = false;
    // A line with no blank has an empty condition, which leaves both flags false and drops its
    // section.
    const std::size_t blank = line.find(' ');
    std::string condition = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::size_t first = 0;
    while (first < condition.size() && !is_letter(condition[first]))
        ++first;
    condition.erase(0, first);
    std::size_t start = 0;
    while (start < condition.size())
    {
        // Only "||" separates words. Text joined by any other operator stays one word and matches
        // nothing.
        std::size_t bar = condition.find("||", start);
        const std::string word =
            trim_word(condition.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        *data = match_api(word, true);
        // At most one flag ends up set, so a section goes to one file only.
        if (!*data)
            *procedure = match_api(word, false);
        // Stops at the first match, because the next word would overwrite the flags.
        if (*data || *procedure)
            break;
        if (bar == std::string::npos)
            break;
        start = bar + 2;
    }
    return true;
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_filter_api(std::istream& in, std::ostream& data_out, std::ostream& procedure_out)
{
    // One pair of flags holds the whole state, so sections do not nest: #ENDIF clears both, and a
    // new #IF replaces them. Lines outside a matching section are dropped.
    bool data = false;
    bool procedure = false;
    std::string line;
    while (std::getline(in, line))
    {
        // Accepts templates with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Statements must start in the first column; after a leading blank the first word is empty
        // and the line counts as text.
        const std::string first_word = line.substr(0, line.find(' '));
        if (first_word == "#IF")
            jam2_process_api_if(line, &data, &procedure);
        else if (first_word == "#ENDIF")
            data = procedure = false;
        else if (first_word == "#JSTR")
            continue;
        else if (!first_word.empty() && first_word[0] == '#')
            return false;  // not a statement of the API template
        else if (data)
            data_out << line << '\n';
        else if (procedure)
            procedure_out << line << '\n';
    }
    // Reaching the end of input is normal and only a read error fails. Write errors are left to
    // jam2_setup_files, which checks both streams after closing.
    return !in.bad();
}

std::string PGMIO_JTAG_UNI_ENGINE::find_api_jstr(const std::string& api)
{
    // "SEND_PACKET" becomes "DO_UNI_API_SEND_PACKET", which the table maps to "J46". The
    // comparison is exact, including case.
    const std::string name = API_PREFIX + api;
    for (const API_NAME& row : API_NAMES)
    {
        if (name == row.name)
            return row.short_name;
    }
    // An unknown API is reported without stopping, and the empty result leaves a bare ", " in the
    // procedure list.
    PGMIO_INTERNAL_ERROR_NON_FATAL("!str.empty()");
    return std::string();
}

// Once opened, the file is removed even if the copy fails, so each file can be copied only once.
bool PGMIO_JTAG_UNI_ENGINE::copy_and_remove_file(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
        *m_out << line << '\n';
    const bool read_ok = !in.bad();
    // Closed before removal, since some platforms refuse to delete an open file.
    in.close();
    std::remove(path.c_str());
    return read_ok && m_out->good();
}

// The sections below describe the engine's algorithm elements, of which this build has none.

bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_act()
{
    // Writes nothing and only tells whether jam2_setup has provided a stream.
    return m_out != nullptr;
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_dev_data()
{
    if (m_out == nullptr)
        return false;
    *m_out << "BOOLEAN J3[0];\n"
           << "INTEGER J0[0] = \n;\n"
           << "INTEGER J1[0] = \n;\n";
    return m_out->good();
}

// With APIs requested, a second call fails: the first one removes the file and clears its name,
// and an empty name cannot be opened.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_temp_data()
{
    if (m_out == nullptr)
        return false;
    if (m_apis.empty())
        return true;
    for (const char* name : {"J8", "J9"})
        *m_out << "BOOLEAN " << name << "[0];\n";
    for (const char* name : {"J10", "J11", "J12", "J13"})
        *m_out << "BOOLEAN " << name << "[0];\n";
    const bool ok = copy_and_remove_file(m_api_data_file);
    // Cleared so that the destructor does not try to remove the file again.
    m_api_data_file.clear();
    return ok;
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_proc_list()
{
    if (m_out == nullptr)
        return false;
    std::string line;
    // Every name is followed by a comma, the last one too: SEND_PACKET and ACCESS_DR give "J46,
    // J32, ". Without APIs an empty line is written.
    for (const std::string& api : m_apis)
        line += find_api_jstr(api) + ", ";
    *m_out << line << "\n";
    return m_out->good();
}

bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_proc_main()
{
    return m_out != nullptr;
}

// Copies the procedure half of the filtered template, under the same one-call rule as
// jam2_gen_temp_data.
bool PGMIO_JTAG_UNI_ENGINE::jam2_gen_proc_sub()
{
    if (m_out == nullptr)
        return false;
    if (m_apis.empty())
        return true;
    const bool ok = copy_and_remove_file(m_api_proc_file);
    m_api_proc_file.clear();
    return ok;
}
