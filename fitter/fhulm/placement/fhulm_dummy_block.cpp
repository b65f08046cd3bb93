/*
 * Builds placeholder atoms and ties them to ground in two steps that share no state except the
 * atom itself. The first function names and fills in an atom and hands it back outside the
 * netlist; the second puts it into the design and returns the ground output. The caller connects
 * that output to the atom's inputs, since nothing here does so.
 */
#include "fhulm_dummy_block.h"

#include <cstdint>
#include <memory>

#include "bpm_boundary_port_manager.h"
#include "cdb_atom_netlist.h"
#include "cut_util.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "pellory_internal_error.h"

namespace {

constexpr DB_OUTPUT_PORT_TYPE GND_LCELL_COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr std::uint32_t NAME_FLAG_SYNTHESIZED = 0x4000;
constexpr std::uint32_t NAME_FLAG_AUTO_INSERTED = 0x2000000;

}  // namespace

CDB_ATOM_NODE* fhulm_create_dummy_atom(FITCC_ENV* env, CDB_ATOM_TYPE type, const char* leaf)
{
    CDB_CHIP_DB_ENTRY* chip = env->get_chip_db_entry();
    FHULM_ASSERT(chip != NULL);
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    FHULM_ASSERT(netlist != NULL);
    CMP_FACADE* facade = env->get_cmp();
    // The null facade is tolerated here so that it reaches the assertions as a null name space
    // instead of being dereferenced.
    const HDB_NAME_SPACE* cap_inst = facade != nullptr ? facade->get_name_space() : nullptr;
    FHULM_ASSERT(cap_inst != NULL);
    FHULM_ASSERT(facade != NULL);

    const std::unique_ptr<HDB_INSTANCE_NAME> name(
        HDB_INSTANCE_NAME::create_name(cap_inst->get_root(), cap_inst->get_source_components(), leaf));
    FHULM_ASSERT(name != NULL);
    name->get_name_flags().set_flag(NAME_FLAG_SYNTHESIZED);
    name->get_name_flags().set_flag(NAME_FLAG_AUTO_INSERTED);

    CDB_ATOM_NODE* atom = CDB_ATOM_FACTORY::create_node(type, false);
    FHULM_ASSERT(atom != NULL);
    auto first = netlist->begin_node_list();
    const CDB_ATOM_NODE* first_atom = first != netlist->end_node_list() ? *first : nullptr;
    // The netlist does not hold the new atom yet, so it is deleted here before the error is
    // raised. The netlist must already contain an atom, because the hierarchy root is taken from
    // its first one.
    if (first_atom == nullptr) {
        delete atom;
        FHULM_INTERNAL_ERROR("first_atom != NULL");
    }
    atom->create_atom_info();
    atom->set_hierarchy(first_atom->get_hierarchy().get_root());
    atom->set_instance_name(*name);
    atom->set_chip_db_entry(chip);
    return atom;
}

CDB_ATOM_OTERM* fhulm_insert_grounded_dummy(FITCC_ENV* env, CDB_ATOM_NODE* dummy)
{
    FHULM_ASSERT(dummy != NULL);
    env->get_design()->insert_atom(dummy, false);
    if (BPM_BOUNDARY_PORT_MANAGER* ports = CUT_UTIL::get_boundary_port_manager(false))
        ports->add_atom(dummy->get_id());

    FMAIN_GND_LCELL_MANAGER_INTERFACE* gnd_manager = FMAIN_ENV::get_fmain_gnd_lcell_manager();
    FHULM_ASSERT(gnd_manager != NULL);
    CDB_ATOM_NODE* lcell = gnd_manager->get_gnd_lcell(dummy->get_id());
    // The ground cell is looked up by the dummy's id, so this must follow the insertion. After a
    // creation the lookup is repeated, which also checks that the cell found serves this dummy.
    if (lcell == nullptr) {
        gnd_manager->find_or_create_gnd_lcell();
        lcell = gnd_manager->get_gnd_lcell(dummy->get_id());
    }
    FHULM_ASSERT(lcell != NULL);
    CDB_ATOM_OTERM* lcell_combout = lcell->get_output_term_by_type(GND_LCELL_COMBOUT);
    FHULM_ASSERT(lcell_combout != NULL);
    return lcell_combout;
}
