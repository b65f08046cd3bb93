// What the assembler I/O library sets up for the whole module: its memory tag and its debug
// trace.
#include <cstdarg>

#include "asmio_pin_model.h"
#include "mem.h"
#include "msg.h"
#include "quessa_internal_error.h"

namespace
{

// Declared at load, released at unload.
MEM_INITIALIZER s_asmio_memory_tag(ASMIO_MODULE_TAG);

}  // namespace

bool asmio_debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool written = msg_local_vdebug(ASMIO_MODULE_TAG, 2, format, args);
    va_end(args);
    return written;
}
