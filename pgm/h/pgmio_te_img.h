// PGMIO_TE_IMG: writes the CRAM and I/O configuration (IOCSR) contents of one device image as
// a CRAM image file: a 108-byte header describing the array, the CRAM as rows of 32-bit words
// (one row per frame bit, one column per frame, with zero rows for the device's spare rows),
// then the IOCSR bits.  All numbers little-endian.
//
// The file is written whole through a temporary name beside the target and renamed into place:
// a failed open, write or close leaves no file (and the old one untouched), posts
// EPGMIO_FILE_IO_ERROR and answers false.  A device without constant records, F2P constants or
// spare-row constants, or with 0 frames, is a fatal internal error.
//
// Stateless; any thread.
#pragma once

#include "vessick_export.h"

#include <string>

class PGMIO_BITFIELD;
class ZUR_UROICE;

class VESSICK_EXPORT PGMIO_TE_IMG
{
public:
    // `cram` holds frame bits x frames bits; `iocsr` the IOCSR bits, or null for zeros.
    static bool write(const unsigned char* cram, const unsigned char* iocsr, const ZUR_UROICE* device,
                      const std::string& file_name);
    // The same from an image; false (nothing written) when its CRAM or CFF section is smaller
    // than the device's layout.
    static bool write(const PGMIO_BITFIELD* image, const ZUR_UROICE* device, const std::string& file_name);
};
