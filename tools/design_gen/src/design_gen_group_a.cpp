#include "design_gen_group_a.h"

#include "cga_interface.h"
#include "design_gen_family.h"
#include "dtm_tree_builder.h"

#include <utility>
#include <vector>

namespace design_gen
{
namespace
{
constexpr auto in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// The buffers' and pads' ports: a pad drives its input buffer's pad input; a buffer's output
// goes to logic (input buffer) or to its pad (output buffer); logic drives an output buffer's
// data input.
constexpr DB_OUTPUT_PORT_TYPE PAD_OUT = out(116);
constexpr DB_INPUT_PORT_TYPE IBUF_FROM_PAD = in(10);
constexpr DB_OUTPUT_PORT_TYPE BUFFER_OUT = out(114);
constexpr DB_INPUT_PORT_TYPE PAD_FROM_OBUF = in(25);
constexpr DB_INPUT_PORT_TYPE OBUF_DATA = in(9);

// The pads' output drive.
constexpr auto PAD_STRENGTH = static_cast<DEV_CURRENT_STRENGTH_ENUM>(9);  // 8 mA

constexpr int MIN_SUBTREE = 170;
constexpr int IO_NODE = 8;
constexpr int IO_SIDES[] = {46, 47};
constexpr int EC_BLOCK = 6;
constexpr int EC_NODE = 79;
constexpr int EC_TMIN = 770;
constexpr int EC_TMIN_REGULATED = 1076;
constexpr int FALL = 60;
// The output delay chains (clock to output, clock to output enable) and their settings.
constexpr int TCO_CHAIN = 275;
constexpr int TCOE_CHAIN = 279;
constexpr int CHAIN_SETTINGS = 8;

// Every transition pair a value is read under: the four edges and none.
std::vector<std::pair<int, int>> transitions()
{
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        pairs.emplace_back(DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
    return pairs;
}

// The output buffers' values (each side's buffer node below the I/O node and its MIN subtree),
// for the pins' I/O standard and drive: the buffer delay per transition pair, the delay per
// unit of output load, the output rate with its derating threshold and slope, and the offset
// of the combinational output path, and the output delay chains at every setting.
void fill_io_obuf(DTM_TREE_BUILDER& tree, int scale)
{
    const int standard = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(DEV_IO_STANDARD_LVTTL);
    const int strength = DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(PAD_STRENGTH);
    for (int side : IO_SIDES)
        for (bool min : {false, true})
        {
            if (min)
                tree.at({IO_NODE, side, MIN_SUBTREE});
            else
                tree.at({IO_NODE, side});
            const int base = (min ? 300 : 500) * scale / 1000;
            for (const auto& [e0, e1] : transitions())
            {
                for (int setting = 0; setting < CHAIN_SETTINGS; ++setting)
                    for (int chain : {TCO_CHAIN, TCOE_CHAIN})
                        tree.value(chain, {DTM_NODE::get_dtm_enum_for_index(setting), e0, e1},
                                   (min ? 30 : 50) * setting * scale / 1000);
                if (e0 == 0 && e1 == 0)
                    tree.value(standard, {strength, 101}, base);
                else
                    tree.value(standard, {strength, 101, e0, e1}, base + (e0 == FALL ? 7 : 0));
            }
            tree.value(standard, {strength, 102}, 1);
            tree.value(standard, {strength, 86}, 2 * base);
            tree.value(standard, {strength, 141, 37}, 10);
            tree.value(standard, {strength, 141, 142}, 1);
            tree.value(235, {140}, base / 10);
        }
}
// The memory block's (node 6, 79 and its MIN subtree) minimum time of its registers, for
// regulated parts and others, per transition pair.
void fill_ec(DTM_TREE_BUILDER& tree, int scale)
{
    for (bool min : {false, true})
    {
        if (min)
            tree.at({EC_BLOCK, EC_NODE, MIN_SUBTREE});
        else
            tree.at({EC_BLOCK, EC_NODE});
        const int base = (min ? 400 : 650) * scale / 1000;
        for (const auto& [e0, e1] : transitions())
            for (int kind : {EC_TMIN, EC_TMIN_REGULATED})
                tree.value(kind, {e0, e1}, base);
    }
}
}  // namespace

bool group_a_family(DEV_FAMILY_ENUM family)
{
    return design_gen_group_of(family) == 0;
}

DB_OUTPUT_PORT_TYPE group_a_output_port(const CDB_ATOM_NODE* atom)
{
    if (atom->is_io_pad())
        return PAD_OUT;
    if (atom->is_io_ibuf() || atom->is_io_obuf())
        return BUFFER_OUT;
    return DESIGN_GEN_OUTPUT_PORT;
}

DB_INPUT_PORT_TYPE group_a_input_port(const CDB_ATOM_NODE* driver, const CDB_ATOM_NODE* sink,
                                      DB_INPUT_PORT_TYPE generic)
{
    if (sink->is_io_ibuf() && driver->is_io_pad())
        return IBUF_FROM_PAD;
    if (sink->is_io_pad() && driver->is_io_obuf())
        return PAD_FROM_OBUF;
    if (sink->is_io_obuf() && generic == DESIGN_GEN_DATA_PORTS[0])
        return OBUF_DATA;
    return generic;
}

bool group_a_drives_logic(const CDB_ATOM_NODE* atom)
{
    return !atom->is_io_pad() && !atom->is_io_obuf();
}

void group_a_set_atom_data(CDB_ATOM_NODE* atom)
{
    if (!atom->is_io_pad())
        return;
    for (CGA_UINT_DATA_ENUM chain : {CGA_UINT_TCO_DELAY_CHAIN, CGA_UINT_TCOE_DELAY_CHAIN})
        cga_current_interface()->set_uint_data(atom, chain, 0);
    cga_current_interface()->set_enum_data(atom, CGA_ENUM_CURRENT_STRENGTH, PAD_STRENGTH);
}

void group_a_fill_timing(DTM_TREE_BUILDER& tree, int scale)
{
    fill_io_obuf(tree, scale);
    fill_ec(tree, scale);
}
}  // namespace design_gen
