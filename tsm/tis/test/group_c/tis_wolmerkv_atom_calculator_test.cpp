// Group-C atom calculator: the binding of netlist visits to style visits, the per-atom flow with
// its deduplication, the generic and fallback visits, the held messages, and the pad-derived
// and RAM enums.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "cdb_atom_test.h"
#include "cut_block_util.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_info_provider.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_info_manager.h"

namespace
{
// A plain cast with no range check, so tests can write tree positions as the numbers used when the
// model tree was built. A number the tree does not hold, such as 999 or 47 below 83, is also
// accepted here; the lookup that receives it has to deal with the miss.
DTM_NODE_ENUM wolmerkv_calc_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// Adds no behaviour: the using-declarations only make base members callable and readable from the
// tests, and the inherited constructors keep the base signature. Tests that use this class
// therefore run the real calculator code.
class WOLMERKV_TEST_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
    using TIS_WOLMERKV_ATOM_CALCULATOR::annotate;
    using TIS_WOLMERKV_ATOM_CALCULATOR::BLOCK_TEXTS;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_annotate_local_routing_jitter;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_consider_dtm_ff_clock_inversion;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_info_manager;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_input_transition_time_messages;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_output_pin_load_messages;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_pll_util;
};

// Records which style visit each atom reached.
class WOLMERKV_BINDING_RECORDER : public WOLMERKV_TEST_CALCULATOR
{
public:
    using WOLMERKV_TEST_CALCULATOR::WOLMERKV_TEST_CALCULATOR;
    // Holds one entry per recorded visit, in call order. The atom pointer is kept beside the name
    // so a test can also tell that the visit was handed the very atom that was accepted.
    std::vector<std::pair<const CDB_ATOM_NODE*, std::string>> reached;

// The method name is turned into the recorded text, so the strings in the binding table must match
// these names letter for letter. The overrides do not call the base, so a recorded visit creates
// no util and touches no device. The override keyword makes the build fail if a visit is renamed
// or changes its signature in the base class.
#define WOLMERKV_CALC_TEST_RECORD(STYLE) \
    void STYLE(CDB_ATOM_NODE* atom) override { reached.emplace_back(atom, #STYLE); }
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_generic_pll)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_lcell_comb)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_ff)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_lutram)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_ram)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_io_ibuf)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_io_obuf)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_io_pad)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_ddio_in)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_ddio_out)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_ddio_oe)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pseudo_diff_out)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_mac)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_jtag)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_crcblock)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_rublock)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_tsdblock)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_bias_block)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_termination)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_termination_logic)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_spiblock)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_lvds_rx)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_lvds_tx)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_clkbuf)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_clkselect)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_oscillator)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_fractional_pll)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll_dll_output)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll_extclk_output)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll_lvds_output)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll_output_counter)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll_refclk_select)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_pll_reconfig)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_dqs_delay_chain)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_dqs_enable_ctrl)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_8g_tx_pcs)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_8g_rx_pcs)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_10g_tx_pcs)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_10g_rx_pcs)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_gen3_pcie_hip)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_pma_ser_att)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_wolmerkv_style_hssi_pma_deser_att)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_jebrov_style_pll_lvds_output)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_jebrov_style_serdes_dpa)
    WOLMERKV_CALC_TEST_RECORD(visit_atom_jebrov_style_ir_fifo_userdes)
#undef WOLMERKV_CALC_TEST_RECORD
};

// A util with a configuration key that records the nodes and transitions it was computed with.
class WOLMERKV_RECORDING_UTIL : public TIS_UTIL
{
public:
    // The number is the util's whole identity for comparison: two utils built with 1 are equal,
    // while 1 and 2 are not.
    explicit WOLMERKV_RECORDING_UTIL(int config) : m_config(config) {}
    // Decides whether two atoms may share one util. The list of calls is left out on purpose of
    // the comparison: a stored util that has already been computed must still equal a fresh one
    // with the same configuration.
    bool util_equals(const TIS_UTIL* other) const override
    {
        // The cast yields null for a null argument as well as for another util class, so both
        // count as unequal.
        const auto* same = dynamic_cast<const WOLMERKV_RECORDING_UTIL*>(other);
        return same != nullptr && same->m_config == m_config;
    }
    void calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out) override
    {
        // The node is read at the moment of the call, not at construction. This is what lets the
        // log show a util being pointed at the MIN subtree first and at the whole clone
        // afterwards.
        calls.push_back({get_dtm_timing_node(), static_cast<int>(in), static_cast<int>(out)});
    }
    // Transitions are stored as plain ints so they can be compared with the number pairs in the
    // tests.
    struct CALL
    {
        DTM_NODE* node;
        int in;
        int out;
    };
    std::vector<CALL> calls;

private:
    int m_config;
};

// A pending message that counts its deletions.
class WOLMERKV_COUNTED_MSG : public MSG_I
{
public:
    // The counter is borrowed and is written to from the destructor, so it has to outlive the
    // message and whoever holds it.
    explicit WOLMERKV_COUNTED_MSG(int* deleted) : m_deleted(deleted) {}
    // Since a deletion is the only thing that raises the counter, its value tells how many of
    // these messages have been freed so far.
    ~WOLMERKV_COUNTED_MSG() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// The group-C PLL information is not part of these tests: the PLL util gets none.
class WOLMERKV_CALC_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

// Pads by global id: 100 + row of the pad table below.
constexpr int WOLMERKV_CALC_PAD_BASE = 100;
// One row describes a pad and the results expected for it. The first two fields feed the device
// built in SetUp, and the last three are compared with the calculator's answers in
// PadDerivedEnums.
struct WOLMERKV_PAD_ROW
{
    // Items not listed are simply never set by the fixture, so an empty list leaves the pad with
    // whatever the builder starts from.
    std::vector<int> bools;  // pad bool items set
    const char* bank;        // pad string 8, or null
    int io_mode;
    int io_buffer_mode;
    int io_pad_mode;
};
// A row's position is its pad index, so reordering rows changes the ids but keeps both users in
// step. With bool item 3 or 4 and a bank such as "A0", the modes are 46, 0 and 921; with 9 or 14
// they are 47, 48 and 923. Item 79 alone gives buffer mode 48 without a pad mode. The first and
// last rows both end at 47, 0 and 0, one without a bank and one with a bank but no items.
const WOLMERKV_PAD_ROW WOLMERKV_CALC_PADS[] = {
    {{}, nullptr, 47, 0, 0},
    {{3}, "A0", 46, 0, 921},
    {{4}, "A1", 46, 0, 921},
    {{9}, "B0", 47, 48, 923},
    {{14}, "B1", 47, 48, 923},
    {{79}, "A2", 47, 48, 0},
    {{3, 79}, "a0", 46, 48, 0},
    {{}, "B0 ", 47, 0, 0},
};

// Blocks with a node and a MIN subtree (23: JTAG, 83: OCT), and one without MIN (95).
DTM_NODE* wolmerkv_calc_model_root()
{
    // The last argument of each arc differs from node to node, so no two nodes of the tree carry
    // the same arc. Block 23 gets 123 and its subtree 73, and block 83 gets 183 and 133.
    DTM_TEST_TREE_BUILDER tree;
    // Child 170 is where the MIN subtree hangs below a block; the tests look it up under the clone
    // by the same number.
    for (int block : {23, 83})
    {
        tree.at({block}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 100 + block);
        tree.at({block, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 50 + block);
    }
    // A node three levels down with a MIN subtree of its own, for the test that annotates by a
    // longer path. There is no 47 beside 46, which gives the failure test a path that breaks off
    // halfway.
    tree.at({83, 46, 921}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 7);
    tree.at({83, 46, 921, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 5);
    // Has a node but no child 170, so looking up the block succeeds and only the search for its
    // MIN subtree fails.
    tree.at({95}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 95);
    return tree.take();
}

// Every test starts with a new store, netlist and model tree, while the message capture, PLL
// provider, current device, die and timing model are process-wide. Those must be reset in
// TearDown, or one test would leave its state to the next.
class WolmerkvAtomCalculator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Capture starts before anything else is set up and stops last in TearDown, so messages
        // raised in between are captured too.
        msg_test_start_capture();
        // The provider is a fixture member registered by address. It stays valid for the whole
        // test and is unregistered in TearDown before the member is destroyed.
        tis_register_pll_info_provider(&m_no_pll_info);
        DEV_TEST_DEVICE_BUILDER d;
        // The family number must agree with the one given to the netlist builder below, so that
        // atoms and device belong to the same family.
        d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        d.create_pad_info();
        // Serves as both the pad's index and its row number. PadDerivedEnums counts the same way,
        // which is how it finds the pad belonging to a row.
        int id = 0;
        for (const auto& row : WOLMERKV_CALC_PADS)
        {
            d.add_pad(id);
            // The global id is kept apart from the index: row 3 has index 3 but global id 103, and
            // atoms are placed by the global id.
            d.set_pad_int(id, DEV_PAD_INT_GLOBAL_ID, WOLMERKV_CALC_PAD_BASE + id);
            for (int item : row.bools)
                d.set_pad_bool(id, static_cast<DEV_PAD_BOOL_DATA_ENUM>(item), true);
            // A null bank leaves the string item unset, which is a different case from setting it
            // to some text.
            if (row.bank != nullptr)
                d.set_pad_string(id, static_cast<DEV_PAD_STRING_DATA_ENUM>(8), row.bank);
            ++id;
        }
        d.create_die_info();
        // The device is built only once its pads and die information have been added, and is then
        // made current for code that asks the device manager.
        dmgr_test_set_current_device(d.build());
        DYGR_TEST_DIE_BUILDER die;
        die.add_location(0, 0, 0);
        die.set_grid(4, 4);
        std::string error;
        auto description = die.build(&error);
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown, so the global state set so far is reset.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        // The root registered with the device manager is an empty tree. The calculators are given
        // m_root through their constructor instead, so the nodes the tests find come from there.
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
        // The same timing model index, 0, is used for the root, the loaded model, the process
        // model and the store. These have to stay in step if the index is ever changed.
        dmgr_test_set_loaded_timing_model_enum(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        // The concrete device type matters: device() casts the stored pointer back to it, and the
        // flow raises a fatal error when a store has no such device.
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
        // The tree is built anew for each test, so whatever one test does to it cannot reach
        // another.
        m_root.reset(wolmerkv_calc_model_root());
    }
    void TearDown() override
    {
        // Roughly the reverse of SetUp. The provider goes first because it points into the
        // fixture, and the capture ends last so that messages from the resets are still caught.
        tis_register_pll_info_provider(nullptr);
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // Gives null if the store held another kind of device; the tests dereference the result
    // directly, relying on SetUp having installed the right one.
    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    // The store is keyed by atom id. Null means that no timing node was recorded for the atom,
    // which several tests expect after a registration without a node.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
    // Owns the model tree. Calculators receive only the raw pointer, and since they are locals of
    // the test bodies they are gone before the tree is freed.
    std::unique_ptr<DTM_NODE> m_root;
    WOLMERKV_CALC_NO_PLL_INFO m_no_pll_info;
};
}  // namespace

TEST_F(WolmerkvAtomCalculator, ConstructionBuildsItsHelpers)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    EXPECT_NE(calc.m_pll_util, nullptr);
    // The cast checks two things at once: that the manager exists and that it is the family's own
    // class rather than just some base.
    EXPECT_NE(dynamic_cast<TIS_WOLMERKV_INFO_MANAGER*>(calc.m_info_manager), nullptr);
    EXPECT_TRUE(calc.m_consider_dtm_ff_clock_inversion);
    EXPECT_TRUE(calc.m_annotate_local_routing_jitter);
    EXPECT_TRUE(calc.support_le_mux_dependent_timing_model());
}

// Each atom type is sent through the ordinary accept call, so the test covers the whole way from
// the netlist visit to the style visit instead of calling the style visits directly.
TEST_F(WolmerkvAtomCalculator, EveryBoundVisitReachesItsStyleVisit)
{
    WOLMERKV_BINDING_RECORDER calc(m_root.get(), &m_store, nullptr, true);
    // Atom types of several families mostly share one style visit. An exception is
    // PLL_LVDS_OUTPUT: the WOLMERKV type has its own visit, while the JEBROV and ZENNOCKV types
    // share the jebrov one. A type added to the calculator's bindings needs a row here, plus an
    // override in the recorder if its style visit is new.
    const struct
    {
        CDB_ATOM_TYPE type;
        const char* style;
    } cases[] = {
        {CDB_ATOM_WOLMERKV_PLL_ENUM, "visit_atom_wolmerkv_generic_pll"},
        {CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, "visit_atom_wolmerkv_style_lcell_comb"},
        {CDB_ATOM_JEBROV_LCELL_COMB_ENUM, "visit_atom_wolmerkv_style_lcell_comb"},
        {CDB_ATOM_WOLMERKV_FF_ENUM, "visit_atom_wolmerkv_style_ff"},
        {CDB_ATOM_JEBROV_FF_ENUM, "visit_atom_wolmerkv_style_ff"},
        {CDB_ATOM_WOLMERKV_LUTRAM_ENUM, "visit_atom_wolmerkv_style_lutram"},
        {CDB_ATOM_JEBROV_LUTRAM_ENUM, "visit_atom_wolmerkv_style_lutram"},
        {CDB_ATOM_WOLMERKV_RAM_ENUM, "visit_atom_wolmerkv_style_ram"},
        {CDB_ATOM_WOLMERKV_IO_IBUF_ENUM, "visit_atom_wolmerkv_style_io_ibuf"},
        {CDB_ATOM_JEBROV_IO_IBUF_ENUM, "visit_atom_wolmerkv_style_io_ibuf"},
        {CDB_ATOM_WOLMERKV_IO_OBUF_ENUM, "visit_atom_wolmerkv_style_io_obuf"},
        {CDB_ATOM_JEBROV_IO_OBUF_ENUM, "visit_atom_wolmerkv_style_io_obuf"},
        {CDB_ATOM_WOLMERKV_IO_PAD_ENUM, "visit_atom_wolmerkv_style_io_pad"},
        {CDB_ATOM_JEBROV_IO_PAD_ENUM, "visit_atom_wolmerkv_style_io_pad"},
        {CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, "visit_atom_wolmerkv_style_ddio_in"},
        {CDB_ATOM_JEBROV_DDIO_IN_ENUM, "visit_atom_wolmerkv_style_ddio_in"},
        {CDB_ATOM_WOLMERKV_DDIO_OUT_ENUM, "visit_atom_wolmerkv_style_ddio_out"},
        {CDB_ATOM_JEBROV_DDIO_OUT_ENUM, "visit_atom_wolmerkv_style_ddio_out"},
        {CDB_ATOM_WOLMERKV_DDIO_OE_ENUM, "visit_atom_wolmerkv_style_ddio_oe"},
        {CDB_ATOM_JEBROV_DDIO_OE_ENUM, "visit_atom_wolmerkv_style_ddio_oe"},
        {CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM, "visit_atom_wolmerkv_style_pseudo_diff_out"},
        {CDB_ATOM_WOLMERKV_MAC_ENUM, "visit_atom_wolmerkv_style_mac"},
        {CDB_ATOM_JEBROV_MAC_ENUM, "visit_atom_wolmerkv_style_mac"},
        {CDB_ATOM_WOLMERKV_JTAG_ENUM, "visit_atom_wolmerkv_style_jtag"},
        {CDB_ATOM_JEBROV_JTAG_ENUM, "visit_atom_wolmerkv_style_jtag"},
        {CDB_ATOM_WOLMERKV_CRCBLOCK_ENUM, "visit_atom_wolmerkv_style_crcblock"},
        {CDB_ATOM_JEBROV_CRCBLOCK_ENUM, "visit_atom_wolmerkv_style_crcblock"},
        {CDB_ATOM_WOLMERKV_RUBLOCK_ENUM, "visit_atom_wolmerkv_style_rublock"},
        {CDB_ATOM_JEBROV_RUBLOCK_ENUM, "visit_atom_wolmerkv_style_rublock"},
        {CDB_ATOM_WOLMERKV_TSDBLOCK_ENUM, "visit_atom_wolmerkv_style_tsdblock"},
        {CDB_ATOM_JEBROV_TSDBLOCK_ENUM, "visit_atom_wolmerkv_style_tsdblock"},
        {CDB_ATOM_WOLMERKV_BIAS_BLOCK_ENUM, "visit_atom_wolmerkv_style_bias_block"},
        {CDB_ATOM_JEBROV_BIAS_BLOCK_ENUM, "visit_atom_wolmerkv_style_bias_block"},
        {CDB_ATOM_WOLMERKV_TERMINATION_ENUM, "visit_atom_wolmerkv_style_termination"},
        {CDB_ATOM_JEBROV_TERMINATION_ENUM, "visit_atom_wolmerkv_style_termination"},
        {CDB_ATOM_ZENNOCKV_TERMINATION_ENUM, "visit_atom_wolmerkv_style_termination"},
        {CDB_ATOM_WOLMERKV_TERMINATION_LOGIC_ENUM, "visit_atom_wolmerkv_style_termination_logic"},
        {CDB_ATOM_JEBROV_TERMINATION_LOGIC_ENUM, "visit_atom_wolmerkv_style_termination_logic"},
        {CDB_ATOM_ZENNOCKV_TERMINATION_LOGIC_ENUM, "visit_atom_wolmerkv_style_termination_logic"},
        {CDB_ATOM_WOLMERKV_SPIBLOCK_ENUM, "visit_atom_wolmerkv_style_spiblock"},
        {CDB_ATOM_JEBROV_SPIBLOCK_ENUM, "visit_atom_wolmerkv_style_spiblock"},
        {CDB_ATOM_WOLMERKV_LVDS_RX_ENUM, "visit_atom_wolmerkv_style_lvds_rx"},
        {CDB_ATOM_WOLMERKV_LVDS_TX_ENUM, "visit_atom_wolmerkv_style_lvds_tx"},
        {CDB_ATOM_WOLMERKV_CLKBUF_ENUM, "visit_atom_wolmerkv_style_clkbuf"},
        {CDB_ATOM_JEBROV_CLKBUF_ENUM, "visit_atom_wolmerkv_style_clkbuf"},
        {CDB_ATOM_WOLMERKV_CLKSELECT_ENUM, "visit_atom_wolmerkv_style_clkselect"},
        {CDB_ATOM_JEBROV_CLKSELECT_ENUM, "visit_atom_wolmerkv_style_clkselect"},
        {CDB_ATOM_WOLMERKV_OSCILLATOR_ENUM, "visit_atom_wolmerkv_style_oscillator"},
        {CDB_ATOM_JEBROV_OSCILLATOR_ENUM, "visit_atom_wolmerkv_style_oscillator"},
        {CDB_ATOM_WOLMERKV_FRACTIONAL_PLL_ENUM, "visit_atom_wolmerkv_style_fractional_pll"},
        {CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "visit_atom_wolmerkv_style_fractional_pll"},
        {CDB_ATOM_ZENNOCKV_FRACTIONAL_PLL_ENUM, "visit_atom_wolmerkv_style_fractional_pll"},
        {CDB_ATOM_WOLMERKV_PLL_DLL_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_dll_output"},
        {CDB_ATOM_JEBROV_PLL_DLL_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_dll_output"},
        {CDB_ATOM_ZENNOCKV_PLL_DLL_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_dll_output"},
        {CDB_ATOM_WOLMERKV_PLL_EXTCLK_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_extclk_output"},
        {CDB_ATOM_JEBROV_PLL_EXTCLK_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_extclk_output"},
        {CDB_ATOM_ZENNOCKV_PLL_EXTCLK_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_extclk_output"},
        {CDB_ATOM_WOLMERKV_PLL_LVDS_OUTPUT_ENUM, "visit_atom_wolmerkv_style_pll_lvds_output"},
        {CDB_ATOM_WOLMERKV_PLL_OUTPUT_COUNTER_ENUM, "visit_atom_wolmerkv_style_pll_output_counter"},
        {CDB_ATOM_JEBROV_PLL_OUTPUT_COUNTER_ENUM, "visit_atom_wolmerkv_style_pll_output_counter"},
        {CDB_ATOM_ZENNOCKV_PLL_OUTPUT_COUNTER_ENUM, "visit_atom_wolmerkv_style_pll_output_counter"},
        {CDB_ATOM_WOLMERKV_PLL_REFCLK_SELECT_ENUM, "visit_atom_wolmerkv_style_pll_refclk_select"},
        {CDB_ATOM_JEBROV_PLL_REFCLK_SELECT_ENUM, "visit_atom_wolmerkv_style_pll_refclk_select"},
        {CDB_ATOM_ZENNOCKV_PLL_REFCLK_SELECT_ENUM, "visit_atom_wolmerkv_style_pll_refclk_select"},
        {CDB_ATOM_WOLMERKV_PLL_RECONFIG_ENUM, "visit_atom_wolmerkv_style_pll_reconfig"},
        {CDB_ATOM_JEBROV_PLL_RECONFIG_ENUM, "visit_atom_wolmerkv_style_pll_reconfig"},
        {CDB_ATOM_ZENNOCKV_PLL_RECONFIG_ENUM, "visit_atom_wolmerkv_style_pll_reconfig"},
        {CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM, "visit_atom_wolmerkv_style_dqs_delay_chain"},
        {CDB_ATOM_JEBROV_DQS_DELAY_CHAIN_ENUM, "visit_atom_wolmerkv_style_dqs_delay_chain"},
        {CDB_ATOM_WOLMERKV_DQS_ENABLE_CTRL_ENUM, "visit_atom_wolmerkv_style_dqs_enable_ctrl"},
        {CDB_ATOM_JEBROV_DQS_ENABLE_CTRL_ENUM, "visit_atom_wolmerkv_style_dqs_enable_ctrl"},
        {CDB_ATOM_WOLMERKV_HSSI_8G_TX_PCS_ENUM, "visit_atom_wolmerkv_style_hssi_8g_tx_pcs"},
        {CDB_ATOM_JEBROV_HSSI_8G_TX_PCS_ENUM, "visit_atom_wolmerkv_style_hssi_8g_tx_pcs"},
        {CDB_ATOM_WOLMERKV_HSSI_8G_RX_PCS_ENUM, "visit_atom_wolmerkv_style_hssi_8g_rx_pcs"},
        {CDB_ATOM_JEBROV_HSSI_8G_RX_PCS_ENUM, "visit_atom_wolmerkv_style_hssi_8g_rx_pcs"},
        {CDB_ATOM_WOLMERKV_HSSI_10G_TX_PCS_ENUM, "visit_atom_wolmerkv_style_hssi_10g_tx_pcs"},
        {CDB_ATOM_WOLMERKV_HSSI_10G_RX_PCS_ENUM, "visit_atom_wolmerkv_style_hssi_10g_rx_pcs"},
        {CDB_ATOM_WOLMERKV_HSSI_GEN3_PCIE_HIP_ENUM, "visit_atom_wolmerkv_style_hssi_gen3_pcie_hip"},
        {CDB_ATOM_JEBROV_HD_DOVPE2_HIP_TOP_ENUM, "visit_atom_wolmerkv_style_hssi_gen3_pcie_hip"},
        {CDB_ATOM_WOLMERKV_HSSI_PMA_SER_ATT_ENUM, "visit_atom_wolmerkv_style_hssi_pma_ser_att"},
        {CDB_ATOM_WOLMERKV_HSSI_PMA_DESER_ATT_ENUM, "visit_atom_wolmerkv_style_hssi_pma_deser_att"},
        {CDB_ATOM_JEBROV_PLL_LVDS_OUTPUT_ENUM, "visit_atom_jebrov_style_pll_lvds_output"},
        {CDB_ATOM_ZENNOCKV_PLL_LVDS_OUTPUT_ENUM, "visit_atom_jebrov_style_pll_lvds_output"},
        {CDB_ATOM_JEBROV_SERDES_DPA_ENUM, "visit_atom_jebrov_style_serdes_dpa"},
        {CDB_ATOM_JEBROV_IR_FIFO_USERDES_ENUM, "visit_atom_jebrov_style_ir_fifo_userdes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        CDB_ATOM_NODE* atom = m_netlist.add_atom(c.type);
        // Cleared for each atom, so a size of one below means exactly one visit for this atom and
        // not a leftover from the previous row.
        calc.reached.clear();
        atom->accept(&calc);
        // Must stop the test on failure, because the next two lines index the first entry. An
        // empty list would mean the atom reached none of the recorded visits.
        ASSERT_EQ(calc.reached.size(), 1u);
        EXPECT_EQ(calc.reached[0].first, atom);
        EXPECT_EQ(calc.reached[0].second, c.style);
    }
    // An atom that fell through to the default visit would have registered a util under the
    // generic type, so zero confirms that no row took that way.
    EXPECT_EQ(device()->get_num_utils(TIS_WOLMERKV_GENERIC_UTIL_ENUM), 0);
}

// Follows three atoms through annotate: the second has an equal util and the third a different
// one. Only the util comparison decides on sharing, since the first two atoms differ in type and
// the first and third have the same type.
TEST_F(WolmerkvAtomCalculator, EqualAtomsShareOneNodeAndMinIsComputedFirst)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // The first text is the block name that turns up in the error messages, as in "Can't find the
    // JTAG timing node".
    const WOLMERKV_TEST_CALCULATOR::BLOCK_TEXTS texts{"JTAG", "jtag_dtm_node"};
    CDB_ATOM_NODE* first = m_netlist.add_atom(CDB_ATOM_WOLMERKV_JTAG_ENUM);
    CDB_ATOM_NODE* same = m_netlist.add_atom(CDB_ATOM_JEBROV_JTAG_ENUM);
    CDB_ATOM_NODE* other = m_netlist.add_atom(CDB_ATOM_WOLMERKV_JTAG_ENUM);
    // The pointer is kept so the log can be read afterwards. This util is registered first and is
    // therefore the one that stays in the device; no pointer is kept to the equal one that
    // follows, as it is not registered.
    auto* util = new WOLMERKV_RECORDING_UTIL(1);
    calc.annotate(first, util, TIS_WOLMERKV_JTAG_UTIL_ENUM, {23}, texts);
    calc.annotate(same, new WOLMERKV_RECORDING_UTIL(1), TIS_WOLMERKV_JTAG_UTIL_ENUM, {23}, texts);
    calc.annotate(other, new WOLMERKV_RECORDING_UTIL(2), TIS_WOLMERKV_JTAG_UTIL_ENUM, {23}, texts);

    // Three annotations leave two utils, because the second atom took over the first one's.
    ASSERT_EQ(device()->get_num_utils(TIS_WOLMERKV_JTAG_UTIL_ENUM), 2);
    EXPECT_EQ(device()->get_util(TIS_WOLMERKV_JTAG_UTIL_ENUM, 0), util);
    DTM_NODE* clone = node_of(first);
    ASSERT_NE(clone, nullptr);
    // The clone's link leads back to the model node it was copied from, which shows which part of
    // the tree was looked up.
    EXPECT_EQ(clone->get_link(), m_root->get_node(wolmerkv_calc_ne(23)));
    // After the MIN pass the util must be set back to the whole clone; left on the subtree, it
    // would refer to the wrong node from then on.
    EXPECT_EQ(util->get_dtm_timing_node(), clone);
    EXPECT_EQ(node_of(same), clone);
    // Checked before the comparison below, since two atoms that were both missing from the
    // director could otherwise compare as equal.
    EXPECT_GE(m_store.get_tree_index_from_tis_director(static_cast<unsigned>(first->get_id())), 0);
    EXPECT_EQ(m_store.get_tree_index_from_tis_director(static_cast<unsigned>(same->get_id())),
              m_store.get_tree_index_from_tis_director(static_cast<unsigned>(first->get_id())));
    // A different configuration gets its own clone even though both come from model node 23.
    EXPECT_NE(node_of(other), clone);

    // The MIN subtree first, then the whole clone, each over the five transition pairs.
    const int pairs[5][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    // Two nodes times five pairs make ten. The exact count also shows that the equal atom did not
    // cause a second computation on the shared util.
    ASSERT_EQ(util->calls.size(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        // For example, call 7 is in the second half, so it must be on the whole clone, and 7 % 5 =
        // 2 selects the pair 60, 61.
        EXPECT_EQ(util->calls[i].node, i < 5 ? clone->get_node(wolmerkv_calc_ne(170)) : clone) << i;
        EXPECT_EQ(util->calls[i].in, pairs[i % 5][0]) << i;
        EXPECT_EQ(util->calls[i].out, pairs[i % 5][1]) << i;
    }
}

// Covers the fatal errors of the flow: a missing node at either depth, a missing MIN subtree, a
// null atom and a store without a device. Each message must carry enough text to tell which block
// or object was at fault.
TEST_F(WolmerkvAtomCalculator, FlowFailuresNameTheirBlock)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // Block 24 is not in the tree at all. For 83 and 47 the first step succeeds and the second
    // fails, yet the message is the same kind as for a missing block. Block 95 is found and fails
    // only when its MIN subtree is wanted.
    const struct
    {
        std::vector<int> path;
        WOLMERKV_TEST_CALCULATOR::BLOCK_TEXTS texts;
        const char* error;
    } cases[] = {
        {{24}, {"JTAG", "jtag_dtm_node"}, "Can't find the JTAG timing node"},
        {{83, 47}, {"OCT", "oct_dtm_node"}, "Can't find the OCT timing node"},
        {{95}, {"RU", "ru_dtm_node"}, "Can't find the RU MIN timing tree"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_JTAG_ENUM);
        // The configurations used are 24, 9 and 95, so none of these utils equals one from an
        // earlier case. A match would have shared the existing util and skipped the lookup that is
        // meant to fail.
        const auto type = static_cast<TIS_WOLMERKV_UTIL_TYPE>(c.path[0] == 95 ? 16 : 19);
        // The path is passed as a braced list written out in the call, so a path of one step and a
        // path of two steps each need their own call.
        if (c.path.size() == 1)
            EXPECT_FATAL_INTERNAL_ERROR(
                calc.annotate(atom, new WOLMERKV_RECORDING_UTIL(c.path[0]), type, {c.path[0]}, c.texts), c.error,
                "TIS");
        else
            EXPECT_FATAL_INTERNAL_ERROR(
                calc.annotate(atom, new WOLMERKV_RECORDING_UTIL(9), type, {c.path[0], c.path[1]}, c.texts),
                c.error, "TIS");
    }
    // A deeper path reaches its node.
    CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_TERMINATION_ENUM);
    // Here the lookup has to walk all three steps. The link check below would fail if the flow
    // stopped at block 83 or at 46 and cloned that node instead.
    calc.annotate(atom, new WOLMERKV_RECORDING_UTIL(3), TIS_WOLMERKV_TERMINATION_UTIL_ENUM, {83, 46, 921},
                  {"OCT", "oct_dtm_node"});
    ASSERT_NE(node_of(atom), nullptr);
    EXPECT_EQ(node_of(atom)->get_link(), m_root->get_node(wolmerkv_calc_ne(83), wolmerkv_calc_ne(46),
                                                          wolmerkv_calc_ne(921)));
    // The null atom alone breaks this condition, as the calculator was built with a root and a
    // manager. The check has to come before anything reads the atom.
    EXPECT_FATAL_INTERNAL_ERROR(calc.default_visit(nullptr, TIS_WOLMERKV_JTAG_UTIL_ENUM, DTM_NODE_NONE, nullptr),
                                "(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)", "TIS");
    // Gets a timing model but no device, so the device is the one piece of setup that differs from
    // the store used elsewhere.
    TIS_MANAGER_IMPL without_device(0);
    without_device.set_timing_model(static_cast<dat_timing_models>(0));
    WOLMERKV_TEST_CALCULATOR lost(m_root.get(), &without_device, nullptr, true);
    // Type 1 has no visit of its own, so accept ends in the default visit, which needs the device
    // to register a util and finds none.
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(1))->accept(&lost),
                                "Can't find TIS_WOLMERKV_DEVICE", "TIS");
}

// Calls default_visit directly with a ready util and a single node number. With a node in the
// model it behaves like annotate, including sharing and the MIN pass; without one it only
// registers the util.
TEST_F(WolmerkvAtomCalculator, GenericVisitClonesComputesOrRegistersWithoutNode)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* jtag[] = {m_netlist.add_atom(CDB_ATOM_WOLMERKV_JTAG_ENUM),
                             m_netlist.add_atom(CDB_ATOM_JEBROV_JTAG_ENUM)};
    auto* util = new WOLMERKV_RECORDING_UTIL(1);
    calc.default_visit(jtag[0], TIS_WOLMERKV_JTAG_UTIL_ENUM, wolmerkv_calc_ne(23), util);
    calc.default_visit(jtag[1], TIS_WOLMERKV_JTAG_UTIL_ENUM, wolmerkv_calc_ne(23), new WOLMERKV_RECORDING_UTIL(1));
    // The second util equals the first, so the two atoms again end up with one util and one clone.
    ASSERT_EQ(device()->get_num_utils(TIS_WOLMERKV_JTAG_UTIL_ENUM), 1);
    DTM_NODE* clone = node_of(jtag[0]);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(node_of(jtag[1]), clone);
    // The util must work on a copy of its own, never on the node in the model tree, which serves
    // every later atom as well.
    EXPECT_NE(clone, m_root->get_node(wolmerkv_calc_ne(23)));
    EXPECT_EQ(util->get_dtm_timing_node(), clone);
    // The same ten calls as in the annotate flow; the first one being on child 170 shows that the
    // MIN subtree is again computed before the whole clone.
    ASSERT_EQ(util->calls.size(), 10u);
    EXPECT_EQ(util->calls[0].node, clone->get_node(wolmerkv_calc_ne(170)));

    // Enum 0 and a node the model lacks: registered without node, nothing computed; type 105
    // files the util under 104.
    CDB_ATOM_NODE* spi = m_netlist.add_atom(CDB_ATOM_WOLMERKV_SPIBLOCK_ENUM);
    // Kept by pointer so the test can check both where the util was filed and that nothing was
    // computed on it.
    auto* plain = new WOLMERKV_RECORDING_UTIL(5);
    calc.default_visit(spi, TIS_WOLMERKV_UTIL_TYPE_MAX, DTM_NODE_NONE, plain);
    CDB_ATOM_NODE* missing = m_netlist.add_atom(CDB_ATOM_WOLMERKV_SPIBLOCK_ENUM);
    auto* lacking = new WOLMERKV_RECORDING_UTIL(6);
    // Unlike annotate, which ends in a fatal error when the node is missing, this visit accepts
    // the gap and files the util under the type it was given.
    calc.default_visit(missing, TIS_WOLMERKV_SPIBLOCK_UTIL_ENUM, wolmerkv_calc_ne(999), lacking);
    ASSERT_EQ(device()->get_num_utils(TIS_WOLMERKV_GENERIC_UTIL_ENUM), 1);
    EXPECT_EQ(device()->get_util(TIS_WOLMERKV_GENERIC_UTIL_ENUM, 0), plain);
    EXPECT_EQ(device()->get_util(TIS_WOLMERKV_SPIBLOCK_UTIL_ENUM, 0), lacking);
    // An index of zero or more shows that both utils were really registered, although neither has
    // a node or a computed transition.
    for (const WOLMERKV_RECORDING_UTIL* u : {plain, lacking})
    {
        EXPECT_EQ(u->get_dtm_timing_node(), nullptr);
        EXPECT_TRUE(u->calls.empty());
        EXPECT_GE(u->get_index(), 0);
    }
    // The atoms get no node either, so users of the store must expect null for atoms that went
    // this way.
    EXPECT_EQ(node_of(spi), nullptr);
    EXPECT_EQ(node_of(missing), nullptr);
}

// Atoms of types without a visit get a plain util each and are refused: one error per type,
// each atom counted.
TEST_F(WolmerkvAtomCalculator, UnboundAtomsGetAPlainUtilEachAndAreRefused)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // Raised so that the debug traces are captured as well; it goes back to 0 before the long
    // loop, which would otherwise produce a trace per atom.
    msg_test_set_debug_level(2);
    msg_test_clear_messages();
    // One type without a name of its own and two types of other families, so the message texts are
    // seen in both forms.
    const CDB_ATOM_TYPE types[] = {static_cast<CDB_ATOM_TYPE>(1), CDB_ATOM_GORSE_JTAG_ENUM,
                                   CDB_ATOM_GGX_LCELL_COMB_ENUM};
    std::vector<CDB_ATOM_NODE*> atoms;
    for (CDB_ATOM_TYPE type : types)
    {
        atoms.push_back(m_netlist.add_atom(type));
        atoms.back()->accept(&calc);
    }
    // Here equal utils are not merged: every atom adds an entry, in the order in which the atoms
    // were visited.
    ASSERT_EQ(device()->get_num_utils(TIS_WOLMERKV_GENERIC_UTIL_ENUM), 3);
    for (int i = 0; i < 3; ++i)
    {
        const TIS_UTIL* util = device()->get_util(TIS_WOLMERKV_GENERIC_UTIL_ENUM, i);
        // Comparing type ids demands the base class itself; a dynamic_cast would also have let a
        // derived util pass.
        EXPECT_EQ(typeid(*util), typeid(TIS_UTIL));
        EXPECT_EQ(util->get_dtm_timing_node(), nullptr);
        EXPECT_EQ(node_of(atoms[i]), nullptr);
    }
    // Anything that is not a debug message lands in the error list, so an unexpected warning or
    // info message would break the count of three too.
    std::vector<std::string> traces, errors;
    for (const auto& m : msg_test_get_messages())
        (m.kind == MSG_TEST_DEBUG ? traces : errors).push_back(m.text);
    ASSERT_EQ(traces.size(), 3u);
    ASSERT_EQ(errors.size(), 3u);
    // Checked in full for the second atom. The type appears without the ENUM ending, and the
    // family is the one stored on the atom rather than the one the type's name suggests.
    EXPECT_EQ(errors[1], "Atom #" + std::to_string(atoms[1]->get_id()) +
                             " of type CDB_ATOM_GORSE_JTAG has no timing model in device family " +
                             dstr_get_user_string(atoms[1]->get_device_family()) + ": its delays are not computed");
    // A type value without a name is printed as a number in brackets, whereas the next trace shows
    // the name.
    EXPECT_EQ(traces[0], "Warning: TIS Default Visitor is used for unsupported block CDB_ATOM_TYPE(1)");
    EXPECT_EQ(traces[1], "Warning: TIS Default Visitor is used for unsupported block CDB_ATOM_GORSE_JTAG");

    // Many of them: one util each, never shared.
    msg_test_set_debug_level(0);
    for (int i = 0; i < 40000; ++i)
        m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(1))->accept(&calc);
    // 40000 more atoms on top of the first 3. That is beyond 32767, so a signed 16-bit count or
    // index could not hold it.
    EXPECT_EQ(device()->get_num_utils(TIS_WOLMERKV_GENERIC_UTIL_ENUM), 40003);
    // The counter goes up for every refused atom, whether or not an error was posted for it.
    EXPECT_EQ(calc.get_unknown_atom_count(), 40003);
    // Still three, because type 1 had already been reported and later atoms of that type only
    // raise the counter.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 3u);
}

// Walks one calculator through the life of its two message lists: empty, posted, posted again,
// suppressed and finally destroyed with messages still held.
TEST_F(WolmerkvAtomCalculator, PostingTheHeldMessages)
{
    // Declared outside the inner block because messages raise it from their destructors, the last
    // of them when the calculator goes away at the block's end.
    int deleted = 0;
    {
        WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
        // With both lists empty there must be no summary at all, not one that speaks of zero pins.
        calc.post_all_messages();
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 0u);

        for (int i = 0; i < 3; ++i)
            calc.m_output_pin_load_messages.push_back(tis_create_output_pin_load_ignored_on_pin_msg("pin"));
        calc.post_all_messages();
        // The three held messages become one warning that sums them up and three info messages
        // below it. The other list is empty and so adds no summary of its own.
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337001), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337003), 0u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INFO, 337002), 3u);
        bool counted = false;
        // Searching backwards from position 0 tests for a prefix, so the text must begin with the
        // count of 3. Matching on the id as well keeps other messages from satisfying it.
        for (const auto& m : msg_test_get_messages())
            counted = counted || (m.id == 337001 && m.text.rfind("Following 3 output pins", 0) == 0);
        EXPECT_TRUE(counted);
        // The list is emptied by posting; otherwise the next call would post, or free, the same
        // messages again.
        EXPECT_TRUE(calc.m_output_pin_load_messages.empty());
        // A second call posts only what came after the first.
        calc.post_all_messages();
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337001), 1u);
        // The second list has its own summary, 337003. Posting it must leave the count for 337001
        // where it was.
        calc.m_input_transition_time_messages.push_back(new WOLMERKV_COUNTED_MSG(&deleted));
        calc.post_all_messages();
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337003), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337001), 1u);
        // Posting takes over the messages, so this one has been freed by the time the call
        // returns.
        EXPECT_EQ(deleted, 1);

        // A suppressed summary still takes the held messages and frees them.
        msg_test_suppress_id(337003);
        // Two more on top of the one already freed give 3, while the number of 337003 warnings
        // stays at 1. Suppression changes what is shown, not who frees the messages.
        calc.m_input_transition_time_messages.push_back(new WOLMERKV_COUNTED_MSG(&deleted));
        calc.m_input_transition_time_messages.push_back(new WOLMERKV_COUNTED_MSG(&deleted));
        calc.post_all_messages();
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337003), 1u);
        EXPECT_TRUE(calc.m_input_transition_time_messages.empty());
        // Lifted before the last step, so the final warning count cannot be low merely because the
        // summary was suppressed.
        msg_test_clear_suppressions();

        // Destroyed before posting: the held messages are deleted unposted.
        calc.m_output_pin_load_messages.push_back(new WOLMERKV_COUNTED_MSG(&deleted));
        // One message now waits in each list, so the destructor has to clear both for the count
        // below to reach 5.
        calc.m_input_transition_time_messages.push_back(new WOLMERKV_COUNTED_MSG(&deleted));
    }
    // Three freed by posting plus two by destruction. A lower number would mean a leak, a higher
    // one a double deletion.
    EXPECT_EQ(deleted, 5);
    // One summary for each list over the whole test; the destroyed messages added none.
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 2u);
}

// Runs the three pad-derived queries over the same table that SetUp used to build the pads, then
// over an atom whose location matches no pad.
TEST_F(WolmerkvAtomCalculator, PadDerivedEnums)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    int id = 0;
    for (const auto& row : WOLMERKV_CALC_PADS)
    {
        SCOPED_TRACE(id);
        CDB_ATOM_NODE* pad = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM);
        // The atom knows only its location. The calculator has to find the pad by that global id,
        // so the atom for row 2 is placed at 102 and must see the items of row 2.
        CDB_TEST_NETLIST_BUILDER::set_location(pad, WOLMERKV_CALC_PAD_BASE + id, static_cast<DEV_ELEMENT_ENUM>(1));
        EXPECT_EQ(calc.get_io_mode(pad), row.io_mode);
        EXPECT_EQ(calc.get_io_buffer_mode(pad), row.io_buffer_mode);
        EXPECT_EQ(calc.get_io_pad_mode(pad), row.io_pad_mode);
        ++id;
    }
    CDB_ATOM_NODE* padless = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM);
    // The table's pads have global ids 100 to 107, so 7 finds none. The queries then fall back to
    // 47, 0 and 0, the same answers as for the first row, instead of failing.
    CDB_TEST_NETLIST_BUILDER::set_location(padless, 7, static_cast<DEV_ELEMENT_ENUM>(1));
    EXPECT_EQ(calc.get_io_mode(padless), 47);
    EXPECT_EQ(calc.get_io_buffer_mode(padless), 0);
    EXPECT_EQ(calc.get_io_pad_mode(padless), 0);
}

// Several flags may be set on one RAM, and the mode follows a fixed ranking of them rather than
// needing one exact combination.
TEST_F(WolmerkvAtomCalculator, RamModeByFlagPrecedence)
{
    WOLMERKV_TEST_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // The rows show the ranking: flag 1 wins over 30, 30 over 3, and 3 over 4. With {30, 3, 4} the
    // result is true dual port although flags for two lesser modes are set too, and with no flag
    // the mode is illegal.
    const struct
    {
        std::vector<int> flags;
        TIS_WOLMERKV_RAM_UTIL::TIS_RAM_MODE mode;
    } cases[] = {
        {{}, TIS_WOLMERKV_RAM_UTIL::TIS_RAM_ILLEGAL_MODE},
        {{4}, TIS_WOLMERKV_RAM_UTIL::TIS_RAM_SINGLE_PORT},
        {{3, 4}, TIS_WOLMERKV_RAM_UTIL::TIS_RAM_SIMPLE_DUAL_PORT},
        {{30, 3, 4}, TIS_WOLMERKV_RAM_UTIL::TIS_RAM_TRUE_DUAL_PORT},
        {{1, 30}, TIS_WOLMERKV_RAM_UTIL::TIS_RAM_READ_ONLY},
    };
    for (const auto& c : cases)
    {
        // A new atom for each row, since flags set for an earlier row would still count for the
        // next one.
        CDB_ATOM_NODE* ram = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
        // The middle argument is the port, 0 here. The assertion stops the test if a flag could
        // not be set, as the mode below would then be judged on the wrong flags.
        for (int flag : c.flags)
            ASSERT_TRUE(CUT_RAM_UTIL::set_ram_mode(ram, 0, flag));
        EXPECT_EQ(calc.get_ram_mode(ram), c.mode);
    }
    // Flags of another port do not count.
    CDB_ATOM_NODE* ram = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    // Flag 1 would give read-only on port 0. Set on port 1 it leaves port 0 without flags, so the
    // result is the same as for the empty row.
    ASSERT_TRUE(CUT_RAM_UTIL::set_ram_mode(ram, 1, 1));
    EXPECT_EQ(calc.get_ram_mode(ram), TIS_WOLMERKV_RAM_UTIL::TIS_RAM_ILLEGAL_MODE);
}
