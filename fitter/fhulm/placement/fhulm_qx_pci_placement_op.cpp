#include "fhulm_qx_pci_placement_op.h"

#include "pellory_internal_error.h"

FHULM_QX_PCI_PLACEMENT_MANAGER* FHULM_QX_PCI_PLACEMENT_MANAGER::get_or_create_manager()
{
    // Kept for the life of the plug-in; it holds nothing of a compile.
    static FHULM_QX_PCI_PLACEMENT_MANAGER* manager = new FHULM_QX_PCI_PLACEMENT_MANAGER();
    return manager;
}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::is_legal_location(int, const FMAIN_LOCATION_CONSTRAINT*, FITCC_FAIL_REASON_ENUM*,
                                                       FITCC_MSGR*)
{
    return true;
}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::is_legal_new_atom(int, FITCC_FAIL_REASON_ENUM*, FITCC_MSGR*) { return true; }

bool FHULM_QX_PCI_PLACEMENT_MANAGER::are_refreshed_constraints_legal(FITCC_MSGR*) { return true; }

void FHULM_QX_PCI_PLACEMENT_MANAGER::location_constraint_added(int, const FMAIN_LOCATION_CONSTRAINT*) {}

void FHULM_QX_PCI_PLACEMENT_MANAGER::snapshot_restored() {}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::may_apply_constraints_permanently() { return true; }

bool FHULM_QX_PCI_PLACEMENT_MANAGER::check_pci_clock_delay_assignments()
{
    FHULM_INTERNAL_ERROR("not available: FHULM_QX_PCI_PLACEMENT_MANAGER::check_pci_clock_delay_assignments");
    return false;
}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::placement_op()
{
    FHULM_INTERNAL_ERROR("not available: FHULM_QX_PCI_PLACEMENT_MANAGER::placement_op");
    return false;
}
