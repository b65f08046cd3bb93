#include "elmsallow_test.h"
#include "fidq_assistant.h"
#include "gen.h"

#include "test_folder.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Two bitstream frames, image frames swapped, EDCRC frame 0 from image 1; 16-bit EDCRC frames.
ELMSALLOW_TEST_FID sample()
{
    ELMSALLOW_TEST_FID t;
    t.fid = {0, 3, 48, 2, 40, 2, 16};
    t.bs_to_img = {1, 0xFFFFFFFFu};
    t.img_to_edcrc = {1, 0, 0xFFFFFFFFu};
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        t.edcrc_to_bs.push_back(i == 3 ? 0xFFFFFFFFu : 15 - i);
        t.edcrc_to_img.push_back(i + 100);
    }
    t.flags.assign(32, 0);
    t.flags[2] = 1;        // frame 0 bit 2 flippable
    t.flags[16 + 5] = 3;   // frame 1 bit 5 flippable and sensitive
    return t;
}
}  // namespace

TEST(ElmsallowFidq, LoadsAndTranslatesTheUpperCaseFile)
{
    TEST_FOLDER folder("elmsallow_");
    gen_set_device_db_fullpath(folder.path());
    ASSERT_TRUE(elmsallow_test_write_fid("ABC", sample()));
    FIDQ_ASSISTANT a("abc", nullptr, 0, false, 0);
    ASSERT_NE(a.get_fid(), nullptr);
    EXPECT_EQ(a.get_fid()->edcrc_frame_size, 2u);
    EXPECT_TRUE(a.valid_bs_to_img_frame(0));
    EXPECT_FALSE(a.valid_bs_to_img_frame(1));
    EXPECT_FALSE(a.valid_bs_to_img_frame(7));
    EXPECT_EQ(a.convert_img_to_edcrc_frame(a.convert_bs_to_img_frame(0), false), 0u);
    EXPECT_FALSE(a.valid_img_to_edcrc_frame(2));
    EXPECT_EQ(a.convert_edcrc_to_bs_bit(0, true), 15u);
    EXPECT_EQ(a.convert_edcrc_to_bs_bit(3, true), 0xFFFFFFFFu);
    EXPECT_EQ(a.convert_edcrc_to_img_bit(4, true), 104u);
    EXPECT_TRUE(a.is_cram_bit(0, 2, false));
    EXPECT_FALSE(a.is_cram_bit(0, 2, true));
    EXPECT_TRUE(a.is_cram_bit(1, 5, true));
    EXPECT_FALSE(a.is_cram_bit(2, 5, false));

    // A name that would leave the folder is never looked up.
    EXPECT_EQ(FIDQ_ASSISTANT::fid_path("../abc"), "");
    EXPECT_EQ(FIDQ_ASSISTANT("../fid/abc", nullptr, 0, false, 0).get_fid(), nullptr);
}

// A run as the superuser writes no file where another user controls the way to the device
// folder: through a user's link into a folder only the superuser writes, or in a user's folder,
// nothing is made.
TEST(ElmsallowFidq, TheSuperuserWritesNoFileWhereAnotherUserControlsTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no folder of another user to be refused";
    TEST_SUPERUSER_PLACES places("elmsallow_root_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    const std::string &user = places.user, &system = places.system, &link = places.link;
    const struct
    {
        const char* what;
        std::string device_db;
        std::string never_made;
    } rows[] = {
        {"through a user's link", link, system + "/programmer"},
        {"in a user's folder", user, user + "/programmer"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        gen_set_device_db_fullpath(row.device_db);
        EXPECT_FALSE(elmsallow_test_write_fid("ABC", sample()));
        struct stat st;
        EXPECT_NE(::lstat(row.never_made.c_str(), &st), 0);
    }
}

TEST(ElmsallowFidq, DamagedFilesLoadNothing)
{
    const std::string good = elmsallow_test_fid_bytes(sample());
    FIDQ_ASSISTANT probe("none", nullptr, 0, false, 0);
    ASSERT_TRUE(probe.load_bytes(reinterpret_cast<const unsigned char*>(good.data()), good.size()));
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        FIDQ_ASSISTANT a("none", nullptr, 0, false, 0);
        EXPECT_FALSE(a.load_bytes(reinterpret_cast<const unsigned char*>(good.data()), n));
        EXPECT_EQ(a.get_fid(), nullptr);
    }
    ELMSALLOW_TEST_FID bad = sample();
    bad.img_to_edcrc[0] = 2;  // beyond the EDCRC frames
    const std::string b = elmsallow_test_fid_bytes(bad);
    FIDQ_ASSISTANT a("none", nullptr, 0, false, 0);
    EXPECT_FALSE(a.load_bytes(reinterpret_cast<const unsigned char*>(b.data()), b.size()));
    std::string huge = good;
    huge[24] = '\xFF';  // edcrc_bit_size far beyond the file
    EXPECT_FALSE(a.load_bytes(reinterpret_cast<const unsigned char*>(huge.data()), huge.size()));
}

TEST(ElmsallowFidq, SensitivityMapAcceptedOnlyForItsId)
{
    TEST_FOLDER folder("elmsallow_smh_");
    FIDQ_ASSISTANT a("none", nullptr, 0, false, 0);
    const struct
    {
        std::string text;
        int code;
    } rows[] = {
        {elmsallow_test_smh_text(0x12345678u), FIDQ_SMH_OK},
        {elmsallow_test_smh_text(0x12345679u), FIDQ_SMH_OTHER_ID},
        {":0300000041534425\n:00000001FF\n", FIDQ_SMH_NO_ID},
        {":0300000041424337\n:00000001FF\n", FIDQ_SMH_NO_IMAGE},
        {":0300000041534426\n", FIDQ_SMH_UNREADABLE},  // bad checksum
        {"garbage", FIDQ_SMH_UNREADABLE},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.text);
        ASSERT_TRUE(test_write_file(folder.file("u.smh"), r.text));
        EXPECT_EQ(a.set_smh(folder.file("u.smh"), 0x12345678u), r.code);
        EXPECT_EQ(a.is_valid_smh(), r.code == FIDQ_SMH_OK);
    }
    // A missing map, or a FIFO nobody writes (refused at once), is unreadable.
    const std::string fifo = folder.file("fifo.smh");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unreadable : {folder.file("missing.smh"), fifo})
    {
        SCOPED_TRACE(unreadable);
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_EQ(a.set_smh(unreadable, 0), FIDQ_SMH_UNREADABLE);
        ::alarm(0);
    }
}
