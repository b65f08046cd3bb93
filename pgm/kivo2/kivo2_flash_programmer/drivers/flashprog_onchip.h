// Single-access routines of the on-chip flash (the on-chip monitor does the same on the
// target): the session runs them in single-access mode.
#pragma once

#include <cstdint>

class KIVO2FLASH;

// Sets (protect) or clears the write protection of every sector: 0, or -1 on a failed access.
int onchip_set_write_protect(KIVO2FLASH* session, std::uint32_t csr, bool protect);
// Waits until the flash is idle: 0, or -1 when the status could not be read or stayed busy.
int onchip_wait(KIVO2FLASH* session, std::uint32_t csr);
// Erases the page at the offset: 0, or 1.
int onchip_erase_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset);
// Programs the 4 bytes at base + offset: 4, or 0.
int onchip_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                          const std::uint8_t* data);
