// Opaque declarations of the device-database enumerations, for headers that only name them
// (parameters, return types, members).  Code that uses an enumerator or a translation
// function includes dstr_enums.h, which includes this header first: a declaration here that
// disagrees with its enumeration does not compile.
#pragma once

// The forty older enumerations (dstr_translator_enums_auto.h).
enum DEV_ACE_TEMPLATE_ENUM : int;
// The fixed underlying type makes each enumeration here a complete type of known size, so it can
// be passed by value or stored as a member before its enumerators are seen. The full definition
// has to repeat the same type.
enum DEV_CURRENT_STRENGTH_ENUM : int;
enum DEV_DEVICE_ENUM : int;
enum DEV_DEVICE_TRAIT_ENUM : int;
enum DEV_DIRECTION_ENUM : int;
enum DEV_EDGE_ENUM : int;
enum DEV_ELEMENT_CATEGORY_ENUM : int;
enum DEV_ELEMENT_ENUM : int;
enum DEV_ELEMENT_PORT_ENUM : int;
enum DEV_FAMILY_ENUM : int;
enum DEV_FAMILY_TRAIT_ENUM : int;
enum DEV_FAMILY_VARIANT_ENUM : int;
enum DEV_GRADE_REVISION_ENUM : int;
enum DEV_IO_STANDARD_ENUM : int;
enum DEV_LOCATION_ENUM : int;
enum DEV_MEMIP_SPEED_ENUM : int;
enum DEV_MIGRATION_ENUM : int;
enum DEV_MKTG_CORE_SPEED_ENUM : int;
enum DEV_OCT_IMPEDANCE_MATCHING_ENUM : int;
enum DEV_OPERATING_CONDITIONS_ENUM : int;
enum DEV_ORIENTATION_ENUM : int;
enum DEV_OUTPUT_DUTY_CYCLE_ENUM : int;
enum DEV_PART_TRAIT_ENUM : int;
enum DEV_PDN_MODEL_STATUS_ENUM : int;
enum DEV_PHYS_IMPL_ENUM : int;
enum DEV_PIN_MIGRATION_STATUS_ENUM : int;
enum DEV_PKG_ENUM : int;
enum DEV_POWER_MODEL_ENUM : int;
enum DEV_POWER_MODEL_STATUS_ENUM : int;
enum DEV_ROHS_GRADE_ENUM : int;
enum DEV_ROTATION_ENUM : int;
enum DEV_ROUTE_TYPE_ENUM : int;
enum DEV_SIP_TILE_ENUM : int;
enum DEV_SPEED_ENUM : int;
enum DEV_SW_EDITION_ENUM : int;
enum DEV_TEMPERATURE_ENUM : int;
enum DEV_TIMING_MODEL_ENUM : int;
enum DEV_VOLTAGE_ENUM : int;
enum DEV_VOLTAGE_SOURCE_ENUM : int;

// The enumerations with a translator object each (dstr_qtl_enums_auto.h).
enum CDB_MGR_PROGRAMMING_MODE_ENUM : int;
enum DEV_BF_HARDCELL_PORT_TYPE_ENUM : int;
enum DEV_BF_PORT_BOOL_DATA_ENUM : int;
enum DEV_BF_RECORD_ENUM : int;
enum DEV_BOARD_MODEL_TYPE_ENUM : int;
enum DEV_BOARD_THERMAL_TYPE_ENUM : int;
enum DEV_CARRY_CHAIN_TYPE_ENUM : int;
enum DEV_DATA_STATUS_ENUM : int;
enum DEV_DRG_RESOURCE_ENUM : int;
enum DEV_DSP_MODE_ENUM : int;
enum DEV_HLE_PORT_ENUM : int;
enum DEV_HMI_FUNCTION_ENUM : int;
enum DEV_HMI_PROTOCOL_ENUM : int;
enum DEV_IO_CLAMPING_DIODE_USAGE_ENUM : int;
enum DEV_IO_CONFIG_OPTION_ENUM : int;
enum DEV_IO_RULE_AREA_ENUM : int;
enum DEV_IO_RULE_CATEGORY_ENUM : int;
enum DEV_IO_RULE_ENUM : int;
enum DEV_IO_RULE_SEVERITY_ENUM : int;
enum DEV_IO_RULE_STATUS_ENUM : int;
enum DEV_JTAG_BST_BEHAVIOUR_ENUM : int;
enum DEV_PASS_TREE_ENUM : int;
enum DEV_POWER_TYPE_NAME_ENUM : int;
enum DEV_REGISTER_MODE_ENUM : int;
enum DEV_REQUIREMENT_ENUM : int;
// As a type of its own it can select an overload, as in qtl_get_translator(DEV_RESOURCE_ENUM).
// Being unscoped, it also converts to int by itself, which the string functions rely on when they
// call the translator.
enum DEV_RESOURCE_ENUM : int;
enum DEV_ROUTING_SWITCH_ENUM : int;
enum DEV_SLEW_RATE_ENUM : int;
enum DEV_TIER_ENUM : int;
enum DEV_TRANSCEIVER_TYPE_ENUM : int;
enum DEV_TR_TYPE_ENUM : int;
// The int type can hold every int, including the -1 that the lookup by string casts to this
// enumeration for unknown text.
enum DEV_UFM_PARTITION_TYPE_ENUM : int;
enum DEV_UNUSED_PAD_CONFIG_ENUM : int;
enum DEV_VOLTAGE_OPTION_ENUM : int;
enum DEV_VOLTAGE_OPTION_TYPE_ENUM : int;
// Its translator covers the values 0 to 261, more than an 8-bit underlying type could hold.
enum DPOW_LE_BLOCK_ENUM : int;
enum DPOW_LE_MODE_ENUM : int;
enum DPOW_LE_PORT_ENUM : int;
enum DTM_DMF_DATA_TYPE_ENUM : int;
enum DYGR_BLOCK_MODE_ENUM : int;
enum DYGR_RC_TEMPERATURE_VALUE_ENUM : int;
enum GEN_SIDE_ENUM : int;
// Its translator accepts 0 to 18; the lookup by string can also produce -1, so code that receives
// a value from there must allow for a number outside that range.
enum GEN_TYPE_ENUM : int;
