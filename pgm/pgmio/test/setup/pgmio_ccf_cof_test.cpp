/*
 * Exercises PGMIO_CCF as a reader and writer of conversion setups, in the XML form (COF) and in
 * the sectioned text form. Some tests build a setup in memory, write it with write_cof, read the
 * file into a second setup created with a different output name, and compare values or the bytes
 * of a second write. Others feed handwritten files to read_cof and check its result, the values
 * left in the setup and the errors posted. Work files live in a TEST_FOLDER, and a
 * MSG_TEST_CAPTURE has to exist before the calls whose messages are examined.
 */
#include "pgmio_ccf.h"

#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_options.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Serves both as expected output and as the start of handwritten input, so a change here alters
// what the reader tests feed in as well as what the writer must produce. The line feed is part of
// it.
const char COF_DECL[] = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n";

// The setup works on the caller's options object: TextSetups reads the mode back from it after a
// read. Declare the options before the setup, as the tests do, so that they are destroyed after
// it.
std::unique_ptr<PGMIO_CCF> setup(PGMIO_FILE_OPTIONS* options, const std::string& output = "/tmp/out/design.pof",
                                 unsigned pages = 0)
{
    return std::make_unique<PGMIO_CCF>(FIO_PATH(output), "", options, 1, pages);
}

// The values come from a default-constructed options object, so a changed default does not break
// the byte comparison. What stays pinned is the element names, their order and the indentation.
std::string advanced_defaults()
{
    PGMIO_CPF_ADVANCED_OPTIONS a;
    return "\t<advanced_options>\n\t\t<ignore_zpds_id_check>" + std::to_string(a.get_ignore_zpds_id_check_state()) +
           "</ignore_zpds_id_check>\n\t\t<ignore_condone_check>" +
           std::to_string(a.get_ignore_condone_checks_state()) + "</ignore_condone_check>\n\t\t<plc_adjustment>" +
           std::to_string(a.get_plc_adjustment()) +
           "</plc_adjustment>\n\t\t<post_chain_bitstream_pad_bytes>" +
           std::to_string(a.get_n_post_chain_bitstream_pad_bytes()) +
           "</post_chain_bitstream_pad_bytes>\n\t\t<post_device_bitstream_pad_bytes>" +
           std::to_string(a.get_n_post_device_bitstream_pad_bytes()) +
           "</post_device_bitstream_pad_bytes>\n\t\t<bitslice_pre_padding>" +
           std::to_string(a.get_bitslice_pre_padding()) + "</bitslice_pre_padding>\n\t</advanced_options>\n";
}

// The output file name as xmllint reads it back.
std::string xpath_output(const std::string& file)
{
    // The XPath string() function gives the element's text with escapes resolved, which is what
    // makes it comparable with the original name. The path stands between single quotes in a shell
    // command, so it must not contain one itself.
    std::string cmd =
        outside_tool_path(OUTSIDE_TOOL::XMLLINT) + " --xpath 'string(/cof/output_filename)' '" + file + "' 2>/dev/null";
    std::string out;
    // If the command cannot be started the answer stays empty, and the caller's comparison with
    // the expected name fails.
    if (FILE* p = popen(cmd.c_str(), "r"))
    {
        char buf[512];
        std::size_t n;
        // The buffer is not NUL-terminated, so each chunk is appended by its count. A count of
        // zero ends the loop.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    if (!out.empty() && out.back() == '\n')
        out.pop_back();  // xmllint ends its answer with a line feed
    return out;
}
} // namespace

TEST(PgmioCcfCof, EmptySetupIsWrittenByteForByte)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    PGMIO_FILE_OPTIONS options;
    auto ccf = setup(&options);
    ccf->set_version(3);
    const std::string file = folder.file("a.cof");
    ASSERT_TRUE(ccf->write_cof(FIO_PATH(file)));
    // A full comparison also fixes what a search would miss: tabs, element order and the absence
    // of a line feed after the closing tag. The version element is expected to be 10 although the
    // setup was given 3, so it does not echo that value.
    const std::string expected = std::string(COF_DECL) +
                                 "<cof>\n\t<eprom_name>NONE</eprom_name>\n\t<output_filename>/tmp/out/design.pof"
                                 "</output_filename>\n\t<n_pages>0</n_pages>\n\t<width>1</width>\n\t<mode>0</mode>\n"
                                 "\t<version>10</version>\n\t<create_cvp_file>0</create_cvp_file>\n"
                                 "\t<create_hps_iocsr>0</create_hps_iocsr>\n\t<auto_create_rpd>0</auto_create_rpd>\n"
                                 "\t<rpd_little_endian>1</rpd_little_endian>\n\t<options>\n\t\t<map_file>0</map_file>\n"
                                 "\t</options>\n" +
                                 advanced_defaults() + "</cof>";
    EXPECT_EQ(test_read_file(file), expected);
}

TEST(PgmioCcfCof, HexBlocksMainBlockAndRoundTrip)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    PGMIO_FILE_OPTIONS options;
    auto ccf = setup(&options);
    // Three files differ in addressing, offset and byte order, so that each optional element of a
    // block is seen both present and absent or with both values.
    HEX_FILE rel(FIO_PATH("/d/rel.hex"), 16, true);
    rel.m_absolute = false;
    HEX_FILE abs(FIO_PATH("/d/abs.hex"), 0, false);
    HEX_FILE main(FIO_PATH("/d/main.hex"), 0, false);
    main.m_absolute = false;
    ASSERT_TRUE(ccf->add_hex_file(&rel, 0, 16));
    ASSERT_TRUE(ccf->add_main_block_file(&main, 0, 0));
    ASSERT_TRUE(ccf->add_bottom_boot_file(&abs, 0, 0));
    ASSERT_TRUE(ccf->add_cmf_data(0));  // skipped, not the end of the walk
    HEX_FILE later(FIO_PATH("/d/later.hex"), 0, false);
    // Inserted at position 1 of the user HEX list, behind rel.hex, but added after the CMF entry.
    // Finding it in the text shows that the writer went on past that entry.
    ASSERT_TRUE(ccf->add_hex_file(&later, 1, 0));
    const std::string first = folder.file("a.cof");
    ASSERT_TRUE(ccf->write_cof(FIO_PATH(first)));
    const std::string text = test_read_file(first);
    // One search over the whole span pins the order of the blocks as well as their content: HEX,
    // main, then bottom-boot, which is the order of the add calls and not a grouping by list. The
    // offset element is expected just for rel.hex, whose offset is 16, and the main block carries
    // no byte order element.
    EXPECT_NE(text.find("\t<hex_block>\n\t\t<hex_filename>/d/rel.hex</hex_filename>\n\t\t<hex_addressing>relative"
                        "</hex_addressing>\n\t\t<hex_offset>16</hex_offset>\n\t\t<hex_little_endian>1"
                        "</hex_little_endian>\n\t</hex_block>\n\t<main_block>\n\t\t<main_filename>/d/main.hex"
                        "</main_filename>\n\t\t<main_addressing>relative</main_addressing>\n\t</main_block>\n"
                        "\t<hex_block>\n\t\t<hex_filename>/d/abs.hex</hex_filename>\n\t\t<hex_addressing>absolute"
                        "</hex_addressing>\n\t\t<hex_little_endian>0</hex_little_endian>\n\t</hex_block>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("later.hex"), std::string::npos);

    PGMIO_FILE_OPTIONS options2;
    // Created with another output name, so the equal bytes at the end show that the name was taken
    // from the file.
    auto back = setup(&options2, "/x.pof");
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(first), back.get(), nullptr, false));
    ASSERT_EQ(back->get_n_hex_files(), 3u);  // the bottom-boot file comes back as user HEX
    EXPECT_FALSE(back->get_hex_file(0).m_absolute);
    EXPECT_EQ(back->get_hex_file(0).m_offset, 16u);
    EXPECT_TRUE(back->get_hex_file(0).m_little_endian);
    EXPECT_TRUE(back->get_hex_file(1).m_absolute);
    EXPECT_EQ(back->get_hex_file(1).m_path.fullpath(), "/d/abs.hex");
    ASSERT_EQ(back->get_n_main_block_files(), 1u);
    EXPECT_FALSE(back->get_main_block_file(0).m_absolute);
    const std::string second = folder.file("b.cof");
    ASSERT_TRUE(back->write_cof(FIO_PATH(second)));
    // The bytes match even though abs.hex moved from the bottom-boot list to the user HEX list,
    // because both kinds are written as a hex_block.
    EXPECT_EQ(test_read_file(second), test_read_file(first));
}

TEST(PgmioCcfCof, FilesAddedAtAnyPositionAreWrittenInListOrder)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    PGMIO_FILE_OPTIONS options;
    auto ccf = setup(&options);
    // Each list gets an append by 0xFFFFFFFF, an insert at 0, an insert in the middle and an
    // append by its length; a position past the end is refused and records nothing.
    struct ADD
    {
        const char* name;
        unsigned position;
    };
    // Traced through: a gives [a], b at 0 gives [b, a], c at 1 gives [b, c, a], and d at 3, the
    // length by then, gives [b, c, a, d].
    const ADD adds[] = {{"a", 0xFFFFFFFFu}, {"b", 0}, {"c", 1}, {"d", 3}};
    // The three add methods share this signature, so one table of member pointers can run the same
    // sequence against each list.
    typedef bool (PGMIO_CCF::*ADDER)(HEX_FILE*, unsigned, std::uint32_t);
    struct LIST
    {
        const char* prefix;
        ADDER add;
    };
    const LIST lists[] = {{"main_", &PGMIO_CCF::add_main_block_file},
                          {"hex_", &PGMIO_CCF::add_hex_file},
                          {"bottom_", &PGMIO_CCF::add_bottom_boot_file}};
    for (const LIST& list : lists)
    {
        for (const ADD& add : adds)
        {
            // This object is gone at the end of the turn, while the paths are read after the
            // loops. The checks therefore rely on the setup keeping its own copy.
            HEX_FILE file(FIO_PATH(std::string("/d/") + list.prefix + add.name + ".hex"), 0, false);
            // The raw pointer is needed because unique_ptr has no operator for calling through a
            // member pointer.
            ASSERT_TRUE((ccf.get()->*list.add)(&file, add.position, 0)) << list.prefix << add.name;
        }
        HEX_FILE late(FIO_PATH("/d/late.hex"), 0, false);
        // The list has four entries here, so 9 lies past the end. It is not the append value
        // 0xFFFFFFFF and must be refused.
        EXPECT_FALSE((ccf.get()->*list.add)(&late, 9, 0));
    }
    auto paths = [](PGMIO_CCF& c, HEX_FILE& (PGMIO_CCF::*get)(unsigned), unsigned n) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < n; ++i)
            out.push_back((c.*get)(i).m_path.fullpath());
        return out;
    };
    const std::vector<std::string> main_order = {"/d/main_b.hex", "/d/main_c.hex", "/d/main_a.hex", "/d/main_d.hex"};
    ASSERT_EQ(paths(*ccf, &PGMIO_CCF::get_main_block_file, ccf->get_n_main_block_files()), main_order);
    std::vector<std::string> hex_order = {"/d/hex_b.hex", "/d/hex_c.hex", "/d/hex_a.hex", "/d/hex_d.hex"};
    ASSERT_EQ(paths(*ccf, &PGMIO_CCF::get_hex_file, ccf->get_n_hex_files()), hex_order);
    // Every file rank names a file of its list, once.
    std::vector<std::uint32_t> hex_ranks;
    std::vector<std::uint32_t> bottom_ranks;
    // A rank is a pair of kind and index into that kind's list. Inserting in the middle shifts the
    // later files, so the indexes already recorded have to be shifted too. Without that, an index
    // would turn up twice or point at the wrong file.
    for (const PGMIO_CCF::CCF_RANK& rank : *ccf->get_rankings())
    {
        // Kind 4 belongs to the user HEX list and kind 3 to the bottom-boot list. For kind 0 the
        // test asks only that the index lies inside the main block list.
        if (rank.first == 4)
            hex_ranks.push_back(rank.second);
        if (rank.first == 3)
            bottom_ranks.push_back(rank.second);
        if (rank.first == 0)
        {
            EXPECT_LT(rank.second, ccf->get_n_main_block_files());
        }
    }
    // Equality with 0 to 3 in this order also shows that the ranking walks each list from front to
    // back, which is why the written order matches the list order.
    EXPECT_EQ(hex_ranks, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(bottom_ranks, (std::vector<std::uint32_t>{0, 1, 2, 3}));

    const std::string first = folder.file("a.cof");
    ASSERT_TRUE(ccf->write_cof(FIO_PATH(first)));
    PGMIO_FILE_OPTIONS options2;
    auto back = setup(&options2, "/x.pof");
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(first), back.get(), nullptr, false));
    EXPECT_EQ(paths(*back, &PGMIO_CCF::get_main_block_file, back->get_n_main_block_files()), main_order);
    // Bottom-boot files come back as user HEX files, after the others as they were ranked.
    for (const char* name : {"b", "c", "a", "d"})
        hex_order.push_back(std::string("/d/bottom_") + name + ".hex");
    EXPECT_EQ(paths(*back, &PGMIO_CCF::get_hex_file, back->get_n_hex_files()), hex_order);
    const std::string second = folder.file("b.cof");
    ASSERT_TRUE(back->write_cof(FIO_PATH(second)));
    EXPECT_EQ(test_read_file(second), test_read_file(first));
}

TEST(PgmioCcfCof, RefusedSetupsLeaveTheTargetUntouched)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    const std::string file = folder.file("a.cof");
    struct ROW
    {
        const char* name;
        std::string output;
        bool top_boot;
    };
    // The byte C3 opens a two-byte UTF-8 sequence and needs a byte from 80 to BF after it. The
    // parenthesis is 28, so the name is malformed. The last row has a valid name and is refused
    // for its top-boot file alone.
    const ROW rows[] = {{"control character", "/tmp/a\tb.pof", false},
                        {"invalid UTF-8", "/tmp/a\xC3(.pof", false},
                        {"top-boot file", "/tmp/ok.pof", true}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Written afresh for each row. The old content must survive, so write_cof has to reach its
        // refusal without having truncated or replaced the target.
        ASSERT_TRUE(test_write_file(file, "old"));
        PGMIO_FILE_OPTIONS options;
        auto ccf = setup(&options, row.output);
        HEX_FILE top(FIO_PATH("/d/top.hex"), 0, false);
        if (row.top_boot)
            ccf->add_top_boot_file(&top, 0, 0);
        EXPECT_FALSE(ccf->write_cof(FIO_PATH(file)));
        EXPECT_EQ(test_read_file(file), "old");
        EXPECT_GE(msg_test_count(MSG_TEST_ERROR, 210006), 1u);
    }
}

TEST(PgmioCcfCof, EscapedNamesReadBackByteForByte)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    // Covers the XML markup characters, both kinds of quote, and a letter outside ASCII stored as
    // the UTF-8 bytes C3 A9.
    const std::string names[] = {"/tmp/a&b.pof", "/tmp/x<y>z.pof", "/tmp/q\"'.pof", "/tmp/caf\xC3\xA9.pof"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        PGMIO_FILE_OPTIONS options;
        auto ccf = setup(&options, name);
        const std::string file = folder.file("n.cof");
        ASSERT_TRUE(ccf->write_cof(FIO_PATH(file)));
        const std::string text = test_read_file(file);
        // The file declares US-ASCII, so the accented letter has to appear as a character
        // reference. The loop variable is unsigned because a signed char would turn a byte such as
        // C3 negative and let it pass the comparison.
        for (unsigned char c : text)
            EXPECT_LT(c, 128u);
        PGMIO_FILE_OPTIONS options2;
        auto back = setup(&options2, "/other.pof");
        ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(file), back.get(), nullptr, false));
        EXPECT_EQ(back->get_output_file().fullpath(), name);
        // The round trip above could hide an error that writer and reader share. Where xmllint is
        // installed, it confirms independently that the file is well formed and holds the same
        // name.
        if (outside_tool_installed(OUTSIDE_TOOL::XMLLINT, "the COF is not read by an outside reader"))
        {
            EXPECT_EQ(std::system((outside_tool_path(OUTSIDE_TOOL::XMLLINT) + " --noout '" + file + "'").c_str()), 0);
            EXPECT_EQ(xpath_output(file), name);
        }
    }
}

TEST(PgmioCcfCof, ReaderRefusesBadValuesAndHostileFiles)
{
    TEST_FOLDER folder("cof_");
    const std::string head = std::string(COF_DECL) + "<cof>\n\t<eprom_name>NONE</eprom_name>\n";
    struct ROW
    {
        const char* name;
        // A std::string can hold NUL bytes. The binary row passes its length, 16, because without
        // it the body would stop at the first NUL, after 8 bytes.
        std::string body;
        bool ok;
        const char* message = nullptr;  // the one error posted, when named
    };
    // The wrapped mode of 99 is refused although its parent is unknown, so an unknown element does
    // not hide a known one inside it. The value 4294967296 is 2 to the power 32, one more than 32
    // bits hold. The entity row would expand to 8 * 8 * 8 = 512 characters, far below the 64 KiB
    // text limit, so length is not what refuses it. In the CR row, sizeof counts the closing NUL,
    // so minus 2 is the index of the line feed and the CR lands just before it.
    const ROW rows[] = {
        {"plain", head + "\t<mode>3</mode>\n</cof>", true},
        {"unknown elements ignored", head + "\t<zzz><mode>99</mode></zzz>\n</cof>", false},
        {"unknown element alone", head + "\t<zzz>abc</zzz>\n</cof>", true},
        {"mode past 23", head + "\t<mode>24</mode>\n</cof>", false},
        {"number past 32 bits", head + "\t<version>4294967296</version>\n</cof>", false},
        {"hex addressing without a file", head + "\t<hex_block>\n\t\t<hex_offset>3</hex_offset>\n\t</hex_block>\n</cof>", false},
        {"main addressing without a file", head + "\t<main_addressing>absolute</main_addressing>\n</cof>", false},
        {"too many sof_data", head + "\t<n_pages>1</n_pages>\n\t<sof_data>\n\t</sof_data>\n\t<sof_data>\n\t</sof_data>\n</cof>", false},
        {"end address without start", head + "\t<n_pages>1</n_pages>\n\t<sof_data>\n\t\t<end_address>00000010</end_address>\n\t</sof_data>\n</cof>", false},
        {"text past 64 KiB", head + "\t<user_name>" + std::string(70000, 'a') + "</user_name>\n</cof>", false},
        {"not well formed", head + "\t<mode>3</width>\n</cof>", false},
        {"document type", std::string(COF_DECL) + "<!DOCTYPE cof [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<cof><eprom_name>&x;</eprom_name></cof>", false},
        {"external entity without a document type", head + "\t<boot_page>&x;</boot_page>\n</cof>", false},
        {"entity expansion", std::string(COF_DECL) + "<!DOCTYPE cof [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<cof><eprom_name>&c;</eprom_name></cof>", false},
        {"CR after the declaration", std::string(COF_DECL).insert(sizeof COF_DECL - 2, "\r") + "<cof>\n\t<mode>3</mode>\n</cof>", true},
        {"blanks before the declaration", " \r\n\n\t  " + head + "\t<mode>3</mode>\n</cof>", true},
        // An empty or blank file is an empty setup; one that is neither form is refused by name.
        {"empty", "", true},
        {"blank", " \n\t\n", true},
        {"text without Version", "[Output]\nFilename=/tmp/a.pof\n", false, "EPGMIO_NOT_A_CONVERSION_SETUP_FILE"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, "EPGMIO_NOT_A_CONVERSION_SETUP_FILE"},
        {"line past 64 KiB", std::string(70000, 'x'), false, "EPGMIO_NOT_A_CONVERSION_SETUP_FILE"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Created inside the loop so that each row sees only its own messages.
        MSG_TEST_CAPTURE capture;
        const std::string file = folder.file("r.cof");
        ASSERT_TRUE(test_write_file(file, row.body));
        PGMIO_FILE_OPTIONS options;
        auto ccf = setup(&options);
        EXPECT_EQ(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false), row.ok);
        // Holds for refused rows too: neither the device nor the boot page may carry anything
        // taken from an entity.
        EXPECT_EQ(*ccf->get_device(), "NONE");
        EXPECT_TRUE(ccf->get_boot_page().empty());
        // The errors about the file (the catalogue may say something of its own on first use).
        std::vector<MSG_TEST_RECORD> posted;
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind == MSG_TEST_ERROR && m.text.find(file) != std::string::npos)
                posted.push_back(m);
        if (row.ok)
        {
            EXPECT_TRUE(posted.empty());
        }
        if (row.message != nullptr)
        {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].name, row.message);
        }
    }
}

// External references in a setup are never followed: a pipe that holds a document stays full,
// and a listening socket on this machine sees no connection.
TEST(PgmioCcfCof, ExternalReferencesAreNeitherReadNorFetched)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Declares the entity x that some bodies refer to, so a reader that did follow the reference
    // would find a usable definition. The text is far smaller than a pipe's capacity, so the write
    // does not block.
    const std::string held = "<!ENTITY x \"LEAK\">";
    ASSERT_EQ(::write(pipe_fds[1], held.data(), held.size()), static_cast<ssize_t>(held.size()));
    // Without this the final read would wait forever if something had drained the pipe, since the
    // write end is still open. With it the read fails at once and the check reports it.
    ASSERT_EQ(::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK), 0);
    const std::string local = "file:///proc/self/fd/" + std::to_string(pipe_fds[0]);

    // Non-blocking so that accept at the end returns immediately when no connection is waiting.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    // Zeroing leaves the port at 0, which asks the system for a free one. The port is known only
    // after bind, so getsockname must run before the remote address is put together.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here on the kernel completes connections and queues them without an accept call, so an
    // attempt made during the reads would still be found afterwards.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string remote = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/cof.dtd";

    struct ROW
    {
        const char* name;
        std::string body;
    };
    const std::string decl = COF_DECL;
    for (const std::string& where : {local, remote})
    {
        // Four ways to point outside the file: a system and a public document type, a general
        // entity, and a parameter entity, which would pull in the declaration of x. Each is tried
        // against the pipe and the socket.
        const ROW rows[] = {
            {"external document type", decl + "<!DOCTYPE cof SYSTEM \"" + where + "\">\n<cof><eprom_name>NONE</eprom_name></cof>"},
            {"public document type", decl + "<!DOCTYPE cof PUBLIC \"-//x//y\" \"" + where + "\">\n<cof/>"},
            {"external entity", decl + "<!DOCTYPE cof [<!ENTITY x SYSTEM \"" + where + "\">]>\n<cof><eprom_name>&x;</eprom_name></cof>"},
            {"external parameter entity", decl + "<!DOCTYPE cof [<!ENTITY % p SYSTEM \"" + where + "\"> %p;]>\n<cof><eprom_name>&x;</eprom_name></cof>"},
        };
        for (const ROW& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + " at " + where);
            const std::string file = folder.file("x.cof");
            ASSERT_TRUE(test_write_file(file, row.body));
            PGMIO_FILE_OPTIONS options;
            auto ccf = setup(&options);
            EXPECT_FALSE(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false));
            EXPECT_EQ(*ccf->get_device(), "NONE");
        }
    }
    char back[64];
    // The buffer is larger than the held text, so getting exactly its size back shows that no byte
    // had been taken. Reading empties the pipe, so this check has to come after all rows.
    EXPECT_EQ(::read(pipe_fds[0], back, sizeof back), static_cast<ssize_t>(held.size()));
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

TEST(PgmioCcfCof, PageFlagsNameThePageAndAddressesReadBack)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("cof_");
    const std::string file = folder.file("p.cof");
    // Three pages are announced but two blocks given, which is accepted, while more blocks than
    // pages is refused in the reader test above.
    ASSERT_TRUE(test_write_file(file, std::string(COF_DECL) +
                                          "<cof>\n\t<n_pages>3</n_pages>\n\t<sof_data>\n\t\t<page_flags>"
                                          "5</page_flags>\n\t</sof_data>\n\t<sof_data>\n\t\t<start_address>0000A000"
                                          "</start_address>\n\t\t<end_address>0000BFFF</end_address>\n\t\t<user_name>Mine</user_name>"
                                          "\n\t\t<page_flags>2</page_flags>\n\t</sof_data>\n</cof>"));
    PGMIO_FILE_OPTIONS options;
    auto ccf = setup(&options);
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false));
    // The flags are a bit mask: 5 is binary 101, bits 0 and 2, which gives Page_0_2. The second
    // block has flags as well, but its explicit user name takes precedence.
    EXPECT_EQ(ccf->get_page_user_name(0), "Page_0_2");
    EXPECT_EQ(ccf->get_page_user_name(1), "Mine");
    // The addresses are hexadecimal text without a prefix: 0000A000 reads as 0xA000, or 40960.
    // Having both a start and an end address leaves the page with address scheme 1.
    EXPECT_EQ(ccf->get_start_address(1), 0xA000u);
    EXPECT_EQ(ccf->get_end_address(1), 0xBFFFu);
    EXPECT_EQ(static_cast<unsigned>(ccf->get_addr_scheme(1)), 1u);
}

TEST(PgmioCcfCof, TextSetups)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("ccf_");
    struct ROW
    {
        const char* name;
        std::string body;
        bool ok;
        // Width and scheme are compared only for rows that are accepted, so their values in the
        // refused rows have no effect.
        unsigned width;
        unsigned scheme;
    };
    // The format number changes how a mode is read: 9 under format 1 becomes 2, while 6 under
    // format 2 stays 6. That second row also ends with width 8 although the file asks for 2. The
    // row with a count of 3 supplies item 0 alone and is refused for the items it lacks.
    const ROW rows[] = {
        {"version 0", "[Version]\nCCF Format=0\n", true, 1, 0},
        {"version 1 width 4", "[Version]\nCCF Format=1\n[Output]\nData width=4\nMode=9\n", true, 4, 2},
        {"version 2 mode 6", "[Version]\nCCF Format=2\n[Output]\nData width=2\nMode=6\n", true, 8, 6},
        {"mode past 23", "[Version]\nCCF Format=2\n[Output]\nMode=24\n", false, 1, 0},
        {"count past items", "[Version]\nCCF Format=2\n[Input]\nFile tree count=3\n[Input tree item 0]\ntype=1\n", false, 1, 0},
        {"line past 64 KiB", "[Version]\nCCF Format=2\n[Output]\nX=" + std::string(70000, 'x') + "\n", false, 1, 0},
        {"unknown POF device", "[Version]\nCCF Format=2\n[Output]\nFilename=/t/a.pof\nConfiguration device=NONE\n", true, 1, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string file = folder.file("a.ccf");
        ASSERT_TRUE(test_write_file(file, row.body));
        PGMIO_FILE_OPTIONS options;
        auto ccf = setup(&options);
        EXPECT_EQ(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false), row.ok);
        if (row.ok)
        {
            EXPECT_EQ(ccf->get_width(), row.width);
            EXPECT_EQ(static_cast<unsigned>(options.get_mode()), row.scheme);
        }
    }
    // What is not a regular file is refused at once, as a missing file is, and with its message.
    const std::string fifo = folder.file("fifo.ccf");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // The reader has to notice the file type instead of waiting, and the alarm ends the process if
    // it does not.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unreadable : {folder.file("missing.ccf"), fifo, folder.path()})
    {
        SCOPED_TRACE(unreadable);
        PGMIO_FILE_OPTIONS options;
        auto ccf = setup(&options);
        // A capture for each path, because the comparison below is with the complete list of
        // errors.
        MSG_TEST_CAPTURE refused;
        ::alarm(10);  // a reader that waits for a writer ends the test here
        PGMIO_CCF::CCF_MAP map;
        EXPECT_FALSE(PGMIO_CCF::read_ccf_from_disk(map, FIO_PATH(unreadable)));
        EXPECT_FALSE(PGMIO_CCF::open_ccf(FIO_PATH(unreadable), ccf.get()));
        EXPECT_FALSE(PGMIO_CCF::read_cof(FIO_PATH(unreadable), ccf.get(), nullptr, false));
        ::alarm(0);
        std::vector<std::string> posted;
        for (const MSG_TEST_RECORD& m : refused.messages())
            if (m.kind == MSG_TEST_ERROR)
                posted.push_back(m.name);
        // The three calls together must post a single error, so a failure is not reported again by
        // each entry point.
        EXPECT_EQ(posted, std::vector<std::string>{"EPGMIO_FILE_IO_ERROR"});
    }
}

TEST(PgmioCcfCof, TextSetupHexItemsGoToTheirBlocks)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder("ccf_");
    const std::string file = folder.file("a.ccf");
    // Both HEX items have type 4 and differ in their place: the one ahead of the type 1 item
    // becomes a top-boot file, the one after it a main block file. The type 9 item does not make
    // the read fail. The lines end in CR LF, and the path comparison below would fail if the CR
    // stayed in the value.
    ASSERT_TRUE(test_write_file(file, "[Version]\r\nCCF Format=2\r\n[Input]\r\nFile tree count=4\r\n"
                                      "[Input tree item 0]\r\ntype=4\r\nFilepath=/d/top.hex\r\n"
                                      "[Input tree item 1]\r\ntype=1\r\n"
                                      "[Input tree item 2]\r\ntype=4\r\nFilepath=/d/main.hex\r\nAddressing mode=1\r\n"
                                      "[Input tree item 3]\r\ntype=9\r\n"));
    PGMIO_FILE_OPTIONS options;
    auto ccf = setup(&options);
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(file), ccf.get(), nullptr, false));
    EXPECT_EQ(ccf->get_n_top_boot_files(), 1u);
    ASSERT_EQ(ccf->get_n_main_block_files(), 1u);
    // Addressing mode 1 in the text form means relative, so the absolute flag must be off.
    EXPECT_FALSE(ccf->get_main_block_file(0).m_absolute);
    EXPECT_EQ(ccf->get_main_block_file(0).m_path.fullpath(), "/d/main.hex");
}
