/*
 * Loads a device's frame and bit tables into memory and answers translations from them by
 * bounds-checked indexing. The constructor finds and reads the file, and load_bytes checks the
 * whole of it before replacing any member, so a refused file leaves the earlier state. Sensitivity
 * maps take a separate path: set_smh parses the HEX text down to its first eight data bytes and
 * compares the ID there. The test writers at the end produce both formats, so a change to a
 * reader's layout needs the same change there.
 */
#include "fidq_assistant.h"
#include "elmsallow_test.h"

#include "gen.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace
{
constexpr std::uint32_t k_none = 0xFFFFFFFFu;

std::uint32_t u32_at(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. Bytes 78 56 34 12 give 0x12345678.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool read_file(const std::string& path, std::string& out)
{
    SUITE_FILE_ISTREAM in(path);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // toupper is undefined for negative values, which a plain char may hold, hence the cast.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The first 8 data bytes from address 0 of a HEX text; `count` how many from 0 on are present.
bool read_hex_head(const std::string& text, unsigned char head[8], unsigned& count)
{
    // Records may come in any order, so presence is tracked for each byte.
    bool present[8] = {};
    std::uint32_t base = 0;
    std::size_t pos = 0;
    bool ended = false;
    while (pos < text.size() && !ended)
    {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        // The shortest record is the colon and five bytes in hex, 11 characters; after the colon
        // the digits must pair up.
        if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0)
            return false;
        std::vector<unsigned char> rec;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2)
        {
            const int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            rec.push_back(static_cast<unsigned char>(hi << 4 | lo));
        }
        // The five bytes beyond the data are the length, two of address, the type and the
        // checksum.
        if (rec.size() != std::size_t(rec[0]) + 5)
            return false;
        // The checksum is included, so a good record sums to 0 modulo 256: 03 00 00 00 41 53 44 25
        // adds up to 256.
        unsigned sum = 0;
        for (unsigned char b : rec)
            sum += b;
        if ((sum & 0xFF) != 0)
            return false;
        const std::uint32_t addr = std::uint32_t(rec[1]) << 8 | rec[2];
        const unsigned type = rec[3];
        // Types 02 and 04 replace the base for the records after them and must carry two bytes.
        // Type 01 stops the parse, though a text without it is accepted too. Other types are
        // skipped once their checksum holds.
        if (type == 0)
        {
            for (unsigned i = 0; i < rec[0]; ++i)
            {
                // The sum is 64-bit so that a high address cannot wrap into the head: base
                // 0xFFFF0000 with offset 0xFFFF and i = 1 would be 0 in 32 bits.
                const std::uint64_t a = std::uint64_t(base) + addr + i;
                if (a < 8)
                {
                    head[a] = rec[4 + i];
                    present[a] = true;
                }
            }
        }
        else if (type == 1)
            ended = true;
        else if (type == 2 && rec[0] == 2)
            base = (std::uint32_t(rec[4]) << 8 | rec[5]) << 4;
        else if (type == 4 && rec[0] == 2)
            base = (std::uint32_t(rec[4]) << 8 | rec[5]) << 16;
        else if (type == 2 || type == 4)
            return false;
    }
    // Counts up to the first gap: with bytes 0 to 2 and 4 to 7 present, the result is 3.
    count = 0;
    while (count < 8 && present[count])
        ++count;
    return true;
}

void put_u32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
}  // namespace

std::string FIDQ_ASSISTANT::fid_path(const std::string& pcf_name)
{
    // The name becomes part of a path, so separators and dot names are refused. A NUL would end
    // the path early in system calls and drop the ".fid" after it.
    if (pcf_name.empty() || pcf_name.find('/') != std::string::npos || pcf_name.find('\\') != std::string::npos ||
        pcf_name == "." || pcf_name == ".." || pcf_name.find('\0') != std::string::npos)
        return std::string();
    std::string upper = pcf_name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return suite_path_in_folder(gen_get_device_db_fullpath(), "programmer/fid/" + upper + ".fid");
}

FIDQ_ASSISTANT::FIDQ_ASSISTANT(std::string pcf_name, const unsigned char*, std::uint32_t, bool, std::uint16_t)
{
    // A failure here is not reported; callers learn of it from get_fid() being null.
    const std::string path = fid_path(pcf_name);
    std::string bytes;
    if (!path.empty() && read_file(path, bytes))
        load_bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

FIDQ_ASSISTANT::~FIDQ_ASSISTANT() = default;

bool FIDQ_ASSISTANT::load_bytes(const unsigned char* data, std::size_t size)
{
    // 28 bytes are the four of the tag and six counts. The size test comes first so that the reads
    // below stay inside the data.
    if (size < 28 || std::memcmp(data, "FID1", 4) != 0)
        return false;
    NPCF_FID fid;
    fid.img_frame_size = u32_at(data + 4);
    fid.img_bit_size = u32_at(data + 8);
    fid.bs_frame_size = u32_at(data + 12);
    fid.bs_bit_size = u32_at(data + 16);
    fid.edcrc_frame_size = u32_at(data + 20);
    fid.edcrc_bit_size = u32_at(data + 24);
    std::size_t pos = 28;
    // Reads n entries at pos and moves pos past them. Comparing n with the remaining bytes divided
    // by 4 avoids an overflowing product and bounds the allocation; pos never passes size, so the
    // subtraction cannot wrap.
    auto table = [&](std::uint64_t n, std::vector<std::uint32_t>& out) {
        if (n > (size - pos) / 4)
            return false;
        out.resize(n);
        for (std::uint64_t i = 0; i < n; ++i, pos += 4)
            out[i] = u32_at(data + pos);
        return true;
    };
    std::vector<std::uint32_t> bs_to_img, img_to_edcrc, edcrc_to_bs, edcrc_to_img;
    if (!table(fid.bs_frame_size, bs_to_img) || !table(fid.img_frame_size, img_to_edcrc) ||
        !table(fid.edcrc_bit_size, edcrc_to_bs) || !table(fid.edcrc_bit_size, edcrc_to_img))
        return false;
    // Widened before multiplying, as two 32-bit counts can exceed 32 bits. Requiring equality
    // refuses both a short file and trailing bytes.
    const std::uint64_t n_flags = std::uint64_t(fid.edcrc_frame_size) * fid.edcrc_bit_size;
    if (n_flags != size - pos)
        return false;
    // Frame entries are checked because one table's result indexes the next. Entries of the two
    // bit tables are kept as the file holds them.
    for (std::uint32_t v : bs_to_img)
        if (v != k_none && v >= fid.img_frame_size)
            return false;
    for (std::uint32_t v : img_to_edcrc)
        if (v != k_none && v >= fid.edcrc_frame_size)
            return false;
    // Members change only from here on, after the last check.
    m_fid = fid;
    m_bs_to_img.swap(bs_to_img);
    m_img_to_edcrc.swap(img_to_edcrc);
    m_edcrc_to_bs.swap(edcrc_to_bs);
    m_edcrc_to_img.swap(edcrc_to_img);
    m_flags.assign(data + pos, data + size);
    m_loaded = true;
    return true;
}

std::uint8_t FIDQ_ASSISTANT::set_smh(std::string path, std::uint32_t crc32)
{
    // Cleared first, so a failed call also withdraws a map accepted earlier.
    m_valid_smh = false;
    std::string text;
    unsigned char head[8] = {};
    unsigned count = 0;
    if (!read_file(path, text) || !read_hex_head(text, head, count))
        return FIDQ_SMH_UNREADABLE;
    // The order of the tests picks the code: a map holding just "ASD" has count 3, passes here and
    // ends as FIDQ_SMH_NO_ID.
    if (count < 3 || std::memcmp(head, "ASD", 3) != 0)
        return FIDQ_SMH_NO_IMAGE;
    if (count < 8)
        return FIDQ_SMH_NO_ID;
    if (u32_at(head + 4) != crc32)
        return FIDQ_SMH_OTHER_ID;
    m_valid_smh = true;
    return FIDQ_SMH_OK;
}

bool FIDQ_ASSISTANT::valid_bs_to_img_frame(std::uint32_t frame) const
{
    return frame < m_bs_to_img.size() && m_bs_to_img[frame] != k_none;
}

std::uint32_t FIDQ_ASSISTANT::convert_bs_to_img_frame(std::uint32_t frame) const
{
    // k_none lies outside even the largest table, so a missing result can be passed to the next
    // conversion and comes out as k_none again.
    return frame < m_bs_to_img.size() ? m_bs_to_img[frame] : k_none;
}

bool FIDQ_ASSISTANT::valid_img_to_edcrc_frame(std::uint32_t frame) const
{
    return frame < m_img_to_edcrc.size() && m_img_to_edcrc[frame] != k_none;
}

std::uint32_t FIDQ_ASSISTANT::convert_img_to_edcrc_frame(std::uint32_t frame, bool) const
{
    return frame < m_img_to_edcrc.size() ? m_img_to_edcrc[frame] : k_none;
}

std::uint32_t FIDQ_ASSISTANT::convert_edcrc_to_bs_bit(std::uint32_t bit, bool) const
{
    return bit < m_edcrc_to_bs.size() ? m_edcrc_to_bs[bit] : k_none;
}

std::uint32_t FIDQ_ASSISTANT::convert_edcrc_to_img_bit(std::uint32_t bit, bool) const
{
    return bit < m_edcrc_to_img.size() ? m_edcrc_to_img[bit] : k_none;
}

bool FIDQ_ASSISTANT::is_cram_bit(std::uint32_t frame, std::uint32_t bit, bool use_sensitivity) const
{
    if (frame >= m_fid.edcrc_frame_size || bit >= m_fid.edcrc_bit_size || !m_loaded)
        return false;
    // Flags are stored frame after frame: with 16-bit frames, bit 5 of frame 1 is at 1 * 16 + 5 =
    // 21.
    const std::uint8_t f = m_flags[std::size_t(frame) * m_fid.edcrc_bit_size + bit];
    // A flag of 1 counts only without use_sensitivity, a flag of 3 either way; 2 alone never does.
    return (f & 1) != 0 && (!use_sensitivity || (f & 2) != 0);
}

// ---- Test interface

std::string elmsallow_test_fid_bytes(const ELMSALLOW_TEST_FID& t)
{
    std::string out = "FID1";
    for (std::uint32_t v : {t.fid.img_frame_size, t.fid.img_bit_size, t.fid.bs_frame_size, t.fid.bs_bit_size,
                            t.fid.edcrc_frame_size, t.fid.edcrc_bit_size})
        put_u32(out, v);
    // The table order must match the calls of table in load_bytes. Lengths come from the vectors,
    // not from the counts written above.
    for (const auto* table : {&t.bs_to_img, &t.img_to_edcrc, &t.edcrc_to_bs, &t.edcrc_to_img})
        for (std::uint32_t v : *table)
            put_u32(out, v);
    out.append(t.flags.begin(), t.flags.end());
    return out;
}

bool elmsallow_test_write_fid(const std::string& pcf_name, const ELMSALLOW_TEST_FID& fid)
{
    const std::string path = FIDQ_ASSISTANT::fid_path(pcf_name);
    if (path.empty())
        return false;
    // Its folders made through a walk of the path and the file written in the folder it opened:
    // a run as the superuser makes and writes nothing where another user controls the way.
    SUITE_PATH_WALK folder;
    if (folder.to_folder(suite_path_folder(path), 0777, nullptr, 0777) != 0)
        return false;
    const std::string bytes = elmsallow_test_fid_bytes(fid);
    SUITE_FILE_REPLACE file(folder.folder(), suite_path_name(path), folder.path(), SUITE_FILE_PERMISSIONS{0666, true});
    // Each step runs only if the one before succeeded, so nothing is committed after a failed
    // write.
    return file.open() && file.write(bytes.data(), bytes.size()) && file.commit();
}

std::string elmsallow_test_smh_text(std::uint32_t id)
{
    const unsigned char data[8] = {'A', 'S', 'D', 1, static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                   static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    static const char* digits = "0123456789ABCDEF";
    std::string line = ":08000000";
    // Starts at 8 for the length byte; the record's address and type bytes are zero.
    unsigned sum = 8;
    for (unsigned char b : data)
    {
        line.push_back(digits[b >> 4]);
        line.push_back(digits[b & 15]);
        sum += b;
    }
    // The negated sum brings the record to 0 modulo 256. For ID 0x12345678 the sum is 501, or 0xF5
    // in its low byte, and the checksum 0x0B.
    const unsigned char check = static_cast<unsigned char>(-sum);
    line.push_back(digits[check >> 4]);
    line.push_back(digits[check & 15]);
    return line + "\n:00000001FF\n";
}
