// Shared setup of the chain-element fuzz targets: a small device world that answers the
// device lookups (by name, any case) and gives every device the same constant sets.  A target
// derives from it, adds its devices and sets in its constructor and then calls open(), which
// registers the world as device and constant-set provider and captures messages.  The world
// lives for the whole process (never destroyed), so that nothing registered goes away.
#pragma once

#include "gen.h"
#include "msg_test.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PGM_FUZZ_WORLD : public ZUR_UROICE_PROVIDER, public PGMIO_PCF_SOURCE
{
public:
    std::vector<std::unique_ptr<ZUR_UROICE>> devices;
    std::vector<PGMIO_PCF_FILE_INFO*> sets;

    // A device of the world with an empty device-information record; owned by the world.
    ZUR_UROICE* add_device(const std::string& name, DEV_DEVICE_ENUM die, DEV_FAMILY_ENUM family, DEV_PKG_ENUM package,
                           std::uint32_t pins, std::uint16_t variant)
    {
        devices.emplace_back(ZUR_UROICE_FACTORY::create_device(name, die, family, family, package, pins, "fuzz", "fuzz",
                                                               false, false, false, true, false,
                                                               new PGMIO_DEVICE_INFO(), 0, variant, 0, 0, 0));
        return devices.back().get();
    }

    void open()
    {
        zur_uroice_register_provider(this);
        pgmio_register_pcf_source(this);
        msg_test_start_capture();
    }

    const ZUR_UROICE* lookup_device(const std::string& name, bool*) const override
    {
        for (const auto& d : devices)
            if (gen_stricmp(d->get_name().c_str(), name.c_str()) == 0)
                return d.get();
        return nullptr;
    }
    bool has_pcf_info(const ZUR_UROICE&) const override { return true; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE&) const override { return &sets; }
};

// The little-endian 32-bit number at p (four bytes).
inline std::uint32_t pgm_fuzz_le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
