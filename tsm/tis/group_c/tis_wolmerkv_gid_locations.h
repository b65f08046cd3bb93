// The die locations of the global ids that the IC-table rules and the transceiver channels ask
// for, gathered once from the die information into one open-addressed table, so that a query
// reads one small entry instead of a die site.  The table is read only after construction; any
// thread may read it.
#pragma once

#include <cstdint>
#include <vector>

class DEV_DIE_INFO;

class TIS_WOLMERKV_GID_LOCATIONS
{
public:
    // The locations of every element of the die; none for a null die.
    explicit TIS_WOLMERKV_GID_LOCATIONS(const DEV_DIE_INFO* die_info);

    // X, y, z and the element's index at its place, as DEV_DIE_INFO::get_location gives them;
    // false, the outputs untouched, for a gid the table lacks (one the die has no element for).
    bool find(unsigned gid, int* x, int* y, int* z, int* element_index) const;

private:
    struct ENTRY
    {
        std::uint32_t key = 0;  // gid + 1; 0: empty
        int x = 0;
        int y = 0;
        int z = 0;
        int element_index = 0;
    };
    std::size_t slot_of(unsigned gid) const;
    void insert(unsigned gid, int x, int y, int z, int element_index);

    std::vector<ENTRY> m_entries;  // a power of two of them, at most half full
    unsigned m_shift = 32;
};
