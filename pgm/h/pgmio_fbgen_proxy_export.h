// The frame generator's bit access that a chain element keeps after a conversion of the
// frame-generator flow (PGM_CHAIN_ELEMENT::bit_access), and the programmer-bit records it
// holds.
//
// PGMIO_FBGEN_PROGRAMMER_BITS: one value that the programmer sets in a generator block: block
// name, dyn-data group name and option-bit name, the value's width in bits and a zero-filled
// buffer of width / 8 + 1 bytes holding the value, least significant bit of byte 0 first.
//
// PGMIO_FBGEN_BIT_ACCESS: a second generator loaded with the image's option bits and the
// programmer bits (owned; null on the assembler path or when none could be made), the
// records in the order they were added (owned), and the names of the blocks already added to
// the generator.  The destructor frees all of it.  The chain element owns the object.
//
// Threading: one thread at a time.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FBGEN_IGEN;

class VESSICK_EXPORT PGMIO_FBGEN_PROGRAMMER_BITS
{
public:
    // Copies the names and the first ceil(n_bits / 8) bytes of `data` (null: the value 0).
    PGMIO_FBGEN_PROGRAMMER_BITS(const std::string& block_name, const std::string& dyn_data_name,
                                const std::string& ob_name, const unsigned char* data, std::uint32_t n_bits);
    ~PGMIO_FBGEN_PROGRAMMER_BITS();
    PGMIO_FBGEN_PROGRAMMER_BITS(const PGMIO_FBGEN_PROGRAMMER_BITS&) = delete;
    PGMIO_FBGEN_PROGRAMMER_BITS& operator=(const PGMIO_FBGEN_PROGRAMMER_BITS&) = delete;

    std::string m_block_name;
    std::string m_dyn_data_name;
    std::string m_ob_name;
    unsigned char* m_data;
    std::uint32_t m_n_bits;
};

class VESSICK_EXPORT PGMIO_FBGEN_BIT_ACCESS
{
public:
    PGMIO_FBGEN_BIT_ACCESS() = default;
    ~PGMIO_FBGEN_BIT_ACCESS();
    PGMIO_FBGEN_BIT_ACCESS(const PGMIO_FBGEN_BIT_ACCESS&) = delete;
    PGMIO_FBGEN_BIT_ACCESS& operator=(const PGMIO_FBGEN_BIT_ACCESS&) = delete;

    FBGEN_IGEN* get_generator() const { return m_generator; }
    const std::vector<PGMIO_FBGEN_PROGRAMMER_BITS*>& get_programmer_bits() const { return m_programmer_bits; }

    FBGEN_IGEN* m_generator = nullptr;
    std::vector<PGMIO_FBGEN_PROGRAMMER_BITS*> m_programmer_bits;
    std::map<std::string, int> m_added_blocks;
};
