// Row lists of the device-name grammar maps. The rows are generated catalogue data
// (fandle_*_rows_auto.cpp); the maps of FANDLE_DEVICE_GRAMMAR_MGR are built from them
// when the library loads.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>

struct FANDLE_NAME_ROW
{
    const char* key;
    const char* value;
};

struct FANDLE_PCF_ROW
{
    const char* key;
    const char* pcf_part;
    const char* pcf_family;
};

// Full ordering code -> package name.
extern const FANDLE_NAME_ROW FANDLE_PACKAGE_NAME_ROWS[];
extern const std::size_t FANDLE_PACKAGE_NAME_ROW_COUNT;
// Package name -> programming name.
extern const FANDLE_NAME_ROW FANDLE_PGM_NAME_ROWS[];
extern const std::size_t FANDLE_PGM_NAME_ROW_COUNT;
// Programming name -> PCF part name, PCF family.
extern const FANDLE_PCF_ROW FANDLE_PGM_PCF_ROWS[];
extern const std::size_t FANDLE_PGM_PCF_ROW_COUNT;
// Die name -> PCF part name, PCF family.
extern const FANDLE_PCF_ROW FANDLE_DEV_PCF_ROWS[];
extern const std::size_t FANDLE_DEV_PCF_ROW_COUNT;
// PCF part name -> family word.
extern const FANDLE_NAME_ROW FANDLE_PCF_FAMILY_ROWS[];
extern const std::size_t FANDLE_PCF_FAMILY_ROW_COUNT;

// Map builders: rows are inserted in list order; for a repeated key the first row stays.
inline std::map<std::string, std::string> fandle_build_name_map(const FANDLE_NAME_ROW* rows, std::size_t count)
{
    std::map<std::string, std::string> map;
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(rows[i].key, rows[i].value);
    return map;
}

inline std::map<std::string, std::pair<std::string, std::string>> fandle_build_pcf_map(const FANDLE_PCF_ROW* rows,
                                                                                       std::size_t count)
{
    std::map<std::string, std::pair<std::string, std::string>> map;
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(std::piecewise_construct, std::forward_as_tuple(rows[i].key),
                    std::forward_as_tuple(rows[i].pcf_part, rows[i].pcf_family));
    return map;
}
