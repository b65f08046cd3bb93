// Classes of the family groups that the family factory and the PLL util create.  Those not built
// yet are declared here with a constructor that reports the fatal internal error
// "not available: CLASS::CLASS"; each gets its body with its family group.  The group-A utils
// and device are built (tis_hulm_util.h, tis_hulm_device.h), and so are the group-B registry,
// calculator, PLL information and information managers (tis_gorse_*.h, tis_ggx_info_manager.h)
// and the group-C block utils and device (tis_wolmerkv_util.h, tis_wolmerkv_device.h).
#pragma once

#include <ostream>

#include "dat_timing_models.h"
#include "dstr_enums_fwd.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_atom_calculator_export.h"
#include "tis_family_info_manager.h"
#include "tis_ggx_info_manager.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_ec_util.h"
#include "tis_gorse_info_manager.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_gorse_mac_util.h"
#include "tis_gorse_pll_info.h"
#include "tis_hulm_device.h"
#include "tis_hulm_info_manager.h"
#include "tis_hulm_atom_calculator.h"
#include "tis_hulm_pll_info.h"
#include "tis_hulm_util.h"
#include "tis_pll_info.h"
#include "tis_util.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_info_manager.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_wolmerkv_lvds_compensation.h"
#include "tis_wolmerkv_pll_info.h"
#include "tis_wolmerkv_util.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class TIS_ADVANCED_PARASITIC_DATA;
class TIS_MANAGER;

// Reports the fatal internal error "not available: <what>".
[[noreturn]] void tis_not_available(const char* what);

// --- Utils -----------------------------------------------------------------------------------


// --- Devices, calculators, PLL information, information managers: their own headers --------

// --- LVDS-compensation M-counter delays of group C: tis_wolmerkv_lvds_compensation.h -----------

// --- Routing-delay interfaces: tis_advanced_spice_rc_interface.h ------------------------------

