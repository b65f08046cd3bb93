// The HPS I/O configuration file: writer and reader.
#include "pgmio_hps_iocsr_file.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "pgmio_chain_services.h"
#include "pgmio_crc_file.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_post_message.h"
#include "pgmio_ptags.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace
{
// Writes, reads and prints HPS I/O configuration files. The writer builds the complete image in a
// HIOF_BYTES, which keeps a running CRC, and then replaces the target in one step. The reader
// walks the packets through a CRC-checking stream while `p` tracks the file offset, so that
// lengths can be tested against the file size before they are used. Segment packets depend on the
// info word, which therefore has to come before them in the file. Records go to the caller's list,
// or to a local one when the file is only printed.
constexpr std::uint16_t TAG_DEVICE_NAME = PGMIO_PTAG_DEVICE_NAME;
constexpr std::uint16_t TAG_TERMINATOR = PGMIO_PTAG_TERMINATOR;
constexpr std::uint16_t TAG_HPS_IOCSR_INFO = PGMIO_PTAG_HPS_IOCSR_INFO;
// Segment packets have a tag of their own in these files.
constexpr std::uint16_t TAG_SEGMENT = 40;
constexpr std::uint64_t MIN_FILE_SIZE = 19;
constexpr unsigned MAX_SEGMENTS = 255;

std::string hps_iocsr_file_lower(std::string text)
{
    gen_tolower(text);
    return text;
}

std::string hiof_extension()
{
    return FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_HIOF_EXT);
}

// An info word of 0x3054 splits into alignment 4, enum count 5 and segment count 3.
unsigned alignment_of(std::uint32_t info) { return info & 0xF; }
unsigned enum_count_of(std::uint32_t info) { return (info >> 4) & 0xFF; }
unsigned segment_count_of(std::uint32_t info) { return (info >> 12) & 0xFF; }

std::uint64_t data_bytes(std::uint32_t bits)
{
    // Widened first, so that adding 7 cannot wrap for a bit count near the 32-bit limit. 9 bits
    // need 2 bytes, 0 bits need none.
    return (std::uint64_t(bits) + 7) / 8;
}

// The file's bytes with their CRC register.
class HIOF_BYTES
{
public:
    // The other writers of content go through here, which keeps the CRC register in step with the
    // stored bytes.
    void put(const void* data, std::size_t n)
    {
        m_crc = pgmio_pof_crc16(m_crc, data, n);
        m_bytes.append(static_cast<const char*>(data), n);
    }
    void u8(std::uint8_t v) { put(&v, 1); }
    void u16(std::uint16_t v)
    {
        // Split by shifts, so the file is little-endian on any host.
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        put(b, 2);
    }
    void u32(std::uint32_t v)
    {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        put(b, 4);
    }
    void zeros(std::uint64_t n)
    {
        for (; n > 0; --n)
            u8(0);
    }
    // The complement of the register, outside it.
    void crc()
    {
        // Has to be the last thing added, since the register covers what was put before and these
        // two bytes do not enter it.
        const std::uint16_t stored = static_cast<std::uint16_t>(~m_crc);
        m_bytes.push_back(static_cast<char>(stored & 0xFF));
        m_bytes.push_back(static_cast<char>(stored >> 8));
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::uint16_t m_crc = 0xFFFF;
};

// Reads the payload of a segment packet of `length` bytes that starts at file offset `p`; the
// record is handed out only when the packet is valid.
bool read_segment(PGMIO_CRC_IFILE& in, std::uint32_t length, std::uint64_t p, std::uint64_t size,
                  unsigned enum_count, std::unique_ptr<HPS_IOCSR_INFO>& out)
{
    auto record = std::make_unique<HPS_IOCSR_INFO>();
    if (length < 1)
        return false;
    std::uint8_t field = 0;
    in >> field;
    // Payload bytes consumed so far; the field number just read is the first.
    std::uint64_t off = 1;
    unsigned n = 0;
    // Field 5 introduces the data and ends the list of values.
    while (field != 5)
    {
        // A step takes five more bytes, the value and the next field number. The enum count counts
        // the data field too, so a packet with all five values needs a count of at least 6.
        if (n >= enum_count || off + 5 > length || !in.good())
            return false;
        std::uint32_t value = 0;
        in >> value;
        // Fields are accepted in any order, a repeated one overwrites the earlier value, and an
        // unknown number is passed over with its value.
        switch (field)
        {
        case 0: record->index = value; break;
        case 1: record->size_bits = value; break;
        case 2: record->size_bytes = value; break;
        case 3: record->start_index = value; break;
        case 4: record->block_count = value; break;
        default: break;
        }
        in >> field;
        off += 5;
        ++n;
    }
    // These tests must precede the resize: they tie the byte size to the packet length, and the
    // bit size to the byte size, so a damaged size cannot cause a huge allocation. After five
    // values `off` is 26, so a segment of 100 bytes needs a length of 126.
    const std::uint64_t bytes = data_bytes(record->size_bits);
    if (!in.good() || n >= enum_count || off >= length || record->size_bytes < bytes ||
        off + record->size_bytes != length || p + length >= size)
        return false;
    // Just the bytes that the bits need are kept, so data may be shorter than size_bytes;
    // print_file allows for that.
    record->data.resize(bytes);
    if (bytes > 0 && !in.read(record->data.data(), static_cast<std::uint32_t>(bytes)))
        return false;
    // The padding is read and not seeked over, because the CRC includes it. Its values are not
    // checked.
    for (std::uint64_t k = bytes; k < record->size_bytes; ++k)
    {
        std::uint8_t pad = 0;
        in >> pad;
    }
    if (!in.good())
        return false;
    out = std::move(record);
    return true;
}

bool skip(PGMIO_CRC_IFILE& in, std::uint64_t n)
{
    // The bytes go through the CRC stream in steps of at most 4096, so 5000 bytes take reads of
    // 4096 and 904.
    unsigned char buffer[4096];
    while (n > 0)
    {
        const std::uint32_t step = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, sizeof buffer));
        if (!in.read(buffer, step))
            return false;
        n -= step;
    }
    return true;
}

void print_file(const std::string& full, std::uint16_t crc, const std::string& device, std::uint32_t info,
                const std::vector<HPS_IOCSR_INFO*>& list)
{
    std::printf("%30s: %s\n", "File", full.c_str());
    std::printf("%30s: 0x%04X\n", "File CRC", static_cast<unsigned>(crc));
    std::printf("%30s: %s\n", "Device", device.c_str());
    std::printf("%30s: %d\n", "Data aligment (Bytes)", static_cast<int>(alignment_of(info)));
    std::printf("%30s: %d\n", "IOCSR enum count", static_cast<int>(enum_count_of(info)));
    std::printf("%30s: %d\n", "Total segment count", static_cast<int>(segment_count_of(info)));
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const HPS_IOCSR_INFO& s = *list[i];
        std::printf("\n");
        std::printf("%30s: %d\n", "Segment", static_cast<int>(i));
        std::printf("%30s: %d\n", "Index", static_cast<int>(s.index));
        std::printf("%30s: %d\n", "Segment size (bits)", static_cast<int>(s.size_bits));
        std::printf("%30s: %d\n", "Segment size (bytes)", static_cast<int>(s.size_bytes));
        std::printf("%30s: %d\n", "Segment start index", static_cast<int>(s.start_index));
        std::printf("%30s: %d\n", "Segment block", static_cast<int>(s.block_count));
    }
    if (cfg_is_on("PGMIO_PRINT_HPS_IOCSR_INFO", false))
    {
        std::printf("\n");
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const HPS_IOCSR_INFO& s = *list[i];
            std::printf("\nSegment %d\n", static_cast<int>(i));
            std::uint32_t word = 0;
            for (std::uint64_t j = 0; j < s.size_bytes; ++j)
            {
                // The padding is not held in the record, so bytes beyond the data print as zero.
                const std::uint32_t byte = j < s.data.size() ? s.data[j] : 0;
                // Words are put together little-endian: bytes 11 22 33 44 print as 0x44332211.
                word |= byte << (8 * (j % 4));
                // The last word is printed even when incomplete, with its upper bytes zero: 5
                // bytes give two words.
                if (j % 4 == 3 || j + 1 == s.size_bytes)
                {
                    std::printf("\t0x%08X\n", word);
                    word = 0;
                }
            }
        }
    }
    std::fflush(stdout);
}
}  // namespace

bool pgmio_write_hps_iocsr_file(const FIO_PATH& path, const std::string& device_name,
                                const std::vector<HPS_IOCSR_INFO*>& segments, std::uint32_t info_word)
{
    const std::string ext = "." + hps_iocsr_file_lower(path.extension());
    if (!((ext.size() > 0) && (ext.compare(hiof_extension()) == 0)))
        PGMIO_INTERNAL_ERROR("(ext.size() > 0) && "
                             "(ext.compare(FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_HIOF_EXT).c_str()) == 0)");
    HIOF_BYTES out;
    // Zero-filled, so a kind text shorter than six characters is padded with NULs.
    char kind[6] = {};
    // Drops the leading dot of the extension.
    std::string upper = hiof_extension().substr(1);
    gen_toupper(upper);
    upper.copy(kind, sizeof kind);
    out.put(kind, sizeof kind);
    // The reader refuses a file whose lowest flag bit is clear.
    out.u32(1);
    out.u16(TAG_DEVICE_NAME);
    // The length counts the NUL that is written with the name.
    out.u32(static_cast<std::uint32_t>(device_name.size() + 1));
    out.put(device_name.c_str(), device_name.size() + 1);
    out.u16(TAG_HPS_IOCSR_INFO);
    out.u32(4);
    // Written as given. The caller must make its segment count match the list and its enum count
    // cover the fields below, or the reader will reject the file.
    out.u32(info_word);
    for (const HPS_IOCSR_INFO* s : segments)
    {
        if (s == nullptr)
            PGMIO_INTERNAL_ERROR("info != NULL");
        const std::uint64_t bytes = data_bytes(s->size_bits);
        // Checked before the packet is started: the data must cover the bits, the byte size must
        // leave no negative padding, and the packet length must fit in 32 bits.
        if (s->data.size() < bytes || s->size_bytes < bytes || std::uint64_t(s->size_bytes) + 26 > 0xFFFFFFFFull)
            PGMIO_INTERNAL_ERROR("info->size_bytes >= (info->size_bits + 7) / 8 && info->data != NULL");
        out.u16(TAG_SEGMENT);
        // 26 is five values of 5 bytes each, field number included, plus the field number of the
        // data.
        out.u32(s->size_bytes + 26);
        out.u8(0);
        out.u32(s->index);
        out.u8(1);
        out.u32(s->size_bits);
        out.u8(2);
        out.u32(s->size_bytes);
        out.u8(3);
        out.u32(s->start_index);
        out.u8(4);
        out.u32(s->block_count);
        out.u8(5);
        // Data beyond what the bits need is not written; zeros fill the rest up to size_bytes.
        out.put(s->data.data(), bytes);
        out.zeros(s->size_bytes - bytes);
    }
    out.u16(TAG_TERMINATOR);
    out.u16(0);
    // Follows the two zero bytes because the CRC covers them as well.
    out.crc();
    std::string refused;
    if (!pgmio_replace_file(path.fullpath(), out.bytes().data(), out.bytes().size(), {}, &refused))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
        return false;
    }
    return true;
}

bool pgmio_read_hps_iocsr_file(const FIO_PATH& path, std::vector<HPS_IOCSR_INFO*>** segments,
                               std::string* device_name, std::uint32_t* info_word)
{
    const std::string& full = path.fullpath();
    // With no output to fill, the call becomes a check that prints the file.
    const bool print = segments == nullptr && device_name == nullptr && info_word == nullptr;
    struct stat status{};
    SUITE_FILE_ISTREAM stream(full, &status);
    // A file too short to be valid is turned away before any parsing.
    if (!stream.is_open() || static_cast<std::uint64_t>(status.st_size) < MIN_FILE_SIZE)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(full));
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    FIO_BIN_IFILE file(stream);
    PGMIO_CRC_IFILE in(file);
    std::string kind;
    std::uint32_t flags = 0;
    in.read_string(kind, 6);
    in >> flags;
    if (!stream.good() || !in.good() || hps_iocsr_file_lower("." + kind) != hiof_extension() || (flags & 1) == 0)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(full));
        return false;
    }
    if (!print && (segments == nullptr || *segments == nullptr))
        PGMIO_INTERNAL_ERROR("info_list != NULL && *info_list != NULL");

    // Owns the records in print mode, so they are freed on every return.
    std::vector<std::unique_ptr<HPS_IOCSR_INFO>> local;
    std::string device;
    std::uint32_t info = 0;
    unsigned read_segments = 0;
    bool valid = true;
    // Six bytes of kind, four of flags and the two of the first tag, which is read next. From here
    // on `p` is the offset just after the last item read.
    std::uint64_t p = 12;
    std::uint16_t tag = 0;
    in >> tag;
    valid = in.good();
    while (valid && tag != TAG_TERMINATOR)
    {
        if (p >= size)
        {
            valid = false;
            break;
        }
        std::uint32_t length = 0;
        in >> length;
        p += 4;
        // Every payload lies inside the file, before the terminator's six bytes.
        if (!in.good() || p > size || length > size - p)
        {
            valid = false;
            break;
        }
        switch (tag)
        {
        case TAG_DEVICE_NAME: valid = in.read_string(device, length); break;
        case TAG_HPS_IOCSR_INFO:
            // `info` is zero until this packet is read, so a segment that comes earlier finds a
            // segment count of 0 and is refused.
            valid = length == 4 && (in >> info).good() && alignment_of(info) != 0 && enum_count_of(info) != 0 &&
                    segment_count_of(info) != 0;
            break;
        case TAG_SEGMENT:
        {
            // More segments than the info word announces (at most 255) are damage.
            if (++read_segments > segment_count_of(info) || read_segments > MAX_SEGMENTS)
            {
                valid = false;
                // Leaves the switch, not the loop; the loop ends because `valid` stays false
                // below.
                break;
            }
            std::unique_ptr<HPS_IOCSR_INFO> record;
            valid = read_segment(in, length, p, size, enum_count_of(info), record);
            if (valid)
            {
                if (print)
                    local.push_back(std::move(record));
                else
                    (*segments)->push_back(record.release());
            }
            break;
        }
        // Unknown packets are tolerated, but their bytes still have to pass through the CRC.
        default: valid = skip(in, length); break;
        }
        // Relies on the case above having consumed exactly `length` bytes; read_segment guarantees
        // it by its own length test.
        p += length;
        in >> tag;
        p += 2;
        valid = valid && in.good();
    }
    std::uint16_t stored = 0;
    if (valid)
    {
        std::uint8_t a = 0, b = 0;
        in >> a >> b;
        // `p` is just after the terminator tag, so two zero bytes and the two CRC bytes must be
        // all that is left. The CRC test stands last because it continues reading where the zero
        // bytes ended.
        valid = in.good() && p + 4 == size && read_segments >= 1 && read_segments == segment_count_of(info) &&
                a == 0 && b == 0 && in.check_crc(&stored);
    }
    if (!valid)
    {
        pgmio_post_message(msg_EPGMIO_CRC_ERROR(full));
        return false;
    }
    if (print)
    {
        // Borrowed pointers; `local` keeps the records alive while they are printed.
        std::vector<HPS_IOCSR_INFO*> list;
        for (const auto& record : local)
            list.push_back(record.get());
        print_file(full, stored, device, info, list);
        return true;
    }
    // Name and info word are handed out only after the whole file has passed, unlike the list,
    // which grows during the read.
    if (device_name != nullptr)
        *device_name = device;
    if (info_word != nullptr)
        *info_word = info;
    return true;
}
