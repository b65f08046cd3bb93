// Group-C calculator, logic elements: the LE mux-loading count, the LUT cell state before and
// after placement, the chain crossing modes, the register input modes and clock inversion, the
// LAB input types, the clock uncertainties, the locally routed clocks, the LUT RAM modes (with the
// 16-deep slices) and the three visits.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_le_util.h"

namespace
{
// Tests write port numbers as plain integers, so these casts keep their tables short. No range
// check is made: an unknown number goes through unchanged.
DB_INPUT_PORT_TYPE wle_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE wle_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}

// Redeclares the calculator's step functions as public, so a test can run one step on one atom and
// inspect the utility object or the stored value. Only the last test goes through the visits
// themselves. The inherited constructors take the timing model root, the store, a third argument
// that is null in these tests, and a flag that is true after the fit and false before it.
class WOLMERKV_LE_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
    using TIS_WOLMERKV_ATOM_CALCULATOR::get_lcell_comb_chain_mode;
    using TIS_WOLMERKV_ATOM_CALCULATOR::is_ff_clock_locally_routed;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_annotate_local_routing_jitter;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_ff_clock_uncertainty;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_ff_state;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_lcell_comb_state;
    using TIS_WOLMERKV_ATOM_CALCULATOR::set_lutram_state;
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_ALE_LEIM_TYPE;
    using TIS_WOLMERKV_ATOM_CALCULATOR::translate_fitter_leim_numbering;
};

// Stands in as the registered PLL provider for the length of a test. The fixture owns the object,
// so it has to be unregistered in TearDown before the fixture is destroyed.
class WOLMERKV_LE_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

// A logic-element block node with its MIN subtree: untagged chain arcs of the LUT cell, the
// register's clock and data arcs, for every transition pair.
void wle_block(DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> path, std::initializer_list<int> min_path)
{
    // Each of the two paths receives the same arcs once per pair: 7 x 3 chain arcs plus 2 register
    // arcs, times 5 pairs, makes 115 arcs per path and 230 per call.
    const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    for (std::initializer_list<int> p : {path, min_path})
    {
        tree.at(p);
        for (const auto& t : pairs)
        {
            for (int input : {12, 13, 14, 15, 17, 2, 273})
                for (int output : {0, 8, 252})
                    tree.arc(DTM_TEST_INPUT_OUTPUT, input, output, 1, 0, t[0], t[1]);
            // Both register arcs end at 28 but carry different values, 70 from input 7 and 20 from
            // input 20, so they can be told apart. Input 7 is the port the tests use as the
            // register clock and input 20 the one they route data into.
            tree.arc(DTM_TEST_INPUT_BURIED, 7, 28, 70, 0, t[0], t[1]).arc(DTM_TEST_INPUT_BURIED, 20, 28, 20, 0, t[0], t[1]);
        }
    }
}

// Cells, registers and LUT RAMs under both speeds and directly below the root, and the I/O
// registers of side 47.
DTM_NODE* wle_model()
{
    DTM_TEST_TREE_BUILDER tree;
    // The same three blocks hang under 161, under 162 and directly below the root. A lookup that
    // takes the wrong level therefore still finds a node, which is why the visit test compares the
    // exact template and not just the presence of one.
    for (int block : {96, 97, 159})
    {
        wle_block(tree, {161, block}, {161, block, 170});
        wle_block(tree, {162, block}, {162, block, 170});
        wle_block(tree, {block}, {block, 170});
    }
    // The I/O registers have no speed level; their path is side 8/47, then 29, then the kind. The
    // visit test expects an implementation 396 register to land on kind 165.
    for (int kind : {165, 166, 167, 259})
        wle_block(tree, {8, 47, 29, kind}, {8, 47, 29, kind, 170});
    // The side's transition nodes (69) that an I/O input register's clone takes over.
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        // The two condition arrays are read in parallel: entry p of both gives one pair of input
        // and output transitions.
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        // A zero input condition means the node is not split by transition, so it sits directly
        // below 47 without the two condition levels. Other pairs get the path 47, in, out, 69.
        // Both forms are repeated below the MIN node 170.
        if (in == 0)
        {
            tree.at({8, 47, 69});
            tree.at({8, 47, 170, 69});
        }
        else
        {
            tree.at({8, 47, in, out, 69});
            tree.at({8, 47, 170, in, out, 69});
        }
    }
    // The caller takes over the tree; SetUp puts it straight into m_root.
    return tree.take();
}

// The die: LAB locations by (x, y, z) (see location()), sites by location index (memory LAB 603
// at the location (1, 1, 8)), blocks of element 0 per group of four sub-locations at (1, 1) and
// (1, 2); column properties: (1, 1) bottom-half skippable, (2, 1) top-half skippable.
class WolmerkvLeAtomCalculator : public ::testing::Test
{
protected:
    // The order matters: the location map is filled first because both set_device and the die loop
    // walk it, and the die and timing models are installed before the store and the calculators
    // are used.
    void SetUp() override
    {
        msg_test_start_capture();
        tis_register_pll_info_provider(&m_no_pll_info);
        // Since C++17 the right side of the assignment is evaluated before the new key is
        // inserted, so the indexes start at 0. With 15 values of z, (1, 1, 8) gets 6, (1, 2, 0)
        // gets 15, and the 4 x 2 x 15 grid has 120 locations. The z values must stay in ascending
        // order, because the die loop below walks the map in key order and expects the same
        // numbering.
        for (int x = 1; x <= 4; ++x)
            for (int y = 1; y <= 2; ++y)
                for (int z : {0, 1, 2, 3, 4, 5, 8, 17, 18, 19, 21, 27, 28, 30, 57})
                    m_locations[{x, y, z}] = static_cast<int>(m_locations.size());
        // Family 51 is the default; tests that need another family call set_device again in their
        // body.
        set_device(51, DEV_DEVICE_HULM6);
        DYGR_TEST_DIE_BUILDER die;
        for (const auto& [xyz, index] : m_locations)
        {
            DEV_LOCATION at;
            at.set_data(DEV_LOCATION_X, std::get<0>(xyz));
            at.set_data(DEV_LOCATION_Y, std::get<1>(xyz));
            at.set_data(DEV_LOCATION_Z, std::get<2>(xyz));
            // The die hands out its own indexes in order of insertion. They must equal those in
            // m_locations, since placed() and set_device use the map's index as the die location.
            EXPECT_EQ(die.add_location(at), index);
        }
        die.set_grid(10, 10);
        // A block starts at each multiple of four from 0 to 56, so sub-locations 0 to 3 share one
        // block, 4 to 7 the next, and 57 falls into the block at 56. The mux-loading count depends
        // on this grouping.
        for (int z = 0; z < 60; z += 4)
        {
            die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), 1, 1, z);
            die.add_block(static_cast<DEV_ELEMENT_ENUM>(0), 1, 2, z);
        }
        die.set_property(0, 1, 1);
        die.set_property(1, 2, 1);
        std::string error;
        auto description = die.build(&error);
        // A failed build stops SetUp here; GoogleTest then skips the test body but still runs
        // TearDown, so the global state is cleared all the same.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        // The device manager gets an empty tree as its root node. The calculators do not depend on
        // it for their templates: they receive the filled tree of m_root through their
        // constructor.
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
        dmgr_test_set_loaded_timing_model_enum(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        // The fixture keeps no pointer of its own to this object; device() fetches it back from
        // the store when a test counts utility objects.
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
        m_root.reset(wle_model());
        // One register serves as the load for the COMBOUT of the loaded cells. It is also the atom
        // of the wrong type that the mux-loading test passes in.
        m_sink = m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM);
    }
    // These registrations and test databases are global, so anything left behind would reach the
    // next test. The provider goes first because it points into this fixture.
    void TearDown() override
    {
        tis_register_pll_info_provider(nullptr);
        cdb_test_reset();
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // The current device: the family and device; the die sites are the location indexes.
    void set_device(int family, DEV_DEVICE_ENUM device)
    {
        // Replaces only the current device. Die, store, netlist and timing model stay as they are,
        // so a test can switch family halfway and go on with the same atoms and calculator.
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), device, DEV_PART_GENERIC);
        b.set_basic_int(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT, DEV_LOCATION_Z);
        b.create_die_info();
        b.create_pad_info();
        for (const auto& [xyz, index] : m_locations)
            b.add_die_site(static_cast<unsigned>(index),
                           static_cast<DEV_ELEMENT_ENUM>(xyz == std::make_tuple(1, 1, 8) ? 603 : 605), "LAB", {});
        dmgr_test_set_current_device(b.build());
    }
    // A coordinate that SetUp did not register makes at() throw; z = 6, for instance, is not on
    // the die.
    int location(int x, int y, int z) const { return m_locations.at({x, y, z}); }

    // An atom of the type at (x, y, z) on a site of `element`; x -1: unplaced.
    CDB_ATOM_NODE* placed(CDB_ATOM_TYPE type, int x, int y, int z, int element = 605)
    {
        // The running number gives each atom a name of its own, "cell0", "cell1" and so on, even
        // when several atoms share one location.
        CDB_ATOM_NODE* atom = m_netlist.add_atom(type, "cell" + std::to_string(m_names++));
        // An unplaced atom still gets its element; only the location becomes -1, and y and z are
        // ignored.
        if (x >= 0)
            CDB_TEST_NETLIST_BUILDER::set_location(atom, location(x, y, z), static_cast<DEV_ELEMENT_ENUM>(element));
        else
            CDB_TEST_NETLIST_BUILDER::set_location(atom, -1, static_cast<DEV_ELEMENT_ENUM>(element));
        return atom;
    }
    // A LUT cell whose COMBOUT is loaded or not.
    CDB_ATOM_NODE* cell(int x, int y, int z, bool loaded = true)
    {
        CDB_ATOM_NODE* atom = placed(CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, x, y, z);
        CDB_ATOM_OTERM* combout = CDB_TEST_NETLIST_BUILDER::add_oterm(atom, wle_out(9));
        // m_inputs gives each load a new index on port 20 of the shared sink, so two cells never
        // compete for the same input. An unloaded cell keeps its COMBOUT terminal but has nothing
        // connected to it.
        if (loaded)
            CDB_TEST_NETLIST_BUILDER::connect(combout, CDB_TEST_NETLIST_BUILDER::add_iterm(m_sink, wle_in(20), m_inputs++));
        return atom;
    }
    // Without coordinates the register is unplaced, which is enough for tests that look only at
    // its implementation, its clock or its role as a driver.
    CDB_ATOM_NODE* ff(int impl, int x = -1, int y = 0, int z = 0)
    {
        CDB_ATOM_NODE* atom = placed(CDB_ATOM_WOLMERKV_FF_ENUM, x, y, z);
        CDB_TEST_NETLIST_BUILDER::set_physical_implementation(atom, static_cast<DEV_PHYS_IMPL_ENUM>(impl));
        return atom;
    }
    // Routes the driver's output into the sink's input (flagged routed); returns the input.
    CDB_ATOM_ITERM* route(CDB_ATOM_NODE* driver, int out_port, CDB_ATOM_NODE* sink, int in_port)
    {
        // The netlist connection is made first, because the input terminal looked up next is the
        // one that gets flagged and then passed along with the routed connection.
        CDB_TEST_NETLIST_BUILDER::connect(driver, wle_out(out_port), sink, wle_in(in_port));
        CDB_ATOM_ITERM* iterm = sink->get_input_term_by_type(wle_in(in_port));
        CDB_TEST_NETLIST_BUILDER::set_flags(iterm, 0x40);
        CDB_RE_NODE* driver_re = m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(5), driver);
        m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(7), sink);
        CDB_RE_NODE* pin = m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(8), sink, true);
        // Runs from a single output on the driver's routing node to the pin node of the sink.
        // Passing iterm ties this routed connection to the netlist input, so both views describe
        // the same net.
        m_routing.connect(m_routing.add_single_output(driver_re, wle_out(out_port)), pin, wle_in(in_port), 0, iterm);
        return iterm;
    }
    // The chip entry whose routing is m_routing, also the atoms'.
    CDB_CHIP_DB_ENTRY* chip()
    {
        // The revision is opened before the entry is set, and the entry is then fetched back
        // through the name manager. The register test calls this before it builds its routes, so
        // it relies on nodes added to m_routing later being visible through the netlist handed
        // over here.
        cdb_test_open_revision("top");
        CDB_TEST_CHIP_ENTRY entry;
        entry.chip_name = "top";
        entry.re_netlist = m_routing.get_netlist();
        cdb_test_set_chip_entry(entry);
        CDB_CHIP_DB_ENTRY* chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
        m_netlist.set_chip_db_entry(chip);
        return chip;
    }
    // Gives null if the store holds a device of another type.
    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    // Null means that no timing node was assigned to the atom, which is the expected result for
    // untimed registers.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    // The clock uncertainty stored for the atom's port; -1 when there is none.
    int uncertainty(const TIS_MANAGER_IMPL& store, const CDB_ATOM_NODE* atom, int port = 7)
    {
        // The store returns four values, and the helper checks that they are symmetric before
        // reducing them to one. A stored 35 must read as rise 35, fall 35 and both minimum values
        // -35.
        int rise = 0, fall = 0, min_rise = 0, min_fall = 0;
        if (!store.get_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), wle_in(port), 0, 0,
                                            static_cast<tis_delay_adder_types>(5), &rise, &fall, &min_rise, &min_fall))
            return -1;
        EXPECT_EQ(fall, rise);
        EXPECT_EQ(min_rise, -rise);
        EXPECT_EQ(min_fall, -rise);
        return rise;
    }

    // Maps (x, y, z) to the location index shared by the atoms, the die and the device sites.
    std::map<std::tuple<int, int, int>, int> m_locations;
    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
    CDB_TEST_RE_NETLIST_BUILDER m_routing;
    std::unique_ptr<DTM_NODE> m_root;
    WOLMERKV_LE_NO_PLL_INFO m_no_pll_info;
    // Next routing node id, shared by route() and the clock test's own route builder so that nodes
    // in m_routing do not get the same id.
    unsigned m_gid = 100;
    CDB_ATOM_NODE* m_sink = nullptr;
    // Next free input index on m_sink.
    int m_inputs = 0;
    int m_names = 0;
};
}  // namespace

// The count belongs to a block of four sub-locations, while the BLE index is the half of that
// block a cell sits in. Sub-locations 0 and 1 are BLE 0, 2 and 3 are BLE 1, and 4 starts again at
// 0.
TEST_F(WolmerkvLeAtomCalculator, MuxLoadingCountsLoadedCellsPerBle)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* cells[] = {cell(1, 1, 0), cell(1, 1, 1), cell(1, 1, 2), cell(1, 1, 3, false), cell(1, 1, 4),
                              cell(-1, 0, 0), cell(1, 2, 0, false)};
    // Starts the count from empty. All atoms have to be added before a state is read, since a
    // cell's loading depends on its neighbours in the block.
    calc.initialize_le_mux_loading_count();
    for (CDB_ATOM_NODE* atom : cells)
        calc.add_le_mux_loading(atom);
    const struct
    {
        // Position in cells above. Cells 0 to 3 share a block with three loaded outputs, so even
        // the unloaded cell 3 reads 3. Cell 4 is alone in its block and reads 1. The unplaced cell
        // 5 and cell 6, whose block has no loaded output, read the default of 2.
        int index;
        int mux_loading;
        int ble;
    } expected[] = {{0, 3, 0}, {2, 3, 1}, {3, 3, 1}, {4, 1, 0}, {5, 2, 0}, {6, 2, 0}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.index);
        TIS_WOLMERKV_LCELL_COMB_UTIL util;
        calc.set_lcell_comb_state(&util, cells[e.index]);
        EXPECT_EQ(util.get_mux_loading(), e.mux_loading);
        EXPECT_EQ(util.get_ble_index(), e.ble);
    }
    // Emptied again, every cell reads the default loading.
    calc.initialize_le_mux_loading_count();
    TIS_WOLMERKV_LCELL_COMB_UTIL util;
    calc.set_lcell_comb_state(&util, cells[0]);
    EXPECT_EQ(util.get_mux_loading(), 2);
    // A register is refused outright instead of being skipped, so callers must pass LUT cells
    // only.
    EXPECT_FATAL_INTERNAL_ERROR(calc.add_le_mux_loading(m_sink), "atom_node->is_lcell_comb()", "TIS");
}

// Runs the same atom through a calculator after the fit and one before it. Facts from the netlist,
// such as the fractured mode, must agree; facts from the placement must fall back to defaults.
TEST_F(WolmerkvLeAtomCalculator, LutCellStateBeforeAndAfterPlacement)
{
    CDB_ATOM_NODE* next = cell(1, 1, 28);
    // The atom is created with element 605 although the die site at this location holds 603. The
    // state is expected to report 606 after the fit and 605 before it.
    CDB_ATOM_NODE* atom = cell(1, 1, 8);  // a memory-LAB site, BLE 0
    CDB_TEST_NETLIST_BUILDER::set_bit(atom, 44);
    // Setting 98 is what makes the cell fractured. It lives on the atom, so it shows up in both
    // calculators.
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 98, true);
    // Output 0 into input 2 forms the chain. Going from sub-location 8 to 28 in the same LAB
    // counts as an ordinary step with mode 638, because the skip modes need a source at 27 or 57.
    CDB_TEST_NETLIST_BUILDER::connect(atom, wle_out(0), next, wle_in(2));
    CDB_ATOM_NODE* reg = ff(392);
    // A register drives input 15 and a LUT cell drives input 16. Only the register feedback on
    // datad may be reported: the source type and the input both matter.
    route(reg, 10, atom, 15);
    route(cell(1, 1, 5), 9, atom, 16);
    {
        WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
        calc.add_le_mux_loading(atom);
        TIS_WOLMERKV_LCELL_COMB_UTIL util;
        calc.set_lcell_comb_state(&util, atom);
        EXPECT_TRUE(util.get_is_fractured_mode());
        EXPECT_TRUE(util.get_is_datad_reg_feedback());
        EXPECT_FALSE(util.get_is_datad_lut_cascade());
        EXPECT_FALSE(util.get_is_datae_reg_feedback());
        EXPECT_EQ(util.get_output_chain_mode(), 638);
        EXPECT_TRUE(util.is_extended_lut());
        EXPECT_EQ(util.get_dev_element(), 606);
        EXPECT_EQ(util.get_ble_index(), 0);
        // The cell's own COMBOUT is the only loaded output added for its block.
        EXPECT_EQ(util.get_mux_loading(), 1);
        EXPECT_EQ(util.get_speed(), 161);
        EXPECT_EQ(util.get_manager(), &m_store);
    }
    // Before the fit nothing of the placement counts.
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, false);
    // The loading is added here as well, yet the state below still reads the default of 2, since
    // the count applies only after the fit.
    calc.add_le_mux_loading(atom);
    TIS_WOLMERKV_LCELL_COMB_UTIL util;
    calc.set_lcell_comb_state(&util, atom);
    EXPECT_TRUE(util.get_is_fractured_mode());
    EXPECT_EQ(util.get_output_chain_mode(), 0);
    EXPECT_FALSE(util.is_extended_lut());
    EXPECT_EQ(util.get_dev_element(), 605);
    EXPECT_EQ(util.get_mux_loading(), 2);
}

// Source and destination sub-locations select the kind of crossing, and the column property then
// selects the mode. A step from 27 to 28 crosses the middle of a LAB, 57 to 0 goes on into the
// next one, 57 to 30 is a late entry and 27 to 0 in the next LAB an early exit.
TEST_F(WolmerkvLeAtomCalculator, ChainModesByCrossingAndColumn)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // Column 1 is bottom-half skippable, column 2 top-half, column 3 neither.
    const struct
    {
        int x, y, z, dx, dy, dz;
        // Not compared when fatal is set, so those rows carry 0. The last row really expects 0:
        // with an unplaced source there is no crossing to classify and no error is raised.
        int mode;
        const char* fatal;
    } cases[] = {
        {1, 1, 27, 1, 1, 28, 799, nullptr},
        {2, 1, 27, 2, 1, 28, 800, nullptr},
        {3, 1, 27, 3, 1, 28, 0, "Column is neither bottom or top half skippable"},
        {3, 1, 5, 3, 1, 8, 638, nullptr},
        {1, 1, 57, 1, 2, 0, 803, nullptr},
        {2, 1, 57, 2, 2, 0, 804, nullptr},
        {3, 1, 57, 3, 2, 0, 0, "Column is neither bottom or top half skippable"},
        {2, 1, 57, 2, 2, 30, 808, nullptr},
        {1, 1, 57, 1, 2, 30, 0, "Late entry chain in non top half skippable column"},
        {1, 1, 57, 1, 2, 3, 0, "Unsupported chain across LAB"},
        {1, 1, 27, 1, 2, 0, 807, nullptr},
        {2, 1, 27, 2, 2, 0, 0, "Early exit chain in non bottom half skippable column"},
        {1, 1, 27, 1, 2, 30, 0, "Unsupported chain across LAB"},
        {1, 1, 28, 1, 2, 0, 638, nullptr},
        {1, 1, 27, 2, 1, 0, 0, "Inter column chain is not supported for Gorse"},
        {-1, 0, 0, 1, 1, 0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + " -> " +
                     std::to_string(c.dx) + "," + std::to_string(c.dy) + "," + std::to_string(c.dz));
        // Fresh atoms are made for each row without any terminals or connection, as the mode
        // follows from the two placements alone.
        CDB_ATOM_NODE* source = placed(CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, c.x, c.y, c.z);
        CDB_ATOM_NODE* destination = placed(CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, c.dx, c.dy, c.dz);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(calc.get_lcell_comb_chain_mode(source, destination), c.fatal, "TIS");
        else
            EXPECT_EQ(calc.get_lcell_comb_chain_mode(source, destination), c.mode);
    }
    // Both atoms are placed, so the result of 0 for unplaced atoms cannot hide the type check on
    // either end.
    CDB_ATOM_NODE* cell_atom = placed(CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, 1, 1, 0);
    CDB_ATOM_NODE* memory = placed(CDB_ATOM_WOLMERKV_LUTRAM_ENUM, 1, 1, 1, 300);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_lcell_comb_chain_mode(memory, cell_atom),
                                "Source atom in chain is not an LCELL_COMB", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_lcell_comb_chain_mode(cell_atom, memory),
                                "Destination atom in chain is not an LCELL_COMB", "TIS");
}

// Covers the sources a register's data can come from: its packed SDATA input, another register in
// the same LAB, or an output of a LUT cell.
TEST_F(WolmerkvLeAtomCalculator, RegisterInputModes)
{
    // Has to come first, so that the calculator can reach the LAB input numbers and routes that
    // are added to m_routing further down.
    chip();
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // Also checks that the atom was recognised as a logic-element register, so each mode below is
    // known to come from that branch.
    auto mode_of = [&](CDB_ATOM_NODE* atom) {
        TIS_WOLMERKV_FF_UTIL util;
        calc.set_ff_state(&util, atom);
        EXPECT_EQ(util.get_phys_impl(), TIS_WOLMERKV_FF_PHYS_LE_FF);
        return static_cast<int>(util.get_input_mode());
    };
    // Packed through SDATA, by the LAB input number's remainder.
    const struct
    {
        int leim;
        int mode;
    } leims[] = {{9, 5}, {10, 1}, {-1, 1}, {8, 7}, {14, 8}, {15, 6}, {-7, 1}};
    // Number 9 has remainder 1 when divided by 8 and gives mode 5; 8, 14 and 15 have remainders 0,
    // 6 and 7 and give 7, 8 and 6. Remainder 2 falls back to mode 1, and so does a negative
    // number, which must not reach the remainder table.
    for (const auto& l : leims)
    {
        SCOPED_TRACE(l.leim);
        CDB_ATOM_NODE* atom = ff(392, 1, 1, 0);
        CDB_ATOM_ITERM* sdata = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, wle_in(32));
        // Tying the input makes SDATA present without a driving atom, so the LAB input number
        // alone decides the mode.
        CDB_TEST_NETLIST_BUILDER::tie(sdata, true);
        m_routing.set_leim_number(sdata, l.leim);
        EXPECT_EQ(mode_of(atom), l.mode);
    }
    // Register cascades within a LAB.
    CDB_ATOM_NODE* through_lcb = ff(392, 1, 1, 21);
    route(ff(392, 1, 1, 19), 10, through_lcb, 20);
    EXPECT_EQ(mode_of(through_lcb), 4);
    CDB_ATOM_NODE* plain_cascade = ff(392, 1, 1, 19);
    route(ff(392, 1, 1, 17), 10, plain_cascade, 20);
    EXPECT_EQ(mode_of(plain_cascade), 3);
    // One sub-location apart, 18 to 19 matches neither known cascade and is refused.
    CDB_ATOM_NODE* odd = ff(392, 1, 1, 19);
    route(ff(392, 1, 1, 18), 10, odd, 20);
    EXPECT_FATAL_INTERNAL_ERROR(mode_of(odd), "Unknown Intra LAB Register Cascade", "TIS");
    // Same sub-locations as the accepted 19 to 21 cascade, but the source is one row up, so the
    // LAB check must reject it.
    CDB_ATOM_NODE* other_lab = ff(392, 1, 1, 21);
    route(ff(392, 1, 2, 19), 10, other_lab, 20);
    EXPECT_FATAL_INTERNAL_ERROR(mode_of(other_lab), "Inter LAB Register cascasde is not supported", "TIS");
    // A LUT cell's output by the port it is used as; it overrides the packed mode.
    CDB_ATOM_NODE* sumout = ff(392, 1, 1, 2);
    CDB_ATOM_ITERM* sdata = CDB_TEST_NETLIST_BUILDER::add_iterm(sumout, wle_in(32));
    CDB_TEST_NETLIST_BUILDER::tie(sdata, true);
    // Number 9 would give mode 5 on its own. The expected 2 shows that the cell driving input 20
    // wins.
    m_routing.set_leim_number(sdata, 9);
    CDB_ATOM_NODE* adder = cell(1, 1, 1, false);
    route(adder, 8, sumout, 20);
    EXPECT_EQ(mode_of(sumout), 2);
    CDB_ATOM_NODE* lut = cell(1, 1, 3, false);
    CDB_ATOM_NODE* combout = ff(392, 1, 1, 4);
    route(lut, 9, combout, 20);
    EXPECT_EQ(mode_of(combout), 1);
    CDB_ATOM_NODE* unknown = ff(392, 1, 1, 5);
    // Output 0 is the one the chain tests use to link cells. Neither it nor any mode for it is
    // accepted as a register's data source.
    route(cell(1, 1, 8, false), 0, unknown, 20);
    EXPECT_FATAL_INTERNAL_ERROR(mode_of(unknown), "Unknown FF source", "TIS");
    // An implementation no register has.
    CDB_ATOM_NODE* bad = ff(393);
    TIS_WOLMERKV_FF_UTIL util;
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_ff_state(&util, bad), "Invalid Physical Implementation of the WOLMERKV_FF atom",
                                "TIS");
}

// LAB input numbers repeat their types every eight, so 72 reads like 0 and 79 like 7.
TEST_F(WolmerkvLeAtomCalculator, LabInputTypesAndClockInversion)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    const int types[] = {7, 5, 2, 1, 4, 3, 8, 6};
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 72, 79})
        EXPECT_EQ(calc.translate_fitter_leim_numbering(n), types[n % 8]) << n;
    // Number 80 passes the range check but is refused as secondary, whereas 86 and -1 fail the
    // range check itself.
    EXPECT_FATAL_INTERNAL_ERROR(calc.translate_fitter_leim_numbering(80), "LEIM is in secondary region", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.translate_fitter_leim_numbering(86),
                                "(leim_number >= 0) && (leim_number < NUM_LAB_LEIMS)", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.translate_fitter_leim_numbering(-1),
                                "(leim_number >= 0) && (leim_number < NUM_LAB_LEIMS)", "TIS");

    // The inversion rule holds for families 8, 12 and 18 only; a register without clock keeps 0.
    CDB_ATOM_NODE* inverted = ff(392, 1, 1, 0);
    CDB_TEST_NETLIST_BUILDER::set_inverted(CDB_TEST_NETLIST_BUILDER::add_iterm(inverted, wle_in(7)), true);
    CDB_ATOM_NODE* straight = ff(392, 1, 1, 1);
    CDB_TEST_NETLIST_BUILDER::add_iterm(straight, wle_in(7));
    CDB_ATOM_NODE* clockless = ff(392, 1, 1, 2);
    // The calculator is built once, before the family changes, so the second pass also proves that
    // the family is read on each call and not kept from construction.
    for (int family : {51, 12})
    {
        set_device(family, DEV_DEVICE_HULM6);
        // Under family 12 an inverted clock gives 996 and a straight one 995. Family 51 leaves
        // both at 0, the same value a register without a clock terminal keeps.
        const int want[] = {family == 12 ? 996 : 0, family == 12 ? 995 : 0, 0};
        int i = 0;
        for (CDB_ATOM_NODE* atom : {inverted, straight, clockless})
        {
            TIS_WOLMERKV_FF_UTIL util;
            calc.set_ff_state(&util, atom);
            EXPECT_EQ(util.get_clock_inversion(), want[i++]) << family;
        }
    }
}

namespace
{
// A device of the catalogue whose base device (or itself, without one) is `base`; -1 if none.
DEV_DEVICE_ENUM wle_device_of_base(int base)
{
    // Takes the lowest matching device number, so the test names a base device without depending
    // on a particular member of it.
    for (int d = 1; d < 4000; ++d)
    {
        const auto device = static_cast<DEV_DEVICE_ENUM>(d);
        const int b = DEV_PART_MANAGER::get_base_device_of(device);
        // A base of 0 means the device has none, in which case its own number is compared.
        if ((b != 0 ? b : d) == base)
            return device;
    }
    return static_cast<DEV_DEVICE_ENUM>(-1);
}
}  // namespace

TEST_F(WolmerkvLeAtomCalculator, LocallyRoutedClocksAndClockUncertainty)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // The clock reaches the register through local routing: 601 <- 606 <- 448.
    auto clocked = [&](CDB_ATOM_NODE* atom, std::vector<int> route_types, int port = 7) {
        // The terminal is tied, so it has a value without a driving atom; the route built below
        // exists only in m_routing.
        CDB_ATOM_ITERM* term = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, wle_in(port));
        CDB_TEST_NETLIST_BUILDER::tie(term, true);
        // The register needs a routing element of its own before the pin node is added, but a
        // second one must not be created if it already has one.
        if (atom->get_routing_element() == nullptr)
            m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(1), atom);
        CDB_RE_NODE* next = m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(route_types[0]), atom, true);
        CDB_RE_OBJECT* into = nullptr;
        // Builds the route backwards from the register, each new node driving the one before it.
        // For {601, 606, 448}, 606 drives 601 through the clock port and carries the terminal,
        // then 448 drives 606 through input 0 without one.
        for (std::size_t i = 1; i < route_types.size(); ++i)
        {
            CDB_RE_NODE* driver = m_routing.add_node(m_gid++, static_cast<CDB_RE_TYPE>(route_types[i]));
            CDB_RE_OBJECT* input = m_routing.connect(m_routing.add_single_output(driver, wle_out(0)), next,
                                                     i == 1 ? wle_in(port) : wle_in(0), 0, i == 1 ? term : nullptr);
            if (i == 1)
                into = input;
            next = driver;
        }
        (void)into;
        return term;
    };
    CDB_ATOM_NODE* two_nodes = ff(392);
    CDB_ATOM_ITERM* short_route = clocked(two_nodes, {601, 606});
    std::vector<CDB_RE_TYPE> types;
    // Three types are asked for but the route has two nodes, so the call returns false. The vector
    // is still filled with those two, which means callers must test the result and not just the
    // contents.
    EXPECT_FALSE(calc.get_driving_re_types_from_iterm(short_route, 3, &types));
    EXPECT_EQ(types.size(), 2u);
    EXPECT_FALSE(calc.is_ff_clock_locally_routed(two_nodes, short_route));
    CDB_ATOM_NODE* local = ff(392);
    EXPECT_TRUE(calc.is_ff_clock_locally_routed(local, clocked(local, {601, 606, 448})));
    CDB_ATOM_NODE* other = ff(392);
    // The same three node types in another order do not count as local routing, and a null
    // terminal is simply not local.
    EXPECT_FALSE(calc.is_ff_clock_locally_routed(other, clocked(other, {601, 448, 606})));
    EXPECT_FALSE(calc.is_ff_clock_locally_routed(other, nullptr));

    const DEV_DEVICE_ENUM base77 = wle_device_of_base(77);
    const DEV_DEVICE_ENUM base251 = wle_device_of_base(251);
    // The search returns -1 when nothing matches; stopping here keeps that value from being used
    // as a device.
    ASSERT_NE(base77, -1);
    ASSERT_NE(base251, -1);
    const struct
    {
        const char* name;
        // The family of the netlist that holds the atom. The current device stays in family 51 for
        // all rows, so the rows for 8, 9 and 18 show that the uncertainty follows the atom's
        // family.
        int netlist_family;
        DEV_DEVICE_ENUM device;
        int impl;
        bool local;
        // Local routing adds 135 to the register's own uncertainty: the I/O input has 35 and so
        // gives 35 + 135 = 170. Logic-element and untimed registers have none of their own, so
        // they store 135 or nothing. On family 51 with another base device the local share is not
        // added either.
        int expected;  // -1: none stored
    } cases[] = {
        {"IO input, family 51, base 77", 51, base77, 396, false, 35},
        {"IO input, locally routed, base 77", 51, base77, 396, true, 170},
        {"IO resync, family 8", 8, DEV_DEVICE_HULM6, 556, false, 15},
        {"IO output, family 9, base 251", 9, base251, 397, false, 35},
        {"LE register, locally routed, base 77", 51, base77, 392, true, 135},
        {"LE register, locally routed, family 18", 18, DEV_DEVICE_HULM6, 392, true, 135},
        {"LE register, locally routed elsewhere", 51, DEV_DEVICE_HULM6, 392, true, -1},
        {"untimed OE register, locally routed", 18, DEV_DEVICE_HULM6, 400, true, 135},
        {"untimed OE register", 18, DEV_DEVICE_HULM6, 399, false, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set_device(51, c.device);
        // A new store for each row keeps an earlier value from being read back where none is
        // expected. The calculator is built after set_device, so it starts with this row's device
        // in place.
        TIS_MANAGER_IMPL store(0);
        store.set_timing_model(static_cast<dat_timing_models>(0));
        WOLMERKV_LE_CALCULATOR case_calc(m_root.get(), &store, nullptr, true);
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(c.netlist_family));
        CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM, "r");
        CDB_TEST_NETLIST_BUILDER::set_physical_implementation(atom, static_cast<DEV_PHYS_IMPL_ENUM>(c.impl));
        if (c.local)
            clocked(atom, {601, 606, 448});
        else
            CDB_TEST_NETLIST_BUILDER::add_iterm(atom, wle_in(7));
        case_calc.set_ff_clock_uncertainty(atom, false);
        EXPECT_EQ(uncertainty(store, atom), c.expected);
    }
    // A phy clock buffer takes the IO register's uncertainty away.
    CDB_ATOM_NODE* buffered = ff(397);
    CDB_TEST_NETLIST_BUILDER::add_iterm(buffered, wle_in(7));
    calc.set_ff_clock_uncertainty(buffered, true);
    EXPECT_EQ(uncertainty(m_store, buffered), -1);
    // Family 12 handles clock inversion but has no uncertainty values, so its registers must end
    // in an error instead of going without one.
    CDB_TEST_NETLIST_BUILDER family12(static_cast<DEV_FAMILY_ENUM>(12));
    CDB_ATOM_NODE* unsupported = family12.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM, "r");
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(unsupported, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_ff_clock_uncertainty(unsupported, false), "Unsupported family", "TIS");
}

// The mode comes from different facts per family group: families 9 and 51 look at the clock and
// write enable, families 8, 12 and 18 at attribute 43.
TEST_F(WolmerkvLeAtomCalculator, LutRamModesPerFamily)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    auto mode_of = [&](CDB_ATOM_NODE* atom) {
        TIS_WOLMERKV_LUTRAM_UTIL util;
        calc.set_lutram_state(&util, atom);
        return static_cast<int>(util.get_mode());
    };
    // Families 9 and 51: read only unless clock 0 is driven and the write enable can write.
    CDB_ATOM_NODE* driver = ff(392);
    auto lutram = [&](bool clocked, int write_enable) {  // -1 absent, 0 tied low, 1 tied high, 2 driven
        CDB_ATOM_NODE* atom = placed(CDB_ATOM_WOLMERKV_LUTRAM_ENUM, -1, 0, 0);
        // Input 35 is the clock and input 41 the write enable. One register output may drive both,
        // as only the presence of a driver matters here.
        if (clocked)
            CDB_TEST_NETLIST_BUILDER::connect(driver, wle_out(10), atom, wle_in(35));
        if (write_enable == 2)
            CDB_TEST_NETLIST_BUILDER::connect(driver, wle_out(10), atom, wle_in(41));
        else if (write_enable >= 0)
            CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(atom, wle_in(41)), write_enable == 1);
        return atom;
    };
    for (int family : {51, 9})
    {
        SCOPED_TRACE(family);
        set_device(family, DEV_DEVICE_HULM6);
        EXPECT_EQ(mode_of(lutram(false, -1)), 3);
        // Mode 1 is writable and mode 3 read only. A missing write enable does not prevent
        // writing, but one tied low does, even with a clock.
        EXPECT_EQ(mode_of(lutram(true, -1)), 1);
        EXPECT_EQ(mode_of(lutram(true, 0)), 3);
        EXPECT_EQ(mode_of(lutram(true, 1)), 1);
        EXPECT_EQ(mode_of(lutram(true, 2)), 1);
    }
    // Families 8, 12 and 18: the mixed-port feed-through mode.
    for (int family : {8, 12, 18})
    {
        SCOPED_TRACE(family);
        set_device(family, DEV_DEVICE_HULM6);
        // Attribute 43 holds the feed-through mode: 1 and 3 both give mode 4, while 2 gives mode
        // 5.
        for (const auto& [feed, mode] : {std::pair<int, int>{1, 4}, {3, 4}, {2, 5}})
        {
            CDB_ATOM_NODE* atom = lutram(false, -1);
            CDB_TEST_NETLIST_BUILDER::set_attribute(atom, 43, feed);
            EXPECT_EQ(mode_of(atom), mode);
        }
        // Any other mode is the design's: the atom is refused with an error naming it, not the run.
        const int refused = calc.get_unknown_atom_count();
        // Must exist before the call below, so that exactly the one message of this refusal is
        // captured.
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(mode_of(lutram(false, -1)), 0);
        EXPECT_EQ(calc.get_unknown_atom_count(), refused + 1);
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].id, 337019u);
        EXPECT_NE(capture.messages()[0].text.find("LUT RAM feed-through mode 0"), std::string::npos)
            << capture.messages()[0].text;
    }
    set_device(14, DEV_DEVICE_HULM6);
    EXPECT_FATAL_INTERNAL_ERROR(mode_of(lutram(false, -1)),
                                "Unsupported device family in wolmerkv lutram atom calculator", "TIS");
}

// A clocked, writable LUT RAM of families 9 and 51 is 16 deep only when its slice is 16 words
// deep, it offers the deep mode and its instance has option 1041 on (inherited or its own).
TEST_F(WolmerkvLeAtomCalculator, SixteenDeepLutRamBySliceAndOption)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    acf_test_set_project_open(true);
    // Assigned to "top|on" and not to the RAM below it, so "top|on|ram" tests the inherited value
    // and "top|on" the instance's own.
    acf_test_add_assignment(1041, "top|on", "On");
    acf_test_add_assignment(1041, "top|off", "off");
    // "16" is not an on value, so it must leave the RAM in mode 1 just like "off" or no assignment
    // at all.
    acf_test_add_assignment(1041, "top|bad", "16");
    CDB_ATOM_NODE* driver = ff(392);
    auto mode_of = [&](const std::string& instance, int depth, bool deep_mode, bool clocked) {
        auto* ram = static_cast<CDB_ATOM_WOLMERKV_LUTRAM*>(
            m_netlist.add_atom(CDB_ATOM_WOLMERKV_LUTRAM_ENUM, instance));
        if (clocked)
            CDB_TEST_NETLIST_BUILDER::connect(driver, wle_out(10), ram, wle_in(35));
        // The slice is set before the state is computed, since depth and deep mode are read from
        // the atom at that point.
        CDB_TEST_NETLIST_BUILDER::set_lutram_slice(ram, CDB_RAM_SLICE_INFO(depth), deep_mode);
        TIS_WOLMERKV_LUTRAM_UTIL util;
        calc.set_lutram_state(&util, ram);
        return static_cast<int>(util.get_mode());
    };
    const struct
    {
        int depth;
        bool deep_mode;
        const char* instance;
        int mode;
    } cases[] = {
        {16, true, "top|on|ram", 2},  {16, true, "top|on", 2},      {16, true, "top|off|ram", 1},
        {16, true, "top|bad|ram", 1}, {16, true, "top|none", 1},    {32, true, "top|on|ram", 1},
        {0, true, "top|on|ram", 1},   {16, false, "top|on|ram", 1}, {64, false, "top|on|ram", 1},
    };
    for (int family : {51, 9})
    {
        set_device(family, DEV_DEVICE_HULM6);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "family " << family << " depth " << c.depth << " deep "
                                              << c.deep_mode << " " << c.instance);
            EXPECT_EQ(mode_of(c.instance, c.depth, c.deep_mode, true), c.mode);
            // Without a clock the slice does not matter: read only.
            EXPECT_EQ(mode_of(c.instance, c.depth, c.deep_mode, false), 3);
        }
    }
    // A 16-deep slice without instance name is a broken netlist; a shallower one needs no name.
    EXPECT_EQ(mode_of("", 32, true, true), 1);
    // The name is needed to look up the option, and that lookup happens only once the depth is
    // known to be 16.
    EXPECT_FATAL_INTERNAL_ERROR(mode_of("", 16, true, true), "iname != 0", "TIS");
    // Another family's LUT RAM describes no slice.
    CDB_ATOM_NODE* other = m_netlist.add_atom(CDB_ATOM_JEBROV_LUTRAM_ENUM, "top|on|other");
    CDB_TEST_NETLIST_BUILDER::connect(driver, wle_out(10), other, wle_in(35));
    TIS_WOLMERKV_LUTRAM_UTIL util;
    calc.set_lutram_state(&util, other);
    EXPECT_EQ(static_cast<int>(util.get_mode()), 1);
    // TearDown does not reset the assignments, so leaving this out would carry them and the open
    // project into later tests.
    acf_test_reset();
}

// Runs whole visits: a visit computes the atom's state, reuses a node already made for an equal
// state or clones the matching template, and records it under the atom's id.
TEST_F(WolmerkvLeAtomCalculator, VisitsShareEqualConfigurationsAndPickTheirTemplates)
{
    WOLMERKV_LE_CALCULATOR calc(m_root.get(), &m_store, nullptr, true);
    // Two equal cells share one clone of the high-speed cell; a third, fractured, gets its own.
    CDB_ATOM_NODE* a = cell(1, 1, 0);
    // Sub-location 4 is in another block than 0 but has the same BLE index, and no loading was
    // added, so both cells end up with equal states.
    CDB_ATOM_NODE* b = cell(1, 1, 4);
    CDB_ATOM_NODE* c = cell(1, 2, 0);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(c, 98, true);
    for (CDB_ATOM_NODE* atom : {a, b, c})
        atom->accept(&calc);
    ASSERT_NE(node_of(a), nullptr);
    EXPECT_EQ(node_of(a), node_of(b));
    EXPECT_NE(node_of(c), node_of(a));
    // The link leads from the clone back to its template, here block 96 under speed 161.
    EXPECT_EQ(node_of(a)->get_link(), m_root->get_node(static_cast<DTM_NODE_ENUM>(161), static_cast<DTM_NODE_ENUM>(96)));
    // Three cells but two configurations, so two utility objects.
    EXPECT_EQ(device()->get_num_utils(TIS_WOLMERKV_LCELL_COMB_UTIL_ENUM), 2);

    // Registers: the LE register below its speed, the I/O input register below its side; the
    // untimed output-enable registers get no node.
    CDB_ATOM_NODE* le = ff(392, 1, 1, 1);
    CDB_ATOM_NODE* io = ff(396);
    CDB_ATOM_NODE* untimed = ff(399);
    for (CDB_ATOM_NODE* atom : {le, io, untimed})
        atom->accept(&calc);
    ASSERT_NE(node_of(le), nullptr);
    EXPECT_EQ(node_of(le)->get_link(), m_root->get_node(static_cast<DTM_NODE_ENUM>(161), static_cast<DTM_NODE_ENUM>(97)));
    ASSERT_NE(node_of(io), nullptr);
    EXPECT_EQ(node_of(io)->get_link(),
              m_root->get_node(static_cast<DTM_NODE_ENUM>(8), static_cast<DTM_NODE_ENUM>(47),
                               static_cast<DTM_NODE_ENUM>(29), static_cast<DTM_NODE_ENUM>(165)));
    EXPECT_EQ(node_of(untimed), nullptr);
    // Only the logic-element and the I/O register leave a configuration behind; the untimed one
    // adds none.
    EXPECT_EQ(device()->get_num_utils(TIS_WOLMERKV_FF_UTIL_ENUM), 2);

    // Family 12 keeps its logic elements directly below the root.
    set_device(12, DEV_DEVICE_HULM6);
    CDB_ATOM_NODE* ram = placed(CDB_ATOM_JEBROV_LUTRAM_ENUM, -1, 0, 0);
    // Without a feed-through mode family 12 would refuse the atom and report an error; 2 is an
    // accepted value.
    CDB_TEST_NETLIST_BUILDER::set_attribute(ram, 43, 2);
    ram->accept(&calc);
    ASSERT_NE(node_of(ram), nullptr);
    // Block 159 also exists under 161 and 162, so the check on the exact node shows that the speed
    // level was left out.
    EXPECT_EQ(node_of(ram)->get_link(), m_root->get_node(static_cast<DTM_NODE_ENUM>(159)));
}
