// The command-line front end (voltage texts) and the STAPL text to byte code conversion with
// its CRC answers.
#include "pgmio_command_line_interface.h"

#include "cfg_test.h"
#include "fio.h"
#include "gen.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_jam.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

// Drives two text inputs through to their answers: the voltage given for an SVF file, and STAPL
// text converted to byte code under a CRC check. The voltage test uses a chain that cannot be
// written, so the kind of error shows how far a call got. The conversion test builds a program,
// appends a CRC line computed by stapl_crc, and varies that line, the process type and the prompt
// answer. Both also check that a refused call leaves no output file behind.
TEST(PgmioCmdLn, SvfVoltageTexts)
{
    struct ROW
    {
        const char* voltage;
        bool reaches_writer;
    };
    // The voltage text must match exactly: a capital V, a missing unit and a trailing space are
    // all refused.
    const ROW rows[] = {{"3.3v", true}, {"1.8v", true}, {"5.0v", true}, {"3.3V", false},
                        {"3.3", false}, {"", false},    {"5.0v ", false}};
    TEST_FOLDER out("cmdln_");
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.voltage);
        MSG_TEST_CAPTURE capture;
        // With an empty chain each row returns false, so the return value cannot tell the rows
        // apart. Error 210000 from the writer shows that the voltage was accepted.
        std::vector<PGM_CHAIN_ELEMENT*> chain;  // no programming file: the writer refuses it
        PGMIO_CMD_LN_INTERFACE front;
        EXPECT_FALSE(front.create_output_file(&chain, "10.0 MHz", row.voltage, FIO_PATH(out.file("c.svf")), false, 2));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210000), row.reaches_writer ? 1u : 0u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        if (!row.reaches_writer)
        {
            // A voltage text from the command line is a user error that names the text.
            ASSERT_EQ(msg_test_get_messages().size(), 1u);
            EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_INVALID_CONVERSION_SETTING");
            // The text is looked up with its quotes, so the empty voltage is still checked: the
            // message must contain "" for it.
            EXPECT_NE(msg_test_get_messages()[0].text.find('"' + std::string(row.voltage) + '"'), std::string::npos);
            EXPECT_NE(msg_test_get_messages()[0].text.find("3.3v, 1.8v or 5.0v"), std::string::npos);
        }
        EXPECT_TRUE(out.names().empty());
    }
}

namespace {

// Starts from 0xFFFF, runs over the whole text and inverts the result. The inversion is done in
// int, which sets the upper bits, so the cast cuts it back to 16: an untouched 0xFFFF becomes
// 0xFFFF0000 and then 0.
std::uint16_t stapl_crc(const std::string& text)
{
    unsigned short crc = 0xFFFF;
    pgmio_jam_crc_update(&crc, text.data(), unsigned(text.size()));
    return static_cast<std::uint16_t>(~crc);
}

const std::string PROGRAM = "NOTE \"DEVICE\" \"QV100\";\n"
                            "ACTION PROGRAM = DO_IT;\n"
                            "DATA GLOBAL;\n"
                            "\tINTEGER error_code = 0;\n"
                            "ENDDATA;\n"
                            "PROCEDURE DO_IT USES GLOBAL;\n"
                            "\tIRSCAN 10, $3FF;\n"
                            "\tWAIT 100 USEC;\n"
                            "ENDPROC;\n";

// Always writes four hex digits, so 0x1F becomes "CRC 001F;".
std::string crc_line(std::uint16_t crc)
{
    char line[32];
    std::snprintf(line, sizeof line, "CRC %04X;\n", crc);
    return line;
}

}  // namespace

TEST(PgmioJamConvert, CrcAnswers)
{
    TEST_FOLDER in("jamconv_in_");
    // Input and output use separate folders, so counting the names in temp counts only what the
    // conversion left there.
    TEST_FOLDER temp("jamconv_tmp_");
    gen_test_set_temp_path(temp.path());
    const std::string comment_line(5000, 'x');  // lines of any length
    const std::string good = "' " + comment_line + "\n" + PROGRAM;
    struct ROW
    {
        // MSG_NONE means that no answer is queued. A message of 0 on a failing row means that the
        // error is checked by its name, not by its number.
        const char* name;
        std::string text;
        bool ui;
        MSG_PROMPT::MSG_VALUE answer;
        bool ok;
        unsigned message;
    };
    // Flipping the lowest bit with ^ 1 gives a well-formed CRC line that is certain to be wrong.
    // Only the answer yes in a UI process lets it through; a batch run fails without asking. The
    // syntax error must fail before any prompt, although its CRC line is made up.
    const ROW rows[] = {
        {"good CRC", good + crc_line(stapl_crc(good)), false, MSG_PROMPT::MSG_NONE, true, 0},
        {"mismatch, answered yes", good + crc_line(stapl_crc(good) ^ 1), true, MSG_PROMPT::MSG_YES, true, 0},
        {"mismatch, answered no", good + crc_line(stapl_crc(good) ^ 1), true, MSG_PROMPT::MSG_NO, false, 210001},
        {"mismatch in a batch run", good + crc_line(stapl_crc(good) ^ 1), false, MSG_PROMPT::MSG_NONE, false, 210001},
        {"no CRC", good, true, MSG_PROMPT::MSG_NONE, false, 0},
        {"syntax error", good + "GARBAGE;\n" + crc_line(0), true, MSG_PROMPT::MSG_NONE, false, 210001},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(test_write_file(in.file("p.jam"), row.text));
        gen_set_is_ui_process(row.ui);
        // Drops answers an earlier row may have left unused, which would otherwise answer this
        // row's prompt.
        msg_test_clear_prompt_answers();
        if (row.answer != MSG_PROMPT::MSG_NONE)
            msg_test_push_prompt_answer(row.answer);
        MSG_TEST_CAPTURE capture;
        // Starts with a wrong path, so the empty string expected after a failure proves that the
        // call cleared it.
        std::string jbc = "stale";
        long long stamp = 0;
        EXPECT_EQ(PGMIO_JAM::convert_jam_to_jbc(FIO_PATH(in.file("p.jam")), &jbc, &stamp), row.ok);
        // The stamp is filled in for failing rows too, as long as the input file exists.
        EXPECT_NE(stamp, 0);
        EXPECT_EQ(msg_test_count(MSG_TEST_YN_PROMPT), row.ui && row.answer != MSG_PROMPT::MSG_NONE ? 1u : 0u);
        if (row.ok)
        {
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
            EXPECT_EQ(temp.names().size(), 1u);
            EXPECT_FALSE(test_read_file<std::string>(jbc).empty());
            // The caller has to delete the byte code file. Left in place, it would break the next
            // row's count of the temporary folder.
            std::remove(jbc.c_str());
        }
        else
        {
            EXPECT_EQ(jbc, "");
            EXPECT_TRUE(temp.names().empty());
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
            if (row.message != 0)
            {
                EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, row.message), 1u);
            }
            else
            {
                EXPECT_EQ(capture.messages()[0].name, "EPGMIO_CRC_MISSING");
            }
        }
    }
    {
        MSG_TEST_CAPTURE capture;
        std::string jbc = "left from an earlier call";
        long long stamp = 0;
        // A missing input has an error number of its own, and the old path is cleared here too.
        EXPECT_FALSE(PGMIO_JAM::convert_jam_to_jbc(FIO_PATH(in.file("missing.jam")), &jbc, &stamp));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210006), 1u);
        EXPECT_EQ(jbc, "");
    }
    // Both settings outlive this test, so they are put back for the tests that run after it.
    gen_set_is_ui_process(false);
    gen_test_set_temp_path("");
}
