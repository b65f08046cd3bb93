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

TIS_GORSE_MAC_MULT_UTIL::TIS_GORSE_MAC_MULT_UTIL()
{
    tis_not_available("TIS_GORSE_MAC_MULT_UTIL::TIS_GORSE_MAC_MULT_UTIL");
}

TIS_GORSE_MAC_OUT_UTIL::TIS_GORSE_MAC_OUT_UTIL()
{
    tis_not_available("TIS_GORSE_MAC_OUT_UTIL::TIS_GORSE_MAC_OUT_UTIL");
}

TIS_GORSE_LCELL_COMB_UTIL::TIS_GORSE_LCELL_COMB_UTIL()
{
    tis_not_available("TIS_GORSE_LCELL_COMB_UTIL::TIS_GORSE_LCELL_COMB_UTIL");
}

TIS_GORSE_FF_UTIL::TIS_GORSE_FF_UTIL()
{
    tis_not_available("TIS_GORSE_FF_UTIL::TIS_GORSE_FF_UTIL");
}

TIS_GORSE_IO_IBUF_UTIL::TIS_GORSE_IO_IBUF_UTIL()
{
    tis_not_available("TIS_GORSE_IO_IBUF_UTIL::TIS_GORSE_IO_IBUF_UTIL");
}

TIS_GORSE_IO_OBUF_UTIL::TIS_GORSE_IO_OBUF_UTIL()
{
    tis_not_available("TIS_GORSE_IO_OBUF_UTIL::TIS_GORSE_IO_OBUF_UTIL");
}

TIS_GORSE_LUTRAM_UTIL::TIS_GORSE_LUTRAM_UTIL()
{
    tis_not_available("TIS_GORSE_LUTRAM_UTIL::TIS_GORSE_LUTRAM_UTIL");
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
