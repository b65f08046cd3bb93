/*
 * Checks the atom settings interface against atoms made by a netlist builder, which can also plant
 * settings directly so that getters are tested apart from setters. The tests follow values in and
 * out for each kind of setting, then the failures: absent items, null atoms, numbers out of range
 * and injected refusals. Outputs are often preset to a value that differs from the expected one,
 * so that an untouched output can be told from a written one. Refusals live in process-wide state,
 * so the test that injects them also clears them.
 */
#include "cga_interface.h"
#include "cga_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace
{

TEST(CgaInterface, GettersAnswerTheSettingsOfTheAtomAndLeaveAbsentOnesUntouched)
{
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(12));
    CDB_ATOM_NODE* atom = builder.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, CGA_BOOL_ENHANCED_MODE, false);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, CGA_ENUM_IO_STANDARD, 17);
    // A negative value shows that the sign survives storage as 32 raw bits.
    CDB_TEST_NETLIST_BUILDER::set_int_setting(atom, CGA_INT_SLEW_RATE, -2);
    // Above 2147483647, the largest int, so a detour through a signed value would show.
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(atom, CGA_UINT_T4_DELAY_CHAIN, 4000000000u);
    CDB_TEST_NETLIST_BUILDER::set_time_setting(atom, 3, BIG_TIME("125 ps", true));
    const CGA_INTERFACE* cga = cga_current_interface();

    // Starts as the opposite of the stored false, so the check below proves that the getter wrote
    // it.
    bool b = true;
    int e = 0, i = 0;
    unsigned u = 0;
    BIG_TIME t;
    EXPECT_TRUE(cga->get_bool_data(atom, CGA_BOOL_ENHANCED_MODE, &b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(cga->get_enum_data(atom, CGA_ENUM_IO_STANDARD, &e));
    EXPECT_EQ(e, 17);
    EXPECT_TRUE(cga->get_int_data(atom, CGA_INT_SLEW_RATE, &i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(cga->get_uint_data(atom, CGA_UINT_T4_DELAY_CHAIN, &u));
    EXPECT_EQ(u, 4000000000u);
    EXPECT_TRUE(cga->get_time_data(atom, static_cast<CGA_TIME_DATA_ENUM>(3), &t));
    EXPECT_EQ(t.convert_to_tsm_delay(), 125);

    // Absent settings, a setting of another kind under the same number, a null atom.
    b = true, e = 11, i = 12, u = 13;
    EXPECT_FALSE(cga->get_bool_data(atom, CGA_BOOL_IS_DQS, &b));
    // The number is stored as an int setting on this atom, yet asking for it as an enumeration
    // must find nothing.
    EXPECT_FALSE(cga->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(CGA_INT_SLEW_RATE), &e));
    EXPECT_FALSE(cga->get_int_data(nullptr, CGA_INT_SLEW_RATE, &i));
    EXPECT_FALSE(cga->get_uint_data(atom, CGA_UINT_TCO_DELAY_CHAIN, &u));
    EXPECT_FALSE(cga->get_time_data(atom, static_cast<CGA_TIME_DATA_ENUM>(4), &t));
    // The failed reads must have left the preset 11, 12 and 13 alone, and the time still holds the
    // 125 from the successful read.
    EXPECT_TRUE(b);
    EXPECT_EQ(e, 11);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(u, 13u);
    EXPECT_EQ(t.convert_to_tsm_delay(), 125);
}

TEST(CgaInterface, SetIntDataAddsOrReplaces)
{
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(12));
    CDB_ATOM_NODE* pll = builder.add_atom(CDB_ATOM_HULM_PLL_ENUM);
    CGA_INTERFACE* cga = cga_current_interface();
    int v = 0;
    EXPECT_TRUE(cga->set_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(146), 3));
    // The second write to the same number replaces the 3, so the read below gives 5 and not the
    // first value.
    EXPECT_TRUE(cga->set_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(146), 5));
    EXPECT_TRUE(cga->get_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(146), &v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(cga->set_int_data(nullptr, static_cast<CGA_INT_DATA_ENUM>(146), 3));
    // The MAX value is one past the last number that the setter accepts.
    EXPECT_FALSE(cga->set_int_data(pll, CGA_INT_DATA_MAX, 3));
    // The getter has no range check of its own; it answers false because the refused write stored
    // nothing under that number.
    EXPECT_FALSE(cga->get_int_data(pll, CGA_INT_DATA_MAX, &v));
}

TEST(CgaInterface, SettersOfEveryKindRoundTripAndRefuseNullAtomsAndNumbersOutOfRange)
{
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(61));
    CDB_ATOM_NODE* pad = builder.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM);
    CGA_INTERFACE* cga = cga_current_interface();
    const auto name = static_cast<CGA_STRING_DATA_ENUM>(25);
    // The explicit length of 4 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "a".
    const std::string bytes("a\0|\xff", 4);

    EXPECT_TRUE(cga->set_bool_data(pad, CGA_BOOL_IS_DQ, true));
    EXPECT_TRUE(cga->set_enum_data(pad, CGA_ENUM_OCT_TYPE, 21));
    EXPECT_TRUE(cga->set_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 7));
    // Number 0 is the lowest that the range check lets through.
    EXPECT_TRUE(cga->set_time_data(pad, static_cast<CGA_TIME_DATA_ENUM>(0), BIG_TIME("3 ns", true)));
    EXPECT_TRUE(cga->set_string_data(pad, name, bytes));
    bool b = false;
    int e = 0;
    unsigned u = 0;
    BIG_TIME t;
    std::string text;
    // The && evaluates the getter first, so b is tested only after it has been filled.
    EXPECT_TRUE(cga->get_bool_data(pad, CGA_BOOL_IS_DQ, &b) && b);
    EXPECT_TRUE(cga->get_enum_data(pad, CGA_ENUM_OCT_TYPE, &e));
    EXPECT_EQ(e, 21);
    EXPECT_TRUE(cga->get_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &u));
    EXPECT_EQ(u, 7u);
    EXPECT_TRUE(cga->get_time_data(pad, static_cast<CGA_TIME_DATA_ENUM>(0), &t));
    // Times convert to picoseconds here: 3 ns gives 3000, as 125 ps gave 125 above.
    EXPECT_EQ(t.convert_to_tsm_delay(), 3000);
    EXPECT_TRUE(cga->get_string_data(pad, name, &text));
    EXPECT_EQ(text, bytes);

    EXPECT_FALSE(cga->set_bool_data(nullptr, CGA_BOOL_IS_DQ, true));
    EXPECT_FALSE(cga->set_bool_data(pad, CGA_BOOL_DATA_MAX, true));
    // This one tries the lower bound; the neighbouring calls try the upper bound of their kinds.
    EXPECT_FALSE(cga->set_enum_data(pad, static_cast<CGA_ENUM_DATA_ENUM>(-1), 1));
    EXPECT_FALSE(cga->set_uint_data(pad, CGA_UINT_DATA_MAX, 1));
    EXPECT_FALSE(cga->set_time_data(pad, CGA_TIME_DATA_MAX, t));
    EXPECT_FALSE(cga->set_string_data(pad, CGA_STRING_DATA_MAX, "x"));

    // The current strength is setting 18 (the I/O utilities read it under that name).
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, 18, 11);
    EXPECT_TRUE(cga->get_enum_data(pad, CGA_ENUM_CURRENT_STRENGTH, &e));
    EXPECT_EQ(e, 11);

    CDB_TEST_NETLIST_BUILDER::set_bool_param(pad, 110, true);
    // Reset because b is still true from the earlier read, which would hide a getter that answers
    // true without writing.
    b = false;
    EXPECT_TRUE(cga->get_bool_param(pad, 110, &b) && b);
    EXPECT_FALSE(cga->get_bool_param(pad, 111, &b));
}

// The boolean, enumeration, integer and unsigned settings of an atom lie in one table: the same
// number in each kind is a setting of its own, written in any order, replaced in place, and a
// value reads back whole (negative integers and the largest unsigned among them).
TEST(CgaInterface, ScalarSettingsOfEveryKindKeepApartByNumber)
{
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(61));
    CDB_ATOM_NODE* pad = builder.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM);
    CGA_INTERFACE* cga = cga_current_interface();
    // The order makes later numbers land before, between and next to earlier ones: 0 comes below
    // all the others, 17 between 3 and 40, and 39 right beside 40.
    const int numbers[] = {40, 3, 17, 0, 39};
    for (int n : numbers)  // each kind written out of number order, one number twice
    {
        // The values differ for each number: 0 gets 0xFFFFFFFF, the largest unsigned, and 40 gets
        // 0xFFFFFFD7.
        EXPECT_TRUE(cga->set_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(n), 0xFFFFFFFFu - static_cast<unsigned>(n)));
        EXPECT_TRUE(cga->set_int_data(pad, static_cast<CGA_INT_DATA_ENUM>(n), -1000 - n));
        EXPECT_TRUE(cga->set_enum_data(pad, static_cast<CGA_ENUM_DATA_ENUM>(n), 7));
        // Overwrites the 7 just stored, so number 40 must read back 41 and no leftover 7 may be
        // found.
        EXPECT_TRUE(cga->set_enum_data(pad, static_cast<CGA_ENUM_DATA_ENUM>(n), n + 1));
        EXPECT_TRUE(cga->set_bool_data(pad, static_cast<CGA_BOOL_DATA_ENUM>(n), n % 2 == 1));
    }
    for (int n : numbers)
    {
        SCOPED_TRACE(n);
        // Preset to the opposite of what was stored: for 17 it starts false and must become true.
        bool b = n % 2 == 0;
        int e = 0;
        int i = 0;
        unsigned u = 0;
        EXPECT_TRUE(cga->get_bool_data(pad, static_cast<CGA_BOOL_DATA_ENUM>(n), &b));
        EXPECT_EQ(b, n % 2 == 1);
        EXPECT_TRUE(cga->get_enum_data(pad, static_cast<CGA_ENUM_DATA_ENUM>(n), &e));
        EXPECT_EQ(e, n + 1);
        EXPECT_TRUE(cga->get_int_data(pad, static_cast<CGA_INT_DATA_ENUM>(n), &i));
        EXPECT_EQ(i, -1000 - n);
        EXPECT_TRUE(cga->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(n), &u));
        EXPECT_EQ(u, 0xFFFFFFFFu - static_cast<unsigned>(n));
    }
    int absent = 99;
    // 41 lies just past the highest stored number, and 1 in the gap between 0 and 3, so a search
    // that settles for a neighbour would fail here.
    EXPECT_FALSE(cga->get_enum_data(pad, static_cast<CGA_ENUM_DATA_ENUM>(41), &absent));
    EXPECT_FALSE(cga->get_int_data(pad, static_cast<CGA_INT_DATA_ENUM>(1), &absent));
    EXPECT_EQ(absent, 99);
    bool param = true;
    EXPECT_FALSE(cga->get_bool_param(pad, 40, &param));  // a boolean parameter is not a setting
    EXPECT_TRUE(param);
}

TEST(CgaInterface, AnInjectedRefusalLeavesReadsAndWritesOfThatItemAlone)
{
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(61));
    CDB_ATOM_NODE* pad = builder.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM);
    CGA_INTERFACE* cga = cga_current_interface();
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 4);
    CGA_BIT_VECTOR bits(18);
    // Stored before the refusal is set up, so that the failed read further down is due to the
    // refusal and not to a missing vector.
    ASSERT_TRUE(cga->set_bit_vector(pad, 1, 0, bits));

    // From here to the clear the checks are EXPECT, which carry on after a failure, so the clear
    // is still reached.
    cga_test_refuse(CGA_TEST_BOOL, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN);
    cga_test_refuse(CGA_TEST_BIT_VECTOR, 1);
    bool b = false;
    EXPECT_FALSE(cga->get_bool_data(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(cga->set_bool_data(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, false));
    // Bit 3 is now set in the caller's vector but clear in the stored one. It must stay set after
    // the refused read, and after the clear it must read back as clear, since the refused write
    // stored nothing.
    bits.set(3);
    EXPECT_FALSE(cga->get_bit_vector(pad, 1, 0, &bits));
    EXPECT_TRUE(bits.test(3));
    EXPECT_FALSE(cga->set_bit_vector(pad, 1, 0, bits));
    // Other items and kinds answer as before.
    unsigned u = 0;
    EXPECT_TRUE(cga->get_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &u));
    EXPECT_EQ(u, 4u);
    // Kind 0 is not refused, although kind 1 with the same index is.
    EXPECT_TRUE(cga->set_bit_vector(pad, 0, 0, bits));

    // Needed for more than this test: the refusals would otherwise stay in force for later tests
    // in the same process.
    cga_test_clear_refusals();
    EXPECT_TRUE(cga->get_bool_data(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, &b));
    EXPECT_TRUE(b);  // the refused write changed nothing
    EXPECT_TRUE(cga->get_bit_vector(pad, 1, 0, &bits));
    EXPECT_FALSE(bits.test(3));
}

TEST(CgaInterface, BitVectorsRoundTripByKindAndIndexAtTheirOwnLength)
{
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* ram = builder.add_atom(static_cast<CDB_ATOM_TYPE>(5));
    CGA_INTERFACE* cga = cga_current_interface();
    CGA_BIT_VECTOR block(89);
    // The bits sit at the word edges: 0 and 31 are the ends of word 0, 32 opens word 1, and 88 is
    // the last valid bit, bit 24 of word 2.
    for (unsigned bit : {0u, 31u, 32u, 88u})
        block.set(bit);
    block.set(89);  // beyond the length: not kept
    EXPECT_EQ(block.get_words(), (std::vector<std::uint32_t>{0x80000001u, 1u, 0x01000000u}));
    // Takes 0x80000001 in word 0 down to 1, which is the value expected after the round trip.
    block.clear(31);
    EXPECT_TRUE(cga->set_bit_vector(ram, 0, 1, block));
    EXPECT_FALSE(cga->set_bit_vector(ram, CGA_BIT_VECTOR_KIND_MAX, 0, block));
    EXPECT_FALSE(cga->set_bit_vector(ram, 0, -1, block));

    CGA_BIT_VECTOR read(89);
    EXPECT_TRUE(cga->get_bit_vector(ram, 0, 1, &read));
    EXPECT_EQ(read.get_words(), (std::vector<std::uint32_t>{1u, 1u, 0x01000000u}));
    CGA_BIT_VECTOR other_index(89), shorter(18);
    shorter.set(2);
    // Only index 1 was stored, so index 0 of the same kind is absent even at the right length.
    EXPECT_FALSE(cga->get_bit_vector(ram, 0, 0, &other_index));
    EXPECT_FALSE(cga->get_bit_vector(ram, 0, 1, &shorter));
    // Bit 2 alone makes the word 4; the refused read of an 89-bit vector into 18 bits has not
    // changed it.
    EXPECT_EQ(shorter.get_words(), std::vector<std::uint32_t>{4u});
    EXPECT_FALSE(cga->get_bit_vector(nullptr, 0, 1, &read));
}

}  // namespace
