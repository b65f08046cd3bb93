// The signal that an atom input carries: the net that drives it (an output term, or a
// constant VCC or GND tie), before the input's own inversion.  Two inputs carry the same
// signal when they are driven by the same output term or tied to the same constant; an
// undriven input carries no signal and equals nothing, itself included.
#pragma once

#include "cdb_atom_netlist.h"

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class BRAMWELK_EXPORT CUT_SIGNAL
{
public:
    // The signal of `iterm`; a null term carries none.
    explicit CUT_SIGNAL(const CDB_ATOM_ITERM* iterm);
    bool is_equal_to(const CUT_SIGNAL& other) const;

private:
    enum KIND
    {
        NONE,
        DRIVEN,
        VCC,
        GND
    };
    KIND m_kind = NONE;
    const CDB_ATOM_OTERM* m_source = nullptr;
};
