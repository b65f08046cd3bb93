// Family-neutral questions that the family calculators ask about an atom while they fill a
// util and clone its timing nodes: the pad of an I/O atom, its I/O standard, current strength
// and on-chip termination, the board trace delay of its pin, its placed location and die side,
// the routed source of an input, carry-chain crossings between logic cells, the pad behind
// phase-alignment, delay-chain and pseudo-differential atoms, a PLL's number, a boolean project
// assignment, and the two timing-node helpers every family uses.
//
// TIS_COMMON_UTIL holds no data: every operation reads only its arguments, the current device
// (kollardy, tamselt) and its routing and placement graph (scarlowe), the atom netlist
// (ardwynne), the atoms' configuration settings (koskelm) and the project's assignments
// (lirrenby).  Device data and netlists are the suite's own, checked when built: a broken
// invariant of them is a fatal internal error (tag "TIS").  Missing optional data gives the
// documented defaults.
//
// Routing queries of get_routed_source_atom and is_input_routed_from_atom_type: the routing
// node reached from an input is the element of the output object that drives the input's
// equivalent routing input (tis_get_re_driver_node); it qualifies when an atom's output drives
// it directly, i.e. it is the routing element of a non-sink atom (tis_is_atom_output_re_node).
//
// Threads: the switch "tis_ignore_per_pin_delay" is read once, on first use, thread-safely;
// everything else only reads.
#pragma once

#include <string>

#include "dtm.h"

enum DEV_IO_STANDARD_ENUM : int;
enum DEV_CURRENT_STRENGTH_ENUM : int;
enum DEV_OCT_IMPEDANCE_MATCHING_ENUM : int;
enum ACF_VARIABLE_TYPE_ENUM : int;
enum CDB_ATOM_TYPE : int;

class CDB_ATOM_NODE;
class CDB_RE_NODE;
class CDB_RE_OBJECT;
class CUT_ATOM_IO;
class DEV_PAD;
class TIS_UTIL;

// The number behind the first "PLL_" of a die element name (atoi: a letter there gives 0); a
// name without "PLL_" is read from its fourth character, and one shorter than that gives 0.
int tis_get_pll_number_from_element_name(const std::string& name);

// The routing node whose output object drives `re_iterm`; null when it is undriven.
CDB_RE_NODE* tis_get_re_driver_node(const CDB_RE_OBJECT* re_iterm);
// True for the routing element of an atom that is not a sink: an atom output drives it directly.
bool tis_is_atom_output_re_node(const CDB_RE_NODE* node);

class TIS_COMMON_UTIL
{
public:
    // --- Atoms and pads ---------------------------------------------------------------------
    static DEV_PAD* get_pad(const CDB_ATOM_NODE* atom);
    static DEV_IO_STANDARD_ENUM get_io_standard(const CDB_ATOM_NODE* atom);
    static DEV_CURRENT_STRENGTH_ENUM get_translated_current_strength(const CDB_ATOM_NODE* atom,
                                                                     const CUT_ATOM_IO* io_util);
    static DEV_CURRENT_STRENGTH_ENUM translate_current_strength(DEV_IO_STANDARD_ENUM standard,
                                                                DEV_CURRENT_STRENGTH_ENUM strength, const DEV_PAD* pad,
                                                                const CUT_ATOM_IO* io_util);
    static DEV_OCT_IMPEDANCE_MATCHING_ENUM get_oct_impedance_matching(const CDB_ATOM_NODE* atom);
    // The pin's board trace delay in picoseconds, rounded toward zero to a multiple of 10.
    static int get_pin_delay(const CDB_ATOM_NODE* atom);
    // x, y, the sub-location and optionally the die's grid size; false and all -1 when the atom
    // is unplaced.
    static bool get_atom_location(const CDB_ATOM_NODE* atom, int* x, int* y, int* sub_location, int* nx = nullptr,
                                  int* ny = nullptr);
    // 46 in a side column or unplaced, 47 in the top or bottom row, 0 inside.
    static DTM_NODE_ENUM get_side_dtm_enum(const CDB_ATOM_NODE* atom);

    // --- Routed inputs ----------------------------------------------------------------------
    static CDB_ATOM_NODE* get_routed_source_atom(DB_INPUT_PORT_TYPE port, const CDB_ATOM_NODE* atom);
    static bool is_input_routed_from_atom_type(DB_INPUT_PORT_TYPE port, const CDB_ATOM_NODE* atom,
                                               CDB_ATOM_TYPE atom_type);
    static CDB_ATOM_NODE* get_datain_source_atom(const CDB_ATOM_NODE* atom);

    // --- Pad walks ----------------------------------------------------------------------------
    static CDB_ATOM_NODE* get_pad_from_output_phase_alignment(const CDB_ATOM_NODE* atom);
    static CDB_ATOM_NODE* get_pad_from_pseudo_diff_out(const CDB_ATOM_NODE* atom);
    static CDB_ATOM_NODE* get_pad_from_output_delay_chain(const CDB_ATOM_NODE* atom);
    static CDB_ATOM_NODE* get_pad_from_input_phase_alignment(const CDB_ATOM_NODE* atom);
    static CDB_ATOM_NODE* get_pad_from_half_rate_input(const CDB_ATOM_NODE* atom);

    // --- Logic-cell chains --------------------------------------------------------------------
    static DTM_NODE_ENUM get_chain_crossing_enum_of_fanout(const CDB_ATOM_NODE* atom, bool enabled);
    static DTM_NODE_ENUM get_chain_crossing_enum(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* destination);
    static bool check_chain_column_of_fanout(const CDB_ATOM_NODE* atom, bool enabled);
    static bool check_chain_column(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* destination);

    // --- Other ----------------------------------------------------------------------------------
    static int get_pll_number_from_name(unsigned gid);
    static bool is_acf_variable_on(ACF_VARIABLE_TYPE_ENUM variable);
    static bool is_acf_variable_on(int variable) { return is_acf_variable_on(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable)); }

    // --- Timing nodes ---------------------------------------------------------------------------
    // calc_util for (61, 61), (61, 60), (60, 61), (60, 60), then (0, 0).
    static void calc_util_all_transitions(TIS_UTIL* util);
    static void clone_link_add_transition_nodes(DTM_NODE* to_node, DTM_NODE* from_node, DTM_NODE_ENUM kind);
    static void clone_link_add_mac_transition_nodes(DTM_NODE* to_node, DTM_NODE* from_node, DTM_NODE* link_node);
};
