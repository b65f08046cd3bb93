// One frame or stream of configuration bits (PGMIO_BIT_VECTOR): a bit count, an owned buffer of
// exactly (bit count + 7) / 8 bytes, the frame kind, padding and compression counts, the
// frame-generator block type and seven marks.  Bit i is bit (i mod 8) of byte i / 8, bit 0
// the least significant; bits of the last byte beyond the bit count are not part of the data.
//
// A vector is copied only by its copy constructor (deep); it is never assigned.  The caller
// owns every vector a stitch returns.  Stitches run in two passes (sizes, then one allocation
// and word-at-a-time copies).
//
// The library makes the frames of a bitstream, with their buffers, side by side in one
// allocation; such a vector is owned, deleted (the class's own operator delete tells the two
// kinds apart) and changed as any other.
//
// Threading: none; a vector is used by one thread at a time (vectors of one allocation may be
// deleted on different threads).
#pragma once

#include "vessick_export.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <string>

struct PGMIO_BIT_VECTOR_SLAB_MEMORY;

enum PGMIO_BIT_VECTOR_TYPE : int
{
    PGMIO_OPTION_FRAME = 0,
    PGMIO_CBI_OPTION_FRAME = 1,
    PGMIO_CFF_FRAME = 2,
    PGMIO_CORE_FRAME = 3,
    PGMIO_CORE_W4_FRAME = 4,
    PGMIO_POSTAMBLE = 5,
    PGMIO_PADDING_FRAME = 6,
    PGMIO_GENERAL_BV_FRAME = 7,
    PGMIO_FIF_PR_INST_FORMAT = 8,
    PGMIO_FIF_PR_INST_BS = 9,
    PGMIO_FIF_PR_INST_BS_MAP = 10,
    PGMIO_FIF_FRAME_GENERAL_INFO = 11,
    PGMIO_FIF_FRAME_BODY = 12,
    PGMIO_FIF_FRAME_MASK_BS = 13,
    PGMIO_FIF_FRAME_MASK_BS_MAP = 14,
    PGMIO_CMF_DESCRIPTOR = 15,
    PGMIO_IO_MAIN_DESCRIPTOR = 16,
    PGMIO_FPGA_MAIN_DESCRIPTOR = 17,
    PGMIO_BITASM_DATA = 18,
    PGMIO_BIT_VECTOR_TYPE_MAX = 19
};

// The trace name of a frame kind ("PGMIO OPTION FRAME", ...); "" for a value out of range.
VESSICK_EXPORT const char* pgmio_bit_vector_type_debug_name(PGMIO_BIT_VECTOR_TYPE type);

class VESSICK_EXPORT PGMIO_BIT_VECTOR
{
public:
    PGMIO_BIT_VECTOR(const PGMIO_BIT_VECTOR& other);
    // The string's length must equal the bit size ("binary_string.length() == m_bit_size");
    // character i '1' sets bit i.  A character other than '0' or '1' is reported ("ch == '0'",
    // not fatal) and ends construction there, the remaining bits clear.
    PGMIO_BIT_VECTOR(unsigned long bit_size, const std::string& binary_string, PGMIO_BIT_VECTOR_TYPE type);
    // At most 32 bits ("m_bit_size <= 32"): bit i is bit i of value; the second argument is
    // ignored.
    PGMIO_BIT_VECTOR(unsigned long bit_size, unsigned long, unsigned long value, PGMIO_BIT_VECTOR_TYPE type);
    // Every byte 0xFF when `ones`, else 0.
    PGMIO_BIT_VECTOR(unsigned long bit_size, bool ones, PGMIO_BIT_VECTOR_TYPE type);
    ~PGMIO_BIT_VECTOR();
    // `new` takes the memory of one vector from the free store; `delete` of any vector, made by
    // `new` or by the library in a shared allocation, destroys it and gives its memory back to
    // where it came from.  The second form frees the memory of a vector whose constructor failed.
    static void* operator new(std::size_t size);
    static void operator delete(PGMIO_BIT_VECTOR* vector, std::destroying_delete_t);
    static void operator delete(void* memory);

    std::uint32_t get_bit_size() const { return m_bit_size; }
    unsigned char* get_base_address() { return m_data; }
    const unsigned char* get_base_address() const { return m_data; }
    // Replaces the buffer by a copy of (bit_size + 7) / 8 bytes of data; kind, padding and
    // marks stay.
    void reset_data(unsigned long bit_size, const unsigned char* data);

    PGMIO_BIT_VECTOR_TYPE get_type() const { return m_type; }
    void set_type(PGMIO_BIT_VECTOR_TYPE type) { m_type = type; }
    std::uint32_t get_padding() const { return m_padding; }
    void set_padding(std::uint32_t padding) { m_padding = padding; }
    std::uint32_t get_n_valid_last_cmp_bits() const { return m_n_valid_last_cmp_bits; }
    void set_n_valid_last_cmp_bits(std::uint32_t n) { m_n_valid_last_cmp_bits = n; }
    std::uint32_t get_fbgen_block_type() const { return m_fbgen_block_type; }
    void set_fbgen_block_type(std::uint32_t type) { m_fbgen_block_type = type; }

    bool is_advanced_family() const { return m_advanced_family; }
    void set_advanced_family(bool value) { m_advanced_family = value; }
    bool is_encrypted_compressed() const { return m_encrypted_compressed; }
    void set_encrypted_compressed(bool value) { m_encrypted_compressed = value; }
    bool is_dev_cfg_encrypted_compressed() const { return m_dev_cfg_encrypted_compressed; }
    void set_dev_cfg_encrypted_compressed(bool value) { m_dev_cfg_encrypted_compressed = value; }
    bool is_encrypted_only() const { return m_encrypted_only; }
    void set_encrypted_only(bool value) { m_encrypted_only = value; }
    bool is_dev_cfg_encrypted_only() const { return m_dev_cfg_encrypted_only; }
    void set_dev_cfg_encrypted_only(bool value) { m_dev_cfg_encrypted_only = value; }
    bool is_compressed_only() const { return m_compressed_only; }
    void set_compressed_only(bool value) { m_compressed_only = value; }
    bool is_dev_cfg_compressed_only() const { return m_dev_cfg_compressed_only; }
    void set_dev_cfg_compressed_only(bool value) { m_dev_cfg_compressed_only = value; }

    // Destination bit dst_bit + k becomes source bit src_bit + k (complemented unless
    // same_polarity), for k below n; other destination bits are kept.
    static void bit_copy(const unsigned char* src, unsigned long src_bit, unsigned char* dst, unsigned long dst_bit,
                         unsigned long n, bool same_polarity);
    // Destination bit dst_bit + k becomes source bit src_bit + n - 1 - k (complemented unless
    // same_polarity).
    static void reverse_bit_copy(const unsigned char* src, unsigned long src_bit, unsigned char* dst,
                                 unsigned long dst_bit, unsigned long n, bool same_polarity);
    // Sets destination bit dst_bit + k where source bit src_bit + k is 1.
    static void bit_set(const unsigned char* src, unsigned long src_bit, unsigned char* dst, unsigned long dst_bit,
                        unsigned long n);
    // The members' bits one after another, without alignment; kind PGMIO_GENERAL_BV_FRAME.
    static PGMIO_BIT_VECTOR* bit_stitch(const std::deque<PGMIO_BIT_VECTOR*>& vectors);
    // The members' bytes one after another (every size a whole number of bytes,
    // "buffer_bit_size % 8 == 0"); with_length puts the members' total bit count ahead as a
    // little-endian 32-bit number.
    static PGMIO_BIT_VECTOR* byte_stitch(const std::deque<PGMIO_BIT_VECTOR*>& vectors, bool with_length);
    // As byte_stitch, taking the members from the last to the first.
    static PGMIO_BIT_VECTOR* reverse_byte_stitch(const std::deque<PGMIO_BIT_VECTOR*>& vectors, bool with_length);

private:
    friend class PGMIO_BIT_VECTOR_SLAB;

    PGMIO_BIT_VECTOR& operator=(const PGMIO_BIT_VECTOR&);
    // An empty vector of the given size: (bit_size + 7) / 8 bytes, all 0.
    PGMIO_BIT_VECTOR(std::uint32_t bit_size, PGMIO_BIT_VECTOR_TYPE type);
    // A vector placed in a slab's memory with its buffer (`data`, null for no bits); it holds
    // one count on the memory, which its operator delete drops.
    PGMIO_BIT_VECTOR(std::uint32_t bit_size, PGMIO_BIT_VECTOR_TYPE type, unsigned char* data,
                     PGMIO_BIT_VECTOR_SLAB_MEMORY* slab);
    static PGMIO_BIT_VECTOR* stitch_bytes(const std::deque<PGMIO_BIT_VECTOR*>& vectors, bool with_length,
                                          bool reverse);

    std::uint32_t m_bit_size;
    unsigned char* m_data;
    PGMIO_BIT_VECTOR_SLAB_MEMORY* m_slab = nullptr;  // the memory the vector lives in, if not its own
    std::uint32_t m_padding;
    PGMIO_BIT_VECTOR_TYPE m_type;
    std::uint32_t m_n_valid_last_cmp_bits;
    std::uint32_t m_fbgen_block_type;
    bool m_advanced_family;
    bool m_encrypted_compressed;
    bool m_dev_cfg_encrypted_compressed;
    bool m_encrypted_only;
    bool m_dev_cfg_encrypted_only;
    bool m_compressed_only;
    bool m_dev_cfg_compressed_only;
    bool m_slab_data = false;  // the buffer is the slice after the vector in m_slab, not its own
};
