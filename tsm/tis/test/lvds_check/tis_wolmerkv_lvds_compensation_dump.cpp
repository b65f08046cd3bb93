// Writes every defined cell of group C's LVDS-compensation tables, as the lookups answer them:
// "<table> <key> <column> <row> <bucket> <delay>" per line, tables "device", "family" and
// "location" (key 0).  Keys, columns and rows one beyond each range are asked too, so that a
// lookup answering outside its table shows.
#include <cstdio>

#include "tis_wolmerkv_lvds_compensation.h"

namespace
{
constexpr int DUMP_SPEED_OF_BUCKET[TIS_LVDS_COMPENSATION_BUCKETS] = {0, 1, 6, 12, 16, 21, 26, 32, 37};

template <class LOOKUP>
void dump_cells(const char* table, int key, LOOKUP lookup)
{
    for (int column = -1; column <= TIS_LVDS_COMPENSATION_COLUMNS; ++column)
        for (int row = -1; row <= TIS_LVDS_COMPENSATION_ROWS; ++row)
            for (int bucket = 0; bucket < TIS_LVDS_COMPENSATION_BUCKETS; ++bucket)
            {
                const int delay = lookup(column, row, DUMP_SPEED_OF_BUCKET[bucket]);
                if (delay != -1)
                    std::printf("%s %d %d %d %d %d\n", table, key, column, row, bucket, delay);
            }
}
}  // namespace

int main()
{
    for (int device = -1; device <= TIS_LVDS_COMPENSATION_DEVICE_KEYS; ++device)
        dump_cells("device", device, [device](int c, int r, int s) {
            return get_lvds_compensation_m_counter_delay_by_device(device, c, r, s);
        });
    for (int family = -1; family <= TIS_LVDS_COMPENSATION_FAMILY_KEYS; ++family)
        dump_cells("family", family, [family](int c, int r, int s) {
            return get_lvds_compensation_m_counter_delay_by_family(family, c, r, s);
        });
    dump_cells("location", 0, [](int c, int r, int s) { return get_lvds_compensation_m_counter_delay_by_location(c, r, s); });
    return std::fflush(stdout) == 0 ? 0 : 1;
}
