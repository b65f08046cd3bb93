#include "cdb_atom_netlist.h"

#include "ardwynne_internal_error.h"

#include <string>

// ---------------------------------------------------------------------------
// Terms

bool CDB_ATOM_ITERM::is_connected(int) const
{
    return m_source != nullptr || m_tie != TIE_NONE;
}

CDB_ATOM_OTERM* CDB_ATOM_ITERM::get_source(int) const { return m_source; }

CDB_ATOM_ITERM* CDB_ATOM_ITERM::get_next_fanout(int) const
{
    if (m_source == nullptr)
        return nullptr;
    const size_t next = static_cast<size_t>(m_fanout_index) + 1;
    return next < m_source->m_fanouts.size() ? m_source->m_fanouts[next] : nullptr;
}

CDB_ATOM_ITERM* CDB_ATOM_OTERM::get_first_fanout(int) const
{
    return m_fanouts.empty() ? nullptr : m_fanouts.front();
}

int CDB_ATOM_OTERM::get_num_fanouts(int) const { return static_cast<int>(m_fanouts.size()); }

bool cdb_is_connected(const CDB_ATOM_ITERM* iterm, int mode)
{
    return iterm != nullptr && iterm->is_connected(mode);
}

bool cdb_is_connected(const CDB_ATOM_OTERM* oterm, int mode)
{
    return oterm != nullptr && oterm->is_connected(mode);
}

// ---------------------------------------------------------------------------
// Atoms

CDB_ATOM_NODE::CDB_ATOM_NODE(CDB_ATOM_NETLIST* netlist, int id, CDB_ATOM_TYPE type)
    : m_netlist(netlist), m_id(id), m_type(type), m_short_index(static_cast<std::uint16_t>(id))
{
}

unsigned CDB_ATOM_NODE::s_next_id = 0;

CDB_ATOM_NODE::~CDB_ATOM_NODE() = default;

DEV_FAMILY_ENUM CDB_ATOM_NODE::get_device_family() const { return m_netlist->get_device_family(); }

bool CDB_ATOM_NODE::has_kind(CDB_ATOM_KIND kind) const
{
    return kind >= 0 && kind < CDB_ATOM_KIND_MAX && (m_kinds & (std::uint64_t{1} << kind)) != 0;
}

bool CDB_ATOM_NODE::test_bit(int bit) const
{
    return bit >= 0 && static_cast<size_t>(bit) < m_bits.size() && m_bits[static_cast<size_t>(bit)];
}

CDB_ATOM_ITERM* CDB_ATOM_NODE::get_input_term_by_type(DB_INPUT_PORT_TYPE port, int literal) const
{
    for (const std::unique_ptr<CDB_ATOM_ITERM>& t : m_iterms)
    {
        if (t->m_port == port && t->m_literal == literal)
            return t.get();
    }
    return nullptr;
}

CDB_ATOM_OTERM* CDB_ATOM_NODE::get_output_term_by_type(DB_OUTPUT_PORT_TYPE port, int literal) const
{
    for (const std::unique_ptr<CDB_ATOM_OTERM>& t : m_oterms)
    {
        if (t->m_port == port && t->m_literal == literal)
            return t.get();
    }
    return nullptr;
}

bool CDB_ATOM_NODE::is_active_high(DB_INPUT_PORT_TYPE port) const
{
    auto it = m_active_high.find(port);
    return it == m_active_high.end() || it->second;
}

bool CDB_ATOM_NODE::floats_high(DB_INPUT_PORT_TYPE port) const
{
    auto it = m_floats_high.find(port);
    return it != m_floats_high.end() && it->second;
}

bool CDB_ATOM_NODE::get_attribute(int key, int* value) const
{
    auto it = m_attributes.find(key);
    if (it == m_attributes.end())
        return false;
    *value = it->second;
    return true;
}

void CDB_ATOM_NODE::accept(CDB_ATOM_VISITOR* visitor)
{
    visitor->default_visit(this);
}

#define CDB_ATOM_TYPE_ACCEPT(number, NAME, name, kinds) \
    void CDB_ATOM_##NAME::accept(CDB_ATOM_VISITOR* visitor) { visitor->visit_atom_##name(this); }
CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_ACCEPT)
#undef CDB_ATOM_TYPE_ACCEPT

CDB_ATOM_VISITOR::~CDB_ATOM_VISITOR() = default;

// ---------------------------------------------------------------------------
// The walk

CDB_ATOM_NODE* CDB_ATOM_NODE_ITERATOR::operator*() const
{
    if (m_levels.empty())
        return nullptr;
    const LEVEL& level = m_levels.back();
    return level.netlist->m_atoms[level.index].get();
}

// Moves to the first atom at or after the current position, climbing out of netlists that
// are done.  Ids without an atom are passed over.
void CDB_ATOM_NODE_ITERATOR::settle()
{
    while (!m_levels.empty())
    {
        LEVEL& level = m_levels.back();
        while (level.index < level.netlist->m_atoms.size() && !level.netlist->m_atoms[level.index])
            ++level.index;
        if (level.index < level.netlist->m_atoms.size())
            return;
        m_levels.pop_back();
        if (!m_levels.empty())
            ++m_levels.back().index;
    }
}

CDB_ATOM_NODE_ITERATOR& CDB_ATOM_NODE_ITERATOR::operator++()
{
    CDB_ATOM_NODE* current = **this;
    if (current == nullptr)
        return *this;
    const CDB_ATOM_NETLIST* child = current->get_child_netlist();
    if (m_descend && child != nullptr)
        m_levels.push_back(LEVEL{child, 0});
    else
        ++m_levels.back().index;
    settle();
    return *this;
}

bool CDB_ATOM_NODE_ITERATOR::operator==(const CDB_ATOM_NODE_ITERATOR& other) const
{
    return **this == *other;
}

// ---------------------------------------------------------------------------
// Netlists

CDB_ATOM_NETLIST::CDB_ATOM_NETLIST(DEV_FAMILY_ENUM family) : m_family(family) {}
CDB_ATOM_NETLIST::~CDB_ATOM_NETLIST() = default;

CDB_CHIP_DB_ENTRY* CDB_ATOM_NETLIST::get_chip_db_entry() const
{
    const CDB_ATOM_NETLIST* top = this;
    while (top->m_parent != nullptr)
        top = top->m_parent->get_netlist();
    return top->m_chip;
}

int CDB_ATOM_NETLIST::get_max_atom_id(bool) const { return static_cast<int>(m_atoms.size()) - 1; }

CDB_ATOM_NODE* CDB_ATOM_NETLIST::get_atom_node(int id) const
{
    if (id < 0 || static_cast<size_t>(id) >= m_atoms.size())
        return nullptr;
    return m_atoms[static_cast<size_t>(id)].get();
}

CDB_ATOM_NODE_ITERATOR CDB_ATOM_NETLIST::begin_node_list(int traversal) const
{
    CDB_ATOM_NODE_ITERATOR it;
    it.m_descend = traversal == 1;
    it.m_levels.push_back(CDB_ATOM_NODE_ITERATOR::LEVEL{this, 0});
    it.settle();
    return it;
}

CDB_ATOM_NODE* CDB_ATOM_NETLIST::add_atom(CDB_ATOM_TYPE type)
{
    ARDWYNNE_ASSERT(type >= 0 && type < CDB_ATOM_TYPE_MAX);
    const int id = static_cast<int>(m_atoms.size());
    ++CDB_ATOM_NODE::s_next_id;
    std::unique_ptr<CDB_ATOM_NODE> atom;
    switch (type)
    {
#define CDB_ATOM_TYPE_MAKE(number, NAME, name, kinds)                 \
    case CDB_ATOM_##NAME##_ENUM:                                      \
        atom.reset(new CDB_ATOM_##NAME(this, id, type));              \
        atom->m_kinds = static_cast<std::uint64_t>(kinds);            \
        break;
        CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_MAKE)
#undef CDB_ATOM_TYPE_MAKE
    default:
        atom.reset(new CDB_ATOM_NODE(this, id, type));
        break;
    }
    m_atoms.push_back(std::move(atom));
    return m_atoms.back().get();
}

const char* cdb_get_atom_type_debug_string(CDB_ATOM_TYPE type)
{
    if (type < 0 || type >= CDB_ATOM_TYPE_MAX)
        return "";
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(CDB_ATOM_TYPE_MAX);
        for (int i = 0; i < CDB_ATOM_TYPE_MAX; ++i)
            n[static_cast<size_t>(i)] = "CDB_ATOM_TYPE(" + std::to_string(i) + ")";
#define CDB_ATOM_TYPE_NAME(number, NAME, name, kinds) n[number] = "CDB_ATOM_" #NAME;
        CDB_ATOM_TYPE_LIST(CDB_ATOM_TYPE_NAME)
#undef CDB_ATOM_TYPE_NAME
        return n;
    }();
    return names[static_cast<size_t>(type)].c_str();
}
