/*
 * Exercises the DDIO placement op on small device grids and netlists built by hand. A test first
 * adds grid locations and atoms, then installs the environment, director and op, and lastly runs a
 * building or placing step. Results are read back from the op's groups, the director's locked
 * constraints, counted calls and captured debug texts. The stubs, the director and the message
 * capture are process-wide state, so the base fixture resets them on construction and tears them
 * down again. The derived fixtures add a ready placement case and a clocked output multiplexer.
 */
#include "fhulm_ddio_op.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cut_atom_io.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "halvardt_test.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace {

constexpr auto DDIO_TEST_LE = static_cast<DEV_ELEMENT_ENUM>(516);
constexpr auto DDIO_TEST_FF = static_cast<DEV_ELEMENT_ENUM>(604);
constexpr auto DDIO_TEST_IBUF = static_cast<DEV_ELEMENT_ENUM>(607);
// The refused-placement test spells this number out in the trace text it expects to be absent, "of
// type 610". If the two drift apart, that check passes without testing anything.
constexpr auto DDIO_TEST_PAD = static_cast<DEV_ELEMENT_ENUM>(610);
constexpr auto DDIO_TEST_PAD_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
constexpr auto DDIO_TEST_IBUF_IN = static_cast<DB_INPUT_PORT_TYPE>(0);
constexpr auto DDIO_TEST_IBUF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr auto DDIO_TEST_FF_D = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr auto DDIO_TEST_FF_Q = static_cast<DB_OUTPUT_PORT_TYPE>(10);
// Constraints are stored per source, and ddio_location() asks for this one, so a lock held under
// another source would read as not placed.
constexpr unsigned DDIO_TEST_SOURCE = 0x20000000;

// The op with the base's debug report switched on.
class DdioReportingOp : public FHULM_DDIO_PLACEMENT_OP_FHULM
{
public:
    // The flag is assigned in the body because a derived class cannot initialise a base member in
    // its initialiser list.
    explicit DdioReportingOp(FITCC_ENV* env) : FHULM_DDIO_PLACEMENT_OP_FHULM(env) { m_report = true; }
};

// A fit whose device grid is built by the test (`grid`, then install); the current device
// carries a die with a LAB description.
class DdioOpFixture
{
public:
    DdioOpFixture() : netlist(static_cast<DEV_FAMILY_ENUM>(14))
    {
        // Several tests compare exact call counts, for instance 2 or 3 checker requests per case,
        // and they build a new fixture for each case, so counting has to start afresh here.
        fmain_test_reset();
        acf_test_reset();
        acf_test_set_project_open(true);
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(701), 1);
        device.create_die_info();
        device.set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(227), static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0),
                                    1);
        dmgr_test_set_current_device(device.build());
        m_atom_io.reset(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14)));
    }

    ~DdioOpFixture()
    {
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        // The op goes first, while the environment and director it was built on still exist. Left
        // to the implicit member destruction it would outlive m_env and m_atom_io, which are
        // declared after it and so are destroyed before it.
        op.reset();
        // env is null until install() has run, and then there is no checker or director to take
        // down.
        if (env != nullptr) {
            env->free_clock_region_checker();
            // The director is a single global object, and tests that loop over cases create one
            // fixture after another, so it must be gone before the next install().
            FITCC_PLACEMENT_DIRECTOR::destroy_director();
        }
        dmgr_test_reset();
        acf_test_reset();
    }

    // Before install() the device belongs to the builder, afterwards it is reached through the
    // environment. Tests can therefore add locations first and still ask for location indices once
    // the op exists.
    FITCC_DEVICE& grid() { return env != nullptr ? *env->get_device() : m_env.device(); }

    // A LAB at (x, y): a LUT at sub-location 0 and `registers` registers after it.
    void add_lab(int x, int y, int registers)
    {
        grid().add_location(x, y, 0, DDIO_TEST_LE);
        // Sub-location 0 is taken by the LUT, so registers start at 1. The locations are added in
        // one run, which the bin test relies on when it expects the ids lab, lab + 1 and lab + 2.
        for (int z = 1; z <= registers; ++z)
            grid().add_location(x, y, z, DDIO_TEST_FF);
    }

    // A pad and its input buffer; the buffer's data output is returned.
    CDB_ATOM_NODE* add_input_pin(const std::string& name)
    {
        // The pad must be created directly before its buffer: tests find it again as the atom
        // whose id is the buffer's id minus one.
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        CDB_ATOM_NODE* buffer = netlist.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, name + "~ibuf");
        CDB_TEST_NETLIST_BUILDER::connect(pad, DDIO_TEST_PAD_OUT, buffer, DDIO_TEST_IBUF_IN);
        // The output exists even if nothing reads it, and add_register() can attach any number of
        // registers to it later.
        CDB_TEST_NETLIST_BUILDER::add_oterm(buffer, DDIO_TEST_IBUF_OUT);
        return buffer;
    }

    // A register whose data input comes from `from` (`port`), with assignment 897 when `flag`
    // is not empty.
    CDB_ATOM_NODE* add_register(const std::string& name, CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE port,
                                const std::string& flag = "")
    {
        CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, name);
        CDB_TEST_NETLIST_BUILDER::connect(from, port, reg, DDIO_TEST_FF_D);
        CDB_TEST_NETLIST_BUILDER::add_oterm(reg, DDIO_TEST_FF_Q);
        // No assignment is different from an unusable one. In the input group test a buffer
        // without a flagged data register gets no group, while the text "seventy" still produces a
        // group of the buffer and its pad.
        if (!flag.empty())
            acf_test_add_assignment(897, name, flag);
        return reg;
    }

    FHULM_DDIO_PLACEMENT_OP_FHULM& install(bool checker = false, bool report = false)
    {
        // The family must be the one used for the netlist, the device and the atom utility in the
        // constructor. Call this once the grid and the netlist are complete; the returned op stays
        // owned by the fixture.
        m_env.set_family(static_cast<DEV_FAMILY_ENUM>(14));
        m_env.set_netlist(netlist.get_netlist());
        m_env.set_cut_atom_io(m_atom_io.get());
        env = m_env.install();
        if (checker)
            env->alloc_and_load_clock_region_checker();
        // The director is built on the environment and is reached through a global getter, so it
        // is put in place before the op is created.
        FITCC_PLACEMENT_DIRECTOR::create_director(env);
        // Capture begins before the op is created, so that texts from its constructor onwards can
        // be found by traced().
        msg_test_start_capture();
        msg_test_set_debug_level(2);
        if (report)
            op = std::make_unique<DdioReportingOp>(env);
        else
            op = std::make_unique<FHULM_DDIO_PLACEMENT_OP_FHULM>(env);
        return *op;
    }

    // The atom ids of every cell group, in creation order.
    std::vector<std::vector<int>> cell_group_ids() const
    {
        // The order of groups and of cells inside them is kept, so comparing with a literal list
        // checks the order too. op must exist, so install() comes first.
        std::vector<std::vector<int>> groups;
        for (const auto& group : op->get_cell_groups()) {
            groups.emplace_back();
            for (const auto& cell : group->get_cells())
                groups.back().push_back(cell->get_atom_id());
        }
        return groups;
    }

    // The exact location the director holds for the atom from the DDIO placer, (-1, -1, -1)
    // for none.
    static std::tuple<int, int, int> ddio_location(const CDB_ATOM_NODE* atom)
    {
        // Goes through the global director, so it works only between install() and the end of the
        // fixture.
        const FMAIN_LOCKED_CONSTRAINT* locked = FITCC_PLACEMENT_DIRECTOR::get_director()
                                                    ->get_location_constraint(atom->get_id())
                                                    ->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(DDIO_TEST_SOURCE));
        // Grid coordinates start at 0, so the negative triple cannot be mistaken for a real
        // location; the rollback test compares against it.
        if (locked == nullptr)
            return {-1, -1, -1};
        return {locked->get_x(), locked->get_y(), locked->get_sub_location()};
    }

    static bool traced(const std::string& text)
    {
        // The whole text must match and the record must be a debug message; a prefix or a part of
        // the text does not count. A check that something was not traced is therefore only as good
        // as its exact wording.
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_DEBUG && record.text == text)
                return true;
        return false;
    }

    CDB_TEST_NETLIST_BUILDER netlist;
    // Not owned here; null until install() has run, which grid() and the destructor use to tell
    // the two states apart.
    FITCC_ENV* env = nullptr;
    std::unique_ptr<FHULM_DDIO_PLACEMENT_OP_FHULM> op;

private:
    FITCC_TEST_ENV_BUILDER m_env;
    std::unique_ptr<CUT_ATOM_IO> m_atom_io;
};

TEST(FhulmDdioOpTest, BinGroupsCoverTheTwoRingsInsideTheIoRing)
{
    // (nx, ny) -> bin groups: the positions 1 .. max - 1 within two of an inner edge; all of
    // them once a side has at most five inner positions.
    const std::vector<std::tuple<int, int, int>> cases = {
        {9, 9, 49 - 9}, {6, 6, 16}, {9, 6, 7 * 4}, {10, 9, 56 - 4 * 3}};
    // For 9 x 9 the inner positions run from 1 to 7 on each axis. Those at 1, 2, 6 and 7 belong to
    // the two rings, so the 3 x 3 centre drops out and 49 - 9 = 40 groups remain. For 10 x 9 the
    // centre is 4 x 3, which leaves 56 - 12 = 44.
    for (const auto& [nx, ny, groups] : cases) {
        DdioOpFixture fit;
        // One location in the far corner is enough to stretch the grid to nx by ny. It lies on the
        // outer ring with no LAB beside it, so it adds neither a group nor a bin.
        fit.grid().add_location(nx - 1, ny - 1, 0, DDIO_TEST_PAD);
        FHULM_DDIO_PLACEMENT_OP_FHULM& op = fit.install();
        ASSERT_TRUE(op.build_ddio_bin_groups());
        // No position holds a LAB: every group is counted, none holds a bin.
        EXPECT_TRUE(DdioOpFixture::traced("FHULM_DDIO: DDIO Placement Op created " + std::to_string(groups) +
                                          " Bin groups and 0 Bins"))
            << nx << "x" << ny;
    }
}

TEST(FhulmDdioOpTest, LabsTakeTheirCellsAndThePadsBesideThem)
{
    // Row y = 1 reads from left to right: pad, buffer and a stray register at x = 0, the first LAB
    // at 1, a pad at 2, the second LAB at 3. The pad at x = 2 is thus a neighbour of both LABs.
    DdioOpFixture fit;
    fit.add_lab(1, 1, 2);
    const int shared_pad = fit.grid().add_location(2, 1, 0, DDIO_TEST_PAD);  // between two LABs: no LAB itself
    fit.add_lab(3, 1, 1);
    const int left_pad = fit.grid().add_location(0, 1, 0, DDIO_TEST_PAD);
    const int left_ibuf = fit.grid().add_location(0, 1, 1, DDIO_TEST_IBUF);
    fit.grid().add_location(0, 1, 2, DDIO_TEST_FF);  // neither pad nor buffer: no bin
    // Fixes the grid at 7 x 7. No LAB touches this pad, so it is missing from the eight bins
    // counted at the end.
    fit.grid().add_location(6, 6, 0, DDIO_TEST_PAD);
    FHULM_DDIO_PLACEMENT_OP_FHULM& op = fit.install();
    ASSERT_TRUE(op.build_ddio_bin_groups());

    const int lab_a = fit.grid().get_location_index(1, 1, 0);
    const int lab_b = fit.grid().get_location_index(3, 1, 0);
    const FSAC_DDIO_BIN_GROUP* group_a = op.get_ddio_bin_group_for_gid(lab_a);
    const FSAC_DDIO_BIN_GROUP* group_b = op.get_ddio_bin_group_for_gid(lab_b);
    ASSERT_NE(group_a, nullptr);
    ASSERT_NE(group_b, nullptr);
    // Position (2, 1) is among the 24 positions counted below, yet the pad's id leads to no group.
    EXPECT_EQ(op.get_ddio_bin_group_for_gid(shared_pad), nullptr);

    std::vector<std::pair<int, DEV_ELEMENT_ENUM>> lcells;
    for (const FSAC_DDIO_BIN* bin : group_a->get_lcell_bins())
        lcells.emplace_back(bin->get_gid(), bin->get_element());
    const std::vector<std::pair<int, DEV_ELEMENT_ENUM>> expected_lcells = {
        {lab_a, DDIO_TEST_LE}, {lab_a + 1, DDIO_TEST_FF}, {lab_a + 2, DDIO_TEST_FF}};
    EXPECT_EQ(lcells, expected_lcells);
    std::vector<int> io_a;
    for (const auto& [bin, io_type] : group_a->get_io_bins()) {
        io_a.push_back(bin->get_gid());
        EXPECT_EQ(io_type, FSAC_DDIO_IO_ANY);
    }
    // Neighbours in the order left, right, below, above.
    EXPECT_EQ(io_a, (std::vector<int>{left_pad, left_ibuf, shared_pad}));
    // The size is asserted before the index below is used; exactly one entry also shows that the
    // pads at x = 0 are not offered to the second LAB.
    ASSERT_EQ(group_b->get_io_bins().size(), 1u);
    // This compares the bin objects themselves, not their ids: both LABs share one bin for the pad
    // between them instead of holding a copy each.
    EXPECT_EQ(group_b->get_io_bins()[0].first, group_a->get_io_bins()[2].first);
    // The region ends at the LAB's own column, although its I/O bins reach from x = 0 to x = 2.
    EXPECT_EQ(group_a->get_region_constraint().get_effective_locked_constraint()->get_x_max(), 1);

    // 3 + 2 logic-cell bins and three I/O bins, the shared pad once; the 5 x 5 inner positions
    // of the 7 x 7 grid but the middle one.
    EXPECT_TRUE(DdioOpFixture::traced("FHULM_DDIO: DDIO Placement Op created 24 Bin groups and 8 Bins"));
    EXPECT_TRUE(DdioOpFixture::traced("FHULM_DDIO: Created bin of type IO_PAD at GID " + std::to_string(shared_pad)));
    EXPECT_TRUE(DdioOpFixture::traced("FHULM_DDIO: Created bin of type FF at GID " + std::to_string(lab_a + 1)));
}

TEST(FhulmDdioOpTest, InputCellGroupsFollowTheUsersRegisterFlags)
{
    DdioOpFixture fit;
    // Only gives the device a 5 x 5 grid. The cell groups checked here come from the netlist and
    // the assignments, so no LAB is needed.
    fit.grid().add_location(4, 4, 0, DDIO_TEST_PAD);
    // 74: the register; 75: the register and the registers it feeds; other values and texts
    // mark the buffer without adding the register.
    CDB_ATOM_NODE* buffer = fit.add_input_pin("top|din");
    CDB_ATOM_NODE* plain = fit.add_register("top|plain", buffer, DDIO_TEST_IBUF_OUT, "74");
    CDB_ATOM_NODE* with_latch = fit.add_register("top|latched", buffer, DDIO_TEST_IBUF_OUT, "75");
    fit.add_register("top|other", buffer, DDIO_TEST_IBUF_OUT, "12");
    fit.add_register("top|unflagged", buffer, DDIO_TEST_IBUF_OUT);
    // Carries no input flag itself; it joins the group because "top|latched", which drives its
    // data input, is flagged with 75.
    CDB_ATOM_NODE* latch = fit.add_register("top|latch", with_latch, DDIO_TEST_FF_Q);
    CDB_ATOM_NODE* pad = fit.netlist.get_netlist()->get_atom_node(buffer->get_id() - 1);
    // Only flags that select nothing: a group of the buffer and its pad.
    CDB_ATOM_NODE* buffer2 = fit.add_input_pin("top|din2");
    fit.add_register("top|odd", buffer2, DDIO_TEST_IBUF_OUT, "seventy");
    // No flag, and a flag on a register that is not fed through its data input: no group.
    CDB_ATOM_NODE* buffer3 = fit.add_input_pin("top|din3");
    CDB_ATOM_NODE* side = fit.netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "top|side");
    CDB_TEST_NETLIST_BUILDER::connect(buffer3, DDIO_TEST_IBUF_OUT, side, static_cast<DB_INPUT_PORT_TYPE>(7));
    acf_test_add_assignment(897, "top|side", "74");
    // The obsolete output flag on two registers.
    acf_test_add_assignment(896, "top|plain", "on");
    acf_test_add_assignment(896, "top|latch", "on");
    // The answers are used up one per cell group: the first group is tracked and the second is
    // not, which is why add_ddio_cell_group is expected exactly once below.
    fmain_test_script_results("FITCC_FSDA_UTILITY", "is_ddio_tracking_enabled", {1, 0});

    FHULM_DDIO_PLACEMENT_OP_FHULM& op = fit.install();
    ASSERT_TRUE(op.build_ddio_cell_groups());

    // Registers come first, a followed register right after the one that feeds it, then the buffer
    // and the pad last. The placement tests count on this order when they refuse the third cell.
    const std::vector<std::vector<int>> expected = {
        {plain->get_id(), with_latch->get_id(), latch->get_id(), buffer->get_id(), pad->get_id()},
        {buffer2->get_id(), buffer2->get_id() - 1}};
    EXPECT_EQ(fit.cell_group_ids(), expected);
    for (const auto& group : op.get_cell_groups()) {
        EXPECT_EQ(group->get_io_type(), FSAC_DDIO_IO_INPUT);
        EXPECT_EQ(group->get_group_type(), FSAC_DDIO_GROUP_INPUT);
    }
    EXPECT_EQ(fmain_test_call_count("FITCC_FSDA_UTILITY", "add_ddio_cell_group"), 1);
    EXPECT_TRUE(DdioOpFixture::traced("FHULM_DDIO: DDIO Placement Op created 2 Input Cell groups"));
    EXPECT_TRUE(DdioOpFixture::traced("DDIO Atom : top|latch"));

    // One warning with a note per flagged register, in atom order.
    std::vector<std::pair<unsigned, int>> posted;
    // Debug texts are captured in the same list, so they are filtered out before the posted
    // messages are compared. Depth 0 is the warning; the two notes at depth 1 belong to
    // "top|plain" and "top|latch".
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind != MSG_TEST_DEBUG)
            posted.emplace_back(record.id, record.depth);
    const std::vector<std::pair<unsigned, int>> expected_posted = {{165005, 0}, {165006, 1}, {165006, 1}};
    EXPECT_EQ(posted, expected_posted);
}

// One LAB at (1, 1) with a LUT and two registers, a pad and its input buffer left of it, and an
// input pin whose buffer feeds two DDIO registers: one cell group of registers, buffer, pad.
class DdioPlacementFixture : public DdioOpFixture
{
public:
    explicit DdioPlacementFixture(bool checker = true)
    {
        add_lab(1, 1, 2);
        grid().add_location(0, 1, 0, DDIO_TEST_PAD);
        grid().add_location(0, 1, 1, DDIO_TEST_IBUF);
        // Not part of the case: it only widens the grid to 5 x 5, so that the LAB at (1, 1) lies
        // inside the outer ring.
        grid().add_location(4, 4, 0, DDIO_TEST_PAD);
        buffer = add_input_pin("top|din");
        // Listed in the order of the cells in the group, so that index 2 here, the third scripted
        // answer and the third cell tried all mean the buffer.
        atoms = {add_register("top|hi", buffer, DDIO_TEST_IBUF_OUT, "74"),
                 add_register("top|lo", buffer, DDIO_TEST_IBUF_OUT, "74"), buffer,
                 netlist.get_netlist()->get_atom_node(buffer->get_id() - 1)};
        FHULM_DDIO_PLACEMENT_OP_FHULM& op = install(checker);
        // Builds both the bin groups and the cell groups read below. EXPECT is used because the
        // fatal ASSERT macros return from the function and so do not compile in a constructor.
        EXPECT_TRUE(op.initialize());
        bin_group = op.get_ddio_bin_group_for_gid(grid().get_location_index(1, 1, 0));
        EXPECT_NE(bin_group, nullptr);
        EXPECT_EQ(op.get_cell_groups().size(), 1u);
        // Borrowed pointer: the op owns the group, so it is valid until the base fixture resets
        // the op.
        cell_group = op.get_cell_groups().front().get();
    }

    bool try_place() { return op->try_place_cell_group_in_bin_group(bin_group, cell_group, nullptr); }

    std::vector<std::tuple<int, int, int>> locations() const
    {
        std::vector<std::tuple<int, int, int>> result;
        for (const CDB_ATOM_NODE* atom : atoms)
            result.push_back(ddio_location(atom));
        return result;
    }

    int placed_cells() const
    {
        int placed = 0;
        for (const auto& cell : cell_group->get_cells())
            placed += cell->is_placed();
        return placed;
    }

    CDB_ATOM_NODE* buffer = nullptr;
    std::vector<CDB_ATOM_NODE*> atoms;
    FSAC_DDIO_BIN_GROUP* bin_group = nullptr;
    FSAC_DDIO_CELL_GROUP* cell_group = nullptr;
};

TEST(FhulmDdioOpTest, CellGroupTakesTheBinsOfItsLabAndIsLocked)
{
    DdioPlacementFixture fit;
    ASSERT_TRUE(fit.try_place());
    // Each cell goes to a bin of its own element type. The two registers take sub-locations 1 and
    // 2 because 0 is the LUT, and the buffer and pad take (0, 1, 1) and (0, 1, 0) beside the LAB.
    const std::vector<std::tuple<int, int, int>> expected = {{1, 1, 1}, {1, 1, 2}, {0, 1, 1}, {0, 1, 0}};
    EXPECT_EQ(fit.locations(), expected);
    EXPECT_EQ(fit.cell_group->get_locked_bin_group(), fit.bin_group);
    EXPECT_EQ(fit.placed_cells(), 4);
    // Depth 0 shows that the snapshot level is balanced after a success as well, while the four
    // constraints themselves stay in force.
    EXPECT_EQ(FITCC_PLACEMENT_DIRECTOR::get_director()->get_snapshot_depth(), 0);
    EXPECT_EQ(fit.env->get_clock_region_checker()->get_temporary_constraints().size(), 4u);

    // Placed already: locked again at once, nobody asked.
    const int asked = fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint");
    // Removes the group's lock but leaves its four cells placed, which is the state the shortcut
    // is meant for.
    fit.cell_group->lock_to_bin_group(nullptr);
    ASSERT_TRUE(fit.try_place());
    EXPECT_EQ(fit.cell_group->get_locked_bin_group(), fit.bin_group);
    EXPECT_EQ(fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint"), asked);

    FMAIN_LOCATION_CONSTRAINT constraint;
    fit.op->get_atom_location_constraint(fit.atoms[0], constraint);
    EXPECT_EQ(constraint.get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(DDIO_TEST_SOURCE))->get_sub_location(), 1);
}

TEST(FhulmDdioOpTest, RefusedCellUndoesTheWholeGroup)
{
    struct Case
    {
        const char* name;
        const char* script_class;
        const char* script_operation;
        // Successive calls return these in turn, one per cell. For the director 0 lets a cell pass
        // and 7 refuses it; for the checker it is the other way round, 1 passes and 0 refuses.
        std::vector<int> results;
        int checker_asks;  // how often the clock-region checker is asked
        const char* trace;
    };
    // The expected checker counts follow from the order director query, checker query, director
    // add. A refusal by the first query stops the third cell before the checker sees it, giving 2;
    // a refusal by the checker or by the add comes after its third request, giving 3.
    const std::vector<Case> cases = {
        // The buffer, third cell, is refused after both registers were placed.
        {"director", "FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint", {0, 0, 7}, 2,
         "Could not place Cell in Target Bin. Director does not agree."},
        {"director add", "FITCC_PLACEMENT_DIRECTOR", "add_location_constraint", {0, 0, 7}, 3,
         "Could not place Cell in Target Bin. Director does not agree."},
        {"checker", "FSAC_CLOCK_REGION_CHECKER", "may_add_atom_location_constraint", {1, 1, 0}, 3,
         "Could not place Cell in Target Bin. Clock region checker does not agree."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DdioPlacementFixture fit;
        // Scripted after the fixture is built, because its constructor resets the stubs.
        fmain_test_script_results(c.script_class, c.script_operation, c.results);
        EXPECT_FALSE(fit.try_place());
        EXPECT_EQ(fit.placed_cells(), 0);
        EXPECT_EQ(fit.cell_group->get_locked_bin_group(), nullptr);
        // One "not placed" entry for each of the four atoms. The two registers had been accepted
        // before the refusal, so this proves that their constraints were withdrawn again.
        const std::vector<std::tuple<int, int, int>> none(4, {-1, -1, -1});
        EXPECT_EQ(fit.locations(), none);
        EXPECT_EQ(FITCC_PLACEMENT_DIRECTOR::get_director()->get_snapshot_depth(), 0);
        // The checker keeps its own temporary constraints apart from the director's, so undoing
        // the placement has to clear both.
        EXPECT_TRUE(fit.env->get_clock_region_checker()->get_temporary_constraints().empty());
        EXPECT_EQ(fmain_test_call_count("FSAC_CLOCK_REGION_CHECKER", "may_add_atom_location_constraint"),
                  c.checker_asks);
        EXPECT_TRUE(DdioOpFixture::traced(c.trace));
        EXPECT_TRUE(DdioOpFixture::traced("Placement for Cell Group in Bin Group failed"));
        // The pad, fourth cell, was never tried.
        EXPECT_FALSE(DdioOpFixture::traced("Trying to Place Unplaced Cell " + std::to_string(fit.atoms[3]->get_id()) +
                                           " of type 610"));
    }
}

TEST(FhulmDdioOpTest, GroupWithoutRoomOrCheckerIsHandled)
{
    {
        // Once the LAB's register bins are full, a further register group is refused before the
        // director is asked.
        DdioPlacementFixture fit;
        // Uses up both register bins of the only LAB.
        ASSERT_TRUE(fit.try_place());
        // Names an atom that is already placed, but as a new group with an unplaced cell, so it
        // needs a free register bin of its own and finds none.
        FSAC_DDIO_CELL_GROUP* more = fit.op->construct_cell_group_for_ddio_atoms(
            {fit.atoms[0]->get_id()}, FSAC_DDIO_IO_INPUT, FSAC_DDIO_GROUP_INPUT);
        const int asked = fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint");
        EXPECT_FALSE(fit.op->try_place_cell_group_in_bin_group(fit.bin_group, more, nullptr));
        EXPECT_EQ(fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint"), asked);
        EXPECT_EQ(more->get_locked_bin_group(), nullptr);
    }
    {
        // Without a clock-region checker only the director decides.
        DdioPlacementFixture fit(false);
        ASSERT_TRUE(fit.try_place());
        EXPECT_EQ(fit.placed_cells(), 4);
        EXPECT_EQ(fmain_test_call_count("FSAC_CLOCK_REGION_CHECKER", "may_add_atom_location_constraint"), 0);
    }
}

constexpr auto DDIO_TEST_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr auto DDIO_TEST_CLKBUF_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(8);
constexpr auto DDIO_TEST_CLKBUF_IN = static_cast<DB_INPUT_PORT_TYPE>(71);
constexpr auto DDIO_TEST_CLKBUF_CONTROL = static_cast<DB_INPUT_PORT_TYPE>(274);
constexpr auto DDIO_TEST_CLKBUF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
constexpr auto DDIO_TEST_LUT_SUM = static_cast<DB_OUTPUT_PORT_TYPE>(CDB_ATOM_HULM_LCELL_COMB::SUM_OUTPUT_PORT);
// Inputs are numbered in sequence: A is 12, B is 13 and C is 14. The fixture computes B as A plus
// one.
constexpr auto DDIO_TEST_LUT_A = static_cast<DB_INPUT_PORT_TYPE>(12);
constexpr auto DDIO_TEST_LUT_C = static_cast<DB_INPUT_PORT_TYPE>(14);

// An output group: registers "hi" and "lo" clocked through a clock buffer fed by the clock
// pin's buffer, and a multiplexer LUT reading both registers (A, B) and, as its select (C), the
// clock pin's buffer as well.
class DdioClockFixture : public DdioOpFixture
{
public:
    // Builds only the grid and the netlist and does not install, so a test can still rewire the
    // clock or the select before it calls finish().
    DdioClockFixture()
    {
        grid().add_location(4, 4, 0, DDIO_TEST_PAD);
        clock_pin = add_input_pin("top|clk");
        clkbuf = netlist.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM, "top|clk~buf");
        CDB_TEST_NETLIST_BUILDER::connect(clock_pin, DDIO_TEST_IBUF_OUT, clkbuf, DDIO_TEST_CLKBUF_IN);
        CDB_TEST_NETLIST_BUILDER::add_oterm(clkbuf, DDIO_TEST_CLKBUF_OUT);
        mux = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "top|mux");
        CDB_TEST_NETLIST_BUILDER::add_oterm(mux, DDIO_TEST_LUT_SUM);
        for (const char* name : {"top|hi", "top|lo"}) {
            CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, name);
            CDB_TEST_NETLIST_BUILDER::connect(clkbuf, DDIO_TEST_CLKBUF_OUT, reg, DDIO_TEST_CLOCK);
            // The register is appended to the list only after this connection, so the size is 0
            // for "top|hi" and 1 for "top|lo", giving ports 12 and 13. Appending it earlier would
            // shift both by one.
            CDB_TEST_NETLIST_BUILDER::connect(reg, DDIO_TEST_FF_Q, mux,
                                              static_cast<DB_INPUT_PORT_TYPE>(DDIO_TEST_LUT_A + registers.size()));
            registers.push_back(reg);
        }
        // The select starts on the clock pin's buffer, ahead of the clock buffer. This is the
        // connection that finishing the placement may move.
        CDB_TEST_NETLIST_BUILDER::connect(clock_pin, DDIO_TEST_IBUF_OUT, mux, DDIO_TEST_LUT_C);
    }

    // Installs the fit with `groups` output groups of the registers and the LUT, locks the
    // first to a bin group of LAB id 5 and finishes the placement.
    bool finish(int groups = 1, bool report = false)
    {
        FHULM_DDIO_PLACEMENT_OP_FHULM& placer = install(false, report);
        for (int i = 0; i < groups; ++i)
            placer.construct_cell_group_for_ddio_atoms({registers[0]->get_id(), registers[1]->get_id(), mux->get_id()},
                                                       FSAC_DDIO_IO_OUTPUT, FSAC_DDIO_GROUP_OUTPUT);
        // Made by hand with an invented LAB id, since the grid has no LAB; the id 5 reappears in
        // the report text.
        FSAC_DDIO_BIN_GROUP* bin_group = placer.create_ddio_bin_group();
        bin_group->set_lab_gid(5);
        // Further groups stay without a lock, which gives the report test one group of each kind.
        placer.get_cell_groups().front()->lock_to_bin_group(bin_group);
        return placer.finish_ddio_placement();
    }

    const CDB_ATOM_NODE* select_driver() const
    {
        // Follows the select input back to the atom that drives it, so the input must have a
        // source when this is called.
        return mux->get_input_term_by_type(DDIO_TEST_LUT_C)->get_source()->get_my_node();
    }

    CDB_ATOM_NODE* clock_pin = nullptr;
    CDB_ATOM_NODE* clkbuf = nullptr;
    CDB_ATOM_NODE* mux = nullptr;
    std::vector<CDB_ATOM_NODE*> registers;
};

TEST(FhulmDdioOpTest, MultiplexerSelectMovesToTheClockBufferOnlyWhenItRunsFreely)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and reach
        // the netlist through the fixture they are given.
        void (*change)(DdioClockFixture&);
        bool updated;
    };
    const std::vector<Case> cases = {
        {"plain", [](DdioClockFixture&) {}, true},
        {"enable tied high",
         [](DdioClockFixture& fit) {
             // An enable held high cannot stop the clock, so the clock buffer still passes the
             // same signal as the select and the move goes ahead.
             CDB_ATOM_ITERM* enable = CDB_TEST_NETLIST_BUILDER::add_iterm(fit.clkbuf, DDIO_TEST_CLKBUF_ENABLE);
             CDB_TEST_NETLIST_BUILDER::tie(enable, true);
         },
         true},
        {"enable driven",
         [](DdioClockFixture& fit) {
             // Here another pin can stop the clock buffer while the clock pin keeps toggling, so
             // moving the select would change the logic.
             CDB_TEST_NETLIST_BUILDER::connect(fit.add_input_pin("top|ena"), DDIO_TEST_IBUF_OUT, fit.clkbuf,
                                               DDIO_TEST_CLKBUF_ENABLE);
         },
         false},
        {"control tied high",
         [](DdioClockFixture& fit) {
             // Unlike the enable, this input blocks the move even when it is a constant.
             CDB_ATOM_ITERM* control = CDB_TEST_NETLIST_BUILDER::add_iterm(fit.clkbuf, DDIO_TEST_CLKBUF_CONTROL);
             CDB_TEST_NETLIST_BUILDER::tie(control, true);
         },
         false},
        {"register clock constant",
         [](DdioClockFixture& fit) { fit.registers[1]->get_input_term_by_type(DDIO_TEST_CLOCK)->set_gnd(); }, false},
        {"select through a wire LUT",
         [](DdioClockFixture& fit) {
             CDB_ATOM_NODE* wire = fit.netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "top|wire");
             // Mask 0xAAAA has the bits at odd indices set, so the output simply follows input A.
             wire->cast_to_hulm_lcell_comb()->set_lutmask(CDB_LUTMASK(0xAAAA));
             CDB_TEST_NETLIST_BUILDER::connect(fit.clock_pin, DDIO_TEST_IBUF_OUT, wire, DDIO_TEST_LUT_A);
             // The old driver is taken off first so that the select has the wire LUT as its one
             // source. The signal is logically unchanged, yet the select no longer comes straight
             // from the clock pin's buffer, and it is left alone.
             fit.mux->get_input_term_by_type(DDIO_TEST_LUT_C)->disconnect();
             CDB_TEST_NETLIST_BUILDER::connect(CDB_TEST_NETLIST_BUILDER::add_oterm(wire, DDIO_TEST_LUT_SUM),
                                               fit.mux->get_input_term_by_type(DDIO_TEST_LUT_C));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DdioClockFixture fit;
        c.change(fit);
        // Read after the change has been applied, because the wire LUT case itself replaces the
        // driver; an untouched select must still show this atom.
        const CDB_ATOM_NODE* before = fit.select_driver();
        // Leaving the select where it is counts as success too, so the result is true in every
        // case.
        EXPECT_TRUE(fit.finish());
        EXPECT_EQ(fit.select_driver(), c.updated ? fit.clkbuf : before);
        EXPECT_TRUE(DdioOpFixture::traced(std::string("FHULM_DDIO: ") + (c.updated ? "1" : "0") +
                                          " of 1 DDIO cell groups required a clock source update"));
    }
}

TEST(FhulmDdioOpTest, ReportFilesLockedOutputGroupsByTheirClock)
{
    {
        DdioClockFixture fit;
        // Both groups hold the same three atoms, but finish() locks only the first, so one is
        // reported as locked and the other as not placed.
        EXPECT_TRUE(fit.finish(2, true));
        EXPECT_TRUE(DdioOpFixture::traced("FHULM_DDIO: 1 of 2 DDIO cell groups required a clock source update"));
        EXPECT_TRUE(DdioOpFixture::traced(
            "DDIO placer locked (or cares about placement of) DDIO cell group 0 to DDIO bin group 5"));
        EXPECT_TRUE(DdioOpFixture::traced(
            "DDIO placer did not place (or does not care about placement of) DDIO cell group 1"));
    }
    {
        // Registers clocked on opposite edges have no plain clock.
        DdioClockFixture fit;
        // Inverting one of the two clock inputs is enough: the registers still share a clock
        // buffer but no longer a clock edge.
        fit.registers[1]->get_input_term_by_type(DDIO_TEST_CLOCK)->set_inverted(true);
        EXPECT_FATAL_INTERNAL_ERROR(fit.finish(1, true), "clock_signal->clock_oterm != 0", "FHULM");
    }
}

}  // namespace
