// Simulated boards: the description reader's checks, the choice of a board by the cable name,
// and the contents a board keeps between sessions.
#include "kivo2oci.h"
#include "msg_test.h"
#include "runcorrel_board.h"
#include "runcorrel_test.h"
#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A big-endian board with 4 KiB of RAM at 0 and an x8 flash of 4 x 4096 = 16384 bytes at
// 0x01000000. The helpers below add that base to their offsets, and the size checks on the
// contents file count on the 16384 bytes, so a change here must be carried to both.
const char* const X8_BOARD = "[board]\n"
                             "processor = big-endian\n"
                             "[ram ram]\n"
                             "base = 0x0\n"
                             "bytes = 0x1000\n"
                             "[cfi flash]  # a comment\n"
                             "base = 0x01000000\n"
                             "part_bits = 8\n"
                             "blocks = 4x4096\n";

// The length is passed along with the data, so a NUL inside the text reaches the reader instead of
// ending the text early.
bool parse(const std::string& text, RUNCORREL_BOARD& board, std::string& error)
{
    return runcorrel_parse_board(text.data(), text.size(), board, error);
}

// Runs a board through whole sessions. program_byte and read_byte each open a session of their own
// and close it on return, so a byte that one writes and the other reads has been through the
// contents file. The messages printed meanwhile are captured, and errors() picks the error texts
// out of them.
class RuncorrelBoard : public ::testing::Test
{
protected:
    void SetUp() override { msg_test_start_capture(); }
    void TearDown() override
    {
        msg_test_stop_capture();
        runcorrel_test_reset();
    }
    // Opens a session on the cable name: the open's result and detail.
    std::pair<int, int> open(KIVO2DEBUG& session)
    {
        // Starts at 0 so that a successful open compares equal to {0, 0}.
        int detail = 0;
        const int result = session.open_internal("test", detail, false);
        return {result, detail};
    }
    std::vector<std::string> errors()
    {
        // Keeps the error texts in the order they were printed and drops the other kinds of
        // message, so a test can demand an exact number of errors.
        std::vector<std::string> out;
        for (const MSG_TEST_RECORD& m : msg_test_get_messages())
            if (m.kind == MSG_TEST_ERROR)
                out.push_back(m.text);
        return out;
    }

    // Programs `value` at `offset` of the x8 board's flash in a session on `board`, runs `before_close`
    // while the session still holds the board, and closes it (which saves).
    void program_byte(const std::string& board, std::uint32_t offset, std::uint8_t value,
                      const std::function<void()>& before_close = {})
    {
        // The session is a local, so the save comes when this function returns: a failed save
        // shows in errors() after the call, not as a failed assertion in here. An ASSERT that
        // fails in here leaves just this helper, and the calling test goes on.
        KIVO2DEBUG session(board.c_str(), -1, -1);
        ASSERT_EQ(open(session), std::make_pair(0, 0));
        ASSERT_EQ(session.reset_and_enter_debug_mode(), 0);
        // The program sequence of command set 2 on an x8 part: 0xAA to 0xAAA, 0x55 to 0x555, 0xA0
        // to 0xAAA, then the data byte at its own address. They go out as four single-byte writes
        // because the order is what makes them a command. Nothing is erased first, and programming
        // NOR flash can turn 1 bits to 0 but not back, so callers pick offsets that still read
        // 0xFF.
        for (const auto& [address, byte] : std::vector<std::pair<std::uint32_t, std::uint8_t>>{
                 {0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0xA0}, {offset, value}})
            ASSERT_EQ(session.write_memory(0x01000000 + address, &byte, 1, 0), 0);
        if (before_close)
            before_close();
    }
    std::uint8_t read_byte(const std::string& board, std::uint32_t offset)
    {
        // The checks here are EXPECTs because an ASSERT needs a function that returns void. After
        // a failed open the later calls still run.
        KIVO2DEBUG session(board.c_str(), -1, -1);
        EXPECT_EQ(open(session), std::make_pair(0, 0));
        EXPECT_EQ(session.reset_and_enter_debug_mode(), 0);
        // No test expects 0 back, so a read that leaves the byte untouched also fails the caller's
        // comparison.
        std::uint8_t byte = 0;
        std::uint32_t done = 0;
        EXPECT_EQ(session.read_memory(0x01000000 + offset, &byte, 1, done, 0), 0);
        return byte;
    }

    // googletest builds a new fixture for each test, so this member is made before SetUp runs and
    // destroyed after TearDown.
    TEST_FOLDER folder{"runcorrel_board_"};
};


// Feeds the reader small descriptions that each break one rule, and checks which rule it names.
// Faults found while reading carry the line number; those that show once a device's keys are taken
// together, such as a base against the bus width or two overlapping ranges, carry the device's
// name instead.
TEST_F(RuncorrelBoard, RefusesWhatIsNotABoard)
{
    struct ROW
    {
        const char* text;
        const char* error;
    };
    // Many rows sit just past a limit: 0x1000001 is 16777217 bytes where 16777216 is the most, the
    // chain has 17 entries against 16, and 17 sectors of 16 MiB make 272 MiB against 256. In the
    // overlap row, device b starts at 0xFC, inside the 0x100 bytes of device a. A changed limit in
    // the reader needs its row moved with it.
    const ROW rows[] = {
        {"", "the description has no [board] section"},
        {"[ram r]\n", "line 1: the [board] section must come first"},
        {"key = 1\n", "line 1: the [board] section must come first"},
        {"[board]\n[board]\n", "line 2: a second [board] section"},
        {"[board]\n[flash f]\n", "line 2: unknown section [flash f]"},
        {"[board]\n[ram bad/name]\n", "line 2: a device name is 1 to 32 letters"},
        {"[board]\n[ram r]\n[sysid r]\n", "line 3: a second device named r"},
        {"[board]\nprocessor = middle-endian\n", "line 2: the processor is little-endian or big-endian"},
        {"[board]\ndata_width = 12\n", "line 2: data_width is 8, 16 or 32"},
        {"[board]\ndevice = 0\n", "line 2: the value of device must be a number from 1 to 255"},
        {"[board]\ndevice = 1\ndevice = 2\n", "line 3: a second device in the section"},
        {"[board]\nspeed = 3\n", "line 2: unknown key speed"},
        {"[board]\nword_us = 0x1FFFFFFFFFFFFFFFFF\n", "line 2: the value of word_us must be a number"},
        {"[board]\nno equals sign\n", "line 2: a line must be a section header or key = value"},
        {"[board]\n[ram r]\nbytes = 0x1000001\n", "line 3: the value of bytes must be a number from 1 to 16777216"},
        {"[board]\n[cfi f]\nblocks = 1x100\n", "line 3: the value of blocks must be a number from 256 to 16777216"},
        // A single digit above the largest value (the overflow check alone let it through).
        {"[board]\n[cfi f]\ncommand_set = 3\n", "line 3: the value of command_set must be a number from 1 to 2"},
        {"[board]\n[cfi f]\nblocks = 2x300\n", "line 3: a block's bytes are a multiple of 256"},
        {"[board]\n[cfi f]\nblocks = 1x256 1x256 1x256 1x256 1x256\n", "line 3: blocks gives one to four regions"},
        {"[board]\n[cfi f]\nwrite_buffer = 48\n", "line 3: write_buffer is 0 or a power of two up to 32768"},
        {"[board]\n[cfi f]\npart_bits = 8\npaired_x16 = yes\n", "device f: paired parts are x16 parts"},
        {"[board]\n[cfi f]\ncommand_set = 1\nwrite_buffer = 32\n", "device f: a write buffer needs command set 2"},
        {"[board]\n[cfi f]\nbase = 0x1\n", "device f: the base is not a multiple of the bus width"},
        {"[board]\n[cfi f]\nbase = 0xFFFF0000\n", "device f runs past 2^32"},
        {"[board]\n[ram a]\nbytes = 0x100\n[ram b]\nbase = 0xFC\n", "devices a and b overlap"},
        {"[board]\n[zpds s]\nsector_bytes = 0x1000000\nsector_count = 17\n", "device s: the flash is larger than 256 MiB"},
        {"[board]\n[onchip o]\nsectors = 2048 0 0 0 1000\npage_bytes = 2048\n",
         "device o: a sector is not a whole number of pages"},
        {"[board]\n[onchip o]\nsectors = 2048 0 0\n", "line 3: sectors must give five sizes"},
        {"[board]\nchain = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", "line 2: a chain of more than 16 devices"},
    };
    for (const ROW& row : rows) {
        // The loop uses EXPECTs, so one bad row doesn't hide those after it, and the trace tells
        // which description failed.
        SCOPED_TRACE(row.text);
        // A new board for each row, so nothing read from one description can show up in the next.
        RUNCORREL_BOARD board;
        std::string error;
        EXPECT_FALSE(parse(row.text, board, error));
        // A row may give just the start or middle of the message, so this looks for the text
        // inside it. The three checks after the loop compare the whole message.
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    RUNCORREL_BOARD board;
    std::string error;
    // The 300 characters are a comment, which shows that the length limit holds for lines that
    // carry no setting too.
    EXPECT_FALSE(parse("[board]\n" + std::string(300, '#') + "\n", board, error));
    EXPECT_EQ(error, "line 2: the line is longer than 256 characters");
    // 8 + 70000 bytes is over the limit of 65536. The limit is on the whole text, so this message
    // has no line number.
    EXPECT_FALSE(parse("[board]\n" + std::string(70000, '\n'), board, error));
    EXPECT_EQ(error, "the description is longer than 64 KiB");
    // The length 25 is 8 + 10 + 6 characters and the NUL, so the NUL is the last byte passed and
    // the newline after it is left out. Without a length the string would end before the NUL and
    // the check would never see it.
    EXPECT_FALSE(parse(std::string("[board]\n[sysid s]\nid = 1\0\n", 25), board, error));
    EXPECT_EQ(error, "line 3: the line holds a NUL character");
}

// One description that holds all six kinds of section, with checks that values land in the right
// fields. It also mixes decimal and hexadecimal numbers, and separates the chain's entries with a
// comma where the refused chain above uses spaces.
TEST_F(RuncorrelBoard, ReadsEveryKindOfDevice)
{
    const std::string text = "[board]\n"
                             "processor = big-endian\ndata_width = 16\nreset_vector = 0x100\ndevice = 2\n"
                             "instance = 3\nchain = 0x12345001, 0x002B00DD\naccess_us = 5\nword_us = 2\n"
                             "command_us = 50\nloops_per_second = 1000\nstall_command = 7\n"
                             "interrupt_at_operation = 9\n"
                             "[ram r]\nbase = 0x0\nbytes = 0x100\n"
                             "[sysid s]\nbase = 0x1000\nid = 0xCAFE\ntimestamp = 17\n"
                             "[cfi c]\nbase = 0x01000000\npart_bits = 16\npaired_x16 = yes\ncommand_set = 1\n"
                             "blocks = 4x32768 7x131072\nmanufacturer = 0x89\ndevice = 0x8918\nquery = no\n"
                             "program_us = 3\nerase_us = 4\n"
                             "[zpds z]\nregisters = 0x2000\nselect_bits = 3\nidentifier = 0x20BA18\nsignature = 0x17\n"
                             "sector_bytes = 4096\nsector_count = 8\n"
                             "[zpdq q]\ncsr = 0x3000\nwindow = 0x04000000\nsector_count = 2\n"
                             "[onchip o]\ncsr = 0x4000\nwindow = 0x05000000\nsectors = 2048 2048 0 4096 4096\n"
                             "page_bytes = 2048\nread_only = 3\n";
    RUNCORREL_BOARD board;
    std::string error;
    // An ASSERT, since the checks below would otherwise read a board that was not filled in.
    ASSERT_TRUE(parse(text, board, error)) << error;
    EXPECT_TRUE(board.big_endian);
    // The width is kept as its base-2 logarithm: data_width = 16 gives 4.
    EXPECT_EQ(board.log2_dwidth, 4);
    EXPECT_EQ(board.reset_vector, 0x100u);
    EXPECT_EQ(board.device_index, 2);
    EXPECT_EQ(board.instance, 3);
    EXPECT_EQ(board.chain, (std::vector<std::uint32_t>{0x12345001, 0x002B00DD}));
    EXPECT_EQ(board.timings.word_us, 2u);
    EXPECT_EQ(board.stall_command, 7u);
    EXPECT_EQ(board.interrupt_at_operation, 9u);
    // Devices stay in the order of their sections, and the checks below index them by it: 0 ram, 1
    // sysid, 2 cfi, 3 zpds, 4 zpdq, 5 onchip. The size must be right before any is indexed.
    ASSERT_EQ(board.devices.size(), 6u);
    const RUNCORREL_BOARD_DEVICE& c = board.devices[2];
    EXPECT_EQ(c.kind, RUNCORREL_BOARD_CFI);
    EXPECT_TRUE(c.cfi.paired_x16);
    // Regions are kept as written, as pairs of count and bytes for a single part. The doubling for
    // paired parts comes in when the flash sizes are worked out below.
    EXPECT_EQ(c.cfi.blocks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4, 32768}, {7, 131072}}));
    // The section says query = no, which shows as an empty table.
    EXPECT_TRUE(c.cfi.query.empty());
    EXPECT_EQ(c.cfi.timing.erase_us, 4u);
    EXPECT_EQ(board.devices[3].select_bits, 3u);
    EXPECT_EQ(board.devices[3].serial.identifier, 0x20BA18u);
    EXPECT_EQ(board.devices[4].window, 0x04000000u);
    EXPECT_EQ(board.devices[5].onchip.read_only, 3u);
    // One size for each flash in device order; the ram and sysid devices give none. The paired cfi
    // is 2 * (131072 + 917504) = 2097152 bytes, the zpds 8 * 4096 = 32768, the zpdq two sectors of
    // 65536, a size its section doesn't set, and the onchip 2048 + 2048 + 0 + 4096 + 4096 = 12288.
    EXPECT_EQ(runcorrel_board_flash_sizes(board),
              (std::vector<std::uint64_t>{2 * (4 * 32768 + 7 * 131072), 8 * 4096, 2 * 65536, 12288}));
}

// A plain name is looked up as boards/<name>.board under TORVANE_DEVICE_DB, while a path names the
// description itself. The results fall in two groups: -10 with detail 37 when there is no such
// board, and -1 with the refused detail when something is there that can't be used.
TEST_F(RuncorrelBoard, CableNamesThatNameNoBoard)
{
    ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", folder.path().c_str(), 1), 0);
    ASSERT_EQ(::setenv("TORVANE_BOARD_STATE", folder.file("state").c_str(), 1), 0);
    std::filesystem::create_directories(folder.file("boards"));
    ASSERT_TRUE(test_write_file(folder.file("boards/mine.board"), X8_BOARD));
    std::filesystem::create_directories(folder.file("folder.board"));
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so code that
    // opened it without looking at its type first would hang this test.
    ASSERT_EQ(::mkfifo(folder.file("pipe.board").c_str(), 0600), 0);
    ASSERT_TRUE(test_write_file(folder.file("fifo.board"), X8_BOARD));
    // The contents file is the description's path with .board replaced by .contents, so this board
    // has a good description and a FIFO where its contents should be.
    ASSERT_EQ(::mkfifo(folder.file("fifo.contents").c_str(), 0600), 0);
    struct ROW
    {
        std::string cable;
        int result;
        int detail;
        // Part of the one error expected, or nullptr when no error may be printed: for the open
        // that works, and for "." and the empty name, which fail without a message.
        const char* error;
    };
    const ROW rows[] = {
        {"mine", 0, 0, nullptr},
        {"unknown", -10, 37, "boards/unknown.board: No such file or directory"},
        {".", -10, 37, nullptr},
        {"", -10, 37, nullptr},
        {folder.file("none.board"), -10, 37, "none.board: No such file or directory"},
        {folder.file("folder.board"), -1, KIVO2DEBUG_DETAIL_BOARD_REFUSED, "not a regular file"},
        {folder.file("pipe.board"), -1, KIVO2DEBUG_DETAIL_BOARD_REFUSED, "not a regular file"},
        {folder.file("fifo.board"), -1, KIVO2DEBUG_DETAIL_BOARD_REFUSED, "fifo.contents: not a regular file"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.cable);
        msg_test_clear_messages();
        // Declared inside the loop, so the session on one board is closed before the next row
        // opens another.
        KIVO2DEBUG session(row.cable.c_str(), -1, -1);
        EXPECT_EQ(open(session), std::make_pair(row.result, row.detail));
        const std::vector<std::string> lines = errors();
        if (row.error == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(row.error), std::string::npos) << lines[0];
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("fifo.contents.lock"))) << "refused before the lock was made";
    ::unsetenv("TORVANE_DEVICE_DB");
}

// A state folder whose path climbs with ".." out of a folder that does not exist would be made
// at one place and saved at none: refused when the board is taken, nothing made.
TEST_F(RuncorrelBoard, AStateFolderClimbingOutOfAMissingFolderIsRefused)
{
    ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", folder.path().c_str(), 1), 0);
    // As plain text this shortens to the state folder, but a lookup by the system goes through
    // "new" first and fails there, because nothing makes it.
    const std::string state = folder.file("new/../state");
    ASSERT_EQ(::setenv("TORVANE_BOARD_STATE", state.c_str(), 1), 0);
    std::filesystem::create_directories(folder.file("boards"));
    ASSERT_TRUE(test_write_file(folder.file("boards/mine.board"), X8_BOARD));
    msg_test_clear_messages();
    {
        // The block closes the session before the checks, so a folder made on closing would be
        // found as well.
        KIVO2DEBUG session("mine", -1, -1);
        EXPECT_EQ(open(session), std::make_pair(-1, KIVO2DEBUG_DETAIL_BOARD_REFUSED));
    }
    ::unsetenv("TORVANE_BOARD_STATE");
    ::unsetenv("TORVANE_DEVICE_DB");
    const std::vector<std::string> lines = errors();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("the path " + state), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the folder " + folder.file("new") + ", which does not exist"), std::string::npos)
        << lines[0];
    EXPECT_FALSE(std::filesystem::exists(folder.file("state")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("new")));
}

// A board named alone keeps its state under the home the registry uses: HOME, else the password
// database's home of the user (a run with HOME unset); a relative HOME names none.  The user run
// here (nobody) has a home that does not exist and cannot be made, so the folder named shows
// which home was taken, and nothing is made.
TEST_F(RuncorrelBoard, AStateFolderUnderTheHomeTheRegistryTakes)
{
    // The user id that as_another_user's runs are expected to have here; its entry in the password
    // database supplies the home that the first two rows look for.
    const struct passwd* nobody = ::getpwuid(65534);
    if (::geteuid() != 0 || nobody == nullptr || nobody->pw_dir == nullptr || nobody->pw_dir[0] != '/' ||
        std::filesystem::exists(nobody->pw_dir))
        GTEST_SKIP() << "needs the superuser and a user 65534 whose home does not exist";
    const std::string database = folder.file("devices");
    std::filesystem::create_directories(database + "/boards");
    ASSERT_TRUE(test_write_file(database + "/boards/x8.board", X8_BOARD));
    // Lets the other user pass through the test folder to the database in it; otherwise the open
    // would fail before any state folder is chosen.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", database.c_str(), 1), 0);
    ::unsetenv("TORVANE_BOARD_STATE");
    ::unsetenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // Copied because the setenv and unsetenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string saved_home = home != nullptr ? home : "";
    struct ROW
    {
        const char* what;
        const char* home;  // HOME, or unset
        std::string error;
    };
    // An unset and an empty HOME both lead to the password database's home. A relative one is
    // refused as it stands, with no falling back to that home.
    const ROW rows[] = {
        {"HOME unset", nullptr, std::string(nobody->pw_dir) + "/.local/state/torvane/boards"},
        {"HOME empty", "", std::string(nobody->pw_dir) + "/.local/state/torvane/boards"},
        {"HOME relative", "here", "HOME is not an absolute path"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.home != nullptr)
            ::setenv("HOME", row.home, 1);
        else
            ::unsetenv("HOME");
        // HOME is set before the change of user, so the session inside sees the row's value. An
        // ASSERT that fails in the lambda leaves the lambda, not the test.
        ASSERT_TRUE(as_another_user([&] {
            msg_test_clear_messages();
            KIVO2DEBUG session("x8", -1, -1);
            EXPECT_EQ(open(session), std::make_pair(-1, KIVO2DEBUG_DETAIL_BOARD_REFUSED));
            const std::vector<std::string> lines = errors();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(row.error), std::string::npos) << lines[0];
        }));
        EXPECT_FALSE(std::filesystem::exists(nobody->pw_dir));
    }
    ::setenv("HOME", saved_home.c_str(), 1);
    ::unsetenv("TORVANE_DEVICE_DB");
}

// A byte programmed through the link (command set 2, x8) is there in the next session; contents
// of another size are refused; a failed write leaves what was kept.
TEST_F(RuncorrelBoard, KeepsWhatWasProgrammedBetweenSessions)
{
    const std::string board = folder.file("x8.board");
    ASSERT_TRUE(test_write_file(board, X8_BOARD));
    // With no contents file yet, the flash starts out erased, and erased flash reads 0xFF.
    EXPECT_EQ(read_byte(board, 0x10), 0xFF);
    EXPECT_FALSE(std::filesystem::exists(folder.file("x8.contents"))) << "nothing changed, nothing written";
    program_byte(board, 0x10, 0x5A);
    EXPECT_EQ(read_byte(board, 0x10), 0x5A);
    // A link to the description is the same board: its contents and their lock, not ones of its own.
    const std::string link = folder.file("lnk.board");
    // The link's target is relative, so it is resolved from the folder the link is in, which is
    // the board's own.
    ASSERT_EQ(::symlink("x8.board", link.c_str()), 0);
    EXPECT_EQ(read_byte(link, 0x10), 0x5A);
    program_byte(link, 0x12, 0x21);
    EXPECT_EQ(read_byte(board, 0x12), 0x21);
    EXPECT_FALSE(std::filesystem::exists(folder.file("lnk.contents")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("lnk.contents.lock")));
    // The header names the board the contents belong to.
    const std::string identity = std::filesystem::canonical(board).string();
    // The second line gives the path's length and then the path: a board at /t/x8.board would have
    // "board 11 /t/x8.board". The flash image follows directly, here 4 * 4096 bytes.
    const std::string header =
        "RUNCORREL BOARD CONTENTS 2\nboard " + std::to_string(identity.size()) + " " + identity + "\n";
    EXPECT_EQ(std::filesystem::file_size(folder.file("x8.contents")), header.size() + 4 * 4096);

    // Makes the step that renames the new file over the old one fail. The programming itself still
    // works; the error comes when the session closes.
    ASSERT_EQ(::setenv("TORVANE_FILE_REPLACE_FAIL", "rename", 1), 0);
    program_byte(board, 0x11, 0x33);
    ::unsetenv("TORVANE_FILE_REPLACE_FAIL");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Can't write board contents " + folder.file("x8.contents")), std::string::npos);
    // The new byte is lost, but the earlier one is still there: the old file was not touched
    // before the rename.
    EXPECT_EQ(read_byte(board, 0x11), 0xFF);
    EXPECT_EQ(read_byte(board, 0x10), 0x5A);

    msg_test_clear_messages();
    // 27 is the length of the header's first line with its newline, and 27 + 4096 = 4123 is the
    // size the message below must give. The cut takes bytes off the end, so the file still starts
    // as board contents do, and what is wrong is its size.
    std::filesystem::resize_file(folder.file("x8.contents"), 27 + 4096);
    KIVO2DEBUG session(board.c_str(), -1, -1);
    EXPECT_EQ(open(session), std::make_pair(-1, KIVO2DEBUG_DETAIL_BOARD_REFUSED));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("4123 bytes where the board holds " + std::to_string(header.size() + 4 * 4096) +
                               ", contents of the board described by " + identity),
              std::string::npos)
        << errors()[0];
}

// A change of the contents file's metadata while a session holds the board (its mode, its times, a
// second name) leaves it the file the session took: the save keeps the new image, and the mode
// the file has when the new one is put in place, also one set while the save was writing.
TEST_F(RuncorrelBoard, ASaveKeepsItsImageWhenTheContentsMetadataChanged)
{
    const std::string board = folder.file("x8.board"), contents = folder.file("x8.contents");
    ASSERT_TRUE(test_write_file(board, X8_BOARD));
    // Makes a contents file first, so that the rows below change a file the session has already
    // taken.
    program_byte(board, 0x10, 0x5A);
    ASSERT_TRUE(std::filesystem::exists(contents));
    struct ROW
    {
        const char* what;
        std::function<void()> change;
        mode_t mode;  // of the contents after the save
    };
    // The rows build on each other: the mode 0600 set by the first is still expected after the
    // second and third, which don't touch it. The last two set a hook while the session is open,
    // and their chmod then runs inside the save.
    const ROW rows[] = {
        {"chmod 600", [&] { ASSERT_EQ(::chmod(contents.c_str(), 0600), 0); }, 0600},
        {"touch", [&] { ASSERT_EQ(::utimensat(AT_FDCWD, contents.c_str(), nullptr, 0), 0); }, 0600},
        {"a second name", [&] { ASSERT_EQ(::link(contents.c_str(), (contents + ".bak").c_str()), 0); }, 0600},
        {"chmod 640 while the save writes",
         [&] { runcorrel_test_save_hook([&] { ASSERT_EQ(::chmod(contents.c_str(), 0640), 0); }); }, 0640},
        {"chmod 604 while the save syncs",
         [&] { runcorrel_test_save_sync_hook([&] { ASSERT_EQ(::chmod(contents.c_str(), 0604), 0); }); }, 0604},
    };
    // Each row programs an offset of its own, from 0x20 to 0x24. With a shared offset, the value
    // left by an earlier row would hide a save that was lost.
    std::uint32_t offset = 0x20;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        msg_test_clear_messages();
        program_byte(board, offset, 0x40, row.change);
        EXPECT_EQ(errors(), std::vector<std::string>{});
        EXPECT_EQ(read_byte(board, offset), 0x40);
        // The byte from before the loop must survive as well, so a save carries the whole image
        // over and not just the latest change.
        EXPECT_EQ(read_byte(board, 0x10), 0x5A);
        struct stat st = {};
        ASSERT_EQ(::stat(contents.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, row.mode) << "the mode set meanwhile stays";
        ++offset;
    }
}

// The board's folder swapped for a link to another folder after the session took the board: the
// save refuses, naming where the path leads now, and nothing at all is made where the link leads.
TEST_F(RuncorrelBoard, AFolderSwappedForALinkAfterTheBoardWasTakenGetsNothing)
{
    const std::string kept = folder.file("b"), away = folder.file("away"), other = folder.file("other");
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    ASSERT_TRUE(test_write_file(kept + "/x8.board", X8_BOARD));
    // This is the board's first session, so there is no older contents file: whatever turns up in
    // either folder afterwards was made by the refused save.
    program_byte(kept + "/x8.board", 0x10, 0x5A, [&] {
        // The rename comes first because the link takes the folder's old name. From then on the
        // path the session took leads into the other folder.
        ASSERT_EQ(::rename(kept.c_str(), away.c_str()), 0);
        ASSERT_EQ(::symlink(other.c_str(), kept.c_str()), 0);
    });
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Can't write board contents " + kept + "/x8.contents: it leads to " + other +
                               "/x8.contents now"),
              std::string::npos)
        << errors()[0];
    // An empty folder also rules out a lock file or a half-written file left there.
    EXPECT_TRUE(std::filesystem::is_empty(other));
    EXPECT_FALSE(std::filesystem::exists(away + "/x8.contents"));
}

// The lock file removed, or the board's folder swapped, while the save writes and syncs its
// file: the save does not put it in place (the last look comes right before the rename).
TEST_F(RuncorrelBoard, ASaveStopsWhenItsLockOrFolderChangesWhileItWrites)
{
    const std::string kept = folder.file("b"), away = folder.file("away"), other = folder.file("other");
    struct ROW
    {
        const char* what;
        std::function<void()> change;
        std::string cause;
    };
    const ROW rows[] = {
        {"the lock file removed", [&] { ASSERT_EQ(::unlink((kept + "/x8.contents.lock").c_str()), 0); },
         "its lock file " + kept + "/x8.contents.lock was removed or replaced"},
        {"the folder swapped for a link to another",
         [&] {
             ASSERT_EQ(::rename(kept.c_str(), away.c_str()), 0);
             ASSERT_EQ(::symlink(other.c_str(), kept.c_str()), 0);
         },
         "it leads to " + other + "/x8.contents now"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // remove_all on a link removes the link and not what it points to. All three folders are
        // cleared because the second row moves them about.
        std::filesystem::remove_all(kept);
        std::filesystem::remove_all(away);
        std::filesystem::remove_all(other);
        ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
        ASSERT_TRUE(test_write_file(kept + "/x8.board", X8_BOARD));
        // Saves a first image, so the checks at the end can tell an untouched old file from one
        // that was replaced.
        program_byte(kept + "/x8.board", 0x10, 0x5A);
        msg_test_clear_messages();
        // The hook is set while this session is open, so it runs in this session's save and not in
        // the one just before.
        program_byte(kept + "/x8.board", 0x11, 0x33, [&] { runcorrel_test_save_sync_hook(row.change); });
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find("Can't write board contents " + kept + "/x8.contents: " + row.cause),
                  std::string::npos)
            << errors()[0];
        // Finds where the row left the board: the second row moved the real folder to "away" and
        // put a link in its place, while the first left it where it was.
        const std::string held = std::filesystem::exists(away) ? away : kept;
        ::unlink(kept.c_str());  // the link, where the row left one
        if (held == away) {
            // The contents' header names the board by its path, so the folder gets its old name
            // back before the board is opened again.
            ASSERT_EQ(::rename(away.c_str(), kept.c_str()), 0);
        }
        EXPECT_EQ(read_byte(kept + "/x8.board", 0x11), 0xFF) << "the save went ahead";
        EXPECT_EQ(read_byte(kept + "/x8.board", 0x10), 0x5A);
        EXPECT_TRUE(std::filesystem::is_empty(other));
    }
}

// A run as the superuser takes no board on a way another user controls, and says whose it is; the
// user's own run on it goes ahead, its contents through its own link into a folder anyone writes.
TEST_F(RuncorrelBoard, TheSuperuserTakesNoBoardAnotherUserControlsButItsUserDoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no board of another user to be refused";
    const struct passwd* nobody = ::getpwuid(65534);
    // The name the messages are expected to use, with a fallback for a system that has no entry
    // for this user.
    const std::string user = nobody != nullptr ? nobody->pw_name : "user 65534";
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string home = folder.file("home"), shared = folder.file("shared");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // mkdir's mode is cut down by the umask, so chmod sets the full 0777.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string board = home + "/x8.board";
    ASSERT_TRUE(test_write_file(board, X8_BOARD));
    ASSERT_EQ(::chown(board.c_str(), 65534, 65534), 0);
    // The link points to a file that doesn't exist yet; the user's first save has to create it in
    // the shared folder.
    ASSERT_EQ(::symlink((shared + "/x8.contents").c_str(), (home + "/x8.contents").c_str()), 0);
    // lchown changes the link itself. chown would follow it and fail, as its target is not there
    // yet.
    ASSERT_EQ(::lchown((home + "/x8.contents").c_str(), 65534, 65534), 0);

    ASSERT_TRUE(as_another_user([&] {
        program_byte(board, 0x10, 0x5A);
        EXPECT_EQ(errors(), std::vector<std::string>{});
        EXPECT_EQ(read_byte(board, 0x10), 0x5A);
    }));
    ASSERT_TRUE(std::filesystem::exists(shared + "/x8.contents"));

    // By its path, and by name with its state under the user's HOME (as sudo -E leaves it).
    ::unsetenv("TORVANE_BOARD_STATE");
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", home.c_str(), 1);
    const std::string database = folder.file("devices");
    ::setenv("TORVANE_DEVICE_DB", database.c_str(), 1);
    std::filesystem::create_directories(database + "/boards");
    // This database belongs to the superuser, so in the rows that open x8 by name it is the state
    // folder that lies under the user's home, not the description.
    ASSERT_TRUE(test_write_file(database + "/boards/x8.board", X8_BOARD));
    // Relative paths too (from the working folder, or a relative state folder), the place named
    // from the root.
    struct ROW
    {
        std::string cable;
        const char* state;  // TORVANE_BOARD_STATE, or none
        std::string working;
    };
    const std::string here = std::filesystem::current_path().string();
    // All five lead into the user's home by different ways: the board's own path, the state folder
    // under HOME, a path from the working folder, one that climbs out of the database folder with
    // "..", and a relative state folder that becomes "state" under home.
    const ROW rows[] = {
        {board, nullptr, here},
        {"x8", nullptr, here},
        {"./x8.board", nullptr, home},
        {"../home/x8.board", nullptr, database},
        {"x8", "state", home},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.cable + " in " + row.working);
        msg_test_clear_messages();
        if (row.state != nullptr)
            ::setenv("TORVANE_BOARD_STATE", row.state, 1);
        ASSERT_EQ(::chdir(row.working.c_str()), 0);
        KIVO2DEBUG session(row.cable.c_str(), -1, -1);
        const std::pair<int, int> opened = open(session);
        // Goes back before the checks, since a failing ASSERT leaves the test and the working
        // folder belongs to the whole process.
        ASSERT_EQ(::chdir(here.c_str()), 0);
        ::unsetenv("TORVANE_BOARD_STATE");
        EXPECT_EQ(opened, std::make_pair(-1, KIVO2DEBUG_DETAIL_BOARD_REFUSED));
        ASSERT_EQ(errors().size(), 1u);
        // The message names the user's folder by its full path, also in the rows that gave a
        // relative one.
        EXPECT_NE(errors()[0].find("the folder " + home + " belongs to " + user), std::string::npos) << errors()[0];
        EXPECT_NE(errors()[0].find("run as " + user), std::string::npos) << errors()[0];
    }
    ::unsetenv("TORVANE_DEVICE_DB");
    // The two places where the by-name rows would have kept their state: a refusal must not leave
    // folders of the superuser's in the user's home.
    EXPECT_FALSE(std::filesystem::exists(home + "/.local"));
    EXPECT_FALSE(std::filesystem::exists(home + "/state"));

    // Another user's board in a sticky folder: the user is told whose its contents are and what
    // to do.
    const std::string sticky = folder.file("sticky");
    ASSERT_EQ(::mkdir(sticky.c_str(), 01777), 0);
    // The sticky bit lets anyone add files to the folder, but a file may be renamed or removed
    // just by its owner, the folder's owner or the superuser.
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_TRUE(test_write_file(sticky + "/x8.board", X8_BOARD));
    program_byte(sticky + "/x8.board", 0x10, 0x5A);
    // The user may now write to the file itself, so its mode is not the reason for the refusal. A
    // save renames a new file over the old one, and the sticky folder denies that to anyone but
    // the owner.
    ASSERT_EQ(::chmod((sticky + "/x8.contents").c_str(), 0666), 0);
    ASSERT_TRUE(as_another_user([&] {
        msg_test_clear_messages();
        KIVO2DEBUG session((sticky + "/x8.board").c_str(), -1, -1);
        EXPECT_EQ(open(session), std::make_pair(-1, KIVO2DEBUG_DETAIL_BOARD_REFUSED));
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find("it belongs to root in the sticky folder " + sticky +
                                   ", where only its owner may replace it: run as root, or copy the board's "
                                   "description to a folder of your own"),
                  std::string::npos)
            << errors()[0];
    }));
}

}  // namespace
