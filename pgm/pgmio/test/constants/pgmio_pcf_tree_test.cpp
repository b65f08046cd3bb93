// The mapped fuse array of a constant set: JEDEC data forward into the columns and back.
#include "pgmio_pcf_tree.h"

#include "pgmio_pcf_info_export.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// A programmable set of one data field over `cols` x `rows` cells (mask 1), with `jedec`.
std::unique_ptr<PGMIO_PCF_FILE_INFO> make_set(std::uint16_t cols, std::uint16_t rows,
                                              std::vector<PGMIO_PCF_JEDEC> jedec, bool erased_one = false,
                                              std::uint32_t field_mask = 1)
{
    auto info = std::make_unique<PGMIO_PCF_FILE_INFO>();
    info->set_pcf_field_list(
        new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, cols, rows, field_mask, 0, 0)});
    info->set_n_fields(1);
    auto* list = new std::vector<PGMIO_PCF_JEDEC*>();
    for (const PGMIO_PCF_JEDEC& j : jedec)
        list->push_back(new PGMIO_PCF_JEDEC(j));
    info->set_pcf_jedec_list(list);
    info->set_n_jedec_fields(static_cast<std::uint16_t>(jedec.size()));
    const PGMIO_DEVICE_CONSTANTS device(1, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    info->set_device_constants(&device);
    if (erased_one)
    {
        auto* parameters = new PGMIO_PCF_PARAMETERS[1];
        parameters[0].flags = 0x80;
        info->set_parameters(parameters);
        info->set_n_sid_values(1);
    }
    return info;
}

struct TREE
{
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> owned;
    std::vector<PGMIO_PCF_FILE_INFO*> sets;
    PGMIO_PCF_INFO info;

    explicit TREE(std::unique_ptr<PGMIO_PCF_FILE_INFO> set, std::int16_t format = 0)
    {
        add(std::move(set));
        info.set_format_word(format);
    }
    void add(std::unique_ptr<PGMIO_PCF_FILE_INFO> set)
    {
        sets.push_back(set.get());
        owned.push_back(std::move(set));
        info.set_tree(&sets);
    }
    PGMIO_PCF_MAPPED_DATA& mapped(unsigned i = 0) { return *(*info.get_mapped_tree())[i]; }
    std::uint32_t word(unsigned col, unsigned row) { return mapped().m_columns[col].data[row]; }
};

std::vector<unsigned char> random_bytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

bool bit(const std::vector<unsigned char>& b, std::size_t i)
{
    return ((b[i / 8] >> (i % 8)) & 1) != 0;
}
}  // namespace

// Each kind forward then backward gives back the bits it moved, at the cells a plain walk
// over the record says.
TEST(PgmioPcfTree, KindsForwardThenBackward)
{
    struct CASE
    {
        const char* name;
        PGMIO_PCF_JEDEC record;
        std::int16_t format;
        std::uint32_t bits;
        // The cell that JEDEC bit 1 lands in.
        unsigned col, row;
    } cases[] = {
        {"column-wise", PGMIO_PCF_JEDEC(2, 1, 3, 8, 1, 0), 0, 8, 2, 2},
        {"column-wise, all columns", PGMIO_PCF_JEDEC(2, 1, 3, 8, 1, 64), 5000, 24, 2, 2},
        {"negative format word covers all", PGMIO_PCF_JEDEC(2, 1, 3, 8, 1, 0), -1, 24, 2, 2},
        {"rows descending", PGMIO_PCF_JEDEC(1, 9, 1, 8, 1, 1), 0, 8, 1, 8},
        {"row-wise", PGMIO_PCF_JEDEC(0, 3, 5, 5, 1, 2), 0, 5, 1, 3},
        {"row-wise, all rows", PGMIO_PCF_JEDEC(0, 3, 4, 4, 1, 2), 5000, 16, 1, 3},
        {"row-wise, columns descending", PGMIO_PCF_JEDEC(7, 0, 6, 6, 1, 3), 0, 6, 6, 0},
        {"packed 16 per word", PGMIO_PCF_JEDEC(3, 0, 1, 512, 1, 4), 0, 512, 3, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Packed records fill whole words: their field holds every bit of a word.
        TREE tree(make_set(8, 40, {c.record}, false, c.record.m_flags == 4 ? 0xFFFFu : 1u), c.format);
        ASSERT_TRUE(tree.info.examine_control_file());
        ASSERT_EQ(tree.info.get_jed_bits_size(), c.bits);
        const std::vector<unsigned char> data = random_bytes(c.bits / 8 + 1, c.bits);
        ASSERT_TRUE(tree.info.init_prog_data(data.data(), 0, c.bits));
        if (c.record.m_flags != 4)
        {
            EXPECT_EQ(tree.word(c.col, c.row) & 1u, bit(data, 1) ? 1u : 0u);
        }
        // Back: clear the buffer, then read the array into it.
        std::fill(tree.info.get_jed_buf(), tree.info.get_jed_buf() + tree.info.get_jed_bytes_size(), 0);
        tree.info.svf_update_tree(0);
        for (std::uint32_t i = 0; i < c.bits; ++i)
            ASSERT_EQ(bit(std::vector<unsigned char>(tree.info.get_jed_buf(),
                                                     tree.info.get_jed_buf() + tree.info.get_jed_bytes_size()),
                          i),
                      bit(data, i))
                << i;
    }
}

// With format word 0 a record covers its first column, and the next record starts right after.
TEST(PgmioPcfTree, NextRecordStartsAfterTheFirstColumn)
{
    TREE tree(make_set(8, 8, {PGMIO_PCF_JEDEC(0, 0, 3, 8, 1, 0), PGMIO_PCF_JEDEC(5, 0, 1, 8, 1, 0)}));
    ASSERT_TRUE(tree.info.examine_control_file());
    EXPECT_EQ(tree.info.get_jed_bits_size(), 16u);
    const unsigned char data[2] = {0x00, 0x01};
    ASSERT_TRUE(tree.info.init_prog_data(data, 0, 16));
    EXPECT_EQ(tree.word(5, 0), 1u);
    EXPECT_EQ(tree.word(1, 0), 0u);
}

TEST(PgmioPcfTree, OneHotReadBack)
{
    struct CASE
    {
        std::vector<unsigned> lacking;  // positions whose word lacks the mask
        unsigned value;
    } cases[] = {{{2}, 2}, {{0, 2}, 3}, {{}, 0}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Width 2, 3 positions, in column 1 from row 0.
        TREE tree(make_set(4, 4, {PGMIO_PCF_JEDEC(1, 0, 1, (3 << 8) | 2, 1, 512)}));
        ASSERT_TRUE(tree.info.examine_control_file());
        PGMIO_PCF_MAPPED_DATA& m = tree.mapped();
        for (unsigned j = 0; j < 3; ++j)
            m.m_columns[1].data[j] = 1;
        for (unsigned j : c.lacking)
            m.m_columns[1].data[j] = 0;
        tree.info.map_backward(m);
        const unsigned char b = tree.info.get_jed_buf()[0];
        EXPECT_EQ(((b & 1) << 1) | ((b >> 1) & 1), c.value);  // most significant bit first
    }
    // Forward: value 1 clears position 1 and sets the others.
    TREE tree(make_set(4, 4, {PGMIO_PCF_JEDEC(1, 0, 1, (3 << 8) | 2, 1, 512)}));
    ASSERT_TRUE(tree.info.examine_control_file());
    const unsigned char one = 0x2;  // bits "01"
    ASSERT_TRUE(tree.info.init_prog_data(&one, 0, 2));
    EXPECT_EQ(tree.word(1, 0), 1u);
    EXPECT_EQ(tree.word(1, 1), 0u);
    EXPECT_EQ(tree.word(1, 2), 1u);
}

TEST(PgmioPcfTree, ErasedStateSets)
{
    TREE tree(make_set(2, 4, {PGMIO_PCF_JEDEC(0, 0, 1, 4, 1, 0)}, true));
    ASSERT_TRUE(tree.info.examine_control_file());
    EXPECT_TRUE(tree.mapped().m_erased_one);
    EXPECT_EQ(tree.info.get_jed_buf()[0], 0xFF);
    EXPECT_EQ(tree.word(1, 3), 0xFFFFFFFFu);
    // Finalising keeps only the data bits of an erased-one array.
    tree.info.finalize(tree.mapped());
    EXPECT_EQ(tree.word(1, 3), 1u);
}

// An erase field of no rows covers no cell: finalising passes over it, also where no column
// is there at all (a set whose only data field is empty has no columns).
TEST(PgmioPcfTree, EraseFieldOfNoRowsIsPassedOver)
{
    for (const std::uint16_t cols : {std::uint16_t(0), std::uint16_t(2)})
    {
        SCOPED_TRACE(cols);
        auto set = make_set(cols, 4, {});
        set->get_data_fields()->push_back(new PGMIO_PCF_FIELD(cols, 0, 3, 0, 1, 1024, 0));
        set->set_n_fields(2);
        TREE tree(std::move(set));
        ASSERT_TRUE(tree.info.examine_control_file());
        ASSERT_EQ(tree.mapped().m_columns.size(), cols);
        tree.info.finalize(tree.mapped());
        for (unsigned c = 0; c < cols; ++c)
            EXPECT_EQ(tree.word(c, 0), 0u);
    }
}

// Buffers sized for the set that moves the most bits; no JEDEC records, no buffer.
TEST(PgmioPcfTree, BufferSizes)
{
    TREE tree(make_set(4, 4, {PGMIO_PCF_JEDEC(0, 0, 1, 4, 1, 0)}));
    tree.add(make_set(4, 40, {PGMIO_PCF_JEDEC(0, 0, 1, 40, 1, 0)}));
    ASSERT_TRUE(tree.info.examine_control_file());
    EXPECT_EQ(tree.info.get_jed_bits_size(), 40u);
    EXPECT_EQ(tree.info.get_jed_bytes_size(), 6u);
    // A copy longer than the buffer is cut to it.
    const std::vector<unsigned char> big(100, 0xA5);
    EXPECT_TRUE(tree.info.init_prog_data(big.data(), 0, 800));

    TREE none(make_set(4, 4, {}));
    EXPECT_TRUE(none.info.examine_control_file());
    EXPECT_EQ(none.info.get_jed_buf(), nullptr);
    EXPECT_FALSE(none.info.init_prog_data(big.data(), 0, 8));
}

TEST(PgmioPcfTree, RecordsThatDoNotFitAreRefused)
{
    struct CASE
    {
        const char* name;
        PGMIO_PCF_JEDEC record;
        int part;
    } cases[] = {
        {"unknown kind", PGMIO_PCF_JEDEC(0, 0, 1, 4, 1, 7), 0},
        {"column past the array", PGMIO_PCF_JEDEC(9, 0, 1, 4, 1, 0), 0},
        {"rows past the array", PGMIO_PCF_JEDEC(0, 2, 1, 4, 1, 0), 0},
        {"rows below the array", PGMIO_PCF_JEDEC(0, 1, 1, 4, 1, 1), 0},
        {"one-hot wider than 32", PGMIO_PCF_JEDEC(0, 0, 1, (2 << 8) | 33, 1, 512), 0},
        {"map_7000", PGMIO_PCF_JEDEC(200, 0, 1, 4, 1, 4), 0},
        {"map_7000 column count", PGMIO_PCF_JEDEC(130, 0, 5, 8, 1, 4), 390},
        {"non JTAG", PGMIO_PCF_JEDEC(0, 0, 1, 7, 1, 4), 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        TREE tree(make_set(4, 4, {c.record}));
        tree.info.set_part_type(DEV_DEVICE_ENUM(c.part));
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(tree.info.examine_control_file());
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210026), 1u);
        EXPECT_TRUE(tree.info.get_mapped_tree()->empty());
    }
    // An exception outside the array.
    auto set = make_set(2, 2, {});
    set->set_pcf_excep_list(new std::vector<PGMIO_PCF_EXCEP*>{new PGMIO_PCF_EXCEP(0, 5, 1, 0)});
    set->set_n_exceptions(1);
    TREE tree(std::move(set));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(tree.info.examine_control_file());
}
