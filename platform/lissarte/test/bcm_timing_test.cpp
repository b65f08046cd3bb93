/*
 * Exercises the hard-block timing netlists end to end: a small set of timing data goes into
 * process-wide storage, a manager loads the database and then a corner from it, and the netlists
 * it makes are queried, changed and dumped to text. The order matters, because a manager makes
 * netlists only of types a loaded corner had data for. The checks cover filtering by setting, path
 * delays, storage reused between managers, and the numbering of netlists, also across threads.
 * Expected ids and dump texts are exact, so they depend on the order in which arcs are added and
 * netlists are made.
 */
#include "bcm_timing.h"
#include "bcm_timing_test.h"

#include "test_folder.h"
#include "test_threads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr DEV_FAMILY_ENUM FAMILY = DEV_FAMILY_ENUM(51);
// The dump prints the type as a plain number, so this value reappears as `type 119` in the
// expected texts.
constexpr TINFO_NETLIST_ENUM RAM = TINFO_NETLIST_ENUM(119);
constexpr TINFO_NETLIST_ENUM PLL = TINFO_NETLIST_ENUM(7);
const BCM_TEST_CORNER SLOW_85{DEV_DEVICE_ENUM(3), DEV_SPEED_ENUM(12), DEV_VOLTAGE_ENUM(1), 85, DEV_GRADE_REVISION_ENUM(0)};
// Differs from SLOW_85 in temperature alone. A corner matches only when its five fields are all
// equal, so this pair shows that temperature by itself selects other arcs.
const BCM_TEST_CORNER FAST_0{DEV_DEVICE_ENUM(3), DEV_SPEED_ENUM(12), DEV_VOLTAGE_ENUM(1), 0, DEV_GRADE_REVISION_ENUM(0)};

// Gives every delay slot its own value, rising by 1e-12 per index: base 1e-10 gives 1.00e-10,
// 1.01e-10 and so on. Two slots swapped in a dump would therefore show.
BCM_TIMING_ARC arc(std::uint64_t from, std::uint64_t to, float base, int unateness = 0)
{
    BCM_TIMING_ARC a;
    a.m_source = from;
    a.m_destination = to;
    a.m_unateness = unateness;
    for (int i = 0; i < TAPI_DELAY_ENUM_MAX; ++i)
        a.m_delays.m_delays[i] = base + 1e-12f * static_cast<float>(i);
    return a;
}

// The (source, destination) pairs of the arcs that exist under the settings applied so far, in the
// order the arcs were added. Callers compare whole vectors, so order and repeats count.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ends(const BCM_TIMING_NETLIST* n)
{
    std::vector<BCM_TIMING_ARC> arcs;
    n->get_arcs(arcs);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const BCM_TIMING_ARC& a : arcs)
        out.emplace_back(a.m_source, a.m_destination);
    return out;
}

// The data set up here is shared by the whole process, so TearDown drops it to keep one test's
// arcs out of the next. Adding them again without the reset would append duplicates, since arcs
// are never replaced.
class BcmTimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bcm_test_add_family(FAMILY);
        bcm_test_set_settings(FAMILY, RAM, {"MODE_SIMPLE", "MODE_TRUE_DUAL", "REG_OUT"});
        bcm_test_add_arc(FAMILY, RAM, SLOW_85, arc(0x100000001ull, 0x200000001ull, 1e-10f));
        // This arc and the next share both ends but differ in setting and delay, so a test can
        // tell from the delay which of the two a netlist let through.
        bcm_test_add_arc(FAMILY, RAM, SLOW_85, arc(0x100000002ull, 0x200000002ull, 2e-10f), 1);
        bcm_test_add_arc(FAMILY, RAM, SLOW_85, arc(0x100000002ull, 0x200000002ull, 2.5e-10f), 2);
        bcm_test_add_arc(FAMILY, RAM, FAST_0, arc(0x100000001ull, 0x200000001ull, 0.5e-10f));
    }
    void TearDown() override { bcm_test_reset(); }
};

TEST_F(BcmTimingTest, NetlistsComeOnlyFromLoadedDatabaseAndCorner)
{
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    // Naming the family in the constructor loads nothing. Until load_timing_db succeeds the corner
    // load is refused too, and a family that was never added leaves the manager unloaded.
    EXPECT_EQ(manager.generate_netlist(RAM, false), nullptr);
    EXPECT_FALSE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM}));
    EXPECT_FALSE(manager.load_timing_db(DEV_FAMILY_ENUM(8)));
    ASSERT_TRUE(manager.load_timing_db(FAMILY));
    // PLL has no data: the call fails, RAM is still loaded.
    EXPECT_FALSE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM, PLL}));
    // The loop over types skips one without data and goes on, so the false above means "not all",
    // and PLL alone has no entry to make a netlist from.
    EXPECT_EQ(manager.generate_netlist(PLL, false), nullptr);
    BCM_TIMING_NETLIST* slow = manager.generate_netlist(RAM, false);
    ASSERT_NE(slow, nullptr);
    TAPI_TIMING_EDGE_DELAYS d;
    ASSERT_TRUE(slow->get_path_delay(0x100000001ull, 0x200000001ull, d, 2));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 1e-10f);

    // Another corner gives that corner's delays; netlists made before keep theirs.
    ASSERT_TRUE(manager.load_timing_corner(FAST_0.device, FAST_0.speed, FAST_0.voltage, 0, FAST_0.grade_revision, {RAM}));
    BCM_TIMING_NETLIST* fast = manager.generate_netlist(RAM, false);
    ASSERT_TRUE(fast->get_path_delay(0x100000001ull, 0x200000001ull, d, 2));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 0.5e-10f);
    // Loading the second corner only points RAM at new data. The first corner's data stays owned
    // by the manager, which is what keeps `slow` readable here.
    ASSERT_TRUE(slow->get_path_delay(0x100000001ull, 0x200000001ull, d, 2));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 1e-10f);
    EXPECT_NE(fast->get_netlist_id(), slow->get_netlist_id());
}

TEST_F(BcmTimingTest, SettingsFilterArcs)
{
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    ASSERT_TRUE(manager.load_timing_db(FAMILY));
    ASSERT_TRUE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM}));
    BCM_TIMING_NETLIST* n = manager.generate_netlist(RAM, false);
    const std::pair<std::uint64_t, std::uint64_t> always{0x100000001ull, 0x200000001ull};
    const std::pair<std::uint64_t, std::uint64_t> gated{0x100000002ull, 0x200000002ull};
    EXPECT_EQ(ends(n), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{always}));
    TAPI_TIMING_EDGE_DELAYS d;
    // The path walk starts from the filtered arcs, so an arc whose setting is not applied does not
    // exist for it either.
    EXPECT_FALSE(n->get_path_delay(gated.first, gated.second, d, 2));

    // The fixture names three settings, so the valid ids are 0 to 2 and 3 is the first one past
    // the end.
    EXPECT_FALSE(n->apply_setting(3));  // not a setting of the type
    EXPECT_FALSE(n->apply_setting(-1));
    ASSERT_TRUE(n->apply_setting(2));
    // The pair `gated` appears once: the arc of setting 2 is in, while the one of setting 1 with
    // the same ends stays out.
    EXPECT_EQ(ends(n), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{always, gated}));
    ASSERT_TRUE(n->get_path_delay(gated.first, gated.second, d, 2));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 2.5e-10f);  // the arc of setting 2

    std::vector<int> ids;
    // Unlike get_arcs, this looks at the type's arcs whether applied or not, so setting 1 is
    // listed though only 2 was applied.
    ASSERT_TRUE(n->get_arc_settings(gated.first, gated.second, ids));
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    // True with an empty list means the arc exists without needing a setting; false, as for the
    // reversed ends below, means there is no such arc.
    ASSERT_TRUE(n->get_arc_settings(always.first, always.second, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(n->get_arc_settings(always.second, always.first, ids));

    // A new netlist of the type starts without settings.
    EXPECT_EQ(ends(manager.generate_netlist(RAM, false)).size(), 1u);
}

TEST_F(BcmTimingTest, DumpWritesEveryNetlistWithEscapedTexts)
{
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    ASSERT_TRUE(manager.load_timing_db(FAMILY));
    ASSERT_TRUE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM}));
    BCM_TIMING_NETLIST* debug = manager.generate_netlist(RAM, true);
    BCM_TIMING_NETLIST* quiet = manager.generate_netlist(RAM, false);
    debug->apply_setting(1);
    debug->mark_physical_port(0x100000002ull);
    EXPECT_TRUE(debug->is_physical_port_marked(0x100000002ull));
    // The line end and tab in this text must come out as two-character escapes, or the record
    // would break over two lines. The text left out still gets its field, hence the tab that ends
    // the expected debug line.
    debug->add_debug_info("PIN_DBG_INFO", "PORTA", "ATOM_ID=4,\ndataa\tx,INDEX=0");
    quiet->add_debug_info("PIN_DBG_INFO", "dropped");

    TEST_FOLDER folder;
    const std::string path = folder.file("netlists.txt");
    ASSERT_TRUE(manager.dump_netlists(path));
    // With setting 1 applied, the second arc carries 2.0e-10 and the 2.5e-10 arc of setting 2 is
    // absent. The quiet netlist shows neither the port, the gated arc nor its debug text, so state
    // is kept per netlist.
    const std::string expected =
        "BCM_TIMING_NETLISTS 2\n"
        "netlist 0 type 119\n"
        "setting 1 MODE_TRUE_DUAL\n"
        "port 0000000100000002\n"
        "arc 0000000100000001 0000000200000001 0 1.000000e-10 1.010000e-10 1.020000e-10 1.030000e-10 1.040000e-10 "
        "1.050000e-10 1.060000e-10 1.070000e-10\n"
        "arc 0000000100000002 0000000200000002 0 2.000000e-10 2.010000e-10 2.020000e-10 2.030000e-10 2.040000e-10 "
        "2.050000e-10 2.060000e-10 2.070000e-10\n"
        "debug\tPIN_DBG_INFO\tPORTA\tATOM_ID=4,\\ndataa\\tx,INDEX=0\t\n"
        "end\n"
        "netlist 1 type 119\n"
        "arc 0000000100000001 0000000200000001 0 1.000000e-10 1.010000e-10 1.020000e-10 1.030000e-10 1.040000e-10 "
        "1.050000e-10 1.060000e-10 1.070000e-10\n"
        "end\n";
    EXPECT_EQ(test_read_file(path), expected);
    // A single name in the folder, here and after the failed dump, shows that neither write left
    // another file behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"netlists.txt"});
    EXPECT_FALSE(manager.dump_netlists(folder.file("missing/netlists.txt")));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"netlists.txt"});
}

TEST_F(BcmTimingTest, NetlistsOfALaterManagerStartFreshAndKeepEveryMarkedPort)
{
    constexpr int NETLISTS = 150;  // more than a slab of storage holds
    {
        // This manager ends with its block and hands its slabs back for reuse. At 64 netlists a
        // slab, 150 fill two and put 22 in a third.
        BCM_TIMING_NETLIST_MANAGER earlier(FAMILY);
        ASSERT_TRUE(earlier.load_timing_db(FAMILY));
        ASSERT_TRUE(earlier.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85,
                                               SLOW_85.grade_revision, {RAM}));
        for (int i = 0; i < NETLISTS; ++i)
        {
            // Each netlist is given a setting, a port and a debug record, so anything surviving in
            // reused memory would show in the checks on the later manager.
            BCM_TIMING_NETLIST* n = earlier.generate_netlist(RAM, true);
            n->apply_setting(2);
            n->mark_physical_port(0x100000001ull);
            n->add_debug_info("ATOMS", "old");
        }
    }
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    ASSERT_TRUE(manager.load_timing_db(FAMILY));
    ASSERT_TRUE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM}));
    std::vector<BCM_TIMING_NETLIST*> made;
    for (int i = 0; i < NETLISTS; ++i)
        made.push_back(manager.generate_netlist(RAM, true));
    for (int i = 0; i < NETLISTS; ++i)
    {
        const BCM_TIMING_NETLIST* n = made[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        // Ids are counted per manager, so they start at 0 again, and with one thread and no
        // reservation they follow the order of creation.
        EXPECT_EQ(n->get_netlist_id(), i);
        EXPECT_FALSE(n->is_physical_port_marked(0x100000001ull));
        EXPECT_TRUE(bcm_test_get_debug_records(*n).empty());
        EXPECT_EQ(ends(n).size(), 1u);  // no setting applied
    }

    // Ports past those a netlist keeps inside itself, one of them marked twice.
    BCM_TIMING_NETLIST* many = made[NETLISTS - 1];
    std::string ports;
    for (std::uint64_t p = 1; p <= 20; ++p)
    {
        // Marking port 3 again at p == 9 adds no line to `ports`, because a port already marked is
        // not stored twice.
        many->mark_physical_port(0x300000000ull + p);
        if (p == 9)
            many->mark_physical_port(0x300000000ull + 3);
        char line[32];
        std::snprintf(line, sizeof line, "port %016llx\n", static_cast<unsigned long long>(0x300000000ull + p));
        ports += line;
    }
    for (std::uint64_t p = 1; p <= 20; ++p)
        EXPECT_TRUE(many->is_physical_port_marked(0x300000000ull + p)) << p;
    EXPECT_FALSE(many->is_physical_port_marked(0x300000000ull + 21));
    TEST_FOLDER folder;
    const std::string path = folder.file("netlists.txt");
    ASSERT_TRUE(manager.dump_netlists(path));
    const std::string text = test_read_file(path);
    // The closing "arc " pins the end of the port list: a repeated port 3 after the ninth line, or
    // a 21st line, would break the match.
    EXPECT_NE(text.find("netlist 149 type 119\n" + ports + "arc "), std::string::npos);
}

TEST_F(BcmTimingTest, PathDelayIsTheSeriesSumOfThePathsArcs)
{
    constexpr std::uint64_t A = 0x10, B = 0x20, C = 0x30, D = 0x40;
    // Only the slots set here hold delays; the others stay DTM_ILLEGAL_FLOAT_DELAY, and a sum that
    // needs one of them is left out.
    BCM_TIMING_ARC ab;
    ab.m_source = A;
    ab.m_destination = B;
    ab.m_delays.m_delays[TAPI_DELAY_MAX_RR] = 1e-10f;
    ab.m_delays.m_delays[TAPI_DELAY_MAX_RF] = 3e-10f;
    ab.m_delays.m_delays[TAPI_DELAY_MIN_RR] = 1e-11f;
    BCM_TIMING_ARC bc;
    bc.m_source = B;
    bc.m_destination = C;
    bc.m_delays.m_delays[TAPI_DELAY_MAX_RR] = 2e-10f;
    bc.m_delays.m_delays[TAPI_DELAY_MAX_FR] = 1e-10f;
    bc.m_delays.m_delays[TAPI_DELAY_MIN_RR] = 2e-11f;
    BCM_TIMING_ARC cb = arc(C, B, 1e-9f);  // a loop back does not hang the walk
    // The arcs go in before load_timing_corner, which copies the matching ones; arcs added later
    // would not reach this manager until it loads the corner again.
    bcm_test_add_arc(FAMILY, PLL, SLOW_85, cb);
    bcm_test_add_arc(FAMILY, PLL, SLOW_85, ab);
    bcm_test_add_arc(FAMILY, PLL, SLOW_85, bc);
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    ASSERT_TRUE(manager.load_timing_db(FAMILY));
    ASSERT_TRUE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {PLL}));
    const BCM_TIMING_NETLIST* n = manager.generate_netlist(PLL, false);
    TAPI_TIMING_EDGE_DELAYS d;
    ASSERT_TRUE(n->get_path_delay(A, C, d, 0));
    // max_rr: larger of (1e-10 + 2e-10) and (3e-10 + 1e-10); min_rr through r only.
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_RR], 4e-10f);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 3e-11f);
    // A falling input edge needs an FR or FF delay of `ab`, and neither is set, so no sum exists
    // and the result stays illegal.
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MAX_FF], DTM_ILLEGAL_FLOAT_DELAY);
    // A path of one arc returns that arc's delays as they are, with no summing.
    ASSERT_TRUE(n->get_path_delay(A, B, d, 0));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_RF], 3e-10f);
    // A marker value: get_path_delay writes `delays` only when it finds a path, so it must survive
    // both failed calls. Those calls also go round the loop, from C to B and back to C, where the
    // list of visited nodes stops the walk.
    d.m_delays[0] = 7.0f;
    EXPECT_FALSE(n->get_path_delay(C, A, d, 0));
    EXPECT_FALSE(n->get_path_delay(A, D, d, 0));
    EXPECT_EQ(d.m_delays[0], 7.0f);
}

TEST_F(BcmTimingTest, ConcurrentNetlistGenerationGivesDistinctNetlistsAndKeptDebugRecords)
{
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    ASSERT_TRUE(manager.load_timing_db(FAMILY));
    // Loading is finished before the threads start, since they look up the loaded types without a
    // lock.
    ASSERT_TRUE(manager.load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM}));
    constexpr int THREADS = 4, EACH = 200;
    std::vector<std::vector<BCM_TIMING_NETLIST*>> made(THREADS);
    // Each thread fills slabs of its own and draws ids from one atomic counter. The outer vector
    // already has its full size, so each thread appends only to its own list.
    test_run_together(THREADS, [&](int t) {
        for (int i = 0; i < EACH; ++i)
        {
            BCM_TIMING_NETLIST* n = manager.generate_netlist(RAM, true);
            n->add_debug_info("ATOMS", "a" + std::to_string(t), "LOCATION", "GID=1");
            made[static_cast<std::size_t>(t)].push_back(n);
        }
    });
    std::set<int> ids;
    for (const auto& list : made)
        for (const BCM_TIMING_NETLIST* n : list)
        {
            ids.insert(n->get_netlist_id());
            ASSERT_EQ(bcm_test_get_debug_records(*n).size(), 1u);
            EXPECT_EQ(bcm_test_get_debug_records(*n)[0][2], "LOCATION");
        }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(THREADS * EACH));
    // 800 distinct ids starting at 0 with 799 as the largest leave no gap, so no id was lost or
    // given twice.
    EXPECT_EQ(*ids.rbegin(), THREADS * EACH - 1);
}

}  // namespace

namespace
{
// The id of each netlist made by `count` generate_netlist calls.
std::vector<int> ids_of_next(BCM_TIMING_NETLIST_MANAGER& manager, int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(manager.generate_netlist(RAM, false)->get_netlist_id());
    return ids;
}
}  // namespace

TEST_F(BcmTimingTest, ReservedIdsGoToTheReservingThreadsNextNetlistsOfThatManagerOnly)
{
    BCM_TIMING_NETLIST_MANAGER manager(FAMILY);
    BCM_TIMING_NETLIST_MANAGER other(FAMILY);
    for (BCM_TIMING_NETLIST_MANAGER* m : {&manager, &other})
    {
        ASSERT_TRUE(m->load_timing_db(FAMILY));
        ASSERT_TRUE(m->load_timing_corner(SLOW_85.device, SLOW_85.speed, SLOW_85.voltage, 85, SLOW_85.grade_revision, {RAM}));
    }
    manager.reserve_netlist_ids(3);  // ids 0 to 2 for this thread
    std::vector<int> helper_ids;
    // The reservation belongs to the thread that made it, so the helper draws from the shared
    // counter, which already stands at 3.
    test_run_together(1, [&](int) { helper_ids = ids_of_next(manager, 2); });
    EXPECT_EQ(helper_ids, (std::vector<int>{3, 4}));
    EXPECT_EQ(ids_of_next(other, 1), std::vector<int>{0});  // the reservation is the first manager's
    // The three reserved ids come first; the fourth netlist goes back to the counter, which the
    // helper moved on to 5.
    EXPECT_EQ(ids_of_next(manager, 4), (std::vector<int>{0, 1, 2, 5}));
    manager.reserve_netlist_ids(2);  // 6 and 7
    manager.reserve_netlist_ids(0);  // drops them: 6 and 7 name no netlist
    EXPECT_EQ(ids_of_next(manager, 1), std::vector<int>{8});
    TEST_FOLDER folder;
    ASSERT_TRUE(manager.dump_netlists(folder.file("netlists.txt")));
    const std::string text = test_read_file(folder.file("netlists.txt"));
    // Seven netlists were made: two by the helper, four and then one here. They are written by id
    // rather than by age, so 0 leads although 3 was made first, and the empty slots 6 and 7 are
    // skipped and not counted.
    EXPECT_EQ(text.rfind("BCM_TIMING_NETLISTS 7\nnetlist 0 type 119\n", 0), 0u);
    EXPECT_EQ(text.find("netlist 6 "), std::string::npos);
    EXPECT_NE(text.find("netlist 5 type 119\narc"), std::string::npos);
    EXPECT_NE(text.find("end\nnetlist 8 type 119\n"), std::string::npos);
}
