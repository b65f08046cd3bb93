#include "fhulm_qx_pci_placement_op.h"

#include <algorithm>

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "fhulm_main_module.h"
#include "fitcc_env.h"
#include "fmain_constraint.h"
#include "pellory_internal_error.h"

namespace {

constexpr unsigned PCI_CONSTRAINT_SOURCE = 0x100000u;
constexpr DEV_PIN_BOOL_DATA_ENUM PIN_BOOL_IS_USER_IO = static_cast<DEV_PIN_BOOL_DATA_ENUM>(0);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN = static_cast<DEV_PAD_BOOL_DATA_ENUM>(55);
constexpr DEV_LOCATION_ENUM PCI_LOCATION_X = static_cast<DEV_LOCATION_ENUM>(13);
constexpr DEV_LOCATION_ENUM PCI_LOCATION_Y = static_cast<DEV_LOCATION_ENUM>(14);
constexpr DEV_LOCATION_ENUM PCI_LOCATION_SUB = static_cast<DEV_LOCATION_ENUM>(15);

}  // namespace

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
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    std::vector<CDB_ATOM_NODE*> pads;
    collect_user_pci_clock_pads(&pads);
    bool result = true;
    if (!pads.empty()) {
        msgr.clear();
        result = place_dual_purpose_clock_pins(pads, &msgr);
        if (result)
            msgr.clear();
    }
    if (!msgr.is_empty())
        msgr.post();
    return result;
}

void FHULM_QX_PCI_PLACEMENT_MANAGER::collect_user_pci_clock_pads(std::vector<CDB_ATOM_NODE*>* pads) const
{
    FHULM_ASSERT(pads != NULL && pads->empty());
    const FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
    const int max_atom_id = design->get_max_atom_id(false);
    for (int atom_id = 0; atom_id <= max_atom_id; ++atom_id) {
        CDB_ATOM_NODE* atom = design->get_cdb_atom_node(atom_id);
        if (atom == nullptr || atom->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
            continue;
        // Pads without the setting were given none; they carry no user delay.
        bool user_delay = false;
        if (cga_current_interface()->get_bool_data(atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, &user_delay) &&
            user_delay)
            pads->push_back(atom);
    }
}

void FHULM_QX_PCI_PLACEMENT_MANAGER::collect_dual_purpose_clock_pin_gids(std::vector<int>* dual_purpose_clock_pin_gids) const
{
    FHULM_ASSERT(dual_purpose_clock_pin_gids->empty());
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    FHULM_ASSERT(device != NULL);
    const DEV_PKG_INFO* pkg_info = device->get_pkg_info();
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    FHULM_ASSERT(pkg_info != NULL && pad_info != NULL);
    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin) {
        if (!pkg_info->is_valid_pin_bool_enum(pin, PIN_BOOL_IS_USER_IO) ||
            !pkg_info->get_pin_bool_data(pin, PIN_BOOL_IS_USER_IO))
            continue;
        const std::vector<int>& pad_ids = pkg_info->get_list_of_pad_ids(pin);
        if (pad_ids.size() != 1)
            continue;
        const int pad_id = pad_ids[0];
        const DEV_PAD* pad = pad_info->get_pad(pad_id);
        FHULM_ASSERT(pad != NULL);
        FHULM_ASSERT(pad->get_id() == pad_id);
        FHULM_ASSERT(((pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED)) && (pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED))));
        if (!pad->is_valid_bool_enum(PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN) ||
            !pad->get_bool_data(PAD_BOOL_HAS_PCI_CLOCK_DELAY_CHAIN))
            continue;
        const int gid = pad->get_int_data(DEV_PAD_INT_GLOBAL_ID);
        if (std::find(dual_purpose_clock_pin_gids->begin(), dual_purpose_clock_pin_gids->end(), gid) !=
            dual_purpose_clock_pin_gids->end())
            continue;
        fhulm_debug_print("     DUAL_PURPOSE_CLOCK_PIN: %s", pkg_info->get_pin_string_data(pin, DEV_PIN_STRING_NAME).c_str());
        dual_purpose_clock_pin_gids->push_back(gid);
    }
    fhulm_debug_print("Available locations: %d", static_cast<int>(dual_purpose_clock_pin_gids->size()));
}

FMAIN_LOCATION_CONSTRAINT FHULM_QX_PCI_PLACEMENT_MANAGER::make_gid_location_constraint(int global_id) const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    const DYGR_DIE_INFO* die_info = die != nullptr ? die->get_dygr_die_info() : nullptr;
    FHULM_ASSERT(die_info != NULL);
    FHULM_ASSERT(die_info->is_global_id_enabled(global_id));
    DEV_LOCATION location;
    if (global_id < 0 || !die->get_location(static_cast<unsigned>(global_id), location))
        FHULM_INTERNAL_ERROR("die_info->get_location(global_id, location)");
    return FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(location.get_data(PCI_LOCATION_X),
                                                             location.get_data(PCI_LOCATION_Y),
                                                             location.get_data(PCI_LOCATION_SUB)),
                                     FMAIN_CONSTRAINT_SOURCE(PCI_CONSTRAINT_SOURCE));
}

std::string FHULM_QX_PCI_PLACEMENT_MANAGER::get_gid_location_string(int global_id) const
{
    return make_gid_location_constraint(global_id).get_descriptive_location_string();
}

bool FHULM_QX_PCI_PLACEMENT_MANAGER::place_dual_purpose_clock_pins(const std::vector<CDB_ATOM_NODE*>& pads,
                                                                  FITCC_MSGR* msgr) const
{
    std::vector<int> locations;
    collect_dual_purpose_clock_pin_gids(&locations);
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    FHULM_ASSERT(director != 0);
    const FMAIN_CONSTRAINT_SOURCE source(PCI_CONSTRAINT_SOURCE);
    for (CDB_ATOM_NODE* pad : pads) {
        const CDB_ATOM_OTERM* oterm = pad->get_preferred_oterm();
        const std::string path = oterm != nullptr ? oterm->get_string_hpath() : pad->get_string_hpath();
        bool placed = false;
        for (const int gid : locations) {
            const FMAIN_LOCATION_CONSTRAINT constraint = make_gid_location_constraint(gid);
            const std::string text = constraint.get_descriptive_location_string();
            FITCC_FAIL_REASON_ENUM fail_reason = FITCC_FAIL_REASON_NONE;
            if (director->may_add_location_constraint(pad->get_id(), &constraint, &source, &fail_reason, msgr)) {
                fhulm_debug_print("SUCCESS   DUAL PURPOSE CLOCK PIN: %s placed at Pin location: %s", path.c_str(),
                                  text.c_str());
                if (!director->add_location_constraint(pad->get_id(), &constraint, &source, nullptr, msgr))
                    FHULM_INTERNAL_ERROR("placement_director->add_location_constraint(pad_id, &constraint, &source, NULL, msgr)");
                placed = true;
                break;
            }
            fhulm_debug_print("FAILURE   DUAL PURPOSE CLOCK PIN: %s placed at Pin location: %s", path.c_str(),
                              text.c_str());
        }
        if (!placed)
            return false;
    }
    return true;
}
