// The device catalogue's lookups.
#include "zur_uroice_index.h"

#include "pgm_name_info.h"
#include "pgmio_internal_error.h"
#include "zur_uroice_index_test.h"

#include <utility>

namespace
{
ZUR_UROICE_INDEX_TEST::LOOKUP& zur_uroice_index_test_lookup()
{
    static ZUR_UROICE_INDEX_TEST::LOOKUP lookup;
    return lookup;
}
}  // namespace

void ZUR_UROICE_INDEX_TEST::set_lookup(LOOKUP lookup)
{
    zur_uroice_index_test_lookup() = std::move(lookup);
}

const ZUR_UROICE* ZUR_UROICE_INDEX::lookup_device(const std::string& name, bool* is_nand)
{
    const ZUR_UROICE_INDEX_TEST::LOOKUP& lookup = zur_uroice_index_test_lookup();
    if (lookup)
        return lookup(name, is_nand);
    PGMIO_INTERNAL_ERROR("not available: ZUR_UROICE_INDEX::lookup_device");
}

bool ZUR_UROICE_INDEX::is_hlr_brannow_device(const std::string& name)
{
    return PGM_NAME_INFO::IS_ANY_ZPDE(name);
}
