// What the fitter knows of the ports of each atom type (its WYSIWYG type): how an input port
// type is laid out in a physical implementation, as the port type the framework maps it to
// and the number of its indexes.  The data are the framework's; a caller that plays the fitter
// gives them through wys_info_setup.h, the tests through the test interface below
// (wys_test_set_input_port_map).  Reading from any thread once set.
#pragma once

#include "cdb_atom_netlist.h"

#ifndef LINDOWSE_EXPORT
#define LINDOWSE_EXPORT __attribute__((visibility("default")))
#endif

// The port type of no port.
constexpr int CDB_MAXIMUM_PORT_TYPE = DB_MAX_INPUT_PORT_TYPE;

struct WYS_PORT_MAP_VALUE
{
    int port_type = CDB_MAXIMUM_PORT_TYPE;
    int count = 0;
};

class LINDOWSE_EXPORT WYS_INFO
{
public:
    // The map of the input port of that type; port type CDB_MAXIMUM_PORT_TYPE and no indexes
    // when the atom type has no such port in that implementation.
    static WYS_PORT_MAP_VALUE get_input_port_map_value(CDB_ATOM_TYPE type, DB_INPUT_PORT_TYPE port,
                                                       DEV_PHYS_IMPL_ENUM implementation);
};

// Test interface: the map of one input port (a count below 0 is a broken test).
LINDOWSE_EXPORT void wys_test_set_input_port_map(CDB_ATOM_TYPE type, DB_INPUT_PORT_TYPE port,
                                                 DEV_PHYS_IMPL_ENUM implementation, const WYS_PORT_MAP_VALUE& value);
LINDOWSE_EXPORT void wys_test_reset();
