// Who may use a registry store in a folder that several users share: exactly those the kernel
// lets write and enter the folder may take the store's lock and read and replace the store, and
// no one else; and members using a fresh shared folder at once are never refused.  Each member's
// attempt runs as a child process with the member's ids and groups (the superuser only).
#include "windows.h"
#include "winreg_test.h"
#include "msg_test.h"
#include "test_folder.h"
#include "test_folder_access.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

enum ACCESS_SEEN : int
{
    MAY_WRITE_FOLDER = 1,  // the kernel's answer
    READS_STORE = 2,       // open(2) of the store for reading
    WRITES_STORE = 4,      // ... for writing
    OPENS_LOCK = 8,        // open(2) of the lock file
    READS_PART = 16,       // the writer's value, through the registry
    WRITES_PART = 32,      // a value of its own, through the registry
    SAID_REMOVE = 64       // a message advised removing a file
};

std::string value_of(HKEY key, const char* name)
{
    char buf[64];
    DWORD size = sizeof buf, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return "<none>";
    return std::string(buf, size ? size - 1 : 0);
}

bool set_part(const char* name, const char* value)
{
    return RegSetValueExA(HKEY_LOCAL_MACHINE, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

// What a member may do with the store in `folder` (the bits above), tried in this order.
int try_store(const std::string& folder)
{
    const std::string store = folder + "/registry";
    winreg_test_set_store_file(store);
    int done = test_may_write_and_enter(folder) ? MAY_WRITE_FOLDER : 0;
    done |= test_opens(store, O_RDONLY) ? READS_STORE : 0;
    done |= test_opens(store, O_WRONLY) ? WRITES_STORE : 0;
    done |= test_opens(store + ".lock", O_RDONLY) ? OPENS_LOCK : 0;
    MSG_TEST_CAPTURE capture;
    done |= value_of(HKEY_LOCAL_MACHINE, "Name") == "SECRET_PART" ? READS_PART : 0;
    done |= set_part(("M" + std::to_string(::getuid())).c_str(), "part") ? WRITES_PART : 0;
    for (const MSG_TEST_RECORD& m : capture.messages())
        done |= m.text.find("remove it") != std::string::npos ? SAID_REMOVE : 0;
    return done;
}

std::string seen(int done)
{
    std::string out;
    const char* names[] = {"may write the folder", "reads the store",  "writes the store", "opens the lock",
                           "reads the part",       "writes its part", "was told to remove a file"};
    for (int bit = 0; bit < 7; ++bit)
        if ((done & (1 << bit)) != 0)
            out += std::string(out.empty() ? "" : ", ") + names[bit];
    return out.empty() ? "nothing" : out;
}

class WinregStoreAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "not the superuser: no members to run as";
        ASSERT_EQ(::chmod(m_scratch.path().c_str(), 0755), 0);
    }
    // A folder `name` in the scratch folder, owned by `uid`:`gid` with `mode` and the access ACL
    // `acl` (none when empty) and the default ACL `default_acl` (none when empty).
    std::string shared_folder(const std::string& name, uid_t uid, gid_t gid, mode_t mode,
                              const std::vector<TEST_ACL_ENTRY>& acl, const std::vector<TEST_ACL_ENTRY>& default_acl = {})
    {
        const std::string path = m_scratch.file(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        if (!acl.empty()) {
            EXPECT_EQ(test_set_acl(path, acl), 0);
        }
        if (!default_acl.empty()) {
            EXPECT_EQ(test_set_acl(path, default_acl, true), 0);
        }
        return path;
    }
    TEST_FOLDER m_scratch{"winreg_access_"};
};

// The store written by one member, then tried by each of the others: each may read, open, lock
// and change it exactly when the kernel lets it write and enter the folder; the writer's part is
// never lost.
TEST_F(WinregStoreAccess, TheStoreAndItsLockAreOpenToExactlyThoseWhoMayWriteTheFolder)
{
    struct ROW
    {
        const char* name;
        uid_t owner;
        gid_t group;
        std::vector<TEST_ACL_ENTRY> acl;
        TEST_MEMBER writer;
        std::vector<std::pair<TEST_MEMBER, bool>> others;  // and whether each may write the folder
    };
    const ROW rows[] = {
        {"a member of two groups writes: one of its groups the folder refuses",
         4201, 4251, {{1, 7}, {2, 5, 4202}, {4, 7}, {16, 7}, {32, 1}},
         {4203, 4250, {4250, 4251}, 002},
         {{{4200, 4250, {4250}}, false}, {{4202, 4202, {}}, false}, {{4201, 4201, {}}, true}}},
        {"a mask that lets no named user or group write",
         4200, 4251, {{1, 7}, {2, 5, 4201}, {4, 5}, {16, 5}, {32, 7}},
         {4200, 4200, {}, 002},
         {{{4202, 4252, {4251}}, false}, {{4201, 4201, {}}, false}, {{4203, 4250, {4250}}, true}}},
        {"the writer may write and enter the folder but not read it",
         4201, 4251, {{1, 7}, {2, 3, 4203}, {4, 7}, {16, 7}, {32, 0}},
         {4203, 4250, {4250}, 002},
         {{{4202, 4252, {4251}}, true}, {{4200, 4250, {4250}}, false}, {{4201, 4201, {}}, true}}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = shared_folder(std::to_string(&row - rows), row.owner, row.group, 0770, row.acl);
        const int wrote = test_as_member(row.writer, [&] {
            winreg_test_set_store_file(folder + "/registry");
            return set_part("Name", "SECRET_PART") ? 0 : 1;
        });
        ASSERT_EQ(wrote, 0) << "the writer could not write its part";
        for (const auto& [member, may] : row.others) {
            SCOPED_TRACE("member " + std::to_string(member.uid));
            const int done = test_as_member(member, [&] { return try_store(folder); });
            ASSERT_LT(done, 100) << "could not run as the member";
            EXPECT_EQ((done & MAY_WRITE_FOLDER) != 0, may) << "the row's folder is not as it says";
            // Writing the store in place follows the umask of its last writer; no one else may.
            const int all = READS_STORE | OPENS_LOCK | READS_PART | WRITES_PART;
            EXPECT_EQ(done & all, may ? all : 0) << seen(done);
            EXPECT_TRUE(may || (done & WRITES_STORE) == 0) << seen(done);
        }
        const int kept = test_as_member(row.writer, [&] {
            winreg_test_set_store_file(folder + "/registry");
            return value_of(HKEY_LOCAL_MACHINE, "Name") == "SECRET_PART" ? 0 : 1;
        });
        EXPECT_EQ(kept, 0) << "the writer's part was lost";
    }
}

// Three members released at once on a fresh folder shared through named users, a named group or
// a default ACL: none is refused while another makes the store's lock, and none is told to
// remove a file; every part is kept.
TEST_F(WinregStoreAccess, MembersAtOnceInAFreshSharedFolderAreNeverRefused)
{
    struct ROW
    {
        const char* name;
        std::vector<TEST_ACL_ENTRY> acl;
        std::vector<TEST_ACL_ENTRY> default_acl;
    };
    const std::vector<TEST_ACL_ENTRY> users = {{1, 7}, {2, 7, 4202}, {2, 7, 4203}, {4, 5}, {16, 7}, {32, 5}};
    const ROW rows[] = {
        {"named users", users, {}},
        {"a named group", {{1, 7}, {4, 5}, {8, 7, 4251}, {16, 7}, {32, 5}}, {}},
        {"a default ACL", users, users},
    };
    const TEST_MEMBER members[] = {{4201, 4201, {4251}, 002}, {4202, 4250, {4251}, 002}, {4203, 4250, {4251}, 002}};
    constexpr int TRIALS = 10;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        for (int trial = 0; trial < TRIALS; ++trial) {
            const std::string folder =
                shared_folder(std::string(row.name) + std::to_string(trial), 4201, 4201, 0755, row.acl, row.default_acl);
            int go[2];
            ASSERT_EQ(::pipe(go), 0);
            std::vector<pid_t> children;
            for (const TEST_MEMBER& member : members) {
                const pid_t child = ::fork();
                if (child == 0) {
                    ::close(go[1]);
                    ::_exit(test_as_member(member, [&] {
                        char byte;
                        if (::read(go[0], &byte, 1) != 0)
                            return 98;
                        winreg_test_set_store_file(folder + "/registry");
                        MSG_TEST_CAPTURE capture;
                        const bool written = set_part(("M" + std::to_string(member.uid)).c_str(), "part");
                        for (const MSG_TEST_RECORD& m : capture.messages())
                            if (m.text.find("remove it") != std::string::npos)
                                return 2;
                        return written ? 0 : 1;
                    }));
                }
                children.push_back(child);
            }
            ::close(go[0]);
            ::close(go[1]);  // all go
            for (std::size_t i = 0; i < children.size(); ++i) {
                int status = 0;
                ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "trial " << trial << ", member " << members[i].uid << ": "
                    << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << " (1 refused, 2 told to remove a file)";
            }
            const int every = test_as_member(members[0], [&] {
                winreg_test_set_store_file(folder + "/registry");
                for (const TEST_MEMBER& member : members)
                    if (value_of(HKEY_LOCAL_MACHINE, ("M" + std::to_string(member.uid)).c_str()) != "part")
                        return 1;
                return 0;
            });
            EXPECT_EQ(every, 0) << "trial " << trial << ": a member's part was lost";
        }
    }
}

}  // namespace
