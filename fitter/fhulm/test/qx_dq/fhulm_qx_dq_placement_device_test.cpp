/*
 * Tests the device queries behind DQ placement: whether a part or the current device has a memory
 * interface, which I/O blocks the routing from a clock buffer reaches, and which blocks a location
 * constraint covers. The first tests rename a catalogue part, override a trait or swap the current
 * device. The others use a fixture that builds a small routing graph and a device with matching
 * sites. This goes through global state such as the current device, trait overrides, routing data
 * and the director, so what a test sets has to be undone before the next one runs.
 */
#include "fhulm_qx_dq_placement_op.h"

#include <gtest/gtest.h>

#include <vector>

#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "dygr_test.h"
#include "fhulm_test_fit.h"
#include "fitcc_placement_director.h"
#include "msg_test.h"

namespace
{
// A catalogue part and its device, renamed and given traits per case.
int qxd_any_part()
{
    // Takes the first part whose device is valid and differs from the generic part's device.
    // Returns DEV_PART_GENERIC when the lookup fails or finds no such part, so callers have to
    // test for that before they use the result.
    std::vector<int> parts;
    if (!DEV_PART_MANAGER::filter_part_list("ANY", "ANY", "ANY", "ANY", false, false, parts))
        return DEV_PART_GENERIC;
    for (int part : parts)
    {
        const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
        if (device != DEV_PART_MANAGER::get_device_of(DEV_PART_GENERIC) && static_cast<int>(device) >= 0)
            return part;
    }
    return DEV_PART_GENERIC;
}

// For the generic part, device 1 is used directly instead of a catalogue lookup. The device stays
// current until another one, or null, is set.
void qxd_make_current(int family, int part)
{
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family),
                              part == DEV_PART_GENERIC ? static_cast<DEV_DEVICE_ENUM>(1)
                                                       : DEV_PART_MANAGER::get_device_of(part),
                              part);
    dmgr_test_set_current_device(builder.build());
}

// With this trait set, the answer is expected to be no.
constexpr auto QXD_NO_MEMORY_INTERFACE = static_cast<DEV_DEVICE_TRAIT_ENUM>(20);
}  // namespace

// The match is on the start of the name: 8QV16F35C2 passes, X8QV16 fails because the prefix is not
// at the front, 8QV1 is too short, and 8QV17F35 has the wrong digits. 8QV40F is the one case that
// sets the trait.
TEST(FhulmQxDqDevice, PartSupportsMemoryInterfaceByNamePrefixAndTrait)
{
    const int part = qxd_any_part();
    ASSERT_NE(part, DEV_PART_GENERIC);
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
    struct
    {
        const char* name;
        bool trait;
        bool expected;
    } const cases[] = {
        {"8QV16F35C2", false, true}, {"8QV25", false, true},     {"8QV50XYZ", false, true},
        {"8QV40F", true, false},     {"8QV17F35", false, false}, {"8QV1", false, false},
        {"", false, false},          {"X8QV16", false, false},
    };
    for (const auto& c : cases)
    {
        dev_test_rename_part(part, c.name);
        // Written in each round, also when false; otherwise the true set for 8QV40F would last
        // into the cases after it.
        dev_test_override_device_trait(device, QXD_NO_MEMORY_INTERFACE, c.trait);
        EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::part_supports_memory_interface(part), c.expected) << c.name;
    }
    dev_test_clear_part_renames();
    dev_test_clear_trait_overrides();
}

// Each step has its own reason for a no: family 14 with a catalogue part, family 61 with the
// generic part, then family 61 with a catalogue part whose trait is set. The test installs no
// routing data, so the answer has to come from these properties alone.
TEST(FhulmQxDqDevice, DeviceWithoutMemoryInterface)
{
    const int part = qxd_any_part();
    ASSERT_NE(part, DEV_PART_GENERIC);
    // Another family, the generic part, a device with trait 20: no, without asking the grid.
    qxd_make_current(14, part);
    EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
    qxd_make_current(61, DEV_PART_GENERIC);
    EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
    dev_test_override_device_trait(DEV_PART_MANAGER::get_device_of(part), QXD_NO_MEMORY_INTERFACE, true);
    qxd_make_current(61, part);
    EXPECT_FALSE(FHULM_QX_DQ_PLACEMENT_UTIL::device_supports_memory_interface());
    dev_test_clear_trait_overrides();
    dmgr_test_set_current_device(nullptr);
}

namespace
{
constexpr auto QXD_WIRE = static_cast<DEV_ELEMENT_ENUM>(1);
constexpr auto QXD_IO = static_cast<DEV_ELEMENT_ENUM>(163);
// The walk tests pass the kinds as plain numbers: 692 is this clock line, the kind to look for,
// and 163 is the I/O block beside it.
constexpr auto QXD_DQS_CLK = static_cast<DEV_ELEMENT_ENUM>(692);
constexpr auto QXD_PHY_CLKBUF = static_cast<DEV_ELEMENT_ENUM>(1063);

// A routing graph from one PHY clock buffer: a diamond to a DQS clock line at (5, 6), a chain
// to one at depth 5 (7, 8) and one at depth 6 (9, 8), each beside an I/O block (or, with
// `io_row_shift`, that many rows above it).
class QxdRoutingFit
{
public:
    // The build order matters: the fit and its environment, then the routing die, then the device
    // whose sites repeat the ids the die gave out, and last the director, made once that device is
    // current.
    explicit QxdRoutingFit(int io_row_shift = 0)
    {
        m_env = m_fit.install();
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(10, 10);
        clkbuf = add(die, QXD_PHY_CLKBUF, 0, 0);
        const unsigned a = add(die, QXD_WIRE, 1, 0);
        const unsigned b = add(die, QXD_WIRE, 2, 0);
        const unsigned diamond = add(die, QXD_DQS_CLK, 5, 6);
        std::vector<unsigned> chain;
        for (int step = 0; step < 3; ++step)
            chain.push_back(add(die, QXD_WIRE, 3, step));
        const unsigned at_five = add(die, QXD_DQS_CLK, 7, 8);
        const unsigned c4 = add(die, QXD_WIRE, 4, 0);
        const unsigned at_six = add(die, QXD_DQS_CLK, 9, 8);
        // Hops from clkbuf give the depths the walk test relies on: a and b are at 1, the diamond
        // at 2, the chain at 2 to 4, at_five and c4 at 5, at_six at 6.
        die.set_fanouts(clkbuf, {a, b});
        die.set_fanouts(a, {diamond, chain[0]});
        // A second route to the diamond: a walk that did not remember visited elements would
        // report the block at (5, 6) twice.
        die.set_fanouts(b, {diamond});
        die.set_fanouts(chain[0], {chain[1]});
        die.set_fanouts(chain[1], {chain[2]});
        die.set_fanouts(chain[2], {at_five, c4});
        die.set_fanouts(c4, {at_six});
        // This order fixes the indexes of io_at: 0 is the block at (5, 6), 1 at (7, 8), 2 at (9,
        // 8). A shift of 1 still fits, as the highest row becomes 9 in a grid of 10.
        for (const auto& [x, y] : {std::pair{5, 6}, std::pair{7, 8}, std::pair{9, 8}})
        {
            const int io = die.add_block(QXD_IO, x, y + io_row_shift, 0, "io");
            m_sites.push_back({static_cast<unsigned>(io), QXD_IO, x, y + io_row_shift});
            io_at.push_back(io);
        }
        std::string error;
        DYGR_DIE_INFO* dygr = dygr_test_install_die(die.build(&error));
        EXPECT_EQ(error, "");
        dygr->load_data(DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE | DYGR_DATA_PLACE, nullptr);

        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(61), static_cast<DEV_DEVICE_ENUM>(1), DEV_PART_GENERIC);
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        device.create_die_info();
        // Repeats the die's ids and positions in the device, with x under location 13, y under 14
        // and 0 under 15, so both agree on where an element is.
        for (const QxdSite& site : m_sites)
            device.add_die_site(site.gid, site.kind, "site",
                                {{static_cast<DEV_LOCATION_ENUM>(13), site.x},
                                 {static_cast<DEV_LOCATION_ENUM>(14), site.y},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
        // Registers the four kinds in use with a description value of 1. Kind 999, which the tests
        // ask for as an unknown one, is not among them.
        for (DEV_ELEMENT_ENUM kind : {QXD_WIRE, QXD_IO, QXD_DQS_CLK, QXD_PHY_CLKBUF})
        {
            device.add_element(kind);
            device.set_element_desc_int(kind, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
        }
        dev_test_set_dygr_die_info(dygr);
        dmgr_test_set_current_device(device.build());
        FITCC_PLACEMENT_DIRECTOR::create_director(m_env);
    }
    ~QxdRoutingFit()
    {
        // The util's handles and the director go first, while the device and the routing data they
        // were used with still exist.
        FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        dev_test_set_dygr_die_info(nullptr);
        dygr_test_reset();
        dmgr_test_set_current_device(nullptr);
    }

    FHULM_TEST_FIT& fit() { return m_fit; }
    FITCC_ENV* env() const { return m_env; }

    unsigned clkbuf = 0;
    std::vector<int> io_at;

private:
    struct QxdSite
    {
        unsigned gid;
        DEV_ELEMENT_ENUM kind;
        int x;
        int y;
    };
    // Adds an element to the die and records it in m_sites in one step. An element added to the
    // die directly would get no site in the device built later. The number of sites so far is
    // passed as the element's last argument.
    unsigned add(DYGR_TEST_DIE_BUILDER& die, DEV_ELEMENT_ENUM kind, int x, int y)
    {
        const unsigned gid = die.add_element(kind, x, y, 0, static_cast<int>(m_sites.size()));
        m_sites.push_back({gid, kind, x, y});
        return gid;
    }

    FHULM_TEST_FIT m_fit{61};
    FITCC_ENV* m_env = nullptr;
    std::vector<QxdSite> m_sites;
};
}  // namespace

TEST(FhulmQxDqDevice, FanoutWalkFindsEachIoOnceWithinTheDepth)
{
    QxdRoutingFit routing;
    std::vector<int> found;
    // The last two arguments are the starting depth and the limit. The limit is inclusive:
    // at_five, at depth 5, is found with a limit of 5, while at_six needs 6.
    FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, static_cast<int>(routing.clkbuf), 692, 163, 0, 5);
    EXPECT_EQ(found, (std::vector<int>{routing.io_at[0], routing.io_at[1]}));
    found.clear();
    FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, static_cast<int>(routing.clkbuf), 692, 163, 0, 6);
    EXPECT_EQ(found, (std::vector<int>{routing.io_at[0], routing.io_at[1], routing.io_at[2]}));
    found.clear();
    // One hop reaches a and b, which are plain wires, so nothing is collected.
    FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, static_cast<int>(routing.clkbuf), 692, 163, 0, 1);
    EXPECT_TRUE(found.empty());
    // An illegal start id and an unknown target kind both end in an internal error, not in an
    // empty result.
    EXPECT_FATAL_INTERNAL_ERROR(
        FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, -1, 692, 163, 0, 5),
        "fanout_gid != DEV_ILLEGAL_GLOBAL_ID", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(
        FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, static_cast<int>(routing.clkbuf), 692, 999, 0, 5),
        "target_element_desc != 0", "FHULM");
    // No walk sees what an earlier one (a deeper one, one that failed) marked.
    found.clear();
    FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, static_cast<int>(routing.clkbuf), 692, 163, 0, 5);
    EXPECT_EQ(found, (std::vector<int>{routing.io_at[0], routing.io_at[1]}));
}

TEST(FhulmQxDqDevice, LocationGidsOfExactAndRegionConstraints)
{
    QxdRoutingFit routing;
    FITCC_ENV* env = routing.env();
    // Ties pad atoms to the kind of the blocks in io_at, which are the ones expected for a pad.
    env->get_device()->set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, QXD_IO);
    struct
    {
        const char* name;
        // A sub of 0 or more makes an exact location from the min values, and the max values are
        // not used; -1 makes a region from min to max.
        int x_min, y_min, x_max, y_max, sub;  // source 0: no constraint
        // Both sources let blocks be collected, but 0x2000 is expected to return true and
        // 0x20000000 false.
        unsigned source;
        std::vector<int> expected;  // indexes into io_at
        bool user;
    } const cases[] = {
        {"exact", 5, 6, 5, 6, 0, 0x2000, {0}, true},
        {"exact_nothing_there", 5, 7, 5, 7, 0, 0x2000, {}, true},
        {"region", 5, 6, 9, 8, -1, 0x20000000, {0, 1, 2}, false},
        {"region_one_column", 7, 0, 7, 9, -1, 0x2000, {1}, true},
        {"none", -1, -1, -1, -1, -1, 0, {}, false},
        // Only -1 bounds are open: a region with another negative bound holds no block.
        {"region_from_a_negative_row", 5, -3, 9, 8, -1, 0x2000, {}, true},
        // A bound of -1 is open.
        {"open_region", -1, -1, -1, -1, -1, 0x2000, {0, 1, 2}, true},
        {"region_open_to_the_left_and_top", -1, 6, 8, -1, -1, 0x2000, {0, 1}, true},
    };
    std::vector<CDB_ATOM_NODE*> pads;
    for (const auto& c : cases)
    {
        // The pad is added before the unconstrained case is skipped, so that pads[i] stays in step
        // with cases[i].
        pads.push_back(routing.fit().add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, c.name));
        if (c.source == 0)
            continue;
        const FMAIN_LOCKED_CONSTRAINT locked =
            c.sub >= 0 ? FMAIN_LOCKED_CONSTRAINT(c.x_min, c.y_min, c.sub)
                       : FMAIN_LOCKED_CONSTRAINT::make_region(c.x_min, c.y_min, c.x_max, c.y_max);
        env->get_design()->set_atom_location_constraint(
            pads.back()->get_id(), FMAIN_LOCATION_CONSTRAINT(locked, FMAIN_CONSTRAINT_SOURCE(c.source)));
    }
    // The fixture made its director before these constraints existed, so it is replaced, and the
    // handles are dropped before the new util is built.
    FITCC_PLACEMENT_DIRECTOR::destroy_director();
    FITCC_PLACEMENT_DIRECTOR::create_director(env);
    FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
    FHULM_QX_DQ_PLACEMENT_UTIL util(env);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        std::vector<int> gids{-7};  // appended to, never cleared
        // The result tells where the constraint came from, not whether a block was found:
        // exact_nothing_there returns true and adds no id.
        EXPECT_EQ(util.get_location_gids(pads[i], gids), cases[i].user) << cases[i].name;
        std::vector<int> expected{-7};
        // For region_open_to_the_left_and_top, x may go up to 8 and y starts at 6, so (5, 6) and
        // (7, 8) are in and (9, 8) is out.
        for (int io : cases[i].expected)
            expected.push_back(routing.io_at[io]);
        EXPECT_EQ(gids, expected) << cases[i].name;
    }
    // Asserted because the next line dereferences it. The pad without a constraint has no locked
    // location, hence the null for pads[4].
    ASSERT_NE(FHULM_QX_DQ_PLACEMENT_UTIL::get_locked_location(pads[0]), nullptr);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_locked_location(pads[0])->get_x(), 5);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_locked_location(pads[4]), nullptr);
    std::vector<int> unused;
    EXPECT_FATAL_INTERNAL_ERROR(util.get_location_gids(nullptr, unused), "atom != NULL", "FHULM");
}

// A gid asked for by site comes from the current model's device, never from the one before.
TEST(FhulmQxDqDevice, ElementGidAtSiteFollowsTheCurrentDevice)
{
    constexpr int io = static_cast<int>(QXD_IO);
    {
        // The inner block ends this fixture, and its destructor drops the util's handles, before
        // the second device is built.
        QxdRoutingFit routing;
        EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(io, 5, 6, 0), routing.io_at[0]);
        // The empty and the filled site are asked for in turn, twice, so a miss must not spoil the
        // next hit and a repeated question must get the same answer.
        for (int ask = 0; ask < 2; ++ask)
        {
            EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(io, 5, 7, 0), DEV_ILLEGAL_GLOBAL_ID) << ask;
            EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(io, 5, 6, 0), routing.io_at[0]) << ask;
        }
        // An unknown kind, or a sub location without a block, gives the illegal id and no internal
        // error.
        EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(999, 5, 6, 0), DEV_ILLEGAL_GLOBAL_ID);
        EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(io, 5, 6, 1), DEV_ILLEGAL_GLOBAL_ID);
    }
    // The shift moves the first block from (5, 6) to (5, 7), so the two answers change places; an
    // id kept from the earlier device would show up at (5, 6).
    QxdRoutingFit moved(1);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(io, 5, 6, 0), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_element_gid_at(io, 5, 7, 0), moved.io_at[0]);
}
