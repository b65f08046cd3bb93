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

// The input whose inversion a group sets, by type, group index, usage and the usage of the
// group's I/O; the inversion of a tie is its level against the level the port floats at.
TEST(AsmioDqsJebrovInvert, InputPortStatusByTypeAndIndex)
{
    enum INPUT
    {
        DRIVEN,
        DRIVEN_INVERTED,
        TIED_VCC,
    };
    struct ROW
    {
        int type;
        int index;
        PORTS_ATOM atom;
        int port;
        INPUT input;
        std::initializer_list<int> usages;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {426, 1, PORTS_DDIO_OUT_LFIFO_LO, 550, DRIVEN_INVERTED, {}, {{0, 1}}, nullptr},
        {426, 1, PORTS_DQS_ENABLE_CTRL, 550, DRIVEN_INVERTED, {}, {}, nullptr},
        {426, 0, PORTS_DQS_ENABLE_CTRL, 562, DRIVEN, {14}, {{0, 0}}, nullptr},
        {426, 0, PORTS_DQS_ENABLE_CTRL, 562, DRIVEN, {14, 16}, {}, nullptr},
        {426, 0, PORTS_DQS_ENABLE_CTRL, 562, DRIVEN, {}, {}, "exists_enable_ctrl"},
        {426, 2, PORTS_DQS_ENABLE_CTRL, 562, DRIVEN, {14}, {}, "unknown LABLINE_TO_POST_AMBLE index"},
        {4529, 0, PORTS_LFIFO, 3052, TIED_VCC, {}, {{0, 1}}, nullptr},
        {4528, 0, PORTS_LFIFO, 3409, DRIVEN_INVERTED, {37}, {{0, 1}}, nullptr},
        {4528, 0, PORTS_LFIFO, 3409, DRIVEN_INVERTED, {36, 37}, {}, nullptr},
        {4528, 3, PORTS_LFIFO, 3409, DRIVEN, {37}, {}, "unknown ag index"},
        {919, 0, PORTS_OBUF, 569, DRIVEN, {}, {{0, 0}}, nullptr},
        {919, 0, PORTS_OBUF, 569, DRIVEN, {18}, {}, nullptr},
        {919, 0, PORTS_OBUF, 569, DRIVEN_INVERTED, {}, {}, "!dyn_term_ctrl->is_inverted()"},
        {919, 0, PORTS_DDIO_OE_RTENA, 22, DRIVEN_INVERTED, {19}, {{0, 1}}, nullptr},
        // The group names an input the atom does not have.
        {2679, 0, PORTS_DDIO_OUT_RTENA, 7, DRIVEN, {}, {}, "atom->implements(input_port)"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* a = ports_atom(d, row.atom);
        if (row.input == TIED_VCC)
            NB::tie(NB::add_iterm(a, port_in(row.port)), true);
        else
            ports_drive(d, a, row.port);
        if (row.input == DRIVEN_INVERTED)
            NB::set_inverted(a->get_input_term_by_type(port_in(row.port)), true);
        d.build8();
        d.dqs_io(row.usages);
        SCOPED_TRACE(row.type);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, a, dqs_at(0), row.index), row.fatal, "ASMIO",
                                           JEBROV_PORTS_SOURCE);
        else
            EXPECT_EQ(d.run_type(row.type, a, dqs_at(0), row.index), row.expected);
    }
}

// A delay chain's delay-control input counts when it is tied, or driven over the DQS delay-control
// path from core routing.
TEST(AsmioDqsJebrovInvert, DelayControlInputOfADelayChain)
{
    struct ROW
    {
        int driver_type;  // 0: tied to GND
        bool core;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {0, false, {{0, 0}}, nullptr},
        {439, true, {{0, 1}}, nullptr},
        {759, false, {}, nullptr},
        {779, true, {},
         "src_re_type == CDB_RE_DQS_DELAYCTRL_ENUM || (src_re_type == CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM)"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* chain = ports_atom(d, PORTS_DQS_DELAY_CHAIN);
        if (row.driver_type == 0)
        {
            NB::tie(NB::add_iterm(chain, port_in(271), 2), false);
        }
        else
        {
            const std::vector<CDB_RE_NODE*> nodes = d.named_route(d.atom(-1), chain, 271, 2, {{777, ""}, {row.driver_type, ""}});
            d.rb.set_core(nodes.back(), row.core);
            NB::set_inverted(chain->get_input_term_by_type(port_in(271), 2), true);
        }
        d.build8();
        d.dqs_io({});
        SCOPED_TRACE(row.driver_type);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(368, chain, dqs_at(0), 2), row.fatal, "ASMIO", JEBROV_PORTS_SOURCE);
        else
            EXPECT_EQ(d.run_type(368, chain, dqs_at(0), 2), row.expected);
    }
}

namespace
{

// A DQS delay chain of DQS group 0 whose strobe output runs over the delay-chain output, path
// and DQS logic elements and the local bus into a bus line of `bus_type`, which feeds two
// local-bus multiplexers.  Multiplexer m (1, 2) lies in DQS logic m - 1, whose DQS pin is pad
// m - 1, DQS group m - 1; `hmi` makes pad 1 an HMI DQS pad instead of a DQS pad.
class PORTS_BUS_COMPILE : public JEBROV_DQS_COMPILE
{
public:
    PORTS_BUS_COMPILE(int bus_type, bool hmi)
    {
        chain = ports_atom(*this, PORTS_DQS_DELAY_CHAIN);
        NB::connect(chain, port_out(260), atom(-1), port_in(1));
        const bool is_ndqs = bus_type >= 316 && bus_type <= 319;
        CDB_RE_NODE* own = rb.add_node(1000, static_cast<CDB_RE_TYPE>(1), chain);
        CDB_RE_OBJECT* out = rb.add_single_output(own, port_out(260));
        unsigned gid = 1001;
        for (int type : {760, 777, 779, 305, bus_type})
        {
            CDB_RE_NODE* node = rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type));
            rb.connect(out, node, port_in(1));
            out = rb.add_single_output(node, port_out(1));
        }
        std::vector<std::uint32_t> pins;
        for (int m = 1; m <= 2; ++m)
        {
            CDB_RE_NODE* mux = rb.add_node(static_cast<unsigned>(m), static_cast<CDB_RE_TYPE>(is_ndqs ? 320 : 313));
            rb.connect(out, mux, port_in(1));
            const unsigned dqs_logic = 7000 + static_cast<unsigned>(m);
            const unsigned pin = 8000 + static_cast<unsigned>(m);
            c.device().add_die_site(dqs_logic, DEV_ELEMENT_DQS_LOGIC, "dqs_logic", {});
            c.device().add_die_site(pin, DEV_ELEMENT_IO_PAD, "pin", {});
            c.chip_model.enclose(static_cast<unsigned>(m), 845, static_cast<int>(dqs_logic));
            c.pad(m - 1, pin, true);
            c.device().set_pad_bool(m - 1, hmi && m == 2 ? static_cast<DEV_PAD_BOOL_DATA_ENUM>(153) : DEV_PAD_BOOL_IS_DQS_PAD,
                                    true);
            pins.push_back(pin);
        }
        c.gid_map(5, pins);
        c.gid_map(52, pins);
        c.device().set_element_desc_int(DEV_ELEMENT_IO_PAD, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
        c.device().set_element_desc_int(DEV_ELEMENT_DQS_LOGIC, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
    }

    void build_bus(bool soc)
    {
        build8(8, soc);
        convert(52, 62, 0, 0);
        convert(52, 62, 1, 1);
        dqs_io({});
    }

    CDB_ATOM_NODE* chain = nullptr;
};

}  // namespace

// The bus line a DQS pin's local bus takes (1 to 3 for the DQS and the NDQS bus), written for the
// DQS group of every pin the line reaches; on a hard-processor device an HMI DQS pad serves too.
TEST(AsmioDqsJebrovBus, LocalBusLineOfEachPin)
{
    struct ROW
    {
        int bus_type;
        bool hmi;
        bool soc;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {308, false, false, {{0, 1}, {1, 1}}, nullptr},
        {312, false, false, {{0, 3}, {1, 3}}, nullptr},
        {318, false, false, {{0, 2}, {1, 2}}, nullptr},
        {310, true, true, {{0, 2}, {1, 2}}, nullptr},
        {310, true, false, {{0, 2}},
         "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)"},
        {306, false, false, {}, "unknown DQSBUS fanout"},
    };
    for (const ROW& row : rows)
    {
        PORTS_BUS_COMPILE d(row.bus_type, row.hmi);
        d.build_bus(row.soc);
        SCOPED_TRACE(row.bus_type);
        if (row.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2658, d.chain, dqs_at(0)), row.fatal, "ASMIO", JEBROV_PORTS_SOURCE);
            EXPECT_EQ(d.all_records(), row.expected);
        }
        else
        {
            EXPECT_EQ(d.run_type(2658, d.chain, dqs_at(0)), row.expected);
        }
    }
}

namespace
{

enum PORTS_CLOCKS
{
    PORTS_DOUBLED,    // DQ_CLK_X and DQS_2X_CLK_X: 1
    PORTS_HALF_RATE,  // SEQ_HR_CLK_X and DQS_CLK_X: 0
    PORTS_MIXED,      // DQ_CLK_X and DQS_CLK_X
};

// The clock input `clock_port` and data input `data_port` of `a` routed over elements named
// after `clocks`; the data input driven by `data_source`.
void ports_clocks(JEBROV_DQS_COMPILE& d, CDB_ATOM_NODE* a, int clock_port, int data_port, PORTS_CLOCKS clocks,
                  CDB_ATOM_NODE* data_source)
{
    d.named_route(d.atom(-1), a, clock_port, 0, {{779, clocks == PORTS_HALF_RATE ? "SEQ_HR_CLK_X" : "DQ_CLK_X"}, {1, ""}});
    d.named_route(data_source, a, data_port, 0, {{779, clocks == PORTS_DOUBLED ? "DQS_2X_CLK_X" : "DQS_CLK_X"}, {1, ""}});
}

}  // namespace

// Receivers and transmitters: the DPA block that holds the SERDES decides which group writes;
// the value tells the doubled DQS clock from the half-rate one.
TEST(AsmioDqsJebrovSerdes, ReceiverAndTransmitterByDpaBlock)
{
    struct ROW
    {
        bool transmitter;
        const char* dpa;
        int type;
        int index;
        PORTS_CLOCKS clocks;
        long dqs_index;  // what the HSIO of the hard clock converts to
        std::vector<std::pair<long, int>> records;  // refused writes at -1
        const char* fatal;
    };
    const ROW rows[] = {
        {false, "dpaa", 2713, 3, PORTS_DOUBLED, 2, {{2, 1}}, nullptr},
        {false, "dpaa", 2713, 1, PORTS_DOUBLED, 2, {}, nullptr},
        {false, "dpac", 2714, 3, PORTS_HALF_RATE, 2, {{2, 0}}, nullptr},
        {true, "dpab", 2713, 0, PORTS_DOUBLED, 2, {{2, 1}}, nullptr},
        {true, "dpab", 2713, 1, PORTS_DOUBLED, 2, {}, nullptr},
        // No DQS group: the framework refuses the write.
        {false, "dpad", 2714, 1, PORTS_DOUBLED, -1, {{-1, 1}}, nullptr},
        {false, "dpaax", 2713, 3, PORTS_DOUBLED, 2, {}, "unknow dpa icd string"},
        {false, "dpaa", 2713, 3, PORTS_MIXED, 2, {}, "found_dqs2x_clk == found_dq_clk"},
        {false, "dpaa", 2713, 3, PORTS_DOUBLED, -2, {}, "dqs_index != static_cast<DWORD>(-2)"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* serdes = d.atom(-1);
        ports_clocks(d, serdes, row.transmitter ? 3374 : 3380, row.transmitter ? 3368 : 3369, row.clocks, d.atom(-1));
        d.c.device().add_die_site(310000, static_cast<DEV_ELEMENT_ENUM>(1128), "dpa", {});
        d.c.device().set_die_string(310000, static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(13), row.dpa);
        d.c.chip_model.enclose(static_cast<unsigned>(serdes->get_location_index()), 1128, 310000);
        d.c.chip_model.conversion(355, 132, 5, 7);
        d.build8(18);
        if (row.dqs_index != -1)
            d.convert(132, 52, 7, row.dqs_index);
        ASM_ATOM_PLACEMENT placement;
        (row.transmitter ? placement.tx_index : placement.rx_index) = 0;
        placement.hc_index = 5;
        SCOPED_TRACE(row.dpa);
        if (row.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(row.type, serdes, placement, row.index, false), row.fatal,
                                           "ASMIO", JEBROV_PORTS_SOURCE);
        }
        else
        {
            d.run_type(row.type, serdes, placement, row.index, false);
            EXPECT_EQ(d.all_records(), row.records);
        }
    }
}

// Deserializers of user family 18: the I/O's place in its four-I/O module decides which group
// writes; user family 8 has no deserializer part.
TEST(AsmioDqsJebrovSerdes, DeserializerByIoName)
{
    struct ROW
    {
        const char* io;
        int index;
        bool user_family_8;
        bool pll_source;
        bool alternate_module;  // the module only in block 474
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {"x_io_b2_y", 0, false, true, false, {{6, 1}}, nullptr},
        {"x_io_b2_y", 1, false, true, false, {}, nullptr},
        {"x_io_b2_y", 0, true, true, false, {}, nullptr},
        {"x_io_b2_y", 0, false, false, false, {}, nullptr},
        {"io_b3", 0, false, true, true, {{6, 1}}, nullptr},
        {"io_e0", 0, false, true, false, {}, "unknow io icd string"},
    };
    for (const ROW& row : rows)
    {
        JEBROV_DQS_COMPILE d;
        CDB_ATOM_NODE* deserializer = d.jebrov_atom(CDB_ATOM_KIND_IR_FIFO_USERDES, PORTS_EL_DESERIALIZER);
        ports_clocks(d, deserializer, 6907, 6913, PORTS_DOUBLED, d.atom(row.pll_source ? CDB_ATOM_KIND_PLL_LVDS_OUTPUT : -1));
        d.c.device().add_die_site(320000, static_cast<DEV_ELEMENT_ENUM>(163), "io", {});
        d.c.device().set_die_string(320000, static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(13), row.io);
        d.c.chip_model.enclose(static_cast<unsigned>(deserializer->get_location_index()), 163, 320000);
        d.build8(row.user_family_8 ? 8 : 18);
        const int module_block = row.alternate_module ? 474 : 472;
        if (row.alternate_module)
            d.convert(132, 472, 9, -2);
        d.convert(132, module_block, 9, 3);
        d.convert(module_block, 52, 3, 6);
        SCOPED_TRACE(row.io);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(2713, deserializer, ASM_ATOM_PLACEMENT().at(132, 9), row.index, false),
                                           row.fatal, "ASMIO", JEBROV_PORTS_SOURCE);
        else
            EXPECT_EQ(d.run_type(2713, deserializer, ASM_ATOM_PLACEMENT().at(132, 9), row.index, row.user_family_8),
                      row.expected);
    }
}
