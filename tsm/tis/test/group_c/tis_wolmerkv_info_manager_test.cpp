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
DEV_ELEMENT_ENUM wvim_el(int value)
{
    return static_cast<DEV_ELEMENT_ENUM>(value);
}

// The manager, the timing tree, the process model and the speed setting must all be registered
// under this one model.
constexpr dat_timing_models WVIM_MODEL = DAT_TIMING_MODEL_SLOW;
// Middle part of the DAG name: with the ending "tt_85c" it gives "ddb_wvdie_tt_85c".
constexpr const char* WVIM_STEM = "wvdie_";

// Test access to the protected members.
class WVIM_MANAGER : public TIS_WOLMERKV_INFO_MANAGER
{
public:
    // A null `chip` leaves the manager without a routing netlist, so no HMC element can be
    // recognised as a crossing.
    explicit WVIM_MANAGER(int family, CDB_CHIP_DB_ENTRY* chip = nullptr)
        : TIS_WOLMERKV_INFO_MANAGER(static_cast<DEV_FAMILY_ENUM>(family), chip, WVIM_MODEL, true, true)
    {
    }
    using TIS_WOLMERKV_INFO_MANAGER::get_clkbuf_in_state;
    using TIS_WOLMERKV_INFO_MANAGER::get_simplified_blc_port_name;
    using TIS_WOLMERKV_INFO_MANAGER::wv_get_dtm_enum_for_index;
};

// Makes a delay-tree node without parent or children. A port type of -1 leaves that side of the
// node unset, which matters for rules that read the input port type.
std::unique_ptr<TIS_FPGA_RE_DELAY_TREE_NODE> wvim_node(unsigned gid, int type, int iterm = -1, int oterm = -1)
{
    auto n = std::make_unique<TIS_FPGA_RE_DELAY_TREE_NODE>(gid, re(type), nullptr, nullptr);
    if (iterm >= 0)
        n->set_iterm_type(in(iterm));
    if (oterm >= 0)
        n->set_oterm_type(out(oterm));
    return n;
}

// Whether a non-fatal internal error whose text begins with `text` was posted.
bool wvim_reported(const std::string& text)
{
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    // Messages pile up until they are cleared, so a caller clears them before the step it wants to
    // check.
    for (const MSG_TEST_RECORD& m : msg_test_get_messages())
        if (m.kind == MSG_TEST_INTERNAL_ERROR && m.text.rfind(text, 0) == 0)
            return true;
    return false;
}

// The debug traces that begin with `text`.
std::vector<std::string> wvim_traces(const std::string& text)
{
    std::vector<std::string> found;
    for (const MSG_TEST_RECORD& m : msg_test_get_messages())
        if (m.kind == MSG_TEST_DEBUG && m.text.rfind(text, 0) == 0)
            found.push_back(m.text);
    return found;
}

// Turns the DTM enum of an IC table back into its index: index 0 is enum 396, so 487 gives 91.
// Enum 0 stands for no table and becomes -1.
int wvim_index_of(DTM_ENUM e)
{
    return e == 0 ? -1 : static_cast<int>(e) - 396;
}

// Copies the flows into plain integers, so that a test compares their order as well as their
// values.
std::vector<int> wvim_flows(TIS_FAMILY_INFO_MANAGER& manager, int type)
{
    const std::vector<TIS_RC_FLOW_ENUM>* flows = manager.get_flow_vector(re(type));
    return std::vector<int>(flows->begin(), flows->end());
}

// Key values of the names in the DAG.
constexpr int WVIM_KEY_IOBLK = 9001;
// The DAG spells the port DATAIN[0] as DATAIN_0_; SetUp registers the key under that spelling.
constexpr int WVIM_KEY_DATAIN = 9002;
constexpr int WVIM_KEY_IO = 9003;
constexpr int WVIM_KEY_PLL = 9004;
constexpr int WVIM_KEY_CLKOUT = 9005;
constexpr int WVIM_KEY_HMC = 9006;
constexpr int WVIM_KEY_HMC_PORT = 9007;

// The die: gids of its routing elements (in order of creation), places of its blocks.
struct WVIM_DIE
{
    unsigned io = 0;        // IO_RE at (0, 50): block "IOBLK" port DATAIN[0]
    unsigned dqs = 0;       // DQS_LOGIC_RE at (0, 52), fed by an HMC element
    unsigned pll = 0;       // FF_PLL_RE at (0, 70): block without name, port CLKOUT[0]
    unsigned leim = 0;      // LEIM (no IP-to-IP delay)
    unsigned gls = 0;       // GLOBAL_LOCAL_SEL
    unsigned hmc = 0;       // HMCPHY_RE at (0, 60), block "HMCBLK" port HMC_OUT[0]
    unsigned hmc_plain = 0; // HMCPHY_RE at (0, 62), no memory-PHY fan-in
    unsigned mem_phy = 0;   // MEM_PHY_OUTPUT
    unsigned spine[3] = {}; // spine clocks at (10, 5), (40, 5), (40, 90)
    unsigned gclk = 0;      // GLOBAL_CLOCK index 9
    // Lies at (20, 20) with z 1 and feeds gclk_dest. A clock-buffer input at the same x and y
    // finds its state through this element.
    unsigned clkbuf_out = 0;
    unsigned gclk_dest = 0;
    // hssi_a feeds hssi_b. This pair gives the one line of the transceiver name dump and the row
    // for channel clocks in the IC-table test.
    unsigned hssi_a = 0;    // HSSI elements with BLC ports
    unsigned hssi_b = 0;
    unsigned pclk_mux = 0;  // clock-mux ports of the transceiver rule
    unsigned pclk = 0;
    unsigned t3_from = 0;   // IO_INPUT_PATH_RE pair of the T3 delay chain
    unsigned t3_to = 0;
};

// Builds one die and one timing tree for all tests and leaves the DAG to each test. The usual
// order in a test is add_site, set_device, set_dag and then the manager, because the constructor
// already looks up the DAG of the current device.
class WolmerkvInfoManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        DYGR_TEST_DIE_BUILDER b;
        b.add_location(0, 0, 0);
        b.set_grid(100, 100);
        // add_element answers the gid of the new routing element; the tests name elements by these
        // gids.
        m_die.io = b.add_element(wvim_el(860), 0, 50, 0, 0);
        b.set_blc_identifiers(wvim_el(860), 0, wvim_el(300), "io", "DATAIN[0]");
        m_die.dqs = b.add_element(wvim_el(1011), 0, 52, 0, 0);
        b.set_blc_identifiers(wvim_el(1011), 0, wvim_el(300), "dqs", "DATAIN[0]");
        m_die.pll = b.add_element(wvim_el(888), 0, 70, 0, 0);
        b.set_blc_identifiers(wvim_el(888), 0, wvim_el(301), "pll", "CLKOUT[0]");
        m_die.leim = b.add_element(wvim_el(540), 3, 50, 0, 0);
        m_die.gls = b.add_element(wvim_el(874), 5, 50, 0, 0);
        m_die.hmc = b.add_element(wvim_el(1161), 0, 60, 0, 0);
        b.set_blc_identifiers(wvim_el(1161), 0, wvim_el(302), "hmc", "HMC_OUT[0]");
        // Index 1 keeps the identifiers of this element apart from those of the first element of
        // kind 1161, which has index 0.
        m_die.hmc_plain = b.add_element(wvim_el(1161), 0, 62, 0, 1);
        b.set_blc_identifiers(wvim_el(1161), 1, wvim_el(302), "hmc", "HMC_OUT[0]");
        m_die.mem_phy = b.add_element(wvim_el(1139), 0, 61, 0, 0);
        const int spine_at[3][2] = {{10, 5}, {40, 5}, {40, 90}};
        for (int i = 0; i < 3; ++i)
            m_die.spine[i] = b.add_element(wvim_el(620), spine_at[i][0], spine_at[i][1], 0, i);
        m_die.gclk = b.add_element(wvim_el(617), 50, 50, 0, 9);
        m_die.clkbuf_out = b.add_element(wvim_el(877), 20, 20, 1, 2);
        m_die.gclk_dest = b.add_element(wvim_el(617), 20, 20, 0, 0);
        m_die.t3_from = b.add_element(wvim_el(861), 0, 40, 0, 0);
        b.set_blc_identifiers(wvim_el(861), 0, wvim_el(300), "in", "T3_DCHAIN_BOTTOM[0]");
        m_die.t3_to = b.add_element(wvim_el(861), 0, 41, 0, 1);
        b.set_blc_identifiers(wvim_el(861), 1, wvim_el(300), "in", "CDATAIN_MUX[1]");
        m_die.hssi_a = b.add_element(wvim_el(946), 99, 10, 0, 0);
        b.set_blc_identifiers(wvim_el(946), 0, wvim_el(303), "pma", "CH1_PLD_8G_RX_CLK_OUT");
        m_die.hssi_b = b.add_element(wvim_el(942), 99, 11, 0, 0);
        b.set_blc_identifiers(wvim_el(942), 0, wvim_el(303), "pcs", "PCS_TRIP0_CH1_PLD_8G_RX_CLK_OUT");
        m_die.pclk_mux = b.add_element(wvim_el(947), 99, 12, 0, 0);
        b.set_blc_identifiers(wvim_el(947), 0, wvim_el(303), "mux", "CH3_PCLK1");
        m_die.pclk = b.add_element(wvim_el(960), 99, 13, 0, 0);
        b.set_blc_identifiers(wvim_el(960), 0, wvim_el(303), "pclk", "PCLK1_TRIP2_CH3");
        // Both HMC elements feed the DQS element, but the memory PHY feeds just the first of them.
        // That difference separates the crossing from the plain case.
        b.set_fanouts(m_die.hmc, {m_die.dqs});
        b.set_fanouts(m_die.hmc_plain, {m_die.dqs});
        b.set_fanouts(m_die.io, {m_die.pll});
        b.set_fanouts(m_die.mem_phy, {m_die.hmc});
        b.set_fanouts(m_die.gls, {m_die.io});
        b.set_fanouts(m_die.clkbuf_out, {m_die.gclk_dest});
        b.set_fanouts(m_die.hssi_a, {m_die.hssi_b});
        m_io_block = b.add_block(wvim_el(300), 0, 50, 0, "IOBLK");
        b.add_block(wvim_el(300), 0, 52, 0, "IOBLK");
        // This block has no name, so the PLL element has no IP name and its delays are found under
        // the identifier "pll" instead.
        b.add_block(wvim_el(301), 0, 70, 0);
        b.add_block(wvim_el(302), 0, 60, 0, "HMCBLK");
        b.add_block(wvim_el(302), 0, 62, 0, "HMCBLK");
        b.add_block(wvim_el(303), 99, 10, 0, "PMA_X99_Y10");
        b.add_block(wvim_el(264), 30, 30, 0);
        b.add_block(wvim_el(300), 0, 41, 0);
        // Fifteen transceiver channels at x 99 and y 20 to 34. The channel number is y - 20, so y
        // 28 is channel 8 and y 34 is channel 14.
        for (int i = 0; i < 15; ++i)
            add_site(static_cast<unsigned>(b.add_block(wvim_el(701), 99, 20 + i, 0)), 99, 20 + i);
        for (int i = 0; i < 6; ++i)  // HSSI quads: 3 for families 9 and 51
            b.add_block(wvim_el(403), 98, 20 + i, 0);
        // The digits in the name matter: a root on this block gives IC-table index 7, while the
        // block PLL_3 below leaves the choice to the child's index.
        m_clkctrl_block = b.add_block(wvim_el(304), 60, 60, 0, "CLKCTRL_G7");
        m_pll_block = b.add_block(wvim_el(304), 61, 60, 0, "PLL_3");
        std::string error;
        // The assertion leaves SetUp with the builder's message if the die is inconsistent, before
        // anything is installed.
        auto description = b.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);

        // Scale factors for the delays: 2.0 under key 161 is the corner factor, 1.5 under 162 the
        // maximum factor, 0.5 in the MIN subtree the minimum factor, and 0.25 under 845 derives
        // minima from maxima. The expected picoseconds in the tests below are products of these
        // numbers.
        DTM_TEST_TREE_BUILDER tree;
        tree.at({})
            .float_value(161, {674}, 2.0)
            .float_value(162, {674}, 1.5)
            .float_value(162, {170, 674}, 0.5)
            .float_value(845, {674}, 0.25)
            .float_value(1074, {674}, 3.0)
            .float_value(1075, {674}, 0.75);
        dmgr_test_set_dtm_root_node(WVIM_MODEL, tree.take());
        dmgr_test_set_loaded_timing_model_enum(WVIM_MODEL, DEV_TIMING_MODEL_1100MV_85C);
        dmgr_test_set_speed_enum_for_model(WVIM_MODEL, static_cast<DEV_SPEED_ENUM>(12));
        sin_test_add_process_model(WVIM_MODEL, DEV_TIMING_MODEL_1100MV_85C);
        // Gives names the integer keys under which wvim_dag_values stores their delays. "dqs" gets
        // no key because its element lies on a block named IOBLK and is found by that name.
        for (const auto& [name, key] : std::vector<std::pair<std::string, int>>{{"IOBLK", WVIM_KEY_IOBLK},
                                                                                {"DATAIN_0_", WVIM_KEY_DATAIN},
                                                                                {"io", WVIM_KEY_IO},
                                                                                {"pll", WVIM_KEY_PLL},
                                                                                {"CLKOUT_0_", WVIM_KEY_CLKOUT},
                                                                                {"HMCBLK", WVIM_KEY_HMC},
                                                                                {"HMC_OUT_0_", WVIM_KEY_HMC_PORT}})
            sin_test_set_micro_tnodes_enum(name, key);
        // Comes last because set_device copies m_sites, which the channel loop above has filled.
        set_device(51, true);
    }
    void TearDown() override
    {
        // Switches, assignments and the current device are global; without these resets a later
        // test would start with the settings of this one.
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
        // With the stem the DAG name is built from it. Without it the manager falls back to a
        // fixed name chosen by family, as DagSelection shows.
        if (supported)
            d.set_basic_string(static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(27), WVIM_STEM);
        if (multi_corner)
            d.set_basic_bool(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(157), true);
        d.create_die_info();
        // Every site gets the same element kind and a name made from its gid; the tests rely on
        // its place and index alone.
        auto site = [&d](unsigned gid, int x, int y, int z = 0, int index = 0) {
            d.add_die_site(gid, wvim_el(300), "S" + std::to_string(gid),
                           {{DEV_LOCATION_X, x}, {DEV_LOCATION_Y, y}, {DEV_LOCATION_Z, z}, {DEV_LOCATION_INDEX, index}});
        };
        // m_sites is kept between calls, so switching the family inside a test keeps the sites
        // added before.
        for (const auto& s : m_sites)
            site(s.gid, s.x, s.y, s.z, s.index);
        dmgr_test_set_current_device(d.build());
    }
    struct SITE
    {
        unsigned gid;
        int x, y, z, index;
    };
    // Only records the site. It reaches the die information with the next set_device, so a test
    // that adds sites has to call that again.
    void add_site(unsigned gid, int x, int y, int z = 0, int index = 0) { m_sites.push_back({gid, x, y, z, index}); }

    // `values` maps a path of keys to a delay in picoseconds or to a setting. The family is part
    // of the lookup, so a DAG registered for family 51 isn't the one registered for family 18.
    void set_dag(const std::string& name, int family, const std::vector<std::pair<std::vector<int>, float>>& values)
    {
        sin_test_set_dag(name, static_cast<DEV_FAMILY_ENUM>(family), values);
    }
    // Name of the DAG for a device with the stem and a single corner. In the multi-corner case the
    // string of the operating corner takes the place of "tt_85c".
    static std::string supported_dag() { return std::string("ddb_") + WVIM_STEM + "tt_85c"; }

    WVIM_DIE m_die;
    int m_io_block = 0;
    int m_clkctrl_block = 0;
    int m_pll_block = 0;
    std::vector<SITE> m_sites;
};

// The generic-stage values of the plain IO_RE and the HMC data of the crossing fixture.
std::vector<std::pair<std::vector<int>, float>> wvim_dag_values()
{
    // The last key picks the value: 5 and 6 are maximum rise and fall, 1562 and 1561 minimum rise
    // and fall. IOBLK has no minima in its plain entries, so they must be derived, whereas the PLL
    // entries bring their own. The entries with 218 are the core-to-periphery values that family 8
    // uses behind an HMC element.
    return {
        {{WVIM_KEY_IOBLK, WVIM_KEY_DATAIN, 5}, 100.0f},  {{WVIM_KEY_IOBLK, WVIM_KEY_DATAIN, 6}, 120.0f},
        {{WVIM_KEY_PLL, WVIM_KEY_CLKOUT, 5}, 40.0f},     {{WVIM_KEY_PLL, WVIM_KEY_CLKOUT, 6}, 60.0f},
        {{WVIM_KEY_PLL, WVIM_KEY_CLKOUT, 1562}, 10.0f},  {{WVIM_KEY_PLL, WVIM_KEY_CLKOUT, 1561}, 20.0f},
        {{1739, 5}, 11.0f},  {{1739, 6}, 12.0f},  {{1740, 5}, 21.0f},  {{1740, 6}, 22.0f},
        {{1741, 5}, 31.0f},  {{1741, 6}, 32.0f},
        {{WVIM_KEY_IOBLK, 218, WVIM_KEY_DATAIN, 5}, 500.0f},  {{WVIM_KEY_IOBLK, 218, WVIM_KEY_DATAIN, 6}, 510.0f},
        {{WVIM_KEY_IOBLK, 218, WVIM_KEY_DATAIN, 1562}, 100.0f}, {{WVIM_KEY_IOBLK, 218, WVIM_KEY_DATAIN, 1561}, 110.0f},
    };
}
}  // namespace

TEST_F(WolmerkvInfoManager, FlowVectorsByFamilyAndSwitch)
{
    // On a device with the stem the constructor fails without its DAG, so even an empty one has to
    // be registered first.
    set_dag(supported_dag(), 51, {});
    {
        WVIM_MANAGER m(51);
        EXPECT_EQ(wvim_flows(m, 0), (std::vector<int>{7, 6, 26}));
        EXPECT_EQ(wvim_flows(m, 448), (std::vector<int>{1, 2, 3, 9, 27, 15, 17}));
        EXPECT_EQ(wvim_flows(m, 225), (std::vector<int>{25, 1, 2, 3, 9, 16, 27, 28}));
        EXPECT_EQ(wvim_flows(m, 284), (std::vector<int>{1, 2, 3, 9, 16}));
        EXPECT_EQ(wvim_flows(m, 12), (std::vector<int>{29, 2, 3, 9}));
        EXPECT_EQ(wvim_flows(m, 861), (std::vector<int>{15, 6, 30}));
        EXPECT_EQ(wvim_flows(m, 2686), (std::vector<int>{4}));
        EXPECT_EQ(wvim_flows(m, 2688), (std::vector<int>{7, 6, 26}));
        // Type 2688 is still accepted and gives the same flows as type 0; 2689 is the first value
        // beyond the range.
        EXPECT_FATAL_INTERNAL_ERROR(m.get_flow_vector(re(2689)),
                                    "there shouldn't be any enum added after CDB_RE_ILLEGAL_TYPE", "TIS");
    }
    set_device(18, true, 213);
    set_dag(supported_dag(), 18, {});
    WVIM_MANAGER zennockv(18);
    // The same type 448 ends with flow 17 in family 51 and lacks it here.
    EXPECT_EQ(wvim_flows(zennockv, 448), (std::vector<int>{1, 2, 3, 9, 27, 15}));
}

TEST_F(WolmerkvInfoManager, LumpedLabClockDropsTheIcStep)
{
    // Compared with the default vectors, the switch removes flow 16 from types 225 and 284 and
    // keeps the order of the others.
    cfg_set_on("tis_lump_labclk_delay_to_ff", true);
    set_dag(supported_dag(), 51, {});
    WVIM_MANAGER m(51);
    EXPECT_EQ(wvim_flows(m, 225), (std::vector<int>{25, 1, 2, 3, 9, 27, 28}));
    EXPECT_EQ(wvim_flows(m, 284), (std::vector<int>{1, 2, 3, 9}));
}

TEST_F(WolmerkvInfoManager, DagSelection)
{
    // One device setting and the DAG it must lead to. `dag_family` can differ from `family`:
    // families 9 and 12 without the stem take their DAG from family 51.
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
    // The first row shows that multi-corner replaces the fixed ending by the corner string. The
    // second and third differ in the assignment alone: device 80 takes the fixed name only while
    // it is ON. The remaining rows have no stem and choose by family.
    const CASE cases[] = {
        {51, true, true, 181, false, std::string("ddb_") + WVIM_STEM + corner, 51},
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
        // Removes the DAG of the previous row, which could otherwise satisfy this one. The process
        // model goes with it and has to be added again.
        sin_test_reset();
        sin_test_add_process_model(WVIM_MODEL, DEV_TIMING_MODEL_1100MV_85C);
        acf_test_reset();
        acf_test_set_project_open(true);
        if (c.assignment)
            acf_test_set_variable(static_cast<ACF_VARIABLE_TYPE_ENUM>(224), "ON");
        set_device(c.family, c.supported, c.device, c.multi_corner);
        // Without the DAG: the fixed-name, multi-corner and assignment cases go on without one.
        const bool required = c.supported && !c.multi_corner && !c.assignment;
        // A required DAG ends construction with a fatal error; the other cases post the same
        // condition as a non-fatal error and go on.
        if (required)
        {
            EXPECT_FATAL_INTERNAL_ERROR(WVIM_MANAGER(c.family), "m_micro_tnodes_dag != NULL", "TIS");
        }
        else
        {
            // Ensures that the error found below was posted by this constructor.
            msg_test_clear_messages();
            WVIM_MANAGER without(c.family);
            EXPECT_FALSE(without.has_micro_tnodes_dag());
            EXPECT_TRUE(wvim_reported("m_micro_tnodes_dag != NULL"));
            double r = 0, f = 0, mr = 0, mf = 0;
            without.get_ip_to_ip_delay(m_die.io, m_die.gls, r, f, mr, mf);
            // Without a DAG all four delays are -1, which means no delay is known, as opposed to a
            // delay of 0.
            EXPECT_EQ(std::vector<double>({r, f, mr, mf}), std::vector<double>(4, -1.0));
        }
        set_dag(c.dag, c.dag_family, {});
        WVIM_MANAGER with(c.family);
        // True only if the manager asked for exactly this name and family, since no other DAG is
        // registered in this round.
        EXPECT_TRUE(with.has_micro_tnodes_dag());
    }
}

TEST_F(WolmerkvInfoManager, CopiesShareTheTablesAndOutliveTheirSource)
{
    set_dag(supported_dag(), 51, wvim_dag_values());
    // Held by pointer so that it can be destroyed before its copies are used.
    auto source = std::make_unique<WVIM_MANAGER>(51);
    std::vector<TIS_RC_FLOW_ENUM>* flows = source->get_flow_vector(re(12));
    TIS_WOLMERKV_INFO_MANAGER copy(*source);
    TIS_WOLMERKV_INFO_MANAGER assigned(*source);
    // Assigning over a manager that already shares the tables must not release them while others
    // still use them.
    assigned = copy;
    source.reset();
    // The same address shows that the copies share one table instead of having equal ones; reading
    // it after the source is gone shows that they keep it alive.
    EXPECT_EQ(copy.get_flow_vector(re(12)), flows);
    EXPECT_EQ(assigned.get_flow_vector(re(12)), flows);
    EXPECT_EQ(wvim_flows(copy, 12), (std::vector<int>{29, 2, 3, 9}));
    // The fan-in ~0u is no element of the die. The generic stage takes its data from the element
    // itself, so a delay is still found.
    EXPECT_GT(copy.get_ip_to_ip_delay(m_die.io, ~0u), 0.0);
}

TEST_F(WolmerkvInfoManager, DestinationLoadsAndSmallAnswers)
{
    set_dag(supported_dag(), 51, {});
    WVIM_MANAGER m(51);
    auto driver = wvim_node(m_die.gls, 191);
    auto leim_child = wvim_node(m_die.io, 300, 12);
    leim_child->set_sub_loc(9);  // LEIM 2
    // The child lies on the LEIM element; its element index 0 is matched with the secondary load
    // of LEIM 0.
    auto secondary_child = wvim_node(m_die.leim, 300);  // its element index 0
    auto by_gid = wvim_node(m_die.pll, 300, 40);
    // Sub-location 30 and port type 40 lead to no LEIM here, so this child has to be matched by
    // the gid of its load.
    by_gid->set_sub_loc(30);
    TIS_ADVANCED_LOADING_INFO loads;
    // Only the arguments that steer the search vary: primary or secondary, destination gid, switch
    // type and LEIM number. The position in the list is the answer that find_destination_load
    // gives.
    auto add = [&loads](bool secondary, unsigned gid, int switch_type, int leim) {
        loads.create_and_insert_load(secondary, gid, 0, 0, static_cast<DEV_ROUTING_SWITCH_ENUM>(switch_type),
                                     TIS_SWITCH_OFF, 0.0, 0, 0, 0, 0, false, nullptr, leim, DTM_NODE_NONE, -1.0);
    };
    // An empty list gives -1.
    EXPECT_EQ(m.find_destination_load(driver.get(), leim_child.get(), &loads), -1);
    add(false, 1, 74, 1);
    add(true, 1, 74, 0);
    add(false, 1, 74, 2);
    add(false, m_die.pll, 90, 7);
    // For these three driver types the LEIM decides: child LEIM 2 finds load 2 and passes over
    // load 0, a primary load of LEIM 1. The secondary child finds load 1, and the PLL child finds
    // load 3.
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
    // With driver 48 the same child gave load 3; marking load 1 as valid moves the answer to 1.
    loads.get_load(1)->m_is_valid = true;
    EXPECT_EQ(m.find_destination_load(driver.get(), leim_child.get(), &loads), 1);

    // The caller owns the returned vector, hence the unique_ptr.
    std::unique_ptr<std::vector<DEV_ROUTING_SWITCH_ENUM>> list(m.get_switch_type_vector_for_re_type(re(488), re(793)));
    EXPECT_EQ(list->size(), 4u);
    list.reset(m.get_switch_type_vector_for_re_type(re(488), re(500)));
    // An unknown pair of types gives an empty vector and not a null pointer.
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(m.get_num_fake_parasitic_wires(re(193)), 1);
    EXPECT_EQ(m.get_num_fake_parasitic_wires(re(208)), 4);
    EXPECT_EQ(m.get_dtm_node_enum_from_cdb_re_type(re(1946)), 96);
    msg_test_clear_messages();
    // An unknown type is reported as a non-fatal error, and the method still answers with 97.
    EXPECT_EQ(m.get_dtm_node_enum_from_cdb_re_type(re(5)), 97);
    EXPECT_TRUE(wvim_reported("The CDB_RE_TYPE, "));
    float rise = 2.0f, fall = 3.0f;
    m.modify_delay_based_on_vbb_settings(driver.get(), nullptr, rise, fall);
    EXPECT_EQ(rise, 2.0f);
}

TEST_F(WolmerkvInfoManager, ClockRegionsOfSpineAndGlobalClocks)
{
    set_dag(supported_dag(), 51, {});
    // The clock regions are derived from the places of these sites, so they have to be in the
    // device before the manager is built.
    add_site(m_die.spine[0], 10, 5);
    add_site(m_die.spine[1], 40, 5);
    add_site(m_die.spine[2], 40, 90);
    add_site(m_die.gclk, 50, 50, 0, 9);
    set_device(51, true);
    WVIM_MANAGER with_sites(51);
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
    // The index is 16 times the region of the node plus the region of the child. From spine[2] in
    // region 5 to the global clock in region 2 that is 16 * 5 + 2 = 82; from spine[0] in region 0
    // it is just the child's region.
    for (const auto& c : cases)
    {
        auto node = wvim_node(c.node, 486);
        auto child = wvim_node(c.child, 488);
        EXPECT_EQ(wvim_index_of(with_sites.get_ic_table_index_between_nodes(nullptr, nullptr, node.get(), child.get())),
                  c.index);
    }
    // The node type selects the clock-region rule, but the gid belongs to a LEIM element that has
    // no clock region. The lookup fails instead of assuming region 0.
    auto node = wvim_node(m_die.leim, 486);
    auto child = wvim_node(m_die.gclk, 488);
    EXPECT_FATAL_INTERNAL_ERROR(with_sites.get_ic_table_index_between_nodes(nullptr, nullptr, node.get(), child.get()),
                                "iter != m_clk_re_gid_to_idx.end()", "TIS");
}

namespace
{
// IP-to-IP delays: a manager of family 51 on a supported device, the DAG of wvim_dag_values plus
// `extra`.
struct WVIM_IP_CASE
{
    const char* what;
    int multi_corner;
    // Added to wvim_dag_values for one case; key 1714 carries the scale enum of the port.
    std::vector<std::pair<std::vector<int>, float>> extra;
    int element;  // 0 io, 1 pll, 2 leim, 3 a block gid
    // In the order maximum rise, maximum fall, minimum rise, minimum fall; -1 marks a missing
    // delay.
    std::vector<double> expected;  // picoseconds
};
}  // namespace

TEST_F(WolmerkvInfoManager, IpToIpDelaysOfTheGenericStage)
{
    // Traced for the first row: 100 * 1.5 * 2 = 300 and 100 * 0.25 * 0.5 * 2 = 25. The PLL row
    // gives 40 * 1.5 * 2 = 120, and its own minimum 10 * 0.5 * 2 = 10. The multi-corner row leaves
    // the corner factor out, so 100 * 1.5 = 150. An unknown scale enum such as 2 makes all four
    // values -1.
    const WVIM_IP_CASE cases[] = {
        // Block path: 100 and 120 ps, minima 0.25 of them; maximum factor 1.5, minimum 0.5, corner 2.
        {"block path", 0, {}, 0, {300, 360, 25, 30}},
        // Prefix path ("pll" has no named block): minima from the data.
        {"prefix path", 0, {}, 1, {120, 180, 10, 20}},
        {"scale enum 1", 0, {{{WVIM_KEY_IOBLK, WVIM_KEY_DATAIN, 1714}, 1.0f}}, 0, {600, 720, 150, 180}},
        {"scale enum 2", 0, {{{WVIM_KEY_IOBLK, WVIM_KEY_DATAIN, 1714}, 2.0f}}, 0, {-1, -1, -1, -1}},
        {"multi-corner", 1, {}, 0, {150, 180, 12.5, 15}},
        {"no IP-to-IP element", 0, {}, 2, {-1, -1, -1, -1}},
        {"not a routing element", 0, {}, 3, {-1, -1, -1, -1}},
    };
    for (const WVIM_IP_CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The device must come before the manager, because its multi-corner flag decides which DAG
        // name the constructor looks up.
        set_device(51, true, 181, c.multi_corner != 0);
        auto values = wvim_dag_values();
        values.insert(values.end(), c.extra.begin(), c.extra.end());
        const std::string corner = dstr_get_user_string(DEV_TIMING_MODEL_1100MV_85C);
        set_dag(c.multi_corner != 0 ? std::string("ddb_") + WVIM_STEM + corner : supported_dag(), 51, values);
        WVIM_MANAGER m(51);
        // Indexed by `element` of the case. The last entry is the gid of a block, which is valid
        // on the die but is no routing element.
        const unsigned gids[] = {m_die.io, m_die.pll, m_die.leim, static_cast<unsigned>(m_io_block)};
        msg_test_clear_messages();
        double r = 0, f = 0, mr = 0, mf = 0;
        m.get_ip_to_ip_delay(gids[c.element], m_die.gls, r, f, mr, mf);
        const double got[] = {r, f, mr, mf};
        // Negative results are compared as they are; scaling -1 to picoseconds would turn the
        // marker into -1e12.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i] < 0 ? got[i] : got[i] * 1e12, c.expected[i], 1e-3) << i;
        // Only the row with scale enum 2 may post this error, and the row with scale enum 1 must
        // not.
        EXPECT_EQ(wvim_reported("Unknown scale factor enum"), c.extra.size() == 1 && c.extra[0].second == 2.0f);
    }
}

TEST_F(WolmerkvInfoManager, AnnotationAddsToTheChildren)
{
    set_dag(supported_dag(), 51, wvim_dag_values());
    WVIM_MANAGER m(51);
    auto parent = wvim_node(m_die.gls, 874);
    auto node = wvim_node(m_die.io, 860);
    auto first = wvim_node(m_die.pll, 888);
    auto second = wvim_node(m_die.leim, 540);
    // release gives up ownership to the tree node. The order of the children matters, since the
    // array below is matched with it by position.
    node->add_child(first.release());
    node->add_child(second.release());
    TIS_RE_DELAY_TREE_TRANSIENT_NODE a, b;
    a.m_max_rise_delay = a.m_max_fall_delay = 0.0f;
    // The illegal value marks minima that were never set. The annotation must replace it, while a
    // valid minimum is added to.
    a.m_min_rise_delay = a.m_min_fall_delay = TIS_RC_ILLEGAL_FLOAT;
    b.m_max_rise_delay = b.m_max_fall_delay = 1e-12f;
    b.m_min_rise_delay = b.m_min_fall_delay = 1e-12f;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* children[] = {&a, &b};
    // The delay belongs to `node` as driven by `parent`, and the same amount goes to both
    // children.
    m.annotate_ip_to_ip_delays(nullptr, parent.get(), node.get(), children);
    EXPECT_FLOAT_EQ(a.m_max_rise_delay, 300e-12f);
    EXPECT_FLOAT_EQ(a.m_min_rise_delay, 25e-12f);
    // The 1 ps already there plus the 360 ps of the IO element; the minimum below is 1 + 30 ps.
    EXPECT_FLOAT_EQ(b.m_max_fall_delay, 361e-12f);
    EXPECT_FLOAT_EQ(b.m_min_fall_delay, 31e-12f);
    // An element without IP-to-IP delay adds 0.
    auto plain = wvim_node(m_die.leim, 540);
    // The lookup answers -1 for a LEIM element. Adding that as a number would ruin the sums, so
    // the child's values must stay as they were.
    plain->add_child(wvim_node(m_die.pll, 888).release());
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* one[] = {&b};
    m.annotate_ip_to_ip_delays(nullptr, parent.get(), plain.get(), one);
    EXPECT_FLOAT_EQ(b.m_max_fall_delay, 361e-12f);
    EXPECT_FLOAT_EQ(b.m_min_fall_delay, 31e-12f);
}

TEST_F(WolmerkvInfoManager, IpNames)
{
    set_dag(supported_dag(), 51, {});
    WVIM_MANAGER m(51);
    // The vector is indexed by gid, as the lookups below do.
    const std::vector<DYGR_ROUTE_ELEMENT>& elements =
        dygr_test_get_installed_die()->get_route_info()->get_route_elements();
    std::string name = "untouched";
    EXPECT_FALSE(m.get_ip_name(&elements[m_die.pll], name));
    // A failed lookup leaves the caller's string as it was.
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(m.get_ip_name(&elements[m_die.io], name));
    EXPECT_EQ(name, "IOBLK|DATAIN_0_");
    // One named element is enough for this overload; the side without a name becomes "NA".
    EXPECT_TRUE(m.get_ip_to_ip_name(&elements[m_die.pll], &elements[m_die.io], name));
    EXPECT_EQ(name, "NA|IOBLK|DATAIN_0_");
    // Neither element has an IP name, so there is no pair name.
    EXPECT_FALSE(m.get_ip_to_ip_name(&elements[m_die.pll], &elements[m_die.leim], name));
    auto io = wvim_node(m_die.io, 860);
    auto hmc = wvim_node(m_die.hmc, 1161);
    auto pll = wvim_node(m_die.pll, 888);
    auto block = wvim_node(static_cast<unsigned>(m_io_block), 300);
    EXPECT_TRUE(m.get_ip_to_ip_name(io.get(), hmc.get(), name));
    EXPECT_EQ(name, "IOBLK|DATAIN_0_|HMCBLK|HMC_OUT_0_");
    // For tree nodes the PLL side without a name makes the call fail, although the overload for
    // route elements accepted such a pair above.
    EXPECT_FALSE(m.get_ip_to_ip_name(io.get(), pll.get(), name));
    // The gid is that of a block and not of a routing element.
    EXPECT_FALSE(m.get_ip_name(block.get(), name));
    // The cast is needed to choose between the overloads for route elements and tree nodes.
    EXPECT_FATAL_INTERNAL_ERROR(m.get_ip_name(static_cast<const DYGR_ROUTE_ELEMENT*>(nullptr), name), "re != NULL",
                                "TIS");
}

namespace
{
// The DQS element's delays from an HMC element, and the HMC element's from the memory PHY.
struct WVIM_HMC_RESULTS
{
    std::vector<double> dqs_from_crossing;
    std::vector<double> dqs_from_plain;
    std::vector<double> hmc_from_phy;
    // Compares the vectors exactly, without a tolerance, so a different order of queries must lead
    // to the very same arithmetic.
    bool operator==(const WVIM_HMC_RESULTS&) const = default;
};

// Returns maximum rise, maximum fall, minimum rise and minimum fall in one vector, so that a whole
// answer can be compared at once.
std::vector<double> wvim_four(TIS_WOLMERKV_INFO_MANAGER& m, unsigned gid, unsigned fanin)
{
    double r = 0, f = 0, mr = 0, mf = 0;
    m.get_ip_to_ip_delay(gid, fanin, r, f, mr, mf);
    return {r, f, mr, mf};
}

// Asks the same three questions and moves only the HMC element's own query to the front or the
// back. An implementation that remembered crossings while answering would give different DQS
// delays for the two orders.
WVIM_HMC_RESULTS wvim_ask(TIS_WOLMERKV_INFO_MANAGER& m, const WVIM_DIE& die, bool hmc_first)
{
    WVIM_HMC_RESULTS results;
    if (hmc_first)
        results.hmc_from_phy = wvim_four(m, die.hmc, die.mem_phy);
    results.dqs_from_crossing = wvim_four(m, die.dqs, die.hmc);
    results.dqs_from_plain = wvim_four(m, die.dqs, die.hmc_plain);
    if (!hmc_first)
        results.hmc_from_phy = wvim_four(m, die.hmc, die.mem_phy);
    return results;
}
}  // namespace

TEST_F(WolmerkvInfoManager, ConcurrentQueriesSeeHmcCrossingsByTheRoutingNotTheOrder)
{
    // The netlist connects the memory PHY to the first HMC element and leaves the second without a
    // fan-in. This connection makes the first one a crossing.
    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_RE_NODE* phy = routing.add_node(m_die.mem_phy, re(1000));
    CDB_RE_NODE* hmc = routing.add_node(m_die.hmc, re(1001));
    routing.connect(routing.add_single_output(phy, out(0)), hmc, in(0));
    routing.add_node(m_die.hmc_plain, re(1001));
    cdb_test_open_revision("rev");
    CDB_TEST_CHIP_ENTRY entry;
    entry.re_netlist = routing.get_netlist();
    cdb_test_set_chip_entry(entry);
    CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    // The new core-to-periphery values apply to family 8, so the default device of family 51 won't
    // do here.
    set_device(8, true);
    set_dag(supported_dag(), 8, wvim_dag_values());

    WVIM_MANAGER forward(8, chip);
    const WVIM_HMC_RESULTS expected = wvim_ask(forward, m_die, false);
    // From the plain HMC element: the new core-to-periphery values (500 ps and so on, times 2e-12).
    EXPECT_NEAR(expected.dqs_from_plain[0], 1000e-12, 1e-15);
    // The minimum fall of the core-to-periphery entry, 110 ps times 2.
    EXPECT_NEAR(expected.dqs_from_plain[3], 220e-12, 1e-15);
    // Across the memory-PHY crossing: the generic stage (100 ps, 1.5, corner 2).
    EXPECT_NEAR(expected.dqs_from_crossing[0], 300e-12, 1e-15);
    // The HMC element has no delay of its own when it is fed by the memory PHY.
    EXPECT_EQ(expected.hmc_from_phy, std::vector<double>(4, -1.0));

    // A new manager, so that nothing remembered by the first one can hide a dependence on the
    // order.
    WVIM_MANAGER backward(8, chip);
    EXPECT_EQ(wvim_ask(backward, m_die, true), expected);

    WVIM_MANAGER shared(8, chip);
    // One slot per thread, sized before the threads start, so they write without a lock.
    std::vector<WVIM_HMC_RESULTS> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Neighbouring threads start with opposite orders and alternate, so both orders run at
            // the same time on one manager. Each round overwrites the slot; the comparison after
            // the join sees the last round.
            for (int i = 0; i < 50; ++i)
                seen[t] = wvim_ask(shared, m_die, (t + i) % 2 == 0);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const WVIM_HMC_RESULTS& r : seen)
        EXPECT_EQ(r, expected);

    // Without a routing netlist no element is a crossing, whatever was met before.
    WVIM_MANAGER unrouted(8);
    // Asks about the HMC element first on purpose; the next answer must still be 500 ps times 2.
    wvim_four(unrouted, m_die.hmc, m_die.mem_phy);
    EXPECT_NEAR(wvim_four(unrouted, m_die.dqs, m_die.hmc)[0], 1000e-12, 1e-15);
}

TEST_F(WolmerkvInfoManager, CoreToPeripheryNeedsFamily8AndTheSwitches)
{
    set_dag(supported_dag(), 51, wvim_dag_values());
    // The fan-in is the plain HMC element, which gives 1000 ps in family 8. Family 51 ignores the
    // entries with 218 and computes 100 * 1.5 * 2 = 300.
    WVIM_MANAGER wolmerkv(51);
    // Family 51 never takes the core-to-periphery values; the DQS element's generic data.
    EXPECT_NEAR(wvim_four(wolmerkv, m_die.dqs, m_die.hmc_plain)[0], 300e-12, 1e-15);
}

TEST_F(WolmerkvInfoManager, CoreToPeripheryOffTakesTheGenericStage)
{
    // Family 8 would take 1000 ps here; with the switch off it falls back to the generic 300 ps.
    cfg_set_on("tis_enable_new_jv_c2p_delays", false);
    set_device(8, true);
    set_dag(supported_dag(), 8, wvim_dag_values());
    WVIM_MANAGER m(8);
    EXPECT_NEAR(wvim_four(m, m_die.dqs, m_die.hmc_plain)[0], 300e-12, 1e-15);
}

TEST_F(WolmerkvInfoManager, InitialCoreToPeripheryPathNeedsItsData)
{
    // The new values are switched off so that the initial path is the one that answers.
    cfg_set_on("tis_enable_new_jv_c2p_delays", false);
    cfg_set_on("tis_enable_initial_jv_c2p_delays", true);
    set_device(8, true);
    auto values = wvim_dag_values();
    // io_re_no_hmc_mux at speed key 435 and temperature key 221.
    for (int t : {5, 6, 1562, 1561})
        values.push_back({{595, 435, 221, t}, 7.0f});
    // Data exists only for a DQS element that isn't fed by an HMC element; the other kind is left
    // out for the fatal check below.
    set_dag(supported_dag(), 8, values);
    WVIM_MANAGER m(8);
    // The 7 ps come back unchanged, so this path applies neither the minimum factor nor the corner
    // factor.
    EXPECT_NEAR(wvim_four(m, m_die.dqs, m_die.gls)[2], 7e-12, 1e-18);
    // Missing data is fatal on this path; it doesn't fall back to the generic stage, which has
    // values for this element.
    EXPECT_FATAL_INTERNAL_ERROR(wvim_four(m, m_die.dqs, m_die.hmc_plain),
                                "micro_tree->data_exists(4,io_re_with_hmc_mux_enum,speed,temperature,rise_transition)",
                                "TIS");
}

TEST_F(WolmerkvInfoManager, IcTableIndicesOnAHundredByHundredDie)
{
    // Sites from gid 7000 on.
    const unsigned corner_site = 7000, bottom_mid = 7001, pll_corner = 7002, pin_west = 7003, pin_east = 7004,
                   pll_mid = 7005, q_nw = 7006, q_se = 7007, q_ne = 7008, q_sw = 7009, in_ram = 7010,
                   off_ram = 7011, child_ix4 = 7012, tx8 = 7013, cd3 = 7014, cd14 = 7015, cd8 = 7016;
    // The places are chosen relative to the 100 x 100 grid: corners, middle and the four
    // quadrants. in_ram and off_ram differ by a single column, and the sites at x 99 lie on
    // transceiver channels.
    add_site(corner_site, 0, 0);
    add_site(bottom_mid, 50, 0);
    add_site(pll_corner, 10, 10);
    add_site(pin_west, 5, 50);
    add_site(pin_east, 90, 50);
    add_site(pll_mid, 50, 50);
    add_site(q_nw, 10, 80);
    add_site(q_se, 80, 10);
    add_site(q_ne, 80, 80);
    add_site(q_sw, 10, 10);
    add_site(in_ram, 30, 30);
    add_site(off_ram, 31, 30);
    add_site(child_ix4, 60, 60, 0, 4);
    add_site(tx8, 99, 28);
    add_site(cd3, 99, 23);
    add_site(cd14, 99, 34);
    add_site(cd8, 99, 28);
    // Roots are given by block gid here because the first rule reads the name of the block.
    const unsigned clkctrl = static_cast<unsigned>(m_clkctrl_block);
    const unsigned pll_named = static_cast<unsigned>(m_pll_block);
    // A gid of 0 for root or parent means that no such node is passed, and -1 as `iterm` leaves
    // the input port type unset. An `index` of -1 means that no IC table applies.
    struct CASE
    {
        int family;
        unsigned root;
        unsigned parent;
        unsigned node;
        int node_type;
        unsigned child;
        int child_type;
        int iterm;
        int index;
    };
    // In the first rows the root name CLKCTRL_G7 gives 7, while PLL_3 or no name gives the child's
    // index 4. The four rows of child 488 number the quadrants: north-west 0, north-east 1,
    // south-east 2, south-west 3. In the rows of child 1930 the node is on channel 3, 14 or 8 and
    // the child on 8: different channels give 22 and 23, the same channel or none gives -1. The
    // last row is a pair of types without a rule.
    const CASE cases[] = {
        {51, clkctrl, 0, corner_site, 639, child_ix4, 486, -1, 7},
        {51, pll_named, 0, corner_site, 639, child_ix4, 486, -1, 4},
        {51, corner_site, 0, corner_site, 639, child_ix4, 486, -1, 4},  // a root without a name
        {51, 0, 0, corner_site, 37, corner_site, 282, -1, 0},
        {51, 0, 0, bottom_mid, 37, corner_site, 282, -1, 1},
        {51, 0, pin_west, corner_site, 437, pll_corner, 259, -1, 0},
        {51, 0, pin_east, corner_site, 437, pll_corner, 259, -1, 20},
        {51, 0, pin_west, corner_site, 437, pll_mid, 259, -1, -1},
        {51, 0, 0, corner_site, 495, q_nw, 488, -1, 0},
        {51, 0, 0, corner_site, 495, q_se, 488, -1, 2},
        {51, 0, 0, corner_site, 495, q_ne, 488, -1, 1},
        {51, 0, 0, corner_site, 495, q_sw, 488, -1, 3},
        {8, 0, 0, m_die.hssi_a, 692, m_die.hssi_b, 718, -1, 4},
        {12, 0, 0, m_die.hssi_a, 692, m_die.hssi_b, 718, -1, -1},
        {8, 0, 0, m_die.pclk_mux, 709, m_die.pclk, 718, -1, 1},
        {51, 0, 0, corner_site, 225, in_ram, 1941, 37, 2},
        {51, 0, 0, corner_site, 225, off_ram, 1941, 37, -1},
        {51, 0, 0, corner_site, 225, in_ram, 1941, 41, 5},
        {51, 0, 0, cd3, 1922, tx8, 1930, 481, 22},
        {51, 0, 0, cd14, 1922, tx8, 1930, 788, 23},
        {51, 0, 0, cd8, 1922, tx8, 1930, 481, -1},
        {51, 0, 0, corner_site, 1922, tx8, 1930, 12, -1},
        {51, 0, 0, corner_site, 999, corner_site, 259, -1, -1},
    };
    // No case has family -1, so the first one builds the manager.
    int family = -1;
    std::unique_ptr<WVIM_MANAGER> m;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "family " << c.family << " child " << c.child_type << " under "
                                          << c.node_type << " at " << c.child);
        // Building a manager is needed only when the family changes, which is why rows of one
        // family are mostly kept together.
        if (c.family != family)
        {
            // The old manager is destroyed before set_device replaces the device it was built for.
            m.reset();
            family = c.family;
            set_device(family, true, 213);
            set_dag(supported_dag(), family, {});
            m = std::make_unique<WVIM_MANAGER>(family);
        }
        auto root = c.root != 0 ? wvim_node(c.root, 225) : nullptr;
        auto parent = c.parent != 0 ? wvim_node(c.parent, 300) : nullptr;
        auto node = wvim_node(c.node, c.node_type);
        auto child = wvim_node(c.child, c.child_type, c.iterm);
        EXPECT_EQ(wvim_index_of(m->get_ic_table_index_between_nodes(root.get(), parent.get(), node.get(), child.get())),
                  c.index);
    }
    // A rule that reads the root has one.
    auto node = wvim_node(corner_site, 799);
    auto child = wvim_node(corner_site, 608);
    EXPECT_FATAL_INTERNAL_ERROR(m->get_ic_table_index_between_nodes(nullptr, nullptr, node.get(), child.get()),
                                "root != NULL", "TIS");
    // The site is at y 28 and the channels start at y 20.
    EXPECT_EQ(m->get_hssi_channel_num(tx8), 8);
    EXPECT_EQ(m->get_hssi_channel_num(corner_site), -1);
    // 396 + 91 = 487 is the last table. Index 92 and negative indices give 0, so an index out of
    // range never turns into the enum of another table.
    EXPECT_EQ(WVIM_MANAGER::wv_get_dtm_enum_for_index(91), 487);
    EXPECT_EQ(WVIM_MANAGER::wv_get_dtm_enum_for_index(92), 0);
    EXPECT_EQ(WVIM_MANAGER::wv_get_dtm_enum_for_index(-1), 0);
}

// The rows that take the root's channel group: channel / 6 in truncating division, so a root
// without a channel (-1) is in group 0, and the quad offsets add to that.
TEST_F(WolmerkvInfoManager, ChannelGroupRowsWithAndWithoutARootChannel)
{
    const unsigned no_channel = 7100, channel_14 = 7101, top = 7102, bottom = 7103, middle = 7104;
    add_site(no_channel, 0, 0);
    add_site(channel_14, 99, 34);
    add_site(top, 10, 80);
    add_site(bottom, 80, 10);
    add_site(middle, 50, 50);
    set_device(51, true, 213);
    set_dag(supported_dag(), 51, {});
    WVIM_MANAGER m(51);
    // The rows below are meaningful only if the two roots really have channel 14 and no channel,
    // so the test stops here otherwise.
    ASSERT_EQ(m.get_hssi_channel_num(channel_14), 14);
    ASSERT_EQ(m.get_hssi_channel_num(no_channel), -1);
    // Only child 557 under node 390 takes an offset from its place: 3 at the top, 6 at the bottom
    // and none in the middle. The same child under 552 and the children 556 and 558 at those
    // places show the plain group.
    const struct
    {
        int node_type;
        int child_type;
        unsigned child;
        int with_channel;  // root on channel 14: group 2
        int without;       // root without a channel: group 0
    } rows[] = {
        {560, 552, middle, 2, 0},
        {565, 552, middle, 2, 0},
        {576, 552, middle, 2, 0},
        {552, 556, middle, 2, 0},
        {552, 557, top, 2, 0},
        {552, 558, bottom, 2, 0},
        {390, 556, top, 2, 0},
        {390, 558, bottom, 2, 0},
        {390, 557, middle, 2, 0},
        {390, 557, top, 2 + 3, 0 + 3},
        {390, 557, bottom, 2 + 6, 0 + 6},
    };
    // Runs each row with both roots; node and child stay the same, so a difference can come only
    // from the root's channel.
    for (const auto& r : rows)
        for (const bool with_channel : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << "child " << r.child_type << " under " << r.node_type << " at "
                                              << r.child << (with_channel ? ", root on a channel" : ", no channel"));
            auto root = wvim_node(with_channel ? channel_14 : no_channel, 225);
            // The node itself lies off the channels, so a rule that read its channel instead of
            // the root's would give the wrong group.
            auto node = wvim_node(no_channel, r.node_type);
            auto child = wvim_node(r.child, r.child_type);
            EXPECT_EQ(wvim_index_of(m.get_ic_table_index_between_nodes(root.get(), nullptr, node.get(), child.get())),
                      with_channel ? r.with_channel : r.without);
        }
}

TEST_F(WolmerkvInfoManager, ClockBufferStates)
{
    add_site(8000, 20, 20, 0, 0);  // the clock-buffer output lies at z 1 of this place
    add_site(8001, 50, 50, 0, 0);
    set_device(51, true);
    set_dag(supported_dag(), 51, {});
    WVIM_MANAGER m(51);
    bool global = false, quadrant = false, other = false, corner = false, periphery = false;
    auto input = wvim_node(8000, 608);
    // An input of type 608 has no state of its own: the method finds the buffer output at the same
    // place and takes global and corner from there.
    m.get_clkbuf_in_state(input.get(), &global, &quadrant, &other, &corner, &periphery);
    EXPECT_TRUE(global && corner);
    EXPECT_FALSE(quadrant || other || periphery);
    // The flags are reused, so they are cleared by hand; otherwise the next checks could pass on
    // old values.
    global = corner = false;
    // No buffer output lies at (50, 50), yet type 610 is answered, so this type doesn't need the
    // search.
    auto buffer = wvim_node(8001, 610);
    m.get_clkbuf_in_state(buffer.get(), &global, &quadrant, &other, &corner, &periphery);
    EXPECT_TRUE(global);
    EXPECT_FALSE(corner);
    // The same place with type 608 does need the output, and not finding it is fatal.
    auto lost = wvim_node(8001, 608);
    EXPECT_FATAL_INTERNAL_ERROR(m.get_clkbuf_in_state(lost.get(), &global, &quadrant, &other, &corner, &periphery),
                                "Can't find clkbufblock_out from clkbufblock_in", "TIS");
}

TEST_F(WolmerkvInfoManager, SimplifiedPortNames)
{
    // "TRIP1" gives triplet 1 and "L1" or "R2" give triplet 1 or 2, but a mark must be a whole
    // part of the name: "L3B" stays. "CHX" and a bare "CH" have no number and stay as well. Empty
    // brackets are kept, brackets without a number are cut off with index 0, and a number too
    // large for int ends at 2147483647.
    const struct
    {
        const char* port;
        const char* simplified;
        int index, channel, triplet;
    } cases[] = {
        {"PCLK0_TRIP1_CH2", "PCLK0_TRIPX_CHX", -1, 2, 1},
        {"XCVR3IF_L1_CH0_XCVRIF_RX_CLKOUT_TO_PLD", "XCVR3IF_XX_CHX_XCVRIF_RX_CLKOUT_TO_PLD", -1, 0, 1},
        {"IQTXRXCLK_RE[3]", "IQTXRXCLK_RE", 3, -1, -1},
        {"CHX_PLD_TX_DATA", "CHX_PLD_TX_DATA", -1, -1, -1},
        {"A_L3B_R2_C", "A_L3B_XX_C", -1, -1, 2},
        {"P[]", "P[]", -1, -1, -1},
        {"P[x]", "P", 0, -1, -1},
        {"P[99999999999999999999]", "P", 2147483647, -1, -1},
        {"CH", "CH", -1, -1, -1},
        {"", "", -1, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        std::string port = c.port;
        // Values that the port name doesn't contain keep this -1.
        int index = -1, channel = -1, triplet = -1;
        // The name is rewritten in place, so the call works on a copy of the case's text.
        WVIM_MANAGER::get_simplified_blc_port_name(port, index, channel, triplet);
        EXPECT_EQ(port, c.simplified);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(channel, c.channel);
        EXPECT_EQ(triplet, c.triplet);
    }
}

namespace
{
// Runs the test in a fresh temporary folder and goes back afterwards.
class WVIM_TEMP_FOLDER
{
public:
    WVIM_TEMP_FOLDER()
    {
        // mkdtemp writes the unique ending into this buffer, so it must be a writable array and
        // not a literal.
        char pattern[] = "/tmp/wvim_dumps_XXXXXX";
        m_path = mkdtemp(pattern);
        // With a null buffer getcwd allocates the string itself; the destructor frees it.
        m_previous = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(m_path.c_str()), 0);
    }
    ~WVIM_TEMP_FOLDER()
    {
        // The process has to leave the folder first, and m_previous is needed for that before it
        // is freed.
        EXPECT_EQ(chdir(m_previous), 0);
        free(m_previous);
        for (const char* name : {"torvane_clock_ip_names.dump", "tis_hssi_ip_and_blc_names.csv"})
        {
            std::string file = m_path + "/" + name;
            // A dump name can be a folder, as in the test of the unwritable dump, or a file. One
            // of the two calls removes it and the other fails without effect.
            rmdir(file.c_str());
            unlink(file.c_str());
        }
        // Works only on an empty folder, so the dumps have to be gone by now.
        rmdir(m_path.c_str());
    }

private:
    std::string m_path;
    char* m_previous = nullptr;
};

// Returns the whole content; a file that can't be opened gives an empty string, so a missing dump
// shows up as a failed comparison.
std::string wvim_read(const char* name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

TEST_F(WolmerkvInfoManager, NameDumps)
{
    // Declared first: the managers write their dumps to the current folder while they are
    // constructed.
    WVIM_TEMP_FOLDER folder;
    cfg_set_on("tis_dump_torvane_clock_ip_names", true);
    cfg_set_on("tis_dump_ip_and_blc_names_hssi_all", true);
    set_dag(supported_dag(), 51, {});
    {
        // Old content longer than a part of the new dump, so leftovers would show if the file
        // weren't truncated. The inner block closes it before the manager writes.
        std::ofstream stale("torvane_clock_ip_names.dump");
        stale << "stale\nstale\nstale\n";
    }
    // The second run must find the same text, so a new manager replaces the dumps and doesn't
    // append to them.
    for (int run = 0; run < 2; ++run)
    {
        WVIM_MANAGER m(51);
        // IO_RE to FF_PLL_RE: only the IO element has an IP name.
        EXPECT_EQ(wvim_read("torvane_clock_ip_names.dump"), "# IOBLK|DATAIN_0_|NA ->\nIOBLK|DATAIN_0_\n");
        // One line for the connection from hssi_a to hssi_b. The source has a block and prints its
        // name; no block lies at the destination's place, so its name field stays empty.
        const std::string hssi = std::string("###BLC_NODE,SRC,") + dstr_get_debug_string(wvim_el(946)) +
                                 ",CH1_PLD_8G_RX_CLK_OUT,PMA_X99_Y10,DST," + dstr_get_debug_string(wvim_el(942)) +
                                 ",PCS_TRIP0_CH1_PLD_8G_RX_CLK_OUT,,\n";
        EXPECT_EQ(wvim_read("tis_hssi_ip_and_blc_names.csv"), hssi);
    }
}

TEST_F(WolmerkvInfoManager, AnUnwritableDumpIsReportedAndTheManagerGoesOn)
{
    WVIM_TEMP_FOLDER folder;
    // A folder with the name of the dump makes opening it for writing fail, whatever rights the
    // test runs with.
    ASSERT_EQ(mkdir("torvane_clock_ip_names.dump", 0700), 0);
    cfg_set_on("tis_dump_torvane_clock_ip_names", true);
    set_dag(supported_dag(), 51, wvim_dag_values());
    // The failure is reported as a debug trace, so the level is raised before the constructor
    // runs.
    msg_test_set_debug_level(2);
    msg_test_clear_messages();
    WVIM_MANAGER m(51);
    EXPECT_EQ(wvim_traces("Cannot write torvane_clock_ip_names.dump: ").size(), 1u);
    // The delays are still available, so the failed dump didn't cut the construction short.
    EXPECT_GT(m.get_ip_to_ip_delay(m_die.io, m_die.gls), 0.0);
}

TEST_F(WolmerkvInfoManager, LocalClockDelayFromTheInputBufferByBaseDevice)
{
    cfg_set_on("tis_enable_local_clock_routing_delay_annotation_from_ibuf", false);
    auto values = wvim_dag_values();
    // Rise and fall of the T3 chain; no other test has data under this key.
    values.push_back({{2894, 5}, 3.0f});
    values.push_back({{2894, 6}, 4.0f});
    // Base device 47 keeps the switch (off): no delay; base device 53 forces it on: the T3 chain,
    // times 1.5 and the corner factor 2.
    const struct
    {
        int device;
        double rise_ps;
    } cases[] = {{47, -1}, {53, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.device);
        set_device(8, true, c.device);
        set_dag(supported_dag(), 8, values);
        WVIM_MANAGER m(8);
        // The fan-in matters here: t3_from carries the port T3_DCHAIN_BOTTOM and t3_to the port
        // CDATAIN_MUX. With device 53 that gives 3 * 1.5 * 2 = 9 ps.
        const double rise = m.get_ip_to_ip_delay(m_die.t3_to, m_die.t3_from);
        EXPECT_NEAR(rise < 0 ? rise : rise * 1e12, c.rise_ps, 1e-4);
        // Without the T3 fan-in the values stay 0.
        if (c.rise_ps > 0)
        {
            // The answer is 0 and not -1: the element takes part in this delay, but the IO element
            // is not the start of the chain.
            EXPECT_EQ(m.get_ip_to_ip_delay(m_die.t3_to, m_die.io), 0.0);
        }
    }
}

TEST_F(WolmerkvInfoManager, DelayDumpLines)
{
    cfg_set_on("tis_dump_ip_to_ip_delays", true);
    set_dag(supported_dag(), 51, wvim_dag_values());
    WVIM_MANAGER m(51);
    // Raised and cleared after the construction, so that the traces below come from the two
    // queries alone.
    msg_test_set_debug_level(2);
    msg_test_clear_messages();
    m.get_ip_to_ip_delay(m_die.io, m_die.gls);
    m.get_ip_to_ip_delay(m_die.pll, m_die.gls);
    const std::string io = dstr_get_debug_string(wvim_el(860));
    const std::string pll = dstr_get_debug_string(wvim_el(888));
    // A line holds the block name, the port, the element with its place, and the four delays in
    // picoseconds with six decimals. For the PLL below, whose block has no name, the identifier
    // "pll" takes the first field.
    EXPECT_EQ(wvim_traces("IOBLK,"),
              std::vector<std::string>{"IOBLK,DATAIN_0_," + io + "_X0_Y50_N0_I0,300.000000,360.000000,25.000000,30.000000"});
    EXPECT_EQ(wvim_traces("pll,"),
              std::vector<std::string>{"pll,CLKOUT_0_," + pll + "_X0_Y70_N0_I0,120.000000,180.000000,10.000000,20.000000"});
}
