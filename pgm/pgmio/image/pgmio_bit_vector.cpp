// Bit vectors: construction, copies and stitches.
#include "pgmio_bit_vector.h"

#include "pgmio_bit_ops.h"
#include "pgmio_bit_vector_slab.h"
#include "pgmio_image_memory.h"
#include "vessick_internal_error.h"

#include <cstring>

namespace
{
// Entries are matched to the enumerators by position alone, so a new type needs its name at the
// same index. An entry missing at the end would be a null pointer, and
// pgmio_bit_vector_type_debug_name would return it.
const char* const s_type_names[PGMIO_BIT_VECTOR_TYPE_MAX] = {
    "PGMIO OPTION FRAME",      "PGMIO CBI OPTION FRAME",  "PGMIO CFF FRAME",
    "PGMIO CORE FRAME",        "PGMIO CORE W4 FRAME",     "PGMIO POSTAMBLE FRAME",
    "PGMIO PADDING FRAME",     "PGMIO GENERAL BV FRAME",  "PGMIO FIF PR INST FORMAT",
    "PGMIO FIF PR INST BS",    "PGMIO FIF PR INST BS MAP", "PGMIO FIF FRAME GENERAL INFO",
    "PGMIO FIF FRAME BODY",    "PGMIO FIF FRAME MASK BS", "PGMIO FIF FRAME MASK BS MAP",
    "PGMIO CMF DESCRIPTOR",    "PGMIO IO MAIN DESCRIPTOR", "PGMIO FPGA MAIN DESCRIPTOR",
    "PGMIO BITASM DATA"};

// Rounds up to whole bytes: 9 bits give (9 + 7) / 8 = 2. The 64-bit parameter keeps the addition
// from wrapping for sizes close to 2^32.
std::uint64_t pgmio_bv_bytes(std::uint64_t bits)
{
    return (bits + 7) / 8;
}

unsigned char* pgmio_bv_alloc(std::uint64_t bits, int fill)
{
    const std::uint64_t n = pgmio_bv_bytes(bits);
    // An empty vector is represented by a null buffer, so code that hands m_data to memcpy or
    // memset has to rule out zero bytes first.
    if (n == 0)
        return nullptr;
    unsigned char* data = new unsigned char[n];
    // The advice is given before the memset, which is the first write to the new bytes.
    pgmio_advise_huge_pages(data, n);
    std::memset(data, fill, n);
    return data;
}

std::uint32_t pgmio_bv_size(unsigned long bit_size)
{
    // Tested before the narrowing; a size of 2^32 would otherwise turn into 0 and give an empty
    // vector.
    PGMIO_ASSERT(bit_size <= 0xFFFFFFFFul);
    return static_cast<std::uint32_t>(bit_size);
}
}  // namespace

const char* pgmio_bit_vector_type_debug_name(PGMIO_BIT_VECTOR_TYPE type)
{
    // The range test keeps an out-of-range value from indexing past the table; the caller then
    // gets an empty string instead of a null pointer.
    return (type >= 0 && type < PGMIO_BIT_VECTOR_TYPE_MAX) ? s_type_names[type] : "";
}

PGMIO_BIT_VECTOR::PGMIO_BIT_VECTOR(std::uint32_t bit_size, PGMIO_BIT_VECTOR_TYPE type)
    : m_bit_size(bit_size), m_data(pgmio_bv_alloc(bit_size, 0)), m_padding(0), m_type(type),
      m_n_valid_last_cmp_bits(0), m_fbgen_block_type(0), m_advanced_family(false), m_encrypted_compressed(false),
      m_dev_cfg_encrypted_compressed(false), m_encrypted_only(false), m_dev_cfg_encrypted_only(false),
      m_compressed_only(false), m_dev_cfg_compressed_only(false)
{
}

// Used by PGMIO_BIT_VECTOR_SLAB::make, with data pointing into the same slice as the vector.
// m_slab is recorded even for an empty vector without data, because the object itself still lies
// in slab memory. m_slab_data covers only the buffer and keeps the destructor from freeing it.
PGMIO_BIT_VECTOR::PGMIO_BIT_VECTOR(std::uint32_t bit_size, PGMIO_BIT_VECTOR_TYPE type, unsigned char* data,
                                   PGMIO_BIT_VECTOR_SLAB_MEMORY* slab)
    : m_bit_size(bit_size), m_data(data), m_slab(slab), m_padding(0), m_type(type), m_n_valid_last_cmp_bits(0),
      m_fbgen_block_type(0), m_advanced_family(false), m_encrypted_compressed(false),
      m_dev_cfg_encrypted_compressed(false), m_encrypted_only(false), m_dev_cfg_encrypted_only(false),
      m_compressed_only(false), m_dev_cfg_compressed_only(false), m_slab_data(data != nullptr)
{
}

// Delegating gives the copy a zeroed heap buffer of its own, so copying a slab vector takes no
// hold on the slab. The delegated constructor also sets the flags to their defaults, so a new
// member has to be added to the assignments below or copies lose it.
PGMIO_BIT_VECTOR::PGMIO_BIT_VECTOR(const PGMIO_BIT_VECTOR& other) : PGMIO_BIT_VECTOR(other.m_bit_size, other.m_type)
{
    if (m_data != nullptr)
        std::memcpy(m_data, other.m_data, pgmio_bv_bytes(m_bit_size));
    m_padding = other.m_padding;
    m_n_valid_last_cmp_bits = other.m_n_valid_last_cmp_bits;
    m_fbgen_block_type = other.m_fbgen_block_type;
    m_advanced_family = other.m_advanced_family;
    m_encrypted_compressed = other.m_encrypted_compressed;
    m_dev_cfg_encrypted_compressed = other.m_dev_cfg_encrypted_compressed;
    m_encrypted_only = other.m_encrypted_only;
    m_dev_cfg_encrypted_only = other.m_dev_cfg_encrypted_only;
    m_compressed_only = other.m_compressed_only;
    m_dev_cfg_compressed_only = other.m_dev_cfg_compressed_only;
}

// Character i of the string becomes bit i, so the leftmost character is the lowest bit: "1101"
// sets bits 0, 1 and 3 and gives the byte 0x0B.
PGMIO_BIT_VECTOR::PGMIO_BIT_VECTOR(unsigned long bit_size, const std::string& binary_string,
                                   PGMIO_BIT_VECTOR_TYPE type)
    : PGMIO_BIT_VECTOR(pgmio_bv_size(bit_size), type)
{
    // The loop below indexes the string up to m_bit_size, so the lengths have to agree first.
    if (!(binary_string.length() == m_bit_size))
        PGMIO_INTERNAL_ERROR("binary_string.length() == m_bit_size");
    for (std::uint32_t i = 0; i < m_bit_size; ++i)
    {
        const char ch = binary_string[i];
        // Zeros need no write because the buffer starts cleared. A character other than '0' or '1'
        // ends the loop, leaving the bits from there on at 0.
        if (ch == '1')
            m_data[i / 8] = static_cast<unsigned char>(m_data[i / 8] | (1u << (i % 8)));
        else if (!PGMIO_CHECK(ch == '0'))
            break;
    }
}

// Takes the low bit_size bits of value, with bit i of value going to bit i of the vector; higher
// bits are dropped. The delegated constructor runs before the size can be checked in the body, so
// an oversized request is first turned into an empty vector. The unnamed parameter is not used.
PGMIO_BIT_VECTOR::PGMIO_BIT_VECTOR(unsigned long bit_size, unsigned long, unsigned long value,
                                   PGMIO_BIT_VECTOR_TYPE type)
    : PGMIO_BIT_VECTOR(static_cast<std::uint32_t>(bit_size > 32 ? 0 : bit_size), type)
{
    // Tests the parameter, since m_bit_size is already 0 for an oversized request.
    if (bit_size > 32)
        PGMIO_INTERNAL_ERROR("m_bit_size <= 32");
    for (std::uint32_t i = 0; i < m_bit_size; ++i)
        if ((value >> i) & 1u)
            m_data[i / 8] = static_cast<unsigned char>(m_data[i / 8] | (1u << (i % 8)));
}

// Whole bytes are set, including the bits past the size in the last byte: 10 bits with ones give
// 0xFF 0xFF.
PGMIO_BIT_VECTOR::PGMIO_BIT_VECTOR(unsigned long bit_size, bool ones, PGMIO_BIT_VECTOR_TYPE type)
    : PGMIO_BIT_VECTOR(pgmio_bv_size(bit_size), type)
{
    if (ones && m_data != nullptr)
        std::memset(m_data, 0xFF, pgmio_bv_bytes(m_bit_size));
}

PGMIO_BIT_VECTOR::~PGMIO_BIT_VECTOR()
{
    // A slab buffer is part of the slab's allocation and goes with it; only a buffer from
    // pgmio_bv_alloc is freed here.
    if (!m_slab_data)
        delete[] m_data;
}

// A class-level operator new hides the global placement form for this class, which is why the slab
// builds its vectors with ::new.
void* PGMIO_BIT_VECTOR::operator new(std::size_t size)
{
    return ::operator new(size);
}

// A delete expression prefers the destroying form below to this one.
void PGMIO_BIT_VECTOR::operator delete(void* memory)
{
    ::operator delete(memory);
}

// A destroying delete receives the object while it is still alive. That lets it look up where the
// memory came from and then run the destructor itself, so owners delete slab and heap vectors in
// the same way.
void PGMIO_BIT_VECTOR::operator delete(PGMIO_BIT_VECTOR* vector, std::destroying_delete_t)
{
    if (vector == nullptr)
        return;
    // Read before the destructor call, after which the members may no longer be used.
    PGMIO_BIT_VECTOR_SLAB_MEMORY* const slab = vector->m_slab;
    vector->~PGMIO_BIT_VECTOR();
    // Comes after the destructor, because dropping the last hold frees the block that contains
    // this object.
    if (slab != nullptr)
        PGMIO_BIT_VECTOR_SLAB::release(slab);
    else
        ::operator delete(vector);
}

// The new buffer is filled before the old one is freed, so data may point into the current buffer.
// A size of 0 leaves a null buffer.
void PGMIO_BIT_VECTOR::reset_data(unsigned long bit_size, const unsigned char* data)
{
    const std::uint32_t n_bits = pgmio_bv_size(bit_size);
    unsigned char* copy = pgmio_bv_alloc(n_bits, 0);
    if (copy != nullptr)
        std::memcpy(copy, data, pgmio_bv_bytes(n_bits));
    if (!m_slab_data)
        delete[] m_data;
    m_data = copy;
    // The buffer is now the vector's own, but m_slab stays set: the object still lies in the slab
    // and must drop its hold when deleted.
    m_slab_data = false;
    m_bit_size = n_bits;
}

// With same_polarity the bits are copied as they are and the ranges may overlap; without it each
// bit is inverted on the way.
void PGMIO_BIT_VECTOR::bit_copy(const unsigned char* src, unsigned long src_bit, unsigned char* dst,
                                unsigned long dst_bit, unsigned long n, bool same_polarity)
{
    if (same_polarity)
    {
        pgmio_copy_bits_any(dst, dst_bit, src, src_bit, n);
        return;
    }
    for (unsigned long k = 0; k < n; ++k)
    {
        const unsigned long s = src_bit + k;
        const unsigned long d = dst_bit + k;
        // True where the source bit is 0, which is what inverts the copy.
        const bool bit = ((src[s / 8] >> (s % 8)) & 1u) == 0;
        dst[d / 8] = static_cast<unsigned char>(bit ? (dst[d / 8] | (1u << (d % 8))) : (dst[d / 8] & ~(1u << (d % 8))));
    }
}

// The last source bit goes to the first destination bit: with both offsets 0 and n = 3, source
// bits 2, 1, 0 land on 0, 1, 2, so 0b001 becomes 0b100.
void PGMIO_BIT_VECTOR::reverse_bit_copy(const unsigned char* src, unsigned long src_bit, unsigned char* dst,
                                        unsigned long dst_bit, unsigned long n, bool same_polarity)
{
    for (unsigned long k = 0; k < n; ++k)
    {
        const unsigned long s = src_bit + n - 1 - k;
        const unsigned long d = dst_bit + k;
        // Comparing with same_polarity keeps the bit when that is true and inverts it when it is
        // false.
        const bool bit = (((src[s / 8] >> (s % 8)) & 1u) != 0) == same_polarity;
        dst[d / 8] = static_cast<unsigned char>(bit ? (dst[d / 8] | (1u << (d % 8))) : (dst[d / 8] & ~(1u << (d % 8))));
    }
}

// Only ones are carried over; a source 0 leaves the destination bit as it was, so the result is
// the OR of both ranges.
void PGMIO_BIT_VECTOR::bit_set(const unsigned char* src, unsigned long src_bit, unsigned char* dst,
                               unsigned long dst_bit, unsigned long n)
{
    for (unsigned long k = 0; k < n; ++k)
    {
        const unsigned long s = src_bit + k;
        const unsigned long d = dst_bit + k;
        if ((src[s / 8] >> (s % 8)) & 1u)
            dst[d / 8] = static_cast<unsigned char>(dst[d / 8] | (1u << (d % 8)));
    }
}

// Joins the vectors without padding: sizes of 3 and 7 bits give 10 bits, the second starting at
// bit 3. The result is a new vector that the caller deletes.
PGMIO_BIT_VECTOR* PGMIO_BIT_VECTOR::bit_stitch(const std::deque<PGMIO_BIT_VECTOR*>& vectors)
{
    std::uint64_t total = 0;
    for (const PGMIO_BIT_VECTOR* v : vectors)
        total += v->m_bit_size;
    // The sum is kept in 64 bits so that this test sees the true total before it is narrowed.
    PGMIO_ASSERT(total <= 0xFFFFFFFFull);
    PGMIO_BIT_VECTOR* result = new PGMIO_BIT_VECTOR(static_cast<std::uint32_t>(total), PGMIO_GENERAL_BV_FRAME);
    std::uint64_t at = 0;
    for (const PGMIO_BIT_VECTOR* v : vectors)
    {
        // An empty vector has a null buffer; the copy returns on zero bits before it uses either
        // pointer.
        pgmio_copy_bits(result->m_data, at, v->m_data, 0, v->m_bit_size);
        at += v->m_bit_size;
    }
    return result;
}

// Joins vectors of whole bytes, optionally after a 32-bit count of the joined bits that leaves out
// the prefix itself. Vectors of 8 and 16 bits with a length give 56 bits starting 18 00 00 00 in
// hex, which is 24.
PGMIO_BIT_VECTOR* PGMIO_BIT_VECTOR::stitch_bytes(const std::deque<PGMIO_BIT_VECTOR*>& vectors, bool with_length,
                                                 bool reverse)
{
    std::uint64_t total = 0;
    for (const PGMIO_BIT_VECTOR* v : vectors)
    {
        const std::uint32_t buffer_bit_size = v->m_bit_size;
        PGMIO_ASSERT(buffer_bit_size % 8 == 0);
        total += buffer_bit_size;
    }
    const std::uint64_t prefix = with_length ? 32 : 0;
    PGMIO_ASSERT(total + prefix <= 0xFFFFFFFFull);
    PGMIO_BIT_VECTOR* result = new PGMIO_BIT_VECTOR(static_cast<std::uint32_t>(total + prefix), PGMIO_GENERAL_BV_FRAME);
    unsigned char* out = result->m_data;
    if (with_length)
    {
        const std::uint32_t n = static_cast<std::uint32_t>(total);
        // Built with shifts, so the low byte comes first by construction.
        const unsigned char length[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                         static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
        std::memcpy(out, length, 4);
        out += 4;
    }
    const auto append = [&out](const PGMIO_BIT_VECTOR* v) {
        const std::size_t n = v->m_bit_size / 8;
        // Skips empty vectors, whose null buffer must not be passed to memcpy.
        if (n != 0)
            std::memcpy(out, v->m_data, n);
        out += n;
    };
    // Only the order of the vectors is reversed; the bytes inside each one keep theirs.
    if (reverse)
        for (auto it = vectors.rbegin(); it != vectors.rend(); ++it)
            append(*it);
    else
        for (const PGMIO_BIT_VECTOR* v : vectors)
            append(v);
    return result;
}

PGMIO_BIT_VECTOR* PGMIO_BIT_VECTOR::byte_stitch(const std::deque<PGMIO_BIT_VECTOR*>& vectors, bool with_length)
{
    return stitch_bytes(vectors, with_length, false);
}

PGMIO_BIT_VECTOR* PGMIO_BIT_VECTOR::reverse_byte_stitch(const std::deque<PGMIO_BIT_VECTOR*>& vectors,
                                                        bool with_length)
{
    return stitch_bytes(vectors, with_length, true);
}
