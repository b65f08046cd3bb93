/*
 * Fills a timing store step by step: the operating conditions, a node with its util, the records
 * keyed by gid, then the test die and last the parasitic data. The caller gets back a pointer into
 * what the store now holds.
 */
#include "tis_test_store.h"

#include "tis_advanced_parasitic_data.h"
#include "tis_test_die.h"
#include "tis_util.h"

TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* tis_test_fill_store(TIS_MANAGER* manager, DEV_TIMING_MODEL_ENUM corner)
{
    manager->set_timing_corner(corner);
    manager->set_voltage(1100);
    manager->set_temperature(85);
    DTM_NODE* node = new DTM_NODE(DTM_MT_LCELL_COMB);
    auto* util = new TIS_UTIL_WITH_IO_TYPE(node, 0, manager->get_tis_manager_impl(), 77);
    util->set_io_type(static_cast<DTM_NODE_ENUM>(61));
    manager->add_dtm_node(node, 42, util);
    manager->set_device(new TIS_DEVICE());
    delete util;
    manager->set_re_delay_value_by_gid(0x80000005u, static_cast<DB_INPUT_PORT_TYPE>(3), 1, 2,
                                       static_cast<tis_delay_adder_types>(4), 1e-9f, 2e-9f, 3e-10f, 4e-10f);
    manager->set_iterm_delay_by_gid(12, static_cast<DB_INPUT_PORT_TYPE>(7), 0, 0, static_cast<tis_delay_adder_types>(0),
                                    100, 200, 50, 60);
    manager->set_input_transition_time_by_gid(13, static_cast<DB_INPUT_PORT_TYPE>(1), 2, 3, 1e-10f, 2e-10f, 3e-10f,
                                              4e-10f);
    manager->set_power_info_by_gid(14, 5, 1, 0, 0.5, 0.25, 0.125);
    manager->get_tis_manager_impl()->set_uncertainty_by_gid(15, static_cast<DB_OUTPUT_PORT_TYPE>(2), 0, 0,
                                                           static_cast<tis_delay_adder_types>(1), 1, 2, 3, 4);
    // A bit set takes its sizes from the current device's die, so the die has to be in place
    // before a set is made.
    tis_test_build_die();
    auto* set = new TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(true, true, true);
    set->special_set_sram_bit(0, 2, 1, 3);
    auto* data = new TIS_ADVANCED_PARASITIC_DATA();
    // From here the holder owns the set and deletes it with itself or when another set replaces
    // it; callers must not delete the returned pointer.
    data->set_general_interconnect_enabled_bit_set(set);
    manager->set_tis_advanced_parasitic_data(data);
    return set;
}
