// The persistence benches' baseline record collection: the persistence stand-in's test record
// (three members), each behind its own pointer, so that a save and load pay the object table
// as a store of pointed objects does.  Header-only; one copy per bench program.
#pragma once

#include <vector>

#include "pdb.h"
#include "pdb_test_classes.h"

struct PDB_BENCH_POINTERS
{
    std::vector<TEST_POINT*> m_records;

    PDB_BENCH_POINTERS() = default;
    PDB_BENCH_POINTERS(const PDB_BENCH_POINTERS&) = delete;
    PDB_BENCH_POINTERS& operator=(const PDB_BENCH_POINTERS&) = delete;
    ~PDB_BENCH_POINTERS()
    {
        for (TEST_POINT* p : m_records)
            delete p;
    }
    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_records";
        test_vector(seg, m_records, [](TEST_SEG& s, TEST_POINT*& p) { s.object_pointer(p, &TEST_POINT::s_thunk); });
        seg.end_object();
    }
    static inline PDB_CLASS_THUNK<PDB_BENCH_POINTERS> s_thunk{0x5BE0C002, "BENCH", "pdb_bench_records", 1};
};
