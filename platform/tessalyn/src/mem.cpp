/*
 * Implements a counted set of memory tags, the process-wide default segment, an allocator that
 * carves small blocks from 64 KiB chunks, and an fopen counterpart built on the suite's own open
 * functions. Tag objects and tag queries meet in one registry guarded by its mutex. An allocator
 * request either gets a heap block of its own or is cut from the current chunk by moving a cursor;
 * both kinds of memory are listed in m_blocks, which the destructor walks to free them.
 */
#include "mem.h"

#include "suite_file_read.h"
#include "suite_path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <new>

#include "msg.h"

namespace {

struct TAG_REGISTRY
{
    std::mutex mutex;
    // Number of live MEM_INITIALIZER objects per tag. An entry is erased when its count reaches 0,
    // so being in the map means being declared.
    std::map<std::string, size_t> tags;
};

TAG_REGISTRY& registry()
{
    // Built on first use and never deleted, so static MEM_INITIALIZER objects of other modules can
    // register before this file's statics exist and unregister late in process exit.
    static TAG_REGISTRY* r = new TAG_REGISTRY;
    return *r;
}

constexpr size_t CHUNK_ALIGNMENT = 64;
constexpr size_t MAX_ALIGNMENT = 4096;

}  // namespace

MEM_INITIALIZER::MEM_INITIALIZER(const char* tag) : m_tag(tag != nullptr ? tag : "")
{
    TAG_REGISTRY& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.tags[m_tag];
}

MEM_INITIALIZER::~MEM_INITIALIZER()
{
    TAG_REGISTRY& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.tags.find(m_tag);
    if (it != r.tags.end() && --it->second == 0)
        r.tags.erase(it);
}

const std::string& MEM_INITIALIZER::get_tag() const { return m_tag; }

bool MEM_INITIALIZER::is_tag_declared(const char* tag)
{
    if (tag == nullptr)
        return false;
    TAG_REGISTRY& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.tags.count(tag) != 0;
}

MEM_SEGMENT::MEM_SEGMENT(const char* name) : m_name(name != nullptr ? name : "") {}
MEM_SEGMENT::~MEM_SEGMENT() = default;
const std::string& MEM_SEGMENT::get_name() const { return m_name; }

MEM_SEGMENT* MEM_MANAGER::get_default_segment()
{
    static MEM_SEGMENT* segment = new MEM_SEGMENT("default");
    return segment;
}

MEM_UTILS_CHUNK_ALLOC::MEM_UTILS_CHUNK_ALLOC(bool enabled)
    : m_enabled(enabled), m_cursor(nullptr), m_end(nullptr), m_allocated(0)
{
}

MEM_UTILS_CHUNK_ALLOC::~MEM_UTILS_CHUNK_ALLOC()
{
    // Aligned delete must be given the alignment used for the allocation, which is why BLOCK keeps
    // it.
    for (const BLOCK& b : m_blocks)
        ::operator delete(b.memory, std::align_val_t(b.alignment));
}

bool MEM_UTILS_CHUNK_ALLOC::chunk_allocation_is_enabled() const { return m_enabled; }

size_t MEM_UTILS_CHUNK_ALLOC::get_allocated_bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_allocated;
}

void* MEM_UTILS_CHUNK_ALLOC::chunk_malloc(size_t bytes, size_t alignment)
{
    // A power of two has one bit set, so 8 & 7 is 0 while 6 & 5 is 4. Zero would pass that test
    // and is checked separately.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > MAX_ALIGNMENT)
        MSG_INTERNAL_ERROR::report("alignment is a power of two not above 4096", "MEM", __FILE__, __LINE__);
    if (bytes == 0)
        bytes = 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Large or over-aligned requests get a block of their own.
    if (bytes > CHUNK_SIZE / 4 || alignment > CHUNK_ALIGNMENT)
    {
        const size_t align = alignment > CHUNK_ALIGNMENT ? alignment : CHUNK_ALIGNMENT;
        // Reserving first means push_back cannot throw once the memory is obtained, which would
        // leak it.
        m_blocks.reserve(m_blocks.size() + 1);
        void* p = ::operator new(bytes, std::align_val_t(align));
        m_blocks.push_back({p, align});
        m_allocated += bytes;
        return p;
    }
    // With the cursor 5 bytes past a multiple of 8 and alignment 8, pad is 3, so a 24-byte request
    // needs 27 bytes left.
    auto fits = [&]() {
        if (m_cursor == nullptr)
            return false;
        const size_t misalign = reinterpret_cast<uintptr_t>(m_cursor) & (alignment - 1);
        const size_t pad = misalign == 0 ? 0 : alignment - misalign;
        return static_cast<size_t>(m_end - m_cursor) >= pad + bytes;
    };
    if (!fits())
    {
        // The tail of the old chunk is given up. A new chunk is sure to fit the request, which is
        // at most 16384 bytes with alignment at most 64.
        m_blocks.reserve(m_blocks.size() + 1);
        void* chunk = ::operator new(CHUNK_SIZE, std::align_val_t(CHUNK_ALIGNMENT));
        m_blocks.push_back({chunk, CHUNK_ALIGNMENT});
        m_cursor = static_cast<unsigned char*>(chunk);
        m_end = m_cursor + CHUNK_SIZE;
    }
    // Computed afresh because the cursor may have moved to a new chunk.
    const size_t misalign = reinterpret_cast<uintptr_t>(m_cursor) & (alignment - 1);
    unsigned char* p = m_cursor + (misalign == 0 ? 0 : alignment - misalign);
    m_cursor = p + bytes;
    // Counts the bytes requested, without padding or unused chunk tails.
    m_allocated += bytes;
    return p;
}

FILE* dovrel_fopen(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
    {
        errno = EINVAL;
        return nullptr;
    }
    // The flags fopen gives the mode: r, w or a, then '+', 'b', 'x' and 'e' in any order.
    int flags = 0;
    switch (mode[0])
    {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    for (const char* c = mode + 1; *c != '\0'; ++c)
    {
        // Replaces the access mode and keeps the rest: w+ becomes O_RDWR with O_CREAT and O_TRUNC.
        // It also makes r+ differ from O_RDONLY, so r+ takes the writing route below.
        if (*c == '+')
            flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
        else if (*c == 'x')
            flags |= O_EXCL;
    }
    // A file to read is opened as the suite opens every input; one to write, through the walk
    // of its path and in the folder it opened, as every change of the suite is made.
    const int fd = flags == O_RDONLY ? suite_file_open_read(path) : suite_open_file(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr)
    {
        // close may change errno, so the error from fdopen is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
