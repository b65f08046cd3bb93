// Netlist utilities of any atom: the atom behind a port, the unateness of an atom's timing
// arcs, and the project assignments made on an atom's output terms.
//
// The walks follow the netlist's connections; a null atom, a missing term, an unconnected or
// tied input answer null.  Unateness comes from the atom's attributes (cut_attributes.h).
// Assignments are user input read through lirrenby: a text that does not read as a value
// gives no pair.
#pragma once

#include "cdb_atom_netlist.h"
#include "cut_attributes.h"
#include "acf_manager.h"
#include "big_time.h"

#include <utility>
#include <vector>

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class BRAMWELK_EXPORT CUT_ATOM_UTIL
{
public:
    // The atom whose output drives the atom's input (port, literal).
    static CDB_ATOM_NODE* get_atom_via_atom_iterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal = 0);
    // The atom of the first fan-out of the atom's output (port, literal).
    static CDB_ATOM_NODE* get_atom_via_atom_oterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int literal = 0);
    // The atom that drives the atom's input `in_port` (literal 0) through its output of type
    // `out_port`; null when the driving output is of another type.
    static CDB_ATOM_NODE* get_atom_via_iterm_oterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE in_port,
                                                   DB_OUTPUT_PORT_TYPE out_port);
    // The same from the input term itself.
    static CDB_ATOM_NODE* get_atom_via_iterm_oterm(const CDB_ATOM_ITERM* iterm, DB_OUTPUT_PORT_TYPE out_port);
    // The atom of the first fan-out of `oterm`, in connection order, that is an input of type
    // `in_port` and whose atom passes `filter` (null: any atom).
    using ATOM_FILTER = bool (*)(const CDB_ATOM_NODE* atom);
    static CDB_ATOM_NODE* get_atom_via_oterm_iterm(const CDB_ATOM_OTERM* oterm, DB_INPUT_PORT_TYPE in_port,
                                                   ATOM_FILTER filter = nullptr);
};

// The location listener of modal atoms (CDB_ATOM_HULM_FF::set_location_listener): a register
// placed on a LAB register (element 604, "FF") takes the LAB mode (392); on any other element,
// or unplaced, it keeps its mode.  Atoms that are not modal are left alone.
BRAMWELK_EXPORT void cut_modal_update_mode_on_location_set(CDB_ATOM_NODE* atom);

enum CDB_UNATENESS_ENUM : int
{
    CDB_POSITIVE_UNATE = 0,
    CDB_NEGATIVE_UNATE = 1,
    CDB_NON_UNATE = 2
};

// The unateness of the atom's arc between two ports: the attribute cut_unateness_key(form,
// from, to) when the atom has it (values other than the three of CDB_UNATENESS_ENUM read as
// non-unate), else positive; a null atom is non-unate.
BRAMWELK_EXPORT CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from,
                                                     DB_OUTPUT_PORT_TYPE to);
BRAMWELK_EXPORT CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from,
                                                     DB_BURIED_PORT_TYPE to);
BRAMWELK_EXPORT CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from,
                                                     DB_OUTPUT_PORT_TYPE to);
BRAMWELK_EXPORT CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from,
                                                     DB_BURIED_PORT_TYPE to);

// One assignment found: the source term it was made from (null for an assignment made on the
// term alone) and its value.
using CUT_ACF_ASSIGNMENT_PAIR = std::pair<CDB_ATOM_OTERM*, int>;
using CUT_ACF_TIME_ASSIGNMENT_PAIR = std::pair<CDB_ATOM_OTERM*, BIG_TIME>;

class BRAMWELK_EXPORT CUT_ACF_ASSIGNMENT_UTIL
{
public:
    // The assignments `variable` on `term` (named by its atom's instance path).  With no
    // candidates: those made on the term alone, in the order they were made, each with a null
    // source.  With candidates: for each candidate in order, those made from the candidate's
    // atom to the term.  Without `exact`, a term without such assignments takes those of the
    // nearest enclosing instance ("a|b|c" from "a|b", then "a").  A value reads as a decimal
    // integer or as on/off (1/0); any other text is skipped.  Appends to `pairs`; true when it
    // appended any.  False for a null term, no project or no assignment database.
    static bool get_acf_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool exact,
                                    const std::vector<CDB_ATOM_OTERM*>& candidates, const CDB_ATOM_OTERM* term,
                                    std::vector<CUT_ACF_ASSIGNMENT_PAIR>* pairs);
    // The same for a time-valued assignment (as the DQS frequency and delay): every text makes
    // a pair, and one that does not read whole as a time or frequency with its unit makes an
    // illegal BIG_TIME.
    static bool get_acf_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool exact,
                                    const std::vector<CDB_ATOM_OTERM*>& candidates, const CDB_ATOM_OTERM* term,
                                    std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR>* pairs);
};
