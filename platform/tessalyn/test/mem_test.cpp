/*
 * Checks the tag registry, the chunk allocator and dovrel_fopen through their public calls. The
 * allocator tests build their own allocators, while the tag test relies on the static tag object
 * below being alive for the whole run.
 */
#include "mem.h"
#include "msg.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>

#include <unistd.h>

static MEM_INITIALIZER s_module_tag("MEMTEST");

TEST(Mem, TagsAreDeclaredWhileTheirObjectsLive)
{
    EXPECT_TRUE(MEM_INITIALIZER::is_tag_declared("MEMTEST"));
    EXPECT_FALSE(MEM_INITIALIZER::is_tag_declared("TIS"));
    {
        MEM_INITIALIZER a("TIS");
        // A second object with the same tag: the count goes 1, 2, 1, 0, and the tag disappears
        // when the last of the two is destroyed at the closing brace.
        MEM_INITIALIZER b("TIS");
        EXPECT_EQ(a.get_tag(), "TIS");
        EXPECT_TRUE(MEM_INITIALIZER::is_tag_declared("TIS"));
    }
    EXPECT_FALSE(MEM_INITIALIZER::is_tag_declared("TIS"));
    EXPECT_EQ(MEM_MANAGER::get_default_segment(), MEM_MANAGER::get_default_segment());
    ASSERT_NE(MEM_MANAGER::get_default_segment(), nullptr);
}

TEST(Mem, ChunkBlocksAreAlignedDistinctAndUsable)
{
    MEM_UTILS_CHUNK_ALLOC alloc;
    EXPECT_TRUE(alloc.chunk_allocation_is_enabled());
    EXPECT_FALSE(MEM_UTILS_CHUNK_ALLOC(false).chunk_allocation_is_enabled());

    struct REQUEST { size_t bytes, alignment; };
    // Mixes both allocation paths: 40000 bytes and a full CHUNK_SIZE exceed a quarter chunk, and
    // alignments 128 and 4096 exceed 64, so those four get their own blocks. The others are cut
    // from a shared chunk.
    const REQUEST requests[] = {{1, 1}, {3, 2}, {24, 8}, {0, 8}, {100, 16}, {7, 4}, {40000, 8},
                                {64, 128}, {MEM_UTILS_CHUNK_ALLOC::CHUNK_SIZE, 8}, {5, 4096}};
    std::set<uintptr_t> seen;
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (int round = 0; round < 200; ++round)
        for (const REQUEST& r : requests)
        {
            auto* p = static_cast<unsigned char*>(alloc.chunk_malloc(r.bytes, r.alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % r.alignment, 0u);
            EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(p)).second);
            const size_t n = r.bytes == 0 ? 1 : r.bytes;
            // The fill byte is the block's position modulo 256, so blocks handed out one after
            // another differ; position 257 is filled with 1.
            std::memset(p, static_cast<int>(blocks.size() & 0xff), n);
            blocks.emplace_back(p, n);
        }
    // No block overlaps another: each still holds its own fill byte.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].second; k += 97)
            ASSERT_EQ(blocks[i].first[k], static_cast<unsigned char>(i & 0xff)) << i;
}

TEST(Mem, BadAlignmentIsAnInternalError)
{
    MEM_UTILS_CHUNK_ALLOC alloc;
    // One value for each part of the check: not a power of two, zero, and a power of two above the
    // limit.
    for (size_t alignment : {3, 0, 8192})
    {
        SCOPED_TRACE(alignment);
        EXPECT_FATAL_INTERNAL_ERROR_IN(alloc.chunk_malloc(8, alignment), "alignment is a power of two not above 4096",
                                       "MEM", "platform/tessalyn/src/mem.cpp");
    }
}

TEST(Mem, DovrelFopenOpensLikeFopen)
{
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/dovrel_fopen_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    FILE* file = dovrel_fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    // One byte longer than the content and zero-filled, so the text stays terminated after fread
    // stores 3 bytes.
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof(text), file), 3u);
    EXPECT_STREQ(text, "abc");
    std::fclose(file);
    ::unlink(path);
    EXPECT_EQ(dovrel_fopen(path, "rb"), nullptr);
    EXPECT_EQ(dovrel_fopen(nullptr, "rb"), nullptr);
}
