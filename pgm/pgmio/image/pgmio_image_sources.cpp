// Providers of the image code: registration and the defaults.
#include "pgmio_image_sources.h"

#include "pgm_pcf_container.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index_store.h"

namespace
{
// Both pointers are constant-initialized to null, so a provider registered from another file's
// static constructor is not overwritten later.
const PGMIO_PCF_SOURCE* s_pcf_source = nullptr;
const PGMIO_MEAB_RAM_SWAP* s_meab_ram_swap = nullptr;
}  // namespace

const PGMIO_PCF_SOURCE* pgmio_register_pcf_source(const PGMIO_PCF_SOURCE* source)
{
    // Registering the returned pointer again restores the earlier provider, so nested
    // registrations must be undone in reverse order.
    const PGMIO_PCF_SOURCE* replaced = s_pcf_source;
    s_pcf_source = source;
    return replaced;
}

const PGMIO_MEAB_RAM_SWAP* pgmio_register_meab_ram_swap(const PGMIO_MEAB_RAM_SWAP* swap)
{
    const PGMIO_MEAB_RAM_SWAP* replaced = s_meab_ram_swap;
    s_meab_ram_swap = swap;
    return replaced;
}

bool pgmio_device_has_pcf_info(const ZUR_UROICE& device)
{
    if (s_pcf_source != nullptr)
        return s_pcf_source->has_pcf_info(device);
    // True says only that a container exists; its sets are not looked up by name here.
    return device.get_pcf_info() != nullptr;
}

const std::vector<PGMIO_PCF_FILE_INFO*>* pgmio_device_pcf_file_info(const ZUR_UROICE& device)
{
    // A null from the provider is final: the device's own container is not tried after it.
    if (s_pcf_source != nullptr)
        return s_pcf_source->get_pcf_file_info(device);
    PGM_PCF_CONTAINER* container = device.get_pcf_info();
    return container != nullptr ? container->get_pcf_file_info(zur_uroice_lower(device.get_pcf())) : nullptr;
}

void pgmio_untaint_image(const ZUR_UROICE* device, PGMIO_BITFIELD* image)
{
    // No check of the tainted flag comes first; mirroring is its own inverse, so a second call
    // undoes the first.
    if (s_meab_ram_swap != nullptr)
        s_meab_ram_swap->swap_columns(device, image);
    else
        pgmio_swap_meab_ram_columns(device, image);
}
