// The output file's authentication report: MD5 digests (RFC 1321, 32 lower-case hexadecimal
// digits) of an output file and of the SRAM object file it was made from, and a cumulative
// digest, the MD5 of the two digest texts joined without separator.
//
// pgmio_write_signature_file (output file, conversion setup, scheme 0 = MD5) writes the report
// beside the output file under the output's name plus ".md5.sign".  A setup whose chain holds more
// than one element, or whose element was not read from a file, gets the warning
// WPGMIO_SIGNATURE_TOO_MANY_SOF_ITEMS and no report.  A digested file that cannot be read (also
// one that has gone since it was written) gets EPGMIO_PARTIAL_MISSING_FILE and no report; a report
// that cannot be written gets EPGMIO_FILE_IO_ERROR.  The report is written under a temporary name
// and renamed into place when complete, so a failure leaves no report.  A scheme other than MD5
// is a caller error (fatal internal error "Unsupported hash signature scheme").
//
// Threading: no shared state; a PGMIO_HASH_SIGNATURE is used by one thread.
#pragma once

#include "fio.h"
#include "vessick_export.h"

#include <string>

class PGMIO_CCF;

VESSICK_EXPORT void pgmio_write_signature_file(const FIO_PATH& output, PGMIO_CCF* setup, int scheme);

class VESSICK_EXPORT PGMIO_HASH_SIGNATURE
{
public:
    explicit PGMIO_HASH_SIGNATURE(int scheme);

    // The whole report for `output` made from `source`; true when it was written.
    bool write_report(const FIO_PATH& output, const FIO_PATH& source);
    // The same with the output's digest as its writer took it from the bytes it wrote (the
    // library's own conversions hand it over, so the report never digests a file that another
    // writer put under the output's name after the write).
    bool write_report(const FIO_PATH& output, const std::string& output_digest, const FIO_PATH& source);
    // The report's path for an output file.
    static FIO_PATH report_path(const FIO_PATH& output);
    // The digest text of the file's bytes; false (EPGMIO_PARTIAL_MISSING_FILE posted) when the
    // file cannot be read whole.
    bool digest_file(const FIO_PATH& file, std::string& digest) const;
    // Lines 1 to 10 of the report: origin, date, version, legal texts, the algorithm.
    static std::string header();

private:
    int m_scheme;
};
