// The driver of a serial configuration flash behind the newer flash controller (ZPDQ): the
// flash contents appear as memory at the base address and the controller's registers at the
// CSR address take write-enable and erase operations.  The device's layout comes from override
// data named by its identifier.  The single-access routines below are what the session runs in
// single-access mode (the ZPDQ monitor does the same on the target).
#pragma once

#include "flashprog.h"

#include <cstdint>
#include <string>

class KIVO2FLASH;

// Erases the 64 KB sector holding the offset: 0, or 1 when the status could not be read or the
// flash stayed busy.
int zpdq_erase_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset);
// Programs the 4 bytes at base + offset: 4, or 0 on failure.
int zpdq_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                        const std::uint8_t* data);

class FLASHPROG_ZPDQ final : public FLASHPROG
{
public:
    FLASHPROG_ZPDQ(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base, std::uint32_t csr);

    int identify() override;
    // Bytes read: the length, or those read before a failed access.
    int read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    bool can_checksum() override { return false; }
    int erase_block(std::uint32_t offset) override;
    int program(std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                std::uint32_t length) override;

    // True when the registers at the CSR address read as the controller's (no reserved bit set).
    bool probe_zpdq_registers();
    // "ZPDQ-" and the low byte of RD_RDID in two lowercase hexadecimal digits.
    bool zpdq_section_name(std::string& name);
    // The section's sector count (1 to 65535); false with the reason posted.
    bool find_zpdq_layout(const std::string& name, std::uint32_t& sector_count);

    std::uint32_t m_base_address;
    std::uint32_t m_csr_address;
};
