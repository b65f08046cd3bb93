// Where the PLL util gets its PLL information from.  Normally the family factory builds the
// family's class; a provider registered here builds it instead (tests put a double in place).
// Not exported.
#pragma once

#include "dstr_enums_fwd.h"
#include "dtm.h"

class TIS_MANAGER_IMPL;
class TIS_PLL_INFO;

class TIS_PLL_INFO_PROVIDER
{
public:
    virtual ~TIS_PLL_INFO_PROVIDER() = default;
    // A new PLL information for the family, owned by the caller; null when it has none.
    virtual TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM family, const DTM_NODE* node, TIS_MANAGER_IMPL* manager) = 0;
};

// Registers the provider (not owned; null: the family factory again).
void tis_register_pll_info_provider(TIS_PLL_INFO_PROVIDER* provider);
TIS_PLL_INFO_PROVIDER* tis_get_pll_info_provider();
