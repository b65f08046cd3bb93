// Export macro of the device database library.
#pragma once

#define TAMSELT_EXPORT __attribute__((visibility("default")))
