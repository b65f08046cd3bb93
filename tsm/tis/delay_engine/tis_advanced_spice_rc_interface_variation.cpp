// The statistical local variation run: lowers the stored delays of routing elements on long
// register-to-register paths, with the three parameters of the timing model.

#include <memory>

#include "cfg.h"
#include "dtm.h"
#include "gen.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_spice_rc_interface.h"
#include "qtl.h"
#include "tis_common.h"
#include "tis_dump_file.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_util.h"

namespace
{
// These numbers are cast straight to enumerators, so the compiler cannot tell when the
// enumerations are renumbered; a stale value would read a different parameter without any error.
constexpr DTM_NODE_ENUM VARIATION_NODE = static_cast<DTM_NODE_ENUM>(674);
constexpr DTM_ENUM REDUCTION_BASE = static_cast<DTM_ENUM>(1003);
constexpr DTM_ENUM REDUCTION_SLOPE = static_cast<DTM_ENUM>(1004);
constexpr DTM_ENUM PATH_THRESHOLD = static_cast<DTM_ENUM>(1005);
}  // namespace

// Returns false when the interface or the trees refuse the run. It returns true even if the trees
// do not support variation, in which case no delay is touched. Trees already held by the manager
// are reused; otherwise new ones are built here.
bool TIS_ADVANCED_SPICE_RC_INTERFACE::run_statistical_local_variation(CDB_ATOM_NETLIST* netlist)
{
    if (m_spice_rc->refuses("run_statistical_local_variation"))
        return false;
    TIS_RE_DELAY_TREE_NETLIST* trees = m_tis_manager->get_tis_re_delay_tree_netlist();
    std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> made;
    if (trees == nullptr)
    {
        const bool variation = cfg_is_on("TAPI_STATISTICAL_LOCAL_VARIATION", true);
        made = std::make_unique<TIS_RE_DELAY_TREE_NETLIST>(netlist, m_family_info_manager, variation, nullptr);
        trees = made.get();
    }
    // Trees with refused nets are neither run nor kept for a later run.
    if (refuses_trees(trees))
        return false;
    // release() passes ownership to the manager while trees still points at the same object for
    // the run below. Trees refused above are still held by made and are destroyed on return.
    if (made != nullptr)
        m_tis_manager->set_tis_re_delay_tree_netlist(made.release());
    if (trees->support_statistical_local_variation())
        run_statistical_local_variation(trees, false);
    return true;
}

// Works in two passes: the first computes the delays to the destinations and fills collected, the
// second walks that list and lowers the stored delays. With recover set, the original delays are
// put back first.
void TIS_ADVANCED_SPICE_RC_INTERFACE::run_statistical_local_variation(TIS_RE_DELAY_TREE_NETLIST* netlist,
                                                                      bool recover)
{
    GEN_STOPWATCH stopwatch(false, 7);
    tis_debug_printf("Starting Statistical Local Variation");
    // Both switches are function statics, so they are read on the first call and a later change of
    // the configuration has no effect.
    static const bool shortest_path = cfg_is_on_once("TAPI_STATISTICAL_LOCAL_VARIATION_SHORTEST_PATH", false);
    static const bool tracing = cfg_is_on_once("TAPI_DUMP_STATISTICAL_LOCAL_VARIATION_PROGRESS", false);

    TIS_MANAGER_IMPL* impl = store();
    const DTM_NODE* dtm_root_node = impl->m_dtm_persistent_root_node;
    TIS_ASSERT(dtm_root_node != NULL);
    const double base = dtm_root_node->get_node_float(REDUCTION_BASE, VARIATION_NODE);
    const double slope = dtm_root_node->get_node_float(REDUCTION_SLOPE, VARIATION_NODE);
    const double threshold = dtm_root_node->get_node_float(PATH_THRESHOLD, VARIATION_NODE);
    // A model without the parameters has no variation to apply: the illegal float as a factor
    // would turn every long path's delays negative.
    if (tis_is_illegal_float(base) || tis_is_illegal_float(slope) || tis_is_illegal_float(threshold))
    {
        tis_debug_printf("Statistical Local Variation skipped: the timing model has no variation parameters");
        stopwatch.stop();
        return;
    }

    QTL_ZOFSTREAM trace_file;
    // A trace that cannot be opened takes the lines and drops them.
    std::ostream* trace = nullptr;
    if (tracing)
    {
        tis_open_dump_file(trace_file, "tapi_statistical_local_variation.dump", false);
        trace = &trace_file;
    }
    // This has to come before both passes, so that they start from the recovered delays.
    if (recover)
        netlist->recover_original_re_delay(trace, tracing, impl);
    std::vector<TIS_RE_DELAY_TREE_NODE*> collected;
    netlist->compute_to_destination_delays(trace, tracing, impl, &collected, shortest_path);
    if (tracing)
        *trace << "\n\nStart computing from-source delays" << std::endl;
    // The list is walked from back to front: nodes collected as A, B, C are processed as C, B, A.
    // The parameters are narrowed to float only here, after the check for illegal values.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        (*it)->compute_from_source_delays_and_modify_re_delays(trace, tracing, impl, shortest_path,
                                                               static_cast<float>(base), static_cast<float>(slope),
                                                               static_cast<float>(threshold));
    // Tests the file rather than tracing, because a trace that failed to open has nothing to
    // close.
    if (trace_file.is_open())
        tis_close_dump_file(trace_file);
    tis_debug_printf("Time spent in Statistical Local Variation: %s", stopwatch.lap(7).c_str());
    tis_debug_printf("Finished Statistical Local Variation");
    stopwatch.stop();
}
