// Group-C logic-element util records: defaults and which members take part in equality.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "msg_test.h"
#include "tis_wolmerkv_le_util.h"

namespace
{
// Turns a plain number into a DTM_NODE_ENUM, so the tests can pass speeds and io types by value,
// among them 5, a speed for which the dump prints "Unknown".
DTM_NODE_ENUM wolmerkv_le_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
}  // namespace

// Pins the numbers a record starts with. The equality test below relies on them: it breaks
// equality by setting members to values that differ from these defaults.
TEST(WolmerkvLeUtils, DefaultsAreEqualAndTheBaseIsBlank)
{
    TIS_WOLMERKV_LCELL_COMB_UTIL cell;
    EXPECT_EQ(cell.get_index(), -1);
    EXPECT_EQ(cell.get_dtm_timing_node(), nullptr);
    EXPECT_EQ(cell.get_output_chain_mode(), 638);
    EXPECT_EQ(cell.get_speed(), 161);
    EXPECT_EQ(cell.get_dev_element(), 605);
    EXPECT_EQ(cell.get_mux_loading(), 2);
    EXPECT_TRUE(cell.util_equals(&cell));
    TIS_WOLMERKV_FF_UTIL ff;
    EXPECT_EQ(ff.get_speed(), 161);
    EXPECT_EQ(ff.get_clock_inversion(), 0);
    EXPECT_EQ(ff.get_root_dtm_node(), nullptr);
    EXPECT_FALSE(ff.is_set_from_report());
    TIS_WOLMERKV_LUTRAM_UTIL ram;
    EXPECT_EQ(ram.get_mode(), TIS_LUTRAM_MODE_NONE);
    EXPECT_EQ(ram.get_speed(), 161);
    // A null argument must raise an internal error whose text holds the failed condition, not
    // return false.
    EXPECT_FATAL_INTERNAL_ERROR(cell.util_equals(nullptr), "util != 0", "TIS");
}

// Changes one member at a time on one of two default records and expects them to stop being equal.
// A member that joins the comparison needs its own row here, or dropping it later would go
// unnoticed.
TEST(WolmerkvLeUtils, EachSavedMemberTakesPartInEquality)
{
    using CELL = TIS_WOLMERKV_LCELL_COMB_UTIL;
    // Each new value has to differ from the default, or the row would leave the records equal and
    // fail: 639 against 638 for the chain mode, 162 against 161 for the speed, 606 against 605, 3
    // against 2.
    const std::vector<std::function<void(CELL&)>> cell_changes = {
        [](CELL& u) { u.set_is_fractured_mode(true); },
        [](CELL& u) { u.set_is_datad_reg_feedback(true); },
        [](CELL& u) { u.set_is_datae_reg_feedback(true); },
        [](CELL& u) { u.set_is_datad_lut_cascade(true); },
        [](CELL& u) { u.set_output_chain_mode(static_cast<DTM_ENUM>(639)); },
        [](CELL& u) { u.set_extended_lut(true); },
        [](CELL& u) { u.set_speed(wolmerkv_le_ne(162)); },
        [](CELL& u) { u.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(606)); },
        [](CELL& u) { u.set_mux_loading(3); },
        [](CELL& u) { u.set_ble_index(1); },
    };
    for (std::size_t i = 0; i < cell_changes.size(); ++i)
    {
        // Both records are built anew in each round, so changes do not add up and a difference can
        // come from row i alone.
        CELL plain, changed;
        cell_changes[i](changed);
        // The row number is printed on failure and counts from zero, so 6 points at the speed row.
        EXPECT_FALSE(plain.util_equals(&changed)) << i;
        EXPECT_FALSE(changed.util_equals(&plain)) << i;
    }

    using FF = TIS_WOLMERKV_FF_UTIL;
    // The last row sets one delay chain entry, which takes a key and a value; that single entry
    // must be enough to make the records differ.
    const std::vector<std::function<void(FF&)>> ff_changes = {
        [](FF& u) { u.set_input_mode(static_cast<TIS_WOLMERKV_FF_INPUT_MODE>(1)); },
        [](FF& u) { u.set_phys_impl(static_cast<TIS_WOLMERKV_FF_PHYS_IMPL>(1)); },
        [](FF& u) { u.set_clock_inversion(static_cast<DTM_ENUM>(5)); },
        [](FF& u) { u.set_speed(wolmerkv_le_ne(162)); },
        [](FF& u) { u.set_io_type(wolmerkv_le_ne(46)); },
        [](FF& u) { u.set_is_datain_driven_by_half_rate_ddio_out(true); },
        [](FF& u) { u.set_is_clk_port_driven_by_phy_clkbuf(true); },
        [](FF& u) { u.set_is_regout_driving_resync_ff_only(true); },
        [](FF& u) { u.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149), 3); },
    };
    for (std::size_t i = 0; i < ff_changes.size(); ++i)
    {
        FF plain, changed;
        ff_changes[i](changed);
        EXPECT_FALSE(plain.util_equals(&changed)) << i;
    }
    // The root node is transient.
    FF with_root, without_root;
    DTM_NODE root;
    with_root.set_root_dtm_node(&root);
    // Just one of the two records has a root node, so this fails as soon as the pointer enters the
    // comparison.
    EXPECT_TRUE(with_root.util_equals(&without_root));

    TIS_WOLMERKV_LUTRAM_UTIL ram, mode, speed;
    mode.set_mode(static_cast<TIS_LUTRAM_MODE>(2));
    speed.set_speed(wolmerkv_le_ne(162));
    ram.set_root_dtm_node(&root);
    EXPECT_FALSE(ram.util_equals(&mode));
    EXPECT_FALSE(ram.util_equals(&speed));
    const TIS_WOLMERKV_LUTRAM_UTIL blank;
    // Here ram has a root node and blank has none, yet they are equal. This also backs the two
    // inequalities above: they must come from the mode and the speed, not from the node.
    EXPECT_TRUE(ram.util_equals(&blank));
}

TEST(WolmerkvLeUtils, DumpsNameEveryMember)
{
    // The second constructor argument is the index that opens the dump. One record serves all rows
    // because each row sets both printed members again.
    TIS_WOLMERKV_LUTRAM_UTIL ram(nullptr, 7);
    const struct
    {
        int mode;
        int speed;
        const char* text;
    } ram_cases[] = {
        {0, 161, "\n7 : TIS_WOLMERKV_LUTRAM_UTIL\n\tm_speed = HIGH_SPEED\n\tm_mode = ILLEGAL\n"},
        {1, 162, "\n7 : TIS_WOLMERKV_LUTRAM_UTIL\n\tm_speed = LOW_SPEED\n\tm_mode = DUAL PORT X32/X64\n"},
        {4, 5, "\n7 : TIS_WOLMERKV_LUTRAM_UTIL\n\tm_speed = Unknown\n\tm_mode = JEBROV/ZENNOCKV WRITE BEFORE READ\n"},
        {6, 161, "\n7 : TIS_WOLMERKV_LUTRAM_UTIL\n\tm_speed = HIGH_SPEED\n\tm_mode = Unknown\n"},
    };
    for (const auto& c : ram_cases)
    {
        ram.set_mode(static_cast<TIS_LUTRAM_MODE>(c.mode));
        ram.set_speed(wolmerkv_le_ne(c.speed));
        std::ostringstream out;
        ram.dump_util(out);
        // Compares the whole text, so a new, renamed or reordered line in this dump needs new
        // expected strings.
        EXPECT_EQ(out.str(), c.text);
    }

    TIS_WOLMERKV_FF_UTIL ff(nullptr, 3);
    const struct
    {
        int input_mode;
        int impl;
        int inversion;
        const char* head;
    } ff_cases[] = {
        {1, 1, 0, "\n3 : TIS_WOLMERKV_FF_UTIL\n\tm_input_mode = COMBOUT\n\tm_phys_impl = LE_FF\n"
                  "\tm_clock_inversion = DTM_NONE\n\tm_speed = HIGH_SPEED\n"},
        {8, 5, 998, "\n3 : TIS_WOLMERKV_FF_UTIL\n\tm_input_mode = REGISTER PACKED MODE THROUGH F1\n"
                    "\tm_phys_impl = IO RESYNC REG\n\tm_clock_inversion = DTM_NCLK1MX\n\tm_speed = HIGH_SPEED\n"},
        {9, 6, 994, "\n3 : TIS_WOLMERKV_FF_UTIL\n\tm_input_mode = Unknown input mode\n\tm_phys_impl = Unknown\n"
                    "\tm_clock_inversion = Unknown\n\tm_speed = HIGH_SPEED\n"},
    };
    for (const auto& c : ff_cases)
    {
        ff.set_input_mode(static_cast<TIS_WOLMERKV_FF_INPUT_MODE>(c.input_mode));
        ff.set_phys_impl(static_cast<TIS_WOLMERKV_FF_PHYS_IMPL>(c.impl));
        ff.set_clock_inversion(static_cast<DTM_ENUM>(c.inversion));
        ff.set_is_regout_driving_resync_ff_only(true);
        std::ostringstream out;
        ff.dump_util(out);
        // Cuts the dump to the length of the expected head, which leaves the lines after the speed
        // open. A dump shorter than the head still fails, as the cut text is then shorter too.
        EXPECT_EQ(out.str().substr(0, std::string(c.head).size()), c.head);
        EXPECT_NE(out.str().find("\n\tm_is_regout_driving_resync_ff_only1\n"), std::string::npos) << out.str();
    }

    TIS_WOLMERKV_LCELL_COMB_UTIL cell(nullptr, 2);
    cell.set_is_datae_reg_feedback(true);
    cell.set_mux_loading(4);
    std::ostringstream out;
    cell.dump_util(out);
    const std::string text = out.str();
    // Searching backwards from position 0 can match at the very start alone, so this is a
    // starts-with check. The expected text stops before the chain mode's value, which stays
    // unpinned.
    EXPECT_EQ(text.rfind("\n2 : TIS_WOLMERKV_LCELL_COMB_UTIL\n\tm_is_fractured_mode = 0\n"
                         "\tm_is_datad_reg_feedback = 0\n\tm_is_datae_reg_feedback = 1\n"
                         "\tm_is_datad_lut_cascade = 0\n\tm_output_chain_mode = ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n\tm_extended_lut = 0\n\tm_dev_element = "), std::string::npos) << text;
    // The newlines and the order of these three lines are part of the match; the speed was not set
    // and so shows the name for 161.
    EXPECT_NE(text.find("\n\tm_mux_loading = 4\n\tm_ble_index = 0\n\tm_speed = HIGH_SPEED\n"), std::string::npos)
        << text;
}
