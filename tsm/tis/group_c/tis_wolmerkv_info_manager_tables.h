// Tables of the group-C information manager (tis_wolmerkv_info_manager_tables.cpp), in the row
// form of the group-B managers.
#pragma once

#include <cstddef>

#include "tis_gorse_info_manager_tables.h"

extern const TIS_GORSE_FLOW_ROW TIS_WOLMERKV_FLOW_ROWS[];
extern const std::size_t TIS_WOLMERKV_FLOW_ROWS_COUNT;
