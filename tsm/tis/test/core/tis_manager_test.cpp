/*
 * Checks TIS_MANAGER from outside: inputs are built by hand, handed over through setters or call
 * arguments, and the answers are read back through getters, dump text or the counters of the SIN
 * test store. The TBFF test reads numbers out of a small delay tree, the hop tests use atom and
 * routing netlists, and the dump tests compare text. Configuration switches are set before the
 * manager is constructed. The SIN store is shared state, so the test that uses it resets it before
 * and after.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cdb_atom_test.h"
#include "cdb_pwr_tile_setting_info.h"
#include "cdb_re_test.h"
#include "cfg.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_manager.h"

namespace
{
// The numeric values matter: tbff_root() stores its delays under settings 0, 1 and 2, so PW1 has
// to be 1 to reach the numbers ending in 1.
const TDC_PULSE_WIDTH_ENUM PW1 = static_cast<TDC_PULSE_WIDTH_ENUM>(1);
const TDC_PULSE_WIDTH_ENUM PW2 = static_cast<TDC_PULSE_WIDTH_ENUM>(2);
const TDC_PULSE_WIDTH_ENUM PW0 = static_cast<TDC_PULSE_WIDTH_ENUM>(0);

// A model root with TBFF nodes at (97), (161, 97) and (162, 97), each with the pulse-width
// settings 1 and 2 below it; pulse widths 1000 + 10 * tile + setting, windows 500 + setting.
DTM_NODE* tbff_root()
{
    DTM_NODE* root = new DTM_NODE();
    const int tiles[] = {-1, 0, 1};
    for (int tile : tiles)
    {
        DTM_NODE* node = new DTM_NODE(static_cast<DTM_NODE_ENUM>(97));
        node->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(1)));
        node->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(2)));
        // Setting 0 gets delays as well, though no child node is added for it. Tile 1 with setting
        // 2 gives width 1000 + 10 + 2 = 1012 and window 502; tile -1 with setting 0 gives 990 and
        // 500.
        for (int pw = 0; pw < 3; ++pw)
        {
            node->add_node_delay(1000 + 10 * tile + pw, static_cast<DTM_ENUM>(9), static_cast<DTM_NODE_ENUM>(pw));
            node->add_node_delay(500 + pw, static_cast<DTM_ENUM>(1069), static_cast<DTM_NODE_ENUM>(pw));
        }
        // Tile -1 is the case without a tile key, so its node goes straight under the root; tiles
        // 0 and 1 get the second key 161 and 162.
        if (tile == -1)
            root->add_node(node);
        else
            root->add_node(node, static_cast<DTM_NODE_ENUM>(161 + tile));
    }
    return root;
}

TEST(TisManagerTbff, ValuesByTileSettingAndAdjustment)
{
    // The expected rows hold with this switch on: tile 0 adds 200 to both stored numbers and tile
    // 1 adds 250, while tile -1 returns them unchanged.
    cfg_set_on("TIS_ADJUST_TBFF", true);
    TIS_MANAGER manager(1, nullptr);
    manager.get_tis_manager_impl()->set_dtm_persistent_root_node(tbff_root());
    struct ROW
    {
        TDC_PULSE_WIDTH_ENUM pw;
        int tile;
        int width;
        int window;
    } rows[] = {{PW0, -1, 990, 500}, {PW1, 0, 1001 + 200, 501 + 200}, {PW2, 1, 1012 + 250, 502 + 250}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.tile);
        const auto tile = static_cast<CDB_PWR_TILE_SETTING_ENUM>(row.tile);
        EXPECT_EQ(manager.get_tbff_pulse_width(row.pw, tile), row.width);
        EXPECT_EQ(manager.get_tbff_max_borrowing_window(row.pw, tile), row.window);
    }
    // The tree has no node for tile 2, and the lookup must refuse it instead of falling back to
    // the node without a tile key.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_tbff_pulse_width(PW1, static_cast<CDB_PWR_TILE_SETTING_ENUM>(2)),
                                "Unexpected tile setting", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_tbff_pulse_width(TDC_PULSE_WIDTH_INVALID, CDB_PWR_TILE_SETTING_NONE),
                                "pulse_width_setting != TDC_PULSE_WIDTH_INVALID", "TIS");
}

TEST(TisManager, NullTermsGiveNoHopsAndNegativeSizeIsRefused)
{
    TIS_MANAGER manager(1, nullptr);
    // With neither term given the count is 0, unlike an existing data input without routing, which
    // counts 1 in the walk test below.
    EXPECT_EQ(manager.get_num_intermediate_re_hops(nullptr, nullptr, false), 0);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_MANAGER(-1, nullptr), "size >= 0", "TIS");
}

TEST(TisManager, DumpWithoutNetlistHasTheFiveSections)
{
    TIS_MANAGER manager(1, nullptr);
    manager.set_tis_advanced_parasitic_data(new TIS_ADVANCED_PARASITIC_DATA());
    std::ostringstream out;
    manager.dump_manager(out, nullptr, 0);
    const std::string text = out.str();
    std::size_t at = 0;
    for (const char* section : {"Clock Uncertainies:", "ATOM_ITERM Delays:", "ATOM_ITERM Transitions:", "RE Delays:",
                                "Power info:"})
    {
        SCOPED_TRACE(section);
        // Each search starts where the previous section was found, so the order is checked too.
        // After a miss the position is npos and the later sections fail as well.
        at = text.find(section, at);
        EXPECT_NE(at, std::string::npos);
    }
    EXPECT_EQ(text.find("Dumping atom netlist"), std::string::npos);
}

TEST(TisBitSet, RefusesUseBeforeInitialisation)
{
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET set;
    // The set is freshly constructed and no SRAM timing database was set up, so both the setter
    // and the special test must stop with the same text.
    EXPECT_FATAL_INTERNAL_ERROR(set.set_sram_bit(0x80000001u, 1), "The SRAM timing database must be initialised first",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(set.special_test_sram_bit(0, 0, 0, 1),
                                "The SRAM timing database must be initialised first", "TIS");
}

const CDB_RE_TYPE MANAGER_WIRE = static_cast<CDB_RE_TYPE>(3);
const DB_INPUT_PORT_TYPE DATA_IN = static_cast<DB_INPUT_PORT_TYPE>(7);
const DB_OUTPUT_PORT_TYPE OUT = static_cast<DB_OUTPUT_PORT_TYPE>(22);

// The count from an I/O register's data input: 1, plus 1 for every element passed walking back
// through the routing up to the first element that uses literal indexes, where the routing
// ends, or where it comes round to an element again.
TEST(TisManagerHops, WalkBackThroughTheRouting)
{
    enum SHAPE { TO_LITERALS, UNDRIVEN, CIRCLE, NO_ROUTING };
    // Walking back from the sink, c, b and sink itself are passed, which gives 1 + 3 = 4 whether
    // the walk stops at a with literals or at the undriven b. In the circle a is passed too,
    // giving 5, and the walk ends on meeting c again.
    struct ROW
    {
        const char* name;
        SHAPE shape;
        int hops;
    } rows[] = {{"to an element with literals", TO_LITERALS, 4},
                {"routing starts undriven", UNDRIVEN, 4},
                {"routing in a circle", CIRCLE, 5},
                {"input without routing", NO_ROUTING, 1}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDB_TEST_NETLIST_BUILDER atoms(static_cast<DEV_FAMILY_ENUM>(12));
        CDB_ATOM_NODE* reg = atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "reg");
        CDB_TEST_NETLIST_BUILDER::add_kind(reg, CDB_ATOM_KIND_IO_REG);
        CDB_ATOM_ITERM* data = CDB_TEST_NETLIST_BUILDER::add_iterm(reg, DATA_IN);

        // a -> b -> c -> sink (the register's data input); a uses literals.  Undriven: b has
        // no input.  Circle: a is driven by c instead.
        CDB_TEST_RE_NETLIST_BUILDER re;
        CDB_RE_NODE* a = re.add_node(1, MANAGER_WIRE);
        CDB_RE_NODE* b = re.add_node(2, MANAGER_WIRE);
        CDB_RE_NODE* c = re.add_node(3, MANAGER_WIRE);
        CDB_RE_NODE* sink = re.add_node(4, MANAGER_WIRE, reg, true);
        // Literals are declared on a in one shape alone; in the others the walk has to end for a
        // different reason.
        re.set_declares_literals(a, row.shape == TO_LITERALS);
        CDB_RE_OBJECT* a_out = re.add_single_output(a, OUT);
        CDB_RE_OBJECT* c_out = re.add_output(c, OUT);
        if (row.shape != UNDRIVEN)
            re.connect(a_out, b, DATA_IN);
        re.connect(re.add_single_output(b, OUT), c, DATA_IN);
        if (row.shape == CIRCLE)
            re.connect(re.add_output(c, OUT), a, DATA_IN);
        // Without this link the chain a, b, c still exists but the register's data input is not
        // attached to it, so the count stays at 1.
        if (row.shape != NO_ROUTING)
            re.connect(c_out, sink, DATA_IN, 0, data);

        TIS_MANAGER manager(1, nullptr);
        EXPECT_EQ(manager.get_num_intermediate_re_hops(nullptr, data, false), row.hops);
    }
}

TEST(TisManagerHops, ClockBufferOutputGivesTheSwitchedCount)
{
    // The expected 5 is this value and no walked distance: the buffer's output has no routing here
    // and the input term is null.
    cfg_set_value("TIS_NUM_INTERMEDIATE_RE_HOPS", "5");
    CDB_TEST_NETLIST_BUILDER atoms(static_cast<DEV_FAMILY_ENUM>(12));
    CDB_ATOM_NODE* buffer = atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "clk");
    CDB_TEST_NETLIST_BUILDER::add_kind(buffer, CDB_ATOM_KIND_CLKBUF);
    CDB_ATOM_OTERM* out = CDB_TEST_NETLIST_BUILDER::add_oterm(buffer, OUT);
    TIS_MANAGER manager(1, nullptr);
    EXPECT_EQ(manager.get_num_intermediate_re_hops(out, nullptr, false), 5);
}

TEST(TisManager, DumpWithNetlistNamesEachAtomByItsNodeIndex)
{
    CDB_TEST_NETLIST_BUILDER atoms(static_cast<DEV_FAMILY_ENUM>(12));
    CDB_ATOM_NODE* first = atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "top|first");
    atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "top|second");
    struct ROW
    {
        bool with_node;
        // With one node registered for the first atom, that atom shows node index 0 and the
        // second, which has none, shows -1. With no node registered at all, the two atoms are
        // numbered 0 and 1.
        const char* expected;
    } rows[] = {{true, "\t0\ttop|first\n\t-1\ttop|second\n"}, {false, "\t0\ttop|first\n\t1\ttop|second\n"}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.with_node);
        TIS_MANAGER manager(1, nullptr);
        if (row.with_node)
            manager.add_dtm_node(new DTM_NODE(DTM_MT_LCELL_COMB), static_cast<unsigned>(first->get_id()), nullptr);
        std::ostringstream out;
        manager.dump_manager(out, atoms.get_netlist(), 0);
        const std::string text = out.str();
        const std::size_t at = text.find("\n\n\nDumping atom netlist....\n");
        ASSERT_NE(at, std::string::npos);
        // The comparison runs to the end of the text, so the atom list must also be the last thing
        // dumped.
        EXPECT_EQ(text.substr(at + std::string("\n\n\nDumping atom netlist....\n").size()), row.expected);
    }
}

// The manager frees what it owns and unloads the store's advanced I/O timing data.
TEST(TisManager, DestructionFreesWhatItOwns)
{
    sin_test_reset();
    const dat_timing_models fast = static_cast<dat_timing_models>(1);
    const auto corner = static_cast<DEV_TIMING_MODEL_ENUM>(2);
    // The model is registered under the same pair that the manager is given below. Model and
    // corner are set before loading, since the load call takes no arguments and has to get the
    // pair from the manager.
    sin_test_add_process_model(fast, corner);
    {
        TIS_MANAGER manager(1, nullptr);
        manager.set_timing_model(fast);
        manager.set_timing_corner(corner);
        manager.load_advanced_io_timing_data();
        auto* data = new TIS_ADVANCED_PARASITIC_DATA();
        data->set_general_interconnect_enabled_bit_set(new TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET());
        manager.set_tis_advanced_parasitic_data(data);
        // The explicit free must leave a null pointer behind. A second object is then set, so that
        // the destructor has one to deal with as well.
        manager.free_tis_advanced_parasitic_data();
        EXPECT_EQ(manager.get_tis_advanced_parasitic_data(), nullptr);
        manager.set_tis_advanced_parasitic_data(new TIS_ADVANCED_PARASITIC_DATA());
        // Still 0 inside the block: freeing the parasitic data does not touch the store. The
        // unload belongs to the manager's destruction at the closing brace, after which the count
        // is 1.
        EXPECT_EQ(sin_test_get_unload_count(fast, corner), 0);
    }
    EXPECT_EQ(sin_test_get_unload_count(fast, corner), 1);
    EXPECT_EQ(sin_test_get_live_process_models(), 0);
    sin_test_reset();
}
}  // namespace
