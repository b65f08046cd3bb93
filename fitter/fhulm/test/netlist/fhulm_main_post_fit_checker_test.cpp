// Carry chains and LAB control signals after the fit, and the carry-chain rule of the
// framework's location propagation.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg_test.h"
#include "fhulm_main_post_fit_checker.h"
#include "fhulm_test_fit.h"
#include "kelmarsk_test.h"
#include "test_folder.h"

namespace
{

// Builds small netlists by hand, places them on a made-up device, and runs the post-fit checker
// over the carry chains and the LAB control signals. A test adds LABs and atoms to a
// FHULM_TEST_FIT, wires and places them, and calls install(), whose environment the checker, the
// LAB rule or the fitter then works on. Outcomes are read back from the captured traces and
// messages, or from a fatal internal error that the test expects. Two tests run the whole fitter
// instead of placing by hand. These register the family's LAB rule and a family expert in static
// state, so they put the old rule back and clear the expert afterwards.
constexpr const char* CHAIN_MISPLACED_TEXT =
    "Error:  Atom %d was placed in the wrong position for the carry chain it is a part of.  The previous atom was at "
    "(%d, %d, %d) but this atom is at (%d, %d, %d).";

// Gives the text the checker traces for a misplaced cell. The first triple is where the previous
// cell sits and the second is where this cell sits. The sentence about the LAB below is joined on
// without a space, because the traces are compared with this exact string.
std::string chain_misplaced_text(int atom, int x, int y, int z, int nx, int ny, int nz, bool below)
{
    char text[512];
    std::snprintf(text, sizeof(text), CHAIN_MISPLACED_TEXT, atom, x, y, z, nx, ny, nz);
    return std::string(text) + (below ? "The misplaced atom should be in the LAB below the previous one." : "");
}

// Cells of a carry chain, each carry out (0) driving the next cell's carry in (2).
std::vector<CDB_ATOM_NODE*> chain_of(FHULM_TEST_FIT& fit, int length)
{
    std::vector<CDB_ATOM_NODE*> cells;
    // The first cell gets no carry in, which makes it the start of the chain. For length 3 the
    // links are sum0 to sum1 and sum1 to sum2, and the carry out of sum2 stays open. The cells
    // come back in carry order and unplaced, so a test can put each one where it likes.
    for (int i = 0; i < length; ++i) {
        cells.push_back(fit.add_comb("sum" + std::to_string(i)));
        if (i > 0)
            FHULM_TEST_FIT::connect(cells[static_cast<size_t>(i - 1)], 0, cells.back(), 2);
    }
    return cells;
}

class FhulmPostFitCheckerTest : public ::testing::Test
{
protected:
    // Overrides are global to the test program. Without this the skip switch that one test turns
    // on would still be on in the tests that run after it.
    void TearDown() override { cfg_test_clear_overrides(); }
};

// Places sixteen cells correctly and varies only the seventeenth. That isolates the step from one
// LAB to the next from the step inside a LAB, which a later test covers.
TEST_F(FhulmPostFitCheckerTest, ACarryChainFillsItsLabAndGoesOnInTheLabBelow)
{
    struct
    {
        const char* label;
        int next_y;  // of the cell after the last position of the first LAB
        int next_z;
        // Follows from where the cell should have gone, not from where it was put. The case at Y 6
        // and the case at Y 4 with Z 2 both expect the sentence, because the right place is Y 4, Z
        // 0 either way.
        bool below;  // the expected text
        bool legal;
    } cases[] = {
        {"LAB below", 4, 0, true, true},
        {"LAB above", 6, 0, true, false},
        {"not at its start", 4, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FHULM_TEST_FIT fit;
        // LABs exist above and below the one at Y 5, so each wrong position is still a real
        // location of the device and only the chain rule can object to it.
        for (const int y : {4, 5, 6})
            fit.add_lab(1, y, 32);
        // Seventeen is one more than a LAB of 32 positions can take, since the cells stand on even
        // Z only. Cells 0 to 15 go to Z 0, 2, up to 30, and cell 16 has to leave the LAB.
        const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 17);
        for (int i = 0; i < 16; ++i)
            fit.place(cells[static_cast<size_t>(i)], 1, 5, 2 * i);
        fit.place(cells[16], 1, c.next_y, c.next_z);
        FHULM_POST_FIT_CHECKER checker(fit.install());
        if (c.legal) {
            checker.check_carry_chains();
            EXPECT_TRUE(fit.has_trace("Number of carry chains checked: 1"));
        } else {
            // This form of the expectation also names the source file that has to raise the error.
            // The error itself carries only a general text, so the details are looked for in the
            // trace below.
            EXPECT_FATAL_INTERNAL_ERROR_IN(checker.check_carry_chains(), "Problem in function ::check_carry_chains",
                                           "FHULM", "fitter/fhulm/netlist/fhulm_main_post_fit_checker.cpp");
            // The previous atom is cell 15, which stands at Z 2 * 15 = 30 in the LAB at Y 5.
            const std::string text =
                chain_misplaced_text(cells[16]->get_id(), 1, 5, 30, 1, c.next_y, c.next_z, c.below);
            EXPECT_TRUE(fit.has_trace(text));
            // The same, with the atom's name, where no debug channel is needed.
            std::vector<std::string> reports;
            // The fatal error is left out, so the list holds just the non-fatal reports. Comparing
            // the whole list, not searching it, also proves that a single misplaced cell is
            // reported once.
            for (const MSG_TEST_RECORD& record : fit.capture().messages())
                if (record.kind == MSG_TEST_INTERNAL_ERROR && !record.fatal)
                    reports.push_back(record.text);
            EXPECT_EQ(reports, std::vector<std::string>{text + " Atom " + std::to_string(cells[16]->get_id()) +
                                                        " is \"sum16\"."});
        }
    }
}

// The framework's placement lays chains by the family's rule, the one the check asks: on LABs
// of ten or twenty logic elements, or with a gap at Z 10/11, a 22-cell chain (free, at a user
// location, in a region) fits where the layout holds it and is refused cleanly where none does;
// what fits passes the check.
TEST_F(FhulmPostFitCheckerTest, TheFitLaysChainsByTheLayoutTheCheckAsks)
{
    struct CASE
    {
        const char* name;
        // Counts positions, not logic elements. A logic element takes two of them, so ten logic
        // elements are 20 positions.
        int positions;              // of each LAB of column 1, Y 3 .. 1
        std::vector<int> top_gaps;  // of the LAB at Y 3
        // The first case is refused although three LABs of ten logic elements could hold 30 cells,
        // more than the 22 of the chain. The refusal therefore comes from the layout a chain must
        // follow and not from a lack of room.
        bool fits;
        // Compared only when the chain starts from the partial location. With the gap at Z 10/11
        // the cells cannot run on from Z 8, so the chain starts above the gap at Z 12. Z 12 to 30
        // holds ten cells, which leaves twelve for the LAB below.
        int start_z = 0;  // where the first cell goes from a partial location on the top LAB
    };
    const CASE cases[] = {
        {"LABs of ten logic elements", 20, {}, false},
        {"LABs of twenty logic elements", 40, {}, true, 0},
        {"sixteen logic elements with a gap at Z 10/11 on top", 32, {10, 11}, true, 12},
    };
    enum WHERE
    {
        FREE,
        AT_THE_START,
        IN_A_REGION
    };
    // The registered rule is static and outlives the test, so the one found here is kept and put
    // back after the loops.
    const FITCC_LAB_RULE* before = FITCC_LAB_RULE::registered_rule();
    FITCC_LAB_RULE::register_rule(&FHULM_LAB_RULE::instance());
    for (const CASE& c : cases)
        for (const WHERE where : {FREE, AT_THE_START, IN_A_REGION}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(where));
            FHULM_TEST_FIT fit;
            // The gaps are given to the LAB at Y 3 only, so the LABs below it stay whole and can
            // take the rest of the chain.
            for (const int y : {3, 2, 1})
                fit.add_lab(1, y, c.positions, {FHULM_TEST_FIT::LE_FF}, y == 3 ? c.top_gaps : std::vector<int>{});
            fit.env_builder().device().set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, FHULM_TEST_FIT::LE_COMB);
            const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 22);
            FITCC_ENV* env = fit.install();
            ASSERT_NE(env, nullptr);
            // A user location on a chain binds when added through the design.
            const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
            if (where != FREE) {
                // The point (1, 3) fixes X and Y but leaves Z to the fitter, while the region
                // covers Y 2 to 3 of column 1. Only the first cell is constrained, and the other
                // 21 have to follow it through the chain.
                const FMAIN_LOCATION_CONSTRAINT constraint(
                    where == AT_THE_START ? FMAIN_LOCKED_CONSTRAINT(1, 3) : FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 3),
                    user);
                ASSERT_TRUE(env->get_design()->add_atom_location_constraint(cells[0]->get_id(), &constraint, &user));
            }
            // The plain base expert is enough here, as the chain needs no preparation of its own.
            // The environment is given a pointer to this local object, so the pointer is cleared
            // right after the fit, before the object goes out of scope.
            FITCC_FAMILY_EXPERT expert;
            FITCC_ENV::set_family_expert(&expert);
            const bool fitted = FITCC_EXPERT(nullptr, 0).invoke_fitter();
            FITCC_ENV::set_family_expert(nullptr);
            EXPECT_EQ(fitted, c.fits);
            std::vector<std::string> errors;
            for (const MSG_TEST_RECORD& record : fit.capture().messages())
                if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
                    errors.push_back(std::to_string(record.id) + " " + record.text);
            if (!fitted) {
                // A refusal has to be clean, meaning one error and no further internal errors
                // behind it. That error must quote a cell of the chain, whose names all begin with
                // sum.
                ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
                EXPECT_NE(errors[0].find("\"sum"), std::string::npos) << errors[0];
                // A refused fit leaves no placement to look up, so the location and chain checks
                // below are passed over.
                continue;
            }
            EXPECT_EQ(errors, std::vector<std::string>{});
            int x = 0;
            int y = 0;
            int z = 0;
            ASSERT_TRUE(env->get_device()->get_location(cells[0]->get_location_index(), x, y, z));
            if (where == AT_THE_START) {
                // Both sides are turned into descriptive strings so that a failure prints two
                // readable locations and not three separate numbers.
                EXPECT_EQ(FMAIN_LOCKED_CONSTRAINT(x, y, z).get_descriptive_string(),
                          FMAIN_LOCKED_CONSTRAINT(1, 3, c.start_z).get_descriptive_string());
            }
            // The placement made by the fitter goes through the same check as the hand-placed
            // chains. A disagreement between the fitter's layout and the checker's would raise a
            // fatal error here.
            FHULM_POST_FIT_CHECKER(env).check_carry_chains();
            EXPECT_TRUE(fit.has_trace("Number of carry chains checked: 1"));
        }
    FITCC_LAB_RULE::register_rule(before);
}

// The DDIO register group of the fit's family expert.
class FHULM_TEST_GROUP_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    explicit FHULM_TEST_GROUP_EXPERT(std::vector<int> registers) : m_registers(std::move(registers)) {}
    // Called by the fitter during invoke_fitter(), which is how the group gets into the design
    // before the placement. It takes the design from the current environment, so install() has to
    // come first.
    bool fitter_preparation() override
    {
        FITCC_ENV::get_env()->get_design()->add_ddio_register_group(m_registers);
        return true;
    }

private:
    // Atom ids, not pointers, since that is what the design's group call takes. The test can read
    // them only after it has added the registers.
    std::vector<int> m_registers;
};

// A unit that no LAB holds alone under the family's rule is refused at once, naming it and the
// limit, beside pairs and lone atoms, without any user location: a DDIO group whose two registers
// take their synchronous clears from two sources; a DDIO group whose registers take their data
// from an input buffer and their synchronous load from a LUT, which no logic element's register
// position takes (the post-fit logic-cell check would refuse it there), on a device of logic
// elements only.
TEST_F(FhulmPostFitCheckerTest, AGroupNoLabHoldsAloneIsRefusedNamingItAndTheLimit)
{
    struct CASE
    {
        const char* name;
        bool clears;  // else data from a buffer, load from a LUT
        // A piece of the expected error, not the whole of it. The second one stops after Y_
        // because the LABs at Y 1 to 4 are alike and the test does not depend on which of them the
        // error names.
        const char* limit;
    };
    const CASE cases[] = {
        {"synchronous clears from two sources", true, "has 2 sload/sclr signals, but only 1 are allowed."},
        {"data from a buffer, load from a LUT", false, "cannot take a logic element of the LAB at location X_1_Y_"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const FITCC_LAB_RULE* before = FITCC_LAB_RULE::registered_rule();
        FITCC_LAB_RULE::register_rule(&FHULM_LAB_RULE::instance());
        FHULM_TEST_FIT fit;
        for (const int y : {1, 2, 3, 4})
            fit.add_lab(1, y, 32);
        fit.env_builder().device().set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, FHULM_TEST_FIT::LE_COMB);
        fit.env_builder().device().set_element_of_type(CDB_ATOM_HULM_FF_ENUM, FHULM_TEST_FIT::LE_FF);
        // These four LUT and register pairs and the lone LUT can be placed without trouble. They
        // are there to show that the error names the group and not one of its neighbours.
        for (int i = 0; i < 4; ++i)
            FHULM_TEST_FIT::connect(fit.add_comb("pair" + std::to_string(i)), 9, fit.add_ff("pair" + std::to_string(i) + "_q"), 20);
        fit.add_comb("lone");
        CDB_ATOM_NODE* hi = fit.add_ff("ddio_hi");
        CDB_ATOM_NODE* lo = fit.add_ff("ddio_lo");
        // Each register gets its clear from a different LUT, which makes two sload/sclr pairs in
        // one LAB where one is allowed. The group cannot be split over two LABs, so no LAB can
        // take it.
        if (c.clears) {
            FHULM_TEST_FIT::connect(fit.add_comb("clear_a"), 9, hi, 30);
            FHULM_TEST_FIT::connect(fit.add_comb("clear_b"), 9, lo, 30);
        } else {
            CDB_ATOM_NODE* buffer = fit.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, "pin~ibuf");
            CDB_ATOM_NODE* load = fit.add_comb("load");
            // Both registers share the buffer and the load signal, so there is just one sload/sclr
            // pair and the signal limit is kept. What remains to refuse is the mix of a data input
            // from a buffer with a synchronous load.
            for (CDB_ATOM_NODE* reg : {hi, lo}) {
                FHULM_TEST_FIT::connect(buffer, 114, reg, 20);
                FHULM_TEST_FIT::connect(load, 9, reg, 33);
            }
        }
        FITCC_ENV* env = fit.install();
        ASSERT_NE(env, nullptr);
        // The ids must be in the same design that install() has made current, as the expert adds
        // the group to that one.
        FHULM_TEST_GROUP_EXPERT expert({hi->get_id(), lo->get_id()});
        FITCC_ENV::set_family_expert(&expert);
        EXPECT_FALSE(FITCC_EXPERT(nullptr, 0).invoke_fitter());
        // The expert and the rule are reset before the first assertion that can leave the test
        // early, so a failure below does not disturb later tests.
        FITCC_ENV::set_family_expert(nullptr);
        FITCC_LAB_RULE::register_rule(before);
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : fit.capture().messages())
            if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
                errors.push_back(std::to_string(record.id) + " " + record.text);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        // The seven characters include the blank that was added after the number, so a longer id
        // that merely begins with the same digits does not match.
        EXPECT_EQ(errors[0].substr(0, 7), "298008 ") << errors[0];
        for (const char* part : {"\"ddio_hi\"", "\"ddio_lo\"", c.limit})
            EXPECT_NE(errors[0].find(part), std::string::npos) << part << " in " << errors[0];
    }
}

TEST_F(FhulmPostFitCheckerTest, ACellOutOfStepInsideItsLabIsMisplaced)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 5, 32);
    const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 3);
    fit.place(cells[0], 1, 5, 0);
    fit.place(cells[1], 1, 5, 2);
    // Cells inside a LAB go up by 2, so the third cell belongs at Z 4. Z 6 leaves one logic
    // element free in between. The right position is in the same LAB, hence the expected text has
    // no sentence about the LAB below.
    fit.place(cells[2], 1, 5, 6);
    FHULM_POST_FIT_CHECKER checker(fit.install());
    EXPECT_FATAL_INTERNAL_ERROR(checker.check_carry_chains(), "Problem in function ::check_carry_chains", "FHULM");
    EXPECT_TRUE(fit.has_trace(chain_misplaced_text(cells[2]->get_id(), 1, 5, 2, 1, 5, 6, false)));
}

TEST_F(FhulmPostFitCheckerTest, ACarryOutWithTwoFanOutsIsAnInternalError)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 5, 32);
    const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 2);
    CDB_ATOM_NODE* extra = fit.add_comb("extra");
    // The carry out of the first cell now drives two carry inputs. The three cells stand at Z 0, 2
    // and 4, a row that breaks no placement rule, so the error can come only from the number of
    // fan-outs.
    FHULM_TEST_FIT::connect(cells[0], 0, extra, 2);
    fit.place(cells[0], 1, 5, 0);
    fit.place(cells[1], 1, 5, 2);
    fit.place(extra, 1, 5, 4);
    FHULM_POST_FIT_CHECKER checker(fit.install());
    EXPECT_FATAL_INTERNAL_ERROR(checker.check_carry_chains(), "cout_oterm->get_number_of_fanout() == 1", "FHULM");
}

// A chain whose last carry out leads back into its first cell (through a LUT input, so the
// first cell still starts a chain).
TEST_F(FhulmPostFitCheckerTest, ACarryLoopIsReportedAsAMisplacedAtomAndThePropagationEnds)
{
    {
        FHULM_TEST_FIT fit;
        fit.add_lab(1, 5, 32);
        const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 3);
        // Closes the loop through input 12 and leaves carry in 2 of the first cell open. Were the
        // loop closed at the carry in, no cell would count as the start of a chain.
        FHULM_TEST_FIT::connect(cells[2], 0, cells[0], 12);
        for (int i = 0; i < 3; ++i)
            fit.place(cells[static_cast<size_t>(i)], 1, 5, 2 * i);
        FHULM_POST_FIT_CHECKER checker(fit.install());
        EXPECT_FATAL_INTERNAL_ERROR(checker.check_carry_chains(), "Problem in function ::check_carry_chains", "FHULM");
        // The walk goes Z 0, 2, 4 and then returns to the first cell at Z 0, where Z 6 would be
        // due. The loop thus shows up as a misplaced atom, and that error is what ends the walk.
        EXPECT_TRUE(fit.has_trace(chain_misplaced_text(cells[0]->get_id(), 1, 5, 4, 1, 5, 0, false)));
    }
    {
        FHULM_TEST_FIT fit;
        const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 3);
        FHULM_TEST_FIT::connect(cells[2], 0, cells[0], 12);
        // The location is given to the middle cell, so the propagation has to work backwards to
        // the first cell as well as forwards to the last one.
        fit.assign(cells[1], 3, 7, 2);
        FHULM_CHAIN_LOC_PROPAGATE_OP op(fit.install());
        // Coming back from this call is part of the test, since following the carry links round
        // the loop would otherwise go on without end.
        EXPECT_TRUE(op.work());
        const FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
        // The assigned cell is skipped, as only the other two show what was propagated. X and Y
        // are compared, and Z is left open.
        for (const CDB_ATOM_NODE* cell : {cells[0], cells[2]}) {
            const FMAIN_LOCKED_CONSTRAINT* locked = design->get_atom_location_constraint(cell->get_id())
                                                        ->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x2000));
            ASSERT_NE(locked, nullptr);
            EXPECT_EQ(locked->get_x(), 3);
            EXPECT_EQ(locked->get_y(), 7);
        }
    }
}

TEST_F(FhulmPostFitCheckerTest, ChainStartsAndSuccessorsForThePropagation)
{
    FHULM_TEST_FIT fit;
    const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 2);
    CDB_ATOM_NODE* tied = fit.add_comb("tied");
    // A carry in tied to a constant is connected but has no cell in front of it, so the cell must
    // still count as a chain start.
    FHULM_TEST_FIT::tie(tied, 2, false);
    FHULM_TEST_FIT::connect(tied, 0, fit.add_ff("sink"), 20);
    // The register's output 0 drives a carry in just as a cell's would. It is refused as a start
    // because the atom is not a logic cell, not because a link is lacking.
    CDB_ATOM_NODE* register_with_carry = fit.add_ff("reg");
    FHULM_TEST_FIT::connect(register_with_carry, 0, fit.add_comb("after"), 2);
    FHULM_CHAIN_LOC_PROPAGATE_OP op(fit.install());

    EXPECT_TRUE(op.is_chain_start(cells[0]));
    EXPECT_FALSE(op.is_chain_start(cells[1]));  // carried in, and its carry out drives nothing
    EXPECT_TRUE(op.is_chain_start(tied));
    EXPECT_FALSE(op.is_chain_start(register_with_carry));
    EXPECT_EQ(op.get_next_chain_atom(cells[0]), cells[1]);
    // A null result marks the end of the chain, while a null argument is an internal error. A
    // caller can loop until null but must not pass that null back in.
    EXPECT_EQ(op.get_next_chain_atom(cells[1]), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(op.get_next_chain_atom(nullptr), "atom != 0", "FHULM");
}

// Registers of one LAB at (1, 5) with the control signals the case gives them.
struct FHULM_LAB_CASE
{
    const char* label;
    // Runs once the registers are added and placed but before install(). The vector holds as many
    // registers as the case asks for, so an index used here has to stay below that number.
    std::function<void(FHULM_TEST_FIT&, const std::vector<CDB_ATOM_NODE*>& regs)> wire;
    int registers;
    const char* error;  // "" when the LAB is legal
    // The kinds of the LAB's register sites, in turn.
    std::vector<DEV_ELEMENT_ENUM> register_sites = {FHULM_TEST_FIT::LE_FF};
};

TEST_F(FhulmPostFitCheckerTest, LabControlSignalLimits)
{
    // Adds a new LUT on each call, so two calls give two different signals. Cases that need one
    // signal on several registers create the source once and connect it themselves.
    const auto driven = [](FHULM_TEST_FIT& fit, CDB_ATOM_NODE* reg, int port, const std::string& source) {
        FHULM_TEST_FIT::connect(fit.add_comb(source), 9, reg, port);
    };
    const FHULM_LAB_CASE cases[] = {
        {"two clocks",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 7, "clk0");
             driven(fit, regs[1], 7, "clk1");
         },
         2, ""},
        {"three clocks, counted before the clock/enable pairs",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             // Three clocks also make three clock/enable pairs, so both limits are broken. The
             // expected text names clk, which fixes the order of the two counts.
             for (int i = 0; i < 3; ++i)
                 driven(fit, regs[static_cast<size_t>(i)], 7, "clk" + std::to_string(i));
         },
         3, "LAB at location X_1_Y_5 has 3 clk signals, but only 2 are allowed."},
        {"three clocks in DDIO register sites",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             for (int i = 0; i < 3; ++i)
                 driven(fit, regs[static_cast<size_t>(i)], 7, "clk" + std::to_string(i));
         },
         3, "LAB at location X_1_Y_5 has 3 clk signals, but only 2 are allowed.", {FHULM_TEST_FIT::DDIO_FF}},
        {"three clocks in register sites of both kinds",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             // The sites take the two kinds in turn, so the registers at Z 1, 3 and 5 do not all
             // stand on the same kind. Counting one kind alone would find fewer than three clocks
             // and miss the error.
             for (int i = 0; i < 3; ++i)
                 driven(fit, regs[static_cast<size_t>(i)], 7, "clk" + std::to_string(i));
         },
         3, "LAB at location X_1_Y_5 has 3 clk signals, but only 2 are allowed.",
         {FHULM_TEST_FIT::LE_FF, FHULM_TEST_FIT::DDIO_FF}},
        {"three clock/enable pairs on two clocks",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             // Only two clocks are in use, so the clock limit holds. The pairs are clk0 without
             // enable, clk0 with ena, and clk1 without enable, which is three.
             CDB_ATOM_NODE* clk0 = fit.add_comb("clk0");
             FHULM_TEST_FIT::connect(clk0, 9, regs[0], 7);
             FHULM_TEST_FIT::connect(clk0, 9, regs[1], 7);
             driven(fit, regs[1], 8, "ena");
             driven(fit, regs[2], 7, "clk1");
         },
         3, "LAB at location X_1_Y_5 has 3 clk/ena signals, but only 2 are allowed."},
        {"three asynchronous clears",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             for (int i = 0; i < 3; ++i)
                 driven(fit, regs[static_cast<size_t>(i)], 6, "clr" + std::to_string(i));
         },
         3, "LAB at location X_1_Y_5 has 3 aclear signals, but only 2 are allowed."},
        {"a clear tied to its inactive level beside two clears",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 6, "clr0");
             driven(fit, regs[1], 6, "clr1");
             FHULM_TEST_FIT::tie(regs[2], 6, false);
             // A constant 1 is inactive here only because the next line makes this input active
             // low. The register before it reaches the same state with a constant 0 on an
             // active-high input. Neither may use up one of the two clears.
             FHULM_TEST_FIT::tie(regs[3], 6, true);
             CDB_TEST_NETLIST_BUILDER::set_active_high(regs[3], static_cast<DB_INPUT_PORT_TYPE>(6), false);
         },
         4, ""},
        {"a clear tied to its active level beside two clears",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 6, "clr0");
             driven(fit, regs[1], 6, "clr1");
             // A constant that holds the clear active is a signal of its own to the LAB, so it
             // counts as the third beside clr0 and clr1.
             FHULM_TEST_FIT::tie(regs[2], 6, true);
         },
         3, "LAB at location X_1_Y_5 has 3 aclear signals, but only 2 are allowed."},
        {"one sclr/sload pair twice",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             CDB_ATOM_NODE* sclr = fit.add_comb("sclr");
             for (CDB_ATOM_NODE* reg : regs)
                 FHULM_TEST_FIT::connect(sclr, 9, reg, 30);
         },
         2, ""},
        {"two sclr/sload pairs",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             // A pair is made of both signals of one register. The first register has a clear and
             // no load, the second a load and no clear, so these are two different pairs although
             // each signal occurs once.
             driven(fit, regs[0], 30, "sclr");
             driven(fit, regs[1], 33, "sload");
         },
         2, "LAB at location X_1_Y_5 has 2 sload/sclr signals, but only 1 are allowed."},
        {"a third clock on two registers counts once",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 7, "clk0");
             driven(fit, regs[1], 7, "clk1");
             CDB_ATOM_NODE* clk2 = fit.add_comb("clk2");
             // Four registers use three clocks. The expected number is 3, which shows that signals
             // are counted and not the registers that use them.
             FHULM_TEST_FIT::connect(clk2, 9, regs[2], 7);
             FHULM_TEST_FIT::connect(clk2, 9, regs[3], 7);
         },
         4, "LAB at location X_1_Y_5 has 3 clk signals, but only 2 are allowed."},
        {"two clocks, the first with two enables, the second on two registers",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             // The pairs are clk0 alone, clk0 with ena, and clk1 alone on two registers. The
             // repeated clk1 must not raise the count to 4.
             CDB_ATOM_NODE* clk0 = fit.add_comb("clk0");
             FHULM_TEST_FIT::connect(clk0, 9, regs[0], 7);
             FHULM_TEST_FIT::connect(clk0, 9, regs[1], 7);
             driven(fit, regs[1], 8, "ena");
             CDB_ATOM_NODE* clk1 = fit.add_comb("clk1");
             FHULM_TEST_FIT::connect(clk1, 9, regs[2], 7);
             FHULM_TEST_FIT::connect(clk1, 9, regs[3], 7);
         },
         4, "LAB at location X_1_Y_5 has 3 clk/ena signals, but only 2 are allowed."},
        {"a third clear on two registers counts once",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 6, "clr0");
             driven(fit, regs[1], 6, "clr1");
             CDB_ATOM_NODE* clr2 = fit.add_comb("clr2");
             FHULM_TEST_FIT::connect(clr2, 9, regs[2], 6);
             FHULM_TEST_FIT::connect(clr2, 9, regs[3], 6);
         },
         4, "LAB at location X_1_Y_5 has 3 aclear signals, but only 2 are allowed."},
        {"a second sclr/sload pair on two registers counts once",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 30, "sclr");
             CDB_ATOM_NODE* sload = fit.add_comb("sload");
             FHULM_TEST_FIT::connect(sload, 9, regs[1], 33);
             FHULM_TEST_FIT::connect(sload, 9, regs[2], 33);
         },
         3, "LAB at location X_1_Y_5 has 2 sload/sclr signals, but only 1 are allowed."},
        {"an unclocked register with an unused output adds no clock",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             // The third register has no clock and drives nothing, so it is ignored and the LAB
             // stays at its two clocks.
             driven(fit, regs[0], 7, "clk0");
             driven(fit, regs[1], 7, "clk1");
         },
         3, ""},
        {"an unclocked register with a used output adds the ground clock",
         [&](FHULM_TEST_FIT& fit, const auto& regs) {
             driven(fit, regs[0], 7, "clk0");
             driven(fit, regs[1], 7, "clk1");
             // Using the output is the only difference from the case before. It makes the missing
             // clock count as ground, a third clock beside clk0 and clk1.
             FHULM_TEST_FIT::connect(regs[2], 10, fit.add_comb("load"), 12);
         },
         3, "LAB at location X_1_Y_5 has 3 clk signals, but only 2 are allowed."},
    };
    for (const FHULM_LAB_CASE& c : cases) {
        SCOPED_TRACE(c.label);
        FHULM_TEST_FIT fit;
        fit.add_lab(1, 5, 32, c.register_sites);
        // Holds no register. The trace below must still report one LAB checked, so a LAB without
        // registers is not counted.
        fit.add_lab(2, 5, 32);
        std::vector<CDB_ATOM_NODE*> regs;
        for (int i = 0; i < c.registers; ++i) {
            regs.push_back(fit.add_ff("reg" + std::to_string(i)));
            // Registers stand on odd Z, beside the even Z of the logic cells. The first four go to
            // Z 1, 3, 5 and 7.
            fit.place(regs.back(), 1, 5, 2 * i + 1);
        }
        c.wire(fit, regs);
        FITCC_ENV* env = fit.install();
        // The rule the plug-in registers for the placement answers as the check does; a
        // location that is no LAB counts no register.
        const FHULM_LAB_RULE& rule = FHULM_LAB_RULE::instance();
        std::vector<FITCC_LAB_ATOM> counted;
        for (int i = 0; i < c.registers; ++i) {
            EXPECT_TRUE(rule.counts(*env->get_device(), *env->get_design(), regs[static_cast<size_t>(i)]->get_id(), 1, 5, 2 * i + 1));
            counted.push_back({regs[static_cast<size_t>(i)]->get_id(), 2 * i + 1});
        }
        // The device has LABs at X 1 and 2 only, so (3, 5) is a place where the same register must
        // not be counted.
        EXPECT_FALSE(rule.counts(*env->get_device(), *env->get_design(), regs[0]->get_id(), 3, 5, 1));
        std::string refusal;
        // The rule used during placement and the check made after it must agree, in verdict and in
        // wording. If they drifted apart, the fitter could accept a LAB that the check then
        // rejects. For a legal LAB the refusal text has to stay empty.
        EXPECT_EQ(rule.admits(*env->get_device(), *env->get_design(), 1, 5, counted, &refusal), *c.error == '\0');
        EXPECT_EQ(refusal, c.error);
        FHULM_POST_FIT_CHECKER checker(env);
        if (*c.error == '\0') {
            EXPECT_TRUE(checker.check_labs_are_legal());
            EXPECT_TRUE(fit.has_trace("Number of LABs checked: 1"));
        } else {
            EXPECT_FATAL_INTERNAL_ERROR(checker.check_labs_are_legal(), c.error, "FHULM");
            EXPECT_TRUE(fit.has_trace(std::string("Error: Post-fit check failed: ") + c.error));
            // The registers are listed one by one after the error, so the trace shows which atoms
            // share the LAB.
            for (const CDB_ATOM_NODE* reg : regs)
                EXPECT_TRUE(fit.has_trace("    Atom ID: " + std::to_string(reg->get_id())));
        }
    }
}

// The rule's signature of an atom follows the signals the check reads of it: registers on one
// clock share it, a register on another clock or a combinational atom has its own.
TEST_F(FhulmPostFitCheckerTest, TheRulesSignatureFollowsTheSignalsItReads)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 5, 32, {FHULM_TEST_FIT::LE_FF});
    CDB_ATOM_NODE* clk0 = fit.add_comb("clk0");
    CDB_ATOM_NODE* clk1 = fit.add_comb("clk1");
    std::vector<CDB_ATOM_NODE*> regs;
    for (int i = 0; i < 3; ++i) {
        regs.push_back(fit.add_ff("reg" + std::to_string(i)));
        fit.place(regs.back(), 1, 5, 2 * i + 1);
        // The first two registers share clk0 and the third has clk1. Nothing else differs in their
        // wiring, so an unequal signature can come only from the clock.
        FHULM_TEST_FIT::connect(i < 2 ? clk0 : clk1, 9, regs.back(), 7);
    }
    FITCC_ENV* env = fit.install();
    const FHULM_LAB_RULE& rule = FHULM_LAB_RULE::instance();
    const auto signature = [&](const CDB_ATOM_NODE* atom) { return rule.signature(*env->get_design(), atom->get_id()); };
    EXPECT_EQ(signature(regs[0]), signature(regs[1]));
    EXPECT_NE(signature(regs[0]), signature(regs[2]));
    EXPECT_NE(signature(regs[0]), signature(clk0));
}

// A LAB whose sub-locations have gaps (N0 .. N3, N8 .. N11): its registers are counted up to its
// last sub-location, not up to its count of them.
TEST_F(FhulmPostFitCheckerTest, ALabWithGapsIsCheckedToItsLastSubLocation)
{
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 5, 12, {FHULM_TEST_FIT::LE_FF}, {4, 5, 6, 7});
    int clock = 0;
    // Eight positions are left, Z 0 to 3 and 8 to 11. A loop that stopped at the count of eight
    // would reach Z 7, see the clocks at Z 1 and 3, and pass the LAB. The third clock is found
    // only by going on to Z 11.
    for (const int z : {1, 3, 11}) {
        CDB_ATOM_NODE* reg = fit.add_ff("reg" + std::to_string(z));
        fit.place(reg, 1, 5, z);
        FHULM_TEST_FIT::connect(fit.add_comb("clk" + std::to_string(clock++)), 9, reg, 7);
    }
    FHULM_POST_FIT_CHECKER checker(fit.install());
    EXPECT_FATAL_INTERNAL_ERROR(checker.check_labs_are_legal(),
                                "LAB at location X_1_Y_5 has 3 clk signals, but only 2 are allowed.", "FHULM");
}

TEST_F(FhulmPostFitCheckerTest, AViolationDumpsTheNetlistBesideTheCompilationsFiles)
{
    TEST_FOLDER folder("fhulm_post_fit_");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The dump is looked for by a relative name, so the test works inside a temporary folder. The
    // old directory is put back at the end, before the folder object is destroyed.
    std::filesystem::current_path(folder.path());
    {
        FHULM_TEST_FIT fit;
        fit.add_lab(1, 5, 32);
        const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 2);
        fit.place(cells[0], 1, 5, 0);
        // Z 2 would be the right place. The cell stands two too high, just to provoke the
        // violation.
        fit.place(cells[1], 1, 5, 4);
        CDB_TEST_FACADE answers;
        // The base name is what the dump is called after, which is why the file looked for below
        // is top.post_fit_error.
        answers.base_name = "top";
        cdb_test_set_facade_answers(answers);
        CMP_FACADE facade;
        CDB_TEST_CHIP_ENTRY chip;
        chip.atom_netlist = fit.netlist();
        // The revision is opened and given its chip entry first, because the next statement reads
        // that entry back through the current name manager.
        cdb_test_open_revision("top");
        cdb_test_set_chip_entry(chip);
        fit.env_builder().set_facade(&facade).set_chip_db_entry(
            hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry());
        FHULM_POST_FIT_CHECKER checker(fit.install());
        EXPECT_FATAL_INTERNAL_ERROR(checker.check_carry_chains(), "Problem in function ::check_carry_chains", "FHULM");
        EXPECT_TRUE(std::filesystem::exists("top.post_fit_error"));
        cdb_test_reset();
    }
    std::filesystem::current_path(previous);
}

TEST_F(FhulmPostFitCheckerTest, TheSkipSwitchTurnsBothChecksOff)
{
    // Turned on before the checker exists, so it holds for both checks. The fixture's TearDown
    // clears it again.
    cfg_set_on("fhulm_skip_postfit_lab_check");
    FHULM_TEST_FIT fit;
    fit.add_lab(1, 5, 32);
    const std::vector<CDB_ATOM_NODE*> cells = chain_of(fit, 2);
    fit.place(cells[0], 1, 5, 0);
    // Z 6 breaks the chain rule, and the three registers below bring three clocks into the same
    // LAB. Either check would fail if it ran.
    fit.place(cells[1], 1, 5, 6);
    for (int i = 0; i < 3; ++i) {
        CDB_ATOM_NODE* reg = fit.add_ff("reg" + std::to_string(i));
        FHULM_TEST_FIT::connect(fit.add_comb("clk" + std::to_string(i)), 9, reg, 7);
        fit.place(reg, 1, 5, 2 * i + 7);
    }
    FHULM_POST_FIT_CHECKER checker(fit.install());
    EXPECT_TRUE(checker.check_labs_are_legal());
    checker.check_carry_chains();
    // Not even the lines with the number of checked LABs or chains may appear, which shows that
    // the checks were skipped and did not just pass.
    EXPECT_TRUE(fit.traces().empty());
}

}  // namespace
