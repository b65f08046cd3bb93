// The LVDS-compensation M-counter delays of group C: the delay, in picoseconds, that the PLL
// delay-chain calculator gives the M counter of a fractional PLL in LVDS compensation mode, by
// device, by family or by PLL position alone, for the PLL's column (0-2), row (0-3) and the
// bucket of the part's speed value.  Every entry is a multiple of 50 from 0 to 900; -1 answers
// a cell without an entry and any argument outside its range.
//
// The tables are constant data; any number of threads may read them at once.
#pragma once

#include <vector>

constexpr int TIS_LVDS_COMPENSATION_COLUMNS = 3;
constexpr int TIS_LVDS_COMPENSATION_ROWS = 4;
constexpr int TIS_LVDS_COMPENSATION_BUCKETS = 9;
constexpr int TIS_LVDS_COMPENSATION_CELLS =
    TIS_LVDS_COMPENSATION_COLUMNS * TIS_LVDS_COMPENSATION_ROWS * TIS_LVDS_COMPENSATION_BUCKETS;
// Keys reserved by the device and family tables: device numbers 0-731, family numbers 0-62.
constexpr int TIS_LVDS_COMPENSATION_DEVICE_KEYS = 732;
constexpr int TIS_LVDS_COMPENSATION_FAMILY_KEYS = 63;
constexpr int TIS_LVDS_COMPENSATION_DEVICE_BLOCK_COUNT = 119;

// The cells of one key that has entries, by column, then row, then bucket.
struct TIS_LVDS_COMPENSATION_BLOCK
{
    short key;
    short cells[TIS_LVDS_COMPENSATION_CELLS];
};

// The generated device rows (tis_wolmerkv_lvds_compensation_rows_auto.cpp).
extern const short TIS_LVDS_COMPENSATION_DEVICE_BLOCK_OF[TIS_LVDS_COMPENSATION_DEVICE_KEYS];
extern const TIS_LVDS_COMPENSATION_BLOCK TIS_LVDS_COMPENSATION_DEVICE_BLOCKS[TIS_LVDS_COMPENSATION_DEVICE_BLOCK_COUNT];

int get_lvds_compensation_m_counter_delay_by_device(int device, int pll_column, int pll_row, int speed);
int get_lvds_compensation_m_counter_delay_by_family(int family, int pll_column, int pll_row, int speed);
// The family-18 table of PLL positions, for PLLs that drive LVDS receivers of flagged pads.
int get_lvds_compensation_m_counter_delay_by_location(int pll_column, int pll_row, int speed);

// The bucket (0-8) of a speed value: 1-5 -> 1, 6-11 -> 2, 12-15 -> 3, 16-20 -> 4, 21-25 -> 5,
// 26-31 -> 6, 32-36 -> 7, 37-41 -> 8; anything else 0, which no table has entries for.
int get_lvds_compensation_speed_bucket(int speed);
// The cell's place in a flat table of blocks of 108 cells, one block per key.
int get_lvds_compensation_table_index(int key, int pll_column, int pll_row, int bucket);
// Write the defined entries into a flat table that holds -1 throughout; a table of another
// size than its key range's is left as it is.
void fill_lvds_compensation_device_table(std::vector<short>& table);
void fill_lvds_compensation_family_table(std::vector<short>& table);
