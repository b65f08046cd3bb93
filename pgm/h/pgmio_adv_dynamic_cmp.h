// PGMIO_ADV_DYNAMIC_CMP: the library's packet compressor for page images that a parallel
// flash loader writes into a CFI flash, and its decompressor.
//
// Stream: the header 00 02 00 00, then packets back to back.  Packet header byte H: bit 7
// long count, bits 6-4 kind, bits 3-0 count bits.  Count c (kinds other than 3): short form
// (H & 0x0F) + 1; long form ((H & 0x0F) | next byte << 4) + 1, up to 4,096.
//   kind 0  c zero bytes                  kind 4  c bytes as nibble chunks of 16 bytes
//   kind 1  c zero bytes, then 1 byte     kind 5  c literal bytes
//   kind 2  c copies of 1 byte            kind 6  c zero bytes, then 2 bytes
//   kind 3  n values, each repeated m     kind 7  c bytes 0xFF
// Kind 3 counts: short m = (H & 3) + 1, n = ((H >> 2) & 3) + 1; long form with second byte
// S: m = ((H & 3) | (S & 0x0F) << 2) + 1, n = (((H >> 2) & 3) | (S >> 4) << 2) + 1.
// A nibble chunk of r bytes: ceil(r / 4) header bytes (bit 2i: low nibble of byte i is
// non-zero, bit 2i + 1: its high nibble), then the non-zero nibbles packed two to a byte,
// first nibble in the low half.
//
// Four-byte mode: every packet but the last expands to a multiple of 4 bytes and kinds 1, 3
// and 6 do not occur; the decompressor of a four-byte object refuses streams that break it.
//
// Contract.
//   - compress_data makes exactly the packet choices of the library's format (the scan, its
//     thresholds, the pending zero run that may become kind 1 or 6, the multiple-value
//     rewrites); two compressors give the same bytes for the same input.
//   - decompress_data distrusts its input: every header, count, payload and chunk is checked
//     against the input's end, the output size is summed in 64 bits and must fit 32 bits, and
//     a malformed stream makes it return false with the output empty.  It never writes past
//     the output it allocated.
//   - The input is not owned and must stay valid during a call; the output is owned by the
//     object and replaced by each call.  Its memory is kept for the next call, which builds
//     its output in place when it fits (one object per stream of images pays for fresh memory
//     once); reset_all frees it.  Copies (construction and assignment) copy the output too, so
//     every object owns its own.
//
// Threading: an object belongs to one thread.
#pragma once

#include "pgmio_image_allocator.h"
#include "vessick_export.h"

#include <cstdint>
#include <vector>

class VESSICK_EXPORT PGMIO_ADV_DYNAMIC_CMP
{
public:
    static constexpr std::uint32_t NIBBLE_PACKET_BYTE_SIZE = 16;
    static constexpr std::uint32_t NIBBLE_PACKET_NIBBLE_SIZE = 32;
    static constexpr std::uint32_t MULTIPLE_VARIABLE_SIZE = 64;
    static constexpr std::uint32_t MAX_PACKET_SIZE = 4096;

    PGMIO_ADV_DYNAMIC_CMP(const unsigned char* input, std::uint32_t input_size, bool four_byte_mode);
    ~PGMIO_ADV_DYNAMIC_CMP() { reset_all(); }
    PGMIO_ADV_DYNAMIC_CMP(const PGMIO_ADV_DYNAMIC_CMP&) = default;
    PGMIO_ADV_DYNAMIC_CMP& operator=(const PGMIO_ADV_DYNAMIC_CMP&) = default;

    // Replaces the output by the compressed input; false for an empty or null input.
    bool compress_data();
    // Replaces the output by the decompressed input; false for an input of 4 bytes or fewer,
    // a wrong header (while the header check is on) or a malformed stream.
    bool decompress_data();

    const unsigned char* get_output_data() const { return m_output.empty() ? nullptr : m_output.data(); }
    std::uint32_t get_output_data_size() const { return static_cast<std::uint32_t>(m_output.size()); }
    void set_input_data_and_size(const unsigned char* input, std::uint32_t input_size)
    {
        m_input = input;
        m_input_size = input_size;
    }
    void set_check_dcmp_header(bool check) { m_check_header = check; }
    void reset_nibble_count() { m_zero_nibble_count = 0; }
    // Frees the output.
    void reset_all()
    {
        m_output.clear();
        m_output.shrink_to_fit();
    }

private:
    // Scan and coding steps of the compressor.
    void code_run(std::uint32_t length, unsigned char value);
    void write_run_packets(std::uint32_t length, unsigned char value);
    std::uint32_t code_segment(std::uint32_t start, std::uint32_t length);
    void code_literal(std::uint32_t start, std::uint32_t length);
    void code_nibble(std::uint32_t start, std::uint32_t length);
    void close_multiple_variable();
    bool offer_multiple_variable(std::uint32_t length, unsigned char value);
    void write_multiple_variable();
    void write_header(unsigned kind, std::uint32_t count);
    bool is_nibble_compressible(std::uint32_t start, std::uint32_t length);
    bool is_nibble_class_block(std::uint32_t start);

    const unsigned char* m_input;
    std::uint32_t m_input_size;
    // An image block, kept for the next output of its length when the object goes; a byte made
    // without a value is left unset.
    std::vector<unsigned char, PGMIO_IMAGE_ALLOCATOR<unsigned char>> m_output;
    bool m_four_byte_mode;
    bool m_check_header = true;
    std::uint32_t m_zero_nibble_count = 0;
    bool m_zero_run_pending = false;
    std::uint32_t m_pending_header_position = 0;
    bool m_multiple_variable_active = false;
    std::uint32_t m_multiple_variable_start = 0;
    unsigned char m_multiple_variables[MULTIPLE_VARIABLE_SIZE] = {};
    std::uint32_t m_multiple_variable_size = 0;
    std::uint32_t m_multiple_variable_length = 0;
    std::uint32_t m_ff_run_threshold;
    std::uint32_t m_leading_zero_threshold;
    std::uint32_t m_value_run_threshold;
};
