// Group-B embedded RAMs: the util's width list, cycle arcs and derived values, its words and
// dump, and the calculator's RAM state fill, queries and visit.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cut_attributes.h"
#include "cut_block_util.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_ec_util.h"
#include "tis_manager_impl.h"

namespace
{
using GORSE_EC = TIS_GORSE_EC_UTIL;

// Serves two kinds of key: base + i holds the i-th entry of a width list, and base + width tags
// the cycle arc of that width.
constexpr int EC_TAG_BASE = 0x10000;
// Lists and arcs are laid down for each of these pairs, so a calculation finds them whichever of
// the five it asks for.
constexpr int EC_PAIRS[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};

DTM_NODE_ENUM ec_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DTM_ENUM ec_de(int value)
{
    return static_cast<DTM_ENUM>(value);
}

// The simple-dual-port width list `widths` (count under condition 237 for every pair) and the
// cycle arcs of every width up to 144 at the node selected in `tree`: 898 -> 876 with delay
// 1000 + width, 898 -> 878 with 3000 + width and 898 -> 513 with 5000 + width.
void ec_width_list(DTM_TEST_TREE_BUILDER& tree, const std::vector<int>& widths)
{
    for (const auto& t : EC_PAIRS)
        tree.value(581, {237, t[0], t[1]}, static_cast<int>(widths.size()));
    // The entries carry no pair in their key, so all five pairs share them: {9, 18, 36} puts 9 at
    // 0x10000, 18 at 0x10001 and 36 at 0x10002.
    for (std::size_t i = 0; i < widths.size(); ++i)
        tree.value(581, {EC_TAG_BASE + static_cast<int>(i)}, widths[i]);
    // Arcs exist for unlisted widths too. A wrong choice of width then shows up as a readable
    // wrong delay instead of a missing arc: 1020 would mean that width 20 was used unrounded.
    for (int w = 0; w <= 144; ++w)
        for (const auto& t : EC_PAIRS)
        {
            tree.arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 1000 + w, EC_TAG_BASE + w, t[0], t[1]);
            tree.arc(DTM_TEST_INPUT_OUTPUT, 898, 878, 3000 + w, EC_TAG_BASE + w, t[0], t[1]);
            tree.arc(DTM_TEST_INPUT_OUTPUT, 898, 513, 5000 + w, EC_TAG_BASE + w, t[0], t[1]);
        }
}

// A MEAB util in simple dual port, read-before-write mode on `node`.
GORSE_EC ec_meab(DTM_NODE* node, int width)
{
    GORSE_EC util(node, 0);
    util.set_ec_block_type(GORSE_EC::TIS_MEAB);
    util.set_ec_mode(GORSE_EC::TIS_EC_SIMPLE_DUAL_PORT);
    util.set_ec_write_mode(GORSE_EC::TIS_EC_READ_BEFORE_WRITE);
    util.set_ec_physical_width(width);
    return util;
}

// Reads the pair (61, 61), the one that the tests pass to calc_util.
int ec_reg(const DTM_NODE* node, int reg, int kind)
{
    return node->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(reg), ec_de(kind), ec_ne(61), ec_ne(61));
}

// The smallest listed width that is not below the requested one wins, and a request above the
// whole list takes the last entry. With {9, 18, 36}, 18 stays 18, 20 becomes 36 and 100 becomes
// 36. ECC bypasses the list and uses width 64 on the 898 -> 513 arc, even when 64 is not listed.
TEST(GorseEcUtil, WidthListPicksTheCycleArcOfTheNearestWidth)
{
    const struct
    {
        std::vector<int> widths;
        int width;
        bool ecc;
        // Encodes both the arc and the width: 1018 is 898 -> 876 at width 18, and 5064 is 898 ->
        // 513 at width 64. A list that starts with 0 does not yield that 0 for width 0; its last
        // entry is expected, hence 1036.
        int tmin;
    } cases[] = {
        {{9, 18, 36}, 18, false, 1018},   {{9, 18, 36}, 20, false, 1036},  {{9, 18, 36}, 100, false, 1036},
        {{9, 18, 36}, 0, false, 1009},    {{0, 18, 36}, 0, false, 1036},   {{64, 72, 144}, 65, false, 1072},
        {{64, 72, 144}, 73, false, 1144}, {{64, 72, 144}, 1, false, 1064}, {{64, 72, 144}, 100, true, 5064},
        {{9, 18, 36}, 9, true, 5064},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + (c.ecc ? " ecc" : ""));
        // A new tree for each case, because calc_util stores its results on the node and a
        // leftover delay could hide a failure.
        DTM_TEST_TREE_BUILDER tree;
        ec_width_list(tree, c.widths);
        GORSE_EC util = ec_meab(tree.root(), c.width);
        util.set_ec_ecc(c.ecc);
        util.calc_util(ec_ne(61), ec_ne(61));
        EXPECT_EQ(ec_reg(tree.root(), 88, 24), c.tmin);
    }
}

TEST(GorseEcUtil, CycleTimeGoesToEveryRegisterAndTheDerivedValues)
{
    DTM_TEST_TREE_BUILDER tree;
    ec_width_list(tree, {9, 18});
    // Takes the place of the 1018 that the list helper gave this key, so the cycle time is a round
    // 2000.
    tree.arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 2000, EC_TAG_BASE + 18, 61, 61);
    // Inputs of the derived values: 300 on register 88 plus 200 on the arc from 35 is the 500
    // expected at 770, and 2000 less that 500 is the 1500 expected at 769.
    tree.reg(88, 7, 300, 61, 61).arc(DTM_TEST_INPUT_BURIED, 35, 88, 200, 0, 61, 61);
    // A stale value that the calculation has to overwrite; 540 must read 2000 afterwards, not 7.
    tree.value(540, {61, 61}, 7);
    GORSE_EC util = ec_meab(tree.root(), 18);
    util.calc_util(ec_ne(61), ec_ne(61));
    // One cycle time is copied to all eleven registers, not just to 88, which the other tests
    // sample.
    for (int reg : {88, 87, 86, 89, 90, 93, 92, 91, 94, 95, 157})
        EXPECT_EQ(ec_reg(tree.root(), reg, 24), 2000) << reg;
    EXPECT_EQ(tree.root()->get_node_delay(ec_de(540), ec_ne(61), ec_ne(61)), 2000);
    EXPECT_EQ(tree.root()->get_node_delay(ec_de(770), ec_ne(61), ec_ne(61)), 500);
    EXPECT_EQ(tree.root()->get_node_delay(ec_de(769), ec_ne(61), ec_ne(61)), 1500);

    // A mode without a usable width list computes nothing.
    for (int count : {DTM_ILLEGAL_DELAY, 0, -3})
    {
        SCOPED_TRACE(count);
        DTM_TEST_TREE_BUILDER quiet;
        // The illegal delay stands for "no count stored", so nothing is written for it. The counts
        // 0 and -3 are stored and must have the same effect.
        if (count != DTM_ILLEGAL_DELAY)
            quiet.value(581, {237, 61, 61}, count);
        GORSE_EC none = ec_meab(quiet.root(), 18);
        none.calc_util(ec_ne(61), ec_ne(61));
        // Nothing stored reads back as the illegal delay. A missing or empty list is a quiet
        // return, unlike a listed width without an arc, which is fatal.
        EXPECT_EQ(quiet.root()->get_node_delay(ec_de(540), ec_ne(61), ec_ne(61)), DTM_ILLEGAL_DELAY);
        EXPECT_EQ(ec_reg(quiet.root(), 88, 24), DTM_ILLEGAL_DELAY);
    }
}

TEST(GorseEcUtil, BlockConditionsDutyCycleAndPortBCorrection)
{
    // MRAM arcs below the condition children; the MEAB's CRC arcs below 168.
    DTM_TEST_TREE_BUILDER tree;
    // The width list sits on the util's own node, while the arcs below sit on condition children.
    // The list is therefore read from the node even when the delay comes from a child.
    ec_width_list(tree, {36});
    // The tag is 64 although the util's physical width is 36, because ECC fixes the width at 64.
    tree.at({32, 121}).arc(DTM_TEST_INPUT_OUTPUT, 898, 513, 3200, EC_TAG_BASE + 64, 61, 61);
    tree.at({287}).arc(DTM_TEST_INPUT_OUTPUT, 898, 878, 2870, EC_TAG_BASE + 36, 61, 61);
    tree.at({168}).arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 1680, EC_TAG_BASE + 36, 61, 61);
    // Back at the root. 1008 and 1009 supply the 40 and 30 expected on register 157; 809 and 774
    // differ by 90 - 60 = 30, the amount added to the port B arcs.
    tree.at({}).value(1008, {61, 61}, 40).value(1009, {61, 61}, 30).value(809, {61, 61}, 90).value(774, {61, 61}, 60);
    for (int reg : {93, 91, 94})
        tree.arc(DTM_TEST_BURIED_BURIED, reg, 95, 100, 0, 61, 61).arc(DTM_TEST_BURIED_OUTPUT, reg, 42, 200, 0, 61, 61);

    GORSE_EC mram(tree.root(), 0);
    mram.set_ec_block_type(GORSE_EC::TIS_MRAM);
    mram.set_ec_mode(GORSE_EC::TIS_EC_SIMPLE_DUAL_PORT);
    mram.set_ec_physical_width(36);
    mram.set_ec_ecc(true);
    mram.set_ec_byte_enable_used(true);
    // Needs the duty cycle values stored above; without them calc_util stops with an internal
    // error.
    mram.set_ec_duty_cycle_dependent(true);
    mram.calc_util(ec_ne(61), ec_ne(61));
    EXPECT_EQ(ec_reg(tree.root(), 88, 24), 3200);
    EXPECT_EQ(ec_reg(tree.root(), 157, 15), 40);
    EXPECT_EQ(ec_reg(tree.root(), 157, 14), 40);
    EXPECT_EQ(ec_reg(tree.root(), 157, 16), 30);
    // The arc starts at 100 and ends at 130; the output arc of register 94 goes from 200 to 230 in
    // the same way.
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(91), static_cast<DB_BURIED_PORT_TYPE>(95),
                                              DTM_NONE, ec_ne(61), ec_ne(61)),
              130);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(94), static_cast<DB_OUTPUT_PORT_TYPE>(42),
                                              DTM_NONE, ec_ne(61), ec_ne(61)),
              230);

    // Runs on the same tree, where register 88 still holds 3200, so this also shows that a later
    // calculation replaces an earlier result.
    GORSE_EC plain(tree.root(), 0);
    plain.set_ec_block_type(GORSE_EC::TIS_MRAM);
    plain.set_ec_mode(GORSE_EC::TIS_EC_SIMPLE_DUAL_PORT);
    plain.set_ec_write_mode(GORSE_EC::TIS_EC_FAST_WRITE);
    plain.set_ec_physical_width(36);
    // With compatibility off the arc is taken from child 287 itself, without a further step to
    // 121.
    plain.set_ec_compatibility_on(false);
    plain.calc_util(ec_ne(61), ec_ne(61));
    EXPECT_EQ(ec_reg(tree.root(), 88, 24), 2870);

    GORSE_EC crc = ec_meab(tree.root(), 36);
    // Moves the lookup to child 168, whose 1680 differs from the 1036 that the node's own arc
    // would give.
    crc.set_ec_crc_enabled(true);
    crc.calc_util(ec_ne(61), ec_ne(61));
    EXPECT_EQ(ec_reg(tree.root(), 88, 24), 1680);
}

TEST(GorseEcUtil, BrokenModelsAreInternalErrors)
{
    DTM_TEST_TREE_BUILDER tree;
    ec_width_list(tree, {36});
    tree.arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 0, EC_TAG_BASE + 9, 61, 61);
    // No block type has been set, and calc_util refuses to guess one.
    GORSE_EC blockless(tree.root(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(blockless.calc_util(ec_ne(61), ec_ne(61)),
                                "m_block_type == TIS_MEAB || m_block_type == TIS_MRAM", "TIS");
    // The tree has a usable list and arcs, so the missing duty cycle value is what stops the
    // calculation.
    GORSE_EC dcd = ec_meab(tree.root(), 36);
    dcd.set_ec_duty_cycle_dependent(true);
    EXPECT_FATAL_INTERNAL_ERROR(dcd.calc_util(ec_ne(61), ec_ne(61)), "tclkh_dcd_on != DTM_ILLEGAL_DELAY", "TIS");
    // The list still yields 36, but the tree has no child 168 and therefore no arc for it. Once a
    // width has been chosen, a missing delay is an error and not a quiet return.
    GORSE_EC missing = ec_meab(tree.root(), 36);
    missing.set_ec_crc_enabled(true);
    EXPECT_FATAL_INTERNAL_ERROR(missing.calc_util(ec_ne(61), ec_ne(61)), "tmin != DTM_ILLEGAL_DELAY", "TIS");

    DTM_TEST_TREE_BUILDER zero;
    // A list with the single entry 9 whose arc has delay 0. A zero cycle time is present but
    // meaningless, so it fails a check of its own, separate from the one for a missing delay.
    zero.value(581, {237, 61, 61}, 1).value(581, {EC_TAG_BASE}, 9);
    zero.arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 0, EC_TAG_BASE + 9, 61, 61);
    GORSE_EC zero_util = ec_meab(zero.root(), 9);
    EXPECT_FATAL_INTERNAL_ERROR(zero_util.calc_util(ec_ne(61), ec_ne(61)), "tmin != 0", "TIS");
}

// push_string_set takes one command per call: it returns whether the words were accepted and puts
// the user's message and status in the report. The util keeps its state between calls, so a block
// is selected first and DONE computes it afterwards.
TEST(GorseEcUtil, AnalyserWordsAndDump)
{
    // The RAM node 6 with the MEAB child computable for every pair; no MRAM child.
    DTM_TEST_TREE_BUILDER model;
    model.at({6, 79});
    ec_width_list(model, {9, 18});
    model.at({6});
    DTM_TEST_TREE_BUILDER bare;
    // Words are matched by case, so "rom" is unknown although "ROM" is accepted. DONE fails here
    // because a fresh util has no block selected yet, and it gets the same message as an unknown
    // or an empty command.
    const struct
    {
        std::vector<std::string> words;
        bool accepted;
        const char* message;
    } cases[] = {
        {{"MEAB"}, true, ""},
        {{"MRAM"}, false, "m_dtm_node != 0\n"},
        {{"ECC"}, true, ""},
        {{"MODE", "ROM"}, true, ""},
        {{"MODE"}, false, "Please supply the 2nd string for mode\n"},
        {{"MODE", "rom"}, false, "Unknown MODE \"rom\"\n"},
        {{"DONE"}, false, "Could not perform requested action.\n"},
        {{"done"}, false, "Could not perform requested action.\n"},
        {{}, false, "Could not perform requested action.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        // A fresh util for each case, so that no case profits from a block selected by an earlier
        // one.
        GORSE_EC util;
        // The call takes pointers to modifiable strings, so the constant words are copied, and the
        // copies must stay in place while the pointers are used.
        std::vector<std::string> storage = c.words;
        std::vector<std::string*> words;
        for (std::string& w : storage)
            words.push_back(&w);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words, model.root()), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        // A refused command sets status 3; an accepted one leaves 0.
        EXPECT_EQ(report.get_status(), c.accepted ? 0 : 3);
    }

    GORSE_EC util;
    std::string meab = "MEAB", done = "DONE";
    std::vector<std::string*> select = {&meab}, compute = {&done};
    DTM_TCL_REPORT report;
    ASSERT_TRUE(util.push_string_set(&report, &select, model.root()));
    ASSERT_TRUE(util.push_string_set(&report, &compute, model.root()));
    // No width or mode was given, so the width is 0 and the first list entry, 9, is used. The
    // delay comes from the 898 -> 878 arc: 3000 + 9.
    EXPECT_EQ(ec_reg(model.root()->get_node(ec_ne(6), ec_ne(79)), 88, 24), 3009);
    GORSE_EC nodeless;
    // The bare tree has no RAM node, which is a user-level refusal with a message. A null report
    // is a caller's mistake and raises an internal error instead.
    EXPECT_FALSE(nodeless.push_string_set(&report, &select, bare.root()));
    EXPECT_EQ(report.get_msg(), "m_dtm_node != 0\n");
    EXPECT_FATAL_INTERNAL_ERROR(nodeless.push_string_set(nullptr, &select, bare.root()),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");

    std::ostringstream dump;
    util.set_ec_write_mode(GORSE_EC::TIS_EC_DELAYED_WRITE);
    // 7 is no defined port; the dump must print "Unknown" for it and carry on.
    util.set_ec_physical_port(static_cast<GORSE_EC::TIS_EC_PHYSICAL_PORT>(7));
    util.dump_util(dump);
    // The width still reads 0 although the calculation used 9: the chosen width is not written
    // back to the util.
    EXPECT_EQ(dump.str(), "\n-1 :TIS_GORSE_EC_UTIL\n\tm_block_type = MEAB\n\tm_mode = ILLEGAL\n"
                          "\tm_physical_port = Unknown\n\tm_physical_width = 0\n\tm_write_mode = DELAYED_WRITE\n"
                          "\tm_ecc = FALSE\n\tm_crc_enabled = FALSE\n\tm_byte_enable_used = FALSE\n"
                          "\tm_compatibility_on = TRUE\n\tm_duty_cycle_dependent = FALSE\n");
}

// --- Calculator ------------------------------------------------------------------------------

class EC_CALCULATOR : public TIS_GORSE_ATOM_CALCULATOR
{
public:
    using TIS_GORSE_ATOM_CALCULATOR::TIS_GORSE_ATOM_CALCULATOR;
};

// Gives each test a store with a device of family 54 and an empty netlist. The tests either fill a
// util through state_of, which computes and shares nothing, or let an atom accept the calculator
// and then look up its node in the store.
class GorseEcCalculator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        acf_test_reset();
        set_family(54);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        m_store.set_device(new TIS_GORSE_DEVICE(4));
    }
    void TearDown() override
    {
        // The configuration, database and device helpers hold global state, so each is reset here
        // before the next test starts.
        cdb_test_reset();
        acf_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    void set_family(int family)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.create_die_info();
        dmgr_test_set_current_device(b.build());
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(10, 10);
        std::string error;
        auto description = die.build(&error);
        // A failed assertion ends only this helper, not SetUp, so the die and the timing root
        // below are then not installed.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        DTM_TEST_TREE_BUILDER tree;
        // Installed under timing model 0, the same model that SetUp selects in the store.
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
    }
    // A RAM atom of the target block type with these flags on port 0 (and `b_flags` on port 1).
    CDB_ATOM_NODE* ram(int block_type, std::initializer_list<int> flags, std::initializer_list<int> b_flags = {})
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_GGX_EC_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_RAM_TARGET_BLOCK_TYPE, block_type);
        for (int f : flags)
            CUT_RAM_UTIL::set_ram_mode(atom, 0, f);
        for (int f : b_flags)
            CUT_RAM_UTIL::set_ram_mode(atom, 1, f);
        return atom;
    }
    GORSE_EC state_of(EC_CALCULATOR& calc, CDB_ATOM_NODE* atom)
    {
        GORSE_EC util;
        calc.set_ec_state(&util, atom);
        return util;
    }
    // The cast yields null if the store holds a device of another class.
    TIS_GORSE_DEVICE* device() { return dynamic_cast<TIS_GORSE_DEVICE*>(m_store.get_device()); }
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(54)};
};

// Rows two and three show an order of precedence: 80 together with 81 gives DELAYED_WRITE, while
// 81 without 80 gives READ_BEFORE_WRITE. In row four, 1 together with 4 gives READ_ONLY, not
// SINGLE_PORT. Target type 3 ends as MRAM or MEAB depending on the other flags, and row three gets
// its width of 72 from the flag on port 1.
TEST_F(GorseEcCalculator, StateFillFromTheRamFlags)
{
    DTM_TEST_TREE_BUILDER root;
    EC_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    const struct
    {
        int block_type;
        std::vector<int> flags;
        std::vector<int> b_flags;
        GORSE_EC::TIS_EC_BLOCK_TYPE block;
        GORSE_EC::TIS_EC_RAM_MODE mode;
        GORSE_EC::TIS_EC_RAM_WRITE_MODE write;
        int width;
        bool ecc;
    } cases[] = {
        {1, {4, 15, 79}, {}, GORSE_EC::TIS_MEAB, GORSE_EC::TIS_EC_SINGLE_PORT, GORSE_EC::TIS_EC_FAST_WRITE, 2, false},
        {2, {3, 44, 80, 81}, {}, GORSE_EC::TIS_MRAM, GORSE_EC::TIS_EC_SIMPLE_DUAL_PORT, GORSE_EC::TIS_EC_DELAYED_WRITE, 144, false},
        {3, {3, 82, 81}, {43}, GORSE_EC::TIS_MRAM, GORSE_EC::TIS_EC_SIMPLE_DUAL_PORT, GORSE_EC::TIS_EC_READ_BEFORE_WRITE, 72, true},
        {3, {1, 4, 40, 18}, {}, GORSE_EC::TIS_MEAB, GORSE_EC::TIS_EC_READ_ONLY, GORSE_EC::TIS_EC_ILLEGAL_WRITE_MODE, 9, false},
        {7, {}, {}, GORSE_EC::TIS_EC_ILLEGAL_BLOCK, GORSE_EC::TIS_EC_ILLEGAL_MODE, GORSE_EC::TIS_EC_ILLEGAL_WRITE_MODE, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block_type);
        // Built by hand because ram() takes initializer lists, which cannot be made from the
        // vectors of a case.
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_GGX_EC_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_RAM_TARGET_BLOCK_TYPE, c.block_type);
        for (int f : c.flags)
            CUT_RAM_UTIL::set_ram_mode(atom, 0, f);
        for (int f : c.b_flags)
            CUT_RAM_UTIL::set_ram_mode(atom, 1, f);
        const GORSE_EC util = state_of(calc, atom);
        EXPECT_EQ(util.get_ec_block_type(), c.block);
        EXPECT_EQ(util.get_ec_ram_mode(), c.mode);
        EXPECT_EQ(util.get_ec_ram_write_mode(), c.write);
        EXPECT_EQ(util.get_ec_physical_width(), c.width);
        EXPECT_EQ(util.get_ec_ecc(), c.ecc);
    }
    // The physical port is read only for single-port and read-only RAMs.
    CDB_ATOM_NODE* single = ram(1, {4});
    CDB_TEST_NETLIST_BUILDER::set_attribute(single, CUT_ATTR_RAM_PHYSICAL_PORT, 1);
    EXPECT_EQ(state_of(calc, single).get_ec_physical_port(), GORSE_EC::TIS_EC_PORT_B);
    CDB_ATOM_NODE* dual = ram(1, {3});
    // The same attribute as on the single-port RAM, but here it is ignored and the port stays
    // illegal.
    CDB_TEST_NETLIST_BUILDER::set_attribute(dual, CUT_ATTR_RAM_PHYSICAL_PORT, 1);
    EXPECT_EQ(state_of(calc, dual).get_ec_physical_port(), GORSE_EC::TIS_EC_ILLEGAL_PORT);
}

TEST_F(GorseEcCalculator, TrueDualPortWithoutPortBWritesIsReadOnlyOutsideFamily55)
{
    DTM_TEST_TREE_BUILDER root;
    EC_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    CDB_ATOM_NODE* unwritten = ram(1, {30});
    // An input tied to a constant does not count as a port B write, so the true dual port RAM is
    // reduced to a read-only one on port B.
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(unwritten, static_cast<DB_INPUT_PORT_TYPE>(90)),
                                  false);
    const GORSE_EC read_only = state_of(calc, unwritten);
    EXPECT_EQ(read_only.get_ec_ram_mode(), GORSE_EC::TIS_EC_READ_ONLY);
    EXPECT_EQ(read_only.get_ec_physical_port(), GORSE_EC::TIS_EC_PORT_B);

    CDB_ATOM_NODE* written = ram(1, {30});
    CDB_ATOM_NODE* driver = m_netlist.add_atom(CDB_ATOM_GGX_LCELL_COMB_ENUM);
    // An input driven by another atom does count, and the mode is kept.
    CDB_TEST_NETLIST_BUILDER::connect(driver, static_cast<DB_OUTPUT_PORT_TYPE>(9), written,
                                      static_cast<DB_INPUT_PORT_TYPE>(102));
    EXPECT_EQ(state_of(calc, written).get_ec_ram_mode(), GORSE_EC::TIS_EC_TRUE_DUAL_PORT);

    // The chip entry is fetched through the current revision, so the revision is opened and the
    // entry set before the lookup.
    cdb_test_open_revision("top");
    CDB_TEST_CHIP_ENTRY entry;
    entry.user_family = 55;
    entry.crc_error = true;
    cdb_test_set_chip_entry(entry);
    CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    EC_CALCULATOR gorse(root.root(), &m_store, chip, false);
    // The same atom as before; only the chip entry differs. Family 55 keeps the true dual port
    // mode, and the entry's crc_error reaches the util as its CRC flag.
    const GORSE_EC kept = state_of(gorse, unwritten);
    EXPECT_EQ(kept.get_ec_ram_mode(), GORSE_EC::TIS_EC_TRUE_DUAL_PORT);
    EXPECT_TRUE(kept.get_ec_crc_enabled());
    EXPECT_TRUE(kept.get_ec_duty_cycle_dependent());
}

TEST_F(GorseEcCalculator, OptionsByteEnablesDutyCycleAndFlowThrough)
{
    DTM_TEST_TREE_BUILDER root;
    EC_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    // Both values are set after the calculator was built, so the option is read at the call and
    // not cached by the constructor. Upper and lower case are both understood.
    acf_test_set_default_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(1009), 62, "ON");
    EXPECT_TRUE(calc.get_compatibility_on());
    acf_test_set_default_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(1009), 62, "off");
    EXPECT_FALSE(calc.get_compatibility_on());

    CDB_ATOM_NODE* atom = ram(1, {3});
    CDB_ATOM_ITERM* tied = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(20));
    CDB_TEST_NETLIST_BUILDER::set_usage(tied, static_cast<DB_INPUT_PORT_TYPE>(173));
    // A byte enable tied high masks nothing, so it does not count as used; the one driven by an
    // atom below does.
    CDB_TEST_NETLIST_BUILDER::tie(tied, true);
    EXPECT_FALSE(calc.get_ec_byte_enable_used(atom));
    CDB_ATOM_NODE* driver = m_netlist.add_atom(CDB_ATOM_GGX_LCELL_COMB_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(driver, static_cast<DB_OUTPUT_PORT_TYPE>(9), atom,
                                      static_cast<DB_INPUT_PORT_TYPE>(21));
    CDB_TEST_NETLIST_BUILDER::set_usage(atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(21)),
                                        static_cast<DB_INPUT_PORT_TYPE>(174));
    EXPECT_TRUE(calc.get_ec_byte_enable_used(atom));

    const std::pair<int, bool> duty_cycles[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& [setting, dependent] : duty_cycles)
    {
        // A new atom for each setting. 1 and 2 both mean dependent, 0 does not, and any value
        // outside the known ones, such as 3, is fatal.
        CDB_ATOM_NODE* clocked = ram(1, {3});
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(clocked, 134, setting);
        EXPECT_EQ(calc.get_duty_cycle_dependent(clocked), dependent) << setting;
    }
    CDB_ATOM_NODE* odd = ram(1, {3});
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(odd, 134, 3);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_duty_cycle_dependent(odd), "Unknown clock duty cycle dependence setting",
                                "TIS");

    // Flow-through: single port reads port A; true dual port needs a mixed-port feed-through.
    EXPECT_TRUE(calc.get_ec_porta_flow_thru(ram(1, {4})));
    EXPECT_FALSE(calc.get_ec_porta_flow_thru(ram(1, {4, 78})));
    EXPECT_FALSE(calc.get_ec_porta_flow_thru(ram(1, {3})));
    // Flag 56 sits on port 1. Without the mixed-port attribute port B does not flow through, and
    // setting it opens port A while port B stays closed.
    CDB_ATOM_NODE* tdp = ram(1, {30}, {56});
    EXPECT_FALSE(calc.get_ec_portb_flow_thru(tdp));
    CDB_TEST_NETLIST_BUILDER::set_attribute(tdp, CUT_ATTR_RAM_MIXED_PORT_FEED_THROUGH_MODE, 1);
    EXPECT_TRUE(calc.get_ec_porta_flow_thru(tdp));
    EXPECT_FALSE(calc.get_ec_portb_flow_thru(tdp));
    // 56 with 77, and 77 with 78, contradict each other on one port and are fatal. The second
    // check puts its flags on port 1 to show that the requested port is the one examined.
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_ec_same_port_flow_thru(ram(1, {56, 77}), CDB_RAM_PORT_A), "old_data == false",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_ec_same_port_flow_thru(ram(1, {}, {77, 78}), CDB_RAM_PORT_B),
                                "new_data_w_be == false", "TIS");
}

// A visit fills a util from the atom, looks for an equal one in the device and otherwise stores
// the new one with a clone of the timing node, on which it is computed. Equal RAMs therefore share
// both util and node.
TEST_F(GorseEcCalculator, VisitSharesEqualRamsAndComputesTheClone)
{
    DTM_TEST_TREE_BUILDER root;
    for (int block : {79, 80})
    {
        root.at({6, block});
        ec_width_list(root, {9, 18});
        // Child 170 is calculated in its own right, so it needs its own width list and arcs.
        root.at({6, block, 170});
        ec_width_list(root, {9, 18});
        for (const auto& t : EC_PAIRS)
        {
            // The MEAB subtree gets these arcs as well, yet the first RAM must still read 1018
            // from its own node; only the MRAM goes down to 287 and 121 for its 4000.
            root.at({6, block, 287, 121}).arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 4000, EC_TAG_BASE + 18, t[0], t[1]);
            root.at({6, block, 170, 287, 121}).arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 4000, EC_TAG_BASE + 18, t[0], t[1]);
        }
    }
    // Differs from the node's 1018, so a delay merely copied from the parent would be noticed.
    root.at({6, 79, 170}).arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 700, EC_TAG_BASE + 18, 61, 61);
    acf_test_set_default_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(1009), 62, "on");
    EC_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    CDB_ATOM_NODE* first = ram(1, {3, 18, 81});
    CDB_ATOM_NODE* second = ram(1, {3, 18, 81});
    CDB_ATOM_NODE* large = ram(2, {3, 18, 81});
    for (CDB_ATOM_NODE* atom : {first, second, large})
        atom->accept(&calc);
    // Three visits but two utils: the second RAM equals the first, and the large one differs in
    // its block type.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_EC_UTIL_ENUM), 2);
    EXPECT_EQ(node_of(first), node_of(second));
    EXPECT_NE(node_of(first), node_of(large));
    EXPECT_EQ(ec_reg(node_of(first), 88, 24), 1018);
    EXPECT_EQ(ec_reg(node_of(first)->get_node(ec_ne(170)), 88, 24), 700);
    EXPECT_EQ(ec_reg(node_of(large), 88, 24), 4000);
    // The tree's own node stays uncomputed. Writing to it would leak one RAM's results into the
    // clones made for later RAMs.
    EXPECT_EQ(ec_reg(root.root()->get_node(ec_ne(6), ec_ne(79)), 88, 24), DTM_ILLEGAL_DELAY);

    // Filling the state accepts an unknown target type and leaves the block illegal; the visit is
    // where it becomes fatal.
    EXPECT_FATAL_INTERNAL_ERROR(ram(9, {3})->accept(&calc), "unknown EC block type", "TIS");
    DTM_TEST_TREE_BUILDER empty;
    EC_CALCULATOR bare(empty.root(), &m_store, nullptr, false);
    // These flags match no RAM visited above, so no stored util can serve and the empty tree has
    // to be searched.
    EXPECT_FATAL_INTERNAL_ERROR(ram(1, {4, 17})->accept(&bare), "Can't find the RAM timing node", "TIS");
}
}  // namespace
