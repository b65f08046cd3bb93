// Group-B calculator, logic elements: the lcell_comb visits with their state fill, the LE
// mux-loading count and the LAB queries.
#include <cctype>
#include <string>

#include "acf_manager.h"
#include "cdb_chip_db_entry.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_info_manager.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_hulm_util_common.h"
#include "tis_zeroed.h"

namespace
{
constexpr int LCELL_COMB_NODE = 96;
constexpr int COMBOUT = 9;
constexpr int DATAD = 15;
constexpr int DATAE = 16;
constexpr int FRACTURED_SETTING = 98;
constexpr int EXTENDED_LUT_BIT = 44;
constexpr int LUTAB_SLOWDOWN_OPTION = 1010;
constexpr int OPTION_DEFAULTS_FAMILY = 62;
constexpr int MLAB_ELEMENT = 603;
constexpr int PLAIN_LAB_ELEMENT = 605;
constexpr int MEMORY_LAB_ELEMENT = 606;
constexpr unsigned NO_LOCATION = 0xFFFFFFFFu;

bool is_on_ignoring_case(const std::string& text)
{
    return text.size() == 2 && std::tolower(static_cast<unsigned char>(text[0])) == 'o' &&
           std::tolower(static_cast<unsigned char>(text[1])) == 'n';
}

// The routing graph of the current device, its placement loaded.
DYGR_DIE_INFO* placed_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* dev_die_info = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO* die = dev_die_info != nullptr ? dev_die_info->get_dygr_die_info() : nullptr;
    if (die == nullptr)
        TIS_INTERNAL_ERROR("dev_die_info != 0");
    if (!die->is_data_loaded(DYGR_DATA_PLACE))
        die->load_data(DYGR_DATA_PLACE, "");
    return die;
}
}  // namespace

// --- Visits ------------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_lcell_comb(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_LCELL_COMB_UTIL>();
    set_lcell_comb_state(util, atom);
    annotate(atom, util, TIS_GORSE_LCELL_COMB_UTIL_ENUM,
             m_dtm_root_node->get_node(util->get_speed(), tis_node_enum(LCELL_COMB_NODE)),
             {"LCELL_COMB", "le_comb_dtm_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_lcell_comb(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    TIS_GORSE_LCELL_COMB_UTIL* util = tis_create_zeroed<TIS_GGX_LCELL_COMB_UTIL>();
    set_lcell_comb_state(util, atom);
    annotate(atom, util, TIS_GGX_LCELL_COMB_UTIL_ENUM,
             m_dtm_root_node->get_node(util->get_speed(), tis_node_enum(LCELL_COMB_NODE)),
             {"LCELL_COMB", "le_comb_dtm_node"});
}

// --- State fill --------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::set_lcell_comb_state(TIS_GORSE_LCELL_COMB_UTIL* util, CDB_ATOM_NODE* atom) const
{
    util->set_is_datad_reg_feedback(is_lcell_comb_datad_reg_feedback(atom));
    util->set_is_datae_reg_feedback(is_lcell_comb_datae_reg_feedback(atom));
    util->set_is_datad_lut_cascade(is_lcell_comb_datad_lut_cascade(atom));
    util->set_is_fractured_mode(is_lcell_comb_fractured(atom));
    util->set_output_chain_mode(
        static_cast<DTM_ENUM>(TIS_COMMON_UTIL::get_chain_crossing_enum_of_fanout(atom, m_use_placement)));
    util->set_extended_lut(is_lcell_comb_extended_lut(atom));
    DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(PLAIN_LAB_ELEMENT);
    DTM_NODE_ENUM speed = tis_node_enum(161);
    int ble_index = 0;
    get_lab_physical_location_information(atom, element, speed, ble_index);
    util->set_dev_element(element);
    util->set_speed(speed);
    util->set_ble_index(ble_index);
    util->set_mux_loading(get_mux_loading(atom));
    util->set_lutab_slowdown(get_lutab_slowdown());
    util->set_manager(m_manager);
}

bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_datad_reg_feedback(CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATAD), atom);
    return source != nullptr && source->is_ff();
}

bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_datae_reg_feedback(CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATAE), atom);
    return source != nullptr && source->is_ff();
}

bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_datad_lut_cascade(CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATAD), atom);
    return source != nullptr && source->is_lcell_comb();
}

bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_fractured(CDB_ATOM_NODE* atom) const
{
    bool fractured = false;
    return m_cga_interface != nullptr &&
           m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(FRACTURED_SETTING), &fractured) &&
           fractured;
}

bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_extended_lut(CDB_ATOM_NODE* atom) const
{
    return m_use_placement && atom->test_bit(EXTENDED_LUT_BIT);
}

// --- LAB queries -------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_GORSE_ATOM_CALCULATOR::get_lab_atom_speed(CDB_ATOM_NODE* atom) const
{
    const DTM_NODE_ENUM speed = m_info_manager->get_vbb_speed_of_atom(atom);
    return speed == DTM_NODE_NONE ? tis_node_enum(161) : speed;
}

void TIS_GORSE_ATOM_CALCULATOR::get_lab_physical_location_information(CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM& element,
                                                                      DTM_NODE_ENUM& speed, int& ble_index) const
{
    element = static_cast<DEV_ELEMENT_ENUM>(PLAIN_LAB_ELEMENT);
    speed = get_lab_atom_speed(atom);
    ble_index = 0;
    if (!m_use_placement)
        return;
    const int location_index = atom->get_location_index();
    if (location_index != -1)
    {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
        if (die_info == nullptr)
            TIS_INTERNAL_ERROR("dev_die_info != 0");
        const int kind = die_info->get_element_enum(static_cast<unsigned>(location_index));
        if (kind == MEMORY_LAB_ELEMENT || kind == MLAB_ELEMENT)
            element = static_cast<DEV_ELEMENT_ENUM>(MEMORY_LAB_ELEMENT);
    }
    int x = 0, y = 0, z = 0;
    if (TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z))
        ble_index = (z / 2) % 2;
}

// --- LE mux loading ----------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::add_le_mux_loading(CDB_ATOM_NODE* atom)
{
    TIS_ASSERT(atom != nullptr);
    if (!atom->is_lcell_comb())
        TIS_INTERNAL_ERROR("atom_node->is_lcell_comb()");
    const CDB_ATOM_OTERM* combout = atom->get_output_term_by_type(tis_out(COMBOUT), 0);
    if (combout == nullptr || combout->get_number_of_fanout(1) <= 0)
        return;
    const unsigned key = get_ble0_global_id(atom);
    if (key == NO_LOCATION)
        return;
    ++m_le_mux_loading_counts[key];
}

unsigned TIS_GORSE_ATOM_CALCULATOR::get_ble0_global_id(CDB_ATOM_NODE* atom) const
{
    const int location_index = atom->get_location_index();
    if (location_index == -1)
        return NO_LOCATION;
    const DYGR_DIE_INFO* die = placed_die();
    DEV_LOCATION location;
    if (!die->get_location(location_index, location))
        return NO_LOCATION;
    const int sub_location = location.get_data(DEV_LOCATION_Z);
    return static_cast<unsigned>(die->get_place_info()->get_global_id(
        static_cast<DEV_ELEMENT_ENUM>(0), location.get_data(DEV_LOCATION_X), location.get_data(DEV_LOCATION_Y),
        sub_location / 4 * 4));
}

int TIS_GORSE_ATOM_CALCULATOR::get_mux_loading(CDB_ATOM_NODE* atom) const
{
    if (!m_use_placement)
        return 2;
    const auto found = m_le_mux_loading_counts.find(get_ble0_global_id(atom));
    return found != m_le_mux_loading_counts.end() ? static_cast<int>(found->second) : 2;
}

// --- Project options ---------------------------------------------------------------------------

bool TIS_GORSE_ATOM_CALCULATOR::get_lutab_slowdown() const
{
    const HDB_CHIP* chip = m_chip_db_entry != nullptr ? m_chip_db_entry->get_chip() : nullptr;
    std::string text;
    if (chip != nullptr &&
        HDB_DERIVED_OPTION::get_single_option(LUTAB_SLOWDOWN_OPTION, HDB_INSTANCE_NAME(chip->get_name()), true, text))
    {
        // A text that reads as neither on nor off leaves the option off.
        bool on = false;
        return acf_read_bool_value(text, &on) && on;
    }
    const ACF_MANAGER* acf_mgr = ACF_MANAGER::get_acf_manager();
    if (acf_mgr == nullptr)
        TIS_INTERNAL_ERROR("acf_mgr != NULL");
    text.clear();
    if (!acf_mgr->get_default_value_text(static_cast<ACF_VARIABLE_TYPE_ENUM>(LUTAB_SLOWDOWN_OPTION), nullptr, false,
                                         OPTION_DEFAULTS_FAMILY, text))
        return false;
    return is_on_ignoring_case(text);
}
