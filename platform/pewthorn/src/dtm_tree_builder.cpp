/*
 * Builds a tree of DTM_NODE objects through chained calls: at() selects a node, making the missing
 * ones on its path, and the value, float, arc and register calls then add data to that selection.
 * The builder owns the tree until take() hands it to the caller. A broken precondition or a
 * refused datum ends in a fatal internal error, so a chain has no result to check.
 */
#include "dtm_tree_builder.h"

#include "pewthorn_internal.h"

namespace
{
// Fills all MAX_QUALIFIERS slots of q, whose callers pass it uninitialised: {61, 60} gives q[0] =
// 61, q[1] = 60 and DTM_NODE_NONE from q[2] on.
void qualifiers_of(std::initializer_list<int> list, DTM_NODE_ENUM* q)
{
    DTM_ASSERT(list.size() <= static_cast<std::size_t>(DTM_NODE::MAX_QUALIFIERS));
    int i = 0;
    for (int v : list)
    {
        q[i++] = static_cast<DTM_NODE_ENUM>(v);
    }
    for (; i < DTM_NODE::MAX_QUALIFIERS; ++i)
    {
        q[i] = DTM_NODE_NONE;
    }
}
}  // namespace

// m_selected is initialised from m_root, so the class must declare m_root first.
DTM_TREE_BUILDER::DTM_TREE_BUILDER(int root_id)
    : m_root(new DTM_NODE(static_cast<DTM_NODE_ENUM>(root_id))), m_selected(m_root)
{
}

DTM_TREE_BUILDER::~DTM_TREE_BUILDER()
{
    // Null after take(), which makes this a no-op.
    delete m_root;
}

// The path starts at the root, not at the current selection, and an empty path selects the root.
// After at({8, 46}), at({8, 47}) reuses node 8 and makes only 47 below it.
DTM_TREE_BUILDER& DTM_TREE_BUILDER::at(std::initializer_list<int> path)
{
    DTM_ASSERT(m_root != nullptr);
    DTM_ASSERT(path.size() <= static_cast<std::size_t>(DTM_NODE::MAX_PATH_LENGTH));
    DTM_NODE* node = m_root;
    for (int id : path)
    {
        // An id of 0 ends a path in get_node(), so it cannot name a child.
        DTM_ASSERT(id != 0);
        DTM_NODE* child = node->get_node(static_cast<DTM_NODE_ENUM>(id));
        if (child == nullptr)
        {
            child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(id));
            node->add_node(child);
        }
        node = child;
    }
    m_selected = node;
    return *this;
}

DTM_TREE_BUILDER& DTM_TREE_BUILDER::value(int kind, std::initializer_list<int> qualifiers, int value)
{
    DTM_ASSERT(m_selected != nullptr);
    DTM_NODE_ENUM q[DTM_NODE::MAX_QUALIFIERS];
    qualifiers_of(qualifiers, q);
    // DTM_ASSERT evaluates its condition in every build, so the add may sit inside it.
    DTM_ASSERT(m_selected->add_node_delay(value, static_cast<DTM_ENUM>(kind), q[0], q[1], q[2], q[3], q[4], q[5],
                                          q[6], q[7], q[8], q[9], q[10]));
    return *this;
}

DTM_TREE_BUILDER& DTM_TREE_BUILDER::float_value(int kind, std::initializer_list<int> qualifiers,
                                                          double value)
{
    DTM_ASSERT(m_selected != nullptr);
    DTM_NODE_ENUM q[DTM_NODE::MAX_QUALIFIERS];
    qualifiers_of(qualifiers, q);
    DTM_ASSERT(m_selected->add_node_float(value, static_cast<DTM_ENUM>(kind), q[0], q[1], q[2], q[3], q[4], q[5],
                                          q[6], q[7], q[8], q[9], q[10]));
    return *this;
}

DTM_TREE_BUILDER& DTM_TREE_BUILDER::arc(DTM_ARC_KIND pair, int from, int to, int delay, int condition,
                                                  int e0, int e1)
{
    DTM_ASSERT(m_selected != nullptr);
    const DTM_ENUM c = static_cast<DTM_ENUM>(condition);
    const DTM_NODE_ENUM n0 = static_cast<DTM_NODE_ENUM>(e0);
    const DTM_NODE_ENUM n1 = static_cast<DTM_NODE_ENUM>(e1);
    bool added = false;
    // The casts choose the add_p2p_node_delay() overload, and the port kinds are part of the arc's
    // key: 7 to 3 as input-output and as buried-output are two separate arcs.
    switch (pair)
    {
    case DTM_ARC_INPUT_OUTPUT:
        added = m_selected->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(from),
                                               static_cast<DB_OUTPUT_PORT_TYPE>(to), c, n0, n1);
        break;
    case DTM_ARC_INPUT_BURIED:
        added = m_selected->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(from),
                                               static_cast<DB_BURIED_PORT_TYPE>(to), c, n0, n1);
        break;
    case DTM_ARC_BURIED_OUTPUT:
        added = m_selected->add_p2p_node_delay(delay, static_cast<DB_BURIED_PORT_TYPE>(from),
                                               static_cast<DB_OUTPUT_PORT_TYPE>(to), c, n0, n1);
        break;
    case DTM_ARC_BURIED_BURIED:
        added = m_selected->add_p2p_node_delay(delay, static_cast<DB_BURIED_PORT_TYPE>(from),
                                               static_cast<DB_BURIED_PORT_TYPE>(to), c, n0, n1);
        break;
    default:
        DTM_INTERNAL_ERROR("unknown port-kind pair");
    }
    DTM_ASSERT(added);
    return *this;
}

DTM_TREE_BUILDER& DTM_TREE_BUILDER::reg(int buried_port, int kind, int value, int e0, int e1)
{
    DTM_ASSERT(m_selected != nullptr);
    DTM_ASSERT(m_selected->add_ff_node_delay(value, static_cast<DB_BURIED_PORT_TYPE>(buried_port),
                                             static_cast<DTM_ENUM>(kind), static_cast<DTM_NODE_ENUM>(e0),
                                             static_cast<DTM_NODE_ENUM>(e1)));
    return *this;
}

// The caller must delete the returned root. With both pointers null, any later at() or add call on
// this builder fails its assertion.
DTM_NODE* DTM_TREE_BUILDER::take()
{
    DTM_NODE* root = m_root;
    m_root = nullptr;
    m_selected = nullptr;
    return root;
}
