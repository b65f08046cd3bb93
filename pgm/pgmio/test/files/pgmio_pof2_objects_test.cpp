// The packet container's objects as the API sees them: the factory, bit-section
// descriptions, data, mask, metadata and sensitivity objects, and their contracts.
#include "pgmio_pof2_internal.h"

#include "msg_test.h"
#include "pgmio_bitfield.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The singleton is looked up on each call, not cached, because a test may delete it; a stored
// reference would then dangle.
PGMIO_IPOF2_FACTORY& factory()
{
    return *pgmio_pof2_get_factory();
}

// Returns a new[] array that carries no length, so callers state the bit count separately. The
// data test hands the raw pointer to set_section and never frees it, while the mask and
// sensitivity tests keep theirs in a unique_ptr<unsigned char[]>, which frees with delete[].
unsigned char* bytes(std::initializer_list<unsigned char> values)
{
    auto* out = new unsigned char[values.size()];
    std::copy(values.begin(), values.end(), out);
    return out;
}
}  // namespace

TEST(PgmioPof2Factory, SingletonIsRemadeAfterDeletionAndIoOwnsItsParser)
{
    PGMIO_IPOF2_FACTORY* first = pgmio_pof2_get_factory();
    EXPECT_EQ(pgmio_pof2_get_factory(), first);
    delete first;
    PGMIO_IPOF2_FACTORY* second = pgmio_pof2_get_factory();
    // The new pointer is not compared with the old one, since the allocator may reuse the same
    // address. Only a non-null, stable result can be checked.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pgmio_pof2_get_factory(), second);

    std::unique_ptr<PGMIO_IPOF2_IO> a(second->create_io());
    std::unique_ptr<PGMIO_IPOF2_IO> b(second->create_io());
    // Parsers are told apart by address: two IO objects must not share one, and repeated calls on
    // one IO must return the same one.
    EXPECT_NE(&a->get_parser(), &b->get_parser());
    EXPECT_EQ(&a->get_parser(), &a->get_parser());

    std::unique_ptr<PGMIO_IPOF2_BITSDEF> def(second->create_bitsdef());
    // MAX_SECTION marks a description that has not been given a section yet.
    EXPECT_EQ(def->get_section(), PGMIO_IPOF2_BITSDESC::MAX_SECTION);
    EXPECT_FALSE(def->has_2D());
    EXPECT_EQ(def->get_n_bits(), 0u);
    EXPECT_EQ(def->get_n_bytes(), 0u);
}

TEST(PgmioPof2Bitsdef, DimensionsSetAndClearTheirForm)
{
    std::unique_ptr<PGMIO_IPOF2_BITSDEF> def(factory().create_bitsdef());
    def->set_2D(PGMIO_IPOF2_BITSDESC::CRAM, 12, 5);
    EXPECT_TRUE(def->has_2D());
    // 12 data bits by 5 gives 60 bits, and the byte count rounds up: 60 / 8 becomes 8, not 7. The
    // first dimension is the one get_num_data_bits returns.
    EXPECT_EQ(def->get_n_bits(), 60u);
    EXPECT_EQ(def->get_n_bytes(), 8u);
    EXPECT_EQ(def->get_num_data_bits(), 12u);
    EXPECT_EQ(def->get_section_name(), "CRAM");
    // Spare rows and the order leave the size alone.
    def->set_spare_rows(PGMIO_IPOF2_BITSDESC::CRAM, {{2, 1}});
    EXPECT_TRUE(def->has_2D());
    EXPECT_EQ(def->get_spare_rows().at(2), 1u);

    // Segment sizes replace the 2D form, and the total is their sum, 3 + 5 + 8 = 16. The row and
    // column getters are then no longer valid, so asking for one is fatal instead of returning a
    // stale 5.
    def->set_segment_sizes(PGMIO_IPOF2_BITSDESC::CFF, {3, 5, 8});
    EXPECT_FALSE(def->has_2D());
    EXPECT_EQ(def->get_n_bits(), 16u);
    EXPECT_FATAL_INTERNAL_ERROR(def->get_num_add_bits(), "has_2D()", "PGMIO");
    def->set_segment_order(PGMIO_IPOF2_BITSDESC::CFF, {2, 0, 1});
    EXPECT_EQ(def->get_n_bits(), 16u);
    // A size past 32 bits is a caller's fault.
    EXPECT_FATAL_INTERNAL_ERROR(def->set_2D(2, 0x10000, 0x10000), "n_bits <= 0xFFFFFFFFull", "PGMIO");
    // The sum is 0x100000000, one past the limit. Added in 32 bits it would wrap to 0 and pass the
    // check, so the total has to be formed in a wider type; the 0x10000 by 0x10000 product wraps
    // the same way.
    EXPECT_FATAL_INTERNAL_ERROR(def->set_segment_sizes(3, {0xFFFFFFFFu, 1}), "n_bits <= 0xFFFFFFFFull", "PGMIO");
}

TEST(PgmioPof2Data, SectionContracts)
{
    std::unique_ptr<PGMIO_IPOF2_IO> io(factory().create_io());
    std::unique_ptr<PGMIO_IPOF2_DATA> data(io->create_data());
    auto* options = bytes({1, 2, 3, 4, 5, 6, 7, 8});
    data->set_section(PGMIO_IPOF2_BITSDESC::OPTIONS, 64, 0x0800, options);
    auto* cram = bytes({0xAA, 0x03});
    data->set_section(PGMIO_IPOF2_BITSDESC::CRAM, 10, 0x0800, cram);
    // Both sections were given 0x0800, but the option section reads back no flags while CRAM keeps
    // them.
    EXPECT_EQ(data->get_bitsref(PGMIO_IPOF2_BITSDESC::OPTIONS).get_flags(), 0u);
    EXPECT_EQ(data->get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM).get_flags(), 0x0800u);
    EXPECT_EQ(data->get_sections(), (PGMIO_POF2_SECTIONS{0, 2}));

    // A section can be filled once: the check looks for a data pointer already held, so even the
    // same buffer is refused.
    EXPECT_FATAL_INTERNAL_ERROR(data->set_section(PGMIO_IPOF2_BITSDESC::CRAM, 10, 0, cram),
                                "bitsref.get_data() == NULL", "PGMIO");
    // Reading a section that was never set is fatal here, whereas a mask object answers with an
    // empty reference.
    EXPECT_FATAL_INTERNAL_ERROR(data->get_bitsref(PGMIO_IPOF2_BITSDESC::CFF),
                                "r.get_section() != PGMIO_IPOF2_BITSREF::MAX_SECTION", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(
        data->set_section_2D(PGMIO_IPOF2_BITSDESC::CFF, 0, 16, 0, nullptr),
        "((num_data_bits != 0) && (num_add_bits != 0)) || ((num_data_bits == 0) && (num_add_bits == 0))", "PGMIO");
    // Zero by zero is allowed and still registers the section, so the read below succeeds with 0
    // bits where it was fatal before.
    data->set_section_2D(PGMIO_IPOF2_BITSDESC::CFF, 0, 0, 0, nullptr);
    EXPECT_EQ(data->get_bitsref(PGMIO_IPOF2_BITSDESC::CFF).get_n_bits(), 0u);

    // The image takes the sections' bytes; the buffers then point into it.
    data->set_section(PGMIO_IPOF2_BITSDESC::SHADOW_OPTIONS, 64, 0, bytes({9, 9, 9, 9, 9, 9, 9, 9}));
    data->set_section(PGMIO_IPOF2_BITSDESC::ERAM, 4, 0, bytes({0x0F}));
    data->set_section(PGMIO_IPOF2_BITSDESC::MCU, 0, 0, nullptr);
    // By now all six sections are set, CFF and MCU with no bits and null data.
    data->create_bitfield(true);
    const PGMIO_BITFIELD* image = static_cast<PGMIO_POF2_DATA&>(*data).get_bitfield();
    ASSERT_NE(image, nullptr);
    // The image's bit size is CRAM's 10 bits; the 64-bit option sections and the 4 ERAM bits are
    // not counted in it.
    EXPECT_EQ(image->get_bit_size(), 10u);
    // Building the image redirects the reference, so fetch data pointers again afterwards and do
    // not keep using the buffers passed in.
    EXPECT_EQ(data->get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM).get_data(), image->get_base_address());
    EXPECT_EQ(image->get_base_address()[0], 0xAA);
    EXPECT_EQ(image->get_option_reg_base_address()[7], 8);
    EXPECT_EQ(image->get_option_reg_shadow_base_address()[0], 9);
    EXPECT_EQ(data->get_bitsref(PGMIO_IPOF2_BITSDESC::ERAM).get_data()[0], 0x0F);
    EXPECT_FATAL_INTERNAL_ERROR(data->create_bitfield(true), "m_bitfield == nullptr", "PGMIO");
}

TEST(PgmioPof2Mask, UnsetSectionsReadEmptyAndOwnedCopiesSurviveTheGiver)
{
    std::unique_ptr<PGMIO_IPOF2_IO> io(factory().create_io());
    std::unique_ptr<PGMIO_IPOF2_MASK> mask(io->create_mask_data());
    const PGMIO_IPOF2_BITSREF& unset = mask->get_bitsref(PGMIO_IPOF2_BITSDESC::PR_LUTRAM_HIGH);
    EXPECT_EQ(unset.get_n_bits(), 0u);
    EXPECT_EQ(unset.get_data(), nullptr);
    EXPECT_TRUE(mask->get_sections().empty());

    std::unique_ptr<unsigned char[]> given(bytes({0x12, 0x34}));
    mask->set_section(PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH, 16, 0x0801, given.get());
    EXPECT_EQ(mask->get_bitsref(PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH).get_flags(), 0x0801u);
    // From here the mask holds its own copy. That matters at scope end too: `given` is declared
    // after `mask`, so it is freed first.
    mask->create_bitfield(false);
    given[0] = 0;  // the giver's buffer is no longer the mask's
    EXPECT_EQ(mask->get_bitsref(PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH).get_data()[0], 0x12);
    EXPECT_EQ(mask->get_sections(), (PGMIO_POF2_SECTIONS{7}));
    EXPECT_FATAL_INTERNAL_ERROR(mask->set_section(PGMIO_IPOF2_BITSDESC::MAX_MASK_SECTION, 1, 0, nullptr),
                                "section < MAX_MASK_SECTION", "PGMIO");
}

TEST(PgmioPof2Metadata, DebugDataAndCommentStringsAreCopies)
{
    std::unique_ptr<PGMIO_IPOF2_IO> io(factory().create_io());
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io->create_metadata());
    EXPECT_EQ(metadata->get_pofid(), 0xFFFFFFFFu);
    EXPECT_EQ(metadata->get_debug_data().first, nullptr);
    {
        // The explicit length, 3 + 1 + 5 = 9, keeps the text after the embedded NUL; a plain
        // literal would stop at "sld".
        const std::string sld("sld\0bytes", 9);
        metadata->set_debug_data({&sld, nullptr});
        const std::string strings[2] = {"top", "core"};
        metadata->set_comment_strings(strings);
    }
    ASSERT_NE(metadata->get_debug_data().first, nullptr);
    EXPECT_EQ(*metadata->get_debug_data().first, std::string("sld\0bytes", 9));
    EXPECT_EQ(metadata->get_debug_data().second, nullptr);
    EXPECT_EQ(metadata->get_comment_strings(), std::make_pair(std::string("top"), std::string("core")));
    // Its own data given back stays as it is.
    metadata->set_debug_data(metadata->get_debug_data());
    metadata->set_comment_strings(&metadata->get_comment_strings().first);
    // The setters were handed pointers into the metadata's own storage; clearing the old value
    // before copying would lose the text.
    EXPECT_EQ(*metadata->get_debug_data().first, std::string("sld\0bytes", 9));
    EXPECT_EQ(metadata->get_comment_strings().second, "core");
}

TEST(PgmioPof2Sensitivity, MasksUpToTheCountOfTheCramSectionOnly)
{
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY> sensitivity(factory().create_sensitivity());
    // The argument fixes the capacity: two masks fit and the third add_mask below is fatal.
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY_DATA> data(sensitivity->create_sensitivity_data(2));
    std::unique_ptr<unsigned char[]> a(bytes({1, 2})), b(bytes({3}));
    EXPECT_EQ(data->add_mask(PGMIO_IPOF2_BITSDESC::CRAM, 4, 4, 0x11, a.get()), 0x11u);
    EXPECT_EQ(data->add_mask(PGMIO_IPOF2_BITSDESC::CRAM, 2, 4, 0x22, b.get()), 0x22u);
    EXPECT_EQ(data->get_num_masks(), 2u);
    EXPECT_EQ(data->get_mask_value(1), 0x22u);
    EXPECT_EQ(data->get_mask(0, PGMIO_IPOF2_BITSDESC::CRAM).get_num_add_bits(), 4u);
    // The same pointer comes back, so masks are borrowed, not copied. The buffers stay owned by
    // `a` and `b` and must outlive any read through `data`.
    EXPECT_EQ(data->get_mask(1, PGMIO_IPOF2_BITSDESC::CRAM).get_data(), b.get());
    EXPECT_EQ(data->get_sections(), (PGMIO_POF2_SECTIONS{2}));

    EXPECT_FATAL_INTERNAL_ERROR(data->add_mask(PGMIO_IPOF2_BITSDESC::CRAM, 1, 1, 0, a.get()),
                                "m_num_masks < m_cram_masks.size()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(data->get_mask_value(2), "mask < m_num_masks", "PGMIO");
    // Mask index 0 is valid here, so it is the section alone that gets refused.
    EXPECT_FATAL_INTERNAL_ERROR(data->get_mask(0, PGMIO_IPOF2_BITSDESC::ERAM), "Unsupported sensitivity section ERAM",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(data->add_section(PGMIO_IPOF2_BITSDESC::CFF), "Unsupported sensitivity section CFF",
                                "PGMIO");
}

TEST(PgmioPof2Default, EveryOperationIsRejectedByName)
{
    PGMIO_POF2_DEFAULT listener;
    EXPECT_FATAL_INTERNAL_ERROR(listener.header("SOF", 0, 1), "ERROR IN READING header", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(listener.pr_bidir_High_data("", 0, 0, nullptr), "ERROR IN READING pr_bidir_High_data",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(listener.sensitivity_map(), "ERROR IN READING sensitivity_map", "PGMIO");
    // For an unknown tag the message also carries the tag number, 39.
    EXPECT_FATAL_INTERNAL_ERROR(listener.unknown_tag(39, 4), "ERROR IN READING unknown_tag 39", "PGMIO");
}
