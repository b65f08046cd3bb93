/*
 * Checks which programming file kinds a device may have, when a path counts as regression output,
 * what the JTAG file step writes, and how a page of compiled bitstreams is built. Supported kinds
 * are compared as masks in which bit k stands for kind k. The programming file tests share a
 * fixture: scripted input files, writers that record their calls, and a receipt with one line per
 * file written. Options choose the kinds, the inputs are read first, then one write step runs per
 * kind that is both requested and supported. Configuration switches outlive a call, so tests that
 * set them clear them.
 */
#include "pgmio_jtag_outputs.h"

#include "cfg.h"
#include "cfg_test.h"
#include "pgmio_f2p.h"
#include "pgmio_post_compile_test_world.h"

#include <gtest/gtest.h>

namespace
{
constexpr unsigned ILLEGAL_FILE_TYPE = 210056;

// Sets bit k for each kind number k, so bits({1, 2, 3, 8, 16}) is 2 + 4 + 8 + 256 + 65536 =
// 0x1010E. A kind must stay below 32, since a wider shift of a 32-bit value is undefined. Listing
// a kind twice changes nothing, because the bits are or-ed.
std::uint32_t bits(std::initializer_list<unsigned> kinds)
{
    std::uint32_t mask = 0;
    for (unsigned k : kinds)
        mask |= 1u << k;
    return mask;
}

// Options asking for every kind.
void ask_all_kinds(PGMIO_FILE_OPTIONS& o)
{
    // Sixteen setters for the kind numbers 1 to 16. KindsByUserFamily expects all sixteen bits in
    // the requested mask, so a setter dropped here makes every row of that test fail.
    o.set_create_jam_file(true);
    o.set_create_jbc_file(true);
    o.set_create_isc_file(true);
    o.set_create_rbf_file(true);
    o.set_create_dat_file(true);
    o.set_create_ttf_file(true);
    o.set_create_hex_file(true);
    o.set_create_svf_file(true);
    o.set_create_cfg_jam_file(true);
    o.set_create_cfg_jbc_file(true);
    o.set_create_cfg_isc_file(true);
    o.set_create_hexpof_file(true);
    o.set_create_cfg_svf_file(true);
    o.set_create_sof_file(true);
    o.set_create_pof_file(true);
    o.set_create_pld_pof_file(true);
}

// The name is built from the family number, so family 10 gives "DEV10", the name the warning text
// is compared with. One number fills both family parameters. The caller owns the device.
std::unique_ptr<ZUR_UROICE> device_of(int user_family, int die = 1)
{
    return std::unique_ptr<ZUR_UROICE>(ZUR_UROICE_FACTORY::create_device(
        "DEV" + std::to_string(user_family), DEV_DEVICE_ENUM(die), DEV_FAMILY_ENUM(user_family),
        DEV_FAMILY_ENUM(user_family), DEV_PKG_ENUM(0), 0, "", "", false, false, false, true, false,
        new PGMIO_DEVICE_INFO(), 0, 0, 0, 0, 0));
}
}  // namespace

// ---- Supported kinds

TEST(PgmioSupportedFile, KindsByUserFamily)
{
    const std::uint32_t standard = bits({1, 2, 4, 5, 6, 7, 8, 14, 15});
    const std::uint32_t cpld = bits({1, 2, 3, 8, 16});
    struct Row
    {
        int family;
        // Matters where one family has dies with different kinds: family 58 gains kind 12 with die
        // 673, while die 1 goes without it.
        int die;
        std::uint32_t supported;
    };
    const Row rows[] = {
        {10, 1, bits({15})},           {21, 1, bits({15})},
        {22, 1, bits({9, 10, 13, 15})}, {29, 1, bits({4, 6, 7, 14, 15})},
        {34, 1, bits({9, 10, 12, 13, 15})},
        {35, 1, cpld}, {37, 1, cpld}, {39, 1, cpld}, {41, 1, cpld}, {57, 1, cpld}, {40, 1, standard},
        {58, 1, bits({9, 10, 13, 15})}, {58, 673, bits({9, 10, 12, 13, 15})},
        {20, 1, standard}, {61, 1, standard},
    };
    // One options object serves every row and asks for everything, so differences between the rows
    // can only come from the device.
    PGMIO_FILE_OPTIONS options;
    ask_all_kinds(options);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + "/" + std::to_string(row.die));
        const auto device = device_of(row.family, row.die);
        const PGMIO_SUPPORTED_FILE supported(device.get(), &options);
        EXPECT_EQ(supported.get_supported_mask(), row.supported);
        // The requested mask follows the options alone. It stays at all sixteen kinds even for
        // family 10, which supports just kind 15.
        EXPECT_EQ(supported.get_requested_mask(), bits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        EXPECT_FALSE(supported.is_supported(PGMIO_KIND_CFG_ISC, "isc"));  // never supported
    }
}

TEST(PgmioSupportedFile, WarnsOnlyForRequestedKinds)
{
    // Must exist before the first query, so that the empty list checked below really means that no
    // message was posted.
    MSG_TEST_CAPTURE capture;
    const auto device = device_of(10);
    PGMIO_FILE_OPTIONS options;
    options.set_create_jam_file(true);
    options.set_create_pof_file(true);
    const PGMIO_SUPPORTED_FILE supported(device.get(), &options);
    EXPECT_TRUE(supported.is_supported(PGMIO_KIND_POF, "pof"));
    EXPECT_FALSE(supported.is_supported(PGMIO_KIND_SVF, "svf"));  // not requested: silent
    // Checked before the JAM query, which is the one that warns. A supported kind and a kind that
    // nobody requested have both been asked about by now.
    EXPECT_TRUE(msg_test_get_messages().empty());
    EXPECT_FALSE(supported.is_supported(PGMIO_KIND_JAM, "jam"));
    const auto messages = msg_test_get_messages();
    // An assertion rather than an expectation, since the first message is indexed next.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, ILLEGAL_FILE_TYPE);
    // The text joins the device name with the file type string handed to is_supported, not with
    // the kind number.
    EXPECT_EQ(messages[0].text, "Device DEV10 does not support jam file type");
}

// ---- Regression output

TEST(PgmioRegressionOutput, SwitchesAndPathLevels)
{
    struct Row
    {
        bool chiptest;
        bool regtest;
        const char* path;
        bool expected;
    };
    // The path rule counts from the end: file name, one case folder, then plov10k or qev7kae, then
    // torvane_regtest. "/r/torvane_regtest/plov10k/top" fails because it lacks the case folder.
    // The chiptest switch accepts "/x/top", which has none of these levels, while a matching path
    // with both switches off is still refused.
    const Row rows[] = {
        {true, false, "/x/top", true},
        {false, false, "/r/torvane_regtest/plov10k/case/top", false},
        {false, true, "/r/torvane_regtest/plov10k/case/top", true},
        {false, true, "/torvane_regtest/qev7kae/case/top", true},
        {false, true, "/r/torvane_regtest/PLOV10K/case/top", false},     // case-sensitive
        {false, true, "/r/torvane_regtest/plov10kx/case/top", false},
        {false, true, "/r/torvane_regtest/case/plov10k/top", false},     // wrong levels
        {false, true, "/r/torvane_regtest/plov10k/top", false},
        {false, true, "/plov10k/case/top", false},                       // fewer than 4 levels
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        // Both switches are set for every row, also to false, so that no row inherits a value from
        // the one before.
        cfg_set_on("pgmio_chiptest", row.chiptest);
        cfg_set_on("pgmio_regtest", row.regtest);
        EXPECT_EQ(is_regression_test_output(FIO_PATH(row.path)), row.expected);
    }
    cfg_test_clear_overrides();
}

// ---- JTAG programming files

class PgmioProgrammingFiles : public ::testing::Test
{
protected:
    // A path without extension. The code under test derives both sides from it: inputs such as
    // top.sof and top_1.sof, and outputs such as top_x.jam.
    FIO_PATH base() const { return FIO_PATH(world.file("top")); }

    POST_COMPILE_WORLD world;
    RECORDING_POST_COMPILE writers;
    // Lines are appended and never cleared by the call, so a test that calls twice has to empty it
    // in between to count the second run alone.
    std::vector<std::string> receipt;
};

TEST_F(PgmioProgrammingFiles, ChainOfEveryPofFile)
{
    const ZUR_UROICE* device = world.add("ZB20", 20);
    for (const char* name : {"top.sof", "top_1.sof", "top_2.sof"})
        world.script(device, name);
    PGMIO_FILE_OPTIONS options;
    options.set_create_jam_file(true);
    options.set_create_svf_file(true);
    // Three files mean top.sof, top_1.sof and top_2.sof: the first has no number and the count is
    // not the highest suffix.
    options.set_n_pof_files(3);
    // The two flags choose the configuration device variant and reading from POF instead of SOF.
    // The last argument is put into the output names only; the inputs keep their plain names.
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, false, false, &receipt, "_x"));
    const std::vector<std::string> expected_calls = {
        "jam top_x.jam <- top.sof:ZB20 top_1.sof:ZB20 top_2.sof:ZB20",
        "svf top_x.svf <- top.sof:ZB20 top_1.sof:ZB20 top_2.sof:ZB20",
    };
    // Each format gets the whole chain in file order, in one call, instead of one output per input
    // file.
    EXPECT_EQ(writers.calls, expected_calls);
    const std::vector<std::string> expected_receipt = {
        "JEDEC STAPL ASCII file ; " + world.file("top_x.jam"),
        "SVF file ; " + world.file("top_x.svf"),
    };
    EXPECT_EQ(receipt, expected_receipt);
}

TEST_F(PgmioProgrammingFiles, UnreadableOrNoFiles)
{
    const ZUR_UROICE* device = world.add("ZB20", 20);
    world.script(device, "top.sof");
    // Scripted although top_1.sof is not. The list of reads below ends at top_1.sof, which shows
    // that reading stops at the first failure and never gets to this file.
    world.script(device, "top_2.sof");
    PGMIO_FILE_OPTIONS options;
    options.set_create_jam_file(true);

    options.set_n_pof_files(3);  // top_1.sof is missing: nothing written
    EXPECT_FALSE(pgmio_write_programming_files(base(), &options, false, false, &receipt, ""));
    EXPECT_TRUE(writers.calls.empty());
    EXPECT_EQ(world.reader.reads(), (std::vector<std::string>{world.file("top.sof"), world.file("top_1.sof")}));

    // With no input files there is nothing to fail, so the result is true even though a JAM file
    // is still requested.
    options.set_n_pof_files(0);
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, false, false, &receipt, ""));
    options.set_n_pof_files(1);  // from POF: top.pof does not exist
    EXPECT_FALSE(pgmio_write_programming_files(base(), &options, false, true, &receipt, ""));
    options.set_create_jam_file(false);  // nothing asked: nothing read
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, false, true, &receipt, ""));
    options.set_create_cfg_isc_file(false);
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, true, true, &receipt, ""));
    // Covers all five calls above, both the failed ones and those that had nothing to do.
    EXPECT_TRUE(writers.calls.empty());
    EXPECT_TRUE(receipt.empty());
}

TEST_F(PgmioProgrammingFiles, FailedStepKeepsTheResultFalse)
{
    const ZUR_UROICE* device = world.add("ZB20", 20);
    world.script(device, "top.sof");
    PGMIO_FILE_OPTIONS options;
    options.set_create_jam_file(true);
    options.set_create_jbc_file(true);
    options.set_create_isc_file(true);  // not a kind of family 20: warned, skipped
    // Makes the JAM step report failure. Its call is still recorded, which is why two calls are
    // expected below but just one receipt line.
    writers.failing = {"jam"};
    EXPECT_FALSE(pgmio_write_programming_files(base(), &options, false, false, &receipt, ""));
    ASSERT_EQ(writers.calls.size(), 2u);  // the JBC step still ran
    // A receipt line is added after a step succeeds, so the failed JAM file leaves none.
    EXPECT_EQ(receipt, std::vector<std::string>{"STAPL Byte Code file ; " + world.file("top.jbc")});
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{ILLEGAL_FILE_TYPE});

    writers.failing.clear();
    // Without this the JBC line of the first run would remain and the count below would be three.
    receipt.clear();
    options.set_create_isc_file(false);
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, false, false, &receipt, ""));
    EXPECT_EQ(receipt.size(), 2u);
}

TEST_F(PgmioProgrammingFiles, ConfigurationDeviceJamAndHex)
{
    const ZUR_UROICE* device = world.add("ZCFI", 34);
    world.script(device, "top.pof");
    PGMIO_FILE_OPTIONS options;
    options.set_create_cfg_jam_file(true);
    options.set_create_hexpof_file(true);
    options.set_create_cfg_isc_file(true);
    options.set_create_jam_file(true);  // a plain kind: not written in the variant
    options.set_hex_address_count_up(true);
    // The result is true although the ISC kind is refused with a message: an unsupported kind is
    // skipped, not counted as a failure. The suffix argument has no effect in this variant, whose
    // outputs carry "_zpd".
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, true, true, &receipt, "_ignored"));
    // The hex file does not pass through the recorded writers, so it is checked by its receipt
    // line and by its existence on disk.
    EXPECT_EQ(writers.calls, std::vector<std::string>{"jam top_zpd.jam <- top.pof:ZCFI"});
    const std::vector<std::string> expected = {
        "JEDEC STAPL ASCII file ; " + world.file("top_zpd.jam"),
        "Ulvek Hexadecimal file ; " + world.file("top_zpd.hexout"),
    };
    EXPECT_EQ(receipt, expected);
    EXPECT_TRUE(world.exists("top_zpd.hexout"));
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{ILLEGAL_FILE_TYPE});  // the ISC
}

TEST_F(PgmioProgrammingFiles, RegressionSiblingUnknownToTheCatalogue)
{
    const ZUR_UROICE* device = world.add("TKQAE32", 37);
    world.script(device, "top.pof");
    PGMIO_FILE_OPTIONS options;
    options.set_create_jam_file(true);
    // Makes the output count as regression output whatever the path, which is what starts the
    // search for a sibling device.
    cfg_set_on("pgmio_chiptest", true);
    // "TKQB32" is not in the catalogue: the element stays as read.
    EXPECT_TRUE(pgmio_write_programming_files(base(), &options, false, true, &receipt, ""));
    cfg_test_clear_overrides();
    EXPECT_EQ(writers.calls, std::vector<std::string>{"jam top.jam <- top.pof:TKQAE32"});
    // A sibling that cannot be found is no error and is not even reported.
    EXPECT_TRUE(world.posted_ids().empty());
}

// ---- Compiled bitstreams

TEST(PgmioCompiledBitstreamPage, LanesAreCopiesOfTheLists)
{
    std::vector<std::deque<PGMIO_BIT_VECTOR*>> lists(2);
    // Fills every byte that the bits touch with rising values: 20 bits from 0x10 take (20 + 7) / 8
    // = 3 bytes, 0x10, 0x11 and 0x12. Sizes, paddings and block types differ between the frames
    // below, so a swapped or dropped attribute shows.
    auto frame = [](unsigned long n_bits, unsigned char first, std::uint32_t padding, PGMIO_BIT_VECTOR_TYPE type,
                    std::uint32_t block) {
        auto* f = new PGMIO_BIT_VECTOR(n_bits, false, type);
        for (unsigned i = 0; i < (n_bits + 7) / 8; ++i)
            f->get_base_address()[i] = static_cast<unsigned char>(first + i);
        f->set_padding(padding);
        f->set_fbgen_block_type(block);
        return f;
    };
    lists[0] = {frame(20, 0x10, 3, PGMIO_BIT_VECTOR_TYPE(2), 5), frame(16, 0x40, 0, PGMIO_GENERAL_BV_FRAME, 0)};
    lists[1] = {frame(12, 0x80, 7, PGMIO_BIT_VECTOR_TYPE(4), 9)};
    std::unique_ptr<PGMIO_LOGICAL_PAGE> page(pgmio_compiled_bitstream_page(lists, 2));
    ASSERT_EQ(page->get_n_lanes(), 2u);
    for (unsigned lane = 0; lane < 2; ++lane)
    {
        const auto copies = page->get_lane(lane);
        ASSERT_EQ(copies.size(), lists[lane].size());
        for (std::size_t i = 0; i < copies.size(); ++i)
        {
            SCOPED_TRACE(std::to_string(lane) + "/" + std::to_string(i));
            const PGMIO_BIT_VECTOR* from = lists[lane][i];
            const PGMIO_BIT_VECTOR* to = copies[i];
            // The copies must be separate objects, because the page and the lists have their own
            // lifetimes and the lists' frames are deleted by hand below.
            EXPECT_NE(from, to);
            EXPECT_EQ(to->get_bit_size(), from->get_bit_size());
            EXPECT_EQ(to->get_padding(), from->get_padding());
            EXPECT_EQ(to->get_type(), from->get_type());
            EXPECT_EQ(to->get_fbgen_block_type(), from->get_fbgen_block_type());
            // Compares whole bytes, so the unused high bits of a 20-bit or 12-bit frame must be
            // copied too.
            EXPECT_EQ(std::memcmp(to->get_base_address(), from->get_base_address(), (from->get_bit_size() + 7) / 8), 0);
        }
    }
    for (auto& list : lists)
        for (PGMIO_BIT_VECTOR* f : list)
            delete f;
}
