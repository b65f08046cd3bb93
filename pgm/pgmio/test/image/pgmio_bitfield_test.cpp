// Programming images: construction and copies, sections, secondary images and their flash
// mappings.
#include "pgmio_bitfield.h"

#include "msg_test.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_doubles.h"
#include "scripted_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A null pointer gives an empty vector whatever n is, so a section that is absent compares unequal
// to expected bytes instead of being read. For a non-null pointer the caller must know that n
// bytes are there.
std::vector<unsigned char> bytes_of(const unsigned char* data, std::size_t n)
{
    return data == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(data, data + n);
}

// The length is the image's own byte size, so a comparison with an expected vector checks the size
// as well as the contents.
std::vector<unsigned char> main_bytes(const PGMIO_BITFIELD& image)
{
    return bytes_of(image.get_base_address(), image.get_byte_size());
}

// The array comes from new[], and the setters that receive it below are left to own it. The tests
// free one by hand just where the setter refuses it.
unsigned char* new_bytes(std::vector<unsigned char> values)
{
    unsigned char* data = new unsigned char[values.size()];
    std::memcpy(data, values.data(), values.size());
    return data;
}
}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TEST(PgmioBitfield, NewImagesAreFilledAndTrimmedSectionBySection)
{
    // Sizes are in bits and the expected storage is in bytes, so a row shows both the rounding up
    // and what happens to the unused high bits of the last byte.
    struct ROW
    {
        unsigned long bits;
        bool fill;
        unsigned long cff_bits;
        bool cff_fill;
        unsigned long unvm_bits;
        unsigned long reg_bits;
        bool reg_fill;
        std::vector<unsigned char> main;
        std::vector<unsigned char> cff;
        std::vector<unsigned char> reg;  // the register's storage, never under 4 bytes
        std::uint32_t option_reg;
    };
    // A fill stops at the last used bit: 12 bits give FF 0F, and 3 bits give 07. A filled 12-bit
    // register is FF 0F in four bytes, read low byte first as 0x00000FFF. A register of 0 bits
    // still behaves as 32 bits, as the filled second row shows, and 40 bits need five bytes.
    const ROW rows[] = {
        {12, true, 0, false, 0, 0, false, {0xFF, 0x0F}, {}, {0, 0, 0, 0}, 0},
        {16, false, 3, true, 0, 0, true, {0, 0}, {0x07}, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
        {8, true, 9, false, 0, 12, true, {0xFF}, {0, 0}, {0xFF, 0x0F, 0, 0}, 0x00000FFFu},
        {0, true, 0, false, 5, 40, false, {}, {}, {0, 0, 0, 0, 0}, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.bits << " bits, option register " << row.reg_bits);
        const PGMIO_BITFIELD image("quartz", row.bits, row.fill, row.cff_bits, row.cff_fill, row.unvm_bits, false,
                                   row.reg_bits, row.reg_fill);
        EXPECT_EQ(main_bytes(image), row.main);
        // An image of no bits has a null address, not a pointer to an empty block, even when a
        // fill was asked for as in the last row.
        EXPECT_EQ(image.get_base_address() == nullptr, row.main.empty());
        EXPECT_EQ(bytes_of(image.get_cff_base_address(), row.cff.size()), row.cff);
        EXPECT_EQ(image.get_cff_base_address() == nullptr, row.cff_bits == 0);
        EXPECT_EQ(image.get_unvm_base_address() == nullptr, row.unvm_bits == 0);
        EXPECT_EQ(bytes_of(image.get_option_reg_base_address(), row.reg.size()), row.reg);
        // The shadow starts at zero also in the rows where the register itself is filled with
        // ones.
        EXPECT_EQ(bytes_of(image.get_option_reg_shadow_base_address(), row.reg.size()),
                  std::vector<unsigned char>(row.reg.size(), 0));
        EXPECT_EQ(image.get_option_reg(), row.option_reg);
        EXPECT_EQ(image.get_jam_buffer(), nullptr);
    }
    const PGMIO_BITFIELD fresh("quartz", 8);
    EXPECT_EQ(fresh.get_comment(), "Untitled");
    EXPECT_EQ(fresh.get_icd_device_name(), "Unspecified");
    EXPECT_EQ(fresh.get_prog_mode(), PGMIO_CONFIG_SCHEME(23));
    EXPECT_EQ(fresh.get_pof_id(), 1u);
    // A new image has a list that exists and is empty. This differs from a copy of a single-flash
    // image, whose list is null, so callers have to tell the two apart.
    ASSERT_NE(fresh.get_sec_bitfield_list(), nullptr);
    EXPECT_TRUE(fresh.get_sec_bitfield_list()->empty());
}

TEST(PgmioBitfield, OnlyTheCreatorJamGetsAJamBuffer)
{
    // The match is on the whole name and on case: a longer name, a shorter one, lower case and the
    // empty name all go without a buffer.
    for (const char* creator : {"JAM", "JAMX", "JA", "jam", ""})
    {
        SCOPED_TRACE(creator);
        // 20 bits round up to 3 bytes, which is the length of zeros checked in the buffer below.
        const PGMIO_BITFIELD image(creator, 20);
        if (std::string(creator) == "JAM")
            EXPECT_EQ(bytes_of(image.get_jam_buffer(), 3), std::vector<unsigned char>(3, 0));
        else
            EXPECT_EQ(image.get_jam_buffer(), nullptr);
    }
}

// The form without fills whose main bytes the caller writes is the unfilled image in all else:
// sizes, sections, the option register, the JAM buffer.
TEST(PgmioBitfield, ImagesWithUnsetMainBytesMatchUnfilledOnesInAllElse)
{
    // There is no column for fills or for user flash, because the form under test takes neither;
    // the plain image is given false and 0 for them.
    struct ROW
    {
        const char* creator;
        unsigned long bits;
        unsigned long cff_bits;
        unsigned long reg_bits;
    };
    // The rows cover a register without size, one below 32 bits and one above, and an image
    // without main bytes. The JAM row is the one that reaches the buffer comparison at the end.
    const ROW rows[] = {{"", 12, 0, 0}, {"quartz", 16, 9, 40}, {"JAM", 20, 3, 12}, {"", 0, 0, 0}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.creator << " " << row.bits << " bits");
        const PGMIO_BITFIELD plain(row.creator, row.bits, false, row.cff_bits, false, 0, false, row.reg_bits, false);
        PGMIO_BITFIELD unset(PGMIO_BITFIELD::UNFILLED, row.creator, row.bits, row.cff_bits, row.reg_bits);
        EXPECT_EQ(unset.get_bit_size(), plain.get_bit_size());
        // The sizes must agree before the memset and the comparisons below, which take their
        // length from them.
        ASSERT_EQ(unset.get_byte_size(), plain.get_byte_size());
        // The main bytes have no defined value until the caller writes them, so they are set
        // before being read. With 0 bits there is no memory to write and the memset is skipped.
        if (unset.get_byte_size() != 0)
            std::memset(unset.get_base_address(), 0, unset.get_byte_size());
        EXPECT_EQ(main_bytes(unset), main_bytes(plain));
        EXPECT_EQ(unset.get_cff_bit_size(), plain.get_cff_bit_size());
        // Rounds up to whole bytes: 9 bits are 2 bytes, 3 bits are 1, and 0 bits are 0, where the
        // pointers may be null.
        const std::size_t cff_bytes = (row.cff_bits + 7) / 8;
        EXPECT_EQ(bytes_of(unset.get_cff_base_address(), cff_bytes), bytes_of(plain.get_cff_base_address(), cff_bytes));
        EXPECT_EQ(unset.get_option_reg_bit_size(), plain.get_option_reg_bit_size());
        // The size of the register's storage: 0 bits count as 32 and give 4 bytes, 12 bits would
        // need 2 but are raised to 4, and 40 bits give 5.
        const std::size_t reg_bytes = std::max<std::size_t>(((row.reg_bits != 0 ? row.reg_bits : 32) + 7) / 8, 4);
        EXPECT_EQ(bytes_of(unset.get_option_reg_base_address(), reg_bytes),
                  bytes_of(plain.get_option_reg_base_address(), reg_bytes));
        EXPECT_EQ(unset.get_option_reg(), plain.get_option_reg());
        EXPECT_EQ(unset.get_jam_buffer() == nullptr, plain.get_jam_buffer() == nullptr);
        if (plain.get_jam_buffer() != nullptr)
        {
            EXPECT_EQ(bytes_of(unset.get_jam_buffer(), 3), bytes_of(plain.get_jam_buffer(), 3));
        }
    }
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

TEST(PgmioBitfield, CopiesResizeTheMainImageAndKeepSections)
{
    // The main image starts as FF FF FF. The 5A written into its middle byte tells bytes that were
    // copied from bytes that were merely filled again.
    PGMIO_BITFIELD source("quartz", 24, true, 12, true, 0, false, 32, false);
    source.get_base_address()[1] = 0x5A;
    // The values set from here on differ from those of a new image, so that the checks below can
    // tell a field that was carried over from one that was reset.
    source.set_comment("a comment");
    source.set_read_file_creator("reader");
    source.set_prog_mode(PGMIO_CONFIG_SCHEME(7));
    source.set_jtag_user_code(0xCAFEF00D);
    source.set_security(3);
    source.set_ocpp(true);
    source.set_checksum_action(true);
    source.set_qpfl_flag(true);
    source.set_core_list("cores");
    source.set_crc_value(0x1234);
    source.set_clamp_vector(std::string("S;a,b,1,0"));
    source.set_option_reg(0x11223344ul);
    char sld[] = "sld";
    // The length 3 leaves out the terminating zero: tag data is counted bytes, not a C string.
    source.set_sld_tag_data(3, sld);
    // The key's length is held in bits apart from its bytes. 12 bits match the two bytes handed
    // over next, and a copy has to reproduce both.
    source.set_n_key_bits(12);
    source.set_key_data_base_address(new_bytes({0xAB, 0x0C}));
    source.set_eram_data(8, new_bytes({0x77}));

    struct ROW
    {
        unsigned long bits;
        std::vector<unsigned char> main;
    };
    // A size of 0 means the source's size, 24 bits. Growing to 40 bits adds zero bytes although
    // the source was filled with ones. Shrinking to 9 bits keeps 2 bytes, and the last one stays
    // 5A as a whole, not cut to its one used bit.
    const ROW rows[] = {
        {0, {0xFF, 0x5A, 0xFF}},
        {40, {0xFF, 0x5A, 0xFF, 0, 0}},
        {9, {0xFF, 0x5A}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.bits);
        const PGMIO_BITFIELD copy(source, row.bits);
        EXPECT_EQ(main_bytes(copy), row.main);
        EXPECT_EQ(copy.get_bit_size(), row.bits == 0 ? 24u : row.bits);
        // Sections keep their own sizes and are copies.
        EXPECT_EQ(bytes_of(copy.get_cff_base_address(), 2), (std::vector<unsigned char>{0xFF, 0x0F}));
        // Equal bytes at a different address show a copy of its own; a shared pointer would be
        // freed by both images.
        EXPECT_NE(copy.get_cff_base_address(), source.get_cff_base_address());
        EXPECT_EQ(bytes_of(copy.get_key_data_base_address(), 2), (std::vector<unsigned char>{0xAB, 0x0C}));
        EXPECT_EQ(bytes_of(copy.get_eram_base_address(), 1), std::vector<unsigned char>{0x77});
        EXPECT_EQ(copy.get_option_reg(), 0x11223344u);
        EXPECT_EQ(copy.get_jtag_user_code(), 0xCAFEF00Du);
        EXPECT_EQ(copy.get_security(), 3u);
        EXPECT_TRUE(copy.is_ocpp_enabled());
        EXPECT_EQ(copy.get_sld_tag_size(), 3u);
        // What describes the file read is not carried over.
        EXPECT_EQ(copy.get_creator(), "Programmer");
        EXPECT_EQ(copy.get_comment(), "Untitled");
        EXPECT_EQ(copy.get_read_file_creator(), "");
        // The source was set to 7, so 23 here is the value a new image starts with.
        EXPECT_EQ(copy.get_prog_mode(), PGMIO_CONFIG_SCHEME(23));
        EXPECT_FALSE(copy.get_checksum_action());
        EXPECT_FALSE(copy.get_qpfl_flag());
        EXPECT_EQ(copy.get_core_list(), "");
        EXPECT_EQ(copy.get_crc_value(), 0u);
        EXPECT_TRUE(copy.get_clamp_vector()->empty());
    }

    // The copy that takes the main bytes: the copy above, in the source's own memory; the
    // source keeps everything but its main image.
    const PGMIO_BITFIELD copy(source);
    // The address is noted before the take, since the source gives null for it afterwards.
    const unsigned char* main = source.get_base_address();
    // The tag picks the constructor, and std::move by itself moves nothing. The source is read
    // again below on purpose, because what is left in it is part of the promise.
    const PGMIO_BITFIELD taken(PGMIO_BITFIELD::TAKE_MAIN, std::move(source));
    EXPECT_EQ(taken.get_base_address(), main);
    // Comparing the two dumps as text checks whatever dump prints in one go, so fields need not be
    // listed one by one.
    std::ostringstream dumps[2];
    copy.dump(dumps[0], nullptr, true);
    taken.dump(dumps[1], nullptr, true);
    EXPECT_EQ(dumps[1].str(), dumps[0].str());
    EXPECT_EQ(taken.get_creator(), "Programmer");
    EXPECT_EQ(taken.get_prog_mode(), PGMIO_CONFIG_SCHEME(23));
    EXPECT_EQ(taken.get_crc_value(), 0u);
    EXPECT_EQ(source.get_bit_size(), 0u);
    EXPECT_EQ(source.get_base_address(), nullptr);
    EXPECT_EQ(source.get_comment(), "a comment");
    EXPECT_EQ(bytes_of(source.get_cff_base_address(), 2), (std::vector<unsigned char>{0xFF, 0x0F}));
}

TEST(PgmioBitfield, CopyOfARegisterWithoutSizeKeepsItsValue)
{
    // The register has 0 bits but is filled, so its value is all ones without any size to copy
    // storage by.
    const PGMIO_BITFIELD filled("quartz", 8, false, 0, false, 0, false, 0, true);
    const PGMIO_BITFIELD copy(filled);
    EXPECT_EQ(copy.get_option_reg(), 0xFFFFFFFFu);
    // The copy has no register storage at all, so its value must be held apart from the storage
    // and copied separately.
    EXPECT_EQ(copy.get_option_reg_base_address(), nullptr);

    // A short register is read as four bytes, in the copy too.
    const PGMIO_BITFIELD short_reg("quartz", 8, false, 0, false, 0, false, 4, true);
    // The 4 filled bits are 0F 00 00 00 in storage and read as 0x0000000F. If the copy set aside
    // just the one byte that 4 bits need, the four-byte read would run past its end.
    const PGMIO_BITFIELD short_copy(short_reg);
    EXPECT_EQ(short_copy.get_option_reg(), 0x0000000Fu);
}

TEST(PgmioBitfield, CopiesTakeTheSecondaryImagesThatExist)
{
    // The flash count and the length of the list are set independently, and the copy takes the
    // smaller of the two.
    struct ROW
    {
        const char* what;
        bool multiple;
        unsigned n_flash;   // flashes counted
        unsigned n_images;  // images in the list
        unsigned expected;
    };
    const ROW rows[] = {
        {"single-flash: no list", false, 0, 0, 0},
        {"all listed", true, 2, 2, 2},
        {"fewer counted than listed", true, 1, 3, 1},
        {"more counted than listed", true, 4, 2, 2},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        PGMIO_BITFIELD source("quartz", 8);
        // This single image is present in the multiple-flash rows too. In the single-flash row it
        // is the one that gets copied.
        source.set_sec_bitfield(new PGMIO_SEC_BITFIELD(16, true));
        if (row.multiple)
            source.set_multiple_flash_true();
        for (unsigned i = 0; i < row.n_images; ++i)
        {
            // Sizes of 8, 16 and 24 bits and numbered names keep the list's images apart, so a
            // copy in the wrong order would show.
            auto* sec = new PGMIO_SEC_BITFIELD(8 * (i + 1), false);
            sec->set_device_name("flash" + std::to_string(i));
            source.push_sec_bitfield_into_list(sec);
        }
        // Set after the pushes, so that the count is the row's figure whatever the pushes did to
        // it.
        source.set_number_of_flash(row.n_flash);

        const PGMIO_BITFIELD copy(source);
        if (!row.multiple)
        {
            EXPECT_EQ(copy.get_sec_bitfield_list(), nullptr);
            EXPECT_EQ(copy.get_last_flash_mapping_from_list(), nullptr);
            ASSERT_NE(copy.get_sec_bitfield(), nullptr);
            EXPECT_NE(copy.get_sec_bitfield(), source.get_sec_bitfield());
            // Two bytes of FF sum to 510, so the copy carries the checksum of the filled 16-bit
            // image.
            EXPECT_EQ(copy.get_sec_checksum(0), 510u);
            // The checks that follow need a list, and here it is null.
            continue;
        }
        ASSERT_NE(copy.get_sec_bitfield_list(), nullptr);
        // Stops the test on a wrong length, since the loop below reads elements up to the expected
        // count.
        ASSERT_EQ(copy.get_sec_bitfield_list()->size(), row.expected);
        for (unsigned i = 0; i < row.expected; ++i)
        {
            EXPECT_EQ(copy.get_sec_device_name(i), "flash" + std::to_string(i));
            EXPECT_NE(copy.get_sec_bitfield_list_element(i), source.get_sec_bitfield_list_element(i));
        }
        // Past the list: null, 0, empty.
        EXPECT_EQ(copy.get_sec_bitfield_list_element(row.expected), nullptr);
        EXPECT_EQ(copy.get_sec_base_address(row.expected), nullptr);
        EXPECT_EQ(copy.get_sec_bit_size(row.expected), 0u);
        EXPECT_EQ(copy.get_sec_device_name(row.expected), "");
        EXPECT_EQ(copy.get_sec_checksum(row.expected), 0u);
    }
}

TEST(PgmioBitfield, QxBuffersAreCopiedWholeOrNotAtAll)
{
    PGMIO_BITFIELD all("quartz", 8);
    // These three setters are given no length. The arrays must therefore have the full 128, 16 and
    // 3 bytes that the copy reads from them.
    all.set_qx_ekp_icb_data(new_bytes(std::vector<unsigned char>(128, 0x11)));
    all.set_qx_ekp_backup_data(new_bytes(std::vector<unsigned char>(16, 0x22)));
    all.set_qx_ekp_backup_address(new_bytes({1, 2, 3}));
    all.set_icb_data(12, new_bytes({0x34, 0x02}));
    const PGMIO_BITFIELD copy(all);
    EXPECT_EQ(bytes_of(copy.get_qx_ekp_icb_data(), 128), std::vector<unsigned char>(128, 0x11));
    EXPECT_EQ(bytes_of(copy.get_qx_ekp_backup_data(), 16), std::vector<unsigned char>(16, 0x22));
    EXPECT_EQ(bytes_of(copy.get_qx_ekp_backup_address(), 3), (std::vector<unsigned char>{1, 2, 3}));
    // Unlike the three buffers above, this one comes with its size in bits: 12 bits, held in 2
    // bytes.
    EXPECT_EQ(copy.get_icb_data_bit_size(), 12u);
    EXPECT_EQ(bytes_of(copy.get_icb_data(), 2), (std::vector<unsigned char>{0x34, 0x02}));

    PGMIO_BITFIELD some("quartz", 8);
    some.set_qx_ekp_backup_data(new_bytes(std::vector<unsigned char>(16, 0)));
    // With one buffer set and the other two null, the copy stops with an internal error whose text
    // is the all-null condition. The buffer holds zeros, so it is the pointer that counts, not the
    // contents. The braces make a temporary copy; with parentheses the statement would declare a
    // new variable called some.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_BITFIELD{some},
                                "bf.get_qx_ekp_icb_data() == NULL && bf.get_qx_ekp_backup_data() == NULL && "
                                "bf.get_qx_ekp_backup_address() == NULL",
                                "PGMIO");
}

// ---------------------------------------------------------------------------
// Sections and byte strings
// ---------------------------------------------------------------------------

TEST(PgmioBitfield, IvSettersCopyAndByteStringsAreReadBackOnlyWhole)
{
    PGMIO_BITFIELD image("quartz", 8);
    // The bit count has to come before the data, because the setter copies and is given no length:
    // 20 bits make the 3 bytes it reads.
    image.set_n_iv_bits(20);
    const unsigned char iv[3] = {1, 2, 3};
    image.set_init_iv_data_base_address(iv);
    // The array is on the stack and stays the caller's, so the image must hold bytes of its own.
    // The key setter above is handed a heap array instead.
    EXPECT_NE(image.get_init_iv_data_base_address(), iv);
    EXPECT_EQ(bytes_of(image.get_init_iv_data_base_address(), 3), (std::vector<unsigned char>{1, 2, 3}));

    char debug[] = "abcd";
    image.set_debug_files_data(4, debug);
    // Four bytes are read back without a terminator. The zeros set here end the string for the
    // comparison.
    char out[5] = {};
    EXPECT_TRUE(image.get_debug_files_data(4, out));
    EXPECT_STREQ(out, "abcd");
    char none[6] = "zzzzz";
    // Asking for 5 bytes when 4 are stored fails as a whole: the four that exist are not written
    // either, so the buffer keeps its text.
    EXPECT_FALSE(image.get_debug_files_data(5, none));
    EXPECT_STREQ(none, "zzzzz");
    EXPECT_FALSE(image.get_sld_tag_data(1, out));
    // A length of 0 drops the stored data even though the pointer is not null.
    image.set_debug_files_data(0, debug);
    EXPECT_EQ(image.get_debug_files_size(), 0u);
    // A null destination is an internal error, while a request for data that is not there just
    // returns false, as above.
    EXPECT_FATAL_INTERNAL_ERROR(image.get_sld_tag_data(1, nullptr), "ptr != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(image.set_icb_data(0, nullptr), "bit_size > 0 && data != NULL", "PGMIO");
}

TEST(PgmioBitfield, UserFlashMakesASecondaryImageOnce)
{
    PGMIO_BITFIELD image("quartz", 8, false, 0, false, 16);
    image.set_unvm_base_address(new_bytes({1, 2}));
    ASSERT_NE(image.get_sec_bitfield(), nullptr);
    // The secondary image made here has no bits of its own. It is there to carry the flash
    // mapping, whose two pages are checked next.
    EXPECT_EQ(image.get_sec_bit_size(0), 0u);
    const PGMIO_FLASH_MAPPING* mapping = image.get_flash_mapping();
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->get_n_pages(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK), 2u);
    EXPECT_EQ(mapping->get_block_name(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, 0), "CFM");
    EXPECT_EQ(mapping->get_block_name(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, 1), "UFM");

    unsigned char* again = new_bytes({3, 4});
    // The second call is refused although it asks for the buffer alone. The refused array was not
    // taken, so it is freed here.
    EXPECT_FATAL_INTERNAL_ERROR(image.set_unvm_base_address(again, true), "ufm data is copied twice", "PGMIO");
    delete[] again;

    PGMIO_BITFIELD buffer_only("quartz", 8, false, 0, false, 16);
    // With the flag set the bytes are stored and no secondary image is made, so there is no
    // mapping either.
    buffer_only.set_unvm_base_address(new_bytes({5, 6}), true);
    EXPECT_EQ(buffer_only.get_sec_bitfield(), nullptr);
    EXPECT_EQ(bytes_of(buffer_only.get_unvm_base_address(), 2), (std::vector<unsigned char>{5, 6}));
}

// ---------------------------------------------------------------------------
// Secondary images
// ---------------------------------------------------------------------------

TEST(PgmioSecBitfield, FilledImagesCarryTheChecksumOfAllOnes)
{
    struct ROW
    {
        unsigned long bits;
        bool fill;
        std::uint32_t checksum;
    };
    // The checksum is the sum of the bytes after trimming: 13 filled bits are FF 1F, 255 + 31 =
    // 286; 16 are 255 + 255 = 510; 7 are 7F, 127. An unfilled image sums to 0.
    for (const ROW& row : {ROW{13, true, 286}, ROW{16, true, 510}, ROW{7, true, 127}, ROW{16, false, 0}})
    {
        SCOPED_TRACE(row.bits);
        const PGMIO_SEC_BITFIELD sec(row.bits, row.fill);
        EXPECT_EQ(sec.get_checksum(), row.checksum);
        EXPECT_TRUE(sec.get_pfl_dual_cfi_lower_word());
        EXPECT_EQ(sec.get_byte_size(), (row.bits + 7) / 8);
    }
}

TEST(PgmioSecBitfield, MappingsAreOwnedOrCopiedAndCopiesAreDeep)
{
    PGMIO_SEC_BITFIELD sec(16, true);
    auto* mapping = new PGMIO_FLASH_MAPPING();
    mapping->set_option_data(0x10, nullptr, 8, "opt");
    // The image keeps this very object and owns it from here on, so it must come from new and the
    // caller must not delete it.
    sec.set_flash_mapping(mapping);
    EXPECT_EQ(sec.get_flash_mapping(), mapping);

    PGMIO_FLASH_MAPPING kept;
    kept.set_option_data(0x20, nullptr, 8, "kept");
    // Here the mapping is a local object, so the image has to clone it: owning it would mean
    // deleting stack memory. The clone takes the place of the mapping set before.
    sec.copy_flash_mapping(&kept);
    ASSERT_NE(sec.get_flash_mapping(), &kept);
    EXPECT_EQ(sec.get_flash_mapping()->get_option_start_address(), 0x20u);

    const PGMIO_SEC_BITFIELD copy(sec);
    ASSERT_NE(copy.get_flash_mapping(), nullptr);
    EXPECT_NE(copy.get_flash_mapping(), sec.get_flash_mapping());
    EXPECT_EQ(copy.get_flash_mapping()->get_option_start_address(), 0x20u);

    // The target starts with a smaller size and a mapping of its own, so the assignment has to
    // replace existing contents and not just fill empty ones. Its size goes from 1 byte to 2.
    PGMIO_SEC_BITFIELD assigned(8, false);
    assigned.set_flash_mapping(new PGMIO_FLASH_MAPPING());
    assigned = sec;
    EXPECT_EQ(assigned.get_byte_size(), 2u);
    EXPECT_NE(assigned.get_flash_mapping(), sec.get_flash_mapping());
    EXPECT_EQ(assigned.get_flash_mapping()->get_option_start_address(), 0x20u);

    // Null cannot be used to remove a mapping: both ways of setting one treat it as an internal
    // error.
    EXPECT_FATAL_INTERNAL_ERROR(sec.set_flash_mapping(nullptr), "option != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(sec.copy_flash_mapping(nullptr), "option != NULL", "PGMIO");
}

TEST(PgmioSecBitfield, JicSchemeTagAndFlashLoaderVersion)
{
    // The image is 256 bytes of FF, at offsets 0 to 0xFF. The version lookups below depend on both
    // the length and the fill.
    PGMIO_SEC_BITFIELD sec(0x100 * 8, true);
    // There is no default tag: reading it before one was set is an internal error.
    EXPECT_FATAL_INTERNAL_ERROR(sec.get_jic_scheme_tag_data(), "flash loader type is not set", "PGMIO");
    sec.set_jic_scheme_tag_data(0x0301);
    EXPECT_TRUE(sec.is_pfl());
    EXPECT_EQ(sec.get_jic_scheme_tag_data(), 0x0301u);
    // A new tag replaces the loader type instead of adding to it: 0x0301 made it PFL, and 0x0500
    // makes it SFL and no longer PFL.
    sec.set_jic_scheme_tag_data(0x0500);
    EXPECT_TRUE(sec.is_sfl());
    EXPECT_FALSE(sec.is_pfl());
    EXPECT_EQ(sec.get_jic_scheme_tag_data(), 0x0500u);
    sec.set_jic_scheme_tag_data(0x0207);
    EXPECT_FALSE(sec.is_sfl() || sec.is_pfl());

    // Having no mapping is an internal error, but a mapping without an option block gives version
    // 0.
    EXPECT_FATAL_INTERNAL_ERROR(sec.get_pfl_ip_version(), "flash_map != NULL", "PGMIO");
    sec.set_flash_mapping(new PGMIO_FLASH_MAPPING());
    EXPECT_EQ(sec.get_pfl_ip_version(), 0u);  // no option block
    sec.get_flash_mapping()->set_option_data(0x10, nullptr, 8, "opt");
    EXPECT_EQ(sec.get_pfl_ip_version(), 1u);  // erased byte
    // The version byte lies 0x80 after the start of the option block: 0x10 + 0x80 = 0x90. Until
    // now it held FF, which is read as version 1.
    sec.get_base_address()[0x90] = 3;
    EXPECT_EQ(sec.get_pfl_ip_version(), 3u);
    // 0xF0 + 0x80 is 0x170, beyond the last offset 0xFF, so the result is 0 and no byte is read.
    sec.get_flash_mapping()->set_option_start_address(0xF0);  // version byte past the data
    EXPECT_EQ(sec.get_pfl_ip_version(), 0u);
}

TEST(PgmioBitfield, SecondaryImagesInBothModes)
{
    PGMIO_BITFIELD image("quartz", 8);
    // Single-flash mode: the one secondary image, whatever the index.
    image.set_sec_bitfield(new PGMIO_SEC_BITFIELD(8, true));
    image.set_sec_device_name("solo");
    EXPECT_EQ(image.get_sec_device_name(5), "solo");
    // Setting another image replaces the first, so the size read is 16 bits and no longer 8.
    image.set_sec_bitfield(new PGMIO_SEC_BITFIELD(16, false));
    EXPECT_EQ(image.get_sec_bit_size(0), 16u);

    // A mapping goes to the current secondary image; without one the caller keeps it.
    PGMIO_BITFIELD bare("quartz", 8);
    PGMIO_FLASH_MAPPING kept;
    // The mapping is on the stack. If the image took it with no secondary image to hold it, its
    // memory would be freed wrongly when the image goes.
    bare.set_flash_mapping(&kept);
    EXPECT_EQ(bare.get_flash_mapping(), nullptr);

    // Multiple-flash mode: the list, the current element at the flash index.
    image.set_multiple_flash_true();
    // The current image now comes from the list, which is still empty, so the single image set
    // earlier is no longer returned.
    EXPECT_EQ(image.get_sec_bitfield(), nullptr);
    image.add_sec_bitfield_list(new PGMIO_SEC_BITFIELD(8, false));
    image.add_sec_bitfield_list(new PGMIO_SEC_BITFIELD(24, false));
    // Adding through this call also raises the flash count, so it need not be set by hand.
    EXPECT_EQ(image.get_n_flash(), 2u);
    // Index 1 is the second image, of 24 bits. The name, the mapping and the replacement below all
    // act on it.
    image.set_flash_index(1);
    image.set_sec_device_name("second");
    EXPECT_EQ(image.get_sec_device_name(1), "second");
    image.set_flash_mapping(new PGMIO_FLASH_MAPPING());
    EXPECT_EQ(image.get_flash_mapping(), image.get_last_flash_mapping_from_list());
    EXPECT_NE(image.get_flash_mapping_init(), image.get_flash_mapping());  // the single image's
    // In this mode the call replaces the list element at the flash index, so element 1 goes from
    // 24 to 40 bits and the list does not grow.
    image.set_sec_bitfield(new PGMIO_SEC_BITFIELD(40, false));
    EXPECT_EQ(image.get_sec_bit_size(1), 40u);

    PGMIO_SEC_BITFIELD* popped = image.pop_sec_bitfield_from_list();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->get_bit_size(), 40u);
    // Popping takes the last image off the list and hands it to the caller, who has to delete it.
    delete popped;
    // The count does not follow the pop: it stays 2 with one image listed. Code that walks the
    // flashes must therefore bound itself by the list as well, as the copy does.
    EXPECT_EQ(image.get_n_flash(), 2u);
    EXPECT_EQ(image.get_sec_bitfield(), nullptr);  // index 1 is past the list now
}

// ---------------------------------------------------------------------------
// Secondary images for a named flash
// ---------------------------------------------------------------------------

TEST(PgmioBitfield, InitSecBitfieldMapsTheFlashOrChangesNothing)
{
    // These doubles stand in for the constants and the catalogue that the lookup by flash name
    // uses, so they are set up before the calls and live to the end of the test.
    PGMIO_TEST_PCF_SOURCE pcf;
    SCRIPTED_CATALOGUE catalogue;
    const ZUR_UROICE* cfi = catalogue.add("ZPFC64", DEV_FAMILY_ENUM(34), DEV_DEVICE_ENUM(1));
    // The constants are tied to the device just added. The pointer is kept because the mappings
    // below must refer to this same object.
    PGMIO_PCF_FILE_INFO* cfi_pcf = pcf.give(cfi, pgmio_test_make_cfi_flash({{0x1234, "ZPFC64"}}));
    // Enough for 20 bits: two full bytes and 4 bits of the third. 03 fits in those 4 bits, so the
    // bytes compare equal whether or not the rest is cleared.
    const unsigned char data[3] = {0xA1, 0xB2, 0x03};

    PGMIO_BITFIELD image("quartz", 8);
    image.set_sec_bitfield(new PGMIO_SEC_BITFIELD(8, true));

    // Refused: nothing changes.
    EXPECT_FALSE(image.init_sec_bitfield(20, "ZPFC64", nullptr));
    // The parameter is not const but the array is, so the call may only read it; the image needs
    // its own copy. The refusals here cover null data, a size of 0, an unknown name and a legacy
    // flash.
    EXPECT_FALSE(image.init_sec_bitfield(0, "ZPFC64", const_cast<unsigned char*>(data)));
    EXPECT_FALSE(image.init_sec_bitfield(20, "NO_SUCH_FLASH", const_cast<unsigned char*>(data)));
    EXPECT_FALSE(image.init_sec_bitfield(20, "N25Q128", const_cast<unsigned char*>(data)));  // legacy, not catalogued
    // The 8-bit image set before the calls is still in place, so a refusal comes before the old
    // image is given up.
    EXPECT_EQ(image.get_sec_bit_size(0), 8u);

    struct ROW
    {
        const char* flash;
        const PGMIO_PCF_FILE_INFO* constants;
    };
    // A flash of the serial-flash database (not legacy) gets a mapping without constants; a
    // catalogue flash gets its first constant set.
    for (const ROW& row : {ROW{"mt25qu512", nullptr}, ROW{"ZPFC64", cfi_pcf}})
    {
        SCOPED_TRACE(row.flash);
        // The second flash is set up over the result of the first, so this also checks that an
        // earlier image and its mapping are replaced.
        ASSERT_TRUE(image.init_sec_bitfield(20, row.flash, const_cast<unsigned char*>(data)));
        EXPECT_EQ(image.get_sec_device_name(0), row.flash);
        EXPECT_EQ(bytes_of(image.get_sec_base_address(0), 3), (std::vector<unsigned char>{0xA1, 0xB2, 0x03}));
        const PGMIO_FLASH_MAPPING* mapping = image.get_flash_mapping();
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->get_pcf_file_info(), row.constants);
        // The block's size is the bit count as given, 20, not the 24 bits of its three bytes.
        EXPECT_EQ(mapping->get_block_bit_size(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, 0), 20u);
        EXPECT_EQ(mapping->get_block_name(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, 0), row.flash);
    }

    // The manual form fills the caller's image and leaves the image's own alone.
    PGMIO_SEC_BITFIELD target(24, false);
    EXPECT_TRUE(image.init_sec_bitfield_manual(20, "ZPFC64", const_cast<unsigned char*>(data), &target));
    EXPECT_EQ(target.get_device_name(), "ZPFC64");
    EXPECT_EQ(bytes_of(target.get_base_address(), 3), (std::vector<unsigned char>{0xA1, 0xB2, 0x03}));
    ASSERT_NE(target.get_flash_mapping(), nullptr);
    EXPECT_EQ(target.get_flash_mapping()->get_pcf_file_info(), cfi_pcf);
    // The target is a local object, so the image must not keep it as its own secondary image and
    // later delete it.
    EXPECT_NE(image.get_sec_bitfield(), &target);
    // An unknown flash is an internal error in the manual form, where the other form returns
    // false. Callers of this one have to be sure of the name first.
    EXPECT_FATAL_INTERNAL_ERROR(image.init_sec_bitfield_manual(20, "NO_SUCH_FLASH", const_cast<unsigned char*>(data),
                                                               &target),
                                "dev != NULL", "PGMIO");
}
