// Encryption through the outside tool: its argument vectors, the key file, the private
// temporary folder, split runs, the program length, the key-lock copy and the tool's failures.
// The tool is the test double installed as bin/tcrypt of a test installation folder.
#include "pgmio_f2p.h"
#include "pgmio_tcrypt_steering.h"

#include "cfg_test.h"
#include "fbgen.h"
#include "fulbecka_test.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_ccf.h"
#include "pgmio_fbgen_fixtures.h"
#include "pgmio_options.h"
#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Encrypts files and whole elements by starting an outside tool, here a double that records its
// arguments and can be told to fail. TOOL_WORLD installs the double, points the environment and
// the temporary folder at its own places and reads the record back. The earlier tests call the
// tool runner or the key-file writer directly; the later ones pass an element's frames through
// encrypt_with_external_tool, in one run or as a periphery and a core run. The record grows from
// run to run, so a test that counts the runs of one call among several removes it first.
std::size_t count_messages(const std::string& name)
{
    std::size_t n = 0;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        n += record.name == name;
    return n;
}

// A test installation with bin/tcrypt, a private temporary folder and the tool's record.
struct TOOL_WORLD
{
    TEST_FOLDER root{"tcrypt_root_"};
    TEST_FOLDER temp{"tcrypt_tmp_"};
    // The tool is looked up in bin below the folder that TORVANE_ROOTDIR names, so the double has
    // to be copied there and the variable set before a run. Root and temporary folder are
    // separate, which lets a test compare the whole content of the temporary one without seeing
    // the installation or the record.
    TOOL_WORLD()
    {
        std::filesystem::create_directories(root.file("bin"));
        std::filesystem::copy_file(PGMIO_TCRYPT_DOUBLE, root.file("bin/tcrypt"));
        ::setenv("TORVANE_ROOTDIR", root.path().c_str(), 1);
        tcrypt_setenv("TCRYPT_RECORD", root.file("record").c_str());
        gen_test_set_temp_path(temp.path());
        msg_test_start_capture();
    }
    ~TOOL_WORLD()
    {
        // A failed ASSERT leaves a test early and skips its own cleanup, so these variables are
        // cleared here too; otherwise one test's setting would steer the next.
        for (const char* name : {"TORVANE_ROOTDIR", "TCRYPT_RECORD", "TCRYPT_STATUS", "TCRYPT_FAIL_RUN", "TCRYPT_TLK",
                                 "TCRYPT_NO_OUTPUT", "TCRYPT_LEAVE", "TCRYPT_SIGNAL"})
            ::unsetenv(name);
        gen_test_reset();
        cfg_test_clear_overrides();
    }
    // The argument vectors of the runs so far.
    std::vector<std::vector<std::string>> runs() const
    {
        // A line of two dashes ends each run, so the vector opened after the last one is empty and
        // is dropped at the end. The lines -e, -b, -- give two vectors, then one run of two
        // arguments. An empty record gives no runs.
        std::vector<std::vector<std::string>> result(1);
        std::istringstream in(test_read_file(root.file("record")));
        for (std::string line; std::getline(in, line);)
        {
            if (line == "--")
                result.emplace_back();
            else
                result.back().push_back(line);
        }
        result.pop_back();
        return result;
    }
};

// Finds the first argument that starts with the prefix and returns the rest. The marker for a
// missing argument differs from an empty value, so a test can tell a switch that was left out from
// one given nothing.
std::string value_of(const std::vector<std::string>& args, const std::string& prefix)
{
    for (const std::string& a : args)
        if (a.rfind(prefix, 0) == 0)
            return a.substr(prefix.size());
    return "<none>";
}

TEST(PgmioF2pTcrypt, ArgumentVectorsFollowTheSwitches)
{
    TOOL_WORLD world;
    test_write_file(world.temp.file("in.rbf"), std::string("abcd"));
    const std::string lock = world.root.file("LOCK");
    test_write_file(lock, std::string("lock"));
    // A value of 0 leaves its switch out, and the lock-to path is passed in each case but appears
    // only when lockto is set.
    struct CASE
    {
        const char* label;
        bool battery, lockto;
        unsigned long pr, jkey, jext;
        std::vector<std::string> middle;  // between --keyname and -b
    } cases[] = {
        {"plain", false, false, 0, 0, 0, {}},
        {"battery, no_pr 2", true, false, 2, 0, 0, {"--keystore=battery", "--no-pr=2"}},
        {"lock-to and all three", false, true, 1, 2, 3, {"--lockto=<private>/LOCK", "--no-pr=1", "--no-jtag-key=2", "--no-jtag-ext=3"}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(world.root.file("record"));
        ASSERT_TRUE(PGMIO_F2P::run_encryption_tool("tcrypt", world.temp.file("in.rbf"), world.temp.file("out.rbfe"),
                                                   lock, "00112233445566778899aabbccddeeff", c.battery, c.lockto,
                                                   c.pr, c.jkey, c.jext));
        const auto runs = world.runs();
        ASSERT_EQ(runs.size(), 1u);
        const std::vector<std::string>& args = runs[0];
        ASSERT_GE(args.size(), 7u + c.middle.size());
        EXPECT_EQ(args[0], "-e");
        EXPECT_EQ(args[1].rfind("--keyfile=/", 0), 0u);
        EXPECT_EQ(args[2], "--keyname=key1");
        // The tool is given paths in its private folder only, the key file's: the input and the
        // lock-to file copied in, its output written there and then put at the caller's.
        const std::string key_file = value_of(args, "--keyfile=");
        const std::string private_folder = key_file.substr(0, key_file.rfind('/'));
        EXPECT_EQ(private_folder.rfind(world.temp.file("KEY"), 0), 0u) << private_folder;
        std::vector<std::string> middle(args.begin() + 3, args.end() - 4);
        // The private folder's name is not known beforehand, so it is replaced by a fixed word; 9
        // is the length of the text --lockto= before it.
        for (std::string& a : middle)
            if (a.rfind("--lockto=" + private_folder, 0) == 0)
                a = "--lockto=<private>" + a.substr(9 + private_folder.size());
        EXPECT_EQ(middle, c.middle);
        // The copies take fixed names but keep the caller's extensions: in.rbf becomes IN.rbf and
        // out.rbfe becomes OUT.rbfe.
        EXPECT_EQ(std::vector<std::string>(args.end() - 4, args.end()),
                  (std::vector<std::string>{"-b", private_folder + "/IN.rbf", "-b", private_folder + "/OUT.rbfe"}));
        EXPECT_EQ(test_read_file(world.temp.file("out.rbfe")).size(), 4u);
        // The key file is gone, and so is its folder.
        EXPECT_FALSE(std::filesystem::exists(key_file));
        EXPECT_EQ(world.temp.names(), (std::vector<std::string>{"in.rbf", "out.rbfe"}));
    }
    // The runs above pass values up to 3; a 4 for no_jtag_key or a 9 for no_pr ends in an internal
    // error instead of an argument.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::run_encryption_tool("tcrypt", "a", "b", "", "00", false, false, 0, 4, 0),
                                "no_jtag_key >= min_opt && no_jtag_key <= max_opt", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::run_encryption_tool("tcrypt", "a", "b", "", "00", false, false, 9, 0, 0),
                                "no_pr >= min_opt && no_pr <= max_opt", "PGMIO");
}

// Each way the tool cannot be started, or leaves no output, posts one message that names the tool
// (or the file it left) and why; a tool that ran and failed posts none here; whatever the tool left in its private folder goes with it.
TEST(PgmioF2pTcrypt, ToolStatusAndToolPath)
{
    TOOL_WORLD world;
    test_write_file(world.temp.file("in.rbf"), std::string("abcd"));
    std::filesystem::copy_file(world.root.file("bin/tcrypt"), world.root.file("bin/plain"));
    // With no execute bit at all the start fails with EACCES even for the superuser, so the row
    // holds under either account.
    ASSERT_EQ(::chmod(world.root.file("bin/plain").c_str(), 0644), 0);
    const std::string tool = world.root.file("bin/tcrypt");
    // A bare name is looked up in bin and an absolute path is used as it is, but a relative path
    // with a folder in it is refused before a start, which is why it records no run. A tool that
    // starts counts as one run even if it fails, or leaves a folder where its output file belongs.
    struct ROW
    {
        const char* label;
        const char* variable;  // set to `value` for the run
        const char* value;
        std::string tool;
        bool ok;
        std::string message;  // the start of the file message's text ("" for none)
        std::size_t runs;     // runs of the tool recorded
    } rows[] = {
        // A tool that ran and failed is its caller's to report.
        {"exit status", "TCRYPT_STATUS", "7", "tcrypt", false, "", 1},
        {"killed", "TCRYPT_SIGNAL", "9", "tcrypt", false, "", 1},
        {"absolute path", nullptr, nullptr, tool, true, "", 1},
        {"relative path", nullptr, nullptr, "bin/tcrypt", false, "bin/tcrypt: the tool is named neither", 0},
        {"missing", nullptr, nullptr, "none", false,
         world.root.file("bin/none") + ": the tool cannot be run: " + std::strerror(ENOENT), 0},
        {"not executable", nullptr, nullptr, "plain", false,
         world.root.file("bin/plain") + ": the tool cannot be run: " + std::strerror(EACCES), 0},
        {"a sub-folder left", "TCRYPT_LEAVE", "sub", "tcrypt", true, "", 1},
        {"a folder as its output", "TCRYPT_LEAVE", "folder", "tcrypt", false, "/OUT: " + std::string(std::strerror(EISDIR)), 1},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.label);
        std::filesystem::remove(world.root.file("record"));
        // An output left by an earlier row would otherwise hide a run that wrote nothing.
        std::filesystem::remove(world.temp.file("o"));
        if (row.variable != nullptr)
            tcrypt_setenv(row.variable, row.value);
        msg_test_clear_messages();
        EXPECT_EQ(PGMIO_F2P::run_encryption_tool(row.tool, world.temp.file("in.rbf"), world.temp.file("o"), "", "0011",
                                                 false, false, 0, 0, 0),
                  row.ok);
        if (row.variable != nullptr)
            tcrypt_unsetenv(row.variable);
        EXPECT_EQ(count_messages("EPGMIO_FILE_IO_ERROR"), row.message.empty() ? 0u : 1u);
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            EXPECT_TRUE(record.name != "EPGMIO_FILE_IO_ERROR" || record.text.find(row.message) != std::string::npos)
                << record.text;
        EXPECT_EQ(world.runs().size(), row.runs);
        EXPECT_EQ(world.temp.names(), row.ok ? (std::vector<std::string>{"in.rbf", "o"})
                                             : std::vector<std::string>{"in.rbf"});
    }
}

// A run as the superuser puts the tool's output nowhere another user controls: at another
// user's link to a root-only file the call fails, the message names the place and its owner,
// and the root-only file is as it was (the tool never saw its path).
TEST(PgmioF2pTcrypt, SuperuserWritesNoOutputThroughAnotherUsersLink)
{
    // Giving a link to another user needs the superuser's rights, and the refusal applies to such
    // a run, so the case cannot be set up under another account.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's link to be refused";
    TOOL_WORLD world;
    TEST_SUPERUSER_PLACES places("tcrypt_root_places_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    const std::string guarded = places.system + "/out.rbfe";
    ASSERT_TRUE(test_write_file(guarded, std::string("held")));
    ASSERT_EQ(::chmod(guarded.c_str(), 0600), 0);
    const std::string link = places.user + "/out.rbfe";
    ASSERT_EQ(::symlink(guarded.c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the guarded
    // file.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    test_write_file(world.temp.file("in.rbf"), std::string("abcd"));
    msg_test_clear_messages();
    EXPECT_FALSE(PGMIO_F2P::run_encryption_tool("tcrypt", world.temp.file("in.rbf"), link, "", "0011", false, false,
                                                0, 0, 0));
    EXPECT_EQ(test_read_file(guarded), "held");
    ASSERT_EQ(count_messages("EPGMIO_FILE_IO_ERROR"), 1u);
    std::string text;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.name == "EPGMIO_FILE_IO_ERROR")
            text = record.text;
    EXPECT_EQ(text.rfind("Can't save or open file " + link + ": ", 0), 0u) << text;
    EXPECT_NE(text.find("run as nobody"), std::string::npos) << text;
    for (const std::vector<std::string>& run : world.runs())
        for (const std::string& a : run)
            EXPECT_EQ(a.find(places.folder.path()), std::string::npos) << a;
    EXPECT_EQ(world.temp.names(), std::vector<std::string>{"in.rbf"});
}

// A run as the superuser starts no tool another user controls: one in another user's folder,
// or one another user owns, is refused with a message naming the place and its owner, and the
// tool never runs (it would have recorded its arguments).
TEST(PgmioF2pTcrypt, SuperuserRunsNoToolAnotherUserControls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's tool to be refused";
    TOOL_WORLD world;
    ASSERT_EQ(::chmod(world.root.path().c_str(), 0755), 0);
    const std::string users = world.root.file("users");
    ASSERT_EQ(::mkdir(users.c_str(), 0755), 0);
    ASSERT_EQ(::chown(users.c_str(), 4242, 4242), 0);
    std::filesystem::copy_file(PGMIO_TCRYPT_DOUBLE, users + "/tcrypt");
    std::filesystem::copy_file(PGMIO_TCRYPT_DOUBLE, world.root.file("bin/owned"));
    ASSERT_EQ(::chown(world.root.file("bin/owned").c_str(), 4242, 4242), 0);
    test_write_file(world.temp.file("in.rbf"), std::string("abcd"));
    // The first row's file was copied by the superuser and fails for its folder's owner; the
    // second lies in the installation's bin and fails for its own owner. Either ownership alone is
    // enough for a refusal.
    const std::pair<std::string, std::string> rows[] = {
        {users + "/tcrypt", "the folder " + users + " belongs to user 4242"},
        {"owned", "the file " + world.root.file("bin/owned") + " belongs to user 4242"},
    };
    for (const auto& [tool, refusal] : rows) {
        SCOPED_TRACE(tool);
        msg_test_clear_messages();
        EXPECT_FALSE(PGMIO_F2P::run_encryption_tool(tool, world.temp.file("in.rbf"), world.temp.file("o"), "",
                                                    "0011", false, false, 0, 0, 0));
        ASSERT_EQ(count_messages("EPGMIO_FILE_IO_ERROR"), 1u);
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.name == "EPGMIO_FILE_IO_ERROR") {
                EXPECT_NE(record.text.find("the tool cannot be run: " + refusal), std::string::npos) << record.text;
                EXPECT_NE(record.text.find("run as user 4242"), std::string::npos) << record.text;
            }
        EXPECT_FALSE(std::filesystem::exists(world.root.file("record")));
        EXPECT_EQ(world.temp.names(), std::vector<std::string>{"in.rbf"});
    }
}

TEST(PgmioF2pTcrypt, KeyFileHoldsOneLineWithMode0600)
{
    TOOL_WORLD world;
    std::string key_file;
    std::string key_name;
    PGMIO_F2P::gen_temp_key_file(std::string(64, 'a'), key_file, key_name, world.temp.path());
    EXPECT_EQ(key_name, "key1");
    // The name before the key is the one returned in key_name and passed to the tool as --keyname.
    EXPECT_EQ(test_read_file(key_file), "key1 " + std::string(64, 'a') + "\n");
    struct stat st;
    ASSERT_EQ(::stat(key_file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Never over an existing file.
    std::string again;
    // The folder still holds the first key file, so the second call has to fail; the test sees
    // this by the path left empty and by one message.
    PGMIO_F2P::gen_temp_key_file("00", again, key_name, world.temp.path());
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(count_messages("EPGMIO_FILE_IO_ERROR"), 1u);
}

// ---- Whole element through the tool

constexpr unsigned CORE_BLOCK = 37;

// Joins the tool's world with a registered family, a device, an element holding key and frames,
// and the converter under test. A non-zero hps_core_block marks where the core begins; together
// with the file option on ccf it makes the encryption take two runs. Tests add frames, call the
// converter and can then compare current() with prepared.
struct F2P_TCRYPT_ELEMENT_FIXTURE
{
    TOOL_WORLD tools;
    F2P_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGM_CHAIN_ELEMENT> element;
    std::unique_ptr<PGMIO_F2P> f2p;
    std::vector<std::vector<unsigned char>> prepared;  // the element's frames before the call
    std::unique_ptr<PGMIO_CCF> ccf;                    // asks for the HPS I/O file: a split run

    explicit F2P_TCRYPT_ELEMENT_FIXTURE(std::uint32_t hps_core_block = 0)
    {
        fulbecka_test_reset();
        // Each entry gives an option's number, width and bit offset: 51 fills bits 0 to 31, and
        // 53, 94 and 78 take one bit each at 32, 33 and 34.
        fbgen_test_register_family("tcryptfam", 8, 16,
                                   {{51, 32, 0, 0}, {53, 1, 32, 0}, {94, 1, 33, 0}, {78, 1, 34, 0}});
        device = fbgen_test_device(world, "tcryptfam");
        const_cast<PGMIO_DEVICE_INFO*>(device->get_info())->fbgen_hps_core_start_block = hps_core_block;
        element = std::make_unique<PGM_CHAIN_ELEMENT>(device);
        // Positions count from 1. The remainder starts the key at character 1 and puts 0 at
        // positions 16 and 32.
        for (unsigned i = 1; i <= 32; ++i)
            EXPECT_TRUE(element->set_key_char(PGM_AES_KEY_TYPE(0), i, "0123456789abcdef"[i % 16]));
        element->init_bv_list();
        element->set_configure_volatile_security_key(false);
        f2p = std::make_unique<PGMIO_F2P>(device, "part");
        PGMIO_FILE_OPTIONS options;
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH(tools.root.file("out.pof")), "", &options, 1, 1);
    }
    // Appends a frame whose bytes count up from the seed, so a frame out of place or a shifted
    // byte shows in a comparison. Values wrap at 256: 300 bytes from seed 1 pass 255 and go on
    // with 0. The element's list takes the frame, and no test deletes it.
    void add(unsigned block, unsigned bytes, unsigned char seed)
    {
        auto* frame = new PGMIO_BIT_VECTOR(bytes * 8, false, PGMIO_GENERAL_BV_FRAME);
        for (unsigned i = 0; i < bytes; ++i)
            frame->get_base_address()[i] = static_cast<unsigned char>(seed + i);
        frame->set_fbgen_block_type(block);
        element->get_bv_list()->push_back(frame);
    }
    // Option bits (16 words of 8 bits and the CRC), EMODE1, EMODE2, PAD5, then `data` bytes of CRAM.
    void standard_frames(unsigned data = 16)
    {
        // The order matters: tests take the front frame as the option frame and positions 1 and 2
        // as EMODE1 and EMODE2. The first four frames make up 54 bytes.
        add(33, 18, 0);
        add(20, 16, 0x40);
        add(21, 16, 0x50);
        add(26, 4, 0x60);
        add(CORE_BLOCK, data, 0x70);
    }
    // Copies the bytes rather than the pointers, since a run changes the frames in place;
    // current() gives the same form, so the two compare directly.
    void snapshot()
    {
        prepared.clear();
        for (const PGMIO_BIT_VECTOR* f : *element->get_bv_list())
            prepared.emplace_back(f->get_base_address(), f->get_base_address() + f->get_bit_size() / 8);
    }
    std::vector<std::vector<unsigned char>> current() const
    {
        std::vector<std::vector<unsigned char>> now;
        for (const PGMIO_BIT_VECTOR* f : *element->get_bv_list())
            now.emplace_back(f->get_base_address(), f->get_base_address() + f->get_bit_size() / 8);
        return now;
    }
    std::string key_text() const
    {
        std::string key;
        element->get_key_string(PGM_AES_KEY_TYPE(0), key, true);
        return key;
    }
};

// Frees whatever the list holds at the end of its scope. A successful call replaces the list's
// content, so the frames to free are not those the test put in; the destructor also covers an
// ASSERT that returns early.
struct OWNED
{
    std::deque<PGMIO_BIT_VECTOR*> list;
    ~OWNED()
    {
        for (PGMIO_BIT_VECTOR* f : list)
            delete f;
    }
};

TEST(PgmioF2pTcrypt, OneRunEncryptsTheElementsFramesAndLeavesNoFile)
{
    F2P_TCRYPT_ELEMENT_FIXTURE fx;
    fx.standard_frames();
    OWNED frames;
    // This frame stands for an earlier result: after a success the list holds the encrypted frame
    // alone.
    frames.list.push_back(new PGMIO_BIT_VECTOR(8, false, PGMIO_CORE_FRAME));
    ASSERT_TRUE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), frames.list, 0, nullptr));
    const auto runs = fx.tools.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(value_of(runs[0], "--lockto="), "<none>");
    EXPECT_EQ(value_of(runs[0], "--keystore="), "<none>");
    EXPECT_EQ(runs[0].size(), 7u);
    ASSERT_EQ(frames.list.size(), 1u);
    const PGMIO_BIT_VECTOR* out = frames.list[0];
    EXPECT_TRUE(out->is_encrypted_only() && out->is_dev_cfg_encrypted_only());
    EXPECT_EQ(out->get_type(), PGMIO_GENERAL_BV_FRAME);
    // The double XORs with the key text: undoing it gives the element's frames in order.
    std::vector<unsigned char> expected;
    // The frames are read after the call, because the call writes length fields into them that
    // stay; bytes from before would not match what the tool was given.
    for (const auto& f : fx.current())
        expected.insert(expected.end(), f.begin(), f.end());
    const std::string key = fx.key_text();
    ASSERT_EQ(out->get_bit_size(), expected.size() * 8);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out->get_base_address()[i] ^ static_cast<unsigned char>(key[i % key.size()]), expected[i]) << i;
    EXPECT_TRUE(fx.tools.temp.names().empty());
}

TEST(PgmioF2pTcrypt, ProgramLengthCountsDataBlocksAndActiveSerialX4)
{
    for (bool x4 : {false, true})
    {
        SCOPED_TRACE(x4);
        F2P_TCRYPT_ELEMENT_FIXTURE fx;
        // 1000 bytes in all, 630 of them in CRAM, ERAM and DYN_OB_PAD blocks.
        fx.add(33, 18, 0);
        fx.add(CORE_BLOCK, 300, 1);
        fx.add(38, 300, 2);
        fx.add(40, 30, 3);
        fx.add(10, 352, 4);
        if (x4)
            fx.f2p->set_pgm_mode(PGMIO_CONFIG_SCHEME(13));
        OWNED frames;
        ASSERT_TRUE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), frames.list, 0, nullptr));
        PGMIO_BIT_VECTOR* options = fx.element->get_bv_list()->front();
        // The x4 mode divides the length by four, 8080 / 4 = 2020, and option 94 turns from 1 to
        // 0.
        EXPECT_EQ(fx.f2p->get_fbgen_option_data(options, 51), x4 ? 2020u : 8080u);
        EXPECT_EQ(fx.f2p->get_fbgen_option_data(options, 94), x4 ? 0u : 1u);
    }
}

TEST(PgmioF2pTcrypt, SplitRunIsLockedToTheFirstAndRestoresEveryPreparedByte)
{
    // The third case starts with the bits the other way round: EMODE1 is clear, and EMODE2 has
    // 0x20 already set and 0x01 clear. Restoring therefore has to bring back the old byte, not
    // just clear or set fixed bits.
    struct CASE
    {
        bool disable_lockto;
        unsigned char emode1, emode2;  // byte 12 before the call
    } cases[] = {{false, 0x03, 0x01}, {true, 0x03, 0x01}, {false, 0x00, 0x22}};
    for (const CASE& c : cases)
    {
        const bool disable_lockto = c.disable_lockto;
        SCOPED_TRACE(testing::Message() << disable_lockto << " " << int(c.emode1) << " " << int(c.emode2));
        F2P_TCRYPT_ELEMENT_FIXTURE fx(CORE_BLOCK);
        cfg_set_on("PGMIO_DISABLE_LOCK_TO_OPTION", disable_lockto);
        fx.standard_frames();
        fx.element->get_bv_list()->at(1)->get_base_address()[12] = c.emode1;  // EMODE1
        fx.element->get_bv_list()->at(2)->get_base_address()[12] = c.emode2;  // EMODE2
        fx.ccf->set_create_hps_iocsr_file(true);
        unsigned char aux = 1;
        std::uint32_t n_bits = 0;
        // Option 78 is set to 1 here so that the check after the split can see the old value back.
        fx.f2p->modify_fbgen_option_frame(fx.element->get_bv_list()->front(), 78, &aux, 1, &n_bits, nullptr);
        // Length fields are written first and stay; the snapshot is taken after one run.
        OWNED first;
        ASSERT_TRUE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), first.list, 0, fx.ccf.get()));
        fx.snapshot();
        std::filesystem::remove(fx.tools.root.file("record"));

        OWNED frames;
        ASSERT_TRUE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), frames.list, 0, fx.ccf.get()));
        const auto runs = fx.tools.runs();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(value_of(runs[0], "--lockto="), "<none>");
        // The last argument of a run is its output file, so the second run must name the first
        // run's output as its lock.
        const std::vector<std::string> tail(runs[0].end() - 1, runs[0].end());
        EXPECT_EQ(value_of(runs[1], "--lockto="), disable_lockto ? "<none>" : tail[0]);
        ASSERT_EQ(frames.list.size(), 2u);
        EXPECT_EQ(frames.list[1]->get_fbgen_block_type(), CORE_BLOCK);
        // Periphery holds 18 + 16 + 16 + 4 bytes, the core 16.
        EXPECT_EQ(frames.list[0]->get_bit_size(), 54u * 8);
        EXPECT_EQ(frames.list[1]->get_bit_size(), 16u * 8);
        // The periphery run saw the prepared bytes: PAD5 byte 0 cleared, EMODE bits changed.
        const std::string key = fx.key_text();
        // Byte 12 of EMODE2 lies behind the 18 option bytes and the 16 of EMODE1, at 46 in the
        // first output; the XOR with the key character for that place undoes the double.
        const unsigned char emode2 = frames.list[0]->get_base_address()[18 + 16 + 12] ^
                                     static_cast<unsigned char>(key[(18 + 16 + 12) % key.size()]);
        // With the lock on, 0x20 is set and 0x01 cleared: 0x01 becomes 0x20 and 0x22 stays. With
        // it off, 0x20 is not added and 0x01 becomes 0.
        EXPECT_EQ(emode2, ((c.emode2 | (disable_lockto ? 0x00 : 0x20)) & ~0x01) & 0xFF);
        EXPECT_EQ(fx.current(), fx.prepared);
        EXPECT_EQ(fx.f2p->get_fbgen_option_data(fx.element->get_bv_list()->front(), 78), 1u);
        EXPECT_TRUE(fx.tools.temp.names().empty());
        cfg_test_clear_overrides();
    }
}

TEST(PgmioF2pTcrypt, FailuresKeepTheFramesAndLeaveNoFile)
{
    // A tool that ran and failed leaves the report to its caller, so no file error is counted; a
    // run that ends well without output is a file error. A second run's failure also discards the
    // first run's result.
    struct CASE
    {
        const char* label;
        const char* variable;
        const char* value;
        bool split;
        bool frames_kept;
        std::size_t file_errors;
    } cases[] = {
        {"first run fails", "TCRYPT_STATUS", "2", true, true, 0},
        {"second run fails", "TCRYPT_FAIL_RUN", "2", true, true, 0},
        {"tool writes no output", "TCRYPT_NO_OUTPUT", "1", false, true, 1},
        {"second run writes no output", "TCRYPT_NO_OUTPUT_RUN", "2", true, true, 1},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        F2P_TCRYPT_ELEMENT_FIXTURE fx(CORE_BLOCK);
        fx.standard_frames();
        fx.ccf->set_create_hps_iocsr_file(c.split);
        // A first run writes the length fields, which stay; the snapshot follows it.
        OWNED first;
        ASSERT_TRUE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), first.list, 0, fx.ccf.get()));
        fx.snapshot();
        std::filesystem::remove(fx.tools.root.file("record"));
        // The failure is switched on only after the first call, which has to succeed to settle the
        // length fields.
        tcrypt_setenv(c.variable, c.value);
        msg_test_clear_messages();
        OWNED frames;
        // The list starts with one frame and must still have one: a failed call neither empties it
        // nor adds the first run's output.
        frames.list.push_back(new PGMIO_BIT_VECTOR(8, false, PGMIO_CORE_FRAME));
        EXPECT_FALSE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), frames.list, 0, fx.ccf.get()));
        EXPECT_EQ(frames.list.size(), c.frames_kept ? 1u : 0u);
        EXPECT_EQ(count_messages("EPGMIO_FILE_IO_ERROR"), c.file_errors);
        EXPECT_EQ(fx.current(), fx.prepared);
        EXPECT_TRUE(fx.tools.temp.names().empty());
        tcrypt_unsetenv(c.variable);
    }
}

TEST(PgmioF2pTcrypt, KeyLockCopyAndItsTwoMessages)
{
    for (bool tool_writes_it : {true, false})
    {
        SCOPED_TRACE(tool_writes_it);
        F2P_TCRYPT_ELEMENT_FIXTURE fx;
        fx.standard_frames();
        fx.element->set_gen_tcrypt_lockto(true);
        fx.element->set_gen_tcrypt_tlk_path(FIO_PATH(fx.tools.root.file("design.tlk")));
        if (tool_writes_it)
            tcrypt_setenv("TCRYPT_TLK", "1");
        msg_test_clear_messages();
        OWNED frames;
        // A key-lock file that the tool did not write is reported but does not fail the
        // encryption: the call returns true both times.
        ASSERT_TRUE(fx.f2p->encrypt_with_external_tool("tcrypt", fx.element.get(), frames.list, 0, nullptr));
        EXPECT_EQ(count_messages("IPGMIO_TLK_FILE_CREATED"), tool_writes_it ? 1u : 0u);
        EXPECT_EQ(count_messages("EPGMIO_FILE_IO_ERROR"), tool_writes_it ? 0u : 1u);
        EXPECT_EQ(std::filesystem::exists(fx.tools.root.file("design.tlk")), tool_writes_it);
        tcrypt_unsetenv("TCRYPT_TLK");
    }
}

}  // namespace
