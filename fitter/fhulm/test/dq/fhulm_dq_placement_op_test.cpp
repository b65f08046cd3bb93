/*
 * Checks how FHULM_DQ_PLACEMENT_OP gathers DQ groups from two sources: the design's DQ_GROUP
 * assignments and the device's package pins. The first fixture creates I/O pads and feeds
 * assignments into the shared assignment store, and the second describes pads and package pins to
 * the device builder. In both, the fit is installed before an op is asked for anything, and the
 * design table stays empty until build_dq_groups runs. Several tests pin down the exact order of
 * results, because callers see the hash table's own iteration order. The last test covers the
 * manager's creation and its starting state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cga_interface.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_test_fit.h"
#include "qtl.h"

namespace
{
constexpr int DQ_GROUP_VARIABLE = 949;

// A fit with I/O pads named as given; the DQ_GROUP assignments are the test's.
class FhulmDqTableFit : public ::testing::Test
{
protected:
    // Assignments live outside the fixture, so they are cleared both before and after each test;
    // otherwise one test's groups would show up in the next.
    void SetUp() override
    {
        acf_test_reset();
        acf_test_set_project_open(true);
    }
    void TearDown() override { acf_test_reset(); }

    CDB_ATOM_NODE* add_pin(const std::string& name)
    {
        CDB_ATOM_NODE* pad = m_fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        CDB_TEST_NETLIST_BUILDER::add_oterm(pad, static_cast<DB_OUTPUT_PORT_TYPE>(114));
        return pad;
    }
    // The DQS pin is the source of the assignment and the DQ pin its target. The value becomes the
    // mode stored in the group entry, 9 or 18 here.
    static void assign_dq(const std::string& dqs, const std::string& dq, int value)
    {
        acf_test_add_assignment_from(DQ_GROUP_VARIABLE, dqs, dq, std::to_string(value));
    }
    // A pad with no stored value and a pad with a stored false both give false, so the
    // EXPECT_FALSE checks also pass where the flag was never written.
    static bool cga_flag(const CDB_ATOM_NODE* pad, CGA_BOOL_DATA_ENUM item)
    {
        bool value = false;
        return cga_current_interface()->get_bool_data(pad, item, &value) && value;
    }
    // Keys are returned exactly as the table iterates them. Sorting them here would defeat the
    // order tests.
    static std::vector<std::uint32_t> table_keys(const FHULM_DQ_PLACEMENT_OP& op)
    {
        std::vector<std::uint32_t> keys;
        op.get_dq_group_map().for_each([&](const std::uint32_t& key, const FHULM_DQ_GROUP&) { keys.push_back(key); });
        return keys;
    }

    FHULM_TEST_FIT m_fit;
};

TEST_F(FhulmDqTableFit, GroupsFollowTheAssignmentsFromTheirDqsPins)
{
    CDB_ATOM_NODE* dq0 = add_pin("dq0");
    CDB_ATOM_NODE* dqs_a = add_pin("dqs_a");
    CDB_ATOM_NODE* dq1 = add_pin("dq1");
    CDB_ATOM_NODE* dqs_b = add_pin("dqs_b");
    CDB_ATOM_NODE* dq2 = add_pin("dq2");
    CDB_ATOM_NODE* lone = add_pin("lone");
    assign_dq("dqs_a", "dq1", 9);
    assign_dq("dqs_a", "dq0", 9);
    assign_dq("dqs_b", "dq1", 18);  // dq1 belongs to both groups
    assign_dq("dqs_b", "dq2", 18);
    // Assignments without a source pin make no group.
    acf_test_add_assignment(DQ_GROUP_VARIABLE, "lone", "9");
    // dq2 already belongs to dqs_b with mode 18. This sourceless 36 must neither add a group nor
    // change that mode.
    acf_test_add_assignment(DQ_GROUP_VARIABLE, "dq2", "36");
    m_fit.install();

    FHULM_DQ_PLACEMENT_OP op;
    ASSERT_TRUE(op.build_dq_groups());

    const int a = dqs_a->get_id();
    const int b = dqs_b->get_id();
    std::vector<FHULM_DQ_GROUP> groups;
    op.get_design_dq_groups(&groups);
    // Keys below the chain count come out in ascending order.
    const std::vector<FHULM_DQ_GROUP> expected = {
        {{a, dq0->get_id(), 9}, {a, dq1->get_id(), 9}},
        {{b, dq1->get_id(), 18}, {b, dq2->get_id(), 18}},
    };
    // dq1 was assigned to dqs_a before dq0, yet dq0 is listed first: DQ pins follow their atom
    // ids, not the order of the assignments.
    EXPECT_EQ(groups, expected);

    for (const CDB_ATOM_NODE* pad : {dqs_a, dqs_b})
        EXPECT_TRUE(cga_flag(pad, CGA_BOOL_IS_DQS)) << pad->get_string_hpath();
    for (const CDB_ATOM_NODE* pad : {dq0, dq1, dq2})
        EXPECT_TRUE(cga_flag(pad, CGA_BOOL_IS_DQ)) << pad->get_string_hpath();
    EXPECT_FALSE(cga_flag(lone, CGA_BOOL_IS_DQ));
    EXPECT_FALSE(cga_flag(lone, CGA_BOOL_IS_DQS));
    EXPECT_FALSE(cga_flag(dq1, CGA_BOOL_IS_DQS));

    // The output vector must be empty on entry; one default element is enough to trigger the
    // internal error.
    std::vector<FHULM_DQ_GROUP> again(1);
    EXPECT_FATAL_INTERNAL_ERROR(op.get_design_dq_groups(&again), "dq_groups_vector->empty()", "FHULM");
}

TEST_F(FhulmDqTableFit, TableOrderFollowsTheChainsAndChangesWithTheGrowthAtTheFiftySecondGroup)
{
    // DQ pins first (ids 0 ..), then their DQS pins, so that DQS ids pass the chain count.
    constexpr int groups = 52;
    for (int i = 0; i < groups; ++i)
        add_pin("dq" + std::to_string(i));
    std::vector<std::uint32_t> dqs_ids;
    for (int i = 0; i < groups; ++i)
        dqs_ids.push_back(static_cast<std::uint32_t>(add_pin("dqs" + std::to_string(i))->get_id()));
    // Models iteration as ascending chain number, key modulo chain count. With 61 chains, DQS ids
    // 52 to 102 come out as 61 to 102 (chains 0 to 41), then 52 to 60. These 51 consecutive ids
    // never share a chain, so the order within a chain plays no part.
    auto order_by_chain = [](std::vector<std::uint32_t> keys, std::uint32_t chains) {
        std::stable_sort(keys.begin(), keys.end(),
                         [chains](std::uint32_t x, std::uint32_t y) { return x % chains < y % chains; });
        return keys;
    };

    // One install serves both counts, since assignments are read when build_dq_groups runs and can
    // be replaced between passes.
    m_fit.install();
    for (const int count : {51, 52})
    {
        SCOPED_TRACE(count);
        // Without this reset the second pass would add its 52 assignments on top of the first
        // pass's 51.
        acf_test_reset();
        acf_test_set_project_open(true);
        for (int i = 0; i < count; ++i)
            assign_dq("dqs" + std::to_string(i), "dq" + std::to_string(i), 9);
        FHULM_DQ_PLACEMENT_OP op;
        op.build_dq_groups();
        // At 51 groups the table still has its initial 61 chains. At 52 the requested size is 52 /
        // 4 * 5 = 65, which the table's own growth function turns into the real chain count.
        const std::uint32_t chains = count == 51 ? 61 : qtl_hash_50_percent_increase_size((52 / 4) * 5);
        EXPECT_EQ(op.get_dq_group_map().get_bucket_count(), chains);
        const std::vector<std::uint32_t> keys(dqs_ids.begin(), dqs_ids.begin() + count);
        EXPECT_EQ(table_keys(op), order_by_chain(keys, chains));
    }
}

TEST_F(FhulmDqTableFit, KeysOfOneChainComeNewestFirst)
{
    // 62 pins: the DQS pins at ids 0 and 61 share chain 0, the one at 1 has chain 1.
    std::vector<CDB_ATOM_NODE*> pins;
    for (int i = 0; i < 62; ++i)
        pins.push_back(add_pin("p" + std::to_string(i)));
    assign_dq("p1", "p2", 9);
    assign_dq("p0", "p3", 9);
    assign_dq("p61", "p4", 9);
    m_fit.install();
    FHULM_DQ_PLACEMENT_OP op;
    // Chain 0 receives key 0 and then 61, and a new key goes to the head of its chain. Iteration
    // therefore gives 61, 0 and then chain 1's only key.
    op.build_dq_groups();
    // Insertion follows the DQ pins' ids: 1, 0, 61.
    EXPECT_EQ(table_keys(op), (std::vector<std::uint32_t>{61, 0, 1}));
}

TEST_F(FhulmDqTableFit, PadsOfPinAtomsAndTheirErrors)
{
    CDB_ATOM_NODE* pad = add_pin("pad");
    CDB_ATOM_NODE* ff = m_fit.add_ff("ff");
    CDB_ATOM_NODE* ibuf = m_fit.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, "ibuf");
    m_fit.install();
    FHULM_DQ_PLACEMENT_OP op;
    EXPECT_EQ(op.get_io_pad(pad->get_id()), pad);
    // Three distinct failures follow: an id with no atom, an atom of a type that is not an I/O
    // one, and an input buffer of an accepted type that is connected to no pad.
    EXPECT_FATAL_INTERNAL_ERROR(op.get_io_pad(1000), "atom_node != NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(op.get_io_pad(ff->get_id()),
                                "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM) || "
                                "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_IBUF_ENUM) || "
                                "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_OBUF_ENUM)",
                                "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(op.get_io_pad(ibuf->get_id()), "io_pad != NULL", "FHULM");
}

// Device DQ groups: pads 0 .. 9 with gid 100 + id; pads 0 and 1 are DQS pads.
class FhulmDqDeviceGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DEV_TEST_DEVICE_BUILDER& device = m_fit.device_builder();
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        for (int pad = 0; pad < 10; ++pad)
        {
            device.add_pad(pad);
            // Gids are offset from pad ids so that a result mixing up the two is caught.
            device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(0), 100 + pad);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(0), true);
        }
        for (int pad : {0, 1})
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(24), true);
        // Pins in package order: DQ pins of group B (pad 1), of A (pad 0), of B again.
        add_dq_pin("P2", {2}, 1, false);
        // One pin bonded to two pads contributes two DQ locations, 103 and 104.
        add_dq_pin("P3", {3, 4}, 0, false);
        add_dq_pin("P5", {5}, 1, false);
        add_dq_pin("P6", {6}, 0, true);  // not DDR-migratable
        // Pad 2 is already listed through P2, so this pin adds only 107 to the group.
        add_dq_pin("P7", {2, 7}, 1, false);
        // A pin outside the DQ groups and one whose DQS pad is named only by a non-migratable pin.
        m_fit.device_builder().add_pin("P8", {8});
        m_fit.device_builder().add_pad(11);
        m_fit.device_builder().set_pad_int(11, static_cast<DEV_PAD_INT_DATA_ENUM>(0), 111);
        add_dq_pin("P9", {9}, 11, true);
        m_fit.install();
    }
    // dqs_pad is a pad id, not a gid; the op's results report it as a gid, so pad 1 appears as
    // 101.
    void add_dq_pin(const std::string& name, const std::vector<int>& pads, int dqs_pad, bool non_migratable)
    {
        DEV_TEST_DEVICE_BUILDER& device = m_fit.device_builder();
        const int pin = device.add_pin(name, pads);
        device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
        device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(5), dqs_pad);
        if (non_migratable)
            device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(1), true);
    }

    FHULM_TEST_FIT m_fit;
};

TEST_F(FhulmDqDeviceGroups, DqsLocationsOnceInPackageOrderAndTheirDqLocations)
{
    FHULM_DQ_PLACEMENT_OP op;
    std::vector<int> gids = {7};
    // The stale 7 must vanish, as this call replaces the vector's contents. P2 names pad 1 first
    // and P3 then pad 0, giving 101, 100; the later pins that repeat pad 1 add nothing.
    op.get_device_dqs_gids(9, &gids);
    EXPECT_EQ(gids, (std::vector<int>{101, 100}));
    // The first pass starts with the two gids left from mode 9, so an empty result also proves
    // that the vector is cleared when nothing matches.
    for (const int mode : {18, 36, 4})
    {
        op.get_device_dqs_gids(mode, &gids);
        EXPECT_TRUE(gids.empty()) << mode;
    }

    std::vector<FHULM_DQ_GROUP> groups;
    op.get_device_dq_groups(9, &groups);
    const std::vector<FHULM_DQ_GROUP> expected = {
        {{101, 102, 9}, {101, 105, 9}, {101, 107, 9}},
        {{100, 103, 9}, {100, 104, 9}},
    };
    EXPECT_EQ(groups, expected);

    // The non-migratable pin's pad is never offered; a location already listed is skipped.
    gids.assign(1, 103);
    // Unlike get_device_dqs_gids, this call appends: the 103 already present stays and only 104 is
    // added.
    op.get_device_dq_gids(9, 100, &gids);
    EXPECT_EQ(gids, (std::vector<int>{103, 104}));
    const std::vector<std::string> traces = m_fit.traces();
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const std::string& line) {
        return line.find("DQ_PIN: P6     ERROR: BOOL_DDR_NON_MIGRATABLE") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(traces.begin(), traces.end(), [](const std::string& line) {
        return line.find("Available locations: 2") != std::string::npos;
    }));
}

TEST(FhulmDqPlacementManager, OneManagerPerCompile)
{
    // A second create returns the existing manager, so its state is shared by all callers. It must
    // be destroyed before the test ends, or a later test in the same process could receive it.
    FHULM_DQ_PLACEMENT_MANAGER* manager = FHULM_DQ_PLACEMENT_MANAGER::create();
    EXPECT_EQ(FHULM_DQ_PLACEMENT_MANAGER::create(), manager);
    EXPECT_FALSE(manager->is_dq_group_placement_checks_disabled());
    EXPECT_EQ(manager->get_dq_group_map().get_bucket_count(), 61u);
    FHULM_DQ_PLACEMENT_MANAGER::destroy();
    FHULM_DQ_PLACEMENT_MANAGER::destroy();
}
}  // namespace
