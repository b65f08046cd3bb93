// The tests' device catalogue: a provider whose lookups a test scripts, registered while it
// lives, and catalogue devices made without a parts file.
#pragma once

#include "dstr_enums.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_provider.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class ZUR_UROICE_INDEX_TEST final : public ZUR_UROICE_PROVIDER
{
public:
    using LOOKUP = std::function<const ZUR_UROICE*(const std::string& name, bool* is_nand)>;

    // Answers ZUR_UROICE_INDEX::lookup_device with the function until destroyed, then puts
    // back the provider it replaced.
    explicit ZUR_UROICE_INDEX_TEST(LOOKUP lookup)
        : m_lookup(std::move(lookup)), m_replaced(zur_uroice_register_provider(this))
    {
    }
    ~ZUR_UROICE_INDEX_TEST() override { zur_uroice_register_provider(m_replaced); }
    ZUR_UROICE_INDEX_TEST(const ZUR_UROICE_INDEX_TEST&) = delete;
    ZUR_UROICE_INDEX_TEST& operator=(const ZUR_UROICE_INDEX_TEST&) = delete;

    const ZUR_UROICE* lookup_device(const std::string& name, bool* is_nand) const override
    {
        return m_lookup(name, is_nand);
    }

    // A maker device with the given die, families and part-trait bits; the caller owns it.
    static ZUR_UROICE* create_device(const std::string& name, DEV_DEVICE_ENUM die, DEV_FAMILY_ENUM user_family,
                                     std::uint8_t part_traits = 0, std::uint32_t device_traits = 0,
                                     std::uint16_t family_traits = 0)
    {
        return ZUR_UROICE_FACTORY::create_device(name, die, user_family, user_family, DEV_PKG_INVALID, 0, "NONE",
                                                 "NONE", false, false, false, true, false, nullptr, 0, 0, part_traits,
                                                 device_traits, family_traits);
    }

private:
    LOOKUP m_lookup;
    const ZUR_UROICE_PROVIDER* m_replaced;
};
