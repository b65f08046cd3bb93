// The bitstream assembler: its blocks, their CRCs, the pointer update and the scripts.
#include "bitasm.h"
#include "hobsleigh_test.h"

#include "asherbyl.h"
#include "msg_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Each byte is widened before its shift; a promoted int could overflow when a byte of 0x80 or more
// is shifted by 24.
std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Recomputes the CRC over all but the last four bytes and compares it with the stored one.
bool crc_ok(const BITASM_DATA& block)
{
    return get32(block.m_data + block.m_n_bytes - 4) ==
           ASHERBYL::lsb_calculate_crc32(block.m_data, 0, block.m_n_bytes - 4, 0xFFFFFFFFu, 0xEDB88320u, true, false);
}

// Owns the list and the block bytes. The destructor body frees the bytes while the list still
// exists; the unique_ptr then frees the list. It needs a non-null list, which create_bitstream
// gives even on failure.
struct RESULT
{
    std::unique_ptr<std::vector<BITASM_DATA>> list;
    explicit RESULT(std::vector<BITASM_DATA>* l) : list(l) {}
    ~RESULT()
    {
        for (BITASM_DATA& d : *list)
            delete[] d.m_data;
    }
};

TEST(HobsleighAssembler, BlocksHoldTheFileBytesAndTheirCrcs)
{
    // Also clears the recorded calls, so that entry 0 below is this test's call.
    hobsleigh_test_reset();
    TEST_FOLDER folder;
    const std::string path = folder.file("design.sof");
    // An odd length shows which half receives the extra byte.
    ASSERT_TRUE(test_write_file(path, std::string("\x01\x02\x03\x04\x05", 5)));
    RESULT r(BITASM_MGR::create_bitstream("DEV", "p:dev", "fam", path, 0x12345678u, 0x0FFFFFFFu));
    ASSERT_EQ(r.list->size(), 6u);
    const int types[] = {0, 3, 1, 3, 2, 3};
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((*r.list)[i].m_data_type, types[i]);
        EXPECT_TRUE(crc_ok((*r.list)[i]));
    }
    const BITASM_DATA& cmf = (*r.list)[0];
    ASSERT_EQ(cmf.m_n_bytes, BITASM_CMF_DESCRIPTOR_BYTES);
    EXPECT_EQ(std::memcmp(cmf.m_data, "CMFD", 4), 0);
    EXPECT_EQ(get32(cmf.m_data + 4), 0x12345678u);
    EXPECT_STREQ(reinterpret_cast<const char*>(cmf.m_data + 16), "DEV");
    EXPECT_EQ(get32(cmf.m_data + BITASM_CMF_POINTER_OFFSET), 0u);
    // IO data: the first two bytes; FPGA data: the last three.
    EXPECT_EQ((*r.list)[3].m_n_bytes, 2u + 4);
    EXPECT_EQ((*r.list)[3].m_data[1], 0x02);
    EXPECT_EQ((*r.list)[5].m_n_bytes, 3u + 4);
    EXPECT_EQ((*r.list)[5].m_data[0], 0x03);
    // The FPGA descriptor counts 3 data bytes, without the CRC.
    EXPECT_EQ(get32((*r.list)[4].m_data + 8), 3u);
    // The CRC in the descriptor must equal the one stored after the three data bytes, at offset 3.
    EXPECT_EQ(get32((*r.list)[4].m_data + 12), get32((*r.list)[5].m_data + 3));
    EXPECT_EQ(hobsleigh_test_calls().at(0),
              (std::vector<std::string>{"DEV", "p:dev", "fam", path, "12345678", "0FFFFFFF"}));

    // The pointer update writes count and addresses and keeps the CRC right.
    ASSERT_TRUE(BITASM_MGR::update_cmf_main_image_pointers(cmf.m_data, {0x100000, 0x10000C}));
    EXPECT_EQ(get32(cmf.m_data + BITASM_CMF_POINTER_OFFSET), 2u);
    // Offset 12 skips the 4-byte count and the first 8-byte pointer, reaching the low word of the
    // second.
    EXPECT_EQ(get32(cmf.m_data + BITASM_CMF_POINTER_OFFSET + 12), 0x10000Cu);
    EXPECT_TRUE(crc_ok(cmf));
    // 600 pointers exceed the 511 that fit; the count read next must still be 2, which shows that
    // the refused call left it alone.
    EXPECT_FALSE(BITASM_MGR::update_cmf_main_image_pointers(cmf.m_data, std::vector<std::uint64_t>(600, 1)));
    EXPECT_EQ(get32(cmf.m_data + BITASM_CMF_POINTER_OFFSET), 2u);
}

TEST(HobsleighAssembler, ScriptsAndUnreadableFiles)
{
    TEST_FOLDER folder;
    ASSERT_TRUE(test_write_file(folder.file("a.sof"), "xy"));
    HOBSLEIGH_TEST_SCRIPT script;
    // The file is readable, so the empty list can only come from the script.
    script.empty_result = true;
    hobsleigh_test_reset(script);
    // The temporary RESULT lives until the end of the full expression, so the list is still valid
    // when empty() looks at it.
    EXPECT_TRUE(RESULT(BITASM_MGR::create_bitstream("D", "p", "f", folder.file("a.sof"), 1, 1)).list->empty());

    script = HOBSLEIGH_TEST_SCRIPT();
    // The scripted block follows the six normal ones, hence 7 blocks with type 4 at the back.
    script.extra_data_type = 4;
    hobsleigh_test_reset(script);
    RESULT extra(BITASM_MGR::create_bitstream("D", "p", "f", folder.file("a.sof"), 1, 1));
    ASSERT_EQ(extra.list->size(), 7u);
    EXPECT_EQ(extra.list->back().m_data_type, 4);

    // A missing file, or a FIFO nobody writes (refused at once), is a read error.
    const std::string fifo = folder.file("fifo.sof");
    // Opening a FIFO for reading normally blocks until a writer opens it, hence the alarm around
    // the call below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unreadable : {folder.file("missing.sof"), fifo})
    {
        SCOPED_TRACE(unreadable);
        // Restores the default script, so an empty list here is due to the read failure.
        hobsleigh_test_reset();
        // A new capture for each path keeps the count of one message separate for each.
        MSG_TEST_CAPTURE capture;
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_TRUE(RESULT(BITASM_MGR::create_bitstream("D", "p", "f", unreadable, 1, 1)).list->empty());
        ::alarm(0);
        ASSERT_EQ(capture.messages().size(), 1u);
        // The name is the part after the slash in the posted message text.
        EXPECT_EQ(capture.messages()[0].name, "EHOBSLEIGH_READ_ERROR");
    }
}

}  // namespace
