/*
 * Tests how the annotators of several block types turn the delays of a named physical arc into
 * changes to an atom's cell arcs. A test makes an atom, seeds its arcs in the fixture's table,
 * calls run() with a pair of port names and reads the arcs back. Block type, atom type and port
 * name decide which arcs change; the rule's derivation decides by how much, in some block types
 * with a factor from the timing model. SetUp() installs that model before the test body. The last
 * test covers clock uncertainty, which is read back from the timing store, not the table.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dmgr_test.h"
#include "dtm.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_test_hard_block.h"

namespace
{
using B = CDB_TEST_NETLIST_BUILDER;

// One picosecond in seconds, so that delays can be written as small numbers of picoseconds.
constexpr float IR_PS = 1e-12f;
constexpr std::uint64_t P_SOURCE = 0x51;
constexpr std::uint64_t P_DESTINATION = 0x52;

// The two ends of a cell arc. The atom is not part of it, so seed() and stored() take the atom
// separately and one arc can serve several atoms.
struct ARC
{
    DB_PORT_ID from;
    DB_PORT_ID to;
};

// The source index must be given while the destination index defaults to 0: arc(0, 583, 0, 1, 3)
// ends at index 0 of port 3, and arc(0, 20, 4, 2, 17, 4) joins index 4 to index 4.
ARC arc(int from_direction, int from_port, int from_index, int to_direction, int to_port, int to_index = 0)
{
    return {tis_test_port(from_direction, from_port, from_index), tis_test_port(to_direction, to_port, to_index)};
}

// A block of one atom whose port-to-port arcs are post-processed by the annotator of a netlist
// type; the timing model's factor is 8 unless a test sets another.
class TisWvIrTest : public ::testing::Test
{
protected:
    // Tests replace or remove the model's tree, which lives outside the fixture, so it is
    // installed again before each test.
    void SetUp() override { set_factor_values(7.5, 0.5); }

    // Builds a new tree from up to two values; 7.5 and 0.5 give the factor 8. Passing
    // DTM_ILLEGAL_FLOAT leaves that value out of the tree, which is how a test reaches the
    // fallback factor of 1. Both values share their kind and first two qualifiers, and the second
    // is told apart by one more.
    static void set_factor_values(double x, double y)
    {
        DTM_NODE* root = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
        const DTM_ENUM kind = static_cast<DTM_ENUM>(674);
        const DTM_NODE_ENUM q1 = static_cast<DTM_NODE_ENUM>(1073);
        const DTM_NODE_ENUM q2 = static_cast<DTM_NODE_ENUM>(8);
        if (x != DTM_ILLEGAL_FLOAT)
            root->add_node_float(x, kind, q1, q2);
        if (y != DTM_ILLEGAL_FLOAT)
            root->add_node_float(y, kind, q1, q2, static_cast<DTM_NODE_ENUM>(170));
        // The tree must go to the same model that m_api is built with, or the annotators would not
        // see these values.
        dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, root);
    }

    // The lookup's size before the insertion numbers the name, giving top|io0, then top|io1.
    // Entering the atom under its id is what lets post-processing find it; an id without an entry
    // ends in a fatal internal error.
    CDB_ATOM_NODE* make_atom(int type)
    {
        CDB_ATOM_NODE* atom = m_world.add_atom(type, "top|io" + std::to_string(m_lookup.size()), {});
        m_lookup.find_or_insert(static_cast<unsigned>(atom->get_id())) = atom;
        return atom;
    }

    // Gives the two fixed port ids the names under test and creates the annotator of that block
    // type. run() puts the same ids in its physical arc, so this translator is the link between
    // the arc and the names that the rules match. The caller owns the result.
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> annotator(int type, const std::string& source,
                                                             const std::string& destination)
    {
        const TINFO_NETLIST_ENUM netlist_type = static_cast<TINFO_NETLIST_ENUM>(type);
        B2T_TEST_TRANSLATOR translator;
        translator.port_names = {{P_SOURCE, source}, {P_DESTINATION, destination}};
        // The names are set before the translator is loaded and fetched, and set again on each
        // call, so one test can use the same block type with different names.
        b2t_test_set_translator(netlist_type, translator);
        B2T_GENERIC_TRANSLATOR_MANAGER* translators = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
        translators->load_atom_translator(netlist_type);
        return std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR>(tis_create_block_annotator(
            type, translators->get_atom_translator(netlist_type), &m_api, false, false, false, nullptr));
    }

    // Post-processes one physical arc with `delays` between the named ports, mapped onto `atom`.
    void run(int type, const CDB_ATOM_NODE* atom, const std::string& source, const std::string& destination,
             const TAPI_TIMING_EDGE_DELAYS& delays, int records = 1)
    {
        // A deque keeps its earlier elements in place when one is appended, so the pointer put in
        // the records below stays valid for the life of the fixture.
        BCM_TIMING_ARC& physical = m_arcs.emplace_back();
        physical.m_source = P_SOURCE;
        physical.m_destination = P_DESTINATION;
        physical.m_delays = delays;
        // The records are equal copies that point to one physical arc. Their own ports are the
        // same in every run, and the tests look for changes on other arcs of the atom.
        const std::vector<TIS_P2P_ARC> p2p(static_cast<std::size_t>(records),
                                           TIS_P2P_ARC{static_cast<unsigned>(atom->get_id()), tis_test_port(0, 1),
                                                       tis_test_port(1, 1), &physical, 0});
        EXPECT_TRUE(annotator(type, source, destination)
                        ->post_process_cell_arcs(nullptr, m_lookup, B2T_PORT_MAP_DATA(), p2p, m_table));
    }

    // Stores the arc with unateness 1, so that a rule which writes the arc anew with unateness 0
    // can be told from one that adds to its delays.
    void seed(const CDB_ATOM_NODE* atom, const ARC& a, const TAPI_TIMING_EDGE_DELAYS& d)
    {
        m_table.set_delay(static_cast<unsigned>(atom->get_id()), a.from, a.to, d, 1);
    }

    // A missing arc fails the test here but does not stop it, since the fatal assertions of gtest
    // need a function that returns void; the caller then compares default delays.
    TAPI_TIMING_EDGE_DELAYS stored(const CDB_ATOM_NODE* atom, const ARC& a)
    {
        TAPI_TIMING_EDGE_DELAYS d;
        int unateness = 0;
        EXPECT_TRUE(m_table.get_delay(static_cast<unsigned>(atom->get_id()), a.from, a.to, &d, &unateness));
        return d;
    }

    TIS_TEST_HARD_BLOCK m_world;
    // Declared before m_api, which keeps its address, so the store is built first and destroyed
    // after it.
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    TIS_ATOM_LOOKUP m_lookup;
    // Holds the arcs of all atoms in a test, keyed by atom id and ports. Additions pile up on an
    // arc, so a case that needs a clean start makes a new atom.
    TIS_CELL_ARC_TABLE m_table;
    std::deque<BCM_TIMING_ARC> m_arcs;
};

TAPI_TIMING_EDGE_DELAYS uniform(float value)
{
    TAPI_TIMING_EDGE_DELAYS d;
    std::fill(d.m_delays, d.m_delays + TAPI_DELAY_ENUM_MAX, value);
    return d;
}

// Compares with gtest's float tolerance, because the expected values come from float products and
// quotients such as 9.5 / 8 ps, which need not match bit for bit.
void expect_ir_delays(const TAPI_TIMING_EDGE_DELAYS& got, const TAPI_TIMING_EDGE_DELAYS& want)
{
    for (int k = 0; k < TAPI_DELAY_ENUM_MAX; ++k)
        EXPECT_FLOAT_EQ(got.m_delays[k], want.m_delays[k]) << "delay " << k;
}

TEST_F(TisWvIrTest, RulesChangeTheArcsOfTheirAtomTypesOnly)
{
    std::vector<ARC> lvds_tx;
    // Ten arcs that join equal indexes, 0 to 0 up to 9 to 9. The arc from index 0 to index 1 is
    // listed as kept in the first row, which shows that the rule does not cross indexes.
    for (int i = 0; i < 10; ++i)
        lvds_tx.push_back(arc(0, 20, i, 2, 17, i));
    const std::vector<ARC> half_rate = {arc(0, 583, 0, 1, 3), arc(0, 583, 0, 2, 159), arc(0, 583, 0, 2, 158),
                                        arc(0, 7, 0, 2, 159),   arc(0, 7, 0, 2, 158),   arc(0, 582, 0, 2, 159),
                                        arc(0, 582, 0, 2, 158), arc(0, 581, 0, 2, 159), arc(0, 581, 0, 2, 158)};
    const ARC lvds_rx = arc(0, 209, 0, 2, 118);
    // Each row gives the arcs that must grow and those that must stay. The sclrd rows vary one
    // thing at a time: atom type, letter case, a longer name before or after, and the side the
    // name is on. They show that the whole name must match, on the destination side.
    const struct
    {
        const char* name;
        int type;
        int atom_type;
        const char* source;
        const char* destination;
        std::vector<ARC> changed;
        std::vector<ARC> kept;
    } rows[] = {
        {"sclrd, transmitter", 86, 221, "s", "ir_clk_gen/sclrd", lvds_tx, {lvds_rx, arc(0, 20, 0, 2, 17, 1)}},
        {"sclrd, receiver", 86, 220, "s", "ir_clk_gen/sclrd", {lvds_rx}, {lvds_tx[0]}},
        {"sclrd, register", 86, 188, "s", "ir_clk_gen/sclrd", {}, {lvds_rx, lvds_tx[0]}},
        {"sclrd by case", 86, 221, "s", "IR_CLK_GEN/SCLRD", {}, {lvds_tx[0]}},
        {"sclrd in a longer name", 86, 221, "s", "x|ir_clk_gen/sclrd", {}, {lvds_tx[0]}},
        {"sclrd as prefix", 86, 221, "s", "ir_clk_gen/sclrd2", {}, {lvds_tx[0]}},
        {"sclrd as source", 86, 221, "ir_clk_gen/sclrd", "d", {}, {lvds_tx[0]}},
        {"clock enable, input DDIO", 86, 223, "s", "ir_clk_gen/ireg_clk_ena",
         {arc(0, 8, 0, 2, 28), arc(0, 8, 0, 2, 158), arc(0, 8, 0, 2, 159)}, {}},
        {"input register", 83, 220, "ir_ireg/ireg_cdatmx_din0", "d", {arc(2, 21, 3, 1, 3, 3), arc(2, 118, 0, 1, 14)},
         {arc(2, 21, 3, 1, 3, 0)}},
        {"input register by destination", 83, 220, "s", "ir_ireg/ireg_cdatmx_din0", {}, {arc(2, 118, 0, 1, 14)}},
        {"DQS clear, alignment", 90, 212, "s", "ir_dqs_clk_gen/nclr_1", {arc(0, 73, 0, 2, 166)}, {arc(0, 73, 0, 2, 28)}},
        {"DQS top, four inputs", 110, 100, "s", "ir_dqs_top_x2/x16/out", {arc(0, 3081, 3, 1, 384)},
         {arc(0, 3081, 0, 1, 384, 1)}},
        {"DQS top, four outputs", 110, 211, "s", "ir_dqs_top_x2/lvl_clk_2_0", {arc(0, 3081, 0, 1, 384, 3)},
         {arc(0, 3081, 3, 1, 384)}},
        {"leveling top", 112, 100, "ir_lvl_to/hr_clk_r", "d", half_rate, {}},
        {"leveling top spelt out", 112, 100, "ir_lvl_top/hr_clk_r", "d", {}, half_rate},
        {"delay chain, input DDIO", 88, 223, "s", "ir_in_dly_chns/x9/in", {arc(0, 20, 0, 2, 159)}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new atom per row keeps the rows apart, since several of them seed the same ports.
        const CDB_ATOM_NODE* atom = make_atom(row.atom_type);
        const TAPI_TIMING_EDGE_DELAYS before = uniform(100 * IR_PS);
        for (const auto* list : {&row.changed, &row.kept})
            for (const ARC& a : *list)
                seed(atom, a, before);
        // With 10 ps in all delays, taking the largest, the smallest or the matching one gives the
        // same 10 ps, so a changed arc reads 100 + 10 = 110 ps. How the derivations differ is left
        // to the next test.
        run(row.type, atom, row.source, row.destination, uniform(10 * IR_PS));
        for (const ARC& a : row.changed)
            EXPECT_FLOAT_EQ(stored(atom, a).m_delays[TAPI_DELAY_MAX_RR], 110 * IR_PS);
        for (const ARC& a : row.kept)
            EXPECT_FLOAT_EQ(stored(atom, a).m_delays[TAPI_DELAY_MAX_RR], 100 * IR_PS);
        // A rule arc that the table does not hold stays absent.
        TAPI_TIMING_EDGE_DELAYS d;
        int unateness = 0;
        EXPECT_FALSE(m_table.get_delay(static_cast<unsigned>(atom->get_id()), tis_test_port(0, 21),
                                       tis_test_port(2, 28), &d, &unateness));
    }
}

// Seeds each arc with zero delay, so that what is read back is the extra delay alone. The physical
// delays all differ, which makes a swapped edge or a mixed-up min and max show.
TEST_F(TisWvIrTest, DerivationsOfTheExtraDelayWithTheModelsFactor)
{
    const TAPI_TIMING_EDGE_DELAYS zero = uniform(0.0f);
    // min (1, 2, 3, 4) ps and max (5, 6, 7, 9.5) ps; D and E also see the other half.
    const TAPI_TIMING_EDGE_DELAYS physical =
        tis_test_delays({{TAPI_DELAY_MIN_RR, 4 * IR_PS}, {TAPI_DELAY_MIN_RF, 2 * IR_PS}, {TAPI_DELAY_MIN_FR, 3 * IR_PS},
                         {TAPI_DELAY_MIN_FF, 1.5f * IR_PS}, {TAPI_DELAY_MAX_RR, 5 * IR_PS}, {TAPI_DELAY_MAX_RF, 6 * IR_PS},
                         {TAPI_DELAY_MAX_FR, 7 * IR_PS}, {TAPI_DELAY_MAX_FF, 9.5f * IR_PS}});
    // Fills the delays in enumeration order, the four minimum ones first and then the four maximum
    // ones, from values in picoseconds.
    const auto extra = [](std::initializer_list<float> values) {
        TAPI_TIMING_EDGE_DELAYS d;
        int k = 0;
        for (float v : values)
            d.m_delays[k++] = v * IR_PS;
        return d;
    };
    // A passes the delays on as they are. B keeps the minimum delays and multiplies them by 8 for
    // the maximum ones: 4 ps gives 32 ps. C keeps the maximum delays and divides them by 8 for the
    // minimum ones: 5 ps gives 0.625 ps. D puts the largest value, 9.5 ps, everywhere, and E the
    // smallest, 1.5 ps.
    const struct
    {
        const char* name;
        int type;
        int atom_type;
        const char* destination;
        ARC cell;
        TAPI_TIMING_EDGE_DELAYS want;
    } rows[] = {
        {"A", 86, 100, "ir_clk_gen/ireg_rsync_clk", arc(0, 3054, 0, 2, 18), physical},
        {"B", 86, 100, "ir_clk_gen/oreg_0_phs_clk", arc(0, 7, 0, 2, 166), extra({4, 2, 3, 1.5f, 32, 16, 24, 12})},
        {"C", 86, 214, "ir_clk_gen/ireg_rfifo_write_clk", arc(0, 3202, 0, 2, 97, 31),
         extra({5 / 8.0f, 6 / 8.0f, 7 / 8.0f, 9.5f / 8, 5, 6, 7, 9.5f})},
        {"D", 86, 100, "ir_clk_gen/oreg_hrate_seld_clk", arc(0, 583, 0, 1, 3), uniform(9.5f * IR_PS)},
        {"E", 88, 188, "ir_in_dly_chns/x9/in", arc(0, 20, 0, 2, 28), uniform(1.5f * IR_PS)},
        {"D, no scaling", 90, 100, "ir_dqs_clk_gen/hr_clk_out", arc(0, 7, 0, 2, 158), uniform(9.5f * IR_PS)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const CDB_ATOM_NODE* atom = make_atom(row.atom_type);
        seed(atom, row.cell, zero);
        run(row.type, atom, "s", row.destination, physical);
        expect_ir_delays(stored(atom, row.cell), tis_add_edge_delays_in_series(row.want, zero));
    }

    // Without the model's values the factor is 1, whether the value is missing or merely absent.
    for (const auto& [x, y] : {std::pair{DTM_ILLEGAL_FLOAT, 0.5}, std::pair{7.5, DTM_ILLEGAL_FLOAT}})
    {
        set_factor_values(x, y);
        const CDB_ATOM_NODE* atom = make_atom(100);
        seed(atom, rows[1].cell, zero);
        run(86, atom, "s", rows[1].destination, physical);
        EXPECT_FLOAT_EQ(stored(atom, rows[1].cell).m_delays[TAPI_DELAY_MAX_RR], 4 * IR_PS);
    }
    // A value stored as the rounded mark also reads as missing.
    set_factor_values(static_cast<double>(-123456792.0f), 0.5);
    const CDB_ATOM_NODE* atom = make_atom(100);
    seed(atom, rows[1].cell, zero);
    run(86, atom, "s", rows[1].destination, physical);
    EXPECT_FLOAT_EQ(stored(atom, rows[1].cell).m_delays[TAPI_DELAY_MAX_RR], 4 * IR_PS);
}

// The same port name adds the delay twice to the arcs from port 583 and once to those from port
// 73: 100 + 10 + 10 = 120 ps against 110 ps.
TEST_F(TisWvIrTest, FifoResetAddsTwiceToTheOutputRegisterClockArcs)
{
    const CDB_ATOM_NODE* atom = make_atom(225);
    const TAPI_TIMING_EDGE_DELAYS before = uniform(100 * IR_PS);
    const std::vector<ARC> twice = {arc(0, 583, 0, 1, 3), arc(0, 583, 0, 2, 159), arc(0, 583, 0, 2, 158)};
    const std::vector<ARC> once = {arc(0, 73, 0, 2, 158), arc(0, 73, 0, 2, 159)};
    for (const auto* list : {&twice, &once})
        for (const ARC& a : *list)
            seed(atom, a, before);
    run(90, atom, "s", "ir_dqs_clk_gen/fifo_nrest", uniform(10 * IR_PS));
    for (const ARC& a : twice)
        EXPECT_FLOAT_EQ(stored(atom, a).m_delays[TAPI_DELAY_MIN_RR], 120 * IR_PS);
    for (const ARC& a : once)
        EXPECT_FLOAT_EQ(stored(atom, a).m_delays[TAPI_DELAY_MIN_RR], 110 * IR_PS);

    // Two records of one physical arc apply the rule once each.
    const CDB_ATOM_NODE* other = make_atom(188);
    seed(other, arc(0, 6, 0, 2, 28), before);
    // The arc from port 6 gets one addition per record, so two records bring it to 120 ps as well.
    run(90, other, "s", "ir_dqs_clk_gen/fifo_nrest", uniform(10 * IR_PS), 2);
    EXPECT_FLOAT_EQ(stored(other, arc(0, 6, 0, 2, 28)).m_delays[TAPI_DELAY_MAX_FF], 120 * IR_PS);
}

// The result is 8 ps, the maximum FF delay, in all delays of the arc, although the maximum RR
// delay is larger at 20 ps. The rule sets the arc instead of adding to it, so it also creates one
// that was not seeded.
TEST_F(TisWvIrTest, OutputRegisterWritesItsArcFromTheSlowestFall)
{
    const char* const name = "ir_oreg/xmp_ddio_out/xddio_master_xdff_ncnpen[0]_xdff";
    const TAPI_TIMING_EDGE_DELAYS physical =
        tis_test_delays({{TAPI_DELAY_MIN_RR, 1 * IR_PS}, {TAPI_DELAY_MAX_RR, 20 * IR_PS}, {TAPI_DELAY_MAX_FF, 8 * IR_PS}});
    const ARC reg_out = arc(2, 28, 0, 1, 10);
    const CDB_ATOM_NODE* created = make_atom(188);
    run(84, created, name, "d", physical);
    expect_ir_delays(stored(created, reg_out), uniform(8 * IR_PS));

    const CDB_ATOM_NODE* replaced = make_atom(188);
    // Adding would give 108 ps here; the expected 8 ps shows that the seeded delays are dropped.
    seed(replaced, reg_out, uniform(100 * IR_PS));
    run(84, replaced, name, "d", physical);
    // Starts at -1, neither the seeded 1 nor the expected 0, so a lookup that left it alone would
    // show.
    int unateness = -1;
    TAPI_TIMING_EDGE_DELAYS d;
    ASSERT_TRUE(m_table.get_delay(static_cast<unsigned>(replaced->get_id()), reg_out.from, reg_out.to, &d, &unateness));
    EXPECT_EQ(unateness, 0);
    expect_ir_delays(d, uniform(8 * IR_PS));

    // An atom of another type gets no arc, even with the matching port name.
    const CDB_ATOM_NODE* other_type = make_atom(225);
    run(84, other_type, name, "d", physical);
    EXPECT_FALSE(m_table.get_delay(static_cast<unsigned>(other_type->get_id()), reg_out.from, reg_out.to, &d,
                                   &unateness));
}

TEST_F(TisWvIrTest, UnknownAtomAndMissingModelStop)
{
    BCM_TIMING_ARC physical;
    // No atom was made in this test, so the lookup is empty and id 4242 cannot be found.
    const std::vector<TIS_P2P_ARC> p2p = {TIS_P2P_ARC{4242u, tis_test_port(0, 1), tis_test_port(1, 1), &physical, 0}};
    EXPECT_FATAL_INTERNAL_ERROR(
        annotator(112, "s", "d")->post_process_cell_arcs(nullptr, m_lookup, B2T_PORT_MAP_DATA(), p2p, m_table),
        "iter != atom_lookup.end()", "TIS");

    // The factor is read before the list, also for an empty one; classes without it need no model.
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, nullptr);
    for (int type : {86, 88})
        EXPECT_FATAL_INTERNAL_ERROR(
            annotator(type, "s", "d")->post_process_cell_arcs(nullptr, m_lookup, B2T_PORT_MAP_DATA(), {}, m_table),
            "dtm_node != 0", "TIS");
    for (int type : {83, 84, 90, 110, 112})
        EXPECT_TRUE(
            annotator(type, "s", "d")->post_process_cell_arcs(nullptr, m_lookup, B2T_PORT_MAP_DATA(), {}, m_table));
}

// An input gets the uncertainty if its atom has type 214, its usage is 3206 and flag 0x40 is set.
// Each of the other three inputs fails one of these conditions and must end up without an entry.
TEST_F(TisWvIrTest, InputRegisterSetsTheReadFifoClockUncertainty)
{
    CDB_ATOM_NODE* fifo = make_atom(214);
    CDB_ATOM_NODE* other = make_atom(213);
    // Subtracting 10 from the port gives the inputs of one atom the indexes 1, 2 and 3, so their
    // entries in the store cannot be confused.
    const auto input = [](CDB_ATOM_NODE* atom, int port, int usage, bool used) {
        CDB_ATOM_ITERM* iterm = B::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(port), port - 10);
        B::set_usage(iterm, static_cast<DB_INPUT_PORT_TYPE>(usage));
        if (used)
            B::set_flags(iterm, 0x40u);
        return iterm;
    };
    CDB_ATOM_ITERM* clock = input(fifo, 11, 3206, true);
    CDB_ATOM_ITERM* unused = input(fifo, 12, 3206, false);
    CDB_ATOM_ITERM* other_usage = input(fifo, 13, 3205, true);
    CDB_ATOM_ITERM* other_atom = input(other, 11, 3206, true);
    U2B_ATOM_CONTENT atoms;
    atoms.push_back(fifo);
    atoms.push_back(other);
    // The port names play no part here, and the annotator reaches the store through m_api, which
    // was built on m_store.
    annotator(83, "s", "d")->annotate_clock_uncertainty(atoms, m_table);
    // Looks the entry up by atom id, usage and literal index. An empty vector means that the store
    // has none, which keeps that case apart from four stored zeros.
    const auto uncertainty = [this](const CDB_ATOM_ITERM* iterm) {
        int v[4] = {};
        if (!m_store.get_uncertainty_by_gid(static_cast<unsigned>(iterm->get_my_node()->get_id()),
                                            iterm->get_any_usage_as(), 0,
                                            static_cast<unsigned short>(iterm->get_literal_index()),
                                            static_cast<tis_delay_adder_types>(5), &v[0], &v[1], &v[2], &v[3]))
            return std::vector<int>();
        return std::vector<int>(v, v + 4);
    };
    EXPECT_EQ(uncertainty(clock), (std::vector<int>{20, 20, -20, -20}));
    for (const CDB_ATOM_ITERM* left : {unused, other_usage, other_atom})
        EXPECT_TRUE(uncertainty(left).empty());
}
}  // namespace
