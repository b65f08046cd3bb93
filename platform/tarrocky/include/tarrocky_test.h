// Test interface of the JTAG server client: download cables with their chains, and
// injected failures.  Not for library code.
#ifndef TARROCKY_TEST_H
#define TARROCKY_TEST_H

#include "jsrv.h"

#include <string>
#include <vector>

enum TARROCKY_CALL
{
    TARROCKY_GET_DEFINED_DEVICES,
    TARROCKY_DEFINE_DEVICE,
    TARROCKY_UNDEFINE_DEVICE,
    TARROCKY_FIND_HARDWARE,
    TARROCKY_READ_DEVICE_CHAIN,
    TARROCKY_SCAN_DEVICE_CHAIN,
};

struct TARROCKY_CHAIN_DEVICE
{
    std::uint32_t idcode;
    std::uint8_t ir_length;
};

// Forgets every definition, cable and injected failure.
TARROCKY_EXPORT void tarrocky_test_reset();
// Adds (or replaces) a cable whose chain holds these devices; the chain starts unscanned.
TARROCKY_EXPORT void tarrocky_test_add_cable(const std::string& name, const std::vector<TARROCKY_CHAIN_DEVICE>& chain);
// The next `times` calls of `call` answer `error` and change nothing.
TARROCKY_EXPORT void tarrocky_test_fail(TARROCKY_CALL call, int error, unsigned times = 1);

#endif
