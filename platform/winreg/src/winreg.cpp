// The registry as a file-backed key store.
#include "winreg.h"
#include "winreg_test.h"

#include "msg.h"
#include "platform_file_lock.h"
#include "platform_file_write.h"
#include "suite_file_read.h"
#include "suite_home_folder.h"
#include "suite_path_walk.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MAX_KEY_COMPONENT = 255;
constexpr std::size_t MAX_VALUE_NAME = 16383;
constexpr std::size_t MAX_VALUE_BYTES = 1024 * 1024;
constexpr std::size_t MAX_STORE_BYTES = 64ull * 1024 * 1024;
const char* const STORE_MAGIC = "torvane-registry 1";

struct VALUE
{
    std::string name;  // as written
    DWORD type = REG_NONE;
    std::string bytes;
};

struct KEY
{
    std::string path;                   // full path as written, "HKEY_LOCAL_MACHINE\\Software\\..."
    std::map<std::string, VALUE> values;  // by upper-cased name
};

// The whole store: keys by upper-cased full path.
using STORE = std::map<std::string, KEY>;

struct OPEN_KEY
{
    std::string path;  // upper-cased full path
    REGSAM access;
};

enum WINREG_MSG_ID : unsigned int
{
    WINREG_MSG_STORE_REFUSED = 294000,
    WINREG_MSG_STORE_LOCKED = 294001,
    WINREG_MSG_STORE_FAILED = 294002,
};
const unsigned int s_winreg_ids[] = {WINREG_MSG_STORE_REFUSED, WINREG_MSG_STORE_LOCKED, WINREG_MSG_STORE_FAILED};
const MSG_POST_TYPE s_winreg_kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR};
const MSG_ID_REGISTRAR s_winreg_registrar(s_winreg_ids, s_winreg_kinds, 3);

// A store that a run as the superuser may not use: the place, whose it is, and what to do.
void post_store_refused(const std::string& store, const std::string& why)
{
    MSG_E msg;
    msg.fill_args("%1!s!/EWINREG_STORE_REFUSED",
                  "Can't use the registry " + store + ": " + why +
                      ", or point HOME (or TORVANE_REGISTRY) at a folder of the superuser's");
    msg.set_id(WINREG_MSG_STORE_REFUSED);
    msg.post();
}

// A store that could not be read, locked or written: said once for the call that failed, so
// that a failure is never taken for an empty store.
void post_store_failed(const std::string& store, const std::string& why)
{
    MSG_E msg;
    msg.fill_args("%1!s!/EWINREG_STORE_FAILED", "Can't use the registry " + store + ": " + why);
    msg.set_id(WINREG_MSG_STORE_FAILED);
    msg.post();
}

// A store whose lock another process holds: said before waiting for it, so that a call that
// waits long is not taken for a hang.
void post_store_locked(const std::string& store, const std::string& lock)
{
    MSG_I msg;
    msg.fill_args("%1!s!/IWINREG_STORE_LOCKED", "Registry " + store +
                                                     " is being used by another process: waiting for its lock " + lock);
    msg.set_id(WINREG_MSG_STORE_LOCKED);
    msg.post();
}

std::mutex winreg_s_mutex;
std::string s_store_override;
std::set<OPEN_KEY*> s_open_keys;
std::atomic<bool> s_folder_sync_fails{false};
std::function<void()> s_before_save;

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

const char* root_name(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

// The store's path; "" when there is none.  A home folder that is no absolute path names no
// folder for the registry, as it names none for board state: `relative_home` is then set and
// the path answered is the one it would name, for the message.
std::string store_path(bool& relative_home)
{
    relative_home = false;
    if (!s_store_override.empty())
        return s_store_override;
    if (const char* env = std::getenv("TORVANE_REGISTRY"); env != nullptr && *env != '\0')
        return env;
    const std::string home = suite_home_folder(relative_home);
    if (home.empty())
        return {};  // no home folder: the registry is not available
    return home + "/.torvane/registry";
}

// ---- Store file ----------------------------------------------------------------------

// Bytes outside printable ASCII, blanks and '%' as "%XX"; runs of other bytes are copied whole.
void escape_to(std::string_view s, std::string* out)
{
    static const char digits[] = "0123456789ABCDEF";
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c > 0x20 && c < 0x7F && c != '%')
            continue;
        out->append(s.substr(run, i - run));
        const char hex[3] = {'%', digits[c >> 4], digits[c & 0xF]};
        out->append(hex, 3);
        run = i + 1;
    }
    out->append(s.substr(run));
}

bool unescape(std::string_view s, std::string* out)
{
    out->clear();
    out->reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t percent = std::min(s.find('%', i), s.size());
        out->append(s.substr(i, percent - i));
        i = percent;
        if (i == s.size())
            break;
        if (i + 2 >= s.size())
            return false;
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int hi = hex(s[i + 1]);
        const int lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 3;
    }
    return true;
}

std::string serialise(const STORE& store)
{
    std::string out = STORE_MAGIC;
    out += '\n';
    for (const auto& [id, key] : store) {
        out += "K ";
        escape_to(key.path, &out);
        out += '\n';
        for (const auto& [vid, value] : key.values) {
            out += "V ";
            escape_to(value.name, &out);
            out += ' ';
            out += std::to_string(value.type);
            out += ' ';
            escape_to(value.bytes, &out);
            out += '\n';
        }
    }
    return out;
}

// Parses a store file; false when it is not one.
bool parse(const std::string& text, STORE* store)
{
    store->clear();
    std::size_t at = 0;
    bool first = true;
    KEY* current = nullptr;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos)
            return false;  // every line ends with a line feed
        const std::string_view line = std::string_view(text).substr(at, eol - at);
        at = eol + 1;
        if (first) {
            if (line != STORE_MAGIC)
                return false;
            first = false;
            continue;
        }
        if (line.size() > 2 && line[0] == 'K' && line[1] == ' ') {
            std::string path;
            if (!unescape(line.substr(2), &path) || path.empty())
                return false;
            KEY& k = (*store)[upper(path)];
            k.path = path;
            current = &k;
        } else if (line.size() > 2 && line[0] == 'V' && line[1] == ' ' && current != nullptr) {
            const std::size_t s1 = line.find(' ', 2);
            const std::size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
            if (s2 == std::string::npos)
                return false;
            VALUE v;
            const std::string type_text(line.substr(s1 + 1, s2 - s1 - 1));
            if (type_text.empty() || type_text.size() > 10 ||
                type_text.find_first_not_of("0123456789") != std::string::npos)
                return false;
            v.type = static_cast<DWORD>(std::strtoul(type_text.c_str(), nullptr, 10));
            if (!unescape(line.substr(2, s1 - 2), &v.name) || !unescape(line.substr(s2 + 1), &v.bytes))
                return false;
            current->values[upper(v.name)] = std::move(v);
        } else {
            return false;
        }
    }
    return !first;
}

// Takes the store's lock: the lock of the file a write of `store` replaces (its links
// followed, the path walked one step at a time), so that every path to one store meets one lock,
// waiting while another process holds it (saying so first, info 294001).  The folder is made (the last one 0700; an existing
// one is kept as it is) when the lock cannot be opened without it.  A store named without a
// folder lives in the current one.  A run as the superuser uses only a store no other user
// controls the way to: any other is refused with a message naming the place.  Every failure
// posts one message naming the store and the cause; `rc` receives the answer for the caller.
// What is at the store's name is looked at before its lock file is made: a store that is no
// regular file is refused (ERROR_REGISTRY_CORRUPT) with nothing left behind; a path that names a
// folder (ending in '/', "." or "..") is refused before anything is made.
bool lock_store(const std::string& store, PLATFORM_FILE_LOCK& lock, LONG& rc)
{
    rc = ERROR_ACCESS_DENIED;
    // A path whose last part is no name ("…/", "…/.", "…/..") names a folder, never a store:
    // refused before any folder on the way is made.
    if (const std::string last = suite_path_name(store); last.empty() || last == "." || last == "..") {
        post_store_failed(store, "it names a folder, not a file");
        return false;
    }
    std::string why;
    int error = lock.resolve(store);
    std::string refused = lock.refused();
    const std::size_t slash = store.rfind('/');
    if (error == ENOENT && slash != std::string::npos && slash != 0) {
        SUITE_PATH_WALK folder;
        error = folder.to_folder(store.substr(0, slash), 0700);
        refused = folder.refused();
        if (error == 0) {
            error = lock.resolve(store);
            refused = lock.refused();
        }
    }
    if (error == EACCES && !refused.empty()) {
        post_store_refused(store, refused);
        return false;
    }
    if (error != 0) {
        post_store_failed(store, !refused.empty()                     ? refused
                                 : error == ELOOP                     ? "its lock is a symbolic link"
                                 : error == EISDIR                    ? "it is a folder"
                                                                      : std::string(std::strerror(error)));
        return false;
    }
    struct stat at_name;
    if (::fstatat(lock.folder(), lock.name().c_str(), &at_name, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(at_name.st_mode) && !S_ISLNK(at_name.st_mode)) {
        post_store_failed(lock.guarded(), S_ISDIR(at_name.st_mode) ? "it is a folder" : "it is no regular file");
        rc = ERROR_REGISTRY_CORRUPT;
        return false;
    }
    PLATFORM_LOCK_RESULT taken = lock.take(PLATFORM_LOCK_DO_NOT_WAIT, why);
    if (taken == PLATFORM_LOCK_BUSY) {
        post_store_locked(lock.guarded(), lock.path());
        taken = lock.take(PLATFORM_LOCK_WAIT_FOR_IT, why);
    }
    if (taken == PLATFORM_LOCK_TAKEN)
        return true;
    if (lock.error() == EACCES && suite_path_walk_superuser())
        post_store_refused(store, why);
    else
        post_store_failed(store, why.empty() ? std::string(std::strerror(lock.error())) : why);
    return false;
}

// Reads the bytes of the store the lock guards, in the folder it holds open; a missing file has
// none.
LONG read_store_text(const PLATFORM_FILE_LOCK& lock, std::string* out, std::string* why)
{
    // A FIFO in place of the store is refused at once, never waited on for a writer.  The
    // superuser reads only a store of its own that no other name reaches (a hard link of another
    // user's file in its folder is not its store), before a byte of it is read.
    struct stat st;
    const int fd = suite_file_openat_read(lock.folder(), lock.name().c_str(), &st, O_NOFOLLOW);
    if (fd >= 0 && suite_path_walk_superuser()) {
        std::string refused = suite_path_walk_file(st, lock.guarded());
        if (refused.empty() && st.st_nlink != 1)
            refused = "the file " + lock.guarded() + " has " + std::to_string(st.st_nlink) +
                      " names (a hard link): a run as the superuser reads only a store no other name reaches";
        if (!refused.empty()) {
            ::close(fd);
            out->clear();
            *why = refused;
            return ERROR_ACCESS_DENIED;
        }
    }
    const int error = suite_file_read_opened(fd, MAX_STORE_BYTES, *out);
    if (error == ENOENT)
        out->clear();
    if (error == 0 || error == ENOENT)
        return ERROR_SUCCESS;
    *why = error == EISDIR   ? "it is a folder"
           : error == EINVAL ? "it is no regular file"
           : error == ELOOP  ? "it is a symbolic link put there after its lock was taken"
           : error == EFBIG  ? "it is larger than a registry file may be"
                             : std::strerror(error);
    return error == EISDIR || error == EINVAL || error == EFBIG ? ERROR_REGISTRY_CORRUPT : ERROR_ACCESS_DENIED;
}

// The store as last read from or written to its file, with the file's bytes then: every call
// reads the file again (another process may have changed it), but parses it only when its bytes
// differ.  Guarded by winreg_s_mutex.
struct STORE_CACHE
{
    std::string path;
    std::string text;
    STORE store;
    bool valid = false;
    std::string read;  // the bytes of the latest read, its buffer reused
};
STORE_CACHE s_cache;

// Makes s_cache the store of the file the lock guards; a missing or empty file is an empty store.
LONG load(const PLATFORM_FILE_LOCK& lock, std::string* why)
{
    const std::string& path = lock.guarded();
    if (const LONG rc = read_store_text(lock, &s_cache.read, why); rc != ERROR_SUCCESS) {
        s_cache.valid = false;
        return rc;
    }
    if (s_cache.valid && s_cache.path == path && s_cache.text == s_cache.read)
        return ERROR_SUCCESS;
    s_cache.valid = false;
    s_cache.store.clear();
    if (!s_cache.read.empty() && !parse(s_cache.read, &s_cache.store)) {
        *why = "it is no registry file";
        return ERROR_REGISTRY_CORRUPT;
    }
    s_cache.path = path;
    s_cache.text.swap(s_cache.read);
    s_cache.valid = true;
    return ERROR_SUCCESS;
}

// The store's access: those its lock is open to (who may replace the store, by the lock's rule)
// may read and replace it, and no one else, so that the members of a shared folder share one
// store: the access the lock's rule gives a file of this process's user and of the group a new
// file gets here (the folder's where it has the set-group-ID bit, else this process's), less the
// umask as for any file the libraries write (its group bits from the group's entries, or from
// the mask where there is one).  Given as an ACL on a file system that keeps them, so that what
// a default ACL of the folder gave the new file goes; else as mode bits.
SUITE_FILE_PERMISSIONS store_permissions(const PLATFORM_FILE_LOCK& lock)
{
    SUITE_FILE_PERMISSIONS permissions{0600, false};
    struct stat dir{};
    std::vector<SUITE_ACL_ENTRY> access;
    if (lock.descriptor() < 0 || ::fstat(lock.folder(), &dir) != 0 ||
        lock.access(::geteuid(), (dir.st_mode & S_ISGID) != 0 ? dir.st_gid : ::getegid(), access) != 0)
        return permissions;
    const mode_t umask = suite_file_umask();
    const bool masked = access.size() > 3;
    bool group_class = false;
    for (SUITE_ACL_ENTRY& entry : access) {
        if (entry.tag == (masked ? SUITE_ACL_MASK : SUITE_ACL_GROUP_OBJ))
            entry.perm &= ~(umask >> 3) & 7u;
        if (entry.tag == SUITE_ACL_OTHER)
            entry.perm &= ~umask & 7u;
        group_class = group_class || (entry.tag == SUITE_ACL_MASK && entry.perm != 0);
    }
    // A mask the umask emptied would leave the kernel judging the named users and groups as
    // others: it keeps a bit and the entries it covers grant nothing.
    if (masked && !group_class)
        for (SUITE_ACL_ENTRY& entry : access)
            entry.perm = entry.tag == SUITE_ACL_MASK ? 4u
                         : entry.tag == SUITE_ACL_USER || entry.tag == SUITE_ACL_GROUP_OBJ || entry.tag == SUITE_ACL_GROUP
                             ? 0u
                             : entry.perm;
    permissions.mode = platform_lock_mode(access);
    const bool keeps_acl = ::fgetxattr(lock.descriptor(), "system.posix_acl_access", nullptr, 0) >= 0 ||
                           (errno != ENOTSUP && errno != EOPNOTSUPP);
    if (keeps_acl)
        permissions.acl = std::move(access);
    return permissions;
}

// Writes the store whole: a temporary file beside it, synced, renamed into place, and the
// folder synced after the rename so that the new store survives a crash (one its user may write
// and enter but not read through its file system).
// A failed sync of the folder comes after the rename and is reported as a failed write.  Right
// before the rename the lock must still be held: a lock file removed or replaced meanwhile may
// have let another process in, whose change is not written over.  A failure says its cause in
// `why`.
LONG save(const PLATFORM_FILE_LOCK& lock, const std::string& text, std::string& why)
{
    // In the folder the lock's walk opened: the file the lock guards, never what its path names now.
    SUITE_FILE_REPLACE file(lock.folder(), lock.name(), suite_path_folder(lock.guarded()), store_permissions(lock));
    file.check_before_rename([&lock](std::string& stopped) {
        if (lock.still_held())
            return true;
        stopped = "its lock " + lock.path() + " was removed or replaced during the change, not written";
        return false;
    });
    const PLATFORM_WRITE_RESULT written = platform_replace_file(file, text.data(), text.size(), s_folder_sync_fails.load());
    why = !file.stopped().empty() ? file.stopped()
          : file.failed_step() != SUITE_FILE_REPLACE::STEP_NONE
              ? "the change could not be written: " + file.failure_text()
              : "the change could not be written: its folder could not be synced";
    switch (written) {
    case PLATFORM_WRITE_OK: return ERROR_SUCCESS;
    case PLATFORM_WRITE_NOT_CREATED: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
    }
}

// ---- Paths and handles ---------------------------------------------------------------

// Full path (as written) of `subkey` below `key`, or an error.
LONG resolve(HKEY key, LPCSTR subkey, std::string* written, OPEN_KEY** open)
{
    *open = nullptr;
    std::string base;
    if (const char* root = root_name(key)) {
        base = root;
    } else {
        auto* k = reinterpret_cast<OPEN_KEY*>(key);
        if (key == nullptr || s_open_keys.count(k) == 0)
            return ERROR_INVALID_HANDLE;
        *open = k;
        base = k->path;  // upper-cased; the written case comes from the store
    }
    std::string sub = subkey != nullptr ? subkey : "";
    // Components are separated by single backslashes; empty components are refused.
    if (!sub.empty()) {
        std::size_t from = 0;
        while (true) {
            const std::size_t to = sub.find('\\', from);
            const std::string part = sub.substr(from, to == std::string::npos ? std::string::npos : to - from);
            if (part.empty() || part.size() > MAX_KEY_COMPONENT)
                return ERROR_INVALID_PARAMETER;
            if (to == std::string::npos)
                break;
            from = to + 1;
        }
        base += "\\" + sub;
    }
    *written = base;
    return ERROR_SUCCESS;
}

LONG open_handle(const std::string& path, REGSAM access, PHKEY result)
{
    auto* k = new OPEN_KEY{upper(path), access};
    s_open_keys.insert(k);
    *result = reinterpret_cast<HKEY>(k);
    return ERROR_SUCCESS;
}

// Runs `op` on the loaded store under the lock; writes the store back when op says so.
template <class OP>
LONG with_store(bool may_write, OP op)
{
    bool relative_home = false;
    const std::string path = store_path(relative_home);
    if (path.empty()) {
        post_store_failed("~/.torvane/registry", "no home folder (set TORVANE_REGISTRY)");
        return ERROR_ACCESS_DENIED;
    }
    if (relative_home) {
        post_store_failed(path, "no folder for the registry: HOME is not an absolute path (set TORVANE_REGISTRY)");
        return ERROR_ACCESS_DENIED;
    }
    PLATFORM_FILE_LOCK lock;
    if (LONG refused = ERROR_SUCCESS; !lock_store(path, lock, refused))
        return refused;
    const std::string& store = lock.guarded();
    std::string why;
    if (const LONG rc = load(lock, &why); rc != ERROR_SUCCESS) {
        post_store_failed(store, why);
        return rc;
    }
    bool changed = false;
    const LONG rc = op(s_cache.store, changed);
    if (!changed)
        return rc;
    // The store in memory no longer matches the file until it is written.
    s_cache.valid = false;
    if (rc != ERROR_SUCCESS || !may_write)
        return rc;
    if (s_before_save)
        s_before_save();
    std::string text = serialise(s_cache.store);
    const LONG saved = save(lock, text, why);
    if (saved == ERROR_SUCCESS) {
        s_cache.text = std::move(text);
        s_cache.valid = true;
    } else {
        post_store_failed(store, why);
    }
    return saved;
}

bool is_root_path(const std::string& upper_path)
{
    return upper_path.find('\\') == std::string::npos;
}

bool key_exists(const STORE& store, const std::string& upper_path)
{
    return is_root_path(upper_path) || store.count(upper_path) != 0;
}

bool allowed(const OPEN_KEY* open, REGSAM right)
{
    return open == nullptr || (open->access & right) == right;
}

// The steps every call on a key shares: under the process lock, resolve the key and subkey to
// a path, check the handle's `right` (0: none), then run `op(store, changed, path, open)` on
// the loaded store.
template <class OP>
LONG with_key(HKEY key, LPCSTR subkey, REGSAM right, bool may_write, OP op)
{
    std::lock_guard<std::mutex> guard(winreg_s_mutex);
    std::string path;
    OPEN_KEY* open = nullptr;
    if (const LONG rc = resolve(key, subkey, &path, &open); rc != ERROR_SUCCESS)
        return rc;
    if (right != 0 && !allowed(open, right))
        return ERROR_ACCESS_DENIED;
    return with_store(may_write, [&](STORE& store, bool& changed) -> LONG { return op(store, changed, path, open); });
}

}  // namespace

void winreg_test_set_store_file(const std::string& path)
{
    std::lock_guard<std::mutex> guard(winreg_s_mutex);
    s_store_override = path;
    s_cache.valid = false;
    s_cache.store.clear();
    for (std::string* text : {&s_cache.path, &s_cache.text, &s_cache.read})
        std::string().swap(*text);
}

void winreg_test_before_save(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(winreg_s_mutex);
    s_before_save = std::move(hook);
}

void winreg_test_fail_folder_sync(bool fail)
{
    s_folder_sync_fails.store(fail);
}

std::string winreg_test_get_store_file()
{
    std::lock_guard<std::mutex> guard(winreg_s_mutex);
    bool relative_home = false;
    return store_path(relative_home);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD /*options*/, REGSAM access, PHKEY result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return with_key(key, subkey, 0, false,
                    [&](STORE& store, bool&, const std::string& path, OPEN_KEY* open) -> LONG {
        if (open != nullptr && !key_exists(store, open->path))
            return ERROR_KEY_DELETED;
        if (!key_exists(store, upper(path)))
            return ERROR_FILE_NOT_FOUND;
        return open_handle(path, access, result);
    });
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subkey, DWORD /*reserved*/, LPSTR /*key_class*/, DWORD /*options*/,
                     REGSAM access, const LPSECURITY_ATTRIBUTES /*security*/, PHKEY result, LPDWORD disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const LONG rc = with_key(key, subkey, 0, true,
                    [&](STORE& store, bool& changed, const std::string& path, OPEN_KEY* open) -> LONG {
        if (open != nullptr && !key_exists(store, open->path))
            return ERROR_KEY_DELETED;
        const std::string id = upper(path);
        if (key_exists(store, id)) {
            if (disposition != nullptr)
                *disposition = REG_OPENED_EXISTING_KEY;
            return open_handle(path, access, result);
        }
        if (!allowed(open, KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        // Create every missing key on the path, keeping the case of existing ones.
        std::size_t from = path.find('\\');
        while (from != std::string::npos) {
            const std::size_t to = path.find('\\', from + 1);
            const std::string prefix = path.substr(0, to);
            const std::string prefix_id = upper(prefix);
            if (store.count(prefix_id) == 0) {
                store[prefix_id].path = prefix;
                changed = true;
            }
            from = to;
        }
        if (disposition != nullptr)
            *disposition = REG_CREATED_NEW_KEY;
        return open_handle(path, access, result);
    });
    // A key whose creation could not be written is no key: its handle goes with the failure.
    if (rc != ERROR_SUCCESS && *result != nullptr) {
        RegCloseKey(*result);
        *result = nullptr;
    }
    return rc;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    return with_key(key, nullptr, KEY_QUERY_VALUE, false,
                    [&](STORE& store, bool&, const std::string& path, OPEN_KEY*) -> LONG {
        const auto k = store.find(upper(path));
        if (k == store.end())
            return is_root_path(upper(path)) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        const auto v = k->second.values.find(upper(name != nullptr ? name : ""));
        if (v == k->second.values.end())
            return ERROR_FILE_NOT_FOUND;
        if (type != nullptr)
            *type = v->second.type;
        const DWORD needed = static_cast<DWORD>(v->second.bytes.size());
        if (data != nullptr) {
            if (*size < needed) {
                *size = needed;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, v->second.bytes.data(), needed);
        }
        if (size != nullptr)
            *size = needed;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size)
{
    if ((data == nullptr && size != 0) || size > MAX_VALUE_BYTES)
        return ERROR_INVALID_PARAMETER;
    const std::string value_name = name != nullptr ? name : "";
    if (value_name.size() > MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    return with_key(key, nullptr, KEY_SET_VALUE, true,
                    [&](STORE& store, bool& changed, const std::string& path, OPEN_KEY*) -> LONG {
        const std::string id = upper(path);
        if (store.count(id) == 0) {
            if (!is_root_path(id))
                return ERROR_KEY_DELETED;
            store[id].path = path;  // values of a root key live under the root's own entry
        }
        VALUE& v = store[id].values[upper(value_name)];
        v.name = value_name;
        v.type = type;
        v.bytes.assign(reinterpret_cast<const char*>(data), size);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD /*reserved*/, LPSTR /*key_class*/,
                   LPDWORD class_size, PFILETIME last_write)
{
    if (name == nullptr || name_size == nullptr)
        return ERROR_INVALID_PARAMETER;
    return with_key(key, nullptr, KEY_ENUMERATE_SUB_KEYS, false,
                    [&](STORE& store, bool&, const std::string& path, OPEN_KEY*) -> LONG {
        const std::string id = upper(path);
        if (!key_exists(store, id))
            return ERROR_KEY_DELETED;
        const std::string prefix = id + "\\";
        DWORD n = 0;
        for (auto it = store.lower_bound(prefix); it != store.end() && it->first.compare(0, prefix.size(), prefix) == 0;
             ++it) {
            if (it->first.find('\\', prefix.size()) != std::string::npos)
                continue;  // deeper down
            if (n++ != index)
                continue;
            const std::string child = it->second.path.substr(prefix.size());
            if (*name_size <= child.size()) {
                *name_size = static_cast<DWORD>(child.size());
                return ERROR_MORE_DATA;
            }
            std::memcpy(name, child.c_str(), child.size() + 1);
            *name_size = static_cast<DWORD>(child.size());
            if (class_size != nullptr)
                *class_size = 0;
            if (last_write != nullptr)
                *last_write = FILETIME{0, 0};
            return ERROR_SUCCESS;
        }
        return ERROR_NO_MORE_ITEMS;
    });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subkey)
{
    if (subkey == nullptr || *subkey == '\0')
        return ERROR_INVALID_PARAMETER;
    return with_key(key, subkey, 0, true,
                    [&](STORE& store, bool& changed, const std::string& path, OPEN_KEY* open) -> LONG {
        if (open != nullptr && !key_exists(store, open->path))
            return ERROR_KEY_DELETED;
        const std::string id = upper(path);
        const auto it = store.find(id);
        if (it == store.end())
            return ERROR_FILE_NOT_FOUND;
        // Subkeys sort after "<id>\\", but siblings such as "<id> 2" or "<id>-x" may sort
        // between the key and them.
        const std::string children = id + "\\";
        const auto child = store.lower_bound(children);
        if (child != store.end() && child->first.compare(0, children.size(), children) == 0)
            return ERROR_ACCESS_DENIED;  // it has subkeys
        store.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR name)
{
    return with_key(key, nullptr, KEY_SET_VALUE, true,
                    [&](STORE& store, bool& changed, const std::string& path, OPEN_KEY*) -> LONG {
        const auto k = store.find(upper(path));
        if (k == store.end())
            return is_root_path(upper(path)) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        if (k->second.values.erase(upper(name != nullptr ? name : "")) == 0)
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    if (root_name(key) != nullptr)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(winreg_s_mutex);
    auto* k = reinterpret_cast<OPEN_KEY*>(key);
    if (key == nullptr || s_open_keys.erase(k) == 0)
        return ERROR_INVALID_HANDLE;
    delete k;
    return ERROR_SUCCESS;
}
