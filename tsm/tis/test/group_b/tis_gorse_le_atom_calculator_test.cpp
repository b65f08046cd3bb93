// Group-B calculator, logic elements: the LE mux-loading count, the lcell_comb state fill with
// and without placement, the LUT-AB slowdown option and the lcell_comb visits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_gorse_mac_util.h"
#include "tis_manager_impl.h"

namespace
{
constexpr int LE_CALC_SLOWDOWN = 40;

DTM_NODE_ENUM le_calc_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// Opens two things to the tests: the constructors of the base class and its mux-loading counts,
// whose size shows how many groups got an entry.
class LE_CALCULATOR : public TIS_GORSE_ATOM_CALCULATOR
{
public:
    using TIS_GORSE_ATOM_CALCULATOR::TIS_GORSE_ATOM_CALCULATOR;
    using TIS_GORSE_ATOM_CALCULATOR::m_le_mux_loading_counts;
};

// An lcell_comb node: LUT arcs (rise pair) of `base` + k in the node and base + 34000 + k in
// the light-loading subtree, untagged chain arcs for every transition pair, the slowdown value.
void le_calc_lcell_node(DTM_TEST_TREE_BUILDER& tree, std::vector<int> path, int base)
{
    // The variant paths extend the path of the cell: 161, 96 becomes 161, 96, 34 for light loading
    // and 161, 96, 237 for BLE 1.
    std::vector<int> light = path;
    light.push_back(34);
    std::vector<int> ble1 = path;
    ble1.push_back(237);
    for (const std::vector<int>* p : {&path, &light, &ble1})
    {
        // The builder takes a braced list, so the vector is spelled out by its length, which runs
        // from 2 to 4: speed and cell, then 170 for a minimum tree, then a variant.
        DTM_TEST_TREE_BUILDER& at = p->size() == 2   ? tree.at({(*p)[0], (*p)[1]})
                                    : p->size() == 3 ? tree.at({(*p)[0], (*p)[1], (*p)[2]})
                                                     : tree.at({(*p)[0], (*p)[1], (*p)[2], (*p)[3]});
        // The address of the vector tells the variant. With base 100 the cell gets 100 to 106, the
        // light subtree 34100 to 34106 and the BLE 1 subtree 23800 to 23806.
        const int b = p == &light ? base + 34000 : p == &ble1 ? base + 23700 : base;
        for (int k = 0; k < 7; ++k)
            at.arc(DTM_TEST_INPUT_OUTPUT, 12 + k, 9, b + k, 0, 61, 61);
    }
    // The loop ends in the BLE 1 subtree; without this move back to the cell, the slowdown value
    // and the chain arcs would land there.
    tree.at({path[0], path[1]});
    if (path.size() == 3)
        tree.at({path[0], path[1], path[2]});
    // The minimum trees get the value as well, so a minimum arc that stays at 500 shows that the
    // slowdown was held back and not merely absent from the model.
    tree.value(1040, {61, 61}, LE_CALC_SLOWDOWN);
    // A chain arc that a calculation looks up and does not find is a fatal error, so a pair
    // missing here could end a visit early.
    const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    for (const auto& t : pairs)
        for (int input : {12, 13, 14, 15, 17, 2, 273})
            for (int output : {0, 8, 252})
                tree.arc(DTM_TEST_INPUT_OUTPUT, input, output, 1, 0, t[0], t[1]);
}

// Both speeds' lcell_comb nodes with their MIN subtrees.
DTM_NODE* le_calc_model()
{
    // The bases tell speed and tree apart: 100 and 500 are the maximum and minimum trees of speed
    // 161, 200 and 600 those of speed 162.
    DTM_TEST_TREE_BUILDER tree;
    le_calc_lcell_node(tree, {161, 96}, 100);
    le_calc_lcell_node(tree, {161, 96, 170}, 500);
    le_calc_lcell_node(tree, {162, 96}, 200);
    le_calc_lcell_node(tree, {162, 96, 170}, 600);
    return tree.take();
}

// Locations: index i at (1, 1, z = i) for i < 6, then (2, 2, 0), then (1, 1, z) for z = 10,
// 12, 16, 19 and 21 (indexes 7 .. 11); the die sites of 4 and 5 are memory LABs (603 and 606),
// the others plain LABs.  Blocks of element 0 at (1, 1, 0), (1, 1, 4) and (2, 2, 0).
class GorseLeAtomCalculator : public ::testing::Test
{
protected:
    // Sets up the global surroundings a calculator reads: the device with its die sites, then the
    // locations and blocks of the die, then the root of the timing model, and last the store with
    // its own device. Location index i has to describe the same place as die site i, because an
    // atom carries one number for both.
    void SetUp() override
    {
        msg_test_start_capture();
        acf_test_reset();
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(55), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.set_basic_int(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT, DEV_LOCATION_Z);
        b.create_die_info();
        b.create_pad_info();
        // Entry i belongs to location index i. The sites 4 and 5 are both expected as element 606
        // by the state fill test, although lcell() places its atoms with element 605: the site
        // decides.
        const int elements[] = {605, 605, 605, 605, 603, 606, 605, 605, 605, 605, 605, 605};
        for (unsigned gid = 0; gid < 12; ++gid)
            b.add_die_site(gid, static_cast<DEV_ELEMENT_ENUM>(elements[gid]), "LAB", {});
        dmgr_test_set_current_device(b.build());
        DYGR_TEST_DIE_BUILDER die;
        // Indexes 0 to 5 are sub-locations of one LAB at (1, 1). Index 6 is alone at (2, 2), which
        // gives the tests a second LAB.
        for (int i = 0; i < 7; ++i)
        {
            DEV_LOCATION location;
            location.set_data(DEV_LOCATION_X, i < 6 ? 1 : 2);
            location.set_data(DEV_LOCATION_Y, i < 6 ? 1 : 2);
            location.set_data(DEV_LOCATION_Z, i < 6 ? i : 0);
            die.add_location(location);
        }
        // Still in the LAB at (1, 1). The order fixes the indexes the register tests use: z 10 is
        // index 7 and z 21 is index 11.
        for (int z : {10, 12, 16, 19, 21})
        {
            DEV_LOCATION location;
            location.set_data(DEV_LOCATION_X, 1);
            location.set_data(DEV_LOCATION_Y, 1);
            location.set_data(DEV_LOCATION_Z, z);
            die.add_location(location);
        }
        die.set_grid(10, 10);
        // Cells are grouped by four sub-locations, each group known by the block at its first one:
        // z 0 to z 3 belong to the block at z 0, and z 4 starts the next group.
        m_blocks[0] = die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), 1, 1, 0);
        m_blocks[1] = die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), 1, 1, 4);
        m_blocks[2] = die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), 2, 2, 0);
        std::string error;
        // A failed build gives an empty result and an error text; the assertion then stops before
        // the die is installed, and the test body does not run.
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        DTM_TEST_TREE_BUILDER tree;
        // The registered root is empty because the tests hand their own model to the constructor
        // of the calculator.
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        m_store.set_device(new TIS_GORSE_DEVICE(4));
        m_sink = m_netlist.add_atom(CDB_ATOM_GORSE_FF_ENUM);
    }
    // Device, die, netlist and assignments are global to the test program, so whatever a test left
    // behind would feed the next one.
    void TearDown() override
    {
        cdb_test_reset();
        acf_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // An lcell_comb at the location (-1: none), its COMBOUT loaded or not.
    CDB_ATOM_NODE* lcell(int location, bool loaded = true, CDB_ATOM_TYPE type = CDB_ATOM_GORSE_LCELL_COMB_ENUM)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(type);
        if (location >= 0)
            CDB_TEST_NETLIST_BUILDER::set_location(atom, location, static_cast<DEV_ELEMENT_ENUM>(605));
        // The output exists even when nothing loads it, so a loaded and an unloaded cell differ in
        // fanout alone.
        CDB_ATOM_OTERM* combout = CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(9));
        // The loads go to one shared register; the running index gives each cell an input of its
        // own there.
        if (loaded)
            CDB_TEST_NETLIST_BUILDER::connect(
                combout, CDB_TEST_NETLIST_BUILDER::add_iterm(m_sink, static_cast<DB_INPUT_PORT_TYPE>(20), m_inputs++));
        return atom;
    }
    // A register placed as `impl` at the location (-1: none).
    CDB_ATOM_NODE* ff(int impl, int location = -1)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_GORSE_FF_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_physical_implementation(atom, static_cast<DEV_PHYS_IMPL_ENUM>(impl));
        if (location >= 0)
            CDB_TEST_NETLIST_BUILDER::set_location(atom, location, static_cast<DEV_ELEMENT_ENUM>(605));
        return atom;
    }
    // Routes the driver's output into the sink's input (flagged routed); returns the input.
    CDB_ATOM_ITERM* route(CDB_ATOM_NODE* driver, int out_port, CDB_ATOM_NODE* sink, int in_port)
    {
        // The connection is made twice, in the atom netlist and in the routing netlist, where it
        // takes one node for the driver and two for the sink. The input term is handed to the
        // routing as well, so the route can be found from the atom's input.
        CDB_TEST_NETLIST_BUILDER::connect(driver, static_cast<DB_OUTPUT_PORT_TYPE>(out_port), sink,
                                          static_cast<DB_INPUT_PORT_TYPE>(in_port));
        CDB_ATOM_ITERM* iterm = sink->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(in_port));
        CDB_TEST_NETLIST_BUILDER::set_flags(iterm, 0x40);
        CDB_RE_NODE* driver_re = m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(5), driver);
        m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(7), sink);
        CDB_RE_NODE* pin = m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(8), sink, true);
        m_routing.connect(m_routing.add_single_output(driver_re, static_cast<DB_OUTPUT_PORT_TYPE>(out_port)), pin,
                          static_cast<DB_INPUT_PORT_TYPE>(in_port), 0, iterm);
        return iterm;
    }
    // A routed input without a driver atom, at LAB input `leim`.
    void lab_input(CDB_ATOM_NODE* sink, int in_port, int leim)
    {
        // There is no driver here, so what the calculator can learn about this input is its LAB
        // input number, which translate_fitter_leim_numbering turns into a type.
        CDB_ATOM_ITERM* iterm = CDB_TEST_NETLIST_BUILDER::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(in_port));
        CDB_TEST_NETLIST_BUILDER::set_flags(iterm, 0x40);
        m_routing.set_leim_number(iterm, leim);
    }
    // The chip entry whose routing is m_routing, also the atoms'.
    CDB_CHIP_DB_ENTRY* chip()
    {
        // The revision has to be open before the entry is set and read back through the name
        // manager. The entry refers to the netlist inside m_routing, so routes and LAB inputs
        // added after this call are still seen; the tests call chip() first and add them later.
        cdb_test_open_revision("top");
        CDB_TEST_CHIP_ENTRY entry;
        entry.chip_name = "top";
        entry.re_netlist = m_routing.get_netlist();
        cdb_test_set_chip_entry(entry);
        CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
        m_netlist.set_chip_db_entry(chip);
        return chip;
    }
    TIS_GORSE_DEVICE* device() { return dynamic_cast<TIS_GORSE_DEVICE*>(m_store.get_device()); }
    // The store keeps the nodes by atom id. An atom that was given no util has no node, and the
    // tests expect null for it.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(55)};
    CDB_TEST_RE_NETLIST_BUILDER m_routing;
    // Source of unique ids for the routing nodes; route() uses up three per call.
    unsigned m_gid = 100;
    CDB_ATOM_NODE* m_sink = nullptr;
    int m_inputs = 0;
    int m_blocks[3] = {};
};
}  // namespace

TEST_F(GorseLeAtomCalculator, MuxLoadingCountsLoadedCellsPerGroupOfFour)
{
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    LE_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // The cells at z 0, 2 and 3 share one group, the cell at z 4 is in the next one, and the last
    // cell lies in the other LAB.
    CDB_ATOM_NODE* first = lcell(0);
    CDB_ATOM_NODE* second = lcell(3);
    CDB_ATOM_NODE* unloaded = lcell(2, false);
    CDB_ATOM_NODE* alone = lcell(4);
    CDB_ATOM_NODE* unplaced = lcell(-1);
    CDB_ATOM_NODE* elsewhere = lcell(6, false);

    EXPECT_EQ(calc.get_ble0_global_id(first), static_cast<unsigned>(m_blocks[0]));
    EXPECT_EQ(calc.get_ble0_global_id(second), static_cast<unsigned>(m_blocks[0]));
    EXPECT_EQ(calc.get_ble0_global_id(alone), static_cast<unsigned>(m_blocks[1]));
    // All bits set means that no block was found, here because the atom has no location.
    EXPECT_EQ(calc.get_ble0_global_id(unplaced), 0xFFFFFFFFu);

    calc.initialize_le_mux_loading_count();
    // The second loaded cell is held back, so the first reading finds one loaded cell in its
    // group; the unloaded neighbour at z 2 does not raise the count.
    for (CDB_ATOM_NODE* atom : {first, unloaded, alone, unplaced, elsewhere})
        calc.add_le_mux_loading(atom);
    EXPECT_EQ(calc.get_mux_loading(first), 1);
    EXPECT_EQ(calc.get_mux_loading(alone), 1);
    calc.add_le_mux_loading(second);
    // The group's second loaded cell: every cell of the group, loaded or not, counts 2.
    EXPECT_EQ(calc.get_mux_loading(first), 2);
    EXPECT_EQ(calc.get_mux_loading(unloaded), 2);
    // No count (no loaded cell, no location): 2.
    EXPECT_EQ(calc.get_mux_loading(elsewhere), 2);
    EXPECT_EQ(calc.get_mux_loading(unplaced), 2);
    // The entries are for the groups at z 0 and z 4. The unplaced cell and the unloaded one in the
    // other LAB created none.
    EXPECT_EQ(calc.m_le_mux_loading_counts.size(), 2u);

    // The shared sink is a register, and only lcell_comb atoms may be counted.
    EXPECT_FATAL_INTERNAL_ERROR(calc.add_le_mux_loading(m_sink), "atom_node->is_lcell_comb()", "TIS");
    calc.initialize_le_mux_loading_count();
    EXPECT_TRUE(calc.m_le_mux_loading_counts.empty());

    // Without placement there are no groups to count in, so the cell that read 1 above now reads
    // the fallback 2.
    LE_CALCULATOR unplaced_calc(root.get(), &m_store, nullptr, false);
    unplaced_calc.add_le_mux_loading(alone);
    EXPECT_EQ(unplaced_calc.get_mux_loading(alone), 2);
}

TEST_F(GorseLeAtomCalculator, StateFillWithAndWithoutPlacement)
{
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    CDB_ATOM_NODE* mlab = lcell(4);  // z 4: BLE 0; site 603
    CDB_ATOM_NODE* ble1 = lcell(3);  // z 3: BLE 1; plain LAB
    // These two settings give the cell its extended and fractured modes. The rows below show that
    // fractured is taken without placement as well, while extended is then left off.
    CDB_TEST_NETLIST_BUILDER::set_bit(ble1, 44);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(ble1, 98, true);
    CDB_ATOM_NODE* memory = lcell(5);  // z 5: BLE 0; site 606
    // With placement, site 603 comes out as element 606, and the loading is 1 because one loaded
    // cell is counted per row. Without placement the fill falls back to element 605, BLE 0 and
    // loading 2, whatever the site of the atom.
    const struct
    {
        bool placement;
        CDB_ATOM_NODE* atom;
        int element;
        int ble;
        bool extended;
        bool fractured;
        int mux_loading;
    } cases[] = {
        {true, mlab, 606, 0, false, false, 1},  {true, ble1, 605, 1, true, true, 1},
        {true, memory, 606, 0, false, false, 1}, {false, mlab, 605, 0, false, false, 2},
        {false, ble1, 605, 0, false, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.atom->get_id()) + (c.placement ? " placed" : " unplaced"));
        // A new calculator per row keeps the counts apart; the cells at z 4 and z 5 share a group,
        // and a common calculator would bring them to 2.
        LE_CALCULATOR calc(root.get(), &m_store, nullptr, c.placement);
        calc.add_le_mux_loading(c.atom);
        TIS_GORSE_LCELL_COMB_UTIL util;
        calc.set_lcell_comb_state(&util, c.atom);
        EXPECT_EQ(util.get_dev_element(), c.element);
        EXPECT_EQ(util.get_ble_index(), c.ble);
        EXPECT_EQ(util.is_extended_lut(), c.extended);
        EXPECT_EQ(util.get_is_fractured_mode(), c.fractured);
        EXPECT_EQ(util.get_mux_loading(), c.mux_loading);
        EXPECT_EQ(util.get_speed(), 161);
        EXPECT_FALSE(util.get_is_datad_reg_feedback());
        EXPECT_FALSE(util.get_lutab_slowdown());
        EXPECT_EQ(util.get_manager(), &m_store);
        if (!c.placement)
        {
            EXPECT_EQ(util.get_output_chain_mode(), DTM_NONE);
        }
    }
}

TEST_F(GorseLeAtomCalculator, LutabSlowdownOptionTexts)
{
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    // "on" counts in any mix of case but not with a trailing blank, and "true" counts too. An
    // assignment hides the default even if its text is empty or no known word, so "off" over a
    // default of "on" gives false, and so does the empty text.
    const struct
    {
        const char* derived;      // null: no assignment
        const char* default_text;  // null: no default
        bool on;
    } cases[] = {
        {nullptr, nullptr, false}, {nullptr, "On", true},  {nullptr, "ON", true},    {nullptr, "on ", false},
        {nullptr, "", false},      {nullptr, "off", false}, {"on", nullptr, true},    {"off", "on", false},
        {"", "on", false},         {"\xff", "on", false},   {"true", "off", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.derived ? c.derived : "(none)") + "/" + (c.default_text ? c.default_text : "(none)"));
        // Rows without an assignment or a default depend on this reset; otherwise they would read
        // the text of the row before.
        acf_test_reset();
        cdb_test_reset();
        cdb_test_open_revision("top");
        CDB_TEST_CHIP_ENTRY chip;
        chip.chip_name = "top";
        cdb_test_set_chip_entry(chip);
        // The entry has to be fetched again in each row, since the reset above does away with the
        // revision the previous one came from.
        CDB_CHIP_DB_ENTRY* entry = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
        acf_test_set_project_open(true);
        if (c.derived != nullptr)
            acf_test_add_assignment(1010, "top", c.derived);
        if (c.default_text != nullptr)
            acf_test_set_default_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(1010), 62, c.default_text);
        LE_CALCULATOR calc(root.get(), &m_store, entry, true);
        EXPECT_EQ(calc.get_lutab_slowdown(), c.on);
    }
    // A missing settings manager is a fatal error and is not read as "off".
    acf_test_set_manager_present(false);
    LE_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_lutab_slowdown(), "acf_mgr != NULL", "TIS");
}

TEST_F(GorseLeAtomCalculator, VisitsShareEqualCellsAndComputeNewOnes)
{
    // No assignment is made and the calculator gets no chip entry, so the default text alone turns
    // the slowdown on.
    acf_test_set_default_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(1010), 62, "on");
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    LE_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // The cells at z 0 and z 1 load the same group, which gives both loading 2 and an equal state.
    // The cell at z 4 is alone in its group and reads 1.
    CDB_ATOM_NODE* heavy1 = lcell(0);
    CDB_ATOM_NODE* heavy2 = lcell(1);
    CDB_ATOM_NODE* light = lcell(4);
    CDB_ATOM_NODE* ggx = lcell(6, true, CDB_ATOM_GGX_LCELL_COMB_ENUM);
    // The counting has to be finished before the first visit. If heavy1 were visited before heavy2
    // was counted, it would read loading 1, take the light-loading subtree and no longer share its
    // util with heavy2.
    calc.initialize_le_mux_loading_count();
    for (CDB_ATOM_NODE* atom : {heavy1, heavy2, light, ggx})
        calc.add_le_mux_loading(atom);
    for (CDB_ATOM_NODE* atom : {heavy1, heavy2, light, ggx})
        atom->accept(&calc);

    // Three gorse cells make two utils, one shared by the heavy pair and one for the memory-LAB
    // cell; the GGX cell is counted under its own type.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_LCELL_COMB_UTIL_ENUM), 2);
    ASSERT_EQ(device()->get_num_utils(TIS_GGX_LCELL_COMB_UTIL_ENUM), 1);
    EXPECT_NE(dynamic_cast<TIS_GGX_LCELL_COMB_UTIL*>(device()->get_util(TIS_GGX_LCELL_COMB_UTIL_ENUM, 0)), nullptr);
    DTM_NODE* shared = node_of(heavy1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(node_of(heavy2), shared);
    // The shared node is a clone whose link leads back to the model's cell for speed 161, so the
    // calculation changes the clone.
    EXPECT_EQ(shared->get_link(), root->get_node(le_calc_ne(161), le_calc_ne(96)));
    auto arc = [](const DTM_NODE* node, int from) {
        return node->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(9),
                                        DTM_NONE, le_calc_ne(61), le_calc_ne(61));
    };
    // Heavy loading keeps the cloned LUT arcs; the slowdown joins the maximum tree only.
    EXPECT_EQ(arc(shared, 12), 100 + LE_CALC_SLOWDOWN);
    EXPECT_EQ(arc(shared, 14), 102);
    // The minimum tree starts from base 500, and although it holds the slowdown value too, the arc
    // has to stay at 500.
    EXPECT_EQ(arc(shared->get_node(le_calc_ne(170)), 12), 500);
    // The memory-LAB cell alone in its group takes the light-loading subtree; it has no
    // memory-LAB variant in this model, so DATAC and DATAD read illegal and stay.
    DTM_NODE* own = node_of(light);
    ASSERT_NE(own, shared);
    // The light subtree holds base + 34000 + k. DATAA gives 34100 + 40 = 34140; input 16 has k = 4
    // and gives 34104, or 34504 in the minimum tree with its base of 500.
    EXPECT_EQ(arc(own, 12), 34100 + LE_CALC_SLOWDOWN);
    EXPECT_EQ(arc(own, 16), 34104);
    EXPECT_EQ(arc(own, 14), 102);
    EXPECT_EQ(arc(own->get_node(le_calc_ne(170)), 16), 34504);

    // A model without the speed's cell is a broken model (the option off: no registered util
    // equals the cell).
    acf_test_reset();
    DTM_TEST_TREE_BUILDER empty;
    LE_CALCULATOR bare(empty.root(), &m_store, nullptr, false);
    EXPECT_FATAL_INTERNAL_ERROR(bare.visit_atom_gorse_style_lcell_comb(lcell(-1)),
                                "Can't find the LCELL_COMB timing node", "TIS");
}

TEST_F(GorseLeAtomCalculator, LabInputTypes)
{
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    LE_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // The type depends on the number modulo eight: 14 % 8 = 6 gives type 8. The register tests
    // below choose their LAB inputs by this table.
    const int expected[8] = {7, 5, 2, 1, 4, 3, 8, 6};
    for (int n = 0; n < 80; ++n)
        EXPECT_EQ(calc.translate_fitter_leim_numbering(n), expected[n % 8]) << n;
    // 79 is the last number with a type. 80 passes the range check and is refused as secondary,
    // while -1 and 86 already fail the range check.
    EXPECT_EQ(calc.translate_fitter_leim_numbering(79), 6);
    EXPECT_FATAL_INTERNAL_ERROR(calc.translate_fitter_leim_numbering(80), "LEIM is in secondary region", "TIS");
    for (int bad : {-1, 86})
        EXPECT_FATAL_INTERNAL_ERROR(calc.translate_fitter_leim_numbering(bad),
                                    "(leim_number >= 0) && (leim_number < NUM_LAB_LEIMS)", "TIS");
}

TEST_F(GorseLeAtomCalculator, LabRegisterInputModes)
{
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    // This has to come before the calculator is built, because the input modes below are judged by
    // the routing behind this entry.
    CDB_CHIP_DB_ENTRY* entry = chip();
    LE_CALCULATOR calc(root.get(), &m_store, entry, true);
    // Fills a fresh util for each atom, so nothing carries over from the atom before. The calls
    // expected to end in a fatal error do not reach the check on the implementation.
    auto mode_of = [&](CDB_ATOM_NODE* atom) {
        TIS_GORSE_FF_UTIL util;
        calc.set_ff_state(&util, atom);
        EXPECT_EQ(util.get_phys_impl(), TIS_GORSE_FF_PHYS_LE_FF);
        return static_cast<int>(util.get_input_mode());
    };
    // Register cascades by sub-location (indexes 7 .. 11 hold z 10, 12, 16, 19, 21).
    const int cascades[][3] = {{10, 11, 4}, {7, 8, 3}, {7, 9, 5}};
    // A row holds the index of the source, the index of the register and the expected mode. The
    // last two rows share the source at z 10 and differ in the sink: z 12 gives mode 3 and z 16
    // gives mode 5.
    for (const auto& c : cascades)
    {
        CDB_ATOM_NODE* source = ff(392, c[0]);
        CDB_ATOM_NODE* own = ff(392, c[1]);
        route(source, 10, own, 20);
        EXPECT_EQ(mode_of(own), c[2]) << c[0] << " -> " << c[1];
    }
    // The output port of the driving cell decides: COMBOUT, port 9, gives mode 1 and port 8 gives
    // mode 2.
    for (int port : {9, 8})
    {
        CDB_ATOM_NODE* own = ff(392, 7);
        route(lcell(0), port, own, 20);
        EXPECT_EQ(mode_of(own), port == 9 ? 1 : 2);
    }
    // Packed registers by the LAB input of their SDATA.
    const int packed[][2] = {{9, 6}, {14, 9}, {15, 7}, {16, 8}, {2, 1}};
    // Traced through the type table: LAB input 9 has 9 % 8 = 1, hence type 5 and mode 6; LAB input
    // 14 has type 8 and mode 9. Types 5 to 8 thus give a mode one higher, while LAB input 2 has
    // type 2 and gives mode 1.
    for (const auto& p : packed)
    {
        CDB_ATOM_NODE* own = ff(392, 7);
        lab_input(own, 32, p[0]);
        EXPECT_EQ(mode_of(own), p[1]) << p[0];
    }
    // Index 6 is at (2, 2) and index 7 at (1, 1), so this cascade would cross from one LAB into
    // another, which is a fatal error.
    CDB_ATOM_NODE* far = ff(392, 6);
    CDB_ATOM_NODE* own = ff(392, 7);
    route(far, 10, own, 20);
    EXPECT_FATAL_INTERNAL_ERROR(mode_of(own), "Inter LAB Register cascasde is not supported", "TIS");
    CDB_ATOM_NODE* misplaced = ff(400, 7);
    EXPECT_FATAL_INTERNAL_ERROR(mode_of(misplaced), "Invalid Physical Implementation of the GORSE_FF atom", "TIS");
}

TEST_F(GorseLeAtomCalculator, LutRegisterSwapsByLabInput)
{
    std::unique_ptr<DTM_NODE> root(le_calc_model());
    CDB_CHIP_DB_ENTRY* entry = chip();
    LE_CALCULATOR calc(root.get(), &m_store, entry, true);
    const struct
    {
        int port, leim;
        bool swap;
    } cases[] = {{20, 6, true}, {20, 4, false}, {30, 12, true}, {30, 14, false}, {20, -1, false}};
    // The two ports expect opposite types. LAB inputs 6 and 14 both have type 8, which means
    // swapped on port 20 and in place on port 30; LAB inputs 4 and 12 have type 4, with the
    // opposite result. A number of -1 leaves the inputs unswapped.
    for (const auto& c : cases)
    {
        CDB_ATOM_NODE* atom = ff(394, 7);
        lab_input(atom, c.port, c.leim);
        TIS_GORSE_FF_UTIL util;
        calc.set_ff_state(&util, atom);
        EXPECT_EQ(util.get_swap_lutreg_inputs(), c.swap) << c.port << " " << c.leim;
        EXPECT_EQ(util.get_phys_impl(), TIS_GORSE_FF_PHYS_LUT_FF);
    }
    CDB_ATOM_NODE* odd = ff(394, 7);
    // LAB input 2 has type 2, which is neither of the two types accepted for a LUT register.
    lab_input(odd, 20, 2);
    TIS_GORSE_FF_UTIL util;
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_ff_state(&util, odd),
                                "leim_type == TIS_ALE_LEIM_F1 || leim_type == TIS_ALE_LEIM_DC1", "TIS");
    // Without a chip entry there is no routing netlist to read the LAB input from; that is a fatal
    // error and not an answer of "not swapped".
    LE_CALCULATOR without_routing(root.get(), &m_store, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(without_routing.set_ff_state(&util, odd), "re_netlist != 0", "TIS");
}

TEST_F(GorseLeAtomCalculator, RegisterAndLutramVisits)
{
    DTM_TEST_TREE_BUILDER tree;
    // Node 97 serves the registers and node 159 the LUT RAM; both get a minimum tree under 170, as
    // the lcell_comb model above does.
    for (std::initializer_list<int> path : {std::initializer_list<int>{161, 97}, {161, 97, 170}, {161, 159},
                                            {161, 159, 170}})
    {
        tree.at(path);
        const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
        for (const auto& t : pairs)
        {
            // The register arcs hold 10 and value 769 holds 1. The LUT RAM check further down
            // expects their sum, 11.
            tree.value(769, {t[0], t[1]}, 1);
            for (int reg : {145, 146, 148})
                tree.reg(reg, 9, 10, t[0], t[1]);
        }
        // The arc starts at 1 and has to end at 620, the value stored beside it, which tells a
        // computed clone from a mere copy.
        tree.value(620, {61, 61}, 620).arc(DTM_TEST_INPUT_BURIED, 20, 28, 1, 0, 61, 61);
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    LE_CALCULATOR calc(root.get(), &m_store, nullptr, false);
    CDB_ATOM_NODE* first = ff(392);
    CDB_ATOM_NODE* second = ff(392);
    CDB_ATOM_NODE* untimed = ff(399);
    for (CDB_ATOM_NODE* atom : {first, second, untimed})
        atom->accept(&calc);
    // The two equal registers share one util and one node. The atom with implementation 399 gets
    // neither, and its visit raises no error.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_FF_UTIL_ENUM), 1);
    DTM_NODE* clone = node_of(first);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(node_of(second), clone);
    EXPECT_EQ(node_of(untimed), nullptr);
    EXPECT_EQ(clone->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(20), static_cast<DB_BURIED_PORT_TYPE>(28),
                                        DTM_NONE, le_calc_ne(61), le_calc_ne(61)),
              620);

    CDB_ATOM_NODE* ram = m_netlist.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM);
    ram->accept(&calc);
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_LUTRAM_UTIL_ENUM), 1);
    const DTM_NODE* ram_clone = node_of(ram);
    ASSERT_NE(ram_clone, nullptr);
    EXPECT_EQ(ram_clone->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(148), static_cast<DTM_ENUM>(9),
                                           le_calc_ne(60), le_calc_ne(60)),
              11);

    // A LUT RAM at sub-location 2 is on BLE 1: 32 words whatever its depth setting says.
    CDB_ATOM_NODE* ble1 = lcell(2, false, CDB_ATOM_GORSE_LUTRAM_ENUM);
    // The depth setting is filled in on purpose: the checks below expect 32 words from the BLE
    // position in spite of it.
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(ble1, 127, 1);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(ble1, 29, 1);
    TIS_GORSE_LUTRAM_UTIL util;
    calc.set_lutram_state(&util, ble1);
    EXPECT_EQ(util.get_ble_index(), 1);
    EXPECT_EQ(util.get_lutram_depth_mode(), 32u);
    EXPECT_EQ(util.get_dtm_lutram_mode(), 235);

    // A feed-through mode that is none of the setting's values is refused where it enters, so
    // that no store holds it: an error names the atom and the value, and the atom gets no util.
    for (int feed : {3, -1})
    {
        // One value lies above the setting's range and one below it, so both ends are tried.
        SCOPED_TRACE(feed);
        CDB_ATOM_NODE* odd = lcell(2, false, CDB_ATOM_GORSE_LUTRAM_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(odd, 29, feed);
        // The counter runs on through both rounds, so the check compares with its value just
        // before this visit.
        const int refused = calc.get_unknown_atom_count();
        // Empties the capture, so that the one message counted below comes from this visit.
        msg_test_clear_messages();
        odd->accept(&calc);
        EXPECT_EQ(calc.get_unknown_atom_count(), refused + 1);
        // The one util is still that of the first LUT RAM; set_lutram_state above filled a local
        // util and registered nothing.
        EXPECT_EQ(device()->get_num_utils(TIS_GORSE_LUTRAM_UTIL_ENUM), 1);
        EXPECT_EQ(node_of(odd), nullptr);
        const std::vector<MSG_TEST_RECORD> messages = msg_test_get_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, 337019u);
        EXPECT_EQ(messages[0].text, "Atom #" + std::to_string(odd->get_id()) + " has LUT RAM feed-through mode " +
                                        std::to_string(feed) +
                                        ", which is not a value of that setting: its delays are not computed");
    }
}

namespace
{
// A DSP block's pieces under (block) and (block, 170): the minimum period, the register
// nodes, and per mode the micro node (marker value 1, 2 for the variant 35) and the
// port-to-port nodes (marker 10, arcs plain 1, tagged 862 and 865 for the rise pair).
void le_calc_mac_block(DTM_TEST_TREE_BUILDER& tree, int block, std::initializer_list<int> modes)
{
    const int pairs[][2] = {{61, 61}, {60, 61}, {61, 60}, {60, 60}};
    // The first round builds the maximum tree directly below the block, the second repeats it
    // below 170 with a minimum period of 300 in place of 400.
    for (bool min : {false, true})
    {
        std::vector<int> prefix = {block};
        if (min)
            prefix.push_back(170);
        // Walks a path below the prefix and creates the nodes that are missing, so the pieces can
        // be added in any order and a path asked for twice leads to the same node. An empty path
        // gives the block, or its minimum node in the second round. A new child is handed to its
        // parent node.
        auto node_at = [&](std::vector<int> rest) {
            std::vector<int> path = prefix;
            path.insert(path.end(), rest.begin(), rest.end());
            DTM_NODE* node = tree.root();
            for (int id : path)
            {
                DTM_NODE* child = node->get_node(le_calc_ne(id));
                if (child == nullptr)
                {
                    child = new DTM_NODE(le_calc_ne(id));
                    node->add_node(child);
                }
                node = child;
            }
            return node;
        };
        node_at({})->add_node_delay(min ? 300 : 400, static_cast<DTM_ENUM>(770));
        // The register nodes carry no values; one stands directly below the block and one below
        // each transition pair, where the assembly looks for them.
        node_at({65});
        for (const auto& t : pairs)
            node_at({t[0], t[1], 65});
        for (int mode : modes)
            for (bool variant : {false, true})
            {
                std::vector<int> base = {mode};
                if (variant)
                    base.push_back(35);
                std::vector<int> micro = base;
                micro.push_back(58);
                // The marker shows later which micro node was chosen: 1 for the plain mode and 2
                // for the variant.
                node_at(micro)->add_node_delay(variant ? 2 : 1, static_cast<DTM_ENUM>(5));
                // One port-to-port node without transitions, then one per pair. Their paths have
                // one and three ids, which the size check below uses to find the rise pair.
                std::vector<std::vector<int>> p2ps = {{50}};
                for (const auto& t : pairs)
                    p2ps.push_back({t[0], t[1], 50});
                for (const auto& rest : p2ps)
                {
                    // Block 1 has port-to-port nodes for the plain mode and for the variant. Block
                    // 2 keeps one set directly below the mode, so its variant path leads to a
                    // micro node alone.
                    std::vector<int> path = block == 1 ? base : std::vector<int>{mode};
                    path.insert(path.end(), rest.begin(), rest.end());
                    DTM_NODE* p2p = node_at(path);
                    p2p->add_node_delay(10, static_cast<DTM_ENUM>(5));
                    if (rest.size() == 3 && rest[0] == 61 && rest[1] == 61)
                    {
                        p2p->add_p2p_node_delay(1, static_cast<DB_INPUT_PORT_TYPE>(12), static_cast<DB_OUTPUT_PORT_TYPE>(3),
                                                DTM_NONE, le_calc_ne(61), le_calc_ne(61));
                        // The delay of a tagged arc equals its tag, so a reading of 862 or 865
                        // where 1 is expected names the arc it came from.
                        for (int tag : {862, 865})
                            p2p->add_p2p_node_delay(tag, static_cast<DB_INPUT_PORT_TYPE>(12),
                                                    static_cast<DB_OUTPUT_PORT_TYPE>(3), static_cast<DTM_ENUM>(tag),
                                                    le_calc_ne(61), le_calc_ne(61));
                    }
                }
            }
    }
}
}  // namespace

TEST_F(GorseLeAtomCalculator, DspBlocksAssembledFromTheModel)
{
    // Block 1 feeds the multipliers and block 2 the output stages.
    DTM_TEST_TREE_BUILDER tree;
    le_calc_mac_block(tree, 1, {72, 71});
    le_calc_mac_block(tree, 2, {174, 71});
    std::unique_ptr<DTM_NODE> root(tree.take());
    LE_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Reads the marker from the micro node of an assembled block; the piece has to exist, since
    // the pointer is used unchecked.
    auto micro_marker = [](const DTM_NODE* block) {
        return block->get_node(le_calc_ne(58))->get_node_delay(static_cast<DTM_ENUM>(5));
    };

    // Base width 0 at sub-location 0 takes the variant; at sub-location 2 the plain mode.
    CDB_ATOM_NODE* corner = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_MULT_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_attribute(corner, 20, 0);
    CDB_TEST_NETLIST_BUILDER::set_location(corner, 0, static_cast<DEV_ELEMENT_ENUM>(605));
    CDB_ATOM_NODE* upper = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_MULT_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_attribute(upper, 20, 0);
    CDB_TEST_NETLIST_BUILDER::set_location(upper, 2, static_cast<DEV_ELEMENT_ENUM>(605));
    corner->accept(&calc);
    upper->accept(&calc);
    // The two multipliers differ in sub-location alone, so the second util and the different
    // markers come from the placement.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_MAC_MULT_UTIL_ENUM), 2);
    const DTM_NODE* c = node_of(corner);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(micro_marker(c), 2);
    // The minimum tree has to choose the same variant as the maximum tree.
    EXPECT_EQ(micro_marker(c->get_node(le_calc_ne(170))), 2);
    EXPECT_EQ(micro_marker(node_of(upper)), 1);
    // Micro, a register and a port-to-port piece per pair, and the MIN copy with the same.
    for (const DTM_NODE* block : std::initializer_list<const DTM_NODE*>{c, c->get_node(le_calc_ne(170))})
    {
        EXPECT_NE(block->get_node(le_calc_ne(65)), nullptr);
        EXPECT_NE(block->get_node(le_calc_ne(50)), nullptr);
        // A piece's link leads to the model node it was made from; a piece without one was not
        // taken from the model.
        for (const auto& t : {std::pair{61, 61}, std::pair{60, 61}, std::pair{61, 60}, std::pair{60, 60}})
        {
            const DTM_NODE* reg = block->get_node(le_calc_ne(t.first), le_calc_ne(t.second), le_calc_ne(65));
            const DTM_NODE* p2p = block->get_node(le_calc_ne(t.first), le_calc_ne(t.second), le_calc_ne(50));
            ASSERT_NE(reg, nullptr);
            ASSERT_NE(p2p, nullptr);
            EXPECT_NE(p2p->get_link(), nullptr);
            EXPECT_NE(reg->get_link(), nullptr);
        }
    }
    // 300 comes from the second round of the block builder, so the minimum copy kept its own
    // period and did not take the 400 of the maximum tree.
    EXPECT_EQ(c->get_node(le_calc_ne(170))->get_node_delay(static_cast<DTM_ENUM>(770)), 300);
    // The minimum period into the registers of the pieces' pair nodes.
    EXPECT_EQ(c->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(160), static_cast<DTM_ENUM>(24), le_calc_ne(61),
                                   le_calc_ne(61)),
              400);

    // Output stage in mode 174: the variant only with an unregistered multiplier input; the
    // rounding arcs only when it rounds.
    auto mac_out = [&](bool registered, bool rounding) {
        CDB_ATOM_NODE* a = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_MULT_ENUM);
        CDB_ATOM_NODE* b = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_MULT_ENUM);
        // The condition reads (registered || mult == a) ? 1 : 0, so `a` has registered inputs
        // either way and `b` loses them when `registered` is false. One multiplier without
        // registers is enough to select the variant.
        for (CDB_ATOM_NODE* mult : {a, b})
            for (int port : {12, 13})
                CDB_TEST_NETLIST_BUILDER::set_attribute(mult, 10000 + port, registered || mult == a ? 1 : 0);
        CDB_ATOM_NODE* out = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_OUT_ENUM);
        // This bit puts the stage into a mode; the modeless atom further down lacks it, and its
        // visit ends in a fatal error.
        CDB_TEST_NETLIST_BUILDER::set_bit(out, 34);
        if (rounding)
            CDB_TEST_NETLIST_BUILDER::set_attribute(out, 21, 1);
        // The stage finds its multipliers through its inputs 12 and 13, so both have to be
        // connected before the visit.
        CDB_TEST_NETLIST_BUILDER::connect(a, static_cast<DB_OUTPUT_PORT_TYPE>(3), out, static_cast<DB_INPUT_PORT_TYPE>(12));
        CDB_TEST_NETLIST_BUILDER::connect(b, static_cast<DB_OUTPUT_PORT_TYPE>(3), out, static_cast<DB_INPUT_PORT_TYPE>(13));
        out->accept(&calc);
        return node_of(out);
    };
    const DTM_NODE* registered = mac_out(true, false);
    const DTM_NODE* skipped = mac_out(false, true);
    ASSERT_NE(registered, nullptr);
    ASSERT_NE(skipped, nullptr);
    // Marker 1 is the plain mode with both multipliers registered; marker 2 is the variant, taken
    // for the unregistered `b`.
    EXPECT_EQ(micro_marker(registered), 1);
    EXPECT_EQ(micro_marker(skipped), 2);
    auto data_arc = [](const DTM_NODE* block) {
        return block->get_node(le_calc_ne(61), le_calc_ne(61), le_calc_ne(50))
            ->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(12), static_cast<DB_OUTPUT_PORT_TYPE>(3), DTM_NONE,
                                 le_calc_ne(61), le_calc_ne(61));
    };
    EXPECT_EQ(data_arc(registered), 1);
    EXPECT_EQ(data_arc(skipped), 1);  // the pieces' arcs are theirs; the block's own arc is written
    // Asked of the block node itself, the same arc reads as illegal: its delay is found in the
    // pair piece that data_arc goes to.
    EXPECT_EQ(skipped->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(12), static_cast<DB_OUTPUT_PORT_TYPE>(3),
                                          DTM_NONE, le_calc_ne(61), le_calc_ne(61)),
              DTM_ILLEGAL_DELAY);

    CDB_ATOM_NODE* modeless = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_OUT_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(modeless->accept(&calc), "Invalid mode for the MAC_OUT", "TIS");
    // With no multiplier on its first data input there is no register to ask about, so the
    // question itself is a fatal error and not a plain false.
    CDB_ATOM_NODE* orphan = m_netlist.add_atom(CDB_ATOM_GORSE_MAC_OUT_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(calc.is_mac_mult_input_register_skipped(orphan), "mac_mult_dataa_node != 0", "TIS");
}
