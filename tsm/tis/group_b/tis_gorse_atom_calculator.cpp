/*
 * Walks the atoms of a netlist visitor style and gives each one a timing node, taken from the tree
 * under m_dtm_root_node. A visit builds a util describing the atom, then looks for an equal util
 * already stored in the device; on a match the atom shares that util's timing node, otherwise a
 * subtree is cloned, attached to the util and registered. Most per-family visits only forward to a
 * common style visit, which ends in annotate or default_visit. Argument checks come first because
 * later steps dereference the root node and the manager untested. Messages collected in two
 * pending lists are posted as summaries by post_all_messages.
 */
#include "tis_gorse_atom_calculator.h"

#include <memory>
#include <string>

#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_db_manager.h"
#include "tis_family_classes.h"
#include "tis_gorse_info_manager.h"
#include "tis_gorse_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_zeroed.h"

namespace
{
// Used both to build the constructor's helpers and to select the gorse style visits in the family
// switches, so a change here moves both.
constexpr int GORSE_FAMILY = 55;
// Child that annotate demands in each tree it clones; a tree without it ends in an internal error.
// The clock buffer uncertainties also read their minimum values below it.
constexpr int MIN_SUBTREE = 170;
constexpr int CLOCK_BUFFER_NODE = 111;
constexpr int CLOCK_SELECT_NODE = 160;
// A register placed as a resynchronisation register.
constexpr int RESYNC_FF_IMPLEMENTATION = 556;
constexpr int HALF_RATE_SETTING = 278;

// The clock-kind condition of a clock buffer's CGA_ENUM_CLKBUF_CLOCK_TYPE setting.
DTM_NODE_ENUM clock_kind_of(int setting)
{
    // Several settings share one condition: 0 and 1 give node 89, 2 and 4 give node 90. Setting 5
    // gives DTM_NODE_NONE, which makes the clock buffer visit fall back to the general node.
    switch (setting)
    {
    case 0:
    case 1:
        return tis_node_enum(89);
    case 2:
    case 4:
        return tis_node_enum(90);
    case 3:
        return tis_node_enum(92);
    case 5:
        return DTM_NODE_NONE;
    case 6:
        return tis_node_enum(91);
    default:
        // Negative settings count as no clock kind, while a positive value outside the table, such
        // as 7, is an internal error. A new setting therefore needs its own case above.
        if (setting < 0)
            return DTM_NODE_NONE;
        TIS_INTERNAL_ERROR("Unknown clock type of CGA_ENUM_CLKBUF_CLOCK_TYPE");
    }
}

// The family of the current device; a missing device is a fatal internal error.
int current_family()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // The device pointer is tested before its basic info, since the second test dereferences the
    // first. The return below relies on the error macro not coming back.
    if (device == nullptr || device->get_basic_info() == nullptr)
        TIS_INTERNAL_ERROR("No device");
    return device->get_basic_info()->get_family_enum();
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_GORSE_ATOM_CALCULATOR::TIS_GORSE_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager,
                                                     CDB_CHIP_DB_ENTRY* chip_entry, bool use_placement)
    : TIS_ATOM_CALCULATOR(root, manager),
      m_cga_interface(nullptr),
      m_pll_util(nullptr),
      m_fastest_slow_pll_util(nullptr),
      m_info_manager(nullptr),
      m_io_util(nullptr),
      m_use_placement(use_placement),
      m_chip_db_entry(nullptr),
      m_le_mux_loading_counts(61)
{
    // The interface is borrowed: the destructor does not delete it. The connectivity query and the
    // clock buffer visit both test it for null before using it.
    m_cga_interface = cga_current_interface();
    m_pll_util = new TIS_PLL_UTIL(root, manager);
    // The second PLL util exists only when the database manager has a manager for timing model 2.
    // Otherwise the pointer stays null, so code that uses it must allow for that.
    if (TIS_DB_MANAGER::get_instance()->get_tis_manager_impl(static_cast<dat_timing_models>(2)) != nullptr)
        m_fastest_slow_pll_util = new TIS_PLL_UTIL(static_cast<dat_timing_models>(2));
    m_io_util =
        CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(GORSE_FAMILY), MEM_MANAGER::get_default_segment(), false);
    // The chip entry is kept as a plain pointer and is not deleted here, so it has to outlive this
    // object's use of it.
    m_chip_db_entry = chip_entry;
    // The calculator's own manager is that of family 55 whatever the device's group-B family.
    m_info_manager = new TIS_GORSE_INFO_MANAGER(static_cast<DEV_FAMILY_ENUM>(GORSE_FAMILY), chip_entry,
                                                manager != nullptr ? manager->get_timing_model()
                                                                   : static_cast<dat_timing_models>(0),
                                                false);
}

TIS_GORSE_ATOM_CALCULATOR::~TIS_GORSE_ATOM_CALCULATOR()
{
    // The comparison keeps a shared object from being deleted twice if both pointers ever name the
    // same util. A null pointer, left when timing model 2 has no manager, is harmless to delete.
    if (m_fastest_slow_pll_util != m_pll_util)
        delete m_fastest_slow_pll_util;
    delete m_pll_util;
    delete m_io_util;
    delete m_info_manager;
    // Only messages that were never posted are still in these lists, because post_all_messages
    // empties them once the summary has adopted their contents.
    for (MSG_POST* msg : m_output_pin_load_messages)
        delete msg;
    for (MSG_POST* msg : m_input_transition_time_messages)
        delete msg;
}

// --- Messages ----------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::post_all_messages()
{
    // A suppressed summary is a null message: it still adopts (and frees) the pending ones.
    auto post_summary = [](std::vector<MSG_POST*>& pending, MSG_W* summary) {
        // The order matters: the summary adopts each message, then the list is cleared so that the
        // destructor cannot free the same messages again, and only then is the summary posted and
        // deleted.
        for (MSG_POST* msg : pending)
            summary->add_msg(msg);
        pending.clear();
        summary->post();
        delete summary;
    };
    // An empty list posts nothing, so a second call without new messages is silent. The count is
    // taken while the arguments are evaluated, before the list is cleared: three pending messages
    // give a summary made for 3.
    if (!m_output_pin_load_messages.empty())
        post_summary(m_output_pin_load_messages, tis_create_output_pin_load_ignored_pins_msg(
                                                      static_cast<unsigned>(m_output_pin_load_messages.size())));
    // Handled apart from the load messages, with its own summary and count, so either kind can be
    // posted without the other.
    if (!m_input_transition_time_messages.empty())
        post_summary(m_input_transition_time_messages,
                     tis_create_input_transition_time_ignored_pins_msg(
                         static_cast<unsigned>(m_input_transition_time_messages.size())));
}

// --- LE mux loading ----------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::initialize_le_mux_loading_count()
{
    m_le_mux_loading_counts.clear();
}

// --- Connectivity queries ----------------------------------------------------------------------

bool TIS_GORSE_ATOM_CALCULATOR::is_input_port_driven_by_half_rate_ddio_out(const CDB_ATOM_NODE* atom,
                                                                           DB_INPUT_PORT_TYPE port,
                                                                           unsigned short index) const
{
    // A null atom is a caller error and stops here, whereas a missing or unconnected port below is
    // an ordinary false answer.
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("CDB_ATOM_NODE cannot be NULL to check the input port");
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, index);
    if (term == nullptr || !term->is_connected())
        return false;
    // Steps back from the input to the atom that drives it. A connected term may still yield no
    // source or no node, and both cases end in the false answer below.
    const CDB_ATOM_OTERM* source = term->get_source();
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
    // Only a DDIO output can qualify, and without the CGA interface its setting cannot be read, so
    // the answer is then false.
    if (driver == nullptr || !driver->is_ddio_out() || m_cga_interface == nullptr)
        return false;
    // The setting counts only if it could be read and is true. The call stands left of the &&
    // because it fills half_rate, which must not be tested before that.
    bool half_rate = false;
    return m_cga_interface->get_bool_data(driver, static_cast<CGA_BOOL_DATA_ENUM>(HALF_RATE_SETTING), &half_rate) &&
           half_rate;
}

bool TIS_GORSE_ATOM_CALCULATOR::is_output_port_driving_resync_ff_only(const CDB_ATOM_NODE* atom,
                                                                      DB_OUTPUT_PORT_TYPE port,
                                                                      unsigned short index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("CDB_ATOM_NODE cannot be NULL to check the input port");
    const CDB_ATOM_OTERM* term = atom->get_output_term_by_type(port, index);
    // The empty test has to precede the front() call below, which is undefined on an empty
    // container. A port with no fan-out thus answers false.
    if (term == nullptr || !term->is_connected() || term->get_fanouts().empty())
        return false;
    const CDB_ATOM_NODE* load = term->get_fanouts().front()->get_my_node();
    // The load must be a flip-flop whose physical implementation is exactly the resynchronisation
    // one; an ordinary register gives false.
    return load != nullptr && load->is_ff() && load->get_physical_implementation() == RESYNC_FF_IMPLEMENTATION;
}

// --- Equal utils and registration --------------------------------------------------------------

TIS_GORSE_DEVICE* TIS_GORSE_ATOM_CALCULATOR::device() const
{
    // A dynamic_cast of a null pointer yields null, so a missing device and a device of another
    // class both end in the same error. Callers can use the result untested.
    auto* device = dynamic_cast<TIS_GORSE_DEVICE*>(m_manager->get_device());
    if (device == nullptr)
        TIS_INTERNAL_ERROR("Can't find TIS_GORSE_DEVICE");
    return device;
}

// Scans the stored utils of one type in index order and reports the first that equals the given
// one. When nothing matches, *existing is left untouched, so callers must read it only after a
// true result. The cost grows with the number of stored utils of that type.
bool TIS_GORSE_ATOM_CALCULATOR::util_exist(TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, TIS_UTIL** existing) const
{
    const TIS_GORSE_DEVICE* gorse_device = device();
    const int count = gorse_device->get_num_utils(type);
    for (int i = 0; i < count; ++i)
    {
        // Slots may be null and are skipped. The comparison is made by the stored util, with the
        // new one as its argument.
        TIS_UTIL* stored = gorse_device->get_util(type, i);
        if (stored != nullptr && stored->util_equals(util))
        {
            *existing = stored;
            return true;
        }
    }
    return false;
}

// Final step for an atom that found no equal util: the node is registered under the atom's id
// together with its util, and the util then enters the device's store, where later atoms can find
// it through util_exist.
void TIS_GORSE_ATOM_CALCULATOR::add_util_and_timing_node(TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type, DTM_NODE* node,
                                                         CDB_ATOM_NODE* atom)
{
    m_manager->add_dtm_node(node, static_cast<unsigned>(atom->get_id()), util);
    device()->add_util(type, util);
}

// --- Common steps ------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::check_visit_arguments(const CDB_ATOM_NODE* atom) const
{
    // Visits call this before touching the root node or the manager, which they then use without
    // further tests. It also has to come before a visit allocates a raw util, so that a failure
    // here leaves nothing behind.
    if (atom == nullptr || m_dtm_root_node == nullptr || m_manager == nullptr)
        TIS_INTERNAL_ERROR("(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)");
}

// Ownership depends on the result. On true the util has been freed and the caller must not touch
// it again; on false the caller still owns it and goes on to annotate the atom.
bool TIS_GORSE_ATOM_CALCULATOR::reuse_equal_util(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type)
{
    std::unique_ptr<TIS_UTIL> held_util(util);  // freed also by an internal error of the look-up
    if (share_equal_util(atom, util, type))
        return true;
    // No match was found, so the util is handed back to the caller instead of being freed at the
    // end of the scope.
    held_util.release();
    return false;
}

// Unlike reuse_equal_util, this never frees the given util, which serves only for comparison.
// Callers in annotate and default_visit hold it in a unique_ptr that frees it when they return
// early.
bool TIS_GORSE_ATOM_CALCULATOR::share_equal_util(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type)
{
    TIS_UTIL* equal = nullptr;
    if (!util_exist(util, type, &equal))
        return false;
    // The new atom's id is tied to the timing node of the stored util, with a null util because no
    // new one is added. Two atoms with equal utils therefore end up with one tree between them.
    m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
    return true;
}

// Takes ownership of the util, but not of node, which is only the template to clone. The util must
// be completely filled in beforehand, since the first step compares it with the stored ones.
// Contrast default_visit, which accepts a missing node and computes no transitions.
void TIS_GORSE_ATOM_CALCULATOR::annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type,
                                         DTM_NODE* node, const BLOCK_TEXTS& texts)
{
    // The util and the clone are this visit's until the store takes them: an internal error
    // below frees them, as an equal util's sharing frees the util.
    std::unique_ptr<TIS_UTIL> held_util(util);
    if (share_equal_util(atom, util, type))
        return;
    const std::string block = texts.block;
    // Tested only after sharing has failed, so an atom that matches a stored util succeeds even
    // when its own node was not found.
    if (node == nullptr)
        TIS_INTERNAL_ERROR(("Can't find the " + block + " timing node").c_str());
    // The atom gets its own copy, so attaching it to a util leaves the root tree in place as the
    // template for later atoms.
    std::unique_ptr<DTM_NODE> clone(node->clone(MEM_MANAGER::get_default_segment(), true, false));
    if (clone == nullptr)
        TIS_INTERNAL_ERROR(("Can't clone the " + block + " timing tree").c_str());
    // The clone must be linked to its template before any of its subtrees are used; a refusal is
    // fatal. For the JTAG block the message reads "jtag_dtm_node->link_clone(temp_node)".
    if (!clone->link_clone(node))
        TIS_INTERNAL_ERROR((std::string(texts.name) + "->link_clone(temp_node)").c_str());
    // The minimum subtree is taken from the clone, not from the template, so the pointer lives as
    // long as the clone does.
    DTM_NODE* min = clone->get_node(tis_node_enum(MIN_SUBTREE));
    if (min == nullptr)
        TIS_INTERNAL_ERROR(("Can't find the " + block + " MIN timing tree").c_str());
    // Transitions are calculated twice, because the calculation works on whichever node the util
    // currently holds: first the minimum subtree, then the whole clone.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // The whole clone must be set last. This is the node the util keeps, and share_equal_util
    // hands it to later atoms; stopping at the minimum subtree would give them only part of the
    // tree.
    util->set_dtm_timing_node(clone.get());
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // Both unique_ptrs let go here, so from this call on neither the util nor the tree is freed by
    // this method.
    add_util_and_timing_node(held_util.release(), type, clone.release(), atom);
}

// --- Default visits ----------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom)
{
    // Fallback for an atom without a visit of its own. It differs from unsupported_block_visit
    // only in the extra call to refuse_unknown_atom beforehand.
    check_visit_arguments(atom);
    refuse_unknown_atom(atom);
    unsupported_block_visit(atom);
}

// Prints a debug warning and registers the atom with a blank util. It does not stop the run, so an
// unsupported block still gets an entry in the manager.
void TIS_GORSE_ATOM_CALCULATOR::unsupported_block_visit(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    tis_debug_printf("Warning: TIS Default Visitor is used for unsupported block %s",
                     cdb_get_atom_type_debug_string(atom->get_atom_type()));
    // These placeholder arguments are resolved by the other default_visit: the MAX type becomes
    // the generic util type and the null util becomes a zeroed TIS_UTIL.
    default_visit(atom, TIS_GORSE_UTIL_TYPE_MAX, DTM_NODE_NONE, nullptr);
}

// Simpler counterpart of annotate: it shares an equal util or clones the subtree, but needs no
// minimum subtree and calculates no transitions. It takes ownership of util, which may be null.
void TIS_GORSE_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom, TIS_GORSE_UTIL_TYPE type, DTM_NODE_ENUM node_enum,
                                              TIS_UTIL* util)
{
    // Freed by an internal error below, and when an equal util is shared.
    std::unique_ptr<TIS_UTIL> held_util(util);
    if (util == nullptr)
    {
        held_util.reset(tis_create_zeroed<TIS_UTIL>());
        util = held_util.get();
    }
    // MAX means that the caller named no type. It must be replaced before the look-up, because the
    // type selects which stored utils are compared.
    if (type == TIS_GORSE_UTIL_TYPE_MAX)
        type = TIS_GORSE_GENERIC_UTIL_ENUM;
    if (share_equal_util(atom, util, type))
        return;
    DTM_NODE* clone = nullptr;
    // A missing node is accepted here: the clone stays null and the atom is registered with a null
    // timing node. Only a clone that fails for an existing node is an error.
    if (const DTM_NODE* node = m_dtm_root_node->get_node(node_enum))
    {
        clone = node->clone(MEM_MANAGER::get_default_segment(), true, true);
        if (clone == nullptr)
            TIS_INTERNAL_ERROR("Can't clone the timing node");
    }
    util->set_dtm_timing_node(clone);
    add_util_and_timing_node(held_util.release(), type, clone, atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_hssi_calibration_block(CDB_ATOM_NODE* atom)
{
    // Goes straight to the warning path, without the refuse_unknown_atom step that the general
    // default visit makes. The two divider visits below do the same.
    unsupported_block_visit(atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_hssi_refclk_divider(CDB_ATOM_NODE* atom)
{
    unsupported_block_visit(atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_hssi_clock_divider(CDB_ATOM_NODE* atom)
{
    unsupported_block_visit(atom);
}

// --- Control blocks ----------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::visit_control_block(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type,
                                                    int kind, const BLOCK_TEXTS& texts)
{
    // The look-up dereferences the root node, so the caller must have checked the arguments
    // already. A kind that is absent from the tree is passed on as null and reported by annotate,
    // unless an equal util can be shared.
    annotate(atom, util, type, m_dtm_root_node->get_node(tis_node_enum(kind)), texts);
}

// Generates one visit per control block. The argument check runs before the util is allocated, and
// annotate then becomes the util's owner. KIND is the number of the subtree under the root; BLOCK
// and NAME serve only in error messages.
#define TIS_GORSE_CONTROL_VISIT(VISIT, ATOM, UTIL, TYPE, KIND, BLOCK, NAME)                        \
    void TIS_GORSE_ATOM_CALCULATOR::VISIT(ATOM* atom)                                              \
    {                                                                                              \
        check_visit_arguments(atom);                                                               \
        visit_control_block(atom, tis_create_zeroed<UTIL>(), TYPE, KIND, {BLOCK, NAME});           \
    }
// As an example, this line makes a visit that clones subtree 23 into a zeroed TIS_GORSE_JTAG_UTIL.
// If the subtree is missing, the error reads "Can't find the JTAG timing node".
TIS_GORSE_CONTROL_VISIT(visit_atom_gorse_style_jtag, CDB_ATOM_NODE, TIS_GORSE_JTAG_UTIL, TIS_GORSE_JTAG_UTIL_ENUM, 23,
                        "JTAG", "jtag_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_gorse_style_crcblock, CDB_ATOM_NODE, TIS_GORSE_CRC_UTIL, TIS_GORSE_CRC_UTIL_ENUM,
                        168, "CRC", "crc_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_gorse_style_rublock, CDB_ATOM_NODE, TIS_GORSE_RU_UTIL, TIS_GORSE_RU_UTIL_ENUM, 95,
                        "RU", "ru_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_gorse_style_tsdblock, CDB_ATOM_NODE, TIS_GORSE_TSD_UTIL, TIS_GORSE_TSD_UTIL_ENUM,
                        203, "TSD", "tsd_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_gorse_bias_block, CDB_ATOM_GORSE_BIAS_BLOCK, TIS_GORSE_BIASGEN_UTIL,
                        TIS_GORSE_BIASGEN_UTIL_ENUM, 204, "BIASGEN", "bg_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_gorse_style_termination, CDB_ATOM_NODE, TIS_GORSE_TERMINATION_UTIL,
                        TIS_GORSE_TERMINATION_UTIL_ENUM, 83, "OCT", "oct_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_marbeck_controller, CDB_ATOM_MARBECK_CONTROLLER, TIS_MARBECK_CONTROLLER_UTIL,
                        TIS_MARBECK_CONTROLLER_UTIL_ENUM, 31, "CONTROL", "control_dtm_node")
TIS_GORSE_CONTROL_VISIT(visit_atom_hulm_oscillator, CDB_ATOM_HULM_OSCILLATOR, TIS_MARBECK_OSCILLATOR_UTIL,
                        TIS_MARBECK_OSCILLATOR_UTIL_ENUM, 206, "OSC", "osc_dtm_node")
#undef TIS_GORSE_CONTROL_VISIT

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_termination_logic(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Asks for DTM_NODE_NONE instead of a block subtree, yet still passes a util of its own type,
    // so these atoms are compared only with other termination logic utils and not with generic
    // ones.
    default_visit(atom, TIS_GORSE_TERMINATION_LOGIC_UTIL_ENUM, DTM_NODE_NONE,
                  tis_create_zeroed<TIS_GORSE_TERMINATION_LOGIC_UTIL>());
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_spiblock(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_GORSE_SPIBLOCK_UTIL_ENUM, DTM_NODE_NONE, tis_create_zeroed<TIS_GORSE_SPIBLOCK_UTIL>());
}

// --- Clock buffer and clock select -------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::set_clock_buffer_uncertainties(CDB_ATOM_NODE* atom)
{
    const DTM_ENUM kind = tis_dtm_enum(965);
    const DTM_NODE_ENUM buffer = tis_node_enum(CLOCK_BUFFER_NODE);
    const DTM_NODE_ENUM subtree = tis_node_enum(216);
    const DTM_NODE_ENUM min = tis_node_enum(MIN_SUBTREE);
    // Rise delays use node 61 and fall delays node 60. The minimum pair further down uses the same
    // two nodes, reached one level deeper through the minimum subtree.
    const int rise = m_dtm_root_node->get_node_delay(kind, buffer, subtree, tis_node_enum(61));
    const int fall = m_dtm_root_node->get_node_delay(kind, buffer, subtree, tis_node_enum(60));
    const int min_rise = m_dtm_root_node->get_node_delay(kind, buffer, subtree, min, tis_node_enum(61));
    const int min_fall = m_dtm_root_node->get_node_delay(kind, buffer, subtree, min, tis_node_enum(60));
    // The values go onto this atom's own output term, so they must be set for each clock buffer,
    // including one that shares its util and timing node with another atom.
    set_uncertainty_by_oterm(atom->get_output_term_by_type(tis_out(22), 0), static_cast<tis_delay_adder_types>(3), rise,
                             fall, min_rise, min_fall);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_clkbuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_CLK_BUF_UTIL> held_util(tis_create_zeroed<TIS_GORSE_CLK_BUF_UTIL>());
    auto* util = held_util.get();
    DTM_NODE_ENUM side = TIS_COMMON_UTIL::get_side_dtm_enum(atom);
    DTM_NODE_ENUM clock_kind = DTM_NODE_NONE;
    int setting = 0;
    // Without the interface, or when the setting cannot be read, the clock kind stays
    // DTM_NODE_NONE and the fallback below applies.
    if (m_cga_interface != nullptr && m_cga_interface->get_enum_data(atom, CGA_ENUM_CLKBUF_CLOCK_TYPE, &setting))
        clock_kind = clock_kind_of(setting);
    DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(CLOCK_BUFFER_NODE), clock_kind, side);
    // The specific node is used only if it exists and the clock kind is known. Otherwise the visit
    // falls back to the general clock buffer node.
    if (node == nullptr || clock_kind == DTM_NODE_NONE)
    {
        node = m_dtm_root_node->get_node(tis_node_enum(CLOCK_BUFFER_NODE));
        // Kind and side are reset along with the node, so that the util describes the tree really
        // used and not the specific one that was passed over.
        clock_kind = DTM_NODE_NONE;
        side = DTM_NODE_NONE;
    }
    // Both values must be in the util before annotate, which compares it with the stored utils;
    // set later, buffers on different sides could not be told apart by them.
    util->set_io_type(side);
    util->set_clock_type(clock_kind);
    annotate(atom, held_util.release(), TIS_GORSE_CLK_BUF_UTIL_ENUM, node, {"CLKBUF", "clkbuf_node"});
    // Runs after annotate whether that cloned a tree or shared one, as the uncertainties belong to
    // the atom's output and not to the util.
    set_clock_buffer_uncertainties(atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_clkbuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // This style ignores side and clock kind: it takes the general clock buffer node through
    // default_visit, and the util's fields stay as created.
    default_visit(atom, TIS_GORSE_CLK_BUF_UTIL_ENUM, tis_node_enum(CLOCK_BUFFER_NODE),
                  tis_create_zeroed<TIS_GORSE_CLK_BUF_UTIL>());
    set_clock_buffer_uncertainties(atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_clkselect(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_CLK_SELECT_UTIL> held_util(tis_create_zeroed<TIS_GORSE_CLK_SELECT_UTIL>());
    auto* util = held_util.get();
    DTM_NODE_ENUM side = TIS_COMMON_UTIL::get_side_dtm_enum(atom);
    DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(CLOCK_SELECT_NODE), side);
    // Without a subtree for this side, the general clock select node is used and the side is
    // cleared, so the util matches the tree it gets. If that node is missing too, annotate reports
    // it unless an equal util exists.
    if (node == nullptr)
    {
        node = m_dtm_root_node->get_node(tis_node_enum(CLOCK_SELECT_NODE));
        side = DTM_NODE_NONE;
    }
    util->set_io_type(side);
    annotate(atom, held_util.release(), TIS_GORSE_CLK_SELECT_UTIL_ENUM, node, {"CLK_SELECT", "clk_select_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_clkselect(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_GORSE_CLK_SELECT_UTIL_ENUM, tis_node_enum(CLOCK_SELECT_NODE),
                  tis_create_zeroed<TIS_GORSE_CLK_SELECT_UTIL>());
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_bfx_clkbuf(CDB_ATOM_BFX_CLKBUF* atom)
{
    // One atom class serves several families, so the device decides the style: 7 and 54 take the
    // side-dependent visit, 55 the general one. A device of another family is an internal error.
    switch (current_family())
    {
    case 7:
    case 54:
        visit_atom_ggx_style_clkbuf(atom);
        return;
    case GORSE_FAMILY:
        visit_atom_gorse_style_clkbuf(atom);
        return;
    default:
        TIS_INTERNAL_ERROR("Should not get here.");
    }
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_bfx_clkselect(CDB_ATOM_BFX_CLKSELECT* atom)
{
    // Keep this family list in step with the one for clock buffers, so that both kinds of clock
    // atom on a device are treated in the same style.
    switch (current_family())
    {
    case 7:
    case 54:
        visit_atom_ggx_style_clkselect(atom);
        return;
    case GORSE_FAMILY:
        visit_atom_gorse_style_clkselect(atom);
        return;
    default:
        TIS_INTERNAL_ERROR("Should not get here.");
    }
}

// --- I/O side ----------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_GORSE_ATOM_CALCULATOR::get_io_mode(const CDB_ATOM_NODE* io_atom) const
{
    // The atom is tested before the pad look-up. A null atom or one without a pad gets mode 47,
    // the same answer as a pad with neither property set.
    const DEV_PAD* pad = io_atom != nullptr ? TIS_COMMON_UTIL::get_pad(io_atom) : nullptr;
    if (pad == nullptr)
        return tis_node_enum(47);
    // One true property is enough for mode 46. Validity is tested before the value is read: a pad
    // for which item 3 is invalid and item 4 is valid and true still gives 46.
    for (int item : {3, 4})
    {
        const auto data = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
        if (pad->is_valid_bool_enum(data) && pad->get_bool_data(data))
            return tis_node_enum(46);
    }
    return tis_node_enum(47);
}

// --- Atom visits forwarded to their style visit ------------------------------------------------

#define TIS_GORSE_FORWARD(VISIT, ATOM, STYLE)            \
    void TIS_GORSE_ATOM_CALCULATOR::VISIT(ATOM* atom)    \
    {                                                    \
        STYLE(atom);                                     \
    }
// The forwarders check nothing themselves and leave that to the style visit. GGX atoms mostly
// share the gorse style; their clock buffers, clock selects, logic cells and HSSI blocks have a
// GGX style instead. The BFX clock buffer and clock select are absent from this list because their
// style depends on the device family.
TIS_GORSE_FORWARD(visit_atom_gorse_jtag, CDB_ATOM_GORSE_JTAG, visit_atom_gorse_style_jtag)
TIS_GORSE_FORWARD(visit_atom_ggx_jtag, CDB_ATOM_GGX_JTAG, visit_atom_gorse_style_jtag)
TIS_GORSE_FORWARD(visit_atom_marbeck_jtag, CDB_ATOM_MARBECK_JTAG, visit_atom_gorse_style_jtag)
TIS_GORSE_FORWARD(visit_atom_bfx_jtag, CDB_ATOM_BFX_JTAG, visit_atom_gorse_style_jtag)
TIS_GORSE_FORWARD(visit_atom_gorse_crcblock, CDB_ATOM_GORSE_CRCBLOCK, visit_atom_gorse_style_crcblock)
TIS_GORSE_FORWARD(visit_atom_ggx_crcblock, CDB_ATOM_GGX_CRCBLOCK, visit_atom_gorse_style_crcblock)
TIS_GORSE_FORWARD(visit_atom_gorse_rublock, CDB_ATOM_GORSE_RUBLOCK, visit_atom_gorse_style_rublock)
TIS_GORSE_FORWARD(visit_atom_ggx_rublock, CDB_ATOM_GGX_RUBLOCK, visit_atom_gorse_style_rublock)
TIS_GORSE_FORWARD(visit_atom_gorse_tsdblock, CDB_ATOM_GORSE_TSDBLOCK, visit_atom_gorse_style_tsdblock)
TIS_GORSE_FORWARD(visit_atom_ggx_tsdblock, CDB_ATOM_GGX_TSDBLOCK, visit_atom_gorse_style_tsdblock)
TIS_GORSE_FORWARD(visit_atom_bfx_tsdblock, CDB_ATOM_BFX_TSDBLOCK, visit_atom_gorse_style_tsdblock)
TIS_GORSE_FORWARD(visit_atom_gorse_termination, CDB_ATOM_GORSE_TERMINATION, visit_atom_gorse_style_termination)
TIS_GORSE_FORWARD(visit_atom_ggx_termination, CDB_ATOM_GGX_TERMINATION, visit_atom_gorse_style_termination)
TIS_GORSE_FORWARD(visit_atom_marbeck_termination, CDB_ATOM_MARBECK_TERMINATION, visit_atom_gorse_style_termination)
TIS_GORSE_FORWARD(visit_atom_bfx_termination, CDB_ATOM_BFX_TERMINATION, visit_atom_gorse_style_termination)
TIS_GORSE_FORWARD(visit_atom_gorse_termination_logic, CDB_ATOM_GORSE_TERMINATION_LOGIC, visit_atom_gorse_style_termination_logic)
TIS_GORSE_FORWARD(visit_atom_ggx_termination_logic, CDB_ATOM_GGX_TERMINATION_LOGIC, visit_atom_gorse_style_termination_logic)
TIS_GORSE_FORWARD(visit_atom_marbeck_termination_logic, CDB_ATOM_MARBECK_TERMINATION_LOGIC, visit_atom_gorse_style_termination_logic)
TIS_GORSE_FORWARD(visit_atom_bfx_termination_logic, CDB_ATOM_BFX_TERMINATION_LOGIC, visit_atom_gorse_style_termination_logic)
TIS_GORSE_FORWARD(visit_atom_gorse_spiblock, CDB_ATOM_GORSE_SPIBLOCK, visit_atom_gorse_style_spiblock)
TIS_GORSE_FORWARD(visit_atom_ggx_spiblock, CDB_ATOM_GGX_SPIBLOCK, visit_atom_gorse_style_spiblock)
TIS_GORSE_FORWARD(visit_atom_bfx_spiblock, CDB_ATOM_BFX_SPIBLOCK, visit_atom_gorse_style_spiblock)
TIS_GORSE_FORWARD(visit_atom_gorse_clkbuf, CDB_ATOM_GORSE_CLKBUF, visit_atom_gorse_style_clkbuf)
TIS_GORSE_FORWARD(visit_atom_ggx_clkbuf, CDB_ATOM_GGX_CLKBUF, visit_atom_ggx_style_clkbuf)
TIS_GORSE_FORWARD(visit_atom_gorse_clkselect, CDB_ATOM_GORSE_CLKSELECT, visit_atom_gorse_style_clkselect)
TIS_GORSE_FORWARD(visit_atom_ggx_clkselect, CDB_ATOM_GGX_CLKSELECT, visit_atom_ggx_style_clkselect)
TIS_GORSE_FORWARD(visit_atom_gorse_lcell_comb, CDB_ATOM_GORSE_LCELL_COMB, visit_atom_gorse_style_lcell_comb)
TIS_GORSE_FORWARD(visit_atom_bfx_lcell_comb, CDB_ATOM_BFX_LCELL_COMB, visit_atom_gorse_style_lcell_comb)
TIS_GORSE_FORWARD(visit_atom_ggx_lcell_comb, CDB_ATOM_GGX_LCELL_COMB, visit_atom_ggx_style_lcell_comb)
TIS_GORSE_FORWARD(visit_atom_gorse_ff, CDB_ATOM_GORSE_FF, visit_atom_gorse_style_ff)
TIS_GORSE_FORWARD(visit_atom_ggx_ff, CDB_ATOM_GGX_FF, visit_atom_gorse_style_ff)
TIS_GORSE_FORWARD(visit_atom_marbeck_ff, CDB_ATOM_MARBECK_FF, visit_atom_gorse_style_ff)
TIS_GORSE_FORWARD(visit_atom_bfx_ff, CDB_ATOM_BFX_FF, visit_atom_gorse_style_ff)
TIS_GORSE_FORWARD(visit_atom_gorse_lutram, CDB_ATOM_GORSE_LUTRAM, visit_atom_gorse_style_lutram)
TIS_GORSE_FORWARD(visit_atom_ggx_lutram, CDB_ATOM_GGX_LUTRAM, visit_atom_gorse_style_lutram)
TIS_GORSE_FORWARD(visit_atom_bfx_lutram, CDB_ATOM_BFX_LUTRAM, visit_atom_gorse_style_lutram)
TIS_GORSE_FORWARD(visit_atom_gorse_ec, CDB_ATOM_GORSE_EC, visit_atom_gorse_style_ec)
TIS_GORSE_FORWARD(visit_atom_ggx_ec, CDB_ATOM_GGX_EC, visit_atom_gorse_style_ec)
TIS_GORSE_FORWARD(visit_atom_bfx_ec, CDB_ATOM_BFX_EC, visit_atom_gorse_style_ec)
TIS_GORSE_FORWARD(visit_atom_gorse_mac_mult, CDB_ATOM_GORSE_MAC_MULT, visit_atom_gorse_style_mac_mult)
TIS_GORSE_FORWARD(visit_atom_ggx_mac_mult, CDB_ATOM_GGX_MAC_MULT, visit_atom_gorse_style_mac_mult)
TIS_GORSE_FORWARD(visit_atom_bfx_mac_mult, CDB_ATOM_BFX_MAC_MULT, visit_atom_gorse_style_mac_mult)
TIS_GORSE_FORWARD(visit_atom_gorse_mac_out, CDB_ATOM_GORSE_MAC_OUT, visit_atom_gorse_style_mac_out)
TIS_GORSE_FORWARD(visit_atom_ggx_mac_out, CDB_ATOM_GGX_MAC_OUT, visit_atom_gorse_style_mac_out)
TIS_GORSE_FORWARD(visit_atom_bfx_mac_out, CDB_ATOM_BFX_MAC_OUT, visit_atom_gorse_style_mac_out)
TIS_GORSE_FORWARD(visit_atom_gorse_pll, CDB_ATOM_GORSE_PLL, visit_atom_gorse_style_pll)
TIS_GORSE_FORWARD(visit_atom_bfx_pll, CDB_ATOM_BFX_PLL, visit_atom_gorse_style_pll)
TIS_GORSE_FORWARD(visit_atom_gorse_io_ibuf, CDB_ATOM_GORSE_IO_IBUF, visit_atom_gorse_style_io_ibuf)
TIS_GORSE_FORWARD(visit_atom_bfx_io_ibuf, CDB_ATOM_BFX_IO_IBUF, visit_atom_gorse_style_io_ibuf)
TIS_GORSE_FORWARD(visit_atom_gorse_io_obuf, CDB_ATOM_GORSE_IO_OBUF, visit_atom_gorse_style_io_obuf)
TIS_GORSE_FORWARD(visit_atom_bfx_io_obuf, CDB_ATOM_BFX_IO_OBUF, visit_atom_gorse_style_io_obuf)
TIS_GORSE_FORWARD(visit_atom_gorse_io_pad, CDB_ATOM_GORSE_IO_PAD, visit_atom_gorse_style_io_pad)
TIS_GORSE_FORWARD(visit_atom_ggx_io_pad, CDB_ATOM_GGX_IO_PAD, visit_atom_gorse_style_io_pad)
TIS_GORSE_FORWARD(visit_atom_marbeck_io_pad, CDB_ATOM_MARBECK_IO_PAD, visit_atom_gorse_style_io_pad)
TIS_GORSE_FORWARD(visit_atom_bfx_io_pad, CDB_ATOM_BFX_IO_PAD, visit_atom_gorse_style_io_pad)
TIS_GORSE_FORWARD(visit_atom_gorse_pseudo_diff_out, CDB_ATOM_GORSE_PSEUDO_DIFF_OUT, visit_atom_gorse_style_pseudo_diff_out)
TIS_GORSE_FORWARD(visit_atom_ggx_pseudo_diff_out, CDB_ATOM_GGX_PSEUDO_DIFF_OUT, visit_atom_gorse_style_pseudo_diff_out)
TIS_GORSE_FORWARD(visit_atom_bfx_pseudo_diff_out, CDB_ATOM_BFX_PSEUDO_DIFF_OUT, visit_atom_gorse_style_pseudo_diff_out)
TIS_GORSE_FORWARD(visit_atom_gorse_lvds_rx, CDB_ATOM_GORSE_LVDS_RX, visit_atom_gorse_style_lvds_rx)
TIS_GORSE_FORWARD(visit_atom_ggx_lvds_rx, CDB_ATOM_GGX_LVDS_RX, visit_atom_gorse_style_lvds_rx)
TIS_GORSE_FORWARD(visit_atom_bfx_lvds_rx, CDB_ATOM_BFX_LVDS_RX, visit_atom_gorse_style_lvds_rx)
TIS_GORSE_FORWARD(visit_atom_gorse_lvds_tx, CDB_ATOM_GORSE_LVDS_TX, visit_atom_gorse_style_lvds_tx)
TIS_GORSE_FORWARD(visit_atom_ggx_lvds_tx, CDB_ATOM_GGX_LVDS_TX, visit_atom_gorse_style_lvds_tx)
TIS_GORSE_FORWARD(visit_atom_bfx_lvds_tx, CDB_ATOM_BFX_LVDS_TX, visit_atom_gorse_style_lvds_tx)
TIS_GORSE_FORWARD(visit_atom_gorse_ddio_in, CDB_ATOM_GORSE_DDIO_IN, visit_atom_gorse_style_ddio_in)
TIS_GORSE_FORWARD(visit_atom_ggx_ddio_in, CDB_ATOM_GGX_DDIO_IN, visit_atom_gorse_style_ddio_in)
TIS_GORSE_FORWARD(visit_atom_bfx_ddio_in, CDB_ATOM_BFX_DDIO_IN, visit_atom_gorse_style_ddio_in)
TIS_GORSE_FORWARD(visit_atom_gorse_ddio_out, CDB_ATOM_GORSE_DDIO_OUT, visit_atom_gorse_style_ddio_out)
TIS_GORSE_FORWARD(visit_atom_ggx_ddio_out, CDB_ATOM_GGX_DDIO_OUT, visit_atom_gorse_style_ddio_out)
TIS_GORSE_FORWARD(visit_atom_marbeck_ddio_out, CDB_ATOM_MARBECK_DDIO_OUT, visit_atom_gorse_style_ddio_out)
TIS_GORSE_FORWARD(visit_atom_bfx_ddio_out, CDB_ATOM_BFX_DDIO_OUT, visit_atom_gorse_style_ddio_out)
TIS_GORSE_FORWARD(visit_atom_gorse_ddio_oe, CDB_ATOM_GORSE_DDIO_OE, visit_atom_gorse_style_ddio_oe)
TIS_GORSE_FORWARD(visit_atom_ggx_ddio_oe, CDB_ATOM_GGX_DDIO_OE, visit_atom_gorse_style_ddio_oe)
TIS_GORSE_FORWARD(visit_atom_marbeck_ddio_oe, CDB_ATOM_MARBECK_DDIO_OE, visit_atom_gorse_style_ddio_oe)
TIS_GORSE_FORWARD(visit_atom_bfx_ddio_oe, CDB_ATOM_BFX_DDIO_OE, visit_atom_gorse_style_ddio_oe)
TIS_GORSE_FORWARD(visit_atom_gorse_dqs_delay_chain, CDB_ATOM_GORSE_DQS_DELAY_CHAIN, visit_atom_gorse_style_dqs_delay_chain)
TIS_GORSE_FORWARD(visit_atom_marbeck_dqs_delay_chain, CDB_ATOM_MARBECK_DQS_DELAY_CHAIN, visit_atom_gorse_style_dqs_delay_chain)
TIS_GORSE_FORWARD(visit_atom_gorse_dqs_enable_ctrl, CDB_ATOM_GORSE_DQS_ENABLE_CTRL, visit_atom_gorse_style_dqs_enable_ctrl)
TIS_GORSE_FORWARD(visit_atom_marbeck_dqs_enable_ctrl, CDB_ATOM_MARBECK_DQS_ENABLE_CTRL, visit_atom_gorse_style_dqs_enable_ctrl)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_tx_pcs, CDB_ATOM_GGX_HSSI_TX_PCS, visit_atom_ggx_style_hssi_tx_pcs)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_rx_pcs, CDB_ATOM_GGX_HSSI_RX_PCS, visit_atom_ggx_style_hssi_rx_pcs)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_cmu, CDB_ATOM_GGX_HSSI_CMU, visit_atom_ggx_style_hssi_cmu)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_pcie_hip, CDB_ATOM_GGX_HSSI_PCIE_HIP, visit_atom_ggx_style_hssi_pcie_hip)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_tx_pma, CDB_ATOM_GGX_HSSI_TX_PMA, visit_atom_ggx_style_hssi_tx_pma)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_rx_pma, CDB_ATOM_GGX_HSSI_RX_PMA, visit_atom_ggx_style_hssi_rx_pma)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_pll, CDB_ATOM_GGX_HSSI_PLL, visit_atom_ggx_style_hssi_pll)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_calibration_block, CDB_ATOM_GGX_HSSI_CALIBRATION_BLOCK, visit_atom_ggx_style_hssi_calibration_block)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_refclk_divider, CDB_ATOM_GGX_HSSI_REFCLK_DIVIDER, visit_atom_ggx_style_hssi_refclk_divider)
TIS_GORSE_FORWARD(visit_atom_ggx_hssi_clock_divider, CDB_ATOM_GGX_HSSI_CLOCK_DIVIDER, visit_atom_ggx_style_hssi_clock_divider)
#undef TIS_GORSE_FORWARD
