// The family's answers to two fitter utilities: fresh logic cells, and which atom inputs use a
// clock resource in the clock-region checker.
#pragma once

#include "fitcc_env.h"

class FHULM_LCELL_ATOM_UTIL : public FITCC_LCELL_ATOM_UTIL
{
public:
    FHULM_LCELL_ATOM_UTIL() = default;
    // Unregisters the utility from the current design.
    ~FHULM_LCELL_ATOM_UTIL() override;
    // A new combinational logic cell of the family, in no netlist yet.
    CDB_ATOM_NODE* create_lcell_atom() override;
};

class FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL : public FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL
{
public:
    FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL() = default;
    ~FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL() override;
    // Every input counts, except a PLL's input of port type 7 and a clock buffer's of type 71.
    bool counts_as_clock_usage(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port) const override;
};
