// The chain element's JTAG side: security options, the JTAG-disabled test of the older CPLD
// families, the boundary-scan register built from the device database, the image's clamp
// settings and the instruction lookup with its clamp substitution.
#include "pgm_chain_element.h"

#include "cfg.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr int FAMILY_HULM = 14;
constexpr int FAMILY_QEVV = 41;
constexpr int FAMILY_GORSE = 55;
constexpr int FAMILY_HOLLERD = 57;
constexpr int CHAIN_ELEMENT_JTAG_FAMILY_QUILLSTOKE = 61;

// These families number their cells from the opposite end; get_jtag_bsr() mirrors the index for
// them and also gives the register a different polarity value.
bool reversed_family(int family)
{
    return family == FAMILY_QEVV || family == FAMILY_HOLLERD || family == CHAIN_ELEMENT_JTAG_FAMILY_QUILLSTOKE;
}

int find_part(int family, int pkg, unsigned n_pins, DEV_DEVICE_ENUM die)
{
    std::vector<int> parts;
    const std::string pins = std::to_string(n_pins);
    const char* family_text = dstr_get_user_string(DEV_FAMILY_ENUM(family));
    const char* pkg_text = dstr_get_user_string(DEV_PKG_ENUM(pkg));
    // The passes loosen the search step by step. The first two skip parts marked as having no data
    // files and differ in the flag given to the filter; the third accepts marked parts as well.
    // The first part on the wanted die wins, and DEV_PART_GENERIC means that none was found.
    for (int pass = 1; pass <= 3; ++pass)
    {
        if (!DEV_PART_MANAGER::filter_part_list(family_text, pkg_text, pins.c_str(), "ANY", pass == 1, false, parts))
            continue;
        for (int part : parts)
            if (DEV_PART_MANAGER::get_device_of(part) == die &&
                (pass == 3 || !DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_NO_DATA_FILES)))
                return part;
    }
    return DEV_PART_GENERIC;
}
}  // namespace

void PGM_CHAIN_ELEMENT::set_security(std::uint16_t value)
{
    // Without a bitfield the value is dropped silently.
    if (m_bitfield != nullptr)
        m_bitfield->set_security(value);
}

bool PGM_CHAIN_ELEMENT::is_jtag_disabled() const
{
    // Every missing precondition answers false, so false does not prove that JTAG is enabled.
    if (!is_kind(FIO_POF_EXT) || m_device == nullptr || m_bitfield == nullptr)
        return false;
    std::uint32_t back = 0;
    // The option bit sits at a fixed distance from the end of the image, and that distance depends
    // on the family.
    switch (static_cast<int>(m_device->get_user_family_type()))
    {
    case 35:
    case 37:
    case 38: back = 33; break;
    case 36:
    case 39: back = 17; break;
    default: return false;
    }
    const std::uint32_t bits = m_bitfield->get_bit_size();
    // Without this test the unsigned subtraction below would wrap for an image shorter than the
    // distance.
    if (bits < back)
        return false;
    // An image of 1000 bits with a distance of 33 gives bit 967, which is bit 7 of byte 120. A
    // cleared bit means disabled.
    const std::uint32_t b = bits - back;
    const unsigned char* data = m_bitfield->get_base_address();
    if (data == nullptr || b / 8 >= m_bitfield->get_byte_size())
        return false;
    return ((data[b / 8] >> (b % 8)) & 1) == 0;
}

PGM_JTAG_BSR* PGM_CHAIN_ELEMENT::get_jtag_bsr()
{
    // The register is built once and then shared; the element owns it until clear_jtag_bsr(). A
    // null result is not remembered, so a later call searches again.
    if (m_jtag_bsr != nullptr || m_device == nullptr)
        return m_jtag_bsr;
    const int family = static_cast<int>(m_device->get_user_family_type());
    const int pkg = static_cast<int>(m_device->get_pkg_type());
    const unsigned n_pins = m_device->get_n_pins();
    const DEV_DEVICE_ENUM die = m_device->get_die_type();
    const bool valid_family = family >= 1 && family <= 61;
    // In the new representation the database counts cells from 1, otherwise from 0. The family
    // range is tested first, before the number is used as an enum value.
    const bool new_representation = valid_family &&
                                    DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ENUM(family),
                                                                      DEV_FAMILY_TRAIT_HAS_SPLIT_IO_SUPPORT) &&
                                    family != FAMILY_HULM && family != FAMILY_QEVV && family != FAMILY_GORSE;
    int part = DEV_PART_GENERIC;
    if (valid_family && pkg >= 1 && pkg <= 19 && n_pins != 0)
        part = find_part(family, pkg, n_pins, die);
    // No matching part means no register and no message; callers must cope with null.
    if (part == DEV_PART_GENERIC)
        return nullptr;

    DEV_DEVICE* model = DMGR_UTILITY::get_current_device();
    bool created = false;
    bool usable = false;
    if (model != nullptr)
    {
        // The current device is shared state that may describe another part. One with basic info
        // is reused only when die, package and pin count all agree with this element.
        const DEV_BASIC_INFO* basic = model->get_basic_info();
        const DEV_PKG_INFO* pkg_info = model->get_pkg_info();
        usable = basic == nullptr ||
                 (basic->get_device_enum() == die && pkg_info != nullptr &&
                  static_cast<int>(pkg_info->get_package_enum()) == pkg &&
                  static_cast<unsigned>(pkg_info->get_number_of_pins()) == n_pins);
    }
    if (!usable)
    {
        model = nullptr;
        if (DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ENUM(family), DEV_FAMILY_TRAIT_COMPILER_SUPPORT))
        {
            if (DEV_PART_MANAGER::device_pgm_basic_info_exist(DEV_PART_MANAGER::get_device_of(part)))
            {
                // The switch is global, so it is turned back on before a failed creation is
                // reported and, after a successful one, once the model has been destroyed at the
                // end of the method.
                DMGR_UTILITY::set_load_fdi_when_creating_device(false);
                if (!DMGR_UTILITY::create_device(part))
                {
                    DMGR_UTILITY::set_load_fdi_when_creating_device(true);
                    PGMIO_INTERNAL_ERROR("DMGR_UTILITY::create_device(part_enum)");
                }
                created = true;
                model = DMGR_UTILITY::get_current_device();
                if (model == nullptr)
                    PGMIO_INTERNAL_ERROR("device");
            }
            else if (!m_bsr_warning_posted)
            {
                // The flag limits the warning to one per element, since every later call that
                // finds no register comes through here again.
                m_bsr_warning_posted = true;
                std::unique_ptr<MSG_POST> msg(
                    msg_WPGMIO_DEVICE_DATABASE_NOT_INSTALL(dstr_get_user_string(DEV_FAMILY_ENUM(family))));
                if (msg)
                    msg->post();
            }
        }
    }
    if (model != nullptr)
    {
        const bool dump = cfg_is_on("pgmio_print_pin_info", false);
        const DEV_PAD_INFO* pad_info = model->get_pad_info();
        const DEV_PKG_INFO* pkg_info = model->get_pkg_info();
        if (pad_info == nullptr)
            PGMIO_INTERNAL_ERROR("pad_info");
        if (pkg_info == nullptr)
            PGMIO_INTERNAL_ERROR("pkg_info");
        const auto n_cells_item = DEV_PAD_INFO_INT_DATA_ENUM(5);
        if (pad_info->is_valid_int_enum(n_cells_item) && pad_info->get_int_data(n_cells_item) > 0)
        {
            const unsigned n_cells = static_cast<unsigned>(pad_info->get_int_data(n_cells_item));
            const unsigned char polarity = reversed_family(family) ? 2 : 0;
            m_jtag_bsr = new PGM_JTAG_BSR(n_cells, polarity, 0, 1, 2);
            if (dump)
                msg_local_debug(PGMIO_MODULE_TAG, 1,
                                "This is the debug TEXT for pin information\nn_bsr_cells: %u\nmask: %u\nTotal pins: %d\n"
                                "JTAG BSR Index is using %s representation. \n",
                                n_cells, unsigned(polarity), pkg_info->get_number_of_pins(),
                                new_representation ? "new" : "old");
            for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
            {
                const std::vector<int>& pads = pkg_info->get_list_of_pad_ids(pin);
                // A pin tied to no pad, or to several, has no single cell and is passed over as
                // normal. A null pad or an empty pin name ends the loop instead, leaving the
                // register with the cells named so far.
                if (pads.size() != 1)
                {
                    if (dump)
                        msg_local_debug(PGMIO_MODULE_TAG, 1, "Pin %d is skipped because the list size is not 1 \n",
                                        pin);
                    continue;
                }
                const DEV_PAD* pad = pad_info->get_pad(pads[0]);
                if (pad == nullptr)
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL("pad");
                    break;
                }
                const std::string& pin_name = pkg_info->get_pin_string_data(pin, DEV_PIN_STRING_DATA_ENUM(0));
                if (pin_name.empty())
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL("pin_name");
                    break;
                }
                const auto raw_item = DEV_PAD_INT_DATA_ENUM(3);
                if (!pad->is_valid_int_enum(raw_item))
                {
                    if (dump)
                        msg_local_debug(PGMIO_MODULE_TAG, 1, "The name of pin %d is: %s is not JTAG BSR compatible \n",
                                        pin, pin_name.c_str());
                    continue;
                }
                // Signed 64-bit arithmetic lets a bad value show up as negative instead of
                // wrapping to a large index.
                const long long raw = pad->get_int_data(raw_item);
                long long index = new_representation ? raw - 1 : raw;
                const long long before = index;
                // Mirroring comes after the shift to a zero base. With 100 cells, a raw value of
                // 10 becomes 9 in the new representation and then 90 when reversed; in the old one
                // it stays 10 and becomes 89.
                if (reversed_family(family))
                    index = static_cast<long long>(n_cells) - 1 - index;
                if (dump)
                    msg_local_debug(PGMIO_MODULE_TAG, 1,
                                    "The name of pin %d is: %s (JTAG BSR index: before is %lld and after is %lld)\n",
                                    pin, pin_name.c_str(), before, index);
                // Both ends need the test: a raw 0 in the new representation gives -1, which
                // mirroring turns into n_cells.
                if (index < 0 || index >= static_cast<long long>(n_cells))
                {
                    // The device data places this pad outside the register: the pin gets no cell.
                    PGMIO_INTERNAL_ERROR_NON_FATAL("jtag_bsr_index < n_bsr_cells");
                    continue;
                }
                const unsigned cell = static_cast<unsigned>(index);
                m_jtag_bsr->set_pin_name(cell, pin_name.c_str());
                const auto locked_item = DEV_PAD_BOOL_DATA_ENUM(66);
                // A pad without this item counts as unlocked, so its cell stays editable.
                const bool locked = pad->is_valid_bool_enum(locked_item) && pad->get_bool_data(locked_item);
                m_jtag_bsr->set_is_editable(cell, !locked);
            }
        }
        else if (dump)
            msg_local_debug(PGMIO_MODULE_TAG, 1, "Cant get the JTAG BSR count\n");
    }
    // Only a model created by this call is destroyed; one that was already current is left in
    // place for its other users.
    if (created)
    {
        DMGR_UTILITY::destroy_device();
        DMGR_UTILITY::set_load_fdi_when_creating_device(true);
    }
    return m_jtag_bsr;
}

void PGM_CHAIN_ELEMENT::clear_jtag_bsr()
{
    // Pointers handed out by get_jtag_bsr() become invalid here. Clearing the member makes the
    // next call build a fresh register.
    delete m_jtag_bsr;
    m_jtag_bsr = nullptr;
}

bool PGM_CHAIN_ELEMENT::init_jtag_bsr()
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != NULL");
    // Without a register there is nothing to set up, which counts as success. False is kept for
    // clamp data that does not fit the register or cannot be parsed.
    if (get_jtag_bsr() == nullptr)
        return true;
    const std::vector<std::string>& clamp = *m_bitfield->get_clamp_vector();
    // The first entry is the default setting and each later one describes a cell, hence one more
    // entry than there are cells at most.
    if (clamp.size() > static_cast<std::size_t>(m_jtag_bsr->n_bsr_cells()) + 1)
        return false;
    if (clamp.empty())
        return true;
    auto valid_setting = [](char c) {
        return c == '0' || c == '1' || c == 'S' || c == 's' || c == 'Z' || c == 'z';
    };
    // A default that is not exactly one character abandons the clamp data but still returns true,
    // before any setting has been changed.
    if (clamp[0].size() != 1)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Invalid default value for ISP Clamp data");
        return true;
    }
    if (!valid_setting(clamp[0][0]))
        return false;
    m_jtag_bsr->set_default_bsr_setting(clamp[0][0]);
    // Entries are applied as they are parsed, so a false return from a later entry leaves the
    // earlier ones in the register.
    for (std::size_t i = 1; i < clamp.size(); ++i)
    {
        const std::string& entry = clamp[i];
        // An entry reads pin, user name, setting, flag, with anything from the first semicolon of
        // the remainder ignored. The pin is cut from the front and the rest from the back, so a
        // user name may contain commas: A1,my,pin,Z,1; gives pin A1, name my,pin, setting Z and
        // flag 1.
        const std::size_t first_comma = entry.find(',');
        if (first_comma == std::string::npos)
            return false;
        const std::string pin_name = entry.substr(0, first_comma);
        const unsigned cell = m_jtag_bsr->get_bsr_index(pin_name.c_str());
        if (cell == PGM_JTAG_BSR::ILLEGAL_INDEX)
            return false;
        std::string rest = entry.substr(first_comma + 1);
        const std::size_t semicolon = rest.find(';');
        if (semicolon != std::string::npos)
            rest.resize(semicolon);
        const std::size_t last_comma = rest.rfind(',');
        if (last_comma == std::string::npos)
            return false;
        const std::string flag = rest.substr(last_comma + 1);
        rest.resize(last_comma);
        const std::size_t setting_comma = rest.rfind(',');
        // The comma after the user name is required even when the name is empty, as in A1,,Z,1.
        // The second test refuses an empty setting, which would otherwise be read past the end.
        if (setting_comma == std::string::npos || setting_comma + 1 >= rest.size())
            return false;
        const char setting = rest[setting_comma + 1];
        if (!valid_setting(setting))
            return false;
        const std::string user_name = rest.substr(0, setting_comma);
        // A flag of 1 marks a cell that the user may not change, as the writers store it.
        m_jtag_bsr->set_is_editable(cell, std::atoi(flag.c_str()) != 1);
        m_jtag_bsr->set_bsr_setting(cell, setting);
        m_jtag_bsr->set_user_name(cell, user_name.c_str());
    }
    return true;
}

const PGM_BIT_ARRAY* PGM_CHAIN_ELEMENT::instr(PGM_INSTR_NAME name) const
{
    PGM_INSTR_NAME slot = name;
    // Instruction 5 is replaced by 6 only when a register already exists, it uses the clamp and
    // bit 0x40 of the operation mask is set. The register is not built here, and m_device must not
    // be null.
    if (static_cast<int>(name) == 5 && m_jtag_bsr != nullptr && m_jtag_bsr->use_isp_clamp() &&
        (m_operation_mask & 0x40) != 0)
        slot = PGM_INSTR_NAME(6);
    return m_device->instr(slot);
}

void PGM_CHAIN_ELEMENT::set_isp_clamp_bsr_data(unsigned char* data, std::uint32_t n_bytes)
{
    if (data == nullptr || n_bytes == 0)
        PGMIO_INTERNAL_ERROR("data && size > 0");
    // A buffer of the same size is reused and overwritten; one of another size is replaced, so the
    // stored size matches the allocation.
    if (m_isp_clamp_bsr_data != nullptr && m_isp_clamp_bsr_n_bytes != n_bytes)
    {
        delete[] m_isp_clamp_bsr_data;
        m_isp_clamp_bsr_data = nullptr;
    }
    if (m_isp_clamp_bsr_data == nullptr)
    {
        m_isp_clamp_bsr_data = new unsigned char[n_bytes]();
        m_isp_clamp_bsr_n_bytes = n_bytes;
    }
    // The bytes are copied, so the caller keeps ownership of `data` and may free it after the
    // call.
    std::memcpy(m_isp_clamp_bsr_data, data, n_bytes);
}
