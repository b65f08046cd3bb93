// Translations into the model's enumerations and the names of node enumerations.
#include "dtm.h"

#include <cstring>

namespace
{
// Turns device settings and script names into the enumeration values that timing-model keys use.
// The numeric lookups share in_range, which adds a base to a value from first up to but not
// including count and gives DTM_NONE otherwise; names go through a small table instead.
DTM_ENUM in_range(int value, int first, int count, int base)
{
    return (value >= first && value < count) ? static_cast<DTM_ENUM>(base + value) : DTM_NONE;
}

// One row of the table that get_dtm_node_enum searches from top to bottom.
struct NODE_NAME
{
    const char* m_name;
    int m_value;
};

// The names the scripting commands use.
constexpr NODE_NAME k_node_names[] = {
    {"FALL", 60},        {"RISE", 61},         {"HPAD", 46},          {"VPAD", 47},
    {"CLKPAD", 48},      {"LCELL_COMB", 96},   {"LCELL_FF", 97},      {"HIGH_SPEED", 161},
    {"LOW_SPEED", 162},  {"MIN", 170},         {"MAX", 171},
};
}  // namespace

DTM_ENUM DTM_NODE::get_dtm_enum_for_index(int index)
{
    return in_range(index, 0, DTM_INDEX_ENUM_COUNT, DTM_INDEX_ENUM_BASE);
}

DTM_ENUM DTM_NODE::get_dtm_point_enum_for_index(int index)
{
    return in_range(index, 0, DTM_POINT_ENUM_COUNT, DTM_POINT_ENUM_BASE);
}

DTM_ENUM DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(DEV_IO_STANDARD_ENUM standard)
{
    // Counting starts at 1 here, unlike the index lookups, so a device value of 0 gives DTM_NONE.
    return in_range(static_cast<int>(standard), 1, DTM_IO_STANDARD_COUNT, DTM_IO_STANDARD_ENUM_BASE);
}

DTM_NODE_ENUM DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(DEV_CURRENT_STRENGTH_ENUM strength)
{
    return static_cast<DTM_NODE_ENUM>(
        in_range(static_cast<int>(strength), 1, DTM_CURRENT_STRENGTH_COUNT, DTM_CURRENT_STRENGTH_ENUM_BASE));
}

DTM_NODE_ENUM DTM_NODE::get_oct_dtm_enum_from_dev_enum(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct)
{
    return static_cast<DTM_NODE_ENUM>(in_range(static_cast<int>(oct), 1, DTM_OCT_COUNT, DTM_OCT_ENUM_BASE));
}

DTM_NODE_ENUM DTM_STRING::get_dtm_node_enum(const char* text)
{
    if (text == nullptr)
    {
        return DTM_NODE_NONE;
    }
    // The comparison is exact and case-sensitive: "RISE" gives 61, "rise" gives DTM_NODE_NONE.
    for (const NODE_NAME& n : k_node_names)
    {
        if (std::strcmp(n.m_name, text) == 0)
        {
            return static_cast<DTM_NODE_ENUM>(n.m_value);
        }
    }
    return DTM_NODE_NONE;
}
