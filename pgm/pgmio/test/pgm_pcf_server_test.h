// The tests' constant-database server: hands out constant sets that a test builds (see
// pgmio_pcf_fixtures.h) by lower-case name, counting the questions, while it lives.
#pragma once

#include "pgm_pcf_container_provider.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PGM_PCF_SERVER_TEST final : public PGM_PCF_SERVER_PROVIDER
{
public:
    using BUILDER = std::function<std::unique_ptr<PGMIO_PCF_FILE_INFO>()>;

    PGM_PCF_SERVER_TEST() : m_replaced(pgm_pcf_register_server_provider(this)) {}
    ~PGM_PCF_SERVER_TEST() override { pgm_pcf_register_server_provider(m_replaced); }
    PGM_PCF_SERVER_TEST(const PGM_PCF_SERVER_TEST&) = delete;
    PGM_PCF_SERVER_TEST& operator=(const PGM_PCF_SERVER_TEST&) = delete;

    // The sets of a name: one per builder, in order; no builder at all leaves the entry
    // without a list; a name never added leaves no entry.
    void add(const std::string& name, std::vector<BUILDER> builders) { m_sets[name] = std::move(builders); }

    std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const std::string& name, PGMIO_PCF_ENTRY** entry,
                                                         bool close_after) const override
    {
        m_questions.push_back(name);
        m_close_after = close_after;
        const auto it = m_sets.find(name);
        if (it == m_sets.end())
            return nullptr;
        auto* result = new PGMIO_PCF_ENTRY();
        if (!it->second.empty())
        {
            auto* list = new std::vector<PGMIO_PCF_FILE_INFO*>();
            for (const BUILDER& build : it->second)
                list->push_back(build().release());
            result->insert_pcf_file_info(list);
        }
        *entry = result;
        return result->m_file_info;
    }

    // Puts back the provider this one replaced (normally the constant-database server) for
    // the rest of its life.
    void withdraw() const { pgm_pcf_register_server_provider(m_replaced); }

    const std::vector<std::string>& questions() const { return m_questions; }
    bool close_after() const { return m_close_after; }

private:
    std::map<std::string, std::vector<BUILDER>> m_sets;
    mutable std::vector<std::string> m_questions;
    mutable bool m_close_after = false;
    const PGM_PCF_SERVER_PROVIDER* m_replaced;
};
