// Test interface of the POF stream library: writes files of its format and injects failures.
// Not for library code.
#ifndef GRIMSEYL_TEST_H
#define GRIMSEYL_TEST_H

#include "grimseyl.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct GRIMSEYL_TEST_SOF
{
    std::string creator;
    std::string device_name;
    std::string icd_device_name;
    std::string icd_version;
    std::string comment;
    std::uint32_t pof_id = 0;
    std::uint32_t prog_mode = 0;
    // Further packets (tag, payload), written after the ones above and before the terminator.
    std::vector<std::pair<std::uint16_t, std::string>> extra;
};

// The bytes of a well-formed file holding `sof`.
GRIMSEYL_EXPORT std::string grimseyl_test_file_bytes(const GRIMSEYL_TEST_SOF& sof);
// Writes them to `path`; false when the file cannot be written.
GRIMSEYL_EXPORT bool grimseyl_test_write_file(const std::string& path, const GRIMSEYL_TEST_SOF& sof);

enum class GRIMSEYL_TEST_FAILURE
{
    NONE,
    NO_TRANSPORT,       // create_transport answers null
    UNREADABLE,         // read answers false
    EMPTY_DEVICE_NAME,  // a good read answers an empty device name
};
// Injects a failure for every later call until reset with NONE.
GRIMSEYL_EXPORT void grimseyl_test_inject(GRIMSEYL_TEST_FAILURE failure);

#endif  // GRIMSEYL_TEST_H
