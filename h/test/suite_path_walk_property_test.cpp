// The walk against the kernel, over generated trees of folders, files and symbolic links (some of
// another user's where the test runs as the superuser) and generated spellings of paths into them
// (extra slashes, ".", "..", relative and absolute, links at any part): every call that takes a
// path acts on exactly the object the path names, or refuses and changes nothing.
//
// The reference is a model of the generated tree, resolved part by part by the rules of path
// resolution (path_resolution(7): links on the way followed, ".." the folder above, at most 40
// links) and by the rules the walk's header states (the last part of an entry not followed, a
// folder that is cleared entered as itself, the superuser's rule for folders entered and links
// followed); it reads nothing of the file system.  The kernel's own resolution (stat, lstat,
// realpath of the path) is checked against the model, and what each call changed against a
// listing of the tree made by the test before and after.
#include "suite_path_walk.h"

#include "test_folder.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr uid_t OTHER_USER = 4242;
constexpr int MAX_LINKS = 40;

enum class KIND
{
    FOLDER,
    FILE,
    LINK
};

struct NODE
{
    int parent;  // -1 for the top folder
    std::string name;
    KIND kind;
    bool others;         // another user's
    std::string target;  // a link's text; "@" stands for the top folder's path
};

// The tree: node 0 is the top folder, the others in the order they are made.
using TREE = std::vector<NODE>;

// What a path names in the model.
struct OUTCOME
{
    enum
    {
        FOUND,     // `node`
        MISSING,   // nothing at the last part
        REFUSED,   // the superuser's rule
        FAILED,    // the path names nothing of the kind asked for
        UNJUDGED   // it climbs above the top folder
    } what;
    int node = -1;
};

enum class END
{
    FILE,                 // links followed at the end too; a folder there is not a file
    ENTRY,                // the last part not followed, not entered
    FOLDER,               // a folder, links at the end followed
    FOLDER_AS_ITSELF      // a folder, a link at the end (whatever "/" or "." follow) refused
};

std::deque<std::string> split(const std::string& text)
{
    std::deque<std::string> parts;
    std::string part;
    for (char c : text)
    {
        if (c == '/')
        {
            parts.push_back(part);
            part.clear();
        }
        else
        {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

int child_of(const TREE& tree, int folder, const std::string& name)
{
    for (std::size_t i = 1; i < tree.size(); ++i)
        if (tree[i].parent == folder && tree[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool only_here_left(const std::deque<std::string>& parts)
{
    for (const std::string& part : parts)
        if (!part.empty() && part != ".")
            return false;
    return true;
}

// The model's resolution of `parts` (relative to the top folder).
OUTCOME resolve(const TREE& tree, std::deque<std::string> parts, END end, bool superuser)
{
    if (end == END::ENTRY)
    {
        while (parts.size() > 1 && parts.back().empty())
            parts.pop_back();
        if (parts.empty() || parts.back().empty() || parts.back() == "." || parts.back() == "..")
            return {OUTCOME::FAILED};
    }
    int at = 0;
    int links = 0;
    while (!parts.empty())
    {
        const std::string part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (at == 0)
                return {OUTCOME::UNJUDGED};
            at = tree[at].parent;
            continue;
        }
        const int child = child_of(tree, at, part);
        if (child < 0)
            return last && (end == END::FILE || end == END::ENTRY) ? OUTCOME{OUTCOME::MISSING} : OUTCOME{OUTCOME::FAILED};
        const NODE& node = tree[child];
        if ((end == END::ENTRY && last) || (node.kind == KIND::FILE && last && end != END::FOLDER &&
                                            end != END::FOLDER_AS_ITSELF))
            return {OUTCOME::FOUND, child};
        if (node.kind == KIND::FILE)
            return {OUTCOME::FAILED};
        if (node.kind == KIND::LINK)
        {
            if (end == END::FOLDER_AS_ITSELF && only_here_left(parts))
                return {OUTCOME::FAILED};
            if (superuser && node.others)
                return {OUTCOME::REFUSED};
            if (++links > MAX_LINKS)
                return {OUTCOME::FAILED};
            std::deque<std::string> target = split(node.target);
            if (target.front() == "@")
            {
                target.pop_front();
                at = 0;
            }
            parts.insert(parts.begin(), target.begin(), target.end());
            continue;
        }
        if (end == END::FILE && last)
            return {OUTCOME::FAILED};
        if (superuser && node.others)
            return {OUTCOME::REFUSED};
        at = child;
    }
    if (end == END::FILE)
        return {OUTCOME::FAILED};
    return {OUTCOME::FOUND, at};
}

bool below(const TREE& tree, int node, int folder)
{
    for (int up = tree[node].parent; up >= 0; up = tree[up].parent)
        if (up == folder)
            return true;
    return false;
}

std::string relative_path(const TREE& tree, int node)
{
    return node == 0 ? std::string() : relative_path(tree, tree[node].parent) + "/" + tree[node].name;
}

// ---- Generated inputs -----------------------------------------------------------------------

const std::vector<std::string> NAMES = {"a", "b", "l"};
const std::vector<std::string> TARGETS = {"a", "b", "l", "a/b", "../a", "../l", ".", "a/", "missing",
                                          "@/a", "@/b/l", "@", "b/../a", "a/l/"};

rc::Gen<TREE> trees(bool superuser)
{
    return rc::gen::exec([superuser] {
        TREE tree{{-1, "", KIND::FOLDER, false, ""}};
        std::function<void(int, int)> fill = [&](int folder, int depth) {
            for (const std::string& name : NAMES)
            {
                const int kind = *rc::gen::inRange(0, depth < 2 ? 5 : 3);  // 3 and 4: a folder
                if (kind == 0)
                    continue;
                NODE node{folder, name, kind == 1 ? KIND::FILE : kind == 2 ? KIND::LINK : KIND::FOLDER,
                          superuser && *rc::gen::inRange(0, 3) == 0, ""};
                if (node.kind == KIND::LINK)
                    node.target = *rc::gen::elementOf(TARGETS);
                tree.push_back(node);
                if (node.kind == KIND::FOLDER)
                    fill(static_cast<int>(tree.size()) - 1, depth + 1);
            }
        };
        fill(0, 0);
        return tree;
    });
}

struct SPELLING
{
    bool absolute;
    std::vector<std::string> parts;
};

rc::Gen<SPELLING> spellings()
{
    return rc::gen::exec([] {
        SPELLING spelling{*rc::gen::arbitrary<bool>(), {}};
        const int count = *rc::gen::inRange(1, 6);
        for (int i = 0; i < count; ++i)
            spelling.parts.push_back(*rc::gen::elementOf(std::vector<std::string>{"a", "b", "l", "a", "b", "l", ".", "..", ""}));
        // Most paths begin at a name of the tree, many in the folder "a".
        if (*rc::gen::inRange(0, 3) != 0)
            spelling.parts.front() = *rc::gen::elementOf(std::vector<std::string>{"a", "a", "b", "l"});
        // A relative path never starts at the root.
        if (!spelling.absolute && spelling.parts.front().empty())
            spelling.parts.front() = ".";
        return spelling;
    });
}

// ---- The tree on disk -----------------------------------------------------------------------

struct ON_DISK
{
    std::string top;
    std::vector<ino_t> inodes;
};

bool make_tree(const TREE& tree, const std::string& top, ON_DISK& disk)
{
    std::filesystem::remove_all(top);
    if (::mkdir(top.c_str(), 0755) != 0 || ::chmod(top.c_str(), 0755) != 0)
        return false;
    disk.top = top;
    disk.inodes.assign(tree.size(), 0);
    for (std::size_t i = 0; i < tree.size(); ++i)
    {
        const NODE& node = tree[i];
        const std::string path = top + relative_path(tree, static_cast<int>(i));
        bool made = true;
        if (i == 0)
            made = true;  // the top folder, made above
        else if (node.kind == KIND::FOLDER)
            made = ::mkdir(path.c_str(), 0755) == 0 && ::chmod(path.c_str(), 0755) == 0;
        else if (node.kind == KIND::FILE)
            made = test_write_file(path, "x");
        else
        {
            std::string target = node.target;
            if (target.rfind("@", 0) == 0)
                target = top + target.substr(1);
            made = ::symlink(target.c_str(), path.c_str()) == 0;
        }
        if (!made || (node.others && ::lchown(path.c_str(), OTHER_USER, OTHER_USER) != 0))
            return false;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        disk.inodes[i] = st.st_ino;
    }
    return true;
}

// Every entry below `top` by its path, as lstat sees it: its inode.
std::map<std::string, ino_t> listing(const std::string& top)
{
    std::map<std::string, ino_t> entries;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        struct stat st;
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &st) == 0)
            entries[path.substr(top.size())] = st.st_ino;
    }
    return entries;
}

// `before` without what lies below `prefix` (and `prefix` itself with `itself`).
std::map<std::string, ino_t> without(std::map<std::string, ino_t> before, const std::string& prefix, bool itself)
{
    for (auto it = before.begin(); it != before.end();)
    {
        const bool inside = it->first.size() > prefix.size() && it->first.compare(0, prefix.size() + 1, prefix + "/") == 0;
        it = (inside || (itself && it->first == prefix)) ? before.erase(it) : std::next(it);
    }
    return before;
}

std::string spelt(const SPELLING& spelling, const std::string& top)
{
    std::string text = spelling.absolute ? top : "";
    for (std::size_t i = 0; i < spelling.parts.size(); ++i)
        text += (spelling.absolute || i > 0 ? "/" : "") + spelling.parts[i];
    return text.empty() ? "." : text;
}

// Changes into `folder` for the object's life.
struct IN_FOLDER
{
    explicit IN_FOLDER(const std::string& folder) : saved(std::filesystem::current_path()) { std::filesystem::current_path(folder); }
    ~IN_FOLDER() { std::filesystem::current_path(saved); }
    std::filesystem::path saved;
};

// Each public call that takes a path, on one tree and a few spellings: opening a file, removing
// an entry, clearing a folder, clearing a folder inside another.
void every_call_acts_on_what_the_path_names()
{
    const bool superuser = ::geteuid() == 0;
    const TREE tree = *trees(superuser);
    const std::vector<SPELLING> spellings_of = *rc::gen::container<std::vector<SPELLING>>(6, spellings());

    // The tree lies two folders below the test's own, beside a file no call may touch.
    TEST_FOLDER folder{"walk_property_"};
    const std::string guard = folder.file("guard");
    RC_ASSERT(::mkdir(guard.c_str(), 0755) == 0 && ::chmod(folder.path().c_str(), 0755) == 0);
    RC_ASSERT(test_write_file(guard + "/sentinel", "s"));
    const std::string top = guard + "/top";
    ON_DISK disk;
    IN_FOLDER here(guard);
    RC_TAG(superuser ? "as the superuser" : "as a user");
    bool file_found = false, refused_somewhere = false, folder_cleared = false, inside_cleared = false;

    // The tree made anew, and the current folder its top (where a relative path starts).
    const auto fresh = [&] {
        RC_ASSERT(make_tree(tree, top, disk));
        RC_ASSERT(::chdir(top.c_str()) == 0);
        return listing(top);
    };
    for (const SPELLING& spelling : spellings_of)
    {
    std::deque<std::string> parts(spelling.parts.begin(), spelling.parts.end());
    const std::string path = spelt(spelling, top);
    // Opening a file: the file the path leads to, links followed, and nothing else.
    {
        const OUTCOME model = resolve(tree, parts, END::FILE, superuser);
        if (model.what == OUTCOME::UNJUDGED)
            continue;
        file_found = file_found || model.what == OUTCOME::FOUND;
        refused_somewhere = refused_somewhere || model.what == OUTCOME::REFUSED;
        const std::map<std::string, ino_t> before = fresh();
        std::string refused;
        struct stat info;
        const int fd = suite_open_regular_file(path, &refused, &info);
        const int error = errno;
        struct stat kernel;
        if (model.what == OUTCOME::FOUND)
        {
            // The kernel agrees with the model.
            RC_ASSERT(::stat(path.c_str(), &kernel) == 0);
            RC_ASSERT(kernel.st_ino == disk.inodes[model.node]);
            RC_ASSERT(fd >= 0);
            RC_ASSERT(info.st_ino == disk.inodes[model.node]);
        }
        else
        {
            RC_ASSERT(fd < 0);
            if (model.what == OUTCOME::REFUSED)
                RC_ASSERT(error == EACCES && !refused.empty());
        }
        if (fd >= 0)
            ::close(fd);
        RC_ASSERT(listing(top) == before);
    }

    // Removing an entry: the last part itself (a link as the link), never a folder.
    {
        const OUTCOME model = resolve(tree, parts, END::ENTRY, superuser);
        const std::map<std::string, ino_t> before = fresh();
        if (model.what != OUTCOME::UNJUDGED)
        {
            const bool removes = model.what == OUTCOME::FOUND && tree[model.node].kind != KIND::FOLDER;
            if (model.what == OUTCOME::FOUND)
            {
                // The kernel agrees with the model: the entry itself, its last part not followed.
                std::string trimmed = path;
                while (trimmed.size() > 1 && trimmed.back() == '/')
                    trimmed.pop_back();
                struct stat kernel;
                RC_ASSERT(::lstat(trimmed.c_str(), &kernel) == 0);
                RC_ASSERT(kernel.st_ino == disk.inodes[model.node]);
            }
            const int error = suite_remove_file(path);
            RC_ASSERT((error == 0) == removes);
            if (model.what == OUTCOME::REFUSED)
                RC_ASSERT(error == EACCES);
            RC_ASSERT(listing(top) == (removes ? without(before, relative_path(tree, model.node), true) : before));
        }
    }

    // Clearing a folder: the folder itself (no link at its end), all or nothing.
    const auto clearable = [&](int node) {
        for (std::size_t i = 1; i < tree.size(); ++i)
            if (superuser && tree[i].others && tree[i].kind == KIND::FOLDER && below(tree, static_cast<int>(i), node))
                return false;
        return true;
    };
    {
        const OUTCOME model = resolve(tree, parts, END::FOLDER_AS_ITSELF, superuser);
        const std::map<std::string, ino_t> before = fresh();
        if (model.what != OUTCOME::UNJUDGED)
        {
            if (model.what == OUTCOME::FOUND)
            {
                char real[PATH_MAX];
                RC_ASSERT(::realpath(path.c_str(), real) != nullptr);
                RC_ASSERT(std::string(real) == top + relative_path(tree, model.node));
            }
            const bool clears = model.what == OUTCOME::FOUND && clearable(model.node);
            folder_cleared = folder_cleared || clears;
            std::string refused;
            const int error = suite_clear_folder(path, true, 0, nullptr, &refused);
            RC_ASSERT((error == 0) == clears);
            if (model.what == OUTCOME::REFUSED)
                RC_ASSERT(error == EACCES);
            RC_ASSERT(listing(top) == (clears ? without(before, relative_path(tree, model.node), false) : before));
        }
    }

    // Clearing a folder inside the folder "a" (as a walk to a folder reaches it): only one below it.
    {
        // The spelling, begun in "a".
        SPELLING in_a = spelling;
        in_a.parts.insert(in_a.parts.begin(), "a");
        const std::string path = spelt(in_a, top);
        const OUTCOME outer = resolve(tree, {"a"}, END::FOLDER, superuser);
        const OUTCOME model = resolve(tree, std::deque<std::string>(in_a.parts.begin(), in_a.parts.end()),
                                      END::FOLDER_AS_ITSELF, superuser);
        const std::map<std::string, ino_t> before = fresh();
        if (outer.what == OUTCOME::FOUND && model.what != OUTCOME::UNJUDGED)
        {
            SUITE_PATH_WALK walk;
            RC_ASSERT(walk.to_folder(top + "/a") == 0);
            const bool inside = model.what == OUTCOME::FOUND && below(tree, model.node, outer.node);
            const bool clears = inside && clearable(model.node);
            inside_cleared = inside_cleared || clears;
            std::string refused;
            const int error = suite_clear_folder_inside(walk.folder(), walk.path(), path, true, 0, nullptr, &refused);
            RC_ASSERT((error == 0) == clears);
            if (model.what == OUTCOME::FOUND && !inside)
                RC_ASSERT(error == EINVAL && refused.find("does not lie inside") != std::string::npos);
            RC_ASSERT(listing(top) == (clears ? without(before, relative_path(tree, model.node), false) : before));
        }
    }
    RC_ASSERT(test_read_file(guard + "/sentinel") == "s");
    RC_ASSERT(listing(guard).size() == listing(top).size() + 2);
    }
    RC_CLASSIFY(file_found, "a file opened");
    RC_CLASSIFY(refused_somewhere, "a refusal");
    RC_CLASSIFY(folder_cleared, "a folder cleared");
    RC_CLASSIFY(inside_cleared, "a folder inside another cleared");
}
}  // namespace

RC_GTEST_PROP(SuitePathWalkProperty, EveryCallActsOnWhatThePathNamesOrChangesNothing, ())
{
    every_call_acts_on_what_the_path_names();
}

// The same for a user who is not the superuser (the walk keeps no rule of its own then), in a
// child process of that user working in a folder of its own.
TEST(SuitePathWalkProperty, EveryCallOfAUserActsOnWhatThePathNames)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the superuser's run is checked by the property above; no other user to become here";
    TEST_FOLDER theirs{"walk_property_user_"};
    ASSERT_EQ(::chown(theirs.path().c_str(), OTHER_USER, OTHER_USER), 0);
    ASSERT_EQ(::chmod(theirs.path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(OTHER_USER) != 0 || ::setuid(OTHER_USER) != 0 ||
            ::setenv("TMPDIR", theirs.path().c_str(), 1) != 0)
            ::_exit(2);
        ::_exit(rc::check("every call of a user acts on what the path names", every_call_acts_on_what_the_path_names) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "could not become another user" : "the property failed");
}
