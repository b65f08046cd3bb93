// The per-device cache of a device's constant sets.  Every catalogue device owns one, empty
// at first; the first question fills it from the constant-database server and every later
// question is answered from that entry, whatever name it is given.
//
// Copies share the entry: the last container that holds it frees it.  One thread at a time.
#pragma once

#include "vessick_export.h"

#include <memory>
#include <string>
#include <vector>

class PGMIO_PCF_ENTRY;
class PGMIO_PCF_FILE_INFO;

class VESSICK_EXPORT PGM_PCF_CONTAINER
{
public:
    PGM_PCF_CONTAINER() = default;
    ~PGM_PCF_CONTAINER();
    PGM_PCF_CONTAINER(const PGM_PCF_CONTAINER& other) = default;
    PGM_PCF_CONTAINER& operator=(const PGM_PCF_CONTAINER& other) = default;

    // The device's constant sets in database order; `name` is the device's constant-set name
    // and is used only by the first question.  A server that leaves no entry is the fatal
    // internal error "m_pcf_entry != NULL"; an entry without sets (a constant set that the
    // installation lacks) answers null, and the caller reports the device as unsupported.
    // The name "NONE" (any case) names no constant set: it answers null without asking the
    // server, so that no database or file of that name is looked for.
    // The sets belong to the container.
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(std::string name);

private:
    std::shared_ptr<PGMIO_PCF_ENTRY> m_pcf_entry;
};
