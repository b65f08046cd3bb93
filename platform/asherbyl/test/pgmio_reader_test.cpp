/*
 * Checks the Intel HEX and MIF readers on good input, broken input and real files. Text cases go
 * straight to read_hex_text or read_mif_text; cases that need a file go through the
 * AsherbylReaderFiles fixture and set_file. A successful read is judged by the records or the
 * bit-packed buffer the reader then exposes. A failed one is judged by its false result and, in
 * most cases, by the messages posted while a MSG_TEST_CAPTURE is alive. The HEX round trip also
 * depends on an external srec_cat and returns early when it is not installed.
 */
#include "pgmio_hex_reader.h"
#include "pgmio_mif_reader.h"

#include "msg_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this. run() hands it to posix_spawn so that the child
// inherits the test's environment.
extern char** environ;

namespace {

// gtest builds a new fixture object for each test, so every test works in a TEST_FOLDER of its own
// and file names such as chunk0.bin need to be unique only within one test.
class AsherbylReaderFiles : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return m_folder.file(name); }
    std::string write(const std::string& name, const std::string& contents)
    {
        const std::string p = path(name);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can be used only in
        // functions returning void. After a failed write the path is still returned and the test
        // goes on.
        EXPECT_TRUE(test_write_file(p, contents));
        return p;
    }
    // Runs a program to completion and returns its exit code, or -1 when it could not be started,
    // could not be waited for, or was ended by a signal. args[0] must be the path of the program,
    // since posix_spawn does not search PATH; no shell is involved, so arguments need no quoting.
    static int run(const std::vector<std::string>& args)
    {
        // The pointers refer to the strings in args, which outlive the call. The const_cast is
        // there because posix_spawn takes char* elements; it does not modify the strings.
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // The argument array must end with a null pointer; its size is not passed.
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TEST_FOLDER m_folder{"asherbyl_reader_"};
};

TEST_F(AsherbylReaderFiles, HexWrittenBySrecCatReadsBackExactly)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "no HEX file is written by an outside tool"))
        return;
    struct CHUNK
    {
        std::uint32_t address;
        std::size_t size;
    };
    // Crosses a 64 KiB boundary, sits at the top of the address space, and is tiny.
    const CHUNK chunks[] = {{0x0000FFF0, 100}, {0x00123457, 3000}, {0xFFFFFF00, 256}, {0x00200000, 1}};
    // The fixed seed gives the same bytes on every run, so a failure can be reproduced. It is not
    // reseeded between formats, so the second pass writes different data.
    std::mt19937 rng(11);
    std::vector<std::vector<unsigned char>> data;
    // Each pass pairs an address length with the first address beyond its reach. With "4" all four
    // chunks fit; with "3" only the 100 bytes at 0xFFF0 end below 0x100000.
    for (const auto& [format, limit] : {std::pair<const char*, std::uint64_t>{"4", 0x100000000ull},
                                        std::pair<const char*, std::uint64_t>{"3", 0x100000ull}}) {
        std::vector<std::string> args = {outside_tool_path(OUTSIDE_TOOL::SREC_CAT)};
        data.clear();
        int k = 0;
        for (const CHUNK& c : chunks) {
            // The end is exclusive, so a chunk may finish exactly at the limit: 0xFFFFFF00 + 256 =
            // 0x100000000 is kept for "4". The sum relies on a 64-bit std::size_t, as in 32 bits
            // it would wrap to 0. The filter that builds `used` must match this one, because data
            // and used share indices.
            if (c.address + c.size > limit)
                continue;
            std::string bytes(c.size, '\0');
            for (auto& b : bytes)
                b = static_cast<char>(rng());
            data.emplace_back(bytes.begin(), bytes.end());
            // Numbering restarts with each format, so the second pass overwrites the first pass's
            // chunk0.bin. That is harmless because srec_cat has finished with it by then.
            const std::string bin = write("chunk" + std::to_string(k++) + ".bin", bytes);
            args.insert(args.end(), {bin, "-binary", "-offset", std::to_string(c.address)});
        }
        const std::string hex = path(std::string("out") + format + ".hex");
        args.insert(args.end(), {"-o", hex, "-i", std::string("-address-length=") + format});
        ASSERT_EQ(run(args), 0);

        PGMIO_HEX_READER reader;
        reader.set_file(hex);
        ASSERT_TRUE(reader.read_hex_file(false, false)) << format;
        const auto* list = reader.get_hex_list();
        ASSERT_NE(list, nullptr);
        // srec_cat writes in address order, and the chunks do not touch.
        std::vector<std::size_t> order(data.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::uint64_t total = 0;
        // Fatal on a mismatch, which keeps the (*list)[i++] below within bounds. It also shows
        // that the chunk crossing 0x10000 comes back as one record, not split at the boundary.
        ASSERT_EQ(list->size(), data.size()) << format;
        std::size_t i = 0;
        std::vector<CHUNK> used;
        for (const CHUNK& c : chunks)
            if (c.address + c.size <= limit)
                used.push_back(c);
        // Sorts indices instead of chunks, so that one index still finds both the address in used
        // and the bytes in data. For format "4" the order becomes 0, 1, 3, 2, since the chunk at
        // 0x00200000 precedes the one at 0xFFFFFF00.
        std::vector<std::size_t> by_address = order;
        std::sort(by_address.begin(), by_address.end(),
                  [&](std::size_t a, std::size_t b) { return used[a].address < used[b].address; });
        for (std::size_t idx : by_address) {
            const PGMIO_HEX_RECORD& r = (*list)[i++];
            EXPECT_EQ(r.get_start_address(), used[idx].address) << format;
            // The end address is inclusive: 0xFFFFFF00 with 256 bytes ends at 0xFFFFFFFF, which
            // still fits 32 bits.
            EXPECT_EQ(r.get_end_address(), used[idx].address + used[idx].size - 1) << format;
            EXPECT_EQ(r.m_data, data[idx]) << format;
            total += r.get_byte_size();
        }
        EXPECT_EQ(reader.get_total_byte_size(), total);
    }
}

TEST(AsherbylHexReader, SwapExchangesTheBytesOfWords)
{
    // 5 bytes at address 1: widened to 0 .. 5 and swapped in pairs.
    const std::string text = ":050001001122334455FB\n:00000001FF\n";
    PGMIO_HEX_READER reader;
    ASSERT_TRUE(reader.read_hex_text(text.data(), text.size(), "swap.hex", true, false));
    ASSERT_EQ(reader.get_hex_list()->size(), 1u);
    const PGMIO_HEX_RECORD& r = reader.get_hex_list()->front();
    EXPECT_EQ(r.get_start_address(), 0u);
    EXPECT_EQ(r.get_end_address(), 5u);
    // The added byte at address 0 is 0xFF, so the widened data is FF 11 22 33 44 55. Exchanging
    // each pair gives 11 FF, 33 22, 55 44.
    EXPECT_EQ(r.m_data, (std::vector<unsigned char>{0x11, 0xFF, 0x33, 0x22, 0x55, 0x44}));
}

TEST(AsherbylHexReader, MalformedFilesFailWithAMessage)
{
    struct ROW
    {
        const char* what;
        const char* text;
        const char* name;
    };
    // The rows for an unknown type, a short address record and data in the end record carry
    // correct checksums, so the named fault is what gets reported. In "beyond 4 GiB" the base
    // 0xFFFF0000 plus offset 0xFFFF leaves room for one byte, and the record has two. In "wraps a
    // segment" the second byte would need offset 0x10000.
    const ROW rows[] = {
        {"no colon", "0300000001020309\n:00000001FF\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"bad digit", ":03000000010G0309\n:00000001FF\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"odd digits", ":0300000001020309F\n:00000001FF\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"length mismatch", ":0400000001020308\n:00000001FF\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"bad checksum", ":0300000001020300\n:00000001FF\n", "EASHERBYL_HEX_CHECKSUM_ERROR"},
        {"unknown type", ":0000000AF6\n:00000001FF\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"short address record", ":0100000400FB\n:00000001FF\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"eof with data", ":0100000100FE\n", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"truncated", ":03000000010203F7\n", "EASHERBYL_HEX_TRUNCATED"},
        {"empty", "", "EASHERBYL_HEX_TRUNCATED"},
        {"cut record", ":0300000001", "EASHERBYL_HEX_SYNTAX_ERROR"},
        {"overlap", ":03000000010203F7\n:02000100AABB98\n:00000001FF\n", "EASHERBYL_HEX_OVERLAP"},
        {"beyond 4 GiB", ":02000004FFFFFC\n:02FFFF00AABB9B\n:00000001FF\n", "EASHERBYL_HEX_ADDRESS_RANGE"},
        {"wraps a segment", ":020000021000EC\n:02FFFF00AABB9B\n:00000001FF\n", "EASHERBYL_HEX_ADDRESS_RANGE"},
    };
    for (const ROW& r : rows) {
        MSG_TEST_CAPTURE capture;
        PGMIO_HEX_READER reader;
        EXPECT_FALSE(reader.read_hex_text(r.text, std::strlen(r.text), "bad.hex", false, false)) << r.what;
        // A failed read exposes no list at all, not the records parsed before the fault.
        EXPECT_EQ(reader.get_hex_list(), nullptr) << r.what;
        const auto posted = capture.messages();
        ASSERT_EQ(posted.size(), 1u) << r.what;
        EXPECT_EQ(posted[0].name, r.name) << r.what;
    }
    // Overlap is kept as separate ranges when allowed; a missing file is an error.
    const char* overlap = rows[11].text;
    PGMIO_HEX_READER reader;
    EXPECT_TRUE(reader.read_hex_text(overlap, std::strlen(overlap), "o.hex", false, true));
    EXPECT_EQ(reader.get_hex_list()->size(), 2u);
    MSG_TEST_CAPTURE capture;
    reader.set_file("/nonexistent/x.hex");
    EXPECT_FALSE(reader.read_hex_file(false, false));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
}

TEST(AsherbylMifReader, ReadsWordsLeastSignificantBitFirst)
{
    const std::string text =
        "-- comment\nWIDTH=12;\nDEPTH = 6;\nADDRESS_RADIX=UNS; DATA_RADIX=HEX;\n"
        "CONTENT BEGIN\n  0 : ABC;\n  [2..5] : 1 F00; % block\ncomment %\n  1 : 5;\nEND;\n";
    PGMIO_MIF_READER reader;
    ASSERT_TRUE(reader.read_mif_text(text.data(), text.size(), "m.mif", true));
    ASSERT_EQ(reader.get_bit_size(), 72u);
    // Rebuilds a word from the packed buffer: bit k of word a is bit a * 12 + k, counted from the
    // lowest bit of byte 0. Word 1 starts at bit 12, so byte 1 holds the A of ABC in its low half
    // and the 5 of word 1 in its high half.
    auto word = [&](unsigned a) {
        unsigned v = 0;
        for (unsigned k = 0; k < 12; ++k) {
            const unsigned bit = a * 12 + k;
            v |= ((reader.get_data()[bit / 8] >> (bit % 8)) & 1u) << k;
        }
        return v;
    };
    EXPECT_EQ(word(0), 0xABCu);
    EXPECT_EQ(word(1), 0x5u);
    EXPECT_EQ(word(2), 0x1u);
    EXPECT_EQ(word(3), 0xF00u);
    EXPECT_EQ(word(4), 0x1u);
    EXPECT_EQ(word(5), 0xF00u);

    // Reuses the reader, so the new contents must replace the old. Negative decimals are stored in
    // two's complement at the word width: -128 in 8 bits is 0x80.
    const std::string dec = "WIDTH=8; DEPTH=4; DATA_RADIX=DEC; CONTENT BEGIN 0 : -1 -128 127 3; END;";
    ASSERT_TRUE(reader.read_mif_text(dec.data(), dec.size(), "d.mif", true));
    EXPECT_EQ(reader.get_data()[0], 0xFF);
    EXPECT_EQ(reader.get_data()[1], 0x80);
    EXPECT_EQ(reader.get_data()[2], 0x7F);
    EXPECT_EQ(reader.get_data()[3], 0x03);
}

TEST(AsherbylMifReader, RangesRepeatTheirValuesAtAnyWidth)
{
    // Words of 3 bits do not start on byte boundaries; a range repeats its values in order,
    // values beyond a range are not used, and a later entry overwrites an earlier one.
    const std::string text = "WIDTH=3; DEPTH=40; ADDRESS_RADIX=DEC; DATA_RADIX=OCT; CONTENT BEGIN\n"
                             "[1..37] : 5 2 7;\n[38..39] : 1 2 3 4;\n20 : 6;\nEND;";
    PGMIO_MIF_READER reader;
    ASSERT_TRUE(reader.read_mif_text(text.data(), text.size(), "r.mif", true));
    auto word = [&](unsigned a) {
        unsigned v = 0;
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned bit = a * 3 + k;
            v |= ((reader.get_data()[bit / 8] >> (bit % 8)) & 1u) << k;
        }
        return v;
    };
    const unsigned pattern[] = {5, 2, 7};
    EXPECT_EQ(word(0), 0u);
    // The range starts at address 1, hence a - 1. Address 20 would hold pattern[19 % 3] = 2 but
    // for the later entry that sets it to 6.
    for (unsigned a = 1; a <= 37; ++a)
        EXPECT_EQ(word(a), a == 20 ? 6u : pattern[(a - 1) % 3]) << a;
    EXPECT_EQ(word(38), 1u);
    EXPECT_EQ(word(39), 2u);

    // A value wider than 64 bits, in every radix that can hold it.
    const std::string wide = "WIDTH=70; DEPTH=2; DATA_RADIX=BIN; CONTENT BEGIN\n"
                             "0 : 1000000000000000000000000000000000000000000000000000000000000000000001;\n"
                             "1 : -1;\nEND;";
    // The same reader is used again below, so this also shows that a failed read does not spoil
    // the next one.
    EXPECT_FALSE(reader.read_mif_text(wide.data(), wide.size(), "w.mif", false));
    const std::string wide_ok = "WIDTH=70; DEPTH=2; DATA_RADIX=HEX; CONTENT BEGIN\n"
                                "0 : 20000000000000001;\n1 : 3FFFFFFFFFFFFFFFFF;\nEND;";
    ASSERT_TRUE(reader.read_mif_text(wide_ok.data(), wide_ok.size(), "w.mif", true));
    const unsigned char* d = reader.get_data();
    EXPECT_EQ(d[0], 0x01);
    EXPECT_EQ(d[8] & 0x3F, 0x02);  // bit 65; bits 70 and up belong to word 1
    for (unsigned bit = 70; bit < 140; ++bit)
        EXPECT_EQ((d[bit / 8] >> (bit % 8)) & 1u, 1u) << bit;
}

TEST(AsherbylMifReader, OverlappingEntriesCannotAskForUnboundedWork)
{
    // Each entry of a few bytes fills the whole memory of 2^30 bits again; the reader stops
    // after four such fills instead of working through every entry.
    std::string text = "WIDTH=1; DEPTH=1073741824; CONTENT BEGIN\n";
    // No ADDRESS_RADIX is given, so addresses are read as hexadecimal, while DEPTH is decimal:
    // 3FFFFFFF is 1073741823, the last word. The 64 entries together ask for 2^36 bits.
    for (int k = 0; k < 64; ++k)
        text += "[0..3FFFFFFF] : 1;\n";
    text += "END;\n";
    MSG_TEST_CAPTURE capture;
    PGMIO_MIF_READER reader;
    EXPECT_FALSE(reader.read_mif_text(text.data(), text.size(), "fill.mif", true));
    const auto posted = capture.messages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "EASHERBYL_MIF_TOO_MUCH_DATA");
}

TEST(AsherbylMifReader, MalformedFilesFailWithAMessage)
{
    struct ROW
    {
        const char* what;
        const char* text;
        const char* name;
    };
    // Limits worth knowing: 64 * 100000000 is 6.4e9 bits and is refused by size alone, while the
    // 2^30 bits of the test above pass that check. "values beyond depth" starts at a valid
    // address, but its second value would land at 4. Four bits hold -8 to 7 in two's complement,
    // so -9 does not fit, and 1F needs five bits.
    const ROW rows[] = {
        {"no depth", "WIDTH=8; CONTENT BEGIN END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"zero width", "WIDTH=0; DEPTH=4; CONTENT BEGIN END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"too large", "WIDTH=64; DEPTH=100000000; CONTENT BEGIN END;", "EASHERBYL_MIF_TOO_LARGE"},
        {"bad radix", "WIDTH=8; DEPTH=4; DATA_RADIX=ABC; CONTENT BEGIN END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"address beyond depth", "WIDTH=8; DEPTH=4; CONTENT BEGIN 4 : 1; END;", "EASHERBYL_MIF_ADDRESS_RANGE"},
        {"values beyond depth", "WIDTH=8; DEPTH=4; CONTENT BEGIN 3 : 1 2; END;", "EASHERBYL_MIF_ADDRESS_RANGE"},
        {"reversed range", "WIDTH=8; DEPTH=4; CONTENT BEGIN [3..1] : 1; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"value too wide", "WIDTH=4; DEPTH=4; CONTENT BEGIN 0 : 1F; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"negative too wide", "WIDTH=4; DEPTH=4; DATA_RADIX=DEC; CONTENT BEGIN 0 : -9; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"digit outside radix", "WIDTH=4; DEPTH=4; DATA_RADIX=BIN; CONTENT BEGIN 0 : 2; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"missing colon", "WIDTH=8; DEPTH=4; CONTENT BEGIN 0 1; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"no value", "WIDTH=8; DEPTH=4; CONTENT BEGIN 0 : ; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"truncated", "WIDTH=8; DEPTH=4; CONTENT BEGIN 0 : 1;", "EASHERBYL_MIF_TRUNCATED"},
        {"open comment", "WIDTH=8; % DEPTH=4;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"unknown statement", "COLOR=8; CONTENT BEGIN END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"no begin", "WIDTH=8; DEPTH=4; CONTENT 0 : 1; END;", "EASHERBYL_MIF_SYNTAX_ERROR"},
        {"empty", "", "EASHERBYL_MIF_TRUNCATED"},
    };
    for (const ROW& r : rows) {
        MSG_TEST_CAPTURE capture;
        PGMIO_MIF_READER reader;
        EXPECT_FALSE(reader.read_mif_text(r.text, std::strlen(r.text), "bad.mif", true)) << r.what;
        EXPECT_EQ(reader.get_data(), nullptr) << r.what;
        const auto posted = capture.messages();
        // Fatal, so posted[0] is not read from an empty list; it also ends the loop at the first
        // row that fails here.
        ASSERT_EQ(posted.size(), 1u) << r.what;
        EXPECT_EQ(posted[0].name, r.name) << r.what;
        // The quiet check posts nothing.
        msg_test_clear_messages();
        EXPECT_FALSE(reader.read_mif_text(r.text, std::strlen(r.text), "bad.mif", false)) << r.what;
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u) << r.what;
    }
}

TEST_F(AsherbylReaderFiles, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const std::string fifo = path("pipe.hex");
    // Opening a FIFO for reading normally blocks until some process opens it for writing. Nothing
    // here does, so a reader that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MSG_TEST_CAPTURE capture;
    PGMIO_HEX_READER hex;
    hex.set_file(fifo);
    EXPECT_FALSE(hex.read_hex_file(false, false));
    PGMIO_MIF_READER mif;
    mif.set_file(fifo);
    EXPECT_FALSE(mif.read_mif_file());
    // One message from each reader.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 2u);
}

TEST_F(AsherbylReaderFiles, MifFromFile)
{
    const std::string p = write("a.mif", "WIDTH=16;DEPTH=2;CONTENT BEGIN 0:1234;1:ABCD;END;");
    PGMIO_MIF_READER reader;
    reader.set_file(p);
    // Besides answering, this call loads the contents: the size and data checked next come from
    // it, without a read_mif_file call.
    ASSERT_TRUE(reader.can_read_mif_file(true));
    ASSERT_EQ(reader.get_bit_size(), 32u);
    EXPECT_EQ(reader.get_data()[0], 0x34);
    // Words are stored low byte first, so 1234, ABCD becomes 34 12 CD AB.
    EXPECT_EQ(reader.get_data()[3], 0xAB);
    reader.set_file(m_folder.file("missing.mif"));
    EXPECT_FALSE(reader.can_read_mif_file(false));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(reader.read_mif_file());
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
}

}  // namespace
