// String helpers of the standard-library layer.
#pragma once

#include <string>

#include "mem.h"

// Upper-cases the ASCII letters a to z in place (other bytes unchanged); returns s.
TESSALYN_EXPORT std::string& stl_toupper(std::string& s);

// Replaces *out with the text formatted as by the C library's printf, never
// truncated.  Returns the length of the text, or -1 (and *out empty) when the
// format cannot be applied.  A null out or format does nothing and returns -1.
TESSALYN_EXPORT int stl_sprintf(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
