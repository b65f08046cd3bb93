// The JAM writer's view of its chain: element k in chain order with its device, constant
// sets and names.  Internal to vessick; one writer at a time.
#pragma once

#include "cfg.h"
#include "dev_part_manager.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgmio_jam.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "zur_uroice.h"

#include <string>

// Chain element k (chain order) and its constant data.
struct PGMIO_JAM_CHAIN_VIEW
{
    PGMIO_JAM& jam;

    std::uint32_t size() const { return jam.m_n_devices; }
    PGM_CHAIN_ELEMENT* element(std::uint32_t k) const { return (*jam.m_chain)[k]; }
    const ZUR_UROICE* device(std::uint32_t k) const { return element(k)->get_device(); }
    PGMIO_PCF_INFO* info(std::uint32_t k) const { return jam.m_pcf_info[jam.m_n_devices - 1 - k]; }
    bool has_pcf(std::uint32_t k) const { return info(k) != nullptr && info(k)->is_pcf_available(); }
    bool loaded(std::uint32_t k) const { return info(k) != nullptr && info(k)->is_obj_loaded(); }
    std::string name(std::uint32_t k) const
    {
        return (info(k) != nullptr && !info(k)->get_jtag_device_name().empty()) ? info(k)->get_jtag_device_name()
                                                                                  : device(k)->get_name();
    }
    // Entry `index` of the device's constant sets; null (after the device-data message) when
    // there is none or it has no device constants.
    const PGMIO_PCF_FILE_INFO* file_info(std::uint32_t k, std::size_t index = 0) const
    {
        const auto* tree = info(k) != nullptr ? info(k)->get_tree() : nullptr;
        if (tree == nullptr || index >= tree->size() || (*tree)[index] == nullptr ||
            (*tree)[index]->get_device_constants() == nullptr)
        {
            jam.fail_device_data(name(k));
            return nullptr;
        }
        return (*tree)[index];
    }
    // Marks the write failed when another message has already said why.
    void mark_failed() const { jam.m_failed = true; }
    // Whether the generators leave their last array in the APL buffer for the caller.
    bool keep_apl() const { return jam.m_keep_apl_buffer; }
    bool is_flash_loader(std::uint32_t k) const { return element(k)->is_sfl() || element(k)->has_sfl_jic_child(); }
    // The first constant set of a flash-loader device's loader part.
    const PGMIO_PCF_FILE_INFO* loader_file_info(std::uint32_t k) const
    {
        const ZUR_UROICE* loader = element(k)->get_sec_device(0);
        PGM_PCF_CONTAINER* container = loader != nullptr ? loader->get_pcf_info() : nullptr;
        const auto* tree = container != nullptr ? container->get_pcf_file_info(loader->get_pcf()) : nullptr;
        if (tree == nullptr || tree->empty() || (*tree)[0] == nullptr || (*tree)[0]->get_device_constants() == nullptr)
        {
            jam.fail_device_data(loader != nullptr ? loader->get_name() : name(k));
            return nullptr;
        }
        return (*tree)[0];
    }
    std::uint32_t idcode(std::uint32_t k) const
    {
        const PGM_JTAG_INFO* jtag = device(k)->jtag_info();
        if (jtag == nullptr)
            return 0;
        unsigned index = 0;
        const int die = static_cast<int>(device(k)->get_die_type());
        if (die == 676)
        {
            const int part = DEV_PART_MANAGER::get_part_enum_by_string(element(k)->get_user_display_name());
            if (DEV_PART_MANAGER::test_part_trait_of(part, static_cast<DEV_PART_TRAIT_ENUM>(14)))
                index = 1;
        }
        if ((die == 610 || die == 611) && cfg_get_int_value("PGMIO_SET_GGX2_DEVICE_ID", 0) == 1)
            index = 1;
        return jtag->idcode(index).m_idcode;
    }
};
