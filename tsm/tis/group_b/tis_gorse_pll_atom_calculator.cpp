// Group-B calculator, PLLs: the two PLL visits, the state fill and its steps, and the
// input-clock uncertainty.
#include <map>
#include <string>

#include "astr_names.h"
#include "cga_interface.h"
#include "cut_pll_util.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_pll_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_zeroed.h"

namespace
{
constexpr int GORSE_PLL_ATOM_CALCULATOR_GORSE_FAMILY = 55;
constexpr int GORSE_PLL_ATOM_CALCULATOR_MIN_SUBTREE = 170;
constexpr int FIRST_OUTPUT_COUNTER = 10;
constexpr int LAST_OUTPUT_COUNTER = 19;
constexpr int CLOCK_OUTPUT_PORT = 22;
constexpr int FIRST_COUNTER_CHAIN = 14;

// Devices whose external-feedback buffers are part of the feedback path.
bool pll_has_extfbk_buffers(int device)
{
    return device == 638 || device == 639 || device == 643 || device == 644 || device == 646;
}

// An integer setting of the PLL; 0 and a trace when the interface has none.
int pll_cga_int(const CGA_INTERFACE* cga, const CDB_ATOM_NODE* atom, int setting)
{
    const auto cga_setting = static_cast<CGA_INT_DATA_ENUM>(setting);
    int value = 0;
    // The null test comes first, so a missing interface ends in the same trace and 0 as a missing
    // setting. Callers cannot tell that 0 from a setting whose value is 0.
    if (cga == nullptr || !cga->get_int_data(atom, cga_setting, &value))
    {
        tis_debug_printf("CGA enum %s not valid for PLL block yet", astr_get_user_string(cga_setting));
        return 0;
    }
    return value;
}

// The LVDS chain setting of the counter that drives a clock output (0: none for that counter).
int pll_lvds_chain_setting(int counter, bool fast_clock)
{
    // Both tables are indexed by counter - 10. Counter 12 gives 166 in either table, while counter
    // 15 gives 0 for a fast clock and 180 for an enable. A 0 entry means there is no setting to
    // read, and the caller then uses a value of 0.
    static const int fast_settings[10] = {174, 176, 166, 178, 179, 0, 0, 171, 172, 173};
    static const int enable_settings[10] = {175, 177, 166, 0, 0, 180, 181, 171, 172, 173};
    // This also takes in the -1 of a port that has no counter, which would otherwise index before
    // the start of the table.
    if (counter < FIRST_OUTPUT_COUNTER || counter > LAST_OUTPUT_COUNTER)
        return 0;
    return (fast_clock ? fast_settings : enable_settings)[counter - FIRST_OUTPUT_COUNTER];
}

// The eleventh output clock of a PLL has no entry.
void pll_check_output_clock(int clock)
{
    // Guards both the local cascade array and the per-clock entries of the util, so it is called
    // before an index is used.
    if (clock < 0 || clock >= TIS_GORSE_PLL_UTIL::NUM_OUTPUT_COUNTERS)
        TIS_INTERNAL_ERROR("invalid vector<T> subscript");
}
}  // namespace

// --- Visits ------------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_pll(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_PLL_UTIL>();
    // The state has to be complete before the annotation, which looks for an equal util first and
    // reads the block type to pick the timing node.
    set_pll_state(util, atom);
    annotate_atom_gorse_style_pll(atom, util);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_pll(CDB_ATOM_GGX_PLL* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_PLL_UTIL>();
    // The state fill is the one step that differs from the other visit: external feedback is set
    // up without the device test.
    set_ggx_pll_state(util, atom);
    annotate_atom_gorse_style_pll(atom, util);
}

void TIS_GORSE_ATOM_CALCULATOR::annotate_atom_gorse_style_pll(CDB_ATOM_NODE* atom, TIS_GORSE_PLL_UTIL* util)
{
    // When reuse_equal_util returns true, no timing tree is built. The input-clock uncertainty is
    // still set afterwards, because it belongs to the terms of this atom and not to the util.
    if (!reuse_equal_util(atom, util, TIS_GORSE_PLL_UTIL_ENUM))
    {
        // The subtree is 24 with 27 for block type 1, and 24 with 28 for any other type.
        const DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(24), tis_node_enum(util->get_block_type() == 1 ? 27 : 28));
        if (node == nullptr)
        {
            // The util has not been handed over yet at this point, so it is freed before the error
            // is raised.
            delete util;
            TIS_INTERNAL_ERROR("Can't find the PLL timing node");
        }
        // The util gets a clone to work on, so this PLL's delays are not calculated in the node
        // that belongs to the root tree.
        DTM_NODE* clone = node->clone(MEM_MANAGER::get_default_segment(), true, false);
        if (clone == nullptr)
            TIS_INTERNAL_ERROR("Can't clone the PLL timing tree");
        if (!clone->link_clone(const_cast<DTM_NODE*>(node)))
            TIS_INTERNAL_ERROR("pll_dtm_node->link_clone(temp_node)");
        DTM_NODE* min = clone->get_node(tis_node_enum(GORSE_PLL_ATOM_CALCULATOR_MIN_SUBTREE));
        if (min == nullptr)
            TIS_INTERNAL_ERROR("Can't find the PLL MIN timing tree");
        // Two passes are made with the roles swapped: first the MIN tree is the util's own and the
        // full clone serves the feedback, then the reverse. The order matters, since the util ends
        // up attached to the clone, the same node that is registered with it below.
        util->set_dtm_timing_node(min);
        util->set_fb_dtm_timing_node(clone);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        util->set_dtm_timing_node(clone);
        util->set_fb_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        add_util_and_timing_node(util, TIS_GORSE_PLL_UTIL_ENUM, clone, atom);
    }
    set_pll_input_clock_uncertainty(atom);
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_input_clock_uncertainty(CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    const double n = CUT_PLL_UTIL::get_counter_total_count(parameters, 20);
    const float period = static_cast<float>(CUT_PLL_UTIL::get_nominal_vco_period(atom, DTM_ILLEGAL_DELAY));
    // The frequency is a million over the period, so a period of 1000 gives 1000. Where the post
    // scale is supported, it multiplies this figure before the jitter is computed.
    double frequency = 1000000.0 / static_cast<double>(period);
    if (CUT_PLL_UTIL::is_vco_post_scale_supported(atom))
        frequency *= parameters.get_vco_post_scale();
    // With n = 1 and a frequency of 1000, the bracket is 0.7675 - 0.013 + 35.945 = 36.6995, times
    // 1300 / 1000 is 47.709, plus 15 is 62.709, and half of that is 31.35, so j below becomes 31.
    // The square term is subtracted, so a large n can push the result below zero.
    const double jitter = ((0.7675 * n - 0.013 * n * n + 35.945) * 1300 / frequency + 15) * 0.5;
    // A negative value (a large N or no VCO period) and one past 32 bits give no uncertainty.
    if (!(jitter >= 0.0 && jitter < 2147483648.0))
        return;
    // The range test makes this cast well defined. Because it is written as a negated condition,
    // it also returns for a NaN, for which both comparisons are false.
    const int j = static_cast<int>(jitter);
    const int inputs = CUT_PLL_UTIL::get_num_of_inclk(atom);
    for (int i = 0; i < inputs; ++i)
    {
        CDB_ATOM_ITERM* inclk = atom->get_input_term_by_type(tis_in(7), i);
        // Input clocks that are absent or not routed are skipped. The others get a symmetric pair,
        // so j = 31 is passed as 31, 31, -31, -31.
        if (inclk != nullptr && (inclk->get_flags() & CDB_ATOM_ITERM_ROUTED) != 0)
            set_uncertainty_by_iterm(inclk, static_cast<tis_delay_adder_types>(3), j, j, -j, -j);
    }
}

// --- State fill --------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::set_pll_state(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    fill_pll_state(util, atom, false);
}

void TIS_GORSE_ATOM_CALCULATOR::set_ggx_pll_state(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    fill_pll_state(util, atom, true);
}

void TIS_GORSE_ATOM_CALCULATOR::fill_pll_state(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom, bool ggx)
{
    // The order of the steps is part of the contract. The block type is read by the
    // external-feedback and delay-chain steps, and the operation mode decides which of the
    // feedback branches below runs.
    util->set_block_type(m_pll_util->get_pll_block_type(atom));
    set_pll_operation_mode(util, atom);
    set_pll_compensation_type_and_is_corner_pll(util, atom);
    set_pll_output_compensation(util);
    set_pll_cascade_counters(util, atom);
    // The mode test is needed here, since the external-feedback step treats any other mode as a
    // fatal error.
    if (util->get_operation_mode() == 3)
    {
        if (ggx)
            set_ggx_pll_extfbk_param(util, atom);
        else
            set_pll_extfbk_param(util, atom);
    }
    set_pll_eng_delay_chain(util, atom);
    if (util->get_operation_mode() == 2)
    {
        util->set_is_fbin_driven_by_ibuf(m_pll_util->is_pll_fbin_driven_by_ibuf(atom));
        if (util->get_is_fbin_driven_by_ibuf())
        {
            // If the lookup fails, both ids go back to -1, so a half-filled pair is never used.
            int in_id = -1, out_id = -1;
            if (!m_pll_util->get_fb_bidir_atom_id(atom, &in_id, &out_id))
                in_id = out_id = -1;
            util->set_fbin_ibuf_atom_id(in_id);
            util->set_fbout_obuf_atom_id(out_id);
            // -1 stands for no atom and must not reach the manager, where the cast would turn it
            // into a huge id. The node is null instead.
            util->set_fb_fbin_dtm_timing_node(in_id != -1 ? m_manager->get_dtm_node(static_cast<unsigned>(in_id))
                                                          : nullptr);
            util->set_fb_fbout_dtm_timing_node(out_id != -1 ? m_manager->get_dtm_node(static_cast<unsigned>(out_id))
                                                            : nullptr);
        }
    }
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_operation_mode(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    util->set_operation_mode(m_pll_util->get_pll_operation_mode(atom));
    // A scale of 1 leaves the frequency unchanged, so the divider counts as used only from 2
    // upwards.
    util->set_use_vco_post_divider(CUT_PLL_UTIL::get_real_internal_parameters(atom).get_vco_post_scale() > 1);
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_output_compensation(TIS_GORSE_PLL_UTIL* util) const
{
    util->set_output_compensation(0);
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_compensation_type_and_is_corner_pll(TIS_GORSE_PLL_UTIL* util,
                                                                           CDB_ATOM_NODE* atom) const
{
    int x = -1, y = -1, z = -1, nx = 0, ny = 0;
    const bool placed = TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &z, &nx, &ny);
    // A corner PLL lies in the outer quarter of the grid in both directions. With nx = 50 the
    // limits are 50 / 4 = 12 and 150 / 4 = 37, so x must be below 12 or above 37, and y must pass
    // the same test against ny. An atom without a location is not a corner PLL.
    util->set_is_corner_pll(placed && (y < ny / 4 || y > (3 * ny) / 4) && (x < nx / 4 || x > (3 * nx) / 4));

    // Values 10 to 12 name the compensation directly and 13 to 16 are fatal. Values 0 to 9 are
    // output clocks, whose type has to be worked out, and anything else, such as -1, leaves the
    // compensation at none.
    const int clock = CUT_PLL_UTIL::get_compensate_clock(atom);
    TIS_PLL_COMPENSATION_ENUM compensation = TIS_PLL_COMPENSATION_NONE;
    if (clock == 10)
        compensation = TIS_PLL_COMPENSATION_GLOBAL;
    else if (clock == 11)
        compensation = TIS_PLL_COMPENSATION_LOCAL;
    else if (clock == 12)
        compensation = TIS_PLL_COMPENSATION_LVDS;
    else if (clock >= 13 && clock <= 16)
        TIS_INTERNAL_ERROR("EXTCLK compensation is not supported in Gorse");
    else if (clock >= 0 && clock <= 9)
    {
        // Relies on the corner flag set above. In this family a corner PLL gets local compensation
        // without its clock type being looked at.
        if (tis_hulm_current_family() == GORSE_PLL_ATOM_CALCULATOR_GORSE_FAMILY && util->get_is_corner_pll())
            compensation = TIS_PLL_COMPENSATION_LOCAL;
        else
        {
            switch (static_cast<int>(CUT_PLL_UTIL::get_compensated_clkout_global_type(atom)))
            {
            case 4: compensation = TIS_PLL_COMPENSATION_GLOBAL; break;
            case 5:
            case 9: compensation = TIS_PLL_COMPENSATION_LOCAL; break;
            case 7: compensation = TIS_PLL_COMPENSATION_LVDS; break;
            case 10: compensation = TIS_PLL_COMPENSATION_NONE; break;
            default:
            {
                // The clock's global type does not settle the matter, so the clock is turned into
                // a port and index, and the loads on that output decide.
                DB_OUTPUT_PORT_TYPE port = tis_out(CLOCK_OUTPUT_PORT);
                short index = 0;
                m_pll_util->get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(clock), &port, &index);
                compensation = get_pll_compensation_clk_type(util, atom, port, index);
            }
            }
        }
    }
    util->set_compensation_type(compensation);
}

TIS_PLL_COMPENSATION_ENUM TIS_GORSE_ATOM_CALCULATOR::get_pll_compensation_clk_type(TIS_GORSE_PLL_UTIL*,
                                                                                  CDB_ATOM_NODE* atom,
                                                                                  DB_OUTPUT_PORT_TYPE port,
                                                                                  int index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("cdb_atom of PLL is 0");
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, index);
    if (oterm == nullptr)
        TIS_INTERNAL_ERROR("Compensating clk is unconnected");
    bool global = false;
    bool local = false;
    for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
    {
        const CDB_ATOM_NODE* load = fanout != nullptr ? fanout->get_my_node() : nullptr;
        if (load == nullptr)
            TIS_INTERNAL_ERROR("Atom iterm does not have an CDB_ATOM");
        // Only clock buffers with a readable setting 41 have a say. Without an interface no load
        // counts, and the result is the global default.
        if (!load->is_clkbuf() || m_cga_interface == nullptr)
            continue;
        int kind = 0;
        if (!m_cga_interface->get_int_data(load, static_cast<CGA_INT_DATA_ENUM>(41), &kind))
            continue;
        // Kind 1 counts as global, 2 and 4 as local. Kinds 0, 3 and 6 are passed over without
        // effect, while 5 and anything above 6 are fatal.
        if (kind == 1)
            global = true;
        else if (kind == 2 || kind == 4)
            local = true;
        else if (kind == 5 || kind > 6)
            TIS_INTERNAL_ERROR("Unsupported clock type enum");
    }
    // Global wins over local and is also the answer when nothing was found: loads of kinds 2 and 4
    // give local, 2 and 1 give global, and no clock buffers give global.
    return local && !global ? TIS_PLL_COMPENSATION_LOCAL : TIS_PLL_COMPENSATION_GLOBAL;
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_cascade_counters(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    const int clocks = CUT_PLL_UTIL::get_num_of_clk(atom);
    short cascade[TIS_GORSE_PLL_UTIL::NUM_OUTPUT_COUNTERS] = {};
    // Counts how many counters feed into each one through the cascade. If counters 11 and 12 take
    // the cascade input and 13 does not, the entries for 10 to 13 are 0, 1, 2, 0. The first
    // counter has no predecessor here and stays at 0.
    for (int k = 1; k < clocks; ++k)
    {
        pll_check_output_clock(k);
        cascade[k] = parameters.get_counter_use_casc_in(FIRST_OUTPUT_COUNTER + k)
                         ? static_cast<short>(cascade[k - 1] + 1)
                         : static_cast<short>(0);
    }
    // The lengths above are per counter, but the util wants them per output clock, and a clock may
    // be driven by any counter. In the example above, clock 0 on counter 12 gets 2. A clock
    // without a counter (-1) is treated as being on counter 10 and gets 0.
    for (int i = 0; i < clocks; ++i)
    {
        pll_check_output_clock(i);
        int counter = parameters.get_clk_counter(CLOCK_OUTPUT_PORT, i);
        if (counter == -1)
            counter = FIRST_OUTPUT_COUNTER;
        if (counter < FIRST_OUTPUT_COUNTER || counter > LAST_OUTPUT_COUNTER)
            TIS_INTERNAL_ERROR("Unknown output counter type");
        util->set_num_extra_casc_counters(i, cascade[counter - FIRST_OUTPUT_COUNTER]);
    }
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_extfbk_param(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    set_extfbk_param(util, atom, true);
}

void TIS_GORSE_ATOM_CALCULATOR::set_ggx_pll_extfbk_param(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    set_extfbk_param(util, atom, false);
}

void TIS_GORSE_ATOM_CALCULATOR::set_extfbk_param(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom, bool device_test)
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != 0");
    if (util->get_operation_mode() != 3)
        TIS_INTERNAL_ERROR("Must be in External feedback mode");
    const int board_delay = m_pll_util->get_user_board_delay(atom);
    // The limit is read from 24 with 27 whatever the block type of this PLL. If the model has
    // none, no warning is given.
    const int limit = m_dtm_root_node->get_node_delay(tis_dtm_enum(503), tis_node_enum(24), tis_node_enum(27));
    // The user's value is kept; the warning tells that it lies beyond what the model covers.
    if (limit != DTM_ILLEGAL_DELAY && limit < board_delay)
    {
        // The message takes the limit in thousands, cut down to a whole number: 5200 is reported
        // as 5.
        MSG_W* msg = tis_create_board_delay_too_large_msg(static_cast<unsigned>(limit / 1000));
        msg->post();
        delete msg;
    }
    util->set_board_delay(board_delay);
    util->set_extclk_delay(m_pll_util->get_pll_extclk_delay(atom, util->get_block_type(), false));
    util->set_fbin_delay(m_pll_util->get_pll_fbin_delay(atom, util->get_block_type(), false));

    int fbin_id = -1, fbout_id = -1;
    bool found = m_pll_util->get_ext_fb_io_atom_id(atom, &fbin_id, &fbout_id);
    // With the device test, the buffers count only on a listed device. A missing device or missing
    // device information is handled like an unlisted one.
    if (found && device_test)
    {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DEV_BASIC_INFO* info = device != nullptr ? device->get_basic_info() : nullptr;
        found = info != nullptr && pll_has_extfbk_buffers(static_cast<int>(info->get_device_enum()));
    }
    // Clearing both ids also makes both feedback nodes null below, so the ids and nodes always
    // agree.
    if (!found)
        fbin_id = fbout_id = -1;
    util->set_fbin_ibuf_atom_id(fbin_id);
    util->set_fbout_obuf_atom_id(fbout_id);
    util->set_fb_fbin_dtm_timing_node(fbin_id != -1 ? m_manager->get_dtm_node(static_cast<unsigned>(fbin_id)) : nullptr);
    util->set_fb_fbout_dtm_timing_node(fbout_id != -1 ? m_manager->get_dtm_node(static_cast<unsigned>(fbout_id))
                                                      : nullptr);
}

void TIS_GORSE_ATOM_CALCULATOR::set_pll_eng_delay_chain(TIS_GORSE_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    // The LVDS chains of the fast clocks and the enables.
    const struct
    {
        // The position in this list fixes the chain: entry c goes to chain 8 + c, so port 112 ends
        // up in chain 10. Reordering the rows would move the settings to other chains.
        int port;
        int index;
        bool fast_clock;
    } lvds[] = {{350, 0, true}, {350, 1, true}, {112, 0, false}, {113, 0, false}};
    for (int c = 0; c < 4; ++c)
    {
        int value = 0;
        // With the switch off, chains 8 to 11 are still written, as 0.
        if (tis_get_load_switches().put_lvds_eng_delay_chain_on_pll)
        {
            const int setting =
                pll_lvds_chain_setting(parameters.get_clk_counter(lvds[c].port, lvds[c].index), lvds[c].fast_clock);
            value = setting != 0 ? pll_cga_int(m_cga_interface, atom, setting) : 0;
        }
        util->set_eng_delay_chain_bit_setting(8 + c, static_cast<short>(value));
    }

    const int clocks = CUT_PLL_UTIL::get_num_of_clk(atom);
    for (int i = 0; i < clocks; ++i)
    {
        pll_check_output_clock(i);
        const int counter = parameters.get_clk_counter(CLOCK_OUTPUT_PORT, i);
        // The setting follows the counter, but the chain follows the clock: clock 2 on counter 13
        // reads setting 164 + 3 = 167 into chain 14 + 2 = 16. A clock without a counter gets 0
        // here, not the setting of counter 10 as in the cascade step.
        const int value = counter >= FIRST_OUTPUT_COUNTER && counter <= LAST_OUTPUT_COUNTER
                              ? pll_cga_int(m_cga_interface, atom, 164 + (counter - FIRST_OUTPUT_COUNTER))
                              : 0;
        util->set_eng_delay_chain_bit_setting(FIRST_COUNTER_CHAIN + i, static_cast<short>(value));
    }

    if (m_cga_interface != nullptr)
    {
        const struct
        {
            int setting;
            int chain;
        } direct[] = {{162, 6}, {163, 7}, {161, 12}, {146, 0}, {147, 1}};
        // These chains are written only when the interface supplies a value. Otherwise the util
        // keeps what it held, with neither a 0 nor a trace.
        for (const auto& d : direct)
        {
            int value = 0;
            if (m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(d.setting), &value))
                util->set_eng_delay_chain_bit_setting(d.chain, static_cast<short>(value));
        }
    }

    std::map<CGA_INT_DATA_ENUM, int> settings;
    // Prefers the fastest-slow PLL util when there is one. Its settings are applied last, so they
    // override whatever the steps above stored for the same chain.
    const TIS_PLL_UTIL* pll_util = m_fastest_slow_pll_util != nullptr ? m_fastest_slow_pll_util : m_pll_util;
    pll_util->get_pll_delay_chain_settings_vector(&settings, atom, util->get_block_type(), util->get_operation_mode());
    for (const auto& [setting, value] : settings)
    {
        const int chain = TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(setting);
        // -1 marks a setting with no chain. It is traced and skipped, since -1 cannot serve as a
        // chain index, and the remaining settings are still applied.
        if (chain == -1)
        {
            tis_debug_printf("Don't know how to set %s in TIS", astr_get_debug_string(setting));
            continue;
        }
        tis_debug_printf("TIS setting %s to %d", astr_get_debug_string(setting), value);
        util->set_eng_delay_chain_bit_setting(chain, static_cast<short>(value));
    }
}
