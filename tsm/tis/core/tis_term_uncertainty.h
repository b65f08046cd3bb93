// Clock uncertainties of an atom's port, given by its term: the one way the atom calculators and
// the physical timing interface store them in the timing store.
#pragma once

#include "tis_manager_impl.h"

// Stores the four values (picoseconds) under `adder` for the term's atom id, its port usage, the
// atom's physical port setting (0 when it has none) and the term's literal index.  A null term,
// or one without atom, is a fatal internal error.
void tis_set_term_uncertainty(TIS_MANAGER_IMPL* manager, CDB_ATOM_ITERM* iterm, tis_delay_adder_types adder,
                              int rise, int fall, int min_rise, int min_fall);
void tis_set_term_uncertainty(TIS_MANAGER_IMPL* manager, CDB_ATOM_OTERM* oterm, tis_delay_adder_types adder,
                              int rise, int fall, int min_rise, int min_fall);
