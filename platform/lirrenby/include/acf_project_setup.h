// The project's assignments as the compilation that runs a tool has them: a caller that plays
// the suite's compiler (an end-to-end run, a benchmark, a fuzz target) opens the project, adds
// the user's assignments by number, runs the libraries, and closes the project.  ACF_MANAGER
// (acf_manager.h) then answers for what was added here; the tests do the same through
// acf_test.h, which also sets up states no compile has (no manager, a refused lock, variables).
//
// Assignment texts are the user's and are kept as given, any bytes: the readers treat a text
// they cannot read as "no value".  What names an assignment is checked: a call is refused, with
// the reason in `error` when given and nothing changed, when no project is open, the assignment
// number is negative, or a target or source is empty or holds a NUL byte.
//
// One project at a time, for the whole process; one thread.
#pragma once

#include "acf_manager.h"

#include <cstdint>
#include <string>

// Opens a project with no assignments and no variables (whatever was there before is dropped).
LIRRENBY_EXPORT void acf_open_project();
// Adds an assignment on a target (an instance's hierarchy path), after those made before.
LIRRENBY_EXPORT bool acf_add_assignment(int assignment, const std::string& target, const std::string& text,
                                        std::string* error = nullptr);
// Adds an assignment made from a source to a target (both hierarchy paths).
LIRRENBY_EXPORT bool acf_add_assignment_from(int assignment, const std::string& source, const std::string& target,
                                             const std::string& text, std::string* error = nullptr);
// Closes the project and drops its assignments: ACF_MANAGER answers as before any was open.
LIRRENBY_EXPORT void acf_close_project();
// The digest of everything the manager answers now (whether there is a manager and an open
// project, its variables, defaults and every assignment with its texts in order): kept, and
// taken anew at the first question after a change.  The same project gives the same digest in
// every process.
LIRRENBY_EXPORT void acf_get_project_digest(std::uint64_t (&digest)[2]);
