/*
 * Turns enumeration values into printable names, and input port names back into numbers.
 * Routing-element and timing values go through name_of and the short tables below, port types
 * index the netlist's string arrays, and atom types are passed on to the netlist's own call. The
 * way back uses a hash map built once from the input port strings.
 */
#include "dbs_translator.h"

#include <string_view>
#include <unordered_map>

namespace
{

struct NAMED
{
    int value;
    const char* name;
};

constexpr NAMED k_re_types[] = {
    {CDB_RE_LOCAL_LINE_ENUM, "CDB_RE_LOCAL_LINE"},
    {CDB_RE_LE_BUFFER_ENUM, "CDB_RE_LE_BUFFER"},
    {CDB_RE_DLN_LAB_LINE_ENUM, "CDB_RE_DLN_LAB_LINE"},
    {CDB_RE_IO_CLKMUX_ENUM, "CDB_RE_IO_CLKMUX"},
    {CDB_RE_IO_DATAIN_ENUM, "CDB_RE_IO_DATAIN"},
    {CDB_RE_MODELLED_ENUM, "CDB_RE_MODELLED"},
    {CDB_RE_DQS_LOGIC_RE_ENUM, "CDB_RE_DQS_LOGIC_RE"},
    {CDB_RE_GORSE_DDIO_IN_ENUM, "CDB_RE_GORSE_DDIO_IN"},
};

constexpr NAMED k_node_enums[] = {
    {DTM_NODE_NONE, "DTM_NODE_NONE"}, {DTM_MT_LCELL_COMB, "DTM_MT_LCELL_COMB"}, {DTM_MT_LCELL_FF, "DTM_MT_LCELL_FF"},
    {DTM_MT_MIN, "DTM_MT_MIN"},       {DTM_MT_MAX, "DTM_MT_MAX"},
};

constexpr NAMED k_data_enums[] = {
    {DTM_NONE, "DTM_NONE"},
    {DTM_FF_TH, "DTM_FF_TH"},
    {DTM_CLK_MX, "DTM_CLK_MX"},
    {DTM_NCLK_MX, "DTM_NCLK_MX"},
};

// The first entry with the value wins. A value without one is spelled from its number: 7 among the
// routing elements gives "CDB_RE_TYPE(7)".
template <size_t N>
std::string name_of(const NAMED (&table)[N], int value, const char* enumeration)
{
    for (const NAMED& entry : table)
    {
        if (entry.value == value)
            return entry.name;
    }
    return std::string(enumeration) + "(" + std::to_string(value) + ")";
}

}  // namespace

std::string DBS_TRANSLATOR::get_debug_string_name(CDB_ATOM_TYPE type) { return cdb_get_atom_type_debug_string(type); }

std::string DBS_TRANSLATOR::get_debug_string_name(CDB_RE_TYPE type)
{
    // Comes before the lookup because name_of would give an outside value a numbered name, not an
    // empty one.
    if (type < 0 || type >= CDB_RE_TYPE_MAX)
        return "";
    return name_of(k_re_types, type, "CDB_RE_TYPE");
}

std::string DBS_TRANSLATOR::get_debug_string_name(DB_INPUT_PORT_TYPE port)
{
    return port >= 0 && port < DB_INPUT_PORT_TYPE_COUNT ? DB_INPUT_PORT_TYPE_STRING[port] : "";
}

std::string DBS_TRANSLATOR::get_debug_string_name(DB_OUTPUT_PORT_TYPE port)
{
    return port >= 0 && port < DB_OUTPUT_PORT_TYPE_COUNT ? DB_OUTPUT_PORT_TYPE_STRING[port] : "";
}

std::string DBS_TRANSLATOR::get_debug_string_name(DTM_NODE_ENUM node)
{
    return name_of(k_node_enums, node, "DTM_NODE_ENUM");
}

std::string DBS_TRANSLATOR::get_debug_string_name(DTM_ENUM data) { return name_of(k_data_enums, data, "DTM_ENUM"); }

DB_INPUT_PORT_TYPE DBS_TRANSLATOR::get_input_port_type_by_string(const char* name)
{
    // Built by the first call; C++ makes concurrent first calls wait for it. The keys are views
    // into the string array, not copies.
    static const std::unordered_map<std::string_view, int> by_name = [] {
        std::unordered_map<std::string_view, int> m;
        // emplace keeps the earlier entry, so ports that share a name resolve to the lowest
        // number.
        for (int i = 0; i < DB_INPUT_PORT_TYPE_COUNT; ++i)
            m.emplace(DB_INPUT_PORT_TYPE_STRING[i], i);
        return m;
    }();
    // Must precede find, which makes a string_view of the pointer; that is undefined for null.
    if (name == nullptr)
        return DB_MAX_INPUT_PORT_TYPE;
    auto it = by_name.find(name);
    return static_cast<DB_INPUT_PORT_TYPE>(it != by_name.end() ? it->second : DB_MAX_INPUT_PORT_TYPE);
}
