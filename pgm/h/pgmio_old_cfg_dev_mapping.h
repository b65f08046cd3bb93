// The flash mapping of the legacy serial configuration devices (PGMIO_OLD_CFG_DEV_MAPPING).
// Such a device holds an option register at its start followed by a fixed amount of
// configuration data; a bitstream longer than one device is cut into slices over a chain of
// identical devices, one image per device.
//
// The option register is built from the device's option records, in the order of their list:
// register bit k is bit k mod 8 of byte k / 8.  Every record must lie inside the register;
// a record that does not is refused with EPGMIO_UNSUPPORTED_DEVICE naming the configuration
// device, and nothing is built.
//
// build_option_bits and write_usercode_checksum serve the configuration-flash device mapping
// as well.  The class keeps the base's placement slots; its create_flash_image uses none of
// them and writes no map file.
//
// Threading: none; one conversion at a time uses a mapping.
#pragma once

#include "pgmio_flash_mapping.h"

#include <cstdint>
#include <vector>

class VESSICK_EXPORT PGMIO_OLD_CFG_DEV_MAPPING : public PGMIO_FLASH_MAPPING
{
public:
    // Bound to the configuration device's constants ("pcf != NULL").
    explicit PGMIO_OLD_CFG_DEV_MAPPING(const PGMIO_PCF_FILE_INFO* pcf);
    ~PGMIO_OLD_CFG_DEV_MAPPING() override;

    // Cuts the first configuration page into one slice per device, each behind its own option
    // register, and appends one image of the device's bits per slice.  The user-code counter
    // (file option 10) starts each register and counts up per device when the setup asks for
    // it.  False with cant_fit cleared when a device that cannot be chained would need
    // several devices, when the device is unknown or has no room for data, or when an option
    // record lies outside the register; the reason is posted.  used_bytes, when given, gets
    // the byte size of one image; the other out-parameters are not used.
    bool create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                            std::uint32_t* used_bytes, bool flag, std::uint32_t* gap_address,
                            std::uint32_t* gap_size) override;

    // Builds the option register of one device (the first from zeros; a later one from ones
    // with byte 3 = 0x01) and stores it as the option block "OPTION BITS" at `start_address`.
    // The register size in bits; 0 when the device has no option records, and 0 after posting
    // EPGMIO_UNSUPPORTED_DEVICE when a record lies outside the register (the option block is
    // then left as it was).
    std::uint32_t build_option_bits(PGMIO_CCF* setup, bool first_device, std::uint32_t counter,
                                    std::uint32_t start_address);
    // Writes the image's checksum, taken without the user-code field, into that field of the
    // option register (the first record of kind 10; nothing without one).
    void write_usercode_checksum(PGMIO_BITFIELD* image);
};
