#include "design_gen_group_a.h"

#include "cga_interface.h"
#include "design_gen_family.h"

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
    if (atom->is_io_pad())
        for (CGA_UINT_DATA_ENUM chain : {CGA_UINT_TCO_DELAY_CHAIN, CGA_UINT_TCOE_DELAY_CHAIN})
            cga_current_interface()->set_uint_data(atom, chain, 0);
}
}  // namespace design_gen
