// The group-C information manager: flow vectors by family and switch, the choice of the IP-to-IP
// DAG, copies, destination loads, clock regions, IP-to-IP delays with HMC crossings asked in any
// order and from several threads, IC-table indices on a 100 x 100 die, port-name simplification
// and the two name dumps.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#include "acf_test.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_test.h"
#include "cfg_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_advanced_loading_info.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_re_delay_tree_transient_node.h"
#include "tis_test_enums.h"
#include "tis_wolmerkv_info_manager.h"

namespace
{
DEV_ELEMENT_ENUM wv_el(int value)
{
    return static_cast<DEV_ELEMENT_ENUM>(value);
}

constexpr dat_timing_models WV_MODEL = DAT_TIMING_MODEL_SLOW;
constexpr const char* WV_STEM = "wvdie_";

// Test access to the protected members.
class WV_MANAGER : public TIS_WOLMERKV_INFO_MANAGER
{
public:
    explicit WV_MANAGER(int family, CDB_CHIP_DB_ENTRY* chip = nullptr)
        : TIS_WOLMERKV_INFO_MANAGER(static_cast<DEV_FAMILY_ENUM>(family), chip, WV_MODEL, true, true)
    {
    }
    using TIS_WOLMERKV_INFO_MANAGER::get_clkbuf_in_state;
    using TIS_WOLMERKV_INFO_MANAGER::get_simplified_blc_port_name;
    using TIS_WOLMERKV_INFO_MANAGER::wv_get_dtm_enum_for_index;
};

std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> wv_node(unsigned gid, int type, int iterm = -1, int oterm = -1)
{
    auto n = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(gid, re(type), nullptr, nullptr);
    if (iterm >= 0)
        n->set_iterm_type(in(iterm));
    if (oterm >= 0)
        n->set_oterm_type(out(oterm));
    return n;
}

// Whether a non-fatal internal error whose text begins with `text` was posted.
bool wv_reported(const std::string& text)
{
    for (const MSG_TEST_RECORD& m : msg_test_get_messages())
        if (m.kind == MSG_TEST_INTERNAL_ERROR && m.text.rfind(text, 0) == 0)
            return true;
    return false;
}

// The debug traces that begin with `text`.
std::vector<std::string> wv_traces(const std::string& text)
{
    std::vector<std::string> found;
    for (const MSG_TEST_RECORD& m : msg_test_get_messages())
        if (m.kind == MSG_TEST_DEBUG && m.text.rfind(text, 0) == 0)
            found.push_back(m.text);
    return found;
}

int wv_index_of(DTM_ENUM e)
{
    return e == 0 ? -1 : static_cast<int>(e) - 396;
}

std::vector<int> wv_flows(TIS_FAMILY_INFO_MANAGER& manager, int type)
{
    const std::vector<TIS_RC_FLOW_ENUM>* flows = manager.get_flow_vector(re(type));
    return std::vector<int>(flows->begin(), flows->end());
}

// Key values of the names in the DAG.
constexpr int WV_KEY_IOBLK = 9001;
constexpr int WV_KEY_DATAIN = 9002;
constexpr int WV_KEY_IO = 9003;
constexpr int WV_KEY_PLL = 9004;
constexpr int WV_KEY_CLKOUT = 9005;
constexpr int WV_KEY_HMC = 9006;
constexpr int WV_KEY_HMC_PORT = 9007;

// The die: gids of its routing elements (in order of creation), places of its blocks.
struct WV_DIE
{
    unsigned io = 0;        // IO_RE at (0, 50): block "IOBLK" port DATAIN[0]
    unsigned io_hmc = 0;    // IO_RE at (0, 52), fed by the HMC element
    unsigned pll = 0;       // FF_PLL_RE at (0, 70): block without name, port CLKOUT[0]
    unsigned leim = 0;      // LEIM (no IP-to-IP delay)
    unsigned gls = 0;       // GLOBAL_LOCAL_SEL
    unsigned hmc = 0;       // HMCPHY_RE at (0, 60), block "HMCBLK" port HMC_OUT[0]
    unsigned hmc_plain = 0; // HMCPHY_RE at (0, 62), no memory-PHY fan-in
    unsigned mem_phy = 0;   // MEM_PHY_OUTPUT
    unsigned spine[3] = {}; // spine clocks at (10, 5), (40, 5), (40, 90)
    unsigned gclk = 0;      // GLOBAL_CLOCK index 9
    unsigned clkbuf_out = 0;
    unsigned gclk_dest = 0;
    unsigned hssi_a = 0;    // HSSI elements with BLC ports
    unsigned hssi_b = 0;
};

class WolmerkvInfoManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        DYGR_TEST_DIE_BUILDER b;
        b.add_location(0, 0, 0);
        b.set_grid(100, 100);
        m_die.io = b.add_element(wv_el(860), 0, 50, 0, 0);
        b.set_blc_identifiers(wv_el(860), 0, wv_el(300), "io", "DATAIN[0]");
        m_die.io_hmc = b.add_element(wv_el(860), 0, 52, 0, 1);
        b.set_blc_identifiers(wv_el(860), 1, wv_el(300), "io", "DATAIN[1]");
        m_die.pll = b.add_element(wv_el(888), 0, 70, 0, 0);
        b.set_blc_identifiers(wv_el(888), 0, wv_el(301), "pll", "CLKOUT[0]");
        m_die.leim = b.add_element(wv_el(540), 3, 50, 0, 0);
        m_die.gls = b.add_element(wv_el(874), 5, 50, 0, 0);
        m_die.hmc = b.add_element(wv_el(1161), 0, 60, 0, 0);
        b.set_blc_identifiers(wv_el(1161), 0, wv_el(302), "hmc", "HMC_OUT[0]");
        m_die.hmc_plain = b.add_element(wv_el(1161), 0, 62, 0, 1);
        b.set_blc_identifiers(wv_el(1161), 1, wv_el(302), "hmc", "HMC_OUT[0]");
        m_die.mem_phy = b.add_element(wv_el(1139), 0, 61, 0, 0);
        const int spine_at[3][2] = {{10, 5}, {40, 5}, {40, 90}};
        for (int i = 0; i < 3; ++i)
            m_die.spine[i] = b.add_element(wv_el(620), spine_at[i][0], spine_at[i][1], 0, i);
        m_die.gclk = b.add_element(wv_el(617), 50, 50, 0, 9);
        m_die.clkbuf_out = b.add_element(wv_el(877), 20, 20, 1, 2);
        m_die.gclk_dest = b.add_element(wv_el(617), 20, 20, 0, 0);
        m_die.hssi_a = b.add_element(wv_el(946), 99, 10, 0, 0);
        b.set_blc_identifiers(wv_el(946), 0, wv_el(303), "pma", "CH1_PLD_8G_RX_CLK_OUT");
        m_die.hssi_b = b.add_element(wv_el(942), 99, 11, 0, 0);
        b.set_fanouts(m_die.hmc, {m_die.io_hmc});
        b.set_fanouts(m_die.hmc_plain, {m_die.io_hmc});
        b.set_fanouts(m_die.mem_phy, {m_die.hmc});
        b.set_fanouts(m_die.gls, {m_die.io});
        b.set_fanouts(m_die.clkbuf_out, {m_die.gclk_dest});
        b.set_fanouts(m_die.hssi_a, {m_die.hssi_b});
        m_io_block = b.add_block(wv_el(300), 0, 50, 0, "IOBLK");
        b.add_block(wv_el(300), 0, 52, 0, "IOBLK");
        b.add_block(wv_el(301), 0, 70, 0);
        b.add_block(wv_el(302), 0, 60, 0, "HMCBLK");
        b.add_block(wv_el(302), 0, 62, 0, "HMCBLK");
        b.add_block(wv_el(303), 99, 10, 0, "PMA_X99_Y10");
        m_clkctrl_block = b.add_block(wv_el(304), 60, 60, 0, "CLKCTRL_G7");
        m_pll_block = b.add_block(wv_el(304), 61, 60, 0, "PLL_3");
        std::string error;
        auto description = b.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);

        DTM_TEST_TREE_BUILDER tree;
        tree.at({})
            .float_value(161, {674}, 2.0)
            .float_value(162, {674}, 1.5)
            .float_value(162, {170, 674}, 0.5)
            .float_value(845, {674}, 0.25)
            .float_value(1074, {674}, 3.0)
            .float_value(1075, {674}, 0.75);
        dmgr_test_set_dtm_root_node(WV_MODEL, tree.take());
        dmgr_test_set_loaded_timing_model_enum(WV_MODEL, DEV_TIMING_MODEL_1100MV_85C);
        dmgr_test_set_speed_enum_for_model(WV_MODEL, static_cast<DEV_SPEED_ENUM>(12));
        sin_test_add_process_model(WV_MODEL, DEV_TIMING_MODEL_1100MV_85C);
        for (const auto& [name, key] : std::vector<std::pair<std::string, int>>{{"IOBLK", WV_KEY_IOBLK},
                                                                                {"DATAIN_0_", WV_KEY_DATAIN},
                                                                                {"io", WV_KEY_IO},
                                                                                {"pll", WV_KEY_PLL},
                                                                                {"CLKOUT_0_", WV_KEY_CLKOUT},
                                                                                {"HMCBLK", WV_KEY_HMC},
                                                                                {"HMC_OUT_0_", WV_KEY_HMC_PORT}})
            sin_test_set_micro_tnodes_enum(name, key);
        set_device(51, true);
    }
    void TearDown() override
    {
        cfg_test_clear_overrides();
        acf_test_reset();
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        cdb_test_close_revision();
        msg_test_stop_capture();
    }

    // A device of the family; `supported`: its basic information names the IP-to-IP stem.
    void set_device(int family, bool supported, int device = 181, bool multi_corner = false)
    {
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device), DEV_PART_GENERIC);
        if (supported)
            d.set_basic_string(static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(27), WV_STEM);
        if (multi_corner)
            d.set_basic_bool(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(157), true);
        d.create_die_info();
        auto site = [&d](unsigned gid, int x, int y, int z = 0, int index = 0) {
            d.add_die_site(gid, wv_el(300), "S" + std::to_string(gid),
                           {{DEV_LOCATION_X, x}, {DEV_LOCATION_Y, y}, {DEV_LOCATION_Z, z}, {DEV_LOCATION_INDEX, index}});
        };
        for (const auto& s : m_sites)
            site(s.gid, s.x, s.y, s.z, s.index);
        dmgr_test_set_current_device(d.build());
    }
    struct SITE
    {
        unsigned gid;
        int x, y, z, index;
    };
    void add_site(unsigned gid, int x, int y, int z = 0, int index = 0) { m_sites.push_back({gid, x, y, z, index}); }

    void set_dag(const std::string& name, int family, const std::vector<std::pair<std::vector<int>, float>>& values)
    {
        sin_test_set_dag(name, static_cast<DEV_FAMILY_ENUM>(family), values);
    }
    static std::string supported_dag() { return std::string("ddb_") + WV_STEM + "tt_85c"; }

    WV_DIE m_die;
    int m_io_block = 0;
    int m_clkctrl_block = 0;
    int m_pll_block = 0;
    std::vector<SITE> m_sites;
};

// The generic-stage values of the plain IO_RE and the HMC data of the crossing fixture.
std::vector<std::pair<std::vector<int>, float>> wv_dag_values()
{
    return {
        {{WV_KEY_IOBLK, WV_KEY_DATAIN, 5}, 100.0f},  {{WV_KEY_IOBLK, WV_KEY_DATAIN, 6}, 120.0f},
        {{WV_KEY_PLL, WV_KEY_CLKOUT, 5}, 40.0f},     {{WV_KEY_PLL, WV_KEY_CLKOUT, 6}, 60.0f},
        {{WV_KEY_PLL, WV_KEY_CLKOUT, 1562}, 10.0f},  {{WV_KEY_PLL, WV_KEY_CLKOUT, 1561}, 20.0f},
        {{1739, 5}, 11.0f},  {{1739, 6}, 12.0f},  {{1740, 5}, 21.0f},  {{1740, 6}, 22.0f},
        {{1741, 5}, 31.0f},  {{1741, 6}, 32.0f},
        {{WV_KEY_IOBLK, 218, WV_KEY_DATAIN, 5}, 500.0f},
    };
}
}  // namespace

TEST_F(WolmerkvInfoManager, FlowVectorsByFamilyAndSwitch)
{
    set_dag(supported_dag(), 51, {});
    {
        WV_MANAGER m(51);
        EXPECT_EQ(wv_flows(m, 0), (std::vector<int>{7, 6, 26}));
        EXPECT_EQ(wv_flows(m, 448), (std::vector<int>{1, 2, 3, 9, 27, 15, 17}));
        EXPECT_EQ(wv_flows(m, 225), (std::vector<int>{25, 1, 2, 3, 9, 16, 27, 28}));
        EXPECT_EQ(wv_flows(m, 284), (std::vector<int>{1, 2, 3, 9, 16}));
        EXPECT_EQ(wv_flows(m, 12), (std::vector<int>{29, 2, 3, 9}));
        EXPECT_EQ(wv_flows(m, 861), (std::vector<int>{15, 6, 30}));
        EXPECT_EQ(wv_flows(m, 2686), (std::vector<int>{4}));
        EXPECT_EQ(wv_flows(m, 2688), (std::vector<int>{7, 6, 26}));
        EXPECT_FATAL_INTERNAL_ERROR(m.get_flow_vector(re(2689)),
                                    "there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE", "TIS");
    }
    set_device(18, true, 213);
    set_dag(supported_dag(), 18, {});
    WV_MANAGER zennockv(18);
    EXPECT_EQ(wv_flows(zennockv, 448), (std::vector<int>{1, 2, 3, 9, 27, 15}));
}

TEST_F(WolmerkvInfoManager, LumpedLabClockDropsTheIcStep)
{
    cfg_set_on("tis_lump_labclk_delay_to_ff", true);
    set_dag(supported_dag(), 51, {});
    WV_MANAGER m(51);
    EXPECT_EQ(wv_flows(m, 225), (std::vector<int>{25, 1, 2, 3, 9, 27, 28}));
    EXPECT_EQ(wv_flows(m, 284), (std::vector<int>{1, 2, 3, 9}));
}

TEST_F(WolmerkvInfoManager, DagSelection)
{
    struct CASE
    {
        int family;
        bool supported;
        bool multi_corner;
        int device;
        bool assignment;
        std::string dag;
        int dag_family;
    };
    const std::string corner = dstr_get_user_string(DEV_TIMING_MODEL_1100MV_85C);
    const CASE cases[] = {
        {51, true, true, 181, false, std::string("ddb_") + WV_STEM + corner, 51},
        {51, true, false, 80, true, "ddb_rk318_mod_ip_to_ip_delays_tt_85c", 51},
        {51, true, false, 80, false, supported_dag(), 51},
        {8, false, false, 181, false, "ddb_jebrovb3_ip_to_ip_delays_tt_85c", 8},
        {9, false, false, 181, false, "ddb_wolmerkvf5es_ip_to_ip_delays_tt_85c", 51},
        {18, false, false, 181, false, "ddb_zennockvd6_ip_to_ip_delays_tt_85c", 18},
        {12, false, false, 181, false, "ddb_wolmerkvf5es_ip_to_ip_delays_tt_85c", 51},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.dag);
        sin_test_reset();
        sin_test_add_process_model(WV_MODEL, DEV_TIMING_MODEL_1100MV_85C);
        acf_test_reset();
        acf_test_set_project_open(true);
        if (c.assignment)
            acf_test_set_variable(static_cast<ACF_VARIABLE_TYPE_ENUM>(224), "ON");
        set_device(c.family, c.supported, c.device, c.multi_corner);
        // Without the DAG: the fixed-name, multi-corner and assignment cases go on without one.
        const bool required = c.supported && !c.multi_corner && !c.assignment;
        if (required)
        {
            EXPECT_FATAL_INTERNAL_ERROR(WV_MANAGER(c.family), "m_micro_tnodes_dag != NULL", "TIS");
        }
        else
        {
            msg_test_clear_messages();
            WV_MANAGER without(c.family);
            EXPECT_FALSE(without.has_micro_tnodes_dag());
            EXPECT_TRUE(wv_reported("m_micro_tnodes_dag != NULL"));
            double r = 0, f = 0, mr = 0, mf = 0;
            without.get_ip_to_ip_delay(m_die.io, m_die.gls, r, f, mr, mf);
            EXPECT_EQ(std::vector<double>({r, f, mr, mf}), std::vector<double>(4, -1.0));
        }
        set_dag(c.dag, c.dag_family, {});
        WV_MANAGER with(c.family);
        EXPECT_TRUE(with.has_micro_tnodes_dag());
    }
}

TEST_F(WolmerkvInfoManager, CopiesShareTheTablesAndOutliveTheirSource)
{
    set_dag(supported_dag(), 51, wv_dag_values());
    auto source = std::make_unique<WV_MANAGER>(51);
    std::vector<TIS_RC_FLOW_ENUM>* flows = source->get_flow_vector(re(12));
    TIS_WOLMERKV_INFO_MANAGER copy(*source);
    TIS_WOLMERKV_INFO_MANAGER assigned(*source);
    assigned = copy;
    source.reset();
    EXPECT_EQ(copy.get_flow_vector(re(12)), flows);
    EXPECT_EQ(assigned.get_flow_vector(re(12)), flows);
    EXPECT_EQ(wv_flows(copy, 12), (std::vector<int>{29, 2, 3, 9}));
    EXPECT_GT(copy.get_ip_to_ip_delay(m_die.io, ~0u), 0.0);
}

TEST_F(WolmerkvInfoManager, DestinationLoadsAndSmallAnswers)
{
    set_dag(supported_dag(), 51, {});
    WV_MANAGER m(51);
    auto driver = wv_node(m_die.gls, 191);
    auto leim_child = wv_node(m_die.io, 300, 12);
    leim_child->set_sub_loc(9);  // LEIM 2
    auto secondary_child = wv_node(m_die.leim, 300);  // its element index 0
    auto by_gid = wv_node(m_die.pll, 300, 40);
    by_gid->set_sub_loc(30);
    TIS_ADVANCED_LOADING_INFO loads;
    auto add = [&loads](bool secondary, unsigned gid, int switch_type, int leim) {
        loads.create_and_insert_load(secondary, gid, 0, 0, static_cast<DEV_ROUTING_SWITCH_ENUM>(switch_type),
                                     TIS_SWITCH_OFF, 0.0, 0, 0, 0, 0, false, nullptr, leim, DTM_NODE_NONE, -1.0);
    };
    EXPECT_EQ(m.find_destination_load(driver.get(), leim_child.get(), &loads), -1);
    add(false, 1, 74, 1);
    add(true, 1, 74, 0);
    add(false, 1, 74, 2);
    add(false, m_die.pll, 90, 7);
    for (int driver_switch : {5, 49, 388})
    {
        SCOPED_TRACE(driver_switch);
        loads.set_driver_type(static_cast<DEV_ROUTING_SWITCH_ENUM>(driver_switch));
        EXPECT_EQ(m.find_destination_load(driver.get(), leim_child.get(), &loads), 2);
        EXPECT_EQ(m.find_destination_load(driver.get(), secondary_child.get(), &loads), 1);
        EXPECT_EQ(m.find_destination_load(driver.get(), by_gid.get(), &loads), 3);  // by gid
    }
    loads.set_driver_type(static_cast<DEV_ROUTING_SWITCH_ENUM>(48));  // not a LEIM driver in group C
    EXPECT_EQ(m.find_destination_load(driver.get(), leim_child.get(), &loads), 3);
    loads.get_load(1)->m_is_valid = true;
    EXPECT_EQ(m.find_destination_load(driver.get(), leim_child.get(), &loads), 1);

    std::unique_ptr<std::vector<DEV_ROUTING_SWITCH_ENUM>> list(m.get_switch_type_vector_for_re_type(re(488), re(793)));
    EXPECT_EQ(list->size(), 4u);
    list.reset(m.get_switch_type_vector_for_re_type(re(488), re(500)));
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(m.get_num_fake_parasitic_wires(re(193)), 1);
    EXPECT_EQ(m.get_num_fake_parasitic_wires(re(208)), 4);
    EXPECT_EQ(m.get_dtm_node_enum_from_cdb_re_type(re(1946)), 96);
    msg_test_clear_messages();
    EXPECT_EQ(m.get_dtm_node_enum_from_cdb_re_type(re(5)), 97);
    EXPECT_TRUE(wv_reported("The CDB_RE_TYPE, "));
    float rise = 2.0f, fall = 3.0f;
    m.modify_delay_based_on_vbb_settings(driver.get(), nullptr, rise, fall);
    EXPECT_EQ(rise, 2.0f);
}

TEST_F(WolmerkvInfoManager, ClockRegionsOfSpineAndGlobalClocks)
{
    set_dag(supported_dag(), 51, {});
    add_site(m_die.spine[0], 10, 5);
    add_site(m_die.spine[1], 40, 5);
    add_site(m_die.spine[2], 40, 90);
    add_site(m_die.gclk, 50, 50, 0, 9);
    set_device(51, true);
    WV_MANAGER with_sites(51);
    // Spine clocks at x 10, 40, 40 and y 5, 5, 90: 0, 1 and 5; the global clock of index 9: 2.
    const struct
    {
        unsigned node;
        unsigned child;
        int index;
    } cases[] = {
        {m_die.spine[0], m_die.spine[0], 0},  {m_die.spine[0], m_die.spine[1], 1},
        {m_die.spine[0], m_die.spine[2], 5},  {m_die.spine[2], m_die.gclk, 16 * 5 + 2},
    };
    for (const auto& c : cases)
    {
        auto node = wv_node(c.node, 486);
        auto child = wv_node(c.child, 488);
        EXPECT_EQ(wv_index_of(with_sites.get_ic_table_index_between_nodes(nullptr, nullptr, node.get(), child.get())),
                  c.index);
    }
    auto node = wv_node(m_die.leim, 486);
    auto child = wv_node(m_die.gclk, 488);
    EXPECT_FATAL_INTERNAL_ERROR(with_sites.get_ic_table_index_between_nodes(nullptr, nullptr, node.get(), child.get()),
                                "iter != m_clk_re_gid_to_idx.end()", "TIS");
}
