// Doubles of what the image code asks of the rest of the library: a device's constant sets,
// scripted per device, and a MEAB RAM column swap that mirrors one byte range.  Each registers
// itself while it lives and puts back what it replaced.
#pragma once

#include "dstr_enums.h"
#include "pgmio_bitfield.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PGMIO_TEST_PCF_SOURCE final : public PGMIO_PCF_SOURCE
{
public:
    PGMIO_TEST_PCF_SOURCE() : m_replaced(pgmio_register_pcf_source(this)) {}
    ~PGMIO_TEST_PCF_SOURCE() override
    {
        pgmio_register_pcf_source(m_replaced);
        for (auto& entry : m_lists)
            for (PGMIO_PCF_FILE_INFO* info : entry.second)
                delete info;
    }
    PGMIO_TEST_PCF_SOURCE(const PGMIO_TEST_PCF_SOURCE&) = delete;
    PGMIO_TEST_PCF_SOURCE& operator=(const PGMIO_TEST_PCF_SOURCE&) = delete;

    // A device of the given families (family also its programming family), PCF name `pcf`,
    // with a copy of the given device information (the device owns its copy); owned by the source.
    const ZUR_UROICE* device(const std::string& name, int user_family, int family = 0,
                             const PGMIO_DEVICE_INFO* info = nullptr, const std::string& pcf = "test")
    {
        m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device(
            name, DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(family != 0 ? family : user_family),
            DEV_FAMILY_ENUM(user_family), DEV_PKG_ENUM(0), 0, pcf, pcf, false, false, false, true, false,
            new PGMIO_DEVICE_INFO(info != nullptr ? *info : m_default_info),
            0, 0, 0, 0, 0));
        return m_devices.back().get();
    }
    // The device's constant sets: one, taken over.
    PGMIO_PCF_FILE_INFO* give(const ZUR_UROICE* device, std::unique_ptr<PGMIO_PCF_FILE_INFO> info)
    {
        m_lists[device].push_back(info.release());
        return m_lists[device].back();
    }
    // A constant set of `bit_count` device bits and these options.
    PGMIO_PCF_FILE_INFO* give(const ZUR_UROICE* device, std::uint32_t bit_count,
                              std::vector<PGMIO_PCF_OPTIONS*> options)
    {
        auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
        pgmio_test_set_bit_count(*info, static_cast<std::uint16_t>(bit_count >> 16),
                                 static_cast<std::uint16_t>(bit_count & 0xFFFF));
        info->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>(std::move(options)));
        return give(device, std::move(info));
    }
    void withdraw_container(const ZUR_UROICE* device) { m_no_container.push_back(device); }

    bool has_pcf_info(const ZUR_UROICE& device) const override
    {
        return std::find(m_no_container.begin(), m_no_container.end(), &device) == m_no_container.end();
    }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE& device) const override
    {
        auto it = m_lists.find(&device);
        return it != m_lists.end() ? &it->second : nullptr;
    }

private:
    const PGMIO_PCF_SOURCE* m_replaced;
    PGMIO_DEVICE_INFO m_default_info;
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::map<const ZUR_UROICE*, std::vector<PGMIO_PCF_FILE_INFO*>> m_lists;
    std::vector<const ZUR_UROICE*> m_no_container;
};

// Mirrors the bit order of each byte in [first, first + count) of the main image: the double
// of the column swap, which mirrors bits inside column segments.
class PGMIO_TEST_MEAB_SWAP final : public PGMIO_MEAB_RAM_SWAP
{
public:
    PGMIO_TEST_MEAB_SWAP(unsigned first, unsigned count)
        : m_first(first), m_count(count), m_replaced(pgmio_register_meab_ram_swap(this))
    {
    }
    ~PGMIO_TEST_MEAB_SWAP() override { pgmio_register_meab_ram_swap(m_replaced); }
    PGMIO_TEST_MEAB_SWAP(const PGMIO_TEST_MEAB_SWAP&) = delete;
    PGMIO_TEST_MEAB_SWAP& operator=(const PGMIO_TEST_MEAB_SWAP&) = delete;

    static unsigned char mirror(unsigned char b)
    {
        unsigned char r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1u << i))
                r = static_cast<unsigned char>(r | (0x80u >> i));
        return r;
    }

    void swap_columns(const ZUR_UROICE*, PGMIO_BITFIELD* image) const override
    {
        ++m_calls;
        for (unsigned i = m_first; i < m_first + m_count && i < image->get_byte_size(); ++i)
            image->get_base_address()[i] = mirror(image->get_base_address()[i]);
    }
    int calls() const { return m_calls; }

private:
    unsigned m_first;
    unsigned m_count;
    const PGMIO_MEAB_RAM_SWAP* m_replaced;
    mutable int m_calls = 0;
};
