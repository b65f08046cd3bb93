/*
 * Checks the queries for die sites, routing switches, I/O-standard descriptions and package
 * parasitics on devices copied out of DEV_TEST_DEVICE_BUILDER. Three tests share the device from
 * build_device, while others describe their own sites to control the order and range of the global
 * ids. Sites are read by global id or by element kind and index, the rest by enum or name. Queries
 * that fill a variable of the caller return false and leave it alone when nothing is found, which
 * the tests prove by putting a marker value in it first.
 */
#include "dev_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Two neighbouring standards, 5 and 6. Number 7 stays undescribed and serves as the missing one.
const auto STD_A = static_cast<DEV_IO_STANDARD_ENUM>(5);
const auto STD_B = static_cast<DEV_IO_STANDARD_ENUM>(6);

// A die with a LEIM and an I/O pad site, routing switches, I/O-standard descriptions and a
// package with a parasitic; every query is read from a device the builder copied.
std::unique_ptr<DEV_DEVICE> build_device()
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    b.create_die_info();
    // The top bit of this gid is set, so it would be negative as an int. Gids have to be handled
    // as unsigned throughout.
    b.add_die_site(0x80000007u, DEV_ELEMENT_LEIM, "LEIM_X3Y4", {{DEV_LOCATION_X, 3}, {DEV_LOCATION_Y, 4}, {DEV_LOCATION_INDEX, 2}});
    // Components left out of the list read 0, not DEV_ILLEGAL_INT_DATA.
    b.add_die_site(12, DEV_ELEMENT_IO_PAD, "IOPAD_X0Y9", {{DEV_LOCATION_Y, 9}});
    // Set on site 12 only, which leaves the other site as the case without the item.
    b.set_die_int(12, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, 459);
    // An element description belongs to the kind, not to one site. LEIM gets one and the I/O pad
    // kind does not.
    b.set_element_desc_int(DEV_ELEMENT_LEIM, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14), 6);
    b.set_element_desc_bool(DEV_ELEMENT_LEIM, static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(1), true);
    b.set_element_desc_string(DEV_ELEMENT_LEIM, DEV_ELEMENT_DESC_STRING_LOC_PREFIX, "LEIM");
    b.create_routing_switch_info();
    b.set_routing_switch_string(DEV_ROUTING_SWITCH_LEIMA, static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(0),
                                "LEIMA");
    b.set_routing_switch_string(DEV_ROUTING_SWITCH_LEIMA, static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(3),
                                "0.0031");
    b.create_pad_info();
    // The default description of a standard and the one a pad holds are stored apart. STD_A has
    // both, STD_B only the one on pad 2.
    b.set_default_io_standard_int(STD_A, DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD, 5);
    // Pad 2 is not added beforehand; setting a description on it creates it.
    b.set_pad_io_standard_int(2, STD_A, DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH, 9);
    b.set_pad_io_standard_bool(2, STD_B, DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL, true);
    b.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
    int pin = b.add_pin("A1", {2});
    b.set_pin_int(pin, DEV_PIN_INT_TRACE_DELAY, 37);
    // A parasitic value is found by its own name together with the pin name.
    b.set_parasitic("TRACE_D", "A1", 12.5);
    return std::unique_ptr<DEV_DEVICE>(b.build());
}

// Covers the queries that start from a gid: the location, the element kind and name, the
// description of the kind, and integer items.
TEST(DevDieInfo, LocationsAndElementsByGlobalId)
{
    std::unique_ptr<DEV_DEVICE> device = build_device();
    const DEV_DIE_INFO* die = device->get_die_info();
    ASSERT_NE(die, nullptr);

    DEV_LOCATION loc;
    ASSERT_TRUE(die->get_location(0x80000007u, loc));
    EXPECT_EQ(loc.get_data(DEV_LOCATION_X), 3);
    EXPECT_EQ(loc.get_data(DEV_LOCATION_Y), 4);
    EXPECT_EQ(loc.get_data(DEV_LOCATION_INDEX), 2);
    // Z was not given when the site was added.
    EXPECT_EQ(loc.get_data(DEV_LOCATION_Z), 0);
    EXPECT_EQ(die->get_element_enum(0x80000007u), DEV_ELEMENT_LEIM);
    EXPECT_EQ(die->get_element_name(0x80000007u), "LEIM_X3Y4");

    // The gid leads to its element kind, and the kind to the description, so sites of one kind get
    // the same items.
    const DEV_ELEMENT_DESC* desc = die->get_element_desc(0x80000007u);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->get_int_data(static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14)), 6);
    EXPECT_TRUE(desc->get_bool_data(static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(1)));
    EXPECT_EQ(desc->get_string_data(DEV_ELEMENT_DESC_STRING_LOC_PREFIX), "LEIM");
    EXPECT_FALSE(desc->is_valid_int_enum(static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(13)));
    EXPECT_EQ(die->get_element_desc(12), nullptr);  // an I/O pad site, no description of its kind

    int impl = -1;
    EXPECT_TRUE(die->get_int_data(12, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &impl));
    EXPECT_EQ(impl, 459);
    impl = -1;
    // The site exists but lacks the item. That is a false answer with the marker -1 left in place,
    // the same as for a missing site.
    EXPECT_FALSE(die->get_int_data(0x80000007u, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &impl));
    EXPECT_EQ(impl, -1);

    // A gid without a site (an unplaced atom's -1 among them) leaves the location untouched.
    DEV_LOCATION untouched;
    // 77 is a marker that a failed lookup must not overwrite or reset.
    untouched.set_data(DEV_LOCATION_X, 77);
    // Gid 13 is right after a real site, and -1 becomes 0xFFFFFFFF, the largest unsigned value.
    for (unsigned gid : {13u, static_cast<unsigned>(-1)})
    {
        EXPECT_FALSE(die->get_location(gid, untouched));
        EXPECT_EQ(die->get_element_enum(gid), 0);
        EXPECT_EQ(die->get_element_name(gid), "");
        EXPECT_EQ(die->get_element_desc(gid), nullptr);
    }
    EXPECT_EQ(untouched.get_data(DEV_LOCATION_X), 77);
}

// String items and names of a location are kept per site, item and level; anything missing
// answers false and leaves the caller's text alone.
TEST(DevDieInfo, LocationStringsAndNamesByLevel)
{
    // Number 13 is both a string item and a level. Site 40 has a different text under each, so a
    // mix-up of the two key spaces would show.
    const auto STRING_11 = static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(11);
    const auto STRING_13 = static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(13);
    const auto LEVEL_1 = static_cast<DEV_LOCATION_NAME_LEVEL>(1);
    const auto LEVEL_13 = static_cast<DEV_LOCATION_NAME_LEVEL>(13);
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    b.create_die_info();
    b.add_die_site(40, DEV_ELEMENT_IO_PAD, "IOPAD_X1Y2", {});
    b.add_die_site(41, DEV_ELEMENT_IO_PAD, "IOPAD_X1Y3", {});
    b.set_die_string(40, STRING_11, "PIN_K7");
    b.set_die_string(40, STRING_13, "dpa_wrapper_3");
    b.set_die_location_name(40, LEVEL_1, "dll_l0");
    b.set_die_location_name(40, LEVEL_13, "io_config_12");
    // A name set to an empty text counts as found, unlike a name that was never set.
    b.set_die_location_name(41, LEVEL_13, "");
    std::unique_ptr<DEV_DEVICE> device(b.build());
    const DEV_DIE_INFO* die = device->get_die_info();

    // The names flag picks the query, and key is then read as a level if it is set or as a string
    // item if not.
    struct ROW
    {
        unsigned gid;
        bool names;
        int key;
        bool found;
        const char* text;
    } rows[] = {
        {40, false, 11, true, "PIN_K7"},     {40, false, 13, true, "dpa_wrapper_3"},
        {40, true, 1, true, "dll_l0"},       {40, true, 13, true, "io_config_12"},
        {40, false, 1, false, "untouched"},  {40, true, 11, false, "untouched"},
        {41, true, 13, true, ""},            {41, true, 1, false, "untouched"},
        {99, false, 11, false, "untouched"}, {99, true, 1, false, "untouched"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "gid " << row.gid << (row.names ? " level " : " string ") << row.key);
        // Filled afresh for each row, so a text left by an earlier row cannot pass for an answer.
        std::string text = "untouched";
        bool found = row.names ? die->get_location_name(row.gid, static_cast<DEV_LOCATION_NAME_LEVEL>(row.key), text)
                               : die->get_string_data(row.gid, static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(row.key),
                                                      text);
        EXPECT_EQ(found, row.found);
        EXPECT_EQ(text, row.text);
    }
}

// Elements of a kind are numbered in ascending gid order whatever order the sites came in, and
// a gid's internal index is its number; a site that changes kind leaves its old numbering;
// indexes outside the count and gids without a site answer -1.
TEST(DevDieInfo, ElementsOfAKindByIndex)
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    // Makes the kind known to the basic information. Adding a die site does not do that, which is
    // why the I/O pad kind is still null there at the end.
    b.add_element(DEV_ELEMENT_ADCBLOCK);
    b.create_die_info();
    b.add_die_site(40, DEV_ELEMENT_ADCBLOCK, "ADC_2", {});
    b.add_die_site(0x80000001u, DEV_ELEMENT_ADCBLOCK, "ADC_3", {});
    b.add_die_site(7, DEV_ELEMENT_ADCBLOCK, "ADC_1", {});
    // Site 9 is first an ADCBLOCK and then an I/O pad. If the old entry stayed, the ADCBLOCK count
    // would be 4 and index 1 would give gid 9 instead of 40.
    b.add_die_site(9, DEV_ELEMENT_ADCBLOCK, "moved", {});
    b.add_die_site(9, DEV_ELEMENT_IO_PAD, "IOPAD", {});
    std::unique_ptr<DEV_DEVICE> device(b.build());
    const DEV_DIE_INFO* die = device->get_die_info();

    // gid is an int because the query returns one, with -1 for none. Gids with the top bit set
    // come back negative and have to be cast to unsigned before further use.
    struct CASE
    {
        DEV_ELEMENT_ENUM element;
        int index;
        int gid;
    };
    // Ascending means unsigned order: 7, 40, 0x80000001. Compared as signed numbers, the last
    // would come first and shift the others.
    const CASE cases[] = {
        {DEV_ELEMENT_ADCBLOCK, 0, 7},
        {DEV_ELEMENT_ADCBLOCK, 1, 40},
        {DEV_ELEMENT_ADCBLOCK, 2, static_cast<int>(0x80000001u)},
        {DEV_ELEMENT_ADCBLOCK, 3, -1},
        {DEV_ELEMENT_ADCBLOCK, -1, -1},
        {DEV_ELEMENT_IO_PAD, 0, 9},
        {DEV_ELEMENT_LEIM, 0, -1},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(die->get_global_id_of_element(c.element, c.index), c.gid) << c.element << " #" << c.index;
        // The internal index of a gid numbers it back the same way.
        if (c.gid != -1)
        {
            EXPECT_EQ(die->get_internal_index(static_cast<unsigned>(c.gid)), c.index) << "gid " << c.gid;
        }
    }
    EXPECT_EQ(die->get_internal_index(8), -1);  // no site
    // The value that stands for no element is no gid either, so it can be passed straight back in.
    EXPECT_EQ(die->get_internal_index(static_cast<unsigned>(-1)), -1);
    EXPECT_EQ(die->get_num_elements(DEV_ELEMENT_ADCBLOCK), 3);
    EXPECT_EQ(die->get_num_elements(DEV_ELEMENT_IO_PAD), 1);
    EXPECT_EQ(die->get_num_elements(DEV_ELEMENT_LEIM), 0);
    // Chains the two queries: index 1 gives gid 40, whose name is ADC_2 although it was the first
    // site added.
    EXPECT_EQ(die->get_element_name(static_cast<unsigned>(die->get_global_id_of_element(DEV_ELEMENT_ADCBLOCK, 1))),
              "ADC_2");

    const DEV_BASIC_INFO* basic = device->get_basic_info();
    ASSERT_NE(basic->get_element_by_enum(DEV_ELEMENT_ADCBLOCK), nullptr);
    EXPECT_EQ(basic->get_element_by_enum(DEV_ELEMENT_ADCBLOCK)->get_element_enum(), DEV_ELEMENT_ADCBLOCK);
    EXPECT_EQ(basic->get_element_by_enum(DEV_ELEMENT_IO_PAD), nullptr);
}

// Sites are found by their global ids whatever order the ids come in: ids far beyond the others
// (kept apart at first), ids that later sites bring within reach, a site given again.  Each
// keeps its own element, name, integer item and number among its kind.
TEST(DevDieInfo, SitesAreFoundByGlobalIdAsTheDieGrows)
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    b.create_die_info();
    constexpr unsigned FAR = 300000;  // beyond reach while the die is small, within it once it has grown
    // The far ids come first, while the die is still empty, so they have to be held until the
    // sites below fill the space towards them.
    const unsigned first[] = {FAR, 0xFFFFFFF0u, 5, FAR + 8};
    for (unsigned gid : first)
    {
        b.add_die_site(gid, DEV_ELEMENT_IO_PAD, "site_" + std::to_string(gid), {{DEV_LOCATION_X, 1}});
        // The remainders are 0 for 300000, 280 for 0xFFFFFFF0, 5 for 5 and 8 for 300008. The 0 is
        // a real value and must not read as unset.
        b.set_die_int(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, static_cast<int>(gid % 1000));
    }
    constexpr unsigned MANY = 200000;  // enough to bring FAR within reach
    // Fills gids 10 to 200009, which leaves 5 below the run and FAR above it.
    for (unsigned gid = 10; gid < 10 + MANY; ++gid)
        b.add_die_site(gid, DEV_ELEMENT_LEIM, "leim", {});
    b.add_die_site(5, DEV_ELEMENT_ADCBLOCK, "moved", {});  // given again: another element, the item kept
    std::unique_ptr<DEV_DEVICE> device(b.build());
    const DEV_DIE_INFO* die = device->get_die_info();

    // Once 5 has changed kind, the I/O pads left are FAR, FAR + 8 and 0xFFFFFFF0, numbered 0, 1
    // and 2. The last LEIM is gid 200009 with number 199999. The misses are the gid between the
    // two far pads, the one just after the run, and the largest unsigned value.
    const struct
    {
        unsigned gid;
        DEV_ELEMENT_ENUM element;
        const char* name;
        int phys_impl;  // -1: none set
        int internal_index;
    } rows[] = {
        {FAR, DEV_ELEMENT_IO_PAD, "site_300000", 0, 0},
        {FAR + 8, DEV_ELEMENT_IO_PAD, "site_300008", 8, 1},
        {0xFFFFFFF0u, DEV_ELEMENT_IO_PAD, "site_4294967280", 280, 2},
        {5, DEV_ELEMENT_ADCBLOCK, "moved", 5, 0},
        {10, DEV_ELEMENT_LEIM, "leim", -1, 0},
        {10 + MANY - 1, DEV_ELEMENT_LEIM, "leim", -1, static_cast<int>(MANY - 1)},
        {FAR + 1, static_cast<DEV_ELEMENT_ENUM>(0), "", -1, -1},
        {10 + MANY, static_cast<DEV_ELEMENT_ENUM>(0), "", -1, -1},
        {0xFFFFFFFFu, static_cast<DEV_ELEMENT_ENUM>(0), "", -1, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.gid);
        EXPECT_EQ(die->get_element_enum(row.gid), row.element);
        EXPECT_EQ(die->get_element_name(row.gid), row.name);
        EXPECT_EQ(die->get_internal_index(row.gid), row.internal_index);
        int phys_impl = -1;
        // Found only where the item was set: the LEIM sites never got one, so the -1 stays.
        EXPECT_EQ(die->get_int_data(row.gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl), row.phys_impl != -1);
        EXPECT_EQ(phys_impl, row.phys_impl);
        DEV_LOCATION location;
        // A site has a location even if it was added without components, as the LEIM sites were.
        // Only a gid without a site answers false.
        EXPECT_EQ(die->get_location(row.gid, location), row.element != 0);
    }
    EXPECT_EQ(die->get_num_elements(DEV_ELEMENT_LEIM), static_cast<int>(MANY));
}

// Tests DEV_LOCATION by itself, without a device. A component outside the enumeration is refused
// on writing and reads as DEV_ILLEGAL_INT_DATA.
TEST(DevDieInfo, LocationComponentsOutOfRange)
{
    DEV_LOCATION loc;
    // The two large values guard the range check against wrapping: 1 << 30 times four bytes is
    // 2^32, which is 0 in 32 bits and would look like the first component.
    for (int component : {-1, static_cast<int>(DEV_LOCATION_MAX), 1 << 30, static_cast<int>(0x80000000u)})
    {
        SCOPED_TRACE(component);
        EXPECT_FALSE(loc.set_data(static_cast<DEV_LOCATION_ENUM>(component), 5));
        EXPECT_EQ(loc.get_data(static_cast<DEV_LOCATION_ENUM>(component)), DEV_ILLEGAL_INT_DATA);
    }
    // The highest component must still work, which pins the bound to DEV_LOCATION_MAX itself.
    EXPECT_TRUE(loc.set_data(static_cast<DEV_LOCATION_ENUM>(DEV_LOCATION_MAX - 1), 5));
    EXPECT_EQ(loc.get_data(static_cast<DEV_LOCATION_ENUM>(DEV_LOCATION_MAX - 1)), 5);
}

// A switch is looked up by its enum, and its texts are then read either one by one or from the
// lists of the whole device.
TEST(DevDieInfo, RoutingSwitchesByEnum)
{
    std::unique_ptr<DEV_DEVICE> device = build_device();
    const DEV_ROUTING_SWITCH_INFO* info = device->get_routing_switch_info();
    ASSERT_NE(info, nullptr);
    const DEV_ROUTING_SWITCH_DESC* sw = info->get_routing_switch_by_enum(DEV_ROUTING_SWITCH_LEIMA);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->get_string_data(static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(0)), "LEIMA");
    EXPECT_EQ(sw->get_string_data(static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(3)), "0.0031");
    // Item 1 lies between the two that were set, 0 and 3, and must not pick up either text.
    EXPECT_FALSE(sw->is_valid_string_enum(static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(1)));
    EXPECT_EQ(sw->get_string_data(static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(4)), "");
    // A switch without a description and numbers outside the enumeration, such as -1 and
    // DEV_ROUTING_SWITCH_END, answer null alike.
    for (int s : {0, 75, -1, static_cast<int>(DEV_ROUTING_SWITCH_END)})
        EXPECT_EQ(info->get_routing_switch_by_enum(static_cast<DEV_ROUTING_SWITCH_ENUM>(s)), nullptr) << s;

    // The string lists: one per item, one text per switch, in switch order.
    EXPECT_TRUE(info->load_data(device->get_basic_info()->get_device_enum(), device->get_basic_info()));
    // The device enum has to match the one the information was built for. One higher is refused,
    // although the basic information passed is the same.
    EXPECT_FALSE(info->load_data(static_cast<DEV_DEVICE_ENUM>(device->get_basic_info()->get_device_enum() + 1),
                                 device->get_basic_info()));
    // Indexed by item first and by switch second, so lists[3][DEV_ROUTING_SWITCH_LEIMA] is item 3
    // of that switch.
    const std::vector<std::vector<std::string>> lists = info->get_all_string_lists();
    ASSERT_EQ(lists.size(), static_cast<std::size_t>(DEV_ROUTING_SWITCH_DESC_STRING_MAX));
    // The lists have full length even for items nobody set. This makes indexing by a switch enum
    // valid, and the checks below rely on it.
    for (const std::vector<std::string>& list : lists)
        ASSERT_EQ(list.size(), static_cast<std::size_t>(DEV_ROUTING_SWITCH_END));
    EXPECT_EQ(lists[0][DEV_ROUTING_SWITCH_LEIMA], "LEIMA");
    EXPECT_EQ(lists[3][DEV_ROUTING_SWITCH_LEIMA], "0.0031");
    EXPECT_EQ(lists[1][DEV_ROUTING_SWITCH_LEIMA], "");
    // Switch 0 has no description, yet it keeps its place in the list with an empty text. Without
    // it the later switches would move down.
    EXPECT_EQ(lists[0][0], "");
}

// Covers the data that hangs on pads and on the package: standards described by default or per
// pad, the trace delay of a pin, and named parasitic values.
TEST(DevDieInfo, IoStandardDescriptionsAndParasitics)
{
    std::unique_ptr<DEV_DEVICE> device = build_device();
    const DEV_PAD_INFO* pads = device->get_pad_info();
    const DEV_IO_STANDARD_DESC* def = pads->get_default_desc_for_io_standard(STD_A);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->get_int_data(DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD), 5);
    EXPECT_FALSE(def->is_valid_int_enum(DEV_IO_STANDARD_DESC_INT_MEASUREMENT_OUTPUT_LOAD));
    // STD_B is described on pad 2 only, and that must not turn into a default for the other pads.
    EXPECT_EQ(pads->get_default_desc_for_io_standard(STD_B), nullptr);

    const DEV_PAD* pad = pads->get_pad(2);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->get_io_standard_desc_by_enum(STD_A)->get_int_data(DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH),
              9);
    EXPECT_TRUE(pad->get_io_standard_desc_by_enum(STD_B)->get_bool_data(DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL));
    EXPECT_EQ(pad->get_io_standard_desc_by_enum(static_cast<DEV_IO_STANDARD_ENUM>(7)), nullptr);

    const DEV_PKG_INFO* pkg = device->get_pkg_info();
    EXPECT_EQ(pkg->get_pin_int_data(0, DEV_PIN_INT_TRACE_DELAY), 37);
    ASSERT_NE(pkg->get_parasitic(), nullptr);
    double value = 0.0;
    EXPECT_TRUE(pkg->get_parasitic_value("TRACE_D", value, "A1", "", ""));
    EXPECT_DOUBLE_EQ(value, 12.5);
    // The two failing lookups miss in one key each, first the pin and then the parasitic name. The
    // marker -1.0 must survive both.
    value = -1.0;
    EXPECT_FALSE(pkg->get_parasitic_value("TRACE_D", value, "B7", "", ""));
    EXPECT_FALSE(pkg->get_parasitic_value("TRACE_C", value, "A1", "", ""));
    EXPECT_DOUBLE_EQ(value, -1.0);

    // A package without parasitics gives a null get_parasitic, but get_parasitic_value may still
    // be called and just answers false.
    DEV_TEST_DEVICE_BUILDER bare;
    bare.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
    std::unique_ptr<DEV_DEVICE> plain(bare.build());
    EXPECT_EQ(plain->get_pkg_info()->get_parasitic(), nullptr);
    EXPECT_FALSE(plain->get_pkg_info()->get_parasitic_value("TRACE_D", value, "A1", "", ""));
    // Only the package block was created here, so the die and routing-switch blocks are null.
    EXPECT_EQ(plain->get_die_info(), nullptr);
    EXPECT_EQ(plain->get_routing_switch_info(), nullptr);
}

}  // namespace
