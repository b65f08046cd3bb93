// Option frames of the frame-generator flow: field writes and reads against the frame
// generator's own field writes, the CRC, the option map, the programmer's options and the
// error-detection rules of the JOSTLEMAR engineering samples.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fbgen.h"
#include "fulbecka_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_fbgen_fixtures.h"
#include "pgmio_fbgen_proxy.h"
#include "pgmio_fbgen_proxy_export.h"
#include "pgmio_name_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// The generator's option-bit block after initialisation, as a frame.
PGMIO_BIT_VECTOR* generator_option_frame(FBGEN_IGEN* gen)
{
    FBGEN_IBLOCK* block = gen->get_block("OPTION_BITS");
    EXPECT_NE(block, nullptr);
    // The vector is sized from the block's own byte count, so copy_data fills it exactly. It is
    // allocated with new and returned raw: the caller owns it and wraps it in a unique_ptr.
    auto* frame = new PGMIO_BIT_VECTOR(std::uint64_t(block->get_data_bytes()) * 8, false, PGMIO_GENERAL_BV_FRAME);
    block->copy_data(frame->get_base_address());
    return frame;
}

// Copies the frame into a vector so that gtest can compare whole frames and print them. The size
// is divided by 8 and rounds down, so a frame whose bit count is not a multiple of 8 would lose
// its last partial byte; the frames built here are whole bytes.
std::vector<unsigned char> bytes_of(const PGMIO_BIT_VECTOR& frame)
{
    return std::vector<unsigned char>(frame.get_base_address(), frame.get_base_address() + frame.get_bit_size() / 8);
}

// Collects n bits, lowest bit first within each byte, with bit `first` becoming bit 0 of the
// result. Reading 16 bits from bit 32 gives byte 4 as the low half and byte 5 as the high half.
// The result is a 32-bit word, so n must not exceed 32.
std::uint32_t read_bits(const PGMIO_BIT_VECTOR& frame, std::uint64_t first, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t((frame.get_base_address()[(first + i) / 8] >> ((first + i) % 8)) & 1u) << i;
    return v;
}

// Registers a described family, makes a device of it and builds the converter on that device.
// Members are destroyed in reverse order, so f2p goes before the world it was built from; keep the
// world declared first.
struct FBGEN_OPTION_FIXTURE
{
    F2P_TEST_WORLD world;
    const ZUR_UROICE* device;
    std::unique_ptr<PGMIO_F2P> f2p;
    FBGEN_OPTION_FIXTURE(unsigned width, unsigned length, const std::vector<FBGEN_TEST_RECORD>& records,
                         int die = 1, int family = 61)
    {
        fulbecka_test_reset();
        // The name carries only the dimensions, as in "fam8x4", so two fixtures of the same size
        // but different records register under the same name. The last test of this group does
        // that with its two 8 x 4 descriptions.
        const std::string name = "fam" + std::to_string(width) + "x" + std::to_string(length);
        fbgen_test_register_family(name, width, length, records);
        device = fbgen_test_device(world, name, die, family);
        f2p = std::make_unique<PGMIO_F2P>(device, "part");
    }
    // Each call gives a fresh generator, owned by the caller. It needs the family description
    // before initialize, and a result of 0 means success.
    std::unique_ptr<FBGEN_IGEN> generator() const
    {
        std::unique_ptr<FBGEN_IGEN> gen(fbgen_get_factory()->create_generator());
        gen->set_family_pcf(device->get_family_pcf());
        EXPECT_EQ(gen->initialize(true, false, true, nullptr), 0);
        return gen;
    }
};

// Runs each write twice, once through the converter on a frame and once through the generator on
// its block, and compares all bytes. Both sides keep the earlier writes, so a later write that
// disturbs a field set before it is caught as well.
TEST(PgmioFbgenOptionFrame, WritesAndReadsAgreeWithTheGeneratorsFieldWrites)
{
    struct ROW
    {
        unsigned width, length;
    } rows[] = {{8, 8}, {32, 4}};
    struct WRITE
    {
        // The option number also indexes PGMIO_OB_DATA_NAMES, which supplies the name the
        // generator's write needs.
        unsigned kind;
        std::uint32_t value;
        // The width the description gives this option. The converter must report it by itself,
        // while the generator is told it.
        std::uint32_t bits;
    } writes[] = {{51, 0xA5, 8}, {53, 0x5, 3}, {60, 0xB, 4}, {206, 0xBEEF, 16}, {45, 2, 2}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.width);
        FBGEN_OPTION_FIXTURE fx(row.width, row.length, fbgen_test_records());
        EXPECT_EQ(fx.f2p->get_fbgen_option_bits_parallel_length(), row.length);
        std::unique_ptr<FBGEN_IGEN> gen = fx.generator();
        // Starting from the generator's initialised block, not from an empty frame, gives both
        // sides the same contents before the first write.
        std::unique_ptr<PGMIO_BIT_VECTOR> frame(generator_option_frame(gen.get()));
        FBGEN_IBLOCK* block = gen->get_block("OPTION_BITS");
        for (const WRITE& w : writes)
        {
            SCOPED_TRACE(w.kind);
            // The low byte comes first: 0xBEEF is passed as EF BE 00 00. The upper two bytes stay
            // zero because no value in the table needs more than 16 bits.
            unsigned char data[4] = {static_cast<unsigned char>(w.value), static_cast<unsigned char>(w.value >> 8), 0, 0};
            std::uint32_t n_bits = 0;
            // The call gets 4 bytes for every option, even a 2-bit one. The byte count is only an
            // upper limit; the number of bits written comes back in n_bits.
            ASSERT_TRUE(fx.f2p->modify_fbgen_option_frame(frame.get(), w.kind, data, 4, &n_bits, nullptr));
            EXPECT_EQ(n_bits, w.bits);
            ASSERT_EQ(block->write_ob_field(PGMIO_OB_DATA_NAMES[w.kind], "OPTION_BITS", data, w.bits), 0);
            // The block is updated before its bytes are copied, so the comparison sees the state
            // after the field write and not only the field itself.
            block->update();
            std::vector<unsigned char> expected(block->get_data_bytes());
            block->copy_data(expected.data());
            EXPECT_EQ(bytes_of(*frame), expected);
            EXPECT_EQ(fx.f2p->get_fbgen_option_data(frame.get(), w.kind), w.value);
            std::uint32_t read_bits_count = 0;
            // This overload returns an allocated array, which the unique_ptr frees, together with
            // the bit count. The overload above returns the value directly.
            std::unique_ptr<unsigned char[]> read(fx.f2p->get_fbgen_option_data(frame.get(), w.kind, row.width,
                                                                                &read_bits_count));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read_bits_count, w.bits);
        }
        // The same write through the raw bytes of the frame.
        std::vector<unsigned char> raw = bytes_of(*frame);
        unsigned char data[4] = {0x3C, 0, 0, 0};
        std::uint32_t n_bits = 0;
        ASSERT_TRUE(fx.f2p->modify_fbgen_option_frame(frame.get(), 51, data, 4, &n_bits, nullptr));
        ASSERT_TRUE(fx.f2p->modify_fbgen_option_frame(nullptr, 51, data, 4, &n_bits, raw.data()));
        EXPECT_EQ(raw, bytes_of(*frame));
    }
}

TEST(PgmioFbgenOptionFrame, LineWordPlacementCrcAndAbsentFields)
{
    // L = 4, W = 8: a 3-bit option at index 5 lands on frame bits 9, 17 and 25; the CRC follows
    // bit 32.  With W = 32 it covers 32 * 4 + 16 bits and is written right after them.
    struct ROW
    {
        unsigned width, length;
        std::vector<std::uint64_t> bits;
        std::uint64_t crc_at;
    } rows[] = {{8, 4, {9, 17, 25}, 32}, {32, 4, {1 + 32 * 1, 1 + 32 * 2, 1 + 32 * 3}, 32 * 4 + 16}};
    for (const ROW& row : rows)
    {
        // Index i goes to word i % L, at bit i / L of that word. With L = 4, index 5 is word 1,
        // bit 1: frame bit 8 * 1 + 1 = 9. Indexes 6 and 7 move on to words 2 and 3, giving 17 and
        // 25. At W = 32 only the word stride changes, giving 33, 65 and 97.
        SCOPED_TRACE(row.width);
        FBGEN_OPTION_FIXTURE fx(row.width, row.length, {{53, 3, 5, 0}});
        // Room for the covered bits and the 16-bit CRC, with nothing to spare: 48 bits for the
        // first row and 160 for the second.
        PGMIO_BIT_VECTOR frame(row.crc_at + 16, false, PGMIO_GENERAL_BV_FRAME);
        unsigned char ones = 7;
        std::uint32_t n_bits = 0;
        ASSERT_TRUE(fx.f2p->modify_fbgen_option_frame(&frame, 53, &ones, 1, &n_bits, nullptr));
        // Checks each covered bit, not only the three expected ones, so a write that also touches
        // a neighbour fails. This relies on a new frame starting with clear bits.
        for (std::uint64_t k = 0; k < row.crc_at; ++k)
            EXPECT_EQ(read_bits(frame, k, 1), std::count(row.bits.begin(), row.bits.end(), k) ? 1u : 0u) << k;
        const std::uint32_t crc = ASHERBYL::calculate_crc16(frame.get_base_address(), 0, row.crc_at, 0xFFFF, 0xA001);
        EXPECT_EQ(read_bits(frame, row.crc_at, 16), crc);

        // A field the description does not hold: false, and the frame (stale CRC included) is kept.
        frame.get_base_address()[0] ^= 0x01;
        // The flipped bit leaves the stored CRC out of step with the data. A call that refreshed
        // the CRC despite finding no field would therefore change the bytes and fail the
        // comparison below.
        const std::vector<unsigned char> before = bytes_of(frame);
        EXPECT_FALSE(fx.f2p->modify_fbgen_option_frame(&frame, 51, &ones, 1, &n_bits, nullptr));
        // n_bits still held the width from the successful write, so 0 shows that a failed call
        // resets it.
        EXPECT_EQ(n_bits, 0u);
        EXPECT_EQ(bytes_of(frame), before);
        EXPECT_EQ(fx.f2p->get_fbgen_option_data(&frame, 51), 0u);
        // The generic option calls take the generator forms: option 50 is CHECK_ID (53).
        EXPECT_EQ(fx.f2p->get_option_data(&frame, PGMIO_PCF_OPTIONS_ENUM(50)), 7u);
        unsigned char one = 1;
        // Writing 1 over 7 must clear the upper two bits of the field as well as set the lowest
        // one; a write that only ORed its data in would read back as 7.
        ASSERT_TRUE(fx.f2p->modify_option_frame(&frame, PGMIO_PCF_OPTIONS_ENUM(50), &one, 1, &n_bits));
        EXPECT_EQ(fx.f2p->get_option_data(&frame, PGMIO_PCF_OPTIONS_ENUM(50)), 1u);
    }
}

// Each record breaks one rule of a 4-word, 8-bit layout with 32 option positions, and each
// expected text names the check that must stop the call. Option 53 is well formed and serves for
// the bad byte count.
TEST(PgmioFbgenOptionFrame, BrokenCallsAndDescriptionsAreFatal)
{
    FBGEN_OPTION_FIXTURE fx(8, 4, {{53, 3, 5, 0}, {206, 16, 8, 0}, {51, 4, 31, 0}, {60, 20, 0, 0}, {60, 20, 8, 0}, {97, 1, 40, 0}});
    PGMIO_BIT_VECTOR frame(48, false, PGMIO_GENERAL_BV_FRAME);
    unsigned char data[8] = {};
    std::uint32_t n_bits = 0;
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->modify_fbgen_option_frame(&frame, 53, data, 0, &n_bits, nullptr),
                                "n_bytes != 0", "PGMIO");
    // 357 is the first number past the option range, and also what the option map returns for an
    // option without a counterpart.
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->modify_fbgen_option_frame(&frame, 357, data, 1, &n_bits, nullptr),
                                "option < UINT(NPCF_OB_DATA_MAX)", "PGMIO");
    // The field is 16 bits wide but only one byte is supplied, so 16 <= 8 fails.
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->modify_fbgen_option_frame(&frame, 206, data, 1, &n_bits, nullptr),
                                "(*n_bits) <= (8 * n_bytes)", "PGMIO");
    // The field's first bit, index 31, takes the last position: word 3, bit 7. The next one, index
    // 32, would need bit 32 / 4 = 8 of an 8-bit word.
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->modify_fbgen_option_frame(&frame, 51, data, 1, &n_bits, nullptr),
                                "effective_bit_offset < m_cb_data_width", "PGMIO");
    // Here the starting index of 40 already lies beyond the 4 * 8 = 32 positions, so a different
    // check from the one for option 51 reports it.
    EXPECT_FATAL_INTERNAL_ERROR(
        fx.f2p->modify_fbgen_option_frame(&frame, 97, data, 1, &n_bits, nullptr),
        "bit_index < total_option_bits_count && (bit_index + bit_offset) < (m_fbgen_option_bits_parallel_length * m_cb_data_width)",
        "PGMIO");
    // Two records share option 60 and their widths add up: 20 + 20 = 40 bits, more than the 32-bit
    // return value can hold.
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->get_fbgen_option_data(&frame, 60), "total_bits <= 32", "PGMIO");
}

TEST(PgmioFbgenOptionFrame, OptionMapIsTheTwelvePairTable)
{
    // The first twelve rows are the mapped pairs. The last three have no counterpart and give 357,
    // the out-of-range number that a frame write refuses.
    const std::pair<int, unsigned> rows[] = {{62, 41}, {66, 45}, {52, 51}, {50, 53}, {89, 60},  {106, 77},
                                             {107, 78}, {109, 80}, {124, 90}, {127, 94}, {131, 97}, {149, 244},
                                             {63, 357}, {173, 357}, {0, 357}};
    for (const auto& [option, expected] : rows)
        EXPECT_EQ(static_cast<unsigned>(pgmio_pcf_option_to_fbgen_option(PGMIO_PCF_OPTIONS_ENUM(option))), expected)
            << option;
}

// Adds a chain element with an image and an empty option frame. The base is constructed first, so
// device is already set when the element is built from it. The 128 bits leave room beyond the 8 *
// 8 option bits and the 16-bit CRC.
struct ELEMENT_FIXTURE : FBGEN_OPTION_FIXTURE
{
    PGM_CHAIN_ELEMENT element;
    PGMIO_BIT_VECTOR frame{128, false, PGMIO_GENERAL_BV_FRAME};
    explicit ELEMENT_FIXTURE(int die = 1, int family = 61)
        : FBGEN_OPTION_FIXTURE(8, 8, fbgen_test_records(), die, family), element(device)
    {
        // The fixture keeps no pointer of its own to the image; tests reach it through
        // element.get_bitfield().
        element.set_bitfield(new PGMIO_BITFIELD("t", 64, false, 0, false, 0, false, 32));
    }
    std::uint32_t value(unsigned kind) { return f2p->get_fbgen_option_data(&frame, kind); }
};

TEST(PgmioFbgenOptionFrame, ProgrammerOptionsOfTheBitstream)
{
    struct ROW
    {
        const char* name;
        bool compress, prevent;
        int mode;
        // Option 46 drops to 0 only in the row that is both compressed and kept from recreation.
        // Compression alone leaves it at 1.
        std::uint32_t decompression, spi_x4;
    } rows[] = {
        {"plain", false, false, 7, 1, 1},
        {"compressed, recreated", true, false, 7, 1, 1},
        {"compressed, kept", true, true, 13, 0, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        ELEMENT_FIXTURE fx;
        fx.element.set_compress_bitstream(row.compress);
        fx.element.set_prevent_bitstream_recreation(row.prevent);
        fx.f2p->set_pgm_mode(PGMIO_CONFIG_SCHEME(row.mode));
        std::uint32_t n = 0;
        unsigned char one = 1;
        // Without this write the 0 expected in the last row would also be met by a frame that
        // nobody had touched.
        fx.f2p->modify_fbgen_option_frame(&fx.frame, 46, &one, 1, &n, nullptr);  // as the generator left it
        fx.f2p->make_fbgen_option_frame(&fx.frame, &fx.element, 0x1234, true);
        EXPECT_EQ(fx.value(46), row.decompression);
        EXPECT_EQ(fx.value(51), 0x34u);  // an 8-bit field keeps the count's low bits
        EXPECT_EQ(fx.value(53), 1u);
        EXPECT_EQ(fx.value(54), 0xFFu);  // unencrypted: ones
        EXPECT_EQ(fx.value(94), row.spi_x4);
        EXPECT_EQ(fx.value(216), 1u);
    }
}

TEST(PgmioFbgenOptionFrame, SofOptionsFollowTheImageAndTheCrcOverride)
{
    struct ROW
    {
        int prog_mode;
        int override_crc;
        // The precomputed CRC is the element's 0x4321 while the override is 0; a nonzero override
        // replaces it. Option 56 is set for mode 7 and clear for the other three.
        std::uint32_t skip_eram, precomp;
    } rows[] = {{15, 0, 0, 0x4321}, {19, 0, 0, 0x4321}, {7, 0, 1, 0x4321}, {17, 0x77, 0, 0x77}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.prog_mode);
        ELEMENT_FIXTURE fx;
        fx.element.get_bitfield()->set_prog_mode(PGMIO_CONFIG_SCHEME(row.prog_mode));
        fx.element.set_bv_list_crc_value(0x4321);
        // Set for every row, 0 included, so that each row states its own override. to_string
        // writes decimal, so 0x77 is passed as "119".
        cfg_set_value("PGMIO_OVERWRITE_PRECOMP_EDCRC", std::to_string(row.override_crc).c_str());
        fx.f2p->make_fbgen_sof_option_frame(&fx.frame, &fx.element);
        EXPECT_EQ(fx.value(44), fx.f2p->get_device_id() & 0xFu);
        EXPECT_EQ(fx.value(56), row.skip_eram);
        EXPECT_EQ(fx.value(94), 1u);
        EXPECT_EQ(fx.value(206), row.precomp);
    }
}

TEST(PgmioFbgenOptionFrame, ProgrammerBitRecordsAndTheirWidth)
{
    ELEMENT_FIXTURE fx;
    fx.element.get_bitfield()->set_jtag_user_code(0xCAFE0123u);
    fx.element.set_compress_bitstream(true);
    PGMIO_FBGEN_PROXY proxy(&fx.element);
    // The proxy has no bit access yet, so the call must stop. The check sits in the proxy's source
    // file, hence the macro form that also takes a path.
    EXPECT_FATAL_INTERNAL_ERROR_IN(fx.f2p->set_programmer_bits_in_fbgen(&proxy, &fx.element, nullptr),
                                   "m_bit_access != NULL", "PGMIO", "pgm/pgmio/bitstream/pgmio_fbgen_proxy.cpp");
    proxy.create_bit_access();
    // The element and the proxy share one bit access object. That is why records set through the
    // proxy can be read back from the element below.
    ASSERT_EQ(fx.element.bit_access(), proxy.get_bit_access());
    fx.f2p->set_programmer_bits_in_fbgen(&proxy, &fx.element, nullptr);
    const auto& records = fx.element.bit_access()->get_programmer_bits();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->m_ob_name, "DECOMPRESSION");
    EXPECT_EQ(records[0]->m_n_bits, 1u);
    EXPECT_EQ(records[0]->m_data[0], 0);  // compressed
    EXPECT_EQ(records[1]->m_block_name, "OPTION_BITS");
    // The two records are addressed differently: the first by option name, the second by block
    // name plus dynamic data name.
    EXPECT_EQ(records[1]->m_dyn_data_name, "JTAG_ID");
    EXPECT_EQ(records[1]->m_n_bits, 32u);
    // The user code is stored low byte first, 23 01 FE CA, so its top byte is at index 3.
    EXPECT_EQ(records[1]->m_data[3], 0xCA);
    EXPECT_EQ(records[1]->m_data[4], 0);  // n_bits / 8 + 1 bytes, zero-filled

    // A JTAG constant wider than the one-word user code is a broken invariant.
    auto set = pgmio_test_make_fbgen_fpga();
    const PGMIO_JTAG_CONSTANTS wide_jtag(8, 1024, 7, nullptr, 9);
    set->set_jtag_constants(&wide_jtag);
    F2P_TEST_DEVICE described;
    described.name = "WIDE";
    described.fbgen = true;
    described.support_ob = true;
    described.family_pcf = fx.device->get_family_pcf();
    described.family = 61;
    // The constants are attached above because the set is moved into the world here and is no
    // longer usable through this variable.
    PGMIO_F2P wide(fx.world.add(described, std::move(set)), "p");
    // The proxy has its bit access by now, so the earlier precondition holds and the width check
    // is what stops the call.
    EXPECT_FATAL_INTERNAL_ERROR(wide.set_programmer_bits_in_fbgen(&proxy, &fx.element, nullptr),
                                "m_num_jtag_user_code_bits <= 32", "PGMIO");
}

// Writes error detection (41) and divisor (45) into a frame, applies the rules and checks both
// fields and the posted messages. The rules need the family as well as the die: die 527 is changed
// in family 44 and left alone in family 61.
TEST(PgmioFbgenOptionFrame, EngineeringSampleErrorDetectionRules)
{
    struct ROW
    {
        const char* name;
        int die, family;
        std::uint32_t error_detection, divisor;
        std::uint32_t expect_ed, expect_divisor;
        bool disabled_message;
        // These are the divisors as the message words them, not the field values: field value 0
        // appears as 1, value 2 as 4 and value 3 as 6. The "divisor 2" in the row names is the
        // field value.
        int changed_from, changed_to;  // 0: no change message
    } rows[] = {
        {"5ES_A: off, divisor kept", 529, 44, 1, 3, 0, 3, true, 0, 0},
        {"4ES_A: off, divisor 2", 527, 44, 1, 0, 0, 2, true, 1, 4},
        {"5ES2: divisor 2", 526, 44, 1, 3, 1, 2, false, 6, 4},
        {"other JOSTLEMAR: at most 2", 463, 44, 1, 3, 1, 2, false, 6, 4},
        {"other JOSTLEMAR: 1 kept", 463, 44, 1, 1, 1, 1, false, 0, 0},
        {"error detection off", 527, 44, 0, 0, 0, 0, false, 0, 0},
        {"other family", 527, 61, 1, 0, 1, 0, false, 0, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        ELEMENT_FIXTURE fx(row.die, row.family);
        std::uint32_t n = 0;
        unsigned char ed = static_cast<unsigned char>(row.error_detection), div = static_cast<unsigned char>(row.divisor);
        fx.f2p->modify_fbgen_option_frame(&fx.frame, 41, &ed, 1, &n, nullptr);
        fx.f2p->modify_fbgen_option_frame(&fx.frame, 45, &div, 1, &n, nullptr);
        // Opened after the frame has been prepared, so it surrounds only the call under test.
        MSG_TEST_CAPTURE capture;
        fx.f2p->update_ed_clk_div_option(&fx.frame, &fx.element);
        EXPECT_EQ(fx.value(41), row.expect_ed);
        EXPECT_EQ(fx.value(45), row.expect_divisor);
        EXPECT_EQ(f2p_test_messages("IPGMIO_EDCRC_DISABLED").size(), row.disabled_message ? 1u : 0u);
        const auto changed = f2p_test_messages("WPGMIO_ED_CLK_DIV_UPDATED");
        // This must be an ASSERT, because changed[0] is read below and would not exist if the
        // message were missing.
        ASSERT_EQ(changed.size(), row.changed_to != 0 ? 1u : 0u);
        if (row.changed_to != 0)
        {
            EXPECT_NE(changed[0].text.find("changed to " + std::to_string(row.changed_to) +
                                           ", because the previous divisor " + std::to_string(row.changed_from)),
                      std::string::npos)
                << changed[0].text;
        }
    }
    // The switch turns the rules off; a description without the two options changes nothing.
    cfg_set_on("PGMIO_SKIP_ED_CLK_DIV_UPDATE");
    ELEMENT_FIXTURE skipped(529, 44);
    std::uint32_t n = 0;
    unsigned char one = 1;
    skipped.f2p->modify_fbgen_option_frame(&skipped.frame, 41, &one, 1, &n, nullptr);
    skipped.f2p->update_ed_clk_div_option(&skipped.frame, &skipped.element);
    // Die 529 had error detection turned off in the first row of the table, so the 1 that remains
    // here is the effect of the switch.
    EXPECT_EQ(skipped.value(41), 1u);
    // The rules must be active again for the two descriptions below; with the switch still on,
    // their unchanged frames would prove nothing.
    cfg_set_on("PGMIO_SKIP_ED_CLK_DIV_UPDATE", false);
    FBGEN_OPTION_FIXTURE bare(8, 4, {{53, 3, 5, 0}}, 529, 44);
    PGM_CHAIN_ELEMENT element(bare.device);
    PGMIO_BIT_VECTOR frame(48, false, PGMIO_GENERAL_BV_FRAME);
    const std::vector<unsigned char> before = bytes_of(frame);
    bare.f2p->update_ed_clk_div_option(&frame, &element);
    EXPECT_EQ(bytes_of(frame), before);
    // Error detection on but no divisor bits: error detection stays on, nothing is posted.
    FBGEN_OPTION_FIXTURE no_divisor(8, 4, {{41, 1, 0, 0}}, 527, 44);
    PGM_CHAIN_ELEMENT sample(no_divisor.device);
    PGMIO_BIT_VECTOR ed_frame(48, false, PGMIO_GENERAL_BV_FRAME);
    no_divisor.f2p->modify_fbgen_option_frame(&ed_frame, 41, &one, 1, &n, nullptr);
    const std::vector<unsigned char> ed_before = bytes_of(ed_frame);
    MSG_TEST_CAPTURE capture;
    no_divisor.f2p->update_ed_clk_div_option(&ed_frame, &sample);
    // Die 527 loses error detection in the table above, where the divisor field exists. Comparing
    // all bytes shows that neither the option nor the CRC is touched without it.
    EXPECT_EQ(bytes_of(ed_frame), ed_before);
    EXPECT_TRUE(f2p_test_messages("IPGMIO_EDCRC_DISABLED").empty());
}

}  // namespace
