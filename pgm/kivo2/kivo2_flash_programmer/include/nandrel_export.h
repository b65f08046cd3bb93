// Export macro of the soft-processor flash programmer library.
#pragma once

#ifndef NANDREL_EXPORT
#define NANDREL_EXPORT __attribute__((visibility("default")))
#endif
