// The packet writer of the packet container, the SOF, MSF and PMSF writers, the image checksum
// and the SEU sensitivity map.
#include "pgmio_pof2_internal.h"

#include "cfg.h"
#include "fio.h"
#include "pgmio_bitfield.h"
#include "pgmio_crc_file.h"
#include "pgmio_msg.h"
#include "pgmio_ptags.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "pgmio_output_file.h"
#include "qtl.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cctype>
#include <memory>

namespace
{
// Takes ownership of the message and frees it after posting. A null pointer is accepted and posts
// nothing, so the result of a message factory can be passed straight in.
void pof2_writer_post(MSG_E* message)
{
    std::unique_ptr<MSG_E> owned(message);
    if (owned)
        owned->post();
}

// Rounds a bit count up to whole bytes: 0 gives 0, 8 gives 1 and 9 gives 2. The 64-bit parameter
// keeps the + 7 from wrapping for large 32-bit counts, so 0xFFFFFFFF gives 0x20000000.
std::uint64_t pof2_writer_n_bytes(std::uint64_t n_bits)
{
    return (n_bits + 7) / 8;
}

// A packet length, which a caller's sizes must keep within 32 bits.
std::uint32_t packet_length(std::uint64_t length)
{
    // Without this check the cast would drop the high bits, and the length field would no longer
    // match the bytes that follow it.
    PGMIO_ASSERT(length <= 0xFFFFFFFFull);
    return static_cast<std::uint32_t>(length);
}
}  // namespace

// ---- Packet writer

class POF_WRITER::IMPL
{
public:
    // The put methods write to m_crc, which is built on m_record, which is built on m_stream, so
    // the header and the packets pass through the CRC layer. A failed open is not reported here:
    // it leaves m_ok false, which turns the later writes into no-ops until terminator() finds that
    // it cannot commit.
    IMPL(const FIO_PATH& path, bool compress) : m_path(path.fullpath()), m_record(m_stream), m_crc(m_record)
    {
        m_stream.open(m_path, compress, 1024);
        m_ok = m_stream.good();
    }
    ~IMPL()
    {
        // Covers an early return as well as a failed write: an output that did not get through
        // terminator() is discarded instead of being left as if it were complete.
        if (!m_committed)
            m_stream.discard();
    }

    bool ok() const { return m_ok; }
    // The failure is latched. No method sets m_ok back to true, so terminator() can no longer
    // commit.
    void fail() { m_ok = false; }

    // Starts a packet. The length counts the payload alone, not the tag or the length field, and
    // goes out before the payload, so a caller must work it out first and then write exactly that
    // many bytes.
    void head(std::uint16_t tag, std::uint64_t length)
    {
        if (m_ok)
            m_crc << tag << packet_length(length);
    }
    void u8(std::uint8_t v)
    {
        if (m_ok)
            m_crc << v;
    }
    void u16(std::uint16_t v)
    {
        if (m_ok)
            m_crc << v;
    }
    void u32(std::uint32_t v)
    {
        if (m_ok)
            m_crc << v;
    }
    void bytes(const void* data, std::uint64_t n)
    {
        // An empty payload may come with a null pointer, so this return has to stay ahead of the
        // assertion.
        if (n == 0 || !m_ok)
            return;
        PGMIO_ASSERT(data != NULL);
        m_crc.write(static_cast<const char*>(data), packet_length(n));
    }
    // The length includes the closing NUL: "ABC" gives 4, and an empty text still gives a packet
    // with a payload of one byte.
    void text(std::uint16_t tag, const std::string& text)
    {
        head(tag, text.size() + 1ull);
        bytes(text.data(), text.size());
        u8(0);
    }
    // The 12 is the fixed fields, 4 + 2 + 4 + 2 bytes. The data size is held in bits in the
    // packet, while n is its size in bytes: 9 bits come with n = 2 and a packet length of 14.
    void block(std::uint16_t tag, std::uint32_t start, std::uint16_t word_a, std::uint32_t n_bits, std::uint16_t word_b,
               const void* data, std::uint64_t n)
    {
        head(tag, n + 12);
        u32(start);
        u16(word_a);
        u32(n_bits);
        u16(word_b);
        bytes(data, n);
    }
    void mask(std::uint16_t tag, const std::string& name, std::uint16_t flags, std::uint32_t n_bits, const void* data)
    {
        const std::uint64_t nb = pof2_writer_n_bytes(n_bits);
        // The 9 is the 16-bit name length, the NUL of the name, the 32-bit bit count and the
        // 16-bit flags. A name of 3 characters with 10 bits of data gives 3 + 2 + 9 = 14.
        head(tag, name.size() + nb + 9);
        u16(static_cast<std::uint16_t>(packet_length(name.size() + 1) & 0xFFFF));
        // The 16-bit length field counts the NUL too, so the longest name has 0xFFFE characters
        // and is stored as 0xFFFF.
        PGMIO_ASSERT(name.size() < 0xFFFF);
        bytes(name.data(), name.size());
        u8(0);
        u32(n_bits);
        u16(flags);
        bytes(data, nb);
        flush();
    }
    // Folds the state of the stream and of the CRC layer into m_ok, and can only lower it. A write
    // error between two flushes may stay unseen until the next one, which comes at the latest in
    // terminator().
    void flush()
    {
        if (m_ok)
            m_stream.flush();
        m_ok = m_ok && m_stream.good() && m_crc.good();
    }
    // The head of this last packet passes through the CRC layer before write_crc() ends the data.
    // The flush comes before the close so that a pending write error is seen first, and the &&
    // keeps a failed output from being closed as a good one.
    void terminator()
    {
        head(PGMIO_PTAG_TERMINATOR, 2);
        if (m_ok)
            m_crc.write_crc();
        flush();
        m_committed = m_ok && m_stream.close();
        m_ok = m_committed;
    }
    bool committed() const { return m_committed; }
    const std::string& path() const { return m_path; }
    const std::string& refused() const { return m_stream.refused(); }

private:
    std::string m_path;
    // Members are initialised in the order of declaration, and m_record and m_crc are each
    // constructed from the member before them, so this order must stay.
    PGMIO_OUTPUT_STREAM m_stream;
    FIO_BIN_OFILE m_record;
    PGMIO_CRC_OFILE m_crc;
    bool m_ok = false;
    bool m_committed = false;
};

POF_WRITER::POF_WRITER(const FIO_PATH& path, bool compress) : m_impl(std::make_unique<IMPL>(path, compress)) {}

POF_WRITER::~POF_WRITER() = default;

const std::string& POF_WRITER::refused() const
{
    return m_impl->refused();
}

// The header has no tag or length and must be written before the packets. The count includes the
// terminator packet and cannot be changed later, so callers work it out in advance.
void POF_WRITER::header(std::string kind, std::uint16_t version, std::uint32_t count)
{
    char ext[6] = {0, 0, 0, 0, 0, 0};
    // The kind fills six bytes, padded with zeros: "PMSF" is followed by two of them. A longer
    // kind is cut at six. The cast to unsigned char is needed because toupper() is undefined for
    // negative values.
    for (std::size_t i = 0; i < kind.size() && i < sizeof ext; ++i)
        ext[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[i])));
    m_impl->bytes(ext, sizeof ext);
    m_impl->u16(version);
    m_impl->u32(count);
}

void POF_WRITER::creator_id(std::string text) { m_impl->text(PGMIO_PTAG_CREATOR_ID, text); }
void POF_WRITER::device_name(std::string text) { m_impl->text(PGMIO_PTAG_DEVICE_NAME, text); }
void POF_WRITER::icd_device_name(std::string text) { m_impl->text(PGMIO_PTAG_ICD_DEVICE_NAME, text); }
void POF_WRITER::comment_text(std::string text) { m_impl->text(PGMIO_PTAG_COMMENT_TEXT, text); }
void POF_WRITER::core_strings(std::string text) { m_impl->text(PGMIO_PTAG_CORE_STRINGS, text); }
void POF_WRITER::clamp_string(std::string text) { m_impl->text(PGMIO_PTAG_CLAMP_STRING, text); }
void POF_WRITER::flash_device_name(std::string text) { m_impl->text(PGMIO_PTAG_FLASH_DEVICE_NAME, text); }
// The hash as text with its NUL, as every text packet.
void POF_WRITER::project_hash(std::string text) { m_impl->text(PGMIO_PTAG_PROJECT_HASH, text); }

// The 6 is two 16-bit lengths and two NULs: a device of 2 characters and a version of 1 give 9.
// Each stored length counts its own NUL, hence the limit on both sizes.
void POF_WRITER::icd_device_name2(std::string device, std::string version)
{
    PGMIO_ASSERT(device.size() < 0xFFFF && version.size() < 0xFFFF);
    m_impl->head(PGMIO_PTAG_ICD_DEVICE_NAME2, device.size() + version.size() + 6);
    for (const std::string* text : {&device, &version})
    {
        m_impl->u16(static_cast<std::uint16_t>(text->size() + 1));
        m_impl->bytes(text->data(), text->size());
        m_impl->u8(0);
    }
}

void POF_WRITER::pofid(std::uint32_t value)
{
    m_impl->head(PGMIO_PTAG_POFID, 4);
    m_impl->u32(value);
}

// The extra byte is the selector. Adding 1ull makes the sum 64 bits wide, so an n of 0xFFFFFFFF
// trips the assertion in packet_length() instead of wrapping to 0.
void POF_WRITER::options(std::uint8_t selector, std::uint32_t n, unsigned char* buffer)
{
    m_impl->head(PGMIO_PTAG_OPTIONS, n + 1ull);
    m_impl->u8(selector);
    m_impl->bytes(buffer, n);
}

// In this and the next three data packets the start and the first word are 0, and the flags take
// the second word. The buffer must hold n_bits rounded up to whole bytes.
void POF_WRITER::cram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->block(PGMIO_PTAG_CRAM_DATA, 0, 0, n_bits, flags, buffer, pof2_writer_n_bytes(n_bits));
}
void POF_WRITER::cff_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->block(PGMIO_PTAG_CFF_DATA, 0, 0, n_bits, flags, buffer, pof2_writer_n_bytes(n_bits));
}
void POF_WRITER::eram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->block(PGMIO_PTAG_ERAM_DATA, 0, 0, n_bits, flags, buffer, pof2_writer_n_bytes(n_bits));
}
void POF_WRITER::mcu_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->block(PGMIO_PTAG_MCU_DATA, 0, 0, n_bits, flags, buffer, pof2_writer_n_bytes(n_bits));
}

// This and the other mask methods differ in their tag alone. They share one signature because
// MASK_PACKETS holds pointers to them, so a change to one signature breaks the table.
void POF_WRITER::pr_cram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_MASK, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_freeze_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_FREEZE_HIGH, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_ram_powerdown_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                            unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_freeze_ram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                         unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_FREEZE_RAM_HIGH, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_initialized_block_ram_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                               unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_INITIALIZED_BLOCK_RAM, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_eram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_ERAM_MASK, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_lutram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_LUTRAM_HIGH, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_lutram_prev_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                          unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_LUTRAM_PREV_HIGH, name, flags, n_bits, buffer);
}
void POF_WRITER::pr_bidir_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
{
    m_impl->mask(PGMIO_PTAG_PR_RE_BIDIR_HIGH, name, flags, n_bits, buffer);
}

void POF_WRITER::security_bit(std::uint16_t value)
{
    m_impl->head(PGMIO_PTAG_SECURITY_BIT, 2);
    m_impl->u16(value);
}

// Here n is in bytes. The product is taken in 64 bits, so an n above 0x1FFFFFFF trips the
// assertion instead of storing a wrapped bit count.
void POF_WRITER::flash_options(std::uint32_t start_address, std::uint16_t word_a, std::uint32_t n, unsigned char* buffer)
{
    m_impl->block(PGMIO_PTAG_FLASH_OPTIONS, start_address, word_a, packet_length(8ull * n), 1, buffer, n);
}

void POF_WRITER::jic_scheme(std::uint32_t first, std::uint32_t second)
{
    m_impl->head(PGMIO_PTAG_JIC_SCHEME, 8);
    m_impl->u32(first);
    m_impl->u32(second);
}

void POF_WRITER::unvm_data(std::uint32_t n_bits, std::string data)
{
    // The bit count and the string must agree after rounding up: 12 bits need exactly 2 bytes.
    SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, pof2_writer_n_bytes(n_bits) == data.size(), "n_bytes(n_bits) == data.size()");
    m_impl->block(PGMIO_PTAG_UNVM_DATA, 0, 0, n_bits, 1, data.data(), data.size());
}

void POF_WRITER::sld_data(std::uint32_t n, unsigned char* buffer)
{
    m_impl->head(PGMIO_PTAG_SLD_DATA, n);
    m_impl->bytes(buffer, n);
}

void POF_WRITER::asc_mode_info(std::uint32_t value)
{
    m_impl->head(PGMIO_PTAG_ASC_MODE_INFO, 4);
    m_impl->u32(value);
}

void POF_WRITER::jtag_user_1(std::uint32_t start_address, std::uint8_t code)
{
    m_impl->block(PGMIO_PTAG_JTAG_USER, start_address, 8, 8, 1, &code, 1);
}

void POF_WRITER::jtag_user_2(std::uint32_t start_address, std::uint32_t code)
{
    // The code is split by hand, least significant byte first, so the result does not depend on
    // the byte order of the host: 0x12345678 is stored as 78 56 34 12.
    const unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
    m_impl->block(PGMIO_PTAG_JTAG_USER, start_address, 32, 32, 1, bytes, 4);
}

void POF_WRITER::debug_files(std::uint32_t n, unsigned char* buffer)
{
    m_impl->head(PGMIO_PTAG_DEBUG_FILES, n);
    m_impl->bytes(buffer, n);
}

// A repeated call after a successful commit does nothing. After a failure the call does run again,
// but m_ok is false by then, so nothing is written and the result stays uncommitted.
void POF_WRITER::terminator()
{
    if (m_committed)
        return;
    m_impl->terminator();
    m_committed = m_impl->committed();
}

void POF_WRITER::unknown_tag(std::uint16_t, std::uint32_t)
{
    // A packet this writer has no layout for: the copy would not be the file.
    if (m_impl->ok())
        pof2_writer_post(msg_EPGMIO_FILE_IO_ERROR(m_impl->path()));
    // From here on writes are dropped and terminator() cannot commit. As the message above depends
    // on ok(), a second unknown tag adds no further message.
    m_impl->fail();
}

// ---- File writers

namespace
{
// The bitfield is reached through the concrete data class, not the interface, so another
// implementation of the interface, or data without a bitfield, trips the assertion.
const PGMIO_BITFIELD* image_of(const PGMIO_IPOF2_DATA& data)
{
    const auto* own = dynamic_cast<const PGMIO_POF2_DATA*>(&data);
    const PGMIO_BITFIELD* bitfield = own == nullptr ? nullptr : own->get_bitfield();
    PGMIO_ASSERT(bitfield != NULL);
    return bitfield;
}

// Gives 0xFFFFFFFF when the device name is not in the index. The bitfield is fetched first, so it
// is required even for an unknown device.
std::uint32_t image_checksum(const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data)
{
    const PGMIO_BITFIELD* bitfield = image_of(data);
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(metadata.get_device_name());
    return device == nullptr ? 0xFFFFFFFFu : bitfield->compute_checksum(device, false, 0, 0);
}

// Writes the number of packets that N_DESCRIPTIVE states. The two must change together, because
// the MSF and PMSF headers count with that constant. The ICD device name goes out twice, alone and
// paired with its version.
void write_descriptive(POF_WRITER& w, const PGMIO_IPOF2_METADATA& metadata)
{
    w.creator_id(metadata.get_creator_id());
    w.device_name(metadata.get_device_name());
    w.icd_device_name(metadata.get_icd_device_name());
    w.icd_device_name2(metadata.get_icd_device_name(), metadata.get_icd_version());
}

constexpr std::uint32_t N_DESCRIPTIVE = 4;
// Two options packets, one user code and the four data sections CRAM, CFF, ERAM and MCU.
// write_sof_data() returns this constant and does not count, so a packet added there needs a
// change here.
constexpr std::uint32_t m_num_sof_sections = 7;

std::uint32_t write_sof_data(POF_WRITER& w, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                             PGMIO_IPOF2_LEGACY* legacy)
{
    const PGMIO_IPOF2_BITSREF& options = data.get_bitsref(PGMIO_IPOF2_BITSDESC::OPTIONS);
    const PGMIO_IPOF2_BITSREF& shadow = data.get_bitsref(PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS);
    const PGMIO_IPOF2_BITSREF& cram = data.get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM);
    const PGMIO_IPOF2_BITSREF& cff = data.get_bitsref(PGMIO_IPOF2_BITSDESC::CFF);
    const PGMIO_IPOF2_BITSREF& eram = data.get_bitsref(PGMIO_IPOF2_BITSDESC::ERAM);
    const PGMIO_IPOF2_BITSREF& mcu = data.get_bitsref(PGMIO_IPOF2_BITSDESC::MCU);
    const std::uint32_t num_option_bytes = options.get_n_bytes();
    const std::uint32_t num_shadow_option_bytes = shadow.get_n_bytes();
    // Both options packets below use num_option_bytes as their length, so a shadow area of another
    // size would be cut short or read past its end.
    PGMIO_ASSERT(num_option_bytes == num_shadow_option_bytes);
    // The null test comes first, so a missing legacy object means that the image checksum is used.
    // Otherwise the legacy object chooses between the checksum and its own user code.
    const std::uint32_t user_code = legacy == nullptr || legacy->use_checksum_as_user_code()
                                        ? image_checksum(metadata, data)
                                        : legacy->get_jtag_user_code();
    // The writer methods take non-const pointers but hand them on as const data, so dropping const
    // here does not let the image be changed.
    const auto buffer = [](const PGMIO_IPOF2_BITSREF& r) { return const_cast<unsigned char*>(r.get_data()); };
    w.options(0, num_option_bytes, buffer(options));
    w.options(1, num_option_bytes, buffer(shadow));
    w.jtag_user_2(0, user_code);
    w.cram_data(cram.get_flags(), cram.get_n_bits(), buffer(cram));
    w.cff_data(cff.get_flags(), cff.get_n_bits(), buffer(cff));
    w.eram_data(eram.get_flags(), eram.get_n_bits(), buffer(eram));
    w.mcu_data(mcu.get_flags(), mcu.get_n_bits(), buffer(mcu));
    return m_num_sof_sections;
}

// PR_MASK and PR_ERAM_MASK always, then the others that have bits, in this order.
struct MASK_PACKET
{
    std::int32_t section;
    void (POF_WRITER::*write)(std::string, std::uint16_t, std::uint32_t, unsigned char*);
    // When set, the packet is written even for a mask of zero bits; it then holds the name, the
    // flags and a bit count of 0.
    bool always;
};
// One table drives both count_mask_packets() and write_mask_data(), so a new row reaches the
// header count and the packets together. The order of the rows is the order in the file.
const MASK_PACKET MASK_PACKETS[] = {
    {PGMIO_IPOF2_BITSDESC::PR_CRAM_MASK, &POF_WRITER::pr_cram_mask_data, true},
    {PGMIO_IPOF2_BITSDESC::PR_ERAM_MASK, &POF_WRITER::pr_eram_mask_data, true},
    {PGMIO_IPOF2_BITSDESC::PR_INITIALIZED_BLOCK_RAM, &POF_WRITER::pr_initialized_block_ram_data, false},
    {PGMIO_IPOF2_BITSDESC::PR_RAM_POWERDOWN_HIGH, &POF_WRITER::pr_ram_powerdown_High_data, false},
    {PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH, &POF_WRITER::pr_freeze_High_data, false},
    {PGMIO_IPOF2_BITSDESC::PR_FREEZE_RAM_HIGH, &POF_WRITER::pr_freeze_ram_High_data, false},
    {PGMIO_IPOF2_BITSDESC::PR_LUTRAM_HIGH, &POF_WRITER::pr_lutram_High_data, false},
    {PGMIO_IPOF2_BITSDESC::PR_LUTRAM_PREV_HIGH, &POF_WRITER::pr_lutram_prev_High_data, false},
    {PGMIO_IPOF2_BITSDESC::PR_RE_BIDIR_HIGH, &POF_WRITER::pr_bidir_High_data, false},
};

// Runs ahead of write_mask_data() because the header needs the number first. Both must apply the
// same test: the two fixed masks and one other mask with bits give 3.
std::uint32_t count_mask_packets(const PGMIO_IPOF2_MASK& mask)
{
    std::uint32_t n = 0;
    for (const MASK_PACKET& p : MASK_PACKETS)
        n += p.always || mask.get_bitsref(p.section).get_n_bits() != 0 ? 1 : 0;
    return n;
}

std::uint32_t write_mask_data(POF_WRITER& w, const PGMIO_IPOF2_MASK& mask)
{
    std::uint32_t n = 0;
    for (const MASK_PACKET& p : MASK_PACKETS)
    {
        const PGMIO_IPOF2_BITSREF& r = mask.get_bitsref(p.section);
        if (!p.always && r.get_n_bits() == 0)
            continue;
        (w.*p.write)(mask.get_name(), r.get_flags(), r.get_n_bits(), const_cast<unsigned char*>(r.get_data()));
        ++n;
    }
    return n;
}

// Must be the last step of a file. Write errors are latched in the writer and surface here, as one
// message and a false result.
bool finish(POF_WRITER& w, const FIO_PATH& path)
{
    w.terminator();
    if (w.committed())
        return true;
    pof2_writer_post(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), w.refused())));
    return false;
}

bool compress_masks()
{
    // The setting is a negative one, so masks are compressed unless it is switched on. write_sof()
    // does not ask it and passes false.
    return !cfg_is_on("pgmio_disable_msf_compression", false);
}
}  // namespace

bool PGMIO_POF2_IO::write_sof(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                              PGMIO_IPOF2_LEGACY* legacy)
{
    POF_WRITER w(path, false);
    const PGMIO_IPOF2_METADATA::DEBUG_DATA& debug_data = metadata.get_debug_data();
    const PGMIO_IPOF2_METADATA::COMMENT_STRINGS& strings = metadata.get_comment_strings();
    const std::uint32_t pofid = metadata.get_pofid();
    const std::string& hash = metadata.get_project_hash();
    // The 13 is 4 descriptive packets, the comment, 7 image packets and the terminator. Each
    // optional packet adds one, so a POFID and a hash give 15. These tests must match the ones
    // that guard the writes below.
    const std::uint32_t count = 13 + (debug_data.first != nullptr ? 1 : 0) + (debug_data.second != nullptr ? 1 : 0) +
                                (strings.second.empty() ? 0 : 1) + (hash.empty() ? 0 : 1) +
                                (pofid != 0xFFFFFFFFu ? 1 : 0);
    w.header("SOF", 0, count);
    write_descriptive(w, metadata);
    if (pofid != 0xFFFFFFFFu)
        w.pofid(pofid);
    // A non-empty first comment string replaces the comment of the metadata and is put in
    // parentheses.
    w.comment_text(strings.first.empty() ? metadata.get_comment() : "(" + strings.first + ")");
    // These strings hold raw bytes, so their size is passed beside the pointer instead of being
    // found from a NUL.
    const auto raw = [](const std::string& bytes) {
        return reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    };
    if (debug_data.first != nullptr)
        w.sld_data(packet_length(debug_data.first->size()), raw(*debug_data.first));
    if (debug_data.second != nullptr)
        w.debug_files(packet_length(debug_data.second->size()), raw(*debug_data.second));
    if (!strings.second.empty())
        w.core_strings(strings.second);
    if (!hash.empty())
        w.project_hash(hash);
    if (m_num_sof_sections != write_sof_data(w, metadata, data, legacy))
        PGMIO_INTERNAL_ERROR("m_num_sof_sections == write_sof_data(pl, metadata, data, legacy)");
    return finish(w, path);
}

bool PGMIO_POF2_IO::write_msf(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_MASK& mask)
{
    POF_WRITER w(path, compress_masks());
    const std::uint32_t n = count_mask_packets(mask);
    // Descriptive packets, comment, masks and terminator: with just the two fixed masks this is 4
    // + 1 + 2 + 1 = 8.
    w.header("MSF", 0, N_DESCRIPTIVE + 1 + n + 1);
    write_descriptive(w, metadata);
    w.comment_text(metadata.get_comment());
    if (n != write_mask_data(w, mask))
        PGMIO_INTERNAL_ERROR("n_sections == write_mask_data(pl, data)");
    return finish(w, path);
}

bool PGMIO_POF2_IO::write_pmsf(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                               const PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy)
{
    POF_WRITER w(path, compress_masks());
    // With just the two fixed masks n is 2 + 7 = 9, and the header count below is 4 + 1 + 9 + 1 =
    // 15.
    const std::uint32_t n = count_mask_packets(mask) + m_num_sof_sections;
    w.header("PMSF", 0, N_DESCRIPTIVE + 1 + n + 1);
    write_descriptive(w, metadata);
    w.comment_text(metadata.get_comment());
    std::uint32_t n_written = write_sof_data(w, metadata, data, legacy);
    n_written += write_mask_data(w, mask);
    if (n != n_written)
        PGMIO_INTERNAL_ERROR("n_sections == n_written");
    return finish(w, path);
}

std::uint32_t PGMIO_POF2_IO::compute_checksum(const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data)
{
    return image_checksum(metadata, data);
}

// ---- Sensitivity map

std::uint32_t PGMIO_POF2_SENSITIVITY::write_sensitivity_map(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata,
                                                            const PGMIO_IPOF2_DATA& data,
                                                            PGMIO_IPOF2_SENSITIVITY_DATA* sensitivity_data)
{
    const PGMIO_IPOF2_BITSREF& cram = data.get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM);
    // Computed before the device is looked up, so the caller gets the id even when the device has
    // no definition.
    const std::uint32_t id =
        pgmio_compute_sensitivity_id(reinterpret_cast<const char*>(cram.get_data()), int(cram.get_n_bits()));
    const std::string name = metadata.get_device_name();
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name);
    // An unknown device and a device without a definition both end as a null definition, and so
    // share one message below.
    std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION> definition(
        device == nullptr ? nullptr : PGMIO_SENSITIVITY_DEFINITION_NPCF::load_definition(device));
    if (definition == nullptr)
    {
        pof2_writer_post(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
        return id;
    }
    std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> map(pgmio_create_npcf_sensitivity_map_data(sensitivity_data));
    // Masks that do not fit the definition leave the map without an image (after a message):
    // nothing is written then.  A file that cannot be written has its own message.
    definition->create_asd_data(map.get(), id);
    pgmio_write_smh_hex(path, map.get());
    // The id comes back whether or not a map was written, so it does not tell the caller that a
    // file exists.
    return id;
}
