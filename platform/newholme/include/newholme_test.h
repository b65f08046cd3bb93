// Test interface of the option-bit library: the family descriptions that the data server
// hands out.  Not for library code.
#ifndef NEWHOLME_TEST_H
#define NEWHOLME_TEST_H

#include "npcf.h"

// Registers (or replaces) the description of info.get_name().
NEWHOLME_EXPORT void newholme_test_register_family(const NPCF_DEVICE_INFO& info);
NEWHOLME_EXPORT void newholme_test_clear_families();

#endif
