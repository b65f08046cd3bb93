/*
 * Checks which input of an atom decides a programmable inversion, for each group type and index,
 * and what gets recorded for it. The first test goes through a table in which every candidate
 * input is driven but at most one is inverted, so a recorded 1 points to the input that was read.
 * The second covers delay-chain inputs, where the routing elements behind the input decide, and
 * the third covers named clock routes and the way a placement becomes a group index. Connections
 * are made before build51(), conversions and usage masks after it.
 */
#include "asmio_dqs_w5_test_fixture.h"

namespace
{

constexpr const char* W5_INVERT_SOURCE = "comp/asmio/dqs/asmio_dqs_w5_invert.cpp";

// The atoms of the inversion rows.
enum W5_INVERT_ATOM
{
    W5I_DQS_CONFIG,
    W5I_IO_CONFIG_1,      // an I/O configuration atom of sub-block index 1
    W5I_DIVIDER,
    W5I_ENABLE_CTRL,      // usage 14
    W5I_OCT_DDIO_OUT,     // usage 18
    W5I_POST_DDIO_OUT,    // usage 15
    W5I_T11_DISABLE,      // usage 63
    W5I_OCT_FF,           // usage 20
    W5I_OCT_T9,           // usage 23
    W5I_OCT_T10,          // usage 24
    W5I_OBUF,
    W5I_MRANK_DDIO_OUT,   // usage 86
    W5I_LEVELING,         // clock source = value
    W5I_INPUT_PHASE_ALIGNMENT,
    W5I_OPA,              // at element value / 1000, use-primary-clock value % 10 (2: unset)
};

// Only W5I_LEVELING and W5I_OPA read value; the other kinds ignore it, and their rows pass 0.
CDB_ATOM_NODE* w5_invert_atom(W5_COMPILE& d, W5_INVERT_ATOM kind, int value)
{
    const int oct = DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH;
    const int post = DEV_ELEMENT_DQS_POSTAMBLE_PATH;
    switch (kind)
    {
    case W5I_DQS_CONFIG: return d.w5_atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG);
    case W5I_IO_CONFIG_1: return d.w5_atom(CDB_ATOM_KIND_IO_CONFIG, DEV_ELEMENT_IO_CONFIG, "io_config_1");
    case W5I_DIVIDER: return d.w5_atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER, DEV_ELEMENT_IO_CLOCK_DIVIDER);
    case W5I_ENABLE_CTRL: return d.w5_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, DEV_ELEMENT_DQS_ENABLE_CTRL);
    // Differs from the atom of the next case only in its path, and that path decides whether it
    // stands for usage 18 or 15.
    case W5I_OCT_DDIO_OUT: return d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {oct});
    case W5I_POST_DDIO_OUT: return d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {post});
    case W5I_T11_DISABLE:
        return d.w5_atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, "delay_chain_t11_disable_n", {post});
    case W5I_OCT_FF: return d.w5_atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OE, "", {oct});
    case W5I_OCT_T9: return d.w5_atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, "t9", {oct});
    case W5I_OCT_T10: return d.w5_atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, "t10", {oct});
    case W5I_OBUF: return d.w5_atom(CDB_ATOM_KIND_IO_OBUF, DEV_ELEMENT_IO_OUTPUT_BUFFER);
    case W5I_MRANK_DDIO_OUT:
        return d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH});
    case W5I_LEVELING:
    {
        CDB_ATOM_NODE* a = d.atom(CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
        NB::set_enum_setting(a, 144, value);
        return a;
    }
    case W5I_INPUT_PHASE_ALIGNMENT: return d.atom(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT);
    case W5I_OPA:
    {
        // 604001 splits into element 604 and a last digit of 1, so the setting is true. 646000
        // gives element 646 with false, and 604002 gives element 604 with the setting left unset,
        // which the rule for 503 treats as fatal.
        CDB_ATOM_NODE* a = d.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, -1, value / 1000);
        if (value % 10 != 2)
            NB::set_bool_setting(a, 246, value % 10 == 1);
        return a;
    }
    }
    // Every enumerator returns inside the switch, so only a value outside the enum gets here.
    return nullptr;
}

// The long report of a failed fan-out check, as the check is written.
std::string w5_invert_fanout_text(const char* out, const char* usage, const char* in)
{
    // Spacing and argument order are part of the expected text, so a change in the wording of the
    // check has to be repeated here.
    return std::string("s_modular_io_pin_model->is_single_or_2_fanout( atom, ") + out +
           ", 0, ASMIO_MODULAR_IO_PIN_MODEL::" + usage + ", " + in + ", 0, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_INV_POS)";
}

}  // namespace

// Every input a rule may choose is driven, the chosen one inverted: a rule that chooses an input
// records 1, one that chooses none records nothing.
TEST(AsmioDqsW5Invert, InputChosenPerGroupType)
{
    struct ROW
    {
        int type;
        // The index can change the input for the same atom: W5I_POST_DDIO_OUT under 426 is read at
        // 551 for index 0 and at 550 for index 1, and index 2 is refused.
        int group_index;
        W5_INVERT_ATOM atom;
        // For the leveling chain this is the clock source, and it picks the group type that reads
        // input 3081: source 1 goes with 502, 2 with 503 and 0 with 504. Any other pairing in the
        // table records nothing.
        int value;
        std::initializer_list<int> usages;
        int port;  // the input chosen; -1: none
        std::string fatal;
        // The default -2 means "the same as port". Setting it proves that an input is left alone:
        // the divider under 502 has input 7 inverted and still records nothing. For the output
        // buffer under 919 with usage 24, an inverted 569 is fatal, while a plain one passes.
        int inverted_port = -2;  // the input driven inverted when it is not `port`
    };
    const std::string fanout_ff_rtena = w5_invert_fanout_text("DB_DATA_OUT", "ASMIO_DQS_FF_RTENA", "DB_DATA_IN");
    const std::string fanout_t9_reg =
        w5_invert_fanout_text("DB_REG_OUT", "ASMIO_DQS_T9_DELAY_RTENA", "DB_DATA_IN");
    const std::string fanout_oe = w5_invert_fanout_text("DB_DATA_OUT", "ASMIO_DQS_DDIO_OE_MRANK", "DB_OUTPUT_ENABLE");
    // Both fan-out checks stand in one condition, so the expected text joins them with && and
    // keeps the parentheses around each.
    const std::string fanout_t11 =
        "(" + w5_invert_fanout_text("DB_DQS_ENABLE_OUT", "ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN", "DB_DATA_IN") + ") && (" +
        w5_invert_fanout_text("DB_DQS_ENABLE_OUT", "ASMIO_DQS_T11_ENABLE_DELAY_CHAIN", "DB_DATA_IN") + ")";
    // The mask decides whether the given atom is the one to be read. Under 426 the enable control
    // is read at 562 with usage 14 alone, not read once 15 joins it, and fatal when 14 is absent.
    // The register under 919 behaves alike: usage 20 alone selects input 20, 18 beside it selects
    // none, and an empty mask is fatal. Some further usages, such as 63 next to 14, lead to a
    // fan-out check instead.
    const ROW rows[] = {
        {397, 0, W5I_DQS_CONFIG, 0, {}, 20, ""},
        {433, 0, W5I_IO_CONFIG_1, 0, {}, 7, ""},
        {434, 0, W5I_DQS_CONFIG, 0, {}, 567, ""},
        {435, 0, W5I_DQS_CONFIG, 0, {}, 179, ""},
        {435, 2, W5I_IO_CONFIG_1, 0, {}, 179, ""},
        {435, 1, W5I_IO_CONFIG_1, 0, {}, -1, ""},
        {435, 1, W5I_DQS_CONFIG, 0, {}, -1, ""},
        {482, 0, W5I_DIVIDER, 0, {}, 7, ""},
        {517, 0, W5I_ENABLE_CTRL, 0, {}, 3382, ""},
        {950, 0, W5I_IO_CONFIG_1, 0, {}, 3412, ""},
        {985, 0, W5I_DQS_CONFIG, 0, {}, 3399, ""},
        {985, 0, W5I_IO_CONFIG_1, 0, {}, -1, ""},
        {909, 0, W5I_OCT_DDIO_OUT, 0, {18}, 550, ""},
        {909, 0, W5I_POST_DDIO_OUT, 0, {15}, -1, ""},
        // List A.
        {426, 0, W5I_ENABLE_CTRL, 0, {14}, 562, ""},
        {426, 0, W5I_ENABLE_CTRL, 0, {14, 15}, -1, ""},
        {426, 0, W5I_ENABLE_CTRL, 0, {}, -1, "exists_enable_ctrl"},
        {426, 0, W5I_ENABLE_CTRL, 0, {14, 63}, -1, fanout_t11},
        {426, 0, W5I_POST_DDIO_OUT, 0, {15}, 551, ""},
        {426, 0, W5I_POST_DDIO_OUT, 0, {}, -1, "exists_ddio_out"},
        {426, 0, W5I_T11_DISABLE, 0, {64}, 20, ""},
        {426, 0, W5I_T11_DISABLE, 0, {63, 14}, -1, ""},
        {426, 0, W5I_T11_DISABLE, 0, {}, -1, "exists_delay_chain"},
        {426, 0, W5I_DQS_CONFIG, 0, {14}, -1, ""},
        {426, 1, W5I_POST_DDIO_OUT, 0, {15}, 550, ""},
        {426, 2, W5I_POST_DDIO_OUT, 0, {15}, -1, "unknown LABLINE_TO_POST_AMBLE index"},
        // List B.
        {919, 0, W5I_OCT_DDIO_OUT, 0, {18}, 551, ""},
        {919, 0, W5I_OCT_DDIO_OUT, 0, {}, -1, "exists_ddio_out"},
        {919, 0, W5I_OCT_DDIO_OUT, 0, {18, 20}, -1, fanout_ff_rtena},
        {919, 0, W5I_OCT_FF, 0, {20}, 20, ""},
        {919, 0, W5I_OCT_FF, 0, {20, 18}, -1, ""},
        {919, 0, W5I_OCT_FF, 0, {}, -1, "exists_ff"},
        {919, 0, W5I_OCT_FF, 0, {20, 23}, -1, fanout_t9_reg},
        {919, 0, W5I_OCT_T9, 0, {23}, 20, ""},
        {919, 0, W5I_OCT_T9, 0, {23, 21}, -1, ""},
        {919, 0, W5I_OCT_T9, 0, {}, -1, "exists_t9_delay"},
        {919, 0, W5I_OCT_T10, 0, {24}, 20, ""},
        {919, 0, W5I_OCT_T10, 0, {24, 23}, -1, ""},
        {919, 0, W5I_OBUF, 0, {}, 569, ""},
        {919, 0, W5I_OBUF, 0, {24}, -1, ""},
        {919, 0, W5I_OBUF, 0, {24}, -1, "!dyn_term_ctrl->is_inverted()", 569},
        {919, 0, W5I_DQS_CONFIG, 0, {}, -1, ""},
        // The multi-rank form.
        {975, 0, W5I_IO_CONFIG_1, 0, {}, 3398, ""},
        {975, 0, W5I_DQS_CONFIG, 0, {90}, -1, ""},
        {975, 0, W5I_DQS_CONFIG, 0, {93}, -1, "!rank_select_write->is_inverted()", 3398},
        {975, 0, W5I_OBUF, 0, {}, -1, ""},
        {975, 0, W5I_MRANK_DDIO_OUT, 0, {86}, 551, ""},
        {975, 0, W5I_MRANK_DDIO_OUT, 0, {86, 88}, -1, fanout_oe},
        {975, 0, W5I_MRANK_DDIO_OUT, 0, {18}, -1, "exists_ddio_out"},
        {975, 1, W5I_MRANK_DDIO_OUT, 0, {86}, 550, ""},
        {975, 1, W5I_MRANK_DDIO_OUT, 0, {}, -1, "exists_mrank_ddio_out"},
        {975, 2, W5I_MRANK_DDIO_OUT, 0, {86}, -1, ""},
        {975, 2, W5I_IO_CONFIG_1, 0, {}, -1, ""},
        // Clock inputs.
        {502, 0, W5I_LEVELING, 1, {}, 3081, ""},
        {502, 0, W5I_LEVELING, 0, {}, -1, ""},
        {502, 0, W5I_ENABLE_CTRL, 0, {14}, 7, ""},
        {502, 0, W5I_ENABLE_CTRL, 0, {}, -1, "exists_dqs_ena_ctrl"},
        {502, 0, W5I_INPUT_PHASE_ALIGNMENT, 0, {}, 7, ""},
        {502, 0, W5I_DIVIDER, 0, {22}, -1, "", 7},
        {502, 0, W5I_DIVIDER, 0, {}, -1, "exists_io_clock_divider"},
        {503, 0, W5I_OPA, 604000, {}, 7, ""},
        {503, 0, W5I_OPA, 604001, {}, -1, ""},
        {503, 0, W5I_OPA, 646001, {}, -1, "", 7},
        {503, 0, W5I_OPA, 646000, {}, -1, "use_primary_clock"},
        {503, 0, W5I_OPA, 604002, {}, -1,
         "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PRIMARY_CLOCK, &use_primary_clock)"},
        {503, 0, W5I_LEVELING, 2, {}, 3081, ""},
        {504, 0, W5I_OPA, 646001, {}, 7, ""},
        {504, 0, W5I_OPA, 604000, {}, -1, ""},
        {504, 0, W5I_LEVELING, 0, {}, 3081, ""},
        {504, 0, W5I_LEVELING, 2, {}, -1, ""},
    };
    // Has to contain every port named in the rows. One left out would be neither driven nor
    // inverted, so its row could not record the expected 1.
    const int ports[] = {20, 7, 567, 179, 3382, 3412, 3399, 550, 551, 562, 569, 3398, 3081};
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* a = w5_invert_atom(d, row.atom, row.value);
        CDB_ATOM_NODE* driver = d.atom(-1);
        // With port -1 and no override nothing matches in the loop, so all inputs are driven
        // plain. A rule that wrongly read one would then record 0, which still differs from the
        // empty result expected.
        const int inverted = row.inverted_port != -2 ? row.inverted_port : row.port;
        for (int port : ports)
        {
            NB::connect(driver, port_out(1), a, port_in(port));
            NB::set_inverted(a->get_input_term_by_type(port_in(port)), port == inverted);
        }
        d.build51();
        d.convert(52, 5, 0, 0);
        d.mask(5, 0, row.usages);
        // Names the row in a failure message, since all rows share the same two expectations.
        SCOPED_TRACE(std::to_string(row.type) + " index " + std::to_string(row.group_index) + " atom " +
                     std::to_string(row.atom));
        if (!row.fatal.empty())
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0), row.group_index), row.fatal.c_str(), "ASMIO",
                                           W5_INVERT_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0), row.group_index),
                      (row.port == -1 ? SETTINGS{} : SETTINGS{{0, 1}}));
    }
}

TEST(AsmioDqsW5Invert, DelayChainInputsOfListC)
{
    struct ROW
    {
        int type;
        int group_index;
        const char* input;  // "vcc", "gnd", "routed", "core", "odd" (an unknown routing source), ""
        std::initializer_list<int> types;  // the routing elements behind the input, farthest first
        SETTINGS expected;
        const char* fatal;
    };
    // For 368 a core-routed input has two elements checked: 439 or another accepted type next to
    // the input, and a known source such as 777 before it. {1, 439} fails on the source and {777,
    // 1} on the nearer element. For 367 a single element of type 759 is accepted and 439 is
    // refused. Rows marked "routed" have no core element and record nothing.
    const ROW rows[] = {
        {368, 1, "vcc", {}, {{0, 1}}, nullptr},  // floats low: a tie to VCC is an inversion
        {368, 1, "gnd", {}, {{0, 0}}, nullptr},
        {368, 1, "", {}, {}, nullptr},
        {368, 1, "core", {777, 439}, {{0, 1}}, nullptr},
        {368, 1, "routed", {777, 759}, {}, nullptr},
        {368, 1, "core", {1, 439}, {}, "unknown DELAYCTRLIN source"},
        {368, 1, "core", {777, 1}, {},
         "src_re_type == CDB_RE_DQS_DELAYCTRL_ENUM || (src_re_type == CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM)"},
        {367, 0, "core", {759}, {{0, 1}}, nullptr},
        {367, 0, "routed", {759}, {}, nullptr},
        {367, 0, "vcc", {}, {}, nullptr},
        {367, 0, "core", {439}, {}, "unknown DQS UPDATE_ENABLE source"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        const int port = row.type == 367 ? 76 : 271;
        // Type 368 uses the group index as the index of the input on port 271, while 367 reads
        // port 76 at index 0.
        const int index = row.type == 367 ? 0 : row.group_index;
        const std::string input = row.input;
        if (input == "vcc" || input == "gnd")
        {
            // The tie alone carries the value here. An empty input name skips both branches and
            // leaves the chain without this input.
            NB::tie(NB::add_iterm(chain, port_in(port), index), input == "vcc");
        }
        else if (!input.empty())
        {
            CDB_ATOM_ITERM* iterm = d.route(d.atom(-1), 1, chain, port, row.types, index);
            // Inverted for "routed" as well as "core", so an empty result for "routed" cannot come
            // from a plain input.
            NB::set_inverted(iterm, true);
            if (input == "core")
                d.rb.set_core(iterm->get_equivalent_re_iterm()->get_source()->get_re_node());
        }
        d.build51();
        d.convert(52, 5, 0, 0);
        d.mask(5, 0, {});
        const ASM_ATOM_PLACEMENT placement = dqs_at(0);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, chain, placement, row.group_index), row.fatal, "ASMIO",
                                           W5_INVERT_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, chain, placement, row.group_index), row.expected) << row.type << " " << row.input;
        // Other atoms take no part.
        EXPECT_TRUE(d.run_type(row.type, d.atom(-1), placement, row.group_index).empty());
    }
}

TEST(AsmioDqsW5Invert, ResyncClockInputsAndTheGroupsIndex)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* oct = d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH});
    w5_named_route(d, oct, 581, {"OCT_HR_CLK", ""});
    // The inversion is set on this clock alone, which is why 449 records 1 for oct while 932
    // records 0 for post.
    NB::set_inverted(oct->get_input_term_by_type(port_in(581)), true);
    CDB_ATOM_NODE* post = d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {DEV_ELEMENT_DQS_POSTAMBLE_PATH});
    w5_named_route(d, post, 581, {"IOEHR_RSC_CLK", ""});
    CDB_ATOM_NODE* half_rate = d.w5_atom(CDB_ATOM_KIND_HALF_RATE_INPUT, DEV_ELEMENT_HALF_RATE_INPUT);
    w5_named_route(d, half_rate, 7, {"IOEHR_RSC_CLK", ""});
    // Has no clock route, so 932 passes it over, whereas half_rate with its IOEHR_RSC_CLK route is
    // refused.
    CDB_ATOM_NODE* plain_half_rate = d.w5_atom(CDB_ATOM_KIND_HALF_RATE_INPUT, DEV_ELEMENT_HALF_RATE_INPUT);
    CDB_ATOM_NODE* config = d.w5_atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG);
    // Driven but not inverted: whenever the index resolves, type 397 records 0, and an empty
    // result means that nothing was read.
    NB::connect(d.atom(-1), port_out(1), config, port_in(20));
    d.build51();
    d.convert(52, 5, 0, 0);
    // Together with the next conversion this takes index 4 of block 132 to 8 in block 58 and from
    // there to 3 in block 55, the index recorded further down.
    d.convert(132, 58, 4, 8);
    d.convert(52, 55, 8, 3);
    d.mask(5, 0, {});

    EXPECT_EQ(d.run_type(449, oct, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(449, post, dqs_at(0)), SETTINGS{});
    EXPECT_EQ(d.run_type(932, post, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(d.run_type(932, plain_half_rate, dqs_at(0)), SETTINGS{});
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(932, half_rate, dqs_at(0)),
                                   "Half rate input not supported in register input path", "ASMIO", W5_INVERT_SOURCE);

    // Block 55 takes an index from the I/O; the rules still need the DQS group of the atom.
    ASM_ATOM_PLACEMENT hsio = ASM_ATOM_PLACEMENT().at(132, 4);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(397, config, hsio, 0, 55), "dqs_index != -1", "ASMIO", W5_INVERT_SOURCE);
    // Supplies the DQS group that the call above failed for. The value is still recorded at 3, the
    // index in block 55, and not at DQS index 0.
    d.convert(132, 52, 4, 0);
    EXPECT_EQ(d.run_type(397, config, hsio, 0, 55), (SETTINGS{{3, 0}}));
    ASM_ATOM_PLACEMENT leveling;
    leveling.leveling_index = 0;
    // For block 156 a leveling index is enough on its own, and the value is recorded at that
    // index, 0.
    EXPECT_EQ(d.run_type(397, config, leveling, 0, 156), (SETTINGS{{0, 0}}));
    // A block-52 group without a DQS or HSIO index resolves to none and reads nothing.
    EXPECT_EQ(d.run_type(397, config, ASM_ATOM_PLACEMENT().at(5, 0)), SETTINGS{});

    // A type number that the rule does not handle. It must end in a fatal error and not pass as
    // "no input chosen", which would look like an ordinary empty result.
    const ASMDB_ARCH_GROUP_BASE odd_group = arch_group(999);
    ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT odd(&odd_group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&odd, config, dqs_at(0)),
                                   "don't know how to process this archgroup in get_w5_dqs_input_port_status", "ASMIO",
                                   W5_INVERT_SOURCE);
    // The chosen input must be one the atom has.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(433, config, dqs_at(0)), "atom->implements(input_port)", "ASMIO",
                                   W5_INVERT_SOURCE);
}
