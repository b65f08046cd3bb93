#include "cut_util.h"

#include "bpm_boundary_port_manager.h"
#include "suite_internal_error.h"

BPM_BOUNDARY_PORT_MANAGER* CUT_UTIL::get_boundary_port_manager(bool create)
{
    return create ? BPM_BOUNDARY_PORT_MANAGER::create_instance() : BPM_BOUNDARY_PORT_MANAGER::get_instance();
}

bool CUT_OPERATING_CONDITIONS::read_operating_conditions_from_chip_entry()
{
    const HDB_NAME_MGR* names = hdb_get_current_name_mgr();
    const CDB_CMP_ENTRY* cmp = names != nullptr ? names->get_cmp_entry() : nullptr;
    const CDB_DB_ENTRIES* entries = cmp != nullptr ? cmp->get_db_entries() : nullptr;
    const CDB_CHIP_DB_ENTRY* chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    if (m_facade == nullptr || chip == nullptr)
        return false;
    m_min_temperature = chip->get_min_junction_temperature();
    m_max_temperature = chip->get_max_junction_temperature();
    m_core_voltage = chip->get_nominal_core_voltage();
    return true;
}

bool CUT_DEVICE_INFORMATION_UTIL::is_quillstoke_bigger_device()
{
    SUITE_INTERNAL_ERROR("BRAMWELK", "not available: CUT_DEVICE_INFORMATION_UTIL::is_quillstoke_bigger_device");
    return false;
}
