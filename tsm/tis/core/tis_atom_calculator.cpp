/*
 * Keeps the state and tree operations used to calculate atom delays: a borrowed root timing tree,
 * an owned scrap copy of part of it, and tallies of refused atoms and settings. The reshaping
 * methods edit the root tree in place, lifting derating children and MIN subtrees to other levels,
 * while the conditional-node helpers handle one arc across parallel trees. The get_accepted
 * methods raise one shared flag when a setting is unknown, and take_refused_setting has to collect
 * it afterwards. The remaining methods adjust stored delays, forward uncertainties, run the I/O
 * simulation and walk the routing behind an input.
 */
#include "tis_atom_calculator_export.h"

#include <string>

#include "cdb_re_netlist.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common_util.h"
#include "tis_lent_tree.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_stored_values.h"
#include "tis_util.h"
#include "tis_term_uncertainty.h"

namespace
{
// Node kinds of the root tree that the calculator reshapes.
constexpr DTM_NODE_ENUM MAC_BLOCK = static_cast<DTM_NODE_ENUM>(2);
constexpr DTM_NODE_ENUM IO_PAD = static_cast<DTM_NODE_ENUM>(8);
constexpr DTM_NODE_ENUM DERATING_A = static_cast<DTM_NODE_ENUM>(264);
constexpr DTM_NODE_ENUM DERATING_B = static_cast<DTM_NODE_ENUM>(265);
// Modes looked up below IO_PAD; a mode that the root tree lacks is passed over.
constexpr int PAD_MODES[] = {46, 47, 48};
constexpr int IO_STANDARD_KINDS[] = {100, 101, 32, 33};
constexpr int MAC_OUT_KINDS[] = {71, 76, 74, 174, 75, 73, 175, 176, 173};
// construct_dtm_scrap_tree copies these arcs for every input/output condition, so the root tree
// must hold each of them both directly under LCELL_COMB and under its MIN node.
constexpr int LCELL_CONDITIONAL_ARCS[] = {56, 58, 50};

DTM_NODE_ENUM ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

}  // namespace

// The root tree and the manager are borrowed. The serial of the root is taken here, while the tree
// is known to the caller, so that refuses_visit can later have the pointer and serial checked
// together.
TIS_ATOM_CALCULATOR::TIS_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager)
    : m_dtm_root_node(root),
      m_manager(manager),
      m_dtm_scrap_root_node(nullptr),
      m_is_design_fully_placed(false),
      m_hash_conflict_count(0),
      m_unknown_atom_count(0),
      m_dtm_root_serial(tis_lent_tree_serial(root))
{
}

// The refusal is sticky: once the tree has been refused, the stored flag short-circuits the check
// and later visits are refused without asking again. Each refused visit is counted, so a refusal
// on the first of three calls leaves the count three higher.
bool TIS_ATOM_CALCULATOR::refuses_visit(CDB_ATOM_NODE*)
{
    if (!m_refused_released_tree && !tis_refuses_released_tree(m_manager, m_dtm_root_node, m_dtm_root_serial))
        return false;
    m_refused_released_tree = true;
    ++m_unknown_atom_count;
    return true;
}

// Counts every refused atom but posts one message per atom type, because the insert into the set
// succeeds just the first time. Five atoms of one type add 5 to the count and produce a single
// message.
void TIS_ATOM_CALCULATOR::refuse_unknown_atom(const CDB_ATOM_NODE* atom)
{
    ++m_unknown_atom_count;
    if (!m_refused_atom_types.insert(static_cast<int>(atom->get_atom_type())).second)
        return;
    // A family without a user string is reported by its number, so the message still tells
    // families apart.
    const char* family = dstr_get_user_string(atom->get_device_family());
    MSG_E* msg = tis_create_atom_without_timing_model_msg(
        tis_atom_msg_name(atom), cdb_get_atom_type_debug_string(atom->get_atom_type()),
        family != nullptr ? family : std::to_string(static_cast<int>(atom->get_device_family())));
    msg->post();
    // The message object belongs to this method, which has to delete it after posting.
    delete msg;
}

// Returns a known value unchanged. An unknown one is counted, reported and replaced by 0, and
// m_setting_refused is raised so that the caller can go on reading further settings and test for
// refusal once at the end.
int TIS_ATOM_CALCULATOR::accept_setting(const CDB_ATOM_NODE* atom, const char* setting, int value, bool known)
{
    if (known)
        return value;
    ++m_unknown_atom_count;
    m_setting_refused = true;
    tis_post_msg(tis_create_atom_setting_refused_msg(tis_atom_msg_name(atom), setting, value));
    return 0;
}

// The range check is made on the raw enum value from get_io_standard, which raises an internal
// error of its own if the atom is not an I/O pin. A result of 0 may therefore stand for a refused
// standard.
DEV_IO_STANDARD_ENUM TIS_ATOM_CALCULATOR::get_accepted_io_standard(const CDB_ATOM_NODE* pad)
{
    const DEV_IO_STANDARD_ENUM standard = TIS_COMMON_UTIL::get_io_standard(pad);
    return static_cast<DEV_IO_STANDARD_ENUM>(
        accept_setting(pad, "I/O standard", static_cast<int>(standard),
                       tis_is_translator_value(standard, &dstr_is_valid_dev_io_standard_enum)));
}

// The strength is checked after translation, so what gets refused and reported is the translated
// value and not the one stored on the atom.
DEV_CURRENT_STRENGTH_ENUM TIS_ATOM_CALCULATOR::get_accepted_current_strength(const CDB_ATOM_NODE* pad,
                                                                             const CUT_ATOM_IO* io_util)
{
    const DEV_CURRENT_STRENGTH_ENUM strength = TIS_COMMON_UTIL::get_translated_current_strength(pad, io_util);
    return static_cast<DEV_CURRENT_STRENGTH_ENUM>(
        accept_setting(pad, "current strength", static_cast<int>(strength),
                       tis_is_translator_value(strength, &dstr_is_valid_dev_current_strength_enum)));
}

DEV_OCT_IMPEDANCE_MATCHING_ENUM TIS_ATOM_CALCULATOR::get_accepted_oct(const CDB_ATOM_NODE* buffer)
{
    const DEV_OCT_IMPEDANCE_MATCHING_ENUM oct = TIS_COMMON_UTIL::get_oct_impedance_matching(buffer);
    return static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(
        accept_setting(buffer, "on-chip termination", static_cast<int>(oct),
                       tis_is_translator_value(oct, &dstr_is_valid_dev_oct_impedance_matching_enum)));
}

// Reads and clears the flag raised by accept_setting. On true the util has been deleted and must
// not be used again; on false it still belongs to the caller. The flag covers all settings read
// since the last call, so leaving this call out would let an old refusal discard a later util.
bool TIS_ATOM_CALCULATOR::take_refused_setting(TIS_UTIL* util)
{
    if (!m_setting_refused)
        return false;
    m_setting_refused = false;
    delete util;
    return true;
}

// The scrap tree is the one thing owned here; the root tree and the manager outlive the calculator
// or are released elsewhere.
TIS_ATOM_CALCULATOR::~TIS_ATOM_CALCULATOR()
{
    m_manager = nullptr;
    delete m_dtm_scrap_root_node;
    m_dtm_scrap_root_node = nullptr;
}

// --- Scrap tree ---------------------------------------------------------------------------------

bool TIS_ATOM_CALCULATOR::clone_link_add_atom_node(DTM_NODE* from, DTM_NODE* to, DTM_NODE_ENUM kind) const
{
    DTM_NODE* root_node = from;
    DTM_NODE* scrap_node = to;
    TIS_ASSERT(root_node != 0);
    TIS_ASSERT(scrap_node != 0);
    DTM_NODE* temp_node = root_node->get_node(kind);
    // A missing kind is an ordinary outcome reported as false, unlike a failed clone or link,
    // which is asserted.
    if (temp_node == nullptr)
        return false;
    DTM_NODE* atom_node = temp_node->clone(nullptr, false, false);
    TIS_ASSERT(atom_node != 0);
    // link_clone is called inside the assertion, so this line does the linking as well as checking
    // it.
    TIS_ASSERT(atom_node->link_clone(temp_node));
    const bool added = scrap_node->add_node(atom_node);
    // Until add_node accepts the clone it belongs to this method, so a refused clone is deleted
    // here.
    if (!added)
        delete atom_node;
    return added;
}

// Builds the working copy from the top down: the root, LCELL_COMB, its MIN node, then the
// conditional arcs below both. The order matters because each step looks up the parent that an
// earlier step added.
void TIS_ATOM_CALCULATOR::construct_dtm_scrap_tree()
{
    m_dtm_scrap_root_node = m_dtm_root_node->clone(nullptr, false, false);
    TIS_ASSERT(m_dtm_scrap_root_node != 0);
    const bool lcell_copied = clone_link_add_atom_node(m_dtm_root_node, m_dtm_scrap_root_node, DTM_MT_LCELL_COMB);

    DTM_NODE* root_lcell = m_dtm_root_node->get_node(DTM_MT_LCELL_COMB);
    if (root_lcell == nullptr)
        TIS_INTERNAL_ERROR("Can't find root copy of the LCELL_COMB timing node");
    DTM_NODE* scrap_lcell = m_dtm_scrap_root_node->get_node(DTM_MT_LCELL_COMB);
    if (scrap_lcell == nullptr)
        TIS_INTERNAL_ERROR("Can't find working copy of the LCELL_COMB timing node");

    // A root tree whose LCELL_COMB has no MIN node gets no scrap tree at all. The partial copy is
    // deleted and the member reset to null, so that null means there is no working copy and the
    // destructor does not delete it again.
    if (!lcell_copied || !clone_link_add_atom_node(root_lcell, scrap_lcell, DTM_MT_MIN))
    {
        delete m_dtm_scrap_root_node;
        m_dtm_scrap_root_node = nullptr;
        return;
    }
    for (int kind : LCELL_CONDITIONAL_ARCS)
        clone_link_add_conditional_timing_node(root_lcell, scrap_lcell, ne(kind), false, true, false);

    // Second round for the same arcs, now below MIN. The lookup relies on the MIN node having been
    // added to the scrap LCELL_COMB above.
    DTM_NODE* root_min = m_dtm_root_node->get_node(DTM_MT_LCELL_COMB, DTM_MT_MIN);
    DTM_NODE* scrap_min = m_dtm_scrap_root_node->get_node(DTM_MT_LCELL_COMB, DTM_MT_MIN);
    if (scrap_min == nullptr)
        TIS_INTERNAL_ERROR("Can't find working copy of the MIN LCELL_COMB timing node");
    for (int kind : LCELL_CONDITIONAL_ARCS)
        clone_link_add_conditional_timing_node(root_min, scrap_min, ne(kind), false, true, false);
}

// --- Conditional nodes --------------------------------------------------------------------------

void TIS_ATOM_CALCULATOR::clone_link_add_conditional_timing_node(const DTM_NODE* root_node, DTM_NODE* scrap_node,
                                                                 DTM_NODE_ENUM kind, bool single_condition,
                                                                 bool clone_flag_a, bool clone_flag_b) const
{
    TIS_ASSERT(root_node != 0);
    TIS_ASSERT(scrap_node != 0);
    // A single condition uses the m_condition table; otherwise an input and an output table are
    // read side by side at the same index.
    const int count =
        single_condition ? DTM_NODE::M_CONDITION_ARRAY_SIZE : DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE;
    // Sized by the input/output table for both modes, so M_CONDITION_ARRAY_SIZE must not be larger
    // than M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE.
    DTM_NODE* timing_node[DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE] = {};
    for (int condition_idx = 0; condition_idx < count; ++condition_idx)
    {
        DTM_NODE_ENUM first = DTM_NODE_NONE;
        DTM_NODE_ENUM second = DTM_NODE_NONE;
        if (single_condition)
        {
            first = DTM_NODE::m_condition[condition_idx];
            // A DTM_NODE_NONE entry stands for the unconditioned arc, which hangs directly under
            // the parent with no condition level between.
            timing_node[condition_idx] = first != DTM_NODE_NONE ? root_node->get_node(first, kind)
                                                                : root_node->get_node(kind);
        }
        else
        {
            first = DTM_NODE::m_input_condition[condition_idx];
            second = DTM_NODE::m_output_condition[condition_idx];
            timing_node[condition_idx] = first != DTM_NODE_NONE || second != DTM_NODE_NONE
                                             ? root_node->get_node(first, second, kind)
                                             : root_node->get_node(kind);
        }
        // Every condition in the table must exist in the root tree; a gap is an error here and is
        // not skipped.
        TIS_ASSERT(timing_node[condition_idx] != 0);
        DTM_NODE* temp_node = timing_node[condition_idx]->clone(nullptr, clone_flag_a, clone_flag_b);
        if (temp_node == nullptr)
            TIS_INTERNAL_ERROR("timing_node[condition_idx] != 0");
        if (!temp_node->link_clone(timing_node[condition_idx]))
        {
            // The clone has no parent yet, so it is deleted before the error is raised.
            delete temp_node;
            TIS_INTERNAL_ERROR("timing_node[condition_idx]->link_clone(temp_node)");
        }
        bool result = false;
        if (single_condition)
            result = first != DTM_NODE_NONE ? scrap_node->add_node(temp_node, first) : scrap_node->add_node(temp_node);
        else
            result = first != DTM_NODE_NONE || second != DTM_NODE_NONE ? scrap_node->add_node(temp_node, first, second)
                                                                       : scrap_node->add_node(temp_node);
        // A clone that the scrap tree refused still belongs to this method, hence the delete ahead
        // of the assertion.
        if (!result)
        {
            delete temp_node;
            TIS_ASSERT(result);
        }
    }
}

// Turns a table index into the child node for that condition, using the same DTM_NODE_NONE rule as
// clone_link_add_conditional_timing_node; the two must stay in step or lookups will miss the
// copied nodes. An index outside the chosen table is an internal error. The result of get_node is
// returned unchecked, and the callers here assert it.
DTM_NODE* TIS_ATOM_CALCULATOR::get_conditional_dtm_timing_node(DTM_NODE* node, DTM_NODE_ENUM kind, int condition_idx,
                                                               bool single_condition) const
{
    TIS_ASSERT(node != 0);
    if (single_condition)
    {
        if (condition_idx < 0 || condition_idx >= DTM_NODE::M_CONDITION_ARRAY_SIZE)
            TIS_INTERNAL_ERROR("condition_idx < DTM_NODE::M_CONDITION_ARRAY_SIZE");
        const DTM_NODE_ENUM condition = DTM_NODE::m_condition[condition_idx];
        return condition != DTM_NODE_NONE ? node->get_node(condition, kind) : node->get_node(kind);
    }
    if (condition_idx < 0 || condition_idx >= DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE)
        TIS_INTERNAL_ERROR("condition_idx < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE");
    const DTM_NODE_ENUM input = DTM_NODE::m_input_condition[condition_idx];
    const DTM_NODE_ENUM output = DTM_NODE::m_output_condition[condition_idx];
    return input != DTM_NODE_NONE || output != DTM_NODE_NONE ? node->get_node(input, output, kind)
                                                             : node->get_node(kind);
}

// Walks three trees in parallel, so root, source and target must all hold the arc under every
// condition. The scrap layout made by clone_link_add_conditional_timing_node meets this for the
// arcs it copied.
void TIS_ATOM_CALCULATOR::diff_clone_add_node_data(DTM_NODE* root, DTM_NODE* source, DTM_NODE* target,
                                                   DTM_NODE_ENUM kind, bool single_condition) const
{
    const int count =
        single_condition ? DTM_NODE::M_CONDITION_ARRAY_SIZE : DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE;
    for (int condition_idx = 0; condition_idx < count; ++condition_idx)
    {
        DTM_NODE* root_node = get_conditional_dtm_timing_node(root, kind, condition_idx, single_condition);
        DTM_NODE* source_node = get_conditional_dtm_timing_node(source, kind, condition_idx, single_condition);
        DTM_NODE* target_node = get_conditional_dtm_timing_node(target, kind, condition_idx, single_condition);
        TIS_ASSERT(root_node != 0);
        TIS_ASSERT(source_node != 0);
        TIS_ASSERT(target_node != 0);
        source_node->diff_clone_node_data(root_node, source_node, target_node);
    }
}

// Two-tree counterpart of diff_clone_add_node_data: each conditional node of source is
// resynchronised with the root node at the same index, and both must exist.
void TIS_ATOM_CALCULATOR::resync_source_with_root(DTM_NODE* root, DTM_NODE* source, DTM_NODE_ENUM kind,
                                                  bool single_condition) const
{
    const int count =
        single_condition ? DTM_NODE::M_CONDITION_ARRAY_SIZE : DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE;
    for (int condition_idx = 0; condition_idx < count; ++condition_idx)
    {
        DTM_NODE* root_node = get_conditional_dtm_timing_node(root, kind, condition_idx, single_condition);
        TIS_ASSERT(root_node != 0);
        DTM_NODE* source_node = get_conditional_dtm_timing_node(source, kind, condition_idx, single_condition);
        TIS_ASSERT(source_node != 0);
        source_node->resync_source_with_root(root_node, source_node);
    }
}

// --- Root tree reshaping ------------------------------------------------------------------------

void TIS_ATOM_CALCULATOR::vt_derating_of_dtm_root_tree()
{
    if (m_manager == nullptr)
        TIS_INTERNAL_ERROR("Timing manager doesn't exist.  Please rerun delay annotation (thru FIT or TAN)");
    TIS_ASSERT(m_dtm_root_node != 0);
    // Both are found before either moves: a merge must not bring in the other kind.
    DTM_NODE* derating[] = {m_dtm_root_node->get_node(DERATING_A), m_dtm_root_node->get_node(DERATING_B)};
    for (DTM_NODE* node : derating)
    {
        if (node == nullptr)
            continue;
        // The children move up before their old parent is removed and deleted, since afterwards
        // there would be no node left to take them from.
        node->move_children(m_dtm_root_node);
        delete m_dtm_root_node->remove_node(node->get_id());
    }
}

// Swaps two levels of the tree: root/second/MIN/x becomes root/MIN/second/x. For example,
// MAC_BLOCK/71/MIN/x ends up as MAC_BLOCK/MIN/71/x. A null MIN node means there is nothing to
// move, and the tree stays as it was.
void TIS_ATOM_CALCULATOR::move_min_subtree_to_root(DTM_NODE* root_node, DTM_NODE* sec_root_node,
                                                   DTM_NODE* sec_root_min_node)
{
    TIS_ASSERT(root_node != 0);
    TIS_ASSERT(sec_root_node != 0);
    if (sec_root_min_node == nullptr)
        return;
    DTM_NODE* sec_clone = sec_root_node->clone(nullptr, false, true);
    TIS_ASSERT(sec_clone != 0);
    DTM_NODE* min_node = root_node->get_node(DTM_MT_MIN);
    bool result = true;
    // The first subtree moved creates the MIN node under the root, and later ones find and share
    // it.
    if (min_node == nullptr)
    {
        min_node = sec_root_min_node->clone(nullptr, false, true);
        TIS_ASSERT(min_node != 0);
        result = root_node->add_node(min_node);
        TIS_ASSERT(result);
    }
    result = min_node->add_node(sec_clone);
    TIS_ASSERT(result);
    // The children go to the clone now placed under MIN; then the emptied MIN node is taken out of
    // its old parent and deleted.
    sec_root_min_node->move_children(sec_clone);
    delete sec_root_node->remove_node(sec_root_min_node->get_id());
}

// Output kinds missing from the block are skipped, and a kind without a MIN child is left to the
// null check in move_min_subtree_to_root.
void TIS_ATOM_CALCULATOR::move_min_mac_out_subtrees_to_mac_root()
{
    DTM_NODE* mac = m_dtm_root_node->get_node(MAC_BLOCK);
    if (mac == nullptr)
        return;
    for (int kind : MAC_OUT_KINDS)
    {
        DTM_NODE* out = mac->get_node(ne(kind));
        if (out != nullptr)
            move_min_subtree_to_root(mac, out, out->get_node(DTM_MT_MIN));
    }
}

// Works below one pad mode. With mode 46 and standard kind 100, IO_PAD/46/100/MIN/x becomes
// IO_PAD/46/MIN/100/x, so the MIN node is made per mode and not once for the whole pad.
void TIS_ATOM_CALCULATOR::move_min_iostd_subtrees_to_pad_root(DTM_NODE_ENUM mode)
{
    DTM_NODE* pad = m_dtm_root_node->get_node(IO_PAD, mode);
    if (pad == nullptr)
        return;
    for (int kind : IO_STANDARD_KINDS)
    {
        DTM_NODE* standard = pad->get_node(ne(kind));
        if (standard == nullptr)
            continue;
        DTM_NODE* standard_min = standard->get_node(DTM_MT_MIN);
        if (standard_min != nullptr)
            move_min_subtree_to_root(pad, standard, standard_min);
    }
}

void TIS_ATOM_CALCULATOR::move_min_iostd_subtrees_to_pad_root()
{
    for (int mode : PAD_MODES)
        move_min_iostd_subtrees_to_pad_root(ne(mode));
}

// --- Offsets ------------------------------------------------------------------------------------

namespace
{
// Reads the delay stored for the port pair, adds the adder and hands back the full sum: a base of
// 120 with an adder of -20 passes 100. An illegal delay is rejected first, because adding to that
// marker would make it look like a real number.
template <class IN, class OUT>
void add_offset_to(int adder, DTM_NODE* node, IN input, OUT output)
{
    TIS_ASSERT(node != 0);
    const int base = node->get_p2p_node_delay(input, output);
    TIS_ASSERT(base != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(node->add_p2p_node_delay(base + adder, input, output));
}
}  // namespace

// The four overloads differ in their port types alone and share add_offset_to, so the rule on
// illegal delays holds for each pairing.
void TIS_ATOM_CALCULATOR::add_offset(int adder, DTM_NODE* node, DB_BURIED_PORT_TYPE input, DB_BURIED_PORT_TYPE output)
{
    add_offset_to(adder, node, input, output);
}
void TIS_ATOM_CALCULATOR::add_offset(int adder, DTM_NODE* node, DB_BURIED_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output)
{
    add_offset_to(adder, node, input, output);
}
void TIS_ATOM_CALCULATOR::add_offset(int adder, DTM_NODE* node, DB_INPUT_PORT_TYPE input, DB_BURIED_PORT_TYPE output)
{
    add_offset_to(adder, node, input, output);
}
void TIS_ATOM_CALCULATOR::add_offset(int adder, DTM_NODE* node, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output)
{
    add_offset_to(adder, node, input, output);
}

// --- Uncertainties ------------------------------------------------------------------------------

void TIS_ATOM_CALCULATOR::set_uncertainty_by_oterm(CDB_ATOM_OTERM* oterm, tis_delay_adder_types adder, int rise,
                                                   int fall, int min_rise, int min_fall)
{
    tis_set_term_uncertainty(m_manager, oterm, adder, rise, fall, min_rise, min_fall);
}

void TIS_ATOM_CALCULATOR::set_uncertainty_by_iterm(CDB_ATOM_ITERM* iterm, tis_delay_adder_types adder, int rise,
                                                   int fall, int min_rise, int min_fall)
{
    tis_set_term_uncertainty(m_manager, iterm, adder, rise, fall, min_rise, min_fall);
}

// --- Netlist-wide operations --------------------------------------------------------------------

bool TIS_ATOM_CALCULATOR::set_is_design_fully_placed(CDB_ATOM_NETLIST* netlist)
{
    // Starts from true, so a netlist without nodes counts as fully placed. One atom at location
    // index -1 settles the answer and ends the walk. The member keeps this result until the next
    // call, so it must be computed again after placement changes.
    m_is_design_fully_placed = true;
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        if ((*it)->get_location_index() == -1)
        {
            m_is_design_fully_placed = false;
            break;
        }
    }
    return m_is_design_fully_placed;
}

// Runs the simulation in a fixed order: check the corner and model, load the I/O data, allocate a
// process model, simulate, then release. Each missing manager or model is an assertion failure.
void TIS_ATOM_CALCULATOR::conduct_aiot_simulations(CDB_ATOM_NETLIST* netlist)
{
    TIS_ASSERT(netlist != NULL);
    TIS_MANAGER_IMPL* tis_manager = get_manager();
    TIS_ASSERT(tis_manager != NULL);
    SIN_DB_MANAGER* sin_db_manager = sin_get_db_manager(nullptr, false);
    TIS_ASSERT(sin_db_manager != NULL);
    // Model and corner are checked before the process model loads, so a store without them is
    // reported as such.
    const DEV_TIMING_MODEL_ENUM timing_corner = tis_manager->get_timing_corner();
    const dat_timing_models timing_model = tis_manager->get_timing_model();
    if (timing_corner == static_cast<DEV_TIMING_MODEL_ENUM>(0))
        TIS_INTERNAL_ERROR("timing_corner != DEV_TIMING_MODEL_INVALID");
    if (timing_model == static_cast<dat_timing_models>(-1))
        TIS_INTERNAL_ERROR("timing_model != DAT_INVALID_MODEL");
    tis_manager->load_advanced_io_timing_data();
    SIN_PROCESS_MODEL* process_model = sin_allocate_process_model(timing_model, timing_corner);
    TIS_ASSERT(process_model != NULL);
    SIN_SIMULATION_MANAGER* sin_manager = sin_db_manager->get_simulation_manager(process_model);
    TIS_ASSERT(sin_manager != NULL);
    SIN_SIMULATION_RESULTS* results = sin_manager->simulate_netlist(netlist);
    // The results are not read here. They go back to the simulation manager before the process
    // model they were computed with is released.
    if (results != nullptr)
        sin_manager->release_results(results);
    sin_db_manager->release_process_model(process_model);
}

int TIS_ATOM_CALCULATOR::get_io_voltage(DEV_IO_STANDARD_ENUM standard) const
{
    return SIN_VALUE_UTILS::get_io_voltage(standard);
}

// --- Routing behind an input -------------------------------------------------------------------

bool TIS_ATOM_CALCULATOR::get_driving_re_types_from_iterm(const CDB_ATOM_ITERM* term, int n,
                                                          std::vector<CDB_RE_TYPE>* types) const
{
    // Appends up to n routing element types, starting at the input and moving towards its driver.
    // True means that exactly n were found. On false the vector may still have gained some
    // entries, and it is not cleared on entry either.
    if (term == nullptr || n < 1)
        return false;
    const CDB_RE_OBJECT* object = term->get_equivalent_re_iterm();
    while (object != nullptr)
    {
        const CDB_RE_NODE* node = object->get_re_node();
        if (node == nullptr)
            break;
        types->push_back(node->get_re_type());
        // The count runs down to 0 as types are stored. With n = 3 and two elements on the route,
        // two types are appended, n stops at 1 and the result is false.
        if (--n == 0)
            break;
        // An element without a single input, or whose input has no source, ends the walk early.
        const CDB_RE_OBJECT* input = node->get_single_iterm();
        const CDB_RE_OBJECT* source = input != nullptr ? input->get_source() : nullptr;
        const CDB_RE_NODE* driver = source != nullptr ? source->get_re_node() : nullptr;
        // An element of an atom that is not a sink is the atom's output: the route ends there.
        if (driver == nullptr || (driver->get_atom_node() != nullptr && !driver->is_sink()))
            break;
        object = source;
    }
    return n == 0;
}
