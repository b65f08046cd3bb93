// Maintained by hand, one line per enumeration of the master list ../dstr_qtl_enums_auto.h.
// One line per translated enumeration: DSTR_QTL_ENUM(type, lower-case name,
// count, has user strings).
#define DSTR_QTL_ENUMS(DSTR_QTL_ENUM) \
    DSTR_QTL_ENUM(CDB_MGR_PROGRAMMING_MODE_ENUM, cdb_mgr_programming_mode_enum, CDB_MGR_PROGRAMMING_MODE_MAX, true) \
    DSTR_QTL_ENUM(DEV_BF_HARDCELL_PORT_TYPE_ENUM, dev_bf_hardcell_port_type_enum, DEV_BF_HARDCELL_PORT_TYPE_MAX, false) \
    DSTR_QTL_ENUM(DEV_BF_PORT_BOOL_DATA_ENUM, dev_bf_port_bool_data_enum, DEV_BF_PORT_BOOL_DATA_MAX, false) \
    DSTR_QTL_ENUM(DEV_BF_RECORD_ENUM, dev_bf_record_enum, DEV_BF_RECORD_MAX, false) \
    DSTR_QTL_ENUM(DEV_BOARD_MODEL_TYPE_ENUM, dev_board_model_type_enum, DEV_BOARD_MODEL_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DEV_BOARD_THERMAL_TYPE_ENUM, dev_board_thermal_type_enum, DEV_BOARD_THERMAL_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DEV_CARRY_CHAIN_TYPE_ENUM, dev_carry_chain_type_enum, DEV_CARRY_CHAIN_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DEV_DATA_STATUS_ENUM, dev_data_status_enum, DEV_DATA_STATUS_MAX, false) \
    DSTR_QTL_ENUM(DEV_DRG_RESOURCE_ENUM, dev_drg_resource_enum, DEV_DRG_RESOURCE_MAX, true) \
    DSTR_QTL_ENUM(DEV_DSP_MODE_ENUM, dev_dsp_mode_enum, DEV_DSP_MODE_MAX, true) \
    DSTR_QTL_ENUM(DEV_HLE_PORT_ENUM, dev_hle_port_enum, DEV_HLE_PORT_MAX, false) \
    DSTR_QTL_ENUM(DEV_HMI_FUNCTION_ENUM, dev_hmi_function_enum, DEV_HMI_FUNCTION_MAX, false) \
    DSTR_QTL_ENUM(DEV_HMI_PROTOCOL_ENUM, dev_hmi_protocol_enum, DEV_HMI_PROTOCOL_MAX, true) \
    DSTR_QTL_ENUM(DEV_IO_CLAMPING_DIODE_USAGE_ENUM, dev_io_clamping_diode_usage_enum, DEV_IO_CLAMPING_DIODE_USAGE_MAX, false) \
    DSTR_QTL_ENUM(DEV_IO_CONFIG_OPTION_ENUM, dev_io_config_option_enum, DEV_IO_CONFIG_OPTION_MAX, false) \
    DSTR_QTL_ENUM(DEV_IO_RULE_AREA_ENUM, dev_io_rule_area_enum, DEV_IO_RULE_AREA_MAX, true) \
    DSTR_QTL_ENUM(DEV_IO_RULE_CATEGORY_ENUM, dev_io_rule_category_enum, DEV_IO_RULE_CATEGORY_MAX, true) \
    DSTR_QTL_ENUM(DEV_IO_RULE_ENUM, dev_io_rule_enum, DEV_IO_RULE_MAX, false) \
    DSTR_QTL_ENUM(DEV_IO_RULE_SEVERITY_ENUM, dev_io_rule_severity_enum, DEV_IO_RULE_SEVERITY_MAX, true) \
    DSTR_QTL_ENUM(DEV_IO_RULE_STATUS_ENUM, dev_io_rule_status_enum, DEV_IO_RULE_STATUS_MAX, true) \
    DSTR_QTL_ENUM(DEV_JTAG_BST_BEHAVIOUR_ENUM, dev_jtag_bst_behaviour_enum, DEV_JTAG_BST_BEHAVIOUR_MAX, true) \
    DSTR_QTL_ENUM(DEV_PASS_TREE_ENUM, dev_pass_tree_enum, DEV_PASS_TREE_MAX, false) \
    DSTR_QTL_ENUM(DEV_POWER_TYPE_NAME_ENUM, dev_power_type_name_enum, DEV_POWER_TYPE_NAME_MAX, true) \
    DSTR_QTL_ENUM(DEV_REGISTER_MODE_ENUM, dev_register_mode_enum, DEV_REGISTER_MODE_MAX, true) \
    DSTR_QTL_ENUM(DEV_REQUIREMENT_ENUM, dev_requirement_enum, DEV_REQUIREMENT_MAX, false) \
    DSTR_QTL_ENUM(DEV_RESOURCE_ENUM, dev_resource_enum, DEV_RESOURCE_MAX, true) \
    DSTR_QTL_ENUM(DEV_ROUTING_SWITCH_ENUM, dev_routing_switch_enum, DEV_ROUTING_SWITCH_END, true) \
    DSTR_QTL_ENUM(DEV_SLEW_RATE_ENUM, dev_slew_rate_enum, DEV_SLEW_RATE_MAX, false) \
    DSTR_QTL_ENUM(DEV_TIER_ENUM, dev_tier_enum, DEV_TIER_MAX, true) \
    DSTR_QTL_ENUM(DEV_TRANSCEIVER_TYPE_ENUM, dev_transceiver_type_enum, DEV_TRANSCEIVER_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DEV_TR_TYPE_ENUM, dev_tr_type_enum, DEV_TR_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DEV_UFM_PARTITION_TYPE_ENUM, dev_ufm_partition_type_enum, DEV_UFM_PARTITION_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DEV_UNUSED_PAD_CONFIG_ENUM, dev_unused_pad_config_enum, DEV_UNUSED_PAD_CONFIG_MAX, false) \
    DSTR_QTL_ENUM(DEV_VOLTAGE_OPTION_ENUM, dev_voltage_option_enum, DEV_VOLTAGE_OPTION_MAX, true) \
    DSTR_QTL_ENUM(DEV_VOLTAGE_OPTION_TYPE_ENUM, dev_voltage_option_type_enum, DEV_VOLTAGE_OPTION_TYPE_MAX, true) \
    DSTR_QTL_ENUM(DPOW_LE_BLOCK_ENUM, dpow_le_block_enum, DPOW_LE_BLOCK_MAX, false) \
    DSTR_QTL_ENUM(DPOW_LE_MODE_ENUM, dpow_le_mode_enum, DPOW_LE_MODE_MAX, false) \
    DSTR_QTL_ENUM(DPOW_LE_PORT_ENUM, dpow_le_port_enum, DPOW_LE_PORT_MAX, false) \
    DSTR_QTL_ENUM(DTM_DMF_DATA_TYPE_ENUM, dtm_dmf_data_type_enum, DTM_DMF_DATA_TYPE_MAX, false) \
    DSTR_QTL_ENUM(DYGR_BLOCK_MODE_ENUM, dygr_block_mode_enum, DYGR_BLOCK_MODE_MAX, true) \
    DSTR_QTL_ENUM(DYGR_RC_TEMPERATURE_VALUE_ENUM, dygr_rc_temperature_value_enum, DYGR_RC_TEMPERATURE_VALUE_MAX, true) \
    DSTR_QTL_ENUM(GEN_SIDE_ENUM, gen_side_enum, GEN_SIDE_MAX, true) \
    DSTR_QTL_ENUM(GEN_TYPE_ENUM, gen_type_enum, GEN_TYPE_MAX, true)
