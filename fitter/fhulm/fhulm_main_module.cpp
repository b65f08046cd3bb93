// The plug-in's module statics and its debug trace.
#include "fhulm_main_module.h"

#include <cstdarg>

#include "mem.h"
#include "msg.h"
#include "pellory_internal_error.h"

namespace
{

// Declared at load, released at unload.  The message ids are registered beside their texts
// (fhulm_main_msg.cpp).
MEM_INITIALIZER s_fhulm_memory_tag(FHULM_MODULE_TAG);

}  // namespace

bool fhulm_debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool written = msg_local_vdebug(FHULM_MODULE_TAG, 2, format, args);
    va_end(args);
    return written;
}
