// Ulvek HEX output of the library: byte blocks (pgmio_write_hex_file) and configuration
// bitstreams, with 32-bit addressing through extended linear address records.
//
// Records hold at most 128 data bytes and never cross a 64 KiB boundary; hexadecimal digits are
// upper case.  Counting down, byte k of the data lies at address start - k.  A block that does
// not fit in the 32-bit address space from its start address in its direction is refused
// (OPGMIO_BAD_ADDR_SPECIFIED is posted, the only message; no file is written).  A path
// without extension gets "hexout".  A new file is written under a temporary name and renamed
// into place when complete; append mode writes after the existing file's end in place.
// A bit count that is not a multiple of 8 is a caller error (fatal internal error).
//
// Threading: the writers share no state; distinct files may be written from distinct threads.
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

class PGMIO_BIT_VECTOR;

// Writes a configuration bitstream as a new HEX file at `path` with the start address and
// counting direction of `options`: always one extended linear address record first and the
// end-of-file record last.  True when the whole file was written.
VESSICK_EXPORT bool pgmio_write_bitstream_hex_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream,
                                                   PGMIO_FILE_OPTIONS* options);
