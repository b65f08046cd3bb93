#include "tis_family_classes.h"

#include <string>

#include "ombrel_internal_error.h"

void tis_not_available(const char* what)
{
    const std::string text = std::string("not available: ") + what;
    TIS_INTERNAL_ERROR(text.c_str());
}

TIS_GORSE_EC_UTIL::TIS_GORSE_EC_UTIL()
{
    tis_not_available("TIS_GORSE_EC_UTIL::TIS_GORSE_EC_UTIL");
}

TIS_GORSE_LVDS_RX_UTIL::TIS_GORSE_LVDS_RX_UTIL()
{
    tis_not_available("TIS_GORSE_LVDS_RX_UTIL::TIS_GORSE_LVDS_RX_UTIL");
}

TIS_GORSE_LVDS_TX_UTIL::TIS_GORSE_LVDS_TX_UTIL()
{
    tis_not_available("TIS_GORSE_LVDS_TX_UTIL::TIS_GORSE_LVDS_TX_UTIL");
}

TIS_GORSE_IO_IBUF_UTIL::TIS_GORSE_IO_IBUF_UTIL()
{
    tis_not_available("TIS_GORSE_IO_IBUF_UTIL::TIS_GORSE_IO_IBUF_UTIL");
}

TIS_GORSE_IO_OBUF_UTIL::TIS_GORSE_IO_OBUF_UTIL()
{
    tis_not_available("TIS_GORSE_IO_OBUF_UTIL::TIS_GORSE_IO_OBUF_UTIL");
}

TIS_GORSE_DDIO_IN_UTIL::TIS_GORSE_DDIO_IN_UTIL()
{
    tis_not_available("TIS_GORSE_DDIO_IN_UTIL::TIS_GORSE_DDIO_IN_UTIL");
}

TIS_GORSE_DDIO_OUT_UTIL::TIS_GORSE_DDIO_OUT_UTIL()
{
    tis_not_available("TIS_GORSE_DDIO_OUT_UTIL::TIS_GORSE_DDIO_OUT_UTIL");
}

TIS_GORSE_DDIO_OE_UTIL::TIS_GORSE_DDIO_OE_UTIL()
{
    tis_not_available("TIS_GORSE_DDIO_OE_UTIL::TIS_GORSE_DDIO_OE_UTIL");
}

TIS_WOLMERKV_LCELL_COMB_UTIL::TIS_WOLMERKV_LCELL_COMB_UTIL()
{
    tis_not_available("TIS_WOLMERKV_LCELL_COMB_UTIL::TIS_WOLMERKV_LCELL_COMB_UTIL");
}

TIS_WOLMERKV_FF_UTIL::TIS_WOLMERKV_FF_UTIL()
{
    tis_not_available("TIS_WOLMERKV_FF_UTIL::TIS_WOLMERKV_FF_UTIL");
}

TIS_WOLMERKV_LUTRAM_UTIL::TIS_WOLMERKV_LUTRAM_UTIL()
{
    tis_not_available("TIS_WOLMERKV_LUTRAM_UTIL::TIS_WOLMERKV_LUTRAM_UTIL");
}

TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager, CDB_CHIP_DB_ENTRY*, bool) : TIS_ATOM_CALCULATOR(root, manager)
{
    tis_not_available("TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR");
}

TIS_WOLMERKV_PLL_INFO::TIS_WOLMERKV_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) : TIS_PLL_INFO((tis_not_available("TIS_WOLMERKV_PLL_INFO::TIS_WOLMERKV_PLL_INFO"), node), manager)
{
}

TIS_WOLMERKV_INFO_MANAGER::TIS_WOLMERKV_INFO_MANAGER(DEV_FAMILY_ENUM family, CDB_CHIP_DB_ENTRY* chip, dat_timing_models model, bool load_routing, bool) : TIS_FAMILY_INFO_MANAGER((tis_not_available("TIS_WOLMERKV_INFO_MANAGER::TIS_WOLMERKV_INFO_MANAGER"), family), chip, model, load_routing)
{
}

TIS_ADVANCED_SPICE_RC_INTERFACE::TIS_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM, bool, CDB_CHIP_DB_ENTRY*,
                                                                 TIS_ADVANCED_PARASITIC_DATA*, dat_timing_models,
                                                                 TIS_MANAGER*, bool, CMP_FACADE*, bool, bool)
{
    tis_not_available("TIS_ADVANCED_SPICE_RC_INTERFACE::TIS_ADVANCED_SPICE_RC_INTERFACE");
}

TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE::TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics, bool skip_parasitics) : TIS_ADVANCED_SPICE_RC_INTERFACE((tis_not_available("TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE::TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE"), family), parasitic_data, chip, parasitics, model, manager, show_progress, facade, collect_parasitics, skip_parasitics)
{
}

TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE::TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics, bool skip_parasitics) : TIS_ADVANCED_SPICE_RC_INTERFACE((tis_not_available("TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE::TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE"), family), parasitic_data, chip, parasitics, model, manager, show_progress, facade, collect_parasitics, skip_parasitics)
{
}

TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE::TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE(DEV_FAMILY_ENUM family, bool parasitic_data, CDB_CHIP_DB_ENTRY* chip, TIS_ADVANCED_PARASITIC_DATA* parasitics, dat_timing_models model, TIS_MANAGER* manager, bool show_progress, CMP_FACADE* facade, bool collect_parasitics, bool skip_parasitics, TIS_FAMILY_INFO_MANAGER*) : TIS_ADVANCED_SPICE_RC_INTERFACE((tis_not_available("TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE::TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE"), family), parasitic_data, chip, parasitics, model, manager, show_progress, facade, collect_parasitics, skip_parasitics)
{
}

int get_lvds_compensation_m_counter_delay_by_device(int, int, int, int)
{
    tis_not_available("get_lvds_compensation_m_counter_delay_by_device");
}

int get_lvds_compensation_m_counter_delay_by_family(int, int, int, int)
{
    tis_not_available("get_lvds_compensation_m_counter_delay_by_family");
}

int get_lvds_compensation_m_counter_delay_by_location(int, int, int)
{
    tis_not_available("get_lvds_compensation_m_counter_delay_by_location");
}
