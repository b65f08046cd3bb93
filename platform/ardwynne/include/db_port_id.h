// One port of an atom as the netlist database names it: direction (DB_PORT_DIRECTION), the
// input, output or buried port type of that direction (cdb_port_types.h), and the index.
#pragma once

#include <cstdint>

enum DB_PORT_DIRECTION : int
{
    DB_PORT_DIRECTION_INPUT = 0,
    DB_PORT_DIRECTION_OUTPUT = 1,
    DB_PORT_DIRECTION_BURIED = 2,
    DB_PORT_DIRECTION_NONE = 3
};

struct DB_PORT_ID
{
    std::uint8_t m_port_type = DB_PORT_DIRECTION_NONE;
    std::int16_t m_port_enum = -1;
    std::int16_t m_index = -1;

    bool operator==(const DB_PORT_ID& o) const
    {
        return m_port_type == o.m_port_type && m_port_enum == o.m_port_enum && m_index == o.m_index;
    }
    bool operator<(const DB_PORT_ID& o) const
    {
        if (m_port_type != o.m_port_type)
            return m_port_type < o.m_port_type;
        if (m_port_enum != o.m_port_enum)
            return m_port_enum < o.m_port_enum;
        return m_index < o.m_index;
    }
};
