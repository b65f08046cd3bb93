// Programming constants: record limits, the set's lookups, its deep copy, and the writers'
// shared state.
#include "pgmio_pcf_info_export.h"

#include "pgmio_jtag_info.h"
#include "pgmio_pcf_data.h"
#include "pgmio_pcf_fixtures.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace
{
// Every expected stop in these tests names this path together with "PGMIO", so a check that moves
// to another source file needs its expectation changed as well.
const char* const INFO_SOURCE = "pgm/pgmio/constants/pgmio_pcf_info.cpp";

// One contract case: the statement either passes or stops with `fatal`.
struct LIMIT_CASE
{
    // Shown through SCOPED_TRACE, because the expectations in the shared loop would otherwise not
    // tell which row failed.
    const char* name;
    // A std::function lets one table hold lambdas with and without captures. Captures by reference
    // are fine because the table runs before the captured objects go out of scope.
    std::function<void()> run;
    const char* fatal;  // null: accepted
};

// Runs the cases in table order against whatever objects they captured, so an accepted case can
// change what a later case or check sees. Only EXPECT macros are used, so one failing row does not
// hide the rows after it.
void run_limit_cases(const std::vector<LIMIT_CASE>& cases)
{
    for (const LIMIT_CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A null text means that the statement must finish without throwing; otherwise it must
        // stop with exactly that condition as its message.
        if (c.fatal == nullptr)
            EXPECT_NO_THROW(c.run());
        else
            EXPECT_FATAL_INTERNAL_ERROR_IN(c.run(), c.fatal, "PGMIO", INFO_SOURCE);
    }
}

// Returns an array made with new[] that belongs to the caller. The callers below put it in a
// unique_ptr at once, since the constructor under test is expected to stop.
std::uint32_t* words(std::initializer_list<std::uint32_t> values)
{
    auto* p = new std::uint32_t[values.size()];
    std::copy(values.begin(), values.end(), p);
    return p;
}
}  // namespace

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

TEST(PgmioPcfRecords, ConstructorsAndSettersKeepTheirLimits)
{
    // Left as default constructed on purpose: the frame count and the CRAM size are still 0, so
    // their getters must stop, while the lane tables already have a width of 8.
    PGMIO_F2P_CONSTANTS f2p;
    // The vector is a temporary that is gone after this statement, so the record has to copy the
    // two rows during construction. Its count of 2 is what later makes slot 1 the last valid one.
    PGMIO_ARM_REDUNDANCY redundancy(PGMIO_W4_CRAM_MAP{}, 2, std::vector<std::uint16_t>{5, 6}.data());
    // Holds five rows so that the refused count of 5 still points at readable memory and the limit
    // of 4 is the only thing wrong.
    const std::uint16_t rows[5] = {1, 2, 3, 4, 5};
    // Limits come in pairs, the last accepted value and the first refused one: 14 and 15
    // characters, lanes 7 and 8 of a width of 8, 4 and 5 spare rows, slots 1 and 2 of a count of
    // 2. The flash table rows supply one more argument each time, which pins the order of its
    // checks: count, identifiers, sizes, addresses.
    run_limit_cases({
        {"name of 14 characters", [] { PGMIO_F2P_CONSTANTS f(1, 2, 3, "ABCDEFGHIJKLMN", 4, 5, 8); }, nullptr},
        {"name of 15 characters", [] { PGMIO_F2P_CONSTANTS f(1, 2, 3, "ABCDEFGHIJKLMNO", 4, 5, 8); },
         "gen_strlen(cfg) < 15"},
        {"lane 7 of 8", [&] { f2p.set_parallel_padding_data(7, 1); }, nullptr},
        {"lane 8 of 8", [&] { f2p.set_parallel_padding_data(8, 1); }, "index < m_cb_data_width"},
        {"cff lane 8 of 8", [&] { f2p.set_dorlin_cff_data(8, 1); }, "index < m_cb_data_width"},
        {"no frames", [&] { f2p.get_n_frames(); }, "m_n_frames != 0"},
        {"no CRAM size", [&] { f2p.get_cram_size(); }, "m_cram_size != 0"},
        {"4 spare rows", [&] { PGMIO_ARM_REDUNDANCY r(PGMIO_W4_CRAM_MAP{}, 4, rows); }, nullptr},
        {"5 spare rows", [&] { PGMIO_ARM_REDUNDANCY r(PGMIO_W4_CRAM_MAP{}, 5, rows); }, "n_spare_rows <= 4"},
        {"count of 5", [&] { redundancy.set_n_spare_rows(5); }, "n_spare_rows <= 4"},
        {"slot 1 of 2", [&] { redundancy.set_spare_row(1, 9); }, nullptr},
        {"slot 2 of 2", [&] { redundancy.set_spare_row(2, 9); }, "index < m_n_spare_rows"},
        {"no blocks", [] { PGMIO_INTERNAL_FLASH_CONSTANTS c(0, nullptr, nullptr, nullptr); }, "count > 0"},
        {"no identifiers", [] { PGMIO_INTERNAL_FLASH_CONSTANTS c(1, nullptr, nullptr, nullptr); },
         "enums != NULL"},
        {"no sizes",
         [] {
             // The unique_ptr frees the array: when a constructor throws, the destructor of that
             // object does not run, so the unfinished record cannot release it.
             std::unique_ptr<std::uint32_t[]> enums(words({1}));
             PGMIO_INTERNAL_FLASH_CONSTANTS c(1, enums.get(), nullptr, nullptr);
         },
         "sizes != NULL"},
        {"no addresses",
         [] {
             // Both arrays are valid here, so the missing addresses are the first check that can
             // fail.
             std::unique_ptr<std::uint32_t[]> enums(words({1})), sizes(words({2}));
             PGMIO_INTERNAL_FLASH_CONSTANTS c(1, enums.get(), sizes.get(), nullptr);
         },
         "addrs != NULL"},
    });
    // Written by the accepted "slot 1 of 2" case over the initial 6. The refused count of 5 and
    // the refused slot 2 came around it and must not have disturbed it.
    EXPECT_EQ(redundancy.m_spare_rows[1], 9);
    EXPECT_EQ(f2p.get_cb_data_width(), 8u);
    // Left by the accepted "lane 7 of 8" case, which shows that the last lane is really stored and
    // not just tolerated.
    EXPECT_EQ(f2p.m_parallel_padding_bits[7], 1u);
}

TEST(PgmioPcfRecords, BlockInfoTakesTheLastMatchAndReportsAbsentBlocksSoftly)
{
    // Block 1 is listed twice, with 64 at 0x100 and with 256 at 0x300, and another block lies
    // between them, so a search that stops at the first match gives a different answer.
    const auto info = pgmio_test_make_internal_flash_device(
        {{1, 64, 0x100}, {8, 128, 0x200}, {1, 256, 0x300}, {3, 32, 0x400}});
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash = info->get_internal_flash_constants();
    struct CASE
    {
        unsigned block, size, address;
    };
    // Block 5 is in no row: the lookup does not stop but answers size 0 and address 0xFFFFFFFF,
    // which callers have to tell apart from a real block.
    for (const CASE& c : {CASE{1, 256, 0x300}, CASE{8, 128, 0x200}, CASE{3, 32, 0x400}, CASE{5, 0, 0xFFFFFFFFu}})
    {
        SCOPED_TRACE(c.block);
        // Both outputs start at 77, a value that no case expects, so a lookup that leaves them
        // untouched fails even for the absent block.
        unsigned size = 77, address = 77;
        flash->get_block_info(c.block, size, address);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(address, c.address);
    }
    // Only one table per set.
    EXPECT_FATAL_INTERNAL_ERROR_IN(info->set_internal_flash_constants(nullptr), "m_internal_flash_constant == NULL",
                                   "PGMIO", INFO_SOURCE);
}

TEST(PgmioPcfRecords, NotPreservedOptionsClearTheirBitsUpToTheMasksEnd)
{
    // The third argument is the number of bits and the last one the first bit: option 5 covers
    // bits 14 and 15, option 6 bits 1 to 3, and option 7 bits 14 to 16.
    std::vector<PGMIO_PCF_OPTIONS*> options{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(5), 0, 2, true, 0xFF, 14),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(6), 0, 3, true, 0xFF, 1),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(7), 0, 3, true, 0xFF, 14)};

    // A new mask preserves everything: 16 bits make two bytes with all bits set.
    PGMIO_PRESERVATION_INFO mask(16);
    ASSERT_EQ(mask.m_option_reg_mask, (std::vector<std::uint8_t>{0xFF, 0xFF}));
    // Only options named in the second argument lose their bits. Option 6 is in the list but not
    // named, so byte 0 stays 0xFF; bits 14 and 15 are the top two of byte 1, and 0xFF without 0xC0
    // is 0x3F.
    mask.register_not_preserved_options(&options, {PGMIO_PCF_OPTIONS_ENUM(5)});
    EXPECT_EQ(mask.m_option_reg_mask, (std::vector<std::uint8_t>{0xFF, 0x3F}));  // bits 14 and 15

    // Option 7 reaches bit 16 of a 16-bit mask.
    EXPECT_FATAL_INTERNAL_ERROR_IN(mask.register_not_preserved_options(&options, {PGMIO_PCF_OPTIONS_ENUM(7)}),
                                   "bit < n_mask_bits", "PGMIO", INFO_SOURCE);
    // The list is checked even when no option is named, so an empty selection does not excuse a
    // null list.
    EXPECT_FATAL_INTERNAL_ERROR_IN(mask.register_not_preserved_options(nullptr, {}), "options_list != NULL",
                                   "PGMIO", INFO_SOURCE);
    // The mask only reads the options. The test owns them and frees them after the last call that
    // looks at the list.
    for (PGMIO_PCF_OPTIONS* option : options)
        delete option;

    // The byte count rounds up: 9 bits need two bytes.
    EXPECT_EQ(PGMIO_PRESERVATION_INFO(9).m_option_reg_mask.size(), 2u);
}

TEST(PgmioPcfRecords, DefaultsAndDescriptorPrints)
{
    // Without arguments an option has no default data at all, yet its bit count is already 1, so
    // the count alone does not prove that there is data to read.
    const PGMIO_PCF_OPTIONS plain;
    EXPECT_EQ(plain.m_n_default_data_bits, 1u);
    EXPECT_EQ(plain.m_mask, 0xFF);
    EXPECT_EQ(plain.m_default_data, nullptr);
    // With the fourth argument true the default data is a single bit even though the option is 32
    // bits wide, and the record allocates that data itself with a first byte of 0.
    const PGMIO_PCF_OPTIONS one_bit(PGMIO_PCF_OPTIONS_ENUM(10), 3, 32, true, 0x0F, 12);
    ASSERT_NE(one_bit.m_default_data, nullptr);
    EXPECT_EQ(one_bit.m_default_data[0], 0);
    EXPECT_EQ(one_bit.m_n_default_data_bits, 1u);
    // With the flag false the default data is as wide as the option, here 12 bits in two bytes.
    // The array is handed over with the call and is not deleted here.
    const PGMIO_PCF_OPTIONS with_data(PGMIO_PCF_OPTIONS_ENUM(10), 3, 12, false, new std::uint8_t[2]{0xAB, 0x0C}, 1, 2);
    EXPECT_EQ(with_data.m_n_default_data_bits, 12u);

    // The default constructor leaves the device programmable, whereas passing true as the third
    // argument of the long form turns that off. The two forms are easily taken for each other's
    // opposite.
    const PGMIO_DEVICE_CONSTANTS read_back;
    EXPECT_TRUE(read_back.m_programmable);
    EXPECT_FALSE(PGMIO_DEVICE_CONSTANTS(1, 2, true).m_programmable);
    // The six-argument form fills in the rest: the CRC flag is on and the offset is 0, while the
    // last argument becomes the row size.
    const PGMIO_ERAM_LOCATIONS short_form(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(short_form.m_do_edcrc);
    EXPECT_EQ(short_form.m_row_size, 6);
    EXPECT_EQ(short_form.m_eram_offset, 0);

    // A name of 64 characters without a NUL is read up to the field's end.
    PGMIO_CFI_CONSTANTS cfi;
    // Overwrites every character including the place of a terminator, so a getter that relied on
    // finding a NUL would run past the array.
    std::fill(std::begin(cfi.m_device_name), std::end(cfi.m_device_name), 'N');
    EXPECT_EQ(cfi.get_device_name(), std::string(64, 'N'));
    PGMIO_F2P_CONSTANTS f2p;
    // The same rule for the 16-character field. The constructor takes at most 14 characters, so a
    // full field can only come from writing the member directly, as here.
    std::fill(std::begin(f2p.m_default_cfg_dev), std::end(f2p.m_default_cfg_dev), 'Z');
    EXPECT_EQ(f2p.get_default_cfg_dev(), std::string(16, 'Z'));

    // One stream takes all three prints, so the expected text also fixes the tabs and the newline
    // that ends each record.
    std::ostringstream out;
    // The sixth value is not printed: seven arguments go in, and the line reads 1 to 5 and then 7.
    PGMIO_PCF_FIELD(1, 2, 3, 4, 5, 6, 7).print(out);
    PGMIO_PCF_EXCEP(1, 2, 3, 4).print(out);
    PGMIO_PCF_JEDEC(1, 2, 3, 4, 5, 6).print(out);
    EXPECT_EQ(out.str(), "1\t2\t3\t4\t5\t7\n1\t2\t3\t4\n1\t2\t3\t4\t5\t6\n");
}

// ---------------------------------------------------------------------------
// Lookups of a set
// ---------------------------------------------------------------------------

TEST(PgmioPcfFileInfo, RecordLookupsBySiliconIdAndGiaIndex)
{
    // The first record answers the "any" ID even when a later record carries that ID.
    const auto cfi = pgmio_test_make_cfi_flash({{0x89, "FIRST"}, {0xFFFFFFFFu, "ANY"}, {0x01, "SECOND"}});
    // The ID 0xFFFFFFFF is not compared with the records; it selects the first one, so "FIRST" is
    // returned although "ANY" carries exactly that ID.
    EXPECT_EQ(cfi->get_cfi_constants(0xFFFFFFFFu)->get_device_name(), "FIRST");
    EXPECT_EQ(cfi->get_cfi_constants(0x01)->get_device_name(), "SECOND");
    EXPECT_FATAL_INTERNAL_ERROR_IN(cfi->get_cfi_constants(0x02), "Invalid Silicon ID", "PGMIO", INFO_SOURCE);

    // The second record carries 0xFFFF, the "any" value of this 16-bit lookup, to show that the
    // first record still wins.
    const auto brannow = pgmio_test_make_brannow_device(0, 0x1000, {0x10}, {0x20, 0xFFFF, 0x30});
    EXPECT_EQ(brannow->get_brannow_constants(0xFFFF)->m_siid, 0x20);
    EXPECT_EQ(brannow->get_brannow_constants(0x30)->m_siid, 0x30);
    EXPECT_FATAL_INTERNAL_ERROR_IN(brannow->get_brannow_constants(0x40), "Invalid Silicon ID", "PGMIO", INFO_SOURCE);
    // The "any" ID needs at least one record. An empty set stops with the same message as an
    // unknown ID instead of returning null.
    EXPECT_FATAL_INTERNAL_ERROR_IN(PGMIO_PCF_FILE_INFO().get_brannow_constants(0xFFFF), "Invalid Silicon ID", "PGMIO",
                                   INFO_SOURCE);

    // GIA entries cover the indices below their m_index: 8 belongs to the second entry.
    const auto fpga = pgmio_test_make_fbgen_fpga();
    EXPECT_EQ(fpga->get_gia_mask(7), 0xFFu);
    EXPECT_EQ(fpga->get_gia_mask(8), 0xFF00u);
    // Index 16 is not below the m_index of either entry, so there is no mask to give and the
    // lookup stops.
    EXPECT_FATAL_INTERNAL_ERROR_IN(fpga->get_gia_mask(16), "invalid gia mask", "PGMIO", INFO_SOURCE);
}

TEST(PgmioPcfFileInfo, TablesCountsAndTags)
{
    // A set without any records still answers these queries with neutral values instead of
    // stopping, so callers may ask before anything has been filled in.
    PGMIO_PCF_FILE_INFO empty;
    EXPECT_TRUE(empty.get_enable_f2p());
    EXPECT_FALSE(empty.is_1532_compliant());
    EXPECT_FALSE(empty.compression_supported());
    EXPECT_EQ(empty.get_device_bit_count(), 0u);
    EXPECT_EQ(empty.get_size_of_option_register(), 0u);
    // The value -100 stands for "no position" and is returned both without a table and for indices
    // outside it.
    EXPECT_EQ(empty.get_data_position(1, 1), -100);

    // Row by row with indices that start at 1: for a table of 2 by 2, position (2, 1) is entry (2
    // - 1) * 2 + (1 - 1) = 2, which is 21.
    const std::int32_t table[4] = {11, 12, 21, 22};
    empty.set_data_position_table(table, 2);
    struct CASE
    {
        std::int32_t i, j, value;
    };
    // The case (1, 3) matters most: its flat index would be 2, which lies inside the four entries
    // and would return 21. Each index therefore has to be checked on its own and not only the
    // product.
    for (const CASE& c : {CASE{1, 1, 11}, CASE{1, 2, 12}, CASE{2, 1, 21}, CASE{2, 2, 22}, CASE{0, 1, -100},
                          CASE{3, 1, -100}, CASE{1, 3, -100}, CASE{-1, -1, -100}})
    {
        SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j));
        EXPECT_EQ(empty.get_data_position(c.i, c.j), c.value);
    }

    const auto fpga = pgmio_test_make_fbgen_fpga();
    EXPECT_EQ(fpga->get_device_bit_count(), 4u * 65536 + 16);
    EXPECT_EQ(fpga->get_size_of_option_register(), 48u);
    // Names match regardless of case, as "POF" and "Sof" show. An unknown name gives an empty list
    // and not a stop.
    EXPECT_EQ(fpga->get_ptag_list("POF"), (std::deque<std::uint16_t>{1, 2, 17}));
    EXPECT_EQ(fpga->get_ptag_list("Sof"), (std::deque<std::uint16_t>{3}));
    EXPECT_TRUE(fpga->get_ptag_list("jic").empty());

    // The two options take 8 and 3 bits, 11 together. That is not a whole number of bytes, so the
    // size cannot be reported and the query stops.
    const auto odd = pgmio_test_make_fbgen_fpga({{1, 0, 8, 0}, {2, 8, 3, 8}});
    EXPECT_FATAL_INTERNAL_ERROR_IN(odd->get_size_of_option_register(), "(size_of_option_register % 8) == 0", "PGMIO",
                                   INFO_SOURCE);
}

TEST(PgmioPcfFileInfo, FlashBoundariesAndNextBlock)
{
    // The block list holds 0x100, 0x200 and 0x400 and serves both lookups below, which treat it
    // differently.
    const auto brannow = pgmio_test_make_brannow_device(0x500, 0x1000, {0x100, 0x200, 0x400});
    struct CASE
    {
        int family;
        std::uint32_t address;
        bool boundary;
    };
    // The family selects the rule. For family 34 the boundaries here lie on multiples of 0x2000,
    // so 0x1000 is refused although it is half a step; family 58 goes by the block list; family 10
    // has no boundaries even at 0x2000. For family 58, 0x800 is not a boundary although the
    // next-block lookup below does return it.
    for (const CASE& c : {CASE{34, 0, true}, CASE{34, 0x2000, true}, CASE{34, 0x2001, false},
                          CASE{34, 0x1000, false}, CASE{58, 0x200, true}, CASE{58, 0x400, true},
                          CASE{58, 0x800, false}, CASE{58, 0x201, false}, CASE{10, 0x2000, false}})
    {
        SCOPED_TRACE(std::to_string(c.family) + ":" + std::to_string(c.address));
        EXPECT_EQ(brannow->check_for_flash_boundry(DEV_FAMILY_ENUM(c.family), c.address), c.boundary);
    }
    // Without a record there is no block list to consult, and the answer is false even for address
    // 0.
    EXPECT_FALSE(PGMIO_PCF_FILE_INFO().check_for_flash_boundry(DEV_FAMILY_ENUM(58), 0));

    // Entries are doubled: 0x200, 0x400, 0x800.
    EXPECT_EQ(brannow->get_next_physical_flash_block(0), 0x200u);
    // The next block lies strictly above the address: asking at the start of block 0x200 gives
    // 0x400 and not 0x200 again.
    EXPECT_EQ(brannow->get_next_physical_flash_block(0x200), 0x400u);
    EXPECT_EQ(brannow->get_next_physical_flash_block(0x7FF), 0x800u);
    // From the last entry on there is no further block. The answer is then 0x801, just past that
    // entry, which still moves a loop forward.
    EXPECT_EQ(brannow->get_next_physical_flash_block(0x800), 0x801u);
}

TEST(PgmioPcfFileInfo, LocalUpdatePageOneTopAddress)
{
    struct CASE
    {
        const char* name;
        std::uint32_t c, t;
        std::vector<std::uint32_t> blocks;
        bool flag;
        std::uint32_t start, end;
        std::uint64_t top;
    };
    // Results are rounded down to a multiple of 10. With 0x1000 as the top, 0x1001 is 4097 and
    // becomes 4090. With the flag false a doubled block entry is added: of 0x200, 0x400 and 0x800
    // the last one before 0x500 is 0x400, so 4097 + 1024 = 5121 becomes 5120. If no entry lies
    // past the option area, the last but one counts: 4097 + 0x600 = 5633 becomes 5630. If the
    // first entry already does, nothing is added.
    const CASE cases[] = {
        {"1234 rounds to 1230", 0, 0x1000, {0x100}, true, 0, 1233, 1230},
        {"end below the option area", 0x2000, 0x3000, {0x100}, true, 0x100, 0x1FF, (0x200 + 0x2F01) / 10 * 10},
        {"to the top", 0x500, 0x1000, {0x100, 0x200, 0x400}, true, 0, 0xFFFFFFFFu, 4090},
        {"plus the block before the option area", 0x500, 0x1000, {0x100, 0x200, 0x400}, false, 0, 0xFFFFFFFFu,
         (0x1001 + 0x400) / 10 * 10},
        {"no block past the option area: the last but one", 0x10000, 0x1000, {0x100, 0x300, 0x400}, false, 0,
         0xFFFFFFFFu, (0x1001 + 0x600) / 10 * 10},
        {"first block already past the option area", 0x100, 0x1000, {0x100, 0x200}, false, 0, 0xFFFFFFFFu, 4090},
        {"512 MB and more do not wrap", 0, 0xFFFFFFF0u, {0x100}, true, 0, 0xFFFFFFFFu, 4294967280ull},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case builds its own device, because the first two numbers and the block list all
        // take part in the result.
        const auto brannow = pgmio_test_make_brannow_device(c.c, c.t, c.blocks);
        EXPECT_EQ(brannow->get_local_upd_page1_top_addr(c.flag, c.start, c.end), c.top);
    }
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

TEST(PgmioPcfFileInfo, CopiesOwnTheirRecordsAndShareThePreservationMask)
{
    // Declared before the sets so that it outlives them: they keep only its address and neither
    // copy nor free it.
    PGMIO_PRESERVATION_INFO preservation(24);
    auto source = pgmio_test_make_fbgen_fpga();
    source->set_preservation_info(&preservation);
    // The SID values are passed as a bare pointer, so length and count have to describe it: 2
    // words for 1 value make the array of 2 below.
    source->set_sid_length(2);
    source->set_n_sid_values(1);
    source->set_sid_values(new std::uint16_t[2]{0x11, 0x22});
    source->set_parameters(new PGMIO_PCF_PARAMETERS[1]);
    // The length goes with the bare sequence pointer in the same way, and the copy needs it to
    // duplicate all three entries.
    source->set_sequence_length(3);
    source->set_sequence(new std::uint16_t[3]{7, 8, 9});
    const std::uint16_t spare[2] = {40, 41};
    source->set_spare_row_constants(new PGMIO_SPARE_ROW_CONSTANTS(2, spare, 16));
    PGMIO_W4_CRAM_MAP map;
    // Three levels of pointers: the map entry, its second-stage objects and their first-stage
    // lists. A copy that stops at any level would leave pointers into freed memory.
    map[3] = new std::vector<PGMIO_W4_II_STAGE*>{
        new PGMIO_W4_II_STAGE(5, new std::vector<PGMIO_W4_I_STAGE_ADDR*>{new PGMIO_W4_I_STAGE_ADDR(1, 2, 3, true)})};
    const std::uint16_t spare_rows[1] = {12};
    source->set_redundancy_info(new PGMIO_ARM_REDUNDANCY(map, 1, spare_rows));
    // The record has made its own copy of the map, so the original is freed right away. The
    // first-stage list was handed to the stage, which is why it is not deleted here.
    for (auto& entry : map)
    {
        for (PGMIO_W4_II_STAGE* stage : *entry.second)
            delete stage;
        delete entry.second;
    }
    // A local record goes to this setter, which copies it, unlike the redundancy and spare row
    // setters, which are given objects made with new. Mixing up the two kinds leaks or frees
    // twice.
    PGMIO_HOLLERD_CONSTANTS hollerd(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 12,
                                    new PGM_BIT_ARRAY(12, 1), new std::uint8_t[2]{0xA, 0xB});
    source->set_hollerd_constants(&hollerd);
    // Pairs of first and last index, one pair for each segment: 0 to 99 and 100 to 199. The
    // continuity array has one flag per segment.
    const std::uint32_t iocsr[4] = {0, 99, 100, 199};
    const bool continuity[2] = {true, false};
    source->set_soc_iocsr_infos(2, iocsr, continuity);
    const PGMIO_MEAB_RAM_COLUMN_INFO meab[1] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
    source->set_meab_ram_column_info(1, meab);
    std::vector<PGMIO_USERCODE_INFO*> usercode{new PGMIO_USERCODE_INFO{1, 2, 3, 4}};
    source->set_usercode_list(&usercode);
    // Freed right after the call, so the user code checked at the end can only come from the set's
    // own copy.
    delete usercode[0];
    const auto internal = pgmio_test_make_internal_flash_device({{8, 128, 0x40}});

    // The copy constructor and the assignment operator are exercised separately, the latter on an
    // empty set.
    auto copy = std::make_unique<PGMIO_PCF_FILE_INFO>(*source);
    PGMIO_PCF_FILE_INFO assigned;
    assigned = *internal;
    // The source goes away before the first check, so anything the copy merely shared with it
    // would now be read from freed memory.
    source.reset();

    EXPECT_EQ(copy->get_f2p_constants()->m_parallel_padding_bits[31], 32u);
    EXPECT_EQ(copy->get_f2p_constants()->get_default_cfg_dev(), "ZPDS16");
    // Each instruction of the fixture holds its own index, so the value 66 also shows that the
    // array was copied in order.
    EXPECT_EQ(copy->get_jtag_constants()->m_instr_set[66]->get_data_in_dword(0, 10), 66u);
    EXPECT_EQ(copy->get_gia_mask(9), 0xFF00u);
    EXPECT_EQ(copy->get_options_list()->at(1)->m_default_data[0], 0);
    EXPECT_EQ(copy->get_eram_locations()[1].m_mem_type, PGMIO_PCF_LUTRAM);
    EXPECT_EQ(copy->get_lutram_map_offset()[2], 17);
    EXPECT_EQ(copy->get_sid_values()[1], 0x22);
    EXPECT_EQ(copy->get_sequence()[2], 9);
    EXPECT_EQ(copy->get_spare_row_constants()->m_spare_rows, (std::vector<std::uint16_t>{40, 41}));
    // Goes down through all levels of the copied map to a value in the innermost record.
    const PGMIO_W4_II_STAGE* stage = copy->get_redundancy_info()->m_w4_cram_map.at(3)->at(0);
    EXPECT_EQ(stage->m_first_stage_mux_list->at(0)->m_dist, 3);
    EXPECT_EQ(copy->get_hollerd_constants()->m_siid->n_bits(), 12u);
    EXPECT_EQ(copy->get_hollerd_constants()->m_siid_type[1], 0xB);
    EXPECT_EQ(copy->get_soc_iocsr_start_index()->at(1)->m_end_index, 199u);
    EXPECT_EQ(copy->get_meab_ram_column_info()[0][13], 14);
    EXPECT_EQ(copy->get_usercode_list()->at(0)->m_gia_offset, 4);
    EXPECT_EQ(copy->get_ptag_list("pof").size(), 3u);
    // The one pointer that is meant to be shared: the copy refers to the same mask object.
    EXPECT_EQ(copy->get_preservation_info(), &preservation);
    EXPECT_EQ(copy->get_device_bit_count(), 4u * 65536 + 16);

    unsigned size = 0, address = 0;
    assigned.get_internal_flash_constants()->get_block_info(8, size, address);
    EXPECT_EQ(size, 128u);
    // Here the source is still alive, so comparing the addresses is what proves that the
    // assignment made its own table.
    EXPECT_NE(assigned.get_internal_flash_constants(), internal->get_internal_flash_constants());

    // Assigning over a full set frees what it held.
    *copy = assigned;
    EXPECT_EQ(copy->get_f2p_constants(), nullptr);
    EXPECT_EQ(copy->get_preservation_info(), nullptr);
}

TEST(PgmioPcfFileInfo, RecordSettersCopyAndStopAfterFreeingTheOldRecord)
{
    PGMIO_PCF_FILE_INFO info;
    // A local record, so the setter has to keep a copy; the differing address checked next proves
    // that it does.
    const PGMIO_ASC_INFO asc(0x1000, 256, 64, 0x14, 0);
    info.set_asc_info(&asc);
    EXPECT_NE(info.get_asc_info(), &asc);
    EXPECT_EQ(info.get_asc_info()->m_page_size, 256);
    // The old record is freed before the argument is checked. The pointer must be null by then, or
    // the destructor of the set would free the record a second time after the stop.
    EXPECT_FATAL_INTERNAL_ERROR_IN(info.set_asc_info(nullptr), "asc_info != NULL", "PGMIO", INFO_SOURCE);
    EXPECT_EQ(info.get_asc_info(), nullptr);

    // Where a setter has a count and a pointer, the count is checked first: the ERAM and LUTRAM
    // rows pass null as well, yet stop at the count. Only the segment row with a size of 1 gets as
    // far as the pointer check.
    run_limit_cases({
        {"no F2P", [&] { info.set_f2p_constants(nullptr); }, "f2p_constants != NULL"},
        {"no JTAG", [&] { info.set_jtag_constants(nullptr); }, "jtag_constants != NULL"},
        {"no device", [&] { info.set_device_constants(nullptr); }, "device_constants != NULL"},
        {"no CFI list", [&] { info.set_cfi_constants(nullptr); }, "cfi_constants_list != NULL"},
        {"no config-flash list", [&] { info.set_brannow_constants(nullptr); }, "brannow_constants_list != NULL"},
        {"no user code", [&] { info.set_usercode_list(nullptr); }, "usercode != NULL"},
        {"no flash family record", [&] { info.set_hollerd_constants(nullptr); }, "hlr_data != NULL"},
        {"no spare rows", [&] { info.set_spare_row_constants(nullptr); }, "spare_row_constants != NULL"},
        {"ERAM before its count", [&] { info.set_eram_locations(nullptr); }, "m_n_eram_locations > 0"},
        {"empty LUTRAM map", [&] { info.set_lutram_map_offset(0, nullptr); }, "m_n_lutram_map > 0"},
        {"no segments", [&] { info.set_soc_iocsr_infos(0, nullptr, nullptr); }, "size > 0"},
        {"segments without words", [&] { info.set_soc_iocsr_infos(1, nullptr, nullptr); }, "info != NULL"},
    });
}

// ---------------------------------------------------------------------------
// The writers' shared state
// ---------------------------------------------------------------------------

TEST(PgmioPcfData, DefaultsAndASharingCopy)
{
    PGMIO_PCF_DATA data;
    EXPECT_EQ(data.m_algorithm, 16u);
    EXPECT_EQ(data.m_n_filler_bits, 32u);
    EXPECT_EQ(data.m_column, 0u);
    // One sum stands in for five counters that all have to start at 0.
    EXPECT_EQ(data.m_n_columns + data.m_n_loaded_bits + data.m_total_dr_length + data.m_total_ir_length +
                  data.m_ir_buffer_bits,
              0u);
    EXPECT_EQ(data.m_ir_buffer, nullptr);
    EXPECT_EQ(data.m_chain_tdi, nullptr);
    EXPECT_EQ(data.m_device_data, nullptr);
    EXPECT_FALSE(data.m_silicon_id_op || data.m_security_op || data.m_erase_op || data.m_sequence_op ||
                 data.m_program_done_op);
    EXPECT_TRUE(data.m_file_name.empty());
    // All three kinds of vectors are created unless a writer is told otherwise.
    EXPECT_TRUE(data.create_vectors() && data.create_verify_vectors() && data.create_program_vectors());

    // A copy made while a writer's buffers are allocated shares them; destroying it leaves
    // them alone.
    std::vector<unsigned char> buffer(8, 0xFF);
    // The vector owns this memory and the data object just points to it, as it does to a writer's
    // buffer.
    data.m_chain_tdi = buffer.data();
    data.m_file_name = "chain.svf";
    {
        // The inner scope ends the life of the copy before the last checks. If its destructor
        // freed the pointer, the vector would release the same memory again.
        PGMIO_PCF_DATA copy(data);
        EXPECT_EQ(copy.m_chain_tdi, buffer.data());
        copy.m_file_name = "other.svf";
    }
    // The file name is a value member, so changing it in the copy leaves the original alone, in
    // contrast to the shared pointers.
    EXPECT_EQ(data.m_file_name, "chain.svf");
    EXPECT_EQ(buffer[7], 0xFF);
}
