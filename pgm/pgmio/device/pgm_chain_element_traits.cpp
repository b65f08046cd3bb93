// The chain element's device and image setters, its family and file-kind questions, the
// family-specific treatments, the factory image names and the POF write-back.
#include "pgm_chain_element.h"

#include "cfg.h"
#include "dstr_translator_enums_auto.h"
#include "fandle_device_grammar_mgr.h"
#include "gen.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "suite_path_walk.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr int FAMILY_JEBROV = 8;
constexpr int FAMILY_ZENNOCKV = 18;
constexpr int CHAIN_ELEMENT_TRAITS_FAMILY_QEVV = 41;
constexpr int CHAIN_ELEMENT_TRAITS_FAMILY_JOSTLEMAR = 44;
constexpr int CHAIN_ELEMENT_TRAITS_FAMILY_HOLLERD = 57;
constexpr int CHAIN_ELEMENT_TRAITS_FAMILY_QUILLSTOKE = 61;

// Zero for a missing device matches none of the family constants above, so the family questions
// below need no null test of their own.
int user_family(const ZUR_UROICE* device)
{
    return device != nullptr ? static_cast<int>(device->get_user_family_type()) : 0;
}

// A file name taken from outside data must stay one plain name inside its folder.
bool plain_file_name(const std::string& name)
{
    // Both slash styles are refused on every platform. An embedded NUL is refused too, because
    // code that treats the name as a C string would stop there and open a different file.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The digit count is a minimum width, not a limit: with 2 digits, 0x5 gives "05" and 0x1A5 gives
// "1a5". The digits are lower case, and the helper file names are built from them.
std::string hex(std::uint32_t value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*x", digits, value);
    return buf;
}

// The device must not be null. One without JTAG information yields 0, which appears in file names
// as "00000000".
std::uint32_t first_idcode(const ZUR_UROICE* device)
{
    return device->jtag_info() != nullptr ? device->jtag_info()->idcode(0).m_idcode : 0;
}
}  // namespace

// Changing the device also resets the display name and drops the boundary-scan data, which was
// made for the previous device. The constant tree is not rebuilt here; create_pcf_tree does that.
void PGM_CHAIN_ELEMENT::set_device(const ZUR_UROICE* device)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    m_device = device;
    m_user_display_name = device->get_name();
    delete m_jtag_bsr;
    m_jtag_bsr = nullptr;
}

// Tells whether the image is long enough for its user code to be read, and is asked before
// get_jtag_user_code. True also means that no check applies or that the table needed for one is
// absent; false comes only from a definite shortfall.
bool pgmio_user_code_fits(const ZUR_UROICE* device, const PGMIO_BITFIELD* image)
{
    constexpr int USER_CODE = 10;
    constexpr int USER_CODE_BIT = 67;
    if (static_cast<int>(device->get_family_type()) == 62)
        return true;
    const std::uint64_t n_bits = image->get_bit_size();
    const int user_family = static_cast<int>(device->get_user_family_type());
    // Families fall into three groups: a fixed minimum size, a look at the device's option table
    // (the cases that break), and no check at all.
    switch (user_family)
    {
    case 35: case 37: case 38:
        return n_bits >= 32;
    case 36: case 39:
        return n_bits >= 16;
    case 21: case 22: case 58: case 41: case 57:
        break;
    default:
        return true;
    }
    // A device without constant sets is the image reader's own concern.
    if (!pgmio_device_has_pcf_info(*device))
        return true;
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = pgmio_device_pcf_file_info(*device);
    if (sets == nullptr || sets->empty() || sets->front() == nullptr || sets->front()->get_options_list() == nullptr)
        return true;
    const PGMIO_PCF_FILE_INFO* pcf = sets->front();
    std::uint64_t base = 0;
    if (static_cast<int>(device->get_family_type()) == 58)
    {
        const PGMIO_BRANNOW_CONSTANTS* constants = pcf->get_brannow_constants(0xFFFF);
        if (constants == nullptr)
            return true;
        // The option area's address is in bytes while the sum below is in bits: address 256 gives
        // a base of 2048.
        base = 8ull * constants->m_option_bits_addr;
    }
    for (const PGMIO_PCF_OPTIONS* option : *pcf->get_options_list())
    {
        if (option == nullptr)
            continue;
        // These two families use another option number, and its address is compared with the
        // image's size in bytes. The other families count address and size in bits from base.
        if (user_family == 41 || user_family == 57)
        {
            if (option->m_option == USER_CODE_BIT &&
                (option->m_addr < 0 || std::uint64_t(option->m_addr) >= image->get_byte_size()))
                return false;
        }
        else if (option->m_option == USER_CODE &&
                 (option->m_addr < 0 || base + std::uint64_t(option->m_addr) + option->m_size > n_bits))
            return false;
    }
    return true;
}

// Takes ownership of the image and frees the previous one, unless it is the same object. The user
// code is read only if a device is already set, so set_device should come first; Jam images are
// left out of that step.
void PGM_CHAIN_ELEMENT::set_bitfield(PGMIO_BITFIELD* image)
{
    if (image != m_bitfield)
        delete m_bitfield;
    m_bitfield = image;
    if (image != nullptr && image->get_jam_buffer() == nullptr && m_device != nullptr &&
        pgmio_user_code_fits(m_device, image))
        image->get_jtag_user_code(m_device);
    // An image that carries clamp settings needs the boundary-scan data prepared to match them.
    if (image != nullptr && !image->get_clamp_vector()->empty())
        init_jtag_bsr();
}

// The first entry of the device's constant list answers for the whole device.
bool PGM_CHAIN_ELEMENT::bitstream_compression_allowed() const
{
    if (m_device == nullptr)
        return false;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*m_device);
    if (list == nullptr)
        PGMIO_INTERNAL_ERROR("tree_list != NULL");
    if (list->empty())
        PGMIO_INTERNAL_ERROR("tree_list->size() > 0");
    return list->front()->compression_supported();
}

bool PGM_CHAIN_ELEMENT::is_advanced_family() const
{
    return m_device != nullptr && m_device->get_info() != nullptr && m_device->get_info()->advanced_family;
}

bool PGM_CHAIN_ELEMENT::supports_ekp() const
{
    return m_device != nullptr && m_device->get_info() != nullptr && m_device->get_info()->aes_n_verify_bits > 0;
}

bool PGM_CHAIN_ELEMENT::supports_tlk() const
{
    return user_family(m_device) == CHAIN_ELEMENT_TRAITS_FAMILY_JOSTLEMAR;
}

bool PGM_CHAIN_ELEMENT::has_pr_regions_vertically_overlapped() const
{
    return m_bitfield != nullptr && m_bitfield->get_pr_regions_vertical_overlap();
}

namespace
{
// Reads a one-bit option as yes or no. The result of the read is ignored on purpose: the buffer
// starts at zero and a failed read leaves it so, which means "can't be read" comes out as "off".
bool read_image_option(const PGM_CHAIN_ELEMENT& element, int option)
{
    const ZUR_UROICE* device = element.get_device();
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    char buffer[1] = {0};
    std::uint32_t bits = 0;
    if (device->get_fbgen_flow())
        element.get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(option), buffer, 1, &bits);
    else if (pgmio_device_has_pcf_info(*device))
    {
        const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
        // get_bitstream_option_data treats a missing list as an internal error, so a device
        // without one is filtered out here and simply answers no.
        if (list != nullptr)
        {
            if (list->empty())
                PGMIO_INTERNAL_ERROR("pcf_file_info_list->size() > 0");
            if (list->front()->get_options_list() != nullptr)
                element.get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(option), buffer, 1, &bits);
        }
    }
    return buffer[0] != 0;
}
}  // namespace

// For devices without the fbgen flow, only the families in register_family can answer yes; the
// same holds for option 106 below.
bool PGM_CHAIN_ELEMENT::is_pr_image() const
{
    return read_image_option(*this, 131);
}

bool PGM_CHAIN_ELEMENT::is_cvp_pcie_image() const
{
    return read_image_option(*this, 106);
}

// The request is kept only if the current image has the option. Clearing the flag never reads the
// image, while setting it needs a device. An image loaded later does not update the flag.
void PGM_CHAIN_ELEMENT::set_cvp_pcie_enabled_flag(bool flag)
{
    m_cvp_pcie_enabled_flag = flag && is_cvp_pcie_image();
}

bool PGM_CHAIN_ELEMENT::is_rbf() const
{
    return is_kind(FIO_RBF_EXT);
}

bool PGM_CHAIN_ELEMENT::is_ekp(bool any_family) const
{
    if (!is_kind(FIO_EKP_EXT))
        return false;
    // With any_family false, an EKP file for this one family is left out, so that
    // is_ekp_quillstoke can claim it. Without a device the file kind alone decides.
    if (!any_family && m_device != nullptr)
        return user_family(m_device) != CHAIN_ELEMENT_TRAITS_FAMILY_QUILLSTOKE;
    return true;
}

// is_family is set to true as soon as the family matches, even if the file is no EKP and the
// result is false. It is not written on a mismatch, so the caller must initialise it.
bool PGM_CHAIN_ELEMENT::is_ekp_quillstoke(bool* is_family) const
{
    if (user_family(m_device) != CHAIN_ELEMENT_TRAITS_FAMILY_QUILLSTOKE)
        return false;
    if (is_family != nullptr)
        *is_family = true;
    return is_ekp(true);
}

// Counts a SOF file, an SFL element or an element with an SFL child. is_family follows the same
// rule as in is_ekp_quillstoke.
bool PGM_CHAIN_ELEMENT::is_sram_quillstoke(bool* is_family) const
{
    if (user_family(m_device) != CHAIN_ELEMENT_TRAITS_FAMILY_QUILLSTOKE)
        return false;
    if (is_family != nullptr)
        *is_family = true;
    return file_kind(false) == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SOF_EXT) || is_sfl() ||
           m_has_sfl_child;
}

// Takes what the two questions above leave over: an element of this family that is neither SRAM
// nor EKP and has no SFL or JIC child. Without check_pof the file kind is not looked at, so an
// element with no file can still answer yes.
bool PGM_CHAIN_ELEMENT::is_quillstoke(bool check_pof) const
{
    if (is_sram_quillstoke(nullptr) || user_family(m_device) != CHAIN_ELEMENT_TRAITS_FAMILY_QUILLSTOKE || is_ekp(true) ||
        m_has_sfl_child || has_sfl_jic_child())
        return false;
    if (!check_pof)
        return true;
    return file_kind(false) == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_POF_EXT);
}

// Three die types have a setting per kind of treatment, under one master setting. Those for kinds
// 1, 2 and 4 are worded as "NO", so switching one on turns its treatment off; kind 3 has no
// setting of its own. An unknown kind is an internal error only on these dies with the master
// setting on.
bool PGM_CHAIN_ELEMENT::jebroves_special_treat(unsigned kind) const
{
    if (m_device == nullptr)
        return false;
    const int die = static_cast<int>(m_device->get_die_type());
    if ((die == 35 || die == 36 || die == 37) && cfg_is_on("PGM_J5ES_SPECIAL_TREAT", true))
    {
        bool applies = false;
        switch (kind)
        {
        case 0: applies = cfg_is_on("PGM_J5ES_IOCSR_RECONFIG", false); break;
        case 1: applies = !cfg_is_on("PGM_J5ES_NO_ENFORCE_EDCRC", false); break;
        case 2: applies = !cfg_is_on("PGM_J5ES_NO_HALT_EDCRC_CLK", true); break;
        case 3: applies = true; break;
        case 4: applies = !cfg_is_on("PGM_J5ES_NO_ENFORCE_EDCRC_DIV", false); break;
        default: PGMIO_INTERNAL_ERROR("Unsupported Jebro V ES special treatment");
        }
        if (applies)
            return true;
    }
    // Kind 0 can also be enabled for any device through a general setting, including the three
    // dies above when their own setting says no.
    return kind == 0 && cfg_is_on("PGM_ENABLE_IOCSR_RECONFIG", false);
}

// Family and master setting are tested before the kind, so an unsupported kind raises an error
// only for the two families that have the treatment.
bool PGM_CHAIN_ELEMENT::jv_zv_special_treat(unsigned kind) const
{
    const int family = user_family(m_device);
    if (family != FAMILY_JEBROV && family != FAMILY_ZENNOCKV)
        return false;
    if (!cfg_is_on("PGM_JV_ZV_SPECIAL_TREAT", true))
        return false;
    if (kind != 1)
        PGMIO_INTERNAL_ERROR("Unsupported Jebro V / Zennock V special treatment");
    return !cfg_is_on("PGM_JV_ZV_NO_ENFORCE_EDCRC", false);
}

bool PGM_CHAIN_ELEMENT::unobscure_qev_pof_compatible_ini() const
{
    const int family = user_family(m_device);
    if (family != CHAIN_ELEMENT_TRAITS_FAMILY_QEVV && family != CHAIN_ELEMENT_TRAITS_FAMILY_HOLLERD)
        return false;
    return cfg_is_on("PGMIO_ENABLE_QEV_POF_COMPATIBLE_JAM_DATA", false);
}

// Builds the path of the helper image in the device database's programmer folder. An id-based name
// joins the POF identifier and first IDCODE: 0x5 and 0x0123ABCD give "sfl_enhanced_05_0123abcd"
// plus the SOF extension. Otherwise the lower-case programming name is used. The file's existence
// is not checked.
void PGM_CHAIN_ELEMENT::get_helper_filename(const ZUR_UROICE* device, FIO_PATH* path, bool pfl, bool* sfl_supported)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    if (path == nullptr)
        PGMIO_INTERNAL_ERROR("path != NULL");
    std::string prefix = "pfl_";
    bool id_based = false;
    bool supported = false;
    if (!pfl)
    {
        const int setting = cfg_get_user_ini_int_value(92);
        id_based = is_pofid_jtagid_based_sfl_grammar(device, supported);
        // Any of the three conditions selects the enhanced prefix, but only id_based changes the
        // rest of the name.
        prefix = (cfg_user_ini_is_on(78, false) || id_based || (setting & 0x100) != 0) ? "sfl_enhanced_" : "sfl_";
    }
    std::string name;
    if (id_based)
        name = hex(device->get_pof_id(), 2) + "_" + hex(first_idcode(device), 8);
    else
        name = pgmio_lower(FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(std::string(device->get_name()), false, false));
    const std::string file = prefix + name + FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SOF_EXT);
    // The name becomes part of a path, so one with a separator gives an empty path. Callers have
    // to expect that.
    if (plain_file_name(name))
        *path = FIO_PATH(suite_path_in_folder(gen_get_device_db_fullpath(), "programmer/" + file));
    else
        *path = FIO_PATH();
    if (sfl_supported != nullptr)
        *sfl_supported = pfl ? false : supported;
}

// Looks first for an image specific to package and pin count, then for one shared by the device.
// When neither exists, path still holds the second name and the result is false; an unusable name
// clears path.
bool PGM_CHAIN_ELEMENT::get_pof_speedmode_image(const ZUR_UROICE* device, std::string& path)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    const std::string pcf = pgmio_lower(device->get_pcf());
    const std::string head = pcf + "_" + hex(device->get_pof_id(), 2) + "_" + hex(first_idcode(device), 8);
    std::string package;
    const int pkg = static_cast<int>(device->get_pkg_type());
    if (pkg >= 1 && pkg <= 19)
        package = pgmio_lower(dstr_get_user_string(device->get_pkg_type()));
    const std::string folder = gen_get_device_db_fullpath();
    // Types outside 1 to 19 leave the package text empty, which plain_file_name would refuse. The
    // added "x" lets an empty package through while separators are still caught.
    if (!plain_file_name(pcf) || !plain_file_name(package + "x"))
    {
        path.clear();
        return false;
    }
    path = suite_path_in_folder(folder, "programmer/" + head + "_" + package + std::to_string(device->get_n_pins()) +
                                            "_pof_speedmode.sof");
    if (!FIO_FILE_SYSTEM::exists(path))
        path = suite_path_in_folder(folder, "programmer/" + head + "_pof_speedmode.sof");
    return FIO_FILE_SYSTEM::exists(path);
}

// Writes the image out for the device or, with use_sec, for its first flash. With write_clamp the
// current pin settings are stored in the image first, so the call can change m_bitfield as well as
// the file.
bool PGM_CHAIN_ELEMENT::write_pof(bool write_clamp, FIO_PATH path, bool use_sec)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != NULL");
    const ZUR_UROICE* device = use_sec ? get_sec_device(0) : m_device;
    if (device == nullptr)
    {
        // The flash named in the image is not in the catalogue.
        const PGMIO_SEC_BITFIELD* named = m_bitfield->get_sec_bitfield();
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_UNSUPPORTED_DEVICE(named != nullptr ? named->get_device_name() : ""));
        msg->post();
        return false;
    }
    const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    const bool sfl_sec = sec != nullptr && sec->is_sfl();
    PGMIO_POFIO writer(device, sfl_sec ? "jic" : "pof");
    std::string name = device->get_name();
    // For a PFL or NAND-style setup the CFI name is converted first, and the test below then sees
    // the converted name. In both places the last character is replaced, not appended to.
    if (!write_clamp && use_sec && (m_has_npfl_child || m_npfl_ip_present) && pgmio_contains(name, "CFI") &&
        !sfl_sec)
    {
        name = convert_cfi_name_to_nand(name);
        if (!name.empty())
            name.back() = 'b';
    }
    if (pgmio_contains(name, "CFI_") && !name.empty())
        name.back() = 'b';
    if (write_clamp && m_jtag_bsr != nullptr)
    {
        std::string clamp;
        // The string starts with the default setting and gains ";" and a tag for each cell that
        // has a user name. Cells without one are skipped and stay covered by the default.
        clamp.push_back(m_jtag_bsr->get_default_bsr_setting());
        for (unsigned i = 0; i < m_jtag_bsr->n_bsr_cells(); ++i)
        {
            const char* user = m_jtag_bsr->get_user_name(i);
            if (user == nullptr || *user == '\0')
                continue;
            clamp += ";" + PGMIO_BITFIELD::format_clamp_tag_string(m_jtag_bsr->get_pin_name(i), user,
                                                                   m_jtag_bsr->get_bsr_setting(i),
                                                                   !m_jtag_bsr->get_is_editable(i));
        }
        m_bitfield->set_clamp_vector(clamp);
    }
    // An empty path writes back to the element's own file.
    return writer.write_pof_file(path.fullpath().empty() ? m_path : path, m_bitfield, name, nullptr, nullptr, nullptr,
                                 nullptr, 0, use_sec, false, get_asc_mode_info());
}
