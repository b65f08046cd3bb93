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

// Forgets every definition, cable, injected failure and scripted answer.
TARROCKY_EXPORT void tarrocky_test_reset();
// Adds (or replaces) a cable whose chain holds these devices; the chain starts unscanned.
TARROCKY_EXPORT void tarrocky_test_add_cable(const std::string& name, const std::vector<TARROCKY_CHAIN_DEVICE>& chain);
// The next `times` calls of `call` answer `error` and change nothing.
TARROCKY_EXPORT void tarrocky_test_fail(TARROCKY_CALL call, int error, unsigned times = 1);

// One scripted answer of jsrv_get_defined_devices: the code it returns, the count it writes
// back and the records it copies into the caller's array (at most the caller's count, and
// only when an array is given).  The records' names are the test's and must outlive the call.
struct TARROCKY_DEFINED_ANSWER
{
    int error;
    unsigned count;
    std::vector<JSRV_DEVICE> records;
};
// The next calls of jsrv_get_defined_devices answer these, one per call, in order, whatever
// is defined; a server that misbehaves, for the tests of its callers.
TARROCKY_EXPORT void tarrocky_test_script_defined_devices(const std::vector<TARROCKY_DEFINED_ANSWER>& answers);

#endif
