/*
 * Keeps the device manager's state in two function-local singletons, one for devices and one for
 * timing models, each with its own mutex. Calls that replace a device or a tree do so under that
 * mutex and hand the old one to a local that is deleted after unlocking. A load takes the tree
 * installed for the model first and otherwise reads the family's archive, found through the
 * current device. Archives are read and digests taken with neither mutex held, so a load checks
 * again under the lock whether another thread was first.
 */
#include "dmgr_utility.h"

#include "dev_part_manager.h"
#include "dmgr_test.h"
#include "dstr_translator_auto.h"
#include "gen.h"
#include "pdb.h"
#include "dstr_enums.h"
#include "dtm.h"
#include "msg.h"
#include "platform_content_digest.h"
#include "suite_path_walk.h"

#include <atomic>
#include <array>
#include <cctype>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

constexpr unsigned int EDMGR_ILLEGAL_PART_ID = 240001;
constexpr unsigned int EDMGR_DEVICE_DATA_NOT_INSTALLED_ID = 240002;
constexpr unsigned int EDMGR_NO_TIMING_CORNER_ID = 240003;
constexpr unsigned int EDMGR_TIMING_DATA_NOT_INSTALLED_ID = 240004;
constexpr unsigned int EDMGR_NO_TIMING_MODEL_STRING_ID = 240005;
// A family's default timing tree, as the build writes it, is at most some 0.6 MB (609,719 bytes
// for the largest families); a tree file and its contents are bounded at 8 MiB, over thirteen
// times that.
constexpr std::uint64_t DMGR_MAX_TIMING_DATA_SIZE = std::uint64_t(8) << 20;

const unsigned int s_msg_ids[] = {EDMGR_ILLEGAL_PART_ID, EDMGR_DEVICE_DATA_NOT_INSTALLED_ID, EDMGR_NO_TIMING_CORNER_ID,
                                  EDMGR_TIMING_DATA_NOT_INSTALLED_ID, EDMGR_NO_TIMING_MODEL_STRING_ID};
// Matches s_msg_ids position by position. The registrar gets one length, taken from s_msg_ids, so
// an id added there needs a kind here.
const MSG_POST_TYPE s_msg_kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
                                     MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR};
const MSG_ID_REGISTRAR s_msg_registrar(s_msg_ids, s_msg_kinds, sizeof(s_msg_ids) / sizeof(s_msg_ids[0]));

// The devices the manager holds: the host's current device (may be null) and, above
// it, the devices that create_device made, the last one being current.
struct DEVICES
{
    // Guards host and created; current and load_fdi are atomic and are read without it.
    std::mutex mutex;
    std::unique_ptr<DEV_DEVICE> host;
    std::vector<std::unique_ptr<DEV_DEVICE>> created;
    std::atomic<DEV_DEVICE*> current{nullptr};
    std::atomic<bool> load_fdi{true};

    // Has to run under the mutex after a change of host or created and before the removed device
    // is deleted, or current would point to a deleted device. With host H and created devices A
    // and B it stores B, after one pop A, and after the next H, which may be null. The release
    // store pairs with the acquire load in get_current_device, so a thread that sees the pointer
    // also sees the finished device.
    void update_current()
    {
        current.store(created.empty() ? host.get() : created.back().get(), std::memory_order_release);
    }
};

DEVICES& devices()
{
    static DEVICES d;
    return d;
}

using TREE_DIGEST = std::array<std::uint64_t, 2>;

// The digest of a tree's content: every node, value, arc and register value, as its dump
// writes them (floats to the last bit); zero for no tree.
TREE_DIGEST digest_of_tree(const DTM_NODE* root)
{
    TREE_DIGEST digest{0, 0};
    if (root == nullptr)
        return digest;
    PLATFORM_CONTENT_DIGEST content;
    {
        PLATFORM_DIGEST_STREAM out(content);
        // Seventeen significant digits tell any two different IEEE doubles apart; the default of
        // six would let close values give the same text.
        out.precision(17);
        root->dump(out, 0, 1.0, 1.0);
    }
    std::uint64_t words[2];
    content.finish(words);
    return {words[0], words[1]};
}

// The timing models' data: the loaded trees, the trees that the device's timing data holds
// for loading, and the values of each model.
struct TIMING_MODELS
{
    // Guards all the maps here and last_serial. load() does not lock, so its callers must hold it
    // already.
    std::mutex mutex;
    std::map<dat_timing_models, std::unique_ptr<DTM_NODE>> roots;
    std::map<dat_timing_models, std::unique_ptr<DTM_NODE>> installed;
    // Counts loads from installed trees and from archives, but not trees set by
    // dmgr_test_set_dtm_root_node.
    std::map<dat_timing_models, int> load_counts;
    std::map<dat_timing_models, DEV_SPEED_ENUM> speeds;
    std::map<dat_timing_models, DEV_GRADE_REVISION_ENUM> grade_revisions;
    std::map<dat_timing_models, DEV_TIMING_MODEL_ENUM> loaded_corners;
    std::map<std::tuple<int, int, int, int, int>, DEV_TIMING_MODEL_ENUM> corners;
    // The serial of every loaded tree; a tree gets a new one whenever it is loaded.
    std::map<const DTM_NODE*, std::uint64_t> serials;
    // Counted up before use, so the first tree gets 1 and 0 stays free to mean no loaded tree.
    // dmgr_test_reset leaves it alone, so numbers are not handed out again after a reset.
    std::uint64_t last_serial = 0;
    // The digest of each loaded and installed tree's content as it was installed, set or read
    // (digest_of_tree, taken then and not again).
    std::map<const DTM_NODE*, TREE_DIGEST> digests;
    // The digest of the default tree a load would read, by the archive's path and identity
    // (device, inode, size, change time), for a question asked before the tree is loaded.
    std::map<std::string, std::pair<std::array<std::int64_t, 5>, TREE_DIGEST>> default_digests;

    // Makes `root` the tree loaded for the model; the tree it replaces is handed to `old`.
    void load(dat_timing_models timing_model, std::unique_ptr<DTM_NODE> root, std::unique_ptr<DTM_NODE>& old)
    {
        std::unique_ptr<DTM_NODE>& slot = roots[timing_model];
        // The slot already owns this very tree, so the second owner lets go of it; otherwise the
        // parameter's destructor would delete a tree that stays loaded. Its serial and digest stay
        // too.
        if (slot.get() == root.get())
        {
            (void)root.release();
            return;
        }
        if (slot)
        {
            // Both maps are keyed by address, and a later tree may be allocated at the same one. A
            // serial left behind would make a deleted tree look loaded.
            serials.erase(slot.get());
            digests.erase(slot.get());
        }
        old = std::move(slot);
        slot = std::move(root);
        // With tree A loaded as 1, loading B in its place gives B the serial 2, and asking for A
        // then gives 0. The digest is left to the caller: an installed tree already has one, and
        // others get theirs after this call.
        if (slot)
            serials[slot.get()] = ++last_serial;
    }
};

template <class VALUE>
VALUE find_or(const std::map<dat_timing_models, VALUE>& table, dat_timing_models timing_model, VALUE none)
{
    auto it = table.find(timing_model);
    return it != table.end() ? it->second : none;
}

// Moves `root` into `slot`; the tree it replaces is handed to `old` (deleted after unlocking).
void adopt_tree(std::unique_ptr<DTM_NODE>& slot, DTM_NODE* root, std::unique_ptr<DTM_NODE>& old)
{
    if (slot.get() != root)
    {
        old = std::move(slot);
        slot.reset(root);
    }
}

// The names go into the text of get_speed_grade_timing_model_string and, in lower case, into the
// archive file names, so changing one changes which files are found. Other values give null, which
// callers must rule out before building a string.
const char* model_name(dat_timing_models timing_model)
{
    switch (timing_model)
    {
    case DAT_TIMING_MODEL_SLOW:
        return "SLOW";
    case DAT_TIMING_MODEL_FAST:
        return "FAST";
    case DAT_TIMING_MODEL_FASTEST_SLOW:
        return "FASTEST_SLOW";
    case DAT_TIMING_MODEL_TYPICAL:
        return "TYPICAL";
    default:
        return nullptr;
    }
}

// Passes the tree's root through an archive's segment.
void timing_data_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    // Serves both directions: pdb_read_ptr fills root through it and pdb_write_ptr stores the tree
    // root points to. The cast is not checked at run time and relies on both calls asking for
    // PDB_DDB_SEG_BASE by its extension.
    auto& s = static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &DTM_NODE::s_thunk);
}

// The default tree of the current device's family for the model; null when there is none (no
// current device, no file) or it cannot be read (posted).
// The archive of the default tree (without its extension) and its identity; false when there is
// none (no current device, no file).
bool default_timing_data(dat_timing_models timing_model, std::string& base, std::array<std::int64_t, 5>& identity)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_basic_info() == nullptr)
        return false;
    base = dmgr_timing_data_path(gen_get_device_db_fullpath(), device->get_basic_info()->get_family_enum(), timing_model);
    struct stat info;
    // The path comes without its extension, so it is added here. A missing file is an ordinary
    // answer and posts nothing.
    if (base.empty() || stat((base + PDB_DDB_SEG_BASE::extension()).c_str(), &info) != 0)
        return false;
    // Path and size alone would miss a rewrite of equal length; inode and change time tell such a
    // file from the one read before.
    identity = {static_cast<std::int64_t>(info.st_dev), static_cast<std::int64_t>(info.st_ino),
                static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_ctim.tv_sec),
                static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
    return true;
}

DTM_NODE* read_default_timing_data(dat_timing_models timing_model)
{
    std::string base;
    std::array<std::int64_t, 5> identity{};
    if (!default_timing_data(timing_model, base, identity))
        return nullptr;
    void* root = nullptr;
    PDB_ARCHIVE archive(base.c_str());
    PDB_FILE_OPTIONS options;
    options.max_file_size = DMGR_MAX_TIMING_DATA_SIZE;
    options.max_payload_size = DMGR_MAX_TIMING_DATA_SIZE;
    try
    {
        if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &timing_data_root, &root, nullptr, __FILE__,
                          __LINE__, "DMGR", &options))
            root = nullptr;
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        // The exception stops here: it is posted and becomes null, so callers handle a damaged
        // archive like a missing one, and close() still runs.
        e.report();
        root = nullptr;
    }
    archive.close();
    return static_cast<DTM_NODE*>(root);
}

TIMING_MODELS& timing_models()
{
    static TIMING_MODELS t;
    return t;
}

// For texts whose argument is %1!d!; the overload below serves %1!s!. The argument's type picks
// the overload, so it has to agree with the text.
void post_error(const char* text, unsigned int id, int part)
{
    MSG_E msg;
    msg.fill_args(text, part);
    msg.set_id(id);
    msg.post();
}

void post_error(const char* text, unsigned int id, const char* name)
{
    MSG_E msg;
    msg.fill_args(text, name);
    msg.set_id(id);
    msg.post();
}

}  // namespace

DEV_DEVICE* DMGR_UTILITY::get_current_device()
{
    return devices().current.load(std::memory_order_acquire);
}

bool DMGR_UTILITY::create_device(int part)
{
    if (part == DEV_PART_GENERIC || DEV_PART_MANAGER::get_device_of(part) == DEV_DEVICE_INVALID)
    {
        post_error("%1!d! is not a part number of the device database/EDMGR_ILLEGAL_PART", EDMGR_ILLEGAL_PART_ID,
                   part);
        return false;
    }
    // Loaded before the lock is taken, so a slow load holds up no other thread, and a failure
    // leaves the stack and the current device untouched.
    std::unique_ptr<DEV_DEVICE> device(DEV_DEVICE_LOADER::load_device(part));
    if (!device)
    {
        post_error("Device data of part %1!s! is not installed -- can't create its device"
                   "/EDMGR_DEVICE_DATA_NOT_INSTALLED",
                   EDMGR_DEVICE_DATA_NOT_INSTALLED_ID, DEV_PART_MANAGER::get_user_string_name(part));
        return false;
    }
    DEVICES& d = devices();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.created.push_back(std::move(device));
    d.update_current();
    return true;
}

bool DMGR_UTILITY::destroy_device()
{
    DEVICES& d = devices();
    // Declared outside the locked block, so the device is deleted after unlocking, when current
    // already points to the one below it.
    std::unique_ptr<DEV_DEVICE> gone;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // The host's device is not in created, so this call cannot delete it: after one
        // create_device, the first call gives true and the second false.
        if (d.created.empty())
            return false;
        gone = std::move(d.created.back());
        d.created.pop_back();
        d.update_current();
    }
    return true;
}

void DMGR_UTILITY::set_load_fdi_when_creating_device(bool load)
{
    devices().load_fdi.store(load);
}

bool DMGR_UTILITY::get_load_fdi_when_creating_device()
{
    return devices().load_fdi.load();
}

DTM_NODE* DMGR_UTILITY::retrieve_dtm_root_node_for_model(dat_timing_models timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A model may have no entry or, after dmgr_unload_timing_info, an entry holding null; both
    // answer null.
    auto it = t.roots.find(timing_model);
    return it != t.roots.end() ? it->second.get() : nullptr;
}

std::uint64_t DMGR_UTILITY::get_loaded_tree_serial(const DTM_NODE* root)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Looks up the address without reading the tree, so the root may have been deleted since. A
    // tree that is installed but not yet loaded gives 0 too.
    auto it = t.serials.find(root);
    return it != t.serials.end() ? it->second : 0;
}

DTM_NODE* DMGR_UTILITY::retrieve_dtm_root_node(bool fast_model)
{
    return retrieve_dtm_root_node_for_model(fast_model ? DAT_TIMING_MODEL_FAST : DAT_TIMING_MODEL_SLOW);
}

bool DMGR_UTILITY::load_timing_info_for_model(dat_timing_models timing_model)
{
    {
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        // Operator [] adds an empty slot when the model has none; the erase at the end of this
        // block removes it if nothing is loaded here.
        if (t.roots[timing_model])
            return true;
        auto it = t.installed.find(timing_model);
        if (it != t.installed.end() && it->second)
        {
            std::unique_ptr<DTM_NODE> none;
            // The digest entered at installation still applies, because moving the unique_ptr
            // leaves the tree at its address.
            t.load(timing_model, std::move(it->second), none);
            // An installed tree is used up by one load. After an unload, the next load goes to the
            // archive unless another tree has been installed.
            t.installed.erase(it);
            ++t.load_counts[timing_model];
            return true;
        }
        t.roots.erase(timing_model);
    }
    if (DTM_NODE* read = read_default_timing_data(timing_model))
    {
        // Both are declared before the lock, so a tree left over is deleted after unlocking.
        std::unique_ptr<DTM_NODE> adopted(read);
        std::unique_ptr<DTM_NODE> unused;
        const TREE_DIGEST digest = digest_of_tree(read);
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        // Another thread may have loaded a tree for this model while the file was read. That tree
        // stays, since its root may already be lent out, and the one read here is dropped without
        // being counted; the answer is true either way.
        if (!t.roots[timing_model])
        {
            t.load(timing_model, std::move(adopted), unused);
            t.digests[read] = digest;
            ++t.load_counts[timing_model];
        }
        else
            unused = std::move(adopted);
        return true;
    }
    // Reached when there is no device, no archive or one that could not be read. If reading threw,
    // its own error has been posted before this one.
    MSG_E msg;
    msg.fill_args("Timing data of timing model %1!d! is not installed for the device -- can't load it"
                  "/EDMGR_TIMING_DATA_NOT_INSTALLED",
                  static_cast<int>(timing_model));
    msg.set_id(EDMGR_TIMING_DATA_NOT_INSTALLED_ID);
    msg.post();
    return false;
}

DEV_TIMING_MODEL_ENUM DMGR_UTILITY::get_loaded_timing_model_enum(dat_timing_models timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    return find_or(t.loaded_corners, timing_model, DEV_TIMING_MODEL_INVALID);
}

DEV_SPEED_ENUM DMGR_UTILITY::get_speed_enum_for_model(dat_timing_models timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    return find_or(t.speeds, timing_model, DEV_SPEED_INVALID);
}

DEV_GRADE_REVISION_ENUM DMGR_UTILITY::get_grade_revision_enum_for_model(dat_timing_models timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    return find_or(t.grade_revisions, timing_model, DEV_GRADE_REVISION_INVALID);
}

std::string DMGR_UTILITY::get_speed_grade_timing_model_string(dat_timing_models timing_model,
                                                              DEV_TIMING_MODEL_ENUM timing_corner, bool quiet)
{
    const char* model = model_name(timing_model);
    const DEV_SPEED_ENUM speed = get_speed_enum_for_model(timing_model);
    // All three parts are tested before joining, as model_name gives null for an unknown model and
    // a model without a speed grade has DEV_SPEED_INVALID.
    if (model != nullptr && dstr_is_valid_dev_speed_enum(speed) && dstr_is_valid_dev_timing_model_enum(timing_corner))
        return std::string(dstr_get_debug_string(speed)) + "_" + model + "_" + dstr_get_debug_string(timing_corner);
    if (!quiet)
    {
        MSG_E msg;
        msg.fill_args("No speed grade and timing corner name of timing model %1!d! and timing corner %2!d!"
                      "/EDMGR_NO_TIMING_MODEL_STRING",
                      static_cast<int>(timing_model), static_cast<int>(timing_corner));
        msg.set_id(EDMGR_NO_TIMING_MODEL_STRING_ID);
        msg.post();
    }
    return std::string();
}

DEV_TIMING_MODEL_ENUM DMGR_UTILITY::get_timing_corner_for_operating_conditions(int part, dat_timing_models timing_model,
                                                                               int core_voltage, int min_temperature,
                                                                               int max_temperature, bool quiet)
{
    {
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        // All five values must match exactly; there is no search for the nearest row. A row for
        // 1100 mV and 0 to 85 does not answer a question for 0 to 84.
        auto it = t.corners.find({part, timing_model, core_voltage, min_temperature, max_temperature});
        if (it != t.corners.end())
            return it->second;
    }
    if (!quiet)
    {
        MSG_E msg;
        msg.fill_args("No timing corner of timing model %1!d! for %2!d! mV and junction temperatures %3!d! to "
                      "%4!d! C/EDMGR_NO_TIMING_CORNER",
                      static_cast<int>(timing_model), core_voltage, min_temperature, max_temperature);
        msg.set_id(EDMGR_NO_TIMING_CORNER_ID);
        msg.post();
    }
    return DEV_TIMING_MODEL_INVALID;
}

void dmgr_test_set_dtm_root_node(dat_timing_models timing_model, DTM_NODE* root)
{
    std::unique_ptr<DTM_NODE> old;
    const TREE_DIGEST digest = digest_of_tree(root);
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Compared before load(), which changes the slot. Handing in the loaded tree again keeps the
    // digest taken the first time.
    const bool same = t.roots[timing_model].get() == root;
    t.load(timing_model, std::unique_ptr<DTM_NODE>(root), old);
    if (root != nullptr && !same)
        t.digests[root] = digest;
}

void dmgr_install_timing_info(dat_timing_models timing_model, DTM_NODE* root)
{
    std::unique_ptr<DTM_NODE> old;
    // Taken before the lock, because the dump walks the whole tree and would hold up other
    // threads.
    const TREE_DIGEST digest = digest_of_tree(root);
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::unique_ptr<DTM_NODE>& slot = t.installed[timing_model];
    // The same tree again changes nothing. Two nulls also end here and leave an empty entry, which
    // load_timing_info_for_model treats as no tree.
    if (slot.get() == root)
        return;
    if (slot)
        t.digests.erase(slot.get());
    adopt_tree(slot, root, old);
    if (root != nullptr)
        t.digests[root] = digest;
}

void DMGR_UTILITY::get_timing_data_digest(dat_timing_models timing_model, std::uint64_t (&digest)[2])
{
    digest[0] = digest[1] = 0;
    {
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        const DTM_NODE* tree = nullptr;
        // Follows the order of a load: the loaded tree, then the installed one, and the archive
        // below when both are absent.
        if (auto it = t.roots.find(timing_model); it != t.roots.end() && it->second)
            tree = it->second.get();
        else if (auto in = t.installed.find(timing_model); in != t.installed.end() && in->second)
            tree = in->second.get();
        if (tree != nullptr)
        {
            const auto kept = t.digests.find(tree);
            if (kept != t.digests.end())
            {
                digest[0] = kept->second[0];
                digest[1] = kept->second[1];
            }
            return;
        }
    }
    // No tree loaded or installed: that of the default tree a load would read, read once per
    // archive.
    std::string base;
    std::array<std::int64_t, 5> identity{};
    // The identity is taken before the file is read. If the file is replaced in between, the
    // digest is kept under the old identity, so the next call sees a difference and reads again.
    if (!default_timing_data(timing_model, base, identity))
        return;
    {
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        const auto kept = t.default_digests.find(base);
        if (kept != t.default_digests.end() && kept->second.first == identity)
        {
            digest[0] = kept->second.second[0];
            digest[1] = kept->second.second[1];
            return;
        }
    }
    // This tree serves for the digest alone and is deleted on return; it gets no serial and does
    // not count as a load.
    const std::unique_ptr<DTM_NODE> read(read_default_timing_data(timing_model));
    const TREE_DIGEST content = digest_of_tree(read.get());
    digest[0] = content[0];
    digest[1] = content[1];
    // A failed read gives the zero digest and is not remembered, so the next call tries the file
    // again.
    if (read != nullptr)
    {
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.default_digests[base] = {identity, content};
    }
}

void dmgr_unload_timing_info(dat_timing_models timing_model)
{
    std::unique_ptr<DTM_NODE> old;
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Loading null erases the old tree's serial and digest and leaves an empty slot.
    t.load(timing_model, nullptr, old);
}

int dmgr_test_get_load_count(dat_timing_models timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    return find_or(t.load_counts, timing_model, 0);
}

// The values set here and by the next two functions are kept apart from the trees: loading or
// unloading a tree changes none of them.
void dmgr_set_speed_enum_for_model(dat_timing_models timing_model, DEV_SPEED_ENUM speed)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.speeds[timing_model] = speed;
}

void dmgr_set_grade_revision_enum_for_model(dat_timing_models timing_model, DEV_GRADE_REVISION_ENUM grade_revision)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.grade_revisions[timing_model] = grade_revision;
}

void dmgr_set_loaded_timing_model_enum(dat_timing_models timing_model, DEV_TIMING_MODEL_ENUM timing_corner)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.loaded_corners[timing_model] = timing_corner;
}

void dmgr_add_timing_corner(int part, dat_timing_models timing_model, int core_voltage, int min_temperature,
                            int max_temperature, DEV_TIMING_MODEL_ENUM timing_corner)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Assigning through [] lets a later row replace an earlier one; insert would keep the first.
    t.corners[{part, timing_model, core_voltage, min_temperature, max_temperature}] = timing_corner;
}

void dmgr_test_set_current_device(DEV_DEVICE* device)
{
    DEVICES& d = devices();
    // These three outlive the lock, so old devices are deleted after update_current has moved
    // current away from them.
    std::unique_ptr<DEV_DEVICE> adopted(device);
    std::unique_ptr<DEV_DEVICE> old_host;
    std::vector<std::unique_ptr<DEV_DEVICE>> old_created;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Handing in the host's device again must not delete it, so the new owner lets go and host
        // keeps it. Devices made by create_device are dropped even then.
        if (adopted.get() == d.host.get())
            (void)adopted.release();  // already the host's device
        else
            old_host = std::move(d.host);
        old_created.swap(d.created);
        if (adopted)
            d.host = std::move(adopted);
        d.update_current();
    }
}

void dmgr_test_reset()
{
    // Done before the timing-model lock is taken, so the two mutexes are not held together.
    dmgr_test_set_current_device(nullptr);
    devices().load_fdi.store(true);
    std::map<dat_timing_models, std::unique_ptr<DTM_NODE>> old_roots;
    std::map<dat_timing_models, std::unique_ptr<DTM_NODE>> old_installed;
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The trees go into locals declared before the lock and are deleted after it is released.
    // Serials and digests are cleared with them, being keyed by their addresses.
    old_roots.swap(t.roots);
    t.serials.clear();
    old_installed.swap(t.installed);
    t.digests.clear();
    t.default_digests.clear();
    t.load_counts.clear();
    t.speeds.clear();
    t.grade_revisions.clear();
    t.loaded_corners.clear();
    t.corners.clear();
}

std::string dmgr_timing_data_path(const std::string& folder, DEV_FAMILY_ENUM family, dat_timing_models timing_model)
{
    // The range test has to come before model_name, which gives null outside the four models;
    // adding a null pointer to a string is undefined.
    if (timing_model < DAT_TIMING_MODEL_SLOW || timing_model > DAT_TIMING_MODEL_TYPICAL ||
        static_cast<int>(family) < 0 || family >= DEV_FAMILY_GENERIC)
        return "";
    const char* family_name = DSTR_TRANSLATOR::get_instance()->get_debug_string(family);
    if (family_name == nullptr || *family_name == '\0')
        return "";
    // A family with the debug string AB_1 and the model FASTEST_SLOW give AB_1_FASTEST_SLOW here,
    // and the file name ab_1_fastest_slow after the loop.
    std::string name = std::string(family_name) + "_" + model_name(timing_model);
    for (char& c : name)
    {
        // Names of the translator are letters, digits and underscores; anything else could leave
        // the folder.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return "";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return suite_path_in_folder(folder, "timing/" + name);
}

bool dmgr_write_timing_data(const std::string& folder, DEV_FAMILY_ENUM family, dat_timing_models timing_model,
                            DTM_NODE* root)
{
    const std::string base = dmgr_timing_data_path(folder, family, timing_model);
    // An unknown family or model gives an empty path; that or a null root leads to the error below
    // without touching the file system.
    bool ok = !base.empty() && root != nullptr;
    if (ok)
    {
        // Made through walks of the path: a run as the superuser makes no folder where another
        // user controls the way.
        SUITE_PATH_WALK made;
        // The folder has to exist before its subfolder can be made, and && skips the second step
        // when the first fails.
        ok = made.to_folder(folder, 0755) == 0 && made.to_folder(suite_path_in_folder(folder, "timing"), 0755) == 0;
    }
    if (ok)
    {
        PDB_ARCHIVE archive(base.c_str());
        // The write call takes the address of a void pointer, as timing_data_root expects. The
        // tree stays the caller's and is not deleted here.
        void* object = root;
        try
        {
            ok = pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &timing_data_root, &object, -1,
                               CLW_COMPRESSION_NONE);
        }
        catch (const PDB_DATABASE_EXCEPTION& e)
        {
            e.report();
            ok = false;
        }
        archive.close();
    }
    // The failures above all arrive here, so an exception leads to two messages: the archive's own
    // and this one, which names the folder.
    if (!ok)
    {
        MSG_E msg;
        msg.fill_args("Can't write the timing data of family %1!d!, timing model %2!d! into %3!s!/EDMGR_TIMING_DATA_NOT_WRITTEN",
                      static_cast<int>(family), static_cast<int>(timing_model), folder.c_str());
        msg.post();
    }
    return ok;
}
