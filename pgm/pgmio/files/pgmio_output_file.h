// Output files of the library, both written through SUITE_FILE_REPLACE: a temporary beside the
// target that close() syncs and renames into place (and syncs the folder) only when every write,
// the sync and the close succeeded, so a failed write never leaves a half-written file under the
// real name.  Inside a SUITE_FILE_REPLACE_BATCH the rename waits for the batch.
//
// PGMIO_OUTPUT_FILE: buffered output of the side files (HEX, TTF, RPD, digest reports).  Append
// mode writes after the target's current end in place (the target is created when missing) and
// syncs it before close() answers true; what reached it before a failure stays.  It opens the
// target as the whole-file write does, through a walk (suite_path_walk.h): a run as the superuser
// appends only where no other user controls the place, and a link is followed only by the walk.
//
// Either kind that could not be opened or put in place says why in refused(): the superuser's
// rule's refusal (the place, whose it is and what to do), else the system's cause ("Permission
// denied" for a folder that may not be written, "No such file or directory" for a missing one);
// a caller's "Can't save or open file" message names the file with pgmio_file_in_message, which
// adds that reason.
//
// PGMIO_OUTPUT_STREAM: a gzip-aware stream (plain or gzip) for the programming files (POF, SOF,
// JIC, RBF, JAM, fault-injection files), writing the temporary of its SUITE_FILE_REPLACE through
// that temporary's descriptor (never reopened by name).  A
// caller that derives a check from the file (a digest, a CRC) passes close() a PGMIO_READ_BACK:
// it is handed the bytes of the very file that is committed, read in bounded pieces through
// that file's own descriptor before it takes its name, so the check never describes a file that
// another writer put under the name meanwhile.
//
// Writes are collected in a 32 KiB buffer; the first failure is kept and every later call
// answers false.  Destroying a file that was not closed drops it (the temporary is removed).
// Internal to vessick; one object is used by one thread at a time.
#pragma once

#include "pgmio_pofio.h"
#include "qtl.h"
#include "suite_file_replace.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PGMIO_OUTPUT_FILE
{
public:
    PGMIO_OUTPUT_FILE();
    ~PGMIO_OUTPUT_FILE();
    PGMIO_OUTPUT_FILE(const PGMIO_OUTPUT_FILE&) = delete;
    PGMIO_OUTPUT_FILE& operator=(const PGMIO_OUTPUT_FILE&) = delete;

    // Opens `path` anew (replace) or for appending; false when that failed.
    bool open(const std::string& path, bool append = false);
    // Adds bytes; false once anything failed.
    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Flushes and closes (for a new file: commits it under its name).  True when everything
    // written since open reached the file.
    bool close();
    bool good() const { return !m_failed; }
    // Why open() or close() failed (the superuser's refusal, else the system's cause); "" while
    // nothing failed there.
    const std::string& refused() const { return m_refused; }

private:
    bool flush();

    std::unique_ptr<SUITE_FILE_REPLACE> m_replace;
    int m_fd = -1;  // append mode
    std::string m_refused;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    bool m_failed = true;  // until opened
};

class PGMIO_OUTPUT_STREAM : public QTL_ZOFSTREAM
{
public:
    PGMIO_OUTPUT_STREAM();
    ~PGMIO_OUTPUT_STREAM() override;  // drops a file that was not closed
    PGMIO_OUTPUT_STREAM(const PGMIO_OUTPUT_STREAM&) = delete;
    PGMIO_OUTPUT_STREAM& operator=(const PGMIO_OUTPUT_STREAM&) = delete;

    // Opens `path` anew; `buffer_kb` as for QTL_ZOFSTREAM.  Returns good(); a failure sets failbit.
    bool open(const std::string& path, bool gzip = false, int buffer_kb = 16);
    // Finishes the stream and commits the file; true when all of it reached its place (else
    // badbit is set and the target is as it was).  `read_back` (when given) receives the
    // committed bytes in order before the commit; a file that cannot be read back is not
    // committed.
    bool close(const PGMIO_READ_BACK& read_back = nullptr);
    // Drops what was written; the target is as it was.
    void discard();
    // Why open() or close() failed (the superuser's refusal, else the system's cause); "" while
    // nothing failed there.
    const std::string& refused() const { return m_refused; }

private:
    std::unique_ptr<SUITE_FILE_REPLACE> m_replace;
    std::string m_refused;
};

// Writes all `size` bytes to the open file `fd` (short writes and EINTR retried); false with
// errno when a write fails.
bool pgmio_write_all(int fd, const void* bytes, std::size_t size);

// `path` for a "Can't save or open file" message: with the cause `refused` (the superuser's
// refusal, or the system's cause), when there is one, after it.
std::string pgmio_file_in_message(const std::string& path, const std::string& refused);

// Why the whole-file write `file` failed, for a message: the superuser's refusal, else why the
// check before its rename stopped it, else the system's cause of the failed step; "" when
// nothing failed.
std::string pgmio_file_cause(const SUITE_FILE_REPLACE& file);

// suite_replace_file, with *cause (when given) set to pgmio_file_cause of a failure ("" else).
bool pgmio_replace_file(const std::string& path, const void* data, std::size_t size,
                        SUITE_FILE_PERMISSIONS permissions = {}, std::string* cause = nullptr);

// The cause of a failed system call, `error` (an errno), for a message.
std::string pgmio_error_cause(int error);

// Why a file could not be made in `folder` (a temporary file of the temporary folder), the
// making having failed with `error`: the superuser's refusal of the folder's way when there is
// one (a folder of another user's on it), else the cause `error`.
std::string pgmio_folder_cause(const std::string& folder, int error);
