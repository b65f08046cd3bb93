// PGMIO_CMD_LN_INTERFACE: lets a command-line tool write a JAM, JBC or ISC file, or an SVF
// file at a chosen programming voltage, for a chain without handling the writer objects.  The
// interface holds no state; each call builds its writer, runs it and destroys it.
#pragma once

#include "vessick_export.h"

#include <string>
#include <vector>

class FIO_PATH;
class PGM_CHAIN_ELEMENT;

class VESSICK_EXPORT PGMIO_CMD_LN_INTERFACE
{
public:
    PGMIO_CMD_LN_INTERFACE() = default;
    PGMIO_CMD_LN_INTERFACE(const PGMIO_CMD_LN_INTERFACE&) = default;
    PGMIO_CMD_LN_INTERFACE& operator=(const PGMIO_CMD_LN_INTERFACE&) = default;

    // A JAM, JBC or ISC file by the extension of `output`.
    bool create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output);
    // An SVF file.  `voltage` is exactly "3.3v", "1.8v" or "5.0v"; bit 1 of `flags` writes a
    // verify file instead of a program file; `blank_check` adds blank-check vectors.
    bool create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string max_tck_frequency,
                            std::string voltage, const FIO_PATH& output, bool blank_check, unsigned flags);
};
