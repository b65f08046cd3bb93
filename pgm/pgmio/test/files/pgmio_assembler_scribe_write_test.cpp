/*
 * Checks which files PGMIO_ASSEMBLER_SCRIBE::write_all_files writes, which services it calls and
 * in what order, and which options and image fields it changes. A test registers a device with the
 * world, sets the options, starts the write and compares the receipt, the recorded calls or the
 * posted message ids with what is expected. Options, image, receipt and recorded calls live in the
 * fixture, so within one test they carry over from run to run unless the test resets them. The
 * tests with masks also tie the image's PR-POF id to the CRC of the static MSF's bytes.
 */
#include "pgmio_assembler_scribe.h"

#include "asherbyl.h"
#include "cfg.h"
#include "cfg_test.h"
#include "pgmio_jtag_outputs.h"
#include "pgmio_post_compile_test_world.h"
#include "pgmio_pr_mask.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
constexpr unsigned FILE_IO_ERROR = 210006;
constexpr unsigned ASSEMBLER_SCRIBE_WRITE_UNSUPPORTED_DEVICE = 210009;

// Takes the path from the end of a receipt line. Searching from the right means that an earlier ";
// " does no harm: "a; b; /x/top.sof" gives "/x/top.sof". A line without the separator gives an
// empty path, which then shows up in files() as an empty name.
std::string path_of(const std::string& line)
{
    const std::size_t at = line.rfind("; ");
    return at == std::string::npos ? "" : line.substr(at + 2);
}
}  // namespace

class PgmioWriteAllFiles : public ::testing::Test
{
protected:
    // cfg_set_on() changes settings outside the fixture, so without this an override would reach
    // the tests that run later.
    void TearDown() override { cfg_test_clear_overrides(); }

    // The device goes in by name only, so it must have been registered with world.add() first. The
    // output path "top" has no extension; the written files add theirs. The image may be null.
    // Nothing is cleared here: a test that runs more than once clears the receipt and the calls
    // before it compares whole lists.
    void run(const ZUR_UROICE* device, PGMIO_SENSITIVITY_MAP* map = nullptr, const PGMIO_PR_DATA* pr = nullptr,
             const PGMIO_PRESERVATION_DATA* preservation = nullptr)
    {
        PGMIO_ASSEMBLER_SCRIBE::write_all_files(FIO_PATH(world.file("top")), image.get(), device->get_name(), &options,
                                                map, pr, preservation, &receipt);
    }
    // The receipt's files in order (names only).
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const std::string& line : receipt)
            out.push_back(FIO_PATH(path_of(line)).filename());
        return out;
    }

    POST_COMPILE_WORLD world;
    RECORDING_POST_COMPILE services;
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_BITFIELD> image{POST_COMPILE_WORLD::new_image()};
    std::vector<std::string> receipt;
};

// Family 20 gets top.pof directly, listed in the receipt, while family 61 lists only top.sof and
// leaves the POF to a second programming_files call with '_pof'. For family 61, mode 0 also puts a
// convert_sram_files call first; modes 7 and 19 do not.
TEST_F(PgmioWriteAllFiles, SofPldPofAndJtagByFamilyAndMode)
{
    struct Row
    {
        int family;
        int mode;
        bool pld_pof;
        std::vector<std::string> files;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {20, 0, true, {"top.sof", "top.pof"}, {"create_max_flash_data", "programming_files top plain pof ''"}},
        {20, 0, false, {"top.sof"}, {"programming_files top plain sof ''"}},
        {61, 7, true, {"top.sof"},
         {"programming_files top plain sof ''", "programming_files top plain pof '_pof'"}},
        {61, 19, true, {"top.sof"},
         {"programming_files top plain sof ''", "programming_files top plain pof '_pof'"}},
        {61, 0, true, {"top.sof"},
         {"convert_sram_files top.pof", "programming_files top plain sof ''",
          "programming_files top plain pof '_pof'"}},
        {61, 7, false, {"top.sof"}, {"programming_files top plain sof ''"}},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + " mode " + std::to_string(row.mode));
        const ZUR_UROICE* device = world.add("TKW" + std::to_string(n++), row.family);
        world.script(device, "top.sof");  // read back by the family-61 conversion
        options.set_create_sof_file(true);
        options.set_create_pld_pof_file(row.pld_pof);
        options.set_mode(PGMIO_CONFIG_SCHEME(row.mode));
        receipt.clear();
        services.calls.clear();
        run(device);
        EXPECT_EQ(files(), row.files);
        EXPECT_EQ(services.calls, row.calls);
        // The mode was set on the options only; the run has to carry it to the image.
        EXPECT_EQ(image->get_prog_mode(), PGMIO_CONFIG_SCHEME(row.mode));
        for (const std::string& file : row.files)
            EXPECT_TRUE(world.exists(file)) << file;
        // A top.pof left by the first row would still be there for the rows of family 61; removing
        // a file that does not exist is no error.
        std::filesystem::remove(world.file("top.pof"));
    }
    EXPECT_TRUE(world.posted_ids().empty());
}

TEST_F(PgmioWriteAllFiles, ConversionDisabledOrSuppressed)
{
    const ZUR_UROICE* device = world.add("TKW", 20);
    options.set_create_sof_file(true);
    options.set_create_jam_file(true);
    options.set_create_rbf_file(true);
    options.set_configuration_eprom("auto");
    options.set_hps_file_names("boot.hex");
    // Each pass has one obstacle only: first the device's own flag is off with the setting off,
    // then the flag is on with the setting on.
    for (const bool disabled : {true, false})
    {
        SCOPED_TRACE(disabled ? "disabled" : "suppressed");
        world.set_of(device)->set_enable_f2p(!disabled);
        cfg_set_on("pgmio_suppress_f2p_after_compile", !disabled);
        services.calls.clear();
        receipt.clear();
        run(device);
        // Neither JTAG nor bitstream files, nor the configuration device's; the HPS files still.
        EXPECT_EQ(services.calls, std::vector<std::string>{"create_hps_isw boot.hex"});
        EXPECT_EQ(files(), std::vector<std::string>{"top.sof"});
        // Still the word as given; AutoConfigurationDevice shows it replaced by a device name when
        // the conversion runs.
        EXPECT_EQ(options.get_configuration_eprom(), "auto");
    }
}

// The device itself is of family 20 in each row. The family of the configuration device goes with
// the hex flag that is left on: 58 with brannow, 34 with CFI and 10 with ASC.
TEST_F(PgmioWriteAllFiles, BitstreamsAndConfigurationDeviceFiles)
{
    struct Row
    {
        int eprom_family;
        int mode;
        bool brannow, cfi, asc;
        std::vector<std::string> extra_calls;
    };
    const Row rows[] = {
        {58, 0, true, false, false, {}},
        {34, 0, false, true, false, {}},
        {10, 8, false, false, true, {"update_bitstream_count"}},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.eprom_family);
        const ZUR_UROICE* device = world.add("TKB" + std::to_string(n), 20);
        const std::string eprom = "ZCFG" + std::to_string(n++);
        world.add(eprom, row.eprom_family);
        options.set_create_rbf_file(true);
        options.set_create_pof_file(true);
        // Requested in each row, so the rows for 58 and 10 also show that the flag is turned off.
        options.set_create_cfi_hex(true);  // each flag follows the configuration device
        options.set_configuration_eprom(eprom);
        options.set_mode(PGMIO_CONFIG_SCHEME(row.mode));
        options.set_hps_file_names("boot.hex");
        services.calls.clear();
        run(device);
        std::vector<std::string> expected = {"programming_files top plain sof ''", "create_bitstream",
                                             "create_concatenated_bitstream 1 mode " + std::to_string(row.mode),
                                             "calculate_compression_ratio"};
        expected.insert(expected.end(), row.extra_calls.begin(), row.extra_calls.end());
        expected.insert(expected.end(), {"compiled_bitstream_files 1 ratio 42", "programming_files top cfg pof ''",
                                         "create_hps_isw boot.hex"});
        EXPECT_EQ(services.calls, expected);
        EXPECT_EQ(options.create_brannow_hex(), row.brannow);
        EXPECT_EQ(options.create_cfi_hex(), row.cfi);
        EXPECT_EQ(options.create_asc_hex(), row.asc);
    }
}

TEST_F(PgmioWriteAllFiles, UnsupportedKindsAndConfigurationDevices)
{
    const ZUR_UROICE* device = world.add("TKU", 29);  // RBF, TTF, HEX, SOF and POF only
    options.set_create_dat_file(true);
    options.set_create_rbf_file(true);
    options.set_create_pof_file(true);
    options.set_configuration_eprom("NOSUCH");
    options.set_hps_file_names("boot.hex");
    // Only the configuration-device error is posted although DAT is not supported either, so that
    // check comes before the one on the file kinds.
    run(device);
    // The unknown configuration device stops before the bitstreams; the HPS files follow OK.
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{ASSEMBLER_SCRIBE_WRITE_UNSUPPORTED_DEVICE});
    EXPECT_EQ(services.calls, std::vector<std::string>{"programming_files top plain sof ''"});

    // The ids below must come from the second run alone. The recorded calls are not cleared, hence
    // the look at the last one only.
    msg_test_clear_messages();
    // Without a configuration-device POF the unknown name no longer matters, and the run reaches
    // the HPS files.
    options.set_create_pof_file(false);
    run(device);
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{210056});  // DAT: warned and turned off
    EXPECT_FALSE(options.create_dat_file());
    EXPECT_TRUE(options.create_rbf_file());
    ASSERT_FALSE(services.calls.empty());
    EXPECT_EQ(services.calls.back(), "create_hps_isw boot.hex");
}

TEST_F(PgmioWriteAllFiles, AutoConfigurationDevice)
{
    world.add("ZPD16", 21);
    for (const char* text : {"auto", "Auto", "AUTO"})
        for (const int family : {7, 20})
        {
            SCOPED_TRACE(std::string(text) + " " + std::to_string(family));
            const ZUR_UROICE* device = world.add(std::string("TKA") + text + std::to_string(family), family);
            PGMIO_F2P_CONSTANTS f2p = pgmio_test_make_f2p_constants("ZPD16");
            // f2p and column are locals handed over by address, so run() is called in the same
            // pass, while they exist.
            world.set_of(device)->set_f2p_constants(&f2p);
    PGMIO_MEAB_RAM_COLUMN_INFO column;
    std::memset(column, 0, sizeof column);
    world.set_of(device)->set_meab_ram_column_info(1, &column);
            // Set again in each pass, because the run replaces the name and, for family 7, turns
            // the POF option off.
            options.set_configuration_eprom(text);
            options.set_create_pof_file(true);
            options.set_use_compression(false);
            options.set_mode(PGMIO_CONFIG_SCHEME(0));
            services.calls.clear();
            run(device);
            EXPECT_EQ(options.get_configuration_eprom(), "ZPD16");
            EXPECT_TRUE(static_cast<bool>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(28))));
            // Family 7 in mode 0 gets no configuration-device POF then.
            EXPECT_EQ(options.create_pof_file(), family != 7);
            ASSERT_FALSE(services.calls.empty());
            EXPECT_EQ(services.calls.back() == "programming_files top cfg pof ''", family != 7);
        }
}

TEST_F(PgmioWriteAllFiles, FailedSofSkipsThePldPofAndLaterSteps)
{
    const ZUR_UROICE* device = world.add("TKF", 20);
    std::filesystem::create_directories(world.file("top.sof"));  // the SOF cannot be written
    options.set_create_sof_file(true);
    options.set_create_pld_pof_file(true);
    options.set_hps_file_names("boot.hex");
    auto pr = std::make_unique<PGMIO_PR_DATA>();
    // Masks are given so that static.msf would be due; its absence below shows that the MSF step
    // was skipped.
    pr->set_static_mask(new PGMIO_PR_MASK("static"));
    pr->set_region_masks(new std::vector<PGMIO_PR_MASK*>{new PGMIO_PR_MASK("r1")});
    run(device, nullptr, pr.get());
    EXPECT_TRUE(services.calls.empty());
    EXPECT_TRUE(receipt.empty());
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{FILE_IO_ERROR});
    // No static MSF: the PR-POF id stays as it was.
    EXPECT_FALSE(world.exists("static.msf"));
    EXPECT_EQ(image->get_prpof_id(), 0u);
}

TEST_F(PgmioWriteAllFiles, MsfAndPsmFiles)
{
    const ZUR_UROICE* device = world.add("TKM", 20);
    auto pr = std::make_unique<PGMIO_PR_DATA>();
    pr->set_static_mask(new PGMIO_PR_MASK("static"));
    pr->set_region_masks(new std::vector<PGMIO_PR_MASK*>{new PGMIO_PR_MASK("r1"), new PGMIO_PR_MASK("r2")});
    pr->set_pr_regions_vertical_overlap(true);
    PGMIO_PRESERVATION_DATA preservation;
    // Three masks but two PSM files: the first entry, "a", gets none.
    for (const char* name : {"a", "b", "c"})
        preservation.push_back(new PGMIO_REGION_MASK(name, 4ul, 0ul));
    run(device, nullptr, pr.get(), &preservation);
    EXPECT_EQ(files(), (std::vector<std::string>{"static.msf", "r1.msf", "r2.msf", "b.psm", "c.psm"}));
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"create_masked_bitfield", "create_masked_bitfield",
                                        "programming_files top plain sof ''"}));
    EXPECT_TRUE(image->get_pr_regions_vertical_overlap());
    // The id is the CRC-32 of the static MSF as written.
    const std::string msf = test_read_file(world.file("static.msf"));
    ASSERT_FALSE(msf.empty());
    EXPECT_EQ(image->get_prpof_id(),
              ASHERBYL::lsb_calculate_crc32(reinterpret_cast<const unsigned char*>(msf.data()), 0, 8 * msf.size(),
                                            0x80000000u, 0xC8DF352Fu, false, true));
    EXPECT_EQ(image->get_prpof_id(), PGMIO_ASSEMBLER_SCRIBE::calculate_crc32_for_a_given_file(
                                         FIO_PATH(world.file("static.msf"))));

    // The MSF is gzip-compressed without a time stamp, so the id does not change with the clock.
    ASSERT_GE(msf.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(msf[0]), 0x1Fu);
    // Bytes 4 to 7 of a gzip header are the modification time, and zero means that none is given.
    EXPECT_EQ(msf.substr(4, 4), std::string(4, '\0'));

    // A fourth part is not handled.
    pr->set_revision_data(new PGMIO_PR_REVISION_DATA());
    EXPECT_FATAL_INTERNAL_ERROR(run(device, nullptr, pr.get()), "Not ready for this yet", "PGMIO");
}

TEST_F(PgmioWriteAllFiles, PrPofIdIsOfTheStaticMsfAsWritten)
{
    // A rival file takes static.msf's name as the MSF is committed: the id is the CRC of the
    // bytes written, never of what the name holds afterwards.
    const ZUR_UROICE* device = world.add("TKM", 20);
    auto pr = std::make_unique<PGMIO_PR_DATA>();
    pr->set_static_mask(new PGMIO_PR_MASK("static"));
    pr->set_region_masks(new std::vector<PGMIO_PR_MASK*>{new PGMIO_PR_MASK("r1")});
    {
        // The swap is limited to this block, so that the second run commits its file undisturbed.
        // Asserting swapped keeps the test from passing when no swap took place.
        CHAIN_TEST_SWAPPED_OUTPUT rival("static.msf", "rival bytes");
        run(device, nullptr, pr.get());
        ASSERT_TRUE(rival.swapped);
    }
    // The name now holds the rival's bytes; an id taken by reading the file back would be theirs.
    ASSERT_EQ(test_read_file(world.file("static.msf")), "rival bytes");
    const std::uint32_t id = image->get_prpof_id();

    // The same image written again without a rival: its file is what the first run wrote.
    image.reset(POST_COMPILE_WORLD::new_image());
    // The image is a fresh one, so the id compared below cannot be left over from the first run.
    run(device, nullptr, pr.get());
    const std::string msf = test_read_file(world.file("static.msf"));
    ASSERT_GE(msf.size(), 2u);
    EXPECT_EQ(msf.substr(0, 2), "\x1F\x8B");
    EXPECT_EQ(image->get_prpof_id(), id);
    EXPECT_EQ(id, PGMIO_ASSEMBLER_SCRIBE::calculate_crc32_for_a_given_file(FIO_PATH(world.file("static.msf"))));

    // A file read in several pieces has the CRC of its bytes taken at once.
    std::string big(150000, '\0');
    // i * 131 alone repeats every 256 bytes; the added i >> 9 shifts the pattern by one every 512
    // bytes, so byte 512 is 1 where byte 0 is 0. Neighbouring pieces therefore differ, and reading
    // one twice in place of the next does not give the same bytes.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + (i >> 9));
    ASSERT_TRUE(test_write_file(world.file("big.bin"), big));
    EXPECT_EQ(PGMIO_ASSEMBLER_SCRIBE::calculate_crc32_for_a_given_file(FIO_PATH(world.file("big.bin"))),
              ASHERBYL::lsb_calculate_crc32(reinterpret_cast<const unsigned char*>(big.data()), 0, 8 * big.size(),
                                            0x80000000u, 0xC8DF352Fu, false, true));
}

TEST_F(PgmioWriteAllFiles, NullImageOnlyChangesTheOptions)
{
    const ZUR_UROICE* device = world.add("TKN", 20);
    options.set_create_sof_file(true);
    options.set_create_pld_pof_file(true);
    cfg_set_on("pgmio_chiptest", true);
    // With pgmio_chiptest on, the run still turns on the gz, JBC and RBF options and the JBC
    // compression setting, but with no image it writes no file, although a SOF and a PLD POF were
    // asked for.
    image.reset();
    run(device);
    EXPECT_TRUE(options.get_use_gz_compression());
    EXPECT_TRUE(options.create_jbc_file());
    EXPECT_TRUE(options.create_rbf_file());
    EXPECT_TRUE(cfg_is_on("pgmio_gz_compress_jbc", false));
    EXPECT_TRUE(receipt.empty());
    EXPECT_TRUE(services.calls.empty());
    EXPECT_FALSE(world.exists("top.sof"));
}

TEST_F(PgmioWriteAllFiles, FromASofOnDisk)
{
    const ZUR_UROICE* device = world.add("TKS", 20);
    // This form of write_all_files reads the image from a SOF, so the world has to put one there
    // first; the output takes its base name, top.sof giving top.pof.
    world.script(device, "top.sof");
    options.set_create_pld_pof_file(true);
    std::string cores = "core_a";
    PGMIO_ASSEMBLER_SCRIBE::write_all_files(FIO_PATH(world.file("top.sof")), "TKS", cores, &options, &receipt);
    EXPECT_EQ(files(), std::vector<std::string>{"top.pof"});
    EXPECT_EQ(services.calls.front(), "create_max_flash_data");

    // A SOF that cannot be read writes nothing.
    receipt.clear();
    services.calls.clear();
    // No other.sof was made. The lists were cleared above, so their being empty is the result of
    // this call.
    PGMIO_ASSEMBLER_SCRIBE::write_all_files(FIO_PATH(world.file("other.sof")), "TKS", cores, &options, &receipt);
    EXPECT_TRUE(receipt.empty());
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(PgmioWriteAllFiles, ImageStaysMirroredOnceTheBitstreamsAreBuilt)
{
    const ZUR_UROICE* device = world.add("TKMEAB", 14);  // a MEAB RAM family
    PGMIO_F2P_CONSTANTS f2p = pgmio_test_make_f2p_constants("ZPDS16");
    f2p.m_frame_bits = 64;
    world.set_of(device)->set_f2p_constants(&f2p);
    PGMIO_MEAB_RAM_COLUMN_INFO column;
    std::memset(column, 0, sizeof column);
    world.set_of(device)->set_meab_ram_column_info(1, &column);
    options.set_create_rbf_file(true);
    // The run without bitstreams has to come first: the flag stays set on the shared image once
    // the second run has set it.
    world.set_of(device)->set_enable_f2p(false);
    run(device);
    EXPECT_FALSE(image->get_tainted_flag());  // no bitstreams: file order

    world.set_of(device)->set_enable_f2p(true);
    run(device);
    EXPECT_TRUE(image->get_tainted_flag());  // mirrored for the bitstreams, and left so
}
