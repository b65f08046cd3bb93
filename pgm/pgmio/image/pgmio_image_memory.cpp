// Memory of image-sized buffers: huge pages asked for before the first touch, and image blocks
// mapped on their own and kept for the next image of their length.
#include "pgmio_image_memory.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace
{
constexpr std::uintptr_t k_huge_page = std::uintptr_t(2) << 20;
// Below this a buffer comes from the allocator's own heap, which may already be touched.
constexpr std::size_t k_advised_from = std::size_t(4) << 20;
// From this size on an image block is mapped on its own.
constexpr std::size_t k_mapped_from = std::size_t(1) << 20;
// The most bytes that blocks given back are kept in: no more than the C library's own heap keeps
// of what is freed at its top, so that a process holds no memory after a conversion that an
// ordinary allocation would not have held; larger images are mapped afresh each time.
constexpr std::size_t k_kept_most = std::size_t(64) << 20;

std::size_t mapped_length(std::size_t size)
{
    return (size + k_huge_page - 1) & ~std::size_t(k_huge_page - 1);
}

// The blocks given back last, newest first, kept for the next images of their lengths.
class SPARE_BLOCKS
{
public:
    void* take(std::size_t length)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (BLOCK& block : m_blocks)
            if (block.data != nullptr && block.length == length)
            {
                void* data = block.data;
                block = BLOCK{};
                return data;
            }
        return nullptr;
    }

    // Keeps the block, pushing out the oldest kept one, and the other kept one too while
    // both hold more than k_kept_most bytes.  What is pushed out (the block itself when it
    // alone is over the limit) is returned for unmapping.
    struct PUSHED
    {
        std::pair<void*, std::size_t> blocks[2];
        unsigned n = 0;
        void add(void* data, std::size_t length) { blocks[n++] = {data, length}; }
    };
    PUSHED keep(void* data, std::size_t length)
    {
        PUSHED pushed;
        std::lock_guard<std::mutex> hold(m_lock);
        if (length > k_kept_most)
        {
            pushed.add(data, length);
            return pushed;
        }
        if (m_blocks[1].data != nullptr)
            pushed.add(m_blocks[1].data, m_blocks[1].length);
        m_blocks[1] = m_blocks[0];
        m_blocks[0] = BLOCK{data, length};
        if (m_blocks[1].data != nullptr && length + m_blocks[1].length > k_kept_most)
        {
            pushed.add(m_blocks[1].data, m_blocks[1].length);
            m_blocks[1] = BLOCK{};
        }
        return pushed;
    }

private:
    struct BLOCK
    {
        void* data = nullptr;
        std::size_t length = 0;
    };
    std::mutex m_lock;
    BLOCK m_blocks[2];
};

SPARE_BLOCKS& spare_blocks()
{
    static SPARE_BLOCKS* blocks = new SPARE_BLOCKS;  // outlives every image freed at exit
    return *blocks;
}

// A new mapping of `length` bytes (a whole number of huge pages) at a 2 MB boundary.
void* map_block(std::size_t length)
{
    const std::size_t reserved = length + k_huge_page;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t begin = (first + k_huge_page - 1) & ~(k_huge_page - 1);
    const std::uintptr_t end = begin + length;
    if (begin > first)
        munmap(raw, begin - first);
    if (first + reserved > end)
        munmap(reinterpret_cast<void*>(end), first + reserved - end);
    (void)madvise(reinterpret_cast<void*>(begin), length, MADV_HUGEPAGE);  // only a hint
    return reinterpret_cast<void*>(begin);
}
}  // namespace

void pgmio_advise_huge_pages(void* data, std::size_t size)
{
    if (data == nullptr || size < k_advised_from)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + k_huge_page - 1) & ~(k_huge_page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(k_huge_page - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // only a hint
}

void* pgmio_image_allocate(std::size_t size)
{
    if (size < k_mapped_from)
        return ::operator new(size == 0 ? 1 : size);
    const std::size_t length = mapped_length(size);
    if (void* data = spare_blocks().take(length))
        return data;
    return map_block(length);
}

void pgmio_image_free(void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return;
    if (size < k_mapped_from)
        return ::operator delete(data);
    const SPARE_BLOCKS::PUSHED pushed = spare_blocks().keep(data, mapped_length(size));
    for (unsigned i = 0; i < pushed.n; ++i)
        munmap(pushed.blocks[i].first, pushed.blocks[i].second);
}
