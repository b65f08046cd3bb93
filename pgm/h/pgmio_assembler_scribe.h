// Programming files as the assembler's tools read them back: the image of a POF-family file in
// file order, with the side objects it carries.
//
// Threading: one read at a time per process (the device file reader's catalogue access).
#pragma once

#include "vessick_export.h"

#include <string>

class FIO_PATH;
class PGMIO_BITFIELD;
class PGMIO_PR_MASK;
class PGMIO_REGION_MASK;
class PGMIO_SENSITIVITY_MAP;

class VESSICK_EXPORT PGMIO_ASSEMBLER_SCRIBE
{
public:
    PGMIO_ASSEMBLER_SCRIBE() = delete;

    // Reads the file at `path` (no search elsewhere) through the device file reader.  True with
    // a new image in file order (its tainted flag clear, its MEAB RAM columns as the file holds
    // them), the device name written in the file and, where asked (non-null) and present, a new
    // sensitivity map, PR mask and region mask; the caller owns them.  False after the reader's
    // message.
    static bool read_pof(const FIO_PATH& path, PGMIO_BITFIELD** image, PGMIO_SENSITIVITY_MAP** map,
                         PGMIO_PR_MASK** pr_mask, PGMIO_REGION_MASK** region_mask, std::string& device_name);
};
