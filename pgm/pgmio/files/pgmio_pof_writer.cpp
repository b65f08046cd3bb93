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
PGMIO_POFIO_ENGINE* s_pofio_engine = nullptr;

std::string pof_writer_upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string pof_writer_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string pof_writer_format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0u, '\0');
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
    return list != nullptr && !list->empty() && list->front() != nullptr ? list : nullptr;
}

namespace
{
// The ASC flag word says that ASC mode information is not written for the device.
bool asc_info_suppressed(const ZUR_UROICE* device)
{
    if (device == nullptr || static_cast<int>(device->get_family_type()) != 10 ||
        !cfg_is_on("PGM_IGNORE_ZPDS_ASC_INFO", false) || !pgmio_device_has_pcf_info(*device))
        return false;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    if (list == nullptr || list->empty() || list->front() == nullptr)
        return false;
    const PGMIO_ASC_INFO* asc = list->front()->get_asc_info();
    return asc == nullptr || (asc->m_asc_info & 0x1000u) == 0;
}

// The packet writer of one file.
class POF_WRITER_POF_WRITER
{
public:
    POF_WRITER_POF_WRITER(PGMIO_CRC_OFILE& out) : m_out(out) {}

    void head(std::uint16_t tag, std::uint64_t length)
    {
        m_out << tag << static_cast<std::uint32_t>(length);
    }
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
    void block(std::uint16_t tag, std::uint32_t start, std::uint16_t word_a, std::uint32_t bits, std::uint16_t word_b,
               const unsigned char* data)
    {
        const std::uint32_t bytes = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bits) + 7) / 8);
        head(tag, 12ull + bytes);
        m_out << start << word_a << bits << word_b;
        m_out.write(reinterpret_cast<const char*>(data), bytes);
    }
    // Dense form, or sparse when fewer than B / 6 bytes are nonzero.
    void mask(std::uint16_t tag, const std::string& name, const unsigned char* data, std::uint32_t n_bytes)
    {
        std::uint64_t nonzero = 0;
        for (std::uint32_t i = 0; i < n_bytes; ++i)
            nonzero += data[i] != 0;
        const bool sparse = nonzero < n_bytes / 6;
        const std::uint64_t name_length = name.size() + 1;
        head(tag, name_length + 8 + (sparse ? 4 + 5 * nonzero : n_bytes));
        m_out << static_cast<std::uint16_t>(name_length);
        m_out.write(name.data(), static_cast<std::uint32_t>(name.size()));
        m_out << std::uint8_t(0) << static_cast<std::uint32_t>(8ull * n_bytes)
              << static_cast<std::uint16_t>(sparse ? 0x0003 : 0x0001);
        if (!sparse)
        {
            m_out.write(reinterpret_cast<const char*>(data), n_bytes);
            return;
        }
        m_out << static_cast<std::uint32_t>(nonzero);
        for (std::uint32_t i = 0; i < n_bytes; ++i)
            if (data[i] != 0)
                m_out << i << static_cast<std::uint8_t>(data[i]);
    }
    PGMIO_CRC_OFILE& out() { return m_out; }

private:
    PGMIO_CRC_OFILE& m_out;
};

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

bool clamp_omitted(const PGMIO_BITFIELD& image)
{
    for (const std::string& entry : *image.get_clamp_vector())
        if (entry.find('Z') == std::string::npos)
            return false;
    return true;
}
}  // namespace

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
    m_tree_index = pgmio_select_pcf_tree(device->get_user_family_type(), m_kind);
    if (m_tree_index >= list->size() || (*list)[m_tree_index] == nullptr)
        return;
    const PGMIO_PCF_FILE_INFO* tree = (*list)[m_tree_index];
    m_ptag_list = tree->get_ptag_list(m_kind);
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
    return write_pof_file(path, bitfield, device_name, sensitivity_map, pr_mask, sp_mask, asm_receipt,
                          compression_ratio, cram_from_sec, compress, asc_mode_info, nullptr);
}

bool PGMIO_POFIO::write_pof_file(const FIO_PATH& path, const PGMIO_BITFIELD* bitfield, const std::string& device_name,
                                 PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_MASK* pr_mask,
                                 const PGMIO_REGION_MASK* sp_mask, std::vector<std::string>* asm_receipt,
                                 std::uint32_t compression_ratio, bool cram_from_sec, bool compress,
                                 std::uint32_t asc_mode_info, const PGMIO_READ_BACK& read_back) const
{
    if (s_pofio_engine != nullptr)
        return s_pofio_engine->write_pof_file(m_device, m_kind, path, bitfield, device_name, sensitivity_map, pr_mask,
                                              sp_mask, asm_receipt, compression_ratio, cram_from_sec, compress,
                                              asc_mode_info);
    FIO_PATH output(path);
    output.set_extension(m_kind);
    const std::string& full = output.fullpath();
    pgmio_debug_print("Writing %s at %s", m_kind.c_str(), full.c_str());

    if (bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield != NULL");
    const std::string core_list = bitfield->get_core_list();
    // The named device decides what is written; one that files cannot be read back for is
    // refused as the reader refuses it.
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(device_name);
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_pof_tree_list(device);
    if (list == nullptr || m_tree_index >= list->size() || (*list)[m_tree_index] == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(device_name));
        return false;
    }
    const PGMIO_PCF_FILE_INFO* tree = (*list)[m_tree_index];
    const PGMIO_PCF_FILE_INFO* first = list->front();
    const std::uint64_t pcf_bit_count = tree->get_device_bit_count();
    const std::string kind_upper = pof_writer_upper(m_kind);
    PGMIO_SEC_BITFIELD* sec = bitfield->get_sec_bitfield();

    auto option_length = [&]() {
        const std::uint32_t bits = first->get_n_options_bits();
        if (bits % 8 != 0)
            PGMIO_INTERNAL_ERROR("(length % 8) == 0");
        return bits / 8;
    };
    auto omitted = [&](std::uint16_t tag) -> bool {
        switch (tag)
        {
        case PGMIO_PTAG_CREATOR_ID: return cfg_is_on("pgmio_test_skip_pof_creator_id", false);
        case PGMIO_PTAG_CORE_STRINGS: return core_list.empty();
        case PGMIO_PTAG_POFID: return bitfield->get_pof_id() == 1;
        case PGMIO_PTAG_CLAMP_STRING: return clamp_omitted(*bitfield);
        case PGMIO_PTAG_SLD_DATA: return bitfield->get_sld_tag_size() == 0;
        case PGMIO_PTAG_SENSITIVITY_MAP: return sensitivity_map == nullptr;
        case PGMIO_PTAG_ASC_MODE_INFO: return asc_info_suppressed(device);
        case PGMIO_PTAG_DEBUG_FILES: return bitfield->get_debug_files_size() == 0;
        case PGMIO_PTAG_ICB_INFO: return bitfield->get_icb_data_bit_size() == 0;
        default:
            if (!pgmio_is_pr_mask_tag(tag))
                return false;
            if (pr_mask == nullptr)
                PGMIO_INTERNAL_ERROR("pr_mask != NULL");
            return tag != PGMIO_PTAG_PR_MASK && pr_buffer(*pr_mask, tag) == nullptr;
        }
    };

    // A kind without packets for this device is no file at all, and a section that the
    // device's file carries must be in the image: refused by name before anything is opened.
    if (m_ptag_list.empty())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING("device " + device_name + " has no " + kind_upper +
                                                                 " file"));
        return false;
    }
    for (const std::uint16_t tag : m_ptag_list)
    {
        const char* section = nullptr;
        if (tag == PGMIO_PTAG_CFF_DATA && (bitfield->get_cff_bit_size() == 0 || bitfield->get_cff_base_address() == nullptr))
            section = "CFF";
        else if (tag == PGMIO_PTAG_UNVM_DATA &&
                 (bitfield->get_unvm_bit_size() == 0 || bitfield->get_unvm_base_address() == nullptr))
            section = "user flash (UFM)";
        else if (tag == PGMIO_PTAG_ERAM_DATA &&
                 (bitfield->get_eram_bit_size() == 0 || bitfield->get_eram_base_address() == nullptr))
            section = "embedded memory";
        else if (tag == PGMIO_PTAG_MCU_DATA &&
                 (bitfield->get_mcu_bit_size() == 0 || bitfield->get_mcu_base_address() == nullptr))
            section = "MCU";
        if (section != nullptr)
        {
            pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING("the image of device " + device_name +
                                                                     " has no " + section + " section, which its " +
                                                                     kind_upper + " file carries"));
            return false;
        }
    }

    // The file reaches its name only through the close below; any other way out drops it.
    PGMIO_OUTPUT_STREAM stream;
    stream.open(full, compress, 4096);
    bool ok = stream.good();
    if (ok)
    {
        FIO_BIN_OFILE record(stream);
        PGMIO_CRC_OFILE crc(record);
        POF_WRITER_POF_WRITER out(crc);
        char header_ext[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < kind_upper.size() && i < 5; ++i)
            header_ext[i] = kind_upper[i];
        crc.write(header_ext, 6);
        crc << static_cast<std::uint16_t>("." + m_kind == ".pof" ? 1 : 0);
        if (crc.good())
        {
            std::uint32_t count = 0;
            for (const std::uint16_t tag : m_ptag_list)
                count += omitted(tag) ? 0 : (tag == PGMIO_PTAG_OPTIONS ? 2 : 1);
            crc << count;
        }
        for (const std::uint16_t tag : m_ptag_list)
        {
            if (!crc.good())
                break;
            if (omitted(tag))
                continue;
            switch (tag)
            {
            case PGMIO_PTAG_CREATOR_ID:
                out.text(tag, ver_get_dovrel_product_name() + " " + bitfield->get_creator() + " " +
                                  ver_get_full_version(true));
                break;
            case PGMIO_PTAG_DEVICE_NAME: out.text(tag, device_name); break;
            case PGMIO_PTAG_COMMENT_TEXT: out.text(tag, bitfield->get_comment()); break;
            case PGMIO_PTAG_SECURITY_BIT:
                out.head(tag, 2);
                crc << bitfield->get_security();
                break;
            case PGMIO_PTAG_CRAM_DATA:
            {
                if (cram_from_sec && sec == nullptr)
                    PGMIO_INTERNAL_ERROR("sec_bit != NULL");
                const std::uint32_t bits = cram_from_sec ? sec->get_bit_size() : bitfield->get_bit_size();
                const unsigned char* data = cram_from_sec ? sec->get_base_address() : bitfield->get_base_address();
                if (bits != pcf_bit_count)
                    PGMIO_INTERNAL_ERROR("pcf size do not match with bitfield");
                std::uint16_t word_a = 0;
                std::uint16_t flags = 0x0001;
                if (bitfield->is_remote_update())
                {
                    flags |= 0x0004;
                    pgmio_debug_print("remote update enabled");
                }
                if (bitfield->is_local_update())
                {
                    flags |= 0x0008;
                    pgmio_debug_print("local update enabled");
                }
                if (bitfield->is_upd_page_data_only())
                {
                    flags |= 0x0010;
                    if (static_cast<int>(device->get_user_family_type()) == 58)
                        word_a = static_cast<std::uint16_t>(bitfield->get_option_reg() >> 13);
                    pgmio_debug_print("update only data");
                }
                if (bitfield->get_pfl_flag())
                {
                    flags |= 0x0020;
                    pgmio_debug_print("PFL IP present");
                }
                if (bitfield->get_sfl_flag())
                {
                    flags = static_cast<std::uint16_t>(flags | 0x0040 |
                                                       (bitfield->get_first_sfl_instance_version() & 0xF) << 12);
                    pgmio_debug_print("SFL IP present");
                }
                if (bitfield->get_qpfl_flag())
                {
                    flags |= 0x0080;
                    pgmio_debug_print("QPFL IP present");
                }
                if (bitfield->get_pr_regions_vertical_overlap())
                {
                    flags |= 0x0100;
                    pgmio_debug_print("Detected PR regions vertically overlapped");
                }
                // An image mirrored in memory goes to the file in file order.
                std::vector<unsigned char> file_order;
                if (!cram_from_sec && bitfield->get_tainted_flag() && data != nullptr &&
                    pgmio_meab_ram_family(device))
                {
                    file_order.assign(data, data + bitfield->get_byte_size());
                    pgmio_mirror_meab_ram_bytes(device, file_order.data(), bits);
                    data = file_order.data();
                }
                out.block(tag, 0, word_a, bits, flags, data);
                break;
            }
            case PGMIO_PTAG_OPTION_REGISTER:
            case PGMIO_PTAG_OPTIONS:
            {
                const std::uint32_t length = option_length();
                if (tag == PGMIO_PTAG_OPTION_REGISTER && (length == 2 || length == 4))
                {
                    out.head(tag, length);
                    if (length == 2)
                        crc << static_cast<std::uint16_t>(bitfield->get_option_reg());
                    else
                        crc << bitfield->get_option_reg();
                    break;
                }
                if (bitfield->get_option_reg_bit_size() / 8 != length)
                    PGMIO_INTERNAL_ERROR("(bitfield->get_option_reg_bit_size() / 8) == length");
                const char* reg = reinterpret_cast<const char*>(bitfield->get_option_reg_base_address());
                const char* shadow = reinterpret_cast<const char*>(bitfield->get_option_reg_shadow_base_address());
                if (tag == PGMIO_PTAG_OPTION_REGISTER)
                {
                    out.head(tag, 2ull * length);
                    crc.write(reg, length);
                    crc.write(shadow, length);
                    break;
                }
                out.head(tag, length + 1ull);
                crc << std::uint8_t(0);
                crc.write(reg, length);
                out.head(tag, length + 1ull);
                crc << std::uint8_t(1);
                crc.write(shadow, length);
                break;
            }
            case PGMIO_PTAG_JTAG_USER:
            {
                if (m_jtag_user_code_bytes == 0)
                    PGMIO_INTERNAL_ERROR("m_jtag_user_code_bytes > 0");
                if (m_jtag_user_code_bytes != 1 && m_jtag_user_code_bytes != 4)
                    PGMIO_INTERNAL_ERROR("Unsupported JTAG User Code Length");
                const std::uint32_t bits = 8 * m_jtag_user_code_bytes;
                out.head(tag, 12ull + m_jtag_user_code_bytes);
                crc << std::uint32_t(0) << static_cast<std::uint16_t>(bits) << bits << std::uint16_t(1);
                if (m_jtag_user_code_bytes == 1)
                    crc << static_cast<std::uint8_t>(bitfield->get_jtag_user_code());
                else
                    crc << bitfield->get_jtag_user_code();
                break;
            }
            case PGMIO_PTAG_CFF_DATA:
            case PGMIO_PTAG_UNVM_DATA:
            case PGMIO_PTAG_ERAM_DATA:
            case PGMIO_PTAG_MCU_DATA:
            {
                std::uint32_t bits = bitfield->get_cff_bit_size();
                const unsigned char* data = bitfield->get_cff_base_address();
                if (tag == PGMIO_PTAG_UNVM_DATA)
                {
                    bits = bitfield->get_unvm_bit_size();
                    data = bitfield->get_unvm_base_address();
                }
                else if (tag == PGMIO_PTAG_ERAM_DATA)
                {
                    bits = bitfield->get_eram_bit_size();
                    data = bitfield->get_eram_base_address();
                }
                else if (tag == PGMIO_PTAG_MCU_DATA)
                {
                    bits = bitfield->get_mcu_bit_size();
                    data = bitfield->get_mcu_base_address();
                }
                if (bits == 0 || data == nullptr)
                    PGMIO_INTERNAL_ERROR("jedec_bits > 0");
                out.block(tag, 0, 0, bits, 1, data);
                break;
            }
            case PGMIO_PTAG_CORE_STRINGS: out.text(tag, core_list.substr(0, core_list.size() - 1)); break;
            case PGMIO_PTAG_POFID:
                pgmio_debug_print("POFID TAG");
                out.u32(tag, bitfield->get_pof_id());
                break;
            case PGMIO_PTAG_CLAMP_STRING:
            {
                std::string clamp;
                for (const std::string& entry : *bitfield->get_clamp_vector())
                    clamp += entry + ";";
                out.text(tag, clamp);
                break;
            }
            case PGMIO_PTAG_FLASH_OPTIONS:
            {
                std::string map_text;
                std::uint32_t start = 0;
                std::uint16_t word_a = 0;
                if (PGMIO_FLASH_MAPPING* mapping = bitfield->get_flash_mapping())
                {
                    start = mapping->get_option_start_address();
                    word_a = mapping->get_pfl_pof_version();
                    mapping->create_flash_map_text(&map_text, static_cast<int>(device->get_family_type()));
                }
                else
                {
                    map_text = bitfield->get_flash_mapping_text();
                    if (map_text.empty())
                        PGMIO_INTERNAL_ERROR("byte_count > 0");
                }
                if (map_text.empty())
                    PGMIO_INTERNAL_ERROR("jedec_bits > 0");
                out.block(tag, start, word_a, static_cast<std::uint32_t>(8 * map_text.size()), 1,
                          reinterpret_cast<const unsigned char*>(map_text.data()));
                break;
            }
            case PGMIO_PTAG_FLASH_DEVICE_NAME:
                if (sec == nullptr)
                    PGMIO_INTERNAL_ERROR("bitfield->get_sec_bitfield() != NULL");
                out.text(tag, sec->get_device_name());
                break;
            case PGMIO_PTAG_FLASH_LOGICAL_ADDR_DATA:
            {
                if (sec == nullptr)
                    PGMIO_INTERNAL_ERROR("sec_bit != NULL");
                if (cfg_is_on("PGMIO_HACK_JIC_FOR_RU", false))
                {
                    const long bit = std::strtol(cfg_get_value("PGMIO_HACK_JIC_FOR_RU_BIT_LOCATION", "0").c_str(),
                                                 nullptr, 10);
                    const unsigned long byte = std::strtoul(
                        cfg_get_value("PGMIO_HACK_JIC_FOR_RU_BYTE_LOCATION", "0").c_str(), nullptr, 10);
                    if (bit >= 0 && byte < sec->get_byte_size())
                        sec->get_base_address()[byte] ^= static_cast<unsigned char>(1u << (bit % 8));
                }
                out.block(tag, 0, 0, sec->get_bit_size(), 1, sec->get_base_address());
                break;
            }
            case PGMIO_PTAG_SLD_DATA:
            case PGMIO_PTAG_DEBUG_FILES:
            {
                const bool sld = tag == PGMIO_PTAG_SLD_DATA;
                const unsigned char* data = sld ? bitfield->get_sld_tag_ptr() : bitfield->get_debug_files_ptr();
                if (data == nullptr)
                    PGMIO_INTERNAL_ERROR(sld ? "sld_ptr != NULL" : "debug_files_ptr != NULL");
                out.raw(tag, data, sld ? bitfield->get_sld_tag_size() : bitfield->get_debug_files_size());
                break;
            }
            case PGMIO_PTAG_JIC_SCHEME:
            {
                pgmio_debug_print("JIC");
                if (sec == nullptr)
                    PGMIO_INTERNAL_ERROR("sec_bit != NULL");
                const std::uint32_t value = sec->get_jic_scheme_tag_data();
                if (asc_info_suppressed(ZUR_UROICE_INDEX::lookup_device(sec->get_device_name())))
                {
                    out.u32(tag, value);
                    break;
                }
                out.head(tag, 8);
                crc << value << asc_mode_info;
                break;
            }
            case PGMIO_PTAG_SENSITIVITY_MAP:
            {
                // The map's first block; a map without data travels as an empty packet.
                PGMIO_SENSITIVITY_MAP_DATA* data = sensitivity_map == nullptr ? nullptr : sensitivity_map->get_data();
                std::unique_ptr<std::vector<unsigned char>> bytes(data == nullptr ? nullptr : data->copy_region_mask(0));
                out.raw(tag, bytes && !bytes->empty() ? bytes->data() : nullptr,
                        bytes ? static_cast<std::uint32_t>(bytes->size()) : 0);
                break;
            }
            case PGMIO_PTAG_ASC_MODE_INFO: out.u32(tag, asc_mode_info); break;
            case PGMIO_PTAG_SP_MASK:
            case PGMIO_PTAG_SP_CFF_MASK:
            {
                if (sp_mask == nullptr)
                    PGMIO_INTERNAL_ERROR("sp_mask != NULL");
                const std::vector<unsigned char>* buffer =
                    tag == PGMIO_PTAG_SP_MASK ? sp_mask->get_mask_ptr() : sp_mask->get_cff_buffer_ptr();
                if (buffer == nullptr)
                    PGMIO_INTERNAL_ERROR(tag == PGMIO_PTAG_SP_MASK ? "mask != NULL" : "cff_buffer != NULL");
                out.mask(tag, sp_mask->get_name(), buffer->data(), static_cast<std::uint32_t>(buffer->size()));
                break;
            }
            case PGMIO_PTAG_ICD_DEVICE_NAME2:
            {
                const std::string& name = bitfield->get_icd_device_name();
                const std::string& version = bitfield->get_icd_version();
                out.head(tag, name.size() + version.size() + 6);
                crc << static_cast<std::uint16_t>(name.size() + 1);
                crc.write(name.data(), static_cast<std::uint32_t>(name.size()));
                crc << std::uint8_t(0) << static_cast<std::uint16_t>(version.size() + 1);
                crc.write(version.data(), static_cast<std::uint32_t>(version.size()));
                crc << std::uint8_t(0);
                break;
            }
            case PGMIO_PTAG_PRPOF_ID:
                pgmio_debug_print("Writing PRPOF ID TAG...PRPOF ID is %d", static_cast<int>(bitfield->get_prpof_id()));
                out.u32(tag, bitfield->get_prpof_id());
                break;
            case PGMIO_PTAG_PROG_MODE:
                pgmio_debug_print("Writing PROG_MODE TAG...PROG_MODE ID is %d",
                                  static_cast<int>(bitfield->get_prog_mode()));
                out.u32(tag, static_cast<std::uint32_t>(bitfield->get_prog_mode()));
                break;
            case PGMIO_PTAG_UNVM_AVAILABLE_SIZE:
                pgmio_debug_print("Writing UNVM_AVAILABLE_SIZE TAG...%d",
                                  static_cast<int>(bitfield->get_unvm_available_bit_size()));
                out.u32(tag, bitfield->get_unvm_available_bit_size());
                break;
            case PGMIO_PTAG_ICB_INFO:
                if (bitfield->get_icb_data() == nullptr)
                    PGMIO_INTERNAL_ERROR("icb_data != NULL");
                out.raw(tag, bitfield->get_icb_data(), bitfield->get_icb_data_bit_size() / 8);
                break;
            case PGMIO_PTAG_PROJECT_HASH: out.text(tag, bitfield->get_project_hash()); break;
            case PGMIO_PTAG_TERMINATOR:
                out.head(tag, 2);
                crc.write_crc();
                break;
            default:
            {
                if (!pgmio_is_pr_mask_tag(tag))
                    PGMIO_INTERNAL_ERROR("Unsupported Tag");
                const std::vector<unsigned char>* buffer = pr_buffer(*pr_mask, tag);
                const std::vector<unsigned char>* mask_buffer = pr_mask->get_mask_buffer_ptr();
                std::size_t n = buffer->size();
                if (tag == PGMIO_PTAG_PR_FREEZE_HIGH || tag == PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH ||
                    tag == PGMIO_PTAG_PR_FREEZE_RAM_HIGH || tag == PGMIO_PTAG_PR_RE_BIDIR_HIGH)
                {
                    if (buffer->size() != mask_buffer->size())
                        PGMIO_INTERNAL_ERROR("num_pr_mask_bytes == (DWORD)bidir_high_buffer->size()");
                    n = mask_buffer->size();
                }
                out.mask(tag, pr_mask->get_name(), buffer->data(), static_cast<std::uint32_t>(n));
                break;
            }
            }
        }
        ok = crc.good() && record.flush();
    }
    ok = ok && stream.close(read_back);
    if (!ok)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(full, stream.refused())));
        msg->post();
        return false;
    }

    std::uint32_t checksum = 0;
    if (bitfield->get_base_address() != nullptr)
        checksum = bitfield->get_checksum(device, true, false);
    else if (kind_upper != "MSF")
    {
        if (sec == nullptr)
            PGMIO_INTERNAL_ERROR("bitfield->get_sec_bitfield() != 0");
        checksum = sec->get_checksum();
    }
    std::string summary;
    if (kind_upper == "MSF")
    {
        std::string lower = full;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        summary = lower.find(".static.msf") != std::string::npos
                      ? "; " + full
                      : pof_writer_format("PR bitstream ID = %d ; ", static_cast<int>(bitfield->get_prpof_id())) + full;
    }
    else if (kind_upper == "PSM")
        summary = "; " + full;
    else if (compression_ratio == 0)
        summary = pof_writer_format("JTAG usercode = 0x%08X,Checksum = 0x%08X ; ", bitfield->get_jtag_user_code(), checksum) + full;
    else
        summary = pof_writer_format("JTAG usercode = 0x%08X,Checksum = 0x%08X,Compression Ratio = %u ; ",
                         bitfield->get_jtag_user_code(), checksum, compression_ratio) +
                  full;
    if (asm_receipt != nullptr)
        asm_receipt->push_back(summary);
    pgmio_debug_print("%s", summary.c_str());
    return true;
}
