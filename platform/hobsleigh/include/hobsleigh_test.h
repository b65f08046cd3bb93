// Test interface of the bitstream assembler: scripted results and the last call's arguments.
// Not for library code.
#ifndef HOBSLEIGH_TEST_H
#define HOBSLEIGH_TEST_H

#include "bitasm.h"

#include <string>
#include <vector>

struct HOBSLEIGH_TEST_SCRIPT
{
    bool empty_result = false;   // create_bitstream answers an empty list
    int extra_data_type = -1;    // when 0 or more, a 16-byte block of this data type is appended
};

HOBSLEIGH_EXPORT void hobsleigh_test_reset(const HOBSLEIGH_TEST_SCRIPT& script = HOBSLEIGH_TEST_SCRIPT());
// The arguments of every create_bitstream call: names and path, then IDCODE and mask in hex.
HOBSLEIGH_EXPORT std::vector<std::vector<std::string>> hobsleigh_test_calls();

#endif
