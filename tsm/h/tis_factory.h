// The family factory: the one place that turns a device family into the family's timing
// classes (utils, device, atom calculator, PLL information, routing-delay interface and
// family information manager) and answers which of them a family supports.
//
// Fifteen families are served, in three groups with one set of classes each: group A
// (14, 15, 17, 47, 53, 61), group B (7, 45, 54, 55) and group C (8, 9, 12, 18, 51).  Any other
// family is unsupported: its queries answer false and its creations null, each with one line on
// the debug channel; that is no error, the caller decides.  The routing-delay interface is the
// exception: every family gets one, unsupported families the base interface.
//
// The objects made for a design (atom calculator, routing-delay interface, family information
// manager) refuse a chip entry whose atom netlist is of another device family than the factory's:
// null, with one error naming both families (a family outside the enumeration by its number).
// An unsupported factory's atom calculator and information manager are null with their debug
// line whatever the design; its interface is refused so.
//
// Everything created is allocated zero-filled before its constructor runs, belongs to the caller
// and is deleted through its virtual destructor.  The factory itself holds only the family, is
// copied by value and keeps no objects.
//
// Threads: a factory holds no shared state; create_atom_calc uses the store database, which
// belongs to one thread at a time.
#pragma once

#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class TIS_ADVANCED_PARASITIC_DATA;
class TIS_ADVANCED_SPICE_RC_INTERFACE;
class TIS_ATOM_CALCULATOR;
class TIS_DEVICE;
class TIS_FAMILY_INFO_MANAGER;
class TIS_MANAGER;
class TIS_MANAGER_IMPL;
class TIS_PLL_INFO;
class TIS_UTIL;

class OMBREL_EXPORT TIS_FACTORY
{
public:
    explicit TIS_FACTORY(DEV_FAMILY_ENUM family) : m_family(family) {}
    TIS_FACTORY(const TIS_FACTORY&) = default;
    TIS_FACTORY& operator=(const TIS_FACTORY&) = default;
    ~TIS_FACTORY() = default;

    DEV_FAMILY_ENUM get_family() const { return m_family; }

    // --- Support queries (nothing is created) ----------------------------------------------
    bool is_tis_device_supported() const;
    // The chip entry is not read.
    bool is_family_info_manager_supported(CDB_CHIP_DB_ENTRY* chip) const;
    bool is_atom_calc_supported() const;
    bool is_pll_info_supported() const;
    bool is_util_supported(DEV_ELEMENT_ENUM element) const;

    // --- Creation ---------------------------------------------------------------------------
    // A blank util of the family's class for the element kind (index -1, no node, no
    // manager, key 0), or null.
    TIS_UTIL* create_util(DEV_ELEMENT_ENUM element) const;
    // The family's device, reserving room for `size` utils per util vector; or null.
    TIS_DEVICE* create_tis_device(short size) const;
    // Loads the store of (model, corner) from the store database first, whatever the family,
    // then builds the family's calculator on the store's root timing node; null for an
    // unsupported family, and for a design of another family (before the store is loaded).  A
    // store that cannot be had, or one without root node, is a fatal internal error: the caller
    // must have created or saved it (its text names the corner of a store of another corner that
    // was in memory).  Null, with an error (337028), when the timing-model tree that set_dat_run
    // lent the store (or the store whose PLL delay chain settings the calculator takes) was deleted
    // by the device manager since: no node of it is read.
    TIS_ATOM_CALCULATOR* create_atom_calc(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                          CDB_CHIP_DB_ENTRY* chip, bool flag) const;
    TIS_PLL_INFO* create_pll_info(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) const;
    // Never null for lack of support; null for a design of another family.  The family
    // information manager reaches only the group-C interface; an interface that makes its own
    // refuses the chip entry as create_family_info_manager does, and then the answer is null.
    // Null, with an error (337028), for a store whose lent timing-model tree was deleted since.
    TIS_ADVANCED_SPICE_RC_INTERFACE* create_tis_advanced_spice_rc_interface(
        bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics,
        dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade,
        bool collect_parasitics, bool skip_parasitics, TIS_FAMILY_INFO_MANAGER* info_manager) const;
    // The family's information manager for the chip entry's routed netlist; null for an
    // unsupported family, null for a design of another family, and null with one error posted
    // when a net of the chip entry is routed
    // through an element that is not on the current device's routing graph.
    TIS_FAMILY_INFO_MANAGER* create_family_info_manager(CDB_CHIP_DB_ENTRY* chip, dat_timing_models model) const;
    // Deletes through the virtual destructor; null is ignored.
    void delete_family_info_manager(TIS_FAMILY_INFO_MANAGER* manager) const;

private:
    // Each sets *supported; with `create` false a supported case returns null at once.
    TIS_UTIL* internal_create_util(DEV_ELEMENT_ENUM element, bool create, bool* supported) const;
    TIS_DEVICE* internal_create_tis_device(short size, bool create, bool* supported) const;
    TIS_ATOM_CALCULATOR* internal_create_atom_calc(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                                   CDB_CHIP_DB_ENTRY* chip, bool flag, bool create,
                                                   bool* supported) const;
    TIS_PLL_INFO* internal_create_pll_info(bool create, bool* supported, const DTM_NODE* node,
                                           TIS_MANAGER_IMPL* manager) const;
    TIS_FAMILY_INFO_MANAGER* internal_create_family_info_manager(bool create, bool* supported,
                                                                 CDB_CHIP_DB_ENTRY* chip,
                                                                 dat_timing_models model) const;
    // The family's interface, whatever became of its information manager.
    TIS_ADVANCED_SPICE_RC_INTERFACE* internal_create_tis_advanced_spice_rc_interface(
        bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics,
        dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade,
        bool collect_parasitics, bool skip_parasitics, TIS_FAMILY_INFO_MANAGER* info_manager) const;

    DEV_FAMILY_ENUM m_family;
};
