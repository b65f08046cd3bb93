// The file lock's users against the kernel, over generated shared folders: owner, group,
// set-group-ID and sticky bits, mode bits, access ACL entries and mask, default ACL, and members
// of their own groups and umasks who take turns.  For each user of the lock (each library
// source that holds one, as the build finds them), each member in turn asks the kernel, as a
// child process with its own ids and groups, whether it may write and enter the folder
// (faccessat, AT_EACCESS), then takes the lock through that user's own call and tries to open
// the lock file, and the store where the user keeps one, for reading and writing.  The
// property: the lock and the store are open to a member exactly when the kernel lets it write
// and enter the folder, except where the lock's rule says it opens to fewer (a sticky folder, a
// lock or store whose group is not the folder's, a store narrowed by its writer's umask).
//
// The reference is the kernel's own answer alone; it shares nothing with the lock's reading of
// modes and ACLs.  PLATFORM_LOCK_PROPERTY_CASES sets the number of folders (default 30).
#include "platform_file_lock.h"

#include "kivo2oci.h"
#include "msg_test.h"
#include "runcorrel_test.h"
#include "test_folder.h"
#include "test_folder_access.h"
#include "windows.h"
#include "winreg_test.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uid_t USERS[] = {4200, 4201, 4202, 4203};
const gid_t GROUPS[] = {4250, 4251, 4252};

// A user of the lock: the source that holds it, the lock file and the store (none: "") it keeps
// in a folder, what it needs there first, and its call that takes the lock (true when taken).
struct LOCK_USER
{
    const char* source;
    const char* lock;
    const char* store;
    std::function<void(const std::string& folder)> prepare;
    std::function<bool(const std::string& folder)> take;
};

const char* const X8_BOARD = "[board]\nprocessor = big-endian\n[ram ram]\nbase = 0x0\nbytes = 0x1000\n"
                             "[cfi flash]\nbase = 0x01000000\npart_bits = 8\nblocks = 4x4096\n";

const std::vector<LOCK_USER>& lock_users()
{
    static const std::vector<LOCK_USER> users = {
        {"platform/winreg/src/winreg.cpp", "registry.lock", "registry", [](const std::string&) {},
         [](const std::string& folder) {
             winreg_test_set_store_file(folder + "/registry");
             const std::string name = "M" + std::to_string(::getuid());
             MSG_TEST_CAPTURE quiet;
             return RegSetValueExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>("part"), 5) == ERROR_SUCCESS;
         }},
        {"platform/runcorrel/src/runcorrel_board.cpp", "x8.contents.lock", "",
         [](const std::string& folder) { test_write_file(folder + "/x8.board", X8_BOARD); },
         [](const std::string& folder) {
             MSG_TEST_CAPTURE quiet;
             KIVO2DEBUG session((folder + "/x8.board").c_str(), -1, -1);
             int detail = 0;
             return session.open_internal("test", detail, false) == 0;
         }},
        // The timing stores' list, as the store manager takes its lock before it writes the list.
        {"tsm/tis/core/tis_db_manager.cpp", "rev.tdb.lock", "",
         [](const std::string&) {},
         [](const std::string& folder) {
             PLATFORM_FILE_LOCK lock;
             std::string why;
             return lock.resolve(folder + "/rev.tdb") == 0 && lock.take(PLATFORM_LOCK_DO_NOT_WAIT, why) == PLATFORM_LOCK_TAKEN;
         }},
    };
    return users;
}

struct FOLDER
{
    uid_t owner;
    gid_t group;
    mode_t mode;  // with the set-group-ID and sticky bits
    std::vector<TEST_ACL_ENTRY> acl, default_acl;  // empty: none
};

// A number from 0 to `count` - 1, drawn alike at every size.
int pick(int count)
{
    return *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(0, count));
}

// Permission bits, writing and entering (3, 7) drawn as often as the rest together.
unsigned draw_perm()
{
    static const unsigned perms[] = {7, 3, 7, 3, 7, 3, 0, 1, 2, 4, 5, 6};
    return perms[pick(12)];
}

// An ACL of the owner's, the owning group's and others' entries, named users and groups of the
// members' ids, and a mask where it names any.
std::vector<TEST_ACL_ENTRY> draw_acl()
{
    std::vector<TEST_ACL_ENTRY> acl{{1, draw_perm()}};
    for (const uid_t user : USERS)
        if (pick(3) == 0)
            acl.push_back({2, draw_perm(), user});
    acl.push_back({4, draw_perm()});
    for (const gid_t group : GROUPS)
        if (pick(3) == 0)
            acl.push_back({8, draw_perm(), group});
    if (acl.size() > 2)
        acl.push_back({16, draw_perm()});
    acl.push_back({32, draw_perm()});
    return acl;
}

FOLDER draw_folder()
{
    FOLDER folder;
    folder.owner = USERS[pick(4)];
    folder.group = GROUPS[pick(3)];
    folder.mode = draw_perm() << 6 | draw_perm() << 3 | draw_perm();
    if (pick(3) == 0)
        folder.mode |= S_ISGID;
    if (pick(8) == 0)
        folder.mode |= S_ISVTX;
    if (pick(2) == 0)
        folder.acl = draw_acl();
    if (pick(3) == 0)
        folder.default_acl = draw_acl();
    return folder;
}

TEST_MEMBER draw_member(uid_t user)
{
    static const mode_t umasks[] = {0, 002, 022, 077};
    TEST_MEMBER member{user, static_cast<gid_t>(user), {}, umasks[pick(4)]};
    if (pick(2) == 0)
        member.gid = GROUPS[pick(3)];
    for (const gid_t group : GROUPS)
        if (pick(2) == 0)
            member.groups.push_back(group);
    return member;
}

std::string describe(const FOLDER& folder, const std::vector<TEST_MEMBER>& members)
{
    std::ostringstream text;
    text << "folder " << folder.owner << ":" << folder.group << " mode " << std::oct << folder.mode << std::dec;
    for (const auto* acl : {&folder.acl, &folder.default_acl}) {
        text << (acl == &folder.acl ? "; access ACL" : "; default ACL");
        for (const TEST_ACL_ENTRY& entry : *acl)
            text << " " << entry.tag << ":" << entry.id << ":" << entry.perm;
    }
    for (const TEST_MEMBER& member : members) {
        text << "; member " << member.uid << " gid " << member.gid << " groups";
        for (const gid_t group : member.groups)
            text << " " << group;
        text << " umask " << std::oct << member.umask << std::dec;
    }
    return text.str();
}

enum : int
{
    MAY = 1,            // the kernel lets the member write and enter the folder
    TOOK = 2,           // the lock was taken through the user's call
    OPENS_LOCK = 4,     // open(2) of the lock file for reading
    READS_STORE = 8,    // ... of the store for reading
    WRITES_STORE = 16,  // ... for writing
};

bool in_group(const TEST_MEMBER& member, gid_t group)
{
    return member.gid == group || std::find(member.groups.begin(), member.groups.end(), group) != member.groups.end();
}

// One folder for `user`, every member's turn in `turns`: the property for each turn.
// `seen` gathers what the turns met, for the case's tags.
struct SEEN
{
    bool let_in = false, refused = false, fewer = false;
};

void check_turns(const LOCK_USER& user, const FOLDER& drawn, const std::vector<TEST_MEMBER>& members,
                 const std::vector<int>& turns, SEEN& seen)
{
    TEST_FOLDER scratch("lock_property_");
    RC_ASSERT(::chmod(scratch.path().c_str(), 0755) == 0);
    const std::string folder = scratch.file("shared");
    RC_ASSERT(::mkdir(folder.c_str(), 0700) == 0);
    user.prepare(folder);
    RC_ASSERT(::chown(folder.c_str(), drawn.owner, drawn.group) == 0);
    RC_ASSERT(::chmod(folder.c_str(), drawn.mode) == 0);
    if (!drawn.acl.empty())
        RC_ASSERT(test_set_acl(folder, drawn.acl) == 0);
    if (!drawn.default_acl.empty())
        RC_ASSERT(test_set_acl(folder, drawn.default_acl, true) == 0);
    struct stat dir;
    RC_ASSERT(::stat(folder.c_str(), &dir) == 0);
    const std::string lock = folder + "/" + user.lock;
    const std::string store = *user.store != '\0' ? folder + "/" + user.store : std::string();
    const TEST_MEMBER* last_writer = nullptr;
    for (const int turn : turns) {
        const TEST_MEMBER& member = members[static_cast<std::size_t>(turn)];
        struct stat lock_before, store_before;
        const bool had_lock = ::lstat(lock.c_str(), &lock_before) == 0;
        const bool had_store = !store.empty() && ::lstat(store.c_str(), &store_before) == 0;
        const int done = test_as_member(member, [&] {
            int seen = test_may_write_and_enter(folder) ? MAY : 0;
            seen |= user.take(folder) ? TOOK : 0;
            seen |= test_opens(lock, O_RDONLY) ? OPENS_LOCK : 0;
            if (!store.empty()) {
                seen |= test_opens(store, O_RDONLY) ? READS_STORE : 0;
                seen |= test_opens(store, O_WRONLY) ? WRITES_STORE : 0;
            }
            return seen;
        });
        RC_LOG() << user.source << ": member " << member.uid << " answered " << done << "\n";
        RC_ASSERT(done < 100);
        const bool may = (done & MAY) != 0;
        // No one the folder refuses takes, opens or reads the lock or the store.
        if (!may)
            RC_ASSERT((done & (TOOK | OPENS_LOCK | READS_STORE | WRITES_STORE)) == 0);
        // Everyone it lets in takes the lock, but where the rule opens it to fewer.
        const bool sticky_other = (dir.st_mode & S_ISVTX) != 0 &&
                                  ((had_lock && lock_before.st_uid != member.uid) ||
                                   (had_store && store_before.st_uid != member.uid));
        const bool lock_of_another_group =
            had_lock && lock_before.st_gid != dir.st_gid && in_group(member, lock_before.st_gid);
        const bool store_narrowed =
            had_store && ((store_before.st_gid != dir.st_gid && in_group(member, store_before.st_gid)) ||
                          (last_writer != nullptr && (last_writer->umask & 0044) != 0));
        (may ? seen.let_in : seen.refused) = true;
        seen.fewer = seen.fewer || (may && (sticky_other || lock_of_another_group || store_narrowed));
        if (may && !sticky_other && !lock_of_another_group && !store_narrowed)
            RC_ASSERT((done & TOOK) != 0);
        if ((done & TOOK) != 0 && !store.empty())
            last_writer = &member;
    }
}

void every_user_of_the_lock_is_open_to_those_the_kernel_lets_write()
{
    const FOLDER drawn = draw_folder();
    std::vector<TEST_MEMBER> members;
    for (const uid_t user : USERS)
        members.push_back(draw_member(user));
    std::vector<int> turns(static_cast<std::size_t>(1 + pick(5)));
    for (int& turn : turns)
        turn = pick(4);
    RC_LOG() << describe(drawn, members) << "\n";
    SEEN seen;
    for (const LOCK_USER& user : lock_users())
        check_turns(user, drawn, members, turns, seen);
    RC_CLASSIFY(seen.let_in, "a member let in");
    RC_CLASSIFY(seen.refused, "a member refused");
    RC_CLASSIFY(seen.fewer, "a member let in by the folder but not by the rule");
    RC_CLASSIFY(!drawn.acl.empty(), "an access ACL");
}

int cases_asked()
{
    const char* asked = std::getenv("PLATFORM_LOCK_PROPERTY_CASES");
    char* end = nullptr;
    const long cases = asked != nullptr ? std::strtol(asked, &end, 10) : 0;
    return asked != nullptr && end != asked && *end == '\0' && cases > 0 && cases <= 100000 ? static_cast<int>(cases)
                                                                                               : 30;
}

// Every library source that holds the lock has a driver here: a new user is checked, or this fails.
TEST(PlatformFileLockProperty, EveryUserOfTheLockHasADriver)
{
    std::set<std::string> found, driven;
    std::stringstream list(PLATFORM_LOCK_USERS);
    for (std::string source; std::getline(list, source, ',');)
        found.insert(source);
    for (const LOCK_USER& user : lock_users())
        driven.insert(user.source);
    EXPECT_FALSE(found.empty()) << "the build found no user of the lock";
    EXPECT_EQ(found, driven);
}

TEST(PlatformFileLockProperty, TheLockAndTheStoreAreOpenToThoseTheKernelLetsWriteTheFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no members to run as";
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    params.maxSuccess = cases_asked();
    rc::detail::TestMetadata metadata;
    metadata.id = "PlatformFileLockProperty";
    metadata.description = metadata.id;
    const auto result = rc::detail::checkTestable(&every_user_of_the_lock_is_open_to_those_the_kernel_lets_write,
                                                  metadata, params);
    if (result.template is<rc::detail::SuccessResult>()) {
        rc::detail::printResultMessage(result, std::cout);
    } else {
        std::ostringstream text;
        rc::detail::printResultMessage(result, text);
        FAIL() << text.str();
    }
}

}  // namespace
