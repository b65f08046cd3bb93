// The port maps of atom types as the fitter framework has them when a fit runs: a caller that
// plays the suite's fitter (an end-to-end run, a benchmark, a fuzz target) gives the map of
// each input port its design's atom types use, and WYS_INFO (wys_info.h) answers with it.
// The tests do the same through wys_info.h's test interface.
//
// What the caller passes is checked: a map is refused, with the reason in `error` when given
// and nothing changed, for an atom type outside 0 .. CDB_ATOM_TYPE_MAX - 1, a port type outside
// 0 .. DB_MAX_INPUT_PORT_TYPE - 1, a negative implementation, or a mapped port type or index
// count that is negative.  A map given again replaces the earlier one.
//
// Set before the fit runs; read from any thread once set.
#pragma once

#include "wys_info.h"

#include <string>

LINDOWSE_EXPORT bool wys_set_input_port_map(CDB_ATOM_TYPE type, DB_INPUT_PORT_TYPE port, DEV_PHYS_IMPL_ENUM implementation,
                                            const WYS_PORT_MAP_VALUE& value, std::string* error = nullptr);
// No maps: every port answers "no such port".
LINDOWSE_EXPORT void wys_clear_input_port_maps();
