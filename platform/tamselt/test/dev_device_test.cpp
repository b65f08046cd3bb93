/*
 * Checks that a device described through DEV_TEST_DEVICE_BUILDER reads back as described, and that
 * whatever was not described reads as absent. A test fills a builder and then either takes a
 * device from build() or calls install(), after which DEV_DEVICE_LOADER::load_device can make
 * devices from the data. Absence has a fixed reading: null for an information block or a pad,
 * DEV_ILLEGAL_INT_DATA for an integer, false for a bool, an empty text for a string. Blocks have
 * to be created before their contents are added. Installed data and location descriptions live
 * outside the builder, so the tests that add them also clear them.
 */
#include "dev_device.h"
#include "dev_location_desc.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "msg.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <iterator>

#include <memory>
#include <string>
#include <vector>

namespace
{

// A small device: three boundary-scan cells, pads 0, 1, 2 and 4 (no pad 3), and four pins:
// two bonded to one pad each, one to two pads, one to none.
void describe_small_device(DEV_TEST_DEVICE_BUILDER& b)
{
    // Part 77 is used again further down as the first migratable part, so the device lists its own
    // part among those it can migrate to.
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, 77);
    b.set_basic_int(DEV_BASIC_INFO_INT_DATA_ENUM(52), 3);
    // Set to false on purpose: an item never set also reads false, so only is_valid_bool_enum can
    // tell the two apart.
    b.set_basic_bool(DEV_BASIC_INFO_BOOL_DATA_ENUM(157), false);
    b.set_basic_string(DEV_BASIC_INFO_STRING_DATA_ENUM(3), "HULM6");

    b.create_pad_info();
    b.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 3);
    // Setting an item creates the pad if it is not there yet. Pads 0, 1 and 4 come into being this
    // way, without add_pad.
    b.set_pad_int(0, DEV_PAD_INT_GLOBAL_ID, 1000);
    b.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
    b.set_pad_bool(0, DEV_PAD_BOOL_IS_BONDED, true);
    b.set_pad_bool(0, DEV_PAD_BOOL_DATA_ENUM(66), false);
    b.set_pad_string(0, DEV_PAD_STRING_DATA_ENUM(8), "A0");
    b.set_pad_int(1, DEV_PAD_INT_GLOBAL_ID, 1001);
    b.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), DEV_ILLEGAL_INT_DATA);  // valid, whatever its value
    b.set_pad_bool(1, DEV_PAD_BOOL_IS_BONDED, true);
    b.set_pad_bool(1, DEV_PAD_BOOL_DATA_ENUM(191), true);
    // Pad 2 exists through add_pad alone and so carries no items. Id 3 is skipped, which leaves a
    // gap below pad 4.
    b.add_pad(2);
    b.set_pad_int(4, DEV_PAD_INT_GLOBAL_ID, 1000);  // a second pad on location 1000
    // Set and then cleared, which must leave the item as if it had never been set, not as a valid
    // false.
    b.set_pad_bool(4, DEV_PAD_BOOL_IS_DQS_PAD, true);
    b.clear_pad_bool(4, DEV_PAD_BOOL_IS_DQS_PAD);
    b.set_pad_string(4, DEV_PAD_STRING_DATA_ENUM(0), "");

    b.create_pkg_info(DEV_PKG_FBGA);
    // Pins are numbered in the order they are added: A1 is 0, B2 is 1, C3 is 2 and the nameless
    // one is 3.
    b.add_pin("A1", {0});
    b.add_pin("B2", {1});
    b.add_pin("C3", {2, 4});
    // add_pin returns the index of the new pin, here 3. This form gives no name, so the name item
    // of the pin stays not valid.
    const int nc = b.add_pin({});
    b.set_pin_bool(nc, DEV_PIN_BOOL_DATA_ENUM(0), false);
    b.set_pin_int(0, DEV_PIN_INT_DATA_ENUM(15), -7);

    b.create_migration_info();
    // The order of these calls is the index order of the migration queries: 77 at 0, 78 at 1.
    b.add_migratable_part(77);
    b.add_migratable_part(78);
}

}  // namespace

// Reads the small device back block by block. Items that were set are paired with neighbours that
// were not, so an answer taken from the wrong item or the wrong pad shows up.
TEST(DevDevice, BuilderRoundTrip)
{
    DEV_TEST_DEVICE_BUILDER b;
    describe_small_device(b);
    // The caller owns the device that build() returns, hence the unique_ptr.
    std::unique_ptr<DEV_DEVICE> device(b.build());

    const DEV_BASIC_INFO* basic = device->get_basic_info();
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->get_family_enum(), DEV_FAMILY_HULM);
    EXPECT_EQ(basic->get_device_enum(), DEV_DEVICE_HULM6);
    EXPECT_EQ(basic->get_part_enum(), 77);
    EXPECT_TRUE(basic->is_valid_int_enum(DEV_BASIC_INFO_INT_DATA_ENUM(52)));
    EXPECT_EQ(basic->get_int_data(DEV_BASIC_INFO_INT_DATA_ENUM(52)), 3);
    EXPECT_TRUE(basic->is_valid_bool_enum(DEV_BASIC_INFO_BOOL_DATA_ENUM(157)));
    EXPECT_FALSE(basic->get_bool_data(DEV_BASIC_INFO_BOOL_DATA_ENUM(157)));
    // Next to item 157 but never set. Both read false, and only 157 is valid.
    EXPECT_FALSE(basic->is_valid_bool_enum(DEV_BASIC_INFO_BOOL_DATA_ENUM(156)));
    EXPECT_EQ(basic->get_string_data(DEV_BASIC_INFO_STRING_DATA_ENUM(3)), "HULM6");
    EXPECT_FALSE(basic->is_valid_string_enum(DEV_BASIC_INFO_STRING_DATA_ENUM(27)));

    const DEV_PAD_INFO* pads = device->get_pad_info();
    ASSERT_NE(pads, nullptr);
    EXPECT_TRUE(pads->is_valid_int_enum(DEV_PAD_INFO_INT_DATA_ENUM(5)));
    EXPECT_EQ(pads->get_int_data(DEV_PAD_INFO_INT_DATA_ENUM(5)), 3);
    EXPECT_FALSE(pads->is_valid_int_enum(DEV_PAD_INFO_INT_DATA_ENUM(4)));
    EXPECT_EQ(pads->get_int_data(DEV_PAD_INFO_INT_DATA_ENUM(4)), DEV_ILLEGAL_INT_DATA);
    // The count is the highest pad id plus one, not the number of pads described: ids 0, 1, 2 and
    // 4 give 5. A loop over the ids below the count must therefore expect null, as at id 3.
    EXPECT_EQ(pads->get_number_of_pads(), 5);
    EXPECT_EQ(pads->get_pad(3), nullptr);
    // One past the last id and one below the first: both answer null instead of failing.
    EXPECT_EQ(pads->get_pad(5), nullptr);
    EXPECT_EQ(pads->get_pad(-1), nullptr);

    const DEV_PAD* p0 = pads->get_pad(0);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(p0->get_id(), 0);
    EXPECT_EQ(p0->get_int_data(DEV_PAD_INT_GLOBAL_ID), 1000);
    EXPECT_EQ(p0->get_int_data(DEV_PAD_INT_DATA_ENUM(3)), 1);
    EXPECT_TRUE(p0->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED));
    EXPECT_TRUE(p0->get_bool_data(DEV_PAD_BOOL_IS_BONDED));
    EXPECT_TRUE(p0->is_valid_bool_enum(DEV_PAD_BOOL_DATA_ENUM(66)));
    EXPECT_FALSE(p0->get_bool_data(DEV_PAD_BOOL_DATA_ENUM(66)));
    EXPECT_TRUE(p0->is_valid_string_enum(DEV_PAD_STRING_DATA_ENUM(8)));
    EXPECT_EQ(p0->get_string_data(DEV_PAD_STRING_DATA_ENUM(8)), "A0");

    const DEV_PAD* p1 = pads->get_pad(1);
    ASSERT_NE(p1, nullptr);
    // The stored value equals what a missing integer item reads as, so validity has to be tracked
    // apart from the value.
    EXPECT_TRUE(p1->is_valid_int_enum(DEV_PAD_INT_DATA_ENUM(3)));
    EXPECT_EQ(p1->get_int_data(DEV_PAD_INT_DATA_ENUM(3)), DEV_ILLEGAL_INT_DATA);
    EXPECT_TRUE(p1->get_bool_data(DEV_PAD_BOOL_DATA_ENUM(191)));
    EXPECT_FALSE(p1->is_valid_bool_enum(DEV_PAD_BOOL_DATA_ENUM(66)));
    EXPECT_FALSE(p1->get_bool_data(DEV_PAD_BOOL_DATA_ENUM(66)));

    // A pad without items: nothing valid; item numbers outside the enumeration: never valid.
    const DEV_PAD* p2 = pads->get_pad(2);
    ASSERT_NE(p2, nullptr);
    // Items 0 and 3 lie inside the enumeration, -1 and DEV_PAD_INT_MAX outside, and the answers
    // must be the same. Item 3 is set on pads 0 and 1, so this also shows that items are kept per
    // pad.
    for (int item : {-1, 0, 3, static_cast<int>(DEV_PAD_INT_MAX)})
    {
        EXPECT_FALSE(p2->is_valid_int_enum(DEV_PAD_INT_DATA_ENUM(item))) << item;
        EXPECT_EQ(p2->get_int_data(DEV_PAD_INT_DATA_ENUM(item)), DEV_ILLEGAL_INT_DATA) << item;
    }
    EXPECT_FALSE(p0->is_valid_bool_enum(DEV_PAD_BOOL_MAX));
    EXPECT_FALSE(p0->is_valid_string_enum(DEV_PAD_STRING_DATA_ENUM(-1)));
    EXPECT_EQ(p0->get_string_data(DEV_PAD_STRING_DATA_ENUM(-1)), "");

    // A cleared item is not valid; an empty string is.
    const DEV_PAD* p4 = pads->get_pad(4);
    ASSERT_NE(p4, nullptr);
    EXPECT_FALSE(p4->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD));
    EXPECT_FALSE(p4->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD));
    EXPECT_TRUE(p4->is_valid_string_enum(DEV_PAD_STRING_DATA_ENUM(0)));

    // Pads by location: the lowest pad id wins.
    EXPECT_EQ(pads->get_pad_by_global_id(1000), p0);
    EXPECT_EQ(pads->get_pad_id_by_global_id(1001), 1);
    EXPECT_EQ(pads->get_pad_by_global_id(1002), nullptr);
    // Pad 2 has no global id. A search for the illegal id must not land on it.
    EXPECT_EQ(pads->get_pad_id_by_global_id(DEV_ILLEGAL_GLOBAL_ID), DEV_ILLEGAL_PAD_ID);

    const DEV_PKG_INFO* pkg = device->get_pkg_info();
    ASSERT_NE(pkg, nullptr);
    EXPECT_EQ(pkg->get_package_enum(), DEV_PKG_FBGA);
    EXPECT_EQ(pkg->get_number_of_pins(), 4);
    EXPECT_EQ(pkg->get_list_of_pad_ids(0), std::vector<int>{0});
    EXPECT_EQ(pkg->get_list_of_pad_ids(2), (std::vector<int>{2, 4}));
    // Pin 3 exists but has no pads, while pin 4 does not exist. Both give an empty list, so the
    // list cannot tell a caller whether the pin is there.
    EXPECT_TRUE(pkg->get_list_of_pad_ids(3).empty());
    EXPECT_TRUE(pkg->get_list_of_pad_ids(4).empty());
    EXPECT_EQ(pkg->get_pin_string_data(1, DEV_PIN_STRING_NAME), "B2");
    EXPECT_TRUE(pkg->is_valid_pin_string_enum(2, DEV_PIN_STRING_NAME));
    EXPECT_FALSE(pkg->is_valid_pin_string_enum(3, DEV_PIN_STRING_NAME));
    EXPECT_EQ(pkg->get_pin_string_data(3, DEV_PIN_STRING_NAME), "");
    EXPECT_TRUE(pkg->is_valid_pin_bool_enum(3, DEV_PIN_BOOL_DATA_ENUM(0)));
    EXPECT_FALSE(pkg->get_pin_bool_data(3, DEV_PIN_BOOL_DATA_ENUM(0)));
    // The item was set on pin 3 only, so it must not show on pin 0.
    EXPECT_FALSE(pkg->is_valid_pin_bool_enum(0, DEV_PIN_BOOL_DATA_ENUM(0)));
    EXPECT_TRUE(pkg->is_valid_pin_int_enum(0, DEV_PIN_INT_DATA_ENUM(15)));
    EXPECT_EQ(pkg->get_pin_int_data(0, DEV_PIN_INT_DATA_ENUM(15)), -7);
    // Pin indexes outside 0 to 3 read like missing items, on both sides of the range.
    EXPECT_FALSE(pkg->is_valid_pin_int_enum(-1, DEV_PIN_INT_DATA_ENUM(15)));
    EXPECT_EQ(pkg->get_pin_int_data(4, DEV_PIN_INT_DATA_ENUM(15)), DEV_ILLEGAL_INT_DATA);

    const DEV_MIGRATION_INFO* migration = device->get_migration_info();
    ASSERT_NE(migration, nullptr);
    EXPECT_EQ(migration->get_number_of_migratable_parts(), 2);
    EXPECT_EQ(migration->get_part_enum_of(0), 77);
    EXPECT_EQ(migration->get_part_enum_of(1), 78);
    // Indexes outside 0 to 1 answer DEV_PART_INVALID.
    EXPECT_EQ(migration->get_part_enum_of(2), DEV_PART_INVALID);
    EXPECT_EQ(migration->get_part_enum_of(-1), DEV_PART_INVALID);

    // The built device is a copy: describing more changes nothing in it.
    b.set_pad_int(0, DEV_PAD_INT_GLOBAL_ID, 5);
    b.add_pin("D4", {0});
    // The builder now has five pins and pad 0 at location 5. The device still has four pins and
    // finds pad 0 at 1000.
    EXPECT_EQ(pkg->get_number_of_pins(), 4);
    EXPECT_EQ(pads->get_pad_by_global_id(1000), p0);
}

// A pad is found by its global id wherever the id lies: among the ids the pads crowd (the
// lower pad of two at one id), far beyond them, below zero; an id of no pad finds none.
TEST(DevDevice, PadsByGlobalIdNearAndFar)
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, 77);
    b.create_pad_info();
    // The array index is the pad id. Id 40 stands at pads 0 and 4, so pad 0 has to win. Id 0 at
    // pad 5 is a real id, not a sign of a missing one. 0x40000000 is far too large to index a
    // plain table by.
    const int gids[] = {40, 0x40000000, 2, -5, 40, 0};
    for (int pad = 0; pad < static_cast<int>(std::size(gids)); ++pad)
        b.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, gids[pad]);
    std::unique_ptr<DEV_DEVICE> device(b.build());
    const DEV_PAD_INFO* pads = device->get_pad_info();
    // The misses sit beside the hits: 1 lies between 0 and 2, 41 follows 40, 0x3FFFFFFF is one
    // below 0x40000000, and -1 lies between -5 and 0.
    const struct
    {
        int gid;
        int pad;
    } rows[] = {{40, 0}, {0x40000000, 1}, {2, 2}, {-5, 3}, {0, 5},
                {1, DEV_ILLEGAL_PAD_ID}, {41, DEV_ILLEGAL_PAD_ID}, {0x3FFFFFFF, DEV_ILLEGAL_PAD_ID},
                {-1, DEV_ILLEGAL_PAD_ID}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(pads->get_pad_id_by_global_id(row.gid), row.pad) << row.gid;
        // The pointer query must agree with the id query, with null in place of
        // DEV_ILLEGAL_PAD_ID.
        EXPECT_EQ(pads->get_pad_by_global_id(row.gid), row.pad == DEV_ILLEGAL_PAD_ID ? nullptr : pads->get_pad(row.pad))
            << row.gid;
    }
}

// A block that was never created is null, whereas one created without contents is there and empty.
// Callers have to handle both.
TEST(DevDevice, InformationExistsOnlyWhenDescribed)
{
    DEV_TEST_DEVICE_BUILDER b;
    std::unique_ptr<DEV_DEVICE> empty(b.build());
    EXPECT_EQ(empty->get_basic_info(), nullptr);
    EXPECT_EQ(empty->get_pad_info(), nullptr);
    EXPECT_EQ(empty->get_pkg_info(), nullptr);
    EXPECT_EQ(empty->get_migration_info(), nullptr);

    // The same builder goes on after build(). The second device gets the pad block, and the basic
    // block is still missing.
    b.create_pad_info();
    std::unique_ptr<DEV_DEVICE> pads_only(b.build());
    ASSERT_NE(pads_only->get_pad_info(), nullptr);
    EXPECT_EQ(pads_only->get_pad_info()->get_number_of_pads(), 0);
    EXPECT_EQ(pads_only->get_pad_info()->get_pad(0), nullptr);
    EXPECT_EQ(pads_only->get_basic_info(), nullptr);
}

// The builder refuses wrong calls by throwing, unlike the device queries, which answer wrong ids
// and items with an absent value.
TEST(DevDevice, BuilderMisuseIsFatal)
{
    MSG_TEST_CAPTURE capture;
    DEV_TEST_DEVICE_BUILDER b;
    EXPECT_THROW(b.add_pad(0), MSG_FATAL_INTERNAL_ERROR);  // no pad information yet
    EXPECT_THROW(b.add_pin({}), MSG_FATAL_INTERNAL_ERROR);
    // Nothing has been described yet, and install() refuses an empty builder too.
    EXPECT_THROW(b.install(), MSG_FATAL_INTERNAL_ERROR);
    b.create_pad_info();
    EXPECT_THROW(b.add_pad(-1), MSG_FATAL_INTERNAL_ERROR);
    // 1 << 20 is 1048576. Pad ids have an upper bound at or below that value.
    EXPECT_THROW(b.add_pad(1 << 20), MSG_FATAL_INTERNAL_ERROR);
    // The item is out of range here, not the pad: setters throw on it, while is_valid_bool_enum
    // just answers false.
    EXPECT_THROW(b.set_pad_bool(0, DEV_PAD_BOOL_MAX, true), MSG_FATAL_INTERNAL_ERROR);
    b.create_pkg_info(DEV_PKG_BGA);
    // Setting an item does not create a pin, as it does a pad. Pins come from add_pin only, since
    // they need an index in the order of adding.
    EXPECT_THROW(b.set_pin_int(0, DEV_PIN_INT_DATA_ENUM(0), 1), MSG_FATAL_INTERNAL_ERROR);  // no pin 0
}

// Package items are a set of their own beside the items of the pins. They need a package block
// first and must arrive whole in the built device.
TEST(DevDevice, PackageItemsBelongToThePackageAndSurviveTheCopy)
{
    DEV_TEST_DEVICE_BUILDER b;
    EXPECT_THROW(b.set_pkg_string(DEV_PKG_STRING_DATA_ENUM(2), "x"), MSG_FATAL_INTERNAL_ERROR);  // no package yet
    b.create_pkg_info(DEV_PKG_BGA);
    // One pin is needed so that the later check on pin 0 asks a pin that exists and lacks the
    // item.
    b.add_pin("A1", {0});
    b.set_pkg_string(DEV_PKG_STRING_DATA_ENUM(2), "ADC_X1Y2,ADC_X9Y2");
    b.set_pkg_int(DEV_PKG_INT_DATA_ENUM(0), 7);
    b.set_pkg_bool(DEV_PKG_BOOL_DATA_ENUM(1), false);
    // The refused call must leave the items set before it in place, as the checks after build()
    // show.
    EXPECT_THROW(b.set_pkg_string(DEV_PKG_STRING_MAX, "x"), MSG_FATAL_INTERNAL_ERROR);
    std::unique_ptr<DEV_DEVICE> device(b.build());
    const DEV_PKG_INFO* pkg = device->get_pkg_info();
    ASSERT_NE(pkg, nullptr);

    EXPECT_TRUE(pkg->is_valid_pkg_string_enum(DEV_PKG_STRING_DATA_ENUM(2)));
    EXPECT_EQ(pkg->get_pkg_string_data(DEV_PKG_STRING_DATA_ENUM(2)), "ADC_X1Y2,ADC_X9Y2");
    EXPECT_EQ(pkg->get_pkg_int_data(DEV_PKG_INT_DATA_ENUM(0)), 7);
    EXPECT_TRUE(pkg->is_valid_pkg_bool_enum(DEV_PKG_BOOL_DATA_ENUM(1)));
    EXPECT_FALSE(pkg->get_pkg_bool_data(DEV_PKG_BOOL_DATA_ENUM(1)));
    // Package items are not the pins' items, and missing ones read as nothing.
    EXPECT_FALSE(pkg->is_valid_pin_string_enum(0, DEV_PIN_STRING_DATA_ENUM(2)));
    EXPECT_FALSE(pkg->is_valid_pkg_string_enum(DEV_PKG_STRING_DATA_ENUM(3)));
    EXPECT_EQ(pkg->get_pkg_string_data(DEV_PKG_STRING_DATA_ENUM(3)), "");
    EXPECT_EQ(pkg->get_pkg_int_data(DEV_PKG_INT_DATA_ENUM(-1)), DEV_ILLEGAL_INT_DATA);
}

// Follows one part through the states of installed data: none, data with the wrong pin count, data
// that fits, and none again after clearing. load_device is asked for the same part in each.
TEST(DevDevice, InstalledDeviceDataMakesDevicesOfItsParts)
{
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");  // ZPDS1, PDIP, 8 pins
    // The rest of the test only makes sense if this part belongs to ZPDS1, so it stops here
    // otherwise.
    ASSERT_EQ(DEV_PART_MANAGER::get_device_of(part), DEV_DEVICE_ZPDS1);
    // Holds only if nothing is installed for ZPDS1 yet, so a test that installs data must clear it
    // before it ends.
    EXPECT_FALSE(DEV_PART_MANAGER::device_pgm_basic_info_exist(DEV_DEVICE_ZPDS1));
    EXPECT_EQ(DEV_DEVICE_LOADER::load_device(part), nullptr);

    DEV_TEST_DEVICE_BUILDER b;
    // DEV_PART_GENERIC describes the device without tying the data to one part. load_device puts
    // in the part it was asked for, as the get_part_enum check below shows.
    b.create_basic_info(DEV_FAMILY_ASC, DEV_DEVICE_ZPDS1, DEV_PART_GENERIC);
    b.create_pad_info();
    b.set_pad_int(0, DEV_PAD_INT_GLOBAL_ID, 40);
    b.create_pkg_info(DEV_PKG_PDIP);
    for (int i = 0; i < 7; ++i)
        b.add_pin("P" + std::to_string(i + 1), {});
    b.install();  // seven pins: no part of ZPDS1 has them
    // Data can exist for a device and still give no device for a part of it. A true answer here
    // does not promise that load_device returns one.
    EXPECT_TRUE(DEV_PART_MANAGER::device_pgm_basic_info_exist(DEV_DEVICE_ZPDS1));
    EXPECT_FALSE(DEV_PART_MANAGER::device_pgm_basic_info_exist(DEV_DEVICE_ZPDS4));
    EXPECT_EQ(DEV_DEVICE_LOADER::load_device(part), nullptr);

    // The builder kept its seven pins, so this is the eighth, at index 7. The second install()
    // then takes the place of the first.
    b.add_pin("P8", {0});
    b.install();
    std::unique_ptr<DEV_DEVICE> device(DEV_DEVICE_LOADER::load_device(part));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->get_basic_info()->get_part_enum(), part);
    EXPECT_EQ(device->get_basic_info()->get_device_enum(), DEV_DEVICE_ZPDS1);
    EXPECT_EQ(device->get_pkg_info()->get_number_of_pins(), 8);
    EXPECT_EQ(device->get_pkg_info()->get_pin_string_data(7, DEV_PIN_STRING_NAME), "P8");
    EXPECT_EQ(device->get_pad_info()->get_pad_by_global_id(40), device->get_pad_info()->get_pad(0));

    // Each load is a device of its own.
    std::unique_ptr<DEV_DEVICE> again(DEV_DEVICE_LOADER::load_device(part));
    ASSERT_NE(again, nullptr);
    // Both devices are still alive, so differing addresses mean separate pad blocks and not reused
    // memory.
    EXPECT_NE(again->get_pad_info(), device->get_pad_info());

    // Numbers that name no loadable part answer null without throwing, even while data is
    // installed.
    for (int bad : {DEV_PART_INVALID, DEV_PART_GENERIC, DEV_PART_MAX, -3})
        EXPECT_EQ(DEV_DEVICE_LOADER::load_device(bad), nullptr) << bad;

    dev_test_clear_device_data();
    EXPECT_FALSE(DEV_PART_MANAGER::device_pgm_basic_info_exist(DEV_DEVICE_ZPDS1));
    EXPECT_EQ(DEV_DEVICE_LOADER::load_device(part), nullptr);
}

// Data described for a part that is not of the part's device, package kind and pin count is
// refused with what differs, and nothing is installed.
TEST(DevDevice, DeviceDataOfAPartMustBeOfItsDevicePackageAndPinCount)
{
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");  // ZPDS1, PDIP, 8 pins
    // The first row fits the part. The others each differ from it in one property: pin count,
    // package kind or device.
    const struct
    {
        DEV_DEVICE_ENUM device;
        DEV_PKG_ENUM package;
        int pins;
        std::string error;  // "" when installed
    } cases[] = {
        {DEV_DEVICE_ZPDS1, DEV_PKG_PDIP, 8, ""},
        {DEV_DEVICE_ZPDS1, DEV_PKG_PDIP, 7, "the device data of part ZPDS1SI8 has 7 package pins, the part 8: "
                                            "no device of the part could be made from it"},
        {DEV_DEVICE_ZPDS1, DEV_PKG_BGA, 8, "has package kind 1, the part "},
        {DEV_DEVICE_ZPDS4, DEV_PKG_PDIP, 8, "is of device "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Data left from an earlier row would spoil the existence check: the first row installs
        // data for ZPDS1, and the second expects none for that same device.
        dev_test_clear_device_data();
        DEV_TEST_DEVICE_BUILDER b;
        // Naming a real part instead of DEV_PART_GENERIC is what ties the data to that part's
        // package kind and pin count.
        b.create_basic_info(DEV_FAMILY_ASC, c.device, part);
        b.create_pkg_info(c.package);
        for (int i = 0; i < c.pins; ++i)
            b.add_pin({});
        std::string error;
        // For these mismatches install() returns false and writes the reason to the string it is
        // given.
        EXPECT_EQ(b.install(&error), c.error.empty());
        // The expected text may stand anywhere in the message, so a row needs only the piece that
        // names the difference.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(DEV_PART_MANAGER::device_pgm_basic_info_exist(c.device), c.error.empty());
    }
    dev_test_clear_device_data();
}

// Location descriptions are kept per device and location, outside the builder. The device here is
// built before they are set and still finds them.
TEST(DevDevice, LocationDescriptionsAreDeviceData)
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, 77);
    std::unique_ptr<DEV_DEVICE> device(b.build());
    const DEV_BASIC_INFO* info = device->get_basic_info();
    EXPECT_EQ(dev_get_location_desc_by_enum(info, DEV_LOCATION_X), nullptr);

    dev_test_set_location_desc_int(DEV_DEVICE_HULM6, DEV_LOCATION_X, DEV_LOCATION_DESC_INT_DATA_ENUM(1), 10);
    // An item outside the enumeration and, below, a location outside it are both refused by
    // throwing.
    EXPECT_THROW(dev_test_set_location_desc_int(DEV_DEVICE_HULM6, DEV_LOCATION_X, DEV_LOCATION_DESC_INT_MAX, 1),
                 MSG_FATAL_INTERNAL_ERROR);
    EXPECT_THROW(dev_test_set_location_desc_int(DEV_DEVICE_HULM6, DEV_LOCATION_MAX, DEV_LOCATION_DESC_INT_DATA_ENUM(1), 1),
                 MSG_FATAL_INTERNAL_ERROR);
    const DEV_LOCATION_DESC* x = dev_get_location_desc_by_enum(info, DEV_LOCATION_X);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->get_location_enum(), DEV_LOCATION_X);
    EXPECT_EQ(x->get_int_data(DEV_LOCATION_DESC_INT_DATA_ENUM(1)), 10);
    EXPECT_FALSE(x->is_valid_int_enum(DEV_LOCATION_DESC_INT_DATA_ENUM(2)));
    // Only X was described. Y, and a null basic information, answer null.
    EXPECT_EQ(dev_get_location_desc_by_enum(info, DEV_LOCATION_Y), nullptr);
    EXPECT_EQ(dev_get_location_desc_by_enum(nullptr, DEV_LOCATION_X), nullptr);
    // Clearing takes effect for devices already built, and it keeps the description from reaching
    // later tests.
    dev_test_clear_location_descs();
    EXPECT_EQ(dev_get_location_desc_by_enum(info, DEV_LOCATION_X), nullptr);
}
