// Test interface: injected failures, the live-node count and the tree builder.
#include "dtm_test.h"

#include "pewthorn_internal.h"

#include <atomic>

namespace
{
constexpr int k_failure_kinds = 4;
// Per operation: -1 no failure pending, else the number of calls still to succeed first.
std::atomic<int> s_pending[k_failure_kinds] = {-1, -1, -1, -1};
std::atomic<int> s_live_nodes{0};
}  // namespace

bool dtm_take_failure(int what)
{
    std::atomic<int>& pending = s_pending[what];
    int n = pending.load(std::memory_order_relaxed);
    while (n >= 0)
    {
        if (pending.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
        {
            return n == 0;
        }
    }
    return false;
}

void dtm_count_node(int delta)
{
    s_live_nodes.fetch_add(delta, std::memory_order_relaxed);
}

void dtm_test_fail_next(DTM_TEST_FAILURE what, int skip)
{
    const int kind = static_cast<int>(what);
    DTM_ASSERT(kind >= 0 && kind < k_failure_kinds);
    DTM_ASSERT(skip >= 0);
    s_pending[kind].store(skip, std::memory_order_relaxed);
}

void dtm_test_clear_failures()
{
    for (std::atomic<int>& pending : s_pending)
    {
        pending.store(-1, std::memory_order_relaxed);
    }
}

int dtm_test_live_node_count()
{
    return s_live_nodes.load(std::memory_order_relaxed);
}
