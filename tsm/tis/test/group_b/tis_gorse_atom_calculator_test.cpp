// Group-B atom calculator: the full and default visit flows on control blocks, the clock buffer
// and clock select styles, the fallback for unsupported atoms, and the gathered messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_util.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"

namespace
{
DTM_NODE_ENUM gorse_atom_calculator_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// The using declarations republish the constructors and three members, so a test can put messages
// into the lists and look at the PLL util without going through atoms.
class GORSE_ATOM_CALCULATOR_CALCULATOR : public TIS_GORSE_ATOM_CALCULATOR
{
public:
    using TIS_GORSE_ATOM_CALCULATOR::TIS_GORSE_ATOM_CALCULATOR;
    using TIS_GORSE_ATOM_CALCULATOR::m_fastest_slow_pll_util;
    using TIS_GORSE_ATOM_CALCULATOR::m_input_transition_time_messages;
    using TIS_GORSE_ATOM_CALCULATOR::m_output_pin_load_messages;
};

// A pending message that counts its deletions.
class COUNTED_MSG : public MSG_I
{
public:
    // The counter belongs to the test and has to outlive the message, since the destructor writes
    // to it.
    explicit COUNTED_MSG(int* deleted) : m_deleted(deleted) {}
    ~COUNTED_MSG() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Places on a 10 x 10 grid: location index i is PLACES[i].
constexpr int GORSE_ATOM_CALCULATOR_PLACES[][2] = {{0, 5}, {5, 9}, {5, 5}, {0, 0}, {9, 3}};
// These constants index the table above, so the two must be kept in the same order. On a 10 x 10
// grid the outermost coordinates are 0 and 9: place 1 at (5, 9) is on the top edge, place 4 at (9,
// 3) on the right.
constexpr int LEFT_EDGE = 0;
constexpr int TOP_EDGE = 1;
constexpr int INTERIOR = 2;
// The corner (0, 0) lies on two edges at once; the clock buffer test expects side 46 for it, the
// same as for the left edge.
constexpr int CORNER = 3;
constexpr int RIGHT_EDGE = 4;

// The control blocks' nodes, each with a MIN subtree, and the clock nodes: the plain clock
// buffer, its variants (90, 46) and (92, 46), the plain clock select and its variant for side
// 47, and the clock uncertainties below the buffer.
DTM_NODE* model_root()
{
    DTM_TEST_TREE_BUILDER tree;
    // The delays carry the block's number: block 23 gets 123 in the main node and 73 in its MIN
    // subtree. The subtree matters, as the JTAG visit, for one, stops with an internal error
    // without it.
    for (int block : {23, 168, 95, 203, 204, 83, 31, 206, 111, 160})
    {
        tree.at({block}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 100 + block);
        tree.at({block, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 50 + block);
    }
    // Both variants exist for side 46 alone. Clock kind 89 and side 47 are absent below the
    // buffer, which the fallback case for the top edge relies on.
    for (int kind : {90, 92})
    {
        tree.at({111, kind, 46}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, kind);
        tree.at({111, kind, 46, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, kind);
    }
    tree.at({160, 47}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 47);
    tree.at({160, 47, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 47);
    tree.at({111, 216, 61});
    tree.at({111, 216, 60});
    tree.at({111, 216, 170, 61});
    tree.at({111, 216, 170, 60});
    // The uncertainties are values at the root, keyed by the nodes they belong to. The four
    // numbers differ, so expect_uncertainty can tell 11 for rise and 12 for fall from 13 and 14,
    // their MIN counterparts.
    tree.at({}).value(965, {111, 216, 61}, 11).value(965, {111, 216, 60}, 12);
    tree.at({}).value(965, {111, 216, 170, 61}, 13).value(965, {111, 216, 170, 60}, 14);
    return tree.take();
}

class GorseAtomCalculator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        set_family(55);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        m_store.set_device(new TIS_GORSE_DEVICE(4));
    }
    void TearDown() override
    {
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // Replaces the current device, the die and the empty model root, but not the store's registry:
    // a test that switches family and counts utils from zero also has to give m_store a new
    // TIS_GORSE_DEVICE.
    void set_family(int family)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.create_die_info();
        dmgr_test_set_current_device(b.build());
        DYGR_TEST_DIE_BUILDER die;
        // Locations get their index from the order of these calls, which is what lets placed()
        // name a place by its row in the table.
        for (const auto& place : GORSE_ATOM_CALCULATOR_PLACES)
            die.add_location(place[0], place[1], 0);
        die.set_grid(10, 10);
        std::string error;
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
    }

    TIS_GORSE_DEVICE* device() { return dynamic_cast<TIS_GORSE_DEVICE*>(m_store.get_device()); }
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    // Gives the atom what a clock visit reads: a location, from which the side is worked out, and
    // an output term on port 22, without which a clock buffer's visit fails over its uncertainty.
    CDB_ATOM_NODE* placed(CDB_ATOM_TYPE type, int place)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(type);
        CDB_TEST_NETLIST_BUILDER::set_location(atom, place, static_cast<DEV_ELEMENT_ENUM>(523));
        CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(22));
        return atom;
    }
    void expect_uncertainty(const CDB_ATOM_NODE* atom)
    {
        int rise = 0, fall = 0, min_rise = 0, min_fall = 0;
        // A missing entry ends the check here; otherwise the initial zeros would be compared and
        // blur the cause.
        ASSERT_TRUE(m_store.get_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()),
                                                   static_cast<DB_OUTPUT_PORT_TYPE>(22), 0, 0,
                                                   static_cast<tis_delay_adder_types>(3), &rise, &fall, &min_rise,
                                                   &min_fall));
        EXPECT_EQ(rise, 11);
        EXPECT_EQ(fall, 12);
        EXPECT_EQ(min_rise, 13);
        EXPECT_EQ(min_fall, 14);
    }

    TIS_MANAGER_IMPL m_store{0};
    // The netlist keeps family 55 even when a test switches the device with set_family.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(55)};
};
}  // namespace

TEST_F(GorseAtomCalculator, ControlBlocksShareTheFirstAtomsClone)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        // The first atom of a row creates the util and its node, and the others must find them,
        // whichever family's type they have. Kinds with a single atom type list it twice, which
        // still gives a second atom to share with.
        std::vector<CDB_ATOM_TYPE> atoms;
        TIS_GORSE_UTIL_TYPE type;
        int block;
    } cases[] = {
        {{CDB_ATOM_GORSE_JTAG_ENUM, CDB_ATOM_GGX_JTAG_ENUM, CDB_ATOM_MARBECK_JTAG_ENUM, CDB_ATOM_BFX_JTAG_ENUM},
         TIS_GORSE_JTAG_UTIL_ENUM, 23},
        {{CDB_ATOM_GORSE_CRCBLOCK_ENUM, CDB_ATOM_GGX_CRCBLOCK_ENUM}, TIS_GORSE_CRC_UTIL_ENUM, 168},
        {{CDB_ATOM_GORSE_RUBLOCK_ENUM, CDB_ATOM_GGX_RUBLOCK_ENUM}, TIS_GORSE_RU_UTIL_ENUM, 95},
        {{CDB_ATOM_GORSE_TSDBLOCK_ENUM, CDB_ATOM_GGX_TSDBLOCK_ENUM, CDB_ATOM_BFX_TSDBLOCK_ENUM},
         TIS_GORSE_TSD_UTIL_ENUM, 203},
        {{CDB_ATOM_GORSE_BIAS_BLOCK_ENUM, CDB_ATOM_GORSE_BIAS_BLOCK_ENUM}, TIS_GORSE_BIASGEN_UTIL_ENUM, 204},
        {{CDB_ATOM_GORSE_TERMINATION_ENUM, CDB_ATOM_GGX_TERMINATION_ENUM, CDB_ATOM_MARBECK_TERMINATION_ENUM,
          CDB_ATOM_BFX_TERMINATION_ENUM},
         TIS_GORSE_TERMINATION_UTIL_ENUM, 83},
        {{CDB_ATOM_MARBECK_CONTROLLER_ENUM, CDB_ATOM_MARBECK_CONTROLLER_ENUM}, TIS_MARBECK_CONTROLLER_UTIL_ENUM, 31},
        {{CDB_ATOM_HULM_OSCILLATOR_ENUM, CDB_ATOM_HULM_OSCILLATOR_ENUM}, TIS_MARBECK_OSCILLATOR_UTIL_ENUM, 206},
    };
    std::vector<DTM_NODE*> clones;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        std::vector<CDB_ATOM_NODE*> atoms;
        for (CDB_ATOM_TYPE type : c.atoms)
        {
            atoms.push_back(m_netlist.add_atom(type));
            atoms.back()->accept(&calc);
        }
        ASSERT_EQ(device()->get_num_utils(c.type), 1);
        TIS_UTIL* util = device()->get_util(c.type, 0);
        DTM_NODE* clone = node_of(atoms.front());
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(util->get_dtm_timing_node(), clone);
        // The atoms share a clone and not the model's own node, but the clone's link still leads
        // back to that node.
        EXPECT_NE(clone, root->get_node(gorse_atom_calculator_ne(c.block)));
        EXPECT_EQ(clone->get_link(), root->get_node(gorse_atom_calculator_ne(c.block)));
        for (CDB_ATOM_NODE* atom : atoms)
            EXPECT_EQ(node_of(atom), clone);
        clones.push_back(clone);
    }
    // Every kind has a node of its own: the controller's and the oscillator's differ.
    for (std::size_t i = 0; i < clones.size(); ++i)
        for (std::size_t j = i + 1; j < clones.size(); ++j)
            EXPECT_NE(clones[i], clones[j]);
}

TEST_F(GorseAtomCalculator, DefaultFlowBlocksWithoutANode)
{
    // Termination logic and the SPI block take whatever the model has for enum 0: no node.
    std::unique_ptr<DTM_NODE> root(model_root());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* logic[] = {m_netlist.add_atom(CDB_ATOM_GORSE_TERMINATION_LOGIC_ENUM),
                              m_netlist.add_atom(CDB_ATOM_MARBECK_TERMINATION_LOGIC_ENUM)};
    CDB_ATOM_NODE* spi[] = {m_netlist.add_atom(CDB_ATOM_GGX_SPIBLOCK_ENUM), m_netlist.add_atom(CDB_ATOM_BFX_SPIBLOCK_ENUM)};
    for (CDB_ATOM_NODE* atom : {logic[0], logic[1], spi[0], spi[1]})
        atom->accept(&calc);
    // The util is registered all the same, with a null node, and the second atom of each pair
    // finds it: two utils stand for four atoms.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_TERMINATION_LOGIC_UTIL_ENUM), 1);
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_SPIBLOCK_UTIL_ENUM), 1);
    EXPECT_EQ(device()->get_util(TIS_GORSE_TERMINATION_LOGIC_UTIL_ENUM, 0)->get_dtm_timing_node(), nullptr);
    EXPECT_EQ(device()->get_util(TIS_GORSE_SPIBLOCK_UTIL_ENUM, 0)->get_dtm_timing_node(), nullptr);
    for (CDB_ATOM_NODE* atom : {logic[0], logic[1], spi[0], spi[1]})
        EXPECT_EQ(node_of(atom), nullptr);
    EXPECT_GE(device()->get_util(TIS_GORSE_SPIBLOCK_UTIL_ENUM, 0)->get_index(), 0);
}

// Atoms of types without a visit are refused with one error per type; the transceiver blocks
// that the family handles as unsupported ones are not.
TEST_F(GorseAtomCalculator, UnsupportedAtomsGetAGenericUtilEach)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Debug level 2 makes the default visitor's trace lines appear. The list is then cleared to
    // leave just the messages of the visits below.
    msg_test_set_debug_level(2);
    msg_test_clear_messages();
    const CDB_ATOM_TYPE types[] = {static_cast<CDB_ATOM_TYPE>(1), CDB_ATOM_WOLMERKV_MAC_ENUM,
                                   CDB_ATOM_GGX_HSSI_CALIBRATION_BLOCK_ENUM, CDB_ATOM_GGX_HSSI_REFCLK_DIVIDER_ENUM,
                                   CDB_ATOM_GGX_HSSI_CLOCK_DIVIDER_ENUM, CDB_ATOM_GGX_HSSI_CLOCK_DIVIDER_ENUM};
    for (CDB_ATOM_TYPE type : types)
        m_netlist.add_atom(type)->accept(&calc);
    // A second atom of a type already reported adds a util, a trace line and an unknown atom, but
    // no further error. That gives 7 utils, 3 unknown atoms and 2 errors.
    m_netlist.add_atom(CDB_ATOM_WOLMERKV_MAC_ENUM)->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_GENERIC_UTIL_ENUM), 7);
    EXPECT_EQ(calc.get_unknown_atom_count(), 3);
    std::vector<std::string> errors;
    for (const auto& m : msg_test_get_messages())
        if (m.kind == MSG_TEST_ERROR)
            errors.push_back(m.text);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("of type CDB_ATOM_WOLMERKV_MAC has no timing model in device family"), std::string::npos)
        << errors[1];
    for (int i = 0; i < 6; ++i)
    {
        const TIS_UTIL* util = device()->get_util(TIS_GORSE_GENERIC_UTIL_ENUM, i);
        ASSERT_NE(util, nullptr) << i;
        // typeid compares the object's dynamic type: the fallback util has to be a plain TIS_UTIL,
        // not a class derived from it.
        EXPECT_EQ(typeid(*util), typeid(TIS_UTIL)) << i;
    }
    std::vector<std::string> traces;
    for (const auto& m : msg_test_get_messages())
        if (m.kind == MSG_TEST_DEBUG)
            traces.push_back(m.text);
    ASSERT_EQ(traces.size(), 7u);
    // The lines come one per atom, in visiting order. A type without a known name is printed with
    // its number, as in CDB_ATOM_TYPE(1).
    EXPECT_EQ(traces[0], "Warning: TIS Default Visitor is used for unsupported block CDB_ATOM_TYPE(1)");
    EXPECT_EQ(traces[3], "Warning: TIS Default Visitor is used for unsupported block CDB_ATOM_GGX_HSSI_REFCLK_DIVIDER");
}

TEST_F(GorseAtomCalculator, FlowFailuresAreInternalErrors)
{
    DTM_TEST_TREE_BUILDER tree;
    tree.at({23});  // a JTAG node without its MIN subtree
    std::unique_ptr<DTM_NODE> root(tree.take());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_GORSE_JTAG_ENUM)->accept(&calc),
                                "Can't find the JTAG MIN timing tree", "TIS");
    // This tree holds node 23 alone, so the lookup for the termination block already fails on the
    // main node, before a MIN subtree is asked for.
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_GORSE_TERMINATION_ENUM)->accept(&calc),
                                "Can't find the OCT timing node", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.visit_atom_gorse_style_jtag(nullptr),
                                "(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)", "TIS");
    // The SPI block needs no timing node, so its visit gets as far as the registry lookup and
    // fails there; a type that needs a node absent from this tree would stop earlier.
    TIS_MANAGER_IMPL without_device(0);
    without_device.set_timing_model(static_cast<dat_timing_models>(0));
    GORSE_ATOM_CALCULATOR_CALCULATOR lost(root.get(), &without_device, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_GORSE_SPIBLOCK_ENUM)->accept(&lost),
                                "Can't find TIS_GORSE_DEVICE", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_GORSE_LCELL_COMB_ENUM)->accept(&calc),
                                "Can't find the LCELL_COMB timing node", "TIS");
    // Without a store of timing model 2 there is no second PLL util.
    EXPECT_EQ(calc.m_fastest_slow_pll_util, nullptr);
}

TEST_F(GorseAtomCalculator, PostingTheGatheredMessages)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    // Declared outside the inner block because the calculator's destructor, which runs at the
    // block's end, deletes messages that still write to the counter.
    int deleted = 0;
    {
        GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
        calc.post_all_messages();
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 0u);

        for (int i = 0; i < 3; ++i)
            calc.m_output_pin_load_messages.push_back(tis_create_output_pin_load_ignored_on_pin_msg("pin"));
        calc.post_all_messages();
        // Three pending messages become one summary warning, 337001, and three info messages,
        // 337002. The other list is empty, so its summary 337003 does not appear.
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337001), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337003), 0u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INFO, 337002), 3u);
        bool counted = false;
        // rfind with position 0 matches only at the start of the text, so this checks the number
        // in the summary's opening words.
        for (const auto& m : msg_test_get_messages())
            counted = counted || (m.id == 337001 && m.text.rfind("Following 3 output pins", 0) == 0);
        EXPECT_TRUE(counted);
        EXPECT_TRUE(calc.m_output_pin_load_messages.empty());
        // Posting empties the list, so a repeated call adds no second summary.
        calc.post_all_messages();
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337001), 1u);

        // A suppressed summary still takes the pending messages and frees them.
        msg_test_suppress_id(337003);
        // The list takes over the message: nothing in the test deletes it, and the counter shows
        // that the calculator does.
        calc.m_input_transition_time_messages.push_back(new COUNTED_MSG(&deleted));
        calc.m_input_transition_time_messages.push_back(new COUNTED_MSG(&deleted));
        calc.post_all_messages();
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337003), 0u);
        EXPECT_TRUE(calc.m_input_transition_time_messages.empty());
        msg_test_clear_suppressions();

        // Destroyed before posting: the pending messages are deleted unposted.
        calc.m_output_pin_load_messages.push_back(new COUNTED_MSG(&deleted));
        calc.m_input_transition_time_messages.push_back(new COUNTED_MSG(&deleted));
    }
    // Two deleted on posting and two by the destructor make 4. The single warning left in the
    // whole test is the first summary.
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 1u);
}

TEST_F(GorseAtomCalculator, GgxClockBuffersByClockKindAndSide)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        int place;
        // The setting picks the clock kind: 2 and 4 give 90, 3 gives 92 and 1 gives 89, while 5, 6
        // or an absent setting lead to the plain node.
        int setting;  // -1: absent
        // Kind and side are what the util records. Both are 0 when the plain node is used, even
        // for the top edge case, whose lookup started with (89, 47).
        int clock_kind;
        int side;
        std::vector<int> node;  // below the root
    } cases[] = {
        {LEFT_EDGE, 2, 90, 46, {111, 90, 46}},
        {CORNER, 4, 90, 46, {111, 90, 46}},
        {RIGHT_EDGE, 3, 92, 46, {111, 92, 46}},
        {LEFT_EDGE, 5, 0, 0, {111}},
        {INTERIOR, -1, 0, 0, {111}},
        {TOP_EDGE, 1, 0, 0, {111}},  // no variant (89, 47): the plain node
        {INTERIOR, 6, 0, 0, {111}},
    };
    std::vector<CDB_ATOM_NODE*> atoms;
    for (const auto& c : cases)
    {
        CDB_ATOM_NODE* atom = placed(CDB_ATOM_GGX_CLKBUF_ENUM, c.place);
        if (c.setting >= 0)
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, CGA_ENUM_CLKBUF_CLOCK_TYPE, c.setting);
        atom->accept(&calc);
        atoms.push_back(atom);
    }
    // Seven atoms leave three utils: (90, 46) from the first two, (92, 46) from the right edge,
    // and the plain node shared by the other four.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_CLK_BUF_UTIL_ENUM), 3);
    for (std::size_t i = 0; i < atoms.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        DTM_NODE* model = root.get();
        for (int e : c.node)
            model = model->get_node(gorse_atom_calculator_ne(e));
        DTM_NODE* clone = node_of(atoms[i]);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->get_link(), model);
        for (int u = 0; u < device()->get_num_utils(TIS_GORSE_CLK_BUF_UTIL_ENUM); ++u)
        {
            auto* util = dynamic_cast<TIS_GORSE_CLK_BUF_UTIL*>(device()->get_util(TIS_GORSE_CLK_BUF_UTIL_ENUM, u));
            if (util->get_dtm_timing_node() != clone)
                continue;
            EXPECT_EQ(util->get_clock_type(), gorse_atom_calculator_ne(c.clock_kind));
            EXPECT_EQ(util->get_io_type(), gorse_atom_calculator_ne(c.side));
        }
        // Atoms that share a node still each need an uncertainty entry of their own, stored under
        // the atom's id.
        expect_uncertainty(atoms[i]);
    }

    CDB_ATOM_NODE* unknown = placed(CDB_ATOM_GGX_CLKBUF_ENUM, INTERIOR);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(unknown, CGA_ENUM_CLKBUF_CLOCK_TYPE, 7);
    EXPECT_FATAL_INTERNAL_ERROR(unknown->accept(&calc), "Unknown clock type of CGA_ENUM_CLKBUF_CLOCK_TYPE", "TIS");
    // This atom is added without placed(), so it has no output term, and the visit fails when it
    // comes to the uncertainty.
    CDB_ATOM_NODE* without_output = m_netlist.add_atom(CDB_ATOM_GORSE_CLKBUF_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(without_output->accept(&calc), "Oterm cannot be NULL for get_uncertainty_by_oterm()",
                                "TIS");
}

TEST_F(GorseAtomCalculator, ClockSelectsAndTheGorseStyle)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* top = placed(CDB_ATOM_GGX_CLKSELECT_ENUM, TOP_EDGE);
    CDB_ATOM_NODE* inside = placed(CDB_ATOM_GGX_CLKSELECT_ENUM, INTERIOR);
    CDB_ATOM_NODE* left = placed(CDB_ATOM_GGX_CLKSELECT_ENUM, LEFT_EDGE);  // no variant 46: plain, side 0
    for (CDB_ATOM_NODE* atom : {top, inside, left})
        atom->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_CLK_SELECT_UTIL_ENUM), 2);
    EXPECT_EQ(node_of(top)->get_link(), root->get_node(gorse_atom_calculator_ne(160), gorse_atom_calculator_ne(47)));
    EXPECT_EQ(node_of(inside)->get_link(), root->get_node(gorse_atom_calculator_ne(160)));
    EXPECT_EQ(node_of(left), node_of(inside));

    // The gorse style takes the plain nodes for every atom: one util each, one node each, but
    // an uncertainty entry per clock buffer.
    m_store.set_device(new TIS_GORSE_DEVICE(0));
    CDB_ATOM_NODE* buffers[] = {placed(CDB_ATOM_GORSE_CLKBUF_ENUM, LEFT_EDGE), placed(CDB_ATOM_GORSE_CLKBUF_ENUM, TOP_EDGE)};
    // In the ggx style this setting on the left edge would select variant (90, 46); here it must
    // have no effect.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(buffers[0], CGA_ENUM_CLKBUF_CLOCK_TYPE, 2);
    CDB_ATOM_NODE* selects[] = {placed(CDB_ATOM_GORSE_CLKSELECT_ENUM, TOP_EDGE),
                                placed(CDB_ATOM_GORSE_CLKSELECT_ENUM, INTERIOR)};
    for (CDB_ATOM_NODE* atom : {buffers[0], buffers[1], selects[0], selects[1]})
        atom->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_CLK_BUF_UTIL_ENUM), 1);
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_CLK_SELECT_UTIL_ENUM), 1);
    EXPECT_EQ(node_of(buffers[1]), node_of(buffers[0]));
    EXPECT_EQ(node_of(selects[1]), node_of(selects[0]));
    for (CDB_ATOM_NODE* buffer : buffers)
        expect_uncertainty(buffer);
}

TEST_F(GorseAtomCalculator, BfxClockBlocksFollowTheDevicesFamily)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    const struct
    {
        int family;
        // Family 55 follows the gorse style, where both buffers share the plain node. Families 7
        // and 54 follow the ggx style, where setting 2 leads to (90, 46) and setting 3 to (92,
        // 46), hence two utils.
        int buffers;  // utils after two buffers on the left edge with clock kinds 90 and 92
    } cases[] = {{55, 1}, {7, 2}, {54, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        // The family is set before the visits, as the style comes from the current device; the new
        // registry then starts the count at zero for this case.
        set_family(c.family);
        m_store.set_device(new TIS_GORSE_DEVICE(0));
        GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
        CDB_ATOM_NODE* a = placed(CDB_ATOM_BFX_CLKBUF_ENUM, LEFT_EDGE);
        CDB_ATOM_NODE* b = placed(CDB_ATOM_BFX_CLKBUF_ENUM, LEFT_EDGE);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(a, CGA_ENUM_CLKBUF_CLOCK_TYPE, 2);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(b, CGA_ENUM_CLKBUF_CLOCK_TYPE, 3);
        a->accept(&calc);
        b->accept(&calc);
        placed(CDB_ATOM_BFX_CLKSELECT_ENUM, TOP_EDGE)->accept(&calc);
        EXPECT_EQ(device()->get_num_utils(TIS_GORSE_CLK_BUF_UTIL_ENUM), c.buffers);
        EXPECT_EQ(device()->get_num_utils(TIS_GORSE_CLK_SELECT_UTIL_ENUM), 1);
    }
    // Family 45 has no style for these blocks, so both visits end in an internal error.
    set_family(45);
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(placed(CDB_ATOM_BFX_CLKBUF_ENUM, LEFT_EDGE)->accept(&calc), "Should not get here.",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(placed(CDB_ATOM_BFX_CLKSELECT_ENUM, LEFT_EDGE)->accept(&calc), "Should not get here.",
                                "TIS");
}

TEST_F(GorseAtomCalculator, HalfRateDriverAndResyncLoadQueries)
{
    std::unique_ptr<DTM_NODE> root(model_root());
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const auto data = static_cast<DB_INPUT_PORT_TYPE>(551);
    const auto regout = static_cast<DB_OUTPUT_PORT_TYPE>(510);
    CDB_ATOM_NODE* driver = m_netlist.add_atom(CDB_ATOM_GORSE_DDIO_OUT_ENUM);
    CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_GORSE_DDIO_OUT_ENUM);
    EXPECT_FALSE(calc.is_input_port_driven_by_half_rate_ddio_out(atom, data, 0));  // no term
    // The setting is read from the driving atom, not from the one asked about: with the term
    // connected, the answer stays false until setting 278 is on at the driver.
    CDB_TEST_NETLIST_BUILDER::connect(driver, static_cast<DB_OUTPUT_PORT_TYPE>(1), atom, data);
    EXPECT_FALSE(calc.is_input_port_driven_by_half_rate_ddio_out(atom, data, 0));  // no half-rate setting
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(driver, 278, true);
    EXPECT_TRUE(calc.is_input_port_driven_by_half_rate_ddio_out(atom, data, 0));
    EXPECT_FATAL_INTERNAL_ERROR(calc.is_input_port_driven_by_half_rate_ddio_out(nullptr, data, 0),
                                "CDB_ATOM_NODE cannot be NULL to check the input port", "TIS");

    CDB_ATOM_NODE* source = m_netlist.add_atom(CDB_ATOM_MARBECK_DDIO_IN_ENUM);
    // An output without loads is answered with false, so the query needs at least one resync
    // register and does not hold for an empty set.
    EXPECT_FALSE(calc.is_output_port_driving_resync_ff_only(source, regout, 0));
    CDB_ATOM_NODE* resync = m_netlist.add_atom(CDB_ATOM_GORSE_FF_ENUM);
    // Physical implementation 556 is what marks the register as a resync one; the register added
    // further down differs by lacking it.
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(resync, static_cast<DEV_PHYS_IMPL_ENUM>(556));
    CDB_TEST_NETLIST_BUILDER::connect(source, regout, resync, static_cast<DB_INPUT_PORT_TYPE>(20));
    EXPECT_TRUE(calc.is_output_port_driving_resync_ff_only(source, regout, 0));
    CDB_ATOM_NODE* other = m_netlist.add_atom(CDB_ATOM_GORSE_FF_ENUM);
    // A second source keeps the loads apart, as the first one already drives a resync register.
    CDB_ATOM_NODE* source2 = m_netlist.add_atom(CDB_ATOM_MARBECK_DDIO_IN_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(source2, regout, other, static_cast<DB_INPUT_PORT_TYPE>(20));
    EXPECT_FALSE(calc.is_output_port_driving_resync_ff_only(source2, regout, 0));
    EXPECT_FATAL_INTERNAL_ERROR(calc.is_output_port_driving_resync_ff_only(nullptr, regout, 0),
                                "CDB_ATOM_NODE cannot be NULL to check the input port", "TIS");
}

TEST_F(GorseAtomCalculator, DeduplicationReachesPastSixteenBitPositions)
{
    // 39,999 utils that equal nothing, then the JTAG util of a node: a JTAG atom finds the last.
    class NEVER_EQUAL : public TIS_UTIL
    {
    public:
        bool util_equals(const TIS_UTIL*) const override { return false; }
    };
    std::unique_ptr<DTM_NODE> root(model_root());
    auto* registry = new TIS_GORSE_DEVICE(0);
    m_store.set_device(registry);
    // The fillers take positions 0 to 39998, so the util to be found sits at 39999. That is beyond
    // 32767: held in a signed 16-bit index it would wrap to -25537, and the search could not reach
    // it.
    for (int i = 0; i < 39999; ++i)
        registry->add_util(TIS_GORSE_JTAG_UTIL_ENUM, new NEVER_EQUAL());
    // The node is registered under an id of its own, not the JTAG atom's, so the atom can get it
    // only through the util that is found.
    DTM_NODE* shared = new DTM_NODE(gorse_atom_calculator_ne(23));
    m_store.add_dtm_node(shared, 1000000, nullptr);
    registry->add_util(TIS_GORSE_JTAG_UTIL_ENUM, new TIS_GORSE_JTAG_UTIL(shared, 0));
    GORSE_ATOM_CALCULATOR_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* jtag = m_netlist.add_atom(CDB_ATOM_GGX_JTAG_ENUM);
    jtag->accept(&calc);
    // The count stays at 40000; an atom that found no match would have added a util and made it
    // 40001.
    EXPECT_EQ(registry->get_num_utils(TIS_GORSE_JTAG_UTIL_ENUM), 40000);
    EXPECT_EQ(node_of(jtag), shared);
}
