#include "npcf_common.h"

#include "newholme_test.h"
#include "npcf.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(NorburneNpcfCommon, FreezesTheBitsOfBlocksUsedAsRam)
{
    newholme_test_clear_families();
    NPCF_DEVICE_INFO info("dev_pcf", 32);
    // Block A: mode bit 0, bits 8..19; block B: mode bit 1, bits 24..27; block C runs past
    // the image; a malformed record is ignored.
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_LUTRAM_INFO, NPCF_BLOCK_CRAM,
                                    {{0, 8, 12}, {1, 24, 4}, {2, 30, 100}, {0, 0}}));
    newholme_test_register_family(info);

    const unsigned char cram[4] = {0x05, 0x00, 0x00, 0x00};  // bits 0 and 2 set: A and C are RAM
    std::unique_ptr<unsigned char[]> mask(NPCF_COMMON::get_mlab_ram_freeze_mask("DEV_PCF", cram, 32));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[0], 0x00);
    EXPECT_EQ(mask[1], 0xFF);
    EXPECT_EQ(mask[2], 0x0F);
    EXPECT_EQ(mask[3], 0xC0);

    // No data for the device, or no image: a zero mask of the image's size.
    mask.reset(NPCF_COMMON::get_mlab_ram_freeze_mask("other", cram, 20));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[0] | mask[1] | mask[2], 0);
    mask.reset(NPCF_COMMON::get_mlab_ram_freeze_mask("dev_pcf", nullptr, 16));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask[0] | mask[1], 0);
}

}  // namespace
