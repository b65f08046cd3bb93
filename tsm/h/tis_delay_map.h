// Delay and power record tables of the timing store.
//
// Keys.  A TIS_DELAY_KEY packs a record's address into 64 bits: bits 0-31 the gid (of a routing
// element or of an atom), bits 32-47 the port number, bits 48-63 the literal index.  Port
// numbers: input-port types as they are (0 .. 14177; 14177 also means "no particular port"),
// output-port types plus 14178 (14178 .. 29319), 65535 for "no port" (records keyed by
// routing-element id alone).  A literal index of 65535 means "no literal".
//
// Tables.  TIS_KEY_TO_DELAY_MAP and TIS_KEY_TO_POWER_INFO_MAP_4 are light chained hash tables
// (QTL_HASH_LITE) whose entries come from a pool; the chain of a key k is
// (low32(k) * 2 XOR (k >> 33)) mod bucket count, 32-bit arithmetic.  A new or erased table is
// lazy: 61 buckets and neither bucket array nor pool until the first insert.  Growth is about
// 50 % once the count passes 4/5 of the buckets; pre-sizing never shrinks a table.
//
// Grids.  TIS_DELAY_MAP holds one delay table per physical port number (0 .. 2) and delay
// adder (0 .. 6) plus one table keyed by routing-element id; TIS_KEY_TO_POWER_INFO_MAP holds one
// power table per physical port number (column 0 of a 3 x 7 grid; the other columns stay
// empty).  A grid creates a table on the first insert or pre-size that addresses it and owns
// it until clear() or its destruction; reads never create one.  A physical port of 3 or more,
// an adder of 7 or more, or a port above 29319 is a fatal internal error: callers pass
// numbers of their own netlist, never outside input.
//
// Missing values.  A delay field that holds no value holds -3.0e38 as a float
// (DTM_ILLEGAL_FLOAT_DELAY).  An unset power field holds the float nearest to -123456789.9 and
// reads back as exactly DTM_ILLEGAL_FLOAT (-123456789.9), so tis_is_illegal_float recognises it.
//
// Threads.  Nothing here takes a lock.  Reads may run on several threads while nobody writes.
// insert() of a key that is already in the table writes only that entry's values and changes
// no structure, so several threads may overwrite distinct keys that were inserted before (the
// routing-delay engine's workers do so).  Every insert of a new key, pre-size, erase and clear
// must be serialised by the caller against every other access of the table.
#pragma once

#include <cstdint>
#include <ostream>

#include "dtm.h"
#include "ombrel_export.h"
#include "pdb_fwd.h"
#include "qtl_hash_lite.h"

// Delay components: adder 0 is the base delay; the others are further parts that the
// routing-delay engine stores apart and callers add up.
enum tis_delay_adder_types : int
{
    TIS_BASE_DELAY = 0,
    TIS_MAX_DELAY = 7
};

// Rows of the grids: physical port numbers 0 .. TIS_MAX_PHYSICAL_PORT - 1.
inline constexpr unsigned TIS_MAX_PHYSICAL_PORT = 3;
// Port number of records that belong to no port / literal index of records without literal.
inline constexpr unsigned TIS_NO_PORT = 65535;
inline constexpr unsigned TIS_NO_LITERAL = 65535;
// Output-port types are stored as port numbers plus this offset.
inline constexpr unsigned TIS_OUTPUT_PORT_KEY_OFFSET = 14178;
// The largest legal port number of a delay record: DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1.
inline constexpr unsigned TIS_MAX_PORT_KEY = 29319;

class OMBREL_EXPORT TIS_DELAY_KEY
{
public:
    TIS_DELAY_KEY() : m_key(0) {}
    TIS_DELAY_KEY(unsigned gid, unsigned port, unsigned literal_idx)
        : m_key(static_cast<std::uint64_t>(gid) | (static_cast<std::uint64_t>(port & 0xFFFFu) << 32) |
                (static_cast<std::uint64_t>(literal_idx & 0xFFFFu) << 48))
    {
    }
    // A key of a routing element alone: port and literal index 65535.
    explicit TIS_DELAY_KEY(unsigned re_id) : m_key(static_cast<std::uint64_t>(re_id) | 0xFFFFFFFF00000000ull) {}

    std::uint64_t get_key() const { return m_key; }
    void set_key(std::uint64_t key) { m_key = key; }
    unsigned get_param_gid() const { return static_cast<unsigned>(m_key & 0xFFFFFFFFu); }
    unsigned get_param_port() const { return static_cast<unsigned>((m_key >> 32) & 0xFFFFu); }
    unsigned get_param_literal_idx() const { return static_cast<unsigned>(m_key >> 48); }

    bool operator==(const TIS_DELAY_KEY& other) const { return m_key == other.m_key; }

private:
    std::uint64_t m_key;
};

// Chain of a key in the record tables.
struct TIS_DELAY_KEY_BUCKET
{
    std::uint32_t operator()(const TIS_DELAY_KEY& key) const
    {
        const std::uint64_t k = key.get_key();
        return (static_cast<std::uint32_t>(k) * 2u) ^ static_cast<std::uint32_t>(k >> 33);
    }
};

// A delay record as passed in and out: seconds, and a plain factor.
struct OMBREL_EXPORT TIS_DELAY_WRAPPER
{
    float m_rise_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_fall_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_min_rise_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_min_fall_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_delay_modification_factor = 1.0f;

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    OMBREL_HIDDEN static PDB_CLASS_THUNK<TIS_DELAY_WRAPPER> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

// A power record as passed in and out.
struct OMBREL_EXPORT TIS_POWER_INFO_WRAPPER
{
    double m_rise_slope = DTM_ILLEGAL_FLOAT;
    double m_fall_slope = DTM_ILLEGAL_FLOAT;
    double m_output_cap = DTM_ILLEGAL_FLOAT;

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    OMBREL_HIDDEN static PDB_CLASS_THUNK<TIS_POWER_INFO_WRAPPER> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

// What the private payload copies of both table kinds carry.
struct TIS_RE_INFO_PAYLOAD
{
    float m_rise_delay;
    float m_fall_delay;
    float m_min_rise_delay;
    float m_min_fall_delay;
    float m_delay_modification_factor;
    double m_rise_slope;
    double m_fall_slope;
    double m_output_cap;
};

// A persistent class without members: it stores nothing.
class OMBREL_EXPORT TIS_RE_MAP_NODE
{
public:
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    static PDB_CLASS_THUNK<TIS_RE_MAP_NODE> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

// A stored delay record.
class OMBREL_EXPORT TIS_KEY_TO_DELAY_MAP_NODE
{
public:
    TIS_KEY_TO_DELAY_MAP_NODE() = default;
    TIS_KEY_TO_DELAY_MAP_NODE(const TIS_DELAY_KEY& key, const TIS_DELAY_WRAPPER& delays);

    void set_delays(const TIS_DELAY_WRAPPER& delays);
    TIS_DELAY_WRAPPER get_delays() const;
    // One line: "ID: <gid>", the port part unless port or literal is 65535, then
    // " RISE: ", " FALL: ", " MIN_RISE: ", " MIN_FALL: " with picoseconds ("%.3f") or "ILL".
    void dump_node(std::ostream& out, int physical_port, int adder, const TIS_DELAY_KEY& key) const;

    float m_rise_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_fall_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_min_rise_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_min_fall_delay = DTM_ILLEGAL_FLOAT_DELAY;
    float m_delay_modification_factor = 1.0f;

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    static PDB_CLASS_THUNK<TIS_KEY_TO_DELAY_MAP_NODE> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

// A stored power record: floats; unset fields read back as DTM_ILLEGAL_FLOAT.
class OMBREL_EXPORT TIS_KEY_TO_POWER_INFO_MAP_4_NODE
{
public:
    TIS_KEY_TO_POWER_INFO_MAP_4_NODE() = default;
    TIS_KEY_TO_POWER_INFO_MAP_4_NODE(const TIS_DELAY_KEY& key, const TIS_POWER_INFO_WRAPPER& info);

    void set_power_info(const TIS_POWER_INFO_WRAPPER& info);
    TIS_POWER_INFO_WRAPPER get_power_info() const;
    void dump_node(std::ostream& out, int physical_port, int adder, const TIS_DELAY_KEY& key) const;

    float m_rise_slope = static_cast<float>(DTM_ILLEGAL_FLOAT);
    float m_fall_slope = static_cast<float>(DTM_ILLEGAL_FLOAT);
    float m_output_cap = static_cast<float>(DTM_ILLEGAL_FLOAT);

    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    static PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP_4_NODE> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}
};

// One table of delay records.
class OMBREL_EXPORT TIS_KEY_TO_DELAY_MAP
{
public:
    using MAP = QTL_HASH_LITE<TIS_DELAY_KEY, TIS_KEY_TO_DELAY_MAP_NODE, TIS_DELAY_KEY_BUCKET>;

    TIS_KEY_TO_DELAY_MAP() = default;
    ~TIS_KEY_TO_DELAY_MAP() = default;
    // Deep copies (each chain of the copy comes out reversed).
    TIS_KEY_TO_DELAY_MAP(const TIS_KEY_TO_DELAY_MAP&) = default;
    TIS_KEY_TO_DELAY_MAP& operator=(const TIS_KEY_TO_DELAY_MAP&) = default;

    // True when the key was there and its values were overwritten, false when it was added.
    bool insert(const TIS_DELAY_KEY& key, const TIS_DELAY_WRAPPER& delays);
    // True and the record copied out when present; the record is untouched otherwise.
    bool find(const TIS_DELAY_KEY& key, TIS_DELAY_WRAPPER& delays) const;
    // Room for n records without growth; never shrinks.
    void resize(unsigned n);
    // Back to the empty lazy state.
    void erase();
    void dump_nodes(std::ostream& out, int physical_port, int adder) const;
    // Ascending 64-bit key: literal index first, then port, then gid.
    void dump_nodes_sorted(std::ostream& out, int physical_port, int adder) const;
    unsigned get_num_of_nodes() const { return m_map.size(); }
    const MAP& get_map() const { return m_map; }

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_KEY_TO_DELAY_MAP> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}

private:
    void get_re_info(const TIS_KEY_TO_DELAY_MAP_NODE& node, TIS_RE_INFO_PAYLOAD& payload) const;
    void set_re_info(const TIS_KEY_TO_DELAY_MAP_NODE& from, TIS_KEY_TO_DELAY_MAP_NODE& to) const;

    friend class TIS_DELAY_MAP;
    MAP m_map;
};

// One table of power records.
class OMBREL_EXPORT TIS_KEY_TO_POWER_INFO_MAP_4
{
public:
    using MAP = QTL_HASH_LITE<TIS_DELAY_KEY, TIS_KEY_TO_POWER_INFO_MAP_4_NODE, TIS_DELAY_KEY_BUCKET>;

    TIS_KEY_TO_POWER_INFO_MAP_4() = default;
    ~TIS_KEY_TO_POWER_INFO_MAP_4() = default;
    TIS_KEY_TO_POWER_INFO_MAP_4(const TIS_KEY_TO_POWER_INFO_MAP_4&) = default;
    TIS_KEY_TO_POWER_INFO_MAP_4& operator=(const TIS_KEY_TO_POWER_INFO_MAP_4&) = default;

    bool insert(const TIS_DELAY_KEY& key, const TIS_POWER_INFO_WRAPPER& info);
    bool find(const TIS_DELAY_KEY& key, TIS_POWER_INFO_WRAPPER& info) const;
    void resize(unsigned n);
    void erase();
    void dump_nodes(std::ostream& out, int physical_port, int adder) const;
    void dump_nodes_sorted(std::ostream& out, int physical_port, int adder) const;
    unsigned get_num_of_nodes() const { return m_map.size(); }
    const MAP& get_map() const { return m_map; }

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP_4> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}

private:
    void get_re_info(const TIS_KEY_TO_POWER_INFO_MAP_4_NODE& node, TIS_RE_INFO_PAYLOAD& payload) const;
    void set_re_info(const TIS_KEY_TO_POWER_INFO_MAP_4_NODE& from, TIS_KEY_TO_POWER_INFO_MAP_4_NODE& to) const;

    friend class TIS_KEY_TO_POWER_INFO_MAP;
    MAP m_map;
};

class TIS_MANAGER_IMPL;
class TIS_DELAY_MAP;
class TIS_KEY_TO_POWER_INFO_MAP;

// The grid of delay tables of one record kind.
class OMBREL_EXPORT TIS_DELAY_MAP
{
public:
    TIS_DELAY_MAP();
    ~TIS_DELAY_MAP();
    // A grid owns its tables; a copy would free them twice.
    TIS_DELAY_MAP(const TIS_DELAY_MAP&) = delete;
    TIS_DELAY_MAP& operator=(const TIS_DELAY_MAP&) = delete;

    bool insert_delay_by_gid(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                             unsigned adder, const TIS_DELAY_WRAPPER& delays);
    bool get_delay_by_gid(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                          unsigned adder, TIS_DELAY_WRAPPER& delays) const;
    bool insert_transition_time_by_gid(unsigned gid, unsigned port, unsigned short physical_port,
                                       unsigned short literal_idx, const TIS_DELAY_WRAPPER& delays);
    bool get_transition_time_by_gid(unsigned gid, unsigned port, unsigned short physical_port,
                                    unsigned short literal_idx, TIS_DELAY_WRAPPER& delays) const;
    bool insert_delay_by_re_id(unsigned re_id, const TIS_DELAY_WRAPPER& delays);
    bool get_delay_by_re_id(unsigned re_id, TIS_DELAY_WRAPPER& delays) const;
    // Creates the table of that cell when needed and sizes it for n x 1.2 records.
    void set_expected_num_entries(unsigned short physical_port, unsigned adder, unsigned n);
    void clear();
    unsigned get_num_of_nodes() const;
    // Physical ports 0 .. 2, adders 0 .. 6, then the routing-element table as (-1, -1).
    void dump_nodes(std::ostream& out) const;
    void dump_nodes_sorted(std::ostream& out) const;
    // The table of a cell, null when it was never created.
    const TIS_KEY_TO_DELAY_MAP* get_table(unsigned short physical_port, unsigned adder) const;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_DELAY_MAP> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

private:
    friend class TIS_MANAGER_IMPL;
    TIS_KEY_TO_DELAY_MAP* get_or_create(unsigned short physical_port, unsigned adder);

    TIS_KEY_TO_DELAY_MAP* m_delay_map_4[TIS_MAX_PHYSICAL_PORT][TIS_MAX_DELAY];
    TIS_KEY_TO_DELAY_MAP* m_delay_map_re_id;
};

// The grid of power tables.
class OMBREL_EXPORT TIS_KEY_TO_POWER_INFO_MAP
{
public:
    TIS_KEY_TO_POWER_INFO_MAP();
    ~TIS_KEY_TO_POWER_INFO_MAP();
    TIS_KEY_TO_POWER_INFO_MAP(const TIS_KEY_TO_POWER_INFO_MAP&) = delete;
    TIS_KEY_TO_POWER_INFO_MAP& operator=(const TIS_KEY_TO_POWER_INFO_MAP&) = delete;

    // Ports of 14177 and above: up to 15141 for the current device's families 32 and 33, up to
    // 14177 otherwise (also without a current device).
    bool insert_power_info(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                           const TIS_POWER_INFO_WRAPPER& info);
    bool get_power_info(unsigned gid, unsigned port, unsigned short physical_port, unsigned short literal_idx,
                        TIS_POWER_INFO_WRAPPER& info) const;
    void set_expected_num_entries(unsigned short physical_port, unsigned n);
    void clear();
    // Print nothing unless the switch "tis_dump_power_info" is on.
    void dump_nodes(std::ostream& out) const;
    void dump_nodes_sorted(std::ostream& out) const;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_KEY_TO_POWER_INFO_MAP> s_thunk;
    // A refused read: forgets the store's objects that the destructor would free (the
    // framework releases each of them on its own), then the destructor runs.
    void pdb_unlink() noexcept;

private:
    friend class TIS_MANAGER_IMPL;

    TIS_KEY_TO_POWER_INFO_MAP_4* m_power_info_map_4[TIS_MAX_PHYSICAL_PORT][TIS_MAX_DELAY];
};
