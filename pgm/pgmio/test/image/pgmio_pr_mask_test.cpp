// Partial-reconfiguration, region, ASD and core masks: ownership and collections.
#include "pgmio_pr_mask.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

// Checks who owns the byte buffers behind the masks and what the collections do with the masks
// they hold. Masks and collections take over raw pointers made with new, and the tests never
// delete what they hand in. That is why copying is ruled out here at compile time: two copies
// would free the same buffer. The only buffer to leave its mask is the one that is extracted, and
// the caller must free it.
static_assert(!std::is_copy_constructible_v<PGMIO_PR_MASK> && !std::is_copy_assignable_v<PGMIO_PR_MASK>);
static_assert(!std::is_copy_constructible_v<PGMIO_REGION_MASK> && !std::is_copy_constructible_v<PGMIO_ASD_DATA>);
static_assert(!std::is_copy_constructible_v<PGMIO_PRESERVATION_DATA> && !std::is_copy_constructible_v<PGMIO_PR_DATA>);

namespace
{
typedef std::vector<unsigned char> BYTES;
}

TEST(PgmioPrMask, BuffersByConstructorAndOwnership)
{
    // A mask built from a name alone has no buffers. The mask and freeze-high getters treat that
    // as an internal error, while the ERAM getter answers null, so only the latter can be used to
    // ask whether a buffer exists.
    const PGMIO_PR_MASK named("region1");
    EXPECT_FATAL_INTERNAL_ERROR(named.get_mask_buffer_ptr(), "m_array != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(named.get_freeze_high_buffer_ptr(), "m_freeze_high_bits != NULL", "PGMIO");
    EXPECT_EQ(named.get_eram_mask_buffer_ptr(), nullptr);

    // The first size, 100, applies to five buffers and the second, 8, to the initialized block
    // RAM. All start as zeros. The ERAM and LUTRAM buffers are not created and stay null.
    PGMIO_PR_MASK sized("region2", 100, 8);
    for (const BYTES* buffer :
         {sized.get_mask_buffer_ptr(), sized.get_freeze_high_buffer_ptr(), sized.get_freeze_ram_high_buffer_ptr(),
          sized.get_ram_powerdown_high_buffer_ptr(), sized.get_bidir_high_buffer_ptr()})
        EXPECT_EQ(*buffer, BYTES(100, 0));
    EXPECT_EQ(*sized.get_initialized_block_ram_ptr(), BYTES(8, 0));
    EXPECT_EQ(sized.get_eram_mask_buffer_ptr(), nullptr);
    EXPECT_EQ(sized.get_lutram_high_buffer_ptr(), nullptr);
    EXPECT_EQ(sized.get_lutram_prev_high_buffer_ptr(), nullptr);

    // Setters free what they replace (the sanitizer builds see a double free or a leak).
    sized.set_mask_buffer(new BYTES{1, 2});
    // Setting the buffer the mask already holds must not free it first, or the mask would keep a
    // dangling pointer.
    sized.set_mask_buffer(sized.get_mask_buffer_ptr());
    sized.set_lutram_high_buffer(new BYTES{3});
    sized.set_bidir_high_buffer(nullptr);
    EXPECT_EQ(*sized.get_mask_buffer_ptr(), (BYTES{1, 2}));
    EXPECT_EQ(sized.get_bidir_high_buffer_ptr(), nullptr);

    BYTES* change = new BYTES{7};
    // Argument order matters: the buffer holding 3 is the RAM powerdown one and the buffer holding
    // 4 the freeze RAM one. All have the same type, so the compiler would not notice a swap.
    const PGMIO_PR_MASK taken("region3", change, new BYTES{1}, new BYTES{2}, new BYTES{3}, new BYTES{4}, nullptr);
    EXPECT_EQ(taken.get_mask_buffer_ptr(), change);
    EXPECT_EQ(*taken.get_ram_powerdown_high_buffer_ptr(), BYTES{3});
    EXPECT_EQ(*taken.get_freeze_ram_high_buffer_ptr(), BYTES{4});
    EXPECT_EQ(taken.get_bidir_high_buffer_ptr(), nullptr);
}

TEST(PgmioRegionMask, CffBufferExtractedOnce)
{
    std::unique_ptr<BYTES> extracted;
    {
        PGMIO_REGION_MASK mask("r", BYTES{1, 2}, BYTES{3});
        // Extraction passes ownership to the caller and leaves null in the mask, so a second call
        // has nothing to give and the mask's destructor does not free the buffer.
        extracted.reset(mask.extract_cff_buffer_ptr());
        EXPECT_EQ(mask.extract_cff_buffer_ptr(), nullptr);
        EXPECT_EQ(mask.get_cff_buffer_ptr(), nullptr);
        EXPECT_EQ(*mask.get_mask_ptr(), (BYTES{1, 2}));
    }
    ASSERT_NE(extracted, nullptr);
    EXPECT_EQ(*extracted, BYTES{3});  // still valid after the mask is gone

    const PGMIO_REGION_MASK sized("s", 4, 2);
    EXPECT_EQ(*sized.get_mask_ptr(), BYTES(4, 0));
    EXPECT_EQ(*sized.get_cff_buffer_ptr(), BYTES(2, 0));
    const PGMIO_REGION_MASK no_cff("t", new BYTES{9}, nullptr);
    EXPECT_EQ(no_cff.get_cff_buffer_ptr(), nullptr);
}

TEST(PgmioMaskCollections, ClearAndRefill)
{
    // Building from bytes creates a single mask with region id 1 and an empty name.
    PGMIO_ASD_DATA asd(BYTES{5, 6});
    ASSERT_EQ(asd.size(), 1u);
    EXPECT_EQ(asd[0]->get_region_id(), 1);
    EXPECT_EQ(asd[0]->get_name(), "");
    EXPECT_EQ(*asd[0]->get_mask_ptr(), (BYTES{5, 6}));
    asd.clear();
    EXPECT_TRUE(asd.empty());
    asd.push_back(new PGMIO_ASD_MASK(3, 7));
    EXPECT_EQ(asd[0]->get_region_id(), 7);

    PGMIO_PRESERVATION_DATA preservation;
    preservation.push_back(new PGMIO_REGION_MASK("a", 1, 1));
    preservation.push_back(new PGMIO_REGION_MASK("b", 1, 1));
    // Clearing empties the collection but leaves it usable, so index 0 is then the next mask
    // pushed.
    preservation.clear();
    EXPECT_TRUE(preservation.empty());
    preservation.push_back(new PGMIO_REGION_MASK("c", 1, 1));
    EXPECT_EQ(preservation[0]->get_name(), "c");

    PGMIO_PR_DATA pr;
    EXPECT_FATAL_INTERNAL_ERROR(pr.get_region_masks(), "mask_set != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(pr.get_static_buffer_ptr(), "static_mask != NULL", "PGMIO");
    pr.set_static_mask(new PGMIO_PR_MASK("static"));
    // The static mask now exists, so the first check passes, and the failure comes from the mask's
    // own getter, since it has a name but no buffer.
    EXPECT_FATAL_INTERNAL_ERROR(pr.get_static_buffer_ptr(), "m_array != NULL", "PGMIO");
    pr.set_static_mask(new PGMIO_PR_MASK("static", 4, 0));
    EXPECT_EQ(*pr.get_static_buffer_ptr(), BYTES(4, 0));
    pr.set_region_masks(new std::vector<PGMIO_PR_MASK*>{new PGMIO_PR_MASK("r1"), new PGMIO_PR_MASK("r2")});
    EXPECT_EQ(pr.get_region_masks().size(), 2u);
    pr.set_second_mask(new PGMIO_PR_MASK("second"));
    pr.set_revision_data(new PGMIO_PR_REVISION_DATA{"base", "pr"});
    EXPECT_FALSE(pr.get_pr_regions_vertical_overlap());
}
