#include "tis_wolmerkv_lvds_compensation.h"

namespace
{
// The family table's keys with entries; 9 and 51 hold the same cells.
const TIS_LVDS_COMPENSATION_BLOCK LVDS_COMPENSATION_FAMILY_BLOCKS[] = {
    {8,
     {
        -1, -1, -1, 200, 200, 300, 250, -1, -1,  // column 0, row 0
        -1, -1, -1, 100, 100, 100, 100, -1, -1,  // column 0, row 1
        -1, -1, -1, 100, 100, 100, 100, -1, -1,  // column 0, row 2
        -1, -1, -1, 200, 200, 300, 250, -1, -1,  // column 0, row 3
        -1, -1, -1, 450, 450, 350, 350, -1, -1,  // column 1, row 0
        -1, -1, -1, 200, 200, 200, 200, -1, -1,  // column 1, row 1
        -1, -1, -1, 200, 200, 200, 200, -1, -1,  // column 1, row 2
        -1, -1, -1, 450, 450, 350, 350, -1, -1,  // column 1, row 3
        -1, -1, -1, 200, 200, 300, 250, -1, -1,  // column 2, row 0
        -1, -1, -1, 100, 100, 100, 100, -1, -1,  // column 2, row 1
        -1, -1, -1, 100, 100, 100, 100, -1, -1,  // column 2, row 2
        -1, -1, -1, 200, 200, 300, 250, -1, -1,  // column 2, row 3
     }},
    {9,
     {
        -1, 500, 500, 500, 550, -1, -1, -1, -1,  // column 0, row 0
        -1, 350, 350, 350, 350, -1, -1, -1, -1,  // column 0, row 1
        -1, 200, 200, 200, 250, -1, -1, -1, -1,  // column 0, row 2
        -1, 400, 400, 400, 400, -1, -1, -1, -1,  // column 0, row 3
        -1, 500, 500, 500, 550, -1, -1, -1, -1,  // column 1, row 0
        -1, 350, 350, 350, 350, -1, -1, -1, -1,  // column 1, row 1
        -1, 350, 350, 350, 350, -1, -1, -1, -1,  // column 1, row 2
        -1, 500, 500, 500, 550, -1, -1, -1, -1,  // column 1, row 3
        -1, 400, 400, 400, 400, -1, -1, -1, -1,  // column 2, row 0
        -1, 200, 200, 200, 250, -1, -1, -1, -1,  // column 2, row 1
        -1, 200, 200, 200, 250, -1, -1, -1, -1,  // column 2, row 2
        -1, 400, 400, 400, 400, -1, -1, -1, -1,  // column 2, row 3
     }},
    {18,
     {
        -1, -1, -1, -1, -1, -1, 250, 250, 250,  // column 0, row 0
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 0, row 1
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 0, row 2
        -1, -1, -1, -1, -1, -1, 0, 50, 100,  // column 0, row 3
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 0
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 1
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 2
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 3
        -1, -1, -1, -1, -1, -1, 200, 250, 250,  // column 2, row 0
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 2, row 1
        -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 2, row 2
        -1, -1, -1, -1, -1, -1, 450, 450, 450,  // column 2, row 3
     }},
    {51,
     {
        -1, 500, 500, 500, 550, -1, -1, -1, -1,  // column 0, row 0
        -1, 350, 350, 350, 350, -1, -1, -1, -1,  // column 0, row 1
        -1, 200, 200, 200, 250, -1, -1, -1, -1,  // column 0, row 2
        -1, 400, 400, 400, 400, -1, -1, -1, -1,  // column 0, row 3
        -1, 500, 500, 500, 550, -1, -1, -1, -1,  // column 1, row 0
        -1, 350, 350, 350, 350, -1, -1, -1, -1,  // column 1, row 1
        -1, 350, 350, 350, 350, -1, -1, -1, -1,  // column 1, row 2
        -1, 500, 500, 500, 550, -1, -1, -1, -1,  // column 1, row 3
        -1, 400, 400, 400, 400, -1, -1, -1, -1,  // column 2, row 0
        -1, 200, 200, 200, 250, -1, -1, -1, -1,  // column 2, row 1
        -1, 200, 200, 200, 250, -1, -1, -1, -1,  // column 2, row 2
        -1, 400, 400, 400, 400, -1, -1, -1, -1,  // column 2, row 3
     }},
};

// The location table: one block, family 18's PLL positions.
const short LVDS_COMPENSATION_LOCATION_CELLS[TIS_LVDS_COMPENSATION_CELLS] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 0, row 0
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 0, row 1
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 0, row 2
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 0, row 3
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 0
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 1
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 2
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 1, row 3
    -1, -1, -1, -1, -1, -1, 0, 0, 100,  // column 2, row 0
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 2, row 1
    -1, -1, -1, -1, -1, -1, -1, -1, -1,  // column 2, row 2
    -1, -1, -1, -1, -1, -1, 50, 50, 50,  // column 2, row 3
};

bool lvds_compensation_cell_in_range(int pll_column, int pll_row)
{
    return pll_column >= 0 && pll_column < TIS_LVDS_COMPENSATION_COLUMNS && pll_row >= 0 &&
           pll_row < TIS_LVDS_COMPENSATION_ROWS;
}

// The cell of a block; -1 for a column or row outside the block and for bucket 0.
int lvds_compensation_cell(const short* cells, int pll_column, int pll_row, int speed)
{
    if (cells == nullptr || !lvds_compensation_cell_in_range(pll_column, pll_row))
        return -1;
    return cells[get_lvds_compensation_table_index(0, pll_column, pll_row, get_lvds_compensation_speed_bucket(speed))];
}

const short* lvds_compensation_family_cells(int family)
{
    for (const TIS_LVDS_COMPENSATION_BLOCK& block : LVDS_COMPENSATION_FAMILY_BLOCKS)
        if (block.key == family)
            return block.cells;
    return nullptr;
}

const short* lvds_compensation_device_cells(int device)
{
    if (device < 0 || device >= TIS_LVDS_COMPENSATION_DEVICE_KEYS)
        return nullptr;
    const int block = TIS_LVDS_COMPENSATION_DEVICE_BLOCK_OF[device];
    return block < 0 ? nullptr : TIS_LVDS_COMPENSATION_DEVICE_BLOCKS[block].cells;
}

void lvds_compensation_fill(std::vector<short>& table, int keys, const TIS_LVDS_COMPENSATION_BLOCK* blocks, int count)
{
    if (table.size() != static_cast<std::size_t>(keys) * TIS_LVDS_COMPENSATION_CELLS)
        return;
    for (int i = 0; i < count; ++i)
    {
        const int base = get_lvds_compensation_table_index(blocks[i].key, 0, 0, 0);
        for (int cell = 0; cell < TIS_LVDS_COMPENSATION_CELLS; ++cell)
            if (blocks[i].cells[cell] != -1)
                table[static_cast<std::size_t>(base + cell)] = blocks[i].cells[cell];
    }
}
}  // namespace

int get_lvds_compensation_speed_bucket(int speed)
{
    if (speed < 1)
        return 0;
    if (speed < 6)
        return 1;
    if (speed < 12)
        return 2;
    if (speed < 16)
        return 3;
    if (speed < 21)
        return 4;
    if (speed < 26)
        return 5;
    if (speed < 32)
        return 6;
    if (speed < 37)
        return 7;
    if (speed < 42)
        return 8;
    return 0;
}

int get_lvds_compensation_table_index(int key, int pll_column, int pll_row, int bucket)
{
    // Out-of-range arguments wrap as 32-bit arithmetic does, without undefined behaviour.
    const long long index = (static_cast<long long>(key) * 12 + pll_column * 4LL + pll_row) * 9 + bucket;
    return static_cast<int>(static_cast<unsigned>(index & 0xFFFFFFFFLL));
}

int get_lvds_compensation_m_counter_delay_by_device(int device, int pll_column, int pll_row, int speed)
{
    return lvds_compensation_cell(lvds_compensation_device_cells(device), pll_column, pll_row, speed);
}

int get_lvds_compensation_m_counter_delay_by_family(int family, int pll_column, int pll_row, int speed)
{
    return lvds_compensation_cell(lvds_compensation_family_cells(family), pll_column, pll_row, speed);
}

int get_lvds_compensation_m_counter_delay_by_location(int pll_column, int pll_row, int speed)
{
    return lvds_compensation_cell(LVDS_COMPENSATION_LOCATION_CELLS, pll_column, pll_row, speed);
}

void fill_lvds_compensation_device_table(std::vector<short>& table)
{
    lvds_compensation_fill(table, TIS_LVDS_COMPENSATION_DEVICE_KEYS, TIS_LVDS_COMPENSATION_DEVICE_BLOCKS,
                           TIS_LVDS_COMPENSATION_DEVICE_BLOCK_COUNT);
}

void fill_lvds_compensation_family_table(std::vector<short>& table)
{
    lvds_compensation_fill(table, TIS_LVDS_COMPENSATION_FAMILY_KEYS, LVDS_COMPENSATION_FAMILY_BLOCKS,
                           static_cast<int>(sizeof(LVDS_COMPENSATION_FAMILY_BLOCKS) /
                                            sizeof(LVDS_COMPENSATION_FAMILY_BLOCKS[0])));
}
