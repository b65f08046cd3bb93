// The persistence benches' baseline record collections: the persistence stand-in's test record
// (three members), each behind its own pointer, so that a save and load pay the object table
// as a store of pointed objects does; and the same record with a list of words of its own, so
// that a baseline can write as many bytes as what it is set beside.  Header-only; one copy per
// bench program.
#pragma once

#include <cstdint>
#include <vector>

#include "pdb.h"
#include "pdb_test_classes.h"

// Records of class RECORD, each its own object behind a pointer, as one object of class ID.
template <class RECORD, unsigned ID>
struct PDB_BENCH_RECORD_LIST
{
    std::vector<RECORD*> m_records;

    PDB_BENCH_RECORD_LIST() = default;
    PDB_BENCH_RECORD_LIST(const PDB_BENCH_RECORD_LIST&) = delete;
    PDB_BENCH_RECORD_LIST& operator=(const PDB_BENCH_RECORD_LIST&) = delete;
    ~PDB_BENCH_RECORD_LIST()
    {
        for (RECORD* p : m_records)
            delete p;
    }
    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_records";
        test_vector(seg, m_records, [](TEST_SEG& s, RECORD*& p) { s.object_pointer(p, &RECORD::s_thunk); });
        seg.end_object();
    }
    static inline PDB_CLASS_THUNK<PDB_BENCH_RECORD_LIST> s_thunk{ID, "BENCH", "pdb_bench_records", 1};
};

using PDB_BENCH_POINTERS = PDB_BENCH_RECORD_LIST<TEST_POINT, 0x5BE0C002>;

// The test record's three members and a list of 32-bit words, its own object behind a pointer.
struct PDB_BENCH_WORDS_POINT
{
    TEST_POINT m_point;
    std::vector<int> m_words;

    void operator<<(TEST_SEG& seg)
    {
        const std::uint64_t context = seg.m_context;
        const std::int64_t displacement = seg.m_displacement;
        seg.open_object(&s_thunk, this);
        seg.m_member_name = "x";
        seg.value_u32(m_point.x);
        seg.m_member_name = "y";
        seg.value_u16(m_point.y);
        seg.m_member_name = "weight";
        seg.value_float(&m_point.weight);
        seg.m_member_name = "m_words";
        test_vector(seg, m_words, [](TEST_SEG& s, int& v) { s.value_u32(v); });
        seg.m_displacement = displacement;
        seg.m_context = context;
        seg.close_object();
    }
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const { return &s_thunk; }

    static inline PDB_CLASS_THUNK<PDB_BENCH_WORDS_POINT> s_thunk{0x5BE0C003, "BENCH", "pdb_bench_records", 1};
};

using PDB_BENCH_WORDS_POINTERS = PDB_BENCH_RECORD_LIST<PDB_BENCH_WORDS_POINT, 0x5BE0C004>;
