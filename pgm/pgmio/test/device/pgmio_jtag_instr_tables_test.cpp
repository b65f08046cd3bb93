// Built-in JTAG instruction tables and the pointing of a device's slots into them.
#include "pgmio_jtag_info.h"

#include "dstr_enums.h"

#include <gtest/gtest.h>

namespace
{
// Asks for 16 bits although table codes have 10 and the device's own pattern has 8. The checks
// compare whole values such as 0x3FF and 0xFF, so bits past an array's length have to read as
// zero. Slots without data are tested by their length instead of being passed here.
unsigned code(const PGM_BIT_ARRAY* a)
{
    return a->get_data_in_word(0, 16);
}

// A device of the family with an 8-bit instruction register, its slots pointed as the
// catalogue reader points them.
struct DEVICE
{
    // An 8-bit register keeps the two all-ones patterns apart: 0xFF is the device's own, 0x3FF
    // comes from a table.
    explicit DEVICE(int family) : info(8, 0x1u, 0xFFFFFFFFu, 1, 3, 0)
    {
        pgmio_set_jtag_instr_table(info, static_cast<DEV_FAMILY_ENUM>(family));
    }
    unsigned slot(int i) const { return code(info.instr(static_cast<PGM_INSTR_NAME>(i))); }
    PGM_JTAG_INFO info;
};
}  // namespace

TEST(PgmInstrTables, TablesHoldOwned10BitCodesThenEmptySlots)
{
    const PGM_BIT_ARRAY* tables[] = {PGM_INSTR_SET_COMMON, PGM_INSTR_SET_ASC,  PGM_INSTR_SET_ZPD,
                                     PGM_INSTR_SET_QEV7000, PGM_INSTR_SET_QEVV, PGM_INSTR_SET_BRANNOW};
    for (const PGM_BIT_ARRAY* t : tables)
    {
        EXPECT_EQ(code(&t[BYPASS]), 0x3FFu);
        for (int i = 0; i < 40; ++i)
        {
            EXPECT_EQ(t[i].n_bits(), 10u);
            EXPECT_EQ(t[i].n_bytes_allocated(), 2u);
        }
        // Slots from 40 up have neither length nor buffer, so n_bits() has to be looked at before
        // a code is read.
        for (int i = 40; i < PGM_INSTR_MAX; ++i)
        {
            EXPECT_EQ(t[i].n_bits(), 0u);
            EXPECT_EQ(t[i].data(), nullptr);
        }
    }
    // A few codes of each column.
    EXPECT_EQ(code(&PGM_INSTR_SET_COMMON[1]), 0x005u);
    EXPECT_EQ(code(&PGM_INSTR_SET_COMMON[29]), 0x317u);
    EXPECT_EQ(code(&PGM_INSTR_SET_COMMON[39]), 0x281u);
    EXPECT_EQ(code(&PGM_INSTR_SET_ASC[21]), 0x00Du);
    EXPECT_EQ(code(&PGM_INSTR_SET_ASC[1]), 0x3FFu);
    EXPECT_EQ(code(&PGM_INSTR_SET_ZPD[14]), 0x122u);
    EXPECT_EQ(code(&PGM_INSTR_SET_QEV7000[4]), 0x332u);
    EXPECT_EQ(code(&PGM_INSTR_SET_QEVV[26]), 0x0AAu);
    EXPECT_EQ(code(&PGM_INSTR_SET_BRANNOW[20]), 0x03Bu);
}

TEST(PgmInstrTables, FamiliesChooseTheirTable)
{
    // Neighbouring numbers can differ: 35 and 38 share a table while 36 has none, and 59 has none
    // between 58 and 60. Pointers are compared, so a copy of a table with equal codes would fail.
    const struct { int family; const PGM_BIT_ARRAY* table; } cases[] = {
        {1, PGM_INSTR_SET_COMMON},  {27, PGM_INSTR_SET_COMMON},  {60, PGM_INSTR_SET_COMMON}, {10, PGM_INSTR_SET_ASC},
        {21, PGM_INSTR_SET_ZPD},    {22, PGM_INSTR_SET_ZPD},     {35, PGM_INSTR_SET_QEV7000}, {38, PGM_INSTR_SET_QEV7000},
        {41, PGM_INSTR_SET_QEVV},   {57, PGM_INSTR_SET_QEVV},    {58, PGM_INSTR_SET_BRANNOW}, {0, nullptr},
        {12, nullptr},              {36, nullptr},               {59, nullptr},               {61, nullptr},
        {62, nullptr},              {-1, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pgmio_get_jtag_instr_table(static_cast<DEV_FAMILY_ENUM>(c.family)), c.table) << c.family;
}

TEST(PgmInstrTables, SlotsFollowTheFamilyExceptions)
{
    const DEVICE zpd1(21), brannow(58);
    EXPECT_EQ(zpd1.slot(7), 0x006u);
    EXPECT_EQ(zpd1.slot(14), 0x122u);
    EXPECT_EQ(zpd1.slot(20), 0x3FFu);
    EXPECT_EQ(brannow.slot(14), 0x1A6u);
    EXPECT_EQ(brannow.slot(20), 0x03Bu);

    // Three families with different exceptions: 18 keeps slots 29 and 36, 16 has both bypassed,
    // and slot 35 is bypassed for 18 yet kept for 45.
    const DEVICE zennock_v(18), zennock_ii(16), marbeck(45);
    EXPECT_EQ(zennock_v.slot(29), 0x317u);
    EXPECT_EQ(zennock_ii.slot(29), 0x3FFu);
    EXPECT_EQ(zennock_v.slot(35), 0x3FFu);
    EXPECT_EQ(marbeck.slot(35), 0x029u);
    EXPECT_EQ(zennock_v.slot(36), 0x029u);
    EXPECT_EQ(zennock_ii.slot(36), 0x3FFu);
    EXPECT_EQ(zennock_ii.slot(38), 0x2D0u);  // slots 38 and 39 for every family of the table
    // A bypassed slot points at the table's own BYPASS code.
    EXPECT_EQ(zennock_ii.info.instr(PGM_INSTR_30), &PGM_INSTR_SET_COMMON[BYPASS]);

    // Entry 40 of the table is empty and has no code to compare, so its address is checked. Family
    // 53 points at that entry, while family 56 gets the 10-bit BYPASS code in the same slot.
    const DEVICE sollan(53), pilsett(56);
    EXPECT_EQ(sollan.info.instr(PGM_INSTR_40), &PGM_INSTR_SET_COMMON[40]);
    EXPECT_EQ(sollan.info.instr(PGM_INSTR_40)->n_bits(), 0u);
    EXPECT_EQ(pilsett.slot(40), 0x3FFu);
    EXPECT_EQ(pilsett.info.instr(PGM_INSTR_66)->n_bits(), 0u);

    // Without a table every slot keeps the device's own all-ones pattern of IR-length bits.
    const DEVICE qev7000a(36);
    for (int i = 0; i < PGM_INSTR_MAX; ++i)
        EXPECT_EQ(qev7000a.info.instr(static_cast<PGM_INSTR_NAME>(i)), qev7000a.info.bypass_pattern());
    // Eight ones, not the ten of a table's BYPASS, even at slot 66, which is empty for family 56.
    EXPECT_EQ(qev7000a.slot(66), 0xFFu);
}
