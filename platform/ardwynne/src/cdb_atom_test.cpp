/*
 * Hands tests the same atoms by index, building them on the first call inside a static netlist, so
 * the pointers stay valid and distinct between calls.
 */
#include "cdb_atom_test.h"

#include "ardwynne_internal_error.h"

#include <vector>

const CDB_ATOM_NODE* cdb_test_distinct_atom(int index)
{
    ARDWYNNE_ASSERT(index >= 0 && index < CDB_TEST_DISTINCT_ATOMS);
    static CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(12));
    static const std::vector<const CDB_ATOM_NODE*> atoms = [] {
        std::vector<const CDB_ATOM_NODE*> made;
        for (int a = 0; a < CDB_TEST_DISTINCT_ATOMS; ++a)
            made.push_back(netlist.add_atom(CDB_ATOM_JEBROV_FRACTIONAL_PLL_ENUM));
        return made;
    }();
    return atoms[static_cast<size_t>(index)];
}
