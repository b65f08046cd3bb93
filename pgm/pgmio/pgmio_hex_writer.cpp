// Ulvek HEX writers.
#include "pgmio_hex_writer.h"

#include "vessick_internal_error.h"

bool pgmio_write_hex_file(const FIO_PATH&, const unsigned char*, unsigned, PGMIO_FILE_OPTIONS*, bool, bool, bool)
{
    PGMIO_INTERNAL_ERROR("not available: pgmio_write_hex_file");
}
