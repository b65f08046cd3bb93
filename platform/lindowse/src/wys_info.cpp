/*
 * Holds the input port maps in one process-wide table keyed by atom type, port type and
 * implementation. Two setters fill it, one asserting on its input and one answering with an error
 * text, and WYS_INFO reads from it.
 */
#include "wys_info.h"
#include "wys_info_setup.h"

#include "lindowse_internal_error.h"

#include <map>
#include <string>
#include <tuple>

namespace
{

using KEY = std::tuple<int, int, int>;  // (atom type, input port type, implementation)

std::map<KEY, WYS_PORT_MAP_VALUE>& maps()
{
    // Built on first use, so the table exists even when a static initializer elsewhere asks for
    // it.
    static std::map<KEY, WYS_PORT_MAP_VALUE> m;
    return m;
}

}  // namespace

WYS_PORT_MAP_VALUE WYS_INFO::get_input_port_map_value(CDB_ATOM_TYPE type, DB_INPUT_PORT_TYPE port,
                                                      DEV_PHYS_IMPL_ENUM implementation)
{
    // find, unlike operator[], adds no entry for an unknown port, so lookups leave the table
    // unchanged.
    auto it = maps().find(KEY(type, port, implementation));
    return it == maps().end() ? WYS_PORT_MAP_VALUE() : it->second;
}

void wys_test_set_input_port_map(CDB_ATOM_TYPE type, DB_INPUT_PORT_TYPE port, DEV_PHYS_IMPL_ENUM implementation,
                                 const WYS_PORT_MAP_VALUE& value)
{
    LINDOWSE_ASSERT(value.count >= 0 && type >= 0 && type < CDB_ATOM_TYPE_MAX);
    maps()[KEY(type, port, implementation)] = value;
}

void wys_test_reset() { maps().clear(); }

bool wys_set_input_port_map(CDB_ATOM_TYPE type, DB_INPUT_PORT_TYPE port, DEV_PHYS_IMPL_ENUM implementation,
                            const WYS_PORT_MAP_VALUE& value, std::string* error)
{
    // The first fault in this order is the one reported: a negative type with a negative count
    // gives the atom type message.
    const char* fault = type < 0 || type >= CDB_ATOM_TYPE_MAX                    ? "the atom type is out of range"
                        : static_cast<int>(port) < 0 || port >= DB_MAX_INPUT_PORT_TYPE ? "the port type is out of range"
                        : static_cast<int>(implementation) < 0                    ? "the implementation is negative"
                        : value.port_type < 0 || value.count < 0                  ? "the mapped port type or count is negative"
                                                                                  : nullptr;
    if (fault != nullptr)
    {
        // The text is optional, and on success it is not written.
        if (error != nullptr)
            *error = fault;
        return false;
    }
    maps()[KEY(type, port, implementation)] = value;
    return true;
}

void wys_clear_input_port_maps() { maps().clear(); }
