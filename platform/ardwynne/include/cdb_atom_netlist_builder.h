// The builder of an atom netlist: a caller describes a netlist exactly (atoms, kinds,
// locations, bits, settings, attributes, terms, connections, black boxes), as the compilation
// makes it, and takes the netlist over.
//
// Misuse (a null atom or term, a type outside 0 .. CDB_ATOM_TYPE_MAX - 1, a port outside its
// range, a second source for an input, a term added twice, a bit outside 0 .. 4095) is a
// broken program and ends in the fatal internal error of the base library: check what comes
// from outside before it reaches the builder.
//
// Threads: a builder and the netlist it builds belong to one thread until the netlist is
// handed over.
#pragma once

#include "cdb_atom_netlist.h"

#include <cstdint>
#include <memory>
#include <string>

class ARDWYNNE_EXPORT CDB_ATOM_NETLIST_BUILDER
{
public:
    explicit CDB_ATOM_NETLIST_BUILDER(DEV_FAMILY_ENUM family);
    ~CDB_ATOM_NETLIST_BUILDER();
    CDB_ATOM_NETLIST_BUILDER(const CDB_ATOM_NETLIST_BUILDER&) = delete;
    CDB_ATOM_NETLIST_BUILDER& operator=(const CDB_ATOM_NETLIST_BUILDER&) = delete;

    // The netlist being built (still the builder's) and handing it over.
    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist.get(); }
    std::unique_ptr<CDB_ATOM_NETLIST> release();

    // A new atom with the next id; its short index is its id (low 16 bits), its kinds its
    // type's default kinds.
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, const std::string& instance_name = "");
    // A black-box atom (of `type`) whose netlist is the one that `child` built; `child` is
    // left empty.
    CDB_ATOM_NODE* add_black_box(CDB_ATOM_TYPE type, const std::string& instance_name,
                                 CDB_ATOM_NETLIST_BUILDER& child);

    static void add_kind(CDB_ATOM_NODE* atom, CDB_ATOM_KIND kind);
    static void remove_kind(CDB_ATOM_NODE* atom, CDB_ATOM_KIND kind);
    static void set_location(CDB_ATOM_NODE* atom, int location_index, DEV_ELEMENT_ENUM element);
    static void set_physical_implementation(CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM implementation);
    // Bits 0 .. 4095.
    static void set_bit(CDB_ATOM_NODE* atom, int bit, bool on = true);
    static void set_short_index(CDB_ATOM_NODE* atom, std::uint16_t index);
    static void set_attribute(CDB_ATOM_NODE* atom, int key, int value);

    // Configuration settings by number (see the configuration interface of koskelm).
    static void set_bool_setting(CDB_ATOM_NODE* atom, int setting, bool value);
    static void set_enum_setting(CDB_ATOM_NODE* atom, int setting, int value);
    static void set_int_setting(CDB_ATOM_NODE* atom, int setting, int value);
    static void set_uint_setting(CDB_ATOM_NODE* atom, int setting, unsigned value);
    static void set_time_setting(CDB_ATOM_NODE* atom, int setting, const BIG_TIME& value);
    static void set_string_setting(CDB_ATOM_NODE* atom, int setting, const std::string& value);
    static void set_bool_param(CDB_ATOM_NODE* atom, int param, bool value);

    static CDB_ATOM_ITERM* add_iterm(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal = 0);
    static CDB_ATOM_OTERM* add_oterm(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int literal = 0);
    // Appends `iterm` to the fan-outs of `oterm`.
    static void connect(CDB_ATOM_OTERM* oterm, CDB_ATOM_ITERM* iterm);
    // Adds the output term and the input term when missing, then connects them.
    static void connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to,
                        DB_INPUT_PORT_TYPE to_port, int to_literal = 0);
    static void tie(CDB_ATOM_ITERM* iterm, bool vcc);
    static void set_flags(CDB_ATOM_ITERM* iterm, unsigned flags);
    // DB_MAX_INPUT_PORT_TYPE: no usage.
    static void set_usage(CDB_ATOM_ITERM* iterm, DB_INPUT_PORT_TYPE usage);
    static void set_inverted(CDB_ATOM_ITERM* iterm, bool inverted);
    // DB_MAX_OUTPUT_PORT_TYPE: no usage.
    static void set_usage(CDB_ATOM_OTERM* oterm, DB_OUTPUT_PORT_TYPE usage);
    // Polarity of an input port of an atom (CDB_ATOM_NODE::is_active_high, floats_high).
    static void set_active_high(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool active_high);
    static void set_floats_high(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool floats_high);
    static void set_powers_up(CDB_ATOM_NODE* atom, bool high);
    // Polarity of a register's port in one physical implementation
    // (CDB_ATOM_HULM_FF::port_is_active_high).
    static void set_port_active_high_in(CDB_ATOM_HULM_FF* ff, DB_INPUT_PORT_TYPE port,
                                        DEV_PHYS_IMPL_ENUM implementation, bool active_high);
    // The slice of a LUT RAM and whether it offers the 16-word deep mode
    // (CDB_ATOM_WOLMERKV_LUTRAM::get_slice_info, supports_16_bit_deep_mode).
    static void set_lutram_slice(CDB_ATOM_WOLMERKV_LUTRAM* lutram, const CDB_RAM_SLICE_INFO& slice,
                                 bool supports_16_bit_deep_mode);
    // A bit the atom does not have (CDB_ATOM_NODE::bit_is_legal).
    static void set_bit_illegal(CDB_ATOM_NODE* atom, int bit);

    void set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip);

private:
    std::unique_ptr<CDB_ATOM_NETLIST> m_netlist;
};
