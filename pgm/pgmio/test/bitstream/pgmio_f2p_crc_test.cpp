// The converter's CRCs against catalogued values, against plain bit-serial references over
// random ranges, and (when python3 is there) against python's zlib and crcmod.
#include "pgmio_f2p.h"

#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_test_world.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace
{
// The ASCII digits 1 to 9, the input for which CRC catalogues publish check values: nine bytes,
// hence the 72 bits passed with it.
const unsigned char k_check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Bit 0 is the least significant bit of byte 0, so bit 10 is bit 2 of byte 1. The references below
// share this numbering, and data must reach at least to byte bit / 8.
bool bit_of(const unsigned char* data, std::uint64_t bit)
{
    return ((data[bit / 8] >> (bit % 8)) & 1) != 0;
}

// One step of a reflected CRC: the register shifts right, so polynomials are given bit-reversed
// without their top term, as 0xA001 for 0x8005 or 0x88 for 0x11. There is no final inversion, so
// results are raw register values.
std::uint32_t feed(std::uint32_t reg, bool bit, std::uint32_t polynomial)
{
    return ((reg ^ (bit ? 1u : 0u)) & 1) ? (reg >> 1) ^ polynomial : reg >> 1;
}

// With n = 0 the register comes back unchanged, and a result can be the start value for the bits
// that follow.
std::uint32_t serial(const unsigned char* data, std::uint64_t first, std::uint64_t n, std::uint32_t reg,
                     std::uint32_t polynomial)
{
    for (std::uint64_t i = 0; i < n; ++i)
        reg = feed(reg, bit_of(data, first + i), polynomial);
    return reg;
}

// Lanes from the highest, each over the frame's words.
std::uint32_t lane_major(const PGMIO_F2P& f2p, const unsigned char* data, std::uint32_t first_bit, std::uint32_t reg)
{
    const std::uint32_t W = f2p.get_cb_data_width();
    const std::uint32_t F = f2p.get_parallel_frame_size();
    // The division drops the bit position inside the word: with W = 8, bits 40 to 47 give w0 = 5
    // and hence the same CRC.
    const std::uint64_t w0 = first_bit / W;
    // The test reads the lane before decrementing it, so the unsigned counter runs from W - 1
    // through 0 and stops. Within a lane the words ascend; for W = 32, word 2 and lane 31 the bit
    // read is bit 7 of byte 8 + 3 = 11.
    for (std::uint32_t lane = W; lane-- > 0;)
        for (std::uint64_t w = w0; w < w0 + F; ++w)
            reg = feed(reg, bit_of(data, (w * W / 8 + lane / 8) * 8 + lane % 8), 0xC8DF352F);
    return reg;
}

// The CRAM CRC of one 8-bit parallel frame, bit by bit.
std::uint32_t cram_reference(const PGMIO_F2P& f2p, const std::vector<PGMIO_ERAM_LOCATIONS>& eram,
                             const unsigned char* data, std::uint32_t first_bit, std::uint16_t frame,
                             std::uint32_t n_bits, std::uint32_t reg)
{
    const std::int64_t F = f2p.get_parallel_frame_size();
    // A partial word counts as a whole one: 9 bits give e = 2, so 16 bits enter the CRC.
    const std::uint32_t e = (n_bits + 7) / 8;
    for (std::uint32_t j = 0; j < e; ++j)
        for (unsigned k = 0; k < 8; ++k)
        {
            // u is the row that the memory locations are compared with. Each lane holds F minus
            // its padding data bits, numbered after those of the lower lanes, and the first word
            // fed is the lane's highest row. With F = 600 and paddings 0 and 5, lane 1 at j = 0 is
            // row 600 + 595 - 1 = 1194.
            std::int64_t u = 0;
            for (unsigned i = 0; i < k; ++i)
                u += F - f2p.get_parallel_padding_bits(i);
            u += F - f2p.get_parallel_padding_bits(k) - 1 - j;
            // A lane with padding gets a zero in the last word fed, whatever the amount of
            // padding. Lanes without padding keep their data there, which is why the plain device
            // yields the standard CRC-32.
            bool zero = j == e - 1 && f2p.get_parallel_padding_bits(k) > 0;
            // A location covers the frames from its start column up to, but not including, start
            // plus size. In those frames it blanks m_n_row runs of m_row_size rows, m_row_step
            // apart. Overlapping locations are harmless, as zero is set and not toggled.
            for (const PGMIO_ERAM_LOCATIONS& L : eram)
                if (frame >= L.m_start_column && frame < L.m_start_column + L.m_col_size)
                    for (unsigned m = 0; m < L.m_n_row; ++m)
                    {
                        const std::int64_t a = L.m_start_row + std::int64_t(m) * L.m_row_step;
                        if (u >= a && u < a + L.m_row_size)
                            zero = true;
                    }
            // The data index skips the lane's padding words: with padding 5, lane 1 at j = 0 reads
            // bit first_bit + 41. A masked bit still takes its step in the CRC, as a 0, and its
            // data is not read.
            const bool bit =
                !zero && bit_of(data, first_bit + 8 * (std::uint64_t(j) + f2p.get_parallel_padding_bits(k)) + k);
            reg = feed(reg, bit, 0xEDB88320);
        }
    return reg;
}

// Each byte is the low byte of one generator draw. The standard fixes the mt19937 sequence, so a
// seed gives the same bytes on each platform, and the call advances rng for the draws after it.
std::vector<unsigned char> random_bytes(std::mt19937& rng, std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

// A DORLIN device with the given pads per line (F = 8 x 600 - their sum) and memory locations.
const ZUR_UROICE* dorlin(F2P_TEST_WORLD& world, const std::vector<std::uint32_t>& pads,
                         const std::vector<PGMIO_ERAM_LOCATIONS>& eram = {})
{
    PGMIO_TEST_F2P_SET set = pgmio_test_family_f2p_geometry(60);
    set.pads = pads;
    std::uint32_t sum = 0;
    for (std::uint32_t p : pads)
        sum += p;
    // The frame size has to follow the pads: {0, 5, 2, 0, 7, 1, 0, 3} add up to 18 and leave 4782
    // bits.
    set.frame_bits = 8 * 600 - sum;
    set.eram = eram;
    return world.add(F2P_TEST_DEVICE{}, pgmio_test_make_f2p_set(set));
}

// Anchors the start values and polynomials to published numbers, which a mistake shared by the
// code and the references in this file could not satisfy.
TEST(PgmioF2pCrc, CatalogueValues)
{
    F2P_TEST_WORLD world;
    const PGMIO_F2P gorse(world.add_family(55), "p");
    EXPECT_EQ(gorse.calculate_crc(k_check, 0, 72, PGMIO_CRC_FRAME), 0x4B37u);
    EXPECT_EQ(gorse.calculate_crc(k_check, 0, 72, PGMIO_CRC_EDCRC), 0x4B37u);
    // Starting from register 0, the byte 0x80 has its one set bit fed last, so the polynomial is
    // applied once and not shifted again: 0xA001. For 0x01 the set bit goes first and seven more
    // steps follow, giving 0xC0C1.
    EXPECT_EQ(gorse.single_crc(0, 0x01), 0xC0C1);
    EXPECT_EQ(gorse.single_crc(0, 0x80), 0xA001);
    EXPECT_EQ(gorse.single_crc(0, 0xFF), 0x4040);
    const PGMIO_F2P legacy(world.add_family(26), "p");
    EXPECT_EQ(legacy.calculate_crc(k_check, 0, 72, PGMIO_CRC_FRAME), 0xC2u);
    EXPECT_EQ(legacy.calculate_crc8(k_check, 0, 72, 0xFF), 0xC2u);
    // Catalogues list this CRC inverted, as 0x1697D06A; the function returns the register without
    // that final inversion.
    EXPECT_EQ(PGMIO_F2P::calculate_hps_crc(k_check, 72, 0xFFFFFFFF), 0xE9682F95u);
    EXPECT_EQ(PGMIO_F2P::calculate_hps_crc(k_check, 72, 0x80000000), 0xA1E48517u);
    const PGMIO_F2P plain(dorlin(world, std::vector<std::uint32_t>(8, 0)), "p");
    std::uint32_t cram = 0xFFFFFFFF;
    plain.calculate_dln_cram_crc(k_check, 0, 0, 72, &cram);
    // The usual CRC-32 check value 0xCBF43926 before its final inversion. It needs a device with
    // no pads and no memory locations, so that no bit is masked.
    EXPECT_EQ(cram, 0x340BC6D9u);
}

TEST(PgmioF2pCrc, BitRangesEqualTheBitSerialDefinition)
{
    F2P_TEST_WORLD world;
    const PGMIO_F2P gorse(world.add_family(55), "p");
    const PGMIO_F2P legacy(world.add_family(26), "p");
    std::mt19937 rng(7);
    const std::vector<unsigned char> data = random_bytes(rng, 700);
    for (int round = 0; round < 300; ++round)
    {
        const std::uint32_t first = rng() % 2000;
        // Keeps first + n below 5600, the size of the buffer in bits. Starts and lengths fall
        // anywhere within a byte, and n may be 0, which must return the start value.
        const std::uint32_t n = rng() % (8 * 700 - first);
        const std::uint8_t start8 = static_cast<std::uint8_t>(rng());
        const std::uint32_t start32 = rng();
        SCOPED_TRACE(std::to_string(first) + "+" + std::to_string(n));
        ASSERT_EQ(gorse.calculate_crc(data.data(), first, n, PGMIO_CRC_FRAME), serial(data.data(), first, n, 0xFFFF, 0xA001));
        ASSERT_EQ(legacy.calculate_crc(data.data(), first, n, PGMIO_CRC_EDCRC), serial(data.data(), first, n, 0xFF, 0x88));
        ASSERT_EQ(legacy.calculate_crc8(data.data(), first, n, start8), serial(data.data(), first, n, start8, 0x88));
        // This function takes no first bit, so its reference starts at bit 0 with the same length.
        ASSERT_EQ(PGMIO_F2P::calculate_hps_crc(data.data(), n, start32), serial(data.data(), 0, n, start32, 0xC8DF352F));
    }
}

TEST(PgmioF2pCrc, LaneMajorCrcAndTheWideEdcrc)
{
    for (std::uint32_t width : {8u, 32u})
    {
        SCOPED_TRACE(width);
        F2P_TEST_WORLD world;
        const PGMIO_F2P zv(world.add_family(18, width), "p");
        const PGMIO_F2P es_die(world.add_family(51, width, 575), "p");
        std::mt19937 rng(width);
        const std::vector<unsigned char> data = random_bytes(rng, 1200);
        for (int round = 0; round < 20; ++round)
        {
            const std::uint32_t first = (rng() % 40) * width + rng() % width;  // the word counts, not the bit
            const std::uint32_t start = rng();
            // The reference takes no length: the CRC runs over a whole parallel frame from the
            // word holding first, even though 0 is passed here.
            ASSERT_EQ(zv.calculate_crc32_reverse(data.data(), first, 0, start), lane_major(zv, data.data(), first, start));
        }
        // The EDCRC is the register's low W bits reversed, from 0x80000000 (0 for the
        // engineering-sample dies of family 51) unless PGMIO_CRC32_IV says otherwise.
        const auto reversed = [width](std::uint32_t reg) {
            // Bit i of the result is bit width - 1 - i of the register. At width 8 a low byte of
            // 0x13 becomes 0xC8, and the upper 24 bits are dropped.
            std::uint32_t out = 0;
            for (std::uint32_t i = 0; i < width; ++i)
                out |= ((reg >> (width - 1 - i)) & 1) << i;
            return out;
        };
        // The EDCRC covers the complete frame from word 64 / width although 100 bits are asked
        // for. The frame CRC two lines down is still the serial 16-bit one and does honour the
        // 100.
        EXPECT_EQ(zv.calculate_crc(data.data(), 64, 100, PGMIO_CRC_EDCRC), reversed(lane_major(zv, data.data(), 64, 0x80000000)));
        EXPECT_EQ(es_die.calculate_crc(data.data(), 64, 100, PGMIO_CRC_EDCRC), reversed(lane_major(es_die, data.data(), 64, 0)));
        EXPECT_EQ(zv.calculate_crc(data.data(), 64, 100, PGMIO_CRC_FRAME), serial(data.data(), 64, 100, 0xFFFF, 0xA001));
        // A numeric setting replaces the family's start value, here the 0 of the family 51 die;
        // the text set next does not parse, and the default applies again.
        cfg_set_value("PGMIO_CRC32_IV", "0x1234");
        EXPECT_EQ(es_die.calculate_crc(data.data(), 64, 100, PGMIO_CRC_EDCRC), reversed(lane_major(es_die, data.data(), 64, 0x1234)));
        cfg_set_value("PGMIO_CRC32_IV", "not a number");
        EXPECT_EQ(zv.calculate_crc(data.data(), 64, 100, PGMIO_CRC_EDCRC), reversed(lane_major(zv, data.data(), 64, 0x80000000)));
        // The setting is made through a free function and not on the world, so it must go before
        // the next width and the later tests. The checks after it was set are EXPECTs, which do
        // not leave the test, so a failed one still gets here.
        cfg_test_clear_overrides();
    }
}

// The sizes leave different tails after steps of 64 and 8 words: 1024 leaves none, 961 and 1025
// leave one word, 1087 leaves 63, and 1007 leaves 7 after the steps of 8.
TEST(PgmioF2pCrc, LaneMajorCrcOfEveryWidthAndFrameSizeMatchesTheBitLoop)
{
    // Frame sizes at every remainder that matters to the gather's 8- and 64-word steps (and
    // large enough for a frame to hold the header fields at W = 8).
    const std::uint32_t sizes[] = {961, 1000, 1001, 1007, 1024, 1025, 1087};
    std::mt19937 rng(98);
    // Room for the worst case: a start at word 1087 followed by 1087 words of 4 bytes ends at byte
    // 8696, within the 8760 allocated.
    const std::vector<unsigned char> data = random_bytes(rng, 4 * 1087 * 2 + 64);
    for (std::uint32_t width : {8u, 32u})
        for (std::uint32_t size : sizes)
        {
            SCOPED_TRACE(std::to_string(width) + " bits x " + std::to_string(size) + " words");
            F2P_TEST_WORLD world;
            PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(18, width);
            geometry.parallel_frame_size = size;
            geometry.pad = 0;
            geometry.frame_bits = size * width + 32;  // no phantom bits beside the 32-bit EDCRC
            F2P_TEST_DEVICE described;
            described.family = 18;
            const PGMIO_F2P f2p(world.add(described, pgmio_test_make_f2p_set(geometry)), "p");
            // Confirms that the described geometry took effect; otherwise the loop could pass
            // while testing one size over and over.
            ASSERT_EQ(f2p.get_parallel_frame_size(), size);
            ASSERT_EQ(f2p.get_cb_data_width(), width);
            // Starts on word 0, on words off an 8-word boundary and a full frame in. The extra 3
            // bits lie inside the word and must not change the result.
            for (std::uint32_t word : {0u, 1u, 7u, size})
            {
                const std::uint32_t start = rng();
                ASSERT_EQ(f2p.calculate_crc32_reverse(data.data(), word * width + 3, 0, start),
                          lane_major(f2p, data.data(), word * width + 3, start));
            }
        }
}

TEST(PgmioF2pCrc, CramCrcMasksMemoryRowsAndLastWordPadding)
{
    F2P_TEST_WORLD world;
    // The locations start at frames 4 and 5. Rounds draw frames 2 to 7, so frames ahead of both,
    // which must stay unmasked, are mixed with masked ones.
    const std::vector<PGMIO_ERAM_LOCATIONS> eram = {PGMIO_ERAM_LOCATIONS(4, 100, 50, 5, 3, 7),
                                                    PGMIO_ERAM_LOCATIONS(5, 3000, 1, 2, 1, 400)};
    const PGMIO_F2P f2p(dorlin(world, {0, 5, 2, 0, 7, 1, 0, 3}, eram), "p");
    std::mt19937 rng(3);
    const std::vector<unsigned char> data = random_bytes(rng, 1400);
    for (int round = 0; round < 40; ++round)
    {
        const std::uint32_t first = rng() % 800;
        // From 1 to 4800 bits, the full 600 words, so lengths that have to be rounded up to a word
        // occur too. The furthest bit the reference can read is 799 + 8 x 606 + 7 = 5654, in byte
        // 706 of the 1400.
        const std::uint32_t n_bits = 1 + rng() % 4800;
        const std::uint16_t frame = static_cast<std::uint16_t>(2 + rng() % 6);
        const std::uint32_t start = rng();
        SCOPED_TRACE(std::to_string(first) + "+" + std::to_string(n_bits) + " frame " + std::to_string(frame));
        std::uint32_t crc = start;
        f2p.calculate_dln_cram_crc(data.data(), first, frame, n_bits, &crc);
        ASSERT_EQ(crc, cram_reference(f2p, eram, data.data(), first, frame, n_bits, start));
    }
    // Running: two frames in turn give the CRC of both.
    std::uint32_t running = 0xFFFFFFFF;
    f2p.calculate_dln_cram_crc(data.data(), 0, 5, 4800, &running);
    f2p.calculate_dln_cram_crc(data.data(), 8, 9, 4800, &running);
    // The inner call gives the register after the first frame and the outer one continues from it,
    // just as crc is read and written in place by the two calls above.
    EXPECT_EQ(running, cram_reference(f2p, eram, data.data(), 8, 9, 4800,
                                      cram_reference(f2p, eram, data.data(), 0, 5, 4800, 0xFFFFFFFF)));
    // A masked frame differs from the same bits of an unmasked one.
    std::uint32_t masked = 0;
    std::uint32_t open = 0;
    f2p.calculate_dln_cram_crc(data.data(), 0, 5, 4800, &masked);
    f2p.calculate_dln_cram_crc(data.data(), 0, 20, 4800, &open);
    EXPECT_NE(masked, open);
}

// GORSE at W = 8: 600 words, 5 phantom bits a line, F = 4776, so a frame of 4840 bits (start 8,
// CRC 16, phantom 40).  A LUTRAM location on frames 2 .. 5 whose one row list entry is 4000
// (700 rows in one group, below the lanes' last data bit 4759): frame bit 4000 is lane 6, word 170; 4001 is lane 6, word 169.
struct LUTRAM_CASE
{
    F2P_TEST_WORLD world;
    // A plain pointer obtained from world, which is therefore kept beside it. A PGMIO_F2P built on
    // it should be declared after the fixture, so that it is destroyed first.
    const ZUR_UROICE* device;
    std::unique_ptr<PGMIO_BITFIELD> image;
    LUTRAM_CASE()
    {
        PGMIO_TEST_F2P_SET set = pgmio_test_family_f2p_geometry(55);
        // One location for each outcome checked in EdcrcByMemoryKind: from frame 10 a zero EDCRC,
        // from 12 a zero only at an offset, at 16 a fatal error, and from 2 rows that are masked
        // under control of the image.
        set.eram = {PGMIO_ERAM_LOCATIONS(10, 0, 0, 0, 2, 0, 0, 0, 0, 2, true, PGMIO_MEMORY_TYPE_ENUM(1)),
                    PGMIO_ERAM_LOCATIONS(12, 0, 0, 0, 1, 0, 0, 0, 2, 1, true, PGMIO_MEMORY_TYPE_ENUM(2)),
                    PGMIO_ERAM_LOCATIONS(16, 0, 0, 0, 1, 0, 0, 0, 0, 1, true, PGMIO_MEMORY_TYPE_ENUM(5)),
                    PGMIO_ERAM_LOCATIONS(2, 4000, 0, 700, 4, 700, 0, 0, 0, 4, true, PGMIO_PCF_LUTRAM)};
        F2P_TEST_DEVICE described;
        described.family = 55;
        device = world.add(described, pgmio_test_make_f2p_set(set));
        image = std::make_unique<PGMIO_BITFIELD>("test", 4776ul * 70ul);
    }
    void set_mode_bit()
    {
        // row 4000 + 41, column 10 + 70 - 4 - 2
        const std::uint64_t bit = std::uint64_t(4000 + 41) * 70 + 74;
        image->get_base_address()[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    }
};

TEST(PgmioF2pCrc, EdcrcByMemoryKind)
{
    LUTRAM_CASE c;
    const PGMIO_F2P f2p(c.device, "p");
    std::mt19937 rng(5);
    // 4840 bits are the 605 bytes copied in below. The CRC range starts after the 8 start bits and
    // stops before the 16 CRC bits, which leaves 4840 - 24 = 4816.
    PGMIO_BIT_VECTOR frame(4840, false, PGMIO_CORE_FRAME);
    const std::vector<unsigned char> bytes = random_bytes(rng, 605);
    std::memcpy(frame.get_base_address(), bytes.data(), bytes.size());
    const std::uint32_t first = 8;
    const std::uint32_t n = 4816;

    EXPECT_EQ(f2p.calculate_edcrc(c.image.get(), &frame, 10, first, n), 0u);  // kind 1
    EXPECT_EQ(f2p.calculate_edcrc(c.image.get(), &frame, 14, first, n), 0u);  // kind 2 at 12 + offset 2
    EXPECT_NE(f2p.calculate_edcrc(c.image.get(), &frame, 12, first, n), 0u);  // before that offset
    EXPECT_FATAL_INTERNAL_ERROR(f2p.calculate_edcrc(c.image.get(), &frame, 16, first, n), "!found_eram_location",
                                "PGMIO");
    // No location covers frame 20, so the EDCRC is the ordinary 16-bit CRC of the range with
    // nothing masked.
    EXPECT_EQ(f2p.calculate_edcrc(c.image.get(), &frame, 20, first, n),
              serial(frame.get_base_address(), first, n, 0xFFFF, 0xA001));

    // Toggles lane 6 of one word in a copy; frame itself stays as the baseline. Lanes hold 595
    // data bits, so lane 6 ends at 6 x 595 + 594 = 4164. Bit 4000 is 164 below that, and 5 phantom
    // words and the start byte bring it to byte 170.
    const auto edcrc_with_flip = [&](std::size_t byte) {
        PGMIO_BIT_VECTOR flipped(frame);
        flipped.get_base_address()[byte] ^= 0x40;
        return f2p.calculate_edcrc(c.image.get(), &flipped, 3, first, n);
    };
    const std::uint32_t lutram = f2p.calculate_edcrc(c.image.get(), &frame, 3, first, n);
    EXPECT_NE(lutram, f2p.calculate_edcrc(c.image.get(), &frame, 20, first, n));
    EXPECT_EQ(edcrc_with_flip(169), lutram);  // k = 1: always forced to 0
    EXPECT_NE(edcrc_with_flip(170), lutram);  // k = 0: kept while the mode bit is clear
    // Comes after the checks that need the mode bit clear, because the fixture has no way to clear
    // it again.
    c.set_mode_bit();
    // The unflipped EDCRC is computed anew rather than compared with lutram: setting the mode bit
    // forces a bit to 0 and may change the baseline too.
    EXPECT_EQ(edcrc_with_flip(170), f2p.calculate_edcrc(c.image.get(), &frame, 3, first, n));

    // One byte less than the 4840 bits that the frame's parts add up to, which the size check must
    // refuse.
    PGMIO_BIT_VECTOR short_frame(4832, false, PGMIO_CORE_FRAME);
    EXPECT_FATAL_INTERNAL_ERROR(f2p.calculate_edcrc(c.image.get(), &short_frame, 3, first, n),
                                "bit_vector->get_bit_size() == m_frame_bits + m_n_serial_crc_bits + "
                                "m_n_random_frame_filler_bits + m_n_serial_start_bits + m_n_phantom_bits + "
                                "n_non_w4_frame_start_pad_bits",
                                "PGMIO");
    // A family 55 device set up without memory locations: the EDCRC needs a location list even for
    // a frame that would match none.
    F2P_TEST_WORLD world;
    const PGMIO_F2P no_eram(world.add_family(55), "p");
    EXPECT_FATAL_INTERNAL_ERROR(no_eram.calculate_edcrc(c.image.get(), &frame, 3, first, n), "eram_locations != NULL",
                                "PGMIO");
}

TEST(PgmioF2pCrc, EdcrcOfAnElementReadsTheElementsImage)
{
    LUTRAM_CASE c;
    const PGMIO_F2P f2p(c.device, "p");
    std::mt19937 rng(7);
    PGMIO_BIT_VECTOR frame(4840, false, PGMIO_CORE_FRAME);
    const std::vector<unsigned char> bytes = random_bytes(rng, 605);
    std::memcpy(frame.get_base_address(), bytes.data(), bytes.size());
    PGM_CHAIN_ELEMENT element(c.device);
    element.set_bitfield(new PGMIO_BITFIELD("test", 4776ul * 70ul));
    // The mode bit is set in the fixture's image only: the element's image decides.
    c.set_mode_bit();
    const std::uint32_t from_element = f2p.calculate_edcrc_for_pr(&element, &frame, 3, 8, 4816);
    // Forcing a frame bit to 0 alters the CRC if that bit was 1, so this inequality depends on the
    // bytes drawn from seed 7; another seed could make the two equal.
    EXPECT_NE(from_element, f2p.calculate_edcrc(c.image.get(), &frame, 3, 8, 4816));
    EXPECT_EQ(from_element, f2p.calculate_edcrc(element.get_bitfield(), &frame, 3, 8, 4816));
    EXPECT_EQ(f2p.calculate_edcrc_for_pr(&element, &frame, 20, 8, 4816),
              serial(frame.get_base_address(), 8, 4816, 0xFFFF, 0xA001));
}

TEST(PgmioF2pCrc, LutramPositionOutsideEveryLaneIsFatalEvenWhenKept)
{
    // One row of 61 positions from 4700: the last, 4760 (k = 60, kept while its mode bit is
    // clear), lies past the lanes' last data bit 4759.
    F2P_TEST_WORLD world;
    PGMIO_TEST_F2P_SET set = pgmio_test_family_f2p_geometry(55);
    set.eram = {PGMIO_ERAM_LOCATIONS(2, 4700, 0, 61, 4, 61, 0, 0, 0, 4, true, PGMIO_PCF_LUTRAM)};
    F2P_TEST_DEVICE described;
    described.family = 55;
    const PGMIO_F2P f2p(world.add(described, pgmio_test_make_f2p_set(set)), "p");
    const PGMIO_BITFIELD image("test", 4776ul * 70ul);
    const PGMIO_BIT_VECTOR frame(4840, false, PGMIO_CORE_FRAME);
    // The eight lanes hold 8 x 595 = 4760 data bits, 0 to 4759, so position 4760 belongs to none.
    // The lane lookup must therefore fail even for a position whose data would be kept.
    EXPECT_FATAL_INTERNAL_ERROR(f2p.calculate_lutram_edcrc(&image, &frame, 8, 4816, 0),
                                "segment != static_cast<DWORD> (-1)", "PGMIO");
}

// The function sets bit 7 in some of bytes 42 to 57 so that the CRC over the whole frame, its
// stored CRC included, ends at 0. Those bits must be clear on entry, hence the masking with 0x7F.
TEST(PgmioF2pCrc, GorseSpareBitsZeroTheLastFrameEdcrc)
{
    F2P_TEST_WORLD world;
    const PGMIO_F2P f2p(world.add_family(55), "p");  // line 7 has 5 phantom bits: spare bytes 42 .. 57
    std::mt19937 rng(11);
    std::vector<unsigned char> frame = random_bytes(rng, 80);
    for (std::size_t i = 42; i <= 57; ++i)
        frame[i] &= 0x7F;
    const std::vector<unsigned char> before = frame;
    f2p.hack_last_gorse_frame_edcrc(frame.data(), 0, 640);
    EXPECT_EQ(serial(frame.data(), 0, 640, 0xFFFF, 0xA001), 0u);
    // Bit 7 of the 16 spare bytes is left out of the comparison; the rest of the frame must come
    // back unchanged.
    for (std::size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(frame[i] & ~(i >= 42 && i <= 57 ? 0x80 : 0), before[i]) << i;

    // Already zero with every spare bit clear: nothing changes.
    std::vector<unsigned char> zero = random_bytes(rng, 80);
    for (std::size_t i = 42; i <= 57; ++i)
        zero[i] &= 0x7F;
    const std::uint32_t crc = serial(zero.data(), 0, 78 * 8, 0xFFFF, 0xA001);
    // Low byte first, since the register shifts out its low bit first. Appending a CRC in that
    // order brings the register to 0: 0x1234 is stored as 0x34, 0x12.
    zero[78] = static_cast<unsigned char>(crc);
    zero[79] = static_cast<unsigned char>(crc >> 8);
    const std::vector<unsigned char> untouched = zero;
    f2p.hack_last_gorse_frame_edcrc(zero.data(), 0, 640);
    EXPECT_EQ(zero, untouched);

    // The call above may have set several spare bits already; this makes certain that at least one
    // is set, so the precondition check must fire.
    frame[50] |= 0x80;
    EXPECT_FATAL_INTERNAL_ERROR(f2p.hack_last_gorse_frame_edcrc(frame.data(), 0, 640),
                                "(base_address[i] & (1<<hack_bit)) == false", "PGMIO");
}

// The spare bits lie eight positions apart, and for this polynomial their 16 effects on the
// register are independent, so exactly one of the 65536 masks brings it to 0. The function must
// find that same mask.
TEST(PgmioF2pCrc, GorseSpareBitsAreTheFirstChoiceInMaskOrderThatZeroesTheEdcrc)
{
    // Every choice of the 16 spare bits tried in the order of its mask (bit n: byte 42 + n).
    F2P_TEST_WORLD world;
    const PGMIO_F2P f2p(world.add_family(55), "p");
    std::mt19937 rng(23);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<unsigned char> frame = random_bytes(rng, 80);
        for (std::size_t i = 42; i <= 57; ++i)
            frame[i] &= 0x7F;
        // 1 << 16 is beyond the largest mask and stands for not found. It also ends the search at
        // the first hit.
        std::uint32_t first = 1u << 16;
        for (std::uint32_t mask = 0; mask < (1u << 16) && first == (1u << 16); ++mask)
        {
            // Each mask starts from a fresh copy with clear spare bits. Mask 5, for instance, sets
            // bit 7 of bytes 42 and 44.
            std::vector<unsigned char> tried = frame;
            for (unsigned n = 0; n < 16; ++n)
                if (mask & (1u << n))
                    tried[42 + n] |= 0x80;
            if (serial(tried.data(), 0, 640, 0xFFFF, 0xA001) == 0)
                first = mask;
        }
        ASSERT_LT(first, 1u << 16);
        f2p.hack_last_gorse_frame_edcrc(frame.data(), 0, 640);
        std::uint32_t chosen = 0;
        for (unsigned n = 0; n < 16; ++n)
            if (frame[42 + n] & 0x80)
                chosen |= 1u << n;
        EXPECT_EQ(chosen, first);
    }
}

// Random byte ranges through python: zlib for the CRAM CRC, crcmod (when installed) for the
// four polynomials.
TEST(PgmioF2pCrc, IndependentChecksThroughPython)
{
    TEST_FOLDER folder("f2p_crc_");
    std::mt19937 rng(21);
    const std::vector<unsigned char> data = random_bytes(rng, 4096);
    ASSERT_TRUE(test_write_file(folder.file("data.bin"), std::span<const unsigned char>(data)));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::ostringstream list;
    for (int i = 0; i < 16; ++i)
    {
        const std::uint32_t start = rng() % 4000;
        // At least one byte and at most up to the end of the 4096, so the slice python takes has
        // exactly this length.
        const std::uint32_t length = 1 + rng() % (4096 - start);
        ranges.emplace_back(start, length);
        list << start << ' ' << length << '\n';
    }
    ASSERT_TRUE(test_write_file(folder.file("ranges.txt"), list.str()));
    // crcmod takes polynomials unreflected with their top term, so 0x18005 is the 0xA001 used
    // above and 0x111 is 0x88. zlib inverts its result, and the XOR undoes that to match the raw
    // registers. Without crcmod each line holds the zlib number alone.
    const std::string script =
        "import sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "try:\n"
        "    import crcmod\n"
        "    funcs = [crcmod.mkCrcFun(0x18005, initCrc=0xFFFF, rev=True, xorOut=0),\n"
        "             crcmod.mkCrcFun(0x111, initCrc=0xFF, rev=True, xorOut=0),\n"
        "             crcmod.mkCrcFun(0x1F4ACFB13, initCrc=0xFFFFFFFF, rev=True, xorOut=0),\n"
        "             crcmod.mkCrcFun(0x104C11DB7, initCrc=0xFFFFFFFF, rev=True, xorOut=0)]\n"
        "except ImportError:\n"
        "    funcs = []\n"
        "for line in open(sys.argv[2]):\n"
        "    s, n = map(int, line.split())\n"
        "    part = data[s:s + n]\n"
        "    print(zlib.crc32(part) ^ 0xFFFFFFFF, *[f(part) for f in funcs])\n";
    ASSERT_TRUE(test_write_file(folder.file("check.py"), script));
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " " + folder.file("check.py") + " " +
                                folder.file("data.bin") + " " + folder.file("ranges.txt") + " > " +
                                folder.file("out.txt");
    // Asked before the command runs, so a machine without python ends the test here and not with a
    // failed command.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the CRCs are not computed by python"))
        return;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    F2P_TEST_WORLD world;
    const PGMIO_F2P gorse(world.add_family(55), "p");
    const PGMIO_F2P plain(dorlin(world, std::vector<std::uint32_t>(8, 0)), "p");
    std::istringstream out(test_read_file(folder.file("out.txt")));
    bool with_crcmod = false;
    for (const auto& [start, length] : ranges)
    {
        std::string line;
        // The script prints one line per range in the order they were written, so the lines pair
        // up with ranges.
        ASSERT_TRUE(std::getline(out, line));
        std::istringstream fields(line);
        std::uint64_t zlib_register = 0;
        fields >> zlib_register;
        const unsigned char* bytes = data.data() + start;
        std::uint32_t cram = 0xFFFFFFFF;
        plain.calculate_dln_cram_crc(bytes, 0, 0, 8 * length, &cram);
        EXPECT_EQ(cram, zlib_register) << start << "+" << length;
        std::uint64_t crc16 = 0, crc8 = 0, autosar = 0, ieee = 0;
        // Succeeds when all four crcmod numbers follow the zlib one; a line with zlib alone fails
        // to parse here and skips these checks.
        if (fields >> crc16 >> crc8 >> autosar >> ieee)
        {
            with_crcmod = true;
            EXPECT_EQ(gorse.calculate_crc(bytes, 0, 8 * length, PGMIO_CRC_FRAME), crc16);
            EXPECT_EQ(gorse.calculate_crc8(bytes, 0, 8 * length, 0xFF), crc8);
            EXPECT_EQ(PGMIO_F2P::calculate_hps_crc(bytes, 8 * length, 0xFFFFFFFF), autosar);
            EXPECT_EQ(cram, ieee);
        }
    }
    // Having no crcmod is acceptable, but if it is installed and no line carried its numbers, the
    // comparison was silently lost, and that counts as a failure.
    if (!with_crcmod && outside_tool_installed(OUTSIDE_TOOL::PYTHON3_CRCMOD, "the CRCs are checked against zlib only"))
        ADD_FAILURE() << "crcmod computed no CRCs";
}
}  // namespace
