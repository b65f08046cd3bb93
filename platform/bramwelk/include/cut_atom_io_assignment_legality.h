// The legality check of the I/O settings that the user's assignments gave the pads of a
// netlist: every pad's I/O standard must be one of the device database's (1 .. 122) and its
// current strength one of its strengths (1 .. 17), where the pad has them; each one that is not
// is posted as an error (ECUT_ILLEGAL_IO_SETTING, 250001) naming the pin, the setting and its
// value.  One utility at a
// time exists in the process, for the compilation whose facade made it.
#pragma once

#include "cdb_atom_netlist.h"

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class CMP_FACADE;

class BRAMWELK_EXPORT CUT_ATOM_IO_ASSIGNMENT_LEGALITY
{
public:
    // The utility of the compilation; null without a facade.  Made anew when one exists.
    static CUT_ATOM_IO_ASSIGNMENT_LEGALITY* create_utility(CMP_FACADE* facade);
    static void destroy_utility();

    // Whether every pad of the netlist (black boxes included) has legal settings; false for a
    // null netlist.
    bool work(const CDB_ATOM_NETLIST* netlist) const;

private:
    CUT_ATOM_IO_ASSIGNMENT_LEGALITY() = default;
};
