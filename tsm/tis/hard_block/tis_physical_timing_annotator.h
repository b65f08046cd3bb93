// The base annotator of one hard block: it asks the block type's port translator for the
// block's settings and its physical-to-logical port map, configures the block's physical timing
// netlist, maps every physical arc onto the ports of the block's atoms and stores the cell arcs
// in the task list's TIS_CELL_ARC_TABLE and the routing-element delays in the delay cache.
// Block types with their own rules derive from it and replace some of its virtual operations.
//
// An annotator keeps no state between blocks (everything of one block lives for one
// annotate_block_netlist call), so one object may annotate several blocks of its type on
// several threads at once: it writes only its call's arc table, its call's block netlist and
// the delay cache through its locked operations.
//
// Also here: the edge-delay arithmetic of the hard-block timing and of the timing store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "b2t_translator.h"
#include "qtl_hash_lite.h"
#include "tis_physical_timing_delay_cache.h"

class TIS_PHYSICAL_TIMING_API;

// A logical port of an atom as a key: port id = port type enum x 3 + direction, below 32767.
struct TIS_LOGICAL_ATOM_PORT_KEY
{
    unsigned m_atom_id = 0xFFFFFFFFu;
    std::int16_t m_port_id = -1;
    std::int16_t m_port_index = -1;
    bool operator==(const TIS_LOGICAL_ATOM_PORT_KEY& other) const
    {
        return m_atom_id == other.m_atom_id && m_port_id == other.m_port_id && m_port_index == other.m_port_index;
    }

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_LOGICAL_ATOM_PORT_KEY> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

struct TIS_LOGICAL_ATOM_PORT_KEY_HASH
{
    std::uint32_t operator()(const TIS_LOGICAL_ATOM_PORT_KEY& key) const
    {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(key.m_port_index) ^
                                          static_cast<std::int32_t>(key.m_port_id)) ^
               key.m_atom_id;
    }
};

// An arc that enters an atom port from a point without atom port.
struct TIS_INPUT_ARC
{
    TIS_LOGICAL_ATOM_PORT_KEY m_port;
    const BCM_TIMING_ARC* m_arc = nullptr;
    int m_arc_index = -1;
};

// An arc between two ports of one atom.
struct TIS_P2P_ARC
{
    unsigned m_atom_id = 0;
    DB_PORT_ID m_source;
    DB_PORT_ID m_destination;
    const BCM_TIMING_ARC* m_arc = nullptr;
    int m_arc_index = -1;
};

// An arc that ends on a routing element.
struct TIS_RE_ARC
{
    unsigned m_gid = 0;
    const BCM_TIMING_ARC* m_arc = nullptr;
};

// The block's atoms by id, for one block annotation.
using TIS_ATOM_LOOKUP = QTL_HASH_LITE<unsigned, const CDB_ATOM_NODE*>;
// The input arcs of one block by the atom port they reach; a later arc replaces an earlier one.
using TIS_INPUT_ARC_TABLE = QTL_HASH_LITE<TIS_LOGICAL_ATOM_PORT_KEY, const TIS_INPUT_ARC*, TIS_LOGICAL_ATOM_PORT_KEY_HASH>;

// Physical arcs that mapped onto no logical port come from the arcs a caller added: they are not
// used, with one error naming how many and the block type.
void tis_refuse_unknown_arcs(const BCM_TIMING_NETLIST* netlist, std::size_t count);

class TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    TIS_PHYSICAL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug,
                                  bool use_dmfs, bool prefit_enabled);
    virtual ~TIS_PHYSICAL_TIMING_ANNOTATOR();
    TIS_PHYSICAL_TIMING_ANNOTATOR(const TIS_PHYSICAL_TIMING_ANNOTATOR&) = delete;
    TIS_PHYSICAL_TIMING_ANNOTATOR& operator=(const TIS_PHYSICAL_TIMING_ANNOTATOR&) = delete;

    // The whole annotation of one block; false only when the translator could not give the
    // settings or the port map (nothing is stored then).  The post-fit flag is not used here.
    virtual bool annotate_block_netlist(const U2B_ATOM_CONTENT& atoms, const U2B_BCM_CONTENT* content,
                                        BCM_TIMING_NETLIST* netlist, bool post_fit, TIS_CELL_ARC_TABLE& table,
                                        bool incremental);
    // Hooks of the block types; the base does nothing.
    virtual void annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table);
    virtual void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table);
    virtual void validate_block_delays(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table);
    virtual void modify_physical_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                      const B2T_PORT_MAP_DATA& port_map, std::vector<BCM_TIMING_ARC>& arcs);
    // The base stops the program on any arc that mapped onto no logical port.
    virtual bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                      const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                                      TIS_CELL_ARC_TABLE& table);
    virtual bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                        const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                        TIS_CELL_ARC_TABLE& table);
    // Applies the settings in order; false for an empty list.
    virtual bool configure_netlist(BCM_TIMING_NETLIST* netlist, const std::vector<int>& setting_ids);
    // Sorts every arc into input, port-to-port, routing-element or unmapped arcs.
    virtual bool map_physical_arcs(BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map,
                                   const std::vector<BCM_TIMING_ARC>& arcs, std::vector<TIS_INPUT_ARC>& input_arcs,
                                   std::vector<TIS_P2P_ARC>& p2p_arcs, std::vector<TIS_RE_ARC>& re_arcs,
                                   std::vector<BCM_TIMING_ARC>& unmapped);
    // Stores one port-to-port arc, behind its input arc when there is one.
    virtual bool store_cell_arc(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const TIS_P2P_ARC& p2p_arc, const TIS_INPUT_ARC* input_arc, TIS_CELL_ARC_TABLE& table);

    void register_re_ports(const B2T_PORT_MAP_DATA& port_map);
    void register_physical_ports(BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map);
    void create_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                          const B2T_PORT_MAP_DATA& port_map, TIS_CELL_ARC_TABLE& table, bool incremental);
    void store_p2p_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                        const std::vector<TIS_P2P_ARC>& p2p_arcs, const TIS_INPUT_ARC_TABLE& input_arcs,
                        TIS_CELL_ARC_TABLE& table);
    // The timing-model delays of an atom's port pair (all missing without a timing node or
    // for another pair of directions than input-output, input-buried, buried-output).
    void get_dtm_edge_delays(unsigned atom_id, const DB_PORT_ID& source, const DB_PORT_ID& destination,
                             TAPI_TIMING_EDGE_DELAYS* delays) const;
    // Puts `extra` (merged by output edge in place) in series in front of a stored cell arc.
    bool add_additional_ip_delay(const TIS_P2P_ARC& p2p_arc, const TIS_ATOM_LOOKUP& atom_lookup,
                                 TAPI_TIMING_EDGE_DELAYS& extra, const DB_PORT_ID& source,
                                 const DB_PORT_ID& destination, TIS_CELL_ARC_TABLE& table);
    bool add_atom_debug_info(BCM_TIMING_NETLIST* netlist, const U2B_ATOM_CONTENT& atoms);
    void dump_netlists();

    B2T_GENERIC_ATOM_TRANSLATOR* get_translator() const { return m_translator; }
    TIS_PHYSICAL_TIMING_API* get_physical_timing_api() const { return m_physical_timing_api; }
    bool is_debug() const { return m_debug; }
    bool is_use_dmfs() const { return m_use_dmfs; }
    bool is_prefit_enabled() const { return m_prefit_enabled; }

protected:
    // The base mapping of one arc (`arc_index` is its place in the block's arc list).
    void map_physical_arc(BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map, const BCM_TIMING_ARC& arc,
                          int arc_index, std::vector<TIS_INPUT_ARC>& input_arcs, std::vector<TIS_P2P_ARC>& p2p_arcs,
                          std::vector<TIS_RE_ARC>& re_arcs, std::vector<BCM_TIMING_ARC>& unmapped);
    // The debug-trace lines of an unmapped arc: "Unknown arcs:", its two physical names and, when
    // asked, its eight delays in picoseconds.
    void report_unknown_arc(const BCM_TIMING_ARC& arc, bool with_delays) const;
    // The name of a physical port as the translator gives it ("" when it has none).
    std::string physical_port_name(std::uint64_t port) const;
    void add_comparison_records(BCM_TIMING_NETLIST* netlist, const TIS_P2P_ARC& p2p_arc, int input_index,
                                const TAPI_TIMING_EDGE_DELAYS& library_delays) const;

    B2T_GENERIC_ATOM_TRANSLATOR* m_translator;
    TIS_PHYSICAL_TIMING_API* m_physical_timing_api;
    bool m_debug;
    bool m_use_dmfs;
    bool m_prefit_enabled;
};

// printf into a string.
std::string tis_format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The netlist database's name of a port's type in the table of its direction; "" for a port
// without direction.
std::string tis_get_port_type_name(const DB_PORT_ID& port);

// Fills each missing value from the value with the same output edge (min_rr from min_fr, then
// min_fr from min_rr; min_ff / min_rf; max_rr / max_fr; max_ff / max_rf).  A legal value never
// changes.
void tis_merge_edge_delays_by_output_edge(TAPI_TIMING_EDGE_DELAYS* delays);
// `first` followed by `second`: per input edge x and output edge z the larger (max) or smaller
// (min) of the sums over the middle edge; a sum with a missing operand is missing and loses.
TAPI_TIMING_EDGE_DELAYS tis_add_edge_delays_in_series(const TAPI_TIMING_EDGE_DELAYS& first,
                                                      const TAPI_TIMING_EDGE_DELAYS& second);
// Value by value a - b; missing when either is.
TAPI_TIMING_EDGE_DELAYS tis_subtract_edge_delays(const TAPI_TIMING_EDGE_DELAYS& a, const TAPI_TIMING_EDGE_DELAYS& b);
// Two debug-trace lines: a header and the eight values in picoseconds, max first.
void tis_print_edge_delays(const TAPI_TIMING_EDGE_DELAYS& delays);
// Minimum values divided by / maximum values multiplied by the on-die-variation and
// end-of-life factor.  Missing values stay missing.
void scale_min_delays_with_odv_eol(TAPI_TIMING_EDGE_DELAYS& delays, float factor);
void scale_max_delays_with_odv_eol(TAPI_TIMING_EDGE_DELAYS& delays, float factor);
