/*
 * Checks the writing of a file through a temporary that is renamed over its target: what is on
 * disk afterwards, with which mode and owner, and what is reported when a step fails. A case works
 * in a folder of its own, runs open, write and commit in that order, and compares the folder's
 * names and contents with what they were. Where a step has to fail or be watched, steered calls
 * are installed through a free function, not handed to the writer, so they must be in place before
 * the write and outlive it. The batch cases hold several committed files back and land or drop
 * them together, across threads too.
 */
#include "suite_file_replace.h"
#include "suite_file_replace_calls.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <fcntl.h>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
typedef SUITE_FILE_REPLACE REPLACE;

// The real calls, except that one step fails with a given errno, and a log of the steps made.
class STEERED_CALLS : public SUITE_FILE_REPLACE_CALLS
{
public:
    // Construction and destruction bracket the steering: passing a null pointer on the way out
    // keeps the writer from calling an object that is gone. Declare it before the replacement or
    // batch it steers, so that it is destroyed after them.
    STEERED_CALLS() { suite_file_replace_set_calls(this); }
    ~STEERED_CALLS() override { suite_file_replace_set_calls(nullptr); }

    // The step that fails, and how. STEP_SYNC_FOLDER fails the sync itself (after the rename);
    // fail_open_folder fails the opening of the folder (before it).
    REPLACE::STEP fail_at = REPLACE::STEP_NONE;
    // The errno handed out by the failing step, and by a failing open_folder; a test that makes a
    // step fail sets it too, as 0 would be reported as no error.
    int error = 0;
    bool fail_open_folder = false;
    // Renames that succeed before the failing one.
    unsigned renames_before_failure = 0;
    // Writes hand over at most this many bytes, and every other one is interrupted first.
    std::size_t short_writes = 0;
    // A step is logged on entry, before it is decided whether it fails, so a failed step is in the
    // log as well, and a write that is retried is there once per try.
    std::vector<std::string> log;
    // Run as the step named is entered, before its call is made.
    std::function<void(const std::string&)> entering;

    int create_temporary(int folder, char* name) override
    {
        log.push_back("create");
        return fails(REPLACE::STEP_CREATE) ? -1 : SUITE_FILE_REPLACE_CALLS::create_temporary(folder, name);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override
    {
        log.push_back("write");
        if (fails(REPLACE::STEP_WRITE))
            return -1;
        // Short and interrupted writes come after the steered failure, so a test that asks for
        // both gets the failure.
        if (short_writes != 0)
        {
            // The count is raised first, so calls 1, 3, 5 go through and calls 2, 4, 6 return
            // EINTR with nothing written.
            if (++m_writes % 2 == 0)
            {
                errno = EINTR;
                return -1;
            }
            // The real call then returns fewer bytes than the writer asked for, which makes the
            // writer go on from where it stopped.
            size = std::min(size, short_writes);
        }
        return SUITE_FILE_REPLACE_CALLS::write(fd, data, size);
    }
    int set_mode(int fd, mode_t mode) override
    {
        log.push_back("set_mode");
        return fails(REPLACE::STEP_PERMISSIONS) ? -1 : SUITE_FILE_REPLACE_CALLS::set_mode(fd, mode);
    }
    int sync_file(int fd) override
    {
        log.push_back("sync_file");
        // The hook is empty unless a test sets it, and calling an empty std::function throws.
        if (entering)
            entering("sync_file");
        return fails(REPLACE::STEP_SYNC_FILE) ? -1 : SUITE_FILE_REPLACE_CALLS::sync_file(fd);
    }
    int close(int fd) override
    {
        log.push_back("close");
        const int closed = SUITE_FILE_REPLACE_CALLS::close(fd);  // a failed close still closes
        // The errno is set after the real close, which could otherwise overwrite it.
        return fails(REPLACE::STEP_CLOSE) ? -1 : closed;
    }
    int open_folder(int folder) override
    {
        log.push_back("open_folder");
        // This has a switch of its own because the writer reports both the opening and the syncing
        // of the folder as STEP_SYNC_FOLDER, while the first happens before the rename and the
        // second after it.
        if (fail_open_folder)
        {
            errno = error;
            return -1;
        }
        return SUITE_FILE_REPLACE_CALLS::open_folder(folder);
    }
    int rename(int folder, const char* from, const char* to) override
    {
        log.push_back("rename");
        if (entering)
            entering("rename");
        // Counts down to the failure: with 2, the first and second renames are made and the third
        // reaches fails(). From then on the count stays 0, so later renames through this method
        // fail too.
        if (renames_before_failure > 0)
        {
            --renames_before_failure;
            return SUITE_FILE_REPLACE_CALLS::rename(folder, from, to);
        }
        return fails(REPLACE::STEP_RENAME) ? -1 : SUITE_FILE_REPLACE_CALLS::rename(folder, from, to);
    }
    int sync_folder(int fd) override
    {
        log.push_back("sync_folder");
        return fails(REPLACE::STEP_SYNC_FOLDER) ? -1 : SUITE_FILE_REPLACE_CALLS::sync_folder(fd);
    }

private:
    bool fails(REPLACE::STEP step)
    {
        // The failure is not used up: the chosen step fails each time it is entered until the test
        // changes fail_at. With STEP_NONE nothing matches, since no method here asks about that
        // value.
        if (step != fail_at)
            return false;
        errno = error;
        return true;
    }
    // Counts calls over the life of the object, across several write() calls of the writer, and
    // stands still while short_writes is 0.
    unsigned m_writes = 0;
};

mode_t mode_of(const std::string& path)
{
    struct stat st{};
    // stat follows links, so this is the mode of the file a link leads to. If it fails, the zeroed
    // struct makes the result 0 and the expectation names the path.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the set-id and sticky bits, so a bit carried over by
    // mistake shows up in the comparison.
    return st.st_mode & 07777;
}

// Longer than NEW (33 bytes against 13), so a file overwritten in place without being cut would
// still show the tail of this text.
const std::string OLD = "the old file, which must survive\n";
const std::string NEW = "the new file\n";

// Runs each failing step twice, over an old file and with no file there, because the two leave
// different things behind: the old file with its mode, or an empty folder.
TEST(SuiteFileReplace, AFailedStepIsReportedAndLeavesTheOldFileAndNoTemporary)
{
    struct ROW
    {
        REPLACE::STEP step;
        int error;
        bool fail_open_folder;
        const char* text;
    };
    // The part after the colon is the system's own message for the errno, so these texts expect
    // untranslated messages.
    const ROW rows[] = {
        {REPLACE::STEP_CREATE, ENOSPC, false, "creating the temporary file: No space left on device"},
        {REPLACE::STEP_WRITE, ENOSPC, false, "writing: No space left on device"},
        {REPLACE::STEP_PERMISSIONS, EPERM, false, "setting the permissions: Operation not permitted"},
        {REPLACE::STEP_SYNC_FILE, EIO, false, "syncing the file: Input/output error"},
        {REPLACE::STEP_CLOSE, EIO, false, "closing: Input/output error"},
        {REPLACE::STEP_RENAME, EXDEV, false, "renaming into place: Invalid cross-device link"},
        // (A folder that may not be read, EACCES, is synced through its file system instead.)
        {REPLACE::STEP_SYNC_FOLDER, EMFILE, true, "syncing the folder: Too many open files"},
    };
    for (const ROW& row : rows)
    {
        for (const bool existing : {true, false})
        {
            SCOPED_TRACE(std::string(row.text) + (existing ? ", over an old file" : ", new file"));
            TEST_FOLDER folder;
            const std::string target = folder.file("design.pof");
            if (existing)
            {
                ASSERT_TRUE(test_write_file(target, OLD));
                ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
            }
            STEERED_CALLS calls;
            // For the folder row no step is steered through fails(); the failure comes from
            // open_folder alone, before the rename, which is why the old file is still expected
            // there.
            calls.fail_at = row.fail_open_folder ? REPLACE::STEP_NONE : row.step;
            calls.fail_open_folder = row.fail_open_folder;
            calls.error = row.error;

            REPLACE file(target);
            // A caller that goes on after a failure gets nothing written either.
            const bool opened = file.open();
            const bool written = file.write(NEW.data(), NEW.size());
            const bool committed = file.commit();
            // Relies on the STEP values growing in the order the steps are made. For the
            // STEP_WRITE row, open() is expected to succeed (write is past create) and write() to
            // fail (write is not past itself).
            EXPECT_EQ(opened, row.step > REPLACE::STEP_CREATE);
            EXPECT_EQ(written, row.step > REPLACE::STEP_WRITE);
            EXPECT_FALSE(committed);
            // The first failure is the one kept: in the STEP_CREATE row, write() and commit() are
            // still called afterwards, and the step and errno must remain those of the creation.
            EXPECT_EQ(file.failed_step(), row.step);
            EXPECT_EQ(file.failed_errno(), row.error);
            EXPECT_EQ(file.failure_text(), row.text);
            EXPECT_EQ(file.temporary(), "");

            if (existing)
            {
                EXPECT_EQ(test_read_file(target), OLD);
                EXPECT_EQ(mode_of(target), 0640u);
                // The exact list of names is what shows that no temporary is left, whatever it was
                // called.
                EXPECT_EQ(folder.names(), std::vector<std::string>{"design.pof"});
            }
            else
                EXPECT_EQ(folder.names(), std::vector<std::string>{});
        }
    }
}

// Once the rename is made the old content cannot be had back, so a later failure is reported
// although the target already holds the new text. A false result therefore does not mean that the
// target is unchanged.
TEST(SuiteFileReplace, AFailedFolderSyncAfterTheRenameIsReportedWithTheNewFileInPlace)
{
    TEST_FOLDER folder;
    const std::string target = folder.file("design.pof");
    ASSERT_TRUE(test_write_file(target, OLD));
    STEERED_CALLS calls;
    calls.fail_at = REPLACE::STEP_SYNC_FOLDER;
    calls.error = EIO;
    std::string failure;
    EXPECT_FALSE(suite_replace_file(target, NEW.data(), NEW.size(), {}, &failure));
    EXPECT_EQ(failure, "syncing the folder: Input/output error");
    EXPECT_EQ(test_read_file(target), NEW);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"design.pof"});

    // A file system that cannot sync folders at all is no failure.
    calls.error = EINVAL;
    // fail_at is still the folder sync; just the errno differs. OLD is written this time because
    // the target holds NEW from the failed call, and a write that did nothing would otherwise go
    // unnoticed.
    EXPECT_TRUE(suite_replace_file(target, OLD.data(), OLD.size()));
    EXPECT_EQ(test_read_file(target), OLD);
}

TEST(SuiteFileReplace, SyncsTheFileBeforeTheRenameAndTheFolderAfterIt)
{
    TEST_FOLDER folder;
    STEERED_CALLS calls;
    ASSERT_TRUE(suite_replace_file(folder.file("a.rbf"), NEW.data(), NEW.size()));
    // The data is synced before the rename so that the name cannot point at unwritten content
    // after a crash, and the folder afterwards so that the rename itself lasts. The folder is
    // opened before the rename, while a failure to open it can still leave the old file. A single
    // write appears because 13 bytes go out in one call.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"create", "write", "set_mode", "sync_file", "close", "open_folder",
                                                   "rename", "sync_folder"}));
}

// A writer under a lock checks right before the rename, after the file is written and synced,
// that it still may: a check that says no leaves the old file, no temporary, and its reason.
TEST(SuiteFileReplace, TheCheckBeforeTheRenameComesLastAndCanStopIt)
{
    for (const bool allowed : {true, false})
    {
        SCOPED_TRACE(allowed ? "the check lets it go ahead" : "the check stops it");
        TEST_FOLDER folder;
        const std::string target = folder.file("a.rbf");
        ASSERT_TRUE(test_write_file(target, OLD));
        STEERED_CALLS calls;
        REPLACE file(target);
        // The check writes into the same log as the steered calls, which is what makes its place
        // among the steps visible.
        file.check_before_rename([&](std::string& why) {
            calls.log.push_back("check");
            why = allowed ? "" : "the lock is gone";
            return allowed;
        });
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(NEW.data(), NEW.size()));
        EXPECT_EQ(file.commit(), allowed);
        // The steps common to both outcomes, ending with the check; a refusal adds nothing after
        // it, so neither the rename nor the folder sync may appear.
        std::vector<std::string> steps = {"create", "write", "set_mode", "sync_file", "close", "open_folder", "check"};
        if (allowed)
            steps.insert(steps.end(), {"rename", "sync_folder"});
        EXPECT_EQ(calls.log, steps);
        EXPECT_EQ(test_read_file(target), allowed ? NEW : OLD);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"a.rbf"});
        // stopped() gives the bare reason from the check, while failure_text() puts the name of
        // the rename step before it: a refusal counts as a failure of that step, without an errno
        // message.
        EXPECT_EQ(file.stopped(), allowed ? "" : "the lock is gone");
        EXPECT_EQ(file.failure_text(), allowed ? "" : "renaming into place: the lock is gone");
    }
}

TEST(SuiteFileReplace, WritesEveryByteThroughShortAndInterruptedWrites)
{
    TEST_FOLDER folder;
    std::string bytes(100000, '\0');
    // i * 7 alone repeats every 256 bytes, so a piece written twice or at the wrong place could go
    // unseen; i / 251 shifts the pattern. Byte 0 is 0, and byte 256 is 1792 + 1, which is 1 as a
    // char.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    STEERED_CALLS calls;
    // Does not divide the size evenly, so the last piece is a short one too.
    calls.short_writes = 4093;
    REPLACE file(folder.file("image.hex"));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(bytes.data(), 1));
    // The first write() took 1 byte in call 1. This one begins with an interrupted call and then
    // needs 25 pieces for 99999 bytes: 24 of 4093 and a last one of 1767, each after an
    // interruption.
    ASSERT_TRUE(file.write(bytes.data() + 1, bytes.size() - 1));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(test_read_file(folder.file("image.hex")), bytes);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.hex"});
}

TEST(SuiteFileReplace, PermissionsAreKeptOrDerivedFromTheUmask)
{
    struct ROW
    {
        // An int rather than a mode_t, so that -1 can stand for a missing file.
        int existing_mode;  // -1: no file yet
        SUITE_FILE_PERMISSIONS permissions;
        mode_t umask;
        mode_t expected;
    };
    // Without an old file, or when keeping is off, the mode is the requested one less the umask:
    // 0666 under 027 gives 0640, and 0755 under 077 gives 0700. With keeping on, which the empty
    // braces also mean, an old file's rwx bits win and the umask is not applied: 0666 stays 0666
    // under 077.
    const ROW rows[] = {
        {-1, {}, 022, 0644},
        {-1, {}, 027, 0640},
        {-1, {}, 002, 0664},         // an ordinary output follows the umask, group-writable too
        {-1, {}, 000, 0666},
        {-1, {0666, true}, 002, 0664},
        {-1, {0755, false}, 077, 0700},
        {0600, {}, 022, 0600},       // kept, though narrower than the default
        {0666, {}, 077, 0666},       // kept, though wider than the umask
        {0600, {0664, false}, 002, 0664},
        {04755, {}, 022, 0755},      // set-id bits are not carried over
    };
    for (const ROW& row : rows)
    {
        // The trace prints the modes in decimal: 0600 appears as 384 and 022 as 18.
        SCOPED_TRACE("existing " + std::to_string(row.existing_mode) + ", umask " + std::to_string(row.umask));
        TEST_FOLDER folder;
        const std::string target = folder.file("chain.cdf");
        if (row.existing_mode >= 0)
        {
            ASSERT_TRUE(test_write_file(target, OLD));
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(row.existing_mode)), 0);
        }
        // The umask belongs to the whole process. It is put back before anything is asserted,
        // because a failing ASSERT leaves the test at once and later tests would run under this
        // row's value.
        const mode_t saved = ::umask(row.umask);
        const bool replaced = suite_replace_file(target, NEW.data(), NEW.size(), row.permissions);
        ::umask(saved);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(test_read_file(target), NEW);
        EXPECT_EQ(mode_of(target), row.expected);
    }
}

// A chmod of the replaced file while the new one is synced, or just before the rename puts it in
// place, is the new file's mode.
TEST(SuiteFileReplace, AModeChangedDuringTheSyncOrRenameIsKept)
{
    for (const char* step : {"sync_file", "rename"})
    {
        SCOPED_TRACE(step);
        TEST_FOLDER folder;
        const std::string target = folder.file("chain.cdf");
        ASSERT_TRUE(test_write_file(target, OLD));
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        STEERED_CALLS calls;
        // The hook is called for both steps, so it compares the name to act at the one this round
        // is about.
        calls.entering = [&](const std::string& entered) {
            if (entered == step)
            {
                EXPECT_EQ(::chmod(target.c_str(), 0640), 0);
            }
        };
        ASSERT_TRUE(suite_replace_file(target, NEW.data(), NEW.size(), {}));
        EXPECT_EQ(test_read_file(target), NEW);
        // The steps set the mode before sync_file, so a mode read once at the start would give
        // 0600 here. In the rename round the chmod happens inside the rename call, so the writer
        // can learn of it no earlier than after that call.
        EXPECT_EQ(mode_of(target), 0640u);
    }
}

// The superuser's write belongs to the superuser: a user's file it replaces in a folder of its own
// gives its rwx bits, never its owner, to the new file; a link a user puts in its place after
// open() is replaced, and the file it named is not touched.
TEST(SuiteFileReplace, TheSuperusersWriteIsItsOwn)
{
    // Giving files to other users needs the superuser, so the test is skipped for anybody else.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no file of another user to replace";
    struct ROW
    {
        const char* what;
        bool keep;
        bool relinked;  // the target is turned into a link to a third user's file after open()
        mode_t expected_mode;
    };
    // Under umask 022 the kept rows take 0640 from the old file, and the other one takes the
    // requested 0644, from which 022 removes nothing.
    const ROW rows[] = {
        {"a user's file, kept", true, false, 0640},
        {"a user's file, not kept", false, false, 0644},
        {"a user's file turned into a link meanwhile", true, true, 0640},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        TEST_FOLDER folder;
        ASSERT_EQ(::mkdir(folder.file("in").c_str(), 0755), 0);
        const std::string target = folder.file("in/chain.cdf"), third = folder.file("third.cdf");
        ASSERT_TRUE(test_write_file(third, OLD));
        // The two owners differ from each other and from 0, so the uid found at the end tells
        // whose ownership the new file has.
        ASSERT_EQ(::chown(third.c_str(), 65533, 65533), 0);
        ASSERT_TRUE(test_write_file(target, OLD));
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const mode_t saved = ::umask(022);
        REPLACE file(target, {0644, row.keep});
        ASSERT_TRUE(file.open()) << file.failure_text();
        if (row.relinked)
        {
            // The link is put in after open(), so the 0640 expected for this row has to come from
            // the file that was there at open(), not from the third user's.
            ASSERT_EQ(::unlink(target.c_str()), 0);
            ASSERT_EQ(::symlink(third.c_str(), target.c_str()), 0);
        }
        const bool written = file.write(NEW.data(), NEW.size()) && file.commit();
        ::umask(saved);
        ASSERT_TRUE(written);
        struct stat st = {};
        // lstat looks at the name itself: with stat, a link still in place would pass as the
        // regular file behind it.
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, row.expected_mode);
        EXPECT_EQ(test_read_file(third), OLD);
    }
}

// Every step after open() works in the folder it opened: a folder swapped for another meanwhile
// gets nothing, and the file lands where the write began.
TEST(SuiteFileReplace, AFolderSwappedAfterOpenGetsNothing)
{
    TEST_FOLDER folder;
    ASSERT_EQ(::mkdir(folder.file("out").c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(folder.file("out/design.pof"), OLD));
    REPLACE file(folder.file("out/design.pof"));
    ASSERT_TRUE(file.open());
    // The path now names a new, empty folder, while the folder where open() made its temporary
    // goes on under the name "moved".
    ASSERT_EQ(::rename(folder.file("out").c_str(), folder.file("moved").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("out").c_str(), 0755), 0);
    ASSERT_TRUE(file.write(NEW.data(), NEW.size()) && file.commit()) << file.failure_text();
    EXPECT_EQ(test_read_file(folder.file("moved/design.pof")), NEW);
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("out")));
    // A write in a folder the caller walked to before (under a lock, after a read) lands there,
    // whatever its path names by the time the write begins.
    const int held = ::open(folder.file("moved").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::rename(folder.file("moved").c_str(), folder.file("moved_again").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("moved").c_str(), 0755), 0);
    // The caller's descriptor is closed right after construction and before open(), so the
    // replacement must keep a hold of the folder that does not depend on it. The path given here
    // serves for naming the target, as the next check shows; it does not decide where the file
    // lands.
    REPLACE in_held(held, "design.pof", folder.file("moved"));
    ::close(held);
    EXPECT_EQ(in_held.target(), folder.file("moved/design.pof"));
    ASSERT_TRUE(in_held.open() && in_held.write(OLD.data(), OLD.size()) && in_held.commit()) << in_held.failure_text();
    EXPECT_EQ(test_read_file(folder.file("moved_again/design.pof")), OLD);
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("moved")));
}

TEST(SuiteFileReplace, TheTemporaryIsPrivateUntilCommittedAndGoesWithAbandonOrDestructor)
{
    TEST_FOLDER folder;
    const std::string target = folder.file("design.sof");
    ASSERT_TRUE(test_write_file(target, OLD));
    for (const bool use_abandon : {true, false})
    {
        SCOPED_TRACE(use_abandon ? "abandon" : "destructor");
        {
            // The inner scope makes the destructor run before the folder is looked at again.
            REPLACE file(target);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.write(NEW.data(), NEW.size()));
            const std::string temporary = file.temporary();
            EXPECT_EQ(temporary.rfind(target + ".tmp.", 0), 0u) << temporary;
            // The 11 characters are the 5 of \".tmp.\" and 6 that make the name unique.
            EXPECT_EQ(temporary.size(), target.size() + 11);
            EXPECT_EQ(mode_of(temporary), 0600u);
            EXPECT_EQ(folder.names().size(), 2u);
            if (use_abandon)
            {
                // abandon() removes the temporary at once, not at destruction, and a commit()
                // after it fails instead of replacing the target with nothing.
                file.abandon();
                EXPECT_EQ(folder.names(), std::vector<std::string>{"design.sof"});
                EXPECT_FALSE(file.commit());
            }
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"design.sof"});
        EXPECT_EQ(test_read_file(target), OLD);
    }
}

// Writing through links means that the file at the end of the chain is replaced and takes over
// that file's mode, while the links stay links.
TEST(SuiteFileReplace, LinksAreWrittenThrough)
{
    TEST_FOLDER folder;
    ASSERT_EQ(::mkdir(folder.file("shared").c_str(), 0700), 0);
    const std::string shared = folder.file("shared/flash.map");
    ASSERT_TRUE(test_write_file(shared, OLD));
    ASSERT_EQ(::chmod(shared.c_str(), 0600), 0);
    // A relative link to a relative link.
    ASSERT_EQ(::symlink("shared/flash.map", folder.file("middle").c_str()), 0);
    // The chain runs from flash.map to middle to shared/flash.map; each relative link is resolved
    // against the folder it lies in, not the working folder.
    ASSERT_EQ(::symlink("middle", folder.file("flash.map").c_str()), 0);

    ASSERT_TRUE(suite_replace_file(folder.file("flash.map"), NEW.data(), NEW.size()));
    EXPECT_EQ(test_read_file(shared), NEW);
    EXPECT_EQ(mode_of(shared), 0600u);
    struct stat st{};
    ASSERT_EQ(::lstat(folder.file("flash.map").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The top folder gains no name, so no temporary is left beside the links either.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"flash.map", "middle", "shared"}));

    // A link to a file not there yet makes it.
    ASSERT_EQ(::symlink(folder.file("shared/new.rpt").c_str(), folder.file("new.rpt").c_str()), 0);
    ASSERT_TRUE(suite_replace_file(folder.file("new.rpt"), NEW.data(), NEW.size()));
    EXPECT_EQ(test_read_file(folder.file("shared/new.rpt")), NEW);
}

TEST(SuiteFileReplace, TargetsThatCannotBeReplacedFailAtCreation)
{
    TEST_FOLDER folder;
    ASSERT_EQ(::mkdir(folder.file("a_folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(folder.file("a_fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("loop_b", folder.file("loop_a").c_str()), 0);
    ASSERT_EQ(::symlink("loop_a", folder.file("loop_b").c_str()), 0);
    ASSERT_EQ(::symlink("a_folder", folder.file("to_folder").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", folder.file("to_device").c_str()), 0);
    const std::vector<std::string> before = folder.names();
    // A path is walked, its links followed; a name in a folder the caller holds is taken as it
    // is, and a link there is refused, never written through.
    const int held = ::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct ROW
    {
        std::string target;
        int error;
        bool in_held_folder;
    };
    // Folders give EISDIR and other things that are not regular files give EEXIST. ELOOP stands
    // both for a chain of links without an end and for any link under a held folder. A held name
    // must be a single plain name, so one with a slash, \"..\" and the empty one give EINVAL,
    // whereas an empty path gives ENOENT.
    const ROW rows[] = {
        {folder.file("no_such_folder/out.pof"), ENOENT, false},
        {folder.file("a_folder"), EISDIR, false},
        {folder.file("a_folder/"), EISDIR, false},
        {folder.file("to_folder"), EISDIR, false},
        {folder.file("a_fifo"), EEXIST, false},
        {folder.file("to_device"), EEXIST, false},
        {folder.file("loop_a"), ELOOP, false},
        {"", ENOENT, false},
        {"a_folder", EISDIR, true},
        {"a_fifo", EEXIST, true},
        {"to_folder", ELOOP, true},
        {"to_device", ELOOP, true},
        {"no_such_folder/out.pof", EINVAL, true},
        {"..", EINVAL, true},
        {"", EINVAL, true},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.target + (row.in_held_folder ? " in the held folder" : ""));
        // Both branches create the object in place, so the choice needs neither a copy nor a move
        // of the replacement.
        REPLACE file = row.in_held_folder ? REPLACE(held, row.target, folder.path()) : REPLACE(row.target);
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.failed_step(), REPLACE::STEP_CREATE);
        EXPECT_EQ(file.failed_errno(), row.error);
    }
    ::close(held);
    // Refusal has to come without a trace: no temporary, and no target removed or created.
    EXPECT_EQ(folder.names(), before);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("a_folder")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("a_folder")));
}

// Writes `text` to `target` through a replacement that is committed (held, inside a batch).
bool commit_file(const std::string& target, const std::string& text)
{
    // The object ends with this function; inside a batch the committed temporary stays on, as the
    // batch takes charge of it.
    REPLACE file(target);
    return file.open() && file.write(text.data(), text.size()) && file.commit();
}

TEST(SuiteFileReplaceBatch, FilesLandOnlyWhenTheBatchCommits)
{
    TEST_FOLDER folder;
    const std::string old_file = folder.file("design.ttf"), new_file = folder.file("design.rbf");
    ASSERT_TRUE(test_write_file(old_file, OLD));
    {
        // Not committed: every target as it was, no temporary left.
        SUITE_FILE_REPLACE_BATCH batch;
        ASSERT_TRUE(commit_file(old_file, NEW));
        ASSERT_TRUE(commit_file(new_file, NEW));
        EXPECT_EQ(test_read_file(old_file), OLD);
        // Inside the batch current_file() leads to the pending content, so code that reads back a
        // file it has just written sees NEW while the target still holds OLD.
        EXPECT_EQ(test_read_file(SUITE_FILE_REPLACE_BATCH::current_file(old_file)), NEW);
        // The old file and two temporaries; design.rbf itself does not exist yet.
        EXPECT_EQ(folder.names().size(), 3u);
    }
    EXPECT_EQ(test_read_file(old_file), OLD);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"design.ttf"});
    EXPECT_EQ(SUITE_FILE_REPLACE_BATCH::current_file(old_file), old_file);

    SUITE_FILE_REPLACE_BATCH batch;
    {
        // A batch opened inside another leaves its files to the outer one.
        SUITE_FILE_REPLACE_BATCH inner;
        ASSERT_TRUE(commit_file(old_file, NEW));
        ASSERT_TRUE(commit_file(new_file, NEW));
        // Succeeds without landing anything: the old content is still there until the outer batch
        // commits.
        EXPECT_TRUE(inner.commit());
    }
    EXPECT_EQ(test_read_file(old_file), OLD);
    EXPECT_TRUE(batch.commit()) << batch.failure_text();
    EXPECT_EQ(test_read_file(old_file), NEW);
    EXPECT_EQ(test_read_file(new_file), NEW);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"design.rbf", "design.ttf"}));
    // Closed: the next commit is a single file's again.
    ASSERT_TRUE(commit_file(old_file, OLD));
    // The batch object is still in scope, but after its commit it no longer collects files, so
    // this write lands at once.
    EXPECT_EQ(test_read_file(old_file), OLD);
}

TEST(SuiteFileReplaceBatch, WorkerThreadsThatJoinTheBatchLandWithIt)
{
    TEST_FOLDER folder;
    const std::string own = folder.file("design.pof");
    std::vector<std::string> shares;
    for (int i = 0; i < 4; ++i)
        shares.push_back(folder.file("share" + std::to_string(i) + ".rbf"));
    ASSERT_TRUE(test_write_file(shares[0], OLD));
    const std::string alone = folder.file("alone.ttf");
    // The dropped round has to come first: it leaves no design.pof behind, which its own checks
    // expect, and the committed round then starts from the same state.
    for (const bool commit : {false, true})
    {
        SCOPED_TRACE(commit ? "committed" : "dropped");
        {
            SUITE_FILE_REPLACE_BATCH batch;
            ASSERT_TRUE(commit_file(own, NEW));
            // The open batch belongs to the thread that opened it, so its pointer is fetched here
            // and handed to the workers.
            SUITE_FILE_REPLACE_BATCH* const open = SUITE_FILE_REPLACE_BATCH::current();
            ASSERT_EQ(open, &batch);
            std::vector<std::thread> workers;
            std::atomic<int> written{0};
            for (const std::string& share : shares)
                workers.emplace_back([&, share] {
                    // Joined for the scope of this object. It is declared before the inner batch,
                    // so the worker leaves the request's batch after the inner one is gone.
                    const SUITE_FILE_REPLACE_BATCH::WORKER joined(open);
                    // A worker's own batch joins the request's, as on the opening thread.
                    SUITE_FILE_REPLACE_BATCH inner;
                    // Adds 1 when the share is committed and reads back as NEW through its pending
                    // name; with the thread that did not join, a full count is 5.
                    written += commit_file(share, NEW) && inner.commit() &&
                               test_read_file(SUITE_FILE_REPLACE_BATCH::current_file(share)) == NEW;
                });
            // A thread that did not join writes its file on its own.
            workers.emplace_back([&] { written += commit_file(alone, NEW); });
            // All workers are joined before the commit, since a batch with a worker still in it
            // refuses to commit.
            for (std::thread& worker : workers)
                worker.join();
            EXPECT_EQ(written.load(), 5);
            EXPECT_EQ(test_read_file(alone), NEW);
            EXPECT_EQ(test_read_file(shares[0]), OLD);
            EXPECT_FALSE(std::ifstream(shares[1]).good());
            if (commit)
            {
                EXPECT_TRUE(batch.commit()) << batch.failure_text();
            }
        }
        EXPECT_EQ(test_read_file(own), commit ? NEW : "");
        for (std::size_t i = 0; i < shares.size(); ++i)
            EXPECT_EQ(test_read_file(shares[i]), commit ? NEW : (i == 0 ? OLD : "")) << i;
        // Committed: design.pof, four shares and alone.ttf make 6. Dropped: the old share0.rbf and
        // alone.ttf make 2, with no temporaries among them.
        EXPECT_EQ(folder.names().size(), commit ? 6u : 2u);
    }
}

TEST(SuiteFileReplaceBatch, ACommitWhileAWorkerHasJoinedFailsAndDropsTheFiles)
{
    TEST_FOLDER folder;
    const std::string target = folder.file("design.pof");
    ASSERT_TRUE(test_write_file(target, OLD));
    SUITE_FILE_REPLACE_BATCH batch;
    ASSERT_TRUE(commit_file(target, NEW));
    // The first promise tells the test that the worker is in the batch, the second keeps it there
    // until the commit has been tried; without them the outcome would depend on timing.
    std::promise<void> joined, release;
    // The capture is evaluated on this thread, where the batch is open, before the worker starts.
    std::thread worker([&, open = SUITE_FILE_REPLACE_BATCH::current()] {
        const SUITE_FILE_REPLACE_BATCH::WORKER join(open);
        joined.set_value();
        release.get_future().wait();
    });
    joined.get_future().wait();
    // The commit does not wait for the worker: it fails with EBUSY, reported as the rename step,
    // and gives up the files it held.
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(batch.failure_text(), "renaming into place: Device or resource busy");
    // The worker has to be released before it is joined, or both threads would wait for ever.
    release.set_value();
    worker.join();
    EXPECT_EQ(test_read_file(target), OLD);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"design.pof"});
}

TEST(SuiteFileReplaceBatch, ARenameFailingMidwayPutsBackWhatTheBatchReplaced)
{
    TEST_FOLDER folder;
    const std::string first = folder.file("a.pof"), second = folder.file("b.rbf"), third = folder.file("c.ttf");
    ASSERT_TRUE(test_write_file(first, OLD));
    ASSERT_TRUE(test_write_file(third, OLD));
    STEERED_CALLS calls;
    calls.fail_at = REPLACE::STEP_RENAME;
    calls.error = EXDEV;
    // The files are renamed when the batch commits, in the order they were written: a.pof and
    // b.rbf go through and c.ttf fails. Renames keep failing after that, so putting a.pof back
    // cannot depend on this call.
    calls.renames_before_failure = 2;
    SUITE_FILE_REPLACE_BATCH batch;
    ASSERT_TRUE(commit_file(first, NEW));
    ASSERT_TRUE(commit_file(second, NEW));
    ASSERT_TRUE(commit_file(third, NEW));
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(batch.failed_target(), third);
    EXPECT_EQ(batch.failure_text(), "renaming into place: Invalid cross-device link");
    EXPECT_EQ(test_read_file(first), OLD);
    EXPECT_EQ(test_read_file(third), OLD);
    // b.rbf had no earlier file, so undoing it means removing it, while a.pof gets its old text
    // back.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.pof", "c.ttf"}));
}

// Here no calls are steered: the variable alone makes the step fail, and an unknown value changes
// nothing. The rows share one process, so the value has to be looked up again for later writes.
TEST(SuiteFileReplace, TheEnvironmentMakesTheSyncOrTheRenameFail)
{
    struct ROW
    {
        const char* value;
        const char* failure;  // "" when the write succeeds
    } rows[] = {
        {"sync", "syncing the file: Input/output error"},
        {"rename", "renaming into place: Input/output error"},
        {"something else", ""},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.value);
        TEST_FOLDER folder;
        const std::string target = folder.file("design.jam");
        ASSERT_TRUE(test_write_file(target, OLD));
        ASSERT_EQ(::setenv("TORVANE_FILE_REPLACE_FAIL", row.value, 1), 0);
        std::string failure;
        const bool written = suite_replace_file(target, NEW.data(), NEW.size(), {}, &failure);
        ::unsetenv("TORVANE_FILE_REPLACE_FAIL");
        // An empty expected text stands for success, so this compares the result with whether the
        // row expects no failure.
        EXPECT_EQ(written, *row.failure == '\0');
        EXPECT_EQ(failure, row.failure);
        EXPECT_EQ(test_read_file(target), written ? NEW : OLD);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"design.jam"});
    }
}

}  // namespace
