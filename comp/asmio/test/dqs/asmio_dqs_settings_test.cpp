/*
 * Runs DQS setting classes over small hand-built netlists and checks which value they write at
 * which index, or at which internal check they stop. A test adds atoms to a DQS_COMPILE, wires
 * them and calls build with a family number. Only then does it map the DQS group to its I/O and
 * make the setting object, since constructors may read the family and the DQS data. run() hands
 * the object one or more atoms with their placements and returns the pairs of index and value. The
 * table tests take a new compile for each row, so the wiring of one case does not reach the next.
 */
#include "asmio_dqs_test_fixture.h"

#include "asmio_search.h"

namespace
{

// Given to the fatal checks together with the condition text, so that an equal text raised in some
// other source file does not pass.
constexpr const char* DQS_SETTINGS_SOURCE = "comp/asmio/dqs/asmio_dqs_settings.cpp";

// A setting object of the generic DQS factory.
std::unique_ptr<ASM_ARCH_GROUP> create(const ASMDB_ARCH_GROUP_BASE& group)
{
    // The factory returns a plain pointer that the unique_ptr then owns. A type outside the
    // factory's table yields null, so callers pass listed types only.
    return std::unique_ptr<ASM_ARCH_GROUP>(asmio_search_for_dqs_arch_groups(&group, nullptr, nullptr));
}

// DQS group 0 served by HIO 0, with the given usages.
void group_0(DQS_COMPILE& d, std::initializer_list<int> usages)
{
    // The arguments are block type from, block type to, index from, index to; 52 is the DQS group
    // and 5 the HIO. The mask belongs to the HIO, so the 0 in the second call is the HIO's index,
    // not the group's.
    d.convert(52, 5, 0, 0);
    d.mask(5, 0, usages);
}

// Adds a new atom on each call, so two calls give two different drivers. It is called before
// build, like the other atoms of a test. With kind -1 the atom is just other logic that drives a
// net.
CDB_ATOM_NODE* source(DQS_COMPILE& d, int kind = -1) { return d.atom(kind); }

}  // namespace

// Which input carries the group's signal shows in the programmable-inversion class: the chosen
// input is driven inverted, every other one plain.
TEST(AsmioDqsSettings, InputPortStatusPerGroupType)
{
    struct ROW
    {
        // 999 is a number the class does not know; it must stop the run.
        int type;
        int group_index;
        int kind;
        int phys_impl;
        int element;
        // A list refers to a hidden array that lives as long as rows, because it is initialized
        // inside its braces. A ROW copied out of this scope would keep a dangling list.
        std::initializer_list<int> usages;
        int port;            // the input that carries the signal; -1: none
        const char* fatal;   // or the run stops
    };
    // Rows that differ in one column show what decides. For type 421, phys_impl 443 selects input
    // 551 and 442 selects none. For type 323 the usages decide: 14 alone stops at exists_enable,
    // 12 with 14 gets past that and stops at exists_dqs_delay_chain, 12 alone selects input 560,
    // and 12 with 10 and 13 selects none.
    const ROW rows[] = {
        {321, 0, CDB_ATOM_KIND_IO_CONFIG, -1, 604, {}, 567, nullptr},
        {397, 0, CDB_ATOM_KIND_DQS_CONFIG, -1, 604, {}, 20, nullptr},
        {421, 1, CDB_ATOM_KIND_DDIO_OUT, 443, 604, {}, 551, nullptr},
        {421, 1, CDB_ATOM_KIND_DDIO_OUT, 442, 604, {}, -1, nullptr},
        // Step list A.
        {323, 0, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, {12}, 560, nullptr},
        {323, 0, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, {12, 10, 13}, -1, nullptr},
        {323, 0, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, {14}, -1, "exists_enable"},
        {323, 0, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, {12, 14}, -1, "exists_dqs_delay_chain"},
        {323, 2, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, {}, -1, "unknown LABLINE_TO_POST_AMBLE index"},
        // Step list B.
        {324, 0, CDB_ATOM_KIND_IO_OBUF, -1, 604, {}, 569, nullptr},
        {420, 0, CDB_ATOM_KIND_FF, -1, 646, {18, 20}, -1, nullptr},
        {420, 0, CDB_ATOM_KIND_FF, -1, 646, {}, -1, "exists_ff"},
        {324, 0, CDB_ATOM_KIND_DELAY_CHAIN, 458, 604, {24}, 20, nullptr},
        {324, 0, CDB_ATOM_KIND_DELAY_CHAIN, 458, 604, {24, 23}, -1, nullptr},
        {324, 3, CDB_ATOM_KIND_IO_OBUF, -1, 604, {}, -1, "unknown LABLINE_TO_OCT_CONTROL index"},
        // Step list C.
        {328, 0, CDB_ATOM_KIND_HALF_RATE_INPUT, -1, 604, {}, 7, nullptr},
        {437, 0, CDB_ATOM_KIND_DDIO_OUT, 443, 604, {15}, -1, nullptr},
        {334, 0, CDB_ATOM_KIND_DDIO_OUT, 443, 604, {15}, 581, nullptr},
        {334, 0, CDB_ATOM_KIND_DDIO_OUT, 443, 604, {}, -1, "exists_ddio_out_dqsena"},
        {437, 0, CDB_ATOM_KIND_DDIO_OE, -1, 646, {19}, 7, nullptr},
        // Clock inputs.
        {367, 0, CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT, -1, 604, {}, -1, "don't know how to process this archgroup in get_dqs_input_port_status"},
        {502, 0, CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT, -1, 604, {}, 7, nullptr},
        {502, 0, CDB_ATOM_KIND_DQS_ENABLE_CTRL, -1, 604, {}, -1, "exists_dqs_ena_ctrl"},
        {441, 0, CDB_ATOM_KIND_DQS_ENABLE_CTRL, -1, 604, {}, 7, nullptr},
        {999, 0, CDB_ATOM_KIND_DQS_ENABLE_CTRL, -1, 604, {}, -1, "don't know how to process this archgroup in get_dqs_input_port_status"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* a = d.atom(row.kind, row.phys_impl, row.element);
        CDB_ATOM_NODE* driver = source(d);
        // The ten inputs share one driver, so only the inversion tells them apart. In a row with
        // port 569, a class that reads 567 meets a plain input and misses the expected 1. Inputs
        // 550, 562 and 22 are inverted in no row, and with port -1 none of the ten is.
        for (int port : {567, 20, 551, 550, 560, 562, 569, 7, 581, 22})
        {
            NB::connect(driver, port_out(1), a, port_in(port));
            NB::set_inverted(a->get_input_term_by_type(port_in(port)), port == row.port);
        }
        d.build(14);
        group_0(d, row.usages);
        // Type 367 is a programmable-inversion type whose rule needs a DQS delay chain.
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type == 999 ? 433 : row.type, row.group_index);
        // For a 999 row this object gets type 433, which the factory lists; the number 999 itself
        // goes to the object named odd, which is then the one that runs.
        ASMIO_MIO_DQS_PROGRAMMABLE_INVERT invert(&group);
        const ASMDB_ARCH_GROUP_BASE odd_group = arch_group(row.type, row.group_index);
        ASMIO_MIO_DQS_PROGRAMMABLE_INVERT odd(&odd_group);
        ASM_MODEL* setting = row.type == 999 || row.type == 367 ? static_cast<ASM_MODEL*>(&odd) : &invert;
        // Must stay ahead of the fatal branch: the atom is an input phase alignment and not a
        // delay chain, so the run goes through and writes nothing.
        if (row.type == 367)
        {
            SETTINGS written = d.run(setting, a, dqs_at(0));
            EXPECT_TRUE(written.empty());
            continue;
        }
        if (row.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting, a, dqs_at(0)), row.fatal, "ASMIO", DQS_SETTINGS_SOURCE);
            continue;
        }
        // No entry at all differs from an entry with value 0: the class must leave the index
        // untouched when the atom does not carry the signal.
        const SETTINGS expected = row.port == -1 ? SETTINGS{} : SETTINGS{{0, 1}};
        EXPECT_EQ(d.run(setting, a, dqs_at(0)), expected) << row.type << " kind " << row.kind;
    }
}

TEST(AsmioDqsSettings, PostAmbleDdioMustFeedTheEnableDirectly)
{
    DQS_COMPILE d;
    CDB_ATOM_NODE* ddio = d.atom(CDB_ATOM_KIND_DDIO_OUT, 443);
    CDB_ATOM_NODE* enable = d.atom(CDB_ATOM_KIND_DQS_ENABLE, 1);
    NB::connect(ddio, port_out(3), enable, port_in(560));
    // The DDIO does drive input 560 directly, but ASMIO_INV_POS in the expected condition asks for
    // a connection without inversion. This line is what makes the last run stop.
    NB::set_inverted(enable->get_input_term_by_type(port_in(560)), true);
    d.build(14);
    // With usage 12 alone, type 323 takes the signal from the enable's input 560, as the table
    // above shows. With 15 and 10 added, the enable writes nothing and the DDIO is examined
    // instead.
    group_0(d, {15, 12, 10});
    const ASMDB_ARCH_GROUP_BASE group = arch_group(323, 0);
    ASMIO_MIO_DQS_PROGRAMMABLE_INVERT invert(&group);
    EXPECT_TRUE(d.run(&invert, enable, dqs_at(0)).empty());  // the enable is not the group's input
    // An inverted connection into the enable.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&invert, ddio, dqs_at(0)),
                                   "s_modular_io_pin_model->is_single_direct_connect(atom, DB_DATA_OUT, 0, "
                                   "ASMIO_DQS_ENABLE, DB_DQS_ENABLE, 0, ASMIO_INV_POS)",
                                   "ASMIO", DQS_SETTINGS_SOURCE);
}

TEST(AsmioDqsSettings, LabLineAndFastMuxValuesFromTheRoutingSource)
{
    struct ROW
    {
        int type;
        int re_type;
        int line_index;
        SETTINGS expected;
        const char* fatal;
    };
    // The lab line class writes the line index as it is, 5 for 5, and writes nothing for routing
    // types 226 and 431. The fast mux turns index 2 on type 220 into 3, but gives 0 for type 191
    // although the index is 2 there too. Type 431 is thus passed over by one class and stops the
    // other.
    const ROW rows[] = {
        {330, 191, 5, {{0, 5}}, nullptr},
        {330, 226, 5, {}, nullptr},
        {330, 431, 5, {}, nullptr},
        {330, 12, 5, {}, "Illegal RE type found in DQS LEIM processing"},
        {336, 220, 2, {{0, 3}}, nullptr},
        {336, 191, 2, {{0, 0}}, nullptr},
        {336, 431, 2, {}, "Illegal RE type found in DQS FAST MUX processing"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_IO_CONFIG);
        // One routing element of the row's type lies between the driver and input 7. The setting
        // follows from that element's type and index, not from the driving atom.
        d.route(source(d), 1, config, 7, {row.re_type}, 0, row.line_index);
        d.build(14);
        group_0(d, {});
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type);
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
        // The if and else have no braces, so both macros have to remain single statements.
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting.get(), config, dqs_at(0)), row.fatal, "ASMIO", DQS_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run(setting.get(), config, dqs_at(0)), row.expected) << row.type << " " << row.re_type;
    }
}

TEST(AsmioDqsSettings, FastMuxTraceOfTheResyncClockWithTheSwitch)
{
    DQS_COMPILE d;
    CDB_ATOM_NODE* ipa = d.atom(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT);
    // Same routing type and index as the 336 row that gives 3 in the test above, so the traced
    // value is 3 as well.
    d.route(source(d), 1, ipa, 7, {220}, 0, 2);
    d.build(14);
    group_0(d, {});
    cfg_set_on("asmio_dump_rsc_clk_atoms");
    const ASMDB_ARCH_GROUP_BASE group = arch_group(337);
    std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
    // Cleared after the object is made, so that only a message from the run below can match.
    msg_test_clear_messages();
    EXPECT_EQ(d.run(setting.get(), ipa, dqs_at(0)), (SETTINGS{{0, 3}}));
    // Compared as a whole text, so a wrong atom id, I/O index or value in the trace fails the
    // test.
    const std::string expected = "RSC_CLOCK_FAST_MUX setting: atom=" + std::to_string(ipa->get_id()) + ", io index=0, value = 3";
    bool traced = false;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        traced = traced || (record.kind == MSG_TEST_DEBUG && record.text == expected);
    EXPECT_TRUE(traced);
}

TEST(AsmioDqsSettings, CgaBoolWithItsDynamicSources)
{
    struct ROW
    {
        bool use_phasectrlin;
        int sources;       // inputs 559 driven from a DQS configuration atom
        int source_usage;
        SETTINGS expected;
        const char* fatal;
    };
    // With the setting off no source is needed. With it on, input 559 must be driven at indices 0,
    // 1 and 2: two sources stop as a missing connection, and three that come from output 538
    // instead of 537 stop at the comparison of types.
    const ROW rows[] = {
        {false, 0, 537, {{0, 0}}, nullptr},
        {true, 3, 537, {{0, 1}}, nullptr},
        {true, 2, 537, {}, "found missing PHASE_CTRL_IN connections to DQS Logic Block atom"},
        {true, 3, 538, {}, "source_type == port_type"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
        NB::set_bool_setting(chain, 242, row.use_phasectrlin);
        for (int i = 0; i < row.sources; ++i)
            NB::connect(config, port_out(row.source_usage), chain, port_in(559), i);
        d.build(14);
        group_0(d, {});
        const ASMDB_ARCH_GROUP_BASE group = arch_group(341);
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting.get(), chain, dqs_at(0)), row.fatal, "ASMIO", DQS_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run(setting.get(), chain, dqs_at(0)), row.expected);
    }
    // This chain is given no settings, so type 346 cannot read its value and stops in group 0. The
    // same atom with an empty placement comes back with nothing, which shows that the missing
    // group is noticed before the read.
    DQS_COMPILE d;
    CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
    d.build(14);
    group_0(d, {});
    const ASMDB_ARCH_GROUP_BASE group = arch_group(346);
    std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting.get(), chain, dqs_at(0)), "Illegal DQS atom state", "ASMIO", DQS_SETTINGS_SOURCE);
    EXPECT_TRUE(d.run(setting.get(), chain, ASM_ATOM_PLACEMENT()).empty());  // no group: nothing read
}

TEST(AsmioDqsSettings, CgaEnumAndUintValues)
{
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        CDB_ATOM_NODE* plain = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        // Only one divider gets a driver on input 561 and gives 4; the open input of the other
        // gives 0. Both go through the same object, so the second run also shows that the first
        // value does not linger.
        NB::connect(d.atom(CDB_ATOM_KIND_DQS_CONFIG), port_out(531), divider, port_in(561));
        d.build(14);
        group_0(d, {});
        const ASMDB_ARCH_GROUP_BASE group = arch_group(412);
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
        EXPECT_EQ(d.run(setting.get(), divider, dqs_at(0)), (SETTINGS{{0, 4}}));
        EXPECT_EQ(d.run(setting.get(), plain, dqs_at(0)), (SETTINGS{{0, 0}}));
    }
    {
        // Type 355 reads the group's pad: the pad of the I/O that serves the group.
        DQS_COMPILE d;
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        CDB_ATOM_NODE* pad = d.atom(CDB_ATOM_KIND_IO_PAD);
        // The value is put on the pad and not on the chain, so a 7 in the result can only have
        // come through the pad.
        NB::set_uint_setting(pad, 149, 7);
        d.build(14);
        group_0(d, {});
        // Indexed by block type and block index: group_0 mapped DQS group 0 to HIO 0, so the
        // lookup goes from group 0 to [5][0] and on to this pad.
        d.model->m_index_to_pad[5][0] = pad;
        const ASMDB_ARCH_GROUP_BASE group = arch_group(355);
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
        EXPECT_EQ(d.run(setting.get(), chain, dqs_at(0)), (SETTINGS{{0, 7}}));
        // Only group 0 was mapped. Group 1 finds no I/O, its index stays -1 and the run stops
        // before a pad is looked up.
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting.get(), chain, dqs_at(1)), "dqs_io_index != -1", "ASMIO", DQS_SETTINGS_SOURCE);
    }
}

TEST(AsmioDqsSettings, ExistenceRules)
{
    struct ROW
    {
        int type;
        int kind;
        int phys_impl;
        int element;
        int opa_mode;          // -1: none
        bool half_rate_mode;
        SETTINGS expected;
        const char* fatal;
    };
    // The value is not simply "an atom is there". Type 401 gives 1 for mode 5 and 0 for mode 4, 0
    // for a flip-flop and 1 for a DDIO output enable, while type 444 gives 0 for an atom that does
    // exist. An empty result means the atom is no concern of the type, as with the DDIO_OE at
    // element 604 instead of 646.
    const ROW rows[] = {
        {401, CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, -1, 646, 5, true, {{0, 1}}, nullptr},
        {401, CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, -1, 646, 4, true, {{0, 0}}, nullptr},
        {401, CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, -1, 646, 3, true, {},
         "(opa_mode == CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA) || (opa_mode == "
         "CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA)"},
        {401, CDB_ATOM_KIND_FF, -1, 646, -1, true, {{0, 0}}, nullptr},
        {401, CDB_ATOM_KIND_DDIO_OE, -1, 646, -1, true, {{0, 1}}, nullptr},
        {401, CDB_ATOM_KIND_DQS_ENABLE, -1, 646, -1, true, {}, "atom->is_output_phase_alignment()"},
        {401, CDB_ATOM_KIND_DDIO_OE, -1, 604, -1, true, {}, nullptr},
        {394, CDB_ATOM_KIND_DDIO_OUT, 443, 604, -1, true, {{0, 1}}, nullptr},
        {394, CDB_ATOM_KIND_DDIO_OUT, 443, 604, -1, false, {},
         "DDIO_OUT placed in DQSENA or OCT locations must have half_rate_mode=TRUE"},
        {398, CDB_ATOM_KIND_DDIO_OUT, 443, 604, -1, true, {}, nullptr},
        {340, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, -1, true, {{0, 1}}, nullptr},
        {444, CDB_ATOM_KIND_DELAY_CHAIN, 449, 604, -1, true, {{0, 0}}, nullptr},
        {999, CDB_ATOM_KIND_DQS_ENABLE, -1, 604, -1, true, {}, "unknown arch_type for MIO_DQS_EXISTS_ATOM archgroup"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* a = d.atom(row.kind, row.phys_impl, row.element);
        // The mode is left unset for rows without one, so those kinds have to be judged without
        // reading it.
        if (row.opa_mode != -1)
            NB::set_enum_setting(a, 94, row.opa_mode);
        NB::set_bool_setting(a, 278, row.half_rate_mode);
        NB::set_bool_setting(a, 440, false);
        d.build(14);
        group_0(d, {});
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type);
        ASMIO_MIO_DQS_EXISTS_ATOM setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, a, dqs_at(0)), row.fatal, "ASMIO", DQS_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run(&setting, a, dqs_at(0)), row.expected) << row.type << " kind " << row.kind;
    }
    // A DDIO output whose clock enable is tied to its inactive level.
    DQS_COMPILE d;
    CDB_ATOM_NODE* ddio = d.atom(CDB_ATOM_KIND_DDIO_OUT, 443);
    NB::set_bool_setting(ddio, 278, true);
    // Ties input 8 to GND. With an active-high enable, is_vcc() is false and is_active_high()
    // true, so the comparison in the expected condition fails. By that condition an open input, or
    // a tie to VCC, would pass.
    NB::tie(NB::add_iterm(ddio, port_in(8)), false);
    d.build(14);
    group_0(d, {});
    const ASMDB_ARCH_GROUP_BASE group = arch_group(394);
    ASMIO_MIO_DQS_EXISTS_ATOM setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, ddio, dqs_at(0)),
                                   "!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_vcc() == "
                                   "atom->is_active_high(DB_CLOCK_ENABLE)))",
                                   "ASMIO", DQS_SETTINGS_SOURCE);
}

TEST(AsmioDqsSettings, ClockDividerClockInversion)
{
    // Group 1's divider is fed by the DQS bus: its own inversion, whatever the other clock is.
    // Group 0's divider is not: the two inversions combine.
    DQS_COMPILE d;
    // Needed before the object is made, which takes its number of groups from here: indices 0 and
    // 1 are valid and 2 is the first one outside.
    d.dqs_groups(2);
    CDB_ATOM_NODE* bus_divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    CDB_ATOM_NODE* clock_divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    for (CDB_ATOM_NODE* divider : {bus_divider, clock_divider})
    {
        // The base's divider input selection depends on these three settings: it stops if 242 is
        // missing, and a divider on routing type 313 must have 242 off and 141 at 0.
        NB::set_bool_setting(divider, 242, false);
        NB::set_uint_setting(divider, 141, 0);
        NB::set_enum_setting(divider, 99, 1);
    }
    // Routing type 313 marks the divider fed by the bus, 191 the one that is not.
    NB::set_inverted(d.route(source(d), 1, bus_divider, 7, {313}), true);
    NB::set_inverted(d.route(source(d), 1, clock_divider, 7, {191}), true);
    CDB_ATOM_NODE* other_1 = d.atom(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT);
    CDB_ATOM_NODE* other_0 = d.atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL);
    // With these two, all four clock inputs are inverted, so only the rule can make the groups
    // differ. Group 1 takes its divider's inversion and gives 1. Group 0 combines two inversions,
    // which cancel to 0; if only one of them were inverted it would give 1.
    for (CDB_ATOM_NODE* other : {other_0, other_1})
    {
        NB::connect(source(d), port_out(1), other, port_in(7));
        NB::set_inverted(other->get_input_term_by_type(port_in(7)), true);
    }
    d.build(14);
    const ASMDB_ARCH_GROUP_BASE group = arch_group(395);
    std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
    // A group's value needs both its divider and its other atom, so the four atoms go through one
    // run and the values are written after the last of them.
    EXPECT_EQ(d.run(setting.get(), {{bus_divider, dqs_at(1)}, {other_1, dqs_at(1)}, {clock_divider, dqs_at(0)},
                                    {other_0, dqs_at(0)}}),
              (SETTINGS{{0, 0}, {1, 1}}));
    // An index beyond the cache's groups is never written into the vectors.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting.get(), other_0, dqs_at(2)), "dqs_index < m_num_dqs_groups", "ASMIO",
                                   DQS_SETTINGS_SOURCE);
    const ASMDB_ARCH_GROUP_BASE ddio_group = arch_group(396);
    std::unique_ptr<ASM_ARCH_GROUP> ddio_setting = create(ddio_group);
    CDB_ATOM_NODE* half_rate = other_0;
    // Added only now because the runs above need this atom as a DQS enable control and nothing
    // more. Index 7 lies outside the two groups, as 2 did for type 395.
    NB::add_kind(half_rate, CDB_ATOM_KIND_HALF_RATE_INPUT);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(ddio_setting.get(), half_rate, dqs_at(7)), "dqs_index < m_num_dqs_groups",
                                   "ASMIO", DQS_SETTINGS_SOURCE);
}

TEST(AsmioDqsSettings, DelayChainInputSelect)
{
    struct INPUT
    {
        int tie;  // 1 VCC, 2 GND, 3 a DLL, 4 other logic
    };
    struct ROW
    {
        int type;
        bool offset_enable;
        std::initializer_list<int> inputs;
        SETTINGS expected;
        const char* fatal;
    };
    // Several inputs are reduced to one answer. Constants may be mixed and index 0 decides: VCC
    // then GND gives 3, GND then VCC gives 4. Otherwise the inputs must agree: a DLL gives 1 and
    // other logic 2, so a DLL followed by other logic stops, and so does a constant followed by a
    // DLL. Without inputs nothing is written.
    const ROW rows[] = {
        {350, false, {1, 2}, {{0, 3}}, nullptr},
        {350, false, {2, 1}, {{0, 4}}, nullptr},
        {350, false, {4, 4}, {{0, 2}}, nullptr},
        {350, false, {3}, {{0, 1}}, nullptr},
        {350, false, {}, {}, nullptr},
        {350, false, {1, 3}, {}, "(temp_result == ASM_DDR_INPUT_SELECT_VCC) || (temp_result == ASM_DDR_INPUT_SELECT_GND)"},
        {350, false, {3, 4}, {}, "temp_result == result"},
        {351, true, {1}, {},
         "dqs_delay_chain error:  dqs_offsetctrl_enable==true but offsetctrlin is connected to vcc/gnd"},
        {351, true, {3}, {{0, 6}}, nullptr},
        {999, false, {}, {}, "unknown arch_type for MIO_DQS_DELAY_CHAIN_INPUT_SELECT"},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        dev_test_set_location_desc_int(DEVICE, DEV_LOCATION_X, static_cast<DEV_LOCATION_DESC_INT_DATA_ENUM>(1), 10);
        dev_test_set_location_desc_int(DEVICE, DEV_LOCATION_Y, static_cast<DEV_LOCATION_DESC_INT_DATA_ENUM>(1), 8);
        // These positions fix the DLL's number. With family 54, the chain at (3, 0) and the DLL at
        // (5, 4) with Z 1 give 1 through port 271 and 6 through the offset port 272.
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, -1, 604, {{DEV_LOCATION_X, 3}, {DEV_LOCATION_Y, 0}});
        CDB_ATOM_NODE* dll = d.atom(CDB_ATOM_KIND_DLL, -1, 604, {{DEV_LOCATION_X, 5}, {DEV_LOCATION_Y, 4}, {DEV_LOCATION_Z, 1}});
        NB::set_bool_setting(chain, 127, row.offset_enable);
        // Port and source output belong together: 272 with output 345 when the offset is enabled,
        // 271 with output 251 when it is not.
        const int port = row.offset_enable ? 272 : 271;
        int index = 0;
        for (int input : row.inputs)
        {
            // Codes 1 and 2 need a bare input term to tie, code 1 to VCC; codes 3 and 4 need a
            // driving atom. The index counts up over both sorts, so the list order is the order on
            // the port.
            if (input <= 2)
                NB::tie(NB::add_iterm(chain, port_in(port), index), input == 1);
            else
                NB::connect(input == 3 ? dll : source(d), port_out(row.offset_enable ? 345 : 251), chain, port_in(port),
                            index);
            ++index;
        }
        d.build(54);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type);
        ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, chain, dqs_at(0)), row.fatal, "ASMIO", DQS_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run(&setting, chain, dqs_at(0)), row.expected) << row.type;
    }
}

TEST(AsmioDqsSettings, MasterInDividersMustShareTheirClocks)
{
    struct ROW
    {
        bool use_masterin;
        bool master;             // input 571 from a master divider's slave output
        unsigned master_phase;   // the slave's is 0
        bool skip_check;
        SETTINGS expected;
        const char* fatal;
    };
    // A clock tied to VCC is classed as 2 at phase 0 and as 1 at phase 5 by the base's divider
    // input selection. A master at phase 5 therefore does not match its slave at phase 0, and the
    // run stops unless the switch skips the comparison.
    const ROW rows[] = {
        {false, false, 0, false, {{0, 0}}, nullptr},
        {true, true, 0, false, {{0, 1}}, nullptr},
        {true, false, 0, false, {}, "found missing MASTERIN connection to IO_CLOCK_DIVIDER atom"},
        {true, true, 5, false, {}, "master_input_type == slave_input_type"},
        {true, true, 5, true, {{0, 1}}, nullptr},
    };
    for (const ROW& row : rows)
    {
        DQS_COMPILE d;
        CDB_ATOM_NODE* slave = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        CDB_ATOM_NODE* master = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        // Only the slave carries this setting and only the slave is run; its master is found
        // through input 571.
        NB::set_bool_setting(slave, 243, row.use_masterin);
        // Both dividers get the same clock and the same other settings, so that the phase alone
        // can set them apart.
        for (CDB_ATOM_NODE* divider : {slave, master})
        {
            NB::set_bool_setting(divider, 242, false);
            NB::set_enum_setting(divider, 99, 1);
            NB::tie(NB::add_iterm(divider, port_in(7)), true);
        }
        NB::set_uint_setting(slave, 141, 0);
        NB::set_uint_setting(master, 141, row.master_phase);
        if (row.master)
            NB::connect(master, port_out(549), slave, port_in(571));
        d.build(14);
        if (row.skip_check)
            cfg_set_on("asmio_skip_clk_div_identical_clocks_check");
        const ASMDB_ARCH_GROUP_BASE group = arch_group(432);
        ASMIO_MIO_DQS_USE_MASTERIN setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, slave, dqs_at(0)), row.fatal, "ASMIO", DQS_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run(&setting, slave, dqs_at(0)), row.expected);
    }
}

TEST(AsmioDqsSettings, ClassesThatNeedAGroupStopWithoutOne)
{
    DQS_COMPILE d;
    CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    CDB_ATOM_NODE* opa = d.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT);
    d.build(14);
    // Type 374 works on clock dividers, 422 and 365 on output phase alignments. Each type is run
    // with an atom of its own kind and with one of the other kind.
    for (int type : {374, 422, 365})
    {
        const ASMDB_ARCH_GROUP_BASE group = arch_group(type);
        std::unique_ptr<ASM_ARCH_GROUP> setting = create(group);
        CDB_ATOM_NODE* a = type == 374 ? divider : opa;
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting.get(), a, ASM_ATOM_PLACEMENT()), "io_index != -1", "ASMIO", DQS_SETTINGS_SOURCE);
        // With an atom of the wrong kind the class returns before it asks for the I/O index, so
        // the empty placement does no harm. If the index were resolved first, this run would stop
        // too.
        EXPECT_TRUE(d.run(setting.get(), type == 374 ? opa : divider, ASM_ATOM_PLACEMENT()).empty());
    }
}
