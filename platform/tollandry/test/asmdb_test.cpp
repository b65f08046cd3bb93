/*
 * Checks the asmdb structures by filling them and comparing what comes back with literal values.
 * Trees and tables are filled through ASMDB_BUILDER and read through the objects' own getters,
 * while the settings recorder is written and read directly. Each test builds its own objects, so
 * they share no state. ASSERT forms guard the steps that later lines index into or depend on.
 */
#include "asmdb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

TEST(AsmdbDebugString, NamedAndNumberedBlockTypes)
{
    const std::pair<int, const char*> cases[] = {
        {0, "BLOCK_NO_TYPE"}, {5, "BLOCK_HIO"}, {6, "BLOCK_VIO"}, {132, "BLOCK_132"}, {-2, "BLOCK_-2"},
    };
    for (const auto& [block, text] : cases)
        EXPECT_EQ(asmdb_get_debug_string(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block)), text) << block;
}

// Children keep their order (empty slots too); a child is found by index; caches live on the
// root only; entries outside the list read as -1.
TEST(AsmdbDirt, TreeCachesAndEntries)
{
    ASMDB_DIRT root;
    ASMDB_DIRT* gid_maps = ASMDB_BUILDER::index_cache(&root, 23);
    // Asking for cache 23 a second time has to return the node of the first call, not a new one.
    EXPECT_EQ(ASMDB_BUILDER::index_cache(&root, 23), gid_maps);
    ASMDB_DIRT* hio = ASMDB_BUILDER::add_child(gid_maps, 5, {100, 101});
    ASMDB_BUILDER::add_empty_child(gid_maps);
    ASMDB_DIRT* vio = ASMDB_BUILDER::add_child(gid_maps, 6, {7});
    // A second child with index 5 is allowed: it takes slot 3, while get_child(5) goes on finding
    // the one in slot 0.
    ASMDB_DIRT* hio_again = ASMDB_BUILDER::add_child(gid_maps, 5);

    EXPECT_EQ(root.get_index_cache(23), gid_maps);
    EXPECT_EQ(root.get_index_cache(172), nullptr);
    EXPECT_EQ(hio->get_index_cache(23), nullptr);
    // The four slots are 5, empty, 6 and 5; the next lines index into them.
    ASSERT_EQ(gid_maps->get_children().size(), 4u);
    EXPECT_EQ(gid_maps->get_children()[1], nullptr);
    EXPECT_EQ(gid_maps->get_children()[3], hio_again);
    EXPECT_EQ(gid_maps->get_child(5), hio);  // the first of that index
    EXPECT_EQ(gid_maps->get_child(6), vio);
    EXPECT_EQ(gid_maps->get_child(9), nullptr);
    EXPECT_EQ(hio->get_num_entries(), 2);
    EXPECT_EQ(hio->get_entry(1), 101u);
    // hio holds two entries, so 2 is the first index past the end; -1 read as unsigned is
    // 0xffffffff.
    EXPECT_EQ(hio->get_entry(2), 0xffffffffu);
    EXPECT_EQ(hio->get_entry(-1), 0xffffffffu);

    ASMDB_DIRT* standard = ASMDB_BUILDER::add_child(hio, 25);
    ASMDB_BUILDER::set_string_value(standard, "SSTL_2_I");
    ASMDB_BUILDER::set_int_value(ASMDB_BUILDER::add_child(hio, 24), -3);
    EXPECT_EQ(hio->get_child(25)->get_string_value(), "SSTL_2_I");
    EXPECT_EQ(hio->get_child(24)->get_int_value(), -3);
}

TEST(AsmdbDie, NamedTablesHoldAnyValue)
{
    ASMDB_DIE die;
    ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_bcm", 3, 7);
    ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_bcm", 4, -2);
    ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_bcm", 3, 8);
    ASMDB_BUILDER::set_die_table_entry(&die, "other", 5, 0);
    // The second write to index 3 replaces 7 by 8. A missing index or table reads as -1, while a
    // stored 0 or -2 comes back unchanged.
    const struct
    {
        const char* table;
        long index;
        long expected;
    } cases[] = {
        {"gpio_to_bcm", 3, 8}, {"gpio_to_bcm", 4, -2}, {"gpio_to_bcm", 5, -1},
        {"other", 5, 0},       {"missing", 3, -1},     {"", 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(die.convert_index(c.index, c.table), c.expected) << c.table << "[" << c.index << "]";
}

TEST(AsmdbSettingStreams, RecordsInOrderAndRefusesNegativeIndexes)
{
    ASMDB_SETTING_STREAMS streams;
    const ASMDB_ARCH_GROUP_BASE group(static_cast<ASMDB_ARCH_GROUP_TYPE>(156), 2, BLOCK_HIO);
    EXPECT_TRUE(streams.write(group, 4, 1, ASMDB_SETTING_RECORD::MUX_SELECT));
    // The refused write returns false yet still leaves a record, so three calls give three
    // records.
    EXPECT_FALSE(streams.write(group, -1, 9, ASMDB_SETTING_RECORD::MUX_SELECT_CGA_ENUM));
    EXPECT_TRUE(streams.write(group, 0, 3, ASMDB_SETTING_RECORD::MUX_SELECT_CGA_ENUM));
    const auto& r = streams.get_records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].group_type, 156);
    EXPECT_EQ(r[0].group_index, 2);
    EXPECT_EQ(r[0].block_type, BLOCK_HIO);
    EXPECT_EQ(r[0].index, 4);
    EXPECT_EQ(r[0].value, 1);
    EXPECT_FALSE(r[0].refused);
    EXPECT_TRUE(r[1].refused);
    EXPECT_EQ(r[1].index, -1);
    EXPECT_EQ(r[2].kind, ASMDB_SETTING_RECORD::MUX_SELECT_CGA_ENUM);
    EXPECT_FALSE(r[2].refused);
}

TEST(AsmdbSettingStreams, DumpIsWrittenWholeAndNamesEveryRecord)
{
    ASMDB_SETTING_STREAMS streams;
    const ASMDB_ARCH_GROUP_BASE group(static_cast<ASMDB_ARCH_GROUP_TYPE>(254), 1, BLOCK_HIO);
    streams.write(group, 3, 40, ASMDB_SETTING_RECORD::MUX_SELECT);
    streams.write(group, -1, 7, ASMDB_SETTING_RECORD::MUX_SELECT_CGA_ENUM);
    // The header counts refused records too. A line holds group type, group index, block type
    // (BLOCK_HIO is 5), index and value, then cga for that kind and refused for a refused write.
    const std::string expected = "# settings 2\n254 1 5 3 40\n254 1 5 -1 7 cga refused\n";
    EXPECT_EQ(streams.dump_text(), expected);

    char folder_template[] = "/tmp/asmdb_dump_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string path = folder + "/settings.txt";
    std::string error;
    ASSERT_TRUE(streams.write_dump(path, &error)) << error;
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), expected);
    std::remove(path.c_str());

    // A folder that does not exist: refused with a reason, nothing left behind.
    EXPECT_FALSE(streams.write_dump(folder + "/missing/settings.txt", &error));
    EXPECT_NE(error.find("missing/settings.txt"), std::string::npos) << error;
    // rmdir succeeds on an empty folder only, so this also shows that the failed write left
    // nothing there; settings.txt was removed above for the same reason.
    EXPECT_EQ(rmdir(folder.c_str()), 0);
}
