// Group-C logic-element util records: defaults and which members take part in equality.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "msg_test.h"
#include "tis_wolmerkv_le_util.h"

namespace
{
DTM_NODE_ENUM wolmerkv_le_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
}  // namespace

TEST(WolmerkvLeUtils, DefaultsAreEqualAndTheBaseIsBlank)
{
    TIS_WOLMERKV_LCELL_COMB_UTIL cell;
    EXPECT_EQ(cell.get_index(), -1);
    EXPECT_EQ(cell.get_dtm_timing_node(), nullptr);
    EXPECT_EQ(cell.get_output_chain_mode(), 638);
    EXPECT_EQ(cell.get_speed(), 161);
    EXPECT_EQ(cell.get_dev_element(), 605);
    EXPECT_EQ(cell.get_mux_loading(), 2);
    EXPECT_TRUE(cell.util_equals(&cell));
    TIS_WOLMERKV_FF_UTIL ff;
    EXPECT_EQ(ff.get_speed(), 161);
    EXPECT_EQ(ff.get_clock_inversion(), 0);
    EXPECT_EQ(ff.get_root_dtm_node(), nullptr);
    EXPECT_FALSE(ff.is_set_from_report());
    TIS_WOLMERKV_LUTRAM_UTIL ram;
    EXPECT_EQ(ram.get_mode(), TIS_LUTRAM_MODE_NONE);
    EXPECT_EQ(ram.get_speed(), 161);
    EXPECT_FATAL_INTERNAL_ERROR(cell.util_equals(nullptr), "util != 0", "TIS");
}

TEST(WolmerkvLeUtils, EachSavedMemberTakesPartInEquality)
{
    using CELL = TIS_WOLMERKV_LCELL_COMB_UTIL;
    const std::vector<std::function<void(CELL&)>> cell_changes = {
        [](CELL& u) { u.set_is_fractured_mode(true); },
        [](CELL& u) { u.set_is_datad_reg_feedback(true); },
        [](CELL& u) { u.set_is_datae_reg_feedback(true); },
        [](CELL& u) { u.set_is_datad_lut_cascade(true); },
        [](CELL& u) { u.set_output_chain_mode(static_cast<DTM_ENUM>(639)); },
        [](CELL& u) { u.set_extended_lut(true); },
        [](CELL& u) { u.set_speed(wolmerkv_le_ne(162)); },
        [](CELL& u) { u.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(606)); },
        [](CELL& u) { u.set_mux_loading(3); },
        [](CELL& u) { u.set_ble_index(1); },
    };
    for (std::size_t i = 0; i < cell_changes.size(); ++i)
    {
        CELL plain, changed;
        cell_changes[i](changed);
        EXPECT_FALSE(plain.util_equals(&changed)) << i;
        EXPECT_FALSE(changed.util_equals(&plain)) << i;
    }

    using FF = TIS_WOLMERKV_FF_UTIL;
    const std::vector<std::function<void(FF&)>> ff_changes = {
        [](FF& u) { u.set_input_mode(static_cast<TIS_WOLMERKV_FF_INPUT_MODE>(1)); },
        [](FF& u) { u.set_phys_impl(static_cast<TIS_WOLMERKV_FF_PHYS_IMPL>(1)); },
        [](FF& u) { u.set_clock_inversion(static_cast<DTM_ENUM>(5)); },
        [](FF& u) { u.set_speed(wolmerkv_le_ne(162)); },
        [](FF& u) { u.set_io_type(wolmerkv_le_ne(46)); },
        [](FF& u) { u.set_is_datain_driven_by_half_rate_ddio_out(true); },
        [](FF& u) { u.set_is_clk_port_driven_by_phy_clkbuf(true); },
        [](FF& u) { u.set_is_regout_driving_resync_ff_only(true); },
        [](FF& u) { u.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149), 3); },
    };
    for (std::size_t i = 0; i < ff_changes.size(); ++i)
    {
        FF plain, changed;
        ff_changes[i](changed);
        EXPECT_FALSE(plain.util_equals(&changed)) << i;
    }
    // The root node is transient.
    FF with_root, without_root;
    DTM_NODE root;
    with_root.set_root_dtm_node(&root);
    EXPECT_TRUE(with_root.util_equals(&without_root));

    TIS_WOLMERKV_LUTRAM_UTIL ram, mode, speed;
    mode.set_mode(static_cast<TIS_LUTRAM_MODE>(2));
    speed.set_speed(wolmerkv_le_ne(162));
    ram.set_root_dtm_node(&root);
    EXPECT_FALSE(ram.util_equals(&mode));
    EXPECT_FALSE(ram.util_equals(&speed));
    const TIS_WOLMERKV_LUTRAM_UTIL blank;
    EXPECT_TRUE(ram.util_equals(&blank));
}
