// Delay and power record tables and their grids.
#include "tis_delay_map.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "cdb_port_types.h"
#include "cfg.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"

namespace
{
// Keeps timing delays and power figures in hash tables, which sit in two grids indexed by physical
// port number and adder. An insert range-checks its arguments, creates the table of that cell on
// first use and stores the record under a TIS_DELAY_KEY built from id, port and literal index; a
// read from a cell that has no table reports a miss and creates nothing. The delay grid has one
// more table, keyed by re_id alone, and the power grid stores its records in column 0. The grids
// own their tables through raw pointers until clear(), which their destructors also call. Records
// do not hold their key, so the tables pass it in when dumping.
constexpr float ILLEGAL_POWER_FLOAT = static_cast<float>(DTM_ILLEGAL_FLOAT);

// Widens a stored power field; the unset marker reads back as the exact double marker.
double widen_power(float value)
{
    // The marker was narrowed to float when stored, and widening that float need not give back the
    // same double. Mapping it explicitly keeps a caller's comparison with DTM_ILLEGAL_FLOAT
    // working.
    return value == ILLEGAL_POWER_FLOAT ? DTM_ILLEGAL_FLOAT : static_cast<double>(value);
}

// Prints the delay scaled by 1e12 with three decimals, so 2.5e-10 comes out as 250.000. The unset
// marker is tested before scaling, since the multiplied value would no longer match it.
void write_delay_value(std::ostream& out, float value)
{
    if (value == DTM_ILLEGAL_FLOAT_DELAY)
    {
        out << "ILL";
        return;
    }
    // The product is taken in float, so the largest finite result has 39 digits before the point
    // and fits the buffer.
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(value * 1e12f));
    out << text;
}

// " Input_port: <name>" or " Output_port: <name>"; a number outside the name tables is shown by
// its number.
void write_port_name(std::ostream& out, unsigned port)
{
    if (port <= static_cast<unsigned>(DB_MAX_INPUT_PORT_TYPE))
    {
        out << " Input_port: " << DB_INPUT_PORT_TYPE_STRING[port];
        return;
    }
    // For a port below the offset this unsigned subtraction wraps to a large number. That is
    // harmless because the test below checks port against the offset before output is used as an
    // index; the fallback text subtracts in signed 64 bits, so such a port shows as a negative
    // number.
    const unsigned output = port - TIS_OUTPUT_PORT_KEY_OFFSET;
    out << " Output_port: ";
    if (port >= TIS_OUTPUT_PORT_KEY_OFFSET && output < static_cast<unsigned>(DB_OUTPUT_PORT_TYPE_COUNT))
        out << DB_OUTPUT_PORT_TYPE_STRING[output];
    else
        out << "DB_OUTPUT_PORT_TYPE(" << static_cast<long long>(port) - TIS_OUTPUT_PORT_KEY_OFFSET << ")";
}

// The physical port and adder are the table's position in its grid. They are not part of the key,
// so the caller has to supply them.
void write_port_part(std::ostream& out, const TIS_DELAY_KEY& key, int physical_port, int adder)
{
    write_port_name(out, key.get_param_port());
    out << " Physical port number: " << physical_port << " literal_index: " << key.get_param_literal_idx()
        << " adder: " << adder;
}

// Bucket count for n records: the next prime of (5n + 3) / 4, in 64 bits and capped to what
// the container takes.
int bucket_count_for(std::uint64_t n)
{
    // This is 1.25 n rounded up: n = 3 gives 18 / 4 = 4, and n = 100 gives 503 / 4 = 125. The
    // 64-bit type matters, as 5 * n would overflow 32 bits for large requests.
    const std::uint64_t wanted = (5 * n + 3) / 4;
    const std::uint64_t cap = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    return qtl_hash_lite_get_next_prime(static_cast<int>(std::min(wanted, cap)));
}

// Rehashes only when the map's threshold is below n, so a smaller or repeated request leaves the
// buckets alone. The comparison is done in 64 bits because a grid request can exceed the unsigned
// range.
template <class MAP>
void presize(MAP& map, std::uint64_t n)
{
    if (static_cast<std::uint64_t>(map.get_threshold()) < n)
        map.rehash(bucket_count_for(n));
}

// n x 1.2, truncated, as the grids ask their tables.
std::uint64_t grid_request(unsigned n)
{
    // With n = 7 the product 8.4 becomes 8. For n = 100 the request is 120, which bucket_count_for
    // turns into 603 / 4 = 150 before looking for a prime, so a grid ends up with about 1.5
    // buckets per expected entry.
    return static_cast<std::uint64_t>(static_cast<double>(n) * 1.2);
}

// The port-number bound of the delay records (DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1).
void check_port_on_insert(unsigned port)
{
    if (port > TIS_MAX_PORT_KEY)
        TIS_INTERNAL_ERROR("port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE +1");
}

// Applies the same bound as the insert check; only the spacing in the message differs, which tells
// the read path from the insert path in a report.
void check_port_on_read(unsigned port)
{
    if (port > TIS_MAX_PORT_KEY)
        TIS_INTERNAL_ERROR("port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1");
}

// Guards the first index of both grids, so it has to run before a cell is touched.
void check_physical_port(unsigned port_number)
{
    TIS_ASSERT(port_number<TIS_MAX_PHYSICAL_PORT);
}

bool power_dump_enabled()
{
    // The function-local static is set on the first call and kept for the rest of the process, so
    // a later change of the setting has no effect on the power dumps.
    static const bool enabled = cfg_is_on_once("tis_dump_power_info", false);
    return enabled;
}
}  // namespace

// --- Records ---------------------------------------------------------------------------------

TIS_KEY_TO_DELAY_MAP_NODE::TIS_KEY_TO_DELAY_MAP_NODE(const TIS_DELAY_KEY&, const TIS_DELAY_WRAPPER& delays)
{
    // The key argument is ignored, because the map holds the key beside the record.
    set_delays(delays);
}

void TIS_KEY_TO_DELAY_MAP_NODE::set_delays(const TIS_DELAY_WRAPPER& delays)
{
    m_rise_delay = delays.m_rise_delay;
    m_fall_delay = delays.m_fall_delay;
    m_min_rise_delay = delays.m_min_rise_delay;
    m_min_fall_delay = delays.m_min_fall_delay;
    m_delay_modification_factor = delays.m_delay_modification_factor;
}

TIS_DELAY_WRAPPER TIS_KEY_TO_DELAY_MAP_NODE::get_delays() const
{
    // The values are passed by position, so their order must follow the fields of
    // TIS_DELAY_WRAPPER.
    return TIS_DELAY_WRAPPER{m_rise_delay, m_fall_delay, m_min_rise_delay, m_min_fall_delay,
                             m_delay_modification_factor};
}

// Writes one line per record, leaving out the delay modification factor. The port part is skipped
// when the key carries the no-port or no-literal marker, since there would be no port name to
// show.
void TIS_KEY_TO_DELAY_MAP_NODE::dump_node(std::ostream& out, int physical_port, int adder,
                                          const TIS_DELAY_KEY& key) const
{
    out << "ID: " << key.get_param_gid();
    if (key.get_param_port() != TIS_NO_PORT && key.get_param_literal_idx() != TIS_NO_LITERAL)
        write_port_part(out, key, physical_port, adder);
    out << " RISE: ";
    write_delay_value(out, m_rise_delay);
    out << " FALL: ";
    write_delay_value(out, m_fall_delay);
    out << " MIN_RISE: ";
    write_delay_value(out, m_min_rise_delay);
    out << " MIN_FALL: ";
    write_delay_value(out, m_min_fall_delay);
    out << "\n";
}

TIS_KEY_TO_POWER_INFO_MAP_4_NODE::TIS_KEY_TO_POWER_INFO_MAP_4_NODE(const TIS_DELAY_KEY&,
                                                                   const TIS_POWER_INFO_WRAPPER& info)
{
    set_power_info(info);
}

// Narrows the doubles to float, so a value read back has float precision only. DTM_ILLEGAL_FLOAT
// narrows to ILLEGAL_POWER_FLOAT, which widen_power recognises on the way out.
void TIS_KEY_TO_POWER_INFO_MAP_4_NODE::set_power_info(const TIS_POWER_INFO_WRAPPER& info)
{
    m_rise_slope = static_cast<float>(info.m_rise_slope);
    m_fall_slope = static_cast<float>(info.m_fall_slope);
    m_output_cap = static_cast<float>(info.m_output_cap);
}

TIS_POWER_INFO_WRAPPER TIS_KEY_TO_POWER_INFO_MAP_4_NODE::get_power_info() const
{
    return TIS_POWER_INFO_WRAPPER{widen_power(m_rise_slope), widen_power(m_fall_slope), widen_power(m_output_cap)};
}

// Prints the stored floats as they are, so an unset field appears as the marker's number and not
// as ILL, unlike the delay dump.
void TIS_KEY_TO_POWER_INFO_MAP_4_NODE::dump_node(std::ostream& out, int physical_port, int adder,
                                                 const TIS_DELAY_KEY& key) const
{
    out << "ID: " << key.get_param_gid();
    write_port_part(out, key, physical_port, adder);
    out << " Rise slope: " << m_rise_slope << " Fall slope: " << m_fall_slope << " Output cap: " << m_output_cap
        << "\n";
}

// --- Tables ----------------------------------------------------------------------------------

bool TIS_KEY_TO_DELAY_MAP::insert(const TIS_DELAY_KEY& key, const TIS_DELAY_WRAPPER& delays)
{
    // Returns true when the key was already present, in which case the old record is overwritten,
    // and false when a new one is added. The separate lookup is what tells the two cases apart.
    if (TIS_KEY_TO_DELAY_MAP_NODE* node = m_map.find(key))
    {
        node->set_delays(delays);
        return true;
    }
    m_map.find_or_insert(key).set_delays(delays);
    return false;
}

// On a miss the output argument is left as the caller passed it.
bool TIS_KEY_TO_DELAY_MAP::find(const TIS_DELAY_KEY& key, TIS_DELAY_WRAPPER& delays) const
{
    const TIS_KEY_TO_DELAY_MAP_NODE* node = m_map.find(key);
    if (node == nullptr)
        return false;
    delays = node->get_delays();
    return true;
}

// Takes n as given, without the 1.2 factor that the grid's set_expected_num_entries applies.
void TIS_KEY_TO_DELAY_MAP::resize(unsigned n)
{
    presize(m_map, n);
}

void TIS_KEY_TO_DELAY_MAP::erase()
{
    // Assigning a default-constructed map drops the records in one step; the table object itself
    // stays, so grid pointers to it remain valid.
    m_map = MAP();
}

// Lines come out in the map's own iteration order; use the sorted variant where output has to be
// comparable between runs.
void TIS_KEY_TO_DELAY_MAP::dump_nodes(std::ostream& out, int physical_port, int adder) const
{
    m_map.for_each([&](const TIS_DELAY_KEY& key, const TIS_KEY_TO_DELAY_MAP_NODE& node) {
        node.dump_node(out, physical_port, adder, key);
    });
}

void TIS_KEY_TO_DELAY_MAP::dump_nodes_sorted(std::ostream& out, int physical_port, int adder) const
{
    // Keys are copied but records are only pointed to, which is sound because the map is not
    // changed before the loop below has printed them.
    std::vector<std::pair<TIS_DELAY_KEY, const TIS_KEY_TO_DELAY_MAP_NODE*>> entries;
    entries.reserve(m_map.size());
    m_map.for_each([&entries](const TIS_DELAY_KEY& key, const TIS_KEY_TO_DELAY_MAP_NODE& node) {
        entries.emplace_back(key, &node);
    });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.get_key() < b.first.get_key(); });
    for (const auto& [key, node] : entries)
        node->dump_node(out, physical_port, adder, key);
}

// Sets just the delay fields of the payload. The power table's counterpart sets just the slope and
// capacitance fields, so one payload can be filled by both.
void TIS_KEY_TO_DELAY_MAP::get_re_info(const TIS_KEY_TO_DELAY_MAP_NODE& node, TIS_RE_INFO_PAYLOAD& payload) const
{
    payload.m_rise_delay = node.m_rise_delay;
    payload.m_fall_delay = node.m_fall_delay;
    payload.m_min_rise_delay = node.m_min_rise_delay;
    payload.m_min_fall_delay = node.m_min_fall_delay;
    payload.m_delay_modification_factor = node.m_delay_modification_factor;
}

// Copies the whole record and leaves the table untouched; both records are supplied by the caller.
void TIS_KEY_TO_DELAY_MAP::set_re_info(const TIS_KEY_TO_DELAY_MAP_NODE& from, TIS_KEY_TO_DELAY_MAP_NODE& to) const
{
    to = from;
}

// Same result convention as the delay table: true means an existing record was replaced, false
// means a new one was added.
bool TIS_KEY_TO_POWER_INFO_MAP_4::insert(const TIS_DELAY_KEY& key, const TIS_POWER_INFO_WRAPPER& info)
{
    if (TIS_KEY_TO_POWER_INFO_MAP_4_NODE* node = m_map.find(key))
    {
        node->set_power_info(info);
        return true;
    }
    m_map.find_or_insert(key).set_power_info(info);
    return false;
}

bool TIS_KEY_TO_POWER_INFO_MAP_4::find(const TIS_DELAY_KEY& key, TIS_POWER_INFO_WRAPPER& info) const
{
    const TIS_KEY_TO_POWER_INFO_MAP_4_NODE* node = m_map.find(key);
    if (node == nullptr)
        return false;
    info = node->get_power_info();
    return true;
}

void TIS_KEY_TO_POWER_INFO_MAP_4::resize(unsigned n)
{
    presize(m_map, n);
}

void TIS_KEY_TO_POWER_INFO_MAP_4::erase()
{
    m_map = MAP();
}

void TIS_KEY_TO_POWER_INFO_MAP_4::dump_nodes(std::ostream& out, int physical_port, int adder) const
{
    // The key comes from the map here, as the record has no copy of it to print.
    m_map.for_each([&](const TIS_DELAY_KEY& key, const TIS_KEY_TO_POWER_INFO_MAP_4_NODE& node) {
        node.dump_node(out, physical_port, adder, key);
    });
}

void TIS_KEY_TO_POWER_INFO_MAP_4::dump_nodes_sorted(std::ostream& out, int physical_port, int adder) const
{
    std::vector<std::pair<TIS_DELAY_KEY, const TIS_KEY_TO_POWER_INFO_MAP_4_NODE*>> entries;
    entries.reserve(m_map.size());
    m_map.for_each([&entries](const TIS_DELAY_KEY& key, const TIS_KEY_TO_POWER_INFO_MAP_4_NODE& node) {
        entries.emplace_back(key, &node);
    });
    // Orders by the packed key value from get_key(), the same order the delay table uses, so both
    // sorted dumps list matching keys alike.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.get_key() < b.first.get_key(); });
    for (const auto& [key, node] : entries)
        node->dump_node(out, physical_port, adder, key);
}

void TIS_KEY_TO_POWER_INFO_MAP_4::get_re_info(const TIS_KEY_TO_POWER_INFO_MAP_4_NODE& node,
                                              TIS_RE_INFO_PAYLOAD& payload) const
{
    // Going through get_power_info restores the exact double marker for unset fields; copying the
    // float members directly would lose it.
    const TIS_POWER_INFO_WRAPPER info = node.get_power_info();
    payload.m_rise_slope = info.m_rise_slope;
    payload.m_fall_slope = info.m_fall_slope;
    payload.m_output_cap = info.m_output_cap;
}

void TIS_KEY_TO_POWER_INFO_MAP_4::set_re_info(const TIS_KEY_TO_POWER_INFO_MAP_4_NODE& from,
                                              TIS_KEY_TO_POWER_INFO_MAP_4_NODE& to) const
{
    to = from;
}

// --- Delay grid ------------------------------------------------------------------------------

TIS_DELAY_MAP::TIS_DELAY_MAP() : m_delay_map_4{}, m_delay_map_re_id(nullptr) {}

TIS_DELAY_MAP::~TIS_DELAY_MAP()
{
    clear();
}

// Allocates the cell's table on first request and returns the same pointer afterwards. The grid
// keeps ownership, so callers must not delete it, and the pointer is dead after clear(). Both
// indices are checked before the cell is read.
TIS_KEY_TO_DELAY_MAP* TIS_DELAY_MAP::get_or_create(unsigned short port_number, unsigned adder)
{
    check_physical_port(port_number);
    TIS_ASSERT(adder<TIS_MAX_DELAY);
    if (m_delay_map_4[port_number][adder] == nullptr)
        m_delay_map_4[port_number][adder] = new TIS_KEY_TO_DELAY_MAP();
    TIS_ASSERT(m_delay_map_4[port_number][adder]);
    return m_delay_map_4[port_number][adder];
}

// Returns null for a cell that has not been used, so reads never allocate and callers must test
// the result.
const TIS_KEY_TO_DELAY_MAP* TIS_DELAY_MAP::get_table(unsigned short port_number, unsigned adder) const
{
    check_physical_port(port_number);
    TIS_ASSERT(adder<TIS_MAX_DELAY);
    return m_delay_map_4[port_number][adder];
}

// The port number and adder pick the table, while gid, port and literal index form the key inside
// it. The same key can therefore exist once per cell, for example with one delay under adder 0 and
// another under adder 1.
bool TIS_DELAY_MAP::insert_delay_by_gid(unsigned gid, unsigned port, unsigned short port_number,
                                        unsigned short literal_idx, unsigned adder, const TIS_DELAY_WRAPPER& delays)
{
    check_port_on_insert(port);
    TIS_ASSERT(adder<TIS_MAX_DELAY);
    return get_or_create(port_number, adder)->insert(TIS_DELAY_KEY(gid, port, literal_idx), delays);
}

bool TIS_DELAY_MAP::get_delay_by_gid(unsigned gid, unsigned port, unsigned short port_number,
                                     unsigned short literal_idx, unsigned adder, TIS_DELAY_WRAPPER& delays) const
{
    check_port_on_read(port);
    TIS_ASSERT(adder<TIS_MAX_DELAY);
    const TIS_KEY_TO_DELAY_MAP* table = get_table(port_number, adder);
    return table != nullptr && table->find(TIS_DELAY_KEY(gid, port, literal_idx), delays);
}

// Transition times go to column 0 of the grid. In the same TIS_DELAY_MAP they share records with
// delays inserted under adder 0: equal gid, port, port number and literal index mean that the
// later insert replaces the earlier one.
bool TIS_DELAY_MAP::insert_transition_time_by_gid(unsigned gid, unsigned port, unsigned short port_number,
                                                  unsigned short literal_idx, const TIS_DELAY_WRAPPER& delays)
{
    check_port_on_insert(port);
    return get_or_create(port_number, 0)->insert(TIS_DELAY_KEY(gid, port, literal_idx), delays);
}

bool TIS_DELAY_MAP::get_transition_time_by_gid(unsigned gid, unsigned port, unsigned short port_number,
                                               unsigned short literal_idx, TIS_DELAY_WRAPPER& delays) const
{
    check_port_on_read(port);
    const TIS_KEY_TO_DELAY_MAP* table = get_table(port_number, 0);
    return table != nullptr && table->find(TIS_DELAY_KEY(gid, port, literal_idx), delays);
}

// These records live outside the grid, in a table created on the first insert, so they cannot
// collide with keys stored by gid.
bool TIS_DELAY_MAP::insert_delay_by_re_id(unsigned re_id, const TIS_DELAY_WRAPPER& delays)
{
    if (m_delay_map_re_id == nullptr)
        m_delay_map_re_id = new TIS_KEY_TO_DELAY_MAP();
    TIS_ASSERT(m_delay_map_re_id);
    return m_delay_map_re_id->insert(TIS_DELAY_KEY(re_id), delays);
}

bool TIS_DELAY_MAP::get_delay_by_re_id(unsigned re_id, TIS_DELAY_WRAPPER& delays) const
{
    // The tests run left to right: a missing table or an empty one answers false without a lookup,
    // and the pointer is checked before it is used.
    return m_delay_map_re_id != nullptr && m_delay_map_re_id->get_num_of_nodes() != 0 &&
           m_delay_map_re_id->find(TIS_DELAY_KEY(re_id), delays);
}

// Creates the cell's table even if nothing is inserted later. Call it before filling the cell to
// avoid rehashing on the way; with n = 0 the request is 0 and the buckets stay as they are.
void TIS_DELAY_MAP::set_expected_num_entries(unsigned short port_number, unsigned adder, unsigned n)
{
    TIS_KEY_TO_DELAY_MAP* table = get_or_create(port_number, adder);
    presize(table->m_map, grid_request(n));
}

void TIS_DELAY_MAP::clear()
{
    for (auto& row : m_delay_map_4)
    {
        // The reference to the pointer is needed so that the cell itself is reset, not a copy.
        // With cells back at null, clear() can run again, as it does from the destructor, and the
        // next insert creates fresh tables.
        for (TIS_KEY_TO_DELAY_MAP*& table : row)
        {
            delete table;
            table = nullptr;
        }
    }
    delete m_delay_map_re_id;
    m_delay_map_re_id = nullptr;
}

unsigned TIS_DELAY_MAP::get_num_of_nodes() const
{
    unsigned count = 0;
    for (const auto& row : m_delay_map_4)
        for (const TIS_KEY_TO_DELAY_MAP* table : row)
            if (table != nullptr)
                count += table->get_num_of_nodes();
    // Records stored by re_id count towards the total as well, so the sum is more than the grid's
    // own content once such records exist.
    if (m_delay_map_re_id != nullptr)
        count += m_delay_map_re_id->get_num_of_nodes();
    return count;
}

void TIS_DELAY_MAP::dump_nodes(std::ostream& out) const
{
    for (unsigned port = 0; port < TIS_MAX_PHYSICAL_PORT; ++port)
        for (unsigned adder = 0; adder < TIS_MAX_DELAY; ++adder)
            if (m_delay_map_4[port][adder] != nullptr)
                m_delay_map_4[port][adder]->dump_nodes(out, static_cast<int>(port), static_cast<int>(adder));
    // This table has no grid position, so -1 is passed for both the physical port and the adder.
    if (m_delay_map_re_id != nullptr)
        m_delay_map_re_id->dump_nodes(out, -1, -1);
}

// Sorting is done within each table only. The overall order is physical port, then adder, then
// key, with the re_id records last.
void TIS_DELAY_MAP::dump_nodes_sorted(std::ostream& out) const
{
    for (unsigned port = 0; port < TIS_MAX_PHYSICAL_PORT; ++port)
        for (unsigned adder = 0; adder < TIS_MAX_DELAY; ++adder)
            if (m_delay_map_4[port][adder] != nullptr)
                m_delay_map_4[port][adder]->dump_nodes_sorted(out, static_cast<int>(port), static_cast<int>(adder));
    if (m_delay_map_re_id != nullptr)
        m_delay_map_re_id->dump_nodes_sorted(out, -1, -1);
}

// --- Power grid ------------------------------------------------------------------------------

TIS_KEY_TO_POWER_INFO_MAP::TIS_KEY_TO_POWER_INFO_MAP() : m_power_info_map_4{} {}

TIS_KEY_TO_POWER_INFO_MAP::~TIS_KEY_TO_POWER_INFO_MAP()
{
    clear();
}

bool TIS_KEY_TO_POWER_INFO_MAP::insert_power_info(unsigned gid, unsigned port, unsigned short port_number,
                                                  unsigned short literal_idx, const TIS_POWER_INFO_WRAPPER& info)
{
    // Ports below the input maximum need no device lookup. From there on the permitted range
    // depends on the device family: 32 and 33 accept ports up to DB_MAX_OUTPUT_PORT_TYPE, while
    // other families accept only DB_MAX_INPUT_PORT_TYPE itself. Without a current device or its
    // basic info, family is -1 and the input bound applies.
    if (port >= static_cast<unsigned>(DB_MAX_INPUT_PORT_TYPE))
    {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const int family = device != nullptr && device->get_basic_info() != nullptr
                               ? static_cast<int>(device->get_basic_info()->get_family_enum())
                               : -1;
        if (family == 32 || family == 33)
        {
            TIS_ASSERT(port <= DB_MAX_OUTPUT_PORT_TYPE);
        }
        else
        {
            TIS_ASSERT(port <= DB_MAX_INPUT_PORT_TYPE);
        }
    }
    check_physical_port(port_number);
    // Binding a reference to the cell makes the allocation below land in the grid. Power records
    // have no adder, so column 0 is used throughout.
    TIS_KEY_TO_POWER_INFO_MAP_4*& table = m_power_info_map_4[port_number][0];
    if (table == nullptr)
        table = new TIS_KEY_TO_POWER_INFO_MAP_4();
    TIS_ASSERT(m_power_info_map_4[port_number][0]);
    return table->insert(TIS_DELAY_KEY(gid, port, literal_idx), info);
}

bool TIS_KEY_TO_POWER_INFO_MAP::get_power_info(unsigned gid, unsigned port, unsigned short port_number,
                                               unsigned short literal_idx, TIS_POWER_INFO_WRAPPER& info) const
{
    // Accepts a port up to the larger of the two maxima and does not consult the device family, so
    // this check is wider than the one on insert.
    TIS_ASSERT(port <= DB_MAX_INPUT_PORT_TYPE || port <= DB_MAX_OUTPUT_PORT_TYPE);
    check_physical_port(port_number);
    const TIS_KEY_TO_POWER_INFO_MAP_4* table = m_power_info_map_4[port_number][0];
    return table != nullptr && table->find(TIS_DELAY_KEY(gid, port, literal_idx), info);
}

// Creates the table if needed and sizes it ahead of the inserts, using the same 1.2 factor as the
// delay grid.
void TIS_KEY_TO_POWER_INFO_MAP::set_expected_num_entries(unsigned short port_number, unsigned n)
{
    check_physical_port(port_number);
    TIS_KEY_TO_POWER_INFO_MAP_4*& table = m_power_info_map_4[port_number][0];
    if (table == nullptr)
        table = new TIS_KEY_TO_POWER_INFO_MAP_4();
    TIS_ASSERT(m_power_info_map_4[port_number][0]);
    presize(table->m_map, grid_request(n));
}

// Walks all columns although records are put in column 0; deleting the null pointers in the others
// does nothing.
void TIS_KEY_TO_POWER_INFO_MAP::clear()
{
    for (auto& row : m_power_info_map_4)
    {
        for (TIS_KEY_TO_POWER_INFO_MAP_4*& table : row)
        {
            delete table;
            table = nullptr;
        }
    }
}

void TIS_KEY_TO_POWER_INFO_MAP::dump_nodes(std::ostream& out) const
{
    // Power dumps are opt-in: with tis_dump_power_info off, which is the default passed to the
    // lookup, nothing is written to the stream. The delay grid's dumps have no such switch.
    if (!power_dump_enabled())
        return;
    for (unsigned row = 0; row < TIS_MAX_PHYSICAL_PORT; ++row)
        for (unsigned column = 0; column < TIS_MAX_DELAY; ++column)
            if (m_power_info_map_4[row][column] != nullptr)
                m_power_info_map_4[row][column]->dump_nodes(out, static_cast<int>(row), static_cast<int>(column));
}

// Obeys the same switch as dump_nodes. The column is printed as the adder, so power records show
// adder 0.
void TIS_KEY_TO_POWER_INFO_MAP::dump_nodes_sorted(std::ostream& out) const
{
    if (!power_dump_enabled())
        return;
    for (unsigned row = 0; row < TIS_MAX_PHYSICAL_PORT; ++row)
        for (unsigned column = 0; column < TIS_MAX_DELAY; ++column)
            if (m_power_info_map_4[row][column] != nullptr)
                m_power_info_map_4[row][column]->dump_nodes_sorted(out, static_cast<int>(row),
                                                                   static_cast<int>(column));
}
