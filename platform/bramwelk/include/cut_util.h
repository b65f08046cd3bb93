// Utilities of the compilation around the netlist: the boundary port manager of the design
// partition, the operating conditions of the chip, and device facts of the sub-families.
#pragma once

#include "cdb_chip_db_entry.h"

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class BPM_BOUNDARY_PORT_MANAGER;

class BRAMWELK_EXPORT CUT_UTIL
{
public:
    // The process's boundary port manager (lindowse); with `create` one is made when there is
    // none, else null answers that the design has no boundary ports.
    static BPM_BOUNDARY_PORT_MANAGER* get_boundary_port_manager(bool create);
};

// The operating conditions of the running compilation's chip.
class BRAMWELK_EXPORT CUT_OPERATING_CONDITIONS
{
public:
    explicit CUT_OPERATING_CONDITIONS(const CMP_FACADE* facade) : m_facade(facade) {}

    // Reads the junction temperatures (degrees Celsius) and the nominal core voltage
    // (millivolts) of the current chip entry; false, with the values left as they were, without
    // a facade or a chip entry.
    bool read_operating_conditions_from_chip_entry();
    int get_min_temperature() const { return m_min_temperature; }
    int get_max_temperature() const { return m_max_temperature; }
    int get_core_voltage() const { return m_core_voltage; }

private:
    const CMP_FACADE* m_facade;
    int m_min_temperature = 0;
    int m_max_temperature = 0;
    int m_core_voltage = 0;
};

class BRAMWELK_EXPORT CUT_DEVICE_INFORMATION_UTIL
{
public:
    // Whether the part of the current compilation's chip is one of the larger dies (16 thousand
    // logic elements and up) of the on-chip-flash family (61); false without a chip entry and
    // for every other family.
    static bool is_quillstoke_bigger_device();
};
