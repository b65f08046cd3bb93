#include "design_gen_group_b.h"

#include "dtm.h"

#include <initializer_list>
#include <vector>

// Its own namespace: the generator is built as one unit, beside the shared blocks' helpers.
namespace group_b
{
constexpr int MIN_SUBTREE = 170;
// The logic blocks' speed nodes of the group, each with its LUT RAM node below.
constexpr int LAB_SPEEDS[] = {161, 162};

DTM_NODE* child_of(DTM_NODE* node, int id)
{
    DTM_NODE* child = node->get_node(static_cast<DTM_NODE_ENUM>(id));
    if (child == nullptr)
    {
        child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(id));
        node->add_node(child);
    }
    return child;
}

// The node at `path` below the root and, with `min`, its MIN subtree (made where missing).
DTM_NODE* node_at(DTM_TREE_BUILDER& tree, std::initializer_list<int> path, bool min)
{
    DTM_NODE* node = tree.root();
    for (int id : path)
        node = child_of(node, id);
    return min ? child_of(node, MIN_SUBTREE) : node;
}

// The LUT RAM of a logic block: per transition pair the hold times of its write-address,
// byte-enable and data-in registers and the write pulse width; the read address's arcs to the
// data output and the data-in register, by read tag (396 .. 400, and 406 .. 410 for the second
// cell of a block); the write registers' arcs to the data output (write-through); and the
// value of each depth and feed-through mode.
void fill_lutram(DTM_NODE* node, int base)
{
    constexpr int READ_ADDRESS = 38;
    constexpr int DATA_OUT = 3;
    constexpr int WRITE_REGISTERS[] = {148, 146, 145};
    constexpr int DATA_IN_REGISTER = 145;
    constexpr int HOLD = 9;
    constexpr int WRITE_PULSE = 769;
    constexpr int WRITE_THROUGH_TAG = 397;
    constexpr int MODE_VALUE = 24;
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
        for (int reg : WRITE_REGISTERS)
        {
            const auto buried = static_cast<DB_BURIED_PORT_TYPE>(reg);
            node->add_ff_node_delay(base / 5 + i + (reg - 145), buried, static_cast<DTM_ENUM>(HOLD), e0, e1);
            node->add_p2p_node_delay(base + 2 * base / 3 + i, buried, static_cast<DB_OUTPUT_PORT_TYPE>(DATA_OUT),
                                     static_cast<DTM_ENUM>(WRITE_THROUGH_TAG), e0, e1);
        }
        node->add_node_delay(base / 2 + i, static_cast<DTM_ENUM>(WRITE_PULSE), e0, e1);
        for (int first : {396, 406})
            for (int k = 0; k < 5; ++k)
            {
                const auto tag = static_cast<DTM_ENUM>(first + k);
                const int delay = base + i + 4 * k + (first - 396) / 2;
                node->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(READ_ADDRESS),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(DATA_OUT), tag, e0, e1);
                node->add_p2p_node_delay(delay / 2, static_cast<DB_INPUT_PORT_TYPE>(READ_ADDRESS),
                                         static_cast<DB_BURIED_PORT_TYPE>(DATA_IN_REGISTER), tag, e0, e1);
            }
    }
    for (int mode = 230; mode <= 235; ++mode)
        node->add_node_delay(base / 10 + mode - 230, static_cast<DTM_ENUM>(MODE_VALUE),
                             static_cast<DTM_NODE_ENUM>(mode));
}
}  // namespace group_b

void design_gen_group_b_timing(DTM_TREE_BUILDER& tree, int scale)
{
    using namespace group_b;
    constexpr int LUTRAM_NODE = 159;
    for (int speed : LAB_SPEEDS)
        for (bool min : {false, true})
            fill_lutram(node_at(tree, {speed, LUTRAM_NODE}, min), (min ? 150 : 250) * scale / 1000);
}
