// Debug names of the netlist and timing-model enumerations: atom types, routing-element types,
// port types and the timing model's node and data enumerations, for traces and dumps.
//
// Every value has a name: one of its own where the enumeration names it ("CDB_ATOM_HULM_FF",
// "CDB_RE_LOCAL_LINE", "DTM_MT_MIN"), otherwise the enumeration and the number
// ("CDB_RE_TYPE(7)", "DTM_NODE_ENUM(1234)").  Atom, routing-element and port types outside
// their enumerations name "".  The calls keep no state; any thread may call them.
#pragma once

#include "cdb_atom_netlist.h"
#include "cdb_re_netlist.h"
#include "dtm.h"

#include <string>

#define DUNSOPEL_EXPORT __attribute__((visibility("default")))

class DUNSOPEL_EXPORT DBS_TRANSLATOR
{
public:
    static std::string get_debug_string_name(CDB_ATOM_TYPE type);
    static std::string get_debug_string_name(CDB_RE_TYPE type);
    static std::string get_debug_string_name(DB_INPUT_PORT_TYPE port);
    static std::string get_debug_string_name(DB_OUTPUT_PORT_TYPE port);
    static std::string get_debug_string_name(DTM_NODE_ENUM node);
    static std::string get_debug_string_name(DTM_ENUM data);

    // The input port type of that debug name (exact, case-sensitive); DB_MAX_INPUT_PORT_TYPE
    // for a null or unknown name.
    static DB_INPUT_PORT_TYPE get_input_port_type_by_string(const char* name);
};
