// PGMIO_POFIO: construction and the writer of POF-family files.
#include "pgmio_pofio.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "pgmio_bitfield.h"
#include "pgmio_crc_file.h"
#include "pgmio_debug_print.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_post_message.h"
#include "pgmio_pofio_services.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "pgmio_ptags.h"
#include "pgmio_output_file.h"
#include "qtl.h"
#include "ver.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Not owned here. While it is set, the PGMIO_POFIO constructor loads no constant sets and
// write_pof_file hands the whole write to it, so it has to be registered before the objects that
// should use it are built.
PGMIO_POFIO_ENGINE* s_pofio_engine = nullptr;

std::string pof_writer_upper(std::string text)
{
    // The cast to unsigned char comes first because toupper is undefined for negative values,
    // which a plain char above 0x7F can have.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string pof_writer_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string pof_writer_format(const char* fmt, ...)
{
    // Two passes: the first vsnprintf gets no buffer and returns the length needed, the second
    // fills a string of that size. The first pass uses up args, so the second needs the copy made
    // beforehand.
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    // An encoding error gives a negative n and an empty format gives 0; both end as an empty
    // string and skip the second pass.
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0u, '\0');
    // The extra byte is the string's own terminator position, which vsnprintf fills with a zero.
    // Without it the last character of the text would be cut off.
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    va_end(again);
    return text;
}
}  // namespace

// The constant sets of a device that files of the POF family can be written and read for: null
// for a device whose constant set is "NONE" or that the installation has no sets for.
const std::vector<PGMIO_PCF_FILE_INFO*>* pgmio_pof_tree_list(const ZUR_UROICE* device)
{
    if (device == nullptr || gen_stricmp(device->get_pcf().c_str(), "NONE") == 0 ||
        !pgmio_device_has_pcf_info(*device))
        return nullptr;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    // Only the first entry is checked for null here. Later entries may still be null, so callers
    // that pick another index test that entry themselves.
    return list != nullptr && !list->empty() && list->front() != nullptr ? list : nullptr;
}

namespace
{
// The ASC flag word says that ASC mode information is not written for the device.
bool asc_info_suppressed(const ZUR_UROICE* device)
{
    // Suppression needs family type 10, the configuration switch turned on and constant sets for
    // the device. A null device, as from a failed lookup, counts as not suppressed, so the
    // information is written.
    if (device == nullptr || static_cast<int>(device->get_family_type()) != 10 ||
        !cfg_is_on("PGM_IGNORE_ZPDS_ASC_INFO", false) || !pgmio_device_has_pcf_info(*device))
        return false;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    if (list == nullptr || list->empty() || list->front() == nullptr)
        return false;
    const PGMIO_ASC_INFO* asc = list->front()->get_asc_info();
    // With the switch on, missing ASC data suppresses the information just as a clear 0x1000 bit
    // does. For example, a flag word of 0x0FFF suppresses it and 0x1001 does not.
    return asc == nullptr || (asc->m_asc_info & 0x1000u) == 0;
}

// The packet writer of one file.
class POF_WRITER_POF_WRITER
{
public:
    // Holds a reference to the stream, so the stream must outlive this writer. The methods return
    // no status; pof_write_packets looks at the stream's state between tags.
    POF_WRITER_POF_WRITER(PGMIO_CRC_OFILE& out) : m_out(out) {}

    // Starts a packet with a 16-bit tag and a 32-bit payload length. The caller must then write
    // exactly that many bytes, since nothing here checks it and a wrong length would shift every
    // packet that follows. Lengths are added up in 64 bits and cut to 32 here.
    void head(std::uint16_t tag, std::uint64_t length)
    {
        m_out << tag << static_cast<std::uint32_t>(length);
    }
    // The payload includes a closing zero byte, which the length counts: "ABC" is written with
    // length 4, and an empty string with length 1.
    void text(std::uint16_t tag, const std::string& value)
    {
        head(tag, value.size() + 1);
        m_out.write(value.data(), static_cast<std::uint32_t>(value.size()));
        m_out << std::uint8_t(0);
    }
    void u32(std::uint16_t tag, std::uint32_t value)
    {
        head(tag, 4);
        m_out << value;
    }
    void raw(std::uint16_t tag, const unsigned char* data, std::uint32_t n)
    {
        head(tag, n);
        m_out.write(reinterpret_cast<const char*>(data), n);
    }
    // The payload has 12 fixed bytes (start 4, word A 2, bit count 4, word B 2) followed by the
    // data. The data must hold the bit count rounded up to whole bytes.
    void block(std::uint16_t tag, std::uint32_t start, std::uint16_t word_a, std::uint32_t bits, std::uint16_t word_b,
               const unsigned char* data)
    {
        // Rounds up to whole bytes: 13 bits give (13 + 7) / 8 = 2. The sum is made in 64 bits so
        // that a bit count close to the 32-bit limit does not wrap to a tiny size.
        const std::uint32_t bytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bits) + 7) / 8);
        head(tag, 12ull + bytes);
        m_out << start << word_a << bits << word_b;
        m_out.write(reinterpret_cast<const char*>(data), bytes);
    }
    // Dense form, or sparse when fewer than B / 6 bytes are nonzero.
    void mask(std::uint16_t tag, const std::string& name, const unsigned char* data, std::uint32_t n_bytes)
    {
        // The nonzero bytes are counted before anything is written, because both the packet length
        // and the choice of form depend on the count and the length goes out first.
        std::uint64_t nonzero = 0;
        for (std::uint32_t i = 0; i < n_bytes; ++i)
            nonzero += data[i] != 0;
        // A sparse entry costs 5 bytes, a 32-bit index and the value. For 600 bytes the limit is
        // 100: 99 nonzero bytes take 4 + 495 = 499 bytes instead of 600, while 100 stay dense.
        // Buffers under 6 bytes have a limit of 0 and are always dense.
        const bool sparse = nonzero < n_bytes / 6;
        const std::uint64_t name_length = name.size() + 1;
        // The 8 bytes are the name length (2), the bit count (4) and the form word (2). The sparse
        // form adds a 4-byte entry count and 5 bytes per entry, so this sum has to change together
        // with the writes below.
        head(tag, name_length + 8 + (sparse ? 4 + 5 * nonzero : n_bytes));
        m_out << static_cast<std::uint16_t>(name_length);
        m_out.write(name.data(), static_cast<std::uint32_t>(name.size()));
        // The bit count describes the full mask in both forms, so the size of a sparse mask does
        // not have to be derived from its entries. The form word, 0x0003 or 0x0001, tells which
        // layout follows.
        m_out << std::uint8_t(0) << static_cast<std::uint32_t>(8ull * n_bytes)
              << static_cast<std::uint16_t>(sparse ? 0x0003 : 0x0001);
        if (!sparse)
        {
            m_out.write(reinterpret_cast<const char*>(data), n_bytes);
            return;
        }
        m_out << static_cast<std::uint32_t>(nonzero);
        // Must use the same nonzero test as the count above; otherwise the entry count and the
        // packet length would not match the entries written.
        for (std::uint32_t i = 0; i < n_bytes; ++i)
            if (data[i] != 0)
                m_out << i << static_cast<std::uint8_t>(data[i]);
    }
    PGMIO_CRC_OFILE& out() { return m_out; }

private:
    PGMIO_CRC_OFILE& m_out;
};

// Picks the buffer that belongs to a PR mask tag. Null means either a tag not listed here or a
// mask without that buffer, and pr_mask_omitted turns a null into a left-out packet for every tag
// but PR_MASK.
const std::vector<unsigned char>* pr_buffer(const PGMIO_PR_MASK& mask, std::uint16_t tag)
{
    switch (tag)
    {
    case PGMIO_PTAG_PR_MASK: return mask.get_mask_buffer_ptr();
    case PGMIO_PTAG_PR_FREEZE_HIGH: return mask.get_freeze_high_buffer_ptr();
    case PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH: return mask.get_ram_powerdown_high_buffer_ptr();
    case PGMIO_PTAG_PR_FREEZE_RAM_HIGH: return mask.get_freeze_ram_high_buffer_ptr();
    case PGMIO_PTAG_PR_INITIALIZED_BLOCK_RAM: return mask.get_initialized_block_ram_ptr();
    case PGMIO_PTAG_PR_ERAM_MASK: return mask.get_eram_mask_buffer_ptr();
    case PGMIO_PTAG_PR_LUTRAM_HIGH: return mask.get_lutram_high_buffer_ptr();
    case PGMIO_PTAG_PR_LUTRAM_PREV_HIGH: return mask.get_lutram_prev_high_buffer_ptr();
    case PGMIO_PTAG_PR_RE_BIDIR_HIGH: return mask.get_bidir_high_buffer_ptr();
    default: return nullptr;
    }
}

// The clamp packet is written as soon as one entry has no 'Z' in it. An empty vector therefore
// counts as omitted, and so does one where every entry contains a 'Z'. The vector pointer is used
// unchecked and must not be null.
bool clamp_omitted(const PGMIO_BITFIELD& image)
{
    for (const std::string& entry : *image.get_clamp_vector())
        if (entry.find('Z') == std::string::npos)
            return false;
    return true;
}
}  // namespace

// Returns the previous engine so that a caller can put it back afterwards; passing null returns to
// the built-in writer. Neither engine is deleted here.
PGMIO_POFIO_ENGINE* pgmio_register_pofio_engine(PGMIO_POFIO_ENGINE* engine)
{
    PGMIO_POFIO_ENGINE* old = s_pofio_engine;
    s_pofio_engine = engine;
    return old;
}

PGMIO_POFIO_ENGINE* pgmio_pofio_engine()
{
    return s_pofio_engine;
}

// Selects the constant set for this device and kind and copies out what a write needs: the ordered
// tag list and the user code size. An object built while an engine was registered keeps an empty
// tag list, so after the engine is removed its writes are refused.
PGMIO_POFIO::PGMIO_POFIO(const ZUR_UROICE* device, std::string kind)
    : m_device(device), m_kind(std::move(kind)), m_jtag_user_code_bytes(0), m_tree_index(0)
{
    // A registered test writer takes the writes: the device needs no constant sets then.
    if (s_pofio_engine != nullptr)
        return;
    // A device without usable constant sets keeps an empty tag list: its writes and reads are
    // refused with the device named.
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_pof_tree_list(device);
    if (list == nullptr)
        return;
    // Reads m_kind because the kind parameter was moved from in the initializer list. The device
    // cannot be null here, since a null device has no list.
    m_tree_index = pgmio_select_pcf_tree(device->get_user_family_type(), m_kind);
    // An index outside the list or a null entry leaves the tag list empty instead of failing;
    // pof_check_write later refuses the write with a message.
    if (m_tree_index >= list->size() || (*list)[m_tree_index] == nullptr)
        return;
    const PGMIO_PCF_FILE_INFO* tree = (*list)[m_tree_index];
    m_ptag_list = tree->get_ptag_list(m_kind);
    // Without JTAG constants the size stays 0, which write_jtag_user reports as an internal error
    // if the tag list asks for that packet.
    if (tree->get_jtag_constants() != nullptr)
        m_jtag_user_code_bytes = tree->get_jtag_constants()->m_jtag_user_code_bytes;
}

PGMIO_POFIO::~PGMIO_POFIO() = default;

bool PGMIO_POFIO::write_pof_file(const FIO_PATH& path, const PGMIO_BITFIELD* bitfield, const std::string& device_name,
                                 PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_MASK* pr_mask,
                                 const PGMIO_REGION_MASK* sp_mask, std::vector<std::string>* asm_receipt,
                                 std::uint32_t compression_ratio, bool cram_from_sec, bool compress,
                                 std::uint32_t asc_mode_info) const
{
    // Same write with an empty read-back argument.
    return write_pof_file(path, bitfield, device_name, sensitivity_map, pr_mask, sp_mask, asm_receipt,
                          compression_ratio, cram_from_sec, compress, asc_mode_info, nullptr);
}

namespace
{
// What the steps of one write share: the image and side objects, the device they are written
// for, and the packet writer once the file is open.
struct POF_WRITE
{
    const PGMIO_BITFIELD* bitfield;
    // A reference, not a copy: the caller's string must stay alive for the whole write. The image,
    // map and mask pointers are likewise borrowed and not freed here.
    const std::string& device_name;
    PGMIO_SENSITIVITY_MAP* sensitivity_map;
    const PGMIO_PR_MASK* pr_mask;
    const PGMIO_REGION_MASK* sp_mask;
    bool cram_from_sec;
    std::uint32_t asc_mode_info;
    std::uint32_t jtag_user_code_bytes;
    const ZUR_UROICE* device = nullptr;
    const PGMIO_PCF_FILE_INFO* first = nullptr;  // the device's first constant set
    // Taken from the constant set selected for the kind, while `first` is the front of the list,
    // so the two can come from different sets.
    std::uint64_t pcf_bit_count = 0;
    std::string kind_upper;
    std::string core_list;
    // May stay null after pof_check_write, because not every image has a secondary one. Each
    // writer that uses it tests it first.
    PGMIO_SEC_BITFIELD* sec = nullptr;
    // Set only while pof_write_packets runs, and null before and after. crc() goes through it and
    // must not be called outside that time.
    POF_WRITER_POF_WRITER* out = nullptr;

    POF_WRITE(const PGMIO_BITFIELD* image, const std::string& name, PGMIO_SENSITIVITY_MAP* map,
              const PGMIO_PR_MASK* pr, const PGMIO_REGION_MASK* sp, bool cram_sec, std::uint32_t asc_info,
              std::uint32_t user_code_bytes)
        : bitfield(image), device_name(name), sensitivity_map(map), pr_mask(pr), sp_mask(sp), cram_from_sec(cram_sec),
          asc_mode_info(asc_info), jtag_user_code_bytes(user_code_bytes)
    {
    }
    PGMIO_CRC_OFILE& crc() { return out->out(); }
};

// The packets of one tag: when the tag's packet is left out (null: never), and its writer.
struct POF_PACKET_ROW
{
    std::uint16_t tag;
    // Called twice for a tag, once for the packet count and once before writing, so it must give
    // the same answer both times and change nothing.
    bool (*omitted)(POF_WRITE& w);
    // Must write exactly one packet, or two for OPTIONS, because that is what the packet count in
    // the header assumes.
    void (*write)(POF_WRITE& w, std::uint16_t tag);
};

// Option-register bytes of the device's first constant set.
std::uint32_t pof_option_length(const POF_WRITE& w)
{
    // The register is written in whole bytes, so 32 bits give 4 and a size such as 13 bits is
    // reported as an internal error.
    const std::uint32_t bits = w.first->get_n_options_bits();
    if (bits % 8 != 0)
        PGMIO_INTERNAL_ERROR("(length % 8) == 0");
    return bits / 8;
}

void write_creator_id(POF_WRITE& w, std::uint16_t tag)
{
    // Joins the product name, the image's creator and the full version with single spaces into one
    // text packet.
    w.out->text(tag, ver_get_dovrel_product_name() + " " + w.bitfield->get_creator() + " " + ver_get_full_version(true));
}

void write_device_name(POF_WRITE& w, std::uint16_t tag)
{
    w.out->text(tag, w.device_name);
}

void write_comment_text(POF_WRITE& w, std::uint16_t tag)
{
    w.out->text(tag, w.bitfield->get_comment());
}

void write_security_bit(POF_WRITE& w, std::uint16_t tag)
{
    w.out->head(tag, 2);
    w.crc() << w.bitfield->get_security();
}

// The CRAM flags of the image's state, and word A of an update-page-only BRANNOW image.
std::uint16_t pof_cram_flags(const POF_WRITE& w, std::uint16_t& word_a)
{
    const PGMIO_BITFIELD* b = w.bitfield;
    // Bit 0 is set for every image and the states below add their own bits. The result goes into
    // word B of the CRAM block; remote update together with PFL, for example, gives 0x0001 |
    // 0x0004 | 0x0020 = 0x0025.
    std::uint16_t flags = 0x0001;
    if (b->is_remote_update())
    {
        flags |= 0x0004;
        pgmio_debug_print("remote update enabled");
    }
    if (b->is_local_update())
    {
        flags |= 0x0008;
        pgmio_debug_print("local update enabled");
    }
    if (b->is_upd_page_data_only())
    {
        flags |= 0x0010;
        // Word A is changed for user family 58 alone and is otherwise left as the caller set it,
        // so the caller must start it at 0. The shift drops the low 13 bits: an option register of
        // 0xE000 gives 7.
        if (static_cast<int>(w.device->get_user_family_type()) == 58)
            word_a = static_cast<std::uint16_t>(b->get_option_reg() >> 13);
        pgmio_debug_print("update only data");
    }
    if (b->get_pfl_flag())
    {
        flags |= 0x0020;
        pgmio_debug_print("PFL IP present");
    }
    if (b->get_sfl_flag())
    {
        // Besides its own bit, this state puts the low four bits of the first instance's version
        // into bits 12 to 15. Version 3 on a plain image gives 0x3000 | 0x0040 | 0x0001 = 0x3041.
        flags = static_cast<std::uint16_t>(flags | 0x0040 | (b->get_first_sfl_instance_version() & 0xF) << 12);
        pgmio_debug_print("SFL IP present");
    }
    if (b->get_qpfl_flag())
    {
        flags |= 0x0080;
        pgmio_debug_print("QPFL IP present");
    }
    if (b->get_pr_regions_vertical_overlap())
    {
        flags |= 0x0100;
        pgmio_debug_print("Detected PR regions vertically overlapped");
    }
    return flags;
}

void write_cram_data(POF_WRITE& w, std::uint16_t tag)
{
    if (w.cram_from_sec && w.sec == nullptr)
        PGMIO_INTERNAL_ERROR("sec_bit != NULL");
    // Size and data must come from the same image, either the secondary or the main one. The
    // flags, however, are taken from the main image in both cases.
    const std::uint32_t bits = w.cram_from_sec ? w.sec->get_bit_size() : w.bitfield->get_bit_size();
    const unsigned char* data = w.cram_from_sec ? w.sec->get_base_address() : w.bitfield->get_base_address();
    // The size must equal the device bit count of the constant set selected for this kind, so an
    // image made for another size is caught before any byte of its packet goes out.
    if (bits != w.pcf_bit_count)
        PGMIO_INTERNAL_ERROR("pcf size do not match with bitfield");
    std::uint16_t word_a = 0;
    const std::uint16_t flags = pof_cram_flags(w, word_a);
    // An image mirrored in memory goes to the file in file order.
    std::vector<unsigned char> file_order;
    // Works on a copy, since the image is const and must keep its mirrored order in memory. The
    // secondary image is not mirrored back here.
    if (!w.cram_from_sec && w.bitfield->get_tainted_flag() && data != nullptr && pgmio_meab_ram_family(w.device))
    {
        file_order.assign(data, data + w.bitfield->get_byte_size());
        pgmio_mirror_meab_ram_bytes(w.device, file_order.data(), bits);
        data = file_order.data();
    }
    w.out->block(tag, 0, word_a, bits, flags, data);
}

// OPTION_REGISTER: the register value itself for 2 or 4 bytes, else the register and its shadow.
void write_option_register(POF_WRITE& w, std::uint16_t tag)
{
    const std::uint32_t length = pof_option_length(w);
    // The form follows the length in the constant set, not the image: 2 or 4 bytes travel as a
    // plain value, while 8 bytes give a 16-byte packet with register and shadow one after the
    // other.
    if (length == 2 || length == 4)
    {
        w.out->head(tag, length);
        // The cast makes the value stream as two bytes, matching the length just announced.
        if (length == 2)
            w.crc() << static_cast<std::uint16_t>(w.bitfield->get_option_reg());
        else
            w.crc() << w.bitfield->get_option_reg();
        return;
    }
    // Both writes below read `length` bytes from the image's buffers, so the image's register size
    // has to agree with the constant set first.
    if (w.bitfield->get_option_reg_bit_size() / 8 != length)
        PGMIO_INTERNAL_ERROR("(bitfield->get_option_reg_bit_size() / 8) == length");
    w.out->head(tag, 2ull * length);
    w.crc().write(reinterpret_cast<const char*>(w.bitfield->get_option_reg_base_address()), length);
    w.crc().write(reinterpret_cast<const char*>(w.bitfield->get_option_reg_shadow_base_address()), length);
}

// OPTIONS: two packets, the register (selector 0) and its shadow (selector 1).
void write_options(POF_WRITE& w, std::uint16_t tag)
{
    const std::uint32_t length = pof_option_length(w);
    if (w.bitfield->get_option_reg_bit_size() / 8 != length)
        PGMIO_INTERNAL_ERROR("(bitfield->get_option_reg_bit_size() / 8) == length");
    // The extra byte is the selector in front of the register bytes. As this tag yields two
    // packets, the count in pof_write_packets adds 2 for it; changing the number of packets here
    // means changing it there too.
    w.out->head(tag, length + 1ull);
    w.crc() << std::uint8_t(0);
    w.crc().write(reinterpret_cast<const char*>(w.bitfield->get_option_reg_base_address()), length);
    w.out->head(tag, length + 1ull);
    w.crc() << std::uint8_t(1);
    w.crc().write(reinterpret_cast<const char*>(w.bitfield->get_option_reg_shadow_base_address()), length);
}

void write_jtag_user(POF_WRITE& w, std::uint16_t tag)
{
    const std::uint32_t bytes = w.jtag_user_code_bytes;
    if (bytes == 0)
        PGMIO_INTERNAL_ERROR("m_jtag_user_code_bytes > 0");
    // Only these sizes have a matching value type below: one byte is written as the low byte of
    // the user code, four bytes as the whole value.
    if (bytes != 1 && bytes != 4)
        PGMIO_INTERNAL_ERROR("Unsupported JTAG User Code Length");
    const std::uint32_t bits = 8 * bytes;
    // Same layout as block(), written by hand so that the code goes out as a number through the
    // stream operators rather than as raw memory. Word A carries the bit count here: 4 bytes give
    // 32 in both fields and a packet length of 16.
    w.out->head(tag, 12ull + bytes);
    w.crc() << std::uint32_t(0) << static_cast<std::uint16_t>(bits) << bits << std::uint16_t(1);
    if (bytes == 1)
        w.crc() << static_cast<std::uint8_t>(w.bitfield->get_jtag_user_code());
    else
        w.crc() << w.bitfield->get_jtag_user_code();
}

// CFF_DATA, UNVM_DATA, ERAM_DATA and MCU_DATA: the image's section of that name.
void write_section(POF_WRITE& w, std::uint16_t tag)
{
    const PGMIO_BITFIELD* b = w.bitfield;
    // CFF is the starting choice and the tags below replace it, so a new section tag routed to
    // this function without its own branch would write the CFF data.
    std::uint32_t bits = b->get_cff_bit_size();
    const unsigned char* data = b->get_cff_base_address();
    if (tag == PGMIO_PTAG_UNVM_DATA)
    {
        bits = b->get_unvm_bit_size();
        data = b->get_unvm_base_address();
    }
    else if (tag == PGMIO_PTAG_ERAM_DATA)
    {
        bits = b->get_eram_bit_size();
        data = b->get_eram_base_address();
    }
    else if (tag == PGMIO_PTAG_MCU_DATA)
    {
        bits = b->get_mcu_bit_size();
        data = b->get_mcu_base_address();
    }
    // pof_check_write already refuses an image that lacks one of these sections with a message to
    // the user, so reaching this error means the two checks no longer agree.
    if (bits == 0 || data == nullptr)
        PGMIO_INTERNAL_ERROR("jedec_bits > 0");
    w.out->block(tag, 0, 0, bits, 1, data);
}

void write_core_strings(POF_WRITE& w, std::uint16_t tag)
{
    // Drops the last character of the list, so a list of 10 characters travels as 9 plus the
    // closing zero. An empty list would make size() - 1 wrap around, but its packet is left out by
    // the table.
    w.out->text(tag, w.core_list.substr(0, w.core_list.size() - 1));
}

void write_pofid(POF_WRITE& w, std::uint16_t tag)
{
    pgmio_debug_print("POFID TAG");
    w.out->u32(tag, w.bitfield->get_pof_id());
}

void write_clamp_string(POF_WRITE& w, std::uint16_t tag)
{
    std::string clamp;
    // Each entry is followed by a semicolon, the last one too: entries "Z" and "1" become "Z;1;".
    for (const std::string& entry : *w.bitfield->get_clamp_vector())
        clamp += entry + ";";
    w.out->text(tag, clamp);
}

// The flash map: made from the image's mapping when it has one, else the text it stored.
void write_flash_options(POF_WRITE& w, std::uint16_t tag)
{
    std::string map_text;
    std::uint32_t start = 0;
    std::uint16_t word_a = 0;
    // With a mapping, the start address and version come from it; with stored text both stay 0.
    // The mapping takes precedence when the image has both.
    if (PGMIO_FLASH_MAPPING* mapping = w.bitfield->get_flash_mapping())
    {
        start = mapping->get_option_start_address();
        word_a = mapping->get_pfl_pof_version();
        mapping->create_flash_map_text(&map_text, static_cast<int>(w.device->get_family_type()));
    }
    else
    {
        map_text = w.bitfield->get_flash_mapping_text();
        if (map_text.empty())
            PGMIO_INTERNAL_ERROR("byte_count > 0");
    }
    if (map_text.empty())
        PGMIO_INTERNAL_ERROR("jedec_bits > 0");
    // The text is stored as a data block without a closing zero, and its length is given in bits:
    // 100 characters give 800 bits and a packet of 112 bytes.
    w.out->block(tag, start, word_a, static_cast<std::uint32_t>(8 * map_text.size()), 1,
                 reinterpret_cast<const unsigned char*>(map_text.data()));
}

void write_flash_device_name(POF_WRITE& w, std::uint16_t tag)
{
    if (w.sec == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield->get_sec_bitfield() != NULL");
    w.out->text(tag, w.sec->get_device_name());
}

// The secondary image; the remote-update test switch inverts one of its bits first.
void write_flash_logical_addr_data(POF_WRITE& w, std::uint16_t tag)
{
    if (w.sec == nullptr)
        PGMIO_INTERNAL_ERROR("sec_bit != NULL");
    if (cfg_is_on("PGMIO_HACK_JIC_FOR_RU", false))
    {
        const long bit = std::strtol(cfg_get_value("PGMIO_HACK_JIC_FOR_RU_BIT_LOCATION", "0").c_str(), nullptr, 10);
        const unsigned long byte =
            std::strtoul(cfg_get_value("PGMIO_HACK_JIC_FOR_RU_BYTE_LOCATION", "0").c_str(), nullptr, 10);
        // The byte must lie inside the image and the bit number is reduced to 0 to 7, so bit 10
        // inverts the bit with mask 0x04. The change is made in the image in memory, not in a
        // copy, and stays there after the write.
        if (bit >= 0 && byte < w.sec->get_byte_size())
            w.sec->get_base_address()[byte] ^= static_cast<unsigned char>(1u << (bit % 8));
    }
    w.out->block(tag, 0, 0, w.sec->get_bit_size(), 1, w.sec->get_base_address());
}

void write_sld_data(POF_WRITE& w, std::uint16_t tag)
{
    // A size of 0 leaves the packet out through the table, so a null pointer here means that the
    // image reports a size but has no data.
    if (w.bitfield->get_sld_tag_ptr() == nullptr)
        PGMIO_INTERNAL_ERROR("sld_ptr != NULL");
    w.out->raw(tag, w.bitfield->get_sld_tag_ptr(), w.bitfield->get_sld_tag_size());
}

void write_debug_files(POF_WRITE& w, std::uint16_t tag)
{
    if (w.bitfield->get_debug_files_ptr() == nullptr)
        PGMIO_INTERNAL_ERROR("debug_files_ptr != NULL");
    w.out->raw(tag, w.bitfield->get_debug_files_ptr(), w.bitfield->get_debug_files_size());
}

// The short form (the scheme alone) when the flash's ASC mode information is not written.
void write_jic_scheme(POF_WRITE& w, std::uint16_t tag)
{
    pgmio_debug_print("JIC");
    if (w.sec == nullptr)
        PGMIO_INTERNAL_ERROR("sec_bit != NULL");
    const std::uint32_t value = w.sec->get_jic_scheme_tag_data();
    // The flash device named by the secondary image decides here, not the device the file is
    // written for, which is the one used for the ASC_MODE_INFO packet.
    if (asc_info_suppressed(ZUR_UROICE_INDEX::lookup_device(w.sec->get_device_name())))
    {
        w.out->u32(tag, value);
        return;
    }
    w.out->head(tag, 8);
    w.crc() << value << w.asc_mode_info;
}

// The map's first block; a map without data travels as an empty packet.
void write_sensitivity_map(POF_WRITE& w, std::uint16_t tag)
{
    PGMIO_SENSITIVITY_MAP_DATA* data = w.sensitivity_map == nullptr ? nullptr : w.sensitivity_map->get_data();
    // The unique_ptr takes over the vector that copy_region_mask returns and frees it after the
    // packet is written. A missing data object becomes a null pointer and so a packet of length 0.
    std::unique_ptr<std::vector<unsigned char>> bytes(data == nullptr ? nullptr : data->copy_region_mask(0));
    w.out->raw(tag, bytes && !bytes->empty() ? bytes->data() : nullptr,
               bytes ? static_cast<std::uint32_t>(bytes->size()) : 0);
}

void write_asc_mode_info(POF_WRITE& w, std::uint16_t tag)
{
    w.out->u32(tag, w.asc_mode_info);
}

// SP_MASK and SP_CFF_MASK: the region mask's mask or CFF buffer.
void write_sp_mask(POF_WRITE& w, std::uint16_t tag)
{
    // These tags have no omission rule: if the tag list contains them, the caller must pass a
    // region mask that has the matching buffer.
    if (w.sp_mask == nullptr)
        PGMIO_INTERNAL_ERROR("sp_mask != NULL");
    const std::vector<unsigned char>* buffer =
        tag == PGMIO_PTAG_SP_MASK ? w.sp_mask->get_mask_ptr() : w.sp_mask->get_cff_buffer_ptr();
    if (buffer == nullptr)
        PGMIO_INTERNAL_ERROR(tag == PGMIO_PTAG_SP_MASK ? "mask != NULL" : "cff_buffer != NULL");
    w.out->mask(tag, w.sp_mask->get_name(), buffer->data(), static_cast<std::uint32_t>(buffer->size()));
}

void write_icd_device_name2(POF_WRITE& w, std::uint16_t tag)
{
    const std::string& name = w.bitfield->get_icd_device_name();
    const std::string& version = w.bitfield->get_icd_version();
    // The 6 extra bytes are two 16-bit lengths and two closing zeros. A name of 5 characters and a
    // version of 3 give 5 + 3 + 6 = 14.
    w.out->head(tag, name.size() + version.size() + 6);
    w.crc() << static_cast<std::uint16_t>(name.size() + 1);
    w.crc().write(name.data(), static_cast<std::uint32_t>(name.size()));
    w.crc() << std::uint8_t(0) << static_cast<std::uint16_t>(version.size() + 1);
    w.crc().write(version.data(), static_cast<std::uint32_t>(version.size()));
    w.crc() << std::uint8_t(0);
}

void write_prpof_id(POF_WRITE& w, std::uint16_t tag)
{
    pgmio_debug_print("Writing PRPOF ID TAG...PRPOF ID is %d", static_cast<int>(w.bitfield->get_prpof_id()));
    w.out->u32(tag, w.bitfield->get_prpof_id());
}

void write_prog_mode(POF_WRITE& w, std::uint16_t tag)
{
    pgmio_debug_print("Writing PROG_MODE TAG...PROG_MODE ID is %d", static_cast<int>(w.bitfield->get_prog_mode()));
    w.out->u32(tag, static_cast<std::uint32_t>(w.bitfield->get_prog_mode()));
}

void write_unvm_available_size(POF_WRITE& w, std::uint16_t tag)
{
    pgmio_debug_print("Writing UNVM_AVAILABLE_SIZE TAG...%d",
                      static_cast<int>(w.bitfield->get_unvm_available_bit_size()));
    w.out->u32(tag, w.bitfield->get_unvm_available_bit_size());
}

void write_icb_info(POF_WRITE& w, std::uint16_t tag)
{
    if (w.bitfield->get_icb_data() == nullptr)
        PGMIO_INTERNAL_ERROR("icb_data != NULL");
    // The image gives this size in bits while the packet needs bytes: 80 bits are written as 10
    // bytes.
    w.out->raw(tag, w.bitfield->get_icb_data(), w.bitfield->get_icb_data_bit_size() / 8);
}

void write_project_hash(POF_WRITE& w, std::uint16_t tag)
{
    w.out->text(tag, w.bitfield->get_project_hash());
}

void write_terminator(POF_WRITE& w, std::uint16_t tag)
{
    // Announces two payload bytes and leaves them to write_crc(), so nothing else may be written
    // between the two calls.
    w.out->head(tag, 2);
    w.crc().write_crc();
}

// A PR mask packet; the high buffers have the mask buffer's size.
void write_pr_mask(POF_WRITE& w, std::uint16_t tag)
{
    // The buffer is known to exist for the other tags because pr_mask_omitted left out those
    // without one. The PR_MASK buffer itself is not tested there and must be present.
    const std::vector<unsigned char>* buffer = pr_buffer(*w.pr_mask, tag);
    const std::vector<unsigned char>* mask_buffer = w.pr_mask->get_mask_buffer_ptr();
    std::size_t n = buffer->size();
    // The remaining tags, such as the block RAM, ERAM and LUTRAM ones, are not compared with the
    // mask and are written at their own size.
    if (tag == PGMIO_PTAG_PR_FREEZE_HIGH || tag == PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH ||
        tag == PGMIO_PTAG_PR_FREEZE_RAM_HIGH || tag == PGMIO_PTAG_PR_RE_BIDIR_HIGH)
    {
        if (buffer->size() != mask_buffer->size())
            PGMIO_INTERNAL_ERROR("num_pr_mask_bytes == (DWORD)bidir_high_buffer->size()");
        n = mask_buffer->size();
    }
    w.out->mask(tag, w.pr_mask->get_name(), buffer->data(), static_cast<std::uint32_t>(n));
}

// A PR mask tag's packet is left out when the mask has no buffer of that kind.
bool pr_mask_omitted(POF_WRITE& w, std::uint16_t tag)
{
    // A PR mask tag in the list requires a mask object. Its absence is an internal error, whereas
    // a missing optional buffer inside it just drops the packet.
    if (w.pr_mask == nullptr)
        PGMIO_INTERNAL_ERROR("pr_mask != NULL");
    return tag != PGMIO_PTAG_PR_MASK && pr_buffer(*w.pr_mask, tag) == nullptr;
}

// Order here does not matter, as the packets follow the device's tag list. PR mask tags have no
// rows and are recognised by pgmio_is_pr_mask_tag; any other new tag needs a row, or
// pof_write_packet reports it as unsupported. A null second field means the packet is written
// whenever the tag is listed.
const POF_PACKET_ROW POF_PACKETS[] = {
    {PGMIO_PTAG_CREATOR_ID, [](POF_WRITE&) { return cfg_is_on("pgmio_test_skip_pof_creator_id", false); },
     write_creator_id},
    {PGMIO_PTAG_DEVICE_NAME, nullptr, write_device_name},
    {PGMIO_PTAG_COMMENT_TEXT, nullptr, write_comment_text},
    {PGMIO_PTAG_SECURITY_BIT, nullptr, write_security_bit},
    {PGMIO_PTAG_CRAM_DATA, nullptr, write_cram_data},
    {PGMIO_PTAG_OPTION_REGISTER, nullptr, write_option_register},
    {PGMIO_PTAG_OPTIONS, nullptr, write_options},
    {PGMIO_PTAG_JTAG_USER, nullptr, write_jtag_user},
    {PGMIO_PTAG_CFF_DATA, nullptr, write_section},
    {PGMIO_PTAG_UNVM_DATA, nullptr, write_section},
    {PGMIO_PTAG_ERAM_DATA, nullptr, write_section},
    {PGMIO_PTAG_MCU_DATA, nullptr, write_section},
    {PGMIO_PTAG_CORE_STRINGS, [](POF_WRITE& w) { return w.core_list.empty(); }, write_core_strings},
    {PGMIO_PTAG_POFID, [](POF_WRITE& w) { return w.bitfield->get_pof_id() == 1; }, write_pofid},
    {PGMIO_PTAG_CLAMP_STRING, [](POF_WRITE& w) { return clamp_omitted(*w.bitfield); }, write_clamp_string},
    {PGMIO_PTAG_FLASH_OPTIONS, nullptr, write_flash_options},
    {PGMIO_PTAG_FLASH_DEVICE_NAME, nullptr, write_flash_device_name},
    {PGMIO_PTAG_FLASH_LOGICAL_ADDR_DATA, nullptr, write_flash_logical_addr_data},
    {PGMIO_PTAG_SLD_DATA, [](POF_WRITE& w) { return w.bitfield->get_sld_tag_size() == 0; }, write_sld_data},
    {PGMIO_PTAG_DEBUG_FILES, [](POF_WRITE& w) { return w.bitfield->get_debug_files_size() == 0; }, write_debug_files},
    {PGMIO_PTAG_JIC_SCHEME, nullptr, write_jic_scheme},
    {PGMIO_PTAG_SENSITIVITY_MAP, [](POF_WRITE& w) { return w.sensitivity_map == nullptr; }, write_sensitivity_map},
    {PGMIO_PTAG_ASC_MODE_INFO, [](POF_WRITE& w) { return asc_info_suppressed(w.device); }, write_asc_mode_info},
    {PGMIO_PTAG_SP_MASK, nullptr, write_sp_mask},
    {PGMIO_PTAG_SP_CFF_MASK, nullptr, write_sp_mask},
    {PGMIO_PTAG_ICD_DEVICE_NAME2, nullptr, write_icd_device_name2},
    {PGMIO_PTAG_PRPOF_ID, nullptr, write_prpof_id},
    {PGMIO_PTAG_PROG_MODE, nullptr, write_prog_mode},
    {PGMIO_PTAG_UNVM_AVAILABLE_SIZE, nullptr, write_unvm_available_size},
    {PGMIO_PTAG_ICB_INFO, [](POF_WRITE& w) { return w.bitfield->get_icb_data_bit_size() == 0; }, write_icb_info},
    {PGMIO_PTAG_PROJECT_HASH, nullptr, write_project_hash},
    {PGMIO_PTAG_TERMINATOR, nullptr, write_terminator},
};

const POF_PACKET_ROW* pof_packet_row(std::uint16_t tag)
{
    for (const POF_PACKET_ROW& row : POF_PACKETS)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

// The packet of `tag` is left out of this file.
bool pof_packet_omitted(POF_WRITE& w, std::uint16_t tag)
{
    // The table is asked first and PR mask tags second. A tag known to neither counts as not
    // omitted, so it reaches pof_write_packet and is reported instead of disappearing silently.
    if (const POF_PACKET_ROW* row = pof_packet_row(tag))
        return row->omitted != nullptr && row->omitted(w);
    return pgmio_is_pr_mask_tag(tag) && pr_mask_omitted(w, tag);
}

void pof_write_packet(POF_WRITE& w, std::uint16_t tag)
{
    if (const POF_PACKET_ROW* row = pof_packet_row(tag))
        row->write(w, tag);
    else if (pgmio_is_pr_mask_tag(tag))
        write_pr_mask(w, tag);
    else
        PGMIO_INTERNAL_ERROR("Unsupported Tag");
}

// Step 3, with the refusals made before anything is opened: the named device decides what is
// written, and one that files cannot be read back for is refused as the reader refuses it; a
// kind without packets is no file at all, and a section the device's file carries must be in
// the image.
bool pof_check_write(POF_WRITE& w, const std::deque<std::uint16_t>& tags, std::uint8_t tree_index)
{
    w.core_list = w.bitfield->get_core_list();
    // Looked up by the name passed to the write, not taken from the object's own device, although
    // the tag list and tree index were chosen from the latter. The index is therefore checked
    // again against this device's list.
    w.device = ZUR_UROICE_INDEX::lookup_device(w.device_name);
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_pof_tree_list(w.device);
    if (list == nullptr || tree_index >= list->size() || (*list)[tree_index] == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(w.device_name));
        return false;
    }
    w.first = list->front();
    w.pcf_bit_count = (*list)[tree_index]->get_device_bit_count();
    w.sec = w.bitfield->get_sec_bitfield();
    // Comes after the device check, so an unsupported device is reported as such and not as a
    // device without this kind of file.
    if (tags.empty())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING("device " + w.device_name + " has no " + w.kind_upper +
                                                                 " file"));
        return false;
    }
    const PGMIO_BITFIELD* b = w.bitfield;
    // Looks through the sections before the output is opened, so a missing one gives a message
    // naming it. The first section found missing ends the check; later ones are not reported.
    for (const std::uint16_t tag : tags)
    {
        const char* section = nullptr;
        if (tag == PGMIO_PTAG_CFF_DATA && (b->get_cff_bit_size() == 0 || b->get_cff_base_address() == nullptr))
            section = "CFF";
        else if (tag == PGMIO_PTAG_UNVM_DATA && (b->get_unvm_bit_size() == 0 || b->get_unvm_base_address() == nullptr))
            section = "user flash (UFM)";
        else if (tag == PGMIO_PTAG_ERAM_DATA && (b->get_eram_bit_size() == 0 || b->get_eram_base_address() == nullptr))
            section = "embedded memory";
        else if (tag == PGMIO_PTAG_MCU_DATA && (b->get_mcu_bit_size() == 0 || b->get_mcu_base_address() == nullptr))
            section = "MCU";
        if (section != nullptr)
        {
            pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING("the image of device " + w.device_name +
                                                                     " has no " + section + " section, which its " +
                                                                     w.kind_upper + " file carries"));
            return false;
        }
    }
    return true;
}

// Steps 5 to 7: the header, the packet count and every tag's packets while the stream is good.
bool pof_write_packets(POF_WRITE& w, PGMIO_CRC_OFILE& crc, const std::deque<std::uint16_t>& tags, const std::string& kind)
{
    POF_WRITER_POF_WRITER out(crc);
    w.out = &out;
    char header_ext[6] = {0, 0, 0, 0, 0, 0};
    // At most five characters are copied, so the sixth byte stays zero: "POF" becomes P, O, F and
    // three zeros.
    for (std::size_t i = 0; i < w.kind_upper.size() && i < 5; ++i)
        header_ext[i] = w.kind_upper[i];
    crc.write(header_ext, 6);
    // Addition and comparison bind before the conditional, so this writes 1 for the kind "pof" and
    // 0 for others. The comparison uses the kind as given, not the upper-case form, so "POF" gives
    // 0.
    crc << static_cast<std::uint16_t>("." + kind == ".pof" ? 1 : 0);
    if (crc.good())
    {
        std::uint32_t count = 0;
        // The count goes ahead of the packets, so it is worked out from the omission rules in
        // advance. Four tags of which one is omitted and one is OPTIONS give 0 + 2 + 1 + 1 = 4.
        for (const std::uint16_t tag : tags)
            count += pof_packet_omitted(w, tag) ? 0 : (tag == PGMIO_PTAG_OPTIONS ? 2 : 1);
        crc << count;
    }
    for (const std::uint16_t tag : tags)
    {
        // Tested before each tag so that a failed stream ends the loop instead of running the
        // remaining writers for nothing.
        if (!crc.good())
            break;
        if (!pof_packet_omitted(w, tag))
            pof_write_packet(w, tag);
    }
    // The packet writer is local to this function, so the pointer is cleared before it goes out of
    // scope.
    w.out = nullptr;
    return crc.good();
}

// Step 9: the summary line of the written file.
std::string pof_summary(const POF_WRITE& w, const std::string& full, std::uint32_t compression_ratio)
{
    std::uint32_t checksum = 0;
    // The main image supplies the checksum when it has data. Otherwise the secondary image must
    // supply it, except for MSF, whose summary line shows no checksum.
    if (w.bitfield->get_base_address() != nullptr)
        checksum = w.bitfield->get_checksum(w.device, true, false);
    else if (w.kind_upper != "MSF")
    {
        if (w.sec == nullptr)
            PGMIO_INTERNAL_ERROR("bitfield->get_sec_bitfield() != 0");
        checksum = w.sec->get_checksum();
    }
    if (w.kind_upper == "MSF")
    {
        std::string lower = full;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The name decides the form, ignoring case: a path containing ".static.msf" gets the path
        // alone, other MSF files are preceded by their PR bitstream ID.
        return lower.find(".static.msf") != std::string::npos
                   ? "; " + full
                   : pof_writer_format("PR bitstream ID = %d ; ", static_cast<int>(w.bitfield->get_prpof_id())) + full;
    }
    if (w.kind_upper == "PSM")
        return "; " + full;
    // A ratio of 0 stands for no ratio to report, and the field is left out of the line.
    if (compression_ratio == 0)
        return pof_writer_format("JTAG usercode = 0x%08X,Checksum = 0x%08X ; ", w.bitfield->get_jtag_user_code(),
                                 checksum) +
               full;
    return pof_writer_format("JTAG usercode = 0x%08X,Checksum = 0x%08X,Compression Ratio = %u ; ",
                             w.bitfield->get_jtag_user_code(), checksum, compression_ratio) +
           full;
}
}  // namespace

bool PGMIO_POFIO::write_pof_file(const FIO_PATH& path, const PGMIO_BITFIELD* bitfield, const std::string& device_name,
                                 PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_MASK* pr_mask,
                                 const PGMIO_REGION_MASK* sp_mask, std::vector<std::string>* asm_receipt,
                                 std::uint32_t compression_ratio, bool cram_from_sec, bool compress,
                                 std::uint32_t asc_mode_info, const PGMIO_READ_BACK& read_back) const
{
    // The engine gets the arguments as they came, before the path or the image is checked, and its
    // result is returned directly. The read-back argument is not passed on to it.
    if (s_pofio_engine != nullptr)
        return s_pofio_engine->write_pof_file(m_device, m_kind, path, bitfield, device_name, sensitivity_map, pr_mask,
                                              sp_mask, asm_receipt, compression_ratio, cram_from_sec, compress,
                                              asc_mode_info);
    // Step 1: the output path, with the kind as its extension.
    FIO_PATH output(path);
    output.set_extension(m_kind);
    const std::string& full = output.fullpath();
    pgmio_debug_print("Writing %s at %s", m_kind.c_str(), full.c_str());

    if (bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield != NULL");
    POF_WRITE w(bitfield, device_name, sensitivity_map, pr_mask, sp_mask, cram_from_sec, asc_mode_info,
                m_jtag_user_code_bytes);
    w.kind_upper = pof_writer_upper(m_kind);
    // Runs before the stream is opened, so a refused write does not touch the output path.
    if (!pof_check_write(w, m_ptag_list, m_tree_index))
        return false;

    // Steps 2, 4 to 8: the file reaches its name only through the close below; any other way
    // out drops it.
    PGMIO_OUTPUT_STREAM stream;
    stream.open(full, compress, 4096);
    bool ok = stream.good();
    // The inner scope destroys the two writers, which refer to the stream, before the stream is
    // closed.
    if (ok)
    {
        FIO_BIN_OFILE record(stream);
        PGMIO_CRC_OFILE crc(record);
        // The flush runs only when all packets went well, and its result counts too, so bytes
        // still buffered in the record writer are not lost unnoticed at close.
        ok = pof_write_packets(w, crc, m_ptag_list, m_kind) && record.flush();
    }
    // When an earlier step failed, close() is skipped, and leaving the function without it is what
    // drops the unfinished file. A failing close ends in the same error message.
    ok = ok && stream.close(read_back);
    if (!ok)
    {
        // Step 10: the file could not be written.
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(full, stream.refused())));
        msg->post();
        return false;
    }
    // Built after the file is in place, so the receipt lists only files that were written. The
    // receipt is optional and may be null.
    const std::string summary = pof_summary(w, full, compression_ratio);
    if (asm_receipt != nullptr)
        asm_receipt->push_back(summary);
    // The summary is passed as an argument, not as the format, because the path in it may contain
    // percent signs.
    pgmio_debug_print("%s", summary.c_str());
    return true;
}
