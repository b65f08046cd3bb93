/*
 * Stores and looks up the device information tree and the die's index tables, and collects setting
 * writes for a text dump. The builder functions forward to private members of the tree and the
 * die, which the lookups then read. A tree node owns its children and caches through m_owned,
 * while m_children and m_caches hold plain pointers to them, so destroying the root frees the
 * whole tree. Written settings are appended to a list, which write_dump turns into text and puts
 * in place of the target file.
 */
#include "asmdb.h"
#include "suite_file_replace.h"

#include <map>
#include <utility>

std::string asmdb_get_debug_string(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type)
{
    switch (block_type)
    {
    case BLOCK_NO_TYPE:
        return "BLOCK_NO_TYPE";
    case BLOCK_HIO:
        return "BLOCK_HIO";
    case BLOCK_VIO:
        return "BLOCK_VIO";
    }
    // Reached by numbers without a name of their own: 7 gives BLOCK_7.
    return "BLOCK_" + std::to_string(static_cast<int>(block_type));
}

ASMDB_DIRT::~ASMDB_DIRT() = default;

std::uint32_t ASMDB_DIRT::get_entry(int i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_entries.size())
        return 0xffffffffu;
    return m_entries[static_cast<std::size_t>(i)];
}

ASMDB_DIRT* ASMDB_DIRT::get_child(int index) const
{
    // Scans in insertion order, so the first of several children with the same index wins; empty
    // slots are skipped.
    for (ASMDB_DIRT* child : m_children)
        if (child != nullptr && child->m_index == index)
            return child;
    return nullptr;
}

ASMDB_DIRT* ASMDB_DIRT::get_index_cache(int kind) const
{
    for (const auto& [cache_kind, node] : m_caches)
        if (cache_kind == kind)
            return node;
    return nullptr;
}

ASMDB_DIRT* ASMDB_DIRT::add_child(int index)
{
    // The node lives on the heap behind a unique_ptr, so pointers already handed out stay valid
    // when m_owned grows.
    m_owned.push_back(std::make_unique<ASMDB_DIRT>(index));
    m_children.push_back(m_owned.back().get());
    return m_children.back();
}

ASMDB_DIRT* ASMDB_DIRT::make_index_cache(int kind)
{
    if (ASMDB_DIRT* cache = get_index_cache(kind))
        return cache;
    // Listed in m_caches and not in m_children, so get_child does not find a cache node.
    m_owned.push_back(std::make_unique<ASMDB_DIRT>(kind));
    m_caches.emplace_back(kind, m_owned.back().get());
    return m_owned.back().get();
}

struct ASMDB_DIE::TABLES
{
    // Table name to its entries, and there index to value.
    std::map<std::string, std::map<long, long>> by_name;
};

ASMDB_DIE::ASMDB_DIE() : m_tables(std::make_unique<TABLES>()) {}
// Defined here because destroying the unique_ptr needs the complete TABLES type.
ASMDB_DIE::~ASMDB_DIE() = default;

long ASMDB_DIE::convert_index(long index, const std::string& name) const
{
    auto table = m_tables->by_name.find(name);
    if (table == m_tables->by_name.end())
        return -1;
    auto it = table->second.find(index);
    // A stored -1 reads the same as a missing entry.
    return it != table->second.end() ? it->second : -1;
}

void ASMDB_DIE::set_table_entry(const std::string& name, long index, long value)
{
    // The two lookups create the table and the entry when they are missing.
    m_tables->by_name[name][index] = value;
}

bool ASMDB_SETTING_STREAMS::write(const ASMDB_ARCH_GROUP_BASE& group, long index, int value,
                                  ASMDB_SETTING_RECORD::KIND kind)
{
    const bool refused = index < 0;
    // Refused settings are recorded too, so they appear in the dump and count in its first line.
    m_records.push_back({group.get_type(), group.get_index(), group.get_block_type(), index, value, kind, refused});
    return !refused;
}

ASMDB_DIRT* ASMDB_BUILDER::add_child(ASMDB_DIRT* parent, int index, std::initializer_list<std::uint32_t> entries)
{
    ASMDB_DIRT* child = parent->add_child(index);
    for (std::uint32_t entry : entries)
        child->add_entry(entry);
    return child;
}

void ASMDB_BUILDER::add_empty_child(ASMDB_DIRT* parent) { parent->add_empty_child(); }
void ASMDB_BUILDER::add_entry(ASMDB_DIRT* node, std::uint32_t location_id) { node->add_entry(location_id); }
void ASMDB_BUILDER::set_string_value(ASMDB_DIRT* node, const std::string& value) { node->set_string_value(value); }
void ASMDB_BUILDER::set_int_value(ASMDB_DIRT* node, int value) { node->set_int_value(value); }
ASMDB_DIRT* ASMDB_BUILDER::index_cache(ASMDB_DIRT* root, int kind) { return root->make_index_cache(kind); }

void ASMDB_BUILDER::set_die_table_entry(ASMDB_DIE* die, const std::string& name, long index, long value)
{
    die->set_table_entry(name, index, value);
}

std::string ASMDB_SETTING_STREAMS::dump_text() const
{
    std::string text = "# settings " + std::to_string(m_records.size()) + "\n";
    for (const ASMDB_SETTING_RECORD& record : m_records)
    {
        // Group type 3, group index 1, block type 5, I/O index 12 and value 7 give "3 1 5 12 7",
        // with " cga" added for an enumeration value.
        text += std::to_string(static_cast<int>(record.group_type)) + ' ' + std::to_string(record.group_index) + ' ' +
                std::to_string(static_cast<int>(record.block_type)) + ' ' + std::to_string(record.index) + ' ' +
                std::to_string(record.value);
        if (record.kind == ASMDB_SETTING_RECORD::MUX_SELECT_CGA_ENUM)
            text += " cga";
        if (record.refused)
            text += " refused";
        text += '\n';
    }
    return text;
}

bool ASMDB_SETTING_STREAMS::write_dump(const std::string& path, std::string* error) const
{
    const std::string text = dump_text();
    SUITE_FILE_REPLACE file(path);
    // A step runs only if the one before succeeded, so commit is not reached after a failed open
    // or write.
    if (file.open() && file.write(text.data(), text.size()) && file.commit())
        return true;
    if (error != nullptr)
        *error = "cannot write the setting dump " + path + ": " + file.failure_text();
    return false;
}
