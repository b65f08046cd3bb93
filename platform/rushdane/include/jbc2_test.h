// Test interface of the STAPL compiler: compiles text held in memory.  Not for library code.
#pragma once

#include "jbc2.h"

#include <string>
#include <vector>

// As jbc2_compile, with the text given and the byte code answered in *bytes (filled for
// results 0 and 1 only).
RUSHDANE_EXPORT int jbc2_test_compile_text(const std::string& text, std::vector<unsigned char>* bytes,
                                           std::string* message);

// The next `times` calls of jbc2_compile or jbc2_compile_text answer `result` with `message` and write nothing.
RUSHDANE_EXPORT void jbc2_test_fail(int result, const std::string& message, unsigned times = 1);
