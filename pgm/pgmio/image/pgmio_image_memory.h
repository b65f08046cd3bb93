// Memory of image-sized buffers.  A new image of many megabytes is fresh memory from the
// kernel (the allocator maps blocks that large on their own and unmaps them when freed), and
// filling it costs one page fault per 4 KB.  Asked for in transparent huge pages before its
// first touch, it faults in 2 MB at a time.
//
// Image blocks go further: a block of 1 MB or more is mapped on its own, 2 MB aligned and a
// whole number of 2 MB pages long (all of it huge pages), and the two blocks given back last
// (512 MB at most) stay mapped for the next images of their lengths, so that a program making
// images of one size again and again faults their memory in once.  Of these, 64 MB at most stay
// the process's own; the rest the kernel may take back when memory runs short (its pages then
// read as zero).  A block's bytes are unset either way: stale, zero or both.  Smaller blocks
// come from operator new.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// A new image block of `size` bytes, its contents unset; throws std::bad_alloc when there is no
// memory.  Given back with pgmio_image_free and the same size.
void* pgmio_image_allocate(std::size_t size);
void pgmio_image_free(void* data, std::size_t size) noexcept;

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
