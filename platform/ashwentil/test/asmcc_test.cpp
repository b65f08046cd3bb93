#include "ashwentil_test.h"
#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "msg_test.h"
#include "asmdb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(51);
const auto OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
const auto CLK = static_cast<DB_INPUT_PORT_TYPE>(7);
const auto IO_RE = static_cast<CDB_RE_TYPE>(591);
const auto DQS_RE = static_cast<CDB_RE_TYPE>(779);
// Fatal error checks compare the failed condition's text and this file path, so rewording a
// condition or moving the source file means updating the tests too.
constexpr const char* SOURCE = "platform/ashwentil/src/asmcc.cpp";

// A clock path into a register's input 7, and from the register's output to two sinks that
// meet again:
//   pll (10, source) -> core wire (20, core) -> buffer (30, pass-through) -> "DQS_BUS" (40,
//   type 779, block 2, index 5) -> "DQ_CLK" (50, type 591) -> sink (60) = ff input 7
//   ff (70) -> "CDATA0IN" (80, type 591) -> sinks 90 and (through 85) 90 again
struct ROUTED
{
    // Declaration order matters. The proxy is built from the routing netlist, so that must exist
    // first; the context comes after the proxy and is therefore destroyed before it, which clears
    // the static pointer while the proxy is still alive.
    CDB_TEST_NETLIST_BUILDER atoms{FAMILY};
    CDB_TEST_RE_NETLIST_BUILDER routing;
    ASM_RE_PROXY proxy{routing.get_netlist()};
    ASM_COMPILE_CONTEXT context;
    CDB_ATOM_NODE* pll = atoms.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "pll");
    CDB_ATOM_NODE* ff = atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff");
    CDB_ATOM_NODE* load = atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "load");
    CDB_RE_NODE* nodes[10] = {};

    ROUTED()
    {
        // These are the logical connections between atoms. The routing nodes below describe the
        // same signals separately, and a logical connection can exist without any routing.
        CDB_TEST_NETLIST_BUILDER::connect(pll, OUT, ff, CLK);
        CDB_TEST_NETLIST_BUILDER::connect(ff, OUT, load, CLK);
        CDB_RE_NODE* source = routing.add_node(10, static_cast<CDB_RE_TYPE>(1), pll);
        CDB_RE_NODE* core = routing.add_node(20, static_cast<CDB_RE_TYPE>(2));
        CDB_RE_NODE* buffer = routing.add_node(30, static_cast<CDB_RE_TYPE>(3));
        CDB_RE_NODE* bus = routing.add_node(40, DQS_RE);
        CDB_RE_NODE* line = routing.add_node(50, IO_RE);
        CDB_RE_NODE* sink = routing.add_node(60, static_cast<CDB_RE_TYPE>(4), ff, true);
        // Marks node 10 as an end point, which the walks treat as a border when their stop flag is
        // set.
        routing.set_src_or_dest(source);
        routing.set_core(core);
        routing.set_pass_through(buffer);
        routing.set_blc_names(bus, static_cast<DEV_ELEMENT_ENUM>(845), "DQS_LOGIC", "DQS_BUS", 2);
        routing.set_index(bus, 5);
        routing.set_blc_names(line, static_cast<DEV_ELEMENT_ENUM>(610), "IO_RE", "DQ_CLK", 0);
        chain({source, core, buffer, bus, line});
        // The last argument ties this routing input to ff's own input term. That tie makes the
        // input count as routed and gives a backward walk its starting point.
        routing.connect(routing.add_single_output(line, OUT), sink, CLK, 0, ff->get_input_term_by_type(CLK));

        CDB_RE_NODE* ff_node = routing.add_node(70, static_cast<CDB_RE_TYPE>(5), ff);
        CDB_RE_NODE* cdata = routing.add_node(80, IO_RE);
        CDB_RE_NODE* detour = routing.add_node(85, static_cast<CDB_RE_TYPE>(6));
        CDB_RE_NODE* load_sink = routing.add_node(90, static_cast<CDB_RE_TYPE>(4), load, true);
        routing.set_blc_names(cdata, static_cast<DEV_ELEMENT_ENUM>(610), "IO_RE", "CDATA0IN", 0);
        CDB_RE_OBJECT* ff_out = routing.add_output(ff_node, OUT);
        // The order of these connections decides what the forward search meets: the detour and the
        // load sink come before the node that matches. Since the detour also leads to the load
        // sink, node 90 is reached by two ways without there being a loop.
        routing.connect(ff_out, detour, CLK);
        routing.connect(ff_out, load_sink, CLK);
        routing.connect(routing.add_single_output(detour, OUT), load_sink, CLK);
        routing.connect(ff_out, cdata, CLK);
        // Slots 0 to 5 follow the clock path from node 10 to node 60; slots 6 to 9 hold nodes 70,
        // 80, 85 and 90.
        nodes[0] = source, nodes[1] = core, nodes[2] = buffer, nodes[3] = bus, nodes[4] = line, nodes[5] = sink;
        nodes[6] = ff_node, nodes[7] = cdata, nodes[8] = detour, nodes[9] = load_sink;
        context.set_re_proxy(&proxy);
    }
    void chain(std::initializer_list<CDB_RE_NODE*> list)
    {
        CDB_RE_NODE* previous = nullptr;
        for (CDB_RE_NODE* node : list)
        {
            // The first node has no predecessor, so a list of five nodes makes four connections.
            if (previous != nullptr)
                routing.connect(routing.add_single_output(previous, OUT), node, CLK);
            previous = node;
        }
    }
};

TEST(AsmccConnections, KindsDecideDirectAndBlockLocalConnections)
{
    ROUTED r;
    CDB_ATOM_NODE* hard = r.atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "hard");
    CDB_ATOM_NODE* local = r.atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "local");
    // pll now drives three inputs: ff's with full routing, hard's with no routing at all and
    // local's with only a connection record. These are the three cases the helpers must tell
    // apart.
    CDB_TEST_NETLIST_BUILDER::connect(r.pll, OUT, hard, CLK);
    CDB_TEST_NETLIST_BUILDER::connect(r.pll, OUT, local, CLK);
    r.routing.set_connection_kind(local->get_input_term_by_type(CLK), CDB_RE_CONNECTION_BLOCK_LOCAL);
    const CDB_ATOM_ITERM* routed = r.ff->get_input_term_by_type(CLK);
    const CDB_ATOM_ITERM* direct = hard->get_input_term_by_type(CLK);
    const CDB_ATOM_ITERM* blc = local->get_input_term_by_type(CLK);
    struct ROW
    {
        const char* what;
        const CDB_ATOM_NODE* source;
        const CDB_ATOM_ITERM* iterm;
        bool direct;
        bool via_blc;
    } rows[] = {
        {"routed", r.pll, routed, false, false},
        {"unrouted, no record", r.pll, direct, true, false},
        {"block-local record", r.pll, blc, false, true},
        {"another source", r.ff, direct, false, false},
        {"null input", r.pll, nullptr, false, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(asm_is_direct_connection(row.source, row.iterm), row.direct);
        EXPECT_EQ(asm_two_atoms_connected_via_blc(row.source, row.iterm), row.via_blc);
    }
    // Without a routing proxy the routing objects alone decide.
    ASM_COMPILE_CONTEXT::reset();
    EXPECT_TRUE(asm_is_direct_connection(r.pll, direct));
    EXPECT_FALSE(asm_is_direct_connection(r.pll, routed));
    // The block-local record is still in the routing netlist, but with the proxy gone it is not
    // consulted, so the answer changes from true to false.
    EXPECT_FALSE(asm_two_atoms_connected_via_blc(r.pll, blc));

    EXPECT_TRUE(asm_is_connected(r.pll->get_output_term_by_type(OUT)));
    // The new output term exists but drives nothing, which must count as unconnected just like a
    // null term.
    EXPECT_FALSE(asm_is_connected(CDB_TEST_NETLIST_BUILDER::add_oterm(r.ff, static_cast<DB_OUTPUT_PORT_TYPE>(3))));
    EXPECT_FALSE(asm_is_connected(nullptr));
}

TEST(AsmccConnections, PortPolarityValidationChecksTheTermBelongsToThePort)
{
    ROUTED r;
    const CDB_ATOM_ITERM* clk = r.ff->get_input_term_by_type(CLK);
    // The matching case comes first and must return quietly; each later call breaks one condition
    // only, so the reported text shows which check fired.
    asm_validate_port_polarity(r.ff, clk, CLK);
    EXPECT_FATAL_INTERNAL_ERROR_IN(asm_validate_port_polarity(r.load, clk, CLK), "iterm->get_my_node() == atom", "ASM",
                                   SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(asm_validate_port_polarity(r.ff, clk, static_cast<DB_INPUT_PORT_TYPE>(8)),
                                   "iterm->get_port_type() == port_type", "ASM", SOURCE);
    // The null check has to come before the others, because they read through the input term.
    EXPECT_FATAL_INTERNAL_ERROR_IN(asm_validate_port_polarity(r.ff, nullptr, CLK), "atom != NULL && iterm != NULL",
                                   "ASM", SOURCE);
}

TEST(AsmccPaths, InputPathSearchComparesTypeAndLineName)
{
    ROUTED r;
    // Distance is counted from the first element behind the sink: DQ_CLK is 1 and DQS_BUS is 2. A
    // bound of 2 therefore still finds DQS_BUS and a bound of 1 does not, while 0 and -1 both mean
    // no bound. Type and name must match on the same element, and the name as a whole: "DQS" and
    // "NDQS_BUS" both miss "DQS_BUS".
    struct ROW
    {
        const char* what;
        CDB_RE_TYPE type;
        const char* name;
        int max_elements;
        bool stop;
        CDB_RE_NODE* found;
    } rows[] = {
        {"nearest element", IO_RE, "DQ_CLK", 0, true, r.nodes[4]},
        {"further back", DQS_RE, "DQS_BUS", 0, true, r.nodes[3]},
        {"type differs", IO_RE, "DQS_BUS", 0, true, nullptr},
        {"name differs", DQS_RE, "NDQS_BUS", 0, true, nullptr},
        {"name is a prefix", DQS_RE, "DQS", 0, true, nullptr},
        {"within the bound", DQS_RE, "DQS_BUS", 2, true, r.nodes[3]},
        {"beyond the bound", DQS_RE, "DQS_BUS", 1, true, nullptr},
        {"no bound, -1", DQS_RE, "DQS_BUS", -1, false, r.nodes[3]},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Starts out non-null so that a miss has to write null; a helper that left the pointer
        // alone would fail the rows without a match.
        CDB_RE_NODE* found = r.nodes[0];
        EXPECT_EQ(asmcc_check_for_specific_re_on_input_path(r.ff, CLK, 0, row.type, row.name, row.max_elements,
                                                            row.stop, &found),
                  row.found != nullptr);
        EXPECT_EQ(found, row.found);
    }
    EXPECT_TRUE(asmcc_check_for_specific_re_on_input_path(r.ff, CLK, 0, IO_RE, "DQ_CLK", 0, true, nullptr));
    // Inputs without routing: absent, another index, tied.
    EXPECT_FALSE(asmcc_check_for_specific_re_on_input_path(r.ff, CLK, 1, IO_RE, "DQ_CLK", 0, true, nullptr));
    // pll has no input of this port type, so the search ends before any routing is looked at.
    EXPECT_FALSE(asmcc_check_for_specific_re_on_input_path(r.pll, CLK, 0, IO_RE, "DQ_CLK", 0, true, nullptr));
    EXPECT_FALSE(asmcc_check_for_specific_re_on_input_path(nullptr, CLK, 0, IO_RE, "DQ_CLK", 0, true, nullptr));
}

TEST(AsmccPaths, WalksStopAtSourcesAndDestinations)
{
    ROUTED r;
    // An element behind the source is reached only when the walk may pass the source.
    CDB_RE_NODE* behind = r.routing.add_node(5, IO_RE);
    // The same element is searched for twice, and only the stop flag differs between the two
    // calls.
    r.routing.set_blc_names(behind, static_cast<DEV_ELEMENT_ENUM>(610), "IO_RE", "HR_CLK_IN", 0);
    r.routing.connect(r.routing.add_single_output(behind, OUT), r.nodes[0], CLK);
    EXPECT_FALSE(asmcc_check_for_specific_re_on_input_path(r.ff, CLK, 0, IO_RE, "HR_CLK_IN", 0, true, nullptr));
    EXPECT_TRUE(asmcc_check_for_specific_re_on_input_path(r.ff, CLK, 0, IO_RE, "HR_CLK_IN", 0, false, nullptr));

    // Core routing ends at the source too; the pass-through buffer is looked past.
    std::vector<CDB_RE_NODE*> core;
    EXPECT_TRUE(asmcc_find_core_res_to_input(r.ff, CLK, 0, &core));
    // Going back from ff the walk passes nodes 50, 40 and 30, none of them core routing, and
    // collects node 20 before it ends at the source.
    EXPECT_EQ(core, std::vector<CDB_RE_NODE*>{r.nodes[1]});
    // With node 5 now also core, the size must stay 1. Once node 20 loses its mark below, the
    // answer turns false, which shows that node 5 is never counted.
    r.routing.set_core(behind);
    core.clear();
    EXPECT_TRUE(asmcc_find_core_res_to_input(r.ff, CLK, 0, &core));
    EXPECT_EQ(core.size(), 1u);
    r.routing.set_core(r.nodes[1], false);
    EXPECT_FALSE(asmcc_find_core_res_to_input(r.ff, CLK, 0));

    // From the bus the direct driver is buffer 30, which is skipped in favour of node 20. From the
    // sink the driver is node 50, which is no pass-through and is returned at once.
    EXPECT_EQ(r.proxy.get_first_useful_re_source(r.nodes[3]->get_single_iterm()), r.nodes[1]);
    EXPECT_EQ(r.proxy.get_first_useful_re_source(r.nodes[5]->get_single_iterm()), r.nodes[4]);
    EXPECT_EQ(r.proxy.get_first_useful_re_source(nullptr), nullptr);
    EXPECT_EQ(r.proxy.get_index(r.nodes[3]), 5);
    // No index was set for this node, and -1 reports that.
    EXPECT_EQ(r.proxy.get_index(r.nodes[4]), -1);
}

TEST(AsmccPaths, OutputPathSearchFollowsEveryFanoutOnce)
{
    ROUTED r;
    CDB_RE_NODE* found = nullptr;
    // The reconverging fan-outs are searched before the match that comes last.
    EXPECT_TRUE(asmcc_check_for_specific_re_on_output_path(r.ff, OUT, 0, IO_RE, "CDATA0IN", -1, true, &found));
    EXPECT_EQ(found, r.nodes[7]);
    EXPECT_FALSE(asmcc_check_for_specific_re_on_output_path(r.ff, OUT, 0, IO_RE, "CDATA1IN", -1, true, &found));
    // The previous call left node 80 here, so null shows that a failed search clears the result.
    // The failed search also has to exhaust every branch, including both ways to node 90.
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(asmcc_check_for_specific_re_on_output_path(r.ff, OUT, 1, IO_RE, "CDATA0IN", -1, true, nullptr));
    // load drives nothing in this fixture, so there is no output to start from.
    EXPECT_FALSE(asmcc_check_for_specific_re_on_output_path(r.load, OUT, 0, IO_RE, "CDATA0IN", -1, true, nullptr));
    // Node 10 is an end point, yet the search starts there and goes on through 20, 30 and 40 to
    // node 50; the stop flag does not block the starting node.
    EXPECT_TRUE(asmcc_check_for_specific_re_on_output_path(r.pll, OUT, 0, IO_RE, "DQ_CLK", -1, true, nullptr));
}

// A routing netlist whose elements feed one another: both walks end in a fatal error.
TEST(AsmccPaths, LoopsAreFatal)
{
    ROUTED r;
    // a belongs to load, which lets the forward search enter the loop a to b to a through load's
    // output.
    CDB_RE_NODE* a = r.routing.add_node(100, static_cast<CDB_RE_TYPE>(7), r.load);
    CDB_RE_NODE* b = r.routing.add_node(101, static_cast<CDB_RE_TYPE>(7));
    CDB_RE_OBJECT* a_out = r.routing.add_output(a, OUT);
    r.routing.connect(r.routing.add_single_output(b, OUT), a, CLK);
    r.routing.connect(a_out, b, CLK);
    CDB_ATOM_ITERM* looped = CDB_TEST_NETLIST_BUILDER::add_iterm(r.load, static_cast<DB_INPUT_PORT_TYPE>(9));
    CDB_TEST_NETLIST_BUILDER::connect(r.pll->get_output_term_by_type(OUT), looped);
    // Lets the backward search enter the same loop through load's input 9. It must follow the
    // connection from b to a, since that is what gives a the input taken here.
    CDB_RE_LINK::set_equivalent_re_iterm(looped, a->get_inputs().front());
    // No element is called "X" and a bound of 0 sets no limit, so nothing but the loop check can
    // end the walk. Unlike the shared sink in the fixture, which is reached twice and accepted, a
    // real cycle is an error.
    EXPECT_FATAL_INTERNAL_ERROR_IN(asmcc_check_for_specific_re_on_input_path(
                                       r.load, static_cast<DB_INPUT_PORT_TYPE>(9), 0, IO_RE, "X", 0, true, nullptr),
                                   "routing loop on the path into an input", "ASM", SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(asmcc_check_for_specific_re_on_output_path(r.load, OUT, 0, IO_RE, "X", 0, true,
                                                                              nullptr),
                                   "routing loop on the path from an output", "ASM", SOURCE);
}

TEST(AsmccServices, NamesPlacementsChipModelAndAtomFacts)
{
    ROUTED r;
    DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(0);
    // The odd starting values are there to be preserved: node 20 has no names, and the joined text
    // "xy-7" shows that a failed call leaves the name, the line and the block untouched.
    std::string name = "x", line = "y";
    int block = -7;
    EXPECT_FALSE(asmcc_get_blc_re_string_name(r.nodes[1], element, name, line, block));
    EXPECT_EQ(name + line + std::to_string(block), "xy-7");
    ASSERT_TRUE(asmcc_get_blc_re_string_name(r.nodes[3], element, name, line, block));
    EXPECT_EQ(element, static_cast<DEV_ELEMENT_ENUM>(845));
    EXPECT_EQ(name + " " + line + " " + std::to_string(block), "DQS_LOGIC DQS_BUS 2");

    ASM_TEST_CADDY_SHACK shack;
    shack.place(5, 3, r.ff);
    // An atom placed at block type 5 is found under BLOCK_HIO with either value of the flag. Block
    // type and index must both match, so the same index under BLOCK_VIO gives null.
    EXPECT_EQ(shack.get_target_atom(BLOCK_HIO, 3, true), r.ff);
    EXPECT_EQ(shack.get_target_atom(BLOCK_HIO, 3, false), r.ff);
    EXPECT_EQ(shack.get_target_atom(BLOCK_VIO, 3, true), nullptr);
    EXPECT_EQ(shack.get_target_atom(BLOCK_HIO, 4, true), nullptr);

    ASM_TEST_CHIP_MODEL chip;
    // The entry is keyed by both the element id and the enclosing element type; a miss on either
    // gives -1.
    chip.enclose(0x1234, 1128, 0x2000);
    chip.conversion(127, 132, 4, 17);
    // A stored negative result comes back as it is: -2 stays distinct from the -1 that reports a
    // missing entry. Conversions also have a direction, so asking from 132 to 127 for index 4
    // finds nothing.
    chip.conversion(127, 132, 5, -2);
    EXPECT_EQ(chip.get_enclosing_element_gid(0x1234, static_cast<DEV_ELEMENT_ENUM>(1128)), 0x2000);
    EXPECT_EQ(chip.get_enclosing_element_gid(0x1234, static_cast<DEV_ELEMENT_ENUM>(850)), -1);
    EXPECT_EQ(chip.get_enclosing_element_gid(0x1235, static_cast<DEV_ELEMENT_ENUM>(1128)), -1);
    EXPECT_EQ(chip.convert_index(4, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(127),
                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132)), 17);
    EXPECT_EQ(chip.convert_index(5, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(127),
                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132)), -2);
    EXPECT_EQ(chip.convert_index(4, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132),
                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(127)), -1);

    // Leveling clock sources, registers in a mode.
    ASM_IO_ATOM_PROXY io;
    CDB_TEST_NETLIST_BUILDER::add_kind(r.load, CDB_ATOM_KIND_LEVELING_DELAY_CHAIN);
    // The atom has the right kind but no value for setting 144 yet, so -1 is the answer until the
    // next line supplies one. Kind and setting are both needed.
    EXPECT_EQ(io.get_leveling_delay_clock_source(r.load), -1);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(r.load, 144, 4);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(r.ff, 144, 2);
    EXPECT_EQ(io.get_leveling_delay_clock_source(r.load), 4);
    EXPECT_EQ(io.get_leveling_delay_clock_source(r.ff), -1);  // no leveling delay chain
    EXPECT_EQ(io.get_leveling_delay_clock_source(nullptr), -1);
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(r.ff, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    // pll gets the same mode as ff, so the false answer for it below can only come from its being
    // a combinational cell.
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(r.pll, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    EXPECT_TRUE(ASM_MODEL::atom_is_a_ff_in_mode(r.ff, static_cast<DEV_PHYS_IMPL_ENUM>(398)));
    EXPECT_FALSE(ASM_MODEL::atom_is_a_ff_in_mode(r.ff, static_cast<DEV_PHYS_IMPL_ENUM>(397)));
    EXPECT_FALSE(ASM_MODEL::atom_is_a_ff_in_mode(r.pll, static_cast<DEV_PHYS_IMPL_ENUM>(398)));  // no register
    EXPECT_FALSE(ASM_MODEL::atom_is_a_ff_in_mode(nullptr, static_cast<DEV_PHYS_IMPL_ENUM>(398)));

    ASMCC_NETLIST_FAQ wanted(true), not_wanted(false);
    EXPECT_TRUE(wanted.is_end_of_phase_wanted());
    EXPECT_FALSE(not_wanted.is_end_of_phase_wanted());
}

// The group's node: the child of its index under the child of its type; empty slots and
// missing levels answer null.
TEST(AsmccServices, DirtNodeOfAnArchitectureGroup)
{
    ASMDB_DIRT root;
    ASMDB_DIRT* type_node = ASMDB_BUILDER::add_child(&root, 360);
    // The empty slot pushes the node with index 2 to position 1. The lookup for index 1 must still
    // give null, so children are matched by their stored index and not by position, and empty
    // slots have to be passed over.
    ASMDB_BUILDER::add_empty_child(type_node);
    ASMDB_DIRT* group_node = ASMDB_BUILDER::add_child(type_node, 2);
    const ASMDB_ARCH_GROUP_BASE group(static_cast<ASMDB_ARCH_GROUP_TYPE>(360), 2, BLOCK_HIO);
    const ASMDB_ARCH_GROUP_BASE other_index(static_cast<ASMDB_ARCH_GROUP_TYPE>(360), 1, BLOCK_HIO);
    const ASMDB_ARCH_GROUP_BASE other_type(static_cast<ASMDB_ARCH_GROUP_TYPE>(361), 2, BLOCK_HIO);
    EXPECT_EQ(asm_get_dirt_for_arch_group(&root, &group), group_node);
    EXPECT_EQ(asm_get_dirt_for_arch_group(&root, &other_index), nullptr);
    EXPECT_EQ(asm_get_dirt_for_arch_group(&root, &other_type), nullptr);
    EXPECT_EQ(asm_get_dirt_for_arch_group(nullptr, &group), nullptr);
    EXPECT_EQ(asm_get_dirt_for_arch_group(&root, nullptr), nullptr);
}

TEST(AsmccServices, IoIndexNeedsThePinModel)
{
    ROUTED r;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_HIO;
    // ff has a complete clock route here, so the missing pin model alone is enough to make the
    // call fatal.
    EXPECT_FATAL_INTERNAL_ERROR_IN(asmcc_calculate_io_index(r.ff, 14, nullptr, nullptr, block_type),
                                   "pin_model != NULL", "ASM", SOURCE);
}

}  // namespace
