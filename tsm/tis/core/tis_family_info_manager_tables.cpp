// Routing-physics tables of the family information manager base.
//
// Maintained by hand: this file is the master copy of the default driver types, the timing-model
// paths by source routing-element type and the statistical-local-variation type lists.  Every
// row names a closed range of routing-element types.
#include "tis_family_info_manager_tables.h"

// Default driver (switch) type by source routing-element type; types that depend on the
// destination, the family or the input port (50, 203, 1774) are decided in code.
const TIS_RE_TYPE_RANGE_VALUE TIS_DEFAULT_DRIVER_TYPE_TABLE[] = {
    {0, 0, 107},
    {53, 53, 107},
    {124, 124, 107},
    {234, 241, 107},
    {243, 243, 107},
    {244, 244, 107},
    {246, 255, 107},
    {260, 266, 107},
    {278, 278, 107},
    {279, 279, 107},
    {285, 285, 107},
    {286, 286, 107},
    {393, 396, 107},
    {1778, 1783, 107},
    {1786, 1786, 107},
    {1, 1, 111},
    {12, 12, 5},
    {37, 37, 124},
    {47, 47, 124},
    {230, 232, 124},
    {245, 245, 124},
    {267, 267, 124},
    {274, 277, 124},
    {287, 294, 124},
    {397, 397, 124},
    {46, 46, 4},
    {48, 48, 125},
    {216, 216, 1},
    {229, 229, 1},
    {256, 259, 1},
    {280, 280, 1},
    {281, 281, 1},
    {323, 390, 1},
    {191, 191, 46},
    {194, 194, 31},
    {196, 196, 44},
    {200, 200, 17},
    {206, 206, 45},
    {208, 208, 23},
    {209, 209, 22},
    {214, 214, 22},
    {210, 210, 120},
    {211, 211, 121},
    {212, 212, 215},
    {213, 213, 122},
    {220, 220, 180},
    {223, 223, 209},
    {226, 226, 198},
    {284, 284, 92},
    {295, 298, 173},
    {322, 322, 173},
    {300, 300, 95},
    {1777, 1777, 95},
    {301, 301, 96},
    {302, 302, 96},
    {303, 303, 216},
    {304, 304, 100},
    {1775, 1775, 100},
    {1776, 1776, 100},
};
const int TIS_DEFAULT_DRIVER_TYPE_TABLE_SIZE = 59;

// Child paths below the timing-model root by source routing-element type; TIS_PATH_T stands for
// the transition node (61 rising, 60 falling), 0 ends a path.  Types 12 and 46 are decided in
// code; every type not listed takes TIS_DTM_PATH_OTHER.
const TIS_RE_TYPE_RANGE_PATH TIS_DTM_PATH_TABLE[] = {
    {120, 120, {206, TIS_PATH_T, 58}},
    {210, 210, {6, 78, TIS_PATH_T, 58}},
    {211, 211, {6, 79, TIS_PATH_T, 58}},
    {212, 212, {6, 80, TIS_PATH_T, 58}},
    {213, 213, {1, TIS_PATH_T, 58}},
    {217, 217, {93, TIS_PATH_T, 58}},
    {219, 219, {89, TIS_PATH_T, 58}},
    {486, 486, {89, TIS_PATH_T, 58}},
    {222, 222, {90, TIS_PATH_T, 58}},
    {487, 487, {90, TIS_PATH_T, 58}},
    {287, 294, {23, TIS_PATH_T, 58}},
    {575, 575, {23, TIS_PATH_T, 58}},
    {326, 326, {168, TIS_PATH_T, 58}},
    {327, 327, {168, TIS_PATH_T, 58}},
    {334, 334, {95, TIS_PATH_T, 58}},
    {335, 335, {95, TIS_PATH_T, 58}},
    {506, 506, {205, TIS_PATH_T, 58}},
    {507, 507, {205, TIS_PATH_T, 58}},
    {574, 574, {31, TIS_PATH_T, 58}},
};
const int TIS_DTM_PATH_TABLE_SIZE = 19;
const TIS_RE_TYPE_RANGE_PATH TIS_DTM_PATH_OTHER = {0, 0, {8, TIS_PATH_T, 58}};

// Routing-element types that statistical local variation treats as registers.
const int TIS_SLV_REGISTER_RE_TYPES[] = {1771, 1891, 1910, 1913, 1938, 1941, 1947, 1948, 1955, 1986, 1999, 2003, 2009, 2014, 2037, 2038, 2048, 2122, 2124, 2144};
const int TIS_SLV_REGISTER_RE_TYPES_SIZE = 20;
// Routing-element types at which the to-destination traversal ends.
const int TIS_SLV_TERMINATION_RE_TYPES[] = {1894, 1923, 1934, 1937, 1943, 1948, 2008, 2013, 2036, 2042, 2115, 2124};
const int TIS_SLV_TERMINATION_RE_TYPES_SIZE = 12;
