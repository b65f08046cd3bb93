// Constructors of the programming library's messages: one function per message, named
// msg_<kind letters><name>.  Each returns a new message that the caller owns: it posts
// (or asks) the message and deletes it.  Warnings and information messages whose id is
// suppressed come back as null messages that post nothing.
//
// Maintained by hand: pgmio_msg.cpp is the master copy of the texts, ids and kinds, and
// test/pgmio_msg_cases.h lists every message with the text it must post.
#pragma once

#include "msg.h"

#include <cstddef>
#include <string>

// Ids and kinds registered with the message library at load (prompts are not registered).
extern const unsigned int PGMIO_MSG_REGISTERED_IDS[];
// Declared without a bound, so sizeof does not work on it in a file that includes this header. A
// loop over the ids or the kinds must take its limit from PGMIO_MSG_REGISTERED_COUNT.
extern const MSG_POST_TYPE PGMIO_MSG_REGISTERED_KINDS[];
// The value is defined elsewhere, so includers can read it at run time but cannot use it as an
// array bound or a template argument. A const at namespace scope is private to its source file by
// default in C++, so without extern on an earlier declaration the definition would not link to its
// users.
extern const std::size_t PGMIO_MSG_REGISTERED_COUNT;

// Errors
MSG_E* msg_EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT(int arg1, int arg2);
// Making the message and posting it are separate steps. A bare call used as a statement compiles,
// posts nothing and leaks the object, and so does an early return taken between this call and the
// delete.
MSG_E* msg_EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT(int arg1);
// No argument carries a file name or a position, so a caller that knows where the failure occurred
// has to report that separately.
MSG_E* msg_EPGMIO_ASM_HPS_PARSE_ERROR();
MSG_E* msg_EPGMIO_BSR_INIT_ERROR(const std::string& arg1);
MSG_E* msg_EPGMIO_CANNOT_GENERATE_PMSF_WITH_STATIC_MSF(const std::string& arg1);
MSG_E* msg_EPGMIO_CANNOT_LOCATE_SFL_IMAGE(const std::string& arg1);
// Strings and integers alternate here, so the compiler rejects an int variable passed where a
// string belongs. It does not notice the two strings exchanged with each other, or the two
// integers; check both pairs against the text in pgmio_msg.cpp.
MSG_E* msg_EPGMIO_CANT_FIT_INSERTED_USER_DATA(const std::string& arg1, int arg2, const std::string& arg3, int arg4);
MSG_E* msg_EPGMIO_CANT_LOAD_CHILD_FILE(const std::string& arg1);
MSG_E* msg_EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES(const std::string& arg1);
MSG_E* msg_EPGMIO_CONFIGURATION_FILE_MISSING(int arg1);
MSG_E* msg_EPGMIO_CRC_ERROR(const std::string& arg1);
MSG_E* msg_EPGMIO_CRC_MISSING();
MSG_E* msg_EPGMIO_CVP_NOT_ENABLED(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_DEVICE_CANT_USE_ENCRYPTION_WITH_COMPRESSION(const std::string& arg1);
MSG_E* msg_EPGMIO_DEVICE_DOES_NOT_SUPPORT_ENCRYPTION(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT(const std::string& arg1);
MSG_E* msg_EPGMIO_FAIL_TO_GENERATE_ABIN_FILE();
MSG_E* msg_EPGMIO_FAIL_TO_MERGE_PR_FILES(const std::string& arg1);
MSG_E* msg_EPGMIO_FILE_IO_ERROR(const std::string& arg1);
MSG_E* msg_EPGMIO_HPS_HIOF_GEN_ERROR();
MSG_E* msg_EPGMIO_IEEE1532_NOT_SUPPORTED_YET(const std::string& arg1);
// The integer sits second, between strings. The last two strings have the same type, so their
// order is checked only by the posted text, which is what the entry in test/pgmio_msg_cases.h pins
// down.
MSG_E* msg_EPGMIO_INCOMPATIBLE_FEATURE_ID(const std::string& arg1, int arg2, const std::string& arg3, const std::string& arg4);
MSG_E* msg_EPGMIO_INCOMPATIBLE_SFL_IP(int arg1);
MSG_E* msg_EPGMIO_INCOMPLETE_CHAIN(int arg1);
MSG_E* msg_EPGMIO_INVALID_ASM_MODE_FOR_DEVICE(const std::string& arg1);
MSG_E* msg_EPGMIO_INVALID_EKP_INPUT_FILE(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_INVALID_FILE(const std::string& arg1, const std::string& arg2);
// Both values arrive as text, so number format and unit are settled by the caller before the call.
// A double passed through std::to_string always gets six decimals: 12.5 becomes 12.500000.
MSG_E* msg_EPGMIO_INVALID_FREQUENCY(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_INVALID_HIOF_COF();
MSG_E* msg_EPGMIO_IPS_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_JCF_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2, const std::string& arg3);
MSG_E* msg_EPGMIO_MISMATCH_ON_DEVICE_NAME(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE(const std::string& arg1);
MSG_E* msg_EPGMIO_MISMATCH_ON_INPUT_DEVICE_NAME(const std::string& arg1, const std::string& arg2, const std::string& arg3);
// Three strings can be passed in six orders and all six compile. Give each argument a distinct
// value in the test case, or an exchanged pair will produce the same text and go unnoticed.
MSG_E* msg_EPGMIO_MISSING_FILE(const std::string& arg1, const std::string& arg2, const std::string& arg3);
MSG_E* msg_EPGMIO_MISSING_INPUT_FILE(const std::string& arg1);
MSG_E* msg_EPGMIO_MISSING_OUTPUT_FILE(const std::string& arg1);
MSG_E* msg_EPGMIO_MIXED_FIXED_FREQUENCY();
MSG_E* msg_EPGMIO_MPII_SYNTAX_ERROR(int arg1);
MSG_E* msg_EPGMIO_NOT_1532_DEVICE(const std::string& arg1);
MSG_E* msg_EPGMIO_NO_PROGRAMMING_FILE();
MSG_E* msg_EPGMIO_OUT_OF_ORDER_PAGES();
MSG_E* msg_EPGMIO_PARTIAL_MISSING_FILE(const std::string& arg1);
MSG_E* msg_EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED();
// A warning with the same name and the same parameters exists,
// msg_WPGMIO_PGMIO_ASM_DEVICE_MISMATCH. The letter after msg_ decides which one is built: this one
// returns MSG_E and is outside the suppression that applies to warnings and information messages.
MSG_E* msg_EPGMIO_PGMIO_ASM_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_PGMIO_BSR_DEV_PIN_MISSING(const std::string& arg1);
// The spelling of the name is also the linker symbol. Renaming it means changing this declaration,
// the definition in pgmio_msg.cpp and the callers together.
MSG_E* msg_EPGMIO_PGMIO_BSR_IPS_TAG_MISING(const std::string& arg1);
MSG_E* msg_EPGMIO_PGMIO_BSR_UNKNOWN_ERROR(const std::string& arg1);
MSG_E* msg_EPGMIO_PGMIO_BSR_UNKNOWN_PIN(const std::string& arg1);
MSG_E* msg_EPGMIO_PGMIO_BSR_VALUE_MISSING(const std::string& arg1);
MSG_E* msg_EPGMIO_PGMIO_BSR_VERION_MISSING(const std::string& arg1);
MSG_E* msg_EPGMIO_PLOV6K_HAS_NO_JAM_SUPPORT();
MSG_E* msg_EPGMIO_PR_COMPRESSION_NOT_SUPPORTED();
MSG_E* msg_EPGMIO_PR_COMPRESSION_NOT_SUPPORTED_WHEN_CVP_ENABLED_AND_PR_ENCRYPTION_DISABLED();
MSG_E* msg_EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB();
// The address arguments are strings, so a caller holding numbers must format them first and
// thereby chooses the base. For example, std::to_string(0x20000) gives 131072 in decimal, with no
// hex prefix.
MSG_E* msg_EPGMIO_REQUESTED_ADDR_EXCEED(const std::string& arg1, const std::string& arg2, const std::string& arg3);
MSG_E* msg_EPGMIO_REQUESTED_ADDR_OVERLAP(const std::string& arg1, const std::string& arg2, const std::string& arg3);
MSG_E* msg_EPGMIO_SOF_NO_ADV_SEU_DETECTION();
MSG_E* msg_EPGMIO_SP_MISMATCH_ON_DEVICE_NAME(const std::string& arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_SVF_CANTSUPPORT_SAMPLE();
MSG_E* msg_EPGMIO_SVF_DOES_NOT_SUPPORT(const std::string& arg1);
// The integer comes first here, while most mixed parameter lists in this header start with a
// string. A literal 0 given for the string would still compile, as a null character pointer, and
// building a std::string from that is undefined.
MSG_E* msg_EPGMIO_SYNTAX_ERROR(int arg1, const std::string& arg2);
MSG_E* msg_EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE(const std::string& arg1);
MSG_E* msg_EPGMIO_UNSUPPORTED_CHILD_DEVICE();
MSG_E* msg_EPGMIO_UNSUPPORTED_CONFIG_FILE(const std::string& arg1);
MSG_E* msg_EPGMIO_UNSUPPORTED_DEVICE(const std::string& arg1);
MSG_E* msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(const std::string& arg1);
MSG_E* msg_EPGMIO_UNSUPPORTED_HPS_IOCSR(const std::string& arg1);
// The two adjacent integers can be exchanged without a diagnostic. If the parameter list changes
// here but not in pgmio_msg.cpp, callers still compile, because the old definition simply becomes
// another overload, and the mismatch shows up only at link time.
MSG_E* msg_EPGMIO_XML_ERROR(const std::string& arg1, int arg2, int arg3, const std::string& arg4);
MSG_E* msg_EPGMIO_XML_INIT_ERROR(const std::string& arg1);

// Warnings
MSG_POST* msg_WPGMIO_BAD_POF_WARNING(const std::string& arg1);
// Warnings and information messages share the return type MSG_POST, so a variable of that type
// does not tell which of the two it holds. Only the name of the function called does.
MSG_POST* msg_WPGMIO_CANT_FIT_ASM();
MSG_POST* msg_WPGMIO_CANT_USE_CLKUSR_IN_PGMR();
MSG_POST* msg_WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE(const std::string& arg1);
MSG_POST* msg_WPGMIO_DEVICE_CANNOT_BE_FULLY_ADDRESSED();
MSG_POST* msg_WPGMIO_DEVICE_DATABASE_NOT_INSTALL(const std::string& arg1);
MSG_POST* msg_WPGMIO_DISABLE_UNSUPPORTED_FEATURE(const std::string& arg1);
// Unsigned parameters keep a full 32-bit code intact: 0xFFFFFFFF arrives as 4294967295, where an
// int parameter would turn it into -1.
MSG_POST* msg_WPGMIO_DUAL_IMAGES_CONTAINS_DIFF_JTAG_USER_CODE(unsigned int arg1, unsigned int arg2);
MSG_POST* msg_WPGMIO_ED_CLK_DIV_UPDATED(int arg1, int arg2);
MSG_POST* msg_WPGMIO_ENCRYPTED_POF_WARNING();
// The arguments are evaluated and any temporary strings built before the call is entered, so a
// suppressed warning still costs that work. Three integer and string pairs follow one another;
// exchanging two whole pairs compiles.
MSG_POST* msg_WPGMIO_FAULT_INJECTION_INFO(int arg1, const std::string& arg2, int arg3, const std::string& arg4, int arg5, const std::string& arg6);
MSG_POST* msg_WPGMIO_HEX_FILE_NOT_WORD_ALIGN(const std::string& arg1);
MSG_POST* msg_WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_NOT_SET(const std::string& arg1, const std::string& arg2);
// The second argument is an int, but the NOT_SET counterpart above takes a string there. When a
// call is moved from one to the other, that argument must be converted too.
MSG_POST* msg_WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_SET(const std::string& arg1, int arg2);
MSG_POST* msg_WPGMIO_ILLEGAL_FILE_TYPE_REQUESTED(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_WPGMIO_ILLEGAL_FREQ_SETTINGS();
MSG_POST* msg_WPGMIO_INVALID_UFM_SOURCE(const std::string& arg1);
MSG_POST* msg_WPGMIO_ISW_UPDATE(const std::string& arg1);
MSG_POST* msg_WPGMIO_PGMIO_ASM_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_WPGMIO_PGMIO_FLIPPING_BIT(int arg1, int arg2);
MSG_POST* msg_WPGMIO_PGMIO_FLIPPING_W4_BIT(int arg1, int arg2);
MSG_POST* msg_WPGMIO_QEV10_POR_SCHEME_SETTING_WARNING(const std::string& arg1);
MSG_POST* msg_WPGMIO_SIGNATURE_TOO_MANY_SOF_ITEMS(const std::string& arg1);
MSG_POST* msg_WPGMIO_UPDATE_OPTION_BIT(const std::string& arg1, const std::string& arg2);
// Four strings in a row allow 24 orders, and the compiler accepts each of them.
MSG_POST* msg_WPGMIO_USE_NEW_PATH(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4);
MSG_POST* msg_WPGMIO_WIII_SOF_ADVISORY(const std::string& arg1, const std::string& arg2);

// Information messages
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_COMPRESSED_DATA_SIZE(int arg1);
// The size is a plain int. With a 32-bit int, a 64-bit size of 4294967296 bytes would typically
// arrive as 0, so check the range before narrowing.
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_DATA_SIZE(int arg1);
// Both arguments are whole numbers. A floating-point percentage converts implicitly and loses its
// fraction, so 12.7 arrives as 12; round beforehand if that matters.
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT(int arg1, int arg2);
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT(int arg1);
MSG_POST* msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT_TOTAL(int arg1, int arg2);
MSG_POST* msg_IPGMIO_CB_EMULATOR_FILE_NAME(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_IPGMIO_CONDONE_ERROR_CHECKS_DISABLED();
MSG_POST* msg_IPGMIO_CREATING_JAM_JBC_FILES(const std::string& arg1);
MSG_POST* msg_IPGMIO_DATA_INTEGRITY_TAMPER_PROTECTION_ENABLED(const std::string& arg1);
MSG_POST* msg_IPGMIO_DISPLAY_PRPOF_ID(int arg1);
MSG_POST* msg_IPGMIO_DISPLAY_PR_BITSTREAM_FRAMESIZE(int arg1);
MSG_POST* msg_IPGMIO_DISPLAY_PR_WRITE_COUNT(int arg1);
MSG_POST* msg_IPGMIO_EDCRC_DISABLED();
MSG_POST* msg_IPGMIO_EKP_FILE_CREATED(const std::string& arg1);
MSG_POST* msg_IPGMIO_FORCING_GEN_BITSTREAM(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_IPGMIO_GENERATE_CB_EMULATOR_FILES();
MSG_POST* msg_IPGMIO_ISP_SOURCE_IMAGE(const std::string& arg1);
MSG_POST* msg_IPGMIO_MAP_FILE_INFO(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_IPGMIO_NO_ISW_UPDATE();
MSG_POST* msg_IPGMIO_SVF_NO_CONFIGURATION_DATA(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_IPGMIO_TLK_FILE_CREATED(const std::string& arg1);
MSG_POST* msg_IPGMIO_UNKNOWN_TAG_ENCOUNTERED(const std::string& arg1, const std::string& arg2);
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_CRAM_CRC_VALUE(unsigned int arg1, unsigned int arg2);
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_DEVICE_ID_VALUE(unsigned int arg1, unsigned int arg2);
// Signed and unsigned integers convert into each other silently, so a misplaced argument compiles.
// A -1 passed in the second or third place arrives as 4294967295.
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_PLC_FINE_TUING(int arg1, unsigned int arg2, unsigned int arg3);
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_POST_CHAIN_PADDING(int arg1, int arg2);
MSG_POST* msg_IPGMIO_USING_INI_SPECIFIED_TCK_FREQUENCY(const std::string& arg1, const std::string& arg2);

// Prompts
MSG_O* msg_OPGMIO_ADDRESS_ACROSS_DIE(const std::string& arg1);
// Prompts stay out of the registered arrays at the top, so adding one leaves those tables and
// their count alone. It still needs its text in pgmio_msg.cpp and an entry in
// test/pgmio_msg_cases.h.
MSG_O* msg_OPGMIO_BAD_ADDR_SPECIFIED();
MSG_O* msg_OPGMIO_BAD_NRB_ADDRESS(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4);
// Has the same four-string parameter list as msg_OPGMIO_BAD_NRB_ADDRESS, so calling the wrong one
// of the two compiles and shows only in the prompt text.
MSG_O* msg_OPGMIO_BAD_OPTION_ADDRESS(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4);
MSG_O* msg_OPGMIO_BOTH_REMOTE_LOCAL_FOUND();
MSG_O* msg_OPGMIO_CANNT_GENERATE_DIFF_FILE();
MSG_O* msg_OPGMIO_CANT_FIT(const std::string& arg1);
MSG_O* msg_OPGMIO_CFG_DEVICE_DONT_SUP_RU(const std::string& arg1);
MSG_O* msg_OPGMIO_COF_PARSE_ERROR();
MSG_O* msg_OPGMIO_COMPRESSION_FAILED();
MSG_O* msg_OPGMIO_CONFIGURATION_SCHEME_DO_NOT_SUPPORT_UPDATE(const std::string& arg1, const std::string& arg2);
MSG_O* msg_OPGMIO_CONFIGURATION_SCHEME_MISSING_PAGE(const std::string& arg1, int arg2);
MSG_O* msg_OPGMIO_DATA_OVERLAP(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4);
MSG_O* msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_MODE(const std::string& arg1);
MSG_O* msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(const std::string& arg1, const std::string& arg2);
MSG_O* msg_OPGMIO_DEVICE_MISMATCH(const std::string& arg1, const std::string& arg2);
MSG_O* msg_OPGMIO_DISCONTINUED_DEVICE(const std::string& arg1);
MSG_O* msg_OPGMIO_DUPLICATE_DEVICE(const std::string& arg1);
MSG_O* msg_OPGMIO_DUPLICATE_PAGE_NAME(const std::string& arg1, int arg2);
MSG_O* msg_OPGMIO_EXCEED_SUPPORTED_ADDRESS_RANGE(const std::string& arg1, const std::string& arg2);
MSG_O* msg_OPGMIO_FAIL_TO_GENERATE_FIF_FILE();
MSG_O* msg_OPGMIO_HEX_DATA_IN_MAIN_BLOCK();
MSG_O* msg_OPGMIO_ILLEGAL_CONFIGURATION_SCHEME_DEVICE_CHAIN(const std::string& arg1);
MSG_O* msg_OPGMIO_ILLEGAL_HLPR_DEVICE(const std::string& arg1);
MSG_O* msg_OPGMIO_ILLEGAL_OPTION_ADDRESS();
MSG_O* msg_OPGMIO_INCONSISTENT_ENCRYPTION_KEY();
MSG_O* msg_OPGMIO_INCONSISTENT_INTERNAL_CONFIGURATION_DEVICES(const std::string& arg1, const std::string& arg2);
MSG_O* msg_OPGMIO_INVALID_ABS_ADDR();
// All four parameters are integers and convert freely, so no misordering is caught. The first two
// hold values up to 4294967295, while 0x80000000 passed in the third or fourth place becomes
// -2147483648 with a 32-bit int.
MSG_O* msg_OPGMIO_INVALID_ADDR_SPECIFIED(unsigned int arg1, unsigned int arg2, int arg3, int arg4);
MSG_O* msg_OPGMIO_INVALID_ASC_PROG_FILE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_BLOCK_ADDR(unsigned int arg1, const std::string& arg2);
MSG_O* msg_OPGMIO_INVALID_CFG_DEVICE_FOR_RMT_UPD(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_HEX_FILE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_MODE_FOR_DEVICE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_MODE_FOR_FILE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_PAGES();
// The parameter lists separate this from most of the similarly named prompts below: the FILE form
// takes nothing, while the DEVICE and TARGET_DEVICE forms each take one string and can be confused
// without a compile error.
MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER(const std::string& arg1, int arg2, int arg3);
MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_DEVICE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_FILE();
MSG_O* msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_TARGET_DEVICE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_SETTING_FOR_HEXPOF_FILE(const std::string& arg1);
MSG_O* msg_OPGMIO_INVALID_SETTING_FOR_ZPDSBIN_FILE();
// Takes just two unsigned values, so a call meant for msg_OPGMIO_INVALID_ADDR_SPECIFIED, which
// needs four arguments, fails to compile here.
MSG_O* msg_OPGMIO_INVALID_START_ADDR_SPECIFIED(unsigned int arg1, unsigned int arg2);
MSG_O* msg_OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS();
MSG_O* msg_OPGMIO_LOCAL_UPDATE_SHOULD_HAVE_TWO_PAGES();
MSG_O* msg_OPGMIO_MISSING_REMOTE_UPDATE_FILE(const std::string& arg1);
MSG_O* msg_OPGMIO_MULTIPLE_HEX_FILES();
MSG_O* msg_OPGMIO_NON_RMT_UPD_POF(const std::string& arg1);
MSG_O* msg_OPGMIO_NO_FILE_NAME();
MSG_O* msg_OPGMIO_NO_OLD_POF_FILE();
MSG_O* msg_OPGMIO_NO_SOF_FILE();
MSG_O* msg_OPGMIO_ONLY_SOF_FILE(const std::string& arg1);
MSG_O* msg_OPGMIO_OUTPUT_FILE_FORMAT_NOT_SUPPORTED(const std::string& arg1);
MSG_O* msg_OPGMIO_PGMIO_CMP_ENC_NOT_ALLOWED_IN_FPP();
MSG_O* msg_OPGMIO_PGMIO_JTAG_DEFINE_DEVICE_ERROR(int arg1);
MSG_O* msg_OPGMIO_REMOTE_UPDATE_INVALID_PAGES();
MSG_O* msg_OPGMIO_SFL_HLPR_DEVICE_MISSING();
MSG_O* msg_OPGMIO_UNRECOGNIZED_ADAPTER();
MSG_O* msg_OPGMIO_UNSUPPORTED_MULTIPLE_SOF_PAGE(const std::string& arg1);

// Yes/no prompts (the answer MSG_PROMPT::MSG_YES, value 6, is yes)
MSG_YN* msg_YNPGMIO_CRC_MISMATCH(unsigned int arg1, unsigned int arg2);

// A conversion setting (setup option or INI switch) that the writer cannot use.
MSG_E* msg_EPGMIO_INVALID_CONVERSION_SETTING(const std::string& arg1);
// A file given as a conversion setup that is neither a COF nor a text setup.
MSG_E* msg_EPGMIO_NOT_A_CONVERSION_SETUP_FILE(const std::string& arg1);
// A catalogue device whose constant set is "NONE", named where a programming file needs it.
MSG_E* msg_EPGMIO_DEVICE_WITHOUT_CONSTANT_SET(const std::string& arg1);
