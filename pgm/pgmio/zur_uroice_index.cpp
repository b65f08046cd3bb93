// The device catalogue's lookups.
#include "zur_uroice_index.h"

#include "pgm_name_info.h"
#include "vessick_internal_error.h"
#include "zur_uroice_provider.h"

#include <atomic>

namespace
{
// Null until a provider registers; not owned, so a provider must outlive its registration.
std::atomic<const ZUR_UROICE_PROVIDER*> s_zur_uroice_provider{nullptr};
}  // namespace

const ZUR_UROICE_PROVIDER* zur_uroice_register_provider(const ZUR_UROICE_PROVIDER* provider)
{
    // Returns the replaced provider in the same atomic step, letting a caller restore it later.
    return s_zur_uroice_provider.exchange(provider, std::memory_order_acq_rel);
}

const ZUR_UROICE* ZUR_UROICE_INDEX::lookup_device(const std::string& name, bool* is_nand)
{
    // Loaded once, so the null test and the call see the same provider.
    const ZUR_UROICE_PROVIDER* provider = s_zur_uroice_provider.load(std::memory_order_acquire);
    if (provider != nullptr)
        return provider->lookup_device(name, is_nand);
    PGMIO_INTERNAL_ERROR("not available: ZUR_UROICE_INDEX::lookup_device");
}

bool ZUR_UROICE_INDEX::is_hlr_brannow_device(const std::string& name)
{
    // Decided from the name alone; needs no registered provider.
    return PGM_NAME_INFO::IS_ANY_ZPDE(name);
}
