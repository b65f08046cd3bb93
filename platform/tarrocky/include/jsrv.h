// JTAG server client: the server's table of user-defined devices and the device chains
// behind its download cables.  This programmer keeps both in the process: devices defined
// here are known to every later call of the same process.
//
// Every call answers a JSRV_ERROR code, 0 for success.
#ifndef JSRV_H
#define JSRV_H

#include <cstdint>

#define TARROCKY_EXPORT __attribute__((visibility("default")))

enum JSRV_ERROR : int
{
    JSRV_SUCCESS = 0,
    JSRV_ERROR_INVALID_ARGUMENT = 3,     // null pointer, empty or over-long name, IR length 0
    JSRV_ERROR_NOT_FOUND = 6,            // no such device definition or download cable
    JSRV_ERROR_ALREADY_DEFINED = 21,     // the IDCODE (under its mask) is defined already
    JSRV_ERROR_TABLE_FULL = 40,          // more than JSRV_MAX_DEFINED_DEVICES definitions
    JSRV_ERROR_CHAIN_NOT_SCANNED = 38,   // the chain must be scanned before it is read
    JSRV_ERROR_BUFFER_TOO_SMALL = 47,    // no record array, or too few records; the count is filled in
};

constexpr unsigned JSRV_MAX_DEFINED_DEVICES = 4096;
constexpr unsigned JSRV_MAX_NAME_LENGTH = 255;

// One device (24 bytes): its IDCODE, the IDCODE bits the server ignores, its instruction
// register length and its name (NUL-terminated).  Names returned by the server stay valid
// until the next call that defines or undefines a device.
struct JSRV_DEVICE
{
    std::uint32_t idcode;
    std::uint32_t mask;
    std::uint8_t ir_length;
    std::uint8_t reserved[7];
    const char* name;
};
static_assert(sizeof(JSRV_DEVICE) == 24, "JSRV_DEVICE is exchanged as 24 bytes");

struct JSRV_CHAIN_IMPL;
typedef JSRV_CHAIN_IMPL* JSRV_HARDWARE;

// The user-defined devices in order of definition.  *count holds the size of `devices`
// and receives the number of definitions; JSRV_ERROR_BUFFER_TOO_SMALL when `devices` is
// null or too small (nothing is copied then).
TARROCKY_EXPORT int jsrv_get_defined_devices(unsigned* count, JSRV_DEVICE* devices);
// Defines a device.  Two definitions clash when their IDCODEs agree on every bit that
// neither mask ignores.
TARROCKY_EXPORT int jsrv_define_device(const JSRV_DEVICE* device);
// Removes the definition with exactly this IDCODE and mask.
TARROCKY_EXPORT int jsrv_undefine_device(std::uint32_t idcode, std::uint32_t mask);

// The chain behind the download cable of this name (names compared exactly).
TARROCKY_EXPORT int jsrv_find_hardware(const char* cable_name, JSRV_HARDWARE* hardware, unsigned timeout_ms);
// The chain's devices, nearest to TDI first: IDCODE, IR length, and with `with_names` the
// name of the first definition that matches the IDCODE (null when none).  *count as for
// jsrv_get_defined_devices.  JSRV_ERROR_CHAIN_NOT_SCANNED until the chain is scanned.
TARROCKY_EXPORT int jsrv_read_device_chain(JSRV_HARDWARE hardware, unsigned* count, JSRV_DEVICE* devices,
                                           bool with_names);
TARROCKY_EXPORT int jsrv_scan_device_chain(JSRV_HARDWARE hardware);

#endif
