/*
 * Runs the W5 local DQS bus select settings over a small hand-made compile and checks the index
 * and value pairs they write, their debug traces and their internal errors. The fixture's
 * constructor lays out the same bus twice, as a device routing graph and as a routing netlist, and
 * equal node numbers tie the two together. A test then alters whatever it wants broken or added,
 * calls build_bus to create the pin model and install the graph, and runs one group type through
 * run_bus. Multiplexers present in the graph but left out of the netlist are what the bus hack
 * tests work on. The current device and part are chosen separately and decide whether that hack
 * runs.
 */
#include "asmio_dqs_w5_test_fixture.h"

#include "dmgr_test.h"

namespace
{

constexpr const char* W5_BUS_SOURCE = "comp/asmio/dqs/asmio_dqs_w5_bus.cpp";

// A DQS delay chain (DQS group 0, served by HIO 0) whose strobe output runs over the delay-chain
// output, path and DQS logic elements and the local bus into a bus node of `bus_type`; the bus
// node feeds the local-bus multiplexers `routed` of its `num_muxes` multiplexers in the device's
// routing graph.  Multiplexer m (1 to num_muxes) is routing element m of the graph and of the
// routing netlist; it serves DQS pin m - 1, DQS group m - 1, of sub-index `subs[m - 1]`.  The
// bus node is element 0 of the graph, of element kind `bus_element`.
class W5_BUS_COMPILE : public W5_COMPILE
{
public:
    W5_BUS_COMPILE(int bus_type, int num_muxes, std::initializer_list<int> routed, std::vector<long> subs,
                   int bus_element = 386, std::initializer_list<int> mux_fanout_types = {})
        : m_subs(std::move(subs))
    {
        chain = atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, 1, DEV_ELEMENT_DQS_DELAY_CHAIN);
        // The strobe output needs a sink: a chain whose port 260 drives nothing writes no
        // settings, as WhichAtomsTakePart checks.
        NB::connect(chain, port_out(260), atom(-1, 1), port_in(1));
        // Bus types 316 to 319 take multiplexers of type 320 and the name NDQS_BUS, the others
        // type 313 and DQS_BUS. So 317 leads to 320 and 306 to 313. The flag must be set before
        // the netlist below is built.
        is_ndqs = bus_type >= 316 && bus_type <= 319;

        // The device's routing graph: the bus and its multiplexers.
        m_graph.add_element(static_cast<DEV_ELEMENT_ENUM>(bus_element), 2, 3, 0, 5);
        // The bus was added first, which makes it element 0, the number set_fanouts uses below.
        // Multiplexer m sits at X(4+m) Y3 S1 Im, so m = 1 shows up in the hack's traces as
        // DQSMUX:X5Y3S1I1.
        std::vector<unsigned> mux_gids;
        for (int m = 1; m <= num_muxes; ++m)
            mux_gids.push_back(m_graph.add_element(static_cast<DEV_ELEMENT_ENUM>(389), 4 + m, 3, 1, m));
        m_graph.set_fanouts(0, mux_gids);

        // The routing netlist from the chain to the multiplexers.
        CDB_RE_NODE* own = rb.add_node(1000, static_cast<CDB_RE_TYPE>(1), chain);
        CDB_RE_OBJECT* out = rb.add_single_output(own, port_out(260));
        // Numbers from 1001 up keep the path elements and the multiplexer fan-outs clear of 0 to
        // num_muxes, which the bus and the multiplexers must share with the graph.
        unsigned gid = 1001;
        // The order counts, since the setting walks these elements one after another from the
        // chain to the bus and expects a single fan-out at each step.
        for (int type : {760, 777, 779, 305})
        {
            CDB_RE_NODE* node = rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type));
            rb.connect(out, node, port_in(1));
            out = rb.add_single_output(node, port_out(1));
        }
        bus = rb.add_node(0, static_cast<CDB_RE_TYPE>(bus_type));
        rb.connect(out, bus, port_in(1));
        CDB_RE_OBJECT* bus_out = rb.add_single_output(bus, port_out(1));
        // Only the listed multiplexers are connected here. The rest stay reachable through the
        // graph alone, for example 3 and 4 when `routed` is {1, 2} of four.
        for (int m : routed)
        {
            CDB_RE_NODE* mux = rb.add_node(static_cast<unsigned>(m), static_cast<CDB_RE_TYPE>(is_ndqs ? 320 : 313));
            rb.connect(bus_out, mux, port_in(1));
            CDB_RE_OBJECT* mux_out = rb.add_single_output(mux, port_out(1));
            // These elements all hang directly on the multiplexer's output, side by side; they are
            // not chained. {314, 779} therefore gives it two fan-outs.
            for (int type : mux_fanout_types)
            {
                CDB_RE_NODE* next = rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type));
                if (type == 779)
                    rb.set_blc_names(next, static_cast<DEV_ELEMENT_ENUM>(845), "dqs_logic", is_ndqs ? "NDQS_BUS" : "DQS_BUS", 0);
                rb.connect(mux_out, next, port_in(1));
            }
        }

        // Each multiplexer's DQS logic and DQS pin.
        std::vector<std::uint32_t> pins;
        // Every multiplexer gets its pin, routed or not, because the hack also has to find the DQS
        // group of those it adds. For m = 2 that is DQS logic 7002, pin 8002 and pad 1.
        for (int m = 1; m <= num_muxes; ++m)
        {
            const unsigned dqs_logic = 7000 + static_cast<unsigned>(m);
            const unsigned pin = 8000 + static_cast<unsigned>(m);
            c.device().add_die_site(dqs_logic, static_cast<DEV_ELEMENT_ENUM>(845), "dqs_logic", {});
            c.device().add_die_site(pin, DEV_ELEMENT_IO_PAD, "pin", {});
            c.chip_model.enclose(static_cast<unsigned>(m), 845, static_cast<int>(dqs_logic));
            c.pad(m - 1, pin, true);
            c.device().set_pad_bool(m - 1, DEV_PAD_BOOL_IS_DQS_PAD, true);
            pins.push_back(pin);
        }
        // The same pin list fills the maps of block types 5 and 52, so position m - 1 means
        // multiplexer m in both.
        c.gid_map(5, pins);
        c.gid_map(52, pins);
        c.device().set_element_desc_int(DEV_ELEMENT_IO_PAD, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
        c.device().set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(845), static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
        // These prefixes begin the node names in the hack's traces, such as DQSBUS:X2Y3S0I5.
        c.device().set_element_desc_string(static_cast<DEV_ELEMENT_ENUM>(bus_element), DEV_ELEMENT_DESC_STRING_LOC_PREFIX,
                                           "DQSBUS");
        c.device().set_element_desc_string(static_cast<DEV_ELEMENT_ENUM>(389), DEV_ELEMENT_DESC_STRING_LOC_PREFIX, "DQSMUX");
        // A run without a current device ends in an internal error, so one is always installed.
        // Device 1 does not trigger the hack; tests that want it replace the device afterwards.
        current_device(1, DEV_PART_GENERIC);
    }
    ~W5_BUS_COMPILE() { dmgr_test_reset(); }

    // The tool's current device: a part of a device.
    static void current_device(int device, int part)
    {
        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(W5_FAMILY), static_cast<DEV_DEVICE_ENUM>(device), part);
        dmgr_test_set_current_device(builder.build());
    }

    // Call this once all atoms, pads and enclosures are in place, and before any run. It returns
    // void because ASSERT_TRUE needs that; a failed assertion leaves only this function, and the
    // test carries on without the die installed.
    void build_bus(std::initializer_list<int> usages = {})
    {
        // The model has to exist first, since convert and mask write straight into its maps.
        build51();
        // Subs {0, 0, 1, 0} put DQS group 2 at sub-index 1 and groups 0, 1 and 3 at sub-index 0. A
        // setting then writes only the groups whose sub-index equals its own group index.
        for (long m = 0; m < static_cast<long>(m_subs.size()); ++m)
        {
            convert(52, 62, m, m);
            convert(52, 281, m, m_subs[static_cast<std::size_t>(m)]);
        }
        convert(52, 5, 0, 0);
        // The usages replace whatever the mask held at index 0, so an empty list leaves none set.
        // Group types 512 and 513 write nothing without usage 14.
        mask(5, 0, usages);
        std::string error;
        std::shared_ptr<const DYGR_DIE_DESCRIPTION> die = m_graph.build(&error);
        ASSERT_TRUE(die) << error;
        dygr_test_install_die(die);
    }

    // The atom is always placed at DQS group 0, and `index` is the index of the architecture
    // group, not of the atom. The records carry the group each multiplexer serves, so one chain
    // can write indices 0 and 1.
    SETTINGS run_bus(int type, int index = 0, CDB_ATOM_NODE* a = nullptr)
    {
        return run_type(type, a != nullptr ? a : chain, dqs_at(0), index);
    }

    CDB_ATOM_NODE* chain = nullptr;
    CDB_RE_NODE* bus = nullptr;
    bool is_ndqs = false;

private:
    // Kept until build_bus, because the conversion maps they go into do not exist while the
    // constructor runs.
    std::vector<long> m_subs;
    DYGR_TEST_DIE_BUILDER m_graph;
};

// Returns the debug messages in the order they were issued, and includes those from before the run
// unless the caller clears them first.
std::vector<std::string> w5_bus_traces()
{
    std::vector<std::string> traces;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_DEBUG)
            traces.push_back(record.text);
    return traces;
}

// A part of the catalogue whose engineering-sample trait the tests set.
int w5_bus_part()
{
    const int part = w5_part_of_device(580);
    return part != -1 ? part : 1;
}

}  // namespace

// For types 418 and 419 the value follows the bus type: 306 gives 0, 310 gives 1, 308 gives 2 and
// 312 gives 3, with 316 and 319 giving 0 and 3 on the other bus. Type 936 instead tells the two
// buses apart, 0 for 312 and 1 for 317.
TEST(AsmioDqsW5Bus, BusModesAndTheRecordsPerGroupType)
{
    struct ROW
    {
        int bus_type;
        int group_type;
        int group_index;
        std::initializer_list<int> usages;
        // Pairs of DQS group and value in the order written; an empty list means that no record
        // was made.
        SETTINGS expected;
    };
    // Multiplexers 1 and 2 serve DQS groups 0 and 1, both of sub-index 0.
    const ROW rows[] = {
        {306, 418, 0, {}, {{0, 0}, {1, 0}}},
        {308, 418, 0, {}, {{0, 2}, {1, 2}}},
        {310, 418, 0, {}, {{0, 1}, {1, 1}}},
        {312, 418, 0, {}, {{0, 3}, {1, 3}}},
        {319, 419, 0, {}, {{0, 3}, {1, 3}}},
        {316, 419, 0, {}, {{0, 0}, {1, 0}}},
        {306, 419, 0, {}, {}},   // an A2 bus in a B2 group
        {318, 418, 0, {}, {}},
        {306, 418, 1, {}, {}},   // another sub-index
        {306, 512, 0, {14}, {{0, 1}, {1, 1}}},
        {306, 512, 0, {}, {}},
        {306, 513, 0, {14}, {{0, 1}, {1, 1}}},
        {308, 513, 0, {14}, {{0, 1}, {1, 0}}},  // mode 2: only the atom's own group
        {308, 513, 0, {}, {}},
        {310, 513, 0, {14}, {}},
        {312, 513, 0, {14}, {}},
        {306, 486, 0, {14}, {}},
        {312, 936, 0, {}, {{0, 0}, {1, 0}}},
        {317, 936, 0, {}, {{0, 1}, {1, 1}}},
        {312, 936, 1, {}, {}},
    };
    // Both multiplexers are routed, so a matching row normally yields two records. Bus 308 under
    // type 418 writes 2 for groups 0 and 1, while under type 513 it writes 1 for group 0 and 0 for
    // group 1.
    for (const ROW& row : rows)
    {
        W5_BUS_COMPILE d(row.bus_type, 2, {1, 2}, {0, 0}, 386, {314, 779});
        d.build_bus(row.usages);
        EXPECT_EQ(d.run_bus(row.group_type, row.group_index), row.expected) << row.bus_type << " " << row.group_type;
    }
}

TEST(AsmioDqsW5Bus, WhichAtomsTakePart)
{
    {
        // A DQS delay chain of a group that uses a T7 chain takes no part.
        W5_BUS_COMPILE d(306, 1, {1}, {0});
        CDB_ATOM_NODE* config = d.atom(CDB_ATOM_KIND_DQS_CONFIG, 1, DEV_ELEMENT_DQS_CONFIG);
        // Usage 57 lands on HIO 0, which serves the chain's DQS group, and that alone silences a
        // chain that would otherwise write.
        d.build_bus({57});
        EXPECT_EQ(d.run_bus(418), SETTINGS{});
        EXPECT_EQ(d.run_bus(418, 0, config), SETTINGS{});
        // run_type is called directly because run_bus would supply a DQS position; an atom placed
        // without one writes nothing.
        EXPECT_TRUE(d.run_type(418, d.chain, ASM_ATOM_PLACEMENT()).empty());
    }
    {
        // An unconnected strobe output writes nothing; a chain without one is broken.
        W5_BUS_COMPILE d(306, 1, {1}, {0});
        CDB_ATOM_NODE* unconnected = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, 1, DEV_ELEMENT_DQS_DELAY_CHAIN);
        // The output term exists but drives nothing. `bare` lacks the term altogether, which is an
        // internal error instead of an empty result.
        NB::add_oterm(unconnected, port_out(260));
        CDB_ATOM_NODE* bare = d.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, 1, DEV_ELEMENT_DQS_DELAY_CHAIN);
        d.build_bus();
        EXPECT_EQ(d.run_bus(418, 0, unconnected), SETTINGS{});
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_bus(418, 0, bare), "atom->implements(output_port)", "ASMIO", W5_BUS_SOURCE);
    }
    // A clock divider of a type-486 group: the first element its output reaches.
    const std::pair<const char*, SETTINGS> divider_rows[] = {{"REC_SS_CLK", {{0, 1}}}, {"REC_SS_CLK_1", {}}};
    for (const auto& [name, expected] : divider_rows)
    {
        W5_BUS_COMPILE d(306, 1, {1}, {0});
        CDB_ATOM_NODE* divider = d.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER, 1, DEV_ELEMENT_IO_CLOCK_DIVIDER);
        NB::connect(divider, port_out(384), d.atom(-1, 1), port_in(1));
        CDB_RE_NODE* own = d.rb.add_node(2000, static_cast<CDB_RE_TYPE>(1), divider);
        CDB_RE_NODE* named = d.rb.add_node(2001, static_cast<CDB_RE_TYPE>(779));
        // The name on this element decides the outcome: REC_SS_CLK writes 1 for group 0,
        // REC_SS_CLK_1 writes nothing.
        d.rb.set_blc_names(named, static_cast<DEV_ELEMENT_ENUM>(845), "dqs_logic", name, 0);
        d.rb.connect(d.rb.add_single_output(own, port_out(384)), named, port_in(1));
        CDB_RE_NODE* boundary = d.rb.add_node(2002, static_cast<CDB_RE_TYPE>(47));
        d.rb.add_single_output(boundary, port_out(1));
        d.rb.connect(d.rb.add_single_output(named, port_out(1)), boundary, port_in(1));
        d.build_bus();
        EXPECT_EQ(d.run_bus(486, 0, divider), expected) << name;
        // The same divider is ignored by a type-418 group, whichever name its output reaches.
        EXPECT_EQ(d.run_bus(418, 0, divider), SETTINGS{});
    }
}

// Each case spoils one thing in a compile with a single routed multiplexer, then expects the
// internal error by its text, module and source file.
TEST(AsmioDqsW5Bus, BrokenRoutingAndPins)
{
    struct ROW
    {
        int bus_type;
        int group_type;
        std::initializer_list<int> mux_fanouts;
        std::vector<long> subs;
        const char* fatal;
    };
    const ROW rows[] = {
        {305, 418, {}, {0}, "unknown DQSBUS fanout"},
        {306, 936, {321, 1}, {0}, "unknown fanout of DQSMUX"},
        {306, 377, {}, {0},
         "(arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A2_SELECT) || (arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B2_SELECT)"},
        {306, 418, {}, {-1}, "static_cast<SDWORD>(dqs_sub_index) != -1"},
    };
    for (const ROW& row : rows)
    {
        W5_BUS_COMPILE d(row.bus_type, 1, {1}, row.subs, 386, row.mux_fanouts);
        d.build_bus();
        if (row.group_type == 377)
        {
            // A group type the factory gives another class.
            const ASMDB_ARCH_GROUP_BASE group = arch_group(377);
            ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT odd(&group);
            EXPECT_FATAL_INTERNAL_ERROR_IN(d.run(&odd, d.chain, dqs_at(0)), row.fatal, "ASMIO", W5_BUS_SOURCE);
            continue;
        }
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_bus(row.group_type), row.fatal, "ASMIO", W5_BUS_SOURCE);
    }
    {
        // A multiplexer without a DQS logic around it has no pin.
        W5_BUS_COMPILE d(306, 1, {1}, {0});
        // Replaces the enclosure the constructor recorded for multiplexer 1, so the lookup from
        // multiplexer to pin finds no DQS logic.
        d.c.chip_model.enclose(1, 845, -1);
        d.build_bus();
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_bus(418), "error locating DQS pin in MIO_DQS_LOCAL_DQS_BUS_SELECT archgroup",
                                       "ASMIO", W5_BUS_SOURCE);
    }
    {
        // A pin that is no DQS pin.
        W5_BUS_COMPILE d(306, 1, {1}, {0});
        // Pad 0 belongs to multiplexer 1, the only one in this compile.
        d.c.device().set_pad_bool(0, DEV_PAD_BOOL_IS_DQS_PAD, false);
        d.build_bus();
        EXPECT_FATAL_INTERNAL_ERROR_IN(
            d.run_bus(418), "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)",
            "ASMIO", W5_BUS_SOURCE);
    }
    {
        // The path's elements must come in order, each with exactly one fan-out.
        W5_BUS_COMPILE d(306, 1, {1}, {0});
        // The strobe output already drives the 760 element made by the constructor, so this second
        // one gives it two fan-outs.
        d.rb.connect(d.chain->get_output_term_by_type(port_out(260))->get_equivalent_re_oterm(),
                     d.rb.add_node(3000, static_cast<CDB_RE_TYPE>(760)), port_in(1));
        d.build_bus();
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_bus(418), "re_oterm->has_fanout_exactly(1)", "ASMIO", W5_BUS_SOURCE);
    }
}

// The hack compares the bus's multiplexers in the graph with those in the netlist and writes
// settings for the missing ones. The rows show it running for devices 572, 580 and 582 but not 571
// or 583, and only with an engineering sample and the switch on.
TEST(AsmioDqsW5Bus, BusHackCompletesTheMultiplexersOfEngineeringSamples)
{
    const int part = w5_bus_part();
    struct ROW
    {
        const char* name;
        int device;
        bool sample;
        bool switch_on;
        int group_type;
        std::initializer_list<int> routed;
        std::vector<long> subs;
        // Order matters here: the records the hack adds come before those of the routed
        // multiplexers, so {1, 2} of four gives groups 2, 3, 0, 1.
        SETTINGS expected;
        std::vector<std::string> traces;
    };
    const std::string found = "asm_do_dqs_bus_hack: found usage of node DQSBUS:X2Y3S0I5";
    // A multiplexer refused for a wrong arch_index or arch_type still counts as a new fan-out.
    // Those rows have two found and two handled, which meets the expected four, so no error is
    // raised. With none routed the hack stops before that count.
    const ROW rows[] = {
        {"two of four added", 580, true, true, 418, {1, 2}, {0, 0, 0, 0},
         {{2, 1}, {3, 1}, {0, 1}, {1, 1}},
         {found, "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X5Y3S1I1",
          "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X6Y3S1I2",
          "\tasm_do_dqs_bus_hack: adding connection to node DQSMUX:X7Y3S1I3", "\t\tasm_do_dqs_bus_hack: added the bit settings",
          "\tasm_do_dqs_bus_hack: adding connection to node DQSMUX:X8Y3S1I4", "\t\tasm_do_dqs_bus_hack: added the bit settings"}},
        {"added only at the group's sub-index", 572, true, true, 418, {2, 4}, {0, 0, 1, 0},
         {{0, 1}, {1, 1}, {3, 1}},
         {found, "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X6Y3S1I2",
          "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X8Y3S1I4",
          "\tasm_do_dqs_bus_hack: adding connection to node DQSMUX:X5Y3S1I1", "\t\tasm_do_dqs_bus_hack: added the bit settings",
          "\tasm_do_dqs_bus_hack: adding connection to node DQSMUX:X7Y3S1I3",
          "\t\tasm_do_dqs_bus_hack: nothing added:  wrong arch_index"}},
        {"only type 418 is completed", 582, true, true, 512, {1, 2}, {0, 0, 0, 0}, {{0, 1}, {1, 1}},
         {found, "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X5Y3S1I1",
          "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X6Y3S1I2",
          "\tasm_do_dqs_bus_hack: adding connection to node DQSMUX:X7Y3S1I3",
          "\t\tasm_do_dqs_bus_hack: nothing added:  wrong arch_type",
          "\tasm_do_dqs_bus_hack: adding connection to node DQSMUX:X8Y3S1I4",
          "\t\tasm_do_dqs_bus_hack: nothing added:  wrong arch_type"}},
        {"all four routed", 580, true, true, 418, {1, 2, 3, 4}, {0, 0, 0, 0}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
         {found, "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X5Y3S1I1",
          "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X6Y3S1I2",
          "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X7Y3S1I3",
          "\tasm_do_dqs_bus_hack: node already had fanout DQSMUX:X8Y3S1I4",
          "\tasm_do_dqs_bus_hack: node correctly had 4 BUS_MUX fanout, continuing"}},
        {"none routed", 580, true, true, 418, {}, {0, 0, 0, 0}, {},
         {found, "\tasm_do_dqs_bus_hack: node had no BUS_MUX fanout, continuing"}},
        {"switched off", 580, true, false, 418, {1, 2}, {0, 0, 0, 0}, {{0, 1}, {1, 1}}, {}},
        {"a production part", 580, false, true, 418, {1, 2}, {0, 0, 0, 0}, {{0, 1}, {1, 1}}, {}},
        {"a device outside the range", 583, true, true, 418, {1, 2}, {0, 0, 0, 0}, {{0, 1}, {1, 1}}, {}},
        {"a device outside the range", 571, true, true, 418, {1, 2}, {0, 0, 0, 0}, {{0, 1}, {1, 1}}, {}},
    };
    for (const ROW& row : rows)
    {
        // Bus type 310 selects mode 1, which is why every expected value in the table is 1.
        W5_BUS_COMPILE d(310, 4, row.routed, row.subs);
        // Usage 14 is there for the type-512 row, which would write nothing without it.
        d.build_bus({14});
        // Must follow the constructor, which installs device 1. The trait override below applies
        // to this same part.
        W5_BUS_COMPILE::current_device(row.device, part);
        dev_test_override_part_trait(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, row.sample);
        if (!row.switch_on)
            cfg_set_on("asm_do_dqs_bus_hack", false);
        // Cleared after the build so that the traces compared are those of this run alone.
        msg_test_clear_messages();
        EXPECT_EQ(d.run_bus(row.group_type), row.expected) << row.name;
        EXPECT_EQ(w5_bus_traces(), row.traces) << row.name;
    }
    {
        // The bus of 9 lines expects 2 multiplexers.
        W5_BUS_COMPILE d(310, 2, {1}, {0, 0}, 384);
        d.build_bus();
        W5_BUS_COMPILE::current_device(580, part);
        dev_test_override_part_trait(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, true);
        // One multiplexer found and one added make the expected 2, and the added one, group 1, is
        // written first.
        EXPECT_EQ(d.run_bus(418), (SETTINGS{{1, 1}, {0, 1}}));
    }
    {
        // One of 36 lines expects 8.
        W5_BUS_COMPILE d(310, 2, {1}, {0, 0}, 388);
        d.build_bus();
        W5_BUS_COMPILE::current_device(580, part);
        dev_test_override_part_trait(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, true);
        // The graph offers just two multiplexers, so one found and one added make 2 where 8 are
        // expected.
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_bus(418),
                                       "num_already_used_fanout_found + num_new_fanout_set == expcected_mux_fanout", "ASMIO",
                                       W5_BUS_SOURCE);
    }
    {
        // Other bus elements take no part.
        W5_BUS_COMPILE d(310, 2, {1}, {0, 0}, 389);
        d.build_bus();
        W5_BUS_COMPILE::current_device(580, part);
        dev_test_override_part_trait(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE, true);
        // Multiplexer 2 stays unwritten although device, part and switch would all let the hack
        // run.
        EXPECT_EQ(d.run_bus(418), (SETTINGS{{0, 1}}));
    }
    {
        // The hack asks the tool for its device.
        W5_BUS_COMPILE d(310, 1, {1}, {0});
        d.build_bus();
        // The constructor has installed a device, so it is taken away only now, just before the
        // run.
        dmgr_test_set_current_device(nullptr);
        EXPECT_FATAL_INTERNAL_ERROR_IN(d.run_bus(418), "m_dev_device != NULL", "ASMIO", W5_BUS_SOURCE);
    }
}
