// The conversion writer's single-stream outputs (RBF order and gzip, DAT dump lines and
// titles, the flash-HEX refusal, FIF through its provider and the shared CRC), the automatic
// RPD lengths in 64 bits and the fault-injection entry without a provider.
#include "pgmio_conversion_writer.h"

#include "asherbyl.h"
#include "cfg.h"
#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_conversion_services.h"
#include "pgmio_f2p.h"
#include "pgmio_fif_interface.h"
#include "pgmio_name_tables.h"
#include "pgmio_options.h"
#include "scripted_catalogue.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Frames given in stream order with byte values; their deque is back to front.
std::deque<PGMIO_BIT_VECTOR*> frames_of(const std::vector<std::vector<unsigned char>>& stream,
                                        std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>>& owned,
                                        std::vector<std::uint32_t> block_types = {})
{
    // Pushing to the front reverses the stream, so frames A, B, C become a lane of C, B, A and the
    // back of the deque is the first frame out. The lane holds raw pointers into owned, which stay
    // valid when that vector grows, because the frames themselves sit on the heap.
    std::deque<PGMIO_BIT_VECTOR*> lane;
    for (std::size_t i = 0; i < stream.size(); ++i)
    {
        // The constructor takes a length in bits, hence the factor of 8; the copy below relies on
        // that room, since it writes straight to the base address without a bounds check.
        owned.push_back(std::make_unique<PGMIO_BIT_VECTOR>(8 * stream[i].size(), false, PGMIO_CORE_FRAME));
        std::copy(stream[i].begin(), stream[i].end(), owned.back()->get_base_address());
        // The list of block types may be shorter than the stream, or empty; frames beyond its end
        // keep the type they were constructed with.
        if (i < block_types.size())
            owned.back()->set_fbgen_block_type(block_types[i]);
        lane.push_front(owned.back().get());
    }
    return lane;
}

// Scratch folder, options and setup for one test. The setup is built on the address of options, so
// tests switch outputs on through w.options after construction and the writer sees the change.
// options is declared before setup and therefore outlives it; moving a WORLD would leave the setup
// pointing at the old options.
struct WORLD
{
    TEST_FOLDER folder{"conversion_"};
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> setup;
    std::vector<std::string> receipt;
    WORLD(const std::string& name)
    {
        // A neutral start: with POF and PFL off, a folder listing shows just what the test itself
        // asked for, and the row that asks for no output depends on this.
        options.set_mode(PGMIO_CONFIG_SCHEME(0));
        options.set_create_pof_file(false);
        options.set_create_pfl_file(false);
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file(name)), "NONE", &options, 1, 1);
    }
};

// Stands in for the FIF provider while it is in scope. Construction registers it and keeps the
// engine it displaced, and destruction puts that one back, so nested instances must end in reverse
// order.
class RECORDING_FIF final : public PGMIO_FIF_ENGINE
{
public:
    RECORDING_FIF() : m_replaced(pgmio_register_fif_engine(this)) {}
    ~RECORDING_FIF() override { pgmio_register_fif_engine(m_replaced); }
    std::uint32_t crc = 0;
    std::size_t frames = 0;
    int calls = 0;
    // Creates no file and reports success, so the writer carries on; the CRC and the frame count
    // are copied out for checks after the call.
    bool pgmio_fif_write(const FIO_PATH&, const std::deque<PGMIO_BIT_VECTOR*>& lane, PGMIO_CCF*,
                         std::uint32_t rbf_crc32) override
    {
        ++calls;
        crc = rbf_crc32;
        frames = lane.size();
        return true;
    }

private:
    PGMIO_FIF_ENGINE* m_replaced;
};

// getline drops the newline and yields no extra entry after a final one, so the size of the result
// is the true line count.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
}  // namespace

TEST(PgmioConversionWriter, PrFramesBecomeTheRbfInStreamOrder)
{
    WORLD w("design.rbf");
    w.options.set_create_rbf_file(true);
    // The PR entry takes the list directly rather than a page, so the frames stay with owned,
    // which must outlive both writes below.
    std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
    // The generator's list holds its frames last first.
    const std::deque<PGMIO_BIT_VECTOR*> list = frames_of({{1, 2}, {3}, {4, 5, 6}}, owned);
    ASSERT_TRUE(pgmio_write_pr_bitstream_files(list, w.setup.get(), nullptr, &w.receipt, 7));
    // The list runs {4,5,6}, {3}, {1,2}; reading it from the back gives 1 to 6, so a writer
    // walking from the front would fail here.
    EXPECT_EQ(test_read_file(w.folder.file("design.rbf")), std::string("\x01\x02\x03\x04\x05\x06", 6));
    ASSERT_EQ(w.receipt.size(), 1u);
    EXPECT_EQ(w.receipt[0], "Raw Binary File , Compression Ratio = 7 ; " + w.folder.file("design.rbf"));

    // The gzip form unpacks to the same stream.
    w.options.set_use_gz_compression(true);
    // Overwrites the same design.rbf, and also shows that a null receipt is accepted.
    ASSERT_TRUE(pgmio_write_pr_bitstream_files(list, w.setup.get(), nullptr, nullptr, 0));
    // Without the tool only the unpacking is skipped; the plain RBF and its receipt have already
    // been checked.
    if (!outside_tool_installed(OUTSIDE_TOOL::ZCAT, "the gzip RBF is not unpacked"))
        return;
    const std::string plain = w.folder.file("plain.bin");
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::ZCAT) + " '" + w.folder.file("design.rbf") + "' > '" + plain + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test_read_file(plain), std::string("\x01\x02\x03\x04\x05\x06", 6));
}

TEST(PgmioConversionWriter, RbfAndFifShareTheCrc)
{
    WORLD w("design.rbf");
    w.options.set_create_rbf_file(true);
    w.options.set_create_fif_file(true);
    std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
    std::vector<unsigned char> bytes(32);
    // Gives 32 different values from 1 to 218 with no wrap, so a shifted or swapped byte shows up.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    PGMIO_LOGICAL_PAGE page(1);
    // The frame receives a copy of bytes, so bytes remains an untouched reference for the CRC and
    // for the second write.
    std::deque<PGMIO_BIT_VECTOR*> lane = frames_of({bytes}, owned);
    // release empties the unique_ptr without deleting the frame, so the pointers in lane stay
    // good. Leaving them owned would have both owned and the page delete the same frame.
    for (auto& v : owned)
        v.release();  // the page owns its frames
    page.set_lane(lane, 0);
    RECORDING_FIF fif;
    ASSERT_TRUE(pgmio_write_conversion_files({&page}, *w.setup, nullptr, 0));
    // The expected CRC covers all 256 bits of the input as given, including the original values
    // 113, 120, 127 and 134 at bytes 16 to 19, where the result is then stored.
    const std::uint32_t crc = ASHERBYL::lsb_calculate_crc32(bytes.data(), 0, 8 * bytes.size(), 0, 0xC8DF352Fu, false, true);
    EXPECT_EQ(fif.calls, 1);
    EXPECT_EQ(fif.crc, crc);
    EXPECT_EQ(fif.frames, 1u);
    const std::string rbf = test_read_file(w.folder.file("design.rbf"));
    // The CRC replaces four bytes of the stream; it does not lengthen it.
    ASSERT_EQ(rbf.size(), 32u);
    // Reads bytes 16 to 19 with the lowest byte first, so 78 56 34 12 would be 0x12345678. The
    // casts to unsigned char stop bytes of 0x80 and above from being sign-extended into the higher
    // bits.
    const std::uint32_t stored = std::uint32_t(static_cast<unsigned char>(rbf[16])) |
                                 std::uint32_t(static_cast<unsigned char>(rbf[17])) << 8 |
                                 std::uint32_t(static_cast<unsigned char>(rbf[18])) << 16 |
                                 std::uint32_t(static_cast<unsigned char>(rbf[19])) << 24;
    EXPECT_EQ(stored, crc);

    // RBF alone passes no CRC: the stream is written as it is.
    w.options.set_create_fif_file(false);
    // The same page is written again, so this also requires that the first call left no CRC behind
    // in the page's frame.
    ASSERT_TRUE(pgmio_write_conversion_files({&page}, *w.setup, nullptr, 0));
    EXPECT_EQ(test_read_file(w.folder.file("design.rbf")), std::string(bytes.begin(), bytes.end()));
}

TEST(PgmioConversionWriter, DatDumpLinesAndIndexTitles)
{
    // A 32-byte frame at 16 bytes a line takes 2 lines and at 4 takes 8. The settings 3 and 32 are
    // both expected to give 16 lines, that is two bytes a line.
    struct ROW
    {
        const char* per_line;
        std::size_t data_lines;  // of the 32-byte frames
    } rows[] = {{"3", 16}, {"32", 16}, {"16", 2}, {"4", 8}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.per_line);
        cfg_set_value("PGMIO_DAT_BYTE_COUNT_PER_LINE", row.per_line);
        WORLD w("design.dat");
        w.options.set_create_dat_file(true);
        std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
        const std::vector<unsigned char> bytes(32, 0xAB);
        // The third frame has a different block type, which is what changes its title and restarts
        // its index at 0.
        std::deque<PGMIO_BIT_VECTOR*> lane = frames_of({bytes, bytes, bytes}, owned, {0, 0, 5});
        PGMIO_LOGICAL_PAGE page(1);
        for (auto& v : owned)
            v.release();
        page.set_lane(lane, 0);
        ASSERT_TRUE(pgmio_write_conversion_files({&page}, *w.setup, &w.receipt, 0));
        const std::vector<std::string> lines = lines_of(test_read_file(w.folder.file("design.dat")));
        ASSERT_EQ(lines.size(), 3 * (1 + row.data_lines));
        const std::string core = PGMIO_BIT_VECTOR_TYPE_NAMES[PGMIO_CORE_FRAME];
        EXPECT_EQ(lines[0], "# " + core + " - Index 0 - 32 Bytes");
        EXPECT_EQ(lines[1 + row.data_lines], "# " + core + " - Index 1 - 32 Bytes");
        EXPECT_NE(lines[2 * (1 + row.data_lines)].find(" (" + core + ") - Index 0 - 32 Bytes"), std::string::npos);
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(lines[2 * (1 + row.data_lines)].rfind("# FBGEN ", 0), 0u);
        ASSERT_EQ(w.receipt.size(), 1u);
        EXPECT_EQ(w.receipt[0], "ICD DAT File ; " + w.folder.file("design.dat"));
    }
}

TEST(PgmioConversionWriter, FlashHexWithOtherStreamsIsRefused)
{
    WORLD w("design.hexout");
    w.options.set_create_flhex_file(true);
    w.options.set_create_ttf_file(true);
    PGMIO_LOGICAL_PAGE page(1);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(pgmio_write_conversion_files({&page}, *w.setup, nullptr, 0));
    ASSERT_EQ(msg_test_get_messages().size(), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_INVALID_CONVERSION_SETTING");
    // The refusal must come before any output is opened, so not even an empty file may remain.
    EXPECT_TRUE(w.folder.names().empty());
}

TEST(PgmioConversionWriter, AutomaticRpdLengthsIn64Bits)
{
    // 2^31 bits; the ull suffix makes the arithmetic 64-bit, as twice this value is 2^32, which a
    // 32-bit type would turn into 0.
    const std::uint64_t gbit2 = 1ull << 31;
    // Used bytes count as bits: 520 bytes are 4160 bits, so after a first device of 4096 the
    // second holds 64. A device that the data fills is capped at its size, as 8000 bits are at
    // 4096. One that the data does not reach gets its full size, not 0: 4000 bits end before the
    // third 2048-bit device, which begins at 4096.
    struct ROW
    {
        std::uint64_t used_bytes, k, n, m, l, expected;
    } rows[] = {
        {100, 0, 1, 4096, 1, 800},                       // one device, partly used
        {1000, 0, 1, 4096, 1, 4096},                     // used beyond the device
        {500, 0, 3, 2048, 3, 2048},                      // third cascaded device wholly past the data
        {600, 0, 3, 2048, 2, 2048},                      // second device full
        {520, 0, 2, 4096, 2, 64},                        // second device's tail
        {(2 * gbit2 - 1024) / 8, 0, 2, gbit2, 2, gbit2 - 1024},  // two 2-Gbit flashes nearly full
        {(2 * gbit2) / 8, 0, 2, gbit2, 2, gbit2},        // all 2^32 bits used
        {(2 * gbit2) / 8, 1, 2, gbit2, 1, gbit2},        // second image past every used bit
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.used_bytes << " " << row.k << " " << row.l);
        EXPECT_EQ(pgmio_auto_rpd_bits(row.used_bytes, row.k, row.n, row.m, row.l), row.expected);
    }
}

TEST(PgmioConversionWriter, FaultInjectionNeedsAOneDeviceChain)
{
    PGMIO_FILE_OPTIONS options;
    PGMIO_CCF setup(FIO_PATH("/tmp/out/x.rbf"), "NONE", &options, 1, 1);
    // No device is added to this setup, so the one-device precondition fails; the call must stop
    // with an internal error naming that condition rather than return false.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_FIF_INTERFACE::pgmio_fif_write(FIO_PATH("/tmp/out/x.fif"), {}, &setup, 0),
                                "chain.size() == 1", "PGMIO");
}

TEST(PgmioConversionWriter, HexOutputReadsBackWithSrecCat)
{
    // The skip comes first because this test's check of the contents rests entirely on the outside
    // reader.
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the HEX is not read back by an outside reader"))
        return;
    WORLD w("design.hexout");
    w.options.set_create_hex_file(true);
    w.options.set_hex_address_count_up(true);
    w.options.set_hex_start_address(0x1000);
    std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
    std::vector<unsigned char> bytes(300);
    // Wraps past 255 from i = 20, where 265 becomes 9; as 13 is odd, no value repeats within 256
    // bytes, so misplaced records are noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + 5);
    // Frames of 100 and 200 bytes put a join inside the data, and the addresses must run on across
    // it.
    std::deque<PGMIO_BIT_VECTOR*> lane = frames_of({std::vector<unsigned char>(bytes.begin(), bytes.begin() + 100),
                                                    std::vector<unsigned char>(bytes.begin() + 100, bytes.end())},
                                                   owned);
    PGMIO_LOGICAL_PAGE page(1);
    for (auto& v : owned)
        v.release();
    page.set_lane(lane, 0);
    ASSERT_TRUE(pgmio_write_conversion_files({&page}, *w.setup, &w.receipt, 0));
    const std::string hex = w.folder.file("design.hexout");
    const std::string bin = w.folder.file("design.bin");
    // The negative offset moves the data from 0x1000 back to 0; otherwise the binary would begin
    // with 4096 bytes of filler and not match the 300 input bytes.
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::SREC_CAT) + " '" + hex + "' -i -offset -0x1000 -o '" + bin + "' -binary";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The stream, from the given start address up.
    EXPECT_EQ(test_read_file(bin), std::string(bytes.begin(), bytes.end()));
}

TEST(PgmioConversionWriter, OutputsOnOneFileAreRefusedBeforeWriting)
{
    // The HEX takes the output name as given when it has an extension, while RBF and TTF put their
    // own in its place. So design.rbf clashes with the RBF and design.ttf with the TTF, whereas
    // design.hexout does not clash, and a bare design gets a separate extension for each output.
    struct ROW
    {
        const char* output;
        bool ttf, rbf, hex;
        std::vector<std::string> written;  // empty: refused
    };
    const ROW rows[] = {
        {"design.rbf", false, true, true, {}},
        {"design.ttf", true, false, true, {}},
        {"design.hexout", false, true, true, {"design.hexout", "design.rbf"}},
        {"design", true, true, true, {"design.hexout", "design.rbf", "design.ttf"}},
        {"design.rbf", false, false, false, {}},  // no file asked: no silent success
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.output);
        WORLD w(row.output);
        w.options.set_create_ttf_file(row.ttf);
        w.options.set_create_rbf_file(row.rbf);
        w.options.set_create_hex_file(row.hex);
        w.options.set_hex_address_count_up(true);
        std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
        std::deque<PGMIO_BIT_VECTOR*> lane = frames_of({{1, 2, 3, 4}}, owned);
        PGMIO_LOGICAL_PAGE page(1);
        for (auto& v : owned)
            v.release();
        page.set_lane(lane, 0);
        MSG_TEST_CAPTURE capture;
        const bool written = pgmio_write_conversion_files({&page}, *w.setup, &w.receipt, 0);
        EXPECT_EQ(written, !row.written.empty());
        // Compares the whole listing, in order, so a refused row must leave nothing behind, not
        // even the first of the two clashing outputs.
        EXPECT_EQ(w.folder.names(), row.written);
        if (row.written.empty())
        {
            ASSERT_EQ(msg_test_get_messages().size(), 1u);
            EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_INVALID_CONVERSION_SETTING");
            // The message must name the path concerned, so that the user can tell which output
            // name to change.
            EXPECT_NE(msg_test_get_messages()[0].text.find(w.folder.file(row.output)), std::string::npos);
            EXPECT_TRUE(w.receipt.empty());
        }
        else
            EXPECT_EQ(w.receipt.size(), row.written.size());
    }
}

TEST(PgmioConversionWriter, ConfigurationDeviceFromTheSetupIsCheckedNotAsserted)
{
    // The catalogue knows ZPDS64 but not ZPDS999, which separates the two failures: a name that is
    // not found, and a device that is found but cannot be used.
    SCRIPTED_CATALOGUE catalogue;
    catalogue.add("ZPDS64", DEV_FAMILY_ENUM(10), DEV_DEVICE_ENUM(0));  // no constant sets
    struct ROW
    {
        const char* device;
        PGMIO_CONFIG_SCHEME mode;
        const char* message;
    };
    const ROW rows[] = {{"ZPDS999", PGMIO_CONFIG_SCHEME(7), "EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE"},
                        {"ZPDS64", PGMIO_CONFIG_SCHEME(7), "EPGMIO_UNSUPPORTED_DEVICE"}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.device);
        WORLD w("design.pof");
        w.options.set_mode(row.mode);
        w.options.set_create_pof_file(true);
        w.setup->set_device(row.device);  // the setup's and the options' configuration device
        PGMIO_LOGICAL_PAGE page(1);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(pgmio_write_conversion_files({&page}, *w.setup, &w.receipt, 0));
        // A device name comes from the user's setup, so a bad one must end in a single ordinary
        // message and a false result, not in an internal error.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        ASSERT_EQ(msg_test_get_messages().size(), 1u);
        EXPECT_EQ(msg_test_get_messages()[0].name, row.message);
        EXPECT_NE(msg_test_get_messages()[0].text.find(row.device), std::string::npos);
        EXPECT_TRUE(w.folder.names().empty());
    }
}
