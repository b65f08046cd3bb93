// The packet parser of the packet container and its debug listener.  Files are outside
// input: every length is checked against the layout of its packet before anything is
// allocated, buffers grow only with bytes the stream really delivered (or are sized against
// the bytes a plain file still holds), and the loop ends as soon as the stream fails.
#include "pgmio_pof2_internal.h"

#include "fio.h"
#include "pgmio_crc_file.h"
#include "pgmio_image_memory.h"
#include "pgmio_msg.h"
#include "pgmio_ptags.h"
#include "qtl.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{
// The largest dense buffer a sparse mask is expanded to: its zero bytes are not in the file.
constexpr std::uint64_t MAX_SPARSE_MASK_BYTES = 256u << 20;
// Bytes read per step while a buffer of a compressed file grows.
constexpr std::uint64_t FIRST_STEP = 64u << 10;
constexpr std::uint64_t GROWTH_STEP = 64u << 20;

// A packet's buffer: a new[] array, or an image block of `image_size` bytes for a reader that
// takes its data blocks so (pgmio_image_memory.h).
struct BUFFER_RELEASE
{
    bool image = false;
    std::size_t image_size = 0;
    void operator()(unsigned char* data) const
    {
        if (image)
            pgmio_image_free(data, image_size);
        else
            delete[] data;
    }
};
using BUFFER = std::unique_ptr<unsigned char[], BUFFER_RELEASE>;

class PARSE_STATE;
using HANDLER = bool (*)(PARSE_STATE& state, std::uint32_t length);

struct PGMIO_POF2_TAG_ENTRY
{
    const char* name;
    std::uint16_t tag;
    HANDLER handler;
};

class PARSE_STATE
{
public:
    PARSE_STATE(PGMIO_CRC_IFILE& in, PGMIO_IPOF2_LISTENER* listener, PGMIO_POF2_READER_STATE* reader,
                std::uint64_t plain_size, FIO_BIN_IFILE& file)
        : in(in), listener(listener), borrower(dynamic_cast<PGMIO_POF2_BUFFER_BORROWER*>(listener) != nullptr),
          image_blocks(reader != nullptr && reader->takes_image_blocks()), m_reader(reader), m_plain_size(plain_size),
          m_file(file)
    {
    }

    PGMIO_CRC_IFILE& in;
    PGMIO_IPOF2_LISTENER* listener;
    const bool borrower;
    const bool image_blocks;  // data blocks go to the listener as image blocks
    bool stop = false;      // a CRC mismatch at TERMINATOR
    bool bad_crc = false;

    // Bytes of the payload being read that are still unread.
    std::uint64_t left = 0;

    bool take(std::uint64_t n)
    {
        if (n > left)
            return false;
        left -= n;
        return true;
    }
    bool u8(std::uint8_t& v) { return take(1) && (in >> v).good(); }
    bool u16(std::uint16_t& v) { return take(2) && (in >> v).good(); }
    bool u32(std::uint32_t& v) { return take(4) && (in >> v).good(); }

    // n bytes of text; the text ends at the first NUL among them.
    bool text(std::string& out, std::uint64_t n) { return take(n) && in.read_string(out, static_cast<std::uint32_t>(n)); }

    // A new zero-filled buffer of `size` bytes whose first `n` bytes come from the file; an
    // image block for an `image` buffer.
    bool buffer(BUFFER& out, std::uint64_t n, std::uint64_t size, bool image = false)
    {
        if (!take(n))
            return false;
        if (fits_file(n))
        {
            make_buffer(out, n, size, image);
            return n == 0 || in.read(out.get(), static_cast<std::uint32_t>(n));
        }
        // A compressed file: the bytes are read in growing steps before the buffer is made.
        std::vector<unsigned char> bytes;
        while (bytes.size() < n)
        {
            const std::uint64_t step = std::min<std::uint64_t>(
                {n - bytes.size(), GROWTH_STEP, std::max<std::uint64_t>(FIRST_STEP, bytes.size())});
            const std::size_t at = bytes.size();
            bytes.resize(at + step);
            if (!in.read(bytes.data() + at, static_cast<std::uint32_t>(step)))
                return false;
        }
        make_buffer(out, n, size, image);
        if (n != 0)
            std::memcpy(out.get(), bytes.data(), n);
        return true;
    }

    // The reader's own memory for a CRAM section of `n_bits` bits (n bytes), filled from the
    // file; null (nothing read) when the reader has none for it or the file may not hold it.
    unsigned char* cram_in_place(std::uint32_t n_bits, std::uint64_t n, bool& ok)
    {
        ok = true;
        if (m_reader == nullptr || n == 0 || n > left || !fits_file(n))
            return nullptr;
        unsigned char* place = m_reader->cram_memory(n_bits);
        if (place != nullptr)
            ok = take(n) && in.read(place, static_cast<std::uint32_t>(n));
        return place;
    }

    // A new buffer of `size` bytes, zero from byte n on; its first n bytes are the caller's to
    // write, so they are not filled first.
    static void make_buffer(BUFFER& out, std::uint64_t n, std::uint64_t size, bool image)
    {
        if (image)
        {
            const std::size_t bytes = static_cast<std::size_t>(size);
            out = BUFFER(static_cast<unsigned char*>(pgmio_image_allocate(bytes)), BUFFER_RELEASE{true, bytes});
            std::memset(out.get() + n, 0, size - n);
        }
        else if (n == size)
        {
            out.reset(new unsigned char[size == 0 ? 1 : size]);
            pgmio_advise_huge_pages(out.get(), size);
        }
        else
            out.reset(new unsigned char[size]());
    }

    bool skip(std::uint64_t n)
    {
        unsigned char chunk[4096];
        while (n > 0)
        {
            const std::uint32_t step = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, sizeof chunk));
            if (!in.read(chunk, step))
                return false;
            n -= step;
        }
        return true;
    }

    // The buffer goes to the listener, or stays here for a listener that only looks at it.
    unsigned char* hand_over(BUFFER& buffer) { return borrower ? buffer.get() : buffer.release(); }

private:
    // True when a plain file still holds `n` bytes from here.
    bool fits_file(std::uint64_t n)
    {
        if (m_plain_size == 0)
            return false;
        const std::int64_t at = m_file.tell();
        return at >= 0 && static_cast<std::uint64_t>(at) <= m_plain_size && n <= m_plain_size - at;
    }

    PGMIO_POF2_READER_STATE* m_reader;
    std::uint64_t m_plain_size;
    FIO_BIN_IFILE& m_file;
};

std::uint64_t n_bytes(std::uint64_t n_bits)
{
    return (n_bits + 7) / 8;
}

// ---- Handlers

bool plain_text(PARSE_STATE& s, std::uint32_t length, std::string& text)
{
    // Text bytes, then the NUL that ends them.
    std::uint8_t nul = 0;
    return length != 0 && s.text(text, length - 1u) && s.u8(nul);
}

bool counted_text(PARSE_STATE& s, std::string& text, std::uint16_t& count)
{
    std::uint8_t nul = 0;
    return s.u16(count) && count != 0 && s.text(text, count - 1u) && s.u8(nul);
}

template <void (PGMIO_IPOF2_LISTENER::*CALL)(std::string)>
bool on_text(PARSE_STATE& s, std::uint32_t length)
{
    std::string text;
    if (!plain_text(s, length, text))
        return false;
    (s.listener->*CALL)(std::move(text));
    return true;
}

bool on_icd_device_name2(PARSE_STATE& s, std::uint32_t length)
{
    std::string device;
    std::string version;
    std::uint16_t n_device = 0;
    std::uint16_t n_version = 0;
    if (!counted_text(s, device, n_device) || !counted_text(s, version, n_version))
        return false;
    if (length != std::uint32_t(n_device) + 2 + n_version + 2)
        return false;
    s.listener->icd_device_name2(std::move(device), std::move(version));
    return true;
}

bool on_pofid(PARSE_STATE& s, std::uint32_t length)
{
    std::uint32_t value = 0;
    if (length != 4 || !s.u32(value) || value == 0xFFFFFFFFu)
        return false;
    s.listener->pofid(value);
    return true;
}

bool on_project_hash(PARSE_STATE& s, std::uint32_t length)
{
    // The text, and the NUL the writer puts after it, when there is one.
    std::string text;
    if (!s.text(text, length))
        return false;
    s.listener->project_hash(std::move(text));
    return true;
}

bool on_options(PARSE_STATE& s, std::uint32_t length)
{
    std::uint8_t selector = 0;
    BUFFER buffer;
    if (length == 0 || !s.u8(selector) || !s.buffer(buffer, length - 1u, length - 1u))
        return false;
    s.listener->options(selector, length - 1u, s.hand_over(buffer));
    return true;
}

// A data block; the CRAM section (IN_PLACE) goes into the reader's own memory where it has some.
template <void (PGMIO_IPOF2_LISTENER::*CALL)(std::uint16_t, std::uint32_t, unsigned char*), bool IN_PLACE = false>
bool on_data_block(PARSE_STATE& s, std::uint32_t length)
{
    std::uint16_t word = 0;
    std::uint32_t n_bits = 0;
    std::uint16_t flags = 0;
    if (!s.u16(word) || !s.u16(word) || !s.u16(word) || !s.u32(n_bits) || !s.u16(flags))
        return false;
    const std::uint64_t nb = n_bytes(n_bits);
    if (std::uint64_t(length) != nb + 12)
        return false;
    if constexpr (IN_PLACE)
    {
        bool ok = true;
        if (unsigned char* place = s.cram_in_place(n_bits, nb, ok))
        {
            if (ok)
                (s.listener->*CALL)(flags, n_bits, place);
            return ok;
        }
    }
    BUFFER buffer;
    if (!s.buffer(buffer, nb, nb, s.image_blocks))
        return false;
    (s.listener->*CALL)(flags, n_bits, s.hand_over(buffer));
    return true;
}

// The mask flag of the sparse form: entries {u32 byte index, u8 value} over zero bytes.
constexpr std::uint16_t SPARSE_MASK = 0x0002;

template <void (PGMIO_IPOF2_LISTENER::*CALL)(std::string, std::uint16_t, std::uint32_t, unsigned char*)>
bool on_mask(PARSE_STATE& s, std::uint32_t length)
{
    s.left = length;
    std::string name;
    std::uint16_t n_name = 0;
    std::uint32_t n_bits = 0;
    std::uint16_t flags = 0;
    if (!counted_text(s, name, n_name) || !s.u32(n_bits) || !s.u16(flags))
        return false;
    const std::uint64_t nb = n_bytes(n_bits);
    BUFFER buffer;
    if ((flags & SPARSE_MASK) == 0)
    {
        if (s.left != nb || !s.buffer(buffer, nb, nb))
            return false;
    }
    else
    {
        // Expanded into the dense form, so that every listener sees one form.
        std::uint32_t entries = 0;
        if (!s.u32(entries) || s.left != std::uint64_t(entries) * 5 || nb > MAX_SPARSE_MASK_BYTES)
            return false;
        buffer.reset(new unsigned char[nb == 0 ? 1 : nb]());
        const std::uint64_t in_mask = n_bits / 8;
        for (std::uint32_t i = 0; i < entries; ++i)
        {
            std::uint32_t index = 0;
            std::uint8_t value = 0;
            if (!s.u32(index) || !s.u8(value) || index >= in_mask)
                return false;
            buffer[index] = value;
        }
        flags = static_cast<std::uint16_t>(flags & ~SPARSE_MASK);
    }
    (s.listener->*CALL)(std::move(name), flags, n_bits, s.hand_over(buffer));
    return true;
}

bool on_jtag_user(PARSE_STATE& s, std::uint32_t length)
{
    std::uint32_t start = 0;
    std::uint16_t word = 0;
    std::uint32_t count = 0;
    if (!s.u32(start) || !s.u16(word) || !s.u32(count) || !s.u16(word))
        return false;
    if (count == 8 && length == 13)
    {
        std::uint8_t code = 0;
        if (!s.u8(code))
            return false;
        s.listener->jtag_user_1(start, code);
        return true;
    }
    if (count == 32 && length == 16)
    {
        std::uint32_t code = 0;
        if (!s.u32(code))
            return false;
        s.listener->jtag_user_2(start, code);
        return true;
    }
    // "Illegal address count in jtag_user section of sof"
    return false;
}

template <void (PGMIO_IPOF2_LISTENER::*CALL)(std::uint32_t, unsigned char*)>
bool on_bytes(PARSE_STATE& s, std::uint32_t length)
{
    BUFFER buffer;
    if (!s.buffer(buffer, length, length))
        return false;
    (s.listener->*CALL)(length, s.hand_over(buffer));
    return true;
}

bool on_terminator(PARSE_STATE& s, std::uint32_t length)
{
    if (length != 2 || !s.take(2))
        return false;
    if (!s.in.check_crc())
    {
        // The listener does not see a TERMINATOR whose CRC is wrong: readers build nothing and
        // a writer copying the file does not keep it.
        if (!s.in.good())
            return false;
        std::cerr << "crc is incorrect\n";
        s.bad_crc = true;
        s.stop = true;
        return true;
    }
    s.listener->terminator();
    return true;
}

using L = PGMIO_IPOF2_LISTENER;

const PGMIO_POF2_TAG_ENTRY TAG_TABLE[] = {
    {"CREATOR_ID", PGMIO_PTAG_CREATOR_ID, on_text<&L::creator_id>},
    {"DEVICE_NAME", PGMIO_PTAG_DEVICE_NAME, on_text<&L::device_name>},
    {"ICD_DEVICE_NAME", PGMIO_PTAG_ICD_DEVICE_NAME, on_text<&L::icd_device_name>},
    {"ICD_DEVICE_NAME2", PGMIO_PTAG_ICD_DEVICE_NAME2, on_icd_device_name2},
    {"COMMENT_TEXT", PGMIO_PTAG_COMMENT_TEXT, on_text<&L::comment_text>},
    {"CRAM_DATA", PGMIO_PTAG_CRAM_DATA, on_data_block<&L::cram_data, true>},
    {"CFF_DATA", PGMIO_PTAG_CFF_DATA, on_data_block<&L::cff_data>},
    {"ERAM_DATA", PGMIO_PTAG_ERAM_DATA, on_data_block<&L::eram_data>},
    {"MCU_DATA", PGMIO_PTAG_MCU_DATA, on_data_block<&L::mcu_data>},
    {"OPTIONS", PGMIO_PTAG_OPTIONS, on_options},
    {"TERMINATOR", PGMIO_PTAG_TERMINATOR, on_terminator},
    {"TURBO_BIT", PGMIO_PTAG_TURBO_BIT, nullptr},
    {"SECURITY_BIT", PGMIO_PTAG_SECURITY_BIT, nullptr},
    {"LOGICAL_ADDRESS_DATA", PGMIO_PTAG_LOGICAL_ADDRESS_DATA, nullptr},
    {"ADDRESS_AND_DATA", PGMIO_PTAG_ADDRESS_AND_DATA, nullptr},
    {"SYMBOL_TABLE", PGMIO_PTAG_SYMBOL_TABLE, nullptr},
    {"TEST_VECTORS", PGMIO_PTAG_TEST_VECTORS, nullptr},
    {"JTAG_USER", PGMIO_PTAG_JTAG_USER, on_jtag_user},
    {"MEMORY_IMAGE", PGMIO_PTAG_MEMORY_IMAGE, nullptr},
    {"CORE_STRINGS", PGMIO_PTAG_CORE_STRINGS, on_text<&L::core_strings>},
    {"POFID", PGMIO_PTAG_POFID, on_pofid},
    {"PROJECT_HASH", PGMIO_PTAG_PROJECT_HASH, on_project_hash},
    {"UNVM_DATA", PGMIO_PTAG_UNVM_DATA, nullptr},
    {"CLAMP_STRING", PGMIO_PTAG_CLAMP_STRING, nullptr},
    {"FLASH_OPTIONS", PGMIO_PTAG_FLASH_OPTIONS, nullptr},
    {"FLASH_DEVICE_NAME", PGMIO_PTAG_FLASH_DEVICE_NAME, nullptr},
    {"FLASH_LOGICAL_ADDR_DATA", PGMIO_PTAG_FLASH_LOGICAL_ADDR_DATA, nullptr},
    {"SLD_DATA", PGMIO_PTAG_SLD_DATA, on_bytes<&L::sld_data>},
    {"JIC_SCHEME", PGMIO_PTAG_JIC_SCHEME, nullptr},
    {"SENSITIVITY_MAP", PGMIO_PTAG_SENSITIVITY_MAP, nullptr},
    {"PR_MASK", PGMIO_PTAG_PR_MASK, on_mask<&L::pr_cram_mask_data>},
    {"PR_FREEZE_HIGH", PGMIO_PTAG_PR_FREEZE_HIGH, on_mask<&L::pr_freeze_High_data>},
    {"PR_FREEZE_RAM_HIGH", PGMIO_PTAG_PR_FREEZE_RAM_HIGH, on_mask<&L::pr_freeze_ram_High_data>},
    {"PR_RAM_POWERDOWN_HIGH", PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH, on_mask<&L::pr_ram_powerdown_High_data>},
    {"ASC_MODE_INFO", PGMIO_PTAG_ASC_MODE_INFO, nullptr},
    {"DEBUG_FILES", PGMIO_PTAG_DEBUG_FILES, on_bytes<&L::debug_files>},
    {"PR_INITIALIZED_BLOCK_RAM", PGMIO_PTAG_PR_INITIALIZED_BLOCK_RAM, on_mask<&L::pr_initialized_block_ram_data>},
    {"HPS_IOCSR_INFO", PGMIO_PTAG_HPS_IOCSR_INFO, nullptr},
    {"PR_ERAM_MASK", PGMIO_PTAG_PR_ERAM_MASK, on_mask<&L::pr_eram_mask_data>},
    {"PR_LUTRAM_HIGH", PGMIO_PTAG_PR_LUTRAM_HIGH, on_mask<&L::pr_lutram_High_data>},
    {"PR_LUTRAM_PREV_HIGH", PGMIO_PTAG_PR_LUTRAM_PREV_HIGH, on_mask<&L::pr_lutram_prev_High_data>},
    {"PR_RE_BIDIR_HIGH", PGMIO_PTAG_PR_RE_BIDIR_HIGH, on_mask<&L::pr_bidir_High_data>},
    {nullptr, 0, nullptr},
};

const PGMIO_POF2_TAG_ENTRY* find_entry(std::uint16_t tag)
{
    for (const PGMIO_POF2_TAG_ENTRY* row = TAG_TABLE; row->name != nullptr; ++row)
        if (row->tag == tag)
            return row;
    return nullptr;
}

void post_corrupted(const std::string& full)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(full));
    if (msg)
        msg->post();
}
}  // namespace

const char* pgmio_pof2_tag_name(std::uint16_t tag)
{
    const PGMIO_POF2_TAG_ENTRY* row = find_entry(tag);
    return row == nullptr ? nullptr : row->name;
}

// ---- Parser

PGMIO_IPOF2_LISTENER* PGMIO_POF2_PARSER::create_debug_listener(std::ostream& stream, std::int32_t option)
{
    return new POF_DEBUG(stream, option);
}

PGMIO_IPOF2_LISTENER* PGMIO_POF2_PARSER::create_writer(const FIO_PATH& path, bool compress)
{
    return new POF_WRITER(path, compress);
}

bool PGMIO_POF2_PARSER::parse(const FIO_PATH& path, PGMIO_IPOF2_LISTENER* listener, const char* stop_after)
{
    PGMIO_ASSERT(listener != nullptr);
    const std::string& full = path.fullpath();
    FIO_BIN_IFILE file;
    if (!file.open(full.c_str()))
    {
        std::cerr << "Failed to open " << full << "\n";
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(full));
        if (msg)
            msg->post();
        return false;
    }
    // The size of a plain file bounds what its packets can hold.
    std::uint64_t plain_size = 0;
    const auto* zipped = dynamic_cast<const QTL_ZIFSTREAM*>(file.get_stream());
    FIO_STAT stat;
    if (zipped != nullptr && !zipped->is_gzip() && FIO_FILE_SYSTEM::status(full, &stat))
        plain_size = stat.size;

    PGMIO_CRC_IFILE in(file);
    auto* reader = dynamic_cast<PGMIO_POF2_READER_STATE*>(listener);
    const auto refused = [reader] { return reader != nullptr && reader->refused(); };

    std::string kind;
    std::uint16_t version = 0;
    std::uint32_t count = 0;
    in.read_string(kind, 6);
    in >> version >> count;
    if (!in.good())
    {
        post_corrupted(full);
        return false;
    }
    listener->header(kind, version, count);
    if (refused())
        return false;
    if (count == 0)
    {
        post_corrupted(full);
        return false;
    }

    PARSE_STATE state(in, listener, reader, plain_size, file);
    for (std::uint32_t i = 0; i < count && !state.stop; ++i)
    {
        std::uint16_t tag = 0;
        std::uint32_t length = 0;
        in >> tag >> length;
        if (!in.good())
            break;
        const bool last = i + 1 == count;
        // A TERMINATOR ends the file; one before the last packet leaves packets after the CRC.
        if (tag == PGMIO_PTAG_TERMINATOR && !last)
            break;
        const PGMIO_POF2_TAG_ENTRY* row = find_entry(tag);
        bool handled = false;
        if (row != nullptr && row->handler != nullptr)
        {
            state.left = length;
            if (!row->handler(state, length) || !in.good())
                break;
            if (refused())
                return false;
            handled = true;
        }
        if (row != nullptr && stop_after != nullptr && std::strcmp(row->name, stop_after) == 0)
            return true;
        if (!handled)
        {
            listener->unknown_tag(tag, length);
            if (refused())
                return false;
            if (!state.skip(length))
                break;
        }
        if (last && tag != PGMIO_PTAG_TERMINATOR)
        {
            std::cerr << "Missing TERMINATOR tag, got " << tag << " instead\n";
            break;
        }
        if (last && !state.bad_crc)
            return true;
    }
    post_corrupted(full);
    return false;
}

// ---- Debug listener

namespace
{
std::string flags1(std::uint16_t flags)
{
    std::string text = (flags & 0x0001) ? "PACKED|" : "NOT_PACKED|";
    text += (flags & 0x0002) ? "VIRGIN|" : "NOT_VIRGIN|";
    text += (flags & 0x0800) ? "COMPLEMENTED" : "NOT_COMPLEMENTED";
    return text;
}

std::string flags2(std::uint16_t flags)
{
    std::string text = flags1(flags);
    text += (flags & 0x0200) ? "|HAS_SPARE_ROWS|" : "|NO_SPARE_ROWS|";
    text += (flags & 0x0400) ? "BADD_MAJOR" : "BDATA_MAJOR";
    return text;
}
}  // namespace

void POF_DEBUG::quoted(const char* operation, const std::string& text)
{
    m_out << operation << "(\"" << text << "\")\n";
}

void POF_DEBUG::header(std::string kind, std::uint16_t version, std::uint32_t count)
{
    m_out << "header(\"" << kind << "\"," << version << "," << count << ")\n";
}

void POF_DEBUG::icd_device_name2(std::string device, std::string version)
{
    m_out << "icd_device_name2(\"" << device << "\",\"" << version << "\")\n";
}

void POF_DEBUG::pofid(std::uint32_t value)
{
    m_out << "pofid(" << value << ")\n";
}

void POF_DEBUG::project_hash(std::string text)
{
    m_out << "project_hash(0x" << std::setfill('0') << std::setw(2) << text << std::setfill(' ') << ")\n";
}

void POF_DEBUG::options(std::uint8_t selector, std::uint32_t, unsigned char*)
{
    m_out << "options(<" << ((selector & 1) ? "IS_MASK" : "NOT_MASK") << ">,)\n";
}

void POF_DEBUG::block1(const char* operation, std::uint16_t flags, std::uint32_t n_bits)
{
    m_out << operation << "(<" << flags1(flags) << ">," << n_bits << ", )\n";
}

void POF_DEBUG::block2(const char* operation, std::uint16_t flags, std::uint32_t n_bits)
{
    m_out << operation << "(<" << flags2(flags) << ">," << n_bits << ",)\n";
}

void POF_DEBUG::mask(const char* operation, const std::string& name, std::uint16_t flags, std::uint32_t n_bits)
{
    m_out << operation << "(" << name << "<" << flags1(flags) << ">," << n_bits << ", )\n";
}

void POF_DEBUG::terminator()
{
    m_out << "terminator()\n";
}

void POF_DEBUG::security_bit(std::uint16_t value)
{
    m_out << "security_bit(" << value << ")\n";
}

void POF_DEBUG::flash_options(std::uint32_t start_address, std::uint16_t word_a, std::uint32_t, unsigned char*)
{
    m_out << "flash_options(" << start_address << "," << word_a << ",)\n";
}

void POF_DEBUG::jic_scheme(std::uint32_t first, std::uint32_t second)
{
    m_out << "jic_scheme(" << first << "," << second << ")\n";
}

void POF_DEBUG::unvm_data(std::uint32_t n_bits, std::string)
{
    m_out << "unvm_data(" << n_bits << ",)\n";
}

void POF_DEBUG::jtag_user_1(std::uint32_t start_address, std::uint8_t code)
{
    m_out << "jtag_user_1(" << std::showbase << std::hex << start_address << std::dec << std::noshowbase << ","
          << static_cast<char>(code) << ")\n";
}

void POF_DEBUG::jtag_user_2(std::uint32_t start_address, std::uint32_t code)
{
    m_out << "jtag_user_2(" << std::showbase << std::hex << start_address << "," << code << std::dec
          << std::noshowbase << ")\n";
}

void POF_DEBUG::unknown_tag(std::uint16_t tag, std::uint32_t length)
{
    m_out << "unknown_tag(" << std::showbase << std::hex << tag << std::dec << std::noshowbase << ",[" << length
          << "])\n";
}
