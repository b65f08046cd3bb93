// Image blocks and their allocator (PGMIO_IMAGE_ALLOCATOR), for the library's image-sized byte
// buffers.
//
// A block of 1 MB or more is a mapping of its own, 2 MB aligned and a whole number of 2 MB
// pages long (all of it huge pages), and the two blocks given back last (512 MB at most) stay
// mapped for the next blocks of their lengths, so that a program making images of one size
// again and again faults their memory in once.  Of these, 64 MB at most stay the process's
// own; the rest the kernel may take back when memory runs short (its pages then read as zero).
// A block's bytes are unset either way: stale, zero or both.  Smaller blocks come from
// operator new.
//
// Threading: blocks may be made and given back on any thread.
#pragma once

#include "vessick_export.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// A new image block of `size` bytes, its contents unset; throws std::bad_alloc when there is no
// memory.  Given back with pgmio_image_free and the same size.
VESSICK_EXPORT void* pgmio_image_allocate(std::size_t size);
VESSICK_EXPORT void pgmio_image_free(void* data, std::size_t size) noexcept;

// Allocator of a container's bytes in an image block.  An element made without a value is left
// unset (resize() without a value does not write the new bytes): for a buffer whose every byte
// its owner writes before reading, it saves a pass over new memory; every other growth names
// its value.
template <class T>
class PGMIO_IMAGE_ALLOCATOR : public std::allocator<T>
{
public:
    template <class U>
    struct rebind
    {
        using other = PGMIO_IMAGE_ALLOCATOR<U>;
    };
    PGMIO_IMAGE_ALLOCATOR() = default;
    template <class U>
    PGMIO_IMAGE_ALLOCATOR(const PGMIO_IMAGE_ALLOCATOR<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(pgmio_image_allocate(n * sizeof(T))); }
    void deallocate(T* data, std::size_t n) noexcept { pgmio_image_free(data, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... ARGS>
    void construct(U* p, ARGS&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<ARGS>(args)...);
    }
};
