// A scripted device catalogue for the tests: devices made without a parts file, found by
// name without regard to case, as the catalogue compares names.
#pragma once

#include "gen.h"
#include "msg_test.h"
#include "zur_uroice_index_test.h"

#include <memory>
#include <string>
#include <vector>

class SCRIPTED_CATALOGUE
{
public:
    SCRIPTED_CATALOGUE()
        : m_provider([this](const std::string& name, bool* is_nand) {
              m_lookups.push_back(name);
              if (is_nand != nullptr)
                  ++m_nand_flags;
              for (const auto& device : m_devices)
                  if (gen_stricmp(device->get_name().c_str(), name.c_str()) == 0)
                      return static_cast<const ZUR_UROICE*>(device.get());
              return static_cast<const ZUR_UROICE*>(nullptr);
          })
    {
    }
    SCRIPTED_CATALOGUE(const SCRIPTED_CATALOGUE&) = delete;
    SCRIPTED_CATALOGUE& operator=(const SCRIPTED_CATALOGUE&) = delete;

    const ZUR_UROICE* add(const std::string& name, DEV_FAMILY_ENUM user_family, DEV_DEVICE_ENUM die,
                          bool engineering_sample = false)
    {
        // Devices made here carry no device information, which the device reports.
        m_devices.emplace_back(
            ZUR_UROICE_INDEX_TEST::create_device(name, die, user_family, engineering_sample ? 0x01 : 0x00));
        return m_devices.back().get();
    }

    const std::vector<std::string>& lookups() const { return m_lookups; }
    int nand_flags() const { return m_nand_flags; }

private:
    MSG_TEST_CAPTURE m_capture;
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::vector<std::string> m_lookups;
    int m_nand_flags = 0;
    ZUR_UROICE_INDEX_TEST m_provider;
};
