// Common atom-state helpers of the family calculators.
#include "tis_common_util.h"

#include <cstdlib>
#include <memory>

#include "acf_manager.h"
#include "cdb_atom_netlist.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_util.h"

namespace
{
constexpr CGA_ENUM_DATA_ENUM CGA_OCT_IMPEDANCE_MATCHING = static_cast<CGA_ENUM_DATA_ENUM>(19);
constexpr DEV_PAD_INT_DATA_ENUM PAD_PIN_INDEX = static_cast<DEV_PAD_INT_DATA_ENUM>(1);
constexpr DEV_PAD_STRING_DATA_ENUM PAD_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(0);
constexpr DEV_FAMILY_ENUM FAMILY_WITH_PACKAGE_PARASITICS = static_cast<DEV_FAMILY_ENUM>(61);
constexpr DB_OUTPUT_PORT_TYPE CHAIN_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
// Besides the alignment atoms, this port is also the one followed from delay chains in
// get_pad_from_output_delay_chain.
constexpr DB_OUTPUT_PORT_TYPE ALIGNMENT_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(3);
constexpr DB_OUTPUT_PORT_TYPE PSEUDO_DIFF_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
// Port followed upstream from input phase alignment and half-rate atoms, and the one
// get_datain_source_atom reads.
constexpr DB_INPUT_PORT_TYPE DATA_INPUT = static_cast<DB_INPUT_PORT_TYPE>(20);
// Also the answer of get_side_dtm_enum for an atom without a location.
constexpr DTM_NODE_ENUM SIDE_COLUMN = static_cast<DTM_NODE_ENUM>(46);
constexpr DTM_NODE_ENUM SIDE_ROW = static_cast<DTM_NODE_ENUM>(47);
constexpr DTM_NODE_ENUM MAC_KIND = static_cast<DTM_NODE_ENUM>(50);
constexpr DTM_NODE_ENUM CHAIN_SAME_ROW = static_cast<DTM_NODE_ENUM>(638);
constexpr DTM_NODE_ENUM CHAIN_BOTTOM_SKIP_SAME_ROW = static_cast<DTM_NODE_ENUM>(799);
constexpr DTM_NODE_ENUM CHAIN_TOP_SKIP_SAME_ROW = static_cast<DTM_NODE_ENUM>(800);
constexpr DTM_NODE_ENUM CHAIN_BOTTOM_SKIP_NEXT_ROW = static_cast<DTM_NODE_ENUM>(803);
constexpr DTM_NODE_ENUM CHAIN_TOP_SKIP_NEXT_ROW = static_cast<DTM_NODE_ENUM>(804);
constexpr DTM_NODE_ENUM CHAIN_EARLY_EXIT = static_cast<DTM_NODE_ENUM>(807);
constexpr DTM_NODE_ENUM CHAIN_LATE_ENTRY = static_cast<DTM_NODE_ENUM>(808);

// Shared access to the device for this file; code that reaches it needs a current device to be
// set, or the assertion fails.
DEV_DEVICE* current_device()
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0);
    return device;
}

DEV_PAD_INFO* current_pad_info()
{
    DEV_PAD_INFO* pad_info = current_device()->get_pad_info();
    TIS_ASSERT(pad_info != 0);
    return pad_info;
}

// Judges by where the atom is placed, not by its atom type, so an atom outside these three
// location elements is refused by get_chain_crossing_enum whatever its type.
bool is_chain_atom(const CDB_ATOM_NODE* atom)
{
    const DEV_ELEMENT_ENUM element = atom->get_location_element();
    return element == DEV_ELEMENT_LAB || element == DEV_ELEMENT_MP_LAB_COMB || element == DEV_ELEMENT_MP_MLAB_COMB;
}

// Families for which get_chain_crossing_enum accepts a change of row from a source sub-location
// other than 18 or 38.
bool is_group_c_family(DEV_FAMILY_ENUM family)
{
    switch (static_cast<int>(family))
    {
    case 8:
    case 9:
    case 12:
    case 18:
    case 51:
        return true;
    default:
        return false;
    }
}

// The atom of the first fan-out (mode 1) of the atom's output port; null when there is none.
CDB_ATOM_NODE* first_fanout_atom(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port)
{
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, 0);
    if (oterm == nullptr)
        return nullptr;
    const CDB_ATOM_ITERM* fanout = oterm->get_first_fanout(1);
    return fanout != nullptr ? fanout->get_my_node() : nullptr;
}

// The atom that drives the atom's input port (mode 1); null when there is none.
CDB_ATOM_NODE* source_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, 0);
    if (iterm == nullptr)
        return nullptr;
    const CDB_ATOM_OTERM* source = iterm->get_source(1);
    return source != nullptr ? source->get_my_node() : nullptr;
}

// The chain fan-out atom of get_chain_crossing_enum_of_fanout and check_chain_column_of_fanout.
CDB_ATOM_NODE* chain_fanout_atom(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(CHAIN_OUTPUT, 0);
    // Unlike first_fanout_atom, this also requires the chain output to be connected, so an open
    // chain end gives null.
    if (oterm == nullptr || !cdb_is_connected(oterm, 1))
        return nullptr;
    const CDB_ATOM_ITERM* fanout = oterm->get_first_fanout(1);
    return fanout != nullptr ? fanout->get_my_node() : nullptr;
}

// The input term of `port` when the atom has a routing element and the term is routed.
const CDB_ATOM_ITERM* routed_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    if (atom->get_routing_element() == nullptr)
        return nullptr;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, 0);
    // A term without the routed flag counts as no input at all, so callers cannot tell an unrouted
    // input from a missing one.
    if (iterm == nullptr || (iterm->get_flags() & CDB_ATOM_ITERM_ROUTED) == 0)
        return nullptr;
    return iterm;
}

// The routed input when its routing node qualifies (see the header).
const CDB_ATOM_ITERM* qualified_routed_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_ITERM* iterm = routed_input(atom, port);
    if (iterm == nullptr)
        return nullptr;
    const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
    if (re_iterm == nullptr)
        return nullptr;
    // Looks one step back in the routing graph. The input qualifies if that step is already the
    // output element of an atom, meaning that no separate routing element lies between driver and
    // input.
    const CDB_RE_NODE* re_node = tis_get_re_driver_node(re_iterm);
    if (re_node == nullptr || !tis_is_atom_output_re_node(re_node))
        return nullptr;
    return iterm;
}
}  // namespace

// Takes the digits after "PLL_", or after the first three characters if that text is absent.
// "LEFT_PLL_12" gives 12 and "PLL7" gives 7. A name too short to hold a number gives 0, and so
// does text that does not start with digits, because atoi returns 0 for it.
int tis_get_pll_number_from_element_name(const std::string& name)
{
    const size_t pos = name.find("PLL_");
    const size_t start = pos == std::string::npos ? 3 : pos + 4;
    if (start >= name.size())
        return 0;
    return std::atoi(name.c_str() + start);
}

// The input object must not be null; a missing source is fine and gives null.
CDB_RE_NODE* tis_get_re_driver_node(const CDB_RE_OBJECT* re_iterm)
{
    const CDB_RE_OBJECT* source = re_iterm->get_source();
    return source != nullptr ? source->get_re_node() : nullptr;
}

// An element can belong to an atom as its input or as its output, and excluding sinks leaves the
// output side. The routing walk in the atom calculator stops on the same condition.
bool tis_is_atom_output_re_node(const CDB_RE_NODE* node)
{
    return node->get_atom_node() != nullptr && !node->is_sink();
}

// --- Atoms and pads ---------------------------------------------------------------------------

DEV_PAD* TIS_COMMON_UTIL::get_pad(const CDB_ATOM_NODE* atom)
{
    // The location index of the atom serves as the global pad id, so the atom has to be placed on
    // a pad for this to find one. Callers in this file test the result for null.
    return current_pad_info()->get_pad_by_global_id(atom->get_location_index());
}

// A failed query is an internal error here. The value is cast without a range check, which
// get_accepted_io_standard adds for its callers.
DEV_IO_STANDARD_ENUM TIS_COMMON_UTIL::get_io_standard(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_io_pin())
        TIS_INTERNAL_ERROR("Invalid IO pin atom.");
    int value = 0;
    if (!cga_current_interface()->get_enum_data(atom, CGA_ENUM_IO_STANDARD, &value))
    {
        // The error text is fixed, so the atom id is printed beforehand to show which atom failed.
        tis_debug_printf("Invalid IO standard query for atom ID: %d", atom->get_id());
        TIS_INTERNAL_ERROR("Invalid IO standard query");
    }
    return static_cast<DEV_IO_STANDARD_ENUM>(value);
}

// Strengths 1 to 3 are symbolic and depend on the I/O standard and the pad, so they are
// translated; any other value is returned as it is. A strength of 5 comes straight back, while 2
// goes on to translate_current_strength.
DEV_CURRENT_STRENGTH_ENUM TIS_COMMON_UTIL::get_translated_current_strength(const CDB_ATOM_NODE* atom,
                                                                           const CUT_ATOM_IO* io_util)
{
    const DEV_CURRENT_STRENGTH_ENUM strength = CUT_ATOM_IO::get_io_current_strength(atom);
    if (strength < 1 || strength > 3)
        return strength;
    // Starts at 1, and the outcome of the query is not tested, so a failed query is no error here
    // as it is in get_io_standard.
    int standard = 1;
    cga_current_interface()->get_enum_data(atom, CGA_ENUM_IO_STANDARD, &standard);
    return translate_current_strength(static_cast<DEV_IO_STANDARD_ENUM>(standard), strength, get_pad(atom), io_util);
}

// Uses the most specific source available: the pad, then the default description of the I/O
// standard. With neither, the strength comes back untranslated, so a caller may still receive one
// of the values 1 to 3.
DEV_CURRENT_STRENGTH_ENUM TIS_COMMON_UTIL::translate_current_strength(DEV_IO_STANDARD_ENUM standard,
                                                                      DEV_CURRENT_STRENGTH_ENUM strength,
                                                                      const DEV_PAD* pad, const CUT_ATOM_IO*)
{
    if (pad != nullptr)
        return CUT_ATOM_IO::translate_current_strength_type(standard, strength, pad);
    const DEV_IO_STANDARD_DESC* desc = current_pad_info()->get_default_desc_for_io_standard(standard);
    if (desc == nullptr)
        return strength;
    return CUT_ATOM_IO::translate_current_strength_type_common(desc, strength);
}

// Accepts output buffers alone. The value starts at 1, and the query result is not tested.
DEV_OCT_IMPEDANCE_MATCHING_ENUM TIS_COMMON_UTIL::get_oct_impedance_matching(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_io_obuf())
        TIS_INTERNAL_ERROR("Should only get OCT by passing in an OBUF");
    int value = 1;
    cga_current_interface()->get_enum_data(atom, CGA_OCT_IMPEDANCE_MATCHING, &value);
    return static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(value);
}

// Returns the package trace delay of the pin, cut down to a multiple of 10. Pins without a known
// index give 0, whereas a known index without a legal delay is an internal error.
int TIS_COMMON_UTIL::get_pin_delay(const CDB_ATOM_NODE* atom)
{
    // Read once and kept for the life of the process, so changing the setting later has no effect.
    static const bool ignore_per_pin_delay = cfg_is_on_once("tis_ignore_per_pin_delay", false);
    if (!atom->is_io_pin())
    {
        tis_debug_printf("Atom type \"%s\" is not a supported IO type in TIS_COMMON_UTIL::get_pin_delay",
                         cdb_get_atom_type_debug_string(atom->get_atom_type()));
        TIS_INTERNAL_ERROR("Incorrect IO atom type");
    }
    // A missing pad and a pad without a pin index both become -1, which the early return below
    // handles. Past that return the pad is known to be non-null.
    const DEV_PAD* pad = get_pad(atom);
    const int pin_index = pad != nullptr && pad->is_valid_int_enum(PAD_PIN_INDEX) ? pad->get_int_data(PAD_PIN_INDEX) : -1;
    const DEV_PKG_INFO* pkg_info = current_device()->get_pkg_info();
    TIS_ASSERT(pkg_info);
    if (pin_index == -1 || ignore_per_pin_delay)
        return 0;

    const std::string pad_name = pad->get_string_data(PAD_NAME);
    // Marks the delay as not found; it survives only if neither source below applies.
    int delay = DTM_ILLEGAL_DELAY;
    // A family that matches but has no parasitic data falls through to the per-pin trace delay,
    // the same as other families.
    if (atom->get_device_family() == FAMILY_WITH_PACKAGE_PARASITICS && pkg_info->get_parasitic() != nullptr)
    {
        double value = 0.0;
        if (pkg_info->get_parasitic_value("TRACE_D", value, pad_name, "", ""))
            tis_debug_printf("Used Trace delay value of %dps (for Pad: %s with id: %u) from new DB.\n",
                             static_cast<int>(value), pad_name.c_str(), static_cast<unsigned>(pin_index));
        else
            tis_debug_printf(
                "Trace delay (for Pad: %s with id: %u) could not be successfuly obtained from new DB. Set to default "
                "value of %dps.\n",
                pad_name.c_str(), static_cast<unsigned>(pin_index), static_cast<int>(value));
        // Taken whether or not the lookup succeeded, so a failed lookup is printed as a default
        // and does not reach the error below. The cast drops the fraction: 37.9 becomes 37.
        delay = static_cast<int>(value);
    }
    else if (pkg_info->is_valid_pin_int_enum(pin_index, DEV_PIN_INT_TRACE_DELAY))
    {
        delay = pkg_info->get_pin_int_data(pin_index, DEV_PIN_INT_TRACE_DELAY);
    }
    // Integer division cuts towards zero: 37 / 10 * 10 gives 30, and 40 stays 40. This applies to
    // both delay sources.
    if (delay != DTM_ILLEGAL_DELAY)
        return delay / 10 * 10;
    const std::string text =
        "Illegal trace delay for pin " + atom->get_instance_name().get_hierarchy_path() + " (" + pad_name + ")";
    TIS_INTERNAL_ERROR(text.c_str());
    return 0;
}

// Either fills every requested output from the device data and returns true, or sets them all to
// -1 and returns false. The grid sizes nx and ny are optional and may be null; the other three
// pointers are written without a check.
bool TIS_COMMON_UTIL::get_atom_location(const CDB_ATOM_NODE* atom, int* x, int* y, int* sub_location, int* nx,
                                        int* ny)
{
    // Shared exit for the two ways an atom can lack a location, so that neither leaves an output
    // unset.
    auto unplaced = [&]() {
        *x = -1;
        *y = -1;
        *sub_location = -1;
        if (nx != nullptr)
            *nx = -1;
        if (ny != nullptr)
            *ny = -1;
        return false;
    };
    const int location_index = atom->get_location_index();
    if (location_index == -1)
        return unplaced();

    const DEV_DEVICE* device = current_device();
    const DEV_BASIC_INFO* dev_basic_info = device->get_basic_info();
    TIS_ASSERT(dev_basic_info != 0);
    const DEV_DIE_INFO* dev_die_info = device->get_die_info();
    DYGR_DIE_INFO* die = dev_die_info != nullptr ? dev_die_info->get_dygr_die_info() : nullptr;
    if (dev_die_info == nullptr || die == nullptr)
        TIS_INTERNAL_ERROR("dev_die_info != 0");
    // Placement data is loaded on first use and has to be there before the location lookup and the
    // place information are read.
    if (!die->is_data_loaded(DYGR_DATA_PLACE))
        die->load_data(DYGR_DATA_PLACE, "");
    DEV_LOCATION location;
    // An index that the die cannot resolve is treated exactly like an unplaced atom.
    if (!die->get_location(location_index, location))
        return unplaced();

    *x = location.get_data(DEV_LOCATION_X);
    *y = location.get_data(DEV_LOCATION_Y);
    // A sub-location component that the device does not name reads as -1.
    const int component = dev_basic_info->get_int_data(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT);
    *sub_location = DEV_LOCATION::is_valid_component(component)
                        ? location.get_data(static_cast<DEV_LOCATION_ENUM>(component))
                        : -1;
    if (nx != nullptr)
        *nx = die->get_place_info()->get_nx();
    if (ny != nullptr)
        *ny = die->get_place_info()->get_ny();
    return true;
}

// Classifies the atom by the edge of the grid it sits on. With nx = 50 and ny = 40, (49, 12) gives
// SIDE_COLUMN, (20, 39) gives SIDE_ROW and (20, 12) gives DTM_NODE_NONE. The x test comes first,
// so the corner (0, 0) is SIDE_COLUMN.
DTM_NODE_ENUM TIS_COMMON_UTIL::get_side_dtm_enum(const CDB_ATOM_NODE* atom)
{
    int x = 0, y = 0, sub = 0, nx = 0, ny = 0;
    if (!get_atom_location(atom, &x, &y, &sub, &nx, &ny))
        return SIDE_COLUMN;
    if (x == 0 || x == nx - 1)
        return SIDE_COLUMN;
    if (y == 0 || y == ny - 1)
        return SIDE_ROW;
    return DTM_NODE_NONE;
}

// --- Routed inputs ------------------------------------------------------------------------------

CDB_ATOM_NODE* TIS_COMMON_UTIL::get_routed_source_atom(DB_INPUT_PORT_TYPE port, const CDB_ATOM_NODE* atom)
{
    // The routing decides whether the input counts, and the netlist then supplies the driving
    // atom. Null covers an atom without a routing element, an unrouted input, a route through
    // other elements and a missing source.
    const CDB_ATOM_ITERM* iterm = qualified_routed_input(atom, port);
    if (iterm == nullptr)
        return nullptr;
    const CDB_ATOM_OTERM* source = iterm->get_source(1);
    return source != nullptr ? source->get_my_node() : nullptr;
}

// False also covers an input that does not qualify, so it does not prove that the netlist driver
// is of another type.
bool TIS_COMMON_UTIL::is_input_routed_from_atom_type(DB_INPUT_PORT_TYPE port, const CDB_ATOM_NODE* atom,
                                                     CDB_ATOM_TYPE atom_type)
{
    const CDB_ATOM_NODE* source = get_routed_source_atom(port, atom);
    return source != nullptr && source->get_atom_type() == atom_type;
}

// Looser than get_routed_source_atom: the input has to be routed, but the routing element in front
// of it need not be the output of an atom.
CDB_ATOM_NODE* TIS_COMMON_UTIL::get_datain_source_atom(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_ITERM* iterm = routed_input(atom, DATA_INPUT);
    if (iterm == nullptr)
        return nullptr;
    const CDB_ATOM_OTERM* source = iterm->get_source(1);
    return source != nullptr ? source->get_my_node() : nullptr;
}

// --- Pad walks ------------------------------------------------------------------------------------

CDB_ATOM_NODE* TIS_COMMON_UTIL::get_pad_from_output_phase_alignment(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_output_phase_alignment() && !atom->is_output_alignment())
        TIS_INTERNAL_ERROR("Must be OUTPUT_PHASE_ALIGNMENT or OUTPUT_ALIGNMENT to call this function");
    std::unique_ptr<CUT_ATOM_IO> io_util(CUT_ATOM_IO::create_util(atom->get_device_family()));
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(ALIGNMENT_OUTPUT, 0);
    // Fan-outs are tried in netlist order, and the first one of a handled kind decides. Its result
    // is returned even when that further walk ends in null; fan-outs of other kinds are passed
    // over.
    for (const CDB_ATOM_ITERM* fanout = oterm != nullptr ? oterm->get_first_fanout(1) : nullptr; fanout != nullptr;
         fanout = fanout->get_next_fanout(1))
    {
        const CDB_ATOM_NODE* fanout_atom = fanout->get_my_node();
        // A fan-out without an atom ends the search instead of being skipped, so later fan-outs
        // are not looked at.
        if (fanout_atom == nullptr)
            break;
        if (fanout_atom->is_io_obuf())
            return io_util->get_pad_from_buffer(fanout_atom, true);
        if (fanout_atom->is_pseudo_diff_out())
            return get_pad_from_pseudo_diff_out(fanout_atom);
        if (fanout_atom->is_delay_chain())
            return get_pad_from_output_delay_chain(fanout_atom);
        if (fanout_atom->is_ddio_out() || fanout_atom->is_ddio_oe())
            return io_util->get_pad_from_ddio(fanout_atom, true);
    }
    tis_debug_printf("Cannot find an appropriate fanout from %s %s", cdb_get_atom_type_debug_string(atom->get_atom_type()),
                     DB_OUTPUT_PORT_TYPE_STRING[ALIGNMENT_OUTPUT]);
    return nullptr;
}

// Follows the first fan-out alone and accepts only an output buffer there. An open output gives
// null silently, while an unexpected atom is printed before null is returned.
CDB_ATOM_NODE* TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_pseudo_diff_out())
        TIS_INTERNAL_ERROR("Must be PSEUDO_DIFF_OUT to call this function");
    const CDB_ATOM_NODE* fanout_atom = first_fanout_atom(atom, PSEUDO_DIFF_OUTPUT);
    if (fanout_atom == nullptr)
        return nullptr;
    if (fanout_atom->is_io_obuf())
    {
        std::unique_ptr<CUT_ATOM_IO> io_util(CUT_ATOM_IO::create_util(atom->get_device_family()));
        return io_util->get_pad_from_buffer(fanout_atom, true);
    }
    tis_debug_printf("Don't know what to do with %s in get_pad_from_pseudo_diff_out()",
                     cdb_get_atom_type_debug_string(fanout_atom->get_atom_type()));
    return nullptr;
}

// Skips over any further delay chains to the atom behind the last one, then finds the pad from
// that output buffer or pseudo-differential output.
CDB_ATOM_NODE* TIS_COMMON_UTIL::get_pad_from_output_delay_chain(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_delay_chain())
        TIS_INTERNAL_ERROR("Must be DELAY_CHAIN to call this function");
    // Chains follow one another in a line: walk it, at most once over every atom of the netlist.
    const CDB_ATOM_NODE* fanout_atom = first_fanout_atom(atom, ALIGNMENT_OUTPUT);
    for (int steps = atom->get_netlist()->get_num_atoms();
         fanout_atom != nullptr && !fanout_atom->is_io_obuf() && fanout_atom->is_delay_chain(); --steps)
    {
        // A line without a loop cannot hold more chains than the netlist has atoms, so running out
        // of steps proves a loop. With 3 atoms, three moves are made and the fourth attempt raises
        // the error.
        if (steps <= 0)
            TIS_INTERNAL_ERROR("Delay chains form a loop");
        fanout_atom = first_fanout_atom(fanout_atom, ALIGNMENT_OUTPUT);
    }
    // The last chain drives nothing, so there is no pad to find.
    if (fanout_atom == nullptr)
        return nullptr;
    if (fanout_atom->is_io_obuf())
    {
        std::unique_ptr<CUT_ATOM_IO> io_util(CUT_ATOM_IO::create_util(atom->get_device_family()));
        return io_util->get_pad_from_buffer(fanout_atom, true);
    }
    if (fanout_atom->is_pseudo_diff_out())
        return get_pad_from_pseudo_diff_out(fanout_atom);
    tis_debug_printf("Don't know what to do with %s in get_pad_from_output_delay_chain()",
                     cdb_get_atom_type_debug_string(fanout_atom->get_atom_type()));
    return nullptr;
}

// Walks upstream, against the signal, from the data input to its driver. A DDIO input or a
// flip-flop leads on to the pad; another driver, or none, gives null without a printed message.
CDB_ATOM_NODE* TIS_COMMON_UTIL::get_pad_from_input_phase_alignment(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_input_phase_alignment())
        TIS_INTERNAL_ERROR("Must be INPUT_PHASE_ALIGNMENT to call this function");
    const CDB_ATOM_NODE* source = source_atom(atom, DATA_INPUT);
    if (source == nullptr)
        return nullptr;
    std::unique_ptr<CUT_ATOM_IO> io_util(CUT_ATOM_IO::create_util(atom->get_device_family()));
    if (source->is_ddio_in())
        return io_util->get_pad_from_ddio(source, true);
    if (source->is_ff())
        return io_util->get_pad_from_io_ff(source, true);
    return nullptr;
}

// Goes one stage further than get_pad_from_input_phase_alignment: the driver is either a DDIO
// input, which leads to the pad directly, or an input phase alignment atom, from which that method
// continues. Flip-flops are not accepted at this stage.
CDB_ATOM_NODE* TIS_COMMON_UTIL::get_pad_from_half_rate_input(const CDB_ATOM_NODE* atom)
{
    if (!atom->is_half_rate_input())
        TIS_INTERNAL_ERROR("Must be HALF_RATE_INPUT to call this function");
    const CDB_ATOM_NODE* source = source_atom(atom, DATA_INPUT);
    if (source == nullptr)
        return nullptr;
    if (source->is_ddio_in())
    {
        std::unique_ptr<CUT_ATOM_IO> io_util(CUT_ATOM_IO::create_util(atom->get_device_family()));
        return io_util->get_pad_from_ddio(source, true);
    }
    if (source->is_input_phase_alignment())
        return get_pad_from_input_phase_alignment(source);
    return nullptr;
}

// --- Logic-cell chains ------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_COMMON_UTIL::get_chain_crossing_enum_of_fanout(const CDB_ATOM_NODE* atom, bool enabled)
{
    // When switched off, the netlist is not touched, so none of the internal errors of
    // get_chain_crossing_enum can occur.
    if (!enabled)
        return DTM_NODE_NONE;
    const CDB_ATOM_NODE* fanout_atom = chain_fanout_atom(atom);
    if (fanout_atom == nullptr)
        return DTM_NODE_NONE;
    return get_chain_crossing_enum(atom, fanout_atom);
}

// Picks the timing node kind for a chain step from the rows and sub-locations of both ends and
// from whether the column can skip its bottom or top half. Both atoms must be chain atoms in the
// same column. If either is unplaced the answer is DTM_NODE_NONE, and combinations without a kind
// are internal errors.
DTM_NODE_ENUM TIS_COMMON_UTIL::get_chain_crossing_enum(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* destination)
{
    if (!is_chain_atom(source))
        TIS_INTERNAL_ERROR("Source atom in chain is not an LCELL_COMB");
    if (!is_chain_atom(destination))
        TIS_INTERNAL_ERROR("Destination atom in chain is not an LCELL_COMB");
    int sx = 0, sy = 0, ssub = 0, dx = 0, dy = 0, dsub = 0;
    if (!get_atom_location(source, &sx, &sy, &ssub) || !get_atom_location(destination, &dx, &dy, &dsub))
        return DTM_NODE_NONE;
    if (sx != dx)
        TIS_INTERNAL_ERROR("Inter column chain is not supported for Gorse");

    const DYGR_PLACE_INFO* place_info = current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
    // Both properties are read at the location of the source, not of the destination. Where both
    // hold, the bottom one wins in the tests that accept either.
    const bool bottom_skippable = place_info->test_property(0, sx, sy);
    const bool top_skippable = place_info->test_property(1, sx, sy);
    if (sy == dy)
    {
        // Within a row, 18 is the one source sub-location where the chain may skip, so a step from
        // 10 to 12 is CHAIN_SAME_ROW. From 18 the column has to be skippable in one half.
        if (ssub != 18)
            return CHAIN_SAME_ROW;
        if (bottom_skippable)
            return CHAIN_BOTTOM_SKIP_SAME_ROW;
        if (top_skippable)
            return CHAIN_TOP_SKIP_SAME_ROW;
        TIS_INTERNAL_ERROR("Column is neither bottom or top half skippable");
    }
    if (ssub == 38)
    {
        // From 38 the chain goes on in another row. Entry at 0 is the full route and works with
        // either skippable half.
        if (dsub == 0)
        {
            if (bottom_skippable)
                return CHAIN_BOTTOM_SKIP_NEXT_ROW;
            if (top_skippable)
                return CHAIN_TOP_SKIP_NEXT_ROW;
            TIS_INTERNAL_ERROR("Column is neither bottom or top half skippable");
        }
        // Entry at 20 passes over the sub-locations before it, which needs a column whose top half
        // can be skipped.
        if (dsub == 20)
        {
            if (top_skippable)
                return CHAIN_LATE_ENTRY;
            TIS_INTERNAL_ERROR("Late entry chain in non top half skippable column");
        }
        TIS_INTERNAL_ERROR("Unsupported chain across LAB");
    }
    if (ssub == 18)
    {
        // Leaving a row at 18 is allowed towards sub-location 0 alone, and only in a column whose
        // bottom half can be skipped: 18 to 0 gives CHAIN_EARLY_EXIT.
        if (dsub != 0)
            TIS_INTERNAL_ERROR("Unsupported chain across LAB");
        if (!bottom_skippable)
            TIS_INTERNAL_ERROR("Early exit chain in non bottom half skippable column");
        return CHAIN_EARLY_EXIT;
    }
    // Reached when the row changes and the source is at neither 38 nor 18. The listed families use
    // the same-row kind here although the rows differ; the rules for 38 and 18 above apply to them
    // as well.
    if (is_group_c_family(source->get_device_family()))
        return CHAIN_SAME_ROW;
    TIS_INTERNAL_ERROR("Unsupported chain across LAB");
    return DTM_NODE_NONE;
}

// The result is false on every path, as it is in check_chain_column. The effect lies in the
// internal error raised for a chain that changes column, and passing enabled as false skips that
// check.
bool TIS_COMMON_UTIL::check_chain_column_of_fanout(const CDB_ATOM_NODE* atom, bool enabled)
{
    if (!enabled)
        return false;
    const CDB_ATOM_NODE* fanout_atom = chain_fanout_atom(atom);
    if (fanout_atom == nullptr)
        return false;
    return check_chain_column(atom, fanout_atom);
}

// The columns are compared only if both atoms sit on LE_COMB elements and both are placed;
// otherwise there is nothing to compare and no error.
bool TIS_COMMON_UTIL::check_chain_column(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* destination)
{
    if (source->get_location_element() != DEV_ELEMENT_LE_COMB ||
        destination->get_location_element() != DEV_ELEMENT_LE_COMB)
        return false;
    int sx = 0, sy = 0, ssub = 0, dx = 0, dy = 0, dsub = 0;
    const bool source_placed = get_atom_location(source, &sx, &sy, &ssub);
    const bool destination_placed = get_atom_location(destination, &dx, &dy, &dsub);
    if (source_placed && destination_placed && sx != dx)
        TIS_INTERNAL_ERROR("Inter column chain is not supported for Hulm");
    return false;
}

// --- Other ----------------------------------------------------------------------------------------

int TIS_COMMON_UTIL::get_pll_number_from_name(unsigned gid)
{
    const DEV_DIE_INFO* dev_die_info = current_device()->get_die_info();
    TIS_ASSERT(dev_die_info != 0);
    // The argument is an element id, not a name: the name is looked up on the die and its number
    // parsed, with 0 if the name carries none.
    return tis_get_pll_number_from_element_name(dev_die_info->get_element_name(gid));
}

// False means that the variable is off, that no project is open or that no read lock could be had;
// callers cannot tell these apart. A missing manager is an internal error.
bool TIS_COMMON_UTIL::is_acf_variable_on(ACF_VARIABLE_TYPE_ENUM variable)
{
    ACF_MANAGER* acf_manager = ACF_MANAGER::get_acf_manager();
    if (acf_manager == nullptr)
        TIS_INTERNAL_ERROR("Can't find ACF manager");
    if (!acf_manager->is_project_open())
        return false;
    // Records whether this call took the lock, so that a lock already held by the caller is left
    // in place at the end.
    bool took_lock = false;
    if (!acf_manager->is_read_locked())
        took_lock = acf_manager->read_lock();
    bool value = false;
    // Tested again because the attempt above may have failed; the value is read only under a lock,
    // whoever took it.
    if (acf_manager->is_read_locked())
        value = acf_manager->get_bool_value(ACF_MGR_INPUT_PARAMETERS(variable));
    if (took_lock)
        acf_manager->read_unlock();
    return value;
}

// --- Timing nodes -----------------------------------------------------------------------------------

void TIS_COMMON_UTIL::calc_util_all_transitions(TIS_UTIL* util)
{
    // The two tables are parallel: the entries at the same index form one input/output transition
    // pair.
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        util->calc_util(DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
}

// Copies one kind of node for every transition, first directly below from_node and then below its
// MIN node, and places the copies at the matching spots of to_node. Each source node must exist.
// Mind the argument order: the target comes first, unlike in the clone helpers of the atom
// calculator.
void TIS_COMMON_UTIL::clone_link_add_transition_nodes(DTM_NODE* to_node, DTM_NODE* from_node, DTM_NODE_ENUM kind)
{
    if (from_node == nullptr)
        TIS_INTERNAL_ERROR("From DTM_NODE cannot be 0");
    const DTM_NODE_ENUM* input_enum = DTM_NODE::m_input_condition;
    const DTM_NODE_ENUM* output_enum = DTM_NODE::m_output_condition;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i_risefall = 0; i_risefall < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i_risefall)
        {
            // The input entry alone decides, so a table entry without an input condition is taken
            // to have no output condition either.
            const bool unconditioned = input_enum[i_risefall] == DTM_NODE_NONE;
            DTM_NODE* i_from_type_node = nullptr;
            if (pass == 0)
                i_from_type_node = unconditioned ? from_node->get_node(kind)
                                                 : from_node->get_node(input_enum[i_risefall], output_enum[i_risefall], kind);
            else
                i_from_type_node = unconditioned ? from_node->get_node(DTM_MT_MIN, kind)
                                                 : from_node->get_node(DTM_MT_MIN, input_enum[i_risefall],
                                                                       output_enum[i_risefall], kind);
            // The unique_ptr owns the clone until the tree accepts it. A missing source gives a
            // null clone, which the assertion below reports.
            std::unique_ptr<DTM_NODE> i_from_type_node_cloned(
                i_from_type_node != nullptr ? i_from_type_node->clone(nullptr, true, false) : nullptr);
            TIS_ASSERT(i_from_type_node && i_from_type_node_cloned);
            TIS_ASSERT(i_from_type_node_cloned->link_clone(i_from_type_node));
            if (pass == 0)
            {
                // The condition pair is passed on even when it is DTM_NODE_NONE, whereas the
                // lookup above uses a shorter call for that case.
                if (!to_node->add_node(i_from_type_node_cloned.get(), input_enum[i_risefall], output_enum[i_risefall]))
                    TIS_INTERNAL_ERROR(
                        "to_node->add_node(i_from_type_node_cloned, input_enum[i_risefall], output_enum[i_risefall])");
            }
            else if (!to_node->add_node(i_from_type_node_cloned.get(), DTM_MT_MIN, input_enum[i_risefall],
                                        output_enum[i_risefall]))
            {
                TIS_INTERNAL_ERROR("to_node->add_node(i_from_type_node_cloned, DTM_MT_MIN, input_enum[i_risefall], "
                                   "output_enum[i_risefall])");
            }
            // The tree owns the node from here on; without the release it would be deleted while
            // still part of the tree.
            i_from_type_node_cloned.release();
        }
    }
}

// Replaces the MAC_KIND node of to_node, for each transition, by a clone of the one in from_node
// that is linked to the counterpart in link_node. Transitions absent from from_node are skipped.
// For those present, to_node must have the parent and link_node the matching node, so a null
// link_node fails as soon as one is found.
void TIS_COMMON_UTIL::clone_link_add_mac_transition_nodes(DTM_NODE* to_node, DTM_NODE* from_node, DTM_NODE* link_node)
{
    if (from_node == nullptr)
        TIS_INTERNAL_ERROR("From DTM_NODE cannot be 0");
    const DTM_NODE_ENUM* input_enum = DTM_NODE::m_input_condition;
    const DTM_NODE_ENUM* output_enum = DTM_NODE::m_output_condition;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The pass's subtree: to, from and link themselves, or their MIN children.
        const DTM_NODE_ENUM base = pass == 0 ? DTM_NODE_NONE : DTM_MT_MIN;
        for (int i_risefall = 0; i_risefall < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i_risefall)
        {
            // Collects the levels above MAC_KIND. The unconditioned entry of the first pass leaves
            // the path empty, while a conditioned entry of the second fills all three places: MIN,
            // input, output.
            DTM_NODE_ENUM path[3] = {DTM_NODE_NONE, DTM_NODE_NONE, DTM_NODE_NONE};
            int length = 0;
            if (base != DTM_NODE_NONE)
                path[length++] = base;
            if (input_enum[i_risefall] != DTM_NODE_NONE)
            {
                path[length++] = input_enum[i_risefall];
                path[length++] = output_enum[i_risefall];
            }
            // Resolves the current path below a given node. With length 3 and the kind wanted, the
            // lookup is MIN, input, output, MAC_KIND; with length 0 it is MAC_KIND alone, and the
            // unused places stay DTM_NODE_NONE.
            auto below = [&](const DTM_NODE* node, bool with_kind) -> DTM_NODE* {
                DTM_NODE_ENUM full[4] = {path[0], path[1], path[2], DTM_NODE_NONE};
                if (with_kind)
                    full[length] = MAC_KIND;
                // An empty path without the kind means the node itself, which is how to_node
                // serves as its own parent in the first pass.
                if (full[0] == DTM_NODE_NONE)
                    return const_cast<DTM_NODE*>(node);
                return node->get_node(full[0], full[1], full[2], full[3]);
            };
            DTM_NODE* i_from_type_node = below(from_node, true);
            // Checked before the target is touched, so a skipped transition keeps the MAC_KIND
            // node it already had.
            if (i_from_type_node == nullptr)
                continue;
            DTM_NODE* i_to_node = below(to_node, false);
            TIS_ASSERT(i_to_node != 0);
            std::unique_ptr<DTM_NODE> i_from_type_node_cloned(i_from_type_node->clone(nullptr, true, true));
            TIS_ASSERT(i_from_type_node_cloned);
            DTM_NODE* i_link_node = link_node != nullptr ? below(link_node, true) : nullptr;
            TIS_ASSERT(i_link_node);
            TIS_ASSERT(i_from_type_node_cloned->link_clone(i_link_node));
            // The old node goes first so that the clone takes its place. Cloning and linking have
            // to come before this: if to_node and from_node are the same tree, the node deleted
            // here is the very source of the clone.
            delete i_to_node->remove_node(MAC_KIND);
            if (!i_to_node->add_node(i_from_type_node_cloned.get()))
                TIS_INTERNAL_ERROR("i_to_node->add_node(i_from_type_node_cloned)");
            // Ownership has passed to to_node, so the unique_ptr must let go of the clone.
            i_from_type_node_cloned.release();
        }
    }
}
