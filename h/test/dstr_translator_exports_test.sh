#!/bin/sh
# The dynamic symbol table of libsorbice: the part constants, DSTR_TRANSLATOR with its tables and
# members, and the exported functions are there; the translator's helpers are not.
lib="$1"
[ -f "$lib" ] || { echo "no library $lib"; exit 1; }
syms=$(nm -D --defined-only "$lib") || exit 1
demangled=$(nm -DC --defined-only "$lib") || exit 1
fail=0
expect() {  # expect <what> <expected count> <count>
    if [ "$3" -ne "$2" ]; then echo "FAIL: $1: $3, expected $2"; fail=1; else echo "ok: $1: $3"; fi
}
expect "part constants" 17023 "$(echo "$syms" | grep -c ' R DEV_PART_')"
for c in DEV_PART_INVALID DEV_PART_GENERIC DEV_PART_MAX; do
    expect "$c" 1 "$(echo "$syms" | grep -c " R $c\$")"
done
expect "string tables" 79 "$(echo "$demangled" | grep -c 'DSTR_TRANSLATOR::m_dev_[a-z_]*_\(user\|debug\)_string_table$')"
expect "get_instance" 1 "$(echo "$demangled" | grep -c 'DSTR_TRANSLATOR::get_instance()$')"
expect "member text lookups" 80 "$(echo "$demangled" | grep -c 'DSTR_TRANSLATOR::\(exists\|get\)_dev_[a-z_]*_by_string(char const\*) const$')"
expect "member user-string getters" 39 "$(echo "$demangled" | grep -c 'DSTR_TRANSLATOR::get_user_string(')"
expect "member debug-string getters" 40 "$(echo "$demangled" | grep -c 'DSTR_TRANSLATOR::get_debug_string(')"
legacy='(\(int\|DEV_[A-Z_]*_ENUM\))$'
expect "dstr_exists_<enum>_by_string" 40 "$(echo "$demangled" | grep -c ' dstr_exists_dev_\(ace_template\|current_strength\|device\|device_trait\|direction\|edge\|element_category\|element\|element_port\|family\|family_trait\|family_variant\|grade_revision\|io_standard\|location\|memip_speed\|migration\|mktg_core_speed\|oct_impedance_matching\|operating_conditions\|orientation\|output_duty_cycle\|part\|part_trait\|pdn_model_status\|phys_impl\|pin_migration_status\|pkg\|power_model\|power_model_status\|rohs_grade\|rotation\|route_type\|sip_tile\|speed\|sw_edition\|temperature\|timing_model\|voltage\|voltage_source\)_enum_by_string(char const\*)$')"
expect "dstr_is_valid_<enum>" 40 "$(echo "$demangled" | grep -c ' dstr_is_valid_dev_[a-z_]*_enum(')"
expect "dstr_get_debug_string of the older enumerations" 40 "$(echo "$demangled" | grep " dstr_get_debug_string(" | grep -c "(\(int\|DEV_ACE_TEMPLATE_ENUM\|DEV_CURRENT_STRENGTH_ENUM\|DEV_DEVICE_ENUM\|DEV_DEVICE_TRAIT_ENUM\|DEV_DIRECTION_ENUM\|DEV_EDGE_ENUM\|DEV_ELEMENT_CATEGORY_ENUM\|DEV_ELEMENT_ENUM\|DEV_ELEMENT_PORT_ENUM\|DEV_FAMILY_ENUM\|DEV_FAMILY_TRAIT_ENUM\|DEV_FAMILY_VARIANT_ENUM\|DEV_GRADE_REVISION_ENUM\|DEV_IO_STANDARD_ENUM\|DEV_LOCATION_ENUM\|DEV_MEMIP_SPEED_ENUM\|DEV_MIGRATION_ENUM\|DEV_MKTG_CORE_SPEED_ENUM\|DEV_OCT_IMPEDANCE_MATCHING_ENUM\|DEV_OPERATING_CONDITIONS_ENUM\|DEV_ORIENTATION_ENUM\|DEV_OUTPUT_DUTY_CYCLE_ENUM\|DEV_PART_TRAIT_ENUM\|DEV_PDN_MODEL_STATUS_ENUM\|DEV_PHYS_IMPL_ENUM\|DEV_PIN_MIGRATION_STATUS_ENUM\|DEV_PKG_ENUM\|DEV_POWER_MODEL_ENUM\|DEV_POWER_MODEL_STATUS_ENUM\|DEV_ROHS_GRADE_ENUM\|DEV_ROTATION_ENUM\|DEV_ROUTE_TYPE_ENUM\|DEV_SIP_TILE_ENUM\|DEV_SPEED_ENUM\|DEV_SW_EDITION_ENUM\|DEV_TEMPERATURE_ENUM\|DEV_TIMING_MODEL_ENUM\|DEV_VOLTAGE_ENUM\|DEV_VOLTAGE_SOURCE_ENUM\))$")"
expect "no user-string getter for DEV_ELEMENT_ENUM" 0 "$(echo "$demangled" | grep -c 'dstr_get_user_string(DEV_ELEMENT_ENUM)')"
expect "dstr_get_user_string(int)" 1 "$(echo "$demangled" | grep -c ' dstr_get_user_string(int)$')"
for f in dstr_get_dev_device_enum_by_string dstr_get_dev_part_enum_by_string dstr_get_dev_io_standard_enum_by_string \
         dstr_get_dev_current_strength_enum_by_string dstr_exists_dev_io_standard_enum_by_string; do
    expect "$f" 1 "$(echo "$demangled" | grep -c " $f(char const\*)\$")"
done
# The per-enumeration translators: five exported functions for each of the 43 enumerations.
qtl_enums='CDB_MGR_PROGRAMMING_MODE_ENUM\|DEV_BF_[A-Z_]*_ENUM\|DEV_BOARD_[A-Z_]*_ENUM\|DEV_CARRY_CHAIN_TYPE_ENUM\|DEV_DATA_STATUS_ENUM\|DEV_DRG_RESOURCE_ENUM\|DEV_DSP_MODE_ENUM\|DEV_HLE_PORT_ENUM\|DEV_HMI_[A-Z_]*_ENUM\|DEV_IO_CLAMPING_DIODE_USAGE_ENUM\|DEV_IO_CONFIG_OPTION_ENUM\|DEV_IO_RULE[A-Z_]*_ENUM\|DEV_JTAG_BST_BEHAVIOUR_ENUM\|DEV_PASS_TREE_ENUM\|DEV_POWER_TYPE_NAME_ENUM\|DEV_REGISTER_MODE_ENUM\|DEV_REQUIREMENT_ENUM\|DEV_RESOURCE_ENUM\|DEV_ROUTING_SWITCH_ENUM\|DEV_SLEW_RATE_ENUM\|DEV_TIER_ENUM\|DEV_TRANSCEIVER_TYPE_ENUM\|DEV_TR_TYPE_ENUM\|DEV_UFM_PARTITION_TYPE_ENUM\|DEV_UNUSED_PAD_CONFIG_ENUM\|DEV_VOLTAGE_OPTION[A-Z_]*_ENUM\|DPOW_LE_[A-Z_]*_ENUM\|DTM_DMF_DATA_TYPE_ENUM\|DYGR_[A-Z_]*_ENUM\|GEN_SIDE_ENUM\|GEN_TYPE_ENUM'
expect "qtl_get_translator" 43 "$(echo "$demangled" | grep -c " qtl_get_translator(\($qtl_enums\))\$")"
expect "dstr_get_debug_string of the per-enumeration translators" 43 "$(echo "$demangled" | grep -c " dstr_get_debug_string(\($qtl_enums\))\$")"
expect "dstr_get_user_string of the per-enumeration translators" 43 "$(echo "$demangled" | grep -c " dstr_get_user_string(\($qtl_enums\))\$")"
# Text lookups by name: the forty older enumerations and the 43 per-enumeration translators.
expect "dstr_exists_<enum>_by_string, all" 83 "$(echo "$demangled" | grep -c ' dstr_exists_[a-z_]*_enum_by_string(char const\*)$')"
expect "dstr_get_<enum>_by_string, all" 83 "$(echo "$demangled" | grep -c ' dstr_get_[a-z_]*_enum_by_string(char const\*)$')"
expect "dstr_get_debug_string(DEV_ROUTING_SWITCH_ENUM)" 1 "$(echo "$demangled" | grep -c ' dstr_get_debug_string(DEV_ROUTING_SWITCH_ENUM)$')"
expect "internal helpers" 0 "$(echo "$demangled" | grep -c 'gen_string_rbtree\|dstr_lookup\|dstr_string(\|dstr_exists(\|g_dstr_\|s_dstr_mem_initializer\|GEN_STRING_HASH<int>::')"
exit $fail
