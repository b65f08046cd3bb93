// Memory of image-sized buffers: huge pages asked for before the first touch, and image blocks
// mapped on their own and kept for the next image of their length.
#include "pgmio_image_memory.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr std::uintptr_t k_huge_page = std::uintptr_t(2) << 20;
// Below this a buffer comes from the allocator's own heap, which may already be touched.
constexpr std::size_t k_advised_from = std::size_t(4) << 20;
// From this size on an image block is mapped on its own.
constexpr std::size_t k_mapped_from = std::size_t(1) << 20;
// The most bytes that kept blocks hold in memory of the process's own: no more than the C
// library's heap keeps of what is freed at its top.  Kept blocks beyond it are handed to the
// kernel as reclaimable (MADV_FREE): while there is memory to spare they come back without a
// page fault, under pressure the kernel takes their pages, so that a process holds no memory
// after a conversion that it could not give back.
constexpr std::size_t k_resident_most = std::size_t(64) << 20;
// The most bytes kept at all: two images of 256 MB, a reader's section and the image made of it.
constexpr std::size_t k_kept_most = std::size_t(512) << 20;

std::size_t mapped_length(std::size_t size)
{
    return (size + k_huge_page - 1) & ~std::size_t(k_huge_page - 1);
}

// Hands the block's pages to the kernel to take when it needs them: they read as zero once
// taken, and writing a page keeps it.  Whole 2 MB pages stay huge pages.
void make_reclaimable(void* data, std::size_t length)
{
    (void)madvise(data, length, MADV_FREE);  // a kernel without it keeps the pages
}

// The two blocks given back last, newest first, kept for the next images of their lengths.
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

    // Keeps the block, pushing out the oldest kept one, and the other kept one too while both
    // hold more than k_kept_most bytes.  What is pushed out (the block itself when it alone is
    // over the limit) is returned for unmapping.  The newest block stays resident when it fits
    // k_resident_most, the other while both fit it; the rest is made reclaimable.
    struct PUSHED
    {
        std::pair<void*, std::size_t> blocks[2];
        unsigned n = 0;
        void add(void* data, std::size_t length) { blocks[n++] = {data, length}; }
    };
    PUSHED keep(void* data, std::size_t length)
    {
        PUSHED pushed;
        if (length > k_kept_most)
        {
            pushed.add(data, length);
            return pushed;
        }
        const bool resident = length <= k_resident_most;
        if (!resident)
            make_reclaimable(data, length);  // still the caller's: no other thread sees it yet
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_blocks[1].data != nullptr)
            pushed.add(m_blocks[1].data, m_blocks[1].length);
        m_blocks[1] = m_blocks[0];
        m_blocks[0] = BLOCK{data, length, resident};
        BLOCK& older = m_blocks[1];
        if (older.data != nullptr && length + older.length > k_kept_most)
        {
            pushed.add(older.data, older.length);
            older = BLOCK{};
        }
        // Under the lock: once there, another thread may take the block and write it.
        if (older.data != nullptr && older.resident && (resident ? length : 0) + older.length > k_resident_most)
        {
            make_reclaimable(older.data, older.length);
            older.resident = false;
        }
        return pushed;
    }

private:
    struct BLOCK
    {
        void* data = nullptr;
        std::size_t length = 0;
        bool resident = false;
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

#if defined(__SSE2__)
namespace
{
constexpr std::size_t k_line = 64;
constexpr std::size_t k_page = 4096;

// One 64-byte line from `from` to `to` (aligned), streamed.
inline void stream_line(unsigned char* to, const unsigned char* from)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
}
}  // namespace
#endif

void pgmio_copy_streaming(void* data, const void* source, std::size_t n)
{
    if (n == 0)
        return;
    auto* to = static_cast<unsigned char*>(data);
    const auto* from = static_cast<const unsigned char*>(source);
#if defined(__SSE2__)
    // A line written in part by streaming stores is written out in pieces: the bytes before the
    // first whole line and after the last go by ordinary stores.
    const std::size_t head = (k_line - reinterpret_cast<std::uintptr_t>(to) % k_line) % k_line;
    if (n >= head + k_line)
    {
        std::memcpy(to, from, head);
        to += head;
        from += head;
        n -= head;
        // Four pages at a time, a line of each in turn: a source in memory is then read as four
        // streams at once, not one that waits for each page's first line.
        for (; n >= 4 * k_page; n -= 4 * k_page, to += 4 * k_page, from += 4 * k_page)
            for (std::size_t at = 0; at < k_page; at += k_line)
                for (std::size_t page = 0; page < 4 * k_page; page += k_page)
                    stream_line(to + page + at, from + page + at);
        for (; n >= k_line; n -= k_line, to += k_line, from += k_line)
            stream_line(to, from);
        // Streaming stores are weakly ordered: the fence puts them before every later store, so
        // that a thread the data is handed to sees them.
        _mm_sfence();
    }
#endif
    std::memcpy(to, from, n);
}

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
