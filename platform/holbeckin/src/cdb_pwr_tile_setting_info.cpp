/*
 * Keeps tile settings in a vector that grows to the highest tile set, and reads a device's default
 * setting from its basic information.
 */
#include "cdb_pwr_tile_setting_info.h"

#include "dev_device.h"

CDB_PWR_TILE_SETTING_ENUM CDB_PWR_TILE_SETTING_INFO::get_tile_setting(int tile) const
{
    if (tile < 0 || static_cast<size_t>(tile) >= m_tiles.size())
        return CDB_PWR_TILE_SETTING_NONE;
    return m_tiles[static_cast<size_t>(tile)];
}

bool CDB_PWR_TILE_SETTING_INFO::set_tile_setting(int tile, CDB_PWR_TILE_SETTING_ENUM setting)
{
    if (tile < 0 || tile >= CDB_PWR_TILE_MAX)
        return false;
    // Setting tile 3 first makes four entries, with 0 to 2 holding NONE. A lower tile never
    // shortens the list.
    if (static_cast<size_t>(tile) >= m_tiles.size())
        m_tiles.resize(static_cast<size_t>(tile) + 1, CDB_PWR_TILE_SETTING_NONE);
    m_tiles[static_cast<size_t>(tile)] = setting;
    return true;
}

CDB_PWR_TILE_SETTING_ENUM cdb_mgr_get_default_tile_setting(const DEV_DEVICE* device)
{
    const DEV_BASIC_INFO* basic = device != nullptr ? device->get_basic_info() : nullptr;
    // Validity is checked before the integer is read and cast.
    if (basic == nullptr || !basic->is_valid_int_enum(DEV_BASIC_INFO_INT_DEFAULT_PWR_TILE_SETTING))
        return CDB_PWR_TILE_SETTING_NONE;
    return static_cast<CDB_PWR_TILE_SETTING_ENUM>(basic->get_int_data(DEV_BASIC_INFO_INT_DEFAULT_PWR_TILE_SETTING));
}
