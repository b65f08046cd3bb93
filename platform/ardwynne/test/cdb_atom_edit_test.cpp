/*
 * Tests edits to atom netlists: LUT masks, fan-out lists, atom creation and deletion, cloned
 * inputs, polarity, pin direction and atom storage. The netlist tests build a small design with
 * CDB_TEST_NETLIST_BUILDER, edit it through its atoms, terms or the netlist, and read the state
 * back. Expected masks mostly come from table(), which derives the bits from a function, and
 * fan-outs are checked by expect_consistent(). Netlists are local to a test, but s_placed and the
 * location listener outlive the test that sets them.
 */
#include "cdb_atom_test.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(14);

// Lets the tests write ports as plain numbers, which do not convert to an enum implicitly.
DB_INPUT_PORT_TYPE in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
DB_OUTPUT_PORT_TYPE out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// The truth table of a mask written out as a function of the four inputs.
template <class F>
std::uint16_t table(F f)
{
    std::uint16_t bits = 0;
    for (unsigned i = 0; i < 16; ++i)
    {
        // Input 0 is the lowest bit of the row number. For a ? b : c, rows 3 and 7 (a and b set)
        // and rows 4 and 6 (a clear, c set) give 1, which is 0xD8; the unused fourth input repeats
        // it as 0xD8D8.
        if (f((i & 1) != 0, (i & 2) != 0, (i & 4) != 0, (i & 8) != 0))
            bits = static_cast<std::uint16_t>(bits | (1u << i));
    }
    return bits;
}

// Follows the links from term to term until null instead of reading get_fanouts(), so that the two
// views can be compared with each other.
std::vector<const CDB_ATOM_ITERM*> fanouts_by_walk(const CDB_ATOM_OTERM* oterm)
{
    std::vector<const CDB_ATOM_ITERM*> walked;
    for (const CDB_ATOM_ITERM* t = oterm->get_first_fanout(1); t != nullptr; t = t->get_next_fanout(1))
        walked.push_back(t);
    return walked;
}

// The list, the walk and every input's source agree.
void expect_consistent(const CDB_ATOM_OTERM* oterm, const std::vector<const CDB_ATOM_ITERM*>& expected)
{
    const std::vector<CDB_ATOM_ITERM*>& list = oterm->get_fanouts();
    // The copy turns the elements into const pointers, since vectors of different element types
    // cannot be compared. Order counts: {x, z} and {z, x} are different.
    EXPECT_EQ(std::vector<const CDB_ATOM_ITERM*>(list.begin(), list.end()), expected);
    EXPECT_EQ(fanouts_by_walk(oterm), expected);
    for (const CDB_ATOM_ITERM* t : expected)
        EXPECT_EQ(t->get_source(), oterm);
}

TEST(CdbLutmask, RemovingAndInvertingInputsKeepsTheFunction)
{
    const std::uint16_t mux = table([](bool a, bool b, bool c, bool) { return a ? b : c; });
    EXPECT_EQ(mux, 0xD8D8);
    // make_independent_of() holds an input at 1 and make_independent_of_bar() holds it at 0; both
    // then move the higher inputs down by one. Holding input 1 of the mux high gives a ? 1 : c,
    // which is a || c, and the old c is now input 1, hence a || b in that row.
    struct
    {
        const char* what;
        std::uint16_t start;
        void (CDB_LUTMASK::*op)(int);
        int input;
        std::uint16_t expected;
    } rows[] = {
        // input 0 held high: the old input 1 is now input 0
        {"mux, select high", mux, &CDB_LUTMASK::make_independent_of, 0,
         table([](bool a, bool, bool, bool) { return a; })},
        {"mux, select low", mux, &CDB_LUTMASK::make_independent_of_bar, 0,
         table([](bool, bool b, bool, bool) { return b; })},
        {"mux, input 1 high", mux, &CDB_LUTMASK::make_independent_of, 1,
         table([](bool a, bool b, bool, bool) { return a || b; })},
        {"and of four, input 3 low", table([](bool a, bool b, bool c, bool d) { return a && b && c && d; }),
         &CDB_LUTMASK::make_independent_of_bar, 3, 0x0000},
        {"and of four, input 2 high", table([](bool a, bool b, bool c, bool d) { return a && b && c && d; }),
         &CDB_LUTMASK::make_independent_of, 2, table([](bool a, bool b, bool c, bool) { return a && b && c; })},
        {"invert input 0 of NOT", 0x5555, &CDB_LUTMASK::invert_input, 0, 0xAAAA},
        {"invert input 2 of mux", mux, &CDB_LUTMASK::invert_input, 2,
         table([](bool a, bool b, bool c, bool) { return a ? b : !c; })},
    };
    for (const auto& row : rows)
    {
        CDB_LUTMASK mask(row.start);
        (mask.*row.op)(row.input);
        EXPECT_EQ(mask.get_bits(), row.expected) << row.what;
    }

    // Three removals of input 0 leave the mask of the last input alone (the multiplexer of a
    // register whose sload, sdata and data are tied high, high and low).
    CDB_LUTMASK all_tied(mux);
    // Step by step: a ? b : c with a = 1 leaves b as input 0, then b = 1 leaves the constant
    // 0xFFFF, and fixing one more input of a constant changes nothing.
    all_tied.make_independent_of(0);
    all_tied.make_independent_of(0);
    all_tied.make_independent_of_bar(0);
    EXPECT_EQ(all_tied.get_bits(), 0xFFFF);
    EXPECT_FALSE(all_tied.depends_on(0));
    EXPECT_TRUE(CDB_LUTMASK(mux).depends_on(2));
    EXPECT_FALSE(CDB_LUTMASK(mux).depends_on(3));
}

TEST(CdbLutmask, SetValueRepeatsAMaskOfFewerInputsAndReadsNoHigherBits)
{
    // A mask of n inputs has 2^n bits that count, and they are repeated until 16 are filled. With
    // n = 2, 0x6 is copied four times into 0x6666; with n = 0 a single bit fills the mask. The
    // first row uses all 16 bits and drops the ones above.
    const struct
    {
        int num_inputs;
        std::uint64_t value;
        std::uint64_t expected;
    } rows[] = {
        {CDB_LUTMASK::max_num_inputs, 0xFFFFFFFF0000D8D8ull, 0xD8D8},
        {2, 0x6, 0x6666},  // exclusive or of inputs 0 and 1
        {1, 0x2, 0xAAAA},
        {0, 0x1, 0xFFFF},
    };
    for (const auto& row : rows)
    {
        CDB_LUTMASK mask;
        mask.set_value(row.num_inputs, row.value);
        EXPECT_EQ(mask.get_value(), row.expected) << row.num_inputs;
    }
}

TEST(CdbAtomHulmLcellComb, InvertedInputsFoldIntoTheMasksOfEveryOutput)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    auto* lut = dynamic_cast<CDB_ATOM_HULM_LCELL_COMB*>(b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut"));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->cast_to_hulm_lcell_comb(), lut);
    // Ports 12 and 14 line up with mask inputs 0 and 2, as the expected tables below show.
    CDB_ATOM_ITERM* a = CDB_TEST_NETLIST_BUILDER::add_iterm(lut, in(12));
    CDB_ATOM_ITERM* c = CDB_TEST_NETLIST_BUILDER::add_iterm(lut, in(14));
    CDB_ATOM_ITERM* other = CDB_TEST_NETLIST_BUILDER::add_iterm(lut, in(7));
    CDB_ATOM_OTERM* sum = CDB_TEST_NETLIST_BUILDER::add_oterm(lut, out(9));
    a->set_inverted(true);
    c->set_inverted(true);
    other->set_inverted(true);
    const std::uint16_t mux = 0xD8D8;
    // 0x8888 is a && b. Passing false to set_sum_lutmask() leaves this mask at output 4 alone;
    // passing true, further down, replaces it as well.
    lut->set_lutmask(CDB_LUTMASK(0x8888), out(4));
    lut->set_sum_lutmask(CDB_LUTMASK(mux), false);
    EXPECT_EQ(lut->get_lutmask_at_oterm(sum).get_bits(), mux);
    EXPECT_EQ(lut->get_lutmask(out(4)).get_bits(), 0x8888);

    // The inversion moves from the terms into the masks, so 0x8888 (a && b) becomes 0x4444 (!a &&
    // b). The flags must be cleared along with it, or the inversion would count twice. The second
    // call below finds nothing left to fold and returns false.
    EXPECT_TRUE(lut->process_inverted_lut_inputs());
    EXPECT_FALSE(a->is_inverted());
    EXPECT_FALSE(c->is_inverted());
    EXPECT_TRUE(other->is_inverted());  // no LUT input
    EXPECT_EQ(lut->get_lutmask_at_oterm(sum).get_bits(), table([](bool a0, bool b0, bool c0, bool) {
                  return !a0 ? b0 : !c0;
              }));
    EXPECT_EQ(lut->get_lutmask(out(4)).get_bits(), table([](bool a0, bool b0, bool, bool) { return !a0 && b0; }));
    EXPECT_FALSE(lut->process_inverted_lut_inputs());

    lut->set_sum_lutmask(CDB_LUTMASK(0x5555), true);
    EXPECT_EQ(lut->get_lutmask(out(4)).get_bits(), 0x5555);
    CDB_TEST_NETLIST_BUILDER elsewhere(FAMILY);
    CDB_ATOM_NODE* ff = elsewhere.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff");
    EXPECT_EQ(ff->cast_to_hulm_lcell_comb(), nullptr);
    // An output that belongs to another atom reads as mask 0.
    EXPECT_EQ(lut->get_lutmask_at_oterm(CDB_TEST_NETLIST_BUILDER::add_oterm(ff, out(9))).get_bits(), 0);
}

// src.out -> x.12, y.12, z.12; other.out -> w.12
struct FANOUT_FIXTURE
{
    // Members are initialised in the order they are declared, so the builder has to come before
    // the atoms and the atoms before their outputs. The same order gives src id 0, other id 1 and
    // the sinks ids 2 to 5.
    CDB_TEST_NETLIST_BUILDER b{FAMILY};
    CDB_ATOM_NODE* src = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "src");
    CDB_ATOM_NODE* other = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "other");
    CDB_ATOM_OTERM* src_out = CDB_TEST_NETLIST_BUILDER::add_oterm(src, out(10));
    CDB_ATOM_OTERM* other_out = CDB_TEST_NETLIST_BUILDER::add_oterm(other, out(10));
    std::vector<CDB_ATOM_ITERM*> sinks;

    FANOUT_FIXTURE()
    {
        for (const char* name : {"x", "y", "z", "w"})
        {
            CDB_ATOM_NODE* sink = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, name);
            sinks.push_back(CDB_TEST_NETLIST_BUILDER::add_iterm(sink, in(12)));
        }
        for (int i = 0; i < 3; ++i)
            src_out->insert_fanout(sinks[static_cast<size_t>(i)]);
        other_out->insert_fanout(sinks[3]);
    }
};

TEST(CdbAtomEdit, ConnectingTyingAndDisconnectingKeepFanOutsConsistent)
{
    FANOUT_FIXTURE f;
    CDB_ATOM_ITERM* x = f.sinks[0];
    CDB_ATOM_ITERM* y = f.sinks[1];
    CDB_ATOM_ITERM* z = f.sinks[2];
    CDB_ATOM_ITERM* w = f.sinks[3];
    expect_consistent(f.src_out, {x, y, z});
    EXPECT_EQ(f.src->get_number_of_fanout(), 3);

    // Moving the middle fan-out to another source.
    f.other_out->insert_fanout(y);
    // Taking y out closes the gap: z moves from position 2 to position 1, and the walk has to
    // follow. y joins the other list behind w.
    expect_consistent(f.src_out, {x, z});
    expect_consistent(f.other_out, {w, y});

    // A tie leaves the source; connecting again leaves the tie.
    x->set_vcc();
    EXPECT_TRUE(x->is_vcc());
    EXPECT_TRUE(x->is_connected());
    EXPECT_TRUE(x->is_logical_vcc());
    // The logical level combines the tie with the inversion: an inverted VCC is no longer a
    // logical one, while an inverted GND is.
    x->set_inverted(true);
    EXPECT_FALSE(x->is_logical_vcc());
    x->set_gnd();
    EXPECT_TRUE(x->is_logical_vcc());
    expect_consistent(f.src_out, {z});
    f.src_out->insert_fanout(x);
    EXPECT_FALSE(x->is_vcc_or_gnd());
    // x was first in this list before the tie; a new connection is appended, so it now comes after
    // z.
    expect_consistent(f.src_out, {z, x});
    EXPECT_EQ(f.src->get_number_of_fanout(), 2);
    EXPECT_TRUE(f.src_out->has_fanout());

    w->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
    EXPECT_FALSE(w->is_connected());
    EXPECT_EQ(w->get_source(), nullptr);
    EXPECT_EQ(w->get_next_fanout(), nullptr);
    expect_consistent(f.other_out, {y});

    // Connecting across netlists is a broken invariant.
    CDB_TEST_NETLIST_BUILDER elsewhere(FAMILY);
    CDB_ATOM_ITERM* foreign =
        CDB_TEST_NETLIST_BUILDER::add_iterm(elsewhere.add_atom(CDB_ATOM_HULM_FF_ENUM, "f"), in(20));
    // A link between netlists would leave a dangling pointer once one of them is destroyed, so
    // insert_fanout() stops unless both nodes are in the same, non-null netlist.
    EXPECT_FATAL_INTERNAL_ERROR(
        f.src_out->insert_fanout(foreign),
        "iterm->m_node->get_netlist() == m_node->get_netlist() && m_node->get_netlist() != nullptr", "ARDWYNNE");
}

TEST(CdbAtomEdit, DeletingAnAtomDisconnectsItAndItsIdIsNeverGivenAgain)
{
    FANOUT_FIXTURE f;
    CDB_ATOM_NETLIST* netlist = f.b.get_netlist();
    // The source also reads a sink of its own: src.20 <- other.out.
    CDB_ATOM_ITERM* src_in = f.src->create_iterm_if_necessary(in(20));
    f.other_out->insert_fanout(src_in);
    // Read before the deletion, since f.src must not be used after delete_node().
    const int src_id = f.src->get_id();
    const int max_before = netlist->get_max_atom_id();

    netlist->delete_node(f.src);
    EXPECT_EQ(netlist->get_atom_node(src_id), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(f.sinks[static_cast<size_t>(i)]->is_connected());
    expect_consistent(f.other_out, {f.sinks[3]});

    CDB_ATOM_NODE* added = netlist->add_node(CDB_ATOM_FACTORY::create_node(488, false), false);
    // The largest id so far was 5, so the new atom gets 6 and not the freed 0. An id remembered
    // from before the deletion cannot come to mean another atom.
    EXPECT_EQ(added->get_id(), max_before + 1);
    EXPECT_EQ(netlist->get_max_atom_id(), max_before + 1);
    std::vector<int> walked;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it)
        walked.push_back((*it)->get_id());
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(CdbAtomEdit, NewAtomsTakeTheirInfoTermsAndNames)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    CDB_ATOM_NODE* first = b.add_atom(CDB_ATOM_HULM_FF_ENUM, "top|first");
    // This counter goes up by one for each of the five nodes made below, although none of them
    // joins a netlist and their own ids stay -1.
    const unsigned next_id = CDB_ATOM_NODE::s_next_id;

    struct
    {
        int type;
        bool has_class;
    } made[] = {{488, true}, {489, true}, {2, true}, {3, true}, {5, false}};
    for (const auto& row : made)
    {
        std::unique_ptr<CDB_ATOM_NODE> atom(CDB_ATOM_FACTORY::create_node(row.type, true));
        ASSERT_NE(atom, nullptr);
        EXPECT_EQ(atom->get_atom_type(), row.type);
        EXPECT_EQ(atom->get_id(), -1);
        EXPECT_TRUE(atom->is_synthesized());
        // typeid on a reference to a polymorphic class gives the type of the object itself, which
        // shows whether the factory made a derived class. Type 5 is expected to be a plain
        // CDB_ATOM_NODE.
        const CDB_ATOM_NODE& made = *atom;
        EXPECT_EQ(typeid(made) != typeid(CDB_ATOM_NODE), row.has_class) << row.type;
    }
    EXPECT_EQ(CDB_ATOM_NODE::s_next_id, next_id + 5);
    // An out-of-range type, at either end, gives null instead of a failed assertion, so callers of
    // the factory have to check.
    EXPECT_EQ(CDB_ATOM_FACTORY::create_node(CDB_ATOM_TYPE_MAX, false), nullptr);
    EXPECT_EQ(CDB_ATOM_FACTORY::create_node(-1, false), nullptr);

    // This node starts without its info. Naming it fails until create_atom_info() has run, and
    // that may run only once per atom.
    auto* adc = b.get_netlist()->add_node(CDB_ATOM_FACTORY::create_node(489, false), false);
    EXPECT_TRUE(adc->is_adcblock());
    EXPECT_EQ(adc->get_netlist(), b.get_netlist());
    EXPECT_FATAL_INTERNAL_ERROR(adc->set_instance_name(HDB_INSTANCE_NAME("adc")), "m_has_info", "ARDWYNNE");
    adc->create_atom_info();
    EXPECT_FATAL_INTERNAL_ERROR(adc->create_atom_info(), "!m_has_info", "ARDWYNNE");
    adc->set_instance_name(HDB_INSTANCE_NAME("~adc~"));
    adc->set_hierarchy(first->get_hierarchy());
    // Only the pointer value is compared, so an invented address will do.
    auto* chip = reinterpret_cast<CDB_CHIP_DB_ENTRY*>(0x2000);
    EXPECT_EQ(adc->get_chip_db_entry(), nullptr);
    adc->set_chip_db_entry(chip);
    EXPECT_EQ(adc->get_chip_db_entry(), chip);
    // adc received its netlist and id from the first add_node(), so adding it again breaks the
    // precondition.
    EXPECT_FATAL_INTERNAL_ERROR(b.get_netlist()->add_node(adc, false),
                                "atom != nullptr && atom->m_netlist == nullptr && atom->m_id == -1", "ARDWYNNE");

    // Unordered fan-ins take the next literal index; the named output names the atom.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(adc->create_unordered_fanin(in(3626))->get_literal_index(), i);
    // The three inputs above hold literals 0, 1 and 2 at positions 0 to 2, so vref is the fourth
    // input, at position 3. Asking for the same port again returns the same term.
    CDB_ATOM_ITERM* vref = adc->create_iterm_if_necessary(in(3625));
    EXPECT_EQ(adc->create_iterm_if_necessary(in(3625)), vref);
    EXPECT_EQ(adc->get_input_count(), 4);
    EXPECT_EQ(adc->get_input_term(3), vref);
    EXPECT_EQ(adc->get_input_term(4), nullptr);
    CDB_ATOM_OTERM* unnamed = adc->create_oterm_if_necessary(out(1));
    CDB_ATOM_OTERM* named = adc->create_oterm_if_necessary(out(4800));
    // While no output has a name, the first is preferred and its path falls back to the atom's.
    // Naming the second makes that one preferred, and the first keeps the fallback.
    EXPECT_EQ(adc->get_preferred_oterm(), unnamed);
    EXPECT_EQ(unnamed->get_string_hpath(), "~adc~");
    named->set_instance_name(HDB_INSTANCE_NAME("~adc~|dout"));
    EXPECT_EQ(adc->get_preferred_oterm(), named);
    EXPECT_EQ(adc->get_preferred_oterm()->get_string_hpath(), "~adc~|dout");
    EXPECT_EQ(unnamed->get_instance_name().get_hierarchy_path(), "~adc~");

    // 3626 with literal index 0 exists.
    EXPECT_FATAL_INTERNAL_ERROR(vref->set_port_type(in(3626)), "m_node->get_input_term_by_type(port, m_literal) == nullptr",
                                "ARDWYNNE");
    adc->set_bit(41);
    EXPECT_TRUE(adc->test_bit(41));
    EXPECT_TRUE(adc->bit_is_legal(41));
    // Legality is recorded apart from the bit's value, so a bit that is set can still be illegal.
    CDB_TEST_NETLIST_BUILDER::set_bit_illegal(adc, 41);
    EXPECT_FALSE(adc->bit_is_legal(41));
    EXPECT_FALSE(adc->bit_is_legal(CDB_ATOM_BITS_MAX));
}

TEST(CdbAtomEdit, AClonedInputTakesWhatItsSourceSaysButKeepsItsPortAndConnection)
{
    FANOUT_FIXTURE f;
    CDB_ATOM_ITERM* s = f.sinks[0];
    CDB_TEST_NETLIST_BUILDER::set_usage(s, in(33));
    s->set_inverted(true);
    s->set_global(2);
    s->set_delay_chain_index(8, 3);
    s->set_connected_to_delay_chain(8, true);
    CDB_ATOM_ITERM* d = f.sinks[3];

    // Usage, inversion, flags and delay chain data come over from s. The connection does not: s is
    // fed by src and d stays with other.
    d->initialize_clone(*s);
    EXPECT_TRUE(d->is_used_as(in(33)));
    EXPECT_TRUE(d->is_inverted());
    EXPECT_EQ(d->get_flags() & CDB_ATOM_ITERM_GLOBAL_CLOCK_MASK, 2u);
    EXPECT_EQ(d->get_delay_chain_index(8), 3);
    EXPECT_TRUE(d->is_connected_to_delay_chain(8));
    EXPECT_EQ(d->get_port_type(), in(12));
    EXPECT_EQ(d->get_source(), f.other_out);

    d->clear_usages();
    EXPECT_FALSE(d->has_usage());
    // With the usage cleared, even the end value of the enum does not match as a usage.
    EXPECT_FALSE(d->is_used_as(DB_MAX_INPUT_PORT_TYPE));
    d->set_usage(in(13));
    // Lookup by port type has to follow the change, so d is found under 13 from here on.
    d->set_port_type(in(13));
    EXPECT_EQ(d->get_my_node()->get_input_term_by_type(in(13)), d);
    // The clone holds its own copy of the delay chain state, so clearing it in d leaves s as it
    // was. A chain index that was not set reads as -1.
    d->set_connected_to_delay_chain(8, false);
    EXPECT_FALSE(d->is_connected_to_delay_chain(8));
    EXPECT_TRUE(s->is_connected_to_delay_chain(8));
    EXPECT_EQ(d->get_delay_chain_index(5), -1);
}

// note_placed() is a plain function and cannot capture a test's locals, so it leaves the atom here
// for the test to read.
CDB_ATOM_NODE* s_placed = nullptr;
void note_placed(CDB_ATOM_NODE* atom) { s_placed = atom; }

TEST(CdbAtomHulmFf, PolarityPerImplementationAndTheLocationListener)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    auto* ff = dynamic_cast<CDB_ATOM_HULM_FF*>(b.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff"));
    auto* mult = dynamic_cast<CDB_ATOM_HULM_MAC_MULT*>(b.add_atom(CDB_ATOM_HULM_MAC_MULT_ENUM, "mult"));
    ASSERT_NE(ff, nullptr);
    ASSERT_NE(mult, nullptr);
    const auto lab = static_cast<DEV_PHYS_IMPL_ENUM>(392);
    const auto io = static_cast<DEV_PHYS_IMPL_ENUM>(400);
    // Port 6 is active low in general but active high in the lab implementation. The specific
    // entry wins for lab, io falls back to the general one, and port 7, with neither, reads as
    // active high.
    CDB_TEST_NETLIST_BUILDER::set_active_high(ff, in(6), false);
    CDB_TEST_NETLIST_BUILDER::set_port_active_high_in(ff, in(6), lab, true);
    CDB_TEST_NETLIST_BUILDER::set_active_high(mult, in(6), false);
    EXPECT_TRUE(ff->port_is_active_high(in(6), lab));
    EXPECT_FALSE(ff->port_is_active_high(in(6), io));
    EXPECT_TRUE(ff->port_is_active_high(in(7), io));
    EXPECT_FALSE(mult->port_is_active_high(in(6)));
    EXPECT_TRUE(mult->is_mac_mult());
    EXPECT_TRUE(ff->is_modal());

    CDB_ATOM_HULM_FF::set_location_listener(note_placed);
    // The listener hears about flip-flops only: placing the multiplier leaves s_placed null, and
    // placing ff sets it.
    mult->set_location(5, static_cast<DEV_ELEMENT_ENUM>(604));
    EXPECT_EQ(s_placed, nullptr);
    ff->set_location(7, static_cast<DEV_ELEMENT_ENUM>(604));
    EXPECT_EQ(s_placed, ff);
    EXPECT_EQ(ff->get_location_index(), 7);
    // The listener is set for the class and not for one atom, so left in place it would still be
    // called in later tests.
    CDB_ATOM_HULM_FF::set_location_listener(nullptr);
}

TEST(CdbAtomEdit, APinsDirectionFollowsItsConnections)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    CDB_ATOM_NODE* pad = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pin");
    CDB_ATOM_NODE* ibuf = b.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, "ibuf");
    CDB_ATOM_NODE* obuf = b.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "obuf");
    EXPECT_TRUE(pad->is_pin());
    EXPECT_FALSE(pad->is_input());
    EXPECT_FALSE(pad->is_output());
    // The pad has no terms yet; connect() creates them. Driving something from its output makes it
    // an input pin, and once its own input is driven too it counts as bidirectional and no longer
    // as just an input.
    CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(10));
    EXPECT_TRUE(pad->is_input());
    EXPECT_FALSE(pad->is_bidir());
    CDB_TEST_NETLIST_BUILDER::connect(obuf, out(116), pad, in(10));
    EXPECT_TRUE(pad->is_bidir());
    EXPECT_FALSE(ibuf->is_input());  // not a pin
}

}  // namespace

// The netlist keeps the atoms it makes, and their terms, in storage of its own; atoms added to
// it come from the heap.  Both kinds, of classes of every size, edited and deleted, must read
// back as built and be freed alike (a stored atom freed as a heap one, or the reverse, ends the
// process; the sanitized build also sees a leak).
TEST(CdbAtomEdit, AtomsTheNetlistMakesAndAtomsAddedToItLiveAndDieAlike)
{
    constexpr int COUNT = 3000;  // far more than one slab of storage
    // A plain class, classes with members of their own, a type without a class.
    const CDB_ATOM_TYPE types[] = {CDB_ATOM_HULM_FF_ENUM, CDB_ATOM_HULM_LCELL_COMB_ENUM,
                                   static_cast<CDB_ATOM_TYPE>(488), static_cast<CDB_ATOM_TYPE>(5)};
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    CDB_TEST_NETLIST_BUILDER inner(FAMILY);
    // The inner atom has to be added before add_black_box() below, which takes the netlist away
    // from inner.
    CDB_ATOM_NODE* inner_atom = inner.add_atom(CDB_ATOM_HULM_FF_ENUM, "box|ff");
    CDB_TEST_NETLIST_BUILDER::add_oterm(inner_atom, out(10));
    CDB_ATOM_NETLIST* netlist = b.get_netlist();
    std::vector<CDB_ATOM_NODE*> atoms;
    for (int i = 0; i < COUNT; ++i)
    {
        // The atoms form a chain: port 12 of atom i is fed by port 10 of atom i - 1. Atom 0 has no
        // such input, which is why the checking loop starts at 1.
        CDB_ATOM_NODE* atom = b.add_atom(types[i % 4], "top|a_" + std::to_string(i));
        if (!atoms.empty())
            CDB_TEST_NETLIST_BUILDER::connect(atoms.back(), out(10), atom, in(12));
        atoms.push_back(atom);
    }
    CDB_ATOM_NODE* box = b.add_black_box(static_cast<CDB_ATOM_TYPE>(50), "box", inner);
    // The fitter's edits: atoms of its own that read the built ones, a term added to a built
    // atom, built and added atoms deleted.
    for (int i = 0; i < 40; ++i)
    {
        // The box is not stored in atoms, so added atom i ends up at index COUNT + i, and it reads
        // built atom 7 * i.
        CDB_ATOM_NODE* added = netlist->add_node(CDB_ATOM_FACTORY::create_node(types[i % 4], true), false);
        atoms[static_cast<size_t>(7 * i)]->create_oterm_if_necessary(out(20))->insert_fanout(
            added->create_iterm_if_necessary(in(3)));
        atoms.push_back(added);
    }
    CDB_ATOM_ITERM* late = atoms[10]->create_iterm_if_necessary(in(40));
    // Atom 11 already drives atom 12 from port 10, so the existing output is reused and gains a
    // second fan-out.
    atoms[11]->create_oterm_if_necessary(out(10))->insert_fanout(late);
    // 500 is an atom the netlist made and COUNT + 3 one that was added, so both ways of freeing
    // are used. The slots are set to null because the pointers are dead and the loop below tests
    // for that.
    for (const size_t deleted : {size_t{500}, size_t{COUNT + 3}})
    {
        netlist->delete_node(atoms[deleted]);
        atoms[deleted] = nullptr;
    }

    int walked = 0;
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
        ++walked;
    // 3000 + 1 + 1 + 40 - 2 = 3040. Starting the walk with 1 makes it enter the box's child
    // netlist.
    EXPECT_EQ(walked, COUNT + 1 + 1 + 40 - 2);  // with the box and the atom below it
    EXPECT_EQ(box->get_child_netlist()->get_atom_node(0), inner_atom);
    for (int i = 1; i < COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const CDB_ATOM_NODE* atom = atoms[static_cast<size_t>(i)];
        if (atom == nullptr)
            continue;
        EXPECT_EQ(netlist->get_atom_node(atom->get_id()), atom);
        EXPECT_EQ(atom->get_atom_type(), types[i % 4]);
        EXPECT_EQ(atom->get_string_hpath(), "top|a_" + std::to_string(i));
        const CDB_ATOM_ITERM* data = atom->get_input_term_by_type(in(12));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->get_my_node(), atom);
        const CDB_ATOM_NODE* before = atoms[static_cast<size_t>(i - 1)];
        // Atom 501 lost its source when atom 500 was deleted. Its slot in atoms is null too, so
        // the comparison holds there as well as for the links that remain.
        EXPECT_EQ(data->get_source() == nullptr ? nullptr : data->get_source()->get_my_node(), before);
    }
    EXPECT_EQ(late->get_source()->get_my_node(), atoms[11]);
    // This atom was added with i = 5, so its source is atom 7 * 5 = 35.
    EXPECT_EQ(atoms[COUNT + 5]->get_input_term_by_type(in(3))->get_source()->get_my_node(), atoms[35]);
}
