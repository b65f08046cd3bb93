/*
 * Runs the setting rules for the DQS delay paths: calibration select, dynamic and static delay
 * values, power saving, PVT compensation, tracking and a few single-bit outputs. A case creates
 * atoms with settings or connections, builds the compile, then adds index conversions and usage
 * masks, and finally runs one numbered group type on one atom at a placement. The result maps a
 * group index to the value written and is empty when the rule writes nothing. Most differences
 * between cases therefore come from the atom, its settings and the usages in the mask.
 */
#include "asmio_dqs_w5_test_fixture.h"

#include <climits>

namespace
{

constexpr const char* W5_DELAY_SOURCE = "comp/asmio/dqs/asmio_dqs_w5_delay.cpp";

// The debug traces written since the capture started.
std::vector<std::string> w5_delay_traces()
{
    std::vector<std::string> traces;
    // Records of other kinds are dropped and the order is kept, so a test can compare the traces
    // as a plain list.
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_DEBUG)
            traces.push_back(record.text);
    return traces;
}

// DQS group 0 served by HIO 0 with the given usages, its pads in block 132 at index 7.
void w5_delay_group_0(W5_COMPILE& d, std::initializer_list<int> usages)
{
    // Index 0 of block 52 leads to index 0 of block 5, where the mask is kept, and to index 7 of
    // block 132, where the tests place the pad. Calling this again replaces the mask.
    d.convert(52, 5, 0, 0);
    d.convert(52, 132, 0, 7);
    d.mask(5, 0, usages);
}

// A delay chain of the family's paths by its design name.
CDB_ATOM_NODE* w5_delay_chain(W5_COMPILE& d, const char* name, int path)
{
    return d.w5_atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, name, {path});
}

}  // namespace

TEST(AsmioDqsW5Delay, DcaCalibrationSelect)
{
    struct ROW
    {
        int value;  // INT_MIN: none
        SETTINGS type_951;
        SETTINGS type_964;
    };
    // Type 951 writes the value itself. Type 964 writes 1 for 12 and 0 for 11 and 0, so 11 and 12
    // are the pair that shows where it switches.
    const ROW rows[] = {{12, {{0, 12}}, {{0, 1}}}, {11, {{0, 11}}, {{0, 0}}}, {0, {{0, 0}}, {{0, 0}}}};
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
        NB::set_int_setting(config, 409, row.value);
        d.build51();
        EXPECT_EQ(d.run_type(951, config, dqs_at(0)), row.type_951) << row.value;
        EXPECT_EQ(d.run_type(964, config, dqs_at(0)), row.type_964) << row.value;
    }
    // 13 and -1 lie just outside the accepted ends 12 and 0. INT_MIN leaves the setting out
    // altogether, and an unset value fails with the same message as one out of range.
    for (int value : {13, -1, INT_MIN})
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
        if (value != INT_MIN)
            NB::set_int_setting(config, 409, value);
        d.build51();
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(951, config, dqs_at(0)), "Illegal DCA calibration input select value",
                                       "ASMIO", W5_DELAY_SOURCE);
        // Outside every group nothing is read.
        EXPECT_TRUE(d.run_type(951, config, ASM_ATOM_PLACEMENT()).empty());
    }
}

TEST(AsmioDqsW5Delay, DynamicDelaySourcesOfTheT7T9AndT11Chains)
{
    struct ROW
    {
        const char* name;
        int type;
        const char* chain;  // design name
        int path;
        std::initializer_list<int> usages;
        // Per delay-control input: the source (0: DQS configuration, 1: DQS enable control,
        // 2: another atom) and its output port.
        std::vector<std::pair<int, int>> sources;
        SETTINGS expected;
        const char* trace;
        const char* fatal;
    };
    const int t7 = DEV_ELEMENT_DQS_DELAY_CHAIN_PATH;
    const int oct = DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH;
    const int post = DEV_ELEMENT_DQS_POSTAMBLE_PATH;
    // One entry per delay-control input: six for T7, five for T9 and eight for T11, each coming
    // from the output port that its chain expects.
    const std::vector<std::pair<int, int>> t7a_sources(6, {0, 536});
    const std::vector<std::pair<int, int>> t9b_sources(5, {0, 544});
    std::vector<std::pair<int, int>> t11_sources(8, {0, 542});
    // Mixes one input from the enable control into seven from the DQS configuration, since a T11
    // chain accepts either kind as long as the port fits the kind.
    t11_sources[3] = {1, 4689};
    std::vector<std::pair<int, int>> t11_wrong = t11_sources;
    // The wrong port sits on the last input, so the check fires only if the rule looks at all
    // eight. The T7 list below does the same with its sixth input.
    t11_wrong[7] = {0, 4688};
    std::vector<std::pair<int, int>> t9_from_enable(5, {0, 543});
    // One input from the enable control is enough to fail, because a T9 chain accepts the DQS
    // configuration only.
    t9_from_enable[2] = {1, 543};
    std::vector<std::pair<int, int>> t7_wrong_port = t7a_sources;
    t7_wrong_port[5] = {0, 4641};
    // Usages 57 and 58 form the T7 pair, 23 and 85 the T9 pair. With one of a pair the rule writes
    // nothing and leaves a trace; with both it goes on to check every source. T11 has no such
    // pair: 64 alone lets the enable chain write 1. A chain that does not belong to the group
    // type, such as t9 under 972, is passed over without a trace.
    const ROW rows[] = {
        {"T7A with both chains", 972, "delay_chain_t7a", t7, {57, 58}, t7a_sources, {{0, 1}}, nullptr, nullptr},
        {"T7A alone", 972, "delay_chain_t7a", t7, {57}, t7a_sources, {},
         "Found only one T7 delay chain in the DQS delay chain path.", nullptr},
        {"T7A from T7B's port", 972, "delay_chain_t7a", t7, {57, 58}, t7_wrong_port, {}, nullptr,
         "port_type == dynamic_src_type"},
        {"T7A with a missing input", 972, "delay_chain_t7a", t7, {57, 58}, {{0, 536}}, {}, nullptr,
         "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {"T9B with both chains", 973, "t9_b", oct, {23, 85}, t9b_sources, {{0, 1}}, nullptr, nullptr},
        {"T9 alone", 973, "t9", oct, {23}, t9b_sources, {}, "Found only one T9 delay chain in the OCT path.", nullptr},
        {"T9 from an enable control", 973, "t9", oct, {23, 85}, t9_from_enable, {}, nullptr, "config->is_dqs_config()"},
        {"T9 in a T7 group", 972, "t9", oct, {23, 85}, t9b_sources, {}, nullptr, nullptr},
        {"T11 enable with both source kinds", 476, "delay_chain_t11_enable", post, {64}, t11_sources, {{0, 1}}, nullptr,
         nullptr},
        {"T11 enable from the disable chain's port", 476, "delay_chain_t11_enable", post, {64}, t11_wrong, {}, nullptr,
         "(port_type == dynamic_src_type) || (port_type == alt_dynamic_src_type_for_t11)"},
        {"T11 enable outside the mask", 476, "delay_chain_t11_enable", post, {}, t11_sources, {}, nullptr, nullptr},
        {"T11 disable in an enable group", 476, "delay_chain_t11_disable_n", post, {63, 64}, t11_sources, {}, nullptr,
         nullptr},
        {"T11 disable from another atom", 475, "delay_chain_t11_disable_n", post, {63}, {{2, 4639}}, {}, nullptr,
         "config->is_dqs_config() || config->is_dqs_enable_ctrl()"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* chain = w5_delay_chain(d, row.chain, row.path);
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
        CDB_ATOM_NODE* enable = d.atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL);
        CDB_ATOM_NODE* other = d.atom(-1);
        // The position in the list is the index of the delay-control input. A list of one entry
        // leaves input 1 and those after it unconnected, which the connection check then reports.
        for (int index = 0; index < static_cast<int>(row.sources.size()); ++index)
        {
            const auto [source, port] = row.sources[static_cast<std::size_t>(index)];
            NB::connect(source == 0 ? config : source == 1 ? enable : other, port_out(port), chain, port_in(271), index);
        }
        d.build51();
        w5_delay_group_0(d, row.usages);
        // Drops what building and setup may have logged, so that the comparison below sees only
        // traces from the run.
        msg_test_clear_messages();
        if (row.fatal != nullptr)
        {
            SCOPED_TRACE(row.name);
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, chain, dqs_at(0)), row.fatal, "ASMIO", W5_DELAY_SOURCE);
            continue;
        }
        EXPECT_EQ(d.run_type(row.type, chain, dqs_at(0)), row.expected) << row.name;
        // A row without a trace text expects no debug trace at all, so silence is checked as well.
        EXPECT_EQ(w5_delay_traces(), row.trace != nullptr ? std::vector<std::string>{row.trace} : std::vector<std::string>{})
            << row.name;
    }
}

TEST(AsmioDqsW5Delay, StaticDeskewAndT11SettingsFromThePad)
{
    struct ROW
    {
        int type;
        bool chain;  // a DQS delay chain, else an output buffer
        std::initializer_list<int> usages;
        SETTINGS expected;
    };
    // The expected numbers fit a split above the low two bits: 0x3C is 15 * 4 + 0, as in the rows
    // for 977 and 976, and 0x31 is 12 * 4 + 1, as in those for 995 and 994. The last two rows
    // expect nothing once usage 57 or 23 is in the mask.
    const ROW rows[] = {
        {977, true, {}, {{0, 15}}},  {976, true, {}, {{0, 0}}},   {995, false, {}, {{0, 12}}}, {994, false, {}, {{0, 1}}},
        {978, true, {}, {{0, 0}}},   {998, false, {}, {{0, 0}}},  {977, true, {57}, {}},        {977, false, {23}, {}},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        CDB_ATOM_NODE* obuf = d.atom(CDB_ATOM_KIND_IO_OBUF);
        // Gives the buffer a routed termination control. The tied one further down makes the rule
        // write nothing.
        NB::connect(d.atom(-1), port_out(1), obuf, port_in(569));
        CDB_ATOM_NODE* pad = d.atom(CDB_ATOM_KIND_IO_PAD);
        NB::set_uint_setting(pad, 149, 0x3C);
        NB::set_uint_setting(pad, 152, 0x31);
        d.build51();
        w5_delay_group_0(d, row.usages);
        // Filled in after the build, at the index that the conversion 0 to 7 leads to.
        d.model->m_index_to_pad[132][7] = pad;
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type);
        ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING setting(&group);
        EXPECT_EQ(d.run(&setting, row.chain ? chain : obuf, dqs_at(0)), row.expected) << row.type << " " << row.chain;
    }
    {
        // An output buffer whose termination control is tied, and a group without a pad.
        W5_COMPILE d;
        CDB_ATOM_NODE* obuf = d.atom(CDB_ATOM_KIND_IO_OBUF);
        NB::tie(NB::add_iterm(obuf, port_in(569)), true);
        CDB_ATOM_NODE* chain = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        d.build51();
        w5_delay_group_0(d, {});
        const ASMDB_ARCH_GROUP_BASE group = arch_group(977);
        ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING setting(&group);
        // The buffer drops out before a pad is looked up, so the group without a pad does no harm
        // here. The delay chain does need the pad and fails.
        EXPECT_TRUE(d.run(&setting, obuf, dqs_at(0)).empty());
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, chain, dqs_at(0)), "result_atom != NULL", "ASMIO", W5_DELAY_SOURCE);
    }

    W5_COMPILE d;
    CDB_ATOM_NODE* enable = d.atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL);
    CDB_ATOM_NODE* pad = d.atom(CDB_ATOM_KIND_IO_PAD);
    // 0xE5 is 1110 0101 in binary: the top three bits make 7 and the low three make 5, the values
    // expected from 382 and 385.
    NB::set_uint_setting(pad, 156, 0xE5);
    d.build51();
    w5_delay_group_0(d, {});
    d.model->m_index_to_pad[132][7] = pad;
    EXPECT_EQ(d.run_type(382, enable, dqs_at(0)), (SETTINGS{{0, 7}}));
    EXPECT_EQ(d.run_type(385, enable, dqs_at(0)), (SETTINGS{{0, 5}}));
    EXPECT_EQ(d.run_type(384, d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN), dqs_at(0)), SETTINGS{});
    // Only group 0 was given a conversion to an I/O, so group 1 resolves to -1 and is refused
    // before any pad is read.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(383, enable, dqs_at(1)), "io_index != -1", "ASMIO", W5_DELAY_SOURCE);
}

TEST(AsmioDqsW5Delay, PowerSavingPvtAndVoltageTracking)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* t9 = w5_delay_chain(d, "t9", DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH);
    NB::set_bool_setting(t9, 496, true);
    CDB_ATOM_NODE* t7b = w5_delay_chain(d, "delay_chain_t7b", DEV_ELEMENT_DQS_DELAY_CHAIN_PATH);
    NB::set_bool_setting(t7b, 496, false);
    // Setting 496 is left out on purpose; an unset value is fatal in the PVT rules and is not read
    // as false.
    CDB_ATOM_NODE* unset_chain = w5_delay_chain(d, "delay_chain_t7a", DEV_ELEMENT_DQS_DELAY_CHAIN_PATH);
    CDB_ATOM_NODE* config = d.w5_atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG);
    NB::set_bool_setting(config, 496, true);
    CDB_ATOM_NODE* io_config = d.w5_atom(CDB_ATOM_KIND_IO_CONFIG, DEV_ELEMENT_IO_CONFIG, "io_config_2");
    NB::set_bool_setting(io_config, 496, false);
    NB::set_bool_setting(io_config, 497, true);
    CDB_ATOM_NODE* unset_io_config = d.w5_atom(CDB_ATOM_KIND_IO_CONFIG, DEV_ELEMENT_IO_CONFIG, "io_config_1");
    CDB_ATOM_NODE* odd_io_config = d.w5_atom(CDB_ATOM_KIND_IO_CONFIG, DEV_ELEMENT_IO_CONFIG, "dqs_config_2");
    d.build51();
    w5_delay_group_0(d, {23, 85, 57});

    // Power saving writes only 0, and only when both chains of its pair are used.
    EXPECT_EQ(d.run_type(939, t9, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(d.run_type(945, t7b, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(d.run_type(993, t9, dqs_at(0)), SETTINGS{});
    EXPECT_EQ(d.run_type(996, config, dqs_at(0)), SETTINGS{});

    // PVT compensation.
    EXPECT_EQ(d.run_type(984, config, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(d.run_type(984, io_config, dqs_at(0)), SETTINGS{});
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(984, unset_io_config, dqs_at(0)),
                                   "Not able to fetch use pvt compensation parameter.", "ASMIO", W5_DELAY_SOURCE);
    EXPECT_EQ(d.run_type(934, t9, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(958, t9, dqs_at(0)), SETTINGS{});
    EXPECT_EQ(d.run_type(958, t7b, dqs_at(0)), SETTINGS{});
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(934, unset_chain, dqs_at(0)),
                                   "Not able to fetch use pvt compensation parameter.", "ASMIO", W5_DELAY_SOURCE);
    // The new mask drops 85 and adds 58, so the T7 pair is complete and the T9 pair is not. Type
    // 958 now gives 1 for t7b, whose setting is also turned on, and 934 gives nothing for t9,
    // which gave 1 before.
    w5_delay_group_0(d, {23, 57, 58});
    NB::set_bool_setting(t7b, 496, true);
    EXPECT_EQ(d.run_type(958, t7b, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(934, t9, dqs_at(0)), SETTINGS{});

    // Voltage and temperature tracking: the I/O configuration atom of the group's index.
    EXPECT_EQ(d.run_type(2604, io_config, dqs_at(0), 2), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(2604, io_config, dqs_at(0), 1), SETTINGS{});
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2604, unset_io_config, dqs_at(0), 1), "Illegal IO_CONFIG atom found",
                                   "ASMIO", W5_DELAY_SOURCE);
    // The trailing 2 fits the index, but the name lacks "io_config". This check sits in a
    // different source file from the others here.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2604, odd_io_config, dqs_at(0), 2),
                                   "strstr(subblock_name.c_str(), \"io_config\")", "ASMIO",
                                   "comp/asmio/dqs/asmio_dqs_w5.cpp");
    // Only the W5 index: a group of block 52 has none for an HIO alone.
    EXPECT_EQ(d.run_type(2604, io_config, ASM_ATOM_PLACEMENT().at(5, 0), 2), SETTINGS{});
}

TEST(AsmioDqsW5Delay, ReadPathPowerBitsAndTestOutputs)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* config = d.w5_atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG);
    CDB_ATOM_NODE* used_config = d.w5_atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG);
    NB::connect(used_config, port_out(566), d.atom(-1), port_in(1));
    // An output term with no receiver. Type 954 gives 0 for it and 1 for used_config, so having
    // the term is not enough; it must drive something.
    NB::add_oterm(config, port_out(566), 2);
    CDB_ATOM_NODE* io_config = d.w5_atom(CDB_ATOM_KIND_IO_CONFIG, DEV_ELEMENT_IO_CONFIG, "io_config_0");
    CDB_ATOM_NODE* fifo = d.atom(CDB_ATOM_KIND_READ_FIFO);
    d.build51();
    w5_delay_group_0(d, {});

    EXPECT_EQ(d.run_type(954, config, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(d.run_type(954, used_config, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(954, io_config, dqs_at(0)), SETTINGS{});

    // Group 2 has neither a conversion nor a mask, which shows that type 960 needs just a DQS
    // index and one of the two configuration atoms.
    EXPECT_EQ(d.run_type(960, io_config, dqs_at(2)), (SETTINGS{{2, 1}}));
    EXPECT_EQ(d.run_type(960, config, dqs_at(2)), (SETTINGS{{2, 1}}));
    EXPECT_EQ(d.run_type(960, fifo, dqs_at(2)), SETTINGS{});
    EXPECT_EQ(d.run_type(960, config, ASM_ATOM_PLACEMENT()), SETTINGS{});

    d.mask(132, 3, {40});
    // The usage is looked up at index 3 of block 132, but the value is recorded at the converted
    // index, 5.
    d.convert(132, 52, 3, 5);
    EXPECT_EQ(d.run_type(961, fifo, ASM_ATOM_PLACEMENT().at(132, 3)), (SETTINGS{{5, 1}}));
    // A GPIO outside every DQS group: the converted index goes to the framework, which refuses it.
    d.mask(132, 4, {40});
    EXPECT_EQ(d.run_type(961, fifo, ASM_ATOM_PLACEMENT().at(132, 4)), SETTINGS{});
    // The record with index -1 is visible only in the full list; the result of run_type leaves it
    // out.
    EXPECT_EQ(d.all_records(), (std::vector<std::pair<long, int>>{{-1, 1}}));
    // Usage 41 takes the place of 40, so the same FIFO at the same index writes nothing any more.
    // Index 6 below has no mask at all and ends the same way.
    d.mask(132, 3, {41});
    EXPECT_EQ(d.run_type(961, fifo, ASM_ATOM_PLACEMENT().at(132, 3)), SETTINGS{});
    EXPECT_EQ(d.run_type(961, fifo, ASM_ATOM_PLACEMENT().at(132, 6)), SETTINGS{});
}
