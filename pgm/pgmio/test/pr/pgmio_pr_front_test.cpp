// PR front end: the checks of a PR request and their message order, HPS data through the
// encryption tool (its arguments, the temporary files, the setup's output file), PMSF input.
#include "pgmio_pr_interface.h"

#include "cfg.h"
#include "cfg_test.h"
#include "pgmio_tcrypt_steering.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pr_test_world.h"
#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace pr_test;

namespace
{
// The encryption tool's test double installed in a test installation, a private temporary
// folder and an output folder.
struct PR_FRONT_TOOL_WORLD
{
    // As members the folders exist before the constructor body fills them, and still exist while
    // the destructor body resets the settings that point into them.
    TEST_FOLDER root{"pr_tool_root_"};
    TEST_FOLDER temp{"pr_tool_tmp_"};
    TEST_FOLDER out{"pr_tool_out_"};
    PR_FRONT_TOOL_WORLD()
    {
        // copy_file does not create the folder it copies into.
        std::filesystem::create_directories(root.file("bin"));
        std::filesystem::copy_file(PGMIO_TCRYPT_DOUBLE, root.file("bin/tcrypt"));
        ::setenv("TORVANE_ROOTDIR", root.path().c_str(), 1);
        tcrypt_setenv("TCRYPT_RECORD", root.file("record").c_str());
        gen_test_set_temp_path(temp.path());
    }
    ~PR_FRONT_TOOL_WORLD()
    {
        // Includes the two variables that only some tests set, so a test that stops at a failed
        // assertion does not pass its tool failure on to the next one.
        for (const char* name : {"TORVANE_ROOTDIR", "TCRYPT_RECORD", "TCRYPT_STATUS", "TCRYPT_NO_OUTPUT"})
            ::unsetenv(name);
        gen_test_reset();
        cfg_test_clear_overrides();
    }
    // The arguments of the latest run.
    std::vector<std::string> last_run() const
    {
        std::vector<std::string> run, last;
        std::istringstream in(test_read_file(root.file("record")));
        for (std::string line; std::getline(in, line);)
        {
            if (line == "--")
                last.swap(run), run.clear();
            else
                run.push_back(line);
        }
        return last;
    }
    // The private folder of a run: the key file's, made in the temporary folder.
    std::string private_folder(const std::vector<std::string>& args) const
    {
        for (const std::string& a : args)
            if (a.rfind("--keyfile=", 0) == 0)
            {
                // "--keyfile=" is 10 characters long, so the text from there to the last slash is
                // the folder: "--keyfile=/t/KEY1/k" gives "/t/KEY1".
                const std::string folder = a.substr(10, a.rfind('/') - 10);
                // rfind with position 0 tests for a prefix: the folder must lie in the test's
                // temporary folder, with a name beginning with KEY.
                EXPECT_EQ(folder.rfind(temp.file("KEY"), 0), 0u) << folder;
                return folder;
            }
        // Records a failure without ending the test; the empty result then makes the callers' path
        // comparisons fail as well.
        ADD_FAILURE() << "no key file";
        return std::string();
    }
};

// The key runs 0x00, 0x11 up to 0xFF (0x11 * 15) and then repeats once to fill 32 bytes. Call it
// before the element is released to the chain.
void give_key(PGM_CHAIN_ELEMENT& element)
{
    unsigned char key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(0x11 * (i % 16));
    element.set_key_for_pr(key, PGM_AES_KEY_TYPE(0));
}
}  // namespace

TEST(PgmioPrFront, RequestChecksPostInOrderAndGenerateNothing)
{
    // Every row must be refused, as the loop expects false. That is why the WOLMERKV row also sets
    // the overlap: the request still fails, and its list shows that compression added no message.
    // The lists are compared whole, so order and number both count.
    struct CASE
    {
        const char* what;
        int family;
        bool scrub_overlap;
        bool compress;
        std::vector<std::string> messages;
    } cases[] = {
        {"scrub overlap", 8, true, false, {"EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB"}},
        {"ZENNOCKV compressed", 18, false, true, {"EPGMIO_PR_COMPRESSION_NOT_SUPPORTED"}},
        {"WOLMERKV compressed: no compression message", 51, true, true,
         {"EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB"}},
        {"both, overlap first",
         8,
         true,
         true,
         {"EPGMIO_PR_REGION_OVERLAP_VERTICALLY_IN_SCRUB", "EPGMIO_PR_COMPRESSION_NOT_SUPPORTED"}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        TEST_FOLDER out("pr_front_");
        PR_FIXTURE fx(c.family);
        fx.ccf->set_output_file(FIO_PATH(out.file("pr.rbf")));
        // The overlap message needs both halves, scrub mode in the setup and overlapping regions
        // in the image, so one flag drives the two.
        fx.ccf->set_use_scrub(c.scrub_overlap);
        fx.element->get_bitfield()->set_pr_regions_vertical_overlap(c.scrub_overlap);
        // release() empties fx.element, so everything set through the fixture's element has to
        // come before this line.
        ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));
        if (c.compress)
            fx.ccf->set_compress_bitstream(0, 0, 0);
        // Starts after the setup, so only messages of the request itself are compared.
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::process_pr_commands(fx.ccf.get()));
        EXPECT_EQ(posted_names(capture), c.messages);
        // The refusal must come before any output file is created.
        EXPECT_TRUE(out.names().empty());
    }
}

TEST(PgmioPrFront, CompressedCvpImageWithoutKey)
{
    // The switch lifts only the general refusal for this family. The message about CvP without a
    // PR key is expected both times, so the request fails with one message when compression is
    // allowed and with two by default.
    for (bool allow : {false, true})
    {
        SCOPED_TRACE(allow ? "ZENNOCKV compression allowed" : "default");
        PR_FIXTURE fx(18);
        // The CvP option (one bit at register position 2) is set in the image.
        const std::vector<PGMIO_PCF_FILE_INFO*>* sets = pgmio_device_pcf_file_info(*fx.device);
        ASSERT_TRUE(sets != nullptr && !sets->empty());
        // The list may not exist yet; one that does is kept and extended.
        if (sets->front()->get_options_list() == nullptr)
            sets->front()->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>());
        sets->front()->get_options_list()->push_back(
            new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(106), 0, 1, false, 0xFF, 2));
        // 0x4 is 1 << 2, the bit at position 2 that the option above describes.
        fx.element->get_bitfield()->set_option_reg(0x4ul);
        // Checks that the image really counts as CvP; otherwise the expected messages would be
        // missing for a reason unrelated to the rule under test.
        ASSERT_TRUE(fx.element->is_cvp_pcie_image());
        ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));
        fx.ccf->set_compress_bitstream(0, 0, 0);
        cfg_set_on("pgm_allow_zv_pr_compression", allow);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_PR_INTERFACE::process_pr_commands(fx.ccf.get()));
        std::vector<std::string> expected = {
            "EPGMIO_PR_COMPRESSION_NOT_SUPPORTED_WHEN_CVP_ENABLED_AND_PR_ENCRYPTION_DISABLED"};
        if (!allow)
            expected.push_back("EPGMIO_PR_COMPRESSION_NOT_SUPPORTED");
        EXPECT_EQ(posted_names(capture), expected);
        // Overrides outlast the loop body, so they are cleared before the next round and the next
        // test.
        cfg_test_clear_overrides();
    }
}

TEST(PgmioPrFront, ChainShapeIsTheCallersDuty)
{
    PR_FIXTURE two(8);
    ASSERT_TRUE(two.ccf->add_chain_element(two.element.release(), 0, 0, 0));
    // The second element breaks the rule of exactly one element per chain. That is an internal
    // error and not a fault of the user's request, so no message may be posted.
    ASSERT_TRUE(two.ccf->add_chain_element(new PGM_CHAIN_ELEMENT(two.device), 1, 0, 0));
    MSG_TEST_CAPTURE capture;
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_PR_INTERFACE::process_pr_commands(two.ccf.get()), "chain.size() == 1", "PGMIO");
    EXPECT_TRUE(posted_names(capture).empty());
}

TEST(PgmioPrFront, HpsDataWithoutHeaderGoesThroughTheToolUnchanged)
{
    PR_FRONT_TOOL_WORLD tool;
    PR_FIXTURE fx(44);
    give_key(*fx.element);
    fx.element->set_add_header_to_hps_data(false);
    fx.element->set_tcrypt_lockto(true);  // without the switch no lock-to reaches the tool
    const FIO_PATH output(tool.out.file("hps.bin"));
    fx.ccf->set_output_file(output);
    ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));
    const std::string data = tool.out.file("data.bin");
    ASSERT_TRUE(test_write_file(data, std::string(64, 'h')));

    ASSERT_TRUE(PGMIO_PR_INTERFACE::process_hps_data_encryption(fx.ccf.get(), FIO_PATH(data)));
    const std::vector<std::string> args = tool.last_run();
    // The checks below index back from the end: the input file is third from last and the output
    // file is last.
    ASSERT_GE(args.size(), 4u);
    // The tool works in its private folder: the data copied in, its output put at the output.
    const std::string folder = tool.private_folder(args);
    EXPECT_EQ(args[args.size() - 3], folder + "/IN.bin");
    EXPECT_EQ(args[args.size() - 1], folder + "/OUT.bin");
    for (const std::string& a : args)
        EXPECT_EQ(a.rfind("--lockto", 0), std::string::npos);
    // The encrypted data is at the output, the given file stays, no temporary is left.
    EXPECT_EQ(test_read_file(output.fullpath()).size(), 64u);
    EXPECT_NE(test_read_file(output.fullpath()), std::string(64, 'h'));
    EXPECT_EQ(test_read_file(data), std::string(64, 'h'));
    // The request may work on private names, but the setup must name the caller's output again
    // afterwards. The second request below relies on that, as it uses the same setup.
    EXPECT_EQ(fx.ccf->get_output_file(), output);
    EXPECT_TRUE(tool.temp.names().empty());

    // A tool that writes nothing fails the request; the output keeps what it had.
    tcrypt_setenv("TCRYPT_NO_OUTPUT", "1");
    // Known content makes it visible if a failed run empties, replaces or removes the output.
    ASSERT_TRUE(test_write_file(output.fullpath(), "before"));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(PGMIO_PR_INTERFACE::process_hps_data_encryption(fx.ccf.get(), FIO_PATH(data)));
    // The cause comes first, then the message that the output was not generated.
    EXPECT_EQ(posted_names(capture),
              (std::vector<std::string>{"EPGMIO_FILE_IO_ERROR", "EPGMIO_FAIL_TO_GENERATE_ABIN_FILE"}));
    EXPECT_EQ(test_read_file(output.fullpath()), "before");
    EXPECT_TRUE(tool.temp.names().empty());
}

TEST(PgmioPrFront, PmsfInputSetsCompression)
{
    PR_FIXTURE fx(8);
    CHAIN_TEST_READER reader;
    CHAIN_TEST_READER::SCRIPT script;
    // The scripted reader supplies the image, so the path need not exist. 64 bits are 8 bytes.
    script.image = [] { return new PGMIO_BITFIELD("t", 64); };
    script.device = fx.device;
    script.device_name = "PRDEV";
    reader.script("/tmp/in/persona.pmsf", script);
    // With this switch on, reading the file must by itself turn on compression for the new element
    // and the setup's dynamic compression, both checked below.
    cfg_set_on("pgmio_enforce_pr_bitstream_compression");
    FIO_PATH file("/tmp/in/persona.pmsf");
    EXPECT_TRUE(PGMIO_PR_INTERFACE::read_pmsf_file(fx.ccf.get(), file, false, true));
    EXPECT_EQ(fx.ccf->get_n_sof_files(0, 0), 1u);
    EXPECT_TRUE(fx.ccf->is_bitstream_cmp_enabled(0, 0, 0));
    EXPECT_TRUE(fx.ccf->get_dynamic_cmp());
    cfg_test_clear_overrides();
}

// A file that cannot be read as the image fails the request with the reader's error, and the
// setup gains no element.
TEST(PgmioPrFront, UnreadablePmsfFailsWithItsMessage)
{
    TEST_FOLDER dir("pr_pmsf_");
    const std::string fifo = dir.file("fifo.pmsf");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait for
    // ever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(test_write_file(dir.file("garbage.pmsf"), "garbage"));
    std::filesystem::create_directories(dir.file("folder.pmsf"));
    // Besides the pipe: a folder, a device whose data never end, a missing file, and a regular
    // file with the wrong content.
    const std::vector<std::string> cases = {fifo, dir.file("folder.pmsf"), "/dev/zero", dir.file("missing.pmsf"),
                                            dir.file("garbage.pmsf")};
    for (const std::string& path : cases)
    {
        SCOPED_TRACE(path);
        PGMIO_FILE_OPTIONS options;
        // A new setup per case, so the final count of zero elements speaks for that case alone.
        PGMIO_CCF ccf(FIO_PATH(dir.file("x.pof")), "NONE", &options, 1, 1);
        MSG_TEST_CAPTURE capture;
        // The alarm set next ends the test process after 20 seconds if the read hangs on the pipe
        // or the endless device; alarm(0) cancels it once the call is back.
        FIO_PATH file(path);
        ::alarm(20);
        EXPECT_FALSE(PGMIO_PR_INTERFACE::read_pmsf_file(&ccf, file, true, true));
        ::alarm(0);
        EXPECT_FALSE(posted_names(capture).empty());
        EXPECT_EQ(ccf.get_n_sof_files(0, 0), 0u);
    }
}

TEST(PgmioPrFront, JostlemarWithKeyGoesThroughTheTool)
{
    PR_FRONT_TOOL_WORLD tool;
    PR_FIXTURE fx(44);
    fx.options.set_create_rbf_file(true);
    give_key(*fx.element);
    const FIO_PATH output(tool.out.file("pr.rbf"));
    fx.ccf->set_output_file(output);
    ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));

    ASSERT_TRUE(PGMIO_PR_INTERFACE::process_pr_commands(fx.ccf.get()));
    const std::vector<std::string> args = tool.last_run();
    ASSERT_GE(args.size(), 4u);
    const std::string folder = tool.private_folder(args);
    // The generated image goes to the tool from the private folder, so plain data need not appear
    // at the output path.
    EXPECT_EQ(args[args.size() - 3], folder + "/IN.rbf");
    EXPECT_EQ(args.back(), folder + "/OUT.rbf");
    EXPECT_FALSE(test_read_file(output.fullpath()).empty());
    EXPECT_EQ(fx.ccf->get_output_file(), output);
    EXPECT_TRUE(tool.temp.names().empty());

    // A failing tool fails the request and still leaves nothing behind.
    tcrypt_setenv("TCRYPT_STATUS", "1");
    // Runs on the same setup, which is usable again because the first request put its output file
    // back. The status variable stays set until the tool world is destroyed.
    EXPECT_FALSE(PGMIO_PR_INTERFACE::process_pr_commands(fx.ccf.get()));
    EXPECT_EQ(fx.ccf->get_output_file(), output);
    EXPECT_TRUE(tool.temp.names().empty());
}

// A run as the superuser writes the PR output nowhere another user controls: with the output at
// another user's link to a root-only file the request fails with the place named, and the
// root-only file is as it was.
TEST(PgmioPrFront, SuperuserWritesNoPrOutputThroughAnotherUsersLink)
{
    // Giving the link to another user needs superuser rights, so the situation cannot be built
    // without them.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's link to be refused";
    PR_FRONT_TOOL_WORLD tool;
    TEST_SUPERUSER_PLACES places("pr_tool_places_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    const std::string guarded = places.system + "/pr.rbf";
    // The content is compared after the request; a write that followed the link would change it.
    ASSERT_TRUE(test_write_file(guarded, "held"));
    ASSERT_EQ(::chmod(guarded.c_str(), 0600), 0);
    const std::string link = places.user + "/pr.rbf";
    ASSERT_EQ(::symlink(guarded.c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself, where chown would follow it to the guarded
    // file.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    PR_FIXTURE fx(44);
    fx.options.set_create_rbf_file(true);
    give_key(*fx.element);
    fx.ccf->set_output_file(FIO_PATH(link));
    ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(PGMIO_PR_INTERFACE::process_pr_commands(fx.ccf.get()));
    EXPECT_EQ(test_read_file(guarded), "held");
    bool named = false;
    for (const auto& message : capture.messages())
        if (message.id == 210006u)
            named = message.text.rfind("Can't save or open file " + link + ": ", 0) == 0 &&
                    message.text.find("run as nobody") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(tool.temp.names().empty());
}

TEST(PgmioPrFront, HpsDataWithHeaderKeepsTheDebugFbinBesideTheOutput)
{
    PR_FRONT_TOOL_WORLD tool;
    PR_FIXTURE fx(44);
    give_key(*fx.element);
    fx.element->set_add_header_to_hps_data(true);
    // 400 bytes are 100 words of 32 bits. This image takes the place of the fixture's, and it must
    // be set before the element is released.
    auto* image = new PGMIO_BITFIELD("test", 8ul * 400);  // 100 words of HPS data
    std::memset(image->get_base_address(), 0x3C, 400);
    fx.element->set_bitfield(image);
    fx.options.set_create_rbf_file(true);
    const FIO_PATH output(tool.out.file("hps.bin"));
    fx.ccf->set_output_file(output);
    ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));

    cfg_set_on("pgmio_gen_fbin_for_debug");
    // With a header the data come from the element's image, so the path passed here need not
    // exist.
    ASSERT_TRUE(PGMIO_PR_INTERFACE::process_hps_data_encryption(fx.ccf.get(), FIO_PATH("/unused")));
    const std::string fbin = tool.out.file("hps.fbin");
    const std::vector<std::string> args = tool.last_run();
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[args.size() - 3], tool.private_folder(args) + "/IN.fbin");
    const std::string plain = test_read_file(fbin);
    // More than the 400 data bytes, because the header is in the file too. The encrypted output
    // must then have the same length as this plain file.
    EXPECT_GT(plain.size(), 400u);
    EXPECT_EQ(test_read_file(output.fullpath()).size(), plain.size());
    EXPECT_EQ(fx.ccf->get_output_file(), output);
    EXPECT_TRUE(tool.temp.names().empty());

    // Without the switch the generated data stay private and are removed.
    cfg_test_clear_overrides();
    // Removes the first run's file, so that finding one after the second run could only mean that
    // run wrote it.
    std::filesystem::remove(fbin);
    ASSERT_TRUE(PGMIO_PR_INTERFACE::process_hps_data_encryption(fx.ccf.get(), FIO_PATH("/unused")));
    EXPECT_EQ(tool.last_run()[tool.last_run().size() - 3], tool.private_folder(tool.last_run()) + "/IN.fbin");
    EXPECT_FALSE(std::filesystem::exists(fbin));
    EXPECT_TRUE(tool.temp.names().empty());
}
