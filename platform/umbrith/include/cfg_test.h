// Test interface of the INI switches.  Not for library code.
#pragma once

#include "cfg.h"

// Reads the switches from this file from now on (null: back to TORVANE_INI or
// "torvane.ini"); the file is read again at once.
UMBRITH_EXPORT void cfg_test_set_ini_file(const char* path);
// Drops one override, or all of them.
UMBRITH_EXPORT void cfg_test_clear_override(const char* key);
UMBRITH_EXPORT void cfg_test_clear_overrides();
