// The bit-access object and its programmer-bit records.
#include "pgmio_fbgen_proxy_export.h"

#include "fbgen.h"
#include "vessick_internal_error.h"

#include <cstring>
#include <new>

// Keeps a private copy of a run of programmer bits with its three names, and frees the generator
// and records that a bit-access object owns. The buffer starts zeroed, so null data leaves all
// bits 0.
PGMIO_FBGEN_PROGRAMMER_BITS::PGMIO_FBGEN_PROGRAMMER_BITS(const std::string& block_name,
                                                         const std::string& dyn_data_name, const std::string& ob_name,
                                                         const unsigned char* data, std::uint32_t n_bits)
    : m_block_name(block_name), m_dyn_data_name(dyn_data_name), m_ob_name(ob_name),
      m_data(new (std::nothrow) unsigned char[n_bits / 8 + 1]()), m_n_bits(n_bits)
{
    if (m_data == nullptr)
        PGMIO_INTERNAL_ERROR("data != NULL");
    // Rounds up to whole bytes: 9 bits copy 2 bytes, exactly the 9 / 8 + 1 allocated.
    if (data != nullptr)
        std::memcpy(m_data, data, (std::size_t(n_bits) + 7) / 8);
}

PGMIO_FBGEN_PROGRAMMER_BITS::~PGMIO_FBGEN_PROGRAMMER_BITS()
{
    delete[] m_data;
}

PGMIO_FBGEN_BIT_ACCESS::~PGMIO_FBGEN_BIT_ACCESS()
{
    delete m_generator;
    for (PGMIO_FBGEN_PROGRAMMER_BITS* record : m_programmer_bits)
        delete record;
}
