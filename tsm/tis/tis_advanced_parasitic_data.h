// Enabled routing bits of a die, kept per timing model for the interconnect delay engine.
//
// TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET holds one bit per routing SRAM bit of the die (the
// regular bits, addressed by gid and 1-based bit number through the route timing info) and
// one bit per LAB-line-to-LEIM SRAM bit of every block location (the special bits, addressed
// by block (x, y), LEIM and 1-based bit number).  Block location k = x * ny + y starts at
// m_special_sram_start[k]; each LEIM of it reserves m_special_max_num_bits bits.
//
// Bad addresses and use before initialisation are fatal internal errors: the callers pass
// numbers of the die they built the set from.  A set read back from a store file keeps its
// bits but has no die view, no route timing info and no fan-in graphs; set_die_info gives the
// view back.
//
// TIS_ADVANCED_PARASITIC_DATA owns one bit set (or none) and is stored with the timing store.
//
// Threads: one thread at a time.
#pragma once

#include "pdb_fwd.h"

class DYGR_DIE_INFO;
class DYGR_ROUTE_TIMING_INFO;

class TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET
{
public:
    // Empty and not initialised (what a store file's reader starts from).
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET();
    // Runs initialise(build_fanin, build_special) when initialise_now.
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(bool initialise_now, bool build_fanin, bool build_special);
    ~TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET();
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(const TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET&) = delete;
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET& operator=(const TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET&) = delete;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET> s_thunk;

    // Sizes the set from the current device's die.
    void initialise(bool build_fanin, bool build_special);

    bool set_sram_bit(unsigned gid, int bit);
    bool clear_sram_bit(unsigned gid, int bit);
    bool test_sram_bit(unsigned gid, int bit) const;
    bool special_set_sram_bit(int x, int y, int leim_index, int bit);
    bool special_clear_sram_bit(int x, int y, int leim_index, int bit);
    bool special_test_sram_bit(int x, int y, int leim_index, int bit) const;
    bool access_bit_address(unsigned gid, int bit, int* byte_index, unsigned char* mask) const;
    bool special_access_bit_address(int x, int y, int leim_index, int bit, int* byte_index,
                                    unsigned char* mask) const;

    void set_die_info(DYGR_DIE_INFO* die_info) { m_die_info = die_info; }
    bool is_initialised() const { return m_initialised; }
    int get_bit_array_size() const { return m_bit_array_size; }
    int get_special_bit_array_size() const { return m_special_bit_array_size; }
    int get_special_sram_start(int block_index) const;

private:
    friend class TIS_BIT_SET_TEST_ACCESS;

    int special_get_index_from_block_location(int x, int y) const { return x * m_ny + y; }
    void require_initialised() const;
    // Turns per-block LEIM counts (in m_special_sram_start) into starts and allocates both
    // byte arrays; the route timing info gives the regular bit count.
    void finish_initialisation(int num_regular_bits);
    void release();

    bool m_initialised;
    int m_bit_array_size;
    int m_special_bit_array_size;
    unsigned char* m_bit_array;
    unsigned char* m_special_bit_array;
    int m_special_max_num_bits;
    int m_num_of_blocks;
    int m_nx;
    int m_ny;
    int* m_special_sram_start;
    DYGR_DIE_INFO* m_die_info;
    DYGR_ROUTE_TIMING_INFO* m_route_timing_info;
};

class TIS_ADVANCED_PARASITIC_DATA
{
public:
    TIS_ADVANCED_PARASITIC_DATA();
    // When create, a bit set built with (true, build_fanin, build_special).
    TIS_ADVANCED_PARASITIC_DATA(bool create, bool build_fanin, bool build_special);
    ~TIS_ADVANCED_PARASITIC_DATA();
    TIS_ADVANCED_PARASITIC_DATA(const TIS_ADVANCED_PARASITIC_DATA&) = delete;
    TIS_ADVANCED_PARASITIC_DATA& operator=(const TIS_ADVANCED_PARASITIC_DATA&) = delete;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_ADVANCED_PARASITIC_DATA> s_thunk;

    void set_die_info(DYGR_DIE_INFO* die_info);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* get_general_interconnect_enabled_bit_set() const
    {
        return m_general_interconnect_enabled_bit_set;
    }
    // The holder takes ownership (the set it replaces is freed).
    void set_general_interconnect_enabled_bit_set(TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set);

private:
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* m_general_interconnect_enabled_bit_set;
};
