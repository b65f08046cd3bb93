// Family data of the JAM writer: word-line formatters against the bit rules of each family,
// device data that does not fit, the placeholder declarations and the ISC text CRC.
#include "pgmio_jam.h"

#include "msg_test.h"
#include "pgmio_jam_family.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One device with its constants and one column of data at `column`.
struct WL_DEVICE
{
    PGMIO_DEVICE_CONSTANTS constants;
    PGMIO_PCF_FILE_INFO file_info;
    // The members point at one another: tree at file_info, infos at info, jam at infos. A
    // WL_DEVICE is therefore used where it was built, since a copy would keep pointing into the
    // first object.
    std::vector<PGMIO_PCF_FILE_INFO*> tree{&file_info};
    PGMIO_PCF_INFO info;
    PGMIO_PCF_INFO* infos[1] = {&info};
    PGMIO_JAM jam;
    std::vector<std::uint32_t> words;

    WL_DEVICE(std::uint32_t mode, std::uint32_t labs, std::uint32_t rows, std::int32_t gia, std::int32_t adsr,
              std::int32_t pdsr, std::int32_t mcsc, std::int32_t ghdsr, std::int32_t ghiodsr, std::uint32_t column,
              std::vector<std::uint32_t> data, std::vector<PGMIO_GIA_MASK>* gia_list = nullptr)
        : constants(mode, 0, false, true, labs, rows, gia, adsr, pdsr, mcsc, 0, 0, 0, ghdsr, ghiodsr, gia_list),
          words(std::move(data))
    {
        file_info.set_device_constants(&constants);
        info.set_tree(&tree);
        info.set_obj_loaded(true);
        info.set_jtag_device_name("QEVTEST");
        auto* mapped = new PGMIO_PCF_MAPPED_DATA(&file_info);
        // Column 1040 makes 1041 entries, of which 0 to 1039 stay empty, so that index `column` is
        // in range.
        mapped->m_n_columns = column + 1;
        mapped->m_columns.resize(column + 1);
        mapped->m_columns[column].data = words;
        mapped->m_columns[column].n_rows = static_cast<std::uint32_t>(words.size());
        info.get_mapped_tree()->push_back(mapped);
        jam.m_n_devices = 1;
        jam.m_pcf_info = infos;
        jam.m_algorithm = mode;
        jam.m_column = column;
    }
    // infos is a member array and not heap memory, so jam lets go of it before jam itself is
    // destroyed. The APL buffer is freed first, through the writer's own function.
    ~WL_DEVICE()
    {
        pgmio_jam_free_apl(jam);
        jam.m_pcf_info = nullptr;
    }
    // Lengths count 32-bit words, not bytes. The tests choose words.size() to agree or disagree
    // with the constants and read the outcome from the APL buffer.
    bool program()
    {
        std::uint32_t* data[1] = {words.data()};
        const std::uint32_t lengths[1] = {static_cast<std::uint32_t>(words.size())};
        return jam.program_bytes_on_column(data, lengths);
    }
    // Bits lie least significant first in each byte: bit 10 is bit 2 of byte 1.
    bool apl_bit(std::uint64_t bit) const { return (jam.svf_apl_buffer[bit / 8] >> (bit % 8)) & 1u; }
};

// The factor is odd, so the words differ from one another and a swapped word or shift shows. The
// first two are 0x9E3779B9 and 0x3C6EF372, the product being cut to 32 bits.
std::vector<std::uint32_t> counting_words(std::size_t n)
{
    std::vector<std::uint32_t> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = static_cast<std::uint32_t>(0x9E3779B9u * (i + 1));
    return w;
}

}  // namespace

TEST(PgmioJamWordLine, Qev9000ProgramShiftsByColumn)
{
    struct ROW
    {
        std::uint32_t column;
        std::vector<unsigned> bits;  // the word bit of each shift
    };
    const ROW rows[] = {
        {1040, {0, 1, 2, 3, 4}},
        {1060, {0, 1, 2, 3, 4, 8, 9, 10, 11, 12}},
        {1190, {8, 9, 10, 11, 12}},
        {0x0010, {}},  // region 0 writes nothing
    };
    const std::int32_t L = 12;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.column);
        WL_DEVICE d(2, 0, 0, 0, L, 0, 0, 0, 0, row.column, counting_words(L));
        ASSERT_TRUE(d.program());
        ASSERT_EQ(d.jam.svf_apl_buffer_index, row.bits.size() * L);
        // Each shift gives L bits, the last word first. For column 1190, s = 1 and g = 0 name
        // stream bit 12, which must be bit 9 of word 11.
        for (std::size_t s = 0; s < row.bits.size(); ++s)
            for (std::int32_t g = 0; g < L; ++g)
                ASSERT_EQ(d.apl_bit(s * L + g), ((d.words[L - 1 - g] >> row.bits[s]) & 1u) != 0) << s << "/" << g;
    }
}

TEST(PgmioJamWordLine, Qev7000WordsBeforeAndFromColumn89)
{
    // Two LABs (H = 1): slot 0 of each half; L = 80 per LAB slot.
    {
        WL_DEVICE d(1, 2, 0, 0, 80, 0, 0, 0, 0, 88, counting_words(80));
        ASSERT_TRUE(d.program());
        ASSERT_EQ(d.jam.svf_apl_buffer_index, 160u);
        // Bit h of the words fills half h backwards: bit 0 of word 0 lands on stream bit 79, and
        // bit 1 of word 79 on stream bit 80.
        for (std::uint32_t h = 0; h < 2; ++h)
            for (std::uint32_t w = 0; w < 80; ++w)
                ASSERT_EQ(d.apl_bit(h * 80 + 79 - w), ((d.words[w] >> h) & 1u) != 0) << h << "/" << w;
    }
    {
        WL_DEVICE d(1, 2, 0, 0, 80, 0, 0, 0, 0, 89, counting_words(16));
        ASSERT_TRUE(d.program());
        // From column 89 on, 16 words are spread over the 80 bits: word 15 goes to bit 4, word 14
        // to bit 9 and word 0 to bit 79.
        for (std::uint32_t w = 0; w < 16; ++w)
            ASSERT_EQ(d.apl_bit(4 + 5 * (15 - w)), (d.words[w] & 1u) != 0) << w;
        EXPECT_FALSE(d.apl_bit(0));  // bits between the 5-apart positions stay clear
    }
}

// Each row breaks one length or range rule. The write must fail with a single error that names the
// device, and must leave the bit count at 0 so that no part of a column stays behind.
TEST(PgmioJamWordLine, LengthsThatDoNotMatchFailTheWrite)
{
    struct ROW
    {
        const char* what;
        std::uint32_t mode, labs, column;
        std::int32_t gia, adsr, mcsc;
        std::size_t n_words;
    };
    const ROW rows[] = {
        {"7k ADSR not 80 per LAB", 1, 2, 88, 0, 81, 0, 80},
        {"7k too few words", 1, 2, 88, 0, 80, 0, 40},
        {"9k ADSR not the word count", 2, 0, 1040, 0, 12, 0, 11},
        {"9k region outside the map", 2, 0, 0x4000, 0, 12, 0, 12},
        {"7kae 8 LABs, 36 GIA bits, 675", 8, 8, 0, 36, 0, 675, 100},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        MSG_TEST_CAPTURE capture;
        WL_DEVICE d(row.mode, row.labs, 0, row.gia, row.adsr, 0, row.mcsc, 0, 0, row.column, counting_words(row.n_words));
        EXPECT_FALSE(d.program());
        EXPECT_TRUE(d.jam.has_failed());
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_NE(msg_test_get_messages()[0].text.find("QEVTEST"), std::string::npos);
        EXPECT_EQ(d.jam.svf_apl_buffer_index, 0u);
    }
}

TEST(PgmioJamWordLine, Qev7000aeRowNeeds676BitsFor8LabsAnd36GiaBits)
{
    auto* gia = new std::vector<PGMIO_GIA_MASK>{{18, 0x1}, {36, 0x2}};
    std::vector<std::uint32_t> words(100, 0);
    words[0] = 1u << 4;  // LAB index 0 of the first part (bit H + 0), word 0
    words[80] = 0x1;     // the first GIA bit of the first mask
    WL_DEVICE d(8, 8, 0, 36, 0, 0, 676, 0, 0, 0, words, gia);
    ASSERT_TRUE(d.program());
    // With H = 8 / 2 = 4 the row is 4 * 80 LAB bits, 36 GIA bits and again 4 * 80 LAB bits,
    // together 676. Word 0 takes the last bit of its slot, 319, and the first GIA bit the last of
    // the GIA part, 355.
    ASSERT_EQ(d.jam.svf_apl_buffer_index, 676u);
    EXPECT_TRUE(d.apl_bit(79 + 80 * 3));  // slot H - 0 - 1 of the other part types
    EXPECT_TRUE(d.apl_bit(36 + 80 * 4 - 1));
    int ones = 0;
    for (std::uint32_t b = 0; b < 676; ++b)
        ones += d.apl_bit(b);
    // The count shows that the two set input bits are not copied anywhere else in the row.
    EXPECT_EQ(ones, 2);
}

TEST(PgmioJamDeclarations, StripeAndSpeedModePlaceholders)
{
    PGMIO_JAM jam;
    std::ostringstream out;
    jam.m_data_out = &out;
    jam.m_n_devices = 2;
    EXPECT_TRUE(jam.apl_create_stripe_bitstream());
    EXPECT_EQ(out.str(), "INTEGER A92[2] = 0, 0;\nINTEGER A94[2] = 0, 0;\nBOOLEAN A95[1] = $0;\nBOOLEAN A93[1] = $0;\n");
    std::ostringstream speed;
    EXPECT_TRUE(jam.jam2_generate_qx_speed_mode_data(speed));
    EXPECT_EQ(speed.str().substr(0, 34), "INTEGER A197[2];\nINTEGER A198[2];\n");
    EXPECT_NE(speed.str().find("INTEGER A205[2];\nBOOLEAN A215[2];\n"), std::string::npos);
}

TEST(PgmioJamIsc, TextCrcCoversEveryTerminatedLineWhateverItsLength)
{
    // Reference: CRC-16/X.25 of the lines joined without terminators, the last line left out.
    auto reference = [](const std::string& joined) {
        unsigned crc = 0xFFFF;
        for (unsigned char c : joined)
            for (int b = 0; b < 8; ++b)
            {
                const unsigned bit = (c >> b) & 1u;
                crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0x8408u : crc >> 1;
            }
        return static_cast<unsigned short>(~crc & 0xFFFFu);
    };
    const std::string long_line(3000, 'A');
    const std::string text = "\n\nIEEE_1532_DATA\n" + long_line + "\n)";
    // The two empty lines add nothing to the sum, and the closing ")" has no terminator, so it
    // stays out of it.
    EXPECT_EQ(pgmio_isc_text_crc(text), reference("IEEE_1532_DATA" + long_line));
    // 0x906E is the published check value of CRC-16/X.25 for "123456789"; it ties both the writer
    // and the reference above to the standard.
    EXPECT_EQ(pgmio_isc_text_crc("123456789\n)"), 0x906E);
}
