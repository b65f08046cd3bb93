// What the packet container's sensitivity access object asks of the SEU sensitivity code,
// registered as a provider: the sensitivity ID of a CRAM image, and the sensitivity map of a
// device (definition loaded, map data bound to the sensitivity data, filled for an ID and
// written as a hexadecimal ".smh" file).  Without a provider the operations are the fatal
// internal error "not available: <CLASS>::<member>".  Internal to the library; tests register
// doubles from the test folder.
//
// Threading: register before the first call and withdraw after the last.
#pragma once

#include <cstdint>

class FIO_PATH;
class PGMIO_IPOF2_SENSITIVITY_DATA;
class ZUR_UROICE;

class PGMIO_POF2_SENSITIVITY_SERVICES
{
public:
    enum RESULT
    {
        WRITTEN,
        NO_DEFINITION,  // the device has no sensitivity definition: nothing written
        WRITE_FAILED    // the file could not be written: nothing left at its name
    };

    virtual ~PGMIO_POF2_SENSITIVITY_SERVICES() = default;
    // The ID of a CRAM image of `n_bits` bits.
    virtual std::uint32_t compute_sensitivity_id(const unsigned char* cram, std::uint32_t n_bits) = 0;
    // Writes the map of `device` for the masks of `sensitivity_data` and `id` at `smh_path`.
    virtual RESULT write_map(const ZUR_UROICE* device, PGMIO_IPOF2_SENSITIVITY_DATA* sensitivity_data,
                             std::uint32_t id, const FIO_PATH& smh_path) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_POF2_SENSITIVITY_SERVICES* pgmio_register_pof2_sensitivity_services(PGMIO_POF2_SENSITIVITY_SERVICES* services);
