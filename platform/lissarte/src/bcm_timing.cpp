#include "bcm_timing.h"
#include "bcm_timing_test.h"

#include "platform_file_write.h"
#include "suite_block_free_list.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "platform_content_digest.h"

namespace
{

using CORNER_KEY = std::tuple<int, int, int, int, int>;

CORNER_KEY key_of(const BCM_CORNER& c)
{
    return {c.device, c.speed, c.voltage, c.temperature, c.grade_revision};
}

struct SOURCE_ARC
{
    CORNER_KEY corner;
    BCM_TIMING_ARC arc;
    int setting;
};

struct FAMILY_DATA
{
    std::map<int, std::vector<std::string>> settings;
    std::map<int, std::vector<SOURCE_ARC>> arcs;
    // The digest of the family's data (bcm_get_data_digest), taken at the first question after
    // a change.
    bool digest_kept = false;
    std::uint64_t digest[2] = {0, 0};
};

// The family's data, for a change.
FAMILY_DATA& changed_family(DEV_FAMILY_ENUM family);

std::map<int, FAMILY_DATA>& source()
{
    static std::map<int, FAMILY_DATA> s;
    return s;
}

// Text fields in dumps: backslash, tab and line ends escaped so no text changes the layout.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}


}  // namespace

// What a netlist of one type at one corner holds.
struct BCM_TIMING_NETLIST::DATA
{
    std::vector<std::string> settings;
    std::vector<std::pair<BCM_TIMING_ARC, int>> arcs;  // arc, setting or -1
};

BCM_TIMING_NETLIST::BCM_TIMING_NETLIST(int id, TINFO_NETLIST_ENUM type, bool keep_debug,
                                       const DATA* data)
    : m_id(id), m_type(type), m_keep_debug(keep_debug), m_data(data)
{
}

BCM_TIMING_NETLIST::~BCM_TIMING_NETLIST() = default;

void BCM_TIMING_NETLIST::get_arcs(std::vector<BCM_TIMING_ARC>& arcs) const
{
    arcs.clear();
    for (const auto& [arc, setting] : m_data->arcs)
        if (setting < 0 || m_applied.contains(setting))
            arcs.push_back(arc);
}

bool BCM_TIMING_NETLIST::apply_setting(int setting_id)
{
    if (setting_id < 0 || setting_id >= static_cast<int>(m_data->settings.size()))
        return false;
    if (!m_applied.contains(setting_id))
        m_applied.push_back(setting_id);
    return true;
}

void BCM_TIMING_NETLIST::mark_physical_port(std::uint64_t port)
{
    if (!is_physical_port_marked(port))
        m_marked.push_back(port);
}

bool BCM_TIMING_NETLIST::is_physical_port_marked(std::uint64_t port) const
{
    return m_marked.contains(port);
}

void BCM_TIMING_NETLIST::add_debug_info(const std::string& category, const std::string& text1,
                                        const std::string& text2, const std::string& text3)
{
    if (m_keep_debug)
        m_debug.push_back({category, text1, text2, text3});
}

bool BCM_TIMING_NETLIST::get_arc_settings(std::uint64_t source, std::uint64_t destination,
                                          std::vector<int>& setting_ids) const
{
    setting_ids.clear();
    bool found = false;
    for (const auto& [arc, setting] : m_data->arcs) {
        if (arc.m_source != source || arc.m_destination != destination)
            continue;
        found = true;
        if (setting >= 0 && std::find(setting_ids.begin(), setting_ids.end(), setting) == setting_ids.end())
            setting_ids.push_back(setting);
    }
    return found;
}

namespace
{

// Delays of `first` followed by `second`.  For input edge x and output edge z the sums run over
// the middle edge y: first's xy plus second's yz; a sum with a missing operand is missing and
// loses every comparison.
TAPI_TIMING_EDGE_DELAYS in_series(const TAPI_TIMING_EDGE_DELAYS& first, const TAPI_TIMING_EDGE_DELAYS& second)
{
    TAPI_TIMING_EDGE_DELAYS result;
    for (int base : {TAPI_DELAY_MIN_RR, TAPI_DELAY_MAX_RR}) {
        const bool is_max = base == TAPI_DELAY_MAX_RR;
        for (int x = 0; x < 2; ++x) {
            for (int z = 0; z < 2; ++z) {
                float best = DTM_ILLEGAL_FLOAT_DELAY;
                for (int y = 0; y < 2; ++y) {
                    const float a = first.m_delays[base + 2 * x + y];
                    const float b = second.m_delays[base + 2 * y + z];
                    if (a == DTM_ILLEGAL_FLOAT_DELAY || b == DTM_ILLEGAL_FLOAT_DELAY)
                        continue;
                    const float sum = a + b;
                    if (best == DTM_ILLEGAL_FLOAT_DELAY || (is_max ? sum > best : sum < best))
                        best = sum;
                }
                result.m_delays[base + 2 * x + z] = best;
            }
        }
    }
    return result;
}

// Depth-first walk in arc order from `from` to `to`; `path` gets the arcs of the first path.
bool find_path(const std::vector<BCM_TIMING_ARC>& arcs, std::uint64_t from, std::uint64_t to,
               std::vector<std::uint64_t>& visited, std::vector<const BCM_TIMING_ARC*>& path)
{
    visited.push_back(from);
    for (const BCM_TIMING_ARC& arc : arcs) {
        if (arc.m_source != from)
            continue;
        path.push_back(&arc);
        if (arc.m_destination == to)
            return true;
        if (std::find(visited.begin(), visited.end(), arc.m_destination) == visited.end() &&
            find_path(arcs, arc.m_destination, to, visited, path))
            return true;
        path.pop_back();
    }
    return false;
}

}  // namespace

bool BCM_TIMING_NETLIST::get_path_delay(std::uint64_t source, std::uint64_t destination,
                                        TAPI_TIMING_EDGE_DELAYS& delays, int /*mode*/) const
{
    std::vector<BCM_TIMING_ARC> arcs;
    get_arcs(arcs);
    std::vector<std::uint64_t> visited;
    std::vector<const BCM_TIMING_ARC*> path;
    if (!find_path(arcs, source, destination, visited, path))
        return false;
    TAPI_TIMING_EDGE_DELAYS sum = path.front()->m_delays;
    for (std::size_t i = 1; i < path.size(); ++i)
        sum = in_series(sum, path[i]->m_delays);
    delays = sum;
    return true;
}

const std::vector<std::vector<std::string>>& bcm_test_get_debug_records(const BCM_TIMING_NETLIST& netlist)
{
    return netlist.m_debug;
}

std::string BCM_TIMING_NETLIST::to_text() const
{
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "netlist %d type %d\n", m_id, static_cast<int>(m_type));
    text += line;
    for (int setting : m_applied)
        text += "setting " + std::to_string(setting) + " " + escape(m_data->settings[static_cast<std::size_t>(setting)]) +
                "\n";
    for (std::uint64_t port : m_marked) {
        std::snprintf(line, sizeof line, "port %016llx\n", static_cast<unsigned long long>(port));
        text += line;
    }
    std::vector<BCM_TIMING_ARC> arcs;
    get_arcs(arcs);
    for (const BCM_TIMING_ARC& a : arcs) {
        std::snprintf(line, sizeof line, "arc %016llx %016llx %d", static_cast<unsigned long long>(a.m_source),
                      static_cast<unsigned long long>(a.m_destination), a.m_unateness);
        text += line;
        for (float d : a.m_delays.m_delays) {
            std::snprintf(line, sizeof line, " %.6e", static_cast<double>(d));
            text += line;
        }
        text += "\n";
    }
    for (const auto& record : m_debug) {
        text += "debug";
        for (const std::string& field : record)
            text += "\t" + escape(field);
        text += "\n";
    }
    text += "end\n";
    return text;
}

namespace
{
// Storage for NETLISTS netlists, filled in order by one thread.
struct NETLIST_SLAB
{
    static constexpr std::size_t NETLISTS = 64;
    alignas(BCM_TIMING_NETLIST) unsigned char m_storage[NETLISTS * sizeof(BCM_TIMING_NETLIST)];
    std::size_t m_used = 0;
    NETLIST_SLAB* m_next = nullptr;  // in the list of the manager that uses it

    BCM_TIMING_NETLIST* at(std::size_t index)
    {
        return std::launder(reinterpret_cast<BCM_TIMING_NETLIST*>(m_storage + index * sizeof(BCM_TIMING_NETLIST)));
    }
};

// The memory of the slabs of managers gone, for the next ones (at most 1,024 slabs, about
// 12 MB, kept until the process ends).
// Slabs start on a cache line of their own: threads that fill neighbouring slabs do not write
// one line.
constinit SUITE_BLOCK_FREE_LIST<sizeof(NETLIST_SLAB), 64, 1024> s_slab_pool;

// An empty slab.
NETLIST_SLAB* take_slab()
{
    return ::new (s_slab_pool.take()) NETLIST_SLAB;
}

// Takes back a list of slabs whose netlists are destroyed.
void give_back_slabs(NETLIST_SLAB* slabs)
{
    while (slabs != nullptr)
    {
        NETLIST_SLAB* const slab = slabs;
        slabs = slab->m_next;
        slab->~NETLIST_SLAB();
        s_slab_pool.give_back(slab);
    }
}

std::atomic<std::uint64_t> s_next_manager_serial{1};
// The slab this thread fills, and the serial of the manager it belongs to.
thread_local std::uint64_t t_slab_manager = 0;
thread_local NETLIST_SLAB* t_slab = nullptr;
// The ids this thread reserved and has not used yet, [t_next_id, t_end_id), and the serial of
// the manager they belong to.
thread_local std::uint64_t t_ids_manager = 0;
thread_local std::size_t t_next_id = 0;
thread_local std::size_t t_end_id = 0;
}  // namespace

// The netlists made, by id, without a lock: an id is taken from a counter and its netlist put
// in slot `id` of segments that double in size (segment k holds FIRST_SEGMENT << k slots), each
// made by the first thread that needs it.  A slot is null until its netlist is in.  The slots
// do not own the netlists (their slabs do).
class BCM_NETLIST_SLOTS
{
public:
    BCM_NETLIST_SLOTS() = default;
    BCM_NETLIST_SLOTS(const BCM_NETLIST_SLOTS&) = delete;
    BCM_NETLIST_SLOTS& operator=(const BCM_NETLIST_SLOTS&) = delete;
    ~BCM_NETLIST_SLOTS()
    {
        for (std::size_t k = 0; k < SEGMENTS; ++k)
            delete[] m_segments[k].load();
    }

    // Takes `count` ids in one step; the first of them.
    std::size_t take(std::size_t count) { return m_count.fetch_add(count); }

    // Numbers `netlist` with the next id and keeps it under it.
    void add(BCM_TIMING_NETLIST* netlist) { add(netlist, take(1)); }

    // Numbers `netlist` with an id taken before and keeps it under it.
    void add(BCM_TIMING_NETLIST* netlist, std::size_t taken)
    {
        std::size_t k = 0;
        std::size_t offset = 0;
        locate(taken, &k, &offset);
        std::atomic<BCM_TIMING_NETLIST*>* segment = m_segments[k].load(std::memory_order_acquire);
        if (segment == nullptr) {
            auto* made = new std::atomic<BCM_TIMING_NETLIST*>[FIRST_SEGMENT << k]();
            if (m_segments[k].compare_exchange_strong(segment, made, std::memory_order_acq_rel))
                segment = made;
            else
                delete[] made;  // another thread made it first: `segment` is that one
        }
        netlist->m_id = static_cast<int>(taken);
        segment[offset].store(netlist, std::memory_order_release);
    }

    // Calls f(netlist) for every netlist that is in, by id.
    template <class F>
    void for_each(F&& f) const
    {
        const std::size_t count = m_count.load();
        for (std::size_t taken = 0; taken < count; ++taken) {
            std::size_t k = 0;
            std::size_t offset = 0;
            locate(taken, &k, &offset);
            const std::atomic<BCM_TIMING_NETLIST*>* segment = m_segments[k].load(std::memory_order_acquire);
            const BCM_TIMING_NETLIST* netlist = segment != nullptr ? segment[offset].load(std::memory_order_acquire) : nullptr;
            if (netlist != nullptr)
                f(*netlist);
        }
    }

private:
    static constexpr std::size_t FIRST_SEGMENT = 64;
    static constexpr std::size_t SEGMENTS = 40;

    // Segment k starts at id FIRST_SEGMENT * (2^k - 1); ids lie in it in order, so that a thread
    // that reserved a run of ids writes their slots in few cache lines of its own.
    static void locate(std::size_t id, std::size_t* k, std::size_t* offset)
    {
        const std::size_t blocks = id / FIRST_SEGMENT + 1;
        std::size_t level = 0;
        while ((blocks >> (level + 1)) != 0)
            ++level;
        *k = level;
        *offset = id - FIRST_SEGMENT * ((std::size_t{1} << level) - 1);
    }

    // The counter that every thread writes, in a line of its own, apart from the segments'
    // addresses that every thread reads.
    alignas(64) std::atomic<std::size_t> m_count{0};
    alignas(64) std::atomic<std::atomic<BCM_TIMING_NETLIST*>*> m_segments[SEGMENTS] = {};
};

struct BCM_TIMING_NETLIST_MANAGER::IMPL
{
    DEV_FAMILY_ENUM family;
    bool db_loaded = false;
    // Each type's corner data; the data of every corner loaded is kept (`kept`) while netlists
    // made from it may live, that is as long as the manager.
    std::map<int, const BCM_TIMING_NETLIST::DATA*> loaded;
    std::vector<std::unique_ptr<const BCM_TIMING_NETLIST::DATA>> kept;
    BCM_NETLIST_SLOTS netlists;  // generate_netlist may run on several threads at once
    // The slabs that hold the netlists; a thread adds one as it starts to fill it, without a
    // lock (slabs are only added while netlists are made, and read once none is made).
    const std::uint64_t serial = s_next_manager_serial.fetch_add(1, std::memory_order_relaxed);
    std::atomic<NETLIST_SLAB*> slabs{nullptr};

    IMPL() = default;
    IMPL(const IMPL&) = delete;
    IMPL& operator=(const IMPL&) = delete;
    ~IMPL()
    {
        NETLIST_SLAB* const first = slabs.load(std::memory_order_acquire);
        for (NETLIST_SLAB* slab = first; slab != nullptr; slab = slab->m_next)
            for (std::size_t i = 0; i < slab->m_used; ++i)
                slab->at(i)->~BCM_TIMING_NETLIST();
        give_back_slabs(first);
    }

    // Storage for one netlist more, in the calling thread's slab of this manager.
    void* place_netlist()
    {
        if (t_slab_manager != serial || t_slab->m_used == NETLIST_SLAB::NETLISTS)
        {
            NETLIST_SLAB* const slab = take_slab();
            slab->m_next = slabs.load(std::memory_order_relaxed);
            while (!slabs.compare_exchange_weak(slab->m_next, slab, std::memory_order_release,
                                                std::memory_order_relaxed))
            {
            }
            t_slab = slab;
            t_slab_manager = serial;
        }
        return t_slab->m_storage + t_slab->m_used * sizeof(BCM_TIMING_NETLIST);
    }
};

BCM_TIMING_NETLIST_MANAGER::BCM_TIMING_NETLIST_MANAGER(DEV_FAMILY_ENUM family) : m_impl(std::make_unique<IMPL>())
{
    m_impl->family = family;
}

BCM_TIMING_NETLIST_MANAGER::~BCM_TIMING_NETLIST_MANAGER() = default;

bool BCM_TIMING_NETLIST_MANAGER::load_timing_db(DEV_FAMILY_ENUM family)
{
    if (source().count(family) == 0)
        return false;
    m_impl->family = family;
    m_impl->db_loaded = true;
    m_impl->loaded.clear();
    return true;
}

bool BCM_TIMING_NETLIST_MANAGER::load_timing_corner(DEV_DEVICE_ENUM device, DEV_SPEED_ENUM speed,
                                                    DEV_VOLTAGE_ENUM voltage, int temperature,
                                                    DEV_GRADE_REVISION_ENUM grade_revision,
                                                    std::vector<TINFO_NETLIST_ENUM> types)
{
    if (!m_impl->db_loaded)
        return false;
    const FAMILY_DATA& data = source()[m_impl->family];
    const CORNER_KEY corner{device, speed, voltage, temperature, grade_revision};
    bool all = true;
    for (TINFO_NETLIST_ENUM type : types) {
        auto netlist = std::make_unique<BCM_TIMING_NETLIST::DATA>();
        const auto s = data.settings.find(type);
        if (s != data.settings.end())
            netlist->settings = s->second;
        const auto a = data.arcs.find(type);
        if (a != data.arcs.end())
            for (const SOURCE_ARC& arc : a->second)
                if (arc.corner == corner)
                    netlist->arcs.emplace_back(arc.arc, arc.setting);
        if (netlist->arcs.empty() && netlist->settings.empty()) {
            all = false;
            continue;
        }
        m_impl->loaded[type] = netlist.get();
        m_impl->kept.push_back(std::move(netlist));
    }
    return all;
}

BCM_TIMING_NETLIST* BCM_TIMING_NETLIST_MANAGER::generate_netlist(TINFO_NETLIST_ENUM type, bool keep_debug)
{
    const auto it = m_impl->loaded.find(type);
    if (it == m_impl->loaded.end())
        return nullptr;
    BCM_TIMING_NETLIST* made = new (m_impl->place_netlist()) BCM_TIMING_NETLIST(0, type, keep_debug, it->second);
    ++t_slab->m_used;
    if (t_ids_manager == m_impl->serial && t_next_id < t_end_id)
        m_impl->netlists.add(made, t_next_id++);
    else
        m_impl->netlists.add(made);
    return made;
}

void BCM_TIMING_NETLIST_MANAGER::reserve_netlist_ids(std::size_t count)
{
    t_ids_manager = m_impl->serial;
    t_next_id = count != 0 ? m_impl->netlists.take(count) : 0;
    t_end_id = t_next_id + count;
}

bool BCM_TIMING_NETLIST_MANAGER::dump_netlists(const std::string& path) const
{
    std::string netlists;
    std::size_t count = 0;
    m_impl->netlists.for_each([&](const BCM_TIMING_NETLIST& netlist) {
        netlists += netlist.to_text();
        ++count;
    });
    return platform_replace_file(path, "BCM_TIMING_NETLISTS " + std::to_string(count) + "\n" + netlists) ==
           PLATFORM_WRITE_OK;
}

namespace
{
FAMILY_DATA& changed_family(DEV_FAMILY_ENUM family)
{
    FAMILY_DATA& data = source()[family];
    data.digest_kept = false;
    return data;
}
}  // namespace

void bcm_clear_installed_data()
{
    source().clear();
}

void bcm_add_family(DEV_FAMILY_ENUM family)
{
    source()[family];
}

void bcm_set_settings(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const std::vector<std::string>& names)
{
    changed_family(family).settings[type] = names;
}

void bcm_add_arc(DEV_FAMILY_ENUM family, TINFO_NETLIST_ENUM type, const BCM_CORNER& corner,
                      const BCM_TIMING_ARC& arc, int setting)
{
    changed_family(family).arcs[type].push_back({key_of(corner), arc, setting});
}

void bcm_get_data_digest(DEV_FAMILY_ENUM family, std::uint64_t (&digest)[2])
{
    // Questions may come from several threads at once (one per timing model): the first after a
    // change digests, the others wait for it.
    static std::mutex* const digesting = new std::mutex;  // never destroyed: usable at exit
    const std::lock_guard<std::mutex> hold(*digesting);
    // A family with no data digests as one whose entry is there but empty: a corner loaded for a
    // netlist makes the entry, which changes no answer.
    const auto it = source().find(family);
    FAMILY_DATA none;
    FAMILY_DATA& data = it == source().end() ? none : it->second;
    if (!data.digest_kept)
    {
        PLATFORM_CONTENT_DIGEST d;
        d.add_int(static_cast<std::int64_t>(data.settings.size()));
        for (const auto& [type, names] : data.settings)
        {
            d.add_int(type);
            d.add_int(static_cast<std::int64_t>(names.size()));
            for (const std::string& name : names)
                d.add_text(name);
        }
        d.add_int(static_cast<std::int64_t>(data.arcs.size()));
        for (const auto& [type, arcs] : data.arcs)
        {
            d.add_int(type);
            d.add_int(static_cast<std::int64_t>(arcs.size()));
            for (const SOURCE_ARC& a : arcs)
            {
                const auto& [device, speed, voltage, temperature, grade] = a.corner;
                for (int v : {device, speed, voltage, temperature, grade, a.setting, a.arc.m_unateness})
                    d.add_int(v);
                d.add_int(static_cast<std::int64_t>(a.arc.m_source));
                d.add_int(static_cast<std::int64_t>(a.arc.m_destination));
                d.add(a.arc.m_delays.m_delays, sizeof(a.arc.m_delays.m_delays));
            }
        }
        d.finish(data.digest);
        data.digest_kept = true;
    }
    digest[0] = data.digest[0];
    digest[1] = data.digest[1];
}

void bcm_test_reset()
{
    source().clear();
}
