// Active-serial hold-time workaround: skip frames before a CRAM frame near a 32 MiB boundary,
// refusals that leave the frames untouched, the 4 GiB limit and the setup's one-device rule.
#include "pgmio_f2p.h"

#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

PGMIO_BIT_VECTOR* frame(std::vector<unsigned char> bytes, std::uint32_t block_type)
{
    auto* bv = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(bytes.size() * 8), false, PGMIO_BIT_VECTOR_TYPE(0));
    bv->reset_data(static_cast<unsigned long>(bytes.size() * 8), bytes.data());
    bv->set_fbgen_block_type(block_type);
    return bv;
}

// Eight 16-byte CRAM frames, the frame holding the 12-byte write-last-frame command, one ERAM frame.
std::deque<PGMIO_BIT_VECTOR*>* stream()
{
    auto* list = new std::deque<PGMIO_BIT_VECTOR*>();
    for (int i = 0; i < 8; ++i)
        list->push_back(frame(std::vector<unsigned char>(16, 0x5A), 37));
    std::vector<unsigned char> command(48, 0);
    command[16] = 0xEC, command[17] = 0x64;
    command[28] = 0xAE, command[29] = 0xFB;
    list->push_back(frame(command, 0));
    list->push_back(frame(std::vector<unsigned char>(16, 0), 38));
    return list;
}

struct HOLD_FIXTURE
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT* add(bool issue)
    {
        CHAIN_TEST_DEVICE described;
        described.name = "HOLD" + std::to_string(n++);
        described.user_family = 44;
        described.info.as_cb_hold_time_issue = issue;
        auto* e = new PGM_CHAIN_ELEMENT(world.add(described));
        e->set_bv_list(stream());
        return e;
    }
    int n = 0;
};

TEST(PgmioF2pHoldTime, SkipFrameBeforeTheCriticalCramFrame)
{
    // t = gap to the boundary less the 12 command bytes.  Only t = 20 leaves room for the skip
    // words on both sides of the boundary; 30 and 40 are refused and the frames stay as they were.
    struct ROW { std::uint64_t t; bool ok; };
    for (const ROW& row : {ROW{20, true}, ROW{30, false}, ROW{40, false}})
    {
        SCOPED_TRACE(row.t);
        HOLD_FIXTURE fx;
        std::unique_ptr<PGM_CHAIN_ELEMENT> e(fx.add(true));
        std::uint64_t address = 0x2000000 - (row.t + 12), bytes = 0;
        ASSERT_EQ(PGMIO_F2P::manipulate_jm5es2(e.get(), address, false, bytes, false), row.ok);
        const std::deque<PGMIO_BIT_VECTOR*>& list = *e->get_bv_list();
        if (!row.ok)
        {
            EXPECT_EQ(list.size(), 10u);
            continue;
        }
        ASSERT_EQ(list.size(), 11u);
        const PGMIO_BIT_VECTOR* skip = list.front();
        ASSERT_EQ(skip->get_bit_size(), 68u * 8);
        EXPECT_EQ(skip->get_fbgen_block_type(), 37u);
        const unsigned char* b = skip->get_base_address();
        EXPECT_EQ(b[0], 0xEC);  // the write-last-frame command first
        const unsigned char first[] = {0x34, 0xAD, 0, 0, 4, 0, 0, 0, 0, 0};
        const unsigned char second[] = {0xF2, 0x0C, 1, 0, 4, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(b + 12, first, 10));
        EXPECT_EQ(0, std::memcmp(b + 40, second, 10));
        EXPECT_EQ(address, 0x2000000u - 32);
        EXPECT_EQ(bytes, 68u + 8 * 16 + 48 + 16);
    }
}

TEST(PgmioF2pHoldTime, PageMovesToTheBoundaryOrFailsPastFourGiB)
{
    HOLD_FIXTURE fx;
    std::unique_ptr<PGM_CHAIN_ELEMENT> e(fx.add(true));
    std::uint64_t address = 0x2000000 - 42, bytes = 0;
    ASSERT_TRUE(PGMIO_F2P::manipulate_jm5es2(e.get(), address, true, bytes, false));
    EXPECT_EQ(address, 0x2000000u);
    EXPECT_EQ(e->get_bv_list()->size(), 10u);

    std::unique_ptr<PGM_CHAIN_ELEMENT> last(fx.add(true));
    address = 0xFFFFFFC0u;
    EXPECT_FALSE(PGMIO_F2P::manipulate_jm5es2(last.get(), address, true, bytes, false));
    EXPECT_EQ(last->get_bv_list()->size(), 10u);
}

TEST(PgmioF2pHoldTime, SetupNeedsOneHoldTimeDevicePerPage)
{
    msg_test_start_capture();
    TEST_FOLDER folder("hold_");
    test_write_file(folder.file("test.ini"), std::string("\n"));
    cfg_test_set_ini_file(folder.file("test.ini").c_str());
    HOLD_FIXTURE fx;
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(7));
    PGMIO_CCF ccf(FIO_PATH(folder.file("out.pof")), "NONE", &options, 1, 1);
    ASSERT_TRUE(ccf.add_chain_element(fx.add(false), 0xFFFFFFFFu, 0, 0));
    EXPECT_TRUE(PGMIO_F2P::check_jm5es2_setup(ccf, 0, false, false));  // no device with the issue
    ASSERT_TRUE(ccf.add_chain_element(fx.add(true), 0xFFFFFFFFu, 0, 0));
    EXPECT_FALSE(PGMIO_F2P::check_jm5es2_setup(ccf, 0, false, false));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    options.set_mode(PGMIO_CONFIG_SCHEME(1));
    EXPECT_TRUE(PGMIO_F2P::check_jm5es2_setup(ccf, 0, false, false));  // not active serial
    cfg_test_set_ini_file(nullptr);
}

}  // namespace
