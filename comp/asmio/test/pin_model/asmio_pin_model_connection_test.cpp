/*
 * Checks what a pin model says about the connections leaving an atom's output: whether a single
 * fan-out, or one or two, reach an asked usage, and which routing elements a walk from the output
 * collects. The first two tests are tables whose rows go through `ask`, which builds a fresh
 * compile, netlist and routing for the row, so rows share nothing but constants. The later tests
 * draw their own graphs with `ROUTING`: nodes and edges first, then `build`, then `find`. Misuse
 * is expected to end in an internal error, matched by its text, its subsystem and the source path
 * given below.
 */
#include "asmio_pin_model_test_compile.h"

#include "asmcc.h"
#include "cdb_re_test.h"

#include <gtest/gtest.h>

namespace
{

constexpr const char* CONNECTION_TEST_SOURCE = "comp/asmio/pin_model/asmio_pin_model_connection.cpp";

constexpr auto connection_port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto connection_port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }
// Output (3, 0) and input port 20 are what each query in `ask` asks about. A fan-out moved to port
// 21 is therefore still connected to the output but does not sit at the asked port.
constexpr auto OUT = connection_port_out(3);
constexpr auto IN = connection_port_in(20);

// A fan-out of the source's output: the destination atom and how the connection enters it.
struct FANOUT
{
    CDB_ATOM_KIND kind;
    DEV_ELEMENT_ENUM element;
    int phys_impl;
    // Separate from `phys_impl`: a row can leave the location at its default implementation and
    // let the atom's own mode say what sort of register it is.
    int mode = 0;
    DB_INPUT_PORT_TYPE port = IN;
    int literal = 0;
    bool inverted = false;
    // The default suits `is_single_direct_connect`. Rows for `is_single_or_2_fanout` have to set
    // the block-local kind, because a direct connection makes that predicate answer false.
    CDB_RE_CONNECTION_KIND connection = CDB_RE_CONNECTION_DIRECT;
};

// One question: the fan-outs of output (3, 0) of a source and the asked usage, port 20 index
// 0 and polarity; the answer or the fatal text.
struct CASE
{
    const char* what;
    std::vector<FANOUT> fanouts;
    int usage;
    PIN_MODEL::ASMIO_INVERSION_STATUS polarity;
    bool answer;
    // When set, the query must stop with this text and `answer` is not looked at.
    const char* fatal = nullptr;
};

enum PREDICATE
{
    DIRECT,
    SINGLE_OR_TWO
};

// Builds the source with the row's fan-outs, puts the question to one of the two predicates and
// compares. Each fan-out gets its own destination atom, so a row listing the same fan-out twice
// really has two destinations on one output.
void ask(PREDICATE predicate, const CASE& k)
{
    SCOPED_TRACE(k.what);
    COMPILE c;
    CDB_TEST_RE_NETLIST_BUILDER rb;
    ASM_RE_PROXY proxy(rb.get_netlist());
    CDB_ATOM_NODE* source = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_OTERM* out = CDB_TEST_NETLIST_BUILDER::add_oterm(source, OUT);
    for (const FANOUT& f : k.fanouts)
    {
        CDB_ATOM_NODE* dest = c.atom(f.kind, f.element, f.phys_impl, "", f.mode);
        // The fan-out's literal is the index within the port. The query asks for index 0, so a
        // fan-out at port 20 with literal 1 is at the right port but the wrong input.
        CDB_ATOM_ITERM* iterm = CDB_TEST_NETLIST_BUILDER::add_iterm(dest, f.port, f.literal);
        CDB_TEST_NETLIST_BUILDER::connect(out, iterm);
        CDB_TEST_NETLIST_BUILDER::set_inverted(iterm, f.inverted);
        rb.set_connection_kind(iterm, f.connection);
    }
    // The model is built only once the atoms and their connections are in place.
    std::unique_ptr<TEST_PIN_MODEL> model = c.build(14);
    // The pointer is static while the proxy is a local of this call, so each row has to install
    // its own before asking, and the proxy has to stay alive until the query is done.
    ASM_MODEL::s_re_proxy = &proxy;
    const auto usage = static_cast<USAGE>(k.usage);
    // Wrapped so that the query runs inside whichever expectation is chosen below; called earlier,
    // an expected internal error would strike outside the macro that waits for it.
    auto call = [&] {
        return predicate == DIRECT ? model->is_single_direct_connect(source, OUT, 0, usage, IN, 0, k.polarity)
                                   : model->is_single_or_2_fanout(source, OUT, 0, usage, IN, 0, k.polarity);
    };
    if (k.fatal != nullptr)
        EXPECT_FATAL_INTERNAL_ERROR_IN(call(), k.fatal, "ASMIO", CONNECTION_TEST_SOURCE);
    else
        EXPECT_EQ(call(), k.answer);
}

constexpr auto ANY = PIN_MODEL::ASMIO_INV_ANY;
constexpr auto POS = PIN_MODEL::ASMIO_INV_POS;
constexpr auto NEG = PIN_MODEL::ASMIO_INV_NEG;

// The remaining fields take their defaults: port 20, literal 0, not inverted, direct connection. A
// lone `PAD` thus answers true for the pad usage, and a row that changes one field shows that
// field's effect.
const FANOUT PAD{CDB_ATOM_KIND_IO_PAD, DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_DEFAULT};

// Works on a copy, so shared constants such as `PAD` stay as they are for the other rows. The
// change is a plain function pointer, which means the lambdas passed here cannot capture.
FANOUT with(FANOUT f, void (*change)(FANOUT&))
{
    change(f);
    return f;
}

}  // namespace

// The last two rows fix the order of the checks. With the fan-out at port 21 the answer is false
// even for a usage that has no check; with a matching `PAD` the same usage is reached and ends in
// the internal error.
TEST(AsmioConnection, SingleDirectConnect)
{
    // The mode stays 0, so the element is what marks this as an input register.
    const FANOUT in_ff{CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_IN, DEV_PHYS_IMPL_DEFAULT};
    const FANOUT t11{CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T11};
    const CASE cases[] = {
        {"pad", {PAD}, PIN_MODEL::ASMIO_PAD, ANY, true},
        {"input register by its element", {in_ff}, PIN_MODEL::ASMIO_IN_FF, ANY, true},
        {"output register asked of an input register", {in_ff}, PIN_MODEL::ASMIO_OUT_FF, ANY, false},
        {"T11 delay chain", {t11}, PIN_MODEL::ASMIO_DQS_T11_DELAY_CHAIN, ANY, true},
        {"T7 asked of a T11", {t11}, PIN_MODEL::ASMIO_T7, ANY, false},
        {"output phase alignment on the OCT register",
         {{CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, DEV_ELEMENT_MP_OCT_CONTROL_REG, DEV_PHYS_IMPL_DEFAULT}},
         PIN_MODEL::ASMIO_DQS_OUTPUT_PHASE_ALIGN_RTENA, ANY, true},
        {"half-rate DQS-enable DDIO",
         {{CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, DEV_PHYS_IMPL_HALF_RATE_DQSENA}},
         PIN_MODEL::ASMIO_DDIO_OUT_DQSENA, ANY, true},
        {"another port", {with(PAD, [](FANOUT& f) { f.port = connection_port_in(21); })}, PIN_MODEL::ASMIO_PAD, ANY, false},
        {"another literal", {with(PAD, [](FANOUT& f) { f.literal = 1; })}, PIN_MODEL::ASMIO_PAD, ANY, false},
        {"inverted, positive asked", {with(PAD, [](FANOUT& f) { f.inverted = true; })}, PIN_MODEL::ASMIO_PAD, POS,
         false},
        {"inverted, negative asked", {with(PAD, [](FANOUT& f) { f.inverted = true; })}, PIN_MODEL::ASMIO_PAD, NEG,
         true},
        {"inverted, either", {with(PAD, [](FANOUT& f) { f.inverted = true; })}, PIN_MODEL::ASMIO_PAD, ANY, true},
        {"plain, negative asked", {PAD}, PIN_MODEL::ASMIO_PAD, NEG, false},
        {"plain, positive asked", {PAD}, PIN_MODEL::ASMIO_PAD, POS, true},
        {"block-local connection",
         {with(PAD, [](FANOUT& f) { f.connection = CDB_RE_CONNECTION_BLOCK_LOCAL; })}, PIN_MODEL::ASMIO_PAD, ANY,
         false},
        {"two fan-outs", {PAD, PAD}, PIN_MODEL::ASMIO_PAD, ANY, false},
        {"two T11 fan-outs", {t11, t11}, PIN_MODEL::ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN, ANY, false},
        {"no fan-out", {}, PIN_MODEL::ASMIO_PAD, ANY, false},
        {"usage without a check, shape wrong", {with(PAD, [](FANOUT& f) { f.port = connection_port_in(21); })},
         PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_HI, ANY, false},
        {"usage without a check", {PAD}, PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_HI, ANY, false, "unknown asmio usage"},
    };
    for (const CASE& k : cases)
        ask(DIRECT, k);
}

// A second fan-out at the port is accepted only in the T11 enable and disable rows: two T11 chains
// pass, while two pads, a T11 with a T7, or three T11 chains do not.
TEST(AsmioConnection, SingleOrTwoFanouts)
{
    const FANOUT blc_t11{CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T11, 0, IN, 0, false,
                         CDB_RE_CONNECTION_BLOCK_LOCAL};
    const FANOUT blc_pad = with(PAD, [](FANOUT& f) { f.connection = CDB_RE_CONNECTION_BLOCK_LOCAL; });
    // An output register: its class (OUT_FF) decides, not its element alone.
    const FANOUT blc_out_ff{CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OUT, DEV_PHYS_IMPL_DEFAULT,
                            DEV_PHYS_IMPL_IO_OUT_FF, IN, 0, false, CDB_RE_CONNECTION_BLOCK_LOCAL};
    // Sits at the asked port, so it spoils a T11 pair in either order; both orders are in the
    // table so that neither the first nor the last fan-out alone can decide.
    const FANOUT blc_t7 = with(blc_t11, [](FANOUT& f) { f.phys_impl = DEV_PHYS_IMPL_T7; });
    // Listed ahead of a T11 it does no harm, since it is at port 21. On its own it leaves nothing
    // at the asked port, and the answer is false before the usage is examined.
    const FANOUT other_port = with(blc_t7, [](FANOUT& f) { f.port = connection_port_in(21); });
    const CASE cases[] = {
        {"one pad", {blc_pad}, PIN_MODEL::ASMIO_PAD, ANY, true},
        {"direct connection", {PAD}, PIN_MODEL::ASMIO_PAD, ANY, false},
        {"two pads", {blc_pad, blc_pad}, PIN_MODEL::ASMIO_PAD, ANY, false},
        {"two T11 fan-outs", {blc_t11, blc_t11}, PIN_MODEL::ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN, ANY, true},
        {"T11 and another port", {other_port, blc_t11}, PIN_MODEL::ASMIO_DQS_T11_ENABLE_DELAY_CHAIN, ANY, true},
        {"T11 and a T7 at the port", {blc_t11, blc_t7}, PIN_MODEL::ASMIO_DQS_T11_ENABLE_DELAY_CHAIN, ANY, false},
        {"T7 and a T11 at the port", {blc_t7, blc_t11}, PIN_MODEL::ASMIO_DQS_T11_ENABLE_DELAY_CHAIN, ANY, false},
        {"three T11 fan-outs", {blc_t11, blc_t11, blc_t11}, PIN_MODEL::ASMIO_DQS_T11_ENABLE_DELAY_CHAIN, ANY, false},
        {"output register by its class", {blc_out_ff}, PIN_MODEL::ASMIO_OUT_FF, ANY, true},
        {"input register asked of an output register", {blc_out_ff}, PIN_MODEL::ASMIO_IN_FF, ANY, false},
        {"inverted, positive asked", {with(blc_pad, [](FANOUT& f) { f.inverted = true; })}, PIN_MODEL::ASMIO_PAD,
         POS, false},
        {"no fan-out at the port reaches no check", {other_port}, PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_HI, ANY,
         false},
        {"usage without a check", {blc_pad}, PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_HI, ANY, false,
         "unknown asmio usage"},
    };
    for (const CASE& k : cases)
        ask(SINGLE_OR_TWO, k);
}

namespace
{

// A routing graph from output (3, 0) of an atom.
class ROUTING
{
public:
    // The atom's output is connected to `sink` in the atom netlist as well, so it counts as
    // connected; `sink` itself gets no routing element. The atom's element takes id 1, below the
    // ids `node` hands out from 10 on.
    ROUTING()
    {
        atom = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
        sink = c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
        CDB_TEST_NETLIST_BUILDER::connect(atom, OUT, sink, IN);
        atom_out = rb.add_single_output(rb.add_node(1, CDB_RE_LOCAL_LINE_ENUM, atom), OUT);
    }
    // An element with a single output (`with_output` false: none).
    CDB_RE_NODE* node(int type, bool src_or_dest = false, bool with_output = true)
    {
        CDB_RE_NODE* n = rb.add_node(m_next_gid++, static_cast<CDB_RE_TYPE>(type));
        rb.set_src_or_dest(n, src_or_dest);
        if (with_output)
            m_outputs[n] = rb.add_single_output(n, connection_port_out(1));
        return n;
    }
    // `at` throws for an element made without an output, so such an element can only be the target
    // of an edge.
    void edge(CDB_RE_NODE* from, CDB_RE_NODE* to) { rb.connect(m_outputs.at(from), to, connection_port_in(1)); }
    void edge_from_atom(CDB_RE_NODE* to) { rb.connect(atom_out, to, connection_port_in(1)); }
    void build() { model = c.build(14); }
    void find(std::vector<CDB_RE_NODE*>& found, std::vector<CDB_RE_NODE*>& ends)
    {
        model->find_res_from_output(atom, OUT, 0, found, ends);
    }

    COMPILE c;
    CDB_TEST_RE_NETLIST_BUILDER rb;
    CDB_ATOM_NODE* atom = nullptr;
    CDB_ATOM_NODE* sink = nullptr;
    CDB_RE_OBJECT* atom_out = nullptr;
    std::unique_ptr<TEST_PIN_MODEL> model;

private:
    unsigned m_next_gid = 10;
    std::map<CDB_RE_NODE*, CDB_RE_OBJECT*> m_outputs;
};

}  // namespace

// Both lists are compared in full, order and repeats included. The elements of type 47 and 448 end
// a route and are not listed themselves; `found` gets the element before them, which is nullptr
// for the one hanging straight off the atom and `n4` for the other.
TEST(AsmioConnection, RoutingFromAnOutput)
{
    ROUTING r;
    CDB_RE_NODE* boundary_first = r.node(47);
    CDB_RE_NODE* skipped = r.node(12, true);
    CDB_RE_NODE* n3 = r.node(12);
    CDB_RE_NODE* dest = r.node(12, true);
    CDB_RE_NODE* n4 = r.node(12);
    CDB_RE_NODE* boundary = r.node(448);
    CDB_RE_NODE* dest2 = r.node(12, true);
    r.edge_from_atom(boundary_first);
    r.edge_from_atom(skipped);
    r.edge_from_atom(n3);
    r.edge(n3, dest);
    r.edge(n3, n4);
    r.edge(n3, n4);  // a second way to the same element
    r.edge(n4, boundary);
    r.edge(n4, dest2);
    r.build();

    CDB_RE_NODE* const mark = n3;
    // Starts with an entry already in place to show that the walk appends to the caller's list and
    // does not clear it.
    std::vector<CDB_RE_NODE*> found{mark};
    std::vector<CDB_RE_NODE*> ends;
    r.find(found, ends);
    // `n4` appears twice because two edges lead to it from `n3`: each way is reported and repeats
    // are kept.
    EXPECT_EQ(found, (std::vector<CDB_RE_NODE*>{mark, nullptr, n4, n4}));
    EXPECT_EQ(ends, (std::vector<CDB_RE_NODE*>{nullptr, n3, n3}));

    // An unconnected output adds nothing.
    std::vector<CDB_RE_NODE*> none_found;
    std::vector<CDB_RE_NODE*> none_ends;
    // Index 1 of the same port exists but is connected to nothing, unlike index 0.
    CDB_TEST_NETLIST_BUILDER::add_oterm(r.atom, OUT, 1);
    r.model->find_res_from_output(r.atom, OUT, 1, none_found, none_ends);
    EXPECT_TRUE(none_found.empty() && none_ends.empty());
}

TEST(AsmioConnection, RoutingLoopsAndBrokenElements)
{
    {
        // The route runs a, b, c and back to b, so the loop does not include the first element.
        // Meeting an element again along one route is the error; reaching it by two separate ways,
        // as in the test above, is not.
        ROUTING r;
        CDB_RE_NODE* a = r.node(12);
        CDB_RE_NODE* b = r.node(12);
        CDB_RE_NODE* c = r.node(12);
        r.edge_from_atom(a);
        r.edge(a, b);
        r.edge(b, c);
        r.edge(c, b);
        r.build();
        std::vector<CDB_RE_NODE*> found;
        std::vector<CDB_RE_NODE*> ends;
        EXPECT_FATAL_INTERNAL_ERROR_IN(r.find(found, ends), "routing loop in find_res_from_output", "ASMIO", CONNECTION_TEST_SOURCE);
    }
    {
        ROUTING r;
        CDB_RE_NODE* a = r.node(12);
        r.edge_from_atom(a);
        // The second element has no output at all, so the walk stops on its own check when it
        // tries to go on from there.
        r.edge(a, r.node(12, false, false));
        r.build();
        std::vector<CDB_RE_NODE*> found;
        std::vector<CDB_RE_NODE*> ends;
        EXPECT_FATAL_INTERNAL_ERROR_IN(r.find(found, ends), "re_oterm != 0", "ASMIO", CONNECTION_TEST_SOURCE);
    }
}

TEST(AsmioConnection, LongRoutingChain)
{
    // Far deeper than a walk on the call stack could go.
    ROUTING r;
    CDB_RE_NODE* previous = r.node(12);
    r.edge_from_atom(previous);
    constexpr int length = 200000;
    for (int i = 0; i < length; ++i)
    {
        CDB_RE_NODE* next = r.node(12);
        r.edge(previous, next);
        previous = next;
    }
    // `previous` is now the last of 200001 chained elements, and the type 47 element ends the
    // route behind it. Only that last element is expected in `found`; the ones passed on the way
    // are not collected.
    r.edge(previous, r.node(47));
    r.build();
    std::vector<CDB_RE_NODE*> found;
    std::vector<CDB_RE_NODE*> ends;
    r.find(found, ends);
    EXPECT_EQ(found, std::vector<CDB_RE_NODE*>{previous});
    EXPECT_TRUE(ends.empty());
}
