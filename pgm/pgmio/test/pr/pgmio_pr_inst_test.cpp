// PR instructions: code words, word layouts, the instruction CRC against a bitwise reference,
// fixed blocks, debug lines and the refusals of the encoders.
#include "pgmio_pr_inst.h"
#include "pgmio_pr_util.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Holds both what serialisation gives and what a test expects of it, in output order, so one
// EXPECT_EQ checks the word count as well as the values.
typedef std::vector<std::uint32_t> WORDS;

// Bitwise CRC-16/MODBUS (reflected 0xA001, start 0xFFFF, no final XOR).
std::uint16_t modbus(const unsigned char* data, std::size_t n)
{
    // The start value counts for leading zeros: with a start of 0 a run of zero bytes would leave
    // the CRC at 0, whatever its length.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i)
    {
        // In the reflected form a byte enters at the low end and its lowest bit is worked off
        // first, so the eight steps below shift right.
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// The instruction CRC word of the words, by the reference: the words as little-endian bytes
// plus two zero bytes, shifted left by 16.
std::uint32_t pr_inst_reference_crc(const WORDS& words)
{
    // Taking the bytes out by shifts fixes their order whatever the host's byte order: 0x0AD34
    // becomes 34 AD 00 00.
    std::vector<unsigned char> bytes;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
    // These two bytes are the low half of the zero CRC word that follows the words, so n words
    // give a run of 4n + 2 bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    // The 16-bit result sits in the upper half and the lower half stays zero, so a CRC of 0x4B37
    // is expected as the word 0x4B370000.
    return std::uint32_t(modbus(bytes.data(), bytes.size())) << 16;
}

// Starts from an empty vector, so the result holds the words of this one instruction and can be
// compared as a whole.
WORDS serialized(const PGMIO_PR_INST& inst)
{
    WORDS out;
    inst.serialize(out);
    return out;
}

// Builds an instruction that is not encoded yet: it has its code, filler and CRC mode, and a test
// must call one encoder before it serialises. The defaults suit instructions without a W4 type or
// frame position.
PGMIO_PR_INST inst(PGMIO_PR_INST_CODE code, PGMIO_PR_W4_TYPE w4 = NONE, PGMIO_PR_FRAME_SIZE size = NO_SIZE,
                   std::uint32_t filler = 0, bool crc_full_change_mask = false)
{
    return PGMIO_PR_INST({code, w4, size}, filler, crc_full_change_mask);
}

}  // namespace

TEST(PgmioPrCrc, ReferenceMatchesCatalogueCheckValue)
{
    const char* text = "123456789";
    // The published check value of CRC-16/MODBUS for the digits 1 to 9. It ties the reference to
    // something outside this code; the other CRC checks rest on the reference.
    EXPECT_EQ(modbus(reinterpret_cast<const unsigned char*>(text), 9), 0x4B37);
}

TEST(PgmioPrCrc, InstructionCrcIsModbusOfWordsAndLowHalfOfZeroWord)
{
    // The cases include a run that itself ends in a zero word, which must still count as data
    // beside the zero CRC word, and a single word, which leaves the body of the head form empty.
    const WORDS cases[] = {{0x0AD34, 3}, {0x27D08, 0x12345678, 0xDEADBEEF, 0}, {0}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const WORDS& words : cases)
    {
        SCOPED_TRACE(words.size());
        // The pointer form expects the zero CRC word to be in the buffer and in the count. The
        // head form below is given the words without it and must reach the same value, so mixing
        // up the two conventions changes the CRC.
        WORDS with_zero = words;
        with_zero.push_back(0);
        EXPECT_EQ(pgmio_pr_calculate_crc(with_zero.data(), unsigned(with_zero.size()), false),
                  pr_inst_reference_crc(words));
        // The same from a head of one word and the rest as body.
        EXPECT_EQ(pgmio_pr_calculate_crc({words[0]}, words.data() + 1, unsigned(words.size() - 1), false),
                  pr_inst_reference_crc(words));
    }
    // A long run through the chunked path.
    WORDS many(1000);
    // The cast keeps the low 32 bits of the product, which gives varied words that are the same on
    // each run: word 0 is 0 and word 1 is 0x9E3779B1.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = std::uint32_t(i * 2654435761u);
    WORDS with_zero = many;
    with_zero.push_back(0);
    EXPECT_EQ(pgmio_pr_calculate_crc(with_zero.data(), unsigned(with_zero.size()), false), pr_inst_reference_crc(many));
    // The split between head and body must not show in the result: two words in the head and 998
    // in the body give the CRC of the 1000 words in one run.
    EXPECT_EQ(pgmio_pr_calculate_crc({many[0], many[1]}, many.data() + 2, unsigned(many.size() - 2), false),
              pr_inst_reference_crc(many));
    // A null body is accepted with a count of 0, for an instruction whose words are all in the
    // head.
    EXPECT_EQ(pgmio_pr_calculate_crc({many[0], many[1]}, nullptr, 0, false),
              pr_inst_reference_crc({many[0], many[1]}));
}

TEST(PgmioPrCrc, FullChangeMaskMakesEveryCrcFfff0000AndOnlyIt)
{
    // The zero CRC word is already part of this run, as the pointer form needs it.
    const WORDS words = {0x1234, 0};
    EXPECT_EQ(pgmio_pr_calculate_crc(words.data(), 2, true), 0xFFFF0000u);
    EXPECT_EQ(pgmio_pr_calculate_crc({0x1234u}, words.data(), 2, true), 0xFFFF0000u);
    // The last argument selects the fixed CRC when the instruction is made. The encoder then
    // stores 0xFFFF0000 whatever the code word and the count of 3 would have given.
    PGMIO_PR_INST skip = inst(INST_SKIP_DOWN, NONE, NO_SIZE, 0, true);
    skip.encode_ar(3);
    EXPECT_EQ(skip.m_crc, 0xFFFF0000u);
    // The switch is the generator's to read once: an instruction made without the mask keeps
    // its real CRC whatever the switch says by now.
    cfg_set_on("pgm_gen_full_change_mask_pr_bitstream");
    PGMIO_PR_INST plain = inst(INST_SKIP_DOWN);
    plain.encode_ar(3);
    EXPECT_EQ(plain.m_crc, pr_inst_reference_crc({plain.get_code_word(), 3}));
    // The override is global to the process, so it is taken back here before other tests run.
    cfg_test_clear_overrides();
}

TEST(PgmioPrUtil, WordsBecomeLittleEndianBytesAndCountsCountBits)
{
    // Sizes are given in bytes, not words: 8 covers both words, and 6 is refused below because it
    // ends inside the second one.
    const std::uint32_t words[2] = {0x11223344, 0xA0B0C0D0};
    unsigned char bytes[8] = {};
    pgmio_pr_dwords_to_bytes(bytes, words, 8);
    const unsigned char expected[8] = {0x44, 0x33, 0x22, 0x11, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_pr_dwords_to_bytes(bytes, words, 6), "(size_in_bytes % sizeof(DWORD)) == 0",
                                "PGMIO");
    // 13 bytes are not a whole number of 4- or 8-byte units, so a count that worked in such units
    // and dropped the tail would miss some of the 104 ones.
    const std::vector<unsigned char> ones(13, 0xFF), none;
    EXPECT_EQ(pgmio_pr_count_mask_ones(&ones), 104u);
    EXPECT_EQ(pgmio_pr_count_mask_ones(&none), 0u);
    // One term for each byte in memory order: 0x44 has 2 ones, 0x33 has 4, and so on to 0xA0 with
    // 2, which makes 20.
    EXPECT_EQ(pgmio_pr_count_ones(bytes, 8), 2u + 4 + 2 + 2 + 3 + 2 + 3 + 2);
}

TEST(PgmioPrInst, CodeWordsByCodeW4AndPosition)
{
    struct ROW
    {
        PGMIO_PR_INST_CODE code;
        PGMIO_PR_W4_TYPE w4;
        PGMIO_PR_FRAME_SIZE size;
        std::uint32_t word;
    };
    // A code word alone does not identify an instruction: LOAD_FIRST and READ_FRAME share 0x1C52A,
    // ERAM_CONFIG_DONE has the word of a first W4 AND frame, and the two REG rows of the scrub
    // codes are both 0. The table therefore goes from instruction to word, not back.
    const ROW rows[] = {
        {INST_AND, W4, FIRST, 0x02B4D},        {INST_AND_NOT, W4, FIRST, 0x17125},
        {INST_SCRUB, NON_W4, REG, 0x00000},    {INST_SCRUB, W4, SINGLE, 0x2C907},
        {INST_OR, NON_W4, LAST, 0x22B92},      {INST_OR, W4, REG, 0x1DC11},
        {INST_AND_NOT, NON_W4, SINGLE, 0x286A6}, {INST_AND, NON_W4, REG, 0x27D08},
        {INST_ERAM_DATA, NON_W4, FIRST, 0x25645}, {INST_ERAM_DATA, NON_W4, REG, 0x368C1},
        {INST_ERAM_DATA, W4, LAST, 0x3F783},   {INST_OR_EXT, W4, FIRST, 0x1A1C6},
        {INST_SCRUB_EXT, NONE, REG, 0x00000},  {INST_AND_EXT, W4, LAST, 0x09F42},
        {INST_LOAD_FIRST, NONE, NO_SIZE, 0x1C52A}, {INST_READ_FRAME, NONE, NO_SIZE, 0x1C52A},
        {INST_WRITE_LAST_VALUE, NONE, NO_SIZE, 0x064EC}, {INST_ERAM_WRITE_LAST, NONE, NO_SIZE, 0x18A8B},
        {INST_CRAM_CONFIG_DONE, NONE, NO_SIZE, 0x0FBAE}, {INST_ERAM_CONFIG_DONE, NONE, NO_SIZE, 0x02B4D},
        {INST_CLEAR_AR, NONE, NO_SIZE, 0x193B0}, {INST_SKIP_UP, NONE, NO_SIZE, 0x10CF2},
        {INST_SKIP_RIGHT, NONE, NO_SIZE, 0x0AD34}, {INST_ASSERT_AR, NONE, NO_SIZE, 0x03276},
    };
    for (const ROW& r : rows)
    {
        SCOPED_TRACE(std::string(pgmio_pr_inst_code_name(r.code)) + " " + std::to_string(r.size));
        EXPECT_EQ(inst(r.code, r.w4, r.size).get_code_word(), r.word);
    }
    // ERAM data has first, regular and last frames but refuses a single one, and a data code
    // without a frame position has no word at all. Sync blocks have no code word, and a plain OR
    // has no op word; that belongs to the EXT codes.
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_ERAM_DATA, NON_W4, SINGLE).get_code_word(), "Illegal Frame Size", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_AND, W4, NO_SIZE).get_code_word(), "Illegal Frame Size", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_SYNC_7).get_code_word(), "Illegal Instruction", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_OR).get_op_word(0), "Illegal Instruction", "PGMIO");
}

TEST(PgmioPrInst, WordLayoutsOfEveryKind)
{
    // A skip is its code word, the count, the CRC over those two and three trailing zero words
    // that the CRC does not cover.
    PGMIO_PR_INST skip = inst(INST_SKIP_DOWN);
    skip.encode_ar(3);
    EXPECT_EQ(serialized(skip), (WORDS{0x0AD34, 3, pr_inst_reference_crc({0x0AD34, 3}), 0, 0, 0}));

    // These are the three filler counts the encoder accepts. The fillers follow the CRC and stay
    // out of it, so the CRC is the same in all three rounds while the length is 7, 13 or 39 words.
    for (std::uint32_t fillers : {4u, 10u, 36u})
    {
        SCOPED_TRACE(fillers);
        PGMIO_PR_INST done = inst(INST_PR_DONE, NONE, NO_SIZE, PR_FILLER);
        done.encode_cb_count(0, fillers);
        WORDS expected = {0x0FBAE, 0, pr_inst_reference_crc({0x0FBAE, 0})};
        expected.resize(3 + fillers, 0);
        EXPECT_EQ(serialized(done), expected);
    }

    // This one carries no CRC word: the code word is followed by 20 zero words and nothing else.
    PGMIO_PR_INST eram_write_last = inst(INST_ERAM_WRITE_LAST);
    eram_write_last.encode_eram_write_last();
    WORDS expected_ewl(21, 0);
    expected_ewl[0] = 0x18A8B;
    EXPECT_EQ(serialized(eram_write_last), expected_ewl);

    // The two forms share a code word but differ in the body. The count form writes 3 as three
    // zero words and ends at the CRC; the value form writes the 3 itself as one word and adds
    // three zero words after the CRC.
    PGMIO_PR_INST write_last = inst(INST_WRITE_LAST);
    write_last.encode_cb_count(3, 4);
    EXPECT_EQ(serialized(write_last), (WORDS{0x064EC, 0, 0, 0, pr_inst_reference_crc({0x064EC, 0, 0, 0})}));
    PGMIO_PR_INST write_last_value = inst(INST_WRITE_LAST_VALUE);
    write_last_value.encode_cb_value(3, 0);
    EXPECT_EQ(serialized(write_last_value), (WORDS{0x064EC, 3, pr_inst_reference_crc({0x064EC, 3}), 0, 0, 0}));

    PGMIO_PR_INST read_frame = inst(INST_READ_FRAME);
    read_frame.encode_cb_value(2, 688);
    // The first argument goes into the low half and the second into the high half: 688 is 0x2B0,
    // so the word is 0x02B00002.
    const std::uint32_t value = 688u << 16 | 2;
    EXPECT_EQ(serialized(read_frame), (WORDS{0x1C52A, value, pr_inst_reference_crc({0x1C52A, value}), 0, 0}));

    // The body word of CLEAR_AR is the filler the instruction was made with, 0x55, and not the
    // 0xFFFFFFFF passed to the encoder.
    PGMIO_PR_INST clear = inst(INST_CLEAR_AR, NONE, NO_SIZE, 0x55);
    clear.encode_ar(0xFFFFFFFF);
    EXPECT_EQ(serialized(clear), (WORDS{0x193B0, 0x55, pr_inst_reference_crc({0x193B0, 0x55})}));

    // No body here, so the CRC covers the code word alone.
    PGMIO_PR_INST eram_done = inst(INST_ERAM_CONFIG_DONE);
    eram_done.encode_eram_done();
    EXPECT_EQ(serialized(eram_done), (WORDS{0x02B4D, pr_inst_reference_crc({0x02B4D})}));

    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    PGMIO_PR_INST data = inst(INST_OR, NON_W4, SINGLE);
    // The 8 bytes become two words with the lower address in the lower bits, so 1, 2, 3, 4 is
    // 0x04030201. The frame number 9 is kept in the object for the debug line and does not appear
    // among the words.
    data.encode_data(bytes, 8, 9);
    EXPECT_EQ(serialized(data), (WORDS{0x31516, 0x04030201, 0x08070605, pr_inst_reference_crc({0x31516, 0x04030201, 0x08070605})}));
    EXPECT_EQ(data.m_frame_number, 9u);

    PGMIO_PR_INST ext = inst(INST_AND_EXT, W4, REG);
    ext.encode_data_with_op(bytes, 4, 1, 0x1234);
    // The op word stands between the code word and the data and is covered by the CRC. Here 0x1234
    // moves up four bits above the 8, giving 0x12348.
    const std::uint32_t op = 0x1234u << 4 | 0x8;
    EXPECT_EQ(serialized(ext), (WORDS{0x00000, op, 0x04030201, pr_inst_reference_crc({0x00000, op, 0x04030201})}));

    // The first four bytes reserve the place of the DRA word and must be zero when passed in. The
    // 12 bytes are thus one DRA word and two data words, 1 and 2.
    unsigned char hps[12] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    PGMIO_PR_INST hps_inst = inst(INST_SCRUB_EXT, NON_W4, FIRST);
    hps_inst.encode_hps_data(hps, 12, 1, 3, 0);
    // The arguments 1 and 3 land at bits 18 and 4, so the DRA word is 0x40030.
    const std::uint32_t dra = 1u << 18 | 3u << 4;
    EXPECT_EQ(serialized(hps_inst), (WORDS{0x1A1C6, 0xC, dra, 1, 2, pr_inst_reference_crc({0x1A1C6, 0xC, dra, 1, 2})}));
}

TEST(PgmioPrInst, FixedBlocksSerialiseAsTheirTables)
{
    PGMIO_PR_INST header = inst(INST_CB_HEADER_2);
    header.encode_cb_header();
    // 32 words of ones, of which the first two are replaced by the fixed values below.
    WORDS cb(32, 0xFFFFFFFF);
    cb[0] = 0x8001A65C;
    cb[1] = 4;
    EXPECT_EQ(serialized(header), cb);

    PGMIO_PR_INST msel = inst(INST_MSEL_2);
    msel.encode_msel();
    const WORDS msel_words = serialized(msel);
    // The length is asserted first because the range from word 15 to the end, 18 words, is
    // meaningful just for a block of 33.
    ASSERT_EQ(msel_words.size(), 33u);
    EXPECT_EQ(msel_words[0], 0x3D24959Bu);
    EXPECT_EQ(msel_words[14], 0x00010000u);
    EXPECT_EQ(WORDS(msel_words.begin() + 15, msel_words.end()),
              (WORDS{1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFFFFFFFF}));

    PGMIO_PR_INST pad7 = inst(INST_PAD_7);
    pad7.encode_pad7();
    // Word 0 is the slot for the data size and stays 0 until it is set.
    EXPECT_EQ(serialized(pad7), (WORDS{0, ~0u, ~0u, ~0u, 0, 0, 0, 0, 0, 0, 0, 0, ~0u, ~0u, ~0u}));
    // The size can be filled in after encoding, when the data that follows has been counted; the
    // true result says that this block has such a slot.
    EXPECT_TRUE(pad7.set_pad7_data_size(1512));
    EXPECT_EQ(serialized(pad7)[0], 1512u);

    PGMIO_PR_INST sync = inst(INST_SYNC_10);
    sync.encode_sync();
    EXPECT_EQ(serialized(sync), WORDS{0x6A6A6A6A});
    // On another kind of block the call answers false and changes nothing, so a caller may try it
    // on blocks of unknown kind.
    EXPECT_FALSE(sync.set_pad7_data_size(5));
    EXPECT_EQ(serialized(sync), WORDS{0x6A6A6A6A});

    PGMIO_PR_INST fill = inst(INST_DYNAMIC_PAD);
    fill.encode_fill(1, 0x42);
    EXPECT_EQ(serialized(fill), WORDS{0x42});
    // A fill counts as a block: its one word is in the full serialisation and left out of this
    // one.
    WORDS none;
    fill.serialize_without_blocks(none);
    EXPECT_TRUE(none.empty());

    struct EMODE
    {
        // The flags stand in the order of encode_emode's arguments. All of them are bool, so
        // swapping two would compile without a message.
        bool a, b, c, d, e, f, g;
        std::uint32_t mode, option;
    };
    // The rows fix combinations, not single flags. The third flag is set in both of the last two
    // rows, yet those rows have no bit in common in either word, so a flag's effect depends on the
    // others.
    const EMODE emodes[] = {
        {false, false, false, false, false, true, false, 0, 0x2},     // scrub data
        {false, false, false, false, false, false, true, 0x30, 0x2},  // PR data
        {true, true, true, true, false, false, false, 0x1C, 0xA},     // RAM contents, compressed, volatile key
        {false, false, true, false, true, false, false, 0, 0x4},      // HPS, encrypted
    };
    for (const EMODE& e : emodes)
    {
        PGMIO_PR_INST emode = inst(INST_EMODE_2);
        emode.encode_emode(e.a, e.b, e.c, e.d, e.e, e.f, e.g);
        EXPECT_EQ(serialized(emode), (WORDS{0, 0, e.mode, e.option}));
    }
}

TEST(PgmioPrInst, DebugLines)
{
    const unsigned char bytes[4] = {};
    PGMIO_PR_INST and_not = inst(INST_AND_NOT, NON_W4, REG);
    and_not.encode_data(bytes, 4, 17);
    char crc[16];
    // Formatted as the debug line is expected to print it, with eight lower-case digits and
    // leading zeros, so the rows below need no fixed CRC values.
    std::snprintf(crc, sizeof crc, "%08x", and_not.m_crc);
    PGMIO_PR_INST clear = inst(INST_CLEAR_AR, NONE, NO_SIZE, 7);
    clear.encode_ar(0xFFFFFFFF);
    char clear_crc[16];
    std::snprintf(clear_crc, sizeof clear_crc, "%08x", clear.m_crc);
    PGMIO_PR_INST skip = inst(INST_SKIP_UP);
    skip.encode_ar(2);
    char skip_crc[16];
    std::snprintf(skip_crc, sizeof skip_crc, "%08x", skip.m_crc);
    PGMIO_PR_INST ewl = inst(INST_ERAM_WRITE_LAST);
    ewl.encode_eram_write_last();
    // Values outside the named codes must print as UNKNOWN. Nothing was encoded, so the CRC shows
    // its initial ffffffff, as it does for ERAM_WRITE_LAST, whose encoder computes none.
    PGMIO_PR_INST unknown = inst(PGMIO_PR_INST_CODE(77), PGMIO_PR_W4_TYPE(5), PGMIO_PR_FRAME_SIZE(9));

    // The number printed depends on the kind: a data frame has its frame number after the CRC, a
    // skip has its count before it, and CLEAR_AR has neither, though it was encoded with a value.
    const std::pair<const PGMIO_PR_INST*, std::string> rows[] = {
        {&and_not, std::string("AND_NOT NON_W4 REG ") + crc + " 17"},
        {&clear, std::string("CLEAR_AR NONE NO_SIZE ") + clear_crc},
        {&skip, std::string("SKIP_UP NONE NO_SIZE 2 ") + skip_crc},
        {&ewl, "ERAM_WRITE_LAST NONE NO_SIZE ffffffff"},
        {&unknown, "UNKNOWN UNKNOWN UNKNOWN ffffffff"},
    };
    for (const auto& row : rows)
    {
        std::string line;
        row.first->get_debug_string(line);
        EXPECT_EQ(line, row.second);
    }
    // The function fills an empty string and does not append, so a loop that reuses one string
    // must clear it each time.
    std::string used = "x";
    EXPECT_FATAL_INTERNAL_ERROR(clear.get_debug_string(used), "debug_buf.empty()", "PGMIO");
}

TEST(PgmioPrInst, EncodersRefuseCodesOfOtherFamiliesAndBadShapes)
{
    // The expected text is that of the family check, so this check has to come before any use of
    // the null data pointer.
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_CLEAR_AR).encode_data(nullptr, 0, 0),
                                "m_instruction_code.is_data_instruction()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_OR).encode_ar(1), "m_instruction_code.is_ar_instruction()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_SKIP_UP).encode_cb_value(1, 0), "m_instruction_code.is_cb_instruction()",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_SYNC_7).encode_pad7(), "m_instruction_code.is_pad7_data()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_PAD_9).encode_msel(), "m_instruction_code.is_header_data()", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_OR).encode_sync(),
                                "m_instruction_code.is_header_data() || m_instruction_code.is_tail_data()", "PGMIO");
    // PR_DONE has three preconditions, broken here one at a time: the filler count, the filler
    // value and a count of 0. The last one is special to PR_DONE, as WRITE_LAST takes a count of 3
    // in the layout test.
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_PR_DONE).encode_cb_count(0, 5),
                                "(pr_done_filler_count == 4) || (pr_done_filler_count == 10) || (pr_done_filler_count == 36)",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_PR_DONE, NONE, NO_SIZE, 3).encode_cb_count(0, 4), "m_filler == PR_FILLER",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_PR_DONE).encode_cb_count(2, 4), "read_or_write_count == 0", "PGMIO");
    // The first word is 1, but the encoder needs it to be zero because the DRA word goes there;
    // otherwise a caller's data word would be lost.
    const unsigned char hps[4] = {1, 0, 0, 0};
    EXPECT_FATAL_INTERNAL_ERROR(inst(INST_SCRUB_EXT, NON_W4, FIRST).encode_hps_data(hps, 4, 1, 1, 0),
                                "m_pr_body[0] == 0", "PGMIO");
    // An instruction is encoded once. A second call finds the body filled and is refused, so it
    // cannot mix two encodings.
    PGMIO_PR_INST twice = inst(INST_SKIP_DOWN);
    twice.encode_ar(1);
    EXPECT_FATAL_INTERNAL_ERROR(twice.encode_ar(1), "m_pr_body.empty()", "PGMIO");
    // A skip of 0 has no body, which serialisation refuses.
    PGMIO_PR_INST zero = inst(INST_SKIP_DOWN);
    // The encoder itself accepts the 0; the error appears when the words are asked for, so a
    // caller has to leave out an empty skip before that.
    zero.encode_ar(0);
    WORDS out;
    EXPECT_FATAL_INTERNAL_ERROR(zero.serialize(out), "!m_pr_body.empty()", "PGMIO");
}
