// Bit vectors of one size made together (PGMIO_BIT_VECTOR_SLAB): the vectors and their buffers
// are slices of one allocation, so that the hundreds of thousands of frames of a large
// bitstream cost one allocation instead of two each.
//
// A vector from a slab is a vector like any other: its owner deletes it alone, in any order and
// on any thread, or replaces its buffer (reset_data).  The allocation goes when the slab and
// every vector made from it are gone.  Slices not taken when the slab goes are given up with it.
//
// Memory.  The allocation is an image block (pgmio_image_memory.h), given back when the slab and
// its last vector are gone, so that the next bitstream of the same size reuses it; a vector's
// bytes are set to 0 when it is made.
//
// Threading: the slab belongs to one thread; the vectors it made may be freed on others, and
// slabs may be made on several threads at once.
#pragma once

#include "pgmio_bit_vector.h"

#include <cstdint>

class PGMIO_BIT_VECTOR_SLAB
{
public:
    // Room for `count` vectors of `bit_size` bits each, every byte 0.
    PGMIO_BIT_VECTOR_SLAB(std::uint32_t count, std::uint32_t bit_size);
    ~PGMIO_BIT_VECTOR_SLAB();
    PGMIO_BIT_VECTOR_SLAB(const PGMIO_BIT_VECTOR_SLAB&) = delete;
    PGMIO_BIT_VECTOR_SLAB& operator=(const PGMIO_BIT_VECTOR_SLAB&) = delete;

    // The next vector of the slab (every byte 0), the caller's to delete; fatal when `count`
    // have been made.
    PGMIO_BIT_VECTOR* make(PGMIO_BIT_VECTOR_TYPE type);

    // Drops one hold on the memory of a slab (the slab's own, or a vector's when it is deleted).
    static void release(PGMIO_BIT_VECTOR_SLAB_MEMORY* memory);

private:
    PGMIO_BIT_VECTOR_SLAB_MEMORY* m_memory = nullptr;
    std::uint32_t m_bit_size;
    std::uint64_t m_stride = 0;
    std::uint32_t m_count;
    std::uint32_t m_made = 0;
};
