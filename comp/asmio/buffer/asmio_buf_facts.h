// What the buffer setting classes read of atoms, pads and standards: configuration values by
// number (with the fatal texts of a missing one), the device pad of a pad atom, its numbered
// data, the description of a standard on it, and the usage mask of an I/O.
#pragma once

#include "asmio_pin_model.h"
#include "cga_interface.h"
#include "dev_device.h"

#include <string>

namespace asmio_buf
{

constexpr auto port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// Ports.
constexpr DB_INPUT_PORT_TYPE DB_DATA_IN_PORT = port_in(9);     // an output buffer's data in
constexpr DB_INPUT_PORT_TYPE DB_PSEUDO_DIFF_IN = port_in(10);  // a pseudo-differential output's input
constexpr DB_INPUT_PORT_TYPE DB_IBUF_BAR_IN = port_in(11);     // an input buffer's complementary input
constexpr DB_INPUT_PORT_TYPE DB_OUTPUT_ENABLE = port_in(22);
constexpr DB_OUTPUT_PORT_TYPE DB_BUFFER_OUT = port_out(114);  // an input buffer's output
constexpr DB_OUTPUT_PORT_TYPE DB_PAD_OUT = port_out(116);     // a pad's output into its input buffer

// Configuration values.
constexpr auto CGA_ENUM_OUTPUT_DUTY_CYCLE = static_cast<CGA_ENUM_DATA_ENUM>(16);
constexpr auto CGA_ENUM_IO_RESERVED_TYPE = static_cast<CGA_ENUM_DATA_ENUM>(17);
constexpr auto CGA_INT_PRE_EMPHASIS = static_cast<CGA_INT_DATA_ENUM>(99);
constexpr auto CGA_INT_VOD = static_cast<CGA_INT_DATA_ENUM>(100);
constexpr auto CGA_INT_PULLUP_STRENGTH = static_cast<CGA_INT_DATA_ENUM>(245);
constexpr auto CGA_INT_PULLDOWN_STRENGTH = static_cast<CGA_INT_DATA_ENUM>(246);
constexpr auto CGA_INT_OUTPUT_DUTY_CYCLE_DELAY = static_cast<CGA_INT_DATA_ENUM>(301);
constexpr auto CGA_BOOL_PCI_CLAMP_DIODE = static_cast<CGA_BOOL_DATA_ENUM>(6);
constexpr auto CGA_BOOL_20 = static_cast<CGA_BOOL_DATA_ENUM>(20);
constexpr auto CGA_BOOL_WEAK_PULL_UP = static_cast<CGA_BOOL_DATA_ENUM>(25);
constexpr auto CGA_BOOL_BUS_HOLD = static_cast<CGA_BOOL_DATA_ENUM>(32);
constexpr auto CGA_BOOL_INPUT_ENABLE = static_cast<CGA_BOOL_DATA_ENUM>(584);

// Pad data.
constexpr auto DEV_PAD_BOOL_IS_PLL_CLKOUT = static_cast<DEV_PAD_BOOL_DATA_ENUM>(10);
constexpr auto DEV_PAD_BOOL_72 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(72);
constexpr auto DEV_PAD_BOOL_157 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(157);
constexpr auto DEV_PAD_INT_PARTNER_PAD_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(6);
constexpr auto DEV_PAD_STRING_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(5);
constexpr auto DEV_PAD_STRING_PAIR_POSITION = static_cast<DEV_PAD_STRING_DATA_ENUM>(8);

// Standard data.
constexpr auto STD_DIFFERENTIAL = DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL;
constexpr auto STD_13 = static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(13);
constexpr auto STD_47 = static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(47);
constexpr auto STD_48 = static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(48);

// The usage bits the buffer classes test.
constexpr auto USAGE_OBUF = static_cast<ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM>(2);
constexpr auto USAGE_IBUF = static_cast<ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM>(3);

// The pin model of the compile (fatal without one).
ASMIO_MODULAR_IO_PIN_MODEL& pin_model();
// The usage mask of an I/O.
ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_MASK io_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long io_index);

// The I/O standard of an atom; fatal "Illegal I/O Standard" without one.
DEV_IO_STANDARD_ENUM read_io_standard(const CDB_ATOM_NODE* atom);
// The reserved type of an atom; fatal without one.
int read_reserved_type(const CDB_ATOM_NODE* atom);
// A configuration boolean; `absent` when the atom has none.
bool read_bool_or(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM item, bool absent);
// Configuration values that must be there: the fatal text names what was missing.
bool read_bool(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM item, const char* missing);
int read_int(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM item, const char* missing);
int read_enum(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM item, const char* missing);

// The device pad at a location id; null when the device has none there.
const DEV_PAD* pad_at(std::uint32_t location_id);
const DEV_PAD* pad_of(const CDB_ATOM_NODE* atom);
// A pad datum that is valid and set (false for a null pad).
bool pad_flag(const DEV_PAD* pad, DEV_PAD_BOOL_DATA_ENUM item);
const std::string& pad_string(const DEV_PAD* pad, DEV_PAD_STRING_DATA_ENUM item);
// A datum of the standard's description on the pad that is valid and set.
bool standard_flag(const DEV_PAD* pad, DEV_IO_STANDARD_ENUM standard, DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM item);
// The location id of the pad's partner pad (pad datum 6, then the partner's datum 0); -1
// when the pad names none.
std::uint32_t partner_location(const DEV_PAD* pad);

// Whether an output of the atom at `port` drives anything.
bool output_connected(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port);
// The input buffer that a pad's output port 116 feeds (its first fan-out; fatal
// "io_ibuf->is_io_ibuf()" when that is no input buffer); null when the port drives nothing.
CDB_ATOM_NODE* pad_input_buffer(const CDB_ATOM_NODE* pad);
// Input `port` is driven (not tied to a constant); its driving atom, or null.
CDB_ATOM_NODE* driving_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port);
// The output-enable port 22 is tied to its inactive level.
bool output_enable_inactive(const CDB_ATOM_NODE* atom);

// The pad atom of an I/O: the one the pin model recorded, else (before the pad atom's turn in
// the phase) the buffer's true pad; fatal when neither knows one.
const CDB_ATOM_NODE* io_pad_atom(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long io_index, const CDB_ATOM_NODE* buffer);

// The checks of the DIRT caches that an end-of-phase walk of `block_type` relies on (fatal).
void check_dirt_caches(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type);

// The user's assignment 821 (a differential pad leaves its input buffer unused) on the atom's
// instance: whether it exists, and whether it reads as on.  Nothing for a null atom.
struct ASSIGNMENT_821
{
    bool exists = false;
    bool on = false;
};
ASSIGNMENT_821 read_option_821(const CDB_ATOM_NODE* atom);

// The SoC flag of the device data.
bool is_soc_device();

// An OCT type that a calibrated termination sets (the drive-strength class's list).
bool is_calibrated_oct_type(int oct_type);

}  // namespace asmio_buf
