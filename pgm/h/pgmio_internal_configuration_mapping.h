// The flash mapping of devices with on-chip configuration flash (PGMIO_INTERNAL_CONFIGURATION_
// MAPPING): configuration pages go into the configuration sectors (CFM0 to CFM2), user flash
// data into the user sectors (UFM0, UFM1, and CFM sectors a scheme leaves free), the internal
// configuration bits into their own sector, and a 16-byte header with the ICB backup and a
// CRC-16 in front of each configuration image.  With the update flag only the second image of a
// dual-image device is replaced.
//
// Sector table: the device's PGMIO_INTERNAL_FLASH_CONSTANTS; kinds 1 UFM1, 2 UFM0, 3 CFM2,
// 4 CFM1, 5 CFM0, 6 ICB, 8 the flash word width W in bits (its size field).  Page data are
// written in words of W bits, user flash and inserted memory files in 32-bit words: data bit k
// goes to bit W - 1 - (k mod W) of the little-endian word k / W.  The image starts erased and
// only 0 bits are written.
//
// Memory files (the user flash file and the CFM0/CFM1 insert files): a name ending in ".hex"
// is read as Ulvek HEX (the file's data end at its highest address), any other as a memory
// initialisation file.  Data reaching past the space they are read for are refused with
// EPGMIO_CANT_FIT_INSERTED_USER_DATA; nothing is cut.
//
// Keys: an encrypting first element of page 0 (or of page 1 with two pages) gives the ICB its
// key when the programmer's hidden switch 1 is on.  The key is read in place; no copy of it
// outlives the ICB build, and no trace shows it.
//
// Result codes inside create_flash_image: 1 does not fit (cant_fit, capacity message), 3 a
// memory file was not read, 6 an insert address outside the free part of its region, 7 the map
// file.  A full image for a sector table without a word width of 64 or 128 bits posts
// EPGMIO_UNSUPPORTED_DEVICE and fails.  Other broken device tables or images are internal errors.
//
// Threading: none; one conversion at a time uses a mapping.
#pragma once

#include "pgmio_flash_mapping.h"

#include <cstdint>
#include <string>
#include <vector>

class VESSICK_EXPORT PGMIO_INTERNAL_CONFIGURATION_MAPPING : public PGMIO_FLASH_MAPPING
{
public:
    PGMIO_INTERNAL_CONFIGURATION_MAPPING();
    explicit PGMIO_INTERNAL_CONFIGURATION_MAPPING(const PGMIO_PCF_FILE_INFO* pcf);
    ~PGMIO_INTERNAL_CONFIGURATION_MAPPING() override;

    // Builds the full image (or, with update_image, the update image) and appends it.
    // image_size_out gets its byte size, gap_address_out / gap_size_out the user flash gap
    // that was skipped (0 when none); each may be null.
    bool create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                            std::uint32_t* image_size_out, bool update_image, std::uint32_t* gap_address_out,
                            std::uint32_t* gap_size_out) override;

    // Appends to the target's list of the same kind a data-less copy of every block of this
    // mapping's list (name, start, bit size, bits used, user data); 0.
    int copy_block_info(int kind, PGMIO_FLASH_MAPPING* target) const;

    // The map rows of a mapping's blocks, kinds 0, 3, 2 and 1 in that order.
    static std::string write_flash_map_listing(const PGMIO_FLASH_MAPPING* mapping);

    struct TARGET;

    // A run of flash sectors: their bits and lowest byte address (all ones when empty).
    struct REGION
    {
        std::uint64_t bits = 0;
        std::uint32_t address = 0xFFFFFFFFu;
    };

protected:
    // The configuration region of page `page` under scheme `mode`.
    static REGION get_page_region(const PGMIO_PCF_FILE_INFO* pcf, int family, unsigned mode, unsigned page);
    // The user flash region and its gap for a die type and scheme.
    static void get_ufm_region(const PGMIO_PCF_FILE_INFO* pcf, int family, int die, unsigned mode, REGION& region,
                               REGION& gap);
    // Reads a memory file: `wanted_bits` bits (0: the file's own size, at most limit_bytes).
    // 0 with the bytes (0xFF where the file has none), 1 after EPGMIO_CANT_FIT_INSERTED_USER_DATA
    // naming `section` and `free_bytes` when the data reach past the space, 3 when it cannot be
    // read (the reader posted why).
    static int read_memory_file(const std::string& path, std::uint64_t wanted_bits, std::uint64_t limit_bytes,
                                const std::string& section, std::uint64_t free_bytes,
                                std::vector<unsigned char>& data);
    // The 16-byte header of a configuration image with the 8 ICB backup bytes.
    static void fill_image_header(unsigned char* header, const unsigned char* backup);

private:
    // The steps of a full image over the state they share.
    struct FULL_IMAGE;
    bool create_update_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                             std::uint32_t* image_size_out, const TARGET& target);
    bool finish_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, PGMIO_BITFIELD* image,
                      const std::string& device_name, bool with_option_listing, const PGMIO_PCF_FILE_INFO* pcf);
};
