// Memory tags, segments and the chunk allocator.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#define TESSALYN_EXPORT __attribute__((visibility("default")))

// Declares a module's memory tag for as long as the object lives (one static
// object per module).  Several objects may declare the same tag.
class TESSALYN_EXPORT MEM_INITIALIZER
{
public:
    explicit MEM_INITIALIZER(const char* tag);
    ~MEM_INITIALIZER();
    MEM_INITIALIZER(const MEM_INITIALIZER&) = delete;
    MEM_INITIALIZER& operator=(const MEM_INITIALIZER&) = delete;

    const std::string& get_tag() const;
    // True while at least one MEM_INITIALIZER declares this tag.
    static bool is_tag_declared(const char* tag);

private:
    std::string m_tag;
};

// A named memory segment; objects cloned "into a segment" record which one.
class TESSALYN_EXPORT MEM_SEGMENT
{
public:
    explicit MEM_SEGMENT(const char* name);
    ~MEM_SEGMENT();
    MEM_SEGMENT(const MEM_SEGMENT&) = delete;
    MEM_SEGMENT& operator=(const MEM_SEGMENT&) = delete;
    const std::string& get_name() const;

private:
    std::string m_name;
};

class TESSALYN_EXPORT MEM_MANAGER
{
public:
    // The process's default segment ("default"); never null, never freed.
    static MEM_SEGMENT* get_default_segment();
};

// Carves small blocks out of large chunks; everything is freed at once when the
// allocator is destroyed.  Blocks are not zero-filled.  chunk_malloc may be
// called from several threads.
class TESSALYN_EXPORT MEM_UTILS_CHUNK_ALLOC
{
public:
    static constexpr size_t CHUNK_SIZE = 64 * 1024;

    explicit MEM_UTILS_CHUNK_ALLOC(bool enabled = true);
    ~MEM_UTILS_CHUNK_ALLOC();
    MEM_UTILS_CHUNK_ALLOC(const MEM_UTILS_CHUNK_ALLOC&) = delete;
    MEM_UTILS_CHUNK_ALLOC& operator=(const MEM_UTILS_CHUNK_ALLOC&) = delete;

    // Whether callers should take arrays from this allocator (it always serves
    // chunk_malloc either way).
    bool chunk_allocation_is_enabled() const;

    // bytes of storage aligned to alignment (a power of two, at most 4096: else a
    // fatal internal error).  A request of 0 bytes gets a distinct 1-byte block.
    // Throws std::bad_alloc when memory is exhausted, as operator new does.
    void* chunk_malloc(size_t bytes, size_t alignment);

    // Bytes handed out so far.
    size_t get_allocated_bytes() const;

private:
    struct BLOCK
    {
        void* memory;
        size_t alignment;
    };
    bool m_enabled;
    mutable std::mutex m_mutex;
    std::vector<BLOCK> m_blocks;
    unsigned char* m_cursor;
    unsigned char* m_end;
    size_t m_allocated;
};

// Opens a file as fopen does (same modes, errno set on failure); the caller closes it with
// fclose.  A file opened to read must be a regular file (nothing else is waited on); one opened
// to write, append or update is reached through the suite's walk of its path and opened in the
// folder it reached, never through a link put there meanwhile (a run as the superuser is
// refused, EACCES, where another user controls the way).
TESSALYN_EXPORT FILE* dovrel_fopen(const char* path, const char* mode);
