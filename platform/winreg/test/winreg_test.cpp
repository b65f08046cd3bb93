#include "windows.h"
#include "winreg_test.h"
#include "msg_test.h"
#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const ROOT = "Software\\Dovrel Corporation\\JTAGServer";

class WinregStore : public ::testing::Test
{
protected:
    void SetUp() override { winreg_test_set_store_file(m_store); }
    void TearDown() override { winreg_test_set_store_file(""); }
    std::string read_store() { return test_read_file(m_store); }
    static std::string query(HKEY key, const char* name)
    {
        char buf[64];
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return "<none>";
        return std::string(buf, size ? size - 1 : 0);
    }
    TEST_FOLDER m_folder{"winreg_test_"};
    std::string m_store = m_folder.file("registry");
};

TEST_F(WinregStore, KeyStoreRoundTrip)
{
    HKEY root = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &root, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // Two parts, one with a value holding every byte that needs escaping.
    const std::string odd = std::string("a b%\n\\\x01z", 8) + '\0';
    for (const char* sub : {"FlashPart-897E2201", "FlashPart-1"}) {
        HKEY part = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, sub, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  &part, nullptr),
                  ERROR_SUCCESS);
        const std::string name = std::string("part ") + sub;
        EXPECT_EQ(RegSetValueExA(part, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                                 static_cast<DWORD>(name.size() + 1)),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(part, "Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd.data()),
                                 static_cast<DWORD>(odd.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueExA(part, "Name", nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
        RegCloseKey(part);
    }
    RegCloseKey(root);

    struct stat st{};
    ASSERT_EQ(stat(m_store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read back through fresh handles, names without regard to case.
    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\dovrel corporation\\JTAGSERVER", 0, KEY_READ, &read),
              ERROR_SUCCESS);
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[32];
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(read, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        names.emplace_back(name, size);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FlashPart-1", "FlashPart-897E2201"}));
    HKEY part = nullptr;
    ASSERT_EQ(RegOpenKeyExA(read, "flashpart-897e2201", 0, KEY_READ, &part), ERROR_SUCCESS);
    EXPECT_EQ(query(part, "name"), "part FlashPart-897E2201");
    char small[4];
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(part, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 24u);
    char big[32];
    size = sizeof big;
    ASSERT_EQ(RegQueryValueExA(part, "Odd", nullptr, nullptr, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(big, size), odd);
    EXPECT_EQ(RegSetValueExA(part, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(part);

    // A key with subkeys cannot go; a leaf can, and a handle to it then sees it deleted.
    HKEY writer = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, KEY_ALL_ACCESS, &writer), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ROOT), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExA(writer, "FlashPart-1", 0, KEY_ALL_ACCESS, &part), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(part, "Odd"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(part, "Odd"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(writer, "FlashPart-1"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(part, "Name", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(part), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(writer, "FlashPart-1", 0, KEY_READ, &part), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(writer, "FlashPart-1"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(writer);
    RegCloseKey(read);
    EXPECT_EQ(RegCloseKey(read), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A\\\\B", 0, KEY_READ, &part), ERROR_INVALID_PARAMETER);
}

TEST_F(WinregStore, CorruptStoreIsNeverOverwritten)
{
    ASSERT_TRUE(test_write_file(m_store, "not a store\n"));
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(read_store(), "not a store\n");
}

// Every call sees the file as it is now: another writer's change of the same size made in place
// between two calls, a store made corrupt, and one removed.
TEST_F(WinregStore, EveryCallSeesTheFileAsItIsNow)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char value[] = "first";
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
              ERROR_SUCCESS);
    EXPECT_EQ(query(key, "Name"), "first");
    std::string text = read_store();
    const std::size_t at = text.find("first");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, "other");
    ASSERT_TRUE(test_write_file(m_store, text));
    EXPECT_EQ(query(key, "Name"), "other");
    ASSERT_TRUE(test_write_file(m_store, "not a store\n"));
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, nullptr), ERROR_REGISTRY_CORRUPT);
    ASSERT_EQ(::unlink(m_store.c_str()), 0);
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(WinregStore, AFailedFolderSyncAfterAChangeIsAFailedWrite)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::vector<std::string> names = m_folder.names();
    winreg_test_fail_folder_sync(true);
    const char value[] = "1";
    EXPECT_EQ(RegSetValueExA(key, "Done", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
              ERROR_WRITE_FAULT);
    winreg_test_fail_folder_sync(false);
    // The new store was renamed into place before its folder failed to sync; no temporary is left.
    EXPECT_EQ(query(key, "Done"), "1");
    EXPECT_EQ(m_folder.names(), names);
    RegCloseKey(key);
}

TEST_F(WinregStore, AKeyWithSubkeysStaysWhenASiblingSortsBetween)
{
    // "B-x" and "B 2" sort between "B" and "B\\D"; B still has a subkey and must stay.
    for (const char* sub : {"B", "B-x", "B 2", "B\\D"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(ROOT) + "\\" + sub).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "B"), ERROR_ACCESS_DENIED);
    HKEY d = nullptr;
    EXPECT_EQ(RegOpenKeyExA(root, "b\\d", 0, KEY_READ, &d), ERROR_SUCCESS);
    RegCloseKey(d);
    EXPECT_EQ(RegDeleteKeyA(root, "B\\D"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(root, "B-x"), ERROR_SUCCESS);
    RegCloseKey(root);
}

TEST_F(WinregStore, AStoreNamedWithoutAFolderIsAFileInTheCurrentFolder)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(m_folder.path().c_str()), 0);
    winreg_test_set_store_file("registry");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat st{};
    ASSERT_EQ(stat(m_store.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(chdir(cwd), 0);
}

// A new store's folders are made with the last one private, however the path names it; the
// change is written in the folder the store's lock holds, whatever its path names by then.
TEST_F(WinregStore, TheStoreIsMadeAndWrittenInTheFolderItsLockHolds)
{
    for (const char* named : {"a/b/registry", "a/b//registry", "a/b/./registry"}) {
        SCOPED_TRACE(named);
        std::filesystem::remove_all(m_folder.file("a"));
        winreg_test_set_store_file(m_folder.file(named));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        struct stat st{};
        ASSERT_EQ(::stat(m_folder.file("a/b").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(std::filesystem::exists(m_folder.file("a/b/registry")));
    }
    winreg_test_before_save([&] {
        std::filesystem::rename(m_folder.file("a/b"), m_folder.file("a/held"));
        std::filesystem::create_directory(m_folder.file("a/b"));
    });
    HKEY key = nullptr;
    const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(ROOT) + "\\Moved").c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
    winreg_test_before_save(nullptr);
    ASSERT_EQ(created, ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.file("a/b")));
    EXPECT_NE(test_read_file(m_folder.file("a/held/registry")).find("Moved"), std::string::npos)
        << test_read_file(m_folder.file("a/held/registry"));
}

TEST_F(WinregStore, AFifoInPlaceOfTheStoreIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(m_store.c_str(), 0600), 0);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(key, nullptr);
}

// Every failure of the store is said once, naming the store and the cause, whatever the call:
// none is taken for an empty store.
TEST_F(WinregStore, EveryFailureOfTheStoreIsSaidOnceWithItsCause)
{
    const std::string lock = m_store + ".lock";
    struct ROW
    {
        const char* name;
        std::function<bool()> make;
        std::string store;  // as named in the message
        const char* cause;
        bool for_superuser = true;
        bool leaves_no_lock = false;  // refused before its lock file is made
        bool superuser_only = false;  // a rule of the superuser's run alone
        unsigned id = 294002u;        // the message: a failure, or the superuser's refusal
    };
    // Another user's file, with a second name at `at` in this folder.
    const auto users_file_at = [&](const std::string& at, const std::string& text) {
        const std::string theirs = m_folder.file("theirs");
        return test_write_file(theirs, text) && ::chown(theirs.c_str(), 65534, 65534) == 0 &&
               ::chmod(theirs.c_str(), 0644) == 0 && ::link(theirs.c_str(), at.c_str()) == 0;
    };
    const std::string climbing = m_folder.file("new/../registry");
    const std::string slashed = m_folder.file("new/registry/");
    const std::string dotted = m_folder.file("new/registry/.");
    const ROW rows[] = {
        {"no registry file", [&] { return test_write_file(m_store, "not a store\n"); }, m_store, "no registry file"},
        {"a FIFO for the store", [&] { return ::mkfifo(m_store.c_str(), 0600) == 0; }, m_store, "no regular file", true,
         true},
        {"a folder for the store", [&] { return ::mkdir(m_store.c_str(), 0700) == 0; }, m_store, "a folder", true,
         true},
        {"a store no one may read",
         [&] { return test_write_file(m_store, "torvane-registry 1\n") && ::chmod(m_store.c_str(), 0) == 0; }, m_store,
         "Permission denied", false},
        {"a folder the user may not write", [&] { return ::chmod(m_folder.path().c_str(), 0755) == 0; }, m_store,
         ".lock: Permission denied", false, true},
        {"a folder made read-only after the store and its lock",
         [&] {
             return test_write_file(m_store, "torvane-registry 1\n") && test_write_file(lock, "") &&
                    ::chmod(m_store.c_str(), 0666) == 0 && ::chmod(lock.c_str(), 0666) == 0 &&
                    ::chmod(m_folder.path().c_str(), 0555) == 0;
         },
         m_store, ".lock: Permission denied (its folder", false},
        {"the lock a link", [&] { return test_write_file(m_folder.file("x"), "") && ::symlink("x", lock.c_str()) == 0; },
         m_store, ".lock: it is a symbolic link"},
        {"the lock a FIFO", [&] { return ::mkfifo(lock.c_str(), 0600) == 0; }, m_store, ".lock: not a regular file"},
        {"the lock a hard link",
         [&] { return test_write_file(m_folder.file("x"), "") && ::link(m_folder.file("x").c_str(), lock.c_str()) == 0; },
         m_store, ".lock: it has 2 names (a hard link)"},
        {"the lock a hard link of another user's file", [&] { return users_file_at(lock, "theirs\n"); }, m_store,
         ".lock: it has 2 names", true, false, true},
        {"the lock another user's file",
         [&] { return test_write_file(lock, "") && ::chown(lock.c_str(), 65534, 65534) == 0; }, m_store,
         ".lock belongs to ", true, false, true, 294000u},
        {"the store a hard link of another user's file",
         [&] { return users_file_at(m_store, "torvane-registry 1\n"); }, m_store, "/registry belongs to ", true,
         false, true},
        {"the store with a second name",
         [&] {
             return test_write_file(m_store, "torvane-registry 1\n") &&
                    ::link(m_store.c_str(), m_folder.file("second").c_str()) == 0;
         },
         m_store, "/registry has 2 names (a hard link)", true, false, true},
        {"the lock a folder", [&] { return ::mkdir(lock.c_str(), 0700) == 0; }, m_store, ".lock: not a regular file"},
        {"\"..\" after a missing folder", [&] { winreg_test_set_store_file(climbing); return true; }, climbing,
         "does not exist"},
        {"a path ending in a slash", [&] { winreg_test_set_store_file(slashed); return true; }, slashed,
         "it names a folder, not a file", true, true},
        {"a path ending in \"/.\"", [&] { winreg_test_set_store_file(dotted); return true; }, dotted,
         "it names a folder, not a file", true, true},
        {"a relative HOME",
         [&] {
             winreg_test_set_store_file("");
             ::unsetenv("TORVANE_REGISTRY");
             return ::setenv("HOME", ".", 1) == 0;
         },
         "./.torvane/registry", "HOME is not an absolute path"},
    };
    const char* home = std::getenv("HOME");
    const std::string saved_home = home != nullptr ? home : "";
    const char* named = std::getenv("TORVANE_REGISTRY");
    const std::string saved_named = named != nullptr ? named : "";
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.superuser_only && ::geteuid() != 0)
            continue;
        std::filesystem::remove_all(m_folder.path());
        std::filesystem::create_directories(m_folder.path());
        winreg_test_set_store_file(m_store);
        // The superuser reads and writes any file: a row about a user's own rights runs as
        // another user, in a folder that user may enter and write (unless the row says not).
        const bool as_other = !row.for_superuser && ::geteuid() == 0;
        if (as_other) {
            ASSERT_EQ(::chmod(m_folder.path().c_str(), 0777), 0);
        }
        ASSERT_TRUE(row.make()) << std::strerror(errno);
        const auto check = [&] {
        MSG_TEST_CAPTURE capture;
        HKEY key = nullptr;
        EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(key, nullptr);
        const std::vector<MSG_TEST_RECORD> messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, row.id);
        EXPECT_EQ(messages[0].kind, MSG_TEST_ERROR);
        EXPECT_NE(messages[0].text.find("Can't use the registry " + row.store + ": "), std::string::npos)
            << messages[0].text;
        EXPECT_NE(messages[0].text.find(row.cause), std::string::npos) << messages[0].text;
        EXPECT_FALSE(std::filesystem::exists(m_folder.file("new")));
        if (row.leaves_no_lock) {
            EXPECT_FALSE(std::filesystem::exists(lock));
        }
        // Another user's file is left as it was: its owner, group, mode and no ACL added.
        struct stat theirs;
        if (::stat(m_folder.file("theirs").c_str(), &theirs) == 0) {
            EXPECT_EQ(theirs.st_uid, 65534u);
            EXPECT_EQ(theirs.st_gid, 65534u);
            EXPECT_EQ(theirs.st_mode & 07777, 0644u);
            EXPECT_LT(::getxattr(m_folder.file("theirs").c_str(), "system.posix_acl_access", nullptr, 0), 0);
        }
        };
        if (!as_other)
            check();
        else if (!as_another_user(check))
            ADD_FAILURE() << "no other user to run as";
    }
    ::setenv("HOME", saved_home.c_str(), 1);
    if (named != nullptr)
        ::setenv("TORVANE_REGISTRY", saved_named.c_str(), 1);
    ::chmod(m_store.c_str(), 0600);
}

// A process that sets the value "Child" of HKEY_LOCAL_MACHINE in the store at `store` once it
// is told to go; it exits 0 when the call succeeded, having said once (info 294001) that it
// waited for the store's lock, 1 when the call failed, 3 when it waited without a word (or said
// so more than once, or of another store).
class STORE_WRITER
{
public:
    explicit STORE_WRITER(const std::string& store)
    {
        int go[2];
        if (::pipe(go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(go[1]);
            char byte = 0;
            const bool told = ::read(go[0], &byte, 1) == 1;
            winreg_test_set_store_file(store);
            const char value[] = "child";
            MSG_TEST_CAPTURE capture;
            if (!told || RegSetValueExA(HKEY_LOCAL_MACHINE, "Child", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                        sizeof value) != ERROR_SUCCESS)
                ::_exit(1);
            int said = 0;
            for (const MSG_TEST_RECORD& m : capture.messages())
                said += m.id == 294001 && m.kind == MSG_TEST_INFO && m.text.find(lock_of(store)) != std::string::npos;
            ::_exit(said == 1 ? 0 : 3);
        }
        ::close(go[0]);
        m_go = go[1];
    }
    ~STORE_WRITER()
    {
        if (m_go >= 0)
            ::close(m_go);
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0 && m_go >= 0; }
    void go() const { EXPECT_EQ(::write(m_go, "g", 1), 1); }

    // Waits until the writer has finished (false) or waits for a lock on the file at `lock`
    // (true); a writer that does neither within a minute fails the test.
    bool waits_for(const std::string& lock)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < end) {
            if (m_exited || ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_exited = true;
                return false;
            }
            struct stat st{};
            if (::stat(lock.c_str(), &st) == 0 && waiting_on(st.st_ino))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the writer neither finished nor waited for " << lock;
        return false;
    }
    // The writer's exit code once it has ended (see above), -1 when it did not end by itself.
    int result()
    {
        if (!m_exited && ::waitpid(m_pid, &m_status, 0) == m_pid)
            m_exited = true;
        return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    // The lock file of the store `path` names: the file at the end of its links, "<file>.lock".
    static std::string lock_of(const std::string& path)
    {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::canonical(path, error);
        return (error ? path : resolved.string()) + ".lock";
    }

    // Whether the writer is shown in /proc/locks as waiting ("->") for a lock of inode `inode`:
    // "N: -> FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF".
    bool waiting_on(ino_t inode) const
    {
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream words(line);
            std::string number, arrow, kind, advisory, mode, pid, file;
            if (words >> number >> arrow >> kind >> advisory >> mode >> pid >> file && arrow == "->" &&
                pid == std::to_string(m_pid) && file.substr(file.rfind(':') + 1) == std::to_string(inode))
                return true;
        }
        return false;
    }

    pid_t m_pid = -1;
    int m_go = -1;
    int m_status = 0;
    bool m_exited = false;
};

// One store is one lock, however it is named: a writer through another path to it waits while
// a call holds it, and a lock file removed meanwhile lets no writer write over the holder's
// change nor in beside the one that locked the new lock file; a writer that waits says so, once.  Each row's holder is a call of
// this process that sets "Holder", its `during` running while it holds the store; the other
// writer, a child, sets "Child" through the row's path.
TEST_F(WinregStore, OneStoreIsOneLockHoweverItIsNamed)
{
    if (!std::ifstream("/proc/locks"))
        GTEST_SKIP() << "no /proc/locks to see a process wait for a lock";
    const std::string link = m_folder.file("linked");
    const std::string lock = m_store + ".lock";
    struct ROW
    {
        const char* name;
        std::string holder_path;  // the store as the holder names it
        std::string writer_path;  // ... and as the writer does
        bool remove_lock;         // the lock file is removed and locked anew while the holder has it
    };
    const ROW rows[] = {
        {"a link and its target", link, m_store, false},
        {"its target and a link", m_store, link, false},
        {"a lock file removed while held", m_store, m_store, true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(link.c_str());
        ::unlink(m_store.c_str());
        ASSERT_EQ(::symlink(m_store.c_str(), link.c_str()), 0);
        winreg_test_set_store_file(row.holder_path);
        STORE_WRITER writer(row.writer_path);
        ASSERT_TRUE(writer.started());
        int stolen = -1;
        winreg_test_before_save([&] {
            writer.go();
            EXPECT_TRUE(writer.waits_for(lock)) << "the writer did not wait for the holder";
            if (row.remove_lock) {
                ASSERT_EQ(::unlink(lock.c_str()), 0);
                stolen = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                ASSERT_GE(stolen, 0);
                ASSERT_EQ(::flock(stolen, LOCK_EX), 0);
            }
        });
        const char value[] = "holder";
        const LONG held = RegSetValueExA(HKEY_LOCAL_MACHINE, "Holder", 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(value), sizeof value);
        winreg_test_before_save(nullptr);
        if (row.remove_lock) {
            EXPECT_EQ(held, ERROR_WRITE_FAULT) << "the holder wrote after its lock file was removed";
            EXPECT_TRUE(writer.waits_for(lock)) << "the writer went in beside the new lock file's holder";
            ::close(stolen);
        } else {
            EXPECT_EQ(held, ERROR_SUCCESS);
        }
        EXPECT_EQ(writer.result(), 0) << "1: the writer's call failed; 3: it waited for the lock without saying so";
        winreg_test_set_store_file(m_store);
        EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Child"), "child");
        EXPECT_EQ(query(HKEY_LOCAL_MACHINE, "Holder"), row.remove_lock ? "<none>" : "holder");
    }
}


// A run as the superuser that keeps a user's HOME (as sudo -E gives) uses no store that user
// controls the way to: every call is refused with a message naming the place, and nothing is
// made, read or rewritten where the user's links lead.  The user's own run goes ahead.
TEST_F(WinregStore, TheSuperuserUsesNoStoreAnotherUserControls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no store of another user to be refused";
    const struct passwd* nobody = ::getpwuid(65534);
    const std::string user = nobody != nullptr ? nobody->pw_name : "user 65534";
    struct ROW
    {
        const char* what;
        std::function<void(const std::string& home, const std::string& system)> set_up;
        std::vector<std::string> never_made;  // in the root-only folder
    };
    const auto users_link = [](const std::string& to, const std::string& at) {
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
        ASSERT_EQ(::lchown(at.c_str(), 65534, 65534), 0);
    };
    const auto users_folder = [](const std::string& path) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    };
    const ROW rows[] = {
        {"~/.torvane, a user's link into a root-only folder",
         [&](const std::string& home, const std::string& system) { users_link(system, home + "/.torvane"); },
         {"registry", "registry.lock"}},
        {"~/.torvane/registry, a user's link to a missing name in a root-only folder",
         [&](const std::string& home, const std::string& system) {
             users_folder(home + "/.torvane");
             users_link(system + "/made", home + "/.torvane/registry");
         },
         {"made", "made.lock"}},
        {"~/.torvane/registry, a user's link naming root's own registry",
         [&](const std::string& home, const std::string& system) {
             users_folder(home + "/.torvane");
             users_link(system + "/own", home + "/.torvane/registry");
         },
         {"own.lock"}},
    };
    winreg_test_set_store_file("");
    ::unsetenv("TORVANE_REGISTRY");
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        TEST_FOLDER folder{"winreg_root_"};
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        const std::string home = folder.file("home"), system = folder.file("system");
        users_folder(home);
        ASSERT_EQ(::mkdir(system.c_str(), 0700), 0);
        const std::string own = "torvane-registry 1\nK HKEY_LOCAL_MACHINE\\Root\n";
        ASSERT_TRUE(test_write_file(system + "/own", own));
        row.set_up(home, system);
        ::setenv("HOME", home.c_str(), 1);
        MSG_TEST_CAPTURE capture;
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED);
        const char value[] = "part";
        EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 sizeof value),
                  ERROR_ACCESS_DENIED);
        const std::vector<MSG_TEST_RECORD> messages = capture.messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].kind, MSG_TEST_ERROR);
        EXPECT_NE(messages[0].text.find("Can't use the registry " + home + "/.torvane/registry: the folder " + home +
                                        " belongs to " + user),
                  std::string::npos)
            << messages[0].text;
        EXPECT_NE(messages[0].text.find("run as " + user), std::string::npos) << messages[0].text;
        for (const std::string& name : row.never_made)
            EXPECT_FALSE(std::filesystem::exists(system + "/" + name)) << name;
        EXPECT_EQ(test_read_file(system + "/own"), own);
    }
    // The user's own run, with a link of the user's to a folder of the user's, keeps its registry there.
    TEST_FOLDER folder{"winreg_user_"};
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string home = folder.file("home");
    users_folder(home);
    users_folder(home + "/elsewhere");
    users_link(home + "/elsewhere", home + "/.torvane");
    ASSERT_TRUE(as_another_user([&] {
        ::setenv("HOME", home.c_str(), 1);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }));
    EXPECT_TRUE(std::filesystem::exists(home + "/elsewhere/registry"));
}

// A store in a folder a group shares (set-group-ID, group-writable), or in a user's folder that a
// second user may write through its access ACL, is used by every member in turn: the first
// member's store is open to exactly those its lock is open to, so the next member reads and
// changes it (in a group folder under umask 002, as a group shares files), in either order.
TEST_F(WinregStore, MembersOfAGroupFolderShareOneStore)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no members of a group to run as";
    constexpr gid_t GROUP = 4250;
    ASSERT_EQ(::chmod(m_folder.path().c_str(), 0755), 0);
    const std::string shared = m_folder.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), 0, GROUP), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
    const std::string by_acl = m_folder.file("by_acl");
    ASSERT_EQ(::mkdir(by_acl.c_str(), 0755), 0);
    ASSERT_EQ(::chown(by_acl.c_str(), 4242, 4242), 0);
    if (const int error = test_give_folder_access_acl(by_acl, 4243); error != 0)
        GTEST_SKIP() << "the file system keeps no access ACL: " << std::strerror(error);
    struct ROW
    {
        std::string folder;
        mode_t umask;
    };
    for (const ROW& row : {ROW{shared, 002}, ROW{by_acl, 022}}) {
        SCOPED_TRACE(row.folder);
        winreg_test_set_store_file(row.folder + "/registry");
        // Runs `value` into the store as member `uid`: 0 when the part was written and every
        // earlier member's part is still read.
        const auto as_member = [&](uid_t uid, const std::vector<std::string>& earlier) {
            const pid_t child = ::fork();
            if (child == 0) {
                const gid_t groups[] = {GROUP};
                if (::setgroups(1, groups) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                    ::_exit(2);
                ::umask(row.umask);
                HKEY key = nullptr;
                if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ROOT, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
                    ERROR_SUCCESS)
                    ::_exit(3);
                for (const std::string& name : earlier)
                    if (query(key, name.c_str()) != "part")
                        ::_exit(4);
                const std::string name = "M" + std::to_string(uid);
                if (RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("part"), 5) != ERROR_SUCCESS)
                    ::_exit(5);
                RegCloseKey(key);
                ::_exit(0);
            }
            int status = -1;
            EXPECT_EQ(::waitpid(child, &status, 0), child);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        };
        for (const std::vector<uid_t>& order : {std::vector<uid_t>{4242, 4243}, std::vector<uid_t>{4243, 4242}}) {
            SCOPED_TRACE(order[0]);
            std::filesystem::remove(row.folder + "/registry");
            std::filesystem::remove(row.folder + "/registry.lock");
            std::vector<std::string> earlier;
            for (const uid_t uid : order) {
                EXPECT_EQ(as_member(uid, earlier), 0) << "member " << uid;
                earlier.push_back("M" + std::to_string(uid));
            }
            // And each member again, after the others: every part is still read.
            for (const uid_t uid : order)
                EXPECT_EQ(as_member(uid, earlier), 0) << "member " << uid << " again";
            struct stat st{};
            ASSERT_EQ(::stat((row.folder + "/registry").c_str(), &st), 0);
            if (row.folder == shared) {
                EXPECT_EQ(st.st_mode & 0777, 0660u);
                EXPECT_EQ(st.st_gid, GROUP);
            } else {
            }
        }
    }
}

TEST(WinregKeyPages, LockedWipedAndReleased)
{
    const std::size_t before = winreg_test_live_mappings();
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 4096, nullptr);
    ASSERT_NE(h, nullptr);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(view[i], 0) << i;
    view[0] = 0xA5;
    EXPECT_TRUE(winreg_test_view_is_protected(view));
    EXPECT_TRUE(FlushViewOfFile(view, 0));
    EXPECT_TRUE(FlushViewOfFile(view + 100, 10));
    EXPECT_EQ(winreg_test_live_mappings(), before + 1);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(winreg_test_live_mappings(), before);
    EXPECT_FALSE(CloseHandle(h));

    // Closing the handle first keeps the view until it is unmapped.
    h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_NE(h, nullptr);
    view = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_TRUE(CloseHandle(h));
    view[10] = 1;
    EXPECT_EQ(winreg_test_live_mappings(), before + 1);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(winreg_test_live_mappings(), before);

    // What the platform layer does not offer is refused.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 1, 0, nullptr), nullptr);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr), nullptr);
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_WRITE, 0, 0, 0), nullptr);
}

}  // namespace
