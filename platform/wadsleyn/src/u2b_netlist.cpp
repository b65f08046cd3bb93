/*
 * Gives ports their identity and order, and keeps blocks in two vectors where a block's index is
 * its position in both. A third vector of (atom id, block) pairs leads from an atom back to its
 * block. add_block keeps those pairs sorted and free of duplicate ids, which get_index needs for
 * its search.
 */
#include "u2b_netlist.h"

#include <algorithm>
#include <tuple>

U2B_PORT::U2B_PORT(unsigned atom_id, const DB_PORT_ID& port)
    : m_id(atom_id), m_meta_type(U2B_PORT_TYPE_ATOM_PORT), m_index(port.m_index), m_db_port(port)
{
}

// The index is kept twice, in m_index and inside m_db_port, because comparisons look at both.
U2B_PORT::U2B_PORT(unsigned atom_id, int buried_port_type, int index)
    : m_id(atom_id), m_meta_type(U2B_PORT_TYPE_ATOM_PORT), m_index(index)
{
    m_db_port.m_port_type = DB_PORT_DIRECTION_BURIED;
    m_db_port.m_port_enum = static_cast<std::int16_t>(buried_port_type);
    m_db_port.m_index = static_cast<std::int16_t>(index);
}

U2B_PORT U2B_PORT::make_re_port(unsigned gid, DEV_ELEMENT_ENUM re_type, int index)
{
    U2B_PORT port;
    port.m_id = gid;
    port.m_meta_type = U2B_PORT_TYPE_RE_PORT;
    port.m_index = index;
    port.m_re_type = re_type;
    return port;
}

int U2B_PORT::get_db_input_port_type() const
{
    return m_meta_type == U2B_PORT_TYPE_ATOM_PORT && m_db_port.m_port_type == DB_PORT_DIRECTION_INPUT
               ? m_db_port.m_port_enum
               : -1;
}

bool U2B_PORT::operator==(const U2B_PORT& o) const
{
    return m_id == o.m_id && m_meta_type == o.m_meta_type && m_index == o.m_index && m_db_port == o.m_db_port &&
           m_re_type == o.m_re_type;
}

bool U2B_PORT::operator<(const U2B_PORT& o) const
{
    // Meta type comes first, so empty ports (-1) sort before atom ports (0) and those before
    // routing-element ports (6). The same five fields decide operator==.
    return std::tie(m_meta_type, m_id, m_db_port, m_index, m_re_type) <
           std::tie(o.m_meta_type, o.m_id, o.m_db_port, o.m_index, o.m_re_type);
}

U2B_BCM_CONTENT::~U2B_BCM_CONTENT() = default;

U2B_BCM_NETLIST::U2B_BCM_NETLIST() = default;

U2B_BCM_NETLIST::~U2B_BCM_NETLIST()
{
    for (U2B_BCM_CONTENT* c : m_contents)
        delete c;
}

int U2B_BCM_NETLIST::add_block(std::unique_ptr<U2B_BCM_CONTENT> content, const U2B_ATOM_CONTENT& atoms,
                               const std::vector<unsigned>& atom_ids)
{
    const int block = static_cast<int>(m_contents.size());
    // Null content still takes a slot, so both vectors keep the same length.
    m_contents.push_back(content.release());
    m_atoms.push_back(atoms);
    for (unsigned id : atom_ids) {
        // Block indices start at 0, so -1 places the search just before an id's entry. With (5,0)
        // and (9,1) stored, id 9 finds (9,1) and is skipped, while id 7 is inserted between them.
        const auto it = std::lower_bound(m_index.begin(), m_index.end(), std::make_pair(id, -1));
        if (it == m_index.end() || it->first != id)
            m_index.insert(it, {id, block});
    }
    return block;
}

int U2B_BCM_NETLIST::get_index(unsigned atom_id) const
{
    // Ids mostly follow one another without gaps: the entry as far from the first as the id
    // is from the first id is looked at before the search.
    if (!m_index.empty() && atom_id >= m_index.front().first)
    {
        // With ids 100, 101, 102 stored, 102 gives guess 2 and hits. With 100, 101, 103, id 103
        // gives guess 3, past the end, and the search below finds it.
        const std::size_t guess = atom_id - m_index.front().first;
        if (guess < m_index.size() && m_index[guess].first == atom_id)
            return m_index[guess].second;
    }
    const auto it = std::lower_bound(m_index.begin(), m_index.end(), std::make_pair(atom_id, -1));
    return it != m_index.end() && it->first == atom_id ? it->second : -1;
}
