// Placement of blocks, page addresses, overlap check, map file, map text and HEX data of the
// base flash mapping.
#include "pgmio_flash_mapping.h"

#include "cfg.h"
#include "msg_test.h"
#include "pgmio_ccf.h"
#include "pgmio_hex_reader.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "test_file_replace_failure.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives the flash mapping class from small hand-made blocks and checks exact results: return
// codes, image bytes, message counts and file text. The helpers build blocks, devices and HEX
// records, and the tests pass them to a mapping, which copies block data into a caller's image
// buffer and updates the caller's highest address. Placement tests look at that image, map file
// and HEX output tests at files in a temporary folder, and map text tests at a string that is
// written, parsed and written again. Blocks kept in a test's own list are deleted by the test,
// while blocks given to add_block are not. Block sizes are in bits but addresses are in bytes, so
// expected values often carry a factor of 8.
typedef PGMIO_FLASH_MAPPING MAP;
// Means "no address" in three places here: a block without a reserved end, a highest address
// before anything is mapped, and the address argument of assign_page_addresses.
constexpr std::uint32_t FLASH_MAPPING_PLACE_NONE = 0xFFFFFFFFu;

// The bit count is rounded up to whole bytes, so 9 bits need a 2-byte buffer. That buffer is local
// and dies on return, so the helper relies on the constructor taking its own copy. The caller
// receives a raw pointer and must delete the block or pass it to a mapping.
PGMIO_LOGICAL_ADDR_DATA* block(const char* name, std::uint32_t start, std::uint32_t bits,
                               std::uint32_t reserved_end = FLASH_MAPPING_PLACE_NONE, unsigned char fill = 0xA5)
{
    std::vector<unsigned char> data((bits + 7) / 8, fill);
    return new PGMIO_LOGICAL_ADDR_DATA(start, reserved_end, data.data(), bits, bits, name, 0, 0, false, false,
                                       false);
}

// A device of `bits` bits.
std::unique_ptr<PGMIO_PCF_FILE_INFO> device(std::uint32_t bits)
{
    std::unique_ptr<PGMIO_PCF_FILE_INFO> info = pgmio_test_make_asc_device();
    // The count is handed over as two 16-bit halves, high half first: 0x1000000 bits becomes 0x100
    // and 0, and 32768 bits becomes 0 and 0x8000.
    pgmio_test_set_bit_count(*info, std::uint16_t(bits >> 16), std::uint16_t(bits & 0xFFFF));
    return info;
}

// Exposes the HEX record join.
class TEST_MAP : public PGMIO_FLASH_MAPPING
{
public:
    using PGMIO_FLASH_MAPPING::PGMIO_FLASH_MAPPING;
    using PGMIO_FLASH_MAPPING::build_hex_block;
};

// Addresses are offsets from the base and the end is inclusive: first 0x20 with 16 bytes ends at
// 0x2F. The count must be at least 1, because 0 bytes at offset 0 would wrap the end to
// 0xFFFFFFFF.
PGMIO_HEX_RECORD record(std::uint32_t base, std::uint32_t first, unsigned n, unsigned char fill)
{
    PGMIO_HEX_RECORD r;
    r.m_base_address = base;
    r.m_start = first;
    r.m_end = first + n - 1;
    r.m_data.assign(n, fill);
    return r;
}
}  // namespace

TEST(PgmioFlashPlacement, BlocksFitOrAreSkipped)
{
    // 32768 bits are 4096 bytes, so the last valid address is 0xFFF and the image buffer matches
    // the device exactly.
    const auto info = device(32768);
    MAP mapping(info.get());
    std::vector<unsigned char> image(4096, 0xFF);
    std::uint32_t highest = FLASH_MAPPING_PLACE_NONE;
    std::vector<std::uint32_t> address_info;
    // These blocks go straight to map_blocks and not through add_block, so the test keeps
    // ownership and deletes them at the end.
    MAP::BLOCK_LIST list{block("whole", 0, 4096 * 8)};
    EXPECT_EQ(mapping.map_blocks(list, highest, image.data(), false, 1, &address_info), 0);
    EXPECT_EQ(highest, 0xFFFu);
    EXPECT_EQ(list[0]->get_end_address(), 0xFFFu);
    EXPECT_EQ(image[0xFFF], 0xA5);

    // A block one byte too far is skipped; the next block is still copied.
    std::fill(image.begin(), image.end(), 0xFF);
    // The first block would end at 1 + 4096 - 1 = 0x1000, one past the last address 0xFFF. The
    // second is 16 bits, so it covers 0x10 and 0x11.
    MAP::BLOCK_LIST two{block("late", 1, 4096 * 8), block("small", 0x10, 16, FLASH_MAPPING_PLACE_NONE, 0x3C)};
    highest = FLASH_MAPPING_PLACE_NONE;
    // The result 1 reports the skipped block although the other one was placed, so a nonzero
    // result does not mean the image was left untouched.
    EXPECT_EQ(mapping.map_blocks(two, highest, image.data(), false, 1, nullptr), 1);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[0x10], 0x3C);
    // The skipped block does not raise the highest address; it comes from the small block alone.
    EXPECT_EQ(highest, 0x11u);
    // Three cascaded flashes count three times the device.
    highest = FLASH_MAPPING_PLACE_NONE;
    // The buffer must grow with the flash count, here 3 * 4096 bytes. The temporary vector lives
    // until the end of the full expression, which covers the call.
    EXPECT_EQ(mapping.map_blocks(list, highest, std::vector<unsigned char>(3 * 4096).data(), false, 3, nullptr), 0);
    // Three was accepted just above and four trips the internal check, which pins the upper limit
    // of the cascade count.
    EXPECT_FATAL_INTERNAL_ERROR(mapping.map_blocks(list, highest, image.data(), false, 4, nullptr),
                                "duplicate_flash_count > 0 && duplicate_flash_count <= "
                                "PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT",
                                "PGMIO");
    for (auto* b : list)
        delete b;
    for (auto* b : two)
        delete b;
}

TEST(PgmioFlashPlacement, PagesAutomaticGivenAndRepeated)
{
    // 0x1000000 bits are 0x200000 bytes, so the last address is 0x1FFFFF, the end used for the
    // repeated block below.
    const auto info = device(0x1000000);
    MAP mapping(info.get());
    // The start 77 is a placeholder that automatic assignment must replace. The sizes 9 and 16
    // bits each take two bytes, 9 being rounded up, so the pages start at 0, 2 and 4.
    for (std::uint32_t bits : {9u, 16u, 8u})
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, block("p", 77, bits));
    PGMIO_CCF setup(FIO_PATH("/tmp/out/design.pof"), "", nullptr, 1, 3);
    EXPECT_EQ(mapping.assign_page_addresses(&setup, FLASH_MAPPING_PLACE_NONE), 0);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(mapping.get_block_start_address(MAP::PGMIO_MAIN_BLOCK, i), 2 * i);

    // A given range smaller than its page stops the pass.
    setup.set_addr_scheme(1, PGMIO_PAGE_ADDRESS_MODE(1));
    setup.set_start_address(0x100, 1);
    // The end is inclusive, so 0x100 to 0x100 is a single byte, while page 1 holds 16 bits and
    // needs two.
    setup.set_end_address(0x100, 1);
    EXPECT_EQ(mapping.assign_page_addresses(&setup, FLASH_MAPPING_PLACE_NONE), 1);

    PGMIO_LOGICAL_ADDR_DATA* cmf = block("boot", 0x100000, 0x1000 * 8);
    mapping.set_cmf_data_ptr(cmf);
    std::vector<unsigned char> image(0x200000, 0xFF);
    std::uint32_t highest = FLASH_MAPPING_PLACE_NONE;
    std::vector<std::uint32_t> info_pairs;
    // Four copies 0x40000 apart from 0x100000 fill the range up to 0x100000 + 4 * 0x40000 - 1 =
    // 0x1FFFFF.
    EXPECT_EQ(mapping.map_repeated_block(4, 0x40000, 0x1FFFFF, &setup, highest, image.data(), false, &info_pairs), 0);
    // Looks at the last byte of each 0x1000-byte copy, so a copy that was cut short would show.
    for (std::uint32_t at : {0x100000u, 0x140000u, 0x180000u, 0x1C0000u})
        EXPECT_EQ(image[at + 0xFFF], 0xA5) << std::hex << at;
    // First byte after the second copy, which ends at 0x140FFF: the space between copies keeps its
    // erased value.
    EXPECT_EQ(image[0x141000], 0xFF);
    // The four copies are reported as one start and end pair that spans the whole range, and the
    // block's own end address moves to 0x1FFFFF as well.
    EXPECT_EQ(info_pairs, (std::vector<std::uint32_t>{0x100000, 0x1FFFFF}));
    EXPECT_EQ(cmf->get_start_address(), 0x100000u);
    EXPECT_EQ(cmf->get_end_address(), 0x1FFFFFu);
    EXPECT_EQ(cmf->get_page_start_address(), 0x100000u);
    // The mapping outlives the block in this scope, so its pointer is cleared before the delete;
    // otherwise it would be left dangling.
    mapping.set_cmf_data_ptr(nullptr);
    delete cmf;
}

TEST(PgmioFlashPlacement, OverlapPromptNamesTheLaterBlockFirst)
{
    struct ROW
    {
        const char* name;
        // Both ends are inclusive. The touching row depends on this: A ends at 0xFF and B starts
        // at 0x100, which is no overlap.
        std::uint32_t a_start, a_end, b_start, b_end;
        // Puts B in the HEX list instead of the main list, so the check has to compare blocks
        // across lists.
        bool hex;
        const char* prompt;  // empty: no overlap
    };
    const ROW rows[] = {
        {"pages", 0x0, 0x1FFFF, 0x10000, 0x2FFFF, false,
         "The requested address range for page B (0x00010000 - 0x0002FFFF) overlaps with the address range for page A "
         "(0x00000000 - 0x0001FFFF)"},
        {"hex inside page", 0x0, 0xFFFF, 0x100, 0x1FF, true,
         "The requested address range for page B (0x00000100 - 0x000001FF) overlaps with the address range for page A "
         "(0x00000000 - 0x0000FFFF)"},
        {"touching", 0x0, 0xFF, 0x100, 0x1FF, false, ""},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto info = device(32768);
        MAP mapping(info.get());
        // B is added before A, and in the overlapping rows it has the higher start address.
        // "Later" in the test name therefore refers to the address, not to the order of adding.
        PGMIO_LOGICAL_ADDR_DATA* b = block("B", 0, 8);
        // Replaces the range that follows from the one byte of data, so a large range can be
        // tested without a large buffer.
        b->set_address_range(row.b_start, row.b_end);
        mapping.add_block(row.hex ? MAP::PGMIO_HEX_BLOCK : MAP::PGMIO_MAIN_BLOCK, b);
        PGMIO_LOGICAL_ADDR_DATA* a = block("A", 0, 8);
        a->set_address_range(row.a_start, row.a_end);
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, a);
        MSG_TEST_CAPTURE capture;
        // An overlap gives the code 7 and exactly one message; without overlap the result is 0 and
        // nothing is reported.
        EXPECT_EQ(mapping.check_data_overlap(false), *row.prompt != 0 ? 7 : 0);
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), *row.prompt != 0 ? 1u : 0u);
        if (!messages.empty())
        {
            EXPECT_EQ(messages[0].text, row.prompt);
        }
    }
}

TEST(PgmioFlashMapFile, RowsAndNotesByteExact)
{
    TEST_FOLDER folder;
    cfg_set_value("PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES", "16");
    // The expected notes list the post-chain value 16 but have no line for this setting, so -1
    // must count as unchanged from the default.
    cfg_set_value("PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES", "-1");
    const auto info = device(0x200000);
    {
        // No close_map_file call is made in this test. The scope ends before the file is read
        // because destroying the mapping is what completes the file and puts it in place.
        MAP mapping(info.get());
        PGMIO_CCF setup(FIO_PATH(folder.file("out.pof")), "", nullptr, 1, 1);
        setup.set_mem_map_file(true);
        {
            MSG_TEST_CAPTURE capture;
            ASSERT_TRUE(mapping.open_map_file(&setup, false));
            ASSERT_EQ(capture.messages().size(), 1u);
        }
        // The data is 0x100 bytes but the reserved range runs to 0xFFFF. The expected row shows
        // the reserved end first and the last data address, 0xFF, in parentheses.
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, block("Page_0", 0, 0x100 * 8, 0xFFFF));
        PGMIO_LOGICAL_ADDR_DATA* updated = block("user", 0x20000, 16);
        updated->set_updated(true);
        mapping.add_block(MAP::PGMIO_HEX_BLOCK, updated);
        std::vector<unsigned char> image(0x40000, 0xFF);
        std::uint32_t highest = FLASH_MAPPING_PLACE_NONE;
        EXPECT_EQ(mapping.map_blocks(mapping.get_block_list(MAP::PGMIO_MAIN_BLOCK), highest, image.data(), true, 1,
                                     nullptr),
                  0);
        // The reserved end counts for the highest address, not the last data byte at 0xFF.
        EXPECT_EQ(highest, 0xFFFFu);
        EXPECT_EQ(mapping.map_blocks(mapping.get_block_list(MAP::PGMIO_HEX_BLOCK), highest, image.data(), true, 1,
                                     nullptr),
                  0);
        // Must come before the mapping is destroyed, since the checksum is written with the notes
        // at the end of the file.
        mapping.set_data_checksum(0x12AB);
    }
    EXPECT_EQ(test_read_file<std::string>(folder.file("out.map")),
              "BLOCK\t\tSTART ADDRESS\t\tEND ADDRESS\n\n"
              "Page_0\t\t0x00000000\t\t0x0000FFFF (0x000000FF)\n"
              "user\t\t0x00020000\t\t0x00020001\t(updated)\n"
              "\n\n\nNotes:\n\n- Data checksum for this conversion is 0x000012AB"
              "\n\n- All the addresses in this file are byte addresses"
              "\n\n- The following changes from default values for Advanced Options settings are in effect:"
              "\n\tPost-chain bitstream pad bytes: 16");
}

TEST(PgmioFlashMapFile, UnwritableMapFileIsReported)
{
    TEST_FOLDER folder;
    MAP mapping;
    // The folder "missing" is not created, so the map file beside the output cannot be opened.
    PGMIO_CCF setup(FIO_PATH(folder.file("missing/out.pof")), "", nullptr, 1, 1);
    setup.set_mem_map_file(true);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(mapping.open_map_file(&setup, false));
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].text.find(folder.file("missing/out.map")), std::string::npos);
    setup.set_mem_map_file(false);
    // With the map file turned off there is nothing to open, and that counts as success even
    // though the path is still unusable.
    EXPECT_TRUE(mapping.open_map_file(&setup, false));
}

TEST(PgmioFlashMapFile, LandsWholeWhenClosedAndAFailedCloseKeepsTheOldFile)
{
    const std::string OLD = "the map of an earlier conversion\n";
    // The empty string is the run without a failure; the other two name the step that is made to
    // fail.
    for (const char* step : {"", "sync", "rename"})
    {
        SCOPED_TRACE(*step != 0 ? std::string("failing at the ") + step : std::string("no failure"));
        TEST_FOLDER folder;
        const std::string map = folder.file("out.map");
        ASSERT_TRUE(test_write_file(map, OLD));
        MAP mapping;
        PGMIO_CCF setup(FIO_PATH(folder.file("out.pof")), "", nullptr, 1, 1);
        setup.set_mem_map_file(true);
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(mapping.open_map_file(&setup, false));
        EXPECT_TRUE(mapping.append_map_file_text("Page_0\t\t0x00000000\t\t0x0000FFFF\n"));
        // Written so far to a temporary beside it: the old map is still there.
        EXPECT_EQ(test_read_file<std::string>(map), OLD);
        bool closed = false;
        {
            // The scope limits the forced failure to the close, so the file reads that follow work
            // normally.
            const TEST_FILE_REPLACE_FAILURE failure(step);
            closed = mapping.close_map_file();
        }
        EXPECT_EQ(closed, *step == 0);
        const std::string text = test_read_file<std::string>(map);
        if (closed)
        {
            // Searching backwards from position 0 can match only at the start, so this is a
            // "begins with" check.
            EXPECT_EQ(text.rfind("BLOCK\t\tSTART ADDRESS\t\tEND ADDRESS\n\nPage_0\t", 0), 0u) << text;
            EXPECT_NE(text.find("\n\n\nNotes:"), std::string::npos) << text;
        }
        else
        {
            EXPECT_EQ(text, OLD);
            ASSERT_EQ(capture.messages().size(), 2u);  // the map file's information, then the error
            EXPECT_NE(capture.messages()[1].text.find(map), std::string::npos) << capture.messages()[1].text;
        }
        // Holds after success and failure alike: the temporary file must not be left behind.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.map"});
        // Closed: nothing is open any more, and further text goes nowhere.
        EXPECT_TRUE(mapping.close_map_file());
        EXPECT_FALSE(mapping.append_map_file_text("more"));
    }
}

TEST(PgmioFlashMapText, WrittenAndReadBack)
{
    MAP mapping;
    mapping.add_block(MAP::PGMIO_BOTTOM_BOOT, block("bottom_boot", 0, 4096));
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, block("Page_0", 0x200, 8192));
    mapping.add_block(MAP::PGMIO_TOP_BOOT, block("top", 0x7000, 64));
    // Shows that the text is appended to what is already there, and that the returned length is
    // that of the whole string, prefix included.
    std::string text = "prefix:";
    const std::size_t length = mapping.create_flash_map_text(&text, 0);
    EXPECT_EQ(length, text.size());
    // An entry is a type letter joined to the name, the start as a byte address and the size in
    // bits, both as 8 hex digits, then a semicolon. For example 8192 bits are written as 00002000.
    EXPECT_EQ(text, "prefix:bbottom_boot 00000000 00001000;mPage_0 00000200 00002000;ttop 00007000 00000040;");

    MAP back;
    // The first 7 characters are the prefix. Text after the last semicolon is ignored, but a text
    // with no semicolon at all is refused, as the malformed rows show.
    ASSERT_TRUE(back.parse_flash_map_text(text.substr(7) + "trailing", "", true));
    ASSERT_EQ(back.get_n_pages(MAP::PGMIO_ALL_BLOCKS), 3u);
    std::string again;
    back.create_flash_map_text(&again, 0);
    EXPECT_EQ(again, text.substr(7));
    EXPECT_TRUE(back.is_block_locked(MAP::PGMIO_MAIN_BLOCK, 0));

    MAP serial;
    ASSERT_TRUE(serial.parse_flash_map_text("zpds64 00000000 00000010;nNRB 01000000 00100000;", "", false));
    // The leading z stays part of the name here, unlike the b, m and t letters, which are removed,
    // and the entry is stored as a main block.
    EXPECT_EQ(serial.get_block_name(MAP::PGMIO_MAIN_BLOCK, 0), "zpds64");
}

TEST(PgmioFlashMapText, ParallelFlashNamesAndNandEntry)
{
    struct ROW
    {
        const char* name;
        bool nand;
        const char* written;
    };
    // The size suffix MB or GB is written as Mb or Gb, and CFI becomes NAND only when a NAND
    // reserved block is in use. A name that already fits is kept.
    const ROW rows[] = {{"CFI_512MB", true, "NAND_512Mb"},
                        {"CFI_512MB", false, "CFI_512Mb"},
                        {"CFI_1Gb", false, "CFI_1Gb"},
                        {"NAND_2GB", false, "NAND_2Gb"}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name + std::string(row.nand ? " nand" : ""));
        MAP mapping;
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, block(row.name, 0x20000, 32));
        // Creates the option data, so it has to come before the get_option_data calls below. The
        // 1024 bits appear as 00000400 in the text.
        mapping.set_option_data(0x8000, nullptr, 1024, "OPTION");
        if (row.nand)
        {
            mapping.get_option_data()->set_nand_reserved_block_in_use(true);
            mapping.get_option_data()->set_nand_reserved_block_address(0x1000000);
            mapping.get_option_data()->set_nand_reserved_block_size(0x100000);
            mapping.set_option_data_name("NRB");
        }
        std::string text;
        mapping.create_flash_map_text(&text, 34);
        std::string expected = std::string("m") + row.written + " 00020000 00000020;oOPTION 00008000 00000400;";
        if (row.nand)
            expected += "nNRB 01000000 00100000;";
        EXPECT_EQ(text, expected);
    }

    MAP back;
    // A single n entry is enough to create option data: it carries the reserved block's address
    // and size but no bytes, which is why get_data is null.
    ASSERT_TRUE(back.parse_flash_map_text("nNRB 01000000 00100000;", "", false));
    const PGMIO_LOGICAL_ADDR_DATA* option = back.get_option_data();
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->is_locked());
    EXPECT_EQ(option->get_data(), nullptr);
    EXPECT_EQ(option->get_nand_reserved_block_address(), 0x1000000u);
    EXPECT_EQ(option->get_nand_reserved_block_size(), 0x100000u);
    EXPECT_EQ(option->get_source_name(), "NRB");
}

TEST(PgmioFlashMapText, OnChipFlashUserSector)
{
    MAP mapping;
    for (const char* name : {"CFM0", "CFM1", "UFM"})
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, block(name, name[0] == 'U' ? 0x8000 : 0, 8));
    // Index 2 is the UFM block. It stays in the main list, yet this type makes it come out with
    // the letter t instead of m.
    mapping.get_block(MAP::PGMIO_MAIN_BLOCK, 2)->set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE(8));
    std::string text;
    mapping.create_flash_map_text(&text, 61);
    // The leading ICB entry matches no block added here; the writer supplies it itself.
    EXPECT_EQ(text, "bICB 00000000 00040000;mCFM0 00000000 00000008;mCFM1 00000000 00000008;tUFM 00008000 00000008;");
}

TEST(PgmioFlashMapText, MalformedTextsAreRefused)
{
    // Two rows test arithmetic limits. FFFFFFF0 plus 0x1000 bits, or 0x200 bytes, passes the end
    // of a 32-bit address space. Two sizes of FFFFFFF8 bits each fit in 32 bits, but their sum,
    // 0x1FFFFFFF0, does not.
    const struct
    {
        const char* text;
        const char* why;
    } rows[] = {
        {"mPage_0 00000000 00000010", "no ';'"},
        {"mPage_0 00000010;", "short entry"},
        {";", "empty entry"},
        {"xPage 00000000 00000010;", "unknown letter"},
        {"mA 00000000 00000010;mB zz 00000010;", "not a number"},
        {"mBig FFFFFFF0 00001000;", "past 2^32 bytes"},
        {"mA 00000000 FFFFFFF8;mB 00000000 FFFFFFF8;", "more bits than 2^32"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.why);
        MAP mapping;
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(mapping.parse_flash_map_text(row.text, "", false));
        // Refusal is silent, so a caller learns of a malformed text only from the return value.
        EXPECT_TRUE(capture.messages().empty());
    }
    MAP filled;
    ASSERT_TRUE(filled.parse_flash_map_text("mA 00000000 00000010;", "", false));
    // Parsing needs an empty mapping; a second text is refused even though it is well formed.
    EXPECT_FALSE(filled.parse_flash_map_text("mB 00000000 00000010;", "", false));

    // The device bounds the buffers of a mapping bound to it.
    const auto info = device(0x100);
    MAP bound(info.get());
    // The device has 0x100 bits and the entry asks for 0x200, so it is refused although the text
    // itself is valid.
    EXPECT_FALSE(bound.parse_flash_map_text("mA 00000000 00000200;", "", false));
}

TEST(PgmioFlashHexBlock, RelativeTopAndAbsolutePlacement)
{
    TEST_MAP mapping;
    // Relative from the bottom: records 16 bytes at 0 and 0x20, gap filled with 0xFF.
    {
        // The records are given in descending order on purpose; the joined data must still follow
        // the addresses.
        std::vector<PGMIO_HEX_RECORD> records{record(0, 0x20, 16, 0x22), record(0, 0, 16, 0x11)};
        MAP::BLOCK_LIST list;
        ASSERT_EQ(mapping.build_hex_block(&records, 0x8000, 0xFFFFF, list, true, false), 0);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->get_name(), "user");
        EXPECT_EQ(list[0]->get_page_start_address(), 0x8000u);
        // The size runs from the lowest to the highest record byte, 0x20 + 16 = 48 bytes, and so
        // includes the 16-byte gap.
        ASSERT_EQ(list[0]->get_size(), 48u * 8);
        EXPECT_EQ(list[0]->get_data()[0], 0x11);
        EXPECT_EQ(list[0]->get_data()[16], 0xFF);
        EXPECT_EQ(list[0]->get_data()[31], 0xFF);
        EXPECT_EQ(list[0]->get_data()[32], 0x22);
        delete list[0];
    }
    // From the top of a 64 KB device, and an odd address still maps after the warning.
    for (std::uint32_t last : {0xFFFFu, 0xFFFEu})
    {
        std::vector<PGMIO_HEX_RECORD> records{record(0, 0, 16, 0x11), record(0, 0x20, 16, 0x22)};
        MAP::BLOCK_LIST list;
        MSG_TEST_CAPTURE capture;
        ASSERT_EQ(mapping.build_hex_block(&records, 0, last, list, false, false), 0);
        // The 48 bytes must end at the last address: 0xFFFF - 47 = 0xFFD0. With 0xFFFE the start
        // is 0xFFCF, which is odd and causes the one warning.
        EXPECT_EQ(list[0]->get_page_start_address(), last - 47);
        EXPECT_EQ(capture.messages().size(), last == 0xFFFFu ? 0u : 1u);
        delete list[0];
    }
    // Absolute: the records keep their own addresses; data below the start is refused.
    {
        std::vector<PGMIO_HEX_RECORD> records{record(0x10000, 0x10, 4, 0x33), record(0x10000, 0, 4, 0x44)};
        MAP::BLOCK_LIST list;
        // In absolute mode 0x8000 serves only as a lower bound. The block starts at 0x10000 + 0
        // and runs to the end of the record at offset 0x10, which makes 0x14 bytes.
        ASSERT_EQ(mapping.build_hex_block(&records, 0x8000, 0xFFFFF, list, true, true), 0);
        EXPECT_EQ(list[0]->get_page_start_address(), 0x10000u);
        EXPECT_EQ(list[0]->get_size(), 0x14u * 8);
        EXPECT_EQ(list[0]->get_data()[0x10], 0x33);
        delete list[0];
        // Drops the deleted pointer, so the later check for an empty list speaks for the refused
        // call alone.
        list.clear();
        std::vector<PGMIO_HEX_RECORD> low{record(0, 0x100, 4, 0x55)};
        MSG_TEST_CAPTURE capture;
        // Data at 0x100 lies below 0x8000 and gives 7 with a message, while data too large for the
        // range gives 1 further down.
        EXPECT_EQ(mapping.build_hex_block(&low, 0x8000, 0xFFFFF, list, true, true), 7);
        EXPECT_EQ(capture.messages().size(), 1u);
        EXPECT_TRUE(list.empty());
    }
    // Too large for the device.
    std::vector<PGMIO_HEX_RECORD> big{record(0, 0, 64, 0x66)};
    MAP::BLOCK_LIST list;
    // The range 0 to 0x1F holds 32 bytes and the record has 64. No block is added to the list on
    // failure.
    EXPECT_EQ(mapping.build_hex_block(&big, 0, 0x1F, list, true, false), 1);
    EXPECT_TRUE(list.empty());
}

TEST(PgmioFlashHexOutput, RecordsSplitAtSegmentsAndRecordBoundaries)
{
    std::vector<unsigned char> data(300, 0xFF);
    std::string text;
    // 0x1FF90 is 0x70 bytes below the 64 KB boundary at 0x20000. The 300 bytes therefore split
    // into 112, then 128 and 60, with an address record before each segment.
    MAP::append_hex_block_text(text, data.data(), 0x0001FF90, 300);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();)
    {
        // The loop relies on each line ending in a newline. Without one, npos + 1 would wrap to 0
        // and the scan would start over.
        const std::size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    ASSERT_EQ(lines.size(), 5u);
    // The checksum makes the byte sum zero modulo 256: 02 + 04 + 01 = 07, and its complement is
    // F9.
    EXPECT_EQ(lines[0], ":020000040001F9");
    EXPECT_EQ(lines[1].substr(0, 9), ":70FF9000");
    EXPECT_EQ(lines[2], ":020000040002F8");
    EXPECT_EQ(lines[3].substr(0, 9), ":80000000");
    EXPECT_EQ(lines[3].substr(9 + 256), "00");  // 128 bytes of 0xFF at 0x0000
    EXPECT_EQ(lines[4].substr(0, 9), ":3C008000");
    // A colon and 8 header digits, 60 bytes at two digits each, and a two-digit checksum.
    EXPECT_EQ(lines[4].size(), 9u + 120 + 2);

    std::string top;
    MAP::append_hex_block_text(top, data.data(), 0xFF80, 128);
    // The data ends exactly at 0xFFFF, so no further address record may follow. The bytes sum to
    // 0x7F in the low byte, which gives the checksum 81.
    EXPECT_EQ(top.substr(top.size() - 3), "81\n");
}

TEST(PgmioFlashHexOutput, ImageFilesReadBackAndFailuresAreReported)
{
    TEST_FOLDER folder;
    std::vector<unsigned char> image(0x20000);
    // The product alone repeats every 256 bytes. The shifted term changes every 512 bytes, so
    // swapped or misplaced chunks and segments would not compare equal.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    const std::string path = folder.file("image.hex");
    ASSERT_TRUE(MAP::write_cfi_hex_file(image.data(), std::uint32_t(image.size()), path));
    const std::string text = test_read_file<std::string>(path);
    // The address record is written even for segment 0, where the upper address is zero.
    EXPECT_EQ(text.substr(0, 16), ":020000040000FA\n");
    EXPECT_EQ(text.substr(text.size() - 12), ":00000001FF\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.hex"});

    // An outside reader gives back the image bytes (checksums checked).
    if (outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the HEX is not read by an outside reader"))
    {
        const std::string bin = folder.file("image.bin");
        const std::string command =
            outside_tool_path(OUTSIDE_TOOL::SREC_CAT) + " '" + path + "' -i -o '" + bin + "' -binary";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The image starts at address 0, so the binary has no leading gap and can be compared byte
        // for byte.
        EXPECT_EQ(test_read_file<std::vector<unsigned char>>(bin), image);
    }

    MSG_TEST_CAPTURE capture;
    // The size is a full 64 KB, so it passes the size check that fails below, and the absent
    // folder is what makes the call fail.
    EXPECT_FALSE(MAP::write_cfi_hex_file(image.data(), 0x10000, folder.file("none/x.hex")));
    EXPECT_FALSE(MAP::write_hex_block(image.data(), 0, 16, false, true, folder.file("absent.hex")));
    EXPECT_EQ(capture.messages().size(), 2u);
    // Sizes must be whole 64 KB segments; 0x100 is an internal error, not a reported failure.
    EXPECT_FATAL_INTERNAL_ERROR(MAP::write_cfi_hex_file(image.data(), 0x100, path),
                                "size % max_byte_per_linear_address == 0", "PGMIO");
}

TEST(PgmioFlashHexOutput, AutomaticFileOrdersRangesAndRefusesBadRows)
{
    TEST_FOLDER folder;
    cfg_set_on("PGM_AUTO_GENERATE_CFI_HEX_FILE");
    const auto info = device(0x1000000);
    std::vector<unsigned char> image(0x200000, 0xFF);
    // These two bytes sit where the blocks will land. The file must show A5 there, which proves it
    // takes the image as it is after mapping.
    image[0x100000] = 0x12;
    image[0x20000] = 0x34;
    PGMIO_CCF setup(FIO_PATH(folder.file("design.pof")), "", nullptr, 1, 1);
    const std::string out = folder.file("design_auto_cfi_hex.hex");
    {
        MAP mapping(info.get());
        MAP::BLOCK_LIST list{block("high", 0x100000, 16), block("low", 0x20000, 16)};
        std::uint32_t highest = FLASH_MAPPING_PLACE_NONE;
        ASSERT_EQ(mapping.map_blocks(list, highest, image.data(), false, 1, nullptr), 0);
        // The rows are collected during map_blocks in list order, high before low; the sorting by
        // address shows only in the written file.
        EXPECT_EQ(mapping.get_auto_hex_text(),
                  "high\t\t0x00100000\t\t0x00100001\nlow\t\t0x00020000\t\t0x00020001\n");
        ASSERT_TRUE(mapping.write_auto_cfi_hex_file(&setup, image.data(), image.size()));
        EXPECT_EQ(test_read_file<std::string>(out), ":020000040002F8\n:02000000A5A5B4\n"
                                                    ":020000040010EA\n:02000000A5A5B4\n:00000001FF\n");
        // Writing uses up the collected rows, so they cannot appear again in a later file.
        EXPECT_TRUE(mapping.get_auto_hex_text().empty());
        for (auto* b : list)
            delete b;
    }
    // Removes the first file, so the empty folder check below proves that the second mapping wrote
    // nothing.
    std::remove(out.c_str());
    {
        MAP mapping(info.get());
        // The second block is one byte, so its start and end are both 0x100. That row keeps the
        // whole file from being written, including the good block, yet the call still returns
        // true.
        MAP::BLOCK_LIST list{block("good", 0x0, 16), block("single", 0x100, 8)};
        std::uint32_t highest = FLASH_MAPPING_PLACE_NONE;
        ASSERT_EQ(mapping.map_blocks(list, highest, image.data(), false, 1, nullptr), 0);
        EXPECT_TRUE(mapping.write_auto_cfi_hex_file(&setup, image.data(), image.size()));
        EXPECT_EQ(folder.names(), std::vector<std::string>{});
        for (auto* b : list)
            delete b;
    }
}
