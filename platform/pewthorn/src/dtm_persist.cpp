// Persistence of timing-model nodes: the class record and the serialiser, one routine that
// writes when the segment writes and reads when it reads.
//
// A node is stored as its id, its clone flag, its link, its children (pointers, in order)
// and its four data tables (counted, in key order). Reading checks what the archive says:
// children must be present, hang below one node only, make no cycle and have distinct ids;
// data entries must be in strictly ascending key order and arcs of a known port-kind pair.
#include "dtm.h"

#include "dtm_data_table.h"
#include "pewthorn_internal.h"

#include <algorithm>

using DTM_PDB_SEGMENT = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

PDB_CLASS_THUNK<DTM_NODE> DTM_NODE::s_thunk(0x5D7A0001u, "DTM", __FILE__, __LINE__);

void DTM_NODE::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<DTM_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* DTM_NODE::pdb_thunk_info() const
{
    return &s_thunk;
}

void* DTM_NODE::pdb_this_ptr() const
{
    return const_cast<DTM_NODE*>(this);
}

const PDB_STATIC_THUNK_INFO* DTM_NODE::operator<<(PDB_MAGIC) const
{
    return &s_thunk;
}

void DTM_NODE::pdb_unlink() noexcept
{
    m_children.clear();
    m_child_index.clear();
    m_indexed = 0;
    m_parent = nullptr;
    m_link = nullptr;
    m_link_holds = false;
    m_link_holders.clear();
    m_shared_by_links = false;
    touch();
}

bool DTM_NODE::pdb_owned(bool held) noexcept
{
    if (held)
    {
        m_shared_by_links = false;
        return true;
    }
    return m_shared_by_links && m_parent == nullptr;
}

namespace
{
// Passes a count; while reading it must leave room for at least one byte per element (the
// framework checks the count against the bytes left when the group begins).
unsigned pass_count(DTM_PDB_SEGMENT& seg, std::size_t size, const char* name)
{
    unsigned count = static_cast<unsigned>(size);
    seg.m_member_name = name;
    seg.count_u32(count);
    if (count >= PDB_MAX_COLLECTION_SIZE)
    {
        pdb_internal_error("size < PDB_MAX_COLLECTION_SIZE");
        count = 0;
    }
    return count;
}

void pass_value_key(DTM_PDB_SEGMENT& seg, DTM_NODE::VALUE_KEY& key)
{
    seg.value_int(&key.m_kind);
    for (int& q : key.m_qualifiers)
    {
        seg.value_int(&q);
    }
}

// Entries must come in strictly ascending key order, the order in which they are written.
template <class KEY, class VALUE>
bool ordered(const std::vector<DTM_NODE::ENTRY<KEY, VALUE>>& entries)
{
    for (std::size_t i = 1; i < entries.size(); ++i)
    {
        if (!(entries[i - 1].m_key < entries[i].m_key))
        {
            return false;
        }
    }
    return true;
}

// One table: the count, then each entry through `entry`, in ascending key order.
template <class KEY, class VALUE, std::size_t INLINE, class F>
void pass_table(DTM_PDB_SEGMENT& seg, DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>& table, const char* name, F entry)
{
    std::vector<DTM_NODE::ENTRY<KEY, VALUE>> entries;
    if (!seg.m_is_reading)
    {
        entries = table.sorted();
    }
    const std::int64_t displacement = seg.m_displacement;
    const unsigned count = pass_count(seg, entries.size(), name);
    seg.begin_collection();
    if (seg.m_is_reading)
    {
        entries.assign(count, DTM_NODE::ENTRY<KEY, VALUE>{});
    }
    seg.m_element_index = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        seg.m_member_name = "Val";
        entry(entries[i]);
        ++seg.m_element_index;
    }
    seg.m_element_index = -1;
    seg.m_displacement = displacement;
    seg.end_collection();
    if (!seg.m_is_reading)
    {
        return;
    }
    // Ascending order also makes the keys distinct.
    if (!ordered(entries))
    {
        pdb_internal_error("the entries of %s are not in ascending key order", name);
        return;
    }
    DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE> read;
    for (const auto& e : entries)
    {
        read.put(e.m_key, e.m_value, true);
    }
    table = std::move(read);
}
}  // namespace

void DTM_NODE::operator<<(DTM_PDB_SEGMENT& seg)
{
    const std::uint64_t context = seg.m_context;
    const std::int64_t displacement = seg.m_displacement;
    const bool reading = seg.m_is_reading;
    seg.begin_object(&s_thunk, this);

    seg.m_line = __LINE__;
    seg.m_member_name = "m_id";
    seg.value_enum(&m_id);
    seg.m_line = __LINE__;
    seg.m_member_name = "m_clone_flag";
    seg.value_bool_ref(&m_clone_flag);

    seg.m_line = __LINE__;
    seg.m_member_name = "m_link";
    DTM_NODE* link = m_link;
    seg.value_ptr(&link, &s_thunk);
    if (reading)
    {
        m_link = link;
        m_link_holds = link != nullptr;
        if (link != nullptr)
        {
            link->m_link_holders.push_back(this);
            if (link->m_parent == nullptr)
            {
                link->m_shared_by_links = true;
            }
        }
    }

    seg.m_line = __LINE__;
    {
        const std::int64_t group_displacement = seg.m_displacement;
        const unsigned count = pass_count(seg, m_children.size(), "m_children");
        seg.begin_collection();
        std::vector<DTM_NODE*> read_children;
        if (reading)
        {
            read_children.resize(count, nullptr);
        }
        seg.m_element_index = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            seg.m_member_name = "Val";
            DTM_NODE* child = reading ? nullptr : m_children[i];
            seg.value_owner_ptr(&child, &s_thunk);
            if (reading)
            {
                read_children[i] = child;
            }
            ++seg.m_element_index;
        }
        seg.m_element_index = -1;
        seg.m_displacement = group_displacement;
        seg.end_collection();
        if (reading)
        {
            for (DTM_NODE* child : read_children)
            {
                if (child == nullptr)
                {
                    pdb_internal_error("a timing node has a null child");
                }
                else if (child->m_parent != nullptr)
                {
                    pdb_internal_error("a timing node hangs below two nodes");
                }
                else if (child == this || (!child->m_children.empty() && read_top() == child))
                {
                    // Only a node with children can be above this one, and a node without a
                    // parent that is above it is the top of its tree.
                    pdb_internal_error("a timing node hangs below itself");
                }
                else
                {
                    child->m_parent = this;
                    child->m_read_up = this;
                    child->m_shared_by_links = false;
                    m_children.push_back(child);
                    // A child read already is indexed now, the others when their own read ends.
                    if (child->m_read_done)
                    {
                        if (find_child(child->m_id) != nullptr)
                        {
                            pdb_internal_error("two children of a timing node have the id %d", child->m_id);
                        }
                        else
                        {
                            index_child(child);
                        }
                    }
                }
            }
        }
    }

    seg.m_line = __LINE__;
    pass_table(seg, m_data.m_ints, "m_ints", [&](ENTRY<VALUE_KEY, int>& e) {
        pass_value_key(seg, e.m_key);
        seg.value_int(&e.m_value);
    });
    seg.m_line = __LINE__;
    pass_table(seg, m_data.m_floats, "m_floats", [&](ENTRY<VALUE_KEY, double>& e) {
        pass_value_key(seg, e.m_key);
        seg.value_double(&e.m_value);
    });
    seg.m_line = __LINE__;
    pass_table(seg, m_data.m_arcs, "m_arcs", [&](ENTRY<ARC_KEY, int>& e) {
        seg.value_int(&e.m_key.m_pair);
        seg.value_int(&e.m_key.m_from);
        seg.value_int(&e.m_key.m_to);
        seg.value_int(&e.m_key.m_condition);
        seg.value_int(&e.m_key.m_e0);
        seg.value_int(&e.m_key.m_e1);
        seg.value_int(&e.m_value);
    });
    if (reading)
    {
        for (const auto& e : m_data.m_arcs.sorted())
        {
            if (e.m_key.m_pair < 0 || e.m_key.m_pair > 3)
            {
                m_data.m_arcs = {};
                pdb_internal_error("an arc of a timing node has the port-kind pair %d", e.m_key.m_pair);
                break;
            }
        }
    }
    seg.m_line = __LINE__;
    pass_table(seg, m_data.m_registers, "m_registers", [&](ENTRY<REGISTER_KEY, int>& e) {
        seg.value_int(&e.m_key.m_register);
        seg.value_int(&e.m_key.m_kind);
        seg.value_int(&e.m_key.m_e0);
        seg.value_int(&e.m_key.m_e1);
        seg.value_int(&e.m_value);
    });

    if (reading)
    {
        m_read_done = true;
        // The read made this node and every node above it, each with a stamp of its own that
        // no one has seen yet: no stamp to change (a walk up to the top on every node would
        // make the read of a deep tree cost the square of its depth).
        if (m_parent != nullptr)
        {
            if (m_parent->find_child(m_id) != nullptr)
            {
                pdb_internal_error("two children of a timing node have the id %d", m_id);
            }
            else
            {
                m_parent->index_child(this);
            }
        }
    }
    seg.m_displacement = displacement;
    seg.m_context = context;
    seg.end_object();
}
