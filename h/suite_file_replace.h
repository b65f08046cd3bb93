// Whole-file writes of the suite's libraries: a file is written to an exclusive temporary file
// beside its target and renamed into place, so that a failed write never leaves a half-written
// file under the real name and a crash right after a successful write cannot lose it.
//
// Steps: create the temporary beside the target (mkstemp, 0600 while written), write, fsync the
// file, set the final permission bits, close, rename onto the target, fsync the folder.  Any
// failure removes the temporary, leaves the old file as it was, and is returned to the caller
// (the failed step and errno), who posts its own message: nothing here posts or logs.
//
// Permission bits of the written file: with keep_existing, those of the file it replaces;
// otherwise, or when there is no such file, `mode` less the process's umask (never wider than
// the umask allows).
//
// Internal to the libraries (not exported): each library that writes files links it.
// An object is used by one thread at a time; distinct objects are independent.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

struct SUITE_FILE_PERMISSIONS
{
    mode_t mode = 0644;
    bool keep_existing = true;
};

class SUITE_FILE_REPLACE
{
public:
    enum STEP
    {
        STEP_NONE,          // no failure
        STEP_CREATE,        // temporary file beside the target
        STEP_WRITE,
        STEP_SYNC_FILE,
        STEP_PERMISSIONS,
        STEP_CLOSE,
        STEP_RENAME,
        STEP_SYNC_FOLDER
    };

    explicit SUITE_FILE_REPLACE(std::string target, SUITE_FILE_PERMISSIONS permissions = {});
    ~SUITE_FILE_REPLACE();  // abandons an uncommitted write: the temporary is removed
    SUITE_FILE_REPLACE(const SUITE_FILE_REPLACE&) = delete;
    SUITE_FILE_REPLACE& operator=(const SUITE_FILE_REPLACE&) = delete;

    bool open();                                   // creates the temporary
    bool write(const void* data, std::size_t size);
    bool commit();                                 // sync, permissions, close, rename, sync folder
    void abandon();                                // removes the temporary; the target is untouched

    STEP failed_step() const { return m_failed_step; }
    int failed_errno() const { return m_failed_errno; }
    // "<step>: <strerror>" of the failure, for the caller's message; "" when nothing failed.
    std::string failure_text() const;
    const std::string& target() const { return m_target; }

private:
    bool fail(STEP step, int error);

    std::string m_target;
    SUITE_FILE_PERMISSIONS m_permissions;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    STEP m_failed_step = STEP_NONE;
    int m_failed_errno = 0;
};

// The whole file in one call.  On failure, *failure (when given) receives the failure text.
bool suite_replace_file(const std::string& target, const void* data, std::size_t size,
                        SUITE_FILE_PERMISSIONS permissions = {}, std::string* failure = nullptr);
