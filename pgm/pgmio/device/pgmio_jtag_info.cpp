// JTAG register types: bit strings, bit proxies, JTAG descriptions and boundary-scan
// registers.
#include "pgmio_jtag_info.h"

#include "pgmio_bit_ops.h"

#include "dstr_enums.h"
#include "gen.h"
#include "pdb.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;

static_assert(std::endian::native == std::endian::little, "the word copies below assume a little-endian host");

namespace
{
// The count is 64 bits wide so that adding 7 cannot wrap: 9 bits give 2 bytes, and UINT_MAX bits
// give 536870912 bytes rather than 0.
constexpr unsigned pgmio_bytes(std::uint64_t n_bits)
{
    return static_cast<unsigned>((n_bits + 7) / 8);
}

// Returns null for a size of 0, which keeps an empty array at a null buffer with 0 bytes
// allocated. The trailing parentheses zero the bytes.
unsigned char* pgmio_new_zeroed(unsigned n_bytes)
{
    return n_bytes == 0 ? nullptr : new unsigned char[n_bytes]();
}

// A new buffer that a copy of n_bytes * 8 bits or fewer (at least n_bytes * 8 - 7) fills
// at once: only its last byte, which may hold padding bits, is zeroed beforehand.
unsigned char* pgmio_new_for_copy(unsigned n_bytes)
{
    if (n_bytes == 0)
        return nullptr;
    unsigned char* data = new unsigned char[n_bytes];
    // With 10 bits in 2 bytes the copy fills bits 0 to 9; without this line bits 10 to 15 would
    // stay uninitialized, and byte-wise reads such as those of `compare` or `grow` could pick them
    // up.
    data[n_bytes - 1] = 0;
    return data;
}
}  // namespace

// ===========================================================================
// PGM_BIT
// ===========================================================================
PGM_BIT::PGM_BIT(bool value) : m_value(value ? 1 : 0), m_data(&m_value), m_index(0), m_limit(0) {}

// A proxy for one bit inside a buffer it does not own. It holds the raw pointer, so it is invalid
// once the array behind it grows, is reassigned or is erased.
PGM_BIT::PGM_BIT(unsigned char* data, unsigned index, unsigned limit)
    : m_value(0), m_data(data), m_index(index), m_limit(limit)
{
}

PGM_BIT::PGM_BIT(const PGM_BIT& other)
    : m_value(other.m_value), m_data(other.m_data), m_index(other.m_index), m_limit(other.m_limit)
{
}

// Bits are numbered from the lowest bit of the first byte: index 10 is bit 2 of byte 1.
PGM_BIT::operator bool() const
{
    return ((m_data[m_index / 8] >> (m_index % 8)) & 1) != 0;
}

// Writes through to the buffer with a read-modify-write of one byte. The other seven bits are
// kept, but two threads must not write bits of the same byte at once.
PGM_BIT& PGM_BIT::operator=(bool value)
{
    const unsigned char bit = static_cast<unsigned char>(1u << (m_index % 8));
    if (value)
        m_data[m_index / 8] |= bit;
    else
        m_data[m_index / 8] &= static_cast<unsigned char>(~bit);
    return *this;
}

// Assigns the value of the other bit and leaves this proxy on its own bit. That is what makes
// `a[i] = b[j]` copy a bit between arrays; the copy constructor, in contrast, takes over the other
// proxy's position.
PGM_BIT& PGM_BIT::operator=(const PGM_BIT& other)
{
    return *this = static_cast<bool>(other);
}

PGM_BIT& PGM_BIT::operator++()
{
    // Stops at `m_limit`, which `operator[]` sets to the array's bit count. A proxy can therefore
    // rest one position past the last bit, where it must be neither read nor written.
    if (m_index < m_limit)
        ++m_index;
    return *this;
}

// The returned proxy stays on the former position; it refers to that bit and does not save its
// value.
PGM_BIT PGM_BIT::operator++(int)
{
    PGM_BIT old(*this);
    ++*this;
    return old;
}

PGM_BIT& PGM_BIT::next()
{
    return ++*this;
}

PGM_BIT& PGM_BIT::operator--()
{
    // The index is unsigned, so without this test a step back from 0 would wrap to a huge
    // position. At 0 the proxy stays where it is.
    if (m_index > 0)
        --m_index;
    return *this;
}

PGM_BIT PGM_BIT::operator--(int)
{
    PGM_BIT old(*this);
    --*this;
    return old;
}

PGM_BIT& PGM_BIT::prev()
{
    return --*this;
}

// ===========================================================================
// PGM_BIT_ARRAY
// ===========================================================================
PGM_BIT_ARRAY::PGM_BIT_ARRAY() : m_n_bits(0), m_n_bytes_allocated(0), m_data(nullptr) {}

PGM_BIT_ARRAY::PGM_BIT_ARRAY(unsigned n_bits, int value)
    : m_n_bits(n_bits), m_n_bytes_allocated(pgmio_bytes(n_bits)), m_data(nullptr)
{
    if (m_n_bytes_allocated != 0)
    {
        m_data = new unsigned char[m_n_bytes_allocated];
        // Whole bytes are filled, padding included: 10 bits of value 1 give two bytes of 0xFF. Any
        // nonzero `value` counts as 1.
        std::memset(m_data, value != 0 ? 0xFF : 0x00, m_n_bytes_allocated);
    }
}

// Wraps the caller's buffer without copying it. An allocated size of 0 beside a non-null pointer
// is the mark of a buffer that is not owned, and `release` and `capacity` depend on it. The buffer
// must outlive the array or its switch to a buffer of its own.
PGM_BIT_ARRAY::PGM_BIT_ARRAY(unsigned n_bits, unsigned char* data)
    : m_n_bits(n_bits), m_n_bytes_allocated(0), m_data(data)
{
}

// Makes an owned copy of `n_bits` bits beginning at bit `start_index` of `data`; they land at bit
// 0 of the new array.
PGM_BIT_ARRAY::PGM_BIT_ARRAY(const unsigned char* data, unsigned n_bits, unsigned start_index)
    : m_n_bits(0), m_n_bytes_allocated(0), m_data(nullptr)
{
    PGMIO_ASSERT(n_bits != UINT_MAX);
    m_n_bits = n_bits;
    m_n_bytes_allocated = pgmio_bytes(n_bits);
    m_data = pgmio_new_for_copy(m_n_bytes_allocated);
    if (n_bits != 0)
        pgmio_copy_bits(m_data, 0, data, start_index, n_bits);
}

PGM_BIT_ARRAY::PGM_BIT_ARRAY(const PGM_BIT_ARRAY& bit_array, unsigned start_index, unsigned n_bits)
    : m_n_bits(0), m_n_bytes_allocated(0), m_data(nullptr)
{
    // `ALL_BITS` means everything from `start_index` to the end of the source. A start beyond the
    // end gives 0 bits here, which avoids an unsigned wrap, and then ends in the internal error of
    // the next check. A start exactly at the end gives an empty array.
    if (n_bits == ALL_BITS)
        n_bits = start_index <= bit_array.m_n_bits ? bit_array.m_n_bits - start_index : 0;
    // The sum is formed in 64 bits; in 32 bits a large start and count could wrap to a small
    // number and pass.
    if (std::uint64_t(start_index) + n_bits > bit_array.m_n_bits)
        PGMIO_INTERNAL_ERROR("(start_index + m_n_bits) <= bit_array.m_n_bits");
    m_n_bits = n_bits;
    m_n_bytes_allocated = pgmio_bytes(n_bits);
    m_data = pgmio_new_for_copy(m_n_bytes_allocated);
    pgmio_copy_bits(m_data, 0, bit_array.m_data, start_index, n_bits);
}

PGM_BIT_ARRAY::~PGM_BIT_ARRAY()
{
    release();
}

// Frees the buffer only if it is owned and leaves the bit count alone. A caller must then set
// `m_n_bits` or install a buffer that holds those bits.
void PGM_BIT_ARRAY::release()
{
    if (m_n_bytes_allocated != 0)
        delete[] m_data;
    m_data = nullptr;
    m_n_bytes_allocated = 0;
}

// The number of bytes that may be used at `m_data`. An owned buffer may be larger than the bits
// need, after a shrinking `resize` for example; for a wrapped one only the bytes that its bits
// reach are known to exist.
unsigned PGM_BIT_ARRAY::capacity() const
{
    if (m_n_bytes_allocated != 0)
        return m_n_bytes_allocated;
    return m_data != nullptr ? pgmio_bytes(m_n_bits) : 0;
}

// A new owned buffer of n_bytes zeroed bytes holding the bytes of the current one.  A
// wrapped buffer is copied as far as the array's bits reach and is never freed.
void PGM_BIT_ARRAY::grow(unsigned n_bytes)
{
    // The new buffer is zeroed because the bytes behind the copied ones become part of the array
    // without being written when `resize` extends it.
    unsigned char* data = pgmio_new_zeroed(n_bytes);
    const unsigned keep = std::min(capacity(), n_bytes);
    if (keep != 0)
        std::memcpy(data, m_data, keep);
    // The old bytes have to be copied before this call, which may free them.
    release();
    m_data = data;
    m_n_bytes_allocated = n_bytes;
}

PGM_BIT_ARRAY& PGM_BIT_ARRAY::operator=(const PGM_BIT_ARRAY& other)
{
    // Self-assignment returns early, so a wrapper assigned to itself stays a wrapper.
    if (this == &other)
        return *this;
    const unsigned n_bytes = pgmio_bytes(other.m_n_bits);
    // The copy is complete before the old buffer is released, because `other` may be a wrapper
    // over that buffer. Afterwards the array owns its bits even if it was a wrapper before, and
    // the buffer it wrapped is left unchanged.
    unsigned char* data = pgmio_new_for_copy(n_bytes);
    pgmio_copy_bits(data, 0, other.m_data, 0, other.m_n_bits);
    release();
    m_data = data;
    m_n_bytes_allocated = n_bytes;
    m_n_bits = other.m_n_bits;
    return *this;
}

// The method is const, yet the proxy it returns can write: constness covers the array object and
// not the bits it points to.
PGM_BIT PGM_BIT_ARRAY::operator[](unsigned index) const
{
    PGMIO_ASSERT(index < m_n_bits);
    return PGM_BIT(m_data, index, m_n_bits);
}

std::uint32_t PGM_BIT_ARRAY::get_data_in_dword(unsigned start_index, unsigned n_bits) const
{
    PGMIO_ASSERT(n_bits <= sizeof(DWORD)*8);
    // Bits past the end read as 0. In a 40-bit array a read of 32 bits from index 36 is cut to 4
    // bits, and the upper 28 bits of the result are 0. The bit at `start_index` becomes bit 0 of
    // the result.
    if (start_index >= m_n_bits)
        return 0;
    n_bits = std::min(n_bits, m_n_bits - start_index);
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    pgmio_copy_bits(bytes, 0, m_data, start_index, n_bits);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t PGM_BIT_ARRAY::get_data_in_word(unsigned start_index, unsigned n_bits) const
{
    PGMIO_ASSERT(n_bits <= sizeof(WORD)*8);
    return static_cast<std::uint16_t>(get_data_in_dword(start_index, n_bits));
}

// Writes bits of a word into the array without ever extending it. Bits asked for beyond the 32 of
// the word are an internal error, while a target range that passes the array's end only returns
// false and changes nothing.
bool PGM_BIT_ARRAY::copy(unsigned long data, unsigned start_index, unsigned src_start_index, unsigned n_bits)
{
    if (std::uint64_t(src_start_index) + n_bits > sizeof(DWORD) * 8)
        PGMIO_INTERNAL_ERROR("(src_start_index + n_bits) <= sizeof(DWORD)*8");
    if (std::uint64_t(start_index) + n_bits > m_n_bits)
        return false;
    // `unsigned long` has 64 bits on some platforms; only the low 32 are used, in line with the
    // range check above.
    const std::uint32_t word = static_cast<std::uint32_t>(data);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                   static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    pgmio_copy_bits(m_data, start_index, bytes, src_start_index, n_bits);
    return true;
}

// Appends a range of another array's bits directly behind the last bit, not at the next byte.
// Appending 3 bits to 6 needs a second byte, while appending 2 bits fits into the first one and is
// done in place, even in a wrapped buffer.
PGM_BIT_ARRAY& PGM_BIT_ARRAY::cat(const PGM_BIT_ARRAY& bit_array, unsigned start_index, unsigned n_bits)
{
    if (n_bits == ALL_BITS)
        n_bits = start_index <= bit_array.m_n_bits ? bit_array.m_n_bits - start_index : 0;
    if (std::uint64_t(start_index) + n_bits > bit_array.m_n_bits)
        PGMIO_INTERNAL_ERROR("(start_index + n_bits) <= bit_array.m_n_bits");
    // Keeps the total below UINT_MAX, so that the 32-bit sum further down cannot wrap.
    if (std::uint64_t(m_n_bits) + n_bits > UINT_MAX - 1)
        PGMIO_INTERNAL_ERROR("m_n_bits + n_bits < UINT_MAX");
    // Source bits that lie in this array's own buffer (the array itself, or a wrapper over
    // its bytes) are taken out first: growing frees that buffer, and an in-place append
    // may overwrite them.
    if (n_bits != 0 && m_data != nullptr && bit_array.m_data != nullptr)
    {
        const unsigned char* src_first = bit_array.m_data + start_index / 8;
        const unsigned char* src_end = bit_array.m_data + pgmio_bytes(std::uint64_t(start_index) + n_bits);
        // Tests whether the two byte ranges overlap. `std::less` is used because it gives a total
        // order for pointers into unrelated buffers, which the built-in `<` does not promise.
        if (std::less<const unsigned char*>()(src_first, m_data + capacity()) &&
            std::less<const unsigned char*>()(m_data, src_end))
        {
            // `part` owns a fresh buffer that cannot overlap this one, so the nested call goes
            // straight to the append and the recursion ends after one level.
            const PGM_BIT_ARRAY part(bit_array, start_index, n_bits);
            return cat(part, 0, n_bits);
        }
    }
    const unsigned new_n_bits = m_n_bits + n_bits;
    if (pgmio_bytes(new_n_bits) > capacity())
        grow(pgmio_bytes(new_n_bits));
    pgmio_copy_bits(m_data, m_n_bits, bit_array.m_data, start_index, n_bits);
    m_n_bits = new_n_bits;
    return *this;
}

// Compares only the bits whose mask bit is 1, and returns true when no bits are compared. `other`
// and `mask` must have the bytes for the compared length; too short a buffer is an internal error
// and not a mismatch.
bool PGM_BIT_ARRAY::compare(const PGM_BIT_ARRAY& other, const PGM_BIT_ARRAY& mask, unsigned n_bits) const
{
    unsigned n = n_bits == ALL_BITS ? m_n_bits : n_bits;
    // A length that needs more bytes than this array has falls back to the array's own bit count.
    // A longer length that still fits into the buffer is taken as given.
    if (pgmio_bytes(n) > capacity())
        n = m_n_bits;
    const unsigned n_whole = n / 8;
    const unsigned rest = n % 8;
    const unsigned n_bytes = n_whole + (rest != 0 ? 1 : 0);
    if (n_bytes > other.capacity() || n_bytes > mask.capacity())
        PGMIO_INTERNAL_ERROR("other and mask hold the compared bits");
    const unsigned char* a = m_data;
    const unsigned char* b = other.m_data;
    const unsigned char* m = mask.m_data;
    unsigned j = 0;
    // Takes eight bytes at a time, then single bytes, then the remaining bits. For 70 bits that is
    // one 64-bit step, no single byte, and 6 bits of byte 8.
    for (; j + 8 <= n_whole; j += 8)
    {
        if (((pgmio_load64(a + j) ^ pgmio_load64(b + j)) & pgmio_load64(m + j)) != 0)
            return false;
    }
    for (; j < n_whole; ++j)
    {
        if (((a[j] ^ b[j]) & m[j]) != 0)
            return false;
    }
    // Only the low `rest` bits of the last byte count, for example 0x3F for 6 bits, so differing
    // padding cannot cause a mismatch.
    if (rest != 0 && ((a[n_whole] ^ b[n_whole]) & m[n_whole] & ((1u << rest) - 1)) != 0)
        return false;
    return true;
}

// Shrinking changes only the bit count and keeps the buffer. Bits cut off this way are not
// cleared: going from 16 bits to 8 and back to 16 shows the old upper byte again.
PGM_BIT_ARRAY& PGM_BIT_ARRAY::resize(unsigned n_bits)
{
    if (pgmio_bytes(n_bits) > capacity())
        grow(pgmio_bytes(n_bits));
    m_n_bits = n_bits;
    return *this;
}

PGM_BIT_ARRAY& PGM_BIT_ARRAY::init_array(const unsigned char* data, unsigned n_bits)
{
    const unsigned n_bytes = pgmio_bytes(n_bits);
    // Tests the allocated size and not `capacity`. A wrapper has 0 allocated bytes, so a nonempty
    // source always gives it a buffer of its own instead of overwriting the wrapped one.
    if (n_bytes > m_n_bytes_allocated)
    {
        // The source may lie in the old buffer: copy before releasing it.
        unsigned char* buffer = pgmio_new_for_copy(n_bytes);
        pgmio_copy_bits(buffer, 0, data, 0, n_bits);
        release();
        m_data = buffer;
        m_n_bytes_allocated = n_bytes;
    }
    else
    {
        pgmio_copy_bits(m_data, 0, data, 0, n_bits);
    }
    m_n_bits = n_bits;
    return *this;
}

// Places source bits at `start_index` and ends the array right behind them, so bits formerly above
// that range drop out of the count. With both offsets 0 it is the plain form above.
PGM_BIT_ARRAY& PGM_BIT_ARRAY::init_array(const unsigned char* data, unsigned src_start_index, unsigned start_index,
                                         unsigned n_bits)
{
    if (src_start_index == 0 && start_index == 0)
        return init_array(data, n_bits);
    if (std::uint64_t(start_index) + n_bits > UINT_MAX - 1)
        PGMIO_INTERNAL_ERROR("start_index + n_bits < UINT_MAX");
    const unsigned new_n_bits = start_index + n_bits;
    const unsigned n_bytes = pgmio_bytes(new_n_bits);
    if (n_bytes > m_n_bytes_allocated)
    {
        // Keep the current bytes below start_index; the source may lie in the old buffer.
        unsigned char* buffer = pgmio_new_zeroed(n_bytes);
        // When the array is shorter than `start_index`, the bytes between its old buffer and the
        // new bits stay 0 from the allocation.
        const unsigned keep = std::min(capacity(), n_bytes);
        if (keep != 0)
            std::memcpy(buffer, m_data, keep);
        pgmio_copy_bits_any(buffer, start_index, data, src_start_index, n_bits);
        release();
        m_data = buffer;
        m_n_bytes_allocated = n_bytes;
    }
    else
    {
        pgmio_copy_bits_any(m_data, start_index, data, src_start_index, n_bits);
    }
    m_n_bits = new_n_bits;
    return *this;
}

// Sets the first `n_bits` bits to one value without changing the array's length. A count that
// needs more bytes than the buffer has is replaced by the array's own bit count.
PGM_BIT_ARRAY& PGM_BIT_ARRAY::init_array(bool value, unsigned n_bits)
{
    std::uint64_t n = n_bits;
    if (pgmio_bytes(n) > capacity())
        n = m_n_bits;
    if (n != 0)
        pgmio_fill_bits(m_data, 0, n, value);
    return *this;
}

PGM_BIT_ARRAY& PGM_BIT_ARRAY::init_partial_array(bool value, unsigned start_index, unsigned n_bits)
{
    if (n_bits == ALL_BITS)
        n_bits = start_index <= m_n_bits ? m_n_bits - start_index : 0;
    if (std::uint64_t(n_bits) + start_index > m_n_bits)
        PGMIO_INTERNAL_ERROR("(n_bits + start_index) <= m_n_bits");
    // The bits below `start_index` are cleared, not kept, while those behind the filled range stay
    // as they are. In an 8-bit array of ones, filling 2 bits from index 3 with 1 gives 0 for bits
    // 0 to 2 and leaves the rest 1.
    pgmio_fill_bits(m_data, 0, start_index, false);
    pgmio_fill_bits(m_data, start_index, n_bits, value);
    return *this;
}

void PGM_BIT_ARRAY::erase()
{
    release();
    m_n_bits = 0;
}

// ===========================================================================
// PGM_JTAG_INFO
// ===========================================================================
PGM_JTAG_INFO::PGM_JTAG_INFO(unsigned ir_length, unsigned idcode, unsigned idcode_mask, unsigned ir_capture,
                             unsigned ir_capture_mask, unsigned jsrv_flags)
    : m_ir_length(ir_length),
      m_ir_capture(ir_capture),
      m_ir_capture_mask(ir_capture_mask),
      m_jsrv_flags(jsrv_flags),
      m_bypass(ir_length, 1),
      m_idcodes{PGM_IDCODE{idcode, idcode_mask}},
      m_allow_none(false)
{
    // Until a table is set, each instruction slot points to this object's own all-ones pattern of
    // `ir_length` bits, so `instr` does not return null. IEEE 1149.1 reserves the all-ones code
    // for BYPASS.
    std::fill(std::begin(m_instr), std::end(m_instr), &m_bypass);
}

// Builds a description without any ID code; `compare_idcode` returns false for it until one is
// added.
PGM_JTAG_INFO::PGM_JTAG_INFO(unsigned ir_length, bool allow_none, unsigned ir_capture, unsigned ir_capture_mask,
                             unsigned jsrv_flags)
    : m_ir_length(ir_length),
      m_ir_capture(ir_capture),
      m_ir_capture_mask(ir_capture_mask),
      m_jsrv_flags(jsrv_flags),
      m_bypass(ir_length, 1),
      m_allow_none(allow_none)
{
    std::fill(std::begin(m_instr), std::end(m_instr), &m_bypass);
}

// Other slots are copied as pointers, so whatever they point to is shared by both objects and must
// outlive them.
PGM_JTAG_INFO::PGM_JTAG_INFO(const PGM_JTAG_INFO& other)
    : m_ir_length(other.m_ir_length),
      m_ir_capture(other.m_ir_capture),
      m_ir_capture_mask(other.m_ir_capture_mask),
      m_jsrv_flags(other.m_jsrv_flags),
      m_bypass(other.m_bypass),
      m_idcodes(other.m_idcodes),
      m_allow_none(other.m_allow_none)
{
    // A slot on the source's own pattern takes this object's pattern, so that the copy
    // does not depend on the source's lifetime.
    for (int i = 0; i < PGM_INSTR_MAX; ++i)
        m_instr[i] = other.m_instr[i] == &other.m_bypass ? &m_bypass : other.m_instr[i];
}

PGM_JTAG_INFO& PGM_JTAG_INFO::operator=(const PGM_JTAG_INFO&)
{
    PGMIO_INTERNAL_ERROR("PGM_JTAG_INFO : copy not allowed");
}

// Appends without looking for duplicates, and the result is always true.
bool PGM_JTAG_INFO::add_idcode(unsigned idcode, unsigned mask)
{
    m_idcodes.push_back(PGM_IDCODE{idcode, mask});
    return true;
}

bool PGM_JTAG_INFO::add_idcode(PGM_IDCODE idcode)
{
    return add_idcode(idcode.m_idcode, idcode.m_mask);
}

// Puts the entry at index 0, which moves the existing ones up by one; indices held by a caller
// then name different entries.
bool PGM_JTAG_INFO::add_front_idcode(unsigned idcode, unsigned mask)
{
    m_idcodes.insert(m_idcodes.begin(), PGM_IDCODE{idcode, mask});
    return true;
}

bool PGM_JTAG_INFO::del_idcode(unsigned idcode, unsigned mask)
{
    // Removes every entry that equals both the code and the mask, and returns true even when none
    // did. The mask is compared as a number here and not applied.
    std::erase_if(m_idcodes, [&](const PGM_IDCODE& entry) { return entry.m_idcode == idcode && entry.m_mask == mask; });
    return true;
}

bool PGM_JTAG_INFO::del_idcode(PGM_IDCODE idcode)
{
    return del_idcode(idcode.m_idcode, idcode.m_mask);
}

bool PGM_JTAG_INFO::compare_idcode(unsigned idcode) const
{
    return std::any_of(m_idcodes.begin(), m_idcodes.end(), [idcode](const PGM_IDCODE& entry) {
        // Only bits set in the entry's mask have to agree. With mask 0x0FFFFFFF the codes
        // 0x12345678 and 0x32345678 both reduce to 0x02345678 and match; a mask of 0 matches any
        // code.
        return (idcode & entry.m_mask) == (entry.m_idcode & entry.m_mask);
    });
}

bool PGM_JTAG_INFO::compare_idcode(PGM_IDCODE idcode) const
{
    return compare_idcode(static_cast<unsigned>(idcode.m_idcode));
}

bool PGM_JTAG_INFO::compare_idcode(const PGM_BIT_ARRAY& idcode) const
{
    PGMIO_ASSERT(idcode.n_bits() == 32);
    return compare_idcode(static_cast<unsigned>(idcode.get_data_in_dword(0, 32)));
}

unsigned long PGM_JTAG_INFO::n_idcodes() const
{
    return m_idcodes.size();
}

PGM_IDCODE PGM_JTAG_INFO::idcode(unsigned index) const
{
    // An index past the end gives a zero entry instead of an error. Its mask of 0 would match any
    // code, so a loop should be bounded by `n_idcodes`.
    if (index >= m_idcodes.size())
        return PGM_IDCODE{0, 0};
    return m_idcodes[index];
}

const PGM_BIT_ARRAY* PGM_JTAG_INFO::instr(PGM_INSTR_NAME name) const
{
    PGMIO_ASSERT(name >= 0 && name < PGM_INSTR_MAX);
    return m_instr[name];
}

// ===========================================================================
// PGM_JTAG_BSR
// ===========================================================================
namespace
{
// The bit count of the cell triples, checked before anything is sized by the cell count.
unsigned pgmio_bsr_cell_bits(unsigned n_bsr_cells)
{
    // The largest count accepted is 1431655764; one more makes the product exactly UINT_MAX.
    if (std::uint64_t(n_bsr_cells) * 3 >= UINT_MAX)
        PGMIO_INTERNAL_ERROR("n_bsr_cells * 3 < UINT_MAX");
    return n_bsr_cells * 3;
}
}  // namespace

// Each cell owns three neighbouring bits in `m_cells`, and the three offsets tell which of them is
// input, output enable and output. All bits start at 0, so each cell begins with setting 'Z', not
// editable and without a user name.
PGM_JTAG_BSR::PGM_JTAG_BSR(unsigned n_bsr_cells, unsigned char polarity_mask, unsigned input_offset,
                           unsigned oe_offset, unsigned output_offset)
    : m_cells(pgmio_bsr_cell_bits(n_bsr_cells), 0),
      m_n_bsr_cells(n_bsr_cells),
      m_input_offset(input_offset),
      m_oe_offset(oe_offset),
      m_output_offset(output_offset),
      m_default_setting('Z'),
      m_pin_names(n_bsr_cells, std::string("NC")),
      m_user_names(n_bsr_cells),
      m_editable(n_bsr_cells, 0),
      m_polarity_mask(polarity_mask)
{
}

PGM_JTAG_BSR::PGM_JTAG_BSR(const PGM_JTAG_BSR& other) = default;
PGM_JTAG_BSR& PGM_JTAG_BSR::operator=(const PGM_JTAG_BSR& other) = default;
PGM_JTAG_BSR::~PGM_JTAG_BSR() = default;

// The accessors call this first, because an index past the end would otherwise reach the name and
// flag vectors unchecked.
void PGM_JTAG_BSR::check_index(unsigned index) const
{
    PGMIO_ASSERT(index < m_n_bsr_cells);
}

bool PGM_JTAG_BSR::get_input(unsigned index) const
{
    check_index(index);
    return m_cells[3 * index + m_input_offset];
}

bool PGM_JTAG_BSR::get_oe(unsigned index) const
{
    check_index(index);
    // The stored enable is logical, 1 for driving. The device's polarity is applied only in
    // `make_bsr_vector`. With an offset of 1, cell 2 keeps this flag in bit 3 * 2 + 1 = 7.
    return m_cells[3 * index + m_oe_offset];
}

bool PGM_JTAG_BSR::get_output(unsigned index) const
{
    check_index(index);
    return m_cells[3 * index + m_output_offset];
}

void PGM_JTAG_BSR::set_input(unsigned index, bool value)
{
    check_index(index);
    m_cells[3 * index + m_input_offset] = value;
}

void PGM_JTAG_BSR::set_oe(unsigned index, bool value)
{
    check_index(index);
    m_cells[3 * index + m_oe_offset] = value;
}

void PGM_JTAG_BSR::set_output(unsigned index, bool value)
{
    check_index(index);
    m_cells[3 * index + m_output_offset] = value;
}

char PGM_JTAG_BSR::get_bsr_setting(unsigned index) const
{
    check_index(index);
    // The input flag is tested first and wins over the other two; the output bit has a meaning
    // only when the enable is set.
    if (get_input(index))
        return 'S';
    if (!get_oe(index))
        return 'Z';
    return get_output(index) ? '1' : '0';
}

// Writes all three bits for each setting, so nothing of the former one remains. Lower-case letters
// are accepted, but `get_bsr_setting` reports upper case; any other character is an internal
// error, so outside input must be checked before it gets here.
void PGM_JTAG_BSR::set_bsr_setting(unsigned index, char setting)
{
    check_index(index);
    switch (setting)
    {
    case '0':
    case '1':
        set_input(index, false);
        set_oe(index, true);
        set_output(index, setting == '1');
        break;
    case 'S':
    case 's':
        set_input(index, true);
        set_oe(index, false);
        set_output(index, false);
        break;
    case 'Z':
    case 'z':
        set_input(index, false);
        set_oe(index, false);
        set_output(index, false);
        break;
    default:
        PGMIO_INTERNAL_ERROR("PGM_JTAG_BSR : Invalid BSR state");
    }
}

// The offset is the same for all cells; `index` is only checked.
unsigned PGM_JTAG_BSR::get_input_offset(unsigned index) const
{
    check_index(index);
    return m_input_offset;
}

unsigned PGM_JTAG_BSR::get_oe_offset(unsigned index) const
{
    check_index(index);
    return m_oe_offset;
}

unsigned PGM_JTAG_BSR::get_output_offset(unsigned index) const
{
    check_index(index);
    return m_output_offset;
}

bool PGM_JTAG_BSR::get_is_editable(unsigned index) const
{
    check_index(index);
    return m_editable[index];
}

void PGM_JTAG_BSR::set_is_editable(unsigned index, bool editable)
{
    check_index(index);
    m_editable[index] = editable;
}

// The pointer belongs to the register and may become invalid when this cell's name is set again.
const char* PGM_JTAG_BSR::get_pin_name(unsigned index) const
{
    check_index(index);
    return m_pin_names[index].c_str();
}

const char* PGM_JTAG_BSR::get_user_name(unsigned index) const
{
    check_index(index);
    // Null tells that no user name was ever set, which differs from one set to an empty string.
    return m_user_names[index] ? m_user_names[index]->c_str() : nullptr;
}

void PGM_JTAG_BSR::set_pin_name(unsigned index, const char* name)
{
    check_index(index);
    PGMIO_ASSERT(name != NULL);
    m_pin_names[index] = name;
}

void PGM_JTAG_BSR::set_user_name(unsigned index, const char* name)
{
    check_index(index);
    PGMIO_ASSERT(name != NULL);
    m_user_names[index] = std::string(name);
}

// A linear search that ignores case; if several cells share a name, the lowest index is returned.
// A null or empty name is answered with `ILLEGAL_INDEX` and is not compared with the cells.
unsigned PGM_JTAG_BSR::get_bsr_index(const char* pin_name) const
{
    if (pin_name == nullptr || pin_name[0] == '\0')
        return ILLEGAL_INDEX;
    for (unsigned i = 0; i < m_n_bsr_cells; ++i)
    {
        if (gen_stricmp(m_pin_names[i].c_str(), pin_name) == 0)
            return i;
    }
    return ILLEGAL_INDEX;
}

// True as soon as one cell has a setting other than 'Z': 'S' sets the input flag, and '0' and '1'
// set the enable. A register without cells gives false.
bool PGM_JTAG_BSR::use_isp_clamp() const
{
    for (unsigned i = 0; i < m_n_bsr_cells; ++i)
    {
        if (get_input(i) || get_oe(i))
            return true;
    }
    return false;
}

// Translates the settings into the bits of a scan vector that the caller provides with at least
// three bits per cell; `operator[]` asserts on a shorter one. Without `mark_samples` the vector is
// also an input, as its old contents hold the sampled pin levels.
void PGM_JTAG_BSR::make_bsr_vector(PGM_BIT_ARRAY& vector, bool mark_samples) const
{
    // The mask has one polarity bit per offset. If the one for the output enable is set, driving a
    // pin takes a 0, so `enable` becomes false and `disable` true.
    const bool oe_active_low = ((m_polarity_mask >> m_oe_offset) & 1) != 0;
    const bool enable = !oe_active_low;
    const bool disable = !enable;
    for (unsigned i = 0; i < m_n_bsr_cells; ++i)
    {
        const unsigned c = 3 * i;
        const char setting = get_bsr_setting(i);
        if (setting == 'S')
        {
            if (mark_samples)
            {
                // Leaves the pin undriven and sets the input bit as the mark of a cell to be
                // sampled.
                vector[c + m_output_offset] = false;
                vector[c + m_oe_offset] = disable;
                vector[c + m_input_offset] = true;
            }
            else
            {
                // Drive out what the vector's input cell sampled.
                if (static_cast<bool>(vector[c + m_oe_offset]) != enable)
                    vector[c + m_output_offset] = vector[c + m_input_offset];
                vector[c + m_oe_offset] = enable;
                vector[c + m_input_offset] = false;
            }
        }
        else if (setting == 'Z')
        {
            vector[c + m_output_offset] = false;
            vector[c + m_oe_offset] = disable;
            vector[c + m_input_offset] = false;
        }
        else
        {
            vector[c + m_output_offset] = setting == '1';
            vector[c + m_oe_offset] = enable;
            vector[c + m_input_offset] = false;
        }
    }
}

// ===========================================================================
// Pointing a device's instruction slots into the built-in tables
// ===========================================================================
namespace
{
// Families that keep the table's codes in slots 29 to 34, 36 and 37.
bool pgmio_family_has_extended_instr(DEV_FAMILY_ENUM user_family)
{
    switch (user_family)
    {
    case DEV_FAMILY_WICKENDER:
    case DEV_FAMILY_JEBROIIGZ:
    case DEV_FAMILY_JEBROV:
    case DEV_FAMILY_JEBROVGZ:
    case DEV_FAMILY_ZENNOCKV:
    case DEV_FAMILY_MARBECK:
    case DEV_FAMILY_WOLMERKIIGX:
    case DEV_FAMILY_WOLMERKIIGXLITE:
    case DEV_FAMILY_WOLMERKV:
    case DEV_FAMILY_SOLLAN:
    case DEV_FAMILY_GGX:
    case DEV_FAMILY_GORSE:
        return true;
    default:
        return false;
    }
}
}  // namespace

void pgmio_set_jtag_instr_table(PGM_JTAG_INFO& info, DEV_FAMILY_ENUM user_family)
{
    const PGM_BIT_ARRAY* table = pgmio_get_jtag_instr_table(user_family);
    if (table == nullptr)
    {
        // A family without a table gets the object's own pattern in each slot, which also replaces
        // pointers from an earlier call.
        std::fill(std::begin(info.m_instr), std::end(info.m_instr), info.bypass_pattern());
        return;
    }
    const bool extended = pgmio_family_has_extended_instr(user_family);
    for (int i = 0; i < PGM_INSTR_MAX; ++i)
    {
        bool use_bypass = false;
        // The numbers are slot positions in both `m_instr` and the table, so reordering the
        // instruction names would break these tests. For `DEV_FAMILY_GGX` slot 30 keeps its own
        // code while 35 and 40 fall back to BYPASS; for `DEV_FAMILY_SOLLAN` slot 40 keeps its own
        // as well.
        if ((i >= 29 && i <= 34) || i == 36 || i == 37)
            use_bypass = !extended;
        else if (i == 35)
            use_bypass = user_family != DEV_FAMILY_MARBECK;
        else if (i == 40)
            use_bypass = user_family != DEV_FAMILY_SOLLAN;
        // Stores addresses inside the table and copies nothing, so the table must outlive `info`
        // and its copies.
        info.m_instr[i] = use_bypass ? &table[BYPASS] : &table[i];
    }
}
