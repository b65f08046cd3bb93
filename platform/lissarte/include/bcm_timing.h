// Hard-block timing netlists of the device library.
//
// The manager loads the timing database of a family, then the timing corners (device, speed
// grade, voltage, temperature, grade revision) of a list of netlist types.  A generated
// netlist of a type holds that corner's physical timing arcs between 64-bit physical ports;
// some arcs exist only under a setting, and a netlist shows those only after apply_setting
// of that setting.  The manager owns every netlist it generated and can dump them all as
// text.  The data comes from the test (bcm_timing_test.h).
//
// Threads: generate_netlist and reserve_netlist_ids may be called from several threads at once;
// everything else of a manager, and each netlist, belongs to one thread at a time.
//
// Ids: a manager numbers its netlists 0, 1, 2, ... in the order they are generated.  A thread
// that knows how many netlists it is about to generate may take their ids in one step
// (reserve_netlist_ids), so that threads generating side by side do not each write the shared
// counter per netlist; its netlists then take the reserved ids in order.  Ids stay dense as long
// as every reserved id is used (a netlist that was never generated leaves its id out of a dump).
//
// Memory: a netlist keeps its first settings and marked ports inside itself, and the manager
// makes its netlists in slabs of storage that each thread fills with its own netlists; a
// manager that goes hands its slabs to the next manager of the process (a bounded number is
// kept), so that the many small blocks of an annotation cost no allocation for their netlists.
#pragma once

#include "dstr_translator_enums_auto.h"
#include "dtm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define LISSARTE_EXPORT __attribute__((visibility("default")))

// Netlist types of hard blocks.
enum TINFO_NETLIST_ENUM : int
{
    TINFO_NETLIST_INVALID = -1,
    TINFO_NETLIST_BEGIN = 0,
    TINFO_NETLIST_MAX = 344
};

// Delay indexes of an edge-delay record: min then max, each rr, rf, fr, ff (input edge, output
// edge).
enum TAPI_DELAY_ENUM : int
{
    TAPI_DELAY_MIN_RR = 0,
    TAPI_DELAY_MIN_RF,
    TAPI_DELAY_MIN_FR,
    TAPI_DELAY_MIN_FF,
    TAPI_DELAY_MAX_RR,
    TAPI_DELAY_MAX_RF,
    TAPI_DELAY_MAX_FR,
    TAPI_DELAY_MAX_FF,
    TAPI_DELAY_ENUM_MAX
};

// The eight edge delays of an arc, in seconds; a new record has none.
struct TAPI_TIMING_EDGE_DELAYS
{
    float m_delays[TAPI_DELAY_ENUM_MAX] = {DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY,
                                           DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY,
                                           DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY};
};

// One physical timing arc.
struct BCM_TIMING_ARC
{
    std::uint64_t m_source = 0;
    std::uint64_t m_destination = 0;
    int m_unateness = 2;  // 0 positive, 1 negative, else none
    TAPI_TIMING_EDGE_DELAYS m_delays;
};

class LISSARTE_EXPORT BCM_TIMING_NETLIST
{
public:
    struct DATA;
    // `data` stays with the manager, which keeps it as long as itself.
    BCM_TIMING_NETLIST(int id, TINFO_NETLIST_ENUM type, bool keep_debug, const DATA* data);
    ~BCM_TIMING_NETLIST();

    int get_netlist_id() const { return m_id; }
    TINFO_NETLIST_ENUM get_netlist_type() const { return m_type; }
    // Replaces `arcs` by the netlist's arcs: every arc without setting and every arc of an
    // applied setting, in the order the corner holds them.
    void get_arcs(std::vector<BCM_TIMING_ARC>& arcs) const;
    // Applies a setting; false (nothing changes) for a setting the netlist type does not have.
    bool apply_setting(int setting_id);
    void mark_physical_port(std::uint64_t port);
    bool is_physical_port_marked(std::uint64_t port) const;
    // A debug record; kept only when the netlist was generated to keep debug information.
    void add_debug_info(const std::string& category, const std::string& text1, const std::string& text2 = "",
                        const std::string& text3 = "");
    // The settings under which an arc between two ports exists (empty for an arc that needs
    // none); false when the type has no such arc.
    bool get_arc_settings(std::uint64_t source, std::uint64_t destination, std::vector<int>& setting_ids) const;
    // The delays of a path between two ports (mode is the caller's and not used): the arcs of
    // the first path that a depth-first walk in arc order finds, in series (per input and
    // output edge the larger maximum and the smaller minimum over the middle edge; a sum with
    // a missing value is missing).  False when the netlist shows no path.
    bool get_path_delay(std::uint64_t source, std::uint64_t destination, TAPI_TIMING_EDGE_DELAYS& delays,
                        int mode) const;

    // The netlist as text (for dumps).
    std::string to_text() const;

private:
    friend class BCM_NETLIST_SLOTS;  // the manager's list numbers a netlist when it enters it
    friend const std::vector<std::vector<std::string>>& bcm_test_get_debug_records(const BCM_TIMING_NETLIST&);

    // A list whose first N values lie inside the netlist; a longer one moves to the heap whole.
    template <class T, std::size_t N>
    class SHORT_LIST
    {
    public:
        const T* begin() const { return m_count <= N ? m_inline : m_more.data(); }
        const T* end() const { return begin() + m_count; }
        bool contains(const T& value) const { return std::find(begin(), end(), value) != end(); }
        void push_back(const T& value)
        {
            if (m_count < N)
            {
                m_inline[m_count++] = value;
                return;
            }
            if (m_count == N)
                m_more.assign(m_inline, m_inline + N);
            m_more.push_back(value);
            ++m_count;
        }

    private:
        T m_inline[N] = {};
        std::vector<T> m_more;
        std::size_t m_count = 0;
    };

    int m_id;
    TINFO_NETLIST_ENUM m_type;
    bool m_keep_debug;
    const DATA* m_data;
    SHORT_LIST<int, 4> m_applied;
    SHORT_LIST<std::uint64_t, 8> m_marked;
    std::vector<std::vector<std::string>> m_debug;
};

class LISSARTE_EXPORT BCM_TIMING_NETLIST_MANAGER
{
public:
    explicit BCM_TIMING_NETLIST_MANAGER(DEV_FAMILY_ENUM family);
    ~BCM_TIMING_NETLIST_MANAGER();
    BCM_TIMING_NETLIST_MANAGER(const BCM_TIMING_NETLIST_MANAGER&) = delete;
    BCM_TIMING_NETLIST_MANAGER& operator=(const BCM_TIMING_NETLIST_MANAGER&) = delete;

    // False when the library has no timing database for the family.
    bool load_timing_db(DEV_FAMILY_ENUM family);
    // Loads the corner of each type; false (the types that have it are loaded) when the
    // database is not loaded or a type has no data for the corner.
    bool load_timing_corner(DEV_DEVICE_ENUM device, DEV_SPEED_ENUM speed, DEV_VOLTAGE_ENUM voltage, int temperature,
                            DEV_GRADE_REVISION_ENUM grade_revision, std::vector<TINFO_NETLIST_ENUM> types);
    // A new netlist of a loaded type (owned by the manager), or null.  It takes the calling
    // thread's next reserved id when it has one left, else the next id of the manager.
    BCM_TIMING_NETLIST* generate_netlist(TINFO_NETLIST_ENUM type, bool keep_debug);
    // Takes the next `count` ids of the manager for the calling thread's next `count` netlists
    // of it (replacing the ids it still held, which then stay unused).  0 gives back nothing and
    // only drops what the thread held.
    void reserve_netlist_ids(std::size_t count);
    // Writes every generated netlist as text to `path` (whole, through a temporary file beside
    // it); false when the file could not be written.
    bool dump_netlists(const std::string& path) const;

    struct IMPL;

private:
    std::unique_ptr<IMPL> m_impl;
};
