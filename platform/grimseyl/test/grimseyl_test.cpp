/*
 * These tests build a file in memory or on disk with the library's own writer, damage it or inject
 * a failure, and check what the reader answers. Most go through read_bytes, which runs the full
 * path from stream to transport to filled reader and gives null on failure. The injected failure
 * is process-wide state, so INJECTION ties it to a scope. Since the writer and the reader share
 * one CRC engine, a good round trip shows that they agree with each other, not that the polynomial
 * is right.
 */
#include "grimseyl.h"
#include "grimseyl_test.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// The texts and numbers all differ, so mixed-up fields would show. Tags 17 and 99 have no case in
// read_packet and exercise skipping, once with five bytes and once with none.
GRIMSEYL_TEST_SOF sample()
{
    GRIMSEYL_TEST_SOF sof;
    sof.creator = "Assembler 1.0";
    sof.device_name = "ZQ10";
    sof.icd_device_name = "icd";
    sof.icd_version = "2.1";
    sof.comment = "a comment";
    sof.pof_id = 7;
    sof.prog_mode = 3;
    sof.extra = {{17, std::string(5, '\x5A')}, {99, ""}};
    return sof;
}

// Reads `bytes` through the library's factories; the reader (or null after a failure).
std::unique_ptr<POF_IFILE_INFO_READER> read_bytes(const std::string& bytes, std::string* error = nullptr)
{
    // Declared before the transport, which keeps a reference to it and so must be destroyed first.
    // The returned reader holds its own copies and may outlive both.
    std::istringstream in(bytes, std::ios::binary);
    std::unique_ptr<POF_ITRANSPORT> transport = pof_get_transport_factory()->create_transport(in);
    if (!transport)
        return nullptr;
    std::unique_ptr<POF_IFILE_INFO_READER> reader = pof_get_io_factory()->create_file_info_reader();
    const bool ok = pof_get_io_factory()->read(*reader, *transport);
    if (error != nullptr)
        *error = reader->get_error();
    return ok ? std::move(reader) : nullptr;
}

// Resetting in the destructor matters because a failed ASSERT leaves the test early, and the
// failure would otherwise carry over into later tests.
struct INJECTION
{
    explicit INJECTION(GRIMSEYL_TEST_FAILURE f) { grimseyl_test_inject(f); }
    ~INJECTION() { grimseyl_test_inject(GRIMSEYL_TEST_FAILURE::NONE); }
};
}  // namespace

TEST(Grimseyl, WrittenFileReadsBackThroughAFileStream)
{
    TEST_FOLDER folder;
    const std::string path = folder.file("top.sof");
    ASSERT_TRUE(grimseyl_test_write_file(path, sample()));
    std::ifstream in(path, std::ios::binary);
    auto transport = pof_get_transport_factory()->create_transport(in);
    ASSERT_TRUE(transport);
    auto reader = pof_get_io_factory()->create_file_info_reader();
    ASSERT_TRUE(pof_get_io_factory()->read(*reader, *transport)) << reader->get_error();
    EXPECT_EQ(reader->get_creator(), "Assembler 1.0");
    EXPECT_EQ(reader->get_device_name(), "ZQ10");
    EXPECT_EQ(reader->get_icd_device_name(), "icd");
    EXPECT_EQ(reader->get_icd_version(), "2.1");
    EXPECT_EQ(reader->get_comment(), "a comment");
    EXPECT_EQ(reader->get_pof_id(), 7u);
    EXPECT_EQ(reader->get_prog_mode(), 3u);
    EXPECT_TRUE(reader->get_error().empty());
}

TEST(Grimseyl, EveryTruncationAndEveryFlippedByteIsRefused)
{
    const std::string good = grimseyl_test_file_bytes(sample());
    // Shows that the undamaged bytes are accepted, so the refusals below come from the damage
    // alone.
    ASSERT_TRUE(read_bytes(good));
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_FALSE(read_bytes(good.substr(0, n)));
        std::string flipped = good;
        flipped[n] = static_cast<char>(flipped[n] ^ 0x01);
        EXPECT_FALSE(read_bytes(flipped));
    }
    std::string error;
    // The added byte lies behind a terminator whose CRC still matches, so only the final check for
    // leftover bytes can catch it.
    EXPECT_FALSE(read_bytes(good + '\0', &error));
    EXPECT_EQ(error, "data after the terminator");
}

TEST(Grimseyl, LengthsAndCountsBeyondTheFileAreRefusedBeforeReading)
{
    std::string bytes = grimseyl_test_file_bytes(sample());
    // Offsets follow the layout: 6 bytes of kind and 2 of version put the count at 8; the first
    // packet starts at 12, and its length follows the 2-byte tag at 14.
    struct ROW
    {
        std::size_t at;
        std::string value;
        const char* error;
    } rows[] = {
        {8, std::string("\xFF\xFF\xFF\x7F", 4), "bad packet count"},
        {14, std::string("\xF0\xFF\xFF\xFF", 4), "packet past the end of the file"},
        {0, std::string("POF", 3), "not an SRAM object file"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.error);
        std::string damaged = bytes;
        // Values replace as many bytes as they hold, so the file size stays the same. The CRC is
        // left stale on purpose of the table: each expected error is found before the CRC is
        // checked.
        damaged.replace(row.at, row.value.size(), row.value);
        std::string error;
        EXPECT_FALSE(read_bytes(damaged, &error));
        EXPECT_EQ(error, row.error);
    }
}

TEST(Grimseyl, InjectedFailures)
{
    const std::string good = grimseyl_test_file_bytes(sample());
    {
        INJECTION failure(GRIMSEYL_TEST_FAILURE::NO_TRANSPORT);
        std::istringstream in(good);
        EXPECT_FALSE(pof_get_transport_factory()->create_transport(in));
    }
    {
        INJECTION failure(GRIMSEYL_TEST_FAILURE::UNREADABLE);
        EXPECT_FALSE(read_bytes(good));
    }
    {
        INJECTION failure(GRIMSEYL_TEST_FAILURE::EMPTY_DEVICE_NAME);
        auto reader = read_bytes(good);
        ASSERT_TRUE(reader);
        // Must be read while the injection is still in scope, since the getter looks at the flag
        // on each call.
        EXPECT_EQ(reader->get_device_name(), "");
        EXPECT_EQ(reader->get_creator(), "Assembler 1.0");
    }
    // Every injection scope has closed by now, so the same bytes must be readable again.
    EXPECT_TRUE(read_bytes(good));
}
