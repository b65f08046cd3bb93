// The two group-B information managers (family 55, and families 7, 45, 54): flow vectors by
// routing-element type and switch, destination loads, LEIM matching, IC-table indices on a
// synthetic die, transceiver channel numbers, body-bias scaling and the small fixed answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_advanced_loading_info.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_ggx_info_manager.h"
#include "tis_gorse_info_manager.h"
#include "tis_test_enums.h"

namespace
{
// The tables in these tests hold raw enum numbers as plain ints. These three helpers cast them at
// the point of use, so a number must be a value of the enum it is cast to and nothing here checks
// that it is.
DEV_ROUTING_SWITCH_ENUM gorse_info_manager_sw(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}
DEV_FAMILY_ENUM gorse_info_manager_fam(int value)
{
    return static_cast<DEV_FAMILY_ENUM>(value);
}
DEV_ELEMENT_ENUM el(int value)
{
    return static_cast<DEV_ELEMENT_ENUM>(value);
}

// Family 55 manager on the slow timing model. The using-declaration republishes
// get_default_driver_type so that a test can call it directly.
class GORSE : public TIS_GORSE_INFO_MANAGER
{
public:
    explicit GORSE(int family = 55) : TIS_GORSE_INFO_MANAGER(gorse_info_manager_fam(family), nullptr, DAT_TIMING_MODEL_SLOW, true) {}
    using TIS_GORSE_INFO_MANAGER::get_default_driver_type;
    // The qualified call skips any override in the gorse manager and returns the base class's
    // answer. The driver test uses it as the expected value for types that the derived managers do
    // not special-case.
    DEV_ROUTING_SWITCH_ENUM base_driver(int type)
    {
        return TIS_FAMILY_INFO_MANAGER::get_default_driver_type(re(type), re(0), in(0));
    }
};

// Counterpart of the wrapper above with family 54 as default. Tests for families 7 and 45 pass
// their number, which should agree with the family given to set_device.
class GGX : public TIS_GGX_INFO_MANAGER
{
public:
    explicit GGX(int family = 54) : TIS_GGX_INFO_MANAGER(gorse_info_manager_fam(family), nullptr, DAT_TIMING_MODEL_SLOW, true) {}
    using TIS_GGX_INFO_MANAGER::get_default_driver_type;
    using TIS_GGX_INFO_MANAGER::wiv_get_dtm_enum_for_index;
};

// A tree node of the die: gid, routing-element type, ports and sub-location.
std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> node(unsigned gid, int type, int iterm = -1, int oterm = -1,
                                                  int sub_location = -1)
{
    // The last two pointers stay null because the tests hand root, parent, node and child to the
    // managers as separate arguments instead of linking a tree.
    auto n = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(gid, re(type), nullptr, nullptr);
    // A port is set only when the caller names one, since 0 is a legal port number here and -1
    // stands for no port. The sub-location, by contrast, is set each time, with -1 meaning none.
    if (iterm >= 0)
        n->set_iterm_type(in(iterm));
    if (oterm >= 0)
        n->set_oterm_type(out(oterm));
    n->set_sub_loc(sub_location);
    return n;
}

// Sites of the device (gids from 300 on) on a 40 x 40 grid: nx / 4 = 10, 3 nx / 4 = 30.
constexpr unsigned INFO_INTERIOR = 300;  // (20, 20)
constexpr unsigned LEFT_MIDDLE = 301;    // (0, 20): PLL position 1
constexpr unsigned BOTTOM = 302;         // (20, 0): PLL position 0
constexpr unsigned LEFT_LOW = 303;       // (0, 5): PLL position 2
constexpr unsigned INFO_CORNER = 304;    // (0, 0)
constexpr unsigned NORTH_EAST = 305;     // (35, 35)
constexpr unsigned EAST = 306;           // (35, 20)
constexpr unsigned SOUTH = 307;          // (20, 5)
constexpr unsigned SUB_3 = 309;          // (12, 12) sub-location 3
constexpr unsigned GLOBAL_BUF = 310;  // (5, 5): clock buffer listing a global clock
constexpr unsigned QUAD_BUF = 312;    // (35, 5): clock buffer listing a quadrant clock
constexpr unsigned IN_RAM = 315;      // (25, 25): inside a MEGA_RAM block
constexpr unsigned OUTSIDE_RAM = 316; // (26, 25)
constexpr unsigned PLL_MIDDLE_LEFT = 317;  // (0, 16): no corner zone
constexpr unsigned ROW_BASE = 400;    // 400 + y: (39, y), the transceiver column

// Fixture that keeps two models in step: a die with blocks, parents and clock buffers, and a
// device with sites that give coordinates for gids. Managers are asked about gids, so a block and
// its site must agree on position.
class GorseInfoManagers : public ::testing::Test
{
protected:
    // The order matters: the die builder fills m_rx_pma, m_cmu, the tanks and the dividers, and
    // set_device then reads those ids to place their sites. Calling set_device first would index
    // an empty m_tanks.
    void SetUp() override
    {
        msg_test_start_capture();
        DYGR_TEST_DIE_BUILDER b;
        b.add_location(0, 0, 0);
        m_element = b.add_element(DEV_ELEMENT_LEIM, 3, 4, 0, 5);
        b.set_grid(40, 40);
        // Blocks of type 701 are appended to m_rx_pma in rising row order: 2, 4, 20, 22, 24, 26.
        // The array y_of_block in set_device repeats these rows, so the two must change together.
        for (int y : {2, 4})
            m_rx_pma.push_back(b.add_block(el(701), 39, y, 0));
        m_cmu = b.add_block(el(595), 39, 6, 0);
        for (int y : {20, 22})
            m_rx_pma.push_back(b.add_block(el(701), 39, y, 0));
        const int ten_g = b.add_block(el(707), 39, 24, 1);
        // This 701 block has a 707 block as its parent. The channel test expects -1 for row 24,
        // and row 26 then gets channel 4, so a block with such a parent does not use up a number.
        const int passed_over = b.add_block(el(701), 39, 24, 0);
        b.set_block_parent(passed_over, ten_g);
        m_rx_pma.push_back(passed_over);
        m_rx_pma.push_back(b.add_block(el(701), 39, 26, 0));
        for (int i = 0; i < 4; ++i)
            b.add_block(el(403), 38, 10 * i, 0);
        const int global_buffer = b.add_block(el(523), 5, 5, 0);
        // The buffer block lists gid 311, whose site carries element type 617, while the quadrant
        // buffer below lists gid 313 with type 618. The IC-table tests need both links to tell a
        // global clock from a quadrant clock.
        b.set_clock_buffer_gids(global_buffer, {GLOBAL_BUF + 1});
        const int quadrant_buffer = b.add_block(el(523), 35, 5, 0);
        b.set_clock_buffer_gids(quadrant_buffer, {QUAD_BUF + 1});
        // Gid 315 sits on this block at (25, 25) and gid 316 one column to the right. The pair
        // lets the family 54 test ask the same question inside and outside the RAM.
        b.add_block(el(264), 25, 25, 0);
        const int tank_0 = b.add_block(el(706), 37, 30, 0);
        const int tank_1 = b.add_block(el(706), 37, 32, 0);
        m_tank_divider = b.add_block(el(300), 39, 30, 2);
        m_late_tank_divider = b.add_block(el(300), 39, 32, 2);
        // The parent link is what ties a divider at x = 39 to its tank at x = 37. With two tanks,
        // the first half is tank_0 alone, so the divider under tank_1 is the failing case.
        b.set_block_parent(m_tank_divider, tank_0);
        b.set_block_parent(m_late_tank_divider, tank_1);
        m_tanks = {tank_0, tank_1};
        std::string error;
        auto description = b.build(&error);
        // ASSERT leaves SetUp at once when the die cannot be built, so a null description is never
        // installed.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        set_device(55);
        DTM_TEST_TREE_BUILDER tree;
        // Factors for body-bias scaling: entry 822 is 0.5 and entry 823 is 2.0. Being reciprocal,
        // they bring a delay back to its start, as in 100 to 50 and back to 100.
        tree.at({}).float_value(822, {674}, 0.5).float_value(823, {674}, 2.0);
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
    }
    // The installed die, the device, the timing tree and the switches are global, so they are
    // reset here. A switch left on would change the managers that later tests build.
    void TearDown() override
    {
        cfg_test_clear_overrides();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // Builds a fresh device of the given family and makes it current; the die from SetUp stays
    // installed. Tests call it again midway to change family, and each gid keeps the same
    // coordinates, so tree nodes made earlier remain usable.
    void set_device(int family)
    {
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(gorse_info_manager_fam(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        d.create_die_info();
        auto site = [&d](unsigned gid, int x, int y, int sub = 0, int element = 300) {
            // The defaults, sub-location 0 and element type 300, serve most sites. Only SUB_3 and
            // the two listed clocks, 311 and 313, pass something else.
            d.add_die_site(gid, el(element), "S" + std::to_string(gid),
                           {{DEV_LOCATION_X, x}, {DEV_LOCATION_Y, y}, {DEV_LOCATION_INDEX, sub}});
        };
        site(INFO_INTERIOR, 20, 20);
        site(LEFT_MIDDLE, 0, 20);
        site(BOTTOM, 20, 0);
        site(LEFT_LOW, 0, 5);
        site(INFO_CORNER, 0, 0);
        site(NORTH_EAST, 35, 35);
        site(EAST, 35, 20);
        site(SOUTH, 20, 5);
        site(SUB_3, 12, 12, 3);
        site(GLOBAL_BUF, 5, 5);
        site(GLOBAL_BUF + 1, 5, 5, 0, 617);
        site(QUAD_BUF, 35, 5);
        site(QUAD_BUF + 1, 35, 5, 0, 618);
        site(IN_RAM, 25, 25);
        site(OUTSIDE_RAM, 26, 25);
        site(PLL_MIDDLE_LEFT, 0, 16);
        // One site for each row of the 40-row grid at x = 39, with gids 400 to 439. Rows without a
        // transceiver block also get a site, so tests can ask for the channel of a row that has
        // none.
        for (int y = 0; y < 40; ++y)
            site(ROW_BASE + static_cast<unsigned>(y), 39, y);
        // Holds one row per entry of m_rx_pma, in the order SetUp appended them. The loop runs to
        // m_rx_pma.size(), so a seventh block without a seventh row here would read past the
        // array.
        int y_of_block[] = {2, 4, 20, 22, 24, 26};
        for (std::size_t i = 0; i < m_rx_pma.size(); ++i)
            site(static_cast<unsigned>(m_rx_pma[i]), 39, y_of_block[i]);
        site(static_cast<unsigned>(m_cmu), 39, 6);
        site(static_cast<unsigned>(m_tanks[0]), 37, 30);
        site(static_cast<unsigned>(m_tanks[1]), 37, 32);
        site(static_cast<unsigned>(m_tank_divider), 39, 30);
        site(static_cast<unsigned>(m_late_tank_divider), 39, 32);
        dmgr_test_set_current_device(d.build());
    }

    // Inverts DTM_NODE::get_dtm_enum_for_index by trying -1 to 99 and returning the first index
    // that matches. Starting at -1 makes the "no index" answer readable as -1, while -2 means that
    // the enum matches nothing in that range.
    static int index_of(DTM_ENUM e)
    {
        for (int i = -1; i < 100; ++i)
            if (DTM_NODE::get_dtm_enum_for_index(i) == e)
                return i;
        return -2;
    }

    unsigned m_element = 0;
    std::vector<int> m_rx_pma;
    int m_cmu = 0;
    std::vector<int> m_tanks;
    int m_tank_divider = 0;
    int m_late_tank_divider = 0;
};

// Copies the flow enums into ints so that they compare directly with the number lists in the
// tables. The returned pointer is dereferenced unchecked, so the type must lie in 0 to 2688;
// values outside that are tested through get_flow_vector itself.
std::vector<int> flows_of(TIS_FAMILY_INFO_MANAGER& manager, int type)
{
    const std::vector<TIS_RC_FLOW_ENUM>* flows = manager.get_flow_vector(re(type));
    return std::vector<int>(flows->begin(), flows->end());
}

// Counts the types whose flow vector is the default {7, 6, 26}, over all 2689 valid types. The
// total catches a type gained or lost anywhere in the table, which the sampled cases would miss.
int default_count(TIS_FAMILY_INFO_MANAGER& manager)
{
    int count = 0;
    for (int type = 0; type < 2689; ++type)
        count += flows_of(manager, type) == std::vector<int>{7, 6, 26} ? 1 : 0;
    return count;
}
}  // namespace

TEST_F(GorseInfoManagers, FlowVectorsWithTheSwitchesOff)
{
    GORSE gorse;
    set_device(54);
    GGX ggx;
    // Of 2689 types, 2471 have the default for gorse, so 218 differ from it; for ggx it is 2421,
    // leaving 268. Giving one more type its own vector lowers the matching count by one.
    EXPECT_EQ(default_count(gorse), 2471);
    EXPECT_EQ(default_count(ggx), 2421);
    const struct
    {
        bool ggx;
        int type;
        std::vector<int> flows;
    } cases[] = {
        {false, 12, {1, 2, 3, 8, 24, 10}},  {false, 225, {25, 1, 2, 3, 8, 24, 16}},
        {false, 284, {1, 2, 3, 8, 24, 16}}, {false, 489, {25, 5, 1, 2, 3, 8, 24}},
        {false, 2033, {4}},                 {false, 389, {4, 20, 24}},
        {false, 306, {18, 24, 6}},          {false, 120, {7, 6, 26}},
        {false, 2688, {7, 6, 26}},          {false, 1909, {12, 13, 24}},
        {true, 225, {25, 1, 2, 3, 8, 24, 16, 27, 28}},
        {true, 194, {1, 2, 3, 8, 24}},      {true, 232, {5, 1, 2, 3, 8, 27, 15, 24}},
        {true, 306, {19, 24, 6}},           {true, 120, {5, 1, 2, 3, 8, 24}},
        {true, 301, {7, 6}},                {true, 305, {7, 6}},
        {true, 489, {25, 5, 1, 2, 3, 8, 24}}, {true, 1958, {4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.ggx ? "ggx " : "gorse ") << c.type);
        // The cast on one arm gives both arms of the conditional the common base type. Without it
        // the operands would be GGX and GORSE, which do not convert to each other.
        EXPECT_EQ(flows_of(c.ggx ? static_cast<TIS_FAMILY_INFO_MANAGER&>(ggx) : gorse, c.type), c.flows);
    }
    for (TIS_FAMILY_INFO_MANAGER* m : {static_cast<TIS_FAMILY_INFO_MANAGER*>(&gorse), static_cast<TIS_FAMILY_INFO_MANAGER*>(&ggx)})
    {
        // Checks both ends of the range: 2689 is the first value past the last type and -1 lies
        // below the first. Both must raise the same internal error.
        EXPECT_FATAL_INTERNAL_ERROR(m->get_flow_vector(re(2689)),
                                    "there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE", "TIS");
        EXPECT_FATAL_INTERNAL_ERROR(m->get_flow_vector(re(-1)),
                                    "there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE", "TIS");
    }
}

// Same managers with four switches on. For type 225 the trailing 16 disappears from both vectors,
// and for ggx 489 the 5 does. Type 301 changes from {7, 6} to a full list while 305 stays at {7,
// 6}.
TEST_F(GorseInfoManagers, FlowVectorsWithTheSwitchesOn)
{
    // The switches go on before the managers are built because the flow table is filled during
    // construction, as the trace test below shows by counting messages right after the
    // constructor.
    for (const char* key : {"tis_lump_labclk_delay_to_ff", "tis_enable_40nm_hseg_vseg_minmax",
                            "tis_fix_40nm_pclk_inversion", "tis_fix_40nm_mac_meab_mram_sec_input"})
        cfg_set_on(key, true);
    GORSE gorse;
    set_device(7);
    GGX ggx(7);
    EXPECT_EQ(flows_of(gorse, 225), (std::vector<int>{25, 1, 2, 3, 8, 24}));
    EXPECT_EQ(flows_of(gorse, 284), (std::vector<int>{1, 2, 3, 8, 24}));
    EXPECT_EQ(flows_of(gorse, 194), (std::vector<int>{1, 2, 3, 8, 24}));
    EXPECT_EQ(flows_of(ggx, 225), (std::vector<int>{25, 1, 2, 3, 8, 24, 27, 28}));
    EXPECT_EQ(flows_of(ggx, 207), (std::vector<int>{1, 2, 3, 9, 24}));
    EXPECT_EQ(flows_of(ggx, 489), (std::vector<int>{25, 1, 2, 3, 8, 24}));
    EXPECT_EQ(flows_of(ggx, 301), (std::vector<int>{25, 1, 2, 3, 8, 24}));
    EXPECT_EQ(flows_of(ggx, 304), (std::vector<int>{25, 1, 2, 3, 8, 24}));
    EXPECT_EQ(flows_of(ggx, 305), (std::vector<int>{7, 6}));
}

TEST_F(GorseInfoManagers, UnlistedTypesAreTracedWhenAsked)
{
    cfg_set_on("tis_output_no_flow_routing_elements", true);
    msg_test_set_debug_level(2);
    // Clearing just before the constructor leaves only messages from building this one manager to
    // be counted.
    msg_test_clear_messages();
    GORSE gorse;
    int traces = 0;
    for (const auto& m : msg_test_get_messages())
        traces += m.text.rfind("Get_flow_vec_table[re_type]tor defaults to set no delay on ", 0) == 0 ? 1 : 0;
    // The same number as default_count gives for gorse: one trace for each type that falls back to
    // the default vector. The two expectations move together when a type is added to the table.
    EXPECT_EQ(traces, 2471);
}

// The result is an index into the loads in insertion order. The steps build on each other: the
// driver type, valid marks and switch mode set in one step stay in force for the next.
TEST_F(GorseInfoManagers, DestinationLoads)
{
    GORSE gorse;
    set_device(54);
    GGX ggx;
    auto driver = node(INFO_INTERIOR, 191);
    auto leim_child = node(INFO_INTERIOR, 300, 12, -1, 9);  // sub-location 9: LEIM 2
    auto secondary_child = node(m_element, 300);      // no sub-location: its element's index 5
    TIS_ADVANCED_LOADING_INFO loads;
    auto add = [&loads](bool secondary, int switch_type, int leim, TIS_SWITCH_MODE_ENUM mode = TIS_SWITCH_OFF) {
        // Only the secondary flag, switch type, switch mode and LEIM number vary between loads;
        // the other arguments are fixed fillers.
        loads.create_and_insert_load(secondary, 0, 0, 0, gorse_info_manager_sw(switch_type), mode, 0.0, 0, 0, 0, 0, false, nullptr, leim,
                                     DTM_NODE_NONE, -1.0);
    };
    EXPECT_EQ(gorse.find_destination_load(driver.get(), leim_child.get(), &loads), -1);  // no loads

    // Indices after these calls: 0 is LEIM 1, 1 is secondary LEIM 5, 2 and 3 are both LEIM 2 with
    // switches 74 and 77. Loads 2 and 3 differ only in the switch, so the child's input port has
    // to decide between them.
    add(false, 74, 1);
    add(true, 74, 5);
    add(false, 74, 2);
    add(false, 77, 2);
    loads.set_driver_type(gorse_info_manager_sw(46));
    // Sub-location 9 selects LEIM 2 and port 12 goes with switch 74, which leaves load 2. Load 3
    // has the right LEIM, but its switch 77 goes with port 13.
    EXPECT_EQ(gorse.find_destination_load(driver.get(), leim_child.get(), &loads), 2);
    EXPECT_EQ(gorse.find_destination_load(driver.get(), secondary_child.get(), &loads), 1);
    // Sub-location 0 means LEIM 0, which no load carries, so the search falls through to the last
    // index, 3.
    auto unmatched = node(INFO_INTERIOR, 300, 13, -1, 0);
    EXPECT_EQ(gorse.find_destination_load(driver.get(), unmatched.get(), &loads), 3);  // none: the last

    // Outside the LEIM set: the first marked load that is switched off, else the last.
    loads.set_driver_type(gorse_info_manager_sw(48));  // LEIM for families 7, 45, 54; not for 55 with the switch off
    // No load is marked valid yet, so the fallback to the last one applies. The ggx manager treats
    // driver 48 as a LEIM driver and matches load 2 by LEIM and port instead.
    EXPECT_EQ(gorse.find_destination_load(driver.get(), leim_child.get(), &loads), 3);
    EXPECT_EQ(ggx.find_destination_load(driver.get(), leim_child.get(), &loads), 2);
    // Load 1 is marked but has mode 2, so it is passed over; load 2 is marked and still off, so
    // the answer moves from 3 to 2.
    loads.get_load(1)->m_is_valid = true;
    loads.get_load(1)->m_switch_mode = static_cast<TIS_SWITCH_MODE_ENUM>(2);
    loads.get_load(2)->m_is_valid = true;
    EXPECT_EQ(gorse.find_destination_load(driver.get(), leim_child.get(), &loads), 2);

    // A secondary load that is switched on is a broken invariant.
    loads.set_driver_type(gorse_info_manager_sw(5));
    // Relies on the mode 2 given to load 1 above. The secondary child leads to that load through
    // LEIM index 5, and the match then finds it switched on.
    EXPECT_FATAL_INTERNAL_ERROR(gorse.find_destination_load(driver.get(), secondary_child.get(), &loads),
                                "load_ptr->m_switch_mode == TIS_SWITCH_OFF", "TIS");
    // With no sub-location the LEIM must come from the routing element of the gid. Gid 300 is a
    // plain site and not the element added in SetUp, so the lookup finds nothing.
    auto unrouted = node(INFO_INTERIOR, 300);
    EXPECT_FATAL_INTERNAL_ERROR(ggx.find_destination_load(driver.get(), unrouted.get(), &loads), "route_element != 0",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(gorse.find_destination_load(driver.get(), leim_child.get(), nullptr),
                                "node_loading_info != 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(gorse.find_destination_load(nullptr, leim_child.get(), &loads), "node != 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(gorse.find_destination_load(driver.get(), nullptr, &loads), "child != 0", "TIS");
}

TEST_F(GorseInfoManagers, LeimAndInputPortMatching)
{
    GORSE gorse;
    const struct
    {
        // A match needs both halves. The sub-location must belong to the LEIM, in line with four
        // per LEIM: 9 / 4 = 2 matches LEIM 2, 12 / 4 = 3 does not, and 3 and 4 fall on either side
        // of a boundary. The port must also be the one paired with the switch, and the pairs are
        // not in rising order: 86 goes with 15 and 87 with 14.
        int leim, sub_location, switch_type, port;
        bool match;
    } cases[] = {
        {2, 9, 74, 12, true},  {2, 12, 74, 12, false}, {2, 9, 74, 13, false}, {0, 3, 77, 13, true},
        {1, 4, 86, 15, true},  {1, 4, 87, 14, true},   {1, 4, 88, 32, true},  {1, 4, 89, 17, false},
        {1, 4, 90, 17, true},  {1, 4, 91, 16, false},  {1, 4, 46, 12, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.switch_type << " " << c.port);
        EXPECT_EQ(gorse.are_leim_and_input_port_matching(c.leim, c.sub_location, gorse_info_manager_sw(c.switch_type), in(c.port)),
                  c.match);
    }
}

// The two managers number the same column differently. Family 55 gives row 6, the CMU block, no
// channel, so row 20 is channel 2. Family 45 counts row 6 as channel 2, gives rows 8 and 10 both
// channel 3, and so puts row 20 at channel 4.
TEST_F(GorseInfoManagers, ChannelNumbers)
{
    const struct
    {
        int family;
        int y;
        int channel;
    } cases[] = {
        {55, 2, 0}, {55, 4, 1}, {55, 6, -1}, {55, 20, 2}, {55, 22, 3}, {55, 24, -1}, {55, 26, 4}, {55, 3, -1},
        {45, 2, 0}, {45, 4, 1}, {45, 6, 2},  {45, 8, 3},  {45, 10, 3}, {45, 11, -1}, {45, 20, 4}, {45, 26, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.family << " y " << c.y);
        // The device is replaced for each case and the manager is built afterwards as a temporary,
        // so no state carries over between families.
        set_device(c.family);
        const unsigned gid = ROW_BASE + static_cast<unsigned>(c.y);
        if (c.family == 55)
            EXPECT_EQ(GORSE().get_hssi_channel_num(gid), c.channel);
        else
            EXPECT_EQ(GGX(c.family).get_hssi_channel_num(gid), c.channel);
    }
}

TEST_F(GorseInfoManagers, GorseIcTableIndices)
{
    GORSE gorse;
    struct CASE
    {
        unsigned node_gid;
        int node_type;
        unsigned child_gid;
        int child_type;
        int iterm;
        int index;
    };
    // The index depends on the pair of types as well as on position. A 259 child at LEFT_LOW gives
    // 2 under type 215, 0 under 436 and none under 37. Under 216 and 431 a child at SUB_3 gives
    // its sub-location, 3. An index of -1 means that the pair has no entry.
    const CASE cases[] = {
        {INFO_INTERIOR, 215, BOTTOM, 259, -1, 1},       {INFO_INTERIOR, 215, LEFT_MIDDLE, 259, -1, 0},
        {INFO_INTERIOR, 215, LEFT_LOW, 259, -1, 2},     {INFO_INTERIOR, 436, LEFT_LOW, 259, -1, 0},
        {INFO_INTERIOR, 37, LEFT_LOW, 259, -1, -1},     {INFO_INTERIOR, 493, BOTTOM, 260, -1, 1},
        {INFO_INTERIOR, 216, SUB_3, 429, -1, 3},        {INFO_INTERIOR, 448, GLOBAL_BUF, 429, -1, 0},
        {INFO_INTERIOR, 448, QUAD_BUF, 429, -1, 1},     {INFO_INTERIOR, 448, INFO_INTERIOR, 429, -1, -1},
        {INFO_INTERIOR, 448, INFO_INTERIOR, 497, -1, 0},     {BOTTOM, 37, GLOBAL_BUF, 429, -1, 0},
        {LEFT_MIDDLE, 37, QUAD_BUF, 429, -1, 3},   {LEFT_LOW, 37, GLOBAL_BUF, 429, -1, 2},
        {LEFT_LOW, 493, INFO_INTERIOR, 497, -1, 5},     {LEFT_LOW, 37, INFO_INTERIOR, 429, -1, 4},
        {BOTTOM, 215, INFO_INTERIOR, 449, -1, 1},       {INFO_CORNER, 215, INFO_INTERIOR, 449, -1, 0},
        {INFO_INTERIOR, 431, SUB_3, 494, -1, 3},        {INFO_INTERIOR, 486, NORTH_EAST, 488, -1, 2},
        {INFO_INTERIOR, 495, SOUTH, 488, -1, 1},        {INFO_INTERIOR, 999, INFO_INTERIOR, 259, -1, -1},
        {ROW_BASE + 2, 1922, ROW_BASE + 4, 1930, 481, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.child_type << " under " << c.node_type << " at " << c.child_gid);
        auto n = node(c.node_gid, c.node_type);
        auto child = node(c.child_gid, c.child_type, c.iterm);
        EXPECT_EQ(index_of(gorse.get_ic_table_index_between_nodes(nullptr, nullptr, n.get(), child.get())), c.index);
    }

    // Transceiver rows read the root's channel; without a root there is no index.
    auto root = node(ROW_BASE + 22, 552);  // channel 3: group 0, iqtxrx 0
    auto tx = node(ROW_BASE + 20, 552);    // channel 2: iqtxrx 0
    auto rx = node(ROW_BASE + 26, 552);    // channel 4: iqtxrx 1
    auto line = node(ROW_BASE + 2, 560);
    EXPECT_EQ(index_of(gorse.get_ic_table_index_between_nodes(root.get(), nullptr, line.get(), rx.get())), 0);
    EXPECT_EQ(index_of(gorse.get_ic_table_index_between_nodes(nullptr, nullptr, line.get(), rx.get())), -1);
    // Inter-quad: q = 2 (4 / 2) - 1 = 3; root iqtxrx 0, min(0, 1) = 0.
    EXPECT_EQ(index_of(gorse.get_ic_table_index_between_nodes(root.get(), nullptr, tx.get(), rx.get())), 0);
    // The two ends must lie in neighbouring iqtxrx groups. Channels 2 and 4 are in groups 0 and 1,
    // a distance of 1, while a node paired with itself has distance 0.
    EXPECT_FATAL_INTERNAL_ERROR(gorse.get_ic_table_index_between_nodes(root.get(), nullptr, tx.get(), tx.get()),
                                "std::abs(src_iqtxrx_num-dst_iqtxrx_num) == 1", "TIS");

    // Clock divider: p = 2 (exactly channel 2) or p mod 6 = 3.
    auto divider = [&](int node_y, int child_y) {
        // The first row gives the divider's channel c and the second the transmitter's channel p,
        // both found through the channel numbering. For divider(2, 20), row 2 is channel 0 and row
        // 20 is channel 2, which gives index 40.
        auto n = node(ROW_BASE + static_cast<unsigned>(node_y), 1922);
        auto child = node(ROW_BASE + static_cast<unsigned>(child_y), 1930, 788);
        return index_of(gorse.get_ic_table_index_between_nodes(nullptr, nullptr, n.get(), child.get()));
    };
    EXPECT_EQ(divider(2, 20), 2 + 38);   // p = 2, c = 0 < p
    EXPECT_EQ(divider(26, 20), 2 + 18);  // p = 2, c = 4 > p
    EXPECT_EQ(divider(2, 22), 3 + 18);   // p = 3, c = 0
    EXPECT_EQ(divider(26, 22), 1 + 38);  // p = 3 < c = 4
    EXPECT_EQ(divider(2, 4), -1);        // p = 1
    EXPECT_EQ(divider(20, 20), -1);      // p = c
    // Row 3 has no transceiver block and so no channel. It is used once as the child and once as
    // the divider, because each side has its own check.
    EXPECT_FATAL_INTERNAL_ERROR(divider(2, 3), "tx_pma_channel != -1", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(divider(3, 20), "clock_divider_channel != -1", "TIS");

    // A divider in an LC tank: the tank's row among the first half of the tanks names the channel
    // (6 i + 5 for a group not above the tank's); a tank beyond that half is a broken invariant.
    auto tank_divider = node(static_cast<unsigned>(m_tank_divider), 1922);
    auto late_divider = node(static_cast<unsigned>(m_late_tank_divider), 1922);
    auto tx_pma = node(ROW_BASE + 26, 1930, 788);  // channel 4, group 0
    EXPECT_EQ(index_of(gorse.get_ic_table_index_between_nodes(nullptr, nullptr, tank_divider.get(), tx_pma.get())),
              1);
    EXPECT_FATAL_INTERNAL_ERROR(
        gorse.get_ic_table_index_between_nodes(nullptr, nullptr, late_divider.get(), tx_pma.get()),
        "clock_divider_channel != -1", "TIS");
}

TEST_F(GorseInfoManagers, GgxIcTableIndices)
{
    // The device changes to family 54 before the manager is built; SetUp left family 55 current.
    set_device(54);
    GGX ggx;
    struct CASE
    {
        unsigned node_gid;
        int node_type;
        unsigned child_gid;
        int child_type;
        int iterm;
        int index;
    };
    // For nodes of type 232 the edge decides: left gives 1, bottom gives 0, and the corner, which
    // is on both, gives none. Under type 225 the child's input port decides, and for port 40 so
    // does the place: 1 outside the RAM block and 4 inside it.
    const CASE cases[] = {
        {LEFT_MIDDLE, 232, INFO_INTERIOR, 194, -1, 1},  {BOTTOM, 232, INFO_INTERIOR, 207, -1, 0},
        {INFO_CORNER, 232, INFO_INTERIOR, 203, -1, -1},      {INFO_INTERIOR, 2031, INFO_INTERIOR, 231, -1, -1},
        {INFO_CORNER, 37, INFO_INTERIOR, 282, -1, 0},        {INFO_INTERIOR, 37, INFO_INTERIOR, 283, -1, 1},
        {INFO_INTERIOR, 215, GLOBAL_BUF, 429, -1, 0},   {INFO_INTERIOR, 216, QUAD_BUF, 429, -1, 9},
        {INFO_INTERIOR, 215, INFO_INTERIOR, 429, -1, -1},    {INFO_INTERIOR, 215, NORTH_EAST, 497, -1, 8},
        {INFO_INTERIOR, 512, INFO_INTERIOR, 449, -1, 0},     {BOTTOM, 547, INFO_INTERIOR, 2029, -1, 1},
        {INFO_INTERIOR, 225, INFO_INTERIOR, 1937, 6, 1},     {INFO_INTERIOR, 225, INFO_INTERIOR, 2009, 8, 2},
        {INFO_INTERIOR, 225, INFO_INTERIOR, 1948, 9, -1},    {INFO_INTERIOR, 225, OUTSIDE_RAM, 1941, 40, 1},
        {INFO_INTERIOR, 225, IN_RAM, 1941, 40, 4},      {INFO_INTERIOR, 225, IN_RAM, 2014, 35, 3},
        {INFO_INTERIOR, 225, IN_RAM, 1986, 45, -1},     {INFO_INTERIOR, 1927, INFO_INTERIOR, 566, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.child_type << " under " << c.node_type << " at " << c.child_gid);
        auto n = node(c.node_gid, c.node_type);
        auto child = node(c.child_gid, c.child_type, c.iterm);
        EXPECT_EQ(index_of(ggx.get_ic_table_index_between_nodes(nullptr, nullptr, n.get(), child.get())), c.index);
    }
    // Checked apart from the table because this child needs an output port, for which the table
    // has no column.
    auto io_clock = node(INFO_INTERIOR, 566, -1, 398);
    auto mux = node(INFO_INTERIOR, 1922);
    EXPECT_EQ(index_of(ggx.get_ic_table_index_between_nodes(nullptr, nullptr, mux.get(), io_clock.get())), 0);

    // PLL-corner rule: corner + 10 side; a PLL that lies in no corner prints and gives -1.
    msg_test_set_debug_level(2);
    // The pin is passed as the parent and supplies the side; the PLL supplies the corner. A left
    // pin with the PLL at (0, 0) gives 0 + 10 * 0 = 0, and an east pin with the PLL at (35, 35)
    // gives 2 + 10 * 2 = 22.
    auto pin = node(LEFT_MIDDLE, 215);
    auto clock_in = node(INFO_INTERIOR, 437);
    auto corner_pll = node(INFO_CORNER, 259);
    EXPECT_EQ(index_of(ggx.get_ic_table_index_between_nodes(nullptr, pin.get(), clock_in.get(), corner_pll.get())), 0);
    auto east_pin = node(EAST, 215);
    auto north_east_pll = node(NORTH_EAST, 259);
    EXPECT_EQ(index_of(ggx.get_ic_table_index_between_nodes(nullptr, east_pin.get(), clock_in.get(),
                                                            north_east_pll.get())),
              2 + 20);
    msg_test_clear_messages();
    // At y = 16 the PLL lies between the limits 10 and 30, so it is in neither the low nor the
    // high zone. The messages were cleared just before, so a match must come from this call.
    auto middle_pll = node(PLL_MIDDLE_LEFT, 259);
    EXPECT_EQ(index_of(ggx.get_ic_table_index_between_nodes(nullptr, pin.get(), clock_in.get(), middle_pll.get())),
              -1);
    bool printed = false;
    for (const auto& m : msg_test_get_messages())
        printed = printed || m.text == "Cannot figure out which corner this PLL is at: x=0, y=16, max_x=40, max_y=40";
    EXPECT_TRUE(printed);

    // Rows by quads: 4 quads, halved to 2 on family 54, whole on family 45.
    auto root = node(ROW_BASE + 2, 552);  // channel 0
    auto row = node(INFO_INTERIOR, 390);
    for (int family : {54, 45})
    {
        SCOPED_TRACE(family);
        set_device(family);
        GGX manager(family);
        const int quads = family == 45 ? 4 : 2;
        auto top = node(NORTH_EAST, 557);
        auto bottom = node(SOUTH, 557);
        auto middle = node(INFO_INTERIOR, 557);
        // The child's row selects the band: y = 35 adds one times the quad count, y = 5 twice and
        // y = 20 nothing. With the root at channel 0 this gives 2, 4 and 0 for family 54, and 4, 8
        // and 0 for family 45.
        EXPECT_EQ(index_of(manager.get_ic_table_index_between_nodes(root.get(), nullptr, row.get(), top.get())), quads);
        EXPECT_EQ(index_of(manager.get_ic_table_index_between_nodes(root.get(), nullptr, row.get(), bottom.get())),
                  2 * quads);
        EXPECT_EQ(index_of(manager.get_ic_table_index_between_nodes(root.get(), nullptr, row.get(), middle.get())), 0);
    }
    // The mapping is 396 + index for 0 to 87, so 87 gives 483. The values just outside, 88 and -1,
    // both give 0.
    EXPECT_EQ(GGX::wiv_get_dtm_enum_for_index(87), static_cast<DTM_ENUM>(483));
    EXPECT_EQ(GGX::wiv_get_dtm_enum_for_index(0), static_cast<DTM_ENUM>(396));
    EXPECT_EQ(GGX::wiv_get_dtm_enum_for_index(88), static_cast<DTM_ENUM>(0));
    EXPECT_EQ(GGX::wiv_get_dtm_enum_for_index(-1), static_cast<DTM_ENUM>(0));
}

TEST_F(GorseInfoManagers, GgxClockDividerAndCornerQclkSwitch)
{
    // Set before the manager is constructed, as in the flow-vector test with switches on.
    cfg_set_on("tis_fix_40nm_corner_qclk", true);
    set_device(54);
    GGX ggx;
    auto divider = [&](int node_y, int child_y) {
        auto n = node(ROW_BASE + static_cast<unsigned>(node_y), 1922);
        auto child = node(ROW_BASE + static_cast<unsigned>(child_y), 1930, 481);
        // Returns the raw enum instead of going through index_of, because these results use the
        // 396-based mapping and index_of inverts a different one.
        return static_cast<int>(ggx.get_ic_table_index_between_nodes(nullptr, nullptr, n.get(), child.get()));
    };
    // By the divider's channel c mod 6, mapped through 396 + index.
    EXPECT_EQ(divider(22, 2), 396 + 3 + 37);  // c = 3, p = 0 < c
    EXPECT_EQ(divider(20, 26), 396 + 2 + 37);  // c = 2, p = 4 > c
    EXPECT_EQ(divider(2, 26), 0);              // c = 0: no index
}

TEST_F(GorseInfoManagers, SidesDriversAndFixedAnswers)
{
    GORSE gorse;
    set_device(54);
    GGX ggx;
    const struct
    {
        unsigned gid;
        int side;
    } sides[] = {{INFO_CORNER, 46}, {LEFT_MIDDLE, 46}, {BOTTOM, 47}, {INFO_INTERIOR, 0}, {ROW_BASE + 20, 46}};
    for (const auto& s : sides)
    {
        auto n = node(s.gid, 300);
        EXPECT_EQ(ggx.get_dtm_node_enum_from_node(n.get()), static_cast<DTM_NODE_ENUM>(s.side)) << s.gid;
        EXPECT_EQ(gorse.get_dtm_node_enum_from_node(n.get()), DTM_NODE_NONE);
    }

    const struct
    {
        int type;
        int gorse;
        // A value of -1 is not a driver type but a marker for "same answer as the base class".
        // Type 120 therefore expects the base answer from gorse and 124 from ggx.
        int ggx;
    } drivers[] = {{427, 24, 24}, {2006, 0, 0}, {1916, -1, 0}, {120, -1, 124}, {575, -1, 124}, {0, -1, -1}};
    for (const auto& d : drivers)
    {
        SCOPED_TRACE(d.type);
        const int base = static_cast<int>(gorse.base_driver(d.type));
        EXPECT_EQ(gorse.get_default_driver_type(re(d.type), re(0), in(0)), gorse_info_manager_sw(d.gorse < 0 ? base : d.gorse));
        EXPECT_EQ(ggx.get_default_driver_type(re(d.type), re(0), in(0)), gorse_info_manager_sw(d.ggx < 0 ? base : d.ggx));
    }

    EXPECT_EQ(gorse.get_dtm_node_enum_from_cdb_re_type(re(2015)), static_cast<DTM_NODE_ENUM>(96));
    EXPECT_EQ(gorse.get_dtm_node_enum_from_cdb_re_type(re(1999)), static_cast<DTM_NODE_ENUM>(97));
    EXPECT_EQ(ggx.get_dtm_node_enum_from_cdb_re_type(re(1949)), static_cast<DTM_NODE_ENUM>(96));
    EXPECT_EQ(ggx.get_dtm_node_enum_from_cdb_re_type(re(1947)), static_cast<DTM_NODE_ENUM>(97));
    EXPECT_THROW(gorse.get_dtm_node_enum_from_cdb_re_type(re(1946)), MSG_FATAL_INTERNAL_ERROR);

    // The call returns a new vector that the caller owns, so the unique_ptr takes it and each
    // reset frees the one before. Both types matter to the result, and the comparison includes the
    // order of the switches.
    std::unique_ptr<std::vector<DEV_ROUTING_SWITCH_ENUM>> list(gorse.get_switch_type_vector_for_re_type(re(488), re(489)));
    EXPECT_EQ(*list, (std::vector<DEV_ROUTING_SWITCH_ENUM>{gorse_info_manager_sw(361), gorse_info_manager_sw(362), gorse_info_manager_sw(363), gorse_info_manager_sw(287)}));
    list.reset(ggx.get_switch_type_vector_for_re_type(re(488), re(12)));
    EXPECT_TRUE(list->empty());
    list.reset(gorse.get_switch_type_vector_for_re_type(re(220), re(0)));
    EXPECT_EQ(*list, (std::vector<DEV_ROUTING_SWITCH_ENUM>{gorse_info_manager_sw(306), gorse_info_manager_sw(309)}));
    list.reset(gorse.get_switch_type_vector_for_re_type(re(100), re(0)));
    EXPECT_TRUE(list->empty());

    EXPECT_EQ(gorse.get_num_fake_parasitic_wires(re(203)), 2);
    EXPECT_EQ(ggx.get_num_fake_parasitic_wires(re(194)), 1);
    EXPECT_EQ(gorse.get_num_fake_parasitic_wires(re(209)), 4);
    EXPECT_EQ(gorse.get_num_fake_parasitic_wires(re(207)), 0);
    EXPECT_EQ(gorse.get_max_num_equivalent_sclk_loads(), 6);
    EXPECT_TRUE(ggx.does_it_support_statistical_local_variation());

    DTM_ENUM e1 = static_cast<DTM_ENUM>(0), e2 = static_cast<DTM_ENUM>(0);
    DTM_NODE_ENUM e3 = DTM_NODE_NONE;
    // The three enums are output parameters. The number passed, 3, comes back as the node enum,
    // and the output port selects the first enum: 538 for port 8 and 537 for port 11, with 534 as
    // the second in both cases.
    gorse.load_constant_atom_oterm_delay_dtm_enums(re(46), out(8), 3, &e1, &e2, &e3);
    EXPECT_EQ(e1, static_cast<DTM_ENUM>(538));
    EXPECT_EQ(e2, static_cast<DTM_ENUM>(534));
    EXPECT_EQ(e3, static_cast<DTM_NODE_ENUM>(3));
    gorse.load_constant_atom_oterm_delay_dtm_enums(re(46), out(11), -3, &e1, &e2, &e3);
    EXPECT_EQ(e1, static_cast<DTM_ENUM>(537));
    EXPECT_EQ(e2, static_cast<DTM_ENUM>(534));

    TIS_ADVANCED_LOADING_INFO loads;
    for (int type : {287, 74, 287})
        loads.create_and_insert_load(false, 0, 0, 0, gorse_info_manager_sw(type), TIS_SWITCH_OFF, 0.0, 0, 0, 0, 0, false, nullptr, 0,
                                     DTM_NODE_NONE, -1.0);
    // Goes first on the shared loads because it must change nothing. The ggx call after it
    // rewrites both 287 entries to 361 and leaves the 74 between them alone.
    gorse.optionally_modify_loads(re(488), &loads);
    EXPECT_EQ(loads.get_load(0)->m_switch_type, gorse_info_manager_sw(287));
    ggx.optionally_modify_loads(re(489), &loads);
    EXPECT_EQ(loads.get_load(0)->m_switch_type, gorse_info_manager_sw(361));
    EXPECT_EQ(loads.get_load(1)->m_switch_type, gorse_info_manager_sw(74));
    EXPECT_EQ(loads.get_load(2)->m_switch_type, gorse_info_manager_sw(361));

    DYGR_ROUTE_BLOCK_INTERFACE_NODE leim;
    leim.m_sub_location = 7;
    EXPECT_EQ(gorse.get_leim_sub_loc(&leim), 7);
    EXPECT_EQ(gorse.get_sec_leim_index(&leim), 0);
    // Once a name is set it takes precedence over m_sub_location: 12 is read from the name
    // although the field still holds 7, and the secondary index becomes 1 instead of 0.
    leim.m_name = "12LEIMB";
    EXPECT_EQ(ggx.get_leim_sub_loc(&leim), 12);
    EXPECT_EQ(ggx.get_sec_leim_index(&leim), 1);
}

TEST_F(GorseInfoManagers, BodyBiasScaling)
{
    // Families other than 32 and 33 keep their delays.
    GORSE gorse;
    auto low = node(INFO_INTERIOR, 300);
    low->set_power_state(static_cast<DTM_NODE_ENUM>(162));
    // Both delays are passed by reference and scaled in place, so each later expectation starts
    // from the value that the previous call left.
    float rise = 100.0f, fall = 200.0f;
    gorse.modify_delay_based_on_vbb_settings(low.get(), nullptr, rise, fall);
    EXPECT_EQ(rise, 100.0f);
    EXPECT_EQ(fall, 200.0f);

    set_device(32);
    GORSE scaled(32);
    // State 162 without a parent applies factor 0.5, so 100 and 200 become 50 and 100.
    scaled.modify_delay_based_on_vbb_settings(low.get(), nullptr, rise, fall);
    EXPECT_EQ(rise, 50.0f);
    EXPECT_EQ(fall, 100.0f);
    auto high = node(INFO_INTERIOR, 300);
    high->set_power_state(static_cast<DTM_NODE_ENUM>(161));
    // A node in state 161 under a parent in state 162 applies the 2.0 factor, which restores 100
    // and 200. The calls after it show that a 161 node under a 161 parent, or under none, is not
    // scaled.
    scaled.modify_delay_based_on_vbb_settings(high.get(), low.get(), rise, fall);
    EXPECT_EQ(rise, 100.0f);
    EXPECT_EQ(fall, 200.0f);
    scaled.modify_delay_based_on_vbb_settings(high.get(), high.get(), rise, fall);  // no change
    scaled.modify_delay_based_on_vbb_settings(high.get(), nullptr, rise, fall);
    EXPECT_EQ(rise, 100.0f);
    // A node whose power state was never set is refused, whether it is the node itself or its
    // parent.
    auto none = node(INFO_INTERIOR, 300);
    EXPECT_FATAL_INTERNAL_ERROR(scaled.modify_delay_based_on_vbb_settings(none.get(), nullptr, rise, fall),
                                "power_state_of_node != DTM_NODE_NONE", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(scaled.modify_delay_based_on_vbb_settings(high.get(), none.get(), rise, fall),
                                "power_state_of_parent != DTM_NODE_NONE", "TIS");
}

TEST_F(GorseInfoManagers, BodyBiasFactorsThatHoldNoValue)
{
    const struct
    {
        // Each value is a marker for "no value" and has its own check. The expected text tells
        // which of the two fired, so a factor caught by the wrong check fails the test.
        double value;
        const char* text;
    } cases[] = {
        {-123456789.9, "scaling_factor_for_low_power_routing != DTM_ILLEGAL_FLOAT"},
        {-2147483647.0, "scaling_factor_for_low_power_routing != DTM_ILLEGAL_DELAY"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        DTM_TEST_TREE_BUILDER tree;
        // Only entry 822 is given, since a low-power node without a parent needs no other factor.
        // This tree replaces the one from SetUp and is installed before the manager is built.
        tree.at({}).float_value(822, {674}, c.value);
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
        set_device(33);
        GORSE scaled(33);
        auto low = node(INFO_INTERIOR, 300);
        low->set_power_state(static_cast<DTM_NODE_ENUM>(162));
        float rise = 1.0f, fall = 1.0f;
        EXPECT_FATAL_INTERNAL_ERROR(scaled.modify_delay_based_on_vbb_settings(low.get(), nullptr, rise, fall), c.text,
                                    "TIS");
    }
}
