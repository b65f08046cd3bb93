// Nibble compression for the decompression FIFO.
#include "pgmio_nibble_compress.h"

#include "cfg.h"
#include "pgmio_bitfield.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Shrinks a bit field by cutting it into packets: a header of pcn flag bits, then only the
// elements whose flag is set, so a zero element normally costs just its flag. The entry function
// checks the parameters and runs one of two packers over a shared reader and writer. One packs
// front to back; the other, used when an alignment is asked for, sends just enough zero nibbles to
// end on the boundary. If packing fails or saves nothing, the result is a plain copy of the input.
// The writer must be finished before its buffer is read, as it holds back up to 31 bits.
constexpr unsigned MAX_DFIFO_BITS = 32;
constexpr unsigned BITS_PER_ELEMENT = 8;  // input read a byte at a time

// Input bits, least significant first within each byte; bits past the end read 0.
class BIT_READER
{
public:
    BIT_READER(const unsigned char* data, std::uint64_t n_bits) : m_data(data), m_n_bits(n_bits), m_n_bytes((n_bits + 7) / 8) {}

    // `count` (at most 32) bits from bit `pos`.
    std::uint32_t get(std::uint64_t pos, unsigned count) const
    {
        // A field starts at most 7 bits into its first byte, so 32 bits need at most 39 of the 64
        // loaded. Near the end only the bytes that exist are copied, and the rest of the word
        // stays 0.
        const std::uint64_t byte = pos / 8;
        std::uint64_t word = 0;
        if (byte + 8 <= m_n_bytes)
            std::memcpy(&word, m_data + byte, 8);
        else if (byte < m_n_bytes)
            std::memcpy(&word, m_data + byte, std::size_t(m_n_bytes - byte));
        word >>= pos % 8;
        // The mask is built in 64 bits so that a count of 32 does not shift by the full width of
        // the type.
        return std::uint32_t(word & ((std::uint64_t(1) << count) - 1));
    }
    // Needs a byte-aligned `pos` with two whole bytes left; unlike get() it does not check the end
    // of the data.
    std::uint16_t get16_aligned(std::uint64_t pos) const
    {
        const unsigned char* p = m_data + pos / 8;
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint64_t n_bits() const { return m_n_bits; }

private:
    const unsigned char* m_data;
    std::uint64_t m_n_bits;
    std::uint64_t m_n_bytes;
};

// Output bits into a preallocated buffer through a 64-bit accumulator, 32 bits stored at a time.
class BIT_WRITER
{
public:
    BIT_WRITER(unsigned char* buffer, std::size_t capacity) : m_out(buffer), m_capacity(capacity) {}

    // `count` (at most 32) bits of `value`; bits above `count` must be 0.
    void put(std::uint32_t value, unsigned count)
    {
        // Fewer than 32 bits are pending on entry, so adding 32 more fits the 64-bit accumulator.
        // Stray bits above `count` would be merged into the next field.
        m_acc |= std::uint64_t(value) << m_n;
        m_n += count;
        m_total += count;
        if (m_n >= 32)
        {
            PGMIO_ASSERT(m_pos + 4 <= m_capacity);
            const std::uint32_t low = std::uint32_t(m_acc);
            // Splitting the word by shifts fixes the output order as low byte first, whatever the
            // byte order of the host.
            const unsigned char bytes[4] = {static_cast<unsigned char>(low), static_cast<unsigned char>(low >> 8),
                                            static_cast<unsigned char>(low >> 16), static_cast<unsigned char>(low >> 24)};
            std::memcpy(m_out + m_pos, bytes, 4);
            m_pos += 4;
            m_acc >>= 32;
            m_n -= 32;
        }
    }
    // Stores what is left; returns the total bit count.
    std::uint64_t finish()
    {
        while (m_n > 0)
        {
            PGMIO_ASSERT(m_pos < m_capacity);
            m_out[m_pos++] = static_cast<unsigned char>(m_acc);
            m_acc >>= 8;
            // The last byte may be only partly used, so the count stops at 0 rather than wrapping.
            // The returned total stays exact: 13 bits store 2 bytes but report 13.
            m_n = m_n > 8 ? m_n - 8 : 0;
        }
        return m_total;
    }
    std::uint64_t bits() const { return m_total; }

private:
    unsigned char* m_out;
    std::size_t m_capacity;
    std::size_t m_pos = 0;
    std::uint64_t m_acc = 0;
    unsigned m_n = 0;
    std::uint64_t m_total = 0;
};

// A remainder sent raw behind a header: `n_present` header bits set (of pcn), then the bits in
// nibble slots of pcn bits each.
void put_raw_tail(BIT_WRITER& out, const BIT_READER& in, std::uint64_t pos, std::uint64_t remaining, unsigned pcn,
                  std::uint32_t header)
{
    if (remaining % 4 != 0)
        PGMIO_INTERNAL_ERROR("(n_bits_remaining % 4) == 0");
    out.put(header, pcn);
    // Each slot carries 4 input bits in pcn output bits. With pcn 4, a 12-bit tail becomes a 4-bit
    // header and three nibbles, 16 bits in all.
    for (std::uint64_t done = 0; done < remaining; done += 4)
        out.put(in.get(pos + done, 4), pcn);
}

std::uint32_t ones(unsigned count)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    return count >= 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << count) - 1;
}

// The packet of every 16-bit word (pcn 4): header and present nibbles in bits 0-19, the packet's
// bit count in bits 24-31.
const std::vector<std::uint32_t>& packet_table()
{
    // Built once, on first use; C++ makes the initialization of a local static thread-safe.
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> out(0x10000);
        for (std::uint32_t word = 0; word < 0x10000; ++word)
        {
            std::uint32_t header = 0, data = 0;
            unsigned n_data = 0;
            for (unsigned k = 0; k < 4; ++k)
            {
                const std::uint32_t nibble = (word >> (4 * k)) & 0xF;
                if (nibble != 0)
                {
                    header |= 1u << k;
                    // Present nibbles are packed without gaps, lowest first. The word 0x0A05 has
                    // nibbles 5, 0, A, 0: the header is 0101, the data 0xA5 and n_data 8, which
                    // gives the entry 0x0C000A55, a packet of 12 bits.
                    data |= nibble << n_data;
                    n_data += 4;
                }
            }
            out[word] = (header | (data << 4)) | ((4 + n_data) << 24);
        }
        return out;
    }();
    return table;
}

// Packs front to back without regard to the final length. *last_packet_bits is overwritten before
// each packet with the input bits still left, so it ends up as the input covered by the last one;
// it is not touched when nothing follows the start offset.
void compress_free(const BIT_READER& in, std::uint64_t start, BIT_WRITER& out, unsigned* last_packet_bits,
                   unsigned pcn, bool compress_last_word, bool short_final_packet)
{
    // The bytes before the start offset go out unchanged.
    for (std::uint64_t pos = 0; pos < start; pos += 8)
        out.put(in.get(pos, 8), 8);
    std::uint64_t pos = start;
    std::uint64_t remaining = in.n_bits() - start;
    while (remaining > 0)
    {
        *last_packet_bits = unsigned(std::min<std::uint64_t>(remaining, 0xFFFFFFFFu));
        // A tail too short for pcn nibble slots goes out raw, with flags only for the slots that
        // exist: 12 bits with pcn 4 give the header 0111. This test comes first, so it holds
        // whatever compress_last_word says.
        if (short_final_packet && remaining < 4 * std::uint64_t(pcn))
        {
            put_raw_tail(out, in, pos, remaining, pcn, ones(unsigned(remaining / 4)));
            break;
        }
        // The last 16 bits or fewer keep their zeros when the last word must not be compressed.
        // All header flags are set, even if the tail has fewer than pcn slots.
        if (remaining <= 16 && !compress_last_word)
        {
            put_raw_tail(out, in, pos, remaining, pcn, ones(pcn));
            break;
        }
        // At least 16 bits must be left because the table lookup reads two whole bytes. A shorter
        // tail falls through to the general loop.
        if (pcn == 4 && remaining >= 16)
        {
            // The common case: one 16-bit word of four nibbles, always byte-aligned here.
            const std::uint32_t packet = packet_table()[in.get16_aligned(pos)];
            out.put(packet & 0xFFFFF, packet >> 24);
            pos += 16;
            remaining -= 16;
            continue;
        }
        // A regular packet: up to pcn elements; zero elements are left out.
        std::uint32_t header = 0;
        // The entry function limits pcn to 25, so a packet's elements fit in this array.
        std::uint32_t elements[32];
        unsigned n_elements = 0;
        unsigned k = 0;
        for (; k < pcn && remaining > 0; ++k)
        {
            // The last element may be cut short by the end of the input. It still takes a full pcn
            // bits in the output, with zeros above its own bits.
            const unsigned take = unsigned(std::min<std::uint64_t>(pcn, remaining));
            const std::uint32_t element = in.get(pos, take);
            if (element != 0)
            {
                header |= 1u << k;
                elements[n_elements++] = element;
            }
            pos += take;
            remaining -= take;
        }
        // Flags for elements past the end of the input are set, though no data follows for them.
        // With pcn 4 and 8 input bits, k stops at 2 and flags 2 and 3 are added.
        if (k < pcn && !short_final_packet)
            header |= ones(pcn) & ~ones(k);
        out.put(header, pcn);
        for (unsigned e = 0; e < n_elements; ++e)
            out.put(elements[e], pcn);
    }
}

// Works in two passes: the first counts zero nibbles to find how many must be sent to reach the
// boundary, the second writes the packets. The caller has made sure that pcn is 4. Returns false,
// with nothing written, if there are too few zeros to fill the gap.
bool compress_aligned(const BIT_READER& in, BIT_WRITER& out, unsigned* last_packet_bits, unsigned pcn,
                      unsigned alignment, bool keep_last_zeros, bool short_final_packet)
{
    const std::uint64_t n_bits = in.n_bits();
    if (n_bits % 8 != 0)
        PGMIO_INTERNAL_ERROR("(src_plc % 8) == 0");
    const std::uint64_t n_nibbles = n_bits / 4;
    std::uint64_t n_zero = 0;
    for (std::uint64_t pos = 0; pos < n_bits; pos += 8)
    {
        const std::uint32_t byte = in.get(pos, 8);
        n_zero += ((byte & 0xF) == 0) + ((byte >> 4) == 0);
    }
    const std::uint64_t packets = (n_bits + 15) / 16;
    // Size with all zeros left out: 4 header bits per packet plus 4 per nonzero nibble. For 32
    // input bits with 5 zero nibbles that is 4 * (2 + 8 - 5) = 20. An alignment of 16 then leaves
    // a surplus of 12, so 3 zeros are sent and the output is 32 bits.
    const std::uint64_t packed = 4 * (packets + n_nibbles - n_zero);
    const std::uint64_t surplus = alignment - packed % alignment;
    if (surplus % pcn != 0)
        PGMIO_INTERNAL_ERROR("(n_required_nibbles % pcn) == 0");
    const std::uint64_t n_raw_zero = surplus / 4;
    if (n_raw_zero > n_zero)
        return false;  // cannot end on the boundary: left uncompressed
    // Zero nibbles with index [raw_first, raw_end) among the zero nibbles are sent uncompressed.
    const std::uint64_t raw_first = keep_last_zeros ? n_zero - n_raw_zero : 0;
    const std::uint64_t raw_end = raw_first + n_raw_zero;
    std::uint64_t zero_index = 0;
    std::uint64_t n_left_out = 0;
    for (std::uint64_t e = 0; e < n_nibbles; e += pcn)
    {
        if (out.bits() % 4 != 0)
            PGMIO_INTERNAL_ERROR("(pcn_bit_offset % 4) == 0");
        // Flags start set so that slots past the end of the input stay set; the loop clears those
        // of omitted zeros. For a short final packet they start clear, and only nibbles that are
        // sent set theirs.
        std::uint32_t header = short_final_packet ? 0 : ones(pcn);
        std::uint32_t data = 0;
        unsigned n_data = 0;
        for (unsigned k = 0; k < pcn && e + k < n_nibbles; ++k)
        {
            const std::uint32_t nibble = in.get(4 * (e + k), 4);
            bool send = nibble != 0;
            if (!send)
            {
                send = zero_index >= raw_first && zero_index < raw_end;
                // Counts zeros across all packets, sent or not, because the raw range is given in
                // positions among all zero nibbles of the input.
                ++zero_index;
            }
            if (send)
            {
                header |= 1u << k;
                data |= nibble << n_data;
                n_data += 4;
            }
            else
            {
                header &= ~(1u << k);
                ++n_left_out;
            }
        }
        out.put(header, pcn);
        out.put(data, n_data);
    }
    if (!(n_left_out <= n_zero))
        PGMIO_INTERNAL_ERROR("n_cmp_nibbles_count < n_cmp_nibbles");
    // Holds only if the second pass left out exactly the zeros that the size calculation assumed.
    if (out.bits() % alignment != 0)
        PGMIO_INTERNAL_ERROR("(data_bit_offset % n_bit_alignment) == 0");
    *last_packet_bits = 16;
    return true;
}
} // namespace

bool pgmio_nibble_compress_bitfield(const PGMIO_BITFIELD* input, unsigned start_bit_offset, PGMIO_BITFIELD** result,
                                    unsigned* last_packet_bits, unsigned pcn, unsigned n_bit_alignment,
                                    bool keep_last_zeros, bool compress_last_word, bool short_final_packet)
{
    PGMIO_ASSERT(input != nullptr);
    PGMIO_ASSERT(result != nullptr);
    PGMIO_ASSERT(last_packet_bits != nullptr);
    if (pcn == 0)
        PGMIO_INTERNAL_ERROR("pcn != 0");
    if (start_bit_offset % BITS_PER_ELEMENT != 0)
        PGMIO_INTERNAL_ERROR("(start_bit_offset % n_bits_per_element) == 0");
    // With 8-bit input elements this allows a pcn of at most 25.
    if (pcn > MAX_DFIFO_BITS - BITS_PER_ELEMENT + 1)
        PGMIO_INTERNAL_ERROR("pcn <= (max_n_dfifo_bits - n_bits_per_element + 1)");
    // A packet covers pcn * pcn input bits, which must be at least one 8-bit element; 1 and 2 are
    // refused, 3 gives 9 and passes.
    if (pcn * pcn < BITS_PER_ELEMENT)
        PGMIO_INTERNAL_ERROR("n_bits_per_element <= n_group_bits");
    const std::uint64_t n_bits = input->get_bit_size();
    PGMIO_ASSERT(start_bit_offset <= n_bits);
    // The aligned packer works on 4-bit nibbles from bit 0, so other element sizes and start
    // offsets are refused here.
    if (n_bit_alignment != 0)
    {
        if (n_bit_alignment % pcn != 0)
            PGMIO_INTERNAL_ERROR("(n_bit_alignment % pcn) == 0");
        if (pcn != 4)
            PGMIO_INTERNAL_ERROR("pcn == 4");
        if (start_bit_offset != 0)
            PGMIO_INTERNAL_ERROR("start_bit_offset == 0");
    }
    // The configuration setting can only switch last-word compression on; it never overrides a
    // caller who asked for it.
    compress_last_word = compress_last_word || cfg_is_on("pgm_last_word_pdc", false);

    const BIT_READER in(input->get_base_address(), n_bits);
    // Twice the input: no packet grows its data by more than a third; the one remainder sent raw
    // may take a header and up to pcn slots of pcn bits for a few input bits.
    const std::size_t capacity = 2 * std::size_t((n_bits + 7) / 8) + (pcn + 1) * pcn / 8 + 16;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    BIT_WRITER out(buffer.get(), capacity);
    bool packed = true;
    if (n_bit_alignment == 0)
        compress_free(in, start_bit_offset, out, last_packet_bits, pcn, compress_last_word, short_final_packet);
    else if (n_bits > 0)
        packed = compress_aligned(in, out, last_packet_bits, pcn, n_bit_alignment, keep_last_zeros,
                                  short_final_packet);
    // Must come before the buffer is read, since it stores the bits still waiting in the
    // accumulator.
    const std::uint64_t out_bits = out.finish();

    // An output of equal size also counts as no gain. Empty input ends here too, with an empty
    // result. The return value is true in either case, so it does not tell whether the data was
    // packed.
    if (!packed || out_bits >= n_bits)
    {
        *result = new PGMIO_BITFIELD("Programmer", n_bits);
        if (n_bits > 0)
            std::memcpy((*result)->get_base_address(), input->get_base_address(), std::size_t((n_bits + 7) / 8));
        return true;
    }
    *result = new PGMIO_BITFIELD("Programmer", out_bits, true);
    unsigned char* bytes = (*result)->get_base_address();
    const std::size_t whole = std::size_t(out_bits / 8);
    std::memcpy(bytes, buffer.get(), whole);
    // Fills the unused high bits of the last byte with ones. With 3 bits used, the fill is 0xF8.
    if (out_bits % 8 != 0)
        bytes[whole] = static_cast<unsigned char>(buffer[whole] | (0xFF << (out_bits % 8)));
    return true;
}
