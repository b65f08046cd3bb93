// The group-C calculator's visits of block RAMs, the configuration and control blocks, the clock
// buffers and selects, the DSP blocks, SERDES, LVDS, pseudo-differential outputs and the
// oscillator, with the flow helpers that the I/O and memory-interface visits share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_zeroed.h"

namespace
{
// Node id that annotate_node looks up inside the clone of a block's tree, to reach the subtree
// holding the minimum delays. A clone without this node is an internal error.
constexpr int WOLMERKV_BLOCK_VISITS_MIN_SUBTREE = 170;
// Picoseconds, as the trace text in the RAM visit prints them. set_clock_uncertainty uses the
// number with both signs, so it stands for a window from -135 to +135.
constexpr int RAM_LOCAL_CLOCK_UNCERTAINTY = 135;
// Goes through the same setter as the RAM value, so the clock buffer's output gets a window from
// -30 to +30.
constexpr int CLKBUF_UNCERTAINTY = 30;

// Takes a std::string because the callers join the block's name into the message at run time. As
// it does not return, a caller may use a pointer right after its null test, but must free what it
// owns before calling.
[[noreturn]] void block_internal_error(const std::string& text)
{
    TIS_INTERNAL_ERROR(text.c_str());
}

// The device enum whose catalogue variants share timing: the base die of a variant, the device
// itself when it is a base die.
int base_device_of(DEV_DEVICE_ENUM device)
{
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(device);
    return base != 0 ? static_cast<int>(base) : static_cast<int>(device);
}

// The port argument picks whose flag is read: the flow-through helpers pass 0 for port A and 1 for
// port B, while set_ram_state reads its flags with 0.
bool ram_flag(const CDB_ATOM_NODE* atom, int port, int flag)
{
    return CUT_RAM_UTIL::ram_mode_is(atom, port, flag);
}

// A RAM input that reads as a constant high: connected, without a driver, and tied to VCC.
bool absent_or_tied_high(const CDB_ATOM_NODE* atom, int port)
{
    // A term the atom lacks altogether counts as constant high too. A term that exists but is not
    // connected does not, and neither does one that has a source.
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(tis_in(port), 0);
    return term == nullptr || (term->is_connected() && term->get_source() == nullptr && term->is_vcc());
}
}  // namespace

// --- Flow helpers ------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::annotate_node(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type,
                                                 DTM_NODE* temp_node, const BLOCK_TEXTS& texts,
                                                 const std::function<void(DTM_NODE*)>& graft)
{
    // A true result ends the visit before a tree is cloned, so the util's state has to be complete
    // before this call. From here on util is not touched on that path. The test also comes before
    // the null check, so a missing model node is reported just for a util that is not reused.
    if (reuse_equal_util(atom, util, type))
        return;
    const std::string block = texts.block;
    if (temp_node == nullptr)
    {
        // util is a raw pointer that this function owns until add_util_and_timing_node takes it.
        // block_internal_error does not return, so each failure branch deletes util first.
        delete util;
        block_internal_error("Can't find the " + block + " timing node");
    }
    // The clone is this visit's until the store takes it: an internal error below frees it.
    std::unique_ptr<DTM_NODE> clone(temp_node->clone(MEM_MANAGER::get_default_segment(), true, false));
    if (clone == nullptr)
    {
        delete util;
        block_internal_error("Can't clone the " + block + " timing tree");
    }
    // The clone is tied to its model node before the graft and the calculations touch it, and a
    // false result is fatal.
    if (!clone->link_clone(temp_node))
    {
        delete util;
        block_internal_error(std::string(texts.name) + "->link_clone(temp_node)");
    }
    // The graft runs after the link and before the MIN lookup, so that the transitions below are
    // calculated over the grafted data. An empty std::function tests false here, which is the case
    // for annotate_side_keyed; the MAC visit passes a real one.
    if (graft)
        graft(clone.get());
    DTM_NODE* min = clone->get_node(tis_node_enum(WOLMERKV_BLOCK_VISITS_MIN_SUBTREE));
    if (min == nullptr)
    {
        delete util;
        block_internal_error("Can't find the " + block + " MIN timing tree");
    }
    // The calculation works on whatever node the util points at, so the util is aimed at the MIN
    // subtree first and at the root of the clone second. The order matters for what is left
    // behind: the util must end up pointing at the root, not at the subtree.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(clone.get());
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // Both pointers change hands here. The clone is released in the same call, so neither may be
    // used or freed by this function afterwards.
    add_util_and_timing_node(util, type, clone.release(), atom);
}

// Looks for the block's child for the given side and falls back to the block's own node. The side
// that was really used goes back through set_side, so the util records the node it got and not the
// one it asked for.
void TIS_WOLMERKV_ATOM_CALCULATOR::annotate_side_keyed(CDB_ATOM_NODE* atom, TIS_UTIL* util,
                                                       TIS_WOLMERKV_UTIL_TYPE type, int block, DTM_NODE_ENUM side,
                                                       const std::function<void(DTM_NODE_ENUM)>& set_side,
                                                       const BLOCK_TEXTS& texts)
{
    DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(block), side);
    // Example: for block 160 and a side without a child, the lookup gives null, the plain node 160
    // is taken and the side becomes DTM_NODE_NONE. Atoms on several such sides therefore record
    // the same state. A side of DTM_NODE_NONE takes this branch as well, whatever the first lookup
    // returned.
    if (temp_node == nullptr || side == DTM_NODE_NONE)
    {
        temp_node = m_dtm_root_node->get_node(tis_node_enum(block));
        side = DTM_NODE_NONE;
    }
    // Has to come before annotate_node, which compares the util's state with stored ones and then
    // gives the util away. The callbacks hold a bare pointer to that util.
    set_side(side);
    annotate_node(atom, util, type, temp_node, texts);
}

// Spreads one number over four values, the first pair positive and the second negative: 135 is
// passed on as 135, 135, -135, -135. A null terminal is ignored, so callers can pass the result of
// a port lookup directly.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_clock_uncertainty(CDB_ATOM_ITERM* iterm, int uncertainty)
{
    if (iterm != nullptr)
        set_uncertainty_by_iterm(iterm, static_cast<tis_delay_adder_types>(5), uncertainty, uncertainty,
                                 -uncertainty, -uncertainty);
}

// Twin of the input-terminal overload, for a clock that leaves the atom. The clock buffer visit
// uses it on its output, while the RAM visit uses the other one on its clock inputs.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_clock_uncertainty(CDB_ATOM_OTERM* oterm, int uncertainty)
{
    if (oterm != nullptr)
        set_uncertainty_by_oterm(oterm, static_cast<tis_delay_adder_types>(5), uncertainty, uncertainty,
                                 -uncertainty, -uncertainty);
}

// --- Block RAM ---------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::set_ram_state(TIS_WOLMERKV_RAM_UTIL* util, CDB_ATOM_NODE* atom)
{
    // Stays illegal unless flag 1 or flag 4 holds, as the physical port is not asked for
    // otherwise.
    TIS_WOLMERKV_RAM_UTIL::TIS_RAM_PHYSICAL_PORT port = TIS_WOLMERKV_RAM_UTIL::TIS_RAM_ILLEGAL_PORT;
    if (ram_flag(atom, 0, 1) || ram_flag(atom, 0, 4))
    {
        // Physical port 0 becomes port A and 1 becomes port B. Another number leaves the port
        // illegal instead of stopping the visit.
        const int physical = CUT_RAM_UTIL::get_physical_port(atom);
        port = physical == 0   ? TIS_WOLMERKV_RAM_UTIL::TIS_RAM_PORT_A
               : physical == 1 ? TIS_WOLMERKV_RAM_UTIL::TIS_RAM_PORT_B
                               : TIS_WOLMERKV_RAM_UTIL::TIS_RAM_ILLEGAL_PORT;
    }
    TIS_WOLMERKV_RAM_UTIL::TIS_RAM_MODE mode = get_ram_mode(atom);
    // A true dual-port RAM whose port-A write side reads as constant only reads through port B.
    if (mode == TIS_WOLMERKV_RAM_UTIL::TIS_RAM_TRUE_DUAL_PORT && absent_or_tied_high(atom, 90) &&
        absent_or_tied_high(atom, 102))
    {
        // Overwrites whatever the physical port gave above, so a port found as A ends as B with
        // the read-only mode. This changes the util alone: the flow-through helpers call
        // get_ram_mode again and still see true dual port.
        port = TIS_WOLMERKV_RAM_UTIL::TIS_RAM_PORT_B;
        mode = TIS_WOLMERKV_RAM_UTIL::TIS_RAM_READ_ONLY;
    }
    util->set_ram_physical_port(port);
    util->set_ram_mode(mode);
    // The first flag that holds wins, in the order 79, 80, 81. An atom with both 79 and 80 would
    // count as fast write, and one with none of the three gets the illegal mode.
    util->set_ram_write_mode(ram_flag(atom, 0, 79)   ? TIS_WOLMERKV_RAM_UTIL::TIS_RAM_FAST_WRITE
                             : ram_flag(atom, 0, 80) ? TIS_WOLMERKV_RAM_UTIL::TIS_RAM_DELAYED_WRITE
                             : ram_flag(atom, 0, 81) ? TIS_WOLMERKV_RAM_UTIL::TIS_RAM_READ_BEFORE_WRITE
                                                     : TIS_WOLMERKV_RAM_UTIL::TIS_RAM_ILLEGAL_WRITE_MODE);
    util->set_ram_ecc(ram_flag(atom, 0, 82));
    util->set_ram_ecc_pipeline_stage_enabled(CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(atom) == 0);
}

// Tells from three flags of one port whether a read during a write on the same port passes the new
// data through. New data alone gives true, and so does a port with no flag set. Old data or the
// flag 78 variant gives false.
bool TIS_WOLMERKV_ATOM_CALCULATOR::get_ram_same_port_flow_thru(const CDB_ATOM_NODE* atom, int port) const
{
    const bool old_data = ram_flag(atom, port, 56);
    const bool new_data = ram_flag(atom, port, 77);
    const bool new_data_w_be = ram_flag(atom, port, 78);
    if (new_data)
    {
        // New data excludes the other two settings, so a port that claims both is an internal
        // error and not a silent choice.
        if (old_data)
            TIS_INTERNAL_ERROR("old_data == false");
        if (new_data_w_be)
            TIS_INTERNAL_ERROR("new_data_w_be == false");
        return true;
    }
    // Reached without the new-data flag. With flags 56 and 78 both clear the result is true, with
    // either one set it is false.
    return !old_data && !new_data_w_be;
}

// A single-port RAM goes straight to its port flags. A true dual-port RAM does so just when its
// mixed-port feed-through mode is not zero, and the remaining modes give false without reading the
// flags, so they cannot reach the internal errors in get_ram_same_port_flow_thru.
bool TIS_WOLMERKV_ATOM_CALCULATOR::get_ram_porta_flow_thru(const CDB_ATOM_NODE* atom) const
{
    const TIS_WOLMERKV_RAM_UTIL::TIS_RAM_MODE mode = get_ram_mode(atom);
    if (mode == TIS_WOLMERKV_RAM_UTIL::TIS_RAM_SINGLE_PORT ||
        (mode == TIS_WOLMERKV_RAM_UTIL::TIS_RAM_TRUE_DUAL_PORT &&
         CUT_RAM_UTIL::get_mixed_port_feed_through_mode(atom) != 0))
        return get_ram_same_port_flow_thru(atom, 0);
    return false;
}

// Same rule as for port A but with the flags of port 1 and without the single-port case, so a
// single-port RAM gives false here.
bool TIS_WOLMERKV_ATOM_CALCULATOR::get_ram_portb_flow_thru(const CDB_ATOM_NODE* atom) const
{
    if (get_ram_mode(atom) == TIS_WOLMERKV_RAM_UTIL::TIS_RAM_TRUE_DUAL_PORT &&
        CUT_RAM_UTIL::get_mixed_port_feed_through_mode(atom) != 0)
        return get_ram_same_port_flow_thru(atom, 1);
    return false;
}

// Compares the routing elements that drive the clock with one fixed pattern. An atom without a
// routing element gives false, as does a clock that is missing or unconnected, so the visit can
// pass its lookup result unchecked.
bool TIS_WOLMERKV_ATOM_CALCULATOR::is_ram_clock_locally_routed(const CDB_ATOM_NODE* atom,
                                                               const CDB_ATOM_ITERM* clock) const
{
    if (clock == nullptr || !clock->is_connected() || atom->get_routing_element() == nullptr)
        return false;
    std::vector<CDB_RE_TYPE> types;
    // Asks for three driving elements. The size test protects the indexing below, since a path
    // with fewer elements cannot match the pattern.
    if (!get_driving_re_types_from_iterm(clock, 3, &types) || types.size() != 3)
        return false;
    // All three types must match and in this order; the same three in another order do not count
    // as local routing.
    return types[0] == 826 && types[1] == 606 && types[2] == 448;
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_ram(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_RAM_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_RAM_UTIL>());
    auto* util = held_util.get();
    set_ram_state(util, atom);
    // The util is fully set by now and is handed over here. The {6, 79} pair is the node path of
    // the RAM in the timing model, the same pair that the jitter part below looks up.
    annotate(atom, held_util.release(), TIS_WOLMERKV_RAM_UTIL_ENUM, {6, 79}, {"RAM", "ram_dtm_node"});

    const int family = static_cast<int>(atom->get_device_family());
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // These asserts run for each RAM visited, even when the jitter is switched off, because the
    // base device is needed for the test that follows.
    TIS_ASSERT(device != NULL);
    const DEV_BASIC_INFO* device_basic_info = device->get_basic_info();
    TIS_ASSERT(device_basic_info != NULL);
    // Comparing the base die and not the device itself lets the variants built on die 77 take the
    // jitter as well.
    const int base_device = base_device_of(device_basic_info->get_device_enum());
    // The jitter needs the calculator's switch, and then either family 18 on whatever die or base
    // die 77 in whatever family. annotate does not tell whether it reused a util, so the part
    // below runs in both cases.
    if (!m_annotate_local_routing_jitter || (family != 18 && base_device != 77))
        return;
    TIS_ASSERT(m_dtm_root_node != NULL);
    const DTM_NODE* dtm_node_m10k = m_dtm_root_node->get_node(tis_node_enum(6), tis_node_enum(79));
    TIS_ASSERT(dtm_node_m10k != NULL);
    // Pairs each clock port with its trace text, so that one loop serves both clocks. Each text
    // must keep exactly one integer conversion for the value passed to it.
    const struct
    {
        int port;
        const char* trace;
    } clocks[] = {{35, "Adding %dps uncertainty to ram with locally routed clock0"},
                  {36, "Adding %dps uncertainty to ram with locally routed clock1"}};
    for (const auto& clock : clocks)
    {
        // May be null when the atom has no such clock; the routing test answers false for that and
        // the loop moves on. The two clocks are judged separately, so one can get the uncertainty
        // without the other.
        CDB_ATOM_ITERM* term = atom->get_input_term_by_type(tis_in(clock.port), 0);
        if (!is_ram_clock_locally_routed(atom, term))
            continue;
        tis_debug_printf(clock.trace, RAM_LOCAL_CLOCK_UNCERTAINTY);
        // Set on this atom's own clock terminal and not stored in the util, because the routing is
        // not part of the state that set_ram_state records.
        set_clock_uncertainty(term, RAM_LOCAL_CLOCK_UNCERTAINTY);
    }
}

// --- Control blocks ----------------------------------------------------------------------------------

#define TIS_WOLMERKV_CONTROL_BLOCK_VISIT(VISIT, UTIL, TYPE, NODE, BLOCK, NAME)                    \
    void TIS_WOLMERKV_ATOM_CALCULATOR::VISIT(CDB_ATOM_NODE* atom)                                 \
    {                                                                                             \
        check_visit_arguments(atom);                                                              \
        annotate(atom, tis_create_zeroed<UTIL>(), static_cast<TIS_WOLMERKV_UTIL_TYPE>(TYPE), {NODE}, \
                 {BLOCK, NAME});                                                                  \
    }
// Each use defines one visit that reads no setting from the atom: it creates a zeroed util and
// annotates it with a single model node. The two numbers are the util type and then the node id,
// so JTAG has type 19 and node 23. Both are plain integers that the macro converts, so swapping
// them would still compile.
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_jtag, TIS_WOLMERKV_JTAG_UTIL, 19, 23, "JTAG", "jtag_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_crcblock, TIS_WOLMERKV_CRCBLOCK_UTIL, 17, 168, "CRC",
                                 "crc_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_rublock, TIS_WOLMERKV_RUBLOCK_UTIL, 16, 95, "RU", "ru_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_tsdblock, TIS_WOLMERKV_TSDBLOCK_UTIL, 42, 203, "TSD",
                                 "tsd_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_bias_block, TIS_WOLMERKV_BIAS_BLOCK_UTIL, 33, 204, "BIASGEN",
                                 "bg_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_termination, TIS_WOLMERKV_TERMINATION_UTIL, 55, 83, "OCT",
                                 "oct_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_wolmerkv_style_oscillator, TIS_WOLMERKV_OSC_UTIL, 100, 206, "OSC",
                                 "osc_dtm_node")
TIS_WOLMERKV_CONTROL_BLOCK_VISIT(visit_atom_jebrov_style_ir_fifo_userdes, TIS_JEBROV_IR_FIFO_USERDES_UTIL, 99, 17,
                                 "IR_FIFO_USERDES", "ir_fifo_userdes_dtm_node")
#undef TIS_WOLMERKV_CONTROL_BLOCK_VISIT

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_termination_logic(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // DTM_NODE_NONE stands where a model node would be named, so unlike the visits defined by the
    // macro this one asks for no node of its own. The SPI block visit below works the same way.
    default_visit(atom, TIS_WOLMERKV_TERMINATION_LOGIC_UTIL_ENUM, DTM_NODE_NONE,
                  tis_create_zeroed<TIS_WOLMERKV_TERMINATION_LOGIC_UTIL>());
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_spiblock(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_WOLMERKV_SPIBLOCK_UTIL_ENUM, DTM_NODE_NONE, tis_create_zeroed<TIS_WOLMERKV_SPIBLOCK_UTIL>());
}

// --- Clock buffer and clock select -------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_clkbuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Held by a bare pointer until annotate_node takes it, so the error branch of the switch has
    // to delete it by hand.
    auto* util = tis_create_zeroed<TIS_WOLMERKV_CLKBUF_UTIL>();
    DTM_NODE_ENUM side = TIS_COMMON_UTIL::get_side_dtm_enum(atom);
    int clock_type = 0;
    DTM_NODE_ENUM clock = DTM_NODE_NONE;
    // An atom without this setting skips the switch and keeps DTM_NODE_NONE, which leads to the
    // generic node. The initial 0 in clock_type is thus not mistaken for clock type 0.
    if (m_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(41), &clock_type))
    {
        // Several clock types share a node: 0 and 1 use 89, 2 and 4 use 90, 3 uses 92 and 6 uses
        // 91.
        switch (clock_type)
        {
        case 0:
        case 1:
            clock = tis_node_enum(89);
            break;
        case 2:
        case 4:
            clock = tis_node_enum(90);
            break;
        case 3:
            clock = tis_node_enum(92);
            break;
        // A known type without a node of its own. It gets the generic buffer node below, whereas
        // an unknown number in the default branch is fatal.
        case 5:
            clock = DTM_NODE_NONE;
            break;
        case 6:
            clock = tis_node_enum(91);
            break;
        default:
            delete util;
            TIS_INTERNAL_ERROR("Unknown clock type of CGA_ENUM_CLKBUF_CLOCK_TYPE");
        }
    }
    // Looks up buffer, clock type and side in one path. Without a clock type the lookup is skipped
    // and the null pointer selects the generic node.
    DTM_NODE* temp_node =
        clock != DTM_NODE_NONE ? m_dtm_root_node->get_node(tis_node_enum(111), clock, side) : nullptr;
    if (temp_node == nullptr)
    {
        // Both keys are reset even if just one level was missing. Type 3 on a side that has no
        // child under 92 is recorded with neither clock type nor side, because the timing it gets
        // depends on neither.
        temp_node = m_dtm_root_node->get_node(tis_node_enum(111));
        clock = DTM_NODE_NONE;
        side = DTM_NODE_NONE;
    }
    util->set_io_type(side);
    util->set_clock_type(clock);
    annotate_node(atom, util, TIS_WOLMERKV_CLKBUF_UTIL_ENUM, temp_node, {"CLKBUF", "clkbuf_node"});
    // Follows the annotation and, unlike the RAM jitter, depends on no switch, family or device.
    // An atom without output 22 is skipped inside the setter.
    set_clock_uncertainty(atom->get_output_term_by_type(tis_out(22), 0), CLKBUF_UNCERTAINTY);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_clkselect(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_CLKSELECT_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_CLKSELECT_UTIL>());
    // Taken before the call because function arguments have no fixed order of evaluation: a
    // held_util.get() inside the lambda could run after release() and yield null.
    auto* util = held_util.get();
    annotate_side_keyed(
        atom, held_util.release(), TIS_WOLMERKV_CLKSELECT_UTIL_ENUM, 160, TIS_COMMON_UTIL::get_side_dtm_enum(atom),
        [util](DTM_NODE_ENUM side) { util->set_io_type(side); }, {"CLKSELECT", "clkselect_node"});
}

// --- DSP block ---------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::set_mac_state(TIS_WOLMERKV_MAC_UTIL* util, CDB_ATOM_NODE* atom)
{
    const int family = static_cast<int>(atom->get_device_family());
    // Needs all three: the ACF variable on, family 8, and a calculator that is not working after
    // the fit.
    util->set_for_fitter(m_acf_variable_222_on && family == 8 && !m_is_post_fit);
    const CGA_INTERFACE* cga = cga_current_interface();
    // A setting that cannot be read stops the visit here, while the clock buffer and LVDS visits
    // carry on without theirs. The util is still held by the caller's unique_ptr at that point, so
    // it is freed.
    auto read_enum = [&](int setting, const char* failed) {
        int value = 0;
        if (!cga->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(setting), &value))
            TIS_INTERNAL_ERROR(failed);
        return value;
    };
    auto read_uint = [&](int setting, const char* failed) {
        unsigned value = 0;
        if (!cga->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(setting), &value))
            TIS_INTERNAL_ERROR(failed);
        return value;
    };

    const int ax = read_enum(175, "Failed to get operand_source_ax of Wolmerk V MAC atom");
    const int ay = read_enum(160, "Failed to get operand_source_ay of Wolmerk V MAC atom");
    // The two operand sources choose the pre-adder node: ax 0 with ay 1 gives 361, ax 0 with ay 2
    // gives 363, and ax 1 or 2 with ay 2 gives 362. Other pairs keep 0, which means no pre-adder
    // narrowing. It is worked out first because operation mode 9 below depends on it.
    int preadder = 0;
    if (ax == 0 && ay == 1)
        preadder = 361;
    else if (ax == 0 && ay == 2)
        preadder = 363;
    else if ((ax == 1 || ax == 2) && ay == 2)
        preadder = 362;
    util->set_preadder_coeff_mode(tis_node_enum(preadder));

    const int operation_mode = read_enum(140, "Failed to get operation_mode of Wolmerk V MAC atom");
    // Operation modes 0 to 7 map to 336 to 343 and modes 10 to 15 to 348 to 353, so 3 gives 339
    // and 12 gives 350. Mode 8 does not continue the first run: it gives 345, not 344. A number
    // outside 0 to 15 leaves 0, and the visit then uses the generic MAC.
    int mode = 0;
    if (operation_mode >= 0 && operation_mode <= 7)
        mode = 336 + operation_mode;
    else if (operation_mode == 8)
        mode = 345;
    else if (operation_mode == 9)
    {
        // Default for mode 9. The families listed next can move to 346 when there is no pre-adder
        // and the operands are narrow enough.
        mode = 347;
        if ((family == 8 || family == 12 || family == 18) && preadder == 0)
        {
            // The widths are read just in this case, so an atom that lacks them fails only when
            // they matter. They are widened to 64 bits so that the sum cannot wrap.
            const std::uint64_t ay_width = read_uint(326, "Failed to get ay_width of a MAC atom");
            const std::uint64_t ax_width = read_uint(320, "Failed to get ax_width of a MAC atom");
            // Widths of 27 and 24 add up to 51 and select 346; 26 and 26 reach 52 and keep 347.
            if (ax_width + ay_width < 52)
                mode = 346;
        }
    }
    else if (operation_mode >= 10 && operation_mode <= 15)
        mode = 348 + (operation_mode - 10);
    util->set_mac_mode_enum(tis_node_enum(mode));

    const unsigned sub_location = read_uint(324, "Failed to get sub_location of Wolmerk V MAC atom");
    // Sub-location 1 gives node 365 and 2 gives 366. Another value is accepted and means that the
    // visit does not narrow by location.
    util->set_sub_location(tis_node_enum(sub_location == 1 ? 365 : sub_location == 2 ? 366 : 0));

    bool use_chain_adder = false;
    if (!cga->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(473), &use_chain_adder))
        TIS_INTERNAL_ERROR("Failed to get use_chain_adder of Wolmerk V MAC atom");
    // Recorded as state of the util; the MAC visit does not use it when it picks the model node.
    util->set_acc_chain_mode(tis_node_enum(use_chain_adder ? 176 : 0));
}

// The tree that is cloned is the generic MAC node 335. The atom's settings pick a more exact node
// below it, and a graft adds that node's data to the clone. A null node 335 is left for
// annotate_node to report.
void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_mac(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Held until the flow takes it: a setting the atom lacks stops the visit in the setter.
    std::unique_ptr<TIS_WOLMERKV_MAC_UTIL> held(tis_create_zeroed<TIS_WOLMERKV_MAC_UTIL>());
    set_mac_state(held.get(), atom);
    TIS_WOLMERKV_MAC_UTIL* util = held.release();
    DTM_NODE* temp_dtm_node = m_dtm_root_node->get_node(tis_node_enum(335));
    // The mode's node, narrowed by the sub-location and the pre-adder, lends its data to the
    // generic MAC clone; a mode the model lacks keeps the generic MAC.  Mode 0 names no node.
    DTM_NODE* refined = util->get_mac_mode_enum() != DTM_NODE_NONE
                            ? m_dtm_root_node->get_node(tis_node_enum(335), util->get_mac_mode_enum())
                            : nullptr;
    if (refined != nullptr)
    {
        // Each narrowing step is optional. Mode 346 with location 365 and pre-adder 361 goes from
        // 335 to 346, to 365, to 361; if 346 has no child 365, the search for 361 starts at 346
        // itself.
        if (util->get_sub_location() != DTM_NODE_NONE)
            if (DTM_NODE* child = refined->get_node(util->get_sub_location()))
                refined = child;
        // Searches below the node that the location step left, so the two steps cannot be swapped
        // without looking for different paths.
        if (util->get_preadder_coeff_mode() != DTM_NODE_NONE)
            if (DTM_NODE* child = refined->get_node(util->get_preadder_coeff_mode()))
                refined = child;
    }
    annotate_node(atom, util, TIS_WOLMERKV_MAC_UTIL_ENUM, temp_dtm_node, {"MAC", "dtm_node"},
                  [refined, temp_dtm_node](DTM_NODE* clone) {
                      // Runs inside annotate_node on the fresh clone, and not at all when an equal
                      // util is reused. With no refined node the clone stays a plain copy of the
                      // generic MAC.
                      if (refined != nullptr)
                          TIS_COMMON_UTIL::clone_link_add_mac_transition_nodes(clone, refined, temp_dtm_node);
                  });
}

// --- SERDES, LVDS and pseudo-differential output -----------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::set_serdes_dpa_state(TIS_JEBROV_SERDES_DPA_UTIL* util, CDB_ATOM_NODE* atom)
{
    // One variable serves both reads. That works because a failed read is fatal, so the transmit
    // value cannot be carried into the receive setting.
    int setting = 0;
    if (!m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(96), &setting))
        TIS_INTERNAL_ERROR("Failed to get TX output path delay engineering bit!");
    util->set_tx_delay_chain_setting(setting);
    if (!m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(95), &setting))
        TIS_INTERNAL_ERROR("Failed to get RX input path delay engineering bit!");
    util->set_rx_delay_chain_setting(setting);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_jebrov_style_serdes_dpa(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Both delay settings are mandatory and their absence stops the visit inside
    // set_serdes_dpa_state, so the unique_ptr must hold the util until that call is over.
    std::unique_ptr<TIS_JEBROV_SERDES_DPA_UTIL> held(tis_create_zeroed<TIS_JEBROV_SERDES_DPA_UTIL>());
    set_serdes_dpa_state(held.get(), atom);
    TIS_JEBROV_SERDES_DPA_UTIL* util = held.release();
    annotate(atom, util, TIS_JEBROV_SERDES_DPA_UTIL_ENUM, {16}, {"SERDES_DPA", "serdes_dpa_dtm_node"});
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_lvds_rx(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_LVDS_RX_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_LVDS_RX_UTIL>());
    auto* util = held_util.get();
    int setting = 0;
    // The setting is optional here, although set_serdes_dpa_state insists on the same number 95.
    // Without it the util keeps its zeroed state.
    if (m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(95), &setting))
        util->set_delay_chain_setting(setting);
    annotate(atom, held_util.release(), TIS_WOLMERKV_LVDS_RX_UTIL_ENUM, {14}, {"LVDS_RX", "lvds_rx_dtm_node"});
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_lvds_tx(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_LVDS_TX_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_LVDS_TX_UTIL>());
    auto* util = held_util.get();
    int setting = 0;
    // Setting 96 is the transmit side's delay, optional as in the receiver's visit.
    if (m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(96), &setting))
        util->set_delay_chain_setting(setting);
    // The transmitter's texts spell the block "LVSD_TX".
    annotate(atom, held_util.release(), TIS_WOLMERKV_LVDS_TX_UTIL_ENUM, {15}, {"LVSD_TX", "lvds_tx_dtm_node"});
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pseudo_diff_out(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>());
    auto* util = held_util.get();
    // A missing pad is traced but not fatal; the visit goes on with I/O mode 47 in place of the
    // pad's own.
    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out(atom);
    if (pad == nullptr)
        tis_debug_printf("Couldn't find the pad for this PSEUDO_DIFF_OUT");
    // The key handed over as a side is an I/O mode in this visit. If node 220 has no child for it,
    // be it the pad's mode or 47, the helper takes 220 itself and records DTM_NODE_NONE as the I/O
    // type.
    annotate_side_keyed(
        atom, held_util.release(), TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL_ENUM, 220, pad != nullptr ? get_io_mode(pad) : tis_node_enum(47),
        [util](DTM_NODE_ENUM side) { util->set_io_type(side); }, {"PSEUDO_DIFF_OUT", "pseudo_diff_out_node"});
}
