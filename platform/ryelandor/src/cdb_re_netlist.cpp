/*
 * Builds the routing graph, answers lookups on it and writes it out as numbers and text that do
 * not depend on memory addresses. Data enters through CDB_RE_NETLIST_BUILDER: an element has to
 * exist before objects, edges or marks can be put on it, and connect needs an output object that
 * was added earlier. While elements and edges are added, CDB_RE_LINK stores pointers to them in
 * the atoms and terms, so the two netlists refer to each other. append_content later follows the
 * pointers from routing to atoms, and append_links those from atoms to routing, so both sides must
 * still exist at that time.
 */
#include "cdb_re_netlist.h"

#include <algorithm>
#include <array>

#include "cdb_re_netlist_builder.h"
#include "suite_internal_error.h"

#include <new>

// Code after a check relies on this not returning: the iterator's operator* reads m_sequence right
// after its null test.
#define RYELANDOR_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR("RYELANDOR", text)
#define RYELANDOR_ASSERT(condition) SUITE_ASSERT_TEXT("RYELANDOR", condition, #condition)

// ---------------------------------------------------------------------------
// Sequences

CDB_RE_OBJECT* CDB_RE_OBJECT_SEQUENCE::ITERATOR::operator*() const
{
    // The null test comes first because the two tests below read through m_sequence. An absent
    // entry passes all three and is returned as null, so a caller walking a sequence has to test
    // each object.
    if (m_sequence == nullptr)
        RYELANDOR_INTERNAL_ERROR("Iterator of a null object sequence");
    if (m_sequence->m_single && m_index != 0)
        RYELANDOR_INTERNAL_ERROR("Index other than 0 on a single routing object");
    if (m_index >= m_sequence->size())
        RYELANDOR_INTERNAL_ERROR("Iterator past the end of its object sequence");
    return m_sequence->m_objects[m_index];
}

// Only a null sequence is refused here. Stepping beyond the end goes unnoticed until the iterator
// is dereferenced, and a loop that misses end() does not meet it again.
CDB_RE_OBJECT_SEQUENCE::ITERATOR& CDB_RE_OBJECT_SEQUENCE::ITERATOR::operator++()
{
    if (m_sequence == nullptr)
        RYELANDOR_INTERNAL_ERROR("Iterator of a null object sequence");
    ++m_index;
    return *this;
}

bool CDB_RE_OBJECT_SEQUENCE::ITERATOR::operator==(const ITERATOR& other) const
{
    // The index alone says nothing about which sequence it belongs to: index 0 of two elements
    // would compare equal. Hence begin() and end() must come from the same element's
    // get_outputs().
    if (m_sequence != other.m_sequence)
        RYELANDOR_INTERNAL_ERROR("Iterators of different object sequences compared");
    return m_index == other.m_index;
}

// ---------------------------------------------------------------------------
// Elements and the netlist

CDB_RE_OBJECT* CDB_RE_NODE::get_single_oterm() const
{
    // The test is on the number of entries, not on m_single, so a sequence with one entry
    // qualifies too. If that one entry is absent, the result is null as well.
    return m_outputs.size() == 1 ? m_outputs.m_objects.front() : nullptr;
}

CDB_RE_OBJECT* CDB_RE_NODE::get_single_iterm() const
{
    return m_inputs.size() == 1 ? m_inputs.front() : nullptr;
}

CDB_RE_MODEL_RESULT CDB_RE_NODE::query_routing_model() const
{
    // Both conditions count: set_routing_model accepts an element of any type, but the model id is
    // answered only for CDB_RE_MODELLED_ENUM. The element pointer in the answer belongs to the
    // node and dies with it, or when set_routing_model is called on it again.
    if (m_type != CDB_RE_MODELLED_ENUM || !m_model)
        return CDB_RE_MODEL_RESULT{0, nullptr};
    return CDB_RE_MODEL_RESULT{1, m_model.get()};
}

// The members are destroyed after this body: the pools run the destructors of their objects and
// elements, which frees the fan-out lists, models and names. None of those destructors follows a
// pointer to another element, so the order among them does not matter.
CDB_RE_NETLIST::~CDB_RE_NETLIST()
{
    cdb_count_design_change();
}

CDB_RE_NODE* CDB_RE_NETLIST::get_re_node(unsigned gid) const
{
    auto it = m_nodes.find(gid);
    return it != m_nodes.end() ? it->second : nullptr;
}

int CDB_RE_NETLIST::get_leim_number_for_iterm(const CDB_ATOM_ITERM* iterm) const
{
    // Uses find, since operator[] would insert an entry and turn an unknown input into LEIM 0.
    auto it = m_leim_numbers.find(iterm);
    return it != m_leim_numbers.end() ? it->second : -1;
}

CDB_RE_CONNECTION_KIND CDB_RE_NETLIST::get_connection_kind(const CDB_ATOM_ITERM* iterm) const
{
    // A recorded kind wins over whatever the links say. Without one, the answer depends on the
    // term's current routing input, so it can change from direct to routed once connect has linked
    // the term. A null iterm is never recorded and comes out as direct.
    auto it = m_connection_kinds.find(iterm);
    if (it != m_connection_kinds.end())
        return it->second;
    return iterm != nullptr && iterm->get_equivalent_re_iterm() != nullptr ? CDB_RE_CONNECTION_ROUTED
                                                                            : CDB_RE_CONNECTION_DIRECT;
}

// ---------------------------------------------------------------------------
// Builder

CDB_RE_NETLIST_BUILDER::CDB_RE_NETLIST_BUILDER() : m_netlist(new CDB_RE_NETLIST())
{
    cdb_count_design_change();
}
// A netlist that was not released is destroyed here together with its elements, while a released
// one lives on with its new owner.
CDB_RE_NETLIST_BUILDER::~CDB_RE_NETLIST_BUILDER() = default;

// Leaves the builder empty: get_netlist() returns null afterwards, and the adding and setting
// methods must not be called any more, since they work through m_netlist.
std::unique_ptr<CDB_RE_NETLIST> CDB_RE_NETLIST_BUILDER::release() { return std::move(m_netlist); }

void CDB_RE_NETLIST_BUILDER::reserve(std::size_t elements)
{
    // Sizes only the gid index, which saves rehashing while elements are added. The pools still
    // grow by one block at a time.
    m_netlist->m_nodes.reserve(elements);
}

CDB_RE_NODE* CDB_RE_NETLIST_BUILDER::add_node(unsigned gid, CDB_RE_TYPE type, CDB_ATOM_NODE* atom, bool sink)
{
    RYELANDOR_ASSERT(type >= 0 && type < CDB_RE_TYPE_MAX);
    cdb_count_design_change();
    // operator[] creates a null entry for a new gid, so a non-null slot means that the gid is
    // already taken. The slot is a reference into the map and is filled in below; nothing else is
    // inserted into the map in between.
    CDB_RE_NODE*& slot = m_netlist->m_nodes[gid];
    RYELANDOR_ASSERT(slot == nullptr);
    slot = m_netlist->m_node_pool.keep(new (m_netlist->m_node_pool.room()) CDB_RE_NODE(gid, type));
    slot->m_atom = atom;
    slot->m_sink = sink;
    // A sink stands for one input pin of its atom, so it keeps the atom pointer but does not
    // become the atom's routing element. If several non-sink elements name the same atom, the last
    // one added is linked.
    if (atom != nullptr && !sink)
        CDB_RE_LINK::set_routing_element(atom, slot);
    return slot;
}

void CDB_RE_NETLIST_BUILDER::set_declares_literals(CDB_RE_NODE* node, bool declares)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_declares_literals = declares;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_routing_model(CDB_RE_NODE* node, unsigned re_id)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_model.reset(new CDB_RE_MODEL_ELEMENT(re_id));
    cdb_count_design_change();
}

// Makes the object and hands it to the pool, which owns it from then on. The object is not yet
// listed by its element: the caller has to add it to the outputs or inputs. The port is a plain
// int because input and output port types share this field, told apart by the output flag.
CDB_RE_OBJECT* CDB_RE_NETLIST_BUILDER::new_object(CDB_RE_NODE* node, bool output, int port, int literal)
{
    RYELANDOR_ASSERT(node != nullptr && literal >= 0);
    cdb_count_design_change();
    return m_netlist->m_object_pool.keep(new (m_netlist->m_object_pool.room()) CDB_RE_OBJECT(node, output, port, literal));
}

namespace
{
void link_atom_output(const CDB_RE_NODE* node, CDB_RE_OBJECT* object, DB_OUTPUT_PORT_TYPE port, int literal)
{
    // Sinks also carry an atom, but their outputs are not the atom's outputs, so they are left
    // unlinked.
    if (node->get_atom_node() == nullptr || node->is_sink())
        return;
    CDB_ATOM_OTERM* oterm = node->get_atom_node()->get_output_term_by_type(port, literal);
    if (oterm != nullptr)
        CDB_RE_LINK::set_equivalent_re_oterm(oterm, object);
}
}  // namespace

CDB_RE_OBJECT* CDB_RE_NETLIST_BUILDER::add_single_output(CDB_RE_NODE* node, DB_OUTPUT_PORT_TYPE port,
                                                              int literal)
{
    // Refuses an element that has any output entry, even an absent one. Once m_single is set,
    // add_output and add_absent_output refuse the element in turn, which keeps a single output at
    // exactly one object.
    RYELANDOR_ASSERT(node != nullptr && node->m_outputs.m_objects.empty());
    CDB_RE_OBJECT* object = new_object(node, true, port, literal);
    node->m_outputs.m_single = true;
    node->m_outputs.m_objects.push_back(object);
    link_atom_output(node, object, port, literal);
    return object;
}

CDB_RE_OBJECT* CDB_RE_NETLIST_BUILDER::add_output(CDB_RE_NODE* node, DB_OUTPUT_PORT_TYPE port, int literal)
{
    RYELANDOR_ASSERT(node != nullptr && !node->m_outputs.m_single);
    CDB_RE_OBJECT* object = new_object(node, true, port, literal);
    node->m_outputs.m_objects.push_back(object);
    link_atom_output(node, object, port, literal);
    return object;
}

void CDB_RE_NETLIST_BUILDER::add_absent_output(CDB_RE_NODE* node)
{
    RYELANDOR_ASSERT(node != nullptr && !node->m_outputs.m_single);
    cdb_count_design_change();
    // The null takes up a position, so the outputs added later keep their index in the sequence.
    node->m_outputs.m_objects.push_back(nullptr);
}

CDB_RE_OBJECT* CDB_RE_NETLIST_BUILDER::add_input(CDB_RE_NODE* node, DB_INPUT_PORT_TYPE port, int literal)
{
    CDB_RE_OBJECT* object = new_object(node, false, port, literal);
    node->m_inputs.push_back(object);
    return object;
}

CDB_RE_OBJECT* CDB_RE_NETLIST_BUILDER::connect(CDB_RE_OBJECT* output, CDB_RE_NODE* next,
                                                    DB_INPUT_PORT_TYPE port, int literal, CDB_ATOM_ITERM* sink_term)
{
    RYELANDOR_ASSERT(output != nullptr && output->m_output && next != nullptr);
    RYELANDOR_ASSERT(sink_term == nullptr || next->m_sink);
    // The edge is stored on both ends: the new input object points back to its driver, and the
    // driver's fan-out list names the element, port and literal. Both must agree, because
    // append_content writes only the driving element for an input and leaves the exact output to
    // the fan-out edges.
    CDB_RE_OBJECT* input = add_input(next, port, literal);
    cdb_count_design_change();
    input->m_source = output;
    output->m_fanouts.push_back(CDB_RE_FANOUT{next, port, literal, sink_term});
    // Calling connect again with the same sink term moves the term's link to the newest input
    // object; the earlier edge and its input object stay in the netlist.
    if (sink_term != nullptr)
        CDB_RE_LINK::set_equivalent_re_iterm(sink_term, input);
    return input;
}

void CDB_RE_NETLIST_BUILDER::set_leim_number(const CDB_ATOM_ITERM* iterm, int leim)
{
    RYELANDOR_ASSERT(iterm != nullptr);
    m_netlist->m_leim_numbers[iterm] = leim;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_connection_kind(const CDB_ATOM_ITERM* iterm, CDB_RE_CONNECTION_KIND kind)
{
    RYELANDOR_ASSERT(iterm != nullptr);
    m_netlist->m_connection_kinds[iterm] = kind;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_src_or_dest(CDB_RE_NODE* node, bool src_or_dest)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_src_or_dest = src_or_dest;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_core(CDB_RE_NODE* node, bool core)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_core = core;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_pass_through(CDB_RE_NODE* node, bool pass_through)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_pass_through = pass_through;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_index(CDB_RE_NODE* node, int index)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_index = index;
    cdb_count_design_change();
}

void CDB_RE_NETLIST_BUILDER::set_blc_names(CDB_RE_NODE* node, DEV_ELEMENT_ENUM element, const std::string& name,
                                                const std::string& line_name, int block_index)
{
    RYELANDOR_ASSERT(node != nullptr);
    node->m_blc_names.reset(new CDB_RE_BLC_NAMES{element, name, line_name, block_index});
    cdb_count_design_change();
}

// Replaces any earlier link of the atom. The atom must not be null, as it is written to without a
// test.
void CDB_RE_LINK::set_routing_element(CDB_ATOM_NODE* atom, CDB_RE_NODE* node)
{
    atom->m_routing_element = node;
    cdb_count_design_change();
}

void CDB_RE_LINK::set_equivalent_re_iterm(CDB_ATOM_ITERM* iterm, CDB_RE_OBJECT* object)
{
    iterm->m_re_iterm = object;
    cdb_count_design_change();
}

void CDB_RE_LINK::set_equivalent_re_oterm(CDB_ATOM_OTERM* oterm, CDB_RE_OBJECT* object)
{
    oterm->m_re_oterm = object;
    cdb_count_design_change();
}

// ---------------------------------------------------------------------------
// Content

namespace
{
// An object by its element, its side and its port and literal (what tells it among the element's
// objects): -1 for none.
void put_object(CDB_CONTENT_WRITER& out, const CDB_RE_OBJECT* object)
{
    const CDB_RE_NODE* node = object != nullptr ? object->get_re_node() : nullptr;
    if (node == nullptr)
    {
        out.put32(-1);
        return;
    }
    out.put32(static_cast<std::int32_t>(node->get_global_id()));
    // Bit 30 marks an output, since input and output port types are separate enumerations whose
    // numbers may coincide. Port 5 is written as 5 for an input and as 1073741824 + 5 = 1073741829
    // for an output.
    out.put32(object->get_port_type() | (object->is_output() ? 1 << 30 : 0));
    out.put32(object->get_literal_index());
}

void put_atom(CDB_CONTENT_WRITER& out, const CDB_ATOM_NODE* atom)
{
    out.put32(atom != nullptr ? atom->get_id() : -1);
}

// Unlike put_object, this writes three values in either case, with -1 three times for a null term,
// so each fan-out edge takes the same number of values.
void put_iterm(CDB_CONTENT_WRITER& out, const CDB_ATOM_ITERM* iterm)
{
    put_atom(out, iterm != nullptr ? iterm->get_my_node() : nullptr);
    out.put32(iterm != nullptr ? iterm->get_port_type() : -1);
    out.put32(iterm != nullptr ? iterm->get_literal_index() : -1);
}

// A map keyed by atom inputs, in the order of (atom, port, literal) rather than of addresses.
template <class VALUE>
void put_by_iterm(CDB_CONTENT_WRITER& out, const std::map<const CDB_ATOM_ITERM*, VALUE>& map)
{
    // Each row is atom id, port, literal and value. Sorting compares them from left to right, so
    // {7, 2, 0, 3} comes before {7, 2, 1, 1}; the value decides only between rows whose first
    // three numbers are equal. The terms are read through the map's keys, so the atoms must still
    // be alive.
    std::vector<std::array<std::int32_t, 4>> rows;
    rows.reserve(map.size());
    for (const auto& [iterm, value] : map)
        rows.push_back({iterm->get_my_node()->get_id(), iterm->get_port_type(), iterm->get_literal_index(),
                        static_cast<std::int32_t>(value)});
    std::sort(rows.begin(), rows.end());
    out.put32(static_cast<std::int32_t>(rows.size()));
    for (const auto& row : rows)
        for (std::int32_t v : row)
            out.put32(v);
}
}  // namespace

void CDB_RE_NETLIST::append_content(CDB_CONTENT_WRITER& out) const
{
    out.put32(static_cast<std::int32_t>(m_node_pool.items().size()));
    // Walks the pool, which keeps the order of creation, and not m_nodes, whose hash order is
    // unspecified and would make equal netlists read differently.
    for (const CDB_RE_NODE* node : m_node_pool.items())
    {
        out.put32(static_cast<std::int32_t>(node->m_gid));
        out.put32(node->m_type);
        put_atom(out, node->m_atom);
        // One bit for each flag, from bit 0 for a sink to bit 5 for a single output. A core sink
        // that declares literals gives 1 + 2 + 8 = 11. Bit 5 is needed to tell a single object
        // from a sequence with one entry.
        out.put32(node->m_sink | node->m_declares_literals << 1 | node->m_src_or_dest << 2 | node->m_core << 3 |
                  node->m_pass_through << 4 | node->m_outputs.m_single << 5);
        // Written in 64 bits so that every unsigned id, up to 4294967295, stays distinct from the
        // -1 for no model. The id is written whatever the element's type, even where
        // query_routing_model would answer tag 0.
        out.put(node->m_model != nullptr ? static_cast<std::int64_t>(node->m_model->get_re_id()) : -1);
        out.put32(node->m_index);
        if (node->m_blc_names == nullptr)
            out.put32(-1);
        else
        {
            out.put32(node->m_blc_names->element);
            out.put_text(node->m_blc_names->name);
            out.put_text(node->m_blc_names->line_name);
            out.put32(node->m_blc_names->block_index);
        }
        // The count includes absent entries, each of which is written below as a lone -1.
        out.put32(static_cast<std::int32_t>(node->m_outputs.m_objects.size()));
        for (const CDB_RE_OBJECT* output : node->m_outputs.m_objects)
        {
            if (output == nullptr)
            {
                out.put32(-1);
                continue;
            }
            out.put32(output->m_port);
            out.put32(output->m_literal);
            out.put32(static_cast<std::int32_t>(output->m_fanouts.size()));
            for (const CDB_RE_FANOUT& edge : output->m_fanouts)
            {
                out.put32(edge.next != nullptr ? static_cast<std::int32_t>(edge.next->m_gid) : -1);
                out.put32(edge.port);
                out.put32(edge.literal);
                put_iterm(out, edge.sink_term);
            }
        }
        out.put32(static_cast<std::int32_t>(node->m_inputs.size()));
        // An input's source is the output whose fan-out edge made it (connect): its output is told
        // by the edges above, its element here; an input made alone (add_input) has none.
        for (const CDB_RE_OBJECT* input : node->m_inputs)
        {
            out.put32(input->m_port);
            out.put32(input->m_literal);
            const CDB_RE_NODE* from = input->m_source != nullptr ? input->m_source->m_node : nullptr;
            out.put32(from != nullptr ? static_cast<std::int32_t>(from->m_gid) : -1);
        }
    }
    put_by_iterm(out, m_leim_numbers);
    // Holds only the kinds given to set_connection_kind; a kind that get_connection_kind derives
    // from the links is not written.
    put_by_iterm(out, m_connection_kinds);
}

// Writes no counts or atom ids, so the values can be assigned to atoms and terms only by someone
// who knows the same atom netlist. The linked elements are read through the atoms' pointers and
// must still exist.
void CDB_RE_NETLIST::append_links(CDB_CONTENT_WRITER& out, const CDB_ATOM_NETLIST* atoms)
{
    // The atoms' links into the routing: each atom's element, each term's object.
    for (auto it = atoms->begin_node_list(1); it != atoms->end_node_list(); ++it)
    {
        const CDB_ATOM_NODE* atom = *it;
        const CDB_RE_NODE* element = atom->get_routing_element();
        out.put32(element != nullptr ? static_cast<std::int32_t>(element->m_gid) : -1);
        for (int i = 0; i < atom->get_input_count(); ++i)
            put_object(out, atom->get_input_term(i)->get_equivalent_re_iterm());
        for (int i = 0; i < atom->get_output_count(); ++i)
            put_object(out, atom->get_output_term(i)->get_equivalent_re_oterm());
    }
}

#undef RYELANDOR_INTERNAL_ERROR
#undef RYELANDOR_ASSERT
