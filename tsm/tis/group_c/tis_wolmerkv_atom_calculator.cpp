/*
 * Gives each visited atom a timing util and a timing node, sharing them between atoms whose utils
 * compare equal. A visit first searches the device's stored utils of the same type; on a match the
 * atom is registered with the stored util's node and the new util is freed. Otherwise a subtree of
 * the timing model is cloned, transitions are calculated for its MIN part and then for the whole
 * clone, and util and clone are registered with the manager and the device. Atoms without a model
 * subtree are registered with a null node. Messages about ignored pins are held until they are
 * posted under one summary per kind.
 */
#include "tis_wolmerkv_atom_calculator.h"

#include <memory>
#include <string>

#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_wolmerkv_info_manager.h"
#include "tis_zeroed.h"

namespace
{
// Both the atom io util and the info manager are built from this one number, so they cannot
// disagree on the family.
constexpr int WOLMERKV_FAMILY = 51;
// Looked up below every cloned tree; a clone without this node ends in an internal error.
constexpr int MIN_SUBTREE = 170;
constexpr int ACF_VARIABLE_222 = 222;

// Whether the pad says that its bool item is valid and set.
bool pad_flag(const DEV_PAD* pad, int item)
{
    // Validity is asked first, so the value of an item the pad does not have is never read and
    // counts as not set.
    const auto data = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
    return pad->is_valid_bool_enum(data) && pad->get_bool_data(data);
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager,
                                                           CDB_CHIP_DB_ENTRY* chip_entry, bool is_post_fit)
    : TIS_ATOM_CALCULATOR(root, manager),
      m_cga_interface(nullptr),
      m_pll_util(nullptr),
      m_common_util(nullptr),
      m_info_manager(nullptr),
      m_atom_io_util(nullptr),
      m_is_post_fit(is_post_fit),
      m_acf_variable_222_on(false),
      m_consider_dtm_ff_clock_inversion(true),
      m_annotate_local_routing_jitter(true),
      m_chip_db_entry(nullptr),
      m_le_mux_loading_count(61)
{
    m_common_util = new TIS_COMMON_UTIL();
    // Not owned: the destructor frees the four helpers created here but leaves this interface and
    // the chip entry alone.
    m_cga_interface = cga_current_interface();
    m_pll_util = new TIS_PLL_UTIL(root, manager);
    m_atom_io_util = CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(WOLMERKV_FAMILY),
                                              MEM_MANAGER::get_default_segment(), false);
    m_chip_db_entry = chip_entry;
    // A null manager is tolerated during construction, with timing model 0 in its place, but the
    // visits raise an internal error without one.
    m_info_manager = new TIS_WOLMERKV_INFO_MANAGER(static_cast<DEV_FAMILY_ENUM>(WOLMERKV_FAMILY), chip_entry,
                                                   manager != nullptr ? manager->get_timing_model()
                                                                      : static_cast<dat_timing_models>(0),
                                                   false, true);
    m_consider_dtm_ff_clock_inversion = cfg_is_on("tis_consider_dtm_ff_clock_inversion", true);
    m_acf_variable_222_on = TIS_COMMON_UTIL::is_acf_variable_on(ACF_VARIABLE_222);
    m_annotate_local_routing_jitter = cfg_is_on("sta_annotate_local_routing_jitter", true);
}

TIS_WOLMERKV_ATOM_CALCULATOR::~TIS_WOLMERKV_ATOM_CALCULATOR()
{
    delete m_pll_util;
    delete m_common_util;
    delete m_atom_io_util;
    delete m_info_manager;
    // Only messages that were never posted are still here, since post_all_messages empties each
    // list once its summary has taken them.
    for (MSG_POST* msg : m_output_pin_load_messages)
        delete msg;
    for (MSG_POST* msg : m_input_transition_time_messages)
        delete msg;
}

// --- Messages ----------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::post_all_messages()
{
    // A suppressed summary is a null message: it still adopts (and frees) the held ones.
    auto post_summary = [](std::vector<MSG_POST*>& held, MSG_W* summary) {
        for (MSG_POST* msg : held)
            summary->add_msg(msg);
        // The summary owns the messages now; left in the list, they would be freed a second time
        // by the destructor.
        held.clear();
        summary->post();
        delete summary;
    };
    // An empty list posts no summary at all. The size is read while the arguments are evaluated,
    // before the lambda clears the list, so three held messages give a count of 3.
    if (!m_output_pin_load_messages.empty())
        post_summary(m_output_pin_load_messages, tis_create_output_pin_load_ignored_pins_msg(
                                                      static_cast<unsigned>(m_output_pin_load_messages.size())));
    if (!m_input_transition_time_messages.empty())
        post_summary(m_input_transition_time_messages,
                     tis_create_input_transition_time_ignored_pins_msg(
                         static_cast<unsigned>(m_input_transition_time_messages.size())));
}

// --- LE mux loading ----------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::initialize_le_mux_loading_count()
{
    m_le_mux_loading_count.clear();
}

// --- Equal utils and registration --------------------------------------------------------------

TIS_WOLMERKV_DEVICE* TIS_WOLMERKV_ATOM_CALCULATOR::device() const
{
    auto* device = m_manager != nullptr ? dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_manager->get_device()) : nullptr;
    // A missing manager and a device of another class both end here, so callers use the result
    // without a null test.
    if (device == nullptr)
        TIS_INTERNAL_ERROR("Can't find TIS_WOLMERKV_DEVICE");
    return device;
}

bool TIS_WOLMERKV_ATOM_CALCULATOR::util_exist(TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type, TIS_UTIL** existing) const
{
    // Fetched before the generic shortcut, so a missing device is reported for generic utils as
    // well.
    const TIS_WOLMERKV_DEVICE* wolmerkv_device = device();
    // Plain utils of unsupported atoms never compare equal: scanning their sequence would only
    // make a walk over many such atoms quadratic.
    if (type == TIS_WOLMERKV_GENERIC_UTIL_ENUM)
        return false;
    const int count = wolmerkv_device->get_num_utils(type);
    for (int i = 0; i < count; ++i)
    {
        // Empty slots are skipped and the first equal util wins. The cost grows with the number of
        // stored utils of this type, and *existing is written only when true is returned.
        TIS_UTIL* stored = wolmerkv_device->get_util(type, i);
        if (stored != nullptr && stored->util_equals(util))
        {
            *existing = stored;
            return true;
        }
    }
    return false;
}

void TIS_WOLMERKV_ATOM_CALCULATOR::add_util_and_timing_node(TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type,
                                                            DTM_NODE* node, CDB_ATOM_NODE* atom)
{
    // The manager ties node and util to the atom's id, while the device files the util under its
    // type, which is where util_exist finds it for later atoms. The node may be null, as
    // default_visit passes it for atoms without a timing tree.
    m_manager->add_dtm_node(node, static_cast<unsigned>(atom->get_id()), util);
    device()->add_util(type, util);
}

// --- The per-atom flow -------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::check_visit_arguments(const CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr || m_dtm_root_node == nullptr || m_manager == nullptr)
        TIS_INTERNAL_ERROR("(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)");
}

bool TIS_WOLMERKV_ATOM_CALCULATOR::reuse_equal_util(CDB_ATOM_NODE* atom, TIS_UTIL* util,
                                                    TIS_WOLMERKV_UTIL_TYPE type)
{
    std::unique_ptr<TIS_UTIL> held_util(util);  // freed also by an internal error of the look-up
    TIS_UTIL* equal = nullptr;
    // On a match held_util still owns the new util and frees it on return, so a caller that gets
    // true must not touch its pointer again.
    if (!util_exist(util, type, &equal))
    {
        // Nothing equal was found: ownership goes back to the caller, whose raw pointer stays
        // valid.
        held_util.release();
        return false;
    }
    // The atom shares the stored util's timing node; null is passed for the util because no new
    // one is registered.
    m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
    return true;
}

void TIS_WOLMERKV_ATOM_CALCULATOR::annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_WOLMERKV_UTIL_TYPE type,
                                            std::initializer_list<int> path, const BLOCK_TEXTS& texts)
{
    // True means util is already freed. After false it is a plain owned pointer again, which is
    // why the failure branches below delete it by hand before raising the error.
    if (reuse_equal_util(atom, util, type))
        return;
    const std::string block = texts.block;
    // Unused places stay zero: a path of two enums fills keys[0] and keys[1], and the look-up
    // still receives all ten.
    DTM_NODE_ENUM keys[10] = {};
    int depth = 0;
    for (int key : path)
    {
        // Tested before the write, so an eleventh enum raises the error instead of running past
        // the array.
        if (depth == 10)
            TIS_INTERNAL_ERROR("A timing-model path has at most ten enums");
        keys[depth++] = tis_node_enum(key);
    }
    DTM_NODE* temp_node = m_dtm_root_node->get_node(keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], keys[6],
                                                     keys[7], keys[8], keys[9]);
    if (temp_node == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR(("Can't find the " + block + " timing node").c_str());
    }
    // The clone is this visit's until the store takes it: an internal error below frees it.
    std::unique_ptr<DTM_NODE> clone(temp_node->clone(MEM_MANAGER::get_default_segment(), true, false));
    if (clone == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR(("Can't clone the " + block + " timing tree").c_str());
    }
    if (!clone->link_clone(temp_node))
    {
        delete util;
        TIS_INTERNAL_ERROR((std::string(texts.name) + "->link_clone(temp_node)").c_str());
    }
    // Searched in the clone, not in the model, so the calculation works on this visit's own copy.
    DTM_NODE* min = clone->get_node(tis_node_enum(MIN_SUBTREE));
    if (min == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR(("Can't find the " + block + " MIN timing tree").c_str());
    }
    // The calculation gets only the util, so the util is pointed at the MIN subtree for the first
    // pass and at the whole clone for the second. Keep this order: the util must end up on the
    // clone's root, because that is the node reuse_equal_util hands to later atoms.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(clone.get());
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // From here the store has both util and clone; neither may be freed or used as owned by this
    // method afterwards.
    add_util_and_timing_node(util, type, clone.release(), atom);
}

// --- Default visits ----------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom)
{
    // Must come before the atom is used, as the lines below read its type without a null test.
    check_visit_arguments(atom);
    refuse_unknown_atom(atom);
    tis_debug_printf("Warning: TIS Default Visitor is used for unsupported block %s",
                     cdb_get_atom_type_debug_string(atom->get_atom_type()));
    // These arguments mean no type, no tree and no util: the overload makes a zeroed util, files
    // it as generic, finds no node to clone and registers the atom with a null timing node.
    default_visit(atom, TIS_WOLMERKV_UTIL_TYPE_MAX, DTM_NODE_NONE, nullptr);
}

void TIS_WOLMERKV_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom, TIS_WOLMERKV_UTIL_TYPE type,
                                                 DTM_NODE_ENUM node_enum, TIS_UTIL* util)
{
    // Freed by an internal error below.
    std::unique_ptr<TIS_UTIL> held_util(util);
    if (util == nullptr)
    {
        held_util.reset(tis_create_zeroed<TIS_UTIL>());
        util = held_util.get();
    }
    check_visit_arguments(atom);
    // The MAX value only marks a type that was not given; it is replaced before the look-up and
    // the store use it as a list to search or extend.
    if (type == TIS_WOLMERKV_UTIL_TYPE_MAX)
        type = TIS_WOLMERKV_GENERIC_UTIL_ENUM;
    // Ownership moves into the call, which frees the util on a match or on an internal error.
    // Keeping it in held_util as well would free it twice.
    if (reuse_equal_util(atom, held_util.release(), type))
        return;
    // No match was found, so the util is still alive and is taken back under protection for the
    // steps below.
    held_util.reset(util);
    std::unique_ptr<DTM_NODE> clone;  // freed by an internal error below
    // DTM_NODE_NONE and an enum the model lacks are treated alike: no clone is made and the atom
    // gets a null node, whereas annotate raises an internal error when its path is not found.
    if (DTM_NODE* temp_node = node_enum != DTM_NODE_NONE ? m_dtm_root_node->get_node(node_enum) : nullptr)
    {
        clone.reset(temp_node->clone(MEM_MANAGER::get_default_segment(), true, true));
        if (clone == nullptr)
        {
            TIS_INTERNAL_ERROR("Can't clone the timing node");
        }
        DTM_NODE* min = clone->get_node(tis_node_enum(MIN_SUBTREE));
        if (min == nullptr)
        {
            TIS_INTERNAL_ERROR("Can't find the MIN timing tree");
        }
        // MIN subtree first, whole clone last, as in annotate, so the util is left on the clone's
        // root.
        util->set_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        util->set_dtm_timing_node(clone.get());
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
    }
    else
    {
        util->set_dtm_timing_node(nullptr);
    }
    add_util_and_timing_node(held_util.release(), type, clone.release(), atom);
}

// --- Pad-derived enums -------------------------------------------------------------------------

DTM_NODE_ENUM TIS_WOLMERKV_ATOM_CALCULATOR::get_io_mode(const CDB_ATOM_NODE* pad_atom) const
{
    const DEV_PAD* pad = pad_atom != nullptr ? TIS_COMMON_UTIL::get_pad(pad_atom) : nullptr;
    if (pad == nullptr)
        return tis_node_enum(47);
    // Either item is enough for 46. A pad with neither gets 47, the same answer as a null atom or
    // an atom without a pad.
    return tis_node_enum(pad_flag(pad, 4) || pad_flag(pad, 3) ? 46 : 47);
}

DTM_NODE_ENUM TIS_WOLMERKV_ATOM_CALCULATOR::get_io_buffer_mode(const CDB_ATOM_NODE* pad_atom) const
{
    const DEV_PAD* pad = pad_atom != nullptr ? TIS_COMMON_UTIL::get_pad(pad_atom) : nullptr;
    if (pad == nullptr)
        return DTM_NODE_NONE;
    // One of the three items is enough for 48; without a pad or any of them the answer is
    // DTM_NODE_NONE.
    return pad_flag(pad, 9) || pad_flag(pad, 14) || pad_flag(pad, 79) ? tis_node_enum(48) : DTM_NODE_NONE;
}

DTM_ENUM TIS_WOLMERKV_ATOM_CALCULATOR::get_io_pad_mode(const CDB_ATOM_NODE* pad_atom) const
{
    const DEV_PAD* pad = pad_atom != nullptr ? TIS_COMMON_UTIL::get_pad(pad_atom) : nullptr;
    if (pad == nullptr)
        return static_cast<DTM_ENUM>(0);
    const auto item = static_cast<DEV_PAD_STRING_DATA_ENUM>(8);
    // The string is read only when the pad has the item; otherwise the answer is 0, as it is
    // without a pad.
    if (!pad->is_valid_string_enum(item))
        return static_cast<DTM_ENUM>(0);
    const std::string& bank = pad->get_string_data(item);
    // Whole names are compared: "A1" gives 921 and "B0" gives 923, while "A2" or "a0" falls
    // through to 0.
    if (bank == "A0" || bank == "A1")
        return static_cast<DTM_ENUM>(921);
    if (bank == "B0" || bank == "B1")
        return static_cast<DTM_ENUM>(923);
    return static_cast<DTM_ENUM>(0);
}

TIS_WOLMERKV_RAM_UTIL::TIS_RAM_MODE TIS_WOLMERKV_ATOM_CALCULATOR::get_ram_mode(const CDB_ATOM_NODE* ram_atom) const
{
    // The tests run in this order and the first that holds decides.
    if (CUT_RAM_UTIL::ram_mode_is(ram_atom, 0, 1))
        return TIS_WOLMERKV_RAM_UTIL::TIS_RAM_READ_ONLY;
    if (CUT_RAM_UTIL::ram_mode_is(ram_atom, 0, 30))
        return TIS_WOLMERKV_RAM_UTIL::TIS_RAM_TRUE_DUAL_PORT;
    if (CUT_RAM_UTIL::ram_mode_is(ram_atom, 0, 3))
        return TIS_WOLMERKV_RAM_UTIL::TIS_RAM_SIMPLE_DUAL_PORT;
    if (CUT_RAM_UTIL::ram_mode_is(ram_atom, 0, 4))
        return TIS_WOLMERKV_RAM_UTIL::TIS_RAM_SINGLE_PORT;
    // An atom that matches none of the four gets the illegal mode as an ordinary return value, not
    // an internal error, so the caller has to test for it.
    return TIS_WOLMERKV_RAM_UTIL::TIS_RAM_ILLEGAL_MODE;
}
