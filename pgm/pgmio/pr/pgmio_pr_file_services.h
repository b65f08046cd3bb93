// The file access of the PR mask merges: reading and writing MSF, PMSF, PSM and SOF files.
// The library's provider reads through PGMIO_ASSEMBLER_SCRIBE::read_pof and writes through
// PGMIO_POFIO::write_pof_file for the device named in the file; tests register their own.
// Internal to the library.  One registration at a time, on the caller's thread.
#pragma once

#include <string>

class FIO_PATH;
class PGMIO_BITFIELD;
class PGMIO_PR_MASK;
class PGMIO_SENSITIVITY_MAP;

class PGMIO_PR_FILE_SERVICES
{
public:
    virtual ~PGMIO_PR_FILE_SERVICES() = default;
    // True with what the file holds (each out pointer may be null; what is handed out is new
    // and the caller's); false after the reader's message with nothing handed out.
    virtual bool read(const FIO_PATH& path, PGMIO_BITFIELD** image, PGMIO_SENSITIVITY_MAP** map,
                      PGMIO_PR_MASK** pr_mask, std::string& device_name) = 0;
    // Writes a file of `kind` ("msf", "pmsf") for the named device; false after a message.
    virtual bool write(const FIO_PATH& path, const std::string& kind, const PGMIO_BITFIELD* image,
                       const std::string& device_name, PGMIO_SENSITIVITY_MAP* map, const PGMIO_PR_MASK* pr_mask,
                       bool compress) = 0;
};

// Registers `services` (null: the library's own) and answers the one registered before.
PGMIO_PR_FILE_SERVICES* pgmio_register_pr_file_services(PGMIO_PR_FILE_SERVICES* services);
PGMIO_PR_FILE_SERVICES& pgmio_pr_file_services();
