// Internal-error reports of the programming-file library.  A failed check reports its
// condition text with the library's module tag, the source file and the line, and does
// not return.
#pragma once

#include "msg.h"

#define PGMIO_MODULE_TAG "PGMIO"

#define PGMIO_INTERNAL_ERROR(text) MSG_INTERNAL_ERROR::report((text), PGMIO_MODULE_TAG, __FILE__, __LINE__)

#define PGMIO_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : PGMIO_INTERNAL_ERROR(#condition))
