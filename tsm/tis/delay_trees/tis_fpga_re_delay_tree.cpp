/*
 * Supplies the FPGA-specific part of a delay tree node: a LEIM index, a compact power state and a
 * fanout count, kept beside the fields of the base class. The power state is looked up from the
 * node's gid through the family information manager, at construction and again when
 * update_power_state is asked to refresh a node or its subtree. Comparison runs in two forms:
 * equal_node answers whether two nodes match, while compare_node gives the order by which the base
 * class sorts children before it compares trees.
 */
#include "tis_fpga_re_delay_tree.h"

#include <vector>

#include "ombrel_internal_error.h"
#include "tis_family_info_manager.h"

namespace
{
constexpr int POWER_STATE_161 = 161;
constexpr int POWER_STATE_162 = 162;

// A null node and a node of another class both end as a null pointer here, so the one assertion
// covers both.
TIS_FPGA_RE_DELAY_TREE_NODE* cast_or_fail(TIS_RE_DELAY_TREE_NODE* node)
{
    TIS_FPGA_RE_DELAY_TREE_NODE* casted_target_node =
        node != nullptr ? node->cast_to_fpga_re_delay_tree_node() : nullptr;
    TIS_ASSERT(casted_target_node != 0);
    return casted_target_node;
}

// Compares instead of subtracting because gids are unsigned: 3 - 5 would wrap to 4294967294 and
// read as greater.
template <class T>
int three_way(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

TIS_FPGA_RE_DELAY_TREE_NODE::TIS_FPGA_RE_DELAY_TREE_NODE()
    : TIS_RE_DELAY_TREE_NODE(), m_leim_idx(-1), m_power_state(0), m_is_fdim(0), m_num_ioclkmux_fanout(0)
{
}

TIS_FPGA_RE_DELAY_TREE_NODE::TIS_FPGA_RE_DELAY_TREE_NODE(unsigned gid, CDB_RE_TYPE type,
                                                         TIS_FAMILY_INFO_MANAGER* manager, CDB_ATOM_NODE* atom)
    : TIS_RE_DELAY_TREE_NODE(gid, type, manager, atom),
      m_leim_idx(-1),
      m_power_state(0),
      m_is_fdim(0),
      m_num_ioclkmux_fanout(0)
{
    // Without a manager the power state stays 0 until update_power_state is called with one.
    if (manager != nullptr)
        set_power_state(manager->get_power_state_from_gid(gid));
}

TIS_FPGA_RE_DELAY_TREE_NODE::~TIS_FPGA_RE_DELAY_TREE_NODE() = default;

void TIS_FPGA_RE_DELAY_TREE_NODE::set_leim_idx(int leim_idx)
{
    // The field is 12 bits wide: a value below -2048 would not read back either.
    if (leim_idx >= 2048 || leim_idx < -2048)
        TIS_INTERNAL_ERROR("LEIM index is too large to be stored in TIS_FPGA_RE_DELAY_TREE_NODE");
    m_leim_idx = leim_idx;
}

void TIS_FPGA_RE_DELAY_TREE_NODE::set_power_state(DTM_NODE_ENUM state)
{
    // Only a small code is stored: 161 becomes 1, 162 becomes 2, and any other state becomes 0.
    // get_power_state therefore returns 0 for those others, not the value that was set.
    m_power_state = state == POWER_STATE_161 ? 1 : (state == POWER_STATE_162 ? 2 : 0);
}

DTM_NODE_ENUM TIS_FPGA_RE_DELAY_TREE_NODE::get_power_state() const
{
    switch (m_power_state)
    {
    case 1:
        return static_cast<DTM_NODE_ENUM>(POWER_STATE_161);
    case 2:
        return static_cast<DTM_NODE_ENUM>(POWER_STATE_162);
    default:
        return static_cast<DTM_NODE_ENUM>(0);
    }
}

void TIS_FPGA_RE_DELAY_TREE_NODE::update_power_state(TIS_FAMILY_INFO_MANAGER* manager, bool recursive)
{
    if (manager != nullptr)
        set_power_state(manager->get_power_state_from_gid(get_gid()));
    if (!recursive)
        return;
    // The walk starts from this node's children, so siblings of the starting node are left alone.
    // An explicit stack is used, so deep trees do not deepen the call stack.
    std::vector<TIS_FPGA_RE_DELAY_TREE_NODE*> stack{this};
    while (!stack.empty())
    {
        TIS_FPGA_RE_DELAY_TREE_NODE* node = stack.back();
        stack.pop_back();
        for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
             child = child->get_next_sibling())
        {
            TIS_FPGA_RE_DELAY_TREE_NODE* casted_child = child->cast_to_fpga_re_delay_tree_node();
            TIS_ASSERT(casted_child != 0);
            if (manager != nullptr)
                casted_child->set_power_state(manager->get_power_state_from_gid(casted_child->get_gid()));
            stack.push_back(casted_child);
        }
    }
}

bool TIS_FPGA_RE_DELAY_TREE_NODE::is_local() const
{
    return get_re_type() == 191 || get_re_type() == 12;
}

bool TIS_FPGA_RE_DELAY_TREE_NODE::is_leim() const
{
    return get_re_type() == 448;
}

bool TIS_FPGA_RE_DELAY_TREE_NODE::equal_node(TIS_RE_DELAY_TREE_NODE* other, bool dump, std::ostream& stream)
{
    TIS_FPGA_RE_DELAY_TREE_NODE* target = cast_or_fail(other);
    // Includes the fanout count, which compare_node leaves out: a result of 0 there does not by
    // itself mean equality here.
    const bool equal = get_gid() == target->get_gid() && get_iterm_type() == target->get_iterm_type() &&
                       get_iterm_literal_idx() == target->get_iterm_literal_idx() &&
                       get_leim_idx() == target->get_leim_idx() &&
                       get_num_ioclkmux_fanout() == target->get_num_ioclkmux_fanout();
    if (!equal && dump)
        stream << "(" << get_gid() << "," << get_iterm_type() << "," << get_iterm_literal_idx() << ","
               << get_leim_idx() << ")\t(" << target->get_gid() << "," << target->get_iterm_type() << ","
               << target->get_iterm_literal_idx() << "," << target->get_leim_idx() << ")\n";
    return equal;
}

int TIS_FPGA_RE_DELAY_TREE_NODE::compare_node(TIS_RE_DELAY_TREE_NODE* other)
{
    TIS_FPGA_RE_DELAY_TREE_NODE* target = cast_or_fail(other);
    // The gid decides first; port type, literal index and LEIM index only break ties, in that
    // order.
    if (int c = three_way(get_gid(), target->get_gid()))
        return c;
    if (int c = three_way(static_cast<int>(get_iterm_type()), static_cast<int>(target->get_iterm_type())))
        return c;
    if (int c = three_way(get_iterm_literal_idx(), target->get_iterm_literal_idx()))
        return c;
    return three_way(get_leim_idx(), target->get_leim_idx());
}
