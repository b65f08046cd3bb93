/*
 * Checks what the register settings decide while they are being constructed, before any atom is
 * processed. A table row supplies families, block type, group type and group index; a small
 * function builds one setting from them and flattens what it chose into a list of numbers, which
 * is compared with the row, or the construction has to stop with a given message. The settings
 * receive only the group, so the compile context with its families has to be in place first. A
 * second test covers family 8, where the output-enable flags also depend on the current device,
 * its part and a configuration switch.
 */
#include "asmio_reg_test_fixture.h"

#include "dmgr_test.h"
#include "dev_test.h"

#include <functional>

using namespace asmio_reg_test;

namespace
{

using REG_CTOR_SEEN = std::vector<long>;
using REG_CTOR_MAKE = std::function<REG_CTOR_SEEN(const ASMDB_ARCH_GROUP_BASE&)>;
using REG_CTOR_ACCESS = ASMIO_REG_TEST_ACCESS;

// One construction to try. Flags, rule choices, register kinds, ports and block types are all
// reduced to longs, so that a single table can serve classes that expose quite different state.
struct REG_CTOR_CASE
{
    const char* what;
    int base_family;
    // Differs from the base family only in the family 14 rows for clear select and OE. There it
    // decides the result: for clear select, user family 61 gives {0, 0, 1}, 17 gives {0, 0, 0} and
    // 16 stops the construction.
    int user_family;
    int group_type;
    // Some classes keep this number and others translate it: the DQS clock setting reports 189
    // unchanged in family 51, but 132 for the same 189 in family 33.
    int block_type;
    // Nonzero only in the LAB data rows, where index 0 gives port 9, index 3 gives 14177 and index
    // 4 is rejected.
    int group_index;
    REG_CTOR_MAKE make;
    REG_CTOR_SEEN expected;  // ignored when `fatal` is given
    // Null means that construction must succeed and match the expected values; otherwise this is
    // the message it must stop with.
    const char* fatal;
};

// The rule a class chose: 0 for rule a, 1 for rule b, -1 for another.
template <class SETTING>
long reg_ctor_rule(const SETTING& s, ASMIO_REG_RULE a, ASMIO_REG_RULE b)
{
    // No row expects -1, so a setting that picks a rule outside its own pair fails the comparison
    // instead of passing as one of the two.
    return s.get_process_atom_rule() == a ? 0 : s.get_process_atom_rule() == b ? 1 : -1;
}

// The setting lives only for the duration of the call and just the numbers leave it. The group is
// passed by reference and the caller keeps it alive throughout, which matters because the setting
// is given its address. The functions below work the same way.
const REG_CTOR_MAKE reg_ctor_ce = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_CE_INVERT s(&g, reg_kind(REG_OE_FF));
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::include_out_reg(s)};
};
const REG_CTOR_MAKE reg_ctor_clk = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_CLK_INVERT s(&g, reg_kind(REG_OUT_FF));
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::follow_oe_clkout0(s)};
};
const REG_CTOR_MAKE reg_ctor_clr = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_CLR_INVERT s(&g);
    return REG_CTOR_SEEN{reg_ctor_rule(s, asmio_clr_invert_rule_a, asmio_clr_invert_rule_b)};
};
const REG_CTOR_MAKE reg_ctor_sclr = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_SCLR_INVERT s(&g);
    return REG_CTOR_SEEN{reg_ctor_rule(s, asmio_sclr_invert_rule_a, asmio_sclr_invert_rule_b)};
};
const REG_CTOR_MAKE reg_ctor_oereg = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_REG_OEREG_SELECT_OUTPUT s(&g);
    return REG_CTOR_SEEN{reg_ctor_rule(s, asmio_oereg_select_rule_a, asmio_oereg_select_rule_b)};
};
// The second number is the block type after translation. In family 33, 186 becomes 60, 187 becomes
// 61 and 189 becomes 132, while families 51 and 54 keep 189.
const REG_CTOR_MAKE reg_ctor_dqs_clk = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_DQS_CLK_SELECTION_MUX s(&g);
    return REG_CTOR_SEEN{reg_ctor_rule(s, asmio_clk_selection_rule_a, asmio_clk_selection_rule_b), s.get_io_block_type()};
};
// Returns the register kind as well, to show that the constructor argument is kept whichever rule
// the family selects.
const REG_CTOR_MAKE reg_ctor_rate = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_HALF_RATE_SELECTION_MUX s(&g, reg_kind(REG_OE_FF));
    return REG_CTOR_SEEN{reg_ctor_rule(s, asmio_rate_selection_rule_a, asmio_rate_selection_rule_b), s.get_reg_kind()};
};
// The rule and the last flag vary independently, so both are needed: family 8 gives rule 1 with
// flag 0, family 51 rule 1 with flag 1, and family 47 rule 0 with flag 1.
const REG_CTOR_MAKE reg_ctor_tie_off = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_SET_CE_TO_TIE_OFF s(&g, reg_kind(REG_OUT_FF));
    return REG_CTOR_SEEN{reg_ctor_rule(s, asmio_ce_tie_off_rule_a, asmio_ce_tie_off_rule_b), s.get_reg_kind(),
                         s.ties_off_when_unconnected()};
};
const REG_CTOR_MAKE reg_ctor_clr_select = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_CLR_SELECT_DDIO_OE s(&g);
    // Held in a local so that begin and end belong to the same vector; the range constructor then
    // widens each bool to a long.
    const std::vector<bool> flags = REG_CTOR_ACCESS::clr_select_flags(s);
    return REG_CTOR_SEEN(flags.begin(), flags.end());
};
// Family 8 turns block type 5 into 132 without swapping the data ports, while family 47 swaps them
// and keeps 5.
const REG_CTOR_MAKE reg_ctor_data = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_DATA_INVERT s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::swap_data_ports(s), REG_CTOR_ACCESS::data_block_type(s)};
};
const REG_CTOR_MAKE reg_ctor_scan = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_BF_SCAN_CHAIN_BYPASS s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::scan_chain_block_type(s)};
};
const REG_CTOR_MAKE reg_ctor_pin_mode = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_PIN_MODE s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::pin_mode_block_type(s)};
};
// Yields eleven numbers: ten flags, then the block type, so family 33 with block 187 ends in 61.
// Position 8, counted from zero, is the one the family 8 test below varies.
const REG_CTOR_MAKE reg_ctor_oe = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_OE_INVERT s(&g);
    const std::vector<int> flags = REG_CTOR_ACCESS::oe_flags(s);
    return REG_CTOR_SEEN(flags.begin(), flags.end());
};
const REG_CTOR_MAKE reg_ctor_lab_data = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_LABLINE_TO_DATA s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::lab_port(s)};
};
// Here the group type picks the port: 257 gives 8, 258 gives 7. The ranges differ between the LAB
// classes, so 259 is refused here yet gives 14177 for the output-enable class.
const REG_CTOR_MAKE reg_ctor_lab_input = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_LABLINE_TO_INPUT s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::lab_port(s)};
};
const REG_CTOR_MAKE reg_ctor_lab_oe = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_LABLINE_TO_OE s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::lab_port(s)};
};
const REG_CTOR_MAKE reg_ctor_lab_output = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_LABLINE_TO_OUTPUT s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::lab_port(s)};
};
// There is nothing to read back, so the empty list only shows that the constructor returned
// without a fatal error.
const REG_CTOR_MAKE reg_ctor_lab_clr = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_LABLINE_TO_CLR s(&g);
    return REG_CTOR_SEEN{};
};
const REG_CTOR_MAKE reg_ctor_feeds = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_REG_FEEDS_PIN_OUT s(&g);
    return REG_CTOR_SEEN{REG_CTOR_ACCESS::tco_one_selects_bypass(s)};
};
const REG_CTOR_MAKE reg_ctor_gorse = [](const ASMDB_ARCH_GROUP_BASE& g) {
    ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE s(&g);
    return REG_CTOR_SEEN{};
};

// Kept apart from the block type message so that a row shows which check stopped it: the scan
// chain setting refuses family 54 as a family, but family 33 with block 189 for its block type.
constexpr const char* REG_CTOR_UNSUPPORTED = "Unsupported Family";
constexpr const char* REG_CTOR_BLEK = "Unknown Blek Form Block Type";

}  // namespace

// Rows for one class sit together and cover accepted inputs and, for many classes, a rejected one.
// The OE rows leave out family 8, because that constructor also needs a current device and this
// test sets none.
TEST(AsmioRegConstructors, FlagsRulesAndBlockTypesByFamily)
{
    const REG_CTOR_CASE cases[] = {
        {"CE, family 8", 8, 8, 1, 5, 0, reg_ctor_ce, {1}, nullptr},
        {"CE, family 51", 51, 51, 1, 5, 0, reg_ctor_ce, {1}, nullptr},
        {"CE, family 60", 60, 60, 1, 5, 0, reg_ctor_ce, {0}, nullptr},
        {"CE, family 7", 7, 7, 1, 5, 0, reg_ctor_ce, {}, REG_CTOR_UNSUPPORTED},
        {"CLK, family 51", 51, 51, 1, 5, 0, reg_ctor_clk, {1}, nullptr},
        {"CLK, family 8", 8, 8, 1, 5, 0, reg_ctor_clk, {0}, nullptr},
        {"CLK, family 6", 6, 6, 1, 5, 0, reg_ctor_clk, {}, REG_CTOR_UNSUPPORTED},
        {"CLR, family 8", 8, 8, 1, 5, 0, reg_ctor_clr, {0}, nullptr},
        {"CLR, family 55", 55, 55, 1, 5, 0, reg_ctor_clr, {1}, nullptr},
        {"SCLR, family 8", 8, 8, 1, 5, 0, reg_ctor_sclr, {0}, nullptr},
        {"SCLR, family 14", 14, 14, 1, 5, 0, reg_ctor_sclr, {1}, nullptr},
        {"SCLR, family 60", 60, 60, 1, 5, 0, reg_ctor_sclr, {}, REG_CTOR_UNSUPPORTED},
        {"OE register select, family 8", 8, 8, 1, 5, 0, reg_ctor_oereg, {0}, nullptr},
        {"OE register select, family 51", 51, 51, 1, 5, 0, reg_ctor_oereg, {1}, nullptr},
        {"DQS clock, family 51", 51, 51, 1, 189, 0, reg_ctor_dqs_clk, {1, 189}, nullptr},
        {"DQS clock, family 54", 54, 54, 1, 189, 0, reg_ctor_dqs_clk, {0, 189}, nullptr},
        {"DQS clock, family 33 block 186", 33, 33, 1, 186, 0, reg_ctor_dqs_clk, {0, 60}, nullptr},
        {"DQS clock, family 33 block 187", 33, 33, 1, 187, 0, reg_ctor_dqs_clk, {0, 61}, nullptr},
        {"DQS clock, family 33 block 189", 33, 33, 1, 189, 0, reg_ctor_dqs_clk, {0, 132}, nullptr},
        {"DQS clock, family 32 block 185", 32, 32, 1, 185, 0, reg_ctor_dqs_clk, {}, "Unknown Block Type"},
        {"DQS clock, family 14", 14, 14, 1, 5, 0, reg_ctor_dqs_clk, {}, REG_CTOR_UNSUPPORTED},
        {"half rate, family 8", 8, 8, 1, 5, 0, reg_ctor_rate, {1, REG_OE_FF}, nullptr},
        {"half rate, family 45", 45, 45, 1, 5, 0, reg_ctor_rate, {0, REG_OE_FF}, nullptr},
        {"tie-off, family 8", 8, 8, 1, 5, 0, reg_ctor_tie_off, {1, REG_OUT_FF, 0}, nullptr},
        {"tie-off, family 51", 51, 51, 1, 5, 0, reg_ctor_tie_off, {1, REG_OUT_FF, 1}, nullptr},
        {"tie-off, family 47", 47, 47, 1, 5, 0, reg_ctor_tie_off, {0, REG_OUT_FF, 1}, nullptr},
        {"clear select, family 51", 51, 51, 1, 5, 0, reg_ctor_clr_select, {1, 1, 0}, nullptr},
        {"clear select, family 14 user 61", 14, 61, 1, 5, 0, reg_ctor_clr_select, {0, 0, 1}, nullptr},
        {"clear select, family 14 user 17", 14, 17, 1, 5, 0, reg_ctor_clr_select, {0, 0, 0}, nullptr},
        {"clear select, family 14 user 16", 14, 16, 1, 5, 0, reg_ctor_clr_select, {}, REG_CTOR_UNSUPPORTED},
        {"data, family 8", 8, 8, 1, 5, 0, reg_ctor_data, {0, 132}, nullptr},
        {"data, family 47", 47, 47, 1, 5, 0, reg_ctor_data, {1, 5}, nullptr},
        {"data, family 33 block 185", 33, 33, 1, 185, 0, reg_ctor_data, {1, 132}, nullptr},
        {"data, family 32 block 186", 32, 32, 1, 186, 0, reg_ctor_data, {}, REG_CTOR_BLEK},
        {"scan chain, block 183", 32, 32, 1, 183, 0, reg_ctor_scan, {61}, nullptr},
        {"scan chain, block 188", 33, 33, 1, 188, 0, reg_ctor_scan, {132}, nullptr},
        {"scan chain, block 189", 33, 33, 1, 189, 0, reg_ctor_scan, {}, REG_CTOR_BLEK},
        {"scan chain, family 54", 54, 54, 1, 182, 0, reg_ctor_scan, {}, REG_CTOR_UNSUPPORTED},
        {"pin mode, family 14", 14, 14, 1, 5, 0, reg_ctor_pin_mode, {5}, nullptr},
        {"pin mode, family 32 block 143", 32, 32, 1, 143, 0, reg_ctor_pin_mode, {132}, nullptr},
        {"pin mode, family 33 block 145", 33, 33, 1, 145, 0, reg_ctor_pin_mode, {61}, nullptr},
        {"pin mode, family 33 block 147", 33, 33, 1, 147, 0, reg_ctor_pin_mode, {}, REG_CTOR_BLEK},
        {"OE, family 51", 51, 51, 1, 5, 0, reg_ctor_oe, {1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 5}, nullptr},
        {"OE, family 14 user 17", 14, 17, 1, 5, 0, reg_ctor_oe, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5}, nullptr},
        {"OE, family 14 user 61", 14, 61, 1, 5, 0, reg_ctor_oe, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 5}, nullptr},
        {"OE, family 14 user 16", 14, 16, 1, 5, 0, reg_ctor_oe, {}, REG_CTOR_UNSUPPORTED},
        {"OE, family 33 block 187", 33, 33, 1, 187, 0, reg_ctor_oe, {1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 61}, nullptr},
        {"OE, family 32 block 189", 32, 32, 1, 189, 0, reg_ctor_oe, {}, REG_CTOR_BLEK},
        {"OE, family 45", 45, 45, 1, 5, 0, reg_ctor_oe, {1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 5}, nullptr},
        {"OE, family 47", 47, 47, 1, 5, 0, reg_ctor_oe, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5}, nullptr},
        {"OE, family 55", 55, 55, 1, 5, 0, reg_ctor_oe, {1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 5}, nullptr},
        {"OE, family 60", 60, 60, 1, 5, 0, reg_ctor_oe, {}, REG_CTOR_UNSUPPORTED},
        {"LAB data, index 0", 14, 14, 1, 5, 0, reg_ctor_lab_data, {9}, nullptr},
        {"LAB data, index 3", 14, 14, 1, 5, 3, reg_ctor_lab_data, {14177}, nullptr},
        {"LAB data, index 4", 14, 14, 1, 5, 4, reg_ctor_lab_data, {}, "Unsupported index"},
        {"LAB data, family 8", 8, 8, 1, 5, 0, reg_ctor_lab_data, {}, REG_CTOR_UNSUPPORTED},
        {"LAB input, 257", 45, 45, 257, 5, 0, reg_ctor_lab_input, {8}, nullptr},
        {"LAB input, 258", 45, 45, 258, 5, 0, reg_ctor_lab_input, {7}, nullptr},
        {"LAB input, 259", 45, 45, 259, 5, 0, reg_ctor_lab_input, {}, "Unsupported archgroup"},
        {"LAB OE, 259", 54, 54, 259, 5, 0, reg_ctor_lab_oe, {14177}, nullptr},
        {"LAB OE, 260", 54, 54, 260, 5, 0, reg_ctor_lab_oe, {8}, nullptr},
        {"LAB OE, 261", 54, 54, 261, 5, 0, reg_ctor_lab_oe, {}, "Unsupported archgroup"},
        {"LAB output, 261", 55, 55, 261, 5, 0, reg_ctor_lab_output, {8}, nullptr},
        {"LAB output, 262", 55, 55, 262, 5, 0, reg_ctor_lab_output, {7}, nullptr},
        {"LAB output, 257", 55, 55, 257, 5, 0, reg_ctor_lab_output, {}, "Unsupported archgroup"},
        {"LAB clear, family 47", 47, 47, 1, 5, 0, reg_ctor_lab_clr, {}, nullptr},
        {"LAB clear, family 32", 32, 32, 1, 5, 0, reg_ctor_lab_clr, {}, REG_CTOR_UNSUPPORTED},
        {"feeds pin out, family 45", 45, 45, 1, 5, 0, reg_ctor_feeds, {1}, nullptr},
        {"feeds pin out, family 47", 47, 47, 1, 5, 0, reg_ctor_feeds, {0}, nullptr},
        {"feeds pin out, family 54", 54, 54, 1, 5, 0, reg_ctor_feeds, {}, REG_CTOR_UNSUPPORTED},
        {"Gorse pin out, family 33", 33, 33, 1, 5, 0, reg_ctor_gorse, {}, nullptr},
        {"Gorse pin out, family 45", 45, 45, 1, 5, 0, reg_ctor_gorse, {}, REG_CTOR_UNSUPPORTED},
    };
    for (const REG_CTOR_CASE& c : cases)
    {
        // All rows share the same two assertions, so without this label a failure would not tell
        // which row caused it.
        SCOPED_TRACE(c.what);
        ASM_COMPILE_CONTEXT context;
        // Has to come before the setting is made, since the families reach the constructor through
        // the context and not through the group.
        context.set_families(static_cast<DEV_FAMILY_ENUM>(c.base_family), static_cast<DEV_FAMILY_ENUM>(c.user_family));
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.group_type, c.group_index, c.block_type);
        // The setting is constructed inside the macro, so the fatal error is raised where it can
        // be caught and checked.
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(c.make(group), c.fatal, "ASMIO");
        else
            EXPECT_EQ(c.make(group), c.expected);
    }
}

// Family 8 inverts the output enable of index 0 unless the device is one of the listed ones
// with an engineering-sample part, or the original setting is asked for.
TEST(AsmioRegConstructors, Family8OutputEnableOfIndexZeroByDevice)
{
    // One device setup for family 8. The two -1 values stand for "leave as is", which keeps a
    // forced false trait (0) distinct from no override at all.
    struct CASE
    {
        const char* what;
        int device;
        int part;         // -1: the generic part
        int es_override;  // -1: the catalogue's trait
        bool original_setting;
        bool inverted;
    };
    // The first two rows use the same device and part and differ only in the trait, which flips
    // the result. The last two have the switch on and expect no inversion, although each would
    // otherwise be inverted.
    const CASE cases[] = {
        {"listed device, engineering sample", 36, 1038, -1, false, false},
        {"listed device, production part", 36, 1038, 0, false, true},
        {"listed device, generic part", 36, -1, -1, false, true},
        {"listed device without samples", 235, 5818, -1, false, true},
        {"listed device, sample by override", 240, 5975, 1, false, false},
        {"device outside the list, sample", 100, 2956, 1, false, true},
        {"switch on", 100, 2956, -1, true, false},
        {"switch on, listed production part", 237, 5873, -1, true, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASM_COMPILE_CONTEXT context;
        context.set_families(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_FAMILY_ENUM>(8));
        // Overrides and switches are set outside the context and would carry over from the
        // previous row, so each row starts by clearing them.
        cfg_test_clear_overrides();
        dev_test_clear_trait_overrides();
        // Resolved before the override below, which is keyed by the part number actually used to
        // build the device.
        const int part = c.part == -1 ? DEV_PART_GENERIC : c.part;
        if (c.es_override != -1)
            dev_test_override_part_trait(part, static_cast<DEV_PART_TRAIT_ENUM>(14), c.es_override == 1);
        if (c.original_setting)
            cfg_set_on("asmio_original_oe0_setting");
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_DEVICE_ENUM>(c.device), part);
        // The device must be current before the setting is constructed, because the flags are
        // worked out in the constructor.
        dmgr_test_set_current_device(device.build());
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_OE_INVERT setting(&group);
        // Only position 8 depends on the row. The other ten values are fixed, so a device or
        // switch that disturbed another flag would also fail here.
        EXPECT_EQ(ASMIO_REG_TEST_ACCESS::oe_flags(setting),
                  (std::vector<int>{1, 1, 1, 1, 0, 1, 0, 1, c.inverted, 0, 5}));
        // Drops the device while its builder is still in scope. The check after the loop also
        // relies on this, as it expects no current device.
        dmgr_test_reset();
    }
    // Clears what the last row left behind, its switch included, so that later tests in the same
    // process are not affected.
    dev_test_clear_trait_overrides();
    cfg_test_clear_overrides();

    // With family 8 set but no current device, the constructor must stop instead of choosing a
    // default for the output enable of index 0.
    ASM_COMPILE_CONTEXT context;
    context.set_families(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_FAMILY_ENUM>(8));
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_OE_INVERT{&group}, "m_dev_device != NULL", "ASMIO");
}
