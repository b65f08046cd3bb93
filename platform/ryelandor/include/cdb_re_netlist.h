// The routing netlist: the routing elements (CDB_RE_NODE) of a routed design and the objects
// (CDB_RE_OBJECT) through which they connect.
//
// An element has its routing-graph global id (gid), its routing-element type, the atom it
// belongs to (none for plain routing), whether it is an atom input pin (a sink), its input and
// output objects, whether it declares literals (an element that does uses the literal index of
// its objects), and a routing-model answer (elements of type CDB_RE_MODELLED_ENUM only).  The
// router also marks elements: a source or destination element (where routing starts or ends:
// a walk along the routing stops there), a core element (routing of the core fabric, as
// against the I/O's own lines), a pass-through element (one that only repeats its single
// input: a search for the element that drives an input looks past it), and the element's index
// among the lines of its block (-1: none); and it names elements of a block's local routing:
// the block's element kind, the element's name, its line name and the index of its block.  An
// output object has fan-out edges in order; each gives the next element, the input port type
// and literal index of the pin it enters, and, when the next element is a sink, the atom input
// term that the sink stands for.  An input object knows the output object that drives it.
//
// Each connection between atoms (named by the input term it enters) has a kind: direct (a
// hard-wired connection), block-local (through the block's local routing) or routed (through
// the routing fabric).  The router records the kind; a connection it says nothing about is
// routed when the input has a routing input object, and direct otherwise.
//
// A netlist is made by the router (or a caller: CDB_RE_NETLIST_BUILDER, cdb_re_netlist_builder.h),
// owns its elements and objects, and does not change while it is read.  Making, building, linking
// and destroying one raises the design change count (cdb_design_change_count, cdb_atom_netlist.h).
#pragma once

#include "cdb_atom_netlist.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#define RYELANDOR_EXPORT __attribute__((visibility("default")))

enum CDB_RE_TYPE : int
{
    CDB_RE_LOCAL_LINE_ENUM = 12,
    CDB_RE_LE_BUFFER_ENUM = 46,
    CDB_RE_DLN_LAB_LINE_ENUM = 191,
    CDB_RE_IO_CLKMUX_ENUM = 225,
    CDB_RE_IO_DATAIN_ENUM = 231,
    CDB_RE_MODELLED_ENUM = 398,  // an element whose delay comes from the routing model
    CDB_RE_DQS_LOGIC_RE_ENUM = 779,
    CDB_RE_GORSE_DDIO_IN_ENUM = 2021,
    CDB_RE_TYPE_MAX = 2689  // one past the last legal type: the illegal type
};

class CDB_RE_NODE;
class CDB_RE_NETLIST;

enum CDB_RE_CONNECTION_KIND : int
{
    CDB_RE_CONNECTION_DIRECT,
    CDB_RE_CONNECTION_BLOCK_LOCAL,
    CDB_RE_CONNECTION_ROUTED
};

// The names of an element of a block's local routing.
struct CDB_RE_BLC_NAMES
{
    DEV_ELEMENT_ENUM element;  // the kind of block the element belongs to
    std::string name;          // the element's own name
    std::string line_name;     // the name of its line within the block
    int block_index;           // the index of its block
};

// One fan-out edge of an output object.
struct CDB_RE_FANOUT
{
    CDB_RE_NODE* next;
    DB_INPUT_PORT_TYPE port;
    int literal;
    CDB_ATOM_ITERM* sink_term;  // the sink's atom input, null unless `next` is a sink
};

class RYELANDOR_EXPORT CDB_RE_OBJECT
{
public:
    CDB_RE_NODE* get_re_node() const { return m_node; }
    bool is_output() const { return m_output; }
    // Output objects: an output port type; input objects: an input port type.
    int get_port_type() const { return m_port; }
    int get_literal_index() const { return m_literal; }
    // Output objects: the fan-out edges in order (none for an input object).
    const std::vector<CDB_RE_FANOUT>& get_fanouts() const { return m_fanouts; }
    // Input objects: the driving output object; null when undriven.
    CDB_RE_OBJECT* get_source() const { return m_source; }

private:
    friend class CDB_RE_NETLIST_BUILDER;
    friend class CDB_RE_NETLIST;
    CDB_RE_OBJECT(CDB_RE_NODE* node, bool output, int port, int literal)
        : m_node(node), m_output(output), m_port(port), m_literal(literal)
    {
    }

    CDB_RE_NODE* m_node;
    bool m_output;
    int m_port;
    int m_literal;
    std::vector<CDB_RE_FANOUT> m_fanouts;
    CDB_RE_OBJECT* m_source = nullptr;
};

// The outputs of an element: a single object, or a sequence whose entries may be absent.
// Walk it with its iterator only: comparing iterators of different sequences, using a null
// sequence, or an index other than 0 on a single object is a fatal internal error.
class RYELANDOR_EXPORT CDB_RE_OBJECT_SEQUENCE
{
public:
    class RYELANDOR_EXPORT ITERATOR
    {
    public:
        CDB_RE_OBJECT* operator*() const;
        ITERATOR& operator++();
        bool operator==(const ITERATOR& other) const;
        bool operator!=(const ITERATOR& other) const { return !(*this == other); }

    private:
        friend class CDB_RE_OBJECT_SEQUENCE;
        ITERATOR(const CDB_RE_OBJECT_SEQUENCE* sequence, size_t index) : m_sequence(sequence), m_index(index) {}
        const CDB_RE_OBJECT_SEQUENCE* m_sequence;
        size_t m_index;
    };

    ITERATOR begin() const { return ITERATOR(this, 0); }
    ITERATOR end() const { return ITERATOR(this, size()); }
    size_t size() const { return m_single ? 1 : m_objects.size(); }
    bool is_single() const { return m_single; }

private:
    friend class CDB_RE_NETLIST_BUILDER;
    friend class CDB_RE_NETLIST;
    friend class CDB_RE_NODE;
    bool m_single = false;
    std::vector<CDB_RE_OBJECT*> m_objects;
};

// An element id of the routing model.
class RYELANDOR_EXPORT CDB_RE_MODEL_ELEMENT
{
public:
    explicit CDB_RE_MODEL_ELEMENT(unsigned re_id) : m_re_id(re_id) {}
    unsigned get_re_id() const { return m_re_id; }

private:
    unsigned m_re_id;
};

// A routing-model answer: tag 1 with an element when the model knows the element, else tag 0
// and no element.
struct CDB_RE_MODEL_RESULT
{
    int tag;
    const CDB_RE_MODEL_ELEMENT* element;
};

class RYELANDOR_EXPORT CDB_RE_NODE
{
public:
    unsigned get_global_id() const { return m_gid; }
    CDB_RE_TYPE get_re_type() const { return m_type; }
    CDB_ATOM_NODE* get_atom_node() const { return m_atom; }
    bool is_sink() const { return m_sink; }
    bool declares_literals() const { return m_declares_literals; }
    const CDB_RE_OBJECT_SEQUENCE& get_outputs() const { return m_outputs; }
    const std::vector<CDB_RE_OBJECT*>& get_inputs() const { return m_inputs; }
    // The one output (input) object of an element with exactly one; null otherwise.
    CDB_RE_OBJECT* get_single_oterm() const;
    CDB_RE_OBJECT* get_single_iterm() const;
    // The routing model's answer (see CDB_RE_MODEL_RESULT); tag 0 for every element that is
    // not of type CDB_RE_MODELLED_ENUM.
    CDB_RE_MODEL_RESULT query_routing_model() const;
    // Marks (see above); an unmarked element is none of these and has index -1.
    bool is_src_or_dest() const { return m_src_or_dest; }
    bool is_core() const { return m_core; }
    bool is_pass_through() const { return m_pass_through; }
    int get_index() const { return m_index; }
    // The element's block-local names; null when it has none.
    const CDB_RE_BLC_NAMES* get_blc_names() const { return m_blc_names.get(); }

private:
    friend class CDB_RE_NETLIST_BUILDER;
    friend class CDB_RE_NETLIST;
    CDB_RE_NODE(unsigned gid, CDB_RE_TYPE type) : m_gid(gid), m_type(type) {}

    unsigned m_gid;
    CDB_RE_TYPE m_type;
    CDB_ATOM_NODE* m_atom = nullptr;
    bool m_sink = false;
    bool m_declares_literals = false;
    CDB_RE_OBJECT_SEQUENCE m_outputs;
    std::vector<CDB_RE_OBJECT*> m_inputs;
    std::unique_ptr<CDB_RE_MODEL_ELEMENT> m_model;
    bool m_src_or_dest = false;
    bool m_core = false;
    bool m_pass_through = false;
    int m_index = -1;
    std::unique_ptr<CDB_RE_BLC_NAMES> m_blc_names;
};

class RYELANDOR_EXPORT CDB_RE_NETLIST
{
public:
    ~CDB_RE_NETLIST();
    CDB_RE_NETLIST(const CDB_RE_NETLIST&) = delete;
    CDB_RE_NETLIST& operator=(const CDB_RE_NETLIST&) = delete;

    // Null for a gid without an element.
    CDB_RE_NODE* get_re_node(unsigned gid) const;
    // The number of the LEIM (logic-block input) through which the routing reaches an atom
    // input; -1 when it reaches it through none, or the input is not routed here.
    int get_leim_number_for_iterm(const CDB_ATOM_ITERM* iterm) const;
    // The kind of the connection that enters `iterm` (see above).
    CDB_RE_CONNECTION_KIND get_connection_kind(const CDB_ATOM_ITERM* iterm) const;
    // Appends the whole content of the routing to `out`: every element in the order it was
    // made, with its gid, type, atom, marks, model, index, names, outputs with their fan-out
    // edges in order, inputs with their sources, the LEIM numbers and connection kinds.
    void append_content(CDB_CONTENT_WRITER& out) const;
    // Appends the links of the atoms of `atoms` into a routing netlist: each atom's element and
    // each of its terms' objects (by gid, side, port and literal).
    static void append_links(CDB_CONTENT_WRITER& out, const CDB_ATOM_NETLIST* atoms);

private:
    friend class CDB_RE_NETLIST_BUILDER;
    CDB_RE_NETLIST() = default;

    // Elements and objects live in blocks of the netlist's own (a routed design has millions),
    // found by gid through the index.
    template <class T>
    class POOL
    {
    public:
        POOL() = default;
        POOL(const POOL&) = delete;
        POOL& operator=(const POOL&) = delete;
        ~POOL()
        {
            for (T* item : m_items)
                item->~T();
        }
        // Storage for one more item, which the caller constructs and then hands to keep().
        void* room()
        {
            if (m_used == BLOCK)
            {
                m_blocks.emplace_back(new SLOT[BLOCK]);
                m_used = 0;
            }
            return &m_blocks.back()[m_used++];
        }
        T* keep(T* item)
        {
            m_items.push_back(item);
            return item;
        }
        const std::vector<T*>& items() const { return m_items; }

    private:
        static constexpr std::size_t BLOCK = 4096;
        struct SLOT
        {
            alignas(T) unsigned char bytes[sizeof(T)];
        };
        std::vector<std::unique_ptr<SLOT[]>> m_blocks;
        std::size_t m_used = BLOCK;
        std::vector<T*> m_items;
    };

    std::unordered_map<unsigned, CDB_RE_NODE*> m_nodes;
    POOL<CDB_RE_NODE> m_node_pool;
    POOL<CDB_RE_OBJECT> m_object_pool;
    std::map<const CDB_ATOM_ITERM*, int> m_leim_numbers;
    std::map<const CDB_ATOM_ITERM*, CDB_RE_CONNECTION_KIND> m_connection_kinds;
};

// Ties atoms and their input terms to the routing elements that stand for them.
class RYELANDOR_EXPORT CDB_RE_LINK
{
public:
    // Each raises the design change count (cdb_design_change_count).
    static void set_routing_element(CDB_ATOM_NODE* atom, CDB_RE_NODE* node);
    static void set_equivalent_re_iterm(CDB_ATOM_ITERM* iterm, CDB_RE_OBJECT* object);
    static void set_equivalent_re_oterm(CDB_ATOM_OTERM* oterm, CDB_RE_OBJECT* object);
};
