// Export macro of the timing service library.
#pragma once

#ifndef OMBREL_EXPORT
#define OMBREL_EXPORT __attribute__((visibility("default")))
#endif
