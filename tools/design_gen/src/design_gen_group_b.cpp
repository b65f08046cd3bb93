#include "design_gen_group_b.h"

#include "design_gen_family.h"

#include "cdb_atom_netlist_builder.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "dtm.h"
#include "sin.h"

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
    return design_gen_child_of(node, id);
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

// The transition pairs that the group's calculators assemble pieces for (the plain pair first).
constexpr int PAIRS[5][2] = {{0, 0}, {61, 61}, {60, 61}, {61, 60}, {60, 60}};

// The node below `node` at the pair's transition nodes (the node itself for the plain pair).
DTM_NODE* under_pair(DTM_NODE* node, const int (&pair)[2])
{
    return pair[0] == 0 && pair[1] == 0 ? node : child_of(child_of(node, pair[0]), pair[1]);
}

// A DSP block's pieces (the multiplier when `block` is 1, the output stage when 2), on the block
// node and its MIN subtree: the minimum period of the mode-dependent registers, the register
// piece of every transition pair (clock to output and hold time of the input and output
// registers), and per mode (and its variant) the micro node and the port-to-port piece of every
// pair: data inputs to the output and into the input registers, registers to the output.
void fill_mac(DTM_TREE_BUILDER& tree, int block, int scale)
{
    constexpr int VARIANT = 35;
    constexpr int P2P_NODE = 50;
    constexpr int MICRO_NODE = 58;
    constexpr int REGISTER_NODE = 65;
    constexpr int MIN_PERIOD = 770;
    constexpr int CLOCK_TO_OUTPUT = 7;
    constexpr int HOLD = 9;
    constexpr int DATA_OUT = 3;
    const bool multiplier = block == 1;
    const std::vector<int> modes =
        multiplier ? std::vector<int>{71, 72, 177} : std::vector<int>{71, 73, 74, 75, 76, 173, 174, 175, 176};
    const std::vector<int> inputs = multiplier ? std::vector<int>{12, 13} : std::vector<int>{12, 13, 14, 15};
    const std::vector<int> registers = multiplier ? std::vector<int>{0, 1} : std::vector<int>{0, 192};
    const int internal = multiplier ? -1 : 21;
    for (bool min : {false, true})
    {
        DTM_NODE* top = node_at(tree, {block}, min);
        const int base = (min ? 90 : 150) * scale / 1000;
        top->add_node_delay(base, static_cast<DTM_ENUM>(MIN_PERIOD));
        for (int p = 0; p < 5; ++p)
        {
            DTM_NODE* ff = child_of(under_pair(top, PAIRS[p]), REGISTER_NODE);
            for (int reg : registers)
            {
                ff->add_ff_node_delay(base / 2 + p, static_cast<DB_BURIED_PORT_TYPE>(reg),
                                      static_cast<DTM_ENUM>(CLOCK_TO_OUTPUT));
                ff->add_ff_node_delay(base / 6 + p, static_cast<DB_BURIED_PORT_TYPE>(reg), static_cast<DTM_ENUM>(HOLD));
            }
        }
        for (int mode : modes)
            for (bool variant : {false, true})
            {
                DTM_NODE* mode_node = child_of(top, mode);
                if (variant)
                    mode_node = child_of(mode_node, VARIANT);
                const int delay = base + (mode % 7) + (variant ? 3 : 0);
                child_of(mode_node, MICRO_NODE)
                    ->add_p2p_node_delay(delay / 3, static_cast<DB_INPUT_PORT_TYPE>(inputs[0]),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(DATA_OUT));
                for (int p = 0; p < 5; ++p)
                {
                    DTM_NODE* p2p = child_of(under_pair(mode_node, PAIRS[p]), P2P_NODE);
                    for (std::size_t i = 0; i < inputs.size(); ++i)
                    {
                        const auto from = static_cast<DB_INPUT_PORT_TYPE>(inputs[i]);
                        p2p->add_p2p_node_delay(delay + p + static_cast<int>(i), from,
                                                static_cast<DB_OUTPUT_PORT_TYPE>(DATA_OUT));
                        const int reg = internal >= 0 ? internal : registers[i];
                        p2p->add_p2p_node_delay(delay / 2 + p, from, static_cast<DB_BURIED_PORT_TYPE>(reg));
                    }
                    for (int reg : registers)
                        p2p->add_p2p_node_delay(delay / 2 + p, static_cast<DB_BURIED_PORT_TYPE>(reg),
                                                static_cast<DB_OUTPUT_PORT_TYPE>(DATA_OUT));
                }
            }
    }
}

// The PLL blocks (27: the plain PLL, 28: the other kind) beyond the shared feedback values, on
// each block node and its MIN subtree, per transition pair: the local, corner and corner-global
// feedback delays, the cascade counter delay, the feedback buffers' own share, and the
// engineering delay chains of the reference and feedback paths at every setting.
void fill_pll(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int LOCAL_FEEDBACK = 626;
    constexpr int CORNER_FEEDBACK = 629;
    constexpr int CORNER_GLOBAL_FEEDBACK = 1053;
    constexpr int CASCADE_COUNTER = 649;
    constexpr int BUFFER_FEEDBACK = 999;
    constexpr int REFERENCE_CHAIN = 910;
    constexpr int FEEDBACK_CHAIN = 911;
    constexpr int CHAIN_SETTINGS = 16;
    for (int block : {27, 28})
        for (bool min : {false, true})
        {
            if (min)
                tree.at({24, block, MIN_SUBTREE});
            else
                tree.at({24, block});
            const int base = (min ? 180 : 300) * scale / 1000;
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            {
                const int e0 = DTM_NODE::m_input_condition[i];
                const int e1 = DTM_NODE::m_output_condition[i];
                tree.value(LOCAL_FEEDBACK, {e0, e1}, base + i + 2);
                tree.value(CORNER_FEEDBACK, {e0, e1}, base + i + 6);
                tree.value(CORNER_GLOBAL_FEEDBACK, {e0, e1}, base + i + 8);
                tree.value(CASCADE_COUNTER, {e0, e1}, base / 3 + i);
                tree.value(BUFFER_FEEDBACK, {e0, e1}, base / 5 + i);
                for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
                    for (int chain : {REFERENCE_CHAIN, FEEDBACK_CHAIN})
                        tree.value(chain, {DTM_NODE::get_dtm_enum_for_index(setting), e0, e1},
                                   base / 6 + i + 4 * setting);
            }
        }
}

// The I/O blocks of each side (the I/O node's side nodes and their MIN subtrees): the output
// buffers' offsets of the combinational output and output-enable paths, and the transition
// nodes of the pad and of its output and output-enable registers (166, 167).
void fill_io_obuf(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int IO_NODE = 8;
    constexpr int OUTPUT_PATH = 235;
    constexpr int OUTPUT_ENABLE_PATH = 239;
    constexpr int COMBINATIONAL = 140;
    constexpr int PAD_TRANSITION = 56;
    for (int side : {46, 47})
        for (bool min : {false, true})
        {
            if (min)
                tree.at({IO_NODE, side, MIN_SUBTREE});
            else
                tree.at({IO_NODE, side});
            const int base = (min ? 120 : 200) * scale / 1000;
            tree.value(OUTPUT_PATH, {COMBINATIONAL}, base);
            tree.value(OUTPUT_ENABLE_PATH, {COMBINATIONAL}, base + base / 4);
            // The pad's transition nodes that the registers next to the pad take over, one per
            // transition pair, with the pad-to-register arc.
            for (int registers : {0, 166, 167})
            {
                DTM_NODE* side_node = registers == 0 ? node_at(tree, {IO_NODE, side}, min)
                                                     : node_at(tree, {IO_NODE, side, registers}, min);
                for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
                {
                    const int pair[2] = {DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]};
                    DTM_NODE* transition = child_of(under_pair(side_node, pair), PAD_TRANSITION);
                    if (transition->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(1),
                                                       static_cast<DB_OUTPUT_PORT_TYPE>(2)) == DTM_ILLEGAL_DELAY)
                        transition->add_p2p_node_delay(base / 3 + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                                       static_cast<DB_OUTPUT_PORT_TYPE>(2));
                }
            }
        }
}

// The DDIO registers of each side (below the DDIO node 172, with their MIN subtrees), per
// transition pair: the clock and data arcs into the high and low registers (and the output
// enable's third register) and to the output, the half-rate input arcs, and the output delay
// chain (1016) and the input registers' pad chains at every setting.
void fill_ddio(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int DDIO_NODE = 172;
    constexpr int DDIO_IN = 165;
    constexpr int DDIO_OUTS[] = {166, 215};
    constexpr int DDIO_OE = 167;
    constexpr int CLOCK = 7;
    constexpr int DATA_OUT = 3;
    constexpr int OUTPUT_CHAIN = 1016;
    // The input registers' pad chains: the register chain of the plain DDIO, and the data and
    // the strobe clock chains (high and low) of the one with resynchronisation.
    constexpr int PAD_CHAINS[] = {832, 277, 285, 286};
    constexpr int HALF_RATE = 958;
    constexpr int CHAIN_SETTINGS = 16;
    struct ARC
    {
        int from;
        int to;
        bool buried;
        int condition;
    };
    const std::vector<ARC> in_arcs = {{CLOCK, 28, true, 0},  {CLOCK, 158, true, 0}, {CLOCK, 159, true, 0},
                                      {552, 28, true, 0},    {552, 158, true, 0},   {552, 159, true, 0},
                                      {20, 158, true, 0},    {20, 28, true, 0}};
    const std::vector<ARC> out_arcs = {{581, 158, true, 0},       {CLOCK, 158, true, 0},      {582, 159, true, 0},
                                       {CLOCK, 159, true, 0},     {583, DATA_OUT, false, 0}, {CLOCK, DATA_OUT, false, 0},
                                       {551, 158, true, HALF_RATE}, {550, 159, true, HALF_RATE}};
    const std::vector<ARC> oe_arcs = {{CLOCK, 158, true, 0}, {CLOCK, 159, true, 0}, {CLOCK, 160, true, 0},
                                      {22, 158, true, HALF_RATE}};
    auto fill = [&](DTM_NODE* node, const std::vector<ARC>& arcs, int base, bool output_chain) {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            for (std::size_t a = 0; a < arcs.size(); ++a)
            {
                const ARC& arc = arcs[a];
                const int delay = base + i + 2 * static_cast<int>(a);
                const auto from = static_cast<DB_INPUT_PORT_TYPE>(arc.from);
                const auto condition = static_cast<DTM_ENUM>(arc.condition);
                if (arc.buried)
                    node->add_p2p_node_delay(delay, from, static_cast<DB_BURIED_PORT_TYPE>(arc.to), condition, e0, e1);
                else
                    node->add_p2p_node_delay(delay, from, static_cast<DB_OUTPUT_PORT_TYPE>(arc.to), condition, e0, e1);
            }
            if (output_chain)
                for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
                    node->add_node_delay(base / 8 + i + 3 * setting, static_cast<DTM_ENUM>(OUTPUT_CHAIN),
                                         static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting)), e0, e1);
        }
    };
    for (int side : {46, 47})
        for (bool min : {false, true})
        {
            const int base = (min ? 60 : 100) * scale / 1000;
            DTM_NODE* in = node_at(tree, {DDIO_NODE, side, DDIO_IN}, min);
            fill(in, in_arcs, base, false);
            for (int chain : PAD_CHAINS)
            {
                in->add_node_delay(base / 8, static_cast<DTM_ENUM>(chain));
                for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
                    in->add_node_delay(base / 8 + 3 * setting, static_cast<DTM_ENUM>(chain),
                                       static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting)));
            }
            for (int out : DDIO_OUTS)
                fill(node_at(tree, {DDIO_NODE, side, out}, min), out_arcs, base + (out == 215 ? 5 : 0), true);
            fill(node_at(tree, {DDIO_NODE, side, DDIO_OE}, min), oe_arcs, base, true);
        }
}

// The LVDS receiver (14) and transmitter (15) and their MIN subtrees, per transition pair: the
// receiver's data input into its two deserializer registers, the transmitter's serializer and
// data registers to its output, and each one's delay chain (601, 602) at every setting.
void fill_lvds(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int RECEIVER = 14;
    constexpr int TRANSMITTER = 15;
    constexpr int CHAIN_SETTINGS = 16;
    for (bool min : {false, true})
    {
        const int base = (min ? 110 : 180) * scale / 1000;
        DTM_NODE* rx = node_at(tree, {RECEIVER}, min);
        DTM_NODE* tx = node_at(tree, {TRANSMITTER}, min);
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            for (int reg : {161, 162})
                rx->add_p2p_node_delay(base + i + reg - 161, static_cast<DB_INPUT_PORT_TYPE>(20),
                                       static_cast<DB_BURIED_PORT_TYPE>(reg), DTM_NONE, e0, e1);
            for (int reg : {96, 21})
                tx->add_p2p_node_delay(base + i + reg % 5, static_cast<DB_BURIED_PORT_TYPE>(reg),
                                       static_cast<DB_OUTPUT_PORT_TYPE>(3), DTM_NONE, e0, e1);
            for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
            {
                const auto index = static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting));
                rx->add_node_delay(base / 6 + i + 4 * setting, static_cast<DTM_ENUM>(601), index, e0, e1);
                tx->add_node_delay(base / 6 + i + 4 * setting, static_cast<DTM_ENUM>(602), index, e0, e1);
            }
        }
    }
}

// The blocks of a fixed model that only group B has (the temperature-sensing diode 203, the bias
// generator 204, the controller 31, and the transceivers' transmit PCS 255, clock unit 153, PCI
// Express block 256, receive PMA 257 and PLL 20), with their MIN subtrees: per transition pair the
// arcs from the data inputs the generator connects to its output.
void fill_fixed_block(DTM_NODE* node, int base)
{
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        for (int p = 0; p < 4; ++p)
            node->add_p2p_node_delay(base + i + p, DESIGN_GEN_DATA_PORTS[p], DESIGN_GEN_OUTPUT_PORT, DTM_NONE,
                                     DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
}

void fill_fixed_blocks(DTM_TREE_BUILDER& tree, int scale)
{
    for (int block : {203, 204, 31, 255, 153, 256, 257, 20})
        for (bool min : {false, true})
            fill_fixed_block(node_at(tree, {block}, min), (min ? 150 : 250) * scale / 1000 + block % 5);
}

// The blocks around the strobe logic, each alone and per side (46, 47), with their MIN
// subtrees and the arcs of the fixed blocks: the DLL (123) and its offset control (124), the
// DQS enable control (127), the delay chain (128), the I/O clock divider (129), the input phase
// alignment (131), the half-rate input (132), the I/O and DQS configurations (133, 134), and
// the output phase alignment (130) in each of its modes (166, 167, 83).
void fill_strobe_side_blocks(DTM_TREE_BUILDER& tree, int scale)
{
    std::vector<std::vector<int>> paths;
    for (int block : {123, 124, 127, 128, 129, 131, 132, 133, 134})
        for (int side : {0, 46, 47})
            paths.push_back(side == 0 ? std::vector<int>{block} : std::vector<int>{block, side});
    for (int mode : {166, 167, 83})
        for (int side : {0, 46, 47})
            paths.push_back(side == 0 ? std::vector<int>{130, mode} : std::vector<int>{130, mode, side});
    for (const std::vector<int>& path : paths)
        for (bool min : {false, true})
        {
            DTM_NODE* node = tree.root();
            for (int id : path)
                node = child_of(node, id);
            if (min)
                node = child_of(node, MIN_SUBTREE);
            fill_fixed_block(node, (min ? 110 : 180) * scale / 1000 + path.front() % 7);
        }
}

// The embedded RAM of the small blocks (node 6, 79) and its MIN subtree, per transition pair: the
// list of widths of each mode (its count under 237, then the widths by index), the cycle arc of
// every mode's input to every write-mode output at each width, the clock's high and low times,
// and the write register's clock-to-write time and the address arc into it.
void fill_embedded_ram(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int RAM_NODE = 6;
    constexpr int SMALL_BLOCK = 79;
    constexpr int WIDTH_COUNT = 237;
    constexpr int WIDTHS[] = {9, 18, 36, 64, 72};
    constexpr int MODES[][2] = {{579, 896}, {580, 897}, {581, 898}, {582, 899}};  // mode value, its cycle input
    constexpr int WRITE_OUTPUTS[] = {41, 42, 513, 876, 878};
    constexpr int CLOCK_HIGH = 1008;
    constexpr int CLOCK_LOW = 1009;
    constexpr int WRITE_REGISTER = 88;
    constexpr int CLOCK_TO_WRITE = 7;
    constexpr int ADDRESS = 35;
    for (bool min : {false, true})
    {
        DTM_NODE* node = node_at(tree, {RAM_NODE, SMALL_BLOCK}, min);
        const int base = (min ? 700 : 1200) * scale / 1000;
        for (const auto& mode : MODES)
            for (std::size_t w = 0; w < sizeof WIDTHS / sizeof WIDTHS[0]; ++w)
                node->add_node_delay(WIDTHS[w], static_cast<DTM_ENUM>(mode[0]),
                                     static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(static_cast<int>(w))));
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            for (const auto& mode : MODES)
            {
                node->add_node_delay(sizeof WIDTHS / sizeof WIDTHS[0], static_cast<DTM_ENUM>(mode[0]),
                                     static_cast<DTM_NODE_ENUM>(WIDTH_COUNT), e0, e1);
                for (int width : WIDTHS)
                    for (int output : WRITE_OUTPUTS)
                        node->add_p2p_node_delay(base + i + width + (mode[1] - 896) * 20,
                                                 static_cast<DB_INPUT_PORT_TYPE>(mode[1]),
                                                 static_cast<DB_OUTPUT_PORT_TYPE>(output), DTM_NODE::get_dtm_enum_for_index(width),
                                                 e0, e1);
            }
            node->add_node_delay(base / 3 + i, static_cast<DTM_ENUM>(CLOCK_HIGH), e0, e1);
            node->add_node_delay(base / 3 + i + 2, static_cast<DTM_ENUM>(CLOCK_LOW), e0, e1);
            node->add_ff_node_delay(base / 6 + i, static_cast<DB_BURIED_PORT_TYPE>(WRITE_REGISTER),
                                    static_cast<DTM_ENUM>(CLOCK_TO_WRITE), e0, e1);
            node->add_p2p_node_delay(base / 5 + i, static_cast<DB_INPUT_PORT_TYPE>(ADDRESS),
                                     static_cast<DB_BURIED_PORT_TYPE>(WRITE_REGISTER), DTM_NONE, e0, e1);
        }
    }
}

// The strobe logic (with the MIN subtrees), per transition pair: the DQS delay chain (125) from
// its strobe input to the DQS bus, with its strobe chains (831, 1043) at every setting; the DQS
// enable (126) from its enable input into its register, with its chains (835, 1046).
void fill_strobe(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int CHAIN_SETTINGS = 16;
    struct BLOCK
    {
        int node;
        int from;
        int to;
        bool buried;
        int chains[2];
    };
    const BLOCK blocks[] = {{125, 558, 260, false, {831, 1043}}, {126, 560, 28, true, {835, 1046}}};
    for (const BLOCK& block : blocks)
        for (bool min : {false, true})
        {
            DTM_NODE* node = node_at(tree, {block.node}, min);
            const int base = (min ? 90 : 150) * scale / 1000;
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            {
                const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
                const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
                const auto from = static_cast<DB_INPUT_PORT_TYPE>(block.from);
                if (block.buried)
                    node->add_p2p_node_delay(base + i, from, static_cast<DB_BURIED_PORT_TYPE>(block.to), DTM_NONE, e0,
                                             e1);
                else
                    node->add_p2p_node_delay(base + i, from, static_cast<DB_OUTPUT_PORT_TYPE>(block.to), DTM_NONE, e0,
                                             e1);
                for (int chain : block.chains)
                    for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
                        node->add_node_delay(base / 10 + i + 2 * setting, static_cast<DTM_ENUM>(chain),
                                             static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting)), e0,
                                             e1);
            }
        }
}
}  // namespace group_b

void design_gen_group_b_timing(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int LUTRAM_NODE = 159;
    for (int speed : group_b::LAB_SPEEDS)
        for (bool min : {false, true})
            group_b::fill_lutram(group_b::node_at(tree, {speed, LUTRAM_NODE}, min), (min ? 150 : 250) * scale / 1000);
    for (int block : {1, 2})
        group_b::fill_mac(tree, block, scale);
    group_b::fill_pll(tree, scale);
    group_b::fill_io_obuf(tree, scale);
    group_b::fill_ddio(tree, scale);
    group_b::fill_lvds(tree, scale);
    group_b::fill_fixed_blocks(tree, scale);
    group_b::fill_embedded_ram(tree, scale);
    group_b::fill_strobe(tree, scale);
    group_b::fill_strobe_side_blocks(tree, scale);
}

DB_OUTPUT_PORT_TYPE design_gen_group_b_settle(CDB_ATOM_NODE* atom)
{
    // The output stage's mode is the first of its mode bits that is set: the plain output.
    constexpr int MAC_OUT_OUTPUT_ONLY_BIT = 30;
    // A PLL of the plain kind in normal mode, compensating the global clock, one input clock and
    // one output clock, its VCO at 1 GHz.
    constexpr int PLL_PLAIN = 0;
    constexpr int PLL_COMPENSATE_GLOBAL = 10;
    constexpr int PLL_VCO_PERIOD_PS = 1000;
    constexpr DB_OUTPUT_PORT_TYPE CLOCK_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(22);
    // An output buffer's slew-rate setting (the middle one).
    constexpr int OUTPUT_SLEW_RATE = 2;
    if (atom->is_io_obuf())
        cga_current_interface()->set_int_data(atom, CGA_INT_SLEW_RATE, OUTPUT_SLEW_RATE);
    // A pad of the family with resynchronising DDIO inputs: its input registers' data and strobe
    // clock chains, all at their first setting.
    constexpr int RESYNC_PAD_CHAINS[] = {294, 296, 17, 18};
    if (atom->get_atom_type() == CDB_ATOM_MARBECK_IO_PAD_ENUM)
        for (int chain : RESYNC_PAD_CHAINS)
            cga_current_interface()->set_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(chain), 0);
    // An embedded RAM in a small block, simple dual port, 18 bits wide, writing fast.
    constexpr int RAM_SMALL_BLOCK = 1;
    constexpr int RAM_SIMPLE_DUAL_PORT = 3;
    constexpr int RAM_WIDTH_18 = 41;
    constexpr int RAM_FAST_WRITE = 79;
    switch (atom->get_atom_type())
    {
    case CDB_ATOM_GORSE_EC_ENUM:
    case CDB_ATOM_GGX_EC_ENUM:
    case CDB_ATOM_BFX_EC_ENUM:
        CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_RAM_TARGET_BLOCK_TYPE, RAM_SMALL_BLOCK);
        for (int flag : {RAM_SIMPLE_DUAL_PORT, RAM_WIDTH_18, RAM_FAST_WRITE})
            CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, cut_ram_flag_key(0, flag), 1);
        break;
    case CDB_ATOM_GORSE_PLL_ENUM:
    case CDB_ATOM_GGX_PLL_ENUM:
    case CDB_ATOM_BFX_PLL_ENUM:
        CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_TYPE, PLL_PLAIN);
        CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_COMPENSATE_CLOCK, PLL_COMPENSATE_GLOBAL);
        CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_NUM_OF_INCLK, 1);
        CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_NUM_OF_CLK, 1);
        CDB_ATOM_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, PLL_VCO_PERIOD_PS);
        break;
    case CDB_ATOM_GORSE_MAC_OUT_ENUM:
    case CDB_ATOM_GGX_MAC_OUT_ENUM:
    case CDB_ATOM_BFX_MAC_OUT_ENUM:
        atom->set_bit(MAC_OUT_OUTPUT_ONLY_BIT);
        break;
    case CDB_ATOM_GORSE_CLKBUF_ENUM:
    case CDB_ATOM_GGX_CLKBUF_ENUM:
    case CDB_ATOM_BFX_CLKBUF_ENUM:
        return CLOCK_OUTPUT;
    default:
        break;
    }
    return DESIGN_GEN_OUTPUT_PORT;
}

void design_gen_group_b_install(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    const double scale = design_gen_model_scale(model) / 1000.0;
    // Input buffers: values 4 and 5 are the rise and fall delays; output buffers: values 0 .. 3
    // the rise and fall times at the pin and at the timing end point.
    sin_install_simulation_result(SIN_SIMULATION_INPUT, model, corner,
                                  {0.0, 0.0, 0.0, 0.0, 450e-12 * scale, 430e-12 * scale});
    sin_install_simulation_result(SIN_SIMULATION_OUTPUT, model, corner,
                                  {310e-12 * scale, 290e-12 * scale, 340e-12 * scale, 320e-12 * scale});
}

bool design_gen_group_b_wire(DESIGN_GEN_DRAFT& draft, std::string* error)
{
    constexpr auto STROBE_IN = static_cast<DB_INPUT_PORT_TYPE>(558);
    const CDB_ATOM_NETLIST* netlist = draft.get_netlist();
    std::vector<CDB_ATOM_NODE*> buffers, chains, enables;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr)
            continue;
        if (atom->is_io_ibuf())
            buffers.push_back(atom);
        else if (atom->is_dqs_delay_chain())
            chains.push_back(atom);
        else if (atom->is_dqs_enable() || atom->get_atom_type() == CDB_ATOM_GORSE_DQS_ENABLE_ENUM)
            enables.push_back(atom);
    }
    auto wire = [&](const std::vector<CDB_ATOM_NODE*>& drivers, const std::vector<CDB_ATOM_NODE*>& sinks) {
        for (std::size_t i = 0; i < sinks.size() && !drivers.empty(); ++i)
            if (!draft.connect(drivers[i % drivers.size()], DESIGN_GEN_OUTPUT_PORT, sinks[i], STROBE_IN, 0, error))
                return false;
        return true;
    };
    return wire(buffers, chains) && wire(chains, enables);
}
