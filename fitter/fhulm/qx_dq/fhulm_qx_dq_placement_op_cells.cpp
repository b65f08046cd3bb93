// The cell tree of the QX memory-pin placement: the netlist survey with the user's DQ group,
// DM pin and memory clock assignments, and the cells built from it.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "acf_manager.h"
#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_atom_util.h"
#include "fhulm_main_module.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "pellory_internal_error.h"
#include "wys_info.h"

namespace
{
// Surveys a netlist for memory-interface atoms and user assignments, then turns the survey into a
// tree of placement cells. survey_netlist first gathers atoms by type and maps pads to their DQ
// groups, complements and clock pairs. build_cells then validates that survey before it makes
// anything, builds the DQS groups, hangs them under one edge group per PHY clock buffer, and
// lastly attaches the phase detector and memory clock pair that the edge groups share. The
// intermediate maps travel between these steps in a FHULM_QX_CELL_BUILD, so the steps must run in
// that order. User errors are traced and returned as false, while broken internal expectations are
// asserted.
constexpr auto DQ_GROUP_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(949);
constexpr auto DM_PIN_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(951);
constexpr auto MEMORY_CLOCK_PAIR_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(997);
constexpr auto IN_PHY_CLKBUF_CLK = static_cast<DB_INPUT_PORT_TYPE>(71);
constexpr auto QX_DQ_PLACEMENT_OP_CELLS_IN_PAD_DATA = static_cast<DB_INPUT_PORT_TYPE>(25);
constexpr auto OUT_PLL_CLK = static_cast<DB_OUTPUT_PORT_TYPE>(22);
constexpr auto QX_DQ_PLACEMENT_OP_CELLS_OUT_BUFFER = static_cast<DB_OUTPUT_PORT_TYPE>(114);

const char* fhulm_qx_cells_name_of(const CDB_ATOM_NODE* atom)
{
    // The name of the preferred output terminal wins, and the atom's own path is used when there
    // is no such terminal, so messages can name any non-null atom.
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return (oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath()).c_str();
}

// Whether an output buffer drives the pad, so that a complement leg can be looked for.
bool fhulm_qx_cells_has_output_buffer(const CDB_ATOM_NODE* pad)
{
    // The search goes backwards from the pad's data input to whatever drives it. A missing input
    // terminal or a missing driver both count as no output buffer.
    const CDB_ATOM_ITERM* iterm = pad->get_input_term_by_type(QX_DQ_PLACEMENT_OP_CELLS_IN_PAD_DATA);
    if (iterm == nullptr)
        return false;
    const CDB_ATOM_NODE* driver = CUT_ATOM_UTIL::get_atom_via_iterm_oterm(iterm, QX_DQ_PLACEMENT_OP_CELLS_OUT_BUFFER);
    return driver != nullptr && driver->is_io_obuf();
}

// Compares by pointer and keeps first-seen order. The linear scan is needed because several
// terminals can resolve to one pad, and each of them may bring the same atom here.
void fhulm_qx_cells_add_once(std::vector<CDB_ATOM_NODE*>& list, CDB_ATOM_NODE* atom)
{
    for (const CDB_ATOM_NODE* known : list)
        if (known == atom)
            return;
    list.push_back(atom);
}
}  // namespace

// Ordering by atom id rather than by address keeps container iteration the same from run to run.
// Two atoms with equal ids would count as one key, and neither pointer may be null.
bool FHULM_QX_ATOM_ID_LESS::operator()(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) const
{
    return a->get_id() < b->get_id();
}

void FHULM_QX_DQ_PLACEMENT_UTIL::survey_netlist(FHULM_QX_DQ_NETLIST_SURVEY& survey) const
{
    // The highest id is itself valid, hence the <= in the loop. Ids can have gaps, which come back
    // as null and are skipped.
    const int max_id = m_design->get_max_atom_id(false);
    for (int atom_id = 0; atom_id <= max_id; ++atom_id)
    {
        CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(atom_id);
        if (atom == nullptr)
            continue;
        switch (atom->get_atom_type())
        {
        // A pad is recorded as a pad and then falls through, so its terminal joins those of the
        // input and output buffers. Assignments are therefore looked up on all three kinds of
        // atom.
        case CDB_ATOM_HULM_IO_PAD_ENUM:
            survey.pads.push_back(atom);
            [[fallthrough]];
        case CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM:
        case CDB_ATOM_HULM_IO_OBUF_ENUM:
            if (atom->get_preferred_oterm() != nullptr)
                survey.io_terms.push_back(atom->get_preferred_oterm());
            break;
        case CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM:
            survey.io_clkdivs.push_back(atom);
            break;
        case CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM:
            survey.phy_clkbufs.push_back(atom);
            break;
        case CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR_ENUM:
            survey.phase_detectors.push_back(atom);
            break;
        default:
            break;
        }
    }

    make_phy_clkbuf_nets_global(survey.phy_clkbufs);

    // This needs a second pass because the queries below are given the whole io_terms list, which
    // is complete only once every atom has been visited.
    for (CDB_ATOM_OTERM* term : survey.io_terms)
    {
        std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DQ_GROUP_ASSIGNMENT, true, survey.io_terms, term, &pairs);
        for (const CUT_ACF_ASSIGNMENT_PAIR& pair : pairs)
        {
            // An assignment without a source terminal names no DQS pin, so it cannot form a group.
            if (pair.first == nullptr)
                continue;
            // The source of the assignment is the DQS side and becomes the map key; the terminal
            // being queried is the DQ side. Both are reduced to their pads, so an assignment made
            // on a buffer lands on the same entry as one made on its pad.
            CDB_ATOM_NODE* dqs_pad = get_pad_atom(pair.first->get_my_node());
            CDB_ATOM_NODE* dq_pad = get_pad_atom(term->get_my_node());
            // The same assignment made again adds no second member: the pin takes one place
            // of the group.
            std::vector<std::pair<CDB_ATOM_NODE*, int>>& members = survey.dq_group_map[dqs_pad];
            // The pad and the value are compared together. A pad assigned twice with value 8 is
            // stored once, but the same pad with values 8 and 9 is stored as two members.
            const std::pair<CDB_ATOM_NODE*, int> member(dq_pad, pair.second);
            if (std::find(members.begin(), members.end(), member) == members.end())
                members.push_back(member);
        }

        // The vector is reused for three queries, and clearing it keeps the DQ group results out
        // of the DM loop.
        pairs.clear();
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DM_PIN_ASSIGNMENT, true, {}, term, &pairs);
        for (const CUT_ACF_ASSIGNMENT_PAIR& pair : pairs)
        {
            // A value of zero does not make the pin a DM pin. One nonzero value is enough, so the
            // loop stops there.
            if (pair.second != 0)
            {
                fhulm_qx_cells_add_once(survey.dm_pads, get_pad_atom(term->get_my_node()));
                break;
            }
        }

        pairs.clear();
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(MEMORY_CLOCK_PAIR_ASSIGNMENT, true, survey.io_terms, term, &pairs);
        for (const CUT_ACF_ASSIGNMENT_PAIR& pair : pairs)
        {
            if (pair.first != nullptr && pair.second != 0)
            {
                // The queried terminal is the CK side and the source is the CKn side. Each
                // terminal adds at most one CKn, so a list longer than one means that several
                // terminals resolved to the same CK pad; check_survey rejects that.
                survey.ck_ckn_map[get_pad_atom(term->get_my_node())].push_back(get_pad_atom(pair.first->get_my_node()));
                break;
            }
        }
    }

    // An input-only DQS pin has no complement leg (and fails the cell build later on).
    for (const auto& entry : survey.dq_group_map)
    {
        if (!fhulm_qx_cells_has_output_buffer(entry.first))
            continue;
        CDB_ATOM_NODE* dqsb_pad = get_pseudo_diff_complement_pad(entry.first);
        // Each DQS pad is visited once here, so its list holds exactly one complement when
        // present. The DQSB step of the build asserts this.
        if (dqsb_pad != nullptr)
            survey.dqsb_map[entry.first].push_back(dqsb_pad);
    }
}

// The cells that the steps of build_cells have made so far, by the atoms they serve.
struct FHULM_QX_CELL_BUILD
{
    // Held by reference, so the survey must outlive the build. The member order matters too, as
    // build_cells fills this struct by position.
    const FHULM_QX_DQ_NETLIST_SURVEY& survey;
    FHULM_QX_ATOM_MAP<FHULM_QX_DQS_GROUP_CELL*> dqs_group_cell_map;
    // Dividers that already have a cell through a DQS group. Test mode reads this to avoid giving
    // them a second cell.
    std::set<const CDB_ATOM_NODE*, FHULM_QX_ATOM_ID_LESS> used_io_clkdivs;
    FHULM_QX_ATOM_MAP<FHULM_QX_EDGE_GROUPS_CELL*> edge_groups_cell_map;
};

bool FHULM_QX_DQ_PLACEMENT_UTIL::build_cells(const FHULM_QX_DQ_NETLIST_SURVEY& survey)
{
    // Validation comes before any cell is made or any pad is flagged, because the later steps take
    // front() and assert on the strength of these checks.
    if (!check_survey(survey))
        return false;
    FHULM_QX_CELL_BUILD b{survey, {}, {}, {}};
    build_dqs_group_cells(b);
    if (!build_edge_groups_cells(b) || !attach_shared_cells(b))
        return false;
    // 8. The roots, in buffer order.
    for (const auto& entry : b.edge_groups_cell_map)
        m_edge_groups_cell_vec.push_back(entry.second);
    return true;
}

// Only reads and traces. The result is gathered in ok instead of returning at the first problem,
// so one run reports the causes of all the checks below.
bool FHULM_QX_DQ_PLACEMENT_UTIL::check_survey(const FHULM_QX_DQ_NETLIST_SURVEY& survey)
{
    // The user's design must allow one cell tree; every cause is traced before the build stops.
    bool ok = true;
    if (survey.ck_ckn_map.size() > 1)
    {
        fhulm_debug_print("Error: %d CK pins carry a CK/CKn pair assignment; one pair is supported",
                          static_cast<int>(survey.ck_ckn_map.size()));
        ok = false;
    }
    for (const auto& [ck_pad, ckn_pads] : survey.ck_ckn_map)
    {
        // An entry is created only together with its first CKn, so a count other than one means
        // more than one.
        if (ckn_pads.size() != 1)
        {
            fhulm_debug_print("Error: CK pin %s is paired with %d CKn pins", fhulm_qx_cells_name_of(ck_pad),
                              static_cast<int>(ckn_pads.size()));
            ok = false;
        }
    }
    if (survey.phase_detectors.size() > 1)
    {
        fhulm_debug_print("Error: the design holds %d phase detectors; one is supported",
                          static_cast<int>(survey.phase_detectors.size()));
        ok = false;
    }
    for (const auto& [dqs_pad, pairs] : survey.dq_group_map)
    {
        // Build step 4 asserts that this buffer exists; testing it here turns a design error into
        // a message.
        if (get_phy_clkbuf_of_pad(dqs_pad) == nullptr)
        {
            fhulm_debug_print("Error: DQS pin %s is not driven by a DDIO output register clocked by a PHY clock buffer",
                              fhulm_qx_cells_name_of(dqs_pad));
            ok = false;
        }
        // Only the last member is tested because build_dqs_group_cells takes the group's value
        // from the last member, and -1 is its mark for no value. The list is never empty, since
        // the survey creates an entry only when adding a member.
        if (pairs.back().second == -1)
        {
            fhulm_debug_print("Error: DQS pin %s has the DQ group value -1", fhulm_qx_cells_name_of(dqs_pad));
            ok = false;
        }
        // Remembers the last divider found. Pins without a divider are ignored: dividers A, none,
        // A pass, while A, none, B fail because A is still held when B arrives.
        const CDB_ATOM_NODE* io_clkdiv_atom = nullptr;
        for (const auto& [dq_pad, value] : pairs)
        {
            // DM pins become DM cells rather than DQ cells, so their divider does not have to
            // match that of the DQ pins.
            if (std::find(survey.dm_pads.begin(), survey.dm_pads.end(), dq_pad) != survey.dm_pads.end())
                continue;
            const CDB_ATOM_NODE* atom_node = get_io_clock_divider_of_pad(dq_pad);
            if (atom_node != nullptr && io_clkdiv_atom != nullptr && atom_node != io_clkdiv_atom)
            {
                fhulm_debug_print("Error: the DQ pins of DQS pin %s are clocked by different I/O clock dividers",
                                  fhulm_qx_cells_name_of(dqs_pad));
                ok = false;
                // One message per DQS pin is enough, so the remaining pins of this group are not
                // compared.
                break;
            }
            if (atom_node != nullptr)
                io_clkdiv_atom = atom_node;
        }
    }
    return ok;
}

void FHULM_QX_DQ_PLACEMENT_UTIL::build_dqs_group_cells(FHULM_QX_CELL_BUILD& b)
{
    FHULM_QX_ATOM_MAP<FHULM_QX_DQS_GROUP_CELL*>& dqs_group_cell_map = b.dqs_group_cell_map;
    // 1. DQS groups.
    int dqs_group_value = -1;
    for (const auto& [dqs_pad, pairs] : b.survey.dq_group_map)
    {
        FHULM_ASSERT(dqs_group_cell_map.find(dqs_pad) == dqs_group_cell_map.end());
        // The group starts with the value -1, which set_group_value replaces once the members have
        // been walked.
        FHULM_QX_DQS_GROUP_CELL* group_cell = make<FHULM_QX_DQS_GROUP_CELL>(this, -1);
        dqs_group_cell_map.emplace(dqs_pad, group_cell);
        // Marks the pad in the shared CGA data, outside the cell tree. A refusal is treated as an
        // internal error, not as a user error.
        if (!cga_current_interface()->set_bool_data(dqs_pad, CGA_BOOL_IS_DQS, true))
            FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(dqs_pad_atom, CGA_BOOL_IS_DQS, true)");
        for (const auto& [dq_pad, value] : pairs)
        {
            // Each member cell keeps its own value, while the group ends up with the last one:
            // members with values 8, 8, 9 give the group 9.
            dqs_group_value = value;
            if (!cga_current_interface()->set_bool_data(dq_pad, CGA_BOOL_IS_DQ, true))
                FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(dq_pad_atom, CGA_BOOL_IS_DQ, true)");
            const bool user_assigned = is_user_assigned(dq_pad);
            // A DM pin arrives through the same DQ group assignment as the data pins; only its
            // presence in dm_pads tells the two apart.
            if (std::find(b.survey.dm_pads.begin(), b.survey.dm_pads.end(), dq_pad) != b.survey.dm_pads.end())
                group_cell->add_dm_cell(dq_pad, value, user_assigned);
            else
                group_cell->add_dq_cell(dq_pad, value, user_assigned);
        }
        FHULM_ASSERT(dqs_group_value != -1);
        group_cell->set_group_value(dqs_group_value);
        group_cell->create_dqs_cell(dqs_pad, dqs_group_value, is_user_assigned(dqs_pad));
    }

    // 2. DQSB cells.
    for (const auto& [dqs_pad, dqsb_pads] : b.survey.dqsb_map)
    {
        FHULM_ASSERT(dqsb_pads.size() == 1);
        // The keys of dqsb_map were taken from dq_group_map, so step 1 has made a group for each
        // of them.
        const auto dqs_map_iter = dqs_group_cell_map.find(dqs_pad);
        FHULM_ASSERT(dqs_map_iter != dqs_group_cell_map.end());
        FHULM_QX_DQS_GROUP_CELL* group_cell = dqs_map_iter->second;
        // The complement leg takes the value of its group, which is why this step must follow the
        // one that sets it.
        group_cell->create_dqsb_cell(dqsb_pads.front(), group_cell->get_group_value(),
                                     is_user_assigned(dqsb_pads.front()));
    }

    // 3. The I/O clock dividers of the groups.
    for (const auto& [dqs_pad, group_cell] : dqs_group_cell_map)
    {
        // The divider that clocks the DQS pin itself gets its own cell, marked true, separate from
        // the one for the DQ pins. A group without such a divider is accepted.
        if (CDB_ATOM_NODE* io_clkdiv_atom = get_io_clock_divider_of_pad(dqs_pad))
        {
            group_cell->add_io_clkdiv_cell(create_io_clkdiv_cell(io_clkdiv_atom, true, group_cell));
            b.used_io_clkdivs.insert(io_clkdiv_atom);
        }
        CDB_ATOM_NODE* io_clkdiv_atom = nullptr;
        CDB_ATOM_NODE* atom_node = nullptr;
        for (const FHULM_QX_IO_CELL* dq_cell : group_cell->get_dq_cells())
        {
            atom_node = get_io_clock_divider_of_pad(dq_cell->get_atom());
            if (atom_node != nullptr)
            {
                FHULM_ASSERT(io_clkdiv_atom == nullptr || atom_node == io_clkdiv_atom);
                io_clkdiv_atom = atom_node;
            }
        }
        if (atom_node != nullptr)
        {
            group_cell->add_io_clkdiv_cell(create_io_clkdiv_cell(atom_node, false, group_cell));
            b.used_io_clkdivs.insert(atom_node);
        }
    }
}

// DQS pins clocked by the same PHY clock buffer meet here and share one edge group.
FHULM_QX_EDGE_GROUPS_CELL* FHULM_QX_DQ_PLACEMENT_UTIL::edge_groups_of(FHULM_QX_CELL_BUILD& b,
                                                                     CDB_ATOM_NODE* phy_clkbuf_atom)
{
    // The edge group of a PHY clock buffer, made on first use; null when it cannot be made.
    const auto iter = b.edge_groups_cell_map.find(phy_clkbuf_atom);
    if (iter != b.edge_groups_cell_map.end())
        return iter->second;
    FHULM_QX_EDGE_GROUPS_CELL* cell = create_edge_groups_cell(phy_clkbuf_atom);
    // Null is not stored, so the loops over this map can use each cell without a check. The
    // callers stop the build on null.
    if (cell != nullptr)
        b.edge_groups_cell_map.emplace(phy_clkbuf_atom, cell);
    return cell;
}

bool FHULM_QX_DQ_PLACEMENT_UTIL::build_edge_groups_cells(FHULM_QX_CELL_BUILD& b)
{
    // 4. PLL edge groups: one per PHY clock buffer that clocks a DQS pin.
    for (const auto& [dqs_pad, group_cell] : b.dqs_group_cell_map)
    {
        // Looked up again from the pad; check_survey has already established that it is there.
        CDB_ATOM_NODE* phy_clkbuf_atom = get_phy_clkbuf_of_pad(dqs_pad);
        FHULM_ASSERT(phy_clkbuf_atom != NULL);
        FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell = edge_groups_of(b, phy_clkbuf_atom);
        if (edge_groups_cell == nullptr)
            return false;
        FHULM_ASSERT(group_cell != NULL);
        edge_groups_cell->add_dqs_group_cell(group_cell);
    }

    // 5. Test mode: cells for the dividers and buffers that serve no DQS group.
    if (m_enable_test_mode_placement)
    {
        // Outside test mode, unused dividers are simply left without a cell. In test mode each one
        // must be traceable to a PHY clock buffer, or the build fails.
        for (CDB_ATOM_NODE* io_clkdiv_atom : b.survey.io_clkdivs)
        {
            if (b.used_io_clkdivs.count(io_clkdiv_atom) != 0)
                continue;
            CDB_ATOM_NODE* phy_clkbuf_atom = get_phy_clkbuf_of_io_clock_divider(io_clkdiv_atom);
            if (phy_clkbuf_atom == nullptr)
            {
                fhulm_debug_print("Error: I/O clock divider %s is not clocked by a PHY clock buffer",
                                  fhulm_qx_cells_name_of(io_clkdiv_atom));
                return false;
            }
            FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell = edge_groups_of(b, phy_clkbuf_atom);
            if (edge_groups_cell == nullptr)
                return false;
            // There is no DQS group to own this divider, so the owner is null and the cell hangs
            // directly from the edge group.
            edge_groups_cell->add_io_clkdiv_cell(create_io_clkdiv_cell(io_clkdiv_atom, false, nullptr));
        }
        // Buffers already met through a DQS pin or a divider are found in the map and left alone;
        // only the remaining ones get a new, empty edge group.
        for (CDB_ATOM_NODE* phy_clkbuf_atom : b.survey.phy_clkbufs)
            if (edge_groups_of(b, phy_clkbuf_atom) == nullptr)
                return false;
    }
    return true;
}

// Must run after build_edge_groups_cells, because an edge group added later would receive neither
// the phase detector nor the clock pair.
bool FHULM_QX_DQ_PLACEMENT_UTIL::attach_shared_cells(FHULM_QX_CELL_BUILD& b)
{
    // 6. The phase detector serves every edge group.
    if (!b.survey.phase_detectors.empty())
    {
        // One cell is made and shared by pointer. front() is the only phase detector, as
        // check_survey rejects more than one.
        FHULM_QX_PHASE_DETECTOR_CELL* phase_detector_cell =
            make<FHULM_QX_PHASE_DETECTOR_CELL>(b.survey.phase_detectors.front(), is_user_assigned(b.survey.phase_detectors.front()));
        for (const auto& entry : b.edge_groups_cell_map)
        {
            entry.second->set_phase_detector_cell(phase_detector_cell);
            m_phase_detector_cells.push_back(phase_detector_cell);
        }
    }

    // 7. The memory clock pair serves every edge group; without one, nothing would place its pins.
    if (!b.survey.ck_ckn_map.empty())
    {
        // begin() is the only entry, since check_survey allows a single CK pin.
        const auto& [ck_pad, ckn_pads] = *b.survey.ck_ckn_map.begin();
        if (b.edge_groups_cell_map.empty())
        {
            fhulm_debug_print("Error: CK pin %s carries a CK/CKn pair assignment, but no DQS group uses the pair",
                              fhulm_qx_cells_name_of(ck_pad));
            return false;
        }
        FHULM_QX_CK_CKN_CELL* ck_ckn_cell = make<FHULM_QX_CK_CKN_CELL>(this);
        ck_ckn_cell->create_ck_cell(ck_pad, is_user_assigned(ck_pad));
        // front() is the only CKn pin of the pair, also ensured by check_survey.
        ck_ckn_cell->create_ckn_cell(ckn_pads.front(), is_user_assigned(ckn_pads.front()));
        for (const auto& entry : b.edge_groups_cell_map)
            entry.second->set_ck_ckn_cell(ck_ckn_cell);
    }
    return true;
}

FHULM_QX_EDGE_GROUPS_CELL* FHULM_QX_DQ_PLACEMENT_UTIL::create_edge_groups_cell(CDB_ATOM_NODE* phy_clkbuf_atom)
{
    // On failure the cause has already been traced by the callee, so null is passed on without a
    // second message.
    FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell = create_phy_clkbuf_cell(phy_clkbuf_atom);
    if (phy_clkbuf_cell == nullptr)
        return nullptr;
    return make<FHULM_QX_EDGE_GROUPS_CELL>(this, phy_clkbuf_cell);
}

FHULM_QX_PHY_CLKBUF_CELL* FHULM_QX_DQ_PLACEMENT_UTIL::create_phy_clkbuf_cell(CDB_ATOM_NODE* phy_clkbuf_atom)
{
    FHULM_ASSERT(phy_clkbuf_atom != NULL);
    // The port map tells how many clock inputs this kind of buffer has, which bounds the loop
    // below.
    const WYS_PORT_MAP_VALUE wysiwyg_port_map = WYS_INFO::get_input_port_map_value(
        phy_clkbuf_atom->get_wysiwyg_type(), IN_PHY_CLKBUF_CLK, static_cast<DEV_PHYS_IMPL_ENUM>(1));
    FHULM_ASSERT(wysiwyg_port_map.port_type != CDB_MAXIMUM_PORT_TYPE);
    // The buffer's clock inputs must all come from one PLL: the user's design.
    CDB_ATOM_NODE* pll_atom = nullptr;
    // Once false, it stays false. Inputs from PLL A, unconnected, A give A; inputs from A and B
    // are rejected, and so is a buffer with no connected input, because pll_atom is then still
    // null.
    bool one_pll = true;
    for (int index = 0; index < wysiwyg_port_map.count; ++index)
    {
        const CDB_ATOM_ITERM* iterm = phy_clkbuf_atom->get_input_term_by_type(IN_PHY_CLKBUF_CLK, index);
        // An unused clock input is allowed and says nothing about the source.
        if (iterm == nullptr || !iterm->is_connected(1))
            continue;
        CDB_ATOM_NODE* atom = CUT_ATOM_UTIL::get_atom_via_iterm_oterm(iterm, OUT_PLL_CLK);
        // A connected input whose driver cannot be reached through the PLL clock output counts as
        // a failure, even when the other inputs agree on one PLL.
        if (atom == nullptr || (pll_atom != nullptr && atom != pll_atom))
            one_pll = false;
        else
            pll_atom = atom;
    }
    if (!one_pll || pll_atom == nullptr)
    {
        fhulm_debug_print("Error: PHY clock buffer %s is not fed by exactly one PLL",
                          fhulm_qx_cells_name_of(phy_clkbuf_atom));
        return nullptr;
    }
    FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell =
        make<FHULM_QX_PHY_CLKBUF_CELL>(phy_clkbuf_atom, pll_atom, is_user_assigned(phy_clkbuf_atom));
    // Recorded only after the PLL check, so a rejected buffer never enters this list.
    m_phy_clkbuf_cells.push_back(phy_clkbuf_cell);
    return phy_clkbuf_cell;
}

// in_dqs_group is true only for the divider found from the DQS pad. A group's DQ divider is passed
// false with a non-null owner, and a test mode divider is passed false with a null owner.
FHULM_QX_IO_CLKDIV_CELL* FHULM_QX_DQ_PLACEMENT_UTIL::create_io_clkdiv_cell(CDB_ATOM_NODE* io_clkdiv_atom,
                                                                         bool in_dqs_group,
                                                                         FHULM_QX_DQS_GROUP_CELL* owner)
{
    FHULM_ASSERT(io_clkdiv_atom != NULL);
    FHULM_QX_IO_CLKDIV_CELL* io_clkdiv_cell =
        make<FHULM_QX_IO_CLKDIV_CELL>(io_clkdiv_atom, in_dqs_group, is_user_assigned(io_clkdiv_atom), owner);
    m_io_clkdiv_cells.push_back(io_clkdiv_cell);
    return io_clkdiv_cell;
}

// Appends to out without clearing it, so results from several calls can accumulate.
void FHULM_QX_DQ_PLACEMENT_UTIL::collect_fixed_input_pad_gids(const std::vector<CDB_ATOM_NODE*>& pads,
                                                              std::vector<int>& out) const
{
    for (const CDB_ATOM_NODE* pad : pads)
    {
        if (!pad->is_input())
            continue;
        std::vector<int> gids;
        get_location_gids(pad, gids);
        // A pad counts as fixed when exactly one location is returned for it. Pads with none or
        // with several candidates are skipped, so out can be shorter than pads and its positions
        // do not match.
        if (gids.size() == 1)
            out.push_back(gids.front());
    }
}
