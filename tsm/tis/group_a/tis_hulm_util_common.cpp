/*
 * Holds the small rules that keep delays and scripted input well formed. Numbers that do not fit
 * an int become DTM_ILLEGAL_DELAY, and a value is written by trying an update before an insert. A
 * refusal leaves its message and status in the report and returns false, so a caller can return
 * the call itself. The device queries look up the current device on each call and cache nothing.
 */
#include "tis_hulm_util_common.h"

#include <climits>
#include <cmath>

#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"

const char* const TIS_HULM_ACTION_REFUSED = "Could not perform requested action.\n";

void tis_hulm_check_push_arguments(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                   DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
}

const std::string* tis_hulm_word(const std::vector<std::string*>& words, std::size_t i)
{
    return i < words.size() ? words[i] : nullptr;
}

bool tis_hulm_refuse(DTM_TCL_REPORT* report, const std::string& message)
{
    report->set_msg(message);
    report->set_status(3);
    return false;
}

int tis_hulm_delay(long long sum)
{
    if (sum < INT_MIN || sum > INT_MAX)
        return DTM_ILLEGAL_DELAY;
    return static_cast<int>(sum);
}

int tis_hulm_ps_from_seconds(double seconds)
{
    // The cast below cuts toward zero, so adding 0.5 rounds values from zero up to the nearest:
    // 2.6e-12 s gives 3.1 and then 3.
    const double ps = seconds * 1e12 + 0.5;
    // A negated range test also catches NaN, which fails both comparisons. The bounds are one
    // wider than int because the cast drops the fraction: 2147483647.5 still gives INT_MAX.
    if (!(ps > static_cast<double>(INT_MIN) - 1.0 && ps < static_cast<double>(INT_MAX) + 1.0))
        return DTM_ILLEGAL_DELAY;
    return static_cast<int>(ps);
}

void tis_hulm_write_node_value(DTM_NODE* node, int value, DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1)
{
    if (!node->set_node_delay(value, kind, q0, q1))
        node->add_node_delay(value, kind, q0, q1);
}

void tis_hulm_write_register_value(DTM_NODE* node, int value, DB_BURIED_PORT_TYPE reg, DTM_ENUM kind,
                                   DTM_NODE_ENUM e0, DTM_NODE_ENUM e1)
{
    if (!node->set_ff_node_delay(value, reg, kind, e0, e1))
        node->add_ff_node_delay(value, reg, kind, e0, e1);
}

DEV_FAMILY_ENUM tis_hulm_current_family()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_basic_info() == nullptr)
        TIS_INTERNAL_ERROR("No device");
    return device->get_basic_info()->get_family_enum();
}

bool tis_hulm_is_regulated_part()
{
    // This call comes first because it raises the internal error for a missing device or basic
    // info, which the lines below dereference without a test.
    if (tis_hulm_current_family() != 61)
        return false;
    const int part = DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum();
    return DEV_PART_MANAGER::test_device_trait_of(DEV_PART_MANAGER::get_device_of(part),
                                                  static_cast<DEV_DEVICE_TRAIT_ENUM>(20));
}
