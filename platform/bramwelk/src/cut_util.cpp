/*
 * Looks up facts about the chip of the current revision: its operating conditions and whether it
 * is one of the larger on-chip-flash dies. Both start at current_chip_entry, which follows the
 * chain from the name manager to the chip entry and gives null at the first missing link; the
 * callers then answer false. The boundary port manager is handed out separately, and is made only
 * on request.
 */
#include "cut_util.h"

#include "bpm_boundary_port_manager.h"
#include "dev_part_manager.h"
#include "dstr_translator_auto.h"

#include <cstring>

namespace
{

const CDB_CHIP_DB_ENTRY* current_chip_entry()
{
    const HDB_NAME_MGR* names = hdb_get_current_name_mgr();
    const CDB_CMP_ENTRY* cmp = names != nullptr ? names->get_cmp_entry() : nullptr;
    const CDB_DB_ENTRIES* entries = cmp != nullptr ? cmp->get_db_entries() : nullptr;
    return entries != nullptr ? entries->get_chip_db_entry() : nullptr;
}

// The dies of the on-chip-flash family are named "QX" and their size in thousands of logic
// elements ("QX16_NON_VR_ANALOG"); 16 and up are the larger dies, with more I/O banks.
constexpr int QUILLSTOKE_BIGGER_DIE_SIZE = 16;

}  // namespace

BPM_BOUNDARY_PORT_MANAGER* CUT_UTIL::get_boundary_port_manager(bool create)
{
    return create ? BPM_BOUNDARY_PORT_MANAGER::create_instance() : BPM_BOUNDARY_PORT_MANAGER::get_instance();
}

bool CUT_OPERATING_CONDITIONS::read_operating_conditions_from_chip_entry()
{
    const CDB_CHIP_DB_ENTRY* chip = current_chip_entry();
    // Checked before the first assignment, so a failed read leaves the earlier values as they
    // were.
    if (m_facade == nullptr || chip == nullptr)
        return false;
    m_min_temperature = chip->get_min_junction_temperature();
    m_max_temperature = chip->get_max_junction_temperature();
    m_core_voltage = chip->get_nominal_core_voltage();
    return true;
}

bool CUT_DEVICE_INFORMATION_UTIL::is_quillstoke_bigger_device()
{
    const CDB_CHIP_DB_ENTRY* chip = current_chip_entry();
    if (chip == nullptr)
        return false;
    DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(chip->get_part_enum_for_timing());
    if (DEV_PART_MANAGER::get_family_of(die) != DEV_FAMILY_QUILLSTOKE)
        return false;
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(die);
    // A die that has a base device is judged by the base's name; without one it keeps its own.
    if (base != DEV_DEVICE_INVALID)
        die = base;
    const char* name = DSTR_TRANSLATOR::get_instance()->get_debug_string(die);
    if (name == nullptr || std::strncmp(name, "QX", 2) != 0)
        return false;
    int size = 0;
    // Stops at the first non-digit or once 16 is reached, so a long number cannot overflow: "QX8_"
    // gives 8, "QX50" gives 5 and then 50.
    for (const char* c = name + 2; *c >= '0' && *c <= '9' && size < QUILLSTOKE_BIGGER_DIE_SIZE; ++c)
        size = size * 10 + (*c - '0');
    return size >= QUILLSTOKE_BIGGER_DIE_SIZE;
}
