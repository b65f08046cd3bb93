// Family information manager base: wires and switches, fan-outs, LAB-line loads, waveforms, edge
// rates, back-bias speeds, timing-model paths and PLL positions, on a small synthetic die.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_pwr_tile_setting_info.h"
#include "cdb_re_netlist.h"
#include "cfg_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "nlspc.h"
#include "tis_advanced_loading_info.h"
#include "tis_family_info_manager.h"
#include "tis_re_delay_tree.h"
#include "tis_test_enums.h"

namespace
{
// The device built by build_device and the manager under test must carry the same family number.
// Tests that need another family rebuild the device first and then construct a manager with that
// family.
constexpr DEV_FAMILY_ENUM FIM_FAMILY = static_cast<DEV_FAMILY_ENUM>(14);

// Element kinds of the die and the routing-element types their descriptions give.
constexpr DEV_ELEMENT_ENUM FIM_WIRE = static_cast<DEV_ELEMENT_ENUM>(100);       // RE type 214
constexpr DEV_ELEMENT_ENUM NEG_WIRE = static_cast<DEV_ELEMENT_ENUM>(101);   // RE type 47
constexpr DEV_ELEMENT_ENUM LE_BUFFER = static_cast<DEV_ELEMENT_ENUM>(102);  // RE type 46
constexpr DEV_ELEMENT_ENUM LOCAL_LINE = DEV_ELEMENT_LOCAL;                  // RE type 12

DEV_ROUTING_SWITCH_ENUM sw(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}
DTM_NODE_ENUM fim_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
// Bit 31 is set on the gids handed to the manager, while the die builder and get_fanout_gid use
// plain gids. Expected fan-out gids are therefore compared without this bit.
constexpr unsigned FIM_TOP = 0x80000000u;

// The family slots the base leaves to a family, answered from the test's data.
class TEST_MANAGER : public TIS_FAMILY_INFO_MANAGER
{
public:
    // Every manager of this class reads the slow timing model, so build_tree installs its tree
    // under that model. The final true asks for the routing data; NO_ROUTING below passes false to
    // show the difference.
    TEST_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip)
        : TIS_FAMILY_INFO_MANAGER(family, chip, DAT_TIMING_MODEL_SLOW, true)
    {
    }
    using TIS_FAMILY_INFO_MANAGER::convert_tile_setting_to_dtm_node_enum;
    using TIS_FAMILY_INFO_MANAGER::get_default_driver_type;
    using TIS_FAMILY_INFO_MANAGER::get_dtm_enum_for_route_element;
    using TIS_FAMILY_INFO_MANAGER::get_dtm_node_for_re_type;
    using TIS_FAMILY_INFO_MANAGER::get_leim_description_string;
    using TIS_FAMILY_INFO_MANAGER::get_pll_index;
    using TIS_FAMILY_INFO_MANAGER::get_pll_type_enum;
    // Exposes the member that records whether the redundancy switch was consulted at all, which a
    // fan-out count alone could not tell apart from a switch that was read as off.
    bool redundancy_read() const { return m_redundancy_option_read; }

    // The answer ignores the routing-element type, so a test steers the destination block by
    // assigning dst_enum. DTM_MT_LCELL_COMB leads to paths starting at 96, DTM_MT_LCELL_FF to
    // paths starting at 97.
    DTM_NODE_ENUM get_dtm_node_enum_from_cdb_re_type(CDB_RE_TYPE) override { return dst_enum; }
    // LEIM nodes with a negative sub-location are secondary; their index is 70 + the x offset.
    int get_leim_sub_loc(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node) override { return node->get_sub_location(); }
    // The offset of 70 keeps secondary indices apart from the small sub-locations of primary
    // LEIMs. An x offset of 2 gives 72, which the secondary-load test looks for.
    int get_sec_leim_index(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node) override { return 70 + node->get_x_offset(); }
    // Only the first enumeration depends on the element index: index 3 gives 903, index 0 gives
    // 900. The delay test stores its value under 903 alone, so a wrong index finds nothing.
    void load_constant_atom_oterm_delay_dtm_enums(CDB_RE_TYPE, DB_OUTPUT_PORT_TYPE, int element_index, DTM_ENUM* e1,
                                                  DTM_ENUM* e2, DTM_NODE_ENUM* e3) override
    {
        *e1 = static_cast<DTM_ENUM>(900 + element_index);
        *e2 = static_cast<DTM_ENUM>(800);
        *e3 = fim_ne(700);
    }

    // Public and writable so that a test can change the block between two lookups on one manager.
    // A test that switches it must set it back before it goes on with combinational paths.
    DTM_NODE_ENUM dst_enum = DTM_MT_LCELL_COMB;
};

// Stands in for a delay-tree node where the manager needs just a gid, the local flag and a LEIM
// index. Those three come from the constructor; the other overrides return fixed neutral answers.
class TEST_TREE_NODE : public TIS_RE_DELAY_TREE_NODE
{
public:
    TEST_TREE_NODE(unsigned gid, bool local, int leim) : m_gid(gid), m_local(local), m_leim(leim) {}
    unsigned get_gid() const override { return m_gid; }
    bool is_local() const override { return m_local; }
    int get_leim_idx() const override { return m_leim; }
    // A lone node: no tree around it.
    TIS_RE_DELAY_TREE_NODE* get_first_child() override { return nullptr; }
    TIS_RE_DELAY_TREE_NODE* get_next_sibling() override { return nullptr; }
    CDB_RE_TYPE get_re_type() const override { return CDB_RE_TYPE(0); }
    bool is_src() const override { return false; }
    bool is_dest() const override { return false; }
    void set_is_fdim(bool) override {}
    bool equal_node(TIS_RE_DELAY_TREE_NODE*, bool, std::ostream&) override { return false; }
    int compare_node(TIS_RE_DELAY_TREE_NODE*) override { return 0; }

private:
    unsigned m_gid;
    bool m_local;
    int m_leim;
};

// The sub-location decides the role of the LEIM: a negative one makes it secondary. The drivers
// are switch types, picked by the driver index of a connection, so their order matters.
DYGR_ROUTE_BLOCK_INTERFACE_NODE leim_node(short sub_location, int x_offset, std::vector<int> drivers)
{
    DYGR_ROUTE_BLOCK_INTERFACE_NODE node;
    node.m_name = "LEIM";
    node.m_sub_location = sub_location;
    node.m_x_offset = x_offset;
    node.m_driver_types = std::move(drivers);
    return node;
}

// Describes one load of a LAB line. The LEIM index names a node on the LEIM side and the driver
// index one of that node's switch types. A position of -1 means none is given, and the load is
// then spread along the line by its rank among the connections.
DYGR_BLOCK_CONNECTION connection(int leim, int driver, int position)
{
    DYGR_BLOCK_CONNECTION c;
    c.m_node_group = DEV_ELEMENT_LEIM;
    c.m_leim_index = leim;
    c.m_driver_index = driver;
    c.m_load_position = position;
    return c;
}

// The die: gids 0 .. 6 as named below, a 10 x 8 grid, a LAB at (3, 4) with two LAB lines and
// three LEIMs, back-bias regions and tiles.
struct DIE
{
    // Gids in the order build_die adds the elements. They refer to the die installed by SetUp and
    // mean nothing once a test installs a die of its own.
    unsigned wire, neg_wire, spread_line, mixed_line, le_buffer, local_line, leim;
};

class FamilyInfoManager : public ::testing::Test
{
protected:
    // Message capture starts first so that internal errors raised later can be checked. Device,
    // timing tree, die and chip entry must all be installed before a test constructs a manager,
    // since the constructor already reads from them.
    void SetUp() override
    {
        msg_test_start_capture();
        build_device(true);
        build_tree();
        build_die();
        cdb_test_open_revision("rev");
        CDB_TEST_CHIP_ENTRY chip;
        chip.pwr_tile_setting_info = &m_tiles;
        cdb_test_set_chip_entry(chip);
        m_chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
        // The chip entry holds the address of m_tiles, so settings made after the entry was
        // installed still reach the manager. The back-bias test relies on this when it changes
        // tiles under a live manager.
        m_tiles.set_tile_setting(0, CDB_PWR_TILE_SETTING_HIGH_SPEED);
        m_tiles.set_tile_setting(1, CDB_PWR_TILE_SETTING_LOW_POWER);
        m_tiles.set_tile_setting(3, CDB_PWR_TILE_SETTING_LOW_POWER);
    }
    // Device, timing tree, die and revision are global state shared by the whole test program, so
    // each test has to clear them. Configuration overrides are not cleared here; a test that sets
    // one clears it itself.
    void TearDown() override
    {
        cdb_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // Replaces the current device. Without with_tiles the default tile setting is absent, and the
    // back-bias speeds of gids, atoms and implicit LEIMs then become 0 instead of 161 or 162.
    void build_device(bool with_tiles, DEV_FAMILY_ENUM family = FIM_FAMILY)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(family, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        if (with_tiles)
            b.set_basic_int(DEV_BASIC_INFO_INT_DEFAULT_PWR_TILE_SETTING, 0);
        b.create_die_info();
        // The manager learns the routing-element type of a gid from its element kind through this
        // table. The 14 used as the key in the loop is a description field and unrelated to the
        // family number 14.
        const std::pair<DEV_ELEMENT_ENUM, int> types[] = {{FIM_WIRE, 214},       {NEG_WIRE, 47},          {LE_BUFFER, 46},
                                                          {LOCAL_LINE, 12},  {DEV_ELEMENT_LAB_LINE, 191},
                                                          {DEV_ELEMENT_LEIM, 448}};
        for (const auto& [element, type] : types)
            b.set_element_desc_int(element, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14), type);
        // The four sites serve the PLL test twice: the location gives the position type, the name
        // gives the number. "PLL_12" and "XPLL_3" end in a number, while "AB" and "PLL" have none
        // and must give 0.
        b.add_die_site(40, static_cast<DEV_ELEMENT_ENUM>(300), "PLL_12", {{DEV_LOCATION_X, 0}, {DEV_LOCATION_Y, 1}});
        b.add_die_site(41, static_cast<DEV_ELEMENT_ENUM>(300), "XPLL_3", {{DEV_LOCATION_X, 4}, {DEV_LOCATION_Y, 0}});
        b.add_die_site(42, static_cast<DEV_ELEMENT_ENUM>(300), "AB", {{DEV_LOCATION_X, 9}, {DEV_LOCATION_Y, 4}});
        b.add_die_site(43, static_cast<DEV_ELEMENT_ENUM>(300), "PLL", {{DEV_LOCATION_X, 0}, {DEV_LOCATION_Y, 0}});
        b.create_routing_switch_info();
        // Strings 0 and 1 are the switch names, the second one being used for back-bias speed 162.
        // Strings 3 and 4 are the linear and quadratic temperature coefficients of the wire
        // resistance.
        b.set_routing_switch_string(sw(5), static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(0), "sw5");
        b.set_routing_switch_string(sw(5), static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(1), "sw5_lp");
        b.set_routing_switch_string(sw(5), static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(3), "0.003");
        b.set_routing_switch_string(sw(5), static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(4), "0.00001");
        // Switch 7 has a plain name only. It therefore scales by 1.0 at every temperature tested
        // and traps when the name for speed 162 is requested.
        b.set_routing_switch_string(sw(7), static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(0), "sw7");
        // Coefficients whose polynomial vanishes at 85 degrees.
        b.set_routing_switch_string(sw(8), static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(3),
                                    "-0.016666666666666666");
        dmgr_test_set_current_device(b.build());
    }

    // Installs the supply and the default resistance and capacitance. A supply of 0 leaves the
    // entry out altogether, which is how the fallback supply is reached; it does not store a zero.
    void build_tree(int vdd_mv = 1100)
    {
        DTM_TEST_TREE_BUILDER tree;
        if (vdd_mv != 0)
            tree.value(623, {}, vdd_mv);
        // Key 346 holds the resistance and 347 the capacitance. Types 214 and 209 take their
        // defaults from entry 209; types 47 and 212 take theirs from entry 46 on the next line.
        tree.at({59}).float_value(209, {346, 237}, 0.25).float_value(209, {347, 237}, 3e-16);
        tree.at({59}).float_value(46, {346, 237}, 0.5).float_value(46, {347, 237}, 4e-16);
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
    }

    void build_die()
    {
        // Elements are added first because the fan-outs, timing, tiles and locations below refer
        // to the returned gids. The last argument of add_element is the element index, which also
        // selects the interface node of a LAB line.
        DYGR_TEST_DIE_BUILDER b;
        m_die.wire = b.add_element(FIM_WIRE, 1, 2, 0, 0);
        m_die.neg_wire = b.add_element(NEG_WIRE, 1, 3, 0, 1);
        m_die.spread_line = b.add_element(DEV_ELEMENT_LAB_LINE, 3, 4, 0, 1);
        m_die.mixed_line = b.add_element(DEV_ELEMENT_LAB_LINE, 3, 4, 0, 2);
        m_die.le_buffer = b.add_element(LE_BUFFER, 3, 4, 0, 3);
        m_die.local_line = b.add_element(LOCAL_LINE, 3, 4, 0, 2);
        m_die.leim = b.add_element(DEV_ELEMENT_LEIM, 3, 4, 0, 0);
        // The second list holds fan-outs that exist for redundancy alone. They are numbered after
        // the ordinary ones, so the LE buffer is fan-out 2 and disappears from the count when
        // redundancy is ignored.
        b.set_fanouts(m_die.wire, {m_die.neg_wire, m_die.spread_line}, {m_die.le_buffer});
        // After resistance, capacitance and length comes one row per fan-out: driver position,
        // switch index, driver type, loading position and two SRAM bit indices. Row 0 thus has its
        // driver at 10, switch index 1, driver type 5, its load at 20 and bits 3 and 4.
        b.set_timing(m_die.wire, 0.1, 2e-16, 300,
                     {{10, 1, 5, 20, 3, 4}, {30, 2, 2, 40, 0, 0}, {50, 3, 0, 60, 0, 0}});
        // The negative resistance marks the stored values as unusable. The stored capacitance of
        // 2e-16 is ignored as well, and both values come from the defaults of type 47.
        b.set_timing(m_die.neg_wire, -1.0, 2e-16, 100, {});
        b.set_timing(m_die.spread_line, 0.1, 1e-16, 200, {});
        b.set_timing(m_die.mixed_line, 0.1, 1e-16, 200, {});
        // The driver location is the starting point for finding the back-bias region of each load:
        // the x offset of the LEIM is added to x = 3.
        b.set_driver_location(m_die.spread_line, 3, 4);
        b.set_driver_location(m_die.mixed_line, 3, 4);
        b.set_grid(10, 8);
        // Regions: column 3 is region 1 from row 4 on, (5, 4) region 3, (4, 4) none.
        std::vector<int> regions(10 * 8, 0);
        // The list runs column by column, so (x, y) is at x * 8 + y; (3, 4) is entry 28. Regions
        // are looked up as tiles: region 1 has the setting of tile 1, and -1 means no region and
        // speed 0.
        for (int y = 4; y < 8; ++y)
            regions[3 * 8 + y] = 1;
        regions[4 * 8 + 4] = -1;
        regions[5 * 8 + 4] = 3;
        b.set_back_bias_regions(regions, 8);
        b.set_tile(m_die.wire, 1);
        b.set_tile(m_die.neg_wire, 0);
        b.set_tile(m_die.le_buffer, 7);  // beyond the chip entry's list
        // LEIM 2 of this line lies in tile 3, which is low power. The tile is stored with the line
        // because an implicit LEIM is looked up through a line's gid and a LEIM index.
        b.set_leim_tile(m_die.spread_line, 2, 3);

        // Both interfaces are placed at (3, 4), the location of the LAB lines. A LAB line finds
        // its own node on the LAB side, and the LEIM indices in its connections lead to nodes on
        // the LEIM side.
        b.add_block_interface(0, "LAB_SIDE");
        b.place_block_interface(0, "LAB_SIDE", 3, 4);
        b.add_block_interface(1, "LEIM_SIDE");
        b.place_block_interface(1, "LEIM_SIDE", 3, 4);
        // LEIM 0 and LEIM 2 are primary with sub-locations 4 and 6. LEIM 1 is secondary, and its
        // first driver type is 2, which counts as no driver information and is needed for the trap
        // in the local-load test.
        b.add_interface_node(1, "LEIM_SIDE", DEV_ELEMENT_LEIM, 0, leim_node(4, 0, {5, 9}));
        b.add_interface_node(1, "LEIM_SIDE", DEV_ELEMENT_LEIM, 1, leim_node(-1, 2, {2, 6}));
        b.add_interface_node(1, "LEIM_SIDE", DEV_ELEMENT_LEIM, 2, leim_node(6, 1, {7}));
        DYGR_ROUTE_BLOCK_INTERFACE_NODE spread;
        spread.m_name = "LAB_LINE1";
        // The connections resolve to switch types 5, 7, 9 and 7: LEIM 0 with driver 0, LEIM 2 with
        // driver 0, LEIM 0 with driver 1, and LEIM 2 again. The repeated entry must stay a load of
        // its own.
        spread.m_connections = {connection(0, 0, -1), connection(2, 0, -1), connection(0, 1, -1), connection(2, 0, -1)};
        b.add_interface_node(0, "LAB_SIDE", DEV_ELEMENT_LAB_LINE, 1, spread);
        DYGR_ROUTE_BLOCK_INTERFACE_NODE mixed;
        mixed.m_name = "LAB_LINE2";
        // The first connection leads to the secondary LEIM and its driver type 2, so loading this
        // line traps. The line also serves the interface lookup, which does not look at drivers.
        mixed.m_connections = {connection(1, 0, -1), connection(0, 0, 175), connection(2, 0, -1)};
        b.add_interface_node(0, "LAB_SIDE", DEV_ELEMENT_LAB_LINE, 2, mixed);
        std::string error;
        auto description = b.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
    }

    // Its address goes into the chip entry, so it has to live as long as any manager of the test.
    // Being a fixture member, it outlasts the managers local to the test body.
    CDB_PWR_TILE_SETTING_INFO m_tiles;
    CDB_CHIP_DB_ENTRY* m_chip = nullptr;
    DIE m_die{};
};

// The load counts show that the constructor fetches each kind of graph data once and that a second
// manager reuses it. The load threshold is half the supply: 1.1 gives 0.55.
TEST_F(FamilyInfoManager, ConstructionLoadsTheGraphAndReadsSupplyAndRedundancy)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_PLACE), 1);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_ROUTE_TIMING), 1);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_ROUTE), 1);
    EXPECT_DOUBLE_EQ(manager.get_route_vcc(), 1.1);
    EXPECT_DOUBLE_EQ(manager.get_vthresh_at_load(), 0.55);
    EXPECT_EQ(manager.get_family_enum(), 14);
    EXPECT_TRUE(manager.redundancy_read());

    TEST_MANAGER again(FIM_FAMILY, m_chip);  // everything loaded already
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_ROUTE), 1);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_PLACE), 1);

    // The tree is replaced before the next manager is built, as the supply is taken up on
    // construction. Without an entry the supply is 1.42 and the threshold 0.71.
    build_tree(0);
    TEST_MANAGER without_supply(FIM_FAMILY, m_chip);
    EXPECT_DOUBLE_EQ(without_supply.get_route_vcc(), 1.42);
    EXPECT_DOUBLE_EQ(without_supply.get_vthresh_at_load(), 0.71);

    dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(TEST_MANAGER(FIM_FAMILY, m_chip), "Unknown timing model", "TIS");
}

TEST_F(FamilyInfoManager, RouteDataIsNotLoadedWhenNotAsked)
{
    // Derives from the base without overriding anything, so none of the family slots is pure
    // virtual. The placement data is still loaded when the routing data is not.
    struct NO_ROUTING : TIS_FAMILY_INFO_MANAGER
    {
        explicit NO_ROUTING(CDB_CHIP_DB_ENTRY* chip) : TIS_FAMILY_INFO_MANAGER(FIM_FAMILY, chip, DAT_TIMING_MODEL_SLOW, false)
        {
        }
    } manager(m_chip);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_ROUTE), 0);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_PLACE), 1);
}

// The factor is the polynomial 1 + a * d + b * d * d, with d the temperature above 25 degrees,
// divided by its value at 85 degrees. For switch 5 the divisor is 1 + 0.18 + 0.036 = 1.216, and at
// 100 degrees the dividend is 1.28125, giving 1.05366.
TEST_F(FamilyInfoManager, ScaleFactorOfTheWireResistance)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    const double a = 0.003;
    const double b = 0.00001;
    const struct
    {
        int switch_type;
        int temperature;
        double factor;
    } rows[] = {
        {5, 25, 1.0 / (1.0 + 60 * a + 3600 * b)},
        {5, 85, 1.0},
        {5, 100, (1.0 + 75 * a + 5625 * b) / (1.0 + 60 * a + 3600 * b)},
        {7, -40, 1.0},  // no coefficients
        {7, 125, 1.0},
        {300, 0, 1.0},  // no description
        {0, 200, 1.0},
        {1, -50, 1.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.switch_type) + " at " + std::to_string(row.temperature));
        EXPECT_NEAR(manager.get_wire_resistance_scale_factor(sw(row.switch_type), row.temperature), row.factor, 1e-12);
    }
    EXPECT_NEAR(manager.get_wire_resistance_scale_factor(sw(5), 100), 1.05366, 1e-5);
    // An index outside the enumeration traps, whereas 300 above is inside it and merely has no
    // description, which gives 1.0.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_wire_resistance_scale_factor(sw(480), 25),
                                "index >= 0 && index < DEV_ROUTING_SWITCH_END", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_wire_resistance_scale_factor(sw(8), 25), "denominator != 0.0", "TIS");
}

TEST_F(FamilyInfoManager, WireResistanceAndCapacitance)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    const struct
    {
        int type;
        double r;
        double c;
    } defaults[] = {{214, 0.25, 3e-16}, {209, 0.25, 3e-16}, {47, 0.5, 4e-16}, {212, 0.5, 4e-16},
                    {13, 0.0, 0.0},     {191, 0.0, 0.0} /* kept, but the table has no value */};
    for (const auto& row : defaults)
    {
        SCOPED_TRACE(row.type);
        // The start value of -7 cannot come from the tables, so the zeros expected for types 13
        // and 191 prove that the call writes both outputs even when it finds nothing.
        double r = -7, c = -7;
        manager.get_default_wire_R_and_C(re(row.type), r, c);
        EXPECT_DOUBLE_EQ(r, row.r);
        EXPECT_DOUBLE_EQ(c, row.c);
    }

    double r = 0, c = 0;
    manager.get_wire_R_and_C(FIM_TOP | m_die.wire, re(214), &r, &c, 85, sw(5));
    EXPECT_DOUBLE_EQ(r, 0.1);
    EXPECT_DOUBLE_EQ(c, 2e-16);
    // At 85 degrees the stored resistance is returned unchanged, since the scale is normalised
    // there. At 25 degrees it is divided by 1.216.
    manager.get_wire_R_and_C(FIM_TOP | m_die.wire, re(214), &r, &c, 25, sw(5));
    EXPECT_DOUBLE_EQ(r, 0.1 / 1.216);
    // A negative stored resistance takes both values from the defaults.
    manager.get_wire_R_and_C(FIM_TOP | m_die.neg_wire, re(47), &r, &c, 85, sw(0));
    EXPECT_DOUBLE_EQ(r, 0.5);
    EXPECT_DOUBLE_EQ(c, 4e-16);
    // A gid the graph does not have takes the defaults of its type.
    manager.get_wire_R_and_C(FIM_TOP | 5000, re(214), &r, &c, 85, sw(1));
    EXPECT_DOUBLE_EQ(r, 0.25);
    EXPECT_DOUBLE_EQ(c, 3e-16);
}

// Checks that each getter picks its own column of the fan-out rows set in build_die. The values in
// a column differ between rows, which exposes a wrong fan-out index.
TEST_F(FamilyInfoManager, LengthsPositionsAndSwitchesOfAGid)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    const unsigned wire = FIM_TOP | m_die.wire;
    EXPECT_EQ(manager.get_wire_length(wire, re(214)), 300u);
    EXPECT_EQ(manager.get_driver_position(wire, 1), 30u);
    EXPECT_EQ(manager.get_switch_index_for_connection(wire, 2), 3);
    EXPECT_EQ(manager.get_loading_position(wire, 0), 20);
    // Both start at -1, so the values 3 and 4 can come only from the call.
    int bit1 = -1, bit2 = -1;
    manager.get_sram_bit_indices(wire, 0, &bit1, &bit2);
    EXPECT_EQ(bit1, 3);
    EXPECT_EQ(bit2, 4);
    EXPECT_EQ(manager.get_re_type_for_gid(wire), 214);
    EXPECT_EQ(manager.get_re_element_enum(wire), FIM_WIRE);

    // Driver type 5 from the graph; 2 and 0 fall back to the default of the source type.
    EXPECT_EQ(manager.get_switch_type(wire, re(214), 0, re(0), static_cast<DB_INPUT_PORT_TYPE>(0)), 5);
    EXPECT_EQ(manager.get_switch_type(wire, re(214), 1, re(0), static_cast<DB_INPUT_PORT_TYPE>(0)), 22);
    EXPECT_EQ(manager.get_fanout_switch_type(wire, 2, re(0)), 22);

    // A gid outside the graph must not trap: plain quantities are 0, and the switch type falls
    // back to the default of the source type passed in, which is 5 for type 12.
    const unsigned unknown = FIM_TOP | 5000;
    EXPECT_EQ(manager.get_wire_length(unknown, re(214)), 0u);
    EXPECT_EQ(manager.get_driver_position(unknown, 0), 0u);
    EXPECT_EQ(manager.get_switch_index_for_connection(unknown, 0), 0);
    EXPECT_EQ(manager.get_num_fanout(unknown), 0);
    EXPECT_EQ(manager.get_switch_type(unknown, re(12), 0, re(0), static_cast<DB_INPUT_PORT_TYPE>(0)), 5);
}

// The default depends on the source type alone except in two cases: source 50 also looks at the
// destination, and source 1774 at the input port. Types with no default, such as 242, give 0.
TEST_F(FamilyInfoManager, DefaultDriverTypes)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    const struct
    {
        int src;
        int dst;
        int port;
        int expected;
    } rows[] = {
        {0, 0, 0, 107},     {240, 0, 0, 107},    {1786, 0, 0, 107},  {1, 0, 0, 111},     {12, 0, 0, 5},
        {47, 0, 0, 124},    {46, 0, 0, 4},       {48, 0, 0, 125},    {50, 223, 0, 168},  {50, 226, 0, 155},
        {50, 12, 0, 1},     {323, 0, 0, 1},      {390, 0, 0, 1},     {191, 0, 0, 46},    {203, 0, 0, 6},
        {209, 0, 0, 22},    {214, 0, 0, 22},     {212, 0, 0, 215},   {322, 0, 0, 173},   {1777, 0, 0, 95},
        {1776, 0, 0, 100},  {1774, 0, 12, 74},   {1774, 0, 13, 77},  {1774, 0, 14, 86},  {1774, 0, 32, 86},
        {1774, 0, 16, 88},  {1774, 0, 18, 88},   {1774, 0, 17, 90},  {1774, 0, 15, 87},  {242, 0, 0, 0},
        {391, 0, 0, 0},     {2688, 0, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.src) + " -> " + std::to_string(row.dst) + " port " + std::to_string(row.port));
        EXPECT_EQ(manager.get_default_driver_type(re(row.src), re(row.dst), static_cast<DB_INPUT_PORT_TYPE>(row.port)),
                  row.expected);
    }
    // The device is rebuilt for family 56 before its manager is made. There source 203 gives 14,
    // against 6 in the table above.
    build_device(true, static_cast<DEV_FAMILY_ENUM>(56));
    TEST_MANAGER family_56(static_cast<DEV_FAMILY_ENUM>(56), m_chip);
    EXPECT_EQ(family_56.get_default_driver_type(re(203), re(0), static_cast<DB_INPUT_PORT_TYPE>(0)), 14);
}

// Fan-out 2 is the redundant one. It is counted and can be reached with redundancy on, and the
// count drops from 3 to 2 with it off.
TEST_F(FamilyInfoManager, FanoutsWithAndWithoutRedundancy)
{
    const unsigned wire = FIM_TOP | m_die.wire;
    {
        TEST_MANAGER manager(FIM_FAMILY, m_chip);  // the switch is on by default
        EXPECT_EQ(manager.get_num_fanout(wire), 3);
        EXPECT_EQ(manager.get_fanout_gid(wire, 2), m_die.le_buffer);
        EXPECT_EQ(manager.get_fanout_gid(wire, 0), m_die.neg_wire);
    }
    // The override has to be in place before the second manager is constructed; the first one has
    // already taken the default.
    cfg_set_on("tis_dln_account_for_redundancy_prefit", false);
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    EXPECT_EQ(manager.get_num_fanout(wire), 2);
    // Index 3 is past the last fan-out and has to answer false rather than trap.
    const bool redundant[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(manager.is_fanout_purely_redundant(wire, i), redundant[i]) << i;
    // The override is global and TearDown does not remove it, so it would otherwise leak into
    // later tests that expect the default of on.
    cfg_test_clear_overrides();
}

// The switch is on by default, yet these families count 2 fan-outs, the same as with redundancy
// off. The flag shows that the switch was not consulted, as opposed to read and found off.
TEST_F(FamilyInfoManager, Families32And33NeverReadTheRedundancySwitch)
{
    for (int family : {32, 33})
    {
        SCOPED_TRACE(family);
        build_device(true, static_cast<DEV_FAMILY_ENUM>(family));
        TEST_MANAGER manager(static_cast<DEV_FAMILY_ENUM>(family), m_chip);
        EXPECT_FALSE(manager.redundancy_read());
        EXPECT_EQ(manager.get_num_fanout(FIM_TOP | m_die.wire), 2);
    }
}

// The function is static and needs just the current device. Switches 0 and 1 give "none" for any
// speed tested; others return their plain name or, for speed 162, the low-power one.
TEST_F(FamilyInfoManager, SwitchStrings)
{
    EXPECT_EQ(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(0), fim_ne(0)), "none");
    EXPECT_EQ(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(1), fim_ne(162)), "none");
    EXPECT_EQ(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(5), fim_ne(161)), "sw5");
    EXPECT_EQ(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(5), fim_ne(162)), "sw5_lp");
    // Switch 7 is described but has no low-power name, and the plain name is not used in its
    // place. The next two cases are a switch without a description and an index outside the
    // enumeration.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(7), fim_ne(162)),
                                "This is not a valid data entry for the switch.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(9), fim_ne(0)), "routing_switch != NULL",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_FAMILY_INFO_MANAGER::get_switch_string(sw(480), fim_ne(0)),
                                "index >= 0 && index < DEV_ROUTING_SWITCH_END", "TIS");
}

// The lookup goes from a gid to its location and element index, then to the interfaces placed
// there. The index of 2 selects LAB_LINE2 on the LAB side, and the LEIM interface is found at the
// same location.
TEST_F(FamilyInfoManager, BlockInterfaceNodesOfLabLines)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    int x = 0, y = 0, index = 0, sub = 0, datum = 0;
    const DYGR_ROUTE_BLOCK_INTERFACE_NODE* lab_node = nullptr;
    const DYGR_ROUTE_BLOCK_INTERFACE* leim_interface = nullptr;
    std::string lab_name, leim_name;
    ASSERT_TRUE(manager.get_block_interace_node_info(FIM_TOP | m_die.mixed_line, x, y, index, sub, datum, &lab_node,
                                                     &leim_interface, lab_name, leim_name));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(index, 2);
    ASSERT_NE(lab_node, nullptr);
    EXPECT_STREQ(lab_node->get_name(), "LAB_LINE2");
    ASSERT_NE(leim_interface, nullptr);
    EXPECT_EQ(leim_interface->get_name(), "LEIM_SIDE");
    EXPECT_EQ(lab_name, "LAB_SIDE");
    EXPECT_EQ(leim_name, "LEIM_SIDE");

    // A LEIM has no LAB-side node; a local line without a slot in the interface has no answer.
    ASSERT_TRUE(manager.get_block_interace_node_info(FIM_TOP | m_die.leim, x, y, index, sub, datum, &lab_node,
                                                     &leim_interface, lab_name, leim_name));
    // lab_node still pointed at LAB_LINE2 from the previous call, so a null here proves that the
    // lookup clears it for a LEIM.
    EXPECT_EQ(lab_node, nullptr);
    EXPECT_FALSE(manager.get_block_interace_node_info(FIM_TOP | m_die.local_line, x, y, index, sub, datum, &lab_node,
                                                      &leim_interface, lab_name, leim_name));
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.get_block_interace_node_info(FIM_TOP | m_die.wire, x, y, index, sub, datum, &lab_node, &leim_interface,
                                             lab_name, leim_name),
        "element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL || element_type == DEV_ELEMENT_LEIM",
        "TIS");
}

// Follows each connection of a LAB line to its LEIM and on to the switch type, position and
// back-bias speed of the load. The traps at the end cover a missing driver, a node that is not
// local, a null result and a gid without a LAB-side node.
TEST_F(FamilyInfoManager, LocalLoadsOfLabLines)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    // The leim field is the sub-location given by the family slot, and vbb is the back-bias speed,
    // which the load keeps in m_power_mode.
    struct EXPECTED
    {
        int position;
        int switch_type;
        int switch_index;
        bool secondary;
        int leim;
        int vbb;
        int load_number;
    };
    auto check = [&](unsigned gid, const std::vector<EXPECTED>& expected) {
        TIS_ADVANCED_LOADING_INFO loading;
        // The length matches the 200 in the line's timing data. Four connections without a given
        // position are spread evenly over it: 200 * 1 / 4 = 50, then 100, 150 and 200.
        loading.set_length(200);
        TEST_TREE_NODE node(FIM_TOP | gid, true, -1);
        manager.load_local_loads(&node, &loading);
        // A failure leaves the lambda here, so the loop below does not ask for loads that are not
        // there.
        ASSERT_EQ(loading.get_load_vector_size(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            const TIS_LOAD* load = loading.get_load(static_cast<int>(i));
            EXPECT_EQ(load->m_position, expected[i].position);
            EXPECT_EQ(load->m_switch_type, expected[i].switch_type);
            EXPECT_EQ(load->m_switch_index, expected[i].switch_index);
            EXPECT_EQ(load->m_is_secondary, expected[i].secondary);
            EXPECT_EQ(load->m_leim_sub_loc, expected[i].leim);
            EXPECT_EQ(load->m_power_mode, expected[i].vbb);
            // The load number is the rank among the connections, while the load index is the rank
            // after sorting by position. They agree on this line and differ in the next test,
            // where a given position moves a load forward.
            EXPECT_EQ(load->m_load_number, expected[i].load_number);
            EXPECT_EQ(load->m_load_index, static_cast<int>(i));
            // These values are the same for every fresh load: no driver gid yet, switch off, the
            // load threshold of 0.55 as switch value, and a capacitance of -1 for not set.
            EXPECT_EQ(load->m_driver_gid, ~0u);
            EXPECT_EQ(load->m_switch_mode, TIS_SWITCH_OFF);
            EXPECT_DOUBLE_EQ(load->m_switch_value, 0.55);
            EXPECT_DOUBLE_EQ(load->m_capacitance, -1.0);
        }
    };
    // Driver at (3, 4): region 1 (tile 1, low power) at x 3; x 4 has no region; x 5 region 3.
    check(m_die.spread_line, {{50, 5, 0, false, 4, 162, 0},
                              {100, 7, 0, false, 6, 0, 1},
                              {150, 9, 1, false, 4, 162, 2},
                              {200, 7, 0, false, 6, 0, 3}});
    // The secondary LEIM (x offset 2) has driver type 2, read as no driver information.
    TIS_ADVANCED_LOADING_INFO loading;
    TEST_TREE_NODE mixed(FIM_TOP | m_die.mixed_line, true, -1);
    EXPECT_FATAL_INTERNAL_ERROR(manager.load_local_loads(&mixed, &loading), "MCF block node missing driver info", "TIS");

    TEST_TREE_NODE not_local(FIM_TOP | m_die.spread_line, false, -1);
    EXPECT_FATAL_INTERNAL_ERROR(manager.load_local_loads(&not_local, &loading), "node->is_local()", "TIS");
    TEST_TREE_NODE spread(FIM_TOP | m_die.spread_line, true, -1);
    EXPECT_FATAL_INTERNAL_ERROR(manager.load_local_loads(&spread, nullptr), "loading_info != 0", "TIS");
    TEST_TREE_NODE leim(FIM_TOP | m_die.leim, true, -1);
    EXPECT_FATAL_INTERNAL_ERROR(manager.load_local_loads(&leim, &loading), "lim_interface_node != 0", "TIS");
}

TEST_F(FamilyInfoManager, SecondaryLeimLoadsAndGivenPositions)
{
    // The mixed line with its secondary LEIM's first driver switch usable.
    dygr_test_reset();
    // This die replaces the one from SetUp, so the gids in m_die must not be used below. It has
    // neither regions nor tiles, and the test does not look at back-bias speeds.
    DYGR_TEST_DIE_BUILDER b;
    const unsigned line = b.add_element(DEV_ELEMENT_LAB_LINE, 3, 4, 0, 0);
    b.set_timing(line, 0.1, 1e-16, 300, {});
    b.set_grid(10, 8);
    b.add_block_interface(0, "L");
    b.place_block_interface(0, "L", 3, 4);
    b.add_block_interface(1, "M");
    b.place_block_interface(1, "M", 3, 4);
    b.add_interface_node(1, "M", DEV_ELEMENT_LEIM, 0, leim_node(4, 0, {5}));
    // The connections use driver index 0, which is type 6 here. Type 2 now comes second and is not
    // reached, so the trap of the previous test stays away.
    b.add_interface_node(1, "M", DEV_ELEMENT_LEIM, 1, leim_node(-1, 2, {6, 2}));
    DYGR_ROUTE_BLOCK_INTERFACE_NODE node;
    // A given position does not change the spread of the others. The connections at ranks 0 and 2
    // of three get 300 * 1 / 3 = 100 and 300 * 3 / 3 = 300, and the middle one keeps its 60.
    node.m_connections = {connection(1, 0, -1), connection(0, 0, 60), connection(0, 0, -1)};
    b.add_interface_node(0, "L", DEV_ELEMENT_LAB_LINE, 0, node);
    std::string error;
    auto description = b.build(&error);
    ASSERT_TRUE(description) << error;
    dygr_test_install_die(description);

    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    TIS_ADVANCED_LOADING_INFO loading;
    loading.set_length(300);
    TEST_TREE_NODE tree_node(FIM_TOP | line, true, -1);
    manager.load_local_loads(&tree_node, &loading);
    ASSERT_EQ(loading.get_load_vector_size(), 3);
    // Sorted by position: the given 60, then 100 and 300 spread over three connections.
    EXPECT_EQ(loading.get_load(0)->m_position, 60);
    EXPECT_EQ(loading.get_load(0)->m_load_number, 1);
    EXPECT_EQ(loading.get_load(1)->m_position, 100);
    EXPECT_TRUE(loading.get_load(1)->m_is_secondary);
    // The secondary index is 70 plus the x offset of 2. The interface index beside it stays the
    // raw sub-location, -1 here and 4 for the primary LEIM.
    EXPECT_EQ(loading.get_load(1)->m_leim_sub_loc, 72);
    EXPECT_EQ(loading.get_load(1)->m_interface_index, -1);
    EXPECT_EQ(loading.get_load(1)->m_switch_type, 6);
    EXPECT_EQ(loading.get_load(2)->m_position, 300);
    EXPECT_FALSE(loading.get_load(2)->m_is_secondary);
    EXPECT_EQ(loading.get_load(2)->m_interface_index, 4);
}

TEST_F(FamilyInfoManager, InitialWaveforms)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    NLSPC_WAVE_POINT_LIST list;
    // Points move between the list and this pool. A set-up call first returns the old points of
    // the list to the pool and then takes what it needs from there.
    NLSPC_WAVE_POINT_LIST pool;
    auto points = [&]() {
        std::vector<std::pair<double, double>> out;
        for (const NLSPC_WAVE_POINT_WRAPPER* p = list.get_first(); p != nullptr; p = p->get_next())
            out.emplace_back(p->get_time(), p->get_voltage());
        return out;
    };
    // The transition time is in picoseconds, so 150 puts the second point at 1.5e-10 seconds. The
    // ramp runs from 0 to the supply of 1.1 and is then held until 3e-9.
    manager.setup_initial_waveform(&list, &pool, TIS_TRANSITION_RISING, re(12), 150);
    EXPECT_EQ(list.get_edge_code(), 32);
    ASSERT_EQ(points().size(), 3u);
    EXPECT_DOUBLE_EQ(points()[0].first, 0.0);
    EXPECT_DOUBLE_EQ(points()[0].second, 0.0);
    EXPECT_DOUBLE_EQ(points()[1].first, 1.5e-10);
    EXPECT_DOUBLE_EQ(points()[1].second, 1.1);
    EXPECT_DOUBLE_EQ(points()[2].first, 3e-9);
    EXPECT_DOUBLE_EQ(points()[2].second, 1.1);

    manager.setup_initial_waveform(&list, &pool, TIS_TRANSITION_FALLING, re(12), 150);
    EXPECT_EQ(list.get_edge_code(), 24);
    const std::vector<std::pair<double, double>> falling = {{0.0, 1.1}, {1.5e-10, 0.0}, {3e-9, 0.0}};
    ASSERT_EQ(points().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ(points()[i].first, falling[i].first);
        EXPECT_DOUBLE_EQ(points()[i].second, falling[i].second);
    }
    EXPECT_EQ(pool.get_num_points(), 0);  // the rising points came back and were reused

    // The message is compared as the manager spells it. The old points are returned before the
    // transition is checked, so after the trap the list is empty and the pool holds the three
    // points.
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.setup_initial_waveform(&list, &pool, static_cast<TIS_TRANSITION_ENUM>(8), re(12), 150),
        "Invaild transition (8)", "TIS");
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(pool.get_num_points(), 3);

    // Pairs are in picoseconds and millivolts, and exactly ten are required. Entry 3 breaks the
    // pattern of the others: 100 and 550 must come out as 1e-10 and 0.55.
    std::vector<std::pair<int, int>> pwl;
    for (int i = 0; i < 10; ++i)
        pwl.emplace_back(i == 3 ? 100 : i * 7, i == 3 ? 550 : 1000);
    manager.setup_initial_waveform_pwl(&list, &pool, pwl);
    ASSERT_EQ(points().size(), 10u);
    EXPECT_DOUBLE_EQ(points()[3].first, 1e-10);
    EXPECT_DOUBLE_EQ(points()[3].second, 0.55);
    // Cuts the vector to nine entries and then pads it to eleven, one on either side of the
    // required ten. The list must be left empty after each trap.
    for (size_t size : {9u, 11u})
    {
        SCOPED_TRACE(size);
        pwl.resize(size, {0, 0});
        EXPECT_FATAL_INTERNAL_ERROR(manager.setup_initial_waveform_pwl(&list, &pool, pwl),
                                    "waveform_vector.size() == num_pwl_waveform_points", "TIS");
        EXPECT_TRUE(list.is_empty());
    }
}

// Rising stands at 61 and falling at 60 in the paths. The expected node is compared by address, so
// reaching another node with equal contents would fail.
TEST_F(FamilyInfoManager, TimingModelPathsBySourceType)
{
    // Every path of the table, made in the tree; the lookup must reach exactly that node.
    const struct
    {
        int src;
        std::vector<int> path;  // -1: the transition
    } rows[] = {
        {120, {206, -1, 58}},   {210, {6, 78, -1, 58}}, {211, {6, 79, -1, 58}}, {212, {6, 80, -1, 58}},
        {213, {1, -1, 58}},     {217, {93, -1, 58}},    {219, {89, -1, 58}},    {486, {89, -1, 58}},
        {222, {90, -1, 58}},    {487, {90, -1, 58}},    {287, {23, -1, 58}},    {294, {23, -1, 58}},
        {575, {23, -1, 58}},    {326, {168, -1, 58}},   {327, {168, -1, 58}},   {334, {95, -1, 58}},
        {335, {95, -1, 58}},    {506, {205, -1, 58}},   {507, {205, -1, 58}},   {574, {31, -1, 58}},
        {286, {8, -1, 58}},     {0, {8, -1, 58}},       {12, {96, -1}},         {46, {96, -1}},
    };
    DTM_TEST_TREE_BUILDER tree;
    tree.value(623, {}, 1100);
    for (const auto& row : rows)
        for (int t : {61, 60})
        {
            std::vector<int> path;
            for (int e : row.path)
                path.push_back(e == -1 ? t : e);
            DTM_TEST_TREE_BUILDER* selected = &tree;
            // The switch is needed because at() is called with a braced list, whose length is
            // fixed in the source. The table has paths of two, three and four entries.
            switch (path.size())
            {
            case 2:
                selected->at({path[0], path[1]});
                break;
            case 3:
                selected->at({path[0], path[1], path[2]});
                break;
            default:
                selected->at({path[0], path[1], path[2], path[3]});
                break;
            }
        }
    // Two extra nodes for the cases after the table: a path that starts with back-bias speed 162,
    // and a flip-flop path under 97 that exists for falling only.
    tree.at({162, 96, 61});
    tree.at({97, 60});
    // The root is noted before take() hands the tree over, because the expected nodes are looked
    // up through it afterwards.
    DTM_NODE* root = tree.root();
    dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
    TEST_MANAGER manager(FIM_FAMILY, m_chip);

    for (const auto& row : rows)
        for (const auto& [transition, t] : {std::pair{TIS_TRANSITION_RISING, 61}, std::pair{TIS_TRANSITION_FALLING, 60}})
        {
            SCOPED_TRACE(std::to_string(row.src) + " / " + std::to_string(t));
            // get_node takes four entries here, so shorter paths are filled up with DTM_NODE_NONE.
            std::vector<DTM_NODE_ENUM> path(4, DTM_NODE_NONE);
            for (size_t i = 0; i < row.path.size(); ++i)
                path[i] = fim_ne(row.path[i] == -1 ? t : row.path[i]);
            DTM_NODE* expected = root->get_node(path[0], path[1], path[2], path[3]);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(manager.get_dtm_node_for_re_type(re(row.src), re(500), transition, DTM_NODE_NONE), expected);
        }
    // With a back-bias speed the LE-buffer and local-line paths start with it.
    EXPECT_EQ(manager.get_dtm_node_for_re_type(re(12), re(500), TIS_TRANSITION_RISING, fim_ne(162)),
              root->get_node(fim_ne(162), fim_ne(96), fim_ne(61)));
    // Only the tree for speed 162 was made. With 161 the lookup gives null and does not fall back
    // to the path without a speed.
    EXPECT_EQ(manager.get_dtm_node_for_re_type(re(12), re(500), TIS_TRANSITION_RISING, fim_ne(161)), nullptr);
    manager.dst_enum = DTM_MT_LCELL_FF;
    EXPECT_EQ(manager.get_dtm_node_for_re_type(re(46), re(500), TIS_TRANSITION_FALLING, DTM_NODE_NONE),
              root->get_node(fim_ne(97), fim_ne(60)));
    // The LE-buffer and local-line paths accept just the two block kinds, so another destination
    // traps instead of giving a null node.
    manager.dst_enum = fim_ne(95);
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_dtm_node_for_re_type(re(46), re(500), TIS_TRANSITION_FALLING, DTM_NODE_NONE),
                                "parent_dtm_enum == DTM_MT_LCELL_COMB || parent_dtm_enum == DTM_MT_LCELL_FF", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.get_dtm_node_for_re_type(re(8), re(500), static_cast<TIS_TRANSITION_ENUM>(3), DTM_NODE_NONE),
        "transition == TIS_TRANSITION_FALLING", "TIS");
}

TEST_F(FamilyInfoManager, WaveformPointsAndEdgeRates)
{
    // Waveform points are stored under an enumeration and not under the plain index, so the tree
    // is filled with the enumeration for index 3 and the manager is asked for index 3.
    const int p3 = DTM_NODE::get_dtm_point_enum_for_index(3);
    DTM_TEST_TREE_BUILDER tree;
    tree.value(623, {}, 1100);
    // Fan-out independent (no back-bias) and dependent (the LE buffer is in tile 7: see below).
    tree.at({96, 61}).value(532, {-1, p3, 389}, 150).value(532, {-1, p3, 390}, 550).value(532, {}, 40);
    // Point 3 has a time but no voltage, which lets the test see a half-filled point. The second
    // entry belongs to a different point and must not be picked up.
    tree.at({96, 61}).value(528, {2, p3, 389}, 160).value(528, {2, 0x10100, 389}, 170).value(528, {2}, 55);
    // Table 529 serves elements with an even index, such as the local line with index 2. The LE
    // buffer has index 3 and uses table 528.
    tree.at({96, 60}).value(529, {1, p3, 389}, 180).value(529, {1, p3, 390}, 990);
    dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
    // With speed 0 the lookups use the paths without a back-bias prefix, which are the ones made
    // above. With tile settings the LE buffer would trap instead, as its tile 7 is beyond the
    // list.
    build_device(false);  // no tile settings: every gid has back-bias speed 0
    TEST_MANAGER manager(FIM_FAMILY, m_chip);

    int time = 0, voltage = 0;
    EXPECT_TRUE(manager.get_waveform_point(3, FIM_TOP | m_die.le_buffer, -1, TIS_TRANSITION_RISING, re(0), time, voltage));
    EXPECT_EQ(time, 150);
    EXPECT_EQ(voltage, 550);
    // The LE buffer's element index is odd: table 528; its voltage is missing.
    EXPECT_FALSE(manager.get_waveform_point(3, FIM_TOP | m_die.le_buffer, 2, TIS_TRANSITION_RISING, re(0), time, voltage));
    EXPECT_EQ(time, 160);
    EXPECT_EQ(voltage, DTM_ILLEGAL_DELAY);
    EXPECT_TRUE(manager.get_waveform_point(3, FIM_TOP | m_die.local_line, 1, TIS_TRANSITION_FALLING, re(0), time, voltage));
    EXPECT_EQ(time, 180);
    EXPECT_EQ(voltage, 990);
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.get_waveform_point(10, FIM_TOP | m_die.le_buffer, 2, TIS_TRANSITION_RISING, re(0), time, voltage),
        "PWL waveform points can be indexed 0-9 only", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.get_waveform_point(0, FIM_TOP | m_die.wire, 2, TIS_TRANSITION_RISING, re(0), time, voltage),
        "re_type == CDB_RE_LE_BUFFER_ENUM || re_type == CDB_RE_LOCAL_LINE_ENUM", "TIS");
    manager.dst_enum = DTM_MT_LCELL_FF;  // no such block node
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.get_waveform_point(0, FIM_TOP | m_die.le_buffer, 2, TIS_TRANSITION_RISING, re(0), time, voltage),
        "block_dtm_node != 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(
        manager.get_fanout_independent_edge_rate(FIM_TOP | m_die.le_buffer, TIS_TRANSITION_RISING, re(0)),
        "block_dtm_node != 0", "TIS");
    // Put back so that the edge-rate lookups below find the nodes under 96 again.
    manager.dst_enum = DTM_MT_LCELL_COMB;

    EXPECT_EQ(manager.get_fanout_independent_edge_rate(FIM_TOP | m_die.le_buffer, TIS_TRANSITION_RISING, re(0)), 40);
    EXPECT_EQ(manager.get_fanout_dependent_edge_rate(FIM_TOP | m_die.le_buffer, 2, TIS_TRANSITION_RISING, re(0)), 55);
    // The tree has an edge rate for fan-out 2 but none for 3. The answer is the illegal-delay
    // mark; no neighbouring fan-out is used.
    EXPECT_EQ(manager.get_fanout_dependent_edge_rate(FIM_TOP | m_die.le_buffer, 3, TIS_TRANSITION_RISING, re(0)),
              DTM_ILLEGAL_DELAY);
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_dtm_enum_for_route_element(nullptr, re(12)), "route_element != 0", "TIS");
}

// A speed is found in two steps: the object gives a tile, and the tile setting gives 161 for high
// speed or 162 for low power. 0 means that no speed applies.
TEST_F(FamilyInfoManager, BackBiasSpeeds)
{
    CDB_TEST_NETLIST_BUILDER netlist(FIM_FAMILY);
    CDB_ATOM_NODE* unplaced = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* placed = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    // The atom sits on the wire's gid and so shares its tile 1, which gives 162. The unplaced atom
    // has no tile and takes the device default.
    CDB_TEST_NETLIST_BUILDER::set_location(placed, static_cast<int>(m_die.wire), FIM_WIRE);
    {
        TEST_MANAGER manager(FIM_FAMILY, m_chip);  // default tile setting 0
        EXPECT_EQ(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.wire), 162);      // tile 1
        EXPECT_EQ(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.neg_wire), 161);  // tile 0
        EXPECT_EQ(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.leim), 0);        // no tile
        EXPECT_EQ(manager.get_vbb_speed_of_atom(unplaced), 161);             // the default setting
        EXPECT_EQ(manager.get_vbb_speed_of_atom(placed), 162);
        EXPECT_EQ(manager.get_vbb_speed_of_implicit_leim(2, FIM_TOP | m_die.spread_line), 162);  // tile 3
        EXPECT_EQ(manager.get_vbb_speed_of_implicit_leim(-1, FIM_TOP | m_die.spread_line), 0);
        TEST_TREE_NODE node(FIM_TOP | m_die.spread_line, true, 2);
        // This overload takes the LEIM index from the tree node, here 2, and must agree with the
        // call that passes the index directly.
        EXPECT_EQ(manager.get_vbb_speed_of_implicit_leim(&node, FIM_TOP | m_die.spread_line), 162);
        EXPECT_EQ(manager.get_vbb_speed_at_location(5, 4), 162);
        EXPECT_EQ(manager.get_vbb_speed_at_location(0, 0), 161);
        EXPECT_EQ(manager.get_vbb_speed_at_location(4, 4), 0);
        // Both coordinates need their own check. With entries at x * 8 + y, (0, 8) would land on
        // entry 8, which belongs to (1, 0), and (10, 0) on entry 80, one past the end.
        for (const auto& [x, y] : {std::pair{-1, 0}, {10, 0}, {0, 8}, {0, -1}, {1000000, 1000000}})
            EXPECT_EQ(manager.get_vbb_speed_at_location(x, y), 0) << x << ", " << y;
        // Tile 7 is beyond the chip entry's list.
        EXPECT_FATAL_INTERNAL_ERROR(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.le_buffer), "Unexpected tile setting",
                                    "TIS");
        const struct
        {
            int setting;
            int expected;
        } conversions[] = {{-1, 0}, {0, 161}, {1, 162}};
        for (const auto& row : conversions)
            EXPECT_EQ(manager.convert_tile_setting_to_dtm_node_enum(static_cast<CDB_PWR_TILE_SETTING_ENUM>(row.setting)),
                      row.expected);
        EXPECT_FATAL_INTERNAL_ERROR(manager.convert_tile_setting_to_dtm_node_enum(static_cast<CDB_PWR_TILE_SETTING_ENUM>(2)),
                                    "Unexpected tile setting", "TIS");
        // The manager was built before this change, so the trap also shows that settings are read
        // from m_tiles at each call and not kept.
        m_tiles.set_tile_setting(0, static_cast<CDB_PWR_TILE_SETTING_ENUM>(5));
        EXPECT_FATAL_INTERNAL_ERROR(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.neg_wire), "Unexpected tile setting",
                                    "TIS");

        // A global setting of 1 makes every tile low power, also those beyond the list.
        m_tiles.set_global_setting(CDB_PWR_TILE_SETTING_LOW_POWER);
        for (unsigned gid : {m_die.wire, m_die.neg_wire, m_die.le_buffer})
            EXPECT_EQ(manager.get_vbb_speed_of_gid(FIM_TOP | gid), 162) << gid;
        EXPECT_EQ(manager.get_vbb_speed_at_location(0, 0), 162);
        // Ends the global setting and repairs tile 0, so the manager in the next part starts from
        // the settings made in SetUp.
        m_tiles.set_global_setting(CDB_PWR_TILE_SETTING_NONE);
        m_tiles.set_tile_setting(0, CDB_PWR_TILE_SETTING_HIGH_SPEED);
    }
    // Without a default tile setting the device counts as having no tiles, and even tile 7 no
    // longer traps. A lookup by location does not depend on this and still gives 162 at (5, 4).
    build_device(false);  // the device has no tile settings
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    EXPECT_EQ(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.wire), 0);
    EXPECT_EQ(manager.get_vbb_speed_of_gid(FIM_TOP | m_die.le_buffer), 0);
    EXPECT_EQ(manager.get_vbb_speed_of_atom(unplaced), 0);
    EXPECT_EQ(manager.get_vbb_speed_of_atom(placed), 0);
    EXPECT_EQ(manager.get_vbb_speed_of_implicit_leim(2, FIM_TOP | m_die.spread_line), 0);
    EXPECT_EQ(manager.get_vbb_speed_at_location(5, 4), 162);  // the grid is still read
}

TEST_F(FamilyInfoManager, ConstantAtomOutputDelays)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    // This tree is passed to the call directly as the starting node and is not installed as the
    // timing model.
    DTM_TEST_TREE_BUILDER node;
    // The path joins the enumerations from the family slot with the two transitions: 800 is the
    // table, 903 and 700 come first, then 61 and 60.
    node.value(800, {903, 700, 61, 60}, 321);
    const DB_OUTPUT_PORT_TYPE port = static_cast<DB_OUTPUT_PORT_TYPE>(4);
    // The LE buffer's element index 3 picks the first enumeration; an unknown gid uses index 0.
    EXPECT_EQ(manager.get_dtm_constant_atom_oterm_delay(re(0), re(1), port, FIM_TOP | m_die.le_buffer, node.root(), fim_ne(61),
                                                        fim_ne(60)),
              321);
    // Index 0 asks for 900 instead of 903. Nothing is stored there, and a missing delay counts as
    // 0.
    EXPECT_EQ(manager.get_dtm_constant_atom_oterm_delay(re(0), re(1), port, FIM_TOP | 5000, node.root(), fim_ne(61), fim_ne(60)), 0);
}

// The two questions are independent: types 1948 and 2124 answer yes to both, 1771 and 2144 only to
// the register one, 1894 and 2115 only to the termination one.
TEST_F(FamilyInfoManager, StatisticalLocalVariationTypes)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    const struct
    {
        int type;
        bool reg;
        bool end;
    } rows[] = {{1948, true, true}, {2124, true, true}, {1771, true, false}, {2144, true, false}, {1894, false, true},
                {2115, false, true}, {1772, false, false}, {0, false, false}, {2688, false, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(manager.is_it_considered_as_register_by_statistical_local_variation(re(row.type)), row.reg);
        EXPECT_EQ(manager.is_it_traversal_termination_node(re(row.type)), row.end);
    }
    EXPECT_TRUE(manager.does_it_support_statistical_local_variation());
}

TEST_F(FamilyInfoManager, PllPositionsAndNumbers)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);  // grid 10 x 8
    // On a grid 8 rows high the lower quarter is rows 0 and 1. Columns 0 and 9 are the sides, and
    // the side is tested before the bottom row, which is why (0, 0) gives 2 and not 0.
    EXPECT_EQ(manager.get_pll_type_enum(40), 2);  // (0, 1): side column, lower quarter
    EXPECT_EQ(manager.get_pll_type_enum(41), 0);  // (4, 0): bottom row
    EXPECT_EQ(manager.get_pll_type_enum(42), 1);  // (9, 4): side column, middle
    EXPECT_EQ(manager.get_pll_type_enum(43), 2);  // (0, 0): a corner counts as the column
    EXPECT_EQ(manager.get_pll_index(40), 12);
    EXPECT_EQ(manager.get_pll_index(41), 3);
    EXPECT_EQ(manager.get_pll_index(42), 0);
    EXPECT_EQ(manager.get_pll_index(43), 0);
    EXPECT_EQ(manager.get_pll_index(44), 0);  // no element at all

    // The first three characters are dropped and the rest is returned. Names of three characters
    // or fewer give an empty string, so short names are not read past their end.
    EXPECT_STREQ(manager.get_leim_description_string("LE_A7"), "A7");
    EXPECT_STREQ(manager.get_leim_description_string("LEI"), "");
    EXPECT_STREQ(manager.get_leim_description_string("LE"), "");
    EXPECT_STREQ(manager.get_leim_description_string(""), "");
}

TEST_F(FamilyInfoManager, BaseSlotsTrapOrAnswerDefaults)
{
    TEST_MANAGER manager(FIM_FAMILY, m_chip);
    // TEST_MANAGER overrides none of the slots called below, so the calls reach the base. Slots
    // that a family must supply trap, while the optional ones have a harmless answer.
    TIS_FAMILY_INFO_MANAGER& base = manager;
    TIS_ADVANCED_LOADING_INFO loading;
    float rise = 0, fall = 0;
    EXPECT_FATAL_INTERNAL_ERROR((void)base.get_power_state_from_gid(1), "Needs to be overloaded.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.get_flow_vector(re(1)), "No TIM flow information for this family.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.find_destination_load(nullptr, nullptr, &loading),
                                "Invalid call to Family Info Manager", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.are_leim_and_input_port_matching(0, 0, sw(0), static_cast<DB_INPUT_PORT_TYPE>(0)),
                                "Bad input port matching for this family", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.get_ic_table_index_between_nodes(nullptr, nullptr, nullptr, nullptr),
                                "Problem finding edge delays.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.get_switch_type_vector_for_re_type(re(1), re(2)), "Needs to be overloaded.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.get_num_fake_parasitic_wires(re(1)), "Needs to be overloaded.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.get_max_num_equivalent_sclk_loads(), "Needs to be overloaded.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(base.modify_delay_based_on_vbb_settings(nullptr, nullptr, rise, fall),
                                "modify_delay_based_on_vbb_settings() needs to be overloaded.", "TIS");
    // The negative delay tells a caller that the family has no figure for this pair.
    EXPECT_DOUBLE_EQ(base.get_ip_to_ip_delay(1, 2), -1.0);
    EXPECT_EQ(base.get_dtm_node_enum_from_node(nullptr), 0);
    // These optional hooks do nothing in the base. They accept null pointers, and the loading
    // information is still empty after them.
    base.optionally_modify_loads(re(1), &loading);
    base.optionally_modify_driver(re(1), &loading, re(2));
    base.annotate_ip_to_ip_delays(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(loading.get_load_vector_size(), 0);
}
}  // namespace
