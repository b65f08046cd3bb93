// The reader listeners of the I/O object and its four read operations.  A reader takes the
// packets of its file kind and refuses the file on anything else: a header of another kind or
// version, a packet it does not take, a section that comes twice, OPTIONS packets of two
// lengths, a SOF image without all its sections.  Refusing posts the message and stops the
// parse; packets without a reader in the parser are skipped.
#include "pgmio_pof2_internal.h"

#include "fio.h"
#include "pgmio_image_memory.h"
#include "pgmio_msg.h"
#include "pgmio_ptags.h"
#include "vessick_internal_error.h"

#include <memory>

namespace
{
// Fills the caller's metadata, data and mask objects from a packet file. Each read operation
// builds a short-lived reader and gives it to the parser, which calls header first, then one
// callback per packet, and asks refused() after each. One class serves all four operations: the
// kind fixed at construction decides which callbacks accept their packet and which pointers are
// null. Descriptive values and sections reach the caller's objects as they arrive, while debug
// data and bracketed strings wait in the reader until terminator, called only after a matching
// CRC, completes the image.
template <typename MESSAGE>
void pof2_readers_post(MESSAGE* message)
{
    // Owning the message from the start frees it after posting; a null message posts nothing.
    std::unique_ptr<MESSAGE> owned(message);
    if (owned)
        owned->post();
}

// Tags that the POF-family format names: skipped without a word.
bool named_tag(std::uint16_t tag)
{
    // The tags listed here have no row in the parser's table, so they must be named by hand. The
    // default case covers tags that have a row, with or without a handler: TURBO_BIT has no
    // handler but is still a named tag.
    switch (tag)
    {
    case PGMIO_PTAG_OPTION_REGISTER:
    case PGMIO_PTAG_SP_MASK:
    case PGMIO_PTAG_SP_CFF_MASK:
    case PGMIO_PTAG_PRPOF_ID:
    case PGMIO_PTAG_PROG_MODE:
    case PGMIO_PTAG_UNVM_AVAILABLE_SIZE:
    case PGMIO_PTAG_ICB_INFO: return true;
    default: return pgmio_pof2_tag_name(tag) != nullptr;
    }
}

// What a reader takes besides the descriptive packets.
enum READER_KIND
{
    METADATA_READER,  // header of a SOF, MSF or PMSF
    MASK_READER,      // MSF masks
    IO_READER,        // SOF data
    IO_MASK_READER    // PMSF data and masks
};

// m_data is set only for the two I/O kinds and m_mask only for the two mask kinds, so a callback
// must test io() or masks() before it touches either. Buffers passed to a callback belong to the
// reader, which has to free them or pass them on along every path, refusals included. The one
// exception is CRAM memory lent by the data object.
class POF2_READER : public PGMIO_POF2_DEFAULT, public PGMIO_POF2_READER_STATE
{
public:
    POF2_READER(READER_KIND kind, const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA* data,
                PGMIO_IPOF2_MASK* mask, PGMIO_IPOF2_LEGACY* legacy)
        : m_kind(kind), m_path(path.fullpath()), m_metadata(metadata), m_data(data), m_mask(mask), m_legacy(legacy)
    {
    }

    void header(std::string kind, std::uint16_t version, std::uint32_t) override
    {
        // For the single-kind readers this text is both the message argument and the kind that is
        // compared. The metadata reader takes three kinds, so there it serves the message only.
        const char* expected = m_kind == METADATA_READER ? "SOF, MSF or PMSF"
                               : m_kind == MASK_READER   ? "MSF"
                               : m_kind == IO_READER     ? "SOF"
                                                         : "PMSF";
        // The kind is judged before the version, so a file wrong in both gets one message, the one
        // about its kind.
        const bool good = m_kind == METADATA_READER ? kind == "SOF" || kind == "MSF" || kind == "PMSF" : kind == expected;
        if (!good)
        {
            pof2_readers_post(msg_EPGMIO_INVALID_FILE(m_path, expected));
            refuse();
        }
        else if (version != 0)
            corrupted();
    }

    // ---- Descriptive packets: every reader
    void creator_id(std::string text) override { m_metadata.set_creator_id(std::move(text)); }
    void device_name(std::string text) override { m_metadata.set_device_name(std::move(text)); }
    void icd_device_name(std::string text) override { m_metadata.set_icd_device_name(std::move(text)); }
    void icd_device_name2(std::string device, std::string version) override
    {
        m_metadata.set_icd_device_name(std::move(device));
        m_metadata.set_icd_version(std::move(version));
    }
    void comment_text(std::string text) override
    {
        // The brackets are stripped here, before the text is moved into the metadata below. Only
        // I/O readers pass m_strings on, in terminator.
        if (io())
        {
            // "(top)" is kept whole as the comment and as the bracketed comment "top".
            const std::size_t close = text.rfind(')');
            // The size test comes first because front() needs a non-empty text, and it also
            // rejects a lone bracket. The last ')' must be the final character: "(a) b" leaves
            // m_strings[0] alone, while "()" stores an empty string.
            if (text.size() >= 2 && text.front() == '(' && close == text.size() - 1)
                m_strings[0] = text.substr(1, text.size() - 2);
        }
        m_metadata.set_comment(std::move(text));
    }
    void pofid(std::uint32_t value) override { m_metadata.set_pofid(value); }
    void project_hash(std::string text) override { m_metadata.set_project_hash(std::move(text)); }

    // ---- Data packets: I/O readers
    void options(std::uint8_t selector, std::uint32_t n_bytes, unsigned char* buffer) override
    {
        std::unique_ptr<unsigned char[]> owned(buffer);
        // The low bit of the selector is the section number itself, 0 or 1, and `other` is its
        // partner. A selector of 3 therefore fills section 1 and is compared with section 0.
        const std::int32_t section = selector & 1;
        const std::int32_t other = 1 - section;
        // The register and its shadow are one length in the image.
        if (!io() || is_set(section) || n_bytes > 0x1FFFFFFFu ||
            (is_set(other) && m_data->get_bitsref(other).get_n_bytes() != n_bytes))
            return corrupted();
        // The length limit checked above keeps this product within 32 bits: 0x1FFFFFFF bytes give
        // 0xFFFFFFF8 bits, and one byte more would wrap to 0. The whole selector goes in as the
        // section's flags.
        m_data->set_section(section, n_bytes * 8, selector, owned.release());
        adopt(section);
    }
    void cram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        data_section(PGMIO_IPOF2_BITSDESC::CRAM, flags, n_bits, buffer);
    }
    void cff_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        data_section(PGMIO_IPOF2_BITSDESC::CFF, flags, n_bits, buffer);
    }
    void eram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        data_section(PGMIO_IPOF2_BITSDESC::ERAM, flags, n_bits, buffer);
    }
    void mcu_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        data_section(PGMIO_IPOF2_BITSDESC::MCU, flags, n_bits, buffer);
    }
    void core_strings(std::string text) override
    {
        if (!io())
            return corrupted();
        // Held until terminator; a second packet replaces the text of the first.
        m_strings[1] = std::move(text);
    }
    void sld_data(std::uint32_t n_bytes, unsigned char* buffer) override { keep(m_sld, m_has_sld, n_bytes, buffer); }
    void debug_files(std::uint32_t n_bytes, unsigned char* buffer) override
    {
        keep(m_debug, m_has_debug, n_bytes, buffer);
    }
    void jtag_user_1(std::uint32_t, std::uint8_t) override
    {
        // The 8-bit code is accepted in an I/O file but not stored; only the 32-bit form below
        // reaches the legacy object.
        if (!io())
            corrupted();
    }
    void jtag_user_2(std::uint32_t, std::uint32_t code) override
    {
        if (!io())
            return corrupted();
        // The legacy object is optional, and without it the code is dropped.
        if (m_legacy != nullptr)
            m_legacy->set_jtag_user_code(code);
    }

    // ---- Masks: mask readers
    void pr_cram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        // Only this mask gives its name to the mask object, and only once the section was
        // accepted, so a refused duplicate cannot rename it.
        if (mask_section(PGMIO_IPOF2_BITSDESC::PR_CRAM_MASK, flags, n_bits, buffer))
            m_mask->set_name(std::move(name));
    }
    void pr_eram_mask_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_ERAM_MASK, flags, n_bits, buffer);
    }
    void pr_initialized_block_ram_data(std::string, std::uint16_t flags, std::uint32_t n_bits,
                                       unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_INITIALIZED_BLOCK_RAM, flags, n_bits, buffer);
    }
    void pr_ram_powerdown_High_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_RAM_POWERDOWN_HIGH, flags, n_bits, buffer);
    }
    void pr_lutram_prev_High_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_LUTRAM_PREV_HIGH, flags, n_bits, buffer);
    }
    void pr_freeze_High_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH, flags, n_bits, buffer);
    }
    void pr_freeze_ram_High_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_FREEZE_RAM_HIGH, flags, n_bits, buffer);
    }
    void pr_lutram_High_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_LUTRAM_HIGH, flags, n_bits, buffer);
    }
    void pr_bidir_High_data(std::string, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override
    {
        mask_section(PGMIO_IPOF2_BITSDESC::PR_RE_BIDIR_HIGH, flags, n_bits, buffer);
    }

    void terminator() override
    {
        // The metadata read stops right after COMMENT_TEXT, so reaching the end of the file means
        // that packet never came, and the file is refused.
        if (m_kind == METADATA_READER)
            return corrupted();
        // A mask reader has nothing left to build: its sections were stored as they arrived, and
        // no particular mask is required.
        if (!io())
            return;
        // The image needs every section.
        for (std::int32_t section = 0; section < PGMIO_IPOF2_BITSDESC::MAX_SECTION; ++section)
            if (!is_set(section))
                return corrupted();
        // The image is built only after the loop has found every section present, and only here,
        // so a file refused earlier never gets this far.
        m_data->create_bitfield(true);
        // A null pointer stands for a packet that was absent, which differs from one that was
        // present but empty. The pointers lead into this reader, which lives only until the read
        // operation returns.
        m_metadata.set_debug_data({m_has_sld ? &m_sld : nullptr, m_has_debug ? &m_debug : nullptr});
        m_metadata.set_comment_strings(m_strings);
    }

    // ---- Packets no reader takes
    void flash_device_name(std::string) override { corrupted(); }
    void security_bit(std::uint16_t) override { corrupted(); }
    void clamp_string(std::string) override { corrupted(); }
    void flash_options(std::uint32_t, std::uint16_t, std::uint32_t, unsigned char* buffer) override
    {
        delete[] buffer;
        corrupted();
    }
    void jic_scheme(std::uint32_t, std::uint32_t) override { corrupted(); }
    void unvm_data(std::uint32_t, std::string) override { corrupted(); }
    void asc_mode_info(std::uint32_t) override { corrupted(); }
    void flash_logical_addr_data() override { corrupted(); }
    void sensitivity_map() override { corrupted(); }

    void unknown_tag(std::uint16_t tag, std::uint32_t) override
    {
        // An unnamed tag is reported but does not refuse the file; the parser skips its payload
        // and goes on.
        if (!named_tag(tag))
            pof2_readers_post(msg_IPGMIO_UNKNOWN_TAG_ENCOUNTERED("tag " + std::to_string(tag), m_path));
    }

    // The library's own data object takes its data blocks as image blocks: the CRAM section
    // is image-sized.
    bool takes_image_blocks() const override
    {
        // The parser asks this once, before the first packet, and allocates every data block
        // accordingly. The answer must stay the same during the parse, because data_section uses
        // it to choose the matching release.
        return io() && dynamic_cast<PGMIO_POF2_DATA*>(m_data) != nullptr;
    }

    // The library's own data object has the CRAM section read into the image it makes.
    unsigned char* cram_memory(std::uint32_t n_bits) override
    {
        auto* own = dynamic_cast<PGMIO_POF2_DATA*>(m_data);
        // With a CRAM section already set, no memory is lent, so a duplicate packet cannot
        // overwrite the first one's bits. The parser then reads it into a buffer of its own, and
        // data_section refuses it.
        if (!io() || own == nullptr || is_set(PGMIO_IPOF2_BITSDESC::CRAM))
            return nullptr;
        return own->cram_memory(n_bits);
    }

private:
    bool io() const { return m_kind == IO_READER || m_kind == IO_MASK_READER; }
    bool masks() const { return m_kind == MASK_READER || m_kind == IO_MASK_READER; }
    // Dereferences m_data, so callers check io() first and rely on short-circuit evaluation.
    bool is_set(std::int32_t section) const { return m_data->get_sections().count(section) != 0; }

    void corrupted()
    {
        // Keeps a refusal to one message, even if a callback runs into a second problem. The
        // parser posts nothing itself once refused() is true.
        if (refused())
            return;
        pof2_readers_post(msg_EPGMIO_CRC_ERROR(m_path));
        refuse();
    }

    void data_section(std::int32_t section, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
    {
        // The cast yields null for a null m_data as well as for a data object of another class, so
        // this line is valid before io() has been tested.
        auto* own = dynamic_cast<PGMIO_POF2_DATA*>(m_data);
        if (own != nullptr && own->is_cram_memory(buffer))
        {
            // The data object's own memory, asked for just before (cram_memory): it keeps it.
            if (section != PGMIO_IPOF2_BITSDESC::CRAM || !io() || is_set(section))
                return corrupted();
            // No adopt call follows, since this memory was the data object's before the packet was
            // read.
            m_data->set_section(section, n_bits, flags, buffer);
            return;
        }
        if (!io() || is_set(section))
        {
            // The release has to match the parser's allocation, including the block size. The size
            // is rounded up as the parser does it, so 13 bits give 2 bytes, and the sum is widened
            // first because adding 7 to a bit count near the 32-bit limit would wrap.
            if (takes_image_blocks())
                pgmio_image_free(buffer, static_cast<std::size_t>((std::uint64_t(n_bits) + 7) / 8));
            else
                delete[] buffer;
            return corrupted();
        }
        m_data->set_section(section, n_bits, flags, buffer);
        adopt(section, takes_image_blocks());
    }

    // The data object releases what the reader handed over, also when the file is refused
    // before its image is built.
    void adopt(std::int32_t section, bool image_block = false)
    {
        // For a data object of another class this does nothing, and the reader keeps no record of
        // the buffer it handed over.
        if (auto* own = dynamic_cast<PGMIO_POF2_DATA*>(m_data))
            own->adopt(section, image_block);
    }

    bool mask_section(std::int32_t section, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer)
    {
        // Frees the buffer on both paths, refusal and success; mask buffers are plain new[] arrays
        // even when data blocks are image blocks.
        std::unique_ptr<unsigned char[]> owned(buffer);
        if (!masks() || m_mask->get_sections().count(section) != 0)
            return corrupted(), false;
        m_mask->set_section(section, n_bits, flags, owned.get());
        // The mask keeps its own copy, so that the buffer has one owner.
        m_mask->take_ownership(section, false);
        return true;
    }

    void keep(std::string& into, bool& present, std::uint32_t n_bytes, unsigned char* buffer)
    {
        // The buffer is freed on return, as its bytes are copied into the string. A repeated
        // packet is not refused: the later content replaces the earlier.
        std::unique_ptr<unsigned char[]> owned(buffer);
        if (!io())
            return corrupted();
        into.assign(reinterpret_cast<const char*>(buffer), n_bytes);
        present = true;
    }

    READER_KIND m_kind;
    std::string m_path;
    PGMIO_IPOF2_METADATA& m_metadata;
    PGMIO_IPOF2_DATA* m_data;
    PGMIO_IPOF2_MASK* m_mask;
    PGMIO_IPOF2_LEGACY* m_legacy;
    std::string m_sld;
    std::string m_debug;
    bool m_has_sld = false;
    bool m_has_debug = false;
    std::string m_strings[2];  // bracketed comment, core strings
};
}  // namespace

class PGMIO_POF2_IO::MY_METADATA_READER : public POF2_READER
{
public:
    MY_METADATA_READER(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata)
        : POF2_READER(METADATA_READER, path, metadata, nullptr, nullptr, nullptr)
    {
    }

protected:
    // Lets the mask reader derive from this class yet run as MASK_READER. Behaviour follows the
    // kind passed to the base, not the class in this hierarchy.
    MY_METADATA_READER(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_MASK& mask)
        : POF2_READER(MASK_READER, path, metadata, nullptr, &mask, nullptr)
    {
    }
};

class PGMIO_POF2_IO::MY_MASK_READER : public PGMIO_POF2_IO::MY_METADATA_READER
{
public:
    MY_MASK_READER(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_MASK& mask)
        : MY_METADATA_READER(path, metadata, mask)
    {
    }
};

class PGMIO_POF2_IO::MY_IO_READER : public POF2_READER
{
public:
    MY_IO_READER(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                 PGMIO_IPOF2_LEGACY* legacy)
        : POF2_READER(IO_READER, path, metadata, &data, nullptr, legacy)
    {
    }

protected:
    // Gives the derived reader both data and mask, which makes io() and masks() true together.
    MY_IO_READER(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data, PGMIO_IPOF2_MASK& mask,
                 PGMIO_IPOF2_LEGACY* legacy)
        : POF2_READER(IO_MASK_READER, path, metadata, &data, &mask, legacy)
    {
    }
};

class PGMIO_POF2_IO::MY_IO_MASK_READER : public PGMIO_POF2_IO::MY_IO_READER
{
public:
    MY_IO_MASK_READER(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                      PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy)
        : MY_IO_READER(path, metadata, data, mask, legacy)
    {
    }
};

bool PGMIO_POF2_IO::read_metadata(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata)
{
    MY_METADATA_READER reader(path, metadata);
    // Parsing succeeds as soon as the COMMENT_TEXT packet is handled, so descriptive packets after
    // it are not read and the CRC at the end is not reached. A data or mask packet before it
    // refuses the file.
    return m_parser.parse(path, &reader, "COMMENT_TEXT");
}

bool PGMIO_POF2_IO::read_sof(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                             PGMIO_IPOF2_LEGACY* legacy)
{
    MY_IO_READER reader(path, metadata, data, legacy);
    // With no stop tag the parse must reach a TERMINATOR with a matching CRC to return true. On
    // false, the metadata and data may already hold values from the packets before the failure.
    return m_parser.parse(path, &reader, nullptr);
}

bool PGMIO_POF2_IO::read_msf(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_MASK& mask)
{
    MY_MASK_READER reader(path, metadata, mask);
    return m_parser.parse(path, &reader, nullptr);
}

bool PGMIO_POF2_IO::read_pmsf(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                              PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy)
{
    MY_IO_MASK_READER reader(path, metadata, data, mask, legacy);
    // The same rules as for a SOF apply to the data sections, so all of them must be present,
    // while missing masks are accepted.
    return m_parser.parse(path, &reader, nullptr);
}
