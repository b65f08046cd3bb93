// Whether an atom may go to a location a locked constraint names: the placement and the
// placement director refuse the same locations.
#pragma once

#include "fitcc_env.h"

enum FITCC_LOCATION_FIT
{
    FITCC_LOCATION_FITS,
    FITCC_LOCATION_MISSING,           // the device has no location (x, y, z)
    FITCC_LOCATION_ILLEGAL_FOR_ATOM,  // the atom's type (a register's in its mode) is not legal there
};

// Whether the atom's type (a register's in its mode) is legal at (x, y, z).
bool fitcc_atom_legal_at(const FITCC_DEVICE& device, const CDB_ATOM_NODE& atom, int x, int y, int z);

// `locked` must name one location (is_specified_exactly).
FITCC_LOCATION_FIT fitcc_location_fit(const FITCC_DEVICE& device, const CDB_ATOM_NODE& atom,
                                      const FMAIN_LOCKED_CONSTRAINT& locked);

// The error (298003) that an atom cannot go to a location, since another atom takes it; the
// caller posts it or hands it on.
MSG_E* fitcc_location_taken_message(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom,
                                    const FMAIN_LOCKED_CONSTRAINT& locked, const CDB_ATOM_NODE& taker);

// Posts warning 298005: the atom's location `other` of `source` is ignored, since the user's
// location `origin_user` of atom `origin` (the atom itself or another) puts it at `at`.
void fitcc_post_location_ignored(const FITCC_DESIGN& design, const CDB_ATOM_NODE& atom, const FMAIN_LOCKED_CONSTRAINT& other,
                                 const FMAIN_CONSTRAINT_SOURCE& source, const CDB_ATOM_NODE* origin,
                                 const FMAIN_LOCKED_CONSTRAINT& origin_user, const FMAIN_LOCKED_CONSTRAINT& at);
