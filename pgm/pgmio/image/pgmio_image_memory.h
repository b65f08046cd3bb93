// Memory of image-sized buffers.  A new image of many megabytes is fresh memory from the
// kernel (the allocator maps blocks that large on their own and unmaps them when freed), and
// filling it costs one page fault per 4 KB.  Asked for in transparent huge pages before its
// first touch, it faults in 2 MB at a time.
//
// Image blocks go further: see pgmio_image_allocator.h.
//
// An image larger than the caches is written with streaming stores (pgmio_copy_streaming): an
// ordinary store first reads its cache line from memory and later writes it back, a streaming
// store only writes it, so that filling such an image costs one pass over memory, not two.
#pragma once

#include "pgmio_image_allocator.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// From this size on an image is written with streaming stores: below it, the image still sits
// in the caches when it is next read.
constexpr std::size_t PGMIO_STREAMING_FROM = std::size_t(32) << 20;

// `n` bytes from `source` to `data` (not overlapping), the whole cache lines of `data` written
// with streaming stores, which the caller's other threads see once it hands `data` on.
void pgmio_copy_streaming(void* data, const void* source, std::size_t n);

// Advises the whole 2 MB pages inside [data, data + size) for huge pages; smaller buffers and
// systems without them are left as they are.
void pgmio_advise_huge_pages(void* data, std::size_t size);

// `data` (empty) made `size` bytes of `value` in one pass, its memory advised before it is filled.
template <class ALLOCATOR>
void pgmio_fill_new_image(std::vector<unsigned char, ALLOCATOR>& data, std::size_t size, unsigned char value)
{
    data.reserve(size);
    pgmio_advise_huge_pages(data.data(), size);
    data.assign(size, value);
}

// `data` (empty) made a copy of the first min(size, n) bytes of `source`, zero beyond, in one
// pass over the new memory, advised before it is filled.
template <class ALLOCATOR>
void pgmio_copy_new_image(std::vector<unsigned char, ALLOCATOR>& data, std::size_t size,
                          const unsigned char* source, std::size_t n)
{
    data.reserve(size);
    pgmio_advise_huge_pages(data.data(), size);
    const std::size_t common = std::min(size, n);
    data.assign(source, source + common);
    data.resize(size, 0);
}

// `data` (empty) made `size` bytes, its memory advised and not touched: with an allocator that
// leaves bytes made without a value unset, the caller's one pass is the first write.
template <class ALLOCATOR>
void pgmio_unfilled_new_image(std::vector<unsigned char, ALLOCATOR>& data, std::size_t size)
{
    data.reserve(size);
    pgmio_advise_huge_pages(data.data(), size);
    data.resize(size);
}
