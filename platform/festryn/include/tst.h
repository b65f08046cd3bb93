// Regression-test mode of the suite and its value store.
//
// The host tool turns regression mode on (tst_set_regtest_mode); it is off by
// default.  The value store holds texts by section and key (both compared exactly)
// for the life of the process, whatever the mode.
#pragma once

#include <string>

#define FESTRYN_EXPORT __attribute__((visibility("default")))

FESTRYN_EXPORT bool tst_is_regtest_mode();
FESTRYN_EXPORT void tst_set_regtest_mode(bool on);

// Sets *value and answers true when section/key holds a value; otherwise value is
// left alone and the answer is false.  Null arguments answer false.
FESTRYN_EXPORT bool tst_get_value(const char* section, const char* key, std::string& value);
FESTRYN_EXPORT void tst_set_value(const char* section, const char* key, const char* value);
FESTRYN_EXPORT void tst_set_value(const std::string& section, const std::string& key, const std::string& value);
