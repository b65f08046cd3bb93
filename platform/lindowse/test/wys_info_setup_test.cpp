/*
 * Checks that the validated setter stores a good port map, and that each kind of bad input is
 * refused with its reason while the stored map stays.
 */
#include "wys_info_setup.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A map given through the installed set-up is what WYS_INFO answers; a refused one changes
// nothing.
TEST(WysInfoSetup, CheckedPortMapsAreAnswered)
{
    // The table is shared by the whole process, so maps from other tests are dropped first.
    wys_clear_input_port_maps();
    const auto clkbuf = static_cast<CDB_ATOM_TYPE>(478);
    const auto clk = static_cast<DB_INPUT_PORT_TYPE>(71);
    const auto impl = static_cast<DEV_PHYS_IMPL_ENUM>(1);
    ASSERT_TRUE(wys_set_input_port_map(clkbuf, clk, impl, WYS_PORT_MAP_VALUE{71, 2}));
    const struct
    {
        const char* name;
        // Plain ints let a row hold values outside the enumerations; they are cast at the call.
        int type;
        int port;
        int implementation;
        WYS_PORT_MAP_VALUE value;
        const char* reason;
    } refused[] = {
        {"type", CDB_ATOM_TYPE_MAX, 71, 1, {71, 1}, "the atom type is out of range"},
        {"negative type", -1, 71, 1, {71, 1}, "the atom type is out of range"},
        {"port", 478, DB_MAX_INPUT_PORT_TYPE, 1, {71, 1}, "the port type is out of range"},
        {"implementation", 478, 71, -3, {71, 1}, "the implementation is negative"},
        {"count", 478, 71, 1, {71, -1}, "the mapped port type or count is negative"},
        {"mapped port", 478, 71, 1, {-2, 1}, "the mapped port type or count is negative"},
    };
    // Each row breaks one rule and keeps the other fields valid, so the reason can only come from
    // that field.
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        std::string error;
        EXPECT_FALSE(wys_set_input_port_map(static_cast<CDB_ATOM_TYPE>(r.type), static_cast<DB_INPUT_PORT_TYPE>(r.port),
                                            static_cast<DEV_PHYS_IMPL_ENUM>(r.implementation), r.value, &error));
        EXPECT_EQ(error, r.reason);
    }
    // The last two rows use this same key, so a count still at 2 shows that they replaced nothing.
    const WYS_PORT_MAP_VALUE answer = WYS_INFO::get_input_port_map_value(clkbuf, clk, impl);
    EXPECT_EQ(answer.port_type, 71);
    EXPECT_EQ(answer.count, 2);
    wys_clear_input_port_maps();
    EXPECT_EQ(WYS_INFO::get_input_port_map_value(clkbuf, clk, impl).port_type, CDB_MAXIMUM_PORT_TYPE);
}

}  // namespace
