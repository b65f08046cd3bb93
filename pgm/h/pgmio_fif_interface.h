// The entry of the fault-injection file writer (PGMIO_FIF_INTERFACE): called by the conversion
// writer after it has written the raw binary file of a one-device chain.  A class of static
// members only.
//
// pgmio_fif_write (output path, the frames of lane 0 of page 0 (a copy of the deque; the frames
// stay the caller's), the setup, the CRC-32 of the raw binary file) -> true when the file was
// written ("<path>.fif" unless the extension contains "fif").  False, with a message, for a
// device of a family without fault-injection files ("Unsupported family", internal, not fatal),
// a device without fault-injection data (EPGMIO_UNSUPPORTED_DEVICE, nothing written), data
// that does not fit the bitstream, or a file that could not be opened or written (the target
// stays as it was).
//
// Threading: none.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <deque>

class FIO_PATH;
class PGMIO_BIT_VECTOR;
class PGMIO_CCF;

class VESSICK_EXPORT PGMIO_FIF_INTERFACE
{
public:
    static bool pgmio_fif_write(const FIO_PATH& path, std::deque<PGMIO_BIT_VECTOR*> frames, PGMIO_CCF* ccf_options,
                                std::uint32_t rbf_crc32);
};
