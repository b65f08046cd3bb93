// Word-line formatters of the QEV7000, QEV9000 and QEV7000AE families: one column (word line)
// of each device rearranged into the order in which its address, data or mask register
// shifts.  Lengths that do not match the device's constants, and words or bits outside the
// column, fail the write with the device's name.
#include "pgmio_jam.h"

#include "pgm_chain_element.h"
#include "pgmio_jam_family.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "zur_uroice.h"

#include <algorithm>
#include <functional>

namespace {

// The LAB slot of LAB index k in half h of a QEV7000 word line.
std::uint32_t slot_7k(std::uint32_t k, std::uint32_t h, std::uint32_t half, int part)
{
    // For these two parts the slot depends on neither `half` nor anything above bit 2 of k. Bits 0
    // and 1 of k choose a pair of slots, bit 2 chooses within the pair, and h swaps the two. With
    // h = 0, k = 0..7 gives 1, 2, 5, 6, 0, 3, 4, 7; with h = 1 it gives 0, 3, 4, 7, 1, 2, 5, 6.
    // Indexes from 8 on would repeat these slots.
    if (part == 378 || part == 394)
        return ((k ^ (~k >> 2) ^ h) & 1u) | ((k & 3u) * 2u);
    // Other parts keep the first half in order and mirror the second: with half = 8, k = 0 of the
    // second half goes to slot 7.
    return h == 0 ? k : half - k - 1;
}

// Slot of LAB index j in the first and the last LAB part of a QEV7000AE word line.
std::int64_t slot_7kae_first(std::int64_t j, std::int64_t half, int part)
{
    // Swaps the lower and upper four of each eight: j = 0 gives 4 and j = 5 gives 1. The last LAB
    // part uses the same mapping, without mirroring.
    if (part == 375 || part == 382 || part == 387)
        return (~j & 4) | (j & 3);
    // With half = 16, j = 0, 1, 2, 3 give slots 15, 7, 6, 14. With half = 8, j = 1 gives -1;
    // pgmio_jam_7kae_layout turns such a negative position into a failed layout, which is why
    // slots are signed.
    if (part == 376 || part == 383 || part == 388)
        return half - ((((j & 3) % 3) != 0 ? 8 : 0) | (j >> 1)) - 1;
    return half - j - 1;
}

// For the 376 group and the default case this is the unmirrored counterpart of slot_7kae_first:
// slot_7kae_first(j) equals half - 1 - slot_7kae_last(j). It therefore needs no `half`.
std::int64_t slot_7kae_last(std::int64_t l, int part)
{
    if (part == 375 || part == 382 || part == 387)
        return (l & 3) | (~l & 4);
    // Indexes whose low two bits are 1 or 2 go to slots 8 and up, the others to 0 and up: l = 0,
    // 1, 2, 3, 4 give 0, 8, 9, 1, 2.
    if (part == 376 || part == 383 || part == 388)
        return (l >> 1) | ((((l & 3) % 3) != 0) ? 8 : 0);
    return l;
}

// Data of device j for one formatter run; `ok` false after the device-data message.
struct DEVICE_WORDS
{
    PGMIO_JAM& jam;
    std::uint32_t j;
    // Gathers out-of-column reads in its `bad` flag, so the loops read bit after bit and test the
    // flag once per device, before the shift is appended.
    PGMIO_JAM_COLUMN_BITS words;
    // Returns false so that a formatter can report the device and leave in one statement, `return
    // d.fail()`.
    bool fail()
    {
        jam.fail_device_data(pgmio_jam_device_name(jam, j));
        return false;
    }
};

// A device without constants counts as having 0 LABs. The QEV7000 formatters depend on this: half
// becomes 0, and they test for that before relying on their length comparison.
std::uint32_t labs_of(PGMIO_JAM& jam, std::uint32_t j)
{
    const PGMIO_DEVICE_CONSTANTS* constants = pgmio_jam_constants(jam.m_pcf_info[j]);
    return constants != nullptr ? constants->m_n_labs_in_device : 0;
}

// A device without constants has 0 rows, so it adds nothing to the row count in row_shifts_9k and
// each row there lies beyond its end.
std::uint32_t rows_of(PGMIO_JAM& jam, std::uint32_t j)
{
    const PGMIO_DEVICE_CONSTANTS* constants = pgmio_jam_constants(jam.m_pcf_info[j]);
    return constants != nullptr ? constants->m_n_rows_in_device : 0;
}

// Finishes one shift: a bad bit fails the write, else the shift is appended.
bool append_shift(PGMIO_JAM& jam, PGMIO_JAM_SHIFT& shift, bool verify)
{
    if (shift.bad())
    {
        // The flag belongs to the shift and not to a device, so the message names the first device
        // that takes part in it, that is, one with a register of 2 bits or more.
        for (std::uint32_t j = 0; j < jam.m_n_devices; ++j)
            if (shift.lengths()[j] >= 2)
            {
                jam.fail_device_data(pgmio_jam_device_name(jam, j));
                break;
            }
        return false;
    }
    // When verifying, the buffers go to read_dr instead of load_dr. The cast is there because
    // read_dr takes its lengths through a non-const pointer.
    if (verify)
        jam.read_dr(const_cast<std::uint32_t*>(shift.lengths()), shift.buffers(), nullptr, nullptr);
    else
        jam.load_dr(shift.lengths(), shift.buffers());
    return true;
}

// A shift in which device j's bit g is bit `bit_index` of word L - 1 - g (register kind
// `kind`, L = len, which must hold).
bool reversed_word_shift(PGMIO_JAM& jam, std::uint32_t** data, const std::uint32_t* lengths, int kind,
                         unsigned bit_index, bool verify)
{
    PGMIO_JAM_SHIFT shift(jam.m_n_devices);
    for (std::uint32_t j = 0; j < jam.m_n_devices; ++j)
    {
        const std::uint32_t L = jam.get_register_length(j, static_cast<int>(jam.m_column), kind);
        shift.reset(j, L, false);
        // A device with a register shorter than 2 bits takes no part. It is skipped before data[j]
        // and lengths[j] are used, but after reset, so its length still counts in the shift.
        if (L < 2)
            continue;
        DEVICE_WORDS d{jam, j, {data[j], lengths[j]}};
        // The column holds one word per register bit, so the two lengths must be equal.
        if (L != lengths[j])
            return d.fail();
        // With L = 4, register bit 0 comes from word 3 and bit 3 from word 0.
        for (std::uint32_t g = 0; g < L; ++g)
            shift.set(j, g, d.words.bit(L - 1 - g, bit_index));
        if (d.words.bad)
            return d.fail();
    }
    return append_shift(jam, shift, verify);
}

// The row shifts of QEV9000 region 0x800.
bool row_shifts_9k(PGMIO_JAM& jam, std::uint32_t** data, const std::uint32_t* lengths, bool verify)
{
    const std::uint32_t n = jam.m_n_devices;
    std::uint32_t rows = 0;
    // The number of shifts follows the taking-part device with the most rows. Devices with fewer
    // rows still have to be given data in each of these shifts, because all devices share them.
    for (std::uint32_t j = 0; j < n; ++j)
        if (jam.get_register_length(j, static_cast<int>(jam.m_column), 3) >= 2)
            rows = std::max(rows, rows_of(jam, j));
    for (std::uint32_t r = 0; r < rows; ++r)
    {
        PGMIO_JAM_SHIFT shift(n);
        for (std::uint32_t j = 0; j < n; ++j)
        {
            const std::uint32_t L = jam.get_register_length(j, static_cast<int>(jam.m_column), 3);
            shift.reset(j, L, false);
            if (L < 2)
                continue;
            DEVICE_WORDS d{jam, j, {data[j], lengths[j]}};
            if (L != lengths[j])
                return d.fail();
            // Past its last row a shorter device is fed ones when programming. When verifying, its
            // row 0 is used again, so a device with 4 rows beside one with 6 gets row 0 data in
            // shifts 4 and 5.
            const bool beyond = r >= rows_of(jam, j);
            for (std::uint32_t g = 0; g < L; ++g)
            {
                if (beyond && !verify)
                    shift.set(j, g, true);
                else
                    shift.set(j, g, d.words.bit(L - 1 - g, beyond ? 0 : r));
            }
            if (d.words.bad)
                return d.fail();
        }
        // Each row is appended as soon as it is built, so rows before a failing one have already
        // been passed on when this returns false.
        if (!append_shift(jam, shift, verify))
            return false;
    }
    return true;
}

}  // namespace

bool PGMIO_JAM::apl_7k_program_wl(std::uint32_t** data, const std::uint32_t* lengths)
{
    const std::uint32_t c = m_column;
    // Each half of the LABs gets a shift of its own. Bit n of a data word belongs to LAB n, so
    // half h takes bits h * half up to h * half + half - 1.
    for (std::uint32_t h = 0; h < 2; ++h)
    {
        PGMIO_JAM_SHIFT shift(m_n_devices);
        for (std::uint32_t j = 0; j < m_n_devices; ++j)
        {
            const std::uint32_t L = get_register_length(j, static_cast<int>(c), 1);
            shift.reset(j, L, false);
            if (L < 2)
                continue;
            DEVICE_WORDS d{*this, j, {data[j], lengths[j]}};
            const std::uint32_t half = labs_of(*this, j) / 2;
            // The register has 80 bits per LAB of the half. Columns below 89 need one word for
            // each of these bits, 80 words; later columns need one for every fifth bit, 16 words.
            // Testing half first avoids a division by zero.
            if (half == 0 || L / half != (c < 89 ? lengths[j] : 5 * lengths[j]))
                return d.fail();
            const int part = static_cast<int>(m_pcf_info[j]->get_part_type());
            for (std::uint32_t k = 0; k < half; ++k)
            {
                const std::uint64_t s = slot_7k(k, h, half, part);
                const unsigned value_bit = h * half + k;
                if (c < 89)
                {
                    // Words run backwards inside a slot: for slot 2, word 0 goes to bit 239 and
                    // word 79 to bit 160.
                    for (std::uint32_t w = 0; w < 80; ++w)
                        shift.set(j, s * 80 + (79 - w), d.words.bit(w, value_bit));
                }
                else
                {
                    // Word 0 goes to bit 79 of the slot, word 1 to bit 74 and word 15 to bit 4.
                    // The four bits between two of them keep what reset gave them.
                    for (std::uint32_t w = 0; w < 16; ++w)
                        shift.set(j, s * 80 + 4 + 5 * (15 - w), d.words.bit(w, value_bit));
                }
            }
            if (d.words.bad)
                return d.fail();
        }
        if (!append_shift(*this, shift, false))
            return false;
    }
    return true;
}

bool PGMIO_JAM::apl_7k_read_wl(std::uint32_t** data, const std::uint32_t* lengths)
{
    const std::uint32_t c = m_column;
    // The read register has only 16 bits per LAB of the half, so the 80 words of a column below 89
    // need five passes. Pass p covers words p, p + 5, up to p + 75. Later columns have 16 words
    // and need one pass, which makes 10 or 2 shifts in all.
    const std::uint32_t passes = c < 89 ? 5 : 1;
    const std::uint32_t step = c < 89 ? 5 : 1;
    for (std::uint32_t p = 0; p < passes; ++p)
    {
        for (std::uint32_t h = 0; h < 2; ++h)
        {
            PGMIO_JAM_SHIFT shift(m_n_devices);
            for (std::uint32_t j = 0; j < m_n_devices; ++j)
            {
                const std::uint32_t L = get_register_length(j, static_cast<int>(c), 6);
                shift.reset(j, L, false);
                if (L < 2)
                    continue;
                DEVICE_WORDS d{*this, j, {data[j], lengths[j]}};
                const std::uint64_t half = labs_of(*this, j) / 2;
                // Both sides stand for 80 * half, which gives 80 words below column 89 and 16 from
                // there on. The products are taken in 64 bits so that they cannot wrap and match
                // by accident.
                const std::uint64_t expected = c < 89 ? std::uint64_t(lengths[j]) * half : std::uint64_t(lengths[j]) * 5 * half;
                if (half == 0 || 5 * std::uint64_t(L) != expected)
                    return d.fail();
                const int part = static_cast<int>(m_pcf_info[j]->get_part_type());
                for (std::uint32_t l = 0; l < half; ++l)
                {
                    const std::uint64_t s = slot_7k(l, h, static_cast<std::uint32_t>(half), part);
                    // In pass p = 2 with step 5, i = 3 reads word 17 and puts it at bit 12 of the
                    // slot.
                    for (std::uint32_t i = 0; i < 16; ++i)
                        shift.set(j, s * 16 + (15 - i),
                                  d.words.bit(p + std::uint64_t(i) * step, static_cast<unsigned>(h * half + l)));
                }
                if (d.words.bad)
                    return d.fail();
            }
            if (!append_shift(*this, shift, true))
                return false;
        }
    }
    return true;
}

namespace {

// The QEV9000 regions of a column: nothing in region 0, `word_groups` in region 0x400, the
// row, I/O and pin registers in the others; any other region fails the write.
bool regions_9k(PGMIO_JAM& jam, std::uint32_t** data, const std::uint32_t* lengths, bool verify,
                const std::function<bool()>& word_groups)
{
    // Bits 10 to 15 of the column select the region, so columns 1024 to 2047 belong to region
    // 0x400.
    switch (jam.m_column & 0xFC00u)
    {
    case 0:
        return true;
    case 0x400:
        // A false result leaves the switch and reaches the report below, because the callback may
        // refuse a column without having posted a message.
        if (word_groups())
            return true;
        break;
    case 0x800:
        return row_shifts_9k(jam, data, lengths, verify);
    case 0x1000:
        return reversed_word_shift(jam, data, lengths, 4, 0, verify);
    case 0x2000:
        return reversed_word_shift(jam, data, lengths, 5, 0, verify);
    default:
        break;
    }
    // The guard keeps a failure that a shift has already reported from being reported again.
    // Otherwise the first device with data is named.
    if (!jam.has_failed())
        for (std::uint32_t j = 0; j < jam.m_n_devices; ++j)
            if (data[j] != nullptr)
            {
                jam.fail_device_data(pgmio_jam_device_name(jam, j));
                break;
            }
    return false;
}

}  // namespace

bool PGMIO_JAM::apl_9k_program_wl(std::uint32_t** data, const std::uint32_t* lengths)
{
    const std::uint32_t c = m_column;
    return regions_9k(*this, data, lengths, false, [&] {
        // Bits 0 to 4 of the words are programmed for columns 1035 to 1172, and bits 8 to 12 for
        // columns 24 higher. Where the ranges overlap, 1059 to 1172, both groups run and give ten
        // shifts. A region column in neither range adds no shift and succeeds.
        if (c >= 1035 && c <= 1172)
            for (unsigned i = 0; i < 5; ++i)
                if (!reversed_word_shift(*this, data, lengths, 1, i, false))
                    return false;
        if (c >= 1059 && c <= 1196)
            for (unsigned i = 0; i < 5; ++i)
                if (!reversed_word_shift(*this, data, lengths, 1, i + 8, false))
                    return false;
        return true;
    });
}

namespace {

// A verify shift of region 0x400: device bit L - 1 - m is bit `bit_index` of word first + 5m.
bool spread_word_shift(PGMIO_JAM& jam, std::uint32_t** data, const std::uint32_t* lengths, std::uint32_t first,
                       unsigned bit_index)
{
    PGMIO_JAM_SHIFT shift(jam.m_n_devices);
    for (std::uint32_t j = 0; j < jam.m_n_devices; ++j)
    {
        const std::uint32_t L = jam.get_register_length(j, static_cast<int>(jam.m_column), 6);
        shift.reset(j, L, false);
        if (L < 2)
            continue;
        DEVICE_WORDS d{jam, j, {data[j], lengths[j]}};
        // Five words stand behind each register bit; one call covers only the word of each five
        // that `first` selects.
        if (5 * std::uint64_t(L) != lengths[j])
            return d.fail();
        // With first = 2, m = 3 reads word 17 and lands in bit L - 4.
        for (std::uint32_t m = 0; m < L; ++m)
            shift.set(j, L - 1 - m, d.words.bit(first + 5 * std::uint64_t(m), bit_index));
        if (d.words.bad)
            return d.fail();
    }
    return append_shift(jam, shift, true);
}

}  // namespace

bool PGMIO_JAM::apl_9k_read_array(std::uint32_t** data, const std::uint32_t* lengths)
{
    // Each of the five word phases is read for five low and five high bits, 50 shifts altogether.
    // The low bit b goes before the high bit b + 8, and the first failure ends the sequence.
    for (std::uint32_t p = 0; p < 5; ++p)
        for (unsigned b = 0; b < 5; ++b)
            if (!spread_word_shift(*this, data, lengths, p, b) || !spread_word_shift(*this, data, lengths, p, b + 8))
                return false;
    return true;
}

bool PGMIO_JAM::apl_9k_read_wl(std::uint32_t** data, const std::uint32_t* lengths)
{
    const std::uint32_t c = m_column;
    return regions_9k(*this, data, lengths, true, [&] {
        // Only these columns carry both bit groups. The 24 columns on either side carry one, low
        // before and high after, matching the ranges of apl_9k_program_wl.
        if (c >= 1059 && c <= 1172)
            return apl_9k_read_array(data, lengths);
        if ((c >= 1035 && c <= 1058) || (c >= 1173 && c <= 1196))
        {
            const unsigned high = c >= 1173 ? 8 : 0;
            // The edge columns take five shifts, and only words 0, 5, 10 and so on are compared.
            for (unsigned i = 0; i < 5; ++i)
                if (!spread_word_shift(*this, data, lengths, 0, i + high))
                    return false;
            return true;
        }
        // Any other column of the region is refused here, and regions_9k then posts the message.
        return false;
    });
}

bool pgmio_jam_7kae_layout(const PGMIO_DEVICE_CONSTANTS* constants, std::uint64_t half, std::uint32_t n_gia_bits,
                           int part, const std::function<void(std::uint64_t, std::uint64_t, std::uint32_t)>& bit)
{
    // From bit 0 up the register holds 80 * h bits for LABs h to 2h - 1, then the n_gia_bits, then
    // 80 * h bits for LABs 0 to h - 1. Each position goes to `bit` with the word and mask that
    // supply it, so the caller decides what to do with the data.
    const std::int64_t h = static_cast<std::int64_t>(half);
    bool ok = true;
    // A negative position is not passed on, but the walk continues and the result turns false at
    // the end.
    auto place = [&](std::int64_t row_bit, std::uint64_t word, std::uint32_t mask) {
        if (row_bit < 0)
            ok = false;
        else
            bit(static_cast<std::uint64_t>(row_bit), word, mask);
    };
    // With h = 8 and the default order, lab 0 is LAB 8 in slot 7, so its word 0 lands at bit 639.
    // A LAB number of 32 or more gets mask 0, since shifting a 32-bit value that far is undefined;
    // the final test then fails the layout.
    for (std::int64_t lab = 0; lab < h; ++lab)
        for (std::uint32_t k = 0; k < 80; ++k)
            place((79 - k) + 80 * slot_7kae_first(lab, h, part), k, lab + h < 32 ? 1u << (h + lab) : 0);
    std::uint32_t previous_mask = 0;
    // Successive GIA bits with the same mask take successive words from 80 on, and a new mask
    // starts at 80 again: masks M, M, N use words 80, 81, 80. The l > 0 test keeps a first mask of
    // 0 from matching the initial value.
    std::uint32_t run = 0;
    for (std::uint32_t l = 0; l < n_gia_bits; ++l)
    {
        std::uint32_t mask = 0;
        // By now `bit` has been called for the first LAB part, so after a false result the caller
        // must drop what it collected.
        if (!pgmio_jam_gia_mask(constants, l, &mask))
            return false;
        run = (l > 0 && mask == previous_mask) ? run + 1 : 0;
        previous_mask = mask;
        place(std::int64_t(n_gia_bits) + 80 * h - std::int64_t(l) - 1, 80 + std::uint64_t(run), mask);
    }
    for (std::int64_t lab = 0; lab < h; ++lab)
        for (std::uint32_t k = 0; k < 80; ++k)
            place((79 - k) + 80 * slot_7kae_last(lab, part) + 80 * h + n_gia_bits, k, lab < 32 ? 1u << lab : 0);
    return ok && h + h <= 32;
}

bool PGMIO_JAM::apl_generate_7kae_data(std::uint32_t** data, const std::uint32_t* lengths)
{
    PGMIO_JAM_SHIFT shift(m_n_devices);
    for (std::uint32_t j = 0; j < m_n_devices; ++j)
    {
        const std::uint32_t G = get_register_length(j, static_cast<int>(m_column), 2);
        const std::uint32_t L = get_register_length(j, static_cast<int>(m_column), 6);
        PGMIO_PCF_INFO* info = m_pcf_info[j];
        if (L < 2)
        {
            // A device without a register for this column, but with a loaded object and a mode
            // matching the algorithm, is given the length reported for column -1 instead. Other
            // devices keep their short length.
            const PGMIO_DEVICE_CONSTANTS* constants = pgmio_jam_constants(info);
            if (info != nullptr && info->is_obj_loaded() && constants != nullptr && (constants->m_mode & m_algorithm))
                shift.reset(j, get_register_length(j, -1, 6), true);
            else
                shift.reset(j, L, false);
            continue;
        }
        shift.reset(j, L, false);
        DEVICE_WORDS d{*this, j, {data[j], lengths[j]}};
        const PGMIO_DEVICE_CONSTANTS* constants = pgmio_jam_constants(info);
        const std::uint64_t labs = labs_of(*this, j);
        // The register must be exactly the GIA bits plus 80 bits per LAB, the extent that the
        // layout fills.
        if (constants == nullptr || std::uint64_t(L) != G + 80 * labs)
            return d.fail();
        const std::int64_t half = static_cast<std::int64_t>(labs / 2);
        // The chain is numbered opposite to the devices: with three devices, j = 0 is chain
        // element 2. Without a matching element or device, part stays 0 and the slot functions use
        // their default order.
        const std::uint32_t k_chain = m_n_devices - 1 - j;
        const ZUR_UROICE* device =
            m_chain != nullptr && k_chain < m_chain->size() ? (*m_chain)[k_chain]->get_device() : nullptr;
        const int part = device != nullptr ? static_cast<int>(device->get_die_type()) : 0;
        const bool laid = pgmio_jam_7kae_layout(
            constants, static_cast<std::uint64_t>(half), G, part,
            [&](std::uint64_t bit, std::uint64_t word, std::uint32_t word_mask) {
                // The layout cannot be stopped from here, so a missing word is only noted and
                // checked after it returns. A set bit anywhere under the mask makes the register
                // bit 1.
                if (data[j] == nullptr || word >= lengths[j])
                    d.words.bad = true;
                else
                    shift.set(j, bit, (data[j][word] & word_mask) != 0);
            });
        if (!laid)
            return d.fail();
        if (d.words.bad)
            return d.fail();
    }
    return append_shift(*this, shift, false);
}
