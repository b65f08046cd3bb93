// Group-C calculator, logic elements: the LUT cell, register and LUT RAM visits with their state
// fills, the chain crossing modes, the LAB input types, the locally routed clocks and the LE
// mux-loading count.
#include <string>
#include <vector>

#include "acf_manager.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_family_info_manager.h"
#include "tis_hulm_util_common.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_wolmerkv_util_common.h"
#include "tis_zeroed.h"

namespace
{
// Node numbers for the timing tree. Each goes through tis_node_enum or into an annotate path. They
// have their own numbering, so an equal value in a port or element constant below has no relation
// to them.
constexpr int LCELL_COMB_NODE = 96;
constexpr int LE_FF_NODE = 97;
constexpr int LUTRAM_NODE = 159;
constexpr int IO_NODE = 8;
constexpr int HIGH_SPEED = 161;

// Ports.
constexpr int CLOCK = 7;
// Input port numbers, which must go through tis_in. They are meaningful together with a terminal
// index, which is 0 throughout this code.
constexpr int DATAD = 15;
constexpr int DATAE = 16;
constexpr int DATA_IN = 20;
constexpr int SDATA = 32;
constexpr int LUTRAM_CLOCK0 = 35;
constexpr int LUTRAM_CLOCK1 = 36;
constexpr int LUTRAM_WRITE_ENABLE = 41;
// From here down the ports are outputs and go through tis_out. Inputs and outputs are numbered
// separately, so a value must not be passed to the wrong converter.
constexpr int CHAIN_OUT = 0;
constexpr int SUMOUT = 8;
constexpr int COMBOUT = 9;
constexpr int REG_OUT = 10;

// These constants index different tables: 98 is a key for get_bool_data, 44 is a bit for the
// atom's test_bit, and the element values are compared with die or placement elements.
constexpr int FRACTURED_SETTING = 98;
constexpr int EXTENDED_LUT_BIT = 44;
constexpr int MLAB_ELEMENT = 603;
constexpr int PLAIN_LAB_ELEMENT = 605;
constexpr int MEMORY_LAB_ELEMENT = 606;
constexpr int CHAIN_ELEMENT = 227;
// Returned by get_ble0_global_id when an atom has no usable place. add_le_mux_loading refuses to
// count under it, so a lookup with this key misses and the caller keeps its default.
constexpr unsigned NO_LOCATION = 0xFFFFFFFFu;
// Bounds the numbers translate_fitter_leim_numbering accepts, 0 to 85. The last six, 80 to 85, are
// then rejected there as the secondary region.
constexpr int NUM_LAB_LEIMS = 86;
constexpr int SIXTEEN_DEEP_OPTION = 1041;

// Physical implementations of FF atoms.
constexpr int LE_FF_ATOM = 392;
constexpr int IO_INPUT_FF_ATOM = 396;
constexpr int IO_OUTPUT_FF_ATOM = 397;
// The values 398 to 400 must stay contiguous and in this order, because set_ff_state recognises
// the output-enable registers with a range test from IO_OE_FF_ATOM to IO_OE_FF_UNTIMED_ATOM_LAST.
constexpr int IO_OE_FF_ATOM = 398;
constexpr int IO_OE_FF_UNTIMED_ATOM = 399;
constexpr int IO_OE_FF_UNTIMED_ATOM_LAST = 400;
constexpr int IO_RESYNC_FF_ATOM = 556;

// The added uncertainty of a locally routed clock, in picoseconds.
constexpr int LOCAL_ROUTING_JITTER = 135;
// The adder slot that both the register and the LUT RAM code pass to set_uncertainty_by_iterm.
constexpr int CLOCK_UNCERTAINTY_ADDER = 5;

// Families in this set give annotate a path without a leading speed node. The same set also
// enables the register clock inversion and selects the feed-through rules for LUT RAM modes, so
// adding a family changes all of these at once.
bool three_family_set(int family)
{
    return family == 8 || family == 12 || family == 18;
}

// Used to check both ends of a carry chain link. Element 603 is not accepted here, although
// set_lcell_comb_state folds it into 606 when it records the element.
bool is_chain_element(int element)
{
    return element == CHAIN_ELEMENT || element == PLAIN_LAB_ELEMENT || element == MEMORY_LAB_ELEMENT;
}

// The routing graph of the current device, its placement loaded.
DYGR_DIE_INFO* placed_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* dev_die_info = device != nullptr ? device->get_die_info() : nullptr;
    // A null at any step of the lookup carries through to this pointer, so one check covers a
    // missing device, missing die information and a missing routing graph.
    DYGR_DIE_INFO* die = dev_die_info != nullptr ? dev_die_info->get_dygr_die_info() : nullptr;
    if (die == nullptr)
        TIS_INTERNAL_ERROR("dev_die_info != 0");
    // Placement data is loaded on first need. Callers go straight on to get_place_info or
    // get_location, so they rely on this having happened.
    if (!die->is_data_loaded(DYGR_DATA_PLACE))
        die->load_data(DYGR_DATA_PLACE, "");
    return die;
}

// The base device of the current device (the device itself when it has none).
int current_base_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    const DEV_BASIC_INFO* device_basic_info = device->get_basic_info();
    if (device_basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    const int base = DEV_PART_MANAGER::get_base_device_of(device_basic_info->get_device_enum());
    // Callers compare the result with fixed device numbers, so a derived device gets the same
    // treatment as its base. For example, a device whose base is 77 yields 77, and so does device
    // 77 itself when the lookup returns 0.
    return base != 0 ? base : static_cast<int>(device_basic_info->get_device_enum());
}

// The speed node enum of an atom's tile: the back-bias speed, or high speed.
DTM_NODE_ENUM speed_or_high(DTM_NODE_ENUM vbb_speed)
{
    return vbb_speed == DTM_NODE_NONE ? tis_node_enum(HIGH_SPEED) : vbb_speed;
}
}  // namespace

// --- LUT cells ---------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_lcell_comb(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_WOLMERKV_LCELL_COMB_UTIL>();
    // The state has to be filled before annotate is called, since the path for families outside
    // the set starts with the speed stored in the util.
    set_lcell_comb_state(util, atom);
    const int family = tis_wolmerkv_current_family();
    if (three_family_set(family))
        annotate(atom, util, TIS_WOLMERKV_LCELL_COMB_UTIL_ENUM, {LCELL_COMB_NODE}, {"LCELL_COMB", "le_comb_dtm_node"});
    else
        annotate(atom, util, TIS_WOLMERKV_LCELL_COMB_UTIL_ENUM, {util->get_speed(), LCELL_COMB_NODE},
                 {"LCELL_COMB", "le_comb_dtm_node"});
}

// Collects what distinguishes one LUT cell's timing from another's: who feeds its D and E inputs,
// its mode bits, and, after fitting, its place and the load on its LE. Before fitting the
// place-dependent values keep fixed defaults.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_lcell_comb_state(TIS_WOLMERKV_LCELL_COMB_UTIL* util, CDB_ATOM_NODE* atom) const
{
    // The feedback and cascade flags come from the atom that drives the input through routing. A
    // null source leaves the matching flags false.
    const CDB_ATOM_NODE* datad = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATAD), atom);
    const CDB_ATOM_NODE* datae = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATAE), atom);
    util->set_is_datad_reg_feedback(datad != nullptr && datad->is_ff());
    util->set_is_datae_reg_feedback(datae != nullptr && datae->is_ff());
    util->set_is_datad_lut_cascade(datad != nullptr && datad->is_lcell_comb());

    bool fractured = false;
    // Fractured mode needs three things: an interface, a successful read and a true value. A
    // failed read therefore counts as not fractured.
    util->set_is_fractured_mode(m_cga_interface != nullptr &&
                                m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(FRACTURED_SETTING),
                                                               &fractured) &&
                                fractured);
    util->set_output_chain_mode(get_lcell_comb_output_chain_mode(atom, m_is_post_fit));
    util->set_extended_lut(m_is_post_fit && atom->test_bit(EXTENDED_LUT_BIT));

    // Defaults for an atom that is not fitted or has no place: plain LAB element, index 0 and a
    // mux loading of 2. The post-fit block below replaces those it can determine.
    int element = PLAIN_LAB_ELEMENT;
    int ble_index = 0;
    int mux_loading = 2;
    const DTM_NODE_ENUM speed = speed_or_high(m_info_manager->get_vbb_speed_of_atom(atom));
    if (m_is_post_fit)
    {
        const int location_index = atom->get_location_index();
        if (location_index != -1)
        {
            const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
            const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
            if (die_info == nullptr)
                TIS_INTERNAL_ERROR("dev_die_info != 0");
            const int kind = die_info->get_element_enum(static_cast<unsigned>(location_index));
            // Both memory-capable element kinds are recorded as 606, so later users of the util
            // have a single value to test.
            if (kind == MEMORY_LAB_ELEMENT || kind == MLAB_ELEMENT)
                element = MEMORY_LAB_ELEMENT;
        }
        int x = 0, y = 0, z = 0;
        // Sub-locations are taken in pairs within a group of four. For z = 5, 5 / 2 = 2 and 2 % 2
        // = 0; for z = 6, 6 / 2 = 3 and 3 % 2 = 1.
        if (TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z))
            ble_index = (z / 2) % 2;
        // The count is shared by the whole group of four sub-locations, not kept per atom.
        // add_le_mux_loading must have run for all LUT cells of the design before this lookup, or
        // the loading found here is too low or falls back to 2.
        const auto found = m_le_mux_loading_count.find(get_ble0_global_id(atom));
        if (found != m_le_mux_loading_count.end())
            mux_loading = found->second;
    }
    util->set_dev_element(static_cast<DEV_ELEMENT_ENUM>(element));
    util->set_speed(speed);
    util->set_ble_index(ble_index);
    util->set_mux_loading(mux_loading);
    util->set_manager(m_manager);
}

// Finds the next cell of the chain from the first fanout of the chain output and classifies the
// step between the two placements. An unfitted atom, an unconnected output or a fanout without an
// atom gives DTM_NONE, meaning no chain crossing to time.
DTM_ENUM TIS_WOLMERKV_ATOM_CALCULATOR::get_lcell_comb_output_chain_mode(CDB_ATOM_NODE* atom, bool is_post_fit) const
{
    if (!is_post_fit)
        return DTM_NONE;
    const CDB_ATOM_OTERM* chain_out = atom->get_output_term_by_type(tis_out(CHAIN_OUT), 0);
    if (chain_out == nullptr || !chain_out->is_connected())
        return DTM_NONE;
    const CDB_ATOM_ITERM* fanout = chain_out->get_first_fanout();
    CDB_ATOM_NODE* destination = fanout != nullptr ? fanout->get_my_node() : nullptr;
    if (destination == nullptr)
        return DTM_NONE;
    return get_lcell_comb_chain_mode(atom, destination);
}

// Classifies a chain step from the source and destination coordinates. A step within one LAB is
// plain unless it leaves z = 27; a step to another LAB is told apart by where it leaves and
// enters. Both atoms must sit on chain elements and in the same column.
DTM_ENUM TIS_WOLMERKV_ATOM_CALCULATOR::get_lcell_comb_chain_mode(CDB_ATOM_NODE* source,
                                                                 CDB_ATOM_NODE* destination) const
{
    if (!is_chain_element(source->get_location_element()))
        TIS_INTERNAL_ERROR("Source atom in chain is not an LCELL_COMB");
    if (!is_chain_element(destination->get_location_element()))
        TIS_INTERNAL_ERROR("Destination atom in chain is not an LCELL_COMB");
    int x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
    // An atom whose coordinates can't be read is treated as having no chain mode rather than as an
    // error.
    if (!TIS_COMMON_UTIL::get_atom_location(source, &x, &y, &z) ||
        !TIS_COMMON_UTIL::get_atom_location(destination, &dx, &dy, &dz))
        return DTM_NONE;
    if (x != dx)
        TIS_INTERNAL_ERROR("Inter column chain is not supported for Gorse");
    const DYGR_PLACE_INFO* place = placed_die()->get_place_info();
    // Property 0 marks a column whose bottom half can be skipped and property 1 one whose top half
    // can. Both are read at the source's x and y, and where both hold, the bottom test wins
    // because it comes first.
    const bool bottom = place->test_property(0, x, y);
    const bool top = place->test_property(1, x, y);
    if (y == dy)
    {
        // Inside a LAB, z = 27 is the one exit with its own mode. A step from z = 12 to z = 14
        // returns 638, while one from 27 returns 799 in a bottom-skippable column and 800 in a
        // top-skippable one.
        if (z != 27)
            return tis_dtm_enum(638);
        if (bottom)
            return tis_dtm_enum(799);
        if (top)
            return tis_dtm_enum(800);
        TIS_INTERNAL_ERROR("Column is neither bottom or top half skippable");
    }
    // The chain leaves at the end of the source LAB. Entry at dz = 0 is the normal crossing, 803
    // or 804 by column type; entry at dz = 30 is a late entry that skips the lower half and is
    // valid in a top-skippable column alone, giving 808.
    if (z == 57)
    {
        if (dz == 0)
        {
            if (bottom)
                return tis_dtm_enum(803);
            if (top)
                return tis_dtm_enum(804);
            TIS_INTERNAL_ERROR("Column is neither bottom or top half skippable");
        }
        if (dz == 30)
        {
            if (top)
                return tis_dtm_enum(808);
            TIS_INTERNAL_ERROR("Late entry chain in non top half skippable column");
        }
        TIS_INTERNAL_ERROR("Unsupported chain across LAB");
    }
    // The chain leaves the LAB early, at the middle. This needs a bottom-skippable column and
    // entry at dz = 0, giving 807; other combinations are errors.
    if (z == 27)
    {
        if (dz == 0 && bottom)
            return tis_dtm_enum(807);
        if (dz == 0)
            TIS_INTERNAL_ERROR("Early exit chain in non bottom half skippable column");
        TIS_INTERNAL_ERROR("Unsupported chain across LAB");
    }
    return tis_dtm_enum(638);
}

// --- LE mux loading ----------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::add_le_mux_loading(CDB_ATOM_NODE* atom)
{
    TIS_ASSERT(atom != nullptr);
    if (!atom->is_lcell_comb())
        TIS_INTERNAL_ERROR("atom_node->is_lcell_comb()");
    // A cell whose COMBOUT drives nothing adds no load, for instance one used just for its sum or
    // chain output.
    const CDB_ATOM_OTERM* combout = atom->get_output_term_by_type(tis_out(COMBOUT), 0);
    if (combout == nullptr || combout->get_number_of_fanout() <= 0)
        return;
    const unsigned id = get_ble0_global_id(atom);
    if (id == NO_LOCATION)
        return;
    // The key covers four sub-locations, so cells at z = 4 and z = 6 with used outputs raise the
    // same entry to 2, which set_lcell_comb_state later reads for both.
    ++m_le_mux_loading_count[id];
}

// Maps an atom to the global id of the first sub-location in its group of four, which makes the id
// a common key for the group. It returns NO_LOCATION when the atom is unplaced or the die can't
// resolve its index.
unsigned TIS_WOLMERKV_ATOM_CALCULATOR::get_ble0_global_id(const CDB_ATOM_NODE* atom) const
{
    const int location_index = atom->get_location_index();
    if (location_index == -1)
        return NO_LOCATION;
    const DYGR_DIE_INFO* die = placed_die();
    DEV_LOCATION location;
    if (!die->get_location(location_index, location))
        return NO_LOCATION;
    // The division drops the remainder, so z = 4, 5, 6 and 7 all become 7 / 4 * 4 = 4 or its
    // equal, and z = 8 starts the next group.
    const int sub_location = location.get_data(DEV_LOCATION_Z);
    return static_cast<unsigned>(die->get_place_info()->get_global_id(
        static_cast<DEV_ELEMENT_ENUM>(0), location.get_data(DEV_LOCATION_X), location.get_data(DEV_LOCATION_Y),
        sub_location / 4 * 4));
}

// --- Registers ---------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_ff(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_WOLMERKV_FF_UTIL>();
    set_ff_state(util, atom);
    const int type = atom->get_physical_implementation();
    // Copied out now because later paths delete the util or hand it on before
    // set_ff_clock_uncertainty needs this flag.
    bool phy_clkbuf = util->get_is_clk_port_driven_by_phy_clkbuf();
    // An equal util means the timing data can be shared and no node has to be built. The clock
    // uncertainty is attached to this atom's own clock terminal, so it still has to be set.
    if (reuse_equal_util(atom, util, TIS_WOLMERKV_FF_UTIL_ENUM))
    {
        set_ff_clock_uncertainty(atom, phy_clkbuf);
        return;
    }
    if (type == LE_FF_ATOM)
    {
        // Has no effect on the result: for an LE register set_ff_clock_uncertainty derives no I/O
        // share and ignores the flag.
        phy_clkbuf = false;
        util->set_root_dtm_node(m_dtm_root_node);
        const int family = tis_wolmerkv_current_family();
        if (three_family_set(family))
            annotate(atom, util, TIS_WOLMERKV_FF_UTIL_ENUM, {LE_FF_NODE}, {"FF", "le_ff_dtm_node"});
        else
            annotate(atom, util, TIS_WOLMERKV_FF_UTIL_ENUM, {util->get_speed(), LE_FF_NODE}, {"FF", "le_ff_dtm_node"});
        set_ff_clock_uncertainty(atom, phy_clkbuf);
        return;
    }
    if (type == IO_OE_FF_UNTIMED_ATOM || type == IO_OE_FF_UNTIMED_ATOM_LAST)
    {
        // The untimed output-enable registers get no timing node.
        delete util;
        // These two types get no I/O share, so a locally routed clock is the one thing that can
        // add uncertainty here.
        set_ff_clock_uncertainty(atom, phy_clkbuf);
        return;
    }
    // Picks the timing block for the I/O register. set_ff_state has already rejected unknown types
    // and the LE and untimed cases have returned, so the default branch is reached by the resync
    // register.
    int kind = 0;
    switch (util->get_phys_impl())
    {
    case TIS_WOLMERKV_FF_PHYS_IO_IN:
        kind = 165;
        break;
    case TIS_WOLMERKV_FF_PHYS_IO_OUT:
        kind = 166;
        break;
    case TIS_WOLMERKV_FF_PHYS_IO_OE:
        kind = 167;
        break;
    default:
        kind = 259;
        break;
    }
    const DTM_NODE_ENUM side = util->get_io_type();
    DTM_NODE* block = m_dtm_root_node->get_node(tis_node_enum(IO_NODE), side, tis_node_enum(29), tis_node_enum(kind));
    if (block == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR("Can't find the IO_FF timing node");
    }
    // The transitions added below go into a private copy, so the block in the shared timing tree
    // stays as it was for other atoms.
    DTM_NODE* io_ff_dtm_node = block->clone(MEM_MANAGER::get_default_segment(), true, false);
    if (io_ff_dtm_node == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR("io_ff_dtm_node != 0");
    }
    if (!io_ff_dtm_node->link_clone(block))
    {
        delete util;
        TIS_INTERNAL_ERROR("io_ff_dtm_node->link_clone(top_level_block_dtm_node)");
    }
    // Input registers take their transitions directly from the node of their I/O side. Output and
    // output-enable registers take them from the node of their kind below that side, which may be
    // absent and is then skipped. Resync registers get none.
    if (type == IO_INPUT_FF_ATOM)
    {
        TIS_COMMON_UTIL::clone_link_add_transition_nodes(
            io_ff_dtm_node, m_dtm_root_node->get_node(tis_node_enum(IO_NODE), side), tis_node_enum(69));
    }
    else if (type == IO_OUTPUT_FF_ATOM || type == IO_OE_FF_ATOM)
    {
        if (DTM_NODE* register_node = m_dtm_root_node->get_node(tis_node_enum(IO_NODE), side, tis_node_enum(kind)))
            TIS_COMMON_UTIL::clone_link_add_transition_nodes(io_ff_dtm_node, register_node, tis_node_enum(69));
    }
    // Transitions are calculated twice, first against the minimum subtree and then against the
    // whole clone. The order matters: the util must end up pointing at the whole clone, the same
    // node that is registered for the atom.
    DTM_NODE* min = io_ff_dtm_node->get_node(tis_node_enum(170));
    if (min == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR("Can't find the IO_FF MIN timing tree");
    }
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(io_ff_dtm_node);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    add_util_and_timing_node(util, TIS_WOLMERKV_FF_UTIL_ENUM, io_ff_dtm_node, atom);
    set_ff_clock_uncertainty(atom, phy_clkbuf);
}

// The LUT RAM counterpart of the family and device test inside set_ff_clock_uncertainty; the two
// conditions must stay the same. For family 18 the current device is not looked up.
bool TIS_WOLMERKV_ATOM_CALCULATOR::has_local_routing_jitter(const CDB_ATOM_NODE* atom) const
{
    return atom->get_device_family() == 18 || current_base_device() == 77;
}

// Adds up to two shares to the clock terminal: one for I/O registers and one for a locally routed
// clock. The buffer flag comes as an argument because the util may no longer exist when this runs.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_ff_clock_uncertainty(CDB_ATOM_NODE* atom, bool phy_clkbuf) const
{
    const int type = atom->get_physical_implementation();
    bool io_flag = false;
    // An output or output-enable register has an I/O share unless its clock comes from the PHY
    // clock buffer. Input and resync registers have it regardless of the flag.
    if (type == IO_OUTPUT_FF_ATOM || type == IO_OE_FF_ATOM)
        io_flag = !phy_clkbuf;
    else if (type == IO_INPUT_FF_ATOM || type == IO_RESYNC_FF_ATOM)
        io_flag = true;
    // Leaves before the device lookup when neither share is possible, so an LE register with
    // jitter annotation off needs no current device.
    if (!io_flag && !m_annotate_local_routing_jitter)
        return;
    const int base = current_base_device();

    CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(tis_in(CLOCK), 0);
    const int netlist_family = atom->get_device_family();
    const bool local_flag = m_annotate_local_routing_jitter && (netlist_family == 18 || base == 77) &&
                            is_ff_clock_locally_routed(atom, clock);
    if (!io_flag && !local_flag)
        return;
    int v = 0;
    if (io_flag)
    {
        // Families 8 and 18 start from 15, families 9 and 51 from 20, and three base devices add
        // 15 more. An output register of family 18 on base 77 gets 15 + 15 = 30, and 30 + 135 =
        // 165 if its clock is also locally routed.
        if (netlist_family == 8 || netlist_family == 18)
            v = 15;
        else if (netlist_family == 9 || netlist_family == 51)
            v = 20;
        else
            TIS_INTERNAL_ERROR("Unsupported family");
        if (base == 77 || base == 251 || base == 271)
            v += 15;
    }
    if (local_flag)
    {
        if (m_dtm_root_node == nullptr)
            TIS_INTERNAL_ERROR("m_dtm_root_node != NULL");
        if (m_dtm_root_node->get_node(tis_node_enum(LE_FF_NODE)) == nullptr)
            TIS_INTERNAL_ERROR("dtm_node_ff != NULL");
        tis_debug_printf("Adding %dps uncertainty to FF with locally routed clock", LOCAL_ROUTING_JITTER);
        v += LOCAL_ROUTING_JITTER;
    }
    // The value is applied as +v to the first two limits and -v to the last two, widening both
    // sides equally. The cast lifts this method's const for that one call.
    if (clock != nullptr)
        const_cast<TIS_WOLMERKV_ATOM_CALCULATOR*>(this)->set_uncertainty_by_iterm(
            clock, static_cast<tis_delay_adder_types>(CLOCK_UNCERTAINTY_ADDER), v, v, -v, -v);
}

// Fills the util from the atom's physical implementation. LE registers get an input mode, clock
// inversion and speed; I/O registers get their side, delay chain settings and driver flags. Types
// outside the known values are an internal error.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_ff_state(TIS_WOLMERKV_FF_UTIL* util, CDB_ATOM_NODE* atom) const
{
    const int type = atom->get_physical_implementation();
    TIS_WOLMERKV_FF_PHYS_IMPL impl = TIS_WOLMERKV_FF_PHYS_IMPL_NONE;
    if (type == LE_FF_ATOM)
        impl = TIS_WOLMERKV_FF_PHYS_LE_FF;
    else if (type == IO_INPUT_FF_ATOM)
        impl = TIS_WOLMERKV_FF_PHYS_IO_IN;
    else if (type == IO_OUTPUT_FF_ATOM)
        impl = TIS_WOLMERKV_FF_PHYS_IO_OUT;
    else if (type >= IO_OE_FF_ATOM && type <= IO_OE_FF_UNTIMED_ATOM_LAST)
        impl = TIS_WOLMERKV_FF_PHYS_IO_OE;
    else if (type == IO_RESYNC_FF_ATOM)
        impl = TIS_WOLMERKV_FF_PHYS_IO_RESYNC;
    else
    {
        tis_debug_printf("FF Atom (ID: %d) has invalid physical implemenation (%d)", atom->get_id(), type);
        TIS_INTERNAL_ERROR("Invalid Physical Implementation of the WOLMERKV_FF atom");
    }
    util->set_io_type(impl == TIS_WOLMERKV_FF_PHYS_LE_FF ? DTM_NODE_NONE : get_io_mode(atom));
    // Stays in force for I/O registers and for LE registers where none of the cases below finds a
    // more specific input.
    TIS_WOLMERKV_FF_INPUT_MODE mode = TIS_WOLMERKV_FF_INPUT_COMBOUT;

    if (type == LE_FF_ATOM)
    {
        const CDB_ATOM_NODE* routed_source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(DATA_IN), atom);
        const bool cascade = routed_source != nullptr && routed_source->is_ff();
        if (m_consider_dtm_ff_clock_inversion && three_family_set(tis_wolmerkv_current_family()))
        {
            // A register without clock input has nothing to invert: it keeps DTM_NONE.
            const CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(tis_in(CLOCK), 0);
            // 996 stands for an inverted clock and 995 for a non-inverted one. With the option off
            // or in other families the util keeps its initial value.
            if (clock != nullptr)
                util->set_clock_inversion(tis_dtm_enum(clock->is_inverted() ? 996 : 995));
        }
        const CDB_ATOM_ITERM* sdata = atom->get_input_term_by_type(tis_in(SDATA), 0);
        if (sdata != nullptr && sdata->is_connected())
        {
            const CDB_CHIP_DB_ENTRY* chip = atom->get_chip_db_entry();
        const CDB_RE_NETLIST* re_netlist = chip != nullptr ? chip->get_re_netlist() : nullptr;
            if (re_netlist != nullptr)
            {
                // The position within a group of eight names the packed input, with the same F0,
                // E0, F1 and E1 places as the table in translate_fitter_leim_numbering. Number 14
                // gives 14 % 8 = 6, hence F1. Remainders 2 to 5 keep the default mode.
                switch (re_netlist->get_leim_number_for_iterm(sdata) % 8)
                {
                case 0:
                    mode = TIS_WOLMERKV_FF_INPUT_PACKED_F0;
                    break;
                case 1:
                    mode = TIS_WOLMERKV_FF_INPUT_PACKED_E0;
                    break;
                case 6:
                    mode = TIS_WOLMERKV_FF_INPUT_PACKED_F1;
                    break;
                case 7:
                    mode = TIS_WOLMERKV_FF_INPUT_PACKED_E1;
                    break;
                default:
                    break;
                }
            }
        }
        // This overrides a packed mode found above: a register or LUT cell driving DATA_IN decides
        // the mode, and the packed result survives when neither does.
        if (cascade)
        {
            const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_datain_source_atom(atom);
            // The source starts at -1, so if no source atom is found the LAB comparison below
            // fails and raises the error instead of matching by accident.
            int x = 0, y = 0, z = 0, sx = -1, sy = -1, sz = -1;
            TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z);
            if (source != nullptr)
                TIS_COMMON_UTIL::get_atom_location(source, &sx, &sy, &sz);
            if (x != sx || y != sy)
                TIS_INTERNAL_ERROR("Inter LAB Register cascasde is not supported");
            // Must be tested before the general case, because 21 = 19 + 2 satisfies that one as
            // well. Every other accepted cascade also advances by two, such as 4 to 6.
            if (sz == 19 && z == 21)
                mode = TIS_WOLMERKV_FF_INPUT_REG_CASC_THRU_LCB;
            else if (z == sz + 2)
                mode = TIS_WOLMERKV_FF_INPUT_REG_CASC_NO_LCB;
            else
                TIS_INTERNAL_ERROR("Unknown Intra LAB Register Cascade");
        }
        else if (routed_source != nullptr && routed_source->is_lcell_comb())
        {
            {
                const CDB_ATOM_ITERM* data_in = atom->get_input_term_by_type(tis_in(DATA_IN), 0);
                if (data_in == nullptr)
                    TIS_INTERNAL_ERROR("DATAIN of FF is not connected");
                const CDB_ATOM_OTERM* output = data_in->get_source();
                if (output == nullptr)
                    TIS_INTERNAL_ERROR("DATAIN of FF is not connected");
                // Tells the two LUT cell outputs apart by the port the source terminal is used as.
                // An output that is neither is an error, so chain outputs can't feed a register
                // this way.
                if (output->is_used_as(tis_out(COMBOUT)))
                    mode = TIS_WOLMERKV_FF_INPUT_COMBOUT;
                else if (output->is_used_as(tis_out(SUMOUT)))
                    mode = TIS_WOLMERKV_FF_INPUT_SUMOUT;
                else
                    TIS_INTERNAL_ERROR("Unknown FF source");
            }
        }
        util->set_speed(speed_or_high(m_info_manager->get_vbb_speed_of_atom(atom)));
    }
    else if (type == IO_INPUT_FF_ATOM)
    {
        const CDB_ATOM_NODE* pad = m_atom_io_util != nullptr ? m_atom_io_util->get_pad_from_io_ff(atom, true) : nullptr;
        if (pad == nullptr)
            tis_debug_printf("Couldn't find the pad for this FF");
        const CGA_INTERFACE* cga = cga_current_interface();
        // Without a pad all three settings become 0. With a pad, a setting that can't be read
        // leaves the util's value untouched.
        for (int setting : {150, 294, 17})
        {
            const auto key = static_cast<CGA_UINT_DATA_ENUM>(setting);
            unsigned value = 0;
            if (pad == nullptr)
                util->set_delay_chain_setting(key, 0);
            else if (cga != nullptr && cga->get_uint_data(pad, key, &value))
                util->set_delay_chain_setting(key, static_cast<int>(value));
        }
        util->set_is_regout_driving_resync_ff_only(is_output_port_driving_resync_ff_only(atom, tis_out(REG_OUT), 0));
    }
    else if (type == IO_OUTPUT_FF_ATOM || type == IO_OE_FF_ATOM)
    {
        util->set_is_datain_driven_by_half_rate_ddio_out(
            is_input_port_driven_by_half_rate_ddio_out(atom, tis_in(DATA_IN), 0));
        // visit_atom_wolmerkv_style_ff reads this flag back to decide whether the register gets
        // the I/O clock uncertainty.
        util->set_is_clk_port_driven_by_phy_clkbuf(is_clk_port_driven_by_phy_clkbuf(atom, tis_in(CLOCK), 0));
        const CDB_ATOM_NODE* pad = m_atom_io_util != nullptr ? m_atom_io_util->get_pad_from_io_ff(atom, true) : nullptr;
        const auto key = static_cast<CGA_UINT_DATA_ENUM>(306);
        unsigned value = 0;
        // As for input registers, a missing pad is traced and gives a setting of 0 rather than an
        // error.
        if (pad == nullptr)
        {
            tis_debug_printf("Couldn't find the pad for this DDIO_OUT");
            util->set_delay_chain_setting(key, 0);
        }
        else if (m_cga_interface != nullptr && m_cga_interface->get_uint_data(pad, key, &value))
            util->set_delay_chain_setting(key, static_cast<int>(value));
    }
    util->set_phys_impl(impl);
    util->set_input_mode(mode);
}

bool TIS_WOLMERKV_ATOM_CALCULATOR::is_output_port_driving_resync_ff_only(const CDB_ATOM_NODE* atom,
                                                                         DB_OUTPUT_PORT_TYPE port,
                                                                         unsigned short index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("CDB_ATOM_NODE cannot be NULL to check the input port");
    const CDB_ATOM_OTERM* output = atom->get_output_term_by_type(port, index);
    if (output == nullptr || !output->is_connected())
        return false;
    // The first fanout decides the answer. An unconnected output or a fanout without an atom gives
    // false.
    const CDB_ATOM_ITERM* first = output->get_first_fanout();
    const CDB_ATOM_NODE* target = first != nullptr ? first->get_my_node() : nullptr;
    return target != nullptr && target->is_ff() && target->get_physical_implementation() == IO_RESYNC_FF_ATOM;
}

// Turns a fitter LEIM number into the LUT input it feeds. The pattern repeats every eight numbers,
// so 13 gives 13 % 8 = 5 and thus C. Numbers outside 0 to 79 are internal errors.
TIS_WOLMERKV_ATOM_CALCULATOR::TIS_ALE_LEIM_TYPE TIS_WOLMERKV_ATOM_CALCULATOR::translate_fitter_leim_numbering(
    int leim_number) const
{
    if (!((leim_number >= 0) && (leim_number < NUM_LAB_LEIMS)))
        TIS_INTERNAL_ERROR("(leim_number >= 0) && (leim_number < NUM_LAB_LEIMS)");
    if (leim_number >= 80)
        TIS_INTERNAL_ERROR("LEIM is in secondary region");
    static constexpr TIS_ALE_LEIM_TYPE types[8] = {TIS_ALE_LEIM_F0, TIS_ALE_LEIM_E0, TIS_ALE_LEIM_B,
                                                   TIS_ALE_LEIM_A,  TIS_ALE_LEIM_DC1, TIS_ALE_LEIM_C,
                                                   TIS_ALE_LEIM_F1, TIS_ALE_LEIM_E1};
    return types[leim_number % 8];
}

// Recognises a local clock route by the types of the three routing elements driving the terminal,
// which must be 601, 606 and 448 in that order. Null or unconnected terminals and atoms without
// routing give false, so callers need no null check.
bool TIS_WOLMERKV_ATOM_CALCULATOR::is_ff_clock_locally_routed(const CDB_ATOM_NODE* atom,
                                                              const CDB_ATOM_ITERM* term) const
{
    if (term == nullptr || !term->is_connected() || atom->get_routing_element() == nullptr)
        return false;
    std::vector<CDB_RE_TYPE> types;
    return get_driving_re_types_from_iterm(term, 3, &types) && types.size() == 3 && types[0] == 601 &&
           types[1] == 606 && types[2] == 448;
}

// --- LUT RAMs ----------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_lutram(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_WOLMERKV_LUTRAM_UTIL>();
    set_lutram_state(util, atom);
    // set_lutram_state may refuse the atom for an unsupported feed-through mode, in which case no
    // mode was set. Leaving here keeps such an atom from being annotated.
    if (take_refused_setting(util))
        return;
    const int family = tis_wolmerkv_current_family();
    if (three_family_set(family))
        annotate(atom, util, TIS_WOLMERKV_LUTRAM_UTIL_ENUM, {LUTRAM_NODE}, {"LUTRAM", "lutram_dtm_node"});
    else
        annotate(atom, util, TIS_WOLMERKV_LUTRAM_UTIL_ENUM, {util->get_speed(), LUTRAM_NODE},
                 {"LUTRAM", "lutram_dtm_node"});
    set_lutram_clock_uncertainty(atom);
}

// Gives each locally routed clock of the LUT RAM the jitter allowance. Unlike the register version
// there is no I/O share, so it does nothing when jitter annotation is off or the device doesn't
// have this jitter.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_lutram_clock_uncertainty(CDB_ATOM_NODE* atom) const
{
    if (!m_annotate_local_routing_jitter || !has_local_routing_jitter(atom))
        return;
    if (m_dtm_root_node == nullptr)
        TIS_INTERNAL_ERROR("m_dtm_root_node != NULL");
    if (m_dtm_root_node->get_node(tis_node_enum(LUTRAM_NODE)) == nullptr)
        TIS_INTERNAL_ERROR("lutram_dtm_node != NULL");
    const struct
    {
        int port;
        const char* trace;
    } clocks[] = {{LUTRAM_CLOCK0, "Adding %dps uncertainty to lutram with locally routed clock0"},
                  {LUTRAM_CLOCK1, "Adding %dps uncertainty to lutram with locally routed clock1"}};
    // The clocks are judged separately: if clock0 is locally routed and clock1 is not, clock0
    // alone receives +135 and -135 limits.
    for (const auto& clock : clocks)
    {
        CDB_ATOM_ITERM* term = atom->get_input_term_by_type(tis_in(clock.port), 0);
        if (!is_ff_clock_locally_routed(atom, term))
            continue;
        tis_debug_printf(clock.trace, LOCAL_ROUTING_JITTER);
        const_cast<TIS_WOLMERKV_ATOM_CALCULATOR*>(this)->set_uncertainty_by_iterm(
            term, static_cast<tis_delay_adder_types>(CLOCK_UNCERTAINTY_ADDER), LOCAL_ROUTING_JITTER,
            LOCAL_ROUTING_JITTER, -LOCAL_ROUTING_JITTER, -LOCAL_ROUTING_JITTER);
    }
}

// Chooses the LUT RAM mode, by different rules per family group. Families 9 and 51 derive it from
// the connections and depth, the three-family set from the design's feed-through setting, and
// other families are an internal error.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_lutram_state(TIS_WOLMERKV_LUTRAM_UTIL* util, CDB_ATOM_NODE* atom)
{
    util->set_speed(speed_or_high(m_info_manager->get_vbb_speed_of_atom(atom)));
    util->set_manager(m_manager);
    const int family = tis_wolmerkv_current_family();
    if (family == 9 || family == 51)
    {
        const CDB_ATOM_ITERM* clock0 = atom->get_input_term_by_type(tis_in(LUTRAM_CLOCK0), 0);
        const bool clocked = clock0 != nullptr && clock0->is_connected() && clock0->get_source() != nullptr;
        // The write enable must be driven, or absent, or tied to its active (high) level.
        const CDB_ATOM_ITERM* write_enable = atom->get_input_term_by_type(tis_in(LUTRAM_WRITE_ENABLE), 0);
        // A write enable that is connected but has neither a source nor a high level can't enable
        // a write, which makes the RAM read-only just as a missing clock does.
        const bool writable = write_enable == nullptr || !write_enable->is_connected() ||
                              write_enable->get_source() != nullptr || write_enable->is_logical_vcc();
        if (!clocked || !writable)
        {
            util->set_mode(TIS_LUTRAM_MODE_READ_ONLY);
            return;
        }
        util->set_mode(is_sixteen_deep_lutram(atom) ? TIS_LUTRAM_MODE_DUAL_PORT_X16
                                                    : TIS_LUTRAM_MODE_DUAL_PORT_X32_X64);
        return;
    }
    if (three_family_set(family))
    {
        const int feed_mode = CUT_RAM_UTIL::get_mixed_port_feed_through_mode(atom);
        // Settings 1 and 3 share one mode and 2 has its own. The refusal recorded for other values
        // is what take_refused_setting picks up in the visit.
        switch (feed_mode)
        {
        case 1:
        case 3:
            util->set_mode(TIS_LUTRAM_MODE_WRITE_BEFORE_READ);
            return;
        case 2:
            util->set_mode(TIS_LUTRAM_MODE_FEED_THROUGH_DEFAULT);
            return;
        default:
            // A setting of the design, not of this program: the atom is refused, not the run.
            accept_setting(atom, "LUT RAM feed-through mode", feed_mode, false);
            return;
        }
    }
    TIS_INTERNAL_ERROR("Unsupported device family in wolmerkv lutram atom calculator");
}

// True when the slice is 16 deep, the RAM supports that mode and the option is on for this
// instance. A 32-deep slice fails at the first test, whatever the option says.
bool TIS_WOLMERKV_ATOM_CALCULATOR::is_sixteen_deep_lutram(CDB_ATOM_NODE* atom) const
{
    // Only the family's own LUT RAM describes its slice; any other has no deep mode.
    if (atom->get_atom_type() != CDB_ATOM_WOLMERKV_LUTRAM_ENUM)
        return false;
    // Valid because of the atom type test just above, which must stay ahead of this cast.
    const auto* lutram = static_cast<const CDB_ATOM_WOLMERKV_LUTRAM*>(atom);
    if (lutram->get_slice_info().get_logical_depth() != 16 || !lutram->supports_16_bit_deep_mode())
        return false;
    const HDB_INSTANCE_NAME& iname = atom->get_instance_name();
    if (iname.get_hierarchy_path().empty())
        TIS_INTERNAL_ERROR("iname != 0");
    std::string text;
    bool on = false;
    // The option has to be found, parse as a boolean and be true; failing any of these leaves the
    // RAM in the 32 or 64 deep mode.
    return HDB_DERIVED_OPTION::get_single_option(SIXTEEN_DEEP_OPTION, iname, true, text) &&
           acf_read_bool_value(text, &on) && on;
}
