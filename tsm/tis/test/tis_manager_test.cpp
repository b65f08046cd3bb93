/*
 * Checks the timing manager against small hand-built models instead of a real device. One helper
 * builds a delay tree that the pulse-width test installs as the manager's root before it asks for
 * values by setting and tile. The remaining tests give the manager or the bit set null, negative
 * or uninitialised input and expect zero, a shortened dump or a fatal internal error.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cdb_pwr_tile_setting_info.h"
#include "cfg.h"
#include "msg_test.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_manager.h"

namespace
{
const TDC_PULSE_WIDTH_ENUM PW1 = static_cast<TDC_PULSE_WIDTH_ENUM>(1);
const TDC_PULSE_WIDTH_ENUM PW2 = static_cast<TDC_PULSE_WIDTH_ENUM>(2);
const TDC_PULSE_WIDTH_ENUM PW0 = static_cast<TDC_PULSE_WIDTH_ENUM>(0);

// A model root with TBFF nodes at (97), (161, 97) and (162, 97), each with the pulse-width
// settings 1 and 2 below it; pulse widths 1000 + 10 * tile + setting, windows 500 + setting.
DTM_NODE* tbff_root()
{
    DTM_NODE* root = new DTM_NODE();
    const int tiles[] = {-1, 0, 1};
    // Tile -1 is the node added without a second key, so it answers when no tile is chosen. Tiles
    // 0 and 1 go under 161 and 162.
    for (int tile : tiles)
    {
        DTM_NODE* node = new DTM_NODE(static_cast<DTM_NODE_ENUM>(97));
        node->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(1)));
        node->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(2)));
        for (int pw = 0; pw < 3; ++pw)
        {
            node->add_node_delay(1000 + 10 * tile + pw, static_cast<DTM_ENUM>(9), static_cast<DTM_NODE_ENUM>(pw));
            node->add_node_delay(500 + pw, static_cast<DTM_ENUM>(1069), static_cast<DTM_NODE_ENUM>(pw));
        }
        if (tile == -1)
            root->add_node(node);
        else
            root->add_node(node, static_cast<DTM_NODE_ENUM>(161 + tile));
    }
    return root;
}

TEST(TisManagerTbff, ValuesByTileSettingAndAdjustment)
{
    // The switch must be on for the 200 and 250 in the expected values.
    cfg_set_on("TIS_ADJUST_TBFF", true);
    TIS_MANAGER manager(1, nullptr);
    manager.get_tis_manager_impl()->set_dtm_persistent_root_node(tbff_root());
    // Setting 0 gets no adjustment: 1000 - 10 + 0 = 990. Setting 2 on tile 1 reads 1000 + 10 + 2 =
    // 1012 and gains 250, and its window 502 gains the same 250.
    struct ROW
    {
        TDC_PULSE_WIDTH_ENUM pw;
        int tile;
        int width;
        int window;
    } rows[] = {{PW0, -1, 990, 500}, {PW1, 0, 1001 + 200, 501 + 200}, {PW2, 1, 1012 + 250, 502 + 250}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.tile);
        const auto tile = static_cast<CDB_PWR_TILE_SETTING_ENUM>(row.tile);
        EXPECT_EQ(manager.get_tbff_pulse_width(row.pw, tile), row.width);
        EXPECT_EQ(manager.get_tbff_max_borrowing_window(row.pw, tile), row.window);
    }
    // Tile 2 is the first value past the ones the tree holds, and it is refused rather than
    // answered with the untiled node.
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_tbff_pulse_width(PW1, static_cast<CDB_PWR_TILE_SETTING_ENUM>(2)),
                                "Unexpected tile setting", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(manager.get_tbff_pulse_width(TDC_PULSE_WIDTH_INVALID, CDB_PWR_TILE_SETTING_NONE),
                                "pulse_width_setting != TDC_PULSE_WIDTH_INVALID", "TIS");
}

TEST(TisManager, NullTermsGiveNoHopsAndNegativeSizeIsRefused)
{
    TIS_MANAGER manager(1, nullptr);
    EXPECT_EQ(manager.get_num_intermediate_re_hops(nullptr, nullptr, false), 0);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_MANAGER(-1, nullptr), "size >= 0", "TIS");
}

TEST(TisManager, DumpWithoutNetlistHasTheFiveSections)
{
    TIS_MANAGER manager(1, nullptr);
    manager.set_tis_advanced_parasitic_data(new TIS_ADVANCED_PARASITIC_DATA());
    std::ostringstream out;
    manager.dump_manager(out, nullptr, 0);
    const std::string text = out.str();
    // Each search starts where the last section was found, so the sections must also come in this
    // order.
    std::size_t at = 0;
    for (const char* section : {"Clock Uncertainies:", "ATOM_ITERM Delays:", "ATOM_ITERM Transitions:", "RE Delays:",
                                "Power info:"})
    {
        SCOPED_TRACE(section);
        at = text.find(section, at);
        EXPECT_NE(at, std::string::npos);
    }
    // The netlist passed is null, so its heading must be absent.
    EXPECT_EQ(text.find("Dumping atom netlist"), std::string::npos);
}

TEST(TisBitSet, RefusesUseBeforeInitialisation)
{
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET set;
    EXPECT_FATAL_INTERNAL_ERROR(set.set_sram_bit(0x80000001u, 1), "The SRAM timing database must be initialised first",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(set.special_test_sram_bit(0, 0, 0, 1),
                                "The SRAM timing database must be initialised first", "TIS");
}
}  // namespace
