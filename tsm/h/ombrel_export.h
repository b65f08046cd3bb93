// Export macro of the timing service library.
#pragma once

#ifndef OMBREL_EXPORT
#define OMBREL_EXPORT __attribute__((visibility("default")))
#endif

// Keeps one member of an exported class inside the library.
#ifndef OMBREL_HIDDEN
#define OMBREL_HIDDEN __attribute__((visibility("hidden")))
#endif
