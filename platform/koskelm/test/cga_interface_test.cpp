#include "cga_interface.h"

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
    CDB_TEST_NETLIST_BUILDER::set_int_setting(atom, CGA_INT_SLEW_RATE, -2);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(atom, CGA_UINT_T4_DELAY_CHAIN, 4000000000u);
    CDB_TEST_NETLIST_BUILDER::set_time_setting(atom, 3, BIG_TIME("125 ps", true));
    const CGA_INTERFACE* cga = cga_current_interface();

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
    EXPECT_FALSE(cga->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(CGA_INT_SLEW_RATE), &e));
    EXPECT_FALSE(cga->get_int_data(nullptr, CGA_INT_SLEW_RATE, &i));
    EXPECT_FALSE(cga->get_uint_data(atom, CGA_UINT_TCO_DELAY_CHAIN, &u));
    EXPECT_FALSE(cga->get_time_data(atom, static_cast<CGA_TIME_DATA_ENUM>(4), &t));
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
    EXPECT_TRUE(cga->set_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(146), 5));
    EXPECT_TRUE(cga->get_int_data(pll, static_cast<CGA_INT_DATA_ENUM>(146), &v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(cga->set_int_data(nullptr, static_cast<CGA_INT_DATA_ENUM>(146), 3));
    EXPECT_FALSE(cga->set_int_data(pll, CGA_INT_DATA_MAX, 3));
    EXPECT_FALSE(cga->get_int_data(pll, CGA_INT_DATA_MAX, &v));
}

}  // namespace
