// Paths walked one step at a time from an opened folder, the rule a run as the superuser keeps
// (it acts only in places no other user controls), and every change the libraries and their
// stand-ins make to the file system: each is made relative to a folder a walk opened.  Besides
// this, the whole-file writer and the regular-file reader, no object of the libraries opens or
// changes the file system by name (the build's check tools/file_system_imports.py sees to it).
//
// A walk opens the start (the root for an absolute path, the current folder or a folder the
// caller opened for a relative one), then each part of the path relative to the folder opened
// before it (openat, O_PATH | O_NOFOLLOW), and looks at what it opened (fstat of the descriptor),
// never at a path: a folder is entered through its descriptor, and a symbolic link's owner and
// target are read from the link opened (readlinkat of its descriptor), its target walked in
// turn (more than 40 links: ELOOP).  Whatever is done after the walk works relative to the
// folder it hands out, so that nothing swapped meanwhile under a path can redirect it.
//
// The superuser's rule (effective uid 0, asked once per walk): every folder on the way, and
// every symbolic link followed, must be one no other user controls: a folder owned by uid 0
// whose group and other write bits are clear, or a sticky folder owned by uid 0 (such as /tmp),
// whose entries are then checked one by one (each folder, link or file of it the walk meets
// belongs to uid 0); a link owned by uid 0.  A relative path walked from the current folder
// checks that folder and each folder above it too.  A walk that meets another place refuses
// before anything is opened further or made: EACCES, with refused() naming the place (from the
// root, also for a relative path), whose it is and that the run must be made as its owner.  A
// run as any other user has no rule of its own: the kernel's permissions decide, as they do for
// a path opened whole.
//
// Cost: a folder on the way costs its openat and the close of the folder before it; the
// superuser's walk adds the fstat its rule reads.  A link met on the way costs a second openat,
// an fstat and its readlinkat; the last part of a walk to a file or an entry an fstat.
//
// Invariants: a walk that answers 0 holds an open folder (O_PATH | O_DIRECTORY) that passed the
// rule, and the name of the last part in it; a failed walk holds nothing.  Folders made by a walk
// are made with mkdirat in the folder the walk holds, never by a path.
//
// Internal to the libraries (suite_common, like the whole-file writer beside it).  One object is
// used by one thread at a time; distinct objects are independent; the free functions are
// thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

class SUITE_PATH_WALK
{
public:
    SUITE_PATH_WALK() = default;
    ~SUITE_PATH_WALK();
    SUITE_PATH_WALK(const SUITE_PATH_WALK&) = delete;
    SUITE_PATH_WALK& operator=(const SUITE_PATH_WALK&) = delete;

    // The file `path` names: every link on the way and at its end followed, so that folder()
    // is the folder holding the file the chain ends at and name() its name there (which need
    // not exist yet).  0, or the errno of the failure: EISDIR when the path ends at a folder,
    // ENOENT when a folder on the way is missing, EACCES for a refusal.
    // A relative path starts in `at` (an open folder; its shown name `shown`), else in the
    // current folder.
    int to_file(const std::string& path, int at = -1, const std::string& shown = std::string());
    // The entry `path` names, as a removal or a rename sees it: links on the way followed, the
    // last part not (a link there is the entry itself, a folder there is not entered), so that
    // folder() holds it and name() is its name (which need not exist yet).  Slashes at the end
    // are dropped; a path that ends in "." or ".." or is the root names no entry (EINVAL).  For
    // the superuser an existing entry of another user in a sticky folder others write is
    // refused (EACCES).
    int to_entry(const std::string& path, int at = -1, const std::string& shown = std::string());
    // The folder `path` names, links followed; folder() is that folder and name() is empty.
    // With `make` (not 0) each missing folder is made (mkdirat): `parents` for those above the
    // last, `make` for the last (the last part that names a folder: "a/b/" and "a/b/." make b
    // with `make`), both less the umask; a run as the superuser also clears their group and
    // other write bits, so that what it makes is a place its rule lets it use.  A path in which
    // ".." follows a folder that does not exist is refused before anything is made (ENOENT,
    // refused() naming the path and that folder): a later walk of it without making would find
    // the folder missing.  *made tells whether the last one was.
    int to_folder(const std::string& path, mode_t make = 0, bool* made = nullptr, mode_t parents = 0755);
    // The entry `name` (one part: no '/', not "", "." or ".."; else EINVAL) of the folder `folder`
    // names, however `folder` is spelled (with or without a '/' at its end): `folder` walked as
    // to_folder() walks it, so that folder() is that folder and name() is `name` (which need not
    // exist; a link there is the entry itself).  How a caller's folder and a name in it are
    // joined: never by their text.
    int to_file_in(const std::string& folder, const std::string& name);
    // The folder `path` names, walked as to_folder() walks it (links on the way followed under
    // the rule) but entered as itself: a symbolic link at the end (a trailing "/" or "." after it
    // changes nothing) is not followed, for every user (ELOOP, refused() naming it).  A folder
    // that is changed as a whole (cleared) is reached so.  With `make` (not 0) the last folder is made when missing, less the umask
    // (the superuser's as to_folder() makes them); a missing folder above it is not (ENOENT).
    // A relative path starts in `at` (its shown name `shown`), else in the current folder.
    int to_folder_unfollowed(const std::string& path, mode_t make = 0, bool* made = nullptr, int at = -1,
                             const std::string& shown = std::string());

    // The folder `path` names inside the open folder `outer` (shown as `outer_shown`), walked from
    // where `path` itself starts (not from `outer`) and entered as to_folder_unfollowed() enters
    // it, its last folder made with `make` when missing: it lies inside `outer` when `outer` is
    // one of the folders above it (by device and inode, never by the paths' text), so that a
    // ".." or a link on the way that leads out of `outer` leads nowhere.  A folder elsewhere, or
    // `outer` itself, is refused (EINVAL, refused() naming both) before anything is made.
    int to_folder_inside(const std::string& path, int outer, const std::string& outer_shown, mode_t make = 0,
                         bool* made = nullptr);

    int folder() const { return m_folder; }
    const std::string& name() const { return m_name; }
    // What was reached, as a path for messages: the folders and links walked, "<folder>/<name>".
    std::string path() const;
    // The folder's path as reached (for messages and for naming files in it to a tool).
    const std::string& shown() const { return m_shown; }
    // Why a walk was refused (EACCES), or why a path is not one to make folders for (ENOENT for
    // a ".." after a missing folder); "" otherwise.  Places in it are named as reached, from the
    // root, with no "." or ".." left.
    const std::string& refused() const { return m_refused; }
    // Hands the folder to the caller, who closes it.
    int release_folder();

private:
    enum class END
    {
        FILE,
        ENTRY,
        FOLDER
    };
    struct STEPS;

    int walk(const std::string& path, int at, const std::string& shown, END end, mode_t make, mode_t parents,
             bool* made, bool follow = true);
    // For to_folder_inside(): "" when the folder `fd` lies inside the outer folder (`below`: below
    // it, not the outer folder itself), else why not, naming `place`.
    std::string outside(int fd, const std::string& place, bool below);
    int start(const std::string& path, int at, const std::string& shown);
    int start_at_root();
    int check_current_folders(int fd);
    int step(STEPS& steps);
    int step_missing(STEPS& steps, const std::string& part, const std::string& place);
    int step_link(STEPS& steps, int fd, const struct stat& st, const std::string& place);
    int end_entry(STEPS& steps, const struct stat& st, const std::string& part, const std::string& place);
    bool allowed(const struct stat& st, const std::string& place);
    // `place` for a message: a place relative to the current folder is named from the root.
    std::string for_message(const std::string& place) const;
    void enter(int fd, const std::string& place);
    int fail(int error);
    void reset();

    int m_folder = -1;
    bool m_superuser = false;  // the walk's user, asked once when it starts
    std::string m_shown;  // the folder's path for messages
    std::string m_name;
    std::string m_refused;
    std::string m_base;  // the current folder's path, for messages of a walk that starts in it
    int m_outer = -1;  // to_folder_inside(): the folder it must stay inside, and its shown name
    std::string m_outer_shown;
};

// True when the open folder `outer` is the open folder `folder` or one of the folders above it
// (each folder's ".." opened in turn up to the root, compared by device and inode).  False with
// errno set when a folder on the way up cannot be opened.
bool suite_folder_lies_in(int folder, int outer);

// The name of the user `uid` for a message ("user <uid>" when the system knows no name).
std::string suite_user_name(uid_t uid);

// True when the process runs as the superuser, and so keeps the rule above.
bool suite_path_walk_superuser();

// For a run as the superuser: "" when the entry `st` of the open folder `folder` is one no other
// user controls where it lies (any entry of a folder that only the superuser writes; one of
// uid 0 in a sticky folder others write), else why not, naming it as `place`.  "" for any other
// user.
std::string suite_path_walk_entry(int folder, const struct stat& st, const std::string& place);

// For a run as the superuser: "" when the file `st` (reached as `place`) is one of its own, else
// why not.  A file of another user is refused wherever it lies (a hard link in a folder of the
// superuser's own too): what the superuser writes into in place, runs or loads is its own file.
// With `code` (a file run or loaded) a file that a group or other users may write is refused as
// well.  "" for any other user.
std::string suite_path_walk_file(const struct stat& st, const std::string& place, bool code = false);

// The path of `name` in the folder `folder` (spelled with or without a '/' at its end), for a
// reader or writer that takes a path: the folder is walked (SUITE_PATH_WALK::to_folder) and the
// path is the one the walk reached it by (from the root, its links followed) with `name` after
// one '/'.  `name` is a relative path of plain parts (no "", "." or "..", no NUL): anything else
// leaves its folder and gives "".  A folder the walk cannot reach (missing, or refused to the
// superuser) keeps its own spelling, with `name` after one '/', so that the later open says why.
std::string suite_path_in_folder(const std::string& folder, const std::string& name);

// The folder part of a path ("." for a bare name, "/" for a name in the root) and its last part
// (what follows the last '/').
std::string suite_path_folder(const std::string& path);
std::string suite_path_name(const std::string& path);

// ---- Changes in an open folder ------------------------------------------------------------
//
// Each works on the entry `name` of `folder` (a walk's folder(), a lock's folder(), a folder a
// caller holds), through the *at call relative to it: `name` is one part (no '/', not "", "."
// or ".."; else EINVAL), a symbolic link at `name` is never followed (ELOOP where a file is
// opened), and a run as the superuser is refused (EACCES, *refused naming `shown`, the entry's
// path for messages) where an existing entry of another user lies in a sticky folder others
// write.  Calls answering a descriptor answer -1 with errno on failure; the others answer 0 or
// the errno.  Nothing is posted or logged.

// Opens the regular file `name` with `flags` (O_WRONLY | O_APPEND | O_CREAT for an append, one
// made with `mode` less the umask): suite_file_openat_regular with O_NOFOLLOW, so that what is
// not a regular file is refused at once (EISDIR, EINVAL) and a FIFO is never waited for.  Opened
// for writing by the superuser, a file of another user is refused (suite_path_walk_file, EACCES).
// `info` (when given) receives what was opened.
int suite_folder_open(int folder, const std::string& name, int flags, mode_t mode = 0, std::string* refused = nullptr,
                      const std::string& shown = std::string(), struct stat* info = nullptr);
// Opens the regular file `name` only to run or load it (O_PATH | O_NOFOLLOW): no read access is
// asked, so a program its user may execute but not read is opened; fstat and execveat work on it.
// What is not a regular file is refused (EISDIR, ELOOP for a link, EINVAL); `info` receives what
// was opened.
int suite_folder_open_path(int folder, const std::string& name, std::string* refused = nullptr,
                           const std::string& shown = std::string(), struct stat* info = nullptr);
// A new file made exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, O_RDWR, `mode` less the umask):
// `name` holds "XXXXXX" followed by its last `suffix` characters; the X are replaced by random
// letters and digits until a name is free (as mkstemps does).  The descriptor; `name` is then
// the file's name.
int suite_folder_create_temporary(int folder, std::string& name, std::size_t suffix = 0, mode_t mode = 0600);
// A new folder made the same way (mode 0700 less the umask), opened (O_PATH | O_DIRECTORY |
// O_NOFOLLOW): its descriptor, -1 with errno.
int suite_folder_make_temporary(int folder, std::string& name);
// A folder `name` made with `mode` less the umask (mkdirat): 0, EEXIST when something is there.
int suite_folder_make(int folder, const std::string& name, mode_t mode);
// Removes the entry `name` (a link itself, not what it leads to); `folder_too` removes an empty
// folder as well (as remove() does), else a folder is EISDIR.
int suite_folder_remove(int folder, const std::string& name, bool folder_too = false, std::string* refused = nullptr,
                        const std::string& shown = std::string());
// Renames the entry `from` of `from_folder` to `to` of `to_folder` (renameat: the two folders
// may differ, on one file system, else EXDEV), replacing what is at `to` as rename() does.
int suite_folder_rename(int from_folder, const std::string& from, int to_folder, const std::string& to,
                        std::string* refused = nullptr, const std::string& shown = std::string());

// Puts the entry `from` of `folder` at `to` in the same folder only where nothing is there yet
// (renameat2, RENAME_NOREPLACE; on a file system without it a second name, linkat, and `from`
// removed), so that others meet at `to` either nothing or the whole of what was made under
// `from`: 0, EEXIST when something is at `to` (`from` is then left), else the errno.
int suite_folder_rename_new(int folder, const std::string& from, const std::string& to, std::string* refused = nullptr,
                            const std::string& shown = std::string());

// The names in the open folder `folder` (a walk's folder(): listed through a descriptor of its
// own), "." and ".." left out, in the order the folder gives them: 0 or the errno.
int suite_folder_list(int folder, std::vector<std::string>& names);

// One entry of a POSIX access ACL, as the kernel keeps it (acl(5)): its tag, its permission bits
// (4 read, 2 write, 1 search or execute) and the user or group it names (SUITE_ACL_USER and
// SUITE_ACL_GROUP only, else 0).
struct SUITE_ACL_ENTRY
{
    unsigned tag;
    unsigned perm;
    unsigned id;
    bool operator==(const SUITE_ACL_ENTRY&) const = default;
};
enum : unsigned
{
    SUITE_ACL_USER_OBJ = 0x01,
    SUITE_ACL_USER = 0x02,
    SUITE_ACL_GROUP_OBJ = 0x04,
    SUITE_ACL_GROUP = 0x08,
    SUITE_ACL_MASK = 0x10,
    SUITE_ACL_OTHER = 0x20
};
// The access ACL of the open folder `folder` (a walk's folder(): read through a descriptor of its
// own; of a folder its user may enter but not read, through the kernel's link to the descriptor
// held, /proc/self/fd, for that one read), or of the open file `fd`: its entries in the kernel's order, those the mode bits stand
// for where it has no more (no extended ACL, or a file system that keeps none).  0 or the errno.
int suite_folder_acl(int folder, std::vector<SUITE_ACL_ENTRY>& entries);
int suite_file_acl(int fd, std::vector<SUITE_ACL_ENTRY>& entries);
// Sets the access ACL of the open file `fd` (its owner's or the superuser's) to `entries`, in the
// kernel's order (owner, named users by id, owning group, named groups by id, mask, others); the
// kernel sets its mode's permission bits to match.  0 or the errno.
int suite_file_set_acl(int fd, const std::vector<SUITE_ACL_ENTRY>& entries);

// What suite_folder_clear tells of each entry: its path (`shown` and the names below it), whether
// it is a folder, whether it was removed.
using SUITE_FOLDER_CLEARED = std::function<void(const std::string& path, bool folder, bool removed)>;
// Empties the open folder `folder`, all or nothing as far as the folder is not changed meanwhile:
// a first look goes through the whole tree (through descriptors, no link followed) and removes
// nothing when any part of it would stop the removal: a run as the superuser refuses an entry the
// walk's rule refuses (suite_path_walk_entry) and a sub-folder another user controls (EACCES);
// another user is refused another user's entry in a sticky folder (EPERM) and a folder holding
// entries that the user may not change (EACCES; with `force` a sub-folder of the user's own, not
// `folder` itself, passes: the removal makes it writable by its owner first, fchmod of what was
// opened, 0700 added; the look changes no mode);
// folders nested deeper than 256 are ENAMETOOLONG; a folder that cannot be listed or opened, its
// errno.  Then every entry is removed relative to its folder (a symbolic link as the link, a
// sub-folder first emptied the same way through a descriptor opened without following a link),
// the same checks made again for what changed since the look.  0, or the errno of the first
// refusal or failure (the removal stops there), *refused naming the place and why.
int suite_folder_clear(int folder, bool force, const std::string& shown, std::string* refused = nullptr,
                       const SUITE_FOLDER_CLEARED& each = {});

// ---- The same by path: a walk, then the change in the folder it opened ---------------------

// The folder `path` inside the open folder `outer` (SUITE_PATH_WALK::to_folder_inside: walked
// by its own path, made with `make` when missing and `make` is not 0), emptied
// (suite_folder_clear).  0 or the errno, *refused set when the walk or the clearing tells why.
int suite_clear_folder_inside(int outer, const std::string& outer_shown, const std::string& path, bool force,
                              mode_t make = 0, bool* made = nullptr, std::string* refused = nullptr,
                              const SUITE_FOLDER_CLEARED& each = {});

// The folder `path` (SUITE_PATH_WALK::to_folder_unfollowed: no link followed at its end, the last
// folder made with `make` when missing and `make` is not 0, *made telling whether it was),
// emptied (suite_folder_clear).  0 or the errno, *refused set when the walk or the clearing
// tells why.
int suite_clear_folder(const std::string& path, bool force, mode_t make = 0, bool* made = nullptr,
                       std::string* refused = nullptr, const SUITE_FOLDER_CLEARED& each = {}, int at = -1,
                       const std::string& shown = std::string());
// The names in the folder `path` (walked by to_folder), as suite_folder_list gives them.
int suite_list_folder(const std::string& path, std::vector<std::string>& names, std::string* refused = nullptr);

// Opens the regular file `path` through a walk (SUITE_PATH_WALK::to_file: links followed on the
// way and at its end), then in the folder it opened (suite_folder_open with `flags`, `mode`): an
// append or a write in place that another user's link cannot lead the superuser through.  The
// descriptor, or -1 with errno (EACCES with *refused set for a refusal); `info` receives what was
// opened, `reached` the path the walk reached it by (SUITE_PATH_WALK::path(): its links
// followed), so that what follows from the file's name follows from the file itself.
int suite_open_file(const std::string& path, int flags, mode_t mode = 0666, std::string* refused = nullptr,
                    struct stat* info = nullptr, std::string* reached = nullptr);
// Opens the regular file `path` for reading the same way (suite_open_file with O_RDONLY).
int suite_open_regular_file(const std::string& path, std::string* refused = nullptr, struct stat* info = nullptr,
                            std::string* reached = nullptr);
// Reads the regular file `path` whole through a walk: 0, or the errno (EFBIG when it holds more
// than `limit` bytes; EACCES with *refused set for a refusal).  `info` and `reached` as above.
int suite_read_file(const std::string& path, std::size_t limit, std::string& bytes, std::string* refused = nullptr,
                    struct stat* info = nullptr, std::string* reached = nullptr);
// Removes the entry `path` (SUITE_PATH_WALK::to_entry, then suite_folder_remove).
int suite_remove_file(const std::string& path, bool folder_too = false, std::string* refused = nullptr);
// Renames the entry `from` to the entry `to` (each walked by to_entry, then suite_folder_rename).
int suite_rename_file(const std::string& from, const std::string& to, std::string* refused = nullptr);

// A private folder of the caller's own (mode 0700, a random name after `prefix`) made in a
// walked folder, for files handed to an outside tool by path: its files are made and removed
// relative to it, and it is removed with everything in it (suite_folder_clear with force: the
// sub-folders a tool made too, no link followed) when the object ends or clear() is called.  One thread at a time.
class SUITE_TEMPORARY_FOLDER
{
public:
    SUITE_TEMPORARY_FOLDER() = default;
    ~SUITE_TEMPORARY_FOLDER() { clear(); }
    SUITE_TEMPORARY_FOLDER(const SUITE_TEMPORARY_FOLDER&) = delete;
    SUITE_TEMPORARY_FOLDER& operator=(const SUITE_TEMPORARY_FOLDER&) = delete;

    // Makes the folder in `in` (walked by to_folder): 0 or the errno (EACCES with refused()).
    int make(const std::string& in, const std::string& prefix);
    bool made() const { return m_folder >= 0; }
    // Its path, for a tool, and a file's path in it.
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    int folder() const { return m_folder; }
    const std::string& refused() const { return m_refused; }
    // A new file `name` made exclusively (mode 0600) in it: the descriptor, -1 with errno.
    int create(const std::string& name);
    // Removes the file `name` from it: 0 or the errno.
    int remove(const std::string& name);
    // Removes everything in it, then the folder itself.
    void clear();

private:
    int m_parent = -1;
    int m_folder = -1;
    std::string m_name;
    std::string m_path;
    std::string m_refused;
};
