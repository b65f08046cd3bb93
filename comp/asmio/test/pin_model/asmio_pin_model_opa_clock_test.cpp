/*
 * Checks how the pin model files output-phase-alignment atoms under the DQS or the DQ clock of
 * their DQS group. process_output_phase_alignment turns an atom's settings and connections into a
 * CLOCK_USAGE profile and files it for the group in m_opa_dqs_clock_usage or m_opa_dq_clock_usage,
 * the two maps that out_phase_align_uses_dqs_clk reads afterwards. A group has one place per
 * clock, so the order in which atoms are processed decides where unbound profiles land. The
 * remaining tests take the steps one at a time: comparing two profiles, merging them, deriving one
 * from the netlist, and finding the group from the current I/O.
 */
#include "asmio_pin_model_test_compile.h"

#include <gtest/gtest.h>

namespace
{

using CLOCK_USAGE = PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE;

// The tests name ports by number, so these two casts keep the input and output port types apart at
// each connect, add_iterm and add_oterm call.
constexpr auto opa_port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto opa_port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// The settings of an output-phase-alignment atom.
struct OPA_SETTINGS
{
    // With the defaults the atom uses the primary clock alone, which binds it to the DQS clock.
    // Turning this off and use_phasectrl_clock on binds it to the DQ clock, and having both on, as
    // unbound() does, leaves the choice open.
    bool use_primary_clock = true;
    bool use_phasectrl_clock = false;
    bool use_phasectrlin = false;
    bool use_delayed_clock = false;
    unsigned phase_setting = 0;
    // Takes part in a comparison only while use_delayed_clock is on: MatchRules expects two
    // profiles that differ in this phase alone to match when neither uses the delayed clock.
    unsigned phase_setting_for_delayed_clock = 2;
    int invert_phase = 1;
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_MP_DDIO_OUT;
};

// Writes each setting explicitly, defaults included, so an atom's profile depends on the
// OPA_SETTINGS passed in and not on what a new atom happens to carry. The settings are read here
// once; changing s afterwards does not alter the atom, which lets a test reuse one OPA_SETTINGS
// for several atoms.
CDB_ATOM_NODE* opa(COMPILE& c, const OPA_SETTINGS& s)
{
    CDB_ATOM_NODE* a = c.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, s.element, DEV_PHYS_IMPL_DEFAULT);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, CGA_BOOL_USE_PRIMARY_CLOCK, s.use_primary_clock);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, CGA_BOOL_USE_PHASECTRL_CLOCK, s.use_phasectrl_clock);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, CGA_BOOL_USE_PHASECTRLIN, s.use_phasectrlin);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, CGA_BOOL_USE_DELAYED_CLOCK, s.use_delayed_clock);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(a, CGA_UINT_PHASE_SETTING, s.phase_setting);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(a, CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK,
                                               s.phase_setting_for_delayed_clock);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(a, CGA_ENUM_INVERT_PHASE, s.invert_phase);
    return a;
}

// A profile that is unbound: the phase-control and the delayed clock, no DQS pad or source.
OPA_SETTINGS unbound(unsigned delayed_phase)
{
    // use_primary_clock keeps its default of true, so both clock choices are on and neither
    // decides. Two such profiles with different delayed_phase values cannot be merged, and this is
    // how the tests make them compete for the two places of a group.
    OPA_SETTINGS s;
    s.use_phasectrl_clock = true;
    s.use_delayed_clock = true;
    s.phase_setting_for_delayed_clock = delayed_phase;
    return s;
}

}  // namespace

// Each atom goes to a DQS group of its own, so no merging takes place and the resulting entry
// shows the binding of that atom alone. The two fatal cases at the end share group 3, which must
// stay empty.
TEST(AsmioOpaClock, SingleAtomsBindTheirClock)
{
    COMPILE c;
    CDB_ATOM_NODE* dqs_clocked = opa(c, {});
    OPA_SETTINGS dq;
    dq.use_primary_clock = false;
    dq.use_phasectrl_clock = true;
    CDB_ATOM_NODE* dq_clocked = opa(c, dq);
    dq.use_phasectrl_clock = false;
    // At this point both clock switches are off, so the atom has no clock to bind to and
    // processing it stops at the locked_to_dqs_clock check.
    CDB_ATOM_NODE* both = opa(c, dq);
    OPA_SETTINGS oct;
    oct.element = DEV_ELEMENT_MP_OCT_CONTROL_REG;
    // The OCT element demands use_phasectrl_clock, which the default settings leave off. The same
    // settings on the default DDIO element are accepted, as dqs_clocked shows.
    CDB_ATOM_NODE* oct_without_phase_control = opa(c, oct);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    model->process_output_phase_alignment(dqs_clocked, 0);
    model->process_output_phase_alignment(dq_clocked, 1);
    // The entry's presence is asserted before it is indexed, because indexing a standard map with
    // an absent key would insert a default entry and the later counts would be wrong.
    ASSERT_EQ(model->m_opa_dqs_clock_usage.count(0), 1u);
    EXPECT_TRUE(model->m_opa_dqs_clock_usage[0].locked);
    EXPECT_TRUE(model->m_opa_dqs_clock_usage[0].locked_to_dqs_clock);
    ASSERT_EQ(model->m_opa_dq_clock_usage.count(1), 1u);
    EXPECT_FALSE(model->m_opa_dq_clock_usage[1].locked_to_dqs_clock);
    EXPECT_EQ(model->m_opa_dq_clock_usage.count(0) + model->m_opa_dqs_clock_usage.count(1), 0u);
    EXPECT_TRUE(model->out_phase_align_uses_dqs_clk(dqs_clocked, 0));
    EXPECT_FALSE(model->out_phase_align_uses_dqs_clk(dq_clocked, 1));
    // No atom was processed for group 2, so neither map has a profile to compare with. The query
    // is fatal in that case and does not fall back to one of the clocks.
    EXPECT_FATAL_INTERNAL_ERROR(model->out_phase_align_uses_dqs_clk(dqs_clocked, 2),
                                "can't find match for OUTPUT_PHASE_ALIGNMENT atom clock usage", "ASMIO");

    EXPECT_FATAL_INTERNAL_ERROR(model->process_output_phase_alignment(both, 3), "!usage->locked_to_dqs_clock", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(model->process_output_phase_alignment(oct_without_phase_control, 3),
                                "must set USE_PHASECTRL_CLOCK=TRUE on OUTPUT_PHASE_ALIGNMENT on OCT path", "ASMIO");
    EXPECT_EQ(model->m_opa_dqs_clock_usage.count(3) + model->m_opa_dq_clock_usage.count(3), 0u);
}

// The three delayed phases 2, 3 and 4 exclude one another. The first unbound profile takes the DQ
// place, the second finds it occupied by a different phase and takes the DQS place, and the phase
// 4 atom then finds both taken, which is fatal.
TEST(AsmioOpaClock, AGroupHoldsTwoClocks)
{
    COMPILE c;
    CDB_ATOM_NODE* first = opa(c, unbound(2));
    CDB_ATOM_NODE* second = opa(c, unbound(3));
    CDB_ATOM_NODE* like_first = opa(c, unbound(2));
    CDB_ATOM_NODE* third = opa(c, unbound(4));
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    model->process_output_phase_alignment(first, 7);
    EXPECT_EQ(model->m_opa_dq_clock_usage.count(7), 1u);
    EXPECT_EQ(model->m_opa_dqs_clock_usage.count(7), 0u);
    model->process_output_phase_alignment(second, 7);
    ASSERT_EQ(model->m_opa_dqs_clock_usage.count(7), 1u);
    EXPECT_EQ(model->m_opa_dqs_clock_usage[7].phase_setting_for_delayed_clock, 3u);
    EXPECT_EQ(model->m_opa_dq_clock_usage[7].phase_setting_for_delayed_clock, 2u);
    model->process_output_phase_alignment(like_first, 7);  // merges, files nothing new
    EXPECT_EQ(model->m_opa_dq_clock_usage.size() + model->m_opa_dqs_clock_usage.size(), 2u);
    EXPECT_FATAL_INTERNAL_ERROR(model->process_output_phase_alignment(third, 7),
                                "(dqs_usage == NULL) || (dq_usage == NULL)", "ASMIO");

    // The answer comes from matching the atom's profile against the group's entries: delayed phase
    // 2 is filed on the DQ side and 3 on the DQS side, although the two atoms have the same clock
    // switches.
    EXPECT_FALSE(model->out_phase_align_uses_dqs_clk(first, 7));
    EXPECT_TRUE(model->out_phase_align_uses_dqs_clk(second, 7));
}

TEST(AsmioOpaClock, ABoundProfileMovesTheUnboundOneAside)
{
    COMPILE c;
    CDB_ATOM_NODE* floating = opa(c, unbound(2));
    OPA_SETTINGS dq;
    // Primary off and phase control on bind this profile to the DQ clock. It cannot merge with the
    // floating one, because the two differ in use_primary_clock, so the DQ place has to be vacated
    // for it.
    dq.use_primary_clock = false;
    dq.use_phasectrl_clock = true;
    dq.use_delayed_clock = true;
    CDB_ATOM_NODE* dq_clocked = opa(c, dq);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    // The unbound profile sits on the DQ side until a profile bound to the DQ clock needs it:
    // then it moves to the DQS side.
    model->process_output_phase_alignment(floating, 0);
    ASSERT_EQ(model->m_opa_dq_clock_usage.count(0), 1u);
    model->process_output_phase_alignment(dq_clocked, 0);
    ASSERT_EQ(model->m_opa_dqs_clock_usage.count(0), 1u);
    // An unlocked entry here can only be the floating profile. Together with the locked DQ entry,
    // whose primary clock is off, this shows that the two were swapped around and not merged.
    EXPECT_FALSE(model->m_opa_dqs_clock_usage[0].locked);
    EXPECT_TRUE(model->m_opa_dq_clock_usage[0].locked);
    EXPECT_TRUE(model->m_opa_dq_clock_usage[0].use_phasectrl_clock);
    EXPECT_FALSE(model->m_opa_dq_clock_usage[0].use_primary_clock);
}

TEST(AsmioOpaClock, MatchRules)
{
    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    // Applies one change to a default profile, so each row below spells out only what differs from
    // the defaults. A row with two changes joins them with the comma operator inside one lambda.
    auto profile = [](auto change) {
        CLOCK_USAGE u;
        change(u);
        return u;
    };
    const CLOCK_USAGE plain;
    const CLOCK_USAGE phase_control = profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true; });
    struct CASE
    {
        const char* what;
        CLOCK_USAGE a;
        CLOCK_USAGE b;
        bool match;
        // Set for pairs that must not be compared at all. Profiles with phase inputs or with
        // inversion mode 4 stop at the check unless both are locked; the match value of such a row
        // is not read.
        const char* fatal;
    };
    const CASE cases[] = {
        {"equal defaults", plain, plain, true, nullptr},
        {"primary clock differs", plain, profile([](CLOCK_USAGE& u) { u.use_primary_clock = false; }), false, nullptr},
        {"delayed clock differs", plain, profile([](CLOCK_USAGE& u) { u.use_delayed_clock = true; }), false, nullptr},
        {"delayed phases differ",
         profile([](CLOCK_USAGE& u) { u.use_delayed_clock = true; }),
         profile([](CLOCK_USAGE& u) { u.use_delayed_clock = true, u.phase_setting_for_delayed_clock = 5; }), false,
         nullptr},
        {"delayed phase without the delayed clock", plain,
         profile([](CLOCK_USAGE& u) { u.phase_setting_for_delayed_clock = 5; }), true, nullptr},
        {"phases differ, one without phase control", plain, profile([](CLOCK_USAGE& u) { u.phase_setting = 3; }),
         true, nullptr},
        {"phases differ under phase control", phase_control,
         profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true, u.phase_setting = 3; }), false, nullptr},
        {"invert modes differ under phase control", phase_control,
         profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true, u.invert_phase = 2; }), false, nullptr},
        {"phase inputs without binding",
         profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true, u.use_phasectrlin = true; }),
         profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true, u.use_phasectrlin = true; }), false,
         "usage1->locked && usage2->locked"},
        {"dynamic inversion without binding",
         profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true, u.invert_phase = 4; }),
         profile([](CLOCK_USAGE& u) { u.use_phasectrl_clock = true, u.invert_phase = 4; }), false,
         "usage1->locked && usage2->locked"},
        {"bound to different clocks", profile([](CLOCK_USAGE& u) { u.locked = true, u.locked_to_dqs_clock = true; }),
         profile([](CLOCK_USAGE& u) { u.locked = true; }), false, nullptr},
        {"one bound", profile([](CLOCK_USAGE& u) { u.locked = true; }), plain, true, nullptr},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.what);
        if (k.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(model->opa_clocks_match(&k.a, &k.b), k.fatal, "ASMIO");
            continue;
        }
        EXPECT_EQ(model->opa_clocks_match(&k.a, &k.b), k.match);
        // Matching must not depend on which profile is the stored one and which the new one, so
        // each pair is also compared the other way round.
        EXPECT_EQ(model->opa_clocks_match(&k.b, &k.a), k.match);
    }
    EXPECT_FALSE(model->opa_clocks_match(nullptr, &plain));
}

TEST(AsmioOpaClock, MergingTakesPhaseControlOnce)
{
    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    CLOCK_USAGE cached;
    CLOCK_USAGE first;
    first.use_phasectrl_clock = true;
    first.phase_setting = 7;
    first.invert_phase = 4;
    first.use_phasectrlin = true;
    first.use_delayed_clock = true;  // not a phase-control setting: not copied
    // The second profile repeats the phase control of the first with other values. Since cached
    // already has phase control after the first update, phase 7 and inversion mode 4 must survive
    // the second one, which offers 9 and 2.
    CLOCK_USAGE second = first;
    second.phase_setting = 9;
    second.invert_phase = 2;

    model->update_opa_clock_profile(&cached, &first);
    model->update_opa_clock_profile(&cached, &second);
    EXPECT_TRUE(cached.use_phasectrl_clock);
    EXPECT_EQ(cached.phase_setting, 7u);
    EXPECT_EQ(cached.invert_phase, 4);
    EXPECT_TRUE(cached.use_phasectrlin);
    EXPECT_FALSE(cached.use_delayed_clock);
    // A null cached profile is refused by a check, whereas opa_clocks_match simply answers false
    // for a null profile.
    EXPECT_FATAL_INTERNAL_ERROR(model->update_opa_clock_profile(nullptr, &first),
                                "(cached_usage != NULL) && (new_usage != NULL)", "ASMIO");
}

TEST(AsmioOpaClock, PadAndDqsConfiguration)
{
    COMPILE c;
    // opa -> delay chain -> delay chain -> output buffer -> DQS pad
    CDB_ATOM_NODE* through_chains = opa(c, unbound(2));
    CDB_ATOM_NODE* chain1 = c.atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T9_OUT);
    CDB_ATOM_NODE* chain2 = c.atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T10_OUT);
    CDB_ATOM_NODE* obuf = c.atom(CDB_ATOM_KIND_IO_OBUF, DEV_ELEMENT_IO_OUTPUT_BUFFER, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* pad = c.atom(CDB_ATOM_KIND_IO_PAD, DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* lcell = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
    // The logic cell is connected before the delay chain, on the same output port. The search for
    // the pad therefore has to get past a fanout that leads nowhere and go on with the next one.
    CDB_TEST_NETLIST_BUILDER::connect(through_chains, opa_port_out(3), lcell, opa_port_in(1));
    CDB_TEST_NETLIST_BUILDER::connect(through_chains, opa_port_out(3), chain1, opa_port_in(1));
    CDB_TEST_NETLIST_BUILDER::connect(chain1, opa_port_out(3), chain2, opa_port_in(1));
    CDB_TEST_NETLIST_BUILDER::connect(chain2, opa_port_out(3), obuf, opa_port_in(1));
    CDB_TEST_NETLIST_BUILDER::connect(obuf, opa_port_out(114), pad, opa_port_in(1));
    // The flag on the pad is what decides the binding: the settings of through_chains are those of
    // an unbound profile, yet its profile must come out locked to the DQS clock.
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, CGA_BOOL_IS_DQS, true);
    CDB_ATOM_NODE* to_logic = opa(c, {});
    CDB_TEST_NETLIST_BUILDER::connect(to_logic, opa_port_out(3), lcell, opa_port_in(2));

    // Phase settings from a DQS configuration atom bind the profile to the clock they name.
    CDB_ATOM_NODE* dqs_config = c.atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG, DEV_PHYS_IMPL_DEFAULT);
    // Output 540 of the configuration atom stands for the DQ phase setting and 539 for the DQS
    // one. Which of them drives the phase inputs tells the clock.
    CDB_ATOM_OTERM* dq_setting = CDB_TEST_NETLIST_BUILDER::add_oterm(dqs_config, opa_port_out(540));
    CDB_ATOM_OTERM* dqs_setting = CDB_TEST_NETLIST_BUILDER::add_oterm(dqs_config, opa_port_out(539));
    OPA_SETTINGS phase_inputs = unbound(2);
    phase_inputs.use_phasectrlin = true;
    CDB_ATOM_NODE* dq_configured = opa(c, phase_inputs);
    CDB_TEST_NETLIST_BUILDER::connect(dq_setting, CDB_TEST_NETLIST_BUILDER::add_iterm(dq_configured, opa_port_in(559), 2));
    // A phase input tied to a constant names no clock, so input 0 must be passed over and the
    // binding taken from input 2.
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(dq_configured, opa_port_in(559), 0), true);
    // Its phase inputs come from both outputs of the configuration atom. The first one met fixes
    // the clock, and an input that names the other clock stops the model.
    CDB_ATOM_NODE* mixed = opa(c, phase_inputs);
    CDB_TEST_NETLIST_BUILDER::connect(dq_setting, CDB_TEST_NETLIST_BUILDER::add_iterm(mixed, opa_port_in(559), 0));
    CDB_TEST_NETLIST_BUILDER::connect(dqs_setting, CDB_TEST_NETLIST_BUILDER::add_iterm(mixed, opa_port_in(559), 1));
    CDB_ATOM_NODE* unconfigured = opa(c, phase_inputs);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    EXPECT_EQ(model->get_pad_atom_for_output_phase_alignment(through_chains), pad);
    EXPECT_EQ(model->get_pad_atom_for_output_phase_alignment(to_logic), nullptr);
    CLOCK_USAGE profile;
    model->create_opa_clock_profile(through_chains, &profile);
    EXPECT_TRUE(profile.locked && profile.locked_to_dqs_clock);  // a DQS pad needs the DQS clock

    // The same profile object is filled again. It was locked to the DQS clock by the call before,
    // so the false expected below also shows that the binding is written anew.
    model->create_opa_clock_profile(dq_configured, &profile);
    EXPECT_TRUE(profile.locked);
    EXPECT_FALSE(profile.locked_to_dqs_clock);
    EXPECT_FATAL_INTERNAL_ERROR(model->create_opa_clock_profile(mixed, &profile),
                                "dqs_config_indicates_dqs_clk ? (source_type == DB_DQS_OUTPUT_PHASE_SETTING) : "
                                "(source_type == DB_DQ_OUTPUT_PHASE_SETTING)",
                                "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(model->create_opa_clock_profile(unconfigured, &profile), "found_dqs_config", "ASMIO");
}

TEST(AsmioOpaClock, AtomPhaseFindsTheGroup)
{
    COMPILE c;
    c.gid_map(5, {9000, 9001});
    c.pad(0, 9000, true);
    c.pad(1, 9001, true);
    CDB_ATOM_NODE* atom = opa(c, {});
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();
    // Makes I/O 0 of block type 5 belong to DQS group 3. I/O 1 gets no entry, so its conversion
    // yields -1 and the check on dqs_index stops the second process_atom call.
    model->m_conversion_map_cache[5][52][0] = 3;
    ASMDB_SETTING_STREAMS streams;

    // process_atom is not told the I/O: it takes it from this static index, which therefore has to
    // be set before each call.
    ASM_MODEL::s_hio_index = 0;
    model->process_atom(atom, streams);
    EXPECT_EQ(model->m_opa_dqs_clock_usage.count(3), 1u);
    EXPECT_TRUE(model->out_phase_align_uses_dqs_clk(atom, 3));

    ASM_MODEL::s_hio_index = 1;  // no group for this I/O
    EXPECT_FATAL_INTERNAL_ERROR(model->process_atom(atom, streams), "dqs_index != -1", "ASMIO");
}
