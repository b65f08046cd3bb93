// The assembler database: the architecture groups of a device (each a type, an index and the
// block type it configures), the device information tree (DIRT) with its index caches, the
// die's named index tables, and the setting streams into which the setting objects of a
// phase write their values.
//
// The database is filled for one compile by whoever plays the suite's assembler, through
// ASMDB_BUILDER below, and read while the setting objects run; one thread at a time.  Block types and group types are
// the database's numbers: only those named below have a name of their own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#define TOLLANDRY_EXPORT __attribute__((visibility("default")))

// Block types of architecture groups; any number is a block type of some device.
enum ASMDB_ARCH_GROUP_BLOCK_TYPE : int
{
    BLOCK_NO_TYPE = 0,
    BLOCK_HIO = 5,
    BLOCK_VIO = 6
};

// Types of architecture groups (the setting a group configures); any number.
enum ASMDB_ARCH_GROUP_TYPE : int
{
    ASMDB_ARCH_GROUP_TYPE_NONE = 0
};

// "BLOCK_NO_TYPE", "BLOCK_HIO", "BLOCK_VIO" for 0, 5, 6; "BLOCK_" and the number otherwise.
TOLLANDRY_EXPORT std::string asmdb_get_debug_string(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type);

// One node of the device information tree.  A node has an index (its kind, or an index number
// among its siblings), integer entries (location ids, in order), child nodes (in order; a
// child slot may be empty) and, for leaves, a value: a text or an integer.  The root also
// keeps its index caches: the node of an index kind (23: the I/O GID maps, one child per block
// type; 172: the DQS clock tree, one child per clock-tree index).
class TOLLANDRY_EXPORT ASMDB_DIRT
{
public:
    explicit ASMDB_DIRT(int index = 0) : m_index(index) {}
    ~ASMDB_DIRT();
    ASMDB_DIRT(const ASMDB_DIRT&) = delete;
    ASMDB_DIRT& operator=(const ASMDB_DIRT&) = delete;

    int get_index() const { return m_index; }

    // Entries 0 .. get_num_entries() - 1; an entry outside them reads 0xffffffff.
    int get_num_entries() const { return static_cast<int>(m_entries.size()); }
    std::uint32_t get_entry(int i) const;

    const std::vector<ASMDB_DIRT*>& get_children() const { return m_children; }
    // The first child whose index is `index`; null when there is none.
    ASMDB_DIRT* get_child(int index) const;

    const std::string& get_string_value() const { return m_string; }
    int get_int_value() const { return m_int; }

    // The index cache of a kind: a node kept by the root; null when the tree has none.
    ASMDB_DIRT* get_index_cache(int kind) const;

private:
    // Building (ASMDB_BUILDER).  The node owns its children and caches.
    friend class ASMDB_BUILDER;
    ASMDB_DIRT* add_child(int index);
    void add_empty_child() { m_children.push_back(nullptr); }
    void add_entry(std::uint32_t location_id) { m_entries.push_back(location_id); }
    void set_string_value(const std::string& value) { m_string = value; }
    void set_int_value(int value) { m_int = value; }
    // The cache of a kind, made when missing.
    ASMDB_DIRT* make_index_cache(int kind);

    int m_index;
    std::vector<std::uint32_t> m_entries;
    std::vector<ASMDB_DIRT*> m_children;
    std::vector<std::unique_ptr<ASMDB_DIRT>> m_owned;
    std::vector<std::pair<int, ASMDB_DIRT*>> m_caches;
    std::string m_string;
    int m_int = 0;
};

// The die of the assembler database: named index tables, each mapping an index to another
// index (any value, negative ones too).
class TOLLANDRY_EXPORT ASMDB_DIE
{
public:
    ASMDB_DIE();
    ~ASMDB_DIE();
    ASMDB_DIE(const ASMDB_DIE&) = delete;
    ASMDB_DIE& operator=(const ASMDB_DIE&) = delete;

    // The value the table `name` holds for `index`; -1 when the table or the index is missing.
    long convert_index(long index, const std::string& name) const;

private:
    friend class ASMDB_BUILDER;
    void set_table_entry(const std::string& name, long index, long value);

    struct TABLES;
    std::unique_ptr<TABLES> m_tables;
};

// An architecture group of the device: its type, its index among the groups of that type,
// and the block type whose I/Os it configures.
class TOLLANDRY_EXPORT ASMDB_ARCH_GROUP_BASE
{
public:
    ASMDB_ARCH_GROUP_BASE(ASMDB_ARCH_GROUP_TYPE type, int index, ASMDB_ARCH_GROUP_BLOCK_TYPE block_type)
        : m_type(type), m_index(index), m_block_type(block_type)
    {
    }
    ASMDB_ARCH_GROUP_TYPE get_type() const { return m_type; }
    int get_index() const { return m_index; }
    ASMDB_ARCH_GROUP_BLOCK_TYPE get_block_type() const { return m_block_type; }

private:
    ASMDB_ARCH_GROUP_TYPE m_type;
    int m_index;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_block_type;
};

// Fills a device information tree and the die's tables.  Every node made belongs to the
// tree of `parent` (or `root`) and lives as long as it.
class TOLLANDRY_EXPORT ASMDB_BUILDER
{
public:
    // A child node with that index and those entries, appended to `parent`'s children.
    static ASMDB_DIRT* add_child(ASMDB_DIRT* parent, int index, std::initializer_list<std::uint32_t> entries = {});
    static void add_empty_child(ASMDB_DIRT* parent);
    static void add_entry(ASMDB_DIRT* node, std::uint32_t location_id);
    static void set_string_value(ASMDB_DIRT* node, const std::string& value);
    static void set_int_value(ASMDB_DIRT* node, int value);
    // The root's index cache of a kind, made when missing.
    static ASMDB_DIRT* index_cache(ASMDB_DIRT* root, int kind);
    // Entry `index` of the die's table `name` (replacing an earlier one).
    static void set_die_table_entry(ASMDB_DIE* die, const std::string& name, long index, long value);
};

// One setting written into the streams.
struct ASMDB_SETTING_RECORD
{
    enum KIND : int
    {
        MUX_SELECT,          // a plain value
        MUX_SELECT_CGA_ENUM  // a value of a configuration enumeration
    };
    ASMDB_ARCH_GROUP_TYPE group_type;
    int group_index;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type;
    long index;   // the I/O index within the group's block
    int value;
    KIND kind;
    bool refused;  // the index was negative: nothing was written
};

// The settings of one phase, in the order they were written.
class TOLLANDRY_EXPORT ASMDB_SETTING_STREAMS
{
public:
    // Records the setting; a negative index is refused (recorded with `refused` set) and
    // answers false.
    bool write(const ASMDB_ARCH_GROUP_BASE& group, long index, int value, ASMDB_SETTING_RECORD::KIND kind);
    const std::vector<ASMDB_SETTING_RECORD>& get_records() const { return m_records; }
    void clear() { m_records.clear(); }

    // The settings as text, one line per record in the order written:
    //   <group type> <group index> <block type> <io index> <value> [cga] [refused]
    // numbers in decimal, after a first line "# settings <count>".
    std::string dump_text() const;
    // Writes dump_text() whole to `path` (a temporary file beside it, renamed into place); on
    // failure the file at `path` is as it was, and `error` (when given) says why.
    bool write_dump(const std::string& path, std::string* error = nullptr) const;

private:
    std::vector<ASMDB_SETTING_RECORD> m_records;
};
