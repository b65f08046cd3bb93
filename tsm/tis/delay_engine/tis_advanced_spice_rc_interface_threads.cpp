// The threaded annotation of delay trees: up to the processor budget of workers, each with its
// own simulator state and scratch objects, wait behind a start barrier until every worker has
// registered with the simulator, then take trees one by one (self-scheduling) or in halving
// chunks (factoring).  Each tree's result depends only on the tree and its prepared store
// entries, so the stored delays are the same whichever worker took which tree.
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "gen.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "par.h"
#include "tis_advanced_loading_info.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_common.h"
#include "tis_delay_engine_common.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_re_delay_tree_transient_node.h"

// What ended a pass's workers early: the first exception a worker met (an internal error), kept
// for the caller's thread, and whether there is one, which the other workers read to stop
// taking trees.
struct TIS_RE_PDAT_FAILURE
{
    std::mutex m_mutex;
    std::exception_ptr m_first;
    std::atomic<bool> m_failed{false};

    void keep(std::exception_ptr error)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_first == nullptr)
            m_first = error;
        m_failed.store(true, std::memory_order_release);
    }
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
};

struct TIS_RE_PDAT_THREAD_DATA
{
    TIS_ADVANCED_SPICE_RC_INTERFACE* m_interface;
    TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST* m_netlist;
    CMP_FACADE* m_facade;
    bool m_show_progress;
    THR_MUTEX_OBJ* m_start_mutex;
    THR_EVENT_OBJ m_start_event;
    int* m_start_counter;
    TIS_RE_PDAT_FAILURE* m_failure;
};

struct TIS_RE_PDAT_SET_THREAD_DATA
{
    TIS_ADVANCED_SPICE_RC_INTERFACE* m_interface;
    std::set<TIS_RE_DELAY_TREE_NODE*>* m_set;
    THR_MUTEX_OBJ* m_start_mutex;
    THR_EVENT_OBJ m_start_event;
    int* m_start_counter;
    THR_MUTEX_OBJ m_iterator_mutex;
    std::set<TIS_RE_DELAY_TREE_NODE*>::iterator* m_iterator;
    TIS_RE_PDAT_FAILURE* m_failure;
};

namespace
{
// The scratch objects of one worker, made when it starts and released when it ends.
struct PDAT_WORKER_SCRATCH
{
    NLSPC_CIRCUIT m_circuit;
    NLSPC_WAVE_POINT_LIST m_free_list;
    TIS_RE_DELAY_TREE_TRANSIENT_NODE m_pool;
    TIS_ADVANCED_LOADING_INFO m_loading_info;
};

void register_worker_with_simulator(dat_timing_models model)
{
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(model);
    engine->add_simulator_for_this_thread();
    engine->add_netlist_for_this_thread();
    engine->add_interp_cache_stats_for_this_thread();
}

// The start barrier: lowers the counter under the start mutex; the worker (or the failed
// start) that brings it to 0 opens the barrier, every other worker waits for that.  Returns
// the counter as it was found before this worker's own decrement.
int pass_start_barrier(THR_MUTEX_OBJ mutex, THR_EVENT_OBJ event, int* counter, bool wait)
{
    thr_mutex_lock(mutex);
    const int found = *counter;
    const bool last = --*counter == 0;
    thr_mutex_unlock(mutex);
    if (last)
        thr_event_post(event);
    else if (wait)
        thr_event_wait(event, THR_WAIT_INFINITE);
    return found;
}

// Runs a worker's part: registers it with the simulator, makes its scratch objects, passes the
// start barrier and calls `body(scratch, workers found at the barrier)`.  An exception stays on
// the worker's thread no longer than this: it is kept in `failure` for the caller's thread, and a
// worker that fails before the barrier passes it without waiting, so that the others start.
template <class BODY>
void run_worker(dat_timing_models model, THR_MUTEX_OBJ mutex, THR_EVENT_OBJ event, int* counter,
                TIS_RE_PDAT_FAILURE* failure, BODY body)
{
    bool passed = false;
    try
    {
        register_worker_with_simulator(model);
        PDAT_WORKER_SCRATCH scratch;
        const int found = pass_start_barrier(mutex, event, counter, true);
        passed = true;
        body(scratch, found);
    }
    catch (...)
    {
        if (!passed)
            pass_start_barrier(mutex, event, counter, false);
        failure->keep(std::current_exception());
    }
}

int tis_re_pdat_netlist_worker(void* record)
{
    TIS_RE_PDAT_THREAD_DATA* data = static_cast<TIS_RE_PDAT_THREAD_DATA*>(record);
    data->m_interface->parallel_annotate_re_netlist(record);
    return 0;
}

int tis_re_pdat_set_worker(void* record)
{
    TIS_RE_PDAT_SET_THREAD_DATA* data = static_cast<TIS_RE_PDAT_SET_THREAD_DATA*>(record);
    data->m_interface->parallel_annotate_re_set(record);
    return 0;
}

// Starts `granted` workers; a worker that cannot be started lowers the start counter in its
// place and is not waited for.  Returns the threads started, in creation order.
std::vector<THR_THREAD_ID> start_workers(int granted, THR_THREAD_FUNC entry, void* record, THR_MUTEX_OBJ mutex,
                                         THR_EVENT_OBJ event, int* counter, bool trace)
{
    std::vector<THR_THREAD_ID> threads;
    for (int i = 0; i < granted; ++i)
    {
        const THR_THREAD_ID id = thr_thread_create(entry, record, 0);
        if (trace)
            tis_debug_printf("Spawning worker thread with thread id %d", id);
        if (id == 0)
            pass_start_barrier(mutex, event, counter, false);
        else
            threads.push_back(id);
    }
    return threads;
}
}  // namespace

void TIS_ADVANCED_SPICE_RC_INTERFACE::load_parallel_options()
{
    static const bool enable_re_pdat = cfg_is_on_once("tis_enable_re_pdat", true);
    static const bool dump_loading = cfg_is_on_once("tapi_dump_loading", false);
    static const bool dump_trees = cfg_is_on_once("tis_dump_annotated_dat_delay_trees", false);
    static const int num_processors = cfg_get_int_value_once("tis_num_processors", 0);

    if (m_max_num_threads != 0)
        TIS_INTERNAL_ERROR("m_max_num_threads == 0");
    m_max_num_threads = 1;
    if (!enable_re_pdat)
    {
        tis_debug_printf("RE pDAT disabled: INI set off");
        return;
    }
    if (dump_loading || dump_trees)
    {
        tis_debug_printf("RE pDAT disabled: file dumping INIs");
        return;
    }
    m_max_num_threads = PUT_PROCESSOR_MANAGER::get_max_threads(num_processors == 0 ? 16 : num_processors);
    if (m_max_num_threads <= 1)
    {
        m_max_num_threads = 1;
        tis_debug_printf("RE pDAT disabled: serial operation and/or not enough processors available for more threads");
        return;
    }
    tis_debug_printf("RE pDAT enabled: spawning up to %d worker threads", m_max_num_threads);
    set_concurrent_simulations(true);
}

bool TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_delay_tree_netlist(TIS_RE_DELAY_TREE_NETLIST* trees)
{
    GEN_PROFILER profiler("TIS", "TIS Parallel Annotate Delay Tree", 0x7FFFFEFF, "DAT - Routing");
    TIS_ASSERT(m_max_num_threads > 0);
    PUT_SCOPED_PARALLEL_CLAIM claim(false, m_max_num_threads, PUT_THREAD_POLICY_DEFAULT);
    const int granted = claim.get_num_threads();
    if (granted <= 1)
    {
        claim.stop();
        return false;
    }
    if (trees == nullptr)
        TIS_INTERNAL_ERROR("TIS RE Netlist cannot be NULL");
    if (m_show_progress && m_facade == nullptr)
        TIS_INTERNAL_ERROR("FACADE cannot be null to show progress");

    TIS_RE_PDAT_FAILURE failure;
    TIS_RE_PDAT_THREAD_DATA record{this, nullptr, m_facade, m_show_progress, nullptr, nullptr, nullptr, &failure};
    for (int pass = 0; pass < m_num_pdat_iterations; ++pass)
    {
        TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST view(trees);
        THR_MUTEX_OBJ start_mutex = thr_mutex_create();
        int start_counter = granted;
        record.m_netlist = &view;
        record.m_start_mutex = &start_mutex;
        record.m_start_counter = &start_counter;
        record.m_start_event = thr_event_create();
        const std::vector<THR_THREAD_ID> threads = start_workers(
            granted, tis_re_pdat_netlist_worker, &record, start_mutex, record.m_start_event, &start_counter, false);
        for (THR_THREAD_ID id : threads)
            thr_thread_wait(id);
        thr_event_destroy(record.m_start_event);
        thr_mutex_destroy(start_mutex);
        // A worker's internal error ends the pass on the caller's thread.
        if (failure.failed())
        {
            claim.stop();
            std::rethrow_exception(failure.m_first);
        }
        // No worker could be started: the caller's serial pass annotates the trees.
        if (threads.empty())
        {
            claim.stop();
            return false;
        }
    }
    claim.stop();
    return true;
}

bool TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_delay_tree_set(std::set<TIS_RE_DELAY_TREE_NODE*>* set)
{
    TIS_ASSERT(m_max_num_threads > 0);
    PUT_SCOPED_PARALLEL_CLAIM claim(false, m_max_num_threads, PUT_THREAD_POLICY_DEFAULT);
    const int granted = claim.get_num_threads();
    if (granted <= 1)
    {
        claim.stop();
        return false;
    }
    TIS_ASSERT(set != 0);
    // Workers share one simulator only when concurrent simulations are allowed; an earlier
    // declined netlist pass may have disallowed them.
    set_concurrent_simulations(true);
    THR_MUTEX_OBJ start_mutex = thr_mutex_create();
    int start_counter = granted;
    std::set<TIS_RE_DELAY_TREE_NODE*>::iterator iterator = set->begin();
    TIS_RE_PDAT_FAILURE failure;
    TIS_RE_PDAT_SET_THREAD_DATA record{this,           set, &start_mutex, thr_event_create(), &start_counter,
                                       thr_mutex_create(), &iterator, &failure};
    const std::vector<THR_THREAD_ID> threads = start_workers(granted, tis_re_pdat_set_worker, &record, start_mutex,
                                                             record.m_start_event, &start_counter, true);
    for (THR_THREAD_ID id : threads)
        thr_thread_wait(id);
    claim.stop();
    thr_event_destroy(record.m_start_event);
    thr_mutex_destroy(record.m_iterator_mutex);
    thr_mutex_destroy(start_mutex);
    if (failure.failed())
        std::rethrow_exception(failure.m_first);
    return !threads.empty();
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_re_netlist(void* record)
{
    TIS_RE_PDAT_THREAD_DATA* data = static_cast<TIS_RE_PDAT_THREAD_DATA*>(record);
    if (m_parallel_mode == 1)
        parallel_annotate_re_netlist_by_factoring(data);
    else
        parallel_annotate_re_netlist_by_self_scheduling(data);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_re_set(void* record)
{
    parallel_annotate_re_set_by_self_scheduling(static_cast<TIS_RE_PDAT_SET_THREAD_DATA*>(record));
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::report_progress(int index, int total)
{
    thr_mutex_lock(m_mutex);
    m_facade->report_progress(static_cast<int>(index * 100.0 / total * 0.5 + 50.0));
    thr_mutex_unlock(m_mutex);
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_re_netlist_by_self_scheduling(TIS_RE_PDAT_THREAD_DATA* data)
{
    run_worker(m_timing_model, *data->m_start_mutex, data->m_start_event, data->m_start_counter, data->m_failure,
               [&](PDAT_WORKER_SCRATCH& scratch, int) {
                   TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST* view = data->m_netlist;
                   const int n = view->get_total();
                   while (!data->m_failure->failed())
                   {
                       TIS_RE_DELAY_TREE_NODE* tree = view->get_node_and_incr();
                       if (tree == nullptr)
                           break;
                       annotate_delay_tree(tree, &scratch.m_pool, &scratch.m_free_list, &scratch.m_circuit,
                                           &scratch.m_loading_info);
                       const int c = view->get_index();
                       if (data->m_show_progress && (c % 20 == 0 || c == n - 1))
                           report_progress(c, n);
                       const int q = view->get_progress();
                       if (data->m_show_progress && (c + 1) / (n * 0.25) >= q)
                           view->incr_progress();
                   }
               });
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_re_netlist_by_factoring(TIS_RE_PDAT_THREAD_DATA* data)
{
    run_worker(m_timing_model, *data->m_start_mutex, data->m_start_event, data->m_start_counter, data->m_failure,
               [&](PDAT_WORKER_SCRATCH& scratch, int workers_left) {
                   TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST* view = data->m_netlist;
                   const int n = view->get_total();
                   const int base_share = workers_left > 0 ? n / workers_left : n;
                   // Chunks of ceil(base share / 2^k) in round k: halving, down to 1 (0 for a
                   // share of 0).
                   int chunk = base_share;
                   while (view->get_index() < n && !data->m_failure->failed())
                   {
                       chunk = (chunk + 1) / 2;
                       const int start = view->get_chunk_start_index(chunk);
                       if (chunk == 0)
                       {
                           // Nothing of its own to take: wait for the others to hand out the rest.
                           std::this_thread::yield();
                           continue;
                       }
                       const int end = start + chunk < n ? start + chunk : n;
                       for (int i = start; i < end && !data->m_failure->failed(); ++i)
                       {
                           annotate_delay_tree(view->get_tree(i), &scratch.m_pool, &scratch.m_free_list,
                                               &scratch.m_circuit, &scratch.m_loading_info);
                           if (data->m_show_progress && (i % 20 == 0 || i == n - 1))
                               report_progress(i, n);
                           const int q = view->get_progress();
                           if (data->m_show_progress && (i + 1) / (n * 0.25) >= q)
                           {
                               thr_mutex_lock(m_mutex);
                               tis_debug_printf("Performed %d%% of routing delay calculation for chip %d",
                                                static_cast<int>(q * 0.25 * 100), 0);
                               thr_mutex_unlock(m_mutex);
                               view->incr_progress();
                           }
                       }
                   }
               });
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::parallel_annotate_re_set_by_self_scheduling(TIS_RE_PDAT_SET_THREAD_DATA* data)
{
    run_worker(m_timing_model, *data->m_start_mutex, data->m_start_event, data->m_start_counter, data->m_failure,
               [&](PDAT_WORKER_SCRATCH& scratch, int) {
                   while (!data->m_failure->failed())
                   {
                       thr_mutex_lock(data->m_iterator_mutex);
                       if (*data->m_iterator == data->m_set->end())
                       {
                           thr_mutex_unlock(data->m_iterator_mutex);
                           return;
                       }
                       TIS_RE_DELAY_TREE_NODE* tree = **data->m_iterator;
                       ++*data->m_iterator;
                       thr_mutex_unlock(data->m_iterator_mutex);
                       if (tree == nullptr)
                           TIS_INTERNAL_ERROR("Null child in TIS_RE_DELAY_TREE");
                       annotate_delay_tree(tree, &scratch.m_pool, &scratch.m_free_list, &scratch.m_circuit,
                                           &scratch.m_loading_info);
                   }
               });
}
