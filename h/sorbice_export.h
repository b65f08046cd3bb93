// Export macro of the device string translator library.
#pragma once

#ifndef SORBICE_EXPORT
#define SORBICE_EXPORT __attribute__((visibility("default")))
#endif
