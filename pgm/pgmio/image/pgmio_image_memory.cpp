// Memory of image-sized buffers: huge pages asked for before the first touch.
#include "pgmio_image_memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace
{
constexpr std::uintptr_t k_huge_page = std::uintptr_t(2) << 20;
// Below this a buffer comes from the allocator's own heap, which may already be touched.
constexpr std::size_t k_advised_from = std::size_t(4) << 20;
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
