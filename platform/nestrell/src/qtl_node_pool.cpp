// Node pool of the light hash tables.
#include "qtl_hash_lite.h"

#include "msg.h"

#include <cstdlib>
#include <string>

namespace
{
constexpr std::size_t k_first_block_size = 512;
constexpr std::size_t k_last_block_size = 4096;
constexpr std::size_t k_blocks_per_size = 4;

// Size of block number `index` (0-based): 512 bytes for the first four, doubling after
// every four up to 4096.
std::size_t block_size(std::size_t index)
{
    std::size_t size = k_first_block_size;
    for (std::size_t step = index / k_blocks_per_size; step > 0 && size < k_last_block_size; --step)
    {
        size *= 2;
    }
    return size;
}
}  // namespace

QTL_NODE_POOL::QTL_NODE_POOL(std::size_t node_size, std::size_t alignment)
    : m_node_size(0), m_cursor(nullptr), m_end(nullptr), m_allocated(0)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > alignof(std::max_align_t) ||
        node_size == 0)
    {
        MSG_INTERNAL_ERROR::report("node_size > 0 && alignment is a power of two <= alignof(max_align_t)", "QTL",
                                   __FILE__, __LINE__);
    }
    // Every entry starts on the alignment because every entry size is a multiple of it and
    // every block starts on the strictest fundamental alignment.
    m_node_size = (node_size + alignment - 1) / alignment * alignment;
}

QTL_NODE_POOL::~QTL_NODE_POOL()
{
    destroy();
}

void* QTL_NODE_POOL::allocate()
{
    if (static_cast<std::size_t>(m_end - m_cursor) < m_node_size)
    {
        std::size_t size = block_size(m_blocks.size());
        if (size < m_node_size)
        {
            size = m_node_size;
        }
        // Room for the block's pointer before the block exists: a failed growth leaks nothing.
        // The room doubles, so that a table filled on several threads in turn frees few
        // vectors another thread allocated.
        if (m_blocks.size() == m_blocks.capacity())
            m_blocks.reserve(m_blocks.empty() ? 8 : 2 * m_blocks.size());
        unsigned char* block = static_cast<unsigned char*>(::operator new(size));
        m_blocks.push_back(block);
        m_cursor = block;
        m_end = block + size;
    }
    void* node = m_cursor;
    m_cursor += m_node_size;
    ++m_allocated;
    return node;
}

void QTL_NODE_POOL::destroy()
{
    for (unsigned char* block : m_blocks)
    {
        ::operator delete(block);
    }
    m_blocks.clear();
    m_cursor = nullptr;
    m_end = nullptr;
    m_allocated = 0;
}

void qtl_hash_lite_bad_size(int size)
{
    const std::string text = "size >= 0 (rehash to " + std::to_string(size) + " buckets)";
    MSG_INTERNAL_ERROR::report(text.c_str(), "QTL", __FILE__, __LINE__);
}
