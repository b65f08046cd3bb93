// RC simulation body: delays from the timing model's tables and the physical timing interface,
// fan-out dependent and I/O clock-multiplexer delays, fixed delays and scaling.
#include "tis_advanced_spice_rc_body.h"

#include <string>

#include "bcm_timing.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "thr.h"
#include "tis_common.h"
#include "tis_manager_impl.h"

namespace
{
// The node enums here act as keys along a path through the timing model's tree. Rise or fall picks
// the transition, while DTM_MIN is an extra key that leads to the minimum value instead of the
// default one.
constexpr DTM_NODE_ENUM DTM_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM DTM_FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM DTM_MIN = static_cast<DTM_NODE_ENUM>(170);
constexpr DTM_NODE_ENUM HIGH_SPEED = static_cast<DTM_NODE_ENUM>(161);
constexpr DTM_NODE_ENUM ADVANCED_SPICE_RC_BODY_TABLES_LOW_POWER = static_cast<DTM_NODE_ENUM>(162);
// Read with a selector and no transition, this table gives the fan-out count at which the extra
// delay is zero. The fan-out tables below give the delay for each step away from that count.
constexpr DTM_ENUM DTM_IOCLKMUX_BASE = static_cast<DTM_ENUM>(669);
constexpr DTM_ENUM DTM_FANOUT_TABLE = static_cast<DTM_ENUM>(139);
constexpr DTM_ENUM DTM_FANOUT_TABLE_PORT_10 = static_cast<DTM_ENUM>(990);
constexpr DTM_NODE_ENUM SELECTOR_IOCLKMUX = static_cast<DTM_NODE_ENUM>(8);
constexpr DTM_NODE_ENUM SELECTOR_FANOUT = static_cast<DTM_NODE_ENUM>(3);
// Marks a routing element without a global id. The lookups test for it first, so such an element
// goes straight to the timing model's tables.
constexpr unsigned ADVANCED_SPICE_RC_BODY_TABLES_NO_GID = ~0u;

DTM_NODE_ENUM node_enum(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// Table values are whole picoseconds, while the tree slots hold seconds as float. The product is
// formed in double and narrowed once, so 250 becomes 2.5e-10.
float ps(int value)
{
    return static_cast<float>(value * 1e-12);
}

// A missing value counts as 0.
int or_zero(int value)
{
    return value == DTM_ILLEGAL_DELAY ? 0 : value;
}

// A minimum that was never set holds the illegal marker, not zero. The first increment must
// therefore replace it, because adding to the marker would give a meaningless number that no
// longer compares equal to it.
void advanced_spice_rc_body_tables_min_add(float& minimum, float increment)
{
    if (minimum == TIS_RC_ILLEGAL_FLOAT)
        minimum = increment;
    else
        minimum += increment;
}

// The four delays of one child: max add, and min add as the item's kind asks.
void add_delays(TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot, int rise, int fall, int min_rise, int min_fall, bool min_max)
{
    slot->m_max_rise_delay += ps(rise);
    slot->m_max_fall_delay += ps(fall);
    // With min_max set, the caller has real minimum values, and clearing the flag afterwards
    // records that this minimum no longer merely follows the simulation. Later items without
    // minimum data then leave it alone, since they add to the minimum only while the flag is still
    // set. The order of items therefore affects the final minimum.
    if (min_max)
    {
        advanced_spice_rc_body_tables_min_add(slot->m_min_rise_delay, ps(min_rise));
        advanced_spice_rc_body_tables_min_add(slot->m_min_fall_delay, ps(min_fall));
        slot->m_is_simulated_min = false;
    }
    else if (slot->m_is_simulated_min)
    {
        advanced_spice_rc_body_tables_min_add(slot->m_min_rise_delay, ps(min_rise));
        advanced_spice_rc_body_tables_min_add(slot->m_min_fall_delay, ps(min_fall));
    }
}

// Fails when there is no current device, no die information or no location for the id. The outputs
// are written only on success, so callers must check the result before using the coordinates.
bool gid_location(unsigned gid, int* x, int* y)
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr)
        return false;
    DEV_LOCATION location;
    if (!device->get_die_info()->get_location(gid, location))
        return false;
    *x = location.get_data(DEV_LOCATION_X);
    *y = location.get_data(DEV_LOCATION_Y);
    return true;
}
}  // namespace

// --- Lookups ----------------------------------------------------------------------------------

int TIS_ADVANCED_SPICE_RC_BODY::model_based_max(int a, int b) const
{
    // The choice depends on the timing model: model 1 keeps the smaller delay and the others keep
    // the larger. With a = 120 and b = 90, model 1 returns 90 and another model returns 120. An
    // unset model, -1, is an internal error.
    if (static_cast<int>(m_timing_model) == -1)
        TIS_INTERNAL_ERROR("Bad timing model");
    // Only b is tested for a missing value, so a running result belongs in a and the newly
    // looked-up candidate in b.
    if (b == DTM_ILLEGAL_DELAY)
        return a;
    if (static_cast<int>(m_timing_model) == 1)
        return a < b ? a : b;
    return a > b ? a : b;
}

// Returns picoseconds from one of two sources. A delay record held by the manager for this gid
// wins outright, and then the table index, type pair and power state play no part. Otherwise the
// timing model's table is read, and the result may be DTM_ILLEGAL_DELAY, which callers must
// handle.
int TIS_ADVANCED_SPICE_RC_BODY::get_cell_re_delay(CDB_RE_TYPE type, CDB_RE_TYPE child_type, unsigned gid,
                                                  const DTM_NODE* root, DTM_ENUM ic_index, DTM_NODE_ENUM transition,
                                                  DTM_NODE_ENUM sub_tree, DTM_NODE_ENUM power)
{
    TAPI_TIMING_EDGE_DELAYS record;
    if (gid != ADVANCED_SPICE_RC_BODY_TABLES_NO_GID && m_tis_manager != nullptr && m_tis_manager->get_re_delay(gid, &record))
    {
        // The record keeps minimum delays in elements 0 to 3 and maximum delays in 4 to 7. Within
        // each half the first element serves rise and the last serves fall, so a minimum fall
        // reads element 3 and a maximum rise reads element 4.
        const bool min = sub_tree == DTM_MIN;
        if (transition == DTM_RISE)
            return tis_rc_seconds_to_ps(record.m_delays[min ? 0 : 4]);
        if (transition == DTM_FALL)
            return tis_rc_seconds_to_ps(record.m_delays[min ? 3 : 7]);
        TIS_INTERNAL_ERROR("Unkown transition type");
    }
    const DTM_NODE_ENUM t = node_enum(type);
    const DTM_NODE_ENUM c = node_enum(child_type);
    // The table path has optional levels, so each combination of power and minimum needs its own
    // call with the keys in this order: power, DTM_MIN, transition, type, child type.
    // DTM_NODE_NONE means the level is left out and is not passed as a key. Any other sub_tree
    // value selects the minimum branch.
    if (power != DTM_NODE_NONE && sub_tree != DTM_NODE_NONE)
        return root->get_node_delay(ic_index, power, DTM_MIN, transition, t, c);
    if (power != DTM_NODE_NONE)
        return root->get_node_delay(ic_index, power, transition, t, c);
    if (sub_tree != DTM_NODE_NONE)
        return root->get_node_delay(ic_index, DTM_MIN, transition, t, c);
    return root->get_node_delay(ic_index, transition, t, c);
}

// Uses the same precedence as get_cell_re_delay, with the manager's record for the gid first and
// the timing model second. Here the input and output transitions are given separately, so all four
// maximum elements of the record can be reached.
int TIS_ADVANCED_SPICE_RC_BODY::get_constant_atom_oterm_delay(CDB_RE_TYPE type, CDB_RE_TYPE child_type,
                                                              DB_OUTPUT_PORT_TYPE oterm, unsigned gid,
                                                              const DTM_NODE* root, DTM_NODE_ENUM first,
                                                              DTM_NODE_ENUM second)
{
    TAPI_TIMING_EDGE_DELAYS record;
    if (gid != ADVANCED_SPICE_RC_BODY_TABLES_NO_GID && m_tis_manager != nullptr && m_tis_manager->get_re_delay(gid, &record))
    {
        // Elements 4 to 7 are ordered rise-rise, rise-fall, fall-rise, fall-fall. A pair that is
        // not made of DTM_RISE and DTM_FALL leaves element at -1 and yields 0 without reading the
        // record.
        int element = -1;
        if (first == DTM_RISE && second == DTM_RISE)
            element = 4;
        else if (first == DTM_RISE && second == DTM_FALL)
            element = 5;
        else if (first == DTM_FALL && second == DTM_RISE)
            element = 6;
        else if (first == DTM_FALL && second == DTM_FALL)
            element = 7;
        return element < 0 ? 0 : tis_rc_seconds_to_ps(record.m_delays[element]);
    }
    return m_info_manager->get_dtm_constant_atom_oterm_delay(type, child_type, oterm, gid, root, first, second);
}

namespace
{
// Looks up a delay by the driver's type alone, so the result is the same for every child of a
// node. A missing entry comes back as DTM_ILLEGAL_DELAY, and each caller decides what that means.
int re_type_delay(const DTM_NODE* root, CDB_RE_TYPE type, bool min, DTM_NODE_ENUM transition)
{
    if (min)
        return root->get_node_delay(TIS_RC_DTM_RE_TYPE_DELAY, DTM_MIN, transition, node_enum(type));
    return root->get_node_delay(TIS_RC_DTM_RE_TYPE_DELAY, transition, node_enum(type));
}
}  // namespace

// --- Items ------------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_BODY::set_no_delay(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    // Only the maximum delays are cleared. The minimum fields and the simulated flag keep their
    // values, so a later minimum item still builds on what was there.
    const int n = node->get_num_children();
    for (int i = 0; i < n; ++i)
    {
        children[i]->m_max_rise_delay = 0.0f;
        children[i]->m_max_fall_delay = 0.0f;
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::set_unit_delay_for_prototyping(TIS_RE_DELAY_TREE_NODE* node,
                                                                TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const int type = static_cast<int>(node->get_re_type());
    // The warned flags are shared by threads simulating at the same time. Testing and setting the
    // flag under one lock keeps the banner to a single printing per type and stops two threads
    // from interleaving its lines.
    thr_mutex_lock(m_mutex);
    // The range check guards the index into m_prototyping_warned. A type outside the table prints
    // no banner but still gets the unit delay below.
    if (type >= 0 && type < static_cast<int>(m_prototyping_warned.size()) && !m_prototyping_warned[type])
    {
        for (const char* line : {"=============================================",
                                 "=============================================",
                                 "=== Critical Warning:  This code MUST NOT ===",
                                 "=== be reached for any device family      ===",
                                 "=== unless the timing model for this      ===",
                                 "=== family is still under development.    ===",
                                 "=============================================",
                                 "============================================="})
            tis_debug_printf("%s", line);
        m_prototyping_warned[type] = true;
    }
    thr_mutex_unlock(m_mutex);
    const int n = node->get_num_children();
    for (int i = 0; i < n; ++i)
    {
        // The placeholder is 1 ns for both transitions. It overwrites the slot instead of adding
        // to it, so delays added earlier are lost.
        children[i]->m_max_rise_delay = 1e-9f;
        children[i]->m_max_fall_delay = 1e-9f;
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::add_lc_out_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                  TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    int i = 0;
    // The slots run parallel to the sibling list, so i must advance with every child, including
    // skipped ones. The other loops over siblings in this code depend on the same pairing, which
    // holds because the increment sits in the loop header where continue still reaches it.
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        // The gid passed is the child's, so a delay record is sought for the driven element and
        // not for the driving one. Only the rise-rise and fall-fall pairs are used here.
        const int rise = get_constant_atom_oterm_delay(node->get_re_type(), child->get_re_type(),
                                                       child->get_oterm_type(), child->get_gid(), root, DTM_RISE,
                                                       DTM_RISE);
        const int fall = get_constant_atom_oterm_delay(node->get_re_type(), child->get_re_type(),
                                                       child->get_oterm_type(), child->get_gid(), root, DTM_FALL,
                                                       DTM_FALL);
        // These are assignments, unlike the additive items further down. This item therefore sets
        // the starting delay, and running it after an additive item would discard that item's
        // maximum contribution.
        children[i]->m_max_rise_delay = ps(rise);
        children[i]->m_max_fall_delay = ps(fall);
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ioclkmux_fanout_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                           TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    // A node that has no matching timing model key gets no fan-out delay at all, and its slots
    // stay as they were.
    const DTM_NODE_ENUM e = m_info_manager->get_dtm_node_enum_from_node(node);
    if (e == DTM_NODE_NONE)
        return;
    const DTM_NODE* root = dtm_root();
    const int base_value = root->get_node_delay(DTM_IOCLKMUX_BASE, SELECTOR_IOCLKMUX, e);
    // If the model names no base count, one load is taken as already covered by the ordinary
    // delay, and only the loads beyond the first cost extra.
    const int base = base_value == DTM_ILLEGAL_DELAY ? 1 : base_value;
    const int rise = or_zero(root->get_node_delay(DTM_FANOUT_TABLE, SELECTOR_IOCLKMUX, e, DTM_RISE));
    const int fall = or_zero(root->get_node_delay(DTM_FANOUT_TABLE, SELECTOR_IOCLKMUX, e, DTM_FALL));
    const int min_rise = or_zero(root->get_node_delay(DTM_FANOUT_TABLE, SELECTOR_IOCLKMUX, e, DTM_MIN, DTM_RISE));
    const int min_fall = or_zero(root->get_node_delay(DTM_FANOUT_TABLE, SELECTOR_IOCLKMUX, e, DTM_MIN, DTM_FALL));
    const int n = static_cast<int>(node->get_num_ioclkmux_fanout());
    // The tables hold a delay per load, so they are multiplied by the loads beyond the base. With
    // a fan-out of 5, a base of 1 and a rise value of 20, the item adds 20 * 4 = 80 ps. A fan-out
    // of 0 must be handled apart, because 0 - base would turn into a negative delay.
    const int factor = n == 0 ? 0 : n - base;
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        // Only destinations take the extra delay. Children that drive further nodes are passed
        // over, though their slot index is still counted.
        if (child->is_dest())
            add_delays(children[i], rise * factor, fall * factor, min_rise * factor, min_fall * factor, true);
    }
}

// Adds value * (count - reference) picoseconds to both maximum transitions, leaving the minimum
// alone. With count 3, reference 1 and a table value of 15 this adds 30 ps, and at count equal to
// reference it adds nothing. The count is also the table key, so the value itself may differ from
// one count to the next.
void TIS_ADVANCED_SPICE_RC_BODY::set_fanout_dependent_delay(TIS_RE_DELAY_TREE_NODE*,
                                                            TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot,
                                                            const DTM_NODE* root, int count, int reference,
                                                            DTM_ENUM table)
{
    const int value = or_zero(root->get_node_delay(table, DTM_NODE::get_dtm_enum_for_index(count), SELECTOR_FANOUT));
    const float delay = ps(value * (count - reference));
    slot->m_max_rise_delay += delay;
    slot->m_max_fall_delay += delay;
}

// Works in two passes over the children. The first counts how many belong to each output port
// group, and the second turns each group's size into a delay and a waveform. The passes can't be
// merged, because the first child's delay already depends on the siblings after it.
void TIS_ADVANCED_SPICE_RC_BODY::set_fanout_dependent_delay_and_waveform(TIS_RE_DELAY_TREE_NODE* node,
                                                                         TIS_RE_DELAY_TREE_TRANSIENT_NODE** children,
                                                                         NLSPC_WAVE_POINT_LIST* free_list)
{
    const DTM_NODE* root = dtm_root();
    const int reference = root->get_node_delay(DTM_IOCLKMUX_BASE, SELECTOR_FANOUT);
    // Without a reference count no delay can be formed, so the method leaves before it touches any
    // delay or waveform.
    if (reference == DTM_ILLEGAL_DELAY)
        return;
    // Only children of type 46 or 12 are counted and given a fan-out delay. Others neither add to
    // a group nor draw on the tables.
    auto is_buffer = [](const TIS_RE_DELAY_TREE_NODE* c) {
        const int type = static_cast<int>(c->get_re_type());
        return type == 46 || type == 12;
    };
    // Ports 3 and 42 share one group, while ports 8, 9 and 10 each have their own. A child's delay
    // depends on the size of its own group only, so two children on port 8 and one on port 9 give
    // sizes 2 and 1.
    int count_3_42 = 0, count_8 = 0, count_9 = 0, count_10 = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr; child = child->get_next_sibling())
    {
        if (!is_buffer(child))
            continue;
        switch (static_cast<int>(child->get_oterm_type()))
        {
        case 3: case 42: ++count_3_42; break;
        case 8: ++count_8; break;
        case 9: ++count_9; break;
        case 10: ++count_10; break;
        default:
        {
            const std::string text =
                "Invalid output port type (" + DBS_TRANSLATOR::get_debug_string_name(child->get_oterm_type()) + ").";
            TIS_INTERNAL_ERROR(text.c_str());
        }
        }
    }
    const CDB_RE_TYPE type = node->get_re_type();
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        if (!is_buffer(child))
        {
            // Destinations drive nothing further in this tree, so only the other children need a
            // waveform to start from.
            if (!child->is_dest())
                reset_waveforms(child, slot, free_list, type);
            continue;
        }
        int group = 0;
        DTM_ENUM table = DTM_FANOUT_TABLE;
        switch (static_cast<int>(child->get_oterm_type()))
        {
        case 3: case 42: group = count_3_42; break;
        case 8: group = count_8; break;
        case 9: group = count_9; break;
        // The counting pass raises an internal error for ports outside the known ones, so this
        // default stands for port 10. It is the one group with a table of its own, and a new port
        // must be added to both switches.
        default: group = count_10; table = DTM_FANOUT_TABLE_PORT_10; break;
        }
        // Group sizes above 3 use the entry for 3, so a group of 7 gets the same delay and
        // waveform as a group of 3.
        const int k = group < 3 ? group : 3;
        set_fanout_dependent_delay(child, slot, root, k, reference, table);
        if (!child->is_dest())
        {
            set_fanout_dependent_waveform(child, k, slot->get_fall_waveform(), free_list, TIS_TRANSITION_FALLING, type);
            set_fanout_dependent_waveform(child, k, slot->get_rise_waveform(), free_list, TIS_TRANSITION_RISING, type);
        }
    }
}

// Adds one table delay per child, chosen by the path from parent through node to child. Missing
// entries add nothing. The maximum values are also passed as minimum values, which take effect
// only while the slot's minimum is still simulated.
void TIS_ADVANCED_SPICE_RC_BODY::add_ic_table_rise_fall_delay(TIS_RE_DELAY_TREE_NODE* parent,
                                                              TIS_RE_DELAY_TREE_NODE* node,
                                                              TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        const DTM_ENUM index = m_info_manager->get_ic_table_index_between_nodes(nullptr, parent, node, child);
        const int rise = or_zero(get_cell_re_delay(node->get_re_type(), child->get_re_type(), child->get_gid(), root,
                                                   index, DTM_RISE, DTM_NODE_NONE, DTM_NODE_NONE));
        const int fall = or_zero(get_cell_re_delay(node->get_re_type(), child->get_re_type(), child->get_gid(), root,
                                                   index, DTM_FALL, DTM_NODE_NONE, DTM_NODE_NONE));
        add_delays(children[i], rise, fall, rise, fall, false);
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ic_table_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* tree_root,
                                                                      TIS_RE_DELAY_TREE_NODE* parent,
                                                                      TIS_RE_DELAY_TREE_NODE* node,
                                                                      TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        const DTM_ENUM index = m_info_manager->get_ic_table_index_between_nodes(tree_root, parent, node, child);
        // Called four times per child, for each transition with and without the minimum branch.
        // Each value falls back to 0 by itself, so a missing minimum adds 0 to the minimum and
        // does not borrow the maximum.
        auto cell = [&](DTM_NODE_ENUM transition, DTM_NODE_ENUM sub_tree) {
            return or_zero(get_cell_re_delay(node->get_re_type(), child->get_re_type(), child->get_gid(), root, index,
                                             transition, sub_tree, DTM_NODE_NONE));
        };
        add_delays(children[i], cell(DTM_RISE, DTM_NODE_NONE), cell(DTM_FALL, DTM_NODE_NONE), cell(DTM_RISE, DTM_MIN),
                   cell(DTM_FALL, DTM_MIN), true);
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ic_table_rise_fall_high_speed_low_power_delay(
    TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    const DTM_NODE_ENUM power = node->get_power_state();
    // Only these two states have a power level to look up here. With any other state the lookup
    // goes straight to the table without that level.
    const bool with_power = power == HIGH_SPEED || power == ADVANCED_SPICE_RC_BODY_TABLES_LOW_POWER;
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        const DTM_ENUM index = m_info_manager->get_ic_table_index_between_nodes(nullptr, parent, node, child);
        auto cell = [&](DTM_NODE_ENUM transition) {
            int value = DTM_ILLEGAL_DELAY;
            if (with_power)
                value = get_cell_re_delay(node->get_re_type(), child->get_re_type(), child->get_gid(), root, index,
                                          transition, DTM_NODE_NONE, power);
            // A missing power-specific entry falls back to the general one, and only when both are
            // missing does the delay become 0. The test must come before or_zero, since afterwards
            // a missing value could not be told from a real zero.
            if (value == DTM_ILLEGAL_DELAY)
                value = get_cell_re_delay(node->get_re_type(), child->get_re_type(), child->get_gid(), root, index,
                                          transition, DTM_NODE_NONE, DTM_NODE_NONE);
            return or_zero(value);
        };
        const int rise = cell(DTM_RISE);
        const int fall = cell(DTM_FALL);
        add_delays(children[i], rise, fall, rise, fall, false);
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ic_table_rise_fall_min_max_high_speed_low_power_delay(
    TIS_RE_DELAY_TREE_NODE* parent, TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    const DTM_NODE_ENUM power = node->get_power_state();
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        // This pair of types has no delay of its own, so the table is not consulted. Adding zeros
        // with min_max set still matters: an unset minimum becomes 0 and the slot stops counting
        // as simulated.
        if (static_cast<int>(node->get_re_type()) == 448 && static_cast<int>(child->get_re_type()) == 718)
        {
            add_delays(children[i], 0, 0, 0, 0, true);
            continue;
        }
        const DTM_ENUM index = m_info_manager->get_ic_table_index_between_nodes(nullptr, parent, node, child);
        auto cell = [&](DTM_NODE_ENUM transition, DTM_NODE_ENUM sub_tree) {
            // The node's power state is passed on unchanged, and DTM_NODE_NONE drops the level
            // from the path. Unlike the variant without minimum values, a missing power entry
            // counts as 0 here and is not retried without the power state.
            return or_zero(get_cell_re_delay(node->get_re_type(), child->get_re_type(), child->get_gid(), root, index,
                                             transition, sub_tree, power));
        };
        add_delays(children[i], cell(DTM_RISE, DTM_NODE_NONE), cell(DTM_FALL, DTM_NODE_NONE), cell(DTM_RISE, DTM_MIN),
                   cell(DTM_FALL, DTM_MIN), true);
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ip_to_ip_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* root,
                                                                      TIS_RE_DELAY_TREE_NODE* parent,
                                                                      TIS_RE_DELAY_TREE_NODE* node,
                                                                      TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    m_info_manager->annotate_ip_to_ip_delays(root, parent, node, children);
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ic_rise_fall_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                        TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    const int rise = re_type_delay(root, node->get_re_type(), false, DTM_RISE);
    const int fall = re_type_delay(root, node->get_re_type(), false, DTM_FALL);
    // The table is keyed by the node's type, so one missing value would affect every child. It is
    // therefore reported as an internal error, where the per-child table items count it as 0.
    if (rise == DTM_ILLEGAL_DELAY || fall == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("The RC was told to look for an IC delay that does not exist.");
    const int n = node->get_num_children();
    for (int i = 0; i < n; ++i)
        add_delays(children[i], rise, fall, rise, fall, false);
}

void TIS_ADVANCED_SPICE_RC_BODY::add_ic_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                                TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    const int rise = re_type_delay(root, node->get_re_type(), false, DTM_RISE);
    const int fall = re_type_delay(root, node->get_re_type(), false, DTM_FALL);
    const int min_rise = re_type_delay(root, node->get_re_type(), true, DTM_RISE);
    const int min_fall = re_type_delay(root, node->get_re_type(), true, DTM_FALL);
    if (rise == DTM_ILLEGAL_DELAY || fall == DTM_ILLEGAL_DELAY || min_rise == DTM_ILLEGAL_DELAY ||
        min_fall == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("The RC was told to look for an IC delay that does not exist.");
    const int n = node->get_num_children();
    for (int i = 0; i < n; ++i)
        add_delays(children[i], rise, fall, min_rise, min_fall, true);
}

void TIS_ADVANCED_SPICE_RC_BODY::add_re_input_port_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                         TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const DTM_NODE* root = dtm_root();
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        // The delay depends on the node's type and the child's input port, with no split by
        // transition or minimum. The single value therefore serves all four delays.
        const int d = or_zero(root->get_node_delay(TIS_RC_DTM_INPUT_PORT_DELAY, node_enum(node->get_re_type()),
                                                   node_enum(child->get_iterm_type())));
        add_delays(children[i], d, d, d, d, false);
    }
}

// Adds the chained delay to children on the port pair 800 to 543, but only where the next block is
// not directly adjacent. The node must be a source and each matching child a destination. If any
// of the four table values is missing, the whole item is skipped without an error.
void TIS_ADVANCED_SPICE_RC_BODY::add_dsp_to_dsp_rise_fall_min_max_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                                        TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    TIS_ASSERT(node->is_src());
    const DTM_NODE* root = dtm_root();
    const int rise = re_type_delay(root, node->get_re_type(), false, DTM_RISE);
    const int fall = re_type_delay(root, node->get_re_type(), false, DTM_FALL);
    const int min_rise = re_type_delay(root, node->get_re_type(), true, DTM_RISE);
    const int min_fall = re_type_delay(root, node->get_re_type(), true, DTM_FALL);
    if (rise == DTM_ILLEGAL_DELAY || fall == DTM_ILLEGAL_DELAY || min_rise == DTM_ILLEGAL_DELAY ||
        min_fall == DTM_ILLEGAL_DELAY)
        return;
    int node_x = 0, node_y = 0;
    const bool node_located = gid_location(node->get_gid(), &node_x, &node_y);
    unsigned last_gid = ADVANCED_SPICE_RC_BODY_TABLES_NO_GID;
    bool have_last = false;
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        if (static_cast<int>(child->get_oterm_type()) != 800 || static_cast<int>(child->get_iterm_type()) != 543)
            continue;
        TIS_ASSERT(child->is_dest());
        // Several children in a row may belong to the same block. Once a block has passed the
        // position checks they are not repeated for its following children, which saves the device
        // lookups.
        if (!(have_last && child->get_gid() == last_gid))
        {
            int x = 0, y = 0;
            const bool located = gid_location(child->get_gid(), &x, &y);
            if (!node_located || !located || x != node_x)
                TIS_INTERNAL_ERROR("Chained DSPs should be in the same column");
            // The distance is measured downwards, from the node to the child in the same column.
            // With the node at y = 10, a child at y = 8 is adjacent and gets no extra delay, while
            // one at y = 6 gives 4 and takes the table delay. A smaller or negative distance is an
            // internal error.
            const int dy = node_y - y;
            if (dy == 2)
                continue;
            if (dy < 2)
                TIS_INTERNAL_ERROR("DSP is 2 LAB heights, this is unexpected");
            last_gid = child->get_gid();
            have_last = true;
        }
        add_delays(children[i], rise, fall, min_rise, min_fall, true);
    }
}

void TIS_ADVANCED_SPICE_RC_BODY::apply_delay_scale(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_NODE* parent,
                                                   TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const int n = node->get_num_children();
    // Only the maximum delays are handed over for adjustment. A minimum derived from them in
    // scale_min_delay reflects the adjustment only if this step runs first.
    for (int i = 0; i < n; ++i)
        m_info_manager->modify_delay_based_on_vbb_settings(node, parent, children[i]->m_max_rise_delay,
                                                           children[i]->m_max_fall_delay);
}

void TIS_ADVANCED_SPICE_RC_BODY::scale_min_delay(TIS_RE_DELAY_TREE_NODE* node,
                                                 TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    const int n = node->get_num_children();
    for (int i = 0; i < n; ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        // Clock and ordinary routing have separate factors, chosen per child. A factor still at
        // the illegal marker means it was never configured, which is an internal error, not a
        // scale of 1.
        const float s = slot->m_is_clock ? m_min_clock_routing_scale : m_min_routing_scale;
        if (s == TIS_RC_ILLEGAL_FLOAT)
            TIS_INTERNAL_ERROR("Delay scale factors are not set");
        // A minimum that was never set is derived from the maximum, so the maximum must be final
        // by now. With a factor of 0.5 and a maximum of 100 ps, an unset minimum becomes 50 ps,
        // while one already at 80 ps becomes 40 ps. Running this twice would apply the factor
        // twice.
        slot->m_min_rise_delay =
            s * (slot->m_min_rise_delay != TIS_RC_ILLEGAL_FLOAT ? slot->m_min_rise_delay : slot->m_max_rise_delay);
        slot->m_min_fall_delay =
            s * (slot->m_min_fall_delay != TIS_RC_ILLEGAL_FLOAT ? slot->m_min_fall_delay : slot->m_max_fall_delay);
        // The minimum is now settled, so a later item without minimum data of its own will no
        // longer add to it.
        slot->m_is_simulated_min = false;
    }
}
