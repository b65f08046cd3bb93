// Raw binary (RBF), tabular text (TTF) and raw programming data (RPD) files of a finished
// configuration bitstream or a block of flash bytes.  The writers know nothing of devices or
// setups; each works on its own copy of the path:
//  - RBF: the extension becomes "rbf" unless it already contains "rbf"; the bytes in order,
//    optionally gzip-compressed as a whole.  A non-zero CRC replaces the four bytes at
//    `crc_offset` (least significant byte first); a CRC of 0 leaves the stream unchanged.
//  - TTF: the extension becomes "ttf" unless it already contains "ttf"; each byte as a decimal
//    number right-aligned in a field of 3, separated by ",", a line break after every 16th.
//  - RPD: the extension is always "rpd"; the bytes in order, each bit-reversed on request, less
//    an optional range of skipped byte indices.
// Every file is written under a temporary name and renamed into place when complete; on any
// failure EPGMIO_FILE_IO_ERROR is posted with the full path, the result is false and no file
// is left under the name.  A bit count that is not a multiple of 8, and a non-zero RBF CRC on a
// stream shorter than crc_offset + 4 bytes, are caller errors (fatal internal errors).
//
// Threading: the writers share no state.
#pragma once

#include "vessick_export.h"

class FIO_PATH;
class PGMIO_BIT_VECTOR;

VESSICK_EXPORT bool pgmio_write_rbf_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream, bool gzip,
                                         unsigned crc, unsigned crc_offset);
VESSICK_EXPORT bool pgmio_write_ttf_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream);
VESSICK_EXPORT bool pgmio_write_rpd_file(const FIO_PATH& path, const unsigned char* bytes, unsigned bit_count,
                                         unsigned first_skipped, unsigned n_skipped, bool reverse_bits);
