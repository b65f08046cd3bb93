// Option frame, option placement and read-back, the CBI header frame, the CFF frames and the
// chain-element name record.
#include "pgmio_f2p.h"

#include "cfg_test.h"
#include "msg_test.h"
#include "newholme_test.h"
#include "npcf.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_form_test_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Bits are numbered from the least significant end of a byte, so frame bit 12 is mask 0x10 of byte
// 1. The addresses in the option records below follow the same numbering when they count bits.
bool option_bit_at(const unsigned char* b, std::uint64_t i)
{
    return ((b[i / 8] >> (i % 8)) & 1) != 0;
}

// Collects n frame bits with the first one as value bit 0, so a field may start inside a byte and
// run into the next. n must not exceed 32, because a larger shift of a 32-bit value is undefined.
// There is no bounds check: the caller keeps first + n inside the frame.
std::uint32_t bits_at(const unsigned char* b, std::uint64_t first, unsigned n)
{
    std::uint32_t v = 0;
    // Reading bits 5 to 8 with n = 4 takes the top three bits of byte 0 and then bit 0 of byte 1,
    // which becomes value bit 3.
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t(option_bit_at(b, first + i)) << i;
    return v;
}

// ---- Placement

TEST(PgmioF2pOptionPlacement, ValueAndByteFormsPlaceEachBit)
{
    {
        SCOPED_TRACE("value form, 36 bits serial: bits 32 .. 35 repeat value bits 0 .. 3");
        unsigned char frame[8] = {};
        // The value has its top bit and a nonzero low nibble, so both sides of the 32-bit boundary
        // are visible: bit 31 must arrive, and the four bits after it must read 0xA rather than
        // zero fill.
        PGMIO_F2P::copy_option_data(frame, 0, 0xFF, 36, 0x8000000Au, 8);
        EXPECT_EQ(bits_at(frame, 0, 32), 0x8000000Au);
        EXPECT_EQ(bits_at(frame, 32, 4), 0xAu);
    }
    {
        SCOPED_TRACE("width 32, mask 0x10, 4 bits at byte 8: bytes 8, 12, 16, 20 bit 4");
        unsigned char frame[24];
        std::memset(frame, 0, sizeof frame);
        frame[12] = 0x10;  // cleared by a 0 bit
        // At width 32 consecutive option bits lie four bytes apart. 0xD is 1101 in binary, so bits
        // 0, 2 and 3 set bytes 8, 16 and 20, while bit 1 is 0 and has to clear the 0x10 planted in
        // byte 12.
        PGMIO_F2P::copy_option_data(frame, 8, 0x10, 4, 0xDu, 32);
        unsigned char expected[24] = {};
        expected[8] = expected[16] = expected[20] = 0x10;
        // Comparing the whole frame also proves that the bytes between the steps and the other
        // bits of the touched bytes stay as they were.
        EXPECT_EQ(std::memcmp(frame, expected, sizeof frame), 0);
    }
    {
        SCOPED_TRACE("byte form with a bit offset, column placement at width 8");
        unsigned char frame[8] = {};
        const unsigned char data[2] = {0x00, 0x05};
        // The bit offset 8 skips the zero byte and starts at 0x05, which is 101 in binary. At
        // width 8 the step is one byte, so mask 0x02 is set in bytes 2 and 4 and stays clear in
        // byte 3. If the offset were ignored, the three bytes would stay zero.
        PGMIO_F2P::copy_option_data(frame, 2, 0x02, 3, data, 8, 8);
        EXPECT_EQ(frame[2], 0x02);
        EXPECT_EQ(frame[3], 0x00);
        EXPECT_EQ(frame[4], 0x02);
    }
    {
        SCOPED_TRACE("byte form from bit 0, serial placement");
        unsigned char frame[4] = {};
        const unsigned char data[1] = {0x0B};
        // With mask 0xFF the address counts bits, not bytes. 0xB is 1011 in binary, so bits 5, 6
        // and 8 are set and bit 7 is clear: the field crosses from byte 0 into byte 1.
        PGMIO_F2P::copy_option_data(frame, 5, 4, data, 0xFF, 8);
        EXPECT_EQ(bits_at(frame, 5, 4), 0xBu);
        // The five bits below the start address share byte 0 with the field and must survive the
        // write.
        EXPECT_EQ(frame[0] & 0x1F, 0);
    }
    unsigned char frame[16] = {};
    // A mask is either 0xFF for serial placement or a single bit for a column. 0x03 is neither,
    // and 41 is one more than the largest count accepted.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::copy_option_data(frame, 0, 0x03, 1, 1u, 8), "illegal mask", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::copy_option_data(frame, 0, 0xFF, 41, 1u, 8), "count <= 40", "PGMIO");
}

// ---- Option frame

struct OPTION_FRAME_FIXTURE
{
    // Builds a tiny device from the given option records, an element whose option register starts
    // as option_reg, and an empty frame to write into. A record lists option code, address, size
    // in bits, first register bit, default value and mask. The default register 0x300 has bits 8
    // and 9 set, which several tests rely on.
    OPTION_FRAME_FIXTURE(const std::vector<F2P_FORM_OPTION>& records, std::uint32_t option_reg = 0x300,
                         int family = 60, std::uint32_t width = 8, F2P_TEST_DEVICE described = {})
        : element(world.add_tiny(family, width, 2, {}, records, described), option_reg),
          f2p(element.device(), "part"),
          frame(256 + f2p.get_frame_padding_bits() + f2p.get_frame_bits(), false, PGMIO_OPTION_FRAME)
    {
    }
    const unsigned char* bytes() { return frame.get_base_address(); }
    // The order of these members matters. They are initialised as declared: the element needs the
    // world, the converter needs the element's device, and the frame takes its size from the
    // converter. Destruction runs the other way, so the device outlives its users.
    F2P_FORM_WORLD world;
    F2P_FORM_ELEMENT element;
    PGMIO_F2P f2p;
    PGMIO_BIT_VECTOR frame;
};

TEST(PgmioF2pOptionFrame, Option52SplitsTheCountOverItsRecords)
{
    // The two 16-bit records share one 32-bit count. The first takes the low half 0x5678, the
    // second the high half 0x1234, so the order of the records decides which half goes where.
    OPTION_FRAME_FIXTURE fx({{52, 64, 16, 0xFFFF}, {52, 96, 16, 0xFFFF}});
    fx.f2p.make_option_frame(&fx.frame, &fx.element.element, 0x12345678u, false, false, false, true);
    EXPECT_EQ(bits_at(fx.bytes(), 64, 16), 0x5678u);
    EXPECT_EQ(bits_at(fx.bytes(), 96, 16), 0x1234u);
    // A programming bitstream carries length 0.
    fx.f2p.set_create_pgm_bitstream(true);
    // The same frame is written again, so the 0x5678 of the first pass has to be overwritten with
    // zeros, not merely left out.
    fx.f2p.make_option_frame(&fx.frame, &fx.element.element, 0x12345678u, false, false, false, true);
    EXPECT_EQ(bits_at(fx.bytes(), 64, 32), 0u);
}

TEST(PgmioF2pOptionFrame, PcfDefaultsSwitchChoosesDefaultsOrImageBits)
{
    for (bool defaults : {true, false})
    {
        SCOPED_TRACE(defaults);
        // Set before the converter is built, so the result is the same whether the switch is read
        // at construction or when the frame is made. It is cleared at the end of the round to keep
        // it out of later tests.
        cfg_set_on("PGMIO_USE_PCF_DEFAULTS_FOR_OPTION_BITS", defaults);
        // Option 110: default 0x5A; the image holds 0xA5 at register bits 16 .. 23.
        OPTION_FRAME_FIXTURE fx({{110, 64, 8, 16, 0x5A}}, 0x00A50300u);
        fx.f2p.make_option_frame(&fx.frame, &fx.element.element, 0xFFFFFFFFu, false, false, false, true);
        // 0x5A and 0xA5 are bitwise complements, so a single bit taken from the wrong source
        // changes the result.
        EXPECT_EQ(bits_at(fx.bytes(), 64, 8), defaults ? 0x5Au : 0xA5u);
        cfg_test_clear_overrides();
    }
}

TEST(PgmioF2pOptionFrame, ConfDoneChecksAndTheirNotice)
{
    // Mode and the ignore flag choose between the record's default 0x3 and ones in all four bits.
    // The notice needs more than the ones: ignoring must be asked for and the count must be known,
    // 0xFFFFFFFF standing for an unknown length.
    struct CONDONE_CASE
    {
        const char* label;
        int mode;
        bool ignore;
        std::uint32_t count;
        std::uint32_t value;
        std::size_t notices;
    };
    const CONDONE_CASE cases[] = {
        {"active serial keeps the default", 7, false, 100, 0x3, 0},
        {"ignored: ones and the notice", 7, true, 100, 0xF, 1},
        {"ignored, length unknown: no notice", 7, true, 0xFFFFFFFFu, 0xF, 0},
        {"passive serial: ones, no notice", 0, false, 100, 0xF, 0},
    };
    for (const CONDONE_CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new capture for each case keeps the counts apart: the third case expects no notice
        // directly after the second has posted one.
        MSG_TEST_CAPTURE capture;
        OPTION_FRAME_FIXTURE fx({{48, 64, 4, 0xFFFF, 0x3}});
        fx.f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(c.mode));
        fx.f2p.make_option_frame(&fx.frame, &fx.element.element, c.count, false, false, c.ignore, true);
        EXPECT_EQ(bits_at(fx.bytes(), 64, 4), c.value);
        EXPECT_EQ(f2p_test_messages("IPGMIO_CONDONE_ERROR_CHECKS_DISABLED").size(), c.notices);
    }
}

TEST(PgmioF2pOptionFrame, CramCrcOverrideWritesTheIniValueAndSaysSo)
{
    // Both settings are needed: one turns the override on, the other supplies the value in
    // decimal. 4660 is 0x1234, the form in which the message shows it.
    cfg_set_on("PGMIO_CRAM_CRC_VALUE_OVERRIDE");
    cfg_set_value("PGMIO_CRAM_CRC_VALUE", "4660");
    MSG_TEST_CAPTURE capture;
    // Option 62 at register bit 3 (clear: error detection on); option 65 holds the CRAM CRC.
    OPTION_FRAME_FIXTURE fx({{62, 64, 1, 3}, {65, 96, 32, 0xFFFF}});
    // This is the value being overridden. It must not reach the frame, yet the message has to name
    // it beside the replacement.
    fx.element.element.set_bv_list_crc_value(0xCAFEF00Du);
    fx.f2p.make_option_frame(&fx.frame, &fx.element.element, 100, false, false, false, true);
    EXPECT_EQ(bits_at(fx.bytes(), 96, 32), 4660u);
    const auto posted = f2p_test_messages("IPGMIO_USING_INI_SPECIFIED_CRAM_CRC_VALUE");
    // Stops the test here if no message came, because the lines below index the first one.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].text.find("0x1234"), std::string::npos);
    EXPECT_NE(posted[0].text.find("0xCAFEF00D"), std::string::npos);
    cfg_test_clear_overrides();
}

TEST(PgmioF2pOptionFrame, ZennockVDivisorIsRaisedToTheDeviceMinimum)
{
    struct DIVISOR_CASE
    {
        bool keep;
        std::uint32_t image_value;
        std::uint32_t written;
        std::size_t warnings;
    };
    // The stored number is not the divisor itself: a stored 1 is reported as divisor 2 and a
    // stored 2 as divisor 4. So 1 is raised to 2 with a warning, 3 already meets the minimum and
    // stays, and the keep flag leaves even 1 alone without a warning.
    const DIVISOR_CASE cases[] = {{false, 1, 2, 1}, {true, 1, 1, 0}, {false, 3, 3, 0}};
    for (const DIVISOR_CASE& c : cases)
    {
        SCOPED_TRACE(c.image_value);
        MSG_TEST_CAPTURE capture;
        F2P_TEST_DEVICE described;
        described.pcf = "zennockv_gx25f";
        OPTION_FRAME_FIXTURE fx({{66, 64, 8, 40}}, 0x300, 18, 32, described);
        // The record starts at register bit 40, which is bit 0 of byte 5. The 32-bit option_reg
        // argument does not reach that far, so the byte is written directly, and before the frame
        // is made.
        fx.element.element.get_bitfield()->get_option_reg_base_address()[5] = static_cast<unsigned char>(c.image_value);
        fx.f2p.make_option_frame(&fx.frame, &fx.element.element, 0xFFFFFFFFu, false, false, false, c.keep);
        EXPECT_EQ(bits_at(fx.bytes(), 64, 8), c.written);
        const auto warned = f2p_test_messages("WPGMIO_ED_CLK_DIV_UPDATED");
        ASSERT_EQ(warned.size(), c.warnings);
        if (c.warnings != 0)
        {
            EXPECT_NE(warned[0].text.find("changed to 4, because the previous divisor 2"), std::string::npos);
        }
    }
}

TEST(PgmioF2pOptionFrame, ModifyWritesOneOptionAndRecomputesTheCrc)
{
    // Option 74: the option-frame CRC at byte 16 (16 bits, serial), covering bits 0 .. 127.
    OPTION_FRAME_FIXTURE fx({{107, 10, 3, 8, 0, 0x04}, {74, 128, 16, 0xFFFF}});
    fx.f2p.make_option_frame(&fx.frame, &fx.element.element, 0xFFFFFFFFu, false, false, false, true);
    // Keeps the frame as first written, both to show that a refused change leaves it untouched and
    // to compare the old CRC with the new one.
    const PGMIO_BIT_VECTOR before(fx.frame);
    unsigned char data[1] = {0x5};
    std::uint32_t n_bits = 99;
    // Option 109 has no record on this device. That is an ordinary false result, not a fatal
    // error, and the frame must stay identical byte for byte.
    EXPECT_FALSE(fx.f2p.modify_option_frame(&fx.frame, PGMIO_PCF_OPTIONS_ENUM(109), data, 1, &n_bits));
    EXPECT_EQ(std::memcmp(before.get_base_address(), fx.bytes(), (before.get_bit_size() + 7) / 8), 0);

    // 0x5 is 101 in binary, laid down a column from byte 10 with mask 0x04: bytes 10 and 12 get
    // the bit, byte 11 loses it. These bytes lie in frame bits 80 to 103, inside the range the CRC
    // covers.
    ASSERT_TRUE(fx.f2p.modify_option_frame(&fx.frame, PGMIO_PCF_OPTIONS_ENUM(107), data, 1, &n_bits));
    EXPECT_EQ(n_bits, 3u);
    EXPECT_EQ(fx.bytes()[10] & 0x04, 0x04);
    EXPECT_EQ(fx.bytes()[11] & 0x04, 0x00);
    EXPECT_EQ(fx.bytes()[12] & 0x04, 0x04);
    // The CRC range ends at bit 127, just before the CRC field, so the sum does not depend on its
    // own stored value and can be worked out again from the finished frame.
    EXPECT_EQ(bits_at(fx.bytes(), 128, 16), fx.f2p.calculate_crc(fx.bytes(), 0, 128, PGMIO_CRC_FRAME));
    EXPECT_NE(bits_at(fx.bytes(), 128, 16), bits_at(before.get_base_address(), 128, 16));
    // Read back through both forms.
    EXPECT_EQ(fx.f2p.get_option_data(&fx.frame, PGMIO_PCF_OPTIONS_ENUM(107)), 5u);
}

// Every option code the frame knows, each in a byte of its own, on four converters that take
// different branches (family, mode, programming bitstream, defaults switch): the frame's bytes and
// the messages posted are those of the reference frames recorded below.
TEST(PgmioF2pOptionFrame, EveryOptionCodeWritesTheRecordedFrame)
{
    // One row is one converter setup with its expected result. The digest stands for all 256 frame
    // bytes, and messages holds the posted names in order, each followed by a semicolon, so an
    // extra or repeated message fails too.
    struct WHOLE_FRAME_CASE
    {
        const char* label;
        int family;
        std::uint32_t width;
        const char* pcf;
        std::uint32_t option_reg;
        int mode;
        bool pgm_bitstream;
        bool pcf_defaults;
        std::uint32_t count;
        std::uint64_t frame_digest;
        const char* messages;
    };
    const WHOLE_FRAME_CASE cases[] = {
        {"family 60, passive serial", 60, 8, "p:testdev", 0x300, 0, false, true, 100, 8299045212459267977ull, ""},
        {"family 7, active serial", 7, 8, "p:testdev", 0x12345679, 7, false, true, 100, 8197390221646581902ull, ""},
        {"family 18, programming bitstream", 18, 32, "zennockv_gx25f", 0xA5C30380, 0, true, true, 0xFFFFFFFFu, 6618017083407236883ull,
         "WPGMIO_CANT_USE_CLKUSR_IN_PGMR;"},
        {"family 1, image bits, mode 13", 1, 8, "p:testdev", 0x0F0F0F0E, 13, false, false, 7, 2527024813791950226ull, ""},
    };
    constexpr std::uint32_t n_frame_bits = 2048;
    for (const WHOLE_FRAME_CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        cfg_set_on("PGMIO_USE_PCF_DEFAULTS_FOR_OPTION_BITS", c.pcf_defaults);
        std::vector<F2P_FORM_OPTION> records;
        // Codes 0 to 172 get 8 bits each from bit 64, so option 172 sits at bit 1440, in byte 180.
        // Option 73 starts at byte 200 and option 75 at bit 2032, both beyond that run, so no
        // record starts on top of another.
        for (int option = 0; option <= 172; ++option)
        {
            // The IV record's address is a byte's (its bits go down a column); the others' a bit's.
            const std::int32_t addr = option == 75   ? std::int32_t(n_frame_bits - 16)
                                      : option == 73 ? 200
                                                     : 64 + 8 * option;
            const std::uint16_t size = option == 68 || option == 69 ? 8 : 4;
            // Register bit and default vary with the code, so taking another option's value or the
            // wrong source tends to show. Option 110, for example, starts at register bit 770 % 40
            // = 10 and has default 14.
            records.push_back({option, addr, size, std::uint16_t((option * 7) % 40), std::uint32_t(option & 0xF)});
        }
        F2P_TEST_DEVICE described;
        described.pcf = c.pcf;
        F2P_FORM_WORLD world;
        F2P_FORM_ELEMENT element(world.add_tiny(c.family, c.width, 2, {}, records, described), c.option_reg);
        PGMIO_F2P f2p(element.device(), "part");
        f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(c.mode));
        f2p.set_create_pgm_bitstream(c.pgm_bitstream);
        f2p.set_device_id(0x2B0A10DDu);
        element.element.set_bv_list_crc_value(0x600DF00Du);
        PGMIO_BIT_VECTOR frame(n_frame_bits, false, PGMIO_OPTION_FRAME);
        // Capturing starts after construction and setup, so the list holds what making the frame
        // posts.
        MSG_TEST_CAPTURE capture;
        f2p.make_option_frame(&frame, &element.element, c.count, false, false, false, false);
        // FNV-1a over the frame bytes: xor first, then multiply, with the product wrapping at 64
        // bits. The result depends on the position of a byte as well as its value. A mismatch
        // prints the new digest in hexadecimal, whereas the table holds decimal numbers.
        std::uint64_t digest = 0xcbf29ce484222325ull;
        for (std::uint32_t i = 0; i < n_frame_bits / 8; ++i)
            digest = (digest ^ frame.get_base_address()[i]) * 0x100000001b3ull;
        std::string posted;
        for (const MSG_TEST_RECORD& r : capture.messages())
            posted += r.name + ";";
        EXPECT_EQ(digest, c.frame_digest) << std::hex << digest;
        EXPECT_EQ(posted, c.messages);
        cfg_test_clear_overrides();
    }
}

TEST(PgmioF2pOptionFrame, Option167ReadsWithItsTwoBitsSwapped)
{
    // Option 167 is two bits wide so that a swap is visible. Option 166 has 33 bits, one more than
    // the form returning a 32-bit number can hold.
    OPTION_FRAME_FIXTURE fx({{167, 64, 2, 0xFFFF}, {166, 80, 33, 0xFFFF}});
    fx.frame.get_base_address()[8] = 0x01;  // frame bits 64, 65 = 1, 0
    std::uint32_t n_bits = 0;
    // The byte form hands over an array that the caller must free with delete[], which the array
    // form of unique_ptr does.
    std::unique_ptr<unsigned char[]> bytes(
        fx.f2p.get_option_data(&fx.frame, PGMIO_PCF_OPTIONS_ENUM(167), 8, &n_bits));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(n_bits, 2u);
    // Read in plain order, the bits 1, 0 would give 0x01. The swap moves the set bit up to 0x02.
    EXPECT_EQ(bytes[0], 0x02);
    // This form returns 0 for a missing record, so a caller cannot tell that from an option whose
    // bits are zero.
    EXPECT_EQ(fx.f2p.get_option_data(&fx.frame, PGMIO_PCF_OPTIONS_ENUM(160)), 0u);  // absent
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p.get_option_data(&fx.frame, PGMIO_PCF_OPTIONS_ENUM(166)), "total_bits <= 32",
                                "PGMIO");
}

TEST(PgmioF2pOptionFrame, FrameGeneratorFlowMapsTheOptionFirst)
{
    NPCF_DEVICE_INFO family("fam_gen", 32);
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_TYPE(2), 4));
    // The family is registered before the device that names it is added and before the converter
    // is built on that device.
    newholme_test_register_family(family);
    F2P_TEST_WORLD world;
    F2P_TEST_DEVICE described;
    described.fbgen = true;
    described.family_pcf = "FAM_GEN";
    described.family = 61;
    const ZUR_UROICE* device = world.add(described, pgmio_test_make_fbgen_fpga());
    PGMIO_F2P f2p(device, "part");
    PGMIO_BIT_VECTOR frame(64, false, PGMIO_OPTION_FRAME);
    unsigned char data[1] = {1};
    std::uint32_t n_bits = 0;
    // Option 63 has no generator counterpart; 62 has one, but this device has no option bits.
    EXPECT_FATAL_INTERNAL_ERROR(f2p.get_option_data(&frame, PGMIO_PCF_OPTIONS_ENUM(63)),
                                "fbgen_option < UINT(NPCF_OB_DATA_MAX)", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.modify_option_frame(&frame, PGMIO_PCF_OPTIONS_ENUM(63), data, 1, &n_bits),
                                "fbgen_option < UINT(NPCF_OB_DATA_MAX)", "PGMIO");
    // Option 62 gets past the mapping check that stops 63 and fails at the next one, which shows
    // the order: map the code first, then look for the option bits. Reading and modifying go
    // through the same two checks.
    EXPECT_FATAL_INTERNAL_ERROR(f2p.get_option_data(&frame, PGMIO_PCF_OPTIONS_ENUM(62)), "m_fbgen_option_bits != NULL",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.modify_option_frame(&frame, PGMIO_PCF_OPTIONS_ENUM(62), data, 1, &n_bits),
                                "m_fbgen_option_bits != NULL", "PGMIO");
}

TEST(PgmioF2pOptionFrame, NameRecordKeepsFlagsAndABoundedName)
{
    PGMIO_F2P::ELEMENT_NAME_RECORD record;
    // Fills the record with a nonzero pattern, so that flag bits left over or a missing terminator
    // would show.
    std::memset(&record, 0x55, sizeof record);
    PGMIO_F2P::do_gen_strncpy(&record, "", true, false, true, true, false, false, false, false);
    EXPECT_STREQ(record.m_name, "None");
    // The flags are packed in argument order from bit 0: arguments 0, 2 and 3 are true here,
    // giving 1 + 4 + 8 = 0x0D. Below, arguments 1 and 7 give 0x02 + 0x80 = 0x82.
    EXPECT_EQ(record.m_flags, 0x0D);
    PGMIO_F2P::do_gen_strncpy(&record, nullptr, false, true, false, false, false, false, false, true);
    EXPECT_STREQ(record.m_name, "None");
    EXPECT_EQ(record.m_flags, 0x82);
    const std::string longer(40, 'x');
    PGMIO_F2P::do_gen_strncpy(&record, longer.c_str(), false, false, false, false, false, false, false, false);
    // 40 characters are cut to 31 and a terminator. Building a string from m_name depends on that
    // terminator.
    EXPECT_EQ(std::string(record.m_name), std::string(31, 'x'));
}

// ---- CBI header

TEST(PgmioF2pCbiHeader, OptionBytesAppearThreeTimesAndOption45OnlyOnce)
{
    // 37: 64 header bits of ones; 42: 24 option bits from bit 64; 45: one bit at byte 30.
    OPTION_FRAME_FIXTURE fx({{37, 0, 64, 0xFFFF}, {42, 64, 24, 0xFFFF, 0xABCDEF}, {45, 30, 1, 0xFFFF, 1, 0x01}},
                            0x300, 16);
    unsigned char frame[44] = {};
    // Option 42 starts at bit 64, byte 8, and its three bytes are stored low byte first. The
    // copies fill bytes 8 to 10, 11 to 13 and 14 to 16.
    fx.f2p.make_cbi_header_frame(fx.element.element.get_bitfield(), frame, 0xFFFFFFFFu, false, false);
    const unsigned char expected_block[3] = {0xEF, 0xCD, 0xAB};
    for (unsigned copy = 0; copy < 3; ++copy)
        EXPECT_EQ(std::memcmp(frame + 8 + 3 * copy, expected_block, 3), 0) << copy;
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(frame[i], 0xFF) << i;
    // Byte 17 directly follows the third copy, so a zero here rules out a fourth.
    EXPECT_EQ(frame[17], 0x00);
    EXPECT_EQ(frame[30], 0x01);
}

// ---- CFF frames

TEST(PgmioF2pCff, RepetitionFactorFollowsOption108)
{
    // Value is what option 108 holds and count2 how often a word is then repeated in the frame.
    // The mapping is not monotonic: 0 and 1 give 2, 2 gives 4, 3 gives 1. A missing record counts
    // as 4, and 7 in a 2-bit record is cut to 3, hence 1.
    struct REPEAT_CASE
    {
        const char* label;
        bool record;
        std::uint16_t size;
        std::uint32_t value;
        std::uint32_t count2;
    };
    const REPEAT_CASE cases[] = {{"0", true, 2, 0, 2},   {"1", true, 2, 1, 2},       {"2", true, 2, 2, 4},
                                 {"3", true, 2, 3, 1},   {"masked to 2 bits", true, 2, 7, 1},
                                 {"missing", false, 2, 0, 4}};
    for (const REPEAT_CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<F2P_FORM_OPTION> records;
        if (c.record)
            records.push_back({108, 64, c.size, 0xFFFF, c.value});
        F2P_FORM_WORLD world;
        F2P_FORM_ELEMENT element(world.add_tiny(60, 8, 2, {}, records), 0x300);
        const PGMIO_F2P f2p(element.device(), "part");
        f2p.make_cff_frame(&element.element);
        const auto cff = f2p_form_frames(element.element, PGMIO_CFF_FRAME);
        ASSERT_EQ(cff.size(), 1u);
        const std::uint32_t word_bits = f2p.get_frame_padding_bits() + f2p.get_frame_bits();
        ASSERT_EQ(cff[0]->get_bit_size(), c.count2 * word_bits);
        // Data word 7 (line bits 7 of the line buffers) repeated count2 times.
        const unsigned char* b = cff[0]->get_base_address();
        // Data word k starts at byte count2 * (k + 1), as one word precedes the data and a word is
        // one byte at width 8. With count2 = 1 there is nothing to compare and the loop does not
        // run.
        for (std::uint32_t r = 1; r < c.count2; ++r)
            EXPECT_EQ(b[c.count2 * 8 + r], b[c.count2 * 8]);
    }
    F2P_FORM_WORLD world;
    // A 3-bit record keeps the value 5, which has no entry in the mapping above, so it is refused
    // instead of being cut to two bits.
    F2P_FORM_ELEMENT element(world.add_tiny(60, 8, 2, {}, {{108, 64, 3, 0xFFFF, 5}}), 0x300);
    const PGMIO_F2P f2p(element.device(), "part");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.make_cff_frame(&element.element), "Illegal IOCSR repetition factor", "PGMIO");
}

TEST(PgmioF2pCff, LineCloseToAFrameEndAddsAnExtraFrame)
{
    // Two frames hold 1200 line bits. A line of 1198 leaves 2 bits of room and needs a third
    // frame, while 1195 leaves 5 and still fits in two.
    for (const auto& [longest, frames] : {std::pair<std::uint32_t, std::size_t>{2 * 600 - 2, 3}, {2 * 600 - 5, 2}})
    {
        SCOPED_TRACE(longest);
        F2P_FORM_WORLD world;
        const ZUR_UROICE* device = world.add_tiny(60, 8, 2);
        PGMIO_F2P_CONSTANTS* constants = pgmio_device_pcf_file_info(*device)->front()->get_f2p_constants();
        for (unsigned i = 0; i < 8; ++i)
            constants->set_dorlin_cff_data(i, i == 0 ? longest : 0);
        F2P_FORM_ELEMENT element(device, 0x300, 0, 2 * 600);
        const PGMIO_F2P f2p(device, "part");
        // The numbers of this test are built on 600 bits per frame, so it stops if the geometry
        // differs.
        ASSERT_EQ(f2p.get_parallel_frame_size(), 600u);
        f2p.make_cff_frame(&element.element);
        EXPECT_EQ(f2p_form_frames(element.element, PGMIO_CFF_FRAME).size(), frames);
        // Line 0 ends at bit D - 1 of its buffer, the last data bit of the CFF frames.
        const auto cff = f2p_form_frames(element.element, PGMIO_CFF_FRAME);
        const unsigned char* section = element.element.get_bitfield()->get_cff_base_address();
        // The extra frame shifts the end of the line by 4 bits. For 1198, D is 1202, so the last
        // bit is word 1 of frame 2. For 1195, D stays 1195, and the last bit is word 594 of frame
        // 1.
        const std::uint32_t D = frames == 3 ? longest + 4 : longest;
        const std::uint32_t k = (D - 1) % 600, o = (D - 1) / 600;
        const unsigned char* b = cff[o]->get_base_address();
        EXPECT_EQ(option_bit_at(b, 4 * (k + 1) * 8), option_bit_at(section, longest - 1));
    }
}
}  // namespace
