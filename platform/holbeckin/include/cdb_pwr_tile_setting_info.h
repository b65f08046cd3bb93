// Power-tile settings of a compilation: the setting of every tile of the die (high speed or
// low power), and a setting that holds for all tiles at once.
//
// The compilation fills the settings of its chip entry (CDB_CHIP_DB_ENTRY of kelmarsk) and
// does not change them while timing code reads them; any thread may read them then.
#pragma once

#include <vector>

#define HOLBECKIN_EXPORT __attribute__((visibility("default")))

class DEV_DEVICE;

enum CDB_PWR_TILE_SETTING_ENUM : int
{
    CDB_PWR_TILE_SETTING_NONE = -1,
    CDB_PWR_TILE_SETTING_HIGH_SPEED = 0,
    CDB_PWR_TILE_SETTING_LOW_POWER = 1
};

class HOLBECKIN_EXPORT CDB_PWR_TILE_SETTING_INFO
{
public:
    // Tiles are numbered 0 .. CDB_PWR_TILE_MAX - 1.
    static constexpr int CDB_PWR_TILE_MAX = 1 << 20;

    // The setting of all tiles; CDB_PWR_TILE_SETTING_NONE when each tile has its own.
    CDB_PWR_TILE_SETTING_ENUM get_global_setting() const { return m_global; }
    // A tile's own setting; CDB_PWR_TILE_SETTING_NONE for a tile that has none.
    CDB_PWR_TILE_SETTING_ENUM get_tile_setting(int tile) const;
    // Tiles 0 .. get_num_tile_settings() - 1 are in the list of own settings (a tile in it may
    // still have none); every later tile is beyond it.
    int get_num_tile_settings() const { return static_cast<int>(m_tiles.size()); }

    void set_global_setting(CDB_PWR_TILE_SETTING_ENUM setting) { m_global = setting; }
    // False, nothing changed, for a tile outside 0 .. CDB_PWR_TILE_MAX - 1.
    bool set_tile_setting(int tile, CDB_PWR_TILE_SETTING_ENUM setting);

private:
    CDB_PWR_TILE_SETTING_ENUM m_global = CDB_PWR_TILE_SETTING_NONE;
    std::vector<CDB_PWR_TILE_SETTING_ENUM> m_tiles;
};

// The power-tile setting that the device's tiles have by default (basic-information integer
// DEV_BASIC_INFO_INT_DEFAULT_PWR_TILE_SETTING); CDB_PWR_TILE_SETTING_NONE for a device whose
// tiles have no settings, a device without basic information, or a null device.
HOLBECKIN_EXPORT CDB_PWR_TILE_SETTING_ENUM cdb_mgr_get_default_tile_setting(const DEV_DEVICE* device);
