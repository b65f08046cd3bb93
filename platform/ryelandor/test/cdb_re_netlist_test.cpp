/*
 * Checks a routing graph against the atom netlist it is laid over: links between atom terms and
 * routing objects, fan-out order, backward walks, per-input records, node marks and the checks on
 * iterators. Most tests build a fresh FIXTURE, whose constructor connects the atoms first and then
 * lays a chain of routing nodes over them, so a test may change its graph without affecting
 * another. Builders make every change, while the expectations read back through nodes, terms and
 * the netlist. The last two tests need no atoms and use a bare routing builder.
 */
#include "cdb_re_test.h"

#include "cdb_atom_test.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

const DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(12);
const auto OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
const auto IN = static_cast<DB_INPUT_PORT_TYPE>(3);

// A driver (gid 10) whose output reaches a wire (gid 20), a LAB line (gid 30) and two sinks
// (gids 40, 41) standing for inputs of two registers.
struct FIXTURE
{
    // Declared before routing, so it is constructed first and destroyed last; the routing nodes
    // are given pointers to atoms that this builder hands out.
    CDB_TEST_NETLIST_BUILDER atoms{FAMILY};
    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_ATOM_NODE* lut = nullptr;
    CDB_ATOM_ITERM* d0 = nullptr;
    CDB_ATOM_ITERM* d1 = nullptr;
    CDB_RE_NODE* driver = nullptr;
    CDB_RE_NODE* wire = nullptr;
    CDB_RE_NODE* lab_line = nullptr;
    CDB_RE_NODE* sink0 = nullptr;
    CDB_RE_NODE* sink1 = nullptr;

    FIXTURE()
    {
        lut = atoms.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut");
        CDB_ATOM_NODE* ff0 = atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff0");
        CDB_ATOM_NODE* ff1 = atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff1");
        // These connections must come before the lookups of d0 and d1: an atom input that was
        // never connected has no term and the lookup answers null, as it does for IN of lut.
        CDB_TEST_NETLIST_BUILDER::connect(lut, OUT, ff0, IN);
        CDB_TEST_NETLIST_BUILDER::connect(lut, OUT, ff1, IN);
        d0 = ff0->get_input_term_by_type(IN);
        d1 = ff1->get_input_term_by_type(IN);

        driver = routing.add_node(10, static_cast<CDB_RE_TYPE>(1), lut);
        wire = routing.add_node(20, static_cast<CDB_RE_TYPE>(2));
        lab_line = routing.add_node(30, CDB_RE_DLN_LAB_LINE_ENUM);
        sink0 = routing.add_node(40, static_cast<CDB_RE_TYPE>(3), ff0, true);
        sink1 = routing.add_node(41, static_cast<CDB_RE_TYPE>(3), ff1, true);
        // This mark is what ends the backward walk in SingleInputWalkLeadsBackToTheDriver; no
        // other node of the chain gets it.
        routing.set_declares_literals(driver, true);
        CDB_RE_OBJECT* out = routing.add_single_output(driver, OUT);
        routing.connect(out, wire, static_cast<DB_INPUT_PORT_TYPE>(0));
        CDB_RE_OBJECT* wire_out = routing.add_single_output(wire, static_cast<DB_OUTPUT_PORT_TYPE>(0));
        routing.connect(wire_out, lab_line, static_cast<DB_INPUT_PORT_TYPE>(0));
        CDB_RE_OBJECT* lab_out = routing.add_single_output(lab_line, static_cast<DB_OUTPUT_PORT_TYPE>(0));
        // sink1 is connected before sink0 on purpose. The edges then read literal 1, gid 41
        // followed by literal 0, gid 40, so a list sorted by literal or gid would differ from one
        // in order of connection. Both sinks use port IN, which leaves the literal and the term to
        // tell them apart.
        routing.connect(lab_out, sink1, IN, 1, d1);
        routing.connect(lab_out, sink0, IN, 0, d0);
        // Only d0 gets a number; d1 stays without one so that the answer for an unrecorded input
        // can be tested.
        routing.set_leim_number(d0, 7);
    }
};

TEST(CdbReNetlist, SinkInputsAreTheAtomInputsEquivalents)
{
    FIXTURE f;
    EXPECT_EQ(f.lut->get_routing_element(), f.driver);
    EXPECT_EQ(f.d0->get_equivalent_re_iterm()->get_re_node(), f.sink0);
    EXPECT_EQ(f.d1->get_equivalent_re_iterm()->get_re_node(), f.sink1);
    EXPECT_EQ(f.sink0->get_atom_node()->get_instance_name().get_hierarchy_path(), "ff0");
    EXPECT_TRUE(f.sink0->is_sink() && !f.driver->is_sink());
    // An input without routing has no equivalent.
    EXPECT_EQ(f.lut->get_input_term_by_type(IN), nullptr);

    // Fan-out edges keep their order and carry port, literal and sink term.
    const std::vector<CDB_RE_FANOUT>& edges = f.lab_line->get_single_oterm()->get_fanouts();
    // Has to be an ASSERT: with fewer than two edges, the indexing below would read past the end
    // of the vector.
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].next, f.sink1);
    EXPECT_EQ(edges[0].literal, 1);
    EXPECT_EQ(edges[0].sink_term, f.d1);
    EXPECT_EQ(edges[1].next, f.sink0);
    EXPECT_EQ(edges[1].port, IN);
    EXPECT_EQ(f.routing.get_netlist()->get_re_node(30), f.lab_line);
    // No node was added with gid 31, so the lookup answers null even though its neighbour 30
    // exists.
    EXPECT_EQ(f.routing.get_netlist()->get_re_node(31), nullptr);
}

// An atom's outputs are linked to the outputs of its routing element with the same port and
// literal index; outputs of plain routing and of sinks stand for no atom output.
TEST(CdbReNetlist, AtomOutputsAreTheElementOutputsEquivalents)
{
    FIXTURE f;
    EXPECT_EQ(f.lut->get_output_term_by_type(OUT)->get_equivalent_re_oterm(), f.driver->get_single_oterm());

    const auto REGOUT = static_cast<DB_OUTPUT_PORT_TYPE>(5);
    CDB_ATOM_NODE* io = f.atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "io");
    CDB_ATOM_OTERM* lit0 = CDB_TEST_NETLIST_BUILDER::add_oterm(io, REGOUT, 0);
    CDB_ATOM_OTERM* lit1 = CDB_TEST_NETLIST_BUILDER::add_oterm(io, REGOUT, 1);
    CDB_ATOM_OTERM* unrouted = CDB_TEST_NETLIST_BUILDER::add_oterm(io, OUT);
    CDB_RE_NODE* element = f.routing.add_node(50, static_cast<CDB_RE_TYPE>(1), io);
    // The outputs are added as literal 1, an absent one, literal 0, then literal 2. Literal 0
    // therefore sits at position 2, and linking by position instead of by port and literal would
    // pair lit0 with obj1.
    CDB_RE_OBJECT* obj1 = f.routing.add_output(element, REGOUT, 1);
    f.routing.add_absent_output(element);
    CDB_RE_OBJECT* obj0 = f.routing.add_output(element, REGOUT, 0);
    f.routing.add_output(element, REGOUT, 2);  // no atom term of literal 2
    EXPECT_EQ(lit0->get_equivalent_re_oterm(), obj0);
    EXPECT_EQ(lit1->get_equivalent_re_oterm(), obj1);
    // The element of io has outputs on REGOUT only, so the term on OUT finds no partner: sharing
    // the atom is not enough, the port must match too.
    EXPECT_EQ(unrouted->get_equivalent_re_oterm(), nullptr);

    CDB_ATOM_NODE* ff0 = f.d0->get_my_node();
    CDB_ATOM_OTERM* q = CDB_TEST_NETLIST_BUILDER::add_oterm(ff0, OUT);
    // Port and atom both fit the term q here; the link is still not made because sink0 was added
    // as a sink.
    f.routing.add_single_output(f.sink0, OUT);
    EXPECT_EQ(q->get_equivalent_re_oterm(), nullptr);
}

TEST(CdbReNetlist, SingleInputWalkLeadsBackToTheDriver)
{
    FIXTURE f;
    // Walk back from the sink until an element that declares literals.
    std::vector<unsigned> gids;
    const CDB_RE_NODE* node = f.d0->get_equivalent_re_iterm()->get_re_node();
    // The condition is tested before the gid is stored, so the driver ends the walk without being
    // listed: 40, 30, 20 are collected and node is left at gid 10. A node without a single input
    // or without a source makes node null, which also ends the loop and then fails the comparison
    // with the driver.
    while (node != nullptr && !node->declares_literals())
    {
        gids.push_back(node->get_global_id());
        const CDB_RE_OBJECT* in = node->get_single_iterm();
        node = in != nullptr && in->get_source() != nullptr ? in->get_source()->get_re_node() : nullptr;
    }
    EXPECT_EQ(gids, (std::vector<unsigned>{40, 30, 20}));
    EXPECT_EQ(node, f.driver);
    // The driver has no input, a node with two inputs has no single one.
    EXPECT_EQ(f.driver->get_single_iterm(), nullptr);
    // The wire already has the input made by the fixture, so this is its second. It must be added
    // after the walk, which passes through the wire and would stop there with null.
    f.routing.add_input(f.wire, static_cast<DB_INPUT_PORT_TYPE>(1));
    EXPECT_EQ(f.wire->get_single_iterm(), nullptr);
}

TEST(CdbReNetlist, LeimNumbers)
{
    FIXTURE f;
    EXPECT_EQ(f.routing.get_netlist()->get_leim_number_for_iterm(f.d0), 7);
    // -1 stands both for an input without a recorded number and for a null input.
    EXPECT_EQ(f.routing.get_netlist()->get_leim_number_for_iterm(f.d1), -1);
    EXPECT_EQ(f.routing.get_netlist()->get_leim_number_for_iterm(nullptr), -1);
}

TEST(CdbReNetlist, ConnectionKindsAreRecordedOrFollowTheRouting)
{
    FIXTURE f;
    CDB_RE_NETLIST* netlist = f.routing.get_netlist();
    // Without a record: routed when the input has a routing object, direct otherwise.
    EXPECT_EQ(netlist->get_connection_kind(f.d0), CDB_RE_CONNECTION_ROUTED);
    CDB_ATOM_NODE* ff2 = f.atoms.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff2");
    // ff2 is connected in the atom netlist only and gets no routing node, which is what makes its
    // kind direct.
    CDB_TEST_NETLIST_BUILDER::connect(f.lut, OUT, ff2, IN);
    EXPECT_EQ(netlist->get_connection_kind(ff2->get_input_term_by_type(IN)), CDB_RE_CONNECTION_DIRECT);
    // A record wins either way.
    f.routing.set_connection_kind(f.d0, CDB_RE_CONNECTION_BLOCK_LOCAL);
    // Both records contradict what the routing alone would give: d0 has a routing object but is
    // recorded as block local, ff2 has none but is recorded as routed.
    f.routing.set_connection_kind(ff2->get_input_term_by_type(IN), CDB_RE_CONNECTION_ROUTED);
    EXPECT_EQ(netlist->get_connection_kind(f.d0), CDB_RE_CONNECTION_BLOCK_LOCAL);
    EXPECT_EQ(netlist->get_connection_kind(ff2->get_input_term_by_type(IN)), CDB_RE_CONNECTION_ROUTED);
    // d1 has no record and still follows its routing, so a record affects only its own input.
    EXPECT_EQ(netlist->get_connection_kind(f.d1), CDB_RE_CONNECTION_ROUTED);
}

TEST(CdbReNetlist, MarksAndBlockLocalNames)
{
    FIXTURE f;
    // The three marks are joined with "or", so this passes only when all of them are unset. The
    // defaults must be read before the setters below run.
    EXPECT_FALSE(f.wire->is_src_or_dest() || f.wire->is_core() || f.wire->is_pass_through());
    EXPECT_EQ(f.wire->get_index(), -1);
    EXPECT_EQ(f.wire->get_blc_names(), nullptr);

    f.routing.set_src_or_dest(f.driver);
    f.routing.set_core(f.wire);
    f.routing.set_pass_through(f.wire);
    f.routing.set_index(f.lab_line, 12);
    f.routing.set_blc_names(f.lab_line, static_cast<DEV_ELEMENT_ENUM>(610), "IO_RE", "DQS_BUS", 3);
    EXPECT_TRUE(f.driver->is_src_or_dest() && !f.lab_line->is_src_or_dest());
    EXPECT_TRUE(f.wire->is_core() && f.wire->is_pass_through());
    EXPECT_EQ(f.lab_line->get_index(), 12);
    const CDB_RE_BLC_NAMES* names = f.lab_line->get_blc_names();
    // Stops the test on null, since the lines below dereference names.
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->element, static_cast<DEV_ELEMENT_ENUM>(610));
    EXPECT_EQ(names->name, "IO_RE");
    EXPECT_EQ(names->line_name, "DQS_BUS");
    EXPECT_EQ(names->block_index, 3);
}

TEST(CdbReNetlist, RoutingModelAnswersOnlyForModelledElements)
{
    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_RE_NODE* modelled = routing.add_node(1, CDB_RE_MODELLED_ENUM);
    CDB_RE_NODE* unknown = routing.add_node(2, CDB_RE_MODELLED_ENUM);
    CDB_RE_NODE* other = routing.add_node(3, static_cast<CDB_RE_TYPE>(397));
    routing.set_routing_model(modelled, 4242);
    // A model is set for other as well, although its type is not the modelled one, while unknown
    // has the type but no model. Each lacks one of the two conditions, so an answer needs both.
    routing.set_routing_model(other, 4243);
    const CDB_RE_MODEL_RESULT r = modelled->query_routing_model();
    // The element is dereferenced on the next line, so a tag other than 1 has to end the test
    // here.
    ASSERT_EQ(r.tag, 1);
    EXPECT_EQ(r.element->get_re_id(), 4242u);
    EXPECT_EQ(unknown->query_routing_model().tag, 0);
    EXPECT_EQ(other->query_routing_model().element, nullptr);
}

TEST(CdbReNetlist, OutputSequencesSkipNothingAndIteratorsCheckTheirUse)
{
    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_RE_NODE* node = routing.add_node(1, static_cast<CDB_RE_TYPE>(5));
    CDB_RE_OBJECT* a = routing.add_output(node, static_cast<DB_OUTPUT_PORT_TYPE>(1));
    // The absent output keeps its place in the sequence as a null entry, so code looping over
    // get_outputs() must expect null between real objects.
    routing.add_absent_output(node);
    CDB_RE_OBJECT* c = routing.add_output(node, static_cast<DB_OUTPUT_PORT_TYPE>(2));
    std::vector<CDB_RE_OBJECT*> seen;
    for (CDB_RE_OBJECT* o : node->get_outputs())
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<CDB_RE_OBJECT*>{a, nullptr, c}));
    // With several output slots there is no single output, and the answer is null rather than the
    // first one.
    EXPECT_EQ(node->get_single_oterm(), nullptr);

    CDB_RE_NODE* single = routing.add_node(2, static_cast<CDB_RE_TYPE>(5));
    routing.add_single_output(single, static_cast<DB_OUTPUT_PORT_TYPE>(1));
    auto it = single->get_outputs().begin();
    // A node with a single output has index 0 only. The step to index 1 is allowed, as it equals
    // the end position; the dereference is what raises the error.
    ++it;
    EXPECT_FATAL_INTERNAL_ERROR((void)*it, "Index other than 0 on a single routing object", "RYELANDOR");
    // The two iterators come from different nodes, so comparing them is a fatal error instead of
    // simply yielding false.
    EXPECT_FATAL_INTERNAL_ERROR((void)(node->get_outputs().begin() == single->get_outputs().end()),
                                "Iterators of different object sequences compared", "RYELANDOR");
}

}  // namespace
