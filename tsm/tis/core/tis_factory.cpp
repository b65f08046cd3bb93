#include "tis_factory.h"

#include <string>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_common.h"
#include "tis_db_manager.h"
#include "tis_family_classes.h"
#include "tis_is_routed_on_device.h"
#include "tis_lent_tree.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_stored_values.h"
#include "tis_tables.h"

namespace
{
enum TIS_FAMILY_GROUP
{
    TIS_GROUP_A = 0,
    TIS_GROUP_B = 1,
    TIS_GROUP_C = 2,
    TIS_GROUP_NONE = 3
};

TIS_FAMILY_GROUP group_of(DEV_FAMILY_ENUM family)
{
    switch (static_cast<int>(family))
    {
    case 14: case 15: case 17: case 47: case 53: case 61:
        return TIS_GROUP_A;
    case 7: case 45: case 54: case 55:
        return TIS_GROUP_B;
    case 8: case 9: case 12: case 18: case 51:
        return TIS_GROUP_C;
    default:
        return TIS_GROUP_NONE;
    }
}

const char* const UNSUPPORTED_FAMILY = "Unknown/Unsupported device family specified for TIS_FACTORY";
const char* const UNSUPPORTED_ATOM_CALC = "Unknown/Unsupported device family specified for TIS_FACTORY (ATOM_CALC)";
const char* const UNSUPPORTED_PLL_INFO = "PLL info is Unknown/Unsupported for current device family";

bool supported_or_trace(DEV_FAMILY_ENUM family, const char* text)
{
    if (group_of(family) != TIS_GROUP_NONE)
        return true;
    tis_debug_printf("%s", text);
    return false;
}

// Only a value of its enumeration is translated: the translator stops on any other.
std::string family_name(DEV_FAMILY_ENUM family)
{
    const char* name = dstr_is_valid_dev_family_enum(family) ? dstr_get_user_string(family) : nullptr;
    return name != nullptr ? name : std::to_string(static_cast<int>(family));
}

// True, with one error posted, when the design of the chip entry (its atom netlist) is of another
// device family than the factory's: the family's classes would read the design's atoms and
// routing with another family's timing models.  A chip entry without a netlist has nothing to
// compare.
bool refuses_design_of_other_family(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip)
{
    const CDB_ATOM_NETLIST* netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    if (netlist == nullptr || netlist->get_device_family() == family)
        return false;
    tis_post_msg(tis_create_design_of_other_family_msg(family_name(family), family_name(netlist->get_device_family())));
    return true;
}

// For a creation that an unsupported family answers with null and its debug line, whatever the
// design: refuses only a design of another family than a supported factory's.
bool makes_nothing_for_design(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip)
{
    return group_of(family) != TIS_GROUP_NONE && refuses_design_of_other_family(family, chip);
}

// The calculators of groups A and B take the PLL delay chain settings from the store of timing
// model 2 (fastest_slow) when it is in memory, and that model takes them from the store of model 0
// (slow) when the two share a speed grade: the settings are then the slow model's, so a
// calculator made without that store could not give the same answers.  Refused with an error
// naming the model asked for, where a PLL util of model 2 could not be made: also while the slow
// store is there but has no timing root yet (made, not prepared or computed).
bool slow_store_needed_but_absent(TIS_DB_MANAGER* db, dat_timing_models model)
{
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const dat_timing_models fastest_slow = static_cast<dat_timing_models>(2);
    const TIS_MANAGER_IMPL* slow_store = db->get_tis_manager_impl(slow);
    if (db->get_tis_manager_impl(fastest_slow) == nullptr ||
        (slow_store != nullptr && slow_store->get_dtm_persistent_root_node() != nullptr) ||
        DMGR_UTILITY::get_speed_enum_for_model(fastest_slow) != DMGR_UTILITY::get_speed_enum_for_model(slow))
        return false;
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    const int index = static_cast<int>(model);
    const std::string name = index >= 0 && index < 4 ? names[index] : std::to_string(index);
    // A slow store made but not prepared yet has no timing root to take them from.
    tis_post_msg(slow_store == nullptr ? tis_create_slow_store_needed_msg(name)
                                       : tis_create_slow_store_without_root_msg(name));
    return true;
}

// The calculators of groups A and B read a second tree when the store of timing model 2 is in
// memory: that of the store their model-2 PLL util takes (slow's when the two models share a speed
// grade).  Refused, as the calculator's own store, when that tree was deleted since it was lent.
bool refuses_released_settings_tree(TIS_DB_MANAGER* db, const TIS_MANAGER_IMPL* own)
{
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const dat_timing_models fastest_slow = static_cast<dat_timing_models>(2);
    if (db->get_tis_manager_impl(fastest_slow) == nullptr)
        return false;
    const dat_timing_models chosen =
        DMGR_UTILITY::get_speed_enum_for_model(fastest_slow) == DMGR_UTILITY::get_speed_enum_for_model(slow)
            ? slow
            : fastest_slow;
    const TIS_MANAGER_IMPL* settings = db->get_tis_manager_impl(chosen);
    return settings != own && tis_refuses_released_tree(settings);
}

std::string corner_name(DEV_TIMING_MODEL_ENUM corner)
{
    const char* name = dstr_is_valid_dev_timing_model_enum(corner) ? dstr_get_debug_string(corner) : nullptr;
    return name != nullptr ? name : std::to_string(static_cast<int>(corner));
}
}  // namespace

// --- Support queries ----------------------------------------------------------------------------

bool TIS_FACTORY::is_tis_device_supported() const
{
    return supported_or_trace(m_family, UNSUPPORTED_FAMILY);
}

bool TIS_FACTORY::is_family_info_manager_supported(CDB_CHIP_DB_ENTRY*) const
{
    return supported_or_trace(m_family, UNSUPPORTED_FAMILY);
}

bool TIS_FACTORY::is_atom_calc_supported() const
{
    return supported_or_trace(m_family, UNSUPPORTED_ATOM_CALC);
}

bool TIS_FACTORY::is_pll_info_supported() const
{
    return supported_or_trace(m_family, UNSUPPORTED_PLL_INFO);
}

bool TIS_FACTORY::is_util_supported(DEV_ELEMENT_ENUM element) const
{
    bool supported = true;
    TIS_UTIL* util = internal_create_util(element, false, &supported);
    if (util != nullptr)
        TIS_INTERNAL_ERROR("An attempt to check a support famliy incorrectly created a UTIL.");
    return supported;
}

// --- Utils --------------------------------------------------------------------------------------

TIS_UTIL* TIS_FACTORY::create_util(DEV_ELEMENT_ENUM element) const
{
    bool supported = true;
    return internal_create_util(element, true, &supported);
}

TIS_UTIL* TIS_FACTORY::internal_create_util(DEV_ELEMENT_ENUM element, bool create, bool* supported) const
{
    *supported = true;
    const TIS_FAMILY_GROUP group = group_of(m_family);
    if (group == TIS_GROUP_NONE)
    {
        tis_debug_printf("%s", UNSUPPORTED_FAMILY);
        *supported = false;
        return nullptr;
    }
    for (int i = 0; i < TIS_FACTORY_UTIL_ROW_COUNT; ++i)
    {
        const TIS_FACTORY_UTIL_ROW& row = TIS_FACTORY_UTIL_ROWS[i];
        if (row.m_element != static_cast<int>(element) || row.m_create[group] == nullptr)
            continue;
        return create ? row.m_create[group]() : nullptr;
    }
    tis_debug_printf("%s", group == TIS_GROUP_A ? "Unknown/Unsupported device element specified for Kimberlow."
                                                : "Unknown/Unsupported device element specified for Gorse.");
    *supported = false;
    return nullptr;
}

// --- Devices, PLL information, information managers ---------------------------------------------

TIS_DEVICE* TIS_FACTORY::create_tis_device(short size) const
{
    bool supported = true;
    return internal_create_tis_device(size, true, &supported);
}

TIS_DEVICE* TIS_FACTORY::internal_create_tis_device(short size, bool create, bool* supported) const
{
    *supported = true;
    switch (group_of(m_family))
    {
    case TIS_GROUP_A:
        return create ? tis_create_zeroed<TIS_HULM_DEVICE>(size) : nullptr;
    case TIS_GROUP_B:
        return create ? tis_create_zeroed<TIS_GORSE_DEVICE>(size) : nullptr;
    case TIS_GROUP_C:
        return create ? tis_create_zeroed<TIS_WOLMERKV_DEVICE>(size) : nullptr;
    default:
        tis_debug_printf("%s", UNSUPPORTED_FAMILY);
        *supported = false;
        return nullptr;
    }
}

TIS_PLL_INFO* TIS_FACTORY::create_pll_info(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) const
{
    bool supported = true;
    return internal_create_pll_info(true, &supported, node, manager);
}

TIS_PLL_INFO* TIS_FACTORY::internal_create_pll_info(bool create, bool* supported, const DTM_NODE* node,
                                                    TIS_MANAGER_IMPL* manager) const
{
    *supported = true;
    switch (group_of(m_family))
    {
    case TIS_GROUP_A:
        return create ? tis_create_zeroed<TIS_HULM_PLL_INFO>(node, manager) : nullptr;
    case TIS_GROUP_B:
        return create ? tis_create_zeroed<TIS_GORSE_PLL_INFO>(node, manager) : nullptr;
    case TIS_GROUP_C:
        return create ? tis_create_zeroed<TIS_WOLMERKV_PLL_INFO>(node, manager) : nullptr;
    default:
        tis_debug_printf("%s", UNSUPPORTED_PLL_INFO);
        *supported = false;
        return nullptr;
    }
}

TIS_FAMILY_INFO_MANAGER* TIS_FACTORY::create_family_info_manager(CDB_CHIP_DB_ENTRY* chip,
                                                                 dat_timing_models model) const
{
    if (makes_nothing_for_design(m_family, chip))
        return nullptr;
    bool supported = true;
    TIS_FAMILY_INFO_MANAGER* manager = internal_create_family_info_manager(true, &supported, chip, model);
    if (manager != nullptr && !tis_is_routed_on_device(chip))
    {
        delete_family_info_manager(manager);
        return nullptr;
    }
    return manager;
}

TIS_FAMILY_INFO_MANAGER* TIS_FACTORY::internal_create_family_info_manager(bool create, bool* supported,
                                                                          CDB_CHIP_DB_ENTRY* chip,
                                                                          dat_timing_models model) const
{
    *supported = true;
    switch (group_of(m_family))
    {
    case TIS_GROUP_A:
        return create ? tis_create_zeroed<TIS_HULM_INFO_MANAGER>(m_family, chip, model, true) : nullptr;
    case TIS_GROUP_B:
        if (!create)
            return nullptr;
        if (static_cast<int>(m_family) == 55)
            return tis_create_zeroed<TIS_GORSE_INFO_MANAGER>(m_family, chip, model, true);
        return tis_create_zeroed<TIS_GGX_INFO_MANAGER>(m_family, chip, model, true);
    case TIS_GROUP_C:
        return create ? tis_create_zeroed<TIS_WOLMERKV_INFO_MANAGER>(m_family, chip, model, true, true) : nullptr;
    default:
        tis_debug_printf("%s", UNSUPPORTED_FAMILY);
        *supported = false;
        return nullptr;
    }
}

void TIS_FACTORY::delete_family_info_manager(TIS_FAMILY_INFO_MANAGER* manager) const
{
    delete manager;
}

// --- Routing-delay interfaces -------------------------------------------------------------------

TIS_ADVANCED_SPICE_RC_INTERFACE* TIS_FACTORY::create_tis_advanced_spice_rc_interface(
    bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model,
    TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics, bool skip_parasitics,
    TIS_FAMILY_INFO_MANAGER* info_manager) const
{
    if (refuses_design_of_other_family(m_family, chip))
        return nullptr;
    // The engine reads the store's timing-model tree.
    if (manager != nullptr && tis_refuses_released_tree(manager->get_tis_manager_impl()))
        return nullptr;
    TIS_ADVANCED_SPICE_RC_INTERFACE* engine = internal_create_tis_advanced_spice_rc_interface(
        parasitic_data, chip, parasitics, model, manager, show_progress, facade, collect_parasitics, skip_parasitics,
        info_manager);
    // An engine that made its own information manager and had it refused has nothing to run on.
    if (engine->get_spice_rc()->get_info_manager() == nullptr)
    {
        delete engine;
        return nullptr;
    }
    return engine;
}

TIS_ADVANCED_SPICE_RC_INTERFACE* TIS_FACTORY::internal_create_tis_advanced_spice_rc_interface(
    bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model,
    TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics, bool skip_parasitics,
    TIS_FAMILY_INFO_MANAGER* info_manager) const
{
    switch (group_of(m_family))
    {
    case TIS_GROUP_B:
        if (static_cast<int>(m_family) == 45)
            return tis_create_zeroed<TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE>(
                m_family, parasitic_data, chip, parasitics, model, manager, show_progress, facade, collect_parasitics,
                skip_parasitics);
        return tis_create_zeroed<TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE>(m_family, parasitic_data, chip, parasitics,
                                                                       model, manager, show_progress, facade,
                                                                       collect_parasitics, skip_parasitics);
    case TIS_GROUP_C:
        return tis_create_zeroed<TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE>(m_family, parasitic_data, chip, parasitics,
                                                                          model, manager, show_progress, facade,
                                                                          collect_parasitics, skip_parasitics,
                                                                          info_manager);
    default:
        return tis_create_zeroed<TIS_ADVANCED_SPICE_RC_INTERFACE>(m_family, parasitic_data, chip, parasitics, model,
                                                                  manager, show_progress, facade, collect_parasitics,
                                                                  skip_parasitics);
    }
}

// --- Atom calculators ---------------------------------------------------------------------------

TIS_ATOM_CALCULATOR* TIS_FACTORY::create_atom_calc(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                                   CDB_CHIP_DB_ENTRY* chip, bool flag) const
{
    if (makes_nothing_for_design(m_family, chip))
        return nullptr;
    // A corner that names no store has no store to compute, nor simulation results of its I/O.
    if (group_of(m_family) != TIS_GROUP_NONE && !tis_is_timing_corner(corner))
    {
        tis_post_msg(tis_create_timing_corner_refused_msg(static_cast<int>(corner), "create_atom_calc"));
        return nullptr;
    }
    bool supported = true;
    return internal_create_atom_calc(model, corner, chip, flag, true, &supported);
}

TIS_ATOM_CALCULATOR* TIS_FACTORY::internal_create_atom_calc(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                                            CDB_CHIP_DB_ENTRY* chip, bool flag, bool create,
                                                            bool* supported) const
{
    *supported = true;
    // The store comes first, whatever the family: the caller must have created or saved it.
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(nullptr);
    const TIS_FAMILY_GROUP group = group_of(m_family);
    const bool takes_slow_settings = create && (group == TIS_GROUP_A || group == TIS_GROUP_B);
    const TIS_MANAGER* held = db->get_tis_manager(model);
    // Told before the store is loaded: a store made but not prepared has no corner, which the
    // load would take for another corner's store.
    if (takes_slow_settings && held != nullptr && !dstr_is_valid_dev_timing_model_enum(held->get_timing_corner()) &&
        slow_store_needed_but_absent(db, model))
        return nullptr;
    const DEV_TIMING_MODEL_ENUM held_corner = held != nullptr ? held->get_timing_corner() : corner;
    db->load_tis_manager(model, corner);
    TIS_MANAGER_IMPL* manager = db->get_tis_manager_impl(model);
    if (manager == nullptr && held != nullptr && held_corner != corner)
    {
        // The load put away the store of the other corner: say which one the caller had.
        const std::string text = "No timing store of the model for corner " + corner_name(corner) +
                                 " exists in memory or on disk: the store in memory was of corner " +
                                 corner_name(held_corner);
        TIS_INTERNAL_ERROR(text.c_str());
    }
    if (manager == nullptr)
        TIS_INTERNAL_ERROR("No timing store of the model exists in memory or on disk");
    DTM_NODE* persistent_dtm_node = manager->get_dtm_persistent_root_node();
    if (persistent_dtm_node == nullptr)
        TIS_INTERNAL_ERROR("persistent_dtm_node!=0");
    // Before the calculator reads a node: the trees of the store, and of the store whose PLL delay
    // chain settings it takes, must still be loaded.
    if (create && group != TIS_GROUP_NONE &&
        (tis_refuses_released_tree(manager) || (takes_slow_settings && refuses_released_settings_tree(db, manager))))
        return nullptr;

    if (takes_slow_settings && slow_store_needed_but_absent(db, model))
        return nullptr;
    // The calculator writes the store's cell delays for the design open now.
    if (create && group != TIS_GROUP_NONE)
        manager->note_computed();
    switch (group)
    {
    case TIS_GROUP_A:
        return create ? tis_create_zeroed<TIS_HULM_ATOM_CALCULATOR>(persistent_dtm_node, manager, flag) : nullptr;
    case TIS_GROUP_B:
        return create ? tis_create_zeroed<TIS_GORSE_ATOM_CALCULATOR>(persistent_dtm_node, manager, chip, flag)
                      : nullptr;
    case TIS_GROUP_C:
        return create ? tis_create_zeroed<TIS_WOLMERKV_ATOM_CALCULATOR>(persistent_dtm_node, manager, chip, flag)
                      : nullptr;
    default:
        tis_debug_printf("%s", UNSUPPORTED_ATOM_CALC);
        *supported = false;
        return nullptr;
    }
}
