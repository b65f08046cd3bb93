// Test interface of the fitter framework: the builder of a fit's environment, the script of
// the driver's invoke_fitter, the folder of placement dumps.  Scripted refusals of the
// director and results of recorded calls go through pemberlyn_test.h under the class
// "FITCC_PLACEMENT_DIRECTOR" (operations "may_add_location_constraint",
// "add_location_constraint", "remove_all_snapshots_and_refresh_constraints_from_netlist"):
// a scripted value other than 0 is a refusal with that FITCC_FAIL_REASON_ENUM for the first
// two, and the refresh's result for the last.  Not for library code.
#pragma once

#include "fitcc_env.h"
#include "pemberlyn_test.h"

#include <memory>
#include <string>
#include <vector>

// Builds the environment of one fit and makes it the current one (install); the builder owns
// it and removes it when destroyed.  Using the builder after install, or installing while
// another environment is current, is a broken test (fatal internal error).
class HALVARDT_EXPORT FITCC_TEST_ENV_BUILDER
{
public:
    FITCC_TEST_ENV_BUILDER();
    ~FITCC_TEST_ENV_BUILDER();
    FITCC_TEST_ENV_BUILDER(const FITCC_TEST_ENV_BUILDER&) = delete;
    FITCC_TEST_ENV_BUILDER& operator=(const FITCC_TEST_ENV_BUILDER&) = delete;

    FITCC_TEST_ENV_BUILDER& set_netlist(CDB_ATOM_NETLIST* netlist);  // not owned
    FITCC_TEST_ENV_BUILDER& set_family(DEV_FAMILY_ENUM family);
    FITCC_TEST_ENV_BUILDER& set_base_family(DEV_FAMILY_ENUM family);
    FITCC_TEST_ENV_BUILDER& set_facade(CMP_FACADE* facade);
    FITCC_TEST_ENV_BUILDER& set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip);
    FITCC_TEST_ENV_BUILDER& set_eco(bool eco_compile, bool skip_vpr);
    FITCC_TEST_ENV_BUILDER& set_fsyn_expert(FSYN_EXPERT_INTERFACE* fsyn);
    FITCC_TEST_ENV_BUILDER& set_netlist_reuse_utility(FITCC_NETLIST_REUSE_UTILITY* utility);
    FITCC_TEST_ENV_BUILDER& set_boundary_port_manager(BPM_BOUNDARY_PORT_MANAGER* manager);
    FITCC_TEST_ENV_BUILDER& set_cut_atom_io(CUT_ATOM_IO* cut);
    // The user's location assignment (source 0x2000) of an atom.
    FITCC_TEST_ENV_BUILDER& assign_location(int atom_id, const FMAIN_LOCKED_CONSTRAINT& locked);
    // The device being built.
    FITCC_DEVICE& device();

    FITCC_ENV* install();
    FITCC_ENV* get_env() const { return m_env.get(); }

private:
    std::unique_ptr<FITCC_ENV> m_env;
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    std::vector<std::pair<int, FMAIN_LOCKED_CONSTRAINT>> m_assignments;
    bool m_installed = false;
};

// One step of the driver's script.
struct FITCC_TEST_INVOKE_STEP
{
    enum KIND
    {
        SLOT,                      // call the family expert's slot `slot` (2 .. 12; 1 sets the result)
        PLACE,                     // apply the director's constraints and place exactly constrained atoms
        REPLACE_DELAY_CHAIN_UTIL,  // delete the delay-chain utility, install a framework one
        REPLACE_CLOCK_SKEW_UTIL,   // the same for the clock-skew utility
        DROP_VPR_FACADE            // delete the VPR facade and clear it
    };
    KIND kind;
    int slot = 0;
};

// The script of the next invoke_fitter calls (empty: the default flow).
HALVARDT_EXPORT void fitcc_test_set_invoke_script(const std::vector<FITCC_TEST_INVOKE_STEP>& script);
// Where dump_placement writes ("" : the working folder).
HALVARDT_EXPORT void fitcc_test_set_dump_folder(const std::string& folder);
