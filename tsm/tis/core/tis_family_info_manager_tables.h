// Tables of the family information manager base (tis_family_info_manager_tables.cpp is their
// master copy).  Rows are closed ranges of routing-element types; no two rows of a table
// overlap.
#pragma once

// The transition node in a timing-model path.
constexpr int TIS_PATH_T = -1;

struct TIS_RE_TYPE_RANGE_VALUE
{
    int first;
    int last;
    int value;
};

struct TIS_RE_TYPE_RANGE_PATH
{
    int first;
    int last;
    int path[4];  // 0 ends the path
};

extern const TIS_RE_TYPE_RANGE_VALUE TIS_DEFAULT_DRIVER_TYPE_TABLE[];
extern const int TIS_DEFAULT_DRIVER_TYPE_TABLE_SIZE;
extern const TIS_RE_TYPE_RANGE_PATH TIS_DTM_PATH_TABLE[];
extern const int TIS_DTM_PATH_TABLE_SIZE;
extern const TIS_RE_TYPE_RANGE_PATH TIS_DTM_PATH_OTHER;
extern const int TIS_SLV_REGISTER_RE_TYPES[];
extern const int TIS_SLV_REGISTER_RE_TYPES_SIZE;
extern const int TIS_SLV_TERMINATION_RE_TYPES[];
extern const int TIS_SLV_TERMINATION_RE_TYPES_SIZE;
