/*
 * Checks how tagged images held in memory are recognised and written to temporary files, and how
 * SLD data is read back from object files on disk. The first three tests feed the image writer
 * byte strings, with image_of building the framed ones field by field so that a single count, tag
 * or length can be made wrong. Tests that write images hold a TEMP_WORLD, which points the
 * temporary path at a private folder whose contents can then be counted. The last test instead
 * writes real files through PGMIO_POFIO and reads them with pgmio_export_sld_data.
 */
#include "pgmio_pof_image_writer.h"

#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_pofio.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// A tagged image: kind, packets, a terminator of `terminator_length`, then `tail`.
std::string image_of(const std::string& kind, const std::vector<POF_TEST_PACKET>& packets,
                     std::uint32_t terminator_length = 2, int count_delta = 0)
{
    // The header takes 12 bytes: 6 for the NUL-padded kind, 2 of zero and 4 for the packet count.
    // The first packet's tag is therefore at offset 12 and its length at offset 14.
    std::string out = kind;
    out.resize(6, '\0');
    // The count includes the terminator, so two packets give 3. A count_delta of -1 makes it 2,
    // and a reader that trusts the count then stops before the terminator.
    out += pof_le(0, 2) + pof_le(static_cast<std::uint64_t>(static_cast<std::int64_t>(packets.size()) + 1 + count_delta), 4);
    for (const POF_TEST_PACKET& p : packets)
        out += pof_le(p.tag, 2) + pof_le(p.payload.size(), 4) + p.payload;
    out += pof_le(8, 2) + pof_le(terminator_length, 4) + std::string(terminator_length, '\x5A');
    return out;
}

// The member temp is built before the constructor body and destroyed after the destructor body, so
// the temporary path is reset while the folder object still exists.
class TEMP_WORLD
{
public:
    TEMP_WORLD() { gen_test_set_temp_path(temp.path()); }
    ~TEMP_WORLD() { gen_test_set_temp_path(""); }
    TEST_FOLDER temp{"pofimg_"};
};
}  // namespace

TEST(PgmioPofImageWriter, KindOfAnImage)
{
    // A type of 0 marks bytes that are no image, and is_pof_image must agree with that. Letter
    // case does not matter, as "Jic" shows.
    struct ROW
    {
        const char* name;
        std::string bytes;
        int type;
    } rows[] = {
        {"SOF", std::string("SOF\0\0\0", 6), 83},
        {"lower-case sof", std::string("sof\0\0\0", 6), 83},
        {"POF", std::string("POF\0\0\0", 6), 84},
        {"JIC", std::string("Jic\0", 4), 105},
        {"PMSF", std::string("PMSF\0\0", 6), 0},
        {"MSF", std::string("MSF\0\0\0", 6), 0},
        {"empty kind", std::string(6, '\0'), 0},
        {"kind not ended inside the image", "SOF", 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<int>(PGMIO_POF_IMAGE_WRITER::get_pof_image_type(row.bytes.data(), row.bytes.size())),
                  row.type);
        EXPECT_EQ(PGMIO_POF_IMAGE_WRITER::is_pof_image(row.bytes.data(), row.bytes.size()), row.type != 0);
    }
    EXPECT_EQ(PGMIO_POF_IMAGE_WRITER::get_pof_image_type(nullptr, 100), FIO_NO_EXT);
}

TEST(PgmioPofImageWriter, WritesTheFramedImageToAnExclusiveTemporary)
{
    TEMP_WORLD world;
    const std::string image = image_of("sof", {pof_text(1, "creator"), pof_text(2, "ZQ10")});
    // The size passed in covers the trailing bytes too, yet the file must equal image alone: the
    // writer finds the end from the packets, not from the size.
    const std::string held = image + "trailing bytes of the holder";
    const char* cursor = held.data();
    ASSERT_TRUE(PGMIO_POF_IMAGE_WRITER::write_pof_image(&cursor, held.size()));
    // On success the cursor is replaced by a new[] path that the caller owns. This must hold
    // before the unique_ptr takes it, or delete[] would hit the string's own buffer.
    ASSERT_NE(cursor, held.data());
    const std::unique_ptr<const char[]> path(cursor);
    const FIO_PATH written(path.get());
    EXPECT_EQ(written.full_directory(), world.temp.path() + "/");
    EXPECT_EQ(written.filename().substr(0, 3), "PGM");
    EXPECT_EQ(written.extension(), "sof");
    EXPECT_EQ(test_read_file(path.get()), image);
    EXPECT_EQ(world.temp.names().size(), 1u);
    struct stat status;
    ASSERT_EQ(stat(path.get(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A second image gets a file of its own.
    const char* again = held.data();
    ASSERT_TRUE(PGMIO_POF_IMAGE_WRITER::write_pof_image(&again, held.size()));
    const std::unique_ptr<const char[]> second(again);
    EXPECT_STRNE(second.get(), path.get());
}

TEST(PgmioPofImageWriter, MalformedImagesAreRefusedWithoutAFile)
{
    TEMP_WORLD world;
    // With the terminator added, 127 packets make a count of 128, the largest accepted here, and
    // 128 packets make 129.
    std::vector<POF_TEST_PACKET> many(127, pof_text(1, "x"));
    std::vector<POF_TEST_PACKET> too_many(128, pof_text(1, "x"));
    const std::string good = image_of("POF", {pof_text(2, "ZQ10")});
    std::string past = good;
    // Offset 14 is the first packet's length field, which now claims far more bytes than the image
    // holds.
    past.replace(14, 4, pof_le(0x7FFFFFF0u, 4));
    struct ROW
    {
        const char* name;
        std::string bytes;
        bool ok;
    } rows[] = {
        {"128 packets", image_of("POF", many), true},
        {"129 packets", image_of("POF", too_many), false},
        {"PMSF", image_of("PMSF", {pof_text(2, "ZQ10")}), false},
        {"terminator of length 4", image_of("JIC", {pof_text(2, "ZQ10")}, 4), false},
        {"packet past the image", past, false},
        {"tag above 59", image_of("POF", {pof_text(60, "x")}), false},
        {"second packet not the terminator", image_of("POF", {pof_text(2, "a"), pof_text(3, "b")}, 2, -1), false},
        {"no packets", image_of("POF", {}, 2, -1), false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const char* cursor = row.bytes.data();
        EXPECT_EQ(PGMIO_POF_IMAGE_WRITER::write_pof_image(&cursor, row.bytes.size()), row.ok);
        if (row.ok)
            delete[] cursor;
        else
        {
            // A refused image leaves the cursor where it was, so there is no path to free.
            EXPECT_EQ(cursor, row.bytes.data());
        }
    }
    // Each strict prefix of a good image must fail, from zero bytes up to a terminator payload one
    // byte short.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        const char* cursor = good.data();
        EXPECT_FALSE(PGMIO_POF_IMAGE_WRITER::write_pof_image(&cursor, n));
    }
    EXPECT_FALSE(PGMIO_POF_IMAGE_WRITER::write_pof_image(nullptr, good.size()));
    const char* null_image = nullptr;
    EXPECT_FALSE(PGMIO_POF_IMAGE_WRITER::write_pof_image(&null_image, good.size()));
    EXPECT_EQ(world.temp.names().size(), 1u);  // the 128-packet image only
}

TEST(PgmioPofImageWriter, SldDataOfAnSramObjectFile)
{
    TEST_FOLDER folder("sld_");
    POF_TEST_WORLD world;
    MSG_TEST_CAPTURE capture;
    POF_TEST_DEVICE d;
    d.name = "ZQ10";
    d.tags["sof"] = {1, 2, 3, 17, 18, 19, 29, 8};
    d.tags["pof"] = {1, 2, 3, 17, 18, 19, 8};
    const ZUR_UROICE* device = world.add(d);
    PGMIO_BITFIELD image("Assembler", 256);
    const auto write = [&](const std::string& kind, const std::string& name) {
        PGMIO_POFIO pofio(device, kind);
        return pofio.write_pof_file(FIO_PATH(folder.file(name)), &image, "ZQ10", nullptr, nullptr, nullptr, nullptr, 0,
                                    false, false, 0);
    };
    ASSERT_TRUE(write("pof", "top.pof"));
    // Written before the SLD data is set, because the lambda captures image by reference and later
    // writes would include it.
    ASSERT_TRUE(write("sof", "plain.sof"));
    char sld[12];
    // Eight characters, a NUL, "zz" and the literal's own NUL make exactly 12 bytes.
    std::memcpy(sld, "hub data\0zz", 12);
    image.set_sld_tag_data(12, sld);  // copied
    ASSERT_TRUE(write("sof", "sld.sof"));

    unsigned size = 99;
    std::string data = "untouched";
    FIO_PATH pof(folder.file("top.pof"));
    // A pof file is refused without a message and leaves the size at 99, whereas a sof file
    // without SLD data succeeds with size 0 and leaves the string alone.
    EXPECT_FALSE(pgmio_export_sld_data(&pof, &size, &data));
    EXPECT_EQ(size, 99u);
    FIO_PATH plain(folder.file("plain.sof"));
    EXPECT_TRUE(pgmio_export_sld_data(&plain, &size, &data));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, "untouched");
    FIO_PATH with(folder.file("sld.sof"));
    EXPECT_TRUE(pgmio_export_sld_data(&with, &size, &data));
    // The size counts all 12 stored bytes, while the string ends at the first NUL and keeps 8.
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(data, "hub data");
    // Has to come before the missing file below, which does report an error.
    EXPECT_TRUE(capture.messages().empty());

    FIO_PATH missing(folder.file("gone.sof"));
    EXPECT_FALSE(pgmio_export_sld_data(&missing, &size, &data));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210007), 1u);
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_export_sld_data(&with, nullptr, &data), "sld_data_size != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_export_sld_data(&with, &size, nullptr), "sld_data_ptr != NULL", "PGMIO");
}
