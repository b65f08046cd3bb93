/*
 * Runs single W5 DQS architecture-group types against small hand-built netlists and compares the
 * settings they write. A case creates a W5_COMPILE, makes atoms with their settings and
 * connections, calls build51, and then places one atom and runs one type number on it through
 * run_type. The result is a list of index and value pairs, where the index comes from the
 * placement and an empty list means that nothing was written. Broken input must end in a fatal
 * internal error with a given check text. Group usages and the pad table are filled in after
 * build51 and before the run that reads them.
 */
#include "asmio_dqs_w5_test_fixture.h"

#include <functional>

namespace
{

// Source path handed to the fatal-error expectations below together with the module name, so an
// expectation names the place of the check as well as its text.
constexpr const char* W5_SETTINGS_SOURCE = "comp/asmio/dqs/asmio_dqs_w5.cpp";

// DQS group 0 served by HIO 0 with the given usages.
void w5_settings_group_0(W5_COMPILE& d, const std::vector<int>& usages)
{
    // Block 52 index 0 is tied to block 5 index 0 first; the usage mask is then set on that I/O. A
    // later call on the same compile puts other usages in force, which the tests use to rerun one
    // atom under changed conditions.
    d.convert(52, 5, 0, 0);
    d.mask(5, 0, usages);
}

// Carries both the group index and the I/O's own index. Types 904 and 926 look up the pad of the
// buffer's I/O, and for 904 a placement with the group index alone is fatal.
ASM_ATOM_PLACEMENT w5_settings_io_0() { return ASM_ATOM_PLACEMENT().at(52, 0).at(5, 0); }

}  // namespace

TEST(AsmioDqsW5Settings, CgaEnumRulesByUsage)
{
    // A row picks one atom, one enum value and the type that reads it. Types that share an atom
    // and a setting may still translate the value in opposite ways.
    struct ROW
    {
        int type;
        int atom;   // 0: clock-phase select "rsc_select" (usage 80), 1: DQS enable control, 2: clock divider
        int value;  // -1: the atom has none
        // Pairs of index and value: {{0, 1}} is value 1 at DQS index 0, and {} means the type
        // passes the atom over.
        SETTINGS expected;
    };
    // Types 458 and 493 read the same enum on the same atom with reversed sense: value 0 gives 1
    // for 458 and 0 for 493, while value 4 gives 0 and 1. The last two rows differ only in the
    // atom, so 454 writes for the clock divider and is silent for the enable control.
    const ROW rows[] = {
        {458, 0, 0, {{0, 1}}},  // cff: 1 for 0
        {458, 0, 4, {{0, 0}}},
        {493, 0, 0, {{0, 0}}},  // selector: 1 for 4
        {493, 0, 4, {{0, 1}}},
        {489, 0, 0, {}},        // a row for another clock-phase usage
        {391, 1, 4, {{0, 1}}},
        {427, 1, 0, {{0, 1}}},
        {427, 1, 2, {{0, 0}}},
        {450, 2, 3, {{0, 0}}},
        {454, 2, 4, {{0, 1}}},
        {454, 1, 4, {}},
    };
    for (const ROW& row : rows)
    {
        // A new compile per row keeps atoms and settings of one row out of the next.
        W5_COMPILE d;
        CDB_ATOM_NODE* a = nullptr;
        if (row.atom == 0)
            a = d.w5_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, "rsc_select");
        else if (row.atom == 1)
            a = d.w5_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, DEV_ELEMENT_DQS_ENABLE_CTRL);
        else
            a = d.w5_atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER, DEV_ELEMENT_IO_CLOCK_DIVIDER);
        // Types 391 and 427 read the enum stored under key 97, the other rows use key 99. A value
        // under the wrong key would look like an atom without the setting.
        const int key = row.type == 391 || row.type == 427 ? 97 : 99;
        if (row.value != -1)
            NB::set_enum_setting(a, key, row.value);
        d.build51();
        EXPECT_EQ(d.run_type(row.type, a, dqs_at(0)), row.expected) << row.type << " " << row.value;
    }
    W5_COMPILE d;
    // This atom gets no enum value. With a group index the absent state is fatal; without one the
    // same atom yields nothing, so the placement is decided before the state matters.
    CDB_ATOM_NODE* cps = d.w5_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, DEV_ELEMENT_CLK_PHASE_SELECT, "rsc_select");
    d.build51();
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(493, cps, dqs_at(0)), "Illegal DQS atom state", "ASMIO", W5_SETTINGS_SOURCE);
    EXPECT_TRUE(d.run_type(493, cps, ASM_ATOM_PLACEMENT()).empty());
}

TEST(AsmioDqsW5Settings, CgaBoolIntAndUintValues)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* chain = d.w5_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, DEV_ELEMENT_DQS_DELAY_CHAIN);
    // Bool 498 feeds type 347; int 324 feeds both 343 and 379. Bool 242 is left unset on this
    // chain at first, because the first run of 379 has to fail on it.
    NB::set_bool_setting(chain, 498, true);
    NB::set_int_setting(chain, 324, 9);
    CDB_ATOM_NODE* phase_chain = d.w5_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, DEV_ELEMENT_DQS_DELAY_CHAIN);
    // With bool 242 true, type 379 writes nothing although int 324 holds 5.
    NB::set_bool_setting(phase_chain, 242, true);
    NB::set_int_setting(phase_chain, 324, 5);
    CDB_ATOM_NODE* enable = d.w5_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, DEV_ELEMENT_DQS_ENABLE_CTRL);
    NB::set_uint_setting(enable, 423, 3);
    NB::set_bool_setting(enable, 250, false);
    CDB_ATOM_NODE* obuf = d.w5_atom(CDB_ATOM_KIND_IO_OBUF, DEV_ELEMENT_IO_OUTPUT_BUFFER);
    // The termination-control input 569 is connected to a plain atom before build51; the runs of
    // type 904 below work on this connected buffer.
    NB::connect(d.atom(-1), port_out(1), obuf, port_in(569));
    CDB_ATOM_NODE* pad = d.atom(CDB_ATOM_KIND_IO_PAD);
    // The value sits on the pad, not on the buffer. The pad is not yet entered in the model's
    // table, so the first run of type 904 cannot find it.
    NB::set_uint_setting(pad, 155, 2);
    d.build51();
    w5_settings_group_0(d, {});

    EXPECT_EQ(d.run_type(347, chain, dqs_at(0)), (SETTINGS{{0, 1}}));
    // The enable control is not an atom that type 347 reads, so the result is empty rather than 0
    // or an error.
    EXPECT_EQ(d.run_type(347, enable, dqs_at(0)), SETTINGS{});
    EXPECT_EQ(d.run_type(516, enable, dqs_at(0)), (SETTINGS{{0, 0}}));
    // No usable state for type 949 on this chain is a fatal error; it is not written as 0.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(949, chain, dqs_at(0)), "Illegal DQS atom state", "ASMIO", W5_SETTINGS_SOURCE);

    // Type 343 copies the integer as it stands, without looking at bool 242, which is still unset
    // here.
    EXPECT_EQ(d.run_type(343, chain, dqs_at(0)), (SETTINGS{{0, 9}}));
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(379, chain, dqs_at(0)),
                                   "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin)",
                                   "ASMIO", W5_SETTINGS_SOURCE);
    EXPECT_EQ(d.run_type(379, phase_chain, dqs_at(0)), SETTINGS{});
    // Settings are read when the type runs, so they may change after build51. With bool 242 now
    // false, type 379 writes the 9 that it refused to write before.
    NB::set_bool_setting(chain, 242, false);
    EXPECT_EQ(d.run_type(379, chain, dqs_at(0)), (SETTINGS{{0, 9}}));
    // The group must have an I/O.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(343, chain, dqs_at(1)), "dqs_io_index != -1", "ASMIO", W5_SETTINGS_SOURCE);

    EXPECT_EQ(d.run_type(392, enable, dqs_at(0)), (SETTINGS{{0, 3}}));
    // The output buffer's termination control reads the pad of its own I/O.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(904, obuf, w5_settings_io_0()), "result_atom != NULL", "ASMIO",
                                   W5_SETTINGS_SOURCE);
    // The table is indexed by block type and then by location: block 5, index 0 is the I/O that
    // w5_settings_io_0 places. From here on type 904 finds the pad and writes its uint, 2.
    d.model->m_index_to_pad[5][0] = pad;
    EXPECT_EQ(d.run_type(904, obuf, w5_settings_io_0()), (SETTINGS{{0, 2}}));
    // The group index alone does not tell which I/O the buffer belongs to, so the local index
    // stays -1 and the check fires.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(904, obuf, dqs_at(0)), "oct_local_index != -1", "ASMIO",
                                   W5_SETTINGS_SOURCE);
    // With usage 24 in the group the same buffer, pad and placement give no setting at all.
    w5_settings_group_0(d, {24});
    EXPECT_EQ(d.run_type(904, obuf, w5_settings_io_0()), SETTINGS{});
}

TEST(AsmioDqsW5Settings, ExistsRowsWithTheRegisterChecks)
{
    // A row holds a maker instead of an atom, because the atom has to be created inside the
    // compile of its own row. When fatal is set, the run must die with that text and expected is
    // not looked at.
    struct ROW
    {
        const char* name;
        int type;
        // A std::function lets lambdas without captures, lambdas that capture t11, and the
        // closures returned by ddio share one column.
        std::function<CDB_ATOM_NODE*(W5_COMPILE&)> make;
        SETTINGS expected;
        const char* fatal;
    };
    auto t11 = [](W5_COMPILE& d) {
        return d.w5_atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, "delay_chain_t11_disable_n",
                         {DEV_ELEMENT_DQS_POSTAMBLE_PATH}, 459);
    };
    // A DDIO output of the postamble path (usage 15) with its clock enable and resets tied.
    auto ddio = [](int enable, int areset, int sreset) {
        // The three tie values are captured by copy. They are parameters of the outer lambda and
        // are gone by the time the loop calls the maker.
        return [=](W5_COMPILE& d) {
            CDB_ATOM_NODE* a = d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {DEV_ELEMENT_DQS_POSTAMBLE_PATH});
            // A tie of -1 adds no terminal, 1 ties the input to VCC and 0 ties it to ground. No
            // row passes anything but -1 for the last value, so input 74 stays absent throughout.
            for (const auto& [port, tie] : {std::pair<int, int>{8, enable}, {73, areset}, {74, sreset}})
                if (tie != -1)
                    NB::tie(NB::add_iterm(a, port_in(port)), tie == 1);
            return a;
        };
    };
    // An unconnected enable passes, and so does one tied to its active level. For an active-high
    // enable tied to ground, is_vcc is false but is_active_high is true; the two differ and the
    // check fires.
    const char* ce_text =
        "!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_vcc() == atom->is_active_high(DB_CLOCK_ENABLE)))";
    // The reset check has the opposite sense: a tie must hold the reset inactive. An active-high
    // reset passes when grounded, as in the free-running row, and fails when tied to VCC.
    const char* areset_text =
        "!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == atom->is_active_high(DB_ARESET)))";
    const ROW rows[] = {
        {"enable control", 390,
         [](W5_COMPILE& d) { return d.w5_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, DEV_ELEMENT_DQS_ENABLE_CTRL); }, {{0, 1}},
         nullptr},
        {"delay chain without update source", 378,
         [](W5_COMPILE& d) { return d.w5_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, DEV_ELEMENT_DQS_DELAY_CHAIN); }, {{0, 1}},
         nullptr},
        {"delay chain with update source", 378,
         [](W5_COMPILE& d) {
             // Connecting input 3381 turns the 1 of the row before into a 0; the atom is otherwise
             // the same.
             CDB_ATOM_NODE* a = d.w5_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, DEV_ELEMENT_DQS_DELAY_CHAIN);
             NB::connect(d.atom(-1), port_out(1), a, port_in(3381));
             return a;
         },
         {{0, 0}}, nullptr},
        {"free-running DDIO", 394, ddio(1, 0, -1), {{0, 1}}, nullptr},
        {"DDIO with its clock enable off", 394, ddio(0, -1, -1), {}, ce_text},
        {"DDIO held in reset", 394, ddio(-1, 1, -1), {}, areset_text},
        {"DDIO of type 498 without the resync clock", 498, ddio(-1, -1, -1), {}, nullptr},
        {"T11 disable chain", 381, t11, {{0, 1}}, nullptr},
        {"T11 chain fed by the DQS configuration", 386,
         [&](W5_COMPILE& d) {
             // Type 386 looks at what drives input 271. Output 4639 of the DQS configuration gives
             // 0, and an atom of another kind gives 1.
             CDB_ATOM_NODE* a = t11(d);
             CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
             NB::connect(config, port_out(4639), a, port_in(271));
             return a;
         },
         {{0, 0}}, nullptr},
        {"T11 chain fed by another atom", 386,
         [&](W5_COMPILE& d) {
             CDB_ATOM_NODE* a = t11(d);
             NB::connect(d.atom(-1), port_out(1), a, port_in(271));
             return a;
         },
         {{0, 1}}, nullptr},
        {"T11 chain fed by another output of the configuration", 386,
         [&](W5_COMPILE& d) {
             // Coming from the configuration is not enough: the output must be one of the two
             // delay settings, so output 1 is fatal instead of falling back to 1.
             CDB_ATOM_NODE* a = t11(d);
             NB::connect(d.atom(CDB_ATOM_KIND_DQS_CONFIG), port_out(1), a, port_in(271));
             return a;
         },
         {},
         "(source_type == DB_OPORT_DQS_DISABLE_DELAY_SETTING) || (source_type == DB_OPORT_DQS_ENABLE_DELAY_SETTING)"},
        {"T11 chain without its delay control", 386, t11, {}, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {"OCT register", 911,
         [](W5_COMPILE& d) {
             // An atom that exists does not always mean a 1: type 911 writes 0 for its register,
             // while 925 writes 1 for the DDIO output.
             return d.w5_atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OE, "", {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH});
         },
         {{0, 0}}, nullptr},
        {"OCT DDIO output", 925,
         [](W5_COMPILE& d) {
             return d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH});
         },
         {{0, 1}}, nullptr},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        // The maker also adds ties and connections, so it runs before build51.
        CDB_ATOM_NODE* a = row.make(d);
        d.build51();
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0)), row.fatal, "ASMIO", W5_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0)), row.expected) << row.name;
    }
    // The resync clock of a postamble DDIO.
    W5_COMPILE d;
    // The same untied DDIO gave nothing for type 498 in the table. The named clock on input 581 is
    // the one difference, and it makes the type write 1.
    CDB_ATOM_NODE* a = ddio(-1, -1, -1)(d);
    w5_named_route(d, a, 581, {"IOEHR_RSC_CLK", ""});
    d.build51();
    EXPECT_EQ(d.run_type(498, a, dqs_at(0)), (SETTINGS{{0, 1}}));
}

TEST(AsmioDqsW5Settings, OctOutputAndCycleDelaySelects)
{
    // The answer of type 926 for an output buffer depends on the usages of the group and, for
    // usage 20, on the pad's delay.
    struct ROW
    {
        std::vector<int> usages;  // held by the row: an initializer list's array would end with the row's braces
        unsigned t4_delay;
        SETTINGS expected;
        const char* fatal;
    };
    // With usage 20, delay 0 gives 3 and delay 7 gives 2. Usages 19 and 67 give 5, a group without
    // usages gives 4, and usage 18 must not be there at all.
    const ROW rows[] = {
        {{20}, 0, {{0, 3}}, nullptr},
        {{20}, 7, {{0, 2}}, nullptr},
        {{19, 67}, 7, {{0, 5}}, nullptr},
        {{}, 0, {{0, 4}}, nullptr},
        {{18}, 0, {}, "!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA)"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* obuf = d.atom(CDB_ATOM_KIND_IO_OBUF);
        NB::connect(d.atom(-1), port_out(1), obuf, port_in(569));
        CDB_ATOM_NODE* pad = d.atom(CDB_ATOM_KIND_IO_PAD);
        NB::set_uint_setting(pad, 148, row.t4_delay);
        d.build51();
        w5_settings_group_0(d, row.usages);
        // The pad has to be in the table before the run, since the delay is stored on it and not
        // on the buffer.
        d.model->m_index_to_pad[5][0] = pad;
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(926, obuf, w5_settings_io_0()), row.fatal, "ASMIO",
                                           W5_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run_type(926, obuf, w5_settings_io_0()), row.expected);
    }
    // The rank select of a configuration atom.
    const std::pair<std::vector<int>, SETTINGS> rank_rows[] = {
        {{}, {{0, 4}}}, {{87}, {{0, 3}}}, {{86, 92}, {{0, 5}}}, {{20}, {}}, {{67, 92}, {}}};
    // For an I/O configuration, no usages give 4, usage 87 gives 3, and 86 with 92 gives 5. Usage
    // 20 yields nothing, and neither does 67, even though 92 is present beside it.
    for (const auto& [usages, expected] : rank_rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_IO_CONFIG);
        NB::connect(d.atom(-1), port_out(1), config, port_in(3398));
        d.build51();
        w5_settings_group_0(d, usages);
        EXPECT_EQ(d.run_type(926, config, dqs_at(0)), expected);
    }
    {
        W5_COMPILE d;
        // The same input on a DQS configuration is stricter: usage 86, accepted above together
        // with 92 for an I/O configuration, is fatal here.
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG);
        NB::connect(d.atom(-1), port_out(1), config, port_in(3398));
        d.build51();
        w5_settings_group_0(d, {86});
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(926, config, dqs_at(0)),
                                       "!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_MRANK)", "ASMIO",
                                       W5_SETTINGS_SOURCE);
    }

    // Modes 0 and 1 are swapped on the way out, 0 to 1 and 1 to 0, while 2 and 3 pass through and
    // 4 writes nothing. The leading 2 of the pairs is the DQS index of the placement.
    const std::pair<int, SETTINGS> cycle_rows[] = {{0, {{2, 1}}}, {1, {{2, 0}}}, {2, {{2, 2}}}, {3, {{2, 3}}}, {4, {}}};
    for (const auto& [mode, expected] : cycle_rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* alignment = d.atom(CDB_ATOM_KIND_OUTPUT_ALIGNMENT);
        NB::set_enum_setting(alignment, 96, mode);
        d.build51();
        EXPECT_EQ(d.run_type(930, alignment, dqs_at(2)), expected) << mode;
        EXPECT_TRUE(d.run_type(930, alignment, ASM_ATOM_PLACEMENT()).empty());
    }
    W5_COMPILE d;
    CDB_ATOM_NODE* alignment = d.atom(CDB_ATOM_KIND_OUTPUT_ALIGNMENT);
    // Mode 5 lies just past the known modes and is fatal, unlike mode 4. An alignment without any
    // mode fails with a different text, so the two causes can be told apart.
    NB::set_enum_setting(alignment, 96, 5);
    CDB_ATOM_NODE* unset = d.atom(CDB_ATOM_KIND_OUTPUT_ALIGNMENT);
    d.build51();
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(930, alignment, dqs_at(2)), "Unknown delay mode", "ASMIO", W5_SETTINGS_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(930, unset, dqs_at(2)), "Illegal IO_CLOCK_DIVIDER atom state", "ASMIO",
                                   W5_SETTINGS_SOURCE);
}

TEST(AsmioDqsW5Settings, PostambleAndDqsEnableDelays)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* enable = d.w5_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, DEV_ELEMENT_DQS_ENABLE_CTRL);
    // Uint 422 decides types 388 and 389, which mirror each other: 2 gives 0 and 1, and 0 gives 1
    // and 0. Bool 249 is separate and decides type 377.
    NB::set_uint_setting(enable, 422, 2);
    NB::set_bool_setting(enable, 249, true);
    CDB_ATOM_NODE* chain = d.w5_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, DEV_ELEMENT_DQS_DELAY_CHAIN);
    d.build51();
    w5_settings_group_0(d, {});
    EXPECT_EQ(d.run_type(388, enable, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(d.run_type(389, enable, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(389, chain, dqs_at(0)), SETTINGS{});
    NB::set_uint_setting(enable, 422, 0);
    EXPECT_EQ(d.run_type(388, enable, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(389, enable, dqs_at(0)), (SETTINGS{{0, 0}}));

    // For the enable control type 377 writes 2 when bool 249 is true and 1 when it is false. For
    // the delay chain it writes 0, but just as long as the group lacks usage 14.
    EXPECT_EQ(d.run_type(377, enable, dqs_at(0)), (SETTINGS{{0, 2}}));
    NB::set_bool_setting(enable, 249, false);
    EXPECT_EQ(d.run_type(377, enable, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(d.run_type(377, chain, dqs_at(0)), (SETTINGS{{0, 0}}));
    w5_settings_group_0(d, {14});
    EXPECT_EQ(d.run_type(377, chain, dqs_at(0)), SETTINGS{});
}

TEST(AsmioDqsW5Settings, HalfRateSelects)
{
    W5_COMPILE d;
    CDB_ATOM_NODE* any = d.atom(-1);
    CDB_ATOM_NODE* half_rate = d.atom(CDB_ATOM_KIND_HALF_RATE_INPUT);
    d.build51();
    // Before the cached flag of group 1 is written, type 499 has nothing to report. Afterwards the
    // flag is inverted: false gives 1 and true gives 0.
    EXPECT_EQ(d.run_type(499, any, dqs_at(1)), SETTINGS{});
    d.model->m_w5_leveling_mux_usage_cache[1].hr_rsc_clock_core_routed = false;
    EXPECT_EQ(d.run_type(499, any, dqs_at(1)), (SETTINGS{{1, 1}}));
    d.model->m_w5_leveling_mux_usage_cache[1].hr_rsc_clock_core_routed = true;
    EXPECT_EQ(d.run_type(499, any, dqs_at(1)), (SETTINGS{{1, 0}}));
    EXPECT_EQ(d.run_type(499, half_rate, dqs_at(1)), (SETTINGS{{1, 0}}));
    // A half-rate input placed by an index of block 132 alone is refused with an error, not
    // skipped.
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(499, half_rate, ASM_ATOM_PLACEMENT().at(132, 3)),
                                   "Half rate input atom not supported", "ASMIO", W5_SETTINGS_SOURCE);

    struct ROW
    {
        std::vector<const char*> path;
        // Element type given to the named route. It matters for CLK_OUT, which is accepted on
        // element 639 and fatal on 845.
        int element;
        SETTINGS expected;
        const char* fatal;
    };
    // HR_RSC_CLK_PST has to be on the path, otherwise nothing is written. Then exactly one clock
    // must be found: IOEHR_RSC_CLK gives 1, HR_CLK_IN gives 0, CLK_OUT gives 2. With none found
    // the exclusive-or is 0, and with two it is 1 ^ 1 ^ 0 = 0, so both cases are fatal.
    const ROW rows[] = {
        {{"HR_RSC_CLK_PST", "IOEHR_RSC_CLK", ""}, 845, {{0, 1}}, nullptr},
        {{"HR_CLK_IN", "HR_RSC_CLK_PST", ""}, 845, {{0, 0}}, nullptr},
        {{"CLK_OUT", "HR_RSC_CLK_PST", ""}, 639, {{0, 2}}, nullptr},
        {{"IOEHR_RSC_CLK", ""}, 845, {}, nullptr},
        {{"CLK_OUT", "HR_RSC_CLK_PST", ""}, 845, {}, "block_clkdiv == DEV_ELEMENT_IO_CLOCK_DIVIDER"},
        {{"HR_RSC_CLK_PST", ""}, 845, {}, "found_rsc_clk ^ found_hr_clkin ^ found_clkdiv"},
        {{"HR_CLK_IN", "IOEHR_RSC_CLK", "HR_RSC_CLK_PST", ""}, 845, {}, "found_rsc_clk ^ found_hr_clkin ^ found_clkdiv"},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE p;
        CDB_ATOM_NODE* a = p.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "", {DEV_ELEMENT_DQS_POSTAMBLE_PATH});
        w5_named_route(p, a, 581, row.path, row.element);
        p.build51();
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(p.run_type(948, a, dqs_at(0)), row.fatal, "ASMIO", W5_SETTINGS_SOURCE);
        else
            EXPECT_EQ(p.run_type(948, a, dqs_at(0)), row.expected);
    }
}

TEST(AsmioDqsW5Settings, DynamicOctSourcesAndMasterIn)
{
    struct ROW
    {
        int type;
        bool oct_register;  // the OCT register (usage 20) on port 7, else the OCT DDIO output (18) on port 581
        std::vector<const char*> path;
        SETTINGS expected;
        const char* fatal;
    };
    // Type 494 answers for the DDIO output and 943 for the register; the opposite atom gives an
    // empty result. OCT_HR_CLK stands on the element that drives the input itself, whereas the
    // other names have one more element in front of the input.
    const ROW rows[] = {
        {494, false, {"OCT_HR_CLK"}, {{0, 0}}, nullptr},
        {494, false, {"HR_CLK_IN", ""}, {{0, 1}}, nullptr},
        {494, false, {""}, {}, "found_oct_hr_clk ^ found_hr_clk_in"},
        {494, true, {"OCT_HR_CLK"}, {}, nullptr},
        {943, true, {"DQS_CLK", ""}, {{0, 0}}, nullptr},
        {943, true, {"IOEHR_RSC_CLK", ""}, {{0, 1}}, nullptr},
        {943, true, {"DQS_CLK", "IOEHR_RSC_CLK", ""}, {}, "found_ioehr_rsc_clk ^ found_dqsclk"},
        {943, false, {"DQS_CLK", ""}, {}, nullptr},
    };
    for (const ROW& row : rows)
    {
        W5_COMPILE d;
        CDB_ATOM_NODE* a = row.oct_register
                               ? d.w5_atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OE, "", {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH})
                               : d.w5_atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, "",
                                           {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH});
        // The clock enters the register on port 7 and the DDIO output on port 581, so the route
        // has to end at the matching port.
        w5_named_route(d, a, row.oct_register ? 7 : 581, row.path);
        d.build51();
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0)), row.fatal, "ASMIO", W5_SETTINGS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0)), row.expected) << row.type;
        // This holds for the fatal rows too: without a group index the type returns before it
        // judges the clock path.
        EXPECT_TRUE(d.run_type(row.type, a, ASM_ATOM_PLACEMENT()).empty());
    }

    W5_COMPILE d;
    CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    NB::set_bool_setting(divider, 243, true);
    CDB_ATOM_NODE* unset = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
    d.build51();
    // Bool 243 is written as 1 at index 3, the DQS index of the placement.
    EXPECT_EQ(d.run_type(479, divider, dqs_at(3)), (SETTINGS{{3, 1}}));
    // The framework's own DQS index is written unchecked: outside every group it refuses.
    EXPECT_TRUE(d.run_type(479, divider, ASM_ATOM_PLACEMENT()).empty());
    // run_type reported nothing, yet the raw records show value 1 at index -1. The record for
    // index 3 is absent, so the list covers just the latest run.
    EXPECT_EQ(d.all_records(), (std::vector<std::pair<long, int>>{{-1, 1}}));
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(479, unset, dqs_at(3)), "Illegal IO_CLOCK_DIVIDER atom state", "ASMIO",
                                   W5_SETTINGS_SOURCE);
}
