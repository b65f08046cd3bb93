// Enabled routing bits of a die, kept per timing model for the interconnect delay engine.
//
// TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET holds one bit per routing SRAM bit of the die (the
// regular bits, addressed by gid and 1-based bit number through the route timing info) and
// one bit per LAB-line-to-LEIM SRAM bit of every block location (the special bits, addressed
// by block (x, y), LEIM and 1-based bit number).  Block location k = x * ny + y starts at
// m_special_sram_start[k]; each LEIM of it reserves m_special_max_num_bits bits.
//
// Fan-in graphs (built on request, never stored, never changed once built):
// - the routing graph: node k is routing element k; its entries are the gids (top bit set) of
//   the elements that drive it, with the position of k among each driver's fan-outs
//   (redundant fan-outs counted).  Element 0 is neither a driver nor a node with fan-ins.
// - per block type, keyed by the LAB-side interface name followed by the LEIM-side one: node
//   k is LEIM k; an entry packs the driving LAB-side node group (low 16 bits) and the driving
//   node's sub-location (high 16 bits), with the index of the connection in that node.
//
// Bad addresses, unknown block graphs and use before initialisation are fatal internal
// errors: the callers pass numbers of the die they built the set from.  A set read back from
// a store file keeps its bits but has no die view, no route timing info and no fan-in graphs;
// set_die_info gives the view back.
//
// TIS_ADVANCED_PARASITIC_DATA owns one bit set (or none) and is stored with the timing store.
// TIS_ADVANCED_PARASITIC_INFO sets, clears and reads the bits that the connections of a
// routing delay tree, or of one LAB line, use.
//
// Threads: one thread at a time per set; the graphs may be read from several threads.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dstr_enums_fwd.h"
#include "ombrel_export.h"
#include "pdb_fwd.h"

class DYGR_DIE_INFO;
class DYGR_ROUTE_BLOCK_INTERFACE;
class DYGR_ROUTE_TIMING_INFO;
class TIS_RE_DELAY_TREE_NODE;

class TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET
{
public:
    // One node of a fan-in graph: num_edges entries and their positions.
    struct t_node
    {
        int num_edges;
        unsigned* fanin;
        unsigned short* position;
    };
    struct t_graph
    {
        int num_nodes;
        t_node* nodes;
    };

    // Empty and not initialised (what a store file's reader starts from).
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET();
    // Runs initialise(build_fanin, build_special) when initialise_now.
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(bool initialise_now, bool build_fanin, bool build_special);
    ~TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET();
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(const TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET&) = delete;
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET& operator=(const TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET&) = delete;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    OMBREL_EXPORT static PDB_CLASS_THUNK<TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}

    // Sizes the set from the current device's die.
    void initialise(bool build_fanin, bool build_special);

    bool set_sram_bit(unsigned gid, int bit);
    bool clear_sram_bit(unsigned gid, int bit);
    bool test_sram_bit(unsigned gid, int bit) const;
    bool special_set_sram_bit(int x, int y, int leim_index, int bit);
    bool special_clear_sram_bit(int x, int y, int leim_index, int bit);
    bool special_test_sram_bit(int x, int y, int leim_index, int bit) const;
    bool access_bit_address(unsigned gid, int bit, int* byte_index, unsigned char* mask) const;
    bool special_access_bit_address(int x, int y, int leim_index, int bit, int* byte_index,
                                    unsigned char* mask) const;

    // Fan-ins of routing element gid in the routing graph.
    int get_num_fanin(unsigned gid) const;
    bool get_fanin_connection(unsigned gid, int i, unsigned* driver_gid, unsigned short* position) const;
    // Fan-ins of LEIM leim_index in the graph of a block type.
    int get_special_num_fanin(const std::string& lab_interface, const std::string& leim_interface,
                              int leim_index) const;
    bool get_special_fanin_connection(const std::string& lab_interface, const std::string& leim_interface,
                                      int leim_index, int i, DEV_ELEMENT_ENUM* group, unsigned short* local_index,
                                      unsigned short* connection_index) const;
    // The graph of a block type (into *graph) and the fan-in count of one of its LEIMs.
    int get_ptr_block_fanin_graph(const std::string& lab_interface, const std::string& leim_interface,
                                  int leim_index, t_graph** graph);

    void set_die_info(DYGR_DIE_INFO* die_info) { m_die_info = die_info; }
    DYGR_DIE_INFO* get_die_info() const { return m_die_info; }
    bool is_initialised() const { return m_initialised; }
    int get_bit_array_size() const { return m_bit_array_size; }
    int get_special_bit_array_size() const { return m_special_bit_array_size; }
    int get_special_sram_start(int block_index) const;

private:
    // Owns the node records and edge arrays of every graph of the set.
    class CHUNK_ALLOC
    {
    public:
        t_node* nodes(int n);
        unsigned* fanins(std::size_t n);
        unsigned short* positions(std::size_t n);
        void release();

    private:
        std::vector<std::unique_ptr<t_node[]>> m_nodes;
        std::vector<std::unique_ptr<unsigned[]>> m_fanins;
        std::vector<std::unique_ptr<unsigned short[]>> m_positions;
    };

    int special_get_index_from_block_location(int x, int y) const { return x * m_ny + y; }
    void require_initialised() const;
    // Turns per-block LEIM counts (in m_special_sram_start) into starts and allocates both
    // byte arrays; the route timing info gives the regular bit count.
    void finish_initialisation(int num_regular_bits);
    void build_fanin_re_graph();
    // Counts the LEIMs of the block locations of LAB and local lines, the largest LEIM bit
    // number, and (with build_fanin) the block graphs.
    void build_special_bits(bool build_fanin);
    void build_block_fanin_graph(const std::string& lab_name, const std::string& leim_name);
    // Takes the edge arrays for the counted fan-ins of every node and resets the counts.
    void allocate_edges(t_graph& graph, int first_node);
    const t_graph& find_block_fanin_graph(const std::string& lab_interface, const std::string& leim_interface) const;
    int get_fanin_node_index(unsigned gid) const;
    void release();

    bool m_initialised;
    int m_bit_array_size;
    int m_special_bit_array_size;
    unsigned char* m_bit_array;
    unsigned char* m_special_bit_array;
    int m_special_max_num_bits;
    int m_num_of_blocks;
    int m_nx;
    int m_ny;
    int* m_special_sram_start;
    DYGR_DIE_INFO* m_die_info;
    DYGR_ROUTE_TIMING_INFO* m_route_timing_info;
    t_graph m_fanin_re_graph;
    std::map<std::string, t_graph> m_block_fanin_graphs;
    CHUNK_ALLOC m_chunk_allocator;
};

class TIS_ADVANCED_PARASITIC_DATA
{
public:
    TIS_ADVANCED_PARASITIC_DATA();
    // When create, a bit set built with (true, build_fanin, build_special).
    TIS_ADVANCED_PARASITIC_DATA(bool create, bool build_fanin, bool build_special);
    ~TIS_ADVANCED_PARASITIC_DATA();
    TIS_ADVANCED_PARASITIC_DATA(const TIS_ADVANCED_PARASITIC_DATA&) = delete;
    TIS_ADVANCED_PARASITIC_DATA& operator=(const TIS_ADVANCED_PARASITIC_DATA&) = delete;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    OMBREL_EXPORT static PDB_CLASS_THUNK<TIS_ADVANCED_PARASITIC_DATA> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

    void set_die_info(DYGR_DIE_INFO* die_info);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* get_general_interconnect_enabled_bit_set() const
    {
        return m_general_interconnect_enabled_bit_set;
    }
    // The holder takes ownership (the set it replaces is freed).
    void set_general_interconnect_enabled_bit_set(TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set);

private:
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* m_general_interconnect_enabled_bit_set;
};

// Sets, clears or reads the enabled routing bits of routing delay trees and LAB lines in the
// bit set of a parasitic data holder (not owned).  With lab_lines_by_leim, connections out of
// LAB lines and local lines are kept as special bits per LEIM; otherwise like any other.
class TIS_ADVANCED_PARASITIC_INFO
{
public:
    enum TIS_GET_SET_CLR_ENUM : int
    {
        TIS_GET = 0,
        TIS_SET = 1,
        TIS_CLR = 2
    };

    TIS_ADVANCED_PARASITIC_INFO(TIS_ADVANCED_PARASITIC_DATA* data, bool lab_lines_by_leim);

    void collect_enabled_bits_on_re_tree_by_tis_tree(TIS_RE_DELAY_TREE_NODE* root)
    {
        set_clr_enabled_bits_on_re_tree_by_tis_tree(root, TIS_SET);
    }
    void clr_enabled_bits_on_re_tree_by_tis_tree(TIS_RE_DELAY_TREE_NODE* root)
    {
        set_clr_enabled_bits_on_re_tree_by_tis_tree(root, TIS_CLR);
    }
    // Every connection of the tree below its source and down to its destinations.
    void set_clr_enabled_bits_on_re_tree_by_tis_tree(TIS_RE_DELAY_TREE_NODE* node, TIS_GET_SET_CLR_ENUM op);

    // The connections of a LAB line to LEIM leim_index of its block (-1: every LEIM).  The
    // destination gid is not used.  Get writes the first matching connection's two bit numbers.
    void get_set_clr_enabled_bits_on_lab_line_by_gid(unsigned src_gid, unsigned dst_gid, int leim_index,
                                                     const DYGR_DIE_INFO* die, TIS_GET_SET_CLR_ENUM op, int* bit1,
                                                     int* bit2);
    void get_enabled_bits_on_lab_line_by_gid(unsigned src_gid, unsigned dst_gid, int leim_index,
                                             const DYGR_DIE_INFO* die, int* bit1, int* bit2)
    {
        get_set_clr_enabled_bits_on_lab_line_by_gid(src_gid, dst_gid, leim_index, die, TIS_GET, bit1, bit2);
    }
    void set_enabled_bits_on_lab_line_by_gid(unsigned src_gid, unsigned dst_gid, int leim_index,
                                             const DYGR_DIE_INFO* die)
    {
        get_set_clr_enabled_bits_on_lab_line_by_gid(src_gid, dst_gid, leim_index, die, TIS_SET, nullptr, nullptr);
    }
    void clr_enabled_bits_on_lab_line_by_gid(unsigned src_gid, unsigned dst_gid, int leim_index,
                                             const DYGR_DIE_INFO* die)
    {
        get_set_clr_enabled_bits_on_lab_line_by_gid(src_gid, dst_gid, leim_index, die, TIS_CLR, nullptr, nullptr);
    }

private:
    void handle_connection(TIS_RE_DELAY_TREE_NODE* src, TIS_RE_DELAY_TREE_NODE* dst, TIS_GET_SET_CLR_ENUM op,
                           int* bit1, int* bit2);
    void handle_routing_connection(TIS_RE_DELAY_TREE_NODE* src, TIS_RE_DELAY_TREE_NODE* dst,
                                   const DYGR_DIE_INFO* die, TIS_GET_SET_CLR_ENUM op, int* bit1, int* bit2);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* bit_set() const;

    TIS_ADVANCED_PARASITIC_DATA* m_advanced_parasitic_data;
    bool m_lab_lines_by_leim;
};
