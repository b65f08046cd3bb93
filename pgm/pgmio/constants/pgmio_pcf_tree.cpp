// A device's constant tree: the mapped fuse arrays of its sets and the JEDEC buffer.
#include "pgmio_pcf_tree.h"

#include "pgmio_bitfield.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include "fio.h"
#include "gen.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Field kinds.
bool pgmio_is_data_field(std::uint16_t f)
{
    // Cells of these fields keep their mapped contents in finalize(), because step E4 of
    // pgmio_build_mapped() sets their bits in both mask1 and mask2.
    return f == 0 || f == 1 || f == 64 || f == 65 || f == 512 || f == 576;
}
bool pgmio_is_fixed_field(std::uint16_t f)
{
    // These fields get mask1 only, so finalize() ignores what the buffer said and forces their
    // bits to the opposite of the erased state.
    return f == 8 || f == 9 || f == 520;
}
bool pgmio_is_list_a(std::uint16_t f)
{
    // List A entries start with zero data, while entries of lists B and C start with the field's
    // own mask as data.
    return f == 16 || f == 17;
}
bool pgmio_is_list_b(std::uint16_t f)
{
    return f == 32 || f == 33 || f == 544;
}
bool pgmio_is_list_c(std::uint16_t f)
{
    return f == 2048 || f == 2049 || f == 2560;
}
// Fields of this kind create no columns. They must lie inside columns that data or fixed fields
// made, and finalize() puts their bits back to the erased state.
constexpr std::uint16_t PGMIO_ERASE_FIELD = 1024;

// Limits on what one set's records may make the tree allocate or walk.
constexpr std::uint64_t PGMIO_MAX_TREE_WORDS = 16u * 1024u * 1024u;
// Counts cells and bits visited rather than memory, because overlapping fields and repeated
// records can cost much time without allocating anything.
constexpr std::uint64_t PGMIO_MAX_TREE_WORK = 256u * 1024u * 1024u;
// Also keeps the bit total small enough for the 32-bit m_jed_bits.
constexpr std::uint64_t PGMIO_MAX_JEDEC_BITS = 1ull << 31;

// Tells whether an erased cell reads as one. Only the first parameter entry is consulted, and a
// set without parameters counts as erased to zero. The answer decides the initial array contents,
// the padding of the JEDEC buffer and the formula used in finalize().
bool pgmio_erased_one(const PGMIO_PCF_FILE_INFO& info)
{
    if (info.m_n_sid_values == 0 || info.m_parameters == nullptr)
        return false;
    return (info.m_parameters[0].flags & 0x80u) != 0 || info.m_parameters[0].device_technology == 1;
}

// Sets that fail this test get no mapped tree from generate_tree_of() and are left alone by
// svf_update_tree().
bool pgmio_programmable(const PGMIO_PCF_FILE_INFO& info)
{
    return info.m_device_constants != nullptr && info.m_device_constants->m_programmable;
}

// Touches only the bits in `mask`, so fields sharing a word do not disturb each other. A zero mask
// changes nothing.
void pgmio_set_mask(std::uint32_t& word, std::uint32_t mask, bool set)
{
    word = set ? (word | mask) : (word & ~mask);
}

enum class PGMIO_PASS
{
    // Has to come first for a set: it is the pass that reports unmappable cells, where the other
    // two skip them silently.
    CHECK,
    FORWARD,
    BACKWARD
};

// One pass over a set's JEDEC records: CHECK counts the bits and checks every cell against
// the columns; FORWARD moves buffer bits into the array; BACKWARD the array into the buffer.
template <PGMIO_PASS PASS>
class PGMIO_JEDEC_WALK
{
public:
    // The walk keeps references and pointers only, so the mapped set and the buffer must outlive
    // it. CHECK needs no buffer and is given a null pointer with 0 bits.
    PGMIO_JEDEC_WALK(PGMIO_PCF_MAPPED_DATA& mapped, unsigned char* buffer, std::uint64_t buffer_bits, bool all)
        : m(mapped), m_buf(buffer), m_buf_bits(buffer_bits), m_all(all)
    {
    }

    // False (with error()) when a record cannot be mapped.
    bool run()
    {
        // Records have no buffer address of their own. Each one starts where the previous one
        // stopped, so their order in the list is part of the file format and m_p must advance by
        // the same amount in every pass.
        const auto* list = m.m_info->m_jedec_list;
        if (list == nullptr)
            return true;
        for (const PGMIO_PCF_JEDEC* rec : *list)
        {
            if (rec == nullptr || !record(*rec))
                return false;
            // Tested after each whole record, so the totals can pass a limit by one record before
            // the walk stops.
            if (PASS == PGMIO_PASS::CHECK && (m_p > PGMIO_MAX_JEDEC_BITS || m_work > PGMIO_MAX_TREE_WORK))
                return fail("the JEDEC records move too many bits");
        }
        return true;
    }
    std::uint64_t bits() const { return m_p; }
    const char* error() const { return m_error; }

private:
    bool fail(const char* text)
    {
        m_error = text;
        return false;
    }

    // Bits are numbered from the least significant bit of each byte: p = 13 is bit 5 of byte 1. A
    // position past the end of the buffer reads as 0.
    bool bit(std::uint64_t p) const { return p < m_buf_bits && ((m_buf[p >> 3] >> (p & 7)) & 1) != 0; }
    // Writes past the end of the buffer are dropped, matching bit(), which reads zero there.
    void put(std::uint64_t p, bool v)
    {
        if (p < m_buf_bits)
            m_buf[p >> 3] = static_cast<unsigned char>(v ? (m_buf[p >> 3] | (1u << (p & 7))) : (m_buf[p >> 3] & ~(1u << (p & 7))));
    }

    // The column, when it has arrays.
    PGMIO_PCF_COLUMN* column(std::int64_t col)
    {
        // Columns are passed as signed 64-bit values because records that step downwards can go
        // below zero, and such a column must be refused here rather than wrap to a large index.
        if (col < 0 || col >= std::int64_t(m.m_columns.size()) || !m.m_columns[std::size_t(col)].has_arrays())
            return nullptr;
        return &m.m_columns[std::size_t(col)];
    }
    // The data word at array index `index`.
    std::uint32_t* word(std::int64_t col, std::int64_t index)
    {
        // Takes an index into the arrays, not a device row. Several device_specific() records
        // address the array this way; ordinary records go through cell(), which subtracts
        // first_row.
        PGMIO_PCF_COLUMN* c = column(col);
        if (c == nullptr || index < 0 || index >= std::int64_t(c->n_rows))
            return nullptr;
        return &c->data[std::size_t(index)];
    }
    // The data word of row `row`.
    std::uint32_t* cell(std::int64_t col, std::int64_t row)
    {
        PGMIO_PCF_COLUMN* c = column(col);
        if (c == nullptr)
            return nullptr;
        // With first_row 4, row 10 is array index 6. A row above the column's first one gives a
        // negative index, which word() answers with null.
        return word(col, row - std::int64_t(c->first_row));
    }

    // `n` cells of one column from `row`, stepping by `step` rows: one bit each.
    bool column_run(std::int64_t col, std::int64_t row, std::int64_t n, int step, std::uint32_t mask, bool zero_mask_reads_one)
    {
        // Charged before any range test, so a long run counts towards the work limit even where it
        // moves no bits.
        m_work += std::uint64_t(n);
        PGMIO_PCF_COLUMN* c = column(col);
        // A column without arrays gets -1, which makes the range test below fail without reading
        // the column.
        const std::int64_t first = c != nullptr ? row - std::int64_t(c->first_row) : -1;
        const std::int64_t last = first + (n - 1) * step;
        // Testing both ends is enough because `step` is 1 or -1. For example row 10, first_row 4,
        // n 4 and step -1 give first 6 and last 3, and indexes 4 and 5 lie between them.
        const bool inside = c != nullptr && first >= 0 && last >= 0 && first < std::int64_t(c->n_rows) &&
                            last < std::int64_t(c->n_rows);
        if (n <= 0)
            return true;
        if (!inside)
        {
            if (PASS == PGMIO_PASS::CHECK)
                return fail("a JEDEC record addresses a cell outside the fuse array");
            // The bits of a skipped run are still consumed, otherwise every later record would be
            // mapped to the wrong buffer position.
            m_p += std::uint64_t(n);
            return true;
        }
        std::uint32_t* w = c->data.data() + first;
        if (PASS != PGMIO_PASS::CHECK && m_p + std::uint64_t(n) <= m_buf_bits)
        {
            // The whole run lies inside the buffer: no check per bit.
            const unsigned char* in = m_buf;
            std::uint64_t p = m_p;
            for (std::int64_t j = 0; j < n; ++j, ++p, w += step)
            {
                if constexpr (PASS == PGMIO_PASS::FORWARD)
                {
                    // Subtracting the bit from zero gives all ones for 1 and zero for 0, which
                    // avoids a branch per cell. With mask 0x0F and word 0xA5 the result is 0xAF
                    // for a 1 and 0xA0 for a 0.
                    const std::uint32_t keep = *w & ~mask;
                    *w = keep | (mask & (0u - std::uint32_t((in[p >> 3] >> (p & 7)) & 1u)));
                }
                else
                {
                    // A record with a zero mask has no cell behind it, so for these runs its
                    // buffer bit is written as 1. Otherwise one set mask bit is enough to read as
                    // 1.
                    const unsigned v = ((*w & mask) != 0 || (zero_mask_reads_one && mask == 0)) ? 1u : 0u;
                    unsigned char& b = m_buf[p >> 3];
                    b = static_cast<unsigned char>((b & ~(1u << (p & 7))) | (v << (p & 7)));
                }
            }
            m_p += std::uint64_t(n);
            return true;
        }
        // Reached when the run extends past the buffer, where bit() and put() check each position.
        // CHECK matches neither branch and only advances the position.
        if constexpr (PASS == PGMIO_PASS::FORWARD)
        {
            std::uint64_t p = m_p;
            for (std::int64_t j = 0; j < n; ++j, ++p, w += step)
                *w = bit(p) ? (*w | mask) : (*w & ~mask);
        }
        else if constexpr (PASS == PGMIO_PASS::BACKWARD)
        {
            std::uint64_t p = m_p;
            for (std::int64_t j = 0; j < n; ++j, ++p, w += step)
                put(p, (*w & mask) != 0 || (zero_mask_reads_one && mask == 0));
        }
        m_p += std::uint64_t(n);
        return true;
    }

    // One bit to or from a single cell's mask bits.
    bool one_cell(std::uint32_t* w, std::uint32_t mask, bool zero_mask_reads_one)
    {
        // Consumes one buffer bit whether or not the cell exists, so the stream stays aligned with
        // the CHECK pass.
        ++m_work;
        if (w == nullptr)
        {
            if (PASS == PGMIO_PASS::CHECK)
                return fail("a JEDEC record addresses a cell outside the fuse array");
        }
        else if (PASS == PGMIO_PASS::FORWARD)
            pgmio_set_mask(*w, mask, bit(m_p));
        else if (PASS == PGMIO_PASS::BACKWARD)
            put(m_p, (*w & mask) != 0 || (zero_mask_reads_one && mask == 0));
        ++m_p;
        return true;
    }

    // One bit to or from one bit position of a word.
    bool word_bit(std::uint32_t* w, unsigned position, bool value, bool read_back)
    {
        // Unlike one_cell(), this does not advance m_p. The callers do, because some records write
        // positions that have no bit in the buffer.
        ++m_work;
        if (w == nullptr)
            return PASS == PGMIO_PASS::CHECK ? fail("a JEDEC record addresses a word outside the fuse array") : true;
        // With `read_back` false the backward pass leaves the buffer bit as it was, so that
        // record's bits are only ever loaded into the array.
        if (PASS == PGMIO_PASS::FORWARD)
            pgmio_set_mask(*w, 1u << position, value);
        else if (PASS == PGMIO_PASS::BACKWARD && read_back)
            put(m_p, ((*w >> position) & 1u) != 0);
        return true;
    }

    // A one-hot value of width w over n positions given by `at(j)`.
    template <class AT>
    bool one_hot(unsigned width, unsigned n, std::uint32_t mask, AT&& at)
    {
        // The value comes from the record's low byte and could be as large as 255; the arithmetic
        // below is meant for at most 32 bits.
        if (width > 32)
            return PASS == PGMIO_PASS::CHECK ? fail("a one-hot record is wider than 32 bits") : true;
        m_work += n + width;
        // Every position is looked up before anything is changed, since the loops below
        // dereference at(j) without a test. One absent cell therefore skips the whole value, not
        // just part of it.
        for (unsigned j = 0; j < n; ++j)
            if (at(j) == nullptr)
            {
                if (PASS == PGMIO_PASS::CHECK)
                    return fail("a JEDEC record addresses a cell outside the fuse array");
                m_p += width;
                return true;
            }
        if constexpr (PASS == PGMIO_PASS::FORWARD)
        {
            // The first buffer bit is the most significant. Bits 1, 0, 1 give v = 5, so with n = 8
            // cell 5 has its mask bits cleared and the other seven have them set. A value of n or
            // more leaves no cell cleared.
            std::uint64_t v = 0;
            for (unsigned b = 0; b < width; ++b)
                v = (v << 1) | (bit(m_p + b) ? 1u : 0u);
            for (unsigned j = 0; j < n; ++j)
                pgmio_set_mask(*at(j), mask, j != v);
        }
        else if constexpr (PASS == PGMIO_PASS::BACKWARD)
        {
            // The selected position is the one whose mask bits are all zero. No such cell is
            // stored as 0, the same as cell 0, and more than one is stored as all ones, so for
            // width 3 the result is 7. These two cases do not survive a round trip.
            unsigned found = 0;
            std::uint64_t v = 0;
            for (unsigned j = 0; j < n; ++j)
                if ((*at(j) & mask) == 0)
                {
                    ++found;
                    v = j;
                }
            if (found == 0)
                v = 0;
            else if (found > 1)
                v = width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
            for (unsigned b = 0; b < width; ++b)
                put(m_p + b, ((v >> (width - 1 - b)) & 1u) != 0);
        }
        m_p += width;
        return true;
    }

    // Maps one record by its layout code. Most codes come in pairs, where the odd one walks the
    // same cells in descending order.
    bool record(const PGMIO_PCF_JEDEC& r)
    {
        const std::int64_t col = r.m_col;
        const std::int64_t row = r.m_row;
        // Without m_all a repeated record is mapped for its first column or first row only, which
        // also shortens the bit stream. CHECK and the later passes must therefore use the same
        // setting.
        const unsigned n_cols = m_all ? r.m_n_cols : 1;
        const unsigned n_rows_covered = m_all ? r.m_n_rows : 1;
        switch (r.m_flags)
        {
        case 0:
        case 1:
        case 64:
            for (unsigned k = 0; k < n_cols; ++k)
                if (!column_run(col + k, row, r.m_n_rows, r.m_flags == 1 ? -1 : 1, r.m_mask, true))
                    return false;
            return true;
        case 2:
        case 3:
            // Here the bits run across columns, so m_n_cols is the length of the run and m_n_rows
            // the number of repeats, the reverse of the cases above.
            for (unsigned i = 0; i < n_rows_covered; ++i)
                for (unsigned j = 0; j < r.m_n_cols; ++j)
                    if (!one_cell(cell(r.m_flags == 3 ? col - j : col + j, row + i), r.m_mask, false))
                        return false;
            return true;
        case 512:
        case 513:
        case 576:
        {
            // The row count packs two numbers: the low byte is the width of the value and the rest
            // is the number of positions. 0x0803 means a 3-bit value choosing one of 8 rows.
            const int step = r.m_flags == 513 ? -1 : 1;
            for (unsigned k = 0; k < n_cols; ++k)
                if (!one_hot(r.m_n_rows & 0xFFu, r.m_n_rows >> 8, r.m_mask,
                             [&](unsigned j) { return cell(col + k, row + std::int64_t(j) * step); }))
                    return false;
            return true;
        }
        case 514:
        case 515:
        {
            // The same packing as above, but held in the column count, with the positions spread
            // over neighbouring columns of one row.
            const int step = r.m_flags == 515 ? -1 : 1;
            for (unsigned i = 0; i < n_rows_covered; ++i)
                if (!one_hot(r.m_n_cols & 0xFFu, r.m_n_cols >> 8, r.m_mask,
                             [&](unsigned j) { return cell(col + std::int64_t(j) * step, row + i); }))
                    return false;
            return true;
        }
        case 4:
            return device_specific(r, n_cols);
        default:
            return fail("Invalid flag in PCF");
        }
    }

    // Handles layout code 4, whose meaning depends on the part type, the set's place in the tree
    // and the record's dimensions. The tests run from specific to general and several overlap, so
    // their order matters.
    bool device_specific(const PGMIO_PCF_JEDEC& r, unsigned n_cols)
    {
        const int part = static_cast<int>(m.m_part_type);
        const std::int64_t col = r.m_col;
        const std::int64_t row = r.m_row;
        if (r.m_col == 89 && r.m_n_cols == 13)
        {
            for (unsigned k = 0; k < 13; ++k)
                if (!one_cell(word(89 + k, row), r.m_mask, false))
                    return false;
            return true;
        }
        if ((part == 292 || part == 293) && m.m_tree_index == 1)
        {
            // This record is accepted without consuming any buffer bits.
            if (r.m_col == 1656 && r.m_n_rows == 4)
                return true;
            const bool short_form = r.m_col == 0 && r.m_n_rows == 32;
            // The words hold 16 bits each. The short form always covers four words, and the long
            // form runs from m_row up to word 63: row 60 gives (64 - 60) * 16 = 64 positions. Row
            // 64 or above covers none.
            const unsigned positions = short_form ? 64 : (r.m_row < 64 ? (64u - r.m_row) * 16u : 0u);
            const unsigned from_buffer = short_form ? 25 : r.m_n_rows;
            for (unsigned j = 0; j < positions; ++j)
            {
                // Positions beyond the supplied bits are filled with ones. In the long form with
                // 64 positions and m_n_rows 40, the last 24 are set to 1.
                const bool value = j < from_buffer ? bit(m_p + j) : true;
                if (!word_bit(word(col, row + j / 16), j % 16, value, false))
                    return false;
            }
            if (short_form)
            {
                std::uint32_t* w = word(col, row + 1);
                if (w == nullptr && PASS == PGMIO_PASS::CHECK)
                    return fail("a JEDEC record addresses a word outside the fuse array");
                // These are positions 26 and 28 of the short form. The loop above has just set
                // them to 1 as filler, so they must be cleared after it.
                if (w != nullptr && PASS == PGMIO_PASS::FORWARD)
                    *w &= ~(0x400u | 0x1000u);
            }
            // The short form takes 25 bits from the buffer but occupies 32, so the remaining 7 are
            // stepped over.
            m_p += short_form ? 32 : r.m_n_rows;
            return true;
        }
        // Must stay ahead of the next test: it rejects records of five rows or fewer for every
        // part but 389, which that test would otherwise accept.
        if (r.m_col > 127 && r.m_n_rows <= 5 && part != 389)
            return fail("map_7000");
        if (r.m_col > 128 && r.m_n_rows <= 24 && (part == 378 || (part >= 389 && part <= 394)))
        {
            // The number of columns in one group for each part; a record must cover exactly one
            // group.
            const unsigned count = (part == 378 || part == 394) ? 24
                                   : part == 389                ? 4
                                   : part == 390                ? 8
                                   : part == 391                ? 13
                                   : part == 392                ? 15
                                                                : 18;
            if (r.m_n_cols != count)
                return fail("map_7000");
            // Groups start at column 129 and are count + 1 columns apart. With count 24, column
            // 129 is group 0 and column 179 is group 2.
            const unsigned h = (unsigned(r.m_col) - 129) / (count + 1);
            // The direction changes every two groups: 0 and 1 run from the highest column down, 2
            // and 3 from the lowest up. With count 24, group 0 starts at column 152 and ends at
            // 129.
            const bool ascending = (h & 2u) != 0;
            for (unsigned j = 0; j < r.m_n_rows; ++j)
                for (unsigned k = 0; k < count; ++k)
                    if (!one_cell(cell(ascending ? col + k : col + count - 1 - k, row + j), r.m_mask, false))
                        return false;
            return true;
        }
        if (r.m_n_rows == 32768 || r.m_n_rows == 512 || r.m_n_rows == 1024)
        {
            // Bits are packed into consecutive words, 32 or 16 to a word. At 16 per word, bit 37
            // of a column goes to word row + 2, bit position 5.
            const unsigned per_word = r.m_n_rows == 32768 ? 32 : 16;
            const bool read_back = r.m_n_rows != 32768;
            for (unsigned k = 0; k < n_cols; ++k)
                for (unsigned j = 0; j < r.m_n_rows; ++j)
                {
                    if (!word_bit(word(col + k, row + j / per_word), j % per_word, bit(m_p), read_back))
                        return false;
                    ++m_p;
                }
            return true;
        }
        if (r.m_n_rows == 4096)
        {
            // Covers 512 words of 8 bits each, so the last bit is bit 7 of word row + 511. Only
            // the backward pass moves data here; a forward pass steps over the bits and leaves the
            // array alone.
            for (unsigned j = 0; j < 4096; ++j)
            {
                std::uint32_t* w = word(col, row + j / 8);
                if (PASS == PGMIO_PASS::CHECK && w == nullptr)
                    return fail("a JEDEC record addresses a word outside the fuse array");
                if (PASS == PGMIO_PASS::BACKWARD && w != nullptr)
                    put(m_p, ((*w >> (j % 8)) & 1u) != 0);
                ++m_p;
            }
            m_work += 4096;
            return true;
        }
        return fail("non JTAG devices are not supported");
    }

    PGMIO_PCF_MAPPED_DATA& m;
    // Borrowed from the caller and null during CHECK, where m_buf_bits is 0.
    unsigned char* m_buf;
    std::uint64_t m_buf_bits;
    bool m_all;
    // Position of the next bit in the JEDEC stream. After a successful CHECK it is the total
    // number of bits the records need.
    std::uint64_t m_p = 0;
    std::uint64_t m_work = 0;
    // Points to a string literal, so it stays valid after the walk object is gone.
    const char* m_error = nullptr;
};

// Builds one set's columns and masks; false (with `error`) when its fields and exceptions do
// not fit the array or would make it too large.
bool pgmio_build_mapped(PGMIO_PCF_MAPPED_DATA& m, const char*& error)
{
    const PGMIO_PCF_FILE_INFO& info = *m.m_info;
    m.m_erased_one = pgmio_erased_one(info);
    static const std::vector<PGMIO_PCF_FIELD*> no_fields;
    const std::vector<PGMIO_PCF_FIELD*>& fields = info.m_data_fields != nullptr ? *info.m_data_fields : no_fields;

    // E1: the column extent and the list totals.
    std::uint64_t work = 0;
    for (const PGMIO_PCF_FIELD* f : fields)
    {
        if (f == nullptr)
            return (error = "a field is missing"), false;
        const std::uint32_t end = std::uint32_t(f->m_start_col) + f->m_n_cols;
        // The last data or fixed field in list order sets the extent, not the widest one. A field
        // with rows that reaches beyond it is refused in step E4.
        if ((pgmio_is_data_field(f->m_flags) || pgmio_is_fixed_field(f->m_flags)) && end != 0)
            m.m_n_columns = end;
        else if (pgmio_is_list_a(f->m_flags))
            m.m_total_a += f->m_n_cols;
        else if (pgmio_is_list_b(f->m_flags))
            m.m_total_b += f->m_n_cols;
        else if (pgmio_is_list_c(f->m_flags))
            m.m_total_c += f->m_n_cols;
    }

    // E2: the main columns' rows, from the data and fixed fields that cover them.
    m.m_columns.assign(m.m_n_columns, PGMIO_PCF_COLUMN());
    // Gathers the end row of each column while its fields are still being merged, because the row
    // count is known only once all of them have been seen.
    std::vector<std::uint32_t> row_end(m.m_n_columns, 0);
    std::vector<bool> covered(m.m_n_columns, false);
    for (const PGMIO_PCF_FIELD* f : fields)
    {
        if (!pgmio_is_data_field(f->m_flags) && !pgmio_is_fixed_field(f->m_flags))
            continue;
        const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t(f->m_start_col) + f->m_n_cols, m.m_n_columns);
        work += f->m_n_cols;
        if (work > PGMIO_MAX_TREE_WORK)
            return (error = "the fields cover too much"), false;
        for (std::uint32_t c = f->m_start_col; c < end; ++c)
        {
            PGMIO_PCF_COLUMN& column = m.m_columns[c];
            // The `covered` flag tells a column not yet seen from one that really starts at row 0.
            if (!covered[c] || f->m_start_row < column.first_row)
                column.first_row = f->m_start_row;
            row_end[c] = std::max<std::uint32_t>(row_end[c], std::uint32_t(f->m_start_row) + f->m_n_rows);
            // Overlapping rows are counted once per field. Fields at rows 10 to 19 and 4 to 11
            // give first_row 4 and n_rows 16, but n_bits 18.
            column.n_bits += f->m_n_rows;
            covered[c] = true;
        }
    }
    std::uint64_t words = 0;
    for (std::uint32_t c = 0; c < m.m_n_columns; ++c)
    {
        PGMIO_PCF_COLUMN& column = m.m_columns[c];
        // Such a column keeps empty arrays, so the walk and step E4 treat it as absent.
        if (!covered[c] || column.n_bits == 0)
            continue;
        column.n_rows = row_end[c] - column.first_row;
        // Each word counted here is stored four times, in data, data2 and both masks. The count
        // carries on into the lists below, so the limit applies to the whole set.
        words += column.n_rows;
        if (words > PGMIO_MAX_TREE_WORDS)
            return (error = "the fuse array is too large"), false;
        // The array starts in the erased state, so cells that no record reaches look unprogrammed.
        column.data.assign(column.n_rows, m.m_erased_one ? 0xFFFFFFFFu : 0u);
        column.data2.assign(column.n_rows, 0u);
        column.mask1.assign(column.n_rows, 0u);
        column.mask2.assign(column.n_rows, 0u);
    }

    // E3: lists B, A and C.
    const auto build_list = [&](std::vector<PGMIO_PCF_COLUMN>& list, bool (*kind)(std::uint16_t), bool data_holds_mask) {
        for (const PGMIO_PCF_FIELD* f : fields)
        {
            if (!kind(f->m_flags))
                continue;
            for (unsigned k = 0; k < f->m_n_cols; ++k)
            {
                words += f->m_n_rows;
                if (words > PGMIO_MAX_TREE_WORDS)
                    return false;
                PGMIO_PCF_COLUMN column;
                // In list entries n_bits holds the column number the entry came from, not a number
                // of bits.
                column.n_bits = std::uint32_t(f->m_start_col) + k;
                column.first_row = f->m_start_row;
                column.n_rows = f->m_n_rows;
                column.data.assign(f->m_n_rows, data_holds_mask ? f->m_mask : 0u);
                column.data2.assign(f->m_n_rows, 0u);
                column.mask1.assign(f->m_n_rows, f->m_mask);
                column.mask2.assign(f->m_n_rows, 0u);
                list.push_back(std::move(column));
            }
        }
        return true;
    };
    if (!build_list(m.m_list_b, &pgmio_is_list_b, true) || !build_list(m.m_list_a, &pgmio_is_list_a, false) ||
        !build_list(m.m_list_c, &pgmio_is_list_c, true))
        return (error = "the fuse array is too large"), false;

    // E4: the masks of every field's cells, then the exceptions.
    for (const PGMIO_PCF_FIELD* f : fields)
    {
        const bool data = pgmio_is_data_field(f->m_flags);
        const bool fixed = pgmio_is_fixed_field(f->m_flags);
        const bool erase = f->m_flags == PGMIO_ERASE_FIELD;
        if (!data && !fixed && !erase)
            continue;
        // Widened before multiplying so that a large field cannot overflow the product and slip
        // under the limit.
        work += std::uint64_t(f->m_n_cols) * f->m_n_rows;
        if (work > PGMIO_MAX_TREE_WORK)
            return (error = "the fields cover too much"), false;
        for (std::uint32_t c = f->m_start_col; c < std::uint32_t(f->m_start_col) + f->m_n_cols; ++c)
        {
            if (f->m_n_rows == 0)
                continue;
            // Erase fields had no part in sizing the columns, so they in particular can fail here.
            // finalize() relies on this test and indexes the same cells without repeating it.
            if (c >= m.m_n_columns || !m.m_columns[c].has_arrays() || f->m_start_row < m.m_columns[c].first_row ||
                std::uint32_t(f->m_start_row) + f->m_n_rows > m.m_columns[c].first_row + m.m_columns[c].n_rows)
                return (error = "a field addresses a cell outside the fuse array"), false;
            PGMIO_PCF_COLUMN& column = m.m_columns[c];
            const std::uint32_t first = f->m_start_row - column.first_row;
            for (std::uint32_t r = first; r < first + f->m_n_rows; ++r)
            {
                // Data bits end up with both masks set and fixed bits with mask1 only. Fields are
                // applied in list order, so where two overlap on the same bits the later one
                // decides.
                pgmio_set_mask(column.mask1[r], f->m_mask, data || fixed || m.m_erased_one);
                pgmio_set_mask(column.mask2[r], f->m_mask, data);
            }
            // Counts cells, not mask bits, and exceptions applied below are not deducted.
            if (data || fixed)
                m.m_n_data_bits += f->m_n_rows;
        }
    }
    if (info.m_exception_list != nullptr)
        for (const PGMIO_PCF_EXCEP* e : *info.m_exception_list)
        {
            if (e == nullptr || e->m_col >= m.m_n_columns || !m.m_columns[e->m_col].has_arrays() ||
                e->m_row < m.m_columns[e->m_col].first_row ||
                e->m_row >= m.m_columns[e->m_col].first_row + m.m_columns[e->m_col].n_rows)
                return (error = "an exception addresses a cell outside the fuse array"), false;
            PGMIO_PCF_COLUMN& column = m.m_columns[e->m_col];
            const std::uint32_t r = e->m_row - column.first_row;
            // An excepted bit gets the same mask pair as a fixed one. This has to follow the field
            // loop, which would otherwise set mask2 again.
            column.mask2[r] &= ~e->m_mask;
            column.mask1[r] |= e->m_mask;
        }
    return true;
}

void pcf_tree_pgmio_post_crc_error(const std::string& name)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_CRC_ERROR(name));
    message->post();
}
}  // namespace

PGMIO_PCF_INFO::PGMIO_PCF_INFO() = default;

PGMIO_PCF_INFO::~PGMIO_PCF_INFO()
{
    // The mapped sets are owned through raw pointers and released here; m_tree is not deleted by
    // this class.
    clear_mapped_tree();
}

void PGMIO_PCF_INFO::clear_mapped_tree()
{
    for (PGMIO_PCF_MAPPED_DATA* mapped : m_mapped_tree)
        delete mapped;
    m_mapped_tree.clear();
}

FIO_PATH PGMIO_PCF_INFO::get_pof_filename() const
{
    return FIO_PATH(m_pof_filename);
}

void PGMIO_PCF_INFO::set_pof_filename(const FIO_PATH& path)
{
    m_pof_filename = path.fullpath();
}

void PGMIO_PCF_INFO::set_jed_bits_size(std::uint32_t bits)
{
    m_jed_bits = bits;
    // Always leaves at least one spare bit: 16 bits take 3 bytes, and so do 17.
    m_jed_bytes = bits / 8 + 1;
}

bool PGMIO_PCF_INFO::generate_tree(const ZUR_UROICE* device)
{
    // This overload has no image to load, so it does not need to know whether arrays were built.
    bool built = false;
    return generate_tree_of(device, built);
}

bool PGMIO_PCF_INFO::generate_tree(const PGMIO_BITFIELD* image, const ZUR_UROICE* device, std::string /*name*/)
{
    PGMIO_ASSERT(image != nullptr);
    bool built = false;
    if (!generate_tree_of(device, built))
        return false;
    // A device can be accepted without getting a mapped tree. The image is then ignored and the
    // result is still true.
    if (built)
    {
        // The image holds (bits + 7) / 8 bytes; init_prog_data copies at most the buffer.
        const unsigned long bits = std::min<unsigned long>(image->get_bit_size(), 8ul * image->get_byte_size());
        // init_prog_data() loads the buffer and maps the first set. svf_update_tree(0) must follow
        // it, as it applies the masks and carries the result into the other sets.
        if (image->get_base_address() != nullptr && init_prog_data(image->get_base_address(), 0, bits))
            svf_update_tree(0);
    }
    return true;
}

bool PGMIO_PCF_INFO::generate_tree_of(const ZUR_UROICE* device, bool& built)
{
    built = false;
    PGMIO_ASSERT(device != nullptr);
    m_pcf_name = device->get_pcf();
    gen_tolower(m_pcf_name);
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info() != NULL");
    m_tree = pgmio_device_pcf_file_info(*device);
    // The first set stands for the whole device in later tests, so a list without one is a
    // failure.
    if (m_tree == nullptr || m_tree->empty() || m_tree->front() == nullptr)
        return false;
    const int family = static_cast<int>(device->get_family_type());
    // Devices that fail this test return true with `built` still false, and whatever mapped tree
    // existed before is not touched.
    if (family != 10 && family != 34 && pgmio_programmable(*m_tree->front()))
    {
        if (!examine_control_file())
            return false;
        built = true;
    }
    return true;
}

// Rebuilds the mapped sets and sizes the JEDEC buffer. It is all or nothing: if one set fails, the
// sets already built are deleted, a message is posted and false is returned.
bool PGMIO_PCF_INFO::examine_control_file()
{
    clear_mapped_tree();
    m_jed_buf.clear();
    m_jed_bits = 0;
    m_jed_bytes = 0;
    if (m_tree == nullptr || m_tree->empty())
        return true;
    // The conversion to unsigned means a negative format would also count as greater than 4096.
    const bool all = std::uint32_t(std::int32_t(m_format)) > 4096;
    std::uint64_t jedec_bits = 0;
    std::uint32_t index = 0;
    for (const PGMIO_PCF_FILE_INFO* info : *m_tree)
    {
        const char* error = nullptr;
        if (info == nullptr)
            error = "a constant set is missing";
        auto mapped = std::make_unique<PGMIO_PCF_MAPPED_DATA>(info);
        mapped->m_part_type = m_part_type;
        mapped->m_tree_index = index++;
        // The error test must come first, since pgmio_build_mapped() dereferences the set's
        // m_info, which is null when the set is missing.
        if (error == nullptr && pgmio_build_mapped(*mapped, error))
        {
            PGMIO_JEDEC_WALK<PGMIO_PASS::CHECK> check(*mapped, nullptr, 0, all);
            // All sets read the same buffer from bit 0, so it is sized for the longest one rather
            // than for their sum.
            if (check.run())
                jedec_bits = std::max(jedec_bits, check.bits());
            else
                error = check.error();
        }
        if (error != nullptr)
        {
            clear_mapped_tree();
            pcf_tree_pgmio_post_crc_error(m_pcf_name.empty() ? std::string(error) : m_pcf_name);
            return false;
        }
        m_mapped_tree.push_back(mapped.release());
    }
    // Without any JEDEC bits the buffer stays empty, and init_prog_data() will then return false.
    if (jedec_bits == 0)
        return true;
    set_jed_bits_size(static_cast<std::uint32_t>(jedec_bits));
    const PGMIO_PCF_FILE_INFO& first = *m_tree->front();
    // The spare bits and bytes that no image fills keep this value, so they read as erased on a
    // device whose erased cells are ones.
    m_jed_buf.assign(m_jed_bytes, pgmio_programmable(first) && pgmio_erased_one(first) ? 0xFF : 0x00);
    return true;
}

// Loads the set's array from the buffer. The result of run() is dropped because
// examine_control_file() has already checked these records.
void PGMIO_PCF_INFO::map_forward(PGMIO_PCF_MAPPED_DATA& mapped)
{
    PGMIO_JEDEC_WALK<PGMIO_PASS::FORWARD> walk(mapped, m_jed_buf.data(), std::uint64_t(m_jed_buf.size()) * 8,
                                               std::uint32_t(std::int32_t(m_format)) > 4096);
    walk.run();
}

// The reverse of map_forward(). The set should have been through finalize() first, so that the
// buffer receives the fixed and masked values.
void PGMIO_PCF_INFO::map_backward(PGMIO_PCF_MAPPED_DATA& mapped)
{
    PGMIO_JEDEC_WALK<PGMIO_PASS::BACKWARD> walk(mapped, m_jed_buf.data(), std::uint64_t(m_jed_buf.size()) * 8,
                                                std::uint32_t(std::int32_t(m_format)) > 4096);
    walk.run();
}

// Applies the masks to the main columns after a forward pass; the entries of lists A, B and C are
// not touched.
void PGMIO_PCF_INFO::finalize(PGMIO_PCF_MAPPED_DATA& mapped)
{
    for (PGMIO_PCF_COLUMN& column : mapped.m_columns)
        for (std::size_t i = 0; i < column.data.size(); ++i)
        {
            std::uint32_t& d = column.data[i];
            const std::uint32_t m1 = column.mask1[i];
            const std::uint32_t m2 = column.mask2[i];
            // Data bits pass through, fixed bits take the programmed value and uncovered bits
            // become 0. With mask1 0xF, mask2 0xC and data 0xA, a device erased to ones gives 0x8
            // and one erased to zeros gives 0x3 | 0xA = 0xB.
            d = mapped.m_erased_one ? (d & m1 & m2) : ((m1 ^ m2) | (m1 & d));
        }
    if (mapped.m_info->m_data_fields == nullptr)
        return;
    // Runs after the loop above, which leaves erase bits at 0 unless a later field claimed them.
    // On a device erased to ones they have to be raised again here.
    for (const PGMIO_PCF_FIELD* f : *mapped.m_info->m_data_fields)
    {
        // A field of no rows covers no cell, and its columns were not checked.
        if (f->m_flags != PGMIO_ERASE_FIELD || f->m_n_rows == 0)
            continue;
        for (std::uint32_t c = f->m_start_col; c < std::uint32_t(f->m_start_col) + f->m_n_cols; ++c)
        {
            PGMIO_PCF_COLUMN& column = mapped.m_columns[c];  // checked when the tree was built
            for (std::uint32_t r = 0; r < f->m_n_rows; ++r)
                pgmio_set_mask(column.data[f->m_start_row - column.first_row + r], f->m_mask, mapped.m_erased_one);
        }
    }
}

bool PGMIO_PCF_INFO::init_prog_data(const unsigned char* data, unsigned bit_offset, unsigned long n_bits)
{
    if (m_jed_buf.empty() || m_mapped_tree.empty())
        return false;
    // The offset is rounded down to a whole byte and the data is not shifted: bit offset 13 starts
    // writing at byte 1.
    const std::size_t start = bit_offset / 8;
    if (n_bits > 0 && start < m_jed_buf.size())
    {
        // Rounds up to whole bytes, so 9 bits copy 2 bytes. The test for n_bits > 0 above keeps
        // the subtraction from wrapping.
        const std::size_t wanted = (n_bits - 1) / 8 + 1;
        std::memcpy(m_jed_buf.data() + start, data, std::min(wanted, m_jed_buf.size() - start));
    }
    PGMIO_PCF_MAPPED_DATA& first = *m_mapped_tree.front();
    first.m_part_type = m_part_type;
    // Runs even when nothing was copied. The array still lacks its masks afterwards;
    // svf_update_tree() applies them.
    map_forward(first);
    return true;
}

// Makes set `index` the source for all the others. Its array must already be loaded, and the
// shared buffer is overwritten with its contents.
void PGMIO_PCF_INFO::svf_update_tree(unsigned index)
{
    PGMIO_ASSERT(index < m_mapped_tree.size());
    PGMIO_ASSERT(m_tree != nullptr && !m_tree->empty());
    if (!pgmio_programmable(*m_tree->front()))
        return;
    // The order matters: the masks go on first, then the buffer is rewritten, so the other sets
    // are loaded from corrected bits rather than from the raw image.
    finalize(*m_mapped_tree[index]);
    map_backward(*m_mapped_tree[index]);
    for (std::size_t i = 0; i < m_mapped_tree.size(); ++i)
    {
        if (i == index)
            continue;
        PGMIO_PCF_MAPPED_DATA& mapped = *m_mapped_tree[i];
        // device_specific() chooses its layout from the part type and the set's position, so both
        // have to be current before the walk.
        mapped.m_part_type = m_part_type;
        mapped.m_tree_index = static_cast<std::uint32_t>(i);
        map_forward(mapped);
        finalize(mapped);
    }
}
