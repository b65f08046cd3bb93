// Image blocks: each block is memory of its own, whatever lengths were given back before it;
// kept blocks above the resident limit are the kernel's to take; the images made in kept blocks
// start as their constructors promise, whatever the block held.  The streaming copy into image
// memory gives memcpy's bytes at every length and alignment, and none outside.
#include "pgmio_bitfield.h"
#include "pgmio_image_memory.h"
#include "pgmio_logical_addr_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t MB = std::size_t(1) << 20;

struct BLOCK
{
    unsigned char* data;
    std::size_t size;
    unsigned char mark;
};

BLOCK make_block(std::size_t size, unsigned char mark)
{
    BLOCK block{static_cast<unsigned char*>(pgmio_image_allocate(size)), size, mark};
    std::memset(block.data, mark, size);
    return block;
}

bool holds_its_mark(const BLOCK& block)
{
    for (std::size_t i = 0; i < block.size; i += 4093)
        if (block.data[i] != block.mark)
            return false;
    return block.size == 0 || block.data[block.size - 1] == block.mark;
}

// From /proc/self/smaps, the mapping that holds `address`: its length, and of it the bytes in
// memory and those the kernel may take back (kB).
struct MAPPING
{
    std::size_t size_kb = 0, rss_kb = 0, lazy_free_kb = 0;
};

MAPPING mapping_of(const void* address)
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    MAPPING found;
    while (std::getline(smaps, line))
    {
        unsigned long begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(':') > line.find(' '))
        {
            if (inside)
                break;
            inside = at >= begin && at < end;
            continue;
        }
        std::istringstream fields(line);
        std::string key;
        std::size_t kb = 0;
        if (!inside || !(fields >> key >> kb))
            continue;
        if (key == "Size:")
            found.size_kb = kb;
        else if (key == "Rss:")
            found.rss_kb = kb;
        else if (key == "LazyFree:")
            found.lazy_free_kb = kb;
    }
    return found;
}
}  // namespace

// Blocks below, at and above the mapped size are made while others of the same and other
// lengths are given back in between: every live block keeps its bytes to its last one (no
// block is handed out twice or for a longer length), and the mapped ones are 2 MB aligned.
TEST(PgmioImageMemory, BlocksAreTheirOwnWhateverWasGivenBack)
{
    const std::size_t sizes[] = {0, 1, 4095, MB - 1, MB, MB + 1, 2 * MB, 3 * MB + 5, 2 * MB, MB, 3 * MB + 5, 5 * MB};
    std::vector<BLOCK> live;
    unsigned char mark = 1;
    for (int round = 0; round < 3; ++round)
        for (std::size_t size : sizes)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << size << " bytes");
            live.push_back(make_block(size, mark++));
            if (size >= MB)
            {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(live.back().data) % (2 * MB), 0u);
            }
            // Give back every third block, oldest first, so that kept blocks of several lengths
            // meet new requests.
            if (live.size() % 3 == 0)
            {
                pgmio_image_free(live.front().data, live.front().size);
                live.erase(live.begin());
            }
            for (const BLOCK& block : live)
                ASSERT_TRUE(holds_its_mark(block)) << block.size << " bytes, mark " << int(block.mark);
        }
    for (const BLOCK& block : live)
        pgmio_image_free(block.data, block.size);
}

// A block given back is the next one of its length, so that making the same image again does
// not fault its memory in again; threads making and giving back blocks at once each keep theirs.
TEST(PgmioImageMemory, AGivenBackBlockServesTheNextOfItsLengthAlsoAcrossThreads)
{
    BLOCK first = make_block(6 * MB + 3, 7);
    void* const address = first.data;
    pgmio_image_free(first.data, first.size);
    BLOCK again = make_block(6 * MB + 1, 8);
    EXPECT_EQ(again.data, address);
    pgmio_image_free(again.data, again.size);

    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 40; ++i)
            {
                const BLOCK block = make_block((1 + (i + t) % 3) * MB, static_cast<unsigned char>(16 * t + i % 16));
                std::this_thread::yield();
                failures[t] += holds_its_mark(block) ? 0 : 1;
                pgmio_image_free(block.data, block.size);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// A block above the resident limit given back is kept, its memory the kernel's to take: none
// of it stays resident unless reclaimable.  Taken back after the kernel took some of its pages
// (simulated), it is the same block and works as a new one; written, it is resident again.
TEST(PgmioImageMemory, BlocksAboveTheResidentLimitAreKeptForTheKernelToTake)
{
    const std::size_t size = 70 * MB + 5, length = 72 * MB;
    BLOCK block = make_block(size, 0x11);
    void* const address = block.data;
    pgmio_image_free(block.data, block.size);
    MAPPING kept = mapping_of(address);
    ASSERT_GE(kept.size_kb, length / 1024);
    EXPECT_LE(kept.rss_kb - kept.lazy_free_kb, kept.size_kb - length / 1024);

    ASSERT_EQ(madvise(address, 36 * MB, MADV_DONTNEED), 0);  // the kernel takes half of it
    block = make_block(size, 0x22);
    EXPECT_EQ(block.data, address);
    EXPECT_TRUE(holds_its_mark(block));
    const MAPPING used = mapping_of(address);
    EXPECT_GE(used.rss_kb - used.lazy_free_kb, size / 1024);
    pgmio_image_free(block.data, block.size);
}

// The two blocks given back last are kept up to 512 MB together, whatever their lengths (not
// touched here: no memory is used).
TEST(PgmioImageMemory, TheTwoBlocksGivenBackLastAreKeptUpTo512MB)
{
    const std::size_t sizes[][2] = {{256 * MB, 256 * MB}, {300 * MB, 200 * MB}, {40 * MB, 48 * MB}};
    for (const auto& pair : sizes)
    {
        SCOPED_TRACE(testing::Message() << pair[0] / MB << " and " << pair[1] / MB << " MB");
        void* first = pgmio_image_allocate(pair[0]);
        void* second = pgmio_image_allocate(pair[1]);
        pgmio_image_free(first, pair[0]);
        pgmio_image_free(second, pair[1]);
        void* again_first = pgmio_image_allocate(pair[0]);
        void* again_second = pgmio_image_allocate(pair[1]);
        // Blocks of one length serve either request.
        EXPECT_TRUE((again_first == first && again_second == second) ||
                    (pair[0] == pair[1] && again_first == second && again_second == first));
        pgmio_image_free(again_first, pair[0]);
        pgmio_image_free(again_second, pair[1]);
    }
}

// The images made in image blocks start as their constructors say even when the block comes
// back with another image's bytes (kept) or zero (taken by the kernel).
TEST(PgmioImageMemory, ImagesInKeptBlocksStartAsPromised)
{
    constexpr std::uint32_t bits = 3 * 8 * MB + 8 * 1000;
    struct ROW
    {
        const char* what;
        unsigned char expected;
        std::function<std::pair<unsigned char*, std::function<void()>>()> make;
    };
    const ROW rows[] = {
        {"bit-field image, no fill", 0x00,
         [] {
             auto* image = new PGMIO_BITFIELD("test", bits);
             return std::make_pair(image->get_base_address(), std::function<void()>([image] { delete image; }));
         }},
        {"bit-field image, filled", 0xFF,
         [] {
             auto* image = new PGMIO_BITFIELD("test", bits, true);
             return std::make_pair(image->get_base_address(), std::function<void()>([image] { delete image; }));
         }},
        {"flash-map block without data", 0xFF,
         [] {
             auto* block = new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, bits, 0, "", 0, 0, false, false, false);
             return std::make_pair(block->get_data(), std::function<void()>([block] { delete block; }));
         }},
    };
    for (const ROW& row : rows)
        for (const int taken : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << row.what << (taken ? ", pages taken by the kernel" : ", stale"));
            auto [data, drop] = row.make();
            std::memset(data, 0xA5, bits / 8);
            unsigned char* const address = data;
            drop();
            if (taken)
            {
                ASSERT_EQ(madvise(address, 2 * MB, MADV_DONTNEED), 0);
            }
            auto [again, drop_again] = row.make();
            EXPECT_EQ(again, address);
            const BLOCK made{again, bits / 8, row.expected};
            EXPECT_TRUE(holds_its_mark(made));
            drop_again();
        }
}

// The streaming copy gives memcpy's bytes for every length up to a few lines and every
// misalignment of both ends, and for lengths that pass through its runs of whole pages, and
// writes no byte outside its destination.
TEST(PgmioImageMemory, StreamingCopyEqualsMemcpyAtEveryLengthAndAlignment)
{
    constexpr std::size_t guard = 64;
    struct CASE
    {
        std::size_t length, to_offset, from_offset;
    };
    std::vector<CASE> cases;
    for (std::size_t length = 0; length <= 300; ++length)
        for (std::size_t to_offset = 0; to_offset < 64; ++to_offset)
            for (std::size_t from_offset : {std::size_t(0), std::size_t(1), std::size_t(17), std::size_t(63), to_offset})
                cases.push_back({length, to_offset, from_offset});
    for (std::size_t length : {16384, 16384 + 63, 16384 + 64 + 1, 3 * 16384 + 4095 + 63, 5 * 16384 + 4096 + 7})
        for (std::size_t to_offset : {0, 1, 32, 63})
            for (std::size_t from_offset : {0, 5})
                cases.push_back({length, to_offset, from_offset});

    const std::size_t most = 5 * 16384 + 4096 + 7 + 2 * guard + 64;
    std::vector<unsigned char> from_room(most + 64), to_room(most + 64), expected(most + 64);
    for (std::size_t i = 0; i < from_room.size(); ++i)
        from_room[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
    auto aligned = [](std::vector<unsigned char>& room) {
        return room.data() + (64 - reinterpret_cast<std::uintptr_t>(room.data()) % 64);
    };
    for (const CASE& c : cases)
    {
        unsigned char* const to = aligned(to_room) + guard + c.to_offset;
        const unsigned char* const from = aligned(from_room) + c.from_offset;
        const std::size_t span = c.length + 2 * guard;
        std::memset(to - guard, 0xA5, span);
        std::memcpy(expected.data(), to - guard, span);
        std::memcpy(expected.data() + guard, from, c.length);
        pgmio_copy_streaming(to, from, c.length);
        ASSERT_EQ(std::memcmp(to - guard, expected.data(), span), 0)
            << c.length << " bytes, destination offset " << c.to_offset << ", source offset " << c.from_offset;
    }
}
