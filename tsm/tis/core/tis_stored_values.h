// The values that a timing store keeps of the device string translator's enumerations that come
// from outside (an atom's I/O standard, drive strength and on-chip termination, a caller's timing
// corner).  One definition serves the store's reader, which refuses a file holding another value,
// and the places where such a value enters, which refuse it there: so what the store writes, it
// reads back.
#pragma once

#include "dstr_translator_enums_auto.h"

// 0 (not set) or a value that the translator knows (`known`, its dstr_is_valid_ function).
template <class E>
bool tis_is_translator_value(E value, bool (*known)(E))
{
    return static_cast<int>(value) == 0 || known(value);
}

// A corner that names a store (its file, its entry in the list of saved stores): a corner of the
// timing models, not 0.  A store's own corner may also be 0 (none yet).
inline bool tis_is_timing_corner(DEV_TIMING_MODEL_ENUM corner)
{
    return dstr_is_valid_dev_timing_model_enum(corner);
}
