// The placement manager of the QX memory pins, its op, and the order in which the model is built.
#include <memory>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "msg.h"
#include "pellory_internal_error.h"

namespace
{
// Builds the model of the QX memory pins, runs the placement search on it and answers location
// questions about pins, all through one shared manager. The manager, held in s_manager, owns the
// op, and the op owns the utility with the model and the placer that searches it. prepare has to
// come before placement_op, because the search works on the cells and bins that build_model makes.
// A failed search is run a second time with a messenger to gather the reasons, while
// is_legal_location passes pins on to the op, which judges them against the same model.
FHULM_QX_DQ_PLACEMENT_MANAGER* s_manager = nullptr;
}  // namespace

// ------------------------------------------------------------------------------------ the model

bool FHULM_QX_DQ_PLACEMENT_UTIL::build_model()
{
    FHULM_QX_DQ_NETLIST_SURVEY survey;
    survey_netlist(survey);

    // Each check runs only while the earlier ones have passed and its lists hold something to
    // check. A design without DM pads, DQ groups and PHY clock buffers skips all four and goes
    // straight to build_cells.
    bool ok = true;
    if (!survey.dm_pads.empty())
        ok = m_checker->check_dm_pins_in_dq_groups(survey.dm_pads, survey.dq_group_map);
    if (ok && !survey.dq_group_map.empty())
        ok = m_checker->check_dq_group_assignments(survey.dq_group_map);
    if (ok && (!survey.dm_pads.empty() || !survey.dq_group_map.empty()))
        ok = m_checker->check_phy_clkbuf_exists(survey.phy_clkbufs);
    if (ok && survey.dq_group_map.empty() && !survey.phy_clkbufs.empty() && !survey.phase_detectors.empty())
        ok = m_checker->check_io_clock_divider_without_dq_group(survey.io_clkdivs);

    if (ok)
    {
        // The general error below belongs to a failure of build_cells alone; a failed check above
        // skips this whole block.
        ok = build_cells(survey);
        if (ok)
        {
            std::vector<int> fixed_input_pad_gids;
            collect_fixed_input_pad_gids(survey.pads, fixed_input_pad_gids);
            build_bins(fixed_input_pad_gids);
        }
        else
        {
            // The cause is on the debug trace; the user learns that the placement stopped.
            FITCC_MSGR msgr(m_env);
            msgr.add_msg(FHULM_DQ_PLACEMENT_OP_ERROR());
            msgr.post();
        }
    }

    // The dumps also run after a failure, when cells or bins may not have been built.
    if (m_debug_mode)
    {
        dump_cells();
        dump_bins();
    }
    return ok;
}



// ------------------------------------------------------------------------------------------- op

FHULM_QX_DQ_PLACEMENT_OP::FHULM_QX_DQ_PLACEMENT_OP(FITCC_ENV* env) : m_env(env)
{
    m_util = std::make_unique<FHULM_QX_DQ_PLACEMENT_UTIL>(env);
    FHULM_ASSERT(m_util != 0);
    // The placer keeps the raw pointer, so the utility must exist first and outlive it.
    m_placer = std::make_unique<FHULM_QX_DQ_PLACER>(env, m_util.get());
    FHULM_ASSERT(m_placer != 0);
}

bool FHULM_QX_DQ_PLACEMENT_OP::prepare()
{
    m_util->dump_netlist("pre_placement_netlist.txt");
    const bool built = m_util->build_model();
    // A failed build skips the legality checks.
    return built && m_util->get_checker()->run_legality_checks();
}

bool FHULM_QX_DQ_PLACEMENT_OP::placement_op()
{
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    // The first pass has no messenger: single refusals are normal in a search that may still
    // succeed.
    const bool ok = m_placer->run_search(nullptr);
    if (!ok)
    {
        // Again, with the messenger, so that the director explains each refusal.
        fhulm_debug_print("Placement failed, rerun placer to collect error messages");
        if (!m_util->get_edge_groups_cell_vec().empty() && !m_placer->is_placement_disabled())
            m_util->reset_placement();
        m_placer->run_search(&msgr);
        // Without a reason from the director the user still learns that the placement failed.
        MSG_POST* error = FHULM_DQ_PLACEMENT_OP_ERROR();
        // The collected reasons become submessages of one error, so the user sees a single failure
        // with its causes.
        std::vector<MSG_POST*> messages;
        msgr.take_all_messages(messages);
        for (MSG_POST* message : messages)
            error->add_msg(message);
        msgr.add_msg(error);
    }
    if (!msgr.is_empty())
        msgr.post();
    // With placement switched off nothing was placed: nothing to assert or to show.
    if (ok && !m_placer->is_placement_disabled())
    {
        FHULM_QX_DQ_PLACER::assert_all_placed(m_util.get());
        m_util->generate_debug_output();
    }
    return ok;
}


// -------------------------------------------------------------------------------------- manager

FHULM_QX_DQ_PLACEMENT_MANAGER* FHULM_QX_DQ_PLACEMENT_MANAGER::create(FITCC_ENV* env)
{
    // Only the call that creates the manager uses env; later calls return the same object until
    // destroy.
    if (s_manager == nullptr)
        s_manager = new FHULM_QX_DQ_PLACEMENT_MANAGER(env);
    return s_manager;
}

void FHULM_QX_DQ_PLACEMENT_MANAGER::destroy()
{
    // Pointers handed out earlier are dead after this. Clearing s_manager lets a later create
    // start anew, and a call without a manager does nothing.
    delete s_manager;
    s_manager = nullptr;
}

FHULM_QX_DQ_PLACEMENT_MANAGER* FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager() { return s_manager; }

FHULM_QX_DQ_PLACEMENT_OP* FHULM_QX_DQ_PLACEMENT_MANAGER::create_dqs_op(FITCC_ENV* env)
{
    // The caller takes ownership; the constructor below hands the op to m_dqs_op.
    FHULM_QX_DQ_PLACEMENT_OP* s_dqs_op = new FHULM_QX_DQ_PLACEMENT_OP(env);
    FHULM_ASSERT(s_dqs_op != 0);
    return s_dqs_op;
}

FHULM_QX_DQ_PLACEMENT_MANAGER::FHULM_QX_DQ_PLACEMENT_MANAGER(FITCC_ENV* env) : m_env(env)
{
    FHULM_ASSERT(m_env != 0);
    m_dqs_op.reset(create_dqs_op(env));
    FHULM_ASSERT(m_dqs_op != 0);
}

FHULM_QX_DQ_PLACEMENT_MANAGER::~FHULM_QX_DQ_PLACEMENT_MANAGER() = default;

bool FHULM_QX_DQ_PLACEMENT_MANAGER::is_legal_location(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                      FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    CDB_ATOM_NODE* atom = m_env->get_design()->get_cdb_atom_node(atom_id);
    // Unknown ids and atoms other than pins are not restricted here, and check_pin_location
    // asserts that it gets a pin.
    if (atom == nullptr || !atom->is_pin())
        return true;
    return m_dqs_op->check_pin_location(atom, constraint, fail_reason, msgr);
}

bool FHULM_QX_DQ_PLACEMENT_MANAGER::is_legal_new_atom(int, FITCC_FAIL_REASON_ENUM*, FITCC_MSGR*) { return true; }

bool FHULM_QX_DQ_PLACEMENT_MANAGER::are_refreshed_constraints_legal(FITCC_MSGR*) { return true; }

// Nothing needs updating, since check_pin_location reads the director and the model afresh on each
// call.
void FHULM_QX_DQ_PLACEMENT_MANAGER::location_constraint_added(int, const FMAIN_LOCATION_CONSTRAINT*) {}

// The placed references are rolled back by the placer's journal in restore_snapshot, not through
// this hook.
void FHULM_QX_DQ_PLACEMENT_MANAGER::snapshot_restored() {}

bool FHULM_QX_DQ_PLACEMENT_MANAGER::may_apply_constraints_permanently() { return true; }
