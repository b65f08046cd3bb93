// The base annotator of one hard block and the edge-delay arithmetic.
#include "tis_physical_timing_annotator.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "cdb_port_types.h"
#include "cfg.h"
#include "dstr_translator_enums_auto.h"
#include "dtm.h"
#include "gen.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_manager_impl.h"
#include "astr_names.h"
#include "tis_msg.h"
#include "tis_physical_timing_api.h"

namespace
{
// The bound port_key puts on a port id before it narrows the id to std::int16_t. The check there
// refuses the bound itself too, so 32766 is the largest id that passes.
constexpr int MAX_SHORT_VALUE = 32767;
// The group argument of the port map queries picks the kind of logical port that a physical port
// is mapped to: atom ports with this value, routing elements with the next one.
constexpr int PHYSICAL_ATOM_GROUP = 0;
constexpr int PHYSICAL_RE_GROUP = 1;
// Delays are held in seconds; multiplying by this gives picoseconds for the traces, so 2.5e-10 is
// shown as 250.0.
constexpr float PICOSECONDS = 1e12f;

// A missing delay is marked by one exact value, hence the plain comparison. The marker has to be
// copied unchanged: once it has been added to, scaled or divided it no longer compares equal and
// passes for a real delay. That is why the arithmetic below tests each operand before it uses it.
bool is_legal(float value)
{
    return value != DTM_ILLEGAL_FLOAT_DELAY;
}

// The eight values as "{min_rr=...}...{max_ff=...}" in seconds.
std::string edge_delays_text(const TAPI_TIMING_EDGE_DELAYS& d)
{
    // The slots run rr, rf, fr, ff for the minimum and then the same four for the maximum, so v[4]
    // is max_rr. In each name the first letter is the edge at the arc's start and the second the
    // edge at its end. The index arithmetic in this code relies on that order.
    const float* v = d.m_delays;
    return tis_format("{min_rr=%0.3e}{min_rf=%0.3e}{min_fr=%0.3e}{min_ff=%0.3e}{max_rr=%0.3e}{max_rf=%0.3e}{max_fr=%0.3e}"
                  "{max_ff=%0.3e}",
                  double(v[0]), double(v[1]), double(v[2]), double(v[3]), double(v[4]), double(v[5]), double(v[6]),
                  double(v[7]));
}

// The logical port key of an atom port; a port id that does not fit 16 bits is a broken map.
TIS_LOGICAL_ATOM_PORT_KEY port_key(unsigned atom_id, const DB_PORT_ID& port)
{
    // Folds the port enum and the port type into one number, with room for three types per enum:
    // enum 5 with type 1 gives 16, and type 2 gives 17. The largest pair that passes the check is
    // enum 10922 with type 0, which gives 32766. Input arcs are filed and looked up by this key,
    // so both sides have to build it here.
    const int port_id = port.m_port_enum * 3 + port.m_port_type;
    if (port_id >= MAX_SHORT_VALUE)
        TIS_INTERNAL_ERROR("port_id < MAX_SHORT_VALUE");
    TIS_LOGICAL_ATOM_PORT_KEY key;
    key.m_atom_id = atom_id;
    key.m_port_id = static_cast<std::int16_t>(port_id);
    // The index stays a field of its own, so two bits of one bus port get different keys although
    // their port id is the same.
    key.m_port_index = port.m_index;
    return key;
}

// The block's atoms by id, in a table that each thread keeps from one block to the next: once
// the thread has annotated a block as large, a block costs no allocation for it.
struct ATOM_LOOKUP_SCRATCH
{
    TIS_ATOM_LOOKUP m_table;
    // Set while an ATOM_LOOKUP_USE holds the table. A second use on the same thread sees it and
    // builds its own table, so it can't mix its atoms into the first one's or erase them.
    bool m_in_use = false;
};
thread_local ATOM_LOOKUP_SCRATCH t_atom_lookup_scratch;

// The thread's table filled with the block's atoms for the life of this object (a fresh one of
// its own where the thread's is in use, as by a block annotated inside another's hooks); then
// emptied by erasing the atoms' ids, their entries kept on the table's free list.  A table that
// grew past KEPT_ATOMS entries, or that the erasing did not empty, is given back whole.  Only
// lookups read the table, never its order.
class ATOM_LOOKUP_USE
{
public:
    // Keeps a reference to the atoms, not a copy, because the destructor walks the same list to
    // erase the ids. The content has to outlive this object and keep its atoms until then.
    explicit ATOM_LOOKUP_USE(const U2B_ATOM_CONTENT& atoms)
        : m_scratch(t_atom_lookup_scratch.m_in_use ? nullptr : &t_atom_lookup_scratch), m_atoms(atoms)
    {
        // Claims the thread's table before anything is put into it. With no scratch to claim,
        // m_own is filled instead, and get() picks between the two by the same null test.
        if (m_scratch != nullptr)
            m_scratch->m_in_use = true;
        else
            m_own.emplace();
        TIS_ATOM_LOOKUP& table = get();
        for (const CDB_ATOM_NODE* atom : atoms)
            table.find_or_insert(static_cast<unsigned>(atom->get_id())) = atom;
    }
    ~ATOM_LOOKUP_USE()
    {
        // A table in m_own goes away with this object, so there is nothing to empty and no flag to
        // clear. The flag belongs to the outer use, which is still running.
        if (m_scratch == nullptr)
            return;
        TIS_ATOM_LOOKUP& table = m_scratch->m_table;
        // Up to 512 entries are erased one by one. With 513 the loop is skipped, the size stays
        // above zero, and the test below replaces the table, so one huge block doesn't leave its
        // memory with the thread for good.
        if (table.size() <= KEPT_ATOMS)
            for (const CDB_ATOM_NODE* atom : m_atoms)
                table.erase(static_cast<unsigned>(atom->get_id()));
        // Also catches entries that the erasing left behind, for instance when an atom's id is no
        // longer the one it was filed under. The next block has to start from an empty table, or
        // it would find atoms of this one.
        if (table.size() != 0)
            table = TIS_ATOM_LOOKUP();
        // Cleared last, when the table is empty again and ready for the next use.
        m_scratch->m_in_use = false;
    }
    // A copy would clear the in-use flag and erase the atoms a second time while the first object
    // still works with the table.
    ATOM_LOOKUP_USE(const ATOM_LOOKUP_USE&) = delete;
    ATOM_LOOKUP_USE& operator=(const ATOM_LOOKUP_USE&) = delete;

    // Outside code reaches this overload through a const object. On a non-const one, overload
    // resolution would choose the private overload below and the call would not compile, so
    // callers declare the object const.
    const TIS_ATOM_LOOKUP& get() const { return m_scratch != nullptr ? m_scratch->m_table : *m_own; }

private:
    static constexpr std::uint32_t KEPT_ATOMS = 512;
    TIS_ATOM_LOOKUP& get() { return m_scratch != nullptr ? m_scratch->m_table : *m_own; }

    ATOM_LOOKUP_SCRATCH* m_scratch;
    const U2B_ATOM_CONTENT& m_atoms;
    std::optional<TIS_ATOM_LOOKUP> m_own;
};

// The vectors of one create_cell_arcs call, kept by each thread for its next call.
struct CELL_ARC_SCRATCH
{
    // The arcs as the netlist gave them. The input, point-to-point and routing-element entries
    // below hold pointers into this vector, so it must not grow, shrink or be reordered once the
    // mapping has begun. m_unmapped holds copies instead.
    std::vector<BCM_TIMING_ARC> m_arcs;
    std::vector<TIS_INPUT_ARC> m_input_arcs;
    std::vector<TIS_P2P_ARC> m_p2p_arcs;
    std::vector<TIS_RE_ARC> m_re_arcs;
    std::vector<BCM_TIMING_ARC> m_unmapped;
    bool m_in_use = false;
};
thread_local CELL_ARC_SCRATCH t_cell_arc_scratch;

// Marks the scratch in use for its life and leaves it empty.
class CELL_ARC_SCRATCH_USE
{
public:
    // Expects a scratch that nobody else is using; the caller makes that choice, as
    // create_cell_arcs does. Emptying at the start as well as at the end means that a call never
    // begins with arcs of an earlier one.
    explicit CELL_ARC_SCRATCH_USE(CELL_ARC_SCRATCH& scratch) : m_scratch(scratch)
    {
        m_scratch.m_in_use = true;
        empty();
    }
    ~CELL_ARC_SCRATCH_USE()
    {
        // Drops the entries that point into m_arcs together with the arcs themselves, before the
        // flag lets another call take the scratch.
        empty();
        m_scratch.m_in_use = false;
    }
    CELL_ARC_SCRATCH_USE(const CELL_ARC_SCRATCH_USE&) = delete;
    CELL_ARC_SCRATCH_USE& operator=(const CELL_ARC_SCRATCH_USE&) = delete;

private:
    void empty()
    {
        // clear() destroys the elements but leaves the vectors their storage, which is what spares
        // the next call the allocations.
        m_scratch.m_arcs.clear();
        m_scratch.m_input_arcs.clear();
        m_scratch.m_p2p_arcs.clear();
        m_scratch.m_re_arcs.clear();
        m_scratch.m_unmapped.clear();
    }
    CELL_ARC_SCRATCH& m_scratch;
};

// The settings and the port map of one annotate_block_netlist call, kept by each thread for its
// next call (emptied before each use).
struct BLOCK_SCRATCH
{
    std::vector<int> m_setting_ids;
    B2T_PORT_MAP_DATA m_port_map;
    bool m_in_use = false;
};
thread_local BLOCK_SCRATCH t_block_scratch;

// The thread's block scratch for the life of this object, emptied; a fresh one of its own where
// the thread's is in use (a block annotated inside another's hooks).
class BLOCK_SCRATCH_USE
{
public:
    // Emptying is done here and not in the destructor, so the last block's settings and port map
    // stay in the thread's scratch until the next block begins. Whoever reads the scratch has to
    // go through this class to get it empty.
    BLOCK_SCRATCH_USE() : m_scratch(t_block_scratch.m_in_use ? nullptr : &t_block_scratch)
    {
        if (m_scratch == nullptr)
        {
            // A newly made scratch is already empty, so the clearing below is needed for the
            // thread's own scratch only.
            m_own.emplace();
            return;
        }
        m_scratch->m_in_use = true;
        m_scratch->m_setting_ids.clear();
        m_scratch->m_port_map.clear();
    }
    ~BLOCK_SCRATCH_USE()
    {
        // With m_own in use the thread's flag belongs to the outer block and has to stay set.
        if (m_scratch != nullptr)
            m_scratch->m_in_use = false;
    }
    BLOCK_SCRATCH_USE(const BLOCK_SCRATCH_USE&) = delete;
    BLOCK_SCRATCH_USE& operator=(const BLOCK_SCRATCH_USE&) = delete;

    BLOCK_SCRATCH& get() { return m_scratch != nullptr ? *m_scratch : *m_own; }

private:
    BLOCK_SCRATCH* m_scratch;
    std::optional<BLOCK_SCRATCH> m_own;
};

// Once-read switch of the extra-delay traces; each user keeps its own copy.
bool dump_additional_ip_delays_switch()
{
    return cfg_is_on("tis_dump_additional_ip_delays", false);
}
}  // namespace

// Formats in two passes: the first call writes nothing and returns the length, the second fills a
// string of that size. The arguments go through C varargs, so their types have to match the
// pattern, and a std::string has to be passed as c_str(). An empty result and a formatting error
// both give an empty string.
std::string tis_format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list copy;
    // The measuring pass uses up the list it is given, so it works on a copy and leaves args for
    // the pass that writes.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // The size passed counts the terminator: for "ID=%d" with 42 the length is 5 and the call may
    // write 6 characters. The sixth is the null that the string already keeps after its last
    // character.
    if (size > 0)
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    va_end(args);
    return text;
}

// Each direction has its own enum range, so the range is checked against that direction's count
// before a table is indexed; a value outside it is a fatal internal error. Any other port type
// gives an empty name without an error.
std::string tis_get_port_type_name(const DB_PORT_ID& port)
{
    switch (port.m_port_type)
    {
    case DB_PORT_DIRECTION_INPUT:
        if (port.m_port_enum < 0 || port.m_port_enum >= DB_INPUT_PORT_TYPE_COUNT)
            TIS_INTERNAL_ERROR("port_type < DB_MAX_INPUT_PORT_TYPE");
        return DB_INPUT_PORT_TYPE_STRING[port.m_port_enum];
    case DB_PORT_DIRECTION_OUTPUT:
        if (port.m_port_enum < 0 || port.m_port_enum >= DB_OUTPUT_PORT_TYPE_COUNT)
            TIS_INTERNAL_ERROR("port_type < DB_MAX_OUTPUT_PORT_TYPE");
        return DB_OUTPUT_PORT_TYPE_STRING[port.m_port_enum];
    case DB_PORT_DIRECTION_BURIED:
        if (port.m_port_enum < 0 || port.m_port_enum >= DB_MAX_BURIED_PORT_TYPE)
            TIS_INTERNAL_ERROR("port_type < DB_MAX_BURIED_PORT_TYPE");
        // Buried ports get their number in place of a name, so enum 3 reads
        // DB_BURIED_PORT_TYPE(3).
        return "DB_BURIED_PORT_TYPE(" + std::to_string(port.m_port_enum) + ")";
    default:
        return "";
    }
}

// --- Edge-delay arithmetic -----------------------------------------------------------------

void tis_merge_edge_delays_by_output_edge(TAPI_TIMING_EDGE_DELAYS* delays)
{
    // Fills a missing delay from the one that ends in the same output edge but starts from the
    // other input edge. With max_fr = 5 and max_rr missing, max_rr becomes 5. Where both are
    // present nothing changes, and where both are missing they stay missing. Minimum and maximum
    // are never mixed.
    float* v = delays->m_delays;
    // Pairs with the same output edge, in the order they are filled.
    static const int pairs[4][2] = {{TAPI_DELAY_MIN_RR, TAPI_DELAY_MIN_FR},
                                    {TAPI_DELAY_MIN_FF, TAPI_DELAY_MIN_RF},
                                    {TAPI_DELAY_MAX_RR, TAPI_DELAY_MAX_FR},
                                    {TAPI_DELAY_MAX_FF, TAPI_DELAY_MAX_RF}};
    for (const auto& pair : pairs)
    {
        if (!is_legal(v[pair[0]]))
            v[pair[0]] = v[pair[1]];
        // Runs after the first fill, so at most one of the two tests has a real value to copy.
        // When both delays are missing the two assignments just move the marker around.
        if (!is_legal(v[pair[1]]))
            v[pair[1]] = v[pair[0]];
    }
}

// Chains two arcs over the edge between them. For input edge x and output edge z it tries both
// middle edges y and keeps the smaller sum for the minimum, the larger for the maximum. With first
// rr = 3 and rf = 5, second rr = 2 and fr = 1, the paths through rise and fall give 5 and 6, so
// min_rr would be 5 and max_rr 6.
TAPI_TIMING_EDGE_DELAYS tis_add_edge_delays_in_series(const TAPI_TIMING_EDGE_DELAYS& first,
                                                      const TAPI_TIMING_EDGE_DELAYS& second)
{
    TAPI_TIMING_EDGE_DELAYS result;
    for (const int base : {static_cast<int>(TAPI_DELAY_MIN_RR), static_cast<int>(TAPI_DELAY_MAX_RR)})
    {
        const bool larger = base == TAPI_DELAY_MAX_RR;
        for (int x = 0; x < 2; ++x)
        {
            for (int z = 0; z < 2; ++z)
            {
                float best = DTM_ILLEGAL_FLOAT_DELAY;
                for (int y = 0; y < 2; ++y)
                {
                    // The first arc's output edge y is the second arc's input edge, so y is the
                    // low index digit in one and the high digit in the other. For the maximum with
                    // x = 0, y = 1, z = 0 this reads slots 5 (rf) and 6 (fr).
                    const float a = first.m_delays[base + 2 * x + y];
                    const float b = second.m_delays[base + 2 * y + z];
                    // A path counts only when both halves have a delay. If neither middle edge
                    // offers one, best keeps the marker and the result's slot is missing.
                    if (!is_legal(a) || !is_legal(b))
                        continue;
                    const float sum = a + b;
                    // The first usable sum is taken whatever its size, since comparing it with the
                    // marker would mean nothing; later sums have to beat it.
                    if (!is_legal(best) || (larger ? sum > best : sum < best))
                        best = sum;
                }
                result.m_delays[base + 2 * x + z] = best;
            }
        }
    }
    return result;
}

TAPI_TIMING_EDGE_DELAYS tis_subtract_edge_delays(const TAPI_TIMING_EDGE_DELAYS& a, const TAPI_TIMING_EDGE_DELAYS& b)
{
    TAPI_TIMING_EDGE_DELAYS result;
    // A slot is written only where both sides have a value; the others keep what a new
    // TAPI_TIMING_EDGE_DELAYS holds. The caller can therefore test the result slot by slot.
    for (int i = 0; i < TAPI_DELAY_ENUM_MAX; ++i)
        if (is_legal(a.m_delays[i]) && is_legal(b.m_delays[i]))
            result.m_delays[i] = a.m_delays[i] - b.m_delays[i];
    return result;
}

void tis_print_edge_delays(const TAPI_TIMING_EDGE_DELAYS& delays)
{
    // Prints the maximum half first, which is why the indices run 4 to 7 and then 0 to 3, matching
    // the heading. Missing delays aren't filtered out: their marker is multiplied and printed like
    // any number.
    const float* v = delays.m_delays;
    tis_debug_printf("          max_rr      max_rf      max_fr      max_ff      min_rr      min_rf      min_fr       "
                     "min_ff  ");
    tis_debug_printf("DELAY = %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f, %.1f", double(v[4] * PICOSECONDS),
                     double(v[5] * PICOSECONDS), double(v[6] * PICOSECONDS), double(v[7] * PICOSECONDS),
                     double(v[0] * PICOSECONDS), double(v[1] * PICOSECONDS), double(v[2] * PICOSECONDS),
                     double(v[3] * PICOSECONDS));
}

namespace
{
// Scales the four slots from base on, so a call touches either the minimum or the maximum half.
// The dump still shows all eight values before and after. shown_factor is only printed; it is the
// multiplier that has the same effect as the operation chosen by divide.
void scale_delays(TAPI_TIMING_EDGE_DELAYS& delays, int base, float factor, bool dump, const char* banner,
                  float shown_factor, bool divide)
{
    if (dump)
    {
        tis_debug_printf("%s", banner);
        tis_debug_printf("SCALING_FACTOR: %.4f", double(shown_factor));
        tis_debug_printf("ORIGINAL DELAY:");
        tis_print_edge_delays(delays);
    }
    // Missing slots are passed over, because a scaled marker would no longer be recognised as
    // missing.
    for (int i = base; i < base + 4; ++i)
        if (is_legal(delays.m_delays[i]))
            delays.m_delays[i] = divide ? delays.m_delays[i] / factor : delays.m_delays[i] * factor;
    if (dump)
    {
        tis_debug_printf("NEW DELAY:");
        tis_print_edge_delays(delays);
    }
}
}  // namespace

// Divides where the maximum version multiplies, so a factor above 1 moves the two bounds apart:
// with 1.25 a minimum of 100 ps becomes 80 ps and a maximum of 100 ps becomes 125 ps. The trace
// shows the minimum's multiplier, here 0.8000. The factor must not be zero.
void scale_min_delays_with_odv_eol(TAPI_TIMING_EDGE_DELAYS& delays, float factor)
{
    // Read on the first call and kept for the life of the process, so changing the setting later
    // has no effect here.
    static const bool dump = dump_additional_ip_delays_switch();
    scale_delays(delays, TAPI_DELAY_MIN_RR, factor, dump, "********SCALING MIN DELAYS WITH ODV AND EOL********",
                 1.0f / factor, true);
}

void scale_max_delays_with_odv_eol(TAPI_TIMING_EDGE_DELAYS& delays, float factor)
{
    static const bool dump = dump_additional_ip_delays_switch();
    scale_delays(delays, TAPI_DELAY_MAX_RR, factor, dump, "********SCALING MAX DELAYS WITH ODV AND EOL********",
                 factor, false);
}

// --- Annotator -----------------------------------------------------------------------------

TIS_PHYSICAL_TIMING_ANNOTATOR::TIS_PHYSICAL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                             TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                             bool prefit_enabled)
    : m_translator(translator), m_physical_timing_api(api), m_debug(debug), m_use_dmfs(use_dmfs),
      m_prefit_enabled(prefit_enabled)
{
}

TIS_PHYSICAL_TIMING_ANNOTATOR::~TIS_PHYSICAL_TIMING_ANNOTATOR() = default;

// Gives an empty name both without a translator and when the translator doesn't know the port, so
// the callers can print the result without a check.
std::string TIS_PHYSICAL_TIMING_ANNOTATOR::physical_port_name(std::uint64_t port) const
{
    std::string name;
    if (m_translator == nullptr || !m_translator->get_physical_port_name(port, name))
        return "";
    return name;
}

// Runs one block from settings to finished table. Settings and port map come first, since
// everything after depends on them; the result is false when either can't be had, and then no arc
// is stored. The post-fit argument isn't used, and incremental matters only for the
// routing-element delays.
bool TIS_PHYSICAL_TIMING_ANNOTATOR::annotate_block_netlist(const U2B_ATOM_CONTENT& atoms,
                                                           const U2B_BCM_CONTENT* content, BCM_TIMING_NETLIST* netlist,
                                                           bool /*post_fit*/, TIS_CELL_ARC_TABLE& table,
                                                           bool incremental)
{
    if (m_debug)
        tis_debug_printf("Converting Netlist: %d", netlist->get_netlist_id());
    // Has to live to the end of the function, because setting_ids and port_map below are
    // references into it. Hooks that annotate another block on this thread get a scratch of their
    // own.
    BLOCK_SCRATCH_USE scratch_use;
    std::vector<int>& setting_ids = scratch_use.get().m_setting_ids;
    const bool have_settings = m_translator->get_settings(atoms, content, setting_ids);
    B2T_PORT_MAP_DATA& port_map = scratch_use.get().m_port_map;
    // The short circuit skips the port map when the settings failed, so port_map then stays empty.
    const bool have_port_map = have_settings && m_translator->get_port_map(atoms, content, port_map);
    if (have_settings && have_port_map)
    {
        if (m_debug)
            tis_debug_printf("Configuring Netlist: %d", netlist->get_netlist_id());
        // The settings are applied before create_cell_arcs asks the netlist for its arcs. The
        // returned flag isn't read: an empty settings list doesn't stop the block.
        configure_netlist(netlist, setting_ids);
        register_re_ports(port_map);
        register_physical_ports(netlist, port_map);
        // Declared const so that get() resolves to the public overload. It stays alive through the
        // hooks below, which may hold on to what they looked up until this scope ends.
        const ATOM_LOOKUP_USE atom_lookup_use(atoms);
        const TIS_ATOM_LOOKUP& atom_lookup = atom_lookup_use.get();
        create_cell_arcs(netlist, atom_lookup, port_map, table, incremental);
        // The three hooks run on a table that already holds the block's arcs, and in this order:
        // adjustments first, then clock uncertainty, and the validation last so that it sees the
        // final values.
        annotate_atom_delay_hacks(atoms, table);
        annotate_clock_uncertainty(atoms, table);
        validate_block_delays(atoms, table);
    }
    // Outside the branch above, so the atoms are recorded in a debug run even when the settings or
    // the port map were missing.
    if (m_debug)
        add_atom_debug_info(netlist, atoms);
    return have_settings && have_port_map;
}

// The base versions of these hooks do nothing, so a block without special needs keeps the delays
// as create_cell_arcs stored them.
void TIS_PHYSICAL_TIMING_ANNOTATOR::annotate_clock_uncertainty(const U2B_ATOM_CONTENT&, TIS_CELL_ARC_TABLE&) {}

void TIS_PHYSICAL_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT&, TIS_CELL_ARC_TABLE&) {}

void TIS_PHYSICAL_TIMING_ANNOTATOR::validate_block_delays(const U2B_ATOM_CONTENT&, TIS_CELL_ARC_TABLE&) {}

// The place to add, drop or change physical arcs: it runs after they are fetched and before they
// are mapped. Afterwards other lists point into the vector and it has to stay as it is.
void TIS_PHYSICAL_TIMING_ANNOTATOR::modify_physical_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP&,
                                                         const B2T_PORT_MAP_DATA&, std::vector<BCM_TIMING_ARC>&)
{
}

// Called once the point-to-point and routing-element delays are stored and before the unmapped
// arcs are reported. The arc pointers in the list are still valid here, but not after
// create_cell_arcs returns.
bool TIS_PHYSICAL_TIMING_ANNOTATOR::post_process_cell_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP&,
                                                           const B2T_PORT_MAP_DATA&, const std::vector<TIS_P2P_ARC>&,
                                                           TIS_CELL_ARC_TABLE&)
{
    return true;
}

// Applies the ids in the order given; the result says whether there were any.
bool TIS_PHYSICAL_TIMING_ANNOTATOR::configure_netlist(BCM_TIMING_NETLIST* netlist, const std::vector<int>& setting_ids)
{
    for (int id : setting_ids)
        netlist->apply_setting(id);
    return !setting_ids.empty();
}

// Makes the routing elements of the block known to the delay cache. annotate_block_netlist does
// this before create_cell_arcs stores their delays, where a refusal by the cache is a fatal error.
void TIS_PHYSICAL_TIMING_ANNOTATOR::register_re_ports(const B2T_PORT_MAP_DATA& port_map)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE* cache = m_physical_timing_api->get_delay_cache();
    thread_local std::vector<U2B_PORT> ports;  // kept by the thread for its next block
    port_map.get_all_logical_ports(ports);
    for (const U2B_PORT& port : ports)
        if (port.get_port_meta_type() == U2B_PORT_TYPE_RE_PORT)
            cache->add_re_gid(port.get_id());
}

void TIS_PHYSICAL_TIMING_ANNOTATOR::register_physical_ports(BCM_TIMING_NETLIST* netlist,
                                                            const B2T_PORT_MAP_DATA& port_map)
{
    thread_local std::vector<std::uint64_t> ports;  // kept by the thread for its next block
    port_map.get_all_physical_ports(ports);
    for (std::uint64_t port : ports)
    {
        // The naming and the check below cost queries per port, so they are limited to debug runs.
        // There a physical port with no logical port in either group is a fatal error; in other
        // runs it is simply marked.
        if (m_debug)
        {
            const std::string name = physical_port_name(port);
            std::vector<U2B_PORT> atom_ports;
            std::vector<U2B_PORT> re_ports;
            port_map.get_logical_ports(port, atom_ports, PHYSICAL_ATOM_GROUP);
            port_map.get_logical_ports(port, re_ports, PHYSICAL_RE_GROUP);
            if (atom_ports.size() + re_ports.size() == 0)
                TIS_INTERNAL_ERROR("(logical_db_ports.size() +logical_re_ports.size()) > 0");
            // One record per mapping, all under the same physical name, so a port shared by two
            // atoms leaves two PIN_DBG_INFO entries.
            for (const U2B_PORT& p : atom_ports)
                netlist->add_debug_info("PIN_DBG_INFO", name,
                                        tis_format("ATOM_ID=%u,%s,INDEX=%d", p.get_atom_id(),
                                               tis_get_port_type_name(p.get_db_port()).c_str(), p.get_index()));
            for (const U2B_PORT& p : re_ports)
                netlist->add_debug_info("PIN_DBG_INFO", name,
                                        tis_format("GID=%u,RE=%s,INDEX=%d", p.get_id(),
                                               dstr_get_debug_string(p.get_re_port_type()), p.get_index()));
        }
        netlist->mark_physical_port(port);
    }
}

// Fetches the physical arcs, lets the hook change them, sorts them into kinds, then stores each
// kind: atom arcs in the table, routing-element delays in the cache. What is left goes to
// process_unknown_arcs. The order matters, because the sorted lists refer back to the fetched
// arcs.
void TIS_PHYSICAL_TIMING_ANNOTATOR::create_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                                     const B2T_PORT_MAP_DATA& port_map, TIS_CELL_ARC_TABLE& table,
                                                     bool incremental)
{
    // The thread's vectors, unless a call on this thread uses them already.
    CELL_ARC_SCRATCH own;
    // A nested call works on the local scratch, so the outer call's arcs and the pointers into
    // them survive. The local one is declared before the guard and is therefore destroyed after
    // it, so the guard can still empty it.
    CELL_ARC_SCRATCH& scratch = !t_cell_arc_scratch.m_in_use ? t_cell_arc_scratch : own;
    const CELL_ARC_SCRATCH_USE use(scratch);
    std::vector<BCM_TIMING_ARC>& arcs = scratch.m_arcs;
    std::vector<TIS_INPUT_ARC>& input_arcs = scratch.m_input_arcs;
    std::vector<TIS_P2P_ARC>& p2p_arcs = scratch.m_p2p_arcs;
    std::vector<TIS_RE_ARC>& re_arcs = scratch.m_re_arcs;
    std::vector<BCM_TIMING_ARC>& unmapped = scratch.m_unmapped;
    netlist->get_arcs(arcs);
    modify_physical_arcs(netlist, atom_lookup, port_map, arcs);
    map_physical_arcs(netlist, port_map, arcs, input_arcs, p2p_arcs, re_arcs, unmapped);

    TIS_INPUT_ARC_TABLE input_arc_table;
    // Files the input arcs by the atom port they lead to. The table keeps pointers into
    // input_arcs, which is complete by now and no longer moves. When two input arcs reach the same
    // port the later one replaces the earlier.
    for (const TIS_INPUT_ARC& input_arc : input_arcs)
        input_arc_table.find_or_insert(input_arc.m_port) = &input_arc;
    store_p2p_arcs(netlist, atom_lookup, p2p_arcs, input_arc_table, table);

    TIS_PHYSICAL_TIMING_DELAY_CACHE* cache = m_physical_timing_api->get_delay_cache();
    // The incremental flag is handed on to the cache with each delay. A refused delay is a fatal
    // error, so no routing element is silently left without one.
    for (const TIS_RE_ARC& re_arc : re_arcs)
        if (!cache->set_re_delay(re_arc.m_gid, re_arc.m_arc->m_delays, incremental))
            TIS_INTERNAL_ERROR("result");

    post_process_cell_arcs(netlist, atom_lookup, port_map, p2p_arcs, table);
    process_unknown_arcs(netlist, atom_lookup, port_map, unmapped, table);
}

bool TIS_PHYSICAL_TIMING_ANNOTATOR::map_physical_arcs(BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map,
                                                      const std::vector<BCM_TIMING_ARC>& arcs,
                                                      std::vector<TIS_INPUT_ARC>& input_arcs,
                                                      std::vector<TIS_P2P_ARC>& p2p_arcs,
                                                      std::vector<TIS_RE_ARC>& re_arcs,
                                                      std::vector<BCM_TIMING_ARC>& unmapped)
{
    // The position in the vector doubles as the arc's id in the debug records, so it counts the
    // arcs after modify_physical_arcs has run.
    for (std::size_t index = 0; index < arcs.size(); ++index)
        map_physical_arc(netlist, port_map, arcs[index], static_cast<int>(index), input_arcs, p2p_arcs, re_arcs,
                         unmapped);
    return true;
}

void TIS_PHYSICAL_TIMING_ANNOTATOR::map_physical_arc(BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map,
                                                     const BCM_TIMING_ARC& arc, int arc_index,
                                                     std::vector<TIS_INPUT_ARC>& input_arcs,
                                                     std::vector<TIS_P2P_ARC>& p2p_arcs,
                                                     std::vector<TIS_RE_ARC>& re_arcs,
                                                     std::vector<BCM_TIMING_ARC>& unmapped)
{
    // A port that reaches no atom port and not exactly one routing element is doubtful.
    auto trace_doubtful = [&](std::uint64_t port, int atom_mappings) {
        // Serves the trace alone and doesn't affect how the arc is mapped. An atom mapping settles
        // the matter at once, and so does a single routing element.
        if (atom_mappings != 0 || port_map.number_logical_mappings(port, PHYSICAL_RE_GROUP) == 1)
            return;
        tis_debug_printf("Physical port %s has multiple mappings", physical_port_name(port).c_str());
        std::vector<U2B_PORT> re_ports;
        port_map.get_logical_ports(port, re_ports, PHYSICAL_RE_GROUP);
        for (const U2B_PORT& p : re_ports)
            tis_debug_printf("RE %s Index %d", dstr_get_debug_string(p.get_re_port_type()), p.get_index());
    };

    // Filled anew by every query below; kept by the thread for its next arc.
    thread_local std::vector<U2B_PORT> ports;
    thread_local std::vector<U2B_PORT> others;
    const int b = port_map.number_logical_mappings(arc.m_source, PHYSICAL_ATOM_GROUP);
    const int c = port_map.number_logical_mappings(arc.m_destination, PHYSICAL_ATOM_GROUP);
    trace_doubtful(arc.m_source, b);
    trace_doubtful(arc.m_destination, c);

    const char* const unknown = "UNKNOWN";
    const char* category = unknown;
    // The destination is tested first, so an arc that leaves for a routing element is filed as RE
    // whether or not its source is an atom port. An arc whose destination maps to nothing passes
    // through here with the category unchanged and ends up unmapped.
    if (c == 0)
    {
        port_map.get_logical_ports(arc.m_destination, ports, PHYSICAL_RE_GROUP);
        for (const U2B_PORT& re_port : ports)
        {
            if (re_port.get_port_meta_type() != U2B_PORT_TYPE_RE_PORT)
                TIS_INTERNAL_ERROR("re_port.get_port_meta_type() == U2B_PORT_TYPE_RE_PORT");
            // Stores the address of the caller's element, not a copy, so the arcs vector has to
            // stay put while these entries are in use. One arc may serve several routing elements.
            re_arcs.push_back(TIS_RE_ARC{re_port.get_id(), &arc});
            category = "RE";
        }
    }
    else if (b == 0)
    {
        // An arc from a non-atom source into an atom port isn't a cell arc by itself. It is kept
        // aside, and store_cell_arc adds its delay to the arcs that start at that port.
        port_map.get_logical_ports(arc.m_destination, ports, PHYSICAL_ATOM_GROUP);
        for (const U2B_PORT& port : ports)
        {
            if (port.get_port_meta_type() != U2B_PORT_TYPE_ATOM_PORT)
                continue;
            input_arcs.push_back(TIS_INPUT_ARC{port_key(port.get_atom_id(), port.get_db_port()), &arc, arc_index});
            category = "INPUT";
        }
    }
    else
    {
        // Walks the side with fewer mappings and asks for the other side's ports by atom id. With
        // one source and four destination mappings that is one inner query instead of four. A tie
        // starts from the source.
        const bool source_first = b <= c;
        port_map.get_logical_ports(source_first ? arc.m_source : arc.m_destination, ports, PHYSICAL_ATOM_GROUP);
        for (const U2B_PORT& p : ports)
        {
            port_map.get_logical_ports(source_first ? arc.m_destination : arc.m_source, others,
                                       PHYSICAL_ATOM_GROUP, p.get_atom_id());
            for (const U2B_PORT& q : others)
            {
                if (q.get_port_meta_type() == U2B_PORT_TYPE_NONE)
                    continue;
                // The inner query was limited to p's atom, so a different id means a broken port
                // map. A cell arc joins two ports of one atom.
                if (p.get_atom_id() != q.get_atom_id())
                    TIS_INTERNAL_ERROR("(int)a_gid == logical_port_b.get_atom_id()");
                // Undoes the swap: whichever side was walked first, the arc keeps its real
                // direction.
                const DB_PORT_ID& source = source_first ? p.get_db_port() : q.get_db_port();
                const DB_PORT_ID& destination = source_first ? q.get_db_port() : p.get_db_port();
                // Drops pairs that start at an output or end at an input. Input to output, input
                // to buried and buried to output pass, for example. One physical arc can give
                // several cell arcs, one for each pair that fits.
                if (source.m_port_type != DB_PORT_DIRECTION_OUTPUT &&
                    destination.m_port_type != DB_PORT_DIRECTION_INPUT)
                {
                    p2p_arcs.push_back(TIS_P2P_ARC{p.get_atom_id(), source, destination, &arc, arc_index});
                    category = "P2P";
                }
            }
        }
    }
    // Compares addresses, which works because category is still the same pointer unless a branch
    // above filed the arc. This also catches arcs between atom ports where no pair of one atom had
    // fitting directions.
    if (category == unknown)
        unmapped.push_back(arc);
    if (m_debug)
    {
        const float* v = arc.m_delays.m_delays;
        netlist->add_debug_info(
            "{ARCS=PHYSICAL}",
            tis_format("{ARC_ID=%d}{ARC_TYPE=%s}{SRC=%s}{DEST=%s}{min_rr=%0.3e}{min_rf=%0.3e}{min_fr=%0.3e}"
                       "{min_ff=%0.3e}{max_rr=%0.3e}{max_rf=%0.3e}{max_fr=%0.3e}{max_ff=%0.3e}",
                       arc_index, category, physical_port_name(arc.m_source).c_str(),
                       physical_port_name(arc.m_destination).c_str(), double(v[0]), double(v[1]), double(v[2]),
                       double(v[3]), double(v[4]), double(v[5]), double(v[6]), double(v[7])));
    }
}

void TIS_PHYSICAL_TIMING_ANNOTATOR::store_p2p_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                                   const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                                   const TIS_INPUT_ARC_TABLE& input_arcs, TIS_CELL_ARC_TABLE& table)
{
    for (const TIS_P2P_ARC& p2p_arc : p2p_arcs)
    {
        // The lookup gives the address of a slot that itself holds a pointer, or null when no
        // input arc leads to this source port. In that case the arc is stored with its own delay
        // alone.
        const TIS_INPUT_ARC* const* input_arc = input_arcs.find(port_key(p2p_arc.m_atom_id, p2p_arc.m_source));
        store_cell_arc(netlist, atom_lookup, p2p_arc, input_arc != nullptr ? *input_arc : nullptr, table);
    }
}

bool TIS_PHYSICAL_TIMING_ANNOTATOR::store_cell_arc(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP&,
                                                   const TIS_P2P_ARC& p2p_arc, const TIS_INPUT_ARC* input_arc,
                                                   TIS_CELL_ARC_TABLE& table)
{
    TAPI_TIMING_EDGE_DELAYS delays = p2p_arc.m_arc->m_delays;
    int unateness = p2p_arc.m_arc->m_unateness;
    // Stays -1 when no input arc takes part, and the debug record then shows ARC_I=-1.
    int input_index = -1;
    if (input_arc != nullptr)
    {
        input_index = input_arc->m_arc_index;
        delays = tis_add_edge_delays_in_series(p2p_arc.m_arc->m_delays, input_arc->m_arc->m_delays);
        const int other = input_arc->m_arc->m_unateness;
        // Only the codes 0 and 1 can be combined; any other on either side makes the result 2.
        // Equal codes give 0 and different ones give 1, so 1 with 1 ends as 0 and 0 with 1 as 1.
        const bool unate = (unateness == 0 || unateness == 1) && (other == 0 || other == 1);
        unateness = !unate ? 2 : (unateness == other ? 0 : 1);
    }
    // Taken before the timing model's values may overwrite delays, so that the comparison records
    // show the netlist's own figures in both modes.
    const TAPI_TIMING_EDGE_DELAYS library_delays = delays;
    // Replaces all eight values, not just those the model has: get_dtm_edge_delays resets its
    // output first. The unateness still comes from the netlist arcs.
    if (m_use_dmfs)
        get_dtm_edge_delays(p2p_arc.m_atom_id, p2p_arc.m_source, p2p_arc.m_destination, &delays);
    // A false result is treated as an arc that was stored before. That is traced and the loop goes
    // on, but in a debug run it is a fatal error.
    if (!table.set_delay(p2p_arc.m_atom_id, p2p_arc.m_source, p2p_arc.m_destination, delays, unateness))
    {
        const std::string text = tis_format("Timing arc %s->%s already initialized",
                                        tis_get_port_type_name(p2p_arc.m_source).c_str(),
                                        tis_get_port_type_name(p2p_arc.m_destination).c_str());
        tis_debug_printf("%s", text.c_str());
        if (m_debug)
            TIS_INTERNAL_ERROR(text.c_str());
    }
    if (m_debug)
        add_comparison_records(netlist, p2p_arc, input_index, library_delays);
    return true;
}

void TIS_PHYSICAL_TIMING_ANNOTATOR::add_comparison_records(BCM_TIMING_NETLIST* netlist, const TIS_P2P_ARC& p2p_arc,
                                                           int input_index,
                                                           const TAPI_TIMING_EDGE_DELAYS& library_delays) const
{
    const bool skip_dtm = cfg_is_on("TIS_BCM_SKIP_DTM_DATA", false);
    TAPI_TIMING_EDGE_DELAYS library = library_delays;
    // Works on a copy. Filling the gaps first gives the subtraction below more slots in which both
    // sides have a value.
    tis_merge_edge_delays_by_output_edge(&library);
    TAPI_TIMING_EDGE_DELAYS dtm;
    TAPI_TIMING_EDGE_DELAYS error;
    if (!skip_dtm)
    {
        get_dtm_edge_delays(p2p_arc.m_atom_id, p2p_arc.m_source, p2p_arc.m_destination, &dtm);
        error = tis_subtract_edge_delays(library, dtm);
        // Turns the difference into a relative error. The small addend, a tenth of a picosecond,
        // avoids a division by zero: 300 ps against 250 ps gives about 0.2, and 5 ps against 0
        // gives 50. Slots without a difference are skipped.
        for (int i = 0; i < TAPI_DELAY_ENUM_MAX; ++i)
            if (is_legal(error.m_delays[i]))
                error.m_delays[i] /= dtm.m_delays[i] + 1e-13f;
    }
    const TIS_MANAGER_IMPL* manager = m_physical_timing_api->get_manager_impl();
    // Without a manager the record shows UTIL=-1.
    const int util = manager != nullptr ? manager->get_tree_index_from_tis_director(p2p_arc.m_atom_id) : -1;
    std::string header = tis_format("{GID=%d}{ARC_I=%d}{ARC_P2P=%d}{UTIL=%d}{LOGICAL_SRC=%s}{LOGICAL_DEST=%s}{PHY_SRC=%s}"
                                "{PHY_DEST=%s}",
                                static_cast<int>(p2p_arc.m_atom_id), input_index, p2p_arc.m_arc_index, util,
                                tis_get_port_type_name(p2p_arc.m_source).c_str(),
                                tis_get_port_type_name(p2p_arc.m_destination).c_str(),
                                physical_port_name(p2p_arc.m_arc->m_source).c_str(),
                                physical_port_name(p2p_arc.m_arc->m_destination).c_str());
    std::vector<int> setting_ids;
    netlist->get_arc_settings(static_cast<std::uint32_t>(p2p_arc.m_arc->m_source),
                              static_cast<std::uint32_t>(p2p_arc.m_arc->m_destination), setting_ids);
    for (int id : setting_ids)
    {
        std::string name;
        m_translator->get_setting_name(id, name);
        // The last two levels: from the "/" before the last "/".
        const std::size_t last = name.rfind('/');
        // For "a/b/c/d" the last slash is at 5 and the one before at 3, so the header gets
        // "{setting=/c/d}". A name such as "c/d", with a single slash between its parts, is a
        // fatal error.
        const std::size_t second_last = name.rfind('/', last - 1);
        if (second_last == std::string::npos)
            TIS_INTERNAL_ERROR("second_last != STL_STRING::npos");
        header += "{setting=" + name.substr(second_last) + "}";
    }
    // The records share one header, which is what lets the library, model and error lines of an
    // arc be matched afterwards.
    netlist->add_debug_info("{ARCS=LIB}", header, edge_delays_text(library));
    if (!skip_dtm)
    {
        netlist->add_debug_info("{ARCS=DTM}", header, edge_delays_text(dtm));
        netlist->add_debug_info("{ARCS=ERROR}", header, edge_delays_text(error));
    }
}

// Reads the eight delays of one atom arc from the timing model. The output is reset first, so each
// early return leaves it without model values: no manager, no node for the atom, or a pair of
// directions the model isn't asked about.
void TIS_PHYSICAL_TIMING_ANNOTATOR::get_dtm_edge_delays(unsigned atom_id, const DB_PORT_ID& source,
                                                        const DB_PORT_ID& destination,
                                                        TAPI_TIMING_EDGE_DELAYS* delays) const
{
    *delays = TAPI_TIMING_EDGE_DELAYS();
    const TIS_MANAGER_IMPL* manager = m_physical_timing_api->get_manager_impl();
    const DTM_NODE* node = manager != nullptr ? manager->get_dtm_node(atom_id) : nullptr;
    if (node == nullptr)
        return;
    const int from = source.m_port_enum;
    const int to = destination.m_port_enum;
    // Packs the two directions into one number so that a single switch can choose the typed query.
    // The constants below use the same formula and have to change with it.
    const int pair = source.m_port_type * 4 + destination.m_port_type;
    constexpr int INPUT_TO_OUTPUT = DB_PORT_DIRECTION_INPUT * 4 + DB_PORT_DIRECTION_OUTPUT;
    constexpr int INPUT_TO_BURIED = DB_PORT_DIRECTION_INPUT * 4 + DB_PORT_DIRECTION_BURIED;
    constexpr int BURIED_TO_OUTPUT = DB_PORT_DIRECTION_BURIED * 4 + DB_PORT_DIRECTION_OUTPUT;
    if (pair != INPUT_TO_OUTPUT && pair != INPUT_TO_BURIED && pair != BURIED_TO_OUTPUT)
        return;
    auto query = [&](const DTM_NODE* n, DTM_NODE_ENUM in_edge, DTM_NODE_ENUM out_edge) {
        // The minimum sub-tree may be absent; its values then count as missing while the maximum
        // ones are still read.
        if (n == nullptr)
            return DTM_ILLEGAL_DELAY;
        switch (pair)
        {
        case INPUT_TO_OUTPUT:
            return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                         DTM_NONE, in_edge, out_edge);
        case INPUT_TO_BURIED:
            return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_BURIED_PORT_TYPE>(to),
                                         DTM_NONE, in_edge, out_edge);
        default:
            return n->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                         DTM_NONE, in_edge, out_edge);
        }
    };
    // The minimum values lie below the node's minimum sub-tree.
    const DTM_NODE* min_node = node->get_node(DTM_MT_MIN);
    constexpr DTM_NODE_ENUM RISE = static_cast<DTM_NODE_ENUM>(61);
    constexpr DTM_NODE_ENUM FALL = static_cast<DTM_NODE_ENUM>(60);
    // Rise comes first because slot offsets count rise as 0 and fall as 1. With x = 0 and y = 1
    // the query is rise to fall and the value goes to max_rf, slot 4 + 0 + 1 = 5.
    const DTM_NODE_ENUM edges[2] = {RISE, FALL};
    for (int x = 0; x < 2; ++x)
    {
        for (int y = 0; y < 2; ++y)
        {
            const int max_value = query(node, edges[x], edges[y]);
            const int min_value = query(min_node, edges[x], edges[y]);
            // A value the timing model does not have stays missing.
            if (max_value != DTM_ILLEGAL_DELAY)
                delays->m_delays[TAPI_DELAY_MAX_RR + 2 * x + y] = static_cast<float>(max_value * 1e-12);
            // The model's whole picoseconds become seconds, so 250 is stored as 2.5e-10. The test
            // comes first because a converted marker would look like a delay.
            if (min_value != DTM_ILLEGAL_DELAY)
                delays->m_delays[TAPI_DELAY_MIN_RR + 2 * x + y] = static_cast<float>(min_value * 1e-12);
        }
    }
}

void tis_refuse_unknown_arcs(const BCM_TIMING_NETLIST* netlist, std::size_t count)
{
    // A missing netlist and a type without a debug name both show as "?", so the message can be
    // posted in either case.
    const char* block = netlist != nullptr ? astr_get_debug_string(netlist->get_netlist_type()) : nullptr;
    tis_post_msg(tis_create_hard_block_arcs_without_port_msg(count, block != nullptr ? block : "?"));
}

// Traces each leftover arc, dumps the netlists and posts a single message with the count, in place
// of one per arc. It returns normally with false, so the arcs that were mapped remain in the
// table.
bool TIS_PHYSICAL_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP&,
                                                         const B2T_PORT_MAP_DATA&,
                                                         const std::vector<BCM_TIMING_ARC>& unmapped,
                                                         TIS_CELL_ARC_TABLE&)
{
    if (unmapped.empty())
        return true;
    for (const BCM_TIMING_ARC& arc : unmapped)
        report_unknown_arc(arc, true);
    dump_netlists();
    tis_refuse_unknown_arcs(netlist, unmapped.size());
    return false;
}

void TIS_PHYSICAL_TIMING_ANNOTATOR::report_unknown_arc(const BCM_TIMING_ARC& arc, bool with_delays) const
{
    tis_debug_printf("Unknown arcs:");
    tis_debug_printf("   src pin = %s", physical_port_name(arc.m_source).c_str());
    tis_debug_printf("   dest pin = %s", physical_port_name(arc.m_destination).c_str());
    if (!with_delays)
        return;
    // Same order as tis_print_edge_delays: the four maximum values, then the four minimum ones, in
    // picoseconds.
    const float* v = arc.m_delays.m_delays;
    tis_debug_printf("   delay = %f, %f, %f, %f, %f, %f, %f, %f", double(v[4] * PICOSECONDS),
                     double(v[5] * PICOSECONDS), double(v[6] * PICOSECONDS), double(v[7] * PICOSECONDS),
                     double(v[0] * PICOSECONDS), double(v[1] * PICOSECONDS), double(v[2] * PICOSECONDS),
                     double(v[3] * PICOSECONDS));
}

// Adds a delay from elsewhere in series to an arc that is already in the table. The caller's extra
// is changed too, as its gaps are filled in place. An arc that isn't in the table is left alone
// and still answers true; a missing physical arc or an unknown atom is a fatal error.
bool TIS_PHYSICAL_TIMING_ANNOTATOR::add_additional_ip_delay(const TIS_P2P_ARC& p2p_arc,
                                                            const TIS_ATOM_LOOKUP& atom_lookup,
                                                            TAPI_TIMING_EDGE_DELAYS& extra, const DB_PORT_ID& source,
                                                            const DB_PORT_ID& destination, TIS_CELL_ARC_TABLE& table)
{
    if (p2p_arc.m_arc == nullptr)
        TIS_INTERNAL_ERROR("arc != NULL");
    const CDB_ATOM_NODE* const* atom = atom_lookup.find(p2p_arc.m_atom_id);
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("iter != atom_lookup.end()");
    TAPI_TIMING_EDGE_DELAYS stored;
    int unateness = 0;
    const bool found = table.get_delay(p2p_arc.m_atom_id, source, destination, &stored, &unateness);
    // Both sides are filled before the sum, so that each middle edge can take part. With extra rr
    // = 10 and ff = 12 the merge adds rf = 12. If the stored rr is 100 and its fr is missing, fr
    // becomes 100 as well. The maximum rr is then the larger of 10 + 100 and 12 + 100, which is
    // 112.
    tis_merge_edge_delays_by_output_edge(&stored);
    tis_merge_edge_delays_by_output_edge(&extra);
    if (!found)
        return true;
    static const bool dump = dump_additional_ip_delays_switch();
    if (dump)
    {
        const std::string stars(51, '*');
        tis_debug_printf("%s", stars.c_str());
        tis_debug_printf("********ADDING EXTRA DELAYS FROM ANOTHER IP********");
        tis_debug_printf("%s", stars.c_str());
        tis_debug_printf("ATOM NAME = %s ATOM_TYPE = %s", (*atom)->get_instance_name().get_hierarchy_path().c_str(),
                         cdb_get_atom_type_debug_string((*atom)->get_atom_type()));
        tis_debug_printf("ADDING TO LOGICAL SOURCE PIN = %s INDEX:%d", tis_get_port_type_name(source).c_str(),
                         source.m_index);
        tis_debug_printf("ADDING TO LOGICAL DESTINATION PIN = %s INDEX: %d",
                         tis_get_port_type_name(destination).c_str(), destination.m_index);
        tis_debug_printf("PHYSICAL SOURCE PIN = %s", physical_port_name(p2p_arc.m_arc->m_source).c_str());
        tis_debug_printf("PHYSICAL DESTINATION PIN = %s", physical_port_name(p2p_arc.m_arc->m_destination).c_str());
        tis_debug_printf("ORIGINAL DELAY:");
        tis_print_edge_delays(stored);
        tis_debug_printf("EXTRA DELAY:");
        tis_print_edge_delays(extra);
    }
    const TAPI_TIMING_EDGE_DELAYS sum = tis_add_edge_delays_in_series(extra, stored);
    if (dump)
    {
        tis_debug_printf("NEW DELAY:");
        tis_print_edge_delays(sum);
    }
    // The unateness read with the stored delay is written back unchanged; the extra delay alters
    // the times only.
    table.set_delay(p2p_arc.m_atom_id, source, destination, sum, unateness);
    return true;
}

bool TIS_PHYSICAL_TIMING_ANNOTATOR::add_atom_debug_info(BCM_TIMING_NETLIST* netlist, const U2B_ATOM_CONTENT& atoms)
{
    if (!m_debug)
        return true;
    const GEN_PROFILER profile(TIS_MODULE_TAG, "Add Debug Info", 2147483391u);
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        // These values show in the record wherever the location query leaves a coordinate unset.
        int x = -1;
        int y = -1;
        int sub_location = -1;
        m_physical_timing_api->get_atom_location(atom, &x, &y, &sub_location);
        netlist->add_debug_info("ATOMS", atom->get_instance_name().get_hierarchy_path(), "LOCATION",
                                tis_format("GID=%u X=%d Y=%d SUB=%d", static_cast<unsigned>(atom->get_id()), x, y,
                                       sub_location));
    }
    return true;
}

void TIS_PHYSICAL_TIMING_ANNOTATOR::dump_netlists()
{
    m_physical_timing_api->dump_netlists("tis_physical_timing");
}
