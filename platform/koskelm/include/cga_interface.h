// The configuration interface: the settings of atoms (booleans, enumerations, integers,
// unsigned integers and times), by setting number.
//
// A getter answers false, leaving the out-value untouched, when the atom (or a null atom) has
// no such setting; it never posts a message.  Settings are kept with the atom (the atom
// netlist of ardwynne); the netlist builder gives them.  Reading may be done from any thread;
// writing belongs to the one thread that owns the netlist.
#pragma once

#include "cdb_atom_netlist.h"
#include "big_time.h"

#define KOSKELM_EXPORT __attribute__((visibility("default")))

enum CGA_BOOL_DATA_ENUM : int
{
    CGA_BOOL_IS_DQS = 111,
    CGA_BOOL_USE_PHASECTRLIN = 242,
    CGA_BOOL_USE_DELAYED_CLOCK = 244,
    CGA_BOOL_USE_PHASECTRL_CLOCK = 245,
    CGA_BOOL_USE_PRIMARY_CLOCK = 246,
    CGA_BOOL_DELAY_DQS_ENABLE_BY_HALF_CYCLE = 249,
    CGA_BOOL_HALF_RATE_MODE = 278,
    CGA_BOOL_BYPASS_INPUT_REGISTER = 282,
    CGA_BOOL_ENHANCED_MODE = 441,
    CGA_BOOL_USE_STALLED_READ_ENABLE = 493,
    CGA_BOOL_DATA_MAX = 1024
};

enum CGA_ENUM_DATA_ENUM : int
{
    CGA_ENUM_IO_STANDARD = 15,
    CGA_ENUM_CURRENT_STRENGTH = 16,
    CGA_ENUM_PHYSICAL_PORT = 27,
    CGA_ENUM_DDIO_SYNCH_MODE = 90,
    CGA_ENUM_SYNC_MODE = 92,
    CGA_ENUM_ASYNC_MODE = 93,
    CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE = 94,
    CGA_ENUM_ADD_PHASE_TRANSFER_REG = 97,
    CGA_ENUM_INVERT_PHASE = 99,
    CGA_ENUM_A_RB_FIFO_MODE = 5051,
    CGA_ENUM_DATA_MAX = 6144
};

enum CGA_INT_DATA_ENUM : int
{
    CGA_INT_SLEW_RATE = 285,
    CGA_INT_DATA_MAX = 1024
};

enum CGA_UINT_DATA_ENUM : int
{
    CGA_UINT_PAD_TO_CORE_DELAY_CHAIN0 = 12,
    CGA_UINT_TCO_DELAY_CHAIN = 14,
    CGA_UINT_TCOE_DELAY_CHAIN = 16,
    CGA_UINT_PHASE_SETTING = 141,
    CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK = 142,
    CGA_UINT_T4_DELAY_CHAIN = 148,
    CGA_UINT_PAD_TO_REG_DELAY_CHAIN0 = 294,
    CGA_UINT_PAD_TO_REG_DELAY_CHAIN1 = 295,
    CGA_UINT_DATA_MAX = 1024
};

enum CGA_TIME_DATA_ENUM : int
{
    CGA_TIME_DATA_MAX = 64
};

class KOSKELM_EXPORT CGA_INTERFACE
{
public:
    bool get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool* value) const;
    bool get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM setting, int* value) const;
    bool get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int* value) const;
    bool get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM setting, unsigned* value) const;
    bool get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM setting, BIG_TIME* value) const;

    // Gives the atom the setting (adding or replacing it).  False, with nothing changed, for a
    // null atom or a setting number outside 0 .. CGA_INT_DATA_MAX - 1.
    bool set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value) const;
};

// The interface of the running tool; never null.
KOSKELM_EXPORT CGA_INTERFACE* cga_current_interface();
// Prepares the interface for the netlists of a device family; the last family given is kept.
KOSKELM_EXPORT void cga_init_for(DEV_FAMILY_ENUM family);
// The family of the last cga_init_for (0 before the first); for tests.
KOSKELM_EXPORT DEV_FAMILY_ENUM cga_test_get_init_family();
