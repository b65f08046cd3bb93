// Test interface of the device catalogue: a scripted catalogue answers the name lookups,
// and catalogue devices are made without a parts file.  Not for library code.
#pragma once

#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstdint>
#include <functional>
#include <string>

class ZUR_UROICE_INDEX_TEST
{
public:
    // Answers ZUR_UROICE_INDEX::lookup_device by name while set; an empty function
    // restores the catalogue.
    using LOOKUP = std::function<const ZUR_UROICE*(const std::string& name, bool* is_nand)>;
    static void set_lookup(LOOKUP lookup);

    // A maker device with the given die, families and part-trait bits; the caller owns it.
    static ZUR_UROICE* create_device(const std::string& name, DEV_DEVICE_ENUM die, DEV_FAMILY_ENUM user_family,
                                     std::uint8_t part_traits = 0, std::uint32_t device_traits = 0,
                                     std::uint16_t family_traits = 0)
    {
        return new ZUR_UROICE(name, die, user_family, user_family, DEV_PKG_INVALID, 0, "NONE", "NONE", false, false,
                              false, true, false, nullptr, 0, 0, part_traits, device_traits, family_traits);
    }
};
