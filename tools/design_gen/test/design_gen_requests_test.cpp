// The requests of the fitter's and the assembler's generated designs: what they make is what
// their headers promise, and what they cannot make is refused with the reason, never ended in
// an internal error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design_gen_fitter.h"
#include "design_gen_io.h"

namespace
{

// The I/O and logic atoms of a fitted design are the size asked for, whatever features it
// has, odd sizes too; a size the features alone pass gives the features.
TEST(DesignGenFitRequest, GivesExactlyTheIoAndLogicAtomsAsked)
{
    struct ROW
    {
        const char* what;
        int family;
        int atoms;
        void (*change)(DESIGN_GEN_FIT_REQUEST&);
    };
    const ROW rows[] = {
        {"family 14, the default features", 14, 600, [](DESIGN_GEN_FIT_REQUEST&) {}},
        {"family 14, one atom past the features", 14, 343, [](DESIGN_GEN_FIT_REQUEST&) {}},
        {"family 61, its PHY clock and hard blocks", 61, 1000, [](DESIGN_GEN_FIT_REQUEST&) {}},
        {"family 61, odd", 61, 1001, [](DESIGN_GEN_FIT_REQUEST&) {}},
        {"every design the fitter refuses or warns of", 14, 2000,
         [](DESIGN_GEN_FIT_REQUEST& r) {
             r.extra_x9_group = true;
             r.lab_with_three_clocks = true;
             r.migration_forbidden_pin = true;
             r.wrong_location = DESIGN_GEN_FIT_LOCATION_NOWHERE;
             r.dq_group_onto_register_pin = true;
         }},
        {"family 61, a register pin in a DQ group and an extra x9 group", 61, 1501,
         [](DESIGN_GEN_FIT_REQUEST& r) {
             r.extra_x9_group = true;
             r.dq_group_onto_register_pin = true;
         }},
        {"family 61, groups on the device only", 61, 700, [](DESIGN_GEN_FIT_REQUEST& r) { r.dq_groups_per_width = 0; }},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        DESIGN_GEN_FIT_REQUEST request;
        request.family = row.family;
        request.io_logic_atoms = row.atoms;
        row.change(request);
        std::string error;
        const auto fit = DESIGN_GEN_FIT::generate(request, &error);
        ASSERT_NE(fit, nullptr) << error;
        EXPECT_EQ(fit->io_logic_atom_count(), row.atoms);

        // Below what the features take: the features alone, at any smaller size.
        request.io_logic_atoms = 0;
        const auto features = DESIGN_GEN_FIT::generate(request, &error);
        ASSERT_NE(features, nullptr) << error;
        EXPECT_LT(features->io_logic_atom_count(), row.atoms);
        request.io_logic_atoms = features->io_logic_atom_count() - 1;
        EXPECT_EQ(DESIGN_GEN_FIT::generate(request, &error)->io_logic_atom_count(), features->io_logic_atom_count());
    }
}

// A request that would name two atoms alike, or that leaves the ranges, is refused naming why.
TEST(DesignGenFitRequest, RefusesWhatItCannotMake)
{
    struct ROW
    {
        const char* what;
        void (*change)(DESIGN_GEN_FIT_REQUEST&);
        const char* message;
    };
    const ROW rows[] = {
        {"a width twice", [](DESIGN_GEN_FIT_REQUEST& r) { r.dq_widths = {9, 9}; }, "DQ group width 9 is given twice"},
        {"a width twice among others", [](DESIGN_GEN_FIT_REQUEST& r) { r.dq_widths = {18, 36, 18}; },
         "DQ group width 18 is given twice"},
        {"a width the devices lack", [](DESIGN_GEN_FIT_REQUEST& r) { r.dq_widths = {12}; }, "is none of 9, 18, 36"},
        {"too many atoms", [](DESIGN_GEN_FIT_REQUEST& r) { r.io_logic_atoms = 2000001; }, "io_logic_atoms out of range"},
        {"a pin on a PHY clock buffer site the family's device lacks",
         [](DESIGN_GEN_FIT_REQUEST& r) { r.wrong_location = DESIGN_GEN_FIT_LOCATION_PHY_CLOCK_BUFFER; },
         "only family 61's device has a PHY clock buffer site"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        DESIGN_GEN_FIT_REQUEST request;
        row.change(request);
        std::string error;
        EXPECT_EQ(DESIGN_GEN_FIT::generate(request, &error), nullptr);
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

// An assembler's world the device builder cannot number, or whose atoms two would share a
// name in, is refused naming why.
TEST(DesignGenIoRequest, RefusesWhatItCannotMake)
{
    struct ROW
    {
        const char* what;
        void (*change)(DESIGN_GEN_IO_REQUEST&);
        const char* message;
    };
    const ROW rows[] = {
        {"one pad more than the device builder numbers", [](DESIGN_GEN_IO_REQUEST& r) { r.pads = 1048577; },
         "pad count 1048577 is not within 1 .. 1048576"},
        {"four million pads", [](DESIGN_GEN_IO_REQUEST& r) { r.pads = 4000000; },
         "pad count 4000000 is not within 1 .. 1048576"},
        {"a pin named like a logic atom", [](DESIGN_GEN_IO_REQUEST& r) { r.pins[0].name = "logic_1"; },
         "pin logic_1: the name of a logic atom of the request"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        DESIGN_GEN_IO_REQUEST request;
        request.family = 14;
        request.pads = 4;
        request.logic_atoms = 2;
        DESIGN_GEN_IO_PIN pin;
        pin.name = "logic_2";  // no logic atom's name: the request has logic_0 and logic_1
        pin.pad = 0;
        request.pins.push_back(pin);
        std::string error;
        EXPECT_NE(DESIGN_GEN_IO_WORLD::build(request, &error), nullptr) << error;
        row.change(request);
        EXPECT_EQ(DESIGN_GEN_IO_WORLD::build(request, &error), nullptr);
        EXPECT_EQ(error, row.message);
    }
}

}  // namespace
