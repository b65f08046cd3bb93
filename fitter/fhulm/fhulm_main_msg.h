// Messages of the fitter plug-in: one factory per message, named after it.  A factory takes the
// values of the message's placeholders in order (parameter n fills "%n") and returns a new
// message that the caller owns: it posts it, hands it to a FITCC_MSGR, or adds it to another
// message as a sub-message.  An information or warning message whose id the default message
// index suppresses comes back as a null message of its kind (MSG_I_NULL, MSG_W_NULL), with no
// text and no id, which posts nothing; an error is always built in full.
//
// Maintained by hand: fhulm_main_msg.cpp is the master copy of the texts, ids and kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "msg.h"

// The ids and kinds that the plug-in registers with the message library while it is loaded.
constexpr std::size_t FHULM_MSG_REGISTERED_COUNT = 94;
extern const unsigned int FHULM_MSG_REGISTERED_IDS[FHULM_MSG_REGISTERED_COUNT];
extern const MSG_POST_TYPE FHULM_MSG_REGISTERED_KINDS[FHULM_MSG_REGISTERED_COUNT];

// 165028: text, text.
MSG_I* FHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_INFO(const std::string& arg1, const std::string& arg2);
// 165027.
MSG_W* FHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_WARNING();
// 165031.
MSG_W* FHULM_DDIO_OUTPUT_REGISTERS_COMMON_CLOCK_WARNING();
// 165055: integer, text.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO(int arg1, const std::string& arg2);
// 165057: integer, text.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DEVICE_INFO(int arg1, const std::string& arg2);
// 165056: text.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DESIGN_INFO(const std::string& arg1);
// 165058: text.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DEVICE_INFO(const std::string& arg1);
// 165053: integer, integer, integer.
MSG_E* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR(int arg1, int arg2, int arg3);
// 14630: text.
MSG_E* FHULM_DM_PIN_NOT_IN_DQ_GROUP_ERROR(const std::string& arg1);
// 13130: text, text.
MSG_E* FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR(const std::string& arg1, const std::string& arg2);
// 13131: text.
MSG_I* FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_INFO(const std::string& arg1);
// 13132.
MSG_I* FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_NO_INFO();
// 165046: text.
MSG_I* FHULM_DQS_DELAY_MAX_SETTING_INFO(const std::string& arg1);
// 165045: text.
MSG_I* FHULM_DQS_DELAY_MIN_SETTING_INFO(const std::string& arg1);
// 165043: text.
MSG_I* FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DELAY_SETTING_INFO(const std::string& arg1);
// 165042: text.
MSG_I* FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DQS_DELAY_INFO(const std::string& arg1);
// 165041: text.
MSG_E* FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_ERROR(const std::string& arg1);
// 165044: text, text.
MSG_E* FHULM_DQS_DELAY_OUT_OF_RANGE_ERROR(const std::string& arg1, const std::string& arg2);
// 165012: text, text.
MSG_E* FHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR(const std::string& arg1, const std::string& arg2);
// 165016: text.
MSG_E* FHULM_DQS_PIN_MUST_HAVE_DQS_FREQUENCY_ERROR(const std::string& arg1);
// 165047: text, text.
MSG_E* FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR(const std::string& arg1, const std::string& arg2);
// 165048: text.
MSG_I* FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO(const std::string& arg1);
// 165049: integer.
MSG_I* FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_NO_INFO(int arg1);
// 165013: text, text.
MSG_E* FHULM_DQS_PIN_RUP_RDN_PIN_OCT_ERROR(const std::string& arg1, const std::string& arg2);
// 13147: text.
MSG_E* FHULM_DQ_DDIO_NOT_CONNECTED_TO_PHY_CLKBUF(const std::string& arg1);
// 12985: text.
MSG_E* FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_IO_CLOCK_DIVIDER(const std::string& arg1);
// 12984: text.
MSG_E* FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_PHY_CLKBUF(const std::string& arg1);
// 165030: text, integer.
MSG_I* FHULM_DQ_PINS_FAN_OUT_COUNT_INFO(const std::string& arg1, int arg2);
// 165029.
MSG_W* FHULM_DQ_PINS_FAN_OUT_COUNT_WARNING();
// 165038: text.
MSG_E* FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_ERROR(const std::string& arg1);
// 165039: text, integer.
MSG_I* FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_INFO(const std::string& arg1, int arg2);
// 165036: text, integer, integer.
MSG_E* FHULM_DQ_PIN_BUS_WIDTH_ERROR(const std::string& arg1, int arg2, int arg3);
// 165037: text.
MSG_I* FHULM_DQ_PIN_BUS_WIDTH_INFO(const std::string& arg1);
// 12972: text.
MSG_E* FHULM_DQ_PIN_DQ_GROUP_CONFLICT_ERROR(const std::string& arg1);
// 12973: text, text.
MSG_I* FHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO(const std::string& arg1, const std::string& arg2);
// 12982: text, text, text.
MSG_W* FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO(const std::string& arg1, const std::string& arg2, const std::string& arg3);
// 165050: text, text.
MSG_E* FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR(const std::string& arg1, const std::string& arg2);
// 165051: text.
MSG_I* FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_INFO(const std::string& arg1);
// 165052: integer.
MSG_I* FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_NO_INFO(int arg1);
// 165021: text, text, text.
MSG_E* FHULM_DQ_PLACEMENT_DDR_IO_SETTINGS_ERROR(const std::string& arg1, const std::string& arg2, const std::string& arg3);
// 165040: text, text, text.
MSG_W* FHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING(const std::string& arg1, const std::string& arg2, const std::string& arg3);
// 165017: text, text.
MSG_I* FHULM_DQ_PLACEMENT_MAX_DQS_GID_FREQUENCY(const std::string& arg1, const std::string& arg2);
// 165010.
MSG_W* FHULM_DQ_PLACEMENT_OP_CRITICAL_WARNING();
// 165011.
MSG_E* FHULM_DQ_PLACEMENT_OP_ERROR();
// 165008.
MSG_I* FHULM_DQ_PLACEMENT_OP_INFO();
// 165009.
MSG_W* FHULM_DQ_PLACEMENT_OP_WARNING();
// 165024: text.
MSG_E* FHULM_DQ_PLACEMENT_PIN_IO_DQ_GROUP_ERROR(const std::string& arg1);
// 165026: text, text.
MSG_I* FHULM_DQ_PLACEMENT_PIN_IO_STANADRD(const std::string& arg1, const std::string& arg2);
// 165025.
MSG_E* FHULM_DQ_PLACEMENT_PIN_IO_STANADRD_ERROR();
// 13057.
MSG_E* FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR();
// 13129: text, text.
MSG_I* FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR_SUB(const std::string& arg1, const std::string& arg2);
// 165023: text, text.
MSG_I* FHULM_DQ_PLACEMENT_SUPPORTED_IO_SETTING_INFO(const std::string& arg1, const std::string& arg2);
// 13063: text.
MSG_I* FHULM_DQ_PLACEMENT_SUPPORTED_IO_STANDARD_INFO(const std::string& arg1);
// 165018: text, integer.
MSG_E* FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR(const std::string& arg1, int arg2);
// 165020: integer.
MSG_I* FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MAX_INFO(int arg1);
// 165019: integer.
MSG_I* FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MIN_INFO(int arg1);
// 165014: text.
MSG_E* FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_ERROR(const std::string& arg1);
// 165015: text, text.
MSG_I* FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_INFO(const std::string& arg1, const std::string& arg2);
// 16249.
MSG_E* FHULM_EMIF_PIN_EXIST_PHY_CLKBUF_MISSING();
// 165002: text.
MSG_E* FHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE(const std::string& arg1);
// 16299: text.
MSG_E* FHULM_FHULM_CANT_FIND_LOCATION_FOR_PLACEMENT(const std::string& arg1);
// 165003: text, text.
MSG_I* FHULM_FHULM_DECLARE_COMB_LOCATION_ASSIGNMENT(const std::string& arg1, const std::string& arg2);
// 165004: text, text.
MSG_I* FHULM_FHULM_DECLARE_FF_LOCATION_ASSIGNMENT(const std::string& arg1, const std::string& arg2);
// 165006: text.
MSG_I* FHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG(const std::string& arg1);
// 165005.
MSG_W* FHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG_TOP();
// 16300: text.
MSG_E* FHULM_FHULM_FOUND_MULTIPLE_SAME_ADCBLOCK(const std::string& arg1);
// 165059: 64-bit count, text.
MSG_I* FHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS(std::uint64_t arg1, const std::string& arg2);
// 165060: text.
MSG_I* FHULM_FHULM_MIGRATION_PIN_NAME_SUB(const std::string& arg1);
// 165062.
MSG_W* FHULM_FHULM_MISSING_TIMING_INFO();
// 12840.
MSG_E* FHULM_FHULM_NO_UNVM_AVAILABLE();
// 16562.
MSG_W* FHULM_FHULM_SPS_DEVICE_POWER_LIMITATION();
// 12838: text, integer, integer, integer.
MSG_E* FHULM_FHULM_UNVM_BLOCK_HAS_INCOMPATIBLE_CONSTRAINTS(const std::string& arg1, int arg2, int arg3, int arg4);
// 165063.
MSG_E* FHULM_FHULM_Z4GX_2500M_125C_RESTRICTION();
// 13155: text, text.
MSG_E* FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR(const std::string& arg1, const std::string& arg2);
// 13156: text.
MSG_I* FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_INFO(const std::string& arg1);
// 13157.
MSG_I* FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_NO_INFO();
// 13158: text.
MSG_E* FHULM_IO_CLKDIV_WITHOUT_DQ_GROUP_ERROR(const std::string& arg1);
// 165000.
MSG_I* FHULM_IO_SMART_RECOMPILE_ASSIGNMENTS();
// 12980: text.
MSG_E* FHULM_MEMORY_INTERFACE_NOT_SUPPORTED_ON_DEVICE(const std::string& arg1);
// 16669.
MSG_E* FHULM_MISSING_DQ_GROUP_ASSIGNMENT();
// 165054: integer, integer.
MSG_E* FHULM_NOT_ENOUGH_DQ_PINS_IN_DEVICE_FOR_DESIGN_ERROR(int arg1, int arg2);
// 13196: text.
MSG_E* FHULM_PHY_CLKBUF_WITHOUT_DQ_GROUP_ERROR(const std::string& arg1);
// 13197: text, text, text.
MSG_E* FHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER(const std::string& arg1, const std::string& arg2, const std::string& arg3);
// 14883: text, text, text.
MSG_E* FHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER_SCLR(const std::string& arg1, const std::string& arg2, const std::string& arg3);
// 14756: text, text, text, text.
MSG_E* FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4);
// 165033: text, integer.
MSG_E* FHULM_SUPPORTED_DQ_GROUP_ERROR(const std::string& arg1, int arg2);
// 165034: text, integer.
MSG_E* FHULM_SUPPORTED_DQ_GROUP_VALUE_ERROR(const std::string& arg1, int arg2);
// 165035: integer.
MSG_I* FHULM_SUPPORTED_DQ_GROUP_VALUE_INFO(int arg1);

// The user string of an I/O standard (DEV_IO_STANDARD_ENUM) or a current strength
// (DEV_CURRENT_STRENGTH_ENUM) for a message.  The value comes from the user's settings: one that
// names no member of its enumeration is said as the number.
std::string fhulm_io_standard_text(int standard);
std::string fhulm_current_strength_text(int strength);
