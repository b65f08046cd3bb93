#include "asmio_dqs_jebrov_test_fixture.h"

#include "dev_device.h"

namespace
{

constexpr int PORTS_EL_DQS_DELAY_CHAIN = 635;
constexpr int PORTS_EL_DQS_ENABLE_CTRL = 637;
constexpr int PORTS_EL_DDIO_OUT = 612;
constexpr int PORTS_EL_OBUF = 608;
constexpr int PORTS_EL_CLK_PHASE_SELECT = 844;
constexpr int PORTS_EL_LFIFO = 1127;
constexpr int PORTS_EL_MP_DDIO_OE = 616;
constexpr int PORTS_EL_DESERIALIZER = 2571;
constexpr int PORTS_PATH_DYNAMIC_OCT = 853;
constexpr int PORTS_PATH_LFIFO = 1134;

// The atoms of the tests, by the usage the family-8 rules give them.
enum PORTS_ATOM
{
    PORTS_DQS_DELAY_CHAIN,     // 10
    PORTS_DQS_ENABLE_CTRL,     // 14
    PORTS_DDIO_OUT_RTENA,      // 18
    PORTS_DDIO_OE_RTENA,       // 19
    PORTS_FF_RTENA,            // 20
    PORTS_DDIO_OUT_LFIFO_LO,   // 35
    PORTS_LFIFO,               // 37
    PORTS_DQS_SELECT,          // 72
    PORTS_OBUF,
};

CDB_ATOM_NODE* ports_atom(JEBROV_DQS_COMPILE& d, PORTS_ATOM kind)
{
    switch (kind)
    {
    case PORTS_DQS_DELAY_CHAIN: return d.jebrov_atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, PORTS_EL_DQS_DELAY_CHAIN);
    case PORTS_DQS_ENABLE_CTRL: return d.jebrov_atom(CDB_ATOM_KIND_DQS_ENABLE_CTRL, PORTS_EL_DQS_ENABLE_CTRL);
    case PORTS_DDIO_OUT_RTENA: return d.jebrov_atom(CDB_ATOM_KIND_DDIO_OUT, PORTS_EL_DDIO_OUT, "", {PORTS_PATH_DYNAMIC_OCT});
    case PORTS_DDIO_OE_RTENA: return d.jebrov_atom(CDB_ATOM_KIND_DDIO_OE, PORTS_EL_MP_DDIO_OE, "", {PORTS_PATH_DYNAMIC_OCT});
    case PORTS_FF_RTENA: return d.jebrov_atom(CDB_ATOM_KIND_FF, PORTS_EL_MP_DDIO_OE, "", {PORTS_PATH_DYNAMIC_OCT});
    case PORTS_DDIO_OUT_LFIFO_LO: return d.jebrov_atom(CDB_ATOM_KIND_DDIO_OUT, PORTS_EL_DDIO_OUT, "DDIO_OUT1", {PORTS_PATH_LFIFO});
    case PORTS_LFIFO: return d.jebrov_atom(CDB_ATOM_KIND_LFIFO, PORTS_EL_LFIFO);
    case PORTS_DQS_SELECT: return d.jebrov_atom(CDB_ATOM_KIND_CLK_PHASE_SELECT, PORTS_EL_CLK_PHASE_SELECT, "DQS_SELECT");
    case PORTS_OBUF: return d.jebrov_atom(CDB_ATOM_KIND_IO_OBUF, PORTS_EL_OBUF);
    }
    return nullptr;
}

// Input (port, index) of `to` driven by output 1 of a new atom of `kind` (-1: plain) used as
// output `usage` (0: its own port); the driving atom.
CDB_ATOM_NODE* ports_drive(JEBROV_DQS_COMPILE& d, CDB_ATOM_NODE* to, int port, int kind = -1, int usage = 0, int index = 0)
{
    CDB_ATOM_NODE* from = d.atom(kind);
    NB::connect(from, port_out(1), to, port_in(port), index);
    if (usage != 0)
        NB::set_usage(from->get_output_term_by_type(port_out(1)), port_out(usage));
    return from;
}

}  // namespace

// Which blocks of a DQS group are in use: 1 for an atom of the group type's usage, or what the
// atom's inputs say for the types that look at them.
TEST(AsmioDqsJebrovExists, ValuesByTypeUsageAndInputs)
{
    enum INPUT
    {
        NONE,
        DRIVEN_PLAIN,
        DRIVEN_CLK_PHASE,
        TIED_VCC,
        DRIVEN_DQS_CONFIG,
        DRIVEN_LFIFO,
    };
    struct ROW
    {
        int type;
        PORTS_ATOM atom;
        int port;
        INPUT input;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {390, PORTS_DQS_DELAY_CHAIN, 0, NONE, {{0, 1}}, nullptr},
        {390, PORTS_LFIFO, 0, NONE, {}, nullptr},
        {2668, PORTS_DQS_SELECT, 0, NONE, {{0, 1}}, nullptr},
        {2669, PORTS_LFIFO, 0, NONE, {{0, 1}}, nullptr},
        {2672, PORTS_DDIO_OE_RTENA, 0, NONE, {{0, 1}}, nullptr},
        {2672, PORTS_FF_RTENA, 0, NONE, {{0, 1}}, nullptr},
        {2678, PORTS_DDIO_OUT_RTENA, 0, NONE, {{0, 1}}, nullptr},
        // Connected inputs, ties included.
        {2663, PORTS_LFIFO, 3052, TIED_VCC, {{0, 1}}, nullptr},
        {2663, PORTS_LFIFO, 73, DRIVEN_PLAIN, {}, nullptr},
        {2663, PORTS_DDIO_OUT_LFIFO_LO, 73, DRIVEN_PLAIN, {{0, 1}}, nullptr},
        {2664, PORTS_DQS_ENABLE_CTRL, 5931, NONE, {}, nullptr},
        // Whether a clock phase select drives the clock.
        {2674, PORTS_FF_RTENA, 7, DRIVEN_CLK_PHASE, {{0, 1}}, nullptr},
        {2674, PORTS_FF_RTENA, 7, DRIVEN_PLAIN, {{0, 0}}, nullptr},
        {2686, PORTS_DDIO_OUT_LFIFO_LO, 581, DRIVEN_CLK_PHASE, {{0, 1}}, nullptr},
        {2674, PORTS_FF_RTENA, 7, TIED_VCC, {}, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        // Half-rate bypass and LFIFO termination.
        {2675, PORTS_DDIO_OUT_RTENA, 75, TIED_VCC, {{0, 0}}, nullptr},
        {2675, PORTS_DDIO_OUT_RTENA, 75, NONE, {{0, 1}}, nullptr},
        {2676, PORTS_DDIO_OUT_LFIFO_LO, 75, DRIVEN_DQS_CONFIG, {{0, 1}}, nullptr},
        {2676, PORTS_DDIO_OUT_LFIFO_LO, 75, NONE, {{0, 0}}, nullptr},
        {2676, PORTS_DDIO_OUT_LFIFO_LO, 75, DRIVEN_PLAIN, {}, "dqsconfig->is_dqs_config()"},
        {2683, PORTS_DDIO_OE_RTENA, 851, DRIVEN_LFIFO, {{0, 1}}, nullptr},
        {2683, PORTS_DDIO_OE_RTENA, 851, NONE, {{0, 0}}, nullptr},
        {2683, PORTS_FF_RTENA, 851, DRIVEN_LFIFO, {{0, 0}}, nullptr},
        {2683, PORTS_DDIO_OE_RTENA, 851, DRIVEN_DQS_CONFIG, {}, "lfifo->is_lfifo()"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* a = ports_atom(d, row.atom);
        switch (row.input)
        {
        case NONE: break;
        case DRIVEN_PLAIN: ports_drive(d, a, row.port); break;
        case DRIVEN_CLK_PHASE: ports_drive(d, a, row.port, CDB_ATOM_KIND_CLK_PHASE_SELECT); break;
        case TIED_VCC: NB::tie(NB::add_iterm(a, port_in(row.port)), true); break;
        case DRIVEN_DQS_CONFIG: ports_drive(d, a, row.port, CDB_ATOM_KIND_DQS_CONFIG, 4673); break;
        case DRIVEN_LFIFO: NB::set_int_setting(ports_drive(d, a, row.port, CDB_ATOM_KIND_LFIFO, 4681), 400, 2); break;
        }
        d.build8();
        d.dqs_io({});
        SCOPED_TRACE(row.type);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0)), row.fatal, "ASMIO", JEBROV_PORTS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0)), row.expected);
    }
}

// The dynamic delay-chain controls are in use when all five delay-control inputs come from the
// DQS configuration's output of the type.
TEST(AsmioDqsJebrovExists, DynamicControlFromTheDqsConfiguration)
{
    for (const int inputs : {5, 4})
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* t7 = d.jebrov_atom(CDB_ATOM_KIND_DELAY_CHAIN, 638, "DELAY_CHAIN_T7", {856});
        for (int index = 0; index < inputs; ++index)
            ports_drive(d, t7, 271, CDB_ATOM_KIND_DQS_CONFIG, 536, index);
        d.build8();
        d.dqs_io({});
        if (inputs == 5)
            EXPECT_EQ(d.run_type(2695, t7, dqs_at(0)), (SETTINGS{{0, 1}}));
        else
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2695, t7, dqs_at(0)),
                                           "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()", "ASMIO",
                                           JEBROV_PORTS_SOURCE);
    }
}

// On a hard-processor device of user family 8, the DDR groups of the hard processor that no atom
// reached are marked in use at the end of the phase; the others, and other devices, get nothing
// more.
TEST(AsmioDqsJebrovExists, HardProcessorGroupsAtTheEndOfThePhase)
{
    struct ROW
    {
        int type;
        int user_family;
        bool soc;
        SETTINGS expected;
    };
    const ROW rows[] = {
        {2663, 8, true, {{1, 1}, {4, 1}, {5, 1}}},
        {2669, 8, true, {{1, 1}, {4, 1}, {5, 1}}},
        // The atom is no DQS select: group 1 is not reached and is marked too.
        {2668, 8, true, {{1, 1}, {4, 1}, {5, 1}}},
        {2668, 8, false, {}},
        {2669, 18, true, {{1, 1}}},
        {390, 8, true, {}},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        // DQS logic instances 0 to 5; 1, 4 and 5 are named after the hard processor's groups.
        const char* names[] = {"P3A0R", "DQS_P2A0R_X", "P6A1R", "", "X_P10A0R", "P26A0R"};
        for (unsigned i = 0; i < 6; ++i)
        {
            d.c.device().add_die_site(300000 + i, DEV_ELEMENT_DQS_LOGIC, "dqs_logic", {});
            d.c.device().set_die_string(300000 + i, static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(11), names[i]);
        }
        // An LFIFO of group 1 whose input 3052 is tied.
        CDB_ATOM_NODE* lfifo = ports_atom(d, PORTS_LFIFO);
        NB::tie(NB::add_iterm(lfifo, port_in(3052)), false);
        d.build8(row.user_family, row.soc);
        d.dqs_io({}, 1);
        std::unique_ptr<ASM_ARCH_GROUP> setting = d.create(row.type);
        SCOPED_TRACE(row.type);
        EXPECT_EQ(d.run(setting.get(), lfifo, dqs_at(1)), row.expected);
        // The next phase starts afresh: the groups the first one reached are marked now.
        if (row.type == 2669 && row.user_family == 8)
        {
            EXPECT_EQ(d.run(setting.get(), nullptr, dqs_at(1)), (SETTINGS{{1, 1}, {4, 1}, {5, 1}}));
        }
    }
}
