// Single-access routines of the on-chip flash (the on-chip monitor does the same on the
// target): the session runs them in single-access mode.
#pragma once

#include "flashprog.h"

#include <cstdint>

class KIVO2FLASH;
class ZUR_UROICE;

// Sets (protect) or clears the write protection of every sector: 0, or -1 on a failed access.
int onchip_set_write_protect(KIVO2FLASH* session, std::uint32_t csr, bool protect);
// Waits until the flash is idle: 0, or -1 when the status could not be read or stayed busy.
int onchip_wait(KIVO2FLASH* session, std::uint32_t csr);
// Erases the page at the offset: 0, or 1.
int onchip_erase_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset);
// Programs the 4 bytes at base + offset: 4, or 0.
int onchip_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                          const std::uint8_t* data);

// Bytes per page of the device enumeration value, 0 when the table has none.
std::uint32_t onchip_page_size(int die);

constexpr std::uint32_t ONCHIP_NO_CSR = 0xFFFFFFFFu;

// The driver of the FPGA's own flash: its contents appear as memory at the base address, the
// controller's status and control registers at the CSR address (0xFFFFFFFF: none given, which
// allows reading back and verifying only).  The flash does not identify itself, so identify
// finds the FPGA on the cable's JTAG chain, looks it up in the device catalogue and builds the
// layout from the device's on-chip flash blocks and its page size.
class FLASHPROG_ONCHIP final : public FLASHPROG
{
public:
    FLASHPROG_ONCHIP(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base, std::uint32_t csr);

    int identify() override;
    int read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    bool can_checksum() override { return false; }
    int erase_block(std::uint32_t offset) override;
    int program(std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                std::uint32_t length) override;

    // 0 when the registers at the CSR address behave as the controller's, else -1 (the status
    // register is given back its first value when the probe wrote to it).
    int probe_onchip_registers();

    std::uint32_t m_base_address;
    std::uint32_t m_csr_address;

private:
    int find_device(const ZUR_UROICE*& device);
    int build_layout(const ZUR_UROICE& device);
};
