// The annotators of the fractional PLL and its neighbours: the PLL's reference jitter, timing
// node and reference-to-output arcs, the output counter's timing node, and the jitter that
// widens the arcs into the external-clock and clock-switchover outputs.  PLL task lists run
// serially on the calling thread, so the writes into the timing manager and into the model's
// shared PLL node take no lock.
#include <cmath>

#include "big_time.h"
#include "cdb_atom_netlist.h"
#include "cut_pll_util.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"

namespace
{
// Compared with >=, so 32766 is the largest index accepted. The limit exists because a port id
// stores its index in 16 signed bits.
constexpr int PHYSICAL_TIMING_PLL_ANNOTATORS_MAX_SHORT_VALUE = 32767;
// Number of the child under the model's root node that register_model_node looks up; the output
// counter has its own below.
constexpr int FRACTIONAL_PLL_NODE = 291;
constexpr int OUTPUT_COUNTER_NODE = 297;
constexpr int PHYSICAL_TIMING_PLL_ANNOTATORS_REFERENCE_INPUT = 3261;
// Buried points of the PLL, used as port numbers with index 0. Arcs through them are the building
// blocks from which annotate_atom_delay_hacks composes the reference-to-output delays.
constexpr int FIRST_INTERNAL_POINT = 1;
constexpr int SECOND_INTERNAL_POINT = 2;
// The usage of an output decides how its delay is composed; outputs of neither kind keep the arcs
// they have.
constexpr int PHYSICAL_TIMING_PLL_ANNOTATORS_PLL_OUTPUT_FIRST_KIND = 4350;
constexpr int PHYSICAL_TIMING_PLL_ANNOTATORS_PLL_OUTPUT_SECOND_KIND = 4516;
constexpr unsigned PHYSICAL_TIMING_PLL_ANNOTATORS_ITERM_USED = 0x40u;  // bit 6 of an input term's flags

// Narrows both numbers to 16 bits without a check. Callers therefore test a terminal's literal
// index against the limit before they build an id from it.
DB_PORT_ID physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION direction, int port, int index)
{
    DB_PORT_ID id;
    id.m_port_type = static_cast<std::uint8_t>(direction);
    id.m_port_enum = static_cast<std::int16_t>(port);
    id.m_index = static_cast<std::int16_t>(index);
    return id;
}

TIS_MANAGER_IMPL* timing_manager(const TIS_PHYSICAL_TIMING_API* api)
{
    TIS_MANAGER_IMPL* manager = api->get_manager_impl();
    if (manager == nullptr)
        TIS_INTERNAL_ERROR("tis_manager != 0");
    return manager;
}

// The timing node of the model for an atom that has none yet: a copy of the root's child
// `node`, registered with the timing manager.  `prepare` runs on the model's node first.
template <class PREPARE>
void register_model_node(TIS_PHYSICAL_TIMING_API* api, const CDB_ATOM_NODE* atom, int node, bool clone_flag,
                         PREPARE prepare)
{
    TIS_MANAGER_IMPL* manager = timing_manager(api);
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    // An atom that already has a node keeps it, and `prepare` is not run either, so a repeated
    // call changes nothing.
    if (manager->get_dtm_node(atom_id) != nullptr)
        return;
    DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node_for_model(api->get_timing_model());
    if (root == nullptr)
        TIS_INTERNAL_ERROR("dtm_node != 0");
    DTM_NODE* model_node = root->get_node(static_cast<DTM_NODE_ENUM>(node));
    // A model without this child is accepted and the atom simply stays without a node, whereas a
    // missing root is an internal error.
    if (model_node == nullptr)
        return;
    prepare(model_node);
    // The copy must directly follow `prepare`: the model's node is shared, and the next PLL may
    // write another delay into it. The atom id is the key under which the test at the top finds
    // the node later.
    manager->add_dtm_node(model_node->clone(MEM_MANAGER::get_default_segment(), true, clone_flag), atom_id, nullptr);
}

// The atom's arc of the table; a missing arc is a broken block netlist.
TAPI_TIMING_EDGE_DELAYS required_arc(const TIS_CELL_ARC_TABLE& table, unsigned atom_id, const DB_PORT_ID& source,
                                     const DB_PORT_ID& destination)
{
    // The unateness is fetched because get_delay requires a place for it, and is then dropped.
    TAPI_TIMING_EDGE_DELAYS delays;
    int unateness = 0;
    if (!table.get_delay(atom_id, source, destination, &delays, &unateness))
        TIS_INTERNAL_ERROR("delay_status == true");
    return delays;
}

// The jitter of the external-clock and switchover outputs: every arc from a used input into a
// connected output of the class's usage gets the minimum delays lowered and the maximum delays
// raised by the jitter (no clamping; missing values stay missing).
struct TIS_PLL_OUTPUT_JITTER
{
    int output_usage;
    float jitter;  // seconds
};

// 75 ps for the external clock; the switchover setting below is 50 ps.
constexpr TIS_PLL_OUTPUT_JITTER EXTCLK_JITTER{4439, 7.5e-11f};
constexpr TIS_PLL_OUTPUT_JITTER CLKIN_SW_JITTER{4513, 5.0e-11f};

// Reads each arc, widens it and writes it back to the same place. It therefore has to run once per
// table, as a second run would add the jitter again.
void widen_output_arcs(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table, const TIS_PLL_OUTPUT_JITTER& setting)
{
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        const unsigned atom_id = static_cast<unsigned>(atom->get_id());
        for (const auto& oterm : atom->get_oterms())
        {
            if (!cdb_is_connected(oterm.get(), 1) || static_cast<int>(oterm->get_any_usage_as()) != setting.output_usage)
                continue;
            const int j = oterm->get_literal_index();
            for (const auto& iterm : atom->get_iterms())
            {
                if ((iterm->get_flags() & PHYSICAL_TIMING_PLL_ANNOTATORS_ITERM_USED) == 0)
                    continue;
                const int i = iterm->get_literal_index();
                // Both indices are tested before either goes into a port id, where a larger value
                // would not fit.
                if (j >= PHYSICAL_TIMING_PLL_ANNOTATORS_MAX_SHORT_VALUE || i >= PHYSICAL_TIMING_PLL_ANNOTATORS_MAX_SHORT_VALUE)
                    TIS_INTERNAL_ERROR("index < MAX_SHORT_VALUE");
                const DB_PORT_ID source =
                    physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION_INPUT, static_cast<int>(iterm->get_any_usage_as()), i);
                const DB_PORT_ID destination = physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION_OUTPUT, setting.output_usage, j);
                TAPI_TIMING_EDGE_DELAYS delays;
                int unateness = 0;
                // Not every input drives every output. A pair without an arc is skipped and none
                // is created, in contrast to required_arc.
                if (!table.get_delay(atom_id, source, destination, &delays, &unateness))
                    continue;
                // Slots 0 to 3 hold the minima and 4 to 7 the maxima. With 75 ps, a minimum of
                // 1.000 ns becomes 0.925 ns and a maximum of 1.200 ns becomes 1.275 ns; a minimum
                // of 50 ps becomes -25 ps.
                for (int k = 0; k < 8; ++k)
                    if (delays.m_delays[k] != DTM_ILLEGAL_FLOAT_DELAY)
                        delays.m_delays[k] += k < 4 ? -setting.jitter : setting.jitter;
                // Single missing values pass through the loop, but an arc that has no overall
                // maximum or minimum is an internal error and is caught before the write.
                if (tis_get_max_delay(delays) == DTM_ILLEGAL_FLOAT_DELAY)
                    TIS_INTERNAL_ERROR("cell_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY");
                if (tis_get_min_delay(delays) == DTM_ILLEGAL_FLOAT_DELAY)
                    TIS_INTERNAL_ERROR("cell_dly.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY");
                // The unateness is stored as 0, whatever get_delay returned for the arc.
                table.set_delay(atom_id, source, destination, delays, 0);
            }
        }
    }
}
}  // namespace

PL_CCNT_TIMING_ANNOTATOR::PL_CCNT_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                   TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                   bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Only registers nodes and leaves the arc table alone. The empty function means that the model's
// counter node is copied as it stands.
void PL_CCNT_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE&)
{
    for (const CDB_ATOM_NODE* atom : atoms)
        register_model_node(m_physical_timing_api, atom, OUTPUT_COUNTER_NODE, false, [](DTM_NODE*) {});
}

PL_EXTCLK_TIMING_ANNOTATOR::PL_EXTCLK_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                       TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                       bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

void PL_EXTCLK_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table)
{
    widen_output_arcs(atoms, table, EXTCLK_JITTER);
}

PL_CLKIN_SW_TIMING_ANNOTATOR::PL_CLKIN_SW_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                           TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                           bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

void PL_CLKIN_SW_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms,
                                                             TIS_CELL_ARC_TABLE& table)
{
    widen_output_arcs(atoms, table, CLKIN_SW_JITTER);
}

PL_FPLL_TIMING_ANNOTATOR::PL_FPLL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                   TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                   bool prefit_enabled, const DEV_DEVICE* device)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled), m_device(device)
{
    // Tested here because annotate_clock_uncertainty uses m_device without a test of its own.
    if (m_device == nullptr)
        TIS_INTERNAL_ERROR("m_device != 0");
}

// A quadratic in m, scaled by 1300 / fvco, plus 15, with the sum divided by 4 and cut towards
// zero. For m = 10 and fvco = 1300: 7.675 - 0.13 + 35.945 = 43.49, plus 15 is 58.49, a quarter of
// that is 14.62, and the result is 14.
int PL_FPLL_TIMING_ANNOTATOR::reference_jitter(int m, int fvco)
{
    // Keeps the division below from running with a zero divisor.
    if (fvco == 0)
        return 20;
    const double md = m;
    return static_cast<int>(
        std::trunc((((0.7675 * md - 0.0013 * md * md + 35.945) * 1300) / double(fvco) + 15) * 0.5 * 0.5));
}

// Builds the jitter afresh for each PLL from the formula and two fixed additions. A base of 14 for
// a PLL that is neither at the top nor at the bottom and is not in integer mode gives 14 + 12 + 27
// = 53, applied as 53, 53, -53, -53.
void PL_FPLL_TIMING_ANNOTATOR::annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE&)
{
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        int m = 0;
        BIG_TIME frequency;
        bool integer_mode = false;
        CUT_FFPLL_INFO::get_fractional_pll_m_divider(atom, m);
        CUT_FFPLL_INFO::get_fractional_pll_output_frequency(atom, frequency);
        CUT_FFPLL_INFO::is_fractional_pll_in_integer_mode(atom, integer_mode);
        // The illegal marker has to be caught before the value is used as a divisor; zero is
        // allowed and is dealt with by reference_jitter.
        const int fvco = frequency.convert_to_tsm_delay();
        if (fvco == BIG_ILLEGAL_TSM_DELAY)
            TIS_INTERNAL_ERROR("fvco != BIG_ILLEGAL_TSM_DELAY");
        int jitter = reference_jitter(m, fvco);
        const DEV_DIE_INFO* die_info = m_device->get_die_info();
        if (die_info == nullptr)
            TIS_INTERNAL_ERROR("die_info != 0");
        DYGR_DIE_INFO* dygr_die_info = die_info->get_dygr_die_info();
        if (dygr_die_info == nullptr)
            TIS_INTERNAL_ERROR("dygr_die_info != 0");
        if (!CUT_FFPLL_LOC_INFO::is_top_bottom_pll(dygr_die_info, atom->get_location_index()))
            jitter += 12;
        if (!integer_mode)
            jitter += 27;
        // Only a reference input that is in use receives the jitter, so a PLL without one goes
        // through the calculation with no effect.
        for (const auto& iterm : atom->get_iterms())
            if ((iterm->get_flags() & PHYSICAL_TIMING_PLL_ANNOTATORS_ITERM_USED) != 0 && static_cast<int>(iterm->get_any_usage_as()) == PHYSICAL_TIMING_PLL_ANNOTATORS_REFERENCE_INPUT)
                m_physical_timing_api->set_uncertainty_by_iterm(iterm.get(), static_cast<tis_delay_adder_types>(6), jitter,
                                                                jitter, -jitter, -jitter);
    }
}

// Gives each atom its timing node and then rewrites its reference-to-output arcs so that they run
// through the second internal point. For outputs of the first kind the old arc is part of the new
// value, so the method must run only once per table.
void PL_FPLL_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table)
{
    const DB_PORT_ID reference = physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION_INPUT, PHYSICAL_TIMING_PLL_ANNOTATORS_REFERENCE_INPUT, 0);
    const DB_PORT_ID first_point = physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION_BURIED, FIRST_INTERNAL_POINT, 0);
    const DB_PORT_ID second_point = physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION_BURIED, SECOND_INTERNAL_POINT, 0);
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        // The model's PLL node gets the reference-to-output delay of the PLL's clock source
        // (written in place: the node is the model's, shared by every PLL), then a copy of it
        // becomes the atom's node.
        register_model_node(m_physical_timing_api, atom, FRACTIONAL_PLL_NODE, true, [atom](DTM_NODE* pll) {
            // The clock source selects which of two delays of the model's node is used: 281 for a
            // clock network, 282 otherwise.
            const int path = CUT_FFPLL_LOC_INFO::is_clocked_by_clock_network(atom) ? 281 : 282;
            const int value = pll->get_node_delay(static_cast<DTM_ENUM>(280), static_cast<DTM_NODE_ENUM>(path));
            const DB_INPUT_PORT_TYPE from = static_cast<DB_INPUT_PORT_TYPE>(145);
            const DB_OUTPUT_PORT_TYPE to = static_cast<DB_OUTPUT_PORT_TYPE>(24);
            // Tries to overwrite an existing entry first and adds one only if that fails, so PLLs
            // sharing the node do not pile up entries.
            if (!pll->set_p2p_node_delay(value, from, to))
                pll->add_p2p_node_delay(value, from, to);
        });

        const unsigned atom_id = static_cast<unsigned>(atom->get_id());
        // Both arcs are read before the outputs are looked at, so a PLL that lacks either is an
        // internal error even with no output connected. The loop writes only reference-to-output
        // arcs and leaves these two as they are.
        const TAPI_TIMING_EDGE_DELAYS a = required_arc(table, atom_id, reference, second_point);
        const TAPI_TIMING_EDGE_DELAYS b = required_arc(table, atom_id, reference, first_point);
        for (const auto& oterm : atom->get_oterms())
        {
            if (!cdb_is_connected(oterm.get(), 1))
                continue;
            const int i = oterm->get_literal_index();
            if (i >= PHYSICAL_TIMING_PLL_ANNOTATORS_MAX_SHORT_VALUE)
                TIS_INTERNAL_ERROR("index < MAX_SHORT_VALUE");
            const int usage = static_cast<int>(oterm->get_any_usage_as());
            const DB_PORT_ID output = physical_timing_pll_annotators_port_id(DB_PORT_DIRECTION_OUTPUT, usage, i);
            TAPI_TIMING_EDGE_DELAYS delays;
            // Swaps the first point for the second: the way to the first point is taken off the
            // old arc and the way to the second is put in front. In plain numbers, a = 3, b = 1
            // and an old arc of 5 give 3 + (5 - 1) = 7.
            if (usage == PHYSICAL_TIMING_PLL_ANNOTATORS_PLL_OUTPUT_FIRST_KIND)
                delays = tis_add_edge_delays_in_series(
                    a, tis_subtract_edge_delays(required_arc(table, atom_id, reference, output), b));
            else if (usage == PHYSICAL_TIMING_PLL_ANNOTATORS_PLL_OUTPUT_SECOND_KIND)
                delays = tis_add_edge_delays_in_series(a, required_arc(table, atom_id, first_point, output));
            else
                continue;
            if (tis_get_max_delay(delays) == DTM_ILLEGAL_FLOAT_DELAY)
                TIS_INTERNAL_ERROR("delay.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY");
            if (tis_get_min_delay(delays) == DTM_ILLEGAL_FLOAT_DELAY)
                TIS_INTERNAL_ERROR("delay.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY");
            // The first kind replaces the arc it was computed from. The second kind is written to
            // the same reference-to-output place, though its inputs were other arcs.
            table.set_delay(atom_id, reference, output, delays, 0);
        }
    }
}
