// The configuration interface: the settings of atoms (booleans, enumerations, integers,
// unsigned integers, times and strings) by setting number, their configuration bit vectors by
// kind and index, and their boolean parameters.
//
// A getter answers false, leaving the out-value untouched, when the atom (or a null atom) has
// no such setting; a setter answers false, changing nothing, for a null atom or a setting
// number outside its kind's range.  Neither posts a message.  Settings are kept with the atom
// (the atom netlist of ardwynne); the netlist builder or the setters give them.  A test may
// make the interface refuse one item (cga_test.h): then both its reads and its writes answer
// false.  Reading may be done from any thread; writing belongs to the one thread that owns the
// netlist.
#pragma once

#include "cdb_atom_netlist.h"
#include "big_time.h"

#include <cstdint>
#include <string>
#include <vector>

#define KOSKELM_EXPORT __attribute__((visibility("default")))

enum CGA_BOOL_DATA_ENUM : int
{
    CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0 = 102,
    CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN1 = 103,
    CGA_BOOL_IS_DQ = 110,
    CGA_BOOL_IS_DQS = 111,
    CGA_BOOL_USE_PHASECTRLIN = 242,
    CGA_BOOL_USE_DELAYED_CLOCK = 244,
    CGA_BOOL_USE_PHASECTRL_CLOCK = 245,
    CGA_BOOL_USE_PRIMARY_CLOCK = 246,
    CGA_BOOL_DELAY_DQS_ENABLE_BY_HALF_CYCLE = 249,
    CGA_BOOL_HALF_RATE_MODE = 278,
    CGA_BOOL_BYPASS_INPUT_REGISTER = 282,
    CGA_BOOL_ENHANCED_MODE = 441,
    CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN = 258,
    CGA_BOOL_USE_STALLED_READ_ENABLE = 493,
    CGA_BOOL_DATA_MAX = 1024
};

enum CGA_ENUM_DATA_ENUM : int
{
    CGA_ENUM_IO_STANDARD = 15,
    CGA_ENUM_CURRENT_STRENGTH = 18,
    CGA_ENUM_OCT_TYPE = 19,
    CGA_ENUM_PHYSICAL_PORT = 27,
    CGA_ENUM_DDIO_SYNCH_MODE = 90,
    CGA_ENUM_SYNC_MODE = 92,
    CGA_ENUM_ASYNC_MODE = 93,
    CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE = 94,
    CGA_ENUM_ADD_PHASE_TRANSFER_REG = 97,
    CGA_ENUM_INVERT_PHASE = 99,
    CGA_ENUM_CLKBUF_CLOCK_TYPE = 120,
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
    CGA_UINT_PCI_CLOCK_DELAY_CHAIN = 143,
    CGA_UINT_T4_DELAY_CHAIN = 148,
    CGA_UINT_PAD_TO_REG_DELAY_CHAIN0 = 294,
    CGA_UINT_PAD_TO_REG_DELAY_CHAIN1 = 295,
    CGA_UINT_DATA_MAX = 1024
};

enum CGA_TIME_DATA_ENUM : int
{
    CGA_TIME_DATA_MAX = 64
};

enum CGA_STRING_DATA_ENUM : int
{
    CGA_STRING_DATA_MAX = 256
};

// Kinds of configuration bit vectors: 0 the block bits of an atom, 1 its per-port bits.
constexpr int CGA_BIT_VECTOR_KIND_MAX = 16;

// A fixed number of bits held in 32-bit words: bit i is bit i mod 32 of word i div 32.  Made
// with its length and every bit clear.
class KOSKELM_EXPORT CGA_BIT_VECTOR
{
public:
    explicit CGA_BIT_VECTOR(unsigned length) : m_length(length), m_words((length + 31u) / 32u, 0u) {}

    unsigned get_length() const { return m_length; }
    // Bits at or beyond the length read clear and are not written.
    bool test(unsigned bit) const { return bit < m_length && ((m_words[bit / 32u] >> (bit % 32u)) & 1u) != 0; }
    void set(unsigned bit, bool on = true);
    void clear(unsigned bit) { set(bit, false); }
    const std::vector<std::uint32_t>& get_words() const { return m_words; }

private:
    unsigned m_length;
    std::vector<std::uint32_t> m_words;
};

class KOSKELM_EXPORT CGA_INTERFACE
{
public:
    bool get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool* value) const;
    bool get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM setting, int* value) const;
    bool get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int* value) const;
    bool get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM setting, unsigned* value) const;
    bool get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM setting, BIG_TIME* value) const;

    bool get_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM setting, std::string* value) const;

    // Give the atom the setting, adding or replacing it.
    bool set_bool_data(CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool value) const;
    bool set_enum_data(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM setting, int value) const;
    bool set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM setting, int value) const;
    bool set_uint_data(CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM setting, unsigned value) const;
    bool set_time_data(CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM setting, const BIG_TIME& value) const;
    bool set_string_data(CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM setting, const std::string& value) const;

    // The atom's bit vector of that kind and index, into a vector of the same length; false,
    // with the vector untouched, when the atom has none or it has another length.
    bool get_bit_vector(const CDB_ATOM_NODE* atom, int kind, int index, CGA_BIT_VECTOR* vector) const;
    // Kinds 0 .. CGA_BIT_VECTOR_KIND_MAX - 1, indices from 0.
    bool set_bit_vector(CDB_ATOM_NODE* atom, int kind, int index, const CGA_BIT_VECTOR& vector) const;

    // A boolean parameter of the atom (its parameters come with the netlist).
    bool get_bool_param(const CDB_ATOM_NODE* atom, int param, bool* value) const;
};

// The interface of the running tool; never null.
KOSKELM_EXPORT CGA_INTERFACE* cga_current_interface();
// Prepares the interface for the netlists of a device family; the last family given is kept.
KOSKELM_EXPORT void cga_init_for(DEV_FAMILY_ENUM family);
// The family of the last cga_init_for (0 before the first); for tests.
KOSKELM_EXPORT DEV_FAMILY_ENUM cga_test_get_init_family();
