// The group-C calculator's visits of the memory-interface blocks: the blocks that all share one
// util per kind, the blocks keyed by their I/O side or their pad's side, the DQS delay chain
// with the delay-chain settings of its strobe pad, and the output alignment.
#include <memory>
#include <string>

#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_hulm_util_common.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_zeroed.h"

// --- Blocks that share one util per kind --------------------------------------------------------------

#define TIS_WOLMERKV_SHARED_BLOCK_VISIT(VISIT, ATOM, UTIL, TYPE, NODE)                                        \
    void TIS_WOLMERKV_ATOM_CALCULATOR::VISIT(ATOM* atom)                                                       \
    {                                                                                                          \
        check_visit_arguments(atom);                                                                           \
        default_visit(atom, static_cast<TIS_WOLMERKV_UTIL_TYPE>(TYPE), tis_node_enum(NODE), tis_create_zeroed<UTIL>()); \
    }
// Each expansion defines one visit that passes default_visit a fresh zeroed util, a util type
// number and a node number. A wolmerkv block and its jebrov counterpart pass the same three, as
// both dll visits do with TIS_WOLMERKV_DLL_UTIL, 22 and 123, so the two kinds of atom differ only
// in their parameter type. A new kind needs its type and node numbers to match its util class,
// because the static_cast accepts any number.
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_dll, CDB_ATOM_WOLMERKV_DLL, TIS_WOLMERKV_DLL_UTIL, 22, 123)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_jebrov_dll, CDB_ATOM_JEBROV_DLL, TIS_WOLMERKV_DLL_UTIL, 22, 123)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_dll_offset_ctrl, CDB_ATOM_WOLMERKV_DLL_OFFSET_CTRL,
                                TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL, 23, 124)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_delay_chain, CDB_ATOM_WOLMERKV_DELAY_CHAIN,
                                TIS_WOLMERKV_DELAY_CHAIN_UTIL, 21, 128)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_jebrov_delay_chain, CDB_ATOM_JEBROV_DELAY_CHAIN, TIS_WOLMERKV_DELAY_CHAIN_UTIL,
                                21, 128)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_io_config, CDB_ATOM_WOLMERKV_IO_CONFIG, TIS_WOLMERKV_IO_CONFIG_UTIL,
                                39, 133)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_jebrov_io_config, CDB_ATOM_JEBROV_IO_CONFIG, TIS_WOLMERKV_IO_CONFIG_UTIL, 39,
                                133)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_dqs_config, CDB_ATOM_WOLMERKV_DQS_CONFIG,
                                TIS_WOLMERKV_DQS_CONFIG_UTIL, 38, 134)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_jebrov_dqs_config, CDB_ATOM_JEBROV_DQS_CONFIG, TIS_WOLMERKV_DQS_CONFIG_UTIL,
                                38, 134)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_leveling_delay_chain, CDB_ATOM_WOLMERKV_LEVELING_DELAY_CHAIN,
                                TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL, 29, 303)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_jebrov_leveling_delay_chain, CDB_ATOM_JEBROV_LEVELING_DELAY_CHAIN,
                                TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL, 29, 303)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_clk_phase_select, CDB_ATOM_WOLMERKV_CLK_PHASE_SELECT,
                                TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL, 20, 304)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_jebrov_clk_phase_select, CDB_ATOM_JEBROV_CLK_PHASE_SELECT,
                                TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL, 20, 304)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_duty_cycle_adjustment, CDB_ATOM_WOLMERKV_DUTY_CYCLE_ADJUSTMENT,
                                TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL, 26, 306)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_read_fifo, CDB_ATOM_WOLMERKV_READ_FIFO, TIS_WOLMERKV_READ_FIFO_UTIL,
                                31, 369)
TIS_WOLMERKV_SHARED_BLOCK_VISIT(visit_atom_wolmerkv_read_fifo_read_enable, CDB_ATOM_WOLMERKV_READ_FIFO_READ_ENABLE,
                                TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL, 32, 370)
#undef TIS_WOLMERKV_SHARED_BLOCK_VISIT

// --- Blocks keyed by their side ---------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_dqs_enable_ctrl(CDB_ATOM_NODE* atom)
{
    // The arguments are checked before the util is created, so a failed check has nothing to free.
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL>());
    // The plain pointer is taken before release(), after which held_util holds null; the lambda
    // below needs it to reach the util once ownership has gone.
    auto* util = held_util.get();
    // The side is read from the atom itself, with no pad lookup. The lambda captures the pointer
    // by value, so it does not depend on this visit's local variables, and it writes the side it
    // is given into the util.
    annotate_side_keyed(
        atom, held_util.release(), TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL_ENUM, 127, TIS_COMMON_UTIL::get_side_dtm_enum(atom),
        [util](DTM_NODE_ENUM side) { util->set_io_type(side); }, {"DQS_ENABLE_CTRL", "dqs_enable_ctrl_node"});
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_io_clock_divider(CDB_ATOM_WOLMERKV_IO_CLOCK_DIVIDER* atom)
{
    // The steps are those of the DQS enable control visit, with this block's own util class and
    // node 129.
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL>());
    // Copied out for the lambda, since held_util is empty once release() has run.
    auto* util = held_util.get();
    // As for the DQS enable control, the side is a property of the atom, so there is no case of a
    // missing pad to handle here.
    annotate_side_keyed(
        atom, held_util.release(), TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL_ENUM, 129, TIS_COMMON_UTIL::get_side_dtm_enum(atom),
        [util](DTM_NODE_ENUM side) { util->set_io_type(side); }, {"IO_CLOCK_DIVIDER", "io_clock_divider_node"});
}

// A block without pad is taken for one on the side 46.
void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_input_phase_alignment(
    CDB_ATOM_WOLMERKV_INPUT_PHASE_ALIGNMENT* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL>());
    auto* util = held_util.get();
    // The pad serves only to find the side; nothing else of it goes into the util.
    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_input_phase_alignment(atom);
    // A missing pad is reported but does not stop the visit, so the atom still gets a util and a
    // timing node.
    if (pad == nullptr)
        tis_debug_printf("WARNING!!! Couldn't find the pad for this INPUT_PHASE_ALIGNMENT, assuming HPAD");
    // With a pad the key is get_io_mode(pad) under node 131, otherwise 46. The DQS delay chain and
    // the output alignment start from 47 instead when they have no pad, so the fallbacks are not
    // interchangeable.
    annotate_side_keyed(
        atom, held_util.release(), TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL_ENUM, 131,
        pad != nullptr ? get_io_mode(pad) : tis_node_enum(46), [util](DTM_NODE_ENUM side) { util->set_io_type(side); },
        {"INPUT_PHASE_ALIGNMENT", "input_phase_alignment_node"});
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_half_rate_input(CDB_ATOM_WOLMERKV_HALF_RATE_INPUT* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL> held_util(tis_create_zeroed<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL>());
    auto* util = held_util.get();
    // This block has its own pad lookup; the fallback to side 46 is the same as for the input
    // phase alignment.
    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_half_rate_input(atom);
    // Only a message: the null pad is handled again in the call below, where it selects the side.
    if (pad == nullptr)
        tis_debug_printf("WARNIONG!!! Couldn't find the pad for this HALF_RATE_INPUT, assuming HPAD");
    // The conditional keeps get_io_mode from being called with a null pad. Node 132 and the util
    // type belong together and must be changed together.
    annotate_side_keyed(
        atom, held_util.release(), TIS_WOLMERKV_HALF_RATE_INPUT_UTIL_ENUM, 132,
        pad != nullptr ? get_io_mode(pad) : tis_node_enum(46), [util](DTM_NODE_ENUM side) { util->set_io_type(side); },
        {"HALF_RATE_INPUT", "half_rate_input_node"});
}

// --- DQS delay chain -------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::set_dqs_delay_chain_state(TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL* util,
                                                             CDB_ATOM_NODE* atom)
{
    // The device is needed only for its basic info, which decides below whether setting 304 is
    // asked for at all.
    const DEV_DEVICE* current_device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(current_device != NULL);
    const DEV_BASIC_INFO* basic_info = current_device->get_basic_info();
    TIS_ASSERT(basic_info != NULL);

    // Walks from the input term to its source and on to the node that drives it. Each step passes
    // a null along, so an absent term, an unconnected one and a source without a node all end in
    // the same error as a driver that is no input buffer.
    const CDB_ATOM_ITERM* dqsin = atom->get_input_term_by_type(tis_in(558), 0);
    const CDB_ATOM_OTERM* source = dqsin != nullptr ? dqsin->get_source(1) : nullptr;
    const CDB_ATOM_NODE* buffer = source != nullptr ? source->get_my_node() : nullptr;
    if (buffer == nullptr || !buffer->is_io_ibuf())
        TIS_INTERNAL_ERROR("DQSIN of DQS_DELAY_CHAIN must be driven by IBUF");
    const CDB_ATOM_NODE* pad = m_atom_io_util->get_pad_from_buffer(buffer, true);
    // The message covers a null result and a node of another kind alike; only the null result ends
    // the method early, just below.
    if (pad == nullptr || !pad->is_io_pad())
        tis_debug_printf("CUT_ATOM_IO::get_pad_from_buffer(io_ibuf) didn't return a PAD node");
    // Without a pad there is nothing to read the settings from, so the util keeps the delay chain
    // settings it was created with and gets only the io type 47.
    if (pad == nullptr)
    {
        util->set_io_type(tis_node_enum(47));
        return;
    }
    const CGA_INTERFACE* cga = cga_current_interface();
    // One variable serves all three queries. A setting is stored only when its own query succeeds,
    // so a value left from an earlier query never reaches the util under the wrong setting.
    unsigned setting = 0;
    // This must come before the query for 19, which writes to the same setting 149. If the pad
    // gives 3 for 149 and 5 for 19, the util ends with 5; with the order reversed it would end
    // with 3.
    if (cga->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(149), &setting))
        util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149), static_cast<int>(setting));
    // The device is asked first, and the short-circuit keeps the query for 304 from being made on
    // a device where bool 134 is not valid.
    if (basic_info->is_valid_bool_enum(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(134)) &&
        cga->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(304), &setting))
        util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(304), static_cast<int>(setting));
    // The DQS delay chain's own setting, where the pad carries it, replaces the pad's T7 chain.
    if (cga->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(19), &setting))
        util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149), static_cast<int>(setting));
    // Reached only with a pad that is not null; the early return above has set the io type in the
    // other case.
    util->set_io_type(get_io_mode(pad));
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_dqs_delay_chain(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // The unique_ptr owns the util while its state is being filled in, which can raise an internal
    // error when DQSIN has no input buffer as its driver.
    std::unique_ptr<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL> util(tis_create_zeroed<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>());
    set_dqs_delay_chain_state(util.get(), atom);
    // The timing node is looked up by 125 alone, without a side. The pad's side is therefore found
    // only in the util's io type, not in the choice of the node.
    annotate_node(atom, util.release(), TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL_ENUM,
                  m_dtm_root_node->get_node(tis_node_enum(125)), {"DQS_DELAY_CHAIN", "dqs_delay_chain_dtm_node"});
}

// --- Output alignment --------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::set_output_alignment_state(TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL* util,
                                                              CDB_ATOM_NODE* atom)
{
    // The mode is fixed at 166. The lookup further down repeats this number, and the visit reads
    // it back from the util, so a change here must be made there too.
    util->set_mode_enum(tis_node_enum(166));
    // The same walk from term to driver as for DQSIN, but here a missing link is no error and
    // simply leaves the driver null.
    const CDB_ATOM_ITERM* data_in = atom->get_input_term_by_type(tis_in(20), 0);
    const CDB_ATOM_OTERM* source = data_in != nullptr ? data_in->get_source(1) : nullptr;
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
    // Three outcomes: 0 without a driver, 958 for a DDIO output and 957 for any other driver.
    util->set_driver_enum(driver == nullptr ? static_cast<DTM_ENUM>(0) : tis_dtm_enum(driver->is_ddio_out() ? 958 : 957));

    const CDB_ATOM_NODE* pad = m_common_util->get_pad_from_output_phase_alignment(atom);
    // The side 47 stands unless a pad is found to replace it.
    DTM_NODE_ENUM io = tis_node_enum(47);
    if (pad != nullptr)
        io = get_io_mode(pad);
    else
        tis_debug_printf("Couldn't find the pad for this OUTPUT_ALIGNMENT");
    // Tries the lookup that the visit will make later. If the tree has no node 305 for this mode
    // and side, the side is dropped, and the visit then asks with DTM_NODE_NONE. This applies to
    // the default 47 as well as to a side taken from a pad.
    if (m_dtm_root_node->get_node(tis_node_enum(305), tis_node_enum(166), io) == nullptr)
        io = DTM_NODE_NONE;
    util->set_io_type(io);

    // Reset after a failed query too, so that the flag does not depend on what the query may have
    // left in it. A failed query thus gives 1030, the same as a false one.
    bool input_ff_clock = false;
    if (!m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(246), &input_ff_clock))
        input_ff_clock = false;
    util->set_input_ff_clk_enum(tis_dtm_enum(input_ff_clock ? 1029 : 1030));
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_output_alignment(CDB_ATOM_WOLMERKV_OUTPUT_ALIGNMENT* atom)
{
    check_visit_arguments(atom);
    std::unique_ptr<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL> util(
        tis_create_zeroed<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL>());
    // The state must be complete before the lines below, which take the mode and the io type from
    // the util to build the lookup keys.
    set_output_alignment_state(util.get(), atom);
    // Both values are copied out while this visit still owns the util, as it is given away in the
    // call to annotate_node.
    const DTM_NODE_ENUM mode = util->get_mode_enum();
    const DTM_NODE_ENUM io = util->get_io_type();
    // Stays null when the state method has dropped the side, and the lookup itself may also give
    // null; the callback below allows for both.
    DTM_NODE* io_node = nullptr;
    // The key order differs between the two trees: under node 8 the side comes before the mode,
    // under node 305 the mode comes before the side.
    if ((mode == 166 || mode == 167) && io != DTM_NODE_NONE)
        io_node = m_dtm_root_node->get_node(tis_node_enum(8), io, mode);
    DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(305), mode, io);
    // io_node is captured by value because it is a local of this visit. The callback attaches the
    // I/O transitions to the node it is handed, not to the one looked up in the root tree.
    annotate_node(atom, util.release(), TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL_ENUM, temp_node,
                  {"OUTPUT_ALIGNMENT", "output_alignment_dtm_node"}, [io_node](DTM_NODE* clone) {
                      // Without an I/O node the output alignment gets no extra transitions, and
                      // the annotation goes on as usual.
                      if (io_node != nullptr)
                          TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, io_node, tis_node_enum(69));
                  });
}
