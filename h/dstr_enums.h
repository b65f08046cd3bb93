// Device-database enumerations and their string translation: the one header that the other
// libraries include. It gathers the forty older enumerations with the part constants and the
// per-enumeration translated enumerations, together with every exported translation function.
#pragma once

#include "dstr_enums_fwd.h"
#include "dstr_translator_enums_auto.h"
#include "dstr_qtl_enums_auto.h"
