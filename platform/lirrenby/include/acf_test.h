// Test interface of the assignment database: the project that ACF_MANAGER answers for, with
// states no compile has (no manager, a refused lock, variables, unchecked names); a caller that
// plays the compiler uses acf_project_setup.h.  Not for library code.
#pragma once

#include "acf_manager.h"

#include <string>

// With `present` false get_acf_manager answers null.  Default: present.
LIRRENBY_EXPORT void acf_test_set_manager_present(bool present);
// Opens (or closes) the project; closing drops the read lock.
LIRRENBY_EXPORT void acf_test_set_project_open(bool open);
// Makes read_lock fail even with a project open.
LIRRENBY_EXPORT void acf_test_set_read_lock_refused(bool refused);
// The text of a project variable (any bytes).
LIRRENBY_EXPORT void acf_test_set_variable(ACF_VARIABLE_TYPE_ENUM variable, const std::string& text);
// The default text of a variable for a family (any bytes).
LIRRENBY_EXPORT void acf_test_set_default_value(ACF_VARIABLE_TYPE_ENUM variable, int family, const std::string& text);
// Adds an assignment on a target (any bytes in both texts).
LIRRENBY_EXPORT void acf_test_add_assignment(int assignment, const std::string& target, const std::string& text);
// Adds an assignment from a source to a target.
LIRRENBY_EXPORT void acf_test_add_assignment_from(int assignment, const std::string& source, const std::string& target,
                                                  const std::string& text);
// Manager present, no project, no variables, no defaults, no assignments, no lock.
LIRRENBY_EXPORT void acf_test_reset();
