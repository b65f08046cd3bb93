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
constexpr std::uint64_t POF_READER_GROWTH_STEP = 64u << 20;
// The largest sparse mask taken when the device's own size is smaller: a sparse mask is made
// of zero bytes that the file does not hold.
constexpr std::uint64_t MIN_SPARSE_MASK_LIMIT = 1u << 20;

template <typename MESSAGE>
void pof_reader_post(MESSAGE* message)
{
    std::unique_ptr<MESSAGE> owned(message);
    if (owned)
        owned->post();
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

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
    PACKET(PGMIO_CRC_IFILE& in, std::uint32_t length) : m_in(in), m_left(length) {}

    std::uint64_t left() const { return m_left; }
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
        if (!take(n))
            return false;
        out.clear();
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
        return take(n) && (n == 0 || m_in.read(out, static_cast<std::uint32_t>(n)));
    }
    // n characters and then a NUL byte (the text ends at the first NUL).
    bool text(std::string& out, std::uint64_t n_with_nul)
    {
        if (n_with_nul == 0 || !take(n_with_nul))
            return false;
        std::uint8_t nul = 0;
        return m_in.read_string(out, static_cast<std::uint32_t>(n_with_nul - 1)) && (m_in >> nul).good();
    }
    bool skip(std::uint64_t n)
    {
        if (!take(n))
            return false;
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
        return u32(start) && u16(word_a) && u32(bits) && u16(word_b) && (static_cast<std::uint64_t>(bits) + 7) / 8 <= m_left;
    }
    bool block_data(BYTES& out, std::uint32_t bits) { return bytes(out, (static_cast<std::uint64_t>(bits) + 7) / 8); }

private:
    PGMIO_CRC_IFILE& m_in;
    std::uint64_t m_left;
};

struct MASK_READ
{
    std::string name;
    BYTES bytes;
};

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
    if (!packet.u32(entries) || 5ull * entries != packet.left() || n_bytes > sparse_limit)
        return false;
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

unsigned char* new_copy(const BYTES& bytes, std::size_t at_least = 0)
{
    const std::size_t n = std::max(bytes.size(), at_least);
    auto* copy = new unsigned char[n == 0 ? 1 : n]();
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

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
    std::uint32_t jic_scheme = 0xFFFFFFFFu;
    std::uint32_t asc_mode_info = 0;
    bool asc_present = false;
    std::uint32_t pof_id = 0, prpof_id = 0, prog_mode = 0, unvm_available = 0;
    BYTES sld, debug_files, icb, sensitivity;
    bool have_sld = false, have_debug = false, have_icb = false, have_sensitivity = false;
    std::map<std::uint16_t, BYTES> pr_buffers;
    std::string pr_name;
    MASK_READ sp_mask, sp_cff;
    bool have_sp = false, have_sp_cff = false;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_SEC_BITFIELD> sec;
    // Bytes the file still holds after the current packet head when that is known (a plain
    // file), else 0: data of that size is read straight into the image.
    std::uint64_t known_left = 0;
    bool image_for_msf = false;
    bool is_jic = false;
};

void apply_cram_flags(POF_READ& r, std::uint16_t flags, std::uint16_t update_page)
{
    PGMIO_BITFIELD& image = *r.image;
    if (cfg_is_on("force_remote_mode", false))
        image.set_remote_update(true);
    if (cfg_is_on("force_local_mode", false))
        image.set_local_update(true);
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

// One packet's payload; false when the file is damaged.
bool read_payload(POF_READ& r, PGMIO_CRC_IFILE& in, std::uint16_t tag, std::uint32_t length, const std::string& full,
                  std::uint64_t sparse_limit)
{
    PACKET p(in, length);
    bool ok = true;
    switch (tag)
    {
    case PGMIO_PTAG_CREATOR_ID: ok = p.text(r.creator, length); break;
    case PGMIO_PTAG_DEVICE_NAME: ok = p.text(r.device_name, length); break;
    case PGMIO_PTAG_COMMENT_TEXT: ok = p.text(r.comment, length); break;
    case PGMIO_PTAG_CORE_STRINGS: ok = p.text(r.core_list, length); break;
    case PGMIO_PTAG_CLAMP_STRING: ok = p.text(r.clamp, length); break;
    case PGMIO_PTAG_FLASH_DEVICE_NAME:
        ok = p.text(r.flash_device_name, length);
        r.have_flash_device = true;
        break;
    case PGMIO_PTAG_ICD_DEVICE_NAME: ok = p.text(r.icd_name, length); break;
    case PGMIO_PTAG_PROJECT_HASH: ok = p.text(r.project_hash, length); break;
    case PGMIO_PTAG_ICD_DEVICE_NAME2:
    {
        std::uint16_t a = 0, b = 0;
        ok = p.u16(a) && p.text(r.icd_name, a) && p.u16(b) && p.text(r.icd_version, b);
        break;
    }
    case PGMIO_PTAG_SECURITY_BIT: ok = p.u16(r.security); break;
    case PGMIO_PTAG_ADDRESS_AND_DATA:
    {
        std::uint16_t skip = 0;
        for (int i = 0; i < 6 && ok; ++i)
            ok = p.u16(skip);
        BYTES data;
        const std::uint64_t bits = 8ull * p.left();
        ok = ok && r.image == nullptr && bits <= 0xFFFFFFFFull && p.bytes(data, p.left());
        if (ok)
        {
            r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(bits));
            if (!data.empty())
                std::memcpy(r.image->get_base_address(), data.data(), data.size());
        }
        break;
    }
    case PGMIO_PTAG_TERMINATOR: ok = p.take(2) && in.check_crc(&r.stored_crc); break;
    case PGMIO_PTAG_CRAM_DATA:
    {
        std::uint32_t start = 0, bits = 0;
        std::uint16_t update_page = 0, flags = 0;
        ok = p.block_head(start, update_page, bits, flags) && r.image == nullptr;
        const std::uint64_t n_bytes = (static_cast<std::uint64_t>(bits) + 7) / 8;
        if (ok && n_bytes <= r.known_left)
        {
            // Every main byte comes from the file: the image is not filled first.
            r.image = std::make_unique<PGMIO_BITFIELD>(PGMIO_BITFIELD::UNFILLED, "Programmer", bits, 0ul, 0ul);
            ok = p.into(r.image->get_base_address(), n_bytes);
        }
        else if (ok)
        {
            BYTES data;
            ok = p.block_data(data, bits);
            if (ok)
            {
                r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", bits);
                if (!data.empty())
                    std::memcpy(r.image->get_base_address(), data.data(), data.size());
            }
        }
        if (ok)
            apply_cram_flags(r, flags, update_page);
        break;
    }
    case PGMIO_PTAG_OPTION_REGISTER:
        r.have_option_reg = r.have_option_shadow = false;
        if (length == 2)
        {
            std::uint16_t v = 0;
            ok = p.u16(v);
            r.option_value = v;
            r.option_bits = 16;
        }
        else if (length == 4)
        {
            ok = p.u32(r.option_value);
            r.option_bits = 32;
        }
        else
        {
            ok = length % 2 == 0 && p.bytes(r.option_reg, length / 2) && p.bytes(r.option_shadow, length / 2);
            r.option_bits = 4 * length;
            r.have_option_reg = r.have_option_shadow = true;
        }
        break;
    case PGMIO_PTAG_JTAG_USER:
    {
        std::uint32_t start = 0, bits = 0;
        std::uint16_t a = 0, b = 0;
        ok = p.u32(start) && p.u16(a) && p.u32(bits) && p.u16(b);
        if (ok && bits == 8)
        {
            std::uint8_t code = 0;
            ok = p.u8(code);
            r.jtag_user_code = code;
        }
        else if (ok && bits == 32)
            ok = p.u32(r.jtag_user_code);
        else
            ok = false;
        break;
    }
    case PGMIO_PTAG_CFF_DATA:
    case PGMIO_PTAG_UNVM_DATA:
    case PGMIO_PTAG_ERAM_DATA:
    case PGMIO_PTAG_MCU_DATA:
    {
        BYTES& data = tag == PGMIO_PTAG_CFF_DATA    ? r.cff
                      : tag == PGMIO_PTAG_UNVM_DATA ? r.unvm
                      : tag == PGMIO_PTAG_ERAM_DATA ? r.eram
                                                    : r.mcu;
        std::uint32_t& bits = tag == PGMIO_PTAG_CFF_DATA    ? r.cff_bits
                              : tag == PGMIO_PTAG_UNVM_DATA ? r.unvm_bits
                              : tag == PGMIO_PTAG_ERAM_DATA ? r.eram_bits
                                                            : r.mcu_bits;
        std::uint32_t start = 0;
        std::uint16_t a = 0, b = 0;
        ok = p.block_head(start, a, bits, b) && p.block_data(data, bits);
        break;
    }
    case PGMIO_PTAG_POFID: ok = p.u32(r.pof_id); break;
    case PGMIO_PTAG_PRPOF_ID: ok = p.u32(r.prpof_id); break;
    case PGMIO_PTAG_PROG_MODE: ok = p.u32(r.prog_mode); break;
    case PGMIO_PTAG_UNVM_AVAILABLE_SIZE: ok = p.u32(r.unvm_available); break;
    case PGMIO_PTAG_FLASH_OPTIONS:
    {
        std::uint32_t bits = 0;
        std::uint16_t b = 0;
        BYTES text;
        ok = p.block_head(r.flash_start, r.flash_word_a, bits, b) && p.block_data(text, bits);
        r.flash_options.assign(text.begin(), text.end());
        r.flash_options = r.flash_options.c_str();
        r.have_flash_options = true;
        break;
    }
    case PGMIO_PTAG_FLASH_LOGICAL_ADDR_DATA:
    {
        std::uint32_t start = 0, bits = 0;
        std::uint16_t a = 0, b = 0;
        BYTES data;
        ok = p.block_head(start, a, bits, b) && r.sec == nullptr && p.block_data(data, bits);
        if (ok)
        {
            r.sec = std::make_unique<PGMIO_SEC_BITFIELD>(bits, false);
            if (!data.empty())
                std::memcpy(r.sec->get_base_address(), data.data(), data.size());
            std::uint32_t sum = 0;
            for (const unsigned char byte : data)
                sum += byte;
            r.sec->set_checksum(sum);
        }
        break;
    }
    case PGMIO_PTAG_SLD_DATA:
    case PGMIO_PTAG_DEBUG_FILES:
    case PGMIO_PTAG_SENSITIVITY_MAP:
    {
        bool& seen = tag == PGMIO_PTAG_SLD_DATA ? r.have_sld
                     : tag == PGMIO_PTAG_DEBUG_FILES ? r.have_debug
                                                     : r.have_sensitivity;
        BYTES& data = tag == PGMIO_PTAG_SLD_DATA ? r.sld : tag == PGMIO_PTAG_DEBUG_FILES ? r.debug_files : r.sensitivity;
        ok = !seen && p.bytes(data, length);
        seen = true;
        break;
    }
    case PGMIO_PTAG_JIC_SCHEME:
        ok = p.u32(r.jic_scheme);
        if (ok && length > 4)
        {
            ok = p.u32(r.asc_mode_info);
            r.asc_present = true;
        }
        break;
    case PGMIO_PTAG_ASC_MODE_INFO:
        ok = p.u32(r.asc_mode_info);
        r.asc_present = true;
        break;
    case PGMIO_PTAG_OPTIONS:
    {
        std::uint8_t selector = 0;
        ok = length >= 1 && p.u8(selector);
        if (ok && (selector & 1) != 0)
        {
            ok = p.bytes(r.option_shadow, length - 1);
            r.have_option_shadow = true;
        }
        else if (ok)
        {
            ok = p.bytes(r.option_reg, length - 1);
            r.option_bits = 8 * (length - 1);
            r.have_option_reg = true;
        }
        break;
    }
    case PGMIO_PTAG_SP_MASK:
        ok = !r.have_sp && read_mask(p, r.sp_mask, sparse_limit);
        r.have_sp = true;
        break;
    case PGMIO_PTAG_SP_CFF_MASK:
        ok = r.have_sp && !r.have_sp_cff && read_mask(p, r.sp_cff, sparse_limit);
        r.have_sp_cff = true;
        break;
    case PGMIO_PTAG_ICB_INFO:
        if (length == 4)
            ok = p.skip(4);
        else
        {
            ok = !r.have_icb && p.bytes(r.icb, length);
            r.have_icb = true;
        }
        break;
    default:
        if (pgmio_is_pr_mask_tag(tag))
        {
            const bool have_mask = r.pr_buffers.count(PGMIO_PTAG_PR_MASK) != 0;
            if (tag == PGMIO_PTAG_PR_MASK ? have_mask : (!have_mask || r.pr_buffers.count(tag) != 0))
                return false;
            MASK_READ mask;
            ok = read_mask(p, mask, sparse_limit);
            if (!ok)
                return false;
            r.pr_name = mask.name;
            r.pr_buffers[tag] = std::move(mask.bytes);
            if (tag == PGMIO_PTAG_PR_MASK && r.image == nullptr)
                r.image_for_msf = true;  // the caller checks the kind
            break;
        }
        {
            std::unique_ptr<MSG_POST> msg(msg_IPGMIO_UNKNOWN_TAG_ENCOUNTERED("tag " + std::to_string(tag), full));
            if (msg)
                msg->post();
        }
        ok = p.skip(length);
        break;
    }
    return ok && p.left() == 0;
}

// The old-compiler advisory of family-55 devices.
void old_compiler_advisory(const ZUR_UROICE* device, const std::string& creator, const FIO_PATH& path)
{
    if (static_cast<int>(device->get_user_family_type()) != 55)
        return;
    FIO_PATH helper;
    PGM_CHAIN_ELEMENT::get_helper_filename(device, &helper, false, nullptr);
    if (gen_stricmp(helper.full_directory().c_str(), path.full_directory().c_str()) == 0)
        return;
    int major = 0, minor = 0, build = 0, month = 0, day = 0, year = 0;
    if (std::sscanf(creator.c_str(), "Torvane Ostra Compiler Version %d.%d Build %d %d/%d/%d", &major, &minor, &build,
                    &month, &day, &year) != 6)
        return;
    const std::int64_t version =
        (static_cast<std::int64_t>(major) * 256 + minor) * 65536 + static_cast<std::int64_t>(build);
    if (version < 0x070200CD)
        pof_reader_post(msg_WPGMIO_WIII_SOF_ADVISORY(path.fullpath(), device->get_name()));
}
}  // namespace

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

bool PGMIO_POFIO::read_pof_file(const FIO_PATH& path, PGMIO_BITFIELD** bitfield,
                                PGMIO_SENSITIVITY_MAP** sensitivity_map, PGMIO_PR_MASK** pr_mask,
                                PGMIO_REGION_MASK** sp_mask) const
{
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
    const PGMIO_PCF_FILE_INFO* tree = (*tree_list)[m_tree_index];
    const PGMIO_PCF_FILE_INFO* first = tree_list->front();
    const std::uint64_t pcf_bit_count = tree->get_device_bit_count();
    const std::uint64_t sparse_limit = std::max<std::uint64_t>((pcf_bit_count + 7) / 8, MIN_SPARSE_MASK_LIMIT);
    const std::string kind_upper = upper(m_kind);

    // The size of a plain (not compressed) file bounds what its packets can hold.
    std::uint64_t plain_size = 0;
    const auto* zipped = dynamic_cast<const QTL_ZIFSTREAM*>(file.get_stream());
    FIO_STAT stat;
    if (zipped != nullptr && !zipped->is_gzip() && FIO_FILE_SYSTEM::status(full, &stat))
        plain_size = stat.size;

    POF_READ r;
    std::deque<std::uint16_t> working = m_ptag_list;
    std::vector<std::uint16_t> seen;
    bool ok = true;
    {
        PGMIO_CRC_IFILE in(file);
        std::string ext;
        std::uint16_t version = 0;
        in.read_string(ext, 6);
        in >> version;
        // A header of another kind ends the read: it is not this object's file.
        ok = in.good() && ext == kind_upper && valid_header(ext, version);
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
            {
                ok = false;
                break;
            }
            const auto it = std::find(working.begin(), working.end(), tag);
            if (it != working.end())
            {
                working.erase(it);
                seen.push_back(tag);
            }
            if (plain_size != 0)
            {
                const std::int64_t at = file.tell();
                r.known_left = at >= 0 && static_cast<std::uint64_t>(at) <= plain_size ? plain_size - at : 0;
            }
            const bool last = i + 1 == count;
            if (last != (tag == PGMIO_PTAG_TERMINATOR))
            {
                ok = false;
                break;
            }
            ok = read_payload(r, in, tag, length, full, sparse_limit) && in.good();
            if (ok && pgmio_is_pr_mask_tag(tag) && r.image_for_msf && r.image == nullptr)
            {
                // An MSF's mask comes without an image: it gets an empty one.
                if (kind_upper != "MSF")
                    ok = false;
                else
                    r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", 0ul);
            }
        }
        // Nothing may follow the terminator.
        std::uint8_t extra = 0;
        if (ok && file.read(&extra, 1))
            ok = false;
    }
    file.close();

    bool is_nand = false;
    const ZUR_UROICE* named = ok ? ZUR_UROICE_INDEX::lookup_device(r.device_name, &is_nand) : nullptr;
    ok = ok && named != nullptr && named == m_device;
    if (ok && static_cast<int>(m_device->get_die_type()) == 121 && !r.asc_present)
        pof_reader_post(msg_WPGMIO_WIII_SOF_ADVISORY(full, m_device->get_name()));

    const PGMIO_PCF_FILE_INFO* flash_tree = nullptr;
    bool flash_from_db = false;
    if (ok && r.have_flash_device)
    {
        if (r.image == nullptr)
            r.image = std::make_unique<PGMIO_BITFIELD>("Programmer", static_cast<unsigned long>(pcf_bit_count));
        ok = r.sec != nullptr;  // a flash name needs the flash image
        std::unique_ptr<ZUR_UROICE> created;
        const ZUR_UROICE* flash = nullptr;
        std::uint64_t expected = 0;
        if (ok && r.is_jic)
        {
            GFPDB_QSPI_MGR db;
            if (db.device_exist_in_db(r.flash_device_name, true) && !db.device_is_legacy(r.flash_device_name, true))
            {
                created.reset(ZUR_UROICE_INDEX::create_new_asc_device(r.flash_device_name));
                if (created == nullptr)
                    PGMIO_INTERNAL_ERROR("pgm_fl_device != NULL");
                flash = created.get();
                flash_from_db = true;
                const GFPDB_QSPI_FLASH* record = db.get_flash(r.flash_device_name, true);
                if (record == nullptr)
                    PGMIO_INTERNAL_ERROR("flash != NULL");
                expected = record->get_density_in_bytes() * 8;
            }
        }
        if (ok && flash == nullptr)
            flash = ZUR_UROICE_INDEX::lookup_device(r.flash_device_name);
        if (ok && flash == nullptr)
        {
            pof_reader_post(zur_uroice_msg_device_refused(r.flash_device_name, r.is_jic));
            ok = false;
        }
        if (ok)
        {
            if (static_cast<int>(flash->get_die_type()) == 121 && !r.asc_present)
                pof_reader_post(msg_WPGMIO_WIII_SOF_ADVISORY(full, r.flash_device_name));
            r.sec->set_device_name(r.flash_device_name);
            if (!flash_from_db)
            {
                if (!pgmio_device_has_pcf_info(*flash))
                    PGMIO_INTERNAL_ERROR("pgm_fl_device->get_pcf_info() != NULL");
                const std::vector<PGMIO_PCF_FILE_INFO*>* fl_list = pgmio_device_pcf_file_info(*flash);
                if (fl_list == nullptr || m_tree_index >= fl_list->size())
                    PGMIO_INTERNAL_ERROR("fl_tree_list != NULL");
                flash_tree = (*fl_list)[m_tree_index];
                expected = flash_tree->get_device_bit_count();
            }
            ok = expected == r.sec->get_bit_size();
        }
    }
    if (ok && r.have_flash_options)
    {
        if (r.sec == nullptr)
        {
            r.sec = std::make_unique<PGMIO_SEC_BITFIELD>(0ul, false);
            r.sec->set_device_name(r.device_name);
        }
        std::unique_ptr<PGMIO_FLASH_MAPPING> mapping;
        if (flash_from_db)
            mapping = std::make_unique<PGMIO_FLASH_MAPPING>();
        else
            mapping = std::make_unique<PGMIO_FLASH_MAPPING>(flash_tree != nullptr ? flash_tree : tree);
        r.sec->set_jic_scheme_tag_data(r.jic_scheme);
        ok = mapping->parse_flash_map_text(r.flash_options, r.device_name, !r.sec->is_pfl());
        mapping->set_option_start_address(r.flash_start);
        mapping->set_pfl_pof_version(r.flash_word_a);
        r.sec->set_flash_mapping(mapping.release());
        if (!r.flash_device_name.empty())
            r.sec->set_device_name(r.flash_device_name);
        r.sec->set_pfl_ip_version(r.flash_word_a);
        r.sec->set_nand_pof_file(is_nand);
        r.sec->set_asc_mode_info(r.asc_mode_info);
    }
    if (ok && r.sec != nullptr)
    {
        // The flash image needs an image to travel with.
        ok = r.image != nullptr;
        if (ok)
            r.image->set_sec_bitfield(r.sec.release());
    }
    const PGMIO_DEVICE_INFO* info = m_device->get_info();
    if (ok && r.image != nullptr && r.image->get_sec_bitfield() == nullptr && !r.image_for_msf &&
        !(info != nullptr && info->support_ba_flow))
    {
        ok = r.image->get_bit_size() == pcf_bit_count;
        if (r.option_bits != first->get_n_options_bits())
            ok = ok && cfg_is_on("skip_dln_option_check", false);
    }
    else if (ok && r.image == nullptr && !(info != nullptr && info->support_ba_flow))
        ok = false;  // no image data at all
    if (ok && r.image == nullptr)
        ok = false;
    for (const std::uint16_t tag : working)
        if (ok && !optional_tag(tag, m_device))
            ok = false;
    // The image's CRAM is mirrored in memory only when it is of the device's size.
    const bool mirror = ok && r.image->get_base_address() != nullptr && r.image->get_bit_size() == pcf_bit_count &&
                        pgmio_meab_ram_family(m_device);
    if (mirror && !pgmio_meab_ram_fits(m_device, pcf_bit_count))
        ok = false;

    if (ok)
    {
        PGMIO_BITFIELD& image = *r.image;
        for (const std::uint16_t tag : seen)
        {
            switch (tag)
            {
            case PGMIO_PTAG_CREATOR_ID:
                image.set_read_file_creator(r.creator);
                old_compiler_advisory(m_device, r.creator, path);
                break;
            case PGMIO_PTAG_COMMENT_TEXT: image.set_comment(r.comment); break;
            case PGMIO_PTAG_SECURITY_BIT: image.set_security(r.security); break;
            case PGMIO_PTAG_TERMINATOR: image.set_crc_value(r.stored_crc); break;
            case PGMIO_PTAG_OPTION_REGISTER:
            case PGMIO_PTAG_OPTIONS:
                if (r.have_option_reg && r.have_option_shadow && r.option_reg.size() != r.option_shadow.size())
                    ok = false;
                image.set_option_reg_bit_size(r.option_bits);
                if (!r.have_option_reg && (r.option_bits == 16 || r.option_bits == 32))
                {
                    if (r.option_bits == 16)
                        image.set_option_reg(static_cast<unsigned short>(r.option_value));
                    else
                        image.set_option_reg(static_cast<unsigned long>(r.option_value));
                }
                else
                {
                    const std::size_t n = std::max<std::size_t>((r.option_bits + 7) / 8, 4);
                    image.set_option_reg_base_address(new_copy(r.option_reg, n));
                    image.set_option_reg_shadow_base_address(new_copy(r.option_shadow, n));
                }
                break;
            case PGMIO_PTAG_JTAG_USER: image.set_jtag_user_code(r.jtag_user_code); break;
            case PGMIO_PTAG_CFF_DATA:
                image.set_cff_base_address(new_copy(r.cff));
                image.set_cff_bit_size(r.cff_bits);
                break;
            case PGMIO_PTAG_CORE_STRINGS: image.set_core_list(r.core_list); break;
            case PGMIO_PTAG_POFID: image.set_pof_id(r.pof_id); break;
            case PGMIO_PTAG_UNVM_DATA:
            {
                const bool in_main = info != nullptr && info->no_flash_option_for_unvm;
                // The user flash either travels in the main image or makes the flash image.
                if (image.get_sec_bitfield() != nullptr)
                {
                    ok = false;
                    break;
                }
                image.set_unvm_base_address(new_copy(r.unvm), in_main);
                if (!in_main && image.get_sec_bitfield() != nullptr)
                    image.get_sec_bitfield()->set_device_name(r.device_name);
                image.set_unvm_bit_size(r.unvm_bits);
                break;
            }
            case PGMIO_PTAG_CLAMP_STRING:
                if (!r.clamp.empty())
                    image.set_clamp_vector(r.clamp);
                break;
            case PGMIO_PTAG_SLD_DATA:
                image.set_sld_tag_data(r.sld.size(), reinterpret_cast<char*>(r.sld.data()));
                break;
            case PGMIO_PTAG_DEBUG_FILES:
                image.set_debug_files_data(r.debug_files.size(), reinterpret_cast<char*>(r.debug_files.data()));
                break;
            case PGMIO_PTAG_ERAM_DATA: image.set_eram_data(r.eram_bits, new_copy(r.eram)); break;
            case PGMIO_PTAG_MCU_DATA: image.set_mcu_data(r.mcu_bits, new_copy(r.mcu)); break;
            case PGMIO_PTAG_ICD_DEVICE_NAME: image.set_icd_device_name(r.icd_name); break;
            case PGMIO_PTAG_ICD_DEVICE_NAME2:
                image.set_icd_device_name(r.icd_name);
                image.set_icd_version(r.icd_version);
                break;
            case PGMIO_PTAG_PRPOF_ID:
                pgmio_debug_print("Reading PRPOF ID TAG and store it to bitfield...PRPOF ID is %d",
                                  static_cast<int>(r.prpof_id));
                image.set_prpof_id(r.prpof_id);
                break;
            case PGMIO_PTAG_PROG_MODE:
                pgmio_debug_print("Reading PROG_MODE TAG and store it to bitfield...PROG_MODE is %d",
                                  static_cast<int>(r.prog_mode));
                image.set_prog_mode(static_cast<PGMIO_CONFIG_SCHEME>(r.prog_mode));
                break;
            case PGMIO_PTAG_UNVM_AVAILABLE_SIZE:
                pgmio_debug_print("Reading UNVM_AVAILABLE_SIZE TAG and store it to bitfield...%d",
                                  static_cast<int>(r.unvm_available));
                image.set_unvm_available_bit_size(r.unvm_available);
                break;
            case PGMIO_PTAG_ICB_INFO:
                if (!r.icb.empty())
                {
                    pgmio_debug_print("Reading PGMIO_PTAG_ICB_INFO TAG and store it to bitfield...size=%d bytes",
                                      static_cast<int>(r.icb.size()));
                    image.set_icb_data(static_cast<std::uint32_t>(8 * r.icb.size()), new_copy(r.icb));
                }
                break;
            case PGMIO_PTAG_PROJECT_HASH: image.set_project_hash(r.project_hash); break;
            default: break;
            }
        }
    }
    if (!ok)
    {
        pof_reader_post(msg_EPGMIO_CRC_ERROR(full));
        return false;
    }
    const std::string pof_id_value = cfg_get_value("pgm_pof_id_value", "");
    if (!pof_id_value.empty())
    {
        pgmio_debug_print("pof id ini is set %s", pof_id_value.c_str());
        r.image->set_pof_id(static_cast<std::uint32_t>(std::strtoul(pof_id_value.c_str(), nullptr, 10) % 256));
    }
    if (sensitivity_map != nullptr && r.have_sensitivity)
    {
        *sensitivity_map = new PGMIO_SENSITIVITY_MAP(r.sensitivity, r.device_name);
    }
    if (pr_mask != nullptr && r.pr_buffers.count(PGMIO_PTAG_PR_MASK) != 0)
    {
        auto* mask = new PGMIO_PR_MASK(r.pr_name);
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
    if (mirror)
        pgmio_swap_meab_ram_columns(m_device, r.image.get());
    if (bitfield != nullptr)
        *bitfield = r.image.release();
    return true;
}
