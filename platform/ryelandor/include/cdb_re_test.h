// Test interface of the routing netlist.  The builder is the installed interface
// (cdb_re_netlist_builder.h); tests name it by its earlier name too.  Not for library code.
#pragma once

#include "cdb_re_netlist_builder.h"

using CDB_TEST_RE_NETLIST_BUILDER = CDB_RE_NETLIST_BUILDER;
