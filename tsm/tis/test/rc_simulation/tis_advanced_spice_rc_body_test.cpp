// The RC simulation body: scratch records and their pool, the traversal and its flow items,
// the hand-over of delays to the store, loads and parasitic wires, the simulation steps and the
// table items.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cfg_test.h"
#include "dbs_translator.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "nlspc.h"
#include "nlspc_test.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_delay_map.h"
#include "tis_manager_impl.h"
#include "tis_rc_stage.h"
#include "tis_test_rc.h"

namespace
{
// Keeps the text of debug messages and drops the other kinds. Callers create a MSG_TEST_CAPTURE
// before the step they check and call this while it is still alive.
std::vector<std::string> advanced_spice_rc_body_debug_lines()
{
    std::vector<std::string> lines;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_DEBUG)
            lines.push_back(record.text);
    return lines;
}

// A line counts only when it equals the whole text, so a longer message that contains it is not
// counted.
int count_lines(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& line : lines)
        n += line == text ? 1 : 0;
    return n;
}

// Returns a raw node that the caller must hand to a parent or to a unique pointer. The manager may
// be null, as in the pool test.
TIS_FPGA_RE_DELAY_TREE_NODE* make_node(TIS_FAMILY_INFO_MANAGER* manager, unsigned gid, int type, bool dest = false)
{
    auto* node = new TIS_FPGA_RE_DELAY_TREE_NODE(gid, static_cast<CDB_RE_TYPE>(type), manager, nullptr);
    if (dest)
        node->set_as_dest();
    return node;
}

// A body over the test net with a store, a free list, loading information and a pool of its
// own, scale factors 1.
class RcBody : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Debug lines are part of what several tests check, so the level is raised before anything
        // can print.
        msg_test_set_debug_level(2);
        tis_test_rc_setup();
    }
    void TearDown() override
    {
        // The body was built with a raw pointer to the manager, so it goes first, and the test
        // device is taken down after both.
        body.reset();
        manager.reset();
        tis_test_rc_reset();
    }

    void make_body(int threads = 1)
    {
        // The manager outlives a second make_body in the same test, and so do the flows and
        // settings stored in it. Only the body and what hangs on it are new, which resets its
        // statistics and its store.
        if (!manager)
            manager = std::make_unique<TIS_TEST_RC_MANAGER>();
        body = std::make_unique<TIS_ADVANCED_SPICE_RC_BODY>(static_cast<DEV_FAMILY_ENUM>(14), nullptr, threads,
                                                            nullptr, DAT_TIMING_MODEL_SLOW, false, manager.get());
        // The objects made with new in this and the next lines are handed to the body, and the
        // tests do not free them.
        body->adopt_tis_manager(new TIS_MANAGER_IMPL(0));
        body->set_waveform_free_list(new NLSPC_WAVE_POINT_LIST());
        body->set_loding_info(new TIS_ADVANCED_LOADING_INFO());
        body->set_transient_node_container(new TIS_RE_DELAY_TREE_TRANSIENT_NODE());
        // The factors must be set, because propagation stops with an internal error while they
        // hold the marker. With 1 the stored delays are the unscaled ones.
        body->set_scaling_factor_for_min_routing(1.0f);
        body->set_scaling_factor_for_min_clock_routing(1.0f);
        body->set_volt_temp_scale_factor(1.0f);
    }

    // Annotates the tree below `root` with the body's own scratch objects.
    void annotate(TIS_RE_DELAY_TREE_NODE* root, TIS_DELAY_MAP* map = nullptr)
    {
        // Works the way a caller of the body does: take a record for the root, run the traversal,
        // return the record with its waveform points. After a normal run the pool's free count is
        // thus the largest number of records in use at once. Without a map the delays go to the
        // body's own store, where `stored` finds them.
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool = body->get_transient_node_container();
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool->take(root);
        body->annotate_delay_tree(root, nullptr, own, pool, body->get_waveform_free_list(), nullptr,
                                  body->get_loading_info(), nullptr, map);
        pool->give_back(own, body->get_waveform_free_list());
    }

    TIS_DELAY_WRAPPER stored(const TIS_RE_DELAY_TREE_NODE* node) const
    {
        // Reads the four delays back under the node's gid, input terminal type, physical port and
        // literal index, the same key that propagation is given by the node.
        TIS_DELAY_WRAPPER d;
        body->get_tis_manager()->get_re_delay_value_by_gid(node->get_gid(), node->get_iterm_type(),
                                                           node->get_physical_port(), node->get_iterm_literal_idx(),
                                                           TIS_BASE_DELAY, &d.m_rise_delay, &d.m_fall_delay,
                                                           &d.m_min_rise_delay, &d.m_min_fall_delay);
        return d;
    }

    // The test net: the wire driving its two loads (far load first, as the die lists them).
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> net()
    {
        // add_child puts each new child in front, so the near load is added first to end up
        // second. Tests that sort by position rely on this starting order being the wrong one.
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
        root->add_child(make_node(manager.get(), TIS_RC_NEAR_LOAD, TIS_RC_LOAD_TYPE, true));
        root->add_child(make_node(manager.get(), TIS_RC_FAR_LOAD, TIS_RC_LOAD_TYPE, true));
        return root;
    }

    // Declared before the body so that it is destroyed after it.
    std::unique_ptr<TIS_TEST_RC_MANAGER> manager;
    std::unique_ptr<TIS_ADVANCED_SPICE_RC_BODY> body;
};

// --- Scratch records ----------------------------------------------------------------------------

TEST_F(RcBody, PoolHandsRecordsBackResetAndReleasesTheirPoints)
{
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> node(make_node(nullptr, 7, 3));
    // The record is filled with values that differ from the fresh state in every member checked
    // below, so that a reset left out for one of them is seen.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = pool.take(node.get());
    record->m_max_rise_delay = 1.0f;
    record->m_min_fall_delay = 2.0f;
    record->m_is_clock = true;
    record->set_load_index(4);
    record->set_driver_index(7);
    record->get_rise_waveform()->push_back_wrapper(free_list.new_wrapper());
    // Kept because give_back takes the pointer by reference and sets it to null.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* first = record;
    pool.give_back(record, &free_list);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(pool.get_num_free(), 1);
    // The one waveform point has moved to the free list and did not stay with the record.
    EXPECT_EQ(free_list.get_num_points(), 1);

    TIS_RE_DELAY_TREE_TRANSIENT_NODE* again = pool.take(node.get());
    // The pool hands out the returned record again. It has to look new: maximums at 0, minimums at
    // the marker for "not set", no load index, driver index 0 and empty waveforms. A value left
    // over from the last node would otherwise be taken for this one's.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->get_node(), node.get());
    EXPECT_EQ(again->m_max_rise_delay, 0.0f);
    EXPECT_EQ(again->m_min_fall_delay, TIS_RC_ILLEGAL_FLOAT);
    EXPECT_FALSE(again->m_is_clock);
    EXPECT_FALSE(again->has_load_index());
    EXPECT_EQ(again->get_driver_index(), 0);
    EXPECT_TRUE(again->get_rise_waveform()->is_empty());
    pool.give_back(again, &free_list);
}

TEST_F(RcBody, ScratchIndicesOutsideTheirRangeAreInternalErrors)
{
    TIS_RE_DELAY_TREE_TRANSIENT_NODE record;
    // The marker for "no index" is a legal argument, while the negative values tried below are
    // not. The driver index takes 7, as the pool test shows, and refuses 8.
    record.set_load_index(TIS_RC_NO_INDEX);
    record.set_measurement_index(TIS_RC_NO_INDEX);
    EXPECT_FATAL_INTERNAL_ERROR(record.set_load_index(-1), "Load index is out of bound", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(record.set_measurement_index(-2), "Measurement index is out of bound", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(record.set_driver_index(8),
                                "Driver Index is too large to be stored in TIS_RE_DELAY_TREE_TRANSIENT_NODE", "TIS");
}

TEST_F(RcBody, SortingChildrenByLoadIndexKeepsEachRecordWithItsChild)
{
    make_body();
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), 50, 3));
    std::vector<TIS_RE_DELAY_TREE_NODE*> kids;
    for (unsigned gid : {13u, 12u, 11u, 10u})
    {
        // Inserting at the front mirrors what add_child does, so kids[i] stays the i-th child of
        // the root. After the loop both run 10, 11, 12, 13.
        kids.insert(kids.begin(), make_node(manager.get(), gid, 3, true));
        root->add_child(kids.front());
    }
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* slots[4];
    const int load_index[4] = {3, TIS_RC_NO_INDEX, 1, 1};  // for gids 10, 11, 12, 13
    for (int i = 0; i < 4; ++i)
    {
        slots[i] = pool.take(kids[i]);
        slots[i]->set_load_index(load_index[i]);
    }
    // Expects slots[i] to belong to the i-th child and moves both together. With load indices 3,
    // none, 1, 1 the order becomes 11, 12, 13, 10: the child without an index comes first, the two
    // equal ones keep their order, and 3 goes last.
    root->sort_child_nodes_by_load_index(slots);
    std::vector<unsigned> order;
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* c = root->get_first_child(); c != nullptr; c = c->get_next_sibling(), ++i)
    {
        order.push_back(c->get_gid());
        // If only the children were sorted, each delay would later be written to the wrong node.
        EXPECT_EQ(slots[i]->get_node(), c);
    }
    EXPECT_EQ(order, (std::vector<unsigned>{11, 12, 13, 10}));
    // Taken by reference because give_back clears the pointer it is given.
    for (TIS_RE_DELAY_TREE_TRANSIENT_NODE*& slot : slots)
        pool.give_back(slot, &free_list);
}

// --- Traversal ------------------------------------------------------------------------------------

TEST_F(RcBody, FlowItemsWithoutAMeaningAreInternalErrors)
{
    // The items cover the null entry 0, two that pass without effect, two that are known but
    // invalid, and a value beyond each end of the range. The last two groups must give different
    // messages.
    struct CASE
    {
        int item;
        const char* error;  // null: nothing happens
    };
    const CASE cases[] = {
        {0, "NULL entry in flow vector"},
        {6, nullptr},
        {26, nullptr},
        {33, "TIS Invalid flow item"},
        {34, "TIS Invalid flow item"},
        {35, "TIS RC being asked to do something it doesn't know how to do."},
        {-1, "TIS RC being asked to do something it doesn't know how to do."},
    };
    make_body();
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.item);
        // The flow belongs to the element type, so this one-item flow runs at the root of the net.
        // The tree is made anew for each case, since an internal error leaves the traversal half
        // done.
        manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({c.item});
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
        if (c.error != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(annotate(root.get()), c.error, "TIS");
        else
            annotate(root.get());
    }
}

TEST_F(RcBody, DefaultFlowWarnsOnlyWhenAsked)
{
    cfg_set_on("tis_enable_default_re_flow_vector_debug_warning", true);
    make_body();
    // The table above shows that item 26 passes without an error. With the option on it also
    // prints a line that names the type, once for the one wire in the net.
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({26});
    MSG_TEST_CAPTURE capture;
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    annotate(root.get());
    EXPECT_EQ(count_lines(advanced_spice_rc_body_debug_lines(), "WARNING!!!  Default case was used in get_flow_vector on " +
                                             DBS_TRANSLATOR::get_debug_string_name(
                                                 static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE))),
              1);
}

TEST_F(RcBody, RootWithoutChildrenRunsItsFlowAndStoresNothing)
{
    make_body();
    // With no children there is no slot to write a delay into, so the simulation items of this
    // flow must cope with an empty list.
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 5, 8});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_SHORT_WIRE, TIS_RC_WIRE_TYPE));
    annotate(root.get());
    EXPECT_EQ(body->get_tis_manager()->get_num_of_re_delays(), 0);
    // One record: the root's own, with none taken for children.
    EXPECT_EQ(body->get_transient_node_container()->get_num_free(), 1);
}

TEST_F(RcBody, ManyChildrenAreAnnotatedAndEveryRecordComesBack)
{
    make_body();
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({32});
    // Both sizes run on one body, so the second pass also shows that the pool reuses the records
    // of the first.
    for (int n : {32, 33})
    {
        SCOPED_TRACE(n);
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
        TIS_RE_DELAY_TREE_NODE* mid = make_node(manager.get(), 500, TIS_RC_LOAD_TYPE);
        root->add_child(mid);
        // The wide fanout hangs below `mid`, not below the root, so three levels of records are in
        // use at the same time.
        for (int i = 0; i < n; ++i)
            mid->add_child(make_node(manager.get(), 1000 + i, 7, true));
        manager->flows[TIS_RC_LOAD_TYPE] = tis_test_flow({7});
        annotate(root.get());
        for (TIS_RE_DELAY_TREE_NODE* c = mid->get_first_child(); c != nullptr; c = c->get_next_sibling())
            EXPECT_EQ(stored(c).m_rise_delay, 0.0f);
        // Item 32 at the root gives `mid` a delay of 1 ns, and item 7 at `mid` gives each of its
        // children 0. The two values show that each level ran its own flow.
        EXPECT_FLOAT_EQ(stored(mid).m_rise_delay, 1e-9f);
        // Root, middle and the largest number of children at once.
        EXPECT_EQ(body->get_transient_node_container()->get_num_free(), n + 2);
    }
}

TEST_F(RcBody, ChildrenInheritTheNodesWaveformsWithoutASimulation)
{
    make_body();
    body->set_store_power_info(true);
    manager->edge_rate_ps = 200;
    // No item here adds a delay, so what the children pass on to the power records can come from
    // nothing but the starting waveforms.
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({5, 7});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    // The power records begin at zero, so the 200 ps found below must have been written by the
    // annotation.
    for (TIS_RE_DELAY_TREE_NODE* c = root->get_first_child(); c != nullptr; c = c->get_next_sibling())
        body->get_tis_manager()->set_power_info_by_gid(c->get_gid(), c->get_iterm_type(), c->get_physical_port(),
                                                       c->get_iterm_literal_idx(), 0.0, 0.0, 0.0);
    annotate(root.get());
    for (TIS_RE_DELAY_TREE_NODE* c = root->get_first_child(); c != nullptr; c = c->get_next_sibling())
    {
        double rise = 0.0, fall = 0.0, cap = 0.0;
        body->get_tis_manager()->get_power_info_by_gid(c->get_gid(), c->get_iterm_type(), c->get_physical_port(),
                                                       c->get_iterm_literal_idx(), &rise, &fall, &cap);
        // The edge rate set as 200 ps comes back in seconds, within a thousandth of a picosecond.
        EXPECT_NEAR(rise, 200e-12, 1e-15);
        EXPECT_NEAR(fall, 200e-12, 1e-15);
    }
}

// --- Propagation ----------------------------------------------------------------------------------

TEST_F(RcBody, PropagationScalesMinimumsByTheirKind)
{
    // The two flags and the two minimums decide how the minimums are scaled; the maximums are the
    // same in every case. The last number in `expected` is not compared.
    struct CASE
    {
        const char* name;
        bool simulated_min;
        bool clock;
        float min_rise;
        float min_fall;
        TIS_DELAY_WRAPPER expected;
    };
    // The marker for a minimum that nobody has set.
    const float U = TIS_RC_ILLEGAL_FLOAT;
    // f = 2, routing s = 0.5, clock s = 0.25; max rise 4, max fall 8.
    const CASE cases[] = {
        {"unset minimums come from the maximums", false, false, U, U, {8, 16, 4, 8, 1}},
        {"clock minimums use the clock factor", false, true, U, U, {8, 16, 2, 4, 1}},
        {"final minimums are not scaled by s", false, false, 1, 3, {8, 16, 2, 6, 1}},
        {"simulated minimums are", true, false, 1, 3, {8, 16, 1, 3, 1}},
        {"simulated clock minimums", true, true, 1, 3, {8, 16, 0.5f, 1.5f, 1}},
    };
    // The three factors are different powers of two, so every product is exact and shows which
    // factors went into it.
    make_body();
    body->set_volt_temp_scale_factor(2.0f);
    body->set_scaling_factor_for_min_routing(0.5f);
    body->set_scaling_factor_for_min_clock_routing(0.25f);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> node(make_node(manager.get(), 77, 3, true));
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        TIS_RE_DELAY_TREE_TRANSIENT_NODE record(node.get());
        record.m_max_rise_delay = 4;
        record.m_max_fall_delay = 8;
        record.m_min_rise_delay = c.min_rise;
        record.m_min_fall_delay = c.min_fall;
        record.m_is_simulated_min = c.simulated_min;
        record.m_is_clock = c.clock;
        // A new map for each case, so that a value from the case before cannot satisfy the lookup.
        TIS_DELAY_MAP map;
        // The maximum rise is 4 x 2 = 8. An unset minimum follows from it as 8 x 0.5 = 4, or 8 x
        // 0.25 = 2 on a clock. A final minimum of 1 takes only the first factor and gives 2. A
        // simulated one takes both and gives 1 x 2 x 0.5 = 1, or 0.5 on a clock.
        body->propagate_re_delays_to_tis_manager(node.get(), &record, &map);
        TIS_DELAY_WRAPPER d;
        ASSERT_TRUE(map.get_delay_by_gid(77, node->get_iterm_type(), node->get_physical_port(),
                                         node->get_iterm_literal_idx(), TIS_BASE_DELAY, d));
        EXPECT_EQ(d.m_rise_delay, c.expected.m_rise_delay);
        EXPECT_EQ(d.m_fall_delay, c.expected.m_fall_delay);
        EXPECT_EQ(d.m_min_rise_delay, c.expected.m_min_rise_delay);
        EXPECT_EQ(d.m_min_fall_delay, c.expected.m_min_fall_delay);
    }
}

TEST_F(RcBody, PropagationRefusesWhatItCannotStore)
{
    // One record goes through all the checks. Each step removes the cause of the last error before
    // it sets up the next, so the order of the steps matters.
    make_body();
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> node(make_node(manager.get(), 77, 3, true));
    TIS_RE_DELAY_TREE_TRANSIENT_NODE record(node.get());
    TIS_DELAY_MAP map;

    // A simulated minimum missing: the fall one is checked first.
    record.m_is_simulated_min = true;
    EXPECT_FATAL_INTERNAL_ERROR(body->propagate_re_delays_to_tis_manager(node.get(), &record, &map),
                                "temp_min_fall_delay != (float)DTM_ILLEGAL_FLOAT", "TIS");
    // With the fall minimum set, the check on the rise minimum is the next one reached.
    record.m_min_fall_delay = 1e-10f;
    EXPECT_FATAL_INTERNAL_ERROR(body->propagate_re_delays_to_tis_manager(node.get(), &record, &map),
                                "temp_min_rise_delay != (float)DTM_ILLEGAL_FLOAT", "TIS");
    // Cleared so that the missing rise minimum no longer stops the calls below.
    record.m_is_simulated_min = false;

    // Power records cannot be written from a caller's map.
    body->set_store_power_info(true);
    // The error depends on both conditions at once: power records are wanted and a map is passed.
    EXPECT_FATAL_INTERNAL_ERROR(body->propagate_re_delays_to_tis_manager(node.get(), &record, &map),
                                "Parallel writes to the TIS_MANAGER from annotate_vpr_delays is not currently "
                                "supported. See Case:281125",
                                "TIS");
    body->set_store_power_info(false);

    // A populated store takes updates only.
    body->get_tis_manager()->set_delay_map_populated(true);
    // The null map sends the delays straight to the body's store, which is where the populated
    // flag is looked at.
    EXPECT_FATAL_INTERNAL_ERROR(body->propagate_re_delays_to_tis_manager(node.get(), &record, nullptr),
                                "!delay_map_populated || node_updated", "TIS");
    body->get_tis_manager()->set_delay_map_populated(false);

    // Factors never set would scale every delay by the marker.
    body->set_volt_temp_scale_factor(TIS_RC_ILLEGAL_FLOAT);
    EXPECT_FATAL_INTERNAL_ERROR(body->propagate_re_delays_to_tis_manager(node.get(), &record, &map),
                                "Delay scale factors are not set", "TIS");
}

TEST_F(RcBody, StatisticsArePrintedForOneThreadOnly)
{
    for (int threads : {1, 2})
    {
        SCOPED_TRACE(threads);
        make_body(threads);
        manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1});
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
        annotate(root.get());
        // The wire is counted with one thread. With two the counter stays at 0, so the counters
        // must not be relied on in a threaded run.
        EXPECT_EQ(body->get_statistic(TIS_ADVANCED_SPICE_RC_BODY::STAT_RES), threads == 1 ? 1 : 0);
        // The statistics are printed when the body is destroyed, so the capture has to exist
        // before the reset below.
        MSG_TEST_CAPTURE capture;
        root.reset();
        body.reset();
        const std::vector<std::string> lines = advanced_spice_rc_body_debug_lines();
        EXPECT_EQ(count_lines(lines, "Stats on parasitic loading are available only in single threaded operation."),
                  threads == 1 ? 0 : 1);
        EXPECT_EQ(count_lines(lines, "This instance of the Advanced Spice RC found 0 fdim drivers on V4 wires."),
                  threads == 1 ? 1 : 0);
    }
}

// --- Loads ------------------------------------------------------------------------------------------

TEST_F(RcBody, LoadingOfAWireListsItsFanoutsByPositionAndMarksTheRoutedOnes)
{
    make_body();
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    TIS_ADVANCED_LOADING_INFO* info = body->get_loading_info();
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(root.get());
    // Has to run before the mapping step, which looks for the children among the loads collected
    // here.
    body->build_loading_info(root.get(), nullptr, own, info);
    EXPECT_EQ(info->get_gid(), TIS_RC_WIRE);
    EXPECT_EQ(static_cast<int>(info->get_driver_type()), TIS_RC_DRIVER_SWITCH);
    // Resistance, capacitance and length are those of the test wire, and show that the loading
    // describes the node itself as well as its fanouts.
    EXPECT_DOUBLE_EQ(info->get_wire_R(), 0.1);
    EXPECT_DOUBLE_EQ(info->get_wire_C(), 0.2);
    EXPECT_EQ(info->get_length(), 1000u);
    ASSERT_EQ(info->get_load_vector_size(), 2);
    // The loads are sorted by position, so the near one at 300 comes first although it is the
    // second child of the net.
    EXPECT_EQ(info->get_load(0)->m_driver_gid, TIS_RC_NEAR_LOAD);
    EXPECT_EQ(info->get_load(0)->m_position, 300);
    EXPECT_EQ(info->get_load(1)->m_driver_gid, TIS_RC_FAR_LOAD);
    EXPECT_EQ(info->get_load(1)->m_load_index, 1);

    TIS_RE_DELAY_TREE_TRANSIENT_NODE* slots[2];
    int i = 0;
    // Filled in the children's current order, far then near, because the mapping takes slots[i] as
    // the record of the i-th child.
    for (TIS_RE_DELAY_TREE_NODE* c = root->get_first_child(); c != nullptr; c = c->get_next_sibling())
        slots[i++] = pool.take(c);
    // Matches children to loads, then reorders children and records by load index. Later steps can
    // then walk both lists side by side.
    body->map_load_positions_onto_re_children(root.get(), info, slots);
    // Children now run in load order, each record with its load's index and switch.
    EXPECT_EQ(root->get_first_child()->get_gid(), TIS_RC_NEAR_LOAD);
    EXPECT_EQ(slots[0]->get_load_index(), 0);
    EXPECT_EQ(slots[0]->get_driver_index(), 1);
    EXPECT_EQ(slots[1]->get_load_index(), 1);
    EXPECT_EQ(slots[1]->get_driver_index(), 2);
    // A load that a child of the tree uses is switched on; its gid is what links the two.
    EXPECT_EQ(info->get_load(0)->m_switch_mode, TIS_SWITCH_ON);
    // Counts the loads that were matched to a child, here both.
    EXPECT_EQ(body->get_statistic(TIS_ADVANCED_SPICE_RC_BODY::STAT_ROUTED_ON_RE), 2);
    for (TIS_RE_DELAY_TREE_TRANSIENT_NODE*& slot : slots)
        pool.give_back(slot, &free_list);
    pool.give_back(own, &free_list);
}

TEST_F(RcBody, ChildWithoutALoadIsReportedWhenConnectivityIsStringent)
{
    for (bool stringent : {false, true})
    {
        SCOPED_TRACE(stringent);
        // Set before the body is made, and set again for each pass, so neither pass depends on the
        // one before.
        cfg_set_on("tis_stringent_connectivity_checking", stringent);
        make_body();
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
        // Gid 42 is not among the wire's fanouts, so no load can be matched to this child.
        root->add_child(make_node(manager.get(), 42, TIS_RC_LOAD_TYPE, true));
        TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
        NLSPC_WAVE_POINT_LIST free_list;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(root.get());
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = pool.take(root->get_first_child());
        body->build_loading_info(root.get(), nullptr, own, body->get_loading_info());
        MSG_TEST_CAPTURE capture;
        body->back_annotate_re_children_with_loads(root.get(), body->get_loading_info(), &slot);
        // The child keeps no load index whether or not the option is on. The option decides only
        // if the bad connection is reported.
        EXPECT_FALSE(slot->has_load_index());
        const std::string type = DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE));
        const std::string child_type =
            DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(TIS_RC_LOAD_TYPE));
        EXPECT_EQ(count_lines(advanced_spice_rc_body_debug_lines(), "Bad connection faning out of node gid=0 (type=" + type +
                                                 ") to node gid=42 (type=" + child_type + ")."),
                  stringent ? 1 : 0);
        pool.give_back(slot, &free_list);
        pool.give_back(own, &free_list);
    }
}

TEST_F(RcBody, EquivalentLoadsAreGroupedUpToTheGroupSize)
{
    make_body();
    TIS_ADVANCED_LOADING_INFO info;
    // Just the second load is on. It is not the one that stays as the head of its group, so the
    // test shows whether its state is passed on.
    const TIS_SWITCH_MODE_ENUM modes[5] = {TIS_SWITCH_OFF, TIS_SWITCH_ON, TIS_SWITCH_OFF, TIS_SWITCH_OFF,
                                           TIS_SWITCH_OFF};
    // The five loads share position and switch and differ in gid, mode and index, so nothing but
    // the group size limits the grouping.
    for (int i = 0; i < 5; ++i)
        info.create_and_insert_load(false, 10 + i, 50, 0, static_cast<DEV_ROUTING_SWITCH_ENUM>(100), modes[i], 0.6, i,
                                    -1, -1, -1, false, nullptr, 0, DTM_NODE_NONE, -1.0);
    info.sort_loading();
    info.prepare_for_nlspc_circuit_conversion();
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> node(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
    // With a group size of 2 the gids 10 to 14 become 10 with 11, 12 with 13, and 14 alone. The
    // first load of each group stays and lists the others as equivalent destinations.
    body->group_equivalent_loads(node.get(), &info, 2);
    ASSERT_EQ(info.get_load_vector_size(), 3);
    EXPECT_EQ(info.get_load(0)->m_driver_gid, 10u);
    EXPECT_EQ(info.get_load(0)->m_switch_mode, TIS_SWITCH_ON);  // its partner was on
    ASSERT_NE(info.get_load(0)->m_equivalent_destinations, nullptr);
    EXPECT_EQ(*info.get_load(0)->m_equivalent_destinations, std::vector<unsigned>{11});
    EXPECT_EQ(info.get_load(1)->m_driver_gid, 12u);
    EXPECT_EQ(*info.get_load(1)->m_equivalent_destinations, std::vector<unsigned>{13});
    EXPECT_EQ(info.get_load(2)->m_driver_gid, 14u);
    // The index is given anew after the grouping: the last load had 4 and now has 2, its place in
    // the shorter list.
    EXPECT_EQ(info.get_load(2)->m_load_index, 2);
}

TEST_F(RcBody, WithoutCramDataAssumedParasiticLoadsTurnOffSwitchesToPara)
{
    // In the first two cases two parasitic wires are assumed. Four loads with the first one on
    // lose their first two off switches to PARA. With a single off switch only that one changes,
    // yet the statistic is still 2, since it counts the assumed wires and not the switches
    // changed. With the option off nothing changes.
    struct CASE
    {
        std::vector<TIS_SWITCH_MODE_ENUM> before;
        bool statistical;
        std::vector<TIS_SWITCH_MODE_ENUM> after;
        int counted;
    };
    const TIS_SWITCH_MODE_ENUM ON = TIS_SWITCH_ON, OFF = TIS_SWITCH_OFF, PARA = TIS_SWITCH_PARA;
    const CASE cases[] = {
        {{ON, OFF, OFF, OFF}, true, {ON, PARA, PARA, OFF}, 2},
        {{ON, OFF}, true, {ON, PARA}, 2},
        {{ON, OFF, OFF}, false, {ON, OFF, OFF}, 0},
    };
    for (const CASE& c : cases)
    {
        cfg_set_on("tis_enable_statistical_parasitic_modeling", c.statistical);
        // A new body for each case starts the counter at zero again.
        make_body();
        // The number of wires assumed when no configuration data says which neighbours are in use.
        manager->fake_parasitic_wires = 2;
        TIS_ADVANCED_LOADING_INFO info;
        for (std::size_t i = 0; i < c.before.size(); ++i)
            info.create_and_insert_load(false, 10 + i, 10 * i, 0, static_cast<DEV_ROUTING_SWITCH_ENUM>(100),
                                        c.before[i], 0.6, i, -1, -1, -1, false, nullptr, 0, DTM_NODE_NONE, -1.0);
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> node(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
        body->update_parasitic_wires(node.get(), &info);
        for (std::size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(info.get_load(i)->m_switch_mode, c.after[i]) << i;
        EXPECT_EQ(body->get_statistic(TIS_ADVANCED_SPICE_RC_BODY::STAT_PARA_MISC), c.counted);
    }
}

TEST_F(RcBody, CramBitsGiveTheSwitchMode)
{
    // A switch number of -1 on either side gives mode 4 whatever the bits are. With s1 at 0 the
    // second bit alone decides, between 2 and 1. With both switches present, both bits give 2, the
    // first alone gives 3, and without the first the mode is 1 even if the second is set.
    struct CASE
    {
        int s1, s2;
        bool bit1, bit2;
        int mode;
    };
    const CASE cases[] = {
        {-1, 3, true, true, 4}, {2, -1, true, true, 4}, {0, 3, false, true, 2}, {2, 3, true, true, 2},
        {2, 3, true, false, 3}, {2, 3, false, false, 1}, {2, 3, false, true, 1}, {0, 3, false, false, 1},
    };
    make_body();
    // Counts the cases of mode 1, three in this table, to compare with the body's counter of off
    // loads. The other modes must not raise it.
    int off = 0;
    for (const CASE& c : cases)
    {
        EXPECT_EQ(body->get_switch_mode_based_on_cram_bits(c.s1, c.s2, c.bit1, c.bit2), c.mode)
            << c.s1 << " " << c.s2 << " " << c.bit1 << c.bit2;
        off += c.mode == 1 ? 1 : 0;
    }
    EXPECT_EQ(body->get_statistic(TIS_ADVANCED_SPICE_RC_BODY::STAT_OFF_LOADS), off);
}

// --- Simulation -------------------------------------------------------------------------------------

TEST_F(RcBody, SimulatedNetGivesFartherLoadsLongerDelays)
{
    make_body();
    // Item 9 is the simulation that also gives minimums; the next test uses 8 in its place, which
    // does not.
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 9});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    annotate(root.get());
    const TIS_DELAY_WRAPPER near = stored(root->find_child_with_gid(TIS_RC_NEAR_LOAD));
    const TIS_DELAY_WRAPPER far = stored(root->find_child_with_gid(TIS_RC_FAR_LOAD));
    for (const TIS_DELAY_WRAPPER& d : {near, far})
    {
        // More than a picosecond, so a delay that is merely not zero is not enough.
        EXPECT_GT(d.m_rise_delay, 1e-12f);
        EXPECT_GT(d.m_fall_delay, 1e-12f);
        EXPECT_GT(d.m_min_rise_delay, 0.0f);
        EXPECT_LT(d.m_min_rise_delay, d.m_rise_delay);  // the simulator's minimum run is faster
    }
    // The loads sit on the same wire and differ in position, so the order of the delays shows that
    // each child got the result of its own load.
    EXPECT_GT(far.m_rise_delay, near.m_rise_delay);
    EXPECT_GT(far.m_fall_delay, near.m_fall_delay);
    // Every point back on the free list, every record back in the pool.
    EXPECT_EQ(body->get_transient_node_container()->get_num_free(), 3);
}

TEST_F(RcBody, WithoutMinimumRunsTheMinimumsComeFromTheMaximums)
{
    make_body();
    // A factor other than 1 tells a minimum that was derived from one that was copied.
    body->set_scaling_factor_for_min_routing(0.5f);
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 8});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    annotate(root.get());
    const TIS_DELAY_WRAPPER d = stored(root->find_child_with_gid(TIS_RC_FAR_LOAD));
    EXPECT_GT(d.m_rise_delay, 0.0f);
    // Exact, because the other scale factor is 1 and halving a float loses nothing.
    EXPECT_EQ(d.m_min_rise_delay, 0.5f * d.m_rise_delay);
    EXPECT_EQ(d.m_min_fall_delay, 0.5f * d.m_fall_delay);
}

TEST_F(RcBody, SimulatingWithoutBuildingTheLoadingDoesNotUseAnotherNodesLoading)
{
    // A flow that simulates straight away must give the same delays whatever the context's
    // loading information held before.
    make_body();
    // The item that builds the loading is left out on purpose, so the simulation runs without a
    // preparing step.
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({5, 8});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> clean = net();
    annotate(clean.get());
    const TIS_DELAY_WRAPPER expected = stored(clean->find_child_with_gid(TIS_RC_FAR_LOAD));

    // A new body gives the second run a store of its own, so `expected` cannot be read back by
    // mistake.
    make_body();
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({5, 8});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> other(make_node(manager.get(), TIS_RC_SHORT_WIRE, TIS_RC_WIRE_TYPE));
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(other.get());
    body->build_loading_info(other.get(), nullptr, own, body->get_loading_info());
    // Replaces the resistance by one far from the 0.1 of the test wire, so any use of the leftover
    // loading would show clearly in the delays.
    body->get_loading_info()->set_wire_R(50.0);
    pool.give_back(own, &free_list);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    annotate(root.get());
    const TIS_DELAY_WRAPPER got = stored(root->find_child_with_gid(TIS_RC_FAR_LOAD));
    EXPECT_GT(expected.m_rise_delay, 0.0f);
    // Equal to the last bit, since both runs must simulate the same circuit.
    EXPECT_EQ(got.m_rise_delay, expected.m_rise_delay);
    EXPECT_EQ(got.m_fall_delay, expected.m_fall_delay);
}

TEST_F(RcBody, LeafIsSimulatedAtItsDriversOwnOutput)
{
    make_body();
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> leaf(make_node(manager.get(), TIS_RC_SHORT_WIRE, TIS_RC_WIRE_TYPE));
    TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
    NLSPC_WAVE_POINT_LIST free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(leaf.get());
    // The order is needed: the simulation takes the circuit from the loading and its input from
    // the waveforms, so both must be ready before it.
    body->build_loading_info(leaf.get(), nullptr, own, body->get_loading_info());
    body->reset_waveforms(leaf.get(), own, &free_list, leaf->get_re_type());
    // There are no children, so no slots are passed and the results go to the node's own record.
    // The last argument is true, and the minimums come back marked as simulated.
    body->set_nlspc_delay(leaf.get(), own, nullptr, nullptr, &free_list, body->get_loading_info(), true);
    EXPECT_GT(own->m_max_rise_delay, 0.0f);
    EXPECT_GT(own->m_max_fall_delay, 0.0f);
    EXPECT_TRUE(own->m_is_simulated_min);
    EXPECT_GT(own->m_min_rise_delay, 0.0f);
    // The power value is filled by the same call, although the traversal is not involved.
    EXPECT_GT(own->m_power_value, 0.0f);
    pool.give_back(own, &free_list);
}

TEST_F(RcBody, LeimWithTwoDestinationsIsReportedAndTheFirstIsSimulated)
{
    make_body();
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 4, 11});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
    // The load added last becomes the first child, so the near load is the one that is simulated
    // here.
    TIS_RE_DELAY_TREE_NODE* leim = make_node(manager.get(), 60, 448);
    leim->add_child(make_node(manager.get(), TIS_RC_FAR_LOAD, TIS_RC_LOAD_TYPE, true));
    leim->add_child(make_node(manager.get(), TIS_RC_NEAR_LOAD, TIS_RC_LOAD_TYPE, true));
    root->add_child(leim);
    // The LEIM's own flow gives no delay to the nodes below it, so what is checked at the end is
    // the delay that the wire's flow books to the LEIM.
    manager->flows[448] = tis_test_flow({7});
    MSG_TEST_CAPTURE capture;
    annotate(root.get());
    // The message must appear once and must not stop the run, since the delays are checked after
    // it.
    EXPECT_EQ(count_lines(advanced_spice_rc_body_debug_lines(), "BAD BAD BAD!!!  There is more than 1 children for LEIM which is bad!!!"), 1);
    const TIS_DELAY_WRAPPER d = stored(leim);
    EXPECT_GT(d.m_rise_delay, 0.0f);
    EXPECT_GT(d.m_fall_delay, 0.0f);
    EXPECT_GT(d.m_min_rise_delay, 0.0f);
    EXPECT_LT(d.m_min_rise_delay, d.m_rise_delay);
}

TEST_F(RcBody, SwitchChainsAreSimulatedStageByStage)
{
    // Each switch but the last is simulated driving the one after it. In 120, 121, 0 the stages
    // are 120 into 121 and 121 into the node's own driver, which stays 7. Without the closing 0
    // there is one stage, and 121 is left as the driver. A leading 0 ends the list before a stage
    // runs but still returns true, while an empty chain returns false.
    struct CASE
    {
        const char* name;
        std::vector<int> chain;
        bool result;
        int stages;        // 0: delays unchanged
        int driver_after;  // the loading's driver type afterwards
    };
    const CASE cases[] = {
        {"two stages ending at the driver output", {120, 121, 0}, true, 2, 7},
        {"one stage; the last switch drives", {120, 121}, true, 1, 121},
        {"nothing to simulate", {}, false, 0, 7},
        {"a leading 0 runs no stage", {0, 120, 121}, true, 0, 7},
    };
    double one_stage_rise = 0.0;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        make_body();
        // The manager is shared by the cases, so the chain of the case before has to be cleared.
        manager->switch_chain.clear();
        for (int s : c.chain)
            manager->switch_chain.push_back(static_cast<DEV_ROUTING_SWITCH_ENUM>(s));
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
        TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
        NLSPC_WAVE_POINT_LIST free_list;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(root.get());
        body->reset_waveforms(root.get(), own, &free_list, root->get_re_type());
        // One slot per child, in child order, as the simulation expects them.
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slots[2] = {pool.take(root->get_first_child()),
                                                      pool.take(root->get_first_child()->get_next_sibling())};
        TIS_ADVANCED_LOADING_INFO info;
        // The driver starts as 7, so the value after the call shows whether the chain replaced it.
        info.set_driver_type(static_cast<DEV_ROUTING_SWITCH_ENUM>(7));
        // Set by the call when it returns true; from then on the caller has to take care of the
        // waveforms.
        NLSPC_WAVE_POINT_LIST* new_fall = nullptr;
        NLSPC_WAVE_POINT_LIST* new_rise = nullptr;
        EXPECT_EQ(body->simulate_list_of_switches_as_load(root.get(), own, slots, nullptr, nullptr, &new_fall,
                                                          &new_rise, &free_list, &info, true),
                  c.result);
        EXPECT_EQ(static_cast<int>(info.get_driver_type()), c.driver_after);
        for (TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot : slots)
        {
            if (c.stages == 0)
                EXPECT_EQ(slot->m_max_rise_delay, 0.0f);
            else
                EXPECT_GT(slot->m_max_rise_delay, 0.0f);
            // The stages lie before the wire, so their delay is the same for every child.
            EXPECT_EQ(slot->m_max_rise_delay, slots[0]->m_max_rise_delay);
            // The slots are marked when the call returns true, even if no stage was run.
            EXPECT_EQ(slot->m_is_simulated_min, c.result);
        }
        if (c.stages == 1)
            one_stage_rise = slots[0]->m_max_rise_delay;
        if (c.result)
        {
            ASSERT_NE(new_fall, nullptr);
            // The waveforms hold points only if a stage was simulated. With a leading 0 they exist
            // but are empty.
            EXPECT_EQ(new_fall->is_empty(), c.stages == 0);
            EXPECT_EQ(new_rise->is_empty(), c.stages == 0);
            // The old points go back to the free list before the record takes over the new
            // waveforms. Giving the record back at the end then frees those too.
            own->discard_waveforms(&free_list);
            own->set_waveforms(new_fall, new_rise);
        }
        for (TIS_RE_DELAY_TREE_TRANSIENT_NODE*& slot : slots)
            pool.give_back(slot, &free_list);
        pool.give_back(own, &free_list);
    }
    // Makes sure that the case with one stage was really reached and gave a delay.
    EXPECT_GT(one_stage_rise, 0.0);
}

// --- Table items -------------------------------------------------------------------------------------

class RcTables : public RcBody
{
public:
    // Leaves out the base class's device setup, because each test here first fills a table tree
    // and then calls `setup` with it. The base TearDown still runs.
    void SetUp() override { msg_test_set_debug_level(2); }
    void setup(DTM_TEST_TREE_BUILDER& tree)
    {
        // The device with its tables has to be in place before the body is made.
        tis_test_rc_setup(tree);
        make_body();
    }

    // Runs one item over the net's two children, their slots starting from `start`.
    std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> run(TIS_RE_DELAY_TREE_NODE* root, void (*item)(RcTables&, TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_TRANSIENT_NODE**),
                                                       float start_max, float start_min, bool simulated_min)
    {
        std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots;
        for (TIS_RE_DELAY_TREE_NODE* c = root->get_first_child(); c != nullptr; c = c->get_next_sibling())
        {
            TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = m_pool.take(c);
            // Rise and fall start equal, so a difference afterwards comes from the item under
            // test.
            slot->m_max_rise_delay = slot->m_max_fall_delay = start_max;
            slot->m_min_rise_delay = slot->m_min_fall_delay = start_min;
            slot->m_is_simulated_min = simulated_min;
            slots.push_back(slot);
        }
        // An item that stops with an internal error leaves the records to the pool.
        try
        {
            // The item is a plain function pointer and cannot capture anything, so the fixture is
            // passed in to give it the body and the free list.
            item(*this, root, slots.data());
        }
        catch (...)
        {
            release(slots);
            // Thrown on, so that the assertion for internal errors around the call still sees it.
            throw;
        }
        return slots;
    }
    void release(std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*>& slots)
    {
        // The entries of the vector are null afterwards, so the slots must be checked before they
        // are released.
        for (TIS_RE_DELAY_TREE_TRANSIENT_NODE*& slot : slots)
            m_pool.give_back(slot, &m_free_list);
    }

    // Separate from the pool and free list that make_body gives to the body, so these records do
    // not change the body's counts.
    TIS_RE_DELAY_TREE_TRANSIENT_NODE m_pool;
    NLSPC_WAVE_POINT_LIST m_free_list;
};

TEST_F(RcTables, TableItemsReplaceOrAddAsTheirKindSays)
{
    const int WIRE = TIS_RC_WIRE_TYPE, LOAD = TIS_RC_LOAD_TYPE;
    DTM_TEST_TREE_BUILDER tree;
    // Cell delays of IC index 5, RE-type delays, input-port delays.
    tree.value(5, {61, WIRE, LOAD}, 10).value(5, {60, WIRE, LOAD}, 20);
    // In these keys 61 leads to the rise value and 60 to the fall value, and a 170 in front
    // selects the minimums. The numbers all differ, so a result shows which entry it came from.
    tree.value(5, {170, 61, WIRE, LOAD}, 3).value(5, {170, 60, WIRE, LOAD}, 4);
    tree.value(991, {61, WIRE}, 30).value(991, {60, WIRE}, 40);
    tree.value(991, {170, 61, WIRE}, 5).value(991, {170, 60, WIRE}, 6);
    // The input port has a single value, which therefore appears in the rise and the fall alike.
    tree.value(992, {WIRE, 14177}, 7);
    setup(tree);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();

    // Gives the expected state of a slot after one item, and whether its minimums still count as
    // simulated. That flag matters later, since propagation scales simulated minimums once more.
    struct CASE
    {
        const char* name;
        void (*item)(RcTables&, TIS_RE_DELAY_TREE_NODE*, TIS_RE_DELAY_TREE_TRANSIENT_NODE**);
        bool simulated_min;
        float max_rise, max_fall, min_rise, min_fall;
        bool flag_after;
    };
    const float U = TIS_RC_ILLEGAL_FLOAT;
    // One picosecond in seconds: the tables are filled in picoseconds, the records hold seconds.
    const float S = 1e-12f;
    const CASE cases[] = {
        {"14 adds; minimums stay final", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_table_rise_fall_delay(nullptr, n, s); },
         false, 100 * S + 10 * S, 100 * S + 20 * S, U, U, false},
        {"14 adds to simulated minimums", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_table_rise_fall_delay(nullptr, n, s); },
         true, 110 * S, 120 * S, 10 * S, 20 * S, true},
        {"15 adds both and ends the simulation's minimums", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_table_rise_fall_min_max_delay(nullptr, nullptr, n, s); },
         true, 110 * S, 120 * S, 3 * S, 4 * S, false},
        {"18 adds the type's delay", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_rise_fall_delay(n, s); },
         false, 130 * S, 140 * S, U, U, false},
        {"19 adds all four", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_rise_fall_min_max_delay(n, s); },
         false, 130 * S, 140 * S, 5 * S, 6 * S, false},
        {"20 adds the input port's delay", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_re_input_port_delay(n, s); },
         true, 107 * S, 107 * S, 7 * S, 7 * S, true},
        {"7 clears the maximums", [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->set_no_delay(n, s); },
         false, 0, 0, U, U, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each slot starts with maximums of 100 ps and unset minimums. Item 14 makes 110 and 120
        // of the maximums. When the minimums are simulated it also raises them from the marker to
        // 10 and 20, so an unset one counts as zero and is not added to. Item 15 brings minimums
        // of its own, 3 and 4, and clears the flag.
        std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots = run(root.get(), c.item, 100 * S, U, c.simulated_min);
        for (TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot : slots)
        {
            EXPECT_FLOAT_EQ(slot->m_max_rise_delay, c.max_rise);
            EXPECT_FLOAT_EQ(slot->m_max_fall_delay, c.max_fall);
            EXPECT_FLOAT_EQ(slot->m_min_rise_delay, c.min_rise);
            EXPECT_FLOAT_EQ(slot->m_min_fall_delay, c.min_fall);
            EXPECT_EQ(slot->m_is_simulated_min, c.flag_after);
        }
        release(slots);
    }
}

TEST_F(RcTables, LogicCellOutputDelayReplacesWhatTheSlotHeld)
{
    DTM_TEST_TREE_BUILDER tree;
    // Only one rise and one fall value exist, so both children must get the same result.
    tree.value(12, {11, 13, 61, 61}, 15).value(12, {11, 13, 60, 60}, 25);
    setup(tree);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots =
        run(root.get(), [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_lc_out_delay(n, s); },
            100e-12f, TIS_RC_ILLEGAL_FLOAT, false);
    for (TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot : slots)
    {
        // The slot held 100 ps. A result of 15 and not 115 shows that this item replaces the delay
        // where others add to it.
        EXPECT_FLOAT_EQ(slot->m_max_rise_delay, 15e-12f);
        EXPECT_FLOAT_EQ(slot->m_max_fall_delay, 25e-12f);
    }
    release(slots);
}

TEST_F(RcTables, MissingTypeDelaysStopTheItemsThatNeedThem)
{
    // Left empty on purpose, so that the lookups of both items fail.
    DTM_TEST_TREE_BUILDER tree;
    setup(tree);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    // The plus sign turns each lambda into a function pointer. Without it the two would have
    // different types and could not stand in one list.
    for (auto item : {+[](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_rise_fall_delay(n, s); },
                      +[](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ic_rise_fall_min_max_delay(n, s); }})
    {
        // Stays empty, because `run` releases its records itself before it passes the error on.
        std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots;
        EXPECT_FATAL_INTERNAL_ERROR(slots = run(root.get(), item, 0, TIS_RC_ILLEGAL_FLOAT, false),
                                    "The RC was told to look for an IC delay that does not exist.", "TIS");
    }
}

TEST_F(RcTables, IoClockMultiplexerFanoutAddsPerBufferBeyondTheBase)
{
    struct CASE
    {
        int fanout;
        float expected_rise;  // ps
    };
    // base 2, rise 10 ps per buffer: n - base buffers, none at n = 0.
    const CASE cases[] = {{0, 0}, {2, 0}, {5, 30}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.fanout);
        DTM_TEST_TREE_BUILDER tree;
        // The entry under 669 is the base count of 2. Those under 139 are the delays per buffer,
        // 10 and 20 ps, with minimums of 1 and 2 ps.
        tree.value(669, {8, 77}, 2).value(139, {8, 77, 61}, 10).value(139, {8, 77, 60}, 20);
        tree.value(139, {8, 77, 170, 61}, 1).value(139, {8, 77, 170, 60}, 2);
        setup(tree);
        // Has to match the 77 in the table keys, or the lookup would find nothing.
        manager->ioclkmux_key = 77;
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
        root->set_num_ioclkmux_fanout(c.fanout);
        std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots =
            run(root.get(), [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_ioclkmux_fanout_delay(n, s); },
                0, TIS_RC_ILLEGAL_FLOAT, true);
        // A fanout of 5 gives (5 - 2) x 10 = 30 ps. At 2 nothing is left to add, and at 0 the
        // difference of -2 must not become a negative delay.
        EXPECT_FLOAT_EQ(slots[0]->m_max_rise_delay, c.expected_rise * 1e-12f);
        // The minimum per buffer is a tenth of the maximum, so 5 buffers give 3 ps.
        EXPECT_FLOAT_EQ(slots[0]->m_min_rise_delay, c.expected_rise / 10 * 1e-12f);
        // The slots went in marked as simulated. The minimums now come from a table, so the mark
        // is gone.
        EXPECT_FALSE(slots[0]->m_is_simulated_min);
        release(slots);
        // Every case installs a device with new tables, so everything that refers to the old one
        // is dropped first, in the order TearDown uses.
        body.reset();
        manager.reset();
        tis_test_rc_reset();
    }
}

TEST_F(RcTables, FanoutDependentDelayCountsTheBuffersOfEachOutputPort)
{
    DTM_TEST_TREE_BUILDER tree;
    // The number of buffers that cost nothing; it is the 1 taken off in the sum below.
    tree.value(669, {3}, 1);
    // Neighbouring counts differ by 1 ps, which shows which entry was picked: index 3 holds 13.
    for (int k = 0; k < 4; ++k)
        tree.value(139, {static_cast<int>(DTM_NODE::get_dtm_enum_for_index(k)), 3}, 10 + k);
    setup(tree);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_WIRE, TIS_RC_WIRE_TYPE));
    for (unsigned gid = 10; gid < 15; ++gid)
    {
        TIS_RE_DELAY_TREE_NODE* child = make_node(manager.get(), gid, 46, true);
        // All five children share one output port, so they are counted together, and each gets the
        // delay of the whole group.
        child->set_oterm_type(static_cast<DB_OUTPUT_PORT_TYPE>(8));
        root->add_child(child);
    }
    std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots =
        run(root.get(), [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->set_fanout_dependent_delay_and_waveform(n, s, &t.m_free_list); },
            0, TIS_RC_ILLEGAL_FLOAT, false);
    // Five buffers on port 8: the count is capped at 3, table value 13 ps times (3 - 1).
    for (TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot : slots)
        EXPECT_FLOAT_EQ(slot->m_max_rise_delay, 26e-12f);
    release(slots);

    // One child with a port type that the item does not know is enough to stop it. The message
    // must name that type.
    root->get_first_child()->set_oterm_type(static_cast<DB_OUTPUT_PORT_TYPE>(11));
    EXPECT_FATAL_INTERNAL_ERROR(
        slots = run(root.get(), [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->set_fanout_dependent_delay_and_waveform(n, s, &t.m_free_list); },
                    0, TIS_RC_ILLEGAL_FLOAT, false),
        "Invalid output port type (" + DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_OUTPUT_PORT_TYPE>(11)) +
            ").",
        "TIS");
}

TEST_F(RcTables, ModelBasedMaxPicksByTimingModel)
{
    DTM_TEST_TREE_BUILDER tree;
    setup(tree);
    // With the slow model the second value, 7, is taken over 5. If the second is the marker for no
    // delay, the first is used, so the marker never takes part in the comparison.
    EXPECT_EQ(body->model_based_max(5, 7), 7);
    EXPECT_EQ(body->model_based_max(5, DTM_ILLEGAL_DELAY), 5);
    body.reset();
    // Built by hand because make_body fixes the slow model. None of the objects that make_body
    // attaches are needed for this call.
    body = std::make_unique<TIS_ADVANCED_SPICE_RC_BODY>(static_cast<DEV_FAMILY_ENUM>(14), nullptr, 1, nullptr,
                                                        static_cast<dat_timing_models>(1), false, manager.get());
    // The same two numbers now give 5, so the result depends on the model the body was made with.
    EXPECT_EQ(body->model_based_max(5, 7), 5);
}

TEST_F(RcTables, PrototypingBannerIsPrintedOncePerType)
{
    DTM_TEST_TREE_BUILDER tree;
    setup(tree);
    MSG_TEST_CAPTURE capture;
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    // All runs use the same body and type. Each one still has to set the delay of 1 ns, while the
    // banner must not be repeated.
    for (int i = 0; i < 3; ++i)
    {
        std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots =
            run(root.get(), [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->set_unit_delay_for_prototyping(n, s); },
                0, TIS_RC_ILLEGAL_FLOAT, false);
        EXPECT_FLOAT_EQ(slots[1]->m_max_fall_delay, 1e-9f);
        release(slots);
    }
    EXPECT_EQ(count_lines(advanced_spice_rc_body_debug_lines(), "=== Critical Warning:  This code MUST NOT ==="), 1);
}

TEST_F(RcTables, ChainedDspsGetDelaysByRowDistance)
{
    DTM_TEST_TREE_BUILDER tree;
    // The same entries as for the plain type delays: 30 and 40 ps, with minimums of 5 and 6.
    tree.value(991, {61, TIS_RC_WIRE_TYPE}, 30).value(991, {60, TIS_RC_WIRE_TYPE}, 40);
    tree.value(991, {170, 61, TIS_RC_WIRE_TYPE}, 5).value(991, {170, 60, TIS_RC_WIRE_TYPE}, 6);
    setup(tree);
    // The node sits in row 0 of column 0 (gid 0); the die rows of gids 1 .. 4 are 1 .. 4; the
    // distance is node row minus child row, so only rows below count: use the wire at row 3.
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(make_node(manager.get(), TIS_RC_TAP, TIS_RC_WIRE_TYPE));
    root->set_as_src();
    // The list reads the same in both directions, so putting each child in front does not change
    // the order.
    for (unsigned gid : {1u, 2u, 1u})
    {
        TIS_RE_DELAY_TREE_NODE* child = make_node(manager.get(), gid, 5, true);
        child->set_oterm_type(static_cast<DB_OUTPUT_PORT_TYPE>(800));
        child->set_iterm_type(static_cast<DB_INPUT_PORT_TYPE>(543));
        root->add_child(child);
    }
    // Children in order: gid 1 (dy 3: accepted), gid 2 (dy 2: no delay), gid 1 again (same gid:
    // accepted without a check).
    std::vector<TIS_RE_DELAY_TREE_TRANSIENT_NODE*> slots =
        run(root.get(), [](RcTables& t, TIS_RE_DELAY_TREE_NODE* n, TIS_RE_DELAY_TREE_TRANSIENT_NODE** s) { t.body->add_dsp_to_dsp_rise_fall_min_max_delay(n, s); },
            0, TIS_RC_ILLEGAL_FLOAT, false);
    EXPECT_FLOAT_EQ(slots[0]->m_max_rise_delay, 30e-12f);
    // The refused child is left as it started, with a maximum of 0 and unset minimums. No error is
    // raised, and the children after it are still handled.
    EXPECT_FLOAT_EQ(slots[1]->m_max_rise_delay, 0.0f);
    EXPECT_EQ(slots[1]->m_min_rise_delay, TIS_RC_ILLEGAL_FLOAT);
    // Comes after a refused child and still gets the full delays, so a refusal must not carry over
    // to the next gid.
    EXPECT_FLOAT_EQ(slots[2]->m_max_fall_delay, 40e-12f);
    EXPECT_FLOAT_EQ(slots[2]->m_min_fall_delay, 6e-12f);
    release(slots);
}

TEST_F(RcTables, SecondsToPicosecondsKeepsSinglePrecisionAndMarksWhatIsNoDelay)
{
    // Half a picosecond is rounded away from zero, in both directions.
    EXPECT_EQ(tis_rc_seconds_to_ps(1.5e-12f), 2);
    EXPECT_EQ(tis_rc_seconds_to_ps(-1.5e-12f), -2);
    EXPECT_EQ(tis_rc_seconds_to_ps(1e-9f), 1000);
    // The floating-point marker becomes the integer marker and is not scaled. NaN is treated the
    // same way, so it cannot turn into an arbitrary integer.
    EXPECT_EQ(tis_rc_seconds_to_ps(DTM_ILLEGAL_FLOAT_DELAY), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(tis_rc_seconds_to_ps(std::nanf("")), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(tis_rc_seconds_to_ps(1.0f), DTM_ILLEGAL_DELAY);  // 1e12 ps is beyond 32 bits
}
}  // namespace

// --- Stage observer -------------------------------------------------------------------------------

// Keeps what the body hands over while it is registered.
class STAGES : public TIS_RC_STAGE_OBSERVER
{
public:
    // There is one place for an observer, and the destructor empties it. Keep one object of this
    // class at a time, create it before the annotation and let it live until the results have been
    // read.
    STAGES() { tis_register_rc_stage_observer(this); }
    ~STAGES() override { tis_register_rc_stage_observer(nullptr); }
    void stage_simulated(const TIS_RC_STAGE& stage) override
    {
        // The body can work with several threads, so both callbacks take the lock before they add
        // to a vector.
        const std::lock_guard<std::mutex> lock(mutex);
        // Stored as a copy, so it can be read after the callback has returned.
        stages.push_back(stage);
    }
    void element_annotated(const TIS_RC_ELEMENT& element) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        elements.push_back(element);
    }
    // The sum of the maximum-run delays of the points booked to `gid` on one edge.
    double booked(unsigned gid, bool rise) const
    {
        // One element can collect several stages, as with a chain of switches, and one point can
        // serve several elements, so every match is added. Index 0 is the maximum run. No lock is
        // taken here: call it once the annotation is over.
        double sum = 0.0;
        for (const TIS_RC_STAGE& stage : stages)
            for (const TIS_RC_STAGE::POINT& point : stage.points)
                for (unsigned element : point.elements)
                    if (element == gid && point.rise == rise)
                        sum += point.delay_s[0];
        return sum;
    }
    std::mutex mutex;
    std::vector<TIS_RC_STAGE> stages;
    std::vector<TIS_RC_ELEMENT> elements;
};

TEST_F(RcTables, EveryStoredDelayIsTheScaledSumOfItsStagesAndTableDelays)
{
    const int WIRE = TIS_RC_WIRE_TYPE;
    // `tables` tells whether any element should report a part that does not come from a stage. For
    // the LEIM case it is true although no table item is in the flow, since the extra factor also
    // has to be accounted for outside the stages.
    struct CASE
    {
        const char* name;
        std::vector<int> flow;
        bool leim;                     // the far load behind an LEIM
        std::vector<int> chain;        // the switches simulated as a load
        bool tables;                   // the flow adds table delays
    };
    const CASE cases[] = {
        {"simulation", {1, 2, 5, 9}, false, {}, false},
        {"simulation and table delays", {1, 2, 5, 9, 20, 18}, false, {}, true},
        {"table delays before the simulation", {1, 2, 5, 18, 9}, false, {}, true},
        {"LEIM with a back-bias factor", {1, 2, 4, 11}, true, {}, true},
        {"switches as a load", {5, 22}, false, {120, 121, 0}, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        DTM_TEST_TREE_BUILDER tree;
        tree.value(992, {WIRE, 14177}, 7);  // input-port delay of the wire's loads
        tree.value(991, {61, WIRE}, 30).value(991, {60, WIRE}, 40);
        setup(tree);
        // Differs from 1, so a scale that was left out or applied twice would break the sum below.
        body->set_volt_temp_scale_factor(1.25f);
        // Set in every case, though the LEIM case is the one meant to use it.
        manager->vbb_factor = 1.5f;
        manager->flows[WIRE].clear();
        for (int item : c.flow)
            manager->flows[WIRE].push_back(static_cast<TIS_RC_FLOW_ENUM>(item));
        manager->flows[448] = tis_test_flow({7});
        manager->switch_chain.clear();
        for (int sw : c.chain)
            manager->switch_chain.push_back(static_cast<DEV_ROUTING_SWITCH_ENUM>(sw));
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
        if (c.leim)
        {
            // Replaces the plain net by wire, LEIM and far load, so the delay of the LEIM can be
            // checked as an element of its own.
            root.reset(make_node(manager.get(), TIS_RC_WIRE, WIRE));
            TIS_RE_DELAY_TREE_NODE* leim = make_node(manager.get(), 60, 448);
            leim->add_child(make_node(manager.get(), TIS_RC_FAR_LOAD, TIS_RC_LOAD_TYPE, true));
            root->add_child(leim);
        }
        // Registered after the setup and right before the run, so it holds the stages of this case
        // alone.
        STAGES observed;
        annotate(root.get());
        // Without these two checks a run that reported nothing would pass, since the loop below
        // would have no elements.
        ASSERT_FALSE(observed.stages.empty());
        ASSERT_FALSE(observed.elements.empty());
        bool table_delays = false;
        for (const TIS_RC_ELEMENT& element : observed.elements)
        {
            SCOPED_TRACE("element " + std::to_string(element.gid));
            EXPECT_EQ(element.delay_scale, 1.25);
            // Looks for the reported gid at the root, then among its children and below each of
            // them, so the elements behind the LEIM are found too.
            const TIS_RE_DELAY_TREE_NODE* node = root->get_gid() == element.gid ? root.get() : nullptr;
            for (TIS_RE_DELAY_TREE_NODE* n = root->get_first_child(); n != nullptr && node == nullptr;
                 n = n->get_next_sibling())
                node = n->get_gid() == element.gid ? n : n->find_child_with_gid(element.gid);
            ASSERT_NE(node, nullptr);
            const TIS_DELAY_WRAPPER d = stored(node);
            // Fall at 0 and rise at 1, the order of table_delay_s and of the loop's edge number.
            const double stored_delays[2] = {d.m_fall_delay, d.m_rise_delay};
            for (int edge = 0; edge < 2; ++edge)
            {
                // The stage delays and the table part are added first and scaled together. A
                // stored 1.25 x (20 + 7) = 33.75 ps, for example, needs both parts unscaled in the
                // report. This also holds when the table delay is added before the simulation.
                const double rebuilt = element.delay_scale * (observed.booked(element.gid, edge == 1) +
                                                              element.table_delay_s[edge]);
                // The relative part allows for the store's single precision, and the small fixed
                // part for delays of zero.
                EXPECT_NEAR(stored_delays[edge], rebuilt, 1e-5 * std::fabs(rebuilt) + 1e-18) << "edge " << edge;
                table_delays |= element.table_delay_s[edge] != 0.0;
            }
        }
        // Also fails if a flow without table items reports such a delay.
        EXPECT_EQ(table_delays, c.tables);
        // The next case's device is a new one: nothing may keep the old one.
        body.reset();
        manager.reset();
        tis_test_rc_reset();
    }
}

TEST_F(RcBody, StageCarriesTheSimulatorsElectricalsOfItsSwitches)
{
    tis_test_rc_setup();
    NLSPC_TEST_SWITCH_ELECTRICALS driver;
    // The values are unusual ones and differ from each other, so each field of the stage can be
    // traced to the setting it came from.
    driver.drive_resistance = 777.0;
    driver.output_capacitance = 3e-15;
    // The driver's switch gets settings of its own, and the default set below covers the switches
    // used as loads.
    nlspc_test_set_switch_electricals(TIS_RC_DRIVER_SWITCH, driver);
    NLSPC_TEST_SWITCH_ELECTRICALS load;
    // A capacitance for each switch mode, so the sum for a load shows which mode was used.
    load.input_capacitance_off = 0.25e-15;
    load.input_capacitance_on = 4e-15;
    load.input_capacitance_para = 1.5e-15;
    nlspc_test_set_default_switch_electricals(load);
    // Set before the body runs, like the electricals, so that the simulation already uses it.
    ASSERT_TRUE(nlspc_set_corner_factor(DAT_TIMING_MODEL_SLOW, 1.3));
    make_body();
    manager->flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 9});
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root = net();
    STAGES observed;
    annotate(root.get());
    ASSERT_EQ(observed.stages.size(), 2u);  // one per input edge
    for (const TIS_RC_STAGE& stage : observed.stages)
    {
        EXPECT_EQ(stage.model, DAT_TIMING_MODEL_SLOW);
        EXPECT_EQ(stage.driver_gid, TIS_RC_WIRE);
        EXPECT_EQ(stage.driver_switch, TIS_RC_DRIVER_SWITCH);
        EXPECT_EQ(stage.driver_resistance_ohm, 777.0);
        EXPECT_EQ(stage.driver_capacitance_f, 3e-15);
        EXPECT_EQ(stage.corner_factor, 1.3);
        EXPECT_EQ(stage.min_run_factor, 0.9);
        EXPECT_EQ(stage.wire_length_um, 1000.0);
        // The wire's 0.2 from the loading appears here in farads per micrometre, as 0.2e-15.
        EXPECT_DOUBLE_EQ(stage.wire_capacitance_f_per_um, 0.2e-15);
        EXPECT_EQ(stage.segment_um, 20.0);
        EXPECT_EQ(stage.vdd_v, TIS_RC_VDD);
        // An empty list would let the loop below pass without a check.
        ASSERT_FALSE(stage.loads.empty());
        // A load may stand for several equal switches. Three that are off would give 3 x 0.25e-15
        // = 0.75e-15 F, so the capacitance must follow the mode and be multiplied by their number.
        for (const TIS_RC_STAGE::LOAD& l : stage.loads)
        {
            const double per = l.mode == NLSPC_SWITCH_MODE_ON     ? 4e-15
                               : l.mode == NLSPC_SWITCH_MODE_PARA ? 1.5e-15
                                                                  : 0.25e-15;
            EXPECT_DOUBLE_EQ(l.capacitance_f, per * l.multiplicity) << "mode " << l.mode;
        }
        // Both loads are measured, each at a load of its own, and each point books one child.
        ASSERT_EQ(stage.points.size(), 2u);
        for (const TIS_RC_STAGE::POINT& point : stage.points)
        {
            // The index is checked before it is used to look into the loads.
            ASSERT_GE(point.load_index, 0);
            ASSERT_LT(point.load_index, static_cast<int>(stage.loads.size()));
            // Delays are measured only where the signal goes on, so the load of a point has to be
            // switched on.
            EXPECT_EQ(stage.loads[static_cast<std::size_t>(point.load_index)].mode, NLSPC_SWITCH_MODE_ON);
            ASSERT_EQ(point.elements.size(), 1u);
            EXPECT_TRUE(point.crossed[0] && point.crossed[1]);
            // Index 0 is the maximum run and 1 the minimum run; the minimum run is the faster one.
            EXPECT_GT(point.delay_s[0], point.delay_s[1]);
        }
        ASSERT_GE(stage.input.size(), 2u);
        // The two ends of the input must differ, or the next check could not tell a falling input
        // from a rising one.
        EXPECT_NE(stage.input.front().second, stage.input.back().second);
        // The stage booked to the rise delay is the one from the falling input.
        EXPECT_EQ(stage.points.front().rise, stage.input.back().second < stage.input.front().second);
    }
}
