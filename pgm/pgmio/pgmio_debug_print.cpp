/*
 * Packs printf-style arguments into a va_list for the debug channel and returns its answer.
 */
#include "pgmio_debug_print.h"

#include "msg.h"
#include "vessick_internal_error.h"

#include <cstdarg>

bool pgmio_debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool shown = msg_local_vdebug(PGMIO_MODULE_TAG, 2, format, args);
    va_end(args);
    return shown;
}
