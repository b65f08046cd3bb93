// Bit helpers shared by the SVF writer's sources.  Internal to vessick.
//
// A scan buffer holds bit i in byte i / 8 at bit i mod 8; the callers size the buffers.
#pragma once

#include <cstdint>
#include <cstring>

inline void pgmio_svf_set_bit(unsigned char* buffer, std::uint64_t index, bool value)
{
    const unsigned char bit = static_cast<unsigned char>(1u << (index % 8));
    if (value)
        buffer[index / 8] |= bit;
    else
        buffer[index / 8] &= static_cast<unsigned char>(~bit);
}

inline bool pgmio_svf_get_bit(const unsigned char* buffer, std::uint64_t index)
{
    return (buffer[index / 8] >> (index % 8)) & 1u;
}

// Copies `n` bits of `source` from bit 0 into `destination` from bit `at`; the other bits of
// the destination bytes keep their values.  Whole bytes go at a time at any offset.
inline void pgmio_svf_copy_bits(unsigned char* destination, std::uint64_t at, const unsigned char* source,
                                std::uint64_t n)
{
    if (n == 0)
        return;
    const unsigned shift = unsigned(at % 8);
    const std::uint64_t whole = n / 8;
    unsigned char* out = destination + at / 8;
    if (shift == 0)
        std::memcpy(out, source, whole);
    else if (whole != 0)
    {
        // Byte k of the source lands in the top bits of out[k] and the low bits of out[k + 1].
        const unsigned char keep = static_cast<unsigned char>((1u << shift) - 1);
        unsigned char carry = static_cast<unsigned char>(out[0] & keep);
        for (std::uint64_t k = 0; k < whole; ++k)
        {
            const unsigned byte = source[k];
            out[k] = static_cast<unsigned char>(carry | (byte << shift));
            carry = static_cast<unsigned char>(byte >> (8 - shift));
        }
        out[whole] = static_cast<unsigned char>((out[whole] & ~keep) | carry);
    }
    for (std::uint64_t i = whole * 8; i < n; ++i)
        pgmio_svf_set_bit(destination, at + i, pgmio_svf_get_bit(source, i));
}

#include <vector>

// One data scan of the chain built per device index (index 0 nearest TDO): a register of
// `length[d]` bits per device with its TDI or expected bits and its mask bits.  Devices that
// take no part keep one zero bit.  The buffers grow with the lengths set, so register lengths
// from device data never write outside them.
struct PGMIO_SVF_SCAN
{
    std::vector<unsigned> length;
    std::vector<std::vector<unsigned char>> data;
    std::vector<std::vector<unsigned char>> mask;

    explicit PGMIO_SVF_SCAN(unsigned n) : length(n, 1), data(n, std::vector<unsigned char>(1, 0)), mask(data) {}
    // Device `d` gets a zeroed register of `n` bits (at least 1).
    void reset(unsigned d, unsigned n)
    {
        length[d] = n ? n : 1;
        data[d].assign((length[d] + 7) / 8, 0);
        mask[d].assign((length[d] + 7) / 8, 0);
    }
    void set(unsigned d, std::uint64_t bit, bool value) { pgmio_svf_set_bit(data[d].data(), bit, value); }
    void set_mask(unsigned d, std::uint64_t bit, bool value) { pgmio_svf_set_bit(mask[d].data(), bit, value); }
    bool get(unsigned d, std::uint64_t bit) const { return pgmio_svf_get_bit(data[d].data(), bit); }
    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (unsigned n : length)
            sum += n;
        return sum;
    }
};

class PGMIO_SVF;
// One SDR of the scan's registers concatenated from device index 0: TDI only, or, with
// `compare`, TDI all ones (or the registers of `tdi`) with TDO the registers and MASK their
// masks.
void pgmio_svf_shift(PGMIO_SVF& svf, const PGMIO_SVF_SCAN& scan, bool compare, const PGMIO_SVF_SCAN* tdi = nullptr);

// Places silicon-ID byte `u` of position `q` and its compare mask `m` into the 80-word
// expected and mask arrays of a product-term word line of `labs` LABs (bit j of each into word
// base - 5j at the position's LAB bit); `wide` picks the LAB order of the 256-macrocell parts.
// False when the position lies outside the arrays.
inline bool pgmio_svf_place_sid_byte(std::vector<std::uint32_t>& expected, std::vector<std::uint32_t>& masks,
                                     unsigned q, unsigned labs, bool wide, unsigned u, unsigned m)
{
    const unsigned r = q % (2 * labs);
    const unsigned row = q / (2 * labs);
    const unsigned base = (r % 2 == 1 ? 75 : 35) + row;
    const unsigned b = wide ? (((~((2 * q) ^ q)) & 4u) | (q >> 2)) : (r >> 1);
    if (base >= 80 || b >= 32 || expected.size() < 80 || masks.size() < 80)
        return false;
    for (unsigned j = 0; j < 8; ++j)
    {
        if ((u >> j) & 1u)
            expected[base - 5 * j] |= 1u << b;
        if ((m >> j) & 1u)
            masks[base - 5 * j] |= 1u << b;
    }
    return true;
}

class PGMIO_INTERNAL_FLASH_CONSTANTS;
class ZUR_UROICE;
// The on-chip flash blocks of a QUILLSTOKE device: the flash constants of the second constant
// set of its list; null when the list is shorter or the set has none.
const PGMIO_INTERNAL_FLASH_CONSTANTS* pgmio_svf_quillstoke_flash_constants(const ZUR_UROICE* device);

// While it lives, the chain's data-scan buffer of `svf` is one of `bits` bits when the scans to
// write are longer than the buffer the driver sized (clamp scans); the driver's comes back after.
template <class WRITER>
class PGMIO_SVF_LONGER_DR
{
public:
    PGMIO_SVF_LONGER_DR(WRITER& svf, std::uint64_t bits)
        : m_svf(svf), m_previous(svf.m_chain_data), m_previous_total(svf.m_total_dr_length)
    {
        if (bits > m_previous_total)
        {
            m_longer.assign(bits / 8 + 2, 0);
            svf.m_chain_data = m_longer.data();
            svf.m_total_dr_length = std::uint32_t(bits);
        }
    }
    ~PGMIO_SVF_LONGER_DR()
    {
        m_svf.m_chain_data = m_previous;
        m_svf.m_total_dr_length = m_previous_total;
    }
    PGMIO_SVF_LONGER_DR(const PGMIO_SVF_LONGER_DR&) = delete;
    PGMIO_SVF_LONGER_DR& operator=(const PGMIO_SVF_LONGER_DR&) = delete;

private:
    WRITER& m_svf;
    unsigned char* m_previous;
    std::uint32_t m_previous_total;
    std::vector<unsigned char> m_longer;
};
