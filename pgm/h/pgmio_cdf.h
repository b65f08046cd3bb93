// Chain description files: the chain of a programmer saved as text, in three dialects that
// PGMIO_CDF::read tells apart by the file's extension (the path library's kinds 82 ".cdf",
// 106 ".jcf" and 107 ".fcf"), and the user parts file that keeps the user-defined JTAG
// devices of the catalogue in the chain description syntax.
//
// Contract:
//  - read() hands the caller a new chain in chain order; the caller owns its elements.  After
//    a failed read the chain is empty and every element the read made is destroyed.  A file
//    that cannot be opened reads as an empty chain (true; the CDF dialect posts
//    EPGMIO_FILE_IO_ERROR first).  A chain handed in non-empty is a broken invariant.
//  - Every file is outside input: numbers are decimal digits only and fit 32 bits, a token is
//    at most 32 KiB, a line names at most 16 secondary devices, PFL paths and child masks;
//    anything else is a syntax error with a message and a failed result.
//  - write() and write_usr_parts() build the whole text first and put it in place through a
//    temporary file beside the target (nothing half-written under the real name).  Any
//    failure, also a name or path that quoted text cannot hold (a double quote or a line end),
//    posts EPGMIO_FILE_IO_ERROR and answers false.
//  - A JCF read and read_usr_parts change the device catalogue (user devices added or
//    replaced).  read_usr_parts takes back, when it fails, only the devices it created, and
//    undefines in the JTAG server every IDCODE it defined: the catalogue and the server are
//    left as they were.  A JCF replacement whose IDCODE the JTAG server refuses fails the
//    read and leaves the user device's old definition in the catalogue and the server.
//
// All members are static; one thread at a time (the device catalogue is not locked).
#pragma once

#include "vessick_export.h"

#include <string>
#include <vector>

class FIO_PATH;
class PGM_CHAIN_ELEMENT;

// The kind of a chain: 0 passive-serial download, 1 in-socket, 2 JTAG, 3 active serial.
enum PGM_PROGRAMMING_MODE : int
{
    PGM_PROGRAMMING_MODE_DOWNLOAD = 0,
    PGM_PROGRAMMING_MODE_IN_SOCKET = 1,
    PGM_PROGRAMMING_MODE_JTAG = 2,
    PGM_PROGRAMMING_MODE_ASC = 3
};

// The caller's answer when a JTAG chain file redefines a user device that the catalogue
// holds: 0 replace the catalogue's definition, 2 refuse (the read fails), other values keep it.
enum PGM_UPDATE_DEVICE_CODE : int
{
    PGM_UPDATE_DEVICE_REPLACE = 0,
    PGM_UPDATE_DEVICE_KEEP = 1,
    PGM_UPDATE_DEVICE_REFUSE = 2
};

// Arguments: the device name, the file's value as text, the catalogue's value as text.
using PGM_UPDATE_DEVICE_CALLBACK = PGM_UPDATE_DEVICE_CODE (*)(std::string*, std::string*, std::string*);

class PGMIO_CDF_IFILE;

class VESSICK_EXPORT PGMIO_CDF
{
public:
    PGMIO_CDF() {}
    PGMIO_CDF(const PGMIO_CDF&) {}
    PGMIO_CDF& operator=(const PGMIO_CDF&) { return *this; }

    static bool read(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode, std::vector<PGM_CHAIN_ELEMENT*>& chain,
                     PGM_UPDATE_DEVICE_CALLBACK update, bool quiet_missing);
    // Saves the chain as a chain description file.  Writing reads the elements' flash devices
    // and leaves an element with several flashes at its last flash index.  A mode outside 0 to
    // 3 is the fatal internal error "Unsupported Chain type".
    static bool write(const FIO_PATH& path, PGM_PROGRAMMING_MODE mode, const std::vector<PGM_CHAIN_ELEMENT*>& chain);

    // "name,path,10;" per element of the file's chain, as a new zero-terminated text (freed
    // with free_cdf_jtag_info_str); null when the read fails.
    static char* get_cdf_jtag_info_str(const FIO_PATH& path);
    static void free_cdf_jtag_info_str(char** text);

    static bool write_usr_parts(const FIO_PATH& path);
    // A file that does not exist adds nothing and answers true; one that exists and cannot be
    // read posts EPGMIO_FILE_IO_ERROR and answers false.
    static bool read_usr_parts(const FIO_PATH& path);

private:
    static bool read_cdf_file(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode,
                              std::vector<PGM_CHAIN_ELEMENT*>& chain, bool quiet_missing);
    static bool read_fcf_file(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode,
                              std::vector<PGM_CHAIN_ELEMENT*>& chain);
    static bool read_jcf_file(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode,
                              std::vector<PGM_CHAIN_ELEMENT*>& chain, PGM_UPDATE_DEVICE_CALLBACK update);
    // Instruction-register length (1 to 255), a second number (read, not used) and a
    // hexadecimal IDCODE after a JCF device name; *line follows the reader after each token.
    static bool read_user_device_from_jcf(PGMIO_CDF_IFILE& in, unsigned long* ir_length, unsigned long* second,
                                          unsigned long* idcode, unsigned* line);
    static bool add_user_device(std::string name, unsigned long ir_length, unsigned long idcode);
};
