// The packet compressor and decompressor of page images (see pgmio_adv_dynamic_cmp.h).
#include "pgmio_adv_dynamic_cmp.h"

#include "pgmio_adv_dynamic_cmp_scan.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// The kind sits in bits 4 to 6 of a packet's first byte, and bit 7 says that a second header byte
// follows. The numbers are part of the stream format, so they cannot be reordered.
enum PACKET_KIND : unsigned
{
    KIND_ZERO = 0,
    // The count covers the zeros alone; the value byte after them comes on top. The same holds for
    // the two values of kind 6.
    KIND_ZERO_AND_VALUE = 1,
    KIND_VALUE = 2,
    // Several values, each repeated the same number of times, with one payload byte per value.
    KIND_MULTIPLE = 3,
    KIND_NIBBLE = 4,
    KIND_LITERAL = 5,
    KIND_ZERO_AND_TWO_VALUES = 6,
    KIND_FF = 7
};

// Both passes of the decompressor start at offset 4, just behind these bytes.
const unsigned char k_stream_header[4] = {0x00, 0x02, 0x00, 0x00};

// Zero nibbles of each byte value (0, 1 or 2).
constexpr std::array<unsigned char, 256> make_zero_nibbles()
{
    // For example 0x00 gives 2, 0x50 gives 1 and 0x55 gives 0.
    std::array<unsigned char, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(((b & 0x0F) == 0) + ((b >> 4) == 0));
    return table;
}
constexpr std::array<unsigned char, 256> k_zero_nibbles = make_zero_nibbles();

std::uint32_t round_up4(std::uint32_t value, std::uint32_t limit)
{
    // The sum is made in 64 bits because a value close to 2^32 would wrap. The limit wins over the
    // rounding, so 5 becomes 8 with a limit of 100 but 6 with a limit of 6, at the end of the
    // input.
    const std::uint64_t up = (std::uint64_t(value) + 3) & ~std::uint64_t(3);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(up, limit));
}

// One packet as the decompressor reads it.
struct PACKET
{
    unsigned kind = 0;
    std::uint32_t count = 0;   // bytes of zeros/values/literals/nibble-coded data (kind 3: m)
    std::uint32_t n_values = 0;  // kind 3 only
    // Differs from count for kinds 1 and 6, which add one or two bytes, and for kind 3, which
    // multiplies by n_values.
    std::uint64_t expands_to = 0;
    std::uint32_t header_size = 0;
    // For nibble packets this includes the header bytes of the chunks as well as the nibbles.
    std::uint32_t payload_size = 0;
};

// Payload length of c nibble-coded bytes at `payload`, at most `available` bytes; false when
// a chunk runs past the input or sets header bits beyond its bytes.
bool nibble_payload_size(const unsigned char* payload, std::uint32_t available, std::uint32_t count,
                         std::uint32_t& size)
{
    std::uint32_t pos = 0;
    for (std::uint32_t done = 0; done < count;)
    {
        const std::uint32_t r = std::min<std::uint32_t>(PGMIO_ADV_DYNAMIC_CMP::NIBBLE_PACKET_BYTE_SIZE, count - done);
        // Each data byte has two header bits, one per nibble, so one header byte serves four data
        // bytes.
        const std::uint32_t header_bytes = (r + 3) / 4;
        // pos never passes available, because each advance is checked first, so this subtraction
        // cannot wrap.
        if (available - pos < header_bytes)
            return false;
        std::uint32_t nibbles = 0;
        for (std::uint32_t h = 0; h < header_bytes; ++h)
        {
            const unsigned bits = payload[pos + h];
            // Bits of nibbles past the chunk's last byte.
            const std::uint32_t valid_bits = std::min<std::uint32_t>(8, 2 * r - 8 * h);
            if (valid_bits < 8 && (bits >> valid_bits) != 0)
                return false;
            nibbles += static_cast<std::uint32_t>(__builtin_popcount(bits));
        }
        if (nibbles > PGMIO_ADV_DYNAMIC_CMP::NIBBLE_PACKET_NIBBLE_SIZE)
            return false;
        pos += header_bytes;
        // An odd nibble count leaves half a byte unused; the next chunk starts on a whole byte.
        const std::uint32_t nibble_bytes = (nibbles + 1) / 2;
        if (available - pos < nibble_bytes)
            return false;
        pos += nibble_bytes;
        done += r;
    }
    size = pos;
    return true;
}

// Reads the packet at `pos`; false when it does not fit the input.
bool read_packet(const unsigned char* in, std::uint32_t size, std::uint32_t pos, PACKET& packet)
{
    // The caller guarantees pos < size, so the first byte may be read before the length check. The
    // second may not.
    const unsigned h = in[pos];
    packet.kind = (h >> 4) & 7;
    const bool long_form = (h & 0x80) != 0;
    unsigned second = 0;
    packet.header_size = long_form ? 2 : 1;
    if (size - pos < packet.header_size)
        return false;
    if (long_form)
        second = in[pos + 1];
    const std::uint32_t available = size - pos - packet.header_size;
    const unsigned char* payload = in + pos + packet.header_size;
    if (packet.kind == KIND_MULTIPLE)
    {
        // Both numbers are stored minus one in six bits: two in the first byte and four in the
        // second, so they reach 64. The bytes 0xB5 0x21 give count (1 | 4) + 1 = 6 and n_values (1
        // | 8) + 1 = 10, which is 60 bytes from a payload of 10.
        packet.count = ((h & 3) | (long_form ? (second & 0x0F) << 2 : 0)) + 1;
        packet.n_values = (((h >> 2) & 3) | (long_form ? (second >> 4) << 2 : 0)) + 1;
        packet.payload_size = packet.n_values;
        packet.expands_to = std::uint64_t(packet.count) * packet.n_values;
    }
    else
    {
        // The reverse of write_header: 0x83 0x01 gives (3 | 16) + 1 = 20.
        packet.count = ((h & 0x0F) | (long_form ? second << 4 : 0)) + 1;
        packet.expands_to = packet.count;
        switch (packet.kind)
        {
        case KIND_ZERO:
        case KIND_FF:
            packet.payload_size = 0;
            break;
        case KIND_ZERO_AND_VALUE:
            packet.payload_size = 1;
            packet.expands_to += 1;
            break;
        case KIND_ZERO_AND_TWO_VALUES:
            packet.payload_size = 2;
            packet.expands_to += 2;
            break;
        case KIND_VALUE:
            packet.payload_size = 1;
            break;
        case KIND_LITERAL:
            packet.payload_size = packet.count;
            break;
        default:  // KIND_NIBBLE
            // The length of nibble data is not stored, so the chunks have to be walked to find it.
            if (!nibble_payload_size(payload, available, packet.count, packet.payload_size))
                return false;
            break;
        }
    }
    return packet.payload_size <= available;
}

// Expands the nibble chunks of c bytes from `payload` into `out`.
void expand_nibbles(const unsigned char* payload, std::uint32_t count, unsigned char* out)
{
    // Does no bounds checks: the payload must already have passed nibble_payload_size, which cuts
    // the chunks in the same way.
    std::uint32_t pos = 0;
    for (std::uint32_t done = 0; done < count;)
    {
        const std::uint32_t r = std::min<std::uint32_t>(PGMIO_ADV_DYNAMIC_CMP::NIBBLE_PACKET_BYTE_SIZE, count - done);
        const std::uint32_t header_bytes = (r + 3) / 4;
        std::uint32_t bits = 0;
        for (std::uint32_t h = 0; h < header_bytes; ++h)
            bits |= std::uint32_t(payload[pos + h]) << (8 * h);
        pos += header_bytes;
        const unsigned char* nibbles = payload + pos;
        std::uint32_t nibble_index = 0;
        for (std::uint32_t i = 0; i < r; ++i)
        {
            unsigned value = 0;
            for (unsigned half = 0; half < 2; ++half)
            {
                // Bit 2 * i stands for the low nibble of byte i and the next bit for its high
                // nibble. A clear bit leaves the nibble zero and takes nothing from the payload.
                if ((bits >> (2 * i + half)) & 1)
                {
                    const unsigned nibble = (nibbles[nibble_index / 2] >> (4 * (nibble_index & 1))) & 0x0F;
                    value |= nibble << (4 * half);
                    ++nibble_index;
                }
            }
            out[done + i] = static_cast<unsigned char>(value);
        }
        pos += (nibble_index + 1) / 2;
        done += r;
    }
}

// First pass of the decompressor: checks every packet of the stream after its header and sums
// the bytes they expand to into `total`; false for a malformed stream or one that expands past
// 32 bits.
bool expanded_size(const unsigned char* in, std::uint32_t size, bool four_byte_mode, std::uint64_t& total)
{
    total = 0;
    for (std::uint32_t pos = 4; pos < size;)
    {
        PACKET packet;
        if (!read_packet(in, size, pos, packet))
            return false;
        // read_packet made sure that header and payload fit, so pos ends at size at the latest and
        // cannot wrap.
        pos += packet.header_size + packet.payload_size;
        if (four_byte_mode)
        {
            // "!last_variable && !last_two_variable", and no multiple-value packets.
            if (packet.kind == KIND_ZERO_AND_VALUE || packet.kind == KIND_ZERO_AND_TWO_VALUES ||
                packet.kind == KIND_MULTIPLE)
                return false;
            // "four_bytes_boundary": only the last packet may end off a four-byte boundary.
            if (pos < size && packet.expands_to % 4 != 0)
                return false;
        }
        total += packet.expands_to;
        if (total > UINT32_MAX)
            return false;
    }
    return true;
}
}  // namespace

// Keeps the pointer to the input, so the buffer must stay valid through the compress or decompress
// call. In four-byte mode the thresholds are 4, the shortest run that fills a whole group.
PGMIO_ADV_DYNAMIC_CMP::PGMIO_ADV_DYNAMIC_CMP(const unsigned char* input, std::uint32_t input_size,
                                             bool four_byte_mode)
    : m_input(input), m_input_size(input_size), m_four_byte_mode(four_byte_mode),
      m_ff_run_threshold(four_byte_mode ? 4 : 2), m_leading_zero_threshold(four_byte_mode ? 4 : 3),
      m_value_run_threshold(four_byte_mode ? 4 : 3)
{
}

// ---------------------------------------------------------------------------------------------
// Decompression
// ---------------------------------------------------------------------------------------------

bool PGMIO_ADV_DYNAMIC_CMP::decompress_data()
{
    // Works in two passes. expanded_size first checks the whole stream and finds the output size,
    // which lets the second pass write without checks of its own.
    std::uint64_t total = 0;
    // The order of the tests matters: the null and length tests protect the header compare and the
    // first pass. A stream of the header alone is refused, and on failure the output is left
    // empty.
    if (m_input == nullptr || m_input_size <= 4 || (m_check_header && std::memcmp(m_input, k_stream_header, 4) != 0) ||
        !expanded_size(m_input, m_input_size, m_four_byte_mode, total))
    {
        m_output.clear();
        return false;
    }

    // Second pass: expand into the output, kept from the last call where it is large enough.
    // Neither its old bytes nor its new ones are cleared first: the packets write every byte.
    if (m_output.capacity() < total)
    {
        // Dropping the old buffer first means that it is not copied, nor held beside the new one.
        m_output = decltype(m_output)();
        m_output.reserve(static_cast<std::size_t>(total));
    }
    m_output.resize(static_cast<std::size_t>(total));
    unsigned char* out = m_output.data();
    for (std::uint32_t pos = 4; pos < m_input_size;)
    {
        PACKET packet;
        // The result can be ignored because the first pass has accepted this same packet.
        read_packet(m_input, m_input_size, pos, packet);
        const unsigned char* payload = m_input + pos + packet.header_size;
        switch (packet.kind)
        {
        case KIND_ZERO:
            std::memset(out, 0, packet.count);
            break;
        case KIND_ZERO_AND_VALUE:
            std::memset(out, 0, packet.count);
            out[packet.count] = payload[0];
            break;
        case KIND_ZERO_AND_TWO_VALUES:
            std::memset(out, 0, packet.count);
            out[packet.count] = payload[0];
            out[packet.count + 1] = payload[1];
            break;
        case KIND_VALUE:
            std::memset(out, payload[0], packet.count);
            break;
        case KIND_FF:
            std::memset(out, 0xFF, packet.count);
            break;
        case KIND_LITERAL:
            std::memcpy(out, payload, packet.count);
            break;
        case KIND_MULTIPLE:
            // With count 3 and values 05 09 this writes 05 05 05 09 09 09.
            for (std::uint32_t v = 0; v < packet.n_values; ++v)
                std::memset(out + std::size_t(v) * packet.count, payload[v], packet.count);
            break;
        default:
            expand_nibbles(payload, packet.count, out);
            break;
        }
        // Each case above writes exactly expands_to bytes, and the output was sized to their sum,
        // so out ends at the end of the buffer.
        out += packet.expands_to;
        pos += packet.header_size + packet.payload_size;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compression
// ---------------------------------------------------------------------------------------------

void PGMIO_ADV_DYNAMIC_CMP::write_header(unsigned kind, std::uint32_t count)
{
    PGMIO_ASSERT(count >= 1 && count <= MAX_PACKET_SIZE);
    // The count is stored minus one, so 16 still fits the short form. For 20 zero bytes c is 19,
    // or 0x13, and the header is 0x83 0x01: the low four bits come first, with bit 7 set, then the
    // rest.
    const std::uint32_t c = count - 1;
    if (count <= 16)
    {
        m_output.push_back(static_cast<unsigned char>(kind << 4 | c));
    }
    else
    {
        m_output.push_back(static_cast<unsigned char>(0x80 | kind << 4 | (c & 0x0F)));
        m_output.push_back(static_cast<unsigned char>(c >> 4));
    }
}

// Decides for the short pieces that is_nibble_class_block cannot judge. It compares zero nibbles
// with 60 per cent of the byte count, which is 30 per cent of the nibbles. The division rounds
// down: 4 bytes need 2 zero nibbles, 13 bytes need 7.
bool PGMIO_ADV_DYNAMIC_CMP::is_nibble_compressible(std::uint32_t start, std::uint32_t length)
{
    if (length < 4)
        return false;
    m_zero_nibble_count = 0;
    const unsigned char* p = m_input + start;
    for (std::uint32_t i = 0; i < length; ++i)
        m_zero_nibble_count += k_zero_nibbles[p[i]];
    return m_zero_nibble_count >= length * 60 / 100;
}

// Reads a full block, so the caller must have NIBBLE_PACKET_BYTE_SIZE bytes left at start.
bool PGMIO_ADV_DYNAMIC_CMP::is_nibble_class_block(std::uint32_t start)
{
    std::uint32_t zero_nibbles = 0;
    const unsigned char* p = m_input + start;
    for (std::uint32_t i = 0; i < NIBBLE_PACKET_BYTE_SIZE; ++i)
        zero_nibbles += k_zero_nibbles[p[i]];
    return zero_nibbles >= 9;
}

// Writes the open sequence again from its start each time a value joins. The runs 05 05 05 and 09
// 09 09 first leave the ordinary packet 0x22 0x05, which is then replaced by 0x36 0x05 0x09, where
// n = 1 and m = 2.
void PGMIO_ADV_DYNAMIC_CMP::write_multiple_variable()
{
    PGMIO_ASSERT(m_multiple_variable_size >= 2 && m_multiple_variable_size <= MULTIPLE_VARIABLE_SIZE);
    const std::uint32_t n = m_multiple_variable_size - 1;
    const std::uint32_t m = m_multiple_variable_length - 1;
    // Cuts off everything from the start of the sequence. This is right only while nothing but the
    // sequence has been written since, which is why code_segment closes it before writing other
    // packets.
    m_output.resize(m_multiple_variable_start);
    if (n < 4 && m < 4)
    {
        m_output.push_back(static_cast<unsigned char>(0x30 | n << 2 | m));
    }
    else
    {
        m_output.push_back(static_cast<unsigned char>(0xB0 | (n & 3) << 2 | (m & 3)));
        m_output.push_back(static_cast<unsigned char>((m >> 2) | (n >> 2) << 4));
    }
    m_output.insert(m_output.end(), m_multiple_variables, m_multiple_variables + m_multiple_variable_size);
}

// Changes state only. The packet of the sequence is already complete in the output, so there is
// nothing to flush.
void PGMIO_ADV_DYNAMIC_CMP::close_multiple_variable()
{
    m_multiple_variable_active = false;
    m_multiple_variable_size = 0;
    m_multiple_variable_length = 0;
}

// Whether the run was absorbed by an open sequence; opens one for a short run of a value
// 1 to 254 (the run is then still written as an ordinary packet).
bool PGMIO_ADV_DYNAMIC_CMP::offer_multiple_variable(std::uint32_t length, unsigned char value)
{
    // The decompressor refuses multiple-value packets in four-byte mode, so none may be started.
    if (m_four_byte_mode)
        return false;
    if (m_multiple_variable_active)
    {
        // Once a sequence is open its next value may also be 0 or 0xFF; the limit to 1 to 254
        // applies to the first value.
        if (length == m_multiple_variable_length && m_multiple_variable_size < MULTIPLE_VARIABLE_SIZE)
        {
            m_multiple_variables[m_multiple_variable_size++] = value;
            write_multiple_variable();
            // The last packet is now a multiple-value packet, whose header must not be turned into
            // a zero-and-value one.
            m_zero_run_pending = false;
            return true;
        }
        // A run of another length ends the sequence. If that held one value, this run may open the
        // next, so lengths 3, 4, 4 join the two fours. After a real sequence, as in 3, 3, 4, 4,
        // the first four opens nothing and both fours stay ordinary packets.
        const bool single = m_multiple_variable_size == 1;
        close_multiple_variable();
        if (!single)
            return false;
    }
    if (length <= MULTIPLE_VARIABLE_SIZE && value >= 1 && value <= 254)
    {
        m_multiple_variable_active = true;
        // Taken before the caller writes the run, so it marks the packet that
        // write_multiple_variable would later replace.
        m_multiple_variable_start = static_cast<std::uint32_t>(m_output.size());
        m_multiple_variable_length = length;
        m_multiple_variables[0] = value;
        m_multiple_variable_size = 1;
    }
    return false;
}

void PGMIO_ADV_DYNAMIC_CMP::write_run_packets(std::uint32_t length, unsigned char value)
{
    const unsigned kind = value == 0 ? KIND_ZERO : value == 0xFF ? KIND_FF : KIND_VALUE;
    while (length > 0)
    {
        const std::uint32_t count = std::min(length, MAX_PACKET_SIZE);
        const std::uint32_t header = static_cast<std::uint32_t>(m_output.size());
        write_header(kind, count);
        if (kind == KIND_VALUE)
            m_output.push_back(value);
        length -= count;
        // Remembers the header of the last zero packet, so that one or two following bytes can be
        // folded into it by changing its kind. A long run is split, and just its final packet
        // stays open to this.
        m_zero_run_pending = kind == KIND_ZERO;
        m_pending_header_position = header;
    }
}

void PGMIO_ADV_DYNAMIC_CMP::code_run(std::uint32_t length, unsigned char value)
{
    if (length == 0)
        return;
    // An absorbed run is already in the rewritten sequence packet; writing it here too would
    // repeat its bytes.
    if (offer_multiple_variable(length, value))
        return;
    write_run_packets(length, value);
}

void PGMIO_ADV_DYNAMIC_CMP::code_literal(std::uint32_t start, std::uint32_t length)
{
    // Folding saves the header of a literal packet. It is kept out of four-byte mode because the
    // decompressor refuses kinds 1 and 6 there.
    if (m_zero_run_pending && !m_four_byte_mode && (length == 1 || length == 2))
    {
        unsigned char& header = m_output[m_pending_header_position];
        const unsigned kind = length == 1 ? KIND_ZERO_AND_VALUE : KIND_ZERO_AND_TWO_VALUES;
        // The mask 0x8F keeps the long-form bit and the low count bits, so the number of zeros
        // stays the same. Three zeros and AA turn 0x02 into 0x12 0xAA. The header is changed
        // before the insert, which may move the buffer and leave the reference dangling.
        header = static_cast<unsigned char>((header & 0x8F) | kind << 4);
        m_output.insert(m_output.end(), m_input + start, m_input + start + length);
        m_zero_run_pending = false;
        return;
    }
    m_zero_run_pending = false;
    while (length > 0)
    {
        const std::uint32_t count = std::min(length, MAX_PACKET_SIZE);
        write_header(KIND_LITERAL, count);
        m_output.insert(m_output.end(), m_input + start, m_input + start + count);
        start += count;
        length -= count;
    }
}

void PGMIO_ADV_DYNAMIC_CMP::code_nibble(std::uint32_t start, std::uint32_t length)
{
    m_zero_run_pending = false;
    while (length > 0)
    {
        const std::uint32_t count = std::min(length, MAX_PACKET_SIZE);
        write_header(KIND_NIBBLE, count);
        for (std::uint32_t done = 0; done < count;)
        {
            // The chunks start afresh in every packet and the last may be short, which is how the
            // decompressor cuts them again.
            const std::uint32_t r = std::min(NIBBLE_PACKET_BYTE_SIZE, count - done);
            const unsigned char* p = m_input + start + done;
            std::uint32_t bits = 0;
            unsigned char packed[NIBBLE_PACKET_BYTE_SIZE];
            std::uint32_t n_nibbles = 0;
            for (std::uint32_t i = 0; i < r; ++i)
            {
                for (unsigned half = 0; half < 2; ++half)
                {
                    const unsigned nibble = (p[i] >> (4 * half)) & 0x0F;
                    if (nibble == 0)
                        continue;
                    // The bytes 05 70 set bits 0 and 3, so their header is 0x09, and the nibbles 5
                    // and 7 pack into 0x75.
                    bits |= 1u << (2 * i + half);
                    // packed starts uninitialized. The even nibble assigns its whole byte, and the
                    // odd one is then added to the upper half.
                    if ((n_nibbles & 1) == 0)
                        packed[n_nibbles / 2] = static_cast<unsigned char>(nibble);
                    else
                        packed[n_nibbles / 2] = static_cast<unsigned char>(packed[n_nibbles / 2] | nibble << 4);
                    ++n_nibbles;
                }
            }
            for (std::uint32_t h = 0; h < (r + 3) / 4; ++h)
                m_output.push_back(static_cast<unsigned char>(bits >> (8 * h)));
            m_output.insert(m_output.end(), packed, packed + (n_nibbles + 1) / 2);
            done += r;
        }
        start += count;
        length -= count;
    }
}

// Codes a segment of `length` bytes at `start`; returns the bytes it consumed.
std::uint32_t PGMIO_ADV_DYNAMIC_CMP::code_segment(std::uint32_t start, std::uint32_t length)
{
    const unsigned char* p = m_input + start;
    std::uint32_t zeros = 0;
    while (zeros < length && p[zeros] == 0)
        ++zeros;
    // Zeros past the last whole group of four stay behind for the next segment, so packets keep to
    // four-byte boundaries.
    if (m_four_byte_mode)
        zeros &= ~3u;
    if (length > 0 && zeros >= m_leading_zero_threshold)
    {
        // Returns after the zeros alone. The caller sees that less than the segment was used and
        // scans again from there.
        code_run(zeros, 0);
        return zeros;
    }
    // Catches a single byte between two zero runs. With three zeros pending, AA and five zeros
    // give 0x12 0xAA and then 0x04, with no literal packet between them.
    if (m_zero_run_pending && !m_four_byte_mode && length > m_leading_zero_threshold && p[0] != 0)
    {
        std::uint32_t following = 0;
        while (1 + following < length && p[1 + following] == 0)
            ++following;
        if (following >= m_leading_zero_threshold)
        {
            unsigned char& header = m_output[m_pending_header_position];
            header = static_cast<unsigned char>((header & 0x8F) | KIND_ZERO_AND_VALUE << 4);
            m_output.push_back(p[0]);
            m_zero_run_pending = false;
            code_run(following, 0);
            return 1 + following;
        }
    }
    // Literal or nibble packets may follow from here on. If the sequence stayed open, a later run
    // of the same length would cut them out of the output.
    close_multiple_variable();
    // A run that starts right at the segment leaves nothing to code, but the pending zero run
    // still ends.
    if (length == 0)
    {
        m_zero_run_pending = false;
        return 0;
    }
    const std::uint32_t B = NIBBLE_PACKET_BYTE_SIZE;
    if (length >= 2 * B)
    {
        // Joins neighbouring blocks of the same class into one span, so a new packet starts where
        // the data changes character.
        const bool nibble_class = is_nibble_class_block(start);
        std::uint32_t span = B;
        while (span + B <= length && is_nibble_class_block(start + span) == nibble_class)
            span += B;
        // A literal span takes the short rest whatever it holds, while a nibble span takes it only
        // if it passes the test itself. Otherwise the rest is left for the next call.
        if (span + B > length && span < length)
        {
            // The last partial block.
            if (!nibble_class || is_nibble_compressible(start + span, length - span))
                span = length;
        }
        if (nibble_class)
            code_nibble(start, span);
        else
            code_literal(start, span);
        return span;
    }
    if (length >= B)
    {
        if (is_nibble_class_block(start))
        {
            // Here less than one block follows the first. A tail under four bytes never counts as
            // compressible and is left over.
            const std::uint32_t span = is_nibble_compressible(start + B, length - B) ? length : B;
            code_nibble(start, span);
            return span;
        }
        code_literal(start, length);
        return length;
    }
    if (is_nibble_compressible(start, length))
        code_nibble(start, length);
    else
        code_literal(start, length);
    return length;
}

bool PGMIO_ADV_DYNAMIC_CMP::compress_data()
{
    m_output.clear();
    if (m_input == nullptr || m_input_size == 0)
        return false;
    // The object may be used again, so state from an earlier call is cleared before anything is
    // written.
    m_zero_run_pending = false;
    m_pending_header_position = 0;
    close_multiple_variable();
    // Room to avoid growing the buffer step by step, 1189 bytes for an input of 1000. It is no
    // limit on the output.
    const std::size_t most = std::size_t(m_input_size) + m_input_size / 8 + 64;
    if (m_output.capacity() < most)
    {
        m_output = decltype(m_output)();
        m_output.reserve(most);
    }
    m_output.assign(k_stream_header, k_stream_header + 4);

    const std::uint32_t n = m_input_size;
    PGMIO_RUN_FINDER finder(m_input, n, m_four_byte_mode);
    std::uint32_t s = 0;
    while (s < n)
    {
        if (m_four_byte_mode)
            PGMIO_ASSERT((s % 4) == 0);

        // Scans afresh from s on every turn, because code_segment may have used fewer bytes than
        // it was given.
        const PGMIO_RUN_SCAN scan = finder.scan(s);
        if (!scan.emit)
        {
            // No run reaches its threshold before the end of the input.
            s += code_segment(s, n - s);
            continue;
        }
        const std::uint32_t run_length = scan.run_length;
        if (!scan.restarted && scan.stop)
        {
            // Rounds the run down to whole groups: 11 bytes are coded as 8, and the other 3 come
            // up in the next scan.
            const std::uint32_t r = m_four_byte_mode ? (run_length & ~3u) : run_length;
            code_run(r, scan.value);
            s += r;
            continue;
        }
        std::uint32_t B = scan.run_first - s;
        if (m_four_byte_mode && B % 4 != 0)
        {
            // With 6 bytes before the run the segment is widened to 8 and takes the first two
            // bytes of the run. The run is not coded now but found again, shorter, by the next
            // scan.
            s += code_segment(s, round_up4(B, n - s));
            continue;
        }
        const std::uint32_t consumed = code_segment(s, B);
        s += consumed;
        // The run follows directly only if the whole segment was used. Otherwise s is still short
        // of run_first, and coding the run here would put it in the wrong place.
        if (consumed == B)
        {
            const std::uint32_t r = m_four_byte_mode ? (run_length & ~3u) : run_length;
            code_run(r, scan.value);
            s += r;
        }
    }
    close_multiple_variable();
    return true;
}
