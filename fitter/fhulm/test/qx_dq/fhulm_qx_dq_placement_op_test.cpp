/*
 * Checks the DQ placement model of device family 61 against small hand-built netlists. Each test
 * starts with a QxModelFit, which installs the fit environment, and then creates a placement
 * utility on that environment; the utility makes the bins and cells. The model tests link these
 * objects by hand and check setters, reset, ids and queries. The navigation tests wire atoms
 * together by port number and check the walks from a pad to its registers, clock buffer or
 * divider, and back. Conditions the model treats as fatal are matched by the text of the asserted
 * expression, so a renamed member there has to be renamed here too.
 */
#include "fhulm_qx_dq_placement_op.h"

#include <gtest/gtest.h>

#include <memory>

#include "cfg_test.h"
#include "cut_atom_io.h"
#include "fhulm_test_fit.h"
#include "msg_test.h"

namespace
{
// Used both for the atom I/O utility and for the test fit; the two must agree on the family.
constexpr int QXM_FAMILY = 61;

// Ports of the DDIO paths (output / input).
constexpr int QXM_REGOUT = 3;
constexpr int QXM_BUFFER_OUT = 114;
constexpr int QXM_PAD_OUT = 116;
// Output and input ports are numbered separately, so this output 22 does not clash with QXM_OE,
// which is input 22 of an output buffer.
constexpr int QXM_CLKBUF_OUT = 22;
constexpr int QXM_OBUF_DATA = 9;
constexpr int QXM_IBUF_DATA = 10;
// Equal to QXM_IBUF_DATA but on another atom type; the two names keep the connect calls readable
// and can change independently.
constexpr int QXM_PSEUDO_DIFF_DATA = 10;
constexpr int QXM_DDIO_DATA = 20;
constexpr int QXM_OE = 22;
constexpr int QXM_PAD_DATA = 25;
constexpr int QXM_DDIO_OUT_CLK = 581;
constexpr int QXM_DDIO_IN_CLK = 7;

// A QX fit with the I/O utility installed, and helpers that build one pin's I/O path.
class QxModelFit
{
public:
    QxModelFit() : m_atom_io(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(QXM_FAMILY)))
    {
        // The builder gets only a raw pointer, the fixture keeps ownership. It has to be set
        // before install(), which produces the environment the tests use.
        m_fit.env_builder().set_cut_atom_io(m_atom_io.get());
        m_env = m_fit.install();
    }

    FITCC_ENV* env() const { return m_env; }
    FHULM_TEST_FIT& fit() { return m_fit; }

    // Adds a pad with no buffers; the path helpers below attach them. Pads made earlier are
    // expected to have lower ids, which the ordering test relies on.
    CDB_ATOM_NODE* pad(const std::string& name) { return m_fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name); }

    // pad <- obuf <- ddio out, directly or through a pseudo-differential output.
    CDB_ATOM_NODE* add_output_path(CDB_ATOM_NODE* pad, bool pseudo_diff)
    {
        // Both variants share the last hop, buffer output 114 into pad input 25, and return the
        // DDIO register rather than the buffer, so that the caller can connect its clock.
        CDB_ATOM_NODE* obuf = m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, pad_name(pad, "obuf"));
        FHULM_TEST_FIT::connect(obuf, QXM_BUFFER_OUT, pad, QXM_PAD_DATA);
        CDB_ATOM_NODE* ddio = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, pad_name(pad, "ddio_out"));
        if (!pseudo_diff)
        {
            FHULM_TEST_FIT::connect(ddio, QXM_REGOUT, obuf, QXM_OBUF_DATA);
            return ddio;
        }
        // The pseudo-differential atom goes between register and buffer: register 3 -> 10, then
        // 114 -> buffer input 9. Only the true leg is built here; a test that needs the complement
        // leg adds it from the same atom.
        CDB_ATOM_NODE* pdo = m_fit.add_atom(CDB_ATOM_BFX_PSEUDO_DIFF_OUT_ENUM, pad_name(pad, "pdo"));
        FHULM_TEST_FIT::connect(ddio, QXM_REGOUT, pdo, QXM_PSEUDO_DIFF_DATA);
        FHULM_TEST_FIT::connect(pdo, QXM_BUFFER_OUT, obuf, QXM_OBUF_DATA);
        return ddio;
    }

    // pad -> ibuf -> ddio in.
    CDB_ATOM_NODE* add_input_path(CDB_ATOM_NODE* pad)
    {
        // Leaves the pad by its output port 116, while the output path enters by input 25, so one
        // pad can carry both paths.
        CDB_ATOM_NODE* ibuf = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, pad_name(pad, "ibuf"));
        FHULM_TEST_FIT::connect(pad, QXM_PAD_OUT, ibuf, QXM_IBUF_DATA);
        CDB_ATOM_NODE* ddio = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, pad_name(pad, "ddio_in"));
        FHULM_TEST_FIT::connect(ibuf, QXM_BUFFER_OUT, ddio, QXM_DDIO_DATA);
        return ddio;
    }

private:
    // Prefixes the pad's id to keep atom names apart between pads: pad 7 gives "7_obuf" and
    // "7_ddio_in". Building the same path twice on one pad would repeat the names.
    static std::string pad_name(const CDB_ATOM_NODE* pad, const char* what)
    {
        return std::to_string(pad->get_id()) + "_" + what;
    }

    FHULM_TEST_FIT m_fit{QXM_FAMILY};
    std::unique_ptr<CUT_ATOM_IO> m_atom_io;
    // Null until the constructor body has run install(); not owned through this pointer.
    FITCC_ENV* m_env = nullptr;
};
}  // namespace

// Fills each single slot and each member list once, then repeats the call and expects it to be
// fatal. A slot is therefore write-once, and a list rejects a pointer it already holds.
TEST(FhulmQxDqModel, SecondSetsAndRepeatedMembersAreFatal)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    auto* io_a = util.make<FHULM_QX_IO_BIN>(&util, 10);
    auto* io_b = util.make<FHULM_QX_IO_BIN>(&util, 11);
    auto* group = util.make<FHULM_QX_DQS_GROUP_BIN>(9);
    auto* ck_ckn = util.make<FHULM_QX_CK_CKN_BIN>();
    auto* clkdiv = util.make<FHULM_QX_IO_CLKDIV_BIN>(20, io_a, true, false);
    auto* group_cell = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 1);
    auto* ck_ckn_cell = util.make<FHULM_QX_CK_CKN_CELL>(&util);
    auto* cell = util.make<FHULM_QX_IO_CELL>(qx.pad("p"), 1, false);

    group->set_dqs_bin(io_a);
    group->set_dqsb_bin(io_b);
    // io_a is already the DQS bin of this group and is still accepted as a DQ bin: the duplicate
    // check looks at one list, not across roles.
    group->add_dq_bin(io_a);
    group->add_dm_bin(io_b);
    group->add_io_clkdiv_bin(clkdiv);
    ck_ckn->set_ck_bin(io_a);
    ck_ckn->set_ckn_bin(io_b);
    group_cell->set_dqs_cell(cell);
    // The same cell may fill both slots, since the setters test only whether their own slot is
    // still empty.
    group_cell->set_dqsb_cell(cell);
    ck_ckn_cell->set_ck_cell(cell);
    ck_ckn_cell->set_ckn_cell(cell);

    // A different bin is offered here, while the cell setters further down are offered the cell
    // they already hold. Both are fatal, because the condition is an empty slot and not a changed
    // value.
    EXPECT_FATAL_INTERNAL_ERROR(group->set_dqs_bin(io_b), "m_dqs_bin == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(group->set_dqsb_bin(io_a), "m_dqsb_bin == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(ck_ckn->set_ck_bin(io_b), "m_ck_bin == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(ck_ckn->set_ckn_bin(io_a), "m_ckn_bin == NULL", "FHULM");
    // The list checks compare pointers, so the repeated call must pass the very object that was
    // added above.
    EXPECT_FATAL_INTERNAL_ERROR(group->add_dq_bin(io_a),
                                "STL_FIND(m_dq_bins.begin(), m_dq_bins.end(), dq_bin) == m_dq_bins.end()", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(group->add_dm_bin(io_b),
                                "STL_FIND(m_dm_bins.begin(), m_dm_bins.end(), dm_bin) == m_dm_bins.end()", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(
        group->add_io_clkdiv_bin(clkdiv),
        "STL_FIND(m_io_clkdiv_bins.begin(), m_io_clkdiv_bins.end(), io_clkdiv_bin) == m_io_clkdiv_bins.end()",
        "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(group_cell->set_dqs_cell(cell), "m_dqs_cell == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(group_cell->set_dqsb_cell(cell), "m_dqsb_cell == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(ck_ckn_cell->set_ck_cell(cell), "m_ck_cell == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(ck_ckn_cell->set_ckn_cell(cell), "m_ckn_cell == NULL", "FHULM");
    // A bin without a pad has an empty pin name; asking for it is not an error.
    io_a->set_pad(nullptr);
    EXPECT_EQ(io_a->get_pin_name(), "");
}

// Links a bin tree and a cell tree in both directions and checks which links reset_placement()
// drops. Edge groups, PHY clock buffers, DQS groups, I/O bins and cells, and dividers are cleared;
// the phase detector and the CK/CKN pair keep theirs.
TEST(FhulmQxDqModel, ResetClearsBothTreesButKeepsPhaseDetectorAndCkCkn)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());

    // Bins: one edge group with a group that has a DQSB bin and one without.
    auto* phy_bin = util.make<FHULM_QX_PHY_CLKBUF_BIN>(1);
    auto* edge_bin = util.make<FHULM_QX_EDGE_GROUPS_BIN>(phy_bin);
    auto* pd_bin = util.make<FHULM_QX_PHASE_DETECTOR_BIN>(2);
    auto* ck_ckn_bin = util.make<FHULM_QX_CK_CKN_BIN>();
    edge_bin->set_phase_detector_bin(pd_bin);
    edge_bin->set_ck_ckn_bin(ck_ckn_bin);
    std::vector<FHULM_QX_IO_BIN*> io_bins;
    // Global ids 100 to 105 land at indexes 0 to 5: group_a takes 0 to 3 as DQS, DQSB, DQ and DM,
    // and group_b takes 4 and 5 as DQS and DQ.
    for (int gid = 100; gid < 106; ++gid)
        io_bins.push_back(util.make<FHULM_QX_IO_BIN>(&util, gid));
    auto* clkdiv_bin = util.make<FHULM_QX_IO_CLKDIV_BIN>(200, io_bins[0], true, false);
    auto* group_a = util.make<FHULM_QX_DQS_GROUP_BIN>(9);
    group_a->set_dqs_bin(io_bins[0]);
    group_a->set_dqsb_bin(io_bins[1]);
    group_a->add_dq_bin(io_bins[2]);
    group_a->add_dm_bin(io_bins[3]);
    group_a->add_io_clkdiv_bin(clkdiv_bin);
    auto* group_b = util.make<FHULM_QX_DQS_GROUP_BIN>(9);
    group_b->set_dqs_bin(io_bins[4]);
    group_b->add_dq_bin(io_bins[5]);
    group_b->add_io_clkdiv_bin(clkdiv_bin);
    edge_bin->add_dqs_group_bin(group_a);
    edge_bin->add_dqs_group_bin(group_b);
    // Making an edge group does not by itself put it in this vector, so the test adds it.
    // reset_placement() takes no argument and depends on the model's own lists to reach the tree.
    util.get_edge_groups_bin_vec().push_back(edge_bin);
    // Shared by both groups, listed once.
    ASSERT_EQ(edge_bin->get_io_clkdiv_bins(), std::vector<FHULM_QX_IO_CLKDIV_BIN*>{clkdiv_bin});

    // Cells: a group without DQSB cell, a stand-alone divider.
    auto* phy_cell = util.make<FHULM_QX_PHY_CLKBUF_CELL>(nullptr, nullptr, false);
    auto* edge_cell = util.make<FHULM_QX_EDGE_GROUPS_CELL>(&util, phy_cell);
    auto* pd_cell = util.make<FHULM_QX_PHASE_DETECTOR_CELL>(nullptr, false);
    auto* ck_ckn_cell = util.make<FHULM_QX_CK_CKN_CELL>(&util);
    edge_cell->set_phase_detector_cell(pd_cell);
    edge_cell->set_ck_ckn_cell(ck_ckn_cell);
    // No DQSB cell is set on this group, just as group_b has no DQSB bin, so reset has to step
    // over an empty optional slot in both trees.
    auto* group_cell = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 3);
    auto* dqs = util.make<FHULM_QX_IO_CELL>(qx.pad("dqs"), 3, false);
    auto* dq = util.make<FHULM_QX_IO_CELL>(qx.pad("dq"), 3, false);
    auto* dm = util.make<FHULM_QX_IO_CELL>(qx.pad("dm"), 3, false);
    auto* group_div = util.make<FHULM_QX_IO_CLKDIV_CELL>(nullptr, true, false, group_cell);
    // Has no owning group, unlike group_div, and hangs directly on the edge group; reset must
    // visit dividers at both levels.
    auto* lone_div = util.make<FHULM_QX_IO_CLKDIV_CELL>(nullptr, false, false, nullptr);
    group_cell->set_dqs_cell(dqs);
    group_cell->add_dq_cell(dq);
    group_cell->add_dm_cell(dm);
    group_cell->add_io_clkdiv_cell(group_div);
    edge_cell->add_dqs_group_cell(group_cell);
    edge_cell->add_io_clkdiv_cell(lone_div);
    util.get_edge_groups_cell_vec().push_back(edge_cell);

    // Place everything.
    edge_cell->set_placed_bin(edge_bin);
    // Cell-to-bin and bin-to-cell are separate links, and setting one does not stand in for the
    // other; the test sets them one by one so that a reset of just one side would show up.
    edge_bin->set_placed_cell(edge_cell);
    phy_cell->set_placed_bin(phy_bin);
    phy_bin->set_placed_cell(phy_cell);
    pd_cell->set_placed_bin(pd_bin);
    pd_bin->set_placed_cell(pd_cell);
    ck_ckn_cell->set_placed_bin(ck_ckn_bin);
    ck_ckn_bin->set_placed_cell(ck_ckn_cell);
    // group_b stays without a placed cell, so reset also meets a group with nothing to clear.
    group_a->set_placed_cell(group_cell);
    // Three cells point at one bin, and below six bins point at one cell. This is no legal
    // placement, but the setters accept it, and the test needs only a non-null link on each
    // object.
    for (FHULM_QX_IO_CELL* cell : {dqs, dq, dm})
        cell->set_placed_bin(io_bins[0]);
    for (FHULM_QX_IO_BIN* bin : io_bins)
        bin->set_placed_cell(dq);
    group_div->set_placed_bin(clkdiv_bin);
    // Both dividers name the same bin, while the bin can name just one of them. lone_div is thus
    // cleared only if reset goes through the cells and not merely through the bins' placed cells.
    lone_div->set_placed_bin(clkdiv_bin);
    clkdiv_bin->set_placed_cell(group_div);

    util.reset_placement();

    EXPECT_FALSE(edge_cell->is_placed());
    EXPECT_FALSE(phy_cell->is_placed());
    for (FHULM_QX_IO_CELL* cell : {dqs, dq, dm})
        EXPECT_FALSE(cell->is_placed());
    EXPECT_FALSE(group_div->is_placed());
    EXPECT_FALSE(lone_div->is_placed());
    EXPECT_EQ(edge_bin->get_placed_cell(), nullptr);
    EXPECT_EQ(phy_bin->get_placed_cell(), nullptr);
    EXPECT_EQ(group_a->get_placed_cell(), nullptr);
    // The global id is printed on failure to tell which of the six bins kept its cell.
    for (FHULM_QX_IO_BIN* bin : io_bins)
        EXPECT_EQ(bin->get_placed_cell(), nullptr) << bin->get_gid();
    EXPECT_EQ(clkdiv_bin->get_placed_cell(), nullptr);
    // Checked in both directions, since a reset that cleared one side alone would leave the pair
    // inconsistent.
    EXPECT_TRUE(pd_cell->is_placed());
    EXPECT_EQ(pd_bin->get_placed_cell(), pd_cell);
    EXPECT_TRUE(ck_ckn_cell->is_placed());
    EXPECT_EQ(ck_ckn_bin->get_placed_cell(), ck_ckn_cell);
}

// Ids are compared relative to the first one seen, because the counters outlive a utility and
// earlier tests in the same process may have advanced them. I/O cells and DQS groups count
// separately: the cells get n, n+1 and, in the later utility, n+2, while the groups get m and m+1.
TEST(FhulmQxDqModel, IdsContinueInALaterModelAndSwitchesAreRead)
{
    QxModelFit qx;
    int first_io = 0;
    int first_group = 0;
    {
        // The inner scope destroys this utility before the second is created, which shows that the
        // ids do not restart with a new model.
        FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
        first_io = util.make<FHULM_QX_IO_CELL>(qx.pad("a"), 0, false)->get_id();
        first_group = util.make<FHULM_QX_DQS_GROUP_BIN>(18)->get_id();
        EXPECT_EQ(util.make<FHULM_QX_IO_CELL>(qx.pad("b"), 0, false)->get_id(), first_io + 1);
        EXPECT_FALSE(util.is_debug_mode());
    }
    // Set before the second utility exists, so the switches are visible whether they are read at
    // construction or on each query.
    cfg_set_on("fhulm_qx_dq_placement_debug_mode");
    cfg_set_on("fhulm_qx_allow_orphan_io_clock_divider");
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    EXPECT_TRUE(util.is_debug_mode());
    // Neither this flag nor the disabled-checks flag below was switched on; turning on two
    // switches must not affect the others.
    EXPECT_FALSE(util.ignores_ddr_migratable_flag());
    EXPECT_TRUE(util.get_checker()->allows_orphan_io_clock_divider());
    EXPECT_FALSE(util.get_checker()->are_checks_disabled());
    EXPECT_EQ(util.make<FHULM_QX_IO_CELL>(qx.pad("c"), 0, false)->get_id(), first_io + 2);
    EXPECT_EQ(util.make<FHULM_QX_DQS_GROUP_BIN>(9)->get_id(), first_group + 1);
    // The overrides are global state; left in place, they would carry over into later tests.
    cfg_test_clear_overrides();
}

// Both constrained pads have a locked location, and only the constraint source differs. A location
// alone therefore does not make a pad user-assigned: source 0x2000 counts, 0x20000000 does not,
// and a pad without a constraint does not either.
TEST(FhulmQxDqModel, UserAssignedIsTheUsersSourceOnly)
{
    QxModelFit qx;
    CDB_ATOM_NODE* fixed = qx.pad("fixed");
    CDB_ATOM_NODE* free_pad = qx.pad("free");
    qx.env()->get_design()->set_atom_location_constraint(
        fixed->get_id(), FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(1, 2, 0), FMAIN_CONSTRAINT_SOURCE(0x2000)));
    qx.env()->get_design()->set_atom_location_constraint(
        free_pad->get_id(),
        FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(1, 3, 0), FMAIN_CONSTRAINT_SOURCE(0x20000000)));
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    EXPECT_TRUE(util.is_user_assigned(fixed));
    EXPECT_FALSE(util.is_user_assigned(free_pad));
    EXPECT_FALSE(util.is_user_assigned(qx.pad("none")));
}

// Forward lookups go from pad to register and answer null when the path lacks the wanted register.
// Backward lookups go from register to pad and treat a missing path as fatal, so callers must not
// use them to probe.
TEST(FhulmQxDqNavigation, DdioRegistersOfPadsAndBack)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    CDB_ATOM_NODE* direct = qx.pad("direct");
    CDB_ATOM_NODE* direct_out = qx.add_output_path(direct, false);
    CDB_ATOM_NODE* direct_in = qx.add_input_path(direct);
    CDB_ATOM_NODE* diff = qx.pad("diff");
    CDB_ATOM_NODE* diff_out = qx.add_output_path(diff, true);
    CDB_ATOM_NODE* bare = qx.pad("bare");
    // A buffer whose data input nothing drives: the walk gets as far as the buffer and must then
    // return null.
    CDB_ATOM_NODE* bare_obuf = qx.fit().add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "bare_obuf");
    FHULM_TEST_FIT::connect(bare_obuf, QXM_BUFFER_OUT, bare, QXM_PAD_DATA);
    CDB_ATOM_NODE* oe_pad = qx.pad("oe");
    CDB_ATOM_NODE* oe_obuf = qx.fit().add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "oe_obuf");
    // The buffer drives this pad from port 3 instead of 114, and the OE register is still expected
    // to be found.
    FHULM_TEST_FIT::connect(oe_obuf, QXM_REGOUT, oe_pad, QXM_PAD_DATA);
    CDB_ATOM_NODE* oe_ddio = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OE_ENUM, "oe_ddio");
    // The OE register enters the buffer at port 22, not at data port 9, which separates it from an
    // output register on the same kind of buffer.
    FHULM_TEST_FIT::connect(oe_ddio, QXM_REGOUT, oe_obuf, QXM_OE);

    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(direct), direct_out);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(direct), direct_in);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(diff), diff_out);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(diff), nullptr);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(bare), nullptr);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_oe_of_pad(oe_pad), oe_ddio);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_oe_of_pad(direct), nullptr);

    // The reverse walk ends at the same pad whether or not a pseudo-differential atom lies in
    // between.
    EXPECT_EQ(util.get_pad_of_ddio_out(direct_out), direct);
    EXPECT_EQ(util.get_pad_of_ddio_out(diff_out), diff);
    EXPECT_EQ(util.get_pad_of_ddio_in(direct_in), direct);

    // A wrong atom type and, in the next check, a null pointer break the same precondition; unlike
    // a missing register, neither yields null.
    EXPECT_FATAL_INTERNAL_ERROR(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(direct_out),
                                "io_pad != NULL && io_pad->is_io_pad()", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(nullptr),
                                "io_pad != NULL && io_pad->is_io_pad()", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pad_of_ddio_in(direct_out),
                                "ddio_in_atom != NULL && ddio_in_atom->is_ddio_in()", "FHULM");
    // A DDIO output feeding something else than a buffer or pseudo-differential output.
    CDB_ATOM_NODE* stray = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, "stray");
    // `stray` has no fanout at all, so there is no next atom to follow and the condition fails.
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pad_of_ddio_out(stray),
                                "fanout_atom != NULL && fanout_atom->is_pseudo_diff_out()", "FHULM");
    // An input buffer that feeds a core register (a user may tie any pin to a DQ group): the
    // pad has no DDIO input; one that feeds a core register first and a DDIO input after has
    // that one.  An output buffer that a core register drives has no DDIO output.
    CDB_ATOM_NODE* core = qx.pad("core");
    CDB_ATOM_NODE* core_ibuf = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, "core_ibuf");
    FHULM_TEST_FIT::connect(core, QXM_PAD_OUT, core_ibuf, QXM_IBUF_DATA);
    // The flip-flop is connected at the same port number a DDIO input uses for data, so the lookup
    // has to test the atom type of the sink and cannot go by port.
    FHULM_TEST_FIT::connect(core_ibuf, QXM_BUFFER_OUT, qx.fit().add_ff("core_ff"), QXM_DDIO_DATA);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(core), nullptr);
    CDB_ATOM_NODE* both_ddio = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, "both_ddio");
    // The buffer now has two sinks with the flip-flop first. Looking at the first fanout alone
    // would still give null here.
    FHULM_TEST_FIT::connect(core_ibuf, QXM_BUFFER_OUT, both_ddio, QXM_DDIO_DATA);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_in_of_pad(core), both_ddio);
    CDB_ATOM_NODE* driven = qx.pad("driven");
    CDB_ATOM_NODE* driven_obuf = qx.fit().add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "driven_obuf");
    FHULM_TEST_FIT::connect(driven_obuf, QXM_BUFFER_OUT, driven, QXM_PAD_DATA);
    // The buffer's data input does have a driver on the register output port, but it is a DDIO
    // input atom; the type check on the driver has to reject it.
    FHULM_TEST_FIT::connect(qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, "not_out"), QXM_REGOUT, driven_obuf,
                            QXM_OBUF_DATA);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_ddio_out_of_pad(driven), nullptr);
}

TEST(FhulmQxDqNavigation, PadsClockedByAPhyClockBufferAreListedOnceInIdOrder)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    CDB_ATOM_NODE* clkbuf = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "phy_clkbuf");
    // Created before `later`, so it has the lower id, while the clock connections below are made
    // in the opposite order. The expected {earlier, later} therefore needs a sort by id and not
    // fanout order.
    CDB_ATOM_NODE* earlier = qx.pad("earlier");
    CDB_ATOM_NODE* later = qx.pad("later");
    // `later` is reached first, through its output and its input register; `earlier` through a
    // pseudo-differential output.  A plain register on the clock is skipped.
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, qx.add_output_path(later, false), QXM_DDIO_OUT_CLK);
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, qx.add_input_path(later), QXM_DDIO_IN_CLK);
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, qx.fit().add_ff("other"), 1);
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, qx.add_output_path(earlier, true), QXM_DDIO_OUT_CLK);

    // Starts with a pad in it to show that the result replaces the old content. `later` is also
    // reached twice through the clock, yet appears once.
    std::vector<CDB_ATOM_NODE*> pads{later};
    util.get_pads_clocked_by(clkbuf, pads);
    EXPECT_EQ(pads, (std::vector<CDB_ATOM_NODE*>{earlier, later}));

    // A buffer without fanout must leave the vector empty; the stale entry would survive if the
    // call only appended.
    std::vector<CDB_ATOM_NODE*> none{later};
    util.get_pads_clocked_by(qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "idle"), none);
    EXPECT_TRUE(none.empty());
}

// Wires a PLL to the clock buffer and the buffer to a divider, then hangs pads on different points
// of that tree to see which clock source each lookup reports.
TEST(FhulmQxDqNavigation, PhyClockBufferAndDividerOfAPad)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    CDB_ATOM_NODE* clkbuf = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "phy_clkbuf");
    CDB_ATOM_NODE* pll = qx.fit().add_atom(CDB_ATOM_HULM_PLL_ENUM, "pll");
    FHULM_TEST_FIT::connect(pll, QXM_CLKBUF_OUT, clkbuf, 71);
    CDB_ATOM_NODE* clkdiv = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "clkdiv");
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, clkdiv, 7);

    CDB_ATOM_NODE* direct = qx.pad("direct");
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, qx.add_output_path(direct, false), QXM_DDIO_OUT_CLK);
    // The divider drives the input register at port 578, while the output register of the same pad
    // is clocked by the buffer at 581. This one pad thus answers both the buffer and the divider
    // lookup.
    FHULM_TEST_FIT::connect(clkdiv, 384, qx.add_input_path(direct), 578);
    CDB_ATOM_NODE* diff = qx.pad("diff");
    FHULM_TEST_FIT::connect(clkbuf, QXM_CLKBUF_OUT, qx.add_output_path(diff, true), QXM_DDIO_OUT_CLK);
    CDB_ATOM_NODE* unclocked = qx.pad("unclocked");
    qx.add_output_path(unclocked, false);
    CDB_ATOM_NODE* tied = qx.pad("tied");
    // The clock input is tied to a constant, so the port is in use but there is no clock buffer
    // behind it.
    FHULM_TEST_FIT::tie(qx.add_output_path(tied, false), QXM_DDIO_OUT_CLK, true);
    CDB_ATOM_NODE* pll_clocked = qx.pad("pll_clocked");
    // Here a real clock arrives, but straight from the PLL; the lookup must check that the driver
    // is a PHY clock buffer.
    FHULM_TEST_FIT::connect(pll, QXM_CLKBUF_OUT, qx.add_output_path(pll_clocked, false), QXM_DDIO_OUT_CLK);
    CDB_ATOM_NODE* input_only = qx.pad("input_only");
    qx.add_input_path(input_only);

    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_pad(direct), clkbuf);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_pad(diff), clkbuf);
    // Four different reasons for null: no clock connected, a constant clock, a driver of another
    // type, and no output register to start from.
    for (const CDB_ATOM_NODE* pad : {unclocked, tied, pll_clocked, input_only})
        EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_pad(pad), nullptr) << pad->get_id();
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_io_clock_divider_of_pad(direct), clkdiv);
    // This pad has a DDIO input register, but no divider feeds it, which is a null answer and not
    // an error.
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_io_clock_divider_of_pad(input_only), nullptr);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_io_clock_divider(clkdiv), clkbuf);
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_UTIL::get_phy_clkbuf_of_io_clock_divider(
                  qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "idle_div")),
              nullptr);

    // Both nets of the buffer are affected: the one it drives, seen at the divider's input 7, and
    // the one feeding it from the PLL, seen at its own input 71. The mask compares the low five
    // flag bits and ignores the rest.
    util.make_phy_clkbuf_nets_global({clkbuf});
    EXPECT_EQ(clkdiv->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7))->get_flags() & 0x1F, 2u);
    EXPECT_EQ(clkbuf->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(71))->get_flags() & 0x1F, 2u);
}

TEST(FhulmQxDqNavigation, ComplementPadOfAPseudoDifferentialPair)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    CDB_ATOM_NODE* true_pad = qx.pad("true");
    CDB_ATOM_NODE* ddio = qx.add_output_path(true_pad, true);
    // add_output_path returns the register, so the pseudo-differential atom is fetched as the
    // register's first fanout, which is its only sink here.
    CDB_ATOM_NODE* pdo =
        ddio->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(QXM_REGOUT))->get_first_fanout()->get_my_node();
    ASSERT_NE(pdo, nullptr);
    CDB_ATOM_NODE* complement_pad = qx.pad("complement");
    CDB_ATOM_NODE* complement_obuf = qx.fit().add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "complement_obuf");
    // The complement leg leaves the same atom by output 115, next to the true leg on 114.
    FHULM_TEST_FIT::connect(pdo, 115, complement_obuf, QXM_OBUF_DATA);
    FHULM_TEST_FIT::connect(complement_obuf, QXM_BUFFER_OUT, complement_pad, QXM_PAD_DATA);
    CDB_ATOM_NODE* single = qx.pad("single");
    qx.add_output_path(single, false);

    EXPECT_EQ(util.get_pseudo_diff_complement_pad(true_pad), complement_pad);
    EXPECT_EQ(util.get_pseudo_diff_complement_pad(single), nullptr);
    // The relation works one way: asked from the complement pad the answer is null, the same as
    // for a single-ended pad, so a caller has to start from the true pad.
    EXPECT_EQ(util.get_pseudo_diff_complement_pad(complement_pad), nullptr);
}

// The creating calls make a cell, put it in its slot and enter it in the utility's lists, in
// contrast to the plain setters used above, which take a finished cell.
TEST(FhulmQxDqModel, CreatorsRegisterCellsAndQueriesFindGroups)
{
    QxModelFit qx;
    FHULM_QX_DQ_PLACEMENT_UTIL util(qx.env());
    auto* group_cell = util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 4);
    FHULM_QX_IO_CELL* dqs = group_cell->create_dqs_cell(qx.pad("dqs"), 4, true);
    FHULM_QX_IO_CELL* dqsb = group_cell->create_dqsb_cell(qx.pad("dqsb"), 4, false);
    FHULM_QX_IO_CELL* dq = group_cell->add_dq_cell(qx.pad("dq"), 4, false);
    FHULM_QX_IO_CELL* dm = group_cell->add_dm_cell(qx.pad("dm"), 4, false);
    auto* ck_ckn_cell = util.make<FHULM_QX_CK_CKN_CELL>(&util);
    FHULM_QX_IO_CELL* ck = ck_ckn_cell->create_ck_cell(qx.pad("ck"), false);
    FHULM_QX_IO_CELL* ckn = ck_ckn_cell->create_ckn_cell(qx.pad("ckn"), false);
    // Listed in creation order. CK and CKN cells go to a list of their own, so code that walks
    // get_io_cells() does not see them.
    EXPECT_EQ(util.get_io_cells(), (std::vector<FHULM_QX_IO_CELL*>{dqs, dqsb, dq, dm}));
    EXPECT_EQ(util.get_ck_io_cells(), (std::vector<FHULM_QX_IO_CELL*>{ck, ckn}));
    // CK pins belong to no DQ group; the creator takes no group value and the cell reports -1.
    EXPECT_EQ(ck->get_group_value(), -1);
    EXPECT_TRUE(dqs->is_user_assigned());
    EXPECT_FATAL_INTERNAL_ERROR(group_cell->create_dqsb_cell(qx.pad("x"), 4, false), "m_dqsb_cell == NULL", "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(ck_ckn_cell->create_ckn_cell(qx.pad("y"), false), "m_ckn_cell == NULL", "FHULM");
    // The CK slot is already filled at this point, yet the null pad is what gets reported: the
    // argument is checked before the slot.
    EXPECT_FATAL_INTERNAL_ERROR(ck_ckn_cell->create_ck_cell(nullptr, false), "ck_pad_atom != NULL", "FHULM");

    auto* edge_cell = util.make<FHULM_QX_EDGE_GROUPS_CELL>(&util, nullptr);
    edge_cell->add_dqs_group_cell(group_cell);
    edge_cell->add_dqs_group_cell(util.make<FHULM_QX_DQS_GROUP_CELL>(&util, 5));
    util.get_edge_groups_cell_vec().push_back(edge_cell);
    std::vector<FHULM_QX_DQS_GROUP_CELL*> cells;
    util.collect_dqs_group_cells(&cells, 4);
    EXPECT_EQ(cells, std::vector<FHULM_QX_DQS_GROUP_CELL*>{group_cell});
    // Value 0 matches both groups, and the call appends to the vector: one entry from the call for
    // value 4 plus two more gives 3. Callers that want a fresh result must clear the vector
    // themselves.
    util.collect_dqs_group_cells(&cells, 0);
    EXPECT_EQ(cells.size(), 3u);

    // Two edge groups share a DQS pad (one x9 and one x18 group) and a divider.
    auto* dqs_bin = util.make<FHULM_QX_IO_BIN>(&util, 50);
    // 60 is the divider's own global id, while dqs_bin carries 50 for the pad; div_b has no pad
    // bin.
    auto* div_a = util.make<FHULM_QX_IO_CLKDIV_BIN>(60, dqs_bin, true, false);
    auto* div_b = util.make<FHULM_QX_IO_CLKDIV_BIN>(61, nullptr, false, false);
    auto* x9 = util.make<FHULM_QX_DQS_GROUP_BIN>(9);
    auto* x18 = util.make<FHULM_QX_DQS_GROUP_BIN>(18);
    x9->set_dqs_bin(dqs_bin);
    x18->set_dqs_bin(dqs_bin);
    // Added in the order 61, 60, and 60 again through x18, so that the combined list below has to
    // be both reordered and freed of the duplicate.
    x9->add_io_clkdiv_bin(div_b);
    x9->add_io_clkdiv_bin(div_a);
    x18->add_io_clkdiv_bin(div_a);
    auto* edge_a = util.make<FHULM_QX_EDGE_GROUPS_BIN>(nullptr);
    auto* edge_b = util.make<FHULM_QX_EDGE_GROUPS_BIN>(nullptr);
    edge_a->add_dqs_group_bin(x9);
    edge_b->add_dqs_group_bin(x18);
    util.get_edge_groups_bin_vec().push_back(edge_a);
    util.get_edge_groups_bin_vec().push_back(edge_b);
    // The pad bin alone is ambiguous because two groups use it as DQS; the group width decides
    // between them.
    EXPECT_EQ(util.get_dqs_group_bin_of(dqs_bin, 18), x18);
    EXPECT_EQ(util.get_dqs_group_bin_of(dqs_bin, 9), x9);
    // Width 0 does not narrow the choice to one group. The query demands exactly one match and is
    // fatal otherwise, so a caller must know the width when groups share a DQS pad.
    EXPECT_FATAL_INTERNAL_ERROR(util.get_dqs_group_bin_of(dqs_bin, 0), "temp_dqs_group_bin_vec.size() == 1", "FHULM");
    EXPECT_EQ(util.get_all_io_clkdiv_bins(), (std::vector<FHULM_QX_IO_CLKDIV_BIN*>{div_a, div_b}));
    div_a->set_placed_cell(util.make<FHULM_QX_IO_CLKDIV_CELL>(nullptr, true, false, nullptr));
    // The lookup takes the pad's global id, 50, and not the divider's 60. It finds the divider bin
    // on that pad and returns the cell placed there; with no such bin, as for 51, it returns null.
    EXPECT_EQ(util.get_io_clkdiv_cell_at_pad(50), div_a->get_placed_cell());
    EXPECT_EQ(util.get_io_clkdiv_cell_at_pad(51), nullptr);
    EXPECT_EQ(util.find_io_bin(50), nullptr);  // only the builders register bins by gid
    // An unknown but legal id gives null above, whereas the illegal id -1 is a caller's error.
    EXPECT_FATAL_INTERNAL_ERROR(util.find_io_bin(-1), "gid != DEV_ILLEGAL_GLOBAL_ID", "FHULM");
    // The divider with id 60 exists in the trees but was never entered in the id map. Unlike
    // find_io_bin, this getter requires the entry and does not return null.
    EXPECT_FATAL_INTERNAL_ERROR(util.get_io_clkdiv_bin(60), "iter != m_gid_io_clkdiv_map.end()", "FHULM");
}
