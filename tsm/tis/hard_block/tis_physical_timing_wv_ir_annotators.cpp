// The annotators of the I/O register ring: input and output registers, the register clock
// generator, the input delay chains, the DQS clock generator, the two-group DQS top and the
// leveling top.  The generator stages of these blocks map onto cell arcs of their atoms like any
// arc, but their delay also belongs on other cell arcs that have no physical counterpart here;
// the rule tables name those arcs by atom type.
//
// Nothing is kept between calls: the tables are constant, the factor is read on each call, and
// the only writes go to the call's own cell-arc table (and, for the read-FIFO uncertainty, to
// the timing manager, from task lists that run on the calling thread).
#include <algorithm>
#include <string>

#include "cdb_atom_netlist.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "ombrel_internal_error.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_physical_timing_wv_ir_rules.h"

namespace
{
constexpr int PHYSICAL_TIMING_WV_IR_ANNOTATORS_READ_FIFO_ATOM_TYPE = 214;  // CDB_ATOM_WOLMERKV_READ_FIFO
constexpr int READ_FIFO_READ_CLOCK_USAGE = 3206;
constexpr unsigned PHYSICAL_TIMING_WV_IR_ANNOTATORS_ITERM_USED = 0x40u;  // bit 6 of an input term's flags

// Which physical port of an arc names the rule.
enum class TIS_WV_IR_NAME_SIDE
{
    SOURCE,
    DESTINATION
};

DB_PORT_ID physical_timing_wv_ir_annotators_port_id(std::uint8_t direction, int port, int index)
{
    DB_PORT_ID id;
    id.m_port_type = direction;
    id.m_port_enum = static_cast<std::int16_t>(port);
    id.m_index = static_cast<std::int16_t>(index);
    return id;
}

// The on-die-variation and end-of-life factor of the annotator's timing model: the model's
// maximum scale less its minimum scale, plus one, in single precision.  A model without the two
// values leaves delays unscaled.
float odv_eol_factor(const TIS_PHYSICAL_TIMING_API* api)
{
    const DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node_for_model(api->get_timing_model());
    if (root == nullptr)
        TIS_INTERNAL_ERROR("dtm_node != 0");
    const DTM_ENUM kind = static_cast<DTM_ENUM>(674);
    const DTM_NODE_ENUM q1 = static_cast<DTM_NODE_ENUM>(1073);
    const DTM_NODE_ENUM q2 = static_cast<DTM_NODE_ENUM>(8);
    // Both values are held in single precision, so the missing mark is compared in it too.
    const float x = static_cast<float>(root->get_node_float(kind, q1, q2));
    const float y = static_cast<float>(root->get_node_float(kind, q1, q2, static_cast<DTM_NODE_ENUM>(170)));
    const float missing = static_cast<float>(DTM_ILLEGAL_FLOAT);
    if (x == missing || y == missing)
        return 1.0f;
    return (x - y) + 1.0f;
}

// The extra delay of a rule from the physical arc's delays.
TAPI_TIMING_EDGE_DELAYS derive_extra_delay(char derivation, const TAPI_TIMING_EDGE_DELAYS& physical, float factor,
                                           bool scaled)
{
    TAPI_TIMING_EDGE_DELAYS d = physical;
    if (derivation == 'A')
        return d;
    tis_merge_edge_delays_by_output_edge(&d);
    float* v = d.m_delays;
    switch (derivation)
    {
    case 'B':
        for (int k = 0; k < 4; ++k)
            v[TAPI_DELAY_MAX_RR + k] = v[TAPI_DELAY_MIN_RR + k];
        if (scaled)
            scale_max_delays_with_odv_eol(d, factor);
        break;
    case 'C':
        for (int k = 0; k < 4; ++k)
            v[TAPI_DELAY_MIN_RR + k] = v[TAPI_DELAY_MAX_RR + k];
        if (scaled)
            scale_min_delays_with_odv_eol(d, factor);
        break;
    case 'D':
    {
        float worst = v[TAPI_DELAY_MAX_RR];
        for (int k = TAPI_DELAY_MAX_RF; k <= TAPI_DELAY_MAX_FF; ++k)
            if (v[k] > worst)
                worst = v[k];
        std::fill(v, v + TAPI_DELAY_ENUM_MAX, worst);
        break;
    }
    case 'E':
    {
        // A missing value is the lowest float: it never counts as the best minimum.
        float best = DTM_ILLEGAL_FLOAT_DELAY;
        for (int k = TAPI_DELAY_MIN_RR; k <= TAPI_DELAY_MIN_FF; ++k)
            if (v[k] != DTM_ILLEGAL_FLOAT_DELAY && (best == DTM_ILLEGAL_FLOAT_DELAY || v[k] < best))
                best = v[k];
        std::fill(v, v + TAPI_DELAY_ENUM_MAX, best);
        break;
    }
    default:
        TIS_INTERNAL_ERROR("unknown derivation");
    }
    return d;
}

// The rules of one class over the block's port-to-port arcs.
void apply_wv_ir_rules(TIS_PHYSICAL_TIMING_ANNOTATOR& annotator, const TIS_WV_IR_RULE_TABLE& rules,
                       TIS_WV_IR_NAME_SIDE side, bool scaled, const TIS_ATOM_LOOKUP& atom_lookup,
                       const std::vector<TIS_P2P_ARC>& p2p_arcs, TIS_CELL_ARC_TABLE& table)
{
    const float factor = scaled ? odv_eol_factor(annotator.get_physical_timing_api()) : 1.0f;
    const B2T_GENERIC_ATOM_TRANSLATOR* translator = annotator.get_translator();
    std::string source_name;
    std::string destination_name;
    for (const TIS_P2P_ARC& p2p : p2p_arcs)
    {
        source_name.clear();
        destination_name.clear();
        if (translator != nullptr)
        {
            translator->get_physical_port_name(p2p.m_arc->m_source, source_name);
            translator->get_physical_port_name(p2p.m_arc->m_destination, destination_name);
        }
        const CDB_ATOM_NODE* const* atom = atom_lookup.find(p2p.m_atom_id);
        if (atom == nullptr)
            TIS_INTERNAL_ERROR("iter != atom_lookup.end()");
        const int atom_type = static_cast<int>((*atom)->get_atom_type());
        const std::string& name = side == TIS_WV_IR_NAME_SIDE::SOURCE ? source_name : destination_name;

        // The rows of one rule share its name and derivation; the extra delay is the rule's.
        bool derived = false;
        TAPI_TIMING_EDGE_DELAYS extra;
        for (std::size_t r = 0; r < rules.m_count; ++r)
        {
            const TIS_WV_IR_RULE& rule = rules.m_rules[r];
            if (name != rule.m_port_name)
                continue;
            if (!derived && rule.m_derivation != 'W')
            {
                extra = derive_extra_delay(rule.m_derivation, p2p.m_arc->m_delays, factor, scaled);
                derived = true;
            }
            if (rule.m_atom_type != -1 && rule.m_atom_type != atom_type)
                continue;
            for (std::size_t k = 0; k < rule.m_arc_count; ++k)
            {
                const TIS_WV_IR_CELL_ARC& arc = rule.m_arcs[k];
                const DB_PORT_ID source = physical_timing_wv_ir_annotators_port_id(arc.m_source_direction, arc.m_source_port, arc.m_source_index);
                const DB_PORT_ID destination =
                    physical_timing_wv_ir_annotators_port_id(arc.m_destination_direction, arc.m_destination_port, arc.m_destination_index);
                if (rule.m_derivation == 'W')
                {
                    // The output register's arc takes the physical arc's slowest fall for every edge.
                    TAPI_TIMING_EDGE_DELAYS written;
                    std::fill(written.m_delays, written.m_delays + TAPI_DELAY_ENUM_MAX,
                              p2p.m_arc->m_delays.m_delays[TAPI_DELAY_MAX_FF]);
                    table.set_delay(p2p.m_atom_id, source, destination, written, 0);
                    continue;
                }
                TAPI_TIMING_EDGE_DELAYS copy = extra;
                annotator.add_additional_ip_delay(p2p, atom_lookup, copy, source, destination, table);
            }
        }
    }
}
}  // namespace

#define TIS_WV_IR_CONSTRUCTOR(CLASS)                                                                             \
    CLASS::CLASS(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs, \
                 bool prefit_enabled)                                                                            \
        : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)                        \
    {                                                                                                            \
    }

#define TIS_WV_IR_POST_PROCESS(CLASS, RULES, SIDE, SCALED)                                                      \
    bool CLASS::post_process_cell_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP& atom_lookup,                \
                                       const B2T_PORT_MAP_DATA&, const std::vector<TIS_P2P_ARC>& p2p_arcs,     \
                                       TIS_CELL_ARC_TABLE& table)                                              \
    {                                                                                                          \
        apply_wv_ir_rules(*this, RULES, TIS_WV_IR_NAME_SIDE::SIDE, SCALED, atom_lookup, p2p_arcs, table);       \
        return true;                                                                                           \
    }

TIS_WV_IR_CONSTRUCTOR(WV_IR_IREG_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_IREG_ANNOTATOR, WV_IR_IREG_RULES, SOURCE, false)
TIS_WV_IR_CONSTRUCTOR(WV_IR_OREG_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_OREG_ANNOTATOR, WV_IR_OREG_RULES, SOURCE, false)
TIS_WV_IR_CONSTRUCTOR(WV_IR_CLK_GEN_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_CLK_GEN_ANNOTATOR, WV_IR_CLK_GEN_RULES, DESTINATION, true)
TIS_WV_IR_CONSTRUCTOR(WV_IR_IN_DLY_CHNS_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_IN_DLY_CHNS_ANNOTATOR, WV_IR_IN_DLY_CHNS_RULES, DESTINATION, true)
TIS_WV_IR_CONSTRUCTOR(WV_IR_DQS_CLK_GEN_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_DQS_CLK_GEN_ANNOTATOR, WV_IR_DQS_CLK_GEN_RULES, DESTINATION, false)
TIS_WV_IR_CONSTRUCTOR(WV_IR_DQS_TOP_X2_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_DQS_TOP_X2_ANNOTATOR, WV_IR_DQS_TOP_X2_RULES, DESTINATION, false)
TIS_WV_IR_CONSTRUCTOR(WV_IR_LVL_TOP_ANNOTATOR)
TIS_WV_IR_POST_PROCESS(WV_IR_LVL_TOP_ANNOTATOR, WV_IR_LVL_TOP_RULES, SOURCE, false)

#undef TIS_WV_IR_POST_PROCESS
#undef TIS_WV_IR_CONSTRUCTOR

void WV_IR_IREG_ANNOTATOR::annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE&)
{
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        if (static_cast<int>(atom->get_atom_type()) != PHYSICAL_TIMING_WV_IR_ANNOTATORS_READ_FIFO_ATOM_TYPE)
            continue;
        for (const auto& iterm : atom->get_iterms())
            if ((iterm->get_flags() & PHYSICAL_TIMING_WV_IR_ANNOTATORS_ITERM_USED) != 0 &&
                static_cast<int>(iterm->get_any_usage_as()) == READ_FIFO_READ_CLOCK_USAGE)
                m_physical_timing_api->set_uncertainty_by_iterm(iterm.get(), static_cast<tis_delay_adder_types>(5), 20,
                                                                20, -20, -20);
    }
}
