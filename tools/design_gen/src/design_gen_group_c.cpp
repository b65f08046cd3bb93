#include "design_gen_group_c.h"

#include "cdb_atom_netlist_builder.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "cut_block_util.h"
#include "dev_device_builder.h"
#include "design_gen_family.h"
#include "dtm_tree_builder.h"
#include "sin.h"

#include <initializer_list>
#include <utility>
#include <vector>

// Named, so that the unity build keeps these apart from the other sources' helpers.
namespace design_gen_group_c
{
constexpr int GROUP_C = 2;

// ---- Settings of the atoms -----------------------------------------------------------------------

// The mixed-port feed-through modes of a LUT RAM: new data on a read of the address written
// (write before read), or the old data (the default of the block).
constexpr int FEED_THROUGH_WRITE_BEFORE_READ = 1;
constexpr int FEED_THROUGH_OLD_DATA = 2;

// The multiplier's settings: operands from the inputs (no pre-adder), plain multiplication in
// the block's first place, no chain adder.
constexpr int MAC_OPERAND_SOURCE_AX = 175;
constexpr int MAC_OPERAND_SOURCE_AY = 160;
constexpr int MAC_OPERATION_MODE = 140;
constexpr int MAC_AX_WIDTH = 320;
constexpr int MAC_AY_WIDTH = 326;
constexpr int MAC_SUB_LOCATION = 324;
constexpr int MAC_USE_CHAIN_ADDER = 473;
constexpr int OPERAND_FROM_INPUT = 0;
constexpr int OPERATION_MULTIPLY = 0;
constexpr unsigned OPERAND_WIDTH = 18;

// The delay chains of a SERDES's or an LVDS block's transmitter output and receiver input: off.
constexpr int TX_DELAY_CHAIN = 96;
constexpr int RX_DELAY_CHAIN = 95;

// The slew rate of an output buffer: the medium setting of 0 (slowest) .. 3.
constexpr int OUTPUT_SLEW_RATE = 2;

void obuf_settings(CDB_ATOM_NODE* atom)
{
    cga_current_interface()->set_int_data(atom, CGA_INT_SLEW_RATE, OUTPUT_SLEW_RATE);
}

// ---- Connections ---------------------------------------------------------------------------------

// A DQS delay chain takes its strobe from an input buffer.
constexpr int DQS_DELAY_CHAIN_IN = 558;
// A DDIO input register takes its data from the input buffer of its pad.
constexpr int DDIO_DATA_IN = 20;

// The families whose DDIO input registers have the pad's register delay chains (t8): their pads
// carry the chains' settings, their device data has the chains and their timing models the
// chains' delays.
bool has_t8_chains(DEV_FAMILY_ENUM family)
{
    return family == 9 || family == 51;
}

bool connect(DESIGN_GEN_DRAFT& draft, std::string* error)
{
    if (design_gen_group_of(draft.get_family()) != GROUP_C)
        return true;
    CDB_ATOM_NETLIST* netlist = draft.get_netlist();
    std::vector<CDB_ATOM_NODE*> ibufs;
    std::vector<CDB_ATOM_NODE*> padded_ibufs;
    std::vector<CDB_ATOM_NODE*> chains;
    std::vector<CDB_ATOM_NODE*> ddio_ins;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
        if (CDB_ATOM_NODE* atom = netlist->get_atom_node(id))
        {
            if (atom->is_io_ibuf())
            {
                ibufs.push_back(atom);
                for (const auto& iterm : atom->get_iterms())
                    if (const CDB_ATOM_OTERM* source = iterm->get_source();
                        source != nullptr && source->get_my_node()->is_io_pad())
                    {
                        padded_ibufs.push_back(atom);
                        break;
                    }
            }
            else if (atom->is_dqs_delay_chain())
                chains.push_back(atom);
            else if (atom->is_ddio_in())
                ddio_ins.push_back(atom);
        }
    // A DDIO input sits at a pad: its data comes from the pad's input buffer (the calculator finds
    // the pad, and the pad's delay-chain settings, through it).  The buffers of pads take the
    // registers in turn.
    for (std::size_t i = 0; i < ddio_ins.size(); ++i)
    {
        if (padded_ibufs.empty())
        {
            *error = "a DDIO input register without a pad's input buffer to take its data from";
            return false;
        }
        if (!draft.connect(padded_ibufs[i % padded_ibufs.size()], DESIGN_GEN_OUTPUT_PORT, ddio_ins[i],
                           static_cast<DB_INPUT_PORT_TYPE>(DDIO_DATA_IN), 0, error))
            return false;
    }
    // The input buffers take the chains in turn.
    for (std::size_t i = 0; i < chains.size(); ++i)
    {
        if (ibufs.empty())
        {
            *error = "a DQS delay chain without an input buffer to take its strobe from";
            return false;
        }
        if (!draft.connect(ibufs[i % ibufs.size()], DESIGN_GEN_OUTPUT_PORT, chains[i],
                           static_cast<DB_INPUT_PORT_TYPE>(DQS_DELAY_CHAIN_IN), 0, error))
            return false;
    }
    return true;
}

// The register delay chains of a pad's DDIO input (t8, high and low register) and the number of
// settings each chain has.
constexpr int PAD_T8_CHAINS[] = {150, 151};
constexpr int T8_CHAIN_SETTINGS = 16;

void pad_settings(CDB_ATOM_NODE* atom)
{
    const CGA_INTERFACE* cga = cga_current_interface();
    for (int chain : PAD_T8_CHAINS)
        cga->set_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(chain),
                           static_cast<unsigned>((atom->get_id() + chain) % T8_CHAIN_SETTINGS));
}

// The modes of a block RAM (port A's flags): single port, simple dual port, true dual port (which
// reads through port B alone while port A's write side is absent), and the write modes: fast,
// delayed, read before write.  A RAM takes a mode and a write mode by its id.
constexpr int RAM_MODES[] = {4, 3, 30};
constexpr int RAM_WRITE_MODES[] = {79, 80, 81};

void ram_settings(CDB_ATOM_NODE* atom)
{
    const int id = atom->get_id();
    CUT_RAM_UTIL::set_ram_mode(atom, 0, RAM_MODES[id % 3]);
    CUT_RAM_UTIL::set_ram_mode(atom, 0, RAM_WRITE_MODES[id / 3 % 3]);
}

void lutram_settings(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_NETLIST_BUILDER::set_attribute(
        atom, CUT_ATTR_RAM_MIXED_PORT_FEED_THROUGH_MODE,
        atom->get_id() % 2 == 0 ? FEED_THROUGH_OLD_DATA : FEED_THROUGH_WRITE_BEFORE_READ);
}

void mac_settings(CDB_ATOM_NODE* atom)
{
    const CGA_INTERFACE* cga = cga_current_interface();
    cga->set_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(MAC_OPERAND_SOURCE_AX), OPERAND_FROM_INPUT);
    cga->set_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(MAC_OPERAND_SOURCE_AY), OPERAND_FROM_INPUT);
    cga->set_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(MAC_OPERATION_MODE), OPERATION_MULTIPLY);
    cga->set_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(MAC_AX_WIDTH), OPERAND_WIDTH);
    cga->set_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(MAC_AY_WIDTH), OPERAND_WIDTH);
    cga->set_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(MAC_SUB_LOCATION), 0);
    cga->set_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(MAC_USE_CHAIN_ADDER), false);
}

void serdes_settings(CDB_ATOM_NODE* atom)
{
    const CGA_INTERFACE* cga = cga_current_interface();
    cga->set_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(TX_DELAY_CHAIN), 0);
    cga->set_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(RX_DELAY_CHAIN), 0);
}

// ---- Timing-model values -------------------------------------------------------------------------

constexpr int MIN_SUBTREE = 170;
// The multiplier node and the node of its plain multiplication mode.
constexpr int MAC_NODE = 335;
constexpr int MAC_MODE_MULTIPLY = 336;
// The register minimum period of the multiplier's mode.
constexpr int MAC_REGISTER = 28;
constexpr int TMIN_PERIOD = 24;

// The I/O block node and its sides; the offsets of an I/O buffer's paths (input to the core,
// output and output enable from the combinational path), each keyed by the offset qualifier.
constexpr int IO_NODE = 8;
constexpr int IO_SIDES[] = {46, 47};
constexpr int IO_OFFSETS[] = {234, 235, 239};
constexpr int OFFSET_QUALIFIER = 140;

// The DDIO register blocks of a side: input, output (full and half rate) and output enable,
// with their clock arcs into the registers (buried ports) and, for the output, to the pin.
constexpr int DDIO_NODE = 172;
struct DDIO_ARC
{
    int from;
    int to;
    bool buried;
};
struct DDIO_BLOCK
{
    int block;
    std::vector<DDIO_ARC> arcs;
};
const DDIO_BLOCK DDIO_BLOCKS[] = {
    {165, {{7, 28, true}, {7, 158, true}, {7, 159, true}, {552, 28, true}}},
    {166, {{581, 158, true}, {7, 158, true}, {582, 159, true}, {7, 159, true}, {583, 3, false}, {7, 3, false}}},
    {215, {{581, 158, true}, {7, 158, true}, {582, 159, true}, {7, 159, true}, {583, 3, false}, {7, 3, false}}},
    {167, {{7, 158, true}, {7, 159, true}, {7, 160, true}}},
};

// Block nodes of the group's DDR, I/O-clock and control blocks that have no node of the
// families' common tree: DQS enable control, I/O clock divider, half-rate input and its neighbour,
// the interface FIFO to the user's deserializer, temperature sensing, bias generation and the
// transceivers' blocks (PCS, PLD and PMA interfaces, PCIe hard IP), the PLL's reference-clock
// select, output counters, DLL, DPA, external-clock and LVDS outputs and reconfiguration, the
// duty-cycle adjustment and the read FIFO with its read enable.
constexpr int PLAIN_BLOCKS[] = {127, 129, 131, 132, 17,  203, 204, 296, 297, 298, 299, 300, 301,
                                302, 306, 307, 308, 309, 310, 313, 333, 369, 370, 377, 378};

// The output alignment (node 305): below its mode (166, the only one the group's calculator
// takes) a node per I/O type of the pad it drives (46, 47), and the mode's own node for an
// alignment whose I/O type has none.
const std::vector<std::vector<int>> OUTPUT_ALIGNMENT_PATHS = {{305, 166}, {305, 166, 46}, {305, 166, 47}};

// The block RAM (node 6, 79): the cycle arc of each mode's input to each output of a write mode
// (read only through port A or B, with ECC pipelined or not, read before or delayed write, fast
// write), untagged and without transitions.
constexpr int RAM_NODE[] = {6, 79};
constexpr int RAM_MODE_INPUTS[] = {896, 897, 898, 899};
constexpr int RAM_CYCLE_OUTPUTS[] = {41, 42, 419, 513, 876, 878};

// The LVDS receiver (node 14): its delay chain at every setting, its data input into its two
// capture registers; the transmitter (node 15): its delay chain at every setting, its two
// registers to its output.
constexpr int LVDS_RX_NODE = 14;
constexpr int LVDS_TX_NODE = 15;
constexpr int LVDS_RX_IN = 20;
constexpr int LVDS_RX_REGISTERS[] = {161, 162};
constexpr int LVDS_TX_REGISTERS[] = {96, 21};
constexpr int LVDS_TX_OUT = 3;

// The DQS delay chain (node 125): the strobe input to the DQS bus output.
constexpr int DQS_DELAY_CHAIN_NODE = 125;
constexpr int DQS_BUS_OUT = 260;

// The register delay chain (t8) of a DDIO input register's pad, below the DDIO input node of each
// side: its delay without a setting and at every setting.
constexpr int T8_CHAIN = 832;

// The SERDES block: its receiver and transmitter delay chains at every setting, the receiver's
// input into its two capture registers, the transmitter's register and input to its output.
constexpr int SERDES_NODE = 16;
constexpr int RX_CHAIN = 601;
constexpr int TX_CHAIN = 602;
constexpr int CHAIN_SETTINGS = 16;
constexpr int SERDES_RX_IN = 3377;
constexpr int SERDES_RX_REGISTERS[] = {161, 162};
constexpr int SERDES_TX_REGISTER = 22;
constexpr int SERDES_TX_IN = 3376;
constexpr int SERDES_TX_OUT = 4631;

// The node at `inner` below the block node at `block`, in the block's maximum tree and in its MIN
// subtree (made where missing), each with the delay it takes of `slow_delay`: the model's share,
// the fast share below MIN.
template <typename FILL>
void both_trees(DTM_TREE_BUILDER& tree, std::initializer_list<int> block, std::initializer_list<int> inner, int scale,
                int slow_delay, FILL fill)
{
    for (bool min : {false, true})
    {
        DTM_NODE* node = tree.root();
        for (int id : block)
            node = design_gen_tree_child(node, id);
        if (min)
            node = design_gen_tree_child(node, MIN_SUBTREE);
        for (int id : inner)
            node = design_gen_tree_child(node, id);
        fill(node, (min ? slow_delay * 6 / 10 : slow_delay) * scale / 1000);
    }
}

// A delay chain's delays at every setting under the transition pair `pair`, from an eighth of
// `delay` up.
void add_chain_delays(DTM_NODE* node, int chain, int delay, int pair)
{
    for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
        node->add_node_delay(delay / 8 + 5 * setting + pair, static_cast<DTM_ENUM>(chain),
                             static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting)),
                             DTM_NODE::m_input_condition[pair], DTM_NODE::m_output_condition[pair]);
}

void settings(DEV_FAMILY_ENUM family, CDB_ATOM_NETLIST* netlist)
{
    if (netlist == nullptr || design_gen_group_of(family) != GROUP_C)
        return;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr)
            continue;
        if (atom->is_io_pad() && has_t8_chains(family))
            pad_settings(atom);
        switch (atom->get_atom_type())
        {
        case CDB_ATOM_JEBROV_LUTRAM_ENUM:
        case CDB_ATOM_WOLMERKV_LUTRAM_ENUM:
            lutram_settings(atom);
            break;
        case CDB_ATOM_JEBROV_MAC_ENUM:
        case CDB_ATOM_WOLMERKV_MAC_ENUM:
            mac_settings(atom);
            break;
        case CDB_ATOM_JEBROV_IO_OBUF_ENUM:
        case CDB_ATOM_WOLMERKV_IO_OBUF_ENUM:
            obuf_settings(atom);
            break;
        case CDB_ATOM_JEBROV_SERDES_DPA_ENUM:
        case CDB_ATOM_WOLMERKV_LVDS_RX_ENUM:
        case CDB_ATOM_WOLMERKV_LVDS_TX_ENUM:
            serdes_settings(atom);
            break;
        case CDB_ATOM_WOLMERKV_RAM_ENUM:
            ram_settings(atom);
            break;
        default:
            break;
        }
    }
}

void timing(DEV_FAMILY_ENUM family, DTM_TREE_BUILDER& tree, int scale)
{
    if (design_gen_group_of(family) != GROUP_C)
        return;
    // The multiplier's plain mode: its registers' minimum period per transition pair.
    both_trees(tree, {MAC_NODE}, {MAC_MODE_MULTIPLY}, scale, 400, [](DTM_NODE* node, int delay) {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            node->add_ff_node_delay(delay + i, static_cast<DB_BURIED_PORT_TYPE>(MAC_REGISTER),
                                    static_cast<DTM_ENUM>(TMIN_PERIOD), DTM_NODE::m_input_condition[i],
                                    DTM_NODE::m_output_condition[i]);
    });
    for (int block : PLAIN_BLOCKS)
        both_trees(tree, {block}, {}, scale, 150 + block % 11, [](DTM_NODE* node, int delay) {
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
                node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(2), DTM_NONE,
                                         DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
        });
    for (const std::vector<int>& path : OUTPUT_ALIGNMENT_PATHS)
        for (bool min : {false, true})
        {
            DTM_NODE* node = tree.root();
            for (int id : path)
                node = design_gen_tree_child(node, id);
            if (min)
                node = design_gen_tree_child(node, MIN_SUBTREE);
            const int delay = (min ? 100 : 160) * scale / 1000 + path.back() % 7;
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
                node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(2), DTM_NONE,
                                         DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
        }
    both_trees(tree, {SERDES_NODE}, {}, scale, 110, [](DTM_NODE* node, int delay) {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            for (int chain : {RX_CHAIN, TX_CHAIN})
                add_chain_delays(node, chain, delay, i);
            for (int reg : SERDES_RX_REGISTERS)
                node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(SERDES_RX_IN),
                                         static_cast<DB_BURIED_PORT_TYPE>(reg), DTM_NONE, e0, e1);
            node->add_p2p_node_delay(delay + i, static_cast<DB_BURIED_PORT_TYPE>(SERDES_TX_REGISTER),
                                     static_cast<DB_OUTPUT_PORT_TYPE>(SERDES_TX_OUT), DTM_NONE, e0, e1);
            node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(SERDES_TX_IN),
                                     static_cast<DB_OUTPUT_PORT_TYPE>(SERDES_TX_OUT), DTM_NONE, e0, e1);
        }
    });
    for (int side : IO_SIDES)
        both_trees(tree, {IO_NODE, side}, {}, scale, 60, [](DTM_NODE* node, int delay) {
            for (int offset : IO_OFFSETS)
                node->add_node_delay(delay + offset - 234, static_cast<DTM_ENUM>(offset),
                                     static_cast<DTM_NODE_ENUM>(OFFSET_QUALIFIER));
        });
    both_trees(tree, {LVDS_RX_NODE}, {}, scale, 130, [](DTM_NODE* node, int delay) {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            add_chain_delays(node, RX_CHAIN, delay, i);
            for (int reg : LVDS_RX_REGISTERS)
                node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(LVDS_RX_IN),
                                         static_cast<DB_BURIED_PORT_TYPE>(reg), DTM_NONE, e0, e1);
        }
    });
    both_trees(tree, {LVDS_TX_NODE}, {}, scale, 140, [](DTM_NODE* node, int delay) {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
            const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
            add_chain_delays(node, TX_CHAIN, delay, i);
            for (int reg : LVDS_TX_REGISTERS)
                node->add_p2p_node_delay(delay + i, static_cast<DB_BURIED_PORT_TYPE>(reg),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(LVDS_TX_OUT), DTM_NONE, e0, e1);
        }
    });
    both_trees(tree, {DQS_DELAY_CHAIN_NODE}, {}, scale, 170, [](DTM_NODE* node, int delay) {
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(DQS_DELAY_CHAIN_IN),
                                     static_cast<DB_OUTPUT_PORT_TYPE>(DQS_BUS_OUT), DTM_NONE,
                                     DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
    });
    both_trees(tree, {RAM_NODE[0], RAM_NODE[1]}, {}, scale, 1500, [](DTM_NODE* node, int delay) {
        for (int input : RAM_MODE_INPUTS)
            for (int output : RAM_CYCLE_OUTPUTS)
                node->add_p2p_node_delay(delay + (input - 896) * 20 + output % 7, static_cast<DB_INPUT_PORT_TYPE>(input),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(output));
    });
    if (has_t8_chains(family))
        for (int side : IO_SIDES)
            both_trees(tree, {DDIO_NODE, side, DDIO_BLOCKS[0].block}, {}, scale, 120, [](DTM_NODE* node, int delay) {
                node->add_node_delay(delay / 8, static_cast<DTM_ENUM>(T8_CHAIN));
                for (int setting = 0; setting < T8_CHAIN_SETTINGS; ++setting)
                    node->add_node_delay(delay / 8 + 4 * setting, static_cast<DTM_ENUM>(T8_CHAIN),
                                         static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting)));
            });
    for (int side : IO_SIDES)
        for (const DDIO_BLOCK& ddio : DDIO_BLOCKS)
            both_trees(tree, {DDIO_NODE, side, ddio.block}, {}, scale, 90, [&ddio](DTM_NODE* node, int delay) {
                for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
                {
                    const DTM_NODE_ENUM e0 = DTM_NODE::m_input_condition[i];
                    const DTM_NODE_ENUM e1 = DTM_NODE::m_output_condition[i];
                    for (const DDIO_ARC& arc : ddio.arcs)
                        if (arc.buried)
                            node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(arc.from),
                                                     static_cast<DB_BURIED_PORT_TYPE>(arc.to), DTM_NONE, e0, e1);
                        else
                            node->add_p2p_node_delay(delay + i, static_cast<DB_INPUT_PORT_TYPE>(arc.from),
                                                     static_cast<DB_OUTPUT_PORT_TYPE>(arc.to), DTM_NONE, e0, e1);
                }
            });
}

// The device data items that tell a DDIO input register's two t8 chains are there.
constexpr int T8_CHAIN_ITEMS[] = {85, 86};

void device(DEV_FAMILY_ENUM family, DEV_DEVICE_BUILDER& builder)
{
    if (has_t8_chains(family))
        for (int item : T8_CHAIN_ITEMS)
            builder.set_basic_bool(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(item), true);
}

void install(DEV_FAMILY_ENUM family, dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (design_gen_group_of(family) != GROUP_C)
        return;
    // The buffers of the pins' I/O standard, in seconds at the slow model: input rise and fall
    // delays, output rise and fall delays (also at the pin's end point) and the output enable's
    // tzh, tzl, thz and tlz (also at the end point).
    const double scale = design_gen_model_scale(model) / 1000.0;
    auto scaled = [scale](std::vector<double> values) {
        for (double& v : values)
            v *= scale;
        return values;
    };
    // The die's IP-to-IP delay database, by the name the family's dies give it: the generated die
    // has no IP blocks, so it holds no delays.
    const int dag_family = family == 8 || family == 18 ? static_cast<int>(family) : 51;
    const char* dag = family == 8    ? "ddb_jebrovb3_ip_to_ip_delays_tt_85c"
                      : family == 18 ? "ddb_zennockvd6_ip_to_ip_delays_tt_85c"
                                     : "ddb_wolmerkvf5es_ip_to_ip_delays_tt_85c";
    sin_install_micro_tnodes_dag(dag, static_cast<DEV_FAMILY_ENUM>(dag_family), {});
    sin_install_simulation_result(SIN_SIMULATION_INPUT, model, corner, scaled({0, 0, 0, 0, 620e-12, 650e-12}));
    sin_install_simulation_result(SIN_SIMULATION_OUTPUT, model, corner, scaled({1450e-12, 1380e-12, 1710e-12, 1640e-12}));
    sin_install_simulation_result(SIN_SIMULATION_OUTPUT_ENABLE, model, corner,
                           scaled({0, 0, 0, 0, 1500e-12, 1420e-12, 1300e-12, 1280e-12, 1760e-12, 1690e-12,
                                   1550e-12, 1530e-12}));
}
}  // namespace design_gen_group_c

void design_gen_group_c_settings(DEV_FAMILY_ENUM family, CDB_ATOM_NETLIST* netlist)
{
    design_gen_group_c::settings(family, netlist);
}

void design_gen_group_c_timing(DEV_FAMILY_ENUM family, DTM_TREE_BUILDER& tree, int scale)
{
    design_gen_group_c::timing(family, tree, scale);
}

void design_gen_group_c_device(DEV_FAMILY_ENUM family, DEV_DEVICE_BUILDER& builder)
{
    design_gen_group_c::device(family, builder);
}

void design_gen_group_c_install(DEV_FAMILY_ENUM family, dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    design_gen_group_c::install(family, model, corner);
}

bool design_gen_group_c_connect(DESIGN_GEN_DRAFT& draft, std::string* error)
{
    return design_gen_group_c::connect(draft, error);
}
