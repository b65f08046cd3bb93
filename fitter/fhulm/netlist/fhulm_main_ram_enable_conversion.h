// RAM enable conversion of the family: how a RAM port's write enable, read enable, or both are
// rewired into the port's clock enables, and the atoms the conversions add in front of the RAM
// (an inverter, OR, AND and dual gates as logic cells with fixed LUT masks, and registers with
// and without clock enable), each named after the RAM with its suffix.
//
// Which RAMs and ports are converted, and when a conversion is feasible, is the fitter
// library's (FSAC_RAM_ENABLE_CONVERSION_UTIL).  One utility exists between create_utility and
// the framework's destroy_utility; a dual gate built for one gate key is shared by every later
// read-enable conversion with the same key.
#pragma once

#include <string>
#include <unordered_map>

#include "fsac_ram_enable.h"

class FHULM_RAM_ENABLE_CONVERSION_UTIL : public FSAC_RAM_ENABLE_CONVERSION_UTIL
{
public:
    // Creates the utility for the current environment, stores it in s_utility and installs it
    // in the framework's environment.
    static void create_utility();

    explicit FHULM_RAM_ENABLE_CONVERSION_UTIL(FITCC_ENV* env);
    ~FHULM_RAM_ENABLE_CONVERSION_UTIL() override;

    // Each answers true; a conversion that is not feasible changes nothing.
    bool convert_write_enable(CDB_ATOM_NODE* ram, int port) override;
    bool convert_read_enable(CDB_ATOM_NODE* ram, int port) override;
    bool convert_dual_enable(CDB_ATOM_NODE* ram, int port) override;

    CDB_ATOM_NODE* new_inverter_atom(CDB_ATOM_NODE* ram) override;  // "RAM_ENABLE_INV", NOT in0
    CDB_ATOM_NODE* new_or2_atom(CDB_ATOM_NODE* ram) override;       // "RAM_ENABLE_OR", in0 | in1
    CDB_ATOM_NODE* new_or4_atom(CDB_ATOM_NODE* ram) override;       // "RAM_ENABLE_OR", in0 | .. | in3
    CDB_ATOM_NODE* new_and_atom(CDB_ATOM_NODE* ram) override;       // "RAM_ENABLE_AND", in0 & in1
    CDB_ATOM_NODE* new_dual_atom(CDB_ATOM_NODE* ram) override;      // "RAM_ENABLE_DUAL", (in0 | in1) & in2
    CDB_ATOM_NODE* new_dff_atom(CDB_ATOM_NODE* ram) override;       // "RAM_ENABLE_DFF"
    CDB_ATOM_NODE* new_dffe_atom(CDB_ATOM_NODE* ram) override;      // "RAM_ENABLE_DFFE"

private:
    CDB_ATOM_NODE* new_lcell_atom(CDB_ATOM_NODE* ram, const char* suffix, std::uint16_t mask);
    CDB_ATOM_NODE* new_register_atom(CDB_ATOM_NODE* ram, const char* suffix, bool with_enable);
    HDB_INSTANCE_NAME* new_atom_name(const CDB_ATOM_NODE* ram, const char* suffix);
    void record_new_atom(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* output);
    // Connects the RAM's input of clock-enable record `record` to the gate's output and sets the
    // port's mode for it.
    void use_clock_enable_record(CDB_ATOM_NODE* ram, int port, int record, CDB_ATOM_NODE* gate);
    // A new register's clock enable follows the RAM port's input clock enable, if it has one.
    void follow_input_clock_enable(CDB_ATOM_NODE* ram, int port, CDB_ATOM_NODE* reg);
    void copy_boundary_port_id(const CDB_ATOM_ITERM* from, const CDB_ATOM_ITERM* to) const;
    void pass_on_boundary_port_id(const CDB_ATOM_ITERM* from, const CDB_ATOM_ITERM* to) const;

    std::unordered_map<std::string, CDB_ATOM_NODE*> m_dual_gates;  // by gate key; the atoms are the netlist's
};
