// The PLL visits of the group-C calculator: the PLL blocks that take the default flow, the
// fractional and the non-fractional PLL with their compensation cross-over, the states that read
// a PLL atom's configuration into its util, and the non-fractional PLL's clock jitter.
#include <cmath>
#include <climits>
#include <string>
#include <unordered_set>

#include "big_time.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "cut_pll_util.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_pll_util.h"

namespace
{
// The node looked up inside a cloned PLL tree to get the second tree for pll_calc_crossed; both
// PLL visits treat its absence as an internal error.
constexpr int PLL_CALC_MIN_SUBTREE = 170;
// Used in two places that must agree: the counter lookup for each clock output, and the initial
// port when the compensated clock is traced to its fan-out.
constexpr int PLL_CALC_CLOCK_OUTPUT_PORT = 22;
constexpr int PLL_CALC_REFCLK_PORT = 7;

// The sum of the CGA times, in picoseconds; false when any is absent.
bool pll_calc_time_sum(const CGA_INTERFACE* cga, const CDB_ATOM_NODE* atom, std::initializer_list<int> times,
                       int* picoseconds)
{
    // When a time is absent the function returns before writing the result, so callers must test
    // the return value or preset their variable.
    if (cga == nullptr)
        return false;
    BIG_TIME sum;
    bool first = true;
    for (int time : times)
    {
        BIG_TIME value;
        if (!cga->get_time_data(atom, static_cast<CGA_TIME_DATA_ENUM>(time), &value))
            return false;
        // The first value is assigned rather than added, so the sum does not depend on what a
        // default-constructed BIG_TIME holds.
        sum = first ? value : sum + value;
        first = false;
    }
    *picoseconds = sum.convert_to_tsm_delay();
    // The converted sum can itself be the illegal-delay marker; it counts as absent, so that it is
    // not divided into a chain setting.
    return *picoseconds != DTM_ILLEGAL_DELAY;
}

// A delay-chain setting (50 ps steps) of the summed times; 0 when any is absent.
int pll_calc_chain_setting(const CGA_INTERFACE* cga, const CDB_ATOM_NODE* atom, std::initializer_list<int> times)
{
    int picoseconds = 0;
    // The division truncates: 130 ps gives setting 2. A result of 0 can mean an absent time or a
    // sum below 50 ps.
    return pll_calc_time_sum(cga, atom, times, &picoseconds) ? picoseconds / 50 : 0;
}

// An absent setting and a stored 0 look the same to the caller.
int pll_calc_enum(const CGA_INTERFACE* cga, const CDB_ATOM_NODE* atom, int setting)
{
    int value = 0;
    if (cga == nullptr || !cga->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(setting), &value))
        return 0;
    return value;
}

// The compensation cross-over of both PLL models: the MIN tree reads its feedback from the whole
// clone, the clone from the MIN tree.
template <class PLL_UTIL>
void pll_calc_crossed(PLL_UTIL* util, DTM_NODE* clone, DTM_NODE* min)
{
    // The order matters in two ways. The clone's pass comes second, so it reads its feedback from
    // a MIN tree that has already been calculated. It also leaves the util pointing at the clone,
    // the node both callers then register with it. Here min must be a node inside clone, as both
    // callers ensure by looking it up there.
    util->set_dtm_timing_node(min);
    util->set_fb_dtm_timing_node(clone);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(clone);
    util->set_fb_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
}

// The node registered for an atom id; null for -1 or an atom without node yet.
DTM_NODE* pll_calc_node_of(TIS_MANAGER_IMPL* manager, int atom_id)
{
    // The sign is tested before the cast, since -1 would become the largest unsigned value and be
    // looked up as an atom id.
    return atom_id < 0 ? nullptr : manager->get_dtm_node(static_cast<unsigned>(atom_id));
}
}  // namespace

// --- Blocks of the default flow ------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_generic_pll(CDB_ATOM_NODE* atom)
{
    // The arguments are checked before the util is allocated, a pattern that the visits in this
    // file share. The util enum, the node number and the util class passed to default_visit
    // describe one block and have to be changed together.
    check_visit_arguments(atom);
    default_visit(atom, TIS_WOLMERKV_GENERIC_PLL_UTIL_ENUM, tis_node_enum(24), new TIS_WOLMERKV_GENERIC_PLL_UTIL());
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll_dll_output(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL_ENUM, tis_node_enum(298),
                  new TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL());
}

// The three DPA output atoms have distinct parameter types, so each needs its own method, but they
// share one body, one util class and node 299. A change here reaches all three visits.
#define TIS_WOLMERKV_PLL_DPA_VISIT(VISIT, ATOM)                                                    \
    void TIS_WOLMERKV_ATOM_CALCULATOR::VISIT(ATOM* atom)                                           \
    {                                                                                              \
        check_visit_arguments(atom);                                                               \
        default_visit(atom, TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL_ENUM, tis_node_enum(299),             \
                      new TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL());                                     \
    }
TIS_WOLMERKV_PLL_DPA_VISIT(visit_atom_wolmerkv_pll_dpa_output, CDB_ATOM_WOLMERKV_PLL_DPA_OUTPUT)
TIS_WOLMERKV_PLL_DPA_VISIT(visit_atom_jebrov_pll_dpa_output, CDB_ATOM_JEBROV_PLL_DPA_OUTPUT)
TIS_WOLMERKV_PLL_DPA_VISIT(visit_atom_zennockv_pll_dpa_output, CDB_ATOM_ZENNOCKV_PLL_DPA_OUTPUT)
#undef TIS_WOLMERKV_PLL_DPA_VISIT

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll_extclk_output(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL_ENUM, tis_node_enum(300),
                  new TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL());
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll_lvds_output(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = new TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL();
    // The two times are added before the division, so their remainders count together: 120 ps and
    // 90 ps give 210 / 50 = 4, where separate divisions would give 2 + 1 = 3. If either time is
    // absent the setting is 0, not the share of the other one.
    util->set_loaden_delay(pll_calc_chain_setting(m_cga_interface, atom, {17, 13}));
    util->set_lvdsclk_delay(pll_calc_chain_setting(m_cga_interface, atom, {16, 9}));
    default_visit(atom, TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL_ENUM, tis_node_enum(301), util);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_jebrov_style_pll_lvds_output(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = new TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL();
    int x = 0, y = 0, sub_location = 0, nx = 0, ny = 0;
    const bool placed = TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub_location, &nx, &ny);
    // An atom without a location counts as not being in a corner; testing placed first keeps the
    // zero coordinates from being classified. This visit uses the same node 301 as the WolmerkV
    // LVDS output but a util class and enum of its own.
    util->set_is_corner_pll(placed && TIS_PLL_UTIL::is_closer_to_corner(x, y, nx, ny));
    util->set_loaden_delay(pll_calc_chain_setting(m_cga_interface, atom, {17, 13}));
    util->set_lvdsclk_delay(pll_calc_chain_setting(m_cga_interface, atom, {16, 9}));
    default_visit(atom, TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL_ENUM, tis_node_enum(301), util);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll_output_counter(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = new TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL();
    // The counter delay is set before default_visit receives the util, so the util is complete
    // when it is handed over.
    util->set_cnt_delay(pll_calc_chain_setting(m_cga_interface, atom, {23, 22}));
    default_visit(atom, TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL_ENUM, tis_node_enum(297), util);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll_reconfig(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_WOLMERKV_PLL_RECONFIG_UTIL_ENUM, tis_node_enum(302), new TIS_WOLMERKV_PLL_RECONFIG_UTIL());
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll_refclk_select(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL_ENUM, tis_node_enum(296),
                  new TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL());
}

// --- Fractional PLL --------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_fractional_pll(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = new TIS_WOLMERKV_FRACTIONAL_PLL_UTIL();
    // The state has to be complete before reuse_equal_util, which is given the util to match
    // against existing ones; a field set later would not take part. After a true result the visit
    // ends without touching util again.
    set_fractional_pll_state(util, atom);
    if (reuse_equal_util(atom, util, TIS_WOLMERKV_FRACTIONAL_PLL_UTIL_ENUM))
        return;
    DTM_NODE* clone = nullptr;
    // A missing template node is accepted here: clone stays null, the delay calculation is skipped
    // and the util is registered without a timing node. The non-fractional visit raises an
    // internal error in the same situation.
    if (DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(291)))
    {
        clone = temp_node->clone(MEM_MANAGER::get_default_segment(), true, false);
        if (clone == nullptr)
        {
            // Until add_util_and_timing_node is called the util still belongs to this method, so
            // each failure path here deletes it before raising the error.
            delete util;
            TIS_INTERNAL_ERROR("Can't clone the timing node");
        }
        if (!clone->link_clone(temp_node))
        {
            delete util;
            TIS_INTERNAL_ERROR("dtm_node->link_clone(temp_node)");
        }
        // The MIN tree is looked up in the clone, not in the template, so the calculation works on
        // this atom's own copy.
        DTM_NODE* min = clone->get_node(tis_node_enum(PLL_CALC_MIN_SUBTREE));
        if (min == nullptr)
        {
            delete util;
            TIS_INTERNAL_ERROR("Can't find the MIN timing tree");
        }
        pll_calc_crossed(util, clone, min);
    }
    add_util_and_timing_node(util, TIS_WOLMERKV_FRACTIONAL_PLL_UTIL_ENUM, clone, atom);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_eng_delay_chain(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL* util,
                                                           CDB_ATOM_NODE* atom) const
{
    // Each row holds a setting number, the times to add and the picoseconds per step. Settings 6
    // and 7 count 50 ps steps, settings 0 and 1 count 1000 ps steps: 230 ps gives 4 for setting 6,
    // and 2300 ps gives 2 for setting 0.
    const struct
    {
        int setting;
        std::initializer_list<int> times;
        int step;
    } chains[] = {{6, {15, 12}, 50}, {7, {11, 10}, 50}, {0, {20}, 1000}, {1, {14}, 1000}};
    for (const auto& chain : chains)
    {
        int picoseconds = 0;
        // With a time absent the setting is not written at all and keeps the util's initial value,
        // whereas pll_calc_chain_setting would return 0.
        if (pll_calc_time_sum(m_cga_interface, atom, chain.times, &picoseconds))
            util->set_eng_delay_chain_bit_setting(chain.setting, static_cast<short>(picoseconds / chain.step));
    }
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_fractional_pll_state(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL* util,
                                                            CDB_ATOM_NODE* atom) const
{
    set_pll_eng_delay_chain(util, atom);
    util->set_fbclk_mux_1(pll_calc_enum(m_cga_interface, atom, 199));
    util->set_fbclk_mux_2(pll_calc_enum(m_cga_interface, atom, 192));

    // The feedback input's driver.
    int fbin_id = -1;
    // Any missing link on the way from the input to its driver leaves the id at -1, which
    // pll_calc_node_of turns into a null node below.
    if (const CDB_ATOM_ITERM* fbin = atom->get_input_term_by_type(tis_in(5936), 0))
        if (const CDB_ATOM_OTERM* source = fbin->get_source(1))
            if (const CDB_ATOM_NODE* driver = source->get_my_node())
                fbin_id = driver->get_id();
    util->set_fbin_ibuf_atom_id(fbin_id);

    // The feedback output's first external-clock output block, and the atom behind its output.
    int fbout_id = -1;
    if (const CDB_ATOM_OTERM* fbout = atom->get_output_term_by_type(tis_out(4516), 0))
        for (CDB_ATOM_ITERM* fanout = fbout->get_first_fanout(1); fanout != nullptr;
             fanout = fanout->get_next_fanout(1))
        {
            // Fan-outs that are not external-clock output blocks are passed over. The first one
            // that is ends the search, even if its own output drives nothing; the id then stays
            // -1.
            const CDB_ATOM_NODE* block = fanout->get_my_node();
            if (block == nullptr || !block->is_pll_extclk_output())
                continue;
            if (const CDB_ATOM_OTERM* extclk = block->get_output_term_by_type(tis_out(4439), 0))
                if (const CDB_ATOM_ITERM* first = extclk->get_first_fanout(1))
                    if (const CDB_ATOM_NODE* obuf = first->get_my_node())
                        fbout_id = obuf->get_id();
            break;
        }
    util->set_fbout_obuf_atom_id(fbout_id);
    // These lookups find nodes that are already registered, so the result depends on the buffer
    // atoms having been visited before this PLL.
    util->set_fb_fbin_dtm_timing_node(pll_calc_node_of(m_manager, fbin_id));
    util->set_fb_fbout_dtm_timing_node(pll_calc_node_of(m_manager, fbout_id));

    // The compensation clock: the first global (495) or regional (494) routing element behind the
    // compensation input, else the mimic feedback setting.
    int clock_type = 0;
    const CDB_ATOM_ITERM* compensation_input = atom->get_input_term_by_type(tis_in(3310), 0);
    // Without a routing element on the atom the walk is skipped and the mimic setting below
    // decides.
    if (compensation_input != nullptr && atom->get_routing_element() != nullptr)
    {
        // The walk goes upstream, from an input to the node driving it and on to that node's
        // single input. The set of seen nodes ends it on a loop in the routing, which would
        // otherwise never finish. It also ends at a sink or where there is no driver or no single
        // input, with clock_type still 0.
        std::unordered_set<const CDB_RE_NODE*> seen;
        for (const CDB_RE_OBJECT* input = compensation_input->get_equivalent_re_iterm(); input != nullptr;)
        {
            const CDB_RE_OBJECT* driver = input->get_source();
            const CDB_RE_NODE* node = driver != nullptr ? driver->get_re_node() : nullptr;
            if (node == nullptr || !seen.insert(node).second)
                break;
            if (node->get_re_type() == 495)
            {
                clock_type = 1;
                break;
            }
            if (node->get_re_type() == 494)
            {
                clock_type = 2;
                break;
            }
            if (node->is_sink())
                break;
            input = node->get_single_iterm();
        }
    }
    if (clock_type == 0)
    {
        // Mimic values 3 to 5 select type 2; another value or an absent setting selects type 1. So
        // 4 gives 2 and 6 gives 1, and the util receives 1 or 2, not 0.
        int mimic = 0;
        const bool has_mimic = m_cga_interface != nullptr &&
                               m_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(3551), &mimic);
        clock_type = has_mimic && mimic >= 3 && mimic <= 5 ? 2 : 1;
    }
    util->set_compensation_clk_type(clock_type);

    // Each object is obtained from the one before it, so the tests must stay in this order. The
    // last one is needed to decide from the atom's location index whether the PLL lies at the top
    // or bottom or at a side.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != 0");
    const DEV_DIE_INFO* die_info = device->get_die_info();
    if (die_info == nullptr)
        TIS_INTERNAL_ERROR("die_info != 0");
    DYGR_DIE_INFO* dygr_die_info = die_info->get_dygr_die_info();
    if (dygr_die_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_die_info != 0");
    util->set_location_type(CUT_FFPLL_LOC_INFO::is_top_bottom_pll(dygr_die_info, atom->get_location_index())
                                ? TIS_WOLMERKV_FRACTIONAL_PLL_TOP_BOTTOM
                                : TIS_WOLMERKV_FRACTIONAL_PLL_SIDE);
}

// --- Non-fractional PLL ------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_pll(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = new TIS_WOLMERKV_PLL_UTIL();
    set_pll_state(util, atom);
    if (!reuse_equal_util(atom, util, TIS_WOLMERKV_PLL_UTIL_ENUM))
    {
        // Block type 1 uses the tree at 24/27; every other block type uses 24/28.
        const int block = static_cast<int>(util->get_block_type()) == 1 ? 27 : 28;
        DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(24), tis_node_enum(block));
        if (temp_node == nullptr)
        {
            delete util;
            TIS_INTERNAL_ERROR("Can't find the PLL timing node");
        }
        DTM_NODE* pll_dtm_node = temp_node->clone(MEM_MANAGER::get_default_segment(), true, false);
        if (pll_dtm_node == nullptr)
        {
            delete util;
            TIS_INTERNAL_ERROR("Can't clone the PLL timing tree");
        }
        if (!pll_dtm_node->link_clone(temp_node))
        {
            delete util;
            TIS_INTERNAL_ERROR("pll_dtm_node->link_clone(temp_node)");
        }
        // Both trees handed to pll_calc_crossed have to come from the same clone, because each is
        // calculated with the other as its feedback.
        DTM_NODE* min = pll_dtm_node->get_node(tis_node_enum(PLL_CALC_MIN_SUBTREE));
        if (min == nullptr)
        {
            delete util;
            TIS_INTERNAL_ERROR("Can't find the PLL MIN timing tree");
        }
        pll_calc_crossed(util, pll_dtm_node, min);
        add_util_and_timing_node(util, TIS_WOLMERKV_PLL_UTIL_ENUM, pll_dtm_node, atom);
    }
    // This stands outside the branch because the uncertainty is attached to the atom's own input
    // terminals, not to the util. An atom that shares an existing util still needs it.
    set_pll_jitter_uncertainty(atom);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_jitter_uncertainty(CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    const double d = CUT_PLL_UTIL::get_counter_total_count(parameters, 20);
    const int period = CUT_PLL_UTIL::get_nominal_vco_period(atom, DTM_ILLEGAL_DELAY);
    // A period in picoseconds becomes a frequency in MHz: 1000 ps gives 1000. Where the post-scale
    // is supported, the frequency is multiplied by it.
    double f = 1000000.0 / static_cast<double>(static_cast<float>(period));
    if (CUT_PLL_UTIL::is_vco_post_scale_supported(atom))
        f *= parameters.get_vco_post_scale();
    // With d = 20 and f = 1000 the bracket is 15.35 - 0.52 + 35.945 = 50.775; times 1.3 that is
    // 66.0, plus 15 is 81.0, and half of it is about 40.5, which is stored as 40. A higher
    // frequency lowers the result towards 7.5.
    const double j = ((d * 0.7675 - d * 0.0013 * d + 35.945) * 1300.0 / f + 15.0) * 0.5;
    // A jitter that is no number or does not fit a delay sets nothing.
    if (!std::isfinite(j) || j < 0.0 || j >= static_cast<double>(INT_MAX))
        return;
    // The range test above keeps this cast defined, since converting a double that does not fit an
    // int is undefined. The fraction is cut off.
    const int jitter = static_cast<int>(j);
    const int inputs = CUT_PLL_UTIL::get_num_of_inclk(atom);
    for (int i = 0; i < inputs; ++i)
    {
        // Unconnected reference inputs are skipped; each connected one gets the same jitter,
        // positive in the first two values and negative in the last two.
        CDB_ATOM_ITERM* term = atom->get_input_term_by_type(tis_in(PLL_CALC_REFCLK_PORT), i);
        if (term != nullptr && term->is_connected())
            set_uncertainty_by_iterm(term, static_cast<tis_delay_adder_types>(3), jitter, jitter, -jitter, -jitter);
    }
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_state(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    // The order matters: the mode and block type set here are read back from the util further
    // down, by this method and by set_pll_extfbk_param, which rejects any mode but 3.
    set_pll_block_type(util, atom);
    set_pll_operation_mode(util, atom);
    set_pll_compensation_type_and_is_corner_pll(util, atom);
    set_pll_output_compensation(util, atom);
    set_pll_cascade_counters(util, atom);
    const int mode = static_cast<int>(util->get_operation_mode());
    if (mode == 3)
        set_pll_extfbk_param(util, atom);
    if (mode == 2)
    {
        util->set_is_fbin_driven_by_ibuf(m_pll_util->is_pll_fbin_driven_by_ibuf(atom));
        if (util->get_is_fbin_driven_by_ibuf())
        {
            // The ids start at -1, so an end that the lookup leaves unset gets a null timing node.
            int in_id = -1, out_id = -1;
            m_pll_util->get_fb_bidir_atom_id(atom, &in_id, &out_id);
            util->set_fbin_ibuf_atom_id(in_id);
            util->set_fbout_obuf_atom_id(out_id);
            util->set_fb_fbin_dtm_timing_node(pll_calc_node_of(m_manager, in_id));
            util->set_fb_fbout_dtm_timing_node(pll_calc_node_of(m_manager, out_id));
        }
    }
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_block_type(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    util->set_block_type(m_pll_util->get_pll_block_type(atom));
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_operation_mode(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    util->set_operation_mode(m_pll_util->get_pll_operation_mode(atom));
    // A post-scale of 1 divides nothing and counts as not using the post divider.
    util->set_use_vco_post_divider(CUT_PLL_UTIL::get_real_internal_parameters(atom).get_vco_post_scale() > 1);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_output_compensation(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE*) const
{
    util->set_output_compensation(0);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_cascade_counters(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    const int outputs = CUT_PLL_UTIL::get_num_of_clk(atom);
    // This test must come before the loops, because the output number indexes the fixed-size depth
    // array.
    if (outputs > TIS_WOLMERKV_PLL_CLOCK_OUTPUTS)
        TIS_INTERNAL_ERROR("PLL has more than 10 clock outputs");
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    short depth[TIS_WOLMERKV_PLL_CLOCK_OUTPUTS] = {};
    // depth[i] is the number of counters chained in front of counter i. Counter 0 has none before
    // it. If counters 1 and 2 take a cascade input and counter 3 does not, the depths are 0, 1, 2,
    // 0. The loop must run upwards, as each depth builds on the one before.
    for (int i = 1; i < outputs; ++i)
        depth[i] = parameters.get_counter_use_casc_in(10 + i) ? static_cast<short>(depth[i - 1] + 1) : 0;
    for (int i = 0; i < outputs; ++i)
    {
        // Outputs and counters are numbered separately, so the depth is taken from the counter
        // that feeds the output: type 13 is counter 3. Types 10 and -1 both use index 0, whose
        // depth is 0.
        const int type = parameters.get_clk_counter(PLL_CALC_CLOCK_OUTPUT_PORT, i);
        int counter = 0;
        if (type >= 11 && type <= 19)
            counter = type - 10;
        else if (type != 10 && type != -1)
            TIS_INTERNAL_ERROR("Unknown output counter type");
        util->set_num_extra_casc_counters(i, depth[counter]);
    }
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_extfbk_param(TIS_WOLMERKV_PLL_UTIL* util, CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != 0");
    // The util's mode must already be set when this is called, which set_pll_state ensures.
    if (static_cast<int>(util->get_operation_mode()) != 3)
        TIS_INTERNAL_ERROR("Must be in External feedback mode");
    const int board = m_pll_util->get_user_board_delay(atom);
    const int limit = m_dtm_root_node->get_node_delay(tis_dtm_enum(503), tis_node_enum(24), tis_node_enum(27));
    // Exceeding the limit only posts a message; the board delay is stored below as given, not cut
    // to the limit. The message receives the limit divided by 1000 and truncated, so 2500 is shown
    // as 2.
    if (limit != DTM_ILLEGAL_DELAY && board > limit)
    {
        MSG_W* message = tis_create_board_delay_too_large_msg(static_cast<unsigned>(limit / 1000));
        if (message != nullptr)
        {
            message->post();
            delete message;
        }
    }
    util->set_board_delay(board);
    util->set_extclk_delay(m_pll_util->get_pll_extclk_delay(atom, util->get_block_type(), false));
    util->set_fbin_delay(m_pll_util->get_pll_fbin_delay(atom, util->get_block_type(), false));
    // In this mode the feedback path is described by the three delays above, so the buffer ids and
    // nodes used in mode 2 are reset to their empty values.
    util->set_fbin_ibuf_atom_id(-1);
    util->set_fbout_obuf_atom_id(-1);
    util->set_fb_fbin_dtm_timing_node(nullptr);
    util->set_fb_fbout_dtm_timing_node(nullptr);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_compensation_type_and_is_corner_pll(TIS_WOLMERKV_PLL_UTIL* util,
                                                                               CDB_ATOM_NODE* atom) const
{
    int x = 0, y = 0, sub_location = 0, nx = 0, ny = 0;
    const bool placed = TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub_location, &nx, &ny);
    // A corner PLL lies in the outer quarter of both axes. The divisions truncate and the
    // comparisons are strict: with nx = 100 and ny = 80, the position (24, 61) is a corner, while
    // (25, 70) is not.
    util->set_is_corner_pll(placed && (y < ny / 4 || y > (3 * ny) / 4) && (x < nx / 4 || x > (3 * nx) / 4));

    // Clocks 0 to 9 are resolved through the global type of the compensated output, clocks 10 to
    // 12 map directly to types 1 to 3 (11 gives 2), and 13 to 16 raise an internal error. Any
    // other value leaves the type at 0.
    const int clock = static_cast<int>(CUT_PLL_UTIL::get_compensate_clock(atom));
    int compensation = 0;
    if (clock >= 0 && clock <= 9)
    {
        switch (static_cast<int>(CUT_PLL_UTIL::get_compensated_clkout_global_type(atom)))
        {
        case 4:
            compensation = 1;
            break;
        case 5:
        case 9:
            compensation = 2;
            break;
        case 7:
            compensation = 3;
            break;
        case 10:
            compensation = 0;
            break;
        default:
        {
            // Reached when the global type settles nothing: the clock is turned into an output
            // port and index, and the buffers that this output drives decide instead.
            DB_OUTPUT_PORT_TYPE port = tis_out(PLL_CALC_CLOCK_OUTPUT_PORT);
            short index = 0;
            m_pll_util->get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(clock), &port, &index);
            compensation = get_pll_compensation_clk_type(util, atom, port, index);
            break;
        }
        }
    }
    else if (clock >= 10 && clock <= 12)
        compensation = clock - 9;
    else if (clock >= 13 && clock <= 16)
        TIS_INTERNAL_ERROR("EXTCLK compensation is not supported in WolmerkV");
    util->set_compensation_type(static_cast<TIS_PLL_COMPENSATION_ENUM>(compensation));
}

int TIS_WOLMERKV_ATOM_CALCULATOR::get_pll_compensation_clk_type(TIS_WOLMERKV_PLL_UTIL*, CDB_ATOM_NODE* atom,
                                                                DB_OUTPUT_PORT_TYPE port, short index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("cdb_atom of PLL is 0");
    const CDB_ATOM_OTERM* output = atom->get_output_term_by_type(port, index);
    if (output == nullptr)
        TIS_INTERNAL_ERROR("Compensating clk is unconnected");
    bool global = false;
    bool regional = false;
    for (CDB_ATOM_ITERM* fanout = output->get_first_fanout(1); fanout != nullptr; fanout = fanout->get_next_fanout(1))
    {
        const CDB_ATOM_NODE* fanout_atom = fanout->get_my_node();
        if (fanout_atom == nullptr)
        {
            // Ends the search at once with type 1, whatever buffers were found before.
            TIS_INTERNAL_ERROR_NON_FATAL("Atom iterm does not have an CDB_ATOM");
            return 1;
        }
        // Fan-outs other than clock buffers say nothing about the clock network and are ignored.
        if (!fanout_atom->is_clkbuf())
            continue;
        // Type 1 marks a global buffer, types 2 and 4 a regional one; 0, 3 and 6 are passed over.
        // An absent setting reads as 0 and so is passed over too. Any other value stops the loop,
        // and the buffers seen so far decide.
        const int clock_type = pll_calc_enum(m_cga_interface, fanout_atom, 41);
        if (clock_type == 1)
            global = true;
        else if (clock_type == 2 || clock_type == 4)
            regional = true;
        else if (clock_type != 0 && clock_type != 3 && clock_type != 6)
        {
            TIS_INTERNAL_ERROR_NON_FATAL("Unsupported clock type enum");
            break;
        }
    }
    // Global wins over regional: type 2 needs at least one regional buffer and no global one. An
    // output with both kinds, or with no clock buffer at all, gives 1.
    return regional && !global ? 2 : 1;
}
