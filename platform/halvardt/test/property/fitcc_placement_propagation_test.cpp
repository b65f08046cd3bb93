// The propagation of the LAB rule before the search counts the classes of units that may go to
// any LAB of the device, however many LABs it has: clock domains without a location are refused
// with the LABs counted when the device is short of them, and fit when it is not.
#include <gtest/gtest.h>

#include "fitcc_placement_family_fit.h"

#include <string>
#include <vector>

namespace
{

// `domains` clock domains of nine pairs, no location, on a grid of `columns` x `rows` LABs of
// sixteen logic elements.
FITCC_REF_PROBLEM unlocated_domains(int columns, int rows, int domains)
{
    FITCC_REF_PROBLEM problem{{}, domains, {}};
    for (int x = 1; x <= columns; ++x)
        for (const FITCC_REF_LAB& lab : fitcc_ref_column(x, rows, 1, 16))
            problem.labs.push_back(lab);
    for (int d = 0; d < domains; ++d)
        for (int i = 0; i < 9; ++i)
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, d));
    return problem;
}

}  // namespace

TEST(FitccPlacementPropagation, CountsTheClassesOfUnitsWithoutALocationOnManyLabs)
{
    struct CASE
    {
        const char* name;
        FITCC_REF_PROBLEM problem;
        unsigned refusal;     // 0: fits
        const char* counted;  // in the refusal
    };
    const std::vector<CASE> cases = {
        // Three domains over two LABs at best (27 pairs; two clocks a LAB): 103 need 69.
        {"103 domains on 68 LABs", unlocated_domains(17, 4, 103), 298008,
         "need at least 69 LABs for the clk signals they bring (at most 2 in a LAB), but there are 68"},
        {"70 domains on 68 LABs", unlocated_domains(17, 4, 70), 0, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(c.problem, 14, 1);
        ASSERT_EQ(runs.size(), 1u);
        const FITCC_REF_FAMILY_FIT& run = runs.front();
        SCOPED_TRACE(run.errors.empty() ? run.fault : run.errors.front().substr(0, 400));
        EXPECT_FALSE(run.internal_error);
        EXPECT_EQ(run.fits, c.refusal == 0);
        EXPECT_EQ(run.fault, "");
        if (c.refusal != 0) {
            EXPECT_EQ(run.error_ids, std::vector<unsigned>{c.refusal});
            EXPECT_TRUE(fitcc_ref_names_a_unit(run, c.problem));
            EXPECT_NE(run.errors.empty() ? std::string::npos : run.errors.front().find(c.counted), std::string::npos);
        }
    }
}
