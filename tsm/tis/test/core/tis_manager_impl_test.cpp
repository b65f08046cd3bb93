// The timing result store: node registry, director, clears, units, worst edge, records,
// interconnect parameters, the hard-block gate and the advanced I/O data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_manager_impl.h"
#include "tis_util.h"

namespace
{
constexpr DB_INPUT_PORT_TYPE IN_PORT = static_cast<DB_INPUT_PORT_TYPE>(12);
// The adder used wherever a test does not care which adder a record belongs to.
constexpr tis_delay_adder_types ADDER0 = TIS_BASE_DELAY;

tis_delay_adder_types adder(int n)
{
    return static_cast<tis_delay_adder_types>(n);
}

// The hard-block gate depends on the current device, so this replaces that device with one of the
// given family. The other device arguments stay fixed, which leaves the family as the difference
// between calls.
void manager_impl_make_current_device(int family)
{
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(1), 1);
    dmgr_test_set_current_device(builder.build());
}
}  // namespace

// --- Node registry ---------------------------------------------------------------------------

TEST(TisManagerImplNodes, SharedNodeIsStoredOnceAndReAddingMovesTheAtom)
{
    // The constructor argument is a starting size and not a limit: other tests here put nodes into
    // a store built with 0 and 40000 nodes into one built with 100.
    TIS_MANAGER_IMPL store(4);
    DTM_NODE* shared = new DTM_NODE(DTM_MT_LCELL_COMB);
    DTM_NODE* other = new DTM_NODE(DTM_MT_LCELL_FF);
    TIS_UTIL util;
    EXPECT_EQ(util.get_index(), -1);

    // The optional util object receives the index under which the node was stored. It goes from -1
    // to 0 here, and to 1 when the second node is added.
    store.add_dtm_node(shared, 10, &util);
    store.add_dtm_node(shared, 11, nullptr);
    // Repeating a known pair changes nothing: the store recognises the node by its pointer, and
    // the size stays at one after three calls.
    store.add_dtm_node(shared, 10, nullptr);
    EXPECT_EQ(store.get_dtm_nodes_size(), 1u);
    EXPECT_EQ(util.get_index(), 0);
    EXPECT_EQ(store.get_dtm_node(10), shared);
    EXPECT_EQ(store.get_dtm_node(11), shared);

    // Atom 10 now points at index 1. The first node keeps index 0, because atom 11 still refers to
    // it.
    store.add_dtm_node(other, 10, &util);
    EXPECT_EQ(store.get_dtm_nodes_size(), 2u);
    EXPECT_EQ(store.get_tree_index_from_tis_director(10), 1);
    EXPECT_EQ(util.get_index(), 1);
    EXPECT_EQ(store.get_dtm_node(10), other);
    EXPECT_EQ(store.get_dtm_node(11), shared);

    // Never added: null and -1.  Ids with the top bit set are ordinary keys.
    EXPECT_EQ(store.get_dtm_node(12), nullptr);
    EXPECT_EQ(store.get_tree_index_from_tis_director(12), -1);
    store.add_dtm_node(shared, 0x80000001u, nullptr);
    EXPECT_EQ(store.get_dtm_node(0x80000001u), shared);

    std::ostringstream dump;
    // The returned count matches the two stored nodes, although three atom ids refer to them.
    EXPECT_EQ(store.dump_dtm_nodes(dump, 1), 2);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // dump begins with node 0.
    EXPECT_EQ(dump.str().rfind("\ttiming node 0:\n", 0), 0u);
    EXPECT_NE(dump.str().find("\ttiming node 1:\n"), std::string::npos);
}

TEST(TisManagerImplNodes, HoldsMoreNodesThanSixteenBitIndexesReach)
{
    TIS_MANAGER_IMPL store(100);
    // 40000 is above 32767, the largest signed 16-bit value. An index of 39999 cut to that width
    // would read back as -25537.
    const unsigned count = 40000;
    std::vector<DTM_NODE*> nodes;
    for (unsigned i = 0; i < count; ++i)
    {
        nodes.push_back(new DTM_NODE(DTM_MT_LCELL_COMB));
        store.add_dtm_node(nodes.back(), i, nullptr);
    }
    EXPECT_EQ(store.get_dtm_nodes_size(), count);
    EXPECT_EQ(store.get_tree_index_from_tis_director(39999), 39999);
    // Steps of 997 sample the ids cheaply. The last one visited is 39880, which is why the final
    // id gets its own check below.
    for (unsigned i = 0; i < count; i += 997)
        ASSERT_EQ(store.get_dtm_node(i), nodes[i]);
    EXPECT_EQ(store.get_dtm_node(count - 1), nodes.back());
}

TEST(TisManagerImplNodes, SizeBelowZeroIsFatal)
{
    // The constructor itself is the statement under test, since the size is checked before a store
    // exists.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_MANAGER_IMPL store(-1), "size >= 0", "TIS");
}

TEST(TisDirector, GrowsAndCopiesInBucketOrder)
{
    TIS_DIRECTOR director;
    // The bucket count of an empty table is the baseline for the growth check below: 100 entries
    // give (100 / 4) * 5 = 125, which is more than 61.
    EXPECT_EQ(director.get_hash().get_bucket_count(), 61u);
    for (unsigned id = 0; id < 100; ++id)
        director.insert_pair(id, static_cast<int>(id) * 2);
    // The table grows whenever (n / 4) * 5 passes its bucket count.
    EXPECT_GE(director.get_hash().get_bucket_count(), 125u);
    // Inserting a known key replaces its value and adds no entry, so the count stays at 100. The
    // new value -1 equals the answer for an absent key, so the entry count is what shows that key
    // 7 is still present.
    director.insert_pair(7, -1);
    EXPECT_EQ(director.get_tree_index(7), -1);
    EXPECT_EQ(director.get_num_entries(), 100u);

    // The copy takes over the bucket count as well as the pairs. With equal counts each key falls
    // into the same bucket on both sides, and the chains can be compared one by one.
    const TIS_DIRECTOR copy(director);
    EXPECT_EQ(copy.get_hash().get_bucket_count(), director.get_hash().get_bucket_count());
    for (unsigned id = 0; id < 100; ++id)
        ASSERT_EQ(copy.get_tree_index(id), director.get_tree_index(id));
    // Each chain of the copy comes out reversed: compare against the source's visiting order.
    std::vector<std::vector<unsigned>> source_chains(director.get_hash().get_bucket_count());
    // A key's bucket is its value modulo the bucket count. Appending keys as they are visited
    // therefore rebuilds each chain in its visiting order.
    director.get_hash().for_each([&](unsigned key, int) { source_chains[key % source_chains.size()].push_back(key); });
    std::vector<std::vector<unsigned>> copy_chains(source_chains.size());
    copy.get_hash().for_each([&](unsigned key, int) { copy_chains[key % copy_chains.size()].push_back(key); });
    for (std::size_t i = 0; i < source_chains.size(); ++i)
        ASSERT_EQ(copy_chains[i], std::vector<unsigned>(source_chains[i].rbegin(), source_chains[i].rend()));

    // Clearing drops the entries but keeps the grown bucket array, so refilling the director does
    // not have to grow it again from 61.
    director.clear_director();
    EXPECT_EQ(director.get_num_entries(), 0u);
    EXPECT_EQ(director.get_tree_index(3), -1);
    EXPECT_EQ(director.get_hash().get_bucket_count(), copy.get_hash().get_bucket_count());
}

TEST(TisDirector, ReserveSizesTheTableOnceForTheAtomsOfARun)
{
    TIS_MANAGER_IMPL store(0);
    DTM_NODE* shared = new DTM_NODE(DTM_MT_LCELL_COMB);
    store.add_dtm_node(shared, 5, nullptr);
    store.add_dtm_node(nullptr, 6, nullptr);  // a null node is registered like any other
    // Reserving happens after two atoms are already registered, so the larger table must still
    // find both of them.
    store.reserve_atoms(1000);
    const TIS_DIRECTOR& director = store.get_tis_director();
    // The bucket count is remembered here to prove that the thousand insertions below cause no
    // further growth.
    const unsigned buckets = director.get_hash().get_bucket_count();
    EXPECT_GE(buckets, (1000u / 4) * 5);
    EXPECT_EQ(store.get_dtm_node(5), shared);
    EXPECT_EQ(store.get_tree_index_from_tis_director(6), 1);

    // With atoms 5 and 6 the director ends up with 1002 entries. Integer division gives (1002 / 4)
    // * 5 = 1250, the same as for 1000, so the two extra atoms do not push the table past its
    // reserved size.
    for (unsigned id = 0; id < 1000; ++id)
        store.add_dtm_node(id % 2 == 0 ? shared : nullptr, 100 + id, nullptr);
    EXPECT_EQ(director.get_hash().get_bucket_count(), buckets);
    // A thousand atoms share two distinct pointers, the shared node and null, so no node is added.
    EXPECT_EQ(store.get_dtm_nodes_size(), 2u);
    // Atom 1099 comes from id 999, which is odd and so maps to the null node at index 1. Atom 1098
    // comes from id 998 and maps to the shared node.
    EXPECT_EQ(store.get_tree_index_from_tis_director(1099), 1);
    EXPECT_EQ(store.get_dtm_node(1098), shared);
    store.reserve_atoms(10);  // never shrinks
    EXPECT_EQ(director.get_hash().get_bucket_count(), buckets);
}

TEST(TisManagerImplNodes, ClearsKeepALentRootAndDeleteAnOwnedOne)
{
    // Live nodes are counted against this baseline, which shows deletion directly instead of
    // inferring it from null lookups.
    const int before = dtm_test_live_node_count();
    {
        TIS_MANAGER_IMPL store(2);
        // This setter hands the root over to the store. The clear below must delete both it and
        // the registered node for the live count to return to the baseline.
        store.set_dtm_persistent_root_node(new DTM_NODE());
        store.add_dtm_node(new DTM_NODE(DTM_MT_LCELL_COMB), 1, nullptr);
        store.clear_dtm_nodes();
        EXPECT_EQ(store.get_dtm_nodes_size(), 0u);
        EXPECT_EQ(store.get_dtm_node(1), nullptr);
        // DTM_NODE_NONE asks for the root itself, so null here means that the store has dropped
        // its root.
        EXPECT_EQ(store.get_dtm_node_by_enum(DTM_NODE_NONE), nullptr);
        EXPECT_EQ(dtm_test_live_node_count(), before);
    }
    // The builder owns this tree and is declared outside the inner scope, so the tree outlives the
    // store that borrows it.
    DTM_TEST_TREE_BUILDER lent;
    lent.at({DTM_MT_MIN});
    {
        TIS_MANAGER_IMPL store(2);
        // Unlike the persistent root above, a root passed this way stays the property of the
        // caller. The store must forget it on a clear without deleting it.
        store.set_dat_run(lent.root());
        EXPECT_EQ(store.get_dtm_node_by_enum(DTM_NODE_NONE), lent.root());
        EXPECT_EQ(store.get_dtm_node_by_enum(DTM_MT_MIN), lent.selected());
        // The registered node still belongs to the store, so a single clear has to treat the two
        // kinds of node differently.
        store.add_dtm_node(new DTM_NODE(DTM_MT_LCELL_COMB), 1, nullptr);
        store.clear_dtm_nodes();
        EXPECT_EQ(store.get_dtm_node_by_enum(DTM_NODE_NONE), nullptr);
    }
    // The lent tree survives the clear and the store (the builder deletes it).
    EXPECT_EQ(lent.root()->get_node(DTM_MT_MIN), lent.selected());
}

// --- Units and the worst edge ----------------------------------------------------------------

TEST(TisManagerImplUnits, SecondsToPicosecondsRoundsHalvesAwayFromZero)
{
    // The negative rows matter because adding a half and truncating would turn -2.4 into -1. The
    // last rows cover what an int cannot hold: out-of-range values, infinity and not-a-number
    // become the illegal marker instead of being cast.
    const struct
    {
        float seconds;
        int picoseconds;
    } cases[] = {
        {2.4e-12f, 2},           {2.6e-12f, 3},
        {-2.4e-12f, -2},         {-2.0e-12f, -2},
        {0.0f, 0},               {1.5e-10f, 150},
        {DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_DELAY},
        {std::numeric_limits<float>::quiet_NaN(), DTM_ILLEGAL_DELAY},
        {3.0e-3f, DTM_ILLEGAL_DELAY},  // 3e9 ps: beyond 32 bits
        {-3.0e-3f, DTM_ILLEGAL_DELAY},
        {std::numeric_limits<float>::infinity(), DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TIS_MANAGER_IMPL::convert_float_delay_to_cdb_tsm_delay(c.seconds), c.picoseconds);
    }
    // The illegal marker is translated and not scaled, so an illegal integer does not turn into an
    // ordinary small float.
    EXPECT_EQ(TIS_MANAGER_IMPL::convert_cdb_tsm_delay_to_float_delay(DTM_ILLEGAL_DELAY), DTM_ILLEGAL_FLOAT_DELAY);
    // Integer round trips, negatives included.
    for (int ps : {-20, -1, 0, 1, 7, 20, 123456, -123456, 1000000, -1000000})
    {
        SCOPED_TRACE(ps);
        // A float has about seven significant digits, so at 1000000 ps its error is well below
        // half a picosecond and rounding restores the integer.
        EXPECT_EQ(TIS_MANAGER_IMPL::convert_float_delay_to_cdb_tsm_delay(
                      TIS_MANAGER_IMPL::convert_cdb_tsm_delay_to_float_delay(ps)),
                  ps);
    }
}

TEST(TisManagerImplUnits, WorstEdgeFollowsTheModelAndUseMin)
{
    // The slow model picks the larger value and the fast model the smaller, and use_min swaps the
    // two. The typical and the invalid model choose the larger value here, as the slow one does.
    const struct
    {
        dat_timing_models model;
        bool use_min;
        float a;
        float b;
        float worst;
    } cases[] = {
        {DAT_TIMING_MODEL_SLOW, false, 1.0f, 2.0f, 2.0f}, {DAT_TIMING_MODEL_SLOW, true, 1.0f, 2.0f, 1.0f},
        {DAT_TIMING_MODEL_FAST, false, 1.0f, 2.0f, 1.0f}, {DAT_TIMING_MODEL_FAST, true, 1.0f, 2.0f, 2.0f},
        {DAT_TIMING_MODEL_TYPICAL, false, 3.0f, 2.0f, 3.0f}, {DAT_INVALID_MODEL, false, 3.0f, 4.0f, 4.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.use_min << " " << c.a << " " << c.b);
        TIS_MANAGER_IMPL store;
        store.set_timing_model(c.model);
        EXPECT_EQ(store.model_based_max(c.a, c.b, c.use_min), c.worst);
        // The integer overload has to agree with the float one. The table holds whole numbers, so
        // the casts lose nothing.
        EXPECT_EQ(store.model_based_max(static_cast<int>(c.a), static_cast<int>(c.b), c.use_min),
                  static_cast<int>(c.worst));
    }
    // Ties and unordered pairs give the first value.
    TIS_MANAGER_IMPL store;
    store.set_timing_model(DAT_TIMING_MODEL_SLOW);
    // Comparisons with not-a-number are false whichever way round they are written, so the result
    // depends on argument order: 5 comes back when it is first, and not-a-number when that is
    // first.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(store.model_based_max(5.0f, nan, false), 5.0f);
    EXPECT_TRUE(std::isnan(store.model_based_max(nan, 5.0f, false)));
}

TEST(TisManagerImplRecords, ItermWorstEdgeByModel)
{
    // The record used below has a maximum pair of 100 rising and 120 falling, and a minimum pair
    // of 40 and 30. Slow picks 120 from the first pair, which is fall, and fast picks 100, which
    // is rise. With use_min, fast takes the larger of 40 and 30, which is rise again.
    const struct
    {
        dat_timing_models model;
        bool use_min;
        bool rise_is_worst;
        int worst;
    } cases[] = {
        {DAT_TIMING_MODEL_SLOW, false, false, 120},
        {DAT_TIMING_MODEL_FAST, false, true, 100},
        {DAT_TIMING_MODEL_SLOW, true, false, 120},  // minimum pair 40 / 30: the smaller (fall) wins
        {DAT_TIMING_MODEL_FAST, true, true, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.use_min);
        TIS_MANAGER_IMPL store;
        store.set_timing_model(c.model);
        store.set_iterm_delay_by_gid(3, IN_PORT, 1, 0, ADDER0, 100, 120, 40, 30);
        int values[4];
        bool found = false;
        // The return value says whether rise is the worst edge. Whether a record exists is
        // reported separately through the found flag.
        EXPECT_EQ(store.get_iterm_delay_by_gid(3, IN_PORT, 1, 0, ADDER0, &values[0], &values[1], &values[2],
                                               &values[3], &found, c.use_min),
                  c.rise_is_worst);
        EXPECT_TRUE(found);
        EXPECT_EQ(values[0], 100);
        EXPECT_EQ(values[3], 30);
        // This getter has no use_min argument and works on the maximum pair, so the expected value
        // depends on the model alone: 120 for slow and 100 for fast.
        EXPECT_EQ(store.get_worst_iterm_delay_by_gid(3, IN_PORT, 1, 0, ADDER0), c.worst);
    }
}

TEST(TisManagerImplRecords, AbsentRecordsReadAsEachOperationSays)
{
    TIS_MANAGER_IMPL store;
    store.set_timing_model(DAT_TIMING_MODEL_SLOW);

    // The outputs start at 9 and the flag at true, values an absent record never yields, so a
    // getter that left them untouched would be noticed.
    float f[4] = {9, 9, 9, 9};
    int n[4] = {9, 9, 9, 9};
    bool found = true;
    // Input terms: zeros, not found, rise is worst.
    EXPECT_TRUE(store.get_iterm_delay_by_gid(1, IN_PORT, 0, 0, ADDER0, &f[0], &f[1], &f[2], &f[3], &found, false));
    EXPECT_FALSE(found);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[3], 0.0f);
    EXPECT_EQ(store.get_worst_iterm_delay_by_gid(1, IN_PORT, 0, 0, ADDER0), 0);
    // Feedback delays are shared between stores, so this holds as long as no other test has
    // written atom 1 under this key. The test that does write them uses atom 11.
    EXPECT_TRUE(store.get_fpll_fb_ic_delay_by_gid(1, IN_PORT, 0, 0, ADDER0, &f[0], &f[1], &f[2], &f[3], &found, false));
    EXPECT_FALSE(found);
    // Routing elements: illegal values.
    store.get_re_delay_value_by_gid(1, IN_PORT, 0, 0, ADDER0, &f[0], &f[1], &f[2], &f[3]);
    EXPECT_EQ(f[0], DTM_ILLEGAL_FLOAT_DELAY);
    EXPECT_EQ(f[3], DTM_ILLEGAL_FLOAT_DELAY);
    store.get_re_delay_value_by_gid(1, IN_PORT, 0, 0, ADDER0, &n[0], &n[1], &n[2], &n[3]);
    EXPECT_EQ(n[0], DTM_ILLEGAL_DELAY);
    EXPECT_EQ(n[3], DTM_ILLEGAL_DELAY);
    float factor = 0;
    store.get_re_delay_value_and_modification_factor_by_gid(1, IN_PORT, 0, 0, ADDER0, &f[0], &f[1], &f[2], &f[3],
                                                            &factor);
    // The neutral factor is 1, so scaling by it leaves a delay unchanged even when there is no
    // record.
    EXPECT_EQ(factor, 1.0f);
    store.get_re_delay_value_by_re_id(5, &f[0], &f[1], &f[2], &f[3]);
    EXPECT_EQ(f[2], DTM_ILLEGAL_FLOAT_DELAY);
    // Transition times: not found, illegal values in both forms.
    EXPECT_FALSE(store.get_input_transition_time_by_gid(1, IN_PORT, 0, 0, &n[0], &n[1], &n[2], &n[3]));
    EXPECT_EQ(n[1], DTM_ILLEGAL_DELAY);
    // Uncertainties: integer form illegal; float form writes nothing.
    EXPECT_FALSE(store.get_uncertainty_by_gid(1, IN_PORT, 0, 0, ADDER0, &n[0], &n[1], &n[2], &n[3]));
    EXPECT_EQ(n[2], DTM_ILLEGAL_DELAY);
    // A value that is neither zero nor an illegal marker shows that the float form leaves its
    // outputs alone. Callers must test the return value before using them.
    f[0] = 7.0f;
    EXPECT_FALSE(store.get_uncertainty_by_gid(1, IN_PORT, 0, 0, ADDER0, &f[0], &f[1], &f[2], &f[3]));
    EXPECT_EQ(f[0], 7.0f);
    // Power: the exact double marker; output caps the illegal float.
    double p[3];
    store.get_power_info_by_gid(1, 4, 0, 0, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], -123456789.9);
    EXPECT_EQ(p[2], -123456789.9);
    float cap = 0;
    EXPECT_FALSE(store.get_output_cap_by_gid(1, static_cast<DB_OUTPUT_PORT_TYPE>(4), 0, 0, &cap));
    EXPECT_EQ(cap, DTM_ILLEGAL_FLOAT_DELAY);
}

TEST(TisManagerImplRecords, RecordsRoundTripInBothUnits)
{
    TIS_MANAGER_IMPL store;
    // Setters return whether the key already had a record: false for this first write, true for
    // the next one with the same key.
    EXPECT_FALSE(store.set_re_delay_value_by_gid(8, IN_PORT, 2, 1, adder(3), 1e-10f, 2e-10f, 3e-10f, 4e-10f));
    // The second write replaces the whole record. The fall maximum reads back as -2 instead of
    // 200, and the record count stays at one.
    EXPECT_TRUE(
        store.set_re_delay_value_and_modification_factor_by_gid(8, IN_PORT, 2, 1, adder(3), 1e-10f, -2e-12f, 0, 0, 0.5f));
    int n[4];
    store.get_re_delay_value_by_gid(8, IN_PORT, 2, 1, adder(3), &n[0], &n[1], &n[2], &n[3]);
    EXPECT_EQ(n[0], 100);
    EXPECT_EQ(n[1], -2);
    float factor = 0;
    float f[4];
    store.get_re_delay_value_and_modification_factor_by_gid(8, IN_PORT, 2, 1, adder(3), &f[0], &f[1], &f[2], &f[3],
                                                            &factor);
    EXPECT_EQ(factor, 0.5f);
    EXPECT_EQ(store.get_num_of_re_delays(), 1);

    // Records keyed by a routing element id have their own setter and getter, which take no port,
    // index or adder.
    EXPECT_FALSE(store.set_re_delay_value_by_re_id(9, 1e-12f, 2e-12f, 3e-12f, 4e-12f));
    store.get_re_delay_value_by_re_id(9, &f[0], &f[1], &f[2], &f[3]);
    EXPECT_EQ(f[3], 4e-12f);

    // Illegal integers store the illegal float and read back as either marker.
    store.set_input_transition_time_by_gid(4, IN_PORT, 0, 0, DTM_ILLEGAL_DELAY, 50, -20, 0);
    EXPECT_TRUE(store.get_input_transition_time_by_gid(4, IN_PORT, 0, 0, &n[0], &n[1], &n[2], &n[3]));
    EXPECT_EQ(n[0], DTM_ILLEGAL_DELAY);
    EXPECT_EQ(n[1], 50);
    EXPECT_EQ(n[2], -20);
    EXPECT_TRUE(store.get_input_transition_time_by_gid(4, IN_PORT, 0, 0, &f[0], &f[1], &f[2], &f[3]));
    EXPECT_EQ(f[0], DTM_ILLEGAL_FLOAT_DELAY);

    store.clear_re_delays();
    EXPECT_EQ(store.get_num_of_re_delays(), 0);
}

TEST(TisManagerImplRecords, OutputAndInputFormsOfOneUncertaintyMeetInOneRecord)
{
    TIS_MANAGER_IMPL store;
    // Output ports are shifted by 14178 so that they share one key space with input ports. Output
    // 5 becomes 14183, which is why the getter below can find the record through an input port of
    // that number.
    const DB_OUTPUT_PORT_TYPE out5 = static_cast<DB_OUTPUT_PORT_TYPE>(5);
    EXPECT_FALSE(store.set_uncertainty_by_gid(6, out5, 1, 2, adder(5), -20, 30, DTM_ILLEGAL_DELAY, 0));
    int n[4];
    ASSERT_TRUE(
        store.get_uncertainty_by_gid(6, static_cast<DB_INPUT_PORT_TYPE>(14183), 1, 2, adder(5), &n[0], &n[1], &n[2], &n[3]));
    EXPECT_EQ(n[0], -20);
    EXPECT_EQ(n[1], 30);
    // The illegal marker survives the conversion to seconds and back in the middle of a record
    // whose other values are valid.
    EXPECT_EQ(n[2], DTM_ILLEGAL_DELAY);
    float f[4];
    ASSERT_TRUE(store.get_uncertainty_by_gid(6, out5, 1, 2, adder(5), &f[0], &f[1], &f[2], &f[3]));
    EXPECT_EQ(f[1], 30e-12f);
    EXPECT_EQ(TIS_MANAGER_IMPL::transform_port_key(out5), 14183u);
    // The output form checks the shifted port.
    EXPECT_FATAL_INTERNAL_ERROR(store.set_uncertainty_by_gid(6, static_cast<DB_OUTPUT_PORT_TYPE>(15142), 0, 0,
                                                             ADDER0, 1, 1, 1, 1),
                                "port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE +1", "TIS");
}

TEST(TisManagerImplRecords, PowerRecordsAndOutputCaps)
{
    TIS_MANAGER_IMPL store;
    EXPECT_FALSE(store.set_power_info_by_gid(2, 7, 0, 0, 0.5, 0.25, 1e-12));
    // Power figures and output capacitance share one record per key. That is why this first
    // capacitance write already returns true.
    EXPECT_TRUE(store.set_output_cap_by_gid(2, static_cast<DB_OUTPUT_PORT_TYPE>(7), 0, 0, 2e-12f));
    double p[3];
    store.get_power_info_by_gid(2, 7, 0, 0, &p[0], &p[1], &p[2]);
    // Writing the capacitance alone resets the two power figures, 0.5 and 0.25, to zero. Callers
    // that need all three values must set the power information after the capacitance.
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
    // The capacitance came in as a float, so the expected double is widened from that float. The
    // double literal 2e-12 is a slightly different number.
    EXPECT_EQ(p[2], static_cast<double>(2e-12f));
    float cap = 0;
    EXPECT_TRUE(store.get_output_cap_by_gid(2, static_cast<DB_OUTPUT_PORT_TYPE>(7), 0, 0, &cap));
    EXPECT_EQ(cap, 2e-12f);

    // The unset value survives storing and is still recognised.
    store.set_power_info_by_gid(3, 7, 0, 0, -123456789.9, -123456789.9, -123456789.9);
    store.get_power_info_by_gid(3, 7, 0, 0, &p[0], &p[1], &p[2]);
    // This comparison is exact and would fail if the marker came back with float precision only,
    // since a float cannot hold -123456789.9.
    EXPECT_EQ(p[0], -123456789.9);
    EXPECT_TRUE(tis_is_illegal_float(p[1]));

    store.resize_power_info_hashes(1, 1000);
    // Despite its name, this clear removes the whole shared record. Atom 2 reads back the unset
    // marker and not the zeros seen above.
    store.clear_oterm_output_caps();
    store.get_power_info_by_gid(2, 7, 0, 0, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], -123456789.9);
}

TEST(TisManagerImplRecords, FpllFeedbackDelaysAreSharedByEveryStore)
{
    {
        // The writer is destroyed before the reader is built, so the record must live outside any
        // single store.
        TIS_MANAGER_IMPL writer;
        writer.set_fpll_fb_ic_delay_by_gid(11, IN_PORT, 0, 0, ADDER0, 1e-12f, 2e-12f, 3e-12f, 4e-12f);
    }
    TIS_MANAGER_IMPL reader;
    float f[4];
    bool found = false;
    reader.set_timing_model(DAT_TIMING_MODEL_SLOW);
    // False means that fall is the worst edge: under the slow model 2 ps beats 1 ps. The found
    // flag is what reports that the record exists.
    EXPECT_FALSE(reader.get_fpll_fb_ic_delay_by_gid(11, IN_PORT, 0, 0, ADDER0, &f[0], &f[1], &f[2], &f[3], &found,
                                                    false));
    EXPECT_TRUE(found);
    EXPECT_EQ(f[1], 2e-12f);
}

TEST(TisManagerImplRecords, RoutingElementTotalsSkipPartlyFilledAdders)
{
    CDB_TEST_RE_NETLIST_BUILDER routing;
    // The element id has its top bit set, so the lookups must treat it as unsigned, just as the
    // atom ids are treated.
    CDB_RE_NODE* node = routing.add_node(0x80000004u, static_cast<CDB_RE_TYPE>(7));
    CDB_RE_OBJECT* re = routing.add_input(node, IN_PORT, 3);  // the element declares no literals: literal 0
    TIS_MANAGER_IMPL store;
    store.set_timing_model(DAT_TIMING_MODEL_SLOW);
    store.set_re_delay_value_by_gid(0x80000004u, IN_PORT, 0, 0, ADDER0, 100e-12f, 200e-12f, 10e-12f, 20e-12f);
    store.set_re_delay_value_by_gid(0x80000004u, IN_PORT, 0, 0, adder(2), 5e-12f, 6e-12f, 1e-12f, 2e-12f);
    // One illegal value excludes this adder from all four totals. Adding just its legal values of
    // 1000 ps would make the first total 1105 instead of 105.
    store.set_re_delay_value_by_gid(0x80000004u, IN_PORT, 0, 0, adder(6), 1e-9f, 1e-9f, DTM_ILLEGAL_FLOAT_DELAY,
                                    1e-9f);

    int n[4];
    // The totals are sums over the complete adders: 100 + 5, 200 + 6, 10 + 1 and 20 + 2.
    EXPECT_TRUE(store.get_total_delay_for_re(re, &n[0], &n[1], &n[2], &n[3], nullptr, false));
    EXPECT_EQ(n[0], 105);
    EXPECT_EQ(n[1], 206);
    EXPECT_EQ(n[2], 11);
    EXPECT_EQ(n[3], 22);
    store.get_re_delay_value(re, adder(2), &n[0], &n[1], &n[2], &n[3]);
    EXPECT_EQ(n[1], 6);
    // No term: rise counts as worst.
    EXPECT_EQ(store.get_worst_delay_for_re(re, nullptr), 105);

    // With a term whose record has the larger fall, the fall total is the worst.
    CDB_TEST_NETLIST_BUILDER atoms(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* atom = atoms.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
    CDB_ATOM_ITERM* iterm = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, IN_PORT, 0);
    // The record is stored under the id, port, index and literal of the term, so that a lookup
    // through the term finds it. Fall is larger at 2 against 1.
    store.set_iterm_delay_by_gid(static_cast<unsigned>(atom->get_id()), IN_PORT, 0, 0, ADDER0, 1, 2, 1, 2);
    // The term decides only which edge counts, and the value comes from the routing element. Fall
    // therefore gives 206 and not the term's own 2.
    EXPECT_EQ(store.get_worst_delay_for_re(re, iterm), 206);
    EXPECT_EQ(store.get_worst_iterm_delay(iterm), 2);
}

// --- LUT-input table ---------------------------------------------------------------------------

TEST(TisManagerImplLut, StoreWithoutTableRefusesBothCalls)
{
    // The default constructor creates no table of LUT delays, and the constructor with a size
    // does. Both calls must check for the table before touching it.
    TIS_MANAGER_IMPL store;
    DTM_NODE node(DTM_MT_LCELL_COMB);
    EXPECT_FATAL_INTERNAL_ERROR(store.populate_lut_input_to_combout_index_delays(&node), "Array not initialized yet!",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(
        store.get_lut_input_to_combout_index_delay(IN_PORT, 0, DTM_MT_MAX, static_cast<DTM_NODE_ENUM>(61),
                                                   static_cast<DTM_NODE_ENUM>(61)),
        "Array not initialized yet!", "TIS");
    TIS_MANAGER_IMPL sized(1);
    // Index 16 is the summary cell, and nothing has been populated, so the maximum still has its
    // very high start value.
    EXPECT_EQ(sized.get_lut_input_to_combout_index_delay(IN_PORT, 16, DTM_MT_MAX, static_cast<DTM_NODE_ENUM>(61),
                                                         static_cast<DTM_NODE_ENUM>(60)),
              2147483612);
}

// --- Environment -------------------------------------------------------------------------------

TEST(TisManagerImplEnvironment, DefaultsAndDevice)
{
    TIS_MANAGER_IMPL store;
    // Voltage and temperature start at the largest int, which marks them as not yet set.
    EXPECT_EQ(store.get_voltage(), 2147483647);
    EXPECT_EQ(store.get_temperature(), 2147483647);
    EXPECT_EQ(store.get_timing_model(), DAT_INVALID_MODEL);
    EXPECT_EQ(store.get_global_scaler(), 1000);
    EXPECT_FALSE(store.get_adjust_tbff());
    store.set_device(new TIS_DEVICE());
    // The store owns its device, so callers must not delete a device after passing it in.
    store.set_device(new TIS_DEVICE());  // the first is deleted
    std::ostringstream out;
    store.dump_device(out);
    EXPECT_EQ(out.str(), "");
}

TEST(TisManagerImplEnvironment, AdvancedIoDataLoadsOnceAndUnloads)
{
    // The registered process models and the load counters are shared by the whole test program, so
    // the test starts and ends with a reset.
    sin_test_reset();
    // Process models are registered per pair of timing model and corner, and the store below must
    // be set to this same pair for its load to succeed.
    sin_test_add_process_model(DAT_TIMING_MODEL_FAST, static_cast<DEV_TIMING_MODEL_ENUM>(2));
    TIS_MANAGER_IMPL store;
    store.set_timing_model(DAT_TIMING_MODEL_FAST);
    store.set_timing_corner(static_cast<DEV_TIMING_MODEL_ENUM>(2));
    store.load_advanced_io_timing_data();
    // The second call finds the data already loaded and must not load it again, so the count stays
    // at one and a single unload is enough to balance it.
    store.load_advanced_io_timing_data();
    EXPECT_TRUE(store.is_advanced_io_timing_data_loaded());
    EXPECT_EQ(sin_test_get_load_count(DAT_TIMING_MODEL_FAST, static_cast<DEV_TIMING_MODEL_ENUM>(2)), 1);
    store.unload_advanced_io_timing_data();
    EXPECT_FALSE(store.is_advanced_io_timing_data_loaded());
    EXPECT_EQ(sin_test_get_unload_count(DAT_TIMING_MODEL_FAST, static_cast<DEV_TIMING_MODEL_ENUM>(2)), 1);
    EXPECT_EQ(sin_test_get_live_process_models(), 0);

    TIS_MANAGER_IMPL other;
    // Nothing is registered for the slow model, so the lookup yields no process model and the load
    // is refused.
    other.set_timing_model(DAT_TIMING_MODEL_SLOW);
    EXPECT_FATAL_INTERNAL_ERROR(other.load_advanced_io_timing_data(), "process_model != NULL", "TIS");
    // The slow model is still missing, yet the message is now about the manager, which shows that
    // the manager is checked before the process model is looked up.
    sin_test_set_db_manager_available(false);
    EXPECT_FATAL_INTERNAL_ERROR(other.load_advanced_io_timing_data(), "sin_db_manager != NULL", "TIS");
    sin_test_reset();
}

// --- Hard-block gate ---------------------------------------------------------------------------

TEST(TisManagerImplBcm, GateRefusesOtherFamiliesAndPassingFamiliesReachTheInterface)
{
    const std::list<CDB_ATOM_NODE*> atoms;
    TIS_MANAGER_IMPL store;
    dmgr_test_reset();
    // Without a current device there is no family to judge, and the gate answers false without
    // raising an error.
    EXPECT_FALSE(store.annotate_bcm_netlist(nullptr, true));
    for (int family : {14, 7, 45})
    {
        SCOPED_TRACE(family);
        manager_impl_make_current_device(family);
        EXPECT_FALSE(store.annotate_bcm_netlist(nullptr, true));
        EXPECT_FALSE(store.incremental_annotate_timing(nullptr, atoms, false));
    }
    // The device of family 45 from the last pass of the loop is still current, so these queries
    // are refused as well. They must answer without using the null argument.
    EXPECT_FALSE(store.is_bcm_flow_supported(nullptr));
    EXPECT_FALSE(store.is_re_bcm_flow_supported(5));
    EXPECT_FALSE(store.get_re_delay(5, nullptr));
    // A store without a timing corner is refused before the interface is reached.
    manager_impl_make_current_device(51);
    EXPECT_FALSE(store.annotate_bcm_netlist(nullptr, true));
    EXPECT_FALSE(store.incremental_annotate_timing(nullptr, atoms, true));
    store.set_timing_corner(static_cast<DEV_TIMING_MODEL_ENUM>(6));
    // The null chip entry works as a probe. A closed gate returns false quietly, so the fatal
    // error proves that the call got through to the interface.
    for (int family : {51, 8, 9, 18, 12})
    {
        SCOPED_TRACE(family);
        manager_impl_make_current_device(family);
        // The gate opens: the interface refuses a run without chip entry.
        EXPECT_FATAL_INTERNAL_ERROR(store.annotate_bcm_netlist(nullptr, true), "chip_entry != 0", "TIS");
    }
    // The current device is global to the test program and is dropped here so that it does not
    // leak into later tests.
    dmgr_test_reset();
}

TEST(TisManagerImplBcm, SwitchesCloseTheGate)
{
    const std::list<CDB_ATOM_NODE*> atoms;
    TIS_MANAGER_IMPL store;
    cfg_set_value("tis_use_zv_bcm_timing_flow", "off");
    cfg_set_value("TIS_ENABLE_PREFIT_BCM_TIMING_FLOW", "off");
    manager_impl_make_current_device(18);
    EXPECT_FALSE(store.annotate_bcm_netlist(nullptr, true));
    manager_impl_make_current_device(51);
    EXPECT_FALSE(store.annotate_bcm_netlist(nullptr, false));
    EXPECT_FALSE(store.incremental_annotate_timing(nullptr, atoms, false));
    cfg_set_value("TIS_ENABLE_BCM_TIMING_FLOW", "off");
    EXPECT_FALSE(store.annotate_bcm_netlist(nullptr, true));
    dmgr_test_reset();
}

// --- Interconnect parameters -------------------------------------------------------------------

namespace
{
// A root with spacing 2.0 (or `spacing`), step 1.0 and the points 100, 200, 300, ... at indexes
// 0, 1, 2, ... for resistance and both capacitances.
DTM_NODE* rc_root(double spacing, double min_spacing = 2.0)
{
    DTM_TEST_TREE_BUILDER builder;
    builder.float_value(674, {362}, spacing);
    // The minimum subtree has its own spacing, which the fast model reads in place of the main
    // one. The two differ in some tests to show which was used.
    builder.float_value(674, {362, DTM_MT_MIN}, min_spacing);
    for (int kind : {1057, 1058, 1059})
    {
        builder.float_value(kind, {363}, 1.0);
        // The point at index i belongs to spacing i + 1, so with step 1.0 the table value is 100
        // times the spacing. Spacing 2.0 reads 200 at index 1, and the eight points reach up to
        // spacing 8.0.
        for (int i = 0; i < 8; ++i)
            builder.value(kind, {static_cast<int>(DTM_NODE::get_dtm_enum_for_index(i))}, 100 * (i + 1));
    }
    // The caller receives ownership of the tree and passes it on to the store through
    // set_dtm_persistent_root_node.
    return builder.take();
}

std::vector<std::string> warning_texts(const MSG_TEST_CAPTURE& capture)
{
    // The order of the messages is kept, because the tests check warnings by position.
    std::vector<std::string> warnings;
    for (const auto& m : capture.messages())
        if (m.kind == MSG_TEST_WARNING)
            warnings.push_back(m.text);
    return warnings;
}
}  // namespace

TEST(TisManagerImplRc, InterpolatesBetweenPointsOfTheSpacingTable)
{
    // Between two points the result is linear: 3.25 gives 300 plus a quarter of the 100 up to the
    // next point, so 325. Resistances are then scaled by 1e-9 and capacitances by 1e-12.
    const struct
    {
        double spacing;
        dat_timing_models model;
        tis_interconnect_parameters kind;
        float expected;
    } cases[] = {
        {2.0, DAT_TIMING_MODEL_SLOW, TIS_INTERCONNECT_RESISTANCE, 200e-9f},  // exact multiple: p1 alone
        {2.5, DAT_TIMING_MODEL_SLOW, TIS_INTERCONNECT_RESISTANCE, 250e-9f},  // halfway between 1 and 2
        {2.5, DAT_TIMING_MODEL_SLOW, TIS_INTERCONNECT_M5_CAPACITANCE, 250e-12f},
        {3.25, DAT_TIMING_MODEL_SLOW, TIS_INTERCONNECT_M6_CAPACITANCE, 325e-12f},
        {5.0, DAT_TIMING_MODEL_FAST, TIS_INTERCONNECT_RESISTANCE, 200e-9f},  // the minimum subtree's spacing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spacing);
        TIS_MANAGER_IMPL store;
        store.set_timing_model(c.model);
        store.set_dtm_persistent_root_node(rc_root(c.spacing));
        EXPECT_FLOAT_EQ(store.get_interconnect_parameter(c.kind), c.expected);
    }
    TIS_MANAGER_IMPL store;
    EXPECT_FATAL_INTERNAL_ERROR(store.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE), "dtm_root_node != NULL",
                                "TIS");
    // The smallest spacing is 1.0, and the check at 0.99 leaves a little room for rounding. No
    // timing model is set, and the main spacing of 0.5 is the one used, since the minimum subtree
    // holds a valid 2.0.
    store.set_dtm_persistent_root_node(rc_root(0.5));
    EXPECT_FATAL_INTERNAL_ERROR(store.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE),
                                "spacing_multiple_vs_minimum > 0.99", "TIS");
    TIS_MANAGER_IMPL beyond;
    // Spacing 20.0 needs the point at index 19, but the table ends at index 7, so the lookup
    // returns the illegal marker and the call is refused.
    beyond.set_dtm_persistent_root_node(rc_root(20.0));
    EXPECT_FATAL_INTERNAL_ERROR(beyond.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE),
                                "data_point1 != DTM_ILLEGAL_DELAY", "TIS");
}

TEST(TisManagerImplRc, SpacingFactorOverrideReplacesTheModelValue)
{
    // The setting is in hundredths, so 250 means a spacing of 2.50 and gives 250. The tree's own
    // spacing of 4.0 would give 400.
    cfg_set_value("tis_rc_spacing_override_factor_max_timing", "250");
    TIS_MANAGER_IMPL store;
    store.set_timing_model(DAT_TIMING_MODEL_SLOW);
    store.set_dtm_persistent_root_node(rc_root(4.0));
    EXPECT_FLOAT_EQ(store.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE), 250e-9f);
}

TEST(TisManagerImplRc, OverrideValuesServeAndBadOnesAreRefusedOnce)
{
    // The capture has to exist before the first query, because the settings are checked, and the
    // warnings issued, while parameters are being read.
    MSG_TEST_CAPTURE capture;
    cfg_set_on("tis_override_rc_model");
    cfg_set_value("tis_override_rc_model_max_r", "7");
    cfg_set_value("tis_override_rc_model_max_c", "3");
    cfg_set_value("tis_override_rc_model_min_r", "0");
    cfg_set_value("tis_override_rc_model_min_c", "-4");
    cfg_set_value("tis_rc_spacing_override_factor_min_timing", "0");
    TIS_MANAGER_IMPL slow;
    slow.set_timing_model(DAT_TIMING_MODEL_SLOW);
    // This store has no root node, which would be fatal if the tables were consulted. The override
    // values therefore replace the lookup completely.
    EXPECT_FLOAT_EQ(slow.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE), 7e-9f);
    EXPECT_FLOAT_EQ(slow.get_interconnect_parameter(TIS_INTERCONNECT_M6_CAPACITANCE), 3e-12f);

    // The fast model's overrides were refused: the timing model's values serve.
    TIS_MANAGER_IMPL fast;
    fast.set_timing_model(DAT_TIMING_MODEL_FAST);
    // The main spacing of 9.0 lies beyond the table, so the result of 300 must come from the
    // minimum spacing of 3.0.
    fast.set_dtm_persistent_root_node(rc_root(9.0, 3.0));
    EXPECT_FLOAT_EQ(fast.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE), 300e-9f);
    EXPECT_FLOAT_EQ(fast.get_interconnect_parameter(TIS_INTERCONNECT_M5_CAPACITANCE), 300e-12f);

    const std::vector<std::string> warnings = warning_texts(capture);
    // The fast store is queried twice, yet each bad setting is reported once. Zero is refused just
    // as a negative value is.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("tis_override_rc_model_min_r=0"), std::string::npos);
    EXPECT_NE(warnings[1].find("tis_override_rc_model_min_c=-4"), std::string::npos);
    EXPECT_NE(warnings[2].find("tis_rc_spacing_override_factor_min_timing=0"), std::string::npos);
}

TEST(TisManagerImplRc, SpacingFactorsTheModelTablesDoNotCoverAreRefusedOnce)
{
    // 20.00 lies beyond the table's eight points, 0.50 below the smallest spacing.
    MSG_TEST_CAPTURE capture;
    cfg_set_value("tis_rc_spacing_override_factor_max_timing", "2000");
    cfg_set_value("tis_rc_spacing_override_factor_min_timing", "50");
    TIS_MANAGER_IMPL slow;
    slow.set_timing_model(DAT_TIMING_MODEL_SLOW);
    slow.set_dtm_persistent_root_node(rc_root(4.0));
    // With the factor refused, the tree's spacing of 4.0 applies and gives 400. A bad override
    // leads to a warning and a fallback, while the same bad spacing in the tree itself is fatal.
    EXPECT_FLOAT_EQ(slow.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE), 400e-9f);
    EXPECT_FLOAT_EQ(slow.get_interconnect_parameter(TIS_INTERCONNECT_M5_CAPACITANCE), 400e-12f);
    TIS_MANAGER_IMPL fast;
    fast.set_timing_model(DAT_TIMING_MODEL_FAST);
    fast.set_dtm_persistent_root_node(rc_root(9.0, 3.0));
    EXPECT_FLOAT_EQ(fast.get_interconnect_parameter(TIS_INTERCONNECT_RESISTANCE), 300e-9f);
    EXPECT_FLOAT_EQ(fast.get_interconnect_parameter(TIS_INTERCONNECT_M6_CAPACITANCE), 300e-12f);

    const std::vector<std::string> warnings = warning_texts(capture);
    // Each store reads two parameters, and its refused factor still produces one warning. The slow
    // store is queried first, so the maximum setting is reported first.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("tis_rc_spacing_override_factor_max_timing=2000"), std::string::npos);
    EXPECT_NE(warnings[1].find("tis_rc_spacing_override_factor_min_timing=50"), std::string::npos);
}
