// The library's debug trace: printf-style, module tag "PGMIO", level 2 of the base library's
// local debug channel, which decides whether it is shown.  Internal to vessick.
#pragma once

bool pgmio_debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
