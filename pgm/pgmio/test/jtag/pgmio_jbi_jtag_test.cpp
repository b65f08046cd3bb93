// The byte-code reader: files python writes from the layout, every truncation of a good
// file, damaged tables, expansion of compressed arrays, and the small helpers.
#include "pgmio_jbi_data.h"

#include "pgmio_jbc_builder.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

namespace
{
// Calls the byte-code reader directly on buffers in memory and compares its return codes, texts
// and words. `JBC` keeps a file as the char pointer and length the reader takes, and the helpers
// `note` and `data` wrap one lookup each, with a length that can be set shorter than the file. In
// these tests 0 is success, 2 a file too short or damaged, 4 a note that is not there, and 5 an
// action or array that cannot be given. Lookups with an index walk a table and advance the index
// on success, while lookups with a null index search by name. Expanded array data belongs to the
// caller and goes back through `jbi_free`.
struct JBC
{
    std::vector<char> bytes;
    explicit JBC(const std::vector<unsigned char>& b) : bytes(b.begin(), b.end()) {}
    const char* data() const { return bytes.data(); }
    unsigned long size() const { return bytes.size(); }
};

// Looks up one note by name. A `length` of 0 stands for the whole file, so a file of zero bytes
// cannot be asked for through this helper.
int note(const JBC& f, const char* key, std::string* value = nullptr, unsigned long length = 0)
{
    // Zeroed first, so that `value` is a terminated text even when the lookup fails and writes
    // nothing.
    char buffer[256] = {};
    // The key parameter is not const because the same call writes the key into it when it is given
    // an index. With a null index it is the name to look for.
    const int rc = PGMIO_JBI_JTAG::jbi_get_note(f.data(), length != 0 ? length : f.size(), nullptr,
                                                const_cast<char*>(key), buffer, sizeof(buffer));
    if (value != nullptr)
        *value = buffer;
    return rc;
}

// The -1 values cannot be mistaken for an answer, so a result that the reader did not set shows up
// in a comparison.
struct DATA
{
    int rc = -1;
    int is_integer = -1;
    unsigned long size = 0;
    std::vector<unsigned long> words;
};

// Fetches one array and copies its words, so that a test can compare them without owning the
// reader's buffer. The null third argument asks for an expanded copy; an empty text there asks for
// a pointer into the file, as `ArraysWithoutDataAndTheirLimits` does.
DATA data(const JBC& f, const char* name, unsigned long length = 0)
{
    PGMIO_JBI_JTAG jtag;
    DATA d;
    unsigned long* values = nullptr;
    d.rc = jtag.jbi_get_data(f.data(), length != 0 ? length : f.size(), nullptr, 0, name, &d.is_integer, &d.size,
                             &values);
    if (d.rc == 0)
    {
        // The size of an integer array counts elements, that of a Boolean array counts bits,
        // rounded up to words of 32: 100 bits give (100 + 31) / 32 = 4 words.
        const unsigned long n = d.is_integer ? d.size : (d.size + 31) / 32;
        d.words.assign(values, values + (n == 0 ? 1 : n));
        // Released only after a success, since a failed call has handed out nothing.
        PGMIO_JBI_JTAG::jbi_free(values);
    }
    return d;
}

// Tests rely on the order here: DEVICE is note 0, CREATOR is note 1 and PROGRAM is action 0. The
// array's 100 bits take four words.
std::vector<unsigned char> jbi_jtag_sample_file()
{
    return JBC_BUILDER(2)
        .note("DEVICE", "QV100")
        .note("CREATOR", "torvane")
        .action("PROGRAM")
        .action("VERIFY")
        .boolean("DO_PROGRAM", true)
        .integer("A12", 34)
        .array("A21", 100)
        .bytes();
}
}  // namespace

// Files written by python from the layout; each query of its list answered as listed.
TEST(PgmioJbiReader, AnswersWhatPythonWroteFromTheLayout)
{
    TEST_FOLDER folder("jbcpy");
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
                                " " PGMIO_TEST_SOURCE_DIR "/jtag/pgmio_jbc_fixtures.py " + folder.path();
    // Checked before the command runs, so a machine without python does not report a failed
    // command.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the files are not written by python"))
        return;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream list(folder.file("expected.txt"));
    std::string line;
    // Counts the lines handled, so that an empty or unreadable list fails the test at the end and
    // does not pass with nothing compared.
    int checked = 0;
    PGMIO_JBI_JTAG jtag;
    while (std::getline(list, line))
    {
        SCOPED_TRACE(line);
        std::istringstream in(line);
        std::string kind, file;
        in >> kind >> file;
        // Each line starts with the kind of query and the file it is for; the rest depends on the
        // kind and is read in the branches below.
        const JBC f(test_read_file<std::vector<unsigned char>>(folder.file(file)));
        if (kind == "crc")
        {
            int code = 0;
            unsigned stored = 0, computed = 0;
            in >> code >> std::hex >> stored >> computed;
            unsigned short e = 0, a = 0;
            EXPECT_EQ(jtag.jbi_check_crc(f.data(), f.size(), &e, &a), code);
            // The two CRC values are compared only for codes 0 and 9; with other codes the file
            // may have been too damaged to have them.
            if (code == 0 || code == 9)
            {
                EXPECT_EQ(e, stored);
                EXPECT_EQ(a, computed);
            }
        }
        else if (kind == "note")
        {
            std::string key, value;
            int code = 0;
            in >> key >> code;
            // Skips the blanks after the code and then takes the rest of the line, so a value may
            // contain blanks itself.
            std::getline(in >> std::ws, value);
            std::string got;
            EXPECT_EQ(note(f, key.c_str(), &got), code);
            if (code == 0)
            {
                EXPECT_EQ(got, value);
            }
        }
        else if (kind == "notes" || kind == "actions")
        {
            unsigned long count = 0, index = 0;
            in >> count;
            char key[64], value[64];
            int rc = 0;
            unsigned long seen = 0;
            // The reader advances `index` after each hit, and the loop ends with the first code
            // that is not 0. For a file with two notes that means two hits, an index of 2 and a
            // final code of 4; actions end with 5.
            while ((rc = kind == "notes" ? PGMIO_JBI_JTAG::jbi_get_note(f.data(), f.size(), &index, key, value, 64)
                                         : jtag.jbi_get_action(f.data(), f.size(), &index, key, 64)) == 0)
                ++seen;
            EXPECT_EQ(seen, count);
            EXPECT_EQ(index, count);
            EXPECT_EQ(rc, kind == "notes" ? 4 : 5);
        }
        else if (kind == "action")
        {
            std::string name;
            int code = 0;
            in >> name >> code;
            // The name is only searched for here, so the capacity of 0 does no harm.
            EXPECT_EQ(jtag.jbi_get_action(f.data(), f.size(), nullptr, name.data(), 0), code);
        }
        else if (kind == "data")
        {
            std::string name;
            int code = 0;
            in >> name >> code;
            const DATA d = data(f, name.c_str());
            EXPECT_EQ(d.rc, code);
            if (code == 0)
            {
                int is_integer = 0;
                unsigned long size = 0;
                in >> is_integer >> size;
                std::vector<unsigned long> words;
                unsigned long w = 0;
                // The words are hexadecimal and run to the end of the line, while the kind and
                // size before them are decimal.
                while (in >> std::hex >> w)
                    words.push_back(w);
                EXPECT_EQ(d.is_integer, is_integer);
                EXPECT_EQ(d.size, size);
                EXPECT_EQ(d.words, words);
            }
        }
        else
            ADD_FAILURE() << "unknown query";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Every length short of the whole file: each call answers a failure code and reads only the
// given bytes (the copy is exactly that long, so a read past it is a read past the buffer).
TEST(PgmioJbiReader, EveryTruncationOfAGoodFileFails)
{
    // Both formats are cut, because their headers differ in length and so the limits are checked
    // at different places.
    for (int format : {1, 2})
    {
        const std::vector<unsigned char> whole = JBC_BUILDER(format)
                                                     .note("DEVICE", "QV100")
                                                     .action("PROGRAM")
                                                     .boolean("DO_PROGRAM", true)
                                                     .array("A21", 100)
                                                     .bytes();
        PGMIO_JBI_JTAG jtag;
        for (std::size_t n = 0; n < whole.size(); ++n)
        {
            SCOPED_TRACE(testing::Message() << "format " << format << ", length " << n);
            // Length 0 still gets one byte of storage, but the reader is told 0 and must not read
            // it.
            std::unique_ptr<char[]> copy(new char[n == 0 ? 1 : n]);
            std::memcpy(copy.get(), whole.data(), n);
            // No cut may pass the CRC check, whatever the lookups below can still find.
            EXPECT_NE(jtag.jbi_check_crc(copy.get(), n, nullptr, nullptr), 0);
            char value[32];
            const int rc = PGMIO_JBI_JTAG::jbi_get_note(copy.get(), n, nullptr, const_cast<char*>("DEVICE"), value, 32);
            // A note can still be found if its bytes lie before the cut. A cut file must not
            // answer 4, because that would claim the note is absent when the file is damaged.
            EXPECT_TRUE(rc == 0 || rc == 2) << rc;
            int is_integer = 0;
            unsigned long size = 0;
            unsigned long* values = nullptr;
            const int data_rc = jtag.jbi_get_data(copy.get(), n, nullptr, 0, "A21", &is_integer, &size, &values);
            EXPECT_TRUE(data_rc == 2 || data_rc == 5 || data_rc == 0) << data_rc;
            // A cut behind the array's data still lets it be read, and the copy then has to be
            // released.
            if (data_rc == 0)
                PGMIO_JBI_JTAG::jbi_free(values);
            const int action_rc = jtag.jbi_get_action(copy.get(), n, nullptr, const_cast<char*>("PROGRAM"), 0);
            EXPECT_TRUE(action_rc == 0 || action_rc == 2 || action_rc == 5) << action_rc;
            // Below this length the lookups cannot succeed, as the header itself is not whole.
            if (n < (format == 2 ? 68u : 53u))
            {
                EXPECT_EQ(rc, 2);
                EXPECT_EQ(data_rc, 2);
                EXPECT_EQ(action_rc, format == 1 && n >= 57 ? 5 : 2);
            }
        }
        const JBC f(whole);
        // The control: the same bytes uncut pass, so the failures above come from the cut and not
        // from the builder.
        EXPECT_EQ(jtag.jbi_check_crc(f.data(), f.size(), nullptr, nullptr), 0);
    }
}

// The header lengths: format 1 has 52 header bytes (53 are enough for the CRC check), format
// 2 has 68 (its note and symbol counts lie at 60 and 64).
TEST(PgmioJbiReader, HeaderLengths)
{
    // A format-1 file of 53 bytes: header only, the CRC stored at 51.
    std::vector<unsigned char> small(53, 0);
    small[0] = 'J';
    small[1] = 'A';
    small[2] = 'M';
    // The header word at 32 says where the CRC lies. At 51 it covers the 51 bytes before it and
    // ends with the file at 53.
    jbc_put32(small, 32, 51);
    const std::uint16_t crc = jbc_crc16(small.data(), 51);
    // The CRC is stored high byte first, unlike the header words written by `jbc_put32`.
    small[51] = static_cast<unsigned char>(crc >> 8);
    small[52] = static_cast<unsigned char>(crc);
    const JBC f(small);
    PGMIO_JBI_JTAG jtag;
    EXPECT_EQ(jtag.jbi_check_crc(f.data(), 53, nullptr, nullptr), 0);
    EXPECT_EQ(jtag.jbi_check_crc(f.data(), 52, nullptr, nullptr), 2);
    EXPECT_EQ(note(f, "DEVICE", nullptr, 52), 2);
    // One byte makes the difference between a damaged file (2) and a whole file that has no such
    // note (4).
    EXPECT_EQ(note(f, "DEVICE", nullptr, 53), 4);  // no notes
    EXPECT_EQ(data(f, "A", 52).rc, 2);

    // Format 2 cut at 67 bytes is damaged; at 68 the header is whole.
    std::vector<unsigned char> header2(68, 0);
    header2[0] = 'J';
    header2[1] = 'A';
    header2[2] = 'M';
    // A 1 in the byte after "JAM" makes this format 2; in the format-1 file above that byte is 0.
    header2[3] = 1;
    const JBC g(header2);
    EXPECT_EQ(note(g, "DEVICE", nullptr, 67), 2);
    // Both counts are zero, so the tables are empty: the lookups report an absent note (4), array
    // (5) or action (5), and no longer damage.
    EXPECT_EQ(note(g, "DEVICE", nullptr, 68), 4);
    EXPECT_EQ(data(g, "A", 67).rc, 2);
    EXPECT_EQ(data(g, "A", 68).rc, 5);
    EXPECT_EQ(jtag.jbi_get_action(g.data(), 67, nullptr, const_cast<char*>("P"), 0), 2);
    EXPECT_EQ(jtag.jbi_get_action(g.data(), 68, nullptr, const_cast<char*>("P"), 0), 5);
}

// Copies end inside their capacity; jbi_strncpy keeps its own form.
TEST(PgmioJbiReader, CopiesEndInsideTheirCapacity)
{
    const JBC f(jbi_jtag_sample_file());
    char value[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold "QV1" and the terminator. The cut is not an error, so the call returns 0 and
    // the caller cannot tell that "QV100" was longer. The lower-case key shows that names match in
    // either case.
    EXPECT_EQ(PGMIO_JBI_JTAG::jbi_get_note(f.data(), f.size(), nullptr, const_cast<char*>("device"), value, 4), 0);
    EXPECT_STREQ(value, "QV1");
    unsigned long index = 1;
    char key[3] = {'x', 'x', 'x'};
    // Index 1 is the CREATOR note. Its key is cut to "CR", the value is not wanted and may be
    // null, and the index still moves on to 2.
    EXPECT_EQ(PGMIO_JBI_JTAG::jbi_get_note(f.data(), f.size(), &index, key, nullptr, 3), 0);
    EXPECT_STREQ(key, "CR");
    EXPECT_EQ(index, 2u);
    PGMIO_JBI_JTAG jtag;
    char name[2] = {'x', 'x'};
    index = 0;
    EXPECT_EQ(jtag.jbi_get_action(f.data(), f.size(), &index, name, 2), 0);
    EXPECT_STREQ(name, "P");
    char unchanged = 'u';
    index = 0;
    // With a capacity of 0 not even a terminator is written, yet the action counts as found.
    EXPECT_EQ(jtag.jbi_get_action(f.data(), f.size(), &index, &unchanged, 0), 0);
    EXPECT_EQ(unchanged, 'u');

    char to[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The count is used up by the three characters, so no terminator is written and the x after
    // them stays.
    jbi_strncpy(to, "abc", 3);
    EXPECT_EQ(std::string(to, 6), "abcxxx");
    // The terminator is copied and then the copying stops. The standard `strncpy` would fill the
    // remaining three bytes with zeros, where here the x characters stay.
    jbi_strncpy(to, "de", 6);
    EXPECT_EQ(std::string(to, 6), std::string("de\0xxx", 6));
}

// Array kinds and their limits: a Boolean array without data reads as zeros, one above
// 64 MiB of words is refused as out of memory, an integer array without data has none.
TEST(PgmioJbiReader, ArraysWithoutDataAndTheirLimits)
{
    // The array "zeros" carries 0x7FFFFFF0 where an array with data has its position. That lies
    // far outside the file and must not be followed.
    const JBC f(JBC_BUILDER(2)
                    .symbol({"zeros", 0x08, 0x7FFFFFF0, 40, {}})
                    .symbol({"huge", 0x08, 0, 0xFFFFFFFF, {}})
                    .symbol({"ints", 0x18, 0, 4, {}})
                    .symbol({"odd", 0x1A, 0, 4, {}})
                    .symbol({"empty", 0x0C, 0, 0, {}})
                    .bytes());
    const DATA zeros = data(f, "ZEROS");
    EXPECT_EQ(zeros.rc, 0);
    EXPECT_EQ(zeros.size, 40u);
    // 40 bits need two words, and both are zero although the file holds no data for them.
    EXPECT_EQ(zeros.words, (std::vector<unsigned long>{0, 0}));
    // 0xFFFFFFFF bits round up to 2^27 words, so a small file could otherwise ask for a huge
    // buffer. The code is 1 and not 5, since the file itself is not damaged.
    EXPECT_EQ(data(f, "huge").rc, 1);
    // Initialised arrays whose stated data runs past the file are damaged, not too large.
    const JBC far(JBC_BUILDER(2)
                      .symbol({"bits", 0x0C, 0, 0xFFFFFFFF, {1, 2, 3, 4}})
                      .symbol({"ints", 0x1C, 0, 0x40000000, {1, 2, 3, 4}})
                      .bytes());
    EXPECT_EQ(data(far, "bits").rc, 5);
    // 0x40000000 integers of four bytes are 2^32 bytes, which is 0 when computed in 32 bits. The
    // size has to be worked out in a wider type for this to be refused.
    EXPECT_EQ(data(far, "ints").rc, 5);
    EXPECT_EQ(data(f, "ints").rc, 5);
    EXPECT_EQ(data(f, "odd").rc, 5);
    EXPECT_EQ(data(f, "empty").rc, 5);

    // In place: a pointer into the file at the array's data; none for an array without data.
    const JBC g(jbi_jtag_sample_file());
    PGMIO_JBI_JTAG jtag;
    unsigned long* values = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(jtag.jbi_get_data(g.data(), g.size(), "", 0, "a21", nullptr, &size, &values), 0);
    // Data in the file need not be aligned for an unsigned long, so the pointer is only used as a
    // byte address and read through `jbi_get_dword`.
    const char* at = reinterpret_cast<const char*>(values);
    ASSERT_GE(at, g.data());
    // The array's 100 bits fill four words, so 16 bytes from that address have to lie inside the
    // file.
    ASSERT_LE(at + 16, g.data() + g.size());
    EXPECT_EQ(jbi_get_dword(at), data(g, "a21").words[0]);
    EXPECT_EQ(jtag.jbi_get_data(f.data(), f.size(), "", 0, "zeros", nullptr, nullptr, &values), 5);
}

// Compressed streams: what each yields, and streams that must fail without touching
// anything outside the buffers.
TEST(PgmioJbiReader, ExpansionOfCompressedStreams)
{
    // One stream with the size of the output buffer, the expected return value and the bytes
    // expected in the buffer.
    struct CASE
    {
        const char* what;
        std::vector<unsigned char> stream;
        unsigned long out_length;
        unsigned long result;
        std::string produced;
    };
    // The failure value is 32 bits of ones. Where unsigned long has 64 bits it is not the same as
    // -1 converted to that type.
    const unsigned long failed = 0xFFFFFFFFul;
    std::vector<unsigned char> truncated = JBC_STREAM(9).literal('a', 'b', 'c').literal('d', 'e', 'f').bytes();
    truncated.pop_back();
    // Three literals and one copy of 255 yield 258 bytes at most, far below the stated 100000. The
    // stated length must not be believed without that comparison.
    std::vector<unsigned char> oversized = JBC_STREAM(100000).literal('a', 'b', 'c').copy(1, 255).bytes();
    // A copy of offset 1 and length 5 after "abc" repeats the c it has just written, giving
    // "abcccccc", so bytes must be copied one by one from the front. After three bytes of output
    // an offset of 3 reaches the first byte, while 4 would reach before the buffer and has to
    // fail.
    const CASE cases[] = {
        {"overlapping copy", JBC_STREAM(8).literal('a', 'b', 'c').copy(1, 5).bytes(), 8, 8, "abcccccc"},
        {"copy from further back", JBC_STREAM(7).literal('x', 'y', 'z').copy(3, 4).bytes(), 7, 7, "xyzxyzx"},
        {"last literal cut at the length", JBC_STREAM(2).literal('p', 'q', 'r').bytes(), 2, 2, "pq"},
        {"empty", JBC_STREAM(0).bytes(), 0, 0, ""},
        {"stated length above the buffer", JBC_STREAM(8).literal('a', 'b', 'c').copy(1, 5).bytes(), 7, failed, ""},
        {"stated length above what the stream can yield", oversized, 100000, failed, ""},
        {"truncated stream", truncated, 9, failed, ""},
        {"back-reference of offset 0", JBC_STREAM(6).literal('a', 'b', 'c').copy(0, 3).bytes(), 6, failed, ""},
        {"back-reference to the first byte", JBC_STREAM(6).literal('a', 'b', 'c').copy(3, 3).bytes(), 6, 6, "abcabc"},
        {"back-reference past the output", JBC_STREAM(9).literal('a', 'b', 'c').copy(4, 3).bytes(), 9, failed, ""},
        {"first token a back-reference", JBC_STREAM(3).copy(1, 3).bytes(), 3, failed, ""},
        {"shorter than the length word", {1, 0, 0}, 4, failed, ""},
    };
    PGMIO_JBI_JTAG jtag;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<char> in(c.stream.begin(), c.stream.end());
        // The extra byte gives the case of length 0 a buffer too.
        std::unique_ptr<char[]> out(new char[c.out_length + 1]);
        const unsigned long got = jtag.jbi_uncompress(in.data(), in.size(), out.get(), c.out_length, 2);
        EXPECT_EQ(got, c.result);
        if (got != failed)
        {
            EXPECT_EQ(std::string(out.get(), got), c.produced);
        }
    }

    // Through a symbol: a good compressed array, and one whose stated length its bytes cannot
    // yield, which has no data.
    const std::vector<unsigned char> good = JBC_STREAM(8).literal(1, 2, 3).copy(3, 5).bytes();
    // The symbol's count is the size of the packed stream in bytes. The length of the expanded
    // data is stated at the start of the stream.
    const JBC f(JBC_BUILDER(2)
                    .symbol({"packed", 0x0E, 0, static_cast<std::uint32_t>(good.size()), good})
                    .symbol({"bad", 0x0E, 0, static_cast<std::uint32_t>(oversized.size()), oversized})
                    .symbol({"tiny", 0x0E, 0, 3, {1, 0, 0}})
                    .bytes());
    const DATA d = data(f, "packed");
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.size, 64u);
    // The stream expands to 01 02 03 01 02 03 01 02. Read low byte first, the first four bytes
    // give 0x01030201 and the other four 0x02010302.
    EXPECT_EQ(d.words, (std::vector<unsigned long>{0x01030201ul, 0x02010302ul}));
    EXPECT_EQ(data(f, "bad").rc, 5);
    EXPECT_EQ(data(f, "tiny").rc, 5);
}

// Many records that share one long name: each lookup costs the records, not the records
// times the length of the name (a file built like this would otherwise hold the reader for
// hours).
TEST(PgmioJbiReader, LongSharedNamesAreNotRescannedPerRecord)
{
    // 2^18 records that share a name of 2^22 characters would cost 2^40 steps if each record
    // scanned the whole name.
    const std::uint32_t records = 1u << 18;
    const std::size_t text = 4u << 20;
    const std::uint32_t strings = 68;
    // The 1 added is the terminator after the text. It comes from the zeroed vector, as the fill
    // below writes only `text` bytes.
    const std::uint32_t note_strings = strings + static_cast<std::uint32_t>(text) + 1;
    const std::uint32_t note_table = note_strings + static_cast<std::uint32_t>(text) + 1;
    const std::uint32_t action_table = note_table + 8 * records;
    const std::uint32_t symbol_table = action_table + 12 * records;
    // The tables follow each other without gaps: 8 bytes for a note, 12 for an action and 13 for a
    // symbol.
    const std::uint32_t end = symbol_table + 13 * records;
    std::vector<unsigned char> bytes(end, 0);
    bytes[0] = 'J';
    bytes[1] = 'A';
    bytes[2] = 'M';
    bytes[3] = 1;
    std::memset(bytes.data() + strings, 'N', text);
    std::memset(bytes.data() + note_strings, 'K', text);
    for (const auto& [at, value] : std::vector<std::pair<std::size_t, std::uint32_t>>{
             {4, action_table}, {12, strings}, {16, note_strings}, {20, note_table}, {24, symbol_table},
             {28, end}, {40, end}, {48, records}, {60, records}, {64, records}})
        jbc_put32(bytes, at, value);
    const JBC f(bytes);  // every record's offsets are 0: all name the same long text

    PGMIO_JBI_JTAG jtag;
    // All three lookups have to go through every record before they can answer that the name is
    // absent, which is the costly case.
    EXPECT_EQ(note(f, "DEVICE"), 4);
    EXPECT_EQ(jtag.jbi_get_action(f.data(), f.size(), nullptr, const_cast<char*>("PROGRAM"), 0), 5);
    EXPECT_EQ(data(f, "A21").rc, 5);
    unsigned long index = 0;
    char key[16], value[16];
    while (PGMIO_JBI_JTAG::jbi_get_note(f.data(), f.size(), &index, key, value, sizeof(key)) == 0)
    {
    }
    EXPECT_EQ(index, records);
    // The last call fails without a hit, so the key still holds the text of the last record, cut
    // to 15 characters and a terminator.
    EXPECT_STREQ(key, std::string(15, 'K').c_str());
}

TEST(PgmioJbiReader, PackedReaderAndHelpers)
{
    PGMIO_JBI_JTAG jtag;
    const char in[] = {static_cast<char>(0xB5), 0x01};
    // The reader keeps its position between calls. A null buffer sets it back to the start and
    // returns 0xFFFF, the same value that marks a failure.
    EXPECT_EQ(jtag.jbi_read_packed(nullptr, 0, 0), static_cast<short>(0xFFFF));
    EXPECT_EQ(jtag.jbi_read_packed(in, 2, 3), 0x5);   // bits 0-2 of 0xB5
    // Bits 3 to 7 of 0xB5 are 10110, or 0x16, and the bit from the next byte goes above them as
    // 0x20, together 0x36.
    EXPECT_EQ(jtag.jbi_read_packed(in, 2, 6), 0x36);  // bits 3-7 of 0xB5, bit 0 of 0x01
    // Nine of the sixteen bits are used up, so the seven left cannot serve a request for eight.
    EXPECT_EQ(jtag.jbi_read_packed(in, 2, 8), static_cast<short>(0xFFFF));
    // Without this reset the 16-bit read below would continue in the middle of the data.
    jtag.jbi_read_packed(nullptr, 0, 0);
    EXPECT_EQ(jtag.jbi_read_packed(in, 2, 16), 0x01B5);

    // Zero still needs one bit, so a field is never of width 0.
    EXPECT_EQ(jtag.jbi_bits_required(0), 1);
    EXPECT_EQ(jtag.jbi_bits_required(1), 1);
    EXPECT_EQ(jtag.jbi_bits_required(8191), 13);
    // 0x8000 is negative as a short and has to be treated as its 16-bit pattern.
    EXPECT_EQ(jtag.jbi_bits_required(static_cast<short>(0x8000)), 16);

    EXPECT_EQ(jbi_atol("1234x5"), 1234u);
    EXPECT_EQ(jbi_atol("x"), 0u);
    char text[24];
    // The smallest 64-bit value has no positive counterpart, so a conversion that negates it first
    // would overflow. It is written as a difference because the literal itself would not fit.
    jbi_ltoa(text, -9223372036854775807L - 1);
    EXPECT_STREQ(text, "-9223372036854775808");
    jbi_ltoa(text, 0);
    EXPECT_STREQ(text, "0");
    EXPECT_EQ(jbi_stricmp("Device", "DEVICE"), 0);
    EXPECT_LT(jbi_stricmp("DEVICE", "DEVICEX"), 0);
    // '{' comes right after 'z' in ASCII, so it catches an upper limit that is one too high.
    EXPECT_EQ(jbi_toupper('{'), '{');
    char word[4];
    jbi_make_dword(word, 0x12345678);
    EXPECT_EQ(jbi_get_dword(word), 0x12345678u);
    // Words are stored low byte first, whatever the byte order of the machine.
    EXPECT_EQ(word[0], 0x78);
}

// The device list reads within the 100 bytes it is given.
TEST(PgmioJbiData, DeviceListReadsTheFirstHundredBytes)
{
    std::vector<unsigned char> near = JBC_BUILDER(1).note("DEVICE", "QV1").bytes();
    // The call takes no length and relies on a buffer of 100 bytes, so the file is brought to
    // exactly that size.
    near.resize(100, 0);
    std::string names;
    EXPECT_TRUE(PGMIO_JBI_DATA::get_device_list(reinterpret_cast<const char*>(near.data()), &names));
    EXPECT_EQ(names, "QV1");

    std::vector<unsigned char> far =
        JBC_BUILDER(1).symbol({std::string(40, 'N'), 0x04, 0, 1, {}}).note("DEVICE", "QV1").bytes();
    // Makes sure the long symbol name has pushed the file past the limit; otherwise the cut below
    // would cut nothing.
    ASSERT_GT(far.size(), 100u);
    // Allocated at exactly 100 bytes, so that following an offset beyond them would leave the
    // buffer. The list must be refused instead.
    std::unique_ptr<char[]> exact(new char[100]);
    std::memcpy(exact.get(), far.data(), 100);
    EXPECT_FALSE(PGMIO_JBI_DATA::get_device_list(exact.get(), &names));
}
