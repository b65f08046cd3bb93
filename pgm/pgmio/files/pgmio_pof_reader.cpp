// The precheck and the reader of POF-family files.  Files are outside input: every length,
// count and index is checked against the packet it stands in before anything is allocated or
// read, and buffers grow only with bytes the stream really delivered.
#include "pgmio_pofio.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "gfpdb.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_crc_file.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio_services.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_map.h"
#include "pgmio_ptags.h"
#include "qtl.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace
{
using BYTES = std::vector<unsigned char>;

// Bytes read from the stream per step while a buffer grows: the first step, and the largest.
constexpr std::uint64_t POF_READER_FIRST_STEP = 64u << 10;
// The largest step also has to fit the 32-bit count that the stream's read takes, since
// PACKET::bytes() casts its step to that type.
constexpr std::uint64_t POF_READER_GROWTH_STEP = 64u << 20;
// The largest sparse mask taken when the device's own size is smaller: a sparse mask is made
// of zero bytes that the file does not hold.
constexpr std::uint64_t MIN_SPARSE_MASK_LIMIT = 1u << 20;

// Takes ownership of the message, so a call can wrap the msg_ function directly. A null message
// posts nothing.
template <typename MESSAGE>
void pof_reader_post(MESSAGE* message)
{
    std::unique_ptr<MESSAGE> owned(message);
    if (owned)
        owned->post();
}

std::string upper(std::string text)
{
    // std::toupper is only defined for values of unsigned char and EOF, so a negative char has to
    // be converted first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only POF carries version 1; the five other kinds carry version 0. The comparison is
// case-sensitive, so "sof" is refused.
bool valid_header(const std::string& ext, std::uint16_t version)
{
    if (ext == "POF")
        return version == 1;
    return (ext == "MSF" || ext == "PMSF" || ext == "PSM" || ext == "SOF" || ext == "JIC") && version == 0;
}

// One packet's payload, read through the CRC with its remaining length tracked.
class PACKET
{
public:
    // Keeps a reference to the stream, so a PACKET must not outlive it. The stream has to stand at
    // the first payload byte, just after the tag and the length.
    PACKET(PGMIO_CRC_IFILE& in, std::uint32_t length) : m_in(in), m_left(length) {}

    std::uint64_t left() const { return m_left; }
    // Every read is charged here before it touches the stream. The comparison comes before the
    // subtraction, so m_left cannot wrap, and a refused request changes nothing: with 3 bytes
    // left, take(4) is false and 3 remain.
    bool take(std::uint64_t n)
    {
        if (n > m_left)
            return false;
        m_left -= n;
        return true;
    }
    bool u8(std::uint8_t& v) { return take(1) && (m_in >> v).good(); }
    bool u16(std::uint16_t& v) { return take(2) && (m_in >> v).good(); }
    bool u32(std::uint32_t& v) { return take(4) && (m_in >> v).good(); }
    // n bytes appended to `out` in steps, so that memory follows the data really read.
    bool bytes(BYTES& out, std::uint64_t n)
    {
        // The whole request is charged at once, so a count larger than the packet fails before any
        // memory is taken. Whatever `out` held before is dropped.
        if (!take(n))
            return false;
        out.clear();
        // For 200 KiB the steps are 64, 64 and 72 KiB: the first is the minimum, the second equals
        // what was read so far, and the third is the rest, being less than the 128 KiB already
        // held. A file cut short fails in an early step instead of after one huge allocation.
        while (n > 0)
        {
            // Each step at most doubles what was read, so memory stays within twice the data.
            const std::uint64_t step =
                std::min({n, POF_READER_GROWTH_STEP, std::max<std::uint64_t>(POF_READER_FIRST_STEP, out.size())});
            const std::size_t at = out.size();
            out.resize(at + step);
            if (!m_in.read(out.data() + at, static_cast<std::uint32_t>(step)))
                return false;
            n -= step;
        }
        return true;
    }
    // n bytes straight into `out`, which holds them; only for sizes the stream is known to hold.
    bool into(unsigned char* out, std::uint64_t n)
    {
        // Nothing is allocated here, so the caller must have sized `out` for n bytes. An empty
        // request succeeds without a read.
        return take(n) && (n == 0 || m_in.read(out, static_cast<std::uint32_t>(n)));
    }
    // n characters and then a NUL byte (the text ends at the first NUL).
    bool text(std::string& out, std::uint64_t n_with_nul)
    {
        // The length counts the NUL, so 0 is not a valid text length, and n_with_nul - 1 below
        // would wrap if it were let through. A length of 5 reads four characters and then one more
        // byte.
        if (n_with_nul == 0 || !take(n_with_nul))
            return false;
        std::uint8_t nul = 0;
        return m_in.read_string(out, static_cast<std::uint32_t>(n_with_nul - 1)) && (m_in >> nul).good();
    }
    bool skip(std::uint64_t n)
    {
        if (!take(n))
            return false;
        // Skipped bytes are read rather than seeked over, because the CRC at the end of the file
        // covers them too. The fixed buffer keeps memory use constant for any packet length.
        unsigned char sink[4096];
        while (n > 0)
        {
            const std::uint64_t step = std::min<std::uint64_t>(n, sizeof sink);
            if (!m_in.read(sink, static_cast<std::uint32_t>(step)))
                return false;
            n -= step;
        }
        return true;
    }
    // Data-block head: start, word A, bit count, word B; then the data's byte count must fit.
    bool block_head(std::uint32_t& start, std::uint16_t& word_a, std::uint32_t& bits, std::uint16_t& word_b)
    {
        // The head takes 12 bytes, and the && chain reads its fields in file order. The bit count
        // is widened before 7 is added: 0xFFFFFFFF + 7 would wrap to 6 in 32 bits, and a huge
        // block would pass as empty.
        return u32(start) && u16(word_a) && u32(bits) && u16(word_b) && (static_cast<std::uint64_t>(bits) + 7) / 8 <= m_left;
    }
    // A partial byte counts as a full one: 9 bits take (9 + 7) / 8 = 2 bytes. block_head() has to
    // succeed first, because it checks the same count against the packet.
    bool block_data(BYTES& out, std::uint32_t bits) { return bytes(out, (static_cast<std::uint64_t>(bits) + 7) / 8); }

private:
    PGMIO_CRC_IFILE& m_in;
    std::uint64_t m_left;
};

// A mask in its expanded form. read_mask() turns both file forms into plain bytes, so later code
// need not know which one the file used.
struct MASK_READ
{
    std::string name;
    BYTES bytes;
};

// Reads a length-prefixed name, a bit count and a flags word, then the mask in one of two forms.
// Without flag 0x0002 the rest of the packet is the mask itself and the bit count is not used;
// with it, the rest is a list of (index, value) entries.
bool read_mask(PACKET& packet, MASK_READ& mask, std::uint64_t sparse_limit)
{
    std::uint16_t name_length = 0;
    std::uint32_t bits = 0;
    std::uint16_t flags = 0;
    std::uint8_t nul = 0;
    if (!packet.u16(name_length) || !packet.text(mask.name, name_length) || !packet.u32(bits) || !packet.u16(flags))
        return false;
    (void)nul;
    if ((flags & 0x0002) == 0)
        return packet.bytes(mask.bytes, packet.left());
    std::uint32_t entries = 0;
    const std::uint64_t n_bytes = bits / 8;
    // An entry takes 5 bytes, a 4-byte index and a 1-byte value, and the list must fill the packet
    // exactly. The product needs 64 bits: 5 * 858993460 is 2^32 + 4 and would pass for 4 in 32
    // bits. The size limit matters because a tiny packet could otherwise ask for up to 512 MiB of
    // zeros.
    if (!packet.u32(entries) || 5ull * entries != packet.left() || n_bytes > sparse_limit)
        return false;
    // Bytes that no entry names stay 0. If two entries give the same index, the later one wins.
    mask.bytes.assign(n_bytes, 0);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        std::uint32_t index = 0;
        std::uint8_t value = 0;
        if (!packet.u32(index) || !packet.u8(value) || index >= n_bytes)
            return false;
        mask.bytes[index] = value;
    }
    return true;
}

// Returns a new[] buffer that the receiver owns, zero-filled past the copied bytes and never null,
// even for empty input. With 2 bytes and at_least 4 it holds the 2 bytes followed by two zeros.
unsigned char* new_copy(const BYTES& bytes, std::size_t at_least = 0)
{
    const std::size_t n = std::max(bytes.size(), at_least);
    auto* copy = new unsigned char[n == 0 ? 1 : n]();
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// Tells whether a tag from the kind's list may be missing from the file. check_image_and_tags()
// asks this for each tag still unmet after the last packet. An unlisted tag is required, so a new
// tag added to a kind's list makes files without it fail unless it is added here.
bool optional_tag(std::uint16_t tag, const ZUR_UROICE* device)
{
    switch (tag)
    {
    case 3: case 5: case 22: case 23: case 25: case 26: case 29: case 31: case 33: case 34: case 35: case 36:
    case 37: case 38: case 41: case 42: case 43: case 47: case 49: case 50: case 51: case 52: case 53: case 56:
    case 57: case 59: return true;
    case PGMIO_PTAG_JTAG_USER:
        return static_cast<int>(device->get_user_family_type()) == 61 || cfg_is_on("SOF_ALLOW_MISSING_PTAG", false);
    default: return false;
    }
}

// Everything one read gathers before it is applied.
struct POF_READ
{
    std::string creator, device_name, comment, core_list, clamp, flash_device_name, icd_name, icd_version,
        project_hash;
    std::uint16_t security = 0;
    std::uint16_t stored_crc = 0;
    // Holds the register only when an OPTION_REGISTER packet was 2 or 4 bytes long. In the other
    // forms the bytes are in option_reg and option_shadow, and the two flags below tell
    // apply_options() which form was read.
    std::uint32_t option_value = 0;
    std::uint32_t option_bits = 0;
    BYTES option_reg, option_shadow;
    bool have_option_reg = false, have_option_shadow = false;
    std::uint32_t jtag_user_code = 0;
    BYTES cff, unvm, eram, mcu;
    std::uint32_t cff_bits = 0, unvm_bits = 0, eram_bits = 0, mcu_bits = 0;
    std::string flash_options;
    bool have_flash_options = false, have_flash_device = false;
    std::uint32_t flash_start = 0;
    std::uint16_t flash_word_a = 0;
    // Keeps this value when the file has no scheme packet, and attach_flash_mapping() then passes
    // it on unchanged.
    std::uint32_t jic_scheme = 0xFFFFFFFFu;
    std::uint32_t asc_mode_info = 0;
    bool asc_present = false;
    std::uint32_t pof_id = 0, prpof_id = 0, prog_mode = 0, unvm_available = 0;
    BYTES sld, debug_files, icb, sensitivity;
    bool have_sld = false, have_debug = false, have_icb = false, have_sensitivity = false;
    // Keyed by the packet's tag. An entry's presence also serves as the record that the packet was
    // met, so an empty mask still counts.
    std::map<std::uint16_t, BYTES> pr_buffers;
    std::string pr_name;
    MASK_READ sp_mask, sp_cff;
    bool have_sp = false, have_sp_cff = false;
    // Owned here until read_pof_file() succeeds, so each early return frees it. A non-null image
    // also blocks a second image packet.
    std::unique_ptr<PGMIO_BITFIELD> image;
    // The flash image, owned here until read_pof_file() moves it into the main image.
    std::unique_ptr<PGMIO_SEC_BITFIELD> sec;
    // Bytes the file still holds after the current packet head when that is known (a plain
    // file), else 0: data of that size is read straight into the image.
    std::uint64_t known_left = 0;
    // Set when a PR mask arrives before any image. read_packets() then makes an empty image, and
    // check_image_and_tags() does not compare its size with the device's.
    bool image_for_msf = false;
    bool is_jic = false;
};

// Turns the flag word of a CRAM_DATA packet into image settings. The image must already exist,
// which is why read_cram_data() calls this last. The flag tests are independent, so one word can
// set several of them.
void apply_cram_flags(POF_READ& r, std::uint16_t flags, std::uint16_t update_page)
{
    PGMIO_BITFIELD& image = *r.image;
    if (cfg_is_on("force_remote_mode", false))
        image.set_remote_update(true);
    if (cfg_is_on("force_local_mode", false))
        image.set_local_update(true);
    // The file's remote flag becomes a local one under the ini setting. The two forcing settings
    // above apply whatever the flags say.
    if ((flags & 0x0004) == 0x0004)
    {
        if (cfg_is_on("force_remote_in_local_mode", false))
            image.set_local_update(true);
        else
            image.set_remote_update(true);
        pgmio_debug_print("remote update detected");
    }
    if ((flags & 0x0008) == 0x0008)
    {
        image.set_local_update(true);
        pgmio_debug_print("local update detected");
    }
    if ((flags & 0x0010) == 0x0010)
    {
        image.set_upd_page_data_only(true);
        // This works with the device name read so far, so a DEVICE_NAME packet has to come before
        // the CRAM data for the family test to hold. In family 58 the page number goes into the
        // option register from bit 13 up: page 3 gives 3 << 13 = 24576.
        const ZUR_UROICE* named = ZUR_UROICE_INDEX::lookup_device(r.device_name);
        if (named != nullptr && static_cast<int>(named->get_user_family_type()) == 58)
            image.set_option_reg(static_cast<unsigned long>(update_page) << 13);
        pgmio_debug_print("update_page only data");
    }
    if ((flags & 0x0020) == 0x0020)
    {
        image.set_pfl_flag(true);
        pgmio_debug_print("PFL IP");
    }
    if ((flags & 0x0040) == 0x0040)
    {
        image.set_sfl_flag(true);
        // The version sits in the top four bits of the same word: flags 0x3040 have the 0x0040 bit
        // set and give version 3.
        const int version = (flags >> 12) & 0xF;
        image.set_first_sfl_instance_version(version);
        pgmio_debug_print("SFL IP -> version is %d", version);
    }
    if ((flags & 0x0080) == 0x0080)
    {
        image.set_qpfl_flag(true);
        pgmio_debug_print("QPFL IP");
    }
    if ((flags & 0x0100) == 0x0100)
    {
        image.set_pr_regions_vertical_overlap(true);
        pgmio_debug_print("Detected PR regions vertically overlapped");
    }
}

// One packet being read: its payload, its tag and length, and what bounds it.
struct PAYLOAD
{
    // All references, valid only during one read_payload() call. A row's function reads through p,
    // so its bytes are counted, and stores what it finds in r.
    POF_READ& r;
    PACKET& p;
    PGMIO_CRC_IFILE& in;
    std::uint16_t tag;
    std::uint32_t length;
    std::uint64_t sparse_limit;
};

// A text packet's field of the read.
template <std::string POF_READ::*FIELD>
bool read_text(PAYLOAD& x)
{
    return x.p.text(x.r.*FIELD, x.length);
}

// A u32 packet's field of the read.
template <std::uint32_t POF_READ::*FIELD>
bool read_u32(PAYLOAD& x)
{
    // The packet has to be exactly 4 bytes long: a shorter one fails here, and a longer one leaves
    // bytes over, which read_payload() refuses.
    return x.p.u32(x.r.*FIELD);
}

bool read_flash_device_name(PAYLOAD& x)
{
    const bool ok = x.p.text(x.r.flash_device_name, x.length);
    // The flag, not the text, makes read_pof_file() run the flash device step, so a packet with an
    // empty name still has to pass it.
    x.r.have_flash_device = true;
    return ok;
}

bool read_icd_device_name2(PAYLOAD& x)
{
    std::uint16_t a = 0, b = 0;
    // Two texts, each behind its own 16-bit length that counts the NUL. A length of 0 fails in
    // text().
    return x.p.u16(a) && x.p.text(x.r.icd_name, a) && x.p.u16(b) && x.p.text(x.r.icd_version, b);
}

bool read_security_bit(PAYLOAD& x)
{
    return x.p.u16(x.r.security);
}

// The image of an older file: six words, then the data.
bool read_address_and_data(PAYLOAD& x)
{
    std::uint16_t skip = 0;
    bool ok = true;
    for (int i = 0; i < 6 && ok; ++i)
        ok = x.p.u16(skip);
    BYTES data;
    const std::uint64_t bits = 8ull * x.p.left();
    // The bit count is derived from the packet length: after the 12 skipped bytes, 100 bytes of
    // data make 800 bits. The upper bound keeps the count within 32 bits, the width of unsigned
    // long on some platforms. A file may hold one image only.
    ok = ok && x.r.image == nullptr && bits <= 0xFFFFFFFFull && x.p.bytes(data, x.p.left());
    if (ok)
    {
        x.r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(bits));
        if (!data.empty())
            std::memcpy(x.r.image->get_base_address(), data.data(), data.size());
    }
    return ok;
}

bool read_terminator(PAYLOAD& x)
{
    // The two bytes are only charged to the packet here, because check_crc() takes the stored word
    // from the stream itself. Without the charge, read_payload() would see 2 bytes left over and
    // refuse the file.
    return x.p.take(2) && x.in.check_crc(&x.r.stored_crc);
}

// The image, straight into it when the file is known to hold its bytes, and its CRAM flags.
bool read_cram_data(PAYLOAD& x)
{
    POF_READ& r = x.r;
    std::uint32_t start = 0, bits = 0;
    std::uint16_t update_page = 0, flags = 0;
    bool ok = x.p.block_head(start, update_page, bits, flags) && r.image == nullptr;
    const std::uint64_t n_bytes = (static_cast<std::uint64_t>(bits) + 7) / 8;
    // With a known file size the data goes straight into the image without a second buffer.
    // known_left is 0 for a compressed file, so any data there takes the stepwise path below,
    // where the image is allocated only after the bytes have arrived.
    if (ok && n_bytes <= r.known_left)
    {
        // Every main byte comes from the file: the image is not filled first.
        r.image = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::UNFILLED, "Programmer", bits, 0ul, 0ul);
        ok = x.p.into(r.image->get_base_address(), n_bytes);
    }
    else if (ok)
    {
        BYTES data;
        ok = x.p.block_data(data, bits);
        if (ok)
        {
            r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", bits);
            if (!data.empty())
                std::memcpy(r.image->get_base_address(), data.data(), data.size());
        }
    }
    if (ok)
        apply_cram_flags(r, flags, update_page);
    return ok;
}

// The register value for 2 or 4 bytes, else the register and its shadow.
bool read_option_register(PAYLOAD& x)
{
    POF_READ& r = x.r;
    // Clears what an earlier OPTIONS packet may have set, since apply_options() would otherwise
    // take the buffers instead of option_value.
    r.have_option_reg = r.have_option_shadow = false;
    if (x.length == 2)
    {
        std::uint16_t v = 0;
        const bool ok = x.p.u16(v);
        r.option_value = v;
        r.option_bits = 16;
        return ok;
    }
    if (x.length == 4)
    {
        r.option_bits = 32;
        return x.p.u32(r.option_value);
    }
    // The payload is split into two equal halves, so an odd length fails. A length of 12 gives 6
    // register bytes and 6 shadow bytes, and 4 * 12 = 48 is the bit count of one half.
    const bool ok = x.length % 2 == 0 && x.p.bytes(r.option_reg, x.length / 2) && x.p.bytes(r.option_shadow, x.length / 2);
    r.option_bits = 4 * x.length;
    r.have_option_reg = r.have_option_shadow = true;
    return ok;
}

// One OPTIONS packet: the register (selector 0) or its shadow (selector 1).
bool read_options(PAYLOAD& x)
{
    POF_READ& r = x.r;
    std::uint8_t selector = 0;
    // The length test comes first because both branches use length - 1, which would wrap for an
    // empty packet. Only the selector's lowest bit counts.
    const bool ok = x.length >= 1 && x.p.u8(selector);
    if (ok && (selector & 1) != 0)
    {
        r.have_option_shadow = true;
        return x.p.bytes(r.option_shadow, x.length - 1);
    }
    if (!ok)
        return false;
    // Only the register sets the bit count; a shadow packet leaves it alone, so the two can come
    // in either order. A 5-byte packet is the selector and 4 register bytes, 32 bits.
    r.option_bits = 8 * (x.length - 1);
    r.have_option_reg = true;
    return x.p.bytes(r.option_reg, x.length - 1);
}

bool read_jtag_user(PAYLOAD& x)
{
    std::uint32_t start = 0, bits = 0;
    std::uint16_t a = 0, b = 0;
    // The same four head fields as block_head(), read one by one. The code that follows may be 8
    // or 32 bits wide; other widths fail, and the left-over check in read_payload() catches a
    // width that does not match the packet.
    if (!(x.p.u32(start) && x.p.u16(a) && x.p.u32(bits) && x.p.u16(b)))
        return false;
    if (bits == 8)
    {
        std::uint8_t code = 0;
        const bool ok = x.p.u8(code);
        x.r.jtag_user_code = code;
        return ok;
    }
    return bits == 32 && x.p.u32(x.r.jtag_user_code);
}

// CFF_DATA, UNVM_DATA, ERAM_DATA and MCU_DATA: a section with its bit count.
template <BYTES POF_READ::*DATA, std::uint32_t POF_READ::*BITS>
bool read_section(PAYLOAD& x)
{
    std::uint32_t start = 0;
    std::uint16_t a = 0, b = 0;
    // The head stores the bit count in the read's own field, and block_data() then uses it, so the
    // order of the two calls matters. A later packet of the same kind replaces the section.
    return x.p.block_head(start, a, x.r.*BITS, b) && x.p.block_data(x.r.*DATA, x.r.*BITS);
}

// The flash map text, up to its first NUL.
bool read_flash_options(PAYLOAD& x)
{
    POF_READ& r = x.r;
    std::uint32_t bits = 0;
    std::uint16_t b = 0;
    BYTES text;
    const bool ok = x.p.block_head(r.flash_start, r.flash_word_a, bits, b) && x.p.block_data(text, bits);
    r.flash_options.assign(text.begin(), text.end());
    // The assignment above keeps embedded NULs and any padding; going through c_str() cuts the
    // text at the first one.
    r.flash_options = r.flash_options.c_str();
    r.have_flash_options = true;
    return ok;
}

// The flash image, with the sum of its bytes as its checksum.
bool read_flash_logical_addr_data(PAYLOAD& x)
{
    POF_READ& r = x.r;
    std::uint32_t start = 0, bits = 0;
    std::uint16_t a = 0, b = 0;
    BYTES data;
    // A second flash image is refused before its data is read.
    if (!(x.p.block_head(start, a, bits, b) && r.sec == nullptr && x.p.block_data(data, bits)))
        return false;
    r.sec = std::make_unique<PGMIO_SEC_BITFIELD>(bits, false);
    if (!data.empty())
        std::memcpy(r.sec->get_base_address(), data.data(), data.size());
    // The sum is kept modulo 2^32: the bytes FF 02 give 257.
    std::uint32_t sum = 0;
    for (const unsigned char byte : data)
        sum += byte;
    r.sec->set_checksum(sum);
    return true;
}

// SLD_DATA, DEBUG_FILES and SENSITIVITY_MAP: raw bytes, once each.
template <BYTES POF_READ::*DATA, bool POF_READ::*SEEN>
bool read_raw_once(PAYLOAD& x)
{
    // SEEN is tested before reading, so a repeated packet fails and leaves the first one's bytes
    // in place.
    const bool ok = !(x.r.*SEEN) && x.p.bytes(x.r.*DATA, x.length);
    x.r.*SEEN = true;
    return ok;
}

// The scheme, with the ASC mode information in the long form.
bool read_jic_scheme(PAYLOAD& x)
{
    if (!x.p.u32(x.r.jic_scheme))
        return false;
    // A 4-byte packet is the short form. The long form is 8 bytes: 5 to 7 bytes fail in u32(), and
    // more than 8 leave bytes over for read_payload() to refuse.
    if (x.length <= 4)
        return true;
    x.r.asc_present = true;
    return x.p.u32(x.r.asc_mode_info);
}

bool read_asc_mode_info(PAYLOAD& x)
{
    // The presence flag alone suppresses the advisory for die type 121, whatever the value read
    // is.
    x.r.asc_present = true;
    return x.p.u32(x.r.asc_mode_info);
}

bool read_sp_mask(PAYLOAD& x)
{
    const bool ok = !x.r.have_sp && read_mask(x.p, x.r.sp_mask, x.sparse_limit);
    x.r.have_sp = true;
    return ok;
}

// The CFF mask follows the region mask.
bool read_sp_cff_mask(PAYLOAD& x)
{
    const bool ok = x.r.have_sp && !x.r.have_sp_cff && read_mask(x.p, x.r.sp_cff, x.sparse_limit);
    x.r.have_sp_cff = true;
    return ok;
}

// A 4-byte packet is an older file's size word, skipped.
bool read_icb_info(PAYLOAD& x)
{
    // The size word leaves have_icb unset, so a real ICB packet may still follow, and the empty
    // buffer makes the ICB row in POF_APPLIERS do nothing.
    if (x.length == 4)
        return x.p.skip(4);
    const bool ok = !x.r.have_icb && x.p.bytes(x.r.icb, x.length);
    x.r.have_icb = true;
    return ok;
}

// A PR mask packet: PR_MASK first and once, every other kind after it and once.
bool read_pr_mask(PAYLOAD& x)
{
    POF_READ& r = x.r;
    const bool have_mask = r.pr_buffers.count(PGMIO_PTAG_PR_MASK) != 0;
    // For PR_MASK itself, an earlier one is the error. For the other kinds it is a missing PR_MASK
    // or an earlier packet with the same tag.
    if (x.tag == PGMIO_PTAG_PR_MASK ? have_mask : (!have_mask || r.pr_buffers.count(x.tag) != 0))
        return false;
    MASK_READ mask;
    if (!read_mask(x.p, mask, x.sparse_limit))
        return false;
    // Each mask packet carries a name and the last one read stays, to become the name of the
    // PGMIO_PR_MASK object.
    r.pr_name = mask.name;
    r.pr_buffers[x.tag] = std::move(mask.bytes);
    if (x.tag == PGMIO_PTAG_PR_MASK && r.image == nullptr)
        r.image_for_msf = true;  // the caller checks the kind
    return true;
}

struct POF_READER_ROW
{
    std::uint16_t tag;
    bool (*read)(PAYLOAD& x);
};

// Searched in order for the packet's tag. PR mask tags are not listed, since one function reads
// them all and read_payload() tests for them after this table. A tag that gets a row here only
// lands in POF_READ; to reach the image it also needs a row in POF_APPLIERS or code in a later
// step.
const POF_READER_ROW POF_READERS[] = {
    {PGMIO_PTAG_CREATOR_ID, read_text<&POF_READ::creator>},
    {PGMIO_PTAG_DEVICE_NAME, read_text<&POF_READ::device_name>},
    {PGMIO_PTAG_COMMENT_TEXT, read_text<&POF_READ::comment>},
    {PGMIO_PTAG_CORE_STRINGS, read_text<&POF_READ::core_list>},
    {PGMIO_PTAG_CLAMP_STRING, read_text<&POF_READ::clamp>},
    {PGMIO_PTAG_FLASH_DEVICE_NAME, read_flash_device_name},
    {PGMIO_PTAG_ICD_DEVICE_NAME, read_text<&POF_READ::icd_name>},
    {PGMIO_PTAG_PROJECT_HASH, read_text<&POF_READ::project_hash>},
    {PGMIO_PTAG_ICD_DEVICE_NAME2, read_icd_device_name2},
    {PGMIO_PTAG_SECURITY_BIT, read_security_bit},
    {PGMIO_PTAG_ADDRESS_AND_DATA, read_address_and_data},
    {PGMIO_PTAG_TERMINATOR, read_terminator},
    {PGMIO_PTAG_CRAM_DATA, read_cram_data},
    {PGMIO_PTAG_OPTION_REGISTER, read_option_register},
    {PGMIO_PTAG_JTAG_USER, read_jtag_user},
    {PGMIO_PTAG_CFF_DATA, read_section<&POF_READ::cff, &POF_READ::cff_bits>},
    {PGMIO_PTAG_UNVM_DATA, read_section<&POF_READ::unvm, &POF_READ::unvm_bits>},
    {PGMIO_PTAG_ERAM_DATA, read_section<&POF_READ::eram, &POF_READ::eram_bits>},
    {PGMIO_PTAG_MCU_DATA, read_section<&POF_READ::mcu, &POF_READ::mcu_bits>},
    {PGMIO_PTAG_POFID, read_u32<&POF_READ::pof_id>},
    {PGMIO_PTAG_PRPOF_ID, read_u32<&POF_READ::prpof_id>},
    {PGMIO_PTAG_PROG_MODE, read_u32<&POF_READ::prog_mode>},
    {PGMIO_PTAG_UNVM_AVAILABLE_SIZE, read_u32<&POF_READ::unvm_available>},
    {PGMIO_PTAG_FLASH_OPTIONS, read_flash_options},
    {PGMIO_PTAG_FLASH_LOGICAL_ADDR_DATA, read_flash_logical_addr_data},
    {PGMIO_PTAG_SLD_DATA, read_raw_once<&POF_READ::sld, &POF_READ::have_sld>},
    {PGMIO_PTAG_DEBUG_FILES, read_raw_once<&POF_READ::debug_files, &POF_READ::have_debug>},
    {PGMIO_PTAG_SENSITIVITY_MAP, read_raw_once<&POF_READ::sensitivity, &POF_READ::have_sensitivity>},
    {PGMIO_PTAG_JIC_SCHEME, read_jic_scheme},
    {PGMIO_PTAG_ASC_MODE_INFO, read_asc_mode_info},
    {PGMIO_PTAG_OPTIONS, read_options},
    {PGMIO_PTAG_SP_MASK, read_sp_mask},
    {PGMIO_PTAG_SP_CFF_MASK, read_sp_cff_mask},
    {PGMIO_PTAG_ICB_INFO, read_icb_info},
};

// One packet's payload; false when the file is damaged.  A tag this reader does not know is
// skipped with a message.
bool read_payload(POF_READ& r, PGMIO_CRC_IFILE& in, std::uint16_t tag, std::uint32_t length, const std::string& full,
                  std::uint64_t sparse_limit)
{
    // The PACKET limits every read to this payload. Each path below also requires that nothing is
    // left over, because one unread byte would shift the next packet's head.
    PACKET p(in, length);
    PAYLOAD x{r, p, in, tag, length, sparse_limit};
    for (const POF_READER_ROW& row : POF_READERS)
        if (row.tag == tag)
            return row.read(x) && p.left() == 0;
    if (pgmio_is_pr_mask_tag(tag))
        return read_pr_mask(x) && p.left() == 0;
    // An unknown tag is not an error, so newer files stay readable. Its payload still has to be
    // consumed to reach the next packet and to feed the CRC.
    std::unique_ptr<MSG_POST> msg(msg_IPGMIO_UNKNOWN_TAG_ENCOUNTERED("tag " + std::to_string(tag), full));
    if (msg)
        msg->post();
    return p.skip(length) && p.left() == 0;
}

// The old-compiler advisory of family-55 devices.
void old_compiler_advisory(const ZUR_UROICE* device, const std::string& creator, const FIO_PATH& path)
{
    // Posts a warning and never fails the read. It is called from the CREATOR_ID row of
    // POF_APPLIERS, so it depends on that tag being in the kind's list.
    if (static_cast<int>(device->get_user_family_type()) != 55)
        return;
    FIO_PATH helper;
    PGM_CHAIN_ELEMENT::get_helper_filename(device, &helper, false, nullptr);
    // A file in the same directory as the device's helper file gets no advisory.
    if (gen_stricmp(helper.full_directory().c_str(), path.full_directory().c_str()) == 0)
        return;
    int major = 0, minor = 0, build = 0, month = 0, day = 0, year = 0;
    // All six numbers must be found; a creator text in another format is passed over silently.
    if (std::sscanf(creator.c_str(), "Torvane Ostra Compiler Version %d.%d Build %d %d/%d/%d", &major, &minor, &build,
                    &month, &day, &year) != 6)
        return;
    // Packs the version into one comparable number, with major, minor and build from high to low.
    // Version 7.2 build 205 gives (7 * 256 + 2) * 65536 + 205 = 0x070200CD, the limit below, so
    // build 204 gets the advisory and build 205 does not.
    const std::int64_t version =
        (static_cast<std::int64_t>(major) * 256 + minor) * 65536 + static_cast<std::int64_t>(build);
    if (version < 0x070200CD)
        pof_reader_post(msg_WPGMIO_WIII_SOF_ADVISORY(path.fullpath(), device->get_name()));
}

// What the steps of one read_pof_file share besides the packets read: the device and its
// constant sets, the file, and what the flash steps found.
struct POF_READ_RUN
{
    const ZUR_UROICE* device;
    std::uint8_t tree_index;
    // The path and the name are references to the caller's objects, which have to outlive the run.
    const FIO_PATH& path;
    const std::string& full;
    const PGMIO_PCF_FILE_INFO* tree = nullptr;   // the kind's constant set
    const PGMIO_PCF_FILE_INFO* first = nullptr;  // the device's first constant set
    std::uint64_t pcf_bit_count = 0;
    std::uint64_t sparse_limit = 0;
    std::string kind_upper;
    // Starts as a copy of the object's tag list. read_packets() moves tags from here to `seen`, so
    // what remains at the end is what the file lacks.
    std::deque<std::uint16_t> working;  // the kind's tags not met yet
    std::vector<std::uint16_t> seen;    // the kind's tags met, in file order
    bool is_nand = false;
    const PGMIO_PCF_FILE_INFO* flash_tree = nullptr;
    // Set when the flash came from the database. flash_tree is then null, and
    // attach_flash_mapping() builds the mapping without a constant set.
    bool flash_from_db = false;

    POF_READ_RUN(const ZUR_UROICE* for_device, std::uint8_t index, const FIO_PATH& file, const std::string& name)
        : device(for_device), tree_index(index), path(file), full(name)
    {
    }
};

// Steps 2 to 4: the header, then every packet up to the terminator, which ends the file.
bool read_packets(POF_READ& r, POF_READ_RUN& run, FIO_BIN_IFILE& file)
{
    // The size of a plain (not compressed) file bounds what its packets can hold.
    std::uint64_t plain_size = 0;
    // Any other stream type, a gzip file or a failed status call leaves plain_size at 0, meaning
    // unknown: the size on disk says nothing about how many bytes will come out.
    const auto* zipped = dynamic_cast<const QTL_ZIFSTREAM*>(file.get_stream());
    FIO_STAT stat;
    if (zipped != nullptr && !zipped->is_gzip() && FIO_FILE_SYSTEM::status(run.full, &stat))
        plain_size = stat.size;

    PGMIO_CRC_IFILE in(file);
    std::string ext;
    std::uint16_t version = 0;
    in.read_string(ext, 6);
    in >> version;
    // A header of another kind ends the read: it is not this object's file.
    bool ok = in.good() && ext == run.kind_upper && valid_header(ext, version);
    // Set from the header before any packet is read; attach_flash_device() relies on it to choose
    // between the database and the device index.
    r.is_jic = ext == "JIC";
    std::uint32_t count = 0;
    if (ok)
        ok = (in >> count).good();
    for (std::uint32_t i = 0; i < count && ok; ++i)
    {
        std::uint16_t tag = 0;
        std::uint32_t length = 0;
        in >> tag >> length;
        if (!in.good())
            return false;
        // Only the first packet with a listed tag moves it to `seen`, so a repeated packet is read
        // again but applied once, with the values last stored. A tag outside the kind's list is
        // read too, but never reaches POF_APPLIERS.
        const auto it = std::find(run.working.begin(), run.working.end(), tag);
        if (it != run.working.end())
        {
            run.working.erase(it);
            run.seen.push_back(tag);
        }
        if (plain_size != 0)
        {
            // The position is taken after the packet head: at 1000 in a file of 5000 bytes, 4000
            // can still follow. A failed tell() or a position past the size gives 0, unknown,
            // instead of a wrapped difference.
            const std::int64_t at = file.tell();
            r.known_left = at >= 0 && static_cast<std::uint64_t>(at) <= plain_size ? plain_size - at : 0;
        }
        const bool last = i + 1 == count;
        // The terminator has to be the last packet and only the last. Its CRC check then covers
        // all packets before it, and the count in the header has to agree with the packets.
        if (last != (tag == PGMIO_PTAG_TERMINATOR))
            return false;
        ok = read_payload(r, in, tag, length, run.full, run.sparse_limit) && in.good();
        // Runs right after the PR mask is read. The empty image also means that image data later
        // in the same file is refused, since the image readers require that none exists yet.
        if (ok && pgmio_is_pr_mask_tag(tag) && r.image_for_msf && r.image == nullptr)
        {
            // An MSF's mask comes without an image: it gets an empty one.
            if (run.kind_upper != "MSF")
                ok = false;
            else
                r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", 0ul);
        }
    }
    // Nothing may follow the terminator.
    std::uint8_t extra = 0;
    // One more byte that can be read means the file is longer than its packets say. The read is
    // tried only if all packets were good.
    return ok && !file.read(&extra, 1);
}

// Step 5: the file names this object's device.
bool check_named_device(POF_READ& r, POF_READ_RUN& run)
{
    const ZUR_UROICE* named = ZUR_UROICE_INDEX::lookup_device(r.device_name, &run.is_nand);
    // Device objects are compared by address, so the name has to resolve to the very object that
    // this reader was made for. The lookup also fills is_nand, which attach_flash_mapping() uses
    // later.
    if (named == nullptr || named != run.device)
        return false;
    if (static_cast<int>(run.device->get_die_type()) == 121 && !r.asc_present)
        pof_reader_post(msg_WPGMIO_WIII_SOF_ADVISORY(run.full, run.device->get_name()));
    return true;
}

// Step 7: the flash a FLASH_DEVICE_NAME names (a JIC's from the flash database when it knows
// it), and its image of that flash's size.
bool attach_flash_device(POF_READ& r, POF_READ_RUN& run)
{
    // A file that holds only flash data still needs a main image to carry it, so one of the
    // device's full size is made.
    if (r.image == nullptr)
        r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(run.pcf_bit_count));
    if (r.sec == nullptr)
        return false;  // a flash name needs the flash image
    // Keeps a device made from the database alive for as long as `flash` points to it; it is freed
    // when the function returns, so no pointer to it may be stored in `run`.
    std::unique_ptr<ZUR_UROICE> created;
    const ZUR_UROICE* flash = nullptr;
    std::uint64_t expected = 0;
    if (r.is_jic)
    {
        GFPDB_QSPI_MGR db;
        // Legacy flashes are left to the device index below, even though the database knows them.
        if (db.device_exist_in_db(r.flash_device_name, true) && !db.device_is_legacy(r.flash_device_name, true))
        {
            created.reset(ZUR_UROICE_INDEX::create_new_asc_device(r.flash_device_name));
            if (created == nullptr)
                PGMIO_INTERNAL_ERROR("pgm_fl_device != NULL");
            flash = created.get();
            run.flash_from_db = true;
            const GFPDB_QSPI_FLASH* record = db.get_flash(r.flash_device_name, true);
            if (record == nullptr)
                PGMIO_INTERNAL_ERROR("flash != NULL");
            // The record gives bytes and the comparison needs bits: 16 MiB makes 134217728 bits.
            expected = record->get_density_in_bytes() * 8;
        }
    }
    if (flash == nullptr)
        flash = ZUR_UROICE_INDEX::lookup_device(r.flash_device_name);
    if (flash == nullptr)
    {
        pof_reader_post(zur_uroice_msg_device_refused(r.flash_device_name, r.is_jic));
        return false;
    }
    if (static_cast<int>(flash->get_die_type()) == 121 && !r.asc_present)
        pof_reader_post(msg_WPGMIO_WIII_SOF_ADVISORY(run.full, r.flash_device_name));
    r.sec->set_device_name(r.flash_device_name);
    if (!run.flash_from_db)
    {
        if (!pgmio_device_has_pcf_info(*flash))
            PGMIO_INTERNAL_ERROR("pgm_fl_device->get_pcf_info() != NULL");
        const std::vector<PGMIO_PCF_FILE_INFO*>* fl_list = pgmio_device_pcf_file_info(*flash);
        // The flash's constant sets are indexed with the main device's tree index, so both lists
        // have to follow the same order of kinds.
        if (fl_list == nullptr || run.tree_index >= fl_list->size())
            PGMIO_INTERNAL_ERROR("fl_tree_list != NULL");
        run.flash_tree = (*fl_list)[run.tree_index];
        expected = run.flash_tree->get_device_bit_count();
    }
    // The flash image must match the flash exactly; a shorter or longer one fails the read.
    return expected == r.sec->get_bit_size();
}

// Step 8: the flash mapping of a FLASH_OPTIONS text, on the flash image (made empty when the
// file has none).
bool attach_flash_mapping(POF_READ& r, POF_READ_RUN& run)
{
    // The mapping can only be stored in a flash image, so a file with a map text but no flash data
    // gets an empty one named after the device.
    if (r.sec == nullptr)
    {
        r.sec = std::make_unique<PGMIO_SEC_BITFIELD>(0ul, false);
        r.sec->set_device_name(r.device_name);
    }
    std::unique_ptr<PGMIO_FLASH_MAPPING> mapping;
    // Uses what attach_flash_device() found, so that step has to run first. Without a flash device
    // packet, the main device's own constant set serves.
    if (run.flash_from_db)
        mapping = std::make_unique<PGMIO_FLASH_MAPPING>();
    else
        mapping = std::make_unique<PGMIO_FLASH_MAPPING>(run.flash_tree != nullptr ? run.flash_tree : run.tree);
    r.sec->set_jic_scheme_tag_data(r.jic_scheme);
    // The result is kept until the end: a text that fails to parse still gets its mapping
    // attached, and the caller then rejects the whole read.
    const bool ok = mapping->parse_flash_map_text(r.flash_options, r.device_name, !r.sec->is_pfl());
    mapping->set_option_start_address(r.flash_start);
    mapping->set_pfl_pof_version(r.flash_word_a);
    r.sec->set_flash_mapping(mapping.release());
    // The flash's own name, when the file gives one, replaces the device name set above.
    if (!r.flash_device_name.empty())
        r.sec->set_device_name(r.flash_device_name);
    r.sec->set_pfl_ip_version(r.flash_word_a);
    r.sec->set_nand_pof_file(run.is_nand);
    r.sec->set_asc_mode_info(r.asc_mode_info);
    return ok;
}

// Steps 9 and 10: the image of the device's size with its option bits, and no required packet
// missing.
bool check_image_and_tags(POF_READ& r, POF_READ_RUN& run)
{
    bool ok = true;
    const PGMIO_DEVICE_INFO* info = run.device->get_info();
    const bool ba_flow = info != nullptr && info->support_ba_flow;
    // The size and option checks apply only to an image without a flash image. This is why
    // read_pof_file() attaches the flash image before it calls this function.
    if (r.image != nullptr && r.image->get_sec_bitfield() == nullptr && !r.image_for_msf && !ba_flow)
    {
        ok = r.image->get_bit_size() == run.pcf_bit_count;
        // The option width is compared with the device's first constant set, not with the one of
        // this kind. A mismatch is accepted only under the ini setting.
        if (r.option_bits != run.first->get_n_options_bits())
            ok = ok && cfg_is_on("skip_dln_option_check", false);
    }
    else if (r.image == nullptr && !ba_flow)
        ok = false;  // no image data at all
    if (ok && r.image == nullptr)
        ok = false;
    // What is left in the working list was never met in the file. One missing tag that
    // optional_tag() does not excuse fails the read.
    for (const std::uint16_t tag : run.working)
        if (ok && !optional_tag(tag, run.device))
            ok = false;
    return ok;
}

// Step 11: what each packet read gives the image; false for a combination the image cannot take.
struct POF_APPLY_ROW
{
    // One row per tag. The function returns false only when the image cannot take the data;
    // missing or empty data is not an error in itself.
    std::uint16_t tag;
    bool (*apply)(PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN& run);
};

bool apply_options(PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&)
{
    // With both buffers present their sizes have to agree. The settings below are still made after
    // a mismatch, and the false result fails the read.
    const bool ok = !(r.have_option_reg && r.have_option_shadow && r.option_reg.size() != r.option_shadow.size());
    image.set_option_reg_bit_size(r.option_bits);
    // The plain value is used only when no register buffer was read and the width is 16 or 32;
    // other widths come as bytes.
    if (!r.have_option_reg && (r.option_bits == 16 || r.option_bits == 32))
    {
        if (r.option_bits == 16)
            image.set_option_reg(static_cast<unsigned short>(r.option_value));
        else
            image.set_option_reg(static_cast<unsigned long>(r.option_value));
    }
    else
    {
        // Both buffers get at least 4 bytes and at least the register's size: 48 bits give 6
        // bytes, 8 bits give 4. A file without a shadow gets one of zeros, so neither pointer is
        // null.
        const std::size_t n = std::max<std::size_t>((r.option_bits + 7) / 8, 4);
        image.set_option_reg_base_address(new_copy(r.option_reg, n));
        image.set_option_reg_shadow_base_address(new_copy(r.option_shadow, n));
    }
    return ok;
}

// The user flash either travels in the main image or makes the flash image.
bool apply_unvm(PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN& run)
{
    const PGMIO_DEVICE_INFO* info = run.device->get_info();
    const bool in_main = info != nullptr && info->no_flash_option_for_unvm;
    // A file that already brought a flash image cannot carry user flash data as well, whichever of
    // the two places the device would use for it.
    if (image.get_sec_bitfield() != nullptr)
        return false;
    image.set_unvm_base_address(new_copy(r.unvm), in_main);
    // Outside the main image, the call above can leave the image with a flash image, which needs a
    // device name like those made in the flash steps.
    if (!in_main && image.get_sec_bitfield() != nullptr)
        image.get_sec_bitfield()->set_device_name(r.device_name);
    image.set_unvm_bit_size(r.unvm_bits);
    return true;
}

// Tags without a row need none: their data is used by an earlier step, as with the device name,
// image and flash packets, or by hand_out_side_objects(). In the short rows the comma operator
// calls the setter and then returns true.
const POF_APPLY_ROW POF_APPLIERS[] = {
    {PGMIO_PTAG_CREATOR_ID,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN& run) {
         image.set_read_file_creator(r.creator);
         old_compiler_advisory(run.device, r.creator, run.path);
         return true;
     }},
    {PGMIO_PTAG_COMMENT_TEXT,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) { return image.set_comment(r.comment), true; }},
    {PGMIO_PTAG_SECURITY_BIT,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) { return image.set_security(r.security), true; }},
    {PGMIO_PTAG_TERMINATOR,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) { return image.set_crc_value(r.stored_crc), true; }},
    {PGMIO_PTAG_OPTION_REGISTER, apply_options},
    {PGMIO_PTAG_OPTIONS, apply_options},
    {PGMIO_PTAG_JTAG_USER,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         return image.set_jtag_user_code(r.jtag_user_code), true;
     }},
    {PGMIO_PTAG_CFF_DATA,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         image.set_cff_base_address(new_copy(r.cff));
         image.set_cff_bit_size(r.cff_bits);
         return true;
     }},
    {PGMIO_PTAG_CORE_STRINGS,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) { return image.set_core_list(r.core_list), true; }},
    {PGMIO_PTAG_POFID,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) { return image.set_pof_id(r.pof_id), true; }},
    {PGMIO_PTAG_UNVM_DATA, apply_unvm},
    {PGMIO_PTAG_CLAMP_STRING,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         // An empty clamp text is treated like a missing packet, so the image keeps its own clamp
         // setting.
         if (!r.clamp.empty())
             image.set_clamp_vector(r.clamp);
         return true;
     }},
    {PGMIO_PTAG_SLD_DATA,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         return image.set_sld_tag_data(r.sld.size(), reinterpret_cast<char*>(r.sld.data())), true;
     }},
    {PGMIO_PTAG_DEBUG_FILES,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         return image.set_debug_files_data(r.debug_files.size(), reinterpret_cast<char*>(r.debug_files.data())), true;
     }},
    {PGMIO_PTAG_ERAM_DATA,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         return image.set_eram_data(r.eram_bits, new_copy(r.eram)), true;
     }},
    {PGMIO_PTAG_MCU_DATA,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         return image.set_mcu_data(r.mcu_bits, new_copy(r.mcu)), true;
     }},
    {PGMIO_PTAG_ICD_DEVICE_NAME,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) { return image.set_icd_device_name(r.icd_name), true; }},
    {PGMIO_PTAG_ICD_DEVICE_NAME2,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         image.set_icd_device_name(r.icd_name);
         image.set_icd_version(r.icd_version);
         return true;
     }},
    {PGMIO_PTAG_PRPOF_ID,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         pgmio_debug_print("Reading PRPOF ID TAG and store it to bitfield...PRPOF ID is %d",
                           static_cast<int>(r.prpof_id));
         return image.set_prpof_id(r.prpof_id), true;
     }},
    {PGMIO_PTAG_PROG_MODE,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         pgmio_debug_print("Reading PROG_MODE TAG and store it to bitfield...PROG_MODE is %d",
                           static_cast<int>(r.prog_mode));
         return image.set_prog_mode(static_cast<PGMIO_CONFIG_SCHEME>(r.prog_mode)), true;
     }},
    {PGMIO_PTAG_UNVM_AVAILABLE_SIZE,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         pgmio_debug_print("Reading UNVM_AVAILABLE_SIZE TAG and store it to bitfield...%d",
                           static_cast<int>(r.unvm_available));
         return image.set_unvm_available_bit_size(r.unvm_available), true;
     }},
    {PGMIO_PTAG_ICB_INFO,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         // Empty after the old 4-byte form of the packet, which read_icb_info() skips. Otherwise
         // the size is passed in bits: 20 bytes give 160.
         if (!r.icb.empty())
         {
             pgmio_debug_print("Reading PGMIO_PTAG_ICB_INFO TAG and store it to bitfield...size=%d bytes",
                               static_cast<int>(r.icb.size()));
             image.set_icb_data(static_cast<std::uint32_t>(8 * r.icb.size()), new_copy(r.icb));
         }
         return true;
     }},
    {PGMIO_PTAG_PROJECT_HASH,
     [](PGMIO_BITFIELD& image, POF_READ& r, const POF_READ_RUN&) {
         return image.set_project_hash(r.project_hash), true;
     }},
};

// Step 11: the seen tags in file order; every one is applied even after one the image refused.
bool apply_seen_tags(POF_READ& r, const POF_READ_RUN& run)
{
    bool ok = true;
    for (const std::uint16_t tag : run.seen)
        for (const POF_APPLY_ROW& row : POF_APPLIERS)
            if (row.tag == tag)
            {
                // The row runs before `ok` is tested. With the operands the other way round, the
                // first refusal would stop the later rows from being applied.
                ok = row.apply(*r.image, r, run) && ok;
                break;
            }
    return ok;
}

// The side objects the caller asked for, from what the file held.
void hand_out_side_objects(POF_READ& r, PGMIO_SENSITIVITY_MAP** sensitivity_map, PGMIO_PR_MASK** pr_mask,
                           PGMIO_REGION_MASK** sp_mask)
{
    // Each object is made only if the caller passed a pointer for it and the file held its packet;
    // otherwise the caller's variable is not written, so it should be set to null beforehand. The
    // caller owns what it gets.
    if (sensitivity_map != nullptr && r.have_sensitivity)
        *sensitivity_map = new PGMIO_SENSITIVITY_MAP(r.sensitivity, r.device_name);
    if (pr_mask != nullptr && r.pr_buffers.count(PGMIO_PTAG_PR_MASK) != 0)
    {
        auto* mask = new PGMIO_PR_MASK(r.pr_name);
        // Moves a mask out of the map into a heap buffer for the mask object, or gives null for a
        // kind the file lacks. Each tag may be taken only once, as a second call would find an
        // emptied buffer.
        auto take = [&](std::uint16_t tag) -> BYTES* {
            const auto it = r.pr_buffers.find(tag);
            return it == r.pr_buffers.end() ? nullptr : new BYTES(std::move(it->second));
        };
        mask->set_mask_buffer(take(PGMIO_PTAG_PR_MASK));
        mask->set_eram_mask_buffer(take(PGMIO_PTAG_PR_ERAM_MASK));
        mask->set_initialized_block_ram(take(PGMIO_PTAG_PR_INITIALIZED_BLOCK_RAM));
        mask->set_freeze_high_buffer(take(PGMIO_PTAG_PR_FREEZE_HIGH));
        mask->set_freeze_ram_high_buffer(take(PGMIO_PTAG_PR_FREEZE_RAM_HIGH));
        mask->set_ram_powerdown_high_buffer(take(PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH));
        mask->set_lutram_high_buffer(take(PGMIO_PTAG_PR_LUTRAM_HIGH));
        mask->set_lutram_prev_high_buffer(take(PGMIO_PTAG_PR_LUTRAM_PREV_HIGH));
        mask->set_bidir_high_buffer(take(PGMIO_PTAG_PR_RE_BIDIR_HIGH));
        *pr_mask = mask;
    }
    if (sp_mask != nullptr && r.have_sp)
        *sp_mask = new PGMIO_REGION_MASK(r.sp_mask.name, new BYTES(std::move(r.sp_mask.bytes)),
                                         r.have_sp_cff ? new BYTES(std::move(r.sp_cff.bytes)) : nullptr);
}
}  // namespace

// Looks only for the device name: it walks the packets from the start and stops at the first
// DEVICE_NAME. The packets after it and the CRC are not looked at, so success here does not mean
// that read_pof_file() will accept the file.
bool pgmio_precheck_pof_file(const FIO_PATH& path, const ZUR_UROICE** device, std::string* device_name, bool quiet)
{
    const std::string& full = path.fullpath();
    pgmio_debug_print("Prechecking POF at %s", full.c_str());
    FIO_BIN_IFILE file;
    if (!file.open(full.c_str()) && !quiet)
    {
        pof_reader_post(msg_EPGMIO_FILE_IO_ERROR(full));
        return false;
    }
    PGMIO_CRC_IFILE in(file);
    std::string ext;
    std::uint16_t version = 0;
    in.read_string(ext, 6);
    in >> version;
    const bool valid = in.good() && valid_header(ext, version);
    const bool known = ext == "POF" || ext == "MSF" || ext == "PMSF" || ext == "PSM" || ext == "SOF" || ext == "JIC";
    // Only used for the message: a header of unknown kind is reported as an invalid SOF file.
    const std::string kind = known ? ext : "SOF";
    bool found = false;
    std::string name;
    if (valid)
    {
        std::uint32_t count = 0;
        in >> count;
        for (std::uint32_t i = 0; i < count && in.good() && !found; ++i)
        {
            std::uint16_t tag = 0;
            std::uint32_t length = 0;
            in >> tag >> length;
            if (!in.good())
                break;
            PACKET packet(in, length);
            if (tag == PGMIO_PTAG_DEVICE_NAME)
            {
                // The search ends here whether or not the text could be read; a bad one leaves
                // `found` false and the file is reported as invalid.
                found = packet.text(name, length);
                break;
            }
            if (!packet.skip(length))
                break;
        }
    }
    file.close();
    if (valid && found)
    {
        // The name is handed out even when no such device is known, in which case *device becomes
        // null and the result is false.
        if (device_name != nullptr)
            *device_name = name;
        const ZUR_UROICE* named = ZUR_UROICE_INDEX::lookup_device(name);
        if (device != nullptr)
            *device = named;
        if (named != nullptr)
            return true;
        pof_reader_post(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
        return false;
    }
    if (!quiet)
        pof_reader_post(msg_EPGMIO_INVALID_FILE(full, kind));
    return false;
}

// Reads the packets into a POF_READ first and checks and applies them afterwards, because the
// checks need the device name, the image and the flash data together. The output pointers are
// written only when the read succeeds, and the caller then owns the objects.
bool PGMIO_POFIO::read_pof_file(const FIO_PATH& path, PGMIO_BITFIELD** bitfield,
                                PGMIO_SENSITIVITY_MAP** sensitivity_map, PGMIO_PR_MASK** pr_mask,
                                PGMIO_REGION_MASK** sp_mask) const
{
    // Step 1: the file, and the constant sets of this object's device.
    const std::string& full = path.fullpath();
    pgmio_debug_print("Reading POF at %s", full.c_str());
    FIO_BIN_IFILE file;
    if (!file.open(full.c_str()))
    {
        pof_reader_post(msg_EPGMIO_FILE_IO_ERROR(full));
        return false;
    }
    const std::vector<PGMIO_PCF_FILE_INFO*>* tree_list = pgmio_pof_tree_list(m_device);
    if (tree_list == nullptr || m_tree_index >= tree_list->size() || (*tree_list)[m_tree_index] == nullptr)
    {
        pof_reader_post(msg_EPGMIO_UNSUPPORTED_DEVICE(m_device != nullptr ? m_device->get_name() : std::string()));
        return false;
    }
    POF_READ_RUN run(m_device, m_tree_index, path, full);
    run.tree = (*tree_list)[m_tree_index];
    run.first = tree_list->front();
    run.pcf_bit_count = run.tree->get_device_bit_count();
    // A device of 1,000,000 bits needs 125,000 bytes, so the 1 MiB minimum applies; one of
    // 80,000,000 bits gets a limit of 10,000,000 bytes.
    run.sparse_limit = std::max<std::uint64_t>((run.pcf_bit_count + 7) / 8, MIN_SPARSE_MASK_LIMIT);
    run.kind_upper = upper(m_kind);
    // A copy, because read_packets() removes entries from it while the object's own list has to
    // stay whole for the next read.
    run.working = m_ptag_list;

    POF_READ r;
    bool ok = read_packets(r, run, file);
    file.close();
    ok = ok && check_named_device(r, run);
    // The flash device comes before the mapping, which needs the constant set and the database
    // flag that this step finds.
    if (ok && r.have_flash_device)
        ok = attach_flash_device(r, run);
    if (ok && r.have_flash_options)
        ok = attach_flash_mapping(r, run);
    if (ok && r.sec != nullptr)
    {
        // The flash image needs an image to travel with.
        ok = r.image != nullptr;
        // Ownership moves to the main image here. From now on get_sec_bitfield() tells the later
        // steps that a flash image is present, and r.sec is null.
        if (ok)
            r.image->set_sec_bitfield(r.sec.release());
    }
    ok = ok && check_image_and_tags(r, run);
    // The image's CRAM is mirrored in memory only when it is of the device's size.
    const bool mirror = ok && r.image->get_base_address() != nullptr && r.image->get_bit_size() == run.pcf_bit_count &&
                        pgmio_meab_ram_family(m_device);
    // Tested before anything is applied, so that the column swap at the end runs only on an image
    // it fits.
    if (mirror && !pgmio_meab_ram_fits(m_device, run.pcf_bit_count))
        ok = false;
    ok = ok && apply_seen_tags(r, run);
    if (!ok)
    {
        // Step 12: a damaged file, or one of another device.
        pof_reader_post(msg_EPGMIO_CRC_ERROR(full));
        // Every failure after the file was opened and the device found ends here with this one
        // message, in addition to any message a step posted itself. POF_READ frees the partly
        // built image.
        return false;
    }
    const std::string pof_id_value = cfg_get_value("pgm_pof_id_value", "");
    if (!pof_id_value.empty())
    {
        pgmio_debug_print("pof id ini is set %s", pof_id_value.c_str());
        // Runs after the packets were applied, so the setting overrides the file's own ID. The
        // text is read as decimal and reduced to one byte: "300" gives 44.
        r.image->set_pof_id(static_cast<std::uint32_t>(std::strtoul(pof_id_value.c_str(), nullptr, 10) % 256));
    }
    hand_out_side_objects(r, sensitivity_map, pr_mask, sp_mask);
    // Changes the image in place, so it must run once and only after the last check that can fail.
    if (mirror)
        pgmio_swap_meab_ram_columns(m_device, r.image.get());
    // A caller that passes null still gets the full check of the file; the image is then freed
    // together with r.
    if (bitfield != nullptr)
        *bitfield = r.image.release();
    return true;
}
