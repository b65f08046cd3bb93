// Paths walked one step at a time from an opened folder, and the rule a run as the superuser
// keeps: it acts only in places no other user controls.
//
// A walk opens the start (the root for an absolute path, the current folder or a folder the
// caller opened for a relative one), then each part of the path relative to the folder opened
// before it (openat, O_PATH | O_NOFOLLOW), and looks at what it opened (fstat of the descriptor),
// never at a path: a folder is entered through its descriptor, and a symbolic link's owner and
// target are read from the link opened (readlinkat of its descriptor), its target walked in
// turn (more than 40 links: ELOOP).  Whatever is done after the walk works relative to the
// folder it hands out, so that nothing swapped meanwhile under a path can redirect it.
//
// The superuser's rule (effective uid 0): every folder on the way, and every symbolic link
// followed, must be one no other user controls: a folder owned by uid 0 whose group and other
// write bits are clear, or a sticky folder owned by uid 0 (such as /tmp), whose entries are then
// checked one by one (each folder, link or file of it the walk meets belongs to uid 0); a link
// owned by uid 0.  A relative path walked from the current folder checks that folder and each
// folder above it too.  A walk that meets another place refuses before anything is opened
// further or made: EACCES, with refused() naming the place (from the root, also for a relative
// path), whose it is and that the run must be made as its owner.  A run as any other user has no rule of its own: the kernel's
// permissions decide, as they do for a path opened whole.
//
// Invariants: a walk that answers 0 holds an open folder (O_PATH | O_DIRECTORY) that passed the
// rule, and the name of the last part in it; a failed walk holds nothing.  Folders made by a walk
// are made with mkdirat in the folder the walk holds, never by a path.
//
// Internal to the libraries (suite_common, like the whole-file writer beside it).  One object is
// used by one thread at a time; distinct objects are independent.
#pragma once

#include <string>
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
    // The folder `path` names, links followed; folder() is that folder and name() is empty.
    // With `make` (not 0) each missing folder is made (mkdirat, 0755 above the last, `make`
    // less group and other write for the last, both less the umask): a folder a walk makes is
    // never one other users may write, for any user, so the superuser's rule holds for it and no
    // one else gets a hold on the way.  A path in which ".." follows a folder that does not exist
    // is refused before anything is made (ENOENT, refused() naming the path and that folder): a
    // later walk of it without making would find the folder missing.  *made tells whether the
    // last one was.
    int to_folder(const std::string& path, mode_t make = 0, bool* made = nullptr);

    int folder() const { return m_folder; }
    const std::string& name() const { return m_name; }
    // What was reached, as a path for messages: the folders and links walked, "<folder>/<name>".
    std::string path() const;
    // Why a walk was refused (EACCES), or why a path is not one to make folders for (ENOENT for
    // a ".." after a missing folder); "" otherwise.  Places in it are named as reached, from the
    // root, with no "." or ".." left.
    const std::string& refused() const { return m_refused; }
    // Hands the folder to the caller, who closes it.
    int release_folder();

private:
    int walk(const std::string& path, int at, const std::string& shown, bool to_file, mode_t make, bool* made);
    bool allowed(const struct stat& st, const std::string& place);
    // `place` for a message: a place relative to the current folder is named from the root.
    std::string for_message(const std::string& place) const;
    void reset();

    int m_folder = -1;
    std::string m_shown;  // the folder's path for messages
    std::string m_name;
    std::string m_refused;
    std::string m_base;  // the current folder's path, for messages of a walk that starts in it
};

// The name of the user `uid` for a message ("user <uid>" when the system knows no name).
std::string suite_user_name(uid_t uid);

// True when the process runs as the superuser, and so keeps the rule above.
bool suite_path_walk_superuser();

// For a run as the superuser: "" when the entry `st` of the open folder `folder` is one no other
// user controls where it lies (any entry of a folder that only the superuser writes; one of
// uid 0 in a sticky folder others write), else why not, naming it as `place`.  "" for any other
// user.
std::string suite_path_walk_entry(int folder, const struct stat& st, const std::string& place);

// Opens the regular file `path` for reading through a walk, relative to the folder the walk
// opened (suite_file_openat_read with O_NOFOLLOW: what is no regular file is refused at once,
// a FIFO never waited for): the descriptor, with `info` (when given) filled from it, or -1 with
// errno set as suite_file_openat_read sets it (EISDIR for a folder, EINVAL for a FIFO or device,
// ELOOP for a link put in the file's place after the walk) or EACCES with *refused set for a
// refusal.  `reached` (when given) receives the path of the file opened as the walk reached it
// (SUITE_PATH_WALK::path(): its links followed), so that what follows from the file's name
// follows from the file itself and not from one of the names that lead to it.
int suite_open_regular_file(const std::string& path, std::string* refused = nullptr, struct stat* info = nullptr,
                            std::string* reached = nullptr);
