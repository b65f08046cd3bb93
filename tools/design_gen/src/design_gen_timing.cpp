#include "design_gen_timing.h"

#include "design_gen_design.h"
#include "design_gen_die.h"
#include "design_gen_family.h"
#include "design_gen_group_a.h"
#include "design_gen_group_b.h"
#include "design_gen_group_c.h"
#include "dtm_tree_builder.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
// The supply of the routing fabric (millivolts), read by the RC simulation.
constexpr int VDD_KIND = 623;
constexpr int MIN_SUBTREE = 170;
constexpr int LCELL_COMB_NODE = 96;
constexpr int LUT_OUTPUT = 9;
// The edge rate (ps) an atom's output pin starts its net with, by transition: read below the
// block node of the output pins' routing-element type.
constexpr int EDGE_RATE_KIND = 532;
constexpr int OUTPUT_PIN_BLOCK = 8;
constexpr int EDGE_RATE_NODE = 58;
constexpr int FALL = 60;
constexpr int RISE = 61;
// The logic cell below the speed node of a LAB (the cell of the families that place by speed).
constexpr int LAB_SPEED_NODE = 161;

// The block nodes of the three groups' calculators, by their paths below the root: logic cells,
// registers, RAM and LUT RAM, MAC, I/O buffers, registers and pads by side, DDIO, clock buffers
// and selects, PLLs, transceivers and the hard blocks.
const std::vector<std::vector<int>> BLOCK_PATHS = {
    {1}, {2}, {6}, {6, 79}, {8}, {8, 29}, {8, 29, 165}, {8, 29, 166}, {8, 29, 167}, {8, 46}, {8, 47},
    {8, 47, 69}, {8, 47, 100}, {8, 47, 101}, {14}, {15}, {16}, {23}, {24}, {24, 27}, {24, 28}, {24, 277}, {29}, {48},
    {56}, {65}, {69}, {72}, {72, 363}, {72, 363, 176}, {73}, {79}, {80}, {83}, {83, 46, 921}, {95}, {97},
    {111}, {111, 162}, {125}, {126}, {130}, {159}, {160}, {161}, {161, 96}, {161, 97}, {161, 158}, {161, 159},
    {162, 159}, {165}, {166}, {167}, {168}, {172}, {172, 46, 166}, {172, 47, 165}, {172, 47, 166},
    {172, 47, 215}, {172, 165}, {172, 166}, {172, 167}, {205}, {206}, {215}, {220}, {220, 46}, {236}, {237},
    {254}, {258}, {287}, {291}, {305}, {335}, {404, 166},
    // Group A's transceiver blocks.
    {117}, {129}, {153}, {255}, {256}, {257}, {402}, {405},
};

int vdd_of(dat_timing_models model)
{
    return model == DAT_TIMING_MODEL_FAST ? 1150 : 1100;
}

DTM_NODE* child_of(DTM_NODE* node, int id)
{
    return design_gen_tree_child(node, id);
}

// A node with an arc from input 1 to output 2, the same below each input/output condition pair,
// and the MIN subtree of each with the fast share of the delay.
void fill_block(DTM_NODE* node, int delay)
{
    for (bool min : {false, true})
    {
        DTM_NODE* at = min ? child_of(node, MIN_SUBTREE) : node;
        const int d = min ? delay * 6 / 10 : delay;
        at->add_p2p_node_delay(d, static_cast<DB_INPUT_PORT_TYPE>(1), static_cast<DB_OUTPUT_PORT_TYPE>(2));
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const int ci = DTM_NODE::m_input_condition[i];
            const int co = DTM_NODE::m_output_condition[i];
            if (ci == 0 && co == 0)
                continue;
            DTM_NODE* conditioned = child_of(child_of(at, ci), co);
            conditioned->add_p2p_node_delay(d + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                            static_cast<DB_OUTPUT_PORT_TYPE>(2));
        }
    }
}

// The logic cell: its conditional arcs (kinds 56, 58, 50) under every condition pair, with the
// MIN subtree, and the LUT rows of inputs 12 .. 15 from which the store's LUT table is filled.
void fill_lcell(DTM_TREE_BUILDER& tree, int scale)
{
    DTM_NODE* lcell = child_of(tree.root(), LCELL_COMB_NODE);
    for (bool min : {false, true})
    {
        DTM_NODE* at = min ? child_of(lcell, MIN_SUBTREE) : lcell;
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const int ci = DTM_NODE::m_input_condition[i];
            const int co = DTM_NODE::m_output_condition[i];
            DTM_NODE* conditioned = ci != 0 || co != 0 ? child_of(child_of(at, ci), co) : at;
            for (int kind : {56, 58, 50})
                child_of(conditioned, kind)
                    ->add_p2p_node_delay((min ? 60 : 100) * scale / 1000 + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(2));
        }
    }
    for (int port = 12; port <= 15; ++port)
        for (int row = 0; row < 16; ++row)
            for (int k = 0; k < 4; ++k)
            {
                const int index = DTM_NODE::get_dtm_enum_for_index(row);
                const int e0 = DTM_NODE::m_input_condition[k];
                const int e1 = DTM_NODE::m_output_condition[k];
                tree.at({LCELL_COMB_NODE})
                    .arc(DTM_ARC_INPUT_OUTPUT, port, LUT_OUTPUT, (120 + 4 * row + 10 * (port - 12)) * scale / 1000, index, e0, e1);
                tree.at({LCELL_COMB_NODE, MIN_SUBTREE})
                    .arc(DTM_ARC_INPUT_OUTPUT, port, LUT_OUTPUT, (70 + 2 * row + 6 * (port - 12)) * scale / 1000, index, e0, e1);
            }
}

// The logic cell's carry-chain arcs, under every transition pair, on the cell node at `path` and
// its MIN subtree: data inputs and the chain inputs to the chain output (for every chain crossing
// of the fan-out and for none), data inputs to the second chain output, and every one of them
// to the sum output.
void fill_lcell_chain(DTM_TREE_BUILDER& tree, std::initializer_list<int> path, int scale)
{
    constexpr int SUMOUT = 8;
    constexpr int CHAIN_OUT = 0;
    constexpr int SECOND_CHAIN_OUT = 252;
    constexpr int CHAIN_INPUTS[] = {12, 13, 14, 15, 17, 2, 273};
    constexpr int CROSSINGS[] = {0, 638, 799, 800, 801, 802, 803, 804, 805, 806, 807, 808};
    for (bool min : {false, true})
    {
        std::vector<int> at(path);
        if (min)
            at.push_back(MIN_SUBTREE);
        DTM_NODE* node = tree.root();
        for (int id : at)
            node = child_of(node, id);
        const int base = (min ? 30 : 50) * scale / 1000;
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            for (int input : CHAIN_INPUTS)
            {
                const auto from = static_cast<DB_INPUT_PORT_TYPE>(input);
                const int delay = base + i + (input >= 12 && input <= 17 ? input - 12 : 0);
                node->add_p2p_node_delay(delay, from, static_cast<DB_OUTPUT_PORT_TYPE>(SUMOUT), DTM_NONE, e0, e1);
                for (int crossing : CROSSINGS)
                {
                    const auto condition = static_cast<DTM_ENUM>(crossing);
                    node->add_p2p_node_delay(delay, from, static_cast<DB_OUTPUT_PORT_TYPE>(CHAIN_OUT), condition, e0, e1);
                    if (input >= 12 && input <= 15)
                        node->add_p2p_node_delay(delay, from, static_cast<DB_OUTPUT_PORT_TYPE>(SECOND_CHAIN_OUT),
                                                 condition, e0, e1);
                }
            }
        }
    }
}

// The variant subtrees of the logic cell at `path` (and of its MIN subtree) that a cell's
// placement and mode select: the second cell of a LAB half, fractured, extended LUT and light
// mux loading, alone and below the second cell; each with its data inputs' arcs to COMBOUT under
// every transition pair.
void fill_lcell_variants(DTM_TREE_BUILDER& tree, std::initializer_list<int> path, int scale)
{
    constexpr int COMBOUT = 9;
    constexpr int SECOND_CELL = 237;
    constexpr int MODES[] = {238, 239, 34};
    std::vector<std::vector<int>> variants = {{SECOND_CELL}};
    for (int mode : MODES)
    {
        variants.push_back({mode});
        variants.push_back({SECOND_CELL, mode});
    }
    for (bool min : {false, true})
        for (const std::vector<int>& variant : variants)
        {
            DTM_NODE* node = tree.root();
            for (int id : path)
                node = child_of(node, id);
            if (min)
                node = child_of(node, MIN_SUBTREE);
            for (int id : variant)
                node = child_of(node, id);
            const int base = (min ? 70 : 120) * scale / 1000 + 3 * variant.back() % 7;
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
                for (int input = 12; input <= 18; ++input)
                    node->add_p2p_node_delay(base + i + input - 12, static_cast<DB_INPUT_PORT_TYPE>(input),
                                             static_cast<DB_OUTPUT_PORT_TYPE>(COMBOUT), DTM_NONE,
                                             DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
        }
}

// The multiplier's values (node 1 and its MIN subtree): the registers' minimum time of each
// width (regulated parts and others), and per transition pair the input and register delays into
// the data output of the narrow mode.
void fill_mac_mult(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int MAC_MULT_NODE = 1;
    constexpr int TMIN_KINDS[] = {770, 1076};
    constexpr int WIDTHS[] = {71, 72};
    constexpr int NARROW_KINDS[] = {211, 212, 215, 216, 219, 220, 223, 224};
    for (bool min : {false, true})
    {
        if (min)
            tree.at({MAC_MULT_NODE, MIN_SUBTREE});
        else
            tree.at({MAC_MULT_NODE});
        const int base = (min ? 90 : 150) * scale / 1000;
        for (int kind : TMIN_KINDS)
            for (int width : WIDTHS)
                tree.value(kind, {width}, base + width - 71);
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            for (int kind : NARROW_KINDS)
                tree.value(kind, {DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]},
                           base + i + (kind - 211) / 2);
    }
}

// The PLL blocks' values (each block node below the PLL node and its MIN subtree), per transition
// pair: the feedback delay of each feedback mode and the counters' delay chain at every setting.
void fill_pll(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int PLL_NODE = 24;
    constexpr int BLOCKS[] = {27, 28, 277};
    constexpr int FEEDBACK_KINDS[] = {624, 625, 627, 628};
    constexpr int COUNTER_CHAIN = 689;
    constexpr int CHAIN_SETTINGS = 16;
    for (int block : BLOCKS)
        for (bool min : {false, true})
        {
            if (min)
                tree.at({PLL_NODE, block, MIN_SUBTREE});
            else
                tree.at({PLL_NODE, block});
            const int base = (min ? 180 : 300) * scale / 1000;
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            {
                const int e0 = DTM_NODE::m_input_condition[i];
                const int e1 = DTM_NODE::m_output_condition[i];
                for (int kind : FEEDBACK_KINDS)
                    tree.value(kind, {e0, e1}, base + i + kind - 624);
                for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
                    tree.value(COUNTER_CHAIN, {DTM_NODE::get_dtm_enum_for_index(setting), e0, e1},
                               base / 4 + i + 5 * setting);
            }
        }
}

// The input buffers' values of the pins' I/O standard (each side's buffer node below the I/O
// node and its MIN subtree), per transition pair: the three coefficients of the delay by input
// transition time and the buffer delay.
void fill_io_ibuf(DTM_TREE_BUILDER& tree, int scale)
{
    constexpr int IO_NODE = 8;
    constexpr int SIDES[] = {46, 47};
    const int standard = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(DEV_IO_STANDARD_LVTTL);
    std::vector<std::pair<int, int>> transitions = {{RISE, RISE}, {RISE, FALL}, {FALL, RISE}, {FALL, FALL}};
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        transitions.emplace_back(DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
    for (int side : SIDES)
        for (bool min : {false, true})
        {
            if (min)
                tree.at({IO_NODE, side, MIN_SUBTREE});
            else
                tree.at({IO_NODE, side});
            const int base = (min ? 240 : 400) * scale / 1000;
            for (const auto& [e0, e1] : transitions)
            {
                for (int c = 0; c < 3; ++c)
                    tree.value(standard, {986 + c, 219, e0, e1}, c == 0 ? base : 1 + c);
                tree.value(standard, {234, 100, e0, e1}, base);
            }
        }
}

// The interconnect RC records at the root, read when a caller asks a store for the resistance or
// capacitance per length of the die's wires: the spacing multiple of the routed wires (at the
// root and in its MIN subtree), and for resistance and the two metal layers' capacitance a table
// by spacing, the step between its points and one point per multiple of it.  The figures are the
// die's own (design_gen_die.cpp), which the routing delay trees and their RC simulation use: the
// one-block wires are the fifth metal layer and give the resistance, the four-block wires the
// sixth.  Resistance is kept in milliohm per um, capacitance in attofarad per um; at the die's
// minimum spacing a wire has the die's capacitance, half of it coupling to its neighbours, which
// falls with the spacing.  The same on every model: the die's figures are those of every corner.
void fill_interconnect_rc(DTM_TREE_BUILDER& tree)
{
    constexpr int SPACING_MULTIPLE = 674;
    constexpr int SPACING_NODE = 362;
    constexpr int SPACING_STEP_NODE = 363;
    constexpr int RESISTANCE = 1057;
    constexpr int M5_CAPACITANCE = 1058;
    constexpr int M6_CAPACITANCE = 1059;
    constexpr int SPACING_POINTS = 8;
    constexpr double ROUTED_SPACING = 1.0;
    constexpr double STEP = 1.0;
    constexpr double COUPLING_SHARE = 0.5;
    const design_gen::ROLE_DATA& m5 = design_gen::role_data(design_gen::ROLE_WIRE_H1);
    const design_gen::ROLE_DATA& m6 = design_gen::role_data(design_gen::ROLE_WIRE_H4);
    tree.at({});
    tree.float_value(SPACING_MULTIPLE, {SPACING_NODE}, ROUTED_SPACING);
    tree.float_value(SPACING_MULTIPLE, {SPACING_NODE, MIN_SUBTREE}, ROUTED_SPACING);
    for (int kind : {RESISTANCE, M5_CAPACITANCE, M6_CAPACITANCE})
    {
        tree.float_value(kind, {SPACING_STEP_NODE}, STEP);
        for (int i = 0; i < SPACING_POINTS; ++i)
        {
            const double spacing = STEP * (i + 1);
            const double coupling = 1.0 - COUPLING_SHARE + COUPLING_SHARE / spacing;
            const double value = kind == RESISTANCE       ? m5.r_per_um * 1000.0
                                 : kind == M5_CAPACITANCE ? m5.c_per_um * 1000.0 * coupling
                                                          : m6.c_per_um * 1000.0 * coupling;
            tree.value(kind, {static_cast<int>(DTM_NODE::get_dtm_enum_for_index(i))}, static_cast<int>(std::lround(value)));
        }
    }
}
}  // namespace

DTM_NODE* design_gen_tree_child(DTM_NODE* node, int id)
{
    DTM_NODE* child = node->get_node(static_cast<DTM_NODE_ENUM>(id));
    if (child == nullptr)
    {
        child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(id));
        node->add_node(child);
    }
    return child;
}

int design_gen_model_scale(dat_timing_models model)
{
    switch (model)
    {
    case DAT_TIMING_MODEL_SLOW: return 1000;
    case DAT_TIMING_MODEL_FAST: return 620;
    case DAT_TIMING_MODEL_FASTEST_SLOW: return 900;
    default: return 780;
    }
}

DTM_NODE* design_gen_timing_tree(DEV_FAMILY_ENUM family, dat_timing_models model)
{
    const int scale = design_gen_model_scale(model);
    DTM_TREE_BUILDER tree(0);
    tree.value(VDD_KIND, {}, vdd_of(model));
    fill_lcell(tree, scale);
    for (int transition : {FALL, RISE})
        tree.at({OUTPUT_PIN_BLOCK, transition, EDGE_RATE_NODE})
            .value(EDGE_RATE_KIND, {}, (transition == RISE ? 90 : 80) * scale / 1000);
    // Block delays differ a little by family, so that two families' stores are told apart.
    const int base = 200 + static_cast<int>(family) % 7;
    for (const std::vector<int>& path : BLOCK_PATHS)
    {
        DTM_NODE* node = tree.root();
        for (int id : path)
            node = child_of(node, id);
        fill_block(node, (base + 10 * static_cast<int>(path.size())) * scale / 1000);
    }
    fill_mac_mult(tree, scale);
    fill_pll(tree, scale);
    fill_io_ibuf(tree, scale);
    if (design_gen::group_a_family(family))
        design_gen::group_a_fill_timing(tree, scale);
    for (std::initializer_list<int> cell : {std::initializer_list<int>{LCELL_COMB_NODE},
                                            std::initializer_list<int>{LAB_SPEED_NODE, LCELL_COMB_NODE}})
    {
        fill_lcell_chain(tree, cell, scale);
        fill_lcell_variants(tree, cell, scale);
    }
    if (design_gen_group_of(family) == 1)
        design_gen_group_b_timing(tree, scale);
    design_gen_group_c_timing(family, tree, scale);
    fill_interconnect_rc(tree);
    return tree.take();
}
