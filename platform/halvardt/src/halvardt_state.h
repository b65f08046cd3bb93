// Settings of the framework stand-in that its test interface changes.
#pragma once

#include "halvardt_test.h"

#include <string>
#include <vector>

const std::string& halvardt_dump_folder();
const std::vector<FITCC_TEST_INVOKE_STEP>& halvardt_invoke_script();
