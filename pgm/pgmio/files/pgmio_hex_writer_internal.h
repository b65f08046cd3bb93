// A HEX file of several blocks written whole, for the library's own writers: the parts follow one
// another as pgmio_write_hex_file writes the first and appends each next one (counting up, the
// bytes as given), but into one new file that takes its name only when every part was written.
// Internal to vessick; the threading of pgmio_hex_writer.h.
#pragma once

#include "fio.h"

#include <cstdint>
#include <vector>

struct PGMIO_HEX_PART
{
    const unsigned char* bytes;
    std::uint64_t n_bytes;
    std::uint32_t start;  // the address of bytes[0]
    bool end_of_file;     // the part ends with the end-of-file record
};

// Writes the parts to `path` (its name as given).  A part that does not fit in the 32-bit
// address space is refused as pgmio_write_hex_file refuses it, before anything is written; a
// failed write posts the file error.  True when the whole file was written.
bool pgmio_write_hex_parts(const FIO_PATH& path, const std::vector<PGMIO_HEX_PART>& parts);
