#include "suite_path_walk.h"

#include "suite_file_replace.h"
#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uid_t NOBODY = 65534;

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}


// What a walk of `path` to a file reached: "<errno>" or "<folder's inode matches `folder`>:<name>".
struct REACHED
{
    int error;
    std::string name;
    std::string path;
    std::string refused;
    ino_t folder;
};

REACHED walk_to_file(const std::string& path)
{
    SUITE_PATH_WALK walk;
    REACHED reached{walk.to_file(path), walk.name(), walk.path(), walk.refused(), 0};
    struct stat st;
    if (reached.error == 0 && ::fstat(walk.folder(), &st) == 0)
        reached.folder = st.st_ino;
    return reached;
}

ino_t inode(const std::string& path)
{
    struct stat st = {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}
}  // namespace

// Any user: the walk follows links on the way and at the end, as the kernel would, and ends at the
// folder holding the file and its name there.
TEST(SuitePathWalk, FollowsLinksToTheFileTheyEndAt)
{
    TEST_FOLDER folder;
    const std::string root = folder.path();
    ASSERT_EQ(::mkdir((root + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/a/b").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(root + "/a/b/file", "x"));
    ASSERT_EQ(::symlink("a/b", (root + "/rel").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/a/b/file").c_str(), (root + "/abs").c_str()), 0);
    ASSERT_EQ(::symlink("b/missing", (root + "/a/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop2", (root + "/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (root + "/loop2").c_str()), 0);
    const ino_t b = inode(root + "/a/b");
    struct ROW
    {
        std::string path;
        int error;
        std::string name;
        ino_t folder;
    };
    const ROW rows[] = {
        {root + "/a/b/file", 0, "file", b},
        {root + "/rel/file", 0, "file", b},
        {root + "/abs", 0, "file", b},
        {root + "/a/./b/../b//file", 0, "file", b},
        {root + "/a/dangling", 0, "missing", b},  // a new file where the link points
        {root + "/a/b/new", 0, "new", b},
        {root + "/a/b", EISDIR, "", 0},
        {root + "/rel/", EISDIR, "", 0},
        {root + "/a/none/file", ENOENT, "", 0},
        {root + "/a/b/file/x", ENOTDIR, "", 0},
        {root + "/loop1", ELOOP, "", 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.path);
        const REACHED reached = walk_to_file(row.path);
        EXPECT_EQ(reached.error, row.error);
        EXPECT_EQ(reached.name, row.name);
        EXPECT_EQ(reached.folder, row.folder);
        EXPECT_TRUE(reached.refused.empty());
    }
    EXPECT_EQ(walk_to_file(root + "/rel/file").path, root + "/a/b/file");
}

// Folders are made one at a time in the folder walked to, the last one with the mode asked for;
// whatever the umask, none is left for other users to write (or rename the next one away), and
// none is made for a part that a later ".." climbs out of.
TEST(SuitePathWalk, MakesMissingFoldersInWhatItOpened)
{
    TEST_FOLDER folder;
    struct ROW
    {
        mode_t umask;
        mode_t make;
        mode_t last;
    };
    const ROW rows[] = {{022, 0700, 0700}, {002, 0700, 0700}, {000, 0700, 0700}, {000, 0777, 0755}};
    const std::string made = folder.file("x/1/2/3/4/5/6/7/8/9/10/z");  // more than a few made in a row
    struct stat st = {}, opened = {};
    // The last folder is the last part that names one: a path that ends in "/" or "/." names it too.
    for (const std::string& named : {made, made + "/", made + "/.", made + "//./"})
        for (const ROW& row : rows)
        {
            SCOPED_TRACE(named + ": umask " + std::to_string(row.umask) + ", last folder " + std::to_string(row.make));
            std::filesystem::remove_all(folder.file("x"));
            const mode_t saved = ::umask(row.umask);
            SUITE_PATH_WALK walk;
            bool last = false;
            EXPECT_EQ(walk.to_folder(named, row.make, &last), 0);
            ::umask(saved);
            EXPECT_TRUE(last);
            ASSERT_EQ(::stat(made.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, row.last);
            ASSERT_EQ(::fstat(walk.folder(), &opened), 0);
            EXPECT_EQ(opened.st_ino, st.st_ino);
            for (const char* above : {"x", "x/1/2/3/4/5/6/7/8/9/10"})
            {
                ASSERT_EQ(::stat(folder.file(above).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0755u) << above;
            }
        }
    // A ".." after a missing folder: the path would name one place while folders are made and
    // none once they are not, so it is refused by name before anything is made.
    for (const char* path : {"x/new/deeper/../../y/z", "x/new/..", "x/y/new/../z"})
    {
        SCOPED_TRACE(path);
        SUITE_PATH_WALK climbed;
        EXPECT_EQ(climbed.to_folder(folder.file(path), 0700), ENOENT);
        EXPECT_EQ(climbed.folder(), -1);
        EXPECT_NE(climbed.refused().find(folder.file(path)), std::string::npos) << climbed.refused();
        EXPECT_NE(climbed.refused().find("does not exist"), std::string::npos) << climbed.refused();
        EXPECT_FALSE(exists(folder.file("x/new")));
        EXPECT_FALSE(exists(folder.file("x/y")));
    }
    // A link that leads where nothing is: no folder is made where it leads, at its end or on the
    // way there, whichever call makes folders (mkdir leaves such a link as it is).
    ASSERT_EQ(::mkdir(folder.file("sent").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(folder.file("sent/new").c_str(), folder.file("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("sent/a/b", folder.file("dangling_deeper").c_str()), 0);
    for (const char* path : {"dangling", "dangling/", "dangling/e", "dangling_deeper/e", "dangling_deeper"})
    {
        SCOPED_TRACE(path);
        SUITE_PATH_WALK through;
        EXPECT_EQ(through.to_folder(folder.file(path), 0700), EEXIST);
        EXPECT_NE(through.refused().find("no folder is made through a link"), std::string::npos) << through.refused();
        SUITE_PATH_WALK unfollowed;
        EXPECT_NE(unfollowed.to_folder_unfollowed(folder.file(path), 0700), 0);
        EXPECT_FALSE(exists(folder.file("sent/new")));
        EXPECT_FALSE(exists(folder.file("sent/a")));
    }
    {
        const int outer = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(outer, 0);
        SUITE_PATH_WALK inside;
        EXPECT_NE(inside.to_folder_inside(folder.file("dangling/e"), outer, folder.path(), 0700), 0);
        ::close(outer);
        EXPECT_FALSE(exists(folder.file("sent/new")));
    }
    bool last = false;
    SUITE_PATH_WALK again;
    EXPECT_EQ(again.to_folder(made, 0700, &last), 0);
    EXPECT_FALSE(last);
    ASSERT_TRUE(test_write_file(folder.file("file"), "x"));
    EXPECT_EQ(again.to_folder(folder.file("file/sub"), 0700), ENOTDIR);
    EXPECT_EQ(again.folder(), -1);
    // Another user's folders follow the modes asked for less the umask, as mkdir makes them: a
    // caller asking for 0777 above and at the end (a folder made as the system makes it) gets
    // 0775 under umask 002.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const bool other = as_another_user([&] {
        const mode_t saved = ::umask(002);
        SUITE_PATH_WALK walk;
        EXPECT_EQ(walk.to_folder(folder.file("shared/team/out"), 0777, nullptr, 0777), 0);
        ::umask(saved);
        for (const char* each : {"shared", "shared/team", "shared/team/out"})
        {
            struct stat mine = {};
            EXPECT_EQ(::stat(folder.file(each).c_str(), &mine), 0);
            EXPECT_EQ(mine.st_mode & 07777, 0775u) << each;
        }
    });
    if (!other)
        GTEST_SKIP() << "not the superuser: another user's folders cannot be made here";
}

// A removal or a rename sees the last part of a path as it is: links on the way are followed,
// the one at the end is the entry itself, a folder there is not entered; ".", ".." and the root
// name no entry.  Each change is made in the folder the walk opened.
TEST(SuitePathWalk, TheEntryAtTheEndIsNeitherFollowedNorEntered)
{
    TEST_FOLDER folder;
    const std::string root = folder.path();
    ASSERT_EQ(::mkdir((root + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/a/sub").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(root + "/a/file", "x"));
    ASSERT_EQ(::symlink("a", (root + "/to_a").c_str()), 0);
    ASSERT_EQ(::symlink("a/file", (root + "/to_file").c_str()), 0);
    struct ROW
    {
        std::string path;
        int error;
        std::string reached;  // path() of the walk that answered 0
    };
    const ROW rows[] = {
        {root + "/to_a/file", 0, root + "/a/file"},
        {root + "/to_file", 0, root + "/to_file"},
        {root + "/to_a", 0, root + "/to_a"},
        {root + "/a/sub/", 0, root + "/a/sub"},
        {root + "/to_a/missing", 0, root + "/a/missing"},
        {root + "/a/file/x", ENOTDIR, ""},
        {root + "/missing/x", ENOENT, ""},
        {root + "/a/.", EINVAL, ""},
        {root + "/a/..", EINVAL, ""},
        {"/", EINVAL, ""},
        {"", ENOENT, ""},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.path);
        SUITE_PATH_WALK walk;
        EXPECT_EQ(walk.to_entry(row.path), row.error);
        if (row.error == 0)
            EXPECT_EQ(walk.path(), row.reached);
        else
            EXPECT_EQ(walk.folder(), -1);
    }
    // A link removed is the link; a rename moves an entry between two walked folders, replacing
    // what is at the name; a folder goes only when asked to, and only when empty.
    EXPECT_EQ(suite_remove_file(root + "/to_file"), 0);
    EXPECT_FALSE(exists(root + "/to_file"));
    EXPECT_EQ(test_read_file(root + "/a/file"), "x");
    EXPECT_EQ(suite_remove_file(root + "/to_file"), ENOENT);
    ASSERT_TRUE(test_write_file(root + "/a/sub/old", "old"));
    EXPECT_EQ(suite_rename_file(root + "/to_a/file", root + "/a/sub/old"), 0);
    EXPECT_EQ(test_read_file(root + "/a/sub/old"), "x");
    EXPECT_FALSE(exists(root + "/a/file"));
    EXPECT_EQ(suite_remove_file(root + "/a/sub"), EISDIR);
    EXPECT_EQ(suite_remove_file(root + "/a/sub", true), ENOTEMPTY);
    EXPECT_EQ(suite_remove_file(root + "/a/sub/old"), 0);
    EXPECT_EQ(suite_remove_file(root + "/a/sub/", true), 0);
    EXPECT_FALSE(exists(root + "/a/sub"));
    // An append follows the links the walk follows, opens no link put at the name, and adds to
    // what is there.
    ASSERT_TRUE(test_write_file(root + "/a/log", "one\n"));
    ASSERT_EQ(::symlink("to_a/log", (root + "/log").c_str()), 0);
    std::string reached;
    const int fd = suite_open_file(root + "/log", O_WRONLY | O_APPEND | O_CREAT, 0666, nullptr, nullptr, &reached);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "two\n", 4), 4);
    ::close(fd);
    EXPECT_EQ(reached, root + "/a/log");
    EXPECT_EQ(test_read_file(root + "/a/log"), "one\ntwo\n");
    SUITE_PATH_WALK walk;
    ASSERT_EQ(walk.to_folder(root + "/a"), 0);
    ASSERT_EQ(::symlink("log", (root + "/a/again").c_str()), 0);
    EXPECT_EQ(suite_folder_open(walk.folder(), "again", O_WRONLY | O_APPEND), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(suite_folder_open(walk.folder(), "../log", O_WRONLY | O_APPEND), -1);
    EXPECT_EQ(errno, EINVAL);
}

// The superuser goes only where no other user controls the way: each place another user owns or
// may write is refused by name, before anything is opened beyond it or made.
TEST(SuitePathWalk, TheSuperuserGoesOnlyWhereNoOtherUserControlsTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: the walk keeps no rule of its own for this user";
    TEST_FOLDER folder;
    const std::string root = folder.path();
    const auto make = [](const std::string& path, mode_t mode, uid_t owner) {
        ASSERT_EQ(::mkdir(path.c_str(), mode), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    };
    const auto link = [](const std::string& to, const std::string& path, uid_t owner) {
        ASSERT_EQ(::symlink(to.c_str(), path.c_str()), 0);
        ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
    };
    make(root + "/system", 0755, 0);
    ASSERT_TRUE(test_write_file(root + "/system/registry", "x"));
    make(root + "/user", 0755, NOBODY);
    make(root + "/team", 0775, 0);
    make(root + "/sticky", 01777, 0);
    make(root + "/sticky/theirs", 0755, NOBODY);
    ASSERT_TRUE(test_write_file(root + "/sticky/their_file", "x"));
    ASSERT_EQ(::chown((root + "/sticky/their_file").c_str(), NOBODY, NOBODY), 0);
    link(root + "/system", root + "/system/own_link", 0);
    link(root + "/system", root + "/users_link", NOBODY);
    link(root + "/system/registry", root + "/users_file_link", NOBODY);
    link(root + "/user", root + "/system/to_user", 0);
    struct ROW
    {
        std::string path;
        std::string refused;  // "" when allowed
    };
    const ROW rows[] = {
        {root + "/system/registry", ""},
        {root + "/system/own_link/registry", ""},
        {root + "/sticky/new", ""},
        {root + "/users_link/registry", "the symbolic link " + root + "/users_link belongs to"},
        {root + "/users_file_link", "the symbolic link " + root + "/users_file_link belongs to"},
        {root + "/user/new", "the folder " + root + "/user belongs to"},
        {root + "/system/to_user/new", "the folder " + root + "/user belongs to"},
        {root + "/system/../user/new", "the folder " + root + "/user belongs to"},
        {root + "/team/new", "the folder " + root + "/team may be written by other users"},
        {root + "/sticky/theirs/new", "the folder " + root + "/sticky/theirs belongs to"},
        {root + "/sticky/their_file", "the file " + root + "/sticky/their_file belongs to"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.path);
        const REACHED reached = walk_to_file(row.path);
        if (row.refused.empty())
        {
            EXPECT_EQ(reached.error, 0) << reached.refused;
            continue;
        }
        EXPECT_EQ(reached.error, EACCES);
        EXPECT_NE(reached.refused.find(row.refused), std::string::npos) << reached.refused;
        EXPECT_NE(reached.refused.find("run as "), std::string::npos) << reached.refused;
    }
    // Nothing is made beyond a refused place, nor on the way to one; folders the walk makes are
    // ones the rule lets it use, whatever the umask.  A relative path is refused where the working
    // folder or one above it is another user's, and the refusal names it from the root.
    SUITE_PATH_WALK walk;
    EXPECT_EQ(walk.to_folder(root + "/user/state/boards", 0700), EACCES);
    EXPECT_FALSE(exists(root + "/user/state"));
    EXPECT_EQ(walk.to_folder(root + "/system/new/deeper/../../../user/state", 0700), ENOENT);
    EXPECT_FALSE(exists(root + "/system/new"));
    for (const mode_t mask : {000, 002})
    {
        SCOPED_TRACE("umask " + std::to_string(mask));
        std::filesystem::remove_all(root + "/system/state");
        const mode_t saved = ::umask(mask);
        EXPECT_EQ(walk.to_folder(root + "/system/state/torvane/boards", 0700), 0) << walk.refused();
        SUITE_PATH_WALK again;
        EXPECT_EQ(again.to_folder(root + "/system/state/torvane/boards", 0700), 0) << again.refused();
        ::umask(saved);
    }
    make(root + "/user/inner", 0755, 0);
    const int back = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::chdir((root + "/user/inner").c_str()), 0);
    const REACHED relative = walk_to_file("new");
    ASSERT_EQ(::chdir(root.c_str()), 0);
    const REACHED below = walk_to_file("system/../user/new");
    ASSERT_EQ(::chdir((root + "/user").c_str()), 0);
    const REACHED here = walk_to_file("new");
    ASSERT_EQ(::fchdir(back), 0);
    ::close(back);
    for (const REACHED& reached : {relative, below, here})
    {
        EXPECT_EQ(reached.error, EACCES);
        EXPECT_NE(reached.refused.find("the folder " + root + "/user belongs to"), std::string::npos) << reached.refused;
    }
}

// The writer keeps the rule for every whole-file write: a refused write fails at its first step,
// creates nothing, and names the place; the user's own write there goes ahead.
TEST(SuitePathWalk, TheWriterRefusesTheSuperuserAnotherUsersPlaceButNotThatUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no place of another user to be refused";
    TEST_FOLDER folder;
    const std::string user = folder.file("user");
    ASSERT_EQ(::mkdir(user.c_str(), 0755), 0);
    ASSERT_EQ(::chown(user.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    SUITE_FILE_REPLACE file(user + "/out.pof");
    EXPECT_FALSE(file.open());
    EXPECT_EQ(file.failed_step(), SUITE_FILE_REPLACE::STEP_CREATE);
    EXPECT_EQ(file.failed_errno(), EACCES);
    EXPECT_NE(file.failure_text().find("the folder " + user + " belongs to"), std::string::npos) << file.failure_text();
    EXPECT_TRUE(std::filesystem::is_empty(user));
    // An append, a removal, a rename and a temporary folder keep the same rule as the whole-file
    // write: another user's link to a folder only the superuser enters leads nowhere, and the
    // file there is untouched.
    TEST_SUPERUSER_PLACES places("walk_changes");
    ASSERT_TRUE(places.make());
    ASSERT_TRUE(test_write_file(places.system + "/log", "root's\n"));
    ASSERT_EQ(::symlink((places.system + "/log").c_str(), (places.user + "/log").c_str()), 0);
    ASSERT_EQ(::lchown((places.user + "/log").c_str(), NOBODY, NOBODY), 0);
    const std::string through_link = places.link + "/log";
    const std::function<int(std::string&)> changes[] = {
        [&](std::string& why) {
            const int fd = suite_open_file(through_link, O_WRONLY | O_APPEND | O_CREAT, 0666, &why);
            return fd < 0 ? errno : (::close(fd), 0);
        },
        [&](std::string& why) {
            const int fd = suite_open_file(places.user + "/log", O_WRONLY | O_APPEND | O_CREAT, 0666, &why);
            return fd < 0 ? errno : (::close(fd), 0);
        },
        [&](std::string& why) { return suite_remove_file(through_link, false, &why); },
        [&](std::string& why) { return suite_rename_file(through_link, places.system + "/moved", &why); },
        [&](std::string& why) {
            SUITE_TEMPORARY_FOLDER made;
            const int error = made.make(places.link, "KEY");
            why = made.refused();
            return error;
        },
    };
    for (const auto& change : changes)
    {
        std::string why;
        EXPECT_EQ(change(why), EACCES);
        EXPECT_NE(why.find("belongs to"), std::string::npos) << why;
        EXPECT_NE(why.find("run as "), std::string::npos) << why;
    }
    EXPECT_EQ(test_read_file(places.system + "/log"), "root's\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(places.system), {}), 1);  // the log alone
    // A hard link in a folder of the superuser's own to another user's file is that user's file:
    // written into in place by no run as the superuser (as it is run or loaded by none), while a
    // file of the superuser's own there is.
    ASSERT_TRUE(test_write_file(user + "/notes", "nobody's\n"));
    ASSERT_EQ(::chown((user + "/notes").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::link((user + "/notes").c_str(), folder.file("notes").c_str()), 0);
    ASSERT_TRUE(test_write_file(folder.file("own"), "root's\n"));
    for (const int flags : {O_WRONLY | O_APPEND | O_CREAT, O_RDWR, O_WRONLY | O_TRUNC})
    {
        std::string why;
        EXPECT_EQ(suite_open_file(folder.file("notes"), flags, 0666, &why), -1);
        EXPECT_EQ(errno, EACCES);
        EXPECT_NE(why.find("the file " + folder.file("notes") + " belongs to nobody"), std::string::npos) << why;
        const int own = suite_open_file(folder.file("own"), flags, 0666, &why);
        EXPECT_GE(own, 0) << why;
        ::close(own);
    }
    EXPECT_EQ(test_read_file(user + "/notes"), "nobody's\n");
    const int read = suite_open_regular_file(folder.file("notes"));
    EXPECT_GE(read, 0);  // read as any file the superuser is handed
    ::close(read);
    // The user's own link into a folder everyone may write is no concern of the user's run.
    const std::string open_to_all = folder.file("open");
    ASSERT_EQ(::mkdir(open_to_all.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open_to_all.c_str(), 0777), 0);
    ASSERT_TRUE(as_another_user([&] {
        ASSERT_EQ(::symlink(open_to_all.c_str(), (user + "/link").c_str()), 0);
        std::string failure;
        EXPECT_TRUE(suite_replace_file(user + "/link/out.pof", "new", 3, {}, &failure)) << failure;
    }));
    EXPECT_TRUE(exists(open_to_all + "/out.pof"));
}

// A folder that is cleared is entered as itself, never through a link at its end, whatever follows
// its name (links on the way are followed as in any walk), and emptied in what was opened: a sub-folder's own links go as
// links, a read-only sub-folder is emptied when asked to, and nothing outside is touched.  The
// superuser also keeps the walk's rule: another user's folder is not cleared, and another user's
// link leads nowhere, before or at the last part.
TEST(SuitePathWalk, AFolderIsClearedOnlyWhereNoLinkLeads)
{
    TEST_FOLDER folder;
    const std::string root = folder.path();
    const auto fill = [](const std::string& path) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        ASSERT_TRUE(test_write_file(path + "/a", "a"));
        ASSERT_TRUE(test_write_file(path + "/b", "b"));
    };
    fill(root + "/kept");
    ASSERT_EQ(::mkdir((root + "/inner").c_str(), 0755), 0);
    fill(root + "/inner/victim");
    ASSERT_EQ(::symlink((root + "/kept").c_str(), (root + "/to_kept").c_str()), 0);
    ASSERT_EQ(::symlink(root.c_str(), (root + "/to_root").c_str()), 0);
    struct ROW
    {
        std::string path;
        int error;
    };
    const ROW rows[] = {
        {root + "/to_kept", ELOOP},
        {root + "/to_kept/", ELOOP},
        {root + "/to_kept/.", ELOOP},
        {root + "/to_root/to_kept", ELOOP},
        {root + "/to_root/to_kept/", ELOOP},
        {root + "/inner/../to_kept/.", ELOOP},
        {root + "/missing/", ENOENT},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.path);
        std::string refused;
        EXPECT_EQ(suite_clear_folder(row.path, true, 0, nullptr, &refused), row.error);
        if (row.error == ELOOP)
        {
            EXPECT_NE(refused.find("the symbolic link "), std::string::npos) << refused;
        }
    }
    EXPECT_EQ(test_read_file(root + "/kept/a") + test_read_file(root + "/kept/b"), "ab");
    EXPECT_EQ(test_read_file(root + "/inner/victim/a"), "a");

    // The folder's own content goes, its links as links; the folder stays.
    const std::string own = root + "/inner/victim";
    ASSERT_EQ(::symlink((root + "/kept").c_str(), (own + "/link").c_str()), 0);
    ASSERT_EQ(::mkdir((own + "/sub").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(own + "/sub/deeper", "x"));
    ASSERT_EQ(::chmod((own + "/sub").c_str(), 0555), 0);
    std::vector<std::string> cleared;
    EXPECT_EQ(suite_clear_folder(root + "/to_root/inner/../inner/victim/.", true, 0, nullptr, nullptr,
                                 [&](const std::string& path, bool, bool removed) {
                                     if (removed)
                                         cleared.push_back(path);
                                 }),
              0);
    EXPECT_EQ(cleared.size(), 5u);
    EXPECT_TRUE(std::filesystem::is_empty(own));
    EXPECT_EQ(test_read_file(root + "/kept/a") + test_read_file(root + "/kept/b"), "ab");
    // Made when missing, when asked to, and only the last folder.
    bool made = false;
    EXPECT_EQ(suite_clear_folder(root + "/inner/new/", true, 0700, &made), 0);
    EXPECT_TRUE(made && exists(root + "/inner/new"));
    EXPECT_EQ(suite_clear_folder(root + "/none/new/", true, 0700, &made), ENOENT);
    EXPECT_FALSE(exists(root + "/none"));
    // All or nothing: a tree deeper than the clearing goes is refused before anything is removed,
    // the refusal naming the place.
    const std::string deep = root + "/deep";
    const auto files_in = [](const std::string& path) {
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(test_write_file(path + "/f" + std::to_string(i), "f"));
    };
    const auto files_kept = [](const std::string& path) {
        for (int i = 1; i <= 6; ++i)
            EXPECT_TRUE(exists(path + "/f" + std::to_string(i))) << path << "/f" << i;
    };
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    files_in(deep);
    ASSERT_EQ(::mkdir((deep + "/z").c_str(), 0755), 0);
    files_in(deep + "/z");
    {
        const int top = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
        int at = ::dup(top);
        for (int i = 0; i < 258; ++i)
        {
            ASSERT_EQ(::mkdirat(at, "d", 0755), 0);
            const int next = ::openat(at, "d", O_RDONLY | O_DIRECTORY);
            ::close(at);
            at = next;
        }
        ::close(at);
        ::close(top);
    }
    std::string too_deep;
    EXPECT_EQ(suite_clear_folder(deep, true, 0, nullptr, &too_deep), ENAMETOOLONG);
    EXPECT_NE(too_deep.find(deep + "/d/d/"), std::string::npos) << too_deep;
    files_kept(deep);
    files_kept(deep + "/z");
    std::filesystem::remove_all(deep);


    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's folder or link to be refused";
    // A folder of another user holding that user's link to a folder only the superuser enters,
    // and that user's link in a sticky folder the superuser owns.
    TEST_SUPERUSER_PLACES places("walk_clear");
    ASSERT_TRUE(places.make());
    fill(places.system + "/victim");
    ASSERT_EQ(::symlink(places.system.c_str(), (places.user + "/link").c_str()), 0);
    ASSERT_EQ(::lchown((places.user + "/link").c_str(), NOBODY, NOBODY), 0);
    const std::string sticky = places.folder.file("sticky");
    ASSERT_EQ(::mkdir(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::symlink((places.system + "/victim").c_str(), (sticky + "/entity").c_str()), 0);
    ASSERT_EQ(::lchown((sticky + "/entity").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::mkdir((places.user + "/theirs").c_str(), 0755), 0);
    ASSERT_EQ(::chown((places.user + "/theirs").c_str(), NOBODY, NOBODY), 0);
    const ROW superuser_rows[] = {
        {places.user + "/link/victim", EACCES},  // the folder holding the link is that user's
        {places.user + "/link/victim/", EACCES},
        {places.link + "/victim", EACCES},  // that user's link on the way
        {places.link, ELOOP},
        {sticky + "/entity", ELOOP},
        {sticky + "/entity/", ELOOP},
        {places.user + "/theirs", EACCES},
    };
    for (const ROW& row : superuser_rows)
    {
        SCOPED_TRACE(row.path);
        std::string refused;
        EXPECT_EQ(suite_clear_folder(row.path, true, 0, nullptr, &refused), row.error);
        EXPECT_FALSE(refused.empty());
    }
    EXPECT_EQ(test_read_file(places.system + "/victim/a") + test_read_file(places.system + "/victim/b"), "ab");
    // A sub-folder of another user inside the superuser's own folder is not entered either.
    ASSERT_EQ(::mkdir((places.system + "/victim/theirs").c_str(), 0755), 0);
    ASSERT_EQ(::chown((places.system + "/victim/theirs").c_str(), NOBODY, NOBODY), 0);
    // All or nothing: the refusal comes before anything is removed, wherever the other user's
    // folder lies in the folder's order.
    files_in(places.system + "/victim");
    ASSERT_EQ(::mkdir((places.system + "/victim/z").c_str(), 0755), 0);
    files_in(places.system + "/victim/z");
    std::string refused;
    EXPECT_EQ(suite_clear_folder(places.system + "/victim/", true, 0, nullptr, &refused), EACCES);
    EXPECT_NE(refused.find("victim/theirs belongs to"), std::string::npos) << refused;
    files_kept(places.system + "/victim");
    files_kept(places.system + "/victim/z");
    EXPECT_EQ(test_read_file(places.system + "/victim/a") + test_read_file(places.system + "/victim/b"), "ab");

    // Another user: a read-only sub-folder holding entries is refused up front without force (and
    // emptied with it), another user's entry in a sticky folder too.
    const std::string mine = places.folder.file("mine");
    ASSERT_EQ(::mkdir(mine.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((places.folder.file("sticky/own")).c_str(), 0777), 0);
    ASSERT_EQ(::chmod(places.folder.file("sticky/own").c_str(), 01777), 0);
    ASSERT_TRUE(test_write_file(places.folder.file("sticky/own/root_file"), "r"));
    as_another_user([&] {
        const std::string tree = mine + "/tree";
        ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
        files_in(tree);
        ASSERT_EQ(::mkdir((tree + "/ro").c_str(), 0755), 0);
        ASSERT_TRUE(test_write_file(tree + "/ro/x", "x"));
        ASSERT_EQ(::chmod((tree + "/ro").c_str(), 0555), 0);
        std::string why;
        EXPECT_EQ(suite_clear_folder(tree, false, 0, nullptr, &why), EACCES);
        EXPECT_NE(why.find(tree + "/ro may not be changed (mode 0555)"), std::string::npos) << why;
        files_kept(tree);
        EXPECT_TRUE(exists(tree + "/ro/x"));
        EXPECT_EQ(suite_clear_folder(tree, true), 0);
        EXPECT_TRUE(std::filesystem::is_empty(tree));
        const std::string own = sticky + "/own";
        files_in(own);
        EXPECT_EQ(suite_clear_folder(own, true, 0, nullptr, &why), EPERM);
        EXPECT_NE(why.find(own + "/root_file belongs to root"), std::string::npos) << why;
        files_kept(own);
    });
}

// A folder named inside another is reached by its own path and lies inside the other only where
// the other's very folder is above it: a name that only begins with the other's text, a ".." or
// a link that leads out of it, and the other folder itself are refused before anything is made
// or removed; the outer folder may be reached through a link of its own.
TEST(SuitePathWalk, AFolderInsideAnotherIsFoundByWhatTheWalksOpened)
{
    TEST_FOLDER folder;
    const std::string root = folder.path();
    const std::string outer = root + "/p/h";
    const auto reset = [&] {
        std::filesystem::remove_all(root + "/p");
        std::filesystem::remove_all(root + "/out");
        for (const std::string& made : {root + "/p", outer, outer + "/x", root + "/p/hx", root + "/out"})
            ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
        for (const std::string& file : {outer + "/x/f", root + "/p/hx/f", root + "/out/f"})
            ASSERT_TRUE(test_write_file(file, "f"));
        ASSERT_EQ(::symlink((root + "/out").c_str(), (outer + "/away").c_str()), 0);
        ASSERT_EQ(::symlink("h", (root + "/p/to_h").c_str()), 0);
    };
    struct ROW
    {
        std::string outer;
        std::string path;
        int error;
        std::string emptied;  // the folder emptied (or made), "" when none
    };
    const ROW rows[] = {
        {outer, outer + "/x/", 0, outer + "/x"},
        {outer, outer + "/x", 0, outer + "/x"},
        {outer, outer + "//./x/.", 0, outer + "/x"},
        {outer, outer + "/new/", 0, outer + "/new"},
        {outer, root + "/p/to_h/x/", 0, outer + "/x"},   // a link on the way into it
        {root + "/p/to_h", outer + "/x/", 0, outer + "/x"},  // the outer folder named by a link
        {outer, root + "/p/hx/", EINVAL, ""},            // the outer folder's text, not a folder above
        {outer, root + "/p/hx/new/", EINVAL, ""},
        {outer, outer + "/../hx/", EINVAL, ""},
        {outer, outer + "/x/../../hx/new", EINVAL, ""},
        {outer, outer + "/away/", ELOOP, ""},
        {outer, outer + "/away/new/", EINVAL, ""},  // a link on the way out of it
        {outer, outer, EINVAL, ""},
        {outer, outer + "/.", EINVAL, ""},
        {outer, outer + "/x/..", EINVAL, ""},
        {outer, root + "/out/", EINVAL, ""},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.outer + " holding " + row.path);
        reset();
        SUITE_PATH_WALK walk;
        ASSERT_EQ(walk.to_folder(row.outer), 0);
        std::string refused;
        EXPECT_EQ(suite_clear_folder_inside(walk.folder(), walk.path(), row.path, true, 0755, nullptr, &refused),
                  row.error);
        if (row.error == EINVAL)
        {
            EXPECT_NE(refused.find(" does not lie inside the folder " + outer), std::string::npos) << refused;
        }
        const std::string victim = outer + "/x/f";
        EXPECT_EQ(exists(victim), row.emptied != outer + "/x") << victim;
        for (const std::string& kept : {root + "/p/hx/f", root + "/out/f"})
            EXPECT_TRUE(exists(kept)) << kept;
        for (const std::string& none : {outer + "/new", root + "/p/hx/new", outer + "/hx"})
            EXPECT_EQ(exists(none), none == row.emptied) << none;
        if (!row.emptied.empty())
        {
            EXPECT_TRUE(std::filesystem::is_directory(row.emptied));
            EXPECT_TRUE(std::filesystem::is_empty(row.emptied));
        }
    }
}

// A refused clearing changes nothing, no mode either: a read-only sub-folder of the user's own
// that holds what may not be removed keeps its mode.
TEST(SuitePathWalk, ARefusedClearingChangesNoMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's folder can be put in the tree";
    TEST_SUPERUSER_PLACES places("walk_modes");
    ASSERT_TRUE(places.make());
    const auto mode_of = [](const std::string& path) {
        struct stat st = {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    // The superuser's own tree holding another user's folder below a read-only folder.
    const std::string own = places.system + "/own";
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((own + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((own + "/sub/x").c_str(), 0755), 0);
    ASSERT_EQ(::chown((own + "/sub/x").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod((own + "/sub").c_str(), 0500), 0);
    std::string refused;
    EXPECT_EQ(suite_clear_folder(own, true, 0, nullptr, &refused), EACCES);
    EXPECT_EQ(mode_of(own + "/sub"), 0500u);
    EXPECT_TRUE(exists(own + "/sub/x"));
    ASSERT_EQ(::chmod((own + "/sub").c_str(), 0700), 0);
    // Another user's own tree holding the superuser's folder with a file in it.
    const std::string theirs = places.user + "/own";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((theirs + "/sub").c_str(), 0500), 0);
    ASSERT_EQ(::mkdir((theirs + "/sub/x").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(theirs + "/sub/x/f", "f"));
    ASSERT_EQ(::chown(theirs.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chown((theirs + "/sub").c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod((theirs + "/sub").c_str(), 0500), 0);
    as_another_user([&] {
        std::string why;
        EXPECT_EQ(suite_clear_folder(theirs, true, 0, nullptr, &why), EACCES);
        EXPECT_NE(why.find(theirs + "/sub/x may not be changed"), std::string::npos) << why;
        EXPECT_EQ(mode_of(theirs + "/sub"), 0500u);
        EXPECT_TRUE(exists(theirs + "/sub/x/f"));
    });
    ASSERT_EQ(::chmod((theirs + "/sub").c_str(), 0700), 0);
}
