// Group C's LVDS-compensation M-counter delays: speed buckets, the family and location tables in
// full, the device table's given rows, holes and invariants, and arguments out of range.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tis_wolmerkv_lvds_compensation.h"

namespace
{
// A speed value of each bucket (bucket 0: the generic part's 0).
// An expected delay that stands for "some entry".
constexpr int LVDS_TEST_ANY = -2;
// Entry i is a speed that falls in bucket i, and from bucket 1 on it is the lowest one: 12 opens
// bucket 3, which runs to 15. The device invariants test looks up by these speeds and compares
// with table cells by bucket, so this list must move along when the bucket edges do.
constexpr int LVDS_TEST_SPEED_OF_BUCKET[TIS_LVDS_COMPENSATION_BUCKETS] = {0, 1, 6, 12, 16, 21, 26, 32, 37};

// Checks both ends of buckets 1 to 8. The widths are uneven (6 to 11 holds six speeds, 12 to 15
// four), so a plain division cannot give the bucket. Speeds below 1 or above 41 fall into bucket
// 0.
TEST(WolmerkvLvdsCompensation, SpeedBucketEdges)
{
    const struct
    {
        int speed;
        int bucket;
    } rows[] = {{INT_MIN, 0}, {-1, 0}, {0, 0},  {1, 1},  {5, 1},  {6, 2},  {11, 2}, {12, 3},     {15, 3},
                {16, 4},      {20, 4}, {21, 5}, {25, 5}, {26, 6}, {31, 6}, {32, 7}, {36, 7},     {37, 8},
                {41, 8},      {42, 0}, {62, 0}, {INT_MAX, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(get_lvds_compensation_speed_bucket(row.speed), row.bucket) << row.speed;
}

// In these tables -1 means no entry, while 0 is a real delay, as for family 18, column 0, row 3 at
// speed 26. Callers and tests must keep the two apart.
TEST(WolmerkvLvdsCompensation, FamilyTable)
{
    // Family 8, column 1, row 0 and family 9 / 51, column 0, row 0, over the speed edges.
    const struct
    {
        int family, column, row, speed, delay;
    } rows[] = {
        {8, 1, 0, 11, -1},  {8, 1, 0, 12, 450}, {8, 1, 0, 21, 350}, {8, 1, 0, 31, 350}, {8, 1, 0, 32, -1},
        {8, 0, 0, 25, 300}, {9, 0, 0, 1, 500},  {9, 0, 0, 20, 550}, {9, 0, 0, 21, -1},  {51, 0, 0, 20, 550},
        {51, 2, 2, 16, 250}, {18, 0, 3, 26, 0}, {18, 0, 3, 32, 50}, {18, 2, 3, 41, 450}, {18, 2, 0, 25, -1},
        {18, 1, 0, 26, -1}, {18, 0, 1, 26, -1}, {18, 0, 2, 37, -1}, {12, 0, 0, 12, -1}, {0, 0, 0, 12, -1},
        {62, 0, 0, 12, -1}, {63, 0, 0, 12, -1}, {-1, 0, 0, 12, -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(get_lvds_compensation_m_counter_delay_by_family(r.family, r.column, r.row, r.speed), r.delay)
            << r.family << " " << r.column << " " << r.row << " " << r.speed;

    // Families 9 and 51 answer alike everywhere; no speed outside buckets 1-8 finds anything.
    for (int column = -1; column <= 3; ++column)
        for (int row = -1; row <= 4; ++row)
            for (int speed = -2; speed <= 44; ++speed)
            {
                // Columns and rows run one step past the valid 0 to 2 and 0 to 3 on both sides, so
                // the two families must also agree on arguments out of range.
                EXPECT_EQ(get_lvds_compensation_m_counter_delay_by_family(9, column, row, speed),
                          get_lvds_compensation_m_counter_delay_by_family(51, column, row, speed));
                // Within this sweep these are the speeds -2 to 0 and 42 to 44.
                if (get_lvds_compensation_speed_bucket(speed) == 0)
                {
                    for (int family : {8, 9, 18, 51})
                        EXPECT_EQ(get_lvds_compensation_m_counter_delay_by_family(family, column, row, speed), -1);
                }
            }
}

TEST(WolmerkvLvdsCompensation, LocationTable)
{
    // Recomputes the whole table from three rules and compares 5 * 6 * 45 = 1350 lookups, so an
    // entry anywhere else in the swept range fails too.
    for (int column = -1; column <= 3; ++column)
        for (int row = -1; row <= 4; ++row)
            for (int speed = -1; speed <= 43; ++speed)
            {
                int expected = -1;
                // The limits follow the bucket edges: 26 to 36 covers buckets 6 and 7, and 37 to
                // 41 is bucket 8. Row 3 has one delay for all three buckets.
                if (column == 2 && row == 0 && speed >= 26 && speed <= 36)
                    expected = 0;
                else if (column == 2 && row == 0 && speed >= 37 && speed <= 41)
                    expected = 100;
                else if (column == 2 && row == 3 && speed >= 26 && speed <= 41)
                    expected = 50;
                EXPECT_EQ(get_lvds_compensation_m_counter_delay_by_location(column, row, speed), expected)
                    << column << " " << row << " " << speed;
            }
}

TEST(WolmerkvLvdsCompensation, DeviceTableRowsAndHoles)
{
    // Mixes known delays with holes inside a device's cells, device numbers without entries, and
    // numbers outside the table. For example, device 594 has an entry at speed 12 but none at 16
    // in the same column and row.
    const struct
    {
        int device, column, row, speed, delay;
    } rows[] = {
        {38, 1, 0, 16, 450},  {38, 2, 1, 12, 50},   {38, 0, 0, 11, -1},  {251, 2, 0, 37, 900}, {251, 2, 3, 26, -1},
        {251, 0, 3, 32, 200}, {213, 0, 3, 26, 0},   {213, 2, 3, 41, 450}, {552, 2, 2, 6, 150},  {552, 0, 0, 1, 650},
        {552, 0, 0, 21, -1},  {594, 1, 0, 16, -1},  {594, 1, 0, 12, LVDS_TEST_ANY},  {1, 0, 0, 12, -1},    {730, 0, 0, 12, -1},
        {731, 2, 3, 37, -1},  {732, 0, 0, 12, -1},  {-1, 0, 0, 12, -1},  {INT_MAX, 0, 0, 12, -1},
        {218, 0, 0, 26, -1},  {218, 2, 0, 26, LVDS_TEST_ANY},   {38, 3, 0, 12, -1},  {38, 0, 4, 12, -1},   {38, -1, 0, 12, -1},
    };
    for (const auto& r : rows)
    {
        const int got = get_lvds_compensation_m_counter_delay_by_device(r.device, r.column, r.row, r.speed);
        // The marker is -2, so it cannot be confused with an expected -1; such a row asks just for
        // some entry to exist.
        if (r.delay == LVDS_TEST_ANY)
            EXPECT_NE(got, -1) << r.device << " " << r.column << " " << r.row << " " << r.speed;
        else
            EXPECT_EQ(got, r.delay) << r.device << " " << r.column << " " << r.row << " " << r.speed;
    }
    // Device 593 holds the cell that device 594 lacks.
    EXPECT_NE(get_lvds_compensation_m_counter_delay_by_device(593, 1, 0, 16), -1);
}

// Every defined device entry is a multiple of 50 inside its run's range, lies where the run's
// family has an entry, and agrees with the filled flat table.
TEST(WolmerkvLvdsCompensation, DeviceTableInvariants)
{
    // The caller sizes the vector and presets it to -1, so cells without an entry read as missing
    // after the fill.
    std::vector<short> table(static_cast<std::size_t>(TIS_LVDS_COMPENSATION_DEVICE_KEYS) * TIS_LVDS_COMPENSATION_CELLS,
                             -1);
    fill_lvds_compensation_device_table(table);
    int defined = 0, devices = 0, largest = -1;
    for (int device = 0; device < TIS_LVDS_COMPENSATION_DEVICE_KEYS; ++device)
    {
        // For a device outside the three runs below, this empty range from 0 to -1 makes any entry
        // fail, because no delay can satisfy both limits.
        int low = 0, high = -1, family = 0;
        // The runs span 57, 73 and 45 device numbers, 175 in all, while 119 devices are expected
        // to have entries; gaps inside a run are therefore normal.
        if (device >= 38 && device <= 94)
            low = 0, high = 650, family = 8;
        else if (device >= 213 && device <= 285)
            low = 0, high = 900, family = 18;
        else if (device >= 552 && device <= 596)
            low = 150, high = 750, family = 9;
        bool has_entry = false;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row)
                for (int bucket = 0; bucket < 9; ++bucket)
                {
                    const int speed = LVDS_TEST_SPEED_OF_BUCKET[bucket];
                    const int delay = get_lvds_compensation_m_counter_delay_by_device(device, column, row, speed);
                    // Stands before the skip of -1, so holes are compared between lookup and flat
                    // table as well as delays.
                    ASSERT_EQ(table[static_cast<std::size_t>(
                                  get_lvds_compensation_table_index(device, column, row, bucket))],
                              delay);
                    if (delay == -1)
                        continue;
                    ++defined;
                    has_entry = true;
                    largest = delay > largest ? delay : largest;
                    ASSERT_EQ(delay % 50, 0) << device;
                    ASSERT_GE(delay, low) << device;
                    ASSERT_LE(delay, high) << device;
                    // Holds in one direction: a device entry needs a family entry in the same
                    // cell, but a device may lack a cell that its family has.
                    ASSERT_NE(get_lvds_compensation_m_counter_delay_by_family(family, column, row, speed), -1)
                        << device << " " << column << " " << row << " " << bucket;
                }
        devices += has_entry ? 1 : 0;
    }
    // The totals catch cells lost or added within the allowed ranges, which the checks inside the
    // loop would let pass.
    EXPECT_EQ(defined, 3217);
    EXPECT_EQ(devices, 119);
    EXPECT_EQ(largest, 900);

    std::vector<short> families(static_cast<std::size_t>(TIS_LVDS_COMPENSATION_FAMILY_KEYS) *
                                    TIS_LVDS_COMPENSATION_CELLS,
                                -1);
    fill_lvds_compensation_family_table(families);
    int family_entries = 0;
    for (short cell : families)
        family_entries += cell != -1 ? 1 : 0;
    EXPECT_EQ(family_entries, 156);
    // The same cell as the family lookup at speed 41, which also expects 450, so index and fill
    // agree with the lookup.
    EXPECT_EQ(families[static_cast<std::size_t>(get_lvds_compensation_table_index(18, 2, 3, 8))], 450);

    // A table of the wrong size is left alone.
    std::vector<short> small(10, -1);
    fill_lvds_compensation_device_table(small);
    fill_lvds_compensation_family_table(small);
    EXPECT_EQ(small, std::vector<short>(10, -1));
    // The index is ((device * 3 + column) * 4 + row) * 9 + bucket here: 731 * 3 + 2 = 2195, then
    // 2195 * 4 + 3 = 8783, then 8783 * 9 + 8 = 79055, the last of 732 * 108 cells.
    EXPECT_EQ(get_lvds_compensation_table_index(731, 2, 3, 8), 79055);
}
}  // namespace
