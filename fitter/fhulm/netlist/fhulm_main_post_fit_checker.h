// Carry chains and LAB control signals of the family's logic cells.
//
// FHULM_CHAIN_LOC_PROPAGATE_OP tells the framework's chain location propagation what a carry
// chain is: it starts at a logic cell whose carry out (0) drives something and whose carry in
// (2) is absent, unconnected or tied; the cell after a cell is the atom of its carry out's first
// fan-out.
//
// FHULM_POST_FIT_CHECKER checks the finished placement: every carry chain sits in consecutive
// logic-cell positions (Z + 2), continuing at Z 0 of the LAB below (Y - 1) after Z 30; no LAB
// (a location whose sub-location 0 is a combinational half) uses more distinct clocks,
// asynchronous clears, clock/enable pairs or synchronous clear/load pairs than it can route.
// The registers of a LAB are the atoms in its register sites and every other register atom
// placed in it, whatever the kind of its site (a DDIO register site of the LABs next to the
// I/O ring).  These limits are the family's LAB rule (FHULM_LAB_RULE, fitcc_lab_rule.h): the
// plug-in registers it for the fit, the framework's placement asks it for every LAB it fills,
// and the LAB check asks the same object.  A violation is an internal error of the fit: the
// checker traces it, dumps the atom netlist to "<base name>.post_fit_error" and stops the
// compile; a misplaced chain cell is also reported (non-fatal, with the atom's name) before the
// fatal report, whose text does not say which cell it was.  Both checks do nothing when "fhulm_skip_postfit_lab_check" is on.
#pragma once

#include <string>
#include <vector>

#include "fitcc_lab_rule.h"
#include "fsac_ops.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class FITCC_ENV;

class FHULM_CHAIN_LOC_PROPAGATE_OP : public FSAC_CHAIN_LOC_PROPAGATE_OP
{
public:
    explicit FHULM_CHAIN_LOC_PROPAGATE_OP(FITCC_ENV* env);
    bool is_chain_start(CDB_ATOM_NODE* atom) override;
    CDB_ATOM_NODE* get_next_chain_atom(CDB_ATOM_NODE* atom) override;
};

// A control signal of a register as the LAB sees it: the atom that drives the input and the
// input's inversion, or one of the constants below.
struct FHULM_LAB_SIGNAL
{
    static constexpr int NONE = -1;
    static constexpr int GND = -2;
    static constexpr int VCC = -3;

    int source_id = NONE;
    bool inverted = false;

    bool operator==(const FHULM_LAB_SIGNAL& other) const
    {
        return source_id == other.source_id && inverted == other.inverted;
    }
    static FHULM_LAB_SIGNAL of(const CDB_ATOM_ITERM* iterm);
};

// The control signals a LAB takes from one register, as the tracker below reads them: clock
// and enable (a register with neither and an unused output adds no clock), asynchronous clear
// (none when tied to its inactive level), synchronous clear and load.
struct FHULM_LAB_REGISTER_SIGNALS
{
    FHULM_LAB_SIGNAL clock;
    FHULM_LAB_SIGNAL enable;
    bool adds_clock = true;
    FHULM_LAB_SIGNAL clear;
    FHULM_LAB_SIGNAL sclr;
    FHULM_LAB_SIGNAL sload;

    static FHULM_LAB_REGISTER_SIGNALS of(const CDB_ATOM_NODE* reg);
    std::string text() const;  // the same text for the same signals
};

// The distinct control signals of one LAB: stored up to the limits, and beyond them kept apart,
// so that an excess is always seen and each count is of distinct signals (a signal met again
// beyond a limit is not counted twice).
class FHULM_LAB_SIGNAL_TRACKER
{
public:
    static constexpr int CLOCK_ENABLE_LIMIT = 2;
    static constexpr int SLOAD_SCLR_LIMIT = 1;
    static constexpr int CLOCK_LIMIT = 2;
    static constexpr int CLEAR_LIMIT = 2;

    FHULM_LAB_SIGNAL_TRACKER();
    void reset();
    void add_register(const CDB_ATOM_NODE* reg);
    // The first signal kind over its limit ("clk", "aclear", "clk/ena", "sload/sclr") with its
    // count and limit; false when none is.
    bool find_excess(const char*& kind, int& count, int& limit) const;

private:
    using SIGNAL_PAIR = std::pair<FHULM_LAB_SIGNAL, FHULM_LAB_SIGNAL>;

    std::vector<SIGNAL_PAIR> m_clock_enable_pairs;  // (clock, enable)
    std::vector<SIGNAL_PAIR> m_sload_sclr_pairs;    // (sclr, sload)
    std::vector<FHULM_LAB_SIGNAL> m_clears;
    int m_clock_enable_pair_count = 0;
    int m_stored_clock_enable_pairs = 0;
    int m_sload_sclr_pair_count = 0;
    int m_stored_sload_sclr_pairs = 0;
    int m_clock_count = 0;
    int m_clear_count = 0;
    // The distinct signals seen beyond the stored ones, and every distinct clock.
    std::vector<SIGNAL_PAIR> m_more_clock_enable_pairs;
    std::vector<SIGNAL_PAIR> m_more_sload_sclr_pairs;
    std::vector<FHULM_LAB_SIGNAL> m_more_clears;
    std::vector<FHULM_LAB_SIGNAL> m_clocks;
};

// The family's LAB rule: a LAB (a location whose sub-location 0 is a combinational half) counts
// its registers (the atoms in its register sites and every register atom placed in it) and admits
// them while FHULM_LAB_SIGNAL_TRACKER finds no signal kind over its limit; the refusal is the
// text "LAB at location X_<x>_Y_<y> has <n> <kind> signals, but only <m> are allowed.".  Its
// carry chains take the framework's layout (FITCC_LAB_RULE::chain_successor: Z + 2 of the same
// LAB, after Z 30 Z 0 of the LAB below), which the placement lays them by and the chain check
// asks.
class FHULM_LAB_RULE final : public FITCC_LAB_RULE
{
public:
    bool counts(const FITCC_DEVICE& device, const FITCC_DESIGN& design, int atom_id, int x, int y,
                int z) const override;
    bool admits(const FITCC_DEVICE& device, const FITCC_DESIGN& design, int x, int y,
                const std::vector<FITCC_LAB_ATOM>& atoms, std::string* refusal) const override;
    // Whether the atom is a register, and the signals the tracker reads of it.
    std::string signature(const FITCC_DESIGN& design, int atom_id) const override;
    // The tracker's limits as classes: clk (the clock), clk/ena (the clock and enable pair),
    // aclear (the clear), sload/sclr (the pair), each of a register as the tracker counts it.
    void classes(const FITCC_DESIGN& design, int atom_id, std::vector<std::pair<int, std::string>>& out) const override;
    int limit_capacity(const FITCC_DEVICE& device, int x, int y, int limit) const override;
    std::string limit_name(int limit) const override;

    // The one rule object of the plug-in: the one it registers for a fit, and the one the LAB
    // check asks.
    static const FHULM_LAB_RULE& instance();
};

class FHULM_POST_FIT_CHECKER
{
public:
    explicit FHULM_POST_FIT_CHECKER(FITCC_ENV* env);

    // True; a violation does not return.
    bool check_labs_are_legal();
    void check_carry_chains();

private:
    [[noreturn]] void report_lab_error(const std::string& text, const std::vector<const CDB_ATOM_NODE*>& registers);
    void read_location(const CDB_ATOM_NODE* atom, int& x, int& y, int& z) const;

    FITCC_ENV* m_env;
};
