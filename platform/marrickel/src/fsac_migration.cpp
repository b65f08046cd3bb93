/*
 * Answers migration queries about pins and pads from one table shared by the whole process, which
 * the free functions fill and clear. Items are kept per device of the migration path, and the
 * number of devices decides which of them the queries see. The operation object holds no migration
 * data of its own, so all instances give the same answers. Its reporting steps only record that
 * they were called.
 */
#include "fsac_migration.h"
#include "marrickel_internal_error.h"

#include <map>
#include <tuple>

namespace {

constexpr const char* OP = "FSAC_MIGRATION_OP";

struct MIGRATION_TABLE
{
    int devices = 0;
    std::map<std::tuple<bool, int, int, int>, bool> items;  // pad?, path index, pin, item
    std::map<int, std::string> names;
};

MIGRATION_TABLE& table()
{
    // Created on first use, so the setters work even when called during static initialization.
    static MIGRATION_TABLE migration;
    return migration;
}

// An item that was never set reads as false, just like one set to false.
bool item_at(bool pad, int index, int pin, int item)
{
    const auto found = table().items.find({pad, index, pin, item});
    return found != table().items.end() && found->second;
}

// Tells whether all devices of the path agree with the one at index. With three devices and an
// item set to true for 0 and 1 only, device 2 reads false and the answer is false for each index.
// An item set nowhere is false everywhere, so it counts as the same.
bool same_after_merge(bool pad, int pin, int index, int item)
{
    if (index < 0 || index >= table().devices)
        return false;
    const bool value = item_at(pad, index, pin, item);
    for (int other = 0; other < table().devices; ++other)
        if (item_at(pad, other, pin, item) != value)
            return false;
    return true;
}

}  // namespace

void fsac_set_migration_path_length(int devices)
{
    // A negative length is ignored. Shortening the path hides the items past its end but keeps
    // them, so a longer path brings them back.
    if (devices >= 0)
        table().devices = devices;
}

void fsac_set_migration_item(bool pad, int path_index, int pin, int item, bool value)
{
    // The path index is not held against the number of devices, so items may be set before the
    // path length.
    if (path_index >= 0 && pin >= 0)
        table().items[{pad, path_index, pin, item}] = value;
}

void fsac_set_migration_pin_name(int pin, const std::string& name)
{
    if (pin >= 0)
        table().names[pin] = name;
}

// The length goes back to 0 too, so every index is out of range until it is set again.
void fsac_clear_migration() { table() = MIGRATION_TABLE(); }

FSAC_MIGRATION_OP::FSAC_MIGRATION_OP(FITCC_ENV* env) : m_env(env) { MARRICKEL_ASSERT(env != nullptr); }

FSAC_MIGRATION_OP::~FSAC_MIGRATION_OP() = default;

void FSAC_MIGRATION_OP::pre_ops() { FMAIN_CALL_RECORDER::record_void(OP, "pre_ops", ""); }

void FSAC_MIGRATION_OP::post_ops(bool legality_failure)
{
    FMAIN_CALL_RECORDER::record_void(OP, "post_ops", FMAIN_CALL_RECORDER::arg(legality_failure));
}

void FSAC_MIGRATION_OP::report_migration_not_selected()
{
    fitcc_record_call(OP, "report_migration_not_selected", "", nullptr);
}

void FSAC_MIGRATION_OP::report_possible_migration_different_speed_grade()
{
    fitcc_record_call(OP, "report_possible_migration_different_speed_grade", "", nullptr);
}

void FSAC_MIGRATION_OP::give_warning_on_pkg_dimension_mismatch()
{
    fitcc_record_call(OP, "give_warning_on_pkg_dimension_mismatch", "", nullptr);
}

void FSAC_MIGRATION_OP::report_possible_migration_failure()
{
    fitcc_record_call(OP, "report_possible_migration_failure", "", nullptr);
}

bool FSAC_MIGRATION_OP::find_pin_pad_bool_enum(int pin, int index, int item, bool) const
{
    // The table can hold items past the end of the path, so the index is checked before the
    // lookup.
    return index >= 0 && index < table().devices && item_at(true, index, pin, item);
}

bool FSAC_MIGRATION_OP::check_if_pin_bool_enum_same_after_merge(int pin, int index, int item, bool) const
{
    return same_after_merge(false, pin, index, item);
}

bool FSAC_MIGRATION_OP::check_if_pin_pad_bool_enum_same_after_merge(int pin, int index, int item, bool) const
{
    return same_after_merge(true, pin, index, item);
}

std::string FSAC_MIGRATION_OP::find_pin_user_name(int pin) const
{
    const auto found = table().names.find(pin);
    // A pin without a name gets one made from its number, such as PIN_12 for pin 12.
    return found == table().names.end() ? "PIN_" + std::to_string(pin) : found->second;
}
