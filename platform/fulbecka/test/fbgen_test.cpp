// The frame generator against plain references: option-bit placement and its CRC, frames cut
// from the images, settings, talkback and the scripted failures.
#include "fbgen.h"
#include "fulbecka_test.h"
#include "newholme_test.h"

#include "asherbyl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Checks the frame generator through its public interface, comparing its bytes with positions and
// CRCs worked out again in the tests. A typical test resets the script, registers a small family,
// creates and initialises a generator, writes fields or images, and reads the blocks back. Other
// tests script failures, look at the call log, or use a scripted layout that needs no family. The
// script, log and generator numbers are shared between tests, so each test resets them before it
// creates generators.
bool bit_of(const std::vector<unsigned char>& data, std::uint64_t k)
{
    return ((data[k / 8] >> (k % 8)) & 1u) != 0;
}

// Reads n bits, lowest first, from any bit position; n must not exceed 32.
std::uint32_t value_of(const std::vector<unsigned char>& data, std::uint64_t first, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t(bit_of(data, first + i)) << i;
    return v;
}

std::vector<unsigned char> block_bytes(FBGEN_IBLOCK* block)
{
    // The size is asked for at the time of the call, because it changes once the block has frames.
    std::vector<unsigned char> out(block->get_data_bytes());
    block->copy_data(out.data());
    return out;
}

// A family with an option block of L words (a 3-bit CHECK_ID at index 5, a 1-bit
// DISABLE_COL_BITS_UPDATED at 0), EMODE1, CRAM of 4 frames, ERAM of 2, IOCSR of 2 and a pad.
void register_family(const std::string& name, unsigned width, unsigned length)
{
    NPCF_DEVICE_INFO family(name, width);
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_PAD1, 2));
    NPCF_BLOCK options(NPCF_BLOCK_OPTION_BITS, length);
    // Listed before the option group, yet its bits come after the CRC, because the option group
    // does not count towards the offsets.
    NPCF_DYN_DATA other(NPCF_DYN_DATA_TYPE(3), 8, false);
    // As long as the whole line/word area, so every bit of the group has a place.
    NPCF_DYN_DATA bits(NPCF_DYN_DATA_TYPE(10), width * length, true);
    bits.add_ob_data(NPCF_OB_DATA(NPCF_OB_DATA_TYPE(53), 3, 5));
    bits.add_ob_data(NPCF_OB_DATA(NPCF_OB_DATA_TYPE(70), 1, 0));
    options.add_dyn_data(other);
    options.add_dyn_data(bits);
    family.add_block(options);
    NPCF_BLOCK emode(NPCF_BLOCK_EMODE1, 2);
    emode.add_dyn_data(NPCF_DYN_DATA(NPCF_DYN_DATA_TYPE(4), 4, false));
    emode.add_dyn_data(NPCF_DYN_DATA(NPCF_DYN_DATA_TYPE(5), 6, false));
    family.add_block(emode);
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_IOCSR, 1));
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_CRAM, 1));
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_ERAM, 1));
    // These counts decide how many frames generate() cuts from the images.
    family.set_const(NPCF_PARAMETER_CRAM_FRAME_COUNT, 4);
    family.set_const(NPCF_PARAMETER_ERAM_COL_COUNT, 2);
    family.set_const(NPCF_PARAMETER_IOCSR_CFF, 2);
    newholme_test_register_family(family);
}

// Creates a generator and takes it through the calls needed before blocks can be used. Settings
// changed later still count, since generate() reads them when it runs.
struct GEN
{
    std::unique_ptr<FBGEN_IGEN> gen;
    explicit GEN(const std::string& family, bool bit_access = false)
    {
        FBGEN_IGEN_FACTORY* factory = fbgen_get_factory();
        // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor.
        EXPECT_NE(factory, nullptr);
        gen.reset(factory->create_generator());
        gen->set_family_pcf(family);
        gen->set_pcf("dev");
        EXPECT_EQ(gen->initialize(true, bit_access, true, nullptr), 0);
    }
};

TEST(FulbeckaOptionBits, FieldsFollowTheLineWordLayoutAndUpdateWritesTheCrc)
{
    struct ROW
    {
        // With length 4 the field's bits 5, 6 and 7 share one bit position in three words. With
        // length 3 they cross over: bit 5 lands on 1 + 32 * 2 = 65, bit 6 on 2 and bit 7 on 2 + 32
        // = 34.
        unsigned width, length;
    } rows[] = {{8, 4}, {32, 4}, {32, 3}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.length));
        fulbecka_test_reset();
        register_family("fam", row.width, row.length);
        // Registered as "fam" but asked for as "FAM", so this also needs the lookup to accept the
        // other case.
        GEN g("FAM");
        FBGEN_IBLOCK* block = g.gen->get_block("OPTION_BITS");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->get_ob_field_bits("CHECK_ID", "OPTION_BITS"), 3u);
        EXPECT_EQ(block->get_ob_field_bits("CHECK_ID", "DUMMY3"), 0u);  // another group
        const unsigned char value = 0x5;                                  // bits 0 and 2
        ASSERT_EQ(block->write_ob_field("CHECK_ID", "OPTION_BITS", &value, 3), 0);
        // The CRC has to be written after the field, because it covers the field's bits.
        block->update();
        const std::vector<unsigned char> data = block_bytes(block);
        // Place of the CRC: 32 for 8 x 4, 144 for 32 x 4 and 112 for 32 x 3.
        const std::uint64_t b = std::uint64_t(row.width) * row.length + (row.width == 8 ? 0 : 16);
        ASSERT_EQ(data.size() * 8, b + 16 + 8);  // the 8-bit group DUMMY3 follows the CRC
        for (unsigned n = 0; n < 3; ++n)
        {
            const unsigned c = 5 + n;
            // The layout formula is written out again here, so the test does not lean on the
            // generator's own code.
            EXPECT_EQ(bit_of(data, c / row.length + row.width * (c % row.length)), ((value >> n) & 1u) != 0) << n;
        }
        // The CRC runs from bit 0 to its own place, including the 16 bits between area and CRC in
        // the wide blocks.
        EXPECT_EQ(value_of(data, b, 16), ASHERBYL::calculate_crc16(data.data(), 0, b, 0xFFFF, 0xA001));
    }
    // L = 4, W = 8: the three bits land at block bits 9, 17 and 25.
    fulbecka_test_reset();
    register_family("fam", 8, 4);
    GEN g("FAM");
    const unsigned char ones = 7;
    ASSERT_EQ(g.gen->get_block("OPTION_BITS")->write_ob_field("CHECK_ID", "OPTION_BITS", &ones, 3), 0);
    const std::vector<unsigned char> data = block_bytes(g.gen->get_block("OPTION_BITS"));
    // Checks the whole area, so a stray bit would show as well as a missing one. No update() is
    // needed, since the CRC lies beyond bit 31.
    for (std::uint64_t k = 0; k < 32; ++k)
        EXPECT_EQ(bit_of(data, k), k == 9 || k == 17 || k == 25) << k;
}

TEST(FulbeckaOptionBits, RefusedWritesChangeNothing)
{
    fulbecka_test_reset();
    register_family("fam", 8, 4);
    GEN g("FAM");
    FBGEN_IBLOCK* block = g.gen->get_block("OPTION_BITS");
    // Taken before the refused calls, to show that none of them wrote part of its value.
    const std::vector<unsigned char> before = block_bytes(block);
    const unsigned char v = 0xFF;
    EXPECT_NE(block->write_ob_field("POF_LENGTH", "OPTION_BITS", &v, 8), 0);  // absent
    EXPECT_NE(block->write_ob_field("CHECK_ID", "OPTION_BITS", &v, 4), 0);    // wider than the field
    EXPECT_NE(block->write_ob_field("CHECK_ID", "OPTION_BITS", &v, 0), 0);
    EXPECT_NE(block->write_field("NO_SUCH", &v, 0, 8), 0);
    EXPECT_EQ(block_bytes(block), before);
    // A narrower value writes zeros into the rest of the field.
    const unsigned char one = 1;
    // Sets all three bits first, so that the cleared ones below can only come from the narrower
    // write.
    ASSERT_EQ(block->write_ob_field("CHECK_ID", "OPTION_BITS", &v, 3), 0);
    ASSERT_EQ(block->write_ob_field("CHECK_ID", "OPTION_BITS", &one, 1), 0);
    const std::vector<unsigned char> after = block_bytes(block);
    EXPECT_TRUE(bit_of(after, 9));
    EXPECT_FALSE(bit_of(after, 17));
    EXPECT_FALSE(bit_of(after, 25));
}

TEST(FulbeckaGenerate, FramesAreImageColumnsWithCrcsAndFixedBlocksGetTheirPattern)
{
    fulbecka_test_reset();
    register_family("fam", 8, 4);
    GEN g("FAM");
    // CRAM of 10 bits, 4 frames: rows = 3, frame j holds image bits j, j + 4, j + 8.
    const unsigned char cram[2] = {0xA5, 0x02};
    // The ten bits are 1010010101 from bit 0 up, so frame 0 has rows 1, 0, 0 and frame 1 has rows
    // 0, 1, 1.
    ASSERT_EQ(g.gen->get_block("CRAM")->write_image(FBGEN_IMAGE_CRAM, cram, 10), 0);
    const unsigned char cff[1] = {0x0B}, mcu[1] = {0x01};
    // Both images go through the same block; the kind keeps them apart until generate() joins
    // them.
    g.gen->get_block("IOCSR")->write_image(FBGEN_IMAGE_CFF, cff, 4);
    g.gen->get_block("IOCSR")->write_image(FBGEN_IMAGE_MCU, mcu, 1);
    ASSERT_TRUE(g.gen->generate());

    std::vector<unsigned> types;
    for (std::uint32_t i = 0; i < g.gen->get_block_count(); ++i)
        types.push_back(g.gen->get_block_at(i)->get_block_type());
    // Blocks are listed in the order in which the family added them.
    EXPECT_EQ(types, (std::vector<unsigned>{22, 33, 20, 34, 37, 38}));

    FBGEN_IBLOCK* block = g.gen->get_block("CRAM");
    EXPECT_EQ(block->get_data_category(), 1);
    ASSERT_EQ(block->get_frame_count(), 4u);
    std::vector<unsigned char> image(cram, cram + 2);
    std::vector<unsigned char> all;
    for (std::uint32_t j = 0; j < 4; ++j)
    {
        std::vector<unsigned char> frame(block->get_frame_bytes(j));
        // The 19 bits are rounded up to whole bytes.
        ASSERT_EQ(frame.size(), 3u);  // 3 + 16 bits
        block->copy_frame(j, frame.data());
        for (unsigned r = 0; r < 3; ++r)
        {
            // In the last row frames 2 and 3 would need bits 10 and 11, which lie past the image,
            // so 0 is expected there.
            const unsigned k = r * 4 + j;
            EXPECT_EQ(bit_of(frame, r), k < 10 && bit_of(image, k)) << j << "/" << r;
        }
        // The CRC begins at bit 3, straight after the rows and not on a byte boundary.
        EXPECT_EQ(value_of(frame, 3, 16), ASHERBYL::calculate_crc16(frame.data(), 0, 3, 0xFFFF, 0xA001));
        // Gathers complete frames, CRC and padding included, for the check of bitstream_crc below.
        all.insert(all.end(), frame.begin(), frame.end());
    }
    const FBGEN_MGR_TALKBACK* talkback = g.gen->get_mgr_talkback();
    EXPECT_EQ(talkback->pr_write_count, 4u);
    EXPECT_EQ(talkback->cram_non_w4_frame_size, 3u);
    EXPECT_FALSE(talkback->fail_to_write_last_frame);
    EXPECT_EQ(talkback->bitstream_crc,
              ASHERBYL::lsb_calculate_crc32(all.data(), 0, all.size(), 0xFFFFFFFFu, 0xEDB88320u, true, false));

    // IOCSR: CFF then MCU (5 bits), two frames of 3 rows.
    FBGEN_IBLOCK* iocsr = g.gen->get_block("IOCSR");
    EXPECT_EQ(iocsr->get_data_category(), 0);
    ASSERT_EQ(iocsr->get_frame_count(), 2u);
    std::vector<unsigned char> frame(iocsr->get_frame_bytes(1));
    iocsr->copy_frame(1, frame.data());
    EXPECT_EQ(value_of(frame, 0, 3), 0x3u);  // bits 1, 3 of 1101 1 -> 1, 1; bit 5 past the data
    // ERAM without data: two frames of only a CRC; the pad block carries its pattern.
    EXPECT_EQ(g.gen->get_block("ERAM")->get_data_category(), 2);
    const std::vector<unsigned char> pad = block_bytes(g.gen->get_block("PAD1"));
    ASSERT_EQ(pad.size(), 2u);
    // 22 * 0x11 is 374, which leaves 0x76 in a byte.
    EXPECT_EQ(pad[0], static_cast<unsigned char>(22 * 0x11));
    EXPECT_EQ(pad[1], static_cast<unsigned char>(22 * 0x11 + 1));
    EXPECT_EQ(g.gen->get_block("PAD1")->get_data_category(), 3);
}

TEST(FulbeckaGenerate, SettingsSkipCutZeroAndInjectFaults)
{
    fulbecka_test_reset();
    register_family("fam", 8, 4);
    // An uncut generator on the same image; its frames 1 and 2 are what the cut one should give.
    GEN reference("FAM");
    const unsigned char cram[2] = {0xFF, 0x03};
    reference.gen->get_block("CRAM")->write_image(FBGEN_IMAGE_CRAM, cram, 10);
    ASSERT_TRUE(reference.gen->generate());

    FBGEN_IGEN_FACTORY* factory = fbgen_get_factory();
    std::unique_ptr<FBGEN_IGEN> gen(factory->create_generator());
    gen->set_family_pcf("fam");
    // Filled in before initialize(), so the test also shows that initialize() keeps the settings.
    FBGEN_MGR_SETTINGS* s = gen->get_mgr_settings();
    EXPECT_EQ(s->start_frame_index[0], -1);
    EXPECT_FALSE(s->skip_block[72]);
    s->skip_block[NPCF_BLOCK_PAD1] = true;
    // Keeps frames 1 and 2 of the four, with both ends included.
    s->start_frame_index[NPCF_BLOCK_CRAM] = 1;
    s->end_frame_index[NPCF_BLOCK_CRAM] = 2;
    s->fault_injection_locations = {2, 1, 9, 0, 1};  // (2,1); (9,0) out of range; odd 1 ignored
    ASSERT_EQ(gen->initialize(true, false, true, nullptr), 0);
    gen->get_block("CRAM")->write_image(FBGEN_IMAGE_CRAM, cram, 10);
    ASSERT_TRUE(gen->generate());
    EXPECT_EQ(gen->get_block_at(0)->get_block_type(), 33u);  // PAD1 is not listed
    FBGEN_IBLOCK* block = gen->get_block("CRAM");
    ASSERT_EQ(block->get_frame_count(), 2u);
    FBGEN_IBLOCK* full = reference.gen->get_block("CRAM");
    std::vector<unsigned char> a(3), b(3);
    block->copy_frame(0, a.data());
    // Frame 0 of the cut block is frame 1 of the full one.
    full->copy_frame(1, b.data());
    EXPECT_EQ(a, b);
    block->copy_frame(1, a.data());
    full->copy_frame(2, b.data());
    // Only the data bit differs: the CRC in the frame is still that of the unflipped rows.
    b[0] ^= 0x02;  // row 1 of frame 2 flipped after its CRC
    EXPECT_EQ(a, b);
    const FBGEN_MGR_TALKBACK* t = gen->get_mgr_talkback();
    using LISTS = std::vector<std::vector<std::uint32_t>>;
    EXPECT_EQ(t->cram_injected_faults, (LISTS{{2, 1}}));
    // The same fault counted from the first kept frame: 2 - 1 = 1.
    EXPECT_EQ(t->cram_injected_bs_faults, (LISTS{{1, 1}}));
    // 3 rows plus row 1 gives bit 4, which lies among the CRC bits.
    EXPECT_EQ(t->cram_injected_edcrc_faults, (LISTS{{2, 4}}));
    EXPECT_EQ(t->pr_write_count, 2u);
    // Two of four frames were written, so the last part is reported as missing.
    EXPECT_TRUE(t->fail_to_write_last_frame);

    std::unique_ptr<FBGEN_IGEN> zero(factory->create_generator());
    zero->set_family_pcf("fam");
    zero->get_mgr_settings()->set_cram_to_zero = true;
    ASSERT_EQ(zero->initialize(true, false, true, nullptr), 0);
    zero->get_block("CRAM")->write_image(FBGEN_IMAGE_CRAM, cram, 10);
    ASSERT_TRUE(zero->generate());
    zero->get_block("CRAM")->copy_frame(0, a.data());
    // Only the three row bits are compared, because a zeroed frame still gets a CRC.
    EXPECT_EQ(value_of(a, 0, 3), 0u);
}

TEST(FulbeckaScript, FailuresAndTheCallLog)
{
    // The family can be registered before the reset, which clears only the script, the records and
    // the numbering.
    register_family("fam", 8, 4);
    FULBECKA_TEST_SCRIPT script;
    script.no_factory = true;
    fulbecka_test_reset(script);
    // The script is read on each call, so the factory can be missing now and back after the next
    // reset.
    EXPECT_EQ(fbgen_get_factory(), nullptr);

    // Starts from a fresh script, so that the previous failure does not carry over.
    script = FULBECKA_TEST_SCRIPT();
    script.null_generator = true;
    fulbecka_test_reset(script);
    EXPECT_EQ(fbgen_get_factory()->create_generator(), nullptr);

    script = FULBECKA_TEST_SCRIPT();
    // Results are keyed by generator number. The reset restarts the count at 0, so this one meets
    // the second generator.
    script.initialize_result[1] = 7;
    script.generate_fails = true;
    fulbecka_test_reset(script);
    std::unique_ptr<FBGEN_IGEN> first(fbgen_get_factory()->create_generator());
    std::unique_ptr<FBGEN_IGEN> second(fbgen_get_factory()->create_generator());
    first->set_family_pcf("fam");
    second->set_family_pcf("fam");
    EXPECT_EQ(first->initialize(true, false, true, nullptr), 0);
    EXPECT_EQ(second->initialize(true, true, true, nullptr), 7);
    // Fails although initialize() succeeded, because the script says so; the call is still logged.
    EXPECT_FALSE(first->generate());
    std::unique_ptr<FBGEN_IGEN> unnamed(fbgen_get_factory()->create_generator());
    // No family was set, so the lookup finds nothing and the result is 1.
    EXPECT_EQ(unnamed->initialize(true, false, true, nullptr), 1);  // no description
    // Each entry starts with the generator's number, and refused calls are listed too. The
    // booleans appear as 0 and 1.
    EXPECT_EQ(fulbecka_test_call_log(),
              (std::vector<std::string>{"0:create_generator", "1:create_generator", "0:set_family_pcf fam",
                                        "1:set_family_pcf fam", "0:initialize 1 0 1", "1:initialize 1 1 1",
                                        "0:generate", "2:create_generator", "2:initialize 1 0 1"}));
}

TEST(FulbeckaScript, BitAccessGeneratorsListOnlyAddedBlocksAndTalkbackIsScripted)
{
    register_family("fam", 8, 4);
    FULBECKA_TEST_SCRIPT script;
    // generate() appends these to the talkback as they stand; nothing is written into the option
    // bits for them.
    script.ob_updates = {{NPCF_OB_DATA_TYPE(53), 5, false}};
    script.unequal_fault_lists = true;
    fulbecka_test_reset(script);
    GEN access("fam", true);
    // With bit access the blocks exist but start hidden.
    EXPECT_EQ(access.gen->get_block_count(), 0u);
    EXPECT_NE(access.gen->get_block("OPTION_BITS"), nullptr);  // found, not listed
    access.gen->add_block("OPTION_BITS");
    // An unknown name must neither fail nor add anything to the count checked next.
    access.gen->add_block("NO_SUCH");
    ASSERT_EQ(access.gen->get_block_count(), 1u);
    EXPECT_EQ(access.gen->get_block_at(0)->get_block_type(), 33u);

    GEN main("fam");
    // Two pairs, (0, 0) and (1, 0), both inside the 4 frames of 3 rows.
    main.gen->get_mgr_settings()->fault_injection_locations = {0, 0, 1, 0};
    const unsigned char cram[2] = {0x0F, 0x00};
    main.gen->get_block("CRAM")->write_image(FBGEN_IMAGE_CRAM, cram, 10);
    ASSERT_TRUE(main.gen->generate());
    const FBGEN_MGR_TALKBACK* t = main.gen->get_mgr_talkback();
    ASSERT_EQ(t->ob_updates.size(), 1u);
    EXPECT_EQ(t->ob_updates.front().value, 5u);
    EXPECT_EQ(t->cram_injected_faults.size(), 2u);
    // Both faults were recorded in each list, and the script then removed one entry from this one.
    EXPECT_EQ(t->cram_injected_edcrc_faults.size(), 1u);
}

}  // namespace

namespace {

TEST(FulbeckaScript, OversizedDescriptionsAreRefused)
{
    fulbecka_test_reset();
    NPCF_DEVICE_INFO huge("huge", 32);
    // 32 x 0x10000000 is 2^33 bits, far over the limit of 2^28. It has to be refused before 1 GiB
    // is allocated.
    huge.add_block(NPCF_BLOCK(NPCF_BLOCK_PAD1, 0x10000000u));
    newholme_test_register_family(huge);
    // Neither 8 nor 32, the two widths initialize() accepts.
    NPCF_DEVICE_INFO odd("odd", 16);
    newholme_test_register_family(odd);
    std::unique_ptr<FBGEN_IGEN> gen(fbgen_get_factory()->create_generator());
    gen->set_family_pcf("huge");
    EXPECT_EQ(gen->initialize(true, false, true, nullptr), 3);
    // The refused block must not be left in the generator.
    EXPECT_EQ(gen->get_block("PAD1"), nullptr);
    EXPECT_FALSE(gen->generate());
    // The same generator is used again, so this also shows that a refusal does not block the next
    // try.
    gen->set_family_pcf("odd");
    EXPECT_EQ(gen->initialize(true, false, true, nullptr), 2);
}

}  // namespace

// The blocks of a test layout: frames of the given sizes holding the loaded bits at fixed
// places, descriptor words shaped by the settings, the CRC-32 EDCRC of the data area, and a
// record of each process() call.
TEST(FulbeckaPrLayout, FramesDescriptorsAndEdcrc)
{
    FULBECKA_TEST_SCRIPT script;
    script.pr_layout.enabled = true;
    script.pr_layout.cram_frame_bytes = {32, 36};
    script.pr_layout.eram_frame_bytes = {24};
    fulbecka_test_reset(script);
    std::unique_ptr<FBGEN_IGEN> gen(fbgen_get_factory()->create_generator());
    // No family is set: a scripted layout returns before the description is looked up.
    ASSERT_EQ(gen->initialize(true, false, true, nullptr), 0);
    FBGEN_IBLOCK* cram = gen->get_block("CRAM");
    ASSERT_NE(cram, nullptr);
    EXPECT_EQ(cram->get_block_type(), 37u);
    EXPECT_EQ(fbgen_block_type_name(cram->get_block_type()), "CRAM");
    EXPECT_EQ(fbgen_block_type_name(38), "ERAM");
    ASSERT_NE(gen->get_block("ERAM"), nullptr);

    std::vector<unsigned char> image(40);
    // Bytes count from 1, so a copied byte tells its place in the image and differs from the 0
    // used as filler.
    for (unsigned i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i + 1);
    // The length is in bits. Frame 0 takes 12 bytes and frame 1 the other 12, although it has room
    // for 16.
    ASSERT_EQ(cram->load(false, image.data(), 8 * 24), 0);  // 24 bytes: the second frame runs out
    ASSERT_TRUE(gen->process("CRAM"));
    ASSERT_EQ(cram->get_frame_count(), 2u);
    // The sum of the scripted sizes, 32 + 36; it would be 0 before process().
    EXPECT_EQ(cram->get_block_size(), 68u);
    std::vector<unsigned char> f0(32), f1(36);
    cram->copy_frame(0, f0.data());
    cram->copy_frame(1, f1.data());
    EXPECT_EQ(value_of(f0, 64, 32), 0u);                // ordinary frame: descriptor 0
    EXPECT_EQ(value_of(f1, 0, 32), 1u);                 // frame number
    EXPECT_EQ(f0[12], 1);                               // data bytes 12..23 hold image bytes 0..11
    EXPECT_EQ(f0[23], 12);
    EXPECT_EQ(f1[12], 13);                              // the next frame continues
    EXPECT_EQ(f1[23], 24);
    EXPECT_EQ(f1[24], 0);                               // past the loaded bits: 0
    // The EDCRC follows the data area, bytes 12 to 23, and covers nothing else.
    EXPECT_EQ(value_of(f0, 8 * 24, 32),
              ASHERBYL::lsb_calculate_crc32(f0.data() + 12, 0, 12, 0xFFFFFFFFu, 0xEDB88320u, true, false));

    FBGEN_MGR_SETTINGS* settings = gen->get_mgr_settings();
    settings->w4_frame_mode = true;
    settings->min_w4_segments = 2;
    settings->w4_or_data = true;
    settings->enforce_w4_segments = 12;
    // No new load(): each process() starts again at the first loaded bit, so only the settings
    // differ.
    ASSERT_TRUE(gen->process("CRAM"));
    cram->copy_frame(0, f0.data());
    EXPECT_EQ(value_of(f0, 64, 32), 0x0C05u);           // 8-byte EDCRC, OR data, 12 segments
    // The longer EDCRC shortens the data area to bytes 12 to 19, so the CRC now covers 8 bytes.
    const std::uint32_t crc =
        ASHERBYL::lsb_calculate_crc32(f0.data() + 12, 0, 8, 0xFFFFFFFFu, 0xEDB88320u, true, false);
    EXPECT_EQ(value_of(f0, 8 * 20, 32), crc);
    // The second EDCRC word is the complement of the first.
    EXPECT_EQ(value_of(f0, 8 * 24, 32), ~crc);
    // The layout has no such block, but the call is recorded all the same, which makes three
    // records below.
    EXPECT_FALSE(gen->process("IOCSR"));

    const std::vector<FULBECKA_TEST_PROCESS> calls = fulbecka_test_processes();
    ASSERT_EQ(calls.size(), 3u);
    // Records hold copies, so changing the settings after the first call did not alter its record.
    EXPECT_FALSE(calls[0].settings.w4_frame_mode);
    EXPECT_TRUE(calls[1].settings.w4_frame_mode);
    EXPECT_EQ(calls[2].block, "IOCSR");

    // Without ERAM frames the generator has no ERAM block.
    script.pr_layout.eram_frame_bytes.clear();
    // The script keeps the layout enabled; only the ERAM sizes are gone.
    fulbecka_test_reset(script);
    std::unique_ptr<FBGEN_IGEN> bare(fbgen_get_factory()->create_generator());
    ASSERT_EQ(bare->initialize(true, false, true, nullptr), 0);
    EXPECT_EQ(bare->get_block("ERAM"), nullptr);
}
