// Flash-map data blocks: construction, copies, data, bit writes, byte order and joins.
#include "pgmio_logical_addr_data.h"

#include "msg_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
typedef std::vector<unsigned char> BYTES;

// Copies the block's buffer out, rounding its size in bits up to whole bytes, so a 12-bit block
// gives (12 + 7) / 8 = 2 bytes. A block without a buffer gives an empty vector, and no pointer
// arithmetic is done on null.
BYTES data_of(const PGMIO_LOGICAL_ADDR_DATA& block)
{
    if (block.get_data() == nullptr)
        return {};
    return BYTES(block.get_data(), block.get_data() + (block.get_size() + 7) / 8);
}

// Leaving `bits` at 0 means all of `bytes`. A given value must not exceed bytes.size() * 8,
// because the constructor sees only a pointer and a size in bits. Size and used bits are set to
// the same number, so the block starts out completely used.
PGMIO_LOGICAL_ADDR_DATA block_of(const BYTES& bytes, std::uint32_t bits = 0, std::uint32_t start = 0)
{
    const std::uint32_t size = bits != 0 ? bits : static_cast<std::uint32_t>(bytes.size() * 8);
    // Callers pass temporary vectors that are gone before the block is read, so this relies on the
    // constructor copying the bytes.
    return PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, bytes.data(), size, size, "block", 0, 0, true, false, false);
}
}  // namespace

TEST(PgmioLogicalAddrData, ConstructionAndCopies)
{
    // With no source data the buffer is still allocated and filled with 0xFF. 12 bits need two
    // bytes, and the four bits past the size read as ones too.
    const PGMIO_LOGICAL_ADDR_DATA erased(0x100, 0x1FF, nullptr, 12, 12, "erased", 5, 0, false, true, false);
    EXPECT_EQ(data_of(erased), (BYTES{0xFF, 0xFF}));
    EXPECT_EQ(erased.get_page_end_address(), 0x1FFu);
    EXPECT_EQ(erased.get_kind(), 5);
    EXPECT_FALSE(erased.is_locked());
    EXPECT_TRUE(erased.is_auto_placed());
    EXPECT_EQ(erased.get_map_data_type(), PGMIO_FLASH_MAP_DATA_DEFAULT);

    const PGMIO_LOGICAL_ADDR_DATA empty;
    EXPECT_TRUE(empty.is_locked());
    EXPECT_EQ(empty.get_page_end_address(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.get_data(), nullptr);

    PGMIO_LOGICAL_ADDR_DATA placed = block_of({1, 2, 3});
    placed.set_address_range(0x40, 0x42);
    placed.set_source_name("source");
    const PGMIO_LOGICAL_ADDR_DATA copy(placed);
    // Copy construction drops the placed range 0x40 to 0x42 and starts at 0, but keeps the source
    // name.
    EXPECT_EQ(copy.get_start_address(), 0u);
    EXPECT_EQ(copy.get_end_address(), 0u);
    EXPECT_EQ(copy.get_source_name(), "source");
    EXPECT_EQ(data_of(copy), (BYTES{1, 2, 3}));
    // The copy must have a buffer of its own, or a later write to one block would show in the
    // other.
    EXPECT_NE(copy.get_data(), placed.get_data());

    // Assignment keeps the target's own source name, placed range and page end.
    PGMIO_LOGICAL_ADDR_DATA target(0, 0x77, nullptr, 8, 8, "target", 0, 0, true, false, false);
    target.set_address_range(5, 6);
    target.set_source_name("mine");
    // The target held 8 bits and the source holds 24, so assignment has to replace the buffer as
    // well as its contents. Name and data come from the source.
    target = placed;
    EXPECT_EQ(target.get_name(), "block");
    EXPECT_EQ(data_of(target), (BYTES{1, 2, 3}));
    EXPECT_EQ(target.get_source_name(), "mine");
    EXPECT_EQ(target.get_end_address(), 6u);
    EXPECT_EQ(target.get_page_end_address(), 0x77u);

    // From a block without data: no data (the old buffer is not kept).
    PGMIO_LOGICAL_ADDR_DATA no_data = block_of({9});
    no_data = PGMIO_LOGICAL_ADDR_DATA();
    EXPECT_EQ(no_data.get_data(), nullptr);
    EXPECT_EQ(no_data.get_size(), 0u);

    // The used bits may equal the size but not pass it: here 9 used bits are claimed in a block of
    // 8.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_LOGICAL_ADDR_DATA(0, 0, nullptr, 8, 9, "x", 0, 0, true, false, false),
                                "n_bits_used <= size", "PGMIO");
}

TEST(PgmioLogicalAddrData, SetDataGrowsButNeverShrinks)
{
    PGMIO_LOGICAL_ADDR_DATA block = block_of({0x11, 0x22, 0x33});
    const BYTES one = {0xAA};
    // 8 bits are fewer than the 24 present, so only the first byte is overwritten and the size
    // stays. The call also leaves the block unlocked, which is checked below.
    block.set_data(8, one.data());
    EXPECT_EQ(block.get_size(), 24u);
    EXPECT_EQ(data_of(block), (BYTES{0xAA, 0x22, 0x33}));
    EXPECT_FALSE(block.is_locked());

    const BYTES four = {1, 2, 3, 4};
    // 32 bits exceed the present 24, so the block grows to exactly the new size and takes all four
    // bytes.
    block.set_data(32, four.data());
    EXPECT_EQ(block.get_size(), 32u);
    EXPECT_EQ(data_of(block), four);

    PGMIO_LOGICAL_ADDR_DATA fresh;
    fresh.set_data(12, four.data());
    EXPECT_EQ(fresh.get_size(), 12u);
    EXPECT_EQ(data_of(fresh), (BYTES{1, 2}));

    EXPECT_FATAL_INTERNAL_ERROR(block.set_data(8, nullptr), "data != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(block.set_data(0, four.data()), "size > 0", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(block.set_size(0), "size > 0", "PGMIO");
}

TEST(PgmioLogicalAddrData, BoundsOfUsedBitsOffsetsAndBitWrites)
{
    PGMIO_LOGICAL_ADDR_DATA block = block_of({0, 0, 0, 0});
    // Offset and used bits share one limit, and each setter checks against the present value of
    // the other. 16 + 16 = 32 just fits, so raising either one to 17 must fail.
    block.set_n_bits_used(16);
    block.set_offset(16);
    EXPECT_FATAL_INTERNAL_ERROR(block.set_offset(17), "(offset + m_n_bits_used) <= m_size", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(block.set_n_bits_used(17), "(m_offset + n_bits_used) <= m_size", "PGMIO");
    // Bounds that wrap in 32 bits are refused too.
    EXPECT_FATAL_INTERNAL_ERROR(block.set_n_bits_used(0xFFFFFFF8u), "(m_offset + n_bits_used) <= m_size", "PGMIO");

    // Bit 0 is the lowest bit of byte 0. 0xABC shifted up by 5 is 0x15780, stored low byte first
    // as 0x80, 0x57, 0x01.
    block.write_bits(5, 12, 0xABC);
    EXPECT_EQ(data_of(block), (BYTES{0x80, 0x57, 0x01, 0}));
    // The write replaces bits and does not just set them: byte 0 goes from 0x80 to 0x01.
    block.write_bits(0, 32, 0x04030201);
    EXPECT_EQ(data_of(block), (BYTES{1, 2, 3, 4}));
    EXPECT_FATAL_INTERNAL_ERROR(block.write_bits(30, 3, 0), "(index + n_bits) <= m_size", "PGMIO");
    // 0xFFFFFFF0 + 32 wraps to 16, so this is the wrapping case of the same bound.
    EXPECT_FATAL_INTERNAL_ERROR(block.write_bits(0xFFFFFFF0u, 32, 0), "(index + n_bits) <= m_size", "PGMIO");

    PGMIO_LOGICAL_ADDR_DATA no_data;
    // A block without data is left alone before the bound is checked, since 0 + 8 would not fit
    // its size of 0.
    no_data.write_bits(0, 8, 0xFF);  // nothing to write
    EXPECT_EQ(no_data.get_data(), nullptr);
}

TEST(PgmioLogicalAddrData, ChangeEndianCases)
{
    // Pairs: a 5-byte block is padded to 6, then swapped back by the unreversed order.
    PGMIO_LOGICAL_ADDR_DATA block = block_of({1, 2, 3, 4, 5});
    // An odd mode reverses groups of one byte fewer than its number: mode 3 swaps pairs and mode 5
    // reverses groups of 4. The 0xFF pad takes part in the swap, so the last pair 5, 0xFF becomes
    // 0xFF, 5.
    ASSERT_TRUE(block.change_endian(3));
    EXPECT_EQ(block.get_size(), 48u);
    EXPECT_EQ(data_of(block), (BYTES{2, 1, 4, 3, 0xFF, 5}));
    EXPECT_EQ(block.get_current_endian(), 3);
    // Undoing the order does not undo the padding: the block stays at 6 bytes and the pad returns
    // to the end.
    ASSERT_TRUE(block.change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_UNREVERSED_ENDIAN));
    EXPECT_EQ(data_of(block), (BYTES{1, 2, 3, 4, 5, 0xFF}));
    EXPECT_EQ(block.get_current_endian(), 0);

    // Groups of 4, then from groups of 2 to groups of 4 through the stored order.
    PGMIO_LOGICAL_ADDR_DATA words = block_of({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(words.change_endian(5));
    EXPECT_EQ(data_of(words), (BYTES{4, 3, 2, 1, 8, 7, 6, 5}));
    // Reversing pairs directly in 4, 3, 2, 1 would give 3, 4, 1, 2. The groups of 4 are undone
    // first, and then the pairs are swapped to give 2, 1, 4, 3.
    ASSERT_TRUE(words.change_endian(3));
    EXPECT_EQ(data_of(words), (BYTES{2, 1, 4, 3, 6, 5, 8, 7}));

    // A partial range that is not whole groups changes nothing.
    PGMIO_LOGICAL_ADDR_DATA partial = block_of({1, 2, 3, 4, 5, 6, 7, 8});
    // The range lies inside the 8 bytes, so this is no fatal error. It does not divide into groups
    // of 4, so the call returns false and leaves both bytes and mode alone.
    EXPECT_FALSE(partial.change_endian(5, 6, 2));
    EXPECT_EQ(data_of(partial), (BYTES{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(partial.get_current_endian(), 0);
    ASSERT_TRUE(partial.change_endian(5, 4, 4));
    EXPECT_EQ(data_of(partial), (BYTES{1, 2, 3, 4, 8, 7, 6, 5}));

    // Same parity: nothing to do.
    PGMIO_LOGICAL_ADDR_DATA even = block_of({1, 2});
    // Modes 0 and 2 are both even, so the call succeeds without touching the bytes, and the
    // recorded mode stays 0 rather than becoming 2.
    EXPECT_TRUE(even.change_endian(2));
    EXPECT_EQ(data_of(even), (BYTES{1, 2}));
    EXPECT_EQ(even.get_current_endian(), 0);

    // The internal and external modes stand for the block's own.
    PGMIO_LOGICAL_ADDR_DATA modes = block_of({1, 2, 3, 4});
    modes.set_external_endian(5);
    ASSERT_TRUE(modes.change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_EXTERNAL_ENDIAN));
    EXPECT_EQ(data_of(modes), (BYTES{4, 3, 2, 1}));
    ASSERT_TRUE(modes.change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_INTERNAL_ENDIAN));
    EXPECT_EQ(data_of(modes), (BYTES{1, 2, 3, 4}));

    // Refusals: a range past the block, a size of part of a byte, hostile group sizes.
    PGMIO_LOGICAL_ADDR_DATA small = block_of({1, 2, 3, 4});
    EXPECT_FATAL_INTERNAL_ERROR(small.change_endian(3, 4, 2), "(offset + n_bytes) <= n_current_bytes", "PGMIO");
    // 0xFFFFFFFE + 4 wraps to 2, which would look like a range inside the 4 bytes.
    EXPECT_FATAL_INTERNAL_ERROR(small.change_endian(3, 0xFFFFFFFEu, 4), "(offset + n_bytes) <= n_current_bytes",
                                "PGMIO");
    // 12 bits fill one and a half bytes, and byte groups cannot be reversed in a block that ends
    // inside a byte.
    PGMIO_LOGICAL_ADDR_DATA odd_bits = block_of({1, 2}, 12);
    EXPECT_FATAL_INTERNAL_ERROR(odd_bits.change_endian(3), "(n_current_bytes % 8 == 0)", "PGMIO");
    EXPECT_FALSE(small.change_endian(-3));
    EXPECT_FALSE(small.change_endian(0x7FFFFFFF));  // padding past 32 bits of size
    EXPECT_EQ(data_of(small), (BYTES{1, 2, 3, 4}));
    EXPECT_TRUE(small.change_endian(1));  // groups of no bytes: only the mode changes
    EXPECT_EQ(data_of(small), (BYTES{1, 2, 3, 4}));
}

TEST(PgmioLogicalAddrData, ConcatenateJoinsAtBitPositions)
{
    PGMIO_LOGICAL_ADDR_DATA a = block_of({0xAB, 0x05}, 12, 0x100);
    PGMIO_LOGICAL_ADDR_DATA b = block_of({0x3C}, 8, 0x40);
    PGMIO_LOGICAL_ADDR_DATA c = block_of({0x01}, 1, 0x80);
    // The result is a new block owned by the caller, hence the unique_ptr.
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> joined(PGMIO_LOGICAL_ADDR_DATA::concatenate(std::vector<PGMIO_LOGICAL_ADDR_DATA*>{&a, &b, &c}, "joined"));
    EXPECT_EQ(joined->get_size(), 21u);
    EXPECT_EQ(joined->get_n_bits_used(), 21u);
    // The page start is the lowest of 0x100, 0x40 and 0x80, here that of the middle block, so it
    // does not depend on the order of the list.
    EXPECT_EQ(joined->get_page_start_address(), 0x40u);
    EXPECT_EQ(joined->get_name(), "joined");
    EXPECT_TRUE(joined->is_locked());
    // 12 bits 0x5AB, then 0x3C from bit 12, then 1 at bit 20.
    EXPECT_EQ(data_of(*joined), (BYTES{0xAB, 0xC5, 0x13}));

    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> none(PGMIO_LOGICAL_ADDR_DATA::concatenate(
        std::vector<PGMIO_LOGICAL_ADDR_DATA*>{}, "none"));
    EXPECT_EQ(none->get_size(), 0u);

    // Blocks are joined by their full size, so one with only 4 of its 8 bits used is refused. The
    // list here, against the vector above, shows that both containers are accepted.
    b.set_n_bits_used(4);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_LOGICAL_ADDR_DATA::concatenate(std::list<PGMIO_LOGICAL_ADDR_DATA*>{&a, &b}, "x"),
                                "(*iter)->get_n_bits_used() == (*iter)->get_size()", "PGMIO");
}

// ---------------------------------------------------------------------------
// Byte order against the system tools
// ---------------------------------------------------------------------------

namespace
{
// `arguments_format` takes the input and the output file, in that order.
void check_against_tool(int mode, std::size_t group, OUTSIDE_TOOL tool, const std::string& arguments_format)
{
    const std::string command_format = outside_tool_path(tool) + " " + arguments_format;
    TEST_FOLDER folder;
    // Seeding with the mode gives the same bytes on each run, so a mismatch can be reproduced.
    std::mt19937 random(static_cast<unsigned>(mode));
    // The counts go from a single group to inputs of several thousand bytes. With pairs, 4099
    // groups are 8198 bytes, which is not a multiple of the 512-byte blocks dd uses by default.
    for (std::size_t n_groups : {1u, 3u, 1000u, 4099u})
    {
        SCOPED_TRACE(n_groups);
        BYTES bytes(n_groups * group);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random());
        const std::string in = folder.file("in.bin");
        const std::string out = folder.file("out.bin");
        ASSERT_TRUE(test_write_file(in, bytes));
        char command[1024];
        std::snprintf(command, sizeof command, command_format.c_str(), in.c_str(), out.c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        PGMIO_LOGICAL_ADDR_DATA block = block_of(bytes);
        ASSERT_TRUE(block.change_endian(mode));
        EXPECT_EQ(data_of(block), test_read_file<BYTES>(out));
    }
}
}  // namespace

TEST(PgmioLogicalAddrDataTools, PairsAgreeWithDdSwab)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::DD, "the bytes are not swapped by an outside tool"))
        return;
    // conv=swab exchanges the two bytes of each pair, which is mode 3 with groups of 2.
    check_against_tool(3, 2, OUTSIDE_TOOL::DD, "if=%s of=%s conv=swab status=none");
}

TEST(PgmioLogicalAddrDataTools, WordsAgreeWithObjcopyReverseBytes)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::OBJCOPY, "the bytes are not reversed by an outside tool"))
        return;
    // The binary format makes objcopy treat the file as plain bytes. It needs a length divisible
    // by 4 to reverse in fours, which whole groups of 4 ensure.
    check_against_tool(5, 4, OUTSIDE_TOOL::OBJCOPY, "-I binary -O binary --reverse-bytes=4 %s %s");
}
