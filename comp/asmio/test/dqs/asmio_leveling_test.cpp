#include "../../dqs/asmio_leveling.h"
#include "../register/asmio_reg_test_fixture.h"
#include "dbs_translator.h"

#include <string>

using namespace asmio_reg_test;

namespace
{

constexpr int LEVELING_EL_CHAIN = 752;
constexpr int LEVELING_CLOCK_SOURCE = 144;

// A compile for the leveling classes: the I/O-atom proxy that reads the clock sources, and a
// phase over atoms at the leveling, PHY-clock, receiver and transmitter indices given.
struct LEVELING_COMPILE
{
    LEVELING_COMPILE() = default;
    ~LEVELING_COMPILE() { ASM_MODEL::s_io_atom_proxy = nullptr; }

    // A leveling delay chain with clock source `source` (-1: none).
    CDB_ATOM_NODE* chain(int source)
    {
        CDB_ATOM_NODE* a = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(a, CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
        if (source != -1)
            NB::set_enum_setting(a, LEVELING_CLOCK_SOURCE, source);
        return a;
    }
    // An atom of netlist type `type` driving the chain's clock input.
    CDB_ATOM_NODE* clock_source(CDB_ATOM_NODE* to, int type)
    {
        CDB_ATOM_NODE* source = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(type));
        NB::connect(NB::add_oterm(source, reg_out(1)), NB::add_iterm(to, reg_in(3081)));
        return source;
    }
    // A die site at (x, y, z) of element kind `element`; the atom `a`, when given, sits there.
    unsigned site(int element, int x, int y, int z, CDB_ATOM_NODE* a = nullptr)
    {
        const unsigned gid = m_next_gid++;
        f.c.device().add_die_site(gid, static_cast<DEV_ELEMENT_ENUM>(element), "site",
                                  {{DEV_LOCATION_X, x}, {DEV_LOCATION_Y, y}, {DEV_LOCATION_Z, z}});
        if (a != nullptr)
            NB::set_location(a, static_cast<int>(gid), static_cast<DEV_ELEMENT_ENUM>(element));
        return gid;
    }
    void build(int base_family, bool soc_device = false)
    {
        f.c.m_chip.user_family = base_family;
        f.model = f.c.build(14, soc_device);
        f.c.set_families(base_family, base_family);
        ASM_MODEL::s_re_proxy = nullptr;
        ASM_MODEL::s_io_atom_proxy = &m_proxy;
    }
    REG_WRITES run(ASM_MODEL& setting, CDB_ATOM_NODE* atom, const ASM_ATOM_PLACEMENT& placement)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(&setting);
        runner.add_atom(atom, placement);
        ASMDB_SETTING_STREAMS streams;
        runner.run(streams);
        REG_WRITES writes;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            writes.emplace_back(record.refused ? -1 : record.index, record.value);
        return writes;
    }
    template <typename SETTING, typename... ARGS>
    REG_WRITES run_group(CDB_ATOM_NODE* atom, int type, int index, const ASM_ATOM_PLACEMENT& placement,
                         ARGS... args)
    {
        const ASMDB_ARCH_GROUP_BASE group = reg_group(type, index);
        SETTING setting(&group, args...);
        return run(setting, atom, placement);
    }

    REG_COMPILE f;

private:
    ASM_IO_ATOM_PROXY m_proxy;
    unsigned m_next_gid = 90000;
};

ASM_ATOM_PLACEMENT leveling_at(long leveling_index)
{
    ASM_ATOM_PLACEMENT placement;
    placement.leveling_index = leveling_index;
    return placement;
}

}  // namespace

// The group a chain's clock source belongs to, by the base-family-8 rule and the generic rule;
// a source outside a rule stops every class of that rule, also the one that records nothing.
TEST(AsmioLeveling, ClockSourceIndexByRule)
{
    struct CASE
    {
        int source;
        int jebrov;   // -1: fatal
        int generic;  // -1: fatal
    };
    const CASE cases[] = {{0, 1, 0}, {1, -1, 3}, {2, 2, 1}, {3, 3, 2}, {4, 0, -1}, {5, -1, -1}, {-1, -1, -1}};
    const char* unexpected = "Unexpected LEVELING_DELAY_CHAIN_CLOCK_SOURCE";
    for (const CASE& c : cases)
        for (int group = 0; group < 4; ++group)
        {
            LEVELING_COMPILE l;
            CDB_ATOM_NODE* chain = l.chain(c.source);
            l.build(8);
            if (c.jebrov == -1)
                EXPECT_FATAL_INTERNAL_ERROR(
                    l.run_group<ASMIO_MIO_LEVELING_CLK_ENA>(chain, 2704, group, leveling_at(6), true), unexpected,
                    "ASMIO");
            else
                EXPECT_EQ(l.run_group<ASMIO_MIO_LEVELING_CLK_ENA>(chain, 2704, group, leveling_at(6), true),
                          c.jebrov == group ? (REG_WRITES{{6, 1}}) : REG_WRITES{})
                    << c.source << " " << group;
            if (c.generic == -1)
            {
                EXPECT_FATAL_INTERNAL_ERROR(
                    l.run_group<ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG>(chain, 2784, group, leveling_at(6)), unexpected,
                    "ASMIO");
                EXPECT_FATAL_INTERNAL_ERROR(
                    l.run_group<ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY>(chain, 2783, group, leveling_at(6)),
                    unexpected, "ASMIO");
            }
            else
            {
                EXPECT_EQ(l.run_group<ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG>(chain, 2784, group, leveling_at(6)),
                          c.generic == group ? (REG_WRITES{{6, 0}}) : REG_WRITES{})
                    << c.source << " " << group;
                EXPECT_EQ(l.run_group<ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY>(chain, 2783, group, leveling_at(6)),
                          REG_WRITES{});
            }
            // Without a leveling index nothing is looked at.
            EXPECT_EQ(l.run_group<ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY>(chain, 2783, group, leveling_at(-1)),
                      REG_WRITES{});
        }
}

// The clock select by the kind of atom feeding the chain: PHY-clock kinds 1, core kinds 0, no
// (or a tied) source 0, another kind stops the run with its name.
TEST(AsmioLeveling, ClockSelectBySourceType)
{
    struct CASE
    {
        int family;
        int type;  // -1: no source, -2: tied
        int expected;  // -1: fatal
    };
    const CASE cases[] = {
        {51, 215, 1}, {51, 185, 0}, {51, 192, 0}, {51, 227, 0}, {51, 398, -1}, {51, -1, 0}, {51, -2, 0},
        {8, 398, 1},  {8, 405, 1},  {8, 579, 1},  {8, 368, 0},  {8, 377, 0},   {8, 215, -1}, {8, -1, 0},
    };
    for (const CASE& c : cases)
    {
        LEVELING_COMPILE l;
        CDB_ATOM_NODE* chain = l.chain(0);  // group 1 by the family-8 rule, 0 by the generic one
        if (c.type >= 0)
            l.clock_source(chain, c.type);
        else if (c.type == -2)
            REG_COMPILE::tie(chain, 3081, true);
        l.build(c.family);
        const auto run = [&] {
            return c.family == 8
                       ? l.run_group<ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL>(chain, 2715, 1, leveling_at(2), true)
                       : l.run_group<ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL>(chain, 2781, 0, leveling_at(2));
        };
        if (c.expected == -1)
        {
            const std::string text = "Unknown atom feeding the leveling delay chain: " +
                                     DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_ATOM_TYPE>(c.type));
            EXPECT_FATAL_INTERNAL_ERROR(run(), text.c_str(), "ASMIO");
        }
        else
            EXPECT_EQ(run(), (REG_WRITES{{2, c.expected}})) << c.family << " " << c.type;
    }
}

// Duty-cycle correction: the DQS class writes for clock source 0 and the DQ class for 1, in
// every group of their type, the inverse of the chain's correction switch.
TEST(AsmioLeveling, DutyCycleCorrectionByClockSource)
{
    struct CASE
    {
        int source;  // generic index: 0 -> 0, 2 -> 1
        int use_dcc;  // -1: absent
        REG_WRITES dqs;
        REG_WRITES dq;
        bool fatal;
    };
    const CASE cases[] = {
        {0, 0, {{4, 1}}, {}, false},
        {0, 1, {{4, 0}}, {}, false},
        {2, 0, {}, {{4, 1}}, false},
        {3, 0, {}, {}, false},
        {0, -1, {}, {}, true},
    };
    for (const CASE& c : cases)
        for (int group = 0; group < 4; ++group)
        {
            LEVELING_COMPILE l;
            CDB_ATOM_NODE* chain = l.chain(c.source);
            if (c.use_dcc != -1)
                NB::set_bool_setting(chain, 570, c.use_dcc != 0);
            l.build(51);
            if (c.fatal)
            {
                EXPECT_FATAL_INTERNAL_ERROR(
                    l.run_group<ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC>(chain, 2788, group, leveling_at(4)),
                    "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_DUTY_CYCLE_CORRECTION, &use_DCC)", "ASMIO");
                continue;
            }
            EXPECT_EQ(l.run_group<ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC>(chain, 2788, group, leveling_at(4)), c.dqs)
                << c.source << " " << group;
            EXPECT_EQ(l.run_group<ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC>(chain, 2789, group, leveling_at(4)), c.dq)
                << c.source << " " << group;
        }
}

// On a system-on-chip device, a family-8 chain at one of the HPS locations with clock source 0
// also writes at the chain that duplicates it; elsewhere, or without the flag, only at its own.
TEST(AsmioLeveling, HpsDuplicateLeveling)
{
    struct CASE
    {
        int x, y, z;
        int dx, dy, dz;  // the duplicate's location
        bool soc;
        bool duplicated;
    };
    const CASE cases[] = {
        {89, 69, 4, 89, 42, 112, true, true},   {183, 125, 4, 183, 97, 4, true, true},
        {68, 49, 4, 68, 21, 4, true, true},     {89, 69, 4, 89, 42, 112, false, false},
        {89, 69, 5, 89, 42, 112, true, false},
    };
    for (const CASE& c : cases)
    {
        LEVELING_COMPILE l;
        CDB_ATOM_NODE* chain = l.chain(0);
        l.site(LEVELING_EL_CHAIN, 1, 1, 1);
        l.site(LEVELING_EL_CHAIN, c.x, c.y, c.z, chain);
        l.site(LEVELING_EL_CHAIN, c.dx, c.dy, c.dz);  // internal index 2
        l.clock_source(chain, 398);
        l.build(8, c.soc);
        const REG_WRITES expected = c.duplicated ? REG_WRITES{{7, 1}, {2, 1}} : REG_WRITES{{7, 1}};
        EXPECT_EQ(l.run_group<ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL>(chain, 2715, 1, leveling_at(7), true),
                  expected)
            << c.x << " " << c.soc;
        EXPECT_EQ(l.run_group<ASMIO_MIO_LEVELING_CLK_ENA>(chain, 2704, 1, leveling_at(7), true), expected)
            << c.x << " " << c.soc;
    }
}

namespace
{

enum LEVELING_PHYCLK_TAIL
{
    PHYCLK_TAIL_END,         // the multiplexer leads to the leveling group element
    PHYCLK_TAIL_NO_FANOUT,   // the multiplexer's output drives nothing
    PHYCLK_TAIL_LOOP,        // the multiplexer leads back to the first stage
    PHYCLK_TAIL_NOT_BUFFER,  // the clock output does not reach a PHY clock buffer output
};

// The PHY-clock 2x1 multiplexer of group `group` over an atom at X = `x` whose clock output 0
// passes the PHY clock buffer output, a stage of element kind `stage` and a multiplexer of
// kind `mux`.
REG_WRITES leveling_phyclk_run(int x, int stage, int mux, int group, long phyclk_index,
                               LEVELING_PHYCLK_TAIL tail = PHYCLK_TAIL_END)
{
    LEVELING_COMPILE l;
    CDB_ATOM_NODE* atom = l.f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
    l.site(1092, 0, 0, 0);  // gives the buffer output a description
    l.site(1000, x, 1, 0, atom);
    l.f.c.device().set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(1000),
                                        static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
    const unsigned buffer_gid = l.site(tail == PHYCLK_TAIL_NOT_BUFFER ? 1093 : 1092, x, 2, 0);
    const unsigned stage_gid = l.site(stage, x, 3, 0);
    const unsigned mux_gid = l.site(mux, x, 4, 0);
    const unsigned group_gid = l.site(1048, x, 5, 0);
    CDB_ATOM_OTERM* clock = NB::add_oterm(atom, reg_out(22), 0);
    NB::connect(clock, NB::add_iterm(l.f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    l.build(51);
    auto& rb = l.f.rb;
    CDB_RE_OBJECT* out = rb.add_output(rb.add_node(80000, static_cast<CDB_RE_TYPE>(14), atom), reg_out(22), 0);
    CDB_RE_NODE* buffer = rb.add_node(buffer_gid, static_cast<CDB_RE_TYPE>(1));
    CDB_RE_NODE* first = rb.add_node(stage_gid, static_cast<CDB_RE_TYPE>(1));
    CDB_RE_NODE* select = rb.add_node(mux_gid, static_cast<CDB_RE_TYPE>(1));
    rb.connect(out, buffer, reg_in(1));
    rb.connect(rb.add_single_output(buffer, reg_out(1)), first, reg_in(1));
    rb.connect(rb.add_single_output(first, reg_out(1)), select, reg_in(1));
    CDB_RE_OBJECT* select_out = rb.add_single_output(select, reg_out(1));
    if (tail == PHYCLK_TAIL_LOOP)
        rb.connect(select_out, first, reg_in(2));
    else if (tail != PHYCLK_TAIL_NO_FANOUT)
        rb.connect(select_out, rb.add_node(group_gid, static_cast<CDB_RE_TYPE>(1)), reg_in(1));
    ASM_ATOM_PLACEMENT placement;
    placement.phyclk_index = phyclk_index;
    return l.run_group<ASMIO_PHYCLK_2X1_MUX>(atom, 3208, group, placement);
}

}  // namespace

// The PHY-clock 2x1 multiplexers: by the atom's X and the multiplexer's kind the group that
// writes the stage's value (fast 0, slow 1) at the PHY-clock index modulo 2; kinds a side does
// not have, unknown X and broken paths stop the run.
TEST(AsmioLeveling, PhyClock2x1MuxByLocation)
{
    struct CASE
    {
        int x;
        int stage;
        int mux;
        int group;
        long phyclk_index;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {0, 1049, 1051, 0, 2, {{0, 0}}, nullptr},
        {2, 1050, 1051, 0, 3, {{1, 1}}, nullptr},
        {0, 1052, 1054, 4, 0, {{0, 0}}, nullptr},
        {0, 1052, 1054, 0, 0, {}, nullptr},
        {0, 1049, 1051, 8, 0, {}, nullptr},
        {0, 1049, 1051, 2, 0, {}, nullptr},
        {0, 1049, 1051, 0, -1, {}, nullptr},
        {84, 1056, 1057, 4, 1, {{1, 1}}, nullptr},
        {109, 1058, 1060, 16, 0, {{0, 0}}, nullptr},
        {183, 1049, 1051, 12, 0, {{0, 0}}, nullptr},
        {225, 1053, 1054, 16, 0, {{0, 1}}, nullptr},
        {0, 1055, 1057, 4, 0, {}, "elem_type != DEV_ELEMENT_PHYCLK_L2AMUX"},
        {2, 1058, 1060, 16, 0, {}, "elem_type != DEV_ELEMENT_PHYCLK_L2BMUX"},
        {94, 1049, 1051, 0, 0, {}, "elem_type != DEV_ELEMENT_PHYCLK_L1MUX"},
        {96, 1052, 1054, 4, 0, {}, "elem_type != DEV_ELEMENT_PHYCLK_L2MUX"},
        {195, 1058, 1060, 16, 0, {}, "elem_type != DEV_ELEMENT_PHYCLK_L2BMUX"},
        {5, 1049, 1051, 0, 0, {}, "Unexpected phyclk Location"},
        {0, 1051, 1051, 0, 0, {},
         "(elem_type == DEV_ELEMENT_PHYCLK_L1FAST) || (elem_type == DEV_ELEMENT_PHYCLK_L2FAST) || (elem_type == "
         "DEV_ELEMENT_PHYCLK_L2AFAST) || (elem_type == DEV_ELEMENT_PHYCLK_L2BFAST)"},
        {0, 1049, 1049, 0, 0, {},
         "(elem_type == DEV_ELEMENT_PHYCLK_L1MUX) || (elem_type == DEV_ELEMENT_PHYCLK_L2MUX) || (elem_type == "
         "DEV_ELEMENT_PHYCLK_L2AMUX) || (elem_type == DEV_ELEMENT_PHYCLK_L2BMUX)"},
    };
    for (const CASE& c : cases)
    {
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(leveling_phyclk_run(c.x, c.stage, c.mux, c.group, c.phyclk_index), c.fatal,
                                        "ASMIO");
        else
            EXPECT_EQ(leveling_phyclk_run(c.x, c.stage, c.mux, c.group, c.phyclk_index), c.expected)
                << c.x << " " << c.mux << " " << c.group;
    }
    EXPECT_FATAL_INTERNAL_ERROR(leveling_phyclk_run(0, 1049, 1051, 0, 0, PHYCLK_TAIL_NO_FANOUT), "fanout != NULL",
                                "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(leveling_phyclk_run(0, 1049, 1051, 0, 0, PHYCLK_TAIL_LOOP), "routing loop", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(leveling_phyclk_run(0, 1049, 1051, 0, 0, PHYCLK_TAIL_NOT_BUFFER),
                                "elem_type == DEV_ELEMENT_PHY_CLKBUF_OUTPUT", "ASMIO");
}

namespace
{

// Routing into input `port` of `atom` through elements whose line names are `lines`, farthest
// first, each of block index `block`; the elements in that order.
std::vector<CDB_RE_NODE*> leveling_route(LEVELING_COMPILE& l, CDB_ATOM_NODE* atom, int port,
                                         const std::vector<const char*>& lines, int block = 0)
{
    std::vector<CDB_RE_NODE*> nodes;
    switch (lines.size())
    {
    case 1: nodes = l.f.route(atom, port, {1}, 0); break;
    case 2: nodes = l.f.route(atom, port, {1, 1}, 0); break;
    default: nodes = l.f.route(atom, port, {1, 1, 1}, 0); break;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        l.f.rb.set_blc_names(nodes[i], static_cast<DEV_ELEMENT_ENUM>(1), "re", lines[i], block);
    return nodes;
}

}  // namespace

// The PLL select writes the index in the name of the FFPLL element behind the clock input (or
// of the last element named; 0 without routing), for PHY-clock sources only.
TEST(AsmioLeveling, PllSelectThroughFfpll)
{
    struct CASE
    {
        int source_type;
        std::vector<const char*> lines;  // empty: no routing
        int group;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {215, {"FFPLL3", "LINE7"}, 0, {{5, 3}}},
        {215, {"LINE4", "LINE7"}, 0, {{5, 4}}},
        {215, {}, 0, {{5, 0}}},
        {215, {"FFPLL1"}, 2, {{5, 1}}},
        {215, {"FFPLL1"}, 1, {}},
        {185, {"FFPLL1"}, 0, {}},
    };
    for (const CASE& c : cases)
    {
        LEVELING_COMPILE l;
        CDB_ATOM_NODE* chain = l.chain(0);
        l.clock_source(chain, c.source_type);
        l.build(51);
        if (!c.lines.empty())
        {
            // The routing replaces the direct connection of the clock input.
            chain->get_input_term_by_type(reg_in(3081))->disconnect();
            leveling_route(l, chain, 3081, c.lines);
            CDB_ATOM_NODE* source = l.f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(c.source_type));
            NB::connect(NB::add_oterm(source, reg_out(1)), chain->get_input_term_by_type(reg_in(3081)));
        }
        EXPECT_EQ(l.run_group<ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL>(chain, 2782, c.group, leveling_at(5)), c.expected)
            << c.source_type << " " << c.lines.size() << " " << c.group;
    }
    // Family 8: an HPS SDRAM PLL selects 1; a PHY-clock source the FFPLL's index.
    for (const bool hps : {true, false})
    {
        LEVELING_COMPILE l;
        CDB_ATOM_NODE* chain = l.chain(0);
        CDB_ATOM_NODE* source = l.clock_source(chain, 405);
        if (hps)
            NB::add_kind(source, CDB_ATOM_KIND_HPS_SDRAM_PLL);
        l.build(8);
        EXPECT_EQ(l.run_group<ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL>(chain, 2717, 1, leveling_at(5), true),
                  (REG_WRITES{{5, hps ? 1 : 0}}));
    }
}

// The LVDS clock step: a receiver clock input whose routing passes an FFPLL element of the
// group's block writes at the leveling delay chain the FFPLL belongs to; an unconnected input is
// skipped, a connected one without an FFPLL stops the run.
TEST(AsmioLeveling, LvdsClockStep)
{
    enum
    {
        FFPLL_IN_GROUP,
        FFPLL_OTHER_BLOCK,
        NO_FFPLL,
        UNCONNECTED,
        LOOP,
    };
    for (int kind : {FFPLL_IN_GROUP, FFPLL_OTHER_BLOCK, NO_FFPLL, UNCONNECTED, LOOP})
    {
        LEVELING_COMPILE l;
        CDB_ATOM_NODE* receiver = l.f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        l.site(LEVELING_EL_CHAIN, 1, 1, 1);
        const unsigned chain_gid = l.site(LEVELING_EL_CHAIN, 2, 2, 2);  // internal index 1
        l.build(8);
        if (kind != UNCONNECTED)
        {
            const std::vector<CDB_RE_NODE*> nodes = leveling_route(
                l, receiver, 3369, {kind == NO_FFPLL ? "LINE2" : "FFPLL2", "LINE0"}, kind == FFPLL_OTHER_BLOCK ? 3 : 1);
            l.f.c.chip_model.enclose(nodes[0]->get_global_id(), LEVELING_EL_CHAIN, static_cast<int>(chain_gid));
            if (kind == LOOP)
            {
                l.f.rb.set_blc_names(nodes[0], static_cast<DEV_ELEMENT_ENUM>(1), "re", "LINE2", 1);
                l.f.rb.connect(nodes[1]->get_single_oterm(), nodes[0], reg_in(1));
            }
        }
        else
            NB::add_iterm(receiver, reg_in(3369));
        ASM_ATOM_PLACEMENT placement;
        placement.rx_index = 0;
        const auto run_enable = [&] {
            return l.run_group<ASMIO_MIO_LEVELING_CLK_ENA>(receiver, 2704, 1, placement, true);
        };
        const auto run_pll = [&] {
            return l.run_group<ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL>(receiver, 2717, 1, placement, true);
        };
        switch (kind)
        {
        case FFPLL_IN_GROUP:
            EXPECT_EQ(run_enable(), (REG_WRITES{{1, 1}}));
            EXPECT_EQ(run_pll(), (REG_WRITES{{1, 2}}));
            break;
        case FFPLL_OTHER_BLOCK:
        case UNCONNECTED:
            EXPECT_EQ(run_enable(), REG_WRITES{}) << kind;
            EXPECT_EQ(run_pll(), REG_WRITES{}) << kind;
            break;
        case NO_FFPLL: EXPECT_FATAL_INTERNAL_ERROR(run_enable(), "re_is_useful", "ASMIO"); break;
        default: EXPECT_FATAL_INTERNAL_ERROR(run_enable(), "routing loop", "ASMIO"); break;
        }
        // Without a receiver or transmitter index the step is skipped.
        EXPECT_EQ(l.run_group<ASMIO_MIO_LEVELING_CLK_ENA>(receiver, 2704, 1, ASM_ATOM_PLACEMENT{}, true), REG_WRITES{});
    }
}
