/*
 * Exercises the placement cell tree that FHULM_QX_DQ_PLACEMENT_UTIL derives from a netlist of
 * pins, clock buffers, dividers and pin assignments. QxcNetlistFit supplies that netlist: a test
 * adds atoms and assignments first, then constructs the util from qx.env() and passes it to
 * qx.build, whose result says whether a tree was formed. Successful builds are checked from the
 * edge groups down to the DQS groups and their pin, divider and shared cells, mostly by comparing
 * each cell's atom with the one the test created. Failing builds must leave the lists they are
 * asked for empty and put the cause on the debug trace.
 */
#include "fhulm_qx_dq_placement_op.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "fhulm_test_fit.h"
#include "msg_test.h"
#include "wys_info.h"

#include "fhulm_qx_netlist_fit.h"

namespace
{
// Keeps the order of the cells, so comparing the result with an expected vector checks order and
// duplicates as well as membership. The cells are dereferenced without a null check.
std::vector<CDB_ATOM_NODE*> qxc_atoms_of(const std::vector<FHULM_QX_IO_CELL*>& cells)
{
    std::vector<CDB_ATOM_NODE*> atoms;
    for (const FHULM_QX_IO_CELL* cell : cells)
        atoms.push_back(cell->get_atom());
    return atoms;
}
}  // namespace

TEST(FhulmQxDqCells, EdgeGroupsGroupsDividersAndSharedCells)
{
    QxcNetlistFit qx;
    CDB_ATOM_NODE* clkbuf_1 = qx.phy_clkbuf("clkbuf_1");
    CDB_ATOM_NODE* clkbuf_2 = qx.phy_clkbuf("clkbuf_2");
    CDB_ATOM_NODE* div_dqs = qx.io_clkdiv("div_dqs", clkbuf_1);
    CDB_ATOM_NODE* div_dq = qx.io_clkdiv("div_dq", clkbuf_1);
    // Group A on buffer 1: a pseudo-differential DQS pin (DQSB), two DQ pins and a DM pin; the
    // first DQ assignment is made on the input buffer.
    CDB_ATOM_NODE* dqs_a = qx.output_pin("dqs_a", clkbuf_1, true);
    qx.input_path(dqs_a, div_dqs);
    CDB_ATOM_NODE* dq_a1 = qx.pin("dq_a1");
    CDB_ATOM_NODE* dq_a1_ibuf = qx.input_path(dq_a1, div_dq);
    CDB_ATOM_NODE* dq_a2 = qx.pin("dq_a2");
    qx.input_path(dq_a2, div_dq);
    CDB_ATOM_NODE* dm_a = qx.pin("dm_a");
    // The assignment names the input buffer's path, yet the group's DQ cell is expected to hold
    // the pin dq_a1. The value 8 on dq_a2 differs from its neighbours so that per-pin values can
    // be told from the group's value.
    qx.dq_group("dqs_a", dq_a1_ibuf->get_string_hpath(), 9);
    qx.dq_group("dqs_a", "dq_a2", 8);
    qx.dq_group("dqs_a", "dm_a", 9);
    // dm_a joined the group through dq_group just like the DQ pins. This assignment is the only
    // setup that sets it apart, and it must then appear among the DM cells and not among the DQ
    // cells.
    acf_test_add_assignment(951, "dm_a", "ON");
    // Group B on buffer 2, group C on buffer 1 again; neither has a DQSB pin or dividers.
    CDB_ATOM_NODE* dqs_b = qx.output_pin("dqs_b", clkbuf_2);
    CDB_ATOM_NODE* dq_b = qx.pin("dq_b");
    qx.dq_group("dqs_b", "dq_b", 18);
    // Group C is created after group B but shares clkbuf_1 with group A, so three DQS groups must
    // yield two edge groups: A and C under the first, B alone under the second.
    CDB_ATOM_NODE* dqs_c = qx.output_pin("dqs_c", clkbuf_1);
    qx.pin("dq_c");
    qx.dq_group("dqs_c", "dq_c", 9);
    // The memory clock pair and the phase detector serve both edge groups.
    CDB_ATOM_NODE* ck = qx.pin("ck");
    CDB_ATOM_NODE* ckn = qx.pin("ckn");
    acf_test_add_assignment_from(997, "ckn", "ck", "ON");
    CDB_ATOM_NODE* phase_detector = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR_ENUM, "pd");
    // A divider that serves no group gets no cell outside test mode.
    qx.io_clkdiv("idle_div", clkbuf_2);

    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    ASSERT_TRUE(qx.build(util));

    const std::vector<FHULM_QX_EDGE_GROUPS_CELL*>& edges = util.get_edge_groups_cell_vec();
    // The size checks are ASSERTs because the lines below index into these vectors; a short vector
    // has to end the test before it is read out of range.
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0]->get_phy_clkbuf_cell()->get_atom(), clkbuf_1);
    EXPECT_EQ(edges[0]->get_phy_clkbuf_cell()->get_pll_atom(), qx.pll);
    EXPECT_EQ(edges[1]->get_phy_clkbuf_cell()->get_atom(), clkbuf_2);
    ASSERT_EQ(edges[0]->get_dqs_group_cells().size(), 2u);
    ASSERT_EQ(edges[1]->get_dqs_group_cells().size(), 1u);

    const FHULM_QX_DQS_GROUP_CELL* group_a = edges[0]->get_dqs_group_cells()[0];
    EXPECT_EQ(group_a->get_dqs_cell()->get_atom(), dqs_a);
    EXPECT_EQ(group_a->get_group_value(), 9);  // the last listed pin's
    EXPECT_EQ(group_a->get_dqs_cell()->get_group_value(), 9);
    ASSERT_NE(group_a->get_dqsb_cell(), nullptr);
    // No variable holds this atom: output_pin creates it for dqs_a when its third argument is
    // true, so it is identified by its path.
    EXPECT_EQ(group_a->get_dqsb_cell()->get_atom()->get_string_hpath(), "dqs_a_n");
    // The outer parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro argument at the comma in the list.
    EXPECT_EQ(qxc_atoms_of(group_a->get_dq_cells()), (std::vector<CDB_ATOM_NODE*>{dq_a1, dq_a2}));
    EXPECT_EQ(group_a->get_dq_cells()[0]->get_group_value(), 9);
    EXPECT_EQ(group_a->get_dq_cells()[1]->get_group_value(), 8);
    EXPECT_EQ(qxc_atoms_of(group_a->get_dm_cells()), std::vector<CDB_ATOM_NODE*>{dm_a});
    // Three input paths lead to two divider cells: dqs_a uses div_dqs, while dq_a1 and dq_a2 share
    // div_dq, which must give one cell. The DQS divider comes first.
    ASSERT_EQ(group_a->get_io_clkdiv_cells().size(), 2u);
    EXPECT_EQ(group_a->get_io_clkdiv_cells()[0]->get_atom(), div_dqs);
    EXPECT_TRUE(group_a->get_io_clkdiv_cells()[0]->is_in_dqs_group());
    EXPECT_EQ(group_a->get_io_clkdiv_cells()[1]->get_atom(), div_dq);
    EXPECT_FALSE(group_a->get_io_clkdiv_cells()[1]->is_in_dqs_group());
    EXPECT_EQ(group_a->get_io_clkdiv_cells()[1]->get_dqs_group_cell(), group_a);
    // Only group A's two dividers are counted here, which shows that idle_div was left out.
    EXPECT_EQ(util.get_io_clkdiv_cells().size(), 2u);

    EXPECT_EQ(edges[0]->get_dqs_group_cells()[1]->get_dqs_cell()->get_atom(), dqs_c);
    EXPECT_EQ(edges[0]->get_dqs_group_cells()[1]->get_dqsb_cell(), nullptr);
    const FHULM_QX_DQS_GROUP_CELL* group_b = edges[1]->get_dqs_group_cells()[0];
    EXPECT_EQ(group_b->get_dqs_cell()->get_atom(), dqs_b);
    EXPECT_EQ(qxc_atoms_of(group_b->get_dq_cells()), std::vector<CDB_ATOM_NODE*>{dq_b});
    EXPECT_EQ(group_b->get_group_value(), 18);

    // One phase detector cell, listed once per edge group; one CK/CKn cell for both.
    ASSERT_NE(edges[0]->get_phase_detector_cell(), nullptr);
    EXPECT_EQ(edges[0]->get_phase_detector_cell()->get_atom(), phase_detector);
    EXPECT_EQ(util.get_phase_detector_cells(),
              (std::vector<FHULM_QX_PHASE_DETECTOR_CELL*>(2, edges[0]->get_phase_detector_cell())));
    EXPECT_EQ(edges[1]->get_phase_detector_cell(), edges[0]->get_phase_detector_cell());
    ASSERT_NE(edges[0]->get_ck_ckn_cell(), nullptr);
    EXPECT_EQ(edges[1]->get_ck_ckn_cell(), edges[0]->get_ck_ckn_cell());
    EXPECT_EQ(qxc_atoms_of(util.get_ck_io_cells()), (std::vector<CDB_ATOM_NODE*>{ck, ckn}));
    // The CK pins belong to no DQ group, and their cells report -1 as the group value.
    EXPECT_EQ(util.get_ck_io_cells()[0]->get_group_value(), -1);
    // The CK and CKn cells are kept apart from this list; with them the total would be 11.
    EXPECT_EQ(util.get_io_cells().size(), 9u);  // 3 DQS, 1 DQSB, 4 DQ, 1 DM

    bool is_dqs = false;
    bool is_dq = false;
    // The && makes the call fill the flag before the flag is read, and a failed call ends the
    // check without relying on the flag's value.
    EXPECT_TRUE(cga_current_interface()->get_bool_data(dqs_a, CGA_BOOL_IS_DQS, &is_dqs) && is_dqs);
    EXPECT_TRUE(cga_current_interface()->get_bool_data(dq_a1, CGA_BOOL_IS_DQ, &is_dq) && is_dq);
}

TEST(FhulmQxDqCells, TestModeGivesUnusedDividersAndBuffersTheirOwnEdgeGroups)
{
    // Switched on before the netlist and the util are constructed, so that either sees the setting
    // from the start.
    cfg_set_on("fhulm_qx_dqs_enable_test_mode_placement");
    QxcNetlistFit qx;
    CDB_ATOM_NODE* used_buf = qx.phy_clkbuf("used_buf");
    CDB_ATOM_NODE* div_buf = qx.phy_clkbuf("div_buf");
    CDB_ATOM_NODE* bare_buf = qx.phy_clkbuf("bare_buf");
    CDB_ATOM_NODE* lone_div = qx.io_clkdiv("lone_div", div_buf);
    qx.output_pin("dqs", used_buf);
    qx.pin("dq");
    QxcNetlistFit::dq_group("dqs", "dq", 9);
    qx.pin("ck");
    qx.pin("ckn");
    acf_test_add_assignment_from(997, "ckn", "ck", "ON");

    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    ASSERT_TRUE(qx.build(util));
    const std::vector<FHULM_QX_EDGE_GROUPS_CELL*>& edges = util.get_edge_groups_cell_vec();
    // One edge group per buffer: used_buf through its DQS group, div_buf through a divider that no
    // pin uses, and bare_buf with nothing attached.
    ASSERT_EQ(edges.size(), 3u);
    // The memory clock pair also serves the edge groups without a DQS group.
    ASSERT_NE(edges[2]->get_ck_ckn_cell(), nullptr);
    // Still two cells, although the pair serves several edge groups: they share it rather than
    // getting copies.
    EXPECT_EQ(util.get_ck_io_cells().size(), 2u);
    EXPECT_EQ(edges[0]->get_phy_clkbuf_cell()->get_atom(), used_buf);
    EXPECT_EQ(edges[1]->get_phy_clkbuf_cell()->get_atom(), div_buf);
    ASSERT_EQ(edges[1]->get_io_clkdiv_cells().size(), 1u);
    EXPECT_EQ(edges[1]->get_io_clkdiv_cells()[0]->get_atom(), lone_div);
    // With no DQS group behind it, the divider hangs directly on the edge group and its group
    // pointer is null, so code walking dividers must allow for that.
    EXPECT_EQ(edges[1]->get_io_clkdiv_cells()[0]->get_dqs_group_cell(), nullptr);
    EXPECT_TRUE(edges[1]->get_dqs_group_cells().empty());
    EXPECT_EQ(edges[2]->get_phy_clkbuf_cell()->get_atom(), bare_buf);
    EXPECT_TRUE(util.get_phase_detector_cells().empty());
}

TEST(FhulmQxDqCells, DesignsThatFormNoCellTreeFailWithATrace)
{
    // Each row describes one design that must be rejected. The traces repeat counts and pin names
    // from the make functions, so renaming a pin such as dqs_in means changing its trace too.
    struct
    {
        const char* name;
        std::function<void(QxcNetlistFit&, CDB_ATOM_NODE*)> make;
        const char* trace;  // the cause on the debug trace
    } const cases[] = {
        {"two_ck_pairs",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE*) {
             for (const char* ck : {"ck1", "ck2"})
             {
                 qx.pin(ck);
                 qx.pin(std::string(ck) + "n");
                 acf_test_add_assignment_from(997, std::string(ck) + "n", ck, "ON");
             }
         },
         "Error: 2 CK pins carry a CK/CKn pair assignment; one pair is supported"},
        {"ck_with_two_ckn",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE*) {
             // One pair assignment on the CK pin, another on its input buffer.
             CDB_ATOM_NODE* ck = qx.pin("ck");
             // Both assignments lead back to the same pin, so the expected error counts two CKn
             // pins on one CK pin, not two CK pins as in the case above.
             const std::string ck_ibuf = qx.input_path(ck, nullptr)->get_string_hpath();
             qx.pin("ckn1");
             qx.pin("ckn2");
             acf_test_add_assignment_from(997, "ckn1", "ck", "ON");
             acf_test_add_assignment_from(997, "ckn2", ck_ibuf, "ON");
         },
         "Error: CK pin ck is paired with 2 CKn pins"},
        {"ck_pair_without_dq_group",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE*) {
             // No DQS group, so no edge group that would place the pair.
             qx.pin("ck");
             qx.pin("ckn");
             acf_test_add_assignment_from(997, "ckn", "ck", "ON");
         },
         "Error: CK pin ck carries a CK/CKn pair assignment, but no DQS group uses the pair"},
        {"two_phase_detectors",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE*) {
             qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR_ENUM, "pd1");
             qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR_ENUM, "pd2");
         },
         "Error: the design holds 2 phase detectors; one is supported"},
        {"input_only_dqs",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE*) {
             // The pin gets an input path but no output_pin call, so no clock buffer can be found
             // from its output side to choose an edge group.
             qx.input_path(qx.pin("dqs_in"), nullptr);
             qx.pin("dq_in");
             QxcNetlistFit::dq_group("dqs_in", "dq_in", 9);
         },
         "Error: DQS pin dqs_in is not driven by a DDIO output register clocked by a PHY clock buffer"},
        {"dq_pins_on_two_dividers",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE* clkbuf) {
             qx.output_pin("dqs_x", clkbuf);
             // Both dividers hang on the same clock buffer, so the buffer is not the conflict: a
             // group's DQ pins must share one divider, as dq_a1 and dq_a2 do in the first test.
             qx.input_path(qx.pin("dq_x1"), qx.io_clkdiv("div_1", clkbuf));
             qx.input_path(qx.pin("dq_x2"), qx.io_clkdiv("div_2", clkbuf));
             QxcNetlistFit::dq_group("dqs_x", "dq_x1", 9);
             QxcNetlistFit::dq_group("dqs_x", "dq_x2", 9);
         },
         "Error: the DQ pins of DQS pin dqs_x are clocked by different I/O clock dividers"},
        {"buffer_without_pll",
         [](QxcNetlistFit& qx, CDB_ATOM_NODE*) {
             // Added as a bare atom rather than through phy_clkbuf, whose buffers come with the
             // PLL connection that the first test checks.
             CDB_ATOM_NODE* orphan = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "orphan_buf");
             qx.output_pin("dqs_o", orphan);
             qx.pin("dq_o");
             QxcNetlistFit::dq_group("dqs_o", "dq_o", 9);
         },
         "Error: PHY clock buffer orphan_buf is not fed by exactly one PLL"},
    };
    for (const auto& c : cases)
    {
        // A new netlist and util for each row keep atoms from adding up across cases; the
        // detectors pd1 and pd2, for instance, must not be counted in the next design.
        QxcNetlistFit qx;
        c.make(qx, qx.phy_clkbuf("clkbuf"));
        FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name
        // tells which row failed, since all of them report the same source line.
        EXPECT_FALSE(qx.build(util)) << c.name;
        // A failed build must not expose a partial tree, even where some parts of the design, such
        // as a single CK pair, were valid on their own.
        EXPECT_TRUE(util.get_edge_groups_cell_vec().empty()) << c.name;
        EXPECT_TRUE(util.get_ck_io_cells().empty()) << c.name;
        EXPECT_TRUE(qx.fit().has_trace(c.trace)) << c.name;
    }
}
