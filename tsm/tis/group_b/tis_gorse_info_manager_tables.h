// Tables of the group-B information managers (tis_gorse_info_manager_tables.cpp).
#pragma once

#include <cstddef>

// How a row's flows depend on the manager's switches.
enum TIS_GORSE_FLOW_ROW_KIND : int
{
    TIS_GORSE_FLOW_PLAIN,                     // the flows as listed
    TIS_GORSE_FLOW_DROP_16_WHEN_LUMPED,       // without 16 when "tis_lump_labclk_delay_to_ff" is on
    TIS_GORSE_FLOW_MINMAX_NLSPC,              // 9 for 8 when "tis_enable_40nm_hseg_vseg_minmax" is on
    TIS_GORSE_FLOW_NO_RESET_WHEN_PCLK_FIXED,  // without 5 when "tis_fix_40nm_pclk_inversion" is on
    TIS_GORSE_FLOW_FULL_WHEN_MAC_FIXED        // 25, 1, 2, 3, 8, 24 when "tis_fix_40nm_mac_meab_mram_sec_input" is on
};

// The flows of the routing-element types first .. last.
struct TIS_GORSE_FLOW_ROW
{
    int first;
    int last;
    TIS_GORSE_FLOW_ROW_KIND kind;
    int count;
    int flows[9];
};

extern const TIS_GORSE_FLOW_ROW TIS_GORSE_FLOW_ROWS[];
extern const std::size_t TIS_GORSE_FLOW_ROWS_COUNT;
extern const TIS_GORSE_FLOW_ROW TIS_GGX_FLOW_ROWS[];
extern const std::size_t TIS_GGX_FLOW_ROWS_COUNT;
