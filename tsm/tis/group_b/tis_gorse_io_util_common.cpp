/*
 * Converts scripted words to device values and back to text, and finds delay-chain delays for the
 * group-B I/O utils. Each conversion of a standard, strength or impedance tests the value first,
 * so an unlisted one falls back to its number or to 0. A chain lookup has two steps: the util
 * supplies the stored setting, then the model node supplies its delay, and the caller must handle
 * DTM_ILLEGAL_DELAY.
 */
#include "tis_gorse_io_util_common.h"

#include "dstr_translator_enums_auto.h"
#include "tis_util.h"

const char* const TIS_GORSE_IO_NOT_SUPPORTED_YET = "Could not perform requested action - may not be supported yet.\n";
const char* const TIS_GORSE_IO_PADTYPE_FIRST =
    "Could not perform requested action.\n"
    "Please specify IO mode (HPAD, VPAD, CLKPAD, etc).\n"
    "Example:  set_timing_variable PADTYPE HPAD\n";

DTM_NODE_ENUM tis_gorse_io_node_kind(const std::string& word)
{
    return DTM_STRING::get_dtm_node_enum(word.c_str());
}

bool tis_gorse_io_take_node(TIS_UTIL* util, DTM_TCL_REPORT* report, DTM_NODE* child)
{
    // On a missing child the refusal is reported and the util keeps the node it had before.
    if (child == nullptr)
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    util->set_dtm_timing_node(child);
    return true;
}

std::string tis_gorse_io_standard_name(DEV_IO_STANDARD_ENUM standard)
{
    // The name is requested only for a listed value. If 999 is not listed, the result is the text
    // "999".
    return dstr_is_valid_dev_io_standard_enum(standard) ? dstr_get_debug_string(standard)
                                                         : std::to_string(static_cast<int>(standard));
}

std::string tis_gorse_io_strength_name(DEV_CURRENT_STRENGTH_ENUM strength)
{
    return dstr_is_valid_dev_current_strength_enum(strength) ? dstr_get_debug_string(strength)
                                                             : std::to_string(static_cast<int>(strength));
}

std::string tis_gorse_io_oct_name(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct)
{
    return dstr_is_valid_dev_oct_impedance_matching_enum(oct) ? dstr_get_debug_string(oct)
                                                               : std::to_string(static_cast<int>(oct));
}

DEV_IO_STANDARD_ENUM tis_gorse_io_standard_of(const std::string& word)
{
    const DEV_IO_STANDARD_ENUM standard = dstr_get_dev_io_standard_enum_by_string(word.c_str());
    // A word that names no standard is turned into 0, so callers compare with 0 and need no
    // validity test of their own.
    return dstr_is_valid_dev_io_standard_enum(standard) ? standard : static_cast<DEV_IO_STANDARD_ENUM>(0);
}

DEV_CURRENT_STRENGTH_ENUM tis_gorse_io_strength_of(const std::string& word)
{
    const DEV_CURRENT_STRENGTH_ENUM strength = dstr_get_dev_current_strength_enum_by_string(word.c_str());
    return dstr_is_valid_dev_current_strength_enum(strength) ? strength : static_cast<DEV_CURRENT_STRENGTH_ENUM>(0);
}

std::string tis_gorse_io_invalid_chain(const char* chain, int setting)
{
    return std::string("Invalid delay chain. Chain: ") + chain + "\tSetting: " + std::to_string(setting);
}

int tis_gorse_io_chain_delay(const TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, const DTM_NODE* node, int key, int kind,
                             DTM_NODE_ENUM in, DTM_NODE_ENUM out, int absent)
{
    const int setting = util->get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key));
    // A negative setting stands for "not set" and must not reach the model. Setting 0 is a real
    // one and is looked up.
    if (setting < 0)
        return absent;
    return node->get_delay_chain_node_delay(tis_dtm_enum(kind), setting, in, out);
}

int tis_gorse_io_family()
{
    return tis_hulm_current_family();
}
