/*
 * Holds the environment's state as plain file-level pointers, one per slot, null until something
 * is installed. Setters overwrite and getters read, with no locking and no deletion. The placer's
 * facade is created here instead of being handed in, and must be cleared before it can be made
 * again. The two FMAIN_PDC_UTILITY operations do no work of their own and go to the call recorder.
 */
#include "fmain_env.h"
#include "pemberlyn_internal_error.h"

// Defining the virtual destructors here, not in the header, gives each class one home for its
// virtual table.
FMAIN_DELAY_CHAIN_UTIL::~FMAIN_DELAY_CHAIN_UTIL() = default;
FMAIN_CLOCK_SKEW_UTIL::~FMAIN_CLOCK_SKEW_UTIL() = default;
FMAIN_RAM_PACKER::~FMAIN_RAM_PACKER() = default;
FMAIN_RAM_MERGER::~FMAIN_RAM_MERGER() = default;
FMAIN_DEVICE_MIGRATION_CONSTRAINTS_UTIL::~FMAIN_DEVICE_MIGRATION_CONSTRAINTS_UTIL() = default;
FMAIN_DDIO_CLK_DELAY_CELL_MANAGER::~FMAIN_DDIO_CLK_DELAY_CELL_MANAGER() = default;
FMAIN_VPR_CLKBUF_UTILITY::~FMAIN_VPR_CLKBUF_UTILITY() = default;
FMAIN_POST_FIT_NETLIST_ADJUST_INTERFACE::~FMAIN_POST_FIT_NETLIST_ADJUST_INTERFACE() = default;
FMAIN_GND_LCELL_MANAGER_INTERFACE::~FMAIN_GND_LCELL_MANAGER_INTERFACE() = default;
FMAIN_RAM_ENABLE_CONVERSION_UTIL::~FMAIN_RAM_ENABLE_CONVERSION_UTIL() = default;
VPR20K_FACADE::~VPR20K_FACADE() = default;
FMAIN_PDC_UTILITY::~FMAIN_PDC_UTILITY() = default;

bool FMAIN_PDC_UTILITY::extra_effort_pdc_is_on() const
{
    // The recorder's default for a truth-valued operation is 1, hence true without a script.
    return FMAIN_CALL_RECORDER::record_bool("FMAIN_PDC_UTILITY", "extra_effort_pdc_is_on", "");
}

void FMAIN_PDC_UTILITY::load_signal_activity_data()
{
    FMAIN_CALL_RECORDER::record_void("FMAIN_PDC_UTILITY", "load_signal_activity_data", "");
}

namespace {

VPR20K_FACADE* s_vpr_facade = nullptr;

}  // namespace

// The variable's name is pasted from the getter's, so each getter needs a distinct name. A setter
// drops the old pointer without deleting it, and passing null empties the slot.
#define FMAIN_ENV_SLOT(TYPE, getter, setter)      \
    namespace {                                   \
    TYPE* s_##getter = nullptr;                   \
    }                                             \
    TYPE* FMAIN_ENV::getter() { return s_##getter; } \
    void FMAIN_ENV::setter(TYPE* value) { s_##getter = value; }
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

void FMAIN_ENV::set_vpr20k_facade()
{
    // Checked before the allocation, since the assignment would overwrite the only pointer kept
    // here.
    PEMBERLYN_ASSERT(s_vpr_facade == nullptr);
    s_vpr_facade = new VPR20K_FACADE();
}

VPR20K_FACADE* FMAIN_ENV::get_vpr_facade() { return s_vpr_facade; }

// Until this runs, get_vpr_facade still returns the old address and set_vpr20k_facade fails its
// assertion.
void FMAIN_ENV::clear_vpr_facade() { s_vpr_facade = nullptr; }
