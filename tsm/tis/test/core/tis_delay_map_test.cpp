// Delay and power record tables: keys, insert results, pre-sizing, dumps, bounds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cdb_port_types.h"
#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "msg_test.h"
#include "qtl.h"
#include "tis_delay_map.h"

namespace
{
// Fills the four delays in the order rise, fall, minimum rise, minimum fall. The fifth member is
// fixed at 1.0f, so tests that compare records vary only the first four.
TIS_DELAY_WRAPPER delays(float rise, float fall, float min_rise, float min_fall)
{
    return TIS_DELAY_WRAPPER{rise, fall, min_rise, min_fall, 1.0f};
}

// Installs a device that differs between calls only in its family. It becomes shared state of the
// device manager and stays until the next install or dmgr_test_reset, so a test that calls this
// must reset at its end.
void make_current_device(int family)
{
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(1), 1);
    dmgr_test_set_current_device(builder.build());
}
}  // namespace

// The gid takes bits 0 to 31, the port bits 32 to 47 and the literal index bits 48 to 63. Here
// 14183 is 0x3767, so the word is 0x0003376780000007. The gid has its top bit set to show that it
// does not spill into the port field by sign extension.
TEST(TisDelayKey, PacksGidPortAndLiteralIntoOneWord)
{
    const TIS_DELAY_KEY key(0x80000007u, 14183, 3);
    EXPECT_EQ(key.get_key(), 0x80000007ull | (14183ull << 32) | (3ull << 48));
    EXPECT_EQ(key.get_param_gid(), 0x80000007u);
    EXPECT_EQ(key.get_param_port(), 14183u);
    EXPECT_EQ(key.get_param_literal_idx(), 3u);

    // A key made from an id alone fills port and literal index with all ones. No port accepted for
    // a gid key reaches 65535, so the two kinds of key cannot be equal even when the ids are.
    const TIS_DELAY_KEY re_key(42u);
    EXPECT_EQ(re_key.get_param_gid(), 42u);
    EXPECT_EQ(re_key.get_param_port(), 65535u);
    EXPECT_EQ(re_key.get_param_literal_idx(), 65535u);

    TIS_DELAY_KEY copy;
    copy.set_key(key.get_key());
    EXPECT_TRUE(copy == key);
    // Chain of a key: (low32 * 2) XOR (key >> 33), 32 bits.
    const std::uint64_t k = key.get_key();
    // Worked through: the low half doubled drops its top bit and gives 0xE, the key shifted by 33
    // gives 0x19BB3, and the XOR is 0x19BBD. The shift also discards the lowest port bit, so keys
    // that differ only there share a chain and are told apart by comparing the full key.
    EXPECT_EQ(TIS_DELAY_KEY_BUCKET()(key), (static_cast<std::uint32_t>(k) * 2u) ^ static_cast<std::uint32_t>(k >> 33));
}

TEST(TisKeyToDelayMap, InsertReportsOverwriteAndFindGivesLatest)
{
    TIS_KEY_TO_DELAY_MAP map;
    const TIS_DELAY_KEY key(5, 12, 0);
    // The result says whether the key was already present, not whether the insert succeeded: false
    // for a new key, true for an overwrite. The concurrent test below relies on this meaning.
    EXPECT_FALSE(map.insert(key, delays(1e-10f, 2e-10f, 3e-10f, 4e-10f)));
    EXPECT_TRUE(map.insert(key, delays(5e-10f, 6e-10f, 7e-10f, 8e-10f)));
    // The overwrite reused the existing node, so two inserts of one key count once.
    EXPECT_EQ(map.get_num_of_nodes(), 1u);
    TIS_DELAY_WRAPPER out;
    ASSERT_TRUE(map.find(key, out));
    EXPECT_EQ(out.m_rise_delay, 5e-10f);
    EXPECT_EQ(out.m_min_fall_delay, 8e-10f);

    // An absent key leaves the caller's record as it was.
    TIS_DELAY_WRAPPER untouched = delays(1, 2, 3, 4);
    EXPECT_FALSE(map.find(TIS_DELAY_KEY(6, 12, 0), untouched));
    EXPECT_EQ(untouched.m_rise_delay, 1.0f);

    // Many keys through growth: every one found with its own values.
    for (unsigned gid = 0; gid < 5000; ++gid)
        map.insert(TIS_DELAY_KEY(gid, gid % 100, gid % 7), delays(gid * 1e-12f, 0, 0, 0));
    // Expected values are computed by the same expression as the stored ones, so exact float
    // comparison holds. The loop's key for gid 5 is (5, 5, 5), which leaves the earlier key (5,
    // 12, 0) alone.
    for (unsigned gid = 0; gid < 5000; ++gid)
    {
        ASSERT_TRUE(map.find(TIS_DELAY_KEY(gid, gid % 100, gid % 7), out));
        ASSERT_EQ(out.m_rise_delay, gid * 1e-12f);
    }
    // Erasing drops the bucket array along with the nodes, so the map is back in its unallocated
    // state and not merely empty.
    map.erase();
    EXPECT_EQ(map.get_num_of_nodes(), 0u);
    EXPECT_FALSE(map.get_map().has_buckets());
}

TEST(TisKeyToDelayMap, PresizeRebuildsOnlyWhenTheThresholdIsBelowTheRequest)
{
    TIS_DELAY_MAP grid;
    grid.set_expected_num_entries(1, 2, 1000);  // asks for 1200
    const TIS_KEY_TO_DELAY_MAP* table = grid.get_table(1, 2);
    ASSERT_NE(table, nullptr);
    // The table is kept at most four fifths full, so room for 1200 entries needs 1200 * 5 / 4 =
    // 1500 buckets, raised to the next prime that the hash table offers.
    const unsigned buckets = static_cast<unsigned>(qtl_hash_lite_get_next_prime(1500));
    EXPECT_EQ(table->get_map().bucket_count(), buckets);
    EXPECT_EQ(table->get_map().get_threshold(), buckets * 4 / 5);
    // Pre-sizing records the bucket count and threshold without allocating the array, so a table
    // that is sized but not filled stays cheap.
    EXPECT_FALSE(table->get_map().has_buckets());

    // No shrink: a smaller request leaves the table as it is.
    grid.set_expected_num_entries(1, 2, 10);
    // Ten entries are far below the current threshold, so nothing is rebuilt and the table pointer
    // taken above is still the one to look at.
    EXPECT_EQ(table->get_map().bucket_count(), buckets);

    // Requests beyond 32-bit arithmetic are computed in 64 bits and capped, not wrapped.
    TIS_KEY_TO_DELAY_MAP big;
    // Five fourths of 0xFFFFFFFF is about 5.37e9, which does not fit in 32 bits. The check asks
    // only for a count larger than the small table's and does not pin the cap.
    big.resize(0xFFFFFFFFu);
    EXPECT_GT(big.get_map().bucket_count(), buckets);
}

TEST(TisDelayMap, ReadsOfUnwrittenCellsCreateNothing)
{
    TIS_DELAY_MAP grid;
    TIS_DELAY_WRAPPER out;
    // The arguments are gid, port, physical port number, literal index and adder. Port number and
    // adder choose the table, the other three form the key inside it. A read that finds no table
    // must answer false without making one, which get_table(0, 3) confirms.
    EXPECT_FALSE(grid.get_delay_by_gid(1, 2, 0, 0, 3, out));
    EXPECT_FALSE(grid.get_transition_time_by_gid(1, 2, 2, 0, out));
    EXPECT_FALSE(grid.get_delay_by_re_id(9, out));
    EXPECT_EQ(grid.get_table(0, 3), nullptr);
    EXPECT_EQ(grid.get_num_of_nodes(), 0u);

    // Port number 2 and adder 6 are the highest legal cell. The delay and the transition time use
    // the same gid, port, port number and literal index, yet neither insert reports an overwrite,
    // so the two kinds are held apart. The node count sums all three kinds.
    EXPECT_FALSE(grid.insert_delay_by_gid(1, 2, 2, 0, 6, delays(1, 1, 1, 1)));
    EXPECT_FALSE(grid.insert_transition_time_by_gid(1, 2, 2, 0, delays(2, 2, 2, 2)));
    EXPECT_FALSE(grid.insert_delay_by_re_id(9, delays(3, 3, 3, 3)));
    EXPECT_EQ(grid.get_num_of_nodes(), 3u);
    ASSERT_TRUE(grid.get_delay_by_gid(1, 2, 2, 0, 6, out));
    EXPECT_EQ(out.m_rise_delay, 1.0f);
    ASSERT_TRUE(grid.get_transition_time_by_gid(1, 2, 2, 0, out));
    EXPECT_EQ(out.m_rise_delay, 2.0f);
    grid.clear();
    EXPECT_EQ(grid.get_num_of_nodes(), 0u);
    // Clearing removes the tables themselves, so the cell is null again and not an empty table.
    EXPECT_EQ(grid.get_table(2, 6), nullptr);
}

TEST(TisDelayMap, BadCellsAndPortsAreFatal)
{
    TIS_DELAY_MAP grid;
    TIS_DELAY_WRAPPER out;
    // Input ports run from 0 to 14177 and output ports from 0 to 15141 are stored after them, so
    // the largest combined port is 14177 + 15141 + 1 = 29319 and 29320 is the first refused. The
    // expected texts of insert and read differ by one space before the final 1.
    EXPECT_FATAL_INTERNAL_ERROR(grid.insert_delay_by_gid(1, 29320, 0, 0, 0, out),
                                "port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE +1", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(grid.get_delay_by_gid(1, 29320, 0, 0, 0, out),
                                "port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1", "TIS");
    // Adders run from 0 to 6 and physical port numbers from 0 to 2, so 7 and 3 are the first
    // values out of range. Pre-sizing checks the port number as well, because it also picks a
    // cell.
    EXPECT_FATAL_INTERNAL_ERROR(grid.insert_delay_by_gid(1, 2, 0, 0, 7, out), "adder<TIS_MAX_DELAY", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(grid.insert_delay_by_gid(1, 2, 3, 0, 0, out), "port_number<TIS_MAX_PHYSICAL_PORT",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(grid.get_delay_by_gid(1, 2, 3, 0, 0, out), "port_number<TIS_MAX_PHYSICAL_PORT",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(grid.set_expected_num_entries(3, 0, 10), "port_number<TIS_MAX_PHYSICAL_PORT", "TIS");
    // The largest legal port is accepted.
    EXPECT_FALSE(grid.insert_delay_by_gid(1, 29319, 0, 0, 0, out));
}

TEST(TisDelayMap, DumpsShowIllegalValuesAndPicosecondsInKeyOrder)
{
    TIS_DELAY_MAP grid;
    // Literal index 1 and gid 5 sorts after literal index 0 and gid 900.
    grid.insert_delay_by_gid(5, 12, 0, 1, 0, delays(1.5e-10f, DTM_ILLEGAL_FLOAT_DELAY, 0.0f, -2e-12f));
    // Output ports are stored from 14178 upward, so this is output port 9, and the dump has to
    // subtract the offset before it looks up the name.
    grid.insert_delay_by_gid(900, 14178 + 9, 0, 0, 0, delays(1e-12f, 1e-12f, 1e-12f, 1e-12f));
    // This goes to another cell, port number 2 and adder 4. Sorting works within a cell, so gid 7
    // is printed after gid 900.
    grid.insert_delay_by_gid(7, 3, 2, 0, 4, delays(0, 0, 0, 0));
    grid.insert_delay_by_re_id(77, delays(2e-12f, 2e-12f, 2e-12f, 2e-12f));

    std::ostringstream sorted;
    grid.dump_nodes_sorted(sorted);
    // Seconds are printed as picoseconds with three decimals: 1.5e-10 becomes 150.000 and -2e-12
    // becomes -2.000, while the illegal delay prints as ILL. Records keyed by id alone come last
    // and carry no port fields.
    const std::string expected =
        std::string("ID: 900 Output_port: ") + DB_OUTPUT_PORT_TYPE_STRING[9] +
        " Physical port number: 0 literal_index: 0 adder: 0 RISE: 1.000 FALL: 1.000 MIN_RISE: 1.000 "
        "MIN_FALL: 1.000\n" +
        "ID: 5 Input_port: " + DB_INPUT_PORT_TYPE_STRING[12] +
        " Physical port number: 0 literal_index: 1 adder: 0 RISE: 150.000 FALL: ILL MIN_RISE: 0.000 "
        "MIN_FALL: -2.000\n" +
        "ID: 7 Input_port: " + DB_INPUT_PORT_TYPE_STRING[3] +
        " Physical port number: 2 literal_index: 0 adder: 4 RISE: 0.000 FALL: 0.000 MIN_RISE: 0.000 "
        "MIN_FALL: 0.000\n" +
        "ID: 77 RISE: 2.000 FALL: 2.000 MIN_RISE: 2.000 MIN_FALL: 2.000\n";
    EXPECT_EQ(sorted.str(), expected);

    // The unsorted dump holds the same lines (in table order).
    std::ostringstream unsorted;
    // Order within a table depends on the hash chains, so only the total length is compared.
    grid.dump_nodes(unsorted);
    EXPECT_EQ(unsorted.str().size(), expected.size());
}

TEST(TisKeyToPowerInfoMap, UnsetValuesReadBackAsTheExactMarker)
{
    TIS_KEY_TO_POWER_INFO_MAP grid;
    TIS_POWER_INFO_WRAPPER unset;
    EXPECT_FALSE(grid.insert_power_info(3, 20, 1, 0, unset));
    // Starts from zeros so that the marker checked below must come from the map and not from the
    // default constructor.
    TIS_POWER_INFO_WRAPPER out{0, 0, 0};
    ASSERT_TRUE(grid.get_power_info(3, 20, 1, 0, out));
    // Values are kept as floats, and a float near this marker can only hold -123456792. Reading
    // must therefore recognise the unset value and return the exact double.
    EXPECT_EQ(out.m_rise_slope, -123456789.9);
    EXPECT_EQ(out.m_output_cap, -123456789.9);

    EXPECT_TRUE(grid.insert_power_info(3, 20, 1, 0, TIS_POWER_INFO_WRAPPER{0.25, 1.5e-12, 3.0}));
    ASSERT_TRUE(grid.get_power_info(3, 20, 1, 0, out));
    EXPECT_EQ(out.m_rise_slope, 0.25);
    // An ordinary value keeps the rounding to float, unlike the marker.
    EXPECT_EQ(out.m_fall_slope, static_cast<double>(1.5e-12f));

    EXPECT_FALSE(grid.get_power_info(4, 20, 1, 0, out));
    // A read accepts a port that is within either bound, whatever the family. 15142 is one above
    // the larger bound, 15141.
    EXPECT_FATAL_INTERNAL_ERROR(grid.get_power_info(3, 15142, 1, 0, out),
                                "port <= DB_MAX_INPUT_PORT_TYPE || port <= DB_MAX_OUTPUT_PORT_TYPE", "TIS");
}

TEST(TisKeyToPowerInfoMap, OutputPortBoundDependsOnTheFamily)
{
    TIS_KEY_TO_POWER_INFO_MAP grid;
    TIS_POWER_INFO_WRAPPER info;
    // Without a current device the input-port bound holds.
    dmgr_test_reset();
    // 14177 is the last input port, so this pair of calls tests both sides of the bound.
    EXPECT_FALSE(grid.insert_power_info(1, 14177, 0, 0, info));
    EXPECT_FATAL_INTERNAL_ERROR(grid.insert_power_info(1, 14178, 0, 0, info), "port <= DB_MAX_INPUT_PORT_TYPE",
                                "TIS");
    // For family 32 the insert uses the output-port bound, so 15141 passes. Family 14 further down
    // refuses the same port against the input-port bound.
    make_current_device(32);
    EXPECT_FALSE(grid.insert_power_info(1, 15141, 0, 0, info));
    EXPECT_FATAL_INTERNAL_ERROR(grid.insert_power_info(1, 15142, 0, 0, info), "port <= DB_MAX_OUTPUT_PORT_TYPE",
                                "TIS");
    make_current_device(14);
    EXPECT_FATAL_INTERNAL_ERROR(grid.insert_power_info(1, 15141, 0, 0, info), "port <= DB_MAX_INPUT_PORT_TYPE",
                                "TIS");
    dmgr_test_reset();
}

TEST(TisKeyToPowerInfoMap, DumpsOnlyWhenSwitchedOn)
{
    TIS_KEY_TO_POWER_INFO_MAP grid;
    for (unsigned short row = 0; row < 3; ++row)
        grid.insert_power_info(1, 5, row, 0, TIS_POWER_INFO_WRAPPER{1, 2, 3});
    std::ostringstream out;
    // The map holds three records here, so the empty output is due to the switch and not to an
    // empty map.
    grid.dump_nodes(out);
    grid.dump_nodes_sorted(out);
    EXPECT_EQ(out.str(), "");
}

TEST(TisKeyToPowerInfoMap, DumpsWhenSwitchedOn)
{
    cfg_set_on("tis_dump_power_info");
    TIS_KEY_TO_POWER_INFO_MAP grid;
    grid.insert_power_info(1, 5, 2, 0, TIS_POWER_INFO_WRAPPER{1, 2, 3});
    std::ostringstream out;
    grid.dump_nodes_sorted(out);
    // Slopes and capacitance are printed unscaled, unlike the picoseconds of the delay dump. The
    // adder reads 0 although the insert takes none.
    EXPECT_EQ(out.str(), std::string("ID: 1 Input_port: ") + DB_INPUT_PORT_TYPE_STRING[5] +
                             " Physical port number: 2 literal_index: 0 adder: 0 Rise slope: 1 Fall slope: 2 "
                             "Output cap: 3\n");
}

// The routing-delay engine's workers overwrite records whose keys were inserted before, each
// worker its own keys, with no lock.  Also run under ThreadSanitizer.
TEST(TisDelayMapConcurrent, WorkersOverwriteDistinctPreInsertedKeys)
{
    constexpr unsigned WORKERS = 4;
    constexpr unsigned KEYS_PER_WORKER = 500;
    TIS_DELAY_MAP delays_grid;
    TIS_KEY_TO_POWER_INFO_MAP power_grid;
    // All keys are inserted by this one thread before a worker starts. The workers then find
    // existing nodes and only replace values; a new key would change the table's shared structure,
    // which nothing here locks.
    for (unsigned gid = 0; gid < WORKERS * KEYS_PER_WORKER; ++gid)
    {
        delays_grid.insert_delay_by_gid(gid, 12, 1, 0, 0, TIS_DELAY_WRAPPER{});
        power_grid.insert_power_info(gid, 12, 1, 0, TIS_POWER_INFO_WRAPPER{});
    }
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < WORKERS; ++w)
    {
        // The worker number is captured by value because the loop goes on changing it. Everything
        // else is captured by reference and outlives the threads, since they are joined in this
        // function.
        workers.emplace_back([&, w] {
            for (int round = 1; round <= 20; ++round)
            {
                // Worker w owns gids w * 500 up to but not including (w + 1) * 500, so worker 1
                // writes 500 to 999 and no record has two writers.
                for (unsigned gid = w * KEYS_PER_WORKER; gid < (w + 1) * KEYS_PER_WORKER; ++gid)
                {
                    // The largest value is 1999 * 100 + 20 = 199920, below 2^24, so each one is
                    // exact as a float and tells both the gid and the round.
                    const float value = static_cast<float>(gid * 100 + round);
                    // True means the key was found. A false here would show that a worker had
                    // added a node.
                    EXPECT_TRUE(delays_grid.insert_delay_by_gid(gid, 12, 1, 0, 0, delays(value, value, value, value)));
                    EXPECT_TRUE(power_grid.insert_power_info(gid, 12, 1, 0, TIS_POWER_INFO_WRAPPER{value, value, 0}));
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Read only after the joins, which make the workers' writes visible to this thread. The count
    // is still 2000, and each record must hold the value of round 20, the last one written.
    EXPECT_EQ(delays_grid.get_num_of_nodes(), WORKERS * KEYS_PER_WORKER);
    for (unsigned gid = 0; gid < WORKERS * KEYS_PER_WORKER; ++gid)
    {
        TIS_DELAY_WRAPPER read;
        ASSERT_TRUE(delays_grid.get_delay_by_gid(gid, 12, 1, 0, 0, read));
        ASSERT_EQ(read.m_min_fall_delay, static_cast<float>(gid * 100 + 20));
        TIS_POWER_INFO_WRAPPER info;
        ASSERT_TRUE(power_grid.get_power_info(gid, 12, 1, 0, info));
        ASSERT_EQ(info.m_rise_slope, static_cast<double>(static_cast<float>(gid * 100 + 20)));
    }
}
