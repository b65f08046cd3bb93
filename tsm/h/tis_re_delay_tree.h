// A node of a routing delay tree.  A routed net is one tree: the root stands for the driving
// atom's output (the source), the leaves for the atom input pins that the net reaches (the
// destinations), every node between them for one routing element of the device's routing
// graph, named by its global id (gid).
//
// Children are linked through get_first_child and get_next_sibling; add_child puts a child at
// the front.  A node owns the nodes it links to (its first child and its next sibling), a root
// belongs to the netlist that holds it.  Destroying a node destroys everything reachable from
// it without recursion, so chains of any depth can be destroyed.
//
// Port types, flags, the sub-location and the physical port are packed into bit fields; the
// setters refuse (fatal internal error) a value that does not fit.  The key order of nodes
// (compare_node: gid, input port type, literal index, LEIM index) is the order of trees and
// children wherever the engine needs one.
//
// Threads: create_node and create_tree may run on several threads at once (the class-wide
// m_mutex serialises the allocation from a chunk allocator); everything else expects one
// thread per tree.
#pragma once

#include <fstream>
#include <map>
#include <ostream>
#include <vector>

#include "tapi_re_delay_tree_node_sys.h"

struct THR_MUTEX_IMPL;
typedef THR_MUTEX_IMPL* THR_MUTEX_OBJ;
class CDB_RE_NODE;
class CDB_RE_OBJECT;
class MEM_UTILS_CHUNK_ALLOC;
class TIS_FAMILY_INFO_MANAGER;
class TIS_FPGA_RE_DELAY_TREE_NODE;
class TIS_MANAGER_IMPL;
class TIS_RE_ATOM_NODE;
class TIS_RE_DELAY_TREE_TRANSIENT_NODE;
struct TIS_DELAY_WRAPPER;

// Working delays of the delay propagation (float seconds).  They are floats and are compared
// with floats only: a double of the same decimal value is not equal to them.
inline constexpr float TIS_DELAY_NOT_COMPUTED = -2.1e10f;
inline constexpr float TIS_DELAY_ON_CURRENT_PATH = -2.2e10f;
inline constexpr float TIS_DELAY_NO_VALUE_YET = -2.3e10f;

// Orders of sort_children_into_array; only the key order is supported.
enum TIS_RE_NODE_COMPARE_ENUM : int
{
    TIS_RE_NODE_COMPARE_BY_KEY = 1
};

class OMBREL_EXPORT TIS_RE_DELAY_TREE_NODE : public TAPI_RE_DELAY_TREE_NODE
{
public:
    // --- Creation and destruction ----------------------------------------------------------
    // A new node of the family's node class (families 7, 8, 9, 12, 14, 15, 17, 18, 44, 45, 47,
    // 51, 53, 54, 55 and 61; any other is the fatal "Unsupported device family."), from the
    // allocator when one is given (constructed in place; never deleted, see
    // free_non_chunk_data), else from the heap.
    static TIS_RE_DELAY_TREE_NODE* create_node(MEM_UTILS_CHUNK_ALLOC* alloc, unsigned gid, CDB_RE_TYPE type,
                                               TIS_FAMILY_INFO_MANAGER* manager, CDB_ATOM_NODE* atom);
    // The delay tree of the net that `re_node` drives; the root is the caller's.  With a map
    // (atom node by the gid of the atom's routing element), the root becomes its atom node's
    // output tree and each destination points to its sink's atom node; the map is only read.
    static TIS_RE_DELAY_TREE_NODE* create_tree(MEM_UTILS_CHUNK_ALLOC* alloc, CDB_RE_NODE* re_node,
                                               TIS_FAMILY_INFO_MANAGER* manager,
                                               std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes);
    // Adds the subtree of every fan-out of `output` below this node (first_level: the outputs
    // of the root itself, whose children take the output's port type as oterm type).
    void create_children(CDB_RE_OBJECT* output, bool first_level, TIS_FAMILY_INFO_MANAGER* manager,
                         std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes, MEM_UTILS_CHUNK_ALLOC* alloc);

    // Destroys every node reachable through the first child and the next sibling.
    ~TIS_RE_DELAY_TREE_NODE() override;
    // Not copyable, nor is any class derived from it: a node owns its subtree, and a copy
    // sharing its child links would delete them twice.
    TIS_RE_DELAY_TREE_NODE(const TIS_RE_DELAY_TREE_NODE&) = delete;
    TIS_RE_DELAY_TREE_NODE& operator=(const TIS_RE_DELAY_TREE_NODE&) = delete;
    // The release of a tree whose nodes came from a chunk allocator: runs every node's
    // destructor in place and frees nothing (the allocator's owner frees the memory).
    void free_non_chunk_data();

    void initialize(unsigned gid, CDB_RE_TYPE type, TIS_FAMILY_INFO_MANAGER* manager, CDB_ATOM_NODE* atom,
                    bool is_src, bool is_dest, unsigned short literal_idx);

    // --- Persistence -----------------------------------------------------------------------
    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_ABSTRACT_CLASS_THUNK<TIS_RE_DELAY_TREE_NODE> s_thunk;
    // A refused read destroys every node on its own: each forgets its links first.
    void pdb_unlink() noexcept
    {
        m_first_child = nullptr;
        m_next_sibling = nullptr;
    }

    // --- Child list ------------------------------------------------------------------------
    void add_child(TAPI_RE_DELAY_TREE_NODE* child) override;
    bool has_children() const override { return m_first_child != nullptr; }
    int get_num_children() const override;
    TIS_RE_DELAY_TREE_NODE* get_first_child() override { return m_first_child; }
    const TIS_RE_DELAY_TREE_NODE* get_first_child() const override { return m_first_child; }
    TIS_RE_DELAY_TREE_NODE* get_next_sibling() override { return m_next_sibling; }
    const TIS_RE_DELAY_TREE_NODE* get_next_sibling() const override { return m_next_sibling; }
    TIS_RE_DELAY_TREE_NODE* find_child_with_gid(unsigned gid);
    TIS_RE_DELAY_TREE_NODE* find_child_with_gid_and_iterm_type(unsigned gid, DB_INPUT_PORT_TYPE type);
    // Relinks the children in the order of the transient nodes' load indices (one transient
    // node per child; stable).
    void sort_child_nodes_by_load_index(TIS_RE_DELAY_TREE_TRANSIENT_NODE** nodes);
    // A new array of the children in key order (the caller deletes it as an array); a count
    // of 0 is replaced by the number of children.
    TIS_RE_DELAY_TREE_NODE** sort_children_into_array(int& count, TIS_RE_NODE_COMPARE_ENUM order);

    // --- Fields ----------------------------------------------------------------------------
    void set_gid(unsigned gid) override { m_gid = gid; }
    void set_re_type(CDB_RE_TYPE type) override;
    void set_iterm_type(DB_INPUT_PORT_TYPE type) override;
    void set_oterm_type(DB_OUTPUT_PORT_TYPE type) override;
    void set_sub_loc(int sub_loc) override;
    void set_physical_port(unsigned short port);
    void set_iterm_literal_idx(unsigned short literal_idx) override { m_iterm_literal_idx = literal_idx; }
    void set_as_src() override { m_is_src = 1; }
    void set_as_dest() override { m_is_dest = 1; }
    void set_iterm(CDB_ATOM_ITERM* iterm) override;
    void set_oterm(CDB_ATOM_OTERM* oterm) override;
    void set_atom_node(TIS_RE_ATOM_NODE* atom_node) { m_re_atom_node = atom_node; }

    unsigned get_gid() const override { return m_gid; }
    virtual CDB_RE_TYPE get_re_type() const { return static_cast<CDB_RE_TYPE>(m_re_type); }
    DB_INPUT_PORT_TYPE get_iterm_type() const override { return static_cast<DB_INPUT_PORT_TYPE>(m_iterm_type); }
    DB_OUTPUT_PORT_TYPE get_oterm_type() const override { return static_cast<DB_OUTPUT_PORT_TYPE>(m_oterm_type); }
    int get_sub_loc() const { return m_sub_loc; }
    unsigned short get_iterm_literal_idx() const override { return m_iterm_literal_idx; }
    unsigned short get_physical_port() const override { return m_physical_port; }
    bool is_src() const override { return m_is_src != 0; }
    bool is_dest() const override { return m_is_dest != 0; }
    TIS_RE_ATOM_NODE* get_atom_node() const { return m_re_atom_node; }
    float get_to_destination_delay() const { return m_to_destination_delay; }
    float get_from_source_delay() const { return m_from_source_delay; }
    // The port types of a node that stands for no atom term.
    static DB_INPUT_PORT_TYPE get_default_iterm_type();
    static DB_OUTPUT_PORT_TYPE get_default_oterm_type();

    TIS_RE_DELAY_TREE_NODE* cast_to_tis_re_delay_tree_node() override { return this; }

    // --- Slots of the node classes ---------------------------------------------------------
    virtual void set_num_ioclkmux_fanout(unsigned) {}
    virtual void set_is_fdim(bool is_fdim) = 0;
    virtual unsigned get_num_ioclkmux_fanout() const { return 0; }
    virtual int get_leim_idx() const = 0;
    virtual TIS_FPGA_RE_DELAY_TREE_NODE* cast_to_fpga_re_delay_tree_node() { return nullptr; }
    virtual TIS_RE_DELAY_TREE_NODE* cast_to_bf_re_delay_tree_node() { return nullptr; }
    // Whether the two nodes have the same key and I/O clock-multiplexer fan-out; with `dump`,
    // a differing pair writes one line to the stream.
    virtual bool equal_node(TIS_RE_DELAY_TREE_NODE* other, bool dump, std::ostream& stream) = 0;
    // -1, 0 or 1 in the key order.
    virtual int compare_node(TIS_RE_DELAY_TREE_NODE* other) = 0;

    // --- Whole trees -----------------------------------------------------------------------
    // Whether the two subtrees are equal (roots equal_node, same destinations, children equal
    // pairwise in key order); with `dump`, the first difference is written to the stream.
    bool equal_tree(TIS_RE_DELAY_TREE_NODE* other, bool dump, std::ostream& stream);
    // Checks the structure of a freshly built tree; broken rules go to the debug channel.
    bool is_tree_valid() override;
    bool is_node_valid(TIS_RE_DELAY_TREE_NODE* parent);
    // The tree as one line of indented node texts and two line breaks: dump_to_file replaces
    // the file whole (a temporary beside it renamed into place), append_to_file adds the text
    // at its end and syncs it.  A file that cannot be written is left as it was (what an
    // append had written before a failure stays) and the failure goes to the debug channel.
    void dump_to_file(const char* path);
    void append_to_file(const char* path);
    void dump_subtree_to_file(std::ostream& stream, int depth);
    void dump_node_to_file(std::ostream& stream, int depth);

    // --- Delay propagation -----------------------------------------------------------------
    // The worst (shortest_path: best) delay from this node's input to the next register, over
    // this node and (for a root's walk) its following siblings; every node computed is
    // appended to `collected` once, in the order its computation finished.
    float compute_to_destination_delays(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager,
                                        std::vector<TIS_RE_DELAY_TREE_NODE*>* collected, bool shortest_path);
    // One node's step of the from-source pass: hands the path delay on to the children and
    // scales the node's stored delay when its path delay is above the threshold.
    void compute_from_source_delays_and_modify_re_delays(std::ostream* trace, bool tracing,
                                                         TIS_MANAGER_IMPL* manager, bool shortest_path,
                                                         float reduction_base, float reduction_slope,
                                                         float threshold_ns);
    void set_from_source_delay(float value, bool shortest_path);
    // Undoes earlier delay modifications of this node, its subtree and its following siblings.
    void recover_original_re_delay(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager);

    static THR_MUTEX_OBJ m_mutex;

protected:
    TIS_RE_DELAY_TREE_NODE();
    TIS_RE_DELAY_TREE_NODE(unsigned gid, CDB_RE_TYPE type, TIS_FAMILY_INFO_MANAGER* manager, CDB_ATOM_NODE* atom);

    // The location index of the I/O buffer of an I/O atom; all ones when there is none.
    unsigned get_buffer_gid_from_node(CDB_ATOM_NODE* io_atom);
    static int my_round(double value) { return static_cast<int>(value + 0.5); }

private:
    // The stored delay record of the node's key (gid, input port type, literal index) under its
    // physical port and adder 0; false when there is none.
    static bool get_stored_delay(TIS_MANAGER_IMPL* manager, const TIS_RE_DELAY_TREE_NODE* node,
                                 TIS_DELAY_WRAPPER* delays);
    static void store_delay(TIS_MANAGER_IMPL* manager, const TIS_RE_DELAY_TREE_NODE* node,
                            const TIS_DELAY_WRAPPER& delays);
    // The mean of the stored rise and fall delays; 0 when there is none or either is illegal.
    float get_own_delay(TIS_MANAGER_IMPL* manager) const;

    TIS_RE_DELAY_TREE_NODE* m_first_child;
    TIS_RE_DELAY_TREE_NODE* m_next_sibling;
    unsigned m_gid;
    unsigned short m_re_type;
    unsigned short m_iterm_type;
    unsigned short m_oterm_type : 14;
    unsigned short m_is_src : 1;
    unsigned short m_is_dest : 1;
    unsigned short m_iterm_literal_idx;
    int m_sub_loc : 12;
    unsigned m_physical_port : 2;
    TIS_RE_ATOM_NODE* m_re_atom_node;
    float m_to_destination_delay;
    float m_from_source_delay;
};
