// The flash mapping of parallel flash behind a flash loader (PGMIO_CFI_MAPPING): the setup's
// pages, boot and user HEX data and the loader's option bits in one image of a parallel flash,
// or in the two halves of a pair of flashes on a 32-bit bus.
//
// Option bits: 129 bytes at the setup's option start address.  The loader reads each page's
// start and end in 8 KB units from 16-bit fields (2-byte entries below POF version 2, start and
// end in 4-byte entries from version 2), bytes 120 to 127 hold the NAND reserved block, byte
// 128 the version.  While the option bits are in use (the option-register flag of the setup),
// every page start must be a multiple of 8 KB and both fields must fit in 16 bits; automatic
// pages are rounded up to 8 KB.  Broken address rules refuse the conversion (result 5) before
// any image is handed back; nothing is ever truncated.
//
// Results inside create_flash_image: 1 does not fit (cant_fit set), 3 unusable device, 4 page
// in the NAND reserved block, 5 an address rule broken, 7 map file, overlap or a block on the
// option bits.  The gap and image-size parameters of the common signature are not used.
//
// Threading: none; one conversion at a time uses a mapping.
#pragma once

#include "pgmio_flash_mapping.h"

#include <cstdint>
#include <string>
#include <vector>

class VESSICK_EXPORT PGMIO_CFI_MAPPING : public PGMIO_FLASH_MAPPING
{
public:
    static constexpr std::uint32_t OPTION_BYTES = 129;
    static constexpr std::uint32_t OPTION_BITS = OPTION_BYTES * 8;
    // The loader's page unit.
    static constexpr std::uint32_t LOADER_BLOCK = 0x2000;

    // Bound to the flash's constants ("pcf != NULL").
    explicit PGMIO_CFI_MAPPING(const PGMIO_PCF_FILE_INFO* pcf);
    ~PGMIO_CFI_MAPPING() override;

    // Places every rank, builds the option bits and the secondary image with the result
    // mapping, deals out the dual-flash halves and writes the HEX files asked for.  True when
    // done; false after the messages (the images stay in pof_bitfields when only the option
    // check of the copied blocks or a HEX file failed).
    bool create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                            std::uint32_t* image_size_out, bool update_image, std::uint32_t* gap_address_out,
                            std::uint32_t* gap_size_out) override;
    // Start and end of page `page_index` (every page for -1 as unsigned): 0, 1 when the page's
    // data do not fit its range, 4 when a given page lies in the NAND reserved block, 5 when a
    // page breaks the loader's address rules.  Only inside create_flash_image.
    int assign_page_addresses(PGMIO_CCF* setup, unsigned page_index) override;

    // The sector size of automatic placement: INI "PGMIO_FLASH_SECTOR_SIZE" ("0x..." or
    // decimal), 0x20000 when absent, unreadable, 0 or not a power of two.
    static std::uint32_t sector_size();
    // The loader's start and end fields of a page at `start` of `n_bytes` bytes; false when
    // either needs more than 16 bits.
    static bool option_fields(std::uint32_t start, std::uint32_t n_bytes, std::uint16_t& start_field,
                              std::uint16_t& end_field);

    std::uint32_t get_last_end_address() const { return m_last_end_address; }

private:
    // The steps of one image over the state they share.
    struct CFI_IMAGE;
    int assign_cfi_page_address(PGMIO_CCF* setup, unsigned page, std::uint32_t sector);
    // 0, or 7 after the prompt for the first two pages (or a page and the option bits) that
    // share a byte.
    int check_page_overlap(PGMIO_CCF* setup);
    // Data-less copies of a kind's blocks into `target`; 7 (after copying) when one covers the
    // option bits in use.
    int copy_block_addresses(int kind, PGMIO_FLASH_MAPPING* target, PGMIO_CCF* setup, int index);
    void add_page_option_entry(PGMIO_CCF* setup, unsigned page, std::uint16_t version, PGMIO_FLASH_MAPPING* target,
                               unsigned char* option);
    // 0, or 5 after the prompt when the option area, the NAND reserved block or a page-table
    // value does not fit the image or the option bits.
    int check_option_layout(PGMIO_CCF* setup, std::uint32_t flash_bytes, std::uint16_t version);
    static void attach_dual_cfi_info(PGMIO_BITFIELD* half, std::uint32_t half_bytes, const std::string& name,
                                     std::uint16_t version, bool lower_word);

    std::uint32_t m_last_end_address;
    unsigned m_prev_page_addr_mode;
    // Pages given addresses in this conversion (the overlap check skips the others).
    std::vector<bool> m_assigned;
};
