// Helpers shared by the image sources.  Internal to the library.
#pragma once

#include <cstdint>

// Bytes of a section of n bits.
inline std::uint64_t pgmio_section_bytes(std::uint64_t n_bits)
{
    return (n_bits + 7) / 8;
}
