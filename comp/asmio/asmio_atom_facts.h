// What the pin model's atom steps read of the netlist and the device: port numbers, the
// physical implementation at a location, path membership through the chip model, and the
// requirement checks whose report texts name the value that was required.
#pragma once

#include "asmio_pin_model.h"
#include "cdb_atom_netlist.h"
#include "dstr_enums.h"

namespace asmio_atom_facts
{

constexpr auto port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// Input ports.
constexpr DB_INPUT_PORT_TYPE DB_CLOCK = port_in(7);
constexpr DB_INPUT_PORT_TYPE DB_CLOCK_ENABLE = port_in(8);
constexpr DB_INPUT_PORT_TYPE DB_DATA_IN = port_in(20);
constexpr DB_INPUT_PORT_TYPE DB_SRESET = port_in(74);
constexpr DB_INPUT_PORT_TYPE DB_PHASE_SETTING = port_in(559);
constexpr DB_INPUT_PORT_TYPE DB_DIRECT_IN = port_in(565);
constexpr DB_INPUT_PORT_TYPE DB_DATAOUT_BYPASS = port_in(566);
constexpr DB_INPUT_PORT_TYPE DB_PHASE_INVERT = port_in(574);
constexpr DB_INPUT_PORT_TYPE DB_CLKHI = port_in(581);
constexpr DB_INPUT_PORT_TYPE DB_CLKLO = port_in(582);
constexpr DB_INPUT_PORT_TYPE DB_MUXSEL = port_in(583);

// Output ports.
constexpr DB_OUTPUT_PORT_TYPE DB_DATA_OUT = port_out(3);
constexpr DB_OUTPUT_PORT_TYPE DB_REG_OUT = port_out(10);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUT = port_out(114);
constexpr DB_OUTPUT_PORT_TYPE DB_DDIO_IN_REGOUT_HI = port_out(509);
constexpr DB_OUTPUT_PORT_TYPE DB_DDIO_IN_REGOUT_LO = port_out(510);
constexpr DB_OUTPUT_PORT_TYPE DB_ENA_DATAOUT_BYPASS = port_out(535);
constexpr DB_OUTPUT_PORT_TYPE DB_DQS_OUTPUT_PHASE_SETTING = port_out(539);
constexpr DB_OUTPUT_PORT_TYPE DB_DQ_OUTPUT_PHASE_SETTING = port_out(540);
constexpr DB_OUTPUT_PORT_TYPE DB_DQS_OUTPUT_PHASE_INVERT = port_out(560);
constexpr DB_OUTPUT_PORT_TYPE DB_DQ_OUTPUT_PHASE_INVERT = port_out(561);

// The netlist's traversal mode.
constexpr int TRAVERSAL = 1;

// The physical implementation at a location (fatal when the die information has none).
DEV_PHYS_IMPL_ENUM read_phys_impl(unsigned gid);
// The same with the report text of a fan-out's location.
DEV_PHYS_IMPL_ENUM read_dest_phys_impl(unsigned dest_gid);

// Whether the location lies on a path element of kind `path` (the chip model knows an
// enclosing element of that kind).
bool on_path(unsigned gid, DEV_ELEMENT_ENUM path);

// Requirements; each reports "elem_type == DEV_ELEMENT_<name>", "phys_impl ==
// DEV_PHYS_IMPL_<name>" or "atom->get_mode() == DEV_PHYS_IMPL_<name>" when it fails.
void require_element(DEV_ELEMENT_ENUM elem_type, DEV_ELEMENT_ENUM required);
void require_phys_impl(DEV_PHYS_IMPL_ENUM phys_impl, DEV_PHYS_IMPL_ENUM required);
void require_mode(const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM required);

// The inversion of a connected clock input: a tie to VCC or GND is inverted when it differs
// from the level the port floats at; otherwise the input's own inversion.
bool clock_input_inverted(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm);

}  // namespace asmio_atom_facts
