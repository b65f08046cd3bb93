// The library's memory tag, declared while the library is loaded.
#include "mem.h"
#include "vessick_internal_error.h"

static MEM_INITIALIZER s_pgmio_mem_initializer(PGMIO_MODULE_TAG);
