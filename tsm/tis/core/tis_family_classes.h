// Classes of the family groups that the family factory and the PLL util create, in one
// include: the utils, devices, calculators, PLL information and information managers of groups
// A (tis_hulm_*.h), B (tis_gorse_*.h, tis_ggx_info_manager.h) and C (tis_wolmerkv_*.h), the
// group-C LVDS-compensation M-counter delays and the routing-delay interfaces.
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
