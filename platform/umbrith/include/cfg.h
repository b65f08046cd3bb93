// INI switches of the suite.
//
// Where a value comes from, first match wins:
//   1. a value set by the program (cfg_set_value, cfg_set_on), until the next
//      cfg_reload();
//   2. the INI file: the file named by the environment variable TORVANE_INI when it
//      is set and not empty, otherwise "torvane.ini" in the working directory;
//   3. the default given by the caller.
// Keys are compared without regard to case.  The file is read on first use and
// again on cfg_reload().  When the file that TORVANE_INI names cannot be read whole
// (missing, unreadable, not a regular file), its switches are not set and the warning
// WCFG_INI_FILE_NOT_READ (id 297000) naming it is posted, once per process.  The
// working directory's "torvane.ini" may be missing without a word.
//
// File format: one "key=value" per line; blanks around key and value are dropped;
// lines starting with '#' or ';' and "[section]" lines are ignored.  Lines that
// are not of this form (no '=', an empty key, a key with blanks, control
// characters, a line over 64 KiB) are skipped; a file over 16 MiB is read only
// up to its last whole line within that size (the line the limit cuts is dropped)
// and is not read whole, with the warning above when TORVANE_INI names it.  When a
// key appears twice the later line wins.
//
// On/off values: "on", "1", "true", "yes" are on; "off", "0", "false", "no" are
// off (any case); anything else gives the default.
// Integers: optional sign, then decimal digits or "0x" and hexadecimal digits,
// within the range of int; anything else gives the default.
//
// Numbered user settings (CFG_USER_INI_ENUMS) are keys "USER_INI_<n>" of the same
// sources, n from 0 to CFG_USER_INI_MAX - 1; a number outside gives the default.
//
// All functions may be called from several threads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#define UMBRITH_EXPORT __attribute__((visibility("default")))

enum CFG_USER_INI_ENUMS : int
{
    CFG_USER_INI_FIRST = 0,
    CFG_USER_INI_MAX = 256
};

UMBRITH_EXPORT bool cfg_is_on(const char* key, bool default_value);
UMBRITH_EXPORT bool cfg_is_on(const std::string& key, bool default_value);
UMBRITH_EXPORT int cfg_get_int_value(const char* key, int default_value);
UMBRITH_EXPORT int cfg_get_int_value(const std::string& key, int default_value);
// The text of a key, or default_value when the key is not set.
UMBRITH_EXPORT std::string cfg_get_value(const char* key, const char* default_value = "");
UMBRITH_EXPORT std::string cfg_get_value(const std::string& key, const char* default_value = "");

// A switch read once per process: the first such read of the key answers as cfg_is_on
// (cfg_get_int_value) would, and every later one of the process with the text the switch had
// then (or its default, when it had none), whatever the program or a reload sets since.
UMBRITH_EXPORT bool cfg_is_on_once(const char* key, bool default_value);
UMBRITH_EXPORT int cfg_get_int_value_once(const char* key, int default_value);

// The switches as a read answers now (key in lower case, the value as given), sorted by key:
// every switch that has a value (set by the program or by the INI file), except that a switch
// read once per process has the value it had at that read (and is absent when it had none).
// Every read of a switch answers from this set or with its caller's default, so a result that
// keeps this set keeps the value of every switch its computation read.
UMBRITH_EXPORT std::vector<std::pair<std::string, std::string>> cfg_get_switch_set();

UMBRITH_EXPORT bool cfg_user_ini_is_on(int number, bool default_value);
UMBRITH_EXPORT int cfg_get_user_ini_int_value(int number, int default_value = 0);

// Sets a switch in the switch set of the process; the INI file on disk is not
// changed.  The value holds until cfg_reload() re-reads the file (or until it is
// cleared through cfg_test.h).
UMBRITH_EXPORT void cfg_set_value(const char* key, const char* value);
UMBRITH_EXPORT void cfg_set_on(const char* key, bool on = true);
// Reads the INI file again, dropping every value set by cfg_set_value and
// cfg_set_on.  Returns false when a file is named but cannot be read (the
// switches then come from defaults only).
UMBRITH_EXPORT bool cfg_reload();
