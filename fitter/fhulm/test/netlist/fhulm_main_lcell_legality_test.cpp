// Logic-cell legality: shared user locations before the fit, the pair rules of each placed
// logic-cell location after it, and the traced netlist check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cfg.h"
#include "fhulm_main_lcell_legality.h"
#include "fhulm_test_fit.h"

namespace
{

// Keeps the order of posting, which the pre-fit test compares entry by entry. Internal errors and
// other kinds of record are dropped.
std::vector<MSG_TEST_RECORD> lcell_posted_messages()
{
    std::vector<MSG_TEST_RECORD> posted;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INFO)
            posted.push_back(record);
    return posted;
}

TEST(FhulmLcellPrefitTest, AtomsSharingAnExactUserLocationAreReportedOncePerLocationInAtomIdOrder)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 1, 4);
    fit.add_lab(2, 1, 4);
    // Ids follow the order of creation here, so c0, c1, c2 and r0, r1 is the order the report must
    // show, whatever order the assignments below have.
    CDB_ATOM_NODE* c0 = fit.add_comb("c0");
    CDB_ATOM_NODE* lone = fit.add_comb("lone");
    CDB_ATOM_NODE* c1 = fit.add_comb("c1");
    CDB_ATOM_NODE* c2 = fit.add_comb("c2");
    CDB_ATOM_NODE* r0 = fit.add_ff("r0");
    CDB_ATOM_NODE* r1 = fit.add_ff("r1");
    CDB_ATOM_NODE* partial = fit.add_comb("partial");
    CDB_ATOM_NODE* misplaced = fit.add_comb("misplaced");
    // Assigned in another order than their ids: the report keeps id order.
    fit.assign(c2, 1, 1, 0);
    fit.assign(c0, 1, 1, 0);
    fit.assign(c1, 1, 1, 0);
    // The only atom at its location, so it counts as a constrained cell but must not be reported.
    fit.assign(lone, 1, 1, 2);
    fit.assign(r1, 2, 1, 1);
    fit.assign(r0, 2, 1, 1);
    // Left out: an assignment without a sub-location, and one the device does not allow.
    fit.assign(partial, FMAIN_LOCKED_CONSTRAINT(1, 1));
    // A combinational atom on a register position. Were it accepted, it would be a third node at
    // X2_Y1_N1 and lengthen the second report.
    fit.assign(misplaced, 2, 1, 1);
    FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());

    EXPECT_FALSE(op.check_netlist_lcells_prefit());

    const std::vector<MSG_TEST_RECORD> posted = lcell_posted_messages();
    // Two headings, three nodes at the first location and two at the second make seven. The
    // assertion also guards the indexing of expected below.
    ASSERT_EQ(posted.size(), 7u);
    const std::pair<unsigned, std::string> expected[] = {
        {165002, "Cannot place nodes assigned to location X1_Y1_N0 -- multiple nodes assigned to same location"},
        {165003, "Combinational node \"c0\" assigned to location X1_Y1_N0"},
        {165003, "Combinational node \"c1\" assigned to location X1_Y1_N0"},
        {165003, "Combinational node \"c2\" assigned to location X1_Y1_N0"},
        {165002, "Cannot place nodes assigned to location X2_Y1_N1 -- multiple nodes assigned to same location"},
        {165004, "Register node \"r0\" assigned to location X2_Y1_N1"},
        {165004, "Register node \"r1\" assigned to location X2_Y1_N1"},
    };
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].id, expected[i].first) << i;
        EXPECT_EQ(posted[i].text, expected[i].second) << i;
        // The heading of a location is at depth 0 and its nodes are nested below it at depth 1.
        EXPECT_EQ(posted[i].depth, expected[i].first == 165002 ? 0 : 1) << i;
    }
    EXPECT_TRUE(fit.has_trace("Atom ID " + std::to_string(misplaced->get_id()) +
                              " placed at location (x,y,z) = (2,1,1) which cannot support atom type and mode"));
    // Eight atoms exist; without partial and misplaced six remain, lone among them although it
    // shares its location with nobody.
    EXPECT_TRUE(fit.has_trace("\t\t...Done. 6 such BLEs."));
}

TEST(FhulmLcellPrefitTest, WithoutExactUserLocationsThereIsNothingToCheck)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 1, 2);
    CDB_ATOM_NODE* floating = fit.add_comb("floating");
    fit.add_ff("unassigned");
    // A region limits the atom without naming a position, so it is no exact location, and the
    // register has no assignment at all. Both are passed over and the check succeeds.
    fit.assign(floating, FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 3, 3));
    FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());

    EXPECT_TRUE(op.check_netlist_lcells_prefit());
    EXPECT_TRUE(lcell_posted_messages().empty());
    EXPECT_TRUE(fit.has_trace("\t\tNo location-constrained lcells to check."));
}

// One placed logic-cell location (comb at z 0 or 4, register at the odd position above) and
// the atoms around it; `wire` connects them for the case.
struct FHULM_LCELL_PAIR_CASE
{
    const char* label;
    // Called after comb and ff are created but before they are placed. A case that needs further
    // atoms adds them to the fit and places them itself.
    std::function<void(FHULM_TEST_FIT&, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff)> wire;
    bool legal;
    const char* trace;  // the trace of the broken rule
    // Expected in parentheses behind the rule in the report. It stays empty for legal cases, which
    // produce no report to compare.
    std::string detail = "";  // what the report adds to the rule: the atoms that break it
};

TEST(FhulmLcellPostfitTest, PairRulesOfAPlacedLogicCellLocation)
{
    // By the labels of the cases, the register's inputs are 20 for data, 33 for sload, 0 for adata
    // and 32 for sdata, and 14 is datac of the comb. Combinational atoms drive from port 9 and
    // registers from port 10.
    const std::string prefix = "\t\t\t\t\t\tLcell Legality Check: ";
    const FHULM_LCELL_PAIR_CASE cases[] = {
        {"data from its own comb",
         [](FHULM_TEST_FIT&, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff) { FHULM_TEST_FIT::connect(comb, 9, ff, 20); },
         true, ""},
        {"data from another comb",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE*, CDB_ATOM_NODE* ff) {
             // The source needs a location of its own, since a logic cell without one is an
             // internal error after the fit. place_alone returns the atom, so it can be connected
             // in the same expression.
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("far")), 9, ff, 20);
         },
         false, "ff fed by comb other than neighboring comb", "the ff's data comes from \"far\""},
        {"data from another comb, sload VCC",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE*, CDB_ATOM_NODE* ff) {
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("far")), 9, ff, 20);
             // The data source is as foreign as in the case before; sload held high is what makes
             // the pair legal.
             FHULM_TEST_FIT::tie(ff, 33, true);
         },
         true, ""},
        {"data from another comb, sload from a 0xFFFF comb",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE*, CDB_ATOM_NODE* ff) {
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("far")), 9, ff, 20);
             // All sixteen mask bits are set, so the output is 1 for any input, and the check has
             // to treat it like a tie to VCC.
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("high", 0xFFFF)), 9, ff, 33);
         },
         true, ""},
        {"data from another comb, sload from a 0xFFFE comb",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE*, CDB_ATOM_NODE* ff) {
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("far")), 9, ff, 20);
             // One cleared mask bit is enough to make the output depend on the inputs. Sload is
             // then not constantly high and the rule on foreign data applies again.
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("almost", 0xFFFE)), 9, ff, 33);
         },
         false, "ff fed by comb other than neighboring comb", "the ff's data comes from \"far\""},
        {"data from a LAB register",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE*, CDB_ATOM_NODE* ff) {
             // The rule is about combinational sources only; data arriving from another register
             // leaves the pair legal.
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_ff("other")), 10, ff, 20);
         },
         true, ""},
        {"adata and datac from one source",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff) {
             CDB_ATOM_NODE* source = fit.place_alone(fit.add_comb("source"));
             // Both pins get the same output of the same atom, which is what sharing a signal
             // source means here.
             FHULM_TEST_FIT::connect(source, 9, ff, 0);
             FHULM_TEST_FIT::connect(source, 9, comb, 14);
         },
         true, ""},
        {"adata and datac from two sources",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff) {
             // Neither way out applies: the two pins have different sources, and datac is not fed
             // by the register.
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("a")), 9, ff, 0);
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("b")), 9, comb, 14);
         },
         false, "ff adatasdata does not share signal source with comb datac, and no QFBK to datac is detected",
         "adatasdata from \"a\", datac from \"b\""},
        {"sdata from one source, datac fed back from the register",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff) {
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("a")), 9, ff, 32);
             // The register's own output drives datac, which is the feedback (QFBK) the rule
             // accepts in place of a shared source.
             FHULM_TEST_FIT::connect(ff, 10, comb, 14);
         },
         true, ""},
        {"sdata VCC, datac from another source",
         [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff) {
             // A tied sdata has no source atom to compare, so a different rule decides: datac must
             // come from the register. The detail therefore names the datac source alone.
             FHULM_TEST_FIT::tie(ff, 32, true);
             FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("b")), 9, comb, 14);
         },
         false, "in QFBK mode, sdata connected to VCC, but comb datac not fed by ff", "datac from \"b\""},
        {"sdata VCC, datac from the register",
         [](FHULM_TEST_FIT&, CDB_ATOM_NODE* comb, CDB_ATOM_NODE* ff) {
             FHULM_TEST_FIT::tie(ff, 32, true);
             FHULM_TEST_FIT::connect(ff, 10, comb, 14);
         },
         true, ""},
    };
    for (const FHULM_LCELL_PAIR_CASE& c : cases) {
        // Each case runs on two locations, with the register at 1 or at 5, so a rule that works
        // only for the first location of the LAB is noticed.
        for (const int comb_z : {0, 4}) {
            SCOPED_TRACE(std::string(c.label) + " at z " + std::to_string(comb_z));
            // A new fit for each round keeps traces and reports of earlier cases out of the
            // searches below.
            FHULM_TEST_FIT fit;
            fit.add_lab(1, 1, 8);
            CDB_ATOM_NODE* comb = fit.add_comb("comb");
            CDB_ATOM_NODE* ff = fit.add_ff("ff");
            c.wire(fit, comb, ff);
            fit.place(comb, 1, 1, comb_z);
            fit.place(ff, 1, 1, comb_z + 1);
            FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());
            if (c.legal) {
                EXPECT_TRUE(op.check_netlist_lcells_postfit());

            } else {
                // An illegal pair does not make the check return false; it ends in a fatal
                // internal error, whose text is the same for each rule. Which rule was broken
                // shows only in the trace and in the report before it.
                EXPECT_FATAL_INTERNAL_ERROR_IN(op.check_netlist_lcells_postfit(),
                                               "Illegal Lcell Encountered in Postfit - See Debug Msgs", "FHULM",
                                               "fitter/fhulm/netlist/fhulm_main_lcell_legality.cpp");
                EXPECT_TRUE(fit.has_trace(prefix + c.trace));
                EXPECT_TRUE(fit.has_trace("\t\t\t\t\t\tError: Encountered illegal lcell at (x,y,z) = (1,1," +
                                          std::to_string(comb_z) + ")"));
                // Without the debug channel: the report before the fatal one names the cell, its
                // atoms and the broken rule with the atoms that break it.
                std::vector<std::string> reports;
                // The fatal record is the general one already matched above, so it is filtered out
                // and the report on the cell remains.
                for (const MSG_TEST_RECORD& record : fit.capture().messages())
                    if (record.kind == MSG_TEST_INTERNAL_ERROR && !record.fatal)
                        reports.push_back(record.text);
                ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
                // Searching backwards from position 0 can match only at the very start, so this is
                // a prefix test: the result is 0 or npos.
                EXPECT_EQ(reports[0].rfind("Illegal logic cell at (x,y,z) = (1,1," + std::to_string(comb_z) +
                                               "), comb0 \"comb\" (atom " + std::to_string(comb->get_id()) +
                                               "), ff0 \"ff\" (atom " + std::to_string(ff->get_id()) + "):",
                                           0),
                          0u)
                    << reports[0];
                // For the foreign data case this looks for: ff fed by comb other than neighboring
                // comb (the ff's data comes from "far").
                EXPECT_NE(reports[0].find(std::string(c.trace) + " (" + c.detail + ")"), std::string::npos)
                    << reports[0];
            }
        }
    }
}

TEST(FhulmLcellPostfitTest, PositionsFourAndFiveAreOneLocationFiveAndSixAreTwo)
{
    {
        FHULM_TEST_FIT fit;
        fit.add_lab(1, 1, 8);
        CDB_ATOM_NODE* comb = fit.add_comb("comb");
        CDB_ATOM_NODE* ff = fit.add_ff("ff");
        FHULM_TEST_FIT::connect(comb, 9, ff, 20);
        fit.place(comb, 1, 1, 4);
        fit.place(ff, 1, 1, 5);
        FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());
        EXPECT_TRUE(op.check_netlist_lcells_postfit());
        // Two atoms in one location give the density of 2.00. Had 4 and 5 been taken as two
        // locations, the line would say 2 lcells and 1.00.
        EXPECT_TRUE(fit.has_trace("\t\t\t\t...Done - checked 1 lcells, with an average density of 2.00 atoms."));
    }
    {
        FHULM_TEST_FIT fit;
        fit.add_lab(1, 1, 8);
        CDB_ATOM_NODE* comb = fit.add_comb("comb");
        CDB_ATOM_NODE* ff = fit.add_ff("ff");
        // The wiring is the legal one from above; only the position of the comb differs.
        FHULM_TEST_FIT::connect(comb, 9, ff, 20);
        fit.place(comb, 1, 1, 6);
        // Position 5 belongs with 4, not with 6, so the register has no comb beside it and its
        // data comes from a foreign one.
        fit.place(ff, 1, 1, 5);
        FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());
        EXPECT_FATAL_INTERNAL_ERROR(op.check_netlist_lcells_postfit(),
                                    "Illegal Lcell Encountered in Postfit - See Debug Msgs", "FHULM");
        // The id of -1 stands for the empty comb position 4 in the register's location.
        EXPECT_TRUE(fit.has_trace("\t\t\t\t\t\t       comb0 id= -1   ff0 id= " + std::to_string(ff->get_id())));
    }
}

TEST(FhulmLcellPostfitTest, ALocationWithASharedExactPositionIsNotPairCheckedAndFails)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 1, 4);
    CDB_ATOM_NODE* comb = fit.add_comb("comb");
    CDB_ATOM_NODE* ff = fit.add_ff("ff");
    CDB_ATOM_NODE* twin = fit.add_ff("twin");
    // An illegal pair, were it checked.
    FHULM_TEST_FIT::connect(fit.place_alone(fit.add_comb("far")), 9, ff, 20);
    fit.place(comb, 1, 1, 0);
    fit.place(ff, 1, 1, 1);
    // The same exact position as ff, which spoils the whole location, the comb at 0 included.
    fit.place(twin, 1, 1, 1);
    FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());

    // A plain false and no fatal error: the illegal data connection of ff was not looked at.
    EXPECT_FALSE(op.check_netlist_lcells_postfit());
    EXPECT_TRUE(fit.has_trace("\t\t\t\t\t\tError: Two or more lcell atoms assigned to the same location."));
    // The one location counted is that of "far", with a single atom. The three atoms in the shared
    // location add neither to the count nor to the density.
    EXPECT_TRUE(fit.has_trace("\t\t\t\t...Done - checked 1 lcells, with an average density of 1.00 atoms."));
}

TEST(FhulmLcellPostfitTest, ProgressIsTracedAfter9999LocationsAsTenThousand)
{
    // The two sizes lie on either side of the point where the progress line appears; the line says
    // 10000 although 9999 locations are enough.
    for (const int locations : {9998, 9999}) {
        FHULM_TEST_FIT fit;
        for (int x = 0; x < locations; ++x) {
            fit.add_lab(x, 0, 1);
            // One atom in each LAB, so the number of atoms equals the number of locations walked.
            fit.place(fit.add_comb("c" + std::to_string(x)), x, 0, 0);
        }
        FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());
        EXPECT_TRUE(op.check_netlist_lcells_postfit());
        // Comparing with the condition tests both directions: the line must be present for 9999
        // and absent for 9998.
        EXPECT_EQ(fit.has_trace("\t\t\t\t\t\tChecked 10000 lcells so far..."), locations == 9999) << locations;
    }
}

TEST(FhulmLcellPostfitTest, AnEmptyPlacedListPassesWithoutTheWalk)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 1, 2);
    CDB_ATOM_NODE* other = fit.add_ff("not in LAB mode");
    // The register exists and has no location, but with this implementation it is not on the list
    // to be checked; otherwise the missing location would be an internal error.
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(other, static_cast<DEV_PHYS_IMPL_ENUM>(0));
    FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());

    EXPECT_TRUE(op.check_netlist_lcells_postfit());
    // The closing summary belongs to the walk over the locations, so its absence shows that the
    // walk was left out.
    for (const std::string& line : fit.traces())
        EXPECT_EQ(line.find("...Done - checked"), std::string::npos) << line;
}

TEST(FhulmLcellPostfitTest, AnUnplacedLogicCellAfterTheFitIsAnInternalError)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 1, 2);
    // Never placed, so looking up its location gives the illegal id that the check refuses. Before
    // the fit an atom without a location is acceptable.
    fit.add_comb("unplaced");
    FHULM_CHECK_LCELL_LEGALITY_OP op(fit.install());
    EXPECT_FATAL_INTERNAL_ERROR(op.check_netlist_lcells_postfit(), "gid!=DEV_ILLEGAL_GLOBAL_ID", "FHULM");
}

TEST(FhulmPrefitNetlistCheckTest, TracesTheFrameworksAnswer)
{
    FHULM_TEST_FIT fit;
    // Connected but not placed: this check runs on the netlist before the fit and needs no
    // locations.
    FHULM_TEST_FIT::connect(fit.add_comb("a"), 9, fit.add_ff("b"), 20);
    FHULM_PREFIT_NETLIST_CHECK_OP op(fit.install());
    EXPECT_TRUE(op.work());
    const std::vector<std::string> expected = {"FHULM_PREFIT_NETLIST_CHECK_OP: Starting...",
                                               "FHULM_PREFIT_NETLIST_CHECK_OP: Netlist is OK.",
                                               "FHULM_PREFIT_NETLIST_CHECK_OP: Done."};
    // The whole trace is compared, so an extra line fails as much as a missing or reordered one.
    EXPECT_EQ(fit.traces(), expected);
}

}  // namespace
