#include "fitcc_lab_rule.h"
#include "fitcc_placement_reference.h"
#include "halvardt_test.h"
#include "msg_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

class FAMILY_DELAY_CHAIN_UTIL : public FMAIN_DELAY_CHAIN_UTIL
{
};

class FitccExpert : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fmain_test_reset();
        m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "comb");
        m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
        m_env.set_netlist(m_netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(47));
        FITCC_DEVICE& device = m_env.device();
        device.add_location(0, 0, 0, static_cast<DEV_ELEMENT_ENUM>(516));
        device.add_location(0, 0, 1, static_cast<DEV_ELEMENT_ENUM>(517));
        device.allow(CDB_ATOM_HULM_LCELL_COMB_ENUM, -1, 0, 0, 0);
        device.allow(CDB_ATOM_HULM_FF_ENUM, 0, 0, 0, 1);  // the register's own mode
        m_env.install();
        FITCC_ENV::set_family_expert(&m_expert);
    }
    void TearDown() override
    {
        FITCC_ENV::set_family_expert(nullptr);
        fitcc_test_set_invoke_script({});
        fmain_test_reset();
    }

    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(47)};
    FITCC_TEST_ENV_BUILDER m_env;
    FITCC_FAMILY_EXPERT m_expert;
};

TEST_F(FitccExpert, DefaultFlowPlacesBetweenPreparationAndPostOperations)
{
    FITCC_PLACEMENT_DIRECTOR::create_director(FITCC_ENV::get_env());
    const FMAIN_CONSTRAINT_SOURCE placer(0x20000000);
    const FMAIN_LOCATION_CONSTRAINT location(FMAIN_LOCKED_CONSTRAINT(0, 0, 1), placer);
    ASSERT_TRUE(FITCC_PLACEMENT_DIRECTOR::get_director()->add_location_constraint(1, &location, &placer, nullptr, nullptr));
    fmain_test_reset();

    FITCC_EXPERT driver(nullptr, 0);
    EXPECT_TRUE(driver.invoke_fitter());
    EXPECT_EQ(fmain_test_get_call_names(),
              (std::vector<std::string>{"FITCC_EXPERT::FITCC_EXPERT", "FITCC_EXPERT::invoke_fitter",
                                        "FITCC_FAMILY_EXPERT::fitter_preparation",
                                        "FITCC_EXPERT::place",
                                        "FITCC_PLACEMENT_DIRECTOR::apply_current_constraints_to_atoms_permanently",
                                        "FITCC_FAMILY_EXPERT::fitter_post_operations",
                                        "FITCC_FAMILY_EXPERT::fitter_post_check",
                                        "FITCC_FAMILY_EXPERT::release_family_utilities"}));
    // Placed from the constraint: location index 1 of the device.
    EXPECT_EQ(m_netlist.get_netlist()->get_atom_node(1)->get_location_index(), 1);
    EXPECT_EQ(m_netlist.get_netlist()->get_atom_node(0)->get_location_index(), -1);

    FITCC_WORKING_PLACEMENT placement(FITCC_ENV::get_env(), FMAIN_CONSTRAINT_SOURCE(0x40000000));
    placement.load_post_fitter_placement();
    EXPECT_EQ(placement.get_atom_at_loc(0, 0, 1), 1);
    EXPECT_EQ(placement.get_atom_at_loc(0, 0, 0), -1);
    EXPECT_TRUE(placement.get_location_constraint(1)->has_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x40000000)));
}

TEST_F(FitccExpert, FailedPreparationStillReleasesTheUtilities)
{
    fmain_test_script_results("FITCC_FAMILY_EXPERT", "fitter_preparation", {0});
    FITCC_EXPERT driver(nullptr, 0);
    EXPECT_FALSE(driver.invoke_fitter());
    EXPECT_EQ(fmain_test_get_call_names(),
              (std::vector<std::string>{"FITCC_EXPERT::FITCC_EXPERT", "FITCC_EXPERT::invoke_fitter",
                                        "FITCC_FAMILY_EXPERT::fitter_preparation",
                                        "FITCC_FAMILY_EXPERT::release_family_utilities"}));
}

TEST_F(FitccExpert, ScriptCallsSlotsAndReplacesUtilities)
{
    FMAIN_ENV::set_delay_chain_util(new FAMILY_DELAY_CHAIN_UTIL());
    FMAIN_ENV::set_vpr20k_facade();
    fitcc_test_set_invoke_script({{FITCC_TEST_INVOKE_STEP::SLOT, 1},
                                  {FITCC_TEST_INVOKE_STEP::SLOT, 8},
                                  {FITCC_TEST_INVOKE_STEP::SLOT, 12},
                                  {FITCC_TEST_INVOKE_STEP::REPLACE_DELAY_CHAIN_UTIL},
                                  {FITCC_TEST_INVOKE_STEP::DROP_VPR_FACADE}});
    fmain_test_script_results("FITCC_FAMILY_EXPERT", "fitter_preparation", {0, 1});

    FITCC_EXPERT driver(nullptr, 0);
    EXPECT_FALSE(driver.invoke_fitter());  // slot 1's answer, not slot 8's
    EXPECT_EQ(fmain_test_call_count("FITCC_FAMILY_EXPERT", "fitter_preparation"), 2);
    EXPECT_EQ(fmain_test_call_count("FITCC_FAMILY_EXPERT", "break_up_rams"), 1);
    EXPECT_EQ(fmain_test_call_count("FITCC_FAMILY_EXPERT", "release_family_utilities"), 0);
    ASSERT_NE(FMAIN_ENV::get_delay_chain_util(), nullptr);
    EXPECT_EQ(dynamic_cast<FAMILY_DELAY_CHAIN_UTIL*>(FMAIN_ENV::get_delay_chain_util()), nullptr);
    EXPECT_EQ(fmain_test_live_objects()["FMAIN_DELAY_CHAIN_UTIL"], 1);
    EXPECT_EQ(FMAIN_ENV::get_vpr_facade(), nullptr);
    delete FMAIN_ENV::get_delay_chain_util();
    FMAIN_ENV::set_delay_chain_util(nullptr);

    fitcc_test_set_invoke_script({{FITCC_TEST_INVOKE_STEP::SLOT, 13}});
    EXPECT_FATAL_INTERNAL_ERROR(driver.invoke_fitter(),
                                "the invoke script names a slot the family expert does not have", "HALVARDT");
}

TEST_F(FitccExpert, DesignNamesAndEditsAtoms)
{
    FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
    EXPECT_EQ(design->get_max_atom_id(false), 1);
    std::unique_ptr<HDB_INSTANCE_NAME> first(design->create_unique_synthesized_name(HDB_INSTANCE_NAME("reg"), "SLOAD_MUX", true));
    std::unique_ptr<HDB_INSTANCE_NAME> second(design->create_unique_synthesized_name(HDB_INSTANCE_NAME("reg"), "SLOAD_MUX", true));
    EXPECT_EQ(first->get_hierarchy_path(), "reg~SLOAD_MUX");
    EXPECT_EQ(second->get_hierarchy_path(), "reg~SLOAD_MUX~1");

    CDB_ATOM_NODE* atom = design->insert_atom(CDB_ATOM_FACTORY::create_node(CDB_ATOM_HULM_LCELL_COMB_ENUM, true), false);
    EXPECT_EQ(atom->get_id(), 2);
    EXPECT_EQ(design->get_atom_name(atom), "<atom 2>");
    const FMAIN_CONSTRAINT_SOURCE source(0x40000000);
    const FMAIN_LOCATION_CONSTRAINT location(FMAIN_LOCKED_CONSTRAINT(0, 0, 0), source);
    EXPECT_TRUE(design->add_atom_location_constraint(2, &location, &source));
    design->delete_atom(atom, true);
    EXPECT_EQ(design->get_cdb_atom_node(2), nullptr);
    EXPECT_TRUE(design->get_atom_location_constraint(2)->is_floating());
    EXPECT_FALSE(design->add_atom_location_constraint(2, &location, &source));
}

TEST_F(FitccExpert, DeviceAnswersFromItsTable)
{
    FITCC_DEVICE& device = *FITCC_ENV::get_env()->get_device();
    device.allow(CDB_ATOM_HULM_FF_ENUM, 392, 0, 0, 1);
    device.allow(CDB_ATOM_HULM_LCELL_COMB_ENUM, -1, 0, 0, 0);
    const auto ff = CDB_ATOM_HULM_FF_ENUM;
    EXPECT_TRUE(device.can_atom_type_and_mode_be_placed_at_location(ff, static_cast<DEV_PHYS_IMPL_ENUM>(392), 0, 0, 1));
    EXPECT_FALSE(device.can_atom_type_and_mode_be_placed_at_location(ff, static_cast<DEV_PHYS_IMPL_ENUM>(1), 0, 0, 1));
    EXPECT_TRUE(device.can_atom_type_be_placed_at_location(CDB_ATOM_HULM_LCELL_COMB_ENUM, 0, 0, 0));
    EXPECT_FALSE(device.can_atom_type_be_placed_at_location(CDB_ATOM_HULM_LCELL_COMB_ENUM, 0, 0, 1));
    EXPECT_EQ(device.get_num_sub_locations(0, 0), 2);
    EXPECT_EQ(device.get_sub_location_type(0, 0, 1), static_cast<DEV_ELEMENT_ENUM>(517));
    EXPECT_EQ(device.get_nx(), 1);
    EXPECT_EQ(device.get_third_coordinate_enum(), 15);
}

// A fit of two pads and a logic cell on a device of two pad sites and one logic-cell site.
struct FITCC_PLACEMENT_FIT
{
    FITCC_PLACEMENT_FIT()
    {
        fmain_test_reset();
        for (const char* name : {"pin_a", "pin_b"})
            netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "comb");
        FITCC_DEVICE& device = env.device();
        for (int x : {0, 1}) {
            device.add_location(x, 0, 0, static_cast<DEV_ELEMENT_ENUM>(610));
            device.allow(CDB_ATOM_HULM_IO_PAD_ENUM, -1, x, 0, 0);
        }
        device.set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, static_cast<DEV_ELEMENT_ENUM>(610));
        device.add_location(1, 1, 0, static_cast<DEV_ELEMENT_ENUM>(516));
        device.allow(CDB_ATOM_HULM_LCELL_COMB_ENUM, -1, 1, 1, 0);
        device.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
        env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14));
    }
    ~FITCC_PLACEMENT_FIT()
    {
        FITCC_ENV::set_family_expert(nullptr);
        fmain_test_reset();
    }
    int location_of(int atom_id) const { return netlist.get_netlist()->get_atom_node(atom_id)->get_location_index(); }
    // Installs the design and fits it with `expert`: the fit succeeds without a message.
    void fit_without_messages(FITCC_FAMILY_EXPERT& expert)
    {
        ASSERT_NE(env.install(), nullptr);
        FITCC_ENV::set_family_expert(&expert);
        MSG_TEST_CAPTURE capture;
        EXPECT_TRUE(FITCC_EXPERT(nullptr, 0).invoke_fitter());
        EXPECT_TRUE(capture.messages().empty());
    }

    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    FITCC_TEST_ENV_BUILDER env;
};

// A user's location that the device lacks, that cannot hold the pin, or that another pin
// holds fails the fit with one error naming the pin and the location, and places nothing.
TEST(FitccPlacement, AnIllegalOrSharedUserLocationFailsTheFitNamingThePinAndTheLocation)
{
    struct CASE
    {
        const char* name;
        FMAIN_LOCKED_CONSTRAINT pin_b;
        unsigned id;
        std::string text;
    };
    const CASE cases[] = {
        {"shared pad", FMAIN_LOCKED_CONSTRAINT(0, 0, 0), 298003,
         "Can't place node \"pin_b\" at location X0_Y0_N0, which node \"pin_a\" takes"},
        {"logic-cell site", FMAIN_LOCKED_CONSTRAINT(1, 1, 0), 298002,
         "Can't place node \"pin_b\" at location X1_Y1_N0, which cannot hold a node of its kind"},
        {"no such location", FMAIN_LOCKED_CONSTRAINT(7, 0, 0), 298001,
         "Can't place node \"pin_b\" at location X7_Y0_N0, which does not exist in the device"},
        {"negative coordinates", FMAIN_LOCKED_CONSTRAINT(-3, -4, 0), 298001,
         "Can't place node \"pin_b\" at location X-3_Y-4_N0, which does not exist in the device"},
        {"region outside the device", FMAIN_LOCKED_CONSTRAINT::make_region(5, 5, 8, 8), 298001,
         "Can't place node \"pin_b\" at location X5_Y5_TO_X8_Y8, which does not exist in the device"},
        // Only bounds of -1 are open: a region of other negative bounds has no location inside.
        {"region of negative bounds", FMAIN_LOCKED_CONSTRAINT::make_region(-5, -5, -2, -2), 298001,
         "Can't place node \"pin_b\" at location X-5_Y-5_TO_X-2_Y-2, which does not exist in the device"},
        {"region from a pad to negative bounds", FMAIN_LOCKED_CONSTRAINT::make_region(1, 0, -5, -5), 298001,
         "Can't place node \"pin_b\" at location X1_Y0_TO_X-5_Y-5, which does not exist in the device"},
        {"region from a negative lower bound over a free pad", FMAIN_LOCKED_CONSTRAINT::make_region(-2, 0, 1, 0), 298001,
         "Can't place node \"pin_b\" at location X-2_Y0_TO_X1_Y0, which does not exist in the device"},
        {"region open but for a negative y_min", FMAIN_LOCKED_CONSTRAINT::make_region(-1, -5, -1, -1), 298001,
         "Can't place node \"pin_b\" at location X-1_Y-5_TO_X-1_Y-1, which does not exist in the device"},
        {"partial location of logic-cell sites", FMAIN_LOCKED_CONSTRAINT(1, 1), 298002,
         "Can't place node \"pin_b\" at location X1_Y1, which cannot hold a node of its kind"},
        {"region of logic-cell sites", FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 1, 1), 298002,
         "Can't place node \"pin_b\" at location X1_Y1_TO_X1_Y1, which cannot hold a node of its kind"},
        {"partial location of a taken pad", FMAIN_LOCKED_CONSTRAINT(0, 0), 298003,
         "Can't place node \"pin_b\" at location X0_Y0, which node \"pin_a\" takes"},
        // The column exists: the sub-location is what the device lacks.
        {"sub-location below -1", FMAIN_LOCKED_CONSTRAINT(1, 0, -7), 298001,
         "Can't place node \"pin_b\" at location X1_Y0, sub-location -7, which does not exist in the device"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FITCC_PLACEMENT_FIT fit;
        fit.env.assign_location(0, FMAIN_LOCKED_CONSTRAINT(0, 0, 0)).assign_location(1, c.pin_b);
        ASSERT_NE(fit.env.install(), nullptr);
        FITCC_FAMILY_EXPERT expert;
        FITCC_ENV::set_family_expert(&expert);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(FITCC_EXPERT(nullptr, 0).invoke_fitter());
        std::vector<std::pair<unsigned, std::string>> errors;
        for (const MSG_TEST_RECORD& record : capture.messages())
            errors.emplace_back(record.id, record.text);
        EXPECT_EQ(errors, (std::vector<std::pair<unsigned, std::string>>{{c.id, c.text}}));
        for (const int atom : {0, 1, 2})
            EXPECT_EQ(fit.location_of(atom), -1) << atom;
        EXPECT_EQ(fmain_test_call_count("FITCC_FAMILY_EXPERT", "fitter_post_operations"), 0);
        EXPECT_EQ(fmain_test_call_count("FITCC_FAMILY_EXPERT", "release_family_utilities"), 1);
    }
}

// A partial location or a region places the pin at a free location inside it that can take
// it, however the other atoms would have gone; the pin with fewer such locations goes first.
TEST(FitccPlacement, APartialLocationOrRegionPlacesThePinInsideIt)
{
    struct CASE
    {
        const char* name;
        FMAIN_LOCKED_CONSTRAINT pin_a;
        std::optional<FMAIN_LOCKED_CONSTRAINT> pin_b;
    };
    const CASE cases[] = {
        {"partial location", FMAIN_LOCKED_CONSTRAINT(1, 0), std::nullopt},
        {"region", FMAIN_LOCKED_CONSTRAINT::make_region(1, 0, 1, 0), std::nullopt},
        {"region of pads and logic-cell sites, y open", FMAIN_LOCKED_CONSTRAINT::make_region(1, -1, 5, -1), std::nullopt},
        {"region of both pads, the other pin only on the first",
         FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 1, 0), FMAIN_LOCKED_CONSTRAINT(0, 0)},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FITCC_PLACEMENT_FIT fit;
        fit.env.assign_location(0, c.pin_a);
        if (c.pin_b.has_value())
            fit.env.assign_location(1, *c.pin_b);
        FITCC_FAMILY_EXPERT expert;
        fit.fit_without_messages(expert);
        EXPECT_EQ(fit.location_of(0), 1);
        EXPECT_EQ(fit.location_of(1), 0);
        EXPECT_EQ(fit.location_of(2), 2);
    }
}

// An expert whose preparation places the first pin on the second pad, as a family's I/O
// placement places a pin before the placement runs.
class PIN_PLACING_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    bool fitter_preparation() override
    {
        FITCC_ENV::get_env()->get_design()->get_cdb_atom_node(0)->set_location(1, static_cast<DEV_ELEMENT_ENUM>(610));
        return true;
    }
};

// A region open on every side, or one over the whole grid, leaves the pin every place: it is
// no location, so the pin stays where the family placed it before the placement.
TEST(FitccPlacement, ARegionOverTheWholeDeviceIsNoLocation)
{
    const std::optional<FMAIN_LOCKED_CONSTRAINT> cases[] = {
        std::nullopt, FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1), FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 1, 1),
        FMAIN_LOCKED_CONSTRAINT::make_region(-1, 0, 7, -1)};
    for (const std::optional<FMAIN_LOCKED_CONSTRAINT>& region : cases) {
        SCOPED_TRACE(region.has_value() ? region->get_descriptive_string() : "no location");
        FITCC_PLACEMENT_FIT fit;
        if (region.has_value())
            fit.env.assign_location(0, *region);
        PIN_PLACING_EXPERT expert;
        fit.fit_without_messages(expert);
        EXPECT_EQ(fit.location_of(0), 1);
        EXPECT_EQ(fit.location_of(1), 0);
    }
}

// An expert whose preparation notes what the fit starts from, then carries the user's
// assignment over to the second pin as a chain propagation does (under the user's source).
class CARRYING_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    bool fitter_preparation() override
    {
        FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
        starts.push_back({design->get_atom_location_constraint(1)->get_descriptive_location_string(),
                          design->get_cdb_atom_node(1)->get_location_index()});
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const FMAIN_LOCATION_CONSTRAINT carried(FMAIN_LOCKED_CONSTRAINT(1, 0, 0), user);
        return design->add_atom_location_constraint(1, &carried, &user);
    }
    std::vector<std::pair<std::string, int>> starts;
};

// Each fit starts from the user's assignments: what a fit added to the design and where it
// placed the atoms are gone when the next one starts.
TEST(FitccPlacement, ARefitStartsFromTheUsersAssignmentsNotTheLastPlacement)
{
    FITCC_PLACEMENT_FIT fit;
    fit.env.assign_location(0, FMAIN_LOCKED_CONSTRAINT(0, 0, 0));
    ASSERT_NE(fit.env.install(), nullptr);
    CARRYING_EXPERT expert;
    FITCC_ENV::set_family_expert(&expert);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(FITCC_EXPERT(nullptr, 0).invoke_fitter());
        EXPECT_EQ(fit.location_of(0), 0);
        EXPECT_EQ(fit.location_of(1), 1);
        EXPECT_EQ(fit.location_of(2), 2);
    }
    EXPECT_EQ(expert.starts, (std::vector<std::pair<std::string, int>>{{"FLOATING", -1}, {"FLOATING", -1}}));
    EXPECT_EQ(FITCC_ENV::get_env()->get_design()->get_atom_location_constraint(0)->get_descriptive_location_string(),
              "X0_Y0_N0");
}

// A location of another source never replaces the user's, in either order: the user's stays
// and the other is ignored with a warning naming the node and both locations.
TEST(FitccPlacement, AUserLocationIsNeverReplacedByAnotherSources)
{
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    const FMAIN_CONSTRAINT_SOURCE other(0x1);
    // Through add_atom_location_constraint, the user's first or last, or both in one constraint
    // through set_atom_location_constraint: the other source's location is dropped either way.
    enum WAY { USER_FIRST, USER_LAST, SET_BOTH };
    for (const WAY way : {USER_FIRST, USER_LAST, SET_BOTH}) {
        SCOPED_TRACE(way == USER_FIRST ? "user first" : way == USER_LAST ? "user last" : "set both");
        FITCC_PLACEMENT_FIT fit;
        ASSERT_NE(fit.env.install(), nullptr);
        FITCC_FAMILY_EXPERT expert;
        FITCC_ENV::set_family_expert(&expert);
        FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
        const FMAIN_LOCATION_CONSTRAINT users(FMAIN_LOCKED_CONSTRAINT(0, 0, 0), user);
        const FMAIN_LOCATION_CONSTRAINT others(FMAIN_LOCKED_CONSTRAINT(1, 0, 0), other);
        MSG_TEST_CAPTURE capture;
        if (way == USER_FIRST) {
            EXPECT_TRUE(design->add_atom_location_constraint(0, &users, &user));
            EXPECT_FALSE(design->add_atom_location_constraint(0, &others, &other));
        } else if (way == USER_LAST) {
            EXPECT_TRUE(design->add_atom_location_constraint(0, &others, &other));
            EXPECT_TRUE(design->add_atom_location_constraint(0, &users, &user));
        } else {
            FMAIN_LOCATION_CONSTRAINT both = others;
            both.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(0, 0, 0), user);
            design->set_atom_location_constraint(0, both);
        }
        EXPECT_EQ(design->get_atom_location_constraint(0)->get_locked_constraint(other), nullptr);
        std::vector<std::pair<unsigned, std::string>> warnings;
        for (const MSG_TEST_RECORD& record : capture.messages())
            warnings.emplace_back(record.id, record.text);
        EXPECT_EQ(warnings, (std::vector<std::pair<unsigned, std::string>>{
                                {298005, "Location X1_Y0_N0 of source 0x1 for node \"pin_a\" is ignored: the user "
                                         "assigned the node location X0_Y0_N0"}}));
        EXPECT_TRUE(FITCC_EXPERT(nullptr, 0).invoke_fitter());
        EXPECT_EQ(fit.location_of(0), 0);
    }
}

// Logic elements in the LABs (x, y) of one column, from y = top down to bottom: `sites` sites a
// LAB, a LUT at each even N and its register at the odd N after it.
void add_logic_labs(FITCC_DEVICE& device, int x, int top, int bottom, int sites)
{
    for (int y = top; y >= bottom; --y)
        for (int z = 0; z < sites; ++z) {
            const bool comb = z % 2 == 0;
            device.add_location(x, y, z, static_cast<DEV_ELEMENT_ENUM>(comb ? 516 : 517));
            device.allow(comb ? CDB_ATOM_HULM_LCELL_COMB_ENUM : CDB_ATOM_HULM_FF_ENUM, -1, x, y, z);
        }
    device.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
    device.set_element_of_type(CDB_ATOM_HULM_FF_ENUM, static_cast<DEV_ELEMENT_ENUM>(517));
}

// Two LABs of two logic elements each, (0, 1) above (0, 0): a lone logic cell, a cell with the
// register it feeds, and a carry chain of two cells, the first with its register.
struct FITCC_LOGIC_FIT
{
    FITCC_LOGIC_FIT()
    {
        fmain_test_reset();
        netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lone");
        CDB_ATOM_NODE* cell = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "cell");
        CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
        CDB_ATOM_NETLIST_BUILDER::connect(cell, static_cast<DB_OUTPUT_PORT_TYPE>(9), reg,
                                          static_cast<DB_INPUT_PORT_TYPE>(20));
        CDB_ATOM_NODE* first = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "c0");
        CDB_ATOM_NODE* second = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "c1");
        CDB_ATOM_NETLIST_BUILDER::connect(first, static_cast<DB_OUTPUT_PORT_TYPE>(0), second,
                                          static_cast<DB_INPUT_PORT_TYPE>(2));
        CDB_ATOM_NODE* first_reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "q0");
        CDB_ATOM_NETLIST_BUILDER::connect(first, static_cast<DB_OUTPUT_PORT_TYPE>(9), first_reg,
                                          static_cast<DB_INPUT_PORT_TYPE>(20));
        add_logic_labs(env.device(), 0, 1, 0, 4);
        env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14));
    }
    ~FITCC_LOGIC_FIT()
    {
        FITCC_ENV::set_family_expert(nullptr);
        fmain_test_reset();
    }
    // "X<x>_Y<y>_N<z>" of the atom, "" when it is not placed.
    std::string where(int atom_id) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        const int index = netlist.get_netlist()->get_atom_node(atom_id)->get_location_index();
        if (!FITCC_ENV::get_env()->get_device()->get_location(index, x, y, z))
            return "";
        return FMAIN_LOCKED_CONSTRAINT(x, y, z).get_descriptive_string();
    }

    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    FITCC_TEST_ENV_BUILDER env;
};

// A user location moves a logic element or a carry chain as a whole; a location that the rest
// of the unit cannot follow, or a member's user location that the unit cannot keep, fails the
// fit naming the atom, the location and the other member.  Another source's location never
// moves a member away from its user location; the builder's locations of a unit's members only
// say where it goes best.
TEST(FitccPlacement, ALogicElementOrCarryChainIsPlacedWhole)
{
    enum : int { LONE, CELL, REG, C0, C1, Q0 };
    struct CASE
    {
        const char* name;
        std::vector<std::pair<int, FMAIN_LOCKED_CONSTRAINT>> assignments;  // in order
        std::map<int, std::string> expected;  // where atoms end up
        std::string error;                    // or the one error
        // Then added through the design, with their sources.
        std::vector<std::tuple<int, FMAIN_LOCKED_CONSTRAINT, unsigned>> later = {};
        // Then set through the design as user locations.
        std::vector<std::pair<int, FMAIN_LOCKED_CONSTRAINT>> set_later = {};
        // Fitted once first, then these atoms' user locations removed through the design.
        std::vector<int> removed_after_a_fit = {};
        std::string warning = "";  // the one warning 298005, posted before any error
    };
    constexpr unsigned USER = FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT;
    const CASE cases[] = {
        {"a register takes its cell along", {{REG, FMAIN_LOCKED_CONSTRAINT(0, 0, 3)}},
         {{CELL, "X0_Y0_N2"}, {REG, "X0_Y0_N3"}}, ""},
        // Whichever was given first, the unit goes where the cell says: the register is named.
        {"a cell and, later, its register assigned apart through the design", {}, {},
         "298004 Can't place node \"reg\" at location X0_Y1_N1: it must stay with node \"cell\" of its logic element or "
         "carry chain, which is placed at location X0_Y0_N0",
         {{CELL, FMAIN_LOCKED_CONSTRAINT(0, 0, 0), USER}, {REG, FMAIN_LOCKED_CONSTRAINT(0, 1, 1), USER}}},
        {"a register and, later, its cell assigned apart through the design", {}, {},
         "298004 Can't place node \"reg\" at location X0_Y1_N1: it must stay with node \"cell\" of its logic element or "
         "carry chain, which is placed at location X0_Y0_N2",
         {{REG, FMAIN_LOCKED_CONSTRAINT(0, 1, 1), USER}, {CELL, FMAIN_LOCKED_CONSTRAINT(0, 0, 2), USER}}},
        {"another source's location on the register does not move its cell's user location",
         {{REG, FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1)}, {CELL, FMAIN_LOCKED_CONSTRAINT(0, 0, 0)}},
         {{CELL, "X0_Y0_N0"}, {REG, "X0_Y0_N1"}}, "", {{REG, FMAIN_LOCKED_CONSTRAINT(0, 1, 1), 0x100000}}},
        {"a chain register's user location away from its cell", {}, {},
         "298004 Can't place node \"q0\" at location X0_Y0_N1: it must stay with node \"c0\" of its logic element or "
         "carry chain, which is placed at location X0_Y1_N0",
         {{Q0, FMAIN_LOCKED_CONSTRAINT(0, 0, 1), USER}, {C0, FMAIN_LOCKED_CONSTRAINT(0, 1, 0), USER}}},
        {"a chain register's user location places a chain without one", {{Q0, FMAIN_LOCKED_CONSTRAINT(0, 0, 1)}},
         {{C0, "X0_Y0_N0"}, {Q0, "X0_Y0_N1"}, {C1, "X0_Y0_N2"}}, ""},
        // The layout that keeps it places the most members: the cell it breaks at is named.
        {"a chain register's user location no layout of its chain keeps", {}, {},
         "298004 Can't place node \"q0\" at location X0_Y0_N3: node \"c1\", which must stay with it in its logic "
         "element or carry chain, finds no free location there that can take it",
         {{Q0, FMAIN_LOCKED_CONSTRAINT(0, 0, 3), USER}}},
        // The builder's location is a preference: when it cannot be kept, its LAB is the next best.
        {"the builder's location of a chain register no layout keeps", {{Q0, FMAIN_LOCKED_CONSTRAINT(0, 0, 3)}},
         {{C0, "X0_Y0_N0"}, {Q0, "X0_Y0_N1"}, {C1, "X0_Y0_N2"}}, ""},
        {"another source's location on the chain's first cell gives way to its register's user location", {},
         {{C0, "X0_Y0_N0"}, {Q0, "X0_Y0_N1"}, {C1, "X0_Y0_N2"}}, "",
         {{C0, FMAIN_LOCKED_CONSTRAINT(0, 1, 0), 0x40}, {Q0, FMAIN_LOCKED_CONSTRAINT(0, 0, 1), USER}}, {}, {},
         "Location X0_Y1_N0 of source 0x40 for node \"c0\" is ignored: the user assigned node \"q0\" location "
         "X0_Y0_N1, which puts the node at X0_Y0_N0"},
        {"another source's location inside the chain start's user region gives way to its register's user location",
         {}, {{C0, "X0_Y0_N0"}, {Q0, "X0_Y0_N1"}, {C1, "X0_Y0_N2"}}, "",
         {{C0, FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 0, 1), USER},
          {Q0, FMAIN_LOCKED_CONSTRAINT(0, 0, 1), USER},
          {C0, FMAIN_LOCKED_CONSTRAINT(0, 1, 0), 0x40}}, {}, {},
         "Location X0_Y1_N0 of source 0x40 for node \"c0\" is ignored: the user assigned node \"q0\" location "
         "X0_Y0_N1, which puts the node at X0_Y0_N0"},
        // The location of another source inside the user's location ranks the places whichever
        // of the two was added last.
        {"another source's location inside a cell's user location, added after it", {},
         {{CELL, "X0_Y1_N2"}, {REG, "X0_Y1_N3"}}, "",
         {{CELL, FMAIN_LOCKED_CONSTRAINT(0, 1), USER}, {CELL, FMAIN_LOCKED_CONSTRAINT(0, 1, 2), 0x40}}},
        {"another source's location inside a cell's user location, added before it", {},
         {{CELL, "X0_Y1_N2"}, {REG, "X0_Y1_N3"}}, "",
         {{CELL, FMAIN_LOCKED_CONSTRAINT(0, 1, 2), 0x40}, {CELL, FMAIN_LOCKED_CONSTRAINT(0, 1), USER}}},
        {"another source's location that a chain's user location takes gives way", {},
         {{C0, "X0_Y1_N0"}, {C1, "X0_Y1_N2"}, {LONE, "X0_Y0_N0"}}, "",
         {{LONE, FMAIN_LOCKED_CONSTRAINT(0, 1, 2), 0x40}, {C0, FMAIN_LOCKED_CONSTRAINT(0, 1, 0), USER}}},
        // The next cell would be at N4, which the LAB lacks: only after N30 does a chain go on in
        // the LAB below.
        {"a chain from the LAB's last element", {}, {},
         "298004 Can't place node \"c0\" at location X0_Y1_N2: node \"c1\", which must stay with it in its logic "
         "element or carry chain, finds no free location there that can take it",
         {{C0, FMAIN_LOCKED_CONSTRAINT(0, 1, 2), USER}}},
        {"a region places the chain's first cell", {}, {{C0, "X0_Y1_N0"}, {C1, "X0_Y1_N2"}}, "",
         {{C0, FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 0, 1), USER}}},
        // The cell the register needs is another's: the lone cell's, whose own location binds it.
        {"a register beside another cell", {{LONE, FMAIN_LOCKED_CONSTRAINT(0, 1, 2)}}, {},
         "298003 Can't place node \"reg\" at location X0_Y1_N3, which node \"lone\" at X0_Y1_N2 takes",
         {{REG, FMAIN_LOCKED_CONSTRAINT(0, 1, 3), USER}}},
        {"a chain off the bottom of the column", {}, {},
         "298004 Can't place node \"c0\" at location X0_Y0_N2: node \"c1\", which must stay with it in its logic "
         "element or carry chain, finds no free location there that can take it",
         {{C0, FMAIN_LOCKED_CONSTRAINT(0, 0, 2), USER}}},
        {"a cell moved through the whole constraint leads its register",
         {{CELL, FMAIN_LOCKED_CONSTRAINT(0, 0, 0)}, {REG, FMAIN_LOCKED_CONSTRAINT(0, 0, 1)}},
         {{CELL, "X0_Y1_N2"}, {REG, "X0_Y1_N3"}}, "", {}, {{CELL, FMAIN_LOCKED_CONSTRAINT(0, 1, 2)}}},
        {"a user location removed between fits is gone from the refit", {{REG, FMAIN_LOCKED_CONSTRAINT(0, 1, 3)}},
         {}, "", {}, {}, {REG}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FITCC_LOGIC_FIT fit;
        for (const auto& [atom, locked] : c.assignments)
            fit.env.assign_location(atom, locked);
        ASSERT_NE(fit.env.install(), nullptr);
        FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(USER);
        for (const auto& [atom, locked, kind] : c.later) {
            const FMAIN_CONSTRAINT_SOURCE source(kind);
            const FMAIN_LOCATION_CONSTRAINT constraint(locked, source);
            EXPECT_TRUE(design->add_atom_location_constraint(atom, &constraint, &source));
        }
        for (const auto& [atom, locked] : c.set_later) {
            FMAIN_LOCATION_CONSTRAINT constraint = *design->get_atom_location_constraint(atom);
            constraint.set_locked_constraint(locked, user);
            design->set_atom_location_constraint(atom, constraint);
        }
        FITCC_FAMILY_EXPERT expert;
        FITCC_ENV::set_family_expert(&expert);
        std::map<int, std::string> first_fit;
        if (!c.removed_after_a_fit.empty()) {
            EXPECT_TRUE(FITCC_EXPERT(nullptr, 0).invoke_fitter());
            for (const int atom : c.removed_after_a_fit) {
                first_fit[atom] = fit.where(atom);
                FMAIN_LOCATION_CONSTRAINT constraint = *design->get_atom_location_constraint(atom);
                constraint.remove_locked_constraint(user);
                design->set_atom_location_constraint(atom, constraint);
                EXPECT_EQ(design->get_atom_location_constraint(atom)->get_descriptive_location_string(), "FLOATING");
            }
        }
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(FITCC_EXPERT(nullptr, 0).invoke_fitter(), c.error.empty());
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : capture.messages())
            errors.push_back(std::to_string(record.id) + " " + record.text);
        std::vector<std::string> expected_messages;
        if (!c.warning.empty())
            expected_messages.push_back("298005 " + c.warning);
        if (!c.error.empty())
            expected_messages.push_back(c.error);
        EXPECT_EQ(errors, expected_messages);
        for (const auto& [atom, where] : c.expected)
            EXPECT_EQ(fit.where(atom), where) << atom;
        // A removed location is gone from the refit: the atom went elsewhere, and the design
        // does not report the location again.
        for (const auto& [atom, where] : first_fit) {
            EXPECT_NE(fit.where(atom), where) << atom;
            EXPECT_EQ(design->get_atom_location_constraint(atom)->get_locked_constraint(user), nullptr) << atom;
        }
        if (c.error.empty()) {
            // Whatever had no location went whole too.
            EXPECT_EQ(fit.where(REG).substr(0, 7), fit.where(CELL).substr(0, 7));
            EXPECT_NE(fit.where(C0), "");
        }
    }
}

// A chain's next cell goes to Z + 2 of its LAB, after Z 30 to Z 0 of the LAB below; a LAB whose
// sub-locations cannot hold the rest of the chain (a gap at N10/N11 above a whole LAB) refuses it
// there, naming the cell.
TEST(FitccPlacement, AChainGoesOnAtZPlusTwoAndAfterZ30InTheLabBelow)
{
    struct CASE
    {
        const char* name;
        int cells;
        int located;  // the cell with the user location
        FMAIN_LOCKED_CONSTRAINT at;
        std::vector<std::string> expected;  // empty: refused
    };
    const CASE cases[] = {
        {"three cells from N4", 3, 0, FMAIN_LOCKED_CONSTRAINT(0, 1, 4), {"X0_Y1_N4", "X0_Y1_N6", "X0_Y1_N8"}},
        {"the third cell at N6", 3, 2, FMAIN_LOCKED_CONSTRAINT(0, 1, 6), {"X0_Y1_N2", "X0_Y1_N4", "X0_Y1_N6"}},
        {"four cells run on into the LAB below", 4, 3, FMAIN_LOCKED_CONSTRAINT(0, 0, 0),
         {"X0_Y1_N26", "X0_Y1_N28", "X0_Y1_N30", "X0_Y0_N0"}},
        {"three cells over the gap", 3, 0, FMAIN_LOCKED_CONSTRAINT(0, 1, 6), {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fmain_test_reset();
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
        std::vector<CDB_ATOM_NODE*> cells;
        for (int i = 0; i < c.cells; ++i) {
            cells.push_back(netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "c" + std::to_string(i)));
            if (i > 0)
                CDB_ATOM_NETLIST_BUILDER::connect(cells[static_cast<std::size_t>(i - 1)], static_cast<DB_OUTPUT_PORT_TYPE>(0),
                                                  cells.back(), static_cast<DB_INPUT_PORT_TYPE>(2));
        }
        FITCC_TEST_ENV_BUILDER env;
        for (const int y : {1, 0})
            for (int z = 0; z < 32; ++z) {
                if (y == 1 && (z == 10 || z == 11))
                    continue;
                env.device().add_location(0, y, z, static_cast<DEV_ELEMENT_ENUM>(z % 2 == 0 ? 516 : 517));
                env.device().allow(z % 2 == 0 ? CDB_ATOM_HULM_LCELL_COMB_ENUM : CDB_ATOM_HULM_FF_ENUM, -1, 0, y, z);
            }
        env.device().set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
        ASSERT_NE(env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14)).install(), nullptr);
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const FMAIN_LOCATION_CONSTRAINT constraint(c.at, user);
        EXPECT_TRUE(FITCC_ENV::get_env()->get_design()->add_atom_location_constraint(cells[static_cast<std::size_t>(c.located)]->get_id(),
                                                                                      &constraint, &user));
        FITCC_FAMILY_EXPERT expert;
        FITCC_ENV::set_family_expert(&expert);
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(FITCC_EXPERT(nullptr, 0).invoke_fitter(), !c.expected.empty());
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : capture.messages())
            errors.push_back(std::to_string(record.id) + " " + record.text);
        FITCC_ENV::set_family_expert(nullptr);
        if (c.expected.empty()) {
            ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
            EXPECT_EQ(errors[0].substr(0, 7), "298004 ") << errors[0];
            EXPECT_NE(errors[0].find("\"c0\""), std::string::npos) << errors[0];
            continue;
        }
        EXPECT_EQ(errors, std::vector<std::string>{});
        for (int i = 0; i < c.cells; ++i) {
            int x = 0;
            int y = 0;
            int z = 0;
            ASSERT_TRUE(FITCC_ENV::get_env()->get_device()->get_location(cells[static_cast<std::size_t>(i)]->get_location_index(), x, y, z));
            EXPECT_EQ(FMAIN_LOCKED_CONSTRAINT(x, y, z).get_descriptive_string(), c.expected[static_cast<std::size_t>(i)]) << i;
        }
    }
    fmain_test_reset();
}

// A column of four LABs of sixteen logic elements (X 1, Y 4 at the top .. Y 1), laid out as the
// design's builder would: a carry chain (cells sum0.., each with its register q0..) from X1_Y4_N0,
// sixteen LUT/register pairs (pack|0 ..) on from there, and two DDIO registers (hi, lo) whose
// DDIO placement chose X1_Y1_N1 and X1_Y1_N3 in the LAB beside their pin.
struct FITCC_UNITS_FIT
{
    FITCC_UNITS_FIT(int family, int chain_length, int pairs = 16) : PAIRS(pairs)
    {
        fmain_test_reset();
        for (int i = 0; i < chain_length; ++i) {
            CDB_ATOM_NODE* cell = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "sum" + std::to_string(i));
            CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "q" + std::to_string(i));
            CDB_ATOM_NETLIST_BUILDER::connect(cell, static_cast<DB_OUTPUT_PORT_TYPE>(9), reg, static_cast<DB_INPUT_PORT_TYPE>(20));
            if (!chain.empty())
                CDB_ATOM_NETLIST_BUILDER::connect(netlist.get_netlist()->get_atom_node(chain.back()),
                                                  static_cast<DB_OUTPUT_PORT_TYPE>(0), cell, static_cast<DB_INPUT_PORT_TYPE>(2));
            chain.push_back(cell->get_id());
        }
        for (int i = 0; i < PAIRS; ++i) {
            CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "pack|" + std::to_string(i) + "~lut");
            CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "pack|" + std::to_string(i) + "~reg");
            CDB_ATOM_NETLIST_BUILDER::connect(lut, static_cast<DB_OUTPUT_PORT_TYPE>(9), reg, static_cast<DB_INPUT_PORT_TYPE>(20));
            luts.push_back(lut->get_id());
        }
        for (const char* name : {"hi", "lo"})
            ddio.push_back(netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, name)->get_id());
        add_logic_labs(env.device(), 1, 4, 1, 32);
        env.assign_location(chain.front(), FMAIN_LOCKED_CONSTRAINT(1, 4, 0));
        for (int i = 0; i < PAIRS; ++i) {
            const int element = chain_length + i;
            env.assign_location(luts[static_cast<std::size_t>(i)], FMAIN_LOCKED_CONSTRAINT(1, 4 - element / 16, element % 16 * 2));
            env.assign_location(luts[static_cast<std::size_t>(i)] + 1,
                                FMAIN_LOCKED_CONSTRAINT(1, 4 - element / 16, element % 16 * 2 + 1));
        }
        env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(family));
    }
    ~FITCC_UNITS_FIT()
    {
        FITCC_ENV::set_family_expert(nullptr);
        fmain_test_reset();
    }
    int atom(const std::string& name) const
    {
        for (int id = 0; id <= netlist.get_netlist()->get_max_atom_id(); ++id)
            if (netlist.get_netlist()->get_atom_node(id)->get_string_hpath() == name)
                return id;
        ADD_FAILURE() << "no atom " << name;
        return -1;
    }
    FMAIN_LOCKED_CONSTRAINT at(int atom_id) const
    {
        int x = 0;
        int y = 0;
        int z = 0;
        const int index = netlist.get_netlist()->get_atom_node(atom_id)->get_location_index();
        if (!FITCC_ENV::get_env()->get_device()->get_location(index, x, y, z))
            return FMAIN_LOCKED_CONSTRAINT::make_region(-9, -9, -9, -9);
        return FMAIN_LOCKED_CONSTRAINT(x, y, z);
    }

    const int PAIRS;
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    FITCC_TEST_ENV_BUILDER env;
    std::vector<int> chain;
    std::vector<int> luts;
    std::vector<int> ddio;
};

// The DDIO placement's part of the fit: its locations (of another source) for the registers of
// the group, and the group itself.
class DDIO_PLACING_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    explicit DDIO_PLACING_EXPERT(std::vector<int> registers) : m_registers(std::move(registers)) {}
    bool fitter_preparation() override
    {
        FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
        const FMAIN_CONSTRAINT_SOURCE ddio(0x20000000);
        for (std::size_t i = 0; i < m_registers.size(); ++i) {
            const FMAIN_LOCATION_CONSTRAINT bin(FMAIN_LOCKED_CONSTRAINT(1, 1, 2 * static_cast<int>(i) + 1), ddio);
            design->add_atom_location_constraint(m_registers[i], &bin, &ddio);
        }
        design->add_ddio_register_group(m_registers);
        return true;
    }

private:
    std::vector<int> m_registers;
};

// Any set of user locations that some layout of the units holds fits, whichever order the
// locations were given in: added in order, in reverse, split across a refit, or set as the
// atoms' whole constraints; the builder's locations of the units' members give way.  A DDIO
// register group stays whole in its LAB while the LAB has room.  A set no layout holds is
// refused naming the unit left without a place and the nodes whose units take its places.
TEST(FitccPlacement, AnySetOfUserLocationsThatALayoutHoldsFitsInAnyOrder)
{
    using LOCATIONS = std::vector<std::pair<std::string, FMAIN_LOCKED_CONSTRAINT>>;
    const auto lab = [](int y) { return FMAIN_LOCKED_CONSTRAINT(1, y); };
    const auto pairs = [](int count, const FMAIN_LOCKED_CONSTRAINT& where) {
        LOCATIONS located;
        for (int i = 0; i < count; ++i)
            located.emplace_back("pack|" + std::to_string(i) + "~lut", where);
        return located;
    };
    const auto plus = [](LOCATIONS a, const LOCATIONS& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct CASE
    {
        const char* name;
        int chain_length;
        LOCATIONS user;                                     // added through the design
        std::map<std::string, std::string> expected = {};   // node -> where (a location or a LAB)
        std::string error = "";                             // or the one error, with its id
        int pairs = 16;
        std::vector<std::string> warnings = {};             // posted before, with their ids
        bool edge_lab = false;  // the device also has LAB X2_Y1, its register sites of another element
    };
    // Pairs `from` on, `count` of them, at `where`.
    const auto pairs_from = [](int from, int count, const FMAIN_LOCKED_CONSTRAINT& where) {
        LOCATIONS located;
        for (int i = from; i < from + count; ++i)
            located.emplace_back("pack|" + std::to_string(i) + "~lut", where);
        return located;
    };
    const FMAIN_LOCKED_CONSTRAINT both = FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 3);
    // The DDIO placement's locations that a user location of the group moves it from.
    const std::string hi_ddio = "298005 Location X1_Y1_N1 of source 0x20000000 for node \"hi\" is ignored: ";
    const std::string lo_ddio = "298005 Location X1_Y1_N3 of source 0x20000000 for node \"lo\" is ignored: ";
    const CASE cases[] = {
        {"a later chain cell at an exact location", 10, {{"sum3", FMAIN_LOCKED_CONSTRAINT(1, 2, 6)}},
         {{"sum0", "X1_Y2_N0"}, {"sum9", "X1_Y2_N18"}}},
        {"the register of the chain's first cell", 10, {{"q0", FMAIN_LOCKED_CONSTRAINT(1, 2, 5)}},
         {{"sum0", "X1_Y2_N4"}, {"sum9", "X1_Y2_N22"}}},
        {"partial locations on three cells across two LABs", 20,
         {{"sum3", lab(2)}, {"sum5", lab(2)}, {"sum18", lab(1)}}, {{"sum3", "X1_Y2"}, {"sum5", "X1_Y2"}, {"sum18", "X1_Y1"}}},
        // The pairs take seven logic elements of the LAB, the chain runs on from there into the
        // LAB below.
        {"seven pairs and a chain start in one LAB", 10, plus(pairs(7, lab(2)), {{"sum0", lab(2)}}),
         {{"sum0", "X1_Y2"}, {"pack|6~lut", "X1_Y2"}, {"sum9", "X1_Y1"}}},
        {"seven pairs and a chain start in a one-LAB region", 10,
         plus(pairs(7, FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 2)), {{"sum0", FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 2)}}),
         {{"sum0", "X1_Y2"}, {"pack|0~lut", "X1_Y2"}, {"sum9", "X1_Y1"}}},
        {"fifteen pairs and a two-cell chain in one LAB", 2, plus(pairs(15, lab(2)), {{"sum0", lab(2)}}),
         {{"sum0", "X1_Y2_N30"}, {"sum1", "X1_Y1_N0"}, {"pack|14~lut", "X1_Y2"}}},
        // A user pair where the DDIO placement put the group's first register: the group stays in
        // its LAB, whole.
        {"a user pair on the DDIO registers' LAB", 10,
         {{"pack|0~lut", FMAIN_LOCKED_CONSTRAINT(1, 1, 0)}, {"pack|0~reg", FMAIN_LOCKED_CONSTRAINT(1, 1, 1)}},
         {{"hi", "X1_Y1"}, {"lo", "X1_Y1_N3"}, {"pack|0~reg", "X1_Y1_N1"}}},
        {"a chain over the DDIO registers' LAB", 20, {{"sum0", FMAIN_LOCKED_CONSTRAINT(1, 2, 0)}},
         {{"sum19", "X1_Y1_N6"}, {"hi", "X1_Y1"}, {"lo", "X1_Y1"}}},
        // A chain whose only layouts run into the LAB of the DDIO registers leaves the group the
        // sites it does not need there.
        {"a chain start and a DDIO register on the LABs above and below", 24,
         {{"sum0", lab(2)}, {"lo", lab(1)}}, {{"sum0", "X1_Y2_N12"}, {"sum23", "X1_Y1_N26"}, {"hi", "X1_Y1_N29"}, {"lo", "X1_Y1_N31"}},
         "", 16,
         {hi_ddio + "the user assigned node \"lo\" location X1_Y1, which puts the node at X1_Y1_N29",
          lo_ddio + "the user assigned the node location X1_Y1_N31"}},
        {"a chain start and a DDIO register in one-LAB regions", 24,
         {{"sum0", FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 2)}, {"hi", FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 1, 1)}},
         {{"sum0", "X1_Y2_N12"}, {"hi", "X1_Y1_N29"}, {"lo", "X1_Y1_N31"}}, "", 16,
         {hi_ddio + "the user assigned the node location X1_Y1_N29",
          lo_ddio + "the user assigned node \"hi\" location X1_Y1_TO_X1_Y1, which puts the node at X1_Y1_N31"}},
        {"two chain cells in regions and a DDIO register on the LAB of one", 24,
         {{"sum8", FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 2)}, {"sum19", FMAIN_LOCKED_CONSTRAINT::make_region(0, 1, 2, 1)},
          {"lo", FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 2)}},
         {{"sum8", "X1_Y2"}, {"sum19", "X1_Y1"}, {"hi", "X1_Y2_N1"}, {"lo", "X1_Y2_N3"}}, "", 16,
         {lo_ddio + "the user assigned the node location X1_Y2_TO_X1_Y2",
          hi_ddio + "the user assigned node \"lo\" location X1_Y2_TO_X1_Y2, which puts the node at X1_Y2_N1"}},
        // A LAB at the device's edge whose register sites are of another element than a logic
        // element's register, though they take a register: the group fits there.
        {"a DDIO register on a LAB of other register sites", 10, {{"hi", FMAIN_LOCKED_CONSTRAINT(2, 1)}},
         {{"hi", "X2_Y1_N1"}, {"lo", "X2_Y1_N3"}}, "", 16,
         {hi_ddio + "the user assigned the node location X2_Y1",
          lo_ddio + "the user assigned node \"hi\" location X2_Y1, which puts the node at X2_Y1_N3"}, true},
        {"a DDIO register in a region of a LAB of other register sites", 10,
         {{"lo", FMAIN_LOCKED_CONSTRAINT::make_region(2, 1, 2, 1)}}, {{"hi", "X2_Y1_N1"}, {"lo", "X2_Y1_N3"}}, "", 16,
         {lo_ddio + "the user assigned the node location X2_Y1_TO_X2_Y1",
          hi_ddio + "the user assigned node \"lo\" location X2_Y1_TO_X2_Y1, which puts the node at X2_Y1_N1"}, true},
        // No layout holds them: the refusal names the real conflict.
        {"a chain start whose chain needs the site of a pair's exact location", 20,
         {{"sum0", FMAIN_LOCKED_CONSTRAINT(1, 3, 0)}, {"pack|0~lut", FMAIN_LOCKED_CONSTRAINT(1, 2, 0)}}, {},
         "298003 Can't place node \"sum0\" at location X1_Y3_N0, which node \"pack|0~lut\" at X1_Y2_N0 takes"},
        {"a chain whose every layout needs the LAB that a DDIO group fills", 32,
         {{"sum0", lab(3)}, {"hi", lab(2)}}, {},
         "298003 Can't place node \"hi\" at location X1_Y2, which node \"sum0\" at X1_Y3 takes", 16,
         {hi_ddio + "the user assigned the node location X1_Y2"}},
        {"two chain cells sixteen apart in one LAB", 20, {{"sum0", lab(2)}, {"sum16", lab(2)}}, {},
         "298004 Can't place node \"sum16\" at location X1_Y2: no layout of its logic element or carry chain holds it "
         "together with node \"sum0\" at location X1_Y2"},
        {"a LAB that a chain and eight pairs would need", 10,
         plus(pairs(8, lab(2)), {{"sum0", lab(2)}, {"sum9", lab(2)}}), {},
         "298003 Can't place node \"pack|7~lut\" at location X1_Y2, which nodes \"sum0\" at X1_Y2 (with \"sum9\" at X1_Y2), \"pack|0~lut\" at "
         "X1_Y2, \"pack|1~lut\" at X1_Y2, \"pack|2~lut\" at X1_Y2, \"pack|3~lut\" at X1_Y2, \"pack|4~lut\" at X1_Y2, "
         "\"pack|5~lut\" at X1_Y2 and \"pack|6~lut\" at X1_Y2 take"},
        // The chain's start alone would let it run on into the LAB below; its last register's
        // location keeps it whole in the LAB, and the refusal names both.
        {"a chain held in one LAB by its last register, and seven pairs", 10,
         plus(pairs(7, lab(3)), {{"sum0", lab(3)}, {"q9", lab(3)}}), {},
         "298003 Can't place node \"pack|6~lut\" at location X1_Y3, which nodes \"sum0\" at X1_Y3 (with \"q9\" at X1_Y3), "
         "\"pack|0~lut\" at X1_Y3, \"pack|1~lut\" at X1_Y3, \"pack|2~lut\" at X1_Y3, \"pack|3~lut\" at X1_Y3, "
         "\"pack|4~lut\" at X1_Y3 and \"pack|5~lut\" at X1_Y3 take"},
        // Two LABs filled to the last logic element, pairs on each and on both: found, and one
        // pair more refused, without trying every way to fill them.
        {"thirty-two pairs filling two LABs", 1, plus(plus(pairs_from(0, 13, lab(2)), pairs_from(13, 7, lab(3))), pairs_from(20, 12, both)),
         {{"pack|0~lut", "X1_Y2"}, {"pack|13~lut", "X1_Y3"}}, "", 33},
        {"thirty-three pairs on two LABs", 1, plus(plus(pairs_from(0, 13, lab(2)), pairs_from(13, 8, lab(3))), pairs_from(21, 12, both)),
         {}, [] {
             std::string nodes;
             for (int i = 0; i < 32; ++i)
                 nodes += std::string(i == 0 ? "" : i == 31 ? " and " : ", ") + "\"pack|" + std::to_string(i) + "~lut\" at " +
                          (i < 13 ? "X1_Y2" : i < 21 ? "X1_Y3" : "X1_Y2_TO_X1_Y3");
             return "298003 Can't place node \"pack|32~lut\" at location X1_Y2_TO_X1_Y3, which nodes " + nodes + " take";
         }(), 33},
    };
    enum WAY { GIVEN, REVERSED, SPLIT_ACROSS_A_REFIT, SET_WHOLE };
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    for (const CASE& c : cases)
        for (const int family : {14, 61})
            for (const WAY way : {GIVEN, REVERSED, SPLIT_ACROSS_A_REFIT, SET_WHOLE}) {
                SCOPED_TRACE(std::string(c.name) + ", family " + std::to_string(family) + ", way " + std::to_string(way));
                FITCC_UNITS_FIT fit(family, c.chain_length, c.pairs);
                if (c.edge_lab)
                    for (int z = 0; z < 32; ++z)
                        if (z % 2 == 1) {
                            fit.env.device().add_location(2, 1, z, static_cast<DEV_ELEMENT_ENUM>(604));
                            fit.env.device().allow(CDB_ATOM_HULM_FF_ENUM, -1, 2, 1, z);
                        }
                ASSERT_NE(fit.env.install(), nullptr);
                DDIO_PLACING_EXPERT expert(fit.ddio);
                FITCC_ENV::set_family_expert(&expert);
                FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
                LOCATIONS located = c.user;
                if (way == REVERSED)
                    std::reverse(located.begin(), located.end());
                for (std::size_t i = 0; i < located.size(); ++i) {
                    if (way == SPLIT_ACROSS_A_REFIT && i == located.size() / 2) {
                        MSG_TEST_CAPTURE ignored;
                        FITCC_EXPERT(nullptr, 0).invoke_fitter();
                    }
                    const int id = fit.atom(located[i].first);
                    if (way == SET_WHOLE) {
                        FMAIN_LOCATION_CONSTRAINT whole = *design->get_atom_location_constraint(id);
                        whole.set_locked_constraint(located[i].second, user);
                        design->set_atom_location_constraint(id, whole);
                    } else {
                        const FMAIN_LOCATION_CONSTRAINT constraint(located[i].second, user);
                        EXPECT_TRUE(design->add_atom_location_constraint(id, &constraint, &user));
                    }
                }
                MSG_TEST_CAPTURE capture;
                EXPECT_EQ(FITCC_EXPERT(nullptr, 0).invoke_fitter(), c.error.empty());
                std::vector<std::string> messages;
                for (const MSG_TEST_RECORD& record : capture.messages())
                    messages.push_back(std::to_string(record.id) + " " + record.text);
                std::vector<std::string> expected_messages = c.warnings;
                if (!c.error.empty())
                    expected_messages.push_back(c.error);
                EXPECT_EQ(messages, expected_messages);
                if (!c.error.empty())
                    continue;
                for (const auto& [name, where] : c.expected) {
                    const FMAIN_LOCKED_CONSTRAINT placed = fit.at(fit.atom(name));
                    const std::string lab_of = FMAIN_LOCKED_CONSTRAINT(placed.get_x(), placed.get_y()).get_descriptive_string();
                    EXPECT_TRUE(placed.get_descriptive_string() == where || lab_of == where)
                        << name << " at " << placed.get_descriptive_string() << ", not " << where;
                }
                // The plain reference: every user location holds its atom, every pair is side by
                // side, the chain runs Z + 2 and on at Z 0 of the LAB below, the DDIO group shares
                // one LAB.
                for (const auto& [name, where] : c.user)
                    EXPECT_TRUE(where.contains(fit.at(fit.atom(name)))) << name;
                const auto beside = [&](int cell) {
                    const FMAIN_LOCKED_CONSTRAINT a = fit.at(cell);
                    const FMAIN_LOCKED_CONSTRAINT b = fit.at(cell + 1);
                    return a.get_x() == b.get_x() && a.get_y() == b.get_y() && b.get_sub_location() == a.get_sub_location() + 1;
                };
                for (const int lut : fit.luts)
                    EXPECT_TRUE(beside(lut)) << lut;
                for (std::size_t i = 0; i < fit.chain.size(); ++i) {
                    EXPECT_TRUE(beside(fit.chain[i])) << i;
                    if (i == 0)
                        continue;
                    const FMAIN_LOCKED_CONSTRAINT before = fit.at(fit.chain[i - 1]);
                    const FMAIN_LOCKED_CONSTRAINT now = fit.at(fit.chain[i]);
                    const bool next = before.get_sub_location() == 30
                                          ? now.get_y() == before.get_y() - 1 && now.get_sub_location() == 0
                                          : now.get_y() == before.get_y() && now.get_sub_location() == before.get_sub_location() + 2;
                    EXPECT_TRUE(next) << i;
                }
                EXPECT_EQ(fit.at(fit.ddio[0]).get_y(), fit.at(fit.ddio[1]).get_y());
            }
}

// The placement fits a set of user locations exactly when some layout holds them all and every
// unit, as a search of every layout tells (the plain reference): a three-cell chain, three
// LUT/register pairs and a DDIO register group of two registers on two LABs of four logic
// elements (X1_Y2 above X1_Y1), under every set of the locations below.  The chain's cells take
// consecutive logic elements of one LAB (Z + 2; it would go on in the LAB below only after
// Z 30).  A group register takes the register site of a logic element that no chain cell or pair
// has, both in one LAB.
TEST(FitccPlacement, FitsExactlyTheSetsThatSomeLayoutHolds)
{
    constexpr int ELEMENTS = 4;  // per LAB
    // Logic element e: LAB Y2 for e < 4, then Y1; its cell at Z 2 (e % 4), its register beside it.
    const auto site = [](int element) { return FMAIN_LOCKED_CONSTRAINT(1, 2 - element / ELEMENTS, element % ELEMENTS * 2); };
    const auto register_site = [&](int element) {
        const FMAIN_LOCKED_CONSTRAINT cell = site(element);
        return FMAIN_LOCKED_CONSTRAINT(cell.get_x(), cell.get_y(), cell.get_sub_location() + 1);
    };
    const std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> first_cell = {
        std::nullopt, FMAIN_LOCKED_CONSTRAINT(1, 2), FMAIN_LOCKED_CONSTRAINT(1, 1), FMAIN_LOCKED_CONSTRAINT(1, 2, 4)};
    const std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> last_cell = {std::nullopt, FMAIN_LOCKED_CONSTRAINT(1, 1),
                                                                           FMAIN_LOCKED_CONSTRAINT(1, 1, 0)};
    const std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> lut = {std::nullopt, FMAIN_LOCKED_CONSTRAINT(1, 2),
                                                                     FMAIN_LOCKED_CONSTRAINT(1, 1)};
    // The group's first register: in a LAB, in a one-LAB region, or at an exact site.
    const std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> group = {
        std::nullopt, FMAIN_LOCKED_CONSTRAINT(1, 2), FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 1, 1), FMAIN_LOCKED_CONSTRAINT(1, 1, 3)};
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    int fitted = 0;
    int refused = 0;
    for (std::size_t a = 0; a < first_cell.size(); ++a)
        for (std::size_t b = 0; b < last_cell.size(); ++b)
            for (std::size_t p = 0; p < lut.size() * lut.size() * lut.size(); ++p)
                for (std::size_t g = 0; g < group.size(); ++g) {
                    // The locations of the chain's first and last cells and of the three LUTs.
                    const std::optional<FMAIN_LOCKED_CONSTRAINT> wanted[5] = {
                        first_cell[a], last_cell[b], lut[p % 3], lut[p / 3 % 3], lut[p / 9]};
                    // The reference: every chain start, every choice of elements for the pairs and
                    // for the group's registers, of the units with a location.
                    const auto holds = [&](int unit, int element) {
                        return !wanted[unit].has_value() || wanted[unit]->contains(site(element));
                    };
                    const auto group_fits = [&](const std::set<int>& used) {
                        for (int hi = 0; hi < 2 * ELEMENTS; ++hi)
                            for (int lo = 0; lo < 2 * ELEMENTS; ++lo)
                                if (hi != lo && hi / ELEMENTS == lo / ELEMENTS && used.count(hi) == 0 && used.count(lo) == 0 &&
                                    (!group[g].has_value() || group[g]->contains(register_site(hi))))
                                    return true;
                        return false;
                    };
                    bool some_layout = false;
                    for (int start = 0; start + 2 < 2 * ELEMENTS && !some_layout; ++start)
                        for (int e0 = 0; e0 < 2 * ELEMENTS && !some_layout; ++e0)
                            for (int e1 = 0; e1 < 2 * ELEMENTS && !some_layout; ++e1)
                                for (int e2 = 0; e2 < 2 * ELEMENTS && !some_layout; ++e2) {
                                    // Every unit is placed, those without a location too.
                                    std::vector<int> elements = {start, start + 1, start + 2, e0, e1, e2};
                                    const std::set<int> used(elements.begin(), elements.end());
                                    // A chain goes on in the LAB below only after Z 30: these
                                    // LABs hold it in one of them.
                                    some_layout = start / ELEMENTS == (start + 2) / ELEMENTS && used.size() == elements.size() &&
                                                  holds(0, start) && holds(1, start + 2) &&
                                                  holds(2, e0) && holds(3, e1) && holds(4, e2) && group_fits(used);
                                }
                    SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(p) + " " + std::to_string(g));
                    fmain_test_reset();
                    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
                    std::vector<int> cells;
                    for (int i = 0; i < 6; ++i) {
                        CDB_ATOM_NODE* cell = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "l" + std::to_string(i));
                        CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "r" + std::to_string(i));
                        CDB_ATOM_NETLIST_BUILDER::connect(cell, static_cast<DB_OUTPUT_PORT_TYPE>(9), reg,
                                                          static_cast<DB_INPUT_PORT_TYPE>(20));
                        if (i == 1 || i == 2)
                            CDB_ATOM_NETLIST_BUILDER::connect(netlist.get_netlist()->get_atom_node(cells.back()),
                                                              static_cast<DB_OUTPUT_PORT_TYPE>(0), cell,
                                                              static_cast<DB_INPUT_PORT_TYPE>(2));
                        cells.push_back(cell->get_id());
                    }
                    const std::vector<int> registers = {netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "hi")->get_id(),
                                                        netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "lo")->get_id()};
                    FITCC_TEST_ENV_BUILDER env;
                    for (int element = 0; element < 2 * ELEMENTS; ++element)
                        for (const int half : {0, 1}) {
                            const FMAIN_LOCKED_CONSTRAINT at = site(element);
                            env.device().add_location(1, at.get_y(), at.get_sub_location() + half,
                                                      static_cast<DEV_ELEMENT_ENUM>(half == 0 ? 516 : 517));
                            env.device().allow(half == 0 ? CDB_ATOM_HULM_LCELL_COMB_ENUM : CDB_ATOM_HULM_FF_ENUM, -1, 1,
                                               at.get_y(), at.get_sub_location() + half);
                        }
                    env.device().set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
                    env.device().set_element_of_type(CDB_ATOM_HULM_FF_ENUM, static_cast<DEV_ELEMENT_ENUM>(517));
                    ASSERT_NE(env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14)).install(), nullptr);
                    FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
                    const int located[5] = {cells[0], cells[2], cells[3], cells[4], cells[5]};
                    for (int unit = 0; unit < 5; ++unit)
                        if (wanted[unit].has_value()) {
                            const FMAIN_LOCATION_CONSTRAINT constraint(*wanted[unit], user);
                            EXPECT_TRUE(design->add_atom_location_constraint(located[unit], &constraint, &user));
                        }
                    if (group[g].has_value()) {
                        const FMAIN_LOCATION_CONSTRAINT constraint(*group[g], user);
                        EXPECT_TRUE(design->add_atom_location_constraint(registers[0], &constraint, &user));
                    }
                    DDIO_PLACING_EXPERT expert(registers);
                    FITCC_ENV::set_family_expert(&expert);
                    MSG_TEST_CAPTURE capture;
                    const bool fits = FITCC_EXPERT(nullptr, 0).invoke_fitter();
                    EXPECT_EQ(fits, some_layout);
                    std::size_t errors = 0;
                    for (const MSG_TEST_RECORD& record : capture.messages())
                        errors += record.kind == MSG_TEST_ERROR ? 1 : 0;
                    EXPECT_EQ(errors, fits ? 0u : 1u);
                    if (fits && group[g].has_value()) {
                        // The group sits whole in one LAB, its first register inside its location.
                        const auto placed = [&](int atom) {
                            int x = 0;
                            int y = 0;
                            int z = 0;
                            FITCC_ENV::get_env()->get_device()->get_location(netlist.get_netlist()->get_atom_node(atom)->get_location_index(), x, y, z);
                            return FMAIN_LOCKED_CONSTRAINT(x, y, z);
                        };
                        EXPECT_TRUE(group[g]->contains(placed(registers[0])));
                        EXPECT_EQ(placed(registers[0]).get_y(), placed(registers[1]).get_y());
                        EXPECT_NE(placed(registers[0]).get_sub_location(), placed(registers[1]).get_sub_location());
                    }
                    FITCC_ENV::set_family_expert(nullptr);
                    (fits ? fitted : refused) += 1;
                }
    fmain_test_reset();
    // Both answers were asked for.
    EXPECT_GT(fitted, 0);
    EXPECT_GT(refused, 0);
}

// The LAB-wide limit of the tests' family, registered as the family's rule: a LAB's registers
// use at most two clocks.  The reference (fitcc_placement_reference.h) holds the same limit on its
// own reading of the problem.
class FITCC_TEST_CLOCK_RULE : public FITCC_LAB_RULE
{
public:
    bool counts(const FITCC_DEVICE&, const FITCC_DESIGN& design, int atom_id, int, int, int) const override
    {
        return clock_of(design, atom_id) != nullptr;
    }
    bool admits(const FITCC_DEVICE&, const FITCC_DESIGN& design, int x, int y, const std::vector<FITCC_LAB_ATOM>& atoms,
                std::string* refusal) const override
    {
        std::set<const CDB_ATOM_OTERM*> clocks;
        for (const FITCC_LAB_ATOM& atom : atoms)
            if (const CDB_ATOM_OTERM* clock = clock_of(design, atom.atom_id))
                clocks.insert(clock);
        if (clocks.size() <= FITCC_REF_CLOCKS_PER_LAB)
            return true;
        if (refusal != nullptr)
            *refusal = "LAB X" + std::to_string(x) + "_Y" + std::to_string(y) + " would have " + std::to_string(clocks.size()) +
                       " clocks";
        return false;
    }
    std::string signature(const FITCC_DESIGN& design, int atom_id) const override
    {
        const CDB_ATOM_OTERM* clock = clock_of(design, atom_id);
        return clock == nullptr ? "" : "clock " + std::to_string(clock->get_my_node()->get_id());
    }
    void classes(const FITCC_DESIGN& design, int atom_id, std::vector<std::pair<int, std::string>>& out) const override
    {
        if (const CDB_ATOM_OTERM* clock = clock_of(design, atom_id))
            out.emplace_back(0, std::to_string(clock->get_my_node()->get_id()));
    }
    int limit_capacity(const FITCC_DEVICE& device, int x, int y, int limit) const override
    {
        return limit == 0 && device.get_num_sub_locations(x, y) > 0 ? static_cast<int>(FITCC_REF_CLOCKS_PER_LAB) : -1;
    }
    std::string limit_name(int) const override { return "clock"; }

private:
    static const CDB_ATOM_OTERM* clock_of(const FITCC_DESIGN& design, int atom_id)
    {
        const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(atom_id);
        if (atom == nullptr || !atom->is_ff())
            return nullptr;
        const CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7));
        return clock != nullptr && clock->is_connected(1) ? clock->get_source(1) : nullptr;
    }
};

// The rule registered while it lives.
struct FITCC_TEST_CLOCK_RULE_SCOPE
{
    FITCC_TEST_CLOCK_RULE_SCOPE() { FITCC_LAB_RULE::register_rule(&rule); }
    ~FITCC_TEST_CLOCK_RULE_SCOPE() { FITCC_LAB_RULE::register_rule(nullptr); }
    FITCC_TEST_CLOCK_RULE rule;
};

// A default-flow fit of a reference problem under the tests' rule: its answer, its errors
// ("<id> <text>"), and what the reference finds wrong with the placement of a fit ("" when
// every atom is placed legally inside its binding locations).
struct FITCC_REF_RUN
{
    bool installed = false;
    bool fits = false;
    std::vector<std::string> errors;
    std::string fault;
};

FITCC_REF_RUN fitcc_ref_fit(const FITCC_REF_PROBLEM& problem)
{
    FITCC_REF_RUN run;
    FITCC_TEST_CLOCK_RULE_SCOPE rule;
    fmain_test_reset();
    {
        FITCC_REF_WORLD world(problem, 14);
        run.installed = world.installed;
        if (!world.installed)
            return run;
        FITCC_REF_EXPERT expert(world.groups);
        FITCC_ENV::set_family_expert(&expert);
        MSG_TEST_CAPTURE capture;
        run.fits = FITCC_EXPERT(nullptr, 0).invoke_fitter();
        for (const MSG_TEST_RECORD& record : capture.messages())
            if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
                run.errors.push_back(std::to_string(record.id) + " " + record.text);
        if (run.fits) {
            run.fault = FITCC_REF_RULES(problem).fault_of(world.placement());
            if (run.fault.empty() && !world.clock_pins_placed())
                run.fault = "a clock pin is not placed";
        }
        FITCC_ENV::set_family_expert(nullptr);
        fmain_test_reset();
    }
    return run;
}

// The search asks the family's LAB rule for every LAB it fills, places every unit (the free
// ones and those with preferences in the same search), follows a chain over the gaps of a LAB,
// and decides a set that no layout holds without trying every way to fill the LABs, naming the
// units of the conflict and none of the units that share no LAB with it.
TEST(FitccPlacement, TheSearchKeepsTheLabRulePlacesEveryUnitAndNamesTheConflict)
{
    struct CASE
    {
        const char* name;
        FITCC_REF_PROBLEM problem;
        bool fits;
        std::vector<std::string> named = {};      // in the refusal
        std::vector<std::string> not_named = {};  // not in it
        bool by_reference = true;  // the reference decides it too (small enough to try every layout)
        std::string id = "298003";  // of the refusal ("": any)
    };
    std::vector<CASE> cases;
    const FMAIN_LOCKED_CONSTRAINT two_labs = FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 1, 2);
    {
        // Three lone registers on three clocks, each with a region of two LABs one above the
        // other: two go to one LAB, one to the other.
        FITCC_REF_PROBLEM problem{fitcc_ref_column(1, 2, 1, 4), 3, {}};
        for (int c = 0; c < 3; ++c) {
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_REG, 1, c));
            problem.units.back().binding.insert_or_assign(0, two_labs);
        }
        cases.push_back({"three registers on three clocks in a region of two LABs", problem, true});
        // The same in one LAB: no layout.
        for (FITCC_REF_UNIT& unit : problem.units)
            unit.binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 2));
        // The refusal names the limit the LAB would break, not sites the others take.
        cases.push_back({"three registers on three clocks in one LAB", problem, false, {"|reg\"", "would have 3 clocks"}, {" take"}});
        // Pairs whose registers are on three clocks, two of them in the upper LAB and the lower
        // LAB filled but for one element: the third goes there.
        problem = {fitcc_ref_column(1, 2, 1, 3), 3, {}};
        for (int c = 0; c < 3; ++c) {
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, c));
            problem.units.back().binding.insert_or_assign(0, c < 2 ? FMAIN_LOCKED_CONSTRAINT(1, 2) : two_labs);
        }
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_CHAIN, 2));
        problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 0));
        cases.push_back({"pairs on three clocks and a chain", problem, true});
        // Two LABs of sixteen logic elements filled by pairs whose registers take three clocks
        // in turn (11, 11 and 10 pairs), each LUT with a region over both: one LAB takes the
        // first clock and part of the third, the other the second and the rest.
        for (const int pairs : {30, 32}) {
            problem = {fitcc_ref_column(1, 2, 1, 16), 3, {}};
            for (int i = 0; i < pairs; ++i) {
                problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, i % 3));
                problem.units.back().binding.insert_or_assign(0, two_labs);
            }
            cases.push_back({pairs == 30 ? "30 pairs on three clocks in a region of two LABs" : "32 pairs on three clocks in a region of two LABs",
                             problem, true, {}, {}, false});
        }
        // One clock, and every LUT with a region of 8 x 8 LABs that its pairs fill: any
        // assignment of them holds.
        problem = {{}, 1, {}};
        for (int x = 1; x <= 8; ++x)
            for (const FITCC_REF_LAB& lab : fitcc_ref_column(x, 8, 1, 16))
                problem.labs.push_back(lab);
        for (int i = 0; i < 1024; ++i) {
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, 0));
            problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 8, 8));
        }
        cases.push_back({"1,024 pairs on one clock filling a region of 64 LABs", problem, true, {}, {}, false});
    }
    {
        // One LAB of three logic elements: a two-cell chain and a pair whose LUT the builder
        // prefers at N2, where the chain must go: the pair gives way.
        FITCC_REF_PROBLEM problem{fitcc_ref_column(1, 1, 1, 3), 0, {}};
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_CHAIN, 2));
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR));
        problem.units.back().builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 2));
        cases.push_back({"a free chain and a pair preferring its place", problem, true});
        // Two LABs of one logic element side by side: no layout holds the chain.
        problem = {{{1, 1, {0}}, {2, 1, {0}}}, 0, {}};
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_CHAIN, 2));
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_LUT));
        cases.push_back({"a free chain no layout holds", problem, false, {"\"u0|c"}, {}, true, ""});
    }
    {
        // A LAB of logic elements 0, 2 and 3 (N0, N1, N4 .. N7): a three-cell chain whose third
        // cell is at N6 would need N2, which the LAB lacks; the chain does not skip the gap.
        FITCC_REF_PROBLEM problem{{{1, 2, {0, 2, 3}}, {1, 1, {0, 1, 2, 3}}}, 0, {}};
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_CHAIN, 3));
        problem.units.back().binding.insert_or_assign(4, FMAIN_LOCKED_CONSTRAINT(1, 2, 6));
        cases.push_back({"a chain over the gaps of a LAB", problem, false, {"\"u0|c"}, {}, false, "298004"});
    }
    {
        // Column 1: LABs Y4 .. Y1 of sixteen logic elements; Y1 filled by sixteen pairs, Y2
        // holding thirteen, and an eight-cell chain whose cell 4 has a region over both: cells 4
        // to 7 go to Y2 (Y1 is full), and every start puts at least four cells there, 13 + 4 >
        // 16.  Fifteen pairs, each on a LAB of its own in column 2, share no LAB with them.
        FITCC_REF_PROBLEM problem{fitcc_ref_column(1, 4, 1, 16), 0, {}};
        for (const FITCC_REF_LAB& lab : fitcc_ref_column(2, 15, 1, 16))
            problem.labs.push_back(lab);
        for (int i = 0; i < 29; ++i) {
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR));
            problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, i < 16 ? 1 : 2));
        }
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_CHAIN, 8));
        problem.units.back().binding.insert_or_assign(8, two_labs);
        std::vector<std::string> others;
        for (int i = 0; i < 15; ++i) {
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR));
            problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(2, 1 + i));
            others.push_back("\"u" + std::to_string(30 + i) + "|lut\"");
        }
        cases.push_back({"a chain and pairs overfilling a LAB, and unrelated pairs", problem, false, {"\"u29|c4\"", "|lut\""},
                         others, false});
    }
    {
        // Units bound to one LAB are checked together under the rule before any search: pairs at
        // partial locations, sixteen to a LAB, whose registers take three clocks in turn (every
        // LAB would hold three), and twelve free registers on three clocks on a device of one
        // LAB.  Refused at once, naming the limit.
        for (const int pairs : {16, 160}) {
            FITCC_REF_PROBLEM problem{fitcc_ref_column(1, pairs / 16, 1, 16), 3, {}};
            for (int i = 0; i < pairs; ++i) {
                problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, i % 3));
                problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1 + i / 16));
            }
            cases.push_back({pairs == 16 ? "16 pairs on three clocks at partial locations of one LAB"
                                         : "160 pairs on three clocks at partial locations, 16 to a LAB",
                             problem, false, {"|lut\" at X1_Y", "would have 3 clocks"}, {}, false});
        }
        FITCC_REF_PROBLEM problem{fitcc_ref_column(1, 1, 1, 16), 3, {}};
        for (int i = 0; i < 12; ++i)
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_REG, 1, i % 3));
        cases.push_back({"twelve free registers on three clocks on a device of one LAB", problem, false,
                         {"|reg\"", "would have 3 clocks"}, {}, false, "298008"});
    }
    {
        // 21 pairs on seven clocks, each LUT with a region of three LABs, which hold six clocks
        // between them: no LAB alone and no count of sites shows it, the capacity bound of the
        // rule's classes does, at once.
        FITCC_REF_PROBLEM problem{fitcc_ref_column(1, 3, 1, 16), 7, {}};
        for (int i = 0; i < 21; ++i) {
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, i % 7));
            problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 1, 3));
        }
        cases.push_back({"pairs on seven clocks in a region of three LABs", problem, false,
                         {"|lut\" at location X1_Y1_TO_X1_Y3", "21 nodes bound to its 3 LABs", "bring 7 clock signals", "allow only 6"},
                         {}, false});
        // Two LABs, each holding pairs on the common clock at partial locations, and three lone
        // registers on three clocks of their own in a region of both: four clocks fit four slots,
        // but the common clock takes one in each LAB, leaving two for three.  Refused at once,
        // naming a register and the limit; as many pairs in each LAB, or one LAB holding most.
        for (const auto& [first, second] : std::vector<std::pair<int, int>>{{2, 2}, {3, 1}, {6, 6}, {1, 1}}) {
            problem = {fitcc_ref_column(1, 2, 1, 16), 4, {}};
            for (int i = 0; i < first + second; ++i) {
                problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, 0));
                problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, i < first ? 1 : 2));
            }
            for (int clock = 1; clock <= 3; ++clock) {
                problem.units.push_back(fitcc_ref_unit(FITCC_REF_REG, 1, clock));
                problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 1, 2));
            }
            cases.push_back({first == 1 ? "three lone registers on clocks of their own beside a pair on the common clock in each of two LABs"
                                        : "three lone registers on clocks of their own beside pairs on the common clock in each of two LABs",
                             problem, false, {"|reg\" at location X1_Y1_TO_X1_Y2", "bring 4 clock signals", "room for only 2"},
                             {}, false});
        }
    }
    {
        // A unit that no LAB holds alone is refused at once, naming it: LABs of two logic
        // elements, a pair, two lone LUTs, two lone registers and two DDIO groups of three
        // registers.
        FITCC_REF_PROBLEM problem{fitcc_ref_column(1, 4, 1, 2), 0, {}};
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR));
        for (const FITCC_REF_KIND kind : {FITCC_REF_LUT, FITCC_REF_LUT, FITCC_REF_REG, FITCC_REF_REG})
            problem.units.push_back(fitcc_ref_unit(kind));
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_GROUP, 3));
        problem.units.push_back(fitcc_ref_unit(FITCC_REF_GROUP, 3));
        cases.push_back({"DDIO groups of three in LABs of two register sites", problem, false,
                         {"\"u5|", "DDIO register group", "no LAB has the sites it needs"}, {}, false, "298008"});
    }
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.by_reference) {
            EXPECT_EQ(FITCC_REF_RULES(c.problem).decide(), c.fits ? FITCC_REF_LAYOUT : FITCC_REF_NO_LAYOUT);
        }
        const FITCC_REF_RUN run = fitcc_ref_fit(c.problem);
        ASSERT_TRUE(run.installed);
        EXPECT_EQ(run.fits, c.fits);
        if (c.fits) {
            EXPECT_EQ(run.errors, std::vector<std::string>{});
            EXPECT_EQ(run.fault, "");
            continue;
        }
        EXPECT_EQ(run.errors.size(), 1u) << ::testing::PrintToString(run.errors);
        if (run.errors.size() != 1)
            continue;
        if (!c.id.empty()) {
            EXPECT_EQ(run.errors[0].substr(0, 7), c.id + " ") << run.errors[0];
        }
        for (const std::string& name : c.named)
            EXPECT_NE(run.errors[0].find(name), std::string::npos) << name << " in " << run.errors[0];
        for (const std::string& name : c.not_named)
            EXPECT_EQ(run.errors[0].find(name), std::string::npos) << name << " in " << run.errors[0];
    }
}

// Random sets on small grids (whole or with gaps) and on LABs of sixteen logic elements: the
// search fits exactly the sets the reference finds a layout for, and every fit places each atom
// legally inside its binding locations within the LAB-wide limit; a refusal says why.
TEST(FitccPlacement, RandomSetsFitExactlyWhenTheReferenceFindsALayout)
{
    int fitted = 0;
    int refused = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 random(seed);
        const FITCC_REF_PROBLEM problem =
            fitcc_ref_draw_problem([&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }, seed % 5 == 0);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const FITCC_REF_VERDICT verdict = FITCC_REF_RULES(problem).decide();
        const bool some_layout = verdict == FITCC_REF_LAYOUT;
        const FITCC_REF_RUN run = fitcc_ref_fit(problem);
        ASSERT_TRUE(run.installed);
        if (verdict != FITCC_REF_UNKNOWN) {  // undecided within the reference's bound: no verdict
            EXPECT_EQ(run.fits, some_layout) << ::testing::PrintToString(run.errors);
        }
        if (run.fits) {
            EXPECT_EQ(run.fault, "");
        } else {
            EXPECT_FALSE(run.errors.empty());
        }
        (some_layout ? fitted : refused) += 1;
    }
    // Both answers were asked for.
    EXPECT_GT(fitted, 300);
    EXPECT_GT(refused, 300);
}

TEST(FitccMsgr, QueuesTakesCombinesAndPostsInOrder)
{
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(15));
    CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad");
    CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
    auto message = [](unsigned id) {
        MSG_POST* made = new MSG_W();
        made->set_id(id);
        made->fill_args("text %1!d!", static_cast<int>(id));
        return made;
    };
    FITCC_MSGR msgr(nullptr);
    MSG_POST* first = message(1);
    msgr.add_atom_location_to_msg(first, pad);
    EXPECT_EQ(first->get_text(), "text 1");  // only the location is attached
    msgr.add_msg(first, reg);
    msgr.add_msg(message(2));
    msgr.add_msg(nullptr);
    EXPECT_EQ(msgr.get_msg_count(), 2);
    EXPECT_EQ(msgr.get_atom_ids(first), (std::vector<int>{0, 1}));

    std::vector<MSG_POST*> taken;
    msgr.take_all_messages(taken);
    EXPECT_TRUE(msgr.is_empty());
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->get_id(), 1u);
    for (MSG_POST* m : taken)
        msgr.add_msg(m);

    MSG_POST* summary = new MSG_E();
    summary->set_id(100);
    msgr.combine_msgs(summary);
    EXPECT_EQ(msgr.get_msg_count(), 1);
    EXPECT_EQ(summary->get_sub_msgs().size(), 2u);

    MSG_TEST_CAPTURE capture;
    msgr.add_msg(message(3));
    msgr.post();
    EXPECT_TRUE(msgr.is_empty());
    const std::vector<MSG_TEST_RECORD> posted = capture.messages();
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].id, 100u);
    EXPECT_EQ(posted[1].id, 1u);
    EXPECT_EQ(posted[1].depth, 1);
    EXPECT_EQ(posted[3].id, 3u);

    msgr.add_msg(message(4));
    msgr.clear();
    msgr.post();
    EXPECT_EQ(capture.messages().size(), 4u);
}

}  // namespace
