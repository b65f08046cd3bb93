// Device-migration checks of the fitter library.  The pin and pad items of the package pins,
// device by device along the migration path, come from the migration table that the caller
// setting up the compile gives (below); an item the table lacks is false.  An item is the same after merge when
// every device of the path has the value that the device at the given index has.
#pragma once

#include "fsac_ops.h"

#include <string>

class MARRICKEL_EXPORT FSAC_MIGRATION_OP
{
public:
    explicit FSAC_MIGRATION_OP(FITCC_ENV* env);
    virtual void pre_ops();                            // 0: recorded
    virtual void post_ops(bool legality_failure);      // 1: recorded
    virtual ~FSAC_MIGRATION_OP();                      // 2

    // Recorded reports of the migration notes.
    void report_migration_not_selected();
    void report_possible_migration_different_speed_grade();
    void give_warning_on_pkg_dimension_mismatch();
    void report_possible_migration_failure();

    // The pin's pad item at the path index; `any_pad` is the caller's flag (kept in the log
    // only).  Indexes outside the path answer false.
    bool find_pin_pad_bool_enum(int pin, int index, int item, bool any_pad) const;
    bool check_if_pin_bool_enum_same_after_merge(int pin, int index, int item, bool any_pad) const;
    bool check_if_pin_pad_bool_enum_same_after_merge(int pin, int index, int item, bool any_pad) const;
    // "PIN_<n>" unless the table names the pin.
    std::string find_pin_user_name(int pin) const;

    FSAC_MIGRATION_OP(const FSAC_MIGRATION_OP&) = delete;
    FSAC_MIGRATION_OP& operator=(const FSAC_MIGRATION_OP&) = delete;

protected:
    FITCC_ENV* m_env;

private:
    FMAIN_LIVE_OBJECT m_live{"FSAC_MIGRATION_OP"};
};

// The migration table: the number of devices on the path, then items of pins (`pad` false)
// and of their pads (`pad` true) per path index, and the pins' user names.  Values outside the
// path (a negative count, index or pin) are ignored.  Clearing forgets everything.
MARRICKEL_EXPORT void fsac_set_migration_path_length(int devices);
MARRICKEL_EXPORT void fsac_set_migration_item(bool pad, int path_index, int pin, int item, bool value);
MARRICKEL_EXPORT void fsac_set_migration_pin_name(int pin, const std::string& name);
MARRICKEL_EXPORT void fsac_clear_migration();
