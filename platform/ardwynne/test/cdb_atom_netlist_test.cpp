/*
 * Builds small atom netlists with CDB_TEST_NETLIST_BUILDER and checks what the netlist, its atoms
 * and their terms answer about them. Atoms and black boxes are added through a builder object,
 * while terms, connections, bits and polarity are set through its static functions on an atom or
 * term already added. A test makes its own builders, so no netlist is carried from one test to the
 * next. Many expectations rest on the order of addition: get_atom_node(n) is expected to be the
 * atom added n-th from 0, so an atom or table row inserted in the middle shifts the later lookups.
 */
#include "cdb_atom_test.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

const DEV_FAMILY_ENUM NETLIST_FAMILY = static_cast<DEV_FAMILY_ENUM>(12);

// The traversal mode goes only to begin_node_list; the one end_node_list() closes both kinds of
// walk. Names are kept in visiting order, so a comparison with the result checks the order as well
// as the set of atoms.
std::vector<std::string> walk(const CDB_ATOM_NETLIST& netlist, int traversal)
{
    std::vector<std::string> names;
    for (auto it = netlist.begin_node_list(traversal); it != netlist.end_node_list(); ++it)
        names.push_back((*it)->get_instance_name().get_hierarchy_path());
    return names;
}

// top: a, box1 [ b, box2 [ c ], empty box3 [ ], d ], e
TEST(CdbAtomNetlist, WalkDescendsDepthFirstIntoBlackBoxesOnlyWithTraversalOne)
{
    // The netlists are filled from the inside out, because add_black_box takes the builder of the
    // contents: inner and empty go into middle, then middle into top.
    CDB_TEST_NETLIST_BUILDER inner(NETLIST_FAMILY);
    inner.add_atom(CDB_ATOM_HULM_FF_ENUM, "c");
    CDB_TEST_NETLIST_BUILDER empty(NETLIST_FAMILY);
    CDB_TEST_NETLIST_BUILDER middle(NETLIST_FAMILY);
    middle.add_atom(CDB_ATOM_HULM_FF_ENUM, "b");
    middle.add_black_box(static_cast<CDB_ATOM_TYPE>(50), "box2", inner);
    middle.add_black_box(static_cast<CDB_ATOM_TYPE>(50), "box3", empty);
    middle.add_atom(CDB_ATOM_HULM_FF_ENUM, "d");
    CDB_TEST_NETLIST_BUILDER top(NETLIST_FAMILY);
    top.add_atom(CDB_ATOM_HULM_FF_ENUM, "a");
    top.add_black_box(static_cast<CDB_ATOM_TYPE>(50), "box1", middle);
    top.add_atom(CDB_ATOM_HULM_FF_ENUM, "e");

    // A box is listed before its contents, and the walk then resumes in the parent: after c it
    // climbs out of box2 to box3, which adds only its own name, then takes d and climbs again to
    // e.
    EXPECT_EQ(walk(*top.get_netlist(), 1),
              (std::vector<std::string>{"a", "box1", "b", "box2", "c", "box3", "d", "e"}));
    // Traversal 0 stays in the top netlist: box1 is listed as an atom and its contents are
    // skipped.
    EXPECT_EQ(walk(*top.get_netlist(), 0), (std::vector<std::string>{"a", "box1", "e"}));

    // The nested atoms know their netlist, and the chip entry is the top netlist's.
    const CDB_ATOM_NODE* box2 = top.get_netlist()->get_atom_node(1)->get_child_netlist()->get_atom_node(1);
    // box2 was reached as index 1 of top (box1, after a) and then index 1 of that box's netlist
    // (after b); c is the only atom inside it.
    const CDB_ATOM_NODE* c = box2->get_child_netlist()->get_atom_node(0);
    EXPECT_EQ(c->get_netlist()->get_parent_atom(), box2);
    // The test only compares this pointer, so a made-up address is enough.
    auto* chip = reinterpret_cast<CDB_CHIP_DB_ENTRY*>(0x1000);
    // Set on top alone and after the nesting is complete, the entry must still be answered by the
    // netlist of c, two levels down.
    top.set_chip_db_entry(chip);
    EXPECT_EQ(c->get_netlist()->get_chip_db_entry(), chip);
}

TEST(CdbAtomNetlist, EmptyNetlistWalkIsAtItsEnd)
{
    CDB_TEST_NETLIST_BUILDER top(NETLIST_FAMILY);
    // Even with the descending mode, begin equals end at once, so a loop like the one in walk()
    // never dereferences the iterator.
    EXPECT_TRUE(top.get_netlist()->begin_node_list(1) == top.get_netlist()->end_node_list());
}

TEST(CdbAtomNetlist, KindsComeFromTheTypeAndTheBuilder)
{
    struct ROW
    {
        CDB_ATOM_TYPE type;
        CDB_ATOM_KIND added;  // CDB_ATOM_KIND_MAX: none
        // The complete set of kinds, in no particular order: the loop over k fails on a kind that
        // is missing and also on one that is there but not listed.
        std::vector<CDB_ATOM_KIND> expected;
    };
    // A row adds one atom, so the row number is the atom's index. The checks after the loop use
    // rows 0, 8 and 9; add new rows at the end or adjust those indexes.
    const ROW rows[] = {
        {CDB_ATOM_HULM_IO_PAD_ENUM, CDB_ATOM_KIND_MAX, {CDB_ATOM_KIND_IO_PAD}},
        {CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM, CDB_ATOM_KIND_MAX, {CDB_ATOM_KIND_PLL, CDB_ATOM_KIND_FRACTIONAL_PLL}},
        {CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, CDB_ATOM_KIND_MAX, {CDB_ATOM_KIND_PHY_CLKBUF, CDB_ATOM_KIND_CLKBUF}},
        {CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM, CDB_ATOM_KIND_MAX, {CDB_ATOM_KIND_DQS_DELAY_CHAIN}},
        {CDB_ATOM_HULM_FF_ENUM, CDB_ATOM_KIND_IO_REG, {CDB_ATOM_KIND_FF, CDB_ATOM_KIND_IO_REG}},
        {static_cast<CDB_ATOM_TYPE>(396), CDB_ATOM_KIND_IO_REG, {CDB_ATOM_KIND_IO_REG}},
        {static_cast<CDB_ATOM_TYPE>(5), CDB_ATOM_KIND_VFIFO, {CDB_ATOM_KIND_VFIFO}},
        {static_cast<CDB_ATOM_TYPE>(6), CDB_ATOM_KIND_MAX, {}},
        {static_cast<CDB_ATOM_TYPE>(7), CDB_ATOM_KIND_TERMINATION_S2P_LOGIC, {CDB_ATOM_KIND_TERMINATION_S2P_LOGIC}},
        {static_cast<CDB_ATOM_TYPE>(8), CDB_ATOM_KIND_DQS_CONFIG, {CDB_ATOM_KIND_DQS_CONFIG}},
    };
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(cdb_get_atom_type_debug_string(row.type));
        CDB_ATOM_NODE* atom = builder.add_atom(row.type);
        if (row.added != CDB_ATOM_KIND_MAX)
            CDB_TEST_NETLIST_BUILDER::add_kind(atom, row.added);
        for (int k = 0; k < CDB_ATOM_KIND_MAX; ++k)
        {
            const bool expected =
                std::find(row.expected.begin(), row.expected.end(), static_cast<CDB_ATOM_KIND>(k)) != row.expected.end();
            EXPECT_EQ(atom->has_kind(static_cast<CDB_ATOM_KIND>(k)), expected) << "kind " << k;
        }
        EXPECT_EQ(atom->get_atom_type(), row.type);
        EXPECT_EQ(atom->get_device_family(), NETLIST_FAMILY);
    }
    // The named predicates read the same bits.
    CDB_ATOM_NODE* pad = builder.get_netlist()->get_atom_node(0);
    // Row 0 lists only CDB_ATOM_KIND_IO_PAD, and is_io_pin() must be true for such an atom too.
    EXPECT_TRUE(pad->is_io_pad() && pad->is_io_pin() && !pad->is_io_obuf() && !pad->is_ff());
    // A kind outside the range answers false instead of failing, both below it (-1) and at its end
    // (CDB_ATOM_KIND_MAX, checked last).
    EXPECT_FALSE(pad->has_kind(static_cast<CDB_ATOM_KIND>(-1)));
    CDB_ATOM_NODE* s2p = builder.get_netlist()->get_atom_node(8);
    EXPECT_TRUE(s2p->is_termination_s2p_logic() && !s2p->is_termination() && !s2p->is_dqs_config());
    EXPECT_TRUE(builder.get_netlist()->get_atom_node(9)->is_dqs_config());
    EXPECT_FALSE(pad->has_kind(CDB_ATOM_KIND_MAX));
}

TEST(CdbAtomNetlist, BitsAndPlacement)
{
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    CDB_ATOM_NODE* atom = builder.add_atom(CDB_ATOM_HULM_PLL_ENUM, "pll|inst");
    // An atom without a placement answers -1, which keeps it apart from location 0.
    EXPECT_EQ(atom->get_location_index(), -1);
    CDB_TEST_NETLIST_BUILDER::set_bit(atom, 20);
    CDB_TEST_NETLIST_BUILDER::set_bit(atom, 45);
    // Bit 45 is set and then cleared, so its row below tests the clearing, while bit 20 must
    // survive it.
    CDB_TEST_NETLIST_BUILDER::set_bit(atom, 45, false);
    // Bits 18 and 0 were never set. The last three rows are out of range, where test_bit answers
    // false, although set_bit treats 4096 as a fatal error.
    const struct
    {
        int bit;
        bool set;
    } rows[] = {{20, true}, {45, false}, {18, false}, {0, false}, {-1, false}, {4096, false}, {1 << 30, false}};
    for (const auto& row : rows)
        EXPECT_EQ(atom->test_bit(row.bit), row.set) << row.bit;
    CDB_TEST_NETLIST_BUILDER::set_location(atom, 1234, static_cast<DEV_ELEMENT_ENUM>(282));
    EXPECT_EQ(atom->get_location_index(), 1234);
    EXPECT_EQ(atom->get_location_element(), static_cast<DEV_ELEMENT_ENUM>(282));
    EXPECT_EQ(atom->get_short_index(), 0);
    // The quoted condition must match the wording of the builder's own check, and 4096 must stay
    // above MAX_BIT for the error to occur.
    EXPECT_FATAL_INTERNAL_ERROR(CDB_TEST_NETLIST_BUILDER::set_bit(atom, 4096),
                                "atom != nullptr && bit >= 0 && bit <= MAX_BIT", "ARDWYNNE");
}

TEST(CdbAtomNetlist, FanOutsKeepConnectionOrderAndTermsAnswerTheirQueries)
{
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    CDB_ATOM_NODE* driver = builder.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM, "clk");
    CDB_ATOM_OTERM* out = CDB_TEST_NETLIST_BUILDER::add_oterm(driver, static_cast<DB_OUTPUT_PORT_TYPE>(22));
    std::vector<CDB_ATOM_ITERM*> sinks;
    for (int i = 0; i < 3; ++i)
    {
        CDB_ATOM_NODE* ff = builder.add_atom(CDB_ATOM_HULM_FF_ENUM, "ff" + std::to_string(i));
        sinks.push_back(CDB_TEST_NETLIST_BUILDER::add_iterm(ff, static_cast<DB_INPUT_PORT_TYPE>(7)));
    }
    // The order 2, 0, 1 differs from the order of creation, so a fan-out list arranged by atom or
    // by term age would fail the comparison.
    CDB_TEST_NETLIST_BUILDER::connect(out, sinks[2]);
    CDB_TEST_NETLIST_BUILDER::connect(out, sinks[0]);
    CDB_TEST_NETLIST_BUILDER::connect(out, sinks[1]);

    std::vector<CDB_ATOM_ITERM*> seen;
    // The chain starts at the output term, continues from one input term to the next, and ends
    // with null.
    for (CDB_ATOM_ITERM* t = out->get_first_fanout(1); t != nullptr; t = t->get_next_fanout(1))
        seen.push_back(t);
    EXPECT_EQ(seen, (std::vector<CDB_ATOM_ITERM*>{sinks[2], sinks[0], sinks[1]}));
    EXPECT_EQ(out->get_fanouts(), seen);
    EXPECT_TRUE(out->has_fanout_exactly(3, 1));
    // The comparison is strict: with three fan-outs, "less than 3" is false and "less than 4" is
    // true.
    EXPECT_FALSE(out->has_fanout_less_than(3, 1));
    EXPECT_TRUE(out->has_fanout_less_than(4, 1));
    EXPECT_EQ(sinks[0]->get_source()->get_my_node(), driver);
    EXPECT_EQ(driver->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(22)), out);
    // The literal index is part of the lookup: the term was added without one, so asking for index
    // 1 finds nothing.
    EXPECT_EQ(driver->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(22), 1), nullptr);

    // A second source for an input is a broken test.
    EXPECT_FATAL_INTERNAL_ERROR(CDB_TEST_NETLIST_BUILDER::connect(out, sinks[0]), "!iterm->is_connected()",
                                "ARDWYNNE");
}

// An atom's output terms are walked in the order they were added, literal indexes apart; an
// unconnected output has fewer fan-outs than one and no routing equivalent.
TEST(CdbAtomNetlist, OutputTermsWalkInTermOrder)
{
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    CDB_ATOM_NODE* cfg = builder.add_atom(CDB_ATOM_HULM_FF_ENUM);
    EXPECT_EQ(cfg->begin_oterm(), cfg->end_oterm());
    const auto PORT_A = static_cast<DB_OUTPUT_PORT_TYPE>(536);
    const auto PORT_B = static_cast<DB_OUTPUT_PORT_TYPE>(531);
    // Neither the port numbers (536, 531, 536) nor the literal indexes of PORT_A (1, then 0)
    // ascend, so a walk sorted by either would not match.
    const std::vector<CDB_ATOM_OTERM*> added = {
        CDB_TEST_NETLIST_BUILDER::add_oterm(cfg, PORT_A, 1),
        CDB_TEST_NETLIST_BUILDER::add_oterm(cfg, PORT_B),
        CDB_TEST_NETLIST_BUILDER::add_oterm(cfg, PORT_A, 0),
    };
    std::vector<CDB_ATOM_OTERM*> walked;
    for (CDB_ATOM_OTERM_ITERATOR it = cfg->begin_oterm(); it != cfg->end_oterm(); ++it)
        walked.push_back(*it);
    EXPECT_EQ(walked, added);
    EXPECT_TRUE(added[0]->has_fanout_less_than(1) && !added[0]->has_fanout_less_than(0));
    EXPECT_EQ(added[0]->get_equivalent_re_oterm(), nullptr);
}

TEST(CdbAtomNetlist, InputTermFlagsUsageAndConstants)
{
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    CDB_ATOM_NODE* ff = builder.add_atom(CDB_ATOM_HULM_FF_ENUM);
    CDB_ATOM_ITERM* clk = CDB_TEST_NETLIST_BUILDER::add_iterm(ff, static_cast<DB_INPUT_PORT_TYPE>(7));
    CDB_ATOM_ITERM* ena = CDB_TEST_NETLIST_BUILDER::add_iterm(ff, static_cast<DB_INPUT_PORT_TYPE>(8), 2);
    EXPECT_TRUE(clk->has_usage());
    EXPECT_EQ(clk->get_any_usage_as(), 7);
    EXPECT_FALSE(cdb_is_connected(clk));
    // DB_MAX_INPUT_PORT_TYPE stands for "no usage"; until then the usage is the port type given to
    // add_iterm, here 7.
    CDB_TEST_NETLIST_BUILDER::set_usage(clk, DB_MAX_INPUT_PORT_TYPE);
    EXPECT_FALSE(clk->has_usage());
    // The global clock number shares the flags word with the routed flag, so it has to be masked
    // out: the mask must return 3 without the routed bit.
    CDB_TEST_NETLIST_BUILDER::set_flags(clk, CDB_ATOM_ITERM_ROUTED | 3);
    EXPECT_EQ(clk->get_flags() & CDB_ATOM_ITERM_GLOBAL_CLOCK_MASK, 3u);
    CDB_TEST_NETLIST_BUILDER::tie(ena, true);
    EXPECT_TRUE(ena->is_vcc() && !ena->is_gnd() && cdb_is_connected(ena));
    // A tied input counts as connected but has no source term, so a null source alone does not
    // mean that the input is open.
    EXPECT_EQ(ena->get_source(), nullptr);
    EXPECT_EQ(ena->get_literal_index(), 2);
    EXPECT_EQ(ff->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(8), 2), ena);
    EXPECT_FALSE(cdb_is_connected(static_cast<const CDB_ATOM_ITERM*>(nullptr)));
}

// Ports keep their polarity apart (defaults: active high, floating low), atoms their power-up
// level; an output's usage starts as its port type and can be cleared.
TEST(CdbAtomNetlist, PortPolarityAndOutputUsage)
{
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    CDB_ATOM_NODE* ff = builder.add_atom(CDB_ATOM_HULM_FF_ENUM);
    CDB_ATOM_NODE* other = builder.add_atom(CDB_ATOM_HULM_FF_ENUM);
    const auto CLK = static_cast<DB_INPUT_PORT_TYPE>(7);
    const auto ENA = static_cast<DB_INPUT_PORT_TYPE>(8);
    const auto CLR = static_cast<DB_INPUT_PORT_TYPE>(22);
    CDB_TEST_NETLIST_BUILDER::set_active_high(ff, CLR, false);
    CDB_TEST_NETLIST_BUILDER::set_floats_high(ff, ENA, true);
    // This states the default explicitly, and the answer for CLK must be the same as for a port
    // never set.
    CDB_TEST_NETLIST_BUILDER::set_floats_high(ff, CLK, false);
    CDB_TEST_NETLIST_BUILDER::set_powers_up(ff, true);
    EXPECT_TRUE(ff->powers_up());
    EXPECT_FALSE(other->powers_up());  // registers power up low unless told
    struct CASE
    {
        const CDB_ATOM_NODE* atom;
        DB_INPUT_PORT_TYPE port;
        bool active_high;
        bool floats_high;
    };
    // Polarity and floating level are independent: CLR turns active low but still floats low, and
    // ENA floats high but stays active high.
    const CASE cases[] = {
        {ff, CLR, false, false},  {ff, ENA, true, true},     {ff, CLK, true, false},
        {other, CLR, true, false}, {other, ENA, true, false},  // another atom keeps the defaults
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "atom " << c.atom->get_id() << " port " << c.port);
        EXPECT_EQ(c.atom->is_active_high(c.port), c.active_high);
        EXPECT_EQ(c.atom->floats_high(c.port), c.floats_high);
    }

    CDB_ATOM_OTERM* out = CDB_TEST_NETLIST_BUILDER::add_oterm(ff, static_cast<DB_OUTPUT_PORT_TYPE>(10));
    EXPECT_EQ(out->get_any_usage_as(), 10);
    // Changing the usage to 535 leaves the port type at 10, so the two must be stored apart.
    CDB_TEST_NETLIST_BUILDER::set_usage(out, static_cast<DB_OUTPUT_PORT_TYPE>(535));
    EXPECT_EQ(out->get_any_usage_as(), 535);
    EXPECT_EQ(out->get_port_type(), 10);
}

// Records which visit function was reached, together with the atom's id. Only two typed visits are
// overridden; atoms of other types are expected to arrive in default_visit.
class RECORDING_VISITOR : public CDB_ATOM_VISITOR
{
public:
    void visit_atom_hulm_io_pad(CDB_ATOM_HULM_IO_PAD* atom) override { seen.push_back("pad " + std::to_string(atom->get_id())); }
    void visit_atom_jebrov_ir_fifo_userdes(CDB_ATOM_JEBROV_IR_FIFO_USERDES* atom) override
    {
        seen.push_back("userdes " + std::to_string(atom->get_id()));
    }
    void default_visit(CDB_ATOM_NODE* atom) override { seen.push_back("default " + std::to_string(atom->get_id())); }
    std::vector<std::string> seen;
};

TEST(CdbAtomNetlist, VisitorReachesTheVisitOfTheAtomsType)
{
    CDB_TEST_NETLIST_BUILDER builder(NETLIST_FAMILY);
    builder.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM);
    builder.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);          // a visit left at its default
    builder.add_atom(static_cast<CDB_ATOM_TYPE>(573));     // the deserialiser
    builder.add_atom(static_cast<CDB_ATOM_TYPE>(1));       // no class of its own
    RECORDING_VISITOR visitor;
    for (auto it = builder.get_netlist()->begin_node_list(1); it != builder.get_netlist()->end_node_list(); ++it)
        (*it)->accept(&visitor);
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"pad 0", "default 1", "userdes 2", "default 3"}));
}

TEST(CdbAtomNetlist, NamesOfTypesAndPorts)
{
    EXPECT_STREQ(cdb_get_atom_type_debug_string(CDB_ATOM_HULM_IO_PAD_ENUM), "CDB_ATOM_HULM_IO_PAD");
    EXPECT_STREQ(cdb_get_atom_type_debug_string(static_cast<CDB_ATOM_TYPE>(1)), "CDB_ATOM_TYPE(1)");
    EXPECT_STREQ(cdb_get_atom_type_debug_string(static_cast<CDB_ATOM_TYPE>(939)), "CDB_ATOM_TYPE(939)");
    // Values outside the enumeration give an empty string, not null, whereas unnamed values inside
    // it give their number, as in CDB_ATOM_TYPE(939).
    EXPECT_STREQ(cdb_get_atom_type_debug_string(CDB_ATOM_TYPE_MAX), "");
    EXPECT_STREQ(cdb_get_atom_type_debug_string(static_cast<CDB_ATOM_TYPE>(-1)), "");
    EXPECT_STREQ(DB_INPUT_PORT_TYPE_STRING[7], "DB_CLK");
    EXPECT_STREQ(DB_INPUT_PORT_TYPE_STRING[31], "DB_INPUT_PORT_TYPE(31)");
    // An unnamed port prints its own index, so this also fixes the size of the table: the last
    // entry is 15140, hence 15141 entries.
    EXPECT_STREQ(DB_OUTPUT_PORT_TYPE_STRING[DB_OUTPUT_PORT_TYPE_COUNT - 1], "DB_OUTPUT_PORT_TYPE(15140)");
}

}  // namespace
