// RAM enable conversion of the fitter library: a RAM port's write enable, read enable or both
// rewritten into the port's clock enables, with registers and small logic cells in front of
// the RAM.
//
// FSAC_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion converts, in atom order and
// port A before port B, the RAM ports whose write or read enable (90 and 91 of port A, 102 and
// 103 of port B) is driven by a signal: slot 5 for both, slot 3 or 4 for one of them (a test
// may script other ports, marrickel_test.h).  A RAM one of whose clock enables (the inputs of
// m_ce_info_map) logic made by the fitter drives was converted by an earlier fit of the
// netlist, and is not converted again.  The feasibility and
// availability questions are recorded calls that answer true unless scripted.  The gate
// builders ask the family's slots 6 to 12 for the atoms and connect their inputs for real.
#pragma once

#include "fsac_ops.h"

#include <map>
#include <string>

// A clock-enable choice of a RAM port: the input to use and the port mode it needs.
struct FSAC_RAM_CLOCK_ENABLE_INFO
{
    DB_INPUT_PORT_TYPE port;
    CDB_RAM_FLAG_ENUM flag;
};

class MARRICKEL_EXPORT FSAC_RAM_UTILITY
{
public:
    // Record k: the normal clock enable of clock k; record 2 + k: its alternate.
    static const FSAC_RAM_CLOCK_ENABLE_INFO m_ce_info_map[4];
    // Recorded; true unless scripted.
    static bool port_uses_clock0_for_core(const CDB_ATOM_NODE* ram, int port);
    // The clock enable of the port's core clock: record 0 or 1's input.
    static DB_INPUT_PORT_TYPE get_core_clock_enable(const CDB_ATOM_NODE* ram, int port);
    // The port's input clock enable when the RAM has that input, else DB_MAX_INPUT_PORT_TYPE.
    static DB_INPUT_PORT_TYPE get_input_clock_enable(const CDB_ATOM_NODE* ram, int port);
};

class MARRICKEL_EXPORT FSAC_RAM_ENABLE_CONVERSION_UTIL : public FMAIN_RAM_ENABLE_CONVERSION_UTIL
{
public:
    static FSAC_RAM_ENABLE_CONVERSION_UTIL* s_utility;
    static FSAC_RAM_ENABLE_CONVERSION_UTIL* get_utility() { return s_utility; }
    // Deletes the utility (none: nothing) and empties s_utility.
    static void destroy_utility();

    explicit FSAC_RAM_ENABLE_CONVERSION_UTIL(FITCC_ENV* env);
    ~FSAC_RAM_ENABLE_CONVERSION_UTIL() override;                                         // 0
    bool perform_ram_enable_conversion() override;                                      // 1
    bool do_any_block_rams_need_netlist_updates() override;                             // 2: recorded
    virtual bool convert_write_enable(CDB_ATOM_NODE* ram, int port) = 0;                // 3
    virtual bool convert_read_enable(CDB_ATOM_NODE* ram, int port) = 0;                 // 4
    virtual bool convert_dual_enable(CDB_ATOM_NODE* ram, int port) = 0;                 // 5
    virtual CDB_ATOM_NODE* new_inverter_atom(CDB_ATOM_NODE* ram) = 0;                   // 6
    virtual CDB_ATOM_NODE* new_or2_atom(CDB_ATOM_NODE* ram) = 0;                        // 7
    virtual CDB_ATOM_NODE* new_or4_atom(CDB_ATOM_NODE* ram) = 0;                        // 8
    virtual CDB_ATOM_NODE* new_and_atom(CDB_ATOM_NODE* ram) = 0;                        // 9
    virtual CDB_ATOM_NODE* new_dual_atom(CDB_ATOM_NODE* ram) = 0;                       // 10
    virtual CDB_ATOM_NODE* new_dff_atom(CDB_ATOM_NODE* ram) = 0;                        // 11
    virtual CDB_ATOM_NODE* new_dffe_atom(CDB_ATOM_NODE* ram) = 0;                       // 12

protected:
    // Recorded questions (true unless scripted).
    bool wren_conversion_is_feasible(const CDB_ATOM_NODE* ram, int port);
    bool rden_conversion_is_feasible(const CDB_ATOM_NODE* ram, int port);
    bool dual_conversion_is_feasible(const CDB_ATOM_NODE* ram, int port);
    bool normal_clock_enable_is_available(const CDB_ATOM_NODE* ram, int port);
    bool alternate_clock_enable_is_available(const CDB_ATOM_NODE* ram, int port);
    bool pdc_is_extra_effort(const CDB_ATOM_NODE* ram);

    // Connects the RAM's input `to` (made when missing) to what drives its input `from`, with
    // the same inversion; a missing `from` leaves `to` unconnected.
    void copy_input(CDB_ATOM_NODE* ram, DB_INPUT_PORT_TYPE from, DB_INPUT_PORT_TYPE to);
    // Gates from slots 6 to 10: data inputs 12, 13, 14, 15 take the sources in order (a null
    // source leaves the input unconnected) with the given inversions.  A null atom from the
    // slot is the fatal internal error "atom != NULL".
    CDB_ATOM_NODE* create_inverter(CDB_ATOM_NODE* ram, const CDB_ATOM_ITERM* term);
    CDB_ATOM_NODE* create_or_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b, bool invert_a, bool invert_b);
    CDB_ATOM_NODE* create_or_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b, CDB_ATOM_OTERM* c,
                                  CDB_ATOM_OTERM* d, bool invert_a, bool invert_b, bool invert_c, bool invert_d);
    CDB_ATOM_NODE* create_and_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b, bool invert_a, bool invert_b);
    CDB_ATOM_NODE* create_dual_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b, CDB_ATOM_OTERM* c);
    // Registers from slots 11 and 12: data (20) and clock (7) take the drivers of the two
    // terms; the enable register's clock enable (8) the driver of `enable`.
    CDB_ATOM_NODE* create_dff(CDB_ATOM_NODE* ram, const CDB_ATOM_ITERM* data, const CDB_ATOM_ITERM* clock);
    CDB_ATOM_NODE* create_dffe(CDB_ATOM_NODE* ram, const CDB_ATOM_ITERM* data, const CDB_ATOM_ITERM* clock,
                               const CDB_ATOM_ITERM* enable);
    // "<text>:<atom id>/<port>,..." of the terms (null terms as "-").
    static std::string get_hash_key(const char* text, const CDB_ATOM_ITERM* a, const CDB_ATOM_ITERM* b,
                                    const CDB_ATOM_ITERM* c, const CDB_ATOM_ITERM* d);
    // A debug line (recorded as the operation "debug_print").
    static void debug_print(const std::string& line);

    FITCC_ENV* m_env;
    FITCC_DESIGN* m_design;
    FITCC_RDB_TABLE m_rdb_table;
    FSAC_RAM_UTILITY m_ram_utility;
};
