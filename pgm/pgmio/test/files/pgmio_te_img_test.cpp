// CRAM image files: the bytes of a small device with a spare row at 0 and 70 frames, and the
// refusals.
#include "pgmio_te_img.h"

#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_test_world.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool bit(const std::string& bytes, std::size_t at_byte, std::uint32_t n)
{
    return (static_cast<unsigned char>(bytes[at_byte + n / 8]) >> (n % 8)) & 1;
}

// 3 frame bits, 70 frames, spare rows at 0 and 2 of two rows each: 7 rows of 3 words; IOCSR
// bits 10 + ... + 17 = 108, 4 words.
const ZUR_UROICE* small_device(F2P_TEST_WORLD& world, const std::string& pcf, std::vector<std::uint16_t> spare = {0, 2})
{
    PGMIO_TEST_F2P_SET set;
    set.frame_bits = 3;
    set.n_frames = 70;
    set.spare_rows = std::move(spare);
    set.spare_row_size = 2;
    F2P_TEST_DEVICE described;
    described.pcf = pcf;
    return world.add(described, pgmio_test_make_f2p_set(set));
}

TEST(PgmioTeImg, LayoutOfHeaderCramAndIocsr)
{
    F2P_TEST_WORLD world;
    TEST_FOLDER folder("te_img_");
    const ZUR_UROICE* device = small_device(world, "p:dlnx_small_name");
    // Image bit k x 70 + c is frame c's bit k: set it where (k + c) % 3 == 0.
    unsigned char cram[27] = {};
    for (std::uint32_t k = 0; k < 3; ++k)
        for (std::uint32_t c = 0; c < 70; ++c)
            if ((k + c) % 3 == 0)
                cram[(k * 70 + c) / 8] |= static_cast<unsigned char>(1u << ((k * 70 + c) % 8));
    unsigned char iocsr[14];
    for (int i = 0; i < 14; ++i)
        iocsr[i] = static_cast<unsigned char>(0xA0 + i);

    const std::string path = folder.file("out.img");
    ASSERT_TRUE(PGMIO_TE_IMG::write(cram, iocsr, device, path));
    const std::string bytes = test_read_file(path);
    ASSERT_EQ(bytes.size(), 108u + 7 * 12 + 16);
    EXPECT_EQ(std::string(bytes.data(), 15), "DLNX_SMALL_NAME");
    EXPECT_EQ(bytes.substr(15, 25), std::string(25, '\0'));
    EXPECT_EQ(le32(bytes, 40), 4u);
    EXPECT_EQ(bytes.substr(44, 35), std::string(35, '\0'));
    EXPECT_EQ(le32(bytes, 79), 2u);
    EXPECT_EQ(le32(bytes, 83), 7u);   // rows
    EXPECT_EQ(le32(bytes, 87), 70u);  // columns
    EXPECT_EQ(le32(bytes, 91), 3u);   // words per row
    EXPECT_EQ(le32(bytes, 95), 1u);
    EXPECT_EQ(le32(bytes, 99), 108u);
    EXPECT_EQ(le32(bytes, 103), 4u);
    EXPECT_EQ(bytes[107], '\0');

    // Rows 0, 1 (spare), group 0, group 1, rows 4, 5 (spare), group 2.
    const int group_of_row[7] = {-1, -1, 0, 1, -1, -1, 2};
    for (int row = 0; row < 7; ++row)
        for (std::uint32_t c = 0; c < 96; ++c)
        {
            const bool expected = group_of_row[row] >= 0 && c < 70 && (group_of_row[row] + c) % 3 == 0;
            ASSERT_EQ(bit(bytes, 108 + row * 12, c), expected) << "row " << row << " bit " << c;
        }
    EXPECT_EQ(bytes.substr(108 + 84, 14), std::string(reinterpret_cast<const char*>(iocsr), 14));
    EXPECT_EQ(bytes.substr(108 + 84 + 14), std::string(2, '\0'));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.img"});

    // A spare row listed past the last group still takes its rows, at the end, as zeros.
    const std::string late = folder.file("late.img");
    ASSERT_TRUE(PGMIO_TE_IMG::write(cram, nullptr, small_device(world, "p:late", {5}), late));
    const std::string late_bytes = test_read_file(late);
    ASSERT_EQ(late_bytes.size(), 108u + 5 * 12 + 16);
    EXPECT_EQ(le32(late_bytes, 83), 5u);
    EXPECT_EQ(late_bytes.substr(108, 36), bytes.substr(108 + 2 * 12, 24) + bytes.substr(108 + 6 * 12, 12));
    EXPECT_EQ(late_bytes.substr(108 + 36), std::string(24 + 16, '\0'));
}

TEST(PgmioTeImg, ImageFormShortNamesAndRefusals)
{
    F2P_TEST_WORLD world;
    TEST_FOLDER folder("te_img_");
    MSG_TEST_CAPTURE capture;
    const ZUR_UROICE* device = small_device(world, "p:", {});
    PGMIO_BITFIELD image("test", 210, true);
    const std::string path = folder.file("image.img");
    ASSERT_TRUE(PGMIO_TE_IMG::write(&image, device, path));
    const std::string bytes = test_read_file(path);
    ASSERT_EQ(bytes.size(), 108u + 3 * 12 + 16);
    EXPECT_EQ(bytes.substr(0, 40), std::string(40, '\0'));  // a name of two characters
    for (std::uint32_t c = 0; c < 96; ++c)
        ASSERT_EQ(bit(bytes, 108, c), c < 70) << c;
    EXPECT_EQ(bytes.substr(108 + 36), std::string(16, '\0'));  // no IOCSR section in the image

    // Smaller than the layout: nothing written.
    PGMIO_BITFIELD short_image("test", 209, true);
    EXPECT_FALSE(PGMIO_TE_IMG::write(&short_image, device, folder.file("short.img")));
    PGMIO_BITFIELD short_cff("test", 210, true, 100, true);
    EXPECT_FALSE(PGMIO_TE_IMG::write(&short_cff, device, folder.file("cff.img")));
    // A file that cannot be written.
    EXPECT_FALSE(PGMIO_TE_IMG::write(&image, device, folder.file("missing/x.img")));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.img"});
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 3u);

    const ZUR_UROICE* bare = world.add(F2P_TEST_DEVICE{}, std::make_unique<PGMIO_PCF_FILE_INFO>());
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_TE_IMG::write(&image, bare, path), "f2p_constants != NULL", "PGMIO");
}
}  // namespace
