// What the device mappings share beyond their base class.  Internal to the library.
#pragma once

#include "pgmio_output_file.h"

#include <string>

class PGMIO_CCF;

// The data of a conversion does not fit its flash: a warning in the compiler's own flow,
// otherwise the prompt naming the device.
void pgmio_flash_mapping_report_cant_fit(const PGMIO_CCF* setup, const std::string& device_name);

// The memory map file of a mapping while it is written: its text goes to a temporary beside
// `path` that close() puts in place.
class PGMIO_FLASH_MAP_FILE
{
public:
    std::string path;
    PGMIO_OUTPUT_FILE output;
};
