// Group-B calculator, logic elements: the lcell_comb, register and LUT RAM visits with their
// state fills, the LE mux-loading count, the LAB queries and the LAB-input types.
#include <memory>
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
#include "cdb_re_netlist.h"
#include "cut_atom_io.h"
#include "mem.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_hulm_util_common.h"
#include "tis_zeroed.h"

namespace
{
// Builds a timing util for a visited logic cell, register or LUT RAM, fills it from the netlist,
// the placement and the project settings, and attaches it to a node under m_dtm_root_node. A visit
// checks its arguments, runs the matching state fill, then uses the filled speed or register kind
// to pick the node, so the fill must come first. IO registers take a longer path through a cloned
// timing tree. The logic cell fill reads m_le_mux_loading_counts, which add_le_mux_loading builds
// up atom by atom, so counting has to be finished before those visits. With m_use_placement off,
// that fill uses fixed location and loading values.
constexpr int LCELL_COMB_NODE = 96;
constexpr int GORSE_LE_ATOM_CALCULATOR_COMBOUT = 9;
constexpr int DATAD = 15;
constexpr int DATAE = 16;
constexpr int FRACTURED_SETTING = 98;
constexpr int EXTENDED_LUT_BIT = 44;
constexpr int LUTAB_SLOWDOWN_OPTION = 1010;
constexpr int OPTION_DEFAULTS_FAMILY = 62;
constexpr int MLAB_ELEMENT = 603;
constexpr int GORSE_LE_ATOM_CALCULATOR_PLAIN_LAB_ELEMENT = 605;
constexpr int GORSE_LE_ATOM_CALCULATOR_MEMORY_LAB_ELEMENT = 606;
// Stands for "no global id" in get_ble0_global_id. It is the unsigned form of -1, so a real id
// must not take this value.
constexpr unsigned NO_LOCATION = 0xFFFFFFFFu;

// Accepts exactly two characters, so "On" passes while "on " with a trailing blank does not. The
// casts to unsigned char are needed because tolower is undefined for negative char values.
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
    // Placement data is loaded on demand, so the first caller pays for the load and later callers
    // find it present.
    if (!die->is_data_loaded(DYGR_DATA_PLACE))
        die->load_data(DYGR_DATA_PLACE, "");
    return die;
}
}  // namespace

// --- Visits ------------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_lcell_comb(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_LCELL_COMB_UTIL> held_util(tis_create_zeroed<TIS_GORSE_LCELL_COMB_UTIL>());
    // The plain pointer stays valid after release() below. The arguments of annotate may be
    // evaluated in either order, so reading the speed through held_util there could dereference an
    // already emptied pointer.
    auto* util = held_util.get();
    set_lcell_comb_state(util, atom);
    annotate(atom, held_util.release(), TIS_GORSE_LCELL_COMB_UTIL_ENUM,
             m_dtm_root_node->get_node(util->get_speed(), tis_node_enum(LCELL_COMB_NODE)),
             {"LCELL_COMB", "le_comb_dtm_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_lcell_comb(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // The derived util is handled through its base type so that both styles share
    // set_lcell_comb_state. Only the created type and the util enum differ from the gorse visit;
    // the timing node is the same.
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
    // These three starting values do not survive: get_lab_physical_location_information assigns
    // element, speed and index before its first early return.
    DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(GORSE_LE_ATOM_CALCULATOR_PLAIN_LAB_ELEMENT);
    DTM_NODE_ENUM speed = tis_node_enum(161);
    int ble_index = 0;
    get_lab_physical_location_information(atom, element, speed, ble_index);
    util->set_dev_element(element);
    util->set_speed(speed);
    util->set_ble_index(ble_index);
    // Reads the counts gathered by add_le_mux_loading. An LE whose cells have not been counted yet
    // would silently get the default loading of 2.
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

// Looks at the same DATAD source as is_lcell_comb_datad_reg_feedback but asks for a logic cell
// instead of a register. An unrouted input has no source and gives false in both.
bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_datad_lut_cascade(CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATAD), atom);
    return source != nullptr && source->is_lcell_comb();
}

// The order of the tests matters: the interface must exist before it is asked, and the value
// counts only when the lookup succeeded. A setting that cannot be read therefore means not
// fractured.
bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_fractured(CDB_ATOM_NODE* atom) const
{
    bool fractured = false;
    return m_cga_interface != nullptr &&
           m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(FRACTURED_SETTING), &fractured) &&
           fractured;
}

// Without placement the bit is not consulted and the cell is reported as not extended.
bool TIS_GORSE_ATOM_CALCULATOR::is_lcell_comb_extended_lut(CDB_ATOM_NODE* atom) const
{
    return m_use_placement && atom->test_bit(EXTENDED_LUT_BIT);
}

// --- LAB queries -------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_GORSE_ATOM_CALCULATOR::get_lab_atom_speed(CDB_ATOM_NODE* atom) const
{
    const DTM_NODE_ENUM speed = m_info_manager->get_vbb_speed_of_atom(atom);
    // An atom without a speed of its own falls back to node 161, so callers can use the result
    // directly as a key into the timing tree.
    return speed == DTM_NODE_NONE ? tis_node_enum(161) : speed;
}

// Sets all three outputs before looking at the placement, so a caller gets usable values on each
// return: the plain LAB element, the atom's speed and index 0. Placement can then refine the
// element and the index, but not the speed.
void TIS_GORSE_ATOM_CALCULATOR::get_lab_physical_location_information(CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM& element,
                                                                      DTM_NODE_ENUM& speed, int& ble_index) const
{
    element = static_cast<DEV_ELEMENT_ENUM>(GORSE_LE_ATOM_CALCULATOR_PLAIN_LAB_ELEMENT);
    speed = get_lab_atom_speed(atom);
    ble_index = 0;
    if (!m_use_placement)
        return;
    const int location_index = atom->get_location_index();
    // An atom with no location index keeps the plain LAB element. The coordinates are still tried
    // below, since they come from a separate lookup.
    if (location_index != -1)
    {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
        if (die_info == nullptr)
            TIS_INTERNAL_ERROR("dev_die_info != 0");
        const int kind = die_info->get_element_enum(static_cast<unsigned>(location_index));
        // Both memory element kinds, 603 and 606, are reported as 606, so code reading the util
        // has one memory value to test for.
        if (kind == GORSE_LE_ATOM_CALCULATOR_MEMORY_LAB_ELEMENT || kind == MLAB_ELEMENT)
            element = static_cast<DEV_ELEMENT_ENUM>(GORSE_LE_ATOM_CALCULATOR_MEMORY_LAB_ELEMENT);
    }
    int x = 0, y = 0, z = 0;
    // Two neighbouring z values share a BLE and two BLEs form a group of four. For example z = 5
    // gives 5 / 2 = 2 and index 0, while z = 6 gives 3 and index 1. If the lookup fails the index
    // stays 0.
    if (TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z))
        ble_index = (z / 2) % 2;
}

// --- LE mux loading ----------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::add_le_mux_loading(CDB_ATOM_NODE* atom)
{
    TIS_ASSERT(atom != nullptr);
    if (!atom->is_lcell_comb())
        TIS_INTERNAL_ERROR("atom_node->is_lcell_comb()");
    const CDB_ATOM_OTERM* combout = atom->get_output_term_by_type(tis_out(GORSE_LE_ATOM_CALCULATOR_COMBOUT), 0);
    // Cells whose combout is missing or drives nothing add no load, so an LE made up of such cells
    // has no entry in the map and later reads as the default.
    if (combout == nullptr || combout->get_number_of_fanout(1) <= 0)
        return;
    const unsigned key = get_ble0_global_id(atom);
    if (key == NO_LOCATION)
        return;
    // A key seen for the first time starts from zero, so the first counted cell makes it 1.
    // Calling this twice for one atom counts it twice.
    ++m_le_mux_loading_counts[key];
}

// Maps an atom to the id of the first sub-location in its group of four, so that cells of one LE
// share a map key. Returns NO_LOCATION when the atom is unplaced or its location cannot be
// resolved. Counting and lookup both go through here and must keep using the same rounding.
unsigned TIS_GORSE_ATOM_CALCULATOR::get_ble0_global_id(CDB_ATOM_NODE* atom) const
{
    const int location_index = atom->get_location_index();
    if (location_index == -1)
        return NO_LOCATION;
    // Fetched after the unplaced test, so an atom without a location does not trigger loading of
    // the placement data.
    const DYGR_DIE_INFO* die = placed_die();
    DEV_LOCATION location;
    if (!die->get_location(location_index, location))
        return NO_LOCATION;
    // Integer division rounds down to a multiple of four: sub-locations 4 to 7 become 4, so a cell
    // at 6 and one at 5 yield the same id.
    const int sub_location = location.get_data(DEV_LOCATION_Z);
    return static_cast<unsigned>(die->get_place_info()->get_global_id(
        static_cast<DEV_ELEMENT_ENUM>(0), location.get_data(DEV_LOCATION_X), location.get_data(DEV_LOCATION_Y),
        sub_location / 4 * 4));
}

// Returns the number of cells counted for the atom's LE, or 2 when placement is off or the LE has
// no count. The default applies only to a missing entry: one counted cell gives 1, below the
// default. An unplaced atom also gets 2, because add_le_mux_loading does not store under
// NO_LOCATION.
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
    return is_project_option_on(LUTAB_SLOWDOWN_OPTION);
}

// Asks the chip's derived options first and uses the family default only when there is no chip or
// that lookup fails. A value found for the chip is final, even if its text cannot be read as a
// boolean.
bool TIS_GORSE_ATOM_CALCULATOR::is_project_option_on(int option) const
{
    const HDB_CHIP* chip = m_chip_db_entry != nullptr ? m_chip_db_entry->get_chip() : nullptr;
    std::string text;
    if (chip != nullptr && HDB_DERIVED_OPTION::get_single_option(option, HDB_INSTANCE_NAME(chip->get_name()), true, text))
    {
        // A text that reads as neither on nor off leaves the option off.
        bool on = false;
        return acf_read_bool_value(text, &on) && on;
    }
    const ACF_MANAGER* acf_mgr = ACF_MANAGER::get_acf_manager();
    if (acf_mgr == nullptr)
        TIS_INTERNAL_ERROR("acf_mgr != NULL");
    // Drops whatever the failed chip lookup may have left in the string before it is used again
    // for the default.
    text.clear();
    if (!acf_mgr->get_default_value_text(static_cast<ACF_VARIABLE_TYPE_ENUM>(option), nullptr, false,
                                         OPTION_DEFAULTS_FAMILY, text))
        return false;
    // The default is matched more strictly than the chip's value: nothing but "on" in some letter
    // case counts, so a default text such as "1" leaves the option off.
    return is_on_ignoring_case(text);
}

// --- Registers ---------------------------------------------------------------------------------

namespace
{
// Physical implementation numbers that select the path of a register. 392 and 394 take the LAB
// path, the others the IO path. 398 and 399 map to the same output-enable kind, but 399 ends its
// visit without a timing node.
constexpr int LE_FF_ATOM = 392;
constexpr int LUT_FF_ATOM = 394;
constexpr int IO_INPUT_FF_ATOM = 396;
constexpr int IO_OUTPUT_FF_ATOM = 397;
constexpr int IO_OE_FF_ATOM = 398;
constexpr int IO_OE_FF_UNTIMED_ATOM = 399;
constexpr int IO_RESYNC_FF_ATOM = 556;

// The LAB input number of a routed input of the atom; -1 when the input is not routed or the
// routing database does not number it.
int routed_leim_number(const CDB_ATOM_NODE* atom, const CDB_RE_NETLIST* re_netlist, int port)
{
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(tis_in(port), 0);
    // The three causes of -1 are not told apart. Callers must allow for it before treating the
    // result as an index.
    if (iterm == nullptr || (iterm->get_flags() & CDB_ATOM_ITERM_ROUTED) == 0 || re_netlist == nullptr)
        return -1;
    return re_netlist->get_leim_number_for_iterm(iterm);
}
}  // namespace

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_ff(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_FF_UTIL>();
    // Must run before the branches below, which read the implementation, speed and IO type back
    // from the util.
    set_ff_state(util, atom);
    // A register's kind is where it is placed: its physical implementation.
    const int type = atom->get_physical_implementation();
    if (type == LE_FF_ATOM || type == LUT_FF_ATOM)
    {
        util->set_dtm_root_node(m_dtm_root_node);
        // LUT registers use node 158 and LE registers 97, both looked up under the LAB speed set
        // by set_ff_state.
        const int kind = util->get_phys_impl() == TIS_GORSE_FF_PHYS_LUT_FF ? 158 : 97;
        annotate(atom, util, TIS_GORSE_FF_UTIL_ENUM, m_dtm_root_node->get_node(util->get_speed(), tis_node_enum(kind)),
                 {"FF", "le_ff_dtm_node"});
        return;
    }
    // Tried before the IO timing tree is cloned, so a match ends the visit without that work.
    if (reuse_equal_util(atom, util, TIS_GORSE_FF_UTIL_ENUM))
        return;
    // This kind has passed through set_ff_state, including its IO type lookup, but gets no node.
    // The util has not been handed on at this point, so it is deleted here.
    if (type == IO_OE_FF_UNTIMED_ATOM)
    {
        delete util;
        return;
    }
    DTM_NODE_ENUM kind = DTM_NODE_NONE;
    // LE and LUT registers have already returned, so the four IO kinds are what is expected here
    // and anything else is an internal error.
    switch (util->get_phys_impl())
    {
    case TIS_GORSE_FF_PHYS_IO_IN:
        kind = tis_node_enum(165);
        break;
    case TIS_GORSE_FF_PHYS_IO_OUT:
        kind = tis_node_enum(166);
        break;
    case TIS_GORSE_FF_PHYS_IO_OE:
        kind = tis_node_enum(167);
        break;
    case TIS_GORSE_FF_PHYS_IO_RESYNC:
        kind = tis_node_enum(259);
        break;
    default:
        TIS_INTERNAL_ERROR("Invalid IO mode");
    }
    const DTM_NODE_ENUM side = util->get_io_type();
    // The path runs from node 8 through the IO type and node 29 to the register kind. An IO type
    // without such a branch stops the visit with an internal error.
    DTM_NODE* block = m_dtm_root_node->get_node(tis_node_enum(8), side, tis_node_enum(29), kind);
    if (block == nullptr)
        TIS_INTERNAL_ERROR("Can't find the IO_FF timing node");
    // The steps below work on a clone rather than on the block found in the root tree, which other
    // atoms with the same IO type and kind look up as well.
    DTM_NODE* io_ff_dtm_node = block->clone(MEM_MANAGER::get_default_segment(), true, false);
    TIS_ASSERT(io_ff_dtm_node != 0);
    if (!io_ff_dtm_node->link_clone(block))
        TIS_INTERNAL_ERROR("io_ff_dtm_node->link_clone(top_level_block_dtm_node)");
    // Input registers take their extra transitions from the node of the whole IO type, while
    // output and output-enable registers take them from the one for their own kind, and skip the
    // step if it is absent. Resync registers get neither.
    if (type == IO_INPUT_FF_ATOM)
        TIS_COMMON_UTIL::clone_link_add_transition_nodes(
            io_ff_dtm_node, m_dtm_root_node->get_node(tis_node_enum(8), side), tis_node_enum(56));
    else if (type == IO_OUTPUT_FF_ATOM || type == IO_OE_FF_ATOM)
    {
        if (DTM_NODE* register_node = m_dtm_root_node->get_node(tis_node_enum(8), side, kind))
            TIS_COMMON_UTIL::clone_link_add_transition_nodes(io_ff_dtm_node, register_node, tis_node_enum(56));
    }
    DTM_NODE* min = io_ff_dtm_node->get_node(tis_node_enum(170));
    if (min == nullptr)
        TIS_INTERNAL_ERROR("Can't find the IO_FF MIN timing tree");
    // The transitions are calculated twice, first on the MIN subtree and then on the full tree.
    // The order matters for the end state: the util must finish pointing at io_ff_dtm_node, the
    // same node that is registered with it below.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(io_ff_dtm_node);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    add_util_and_timing_node(util, TIS_GORSE_FF_UTIL_ENUM, io_ff_dtm_node, atom);
}

void TIS_GORSE_ATOM_CALCULATOR::set_ff_state(TIS_GORSE_FF_UTIL* util, CDB_ATOM_NODE* atom) const
{
    // A register's kind is where it is placed: its physical implementation.
    const int type = atom->get_physical_implementation();
    TIS_GORSE_FF_PHYS_IMPL impl = TIS_GORSE_FF_PHYS_NONE;
    switch (type)
    {
    case LE_FF_ATOM:
        impl = TIS_GORSE_FF_PHYS_LE_FF;
        break;
    case LUT_FF_ATOM:
        impl = TIS_GORSE_FF_PHYS_LUT_FF;
        break;
    case IO_INPUT_FF_ATOM:
        impl = TIS_GORSE_FF_PHYS_IO_IN;
        break;
    case IO_OUTPUT_FF_ATOM:
        impl = TIS_GORSE_FF_PHYS_IO_OUT;
        break;
    case IO_OE_FF_ATOM:
    case IO_OE_FF_UNTIMED_ATOM:
        impl = TIS_GORSE_FF_PHYS_IO_OE;
        break;
    case IO_RESYNC_FF_ATOM:
        impl = TIS_GORSE_FF_PHYS_IO_RESYNC;
        break;
    default:
        tis_debug_printf("FF Atom (ID: %d) has invalid physical implemenation (%d)", atom->get_id(), type);
        TIS_INTERNAL_ERROR("Invalid Physical Implementation of the GORSE_FF atom");
    }
    // Relies on the order of the enumerators: the IO kinds must compare at or above
    // TIS_GORSE_FF_PHYS_IO_IN and the LE and LUT kinds below it. A new LAB kind added after that
    // point would wrongly be given an IO mode.
    util->set_io_type(impl >= TIS_GORSE_FF_PHYS_IO_IN ? get_io_mode(atom) : DTM_NODE_NONE);
    // This mode stands for LUT and IO registers, since only the LE branch below changes it.
    TIS_GORSE_FF_INPUT_MODE mode = TIS_GORSE_FF_INPUT_COMBOUT;

    if (type == LE_FF_ATOM)
    {
        const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(20), atom);
        const CDB_CHIP_DB_ENTRY* chip = atom->get_chip_db_entry();
        // Port 32 supplies the packed mode, while the source fetched above belongs to port 20.
        const int leim = routed_leim_number(atom, chip != nullptr ? chip->get_re_netlist() : nullptr, 32);
        // LAB inputs repeat in groups of eight, so the remainder gives the input type: number 14
        // leaves 6, which is F1. An unrouted input gives -1, and -1 % 8 is -1 in C++, so it falls
        // to the default and keeps COMBOUT, as do remainders 2 to 5.
        switch (leim % 8)
        {
        case 0:
            mode = leim >= 0 ? TIS_GORSE_FF_INPUT_PACKED_F0 : mode;
            break;
        case 1:
            mode = TIS_GORSE_FF_INPUT_PACKED_E0;
            break;
        case 6:
            mode = TIS_GORSE_FF_INPUT_PACKED_F1;
            break;
        case 7:
            mode = TIS_GORSE_FF_INPUT_PACKED_E1;
            break;
        default:
            break;
        }
        // A register or logic cell on port 20 overrides the packed mode just chosen. Without such
        // a source the packed mode stands.
        if (source != nullptr && source->is_ff())
        {
            int x = 0, y = 0, z = 0, source_x = 0, source_y = 0, source_z = 0;
            TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z);
            TIS_COMMON_UTIL::get_atom_location(source, &source_x, &source_y, &source_z);
            if (x != source_x || y != source_y)
                TIS_INTERNAL_ERROR("Inter LAB Register cascasde is not supported");
            // Must be tested before the general rule, because 21 - 19 is also 2 and would
            // otherwise be taken as a cascade without the LCB. A step from z = 5 to z = 7 is the
            // plain case; other distances, including backward ones, count as LUTREG.
            if (source_z == 19 && z == 21)
                mode = TIS_GORSE_FF_INPUT_REG_CASC_THRU_LCB;
            else if (z - source_z == 2)
                mode = TIS_GORSE_FF_INPUT_REG_CASC_NO_LCB;
            else
                mode = TIS_GORSE_FF_INPUT_LUTREG;
        }
        else if (source != nullptr && source->is_lcell_comb())
        {
            const CDB_ATOM_ITERM* data_in = atom->get_input_term_by_type(tis_in(20), 0);
            const CDB_ATOM_OTERM* output = data_in != nullptr ? data_in->get_source() : nullptr;
            if (output == nullptr)
                TIS_INTERNAL_ERROR("DATAIN of FF is not connected");
            // The cell's output port decides between the two modes: 9 is the combinational output
            // and 8 the sum. A connection from another port is an internal error.
            if (output->is_used_as(tis_out(9)))
                mode = TIS_GORSE_FF_INPUT_COMBOUT;
            else if (output->is_used_as(tis_out(8)))
                mode = TIS_GORSE_FF_INPUT_SUMOUT;
            else
                TIS_INTERNAL_ERROR("Unknown FF source");
        }
        util->set_speed(get_lab_atom_speed(atom));
    }
    else if (type == LUT_FF_ATOM)
    {
        util->set_speed(get_lab_atom_speed(atom));
        auto routed = [&](int port) {
            const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(tis_in(port), 0);
            return iterm != nullptr && (iterm->get_flags() & CDB_ATOM_ITERM_ROUTED) != 0;
        };
        // Port 20 is looked at first, and port 30 matters only if 20 is unrouted. swap_type holds
        // the LAB input type that would mean the inputs are swapped: F1 for port 20, DC1 for port
        // 30.
        int port = -1;
        TIS_ALE_LEIM_TYPE swap_type = TIS_ALE_LEIM_NONE;
        if (routed(20))
        {
            port = 20;
            swap_type = TIS_ALE_LEIM_F1;
        }
        else if (routed(30))
        {
            port = 30;
            swap_type = TIS_ALE_LEIM_DC1;
        }
        if (port != -1)
        {
            const CDB_RE_NETLIST* re_netlist = m_chip_db_entry != nullptr ? m_chip_db_entry->get_re_netlist() : nullptr;
            TIS_ASSERT(re_netlist != 0);
            const int leim = routed_leim_number(atom, re_netlist, port);
            // An input the routing database does not number leaves the swap flag untouched. The
            // test also keeps -1 away from translate_fitter_leim_numbering, which asserts on
            // negative numbers.
            if (leim != -1)
            {
                const TIS_ALE_LEIM_TYPE leim_type = translate_fitter_leim_numbering(leim);
                TIS_ASSERT(leim_type != TIS_ALE_LEIM_NONE);
                TIS_ASSERT(leim_type == TIS_ALE_LEIM_F1 || leim_type == TIS_ALE_LEIM_DC1);
                // For port 20, number 14 translates to F1 and sets the swap, while number 12
                // translates to DC1 and does not. For port 30 the outcome is reversed.
                if (leim_type == swap_type)
                    util->set_swap_lutreg_inputs(true);
            }
        }
    }
    else if (type == IO_INPUT_FF_ATOM)
    {
        const CDB_ATOM_NODE* pad = m_io_util != nullptr ? m_io_util->get_pad_from_io_ff(atom, true) : nullptr;
        if (pad == nullptr)
            TIS_INTERNAL_ERROR("Couldn't find the pad for this FF");
        const CGA_INTERFACE* cga = cga_current_interface();
        // The settings are read from the pad, not from the register. One that cannot be read is
        // skipped, leaving that entry of the util as it was created.
        for (int setting : {150, 294, 17})
        {
            unsigned value = 0;
            if (cga != nullptr && cga->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(setting), &value))
                util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(setting), static_cast<int>(value));
        }
        util->set_is_regout_driving_resync_ff_only(is_output_port_driving_resync_ff_only(atom, tis_out(10), 0));
    }
    else if (type == IO_OUTPUT_FF_ATOM || type == IO_OE_FF_ATOM)
    {
        util->set_is_datain_driven_by_half_rate_ddio_out(is_input_port_driven_by_half_rate_ddio_out(atom, tis_in(20), 0));
        const CDB_ATOM_NODE* pad = m_io_util != nullptr ? m_io_util->get_pad_from_io_ff(atom, true) : nullptr;
        if (pad == nullptr)
            TIS_INTERNAL_ERROR("Couldn't find the pad for this DDIO_OUT");
        unsigned value = 0;
        // Output and output-enable registers take a single delay setting from the pad. Kind 399
        // and resync registers enter none of these branches, so they need no pad.
        if (m_cga_interface != nullptr &&
            m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(306), &value))
            util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), static_cast<int>(value));
    }
    // Written last, after the branches have settled the mode. visit_atom_gorse_style_ff reads the
    // implementation back to choose its timing node.
    util->set_phys_impl(impl);
    util->set_input_mode(mode);
}

// Turns a LAB input number into its type through the remainder by eight, using the same layout as
// the LE case in set_ff_state, so the two must change together. Number 9 leaves 1 and is E0.
// Numbers from 80 up are an internal error even when they are below NUM_LAB_LEIMS.
TIS_GORSE_ATOM_CALCULATOR::TIS_ALE_LEIM_TYPE TIS_GORSE_ATOM_CALCULATOR::translate_fitter_leim_numbering(
    int leim_number) const
{
    TIS_ASSERT((leim_number >= 0) && (leim_number < NUM_LAB_LEIMS));
    if (leim_number >= 80)
        TIS_INTERNAL_ERROR("LEIM is in secondary region");
    static constexpr TIS_ALE_LEIM_TYPE types[8] = {TIS_ALE_LEIM_F0, TIS_ALE_LEIM_E0, TIS_ALE_LEIM_B,
                                                   TIS_ALE_LEIM_A,  TIS_ALE_LEIM_DC1, TIS_ALE_LEIM_C,
                                                   TIS_ALE_LEIM_F1, TIS_ALE_LEIM_E1};
    return types[leim_number % 8];
}

// --- LUT RAMs ----------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_lutram(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_LUTRAM_UTIL>();
    set_lutram_state(util, atom);
    // Has to follow the state fill, which passes the feed-through mode to accept_setting. When it
    // returns true, the visit ends without attaching a timing node.
    if (take_refused_setting(util))
        return;
    util->set_dtm_root_node(m_dtm_root_node);
    annotate(atom, util, TIS_GORSE_LUTRAM_UTIL_ENUM,
             m_dtm_root_node->get_node(util->get_speed(), tis_node_enum(159)), {"LUTRAM", "lutram_dtm_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::set_lutram_state(TIS_GORSE_LUTRAM_UTIL* util, CDB_ATOM_NODE* atom)
{
    int x = 0, y = 0, z = 0;
    if (!TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z))
        z = 0;
    const CGA_INTERFACE* cga = cga_current_interface();
    unsigned depth_setting = 0;
    // A missing interface and a failed lookup both give depth setting 0, so the two cases look the
    // same to the util. The feed-through mode below is treated alike.
    if (cga == nullptr || !cga->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(127), &depth_setting))
        depth_setting = 0;
    int feed_mode = 0;
    if (cga == nullptr || !cga->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(29), &feed_mode))
        feed_mode = 0;
    // The accepted range includes both end modes. What accept_setting returns, not the value read,
    // goes into the util.
    feed_mode = accept_setting(atom, "LUT RAM feed-through mode", feed_mode,
                               feed_mode >= CDB_RAM_FEED_THROUGH_MODE_0 && feed_mode <= CDB_RAM_FEED_THROUGH_MODE_2);
    util->set_speed(get_lab_atom_speed(atom));
    // Passes the whole z, unlike the logic cell fill, which reduces it to a BLE index of 0 or 1
    // first.
    util->set_ble_index_and_lutram_depth_mode(z, depth_setting);
    util->set_ram_feed_mode(static_cast<CDB_RAM_FEED_THROUGH_MODE_ENUM>(feed_mode));
    util->set_lutab_slowdown(get_lutab_slowdown());
    util->set_manager(m_manager);
}
