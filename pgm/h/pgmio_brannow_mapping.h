// The flash mapping of the configuration-flash devices (PGMIO_BRANNOW_MAPPING): pages, boot
// data and user HEX data placed into one device image, pages after the option register and
// optionally wrapped from the device's last byte L to its start, the page table written into
// the option register, and support for remote- and local-update images.
//
// Device constants: the first configuration-flash record (PGMIO_BRANNOW_CONSTANTS) gives O, the
// byte address of the option register, and L; the register is get_size_of_option_register
// bits long.  A device whose L or register lies outside its image, or whose page-table option
// descriptors (11, 30, 31, 35) or slot fields lie outside the register, fails the conversion
// with EPGMIO_UNSUPPORTED_DEVICE naming the device.
//
// Wrap-around ("PGM_ALLOW_MEMORY_WRAP_AROUND", default on): one block per mapping may run past
// L and continue at address 0 below O.  A block that starts beyond L never wraps.  The map row
// of a wrapped block ends in "\t(wrapped around)"; each block keeps its own row start.
//
// Result codes of the placement members: 0 success, 1 does not fit, 2 an update page does not
// match the recorded layout, 3 the device is unusable, 7 overlap or map file.
//
// State: m_wrap_used and m_reserved (the next free page address) persist across calls.
// Threading: none; one conversion at a time uses a mapping.
#pragma once

#include "pgmio_old_cfg_dev_mapping.h"

#include <cstdint>
#include <vector>

class VESSICK_EXPORT PGMIO_BRANNOW_MAPPING : public PGMIO_OLD_CFG_DEV_MAPPING
{
public:
    // Bound to the device's constants ("pcf != NULL").
    explicit PGMIO_BRANNOW_MAPPING(const PGMIO_PCF_FILE_INFO* pcf);
    ~PGMIO_BRANNOW_MAPPING() override;

    // Places boot, page and HEX data by the setup's rank list, writes the option register with
    // its page table, checks overlaps and appends one image.  Only cant_fit of the
    // out-parameters is used.  False after the reason was reported (cant_fit set for data that
    // do not fit).
    bool create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                            std::uint32_t* used_bytes, bool flag, std::uint32_t* gap_address,
                            std::uint32_t* gap_size) override;
    // Gives page `page_index` its start address: 0, 1 (does not fit) or 2 (update mismatch).
    int assign_page_addresses(PGMIO_CCF* setup, unsigned page_index) override;
    // Copies the blocks into the image (of the device's bytes), wrapping at most one: 0 or 1.
    // duplicate_flash_count and address_info are not used.
    int map_blocks(BLOCK_LIST& blocks, std::uint32_t& highest_end, unsigned char* image, bool write_map,
                   unsigned duplicate_flash_count, std::vector<std::uint32_t>* address_info) override;
    // Overlaps among pages, HEX data and (with the flag) the option register: 0, or 7 after
    // the overlap prompt.
    int check_data_overlap(bool include_option_register) override;
    // True when a HEX block starts below O or bottom-boot data exist.
    bool has_boot_data() const;

    bool is_wrap_used() const { return m_wrap_used; }

protected:
    int place_local_update_page(unsigned page, std::uint32_t needed_bytes, PGMIO_CCF* setup, std::uint32_t& start);
    int check_update_page(std::uint32_t a, std::uint32_t b, std::uint32_t start, std::uint32_t bits);
    // False after EPGMIO_UNSUPPORTED_DEVICE when a descriptor or slot field lies outside the
    // register.
    bool write_page_option_entries(PGMIO_CCF* setup);
    void write_update_option_flags(PGMIO_CCF* setup, std::uint32_t u);
    std::uint32_t option_register_bytes() const;

private:
    bool m_wrap_used;
    // Set only when a block has really been split at L (m_wrap_used also forbids wrapping).
    bool m_block_wrapped;
};
