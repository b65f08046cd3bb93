// The driver of a serial configuration flash behind the older SPI controller (ZPDS): the driver
// finds the controller's registers by probing near the base address and sends the flash raw SPI
// commands through the SPI monitor (spi_transfer).  The device's layout comes from override data
// named by its identifier, or by its signature when it has none.  Devices over 16 MB are
// addressed in 4-byte mode, entered before and left after every read, erase and program.
#pragma once

#include "flashprog.h"

#include <cstdint>

class FLASHPROG_ZPDS final : public FLASHPROG
{
public:
    FLASHPROG_ZPDS(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base);

    int identify() override;
    // The length, or -1 when a transfer (or the entry into 4-byte mode) failed.
    int read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    bool can_checksum() override { return false; }
    // 0, or -1 when a transfer failed; nothing is erased when 4-byte mode could not be entered.
    int erase_block(std::uint32_t offset) override;
    // Bytes programmed; -1 when a page transfer failed, 0 when 4-byte mode could not be entered.
    int program(std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                std::uint32_t length) override;

    // 0 when the registers at the address behave as the controller's, else -1 (their first
    // values written back where the probe changed them).
    int probe_spi_registers(std::uint32_t address);
    // 0, or 8 with the reason posted.
    int enter_4byte_mode();
    int exit_4byte_mode();

    std::uint32_t m_base_address;
    std::uint32_t m_registers = 0xFFFFFFFF;  // found by identify
    bool m_four_byte = false;

private:
    int set_4byte_mode(bool enter);
    // The command byte and the offset as an address of 3 or 4 bytes; the bytes put.
    unsigned command(std::uint8_t* out, std::uint8_t code, std::uint32_t offset) const;
};
