// The timing store database: stores in memory, their files and the list of saved stores.
#include "tis_db_manager_impl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "acf_project_setup.h"
#include "bcm_timing_data.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "dygr_die_builder.h"
#include "fio.h"
#include "gen.h"
#include "mem.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "pdb.h"
#include "platform_file_lock.h"
#include "qtl.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_lent_tree.h"
#include "tis_manager.h"
#include "tis_msg.h"
#include "tis_stored_values.h"

namespace
{
constexpr dat_timing_models TIS_ALL_MODELS = static_cast<dat_timing_models>(5);
constexpr std::size_t MAX_TYPE_NAME_LENGTH = 32;
const char* const TIS_NO_REV = "no_rev";
const char* const TIS_LIST_TYPE_NAME = "tis_db_list";
// The segment of a store's archive that holds TIS_STORE_DESIGN_INFO: the file beside the store's.
const char* const TIS_DESIGN_SEGMENT = ".design";
// Why a store whose record names another design than the open one is not read.
const char* const TIS_OTHER_DESIGN = "it was computed for another design, routing, device or switch settings than the open one";
// The largest files of each kind that are read; a larger one is refused, with an error naming
// it, before it is read.  A design record is 127 bytes.  The list holds at most one entry per
// model (4) and timing corner (the 120-odd of DEV_TIMING_MODEL_ENUM), 25 bytes each after a
// header and class table of under 200 bytes: some 13 KB at most.  A store grows with
// its design: 0.7 to 0.9 KB per atom at 3,000 atoms in the three family groups, so some 1.8 GB
// for the design generator's largest design of 2,000,000 atoms; the cap leaves four times that
// for designs whose nets run longer.
constexpr std::uint64_t TIS_MAX_RECORD_FILE_SIZE = 4096;
constexpr std::uint64_t TIS_MAX_LIST_FILE_SIZE = 64 * 1024;
constexpr std::uint64_t TIS_MAX_STORE_FILE_SIZE = std::uint64_t(8) << 30;
// A store's contents (inflated, when its file is compressed) are bounded by the design it is
// read for: the part of a store that no atom makes (the timing-model nodes, the family's utils,
// the tables) is under a megabyte, and each atom adds 0.7 to 0.9 KB.  The bound gives some
// sixteen times either, and never more than a store file holds.
constexpr std::uint64_t TIS_MAX_STORE_BASE_SIZE = std::uint64_t(16) << 20;
constexpr std::uint64_t TIS_MAX_STORE_SIZE_PER_ATOM = 16 * 1024;

bool tis_is_model(int model)
{
    return model >= 0 && model <= 3;
}

void tis_root_manager(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_MANAGER::s_thunk);
}

void tis_root_list(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_DB_MANAGER_PERSISTENT_INFO::s_thunk);
}

void tis_root_design(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_STORE_DESIGN_INFO::s_thunk);
}

void tis_digest_ints(QTL_MD5& md5, std::initializer_list<long long> values)
{
    md5.update(values.begin(), values.size() * sizeof(long long));
}

void tis_digest_words(QTL_MD5& md5, std::uint64_t (&digest)[2])
{
    unsigned char bytes[16];
    md5.get_digest(bytes);
    std::memcpy(digest, bytes, sizeof(bytes));
}

// What is at a file's name when something other than a file is there, as the cause that a save
// or a read of a store, its record, the list or the list's lock gives; empty when a file or
// nothing is there.  In `folder` (an open folder, or AT_FDCWD) with `flags` of fstatat: a lock
// file's link is never followed, and is told as such by the lock.
std::string tis_not_a_file(const std::string& file, int folder = AT_FDCWD, int flags = 0)
{
    struct stat st;
    if (file.empty() || ::fstatat(folder, file.c_str(), &st, flags) != 0 || S_ISREG(st.st_mode) ||
        S_ISLNK(st.st_mode))
        return std::string();
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    return std::string("it is ") + what + ", not a file";
}

// Removes what a whole-file write of one of `names` (files of the lock's folder) leaves behind
// when its process ends before the write is put in place: its temporary "<name>.tmp.XXXXXX".
// Only under the lock that every write of those files holds (the list's): a temporary there then
// is no live writer's.  Nothing else is touched, and what cannot be removed is left.
void tis_remove_left_temporaries(const PLATFORM_FILE_LOCK& lock, const std::vector<std::string>& names)
{
    constexpr std::size_t SUFFIX = 6;
    std::vector<std::string> entries;
    if (suite_folder_list(lock.folder(), entries) != 0)
        return;
    std::vector<std::string> left;
    for (const std::string& found : entries)
    {
        for (const std::string& name : names)
        {
            const std::string prefix = name + ".tmp.";
            if (found.size() == prefix.size() + SUFFIX && found.compare(0, prefix.size(), prefix) == 0 &&
                std::all_of(found.begin() + static_cast<std::ptrdiff_t>(prefix.size()), found.end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
                left.push_back(found);
        }
    }
    for (const std::string& name : left)
    {
        // Only a file: a folder or anything else of that name is not a write's.
        struct stat st;
        if (::fstatat(lock.folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            suite_folder_remove(lock.folder(), name);
    }
}

// A failed read or write of an archive's file names what is at that file's name when it is no
// file, whatever the archive library made of it (under `held`, in the folder the lock's walk
// opened).
void tis_name_what_is_there(TIS_ARCHIVE_FAILURE& failure, const PLATFORM_FILE_LOCK* held)
{
    const bool guarded = held != nullptr && failure.file == held->guarded();
    const std::string why = guarded ? tis_not_a_file(held->name(), held->folder()) : tis_not_a_file(failure.file);
    if (!why.empty())
        failure.reason = why;
}

// The largest file, and the largest contents (inflated, when the file is compressed), that a
// read takes.
struct TIS_READ_BOUNDS
{
    std::uint64_t file;
    std::uint64_t contents;
};

// Reads the root object of an archive from a file within `bounds`; null when there is no file,
// or when it cannot be read (`failure` then says why).  With `digest`, the digest of the bytes
// that were read.  Under `held`, the lock of that file, it is read in the folder the lock's walk
// opened (`archive_name` is then the lock's guarded()).
void* tis_read_archive(const std::string& archive_name, PDB_ROOT_FUNC root, TIS_ARCHIVE_FAILURE& failure,
                       TIS_READ_BOUNDS bounds, const char* segment = "", std::uint64_t (*digest)[2] = nullptr,
                       const PLATFORM_FILE_LOCK* held = nullptr)
{
    if (archive_name.empty())
        return nullptr;
    void* object = nullptr;
    PDB_ARCHIVE archive(archive_name.c_str());
    // Made only when asked for: the list is also read and written at unload, when the digest's
    // library may be gone.
    std::optional<QTL_MD5> md5;
    PDB_FILE_OPTIONS options;
    options.max_file_size = bounds.file;
    options.max_payload_size = bounds.contents;
    options.folder = held != nullptr ? held->folder() : -1;
    if (digest != nullptr)
    {
        md5.emplace();
        options.file_bytes = [&md5](const unsigned char* data, std::size_t size) { md5->update(data, size); };
    }
    try
    {
        if (!pdb_read_ptr(&archive, segment, PDB_DDB_SEG_BASE::extension(), root, &object, nullptr, __FILE__,
                          __LINE__, TIS_MODULE_TAG, &options))
            object = nullptr;
        if (digest != nullptr)
            tis_digest_words(*md5, *digest);
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        failure = {e.get_filename(), e.get_detail()};
        tis_name_what_is_there(failure, held);
        object = nullptr;
    }
    archive.close();
    return object;
}

// Writes the object as the archive's root; false on any failure, which `failure` names.  With
// `digest`, the digest of the bytes of the file that was written.  Under `held`, the lock of that
// file, it is written and put in place in the folder the lock's walk opened (`archive_name` is
// then the lock's guarded()), and only while the lock is still held right before it is put in
// place: a lock file removed or replaced meanwhile may have let another process write the file.
bool tis_write_archive(const std::string& archive_name, PDB_ROOT_FUNC root, void* object, TIS_ARCHIVE_FAILURE& failure,
                       const char* segment = "", std::uint64_t (*digest)[2] = nullptr,
                       const PLATFORM_FILE_LOCK* held = nullptr)
{
    if (archive_name.empty())
    {
        failure = {std::string(), "the revision name names no file in the project folder"};
        return false;
    }
    bool ok = false;
    PDB_ARCHIVE archive(archive_name.c_str());
    // Made only when asked for (see tis_read_archive).
    std::optional<QTL_MD5> md5;
    PDB_FILE_OPTIONS options;
    if (digest != nullptr)
    {
        md5.emplace();
        options.file_bytes = [&md5](const unsigned char* data, std::size_t size) { md5->update(data, size); };
    }
    if (held != nullptr)
    {
        options.folder = held->folder();
        options.before_replace = [held](std::string& why) {
            if (held->still_held())
                return true;
            why = "its lock " + held->path() + " was removed or replaced while it was written: not written";
            return false;
        };
    }
    try
    {
        ok = pdb_write_ptr(&archive, segment, PDB_DDB_SEG_BASE::extension(), root, &object, -1,
                           CLW_COMPRESSION_NONE, &options);
        if (!ok)
            failure = {PDB_BASE_SEGMENT::filename(archive_name.c_str(), segment, PDB_DDB_SEG_BASE::extension()),
                       "its contents cannot be written"};
        else if (digest != nullptr)
            tis_digest_words(*md5, *digest);
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        failure = {e.get_filename(), e.get_detail()};
        tis_name_what_is_there(failure, held);
        ok = false;
    }
    archive.close();
    return ok;
}

// Reads the list of saved stores at `list`; null when there is none, or when it cannot be read
// (`failure` then says why).
TIS_DB_MANAGER_PERSISTENT_INFO* tis_read_list(const std::string& list, TIS_ARCHIVE_FAILURE& failure,
                                              const PLATFORM_FILE_LOCK* held = nullptr)
{
    return static_cast<TIS_DB_MANAGER_PERSISTENT_INFO*>(tis_read_archive(
        list, &tis_root_list, failure, {TIS_MAX_LIST_FILE_SIZE, TIS_MAX_LIST_FILE_SIZE}, "", nullptr, held));
}

// A store's record holds the digest of the store's bytes when the store was declared valid, and
// that digest with every bit inverted when it was not: the record vouches for those bytes alone.
void tis_store_digest_not_valid(std::uint64_t (&digest)[2])
{
    digest[0] = ~digest[0];
    digest[1] = ~digest[1];
}

void tis_post_store_not_saved(const std::string& store, const TIS_ARCHIVE_FAILURE& failure)
{
    tis_post_msg(tis_create_store_not_saved_msg(store, failure.file.empty() ? store : failure.file, failure.reason));
}

// A store in memory that the caller created (no file time) and that no computation wrote.
bool tis_holds_no_computation(const TIS_MANAGER* manager, std::int64_t time_stamp)
{
    return time_stamp == 0 && manager->get_tis_manager_impl()->get_computation_count() == 0;
}

const char* tis_model_text(dat_timing_models model)
{
    switch (static_cast<int>(model))
    {
    case 0:
        return "slow";
    case 1:
        return "fast";
    case 2:
        return "fastest_slow";
    case 3:
        return "typical";
    default:
        return nullptr;
    }
}

void tis_print_revision_change(const std::string& old_name, const std::string& new_name)
{
    tis_debug_printf("--> Old revision: %s\n", old_name.c_str());
    tis_debug_printf("--> New revision: %s\n", new_name.c_str());
}

std::string tis_pair_text(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    const char* model_text = tis_model_text(model);
    // Only a corner of the enumeration is translated: the translator stops on any other.
    const char* corner_text = dstr_is_valid_dev_timing_model_enum(corner) ? dstr_get_user_string(corner) : nullptr;
    return std::string("timing model ") + (model_text != nullptr ? model_text : std::to_string(model)) +
           " at corner " + (corner_text != nullptr ? corner_text : std::to_string(static_cast<int>(corner)));
}

// A request's pair: a model outside 0 to 3 is a broken caller contract; a corner that names no
// store is refused with an error that names it and the request.
bool tis_accept_pair(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, const char* request)
{
    if (!tis_is_model(model))
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    if (tis_is_timing_corner(corner))
        return true;
    tis_post_msg(tis_create_timing_corner_refused_msg(static_cast<int>(corner), request));
    return false;
}

}  // namespace

void tis_append_device_and_switches(const CDB_CHIP_DB_ENTRY* chip, std::string& bytes)
{
    CDB_CONTENT_WRITER out(bytes);
    // The device: the chip's part and operating range (the timing data of a model is the pair's,
    // tis_pair_digest).
    out.put32(chip->get_part_enum_for_timing());
    out.put32(chip->get_user_family_enum());
    out.put32(chip->get_base_family_enum());
    out.put32(chip->get_nominal_core_voltage());
    out.put32(chip->get_min_junction_temperature());
    out.put32(chip->get_max_junction_temperature());
    out.put32(chip->get_unused_pins_reserved_mode());
    out.put32(chip->is_crc_error());
    // Every switch set now: each switch a computation reads answers from this set or with its
    // default.
    const std::vector<std::pair<std::string, std::string>> switches = cfg_get_switch_set();
    out.put32(static_cast<std::int32_t>(switches.size()));
    for (const auto& [key, value] : switches)
    {
        out.put_text(key);
        out.put_text(value);
    }
}

void tis_append_netlists(const CDB_CHIP_DB_ENTRY* chip, CDB_CONTENT_WRITER& out)
{
    // The whole design: the atom netlist, and the routing with the atoms' links into it.
    const CDB_ATOM_NETLIST* netlist = chip->get_atom_netlist();
    netlist->append_content(out);
    const CDB_RE_NETLIST* routing = chip->get_re_netlist();
    if (routing != nullptr)
    {
        routing->append_content(out);
        CDB_RE_NETLIST::append_links(out, netlist);
    }
    else
        out.put32(-1);
}

namespace
{
// The digest of the device, the switches and the digest of the netlists' content.
void tis_combine_design_digest(const CDB_CHIP_DB_ENTRY* chip, const std::uint64_t (&netlists)[2],
                               std::uint64_t (&digest)[2])
{
    std::string bytes;
    tis_append_device_and_switches(chip, bytes);
    QTL_MD5 md5;
    md5.update(bytes.data(), bytes.size());
    md5.update(netlists, sizeof(netlists));
    tis_digest_words(md5, digest);
    // Never zero, which stands for no design.
    if (digest[0] == 0 && digest[1] == 0)
        digest[0] = 1;
}
}  // namespace

namespace
{
__extension__ typedef unsigned __int128 TIS_U128;

// The 128-bit product of x and k, its halves folded together.
inline std::uint64_t tis_fold(std::uint64_t x, std::uint64_t k)
{
    const TIS_U128 m = static_cast<TIS_U128>(x) * k;
    return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
}

inline std::uint64_t tis_word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof(w));
    return w;
}

// A 128-bit digest of a design's content at close to memory speed (the content is tens of
// megabytes at 100,000 atoms): four lanes each take every fourth word through a multiply-fold with
// a constant of its own, and are folded together with the length at the end.  It tells contents
// apart, as a record needs; it is no cryptographic digest (a record vouches against stale
// answers, and whoever may write the project folder may write a store anyway).  Fed a block at a
// time (CDB_CONTENT_WRITER's sink).
class TIS_CONTENT_HASH
{
public:
    static void sink(void* hash, const char* bytes, std::size_t size)
    {
        static_cast<TIS_CONTENT_HASH*>(hash)->update(bytes, size);
    }
    void update(const char* p, std::size_t n)
    {
        m_length += n;
        if (m_held != 0)
        {
            const std::size_t take = std::min(n, sizeof(m_tail) - m_held);
            std::memcpy(m_tail + m_held, p, take);
            m_held += take;
            p += take;
            n -= take;
            if (m_held < sizeof(m_tail))
                return;
            step(m_tail);
            m_held = 0;
        }
        for (; n >= 32; n -= 32, p += 32)
            step(p);
        std::memcpy(m_tail, p, n);
        m_held = n;
    }
    void finish(std::uint64_t (&digest)[2])
    {
        std::memset(m_tail + m_held, 0, sizeof(m_tail) - m_held);
        m_d ^= m_length;
        step(m_tail);
        digest[0] = tis_fold(m_a ^ (m_c << 17 | m_c >> 47), K2) ^ tis_fold(m_d, K1);
        digest[1] = tis_fold(m_b ^ (m_d << 31 | m_d >> 33), K3) ^ tis_fold(m_c ^ m_a, K0);
    }

private:
    static constexpr std::uint64_t K0 = 0x9e3779b97f4a7c15ull, K1 = 0xc2b2ae3d27d4eb4full,
                                   K2 = 0x165667b19e3779f9ull, K3 = 0xd6e8feb86659fd93ull;
    void step(const char* p)
    {
        m_a = tis_fold(m_a ^ tis_word(p), K0) + m_d;
        m_b = tis_fold(m_b ^ tis_word(p + 8), K1) + m_a;
        m_c = tis_fold(m_c ^ tis_word(p + 16), K2) + m_b;
        m_d = tis_fold(m_d ^ tis_word(p + 24), K3) + m_c;
    }
    std::uint64_t m_a = K1, m_b = K2, m_c = K3, m_d = K0;
    std::uint64_t m_length = 0;
    char m_tail[32] = {};
    std::size_t m_held = 0;
};
}  // namespace

void tis_netlists_digest(const CDB_CHIP_DB_ENTRY* chip, std::uint64_t (&digest)[2])
{
    // The routing's elements on a thread of their own, the atoms and their links on this one (the
    // netlists are only read): the digests of the two parts together.
    const CDB_ATOM_NETLIST* netlist = chip->get_atom_netlist();
    const CDB_RE_NETLIST* routing = chip->get_re_netlist();
    std::uint64_t parts[2][2] = {{0, 0}, {0, 0}};
    std::optional<std::thread> elements;
    if (routing != nullptr)
    {
        try
        {
            elements.emplace([routing, &parts] {
                TIS_CONTENT_HASH hash;
                {
                    CDB_CONTENT_WRITER out(&TIS_CONTENT_HASH::sink, &hash);
                    routing->append_content(out);
                }
                hash.finish(parts[1]);
            });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: this one digests the elements too, below.
        }
    }
    TIS_CONTENT_HASH hash;
    {
        CDB_CONTENT_WRITER out(&TIS_CONTENT_HASH::sink, &hash);
        netlist->append_content(out);
        out.put32(routing != nullptr ? 1 : -1);
        if (routing != nullptr)
            CDB_RE_NETLIST::append_links(out, netlist);
    }
    hash.finish(parts[0]);
    if (elements.has_value())
        elements->join();
    else if (routing != nullptr)
    {
        TIS_CONTENT_HASH alone;
        {
            CDB_CONTENT_WRITER out(&TIS_CONTENT_HASH::sink, &alone);
            routing->append_content(out);
        }
        alone.finish(parts[1]);
    }
    TIS_CONTENT_HASH both;
    both.update(reinterpret_cast<const char*>(parts), sizeof(parts));
    both.finish(digest);
}

bool tis_design_digest(const CDB_CHIP_DB_ENTRY* chip, std::uint64_t (&digest)[2])
{
    digest[0] = digest[1] = 0;
    if (chip == nullptr || chip->get_atom_netlist() == nullptr)
        return false;
    std::uint64_t netlists[2] = {0, 0};
    tis_netlists_digest(chip, netlists);
    tis_combine_design_digest(chip, netlists, digest);
    return true;
}

void tis_pair_digest(const std::uint64_t (&design)[2], dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                     std::uint64_t (&digest)[2])
{
    if (design[0] == 0 && design[1] == 0)
    {
        digest[0] = digest[1] = 0;
        return;
    }
    QTL_MD5 md5;
    md5.update(design, sizeof(design));
    // The pair, and what names the timing data loaded for its model.
    tis_digest_ints(md5, {model, corner, DMGR_UTILITY::get_speed_enum_for_model(model),
                          DMGR_UTILITY::get_grade_revision_enum_for_model(model),
                          DMGR_UTILITY::get_loaded_timing_model_enum(model)});
    // The content of what a computation of the model reads beside the design, each as the digest
    // kept where it was installed: the model's tree, the die (routing, RC timing, placement), the
    // I/O buffers' simulation results, the project's assignments and the hard blocks' arcs of the
    // current device's family; then the routing's corner scale.
    std::uint64_t content[5][2] = {};
    DMGR_UTILITY::get_timing_data_digest(model, content[0]);
    dygr_get_die_digest(content[1]);
    sin_get_data_digest(content[2]);
    acf_get_project_digest(content[3]);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device != nullptr && device->get_basic_info() != nullptr)
        bcm_get_data_digest(device->get_basic_info()->get_family_enum(), content[4]);
    md5.update(content, sizeof(content));
    const double factors[2] = {nlspc_get_corner_factor(model), nlspc_get_min_run_factor(model)};
    md5.update(factors, sizeof(factors));
    tis_digest_words(md5, digest);
    if (digest[0] == 0 && digest[1] == 0)
        digest[0] = 1;
}

CDB_CMP_ENTRY* tis_take_revision_namespace()
{
    if (gen_get_is_main_program())
    {
        DBMUI_MANAGER* manager = DBMUI_MANAGER::get_dbmui_manager(0);
        return manager != nullptr ? manager->get_hdb_cmp_action_pt_instance("tis_db_manager", 0, false, nullptr, false)
                                  : nullptr;
    }
    HDB_NAME_MGR* names = hdb_get_current_name_mgr();
    return names != nullptr ? names->get_cmp_entry() : nullptr;
}

void tis_release_revision_namespace(CDB_CMP_ENTRY* entry)
{
    if (entry != nullptr && gen_get_is_main_program())
        DBMUI_MANAGER::get_dbmui_manager(0)->unget_hdb_cmp_action_pt_instance("tis_db_manager");
}

// --- The single instance -------------------------------------------------------------------

namespace
{
std::optional<TIS_DB_MANAGER_IMPL>& tis_db_instance()
{
    static std::optional<TIS_DB_MANAGER_IMPL> instance;
    return instance;
}
}  // namespace

void tis_release_db_manager_instance()
{
    tis_db_instance().reset();
}

TIS_DB_MANAGER* TIS_DB_MANAGER::get_instance(const char* rev)
{
    std::string name = TIS_NO_REV;
    CDB_CMP_ENTRY* ns = tis_take_revision_namespace();
    if (ns == nullptr)
    {
        tis_debug_printf("TIS_DB_MANAGER: No CAP_INST\n");
        if (rev != nullptr && rev[0] != '\0')
            name = rev;
    }
    else
        name = ns->get_name();

    std::optional<TIS_DB_MANAGER_IMPL>& instance = tis_db_instance();
    if (!instance.has_value())
        instance.emplace(name);
    if (gen_stricmp(name.c_str(), instance->get_rev_name().c_str()) != 0 &&
        gen_stricmp(name.c_str(), TIS_NO_REV) != 0)
    {
        tis_debug_printf("TIS_DB_MANAGER: Updating rev_name!!!\n");
        tis_print_revision_change(instance->get_rev_name(), name);
        instance->set_rev_name(name);
    }
    tis_release_revision_namespace(ns);
    return &*instance;
}

TIS_DB_MANAGER_IMPL::TIS_DB_MANAGER_IMPL(const std::string& rev_name)
    : m_tis_manager{nullptr, nullptr, nullptr, nullptr}, m_segment(MEM_MANAGER::get_default_segment()),
      m_rev_name(rev_name), m_time_stamps{0, 0, 0, 0}, m_persistent_info(nullptr)
{
    if (!is_no_file_mode())
        read_list_file();
    if (m_persistent_info == nullptr)
        m_persistent_info = new TIS_DB_MANAGER_PERSISTENT_INFO();
}

TIS_DB_MANAGER_IMPL::~TIS_DB_MANAGER_IMPL()
{
    try
    {
        // Only a process that changed entries and could not yet write them writes the list: one
        // that only read stores leaves it (and a list it could not read) as it is.
        if (!is_no_file_mode() && !m_changed_entries.empty())
            write_list_file();
    }
    catch (...)
    {
        // Unload goes on whatever the list write met.
    }
    // The database owns the stores it holds (a detached store is its caller's, a lent timing-model
    // tree the device manager's): they go with it.
    for (TIS_MANAGER*& manager : m_tis_manager)
    {
        delete manager;
        manager = nullptr;
    }
    delete m_persistent_info;
    m_persistent_info = nullptr;
}

bool TIS_DB_MANAGER_IMPL::is_no_file_mode()
{
    QCU_FACADE_UTIL* util = QCU_FACADE_UTIL::get_instance();
    CMP_FACADE* facade = util != nullptr ? util->get_facade() : nullptr;
    return facade != nullptr && (facade->get_mode() & QCU_MODE_NO_TIMING_FILES) != 0;
}

// --- Names ---------------------------------------------------------------------------------

std::string TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    const char* model_text = tis_model_text(model);
    if (model_text == nullptr)
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    const char* corner_text = dstr_get_debug_string(corner);
    std::string name = std::string("tiscmp.") + model_text + "_" + (corner_text != nullptr ? corner_text : "");
    if (name.size() >= MAX_TYPE_NAME_LENGTH)
        TIS_INTERNAL_ERROR("size < MAX_TYPE_NAME_LENGTH");
    gen_tolower(name);
    return name;
}

std::string TIS_DB_MANAGER_IMPL::message_file_name(const std::string& type_name) const
{
    const std::string file = segment_file_name(type_name);
    return file.empty() ? m_rev_name + "." + type_name : file;
}

std::string TIS_DB_MANAGER_IMPL::segment_file_name(const std::string& type_name) const
{
    const std::string archive = gen_generate_pdb_filename(m_rev_name, type_name, "");
    if (archive.empty())
        return std::string();
    return PDB_BASE_SEGMENT::filename(archive.c_str(), "", PDB_DDB_SEG_BASE::extension());
}

DEV_TIMING_MODEL_ENUM TIS_DB_MANAGER_IMPL::get_default_timing_corner(dat_timing_models model)
{
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, model != DAT_INVALID_MODEL, "type != DAT_INVALID_MODEL");
    const DEV_TIMING_MODEL_ENUM nominal = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    CDB_CMP_ENTRY* ns = tis_take_revision_namespace();
    CDB_DB_ENTRIES* entries = ns != nullptr ? ns->get_db_entries() : nullptr;
    if (entries == nullptr)
    {
        tis_release_revision_namespace(ns);
        return nominal;
    }
    CDB_CHIP_DB_ENTRY* chip = entries->get_chip_db_entry();
    if (chip == nullptr)
        TIS_INTERNAL_ERROR("No chip entry");
    const int part = chip->get_part_enum_for_timing();
    if (part == DEV_PART_INVALID)
        TIS_INTERNAL_ERROR("part_enum != DEV_PART_INVALID");
    DEV_TIMING_MODEL_ENUM corner = nominal;
    if (part != DEV_PART_GENERIC)
        corner = DMGR_UTILITY::get_timing_corner_for_operating_conditions(
            part, model, chip->get_nominal_core_voltage(), chip->get_min_junction_temperature(),
            chip->get_max_junction_temperature(), true);
    tis_release_revision_namespace(ns);
    return corner;
}

// --- Files ---------------------------------------------------------------------------------

std::int64_t TIS_DB_MANAGER_IMPL::file_time_stamp(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) const
{
    const std::string file = segment_file_name(get_tis_manager_type_name(model, corner));
    FIO_STAT info;
    if (file.empty() || !FIO_FILE_SYSTEM::status(file, &info))
    {
        tis_debug_printf("TIS_DB_MANAGER: time_stamp did not find file\n");
        return 0;
    }
    return info.mtime;
}

void TIS_DB_MANAGER_IMPL::read_list_file()
{
    TIS_ARCHIVE_FAILURE failure;
    TIS_DB_MANAGER_PERSISTENT_INFO* read =
        tis_read_list(gen_generate_pdb_filename(m_rev_name, TIS_LIST_TYPE_NAME, ""), failure);
    if (read != nullptr)
    {
        delete m_persistent_info;
        m_persistent_info = read;
        // No store of this process is in memory yet, whatever the process that wrote the list had.
        for (auto& item : m_persistent_info->m_manager_map)
            item.second.m_is_valid_in_memory = false;
        for (const TIS_DB_MANAGER_PERSISTENT_INFO::KEY& key : m_persistent_info->m_skipped_entries)
            tis_post_msg(tis_create_store_list_entry_skipped_msg(message_file_name(TIS_LIST_TYPE_NAME), key.first,
                                                                 static_cast<int>(key.second)));
        m_persistent_info->m_skipped_entries.clear();
        return;
    }
    if (failure.reason.empty())
        return;
    tis_post_msg(tis_create_store_list_not_read_msg(failure.file, failure.reason));
    m_list_read_failure = failure.file + '\n' + failure.reason;
}

void TIS_DB_MANAGER_IMPL::reread_entry(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool tell)
{
    const TIS_DB_MANAGER_PERSISTENT_INFO::KEY key(model, corner);
    if (is_no_file_mode() || m_changed_entries.count(key) != 0 || m_save_stopped.count(key) != 0)
        return;
    TIS_ARCHIVE_FAILURE failure;
    const std::unique_ptr<TIS_DB_MANAGER_PERSISTENT_INFO> on_disk(
        tis_read_list(gen_generate_pdb_filename(m_rev_name, TIS_LIST_TYPE_NAME, ""), failure));
    TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& entry = m_persistent_info->entry(model, corner);
    const auto theirs = on_disk != nullptr ? on_disk->m_manager_map.find(key)
                                           : decltype(on_disk->m_manager_map)::const_iterator();
    const bool recorded = on_disk != nullptr && theirs != on_disk->m_manager_map.end();
    entry.m_exists_on_disk = recorded && theirs->second.m_exists_on_disk;
    entry.m_is_valid_on_disk = recorded && theirs->second.m_is_valid_on_disk;
    const std::string cause = on_disk == nullptr ? failure.file + '\n' + failure.reason : std::string();
    if (on_disk == nullptr && tell && !failure.reason.empty() && cause != m_list_read_failure)
    {
        tis_post_msg(tis_create_store_list_not_read_msg(failure.file, failure.reason));
        m_list_read_failure = cause;
    }
    else if (on_disk != nullptr)
        m_list_read_failure.clear();
}

TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD&
TIS_DB_MANAGER_IMPL::changed_entry(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, const TIS_RECORD_SEEN& left)
{
    m_changed_entries[TIS_DB_MANAGER_PERSISTENT_INFO::KEY(model, corner)] = left;
    return m_persistent_info->entry(model, corner);
}

namespace {

// The identity of the record file `record` (see TIS_RECORD_SEEN::file); zero when there is none.
void record_file_identity(const std::string& record, TIS_RECORD_SEEN& seen)
{
    struct stat st{};
    if (::stat(record.c_str(), &st) != 0)
        return;
    seen.file[0] = static_cast<std::uint64_t>(st.st_dev);
    seen.file[1] = static_cast<std::uint64_t>(st.st_ino);
    seen.file[2] = static_cast<std::uint64_t>(st.st_ctim.tv_sec);
    seen.file[3] = static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
}

}  // namespace

std::unique_ptr<TIS_STORE_DESIGN_INFO> TIS_DB_MANAGER_IMPL::read_record(const std::string& archive,
                                                                       TIS_ARCHIVE_FAILURE& failure) const
{
    return std::unique_ptr<TIS_STORE_DESIGN_INFO>(static_cast<TIS_STORE_DESIGN_INFO*>(
        tis_read_archive(archive, &tis_root_design, failure, {TIS_MAX_RECORD_FILE_SIZE, TIS_MAX_RECORD_FILE_SIZE},
                         TIS_DESIGN_SEGMENT)));
}

TIS_RECORD_SEEN TIS_DB_MANAGER_IMPL::record_seen(const TIS_DB_MANAGER_PERSISTENT_INFO::KEY& key) const
{
    TIS_RECORD_SEEN seen;
    // Taken before the bytes are read: a record replaced in between differs in one or the other.
    record_file_identity(segment_file_name(get_tis_manager_type_name(key.first, key.second)) + TIS_DESIGN_SEGMENT, seen);
    TIS_ARCHIVE_FAILURE failure;
    const std::unique_ptr<TIS_STORE_DESIGN_INFO> info =
        read_record(gen_generate_pdb_filename(m_rev_name, get_tis_manager_type_name(key.first, key.second), ""), failure);
    if (info == nullptr)
        return seen;
    seen.found = true;
    std::memcpy(seen.design, info->m_design_digest, sizeof(seen.design));
    std::memcpy(seen.store, info->m_store_digest, sizeof(seen.store));
    return seen;
}

void TIS_DB_MANAGER_IMPL::merge_list_on_disk(const PLATFORM_FILE_LOCK& lock)
{
    // The list as it is on disk now stands for every pair this process did not change; a list
    // that is not there or cannot be read vouches for none of them.
    TIS_ARCHIVE_FAILURE not_read;
    std::unique_ptr<TIS_DB_MANAGER_PERSISTENT_INFO> on_disk(tis_read_list(lock.guarded(), not_read, &lock));
    const decltype(m_persistent_info->m_manager_map) none;
    const auto& disk = on_disk != nullptr ? on_disk->m_manager_map : none;
    auto& mine = m_persistent_info->m_manager_map;
    for (auto it = mine.begin(); it != mine.end();)
    {
        // An entry this process changed stands while the pair's record is as this process left
        // it: a record changed since is another process's save, and the list's entry is its.
        const auto changed = m_changed_entries.find(it->first);
        if (changed != m_changed_entries.end())
        {
            if (!changed->second.has_value() || record_seen(it->first) == *changed->second)
            {
                ++it;
                continue;
            }
            m_changed_entries.erase(changed);
        }
        const auto theirs = disk.find(it->first);
        if (theirs != disk.end())
        {
            it->second.m_exists_on_disk = theirs->second.m_exists_on_disk;
            it->second.m_is_valid_on_disk = theirs->second.m_is_valid_on_disk;
            ++it;
        }
        else if (it->second.m_is_valid_in_memory)
        {
            // Its store is in memory: the entry stays, for the store's save, with nothing on disk.
            it->second.m_exists_on_disk = false;
            it->second.m_is_valid_on_disk = false;
            ++it;
        }
        else
            it = mine.erase(it);
    }
    for (const auto& [key, theirs] : disk)
        if (mine.count(key) == 0)
        {
            auto& entry = mine[key];
            entry.m_exists_on_disk = theirs.m_exists_on_disk;
            entry.m_is_valid_on_disk = theirs.m_is_valid_on_disk;
        }
}

bool TIS_DB_MANAGER_IMPL::take_list_lock(PLATFORM_FILE_LOCK& lock, std::string& why) const
{
    PLATFORM_LOCK_RESULT taken = lock.take(PLATFORM_LOCK_DO_NOT_WAIT, why);
    if (taken == PLATFORM_LOCK_BUSY)
    {
        // Another process is writing the list: its write is short, but it is told, so that a
        // save that waits long for a process that holds the lock is not taken for a hang.
        tis_post_msg(tis_create_store_list_locked_msg(message_file_name(TIS_LIST_TYPE_NAME), lock.path()));
        taken = lock.take(PLATFORM_LOCK_WAIT_FOR_IT, why);
    }
    if (taken == PLATFORM_LOCK_TAKEN)
        return true;
    const std::string not_a_file = tis_not_a_file(lock.name() + ".lock", lock.folder(), AT_SYMLINK_NOFOLLOW);
    if (!not_a_file.empty())
        why = "lock file " + lock.path() + ": " + not_a_file;
    return false;
}

bool TIS_DB_MANAGER_IMPL::write_list_file(TIS_ARCHIVE_FAILURE* failure)
{
    const std::string list = gen_generate_pdb_filename(m_rev_name, TIS_LIST_TYPE_NAME, "");
    TIS_ARCHIVE_FAILURE met;
    bool written = false;
    {
        // Other processes save into the folder too: under the list's lock, the list is read as it
        // is now and only the entries this process changed replace its own, both in the folder
        // the lock's walk opened.
        PLATFORM_FILE_LOCK lock;
        std::string why;
        const int unresolved = list.empty() ? 0 : lock.resolve(list);
        if (unresolved != 0)
            met = {list, !lock.refused().empty() ? lock.refused()
                         : unresolved == EISDIR     ? std::string("it is a folder, not a file")
                                                    : std::string("its folder cannot be reached: ") + std::strerror(unresolved)};
        else if (!list.empty() && !take_list_lock(lock, why))
            met = {list, why};
        else
        {
            tis_remove_left_temporaries(lock, {lock.name()});
            merge_list_on_disk(lock);
            written = tis_write_archive(lock.guarded(), &tis_root_list, m_persistent_info, met, "", nullptr, &lock);
        }
    }
    if (written)
    {
        m_list_failure.clear();
        m_changed_entries.clear();
        m_save_stopped.clear();
        return true;
    }
    tis_debug_printf("An error occurred while writing the database.\n");
    if (met.file.empty())
        met.file = message_file_name(TIS_LIST_TYPE_NAME);
    // One message per cause: a list write that fails as the last one did is not told again.
    const std::string cause = met.file + '\n' + met.reason;
    const bool told = cause == m_list_failure;
    m_list_failure = cause;
    if (failure != nullptr)
        *failure = met;
    else if (!told)
        tis_post_msg(tis_create_store_list_not_saved_msg(met.file, met.reason));
    return false;
}

bool TIS_DB_MANAGER_IMPL::write_store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool saved_valid,
                                           TIS_RECORD_SEEN& written, TIS_ARCHIVE_FAILURE& failure)
{
    const std::string type_name = get_tis_manager_type_name(model, corner);
    const std::string archive = gen_generate_pdb_filename(m_rev_name, type_name, "");
    const std::string file = segment_file_name(type_name);
    const std::string not_a_file = tis_not_a_file(file);
    if (!not_a_file.empty())
    {
        failure = {file, not_a_file};
        return false;
    }
    // Beside the store: the design it was computed or read for and the digest of the bytes
    // written as its file (not of what is under its name afterwards: another save may have
    // replaced it).
    TIS_STORE_DESIGN_INFO info;
    if (!tis_write_archive(archive, &tis_root_manager, m_tis_manager[model], failure, "", &info.m_store_digest))
        return false;
    if (!saved_valid)
        tis_store_digest_not_valid(info.m_store_digest);
    const TIS_MANAGER_IMPL* impl = m_tis_manager[model]->get_tis_manager_impl();
    std::memcpy(info.m_design_digest, impl->get_computed_for(), sizeof(info.m_design_digest));
    info.m_voltage = impl->get_computed_voltage();
    info.m_temperature = impl->get_computed_temperature();
    if (!tis_write_archive(archive, &tis_root_design, &info, failure, TIS_DESIGN_SEGMENT))
        return false;
    record_file_identity(file + TIS_DESIGN_SEGMENT, written);
    written.found = true;
    std::memcpy(written.design, info.m_design_digest, sizeof(written.design));
    std::memcpy(written.store, info.m_store_digest, sizeof(written.store));
    return true;
}

namespace
{
// The digest of the netlists' content last asked for, kept while the netlists are unchanged: the
// same chip entry, with the same part, atom and routing netlists, and the same design change count
// (cdb_design_change_count, taken before the digest was), which every change of a netlist raises,
// and the same content of the settings handed out for writing (cdb_writable_settings_fingerprint),
// which a writer may change through its reference with no call to count.
struct TIS_KEPT_DESIGN_DIGEST
{
    bool kept = false;
    std::uint64_t changes = 0;
    std::uint64_t writable = 0;  // cdb_writable_settings_fingerprint, taken before the digest was
    const CDB_CHIP_DB_ENTRY* chip = nullptr;
    const CDB_ATOM_NETLIST* netlist = nullptr;
    const CDB_RE_NETLIST* routing = nullptr;
    int part = 0;
    bool found = false;
    std::uint64_t digest[2] = {0, 0};
};

std::mutex& tis_kept_digest_mutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

TIS_KEPT_DESIGN_DIGEST& tis_kept_digest()
{
    static TIS_KEPT_DESIGN_DIGEST* kept = new TIS_KEPT_DESIGN_DIGEST;
    return *kept;
}
}  // namespace

bool tis_open_design_digest(std::uint64_t (&digest)[2])
{
    CDB_CMP_ENTRY* ns = tis_take_revision_namespace();
    CDB_DB_ENTRIES* entries = ns != nullptr ? ns->get_db_entries() : nullptr;
    const CDB_CHIP_DB_ENTRY* chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    const std::uint64_t changes = cdb_design_change_count();
    const std::uint64_t writable = cdb_writable_settings_fingerprint();
    const CDB_ATOM_NETLIST* netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    const CDB_RE_NETLIST* routing = chip != nullptr ? chip->get_re_netlist() : nullptr;
    const int part = chip != nullptr ? chip->get_part_enum_for_timing() : 0;
    bool found = false;
    {
        const std::lock_guard<std::mutex> hold(tis_kept_digest_mutex());
        TIS_KEPT_DESIGN_DIGEST& kept = tis_kept_digest();
        if (!kept.kept || kept.changes != changes || kept.writable != writable || kept.chip != chip ||
            kept.netlist != netlist ||
            kept.routing != routing || kept.part != part)
        {
            kept.found = chip != nullptr && netlist != nullptr;
            if (kept.found)
                tis_netlists_digest(chip, kept.digest);
            kept.kept = true;
            kept.changes = changes;
            kept.writable = writable;
            kept.chip = chip;
            kept.netlist = netlist;
            kept.routing = routing;
            kept.part = part;
        }
        found = kept.found;
        digest[0] = kept.digest[0];
        digest[1] = kept.digest[1];
    }
    // The device and the switches are read at each question: they change without a count.
    if (found)
    {
        const std::uint64_t netlists[2] = {digest[0], digest[1]};
        tis_combine_design_digest(chip, netlists, digest);
    }
    else
        digest[0] = digest[1] = 0;
    tis_release_revision_namespace(ns);
    return found;
}

bool TIS_DB_MANAGER_IMPL::is_open_design(const std::uint64_t (&design)[2], dat_timing_models model,
                                         DEV_TIMING_MODEL_ENUM corner)
{
    std::uint64_t open[2] = {0, 0};
    std::uint64_t pair[2] = {0, 0};
    if ((design[0] == 0 && design[1] == 0) || !tis_open_design_digest(open))
        return false;
    tis_pair_digest(open, model, corner, pair);
    return pair[0] == design[0] && pair[1] == design[1];
}

std::string TIS_DB_MANAGER_IMPL::refuse_inputs(const TIS_STORE_DESIGN_INFO& info, dat_timing_models model,
                                               DEV_TIMING_MODEL_ENUM corner) const
{
    if (!is_open_design(info.m_design_digest, model, corner))
        return TIS_OTHER_DESIGN;
    const TIS_MANAGER* memory = m_tis_manager[model];
    const TIS_MANAGER_IMPL* impl = memory != nullptr ? memory->get_tis_manager_impl() : nullptr;
    if (impl != nullptr && impl->get_timing_corner() == corner &&
        (impl->get_voltage() != info.m_voltage || impl->get_temperature() != info.m_temperature))
        return "it was computed at " + std::to_string(info.m_voltage) + " mV and " +
               std::to_string(info.m_temperature) + " degrees C, not at the " + std::to_string(impl->get_voltage()) +
               " mV and " + std::to_string(impl->get_temperature()) + " degrees C of the store in memory";
    return std::string();
}

std::string TIS_DB_MANAGER_IMPL::refuse_design(const std::string& archive, const std::uint64_t (&store)[2],
                                               dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                               TIS_STORE_VOUCHED& vouched, std::uint64_t (&design)[2]) const
{
    vouched = TIS_STORE_VOUCHED::NO_RECORD;
    design[0] = design[1] = 0;
    TIS_ARCHIVE_FAILURE failure;
    const std::unique_ptr<TIS_STORE_DESIGN_INFO> info = read_record(archive, failure);
    if (info == nullptr)
    {
        // A store saved before its design was kept beside it vouches for none: not valid.
        if (failure.reason.empty())
            return std::string();
        return "the record of its design, " + failure.file + ", cannot be read: " + failure.reason;
    }
    const TIS_STORE_DESIGN_INFO& saved = *info;
    std::uint64_t not_valid[2] = {store[0], store[1]};
    tis_store_digest_not_valid(not_valid);
    if (store[0] == saved.m_store_digest[0] && store[1] == saved.m_store_digest[1])
        vouched = TIS_STORE_VOUCHED::VALID;
    else if (not_valid[0] == saved.m_store_digest[0] && not_valid[1] == saved.m_store_digest[1])
        vouched = TIS_STORE_VOUCHED::NOT_VALID;
    else
        return "it is not the file that the record of its design beside it was saved with";
    // A record of no design (a store never computed or read for one) vouches for none.
    if (saved.m_design_digest[0] == 0 && saved.m_design_digest[1] == 0)
    {
        vouched = TIS_STORE_VOUCHED::NOT_VALID;
        return std::string();
    }
    const std::string refused = refuse_inputs(saved, model, corner);
    if (!refused.empty())
        return refused;
    std::memcpy(design, saved.m_design_digest, sizeof(design));
    return std::string();
}

void TIS_DB_MANAGER_IMPL::post_not_valid_on_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) const
{
    const std::string type_name = get_tis_manager_type_name(model, corner);
    const std::string store_file = segment_file_name(type_name);
    std::string why = tis_not_a_file(store_file);
    if (why.empty())
    {
        // The record alone: the store is not read.
        TIS_ARCHIVE_FAILURE failure;
        const std::unique_ptr<TIS_STORE_DESIGN_INFO> info =
            read_record(gen_generate_pdb_filename(m_rev_name, type_name, ""), failure);
        const bool of_a_design =
            info != nullptr && (info->m_design_digest[0] != 0 || info->m_design_digest[1] != 0);
        if (of_a_design)
            why = refuse_inputs(*info, model, corner);
    }
    if (why.empty())
        tis_post_msg(tis_create_store_not_valid_on_disk_msg(store_file));
    else
        tis_post_msg(tis_create_store_not_read_msg(store_file, why));
}

std::uint64_t TIS_DB_MANAGER_IMPL::max_store_size() const
{
    CDB_CMP_ENTRY* ns = tis_take_revision_namespace();
    CDB_DB_ENTRIES* entries = ns != nullptr ? ns->get_db_entries() : nullptr;
    const CDB_CHIP_DB_ENTRY* chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    const CDB_ATOM_NETLIST* netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    const std::uint64_t atoms = netlist != nullptr ? static_cast<std::uint64_t>(netlist->get_num_atoms()) : 0;
    tis_release_revision_namespace(ns);
    const std::uint64_t most_atoms = (TIS_MAX_STORE_FILE_SIZE - TIS_MAX_STORE_BASE_SIZE) / TIS_MAX_STORE_SIZE_PER_ATOM;
    return atoms >= most_atoms ? TIS_MAX_STORE_FILE_SIZE
                               : TIS_MAX_STORE_BASE_SIZE + atoms * TIS_MAX_STORE_SIZE_PER_ATOM;
}

bool TIS_DB_MANAGER_IMPL::read_from_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool valid_only)
{
    const std::string archive = gen_generate_pdb_filename(m_rev_name, get_tis_manager_type_name(model, corner), "");
    const std::string store_file = segment_file_name(get_tis_manager_type_name(model, corner));
    const std::string not_a_file = tis_not_a_file(store_file);
    if (!not_a_file.empty())
    {
        tis_post_msg(tis_create_store_not_read_msg(store_file, not_a_file));
        return false;
    }
    TIS_ARCHIVE_FAILURE failure;
    // The digest of the bytes the store was read from, for its record to vouch for.
    std::uint64_t store_digest[2] = {0, 0};
    auto* manager = static_cast<TIS_MANAGER*>(
        tis_read_archive(archive, &tis_root_manager, failure, {TIS_MAX_STORE_FILE_SIZE, max_store_size()}, "",
                         &store_digest));
    if (manager == nullptr)
    {
        tis_post_msg(tis_create_store_not_read_msg(
            failure.reason.empty() ? message_file_name(get_tis_manager_type_name(model, corner)) : failure.file,
            failure.reason.empty() ? std::string("there is no saved store of it") : failure.reason));
        return false;
    }
    TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& entry = m_persistent_info->entry(model, corner);
    const TIS_MANAGER_IMPL* impl = manager->get_tis_manager_impl();
    if (impl == nullptr || impl->get_timing_model() != model || impl->get_timing_corner() != corner)
    {
        // A copy left by another run, or the file of another pair put in this one's place.
        const std::string held = impl == nullptr ? std::string("no store")
                                                 : "the store of " + tis_pair_text(impl->get_timing_model(),
                                                                                   impl->get_timing_corner());
        tis_post_msg(tis_create_store_not_read_msg(store_file, "it holds " + held + ", not that of " +
                                                                   tis_pair_text(model, corner)));
        delete manager;
        return false;
    }
    TIS_STORE_VOUCHED vouched = TIS_STORE_VOUCHED::NO_RECORD;
    std::uint64_t design[2] = {0, 0};
    const std::string stale = refuse_design(archive, store_digest, model, corner, vouched, design);
    if (!stale.empty())
    {
        tis_post_msg(tis_create_store_not_read_msg(store_file, stale));
        delete manager;
        return false;
    }
    // What the list says of the pair holds for these bytes only when their record says so: a
    // store that another save left before it was declared valid, or of no design, is not valid,
    // whatever the list.
    if (vouched != TIS_STORE_VOUCHED::VALID)
    {
        entry.m_is_valid_on_disk = false;
        if (valid_only)
        {
            tis_post_msg(tis_create_store_not_valid_on_disk_msg(store_file));
            delete manager;
            return false;
        }
    }
    if (!entry.m_exists_on_disk)
    {
        tis_post_msg(tis_create_store_not_read_msg(store_file, "the list of saved stores does not record it"));
        delete manager;
        return false;
    }
    entry.m_is_valid_in_memory = entry.m_is_valid_on_disk;
    m_tis_manager[model] = manager;
    // Read for the design its record names (none for a store of no design): read as valid, it is
    // declared valid for that design.
    manager->get_tis_manager_impl()->set_computed_for(design);
    manager->get_tis_manager_impl()->set_computed_conditions(manager->get_voltage(), manager->get_temperature());
    if (entry.m_is_valid_in_memory)
        m_declared_at[model] = manager->get_tis_manager_impl()->get_computation_count();
    else
        m_declared_at[model].reset();
    return true;
}

void TIS_DB_MANAGER_IMPL::remove_store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (is_no_file_mode())
        return;
    // Written before the files go, whatever their record says then; a list that cannot be written
    // now gets the entry later, while no record has come back.
    TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& entry = m_persistent_info->entry(model, corner);
    m_changed_entries[TIS_DB_MANAGER_PERSISTENT_INFO::KEY(model, corner)] = std::nullopt;
    entry.m_is_valid_on_disk = false;
    entry.m_exists_on_disk = false;
    if (!write_list_file())
        m_changed_entries[TIS_DB_MANAGER_PERSISTENT_INFO::KEY(model, corner)] = TIS_RECORD_SEEN();
    const std::string file = segment_file_name(get_tis_manager_type_name(model, corner));
    if (file.empty())
        return;
    FIO_FILE_SYSTEM::remove_if_exists(file + TIS_DESIGN_SEGMENT);
    FIO_FILE_SYSTEM::remove_if_exists(file);
    if (FIO_FILE_SYSTEM::exists(file))
        tis_debug_printf("Failed to delete %s\n", file.c_str());
    else
        tis_debug_printf("Deleted %s\n", file.c_str());
}

// --- Operations ----------------------------------------------------------------------------

bool TIS_DB_MANAGER_IMPL::read_tis_manager(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (!tis_accept_pair(model, corner, "read_tis_manager"))
        return false;
    // Decided on the list as it is on disk now: another process may have saved the pair since.
    if (m_tis_manager[model] == nullptr)
        reread_entry(model, corner, true);
    const TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& entry = m_persistent_info->entry(model, corner);
    if (m_tis_manager[model] == nullptr && !entry.m_is_valid_on_disk)
    {
        if (entry.m_exists_on_disk)
            post_not_valid_on_disk(model, corner);
        delete_tis_manager(model);
        return false;
    }
    return load_pair(model, corner, true);
}

bool TIS_DB_MANAGER_IMPL::read_tis_manager(dat_timing_models model)
{
    return read_tis_manager(model, get_default_timing_corner(model));
}

bool TIS_DB_MANAGER_IMPL::load_tis_manager(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (!tis_accept_pair(model, corner, "load_tis_manager"))
        return false;
    return load_pair(model, corner, false);
}

bool TIS_DB_MANAGER_IMPL::load_pair(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool valid_only)
{
    TIS_MANAGER* current = m_tis_manager[model];
    if (current == nullptr)
    {
        tis_debug_printf("TIS_DB_MANAGER: Reading PDB file\n");
        if (!valid_only)
            reread_entry(model, corner, true);
        if (!read_from_disk(model, corner, valid_only))
        {
            tis_debug_printf("TIS_DB_MANAGER: TIS_MANAGER PDB File not found. Nothing read!!!\n");
            return true;
        }
        m_time_stamps[model] = file_time_stamp(model, corner);
        tis_debug_printf("TIS_DB_MANAGER: Read PDB file. New Time Stamp = %" PRId64 "\n", m_time_stamps[model]);
        return true;
    }
    const DEV_TIMING_MODEL_ENUM memory_corner = current->get_timing_corner();
    if (m_time_stamps[model] == 0 && memory_corner == corner)
    {
        tis_debug_printf("TIS_DB_MANAGER: re-read skipped due to zero timestamp for current in-memory database\n");
        // A read that the caller's own store answers: the caller learns that nothing was read.
        if (valid_only)
            tis_post_msg(tis_create_store_not_read_msg(
                message_file_name(get_tis_manager_type_name(model, corner)),
                "the store of " + tis_pair_text(model, corner) +
                    " that the caller created is in memory and is kept: nothing was read (delete it first to read "
                    "the saved store)"));
        return true;
    }
    CDB_CMP_ENTRY* ns = tis_take_revision_namespace();
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, ns != nullptr, "cap_inst != 0");
    const std::string ns_name = ns->get_name();
    if (gen_stricmp(ns_name.c_str(), m_rev_name.c_str()) != 0)
    {
        const std::string stars(71, '*');
        tis_debug_printf("%s\n%s\n", stars.c_str(), stars.c_str());
        tis_debug_printf("TIS_DB_MANAGER: Incorrect TIS_MANAGER in memory. Deleting and reloading!!!\n");
        tis_print_revision_change(m_rev_name, ns_name);
        tis_debug_printf("%s\n%s\n", stars.c_str(), stars.c_str());
        set_rev_name(ns_name);
        delete_tis_manager(model);
        SUITE_ASSERT_TEXT(TIS_MODULE_TAG, m_tis_manager[model] == nullptr, "m_tis_manager[type] == NULL");
        read_tis_manager(model, corner);
        tis_release_revision_namespace(ns);
        return true;
    }
    const std::int64_t file_time = file_time_stamp(model, corner);
    if (file_time <= 0)
    {
        tis_debug_printf("TIS_DB_MANAGER: No file found by get_timing_manager_file_time_stamp()!!!\n");
        tis_debug_printf("Deleting TIM manager from memory!\n");
        delete_tis_manager(model);
        tis_release_revision_namespace(ns);
        return true;
    }
    if (memory_corner == corner)
    {
        if (file_time <= m_time_stamps[model])
        {
            tis_debug_printf("TIS_DB_MANAGER: Skiping PDB read. TIS_MANAGER up to date!!!\n");
            tis_release_revision_namespace(ns);
            return true;
        }
        tis_debug_printf("TIS_DB_MANAGER: Old Time Stamp = %" PRId64 "\n", m_time_stamps[model]);
        tis_debug_printf("TIS_DB_MANAGER: New Time Stamp = %" PRId64 "\n", file_time);
    }
    else
    {
        // A store made but not prepared has no corner yet (0, which the translator refuses).
        const char* memory_text =
            tis_is_timing_corner(memory_corner) ? dstr_get_debug_string(memory_corner) : nullptr;
        const char* disk_text = dstr_get_user_string(corner);
        tis_debug_printf("TIS_DB_MANAGER: TIS_MANAGER in memory has corner %s\n",
                         memory_text != nullptr ? memory_text : "");
        tis_debug_printf("TIS_DB_MANAGER: TIS_MANAGER on disk has corner %s\n", disk_text != nullptr ? disk_text : "");
    }
    tis_debug_printf("TIS_DB_MANAGER: TIS_MANAGER in memory out of date!!!\n");
    delete_tis_manager(model);
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, m_tis_manager[model] == nullptr, "m_tis_manager[type] == NULL");
    read_tis_manager(model, corner);
    tis_release_revision_namespace(ns);
    return true;
}

bool TIS_DB_MANAGER_IMPL::load_tis_manager(dat_timing_models model)
{
    return load_tis_manager(model, get_default_timing_corner(model));
}

bool TIS_DB_MANAGER_IMPL::write_tis_manager(dat_timing_models model)
{
    if (model == TIS_ALL_MODELS)
    {
        for (int m = 0; m < 4; ++m)
            if (m_tis_manager[m] != nullptr)
                write_tis_manager(static_cast<dat_timing_models>(m));
        return true;
    }
    if (!tis_is_model(model))
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    TIS_MANAGER* manager = m_tis_manager[model];
    if (manager == nullptr)
    {
        tis_debug_printf("TIS_DB_MANAGER: TIS_MANAGER==NULL. Unable to generate PDB File!!!\n");
        return true;
    }
    tis_debug_printf("TIS_DB_MANAGER: Writing TIS_MANAGER PDB File!!!\n");
    if (is_no_file_mode())
        return true;
    const DEV_TIMING_MODEL_ENUM corner = manager->get_timing_corner();
    if (!tis_is_timing_corner(corner))
    {
        // No file and no entry of the list name a store without a corner.
        const std::string store = tis_pair_text(model, corner);
        tis_post_store_not_saved(store, {store, "the store has no timing corner"});
        return true;
    }
    // A root lent by set_dat_run that the device manager has deleted since (another design
    // installed) leaves the store's timing nodes gone: nothing of it can be written.
    if (manager->get_tis_manager_impl()->is_lent_root_released())
    {
        const std::string store = message_file_name(get_tis_manager_type_name(model, corner));
        tis_post_store_not_saved(store, {store, tis_released_tree_reason()});
        return true;
    }
    // A store the caller created and neither computed nor read has no answers of a design: it
    // does not take the place of a valid store saved there.
    if (tis_holds_no_computation(manager, m_time_stamps[model]))
    {
        reread_entry(model, corner, false);
        const auto& saved = m_persistent_info->entry(model, corner);
        if (saved.m_exists_on_disk && saved.m_is_valid_on_disk)
        {
            const std::string store = message_file_name(get_tis_manager_type_name(model, corner));
            tis_post_store_not_saved(store, {store, "the store in memory was created and neither computed nor read, "
                                                    "and does not replace the valid store saved there"});
            return true;
        }
    }
    // The list must say that the file is not valid before the file changes: a list that still
    // called an earlier file valid would have the new one read as valid whatever it holds.  That
    // write carries the entry whatever the record says.  When it fails, the save is not made: the
    // entry is no longer one that this process changed (unless it was before), so that no later
    // list write says that this process made the file there not valid; this process's answer is
    // that its store is not valid on disk, until the list is read again.
    const TIS_DB_MANAGER_PERSISTENT_INFO::KEY key(model, corner);
    const TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD before = m_persistent_info->entry(model, corner);
    const auto pending = m_changed_entries.find(key);
    const bool was_pending = pending != m_changed_entries.end();
    const std::optional<TIS_RECORD_SEEN> pending_left = was_pending ? pending->second : std::nullopt;
    m_changed_entries[key] = std::nullopt;
    m_persistent_info->entry(model, corner).m_is_valid_on_disk = false;
    TIS_ARCHIVE_FAILURE failure;
    if (!write_list_file(&failure))
    {
        TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& entry = m_persistent_info->entry(model, corner);
        if (was_pending)
        {
            entry.m_exists_on_disk = before.m_exists_on_disk;
            entry.m_is_valid_on_disk = before.m_is_valid_on_disk;
            m_changed_entries[key] = pending_left;
        }
        else
            m_changed_entries.erase(key);
        m_save_stopped.insert(key);
        tis_debug_printf("TIS_DB_MANAGER: PDB write not attempted: the list of saved stores cannot be written\n");
        tis_post_store_not_saved(message_file_name(get_tis_manager_type_name(model, corner)), failure);
        return true;
    }
    // Saved as valid for the design it was computed or read for, whatever design is open now, when
    // it was declared valid since its last computation; never for no design.
    const TIS_MANAGER_IMPL* impl = manager->get_tis_manager_impl();
    const std::uint64_t(&design)[2] = impl->get_computed_for();
    const bool declared = m_persistent_info->entry(model, corner).m_is_valid_in_memory;
    // Its answers are of the conditions it was computed at: one whose voltage or temperature was
    // changed since is not valid for those it holds.
    const bool saved_valid = declared && m_declared_at[model] == impl->get_computation_count() &&
                             (design[0] != 0 || design[1] != 0) && impl->get_voltage() == impl->get_computed_voltage() &&
                             impl->get_temperature() == impl->get_computed_temperature();
    TIS_RECORD_SEEN written;
    if (!write_store_file(model, corner, saved_valid, written, failure))
    {
        tis_debug_printf("An error occurred while writing the database.\n");
        tis_debug_printf("TIS_DB_MANAGER: PDB write not successful\n");
        tis_post_store_not_saved(message_file_name(get_tis_manager_type_name(model, corner)), failure);
        return true;
    }
    TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD& entry = changed_entry(model, corner, written);
    entry.m_exists_on_disk = true;
    entry.m_is_valid_on_disk = saved_valid;
    write_list_file();
    // Declared valid, but not of a computation or read for a design: the caller learns why it is
    // not valid on disk.
    if (declared && !saved_valid)
        tis_post_msg(tis_create_store_saved_not_valid_msg(message_file_name(get_tis_manager_type_name(model, corner))));
    return true;
}

void TIS_DB_MANAGER_IMPL::delete_tis_manager(dat_timing_models model)
{
    if (model == TIS_ALL_MODELS)
    {
        for (int m = 0; m < 4; ++m)
            if (m_tis_manager[m] != nullptr)
                delete_tis_manager(static_cast<dat_timing_models>(m));
        return;
    }
    if (!tis_is_model(model))
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    TIS_MANAGER* manager = m_tis_manager[model];
    if (manager == nullptr)
        return;
    tis_debug_printf("TIS_DB_MANAGER: Deleting TIS_MANAGER\n");
    const DEV_TIMING_MODEL_ENUM corner = manager->get_timing_corner();
    delete manager;
    m_tis_manager[model] = nullptr;
    m_time_stamps[model] = 0;
    m_declared_at[model].reset();
    if (tis_is_timing_corner(corner))
        m_persistent_info->entry(model, corner).m_is_valid_in_memory = false;
}

void TIS_DB_MANAGER_IMPL::delete_tis_manager_from_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (!tis_accept_pair(model, corner, "delete_tis_manager_from_disk"))
        return;
    tis_debug_printf("TIS_DB_MANAGER: Deleting TIS_MANAGER from disk\n");
    remove_store_file(model, corner);
}

void TIS_DB_MANAGER_IMPL::delete_all_tis_managers_from_disk(dat_timing_models model)
{
    tis_debug_printf("TIS_DB_MANAGER: Deleting all TIS_MANAGERs of a given type from disk\n");
    std::vector<TIS_DB_MANAGER_PERSISTENT_INFO::KEY> keys;
    for (const auto& item : m_persistent_info->m_manager_map)
        if (item.first.first == model && item.second.m_exists_on_disk)
            keys.push_back(item.first);
    for (const auto& key : keys)
        remove_store_file(key.first, key.second);
}

bool TIS_DB_MANAGER_IMPL::get_timing_manager_file_time_stamp(std::int64_t& time_stamp, dat_timing_models model)
{
    time_stamp = file_time_stamp(model, get_default_timing_corner(model));
    return time_stamp > 0;
}

bool TIS_DB_MANAGER_IMPL::is_tis_manager_valid_on_disk(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (!tis_accept_pair(model, corner, "is_tis_manager_valid_on_disk"))
        return false;
    reread_entry(model, corner, false);
    const auto& entry = m_persistent_info->entry(model, corner);
    if (!entry.m_is_valid_on_disk || !entry.m_exists_on_disk)
        return false;
    // The list's word holds only for what a read of the open design takes: not for something
    // other than a file at the store's name, nor for a store whose record a read refuses.
    const std::string type_name = get_tis_manager_type_name(model, corner);
    if (!tis_not_a_file(segment_file_name(type_name)).empty())
        return false;
    TIS_ARCHIVE_FAILURE failure;
    const std::unique_ptr<TIS_STORE_DESIGN_INFO> info =
        read_record(gen_generate_pdb_filename(m_rev_name, type_name, ""), failure);
    // Without a record, the store vouches for no design.
    return info != nullptr && refuse_inputs(*info, model, corner).empty();
}

void TIS_DB_MANAGER_IMPL::create_tis_manager(short size, dat_timing_models model)
{
    if (!tis_is_model(model))
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    if (m_tis_manager[model] != nullptr)
    {
        tis_debug_printf("TIS_DB_MANAGER: Warning: Deleting existing TIS_MANAGER\n");
        delete_tis_manager(model);
    }
    tis_debug_printf("TIS_DB_MANAGER: Creating TIS_MANAGER\n");
    // Of no design until it is computed.
    m_tis_manager[model] = new TIS_MANAGER(size, m_segment);
    m_tis_manager[model]->set_timing_model(model);
    m_declared_at[model].reset();
}

TIS_MANAGER* TIS_DB_MANAGER_IMPL::create_detached_tis_manager(short size, dat_timing_models model)
{
    tis_debug_printf("TIS_DB_MANAGER: Creating TIS_MANAGER\n");
    auto* manager = new TIS_MANAGER(size, m_segment);
    manager->set_timing_model(model);
    return manager;
}

TIS_MANAGER* TIS_DB_MANAGER_IMPL::get_tis_manager(dat_timing_models model)
{
    if (!tis_is_model(model))
        TIS_INTERNAL_ERROR("Unknown DAT_TIMING_MODEL");
    TIS_MANAGER* manager = m_tis_manager[model];
    static const bool debug = cfg_is_on_once("TIS_DEBUG_MSG", false);
    if (manager == nullptr && debug)
        tis_debug_printf("TIS_DB_MANAGER: No TIS_MANAGER in memory - Manager will need to be created/read\n");
    return manager;
}

TIS_MANAGER_IMPL* TIS_DB_MANAGER_IMPL::get_tis_manager_impl(dat_timing_models model)
{
    TIS_MANAGER* manager = get_tis_manager(model);
    return manager != nullptr ? manager->get_tis_manager_impl() : nullptr;
}

void TIS_DB_MANAGER_IMPL::set_rev_name(const std::string& rev_name)
{
    m_rev_name = rev_name;
}

void TIS_DB_MANAGER_IMPL::invalidate_all_tis_managers()
{
    // Each pair's files as they are now: an invalidation that cannot be written at once is
    // written later only for files that no other process saved meanwhile.
    for (auto& item : m_persistent_info->m_manager_map)
    {
        m_changed_entries[item.first] = record_seen(item.first);
        item.second.m_is_valid_on_disk = false;
        item.second.m_is_valid_in_memory = false;
    }
    for (int m = 0; m < 4; ++m)
    {
        m_declared_at[m].reset();
        if (m_tis_manager[m] == nullptr || !tis_is_timing_corner(m_tis_manager[m]->get_timing_corner()))
            continue;
        const TIS_DB_MANAGER_PERSISTENT_INFO::KEY key(static_cast<dat_timing_models>(m),
                                                      m_tis_manager[m]->get_timing_corner());
        auto& entry = changed_entry(key.first, key.second, record_seen(key));
        entry.m_is_valid_on_disk = false;
        entry.m_is_valid_in_memory = false;
    }
    // On disk now: a process that ends before the database does leaves no list that vouches for
    // the stores invalidated.
    if (!is_no_file_mode())
        write_list_file();
}

void TIS_DB_MANAGER_IMPL::set_valid_in_memory(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (!tis_accept_pair(model, corner, "set_valid_in_memory"))
        return;
    m_persistent_info->entry(model, corner).m_is_valid_in_memory = true;
    // The declaration vouches for the store as it is now: its design is the one it was computed
    // or read for, and a later computation takes the declaration back.
    const TIS_MANAGER* manager = m_tis_manager[model];
    if (manager != nullptr && manager->get_timing_corner() == corner)
        m_declared_at[model] = manager->get_tis_manager_impl()->get_computation_count();
}

bool TIS_DB_MANAGER_PERSISTENT_INFO::is_store_key(const KEY& key)
{
    return tis_is_model(key.first) && tis_is_timing_corner(key.second);
}
