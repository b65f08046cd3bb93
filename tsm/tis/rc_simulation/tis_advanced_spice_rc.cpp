/*
 * Guards the entry points of the routing delay simulation and forwards them to a shared body
 * object that does the work. An operation first checks that a family information manager exists;
 * without one it posts a refusal message and returns nothing or a neutral value such as null or
 * -1. Operations that read the timing-model tree are also refused once that tree has been
 * released. Before a tree can be annotated, the body needs a manager and scale factors, from
 * either set_body_info or set_fdi_body_info.
 */
#include "tis_advanced_spice_rc_export.h"

#include "cfg.h"
#include "nlspc.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_re_delay_tree.h"

namespace
{
bool return_min_delay()
{
    // A static local is filled on the first call and kept for the life of the process, so later
    // changes to the setting are not seen.
    static const bool value = cfg_is_on_once("tis_fdi_return_min_delay", true);
    return value;
}

// The operations that read the routing physics, and so the timing-model tree the family
// information manager read at its making, are refused as well once that tree is gone.
bool refuses_reading(const TIS_ADVANCED_SPICE_RC* rc, const char* operation)
{
    // The order matters: refuses() answers true when there is no information manager, so the
    // short-circuit keeps the second test from dereferencing a null pointer.
    return rc->refuses(operation) || rc->get_info_manager()->refuses_released_tree(rc->get_body()->get_tis_manager());
}
}  // namespace

// On true the message naming the operation has already been posted, and the caller has only to
// return.
bool TIS_ADVANCED_SPICE_RC::refuses(const char* operation) const
{
    if (m_info_manager != nullptr)
        return false;
    tis_post_msg(tis_create_rc_simulation_refused_msg(operation));
    return true;
}

TIS_ADVANCED_SPICE_RC::TIS_ADVANCED_SPICE_RC(DEV_FAMILY_ENUM family, int thread_count, CDB_CHIP_DB_ENTRY* chip,
                                             TIS_ADVANCED_PARASITIC_DATA* parasitic_data, dat_timing_models model,
                                             bool postfit, TIS_FAMILY_INFO_MANAGER* info_manager)
    : m_dump_annotated_trees(false), m_body(nullptr), m_info_manager(nullptr)
{
    // Called for its side effect: the setting is read at construction and not at some later
    // set_fdi_body_info.
    return_min_delay();
    m_body = std::make_shared<TIS_ADVANCED_SPICE_RC_BODY>(family, parasitic_data, thread_count, chip, model, postfit,
                                                          info_manager);
    // Taken from the body and not from the argument, because the body may have made its own
    // manager or be left with none; a null here is what makes refuses() answer true.
    m_info_manager = m_body->get_info_manager();
    m_dump_annotated_trees = cfg_is_on("tis_dump_annotated_dat_delay_trees", false);
}

TIS_ADVANCED_SPICE_RC::~TIS_ADVANCED_SPICE_RC()
{
    m_body.reset();
}

void TIS_ADVANCED_SPICE_RC::annotate_delay_tree(TIS_RE_DELAY_TREE_NODE* node, TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool,
                                                NLSPC_WAVE_POINT_LIST* free_list, NLSPC_CIRCUIT* circuit,
                                                TIS_ADVANCED_LOADING_INFO* loading_info)
{
    if (refuses_reading(this, "annotate_delay_tree"))
        return;
    TIS_ASSERT(m_body != 0);
    TIS_ASSERT(pool != 0);
    TIS_RE_DELAY_TREE_TRANSIENT_NODE* record = pool->take(node);
    // The walk gives the record back; one that stops with an internal error before it took the
    // record over leaves it to this scope (without a free list to give it back to, it goes).
    struct RECORD_RETURN
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* pool;
        // A reference, so that the destructor sees what the walk left in the pointer and not an
        // old copy of it.
        TIS_RE_DELAY_TREE_TRANSIENT_NODE*& record;
        NLSPC_WAVE_POINT_LIST* free_list;
        ~RECORD_RETURN()
        {
            if (free_list != nullptr)
                pool->give_back(record, free_list);
            else
                delete record;
        }
    } const returned{pool, record, free_list};
    // The null parent and root mark this node as the top of the tree, and the null map sends the
    // delays to the manager's own store.
    m_body->annotate_delay_tree(node, nullptr, record, pool, free_list, circuit, loading_info, nullptr, nullptr);
    if (m_dump_annotated_trees)
        node->append_to_file("annotated_delay_tree_from_dat.dump");
}

void TIS_ADVANCED_SPICE_RC::annotate_vpr_delay_tree(s_tim_delay_tree_node* vpr_root)
{
    if (refuses_reading(this, "annotate_vpr_delay_tree"))
        return;
    TIS_ASSERT(m_body != 0);
    m_body->annotate_vpr_delay_tree(vpr_root);
}

void TIS_ADVANCED_SPICE_RC::set_load_dumping_info(bool dump, std::ostream* stream)
{
    if (refuses("set_load_dumping_info"))
        return;
    TIS_ASSERT(m_body != 0);
    m_body->set_load_dumping_info(dump, stream);
}

int TIS_ADVANCED_SPICE_RC::get_index_for_gap_delay(CDB_RE_TYPE, unsigned, CDB_RE_TYPE, unsigned)
{
    if (refuses("get_index_for_gap_delay"))
        return -1;
    TIS_INTERNAL_ERROR("This method is only available for Wolmerk");
}

DTM_ENUM TIS_ADVANCED_SPICE_RC::get_dtm_enum_for_index(int)
{
    if (refuses("get_dtm_enum_for_index"))
        return DTM_NONE;
    TIS_INTERNAL_ERROR("This method is only available for Wolmerk");
}

NLSPC_WAVE_POINT_LIST* TIS_ADVANCED_SPICE_RC::get_waveform_free_list()
{
    if (refuses("get_waveform_free_list"))
        return nullptr;
    TIS_ASSERT(m_body != 0);
    return m_body->get_waveform_free_list();
}

void TIS_ADVANCED_SPICE_RC::unload_nlspc_engine()
{
    if (refuses("unload_nlspc_engine"))
        return;
    TIS_ASSERT(m_body != 0);
    m_body->free_nlspc(true);
    // Tells the body's destructor that the engine is already gone, so it does not free it again.
    m_body->mark_nlspc_unloaded();
}

void TIS_ADVANCED_SPICE_RC::set_body_info(TIS_MANAGER_IMPL* manager, float min_routing, float min_clock_routing,
                                          float volt_temp, bool store_power)
{
    if (refuses("set_body_info"))
        return;
    TIS_ASSERT(m_body != 0);
    // The manager stays the caller's; one the body had adopted before is deleted by this call.
    m_body->set_tis_manager(manager);
    m_body->set_scaling_factor_for_min_routing(min_routing);
    m_body->set_scaling_factor_for_min_clock_routing(min_clock_routing);
    m_body->set_volt_temp_scale_factor(volt_temp);
    m_body->set_store_power_info(store_power);
}

void TIS_ADVANCED_SPICE_RC::set_fdi_body_info()
{
    if (refuses("set_fdi_body_info"))
        return;
    TIS_ASSERT(m_body != 0);
    // The body owns this manager, and a repeated call deletes the former one, so pointers to it
    // must not be kept across calls.
    m_body->adopt_tis_manager(new TIS_MANAGER_IMPL(0));
    // The scratch objects are the body's for its life; a second call keeps them.
    if (m_body->get_waveform_free_list() == nullptr)
        m_body->set_waveform_free_list(new NLSPC_WAVE_POINT_LIST());
    if (m_body->get_loading_info() == nullptr)
        m_body->set_loding_info(new TIS_ADVANCED_LOADING_INFO());
    if (m_body->get_transient_node_container() == nullptr)
        m_body->set_transient_node_container(new TIS_RE_DELAY_TREE_TRANSIENT_NODE());
    // With the setting off, a factor of 1.0 makes a minimum delay derived from the maximum equal
    // to that maximum.
    if (return_min_delay())
        m_body->retrieve_min_scaling_factor();
    else
    {
        m_body->set_scaling_factor_for_min_routing(1.0f);
        m_body->set_scaling_factor_for_min_clock_routing(1.0f);
    }
    m_body->set_volt_temp_scale_factor(1.0f);
}

void TIS_ADVANCED_SPICE_RC::clear_fdi_body_info()
{
    if (refuses("clear_fdi_body_info"))
        return;
    TIS_ASSERT(m_body != 0);
    // The scratch objects and scale factors stay, but no tree can be annotated until a manager is
    // set again.
    m_body->clear_tis_manager();
}

double TIS_ADVANCED_SPICE_RC::get_c2p_p2c_delay(unsigned gid_a, unsigned gid_b)
{
    if (refuses_reading(this, "get_c2p_p2c_delay"))
        return -1.0;
    TIS_ASSERT(m_info_manager != 0);
    return m_info_manager->get_ip_to_ip_delay(gid_a, gid_b);
}
