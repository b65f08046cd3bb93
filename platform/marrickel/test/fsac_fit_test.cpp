// A whole fit through the framework stand-ins, installed and removed the way the family's
// plug-in does it: afterwards every slot is empty and no object is left alive.
#include "fiomgr_io_manager.h"
#include "fsac_managers.h"
#include "fsac_register_packer.h"
#include "fsyn_expert_interface.h"
#include "halvardt_test.h"
#include "marrickel_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace {

// Lets the fit pass through RAM enable conversion without effect: the conversions report success
// without touching the atom, and the makers of new atoms return null, so nothing is added to the
// netlist from here.
class FIT_RAM_ENABLE_UTIL : public FSAC_RAM_ENABLE_CONVERSION_UTIL
{
public:
    using FSAC_RAM_ENABLE_CONVERSION_UTIL::FSAC_RAM_ENABLE_CONVERSION_UTIL;
    bool convert_write_enable(CDB_ATOM_NODE*, int) override { return true; }
    bool convert_read_enable(CDB_ATOM_NODE*, int) override { return true; }
    bool convert_dual_enable(CDB_ATOM_NODE*, int) override { return true; }
    CDB_ATOM_NODE* new_inverter_atom(CDB_ATOM_NODE*) override { return nullptr; }
    CDB_ATOM_NODE* new_or2_atom(CDB_ATOM_NODE*) override { return nullptr; }
    CDB_ATOM_NODE* new_or4_atom(CDB_ATOM_NODE*) override { return nullptr; }
    CDB_ATOM_NODE* new_and_atom(CDB_ATOM_NODE*) override { return nullptr; }
    CDB_ATOM_NODE* new_dual_atom(CDB_ATOM_NODE*) override { return nullptr; }
    CDB_ATOM_NODE* new_dff_atom(CDB_ATOM_NODE*) override { return nullptr; }
    CDB_ATOM_NODE* new_dffe_atom(CDB_ATOM_NODE*) override { return nullptr; }
};

// Empties one slot of the environment: deletes the object the getter returns, then stores null so
// that no stale pointer remains. An empty slot is fine, since deleting null does nothing.
template <class T, class GET, class SET>
void release(GET get, SET set)
{
    delete get();
    set(nullptr);
}

// A family expert in the plug-in's manner: utilities made in the constructor and freed by
// slot 5, director and managers living inside slot 1.
class FIT_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    explicit FIT_EXPERT(FITCC_ENV* env) : m_env(env)
    {
        // The environment's slots hold the sole pointers to these objects; the expert keeps none
        // of its own. release_family_utilities() therefore has to fetch them back through the
        // getters to free them.
        FMAIN_ENV::set_fmain_ram_packer(new FSAC_RAM_PACKING_CHECK_BODY(env));
        FMAIN_ENV::set_fmain_ram_merger(new FSAC_GORSE_HULM_MERGE_RAM_OP_BODY(env, true));
        FMAIN_ENV::set_fmain_gnd_lcell_manager(new FSAC_GND_LCELL_MANAGER(env));
        FMAIN_ENV::set_fmain_device_migration_constraints_util(new FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(env));
        // A shared instance instead of a new object, so it is ended through destroy_instance() and
        // not with release().
        FMAIN_ENV::set_fmain_vpr_clkbuf_utility(FSAC_VPR_CLKBUF_UTILITY::get_instance());
        FMAIN_ENV::set_post_fit_netlist_adjust_interface(new FSAC_POST_FIT_NETLIST_ADJUST_OP(env));
        // One object reachable through two pointers, the static s_utility and the environment's
        // slot. It must be deleted once and both pointers cleared.
        FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility = new FIT_RAM_ENABLE_UTIL(env);
        FMAIN_ENV::set_ram_enable_conversion_util(FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility);
    }
    // Slot 1. The director, clock manager and PLL manager are created and destroyed inside this
    // call, while the IO manager, the composite IO manager, the packing hints and the PDC utility
    // outlive it and are freed in slot 5.
    bool fitter_preparation() override
    {
        // The netlist starts with two atoms, ids 0 and 1, so the ground cell becomes atom 2, the
        // id the test looks up at the end.
        FMAIN_ENV::get_fmain_gnd_lcell_manager()->find_or_create_gnd_lcell();
        // Has to come before the managers, which are registered with the director as they are
        // made.
        FITCC_PLACEMENT_DIRECTOR::create_director(m_env);
        fsac_bin_set_env(m_env);
        FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
        // Creation reports false when a manager already exists, and in that case nothing is
        // registered with the director.
        if (FSAC_IO_MANAGER::create_manager(m_env))
            director->add_placement_manager(FIOMGR_IO_MANAGER::get_manager());
        director->add_placement_manager(FSAC_PLL_MGR::create_manager(m_env));
        FSAC_CLOCK_MANAGER::create(m_env);
        director->add_placement_manager(FSAC_CLOCK_MANAGER::get_manager());
        director->add_placement_manager(FSAC_COMPOSITE_IO_MGR::create(m_env));
        bool ok = director->remove_all_snapshots_and_refresh_constraints_from_netlist(nullptr, nullptr);
        m_env->alloc_and_load_clock_region_checker();
        // The call stands to the left of `&& ok`, so it runs even after an earlier failure; `ok`
        // gathers the results without skipping a step. The later steps use the same form.
        ok = FSAC_CLOCK_REGION_CHECKER_OP::says_ok(m_env, true) && ok;
        m_env->set_register_packing_hints_for_vpr(new FITCC_REGISTER_PACKING_HINTS_FOR_VPR());
        FMAIN_ENV::set_fmain_pdc_utility(new FITCC_PDC_UTILITY(m_env));
        ok = FMAIN_ENV::get_ram_enable_conversion_util()->perform_ram_enable_conversion() && ok;
        FSYN_EXPERT_INTERFACE* fsyn = m_env->get_fsyn_expert();
        // In the failing run this is where `ok` turns false. There is no early return, so the
        // teardown below is the same for both results.
        if (fsyn->is_physical_synthesis_needed(2))
            ok = fsyn->do_physical_synthesis(2) && ok;
        m_env->free_clock_region_checker();
        // The director does this work itself, so it must come before destroy_director().
        director->apply_current_constraints_to_atoms_permanently();
        // The director goes first, before the managers that were registered with it. The clock
        // manager then ends in two stages, its implementation ahead of the PLL manager and the
        // rest after it.
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        FSAC_CLOCK_MANAGER::destroy_impl();
        FSAC_PLL_MGR::destroy_manager();
        FSAC_CLOCK_MANAGER::destroy();
        return ok;
    }
    // Slot 5. Frees what the constructor made and what slot 1 left alive.
    void release_family_utilities() override
    {
        release<FMAIN_RAM_PACKER>(&FMAIN_ENV::get_fmain_ram_packer, &FMAIN_ENV::set_fmain_ram_packer);
        release<FMAIN_RAM_MERGER>(&FMAIN_ENV::get_fmain_ram_merger, &FMAIN_ENV::set_fmain_ram_merger);
        release<FMAIN_GND_LCELL_MANAGER_INTERFACE>(&FMAIN_ENV::get_fmain_gnd_lcell_manager,
                                                   &FMAIN_ENV::set_fmain_gnd_lcell_manager);
        release<FMAIN_DEVICE_MIGRATION_CONSTRAINTS_UTIL>(&FMAIN_ENV::get_fmain_device_migration_constraints_util,
                                                         &FMAIN_ENV::set_fmain_device_migration_constraints_util);
        // The manager may be missing if slot 1 did not create it. Its warnings are gathered and
        // posted first, because they can't be asked for once it is destroyed.
        if (FIOMGR_IO_MANAGER::get_manager() != nullptr) {
            FITCC_MSGR msgr(m_env);
            FIOMGR_IO_MANAGER::get_manager()->warnings_check(&msgr);
            msgr.post();
            FSAC_IO_MANAGER::destroy_manager();
        }
        FSAC_VPR_CLKBUF_UTILITY::destroy_instance();
        FMAIN_ENV::set_fmain_vpr_clkbuf_utility(nullptr);
        release<FMAIN_PDC_UTILITY>(&FMAIN_ENV::get_fmain_pdc_utility, &FMAIN_ENV::set_fmain_pdc_utility);
        release<FMAIN_POST_FIT_NETLIST_ADJUST_INTERFACE>(&FMAIN_ENV::get_post_fit_netlist_adjust_interface,
                                                         &FMAIN_ENV::set_post_fit_netlist_adjust_interface);
        // Deletes the converter through its static pointer. The environment's slot refers to the
        // same object, so it is just set to null; releasing it as well would delete the object
        // twice.
        FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
        FMAIN_ENV::set_ram_enable_conversion_util(nullptr);
        // The hints belong to the environment, which frees them itself; the check covers a run in
        // which slot 1 never set them.
        if (m_env->get_register_packing_hints_for_vpr() != nullptr)
            m_env->free_register_packing_hints_for_vpr();
        FSAC_COMPOSITE_IO_MGR::destroy();
    }

private:
    FITCC_ENV* m_env;
};

// The plug-in's entry, in short.
bool run_fit(CMP_FACADE* facade)
{
    FITCC_ENV::set_fitcc_device_factory_fn(fsac_device_factory_fn);
    FITCC_EXPERT driver(facade, 0);
    FITCC_ENV* env = FITCC_ENV::get_env();
    // Lives on the stack, so the pointer registered next must be cleared before this function
    // returns.
    FIT_EXPERT expert(env);
    FITCC_ENV::set_family_expert(&expert);
    FITCC_ENV::set_atom_dup_util(new FSAC_ATOM_DUP_UTILITY());
    FMAIN_ENV::set_delay_chain_util(new FSAC_DELAY_CHAIN_UTIL_BODY(env->get_internal_family_code()));
    FMAIN_ENV::set_clock_skew_util(new FSAC_CLOCK_SKEW_UTIL(env));
    FMAIN_ENV::set_vpr20k_facade();
    const bool result = driver.invoke_fitter();
    delete FITCC_ENV::get_atom_dup_util();
    FITCC_ENV::set_atom_dup_util(nullptr);
    // Read back through the getter, not remembered from the `new` above: the script swaps this
    // utility during the run, and the object to free is the one installed now.
    delete FMAIN_ENV::get_delay_chain_util();
    FMAIN_ENV::set_delay_chain_util(nullptr);
    delete FMAIN_ENV::get_clock_skew_util();
    FMAIN_ENV::set_clock_skew_util(nullptr);
    // The facade may already be gone when the driver returns, as the script has a step that drops
    // it.
    if (FMAIN_ENV::get_vpr_facade() != nullptr) {
        delete FMAIN_ENV::get_vpr_facade();
        FMAIN_ENV::clear_vpr_facade();
    }
    FITCC_ENV::set_family_expert(nullptr);
    FITCC_ENV::set_fitcc_device_factory_fn(nullptr);
    return result;
}

// The parameter says whether physical synthesis fails; both runs must clean up equally.
class FsacFit : public ::testing::TestWithParam<bool>
{
};

TEST_P(FsacFit, LeavesNothingBehind)
{
    const bool fails = GetParam();
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
    netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad");
    netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
    FSYN_EXPERT_INTERFACE fsyn;
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14)).set_fsyn_expert(&fsyn);
    builder.install();
    // Taken after the environment is installed, so the objects of the test setup are part of the
    // baseline and only what the fit leaves behind makes a difference.
    const auto before = fmain_test_live_objects();
    fmain_test_script_results("FSYN_EXPERT_INTERFACE", "is_physical_synthesis_needed", {1});
    fmain_test_script_results("FSYN_EXPERT_INTERFACE", "do_physical_synthesis", {fails ? 0 : 1});
    // Plays the driver's part: slot 1, then a swap of the delay chain utility, then slot 5, then
    // the loss of the VPR facade. The two middle events test that run_fit() copes with objects
    // changing under it.
    fitcc_test_set_invoke_script(
        {{FITCC_TEST_INVOKE_STEP::SLOT, 1}, {FITCC_TEST_INVOKE_STEP::REPLACE_DELAY_CHAIN_UTIL},
         {FITCC_TEST_INVOKE_STEP::SLOT, 5}, {FITCC_TEST_INVOKE_STEP::DROP_VPR_FACADE}});

    // The failure has to reach the caller, and the checks below hold for either result.
    EXPECT_EQ(run_fit(nullptr), !fails);
    EXPECT_EQ(fmain_test_live_objects(), before);
    EXPECT_EQ(FMAIN_ENV::get_fmain_gnd_lcell_manager(), nullptr);
    EXPECT_EQ(FMAIN_ENV::get_ram_enable_conversion_util(), nullptr);
    EXPECT_EQ(FITCC_PLACEMENT_DIRECTOR::get_director(), nullptr);
    EXPECT_EQ(FIOMGR_IO_MANAGER::get_manager(), nullptr);
    EXPECT_EQ(FSAC_COMPOSITE_IO_MGR::s_mgr, nullptr);
    // The unused ground cell left the design with its manager.
    EXPECT_EQ(netlist.get_netlist()->get_atom_node(2), nullptr);
    fitcc_test_set_invoke_script({});
    fmain_test_reset();
}

INSTANTIATE_TEST_SUITE_P(Results, FsacFit, ::testing::Values(false, true));

}  // namespace
