// A bounded free list of memory blocks of one size, for storage that a library takes and gives
// back often (the records of a run, the slabs of many small objects): a block given back is
// kept for the next take() instead of going back to the heap, which may hand the memory back to
// the system between two uses (touched anew, it then costs a page fault a page).
//
// Blocks: take() hands out BLOCK_BYTES of raw memory aligned to ALIGNMENT, a kept block first
// (the one given back last), else a new one from the heap.  Nothing is constructed in it and
// its bytes are whatever its last user left, but the first sizeof(void*) bytes, which link the
// kept blocks.  give_back() takes a block of take() of the same list whose objects the caller
// has destroyed; the list keeps it while it holds fewer than MAX_KEPT blocks, else frees it.
// At most MAX_KEPT * BLOCK_BYTES bytes are kept.
//
// Threads: take, give_back and kept may be called from several threads at once (one mutex,
// held for a few instructions; the heap is called outside it).
//
// Life: the constructor is constexpr and the destructor trivial, so a list declared
// `constinit static` exists before any code of the process runs and is never destroyed: a block
// may still be given back while the process's other statics are destroyed.  The blocks it keeps
// stay until the process ends.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

template <std::size_t BLOCK_BYTES, std::size_t ALIGNMENT, std::size_t MAX_KEPT>
class SUITE_BLOCK_FREE_LIST
{
public:
    static_assert(BLOCK_BYTES >= sizeof(void*), "a kept block holds the link to the next one");
    static_assert(ALIGNMENT >= alignof(void*) && (ALIGNMENT & (ALIGNMENT - 1)) == 0,
                  "the alignment is a power of two that a pointer may lie at");

    constexpr SUITE_BLOCK_FREE_LIST() = default;
    SUITE_BLOCK_FREE_LIST(const SUITE_BLOCK_FREE_LIST&) = delete;
    SUITE_BLOCK_FREE_LIST& operator=(const SUITE_BLOCK_FREE_LIST&) = delete;

    // BLOCK_BYTES aligned to ALIGNMENT: a kept block, else a new one (std::bad_alloc when the
    // heap has none).
    void* take()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (void* const block = m_first)
            {
                std::memcpy(&m_first, block, sizeof(void*));
                --m_kept;
                return block;
            }
        }
        return ::operator new(BLOCK_BYTES, std::align_val_t{ALIGNMENT});
    }

    // Takes back a block of take() (null: nothing); kept, or freed when MAX_KEPT are kept.
    void give_back(void* block)
    {
        if (block == nullptr)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept < MAX_KEPT)
            {
                std::memcpy(block, &m_first, sizeof(void*));
                m_first = block;
                ++m_kept;
                return;
            }
        }
        ::operator delete(block, std::align_val_t{ALIGNMENT});
    }

    // The number of blocks kept now.
    std::size_t kept()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_kept;
    }

private:
    std::mutex m_mutex;
    void* m_first = nullptr;  // the block given back last; each links the one before it
    std::size_t m_kept = 0;
};
