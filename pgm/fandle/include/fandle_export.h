// Export macro of the programmer device catalogue library.
#pragma once

#ifndef FANDLE_EXPORT
#define FANDLE_EXPORT __attribute__((visibility("default")))
#endif
