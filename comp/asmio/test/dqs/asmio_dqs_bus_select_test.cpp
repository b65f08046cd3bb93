/*
 * Builds small routing graphs and device data by hand, runs one assembler setting over them, and
 * compares the written (index, value) pairs or the expected fatal error. The bus tests walk from a
 * DQS delay chain through a bus-mode element to a multiplexer, then to the pin at the
 * multiplexer's location, whose name gives the orientation. The programmable-delay tests need no
 * pin; they look at what drives an atom's inputs. A fresh compile object per table row keeps rows
 * independent, and an empty expected list means that the setting must write nothing. In the bus
 * tests `build_bus` has to come before `run_type`.
 */
#include "asmio_dqs_test_fixture.h"

#include "asmio_search.h"

namespace
{

constexpr const char* BUS_SELECT_SOURCE = "comp/asmio/dqs/asmio_dqs_bus_select.cpp";
// One gid ties together the pin's die site, pad 0 and index 0 of block types 5 and 52, so a lookup
// through any of them ends at the same pin.
constexpr unsigned PIN_GID = 8000;

// A DQS delay chain whose DQS-bus output runs over the raw-data-in and local-bus elements into a
// bus-mode element of `bus_mode_type`, which feeds one local-bus multiplexer at (2, 3, 0, 0); the
// multiplexer feeds elements of `mux_fanout_types`.  The DQS pin named `pin_name` stands at the
// multiplexer's place with Z `pin_z`; it is DQS group 0.
class BUS_COMPILE : public DQS_COMPILE
{
public:
    BUS_COMPILE(int bus_mode_type, std::initializer_list<int> mux_fanout_types, const char* pin_name, int pin_z = 0)
    {
        chain = atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        NB::connect(chain, port_out(260), atom(-1), port_in(1));
        CDB_RE_NODE* own = rb.add_node(100, static_cast<CDB_RE_TYPE>(1), chain);
        CDB_RE_OBJECT* out = rb.add_single_output(own, port_out(260));
        // Null marks the first step of the loop, where the driver is the chain's own output. The
        // path elements take gids 101 to 103, and multiplexer fan-outs continue from 104.
        CDB_RE_NODE* previous = nullptr;
        unsigned gid = 101;
        for (int type : {232, 305, bus_mode_type})
        {
            CDB_RE_NODE* node = rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type));
            rb.connect(previous == nullptr ? out : previous->get_single_oterm(), node, port_in(1));
            rb.add_single_output(node, port_out(1));
            previous = node;
        }
        // The bus-mode type also fixes the multiplexer type: 318 or 573 leads to a 320, while 306,
        // 572 and the unknown 999 lead to a 313.
        const bool ndqs = (bus_mode_type >= 317 && bus_mode_type <= 319) || bus_mode_type == 573;
        const unsigned mux_gid = 7000;
        CDB_RE_NODE* mux = rb.add_node(mux_gid, static_cast<CDB_RE_TYPE>(ndqs ? 320 : 313));
        rb.connect(previous->get_single_oterm(), mux, port_in(1));
        CDB_RE_OBJECT* mux_out = rb.add_single_output(mux, port_out(1));
        for (int type : mux_fanout_types)
            rb.connect(mux_out, rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type)), port_in(1));
        // The site has the gid of the multiplexer's routing node, which links the node to a
        // location. The pin site below repeats X, Y and index, so only `pin_z` decides whether the
        // pin is found.
        c.device().add_die_site(mux_gid, static_cast<DEV_ELEMENT_ENUM>(1), "mux",
                                {{DEV_LOCATION_X, 2}, {DEV_LOCATION_Y, 3}, {DEV_LOCATION_Z, 0}, {DEV_LOCATION_INDEX, 0}});
        c.device().add_die_site(PIN_GID, DEV_ELEMENT_IO_PAD, "pin",
                                {{DEV_LOCATION_X, 2}, {DEV_LOCATION_Y, 3}, {DEV_LOCATION_Z, pin_z}, {DEV_LOCATION_INDEX, 0}});
        c.device().set_element_desc_int(DEV_ELEMENT_IO_PAD, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
        c.gid_map(5, {PIN_GID});
        c.gid_map(52, {PIN_GID});
        c.pad(0, PIN_GID, true);
        c.device().set_pad_bool(0, DEV_PAD_BOOL_IS_DQS_PAD, true);
        c.device().set_pad_string(0, static_cast<DEV_PAD_STRING_DATA_ENUM>(7), pin_name);
    }
    // Index 0 of block 52 maps to index 0 of block 5. A test that writes for another block type
    // must add its own conversion after this call.
    void build_bus(int family = 14)
    {
        build(family);
        convert(52, 5, 0, 0);
        mask(5, 0, {});
    }
    // Has the search function create the setting for the group, then runs it on the chain placed
    // in DQS group 0. `group` is declared before `setting`, so it outlives the object made from
    // its address.
    SETTINGS run_type(int type, int block_type = 52, int index = 0)
    {
        const ASMDB_ARCH_GROUP_BASE group = arch_group(type, index, block_type);
        std::unique_ptr<ASM_ARCH_GROUP> setting(asmio_search_for_dqs_arch_groups(&group, nullptr, nullptr));
        return run(setting.get(), chain, dqs_at(0));
    }

    CDB_ATOM_NODE* chain = nullptr;
};

}  // namespace

// Each row runs both group types on one compile: 416 writes for bus A and 417 for bus B, and the
// one not chosen must stay empty. For example, 318 with a T8 pin is NDQS in orientation A, so 416
// writes nothing and 417 writes value 2.
TEST(AsmioDqsBusSelect, LocalBusModesOrientationsAndBuses)
{
    struct ROW
    {
        int bus_mode_type;
        const char* pin_name;
        SETTINGS bus_a;
        SETTINGS bus_b;
    };
    const ROW rows[] = {
        {306, "DQS1T8", {{0, 0}}, {}},   // DQS, orientation A: bus A
        {308, "DQS1B7", {}, {{0, 1}}},   // DQS, orientation B: bus B
        {312, "DQS1T8", {{0, 3}}, {}},
        {318, "DQS1T8", {}, {{0, 2}}},   // NDQS, orientation A: bus B
        {317, "DQS1B2", {{0, 1}}, {}},   // NDQS, orientation B: bus A
    };
    for (const ROW& row : rows)
    {
        BUS_COMPILE d(row.bus_mode_type, {}, row.pin_name);
        d.build_bus();
        EXPECT_EQ(d.run_type(416), row.bus_a) << row.bus_mode_type << " " << row.pin_name;
        EXPECT_EQ(d.run_type(417), row.bus_b) << row.bus_mode_type << " " << row.pin_name;
    }
    // Types 572 and 573 are refused here just like the unknown 999, although the bus-mode select
    // groups 445 and 446 accept them as value 4.
    for (int mode_4 : {572, 573, 999})
    {
        BUS_COMPILE d(mode_4, {}, "DQS1T8");
        d.build_bus();
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(416), "unknown DQSBUS fanout", "ASMIO", BUS_SELECT_SOURCE);
    }
}

TEST(AsmioDqsBusSelect, ClockToCoreAndDividerBusFromTheMultiplexerFanOuts)
{
    struct ROW
    {
        int type;
        const char* pin_name;
        // This is only a view of its elements. The braces in `rows` initialise the aggregate
        // directly, which keeps the backing arrays alive as long as `rows`; giving ROW a
        // constructor that copies the list would leave it dangling.
        std::initializer_list<int> fanouts;
        SETTINGS expected;
        const char* fatal;
    };
    // A recognised fan-out gives the orientation as the value, 0 for T8 and 1 for B7, while a lone
    // 321 writes nothing.
    const ROW rows[] = {
        {375, "DQS1T8", {314, 512}, {{0, 0}}, nullptr},
        {375, "DQS1B7", {2029}, {{0, 1}}, nullptr},
        {375, "DQS1T8", {321}, {}, nullptr},
        {373, "DQS1T8", {512, 2029}, {{0, 0}}, nullptr},
        {375, "DQS1T8", {999}, {}, "unknown fanout of DQSMUX"},
        {375, "DQS1T12", {512}, {}, "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)"},
    };
    for (const ROW& row : rows)
    {
        BUS_COMPILE d(306, row.fanouts, row.pin_name);
        d.build_bus();
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(d.run_type(row.type), row.fatal, "ASMIO");
        else
            EXPECT_EQ(d.run_type(row.type), row.expected) << row.type << " " << row.pin_name;
    }
}

TEST(AsmioDqsBusSelect, FamiliesThatLocateThePinAtZ1ConvertItsIndex)
{
    BUS_COMPILE d(306, {}, "DQS1T8", 1);
    d.build_bus(32);
    // The pin is index 0 in block 52, and this conversion makes it 5 in block 55, hence the
    // expected index 5 with mode value 0.
    d.convert(52, 55, 0, 5);
    EXPECT_EQ(d.run_type(416, 55), (SETTINGS{{5, 0}}));
    // Without a pin at Z 1 for a family that locates it there.
    BUS_COMPILE other(306, {}, "DQS1T8", 0);
    // No conversion to block 55 is needed, because the run stops while it is still locating the
    // pin.
    other.build_bus(32);
    EXPECT_FATAL_INTERNAL_ERROR_IN(other.run_type(416, 55),
                                   "error locating DQS pin in MIO_DQS_LOCAL_DQS_BUS_SELECT archgroup", "ASMIO", BUS_SELECT_SOURCE);
}

// Group 445 answers for the DQS element types and 446 for the NDQS ones: 572 gives 4 under 445 and
// nothing under 446, while 573 gives 4 under 446.
TEST(AsmioDqsBusSelect, BusModeSelectAcceptsModeFourOnlyHere)
{
    struct ROW
    {
        int bus_mode_type;
        int type;
        SETTINGS expected;
    };
    const ROW rows[] = {
        {572, 445, {{0, 4}}},
        {572, 446, {}},
        {573, 446, {{0, 4}}},
        {312, 445, {{0, 3}}},
        {306, 445, {{0, 0}}},
    };
    for (const ROW& row : rows)
    {
        // These groups look for the pin at Z 31 rather than Z 0; the last case below leaves it at
        // Z 0 to provoke the locating error.
        BUS_COMPILE d(row.bus_mode_type, {}, "DQS1T8", 31);
        d.build_bus();
        EXPECT_EQ(d.run_type(row.type), row.expected) << row.bus_mode_type << " " << row.type;
    }
    BUS_COMPILE d(306, {}, "DQS1T8", 0);
    d.build_bus();
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_type(445), "error locating DQS pin in MIO_DQS_BUS_MODE_SELECT archgroup",
                                   "ASMIO", BUS_SELECT_SOURCE);
}

namespace
{

// The compile of the programmable-delay tests: a device with `lines` PIA lines per I/O.
class PD_COMPILE
{
public:
    explicit PD_COMPILE(int lines)
    {
        m_device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(1), DEV_PART_GENERIC);
        m_built.reset(m_device.build());
        // Valid line indexes run from 0 to `lines` - 1, so with 4 lines index 3 is accepted and 4
        // is fatal.
        m_context.set_num_pia_lines_per_io(lines);
        m_context.set_device(m_built.get());
        m_context.set_re_proxy(&m_re_proxy);
    }
    CDB_ATOM_NODE* atom(int kind = -1)
    {
        CDB_ATOM_NODE* a = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        if (kind >= 0)
            NB::add_kind(a, static_cast<CDB_ATOM_KIND>(kind));
        return a;
    }
    // Drives input (port, index) of `to` over routing elements (farthest first), the farthest with
    // line index `line_index`.
    void route(CDB_ATOM_NODE* to, int port, int index, std::initializer_list<int> types, int line_index)
    {
        // This comes first because it creates the input term that the last routing connection
        // looks up.
        NB::connect(atom(), port_out(1), to, port_in(port), index);
        CDB_RE_OBJECT* previous = nullptr;
        bool first = true;
        for (int type : types)
        {
            CDB_RE_NODE* node = rb.add_node(m_gid++, static_cast<CDB_RE_TYPE>(type));
            if (first)
                rb.set_index(node, line_index);
            first = false;
            if (previous != nullptr)
                rb.connect(previous, node, port_in(1));
            previous = rb.add_single_output(node, port_out(1));
        }
        rb.connect(previous, rb.add_node(m_gid++, CDB_RE_LOCAL_LINE_ENUM, to, true), port_in(port), index,
                   to->get_input_term_by_type(port_in(port), index));
    }
    // The runner and streams are local, so the result holds only this run's records, in stream
    // order. The `pd_index` of 6 is the index seen in the expected settings.
    SETTINGS run(ASM_MODEL* setting, CDB_ATOM_NODE* a)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(setting);
        ASM_ATOM_PLACEMENT placement;
        placement.pd_index = 6;
        runner.add_atom(a, placement);
        ASMDB_SETTING_STREAMS streams;
        runner.run(streams);
        SETTINGS written;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            written.emplace_back(record.index, record.value);
        return written;
    }

    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    CDB_TEST_RE_NETLIST_BUILDER rb;

private:
    ASM_COMPILE_CONTEXT m_context;
    DEV_TEST_DEVICE_BUILDER m_device;
    std::unique_ptr<DEV_DEVICE> m_built;
    // Initialised from `rb`, so `rb` has to stay declared above it; members are constructed in
    // declaration order.
    ASM_RE_PROXY m_re_proxy{rb.get_netlist()};
    // Shared by all `route` calls on the object, so that several routes never reuse a gid.
    unsigned m_gid = 100;
};

}  // namespace

TEST(AsmioPdSettings, LeimLineIsBoundByThePiaLines)
{
    struct ROW
    {
        int type;
        int port;
        int re_type;
        int line;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {4630, 50, 191, 3, {{6, 3}}, nullptr},
        {4631, 3647, 191, 0, {{6, 0}}, nullptr},
        {4630, 50, 191, 4, {}, "line_index < s_ddb_proxy->get_num_pia_lines_per_io()"},
        {4630, 50, 220, 1, {}, "Illegal RE type"},
        {4632, 50, 191, 1, {}, "unknown arch_type for ASMIO_MIO_PD_PROG_INV archgroup"},
    };
    for (const ROW& row : rows)
    {
        PD_COMPILE d(4);
        CDB_ATOM_NODE* a = d.atom();
        // With a single element in the route, the element that carries the line index also feeds
        // the atom's local line directly.
        d.route(a, row.port, 0, {row.re_type}, row.line);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type, 0, 1);
        ASMIO_MIO_PD_LEIM setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, a), row.fatal, "ASMIO", BUS_SELECT_SOURCE);
        else
            EXPECT_EQ(d.run(&setting, a), row.expected) << row.type << " " << row.line;
    }
}

// The two settings accept different far elements: 810 is illegal for the first but gives 7 for the
// resync one, and 2225 does the reverse.
TEST(AsmioPdSettings, ClockMultiplexersFollowTheElementBehindTheSource)
{
    struct ROW
    {
        bool resync;
        int far_type;
        SETTINGS expected;
        const char* fatal;
    };
    const ROW rows[] = {
        {false, 220, {{6, 3}}, nullptr}, {false, 191, {{6, 0}}, nullptr}, {false, 2035, {{6, 0}}, nullptr},
        {false, 2225, {{6, 7}}, nullptr}, {false, 810, {}, "Illegal RE type"},  {true, 226, {{6, 3}}, nullptr},
        {true, 810, {{6, 7}}, nullptr},   {true, 2225, {}, "Illegal RE type"},
    };
    for (const ROW& row : rows)
    {
        PD_COMPILE d(4);
        CDB_ATOM_NODE* a = d.atom();
        // The resync setting reads index 1 of input 7 and the other reads index 0. The far type
        // stands behind a fixed element 12, so the setting has to look one element further back
        // than the direct source.
        d.route(a, 7, row.resync ? 1 : 0, {row.far_type, 12}, 2);
        const ASMDB_ARCH_GROUP_BASE group = arch_group(1, 0, 1);
        ASMIO_MIO_PD_MEMDQ_CLK_MUX memdq(&group);
        ASMIO_MIO_PD_RESYNC_CLK_MUX resync(&group);
        // The two branches have unrelated pointer types, so one is cast to the base to give the
        // conditional a common type.
        ASM_MODEL* setting = row.resync ? static_cast<ASM_MODEL*>(&resync) : &memdq;
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(setting, a), row.fatal, "ASMIO", BUS_SELECT_SOURCE);
        else
            EXPECT_EQ(d.run(setting, a), row.expected) << row.resync << " " << row.far_type;
    }
}

TEST(AsmioPdSettings, PhyClockOutputIndexesAndProgrammableInversion)
{
    struct ROW
    {
        int type;
        int output_index;
        SETTINGS expected;
        const char* fatal;
    };
    // Type 4619 accepts outputs 2 and 3 and writes them as 0 and 1, so output 1 falls below its
    // range; for 4618 output 1 is valid and is written as 1.
    const ROW rows[] = {
        {4619, 3, {{6, 1}}, nullptr},
        {4619, 2, {{6, 0}}, nullptr},
        {4619, 1, {}, "min_port_index <= output_port_index && output_port_index <= max_port_index"},
        {4618, 1, {{6, 1}}, nullptr},
        {4620, 1, {}, "unknown arch_type for ASMIO_MIO_QX_PD_PHY_CLK archgroup"},
    };
    for (const ROW& row : rows)
    {
        PD_COMPILE d(4);
        CDB_ATOM_NODE* a = d.atom();
        CDB_ATOM_NODE* phy_clock = d.atom(CDB_ATOM_KIND_PHY_CLKBUF);
        // The setting finds the buffer through the atom's input 7, at index 1 for 4619 and index 0
        // for the other types.
        NB::connect(NB::add_oterm(phy_clock, port_out(1), row.output_index),
                    NB::add_iterm(a, port_in(7), row.type == 4619 ? 1 : 0));
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type, 0, 1);
        ASMIO_MIO_QX_PD_PHY_CLK setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&setting, a), row.fatal, "ASMIO", BUS_SELECT_SOURCE);
        else
            EXPECT_EQ(d.run(&setting, a), row.expected) << row.type << " " << row.output_index;
    }
    PD_COMPILE d(4);
    CDB_ATOM_NODE* a = d.atom();
    NB::connect(d.atom(), port_out(1), a, port_in(7), 1);  // not a PHY clock buffer: nothing
    NB::connect(d.atom(), port_out(1), a, port_in(7), 2);
    // The term exists only once the connection above is made. With this input inverted, 4612
    // writes 1 and 4613 still writes 0.
    NB::set_inverted(a->get_input_term_by_type(port_in(7), 2), true);
    const ASMDB_ARCH_GROUP_BASE phy_group = arch_group(4619, 0, 1);
    ASMIO_MIO_QX_PD_PHY_CLK phy(&phy_group);
    EXPECT_TRUE(d.run(&phy, a).empty());
    for (int type : {4612, 4613})
    {
        const ASMDB_ARCH_GROUP_BASE group = arch_group(type, 0, 1);
        ASMIO_MIO_PD_PROG_INV invert(&group);
        EXPECT_EQ(d.run(&invert, a), (SETTINGS{{6, type == 4612 ? 1 : 0}})) << type;
    }
    const ASMDB_ARCH_GROUP_BASE group = arch_group(4616, 0, 1);
    ASMIO_MIO_PD_PROG_INV invert(&group);
    EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&invert, a), "unknown arch_type for ASMIO_MIO_PD_PROG_INV archgroup", "ASMIO",
                                   BUS_SELECT_SOURCE);
}
