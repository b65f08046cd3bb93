// A device's constant container and the entry it caches.
#include "pgm_pcf_container.h"

#include "gen.h"
#include "pgm_pcf_container_provider.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"

#include <atomic>

namespace
{
std::atomic<const PGM_PCF_SERVER_PROVIDER*> s_pcf_server_provider{nullptr};
}  // namespace

const PGM_PCF_SERVER_PROVIDER* pgm_pcf_register_server_provider(const PGM_PCF_SERVER_PROVIDER* provider)
{
    return s_pcf_server_provider.exchange(provider, std::memory_order_acq_rel);
}

PGMIO_PCF_ENTRY::~PGMIO_PCF_ENTRY()
{
    if (m_file_info != nullptr)
    {
        for (PGMIO_PCF_FILE_INFO* info : *m_file_info)
            delete info;
        delete m_file_info;
        m_file_info = nullptr;
    }
}

std::vector<PGMIO_PCF_FILE_INFO*>* PGMIO_PCF_ENTRY::get_pcf_file_info() const
{
    if (m_file_info == nullptr)
        PGMIO_INTERNAL_ERROR("No PCF Info Found");
    return m_file_info;
}

bool PGMIO_PCF_ENTRY::insert_pcf_file_info(std::vector<PGMIO_PCF_FILE_INFO*>* list)
{
    if (m_file_info != list && m_file_info != nullptr)
    {
        for (PGMIO_PCF_FILE_INFO* info : *m_file_info)
            delete info;
        delete m_file_info;
    }
    m_file_info = list;
    return true;
}

PGM_PCF_CONTAINER::~PGM_PCF_CONTAINER() = default;

const std::vector<PGMIO_PCF_FILE_INFO*>* PGM_PCF_CONTAINER::get_pcf_file_info(std::string name)
{
    // "NONE" is the parts file's name for no constant set: there is nothing to fetch, and no
    // database or file of that name is looked for.
    if (gen_stricmp(name.c_str(), "none") == 0)
        return nullptr;
    if (m_pcf_entry == nullptr)
    {
        const PGM_PCF_SERVER_PROVIDER* server = s_pcf_server_provider.load(std::memory_order_acquire);
        if (server == nullptr)
            PGMIO_INTERNAL_ERROR("not available: PGMIO_PCF_DATA_SERVER::get_pcf_file_info");
        // The entry is held here from the start so that it is freed on every path.
        struct ENTRY_HOLDER
        {
            PGMIO_PCF_ENTRY* entry = nullptr;
            ~ENTRY_HOLDER() { delete entry; }
        } held;
        server->get_pcf_file_info(name, &held.entry, true);
        if (held.entry == nullptr)
            PGMIO_INTERNAL_ERROR("m_pcf_entry != NULL");
        m_pcf_entry.reset(held.entry);
        held.entry = nullptr;
    }
    // Null for a device whose constant set the installation lacks; its caller reports it.
    return m_pcf_entry->m_file_info;
}
