#include "fhulm_dummy_block.h"

#include "bpm_boundary_port_manager.h"
#include "cdb_atom_netlist.h"
#include "cut_util.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "pellory_internal_error.h"

namespace {

constexpr DB_OUTPUT_PORT_TYPE GND_LCELL_COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);

}  // namespace

CDB_ATOM_OTERM* fhulm_insert_grounded_dummy(FITCC_ENV* env, CDB_ATOM_NODE* dummy)
{
    FHULM_ASSERT(dummy != NULL);
    env->get_design()->insert_atom(dummy, false);
    if (BPM_BOUNDARY_PORT_MANAGER* ports = CUT_UTIL::get_boundary_port_manager(false))
        ports->add_atom(dummy->get_id());

    FMAIN_GND_LCELL_MANAGER_INTERFACE* gnd_manager = FMAIN_ENV::get_fmain_gnd_lcell_manager();
    FHULM_ASSERT(gnd_manager != NULL);
    CDB_ATOM_NODE* lcell = gnd_manager->get_gnd_lcell(dummy->get_id());
    if (lcell == nullptr) {
        gnd_manager->find_or_create_gnd_lcell();
        lcell = gnd_manager->get_gnd_lcell(dummy->get_id());
    }
    FHULM_ASSERT(lcell != NULL);
    CDB_ATOM_OTERM* lcell_combout = lcell->get_output_term_by_type(GND_LCELL_COMBOUT);
    FHULM_ASSERT(lcell_combout != NULL);
    return lcell_combout;
}
