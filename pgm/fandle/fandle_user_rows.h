// Checks of user-defined flash rows before they are stored in pgm_flash.ini (internal).
#pragma once

#include "fandle_flash_ini.h"

#include <cstdint>
#include <string>

// False when a complete record of the section (under the section's own tag) has an
// identifier or mask that would match every device; `device` then names the record.
// Sections without the tag, and an incomplete last record, are not user rows that any
// manager reads and pass.
bool fandle_user_rows_are_valid(FANDLE_FLASH_INI_ENUM section, const unsigned char* data, std::uint32_t length,
                                std::string& device);
