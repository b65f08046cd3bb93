/*
 * Gives the atoms of a netlist their timing trees. A visit fills a util with the atom's state and
 * looks in the device's store for an equal one. If it finds one, the atom is mapped to that util's
 * tree; if not, part of the root tree is cloned, normally calculated through the util, and
 * registered with it. Most blocks take this path through annotate, while logic cells, PLLs and
 * blocks without state of their own have variants. Logic cells calculate in a shared scrap tree,
 * which must be built before the first visit and brought back to the root after each one. Messages
 * on pin loads and transition times gather during the visits until post_all_messages sends them.
 */
#include "tis_hulm_atom_calculator.h"

#include <memory>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "astr_names.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_block_util.h"
#include "cut_pll_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "dygr.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_db_manager.h"
#include "tis_export_util.h"
#include "tis_family_classes.h"
#include "tis_hulm_lcell_lut_delays.h"
#include "tis_hulm_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_zeroed.h"

namespace
{
// Looked up under this number in both the root tree and the scrap tree; the two must keep the same
// layout, because a logic cell visit pairs their nodes.
constexpr int LCELL_COMB_NODE = 96;
// The subtree below a block's node that holds its MIN delays. A calculated block needs it:
// annotate, the logic cell visit and the PLL path stop with an internal error when it is missing.
constexpr int MIN_SUBTREE = 170;
// Compared with tis_hulm_current_family(). It switches on the flash region rule, changes how the
// clock pin name is read, and stops I/O registers from sharing trees.
constexpr int QUILLSTOKE_FAMILY = 61;
// The physical implementation of a register inside a logic cell. The other values set_ff_state
// accepts, 396 to 398, are I/O registers, and anything else is an internal error.
constexpr int LCELL_FF_IMPLEMENTATION = 392;
// A device element number, from a different enumeration than timing node 403 in the flash rule.
// The equal digits carry no relation, so changing one must not change the other.
constexpr DEV_ELEMENT_ENUM HSSI_QUAD_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(403);
// The conditional sub-nodes of the logic cell that its utils compute.
constexpr int LCELL_COMB_KINDS[] = {56, 58, 50};

// The I/O row and column across from the flash region of a Quillstoke base device.
struct FLASH_REGION
{
    // Matched against the base device of the current part, or against the part's own number when
    // it has no base device.
    int base_device;
    // The column is a single x with an inclusive range of y.
    int column_x, column_y_first, column_y_last;
    // The row is a single y with an inclusive range of x. Whether the corner where row and column
    // meet belongs to the region depends on these ranges: for 688 the point (10, 10) is in
    // neither, while for 701 the point (10, 7) is in the row.
    int row_y, row_x_first, row_x_last;
};
// The initializers are positional, so they must follow the field order above. A Quillstoke base
// device without an entry here stops the flash check with an internal error, so supporting another
// one means adding its row.
constexpr FLASH_REGION FLASH_REGIONS[] = {
    {688, 10, 11, 25, 10, 1, 9},  {701, 10, 8, 16, 7, 1, 10},   {705, 25, 18, 29, 17, 1, 25},
    {711, 25, 21, 35, 21, 1, 25}, {717, 44, 39, 53, 39, 1, 43},
};

// Brings the conditional sub-nodes of the logic cell's kinds in `source` back to those of `root`,
// kind by kind and pair by pair. The node of each transition pair is found once in both trees
// and serves the three kinds (a visit resyncs after every logic cell). `marks` (one per kind and
// pair) remember each pair of nodes and their stamps as they were once in line: a pair that
// neither side has changed since is left as it is.
template <class MARK>
void resync_lcell_comb_kinds(DTM_NODE* root, DTM_NODE* source, MARK* marks)
{
    constexpr int PAIRS = DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE;
    DTM_NODE* root_pairs[PAIRS];
    DTM_NODE* source_pairs[PAIRS];
    for (int k = 0; k < PAIRS; ++k)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[k];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[k];
        // A pair with no input and no output condition stands for the unconditioned case, whose
        // sub-nodes hang directly below the tree itself. It is therefore paired with the tree and
        // not looked up.
        const bool conditioned = in != DTM_NODE_NONE || out != DTM_NODE_NONE;
        root_pairs[k] = conditioned ? root->get_node(in, out) : root;
        source_pairs[k] = conditioned ? source->get_node(in, out) : source;
    }
    for (int kind : LCELL_COMB_KINDS)
    {
        for (int k = 0; k < PAIRS; ++k)
        {
            DTM_NODE* root_node = root_pairs[k] != nullptr ? root_pairs[k]->get_node(tis_node_enum(kind)) : nullptr;
            TIS_ASSERT(root_node != 0);
            DTM_NODE* source_node =
                source_pairs[k] != nullptr ? source_pairs[k]->get_node(tis_node_enum(kind)) : nullptr;
            TIS_ASSERT(source_node != 0);
            // The mark is taken and the pointer advanced before the early continue, so that a
            // skipped pair still uses up its slot. Otherwise later kinds and pairs would compare
            // against marks of other nodes.
            MARK& mark = *marks++;
            // Both the addresses and the versions must match. A version number alone says nothing
            // when another node has taken the place of the one that was marked.
            if (mark.m_root == root_node && mark.m_source == source_node &&
                mark.m_root_version == root_node->get_version() && mark.m_source_version == source_node->get_version())
                continue;
            source_node->resync_source_with_root(root_node, source_node);
            // The versions are read after the resync, so a version change caused by the resync
            // itself is already part of the mark and does not force another resync next time.
            mark = MARK{root_node, root_node->get_version(), source_node, source_node->get_version()};
        }
    }
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_HULM_ATOM_CALCULATOR::TIS_HULM_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager,
                                                   bool check_chain_column)
    : TIS_ATOM_CALCULATOR(root, manager),
      m_cga_interface(nullptr),
      m_pll_util(nullptr),
      m_model2_pll_util(nullptr),
      m_io_util(nullptr),
      m_check_chain_column(check_chain_column)
{
    if (m_dtm_root_node == nullptr)
        TIS_INTERNAL_ERROR("m_dtm_root_node != 0");
    m_cga_interface = cga_current_interface();
    m_pll_util = new TIS_PLL_UTIL(root, manager);
    // The second PLL util exists only when there is a manager for timing model 2. It stays null
    // otherwise, and set_pll_eng_delay_chain then falls back to m_pll_util.
    if (TIS_DB_MANAGER::get_instance()->get_tis_manager_impl(static_cast<dat_timing_models>(2)) != nullptr)
        m_model2_pll_util = new TIS_PLL_UTIL(static_cast<dat_timing_models>(2));
    m_io_util = CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14), MEM_MANAGER::get_default_segment(), false);
    post_process_dtm_root_tree();
}

TIS_HULM_ATOM_CALCULATOR::~TIS_HULM_ATOM_CALCULATOR()
{
    // Guards against deleting one object twice, should both pointers ever name the same util. The
    // constructor creates them separately or leaves this one null.
    if (m_model2_pll_util != m_pll_util)
        delete m_model2_pll_util;
    delete m_pll_util;
    delete m_io_util;
    // Messages are still in these lists only if no summary took them over, since post_all_messages
    // empties a list once its messages have been added to a summary.
    for (MSG_POST* msg : m_output_pin_load_msgs)
        delete msg;
    for (MSG_POST* msg : m_input_transition_time_msgs)
        delete msg;
}

// The derating comes first, so that the scrap tree, the working copy for logic cells, starts out
// with derated delays. With the order reversed the two trees would differ before the first visit.
// A missing manager is tolerated here, though the visits insist on one.
void TIS_HULM_ATOM_CALCULATOR::post_process_dtm_root_tree()
{
    vt_derating_of_dtm_root_tree();
    construct_dtm_scrap_tree();
    DTM_NODE* lcell = m_dtm_root_node->get_node(tis_node_enum(LCELL_COMB_NODE));
    if (lcell != nullptr && m_manager != nullptr)
        m_manager->populate_lut_input_to_combout_index_delays(lcell);
}

// --- Messages ----------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::post_all_messages()
{
    // Moves the collected messages into the summary and clears the list without deleting them, so
    // the destructor does not touch them again. The summary is freed once it has been posted.
    auto post_summary = [](std::vector<MSG_POST*>& collected, MSG_W* summary) {
        for (MSG_POST* msg : collected)
            summary->add_msg(msg);
        collected.clear();
        summary->post();
        delete summary;
    };
    // The count is taken while the arguments are evaluated, before the lambda clears the list. An
    // empty list posts nothing, so no summary ever announces zero pins.
    if (!m_output_pin_load_msgs.empty())
        post_summary(m_output_pin_load_msgs, tis_create_output_pin_load_ignored_pins_msg(
                                                 static_cast<unsigned>(m_output_pin_load_msgs.size())));
    if (!m_input_transition_time_msgs.empty())
        post_summary(m_input_transition_time_msgs, tis_create_input_transition_time_ignored_pins_msg(
                                                       static_cast<unsigned>(m_input_transition_time_msgs.size())));
}

// --- Equal utils and registration --------------------------------------------------------------

TIS_HULM_DEVICE* TIS_HULM_ATOM_CALCULATOR::device() const
{
    // The equal-util store lives in the Hulm device class, so a manager holding another kind of
    // device cannot serve this calculator and is refused here.
    auto* device = dynamic_cast<TIS_HULM_DEVICE*>(m_manager->get_device());
    if (device == nullptr)
        TIS_INTERNAL_ERROR("Can't find TIS_HULM_DEVICE");
    return device;
}

// Searches the stored utils of the type in index order and returns the first equal one. The cost
// grows with the number of distinct utils, which is why logic cells use the hashed store instead.
// When nothing matches, *found is left untouched, so callers must go by the return value.
bool TIS_HULM_ATOM_CALCULATOR::util_exist(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, TIS_UTIL** found)
{
    TIS_HULM_DEVICE* hulm_device = device();
    const short count = hulm_device->get_num_utils(type);
    for (short i = 0; i < count; ++i)
    {
        TIS_UTIL* stored = hulm_device->get_util(type, i);
        if (stored->util_equals(util))
        {
            *found = stored;
            return true;
        }
    }
    return false;
}

namespace
{
// The first util stored under the util's key that `equals` accepts; a key without one counts as a
// hash conflict when utils are stored under it.
template <class EQUALS>
bool tis_hulm_find_hashed_util(TIS_HULM_ATOM_CALCULATOR* calc, TIS_HULM_DEVICE* device, const TIS_UTIL* util,
                               TIS_HULM_UTIL_TYPE type, TIS_UTIL** found, EQUALS&& equals)
{
    // Only logic cell utils are filed by key. Another type would be looked up in a store that its
    // own add path, add_util, does not go through.
    if (type != TIS_HULM_LCELL_COMB_UTIL_ENUM)
        TIS_INTERNAL_ERROR("util_enum == TIS_HULM_LCELL_COMB_UTIL_ENUM");
    // The util must already have its key. An empty range means a new key and is not a conflict, so
    // the counter stays as it is.
    const TIS_HULM_DEVICE::HASH_UTIL_RANGE range = device->get_hash_util_range(type, util->get_key());
    if (range.first == range.second)
        return false;
    for (auto it = range.first; it != range.second; ++it)
    {
        // Checks that the range really holds this key alone, since an entry of another key would
        // point to a damaged store.
        if (it->first != util->get_key())
            TIS_INTERNAL_ERROR("util_elem.first == target_util->get_key()");
        if (equals(it->second))
        {
            *found = it->second;
            return true;
        }
    }
    // Reached when utils share the key but none is equal. The caller then adds one more util under
    // the same key, which the range lookup allows for.
    calc->increment_hash_conflict_counter();
    return false;
}
}  // namespace

// Compares with the util's own general equality. The logic cell visit calls the shared search
// directly instead, so that it can compare against LUT delays it has already read.
bool TIS_HULM_ATOM_CALCULATOR::hash_util_exist(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, TIS_UTIL** found)
{
    return tis_hulm_find_hashed_util(this, device(), util, type, found,
                                     [util](const TIS_UTIL* stored) { return stored->util_equals(util); });
}

// Registers a tree that was made for this atom. The manager maps the atom to the node together
// with its util, and the store makes the util available to later searches. An atom that shares an
// existing tree is mapped with a null util instead and adds nothing to the store.
void TIS_HULM_ATOM_CALCULATOR::add_util_and_timing_node(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node,
                                                        CDB_ATOM_NODE* atom)
{
    m_manager->add_dtm_node(node, static_cast<unsigned>(atom->get_id()), util);
    device()->add_util(type, util);
}

// Like add_util_and_timing_node, but files the util by key, so set_key must have been called
// before and the key must not change afterwards.
void TIS_HULM_ATOM_CALCULATOR::add_hash_util_and_timing_node(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node,
                                                             CDB_ATOM_NODE* atom)
{
    m_manager->add_dtm_node(node, static_cast<unsigned>(atom->get_id()), util);
    device()->add_hash_util(type, util);
}

// --- Common steps ------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::check_visit_arguments(const CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr || m_dtm_root_node == nullptr || m_manager == nullptr)
        TIS_INTERNAL_ERROR("(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)");
    // The visits map every atom of the netlist in the store: its director is sized for all of them
    // at the first visit instead of growing step by step (later visits find it large enough).
    if (const CDB_ATOM_NETLIST* netlist = atom->get_netlist())
        m_manager->reserve_atoms(static_cast<unsigned>(netlist->get_num_atoms()));
}

// Takes ownership of `util`, whose distinguishing state must be complete before the call, because
// the search for an equal one comes first. `node` is the block's part of the root tree and may be
// null as long as an equal util is found. `texts` only supplies the wording of errors. Callers
// pass `search` as false when they have searched already or when their atoms must not share a
// tree.
void TIS_HULM_ATOM_CALCULATOR::annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_HULM_UTIL_TYPE type,
                                        DTM_NODE* node, const BLOCK_TEXTS& texts, bool search)
{
    // The util and the clone are this visit's until the store takes them: an internal error
    // below frees them, as an equal util's sharing frees the util.
    std::unique_ptr<TIS_UTIL> held_util(util);
    TIS_UTIL* equal = nullptr;
    // On a match the atom gets the stored util's tree, and neither a clone nor a calculation is
    // needed. The new util is freed on return.
    if (search && util_exist(util, type, &equal))
    {
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        return;
    }
    const std::string block = texts.block;
    if (node == nullptr)
        TIS_INTERNAL_ERROR(("Can't find the " + block + " timing node").c_str());
    std::unique_ptr<DTM_NODE> clone(node->clone(MEM_MANAGER::get_default_segment(), true, false));
    if (clone == nullptr)
    {
        const std::string text =
            texts.clone_failed != nullptr ? texts.clone_failed : "Can't clone the " + block + " timing tree";
        TIS_INTERNAL_ERROR(text.c_str());
    }
    // Ties the copy to the node it came from; this has to succeed before the transitions are
    // calculated on it.
    if (!clone->link_clone(node))
    {
        const std::string text =
            texts.link_failed != nullptr ? texts.link_failed : std::string(texts.name) + "->link_clone(temp_node)";
        TIS_INTERNAL_ERROR(text.c_str());
    }
    // The MIN subtree is looked up in the clone, not in the root, so that the calculation below
    // writes to this atom's copy.
    DTM_NODE* min = clone->get_node(tis_node_enum(MIN_SUBTREE));
    if (min == nullptr)
        TIS_INTERNAL_ERROR(("Can't find the " + block + " MIN timing tree").c_str());
    // The same util calculates twice, first on the MIN subtree and then on the whole clone. The
    // clone must come last: the util keeps that pointer, and atoms that share it later are mapped
    // through get_dtm_timing_node. Ending on the MIN subtree would give them that part instead of
    // the full tree.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(clone.get());
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // From here the manager and the store hold the util and the clone, so both holders let go and
    // nothing is freed on return.
    add_util_and_timing_node(held_util.release(), type, clone.release(), atom);
}

// --- Default visits ----------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Unknown atoms are dealt with before the unsupported path, which would otherwise give them an
    // entry like any other block.
    refuse_unknown_atom(atom);
    unsupported_block_visit(atom);
}

// Leaves the atom with a registered default util and no tree: the node is DTM_NODE_NONE, so the
// general visit below clones nothing and maps the atom to null.
void TIS_HULM_ATOM_CALCULATOR::unsupported_block_visit(CDB_ATOM_NODE* atom)
{
    tis_debug_printf("Warning: TIS Default Visitor is used for unsupported block %s",
                     cdb_get_atom_type_debug_string(atom->get_atom_type()));
    default_visit(atom, TIS_HULM_UTIL_TYPE_MAX, DTM_NODE_NONE, nullptr);
}

// The variant for blocks whose delays need no calculation: the part of the root tree is copied as
// it stands and no transitions are computed. It owns `util`, creates a zeroed one when given null,
// and reads TIS_HULM_UTIL_TYPE_MAX as a request for the default type.
void TIS_HULM_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom, TIS_HULM_UTIL_TYPE type, DTM_NODE_ENUM node_enum,
                                             TIS_UTIL* util)
{
    // Freed by an internal error below, and when an equal util is shared.
    std::unique_ptr<TIS_UTIL> held_util(util);
    check_visit_arguments(atom);
    if (util == nullptr)
    {
        held_util.reset(tis_create_zeroed<TIS_UTIL>());
        util = held_util.get();
    }
    if (type == TIS_HULM_UTIL_TYPE_MAX)
        type = TIS_HULM_DEFAULT_UTIL_ENUM;
    TIS_UTIL* equal = nullptr;
    // This search runs before the clone, so of several atoms with equal utils just the first one
    // pays for a copy.
    if (util_exist(util, type, &equal))
    {
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        return;
    }
    DTM_NODE* clone = nullptr;
    // Unlike in annotate, a node missing from the root tree is not an error. The clone stays null,
    // and the atom is registered without a tree.
    if (const DTM_NODE* node = node_enum != DTM_NODE_NONE ? m_dtm_root_node->get_node(node_enum) : nullptr)
    {
        clone = node->clone(MEM_MANAGER::get_default_segment(), true, true);
        if (clone == nullptr)
            TIS_INTERNAL_ERROR("Can't clone the timing node");
    }
    util->set_dtm_timing_node(clone);
    add_util_and_timing_node(held_util.release(), type, clone, atom);
}

// --- Pads and the flash region -----------------------------------------------------------------

int TIS_HULM_ATOM_CALCULATOR::get_io_mode(const CDB_ATOM_NODE* pad) const
{
    // Answers 46 when either of the two pad properties below is set, and 47 in all other cases,
    // including a null atom or one without a device pad.
    const DEV_PAD* dev_pad = pad != nullptr ? TIS_COMMON_UTIL::get_pad(pad) : nullptr;
    if (dev_pad == nullptr)
        return 47;
    for (int item : {4, 3})
    {
        const auto data = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
        // A property is read only after the pad says it is valid, so an item the pad does not have
        // counts as not set.
        if (dev_pad->is_valid_bool_enum(data) && dev_pad->get_bool_data(data))
            return 46;
    }
    return 47;
}

// Compares the atom's placement with the row and column of its base device. Families other than
// Quillstoke answer false before the table is consulted, so they need no entry in it.
bool TIS_HULM_ATOM_CALCULATOR::is_io_across_from_flash_region(const CDB_ATOM_NODE* atom) const
{
    if (tis_hulm_current_family() != QUILLSTOKE_FAMILY)
        return false;
    const DEV_DEVICE_ENUM device_enum = DMGR_UTILITY::get_current_device()->get_basic_info()->get_device_enum();
    int base = DEV_PART_MANAGER::get_base_device_of(device_enum);
    // A part that has no base device reports 0 and is then looked up under its own number.
    if (base == 0)
        base = device_enum;
    const FLASH_REGION* region = nullptr;
    for (const FLASH_REGION& candidate : FLASH_REGIONS)
        if (candidate.base_device == base)
            region = &candidate;
    if (region == nullptr)
        TIS_INTERNAL_ERROR("Encountered Quillstoke Base Device that was not expected. Flash region needs to be defined");
    int x = -1;
    int y = -1;
    int sub_location = -1;
    bool across = false;
    // Both ranges include their ends. With base device 688, x=10 y=11 lies in the column and x=9
    // y=10 in the row, while x=10 y=10 is in neither. An atom whose location cannot be read counts
    // as not across.
    if (TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub_location))
        across = (x == region->column_x && y >= region->column_y_first && y <= region->column_y_last) ||
                 (y == region->row_y && x >= region->row_x_first && x <= region->row_x_last);
    tis_debug_printf("Checking for flash crossing for x=%i y=%i result %i", x, y, across ? 1 : 0);
    return across;
}

DTM_NODE_ENUM TIS_HULM_ATOM_CALCULATOR::get_io_enum_to_use_considering_flash(const CDB_ATOM_NODE* atom,
                                                                             DTM_NODE_ENUM node_enum) const
{
    // The node is checked before the flash test, so a wrong caller fails on every device and not
    // just on parts where the atom happens to lie across from the flash region.
    if (node_enum != 8 && node_enum != 172)
    {
        const std::string text = "Unsupported DTM_NODE_ENUM " + std::to_string(static_cast<int>(node_enum));
        TIS_INTERNAL_ERROR(text.c_str());
    }
    if (!is_io_across_from_flash_region(atom))
        return node_enum;
    // The flash region has its own copies of the two I/O nodes: 8 becomes 403 and 172 becomes 404.
    // Callers use the result as the first step of their lookup in the root tree.
    return tis_node_enum(node_enum == 8 ? 403 : 404);
}

// --- Special blocks ----------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_jtag(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // No state is set on the util, so the atoms of this kind bring identical utils and the search
    // in annotate can map them to one tree. The same holds for the oscillator, CRC, APF and RU
    // visits below. A null node is reported by annotate, and only when no equal util exists.
    annotate(atom, tis_create_zeroed<TIS_HULM_JTAG_UTIL>(), TIS_HULM_JTAG_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(23)), {"JTAG", "jtag_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_oscillator(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_OSC_UTIL>(), TIS_HULM_OSC_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(206)), {"OSC", "osc_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_crcblock(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_CRC_UTIL>(), TIS_HULM_CRC_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(168)), {"CRC", "crc_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_controller(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_APF_UTIL>(), TIS_HULM_APF_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(205)), {"APF", "apf_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_rublock(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_RU_UTIL>(), TIS_HULM_RU_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(95)), {"RU", "ru_dtm_node"});
}

// This and the following family visits only change the atom type: they hand over to the shared
// visit for the block, so a change to that visit reaches all families listed for it.
void TIS_HULM_ATOM_CALCULATOR::visit_atom_marbeck_jtag(CDB_ATOM_MARBECK_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_jtag(CDB_ATOM_LARKSPUR_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_jtag(CDB_ATOM_HULM_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_jtag(CDB_ATOM_QUILLSTOKE_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_oscillator(CDB_ATOM_LARKSPUR_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_sollan_oscillator(CDB_ATOM_SOLLAN_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_oscillator(CDB_ATOM_HULM_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_oscillator(CDB_ATOM_QUILLSTOKE_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_crcblock(CDB_ATOM_LARKSPUR_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_sollan_crcblock(CDB_ATOM_SOLLAN_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_crcblock(CDB_ATOM_HULM_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_crcblock(CDB_ATOM_QUILLSTOKE_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_controller(CDB_ATOM_LARKSPUR_CONTROLLER* atom)
{
    visit_atom_hulm_style_controller(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_apfcontroller(CDB_ATOM_HULM_APFCONTROLLER* atom)
{
    visit_atom_hulm_style_controller(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_rublock(CDB_ATOM_LARKSPUR_RUBLOCK* atom)
{
    visit_atom_hulm_style_rublock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_rublock(CDB_ATOM_HULM_RUBLOCK* atom)
{
    visit_atom_hulm_style_rublock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_rublock(CDB_ATOM_QUILLSTOKE_RUBLOCK* atom)
{
    visit_atom_hulm_style_rublock(atom);
}
// This block has a visit of its own but takes the unsupported path directly, without the check for
// unknown atoms. It gets the debug warning and a default util with no tree.
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_hssi_calibration_block(CDB_ATOM_LARKSPUR_HSSI_CALIBRATION_BLOCK* atom)
{
    unsupported_block_visit(atom);
}

// --- Blocks of the default visit ---------------------------------------------------------------

#define TIS_HULM_DEFAULT_VISIT(VISIT, ATOM, UTIL, TYPE, NODE)                                       \
    void TIS_HULM_ATOM_CALCULATOR::VISIT(ATOM* atom)                                               \
    {                                                                                               \
        check_visit_arguments(atom);                                                                \
        default_visit(atom, TYPE, tis_node_enum(NODE), tis_create_zeroed<UTIL>());                 \
    }
// Each use defines one visit that passes a zeroed util of the block's class, its store type and
// its node in the root tree to the general default visit. The delays are therefore those of the
// root tree, copied without calculation, and a node the tree does not have leaves the atom without
// one.
TIS_HULM_DEFAULT_VISIT(visit_atom_hulm_io_pad, CDB_ATOM_HULM_IO_PAD, TIS_HULM_IO_PAD_UTIL, TIS_HULM_IO_PAD_UTIL_ENUM, 0)
TIS_HULM_DEFAULT_VISIT(visit_atom_hulm_mac_out, CDB_ATOM_HULM_MAC_OUT, TIS_HULM_MAC_OUT_UTIL,
                       TIS_HULM_MAC_OUT_UTIL_ENUM, 2)
TIS_HULM_DEFAULT_VISIT(visit_atom_hulm_termination, CDB_ATOM_HULM_TERMINATION, TIS_HULM_TERMINATION_UTIL,
                       TIS_HULM_TERMINATION_UTIL_ENUM, 83)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_cmu, CDB_ATOM_LARKSPUR_HSSI_CMU, TIS_LARKSPUR_HSSI_CMU_UTIL,
                       TIS_LARKSPUR_HSSI_CMU_UTIL_ENUM, 153)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_rx_pcs, CDB_ATOM_LARKSPUR_HSSI_RX_PCS, TIS_LARKSPUR_HSSI_RX_PCS_UTIL,
                       TIS_LARKSPUR_HSSI_RX_PCS_UTIL_ENUM, 254)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_rx_pma, CDB_ATOM_LARKSPUR_HSSI_RX_PMA, TIS_LARKSPUR_HSSI_RX_PMA_UTIL,
                       TIS_LARKSPUR_HSSI_RX_PMA_UTIL_ENUM, 257)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_tx_pcs, CDB_ATOM_LARKSPUR_HSSI_TX_PCS, TIS_LARKSPUR_HSSI_TX_PCS_UTIL,
                       TIS_LARKSPUR_HSSI_TX_PCS_UTIL_ENUM, 255)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_tx_pma, CDB_ATOM_LARKSPUR_HSSI_TX_PMA, TIS_LARKSPUR_HSSI_TX_PMA_UTIL,
                       TIS_LARKSPUR_HSSI_TX_PMA_UTIL_ENUM, 258)
TIS_HULM_DEFAULT_VISIT(visit_atom_ggx_hssi_pcie_hip, CDB_ATOM_GGX_HSSI_PCIE_HIP, TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL,
                       TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL_ENUM, 256)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_io_clock_divider, CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER,
                       TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL, TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL_ENUM, 129)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_phy_clkbuf, CDB_ATOM_QUILLSTOKE_PHY_CLKBUF,
                       TIS_QUILLSTOKE_PHY_CLKBUF_UTIL, TIS_QUILLSTOKE_PHY_CLKBUF_UTIL_ENUM, 402)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_phase_detector, CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR,
                       TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL, TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL_ENUM, 130)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_unvm, CDB_ATOM_QUILLSTOKE_UNVM, TIS_QUILLSTOKE_UNVM_UTIL,
                       TIS_QUILLSTOKE_UNVM_UTIL_ENUM, 117)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_adcblock, CDB_ATOM_QUILLSTOKE_ADCBLOCK, TIS_QUILLSTOKE_ADCBLOCK_UTIL,
                       TIS_QUILLSTOKE_ADCBLOCK_UTIL_ENUM, 405)
#undef TIS_HULM_DEFAULT_VISIT

// --- Multiplier --------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_mac_mult(CDB_ATOM_HULM_MAC_MULT* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_HULM_MAC_MULT_UTIL> held_util(tis_create_zeroed<TIS_HULM_MAC_MULT_UTIL>());
    auto* util = held_util.get();
    // Base width 0 marks the 9-bit multiplier. The flag is set before annotate runs, so that its
    // search can tell the two widths apart.
    util->set_is_9b_multiplier(CUT_MAC_UTIL::get_base_width_enum(atom) == 0);
    annotate(atom, held_util.release(), TIS_HULM_MAC_MULT_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(1)),
             {"MAC_MULT", "mac_mult_dtm_node"});
}

// --- Clock uncertainties -----------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::set_clock_uncertainty(CDB_ATOM_OTERM* oterm, std::initializer_list<int> prefix)
{
    // The four values are kept under the prefix followed by the edge, and under the prefix
    // followed by the MIN subtree and the edge.
    auto value = [&](std::initializer_list<int> tail) {
        // The first prefix item names the delay, the rest are steps of the node path, and the tail
        // ends it. The prefix {965, 111, 216} with the tail {170, 61} reads delay 965 at 111, 216,
        // 170, 61, and the six unused slots stay zero. Prefix steps and tail together must fit the
        // ten slots; the longest prefix used here needs five.
        DTM_NODE_ENUM q[10] = {};
        int n = 0;
        for (auto it = prefix.begin() + 1; it != prefix.end(); ++it)
            q[n++] = tis_node_enum(*it);
        for (int e : tail)
            q[n++] = tis_node_enum(e);
        return m_dtm_root_node->get_node_delay(tis_dtm_enum(*prefix.begin()), q[0], q[1], q[2], q[3], q[4], q[5],
                                               q[6], q[7], q[8], q[9]);
    };
    // The order matters: edge 61, edge 60, then the same two under the MIN subtree. The PLL jitter
    // follows the same pattern with its +j, +j, -j, -j, where the first two values are the upper
    // limit and the last two the lower one.
    set_uncertainty_by_oterm(oterm, static_cast<tis_delay_adder_types>(3), value({61}), value({60}),
                             value({MIN_SUBTREE, 61}), value({MIN_SUBTREE, 60}));
}

// --- Logic cell ----------------------------------------------------------------------------------

unsigned long long TIS_HULM_ATOM_CALCULATOR::get_lutmask(CDB_ATOM_HULM_LCELL_COMB* atom) const
{
    // Yields 0 when the combinational output drives nothing and the setting below is off, so cells
    // whose function does not matter can still count as equal although their masks differ.
    const CDB_ATOM_OTERM* combout = atom->get_output_term_by_type(tis_out(CDB_ATOM_HULM_LCELL_COMB::SUM_OUTPUT_PORT));
    bool setting = false;
    // A setting that cannot be read counts as off, whatever the call may have left in the
    // variable.
    if (!m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(96), &setting))
        setting = false;
    if ((combout == nullptr || !combout->has_fanout()) && !setting)
        return 0;
    // When the setting is on, the output term may be missing altogether, and the mask is then
    // taken by port instead.
    const CDB_LUTMASK atom_mask = combout != nullptr
                                      ? atom->get_lutmask_at_oterm(combout)
                                      : atom->get_lutmask(tis_out(CDB_ATOM_HULM_LCELL_COMB::SUM_OUTPUT_PORT));
    // Rewrites the value for the largest number of inputs, so that masks are compared at one width
    // regardless of how many inputs the atom uses.
    CDB_LUTMASK mask;
    mask.set_value(CDB_LUTMASK::max_num_inputs, atom_mask.get_value());
    return mask.get_value();
}

// Fills in what distinguishes one logic cell from another. It must run before the transitions are
// calculated and before the key is formed, since both work from this state.
void TIS_HULM_ATOM_CALCULATOR::set_lcell_comb_state(TIS_HULM_LCELL_COMB_UTIL* util, CDB_ATOM_HULM_LCELL_COMB* atom)
{
    util->set_is_reg_feedback(
        TIS_COMMON_UTIL::is_input_routed_from_atom_type(tis_in(14), atom, static_cast<CDB_ATOM_TYPE>(3)));
    // The chain mode depends on where the fanout is placed when the calculator was created with
    // the chain column check, so two cells with the same mask can still need different trees.
    util->set_output_chain_mode(
        tis_dtm_enum(TIS_COMMON_UTIL::check_chain_column_of_fanout(atom, m_check_chain_column) ? 798 : 638));
    util->set_is_inverting_carry(atom->has_alternating_carry());
    util->set_lutmask(get_lutmask(atom));
}

// Makes a lasting copy of one working subtree; the visit calls it once for the full tree and once
// for the MIN tree, each time with the matching root subtree. The two must belong together, as the
// copy is linked to the one and takes its data from the other.
DTM_NODE* TIS_HULM_ATOM_CALCULATOR::clone_lcell_comb_subtree(DTM_NODE* working, DTM_NODE* root_node)
{
    if (working == nullptr)
        TIS_INTERNAL_ERROR("Can't find the LCELL_COMB timing node");
    DTM_NODE* clone = working->clone(MEM_MANAGER::get_default_segment(), false, false);
    if (clone == nullptr)
        TIS_INTERNAL_ERROR("Can't clone the LCELL_COMB timing node");
    // The conditional nodes of all three kinds are put in place before the second loop adds node
    // data, because that data has to have a node in the clone to go to.
    for (int kind : LCELL_COMB_KINDS)
        clone_link_add_conditional_timing_node(root_node, clone, tis_node_enum(kind), false, true, false);
    for (int kind : LCELL_COMB_KINDS)
        diff_clone_add_node_data(root_node, working, clone, tis_node_enum(kind), false);
    return clone;
}

// Calculates in the shared working copy first and clones only when no equal util is stored. Logic
// cells that resemble an earlier one therefore cost no clone at all. The price is that the working
// copy is dirty until the resync at the end, which both outcomes must reach.
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_lcell_comb(CDB_ATOM_HULM_LCELL_COMB* atom)
{
    check_visit_arguments(atom);
    DTM_NODE* root_node = m_dtm_root_node->get_node(tis_node_enum(LCELL_COMB_NODE));
    if (root_node == nullptr)
        TIS_INTERNAL_ERROR("Can't find the LCELL_COMB timing node");
    // The scrap tree is missing when the root's logic cell has no MIN subtree.
    DTM_NODE* working =
        m_dtm_scrap_root_node != nullptr ? m_dtm_scrap_root_node->get_node(tis_node_enum(LCELL_COMB_NODE)) : nullptr;
    if (working == nullptr)
        TIS_INTERNAL_ERROR("Can't find working copy of the LCELL_COMB timing node");
    DTM_NODE* root_min = m_dtm_root_node->get_node(tis_node_enum(LCELL_COMB_NODE), tis_node_enum(MIN_SUBTREE));
    if (root_min == nullptr)
        TIS_INTERNAL_ERROR("Can't find the MIN LCELL_COMB timing node");
    DTM_NODE* working_min =
        m_dtm_scrap_root_node->get_node(tis_node_enum(LCELL_COMB_NODE), tis_node_enum(MIN_SUBTREE));
    if (working_min == nullptr)
        TIS_INTERNAL_ERROR("Can't find working copy of the MIN LCELL_COMB timing node");

    auto* util = tis_create_zeroed<TIS_HULM_LCELL_COMB_UTIL>(m_manager);
    set_lcell_comb_state(util, atom);
    // MIN first and the full tree second, as in annotate. Here the util points at the shared
    // working copy for the time being, so it must not be stored before that pointer is replaced.
    util->set_dtm_timing_node(working_min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(working);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // The working copy's LUT-input delays, read once for the key and for the equal-util search.
    TIS_HULM_LUT_DELAYS delays;
    // Must come after both calculations, which write the delays, and before the resync, which
    // takes them back to the root's values.
    tis_hulm_read_lut_delays(working, &delays);
    // The key combines the calculated delays with the util's state. It is needed both for the
    // search right below and for filing the util if nothing is found.
    util->set_key(tis_hulm_lcell_comb_key(delays, *util));

    TIS_UTIL* equal = nullptr;
    if (tis_hulm_find_hashed_util(this, device(), util, TIS_HULM_LCELL_COMB_UTIL_ENUM, &equal,
                                  [util, &delays](const TIS_UTIL* stored) {
                                      return tis_hulm_lcell_comb_equals(
                                          *static_cast<const TIS_HULM_LCELL_COMB_UTIL*>(stored), *util, delays);
                                  }))
    {
        // The stored util keeps its own tree, so the atom can be mapped to it although the working
        // copy is about to change. The new util has served its purpose and is freed.
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        delete util;
    }
    else
    {
        // Both copies are taken while the working trees still hold this cell's delays; after the
        // resync they would hold the root's.
        DTM_NODE* clone = clone_lcell_comb_subtree(working, root_node);
        DTM_NODE* clone_min = clone_lcell_comb_subtree(working_min, root_min);
        // Hangs the MIN tree below the main one, which gives the same layout as the trees annotate
        // builds, where MIN is found inside the clone.
        if (!clone->add_node(clone_min))
            TIS_INTERNAL_ERROR("Unable to add MIN DTM branch to node");
        // Replaces the pointer to the working copy. Atoms that match this util later are mapped
        // through this node, so it has to be the lasting clone.
        util->set_dtm_timing_node(clone);
        add_hash_util_and_timing_node(util, TIS_HULM_LCELL_COMB_UTIL_ENUM, clone, atom);
    }
    constexpr std::size_t MARKS_PER_TREE =
        std::size(LCELL_COMB_KINDS) * DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE;
    // The first half of the marks serves the full tree and the second half the MIN tree. The size
    // is the same at every visit, so after the first one this changes nothing and the earlier
    // marks remain, which is what lets unchanged pairs be skipped.
    m_lcell_resync_marks.resize(2 * MARKS_PER_TREE);
    // Runs whether the tree was shared or cloned. Without it the next logic cell would start from
    // this cell's delays instead of the root's.
    resync_lcell_comb_kinds(root_node, working, m_lcell_resync_marks.data());
    resync_lcell_comb_kinds(root_min, working_min, m_lcell_resync_marks.data() + MARKS_PER_TREE);
}

// --- Register ------------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::set_ff_state(TIS_HULM_FF_UTIL* util, CDB_ATOM_HULM_FF* atom)
{
    const int implementation = static_cast<int>(atom->get_physical_implementation());
    switch (implementation)
    {
    case LCELL_FF_IMPLEMENTATION:
    {
        // The starting value, which stands when the data input comes from neither of the two atom
        // types tested below.
        util->set_input_mode(TIS_HULM_FF_INPUT_MODE_COMBOUT);
        if (TIS_COMMON_UTIL::is_input_routed_from_atom_type(tis_in(20), atom, static_cast<CDB_ATOM_TYPE>(3)))
        {
            const CDB_ATOM_NODE* source = TIS_COMMON_UTIL::get_routed_source_atom(tis_in(20), atom);
            int x = -1, y = -1, sub = -1, source_x = -1, source_y = -1, source_sub = -1;
            TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub);
            if (source != nullptr)
                TIS_COMMON_UTIL::get_atom_location(source, &source_x, &source_y, &source_sub);
            // A cascade is accepted only between registers at the same x and y; the sub-location
            // is read but plays no part. A source that cannot be found is treated like one in
            // another place.
            if (source == nullptr || x != source_x || y != source_y)
                TIS_INTERNAL_ERROR("Inter LAB Register cascade is not supported");
            util->set_input_mode(TIS_HULM_FF_INPUT_MODE_REGISTER_CASCADE);
        }
        if (TIS_COMMON_UTIL::is_input_routed_from_atom_type(tis_in(20), atom, static_cast<CDB_ATOM_TYPE>(2)))
        {
            const CDB_ATOM_ITERM* datain = atom->get_input_term_by_type(tis_in(20), 0);
            const CDB_ATOM_OTERM* source = datain != nullptr ? datain->get_source() : nullptr;
            if (source == nullptr)
                TIS_INTERNAL_ERROR("DATAIN of FF is not connected");
            // Output 9 is tested before output 8, so a source term that is used as both counts as
            // the combinational output.
            if (source->is_used_as(tis_out(9)))
                util->set_input_mode(TIS_HULM_FF_INPUT_MODE_COMBOUT);
            else if (source->is_used_as(tis_out(8)))
                util->set_input_mode(TIS_HULM_FF_INPUT_MODE_SUMOUT);
            else
                TIS_INTERNAL_ERROR("Unknown FF source");
        }
        // A register in a logic cell has no I/O type. Setting it to a fixed value keeps it from
        // telling such registers apart in the search.
        util->set_io_type(DTM_NODE_NONE);
        return;
    }
    case 396:
    case 397:
    case 398:
    {
        // Maps 396, 397 and 398 to modes 5, 6 and 7. These have to be the IO_INPUT, IO_OUTPUT and
        // IO_OE modes that visit_atom_hulm_ff switches on, so the enumeration must not be
        // renumbered without changing this offset.
        util->set_input_mode(static_cast<TIS_HULM_FF_INPUT_MODE>(implementation - 391));
        const CDB_ATOM_NODE* pad = m_io_util->get_pad_from_io_ff(atom, true);
        if (pad == nullptr)
            tis_debug_printf("Couldn't find the pad for this FF");
        // A missing pad is only traced, and type 46 is used in its place, so the visit goes on.
        util->set_io_type(tis_node_enum(pad != nullptr ? get_io_side_mode(pad) : 46));
        return;
    }
    default:
        tis_debug_printf("FF Atom (ID: %d) has invalid physical implemenation (%d)", atom->get_id(), implementation);
        TIS_INTERNAL_ERROR("Invalid Physical Implementation of the HULM_FF atom");
    }
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_ff(CDB_ATOM_HULM_FF* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on, and when an equal one is shared.
    std::unique_ptr<TIS_HULM_FF_UTIL> held_util(tis_create_zeroed<TIS_HULM_FF_UTIL>());
    auto* util = held_util.get();
    set_ff_state(util, atom);
    const bool lcell_register = static_cast<int>(atom->get_physical_implementation()) == LCELL_FF_IMPLEMENTATION;
    // The util records the input mode and the I/O type but not the placement. On Quillstoke the
    // flash rule can choose another node for an I/O register with an equal util, so there only
    // logic cell registers share.
    const bool share = tis_hulm_current_family() != QUILLSTOKE_FAMILY || lcell_register;
    TIS_UTIL* equal = nullptr;
    if (util_exist(util, TIS_HULM_FF_UTIL_ENUM, &equal) && share)
    {
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        return;
    }
    if (lcell_register)
    {
        // The search is switched off because it has just been done above, and nothing equal was
        // found.
        annotate(atom, held_util.release(), TIS_HULM_FF_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(97)),
                 {"LCELL_FF", "le_ff_dtm_node"}, false);
        return;
    }
    int b = 0;
    switch (util->get_input_mode())
    {
    case TIS_HULM_FF_INPUT_MODE_IO_INPUT: b = 165; break;
    case TIS_HULM_FF_INPUT_MODE_IO_OUTPUT: b = 166; break;
    case TIS_HULM_FF_INPUT_MODE_IO_OE: b = 167; break;
    default: TIS_INTERNAL_ERROR("Invalid IO mode");
    }
    const DTM_NODE_ENUM e = get_io_enum_to_use_considering_flash(atom, tis_node_enum(8));
    // Prefers the node made for the pad's I/O type. Trees that do not divide this register by type
    // are served by the shorter path below, and if that fails too, annotate reports the missing
    // node.
    DTM_NODE* node = m_dtm_root_node->get_node(e, util->get_io_type(), tis_node_enum(29), tis_node_enum(b));
    if (node == nullptr)
        node = m_dtm_root_node->get_node(e, tis_node_enum(29), tis_node_enum(b));
    annotate(atom, held_util.release(), TIS_HULM_FF_UTIL_ENUM, node,
             {"IO_FF", "io_ff_dtm_node", "io_ff_dtm_node != 0", "io_ff_dtm_node->link_clone(top_level_block_dtm_node)"},
             false);
}

// --- Memory block --------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_ec(CDB_ATOM_HULM_EC* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_HULM_EC_UTIL> held_util(tis_create_zeroed<TIS_HULM_EC_UTIL>());
    auto* util = held_util.get();
    util->set_ec_block_type(TIS_HULM_EC_UTIL::TIS_MEAB);
    TIS_HULM_EC_UTIL::TIS_EC_PHYSICAL_PORT port = TIS_HULM_EC_UTIL::TIS_EC_ILLEGAL_PORT;
    // The physical port matters only in this mode. Other modes keep the illegal port as a fixed
    // value, so memories that differ only in an unused port are not kept apart.
    if (CUT_RAM_UTIL::get_ram_mode(atom, 0).test(4))
    {
        const int physical_port = CUT_RAM_UTIL::get_physical_port(atom);
        port = physical_port == 0   ? TIS_HULM_EC_UTIL::TIS_EC_PORT_A
               : physical_port == 1 ? TIS_HULM_EC_UTIL::TIS_EC_PORT_B
                                    : TIS_HULM_EC_UTIL::TIS_EC_ILLEGAL_PORT;
    }
    util->set_ec_physical_port(port);
    TIS_HULM_EC_UTIL::TIS_EC_RAM_MODE mode = TIS_HULM_EC_UTIL::TIS_EC_ILLEGAL_MODE;
    // The tests run in this order and the first match decides. A mode that fits none stays illegal
    // and is not an error here; it simply becomes part of the util's state.
    if (CUT_RAM_UTIL::ram_mode_is(atom, 0, 1))
        mode = TIS_HULM_EC_UTIL::TIS_EC_READ_ONLY;
    else if (CUT_RAM_UTIL::ram_mode_is(atom, 0, 30))
        mode = TIS_HULM_EC_UTIL::TIS_EC_TRUE_DUAL_PORT;
    else if (CUT_RAM_UTIL::ram_mode_is(atom, 0, 3))
        mode = TIS_HULM_EC_UTIL::TIS_EC_SIMPLE_DUAL_PORT;
    else if (CUT_RAM_UTIL::ram_mode_is(atom, 0, 4))
        mode = TIS_HULM_EC_UTIL::TIS_EC_SINGLE_PORT;
    util->set_ec_mode(mode);
    annotate(atom, held_util.release(), TIS_HULM_EC_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(6), tis_node_enum(79)),
             {"RAM", "ec_dtm_node"});
}

// --- Clock buffer --------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::set_clkbuf_state(TIS_HULM_CLK_BUF_UTIL* util, const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("CLKBUF cannot be NULL");
    // Walks back from the clock input to its driver, and on to the pad only if that driver is an
    // input buffer. A break anywhere in the chain leaves the pad null, which the steps below treat
    // as a clock that does not come straight from a pin.
    const CDB_ATOM_ITERM* inclk = atom->get_input_term_by_type(tis_in(71), 0);
    const CDB_ATOM_OTERM* source = inclk != nullptr ? inclk->get_source() : nullptr;
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
    const CDB_ATOM_NODE* pad =
        driver != nullptr && driver->is_io_ibuf() ? m_io_util->get_pad_from_buffer(driver, true) : nullptr;

    unsigned setting = 0;
    // Without a pad or a readable setting, -1 stands for no delay chain setting, which keeps it
    // distinct from a real setting of 0.
    util->set_pci_delay_chain_setting(
        pad != nullptr && m_cga_interface->get_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &setting)
            ? static_cast<short>(static_cast<std::uint16_t>(setting))
            : static_cast<short>(-1));

    const DEV_PAD* dev_pad = pad != nullptr ? TIS_COMMON_UTIL::get_pad(pad) : nullptr;
    if (dev_pad == nullptr)
    {
        // All three pin fields are given their neutral values here, so clock buffers without a
        // device pad agree in this part of their state.
        util->set_is_source_dqs_pci_pin(false);
        util->set_pin_index(-1);
        util->set_pin_side(DTM_NONE);
        return;
    }
    const auto name_item = static_cast<DEV_PAD_STRING_DATA_ENUM>(4);
    const std::string text = dev_pad->is_valid_string_enum(name_item) ? dev_pad->get_string_data(name_item) : "";
    const bool quillstoke = tis_hulm_current_family() == QUILLSTOKE_FAMILY;
    const std::size_t at = text.find(quillstoke ? "DPCLK" : "DQS");
    // A position past the end of the text reads as a character that means nothing.
    auto char_at = [&](std::size_t offset) {
        return at != std::string::npos && at + offset < text.size() ? text[at + offset] : '\0';
    };
    // The index follows the marker directly in both cases. In "DQS3B" offset 3 gives '3' and
    // offset 4 gives 'B', so the index is 3 and the side 850. For Quillstoke the marker has five
    // characters, and the side letter is 18 characters from its start.
    const char index_char = char_at(quillstoke ? 5 : 3);
    const char side_char = char_at(quillstoke ? 18 : 4);
    // Only 0 to 5 are valid. "DQS7T" gives index -1, and although its side is known, the pin does
    // not count as a source pin below.
    const short index = index_char >= '0' && index_char <= '5' ? static_cast<short>(index_char - '0') : -1;
    int side = 0;
    switch (side_char)
    {
    case 'B': side = 850; break;
    case 'L': side = 682; break;
    case 'R': side = 683; break;
    case 'T': side = 849; break;
    default: break;
    }
    util->set_pin_index(index);
    util->set_pin_side(tis_dtm_enum(side));
    // Both parts must have been recognized. A name without the marker reads as null characters,
    // gives -1 and 0, and so ends up false.
    util->set_is_source_dqs_pci_pin(index != -1 && side != 0);
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_clkbuf(CDB_ATOM_HULM_CLKBUF* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_HULM_CLK_BUF_UTIL> held_util(tis_create_zeroed<TIS_HULM_CLK_BUF_UTIL>());
    auto* util = held_util.get();
    set_clkbuf_state(util, atom);
    annotate(atom, held_util.release(), TIS_HULM_CLK_BUF_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(111)),
             {"CLKBUF", "clkbuf_dtm_node"});
    CDB_ATOM_OTERM* outclk = atom->get_output_term_by_type(tis_out(22), 0);
    if (outclk == nullptr)
        return;
    // Regulated parts keep their uncertainties one level deeper, under node 162. The uncertainty
    // belongs to this atom's output term, so it is set after annotate even when the tree is
    // shared.
    if (tis_hulm_is_regulated_part())
        set_clock_uncertainty(outclk, {965, 111, 162, 216});
    else
        set_clock_uncertainty(outclk, {965, 111, 216});
}

// --- Input buffers -------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::invalid_input_trans_time_message(const TIS_HULM_IO_IBUF_UTIL* util,
                                                                const CDB_ATOM_NODE* pad, int time,
                                                                const char* edge)
{
    const std::string pin = pad != nullptr ? pad->get_instance_name().get_hierarchy_path() : std::string();
    const DEV_IO_STANDARD_ENUM standard = util->get_io_standard();
    // A true differential standard takes no transition time at all, so it gets a message of its
    // own with no accepted range.
    if (SIN_VALUE_UTILS::is_true_differential(standard))
    {
        const char* name = dstr_get_debug_string(standard);
        m_input_transition_time_msgs.push_back(
            tis_create_unsupported_io_std_for_transition_time_msg(pin, name != nullptr ? name : "", time));
        return;
    }
    // Both figures follow from the slew limits in set_io_ibuf_state. With a voltage of 3300 the
    // accepted value is 2640, where the slew is 1.0, and a tenth of it, 264, is where the slew
    // reaches its limit of 10.
    const double accepted = get_io_voltage(standard) * 0.8;
    m_input_transition_time_msgs.push_back(tis_create_input_transition_time_too_small_msg(
        pin, static_cast<int>(accepted / 10), static_cast<int>(accepted), time, edge));
}

void TIS_HULM_ATOM_CALCULATOR::set_io_ibuf_state(TIS_HULM_IO_IBUF_UTIL* util, CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_NODE* pad = m_io_util->get_pad_from_buffer(atom, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("pad_node != 0");
    const DEV_IO_STANDARD_ENUM standard = get_accepted_io_standard(pad);
    // Asking for the standard may have refused the setting. The util is then left unfinished, and
    // visit_io_ibuf must check for the refusal before using it.
    if (m_setting_refused)
        return;
    // Must be set before the slew rates are worked out, because invalid_input_trans_time_message
    // reads the standard back from the util.
    util->set_io_standard(standard);
    util->set_pin_delay(TIS_COMMON_UTIL::get_pin_delay(pad));
    util->set_io_type(tis_node_enum(get_io_mode(pad)));
    const int family = tis_hulm_current_family();
    const bool transition_time_family = family == 14 || family == 53;

    // These two standards keep the default slew of 1.0, and assigned transition times are neither
    // read nor reported for them.
    if (standard == 0 || standard == 1)
    {
        util->set_rise_input_slew_rate(1.0f);
        util->set_fall_input_slew_rate(1.0f);
        if (transition_time_family)
        {
            util->set_input_rise_delay(2147483647);
            util->set_input_fall_delay(2147483647);
        }
        else
            util->get_input_timing_results(atom);
        return;
    }

    const int voltage = get_io_voltage(standard);
    const bool true_differential = SIN_VALUE_UTILS::is_true_differential(standard);
    auto slew_of = [&](int time, const char* edge) {
        // DTM_ILLEGAL_DELAY means that no time was assigned and is passed over silently. Other
        // values below 1 are reported. Returning here also keeps a zero out of the division below.
        if (time < 1)
        {
            if (time != DTM_ILLEGAL_DELAY)
                invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        if (true_differential)
        {
            invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        // The slew is 80 percent of the voltage divided by the time. With 3300, a time of 1320
        // gives 2.0 and is used, while a time of 200 gives 13.2, which is above 10, so it is
        // reported and replaced by 1.0.
        const double slew = voltage * 0.8 / time;
        // A standard without a voltage gives no slew above 0: out of range like a steep one.
        if (slew > 10.0 || !(slew > 0.0))
        {
            invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        return static_cast<float>(slew);
    };
    util->set_rise_input_slew_rate(slew_of(CUT_ATOM_IO::get_io_input_transition_time(pad, true), "rise"));
    util->set_fall_input_slew_rate(slew_of(CUT_ATOM_IO::get_io_input_transition_time(pad, false), "fall"));
    util->set_is_hssi_differential(CUT_CDR_UTIL::is_hssi_differential_pin(pad, nullptr) ||
                                   CUT_ATOM_IO::is_hssi_only_io_standard(standard));
    if (!transition_time_family && !util->get_is_hssi_differential())
        util->get_input_timing_results(atom);
}

void TIS_HULM_ATOM_CALCULATOR::visit_io_ibuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_HULM_IO_IBUF_UTIL>();
    // The manager is set first because filling in the state already calls the util's own timing
    // functions.
    util->set_manager(m_manager);
    set_io_ibuf_state(util, atom);
    // The util is still a bare pointer at this point and goes along with the call. After a refusal
    // the visit ends before any lookup or uncertainty is made from the unfinished state.
    if (take_refused_setting(util))
        return;
    DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(8), util->get_io_type());
    annotate(atom, util, TIS_HULM_IO_IBUF_UTIL_ENUM, node,
             {"IO_IBUF", "io_ibuf_dtm_node", "io_ibuf_dtm_node != 0",
              "io_ibuf_dtm_node->link_clone(top_level_block_dtm_node)"});
    if (CDB_ATOM_OTERM* out = atom->get_output_term_by_type(tis_out(114), 0))
        set_clock_uncertainty(out, {965, 8, 165, 216});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_io_ibuf(CDB_ATOM_HULM_IO_IBUF* atom)
{
    visit_io_ibuf(atom);
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_io_ibuf(CDB_ATOM_QUILLSTOKE_IO_IBUF* atom)
{
    visit_io_ibuf(atom);
}

// --- Output buffer -------------------------------------------------------------------------------

namespace
{
// An output load in picofarads as the util keeps it: `fallback` when none is assigned.
int output_load_or(double load, int fallback)
{
    // -1 means that no load was assigned. It is tested before the range check, so it is never
    // taken for a real load.
    if (load == -1)
        return fallback;
    // Converting a double that does not fit an int is undefined in C++, so such loads are limited
    // to the ends of the range. The negated test also catches NaN, which becomes INT_MIN. A normal
    // load is cut to whole picofarads, so 12.7 gives 12.
    if (!(load >= static_cast<double>(INT_MIN) && load <= static_cast<double>(INT_MAX)))
        return load > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(load);
}
}  // namespace

// Finds the pad from the connected output and gathers what the output delay depends on. After a
// refused setting it returns with the util incomplete, and the visit has to drop it.
void TIS_HULM_ATOM_CALCULATOR::set_io_obuf_state(TIS_HULM_IO_OBUF_UTIL* util, CDB_ATOM_NODE* atom)
{
    // Output 114 is preferred, and 115 is used only if the first is missing or unconnected. One of
    // them must lead to an I/O pad by its first fanout.
    const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(tis_out(114), 0);
    if (out == nullptr || !out->is_connected())
    {
        out = atom->get_output_term_by_type(tis_out(115), 0);
        if (out == nullptr || !out->is_connected())
            TIS_INTERNAL_ERROR("Invalid connectivity of the IO_OBUF");
    }
    const CDB_ATOM_ITERM* pad_iterm = out->get_first_fanout();
    if (pad_iterm == nullptr)
        TIS_INTERNAL_ERROR("pad_node_iterm != 0");
    CDB_ATOM_NODE* pad = pad_iterm->get_my_node();
    if (pad == nullptr || !pad->is_io_pad())
        TIS_INTERNAL_ERROR("Invalid connectivity of the IO_OBUF");

    const CDB_ATOM_ITERM* oe = atom->get_input_term_by_type(tis_in(22), 0);
    // All three conditions are needed: a port may be present, or even marked as connected, without
    // having a source.
    util->set_oe_port_connected(oe != nullptr && oe->is_connected() && oe->get_source() != nullptr);

    // All three settings are requested before the refusal is checked, so one visit can examine
    // each of them and still stop before anything is stored.
    const DEV_IO_STANDARD_ENUM standard = get_accepted_io_standard(pad);
    const DEV_CURRENT_STRENGTH_ENUM strength = get_accepted_current_strength(pad, m_io_util);
    const DEV_OCT_IMPEDANCE_MATCHING_ENUM oct = get_accepted_oct(atom);
    if (m_setting_refused)
        return;
    util->set_io_standard(standard);
    util->set_drive_strength(strength);
    util->set_oct(oct);
    util->set_pin_delay(TIS_COMMON_UTIL::get_pin_delay(pad));
    util->set_io_type(tis_node_enum(get_io_mode(pad)));

    // Standard 1 has no loads here, so its load fields keep the zeros the util was created with.
    if (standard != 1)
    {
        const double report_load = SIN_VALUE_UTILS::get_io_output_load(pad);
        const double fmax_load = SIN_VALUE_UTILS::get_io_output_load_for_fmax_derating(pad);
        // A load assigned on the pad itself only leads to a message, collected for
        // post_all_messages. The loads the util uses come from the two calls above.
        if (CUT_ATOM_IO::get_io_output_load(pad) != -1)
            m_output_pin_load_msgs.push_back(
                tis_create_output_pin_load_ignored_on_pin_msg(pad->get_instance_name().get_hierarchy_path()));
        const int fallback = CUT_ATOM_IO::get_io_std_reporting_default_output_load(standard);
        util->set_report_output_load(output_load_or(report_load, fallback));
        util->set_report_output_load_for_fmax_derating(output_load_or(fmax_load, fallback));
        util->set_measured_output_load(TIS_EXPORT_UTIL().get_io_std_measurement_default_output_load(standard));
    }

    unsigned setting = 0;
    // Unlike the clock buffer's delay chain, both output delay chains must be readable; a failure
    // is an internal error and not a default.
    if (!m_cga_interface->get_uint_data(pad, CGA_UINT_TCO_DELAY_CHAIN, &setting))
        TIS_INTERNAL_ERROR("cga_interface->get_uint_data(pad_node, CGA_UINT_TCO_DELAY_CHAIN, &delay_setting)");
    util->set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, static_cast<int>(setting));
    if (!m_cga_interface->get_uint_data(pad, CGA_UINT_TCOE_DELAY_CHAIN, &setting))
        TIS_INTERNAL_ERROR("cga_interface->get_uint_data(pad_node, CGA_UINT_TCOE_DELAY_CHAIN, &delay_setting)");
    util->set_delay_chain_setting(CGA_UINT_TCOE_DELAY_CHAIN, static_cast<int>(setting));

    util->set_reg_used_in_io_decoder_out_path(CUT_ATOM_IO::get_out_reg_from_obuf(atom) != nullptr);
    util->set_reg_used_in_io_decoder_oe_path(CUT_ATOM_IO::get_oe_reg_from_obuf(atom) != nullptr);
    // Comes last because the simulation runs on the util and needs the standard, strength, loads
    // and delay chains set above.
    util->conduct_aiot_simulations(atom);
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_io_obuf(CDB_ATOM_HULM_IO_OBUF* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on, and by a refused setting.
    std::unique_ptr<TIS_HULM_IO_OBUF_UTIL> held_util(tis_create_zeroed<TIS_HULM_IO_OBUF_UTIL>());
    auto* util = held_util.get();
    util->set_manager(m_manager);
    set_io_obuf_state(util, atom);
    // Passes null because the holder still owns the util and frees it on return; the input buffer
    // visit, which has no holder, passes its util instead.
    if (take_refused_setting(nullptr))
        return;
    DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(8), util->get_io_type());
    annotate(atom, held_util.release(), TIS_HULM_IO_OBUF_UTIL_ENUM, node,
             {"IO_OBUF", "io_obuf_dtm_node", "io_obuf_dtm_node != 0",
              "io_obuf_dtm_node->link_clone(top_level_block_dtm_node)"});
    if (CDB_ATOM_OTERM* out = atom->get_output_term_by_type(tis_out(114), 0))
        set_clock_uncertainty(out, {965, 8, 166, 216});
    // The second output gets the same uncertainty, but only when it is connected. The first one
    // gets it whenever the term exists.
    CDB_ATOM_OTERM* bar = atom->get_output_term_by_type(tis_out(115), 0);
    if (bar != nullptr && bar->is_connected())
        set_clock_uncertainty(bar, {965, 8, 166, 216});
}

// --- DDIO ----------------------------------------------------------------------------------------

template <class UTIL>
void TIS_HULM_ATOM_CALCULATOR::visit_ddio(CDB_ATOM_NODE* atom, TIS_HULM_UTIL_TYPE type, int register_node,
                                          bool flash_rule, const char* block, const char* no_pad_trace)
{
    // Common to the output and output-enable registers of both families; `register_node` is 166
    // for the one and 167 for the other. With `flash_rule` set, an atom across from the flash
    // region is looked up under 404 instead of 172.
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<UTIL> held_util(tis_create_zeroed<UTIL>());
    auto* util = held_util.get();
    const CDB_ATOM_NODE* pad = m_io_util->get_pad_from_ddio(atom, true);
    if (pad == nullptr)
        tis_debug_printf("%s", no_pad_trace);
    util->set_io_type(tis_node_enum(pad != nullptr ? get_io_side_mode(pad) : 46));
    const DTM_NODE_ENUM e = flash_rule ? get_io_enum_to_use_considering_flash(atom, tis_node_enum(172))
                                       : tis_node_enum(172);
    DTM_NODE* node = m_dtm_root_node->get_node(e, util->get_io_type(), tis_node_enum(register_node));
    // Falls back to the node without an I/O type when the tree has no separate one for this side.
    if (node == nullptr)
        node = m_dtm_root_node->get_node(e, tis_node_enum(register_node));
    const bool out = register_node == 166;
    annotate(atom, held_util.release(), type, node, {block, out ? "ddio_out_node" : "ddio_oe_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_ddio_out(CDB_ATOM_HULM_DDIO_OUT* atom)
{
    visit_ddio<TIS_HULM_DDIO_OUT_UTIL>(atom, TIS_HULM_DDIO_OUT_UTIL_ENUM, 166, true, "DDIO_OUT",
                                       "Couldn't find the pad for this DDIO_OUT");
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_ddio_oe(CDB_ATOM_HULM_DDIO_OE* atom)
{
    visit_ddio<TIS_HULM_DDIO_OE_UTIL>(atom, TIS_HULM_DDIO_OE_UTIL_ENUM, 167, true, "DDIO_OE",
                                      "Couldn't find the pad for this DDIO_OE");
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_ddio_oe(CDB_ATOM_QUILLSTOKE_DDIO_OE* atom)
{
    visit_ddio<TIS_QUILLSTOKE_DDIO_OE_UTIL>(atom, TIS_QUILLSTOKE_DDIO_OE_UTIL_ENUM, 167, true, "DDIO_OE",
                                            "Couldn't find the pad for this DDIO_OE");
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_ddio_out(CDB_ATOM_QUILLSTOKE_DDIO_OUT* atom)
{
    // The flash rule is off for this block, so node 172 is used wherever the atom is placed.
    visit_ddio<TIS_QUILLSTOKE_DDIO_OUT_UTIL>(atom, TIS_QUILLSTOKE_DDIO_OUT_UTIL_ENUM, 166, false, "DDIO_OUT",
                                             "Couldn't find the pad for this DDIO_OUT");
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_ddio_in(CDB_ATOM_QUILLSTOKE_DDIO_IN* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_QUILLSTOKE_DDIO_IN_UTIL> held_util(tis_create_zeroed<TIS_QUILLSTOKE_DDIO_IN_UTIL>());
    auto* util = held_util.get();
    util->set_ddio_in_for_half_cycle_transfer(false);
    const CDB_ATOM_ITERM* datain = atom->get_input_term_by_type(tis_in(7), 0);
    std::vector<CDB_RE_TYPE> types;
    // The flag is set only when exactly three routing elements were found and they have these
    // types in this order, counted back from the data input. The size is tested first, so the
    // three accesses stay within the vector. An unrouted atom keeps the flag false.
    if (datain != nullptr && atom->get_routing_element() != nullptr &&
        get_driving_re_types_from_iterm(datain, 3, &types) && types.size() == 3 && types[0] == 547 &&
        types[1] == 810 && types[2] == 2225)
        util->set_ddio_in_for_half_cycle_transfer(true);
    // The search is off, so each of these atoms receives a tree of its own, even when another has
    // the same flag.
    annotate(atom, held_util.release(), TIS_QUILLSTOKE_DDIO_IN_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(165)),
             {"DDIO_IN", "ddio_in_node"}, false);
}

// --- PLLs ----------------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::set_pll_operation_mode(TIS_HULM_PLL_UTIL* util, const CDB_ATOM_NODE* atom)
{
    util->set_operation_mode(m_pll_util->get_pll_operation_mode(atom));
    // A post scale of 1 divides nothing, so the divider counts as used from 2 upwards.
    util->set_use_vco_post_divider(CUT_PLL_UTIL::get_real_internal_parameters(atom).get_vco_post_scale() > 1);
}

void TIS_HULM_ATOM_CALCULATOR::set_pll_eng_delay_chain(TIS_HULM_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    // Five clock outputs fill entries 14 to 18, each from the setting of the counter that drives
    // it. If output 2 uses counter 13, setting 167 is read and stored in entry 16. A counter
    // outside 10 to 19, or a setting the block does not have, stores 0.
    for (int k = 0; k < 5; ++k)
    {
        const int counter = parameters.get_clk_counter(22, k);
        int value = 0;
        if (counter >= 10 && counter <= 19)
        {
            const auto setting = static_cast<CGA_INT_DATA_ENUM>(164 + (counter - 10));
            if (!m_cga_interface->get_int_data(atom, setting, &value))
            {
                value = 0;
                tis_debug_printf("CGA enum %s not valid for PLL block yet", astr_get_user_string(setting));
            }
        }
        util->set_eng_delay_chain_bit_setting(14 + k, static_cast<short>(value));
    }
    const struct
    {
        int entry;
        int setting;
    } direct[] = {{6, 162}, {7, 163}, {0, 146}, {1, 147}};
    // These entries do not depend on the counters and are read directly; a setting that cannot be
    // read is stored as 0.
    for (const auto& d : direct)
    {
        int value = 0;
        if (!m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(d.setting), &value))
            value = 0;
        util->set_eng_delay_chain_bit_setting(d.entry, static_cast<short>(value));
    }
    std::map<CGA_INT_DATA_ENUM, int> settings;
    const TIS_PLL_UTIL* pll_util = m_model2_pll_util != nullptr ? m_model2_pll_util : m_pll_util;
    // Relies on the block type and operation mode already being in the util, so callers must set
    // both first. The settings returned here are written last and replace what the loops above put
    // into the same entries.
    pll_util->get_pll_delay_chain_settings_vector(&settings, atom, util->get_block_type(), util->get_operation_mode());
    for (const auto& [setting, value] : settings)
    {
        const int index = TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(setting);
        // A setting with no matching entry is traced and skipped. Any other index outside the
        // array is an internal error, because the write below would miss the array.
        if (index == -1)
        {
            tis_debug_printf("Don't know how to set %s in TIS", astr_get_user_string(setting));
            continue;
        }
        tis_debug_printf("TIS setting %s to %d", astr_get_user_string(setting), value);
        if (index < 0 || index >= TIS_PLL_ENG_DELAY_CHAIN_MAX)
            TIS_INTERNAL_ERROR("PLL engineering delay chain index out of range");
        util->set_eng_delay_chain_bit_setting(index, static_cast<short>(value));
    }
}

void TIS_HULM_ATOM_CALCULATOR::set_larkspur_pll_state(TIS_HULM_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != 0");
    // The block type and operation mode come before the delay chains, which are looked up by both.
    util->set_block_type(m_pll_util->get_pll_block_type(atom));
    set_pll_operation_mode(util, atom);
    set_pll_eng_delay_chain(util, atom);
    int feedback = 0;
    util->set_is_cpri_feedback(m_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(34), &feedback) &&
                               feedback == 17);
    // Without this feedback mode the PLL, channel and quad indexes keep their zeros, so PLLs that
    // differ only in placement do not differ in these fields.
    if (!util->get_is_cpri_feedback())
        return;
    // A PLL that has not been placed has no name to take a number from and counts as number 1.
    util->set_pll_index(atom->get_location_index() == -1 ? 1
                                                          : TIS_COMMON_UTIL::get_pll_number_from_name(
                                                                static_cast<unsigned>(atom->get_location_index())));
    const CDB_ATOM_ITERM* input = atom->get_input_term_by_type(tis_in(57), 0);
    const CDB_ATOM_OTERM* source = input != nullptr ? input->get_source() : nullptr;
    const int b = source != nullptr ? source->get_my_node()->get_location_index() : -1;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    int channel = 0;
    int quad = 0;
    if (die != nullptr && b != -1)
    {
        if (!die->get_int_data(static_cast<unsigned>(b), static_cast<DEV_DIE_INFO_INT_DATA_ENUM>(14), &channel))
            channel = 0;
        const DYGR_DIE_INFO* graph = die->get_dygr_die_info();
        const int parent =
            graph != nullptr ? graph->get_place_info()->get_parent_global_id(static_cast<unsigned>(b)) : -1;
        const DYGR_SUBBLOCK_INFO* block =
            parent != -1 ? graph->get_place_info()->get_subblock_info(static_cast<unsigned>(parent)) : nullptr;
        // The quad number is read only if the parent of the source's location really is a quad
        // element. A missing parent, another element type or a failed read all give 0.
        if (block == nullptr || block->get_element_type() != HSSI_QUAD_ELEMENT ||
            !die->get_int_data(static_cast<unsigned>(parent), static_cast<DEV_DIE_INFO_INT_DATA_ENUM>(15), &quad))
            quad = 0;
    }
    util->set_channel_index(channel);
    util->set_quad_index(quad);
}

// Does for PLLs what annotate does for other blocks, but must also set the feedback tree for each
// calculation. It takes ownership of `util`, which is either deleted in favour of an equal one or
// stored.
void TIS_HULM_ATOM_CALCULATOR::annotate_atom_hulm_style_pll(TIS_HULM_PLL_UTIL* util, CDB_ATOM_NODE* atom)
{
    TIS_UTIL* equal = nullptr;
    if (util_exist(util, TIS_HULM_PLL_UTIL_ENUM, &equal))
    {
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        delete util;
    }
    else
    {
        const DTM_NODE_ENUM block =
            TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(util->get_block_type());
        DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(24), block);
        if (node == nullptr)
            TIS_INTERNAL_ERROR("Can't find the PLL timing node");
        DTM_NODE* clone = node->clone(MEM_MANAGER::get_default_segment(), true, false);
        if (clone == nullptr)
            TIS_INTERNAL_ERROR("Can't clone the PLL timing tree");
        if (!clone->link_clone(node))
            TIS_INTERNAL_ERROR("pll_dtm_node->link_clone(temp_node)");
        DTM_NODE* min = clone->get_node(tis_node_enum(MIN_SUBTREE));
        if (min == nullptr)
            TIS_INTERNAL_ERROR("Can't find the PLL MIN timing tree");
        // The two calculations are crossed: MIN delays are worked out with the full tree as
        // feedback, and the full tree with MIN as feedback. The full clone comes second so that
        // the util ends up pointing at it, which later sharing depends on.
        util->set_dtm_timing_node(min);
        util->set_fb_dtm_timing_node(clone);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        util->set_dtm_timing_node(clone);
        util->set_fb_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        add_util_and_timing_node(util, TIS_HULM_PLL_UTIL_ENUM, clone, atom);
    }
    // Done for shared trees as well, because the jitter belongs to this atom's own clock inputs
    // and not to the util.
    set_pll_input_clock_jitter(atom);
}

void TIS_HULM_ATOM_CALCULATOR::set_pll_input_clock_jitter(CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS parameters = CUT_PLL_UTIL::get_real_internal_parameters(atom);
    const double n = CUT_PLL_UTIL::get_counter_total_count(parameters, 20);
    const int period = CUT_PLL_UTIL::get_nominal_vco_period(atom, DTM_ILLEGAL_DELAY);
    // Without a nominal VCO period there is no frequency to derive the jitter from.
    if (period <= 0)
        return;
    // A period of 1000 gives a frequency of 1000. The division is reached only with a positive
    // period, thanks to the test above.
    float frequency = 1000000.0f / static_cast<float>(period);
    if (CUT_PLL_UTIL::is_vco_post_scale_supported(atom))
        frequency *= static_cast<float>(parameters.get_vco_post_scale());
    // With n = 1 and a frequency of 1000 the bracket is 36.6995, times 1.3 is 47.71, plus 15 and
    // halved is 31.35, so j becomes 31. On a regulated part the factor 3.3 makes it 103.47, and j
    // is 103.
    double jitter = ((0.7675 * n - 0.013 * n * n + 35.945) * 1300 / frequency + 15) * 0.5;
    if (tis_hulm_is_regulated_part())
        jitter *= 3.3;
    // Outside 0 .. 2^31 - 1 (a large N turns the fit negative) the value is no jitter.
    if (!(jitter >= 0.0 && jitter < 2147483648.0))
        return;
    const int j = static_cast<int>(jitter);
    const int inputs = CUT_PLL_UTIL::get_num_of_inclk(atom);
    for (int i = 0; i < inputs; ++i)
    {
        CDB_ATOM_ITERM* inclk = atom->get_input_term_by_type(tis_in(7), i);
        // Every connected clock input gets the same symmetric uncertainty, and unconnected ones
        // are passed over.
        if (inclk != nullptr && inclk->is_connected())
            set_uncertainty_by_iterm(inclk, static_cast<tis_delay_adder_types>(3), j, j, -j, -j);
    }
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_pll(CDB_ATOM_HULM_PLL* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_HULM_PLL_UTIL>();
    // The block type is fixed for this atom. It has to be set before the delay chains, which read
    // it back from the util.
    util->set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(2));
    set_pll_operation_mode(util, atom);
    set_pll_eng_delay_chain(util, atom);
    annotate_atom_hulm_style_pll(util, atom);
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_pll(CDB_ATOM_LARKSPUR_PLL* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_HULM_PLL_UTIL>();
    // Sets the block type from the atom itself and adds the feedback details, after which both PLL
    // visits follow the same path.
    set_larkspur_pll_state(util, atom);
    annotate_atom_hulm_style_pll(util, atom);
}
