// The builder of a routing netlist: a caller adds the routing elements of a routed design, their
// input and output objects and the fan-out edges between them, ties elements and sink objects
// to the atoms and input terms of the atom netlist, and takes the netlist over.
//
// Misuse (a gid used twice, a null element, an edge from an input object, a sink term on an
// edge into an element that is no sink) is a broken program and ends in the fatal internal
// error of the base library: check what comes from outside before it reaches the builder.
//
// Threads: a builder and the netlist it builds belong to one thread until the netlist is
// handed over.
#pragma once

#include "cdb_re_netlist.h"

#include <cstddef>
#include <memory>
#include <string>

class RYELANDOR_EXPORT CDB_RE_NETLIST_BUILDER
{
public:
    CDB_RE_NETLIST_BUILDER();
    ~CDB_RE_NETLIST_BUILDER();
    CDB_RE_NETLIST_BUILDER(const CDB_RE_NETLIST_BUILDER&) = delete;
    CDB_RE_NETLIST_BUILDER& operator=(const CDB_RE_NETLIST_BUILDER&) = delete;

    CDB_RE_NETLIST* get_netlist() const { return m_netlist.get(); }
    std::unique_ptr<CDB_RE_NETLIST> release();

    // Room for this many elements.
    void reserve(std::size_t elements);
    // An element; with an atom that is not a sink, it becomes the atom's routing element.
    CDB_RE_NODE* add_node(unsigned gid, CDB_RE_TYPE type, CDB_ATOM_NODE* atom = nullptr, bool sink = false);
    void set_declares_literals(CDB_RE_NODE* node, bool declares);
    // Marks the element as known to the routing model under `re_id`.
    void set_routing_model(CDB_RE_NODE* node, unsigned re_id);

    // Objects.  An element whose outputs are made with add_single_output has exactly that
    // one; add_output appends to a sequence (null: an absent entry).  An output of an atom's
    // routing element stands for the atom's output term of the same port and literal index
    // (CDB_ATOM_OTERM::get_equivalent_re_oterm), when the atom has that term.
    CDB_RE_OBJECT* add_single_output(CDB_RE_NODE* node, DB_OUTPUT_PORT_TYPE port, int literal = 0);
    CDB_RE_OBJECT* add_output(CDB_RE_NODE* node, DB_OUTPUT_PORT_TYPE port, int literal = 0);
    void add_absent_output(CDB_RE_NODE* node);
    CDB_RE_OBJECT* add_input(CDB_RE_NODE* node, DB_INPUT_PORT_TYPE port, int literal = 0);

    // An edge from `output` into `next`: adds an input object of (port, literal) to `next`,
    // driven by `output`.  With a sink term, `next` must be a sink; the term's equivalent
    // routing input becomes that input object.
    CDB_RE_OBJECT* connect(CDB_RE_OBJECT* output, CDB_RE_NODE* next, DB_INPUT_PORT_TYPE port, int literal = 0,
                           CDB_ATOM_ITERM* sink_term = nullptr);
    void set_leim_number(const CDB_ATOM_ITERM* iterm, int leim);
    void set_connection_kind(const CDB_ATOM_ITERM* iterm, CDB_RE_CONNECTION_KIND kind);

    // Marks and block-local names of an element.
    void set_src_or_dest(CDB_RE_NODE* node, bool src_or_dest = true);
    void set_core(CDB_RE_NODE* node, bool core = true);
    void set_pass_through(CDB_RE_NODE* node, bool pass_through = true);
    void set_index(CDB_RE_NODE* node, int index);
    void set_blc_names(CDB_RE_NODE* node, DEV_ELEMENT_ENUM element, const std::string& name,
                       const std::string& line_name, int block_index);

private:
    CDB_RE_OBJECT* new_object(CDB_RE_NODE* node, bool output, int port, int literal);
    std::unique_ptr<CDB_RE_NETLIST> m_netlist;
};
