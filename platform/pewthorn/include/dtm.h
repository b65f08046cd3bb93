// pewthorn: the device timing model, a tree of DTM_NODE objects per timing model and corner.
//
// A node has an id (DTM_NODE_ENUM), ordered children of distinct ids, and its own data:
// - values: integers and floats, each keyed by a data kind (DTM_ENUM) and 11 qualifiers
//   (DTM_NODE_ENUM; unused places are 0);
// - arcs: integer delays between two ports, keyed by the port-kind pair (input to output,
//   input to buried, buried to output, buried to buried), the two port types, a condition
//   (DTM_ENUM; DTM_NONE for the untagged arc) and two node enums (the transitions);
// - register values: integers keyed by a buried port, a kind and two node enums.
// A node may also carry the flag it was cloned with and a link to the node it was copied from.
//
// Paths. get_node walks a path of up to ten node enums from this node: each enum names a child
// of the node reached so far, 0 ends the path, and a path that starts with 0 reaches nothing.
// A value read walks those of its leading qualifiers that name children and keys the value
// with the qualifiers that are left (moved to the front, the rest 0). A missing integer reads
// DTM_ILLEGAL_DELAY, a missing float DTM_ILLEGAL_FLOAT.
//
// Ownership. A node owns its children and deletes them with itself. A link is not owned: the
// linked node must outlive the link, as in memory. A node read back from an archive shares
// the linked nodes that the read made for it and that hang in no tree: such a node is deleted
// once the read links of the caller's trees no longer reach it, directly or through other such
// nodes (also when such nodes link to one another in a ring); a linked node that goes first
// unlinks them. (The root of a read graph is the caller's, also when nodes of the graph link
// to it.) Deleting a tree nests no call per level: trees of any depth are deleted.
//
// Bad calls (a null node where one is needed, a node added below two parents or below itself,
// an index outside a table) are fatal internal errors with the module tag "DTM"; nothing
// here reads outside input except the archive, which the persistence framework bounds.
//
// Threads: const members only read; one thread at a time changes a tree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mem.h"
#include "pdb.h"

#define PEWTHORN_EXPORT __attribute__((visibility("default")))

// Enumerations of other libraries that the calls take; their values are the owners'.
enum DEV_IO_STANDARD_ENUM : int;
enum DEV_CURRENT_STRENGTH_ENUM : int;
enum DEV_OCT_IMPEDANCE_MATCHING_ENUM : int;
enum DB_INPUT_PORT_TYPE : int;
enum DB_OUTPUT_PORT_TYPE : int;
enum DB_BURIED_PORT_TYPE : int;

// Node enumerations: node ids and qualifiers. Every 32-bit value may occur.
enum DTM_NODE_ENUM : int
{
    DTM_NODE_NONE = 0,
    DTM_MT_LCELL_COMB = 96,
    DTM_MT_LCELL_FF = 97,
    DTM_MT_MIN = 170,
    DTM_MT_MAX = 171,
};

// Data enumerations: value kinds and arc conditions. Every 32-bit value may occur.
enum DTM_ENUM : int
{
    DTM_NONE = 0,
    DTM_FF_TH = 9,
    DTM_CLK_MX = 995,
    DTM_NCLK_MX = 996,
};

// A missing integer delay or value: 0x80000001.
inline constexpr int DTM_ILLEGAL_DELAY = static_cast<int>(0x80000001u);
// A missing float value, as the float reads answer it (-123456792.0, bits 0xCCEB79A3, when held
// in a float).
inline constexpr double DTM_ILLEGAL_FLOAT = -123456789.9;
// The timing store's marker of a missing delay in its float delay records (bits 0xFF61B1E6).
inline constexpr float DTM_ILLEGAL_FLOAT_DELAY = -3.0e38f;

class PEWTHORN_EXPORT DTM_NODE : public PDB_VIRTUAL_OBJECT
{
public:
    static constexpr int M_CONDITION_ARRAY_SIZE = 3;
    static constexpr int M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE = 5;
    static constexpr int MAX_PATH_LENGTH = 10;
    static constexpr int MAX_QUALIFIERS = 11;

    // The transition conditions: {61, 60, 0}; inputs {61, 61, 60, 60, 0} and outputs
    // {61, 60, 61, 60, 0} pair up by index.
    static const DTM_NODE_ENUM m_condition[M_CONDITION_ARRAY_SIZE];
    static const DTM_NODE_ENUM m_input_condition[M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE];
    static const DTM_NODE_ENUM m_output_condition[M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE];

    explicit DTM_NODE(DTM_NODE_ENUM id = DTM_NODE_NONE);
    // Deletes the children; a node deleted while it hangs below a parent leaves the parent first.
    ~DTM_NODE() override;
    DTM_NODE(const DTM_NODE&) = delete;
    DTM_NODE& operator=(const DTM_NODE&) = delete;

    // Persistence: id, clone flag, link, children, values, arcs and register values.
    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    static PDB_CLASS_THUNK<DTM_NODE> s_thunk;
    // Forgets the other nodes of a refused read (children, parent, link, link holders)
    // without deleting them: the persistence framework releases each of them on its own.
    void pdb_unlink() noexcept;
    // The end of a read that checks ownership: a node that an owning pointer holds (a
    // parent's child list, or a list of its reader's) lives for that owner only, not for
    // the nodes linked to it; one that nothing holds is owned when it lives for its links.
    bool pdb_owned(bool held) noexcept;

    // --- Tree -------------------------------------------------------------------------------
    DTM_NODE_ENUM get_id() const { return m_id; }
    DTM_NODE* get_node(DTM_NODE_ENUM e0, DTM_NODE_ENUM e1 = DTM_NODE_NONE, DTM_NODE_ENUM e2 = DTM_NODE_NONE,
                       DTM_NODE_ENUM e3 = DTM_NODE_NONE, DTM_NODE_ENUM e4 = DTM_NODE_NONE,
                       DTM_NODE_ENUM e5 = DTM_NODE_NONE, DTM_NODE_ENUM e6 = DTM_NODE_NONE,
                       DTM_NODE_ENUM e7 = DTM_NODE_NONE, DTM_NODE_ENUM e8 = DTM_NODE_NONE,
                       DTM_NODE_ENUM e9 = DTM_NODE_NONE) const;
    int get_child_count() const { return static_cast<int>(m_children.size()); }
    // Child number i in order; i outside 0 .. get_child_count() - 1 is a fatal internal error.
    DTM_NODE* get_child(int i) const;
    DTM_NODE* get_parent() const { return m_parent; }
    // A stamp of the data of the subtree: it changes whenever a value, arc or register value of
    // this node or of a node below it is written (also with the value it had), a child is added
    // below it, removed or moved, and when a read fills the node. No two changes of any node in
    // the process get the same stamp, so a stamp kept beside a node's address never matches a
    // node made later at that address. A reader may keep what it read of a subtree together
    // with the stamp and use it again while the stamp is unchanged.
    std::uint64_t get_version() const { return m_version; }

    // A copy in the segment (null: the default segment): with `deep` the whole subtree, else
    // the node with its own data only. The copy carries `flag` (get_clone_flag) and no link.
    // Null only when the copy fails.
    DTM_NODE* clone(MEM_SEGMENT* segment, bool deep, bool flag) const;
    bool get_clone_flag() const { return m_clone_flag; }
    // Remembers `source` as the node this one was copied from. False for a null source, for a
    // node that is linked already, and when the link fails.
    bool link_clone(DTM_NODE* source);
    DTM_NODE* get_link() const { return m_link; }

    // Hangs `child` below the node at the path (no path: below this node), making the nodes of
    // the path that are missing. False when that node has a child of the child's id already
    // (the child is then not taken) and when the add fails. A null child, a child that hangs
    // below another node, and a child that would hang below itself are fatal internal errors.
    bool add_node(DTM_NODE* child, DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE,
                  DTM_NODE_ENUM e2 = DTM_NODE_NONE, DTM_NODE_ENUM e3 = DTM_NODE_NONE,
                  DTM_NODE_ENUM e4 = DTM_NODE_NONE, DTM_NODE_ENUM e5 = DTM_NODE_NONE,
                  DTM_NODE_ENUM e6 = DTM_NODE_NONE, DTM_NODE_ENUM e7 = DTM_NODE_NONE,
                  DTM_NODE_ENUM e8 = DTM_NODE_NONE, DTM_NODE_ENUM e9 = DTM_NODE_NONE);
    // Detaches the child of that id and hands it to the caller; null when there is none.
    DTM_NODE* remove_node(DTM_NODE_ENUM id);
    // Moves every child below `dest`, in order; a moved child replaces (and deletes) dest's
    // child of the same id in its place, the others are appended. dest null, this node or a
    // node below it is a fatal internal error, and so is a child that would replace this node
    // itself (a child of this node's id moved to this node's parent).
    void move_children(DTM_NODE* dest);

    // target takes every value, arc and register value of source that root lacks or holds with
    // another value. Only the three nodes' own data count, not their children.
    void diff_clone_node_data(DTM_NODE* root, DTM_NODE* source, DTM_NODE* target);
    // source's own data become a copy of root's.
    void resync_source_with_root(DTM_NODE* root, DTM_NODE* source);

    // Writes the subtree, one line per node and datum, `indent` spaces deeper per level;
    // integer values are shown multiplied by `int_scale`, float values by `float_scale`.
    void dump(std::ostream& out, int indent, double int_scale, double float_scale) const;

    // --- Values -----------------------------------------------------------------------------
    int get_node_delay(DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE, DTM_NODE_ENUM q1 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q2 = DTM_NODE_NONE, DTM_NODE_ENUM q3 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q4 = DTM_NODE_NONE, DTM_NODE_ENUM q5 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q6 = DTM_NODE_NONE, DTM_NODE_ENUM q7 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q8 = DTM_NODE_NONE, DTM_NODE_ENUM q9 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q10 = DTM_NODE_NONE) const;
    // The setting form: a data enumeration (a setting's, get_dtm_enum_for_index) as the first
    // qualifier.
    int get_node_delay(DTM_ENUM kind, DTM_ENUM first, DTM_NODE_ENUM q1 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q2 = DTM_NODE_NONE, DTM_NODE_ENUM q3 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q4 = DTM_NODE_NONE, DTM_NODE_ENUM q5 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q6 = DTM_NODE_NONE, DTM_NODE_ENUM q7 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q8 = DTM_NODE_NONE, DTM_NODE_ENUM q9 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q10 = DTM_NODE_NONE) const;
    // The I/O-standard form: the kind is get_io_standard_dtm_enum_from_dev_enum(standard).
    int get_node_delay(DEV_IO_STANDARD_ENUM standard, DTM_NODE_ENUM q0 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q1 = DTM_NODE_NONE, DTM_NODE_ENUM q2 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q3 = DTM_NODE_NONE, DTM_NODE_ENUM q4 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q5 = DTM_NODE_NONE, DTM_NODE_ENUM q6 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q7 = DTM_NODE_NONE, DTM_NODE_ENUM q8 = DTM_NODE_NONE,
                       DTM_NODE_ENUM q9 = DTM_NODE_NONE, DTM_NODE_ENUM q10 = DTM_NODE_NONE) const;
    // The delay of a delay-chain node under the data enumeration of a setting: the setting form
    // by the name the chain calculations use.
    int get_delay_chain_delay(DTM_ENUM kind, DTM_ENUM setting, DTM_NODE_ENUM q1 = DTM_NODE_NONE,
                              DTM_NODE_ENUM q2 = DTM_NODE_NONE, DTM_NODE_ENUM q3 = DTM_NODE_NONE,
                              DTM_NODE_ENUM q4 = DTM_NODE_NONE, DTM_NODE_ENUM q5 = DTM_NODE_NONE,
                              DTM_NODE_ENUM q6 = DTM_NODE_NONE, DTM_NODE_ENUM q7 = DTM_NODE_NONE,
                              DTM_NODE_ENUM q8 = DTM_NODE_NONE, DTM_NODE_ENUM q9 = DTM_NODE_NONE,
                              DTM_NODE_ENUM q10 = DTM_NODE_NONE) const;
    // The indexed form: the setting form with get_dtm_enum_for_index(index).
    int get_delay_chain_node_delay(DTM_ENUM kind, int index, DTM_NODE_ENUM q1 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM q2 = DTM_NODE_NONE, DTM_NODE_ENUM q3 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM q4 = DTM_NODE_NONE, DTM_NODE_ENUM q5 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM q6 = DTM_NODE_NONE, DTM_NODE_ENUM q7 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM q8 = DTM_NODE_NONE, DTM_NODE_ENUM q9 = DTM_NODE_NONE,
                                   DTM_NODE_ENUM q10 = DTM_NODE_NONE) const;
    // Overwrites an existing value (false when there is none) / adds or overwrites one (false
    // only when the add fails). The value is keyed on the node that the qualifiers walk to; an
    // add makes no nodes.
    bool set_node_delay(int value, DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q1 = DTM_NODE_NONE, DTM_NODE_ENUM q2 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q3 = DTM_NODE_NONE, DTM_NODE_ENUM q4 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q5 = DTM_NODE_NONE, DTM_NODE_ENUM q6 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q7 = DTM_NODE_NONE, DTM_NODE_ENUM q8 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q9 = DTM_NODE_NONE, DTM_NODE_ENUM q10 = DTM_NODE_NONE);
    bool add_node_delay(int value, DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q1 = DTM_NODE_NONE, DTM_NODE_ENUM q2 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q3 = DTM_NODE_NONE, DTM_NODE_ENUM q4 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q5 = DTM_NODE_NONE, DTM_NODE_ENUM q6 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q7 = DTM_NODE_NONE, DTM_NODE_ENUM q8 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q9 = DTM_NODE_NONE, DTM_NODE_ENUM q10 = DTM_NODE_NONE);
    // The float values, in the same three forms as the integers: DTM_ILLEGAL_FLOAT when absent.
    double get_node_float(DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE, DTM_NODE_ENUM q1 = DTM_NODE_NONE,
                          DTM_NODE_ENUM q2 = DTM_NODE_NONE, DTM_NODE_ENUM q3 = DTM_NODE_NONE,
                          DTM_NODE_ENUM q4 = DTM_NODE_NONE, DTM_NODE_ENUM q5 = DTM_NODE_NONE,
                          DTM_NODE_ENUM q6 = DTM_NODE_NONE, DTM_NODE_ENUM q7 = DTM_NODE_NONE,
                          DTM_NODE_ENUM q8 = DTM_NODE_NONE, DTM_NODE_ENUM q9 = DTM_NODE_NONE,
                          DTM_NODE_ENUM q10 = DTM_NODE_NONE) const;
    bool set_node_float(double value, DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q1 = DTM_NODE_NONE, DTM_NODE_ENUM q2 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q3 = DTM_NODE_NONE, DTM_NODE_ENUM q4 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q5 = DTM_NODE_NONE, DTM_NODE_ENUM q6 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q7 = DTM_NODE_NONE, DTM_NODE_ENUM q8 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q9 = DTM_NODE_NONE, DTM_NODE_ENUM q10 = DTM_NODE_NONE);
    bool add_node_float(double value, DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q1 = DTM_NODE_NONE, DTM_NODE_ENUM q2 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q3 = DTM_NODE_NONE, DTM_NODE_ENUM q4 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q5 = DTM_NODE_NONE, DTM_NODE_ENUM q6 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q7 = DTM_NODE_NONE, DTM_NODE_ENUM q8 = DTM_NODE_NONE,
                        DTM_NODE_ENUM q9 = DTM_NODE_NONE, DTM_NODE_ENUM q10 = DTM_NODE_NONE);

    // --- Arcs -------------------------------------------------------------------------------
    // The delay of the arc, DTM_ILLEGAL_DELAY when there is none.
    int get_p2p_node_delay(DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to, DTM_ENUM condition = DTM_NONE,
                           DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE) const;
    int get_p2p_node_delay(DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to, DTM_ENUM condition = DTM_NONE,
                           DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE) const;
    int get_p2p_node_delay(DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to, DTM_ENUM condition = DTM_NONE,
                           DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE) const;
    int get_p2p_node_delay(DB_BURIED_PORT_TYPE from, DB_BURIED_PORT_TYPE to, DTM_ENUM condition = DTM_NONE,
                           DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE) const;
    // Overwrites an existing arc; false when there is none. Without a condition the untagged
    // arc (DTM_NONE) is meant.
    bool set_p2p_node_delay(int delay, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                            DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool set_p2p_node_delay(int delay, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to,
                            DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool set_p2p_node_delay(int delay, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                            DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool set_p2p_node_delay(int delay, DB_BURIED_PORT_TYPE from, DB_BURIED_PORT_TYPE to,
                            DTM_NODE_ENUM e0 = DTM_NODE_NONE, DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool set_p2p_node_delay(int delay, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to, DTM_ENUM condition,
                            DTM_NODE_ENUM e0, DTM_NODE_ENUM e1);
    bool set_p2p_node_delay(int delay, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to, DTM_ENUM condition,
                            DTM_NODE_ENUM e0, DTM_NODE_ENUM e1);
    bool set_p2p_node_delay(int delay, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to, DTM_ENUM condition,
                            DTM_NODE_ENUM e0, DTM_NODE_ENUM e1);
    bool set_p2p_node_delay(int delay, DB_BURIED_PORT_TYPE from, DB_BURIED_PORT_TYPE to, DTM_ENUM condition,
                            DTM_NODE_ENUM e0, DTM_NODE_ENUM e1);
    // Adds the arc or overwrites it; false only when the add fails.
    bool add_p2p_node_delay(int delay, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                            DTM_ENUM condition = DTM_NONE, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                            DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool add_p2p_node_delay(int delay, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to,
                            DTM_ENUM condition = DTM_NONE, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                            DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool add_p2p_node_delay(int delay, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                            DTM_ENUM condition = DTM_NONE, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                            DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool add_p2p_node_delay(int delay, DB_BURIED_PORT_TYPE from, DB_BURIED_PORT_TYPE to,
                            DTM_ENUM condition = DTM_NONE, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                            DTM_NODE_ENUM e1 = DTM_NODE_NONE);

    // --- Register values --------------------------------------------------------------------
    int get_ff_node_delay(DB_BURIED_PORT_TYPE reg, DTM_ENUM kind, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                          DTM_NODE_ENUM e1 = DTM_NODE_NONE) const;
    bool set_ff_node_delay(int delay, DB_BURIED_PORT_TYPE reg, DTM_ENUM kind, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                           DTM_NODE_ENUM e1 = DTM_NODE_NONE);
    bool add_ff_node_delay(int delay, DB_BURIED_PORT_TYPE reg, DTM_ENUM kind, DTM_NODE_ENUM e0 = DTM_NODE_NONE,
                           DTM_NODE_ENUM e1 = DTM_NODE_NONE);

    // --- Translations -------------------------------------------------------------------------
    // Delay-chain settings 0 to 144 (RAM widths up to 144 are read as settings too) and waveform
    // points 0 to 9 as data enumerations, and the device's I/O standards, current strengths and
    // OCT settings (1 to count - 1; 0 is the device's invalid value) as enumerations of the
    // model; every value outside gives 0.
    static DTM_ENUM get_dtm_enum_for_index(int index);
    static DTM_ENUM get_dtm_point_enum_for_index(int index);
    static DTM_ENUM get_io_standard_dtm_enum_from_dev_enum(DEV_IO_STANDARD_ENUM standard);
    static DTM_NODE_ENUM get_current_strength_dtm_enum_from_dev_enum(DEV_CURRENT_STRENGTH_ENUM strength);
    static DTM_NODE_ENUM get_oct_dtm_enum_from_dev_enum(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct);

    // The first value of each translated range; an enum of a range is its base plus the index
    // or the device value. No number of the model's own enumerations lies in these ranges.
    static constexpr int DTM_INDEX_ENUM_BASE = 0x10000;
    static constexpr int DTM_INDEX_ENUM_COUNT = 145;
    static constexpr int DTM_POINT_ENUM_BASE = 0x10100;
    static_assert(DTM_INDEX_ENUM_BASE + DTM_INDEX_ENUM_COUNT <= DTM_POINT_ENUM_BASE);
    static constexpr int DTM_POINT_ENUM_COUNT = 10;
    static constexpr int DTM_IO_STANDARD_ENUM_BASE = 0x10200;
    static constexpr int DTM_IO_STANDARD_COUNT = 124;
    static constexpr int DTM_CURRENT_STRENGTH_ENUM_BASE = 0x10400;
    static constexpr int DTM_CURRENT_STRENGTH_COUNT = 19;
    static constexpr int DTM_OCT_ENUM_BASE = 0x10500;
    static constexpr int DTM_OCT_COUNT = 47;

    // Keys of the node's own data; public for the library's own helpers.
    struct VALUE_KEY
    {
        int m_kind;
        int m_qualifiers[MAX_QUALIFIERS];
        auto operator<=>(const VALUE_KEY&) const = default;
    };
    struct ARC_KEY
    {
        int m_pair;  // 0 input-output, 1 input-buried, 2 buried-output, 3 buried-buried
        int m_from;
        int m_to;
        int m_condition;
        int m_e0;
        int m_e1;
        auto operator<=>(const ARC_KEY&) const = default;
    };
    struct REGISTER_KEY
    {
        int m_register;
        int m_kind;
        int m_e0;
        int m_e1;
        auto operator<=>(const REGISTER_KEY&) const = default;
    };
    template <class KEY, class VALUE>
    struct ENTRY
    {
        KEY m_key;
        VALUE m_value;
    };
    // The data of one kind: an open-addressing table whose slots hold the entries themselves,
    // so that a read probes one block, mostly one slot. Up to INLINE entries (0 or a power of
    // two) live in slots inside the table itself, and so inside the node, where a read finds
    // them without first loading where they are; more move to a heap table of a power of two
    // of slots, at most three quarters full. Probing is linear. Entries are added or
    // overwritten, never removed one by one. Defined in the library's sources and used by them
    // only, so not exported (calls into it stay direct).
    template <class KEY, class VALUE, std::size_t INLINE>
    class __attribute__((visibility("hidden"))) DATA_TABLE
    {
    public:
        const VALUE* find(const KEY& key) const;
        // Sets an existing entry, or with `add` adds it. False when it is missing and not added.
        bool put(const KEY& key, const VALUE& value, bool add);
        // The entries in ascending key order, the order of the archive and of dumps.
        std::vector<ENTRY<KEY, VALUE>> sorted() const;
        // Calls f(entry) for every entry, in slot order.
        template <class F>
        void for_each(F f) const;

    private:
        struct SLOT
        {
            ENTRY<KEY, VALUE> m_entry;
            // 0 for a free slot, else bits of the key's hash that are never all 0: most
            // other keys met on a probe differ here and are passed over without comparing.
            std::uint8_t m_tag;
        };
        // Of `count` slots, the one that holds the key, else the free slot where the key would
        // go; null when every slot is taken by other keys.
        template <class S>
        static S* probe(S* slots, std::size_t count, const KEY& key);
        // Moves the entries to a heap table of `count` slots.
        void rehash(std::size_t count);

        std::size_t m_count = 0;
        // Empty while the entries fit into m_inline.
        std::vector<SLOT> m_heap;
        std::array<SLOT, INLINE> m_inline{};
    };
    struct DATA
    {
        // The integer values and the arcs, read most, keep a few entries inline.
        DATA_TABLE<VALUE_KEY, int, 4> m_ints;
        DATA_TABLE<ARC_KEY, int, 4> m_arcs;
        DATA_TABLE<VALUE_KEY, double, 0> m_floats;
        DATA_TABLE<REGISTER_KEY, int, 0> m_registers;
    };

private:
    struct CHILD_INDEX
    {
        int m_id;
        DTM_NODE* m_node;
    };

    DTM_NODE* find_child(int id) const;
    DTM_NODE* walk(const int* path, int length) const;
    const DTM_NODE* key_value(DTM_ENUM kind, const int* qualifiers, VALUE_KEY& key) const;
    void attach(DTM_NODE* child);
    void detach(int position);
    bool is_at_or_below(const DTM_NODE* node) const;
    int read_int(DTM_ENUM kind, const int* qualifiers) const;
    bool write_int(int value, DTM_ENUM kind, const int* qualifiers, bool add);
    bool write_float(double value, DTM_ENUM kind, const int* qualifiers, bool add);
    int read_arc(int pair, int from, int to, int condition, int e0, int e1) const;
    bool write_arc(int delay, int pair, int from, int to, int condition, int e0, int e1, bool add);
    DTM_NODE* copy_subtree(bool deep, bool flag) const;
    // Drops the link; a node that lived for the nodes linked to it goes once nothing of the
    // caller's reaches it through links any more.
    void drop_link();
    // Whether a node that lives for links is reached through links from a tree of the caller's.
    bool held_by_caller() const;
    // Marks the node dying and deletes it after the deletion under way (see ~DTM_NODE).
    static void delete_later(DTM_NODE* node);
    void index_child(DTM_NODE* child);
    void put_index(int id, DTM_NODE* node);
    void dump_lines(std::ostream& out, int depth, int indent, double int_scale, double float_scale) const;
    // Gives this node and every node above it a new stamp (get_version).
    void touch();
    // The top of the tree that this node hangs in while a read builds it (see m_read_up).
    DTM_NODE* read_top();

    // Read by every walk and every datum lookup, so kept together at the front.
    DTM_NODE_ENUM m_id;
    std::uint64_t m_version;
    // Open-addressing table of the children by id (a power of two of slots, at most half full).
    std::vector<CHILD_INDEX> m_child_index;
    DATA m_data;

    bool m_clone_flag;
    // Set while the node lives only for the nodes that a read linked to it.
    bool m_shared_by_links;
    // The link holds the linked node (set on the nodes that a read linked).
    bool m_link_holds;
    // Set once a read has filled the node (its id is known).
    bool m_read_done;
    // Set while the destructor runs.
    bool m_dying;
    std::size_t m_indexed;
    // The nodes whose read link holds this node.
    std::vector<DTM_NODE*> m_link_holders;
    DTM_NODE* m_parent;
    DTM_NODE* m_link;
    // Set by the read that made the node: its parent or a node above it in the trees that the
    // read builds (null at a top), shortened each time read_top passes, so that finding a top
    // costs little however deep the read's trees are.  Not kept outside that read.
    DTM_NODE* m_read_up;
    std::vector<DTM_NODE*> m_children;
};

// Names of node enumerations as the scripting commands write them.
class PEWTHORN_EXPORT DTM_STRING
{
public:
    // The node enumeration named exactly by the text ("HPAD" 46, "VPAD" 47, "CLKPAD" 48,
    // "HIGH_SPEED" 161, "LOW_SPEED" 162, ...); 0 for a null or unknown text.
    static DTM_NODE_ENUM get_dtm_node_enum(const char* text);
};

// The answer of a scripting command: a message and a 32-bit status (0: done, 3: refused).
class PEWTHORN_EXPORT DTM_TCL_REPORT
{
public:
    DTM_TCL_REPORT() : m_status(0) {}

    // Keeps the text as the report's message; a report with a message is a refusal (status 3).
    void set_msg(const std::string& text)
    {
        m_msg = text;
        m_status = 3;
    }
    const std::string& get_msg() const { return m_msg; }
    void set_status(int status) { m_status = status; }
    int get_status() const { return m_status; }

private:
    std::string m_msg;
    int m_status;
};
