#include "tis_family_classes.h"

#include <string>

#include "ombrel_internal_error.h"

void tis_not_available(const char* what)
{
    const std::string text = std::string("not available: ") + what;
    TIS_INTERNAL_ERROR(text.c_str());
}

TIS_WOLMERKV_PLL_INFO::TIS_WOLMERKV_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) : TIS_PLL_INFO((tis_not_available("TIS_WOLMERKV_PLL_INFO::TIS_WOLMERKV_PLL_INFO"), node), manager)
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
