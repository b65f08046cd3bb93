// The converter tests' devices: catalogue devices made with their constant sets, handed to the
// library through a registered constant source while the world lives.
#pragma once

#include "dstr_enums.h"
#include "msg_test.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct F2P_TEST_DEVICE
{
    std::string name = "TESTDEV";
    int die = 1;
    int family = 60;
    int user_family = -1;  // the family unless given
    std::string pcf = "p:testdev";
    bool fbgen = false;
    bool support_ob = false;
    std::string family_pcf = "testfam";
    bool support_ba_flow = false;
};

class F2P_TEST_WORLD final : public PGMIO_PCF_SOURCE
{
public:
    F2P_TEST_WORLD() : m_replaced(pgmio_register_pcf_source(this)) {}
    ~F2P_TEST_WORLD() override
    {
        pgmio_register_pcf_source(m_replaced);
        for (auto& entry : m_sets)
            for (PGMIO_PCF_FILE_INFO* info : entry.second)
                delete info;
    }
    F2P_TEST_WORLD(const F2P_TEST_WORLD&) = delete;
    F2P_TEST_WORLD& operator=(const F2P_TEST_WORLD&) = delete;

    // A device with one constant set (none when `set` is null); its software ID is the set's
    // device ID.
    const ZUR_UROICE* add(const F2P_TEST_DEVICE& described, std::unique_ptr<PGMIO_PCF_FILE_INFO> set)
    {
        auto* info = new PGMIO_DEVICE_INFO();
        info->support_ob = described.support_ob;
        info->support_ba_flow = described.support_ba_flow;
        const int user_family = described.user_family < 0 ? described.family : described.user_family;
        m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device(
            described.name, DEV_DEVICE_ENUM(described.die), DEV_FAMILY_ENUM(described.family), DEV_FAMILY_ENUM(user_family),
            DEV_PKG_ENUM(0), 0, described.pcf, described.family_pcf, false, false, false, true, described.fbgen, info, 0, 0, 0, 0,
            0));
        ZUR_UROICE* device = m_devices.back().get();
        if (set)
        {
            if (set->get_f2p_constants() != nullptr)
                ZUR_UROICE_FACTORY::add_swid(device, set->get_f2p_constants()->m_device_id);
            m_sets[device].push_back(set.release());
        }
        return device;
    }
    // A device of the family with the family's test geometry.
    const ZUR_UROICE* add_family(int family, std::uint32_t width = 8, int die = 1)
    {
        F2P_TEST_DEVICE described;
        described.family = family;
        described.die = die;
        return add(described, pgmio_test_make_f2p_set(pgmio_test_family_f2p_geometry(family, width)));
    }

    bool has_pcf_info(const ZUR_UROICE& device) const override { return m_sets.count(&device) != 0; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE& device) const override
    {
        auto it = m_sets.find(&device);
        return it != m_sets.end() ? &it->second : nullptr;
    }

private:
    const PGMIO_PCF_SOURCE* m_replaced;
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::map<const ZUR_UROICE*, std::vector<PGMIO_PCF_FILE_INFO*>> m_sets;
};

// Messages captured so far with this name ("IPGMIO_FORCING_GEN_BITSTREAM", ...).
inline std::vector<MSG_TEST_RECORD> f2p_test_messages(const std::string& name)
{
    std::vector<MSG_TEST_RECORD> found;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.name == name)
            found.push_back(record);
    return found;
}
