// Where a device's constant container gets its entry: the constant-database server's
// get_pcf_file_info, as an interface that a provider registers.  The server registers
// itself once it is built; tests register one that hands out their own sets.  Internal to
// the library; not exported.
//
// Threading: register before the first question and withdraw after the last.
#pragma once

#include <string>
#include <vector>

class PGMIO_PCF_ENTRY;
class PGMIO_PCF_FILE_INFO;

class PGM_PCF_SERVER_PROVIDER
{
public:
    virtual ~PGM_PCF_SERVER_PROVIDER() = default;

    // As PGMIO_PCF_DATA_SERVER::get_pcf_file_info(name, entry, close_after): sets *entry to
    // a new entry (which the caller then owns) holding the sets of `name`, and answers its
    // list.
    virtual std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const std::string& name, PGMIO_PCF_ENTRY** entry,
                                                                 bool close_after) const = 0;
};

// Registers the provider (null withdraws it); it stays owned by the caller.  Returns the one
// it replaces.
const PGM_PCF_SERVER_PROVIDER* pgm_pcf_register_server_provider(const PGM_PCF_SERVER_PROVIDER* provider);
