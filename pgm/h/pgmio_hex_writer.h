// Ulvek HEX output of the library: byte blocks (pgmio_write_hex_file) and configuration
// bitstreams, with 32-bit addressing through extended linear address records.
#pragma once

#include "vessick_export.h"

class FIO_PATH;
class PGMIO_FILE_OPTIONS;

// Writes `bit_count` bits (a multiple of 8) of `bytes` as a HEX file at `path` with the start
// address and counting direction of `options`.  `append` writes after the file's current end,
// `end_of_file` closes the file with its end-of-file record, `raw` leaves the bytes as given.
// True when the whole file was written.
VESSICK_EXPORT bool pgmio_write_hex_file(const FIO_PATH& path, const unsigned char* bytes, unsigned bit_count,
                                         PGMIO_FILE_OPTIONS* options, bool append, bool end_of_file, bool raw);
