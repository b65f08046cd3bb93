// Writers that hand their caller the bytes they committed, and the reports made from them: a
// check of an output (its digest in the authentication report) comes from what this process
// wrote, read back through the written file's own descriptor before the file takes its name,
// never from the name afterwards.  Internal to vessick.
#pragma once

#include "pgmio_pofio.h"

#include <string>

class FIO_PATH;
class PGMIO_BIT_VECTOR;
class PGMIO_CCF;

// pgmio_write_rbf_file, handing `read_back` the bytes of the RBF as committed (they count only
// when the call answers true).
bool pgmio_write_rbf_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream, bool gzip, unsigned crc,
                          unsigned crc_offset, const PGMIO_READ_BACK& read_back);

// pgmio_write_signature_file with the output file's digest as its writer took it.
void pgmio_write_signature_file(const FIO_PATH& output, const std::string& output_digest, PGMIO_CCF* setup,
                                int scheme);
