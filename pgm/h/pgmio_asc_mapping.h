// The flash mapping of serial configuration flash (PGMIO_ASC_MAPPING): the maker's serial
// configuration devices and the flashes of the serial-flash database, also chains of up to
// three identical cascaded flashes that the FPGA sees as one address space.
//
// create_flash_image places the setup's ranks (pages, top-boot and HEX data, the
// boot-information block) into one image spanning every cascaded flash, checks each page
// against the reach and the die boundaries of the FPGA, writes the 32-byte cascade header of
// a chain and hands back one image, or one image per flash for a cascaded POF.
//
// Sizes: the device and the whole chain are counted in 64 bits; a chain of 2^32 bits or more
// is refused (EPGMIO_UNSUPPORTED_DEVICE, result 3), since image sizes and flash addresses are
// 32-bit.
//
// Threading: none; one conversion at a time uses a mapping.
#pragma once

#include "pgmio_flash_mapping.h"

#include <cstdint>
#include <string>
#include <vector>

class VESSICK_EXPORT PGMIO_ASC_MAPPING : public PGMIO_FLASH_MAPPING
{
public:
    // Bound to the flash's constants ("pcf != NULL").
    explicit PGMIO_ASC_MAPPING(const PGMIO_PCF_FILE_INFO* pcf);
    ~PGMIO_ASC_MAPPING() override;

    // Results: 0 done; 1 does not fit or lies beyond the FPGA's reach
    // (cant_fit set); 3 unusable device or HEX file; 5 an address rule broken; 7 map file,
    // overlap or HEX conflict.  gap_address / gap_size are not used.
    bool create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                            std::uint32_t* used_bytes, bool flag, std::uint32_t* gap_address,
                            std::uint32_t* gap_size) override;
    // One page at a time: a given range answers 1 when it is smaller than the page; an
    // automatic page gets find_free_address and its auto-placed flag; otherwise 0.
    int assign_page_addresses(PGMIO_CCF* setup, unsigned page_index) override;
    // Appends data-less, locked descriptors (size, start, name) of a kind's blocks (all for
    // index -1, else the block at `index`) to the target's list of the same kind; 0.
    virtual int copy_block_info(int kind, PGMIO_FLASH_MAPPING* target, PGMIO_CCF* setup, int index);

    // The start of an automatic page of n_bytes bytes: the first gap at or after the base
    // (0x20 behind a cascade header, 0x100000 behind a boot-information area, else 0) between
    // the blocks placed so far; 256-byte aligned above 128 megabits in active-serial schemes.
    // The candidate only moves forward, so no page lands below the base.
    std::uint32_t find_free_address(PGMIO_CCF* setup, std::uint32_t n_bytes);
    // The boot-information block's name (empty without one).
    std::string get_cmf_data_name() const;

    // The name of u >= 2 cascaded flashes of `device_bits` bits each.
    static std::string cascaded_device_name(const std::string& name, std::uint64_t device_bits, unsigned used);
    // Bytes 12 to 31 of the cascade header into `image` (32 bytes or more).
    static void write_cascade_header(unsigned char* image, std::uint32_t boot_address, std::uint64_t device_bits,
                                     unsigned die_count);

private:
    // The steps of one image over the state they share.
    struct ASC_IMAGE;
    // The reach and die checks of one placed page against the first FPGA of its chain: 0, 1
    // beyond the reach, 5 across a die; records the lowest page and the boot page address.
    int check_page_reach(PGMIO_CCF* setup, unsigned page, const std::vector<std::uint32_t>& address_info,
                         unsigned die_count, std::uint32_t& lowest_page, std::uint32_t& boot_address,
                         bool& boot_found);
    // Moves the first 256 bits of the image n_bits further (0 bits of the image carried over).
    static void apply_front_padding(unsigned char* image, std::uint32_t image_bytes, std::uint32_t n_bits);
};
