// Whole-file writes of the suite's libraries: a file is written to an exclusive temporary file
// beside its target and renamed into place, so that a failed write never leaves a half-written
// file under the real name and a crash right after a successful write cannot lose it.
//
// Steps: create the temporary beside the target (mkostemp, O_CLOEXEC, 0600 while written),
// write, set the final permission bits, fsync the file, close, open the folder, rename onto the
// target, fsync the folder.  Any failure up to and including the rename removes the temporary,
// leaves the old file as it was, and is returned to the caller (the failed step and errno), who
// posts its own message: nothing here posts or logs.  A failed sync of the folder comes after
// the rename: the new file is then in place (and the old one gone) but may not survive a crash,
// and the write is still reported as failed.  A folder that can be written and entered but not
// read cannot be opened to be synced: its file system is synced instead (syncfs, through the new
// file), after the rename; in a batch such a folder fails at STEP_SYNC_FOLDER before any rename,
// with the old files untouched.  File
// systems that cannot sync a folder at all (fsync answers EINVAL) count as synced.
//
// The temporary file is named "<target>.tmp.XXXXXX" (six random characters), so it never
// carries the extension of a real output and is never taken for one; a crash while writing
// can leave one behind, which may be deleted.
//
// Permission bits of the written file: with keep_existing, the rwx bits (0777) of the file it
// replaces (not its set-id bits); otherwise, or when there is no such file, `mode` less the
// process's umask (never wider than the umask allows).  The default `mode` is 0666, as open(2)
// gives a new file: an ordinary output follows the umask, whether it is written whole or
// appended to; a file that needs fewer rights (a key, the registry's store) asks for them.  The owner is always the writer: a run as
// the superuser writes only where no other user controls the place (below), so it never
// creates a file for another user.  The file replaced is the one found at open(), which is held
// open from then on: its mode is read from it, never from another file the path names by then,
// at commit before the sync, again after the sync right before the rename, and once more right
// after the rename.  A chmod of the replaced file made while the new one was written, synced or
// renamed is kept: the new file gets it (a later one goes to the new file itself).  A mode given
// after the sync is as durable as the file system makes metadata without a sync.  In a batch
// the rename comes later: a chmod made after this commit and before the batch's rename is not
// followed.
// The umask is read from /proc/self/status without changing it; where that is unavailable it
// is read by setting it to 0777 and back under a lock, so that a file another thread creates
// meanwhile comes out narrower, never wider.
//
// The folder: open() walks the target one step at a time (SUITE_PATH_WALK, suite_path_walk.h),
// following its links, to the folder of the file they end at, and keeps that folder open; the
// temporary is created, renamed and removed relative to it (no step looks the path up again),
// so a folder swapped meanwhile cannot redirect the write.  A run as the superuser keeps the
// walk's rule: where a folder on the way or a link followed is one another user controls (or
// the file replaced is another user's in a sticky folder others write), open() refuses before
// anything is made: STEP_CREATE with EACCES, and refused() names the place.
//
// The target: a symbolic link is written through (the file the chain of links ends at is
// replaced, also when it does not exist yet; the links stay), so that a link to a shared
// location keeps working.  The chain is followed when the object is opened.  A target that
// exists and is not a regular file is never replaced (STEP_CREATE, EISDIR for a folder, EEXIST
// for anything else), nor is one in a folder that does not exist (STEP_CREATE, ENOENT).
//
// Injected failures: the system calls go through SUITE_FILE_REPLACE_CALLS
// (suite_file_replace_calls.h), which a provider may replace.  Without one, the environment
// variable TORVANE_FILE_REPLACE_FAIL, read at each step, makes every replacement of the process
// fail as a broken disk would (EIO): "sync" at STEP_SYNC_FILE, "rename" at STEP_RENAME (any
// other value: none).  It reaches the copy of this helper inside each library, so a test of the
// installed libraries sees every output that is written this way fail, and only those.
//
// The outputs written this way (directly, through PGMIO_OUTPUT_FILE / PGMIO_OUTPUT_STREAM of
// the programming library, or through the gzip-aware stream QTL_ZOFSTREAM of the platform):
//  - programming library (vessick): POF, SOF, JIC and the POF's own formats, RBF (plain and
//    gzip), TTF, HEX of a bitstream, of a POF and of flash data, RPD, DAT, JAM, JBC, SVF, ISC,
//    COF, CDF, signature (digest) files, fault-injection files, partial-reconfiguration and
//    sensitivity outputs, HPS I/O files, test images, key files, device-information and flash
//    databases it generates, the memory map file of a flash mapping; the files of one
//    conversion land together through SUITE_FILE_REPLACE_BATCH;
//  - programmer device catalogue (fandle): the flash INI file;
//  - timing service (ombrel): name dumps, physical timing runs, and the debug dumps a user asks
//    for of the delay trees, the RC simulation and the delay engine (through QTL_ZOFSTREAM:
//    whole, or appended to over a run); its timing stores are saved by the persistence
//    framework's stand-in (pelgrith), whose archive files are written this way;
//  - assembler I/O (quessa): the pin model;
//  - fitter plug-in (pellory): the placement debug dump;
//  - the platform's record files written whole (FIO_BIN_OFILE, through QTL_ZOFSTREAM).
// QTL_ZOFSTREAM and PGMIO_OUTPUT_FILE in append mode write in place and sync before they report
// success.
//
// Internal to the libraries (not exported): each library that writes files links it.
// An object is used by one thread at a time; distinct objects are independent.
#pragma once

#include "suite_path_walk.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct SUITE_FILE_PERMISSIONS
{
    mode_t mode = 0666;
    bool keep_existing = true;
    // An access ACL the new file is given, through its descriptor, before it takes the target's
    // name (after the mode, which its entries then stand for); empty: none.
    std::vector<SUITE_ACL_ENTRY> acl = {};
};

class SUITE_FILE_REPLACE_BATCH;

class SUITE_FILE_REPLACE
{
public:
    enum STEP
    {
        STEP_NONE,    // no failure
        STEP_CREATE,  // temporary file beside the target
        STEP_WRITE,
        STEP_PERMISSIONS,
        STEP_SYNC_FILE,
        STEP_CLOSE,
        STEP_RENAME,
        STEP_SYNC_FOLDER
    };

    explicit SUITE_FILE_REPLACE(std::string target, SUITE_FILE_PERMISSIONS permissions = {});
    // The file `name` of the open folder `folder` (a walk's or a lock's folder(); duplicated, the
    // caller keeps its own), without a walk of its own: for a caller that walked the path once
    // and works in what it opened (a lock, a read, then this write).  `name` is one part (no '/',
    // not "." or ".."; else STEP_CREATE with EINVAL), and a symbolic link at it is refused
    // (STEP_CREATE, ELOOP), never written through.  `shown` is the folder's path: target() and
    // resolved() are "<shown>/<name>".  The superuser's rule is kept for what is at `name`.
    SUITE_FILE_REPLACE(int folder, const std::string& name, const std::string& shown,
                       SUITE_FILE_PERMISSIONS permissions = {});
    ~SUITE_FILE_REPLACE();  // abandons an uncommitted write: the temporary is removed
    SUITE_FILE_REPLACE(const SUITE_FILE_REPLACE&) = delete;
    SUITE_FILE_REPLACE& operator=(const SUITE_FILE_REPLACE&) = delete;

    // Each call answers false once any step has failed (the first failure is kept), and a
    // call out of order (write or commit before open, open twice, anything after commit)
    // fails at its own step with EBADF.
    bool open();                                   // creates the temporary
    bool write(const void* data, std::size_t size);  // all of it: short writes and EINTR are retried
    bool commit();                                 // permissions, sync, close, rename, sync folder
    // A check that commit() asks right before its rename (in a batch, right before the file is
    // held): false with `why` abandons the write at STEP_RENAME (ECANCELED), the target as it
    // was, and stopped() and failure_text() tell `why`.  A writer under a lock checks there, as
    // late as it can, that it still holds the lock and that the place is still the one it took.
    void check_before_rename(std::function<bool(std::string& why)> check) { m_check = std::move(check); }
    void abandon();                                // removes the temporary; the target is untouched

    STEP failed_step() const { return m_failed_step; }
    int failed_errno() const { return m_failed_errno; }
    // "<step>: <strerror>" of the failure, for the caller's message ("<step>: <why>" for a
    // refusal of the superuser's rule); "" when nothing failed.
    std::string failure_text() const;
    // Why open() refused a run as the superuser (the place and whose it is); "" otherwise.
    const std::string& refused() const { return m_refused; }
    // Why the check before the rename stopped commit(); "" otherwise.
    const std::string& stopped() const { return m_stopped; }
    const std::string& target() const { return m_target; }
    // The file that commit() replaces, as open() reached it (links followed); "" before.
    const std::string& resolved() const { return m_resolved; }
    // The temporary file while one exists (for the caller's diagnostics); "" otherwise.
    const std::string& temporary() const { return m_temporary; }
    // The folder every step works in, opened once by open() (an O_PATH descriptor; -1 before),
    // for a caller that checks it is the folder it means.
    int folder() const { return m_folder; }
    // The file that commit() puts in place, opened for reading and writing, between open() and
    // commit() (-1 otherwise): a caller that derives a check from what it wrote reads it here
    // (pread), never by a name that another writer may have replaced meanwhile.
    int descriptor() const { return m_fd; }

private:
    bool fail(STEP step, int error);
    void remove_temporary();

    std::string m_target;
    std::string m_resolved;  // the target with its symbolic links followed, once opened
    SUITE_FILE_PERMISSIONS m_permissions;
    std::string m_temporary;
    std::string m_refused;
    std::string m_stopped;
    std::function<bool(std::string& why)> m_check;
    int m_folder = -1;       // the target's folder (O_PATH), opened once by open()
    int m_given_folder = -1;  // the caller's folder, when given one: open() walks nothing
    std::string m_given_name;  // the file's name in it
    bool m_replaces = false;  // a regular file was at the target when opened: m_existing
    struct stat m_existing = {};
    int m_existing_fd = -1;  // that file, held (O_PATH) from open() to the end
    int m_fd = -1;
    bool m_opened = false;
    STEP m_failed_step = STEP_NONE;
    int m_failed_errno = 0;
};

// The process's umask, read without changing it where the system tells it (as the writer reads
// it for a new file's mode).
mode_t suite_file_umask();

// The whole file in one call.  On failure, *failure (when given) receives the failure text;
// *refused (when given) receives refused(): why a run as the superuser was refused, else "".
bool suite_replace_file(const std::string& target, const void* data, std::size_t size,
                        SUITE_FILE_PERMISSIONS permissions = {}, std::string* failure = nullptr,
                        std::string* refused = nullptr);

// The whole-file writes of one request that land together or not at all.  While a batch is open
// on a thread, commit() of every SUITE_FILE_REPLACE on that thread does all its steps but the
// rename (the file is written, synced and closed; its folder opened) and holds the temporary.
// commit() of the batch then puts every held file in place, in the order they were held, and
// syncs their folders; a batch destroyed uncommitted removes the held temporaries, and the
// targets stay as they were.
//
// A failed rename midway puts back what it can: each target already replaced gets its old file
// again (kept under a second name, "<temporary>.old", until the end), and one that did not exist
// before is removed; where no second name could be made (a file system without hard links), the
// new file stays.  A failed folder sync after every rename leaves the new files in place and
// reports the failure, as for a single file.
//
// A batch opened while another is open on the thread joins it: its commit() answers true and
// leaves the files to the outer one.  Held files are not under their names yet: a reader of one
// written earlier in the same request opens current_file(target).
//
// Worker threads: a batch is open on the thread that opened it.  A worker thread of the same
// request joins it for as long as a WORKER lives on that thread, made from the batch that
// current() answered on the opening thread: the worker's commits are then held by the batch
// (and its batches join it) as the opening thread's are, in the order the commits came.  Every
// WORKER must end before the batch is committed or destroyed (the request joins its workers
// first); a commit() while one lives fails (STEP_RENAME, EBUSY) and drops the held files.  A
// worker without a WORKER writes its files on its own, each put in place by its commit.
// Internal to the libraries, like SUITE_FILE_REPLACE.  The opening thread alone commits; hold
// and current_file are safe from any joined thread.
class SUITE_FILE_REPLACE_BATCH
{
public:
    // Joins the current thread to `batch` (none when null, or when a batch is already open on
    // this thread: that one keeps the thread's files) until destroyed.
    class WORKER
    {
    public:
        explicit WORKER(SUITE_FILE_REPLACE_BATCH* batch);
        ~WORKER();
        WORKER(const WORKER&) = delete;
        WORKER& operator=(const WORKER&) = delete;

    private:
        SUITE_FILE_REPLACE_BATCH* m_batch = nullptr;
    };

    SUITE_FILE_REPLACE_BATCH();
    ~SUITE_FILE_REPLACE_BATCH();
    SUITE_FILE_REPLACE_BATCH(const SUITE_FILE_REPLACE_BATCH&) = delete;
    SUITE_FILE_REPLACE_BATCH& operator=(const SUITE_FILE_REPLACE_BATCH&) = delete;

    // Puts every held file in place; false (the batch's failure kept) when one could not be.
    bool commit();
    // The target whose step failed, and "<step>: <strerror>", for the caller's message.
    const std::string& failed_target() const { return m_failed_target; }
    std::string failure_text() const;

    // The file holding what the open batch of this thread will put at `target` (its
    // temporary), or `target` itself when nothing is held for it.
    static std::string current_file(const std::string& target);
    // The batch open on this thread (its own or one it joined as a worker), or null.
    static SUITE_FILE_REPLACE_BATCH* current() { return s_open; }

private:
    friend class SUITE_FILE_REPLACE;
    struct HELD
    {
        std::string target;
        std::string resolved;
        std::string temporary;
        int folder;  // the folder of both, owned by the batch
    };

    void hold(const std::string& target, const std::string& resolved, const std::string& temporary, int folder);
    void drop_held(std::size_t from);  // removes the temporaries from `from` on, closes every folder
    bool fail(const std::string& target, SUITE_FILE_REPLACE::STEP step, int error);

    static thread_local SUITE_FILE_REPLACE_BATCH* s_open;

    bool m_joined;
    bool m_committed = false;
    mutable std::mutex m_lock;  // m_held, for the workers
    std::atomic<int> m_workers{0};
    std::vector<HELD> m_held;
    std::string m_failed_target;
    SUITE_FILE_REPLACE::STEP m_failed_step = SUITE_FILE_REPLACE::STEP_NONE;
    int m_failed_errno = 0;
};
