// The fitter framework's main environment: process-wide slots for the family utilities that
// the fitter looks up during one fit, and the VPR facade of the placer.
//
// A slot holds a pointer and owns nothing: whoever installs an object frees it and empties
// the slot.  The VPR facade is the exception: set_vpr20k_facade makes it inside the
// environment, and the caller deletes get_vpr_facade() and calls clear_vpr_facade().
//
// The utility bases below are what the family's classes derive from; each counts itself as a
// live object while it exists (pemberlyn_test.h).
#pragma once

#include "fmain_recorder.h"

class CDB_ATOM_NODE;

// Bases of the utilities the environment holds; a virtual destructor each.
#define FMAIN_UTILITY_BASE(NAME)                                           \
    class PEMBERLYN_EXPORT NAME                                            \
    {                                                                      \
    public:                                                                \
        NAME() : m_live(#NAME) {}                                          \
        virtual ~NAME();                                                   \
        NAME(const NAME&) = delete;                                        \
        NAME& operator=(const NAME&) = delete;                             \
                                                                           \
    private:                                                               \
        FMAIN_LIVE_OBJECT m_live;                                          \
    };
FMAIN_UTILITY_BASE(FMAIN_DELAY_CHAIN_UTIL)
FMAIN_UTILITY_BASE(FMAIN_CLOCK_SKEW_UTIL)
FMAIN_UTILITY_BASE(FMAIN_RAM_PACKER)
FMAIN_UTILITY_BASE(FMAIN_RAM_MERGER)
FMAIN_UTILITY_BASE(FMAIN_DEVICE_MIGRATION_CONSTRAINTS_UTIL)
FMAIN_UTILITY_BASE(FMAIN_DDIO_CLK_DELAY_CELL_MANAGER)
FMAIN_UTILITY_BASE(FMAIN_VPR_CLKBUF_UTILITY)
FMAIN_UTILITY_BASE(FMAIN_POST_FIT_NETLIST_ADJUST_INTERFACE)
#undef FMAIN_UTILITY_BASE

// The ground logic cells of the design: a cell whose output is constant low, one per region
// of atoms (here: one for the whole design).
class PEMBERLYN_EXPORT FMAIN_GND_LCELL_MANAGER_INTERFACE
{
public:
    FMAIN_GND_LCELL_MANAGER_INTERFACE() : m_live("FMAIN_GND_LCELL_MANAGER_INTERFACE") {}
    virtual ~FMAIN_GND_LCELL_MANAGER_INTERFACE();
    FMAIN_GND_LCELL_MANAGER_INTERFACE(const FMAIN_GND_LCELL_MANAGER_INTERFACE&) = delete;
    FMAIN_GND_LCELL_MANAGER_INTERFACE& operator=(const FMAIN_GND_LCELL_MANAGER_INTERFACE&) = delete;

    // The ground cell that serves the atom; null when there is none yet.
    virtual CDB_ATOM_NODE* get_gnd_lcell(int atom_id) const = 0;
    // Makes the ground cell when it does not exist.
    virtual void find_or_create_gnd_lcell() = 0;
    // After the fit: removes a ground cell that nothing uses (the base keeps every cell).
    virtual void delete_gnd_lcell_if_not_used() {}

private:
    FMAIN_LIVE_OBJECT m_live;
};

// Power data of the design.
class PEMBERLYN_EXPORT FMAIN_PDC_UTILITY
{
public:
    FMAIN_PDC_UTILITY() : m_live("FMAIN_PDC_UTILITY") {}
    virtual ~FMAIN_PDC_UTILITY();
    FMAIN_PDC_UTILITY(const FMAIN_PDC_UTILITY&) = delete;
    FMAIN_PDC_UTILITY& operator=(const FMAIN_PDC_UTILITY&) = delete;

    // Recorded; answers true unless scripted.
    virtual bool extra_effort_pdc_is_on() const;
    virtual void load_signal_activity_data();

private:
    FMAIN_LIVE_OBJECT m_live;
};

// RAM enable conversion of the family (FSAC_RAM_ENABLE_CONVERSION_UTIL derives from it).
class PEMBERLYN_EXPORT FMAIN_RAM_ENABLE_CONVERSION_UTIL
{
public:
    FMAIN_RAM_ENABLE_CONVERSION_UTIL() : m_live("FMAIN_RAM_ENABLE_CONVERSION_UTIL") {}
    // Slot 0.
    virtual ~FMAIN_RAM_ENABLE_CONVERSION_UTIL();
    FMAIN_RAM_ENABLE_CONVERSION_UTIL(const FMAIN_RAM_ENABLE_CONVERSION_UTIL&) = delete;
    FMAIN_RAM_ENABLE_CONVERSION_UTIL& operator=(const FMAIN_RAM_ENABLE_CONVERSION_UTIL&) = delete;

    // Slot 1: converts the enables of every RAM that needs it.
    virtual bool perform_ram_enable_conversion() = 0;
    // Slot 2.
    virtual bool do_any_block_rams_need_netlist_updates() = 0;

private:
    FMAIN_LIVE_OBJECT m_live;
};

// The placer's facade; made by FMAIN_ENV::set_vpr20k_facade.
class PEMBERLYN_EXPORT VPR20K_FACADE
{
public:
    VPR20K_FACADE() : m_live("VPR20K_FACADE") {}
    virtual ~VPR20K_FACADE();
    VPR20K_FACADE(const VPR20K_FACADE&) = delete;
    VPR20K_FACADE& operator=(const VPR20K_FACADE&) = delete;

private:
    FMAIN_LIVE_OBJECT m_live;
};

class PEMBERLYN_EXPORT FMAIN_ENV
{
public:
#define FMAIN_ENV_SLOT(TYPE, getter, setter) \
    static TYPE* getter();                   \
    static void setter(TYPE* value);
    FMAIN_ENV_SLOT(FMAIN_DELAY_CHAIN_UTIL, get_delay_chain_util, set_delay_chain_util)
    FMAIN_ENV_SLOT(FMAIN_CLOCK_SKEW_UTIL, get_clock_skew_util, set_clock_skew_util)
    FMAIN_ENV_SLOT(FMAIN_RAM_PACKER, get_fmain_ram_packer, set_fmain_ram_packer)
    FMAIN_ENV_SLOT(FMAIN_RAM_MERGER, get_fmain_ram_merger, set_fmain_ram_merger)
    FMAIN_ENV_SLOT(FMAIN_GND_LCELL_MANAGER_INTERFACE, get_fmain_gnd_lcell_manager, set_fmain_gnd_lcell_manager)
    FMAIN_ENV_SLOT(FMAIN_DEVICE_MIGRATION_CONSTRAINTS_UTIL, get_fmain_device_migration_constraints_util,
                   set_fmain_device_migration_constraints_util)
    FMAIN_ENV_SLOT(FMAIN_DDIO_CLK_DELAY_CELL_MANAGER, get_fmain_ddio_clk_delay_cell_manager,
                   set_fmain_ddio_clk_delay_cell_manager)
    FMAIN_ENV_SLOT(FMAIN_VPR_CLKBUF_UTILITY, get_fmain_vpr_clkbuf_utility, set_fmain_vpr_clkbuf_utility)
    FMAIN_ENV_SLOT(FMAIN_PDC_UTILITY, get_fmain_pdc_utility, set_fmain_pdc_utility)
    FMAIN_ENV_SLOT(FMAIN_POST_FIT_NETLIST_ADJUST_INTERFACE, get_post_fit_netlist_adjust_interface,
                   set_post_fit_netlist_adjust_interface)
    FMAIN_ENV_SLOT(FMAIN_RAM_ENABLE_CONVERSION_UTIL, get_ram_enable_conversion_util, set_ram_enable_conversion_util)
#undef FMAIN_ENV_SLOT

    // Makes the VPR facade (a second call while one exists is an internal error: the first
    // would leak).
    static void set_vpr20k_facade();
    static VPR20K_FACADE* get_vpr_facade();
    // Forgets the facade; the caller has deleted it.
    static void clear_vpr_facade();
};
