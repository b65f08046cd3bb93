// Routing-delay sums of the delay engine's front over stored routing-element delays: the graph
// walk over the routing netlist, the tree walk over the delay trees, the delay-chain adder, and
// a missing delay, which stays missing instead of poisoning the sum.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dtm.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_manager_impl.h"
#include "tis_test_engine.h"

namespace
{
// Each test seeds delays on routing elements in one store, runs a walk of the front, and reads the
// totals back from the same store. The graph walk starts from atom outputs and leaves its sums on
// atom inputs, read by atom id; the tree walk leaves them on destination elements, read by routing
// gid. Both readers return an empty vector when no entry exists, so a test can tell an input that
// was not reached from one whose delay is the missing marker. Comparisons are exact float
// equality, with no tolerance.
const DB_INPUT_PORT_TYPE SUMS_NO_PORT = static_cast<DB_INPUT_PORT_TYPE>(TIS_ENGINE_NO_PORT);
constexpr float SUMS_PS = 1e-12f;
constexpr float SUMS_MISSING = DTM_ILLEGAL_FLOAT_DELAY;

// Exposes the tree walk.
class TIS_SUMS_PROBE : public TIS_ADVANCED_SPICE_RC_INTERFACE
{
public:
    TIS_SUMS_PROBE(TIS_FAMILY_INFO_MANAGER* manager, TIS_MANAGER* store)
        : TIS_ADVANCED_SPICE_RC_INTERFACE(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr,
                                          DAT_TIMING_MODEL_SLOW, store, false, nullptr, false, false, manager)
    {
    }
    void tree_walk(TIS_RE_DELAY_TREE_NETLIST* trees) { propagate_and_sum_re_delays_to_tis_manager(trees); }
};

// Reads the sum at an atom input. The key is the atom's id, the input's literal index and its
// usage, or the no-port value for an input without usage.
std::vector<float> sums_input(TIS_MANAGER& store, const CDB_ATOM_ITERM* term)
{
    const DB_INPUT_PORT_TYPE port = term->has_usage() ? term->get_any_usage_as() : SUMS_NO_PORT;
    std::vector<float> d(4);
    bool found = false;
    store.get_tis_manager_impl()->get_iterm_delay_by_gid(static_cast<unsigned>(term->get_my_node()->get_id()), port,
                                                         0, static_cast<unsigned short>(term->get_literal_index()),
                                                         TIS_BASE_DELAY, &d[0], &d[1], &d[2], &d[3], &found, false);
    // Empty means no entry at all; an entry with a missing delay still comes back as four values,
    // with the marker in the affected places.
    return found ? d : std::vector<float>();
}

// Reads the sum at a tree destination by routing gid; destinations are looked up without a port
// and with index 0.
std::vector<float> sums_dest(TIS_MANAGER& store, unsigned gid)
{
    std::vector<float> d(4);
    bool found = false;
    store.get_tis_manager_impl()->get_iterm_delay_by_gid(gid, SUMS_NO_PORT, 0, 0, TIS_BASE_DELAY, &d[0], &d[1], &d[2],
                                                         &d[3], &found, false);
    return found ? d : std::vector<float>();
}

// Takes picoseconds in the order used throughout: rise, fall, minimum rise, minimum fall.
std::vector<float> sums_ps(float r, float f, float mr, float mf)
{
    return {r * SUMS_PS, f * SUMS_PS, mr * SUMS_PS, mf * SUMS_PS};
}

class EngineSums : public ::testing::Test
{
public:
    void SetUp() override
    {
        tis_test_rc_setup();
        manager = std::make_unique<TIS_TEST_ENGINE_MANAGER>();
        front = std::make_unique<TIS_SUMS_PROBE>(manager.get(), &store);
    }
    void TearDown() override
    {
        // The front goes before the manager it was built on. The store is declared first among the
        // members, so it is destroyed after both.
        front.reset();
        manager.reset();
        tis_test_rc_reset();
    }
    // Stores one element's four values with a modification factor of 1, so they enter the sums
    // unchanged. Adder 0 holds the routing delay and adder 2 the delay-chain part; d must have
    // four entries.
    void set_re(unsigned gid, unsigned adder, const std::vector<float>& d)
    {
        store.get_tis_manager_impl()->set_re_delay_value_and_modification_factor_by_gid(
            gid, SUMS_NO_PORT, 0, 0, static_cast<tis_delay_adder_types>(adder), d[0], d[1], d[2], d[3], 1.0f);
    }

    TIS_MANAGER store{static_cast<MEM_SEGMENT*>(nullptr)};
    std::unique_ptr<TIS_TEST_ENGINE_MANAGER> manager;
    std::unique_ptr<TIS_SUMS_PROBE> front;
};

TEST_F(EngineSums, GraphWalkAddsTheRoutingAndTheChainAdder)
{
    TIS_TEST_ENGINE_NET net;
    set_re(TIS_RC_NEAR_LOAD, 0, sums_ps(10, 20, 5, 6));
    set_re(TIS_RC_FAR_LOAD, 0, sums_ps(30, 40, 7, 8));
    // A chain adder with a rise and no fall adds to rise and minimum rise only.
    set_re(TIS_RC_NEAR_LOAD, 2, {3 * SUMS_PS, SUMS_MISSING, 1 * SUMS_PS, SUMS_MISSING});
    front->propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(net.atoms.get_netlist());
    // The near rise is 10 + 3 ps and its minimum 5 + 1 ps. They are written as sums of scaled
    // values because 13 * SUMS_PS may round differently from the addition made by the walk.
    EXPECT_EQ(sums_input(store, net.near_input), (std::vector<float>{10 * SUMS_PS + 3 * SUMS_PS, 20 * SUMS_PS,
                                                                     5 * SUMS_PS + 1 * SUMS_PS, 6 * SUMS_PS}));
    EXPECT_EQ(sums_input(store, net.far_input), sums_ps(30, 40, 7, 8));
}

TEST_F(EngineSums, MissingDelayStaysMissingBelow)
{
    TIS_TEST_ENGINE_NET net;
    // The far load has no stored delay; the near load lacks its rise only.
    set_re(TIS_RC_NEAR_LOAD, 0, {SUMS_MISSING, 20 * SUMS_PS, 5 * SUMS_PS, 6 * SUMS_PS});
    front->propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(net.atoms.get_netlist());
    // The four values are summed independently: the lost rise does not spoil the 20, 5 and 6 ps
    // beside it.
    EXPECT_EQ(sums_input(store, net.near_input),
              (std::vector<float>{SUMS_MISSING, 20 * SUMS_PS, 5 * SUMS_PS, 6 * SUMS_PS}));
    // An input without any stored delay still gets an entry, filled with markers, rather than
    // staying absent.
    EXPECT_EQ(sums_input(store, net.far_input),
              (std::vector<float>{SUMS_MISSING, SUMS_MISSING, SUMS_MISSING, SUMS_MISSING}));

    // Two missing elements on one path of a tree: still the marker, not minus infinity.
    TIS_RE_DELAY_TREE_NETLIST trees(true);
    // A hand-built path of source, middle and destination; nothing is stored for any of the three,
    // so the walk meets a missing delay more than once on the way down.
    auto* root = new TIS_FPGA_RE_DELAY_TREE_NODE(TIS_RC_WIRE, static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE),
                                                 manager.get(), nullptr);
    root->set_as_src();
    auto* middle = new TIS_FPGA_RE_DELAY_TREE_NODE(TIS_RC_SHORT_WIRE, static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE),
                                                   manager.get(), nullptr);
    auto* end = new TIS_FPGA_RE_DELAY_TREE_NODE(TIS_RC_TAP, static_cast<CDB_RE_TYPE>(TIS_RC_LOAD_TYPE), manager.get(),
                                                nullptr);
    end->set_as_dest();
    middle->add_child(end);
    root->add_child(middle);
    trees.add_tree(root);
    front->tree_walk(&trees);
    EXPECT_EQ(sums_dest(store, TIS_RC_TAP), (std::vector<float>{SUMS_MISSING, SUMS_MISSING, SUMS_MISSING, SUMS_MISSING}));
}

TEST_F(EngineSums, TreeWalkEqualsGraphWalk)
{
    TIS_TEST_ENGINE_NET net;
    set_re(TIS_RC_NEAR_LOAD, 0, sums_ps(10, 20, 5, 6));
    set_re(TIS_RC_FAR_LOAD, 0, sums_ps(30, 40, 7, 8));
    // Only the far load has a chain adder, so the comparison covers a path with one and a path
    // without.
    set_re(TIS_RC_FAR_LOAD, 2, sums_ps(2, 4, 1, 3));
    front->propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(net.atoms.get_netlist());
    auto trees = tis_test_engine_trees(manager.get(), 1);
    front->tree_walk(trees.get());
    EXPECT_EQ(sums_dest(store, TIS_RC_NEAR_LOAD), sums_input(store, net.near_input));
    EXPECT_EQ(sums_dest(store, TIS_RC_FAR_LOAD), sums_input(store, net.far_input));
    // Fixed numbers for the far load: 30 + 2, 40 + 4, 7 + 1 and 8 + 3 ps. Without them, two walks
    // making the same mistake would still agree.
    EXPECT_EQ(sums_dest(store, TIS_RC_FAR_LOAD), sums_ps(32, 44, 8, 11));
}

TEST_F(EngineSums, OutputsWithoutRoutingAreSkipped)
{
    TIS_TEST_ENGINE_NET net;
    set_re(TIS_RC_NEAR_LOAD, 0, sums_ps(10, 20, 5, 6));
    // A new output on the sink atom that is given no routing element.
    CDB_ATOM_OTERM* unrouted = CDB_TEST_NETLIST_BUILDER::add_oterm(net.sink, static_cast<DB_OUTPUT_PORT_TYPE>(9));
    std::vector<CDB_ATOM_OTERM*> only_unrouted{unrouted};
    front->propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(only_unrouted);
    // The near load has a stored delay, yet its input has no entry, because the driver's output
    // was not in the list.
    EXPECT_TRUE(sums_input(store, net.near_input).empty());
    // The unrouted output comes first, so the walk has to pass over it and go on to the driver
    // instead of ending there.
    std::vector<CDB_ATOM_OTERM*> both{unrouted, net.driver->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(3))};
    front->propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(both);
    EXPECT_EQ(sums_input(store, net.near_input), sums_ps(10, 20, 5, 6));
}

}  // namespace
