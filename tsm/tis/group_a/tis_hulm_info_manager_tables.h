// Tables of the group-A information manager (tis_hulm_info_manager_tables.cpp).
#pragma once

#include <cstddef>

// How a row's flows depend on the manager.
enum TIS_HULM_FLOW_ROW_KIND : int
{
    TIS_HULM_FLOW_PLAIN,            // the flows as listed
    TIS_HULM_FLOW_EXTRA_15_ON_61,   // the flows, then 15 when the device's family is 61
    TIS_HULM_FLOW_MEAB_SWITCH       // 8 alone when the MEAB delay is added, else the flows
};

// The flows of the routing-element types first .. last.
struct TIS_HULM_FLOW_ROW
{
    int first;
    int last;
    TIS_HULM_FLOW_ROW_KIND kind;
    int count;
    int flows[7];
};

struct TIS_HULM_DRIVER_REPLACEMENT
{
    int from;
    int to;
};

extern const TIS_HULM_FLOW_ROW TIS_HULM_FLOW_ROWS[];
extern const std::size_t TIS_HULM_FLOW_ROW_COUNT;
// By source routing-element type.
extern const TIS_HULM_DRIVER_REPLACEMENT TIS_HULM_DRIVER_BY_SOURCE[];
extern const std::size_t TIS_HULM_DRIVER_BY_SOURCE_COUNT;
// By the driver type found, family 14 only.
extern const TIS_HULM_DRIVER_REPLACEMENT TIS_HULM_FAMILY_14_DRIVERS[];
extern const std::size_t TIS_HULM_FAMILY_14_DRIVER_COUNT;
