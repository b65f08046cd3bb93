/*
 * Checks that tile settings and the global setting are kept apart, that unset or out-of-range
 * tiles read as NONE, and that a device's default is found only once its basic information holds
 * one.
 */
#include "cdb_pwr_tile_setting_info.h"

#include "dev_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(CdbPwrTileSettingInfo, GlobalAndPerTileSettings)
{
    CDB_PWR_TILE_SETTING_INFO info;
    EXPECT_EQ(info.get_global_setting(), CDB_PWR_TILE_SETTING_NONE);
    EXPECT_EQ(info.get_tile_setting(0), CDB_PWR_TILE_SETTING_NONE);

    // Tile 3 is set before tile 0, so the list grows over a gap and a later, lower tile must not
    // disturb it.
    EXPECT_TRUE(info.set_tile_setting(3, CDB_PWR_TILE_SETTING_LOW_POWER));
    EXPECT_TRUE(info.set_tile_setting(0, CDB_PWR_TILE_SETTING_HIGH_SPEED));
    EXPECT_EQ(info.get_tile_setting(3), CDB_PWR_TILE_SETTING_LOW_POWER);
    EXPECT_EQ(info.get_tile_setting(0), CDB_PWR_TILE_SETTING_HIGH_SPEED);
    EXPECT_EQ(info.get_tile_setting(1), CDB_PWR_TILE_SETTING_NONE);  // between set tiles
    // Tile 4 is the first one past the four-entry list.
    for (int tile : {-1, 4, CDB_PWR_TILE_SETTING_INFO::CDB_PWR_TILE_MAX})
        EXPECT_EQ(info.get_tile_setting(tile), CDB_PWR_TILE_SETTING_NONE) << tile;
    // CDB_PWR_TILE_MAX is the first number refused above the range.
    for (int tile : {-1, CDB_PWR_TILE_SETTING_INFO::CDB_PWR_TILE_MAX, 1 << 30})
        EXPECT_FALSE(info.set_tile_setting(tile, CDB_PWR_TILE_SETTING_LOW_POWER)) << tile;

    info.set_global_setting(CDB_PWR_TILE_SETTING_LOW_POWER);
    EXPECT_EQ(info.get_global_setting(), CDB_PWR_TILE_SETTING_LOW_POWER);
    EXPECT_EQ(info.get_tile_setting(0), CDB_PWR_TILE_SETTING_HIGH_SPEED);  // the tile keeps its own
}

TEST(CdbPwrTileSettingInfo, DefaultTileSettingOfTheDevice)
{
    EXPECT_EQ(cdb_mgr_get_default_tile_setting(nullptr), CDB_PWR_TILE_SETTING_NONE);

    // One builder is extended between builds, so each device adds one step: no basic information,
    // then no default setting, then a low-power default.
    DEV_TEST_DEVICE_BUILDER b;
    std::unique_ptr<DEV_DEVICE> no_basic(b.build());
    EXPECT_EQ(cdb_mgr_get_default_tile_setting(no_basic.get()), CDB_PWR_TILE_SETTING_NONE);

    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    std::unique_ptr<DEV_DEVICE> no_tiles(b.build());
    EXPECT_EQ(cdb_mgr_get_default_tile_setting(no_tiles.get()), CDB_PWR_TILE_SETTING_NONE);

    b.set_basic_int(DEV_BASIC_INFO_INT_DEFAULT_PWR_TILE_SETTING, CDB_PWR_TILE_SETTING_LOW_POWER);
    std::unique_ptr<DEV_DEVICE> tiled(b.build());
    EXPECT_EQ(cdb_mgr_get_default_tile_setting(tiled.get()), CDB_PWR_TILE_SETTING_LOW_POWER);
}

}  // namespace
