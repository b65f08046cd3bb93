/*
 * Checks the writer and reader of HIOF segment files against bytes put together by hand. hiof()
 * joins packets, a terminator and a CRC into a file, and field(), segment() and info_word() make
 * the payloads. The writer's output must equal sample_file() byte for byte, and the reader is then
 * given that file, altered ones and its truncations. RECORDS and READ_BACK own the records that
 * pass through as raw pointers, as the reader hands new ones to its caller. Read without output
 * arguments, a file is printed to stdout instead.
 */
#include "pgmio_hps_iocsr_file.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgmio_chain_services.h"
#include "pgmio_pof_test_world.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
constexpr unsigned HPS_IOCSR_FILE_FILE_IO_ERROR = 210006;
// Expected where the header is accepted but what follows is damaged. The file error above stands
// for a path that cannot be opened or written and for a header that is refused.
constexpr unsigned CRC_ERROR = 210026;

// Alignment 4, enum count 6, `count` segments.
std::uint32_t info_word(unsigned count, unsigned enums = 6, unsigned alignment = 4)
{
    // The alignment takes bits 0 to 3, the enum count starts at bit 4 and the segment count at bit
    // 12. Three segments with the defaults give 0x3000 | 0x60 | 4 = 0x3064.
    return alignment | enums << 4 | count << 12;
}

// Supplies the writer with the raw pointer list it expects, while owned keeps the records alive.
struct RECORDS
{
    std::vector<std::unique_ptr<HPS_IOCSR_INFO>> owned;
    std::vector<HPS_IOCSR_INFO*> list;
    ~RECORDS()
    {
        // Frees pointers that were put into list without going through add. Those found in owned
        // are skipped, because their unique_ptr deletes them and a second delete would be a double
        // free. The members are destroyed after this body, so owned can still be searched here.
        for (HPS_IOCSR_INFO* r : list)
            if (std::none_of(owned.begin(), owned.end(), [r](const auto& o) { return o.get() == r; }))
                delete r;
    }
    void add(std::uint32_t index, std::uint32_t bits, std::uint32_t bytes, std::uint32_t start, std::uint32_t block,
             std::vector<std::uint8_t> data)
    {
        // The record itself lives on the heap, so the pointer taken below stays valid when owned
        // grows and moves its unique_ptrs.
        owned.push_back(std::make_unique<HPS_IOCSR_INFO>(HPS_IOCSR_INFO{index, bits, bytes, start, block, data}));
        list.push_back(owned.back().get());
    }
};

// In the first and third record the data is shorter than the byte size: 13 bits need 2 bytes in a
// segment of 4, and 1 bit needs 1 byte in a segment of 8. This makes the writer pad and the reader
// trim.
void sample(RECORDS& r)
{
    r.add(0, 13, 4, 0, 1, {0xAB, 0x1C});
    r.add(2, 32, 4, 100, 2, {1, 2, 3, 4});
    r.add(5, 1, 8, 7000, 1, {0x01});
}

// An independent builder of segment files.
std::string field(std::uint8_t number, std::uint32_t value)
{
    // A field is its number in one byte and a 4-byte value, low byte first: field(1, 13) is 01 0D
    // 00 00 00.
    return std::string(1, static_cast<char>(number)) + pof_le(value, 4);
}

std::string segment(const std::string& fields, const std::string& data)
{
    // Number 5 introduces the data and has no 4-byte value. The data follows directly, so it has
    // to come last, and its size is taken from field 2.
    return fields + std::string(1, '\x05') + data;
}

std::string standard_fields(std::uint32_t index, std::uint32_t bits, std::uint32_t bytes, std::uint32_t start,
                            std::uint32_t block)
{
    // These five fields and the data marker make the six that the default enum count in
    // info_word() stands for.
    return field(0, index) + field(1, bits) + field(2, bytes) + field(3, start) + field(4, block);
}

std::string hiof(const std::vector<std::pair<std::uint16_t, std::string>>& packets,
                 const std::string& after_tag = std::string(2, '\0'), std::uint16_t crc_flip = 0)
{
    // The explicit length keeps the two NULs, at which a plain C string would stop.
    std::string out("HIOF\0\0", 6);
    out += pof_le(1, 4);
    // A packet is a 2-byte tag, a 4-byte payload size and the payload.
    for (const auto& [tag, payload] : packets)
        out += pof_le(tag, 2) + pof_le(payload.size(), 4) + payload;
    // Tag 8 ends the file and carries no size. Two bytes that must be zero follow by default, then
    // the CRC.
    out += pof_le(8, 2) + after_tag;
    // The CRC is the complement of the register over everything before it, so it has to be
    // computed last. A non-zero crc_flip inverts the chosen bits: 0x0100 damages the high byte
    // alone.
    out += pof_le(static_cast<std::uint16_t>(~pof_test_crc_register(out) ^ crc_flip), 2);
    return out;
}

std::string name_packet(const std::string& name)
{
    return name + std::string(1, '\0');
}

// The file the writer makes of sample().
std::string sample_file()
{
    // Packet 2 holds the name, 39 the info word, and a packet 40 follows for each of the three
    // segments. The data is filled with zeros up to the byte size, so the single byte of the last
    // record takes up 8.
    return hiof({{2, name_packet("HQ5")},
                 {39, pof_le(info_word(3), 4)},
                 {40, segment(standard_fields(0, 13, 4, 0, 1), std::string("\xAB\x1C\0\0", 4))},
                 {40, segment(standard_fields(2, 32, 4, 100, 2), std::string("\x01\x02\x03\x04", 4))},
                 {40, segment(standard_fields(5, 1, 8, 7000, 1), std::string("\x01\0\0\0\0\0\0\0", 8))}});
}

// The starting name and info are marks that show whether the reader stored anything. The
// destructor frees the records, so an object must not be copied, and read_back() therefore fills
// one by reference.
struct READ_BACK
{
    bool ok = false;
    std::vector<HPS_IOCSR_INFO*> list;
    std::string name = "untouched";
    std::uint32_t info = 0xDEAD;
    ~READ_BACK()
    {
        for (HPS_IOCSR_INFO* r : list)
            delete r;
    }
};

void read_back(const std::string& path, READ_BACK& out)
{
    // read_file takes the address of a list pointer, so the list needs a pointer variable of its
    // own.
    std::vector<HPS_IOCSR_INFO*>* list = &out.list;
    PGMIO_HPS_IOCSR_WRITER reader;
    out.ok = reader.read_file(FIO_PATH(path), &list, &out.name, &out.info);
}

std::string describe(const HPS_IOCSR_INFO& r)
{
    // Gives index/bits/bytes/start/block and then the data in decimal: the first sample record
    // reads 0/13/4/0/1: 171 28. Comparing text makes a failure show the whole record.
    std::string text = std::to_string(r.index) + "/" + std::to_string(r.size_bits) + "/" + std::to_string(r.size_bytes) +
                       "/" + std::to_string(r.start_index) + "/" + std::to_string(r.block_count) + ":";
    for (std::uint8_t b : r.data)
        text += " " + std::to_string(b);
    return text;
}

std::vector<std::string> describe(const std::vector<HPS_IOCSR_INFO*>& list)
{
    std::vector<std::string> out;
    for (const HPS_IOCSR_INFO* r : list)
        out.push_back(describe(*r));
    return out;
}
}  // namespace

TEST(PgmioHpsIocsrFile, WrittenAsLaidOutAndReadBack)
{
    TEST_FOLDER folder("hiof_");
    MSG_TEST_CAPTURE capture;
    RECORDS records;
    sample(records);
    // The upper-case extension must be accepted and kept in the name of the file.
    const std::string path = folder.file("top.HIOF");
    PGMIO_HPS_IOCSR_WRITER writer;
    ASSERT_TRUE(writer.write_file(FIO_PATH(path), "HQ5", records.list, info_word(3)));
    EXPECT_EQ(test_read_file(path), sample_file());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"top.HIOF"});

    READ_BACK back;
    back.list.push_back(new HPS_IOCSR_INFO{9, 0, 0, 0, 0, {}});  // the reader appends
    read_back(path, back);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.name, "HQ5");
    EXPECT_EQ(back.info, info_word(3));
    // The data comes back without its padding: 13 bits give 2 bytes and 1 bit gives 1, although
    // the file stores 4 and 8. The size in bytes is still reported as stored.
    EXPECT_EQ(describe(back.list), (std::vector<std::string>{"9/0/0/0/0:", "0/13/4/0/1: 171 28", "2/32/4/100/2: 1 2 3 4",
                                                             "5/1/8/7000/1: 1"}));
    EXPECT_TRUE(capture.messages().empty());
}

// Each row changes one thing in a small file whose CRC is otherwise made to match, so a refusal
// comes from the rule named in the row and not from the checksum. Two rows must still read: the
// order of the fields is free, and unknown packets and fields are passed over if the enum count
// covers them.
TEST(PgmioHpsIocsrFile, DamagedFilesAreRefused)
{
    TEST_FOLDER folder("hiof_");
    const std::string name = name_packet("HQ5");
    const std::string good_data(4, '\x11');
    // Index 1, 32 bits in 4 bytes, all 0x11, which describe() prints as 17.
    const std::string seg = segment(standard_fields(1, 32, 4, 0, 1), good_data);
    struct ROW
    {
        const char* name;
        std::string bytes;
        unsigned message;  // 0: reads
        // What the list holds afterwards, also when the read fails: segments finished before the
        // damage was met stay in it.
        std::vector<std::string> records;
    } rows[] = {
        {"fields reordered", hiof({{2, name}, {39, pof_le(info_word(1), 4)},
                                   {40, segment(field(4, 2) + field(3, 9) + field(2, 4) + field(1, 32) + field(0, 1),
                                                good_data)}}),
         0, {"1/32/4/9/2: 17 17 17 17"}},
        {"unknown packet skipped, unknown field dropped",
         hiof({{2, name}, {77, "xyz"}, {39, pof_le(info_word(1, 7), 4)},
               {40, segment(field(9, 5) + standard_fields(1, 32, 4, 0, 1), good_data)}}),
         0, {"1/32/4/0/1: 17 17 17 17"}},
        {"more fields than the enum count",
         hiof({{2, name}, {39, pof_le(info_word(1, 5), 4)}, {40, seg}}), CRC_ERROR, {}},
        {"3 declared, 2 present", hiof({{2, name}, {39, pof_le(info_word(3), 4)}, {40, seg}, {40, seg}}), CRC_ERROR,
         {"1/32/4/0/1: 17 17 17 17", "1/32/4/0/1: 17 17 17 17"}},
        {"more segments than declared", hiof({{2, name}, {39, pof_le(info_word(1), 4)}, {40, seg}, {40, seg}}),
         CRC_ERROR, {"1/32/4/0/1: 17 17 17 17"}},
        {"segment before the info word", hiof({{2, name}, {40, seg}, {39, pof_le(info_word(1), 4)}}), CRC_ERROR, {}},
        {"non-zero bytes after the terminator", hiof({{2, name}, {39, pof_le(info_word(1), 4)}, {40, seg}}, "\x01\x00"),
         CRC_ERROR, {"1/32/4/0/1: 17 17 17 17"}},
        {"no segment", hiof({{2, name}, {39, pof_le(info_word(1), 4)}}), CRC_ERROR, {}},
        {"zero alignment", hiof({{2, name}, {39, pof_le(info_word(1, 6, 0), 4)}, {40, seg}}), CRC_ERROR, {}},
        {"byte size short of the bits",
         hiof({{2, name}, {39, pof_le(info_word(1), 4)}, {40, segment(standard_fields(1, 40, 4, 0, 1), good_data)}}),
         CRC_ERROR, {}},
        {"byte size past the packet",
         hiof({{2, name}, {39, pof_le(info_word(1), 4)},
               {40, segment(standard_fields(1, 32, 0xFFFFFFF0u, 0, 1), good_data)}}),
         CRC_ERROR, {}},
        {"wrong CRC", hiof({{2, name}, {39, pof_le(info_word(1), 4)}, {40, seg}}, std::string(2, '\0'), 0x0100),
         CRC_ERROR, {"1/32/4/0/1: 17 17 17 17"}},
        {"length past the end", hiof({{2, name}}).substr(0, 12) + pof_le(0x7FFFFFFF, 4) + std::string(8, '\0'),
         CRC_ERROR, {}},
        {"flags bit 0 clear", std::string("HIOF\0\0", 6) + pof_le(2, 4) + std::string(20, '\0'), HPS_IOCSR_FILE_FILE_IO_ERROR, {}},
        {"another kind", std::string("HIOX\0\0", 6) + pof_le(1, 4) + std::string(20, '\0'), HPS_IOCSR_FILE_FILE_IO_ERROR, {}},
        {"shorter than 19 bytes", std::string("HIOF\0\0", 6) + pof_le(1, 4) + std::string(8, '\0'), HPS_IOCSR_FILE_FILE_IO_ERROR, {}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file("f.hiof");
        ASSERT_TRUE(test_write_file(path, row.bytes));
        MSG_TEST_CAPTURE capture;
        READ_BACK back;
        read_back(path, back);
        EXPECT_EQ(back.ok, row.message == 0);
        // With 3 segments declared and 2 present, the two that were read are still handed over,
        // and the caller has to free them even though read_file returned false.
        EXPECT_EQ(describe(back.list), row.records);
        if (row.message != 0)
        {
            ASSERT_EQ(capture.messages().size(), 1u);
            EXPECT_EQ(capture.messages()[0].id, row.message);
            EXPECT_NE(capture.messages()[0].text.find(path), std::string::npos);
            // The name is stored only on success, unlike the records.
            EXPECT_EQ(back.name, "untouched");
        }
    }
}

// Cuts the file at each length from 0 to one byte short. The cut can fall inside the header, a
// packet or the CRC, so the errors are counted without asking for a certain id.
TEST(PgmioHpsIocsrFile, EveryTruncationIsRefused)
{
    TEST_FOLDER folder("hiof_");
    const std::string good = sample_file();
    const std::string path = folder.file("t.hiof");
    MSG_TEST_CAPTURE capture;
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        ASSERT_TRUE(test_write_file(path, good.substr(0, n)));
        // One capture spans the whole loop, so the messages of the previous length must go before
        // this one is counted.
        msg_test_clear_messages();
        READ_BACK back;
        read_back(path, back);
        EXPECT_FALSE(back.ok);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    }
}

TEST(PgmioHpsIocsrFile, PrintModeOutput)
{
    TEST_FOLDER folder("hiof_");
    const std::string path = folder.file("p.hiof");
    ASSERT_TRUE(test_write_file(path, sample_file()));
    // The CRC is the last two bytes, low byte first. The casts to unsigned char keep a byte of
    // 0x80 or above from being sign-extended and filling the upper digits.
    const std::string crc = [&] {
        char text[8];
        const std::string bytes = sample_file();
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned char>(bytes[bytes.size() - 2]) |
                                                        static_cast<unsigned char>(bytes.back()) << 8);
        return std::string(text);
    }();
    const std::string summary = "                          File: " + path + "\n" +
                                "                      File CRC: " + crc + "\n" +
                                "                        Device: HQ5\n"
                                "         Data aligment (Bytes): 4\n"
                                "              IOCSR enum count: 6\n"
                                "           Total segment count: 3\n"
                                "\n"
                                "                       Segment: 0\n"
                                "                         Index: 0\n"
                                "           Segment size (bits): 13\n"
                                "          Segment size (bytes): 4\n"
                                "           Segment start index: 0\n"
                                "                 Segment block: 1\n"
                                "\n"
                                "                       Segment: 1\n"
                                "                         Index: 2\n"
                                "           Segment size (bits): 32\n"
                                "          Segment size (bytes): 4\n"
                                "           Segment start index: 100\n"
                                "                 Segment block: 2\n"
                                "\n"
                                "                       Segment: 2\n"
                                "                         Index: 5\n"
                                "           Segment size (bits): 1\n"
                                "          Segment size (bytes): 8\n"
                                "           Segment start index: 7000\n"
                                "                 Segment block: 1\n";
    // The dump shows 32-bit words, low byte first: AB 1C 00 00 prints as 0x00001CAB. The padding
    // is included, so the 8-byte segment prints two words though 1 bit is used.
    const std::string dump = "\n"
                             "\nSegment 0\n\t0x00001CAB\n"
                             "\nSegment 1\n\t0x04030201\n"
                             "\nSegment 2\n\t0x00000001\n\t0x00000000\n";
    for (bool dumped : {false, true})
    {
        SCOPED_TRACE(dumped);
        cfg_set_value("PGMIO_PRINT_HPS_IOCSR_INFO", dumped ? "on" : "off");
        PGMIO_HPS_IOCSR_WRITER reader;
        testing::internal::CaptureStdout();
        // Three null outputs select print mode, in which no records are handed over and nothing
        // has to be freed.
        const bool ok = reader.read_file(FIO_PATH(path), nullptr, nullptr, nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok);
        EXPECT_EQ(printed, dumped ? summary + dump : summary);
    }
    // Removes the override so that later tests do not inherit the dump setting.
    cfg_test_clear_override("PGMIO_PRINT_HPS_IOCSR_INFO");
}

TEST(PgmioHpsIocsrFile, CallerContractsAndWriteFailures)
{
    TEST_FOLDER folder("hiof_");
    MSG_TEST_CAPTURE capture;
    RECORDS records;
    sample(records);
    PGMIO_HPS_IOCSR_WRITER writer;
    // A wrong extension is a mistake of the caller and stops with an internal error, unlike the
    // failures below, which return false with a message.
    EXPECT_FATAL_INTERNAL_ERROR(
        writer.write_file(FIO_PATH(folder.file("top.rbf")), "HQ5", records.list, info_word(3)),
        "(ext.size() > 0) && (ext.compare(FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_HIOF_EXT).c_str()) == 0)",
        "PGMIO");
    // A directory that already has the target's name makes the write fail, and it must still be
    // there afterwards.
    std::filesystem::create_directories(folder.file("taken.hiof"));
    EXPECT_FALSE(writer.write_file(FIO_PATH(folder.file("taken.hiof")), "HQ5", records.list, info_word(3)));
    EXPECT_FALSE(writer.write_file(FIO_PATH(folder.file("no/such/x.hiof")), "HQ5", records.list, info_word(3)));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, HPS_IOCSR_FILE_FILE_IO_ERROR), 2u);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken.hiof")));

    const std::string path = folder.file("ok.hiof");
    ASSERT_TRUE(test_write_file(path, sample_file()));
    std::vector<HPS_IOCSR_INFO*>* none = nullptr;
    std::string name;
    // The list pointer is given but points to null. As a name is asked for as well, this is not
    // print mode, and the reader insists on a real list.
    EXPECT_FATAL_INTERNAL_ERROR(writer.read_file(FIO_PATH(path), &none, &name, nullptr),
                                "info_list != NULL && *info_list != NULL", "PGMIO");
    EXPECT_FALSE(writer.read_file(FIO_PATH(folder.file("missing.hiof")), nullptr, nullptr, nullptr));
    // The same capture is still in place, so the missing file adds one to the two write failures.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, HPS_IOCSR_FILE_FILE_IO_ERROR), 3u);
}
