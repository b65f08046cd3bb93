/*
 * Checks two caches that the pin model keeps: one holds, per index, whether the clock of an
 * output-enable register arrives inverted, the other holds, per DQS group, flags about the clocks
 * that reach the leveling muxes. Each test first creates atoms and their clock connections, then
 * builds the model, and only after that hands single atoms to the cache methods. The second cache
 * takes its group from the static ASM_MODEL::s_dqs_index, so the tests set that index before they
 * pass an atom. Its results depend on routing elements and their line names, which route() lays
 * out in front of a clock input.
 */
#include "../pin_model/asmio_pin_model_test_compile.h"

#include "cdb_re_test.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char* W5_CACHES_SOURCE = "comp/asmio/dqs/asmio_dqs_w5_caches.cpp";

constexpr auto w5_port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto w5_port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }
constexpr auto DB_CLOCK = w5_port_in(7);
constexpr auto CLKHI = w5_port_in(581);

// A routing element on the way into a clock input: its type, its line name, whether it is
// core routing.
struct ELEMENT
{
    int type;
    const char* line_name;
    bool core;
};

// Drives input `port` of `atom` from `source` through the elements, farthest first.
void route(CDB_TEST_RE_NETLIST_BUILDER& rb, CDB_ATOM_NODE* source, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
           std::initializer_list<ELEMENT> elements, bool inverted = false)
{
    // Static, so that node ids stay distinct over all calls, including those from different tests
    // in one process.
    static unsigned next_gid = 100;
    CDB_TEST_NETLIST_BUILDER::connect(source, w5_port_out(1), atom, port);
    // The input term can be fetched only after connect() above has made it, and the inversion flag
    // is kept on that term.
    CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port);
    CDB_TEST_NETLIST_BUILDER::set_inverted(iterm, inverted);
    CDB_RE_OBJECT* previous = nullptr;
    for (const ELEMENT& e : elements)
    {
        CDB_RE_NODE* node = rb.add_node(next_gid++, static_cast<CDB_RE_TYPE>(e.type));
        rb.set_blc_names(node, DEV_ELEMENT_FF, "element", e.line_name, 0);
        rb.set_core(node, e.core);
        // The first element has no predecessor and so stays without a driver. With {CORE,
        // HR_RSC_CLK} the chain becomes CORE, then HR_RSC_CLK, then the local line at the atom.
        if (previous != nullptr)
            rb.connect(previous, node, w5_port_in(1));
        previous = rb.add_single_output(node, w5_port_out(1));
    }
    // Needs at least one element, because previous is still null for an empty list. Passing iterm
    // ties the local line to the atom's input in the netlist.
    rb.connect(previous, rb.add_node(next_gid++, CDB_RE_LOCAL_LINE_ENUM, atom, true), port, 0, iterm);
}

// Same type number as DQS_BUS, so only the line name tells the two apart. The element is not core
// itself; a core-routed clock is made by putting CORE in front of it.
constexpr ELEMENT HR_RSC_CLK{783, "HR_RSC_CLK", false};
constexpr ELEMENT DQS_BUS{783, "DQS_BUS", false};
constexpr ELEMENT CORE{12, "CORE", true};

}  // namespace

TEST(AsmioDqsW5Caches, OutputEnableClockInversion)
{
    COMPILE c;
    // The mode is the sole difference between the registers made here, so it alone separates
    // output_ff from the output-enable registers.
    auto oe_ff = [&](int mode) {
        return c.atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_FF, DEV_PHYS_IMPL_IO_OE_FF, "", mode);
    };
    CDB_ATOM_NODE* source = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, 1);
    CDB_ATOM_NODE* vcc_floats_high = oe_ff(DEV_PHYS_IMPL_IO_OE_FF);
    CDB_ATOM_NODE* gnd_floats_high = oe_ff(DEV_PHYS_IMPL_IO_OE_FF);
    // Both clock inputs float high, so a tie to VCC is the resting level and counts as not
    // inverted, while a tie to GND counts as inverted. That gives false for index 0 and true for
    // index 1.
    for (CDB_ATOM_NODE* a : {vcc_floats_high, gnd_floats_high})
    {
        CDB_TEST_NETLIST_BUILDER::set_floats_high(a, DB_CLOCK, true);
        CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(a, DB_CLOCK), a == vcc_floats_high);
    }
    CDB_ATOM_NODE* ddio_oe = c.atom(CDB_ATOM_KIND_DDIO_OE, DEV_ELEMENT_MP_DDIO_OE, 1);
    CDB_TEST_NETLIST_BUILDER::connect(source, w5_port_out(1), ddio_oe, DB_CLOCK);
    CDB_TEST_NETLIST_BUILDER::set_inverted(ddio_oe->get_input_term_by_type(DB_CLOCK), true);
    CDB_ATOM_NODE* output_ff = oe_ff(DEV_PHYS_IMPL_IO_OUT_FF);
    CDB_TEST_NETLIST_BUILDER::connect(source, w5_port_out(1), output_ff, DB_CLOCK);
    CDB_ATOM_NODE* unclocked = oe_ff(DEV_PHYS_IMPL_IO_OE_FF);
    // An input term with neither a driver nor a tie, for which no entry is expected.
    CDB_TEST_NETLIST_BUILDER::add_iterm(unclocked, DB_CLOCK);
    std::unique_ptr<TEST_PIN_MODEL> model = c.build();

    model->cache_inversion_on_clock_to_oe_ff(vcc_floats_high, 0);
    model->cache_inversion_on_clock_to_oe_ff(gnd_floats_high, 1);
    model->cache_inversion_on_clock_to_oe_ff(ddio_oe, 2);
    model->cache_inversion_on_clock_to_oe_ff(output_ff, 3);
    model->cache_inversion_on_clock_to_oe_ff(unclocked, 4);
    EXPECT_EQ(model->m_oe_clock_inversion_cache,
              (std::map<unsigned long, bool>{{0, false}, {1, true}, {2, true}}));
    EXPECT_FALSE(model->is_wv_oe_clkout0_inverted(0));
    EXPECT_TRUE(model->is_wv_oe_clkout0_inverted(1));
    // Index 3 has no entry because output_ff is not an output-enable register; the lookup then
    // answers false instead of failing.
    EXPECT_FALSE(model->is_wv_oe_clkout0_inverted(3));

    // The atom phase fills it for high-speed I/Os; a later atom replaces the entry.
    ASM_MODEL::s_hsio_index = 0;
    model->m_pin_type_list[132][0] = PIN_MODEL::UNUSED;
    ASMDB_SETTING_STREAMS streams;
    model->process_atom(ddio_oe, streams);
    // Entry 0 was false from vcc_floats_high. The clock of ddio_oe is inverted, so the entry turns
    // true while the size stays 3.
    EXPECT_TRUE(model->is_wv_oe_clkout0_inverted(0));
    EXPECT_EQ(model->m_oe_clock_inversion_cache.size(), 3u);
}

namespace
{

// A base-family-51 compile with FIFO-control registers and DDIOs whose clocks come over the
// given routing.
class LEVELING
{
public:
    CDB_ATOM_NODE* fifo_ff(std::initializer_list<ELEMENT> clock_route, bool connect = true)
    {
        CDB_ATOM_NODE* a = c.atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OUT, 1);
        c.on_path(a, DEV_ELEMENT_FIFO_CONTROL_PATH);
        // Without connect the register has no clock input term at all, which is a different case
        // from a clock with an unexpected route.
        if (connect)
            route(rb, source, a, DB_CLOCK, clock_route);
        return a;
    }
    CDB_ATOM_NODE* fifo_ddio(std::initializer_list<ELEMENT> clock_route)
    {
        CDB_ATOM_NODE* a = c.atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_MP_DDIO_OUT, 1);
        c.on_path(a, DEV_ELEMENT_FIFO_CONTROL_PATH);
        // The DDIO is clocked through CLKHI where the register uses DB_CLOCK, so both input ports
        // get exercised.
        route(rb, source, a, CLKHI, clock_route);
        return a;
    }
    CDB_ATOM_NODE* dqsena_ddio(const char* line_name, bool inverted)
    {
        CDB_ATOM_NODE* a = c.atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, 1);
        c.on_path(a, DEV_ELEMENT_DQS_POSTAMBLE_PATH);
        route(rb, source, a, CLKHI, {{779, line_name, false}}, inverted);
        return a;
    }
    void build()
    {
        model = c.build();
        c.set_families(51, 51);
    }
    PIN_MODEL::ASMIO_W5_LEVELING_MUX_USAGE* entry(long dqs_index)
    {
        // Starts as null so that a group without an entry shows up as a null result, as for groups
        // 4 and 9 below.
        PIN_MODEL::ASMIO_W5_LEVELING_MUX_USAGE* usage = nullptr;
        model->get_w5_leveling_mux_usage(dqs_index, usage);
        return usage;
    }

    // Has to stay declared before source, whose initializer already calls c.atom().
    COMPILE c;
    CDB_TEST_RE_NETLIST_BUILDER rb;
    CDB_ATOM_NODE* source = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, 1);
    std::unique_ptr<TEST_PIN_MODEL> model;
};

}  // namespace

TEST(AsmioDqsW5Caches, FifoControlClocks)
{
    LEVELING l;
    CDB_ATOM_NODE* unconnected = l.fifo_ff({}, false);
    CDB_ATOM_NODE* core_routed = l.fifo_ff({CORE, HR_RSC_CLK});
    CDB_ATOM_NODE* not_core_routed = l.fifo_ddio({HR_RSC_CLK});
    CDB_ATOM_NODE* over_dqs_bus = l.fifo_ff({DQS_BUS});
    CDB_ATOM_NODE* both = l.fifo_ff({DQS_BUS, HR_RSC_CLK});
    CDB_ATOM_NODE* neither = l.fifo_ff({CORE});
    l.build();

    // Each atom gets a group of its own, since flags from several atoms of one group land in the
    // same entry.
    ASM_MODEL::s_dqs_index = 0;
    l.model->compute_w5_leveling_mux_usage_cache(unconnected);
    ASM_MODEL::s_dqs_index = 1;
    l.model->compute_w5_leveling_mux_usage_cache(core_routed);
    ASM_MODEL::s_dqs_index = 2;
    l.model->compute_w5_leveling_mux_usage_cache(not_core_routed);
    ASM_MODEL::s_dqs_index = 3;
    l.model->compute_w5_leveling_mux_usage_cache(over_dqs_bus);

    struct EXPECTED
    {
        long group;
        bool hr_rsc_clock_core_routed;
        bool fifo_clock_not_hr_rsc;
    };
    // Group 1 has CORE in front of HR_RSC_CLK and group 2 does not, which flips the first flag.
    // Group 3 comes over DQS_BUS and group 0 has no clock; both count as not HR_RSC_CLK and leave
    // the first flag true.
    for (const EXPECTED& e : {EXPECTED{0, true, true}, EXPECTED{1, true, false}, EXPECTED{2, false, false},
                              EXPECTED{3, true, true}})
    {
        SCOPED_TRACE(e.group);
        PIN_MODEL::ASMIO_W5_LEVELING_MUX_USAGE* usage = l.entry(e.group);
        ASSERT_NE(usage, nullptr);
        EXPECT_EQ(usage->hr_rsc_clock_core_routed, e.hr_rsc_clock_core_routed);
        EXPECT_EQ(usage->fifo_clock_not_hr_rsc, e.fifo_clock_not_hr_rsc);
        EXPECT_FALSE(usage->dqsena_clock_inverted || usage->io_clock_divider_clock_inverted);
    }

    // Exactly one of the two line names must be found on the route. Both (1 ^ 1) and neither (0 ^
    // 0) give 0 and fail, and no entry for group 4 remains afterwards.
    ASM_MODEL::s_dqs_index = 4;
    EXPECT_FATAL_INTERNAL_ERROR_IN(l.model->compute_w5_leveling_mux_usage_cache(both), "hr_rsc_clk ^ dqsbus", "ASMIO",
                                   W5_CACHES_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(l.model->compute_w5_leveling_mux_usage_cache(neither), "hr_rsc_clk ^ dqsbus",
                                   "ASMIO", W5_CACHES_SOURCE);
    EXPECT_EQ(l.entry(4), nullptr);
    EXPECT_EQ(l.entry(9), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR_IN(l.entry(-1), "dqs_index != -1", "ASMIO", W5_CACHES_SOURCE);
}

TEST(AsmioDqsW5Caches, DqsEnableAndClockDividerInversions)
{
    LEVELING l;
    // The names differ only in the final K, and both clocks are inverted, so the flag depends on
    // the exact element name.
    CDB_ATOM_NODE* dqsena = l.dqsena_ddio("IOEHR_RSC_CLKK", true);
    CDB_ATOM_NODE* other_dqsena = l.dqsena_ddio("IOEHR_RSC_CLK", true);
    CDB_ATOM_NODE* divider = l.c.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER, DEV_ELEMENT_IO_CLOCK_DIVIDER, 1);
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(divider, DB_CLOCK), true);
    CDB_ATOM_NODE* half_rate = l.c.atom(CDB_ATOM_KIND_HALF_RATE_INPUT, DEV_ELEMENT_HALF_RATE_INPUT, 1);
    l.build();

    ASM_MODEL::s_dqs_index = 0;
    l.model->compute_w5_leveling_mux_usage_cache(other_dqsena);  // not over the named element: no inversion
    ASSERT_NE(l.entry(0), nullptr);
    EXPECT_FALSE(l.entry(0)->dqsena_clock_inverted);
    l.model->compute_w5_leveling_mux_usage_cache(dqsena);
    l.model->compute_w5_leveling_mux_usage_cache(divider);  // tied high on a port that floats low
    EXPECT_TRUE(l.entry(0)->dqsena_clock_inverted);
    EXPECT_TRUE(l.entry(0)->io_clock_divider_clock_inverted);
    // No FIFO-control atom was passed for this group, so these two flags still hold their starting
    // values, true and false.
    EXPECT_TRUE(l.entry(0)->hr_rsc_clock_core_routed);
    EXPECT_FALSE(l.entry(0)->fifo_clock_not_hr_rsc);

    // Without a DQS index nothing is cached, but a half-rate input at a GPIO is still refused.
    ASM_MODEL::s_dqs_index = -1;
    l.model->compute_w5_leveling_mux_usage_cache(divider);
    EXPECT_EQ(l.model->m_w5_leveling_mux_usage_cache.size(), 1u);
    // The same atom passes here and is refused below, with only s_gpio_index changed in between.
    l.model->compute_w5_leveling_mux_usage_cache(half_rate);
    ASM_MODEL::s_gpio_index = 3;
    EXPECT_FATAL_INTERNAL_ERROR_IN(l.model->compute_w5_leveling_mux_usage_cache(half_rate),
                                   "Half rate input atom not supported", "ASMIO", W5_CACHES_SOURCE);
}
