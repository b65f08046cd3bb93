// Internal-error reports of the suite's libraries, on one pattern.  Each library has a small
// header of its own (<library>_internal_error.h) that binds these forms to its module tag:
//
//   <TAG>_INTERNAL_ERROR(text)            fatal: reports and never returns
//   <TAG>_INTERNAL_ERROR_NON_FATAL(text)  reports and returns
//   <TAG>_ASSERT(condition)               fatal report of the condition's text when it is false
//   <TAG>_CHECK(condition)                non-fatal report when false; yields the condition
//
// An internal error marks a broken invariant of the program, never bad outside input.
// The source file is __FILE__ as the build gives it: the build maps the tree's root away
// (-fmacro-prefix-map), so reports name files by their path in the tree with extension
// ("pgm/fandle/fandle_flash_ini.cpp"), the same in every build folder.
#pragma once

#include "msg.h"

#define SUITE_INTERNAL_ERROR(tag, text) MSG_INTERNAL_ERROR::report((text), (tag), __FILE__, __LINE__)

#define SUITE_INTERNAL_ERROR_NON_FATAL(tag, text) \
    MSG_INTERNAL_ERROR::report_non_fatal((text), (tag), __FILE__, __LINE__)

// The condition's text is taken where the condition is written: a library's header passes
// #condition itself (SUITE_ASSERT_TEXT, SUITE_CHECK_TEXT), because an argument handed on through
// one more macro is expanded first ("n_bits != UINT_MAX" would be reported with UINT_MAX's value).
#define SUITE_ASSERT_TEXT(tag, condition, text) \
    ((condition) ? static_cast<void>(0) : SUITE_INTERNAL_ERROR(tag, text))

#define SUITE_CHECK_TEXT(tag, condition, text) \
    ((condition) ? true : (SUITE_INTERNAL_ERROR_NON_FATAL(tag, text), false))
