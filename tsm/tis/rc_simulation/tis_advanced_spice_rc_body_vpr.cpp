// RC simulation body: delays of the fitter's single-net timing trees.  A tree of
// s_tim_delay_tree_node records becomes a routing delay tree, is annotated, and every record
// gets the rise, fall, minimum and maximum delays summed from the root.
#include "tis_advanced_spice_rc_body.h"

#include <memory>

#include "dbs_translator.h"
#include "dev_data_record.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "tim_delay_tree.h"
#include "tis_common.h"
#include "tis_delay_map.h"
#include "tis_dump_file.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_manager_impl.h"

namespace
{
constexpr DEV_ELEMENT_DESC_INT_DATA_ENUM ELEMENT_RE_TYPE = static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14);
constexpr DEV_ELEMENT_DESC_BOOL_DATA_ENUM ELEMENT_IS_TERMINAL = static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(2);
constexpr DEV_ELEMENT_DESC_BOOL_DATA_ENUM ELEMENT_IS_MULTI_PURPOSE = static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(29);
constexpr int ELEMENT_MAX = 2717;
constexpr int NO_OUTPUT_PORT = 15141;
constexpr int NO_INPUT_PORT = 14177;
const char* const SEPARATOR = "\n------------------------------------------------\n\n";

// The element description of a record's gid, or of its element type for a multi-purpose element.
const DEV_ELEMENT_DESC* element_description(const s_tim_delay_tree_node* vpr_node, bool dump)
{
    // A gid whose description already carries a routing element type is answered from the die info
    // alone. Otherwise the multi-purpose flag must be both present and set, because only then does
    // the record's own elem_type choose the description.
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0 && device->get_die_info() != 0);
    const DEV_ELEMENT_DESC* elem_desc = device->get_die_info()->get_element_desc(vpr_node->gid);
    TIS_ASSERT(elem_desc != 0);
    if (elem_desc->is_valid_int_enum(ELEMENT_RE_TYPE))
        return elem_desc;
    if (!(elem_desc->is_valid_bool_enum(ELEMENT_IS_MULTI_PURPOSE) && elem_desc->get_bool_data(ELEMENT_IS_MULTI_PURPOSE)))
        TIS_INTERNAL_ERROR("elem_desc->is_valid_bool_enum(DEV_ELEMENT_DESC_BOOL_IS_MULTI_PURPOSE) && "
                           "elem_desc->get_bool_data(DEV_ELEMENT_DESC_BOOL_IS_MULTI_PURPOSE)");
    // ELEMENT_MAX cannot select a basic-info entry, so it is reported before the lookup. The dump
    // flag changes only the text of the message.
    if (static_cast<int>(vpr_node->elem_type) == ELEMENT_MAX)
    {
        if (dump)
            TIS_INTERNAL_ERROR("vpr_tree->elem_type != DEV_ELEMENT_MAX");
        TIS_INTERNAL_ERROR("vpr_node->elem_type != DEV_ELEMENT_MAX");
    }
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    TIS_ASSERT(basic_info != 0);
    elem_desc = basic_info->get_element_by_enum(vpr_node->elem_type);
    TIS_ASSERT(elem_desc != 0);
    return elem_desc;
}

CDB_RE_TYPE re_type_of(const DEV_ELEMENT_DESC* elem_desc)
{
    return static_cast<CDB_RE_TYPE>(elem_desc->get_int_data(ELEMENT_RE_TYPE));
}
}  // namespace

// Converts the record and then, by recursion, its children, giving one node per record. The caller
// owns the returned node, and the source records are only read.
TIS_RE_DELAY_TREE_NODE* TIS_ADVANCED_SPICE_RC_BODY::convert_vpr_delay_tree_to_re_delay_tree(
    s_tim_delay_tree_node* vpr_node)
{
    // Checked first because the gid is the key for both the description and the location lookups
    // below.
    if (vpr_node->gid == static_cast<std::uint32_t>(DEV_ILLEGAL_GLOBAL_ID))
        TIS_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
    const DEV_ELEMENT_DESC* elem_desc = element_description(vpr_node, false);
    // The flag is read only if the description has it, so an element without the flag counts as
    // non-terminal.
    const bool terminal =
        elem_desc->is_valid_bool_enum(ELEMENT_IS_TERMINAL) && elem_desc->get_bool_data(ELEMENT_IS_TERMINAL);

    // The unique_ptr keeps the node owned while the children are converted, so an exception from a
    // deeper call does not leak it. Ownership passes to the caller at release().
    std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> node(
        new TIS_FPGA_RE_DELAY_TREE_NODE(vpr_node->gid, re_type_of(elem_desc), m_info_manager, nullptr));
    node->set_iterm_type(vpr_node->iterm_type);
    node->set_iterm_literal_idx(vpr_node->iterm_literal_idx);

    // Stays 0 when the device has no valid sub-location component or the gid has no location.
    int sub_loc = 0;
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    DEV_LOCATION location;
    const int component = device->get_basic_info()->get_int_data(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT);
    if (DEV_LOCATION::is_valid_component(component) && device->get_die_info()->get_location(vpr_node->gid, location))
        sub_loc = location.get_data(static_cast<DEV_LOCATION_ENUM>(component));
    node->set_sub_loc(sub_loc);

    // The child count decides a terminal's role: with one child it is a source, with none a
    // destination. A non-terminal leaf is accepted as a destination only when partial paths are in
    // use, and a non-terminal with children gets neither mark.
    if (terminal)
    {
        if (vpr_node->num_children > 0)
            node->set_as_src();
        else
            node->set_as_dest();
    }
    else if (vpr_node->num_children == 0)
    {
        if (!tis_rc_build_using_partial_paths())
            TIS_INTERNAL_ERROR("vpr_node->num_children >= 1");
        node->set_as_dest();
    }
    node->set_oterm_type(vpr_node->oterm_type);
    node->set_iterm_type(vpr_node->iterm_type);
    for (std::uint32_t i = 0; i < vpr_node->num_children; ++i)
        node->add_child(convert_vpr_delay_tree_to_re_delay_tree(vpr_node->children[i]));
    return node.release();
}

// Works in three steps: convert the records to a routing tree, let annotate_delay_tree() compute
// delays, then copy the sums back into the records. With fewer than two threads the work uses the
// object's shared containers; otherwise everything mutable that is handed to the calculation is
// local to this call.
void TIS_ADVANCED_SPICE_RC_BODY::annotate_vpr_delay_tree(s_tim_delay_tree_node* vpr_root)
{
    QTL_ZOFSTREAM load_dump;
    if (tis_rc_dump_loading())
    {
        if (m_thread_count > 1)
            tis_debug_printf("[annotate_vpr_delay_tree] Cannot generate annotated_vpr_delay_tree.load_dump because "
                             "parallel mode is enabled");
        else
        {
            if (tis_open_dump_file(load_dump, "annotated_vpr_delay_tree.load_dump", true))
                set_load_dumping_info(true, &load_dump);
        }
    }

    // Must outlive both the annotation and the copy back, which walk it beside the records.
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> tree(convert_vpr_delay_tree_to_re_delay_tree(vpr_root));
    if (m_thread_count < 2)
    {
        TIS_ASSERT(m_transient_node_container != 0);
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = m_transient_node_container->take(tree.get());
        // No map is passed here, and the copy back below also gets a null map, which makes it read
        // the manager's m_re_delays.
        annotate_delay_tree(tree.get(), nullptr, record, m_transient_node_container, m_waveform_free_list, nullptr,
                            m_loading_info, nullptr, nullptr);
        m_transient_node_container->give_back(record, m_waveform_free_list);
        annotate_delays_to_vpr_delay_tree(tree.get(), vpr_root, true, 0, 0, 0, 0, nullptr);
    }
    else
    {
        NLSPC_CIRCUIT circuit;
        // A record made without a node acts as the head of a private free chain. The first take()
        // finds it empty and allocates; give_back() links the record behind the head, so the
        // pool's destructor deletes it.
        TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
        NLSPC_WAVE_POINT_LIST free_list;
        TIS_ADVANCED_LOADING_INFO loading_info;
        TIS_DELAY_MAP map;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = pool.take(tree.get());
        annotate_delay_tree(tree.get(), nullptr, record, &pool, &free_list, &circuit, &loading_info, nullptr, &map);
        pool.give_back(record, &free_list);
        // The same local map that annotate_delay_tree() received is read here, so the sums come
        // from this call's delays and not from m_re_delays.
        annotate_delays_to_vpr_delay_tree(tree.get(), vpr_root, true, 0, 0, 0, 0, &map);
        map.clear();
    }
    if (m_dump_annotated_vpr_trees && m_thread_count < 2)
    {
        tree->append_to_file("annotated_delay_tree_from_vpr.dump");
        dump_vpr_delay_tree_to_file(vpr_root, "annotated_vpr_delay_tree.dump");
    }
    tree.reset();
    // Dumping was given the address of the local stream, so it is switched off before the stream
    // is closed and goes out of scope.
    if (load_dump.is_open())
    {
        load_dump << SEPARATOR;
        set_load_dumping_info(false, nullptr);
        tis_close_dump_file(load_dump);
    }
}

// Walks both trees in step from the root, adding each node's own delay to the parent's sum. For
// example, a parent max rise of 1.5 and an own rise of 0.5 store 2.0, which is then passed to the
// children as their parent sum.
void TIS_ADVANCED_SPICE_RC_BODY::annotate_delays_to_vpr_delay_tree(TIS_RE_DELAY_TREE_NODE* node,
                                                                   s_tim_delay_tree_node* vpr_node, bool is_root,
                                                                   float max_rise, float max_fall, float min_rise,
                                                                   float min_fall, TIS_DELAY_MAP* map)
{
    float own[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool missing = false;
    // The root has no lookup: its own delays stay 0, and with the zeros passed by the caller its
    // four sums are 0.
    if (!is_root)
    {
        // The cast to unsigned turns a negative port type into a large number, so this one
        // comparison rejects both ends of the range.
        if (static_cast<unsigned>(node->get_iterm_type()) > TIS_MAX_PORT_KEY)
            TIS_INTERNAL_ERROR("port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1");
        const TIS_DELAY_MAP* source = map != nullptr ? map : &m_tis_manager->m_re_delays;
        TIS_DELAY_WRAPPER delays;
        if (source->get_delay_by_gid(node->get_gid(), node->get_iterm_type(), node->get_physical_port(),
                                     node->get_iterm_literal_idx(), TIS_BASE_DELAY, delays))
        {
            own[0] = delays.m_rise_delay;
            own[1] = delays.m_fall_delay;
            own[2] = delays.m_min_rise_delay;
            own[3] = delays.m_min_fall_delay;
        }
        else
            missing = true;
    }
    // A missing delay makes the record's value the marker itself, and the marker is handed on:
    // adding the parent's sum to it would give a number that looks like a delay.
    auto sum = [&](float value, float parent_sum) {
        // A failed lookup marks all four values, while a marker from the parent affects only the
        // value it arrived in. Exact comparison works because the marker is copied down unchanged,
        // never computed.
        if (missing || parent_sum == DTM_ILLEGAL_FLOAT_DELAY)
            return DTM_ILLEGAL_FLOAT_DELAY;
        return value + parent_sum;
    };
    // Stored before the loop below, which passes these fields to the children as their parent
    // sums.
    vpr_node->max_rise_delay = sum(own[0], max_rise);
    vpr_node->max_fall_delay = sum(own[1], max_fall);
    vpr_node->min_rise_delay = sum(own[2], min_rise);
    vpr_node->min_fall_delay = sum(own[3], min_fall);

    for (std::uint32_t i = 0; i < vpr_node->num_children; ++i)
    {
        // Children are paired by gid and not by position, so the order in which add_child() linked
        // them does not matter. A record without a matching node is an internal error.
        s_tim_delay_tree_node* vpr_child = vpr_node->children[i];
        TIS_RE_DELAY_TREE_NODE* child = node->get_first_child();
        while (child != nullptr && child->get_gid() != vpr_child->gid)
            child = child->get_next_sibling();
        if (child == nullptr)
            TIS_INTERNAL_ERROR("Couldn't find tim child that matches vpr child.");
        annotate_delays_to_vpr_delay_tree(child, vpr_child, false, vpr_node->max_rise_delay, vpr_node->max_fall_delay,
                                          vpr_node->min_rise_delay, vpr_node->min_fall_delay, map);
    }
}

// Does nothing if the file cannot be opened. The separator marks the end of one tree.
void TIS_ADVANCED_SPICE_RC_BODY::dump_vpr_delay_tree_to_file(s_tim_delay_tree_node* vpr_root, const char* file_name)
{
    QTL_ZOFSTREAM file;
    if (!tis_open_dump_file(file, file_name, true))
        return;
    dump_vpr_subtree_to_file(file, 0, vpr_root);
    file << SEPARATOR;
    tis_close_dump_file(file);
}

// Writes one line per record, parents before children, indented two spaces per level, so depth 2
// starts after four spaces. The first pair of numbers is max rise and fall, the second min rise
// and fall.
void TIS_ADVANCED_SPICE_RC_BODY::dump_vpr_subtree_to_file(std::ostream& file, int depth,
                                                          s_tim_delay_tree_node* vpr_node)
{
    for (int i = 0; i < depth; ++i)
        file << "  ";
    // The output port prefix, like the input port suffix below, is left out when the record holds
    // the matching "no port" value.
    if (static_cast<int>(vpr_node->oterm_type) != NO_OUTPUT_PORT)
        file << DBS_TRANSLATOR::get_debug_string_name(vpr_node->oterm_type) << "->";
    file << DBS_TRANSLATOR::get_debug_string_name(re_type_of(element_description(vpr_node, true))) << "("
         << vpr_node->gid << ")";
    if (static_cast<int>(vpr_node->iterm_type) != NO_INPUT_PORT)
        file << "." << DBS_TRANSLATOR::get_debug_string_name(vpr_node->iterm_type);
    file << " (" << vpr_node->max_rise_delay << ", " << vpr_node->max_fall_delay << ")"
         << " (" << vpr_node->min_rise_delay << ", " << vpr_node->min_fall_delay << ")\n";
    for (std::uint32_t i = 0; i < vpr_node->num_children; ++i)
        dump_vpr_subtree_to_file(file, depth + 1, vpr_node->children[i]);
}
