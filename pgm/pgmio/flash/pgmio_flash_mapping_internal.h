// What the device mappings share beyond their base class.  Internal to the library.
#pragma once

#include <string>

class PGMIO_CCF;

// The data of a conversion does not fit its flash: a warning in the compiler's own flow,
// otherwise the prompt naming the device.
void pgmio_flash_mapping_report_cant_fit(const PGMIO_CCF* setup, const std::string& device_name);
