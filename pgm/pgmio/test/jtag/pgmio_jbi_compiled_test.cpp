// Byte code from the STAPL compiler read back through the reader and the check.
#include "pgmio_jbi_data.h"

#include "jbc2_test.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_jbc_builder.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace
{
// A compressed stream as STAPL text: six bits per character, least significant first.
std::string aca_text(const std::vector<unsigned char>& bytes)
{
    // The position of a character is its six-bit value, so 10 gives A and 63 gives @.
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";
    std::string text;
    const std::size_t bits = bytes.size() * 8;
    for (std::size_t at = 0; at < bits; at += 6)
    {
        unsigned v = 0;
        // The second condition stops at the end of the data. If the bit count is no multiple of
        // six, the last character's upper bits stay zero.
        for (std::size_t b = 0; b < 6 && at + b < bits; ++b)
            v |= ((bytes[(at + b) / 8] >> ((at + b) % 8)) & 1u) << b;
        text += alphabet[v];
        // Breaks the line after 64 characters. The modulus is 65 because the newline counts in the
        // size: breaks come at sizes 64, 129, 194.
        if (text.size() % 65 == 64)
            text += '\n';
    }
    return text;
}

// The CRC covers every character before the CRC line, so text must be complete, with its last
// newline, when it is passed in.
std::string with_crc(const std::string& text)
{
    const std::uint16_t crc = jbc_crc16(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char line[32];
    std::snprintf(line, sizeof(line), "CRC %04X;\n", crc);
    return text + line;
}

// Reads one variable by name into a vector. A failed read gives an empty vector, which matches
// none of the expected values below.
std::vector<unsigned long> words_of(PGMIO_JBI_JTAG& jtag, const std::vector<char>& f, const char* name,
                                    int* is_integer, unsigned long* size)
{
    unsigned long* values = nullptr;
    if (jtag.jbi_get_data(f.data(), f.size(), nullptr, 0, name, is_integer, size, &values) != 0)
        return {};
    // Integers take one word per element, while Booleans are packed 32 to a word and rounded up:
    // 33 bits need 2 words.
    const unsigned long n = *is_integer ? *size : (*size + 31) / 32;
    std::vector<unsigned long> words(values, values + n);
    // The reader hands over the array, so it is released here once its words are copied.
    PGMIO_JBI_JTAG::jbi_free(values);
    return words;
}
}  // namespace

TEST(PgmioJbiCompiled, ReadBack)
{
    // 300 bytes: a literal run, then repeats of it (overlapping and not).
    const std::vector<unsigned char> stream =
        JBC_STREAM(300).literal(0x11, 0x22, 0x33).copy(3, 255).copy(1, 42).bytes();
    // The hex value of A21 is split by a newline on purpose and must still read as one 33-bit
    // number. A42 has 2400 bits, the 300 bytes of the stream, and scratch has no initial value.
    const std::string text = "NOTE \"DEVICE\" \"QV100\";\n"
                             "NOTE \"USERCODE\" \"1234ABCD\";\n"
                             "ACTION PROGRAM = P;\n"
                             "ACTION Verify = P OPTIONAL;\n"
                             "DATA GLOBAL;\n"
                             "\tBOOLEAN DO_PROGRAM = 1;\n"
                             "\tINTEGER A12 = 34;\n"
                             "\tBOOLEAN A21[33] = $1\n00000021;\n"
                             "\tBOOLEAN bits[4] = 1, 0, 0, 1;\n"
                             "\tINTEGER table[3] = 7, 4294967295, 123456;\n"
                             "\tBOOLEAN A42[2400] = @\n" +
                             aca_text(stream) +
                             ";\n"
                             "\tBOOLEAN scratch[70];\n"
                             "ENDDATA;\n"
                             "PROCEDURE P USES GLOBAL;\n"
                             "\tDRSCAN 33, A21[32..0];\n"
                             "ENDPROC;\n";
    std::vector<unsigned char> bytes;
    std::string message;
    ASSERT_EQ(jbc2_test_compile_text(with_crc(text), &bytes, &message), 0) << message;
    const std::vector<char> f(bytes.begin(), bytes.end());

    PGMIO_JBI_JTAG jtag;
    EXPECT_EQ(jtag.jbi_check_crc(f.data(), f.size(), nullptr, nullptr), 0);
    char value[64];
    // The key is in lower case although the note is USERCODE, so this also covers a lookup that
    // ignores case.
    EXPECT_EQ(PGMIO_JBI_JTAG::jbi_get_note(f.data(), f.size(), nullptr, const_cast<char*>("usercode"), value, 64), 0);
    EXPECT_STREQ(value, "1234ABCD");
    unsigned long index = 0;
    std::vector<std::string> actions;
    // The call moves index on to the next action and returns nonzero after the last one, which
    // ends the loop.
    while (jtag.jbi_get_action(f.data(), f.size(), &index, value, 64) == 0)
        actions.push_back(value);
    EXPECT_EQ(actions, (std::vector<std::string>{"PROGRAM", "Verify"}));

    struct CASE
    {
        const char* name;
        int is_integer;
        unsigned long size;
        std::vector<unsigned long> words;
    };
    std::vector<unsigned long> expanded(75, 0);
    for (std::size_t i = 0; i < 300; ++i)
    {
        // The first 258 bytes cycle through the three literals. Byte 257 is 0x33, so the last copy
        // repeats that value to the end.
        const unsigned long byte = i < 258 ? std::vector<unsigned long>{0x11, 0x22, 0x33}[i % 3] : 0x33;
        // The lowest byte goes first, so word 0 is 0x11332211.
        expanded[i / 4] |= byte << (8 * (i % 4));
    }
    const CASE cases[] = {
        {"do_program", 0, 1, {1}},
        {"a12", 1, 1, {34}},
        {"A21", 0, 33, {0x21, 1}},
        {"bits", 0, 4, {0x9}},
        {"table", 1, 3, {7, 0xFFFFFFFF, 123456}},
        {"A42", 0, 2400, expanded},
        {"scratch", 0, 70, {0, 0, 0}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value that is neither 0 nor 1, so a read that never sets it fails the
        // comparison below.
        int is_integer = -1;
        unsigned long size = 0;
        EXPECT_EQ(words_of(jtag, f, c.name, &is_integer, &size), c.words);
        EXPECT_EQ(is_integer, c.is_integer);
        EXPECT_EQ(size, c.size);
    }

    // The check of the compiled file through a load.
    TEST_FOLDER folder("jbc_compiled");
    ASSERT_TRUE(test_write_file(folder.file("p.jbc"), std::string(bytes.begin(), bytes.end())));
    MSG_TEST_CAPTURE capture;
    PGMIO_JBI_DATA data;
    PGMIO_BITFIELD* loaded = nullptr;
    ASSERT_TRUE(data.load_jam_file(folder.file("p.jbc"), nullptr, &loaded));
    // Takes ownership of the raw pointer from the load, so the image is freed however the test
    // ends.
    std::unique_ptr<PGMIO_BITFIELD> image(loaded);
    EXPECT_TRUE(data.is_checked());
    EXPECT_EQ(image->get_jam_device_type(), 0x5u);  // one device that it can program
    EXPECT_EQ(image->get_jtag_user_code(), 0x1234ABCDu);
}
