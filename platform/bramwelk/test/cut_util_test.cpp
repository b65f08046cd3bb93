/*
 * Exercises the helpers that answer questions about PLLs, atoms and their connections, user
 * assignments, I/O pins and RAM and MAC blocks. The tests build a small netlist, die grid or
 * device in memory, ask the helpers, and compare the answers with expected values, including those
 * for missing data and null. The assignment store and the current device are global state, so the
 * fixtures that use them reset them around the tests. Assignments are read only while a project is
 * open, which is why a reset is followed by opening one wherever assignments are then added.
 */
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "cut_block_util.h"
#include "cut_pll_util.h"

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dygr_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const DEV_FAMILY_ENUM UTIL_FAMILY = static_cast<DEV_FAMILY_ENUM>(12);
using B = CDB_TEST_NETLIST_BUILDER;

DB_INPUT_PORT_TYPE util_in(int p) { return static_cast<DB_INPUT_PORT_TYPE>(p); }
DB_OUTPUT_PORT_TYPE util_out(int p) { return static_cast<DB_OUTPUT_PORT_TYPE>(p); }

TEST(CutPllUtil, AnswersFromAttributesWithDefaults)
{
    B b(UTIL_FAMILY);
    // This atom gets no attributes, so it shows the default of each getter, while the one named
    // "pll" shows the stored values.
    CDB_ATOM_NODE* bare = b.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "bare");
    CDB_ATOM_NODE* pll = b.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "pll");
    B::set_attribute(pll, CUT_ATTR_PLL_TYPE, 16);
    B::set_attribute(pll, CUT_ATTR_PLL_PRIMARY_CLOCK, 1);
    B::set_attribute(pll, CUT_ATTR_PLL_USED_AS_HSSI_PLL, 1);
    B::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 11);
    B::set_attribute(pll, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, 7);
    B::set_attribute(pll, CUT_ATTR_PLL_NUM_OF_CLK, 3);
    B::set_attribute(pll, CUT_ATTR_PLL_NUM_OF_INCLK, 2);
    B::set_attribute(pll, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, 1250);
    B::set_attribute(pll, CUT_ATTR_PLL_VCO_POST_SCALE, 2);
    B::set_attribute(pll, CUT_ATTR_PLL_VCO_POST_SCALE_SUPPORTED, 1);
    // The key is made from a clock port and an index. Only 22/2 is stored, so asking for 22/1 must
    // still give -1 and not the 13 of its neighbour.
    B::set_attribute(pll, cut_pll_clk_counter_key(22, 2), 13);
    B::set_attribute(pll, cut_pll_counter_use_casc_in_key(11), 1);
    B::set_attribute(pll, cut_pll_counter_total_count_key(20), 24);

    // Flags and enumerations are held as int too, so that one table covers all getters; a bool
    // appears as 0 or 1.
    struct ROW
    {
        const char* what;
        int bare;
        int pll;
    };
    // These are taken after the attributes are set. The counter, cascade and post scale rows ask
    // these objects, not the atoms.
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS bp = CUT_PLL_UTIL::get_real_internal_parameters(bare);
    const CDB_ATOM_PLL_INTERNAL_PARAMETERS pp = CUT_PLL_UTIL::get_real_internal_parameters(pll);
    // The vco row gives each atom a different fallback: the bare one must return the fallback
    // itself, and the other must return its stored 1250 and ignore the 0. The bad port rows use a
    // negative port and an index of 99, and both must answer -1 like a missing counter.
    const ROW rows[] = {
        {"type", CUT_PLL_UTIL::get_pll_type(bare), CUT_PLL_UTIL::get_pll_type(pll)},
        {"primary clock", CUT_PLL_UTIL::get_primary_clock(bare), CUT_PLL_UTIL::get_primary_clock(pll)},
        {"hssi", CUT_PLL_UTIL::is_used_as_hssi_pll(bare), CUT_PLL_UTIL::is_used_as_hssi_pll(pll)},
        {"skip", CUT_PLL_UTIL::skip_set_pll_compensation_mode_to_lvds_check(bare),
         CUT_PLL_UTIL::skip_set_pll_compensation_mode_to_lvds_check(pll)},
        {"compensate", CUT_PLL_UTIL::get_compensate_clock(bare), CUT_PLL_UTIL::get_compensate_clock(pll)},
        {"global", CUT_PLL_UTIL::get_compensated_clkout_global_type(bare),
         CUT_PLL_UTIL::get_compensated_clkout_global_type(pll)},
        {"clk", CUT_PLL_UTIL::get_num_of_clk(bare), CUT_PLL_UTIL::get_num_of_clk(pll)},
        {"inclk", CUT_PLL_UTIL::get_num_of_inclk(bare), CUT_PLL_UTIL::get_num_of_inclk(pll)},
        {"vco", CUT_PLL_UTIL::get_nominal_vco_period(bare, 0x80000001), CUT_PLL_UTIL::get_nominal_vco_period(pll, 0)},
        {"post scale supported", CUT_PLL_UTIL::is_vco_post_scale_supported(bare),
         CUT_PLL_UTIL::is_vco_post_scale_supported(pll)},
        {"post scale", bp.get_vco_post_scale(), pp.get_vco_post_scale()},
        {"counter of 22/2", bp.get_clk_counter(22, 2), pp.get_clk_counter(22, 2)},
        {"counter of 22/1", bp.get_clk_counter(22, 1), pp.get_clk_counter(22, 1)},
        {"counter of bad port", bp.get_clk_counter(-1, 0), pp.get_clk_counter(22, 99)},
        {"cascade 11", bp.get_counter_use_casc_in(11), pp.get_counter_use_casc_in(11)},
        {"cascade 12", bp.get_counter_use_casc_in(12), pp.get_counter_use_casc_in(12)},
        {"total 20", CUT_PLL_UTIL::get_counter_total_count(bp, 20), CUT_PLL_UTIL::get_counter_total_count(pp, 20)},
        {"total bad", CUT_PLL_UTIL::get_counter_total_count(bp, -3), CUT_PLL_UTIL::get_counter_total_count(pp, 1000)},
    };
    // Entry i belongs to entry i of rows, with the bare atom first, and the loop is bounded by
    // rows alone, so both tables must grow together. The defaults differ by question: -1 for the
    // type and for missing counters, 0 for flags and clock counts, but 1 for the post scale and
    // the total count. The fallback 0x80000001 comes back as a negative int with its bits
    // unchanged.
    const int expected[][2] = {{-1, 16}, {0, 1}, {0, 1}, {0, 0}, {CDB_PLL_CLOCK_NONE, 11}, {0, 7}, {0, 3}, {0, 2},
                               {static_cast<int>(0x80000001u), 1250}, {0, 1}, {1, 2}, {-1, 13}, {-1, -1}, {-1, -1},
                               {0, 1}, {0, 0}, {1, 24}, {1, 1}};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(rows[i].bare, expected[i][0]);
        EXPECT_EQ(rows[i].pll, expected[i][1]);
    }
    // A null atom gives the same -1 as an atom that has no type.
    EXPECT_EQ(CUT_PLL_UTIL::get_pll_type(nullptr), -1);

    // Settings written back are read through the configuration interface.
    int value = 0;
    // The value is written through one interface and read through another, which shows that both
    // work on the same stored setting. A null atom makes the write report false.
    EXPECT_TRUE(CUT_PLL_UTIL::set_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(14), 350));
    EXPECT_TRUE(cga_current_interface()->get_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(14), &value));
    EXPECT_EQ(value, 350);
    EXPECT_FALSE(CUT_PLL_UTIL::set_int_data(nullptr, static_cast<CGA_INT_DATA_ENUM>(14), 1));
}

TEST(CutFfpllLocInfo, SidesCornersAndIndexesFromThePlacementGrid)
{
    // A 5 x 4 grid; the sub-location of each location is the PLL's index at its place.
    DYGR_TEST_DIE_BUILDER b;
    // Columns run from 0 to 4 and rows from 0 to 3, so a location lies on an edge when its column
    // is 0 or 4 or its row is 0 or 3.
    b.set_grid(5, 4);
    // The arguments are column, row and sub-location, and the returned number is the location the
    // questions are asked about. For example, (2, 3, 1) lies on the top edge with index 1.
    const int bottom = b.add_location(2, 0, 0);
    const int top = b.add_location(2, 3, 1);
    const int left = b.add_location(0, 2, 0);
    const int right = b.add_location(4, 1, 1);
    const int core = b.add_location(2, 2, 0);
    const int bottom_left = b.add_location(0, 0, 1);
    const int top_right = b.add_location(4, 3, 0);
    std::string error;
    auto description = b.build(&error);
    // Stops the test here, since the die information below cannot be made without a description.
    ASSERT_TRUE(description) << error;
    DYGR_DIE_INFO die(description);

    // The member known is the expected return value of check_corner_core_pll; it is false only for
    // numbers that are no location of this grid.
    struct ROW
    {
        int location;
        bool top_bottom, left_right, left, right;
        bool corners[4];  // bottom-left, bottom-right, top-left, top-right
        bool core, known;
        int index;
    };
    // A corner belongs to both of its sides: bottom_left at (0, 0) counts as top or bottom and as
    // left or right, and also sets its corner flag. The numbers -1 and 99 name no location, so
    // they expect false everywhere and the index -1.
    const ROW rows[] = {
        {bottom, true, false, false, false, {}, false, true, 0},
        {top, true, false, false, false, {}, false, true, 1},
        {left, false, true, true, false, {}, false, true, 0},
        {right, false, true, false, true, {}, false, true, 1},
        {core, false, false, false, false, {}, true, true, 0},
        {bottom_left, true, true, true, false, {true, false, false, false}, false, true, 1},
        {top_right, true, true, false, true, {false, false, false, true}, false, true, 0},
        {-1, false, false, false, false, {}, false, false, -1},
        {99, false, false, false, false, {}, false, false, -1},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.location);
        // The flags start as the opposite of what is expected, so a call that leaves one unwritten
        // fails. This also holds for unknown locations, where both must be cleared.
        bool l = !row.left, r = !row.right;
        EXPECT_EQ(CUT_FFPLL_LOC_INFO::is_top_bottom_pll(&die, row.location), row.top_bottom);
        EXPECT_EQ(CUT_FFPLL_LOC_INFO::is_left_right_pll(&die, row.location, &l, &r), row.left_right);
        EXPECT_EQ(l, row.left);
        EXPECT_EQ(r, row.right);
        // All five start as true, so each expected false has to be written by the call, even when
        // it returns false for an unknown location.
        bool k[5] = {true, true, true, true, true};
        EXPECT_EQ(CUT_FFPLL_LOC_INFO::check_corner_core_pll(&die, row.location, &k[0], &k[1], &k[2], &k[3], &k[4]),
                  row.known);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(k[c], row.corners[c]) << c;
        EXPECT_EQ(k[4], row.core);
        EXPECT_EQ(CUT_FFPLL_LOC_INFO::get_fractional_pll_index(&die, row.location), row.index);
    }
    // The first question loaded the placement data, once.
    EXPECT_TRUE(die.is_data_loaded(DYGR_DATA_PLACE));
    // A null die answers false instead of being dereferenced.
    EXPECT_FALSE(CUT_FFPLL_LOC_INFO::is_top_bottom_pll(nullptr, bottom));
    // The two side flags are optional: a caller that only wants the yes or no may pass null for
    // both.
    EXPECT_TRUE(CUT_FFPLL_LOC_INFO::is_left_right_pll(&die, right, nullptr, nullptr));
}

TEST(CutFfpllInfo, DividerFrequencyAndModeFromAttributesOrNothing)
{
    B b(UTIL_FAMILY);
    CDB_ATOM_NODE* bare = b.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "bare");
    CDB_ATOM_NODE* pll = b.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "pll");
    B::set_attribute(pll, CUT_ATTR_FFPLL_M_DIVIDER, 12);
    // The attribute is in kHz while the answer is a time, so 400000 kHz has to come back as the
    // period of 400 MHz.
    B::set_attribute(pll, CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ, 400000);
    B::set_attribute(pll, CUT_ATTR_FFPLL_INTEGER_MODE, 1);

    int m = 0;
    BIG_TIME frequency;
    bool integer_mode = false;
    EXPECT_TRUE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(pll, m));
    EXPECT_EQ(m, 12);
    EXPECT_TRUE(CUT_FFPLL_INFO::get_fractional_pll_output_frequency(pll, frequency));
    EXPECT_EQ(frequency.convert_to_tsm_delay(), 2500);  // 400 MHz: 2.5 ns
    EXPECT_TRUE(CUT_FFPLL_INFO::is_fractional_pll_in_integer_mode(pll, integer_mode));
    EXPECT_TRUE(integer_mode);

    // The casts give both elements one type; a plain nullptr next to an atom pointer would leave
    // the type of the list undeducible.
    for (const CDB_ATOM_NODE* atom : {static_cast<const CDB_ATOM_NODE*>(bare), static_cast<const CDB_ATOM_NODE*>(nullptr)})
    {
        // These values differ from what a default would give, so the checks below show that a
        // failed call leaves the caller's variables as they were. They are set again for each
        // atom.
        m = -7;
        integer_mode = true;
        EXPECT_FALSE(CUT_FFPLL_INFO::get_fractional_pll_m_divider(atom, m));
        EXPECT_FALSE(CUT_FFPLL_INFO::get_fractional_pll_output_frequency(atom, frequency));
        EXPECT_FALSE(CUT_FFPLL_INFO::is_fractional_pll_in_integer_mode(atom, integer_mode));
        EXPECT_EQ(m, -7);
        EXPECT_TRUE(integer_mode);
    }
    // The frequency is not reset in the loop, so it still holds the 2500 of the earlier successful
    // call, after two failed ones.
    EXPECT_EQ(frequency.convert_to_tsm_delay(), 2500);
}

TEST(CutAtomUtil, AtomsBehindPortsAndUnateness)
{
    B b(UTIL_FAMILY);
    CDB_ATOM_NODE* clkbuf = b.add_atom(CDB_ATOM_JEBROV_CLKBUF_ENUM);
    CDB_ATOM_NODE* ff = b.add_atom(CDB_ATOM_JEBROV_FF_ENUM);
    CDB_ATOM_NODE* comb = b.add_atom(CDB_ATOM_JEBROV_LCELL_COMB_ENUM);
    // Output 22 of the clock buffer drives input 7 of the register, and output 10 of the register
    // drives the combinational cell. The questions below walk these two connections, backwards
    // from an input or forwards from an output.
    B::connect(clkbuf, util_out(22), ff, util_in(7));
    B::connect(ff, util_out(10), comb, util_in(3));
    B::tie(B::add_iterm(ff, util_in(20)), true);

    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(ff, util_in(7)), clkbuf);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(ff, util_in(7), 1), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(ff, util_in(20)), nullptr);  // tied
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_iterm(nullptr, util_in(7)), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_oterm(ff, util_out(10)), comb);
    // The combinational cell has no output 10, so there is no connection to follow.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_atom_oterm(comb, util_out(10)), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_iterm_oterm(ff, util_in(7), util_out(22)), clkbuf);
    // The output port must be the one that really drives the input: the driver is reached through
    // port 22, so naming 23 gives null although the atom is the same.
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_iterm_oterm(ff, util_in(7), util_out(23)), nullptr);

    const auto buried = [](int p) { return static_cast<DB_BURIED_PORT_TYPE>(p); };
    // The key combines the form of the path with its two port numbers. The same pair 7 and 10 is
    // stored here under three forms with three values, so a mix-up between forms would show as a
    // wrong answer.
    B::set_attribute(ff, cut_unateness_key(CUT_UNATENESS_INPUT_OUTPUT, 7, 10), CDB_NEGATIVE_UNATE);
    B::set_attribute(ff, cut_unateness_key(CUT_UNATENESS_BURIED_BURIED, 7, 10), 9);  // unknown value
    B::set_attribute(ff, cut_unateness_key(CUT_UNATENESS_INPUT_BURIED, 7, 10), CDB_NON_UNATE);
    EXPECT_EQ(cut_get_unateness(ff, util_in(7), util_out(10)), CDB_NEGATIVE_UNATE);
    EXPECT_EQ(cut_get_unateness(ff, util_in(7), buried(10)), CDB_NON_UNATE);
    EXPECT_EQ(cut_get_unateness(ff, buried(7), util_out(10)), CDB_POSITIVE_UNATE);  // each form its own
    // The stored 9 is no known unateness, and such a value reads as non-unate, the answer that
    // assumes least about the path.
    EXPECT_EQ(cut_get_unateness(ff, buried(7), buried(10)), CDB_NON_UNATE);
    // Direction counts: 10 to 7 has no attribute of its own, so it gets the default of positive
    // unate. An invalid port such as -1 gets the same default.
    EXPECT_EQ(cut_get_unateness(ff, util_in(10), util_out(7)), CDB_POSITIVE_UNATE);
    EXPECT_EQ(cut_get_unateness(ff, util_in(-1), util_out(7)), CDB_POSITIVE_UNATE);
    // A null atom answers non-unate, unlike an existing atom without the attribute, which answers
    // positive unate.
    EXPECT_EQ(cut_get_unateness(nullptr, util_in(7), util_out(10)), CDB_NON_UNATE);
}

// Gives each test an open project, a PLL whose output is the target of the assignments, and a pin
// that can act as their source. Assignments are stored by atom name, with "|" between the
// hierarchy levels. The netlist is new for each test because the framework builds a new fixture
// object, but the assignment store is global and has to be reset.
class CutAcfAssignmentUtil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        acf_test_reset();
        acf_test_set_project_open(true);
        pll = b.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, "top|core|pll");
        pin = b.add_atom(CDB_ATOM_JEBROV_IO_PAD_ENUM, "dqs_pin");
        term = B::add_oterm(pll, util_out(4516));
        pin_term = B::add_oterm(pin, util_out(0));
    }
    void TearDown() override { acf_test_reset(); }

    // Reads the integer assignments of variable 598 for term. Each call also checks that the
    // return value says exactly whether pairs were found. Without candidates it asks for
    // assignments that have no source, and with them for those that come from the candidates.
    std::vector<CUT_ACF_ASSIGNMENT_PAIR> read(bool exact, const std::vector<CDB_ATOM_OTERM*>& candidates = {})
    {
        std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
        const bool found = CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(static_cast<ACF_VARIABLE_TYPE_ENUM>(598),
                                                                         exact, candidates, term, &pairs);
        EXPECT_EQ(found, !pairs.empty());
        return pairs;
    }

    B b{UTIL_FAMILY};
    CDB_ATOM_NODE* pll = nullptr;
    CDB_ATOM_NODE* pin = nullptr;
    CDB_ATOM_OTERM* term = nullptr;
    CDB_ATOM_OTERM* pin_term = nullptr;
};

TEST_F(CutAcfAssignmentUtil, OptionTexts)
{
    struct ROW
    {
        std::string text;
        bool has_value;
        int value;
    };
    // Readable are decimal integers, also with blanks around them, and words such as "on" for 1
    // and "FALSE" for 0. Everything else must give no pair, not a pair with 0: trailing letters,
    // hexadecimal, and numbers too large for an int. The text with an embedded zero byte is built
    // with its length, because a reader that stopped at that byte would wrongly accept it as 13.
    const ROW rows[] = {
        {"134", true, 134},     {" -7 ", true, -7},    {"on", true, 1},          {"FALSE", true, 0},
        {"", false, 0},         {"   ", false, 0},     {"12abc", false, 0},      {"0x10", false, 0},
        {"99999999999", false, 0}, {std::string("13\0 1", 5), false, 0}, {std::string(100000, '7'), false, 0},
        {"\xff\xfe", false, 0},
    };
    for (const ROW& row : rows)
    {
        // The trace is cut to 20 characters because one of the texts is 100000 characters long.
        SCOPED_TRACE(row.text.substr(0, 20));
        // Clears the assignment of the previous row, which would otherwise be read together with
        // this one.
        acf_test_reset();
        acf_test_set_project_open(true);
        acf_test_add_assignment(598, "top|core|pll", row.text);
        const std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs = read(true);
        // An assertion and not an expectation, since the lines below index the first pair.
        ASSERT_EQ(pairs.size(), row.has_value ? 1u : 0u);
        if (row.has_value)
        {
            EXPECT_EQ(pairs[0].first, nullptr);
            EXPECT_EQ(pairs[0].second, row.value);
        }
    }
}

TEST_F(CutAcfAssignmentUtil, OrderInheritanceAndSources)
{
    // Only 82 and 135 are expected from these five, in the order they were added. The unreadable
    // text is dropped without ending the search, "136" belongs to the enclosing instance and the
    // read is exact, and 597 is another variable.
    acf_test_add_assignment(598, "top|core|pll", "82");
    acf_test_add_assignment(598, "top|core|pll", "garbage");
    acf_test_add_assignment(598, "top|core|pll", "135");
    acf_test_add_assignment(598, "top", "136");
    acf_test_add_assignment(597, "top|core|pll", "1");
    std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs = read(true);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].second, 82);
    EXPECT_EQ(pairs[1].second, 135);

    // Pairs are appended to what the caller holds.
    pairs.assign(1, {nullptr, -1});
    EXPECT_TRUE(CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(static_cast<ACF_VARIABLE_TYPE_ENUM>(598), true, {}, term,
                                                             &pairs));
    EXPECT_EQ(pairs.size(), 3u);

    // An instance without assignments of its own inherits only when asked to.
    acf_test_reset();
    acf_test_set_project_open(true);
    acf_test_add_assignment(598, "top", "136");
    EXPECT_TRUE(read(true).empty());
    // The search climbs from "top|core|pll" over "top|core" to "top", where it finds 136.
    pairs = read(false);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].second, 136);

    // Assignments from a source: only those from the candidates, paired with them.
    acf_test_add_assignment_from(598, "dqs_pin", "top|core|pll", "4");
    acf_test_add_assignment_from(598, "other_pin", "top|core|pll", "5");
    // The assignment from other_pin also targets the PLL, but its source is not among the
    // candidates, so only the 4 is returned.
    pairs = read(true, {pin_term});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, pin_term);
    EXPECT_EQ(pairs[0].second, 4);

    std::vector<CUT_ACF_ASSIGNMENT_PAIR> none;
    EXPECT_FALSE(CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(static_cast<ACF_VARIABLE_TYPE_ENUM>(598), true, {},
                                                              nullptr, &none));
    // The assignment on "top" that read(false) found earlier is still stored, so the empty answers
    // come from the closed project and then from the absent manager.
    acf_test_set_project_open(false);
    EXPECT_TRUE(read(false).empty());
    acf_test_set_manager_present(false);
    EXPECT_TRUE(read(false).empty());
}

// Each source's texts come from the nearest level that this source assigns to, whatever other
// sources assign at nearer levels; sources keep the candidates' order.
TEST_F(CutAcfAssignmentUtil, SourcesInheritEachFromItsOwnNearestLevel)
{
    CDB_ATOM_NODE* other = b.add_atom(CDB_ATOM_JEBROV_IO_PAD_ENUM, "top|dq_pin");
    CDB_ATOM_OTERM* other_term = B::add_oterm(other, util_out(0));
    // From the target outwards the levels are "top|core|pll", "top|core" and "top". The source
    // "top|dq_pin" assigns at the first, so its 1 hides its 4 on "top"; dqs_pin first assigns at
    // the second, so its 2 hides its 3. The 1 on the nearer level must not stop the search for
    // dqs_pin.
    acf_test_add_assignment_from(598, "top|dq_pin", "top|core|pll", "1");
    acf_test_add_assignment_from(598, "dqs_pin", "top|core", "2");
    acf_test_add_assignment_from(598, "dqs_pin", "top", "3");
    acf_test_add_assignment_from(598, "top|dq_pin", "top", "4");
    acf_test_add_assignment_from(598, "dqs_pin", "top|core|pl", "5");  // a prefix of the target's name
    acf_test_add_assignment(598, "top|core|pll", "6");                  // no source: never paired

    // A null candidate is passed over without disturbing the others. In the exact row dqs_pin
    // drops out, as it assigns nothing to the PLL itself, and in the last row the candidate is the
    // target's own output, which is the source of no assignment.
    const struct
    {
        const char* name;
        bool exact;
        std::vector<CDB_ATOM_OTERM*> candidates;
        std::vector<std::pair<CDB_ATOM_OTERM*, int>> pairs;
    } rows[] = {
        {"inherited", false, {pin_term, other_term}, {{pin_term, 2}, {other_term, 1}}},
        {"inherited, other order", false, {other_term, nullptr, pin_term}, {{other_term, 1}, {pin_term, 2}}},
        {"exact", true, {pin_term, other_term}, {{other_term, 1}}},
        {"source assigns nowhere", false, {term}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs = read(row.exact, row.candidates);
        EXPECT_EQ(pairs, row.pairs);
    }
    // A level that many sources assign to answers the same.
    for (const char* source : {"a", "b", "c", "d"})
        acf_test_add_assignment_from(598, source, "top|core|pll", "7");
    // The four added sources are not candidates, so their texts on the nearest level must neither
    // appear nor keep dqs_pin from inheriting its 2 from "top|core".
    EXPECT_EQ(read(false, rows[0].candidates), rows[0].pairs);
}

TEST_F(CutAcfAssignmentUtil, TimeValuedAssignmentsKeepUnreadableTextsAsIllegalTimes)
{
    const auto dqs_frequency = static_cast<ACF_VARIABLE_TYPE_ENUM>(354);
    // Does for time values what read does for integers; the type of the pairs selects the
    // overload. An illegal time still counts as found, since it is returned as a pair.
    auto read_times = [&](bool exact, const std::vector<CDB_ATOM_OTERM*>& candidates) {
        std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR> pairs;
        const bool found = CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(dqs_frequency, exact, candidates, term, &pairs);
        EXPECT_EQ(found, !pairs.empty());
        return pairs;
    };
    // A frequency is turned into its period, in picoseconds: 200 MHz is 5 ns, so 5000. An
    // unreadable text yields a pair with an illegal time, whereas the integer form drops it. This
    // covers the empty text, a missing unit, trailing words or a trailing zero byte, and a number
    // out of range.
    struct
    {
        std::string text;
        int tsm_delay;  // BIG_ILLEGAL_TSM_DELAY: an illegal time
    } rows[] = {
        {"200 MHz", 5000},
        {"2.5ns", 2500},
        {"1250 ps", 1250},
        {"400", BIG_ILLEGAL_TSM_DELAY},  // no unit
        {"3 ns and more", BIG_ILLEGAL_TSM_DELAY},
        {std::string("3 ns\0", 5), BIG_ILLEGAL_TSM_DELAY},
        {"", BIG_ILLEGAL_TSM_DELAY},
        {"99999999999999999999 GHz", BIG_ILLEGAL_TSM_DELAY},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        acf_test_reset();
        acf_test_set_project_open(true);
        acf_test_add_assignment(354, "top|core|pll", row.text);
        const std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR> pairs = read_times(true, {});
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].first, nullptr);
        // The legality and the delay are checked apart; an illegal time converts to
        // BIG_ILLEGAL_TSM_DELAY, so one column of the table serves both checks.
        EXPECT_EQ(pairs[0].second.is_legal(), row.tsm_delay != BIG_ILLEGAL_TSM_DELAY);
        EXPECT_EQ(pairs[0].second.convert_to_tsm_delay(), row.tsm_delay);
    }

    // Inherited from the enclosing instance, and from a source among the candidates.
    acf_test_reset();
    acf_test_set_project_open(true);
    acf_test_add_assignment(354, "top|core", "100 MHz");
    acf_test_add_assignment_from(354, "dqs_pin", "top|core|pll", "1 ns");
    acf_test_add_assignment(356, "top|core|pll", "1 ns");
    // Nothing matches exactly: the 100 MHz sits on the enclosing instance, the 1 ns for 354 has a
    // source while no candidates are given, and 356 is another variable.
    EXPECT_TRUE(read_times(true, {}).empty());
    std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR> pairs = read_times(false, {});
    ASSERT_EQ(pairs.size(), 1u);
    // 100 MHz has a period of 10 ns, which is 10000 ps.
    EXPECT_EQ(pairs[0].second.convert_to_tsm_delay(), 10000);
    // The null candidate is skipped, and the one pair left carries the pin's terminal and its 1 ns
    // as 1000 ps.
    pairs = read_times(true, {nullptr, pin_term});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, pin_term);
    EXPECT_EQ(pairs[0].second.convert_to_tsm_delay(), 1000);
}

// A pin: core -> out register -> delay chain -> obuf -> pad; oe register -> obuf; pad -> ibuf
// -> DDIO input clocked by a DQS delay chain through a delay chain.
class CutAtomIoDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        acf_test_reset();
        acf_test_set_project_open(true);
        pad = b.add_atom(CDB_ATOM_JEBROV_IO_PAD_ENUM, "pin_a");
        obuf = b.add_atom(CDB_ATOM_JEBROV_IO_OBUF_ENUM);
        out_reg = b.add_atom(CDB_ATOM_JEBROV_FF_ENUM, "out_reg");
        oe_reg = b.add_atom(CDB_ATOM_JEBROV_FF_ENUM, "oe_reg");
        chain = b.add_atom(CDB_ATOM_JEBROV_DELAY_CHAIN_ENUM);
        core = b.add_atom(CDB_ATOM_JEBROV_LCELL_COMB_ENUM);
        ddio = b.add_atom(CDB_ATOM_JEBROV_DDIO_IN_ENUM);
        dqs = b.add_atom(CDB_ATOM_JEBROV_DQS_DELAY_CHAIN_ENUM);
        dqs_chain = b.add_atom(CDB_ATOM_JEBROV_DELAY_CHAIN_ENUM);
        // Both registers are marked as I/O registers because the output buffer queries accept only
        // such a register; a test removes the mark to show it.
        B::add_kind(out_reg, CDB_ATOM_KIND_IO_REG);
        B::add_kind(oe_reg, CDB_ATOM_KIND_IO_REG);
        B::connect(core, util_out(0), out_reg, util_in(20));
        B::connect(out_reg, util_out(10), chain, util_in(20));
        // The buffer takes its data on input 20 and its output enable on input 22; the register
        // queries tell the two registers apart by these ports.
        B::connect(chain, util_out(0), obuf, util_in(20));
        B::connect(oe_reg, util_out(10), obuf, util_in(22));
        B::connect(obuf, util_out(0), pad, util_in(25));
        B::connect(dqs, util_out(0), dqs_chain, util_in(0));
        B::connect(dqs_chain, util_out(0), ddio, util_in(7));
        // Input 8 is driven by core logic and so serves as the counterexample to input 7, which is
        // reached from the DQS delay chain.
        B::connect(core, util_out(1), ddio, util_in(8));
        // The number 40 must match the global id that the device test gives to its pad, as this is
        // how the atom is matched to a device pad.
        B::set_location(pad, 40, DEV_ELEMENT_IO_PAD);
    }
    // Clears the current device as well as the assignments. It is global too, and the device test
    // starts by expecting that there is none.
    void TearDown() override
    {
        acf_test_reset();
        dmgr_test_reset();
    }

    B b{UTIL_FAMILY};
    CDB_ATOM_NODE *pad, *obuf, *out_reg, *oe_reg, *chain, *core, *ddio, *dqs, *dqs_chain;
};

TEST_F(CutAtomIoDevice, RegistersAndDqsClocksFollowTheConnections)
{
    EXPECT_EQ(CUT_ATOM_IO::get_out_reg_from_obuf(obuf), out_reg);  // through the delay chain
    EXPECT_EQ(CUT_ATOM_IO::get_oe_reg_from_obuf(obuf), oe_reg);
    EXPECT_EQ(CUT_ATOM_IO::get_out_reg_from_obuf(pad), nullptr);  // not an output buffer
    // Changes the netlist for the rest of this test, so it has to come after the check that finds
    // the register. The connection stays, and only the missing mark makes the answer null.
    B::remove_kind(oe_reg, CDB_ATOM_KIND_IO_REG);
    EXPECT_EQ(CUT_ATOM_IO::get_oe_reg_from_obuf(obuf), nullptr);  // a core register
    EXPECT_TRUE(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(ddio, util_in(7)));
    // Input 8 has a driver, but not a DQS chain, while input 9 was never connected at all; both
    // answer false.
    EXPECT_FALSE(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(ddio, util_in(8)));
    EXPECT_FALSE(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(ddio, util_in(9)));
    EXPECT_FALSE(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(nullptr, util_in(7)));
}

TEST_F(CutAtomIoDevice, UserLoadsAndTransitionTimes)
{
    // The same text is read in two ways. As a load only a non-negative integer counts, so "250 ps"
    // and "-3" give -1. As a transition time a plain number is taken in picoseconds, even a
    // negative one, and a unit of time is converted, so "1.5ns" gives 1500. A frequency such as
    // "10 MHz" is refused here, although the time-valued assignments accept one.
    struct ROW
    {
        std::string text;
        int load;        // as an output pin load
        int transition;  // as a transition time
    };
    const int none = BIG_ILLEGAL_TSM_DELAY;
    const ROW rows[] = {
        {"8", 8, 8},           {"250 ps", -1, 250},    {"1.5ns", -1, 1500}, {"", -1, none},
        {"fast", -1, none},    {"-3", -1, -3},         {"10 MHz", -1, none}, {"99999999999999999999 s", -1, none},
        {std::string("5\0", 2), -1, none},
    };
    // Without an assignment the load is -1 and the transition time is the illegal delay, the same
    // answers as for unreadable texts.
    EXPECT_EQ(CUT_ATOM_IO::get_io_output_load(pad), -1);
    EXPECT_EQ(CUT_ATOM_IO::get_io_input_transition_time(pad, true), none);
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.text);
        acf_test_reset();
        acf_test_set_project_open(true);
        acf_test_add_assignment(CUT_ACF_OUTPUT_PIN_LOAD, "pin_a", row.text);
        acf_test_add_assignment(CUT_ACF_INPUT_TRANSITION_TIME_FALL, "pin_a", row.text);
        EXPECT_EQ(CUT_ATOM_IO::get_io_output_load(pad), row.load);
        EXPECT_EQ(CUT_ATOM_IO::get_io_input_transition_time(pad, false), row.transition);
        // Only the fall time is assigned in this loop, so the query with true must stay without a
        // value and not borrow it.
        EXPECT_EQ(CUT_ATOM_IO::get_io_input_transition_time(pad, true), none);
    }
    EXPECT_EQ(CUT_ATOM_IO::get_io_output_load(nullptr), -1);
}

TEST_F(CutAtomIoDevice, DevicePadsStandardsAndCurrentStrengths)
{
    const auto std_a = static_cast<DEV_IO_STANDARD_ENUM>(5);
    const auto std_b = static_cast<DEV_IO_STANDARD_ENUM>(6);
    // Without a current device every device query answers as for missing data.
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_io_node(pad), nullptr);
    // A load of 10 is the answer when no description gives one, and the strength is handed back as
    // it came.
    EXPECT_EQ(CUT_ATOM_IO::get_io_std_reporting_default_output_load(std_a), 10);
    EXPECT_EQ(CUT_ATOM_IO::translate_current_strength_type(std_a, DEV_CURRENT_STRENGTH_DEFAULT, nullptr),
              DEV_CURRENT_STRENGTH_DEFAULT);

    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    d.create_pad_info();
    // Pad 3 gets the global id 40, the location of the pad atom, so the lookup must return pad 3
    // and not take 40 as a pad number.
    d.set_pad_int(3, DEV_PAD_INT_GLOBAL_ID, 40);
    // The pad describes std_a with a maximum of 16 mA only, while the default description has a
    // maximum of 8 mA and a default of 4 mA. The gap in the pad's description is deliberate, since
    // one row below depends on it.
    d.set_pad_io_standard_int(3, std_a, DEV_IO_STANDARD_DESC_INT_MAX_CURRENT_STRENGTH, DEV_CURRENT_STRENGTH_16MA);
    d.set_default_io_standard_int(std_a, DEV_IO_STANDARD_DESC_INT_MAX_CURRENT_STRENGTH, DEV_CURRENT_STRENGTH_8MA);
    d.set_default_io_standard_int(std_a, DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH, DEV_CURRENT_STRENGTH_4MA);
    d.set_default_io_standard_int(std_a, DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD, 5);
    // std_b is described on pad 3 alone and has no default description, so questions asked without
    // a pad find nothing for it.
    d.set_pad_io_standard_bool(3, std_b, DEV_IO_STANDARD_DESC_BOOL_IS_HSSI_ONLY, true);
    // From here on the queries see this device; the same load question that gave 10 above now
    // gives the 5 of the default description.
    dmgr_test_set_current_device(d.build());

    const DEV_PAD* dev_pad = CUT_ATOM_IO::get_pad_from_io_node(pad);
    ASSERT_NE(dev_pad, nullptr);
    EXPECT_EQ(dev_pad->get_id(), 3);
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_io_node(obuf), nullptr);  // unplaced
    EXPECT_EQ(CUT_ATOM_IO::get_io_std_reporting_default_output_load(std_a), 5);
    EXPECT_EQ(CUT_ATOM_IO::get_io_std_reporting_default_output_load(std_b), 10);
    EXPECT_FALSE(CUT_ATOM_IO::is_hssi_only_io_standard(std_b));  // only the pad's own says so

    // Given a pad, only its own description is consulted, and an item it lacks is not filled in
    // from the default: DEFAULT with dev_pad stays DEFAULT instead of becoming 4 mA. Without a pad
    // the default description answers. A strength that cannot be translated is returned unchanged,
    // as the fixed 12 mA is.
    struct ROW
    {
        DEV_IO_STANDARD_ENUM standard;
        DEV_CURRENT_STRENGTH_ENUM strength;
        const DEV_PAD* pad;
        DEV_CURRENT_STRENGTH_ENUM expected;
    };
    const ROW rows[] = {
        {std_a, DEV_CURRENT_STRENGTH_MAX_MA, dev_pad, DEV_CURRENT_STRENGTH_16MA},   // the pad's own
        {std_a, DEV_CURRENT_STRENGTH_MAX_MA, nullptr, DEV_CURRENT_STRENGTH_8MA},    // the default
        {std_a, DEV_CURRENT_STRENGTH_DEFAULT, nullptr, DEV_CURRENT_STRENGTH_4MA},
        {std_a, DEV_CURRENT_STRENGTH_MIN_MA, nullptr, DEV_CURRENT_STRENGTH_MIN_MA},  // no item
        {std_a, DEV_CURRENT_STRENGTH_DEFAULT, dev_pad, DEV_CURRENT_STRENGTH_DEFAULT},  // pad lacks the item
        {std_a, DEV_CURRENT_STRENGTH_12MA, nullptr, DEV_CURRENT_STRENGTH_12MA},     // not translated
        {std_b, DEV_CURRENT_STRENGTH_MAX_MA, nullptr, DEV_CURRENT_STRENGTH_MAX_MA},  // no description
    };
    for (const ROW& row : rows)
        EXPECT_EQ(CUT_ATOM_IO::translate_current_strength_type(row.standard, row.strength, row.pad), row.expected);

    EXPECT_EQ(CUT_ATOM_IO::get_io_current_strength(obuf), DEV_CURRENT_STRENGTH_DEFAULT);
    // The strength is a setting on the atom itself; before it is set, the query answers with the
    // default strength.
    B::set_enum_setting(obuf, CGA_ENUM_CURRENT_STRENGTH, DEV_CURRENT_STRENGTH_6MA);
    EXPECT_EQ(CUT_ATOM_IO::get_io_current_strength(obuf), DEV_CURRENT_STRENGTH_6MA);
}

TEST(CutBlockUtil, RamMacAndTransceiverAttributes)
{
    B b(UTIL_FAMILY);
    CDB_ATOM_NODE* ram = b.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    CDB_ATOM_NODE* mac = b.add_atom(CDB_ATOM_JEBROV_MAC_ENUM);
    B::set_attribute(ram, CUT_ATTR_RAM_MODE, 4);
    // The key is made from a port and a flag number. Flag 32 is set on port 0 only and flag 82 on
    // port 1 only, so a mix-up of ports shows below. Flag 4 is stored as 0, which must read like a
    // flag that is not set.
    B::set_attribute(ram, cut_ram_flag_key(0, 32), 1);
    B::set_attribute(ram, cut_ram_flag_key(1, 82), 1);
    B::set_attribute(ram, cut_ram_flag_key(1, 4), 0);
    B::set_attribute(ram, CUT_ATTR_RAM_PHYSICAL_PORT, 1);
    // A stored 0 is used on purpose: it must come back as 0, while the RAM, which lacks the
    // attribute, answers -1.
    B::set_attribute(mac, CUT_ATTR_MAC_BASE_WIDTH, 0);
    B::set_attribute(mac, cut_mac_input_registered_key(3), 1);
    B::set_attribute(mac, CUT_ATTR_HSSI_DIFFERENTIAL_PIN, 1);

    EXPECT_EQ(CUT_RAM_UTIL::get_ram_mode(ram), 4);
    // A missing mode reads as 0, while a missing physical port or ECC setting reads as -1, so 0
    // alone does not tell whether a mode was stored.
    EXPECT_EQ(CUT_RAM_UTIL::get_ram_mode(mac), 0);
    // With a port as second argument the same name returns the set of flags of that port. The
    // count of 1 shows that the flags of port 1 are not mixed in.
    const CUT_RAM_FLAGS port0 = CUT_RAM_UTIL::get_ram_mode(ram, 0);
    EXPECT_EQ(port0.count(), 1u);
    EXPECT_TRUE(port0[32]);
    EXPECT_TRUE(CUT_RAM_UTIL::ram_mode_is(ram, 1, 82));
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, 1, 4));
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, 0, 82));
    // CUT_RAM_PORT_MAX is just past the last port and -1 lies before the first; out of range ports
    // give false or an empty set.
    EXPECT_FALSE(CUT_RAM_UTIL::ram_mode_is(ram, CUT_RAM_PORT_MAX, 32));
    EXPECT_TRUE(CUT_RAM_UTIL::get_ram_mode(ram, -1).none());
    EXPECT_EQ(CUT_RAM_UTIL::get_physical_port(ram), 1);
    EXPECT_EQ(CUT_RAM_UTIL::get_physical_port(nullptr), -1);
    EXPECT_EQ(CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(ram), -1);

    EXPECT_EQ(CUT_MAC_UTIL::get_base_width_enum(mac), 0);
    EXPECT_EQ(CUT_MAC_UTIL::get_base_width_enum(ram), -1);
    EXPECT_TRUE(CUT_MAC_UTIL::is_input_port_registered(mac, util_in(3)));
    // The attribute is kept per input port, so registering input 3 says nothing about input 4.
    EXPECT_FALSE(CUT_MAC_UTIL::is_input_port_registered(mac, util_in(4)));
    EXPECT_FALSE(CUT_MAC_UTIL::is_mac_out_rounding_used(mac));
    // The atom here is the MAC block: the answer follows the attribute stored on it, and the RAM
    // without the attribute answers false.
    EXPECT_TRUE(CUT_CDR_UTIL::is_hssi_differential_pin(mac, nullptr));
    EXPECT_FALSE(CUT_CDR_UTIL::is_hssi_differential_pin(ram, nullptr));
}

}  // namespace
