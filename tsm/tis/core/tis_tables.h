// Constant tables of the family factory and the PLL util (tis_tables.cpp).
#pragma once

#include "tis_zeroed.h"

class TIS_UTIL;

// The util classes of one element kind, per family group (A, B, C); null: unsupported.
struct TIS_FACTORY_UTIL_ROW
{
    int m_element;
    const char* m_name;
    TIS_UTIL* (*m_create[3])();
};
extern const TIS_FACTORY_UTIL_ROW TIS_FACTORY_UTIL_ROWS[];
extern const int TIS_FACTORY_UTIL_ROW_COUNT;

// The setting that holds an output counter's delay-chain bits, for port 22, port 350, ports 112
// and 113, and every other port; 0: none.
struct TIS_PLL_COUNTER_ROW
{
    int m_counter;
    int m_setting[4];
};
extern const TIS_PLL_COUNTER_ROW TIS_PLL_COUNTER_ROWS[];
extern const int TIS_PLL_COUNTER_ROW_COUNT;

// Compensation delay-chain values (a, b) of transceiver PLLs by device range, position and
// speed grade (m_speeds ends at the first 0).
struct TIS_PLL_HSSI_ROW
{
    int m_first_device;
    int m_last_device;
    bool m_corner;
    int m_speeds[8];
    int m_a;
    int m_b;
};
extern const TIS_PLL_HSSI_ROW TIS_PLL_HSSI_ROWS[];
extern const int TIS_PLL_HSSI_ROW_COUNT;

// The same for devices whose values do not depend on the speed grade.
struct TIS_PLL_HSSI_DEVICE_ROW
{
    int m_device;
    bool m_corner;
    int m_a;
    int m_b;
};
extern const TIS_PLL_HSSI_DEVICE_ROW TIS_PLL_HSSI_DEVICE_ROWS[];
extern const int TIS_PLL_HSSI_DEVICE_ROW_COUNT;

// M-counter settings of source-synchronous PLLs by device range and PLL number (1, 2, 3, other):
// the setting of a listed speed grade, else m_otherwise.  Devices 0 .. 0: every other device.
struct TIS_PLL_M_COUNTER_CELL
{
    int m_speed_setting[2][2];
    int m_otherwise;
};
struct TIS_PLL_M_COUNTER_ROW
{
    int m_first_device;
    int m_last_device;
    TIS_PLL_M_COUNTER_CELL m_cells[4];
};
extern const TIS_PLL_M_COUNTER_ROW TIS_PLL_M_COUNTER_ROWS[];
extern const int TIS_PLL_M_COUNTER_ROW_COUNT;
