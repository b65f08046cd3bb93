/*
 * Checks how the PCI placement manager picks pins for I/O pads that carry a clock delay, and how
 * it validates the delay settings and user locations. The fixture builds one fixed device and
 * routing die, adds the requested pads, and either sets the delay flag on them directly, for
 * placement_op(), or gives them text assignments, for check_pci_clock_delay_assignments(). Results
 * are read from three places: the placement director for locations, the captured errors, and the
 * captured debug traces. All of it is global state, so one fixture lives at a time and a scope
 * ends before the next one starts.
 */
#include "fhulm_qx_pci_placement_op.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "acf_test.h"
#include "dygr_test.h"
#include "halvardt_test.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace {

// Used both as the grid height and as the number of I/O sites, so gid and y run from 0 to 3 and a
// y read back from a placement is also the gid.
constexpr int PCI_TEST_PAD_GIDS = 4;

// A QX device whose package pins 0 .. 5 are: P0 (pad 0, dual-purpose clock pin at gid 0),
// P1 (pad 1 without the delay chain, gid 1), P2 (two pads), P3 (pad 4, gid 0 again), P4 (pad 5,
// gid 2) and P5 (pad 6 with the delay chain at gid 3, but no user I/O pin); gid g sits at
// (3, g, 0); settings from 2 to 5 are allowed.  The design holds `pads` I/O pads "top|clk<i>"
// and one plain pad.  Without `assignments` the pads carry a user delay already; with them each
// pad gets its delay assignment (text), and `fixed_y` fixes pads by the user at (3, y, 0).
class PciPlacementFixture
{
public:
    // Keys of fixed_y index user_pads without a range check, so they must be below `pads`.
    explicit PciPlacementFixture(int pads, const std::vector<std::string>& assignments = {},
                                 const std::map<int, int>& fixed_y = {})
        : m_netlist(DEV_FAMILY_QUILLSTOKE)
    {
        fmain_test_reset();
        acf_test_reset();
        acf_test_set_project_open(true);
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(DEV_FAMILY_QUILLSTOKE, static_cast<DEV_DEVICE_ENUM>(705), 1);
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        // Items 54 and 55 hold the lowest and highest allowed delay setting, which the range test
        // expects back as 2 and 5.
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54), 2);
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55), 5);
        device.create_die_info();
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(4, PCI_TEST_PAD_GIDS);
        for (int gid = 0; gid < PCI_TEST_PAD_GIDS; ++gid) {
            // The routing die hands out its own block ids. They have to equal the device gids, or
            // the two descriptions would disagree about where a site is.
            EXPECT_EQ(die.add_block(DEV_ELEMENT_IO_PAD, 3, gid, 0), gid);
            device.add_die_site(static_cast<unsigned>(gid), DEV_ELEMENT_IO_PAD, "IOPAD",
                                {{static_cast<DEV_LOCATION_ENUM>(13), 3},
                                 {static_cast<DEV_LOCATION_ENUM>(14), gid},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
        }
        // Indexed by pad: gid first, then whether the pad has the delay chain. Pads 0 and 4 share
        // gid 0, and pads 2, 3 and 5 share gid 2, which gives the collector duplicates to drop.
        const std::vector<std::pair<int, bool>> pad_gid_chain = {{0, true},  {1, false}, {2, true}, {2, true},
                                                                 {0, true},  {2, true},  {3, true}};
        for (int pad = 0; pad < static_cast<int>(pad_gid_chain.size()); ++pad) {
            device.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad_gid_chain[pad].first);
            device.set_pad_bool(pad, DEV_PAD_BOOL_IS_BONDED, true);
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(55), pad_gid_chain[pad].second);
        }
        // Indexed by pin. P2 owns pads 2 and 3, so from there on the pad number is one ahead of
        // the pin number: P4 is pad 5.
        const std::vector<std::vector<int>> pin_pads = {{0}, {1}, {2, 3}, {4}, {5}, {6}};
        for (int pin = 0; pin < static_cast<int>(pin_pads.size()); ++pin) {
            device.add_pin("P" + std::to_string(pin), pin_pads[pin]);
            device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), pin != 5);
        }
        dmgr_test_set_current_device(device.build());
        std::string error;
        DYGR_DIE_INFO* routing_die = dygr_test_install_die(die.build(&error));
        EXPECT_NE(routing_die, nullptr) << error;
        // EXPECT_NE does not stop the constructor, so the null case needs its own guard before the
        // die is used.
        if (routing_die != nullptr) {
            EXPECT_TRUE(routing_die->load_data(4, ""));
        }

        for (int i = 0; i < pads; ++i) {
            const std::string name = "top|clk" + std::to_string(i);
            CDB_ATOM_NODE* pad = m_netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
            CDB_TEST_NETLIST_BUILDER::add_oterm(pad, static_cast<DB_OUTPUT_PORT_TYPE>(0));
            // An empty list sets the delay flag directly, so placement_op() can run without the
            // assignment check. Otherwise pad i gets assignments[i], and pads past the end of the
            // list get neither a flag nor an assignment.
            if (assignments.empty())
                CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true);
            else if (i < static_cast<int>(assignments.size()))
                acf_test_add_assignment(866, name, assignments[i]);
            user_pads.push_back(pad);
        }
        // Has no delay and is left out of user_pads, so it should not take part in the placement
        // or the checks.
        m_netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "top|plain");
        m_env.set_family(DEV_FAMILY_QUILLSTOKE);
        m_env.set_netlist(m_netlist.get_netlist());
        m_env.device().set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, DEV_ELEMENT_IO_PAD);
        env = m_env.install();
        // Constraints are keyed by atom id and stored in the design of the env, so this has to
        // follow the install. The key is the pad index and the value the y: {{0, 1}} fixes
        // top|clk0 at (3, 1, 0).
        for (const auto& [index, y] : fixed_y)
            env->get_design()->set_atom_location_constraint(
                user_pads[index]->get_id(),
                FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(3, y, 0), FMAIN_CONSTRAINT_SOURCE(0x2000)));
        FITCC_PLACEMENT_DIRECTOR::create_director(env);
        msg_test_start_capture();
        msg_test_set_debug_level(2);
    }

    // The director goes first, while the env and netlist it was built on still exist as members;
    // the die, device and assignments are reset after it.
    ~PciPlacementFixture()
    {
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        dygr_test_reset();
        dmgr_test_reset();
        acf_test_reset();
    }

    // The y of the location each user pad was placed on, -1 for none.
    std::vector<int> placed_y() const
    {
        std::vector<int> ys;
        for (const CDB_ATOM_NODE* pad : user_pads) {
            // Looks under source 0x100000, where the manager's placements are expected, and not
            // under 0x2000, which the fixture uses for user locations. A pad fixed by the user
            // alone is not counted as placed through that constraint.
            const FMAIN_LOCKED_CONSTRAINT* locked = FITCC_PLACEMENT_DIRECTOR::get_director()
                                                        ->get_location_constraint(pad->get_id())
                                                        ->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x100000));
            ys.push_back(locked != nullptr ? locked->get_y() : -1);
        }
        return ys;
    }

    // Posted errors and their sub-messages: "<id> <text>", sub-messages indented.
    static std::vector<std::string> posted()
    {
        std::vector<std::string> lines;
        // Two spaces per depth level, so a sub-message of error 165018 reads "  165019 ..." and
        // the tests can tell nesting from the text alone.
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind != MSG_TEST_DEBUG)
                lines.push_back(std::string(static_cast<size_t>(record.depth) * 2, ' ') + std::to_string(record.id) + " " +
                                record.text);
        return lines;
    }

    static std::vector<std::string> traces()
    {
        std::vector<std::string> lines;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_DEBUG)
                lines.push_back(record.text);
        return lines;
    }

    FITCC_ENV* env = nullptr;
    std::vector<CDB_ATOM_NODE*> user_pads;

private:
    CDB_TEST_NETLIST_BUILDER m_netlist;
    FITCC_TEST_ENV_BUILDER m_env;
};

TEST(QxPciPlacementManager, ListsEachDualPurposeClockLocationOnceInPinOrder)
{
    PciPlacementFixture fit(0);
    FHULM_QX_PCI_PLACEMENT_MANAGER* manager = FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager();
    // A second call has to return the same manager, not a new one.
    EXPECT_EQ(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager(), manager);
    std::vector<int> gids;
    manager->collect_dual_purpose_clock_pin_gids(&gids);
    // P0 gives gid 0 and P4 gives gid 2. P1 drops out for its missing delay chain, P2 for having
    // two pads, P3 because gid 0 is already listed, and P5 because it is no user I/O pin.
    EXPECT_EQ(gids, (std::vector<int>{0, 2}));
    EXPECT_EQ(PciPlacementFixture::traces(), (std::vector<std::string>{"     DUAL_PURPOSE_CLOCK_PIN: P0",
                                                                       "     DUAL_PURPOSE_CLOCK_PIN: P4",
                                                                       "Available locations: 2"}));
    EXPECT_TRUE(manager->placement_op());  // no pad carries a delay
}

TEST(QxPciPlacementManager, PlacesPadsInIdOrderAndStopsAtTheFirstWithoutALocation)
{
    {
        // Two pads match the two available locations, so clk0 gets gid 0 and clk1 gets gid 2.
        PciPlacementFixture fit(2);
        EXPECT_TRUE(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->placement_op());
        EXPECT_EQ(fit.placed_y(), (std::vector<int>{0, 2}));
    }
    {
        // Both locations are gone after clk1, so clk2 fails and clk3 stays unplaced too. The two
        // earlier placements are kept although the call returns false.
        PciPlacementFixture fit(4);
        EXPECT_FALSE(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->placement_op());
        EXPECT_EQ(fit.placed_y(), (std::vector<int>{0, 2, -1, -1}));
        bool tried = false;
        for (const std::string& line : PciPlacementFixture::traces())
            tried = tried || line.rfind("FAILURE   DUAL PURPOSE CLOCK PIN: top|clk2 placed at Pin location: ", 0) == 0;
        // rfind() with position 0 can match at the start alone, so this is a prefix test; the pin
        // named after the prefix is left open.
        EXPECT_TRUE(tried);
    }
}

TEST(QxPciPlacementManager, ChecksTheDelaySettingAgainstTheDeviceRange)
{
    struct CASE
    {
        const char* setting;
        bool passes;
        const char* shown;
    };
    // Both ends of 2 to 5 are legal, and 1 and 6 are the nearest values outside. With "-1" the
    // message has to show the sign.
    const CASE cases[] = {{"2", true, ""}, {"5", true, ""}, {"1", false, "1"}, {"6", false, "6"}, {"-1", false, "-1"}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.setting);
        PciPlacementFixture fit(1, {c.setting});
        EXPECT_EQ(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->check_pci_clock_delay_assignments(),
                  c.passes);
        bool flag = false;
        EXPECT_TRUE(cga_current_interface()->get_bool_data(fit.user_pads[0], CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, &flag));
        // The flag is expected for rejected settings as well, so a set flag does not mean the
        // setting was legal.
        EXPECT_TRUE(flag);
        if (c.passes) {
            EXPECT_TRUE(PciPlacementFixture::posted().empty());
        } else {
            const std::string error = "165018 ";
            const std::vector<std::string> lines = PciPlacementFixture::posted();
            // ASSERT leaves the test on a mismatch, which keeps the indexing below within bounds.
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0].rfind(error, 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("top|clk0"), std::string::npos) << lines[0];
            // The leading space matters: the id 165018 itself contains 1 and 6, so a search for
            // the bare digit would match whatever the text says.
            EXPECT_NE(lines[0].find(std::string(" ") + c.shown), std::string::npos) << lines[0];
            EXPECT_EQ(lines[1].rfind("  165019 ", 0), 0u) << lines[1];
            EXPECT_NE(lines[1].find('2'), std::string::npos) << lines[1];
            EXPECT_EQ(lines[2].rfind("  165020 ", 0), 0u) << lines[2];
            EXPECT_NE(lines[2].find('5'), std::string::npos) << lines[2];
        }
    }
}

TEST(QxPciPlacementManager, PinFixedWithoutTheDelayChainListsTheLegalLocations)
{
    {
        // clk0 sits on gid 1 and is reported once. clk1 sits on gid 0, which has the chain, and
        // adds no error. The two differing 165048 lines agree in number with the two locations the
        // collector finds.
        PciPlacementFixture fit(2, {"3", "3"}, {{0, 1}, {1, 0}});  // clk0 on gid 1: no delay chain
        EXPECT_FALSE(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->check_pci_clock_delay_assignments());
        const std::vector<std::string> lines = PciPlacementFixture::posted();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].rfind("165012 ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("top|clk0"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("  165048 ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2].rfind("  165048 ", 0), 0u) << lines[2];
        EXPECT_NE(lines[1], lines[2]);
    }
    {
        // clk1 is fixed on gid 1, the same spot that fails above, but has no assignment. clk0 has
        // a legal setting and no user location, so nothing is posted.
        PciPlacementFixture fit(2, {"3"}, {{1, 1}});  // a pad without a setting is not checked
        EXPECT_TRUE(FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()->check_pci_clock_delay_assignments());
        EXPECT_TRUE(PciPlacementFixture::posted().empty());
    }
}

}  // namespace
