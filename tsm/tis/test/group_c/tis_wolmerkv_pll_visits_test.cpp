// Group-C PLL visits: the default-flow PLL blocks shared across families, the LVDS outputs'
// settings and corner flag, the fractional PLL's state and template, and the non-fractional
// PLL's compensation, cascades, template by block type and clock jitter.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "acf_test.h"
#include "big_time.h"
#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_delay_map.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_test_enums.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_pll_util.h"

namespace
{
// The using declarations make single steps of the PLL visit callable from outside. A test can then
// fill a util directly and look at its fields without going through cloning and registration.
class PLL_VISITS_TEST_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_fractional_pll_state;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_cascade_counters;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_compensation_type_and_is_corner_pll;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_pll_extfbk_param;
};

// Fixed delays around a PLL: input cell 30, input routing 20, output cell 40, output routing 10.
class PLL_VISITS_BOARD_INFO : public TIS_PLL_INFO
{
public:
    using TIS_PLL_INFO::TIS_PLL_INFO;
    // The overrides ignore their arguments, so the results do not depend on which cells or routing
    // a test has built, and no timing model is needed for them.
    int get_atom_input_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return 30; }
    int get_input_routing_delay(CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE, bool, TIS_PLL_BLOCK_TYPE_ENUM) override
    {
        return 20;
    }
    int get_atom_output_delay(CDB_ATOM_NODE*, bool) override { return 40; }
    int get_output_routing_delay(const CDB_ATOM_ITERM*, bool) override { return 10; }
};

class PLL_VISITS_BOARD_PROVIDER : public TIS_PLL_INFO_PROVIDER
{
public:
    // A new object is made on each call and the provider keeps no pointer to it.
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE* node, TIS_MANAGER_IMPL* manager) override
    {
        return new PLL_VISITS_BOARD_INFO(node, manager);
    }
};

class PLL_VISITS_TEST_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    // Returning null is the fixture's default: most tests here need no delays from around the PLL,
    // and the visits have to work without them.
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

std::string pll_visits_dump(TIS_UTIL& util)
{
    std::ostringstream out;
    util.dump_util(out);
    return out.str();
}

// Locations of the 8 x 8 die: 0 bottom-left corner, 1 the middle, 2 the bottom's middle.
constexpr int PLL_VISITS_CORNER = 0;
// The number is a position in the order of the add_location calls in SetUp: 0 is (0, 0), 1 is (4,
// 4) and 2 is (4, 0). Reordering those calls would silently move the atoms and change the corner
// and side results.
constexpr int PLL_VISITS_MIDDLE = 1;
constexpr int PLL_VISITS_BOTTOM = 2;

// Every value a non-fractional PLL of block type 1 or 2 reads, under every transition pair.
void pll_visits_pll_values(DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> path)
{
    // The calculation treats missing feedback, cascade or chain values as fatal, and it may run
    // for any pair. Chain values are given at setting 0 alone, which is enough because the PLL
    // atoms built on this model leave their chain settings at the default.
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const int a = DTM_NODE::m_input_condition[i], b = DTM_NODE::m_output_condition[i];
        tree.at(path).value(625, {a, b}, 1000).value(989, {a, b}, 10).value(649, {a, b}, 7);
        tree.at(path).value(689, {DTM_NODE::get_dtm_enum_for_index(0), a, b}, 1);
        tree.at(path).value(910, {DTM_NODE::get_dtm_enum_for_index(0), a, b}, 1);
        tree.at(path).value(911, {DTM_NODE::get_dtm_enum_for_index(0), a, b}, 1);
    }
    tree.at(path).value(689, {DTM_NODE::get_dtm_enum_for_index(0)}, 1);
}

DTM_NODE* pll_visits_model(bool with_fractional)
{
    DTM_TEST_TREE_BUILDER tree;
    // Each block's arc carries the block's own number as its delay, so a clone reveals which
    // template it came from. The child 170 gets half of it, 149 for block 298, which keeps it
    // distinct from its parent.
    for (int block : {24, 296, 297, 298, 299, 300, 301, 302})
    {
        tree.at({block}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, block);
        tree.at({block, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, block / 2);
    }
    // The util takes its feedback values from the child 170 and the rest from the node itself, so
    // both levels are filled for each of the two PLL types.
    for (int type : {27, 28})
    {
        pll_visits_pll_values(tree, {24, type});
        pll_visits_pll_values(tree, {24, type, 170});
    }
    // Leaving node 291 out lets a test visit a fractional PLL that has no template.
    if (with_fractional)
    {
        tree.at({291}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 291);
        tree.at({291, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 145);
    }
    return tree.take();
}

class WolmerkvPllVisits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Capture begins before anything else is set up, so that messages from the setup itself
        // are collected too.
        msg_test_start_capture();
        // The registry holds a pointer to a member of this fixture; TearDown clears it before the
        // fixture is destroyed.
        tis_register_pll_info_provider(&m_no_pll_info);
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        d.create_die_info();
        dmgr_test_set_current_device(d.build());
        DYGR_TEST_DIE_BUILDER die;
        die.add_location(0, 0, 0);
        die.add_location(4, 4, 0);
        die.add_location(4, 0, 0);
        die.set_grid(8, 8);
        std::string error;
        auto description = die.build(&error);
        // A die that cannot be built ends the setup here with the builder's own error text, and
        // gtest then skips the test body.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        DTM_TEST_TREE_BUILDER tree;
        // The manager's own model is an empty tree. Templates come from the root that each test
        // passes to its calculator, so no value found in a test can stem from this one.
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
        dmgr_test_set_loaded_timing_model_enum(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
    }
    void TearDown() override
    {
        // The global pieces are undone here, with the message capture last so that it still covers
        // the other resets.
        tis_register_pll_info_provider(nullptr);
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    // The result is null if the store holds another kind of device, since the cast is checked at
    // run time.
    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    // Nodes are looked up by atom id. The result is null for an atom that has not been visited or
    // that was registered without a node.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    CDB_ATOM_NODE* placed(CDB_ATOM_TYPE type, int location)
    {
        // The placement decides the corner flag and the side or top-bottom type, so atoms whose
        // location matters are created through here; the others are left unplaced.
        CDB_ATOM_NODE* atom = m_netlist.add_atom(type);
        CDB_TEST_NETLIST_BUILDER::set_location(atom, location, static_cast<DEV_ELEMENT_ENUM>(300));
        return atom;
    }
    static void time(CDB_ATOM_NODE* atom, int setting, int picoseconds)
    {
        CDB_TEST_NETLIST_BUILDER::set_time_setting(atom, setting, BIG_TIME(picoseconds, BIG_TIME::TU_PS));
    }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
    PLL_VISITS_TEST_NO_PLL_INFO m_no_pll_info;
};
}  // namespace

TEST_F(WolmerkvPllVisits, DefaultFlowKindsAreSharedAcrossFamilies)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(false));
    TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        std::vector<CDB_ATOM_TYPE> atoms;
        TIS_WOLMERKV_UTIL_TYPE type;
        int node;
        const char* util;
    } kinds[] = {
        {{CDB_ATOM_WOLMERKV_PLL_ENUM, CDB_ATOM_WOLMERKV_PLL_ENUM}, TIS_WOLMERKV_GENERIC_PLL_UTIL_ENUM, 24,
         "TIS_WOLMERKV_GENERIC_PLL_UTIL"},
        {{CDB_ATOM_WOLMERKV_PLL_DLL_OUTPUT_ENUM, CDB_ATOM_JEBROV_PLL_DLL_OUTPUT_ENUM,
          CDB_ATOM_ZENNOCKV_PLL_DLL_OUTPUT_ENUM},
         TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL_ENUM, 298, "TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL"},
        {{CDB_ATOM_WOLMERKV_PLL_DPA_OUTPUT_ENUM, CDB_ATOM_JEBROV_PLL_DPA_OUTPUT_ENUM,
          CDB_ATOM_ZENNOCKV_PLL_DPA_OUTPUT_ENUM},
         TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL_ENUM, 299, "TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL"},
        {{CDB_ATOM_WOLMERKV_PLL_EXTCLK_OUTPUT_ENUM, CDB_ATOM_JEBROV_PLL_EXTCLK_OUTPUT_ENUM,
          CDB_ATOM_ZENNOCKV_PLL_EXTCLK_OUTPUT_ENUM},
         TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL_ENUM, 300, "TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL"},
        {{CDB_ATOM_WOLMERKV_PLL_RECONFIG_ENUM, CDB_ATOM_JEBROV_PLL_RECONFIG_ENUM, CDB_ATOM_ZENNOCKV_PLL_RECONFIG_ENUM},
         TIS_WOLMERKV_PLL_RECONFIG_UTIL_ENUM, 302, "TIS_WOLMERKV_PLL_RECONFIG_UTIL"},
        {{CDB_ATOM_WOLMERKV_PLL_REFCLK_SELECT_ENUM, CDB_ATOM_JEBROV_PLL_REFCLK_SELECT_ENUM,
          CDB_ATOM_ZENNOCKV_PLL_REFCLK_SELECT_ENUM},
         TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL_ENUM, 296, "TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL"},
        {{CDB_ATOM_WOLMERKV_PLL_OUTPUT_COUNTER_ENUM, CDB_ATOM_JEBROV_PLL_OUTPUT_COUNTER_ENUM,
          CDB_ATOM_ZENNOCKV_PLL_OUTPUT_COUNTER_ENUM},
         TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL_ENUM, 297, "TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL"},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.util);
        std::vector<CDB_ATOM_NODE*> atoms;
        for (CDB_ATOM_TYPE type : kind.atoms)
        {
            atoms.push_back(m_netlist.add_atom(type));
            atoms.back()->accept(&calc);
        }
        // Atoms of different families but equal settings have to end up on a single util, so the
        // count stays at 1 after two or three visits.
        ASSERT_EQ(device()->get_num_utils(kind.type), 1);
        TIS_UTIL* util = device()->get_util(kind.type, 0);
        DTM_NODE* clone = node_of(atoms[0]);
        ASSERT_NE(clone, nullptr);
        // The template's number comes back as the delay and proves the origin. The node must still
        // be a copy, since delays adjusted for one util would otherwise alter the template for all
        // later ones.
        EXPECT_EQ(clone->get_p2p_node_delay(in(1), out(2)), kind.node);
        EXPECT_NE(clone, root->get_node(static_cast<DTM_NODE_ENUM>(kind.node)));
        for (CDB_ATOM_NODE* atom : atoms)
            EXPECT_EQ(node_of(atom), clone);
        // A dump starts with a line break and the index, so the separator sits at 1 plus the
        // number of digits: position 2 for index 0, 3 for index 10. The check thus holds for any
        // index.
        EXPECT_EQ(pll_visits_dump(*util).find(std::string(" : ") + kind.util + "\n"), 1 + std::to_string(util->get_index()).size());
    }
}

// Wolmerk LVDS outputs share by their settings; Jebro ones also split by the corner; a
// load-enable time without its second time gives setting 0.
TEST_F(WolmerkvPllVisits, LvdsOutputSettingsAndCorner)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(false));
    TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // A negative time means that the setting is left off the atom. This differs from 0, which is a
    // time that is present and takes part in the result.
    auto lvds = [&](CDB_ATOM_TYPE type, int location, int t17, int t13, int t16, int t9) {
        CDB_ATOM_NODE* atom = placed(type, location);
        for (auto [setting, ps] : {std::pair{17, t17}, std::pair{13, t13}, std::pair{16, t16}, std::pair{9, t9}})
            if (ps >= 0)
                time(atom, setting, ps);
        atom->accept(&calc);
        return atom;
    };
    // Settings 17 and 13 belong to the load enable, 16 and 9 to the clock. Times of 100 and 50
    // give setting 3, and 200 with 0 gives 4. The third atom lacks 13, so its load enable drops to
    // 0 while the clock stays at 4.
    CDB_ATOM_NODE* a = lvds(CDB_ATOM_WOLMERKV_PLL_LVDS_OUTPUT_ENUM, PLL_VISITS_CORNER, 100, 50, 200, 0);
    CDB_ATOM_NODE* b = lvds(CDB_ATOM_WOLMERKV_PLL_LVDS_OUTPUT_ENUM, PLL_VISITS_MIDDLE, 100, 50, 200, 0);
    CDB_ATOM_NODE* c = lvds(CDB_ATOM_WOLMERKV_PLL_LVDS_OUTPUT_ENUM, PLL_VISITS_MIDDLE, 100, -1, 200, 0);
    // The two atoms sit at different places, one of them a corner, and still share, because this
    // kind of output has no corner flag.
    EXPECT_EQ(node_of(a), node_of(b));
    EXPECT_NE(node_of(a), node_of(c));
    ASSERT_EQ(device()->get_num_utils(TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL_ENUM), 2);
    auto* first = dynamic_cast<TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL*>(
        device()->get_util(TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL_ENUM, 0));
    auto* second = dynamic_cast<TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL*>(
        device()->get_util(TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL_ENUM, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->get_loaden_delay(), 3);
    EXPECT_EQ(first->get_lvdsclk_delay(), 4);
    EXPECT_EQ(second->get_loaden_delay(), 0);
    EXPECT_EQ(second->get_lvdsclk_delay(), 4);

    // Same times throughout, so only the location can separate these three. The second and third
    // come from different families and share, as both lie outside a corner.
    CDB_ATOM_NODE* j1 = lvds(CDB_ATOM_JEBROV_PLL_LVDS_OUTPUT_ENUM, PLL_VISITS_CORNER, 100, 50, 200, 0);
    CDB_ATOM_NODE* j2 = lvds(CDB_ATOM_ZENNOCKV_PLL_LVDS_OUTPUT_ENUM, PLL_VISITS_MIDDLE, 100, 50, 200, 0);
    CDB_ATOM_NODE* j3 = lvds(CDB_ATOM_JEBROV_PLL_LVDS_OUTPUT_ENUM, PLL_VISITS_MIDDLE, 100, 50, 200, 0);
    // This atom has neither a location nor times. The visit must cope with both, and the atom gets
    // a util of its own, which makes the count three: corner, middle and unplaced.
    CDB_ATOM_NODE* unplaced = m_netlist.add_atom(CDB_ATOM_JEBROV_PLL_LVDS_OUTPUT_ENUM);
    unplaced->accept(&calc);
    EXPECT_NE(node_of(j1), node_of(j2));
    EXPECT_EQ(node_of(j2), node_of(j3));
    ASSERT_EQ(device()->get_num_utils(TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL_ENUM), 3);
    auto* corner = dynamic_cast<TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL*>(
        device()->get_util(TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL_ENUM, 0));
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->get_is_corner_pll());
    // Utils are kept in a separate list per type, so the visits above have not touched the two
    // registered earlier.
    EXPECT_EQ(device()->get_num_utils(TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL_ENUM), 2);
}

TEST_F(WolmerkvPllVisits, FractionalPllWithoutTemplateIsRegisteredWithoutNode)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(false));
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* fpll = placed(CDB_ATOM_WOLMERKV_FRACTIONAL_PLL_ENUM, PLL_VISITS_MIDDLE);
    // The count is taken before the visit so that only errors raised by it matter.
    const std::size_t errors = msg_test_count(MSG_TEST_INTERNAL_ERROR);
    fpll->accept(&calc);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), errors);
    // The util is registered all the same, with a null node, and the atom has no node in the
    // store. The non-fractional PLL is stricter: there a missing template is fatal.
    ASSERT_EQ(device()->get_num_utils(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL_ENUM), 1);
    EXPECT_EQ(device()->get_util(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL_ENUM, 0)->get_dtm_timing_node(), nullptr);
    EXPECT_EQ(node_of(fpll), nullptr);
}

TEST_F(WolmerkvPllVisits, FractionalPllStateAndFeedbackCrossOver)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(true));
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* fpll = placed(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, PLL_VISITS_BOTTOM);
    // These four times yield setting 3 at index 6 and again at index 0. An index whose time is
    // missing falls back to 0, as with index 7 below.
    time(fpll, 15, 100);
    time(fpll, 12, 50);
    time(fpll, 11, 500);
    time(fpll, 20, 3000);
    // Mux 1 at 1 selects the feedback path through the I/O buffers, which is why the input and
    // output buffers are wired up next.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(fpll, 199, 1);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(fpll, 192, 0);
    CDB_ATOM_NODE* ibuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), fpll, in(5936));
    // Output 4516 feeds a register first, then an external-clock output block, whose 4439 feeds
    // the output buffer.
    CDB_TEST_NETLIST_BUILDER::connect(fpll, out(4516), m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM), in(7));
    CDB_ATOM_NODE* extclk = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_EXTCLK_OUTPUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::add_kind(extclk, CDB_ATOM_KIND_PLL_EXTCLK_OUTPUT);
    CDB_TEST_NETLIST_BUILDER::connect(fpll, out(4516), extclk, in(3311));
    CDB_ATOM_NODE* obuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_OBUF_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(extclk, out(4439), obuf, in(20));

    TIS_WOLMERKV_FRACTIONAL_PLL_UTIL state;
    // The state is read without a visit, so the ids found by walking the netlist can be checked
    // before any node exists.
    calc.set_fractional_pll_state(&state, fpll);
    EXPECT_EQ(state.get_eng_delay_chain_bit_setting(6), 3);
    EXPECT_EQ(state.get_eng_delay_chain_bit_setting(7), 0);  // time 10 is missing
    EXPECT_EQ(state.get_eng_delay_chain_bit_setting(0), 3);
    EXPECT_EQ(state.get_eng_delay_chain_bit_setting(1), 0);
    EXPECT_EQ(state.get_fbclk_mux_1(), 1);
    EXPECT_EQ(state.get_fbclk_mux_2(), 0);
    EXPECT_EQ(state.get_fbin_ibuf_atom_id(), ibuf->get_id());
    EXPECT_EQ(state.get_fbout_obuf_atom_id(), obuf->get_id());
    // The buffer's id is known from the connection, but its timing node appears only once the
    // buffer has been visited. Until then the pointer is null, so the id is what a later step has
    // to go by.
    EXPECT_EQ(state.get_fb_fbin_dtm_timing_node(), nullptr);  // not visited yet
    // With no compensation input connected and no mimic setting, the result is the default, 1.
    EXPECT_EQ(state.get_compensation_clk_type(), 1);
    EXPECT_EQ(state.get_location_type(), TIS_WOLMERKV_FRACTIONAL_PLL_TOP_BOTTOM);

    fpll->accept(&calc);
    DTM_NODE* clone = node_of(fpll);
    ASSERT_NE(clone, nullptr);
    auto* util = dynamic_cast<TIS_WOLMERKV_FRACTIONAL_PLL_UTIL*>(
        device()->get_util(TIS_WOLMERKV_FRACTIONAL_PLL_UTIL_ENUM, 0));
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(util->get_dtm_timing_node(), clone);
    // The feedback tree is the child 170 of the util's own clone. It is neither the clone itself
    // nor the child of the template.
    EXPECT_EQ(util->get_fb_dtm_timing_node(), clone->get_node(static_cast<DTM_NODE_ENUM>(170)));
}

TEST_F(WolmerkvPllVisits, FractionalPllFallbacks)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(true));
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Without a routed compensation input the mimic setting decides: 3 to 5 regional.
    const struct
    {
        int mimic;  // -1: absent
        int expected;
    } rows[] = {{-1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 1}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.mimic);
        CDB_ATOM_NODE* fpll = placed(CDB_ATOM_WOLMERKV_FRACTIONAL_PLL_ENUM, PLL_VISITS_MIDDLE);
        if (r.mimic >= 0)
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(fpll, 3551, r.mimic);
        // A feedback output that drives no external-clock output block.
        CDB_TEST_NETLIST_BUILDER::connect(fpll, out(4516), m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM), in(7));
        TIS_WOLMERKV_FRACTIONAL_PLL_UTIL state;
        calc.set_fractional_pll_state(&state, fpll);
        EXPECT_EQ(state.get_compensation_clk_type(), r.expected);
        EXPECT_EQ(state.get_location_type(), TIS_WOLMERKV_FRACTIONAL_PLL_SIDE);
        // Neither the missing feedback input nor the feedback output that ends in a register is an
        // error. Both ids become -1 and the node pointer stays null.
        EXPECT_EQ(state.get_fbin_ibuf_atom_id(), -1);
        EXPECT_EQ(state.get_fbout_obuf_atom_id(), -1);
        EXPECT_EQ(state.get_fb_fbout_dtm_timing_node(), nullptr);
    }
}

TEST_F(WolmerkvPllVisits, CompensationByCompensateClock)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(false));
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        int clock, global_type;
        int expected;  // -1: fatal
    } rows[] = {{0, 4, 1}, {3, 5, 2}, {9, 9, 2}, {1, 7, 3}, {2, 10, 0}, {10, 0, 1}, {11, 0, 2}, {12, 0, 3},
                {13, 0, -1}, {16, 0, -1}, {17, 0, 0}, {30, 4, 0}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::to_string(r.clock) + " / " + std::to_string(r.global_type));
        CDB_ATOM_NODE* pll = placed(CDB_ATOM_WOLMERKV_PLL_ENUM, PLL_VISITS_MIDDLE);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, r.clock);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, r.global_type);
        TIS_WOLMERKV_PLL_UTIL util;
        // 13 and 16 ask for external-clock compensation, which is refused outright instead of
        // being mapped to a default.
        if (r.expected < 0)
        {
            EXPECT_FATAL_INTERNAL_ERROR(calc.set_pll_compensation_type_and_is_corner_pll(&util, pll),
                                        "EXTCLK compensation is not supported in WolmerkV", "TIS");
            continue;
        }
        calc.set_pll_compensation_type_and_is_corner_pll(&util, pll);
        EXPECT_EQ(static_cast<int>(util.get_compensation_type()), r.expected);
        EXPECT_FALSE(util.get_is_corner_pll());
    }

    // Another global type: the clock buffers behind the compensating output decide.
    const struct
    {
        std::vector<int> buffers;  // CGA enum 41 of each clock buffer; -1: a register
        int expected;
    } walks[] = {{{2, 1}, 1}, {{2, 4}, 2}, {{-1}, 1}, {{}, 1}, {{0, 3, 6, 2}, 2}};
    for (const auto& w : walks)
    {
        CDB_ATOM_NODE* pll = placed(CDB_ATOM_WOLMERKV_PLL_ENUM, PLL_VISITS_CORNER);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 1);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, 2);
        // The compensate clock is 1, so the search starts from output 1. The terminal has to exist
        // with that index even in the row without sinks, or the visit would stop with the error
        // checked at the end of this test.
        CDB_TEST_NETLIST_BUILDER::add_oterm(pll, out(22), 1);
        for (int clock_type : w.buffers)
        {
            CDB_ATOM_NODE* sink = m_netlist.add_atom(clock_type < 0 ? CDB_ATOM_WOLMERKV_FF_ENUM
                                                                    : CDB_ATOM_WOLMERKV_CLKBUF_ENUM);
            if (clock_type >= 0)
            {
                // Besides its atom type a clock buffer needs this kind, and only then is its clock
                // type set. The register gets neither.
                CDB_TEST_NETLIST_BUILDER::add_kind(sink, CDB_ATOM_KIND_CLKBUF);
                CDB_TEST_NETLIST_BUILDER::set_enum_setting(sink, 41, clock_type);
            }
            CDB_TEST_NETLIST_BUILDER::connect(pll->get_output_term_by_type(out(22), 1),
                                              CDB_TEST_NETLIST_BUILDER::add_iterm(sink, in(71)));
        }
        TIS_WOLMERKV_PLL_UTIL util;
        calc.set_pll_compensation_type_and_is_corner_pll(&util, pll);
        EXPECT_EQ(static_cast<int>(util.get_compensation_type()), w.expected);
        // These PLLs were placed at location 0, so the flag is set. In the first table, with the
        // PLL in the middle, it is not.
        EXPECT_TRUE(util.get_is_corner_pll());
    }
    CDB_ATOM_NODE* open = placed(CDB_ATOM_WOLMERKV_PLL_ENUM, PLL_VISITS_MIDDLE);
    // Clock 4 again sends the search to the netlist, because of global type 2, but this PLL has no
    // output 4 to start from.
    CDB_TEST_NETLIST_BUILDER::set_attribute(open, CUT_ATTR_PLL_COMPENSATE_CLOCK, 4);
    CDB_TEST_NETLIST_BUILDER::set_attribute(open, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, 2);
    TIS_WOLMERKV_PLL_UTIL util;
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_pll_compensation_type_and_is_corner_pll(&util, open),
                                "Compensating clk is unconnected", "TIS");
}

TEST_F(WolmerkvPllVisits, CascadeDepthsPerClockOutput)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(false));
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_NUM_OF_CLK, 4);
    // Counters 11 and 12 take their input from the counter before them, which chains 12 to 11 and
    // 11 to 10. Counter 10 is not cascaded and ends the chain.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_counter_use_casc_in_key(11), 1);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_counter_use_casc_in_key(12), 1);
    const int counters[] = {12, -1, 10, 11};
    for (int i = 0; i < 4; ++i)
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_clk_counter_key(22, i), counters[i]);
    TIS_WOLMERKV_PLL_UTIL util;
    calc.set_pll_cascade_counters(&util, pll);
    // Depth follows the counter and not the output's position: output 0 uses counter 12 and has
    // two counters ahead of it, output 3 uses 11 and has one, output 2 uses 10 and has none. The
    // -1 on output 1 means no counter and counts as 0, as do the outputs beyond the fourth.
    const short expected[] = {2, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(util.get_num_extra_casc_counters(i), expected[i]) << i;

    // -1 is accepted as unused, but 20 is outside the known output counters and is refused.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_clk_counter_key(22, 1), 20);
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_pll_cascade_counters(&util, pll), "Unknown output counter type", "TIS");
    // The number of outputs is checked before any depth is written. The fresh util proves it,
    // still holding ten zeros after the error, and the bad counter left on output 1 is not
    // reached.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_NUM_OF_CLK, 11);
    TIS_WOLMERKV_PLL_UTIL untouched;
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_pll_cascade_counters(&untouched, pll), "PLL has more than 10 clock outputs",
                                "TIS");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(untouched.get_num_extra_casc_counters(i), 0);
}

// The template by block type, a reused util, and the jitter on each connected reference clock.
TEST_F(WolmerkvPllVisits, NonFractionalPllTemplateAndJitter)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(false));
    TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // The lambda gives each PLL three reference clock inputs, of which 0 and 2 are driven and 1 is
    // present without a driver. That gap lets the test see that jitter is set per connected input
    // and not for a plain run of indexes.
    auto pll_of = [&](int pll_type, int period) {
        CDB_ATOM_NODE* pll = placed(CDB_ATOM_WOLMERKV_PLL_ENUM, PLL_VISITS_MIDDLE);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, pll_type);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 10);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_NUM_OF_INCLK, 3);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_counter_total_count_key(20), 10);
        // A period of 0 means the attribute is not set at all, which is the case without jitter
        // further down.
        if (period > 0)
            CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, period);
        CDB_TEST_NETLIST_BUILDER::connect(m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM), out(114), pll, in(7));
        CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(7), 1);
        CDB_ATOM_NODE* second_clock = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
        CDB_TEST_NETLIST_BUILDER::connect(CDB_TEST_NETLIST_BUILDER::add_oterm(second_clock, out(114)),
                                          CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(7), 2));
        calc.visit_atom_wolmerkv_style_pll(pll);
        return pll;
    };
    // The symmetry is checked once here for all callers: rise and fall are equal and the minimum
    // values are their negatives. If nothing is found, the caller's value is left as it was.
    auto jitter = [&](const CDB_ATOM_NODE* pll, int literal, int* value) {
        int rise = 0, fall = 0, min_rise = 0, min_fall = 0;
        const bool found = m_store.get_uncertainty_by_gid(static_cast<unsigned>(pll->get_id()), in(7), 0,
                                                          static_cast<unsigned short>(literal),
                                                          static_cast<tis_delay_adder_types>(3), &rise, &fall,
                                                          &min_rise, &min_fall);
        if (found)
        {
            EXPECT_EQ(fall, rise);
            EXPECT_EQ(min_rise, -rise);
            EXPECT_EQ(min_fall, -rise);
            *value = rise;
        }
        return found;
    };
    // Type 1 (block type 2) -> node 24/28; type 0 (block type 1) -> 24/27.
    CDB_ATOM_NODE* first = pll_of(1, 1000);
    CDB_ATOM_NODE* reused = pll_of(1, 1000);
    CDB_ATOM_NODE* other = pll_of(0, 0);
    ASSERT_NE(node_of(first), nullptr);
    EXPECT_EQ(node_of(reused), node_of(first));
    // The clone's link leads back to the template it was made from, which tells 24/28 from 24/27
    // even though both hold the same values.
    EXPECT_EQ(node_of(first)->get_link(), root->get_node(static_cast<DTM_NODE_ENUM>(24), static_cast<DTM_NODE_ENUM>(28)));
    EXPECT_EQ(node_of(other)->get_link(), root->get_node(static_cast<DTM_NODE_ENUM>(24), static_cast<DTM_NODE_ENUM>(27)));
    EXPECT_EQ(device()->get_num_utils(TIS_WOLMERKV_PLL_UTIL_ENUM), 2);

    // d = 10, f = 1000 MHz: j = ((7.675 - 0.13 + 35.945) * 1.3 + 15) / 2 = 35.77 -> 35.
    for (const CDB_ATOM_NODE* pll : {first, reused})
    {
        int value = 0;
        EXPECT_TRUE(jitter(pll, 0, &value));
        EXPECT_EQ(value, 35);
        EXPECT_FALSE(jitter(pll, 1, &value));  // not connected
        EXPECT_TRUE(jitter(pll, 2, &value));
    }
    // Without a VCO period no jitter is set.
    int value = 0;
    EXPECT_FALSE(jitter(other, 0, &value));
    auto* util = dynamic_cast<TIS_WOLMERKV_PLL_UTIL*>(device()->get_util(TIS_WOLMERKV_PLL_UTIL_ENUM, 0));
    ASSERT_NE(util, nullptr);
    // As with the fractional PLL, the feedback values are read from the child 170 of the clone.
    EXPECT_EQ(util->get_fb_dtm_timing_node(), node_of(first)->get_node(static_cast<DTM_NODE_ENUM>(170)));
    EXPECT_EQ(static_cast<int>(util->get_compensation_type()), 1);
}

TEST_F(WolmerkvPllVisits, MissingNonFractionalTemplateIsFatal)
{
    DTM_TEST_TREE_BUILDER tree;
    // Node 24 exists but has no child for this block type. The parent is not accepted in its
    // place.
    tree.at({24}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 3);
    std::unique_ptr<DTM_NODE> root(tree.take());
    TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, 0);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 10);
    EXPECT_FATAL_INTERNAL_ERROR(calc.visit_atom_wolmerkv_style_pll(pll), "Can't find the PLL timing node", "TIS");
}

// The user's board delay of an external-feedback PLL is stored whatever its size; one above the
// model's limit (value 503 under 24, 27) is warned with the limit in whole nanoseconds.
TEST_F(WolmerkvPllVisits, ExternalFeedbackBoardDelay)
{
    PLL_VISITS_BOARD_PROVIDER provider;
    // This replaces the provider registered by the fixture, which returns null; the input and
    // external-clock delays checked below come from the fixed board values.
    tis_register_pll_info_provider(&provider);
    DTM_TEST_TREE_BUILDER tree;
    // This tree holds nothing except the limit, since the step is called directly and needs no
    // template.
    tree.at({}).value(503, {24, 27}, 2500);
    std::unique_ptr<DTM_NODE> root(tree.take());
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        const char* board;
        int delay;
        bool warned;
    } rows[] = {{"3 ns", 3000, true}, {"2.5 ns", 2500, false}, {"100 ps", 100, false}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.board);
        // Each row assigns to the same pad name, so the assignments are cleared first; otherwise
        // the delay of an earlier row would still be there.
        acf_test_reset();
        acf_test_set_project_open(true);
        acf_test_add_assignment(239, "fb_pad", r.board);
        CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_bit(pll, 20);  // external feedback
        CDB_ATOM_NODE* pad = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM, "fb_pad");
        CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
        CDB_ATOM_NODE* ibuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
        CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
        // The board delay is assigned to the pad, and the PLL sees only its input 57. The lookup
        // has to walk back through the input buffer to the pad and use its name.
        CDB_TEST_NETLIST_BUILDER::connect(pad, out(1), ibuf, in(10));
        CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), pll, in(57));
        TIS_WOLMERKV_PLL_UTIL util;
        // The mode must be external feedback before the call; the end of this test shows the error
        // otherwise.
        util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(3));
        // A leftover id is planted here. It must come back as -1, since in this mode the feedback
        // is described by delays and not by buffer atoms.
        util.set_fbin_ibuf_atom_id(7);
        // Counting by message number, from before the call, keeps the rows independent of each
        // other and of other warnings.
        const std::size_t warnings = msg_test_count(MSG_TEST_WARNING, 337000);
        calc.set_pll_extfbk_param(&util, pll);
        EXPECT_EQ(util.get_board_delay(), r.delay);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337000), warnings + (r.warned ? 1 : 0));
        EXPECT_EQ(util.get_fbin_ibuf_atom_id(), -1);
        EXPECT_EQ(util.get_fbout_obuf_atom_id(), -1);
        EXPECT_NE(util.get_fbin_delay(), DTM_ILLEGAL_DELAY);
        EXPECT_NE(util.get_extclk_delay(), DTM_ILLEGAL_DELAY);
        if (r.warned)
        {
            const auto messages = msg_test_get_messages();
            // 2500 ps appears as 2 ns because whole nanoseconds are cut off and not rounded. The
            // check also needs the warning to be the last message of the step.
            EXPECT_NE(messages.back().text.find("larger than 2 ns"), std::string::npos) << messages.back().text;
        }
    }
    acf_test_reset();
    TIS_WOLMERKV_PLL_UTIL normal;
    normal.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(1));
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_pll_extfbk_param(&normal, m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_ENUM)),
                                "Must be in External feedback mode", "TIS");
}

// The compensation clock from the routing behind input 3310: the first global (495) or regional
// (494) element decides; a terminal element or a dead end falls back to the mimic setting.
TEST_F(WolmerkvPllVisits, FractionalCompensationClockWalk)
{
    std::unique_ptr<DTM_NODE> root(pll_visits_model(true));
    PLL_VISITS_TEST_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        const char* name;
        std::vector<int> chain;  // element types from the driver backwards; a negative type is a terminal
        int mimic;               // -1: absent
        int expected;
    } rows[] = {
        {"global driver", {495}, 3, 1},
        {"regional behind a wire", {100, 494}, -1, 2},
        {"global behind two wires", {100, 101, 495}, 4, 1},
        {"terminal first", {100, -102, 494}, 4, 2},
        {"terminal without mimic", {100, -102, 495}, -1, 1},
        {"dead end", {100}, 6, 1},
    };
    // The counter runs on across the rows, so no two routing elements in this test share an id,
    // although each row builds its own routing.
    unsigned gid = 1;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        CDB_TEST_RE_NETLIST_BUILDER routing;
        CDB_ATOM_NODE* fpll = placed(CDB_ATOM_WOLMERKV_FRACTIONAL_PLL_ENUM, PLL_VISITS_MIDDLE);
        if (r.mimic >= 0)
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(fpll, 3551, r.mimic);
        CDB_ATOM_ITERM* compensation = CDB_TEST_NETLIST_BUILDER::add_iterm(fpll, in(3310));
        routing.add_node(gid++, re(90), fpll);
        // The sink is the routing element at the PLL's input and is marked as a terminal. The walk
        // starts from the far side of its connection, so this mark does not end it.
        CDB_RE_NODE* sink = routing.add_node(gid++, re(91), nullptr, true);
        // Elements from the PLL's side backwards: each drives the one before it.
        std::vector<CDB_RE_NODE*> elements;
        for (int type : r.chain)
            elements.push_back(routing.add_node(gid++, re(type < 0 ? -type : type), nullptr, type < 0));
        for (std::size_t i = 0; i < elements.size(); ++i)
        {
            CDB_RE_OBJECT* output = routing.add_single_output(elements[i], out(1));
            // Element 0 drives the PLL's input and its connection also carries the netlist
            // terminal, which links the routing to input 3310. The later elements drive the one
            // before them, so going up the chain means going back from the PLL towards the source.
            if (i == 0)
                routing.connect(output, sink, in(3310), 0, compensation);
            else
                routing.connect(output, elements[i - 1], in(2));
        }
        TIS_WOLMERKV_FRACTIONAL_PLL_UTIL state;
        calc.set_fractional_pll_state(&state, fpll);
        EXPECT_EQ(state.get_compensation_clk_type(), r.expected);
    }
}
