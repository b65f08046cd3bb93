// Export macro of the assembler I/O library.
#pragma once

#ifndef QUESSA_EXPORT
#define QUESSA_EXPORT __attribute__((visibility("default")))
#endif
