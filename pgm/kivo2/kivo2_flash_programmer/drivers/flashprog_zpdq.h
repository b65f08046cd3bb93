// Single-access routines of the newer serial flash controller (the ZPDQ monitor does the same
// on the target): the session runs them in single-access mode.
#pragma once

#include <cstdint>

class KIVO2FLASH;

// Erases the 64 KB sector holding the offset: 0, or 1 when the status could not be read or the
// flash stayed busy.
int zpdq_erase_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset);
// Programs the 4 bytes at base + offset: 4, or 0 on failure.
int zpdq_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                        const std::uint8_t* data);
