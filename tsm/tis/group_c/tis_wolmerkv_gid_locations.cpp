/*
 * Builds a hash table in two passes over the die's elements, one to size it and one to fill it,
 * and then answers lookups from it by linear probing. Inserting and finding must start from the
 * same hash and step the same way, and both need at least one empty slot for a probe to end.
 */
#include "tis_wolmerkv_gid_locations.h"

#include "dev_die_info.h"
#include "dstr_translator_enums_auto.h"

TIS_WOLMERKV_GID_LOCATIONS::TIS_WOLMERKV_GID_LOCATIONS(const DEV_DIE_INFO* die_info)
{
    if (die_info == nullptr)
        return;
    std::size_t count = 0;
    for (int element = 0; element < DEV_ELEMENT_MAX; ++element)
        count += static_cast<std::size_t>(die_info->get_num_elements(static_cast<DEV_ELEMENT_ENUM>(element)));
    // The table stays empty and the shift stays 32; find tests for this before hashing, since
    // shifting a 32-bit value by 32 is undefined.
    if (count == 0)
        return;
    // Size and shift move together, so that the hash always yields an index below the size. For 20
    // elements the size goes from 16 to 64 and the shift from 28 to 26.
    std::size_t size = 16;
    m_shift = 32 - 4;
    while (size < 2 * count)
    {
        size *= 2;
        --m_shift;
    }
    m_entries.resize(size);
    for (int element = 0; element < DEV_ELEMENT_MAX; ++element)
    {
        const auto kind = static_cast<DEV_ELEMENT_ENUM>(element);
        const int n = die_info->get_num_elements(kind);
        for (int i = 0; i < n; ++i)
        {
            // UINT32_MAX is skipped below because its key, gid + 1, would wrap to 0, the mark of
            // an empty slot.
            const auto gid = static_cast<unsigned>(die_info->get_global_id_of_element(kind, i));
            DEV_LOCATION location;
            if (gid != UINT32_MAX && die_info->get_location(gid, location))
                insert(gid, location.get_data(DEV_LOCATION_X), location.get_data(DEV_LOCATION_Y),
                       location.get_data(DEV_LOCATION_Z), location.get_data(DEV_LOCATION_INDEX));
        }
    }
}

// With 16 slots and a shift of 28, the gids 0, 1 and 2 land in slots 0, 9 and 3.
std::size_t TIS_WOLMERKV_GID_LOCATIONS::slot_of(unsigned gid) const
{
    // Fibonacci hashing: neighbouring gids spread over the table.
    return static_cast<std::size_t>((gid * 2654435769u) >> m_shift);
}

void TIS_WOLMERKV_GID_LOCATIONS::insert(unsigned gid, int x, int y, int z, int element_index)
{
    // The mask wraps the probe to slot 0 and works only for a power of two. A gid inserted twice
    // overwrites its first entry.
    const std::size_t mask = m_entries.size() - 1;
    std::size_t slot = slot_of(gid);
    while (m_entries[slot].key != 0 && m_entries[slot].key != gid + 1)
        slot = (slot + 1) & mask;
    m_entries[slot] = ENTRY{gid + 1, x, y, z, element_index};
}

bool TIS_WOLMERKV_GID_LOCATIONS::find(unsigned gid, int* x, int* y, int* z, int* element_index) const
{
    if (!m_entries.empty() && gid != UINT32_MAX)
    {
        const std::size_t mask = m_entries.size() - 1;
        // An empty slot proves the gid absent, because entries are never removed.
        for (std::size_t slot = slot_of(gid); m_entries[slot].key != 0; slot = (slot + 1) & mask)
        {
            const ENTRY& entry = m_entries[slot];
            if (entry.key == gid + 1)
            {
                *x = entry.x;
                *y = entry.y;
                *z = entry.z;
                *element_index = entry.element_index;
                return true;
            }
        }
    }
    return false;
}
