// Export macro of the programming-file library.
#pragma once

#ifndef VESSICK_EXPORT
#define VESSICK_EXPORT __attribute__((visibility("default")))
#endif
