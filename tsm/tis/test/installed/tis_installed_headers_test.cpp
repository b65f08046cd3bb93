// A caller's use of a timing store, built as a program outside the tree builds it: with the
// library's exported headers and the libraries they name, none of its internal headers.
#include <gtest/gtest.h>

#include <vector>

#include "dmgr_utility.h"
#include "tis_manager.h"

// The hard-block cell arcs of an atom are listed into a vector of complete arcs that the caller
// owns; a store without hard-block results answers false and leaves the vector as it was.
TEST(TisInstalledHeaders, CellArcsAreListedIntoTheCallersVector)
{
    TIS_MANAGER store(1, nullptr);
    TAPI_TIMING_EDGE_ARC arc;
    arc.m_source.m_port_enum = 3;
    arc.m_delays.m_delays[0] = 1.5e-10f;
    arc.m_unateness = 1;
    std::vector<TAPI_TIMING_EDGE_ARC> arcs{arc, arc};

    EXPECT_FALSE(store.get_cell_arcs(7, arcs));
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[1].m_source.m_port_enum, 3);
    EXPECT_EQ(arcs[1].m_delays.m_delays[0], 1.5e-10f);
    EXPECT_EQ(arcs[1].m_unateness, 1);
}

// The timing models a store is made from are the device manager's, which the library's target
// carries: without a current device no model has a speed grade or a loaded tree.
TEST(TisInstalledHeaders, TimingModelsComeFromTheDeviceManager)
{
    for (const dat_timing_models model : {DAT_TIMING_MODEL_SLOW, DAT_TIMING_MODEL_FAST})
    {
        EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(model), DEV_SPEED_INVALID);
        EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(model), nullptr);
    }
}
