// Group-A information manager: flows, default drivers, switch lists, LEIM matching, destination
// loads, constant enums, IC-table indices and local variation, on a small synthetic die.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cfg_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_advanced_loading_info.h"
#include "tis_hulm_info_manager.h"
#include "cdb_re_netlist.h"
#include "tis_re_delay_tree.h"
#include "tis_test_enums.h"

namespace
{
DEV_ROUTING_SWITCH_ENUM hulm_info_manager_sw(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}
DEV_FAMILY_ENUM fam(int value)
{
    return static_cast<DEV_FAMILY_ENUM>(value);
}

// The manager with its protected slot open.
class MANAGER : public TIS_HULM_INFO_MANAGER
{
public:
    explicit MANAGER(int family) : TIS_HULM_INFO_MANAGER(fam(family), nullptr, DAT_TIMING_MODEL_SLOW, true) {}
    using TIS_HULM_INFO_MANAGER::get_default_driver_type;
};

// A delay-tree node with fixed answers: it is neither source, destination nor local. What a test
// can vary is the gid, the type, the LEIM, the two ports and the children.
class NODE : public TIS_RE_DELAY_TREE_NODE
{
public:
    // The defaults mean "not given": LEIM -1 and the maximum port types. find_destination_load
    // treats a child without a LEIM differently from one with it.
    NODE(unsigned gid, int type, int leim = -1, int iterm = DB_MAX_INPUT_PORT_TYPE, int oterm = DB_MAX_OUTPUT_PORT_TYPE)
        : m_gid(gid), m_type(type), m_leim(leim), m_iterm(iterm), m_oterm(oterm)
    {
    }
    // A copy of the fields, without children or links (a node owns its subtree).
    NODE(const NODE& other) : NODE(other.m_gid, other.m_type, other.m_leim, other.m_iterm, other.m_oterm) {}
    // Copying is limited to construction, which the tables below need because their rows hold
    // nodes by value.
    NODE& operator=(const NODE&) = delete;
    TIS_RE_DELAY_TREE_NODE* get_first_child() override { return children.empty() ? nullptr : children.front(); }
    TIS_RE_DELAY_TREE_NODE* get_next_sibling() override { return next; }
    unsigned get_gid() const override { return m_gid; }
    CDB_RE_TYPE get_re_type() const override { return re(m_type); }
    bool is_src() const override { return false; }
    bool is_dest() const override { return false; }
    int get_leim_idx() const override { return m_leim; }
    bool is_local() const override { return false; }
    void set_is_fdim(bool) override {}
    bool equal_node(TIS_RE_DELAY_TREE_NODE*, bool, std::ostream&) override { return false; }
    int compare_node(TIS_RE_DELAY_TREE_NODE*) override { return 0; }
    DB_INPUT_PORT_TYPE get_iterm_type() const override { return in(m_iterm); }
    DB_OUTPUT_PORT_TYPE get_oterm_type() const override { return static_cast<DB_OUTPUT_PORT_TYPE>(m_oterm); }
    // Kept in the node's own list, not the base's links: the base deletes the children it links.
    void append_child(NODE* child)
    {
        // The sibling link sits in the child itself, so a node can be in the list of one parent
        // only. The parent does not own it, and the child must outlive the parent's use.
        if (!children.empty())
            children.back()->next = child;
        children.push_back(child);
    }

private:
    std::vector<NODE*> children;
    NODE* next = nullptr;
    unsigned m_gid;
    int m_type;
    int m_leim, m_iterm, m_oterm;
};

// Die sites (device gids) and their places on a 100 x 80 grid.
constexpr unsigned SITE_LOWER_LEFT_HALF = 10;   // (49, 40), index 3
constexpr unsigned SITE_LOWER_RIGHT = 11;       // (50, 39)
constexpr unsigned SITE_PLL_3 = 12;             // "PLL_3"
constexpr unsigned SITE_PLL_12 = 13;            // "PLL_12"
constexpr unsigned SITE_TOP_EDGE = 14;          // (5, 79)
constexpr unsigned SITE_CORNER = 15;            // (0, 0)
constexpr unsigned SITE_WEST = 16;              // (10, 40): x < nx / 4
constexpr unsigned SITE_MIDDLE = 17;            // (50, 40)
constexpr unsigned SITE_NORTH = 18;             // (50, 70): y > 3 ny / 4
constexpr unsigned SITE_DQS2L = 20;             // (7, 0): pad "XX_DQS2L"
constexpr unsigned SITE_DQS7T = 21;             // (8, 0): pad "DQS7T"
constexpr unsigned SITE_DQS_SHORT = 22;         // (9, 0): pad "AB_DQS3"
constexpr unsigned SITE_CLKBUF_FROM_309 = 23;   // (60, 10): clock buffer listing an element of kind 309
constexpr unsigned SITE_DATUM = 24;             // die integer datum 14 = 6
constexpr unsigned SITE_ELEMENT_309 = 25;

// Each test starts with a family 14 device, an empty timing tree and a small die. The three are
// tied together by gids and coordinates, so a change to one usually needs a change to another.
class HulmInfoManager : public ::testing::Test
{
protected:
    // The capture starts first, so that messages from the building steps are caught too.
    void SetUp() override
    {
        msg_test_start_capture();
        build_device(14, DEV_DEVICE_HULM6);
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, tree.take());
        build_die();
    }
    // Clears the configuration overrides as well; otherwise a switch turned on in one test would
    // still be on in the next.
    void TearDown() override
    {
        cfg_test_clear_overrides();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // Static and called again inside the tests to change the family or device. It replaces only
    // the current device; the die and the timing tree from SetUp stay.
    static void build_device(int family, DEV_DEVICE_ENUM device)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(fam(family), device, DEV_PART_GENERIC);
        b.create_die_info();
        // Index 0 and element 300 are the defaults, so a site names them only where a rule depends
        // on them.
        auto site = [&b](unsigned gid, const std::string& name, int x, int y, int index = 0, int element = 300) {
            b.add_die_site(gid, static_cast<DEV_ELEMENT_ENUM>(element), name,
                           {{DEV_LOCATION_X, x}, {DEV_LOCATION_Y, y}, {DEV_LOCATION_INDEX, index}});
        };
        site(SITE_LOWER_LEFT_HALF, "A", 49, 40, 3);
        site(SITE_LOWER_RIGHT, "B", 50, 39);
        site(SITE_PLL_3, "PLL_3", 20, 20);
        site(SITE_PLL_12, "PLL_12", 20, 21);
        site(SITE_TOP_EDGE, "C", 5, 79);
        site(SITE_CORNER, "D", 0, 0);
        site(SITE_WEST, "E", 10, 40);
        site(SITE_MIDDLE, "F", 50, 40);
        site(SITE_NORTH, "G", 50, 70);
        site(SITE_DQS2L, "H", 7, 0, 2);
        site(SITE_DQS7T, "I", 8, 0);
        site(SITE_DQS_SHORT, "J", 9, 0);
        site(SITE_CLKBUF_FROM_309, "K", 60, 10, 1);
        site(SITE_DATUM, "L", 1, 1);
        // This 6 is the index expected in the rows named "gid datum", which pass a node with this
        // site's gid as the root.
        b.set_die_int(SITE_DATUM, static_cast<DEV_DIE_INFO_INT_DATA_ENUM>(14), 6);
        site(SITE_ELEMENT_309, "M", 2, 2, 0, 309);
        b.set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(163), static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14), 1);
        b.create_pad_info();
        const char* pad_names[] = {"XX_DQS2L", "DQS7T", "AB_DQS3"};
        for (int pad = 0; pad < 3; ++pad)
        {
            b.add_pad(pad);
            // Pad 0 gets gid 1, pad 1 gets 2 and pad 2 gets 3, the gids of the first three blocks
            // of build_die. A site at (7, 0) thereby leads to the block with gid 1 and to the pad
            // name "XX_DQS2L".
            b.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, 1 + pad);  // the I/O blocks of the graph
            b.set_pad_string(pad, static_cast<DEV_PAD_STRING_DATA_ENUM>(4), pad_names[pad]);
        }
        dmgr_test_set_current_device(b.build());
    }

    void build_die()
    {
        DYGR_TEST_DIE_BUILDER b;
        b.add_location(0, 0, 0);
        // The last argument, 5, is the element index that the secondary loads are matched against
        // in DestinationLoads.
        m_element = b.add_element(DEV_ELEMENT_LEIM, 3, 4, 0, 5);
        b.set_grid(100, 80);
        // These must remain the first blocks added and keep this order, as their gids have to
        // equal the pad global ids set in build_device.
        for (int x : {7, 8, 9})
            b.add_block(static_cast<DEV_ELEMENT_ENUM>(163), x, 0, 0);  // gids 1 .. 3
        const int clock_buffer = b.add_block(static_cast<DEV_ELEMENT_ENUM>(523), 60, 10, 0);
        // The buffer stands at (60, 10), the place of SITE_CLKBUF_FROM_309, and lists the site
        // whose element is 309. That link makes the 429 row for this site expect -1.
        b.set_clock_buffer_gids(clock_buffer, {SITE_ELEMENT_309});
        std::string error;
        auto description = b.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
    }

    // The number returned by add_element; DestinationLoads combines it with the top bit to form a
    // child's gid.
    unsigned m_element = 0;
};

TEST_F(HulmInfoManager, FlowsPerType)
{
    const struct
    {
        int family;
        int type;
        // The order counts, since whole vectors are compared. The family matters too: type 53 has
        // an extra 15 on family 61, and types 301 and 304 give {8} on 47 but {7, 6} on 14.
        std::vector<int> flows;
    } cases[] = {
        {14, 53, {5, 7, 6}},       {61, 53, {5, 7, 6, 15}},  {47, 53, {5, 7, 6}},
        {14, 0, {7, 6, 26}},       {14, 2688, {7, 6, 26}},   {14, 290, {7, 6}},
        {14, 225, {1, 2, 3, 8, 27, 15, 24}},                 {14, 1903, {5, 15, 24, 6}},
        {14, 2039, {4, 20}},       {14, 2045, {7, 6, 26}},   {14, 12, {1, 2, 8, 10}},
        {14, 301, {7, 6}},         {14, 304, {7, 6}},        {47, 301, {8}},  {47, 304, {8}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "family " << c.family << " type " << c.type);
        // Gives the current device the family of the manager built next, so both agree in each
        // row.
        build_device(c.family, DEV_DEVICE_HULM6);
        MANAGER manager(c.family);
        // The vector is not deleted here, unlike the list from get_switch_type_vector_for_re_type,
        // which the caller owns.
        const std::vector<TIS_RC_FLOW_ENUM>* flows = manager.get_flow_vector(re(c.type));
        ASSERT_NE(flows, nullptr);
        EXPECT_EQ(std::vector<int>(flows->begin(), flows->end()), c.flows);
    }
    MANAGER manager(14);
    // 2688 is accepted in the table above, so 2689 is the first value past the end, and -1 below
    // is the first before the start.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_flow_vector(re(2689)),
                                "there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_flow_vector(re(-1)),
                                "there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE", "TIS");
}

TEST_F(HulmInfoManager, MeabSwitchAndDefaultFlowTraces)
{
    // Both switches and the debug level are set before the manager is constructed, so they are in
    // effect when it fills its flow vectors.
    cfg_set_on("tis_hulm_add_meab_delay", true);
    cfg_set_on("tis_output_no_flow_routing_elements", true);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    MANAGER manager(14);
    // Without the switch type 304 has two flows on family 14, {7, 6}; with it one remains.
    EXPECT_EQ(manager.get_flow_vector(re(304))->size(), 1u);
    int traces = 0;
    bool saw_zero = false;
    for (const auto& m : capture.messages())
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (m.text.rfind("Get_flow_vector defaults to set no delay on ", 0) == 0)
            ++traces;
        saw_zero = saw_zero || m.text == "Get_flow_vector defaults to set no delay on CDB_RE_TYPE(0)";
    }
    // A lower bound and not an exact count, because the number of types without flows changes
    // whenever a type gains one.
    EXPECT_GT(traces, 2000);
    EXPECT_TRUE(saw_zero);
}

TEST_F(HulmInfoManager, FamilySlots)
{
    MANAGER manager(14);
    EXPECT_EQ(manager.get_dtm_node_enum_from_cdb_re_type(re(1770)), 96);
    EXPECT_EQ(manager.get_dtm_node_enum_from_cdb_re_type(re(1771)), 97);
    // Only some types have a timing node here; asking for another one is an internal error and
    // does not return a "none" value.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_dtm_node_enum_from_cdb_re_type(re(12)),
                                "The CDB_RE_TYPE, CDB_RE_LOCAL_LINE, is not supported.", "TIS");

    // Default drivers: sources replaced on every family, 107 and 111 renamed on family 14.
    const struct
    {
        // The family matters for some sources only: source 0 gives 238 on family 14 and 107 on 47,
        // while source 46 gives 214 on both.
        int family;
        int src;
        int driver;
    } drivers[] = {{14, 12, 5}, {14, 0, 238}, {14, 46, 214}, {47, 46, 214}, {47, 0, 107}, {14, 1773, 255}};
    for (const auto& d : drivers)
    {
        SCOPED_TRACE(::testing::Message() << "family " << d.family << " source " << d.src);
        MANAGER m(d.family);
        // The method is protected in the base and reachable through the using-declaration in
        // MANAGER.
        EXPECT_EQ(m.get_default_driver_type(re(d.src), re(0), in(0)), d.driver);
    }

    EXPECT_EQ(manager.get_num_fake_parasitic_wires(re(191)), 2);
    EXPECT_EQ(manager.get_num_fake_parasitic_wires(re(203)), 1);
    EXPECT_EQ(manager.get_num_fake_parasitic_wires(re(209)), 4);
    EXPECT_EQ(manager.get_num_fake_parasitic_wires(re(210)), 0);
    // A full name and a bare letter are both accepted. The empty and the null name do not fail but
    // give 80, the same answer as "E".
    EXPECT_EQ(TIS_HULM_INFO_MANAGER::get_lab_driver_enum("LAB_LINE_A"), 74);
    EXPECT_EQ(TIS_HULM_INFO_MANAGER::get_lab_driver_enum("B"), 77);
    EXPECT_EQ(TIS_HULM_INFO_MANAGER::get_lab_driver_enum("D"), 83);
    EXPECT_EQ(TIS_HULM_INFO_MANAGER::get_lab_driver_enum("E"), 80);
    EXPECT_EQ(TIS_HULM_INFO_MANAGER::get_lab_driver_enum(""), 80);
    EXPECT_EQ(TIS_HULM_INFO_MANAGER::get_lab_driver_enum(nullptr), 80);

    DYGR_ROUTE_BLOCK_INTERFACE_NODE leim;
    // The value to use when the name is empty. It stays 9 for all rows, so a row that expects
    // something else shows that the name was read.
    leim.m_sub_location = 9;
    // The name is a number followed by a letter: "12C" gives location 12 and index 2, counting
    // from A = 0. Leading space and sign are allowed, a number that is too large stops at
    // 2147483647, and "Z" gives 0 and not 9 because the name is not empty.
    const struct
    {
        const char* name;
        int sub_loc;
        int sec_index;
    } leims[] = {{"", 9, 0}, {"12C", 12, 2}, {" -7A", -7, 0}, {"99999999999999999999B", 2147483647, 1}, {"Z", 0, 25}};
    for (const auto& l : leims)
    {
        SCOPED_TRACE(l.name);
        leim.m_name = l.name;
        EXPECT_EQ(manager.get_leim_sub_loc(&leim), l.sub_loc);
        EXPECT_EQ(manager.get_sec_leim_index(&leim), l.sec_index);
    }

    // Constant output-delay enums.
    DTM_ENUM e1 = static_cast<DTM_ENUM>(1), e2 = static_cast<DTM_ENUM>(2);
    // The start values 1, 2 and 4 differ from the results of the first call, so an output it left
    // unwritten would be noticed.
    DTM_NODE_ENUM e3 = static_cast<DTM_NODE_ENUM>(4);
    manager.load_constant_atom_oterm_delay_dtm_enums(re(46), static_cast<DB_OUTPUT_PORT_TYPE>(10), 3, &e1, &e2, &e3);
    EXPECT_EQ(e1, 538);
    EXPECT_EQ(e2, 536);
    EXPECT_EQ(e3, 3);
    manager.load_constant_atom_oterm_delay_dtm_enums(re(46), static_cast<DB_OUTPUT_PORT_TYPE>(9), 4, &e1, &e2, &e3);
    EXPECT_EQ(e1, 537);
    EXPECT_EQ(e2, 535);
    // The first call changed this to 3. It is put back so that the check after the next call
    // starts from a known value; that call passes 0 where the first one passed 3, and 4 must still
    // be there.
    e3 = static_cast<DTM_NODE_ENUM>(4);
    manager.load_constant_atom_oterm_delay_dtm_enums(re(12), static_cast<DB_OUTPUT_PORT_TYPE>(11), 0, &e1, &e2, &e3);
    EXPECT_EQ(e1, 539);
    EXPECT_EQ(e2, 535);
    EXPECT_EQ(e3, 4);
    manager.load_constant_atom_oterm_delay_dtm_enums(re(7), static_cast<DB_OUTPUT_PORT_TYPE>(11), 0, &e1, &e2, &e3);
    EXPECT_EQ(e1, 539);

    EXPECT_TRUE(manager.does_it_support_statistical_local_variation());
    // The manager is still the one of family 14, yet the answer changes: it follows the current
    // device and not the family given at construction.
    build_device(61, DEV_DEVICE_HULM6);
    EXPECT_FALSE(manager.does_it_support_statistical_local_variation());
    // Without a current device the question is an internal error, not a "no".
    dmgr_test_set_current_device(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(manager.does_it_support_statistical_local_variation(), "No device", "TIS");
}

TEST_F(HulmInfoManager, SwitchListsAndSwitch46To47)
{
    const struct
    {
        // The device alone can change the answer: type 219 gives 179 on device 181 and 178 on 195.
        int device;
        int type;
        std::vector<int> switches;
    } cases[] = {
        {181, 219, {179}}, {195, 219, {178}}, {196, 220, {307, 310}}, {181, 220, {308, 311}},
        {195, 226, {202, 205}}, {181, 226, {203, 206}}, {196, 241, {107}}, {181, 12, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "device " << c.device << " type " << c.type);
        build_device(14, static_cast<DEV_DEVICE_ENUM>(c.device));
        MANAGER manager(14);
        // The caller owns the returned list, and the unique_ptr deletes it.
        std::unique_ptr<std::vector<DEV_ROUTING_SWITCH_ENUM>> list(
            manager.get_switch_type_vector_for_re_type(re(c.type), re(0)));
        // The list is dereferenced for type 12 as well: a type without switches gives an empty
        // list, not null.
        EXPECT_EQ(std::vector<int>(list->begin(), list->end()), c.switches);
    }

    MANAGER manager(14);
    TIS_ADVANCED_LOADING_INFO loading;
    loading.set_driver_type(hulm_info_manager_sw(46));
    // A load of another switch type stands between the two of type 46, to show that the exchange
    // looks at each load by itself.
    for (int s : {46, 5, 46})
        loading.create_and_insert_load(false, 1, 0, 0, hulm_info_manager_sw(s), TIS_SWITCH_OFF, 0.5, 0, 0, 0, 0, false, nullptr, 0,
                                       DTM_NODE_NONE, -1.0);
    // Type 49 does not call for the exchange, neither for the loads nor as the third argument for
    // the driver, so the 46 must survive both calls.
    manager.optionally_modify_loads(re(49), &loading);
    manager.optionally_modify_driver(re(0), &loading, re(49));
    EXPECT_EQ(loading.get_load(0)->m_switch_type, 46);
    EXPECT_EQ(loading.get_driver_type(), 46);
    // Types 212 and 232 do call for it. Loads and driver are changed by separate calls, so code
    // that needs both changed has to make both.
    manager.optionally_modify_loads(re(212), &loading);
    manager.optionally_modify_driver(re(0), &loading, re(232));
    EXPECT_EQ(loading.get_load(0)->m_switch_type, 47);
    // Only 46 becomes 47; a load of type 5 passes through unchanged.
    EXPECT_EQ(loading.get_load(1)->m_switch_type, 5);
    EXPECT_EQ(loading.get_load(2)->m_switch_type, 47);
    EXPECT_EQ(loading.get_driver_type(), 47);
    EXPECT_FATAL_INTERNAL_ERROR(manager.optionally_modify_driver(re(2689), &loading, re(46)),
                                "re_type != CDB_RE_ILLEGAL_TYPE", "TIS");
}

TEST_F(HulmInfoManager, LeimAndInputPortMatching)
{
    MANAGER manager(14);
    // Two child LEIMs share one load LEIM: 6 / 2 = 3 and 7 / 2 = 3 fit load 3, while 8 / 2 = 4
    // does not. The switch type must also fit the port, for example 77 with 13 but not with 12,
    // and 74 or 76 with 12.
    const struct
    {
        int load_leim, child_leim, switch_type, port;
        bool match;
    } cases[] = {
        {3, 7, 77, 13, true},  {3, 6, 77, 12, false}, {3, 6, 77, 13, true},  {3, 8, 77, 13, false},
        {0, 1, 74, 12, true},  {0, 1, 76, 12, true},  {0, 1, 80, 14, true},  {0, 1, 82, 32, true},
        {0, 1, 83, 15, true},  {0, 1, 85, 14, false}, {0, 1, 75, 12, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.load_leim << " " << c.child_leim << " " << c.switch_type << " "
                                          << c.port);
        EXPECT_EQ(manager.are_leim_and_input_port_matching(c.load_leim, c.child_leim, hulm_info_manager_sw(c.switch_type), in(c.port)),
                  c.match);
    }
}

TEST_F(HulmInfoManager, DestinationLoads)
{
    MANAGER manager(14);
    NODE node(0x80000000u | 5, 191);
    // Appends one load, so the index that find_destination_load returns is the order of these
    // calls, counted from 0. The mode defaults to off because a matched secondary load must be
    // off.
    auto load = [](TIS_ADVANCED_LOADING_INFO& loading, bool secondary, int switch_type, int leim,
                   TIS_SWITCH_MODE_ENUM mode = TIS_SWITCH_OFF) {
        loading.create_and_insert_load(secondary, 1, 0, 0, hulm_info_manager_sw(switch_type), mode, 0.5, 0, 0, 0, 0, false, nullptr, leim,
                                       DTM_NODE_NONE, -1.0);
    };

    // Not a LAB-line driver: the first load kept for the circuit, else the last.
    TIS_ADVANCED_LOADING_INFO plain;
    plain.set_driver_type(hulm_info_manager_sw(7));
    NODE child(1, 448, 7, 13);
    // No loads at all gives -1, so a caller has to check the result before using it as an index.
    EXPECT_EQ(manager.find_destination_load(&node, &child, &plain), -1);
    load(plain, false, 77, 3);
    load(plain, false, 77, 3);
    load(plain, false, 77, 3);
    // No load is marked valid, so the last of the three is taken.
    EXPECT_EQ(manager.find_destination_load(&node, &child, &plain), 2);
    // Marks the load as kept for the circuit. The valid load now wins over the last one.
    plain.get_load(1)->m_is_valid = true;
    EXPECT_EQ(manager.find_destination_load(&node, &child, &plain), 1);

    // LAB-line driver: primary loads by LEIM and port.
    TIS_ADVANCED_LOADING_INFO lab;
    lab.set_driver_type(hulm_info_manager_sw(61));
    load(lab, true, 77, 3);    // secondary: skipped for a child with a LEIM
    load(lab, false, 74, 3);   // port 12 wanted
    load(lab, false, 77, 3);   // the match
    load(lab, false, 77, 3);
    // Load 0 is secondary, load 1 wants port 12, and load 2 fits because 7 / 2 = 3 and switch 77
    // takes port 13. Load 3 fits as well, but the first match wins.
    EXPECT_EQ(manager.find_destination_load(&node, &child, &lab), 2);
    NODE unmatched(1, 448, 9, 13);
    // 9 / 2 = 4 fits no load of LEIM 3, so the result falls back to the last index.
    EXPECT_EQ(manager.find_destination_load(&node, &unmatched, &lab), 3);

    // LAB-line driver: secondary loads by the child's element index (5).
    TIS_ADVANCED_LOADING_INFO sec;
    // Driver 5 follows the LAB-line rule too, as 61 does.
    sec.set_driver_type(hulm_info_manager_sw(5));
    load(sec, false, 77, 5);
    load(sec, true, 77, 4);
    load(sec, true, 77, 5);
    // Has no LEIM, which sends the search to the secondary loads. Load 0 has the right index 5 but
    // is primary, and load 1 has index 4, so load 2 is the match.
    NODE secondary_child(0x80000000u | m_element, 448);
    EXPECT_EQ(manager.find_destination_load(&node, &secondary_child, &sec), 2);
    // Any mode other than off will do here: a secondary load that matches but is switched on is an
    // internal error, not a reason to search on.
    sec.get_load(2)->m_switch_mode = static_cast<TIS_SWITCH_MODE_ENUM>(0);
    EXPECT_FATAL_INTERNAL_ERROR(manager.find_destination_load(&node, &secondary_child, &sec),
                                "load_ptr->m_switch_mode == TIS_SWITCH_OFF", "TIS");

    EXPECT_FATAL_INTERNAL_ERROR(manager.find_destination_load(&node, &child, nullptr), "node_loading_info != 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(manager.find_destination_load(nullptr, &child, &lab), "node != 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(manager.find_destination_load(&node, nullptr, &lab), "child != 0", "TIS");
}

TEST_F(HulmInfoManager, LabLineRuleFollowsTheProperLablineSwitch)
{
    // 62 is a LAB-line driver only with "hulm_enable_proper_labline" on.
    MANAGER manager(14);
    NODE node(5, 191);
    NODE child(1, 448, 7, 13);
    TIS_ADVANCED_LOADING_INFO lab;
    lab.set_driver_type(hulm_info_manager_sw(62));
    // Load 0, with LEIM 3, would be the match under the LAB-line rule, since 7 / 2 = 3. Load 1
    // does not match but is marked valid, so the two rules give different answers, 0 and 1.
    for (int leim : {3, 9})
        lab.create_and_insert_load(false, 1, 0, 0, hulm_info_manager_sw(77), TIS_SWITCH_OFF, 0.5, 0, 0, 0, 0, false, nullptr, leim,
                                   DTM_NODE_NONE, -1.0);
    lab.get_load(1)->m_is_valid = true;
    // Index 1 shows that the general rule was used: the first valid load, without regard to LEIM
    // and port.
    EXPECT_EQ(manager.find_destination_load(&node, &child, &lab), 1);
}

TEST_F(HulmInfoManager, LabLineRuleWithTheProperLablineSwitchOn)
{
    // Turned on before the manager is constructed, with the connectivity check beside it, which
    // the warning below depends on.
    cfg_set_on("hulm_enable_proper_labline", true);
    cfg_set_on("tis_stringent_block_connectivity_checking", true);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    MANAGER manager(14);
    NODE node(5, 191);
    NODE child(1, 448, 7, 13);
    TIS_ADVANCED_LOADING_INFO lab;
    lab.set_driver_type(hulm_info_manager_sw(62));
    // The order is the reverse of the test before: the load that fits, LEIM 3, is now at index 1.
    for (int leim : {9, 3})
        lab.create_and_insert_load(false, 1, 0, 0, hulm_info_manager_sw(77), TIS_SWITCH_OFF, 0.5, 0, 0, 0, 0, false, nullptr, leim,
                                   DTM_NODE_NONE, -1.0);
    // Index 1 is also what the fallback to the last load would give. The warning checked next
    // tells the two apart, because the fallback gives none.
    EXPECT_EQ(manager.find_destination_load(&node, &child, &lab), 1);
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().back().text,
              "Warning: bad connection faning out of node gid=5 (source_type: CDB_RE_DLN_LAB_LINE; dest_port: "
              "DB_INPUT_PORT_TYPE(13); dest_block: CDB_RE_TYPE(448)).");

    // No match at all: the last load, and no warning.
    const std::size_t before = capture.messages().size();
    // 20 / 2 = 10 fits neither 9 nor 3.
    NODE unmatched(1, 448, 20, 13);
    EXPECT_EQ(manager.find_destination_load(&node, &unmatched, &lab), 1);
    EXPECT_EQ(capture.messages().size(), before);
}

TEST_F(HulmInfoManager, IcTableIndexBetweenNodes)
{
    // Passed as the first argument in the rows whose index is read from the die. Only its gid
    // matters there: the datum of site 24 is 6.
    NODE datum_root(SITE_DATUM, 0);
    // The number comes from the site name: "PLL_3" gives index 3, while "PLL_12" gives -1. The
    // third node has the same site as the first but type 52, so it fails only on its type.
    NODE pll_a(SITE_PLL_3, 53), pll_b(SITE_PLL_12, 53), not_pll(SITE_PLL_3, 52);
    NODE clkin_to_pll(SITE_MIDDLE, 259);
    clkin_to_pll.append_child(&pll_a);
    NODE clkin_to_far_pll(SITE_MIDDLE, 259);
    clkin_to_far_pll.append_child(&pll_b);
    // The arguments in call order: a and b are context and may be null, c is the source and d the
    // destination. The 219 rows split the 100 x 80 die in the middle: (49, 40) lies left and in
    // the upper half and gives 3, (50, 39) lies right and in the lower half and gives 1.
    const struct
    {
        const char* name;
        int family;
        NODE* a;
        NODE* b;
        NODE c;
        NODE d;
        // The plain index, with -1 for "no index". The comparison converts it with
        // get_dtm_enum_for_index, as the method returns an enum.
        int k;
    } cases[] = {
        {"218 from 431: index of d", 14, nullptr, nullptr, NODE(1, 431), NODE(SITE_LOWER_LEFT_HALF, 218), 3},
        {"218 from another type", 14, nullptr, nullptr, NODE(1, 430), NODE(SITE_LOWER_LEFT_HALF, 218), -1},
        {"219 quadrant upper left", 14, nullptr, nullptr, NODE(1, 218), NODE(SITE_LOWER_LEFT_HALF, 219), 3},
        {"219 quadrant lower right", 14, nullptr, nullptr, NODE(1, 218), NODE(SITE_LOWER_RIGHT, 219), 1},
        {"429 from 215 on family 14", 14, nullptr, nullptr, NODE(1, 215), NODE(SITE_LOWER_LEFT_HALF, 429), 3},
        {"429 from 216 on family 47, west", 47, nullptr, nullptr, NODE(1, 216), NODE(SITE_WEST, 429), 0},
        {"429 on family 47, north", 47, nullptr, nullptr, NODE(1, 215), NODE(SITE_NORTH, 429), 8},
        {"429 on family 47, middle", 47, nullptr, nullptr, NODE(1, 215), NODE(SITE_MIDDLE, 429), -1},
        {"429 from 37, PLL 3", 14, nullptr, &pll_a, NODE(1, 37), NODE(SITE_MIDDLE, 429), 3},
        {"429 from 37, PLL 12", 14, nullptr, &pll_b, NODE(1, 37), NODE(SITE_MIDDLE, 429), -1},
        {"429 from 37, buffer fed by 309", 14, nullptr, &pll_a, NODE(1, 37), NODE(SITE_CLKBUF_FROM_309, 429), -1},
        {"429 from 552: gid datum", 14, &datum_root, nullptr, NODE(1, 552), NODE(1, 429), 6},
        {"429 from 552 without root", 14, nullptr, nullptr, NODE(1, 552), NODE(1, 429), -1},
        {"449 from 215 on the top edge", 14, nullptr, nullptr, NODE(SITE_TOP_EDGE, 215), NODE(1, 449), 1},
        {"449 from 215 in a corner", 14, nullptr, nullptr, NODE(SITE_CORNER, 215), NODE(1, 449), 0},
        {"450 pad XX_DQS2L", 14, nullptr, nullptr, NODE(SITE_DQS2L, 232), NODE(1, 450), 22},
        {"460 pad DQS7T", 14, nullptr, nullptr, NODE(SITE_DQS7T, 232), NODE(1, 460), -1},
        {"450 pad text ends after the digit", 14, nullptr, nullptr, NODE(SITE_DQS_SHORT, 232), NODE(1, 450), -1},
        {"552 from 552", 14, nullptr, nullptr, NODE(1, 552), NODE(1, 552), 0},
        {"552 from 563: gid datum", 14, &datum_root, nullptr, NODE(1, 563), NODE(1, 552), 6},
        {"556 from 552: gid datum", 14, &datum_root, nullptr, NODE(1, 552), NODE(1, 556), 6},
        {"566 from 1902 on output 398", 14, nullptr, nullptr, NODE(1, 1902), NODE(1, 566, -1, 0, 398), 0},
        {"566 from 1902 on output 5", 14, nullptr, nullptr, NODE(1, 1902), NODE(1, 566, -1, 0, 5), -1},
        {"another pairing", 14, nullptr, nullptr, NODE(1, 12), NODE(1, 46), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The family decides which rule applies. The 429 destination fed by 215 takes the site
        // index 3 on family 14, but on 47 the position counts: y = 70 is above 3 * 80 / 4 = 60 and
        // gives 8, while the middle gives -1.
        build_device(c.family, DEV_DEVICE_HULM6);
        MANAGER manager(c.family);
        // The row is const and the method takes plain pointers, so it gets copies. A copy has no
        // children, which is why the cases that need a fanout follow after the loop.
        NODE cc = c.c, dd = c.d;
        EXPECT_EQ(manager.get_ic_table_index_between_nodes(c.a, c.b, &cc, &dd), DTM_NODE::get_dtm_enum_for_index(c.k));
    }

    MANAGER manager(14);
    NODE c(1, 215);
    // For a destination of type 259 the index comes from its only child, the PLL, and not from the
    // node's own site.
    EXPECT_EQ(manager.get_ic_table_index_between_nodes(nullptr, nullptr, &c, &clkin_to_pll),
              DTM_NODE::get_dtm_enum_for_index(3));
    EXPECT_EQ(manager.get_ic_table_index_between_nodes(nullptr, nullptr, &c, &clkin_to_far_pll),
              DTM_NODE::get_dtm_enum_for_index(-1));
    NODE lone_clkin(SITE_MIDDLE, 259);
    // The check demands exactly one fanout: having none fails as well, despite the wording of the
    // text.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_ic_table_index_between_nodes(nullptr, nullptr, &c, &lone_clkin),
                                "PLL_CLKIN cannot have more than 1 fanout", "TIS");
    NODE clkin_to_other(SITE_MIDDLE, 259);
    clkin_to_other.append_child(&not_pll);
    // The single child stands on the site "PLL_3", but its type is 52 and not 53, and the type
    // decides.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_ic_table_index_between_nodes(nullptr, nullptr, &c, &clkin_to_other),
                                "PLL_CLKIN must drive PLL", "TIS");
    NODE from_37(1, 37), pllbuf(SITE_MIDDLE, 429);
    // With source 37 the PLL has to come in as the second argument. The table rows for this pair
    // pass one; null is an internal error here and not an index of -1.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_ic_table_index_between_nodes(nullptr, nullptr, &from_37, &pllbuf),
                                "PLLBUF must be driven by PLL", "TIS");
}
}  // namespace
