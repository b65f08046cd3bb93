// The STAPL compiler: its results and messages, texts it refuses (with their lines), and
// the files it writes or leaves alone.
#include "jbc2.h"
#include "jbc2_test.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
// Bitwise CRC, low bit first: the register starts at all ones, shifts right with the reflected
// polynomial 0x8408 and is inverted at the end. It is kept separate from the compiler's own
// computation, so the two can be checked against each other.
std::uint16_t crc16_x25(const std::string& text)
{
    std::uint16_t crc = 0xFFFF;
    for (unsigned char c : text)
    {
        crc ^= c;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

// The CRC covers all the text before the CRC line, its last newline included, so the text must be
// complete before it is passed here. Without this line a valid text gives result 1 and not 0.
std::string with_crc(const std::string& text)
{
    char line[32];
    std::snprintf(line, sizeof(line), "CRC %04X;\n", crc16_x25(text));
    return text + line;
}

const std::string PROGRAM = "NOTE \"DEVICE\" \"QV100\";\n"
                            "ACTION PROGRAM = DO_IT;\n"
                            "DATA GLOBAL;\n"
                            "\tINTEGER error_code = 0;\n"
                            "\tBOOLEAN A21[10] = $201;\n"
                            "ENDDATA;\n"
                            "PROCEDURE DO_IT USES GLOBAL;\n"
                            "\tIRSCAN 10, $3FF;\n"
                            "\tDRSCAN 10, A21[9..0], COMPARE $0, $3, error_code;\n"
                            "\tWAIT 100 USEC;\n"
                            "ENDPROC;\n";
}  // namespace

// Result 0 is a compiled text with a matching CRC; result 1 is also compiled, but the CRC is wrong
// or absent and the message tells which. Refused texts give 2, and sources or targets that cannot
// be used give 3.
TEST(Jbc2, CrcStatement)
{
    // The well-known check value of this CRC, tested first because the expectations below are
    // computed with the same helper.
    EXPECT_EQ(crc16_x25("123456789"), 0x906E);
    std::vector<unsigned char> bytes;
    // Starts non-empty to show that a successful compile clears the caller's message.
    std::string message = "stale";
    EXPECT_EQ(jbc2_test_compile_text(with_crc(PROGRAM), &bytes, &message), 0);
    EXPECT_EQ(message, "");
    EXPECT_FALSE(bytes.empty());

    // A wrong CRC: still compiled; the line, the CRC in the file, the computed one.
    bytes.clear();
    // The digits are written in upper case but come back in the message in lower case, as 12ab.
    EXPECT_EQ(jbc2_test_compile_text(PROGRAM + "CRC 12AB;\n", &bytes, &message), 1);
    char expected[64];
    // Both CRCs are printed in plain hexadecimal without leading zeros, so %x is needed here where
    // with_crc() uses %04X.
    std::snprintf(expected, sizeof(expected), "CRC,12,12ab,%x", crc16_x25(PROGRAM));
    EXPECT_EQ(message, expected);
    EXPECT_FALSE(bytes.empty());

    // No CRC statement: the line after the last.
    EXPECT_EQ(jbc2_test_compile_text(PROGRAM, &bytes, &message), 1);
    EXPECT_EQ(message, "CRC,12,0,0");
    EXPECT_EQ(jbc2_test_compile_text(PROGRAM + "' a comment\n' and another", &bytes, &message), 1);
    EXPECT_EQ(message, "CRC,14,0,0");
}

// Texts the compiler refuses, and the line it names.
TEST(Jbc2, RefusedTexts)
{
    // The line counts from 1 and is the one the message must name, which is not necessarily where
    // the mistake was made.
    struct CASE
    {
        const char* what;
        std::string text;
        int line;
    };
    const std::string proc = "PROCEDURE P;\n";
    const std::string data = "DATA D;\n";
    const CASE cases[] = {
        {"missing semicolon", "NOTE \"A\" \"B\"\nNOTE \"C\" \"D\";\n", 2},
        {"unterminated string", "NOTE \"A\" \"B;\n", 1},
        {"unknown character", "NOTE \"A\" \"B\"; ?\n", 1},
        {"statement outside a procedure", "\nIRSCAN 10, $0;\n", 2},
        {"declaration outside a block", "BOOLEAN X;\n", 1},
        {"undeclared name", proc + "X = 1;\nENDPROC;\n", 2},
        {"name declared twice", data + "BOOLEAN X;\nINTEGER x;\nENDDATA;\n", 3},
        {"reserved word as a name", data + "BOOLEAN STEP;\nENDDATA;\n", 2},
        {"name too long", data + "BOOLEAN " + std::string(33, 'N') + ";\nENDDATA;\n", 2},
        {"BOOLEAN of 2", data + "BOOLEAN X = 2;\nENDDATA;\n", 2},
        {"array size of 0", data + "BOOLEAN X[0];\nENDDATA;\n", 2},
        {"array size not constant", data + "INTEGER N = 3;\nBOOLEAN X[N];\nENDDATA;\n", 3},
        {"more hex data than bits", data + "BOOLEAN X[4] = $1F;\nENDDATA;\n", 2},
        {"hex data for an INTEGER array", data + "INTEGER X[4] = $1F;\nENDDATA;\n", 2},
        {"too few values", data + "INTEGER X[3] = 1, 2;\nENDDATA;\n", 2},
        {"too many values", data + "INTEGER X[2] = 1, 2, 3;\nENDDATA;\n", 2},
        {"compressed length not the declared one", data + "BOOLEAN X[16] = @300000000;\nENDDATA;\n", 2},
        {"indexing a scalar", data + "BOOLEAN X;\nENDDATA;\n" + proc + "X[0] = 1;\nENDPROC;\n", 5},
        {"FOR over a BOOLEAN", data + "BOOLEAN I;\nENDDATA;\n" + proc + "FOR I = 0 TO 3;\nNEXT I;\nENDPROC;\n", 5},
        {"NEXT without FOR", data + "INTEGER I;\nENDDATA;\n" + proc + "NEXT I;\nENDPROC;\n", 5},
        {"FOR without NEXT", data + "INTEGER I;\nENDDATA;\n" + proc + "FOR I = 0 TO 3;\nENDPROC;\n", 6},
        {"unknown label", proc + "GOTO NOWHERE;\nENDPROC;\n", 2},
        {"unknown procedure", "ACTION A = NOPE;\n", 1},
        {"CALL of a data block", data + "ENDDATA;\n" + proc + "CALL D;\nENDPROC;\n", 4},
        {"procedure without ENDPROC", proc + "WAIT 1 USEC;\n", 2},
        {"nested procedure", proc + proc + "ENDPROC;\n", 2},
        {"unknown JTAG state", proc + "STATE LIMBO;\nENDPROC;\n", 2},
        {"WAIT without unit", proc + "WAIT 10;\nENDPROC;\n", 2},
        {"statement after the CRC", "CRC 0000;\nNOTE \"A\" \"B\";\n", 2},
        {"CRC value too long", "CRC 12345;\n", 1},
        {"division by zero", data + "BOOLEAN X[4 / 0];\nENDDATA;\n", 2},
        {"number too large", data + "INTEGER X = 4294967296;\nENDDATA;\n", 2},
        {"parentheses nested too deeply", data + "BOOLEAN X[" + std::string(100, '(') + "1" + std::string(100, ')') + "];\nENDDATA;\n", 2},
        {"signs nested too deeply", data + "INTEGER X = " + std::string(100000, '-') + "1;\nENDDATA;\n", 2},
        {"IF nested too deeply", data + "BOOLEAN X;\nENDDATA;\n" + proc + [] {
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "IF X THEN ";
             return s;
         }() + "X = 1;\nENDPROC;\n", 5},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes;
        std::string message;
        // None of these texts ends in a matching CRC, and most have no CRC statement at all, yet
        // the result is 2: an error outranks the CRC result 1.
        EXPECT_EQ(jbc2_test_compile_text(c.text, &bytes, &message), 2);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(message.rfind("ERROR," + std::to_string(c.line) + ",0,0,", 0), 0u) << message;
    }
}

// Statements it takes: every kind once.
TEST(Jbc2, AcceptedStatements)
{
    // The ACTION names procedures that are defined further down, so forward references must
    // resolve. BC gives 15 hex digits, 60 bits, for an array of 300: a short literal is allowed,
    // while too few listed values are refused. BB and BC also break their digits over lines.
    const std::string text = "' comment line\n"
                             "NOTE \"CREATOR\" \"torvane\";\n"
                             "ACTION PROGRAM \"Program the device\" = P1, P2 OPTIONAL, P3 RECOMMENDED;\n"
                             "DATA D;\n"
                             "\tBOOLEAN B = 1;\n"
                             "\tBOOLEAN BA[5] = 1, 0, 1, 1, 0;\n"
                             "\tBOOLEAN BB[8] = #1010\n0101;\n"
                             "\tBOOLEAN BC[300] = $\n12345678\n9ABCDEF;\n"
                             "\tBOOLEAN SCRATCH[1000];\n"
                             "\tINTEGER I;\n"
                             "\tINTEGER IA[3] = -1, 2 * 3, (7 + 1) / 2;\n"
                             "ENDDATA;\n"
                             "PROCEDURE P1 USES D;\n"
                             "\tINTEGER K = 0;\n"
                             "LOOP: FOR I = 0 TO 7 STEP 1;\n"
                             "\t\tIF BB[I] == 1 THEN K = K + 1;\n"
                             "\t\tLET SCRATCH[I] = !B;\n"
                             "\tNEXT I;\n"
                             "\tIF K < 3 THEN GOTO LOOP;\n"
                             "\tSTATE IDLE;\n"
                             "\tWAIT IDLE, 10 CYCLES, 5 USEC;\n"
                             "\tDRSCAN 8, BB[7..0], CAPTURE SCRATCH[7..0];\n"
                             "\tPRINT \"K = \", K;\n"
                             "\tEXPORT \"COUNT\", INT(K);\n"
                             "\tPREIR 0;\n"
                             "\tEXIT 0;\n"
                             "ENDPROC;\n"
                             "PROCEDURE P2 USES D, P1;\n"
                             "\tCALL P1;\n"
                             "ENDPROC;\n"
                             "PROCEDURE P3;\n"
                             "ENDPROC;\n";
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(with_crc(text), &bytes, &message), 0) << message;
}

namespace
{
// The data section of compiled byte code: from the offset in the header's eighth field.
std::vector<unsigned char> jbc2_literal_data_section(const std::vector<unsigned char>& code, std::size_t n)
{
    // Too short a code, or a section that would run past its end, gives an empty vector. The
    // callers expect at least 4 bytes, so the comparison then fails instead of reading out of
    // bounds.
    if (code.size() < 68)
        return {};
    // Seven 4-byte fields come first, so the eighth is at bytes 28 to 31, most significant byte
    // first.
    const std::size_t at = std::size_t(code[28]) << 24 | std::size_t(code[29]) << 16 | std::size_t(code[30]) << 8 |
                           code[31];
    if (at + n > code.size())
        return {};
    return {code.begin() + static_cast<std::ptrdiff_t>(at), code.begin() + static_cast<std::ptrdiff_t>(at + n)};
}
}  // namespace

// Hex and binary literals of any length against the array's size (fewer digits, leading zeros,
// digits over several lines): the data holds bit i of the array in bit i % 8 of byte i / 8,
// padded with zeros to whole 32-bit words; a set bit at or past the size is refused.
TEST(Jbc2, LiteralArraysHoldTheirBitsInOrder)
{
    // A fixed seed, with plain modulo instead of a library distribution, gives the same cases on
    // each run and platform. Adding or moving a draw changes all the cases after it.
    std::mt19937 jbc2_literal_random(58);
    for (int round = 0; round < 300; ++round)
    {
        const bool hex = round % 3 != 0;
        const unsigned per_digit = hex ? 4 : 1;
        // The first 200 rounds stay at 1 to 70 bits, close around the 32-bit and 64-bit word
        // edges; the last 100 go up to 5000.
        const std::uint64_t size = 1 + jbc2_literal_random() % (round < 200 ? 70 : 5000);
        // From one digit up to six more than the size needs. For 10 bits in hex, 3 digits are
        // enough and 1 to 9 are drawn, which covers both short literals and extra leading zeros.
        const std::uint64_t n_digits = 1 + jbc2_literal_random() % ((size + per_digit - 1) / per_digit + 6);
        const bool one_too_many = round % 5 == 4;  // a set bit at or past the size
        std::vector<unsigned> digits(n_digits);  // digits[k]: the k-th digit from the end
        // Bits are set only below the size, so surplus digits stay zero and the literal is valid
        // until the step below plants a bit too high.
        for (std::uint64_t k = 0; k < n_digits; ++k)
            for (unsigned b = 0; b < per_digit; ++b)
                if (k * per_digit + b < size && jbc2_literal_random() % 2)
                    digits[k] |= 1u << b;
        // The digits must reach past the size, or there is no place for such a bit and the modulo
        // below would be by zero.
        if (one_too_many && n_digits * per_digit > size)
        {
            // Picks a position from the size up to the last bit the digits can hold. With 10 bits
            // and 3 hex digits that is bit 10 or 11; bit 10 sets value 4 in digits[2].
            const std::uint64_t bit = size + jbc2_literal_random() % (n_digits * per_digit - size);
            digits[bit / per_digit] |= 1u << (bit % per_digit);
        }
        // A round meant to overflow whose digits end within the size remains a valid literal and
        // is checked as one.
        const bool refused = one_too_many && n_digits * per_digit > size;
        std::string literal;
        // Digits are stored from the end but written most significant first, so the index runs
        // down; testing before the decrement keeps the unsigned counter from wrapping.
        for (std::uint64_t k = n_digits; k-- > 0;)
        {
            literal += "0123456789ABCDEF"[digits[k]];
            // Breaks after digits 3, 10, 17 and so on from the end, so the last line has three
            // digits and the breaks do not fall on byte boundaries.
            if (k % 7 == 3 && k > 0)
                literal += '\n';
        }
        const std::string text = "DATA D;\nBOOLEAN X[" + std::to_string(size) + "] = " + (hex ? "$" : "#") + literal +
                                 ";\nENDDATA;\n";
        SCOPED_TRACE(text);
        std::vector<unsigned char> code;
        std::string message;
        const int result = jbc2_test_compile_text(with_crc(text), &code, &message);
        if (refused)
        {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(message, "ERROR,2,0,0,more data than the array's " + std::to_string(size) + " bits");
            continue;
        }
        ASSERT_EQ(result, 0) << message;
        // Rounds up to whole words: 33 bits take 8 bytes. For example, $2C1 in an array of 10 bits
        // gives the bytes C1 02 00 00.
        std::vector<unsigned char> expected((size + 31) / 32 * 4, 0);
        // Array bits beyond the last written digit have no entry in digits and must be zero in the
        // data; the index test also keeps the lookup in range.
        for (std::uint64_t bit = 0; bit < size; ++bit)
            if (bit / per_digit < n_digits && (digits[bit / per_digit] >> (bit % per_digit)) & 1u)
                expected[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
        ASSERT_EQ(jbc2_literal_data_section(code, expected.size()), expected);
    }
}

// A compressed array keeps its stream as written: six bits a character, least significant
// first, the bits of a last partial byte dropped, over several lines.
TEST(Jbc2, CompressedArraysKeepTheirStream)
{
    // The position of a character is its value: 0 is 0, A is 10, a is 36, _ is 62 and @ is 63.
    static const char jbc2_six_bit_chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
    std::mt19937 jbc2_stream_random(59);
    // Six characters are the fewest that hold the 32-bit length: five give only 30 bits.
    for (std::size_t n_chars = 6; n_chars < 200; n_chars += 1 + jbc2_stream_random() % 5)
    {
        const std::uint32_t stated = 1 + jbc2_stream_random() % 200;  // bytes; the stream's first 32 bits
        std::vector<unsigned> values(n_chars);
        for (std::size_t i = 0; i < n_chars; ++i)
            values[i] = jbc2_stream_random() % 64;
        // Overwrites random bits with the length, six to a value. A length of 3 makes values[0] 3
        // and clears values[1] to values[4] and the two low bits of values[5], whose other four
        // bits stay random.
        for (unsigned b = 0; b < 32; ++b)  // the stated length in the first 32 bits
            values[b / 6] = (values[b / 6] & ~(1u << (b % 6))) | ((stated >> b) & 1u) << (b % 6);
        // Whole bytes only: 6 characters are 36 bits and give 4 bytes, 7 characters are 42 bits
        // and give 5.
        std::vector<unsigned char> expected(n_chars * 6 / 8, 0);
        for (std::size_t bit = 0; bit < expected.size() * 8; ++bit)
            if ((values[bit / 6] >> (bit % 6)) & 1u)
                expected[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
        // Lines of several lengths: a line may end inside a byte, and the bits go on on the next.
        for (const std::size_t line : {16, 5, 64})
        {
            std::string literal;
            // The break goes before the last character of each group, so the first line is one
            // character shorter than the rest: 4 and then 5 each for a length of 5.
            for (std::size_t i = 0; i < n_chars; ++i)
                literal += std::string(i % line == line - 1 ? "\n" : "") + jbc2_six_bit_chars[values[i]];
            // The declared size must equal the stated length in bits, or the text would be refused
            // for that mismatch instead.
            const std::string text =
                "DATA D;\nBOOLEAN X[" + std::to_string(stated * 8) + "] = @" + literal + ";\nENDDATA;\n";
            SCOPED_TRACE(text);
            std::vector<unsigned char> code;
            std::string message;
            // Each started group of 10 bits after the length may stand for at most 255 bytes. Six
            // characters leave no bits after it, so they are refused; seven leave 8 bits, which
            // allow 255 bytes and so cover the largest stated length of 200.
            const bool long_enough = stated <= ((expected.size() - 4) * 8 + 9) / 10 * 255;
            ASSERT_EQ(jbc2_test_compile_text(with_crc(text), &code, &message), long_enough ? 0 : 2) << message;
            if (long_enough)
            {
                EXPECT_EQ(jbc2_literal_data_section(code, expected.size()), expected);
            }
        }
    }
}

// Files: a refused text writes nothing (an older target stays as it was), the others are
// written whole; unreadable sources and unwritable targets are named.
TEST(Jbc2, Files)
{
    TEST_FOLDER folder("jbc2_");
    const std::string source = folder.file("p.jam");
    const std::string target = folder.file("p.jbc");
    std::string message;

    ASSERT_TRUE(test_write_file(source, "PROCEDURE P;\nIRSCAN;\nENDPROC;\n"));
    EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 1, 0, &message), 2);
    EXPECT_EQ(message.rfind("ERROR,2,0,0,", 0), 0u) << message;
    // The source is the only file in the folder, so a refusal leaves neither a target nor a
    // temporary file behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"p.jam"});

    ASSERT_TRUE(test_write_file(target, "older"));
    EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 1, 0, &message), 2);
    EXPECT_EQ(test_read_file(target), "older");

    ASSERT_TRUE(test_write_file(source, with_crc(PROGRAM)));
    EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 1, 0, &message), 0);
    EXPECT_EQ(message, "");
    std::vector<unsigned char> bytes;
    // The in-memory result is the reference for the file's content; a null message is accepted
    // here.
    ASSERT_EQ(jbc2_test_compile_text(with_crc(PROGRAM), &bytes, nullptr), 0);
    EXPECT_EQ(test_read_file<std::vector<unsigned char>>(target), bytes);
    // The compression switch changes nothing.
    EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 0, 0, &message), 0);
    EXPECT_EQ(test_read_file<std::vector<unsigned char>>(target), bytes);

    // A CRC mismatch still writes.
    ASSERT_TRUE(test_write_file(source, PROGRAM + "CRC 0001;\n"));
    // Removed first, so that finding the file afterwards proves this call wrote it.
    ASSERT_TRUE(std::filesystem::remove(target));
    EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 1, 0, &message), 1);
    EXPECT_TRUE(std::filesystem::exists(target));

    // Read whole whatever its size: empty, and an array over many lines of a text larger than
    // one read of 64 KB.
    std::string lines;
    // 4096 lines of 33 bytes make about 132 KB, more than two such reads. The 32 digits a line
    // give 524288 bits, exactly the declared size.
    for (int i = 0; i < 4096; ++i)
        lines += "0123456789abcdef0123456789ABCDEF\n";
    const std::string large = "DATA D;\nBOOLEAN X[" + std::to_string(4096 * 32 * 4) + "] = $\n" + lines + ";\nENDDATA;\n";
    for (const std::string& text : {std::string(), with_crc(large)})
    {
        ASSERT_TRUE(test_write_file(source, text));
        std::string expected_message;
        // An empty text compiles with result 1, as it has no CRC statement, and its target is
        // still written and compared.
        ASSERT_EQ(jbc2_test_compile_text(text, &bytes, &expected_message), text.empty() ? 1 : 0);
        EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 1, 0, &message), text.empty() ? 1 : 0);
        EXPECT_EQ(message, expected_message);
        EXPECT_EQ(test_read_file<std::vector<unsigned char>>(target), bytes);
    }

    EXPECT_EQ(jbc2_compile(folder.file("none.jam").c_str(), target.c_str(), 0, 1, 0, &message), 3);
    EXPECT_EQ(message.rfind("ERROR,0,0,0,", 0), 0u);
    // A folder, or a FIFO nobody writes (refused at once), cannot be read as a text.
    const std::string fifo = folder.file("fifo.jam");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unreadable : {folder.path(), fifo})
    {
        SCOPED_TRACE(unreadable);
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_EQ(jbc2_compile(unreadable.c_str(), target.c_str(), 0, 1, 0, &message), 3);
        ::alarm(0);
        EXPECT_EQ(message, "ERROR,0,0,0,cannot read " + unreadable);
    }
    // The source still holds the large valid text, so the failure can only come from the target,
    // whose parent folder does not exist.
    EXPECT_EQ(jbc2_compile(source.c_str(), folder.file("no/such/folder.jbc").c_str(), 0, 1, 0, &message), 3);
    EXPECT_EQ(jbc2_compile(nullptr, target.c_str(), 0, 1, 0, nullptr), 3);
}

// Compiles each text both from a file and from memory and requires the same result, message and
// code from the two.
TEST(Jbc2, TextInMemory)
{
    TEST_FOLDER folder("jbc2_");
    const std::string source = folder.file("p.jam");
    const std::string target = folder.file("p.jbc");
    struct ROW
    {
        const char* what;
        std::string text;
        int result;
    };
    const ROW rows[] = {
        {"compiles", with_crc(PROGRAM), 0},
        {"CRC mismatch", PROGRAM + "CRC 0001;\n", 1},
        {"error on line 2", "PROCEDURE P;\nIRSCAN;\nENDPROC;\n", 2},
        {"empty", "", 1},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(test_write_file(source, row.text));
        // Clears the output of the row before, so the comparison below cannot read an old file. In
        // the first row there is nothing to remove, which is no error.
        std::filesystem::remove(target);
        std::string file_message;
        EXPECT_EQ(jbc2_compile(source.c_str(), target.c_str(), 0, 1, 0, &file_message), row.result);
        // The text is read only as far as its size: what follows it in memory is not part of it.
        const std::string held = row.text + "GARBAGE \"";
        // Old content in both outputs shows that a compile replaces it rather than adding to it.
        std::vector<unsigned char> code{1, 2, 3};
        std::string message = "old";
        EXPECT_EQ(jbc2_compile_text(held.data(), row.text.size(), &code, 0, 1, 0, &message), row.result);
        EXPECT_EQ(message, file_message);
        // A refused text has no target file to compare with.
        if (row.result != 2)
        {
            EXPECT_EQ(code, test_read_file<std::vector<unsigned char>>(target));
        }
    }
    std::vector<unsigned char> code;
    std::string message;
    // A null text with a size, and below a null place for the code, are reported as result 3 and
    // not dereferenced.
    EXPECT_EQ(jbc2_compile_text(nullptr, 5, &code, 0, 1, 0, &message), 3);
    EXPECT_EQ(message.rfind("ERROR,0,0,0,", 0), 0u);
    EXPECT_EQ(jbc2_compile_text(PROGRAM.data(), PROGRAM.size(), nullptr, 0, 1, 0, nullptr), 3);
    // The test hook answers for the in-memory call as for the file call.
    jbc2_test_fail(2, "ERROR,7,0,0,planted");
    // Without the planted failure this text would give 1 and "CRC,12,0,0", so the 2 and the
    // message can only come from the hook.
    EXPECT_EQ(jbc2_compile_text(PROGRAM.data(), PROGRAM.size(), &code, 0, 1, 0, &message), 2);
    EXPECT_EQ(message, "ERROR,7,0,0,planted");
}
