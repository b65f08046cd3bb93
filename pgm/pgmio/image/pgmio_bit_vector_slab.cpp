// Bit vectors of one size made together (see pgmio_bit_vector_slab.h).
#include "pgmio_bit_vector_slab.h"

#include "pgmio_image_memory.h"
#include "vessick_internal_error.h"

#include <atomic>
#include <cstring>
#include <new>

// The head of a slab's allocation: the holds on it (the slab's own and one per vector made and
// not yet deleted) and its size in bytes.  Slice i, at the head's size plus i times the stride,
// holds vector i and then its buffer.
struct PGMIO_BIT_VECTOR_SLAB_MEMORY
{
    std::atomic<std::uint32_t> holds;
    std::uint64_t size;
};

namespace
{
constexpr std::uint64_t k_slab_head_bytes = 64;
constexpr std::uint64_t k_slab_alignment = 8;
static_assert(sizeof(PGMIO_BIT_VECTOR_SLAB_MEMORY) <= k_slab_head_bytes);
static_assert(alignof(PGMIO_BIT_VECTOR) <= k_slab_alignment);

std::uint64_t slab_round_up(std::uint64_t n)
{
    return (n + k_slab_alignment - 1) & ~(k_slab_alignment - 1);
}

// A new allocation of `size` bytes (at least the head), an image block: the bytes past the head
// are unset until their slice is made.
PGMIO_BIT_VECTOR_SLAB_MEMORY* slab_memory(std::uint64_t size)
{
    void* block = pgmio_image_allocate(static_cast<std::size_t>(size));
    return new (block) PGMIO_BIT_VECTOR_SLAB_MEMORY{{1}, size};
}
}  // namespace

PGMIO_BIT_VECTOR_SLAB::PGMIO_BIT_VECTOR_SLAB(std::uint32_t count, std::uint32_t bit_size)
    : m_bit_size(bit_size), m_count(count)
{
    if (count == 0)
        return;
    m_stride = slab_round_up(sizeof(PGMIO_BIT_VECTOR)) + slab_round_up((std::uint64_t(bit_size) + 7) / 8);
    m_memory = slab_memory(k_slab_head_bytes + m_stride * count);
}

PGMIO_BIT_VECTOR_SLAB::~PGMIO_BIT_VECTOR_SLAB()
{
    if (m_memory != nullptr)
        release(m_memory);
}

PGMIO_BIT_VECTOR* PGMIO_BIT_VECTOR_SLAB::make(PGMIO_BIT_VECTOR_TYPE type)
{
    PGMIO_ASSERT(m_made < m_count);
    unsigned char* slice = reinterpret_cast<unsigned char*>(m_memory) + k_slab_head_bytes + m_stride * m_made;
    unsigned char* data = m_bit_size == 0 ? nullptr : slice + slab_round_up(sizeof(PGMIO_BIT_VECTOR));
    if (data != nullptr)
        std::memset(data, 0, (std::uint64_t(m_bit_size) + 7) / 8);  // while the caller's writes to it follow
    m_memory->holds.fetch_add(1, std::memory_order_relaxed);
    ++m_made;
    return ::new (slice) PGMIO_BIT_VECTOR(m_bit_size, type, data, m_memory);
}

void PGMIO_BIT_VECTOR_SLAB::release(PGMIO_BIT_VECTOR_SLAB_MEMORY* memory)
{
    if (memory->holds.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const std::uint64_t size = memory->size;
    memory->~PGMIO_BIT_VECTOR_SLAB_MEMORY();
    pgmio_image_free(memory, static_cast<std::size_t>(size));
}
