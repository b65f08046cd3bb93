// What the conversion setup asks of the programming-file front end, as an interface that
// subsystem registers: the HEX writer (pgmio_write_hex_file).
// Without a registered provider each operation is the fatal internal error "not available:
// <name>".  Internal to the library; tests register doubles from the test folder.
//
// Threading: register before any setup operation runs and withdraw after the last.
#pragma once

#include "fio.h"

#include <cstdint>
#include <vector>

class PGMIO_BITFIELD;
class PGMIO_FILE_OPTIONS;

class PGMIO_CCF_SERVICES
{
public:
    virtual ~PGMIO_CCF_SERVICES() = default;
    // Writes `n_bits` bits of `bytes` as a HEX file with the options' HEX settings.
    virtual bool write_hex_file(const FIO_PATH& path, const unsigned char* bytes, std::uint64_t n_bits,
                                const PGMIO_FILE_OPTIONS& options, unsigned offset, bool flag1, bool flag2) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_CCF_SERVICES* pgmio_register_ccf_services(PGMIO_CCF_SERVICES* services);

bool pgmio_ccf_write_hex_file(const FIO_PATH& path, const unsigned char* bytes, std::uint64_t n_bits,
                              const PGMIO_FILE_OPTIONS& options, unsigned offset, bool flag1, bool flag2);
