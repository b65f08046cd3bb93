// Group-C gathered gid locations: every site of the die answers what the die information
// answers, also where gids collide in the table and at the ends of the gid range; a gid
// without site is not found.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_test.h"
#include "tis_wolmerkv_gid_locations.h"

TEST(WolmerkvGidLocations, AnswersWhatTheDieAnswersForEverySite)
{
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_die_info();
    // Dense runs, strided gids that share table slots, the ends of the range, and one site
    // moved to another element kind after it was added.
    std::vector<unsigned> gids = {0u, 1u, 0x7ffffffeu, 0x7fffffffu, 0xfffffffeu};
    for (unsigned g = 100000; g < 103000; ++g)
        gids.push_back(g);
    for (unsigned g = 1; g <= 2000; ++g)
        gids.push_back(g << 16);
    for (unsigned gid : gids)
        builder.add_die_site(gid, static_cast<DEV_ELEMENT_ENUM>(gid % 7 == 0 ? 2716 : 300 + gid % 5), "",
                             {{DEV_LOCATION_X, static_cast<int>(gid % 101)},
                              {DEV_LOCATION_Y, static_cast<int>(gid / 7 % 97)},
                              {DEV_LOCATION_Z, static_cast<int>(gid % 13)},
                              {DEV_LOCATION_INDEX, static_cast<int>(gid % 11) - 1}});
    builder.add_die_site(100500u, static_cast<DEV_ELEMENT_ENUM>(860), "", {{DEV_LOCATION_X, 42}});
    std::unique_ptr<DEV_DEVICE> device(builder.build());
    const DEV_DIE_INFO* die = device->get_die_info();
    const TIS_WOLMERKV_GID_LOCATIONS locations(die);

    for (unsigned gid : gids)
    {
        SCOPED_TRACE(gid);
        DEV_LOCATION expected;
        ASSERT_TRUE(die->get_location(gid, expected));
        int x = -7, y = -7, z = -7, element_index = -7;
        ASSERT_TRUE(locations.find(gid, &x, &y, &z, &element_index));
        EXPECT_EQ(x, expected.get_data(DEV_LOCATION_X));
        EXPECT_EQ(y, expected.get_data(DEV_LOCATION_Y));
        EXPECT_EQ(z, expected.get_data(DEV_LOCATION_Z));
        EXPECT_EQ(element_index, expected.get_data(DEV_LOCATION_INDEX));
    }
    int x = -7, y = -7, z = -7, element_index = -7;
    EXPECT_FALSE(locations.find(99999u, &x, &y, &z, &element_index));
    EXPECT_FALSE(locations.find(3u << 16 | 1u, &x, &y, &z, &element_index));
    EXPECT_FALSE(locations.find(0xffffffffu, &x, &y, &z, &element_index));
    EXPECT_EQ(x, -7);
    EXPECT_EQ(element_index, -7);

    // No die, or a die without sites: nothing is found.
    const TIS_WOLMERKV_GID_LOCATIONS none(nullptr);
    EXPECT_FALSE(none.find(0u, &x, &y, &z, &element_index));
    DEV_TEST_DEVICE_BUILDER empty_builder;
    empty_builder.create_die_info();
    std::unique_ptr<DEV_DEVICE> empty(empty_builder.build());
    EXPECT_FALSE(TIS_WOLMERKV_GID_LOCATIONS(empty->get_die_info()).find(0u, &x, &y, &z, &element_index));
}
