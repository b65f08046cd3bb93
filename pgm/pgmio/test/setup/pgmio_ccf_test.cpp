/*
 * Exercises PGMIO_CCF, which holds the pages, device chains, boot and HEX file lists and rank list
 * of one conversion, and its static readers, which decode the option area of an existing image. A
 * typical test builds a CHAIN_TEST_WORLD, registers devices in it, creates a setup with ccf_setup
 * and hands it elements; the world is declared first so that it is destroyed last. The image tests
 * instead lay bytes into a PGMIO_BITFIELD and compare the options, page mask and flash mapping
 * that get_ru_info fills in. Messages and configuration overrides are shared state, so tests clear
 * them where a count or a setting must not carry over.
 */
#include "pgmio_ccf.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_talkback_data.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// As a page argument this value selects the current page; as a list position it appends when
// adding and picks the last entry when deleting.
constexpr unsigned CCF_CUR = 0xFFFFFFFFu;

// A setup of `pages` pages over `options` (null allowed) for the device `device`.
std::unique_ptr<PGMIO_CCF> ccf_setup(PGMIO_FILE_OPTIONS* options, unsigned pages = 2, const std::string& device = "",
                                 const std::string& output = "/tmp/out/design.pof")
{
    // The literal 1 is the number of chains, so chain index 1 does not exist until a test calls
    // set_width(2).
    return std::make_unique<PGMIO_CCF>(FIO_PATH(output), device, options, 1, pages);
}

// An element of `device` holding a small image; the setup that receives it owns it.
PGM_CHAIN_ELEMENT* element(const ZUR_UROICE* device, const std::string& path = "/tmp/in/a.sof")
{
    // 64 bits is 8 bytes of image, enough for the tests that look at chains and settings rather
    // than at image content.
    auto* e = new PGM_CHAIN_ELEMENT(device);
    e->set_path(FIO_PATH(path));
    e->set_bitfield(new PGMIO_BITFIELD("t", 64));
    return e;
}

// The count runs on until msg_test_clear_messages, so a loop that expects one prompt per row has
// to clear the messages at the top of the row.
std::size_t prompts(unsigned id) { return msg_test_count(MSG_TEST_PROMPT, id); }

std::vector<std::pair<unsigned, unsigned>> ranks(PGMIO_CCF& ccf)
{
    // Copies the list so that it can be compared as a value. The first number is the kind of data
    // and the second its place: for kind 2 the page, for kinds 0, 3 and 4 the index within the
    // file list.
    return {ccf.get_rankings()->begin(), ccf.get_rankings()->end()};
}

CHAIN_TEST_DEVICE device_description(const std::string& name, int family, int die = 1)
{
    // Returned by value so that a test can still change fields such as info.default_prog_mode
    // before it registers the description with world.add.
    CHAIN_TEST_DEVICE d;
    d.name = name;
    d.user_family = family;
    d.die = die;
    return d;
}

// A constant set with `bits` device bits and the scheme mask.
PGMIO_PCF_FILE_INFO* give(CHAIN_TEST_WORLD& world, const ZUR_UROICE* device, std::uint32_t bits, std::uint32_t mask)
{
    return world.give(device, bits, mask);
}

// Not const, and 32 bytes long; the values 1 to 32 are arbitrary test data.
unsigned char key_bytes[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
} // namespace

// ---- Pages, flags and forwarded settings

TEST(PgmioCcf, ConstructionDefaultsAndDeviceName)
{
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    auto ccf = ccf_setup(&options, 2);
    EXPECT_EQ(*ccf->get_device(), "NONE");
    EXPECT_EQ(*ccf_setup(&options, 2, "zpd16")->get_device(), "zpd16");
    EXPECT_TRUE(ccf->get_rpd_little_endian());
    EXPECT_TRUE(ccf->get_ignore_zpds_id_check());
    EXPECT_FALSE(ccf->is_tcpf_flow());
    EXPECT_FALSE(ccf->get_no_cpf_limits());
    EXPECT_EQ(ccf->get_pfl_cfi_pof_version(), 3u);
    EXPECT_EQ(ccf->get_nrb_addr(), 0xFFFFFFFFu);
    EXPECT_EQ(ccf->get_final_cascaded_asc_count(), 1u);
    // The override is set after the first setup exists, and a newly built setup is the one asked
    // for the changed value.
    cfg_set_on("pgmw_no_cpf_limits", true);
    EXPECT_TRUE(ccf_setup(&options)->get_no_cpf_limits());
    // Overrides outlive the test body, so without this call later tests would run with the limits
    // switched off.
    cfg_test_clear_overrides();
}

TEST(PgmioCcf, PageOperationsByIndexWithTwoPages)
{
    // Three groups of settings accept different pages. Start, end and name work for pages below
    // the page count and for page 8; the padding mask only for pages below the count; number and
    // table for the user pages even past the count. So with two pages, page 5 stores no address
    // but does take a page number.
    struct ROW
    {
        unsigned page;
        bool stored;        // start, end and name answer what was set
        std::uint8_t mask;  // the padding mask read back
        bool flags;         // set_page_number took effect
    };
    // Current page 1: 0xFFFFFFFF stands for it.
    const ROW rows[] = {{0, true, 0xAB, true},  {5, false, 0, true},      {8, true, 0, false},
                        {9, false, 0, false},   {CCF_CUR, true, 0xAB, true}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.page);
        CHAIN_TEST_WORLD world;
        auto ccf = ccf_setup(nullptr, 2);
        // Moves off page 0 so that the CCF_CUR row writes to page 1; otherwise a setter that
        // treated the value as page 0 would pass too.
        ASSERT_TRUE(ccf->set_page(1));
        ccf->set_start_address(0x100, row.page);
        ccf->set_end_address(0x200, row.page);
        ccf->set_padding_mask(0xAB, row.page);
        ccf->set_page_user_name("p", row.page);
        EXPECT_EQ(ccf->get_start_address(row.page), row.stored ? 0x100u : 0u);
        EXPECT_EQ(ccf->get_end_address(row.page), row.stored ? 0x200u : 0u);
        EXPECT_EQ(ccf->get_page_user_name(row.page), row.stored ? "p" : "");
        EXPECT_EQ(ccf->get_padding_mask(row.page), row.mask);
        // Number 3 sets bit 3 of the flags, which reads back as 8, and also puts 3 in the page
        // table entry.
        EXPECT_EQ(ccf->set_page_number(3, row.page), row.flags);
        EXPECT_EQ(ccf->get_page_flags(row.page), row.flags ? 8u : 0u);
        EXPECT_EQ(ccf->get_page_table(row.page), row.flags ? 3u : 0u);
        // The table can be overwritten on its own, under the same page rule as the number: page 5
        // takes the 7, pages 8 and 9 ignore it.
        ccf->set_page_table(7, row.page);
        EXPECT_EQ(ccf->get_page_table(row.page), row.flags ? 7u : 0u);
    }
    CHAIN_TEST_WORLD world;
    auto ccf = ccf_setup(nullptr, 2);
    // A page number past 8 sets no flag; clearing it changes nothing.
    EXPECT_TRUE(ccf->set_page_number(12, 0));
    EXPECT_EQ(ccf->get_page_flags(0), 0u);
    // The table keeps the 12 although no flag stands for it, so flags and table do not have to
    // agree.
    EXPECT_EQ(ccf->get_page_table(0), 12u);
    EXPECT_TRUE(ccf->clr_page_number(12, 0));
    EXPECT_FALSE(ccf->clr_page_number(1, 2));
    // The CMF page's defaults answer past the page count; a user page past it answers 0.
    EXPECT_EQ(ccf->get_end_address(8), 0xFFFFFFFFu);
    EXPECT_EQ(ccf->get_end_address(5), 0u);
}

TEST(PgmioCcf, CurrentPageMovesAndCounts)
{
    CHAIN_TEST_WORLD world;
    auto ccf = ccf_setup(nullptr, 3);
    // Going back from page 0 wraps to 7, the last user page, not to the last page in use, which
    // would be 2 here.
    ccf->set_prev_page();
    EXPECT_EQ(ccf->get_page(), 7u);
    ASSERT_TRUE(ccf->set_page(2));
    // Going forward wraps at the page count instead: with three pages, page 2 is followed by page
    // 0.
    ccf->set_next_page();
    EXPECT_EQ(ccf->get_page(), 0u);
    // Page 8 is the highest index that can be selected, one above the user pages. The page count
    // and the width both stop at 8, and a width of 0 is refused as well.
    EXPECT_TRUE(ccf->set_page(8));
    EXPECT_FALSE(ccf->set_page(9));
    EXPECT_FALSE(ccf->set_n_pages(9));
    EXPECT_FALSE(ccf->set_width(0));
    EXPECT_FALSE(ccf->set_width(9));
    // No pages: the current page stays.
    ASSERT_TRUE(ccf->set_n_pages(0));
    ASSERT_TRUE(ccf->set_page(4));
    ccf->set_next_page();
    EXPECT_EQ(ccf->get_page(), 4u);
    // A count of 4 is ignored rather than clamped: the value stays at 1 and does not become 3, the
    // count accepted just below.
    ccf->set_final_cascaded_asc_count(4);
    EXPECT_EQ(ccf->get_final_cascaded_asc_count(), 1u);
    ccf->set_final_cascaded_asc_count(3);
    EXPECT_EQ(ccf->get_final_cascaded_asc_count(), 3u);
}

TEST(PgmioCcf, ForwardedSettingsWithAndWithoutFileOptions)
{
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    auto ccf = ccf_setup(&options);
    ccf->set_freq_div(2.0);
    // The getter answers the stored divisor plus one, so setting 2.0 reads back as 3.0. The setup
    // without options further down shows the same sum for the default divisor.
    EXPECT_DOUBLE_EQ(ccf->get_freq_div(), 3.0);
    // Zero and negative divisors are dropped without an error, and the earlier value stays.
    ccf->set_freq_div(0.0);
    ccf->set_freq_div(-1.0);
    EXPECT_DOUBLE_EQ(ccf->get_freq_div(), 3.0);
    // The options store the opposite sense, count up, so the setup inverts the value on the way in
    // and again on the way out.
    ccf->set_hex_address_count_down(true);
    EXPECT_FALSE(options.hex_address_count_up());
    EXPECT_TRUE(ccf->get_hex_address_count_down());
    ccf->set_ext_clk(true);
    // The external clock is option kind 6. Kind 5 is checked as well, to show that the
    // neighbouring option is not touched.
    EXPECT_TRUE(static_cast<bool>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(6))));
    EXPECT_FALSE(static_cast<bool>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(5))));
    ccf->set_user_code(0x12345678);
    EXPECT_EQ(ccf->get_user_code(), 0x12345678u);
    ccf->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(7));
    EXPECT_EQ(static_cast<int>(options.get_mode()), 7);
    ASSERT_TRUE(ccf->set_width(4));
    EXPECT_EQ(static_cast<unsigned long>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(1))), 4ul);
    // The device name is forwarded too: it lands in the options as the configuration EPROM.
    ccf->set_device("ZPD16");
    EXPECT_EQ(options.get_configuration_eprom(), "ZPD16");

    // Without options the getters answer as defaults and the setters change nothing.
    const PGMIO_FILE_OPTIONS defaults;
    auto bare = ccf_setup(nullptr);
    bare->set_freq_div(2.0);
    bare->set_user_code(5);
    bare->set_hex_address_count_down(false);
    EXPECT_DOUBLE_EQ(bare->get_freq_div(), defaults.get_clock_divisor() + 1.0);
    EXPECT_EQ(bare->get_user_code(), 0u);
    EXPECT_EQ(bare->get_hex_address_count_down(), !defaults.hex_address_count_up());
    // The width is kept by the setup itself, so it can be set even when there are no options to
    // forward it to.
    EXPECT_TRUE(bare->set_width(2));
}

// ---- Chains, HEX lists and the rank list

TEST(PgmioCcf, ListMovesBlocksOneNeighbourAtATime)
{
    struct ROW
    {
        int first, count, direction;
        const char* after;  // empty when refused
    };
    // A move swaps the block with the single neighbour on the side it moves to: first 2, count 2,
    // +1 takes CD past E and gives ABECD. It is refused when there is no such neighbour (0 going
    // down, 4 going up), when the block runs past the end (4 with count 2) or when the start is
    // negative.
    const ROW rows[] = {{3, 1, +1, "ABCED"}, {2, 2, +1, "ABECD"}, {1, 2, +1, "ADBCE"}, {0, 1, -1, ""},
                        {4, 1, +1, ""},      {2, 2, -1, "ACDBE"}, {4, 2, -1, ""},      {-1, 1, +1, ""}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.first) + "," + std::to_string(row.count) + "," + std::to_string(row.direction));
        PGMIO_LIST<char> list;
        for (char c : std::string("ABCDE"))
            list.add_item(c, CCF_CUR);
        const bool moved = list.move(row.first, row.count, row.direction);
        EXPECT_EQ(moved, row.after[0] != '\0');
        // A refused move must leave the order as it was, not half changed.
        EXPECT_EQ(std::string(list.begin(), list.end()), moved ? row.after : "ABCDE");
    }
}

TEST(PgmioCcf, HexFilesFollowThePositionRuleAndRankEveryAdd)
{
    CHAIN_TEST_WORLD world;
    auto ccf = ccf_setup(nullptr, 2);
    HEX_FILE f(FIO_PATH("/tmp/in/a.hex"), 0x20, true);
    EXPECT_TRUE(ccf->add_hex_file(&f, CCF_CUR, 0x1000));
    // When appending, the file keeps its own offset 0x20 and the 0x1000 argument is not used. With
    // an explicit position, as in the next add, the argument replaces the offset.
    EXPECT_EQ(ccf->get_hex_file(0).m_offset, 0x20u);
    EXPECT_TRUE(ccf->add_hex_file(&f, 0, 0x1000));
    EXPECT_EQ(ccf->get_hex_file(0).m_offset, 0x1000u);
    EXPECT_TRUE(ccf->get_hex_file(0).m_absolute);
    // Position 5 is past the end of a two-entry list. The refused add leaves no rank entry, which
    // is why the list below has five entries for the five adds that succeeded.
    EXPECT_FALSE(ccf->add_hex_file(&f, 5, 0));
    // Top boot and main block files both rank as kind 0, and each has its own file list, so two
    // identical (0,0) entries are expected.
    EXPECT_TRUE(ccf->add_top_boot_file(&f, CCF_CUR, 0));
    EXPECT_TRUE(ccf->add_main_block_file(&f, 0, 0));
    EXPECT_TRUE(ccf->add_bottom_boot_file(&f, CCF_CUR, 0));
    // Each entry names where its file landed; the insert at 0 moved the first HEX file up.
    EXPECT_EQ(ranks(*ccf), (std::vector<std::pair<unsigned, unsigned>>{{4, 0}, {4, 1}, {0, 0}, {0, 0}, {3, 0}}));
    // Index 1 does not exist, since a single main block file was added; after the delete at
    // CCF_CUR the list is empty and index 0 fails too.
    EXPECT_FALSE(ccf->del_main_block_file(1));
    EXPECT_TRUE(ccf->del_main_block_file(CCF_CUR));
    EXPECT_FALSE(ccf->del_main_block_file(0));

    // A miss answers a default entry, also after a caller wrote through an earlier one.
    HEX_FILE& miss = ccf->get_main_block_file(3);
    miss.m_offset = 99;
    miss.m_path = FIO_PATH("/tmp/x.hex");
    EXPECT_EQ(ccf->get_main_block_file(4).m_offset, 0u);
    EXPECT_TRUE(ccf->get_main_block_file(4).m_path.empty());
}

TEST(PgmioCcf, ReverseRankingsKeepsBootDataInFrontAndHexAtTheBack)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    auto ccf = ccf_setup(nullptr, 3);
    HEX_FILE f(FIO_PATH("/tmp/in/a.hex"), 0, false);
    // The arguments after the element are position, chain and page. The trailing notes give the
    // rank entry that each add creates.
    ccf->add_chain_element(element(fpga), CCF_CUR, 0, 0);    // (2,0)
    ccf->add_top_boot_file(&f, CCF_CUR, 0);                 // (0,0)
    ccf->add_hex_file(&f, 0, 0);                        // (4,0)
    ccf->add_chain_element(element(fpga), CCF_CUR, 0, 1);    // (2,1)
    ccf->add_main_block_file(&f, 0, 0);                 // (0,0)
    ccf->add_bottom_boot_file(&f, CCF_CUR, 0);              // (3,0)
    // The page entries change from (2,0), (2,1) to (2,1), (2,0). The kind 0 entries go to the
    // front, and kinds 3 and 4 follow the pages, whatever order they were added in.
    ccf->reverse_rankings();
    const std::vector<std::pair<unsigned, unsigned>> expected = {{0, 0}, {0, 0}, {2, 1}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_EQ(ranks(*ccf), expected);
    // This flag starts out false and is set by the reversal.
    EXPECT_TRUE(ccf->is_tcpf_flow());
    // A second call does not restore the first order, so calling it twice is harmless.
    ccf->reverse_rankings();
    EXPECT_EQ(ranks(*ccf), expected);
}

TEST(PgmioCcf, SofFilesReadThroughTheReaderRankTheirPageOnce)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    world.give(fpga, 64, 0xFFFFFFFFu);
    CHAIN_TEST_READER::SCRIPT script;
    // A factory instead of one image, because the same path is read several times and each read
    // needs a bitfield of its own.
    script.image = [] { return new PGMIO_BITFIELD("t", 64); };
    script.device = fpga;
    script.device_name = "TKFPGA";
    reader.script("/tmp/in/a.sof", script);
    PGMIO_FILE_OPTIONS options;
    auto ccf = ccf_setup(&options, 2);
    FIO_PATH a("/tmp/in/a.sof");
    FIO_PATH missing("/tmp/in/missing.sof");
    EXPECT_TRUE(ccf->add_sof_file(&a, CCF_CUR, 0, 0));
    EXPECT_TRUE(ccf->add_sof_file(&a, 0, 0, 0));
    // Four refusals with different causes: a file the reader does not know, position 5 in an empty
    // chain, page 2 of a two-page setup, and chain 1 of a setup one chain wide.
    EXPECT_FALSE(ccf->add_sof_file(&missing, CCF_CUR, 0, 0));
    EXPECT_FALSE(ccf->add_sof_file(&a, 5, 0, 1));
    EXPECT_FALSE(ccf->add_sof_file(&a, CCF_CUR, 0, 2));
    EXPECT_FALSE(ccf->add_sof_file(&a, CCF_CUR, 1, 0));
    EXPECT_TRUE(ccf->add_sof_file(&a, CCF_CUR, 0, 1));
    // Page 0 holds two files but is ranked once; the rank list orders pages, not files.
    EXPECT_EQ(ranks(*ccf), (std::vector<std::pair<unsigned, unsigned>>{{2, 0}, {2, 1}}));
    EXPECT_EQ(ccf->get_n_sof_files(0, 0), 2u);
    EXPECT_EQ(ccf->get_sof_file(1, 0, 0).fullpath(), "/tmp/in/a.sof");
    // Index 2 is past the two files of the chain and answers an empty path.
    EXPECT_TRUE(ccf->get_sof_file(2, 0, 0).empty());
    EXPECT_EQ(ccf->get_device_chain(0, 0).front()->get_device(), fpga);
    EXPECT_TRUE(ccf->get_device_chain(0, 0).front()->get_skip_eram_if_necessary());
    // Deleting elements one by one keeps the rank entry; the removed element is the caller's.
    std::unique_ptr<PGM_CHAIN_ELEMENT> removed(ccf->get_device_chain(0, 1).front());
    // The pointer is taken before this call because afterwards the chain no longer gives access to
    // the element. The delete removes it from the chain without destroying it, so the unique_ptr
    // frees it.
    EXPECT_TRUE(ccf->del_sof_file(CCF_CUR, 0, 1));
    EXPECT_FALSE(ccf->del_sof_file(0, 0, 1));
    EXPECT_EQ(ranks(*ccf).size(), 2u);
}

TEST(PgmioCcf, ClearChainUnderFastPassiveParallelEmptiesOnlyTheNamedChain)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    PGMIO_FILE_OPTIONS options;
    auto ccf = ccf_setup(&options, 1);
    // Without this, chain 1 would not exist and the second element could not be added.
    ASSERT_TRUE(ccf->set_width(2));
    PGM_CHAIN_ELEMENT* on0 = element(fpga);
    ccf->add_chain_element(on0, CCF_CUR, 0, 0);
    ccf->add_chain_element(element(fpga), CCF_CUR, 1, 0);
    // Both chains are filled before the scheme changes, so chain 1 really has its own element
    // while get_device_chain(1, 0) answers the one of chain 0.
    ccf->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(6));
    // Fast passive parallel: every chain index reads chain 0.
    EXPECT_EQ(ccf->get_device_chain(1, 0).front(), on0);
    // Clearing does not follow that redirection: it empties chain 1 itself. If it went through
    // get_device_chain, on0 would be deleted and the checks below would read freed memory.
    EXPECT_TRUE(ccf->clear_chain(1, 0));
    EXPECT_EQ(ccf->get_n_sof_files(1, 0), 0u);
    EXPECT_EQ(ccf->get_device_chain(0, 0).front(), on0);
    EXPECT_EQ(on0->get_device(), fpga);
    // Clearing one chain removes the rank entry of the whole page, although chain 0 still holds
    // its element. A further clear on that page then answers false.
    EXPECT_TRUE(ranks(*ccf).empty());
    EXPECT_FALSE(ccf->clear_chain(0, 0));
}

TEST(PgmioCcf, PageDestructorSparesKeyedElementsThatClearChainDeletes)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    PGM_CHAIN_ELEMENT* keyed = element(fpga);
    keyed->set_key_for_pr(key_bytes, PGM_AES_KEY_TYPE(0));
    // The element counts as keyed here once it has a key and its bitstream has been encrypted, so
    // this has to succeed before the ownership checks mean anything.
    ASSERT_TRUE(keyed->encrypt_bitstream());
    {
        // The inner scope ends the setup's life early: its destructor deletes the plain element
        // and leaves the keyed one.
        auto ccf = ccf_setup(nullptr, 1);
        ccf->add_chain_element(element(fpga), CCF_CUR, 0, 0);
        ccf->add_chain_element(keyed, CCF_CUR, 0, 0);
    }
    // Still alive: the caller deletes it.
    EXPECT_EQ(keyed->get_device(), fpga);
    auto ccf = ccf_setup(nullptr, 1);
    ccf->add_chain_element(keyed, CCF_CUR, 0, 0);
    // This path deletes the keyed element as well, so the pointer is dangling from here on and the
    // test neither reads nor deletes it again.
    EXPECT_TRUE(ccf->clear_chain(0, 0));
    EXPECT_EQ(ccf->get_n_sof_files(0, 0), 0u);
}

TEST(PgmioCcf, BrokenCallsAreFatal)
{
    CHAIN_TEST_WORLD world;
    auto ccf = ccf_setup(nullptr, 1);
    // The expected text is the asserted condition itself, so rewording that condition or renaming
    // its variable makes this check fail.
    EXPECT_FATAL_INTERNAL_ERROR(ccf->add_chain_element(nullptr, CCF_CUR, 0, 0), "chain_element != NULL", "PGMIO");
    EXPECT_TRUE(ccf->add_cmf_data(3));
    EXPECT_EQ(static_cast<unsigned>(ccf->get_addr_scheme(8)), 2u);
    // The entry for CMF data has kind 7 and carries the argument of add_cmf_data, here 3, as its
    // second number.
    EXPECT_EQ(ranks(*ccf), (std::vector<std::pair<unsigned, unsigned>>{{7, 3}}));
    // CMF data may be ranked once per setup; a second add is treated as a programming error, not
    // answered with false.
    EXPECT_FATAL_INTERNAL_ERROR(ccf->add_cmf_data(3), "!page_in_rank_list[CCF_PAGE_CMF]", "PGMIO");
}

// ---- Element settings

TEST(PgmioCcf, ElementSettingsOfMissingElements)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    auto ccf = ccf_setup(nullptr, 2);
    ccf->add_chain_element(element(fpga), CCF_CUR, 0, 0);
    struct ROW
    {
        unsigned p, c, g;
        bool volatile_answer;
    };
    // The columns are element index, chain and page. A missing element, chain or page content
    // answers true for volatile encryption, while page 3, past the page count, answers false.
    const ROW rows[] = {{5, 0, 0, true}, {0, 1, 0, true}, {0, 0, 3, false}, {0, 0, 1, true}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.p) + "," + std::to_string(row.c) + "," + std::to_string(row.g));
        // Setters aimed at a missing element must do nothing, so the getters that follow still
        // give their defaults.
        ccf->set_compress_bitstream(row.p, row.c, row.g);
        ccf->set_key1_id("k - 0A", row.p, row.c, row.g);
        EXPECT_FALSE(ccf->is_bitstream_cmp_enabled(row.p, row.c, row.g));
        EXPECT_EQ(ccf->get_key1_id(row.p, row.c, row.g), "");
        EXPECT_EQ(ccf->get_kpf_path(row.p, row.c, row.g), nullptr);
        EXPECT_EQ(ccf->get_security_opt_no_pr(row.p, row.c, row.g), 0ul);
        EXPECT_EQ(ccf->is_volatile_encryption(row.p, row.c, row.g), row.volatile_answer);
    }
    ccf->set_compress_bitstream(0, 0, 0);
    // The shown value is cut off before the name is stored, so the getter answers just "mykey".
    ccf->set_key2_id("mykey - 0123", 0, 0, 0);
    ccf->set_security_opt_no_pr(7, 0, 0, 0);
    EXPECT_TRUE(ccf->is_bitstream_cmp_enabled(0, 0, 0));
    EXPECT_EQ(ccf->get_key2_id(0, 0, 0), "mykey");
    EXPECT_EQ(ccf->get_security_opt_no_pr(0, 0, 0), 7ul);
    // No path was set: an existing element answers a pointer to its own path, and null is kept for
    // a missing element.
    ASSERT_NE(ccf->get_kpf_path(0, 0, 0), nullptr);
}

TEST(PgmioCcf, VolatileKeyStorageForEveryElement)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    auto ccf = ccf_setup(nullptr, 2);
    ASSERT_TRUE(ccf->set_width(2));
    for (unsigned g = 0; g < 2; ++g)
        for (unsigned c = 0; c < 2; ++c)
            ccf->add_chain_element(element(fpga), CCF_CUR, c, g);
    ccf->set_volatile_encryption(false);
    // A missing element would answer true, so four times false also proves that all four elements
    // were reached.
    for (unsigned g = 0; g < 2; ++g)
        for (unsigned c = 0; c < 2; ++c)
            EXPECT_FALSE(ccf->is_volatile_encryption(0, c, g));
}

TEST(PgmioCcf, KeyIdentifiersLoseTheirShownValue)
{
    // The cut falls at the first dash that has spaces around it. A dash inside a name stays:
    // "my-key - 0A" gives "my-key", and "a - b - c" gives "a".
    const std::pair<const char*, const char*> cases[] = {
        {"key1 - 0A1B", "key1"}, {"my-key - 0A", "my-key"}, {"plain", "plain"},
        {"-lead", "-lead"},      {"ab-c", "ab-c"},          {"a - b - c", "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(PGMIO_CCF::strip_key_value_from_keyid(c.first), c.second) << c.first;
}

TEST(PgmioCcf, AesSupportByRecordOrFamily)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_DEVICE marked = device_description("TKAES", 7);
    marked.info.support_aes_wo_ini = true;
    EXPECT_TRUE(PGMIO_CCF::is_aes_supported(world.add(marked)));
    // Family 50 is supported through its family number alone; this device has no flag in its
    // record. Family 7 in the next line has neither.
    EXPECT_TRUE(PGMIO_CCF::is_aes_supported(world.add("TKLITE", 50)));
    EXPECT_FALSE(PGMIO_CCF::is_aes_supported(world.add("TKPLAIN", 7)));
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_CCF::is_aes_supported(nullptr), "device != NULL", "PGMIO");
}

// ---- Queries

TEST(PgmioCcf, AddressModesByTargetFamily)
{
    CHAIN_TEST_WORLD world;
    world.add("TKASC", 10);
    world.add("TKCFI", 34);
    world.add("TKFPGA", 7);
    struct ROW
    {
        const char* device;
        unsigned page0;
    };
    // Address mode 2 is accepted for target families 10 and 34. For another family, or a name that
    // is not registered, the request is ignored and page 0 stays at mode 0; mode 1 is taken for
    // all four targets.
    const ROW rows[] = {{"TKASC", 2}, {"TKCFI", 2}, {"TKFPGA", 0}, {"UNKNOWN", 0}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.device);
        auto ccf = ccf_setup(nullptr, 2, row.device);
        ccf->set_addr_scheme(0, PGMIO_PAGE_ADDRESS_MODE(2));
        ccf->set_addr_scheme(1, PGMIO_PAGE_ADDRESS_MODE(1));
        EXPECT_EQ(static_cast<unsigned>(ccf->get_addr_scheme(0)), row.page0);
        EXPECT_EQ(static_cast<unsigned>(ccf->get_addr_scheme(1)), 1u);
        // Page 5 is past the two pages, so the setter has no effect and the getter answers 0.
        ccf->set_addr_scheme(5, PGMIO_PAGE_ADDRESS_MODE(1));
        EXPECT_EQ(static_cast<unsigned>(ccf->get_addr_scheme(5)), 0u);
    }
}

TEST(PgmioCcf, DefaultSchemeOfTheChain)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_DEVICE as = device_description("TKAS", 7);
    as.info.default_prog_mode = 7;
    CHAIN_TEST_DEVICE ps = device_description("TKPS", 7);
    // A record with this value has no default scheme of its own and ends up as scheme 0, whereas
    // 40 is reported as invalid.
    ps.info.default_prog_mode = 0xFFFFFFFFu;
    CHAIN_TEST_DEVICE bad = device_description("TKBAD", 7);
    bad.info.default_prog_mode = 40;
    const ZUR_UROICE* d_as = world.add(as);
    const ZUR_UROICE* d_ps = world.add(ps);
    const ZUR_UROICE* d_bad = world.add(bad);
    struct ROW
    {
        std::vector<const ZUR_UROICE*> chain;
        int scheme;  // -1: unchanged, with a non-fatal internal error
        const char* error;
    };
    const ROW rows[] = {{{d_as, d_as}, 7, ""},
                        {{d_ps}, 0, ""},
                        {{d_as, d_ps}, -1, "The device chain contains devices with different default configuration mode."},
                        {{}, -1, "Missing SOF file."},
                        {{d_bad}, -1, "Found invalid default configuration mode."}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.scheme);
        msg_test_clear_messages();
        PGMIO_FILE_OPTIONS options;
        // No row expects scheme 3 as a result, so finding it afterwards proves that the mode was
        // left alone.
        options.set_mode(PGMIO_CONFIG_SCHEME(3));
        auto ccf = ccf_setup(&options, 1);
        for (const ZUR_UROICE* d : row.chain)
            ccf->add_chain_element(element(d), CCF_CUR, 0, 0);
        ccf->set_default_prog_mode();
        EXPECT_EQ(static_cast<int>(options.get_mode()), row.scheme < 0 ? 3 : row.scheme);
        const auto messages = msg_test_get_messages();
        const bool reported = !messages.empty() && messages.back().kind == MSG_TEST_INTERNAL_ERROR &&
                              !messages.back().fatal && messages.back().text == row.error;
        EXPECT_EQ(reported, row.error[0] != '\0');
    }
    msg_test_clear_messages();
    // With no pages and no options there is neither a chain to read nor a mode to set; the call
    // still has to end in one reported error.
    auto empty = ccf_setup(nullptr, 0);
    empty->set_default_prog_mode();
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
}

TEST(PgmioCcf, ClockSettingsOfConfigurationFlashDevices)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* zpd = world.add("TKZPD", 58);
    const ZUR_UROICE* asc = world.add("TKASC", 10);
    struct ROW
    {
        double divisor;
        bool external;
        double mhz;
        const char* text;
        bool ok;
    };
    // Internal clock: 66.7 with divisor 2.5 passes, while divisor 17 or a frequency of 40 fails.
    // External clock: 100 MHz passes and 150 MHz fails. Divisor 17 is accepted by
    // set_clock_divisor and is refused only by check_file_options.
    const ROW rows[] = {{2.5, false, 66.7, "", true},  {17, false, 66.7, "", false},
                        {2, false, 40, "", false},     {2, true, 0, "100 MHz", true},
                        {2, true, 0, "150 MHz", false}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.divisor);
        msg_test_clear_messages();
        PGMIO_FILE_OPTIONS options;
        ASSERT_TRUE(options.set_clock_divisor(row.divisor));
        options.set_use_external_clock(row.external);
        // An external frequency is given as text and an internal one as a number, so each row uses
        // one of the two columns.
        if (row.external)
            ASSERT_TRUE(options.set_clock_frequency(std::string(row.text)));
        else
            options.set_clock_frequency(row.mhz);
        auto ccf = ccf_setup(&options);
        EXPECT_EQ(ccf->check_file_options(zpd), row.ok);
        EXPECT_EQ(chain_test_count("WPGMIO_ILLEGAL_FREQ_SETTINGS"), row.ok ? 0u : 1u);
    }
    auto ccf = ccf_setup(nullptr);
    ccf->set_base_remote_update(true);
    // An unsupported update produces a warning and nothing more; the check as a whole still
    // succeeds.
    EXPECT_TRUE(ccf->check_file_options(asc));
    EXPECT_EQ(chain_test_count("WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE"), 1u);
}

TEST(PgmioCcf, CascadedSerialFlashCount)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* asc = world.add(device_description("TKASC", 10, 100));
    PGMIO_PCF_FILE_INFO* record = give(world, asc, 1024, 0x80);
    PGMIO_ASC_INFO flags(0x20000, 0, 0, 0, 0);
    record->set_asc_info(&flags);
    CHAIN_TEST_DEVICE two = device_description("TKTWO", 7);
    two.info.supported_max_cascaded_asc_count = 2;
    CHAIN_TEST_DEVICE three = device_description("TKTHREE", 7);
    three.info.supported_max_cascaded_asc_count = 3;
    const ZUR_UROICE* d2 = world.add(two);
    const ZUR_UROICE* d3 = world.add(three);
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(7));
    auto ccf = ccf_setup(&options, 2, "TKASC");
    ccf->add_chain_element(element(d2), CCF_CUR, 0, 0);
    ccf->add_chain_element(element(d3), CCF_CUR, 0, 1);
    // The elements allow 2 and 3 devices on different pages, and the larger number counts.
    EXPECT_EQ(ccf->get_cascaded_asc_count(), 3u);
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    // Under scheme 0, 1-bit Passive Serial, the limits of the elements do not matter and the count
    // falls back to 1.
    EXPECT_EQ(ccf->get_cascaded_asc_count(), 1u);
    // Without the cascade flag in the serial-configuration record (or without the record).
    options.set_mode(PGMIO_CONFIG_SCHEME(13));
    PGMIO_ASC_INFO plain(0, 0, 0, 0, 0);
    record->set_asc_info(&plain);
    EXPECT_EQ(ccf->get_cascaded_asc_count(), 1u);
}

namespace
{
// A configuration-flash device (family 58) whose option area starts at byte 16: width code at
// bits 0-2, kind 11 flags at 8-10, kind 30 page mask at 16-23, page types at 24-31, kind 10
// user code at 32, page table at bit 64 (byte 24 of the image).
const ZUR_UROICE* option_area_device(CHAIN_TEST_WORLD& world, std::uint32_t option_start = 16)
{
    const ZUR_UROICE* device = world.add(device_description("TKZPDRU", 58, 672));
    // The numbers after the kind are the first bit, counted from the start of the option area, and
    // the bit count. The page table at bit 64 therefore begins 8 bytes into the area, at image
    // byte 16 + 8 = 24.
    std::vector<PGMIO_PCF_OPTIONS*> options = {
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(1), 0, 3, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(11), 9, 3, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(30), 16, 8, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(31), 24, 8, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(10), 32, 32, false, 0xFF, 0xFFFF),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(35), 64, 8, false, 0xFF, 0xFFFF)};
    // The scheme mask 0x4F has bits 0 to 3 and bit 6 set, which are the schemes that the width
    // codes below lead to.
    PGMIO_PCF_FILE_INFO* record = world.give(device, 1 << 20, 0x4F, true, options);
    const std::uint32_t blocks[] = {0x20000};
    PGMIO_BRANNOW_CONSTANTS constants(option_start, 0x3FFFFF, 1, blocks, 0);
    std::vector<PGMIO_BRANNOW_CONSTANTS*> list = {&constants};
    record->set_brannow_constants(&list);
    return device;
}

// Writes one 6-byte page table entry, lowest byte first: 23 bits of start in 16-bit words, then 25
// bits of size in nibbles. Start 0x40 with size 0x20 gives 0x10000040, stored as 40 00 00 10 00
// 00.
void put_page(PGMIO_BITFIELD& image, unsigned table_byte, unsigned page, std::uint32_t start_words,
              std::uint32_t size_nibbles)
{
    // The size is widened before the shift because 25 bits moved up by 23 need 48 bits and would
    // overflow 32.
    const std::uint64_t raw = (std::uint64_t(size_nibbles) << 23) | (start_words & 0x7FFFFFu);
    for (unsigned b = 0; b < 6; ++b)
        image.get_base_address()[table_byte + 6 * page + b] = static_cast<unsigned char>(raw >> (8 * b));
}
} // namespace

TEST(PgmioCcf, UpdateInformationFromACraftedOptionArea)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = option_area_device(world);
    struct ROW
    {
        unsigned char width_code;
        unsigned char flags;  // bits 9-11 of the area (kind 11 reads from bit 8: p - 1)
        unsigned char types;
        int scheme;
        bool ok;
    };
    // Width codes 0, 2 and 4 lead to schemes 0, 2 and 1. Code 6 stands for two schemes, told apart
    // by bit 8: clear gives 6, set gives 3. Code 5 is refused, yet the checks below still expect
    // mask, user code, size and blocks to be filled in.
    const ROW rows[] = {{0, 0xFF, 0x03, 0, true}, {2, 0xFB, 0xFF, 2, true}, {4, 0xFF, 0xFF, 1, true},
                        {6, 0xFE, 0xFF, 6, true}, {6, 0xFF, 0xFF, 3, true}, {5, 0xFF, 0xFF, 0, false}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.width_code));
        PGMIO_BITFIELD image("t", 8 * 128, true);
        image.set_remote_update(true);
        unsigned char* area = image.get_base_address() + 16;
        area[0] = row.width_code;
        area[1] = row.flags;
        area[3] = row.types;
        // The user code is stored lowest byte first, so these four bytes read back as 0x12345678.
        area[4] = 0x78;
        area[5] = 0x56;
        area[6] = 0x34;
        area[7] = 0x12;
        // Pages 0 and 1: page 1 starts highest (word 0x40, 0x20 nibbles).
        put_page(image, 24, 0, 0x10, 0x100);
        // As the page with the highest start, page 1 decides the data size: 0x40 + 8 = 72 words,
        // or 1152 bits, less the 128 bits in front of the option area leaves 1024.
        put_page(image, 24, 1, 0x40, 0x20);
        PGMIO_FILE_OPTIONS options;
        // Switched on beforehand so that the check after the call shows that reading a stored user
        // code turns it off.
        options.set_use_eprom_auto_usercode(true);
        PGMIO_FLASH_MAPPING mapping;
        unsigned char mask = 0;
        // A clear bit marks a page in use, so 0xFC stands for pages 0 and 1.
        area[2] = 0xFC;
        EXPECT_EQ(PGMIO_CCF::get_ru_info(&image, device, &options, mask, true, &mapping, nullptr, "f"), row.ok);
        EXPECT_EQ(mask, 0xFC);
        EXPECT_EQ(static_cast<int>(options.get_mode()), row.scheme);
        EXPECT_FALSE(options.get_use_eprom_auto_usercode());
        EXPECT_EQ(static_cast<unsigned long>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(10))), 0x12345678ul);
        // (0x40 + (4 * 0x20 + 15) / 16) * 16 - 128 bits.
        EXPECT_EQ(options.get_rmt_upt_options()->m_size, (0x40u + 8u) * 16u - 128u);
        // Flags B (bit 9 clear), C (bit 10 clear), A (bit 8 clear) in that order.
        EXPECT_EQ(options.get_rmt_upt_options()->m_flag1, (row.flags & 2) == 0);
        EXPECT_EQ(options.get_rmt_upt_options()->m_flag2, (row.flags & 4) == 0);
        EXPECT_EQ(options.get_rmt_upt_options()->m_flag3, (row.flags & 1) == 0);
        ASSERT_EQ(mapping.get_n_blocks(2), 2u);
        // Word addresses become byte addresses: 0x40 words is 0x80 bytes. Sizes go from nibbles to
        // bits, so the 0x100 nibbles of page 0 are 0x400 bits.
        EXPECT_EQ(mapping.get_block_start_address(2, 1), 0x80u);
        EXPECT_EQ(mapping.get_block_bit_size(2, 0), 0x400u);
        // Page types 3 then 0 (nibbles of the type byte): both blocks carry 3 + 1.
        EXPECT_EQ(mapping.get_block_list(2)[1]->get_kind(), ((row.types & 0xF) | (row.types >> 4)) + 1u);
    }
}

TEST(PgmioCcf, BlocksPastTheEighthAddNoPageTypeBits)
{
    // A mapping that already holds eight page blocks receives two more from the page table:
    // the page-type array covers eight blocks, so blocks 8 and 9 carry block 7's type.
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = option_area_device(world);
    PGMIO_BITFIELD image("t", 8 * 128);
    image.set_remote_update(true);
    unsigned char* area = image.get_base_address() + 16;
    area[2] = 0xFC;
    area[3] = 0x30;  // page types: block 0 type 0, block 1 type 3, the rest 0
    put_page(image, 24, 0, 0x10, 0x100);
    put_page(image, 24, 1, 0x40, 0x20);
    PGMIO_FLASH_MAPPING mapping;
    // These blocks take positions 0 to 7, so the two pages read from the image land at 8 and 9.
    for (unsigned i = 0; i < 8; ++i)
        mapping.add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "p", 0, 0, true, false, false));
    PGMIO_FILE_OPTIONS options;
    unsigned char mask = 0;
    EXPECT_TRUE(PGMIO_CCF::get_ru_info(&image, device, &options, mask, true, &mapping, nullptr, "f"));
    ASSERT_EQ(mapping.get_n_blocks(2), 10u);
    // Types go by position in the mapping, and the bits of earlier blocks carry over. Block 0 has
    // type 0 and gets kind 1; block 1 adds type 3 and gets kind 4; every later block adds nothing
    // and stays at 4.
    const unsigned expected[] = {1, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    for (unsigned k = 0; k < 10; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(mapping.get_block_list(2)[k]->get_kind(), expected[k]);
    }
}

TEST(PgmioCcf, UpdateInformationRefusals)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = option_area_device(world);
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    const ZUR_UROICE* qs = world.add("TKQS", 61);
    PGMIO_FILE_OPTIONS options;
    unsigned char mask = 0;

    // Without the update flag; a device that cannot update; a family-61 device.
    PGMIO_BITFIELD plain("t", 8 * 128);
    // The fifth argument chooses between remote (true) and local (false) update. The image has
    // neither flag, so both calls are refused with the same prompt.
    EXPECT_FALSE(PGMIO_CCF::get_ru_info(&plain, device, &options, mask, true, nullptr, nullptr, "f"));
    EXPECT_FALSE(PGMIO_CCF::get_ru_info(&plain, device, &options, mask, false, nullptr, nullptr, "f"));
    EXPECT_EQ(prompts(210047), 2u);
    plain.set_remote_update(true);
    EXPECT_FALSE(PGMIO_CCF::get_ru_info(&plain, fpga, &options, mask, true, nullptr, nullptr, "f"));
    EXPECT_EQ(prompts(210048), 1u);
    // A family-61 device gets a fixed answer, page 0 only and scheme 14, although no constants
    // were registered for it.
    EXPECT_TRUE(PGMIO_CCF::get_ru_info(&plain, qs, &options, mask, true, nullptr, nullptr, "f"));
    EXPECT_EQ(mask, 0xFE);
    EXPECT_EQ(static_cast<int>(options.get_mode()), 14);

    // An image that ends inside the option area or the page table.
    for (unsigned bytes : {0u, 8u, 20u, 71u})
    {
        SCOPED_TRACE(bytes);
        msg_test_clear_messages();
        // The area starts at byte 16 and the table of eight 6-byte entries ends at byte 72. So 0
        // and 8 bytes stop before the area, 20 stops inside it, and 71 is a single byte short of
        // the full table.
        PGMIO_BITFIELD short_image("t", 8 * bytes);
        // Both flags are set so that the image length is the remaining cause of the refusal.
        short_image.set_local_update(true);
        short_image.set_remote_update(true);
        PGMIO_FLASH_MAPPING mapping;
        EXPECT_FALSE(PGMIO_CCF::get_ru_info(&short_image, device, &options, mask, true, &mapping, nullptr, "f"));
        EXPECT_EQ(prompts(210047), 1u);
        // The length has to be checked before blocks are added, or a refused image would leave a
        // partly filled mapping behind.
        EXPECT_EQ(mapping.get_n_blocks(2), 0u);
    }
    // An option area that starts past the image.
    CHAIN_TEST_WORLD far_world;
    // Start 0x40000000 in bytes is 2^33 in bits, which wraps to 0 in 32-bit arithmetic and would
    // seem to lie inside the image.
    const ZUR_UROICE* far = option_area_device(far_world, 0x40000000);
    PGMIO_BITFIELD image("t", 8 * 128);
    image.set_local_update(true);
    EXPECT_FALSE(PGMIO_CCF::get_ru_info(&image, far, &options, mask, false, nullptr, nullptr, "f"));
}

TEST(PgmioCcf, LocalUpdateReadsThePageOneStart)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = option_area_device(world);
    for (bool allow : {false, true})
    {
        SCOPED_TRACE(allow);
        cfg_set_on("pgm_allow_page0_only_local_file", allow);
        for (std::uint32_t start : {0x1234u, 0x7FFFFFu})
        {
            PGMIO_BITFIELD image("t", 8 * 128);
            image.set_local_update(true);
            // Only the entry of page 1 is written; 0x7FFFFF sets all 23 start bits, which marks a
            // page without a start address.
            put_page(image, 24, 1, start, 4);
            PGMIO_FILE_OPTIONS options;
            unsigned char mask = 0;
            unsigned long page1 = 0;
            const bool ok = PGMIO_CCF::get_ru_info(&image, device, &options, mask, false, nullptr, &page1, "f");
            // For a local update the mask is fixed to page 0 and does not come from the option
            // area, whose mask byte is 0 here.
            EXPECT_EQ(mask, 0xFE);
            // The start is counted in words and answered in bytes, so 0x1234 becomes 0x2468. An
            // unset start answers 0xFFFFFFFF, and that is accepted only while the configuration
            // setting allows files with page 0 alone.
            EXPECT_EQ(page1, start == 0x1234u ? 0x2468ul : 0xFFFFFFFFul);
            EXPECT_EQ(ok, start == 0x1234u || allow);
        }
    }
    cfg_test_clear_overrides();
}

TEST(PgmioCcf, SerialDevicePageMaskFromTheImageMapping)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* asc = world.add(device_description("TKASC", 10, 100));
    // Mask 0x80 has only bit 7 set, which is where scheme 7 comes from when the image names no
    // scheme itself.
    PGMIO_PCF_FILE_INFO* record = give(world, asc, 1024, 0x80);
    PGMIO_BITFIELD image("t", 64);
    auto* sec = new PGMIO_SEC_BITFIELD(64, false);
    image.set_sec_bitfield(sec);
    auto* mapping = new PGMIO_FLASH_MAPPING();
    for (unsigned i = 0; i < 3; ++i)
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "p", 0, 0, true, false, false));
    image.set_flash_mapping(mapping);
    PGMIO_FILE_OPTIONS options;
    unsigned char mask = 0;
    EXPECT_TRUE(PGMIO_CCF::get_ru_info(&image, asc, &options, mask, true, nullptr, nullptr, "f"));
    // A serial device has no option area here, so the mask follows from the block count: three
    // blocks clear bits 0 to 2 and give 0xF8.
    EXPECT_EQ(mask, 0xF8);
    EXPECT_EQ(static_cast<int>(options.get_mode()), 7);
    // The secondary image's scheme wins over the record; otherwise an outdated file is refused.
    PGMIO_ASC_INFO outdated(0x1000, 0, 0, 0, 0);
    record->set_asc_info(&outdated);
    // The low bits hold scheme 13 next to the bit 0x20. With the value 0, set further down, the
    // image names no scheme and the record decides again.
    sec->set_asc_mode_info(0x20 | 13);
    EXPECT_TRUE(PGMIO_CCF::get_ru_info(&image, asc, &options, mask, true, nullptr, nullptr, "f"));
    EXPECT_EQ(static_cast<int>(options.get_mode()), 13);
    sec->set_asc_mode_info(0);
    EXPECT_FALSE(PGMIO_CCF::get_ru_info(&image, asc, &options, mask, true, nullptr, nullptr, "old.pof"));
    EXPECT_EQ(prompts(12947), 1u);
}

TEST(PgmioCcf, SizeOfPofDataTakesThePageWithTheGreatestStart)
{
    PGMIO_BITFIELD image("t", 8 * 64);
    // The table starts at byte 8, so this entry fills bytes 8 to 13. That is why the last check,
    // limited to 14 bytes, still counts this page and none after it.
    put_page(image, 8, 0, 0, 0x40);      // a lone page at 0: (0 + 0x10) words
    PGMIO_FLASH_MAPPING mapping;
    // The third and fourth arguments are bit positions that add up to the start of the table, here
    // 0 + 64. The fourth is also subtracted from the result: 0x10 words is 256 bits, less 64
    // leaves 192.
    EXPECT_EQ(PGMIO_CCF::get_size_of_pof_data(image.get_base_address(), 0xFE, 0, 64, &mapping, 64), 0x10u * 16 - 64);
    EXPECT_EQ(mapping.get_n_blocks(2), 1u);
    put_page(image, 8, 1, 0x20, 0x40);
    // This page would end at word 0x108, far beyond page 1, which ends at 0x30. The greatest start
    // decides, not the greatest end, so the answer stays at 0x30 words.
    put_page(image, 8, 2, 0x08, 0x400);  // after a higher page: does not count
    EXPECT_EQ(PGMIO_CCF::get_size_of_pof_data(image.get_base_address(), 0xF8, 0, 64, nullptr, 64), 0x30u * 16 - 64);
    // No page in use adds no block; an end below the option area answers 0.
    EXPECT_EQ(PGMIO_CCF::get_size_of_pof_data(image.get_base_address(), 0xFF, 0, 64, &mapping, 64), 0u);
    EXPECT_EQ(mapping.get_n_blocks(2), 1u);
    EXPECT_EQ(PGMIO_CCF::get_size_of_pof_data(image.get_base_address(), 0xFE, 0, 0x10000, nullptr, 64), 0u);
    // Entries past the data are skipped.
    EXPECT_EQ(PGMIO_CCF::get_size_of_pof_data(image.get_base_address(), 0x00, 0, 64, nullptr, 14), 0x10u * 16 - 64);
}

TEST(PgmioCcf, PageBlocksHoldNoMoreThanTheImage)
{
    // Every page of a 72-byte image claims the largest size (2^25 - 1 nibbles, 16 MiB): the
    // blocks stay at the image's 576 bits, while the data size still counts the full page.
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = option_area_device(world);
    // 72 bytes is exactly where the page table ends, the shortest image that still holds all eight
    // entries.
    PGMIO_BITFIELD image("t", 8 * 72);
    image.set_remote_update(true);
    image.get_base_address()[16 + 2] = 0x00;  // page mask: all eight pages
    for (unsigned page = 0; page < 8; ++page)
        put_page(image, 24, page, 0x10 * page, 0x1FFFFFF);
    PGMIO_FLASH_MAPPING mapping;
    PGMIO_FILE_OPTIONS options;
    unsigned char mask = 0;
    EXPECT_TRUE(PGMIO_CCF::get_ru_info(&image, device, &options, mask, true, &mapping, nullptr, "f"));
    ASSERT_EQ(mapping.get_n_blocks(2), 8u);
    for (unsigned k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(mapping.get_block_bit_size(2, k), 576u);
        // Starts are 0x10 words apart, which is 0x20 bytes.
        EXPECT_EQ(mapping.get_block_start_address(2, k), 0x20u * k);
        ASSERT_NE(mapping.get_block(2, k)->get_data(), nullptr);
        // Byte 71 is the last one a 576-bit block holds, so reading it shows that the block has
        // data for its full length.
        EXPECT_EQ(mapping.get_block(2, k)->get_data()[71], 0xFF);
    }
    // (0x70 + (4 * (2^25 - 1) + 15) / 16) words, less the option area's 128 bits.
    EXPECT_EQ(options.get_rmt_upt_options()->m_size, (0x70u + 0x800000u) * 16u - 128u);
    // A block smaller than the image keeps its size.
    PGMIO_FLASH_MAPPING small;
    put_page(image, 24, 0, 0, 0x10);
    // Here the table position is given entirely by the third argument, bit 192 or byte 24, and
    // nothing is subtracted. 0x10 nibbles is 64 bits, or 4 words.
    EXPECT_EQ(PGMIO_CCF::get_size_of_pof_data(image.get_base_address(), 0xFE, 8 * 24, 0, &small, 72), 0x4u * 16);
    EXPECT_EQ(small.get_block_bit_size(2, 0), 0x40u);
}

namespace
{
// A map of one region over a one-bit CRAM whose only frame carries no rectangle.
class CCF_TEST_SEU_MAP final : public PGMIO_SENSITIVITY_MAP
{
public:
    // The one data byte passed here matches m_sensitivity_data_bytes = 1 in the definition; the
    // two have to change together.
    explicit CCF_TEST_SEU_MAP(const ZUR_UROICE* device)
        : PGMIO_SENSITIVITY_MAP(device, definition(device), pgmio_create_pcf_sensitivity_map_data({0x01}))
    {
    }

private:
    // Static because it runs in the initializer list, before the base object exists.
    static PGMIO_SENSITIVITY_DEFINITION* definition(const ZUR_UROICE* device)
    {
        auto* scheme = new PGMIO_SENSITIVITY_SCHEME();
        scheme->m_rows = 1;
        scheme->m_cols = 1;
        auto* def = new PGMIO_SENSITIVITY_DEFINITION_PCF(scheme);
        def->m_frames = 1;
        def->m_frame_bits = 1;
        // Each lookup table has a single entry, in line with one frame of one bit; a larger frame
        // count would need longer tables.
        def->m_bdata_to_boffset = {0};
        def->m_badd_to_asd_frame = {0};
        def->m_badd_to_offset_map = {0};
        def->m_badd_to_data_offset = {0};
        def->m_offset_map = {{0}};
        def->m_offset_map_entries = {1};
        def->m_sensitivity_data_bytes = 1;
        def->set_device(device);
        return def;
    }
};
} // namespace

TEST(PgmioCcf, WritersGoThroughTheirProviders)
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER folder;
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    const std::string smh = folder.file("design.hexout");
    auto ccf = ccf_setup(nullptr, 1, "", smh);
    // Three different failures come before the successful write: no element at all, an element
    // without a map, and a map without a definition. The first has its own prompt, the other two
    // share a message.
    EXPECT_FALSE(ccf->write_smh());
    EXPECT_EQ(prompts(210020), 1u);
    PGM_CHAIN_ELEMENT* e = element(fpga);
    ccf->add_chain_element(e, CCF_CUR, 0, 0);
    EXPECT_FALSE(ccf->write_smh());
    EXPECT_EQ(chain_test_count("EPGMIO_SOF_NO_ADV_SEU_DETECTION"), 1u);
    // A map without a device definition carries no data to write.
    e->set_sensitivity_map(new CHAIN_TEST_SENSITIVITY_MAP());
    EXPECT_FALSE(ccf->write_smh());
    EXPECT_EQ(chain_test_count("EPGMIO_SOF_NO_ADV_SEU_DETECTION"), 2u);
    // The test frees the old map itself before it puts another in its place.
    delete e->get_sensitivity_map();
    e->set_sensitivity_map(new CCF_TEST_SEU_MAP(fpga));
    // The data record announces 0x30 = 48 bytes, the sum 32 + 4 * 4, and the positions 0x20, 0x24
    // and 0x28 follow the magic with the low byte first. The 57 characters compared are the first
    // line with its newline, 16, plus 41 of the second.
    EXPECT_TRUE(ccf->write_smh());
    // A 0x12 image of 32 + 4 + 4 + 4 + 4 bytes at ascending addresses: magic, then the header's
    // positions.
    EXPECT_EQ(test_read_file<std::string>(smh).substr(0, 57),
              ":020000040000FA\n:3000000041534412200000002400000028000000");
    // The folder "missing" is never created. The element has a complete map, so the failure comes
    // from opening the file.
    auto unwritable = ccf_setup(nullptr, 1, "", folder.file("missing/design.hexout"));
    unwritable->add_chain_element(element(fpga), CCF_CUR, 0, 0);
    unwritable->get_device_chain(0, 0).front()->set_sensitivity_map(new CCF_TEST_SEU_MAP(fpga));
    EXPECT_FALSE(unwritable->write_smh());

    PGMIO_BITFIELD image("t", 64);
    // Has to exist before write_pof is called, since it receives the call and records it for the
    // checks.
    CHAIN_TEST_POFIO pofio;
    EXPECT_TRUE(PGMIO_CCF::write_pof(FIO_PATH("/tmp/out/x.pof"), &image, fpga));
    ASSERT_EQ(pofio.calls.size(), 1u);
    EXPECT_EQ(pofio.calls[0].kind, "pof");
    EXPECT_EQ(pofio.calls[0].name, "TKFPGA");
}

// ---- Usage record

TEST(PgmioCcf, UsageRecordNamesAndSchemes)
{
    // A single instance serves the whole process, so what is set here stays visible to tests that
    // run later.
    PGMIO_TALKBACK_DATA& data = PGMIO_TALKBACK_DATA::get_instance();
    data.set_cfg_device_name("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // 36 characters go in and the first 31 come back.
    EXPECT_EQ(std::string(data.get_cfg_device_name()), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    // An empty name and a null pointer both fall back to "None", so the record never shows a blank
    // device.
    data.set_cfg_device_name("");
    EXPECT_EQ(std::string(data.get_cfg_device_name()), "None");
    data.set_cfg_device_name(nullptr);
    EXPECT_EQ(std::string(data.get_cfg_device_name()), "None");
    // 22 still has a name and 23 does not. Values past the names and negative ones answer an empty
    // text, so a lookup must check its range at both ends.
    const std::pair<int, const char*> schemes[] = {{0, "1-bit Passive Serial"}, {13, "Active Serial x4"},
                                                   {22, "BNST x32"},            {23, ""},
                                                   {40, ""},                    {-2, ""}};
    for (const auto& s : schemes)
    {
        data.set_config_scheme(PGMIO_CONFIG_SCHEME(s.first));
        EXPECT_EQ(data.get_config_scheme_str(), s.second) << s.first;
    }
    // Setting a name and a scheme does not count as recording a device.
    EXPECT_EQ(data.get_n_devices(), 0u);
}
