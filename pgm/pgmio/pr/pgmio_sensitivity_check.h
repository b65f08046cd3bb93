// Checks of SEU sensitivity definitions read from the device database, and the debug-image
// helper of the sensitivity code.  Internal to the library.
#pragma once

#include "dstr_enums_fwd.h"

#include <cstdint>
#include <string>

class PGMIO_SENSITIVITY_DEFINITION;
class PGMIO_SENSITIVITY_SCHEME;
class ZUR_UROICE;

// The largest CRAM (rows x columns bits) a definition may describe: one bitmap of it is just
// under 256 MiB, and rows and columns fit a signed 32-bit value.
constexpr std::uint64_t PGMIO_SENSITIVITY_MAX_CRAM_BITS = (std::uint64_t(1) << 31) - 1;

class PGMIO_SENSITIVITY_CHECK
{
public:
    // Whether the scheme's geometry and rectangles hold together: rows x columns non-zero and
    // at most PGMIO_SENSITIVITY_MAX_CRAM_BITS; every rectangle (block rectangles translated
    // by their blocks too) non-empty and inside the CRAM; every block's definition present;
    // every link inside its definition.
    static bool scheme_is_valid(const PGMIO_SENSITIVITY_SCHEME& scheme);
    // The scheme, and every table of the definition against the geometry and against the
    // rules by which the map writer assigns offset maps and data blocks (offset-map numbers
    // up to 254 with `four_byte_entries`, else up to 0xFFFE).  `why` receives the first failed
    // rule (for traces).
    static bool definition_is_valid(const PGMIO_SENSITIVITY_DEFINITION& def, bool four_byte_entries,
                                    std::string* why = nullptr);
};

// Whether a family reads the tagged map layouts (family trait 43).
bool pgmio_sensitivity_family_reads_tags(DEV_FAMILY_ENUM family);

// Writes a CRAM bitmap of `bits` bits as the CRAM image `file_name` of the device (zero
// padded to the device's layout).  False when the device has no layout or the write failed.
bool pgmio_sensitivity_write_img(const unsigned char* bitmap, std::uint64_t bits, const ZUR_UROICE* device,
                                 const std::string& file_name);
