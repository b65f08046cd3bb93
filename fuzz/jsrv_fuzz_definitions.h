// The JTAG server's user-defined devices as values, for targets that check what a read left
// defined there: each definition's IDCODE, the bits the server ignores, IR length and name, in
// the server's order.  A server that cannot be asked is a fault of the target's world (abort).
#pragma once

#include "jsrv.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct JSRV_FUZZ_DEFINITION
{
    std::uint32_t idcode;
    std::uint32_t ignored;
    unsigned ir_length;
    std::string name;
    bool operator==(const JSRV_FUZZ_DEFINITION&) const = default;
};

inline std::vector<JSRV_FUZZ_DEFINITION> jsrv_fuzz_definitions()
{
    unsigned count = 0;
    std::vector<JSRV_DEVICE> records;
    int answer = jsrv_get_defined_devices(&count, nullptr);
    if (answer == JSRV_ERROR_BUFFER_TOO_SMALL && count > 0)
    {
        records.resize(count);
        answer = jsrv_get_defined_devices(&count, records.data());
    }
    if (answer != JSRV_SUCCESS)
        std::abort();
    std::vector<JSRV_FUZZ_DEFINITION> definitions;
    for (unsigned i = 0; i < count && i < records.size(); ++i)
        definitions.push_back({records[i].idcode, records[i].mask, records[i].ir_length, records[i].name});
    return definitions;
}

// Whether the server holds exactly this definition: the IDCODE with the complement of a
// catalogue mask, as the catalogue defines its pairs.
inline bool jsrv_fuzz_defined(const std::vector<JSRV_FUZZ_DEFINITION>& definitions, std::uint32_t idcode,
                              std::uint32_t catalogue_mask, unsigned ir_length, const std::string& name)
{
    const JSRV_FUZZ_DEFINITION wanted{idcode, ~catalogue_mask, ir_length, name};
    for (const JSRV_FUZZ_DEFINITION& d : definitions)
        if (d == wanted)
            return true;
    return false;
}
