// A caller's use of a timing store, built as a program outside the tree builds it: with the
// library's exported headers and the libraries they name (and the design generator that makes
// a device current), none of its internal headers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design_gen.h"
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
// carries: without a current device no model has a speed grade or a loaded tree; once a
// design's device is current (the design generator that callers link installs one), every model
// with a speed grade loads its tree from the device's timing data, with its corner, and a model
// without one loads nothing.
TEST(TisInstalledHeaders, TimingModelsComeFromTheDeviceManager)
{
    for (const dat_timing_models model : {DAT_TIMING_MODEL_SLOW, DAT_TIMING_MODEL_FAST})
    {
        EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(model), DEV_SPEED_INVALID);
        EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(model), nullptr);
    }

    const std::vector<int> parts = design_gen_parts();
    ASSERT_FALSE(parts.empty());
    DESIGN_GEN_REQUEST request;
    std::string error;
    ASSERT_TRUE(design_gen_request_for_size(parts.front(), 100, &request, &error)) << error;
    const std::unique_ptr<DESIGN_GEN_DESIGN> design = design_gen_build(request, &error);
    ASSERT_NE(design, nullptr) << error;
    ASSERT_TRUE(design->install(&error)) << error;

    int with_data = 0;
    for (int m = 0; m < 4; ++m)
    {
        SCOPED_TRACE(m);
        const auto model = static_cast<dat_timing_models>(m);
        if (DMGR_UTILITY::get_speed_enum_for_model(model) == DEV_SPEED_INVALID)
        {
            EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(model), nullptr);
            continue;
        }
        ++with_data;
        EXPECT_TRUE(DMGR_UTILITY::load_timing_info_for_model(model));
        EXPECT_NE(DMGR_UTILITY::retrieve_dtm_root_node_for_model(model), nullptr);
        EXPECT_NE(DMGR_UTILITY::get_loaded_timing_model_enum(model), DEV_TIMING_MODEL_INVALID);
    }
    // The slow and the fast model at least.
    EXPECT_GE(with_data, 2);
    EXPECT_NE(DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_SLOW),
              DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_FAST));
}
