// The SVF statement texts, the TCK frequency texts and choice, wait-to-TCK conversion and the
// TAP primitives.
#include "pgmio_svf.h"

#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_svf_test_support.h"
#include "scripted_catalogue.h"
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <random>


// Drives the SVF writer one call at a time and compares the text it writes, character by
// character, with expected strings or with a second, simpler formatter. A scratch writer holds the
// open output file; taking its text flushes and returns what was written since the last take,
// plays it through an outside player unless told not to, and reopens the file empty. Emptying the
// file does not reset the writer: the remembered scan mask, run states, last instruction and TCK
// frequency carry over, so the order of calls inside a test is part of what it checks. The later
// tests put a chain of identical scripted devices behind that writer to check instruction loads,
// data scans, shift streams and done-bit entries.
TEST(PgmioSvfStatement, ScanTexts)
{
    struct ROW
    {
        unsigned n;
        std::vector<unsigned char> tdi;
        const char* line;
    };
    // Data bytes come least significant first, and bits above the scan length are cut off before
    // printing. The digit count is the length divided by 4, rounded up, with leading zeros kept:
    // {0xFF, 0x03} over 12 bits leaves 4 bits in the top byte and prints 3FF, while over 13 bits
    // it leaves 5 bits and prints 03FF.
    const ROW rows[] = {
        {8, {0xFF, 0xFF}, "SDR 8 TDI (FF);\n"},     {9, {0xFF, 0xFF}, "SDR 9 TDI (1FF);\n"},
        {10, {0xFF, 0xFF}, "SDR 10 TDI (3FF);\n"},  {11, {0xFF, 0xFF}, "SDR 11 TDI (7FF);\n"},
        {12, {0xFF, 0xFF}, "SDR 12 TDI (FFF);\n"},  {13, {0xFF, 0xFF}, "SDR 13 TDI (1FFF);\n"},
        {14, {0xFF, 0xFF}, "SDR 14 TDI (3FFF);\n"}, {15, {0xFF, 0xFF}, "SDR 15 TDI (7FFF);\n"},
        {10, {0xFF, 0x03}, "SDR 10 TDI (3FF);\n"},  {12, {0xFF, 0x03}, "SDR 12 TDI (3FF);\n"},
        {13, {0xFF, 0x03}, "SDR 13 TDI (03FF);\n"}, {4, {0xA5}, "SDR 4 TDI (5);\n"},
    };
    SVF_SCRATCH s;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.line);
        s.svf.create_statement(SVF_SDR, row.n, reinterpret_cast<const char*>(row.tdi.data()), nullptr, nullptr,
                               nullptr, nullptr);
        EXPECT_EQ(s.take(), row.line);
    }
    // Every clause in its order, each data pointer may be left out; other scan keywords.
    const unsigned char a[] = {0x12, 0x34}, b[] = {0x0F, 0x00}, c[] = {0xFF, 0x0F};
    // The four data pointers are TDI, TDO, MASK and SMASK in that order, and the last argument is
    // the comment. Bytes 0x12, 0x34 form the value 3412, of which a 12-bit scan keeps 412 and a
    // 16-bit scan keeps all four digits.
    s.svf.create_statement(SVF_SIR, 12, reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                           reinterpret_cast<const char*>(c), reinterpret_cast<const char*>(a), nullptr);
    s.svf.create_statement(SVF_HDR, 16, nullptr, reinterpret_cast<const char*>(a), nullptr, nullptr, nullptr);
    EXPECT_EQ(s.take(false), "SIR 12 TDI (412) TDO (00F) MASK (FFF) SMASK (412);\nHDR 16 TDO (3412);\n");
    // An empty scan is not written: players refuse it.
    char comment[] = "why";
    // Only the scan is dropped at length 0; its comment still goes out on a line of its own.
    s.svf.create_statement(SVF_SDR, 0, reinterpret_cast<const char*>(a), nullptr, nullptr, nullptr, comment);
    EXPECT_EQ(s.take(), "!why\n");
}

TEST(PgmioSvfStatement, LongScansBreakAtColumn256)
{
    // A fixed seed for the data makes the text, and with it every break position, the same on each
    // run.
    SVF_SCRATCH s;
    std::vector<unsigned char> data(250);
    std::mt19937 rng(7);
    for (unsigned char& byte : data)
        byte = static_cast<unsigned char>(rng());
    // With the tab, the space and the "!", 253 characters fill a continuation line to exactly 256
    // columns.
    std::string comment(253, 'c');  // does not fit after the last ")" and ";"
    s.svf.create_statement(SVF_SDR, 2000, reinterpret_cast<const char*>(data.data()),
                           reinterpret_cast<const char*>(data.data()), nullptr, nullptr, comment.data());
    EXPECT_EQ(comment[0], '\0');  // consumed
    const std::string text = s.take();
    std::size_t start = 0;
    unsigned lines = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        // This has to stop the test: without a final newline, end + 1 would wrap to 0 and the loop
        // would start over for ever.
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 256u) << line;  // the tab of a continuation counts as one column
        if (lines > 0)
        {
            EXPECT_EQ(line[0], '\t');
        }
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 6u);
    // The first line is full: the break comes before the item that would pass column 256.
    EXPECT_EQ(text.find('\n'), 256u);
    EXPECT_NE(text.find(";\n\t !" + std::string(253, 'c') + "\n"), std::string::npos) << text;
    // Bit i of the scan is bit i % 8 of byte i / 8. The clause reader returns the digits in the
    // same order, lowest bit first, and skips the line breaks inside a clause.
    std::vector<bool> expected;
    for (unsigned i = 0; i < 2000; ++i)
        expected.push_back((data[i / 8] >> (i % 8)) & 1u);
    EXPECT_EQ(svf_clause_bits(text, 0, "TDI (", 2000), expected);
    EXPECT_EQ(svf_clause_bits(text, 0, "TDO (", 2000), expected);
}

namespace
{
// A plain scan formatter, one character at a time: the keyword and length, each clause's digits
// with a break ("\n\t", then column 1) before any item that would pass column 256, ";" and the
// comment (on a line of its own when it would pass the limit).
std::string svf_statement_reference_scan(const char* keyword, unsigned length,
                                         const std::vector<const unsigned char*>& clauses, const std::string& comment)
{
    // Indexed by the position of a clause in the vector, so callers must pass TDI, TDO, MASK and
    // SMASK in this order, with null for a clause to leave out.
    static const char* const openers[] = {" TDI (", " TDO (", " MASK (", " SMASK ("};
    static const char digits[] = "0123456789ABCDEF";
    std::string text = std::string(keyword) + " " + std::to_string(length);
    std::size_t column = text.size();
    // An item is never split: an opener, the two digits of a byte, ")" or ";" moves to the next
    // line as a whole. Reaching column 256 exactly is still allowed. After a break the count
    // restarts at 1 because the tab counts as one column.
    auto item = [&](const std::string& piece) {
        if (column + piece.size() > 256)
        {
            text += "\n\t";
            column = 1;
        }
        text += piece;
        column += piece.size();
    };
    const std::size_t n_bytes = (length + 7) / 8;
    for (std::size_t c = 0; c < clauses.size(); ++c)
    {
        if (clauses[c] == nullptr)
            continue;
        item(openers[c]);
        std::size_t byte = n_bytes;
        // A partly used top byte is masked and printed first, with one digit for up to 4 bits and
        // two digits above that. Length 1004 leaves 4 bits and one digit; length 1005 leaves 5
        // bits and two digits. When the length is a multiple of 8, the loop below starts with the
        // top byte instead.
        if (length % 8 != 0)
        {
            const unsigned value = clauses[c][--byte] & ((1u << (length % 8)) - 1);
            item(length % 8 <= 4 ? std::string(1, digits[value]) : std::string{digits[value >> 4], digits[value & 0xF]});
        }
        while (byte-- > 0)
            item(std::string{digits[clauses[c][byte] >> 4], digits[clauses[c][byte] & 0xF]});
        item(")");
    }
    item(";");
    if (!comment.empty())
    {
        if (column + 1 + comment.size() > 256)
            text += "\n\t";
        text += " !" + comment;
    }
    return text + "\n";
}
}  // namespace

// The formatter writes through a chunk of its own: scans of every length (short, across line
// breaks, longer than a chunk), with and without each clause and comment, match the plain form.
TEST(PgmioSvfStatement, ScansMatchThePlainFormatter)
{
    SVF_SCRATCH s;
    // With reuse on, an SDR that repeats the remembered mask leaves out its MASK clause, which the
    // plain formatter does not model. Random masks of the shortest lengths can easily repeat.
    s.svf.m_reuse_sdr_mask = false;
    std::mt19937 rng(31);
    // The lengths leave different remainders modulo 8, so the top byte prints as no partial digit,
    // one digit or two. The longest needs 70,002 bytes, or 140,004 digits, for each clause.
    const unsigned lengths[] = {1, 4, 5, 8, 9, 1000, 1004, 1005, 2047, 8 * 8191 + 3, 8 * 20000, 8 * 70001 + 6};
    int round = 0;
    // Bit 0 of the shape drops TDO and SMASK, and bit 1 adds a comment. The round number picks SIR
    // on every third pass; since 3 and 4 share no factor, each shape meets both keywords over the
    // lengths.
    for (unsigned length : lengths)
        for (int shape = 0; shape < 4; ++shape, ++round)
        {
            SCOPED_TRACE(testing::Message() << "length " << length << " shape " << shape);
            std::vector<std::vector<unsigned char>> data(4, std::vector<unsigned char>((length + 7) / 8));
            for (auto& bytes : data)
                for (unsigned char& byte : bytes)
                    byte = static_cast<unsigned char>(rng());
            std::vector<const unsigned char*> clauses = {data[0].data(), data[1].data(), data[2].data(),
                                                         data[3].data()};
            if (shape & 1)
                clauses[1] = clauses[3] = nullptr;
            std::string comment = shape & 2 ? std::string(1 + rng() % 250, 'k') : std::string();
            // The writer clears the first character of the buffer it is given, so it gets a copy
            // and the original stays intact for the plain formatter.
            std::string passed = comment;
            const SVFE_STATEMENT kind = round % 3 == 0 ? SVF_SIR : SVF_SDR;
            auto as_text = [](const unsigned char* p) { return reinterpret_cast<const char*>(p); };
            s.svf.create_statement(kind, length, as_text(clauses[0]), as_text(clauses[1]), as_text(clauses[2]),
                                   as_text(clauses[3]), passed.empty() ? nullptr : passed.data());
            EXPECT_EQ(s.take(false),
                      svf_statement_reference_scan(kind == SVF_SIR ? "SIR" : "SDR", length, clauses, comment));
        }
}

TEST(PgmioSvfStatement, OtherKindsAndComments)
{
    SVF_SCRATCH s;
    const char* states[] = {"DRPAUSE", "IDLE"};
    char comment[32] = "note";
    s.svf.create_statement(SVF_STATE, 2, states, comment);
    EXPECT_EQ(comment[0], '\0');
    s.svf.create_statement(SVF_STATE, 2, states, comment);  // a cleared comment writes nothing
    s.svf.create_statement(SVF_ENDDR, "DRPAUSE", nullptr);
    s.svf.create_statement(SVF_ENDIR, "IRPAUSE", nullptr);
    s.svf.create_statement(SVF_TRST, "ABSENT", nullptr);
    std::strcpy(comment, "banner");
    s.svf.create_statement(SVF_COMMENT, comment);
    // Unlike a trailing comment, a comment statement whose text was already cleared still writes
    // its line, here a bare "!".
    s.svf.create_statement(SVF_COMMENT, comment);
    EXPECT_EQ(s.take(), "STATE DRPAUSE IDLE; !note\nSTATE DRPAUSE IDLE;\nENDDR DRPAUSE;\nENDIR IRPAUSE;\n"
                        "TRST ABSENT;\n!banner\n!\n");
    // Each statement kind belongs to one form of the call. A state list without states and an SDR
    // passed to the comment-only form both end in the same internal error.
    EXPECT_FATAL_INTERNAL_ERROR(s.svf.create_statement(SVF_STATE, 0u, states, nullptr),
                                "wrong create statement function", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(s.svf.create_statement(SVF_SDR, comment), "wrong create statement function",
                                "PGMIO");
    // The cast makes the null a text pointer, so that the form taking a state name is the one
    // called. A missing name is refused with an error of its own.
    EXPECT_FATAL_INTERNAL_ERROR(s.svf.create_statement(SVF_ENDDR, static_cast<const char*>(nullptr), nullptr),
                                "create statement type 1", "PGMIO");
}

TEST(PgmioSvfStatement, MaskReuse)
{
    SVF_SCRATCH s;
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char m1[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned char m2[8] = {0x0F, 0, 0, 0, 0, 0, 0, 0x80};
    // TDI and TDO stay the same in every call, so the output lines can differ only by length and
    // by whether MASK is written.
    auto sdr = [&](unsigned n, const unsigned char* mask) {
        s.svf.create_statement(SVF_SDR, n, reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data),
                               reinterpret_cast<const char*>(mask), nullptr, nullptr);
    };
    // An SVF player keeps the last MASK while the scan length is unchanged, which is what permits
    // leaving it out. The eight calls depend on each other through the remembered length and mask,
    // and only calls 1, 3 and 8 write one. Call 8 must write m2 again although no other mask was
    // written in between, because the 32-bit scan of call 7 ended the validity of the old one.
    sdr(64, m1);
    sdr(64, m1);       // same mask: left out
    sdr(64, m2);       // another mask: written and remembered
    sdr(64, m2);
    sdr(64, nullptr);  // same length without mask: the remembered one stays
    sdr(64, m2);
    sdr(32, nullptr);  // another length without mask: forgotten
    sdr(64, m2);
    const std::string t = "0807060504030201";
    EXPECT_EQ(s.take(), "SDR 64 TDI (" + t + ") TDO (" + t + ") MASK (FFFFFFFFFFFFFFFF);\n"
                        "SDR 64 TDI (" + t + ") TDO (" + t + ");\n"
                        "SDR 64 TDI (" + t + ") TDO (" + t + ") MASK (800000000000000F);\n"
                        "SDR 64 TDI (" + t + ") TDO (" + t + ");\n"
                        "SDR 64 TDI (" + t + ") TDO (" + t + ");\n"
                        "SDR 64 TDI (" + t + ") TDO (" + t + ");\n"
                        "SDR 32 TDI (04030201) TDO (04030201);\n"
                        "SDR 64 TDI (" + t + ") TDO (" + t + ") MASK (800000000000000F);\n");
    // SIR never drops its mask.
    s.svf.create_statement(SVF_SIR, 8, reinterpret_cast<const char*>(data), nullptr,
                           reinterpret_cast<const char*>(m1), nullptr, nullptr);
    s.svf.create_statement(SVF_SIR, 8, reinterpret_cast<const char*>(data), nullptr,
                           reinterpret_cast<const char*>(m1), nullptr, nullptr);
    EXPECT_EQ(s.take(false), "SIR 8 TDI (01) MASK (FF);\nSIR 8 TDI (01) MASK (FF);\n");
}

TEST(PgmioSvfStatement, RuntestStatesAndLongWaits)
{
    SVF_SCRATCH s;
    char comment[] = "wait";
    // Both kinds write the same keyword. The states are named only when they differ from those of
    // the previous RUNTEST, so the second call drops IDLE and the third names DRPAUSE. Null
    // states, as in the fourth call, name nothing.
    s.svf.create_statement(SVF_RUNTEST, "IDLE", 1000, "IDLE", nullptr);
    s.svf.create_statement(SVF_WAIT, "IDLE", 1000, "IDLE", comment);
    s.svf.create_statement(SVF_RUNTEST, "DRPAUSE", 50, "DRPAUSE", nullptr);
    s.svf.create_statement(SVF_RUNTEST, nullptr, 7, nullptr, nullptr);
    EXPECT_EQ(s.take(), "RUNTEST IDLE 1000 TCK ENDSTATE IDLE;\nRUNTEST 1000 TCK; !wait\n"
                        "RUNTEST DRPAUSE 50 TCK ENDSTATE DRPAUSE;\nRUNTEST 7 TCK;\n");

    // A 300 s wait at 33 MHz: 9,900,000,000 cycles in counts that players read as signed 32-bit.
    s.svf.m_tck_frequency = 33000000;
    EXPECT_EQ(s.svf.compute_n_tcks(300000000), 9900000000ull);
    // The count is split into four pieces of 2,147,483,647, which make 8,589,934,588, and a rest
    // of 1,310,065,412. Only the first piece names IDLE, since the state remembered from above is
    // DRPAUSE; the others follow in the same state.
    s.svf.runtest("IDLE", 300000000, "IDLE", nullptr);
    EXPECT_EQ(s.take(), "RUNTEST IDLE 2147483647 TCK ENDSTATE IDLE;\nRUNTEST 2147483647 TCK;\n"
                        "RUNTEST 2147483647 TCK;\nRUNTEST 2147483647 TCK;\nRUNTEST 1310065412 TCK;\n");
    // The remembered states belong to the file being written: a new file names them again.
    PGMIO_SVF fresh(0, false, 10000, 4, false);
    // A run of blanks equals no state name, so the first RUNTEST of a new writer has to name its
    // states.
    EXPECT_EQ(std::string(fresh.m_run_state), std::string(256, ' '));
}

TEST(PgmioSvfTck, FrequencyTexts)
{
    struct ROW
    {
        const char* text;
        unsigned hz;
    };
    // A result of 0 means the text was refused. Outer blanks, a missing space before the unit and
    // the case of the unit do not matter, but the unit must be complete and nothing may follow it.
    // A number may start with its point, as in ".5 MHz", but not with a 0, and a point needs a
    // digit after it. Fractions of a hertz are cut off, not rounded: 2.9 Hz gives 2. Values above
    // 4,294,967,295 Hz are refused.
    const ROW rows[] = {
        {"10.0 MHz", 10000000},  {"2.5 MHz", 2500000},    {"2.05 MHz", 2050000},  {".5 MHz", 500000},
        {"100.0 KHz", 100000},   {"25MHz", 25000000},     {"250 Hz", 250},        {"0.5 MHz", 0},
        {"10 M", 0},             {"10 MHz x", 0},         {"", 0},                {"10.00 MHz", 10000000},
        {" \t33.0 mhz \t", 33000000}, {"1.2345678 MHz", 1234567}, {"2.9 Hz", 2},  {"10.0 KHZ", 10000},
        {"4294967295 Hz", 4294967295u}, {"4294967296 Hz", 0}, {"5000 MHz", 0},    {"99999999999 Hz", 0},
        {"-5 MHz", 0},           {"5. MHz", 0},           {"1.5.3 MHz", 0},       {"1 MHz.", 0},
        {"10 MHzHz", 0},         {"10", 0},               {"x10 MHz", 0},         {"010 MHz", 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(pgmio_parse_tck_frequency(row.text), row.hz);
    }
}

TEST(PgmioSvfTck, FrequencyChoice)
{
    struct ROW
    {
        const char* requested;
        const char* maximum;
        const char* override_text;
        bool ok;
        std::uint32_t hz;
        unsigned message;
    };
    // 1234 is the frequency the writer is built with, so finding it afterwards shows that a
    // refused choice changes nothing. Message 210016 stands for a requested frequency that is
    // unreadable or above the maximum, and 210017 for an unreadable maximum. A request equal to
    // the maximum is accepted. A valid switch is applied with message 210063, even where the
    // request alone would have failed.
    const ROW rows[] = {
        {"10.0 MHz", "33.0 MHz", "", true, 10000000, 0},
        {"33.0 MHz", "33.0 MHz", "", true, 33000000, 0},
        {"33.0 MHz", "25.0 MHz", "", false, 1234, 210016},
        {"bad", "25.0 MHz", "", false, 1234, 210016},
        {"10.0 MHz", "0", "", false, 1234, 210017},
        {"10.0 MHz", "", "", false, 1234, 210017},
        {"40 MHz", "10.0 MHz", "1 MHz", true, 1000000, 210063},  // the switch wins over the chain
        {"10.0 MHz", "33.0 MHz", "junk", true, 10000000, 0},     // an unreadable switch is ignored
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::string(row.requested) + " / " + row.maximum + " / " + row.override_text);
        cfg_set_value("pgm_svf_tck", row.override_text);
        // The capture has to exist before the check runs, since the check is what raises the
        // message.
        MSG_TEST_CAPTURE capture;
        PGMIO_SVF svf(0, false, 1234, 4, false);
        EXPECT_EQ(svf.check_tck_frequency(row.requested, row.maximum), row.ok);
        EXPECT_EQ(svf.m_tck_frequency, row.hz);
        const auto messages = capture.messages();
        // Asserted rather than expected, because the lines below read the first message and must
        // not do so on an empty list.
        ASSERT_EQ(messages.size(), row.message ? 1u : 0u);
        if (row.message)
        {
            EXPECT_EQ(messages[0].id, row.message);
            if (row.message == 210016)
            {
                EXPECT_NE(messages[0].text.find(std::string(row.requested) + " is invalid"), std::string::npos);
            }
        }
    }
    // The overrides do not end with the writer or the capture, so without this the last switch
    // text would still be set for later tests.
    cfg_test_clear_overrides();
}

TEST(PgmioSvfTck, WaitToTckBothEquations)
{
    struct ROW
    {
        std::uint32_t hz;
        unsigned us;
        std::uint64_t tcks;
    };
    // The cycle count is microseconds times hertz divided by 1,000,000, rounded up so that a wait
    // is never cut short. At 1,234,567 Hz, 1,000,001 us is 1,234,568.23 cycles and gives
    // 1,234,569. A wait shorter than one cycle still gives 1, and only a zero wait gives 0. The
    // last row takes the largest value of both inputs, whose product needs 64 bits.
    const ROW rows[] = {{10000000, 1, 10},       {10000, 1, 1},          {25000000, 350000, 8750000},
                        {10000, 0, 0},           {33000000, 320, 10560}, {1500, 1, 1},
                        {1234567, 1000001, 1234569}, {4294967295u, 4294967295u, 18446744065120ull}};
    for (const bool new_equation : {true, false})
    {
        cfg_set_on("PGMIO_USE_NEW_TCK_EQN", new_equation);
        PGMIO_SVF svf(0, false, 10000, 4, false);
        for (const ROW& row : rows)
        {
            SCOPED_TRACE(std::to_string(row.hz) + " Hz, " + std::to_string(row.us) + " us");
            svf.m_tck_frequency = row.hz;
            EXPECT_EQ(svf.compute_n_tcks(row.us), row.tcks);
        }
        // Both equations agree with the plain rounded-up quotient.
        std::mt19937 rng(11);
        for (int i = 0; i < 2000; ++i)
        {
            // Mixes whole megahertz from 1 to 100, whole kilohertz from 0 to 49,999 and arbitrary
            // 32-bit values, so that both round and awkward divisions occur. A frequency of 0 can
            // come up and must give 0 cycles.
            svf.m_tck_frequency = rng() % 3 == 0 ? (rng() % 100 + 1) * 1000000 : rng() % 3 == 0 ? rng() % 50000 * 1000 : rng();
            const unsigned us = rng();
            const unsigned __int128 product = static_cast<unsigned __int128>(us) * svf.m_tck_frequency;
            // Adding 999,999 before the division rounds up: 1 us at 1,500 Hz becomes 1,001,499 /
            // 1,000,000, which is 1.
            EXPECT_EQ(svf.compute_n_tcks(us), std::uint64_t((product + 999999) / 1000000));
        }
    }
    cfg_test_clear_overrides();
    PGMIO_SVF svf(0, false, 10000, 4, false);
    svf.m_tck_frequency = 33000000;
    // This wait does not fit in 32 bits of microseconds, so it goes through the 64-bit form.
    EXPECT_EQ(svf.compute_qword_n_tcks(300000000000ull), 9900000000000ull);
}

// ---- TAP primitives ----

namespace {

// A chain of devices with 10 instruction bits each, wired to a scratch writer. Member order
// matters: the writer is declared last and so destroyed first, while the elements it points to
// still exist. The writer keeps the address of the chain vector, so an object of this type must
// stay where it was built.
struct TAP_CHAIN
{
    SCRIPTED_CATALOGUE catalogue;
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    SVF_SCRATCH s;

    explicit TAP_CHAIN(unsigned n, unsigned dr = 1)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            const ZUR_UROICE* device =
                catalogue.add("DEV_" + std::to_string(i), DEV_FAMILY_ENUM(12), DEV_DEVICE_ENUM(1));
            ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device),
                                              new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
            // The elements live on the heap, so the raw pointers in the chain stay valid when the
            // owning vector grows.
            owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(device));
            chain.push_back(owned.back().get());
        }
        s.chain(&chain, 10 * n, dr * n);
    }
};

}  // namespace

TEST(PgmioSvfTap, InstructionLoads)
{
    {
        // Only the selected device index takes part; the others get BYPASS.  The SIR covers
        // the chain's IR bits, never the 60-bit buffer.
        TAP_CHAIN t(3);
        t.s.svf.m_algorithm = SVF_ZPD_MODE;
        // Each device takes 10 bits and BYPASS is all ones, so 3FF, 2CC and 3FF side by side make
        // 3FFB33FF. The wait of 1000 us at 10 MHz is 10,000 cycles.
        t.s.svf.load_ir(0x2CC, 1000, nullptr, 1, true);
        EXPECT_EQ(t.s.take(), "SIR 30 TDI (3FFB33FF);\nRUNTEST IDLE 10000 TCK ENDSTATE IDLE;\n");
        EXPECT_EQ(t.s.svf.m_last_ir, 0x2CCu);
        // Mode 0: BYPASS everywhere, the settling wait without the 3 extra cycles; the minimum
        // wait wins over a shorter one.
        t.s.svf.m_algorithm = SVF_NO_MODE;
        t.s.svf.load_ir(1023, 0, nullptr, 0xFFFFFFFFu, true);
        // Mode 64: the active elements, and 3 extra cycles.
        t.s.svf.m_algorithm = SVF_HOLLERD_MODE;
        // The operation mask makes element 0 the only active one. Its instruction lands in the top
        // 10 bits, as the first chain element is shifted in last: 0x201 above twenty ones gives
        // 201FFFFF. The 1 us wait is only 10 cycles, so the minimum of 50 applies before the 3
        // extra are added.
        t.chain[0]->set_operation_mask(1);
        t.s.svf.load_ir(0x201, 1, nullptr, 0xFFFFFFFFu, true);
        // Instruction 85 with the bypass flag reaches no device of another family.
        t.s.svf.load_ir(85, 1, nullptr, 0xFFFFFFFFu, true);
        // Without the bypass flag instruction 85 (0x055) does reach the active element, and the
        // skip flag suppresses the RUNTEST that followed each load above.
        t.s.svf.m_skip_ir_wait = true;
        t.s.svf.load_ir(85, 1, nullptr, 0xFFFFFFFFu, false);
        EXPECT_EQ(t.s.take(), "SIR 30 TDI (3FFFFFFF);\nRUNTEST 50 TCK;\n"
                              "SIR 30 TDI (201FFFFF);\nRUNTEST 53 TCK;\n"
                              "SIR 30 TDI (3FFFFFFF);\nRUNTEST 53 TCK;\n"
                              "SIR 30 TDI (055FFFFF);\n");
    }
    for (const unsigned n : {5u, 6u})
    {
        // Erase wait detour of mode 1 (10 then 18) while the chain has fewer than 60 IR bits.
        SCOPED_TRACE(n);
        TAP_CHAIN t(n);
        t.s.svf.m_algorithm = SVF_QEV7K_MODE;
        // The detour depends on three things set here: the previous instruction 10, the erase flag
        // and the new instruction 18. Five devices have 50 instruction bits and first scan one
        // data bit each, 1F, then wait in DRPAUSE. Six devices reach 60 bits and go straight to
        // the SIR. No element is active, so both load BYPASS everywhere.
        t.s.svf.m_last_ir = 10;
        t.s.svf.m_erase_op = true;
        t.s.svf.load_ir(18, 1, nullptr, 0xFFFFFFFFu, true);
        const std::string text = t.s.take();
        if (n == 5)
            EXPECT_EQ(text, "ENDDR DRPAUSE;\nSDR 5 TDI (1F);\nRUNTEST DRPAUSE 50 TCK ENDSTATE DRPAUSE;\n"
                            "ENDDR IDLE;\nSIR 50 TDI (3FFFFFFFFFFFF);\nRUNTEST IRPAUSE 50 TCK ENDSTATE IDLE;\n"
                            "RUNTEST IDLE 53 TCK;\n");
        else
            EXPECT_EQ(text, "SIR 60 TDI (FFFFFFFFFFFFFFF);\nRUNTEST IRPAUSE 50 TCK ENDSTATE IDLE;\n"
                            "RUNTEST IDLE 53 TCK;\n");
    }
}

TEST(PgmioSvfTap, DataScans)
{
    TAP_CHAIN t(3, 8);
    unsigned char d0[] = {0x0A}, d1[] = {0xFF}, d2[] = {0x01};
    unsigned char m0[] = {0x0F}, m2[] = {0x01};
    unsigned char* data[] = {d0, d1, d2};
    unsigned char* masks[] = {m0, nullptr, m2};
    unsigned lengths[] = {4, 1, 3};
    // The three fields of 4, 1 and 3 bits are packed from bit 0 upwards: A, then 1 (FF cut to one
    // bit) at bit 4, then 1 at bit 5, which gives 3A. For the reads, the masks F and 1 with
    // nothing at bit 4 give 2F.
    t.s.svf.load_dr(lengths, data, nullptr);
    // Device index 0 (the last chain element) first; a null mask compares nothing.
    t.s.svf.read_dr(lengths, data, masks, nullptr);
    t.s.svf.swap_dr(lengths, data, data, masks, nullptr);
    t.s.svf.read_dr(lengths, data, masks, nullptr);  // TDI is all ones again
    EXPECT_EQ(t.s.take(), "SDR 8 TDI (3A);\nSDR 8 TDI (FF) TDO (3A) MASK (2F);\n"
                          "SDR 8 TDI (3A) TDO (3A) MASK (1F);\nSDR 8 TDI (FF) TDO (3A) MASK (2F);\n");
    // The second argument is the level shifted in, all ones or all zeros. 24 bits is the whole
    // data register length this chain was set up with.
    t.s.svf.advance_dr(24, 1, nullptr);
    t.s.svf.advance_dr(20, 0, nullptr);
    EXPECT_EQ(t.s.take(), "SDR 24 TDI (FFFFFF);\nSDR 20 TDI (00000);\n");
}

TEST(PgmioSvfTap, StreamBuilders)
{
    TAP_CHAIN t(3);
    PGM_BIT_ARRAY one(1, 0), five(5, 1);
    // One pointer serves all the calls below, and the test releases the array with delete[] at the
    // end, so the stream belongs to the caller.
    unsigned char* stream = nullptr;
    EXPECT_EQ(t.s.svf.make_last_to_first_shift_stream({&one, &five, &one}, &stream), 7u);
    EXPECT_EQ(stream[0], 0x3E);  // the 5-bit array at bits 1 to 5
    PGM_BIT_ARRAY a(9, 1), b(9, 0);
    b.data()[0] = 0x55;
    b.data()[1] = 0x01;
    // The three arrays hold 19 bits, but the stream has 21: 18 from the two 9-bit arrays and 3
    // zeros after them. B is 0x155; moved up by one bit under the top bit of A it gives 2AB, which
    // is bytes AB and 02.
    EXPECT_EQ(t.s.svf.make_first_to_last_shift_stream({&a, &one, &b}, &stream), 21u);
    EXPECT_EQ(stream[0], 0xFF);  // A at bits 0 to 8, B at 9 to 17, zeros at 18 to 20
    EXPECT_EQ(stream[1], 0xAB);
    EXPECT_EQ(stream[2], 0x02);
    // The same arrays sit two bits higher than in the stream for TDI. From bit 8 on, three ones of
    // A lie under 0x155 moved up by three bits, which gives AAF, or bytes AF and 0A.
    t.s.svf.make_tdo_stream({&a, &one, &b}, &stream);
    EXPECT_EQ(stream[0], 0xFC);  // A at bits 2 to 10, B at 11 to 19
    EXPECT_EQ(stream[1], 0xAF);
    EXPECT_EQ(stream[2], 0x0A);
    unsigned char* tdo = nullptr;
    EXPECT_EQ(t.s.svf.make_first_to_last_shift_stream({&a, &one, &b}, &stream, {&b, &one, &a}, &tdo), 21u);
    // The TDI and TDO lists must match in two ways: the same number of arrays, and the same total
    // of bits, which 9 against 5 breaks in the second call.
    EXPECT_FATAL_INTERNAL_ERROR(t.s.svf.make_first_to_last_shift_stream({&a}, &stream, {&a, &b}, &tdo),
                                "tdi_bav.size() == tdo_bav.size()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(t.s.svf.make_first_to_last_shift_stream({&a}, &stream, {&five}, &tdo),
                                "n_tdi_bits == n_tdo_bits", "PGMIO");
    delete[] stream;
    delete[] tdo;
}

TEST(PgmioSvfTap, ConfigurationCommand)
{
    TAP_CHAIN t(2, 8);
    // Ten command bytes make 80 bits, and the other device of the chain adds one at the bottom,
    // hence 81. The shift doubles each part: 8012 becomes 10024 and 11223344 becomes 22446688. The
    // second scan sends the same command again and compares bit 80 alone.
    t.s.svf.make_command(PGMIO_PCF_DATA::PGMIO_CONF_DMA_INSTRUCTION(0x12), 0x11223344u, 0x55667788u, 1);
    // The command (0x80, 0x12, first word, second word) one bit up; its top bit must read 0.
    EXPECT_EQ(t.s.take(), "SDR 81 TDI (1002422446688AACCEF10);\nRUNTEST IDLE 1000 TCK;\n"
                          "SDR 81 TDI (1002422446688AACCEF10) TDO (000000000000000000000) "
                          "MASK (100000000000000000000);\n");
}

// ---- Done bits ----

TEST(PgmioSvfHeader, ProgramDoneChecksDoneBitEntries)
{
    // Mode 8 buffers the GIA register length (3) + 80 words per taking-part device; a done-bit
    // entry must lie in column 0 and inside that buffer.  Faulty device data is refused with
    // the device's name and nothing is written.
    struct ROW
    {
        const char* what;
        std::uint16_t field_flags;
        std::uint32_t column, offset, count;
        std::size_t words;
        bool ok;
    };
    // The buffer here is 3 + 80 = 83 words, numbered 0 to 82. Offset 82 with count 2 would also
    // touch word 83, so it is refused although its first word fits. Flag 0x800 marks the done-bit
    // field; the first row lacks it, so its entry is not held against it.
    const ROW rows[] = {
        {"no done-bit field", 0x10, 0, 0, 2, 2, true},
        {"entry in another column", 0x800, 1, 0, 2, 2, false},
        {"entry past the buffer", 0x800, 0, 82, 2, 2, false},
        {"entry with fewer words than its count", 0x800, 0, 0, 3, 2, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Messages are counted per row below, so those of the row before must be gone.
        msg_test_clear_messages();
        TAP_CHAIN t(1, 70);
        PGMIO_DEVICE_CONSTANTS constants{8, 0, false, true, 0, 0, 3, 40, 5, 6, 70, 8, 9, 10, 11, nullptr};
        PGMIO_PCF_FILE_INFO set;
        set.set_device_constants(&constants);
        set.set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 1, 1, 0, row.field_flags, 0)});
        set.set_n_fields(1);
        std::vector<PGMIO_PCF_FILE_INFO*> tree{&set};
        PGMIO_PCF_INFO info;
        info.set_tree(&tree);
        info.set_obj_loaded(true);
        auto* mapped = new PGMIO_PCF_MAPPED_DATA(&set);
        mapped->m_n_columns = 1;
        mapped->m_columns.resize(1);
        mapped->m_columns[0].data.assign(4, 0);
        PGMIO_PCF_COLUMN entry;
        // In these entries the bit count field carries the column number, and the first row is the
        // offset into the buffer.
        entry.n_bits = row.column;
        entry.first_row = row.offset;
        entry.n_rows = row.count;
        entry.data.assign(row.words, 5);
        mapped->m_list_c.push_back(entry);
        info.get_mapped_tree()->push_back(mapped);
        t.s.svf.m_pcf_info[0] = &info;
        t.s.svf.m_algorithm = SVF_QEV7KAE_MODE;
        EXPECT_EQ(t.s.svf.program_done(), row.ok);
        EXPECT_EQ(t.s.take(false), "");
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), row.ok ? 0u : 1u);
        // The data set is local to this pass and is destroyed before the chain and its writer, so
        // the writer must let go of the pointer first.
        t.s.svf.m_pcf_info[0] = nullptr;
    }
    // The QEVII devices' done bits are written by their own word pass.
    TAP_CHAIN t(1);
    // No data set is attached here, so success also shows that this mode needs none at this step.
    t.s.svf.m_algorithm = SVF_HOLLERD_MODE;
    EXPECT_TRUE(t.s.svf.program_done());
    EXPECT_EQ(t.s.take(false), "");
}
