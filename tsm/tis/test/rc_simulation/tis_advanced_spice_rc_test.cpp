// The RC simulation holder and the fitter's single-net timing trees: traps of the base class,
// the single-net set-up, conversion and annotation of the fitter's trees, and the simulator's
// cache around an early unload.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cfg.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "nlspc.h"
#include "nlspc_test.h"
#include "tim_delay_tree.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_delay_map.h"
#include "tis_manager_impl.h"
#include "tis_test_rc.h"

namespace
{
// A fitter tree: the wire driving the far and the near load.
struct VPR_NET
{
    // The child array holds addresses of this object's own members, so a copy would still point
    // into the original; the tests use the net in place. The far load comes first, so a mix-up of
    // the two loads by position would show in the delay comparisons.
    VPR_NET()
        : wire(tim_make_delay_tree_node(TIS_RC_WIRE)),
          far(tim_make_delay_tree_node(TIS_RC_FAR_LOAD)),
          near(tim_make_delay_tree_node(TIS_RC_NEAR_LOAD))
    {
        children[0] = &far;
        children[1] = &near;
        wire.num_children = 2;
        wire.children = children;
    }
    s_tim_delay_tree_node wire, far, near;
    s_tim_delay_tree_node* children[2];
};

std::string advanced_spice_rc_read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so callers must check for content
    // where its absence matters.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the test in a fresh folder of its own (dump files go to the working folder).
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/tis_rc_XXXXXX";
        m_path = mkdtemp(pattern);
        // Called with a null buffer, getcwd allocates the result itself; the path is copied into
        // the member before the buffer is freed.
        char* old = getcwd(nullptr, 0);
        m_old = old;
        free(old);
        EXPECT_EQ(chdir(m_path.c_str()), 0);
    }
    ~ScratchFolder()
    {
        // The old working folder is restored before the removal, so the process is never left
        // standing in a deleted folder.
        EXPECT_EQ(chdir(m_old.c_str()), 0);
        std::string command = "rm -rf '" + m_path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
};

// Fixture for one holder on a test manager. The holder is given a bare pointer to the manager, so
// the manager is created first and released last, and the simulator's set-up is reset after both.
class RcHolder : public ::testing::Test
{
public:
    void SetUp() override
    {
        msg_test_set_debug_level(2);
        DTM_TEST_TREE_BUILDER tree;
        // These two values come back in the tests as the minimum factors: 0.8 for routing and 0.6
        // for clock routing.
        tree.float_value(845, {674}, 0.8).float_value(846, {674}, 0.6);
        tis_test_rc_setup(tree);
        manager = std::make_unique<TIS_TEST_RC_MANAGER>();
        manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 9});
    }
    void TearDown() override
    {
        holder.reset();
        manager.reset();
        tis_test_rc_reset();
    }
    // Kept out of SetUp so that a test can first change switches, the model tree or the cache
    // file, and can choose the number of threads.
    void make_holder(int threads = 1)
    {
        holder = std::make_unique<TIS_ADVANCED_SPICE_RC>(static_cast<DEV_FAMILY_ENUM>(14), threads, nullptr, nullptr,
                                                         DAT_TIMING_MODEL_SLOW, false, manager.get());
    }
    // The pointer is borrowed: it is good only while some holder still shares the body.
    TIS_ADVANCED_SPICE_RC_BODY* body() { return holder->get_body(); }

    std::unique_ptr<TIS_TEST_RC_MANAGER> manager;
    std::unique_ptr<TIS_ADVANCED_SPICE_RC> holder;
};

TEST_F(RcHolder, GapDelayQueriesBelongToAnotherFamily)
{
    make_holder();
    EXPECT_EQ(holder->get_info_manager(), manager.get());
    EXPECT_FATAL_INTERNAL_ERROR(holder->get_index_for_gap_delay(static_cast<CDB_RE_TYPE>(1), 0,
                                                                static_cast<CDB_RE_TYPE>(2), 0),
                                "This method is only available for Wolmerk", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(holder->get_dtm_enum_for_index(3), "This method is only available for Wolmerk", "TIS");
    EXPECT_DOUBLE_EQ(holder->get_c2p_p2c_delay(2, 3), 2003.0);
}

// Copied or assigned, holders share the body and whichever goes last deletes it: the original
// going first leaves the copy working, and no body is deleted twice (in a child: a double delete
// aborts it).
TEST_F(RcHolder, CopiesShareTheBodyAndTheLastToGoDeletesIt)
{
    make_holder();
    EXPECT_EXIT(
        {
            const bool ok = [this] {
                {
                    // The copy dies at the end of this inner block while the first holder lives
                    // on, so its destructor must leave the body alone. The surrounding lambda
                    // matters too: std::exit does not destroy local objects, so they have to be
                    // gone before it is called.
                    const TIS_ADVANCED_SPICE_RC copy(*holder);
                    if (copy.get_body() != holder->get_body())
                        return false;
                }
                // This holder starts with a body of its own, so the assignment replaces an
                // existing body rather than filling an empty holder.
                TIS_ADVANCED_SPICE_RC assigned(static_cast<DEV_FAMILY_ENUM>(14), 1, nullptr, nullptr,
                                               DAT_TIMING_MODEL_SLOW, false, manager.get());
                assigned = *holder;
                // From here the assigned holder is the only one left on the shared body; the calls
                // below would touch freed memory if the first holder had deleted it.
                holder.reset();
                assigned.set_fdi_body_info();
                assigned.clear_fdi_body_info();
                return assigned.get_waveform_free_list() != nullptr;
            }();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RcHolder, SingleNetSetUpTakesTheModelsMinimumFactorsWhenAsked)
{
    struct CASE
    {
        // With the switch on, the factors are the 0.8 and 0.6 of the fixture's tree; with it off,
        // both stay at 1.
        bool return_min;
        float routing, clock;
    };
    for (const CASE& c : {CASE{true, 0.8f, 0.6f}, CASE{false, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.return_min);
        // The switch is read once per process: each case runs in a child.
        EXPECT_EXIT(
            {
                cfg_set_on("tis_fdi_return_min_delay", c.return_min);
                make_holder();
                holder->set_fdi_body_info();
                const bool ok = body()->get_scaling_factor_for_min_routing() == c.routing &&
                                body()->get_scaling_factor_for_min_clock_routing() == c.clock &&
                                body()->get_volt_temp_scale_factor() == 1.0f && body()->get_tis_manager() != nullptr &&
                                holder->get_waveform_free_list() != nullptr;
                holder->clear_fdi_body_info();
                std::exit(ok && body()->get_tis_manager() == nullptr ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(RcHolder, MissingClockFactorFallsBackToTheRoutingOne)
{
    // SetUp has already installed a model with both factors, so that one is dropped before the new
    // tree goes in.
    tis_test_rc_reset();
    DTM_TEST_TREE_BUILDER tree;
    // The -1 stands for a missing clock factor: the expected clock result is then 0.7, the routing
    // value, and not -1.
    tree.float_value(845, {674}, 0.7).float_value(846, {674}, -1.0);
    tis_test_rc_setup(tree);
    make_holder();
    // Called directly, so the result does not depend on the switch that guards it in the
    // single-net set-up.
    body()->retrieve_min_scaling_factor();
    EXPECT_FLOAT_EQ(body()->get_scaling_factor_for_min_routing(), 0.7f);
    EXPECT_FLOAT_EQ(body()->get_scaling_factor_for_min_clock_routing(), 0.7f);
}

TEST_F(RcHolder, FitterTreeGetsPathSumsOfTheSimulatedDelays)
{
    for (int threads : {1, 2})
    {
        SCOPED_TRACE(threads);
        make_holder(threads);
        holder->set_fdi_body_info();
        VPR_NET net;
        holder->annotate_vpr_delay_tree(&net.wire);
        // The wire is the root, where the path sums start, so its own delays are zero and each
        // load's value counts from there.
        EXPECT_EQ(net.wire.max_rise_delay, 0.0f);
        EXPECT_EQ(net.wire.min_fall_delay, 0.0f);
        EXPECT_GT(net.near.max_rise_delay, 0.0f);
        EXPECT_GT(net.far.max_rise_delay, net.near.max_rise_delay);
        EXPECT_GT(net.far.max_fall_delay, net.near.max_fall_delay);
        // The model's minimum factor scales the simulated minimums.
        EXPECT_GT(net.far.min_rise_delay, 0.0f);
        EXPECT_LT(net.far.min_rise_delay, 0.8f * net.far.max_rise_delay);
        // Static so that the value outlives the first pass: the serial run stores it, the run with
        // two threads must match it exactly. This relies on 1 coming before 2 in the loop.
        static float first_far_rise = 0.0f;
        if (threads == 1)
            first_far_rise = net.far.max_rise_delay;
        else
            EXPECT_EQ(net.far.max_rise_delay, first_far_rise);  // the parallel path gives the same
        // Releases the old holder before the next one is built; assigning over it would construct
        // the new one while the old one still lived.
        holder.reset();
    }
}

TEST_F(RcHolder, OneTerminalNodeIsADestinationWithoutDelay)
{
    make_holder();
    holder->set_fdi_body_info();
    s_tim_delay_tree_node pin = tim_make_delay_tree_node(TIS_RC_NEAR_LOAD);
    // A value that is plainly not zero, so the check below proves that annotation writes the field
    // rather than leaving it untouched.
    pin.max_rise_delay = 5.0f;
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> tree(body()->convert_vpr_delay_tree_to_re_delay_tree(&pin));
    EXPECT_TRUE(tree->is_dest());
    EXPECT_FALSE(tree->is_src());
    holder->annotate_vpr_delay_tree(&pin);
    EXPECT_EQ(pin.max_rise_delay, 0.0f);
    EXPECT_EQ(pin.min_fall_delay, 0.0f);
}

TEST_F(RcHolder, PartialPathsDecideWhatANonTerminalLeafIs)
{
    // The child reports through its exit code: 0 for a leaf made a destination, 1 for a leaf that
    // is not one, 2 for the internal error about the child count, 3 for another internal error.
    // Partial paths must give 0, full paths 2.
    for (bool partial : {true, false})
    {
        SCOPED_TRACE(partial);
        EXPECT_EXIT(
            {
                cfg_set_on("tis_fdi_build_using_partial_paths", partial);
                make_holder();
                s_tim_delay_tree_node wire = tim_make_delay_tree_node(TIS_RC_SHORT_WIRE);
                bool dest = false;
                try
                {
                    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> tree(body()->convert_vpr_delay_tree_to_re_delay_tree(&wire));
                    dest = tree->is_dest();
                }
                catch (const MSG_FATAL_INTERNAL_ERROR& error)
                {
                    // Comparing the text separates the expected check from other internal errors,
                    // which would otherwise pass for it.
                    std::exit(error.text() == std::string("vpr_node->num_children >= 1") ? 2 : 3);
                }
                std::exit(dest ? 0 : 1);
            },
            ::testing::ExitedWithCode(partial ? 0 : 2), "");
    }
}

TEST_F(RcHolder, FitterChildWithoutCounterpartIsAnInternalError)
{
    make_holder();
    holder->set_fdi_body_info();
    VPR_NET net;
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> tree(body()->convert_vpr_delay_tree_to_re_delay_tree(&net.wire));
    // The gid changes only after the conversion, so the converted tree still has the near load
    // while the fitter's tree now has a short wire in its place.
    net.near.gid = TIS_RC_SHORT_WIRE;
    TIS_DELAY_MAP map;
    EXPECT_FATAL_INTERNAL_ERROR(
        body()->annotate_delays_to_vpr_delay_tree(tree.get(), &net.wire, true, 0, 0, 0, 0, &map),
        "Couldn't find tim child that matches vpr child.", "TIS");
}

TEST_F(RcHolder, MissingDelaysAreMarkedNotAddedTo)
{
    make_holder();
    holder->set_fdi_body_info();
    // wire -> short wire (missing) -> near load (missing): the marker, never a sum with it.
    s_tim_delay_tree_node wire = tim_make_delay_tree_node(TIS_RC_WIRE);
    s_tim_delay_tree_node mid = tim_make_delay_tree_node(TIS_RC_SHORT_WIRE);
    s_tim_delay_tree_node pin = tim_make_delay_tree_node(TIS_RC_NEAR_LOAD);
    s_tim_delay_tree_node* wire_children[] = {&mid};
    s_tim_delay_tree_node* mid_children[] = {&pin};
    wire.num_children = 1;
    wire.children = wire_children;
    mid.num_children = 1;
    mid.children = mid_children;
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> tree(body()->convert_vpr_delay_tree_to_re_delay_tree(&wire));
    TIS_DELAY_MAP map;
    // The pin gets real delays, so only the gap at the short wire above it can turn its result
    // into the marker.
    TIS_DELAY_WRAPPER found{1e-10f, 2e-10f, 3e-11f, 4e-11f, 1.0f};
    // Two steps down from the root: the short wire, then the pin.
    TIS_RE_DELAY_TREE_NODE* pin_node = tree->get_first_child()->get_first_child();
    // The entry is stored under the gid, port type, physical port and literal index read from the
    // converted node itself, so it sits under that node's own key. The short wire gets no entry.
    map.insert_delay_by_gid(pin_node->get_gid(), pin_node->get_iterm_type(), pin_node->get_physical_port(),
                            pin_node->get_iterm_literal_idx(), TIS_BASE_DELAY, found);
    // The short wire has no delay and gets the marker. The pin's 1e-10 must not be added to that
    // marker, so the pin is marked as well.
    body()->annotate_delays_to_vpr_delay_tree(tree.get(), &wire, true, 0, 0, 0, 0, &map);
    EXPECT_EQ(mid.max_rise_delay, DTM_ILLEGAL_FLOAT_DELAY);
    EXPECT_EQ(mid.min_fall_delay, DTM_ILLEGAL_FLOAT_DELAY);
    EXPECT_EQ(pin.max_rise_delay, DTM_ILLEGAL_FLOAT_DELAY);
    EXPECT_EQ(pin.max_fall_delay, DTM_ILLEGAL_FLOAT_DELAY);

    // Without its child the short wire is a leaf. The tree is converted again because the earlier
    // one still contains the pin.
    mid.num_children = 0;
    tree.reset(body()->convert_vpr_delay_tree_to_re_delay_tree(&wire));
    body()->annotate_delays_to_vpr_delay_tree(tree.get(), &wire, true, 0, 0, 0, 0, &map);
    EXPECT_EQ(mid.max_rise_delay, DTM_ILLEGAL_FLOAT_DELAY);
}

TEST_F(RcHolder, PowerRecordsCannotBeWrittenFromParallelSingleNetAnnotation)
{
    make_holder(2);
    holder->set_fdi_body_info();
    // The error needs both conditions: a holder with two threads and power records switched on.
    body()->set_store_power_info(true);
    VPR_NET net;
    EXPECT_FATAL_INTERNAL_ERROR(holder->annotate_vpr_delay_tree(&net.wire),
                                "Parallel writes to the TIS_MANAGER from annotate_vpr_delays is not currently "
                                "supported. See Case:281125",
                                "TIS");
}

TEST_F(RcHolder, AnnotatedTreesAreDumpedWhenAsked)
{
    // Declared first and so destroyed last: the dump is written under a relative name, and the
    // working folder must stay in place until the other objects are gone.
    ScratchFolder folder;
    cfg_set_on("tis_dump_annotated_dat_delay_trees", true);
    make_holder();
    TIS_MANAGER_IMPL store(0);
    holder->set_body_info(&store, 1.0f, 1.0f, 1.0f, false);
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_ADVANCED_LOADING_INFO info;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    // Two separate trees of a single wire go through the same holder and pool, which shows both
    // whether the dump grows and whether scratch nodes are reused.
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(
            new TIS_FPGA_RE_DELAY_TREE_NODE(TIS_RC_WIRE, static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE), manager.get(),
                                            nullptr));
        holder->annotate_delay_tree(root.get(), &pool, &free_list, nullptr, &info);
    }
    const std::string dump = advanced_spice_rc_read_file("annotated_delay_tree_from_dat.dump");
    EXPECT_NE(dump.find("(0)"), std::string::npos);
    // The second search starts one character past the first hit, so it succeeds only if the text
    // occurs twice.
    EXPECT_NE(dump.find("(0)", dump.find("(0)") + 1), std::string::npos);  // appended, not replaced
    // Each one-node tree takes one scratch node and returns it. The second run reuses the first
    // one's node, so 1 is free at the end; 2 would mean a fresh node per run, 0 a lost one.
    EXPECT_EQ(pool.get_num_free(), 1);
}

TEST_F(RcHolder, EarlyUnloadKeepsTheWrittenCache)
{
    ScratchFolder folder;
    const std::string cache = folder.path() + "/slow.cache";
    // The cache path is set before the holder exists, so it is in place for everything the holder
    // does with the simulator.
    nlspc_test_set_interp_cache_file(DAT_TIMING_MODEL_SLOW, cache);
    make_holder();
    holder->set_fdi_body_info();
    VPR_NET net;
    holder->annotate_vpr_delay_tree(&net.wire);
    // The cache is written by the time this returns, while the holder is still alive.
    holder->unload_nlspc_engine();
    const std::string written = advanced_spice_rc_read_file(cache);
    // A missing file also reads as empty, and two empty strings would compare equal below, so the
    // content is checked first.
    ASSERT_FALSE(written.empty());
    // Destroying the holder after the early unload must not replace the file with the contents of
    // a simulator that is already gone.
    holder.reset();
    EXPECT_EQ(advanced_spice_rc_read_file(cache), written);
}
}  // namespace
