// Rows of the QEV9000 group (mode 2): bulk erase, row select, program, verify, array read and
// the silicon-ID check.  The driver refuses these devices; the operations serve callers that
// set m_algorithm to SVF_QEV9K_MODE and size the per-file buffers themselves.
//
// Row classes (row AND 0xFC00): 0 below 1024, 1024 array rows 1035 to 1196 (five ADSR / MCSC
// pairs, left and right), 2048 GH rows 2069 to 2074, 4096 GHIO rows 4097 to 4886, 8192
// periphery rows 8193 to 8982.  A row outside them, or a register length that does not match
// its words, refuses the device (EPGMIO_SVF_DOES_NOT_SUPPORT).
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned SVF_QEV9K_ALL = 0xFFFFFFFFu;
// Longest select or preload register accepted. A longer one refuses the device, which also caps
// the bits copied out of m_7k_read_masks in svf_9k_read_array.
constexpr unsigned WLSR_PATTERN_BITS = 800;

const PGMIO_DEVICE_CONSTANTS* svf_qev9k_constants_of(PGMIO_PCF_INFO* info)
{
    const auto* tree = info != nullptr ? info->get_tree() : nullptr;
    return tree != nullptr && !tree->empty() && (*tree)[0] != nullptr ? (*tree)[0]->get_device_constants() : nullptr;
}

// The WLSR bits that select row `a`; empty for a row outside the classes.
std::vector<unsigned> select_bits(unsigned a)
{
    std::vector<unsigned> bits;
    switch (a & 0xFC00u)
    {
    // Bits run against the row number: row 0 sets bit 790 and row 790 sets bit 0. Rows 791 to 1023
    // leave the vector empty, which makes svf_9k_select_wl refuse them.
    case 0:
        if (a <= 790)
            bits.push_back(790 - a);
        break;
    // One bit in each of five groups 152 apart. Row 1035 gives 171, 323, 475, 627 and 779; row
    // 1196 gives 10, 162, 314, 466 and 618, so the unsigned subtraction stays above zero.
    case 1024:
        if (a >= 1035 && a <= 1196)
            for (unsigned i = 0; i < 5; ++i)
                bits.push_back(171 + 152 * i - (a - 1035));
        break;
    // Two bits per group: row 2069 gives 25 and 161, then 177 and 313, and so on up to 633 and
    // 769.
    case 2048:
        if (a >= 2069 && a <= 2074)
            for (unsigned i = 0; i < 5; ++i)
            {
                bits.push_back(25 + 152 * i - (a - 2069));
                bits.push_back(161 + 152 * i - (a - 2069));
            }
        break;
    case 4096:
        if (a >= 4097 && a <= 4886)
            bits.push_back(789 - (a - 4097));
        break;
    // Row 8193 sets bit 789 and row 8982 sets bit 0. Row 8192 yields no bit; the silicon-ID check
    // sets m_column to it directly.
    case 8192:
        if (a >= 8193 && a <= 8982)
            bits.push_back(789 - (a - 8193));
        break;
    default:
        break;
    }
    return bits;
}

}  // namespace

// The first device taking part in the current row (for the refusal message), else device 0.
static unsigned first_part(PGMIO_SVF& svf)
{
    for (std::uint32_t d = 0; d < svf.m_n_devices; ++d)
        if (svf.get_register_length(d, -1, 0) > 1)
            return d;
    return 0;
}

// Resets m_column after the erase, so a row selected earlier does not stay current.
void PGMIO_SVF::svf_9k_bulk_erase(unsigned erase_ms)
{
    flood_bulk_erase(914, 910, erase_ms);
    m_column = 0;
}

// Makes `row` current for svf_9k_program_wl and svf_9k_read_wl, which take it from m_column, so
// this call must come before them. The registers are built in full before the first load_ir, so no
// instruction is loaded for a refused row.
void PGMIO_SVF::svf_9k_select_wl(unsigned row)
{
    m_column = row;
    const std::vector<unsigned> bits = select_bits(row);
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, -1, 0);
        if (length < 2)
            continue;
        if (bits.empty() || length > WLSR_PATTERN_BITS)
        {
            fail_device_data(device_name_of(d));
            return;
        }
        scan.reset(d, length);
        // A bit past the end of a shorter register is dropped: with 700 bits, row 1035 sets 171,
        // 323, 475 and 627 and leaves out 779.
        for (unsigned b : bits)
            if (b < length)
                scan.set(d, b, true);
    }
    load_ir(30, 5, nullptr, SVF_QEV9K_ALL, true);
    pgmio_svf_shift(*this, scan, false);
    load_ir(914, 5, nullptr, SVF_QEV9K_ALL, true);
}

// The largest row count of the devices with a GH register at row `a`.
static unsigned gh_row_count(PGMIO_SVF& svf, unsigned a)
{
    unsigned rows = 0;
    for (std::uint32_t d = 0; d < svf.m_n_devices; ++d)
        if (svf.get_register_length(d, int(a), 3) > 1)
        {
            const PGMIO_DEVICE_CONSTANTS* constants = svf_qev9k_constants_of(svf.m_pcf_info[d]);
            rows = std::max(rows, constants != nullptr ? constants->m_n_rows_in_device : 0u);
        }
    return rows;
}

// The programming pulse of every program step.
static void qev9k_pulse(PGMIO_SVF& svf)
{
    // Has to follow the data shifts. The second step scales m_program_pulse by 1000, so a value of
    // 5 passes 5000.
    svf.load_ir(6, 5, nullptr, SVF_QEV9K_ALL, true);
    svf.load_ir(10, svf.m_program_pulse * 1000u, nullptr, SVF_QEV9K_ALL, true);
    svf.load_ir(914, 5, nullptr, SVF_QEV9K_ALL, true);
}

// Programs the row in m_column. data[d] holds one word per register bit of device d, and one bit
// position across those words forms one data register. The row class decides which positions are
// shifted and how many pulses follow.
bool PGMIO_SVF::svf_9k_program_wl(std::uint32_t** data, const std::uint32_t* counts)
{
    PGMIO_ASSERT(data != nullptr && counts != nullptr);
    const unsigned a = m_column;
    const std::uint32_t n = m_n_devices;
    const unsigned row_class = a & 0xFC00u;
    if (row_class != 0 && row_class != 1024 && row_class != 2048 && row_class != 4096 && row_class != 8192)
    {
        fail_device_data(device_name_of(first_part(*this)));
        return false;
    }
    // One register per device whose bit e is bit `bit` of word n - 1 - e (or all ones for a
    // GH register past the device's rows).
    auto build = [&](int kind, unsigned bit, bool gh, PGMIO_SVF_SCAN& scan) {
        for (std::uint32_t d = 0; d < n; ++d)
        {
            const unsigned length = get_register_length(d, int(a), kind);
            scan.reset(d, length);
            if (length <= 1)
                continue;
            // The count must equal the length exactly, since the loop below reads words length - 1
            // down to 0.
            if (counts[d] != length || data[d] == nullptr)
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            const PGMIO_DEVICE_CONSTANTS* constants = svf_qev9k_constants_of(m_pcf_info[d]);
            const unsigned rows = constants != nullptr ? constants->m_n_rows_in_device : 0;
            // Register bit 0 comes from the last word: for a length of 4 and bit 2, e = 0 takes
            // bit 2 of data[d][3]. With 8 rows on one device and 16 on another, GH step 10 shifts
            // ones into the first.
            for (unsigned e = 0; e < length; ++e)
                scan.set(d, e, gh && bit >= rows ? true : ((data[d][length - 1 - e] >> (bit % 32)) & 1u));
        }
        return true;
    };
    PGMIO_SVF_SCAN scan(n);
    switch (a & 0xFC00u)
    {
    case 0:
        // No data register is shifted for this class. The row chosen by svf_9k_select_wl is pulsed
        // as it stands, and the contents of data are not read.
        qev9k_pulse(*this);
        break;
    case 1024:
        // Left side: bits 0 to 4 of the words go to instructions 22, 150, 278, 406 and 534, and
        // one pulse then serves the five registers together.
        if (a >= 1035 && a <= 1172)
        {
            for (unsigned k = 0; k < 5; ++k)
            {
                if (!build(1, k, false, scan))
                    return false;
                load_ir(22 + 128 * k, 5, nullptr, SVF_QEV9K_ALL, true);
                pgmio_svf_shift(*this, scan, false);
            }
            qev9k_pulse(*this);
        }
        // Right side: bits 8 to 12 of the same words. Rows 1059 to 1172 meet both conditions and
        // get two rounds of shifts and pulses, left first.
        if (a >= 1059 && a <= 1196)
        {
            for (unsigned k = 0; k < 5; ++k)
            {
                if (!build(1, k + 8, false, scan))
                    return false;
                load_ir(26 + 128 * k, 5, nullptr, SVF_QEV9K_ALL, true);
                pgmio_svf_shift(*this, scan, false);
            }
            qev9k_pulse(*this);
        }
        break;
    case 2048:
    {
        const unsigned rows = gh_row_count(*this, a);
        // Here the pulse is inside the loop, one per GH register. The limit of 32 matches the word
        // size: `bit % 32` would make step 32 read bit 0 again.
        for (unsigned g = 0; g < rows && g < 32; ++g)
        {
            if (!build(3, g, true, scan))
                return false;
            load_ir(42 + 128 * g, 5, nullptr, SVF_QEV9K_ALL, true);
            pgmio_svf_shift(*this, scan, false);
            qev9k_pulse(*this);
        }
        break;
    }
    case 4096:
    case 8192:
    {
        const bool ghio = (a & 0xFC00u) == 4096;
        if (!build(ghio ? 4 : 5, 0, false, scan))
            return false;
        load_ir(ghio ? 50 : 46, 5, nullptr, SVF_QEV9K_ALL, true);
        pgmio_svf_shift(*this, scan, false);
        qev9k_pulse(*this);
        break;
    }
    default:
        break;
    }
    return !m_failed;
}

// One compare register per device: bit `length - 1 - t` is bit `bit` of word `first + t *
// stride`; `words_per_bit` is the word count per register bit that the data must have.
bool PGMIO_SVF::build_9k_compare(int kind, unsigned bit, unsigned first, unsigned stride, unsigned words_per_bit,
                                 std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts,
                                 bool gh, PGMIO_SVF_SCAN& scan)
{
    const unsigned a = m_column;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        const unsigned length = get_register_length(d, int(a), kind);
        scan.reset(d, length);
        if (length <= 1)
            continue;
        // The highest index read must lie inside the data. With length 100 and 5 words per bit,
        // 500 words are needed, and first 4 with stride 5 ends at word 499. The 64-bit arithmetic
        // keeps the products from wrapping.
        if (std::uint64_t(words_per_bit) * length != counts[d] || expected[d] == nullptr ||
            first + std::uint64_t(stride) * (length - 1) >= counts[d])
        {
            fail_device_data(device_name_of(d));
            return false;
        }
        const PGMIO_DEVICE_CONSTANTS* constants = svf_qev9k_constants_of(m_pcf_info[d]);
        const unsigned rows = constants != nullptr ? constants->m_n_rows_in_device : 0;
        if (gh && bit >= rows)
            continue;  // no such GH register: not compared
        for (unsigned t = 0; t < length; ++t)
        {
            // t = 0 lands in the top register bit. With length 100, first 2 and stride 5, t = 1
            // reads word 7 into bit 98.
            const unsigned w = first + t * stride;
            scan.set(d, length - 1 - t, (expected[d][w] >> (bit % 32)) & 1u);
            // Without masks for a device its register is still shifted, but nothing in it is
            // compared.
            scan.set_mask(d, length - 1 - t, masks != nullptr && masks[d] != nullptr && ((masks[d][w] >> (bit % 32)) & 1u));
        }
    }
    return true;
}

// Verifies the row in m_column against `expected`; masks may be null. Rows with no read path, such
// as those below 1024, break out of the switch to the refusal at the end.
bool PGMIO_SVF::svf_9k_read_wl(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts)
{
    PGMIO_ASSERT(expected != nullptr && counts != nullptr);
    const unsigned a = m_column;
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    // One compare at `margin`, or at `high` when m_verify_margin is set. With m_single_verify_pass
    // the same scan is repeated at `high`, so with both set the two passes use the same
    // instruction.
    auto read = [&](unsigned margin, unsigned high, unsigned select) {
        load_ir(m_verify_margin != 0 ? high : margin, 15, nullptr, SVF_QEV9K_ALL, true);
        load_ir(select, 5, nullptr, SVF_QEV9K_ALL, true);
        pgmio_svf_shift(*this, scan, true);
        if (m_single_verify_pass)
        {
            load_ir(high, 15, nullptr, SVF_QEV9K_ALL, true);
            load_ir(select, 5, nullptr, SVF_QEV9K_ALL, true);
            pgmio_svf_shift(*this, scan, true);
        }
    };
    switch (a & 0xFC00u)
    {
    case 1024:
        if (a >= 1059 && a <= 1172)
            return svf_9k_read_array(expected, masks, counts);
        // These rows have one side, 24 of them on the left and 24 on the right, matching the
        // ranges in svf_9k_program_wl.
        if ((a >= 1035 && a <= 1058) || (a >= 1173 && a <= 1196))
        {
            const bool right = a >= 1173;
            for (unsigned k = 0; k < 5; ++k)
            {
                // The data must have five words per register bit, as for the array rows, but this
                // compare uses words 0, 5, 10 and so on.
                if (!build_9k_compare(6, right ? k + 8 : k, 0, 5, 5, expected, masks, counts, false, scan))
                    return false;
                read(66, 62, (right ? 38 : 34) + 128 * k);
            }
            return !m_failed;
        }
        break;
    case 2048:
    {
        if (a < 2069 || a > 2074)
            break;
        const unsigned rows = gh_row_count(*this, a);
        for (unsigned g = 0; g < rows && g < 32; ++g)
        {
            if (!build_9k_compare(3, g, 0, 1, 1, expected, masks, counts, true, scan))
                return false;
            read(58, 54, 42 + 128 * g);
        }
        return !m_failed;
    }
    case 4096:
    case 8192:
    {
        const bool ghio = (a & 0xFC00u) == 4096;
        // Row 8192 passes here, although select_bits has no bit for it, because the silicon-ID
        // check reads it. Row 4096 is refused.
        if (ghio ? a < 4097 || a > 4886 : a > 8982)
            break;
        if (a == 8192)
            load_ir(78, 5, nullptr, SVF_QEV9K_ALL, true);
        if (!build_9k_compare(ghio ? 4 : 5, 0, 0, 1, 1, expected, masks, counts, false, scan))
            return false;
        read(74, 70, ghio ? 50 : 46);
        return !m_failed;
    }
    default:
        break;
    }
    fail_device_data(device_name_of(first_part(*this)));
    return false;
}

// Compares an array row in 50 steps: five pairs, two sides, five phases. Phase p covers words p, p
// + 5, p + 10 and so on, so five phases together cover the data. Each phase is preceded by a
// preload of its pattern from m_7k_read_masks, so compares and preloads must stay interleaved.
bool PGMIO_SVF::svf_9k_read_array(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts)
{
    const unsigned a = m_column;
    const std::uint32_t n = m_n_devices;
    if (a < 1059 || a > 1172)
    {
        fail_device_data(device_name_of(first_part(*this)));
        return false;
    }
    auto preload = [&](unsigned pattern) {
        PGMIO_SVF_SCAN scan(n);
        for (std::uint32_t d = 0; d < n; ++d)
        {
            const unsigned length = get_register_length(d, int(a), 1);
            scan.reset(d, length);
            if (length < 2)
                continue;
            if (length > WLSR_PATTERN_BITS)
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            pgmio_svf_copy_bits(scan.data[d].data(), 0, m_7k_read_masks[pattern], length);
        }
        pgmio_svf_shift(*this, scan, false);
        return true;
    };
    // Pattern 0 has to be shifted before the loop, because the loop preloads for the phase that
    // follows.
    load_ir(918, 5, nullptr, SVF_QEV9K_ALL, true);
    if (!preload(0))
        return false;
    PGMIO_SVF_SCAN scan(n);
    for (unsigned b = 0; b < 5; ++b)
        for (unsigned side = 0; side < 2; ++side)
            for (unsigned p = 0; p < 5; ++p)
            {
                // Bits 0 to 4 of a word are the left side and bits 8 to 12 the right, the same
                // layout as in programming.
                if (!build_9k_compare(6, side == 0 ? b : b + 8, p, 5, 5, expected, masks, counts, false, scan))
                    return false;
                load_ir(m_verify_margin != 0 ? 62 : 66, 15, nullptr, SVF_QEV9K_ALL, true);
                load_ir((side == 0 ? 34 : 38) + 128 * b, 5, nullptr, SVF_QEV9K_ALL, true);
                pgmio_svf_shift(*this, scan, true);
                if (m_single_verify_pass)
                {
                    load_ir(62, 15, nullptr, SVF_QEV9K_ALL, true);
                    load_ir((side == 0 ? 34 : 38) + 128 * b, 5, nullptr, SVF_QEV9K_ALL, true);
                    pgmio_svf_shift(*this, scan, true);
                }
                const unsigned same = side == 0 ? 22 : 26;
                const unsigned other = side == 0 ? 26 : 22;
                load_ir((p < 4 ? same : other) | (128 * b), 5, nullptr, SVF_QEV9K_ALL, true);
                // Phases 0 to 3 prepare patterns 1 to 4; after phase 4 the remainder brings back
                // pattern 0 for the next run of five.
                if (!preload((p + 1) % 5))
                    return false;
            }
    if (a == 1172)
        load_ir(914, 5, nullptr, SVF_QEV9K_ALL, true);
    return !m_failed;
}

// Turns the ID fields into expected words and masks for periphery row 8192 and has svf_9k_read_wl
// compare them. ids[d] holds one value per field and counts[d] the number of fields.
bool PGMIO_SVF::svf_9k_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts)
{
    // Width and first position of each field. The fields run without a hole from position 0 to 88;
    // device-specific holes are added as `gap` below.
    static const unsigned FIELD_BITS[15][2] = {{8, 0},  {8, 8},  {8, 16}, {8, 24}, {8, 32}, {8, 40}, {8, 48}, {8, 56},
                                               {5, 64}, {3, 69}, {3, 72}, {5, 75}, {3, 80}, {5, 83}, {1, 88}};
    const std::uint32_t n = m_n_devices;
    std::vector<std::vector<std::uint32_t>> expected(n), masks(n);
    std::vector<std::uint32_t*> e_p(n), k_p(n);
    std::vector<std::uint32_t> words(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        // One word per periphery register bit, as the read requires. Masks start at zero, so a
        // position not set below is not compared.
        words[d] = get_register_length(d, -1, 5);
        expected[d].assign(words[d], 0);
        masks[d].assign(words[d], 0);
        e_p[d] = expected[d].data();
        k_p[d] = masks[d].data();
    }
    // Set directly, since svf_9k_select_wl would refuse row 8192.
    m_column = 8192;
    load_ir(914, 5, nullptr, SVF_QEV9K_ALL, true);
    load_ir(30, 5, nullptr, SVF_QEV9K_ALL, true);
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
        scan.reset(d, get_register_length(d, -1, 0));
    pgmio_svf_shift(*this, scan, false);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        if (get_register_length(d, -1, 0) <= 1)
            continue;
        PGMIO_PCF_INFO* info = m_pcf_info[d];
        std::vector<PGMIO_PCF_MAPPED_DATA*>* tree = info->get_mapped_tree();
        PGMIO_PCF_MAPPED_DATA* mapped =
            info->get_device_tree() < tree->size() ? (*tree)[info->get_device_tree()] : nullptr;
        const std::string name = device_name_of(d);
        // The mapped data must agree with the caller on the number of fields. The limit of 15 is
        // the number of entries in FIELD_BITS, which i indexes.
        if (mapped == nullptr || mapped->m_info == nullptr || mapped->m_info->get_flags() != 1 ||
            mapped->m_list_a.empty() || mapped->m_list_a[0].n_bits != 8193 || mapped->m_list_a[0].first_row != 0 ||
            mapped->m_list_a[0].n_rows != counts[d] || counts[d] > 15 || ids[d] == nullptr)
        {
            fail_device_data(name);
            return false;
        }
        const std::uint64_t count = words[d];
        for (unsigned i = 0; i < counts[d]; ++i)
        {
            const unsigned u = FIELD_BITS[i][0], v = FIELD_BITS[i][1];
            for (unsigned j = 0; j < u; ++j)
            {
                // Positions past a device's threshold move up by the gap. On TKQ9400 position 64
                // stays and 65 becomes 66; on TKQ9320 position 57 becomes 58 and 83 becomes 86. A
                // name not listed is refused.
                const unsigned at = v + j;
                unsigned gap;
                if (name == "TKQ9400")
                    gap = at > 64 ? 1 : 0;
                else if (name == "TKQ9480")
                    gap = at > 72 ? 1 : 0;
                else if (name == "TKQ9560" || name == "TKQ9560A")
                    gap = at > 80 ? 1 : 0;
                else if (name == "TKQ9320" || name == "TKQ9320A")
                    gap = at >= 83 ? 3 : at > 56 ? 1 : 0;
                else
                {
                    fail_device_data(name);
                    return false;
                }
                // Positions are three register bits apart, counted back from the last word.
                // Position 70 on TKQ9400 has gap 1, so the offset is 3 * 71 + 1 = 214 and the word
                // is count - 214. The check keeps that subtraction from wrapping.
                const std::uint64_t offset = 3ull * (at + gap) + 1;
                if (offset > count)
                {
                    fail_device_data(name);
                    return false;
                }
                const std::uint64_t w = count - offset;
                // Fields 6 and 7 and the last three bits of field 8 are left out of the
                // comparison.
                const bool compared = i != 6 && i != 7 && !(i == 8 && j >= 2);
                // The first position of a field takes its highest bit: for field 0, j = 0 tests
                // bit 7 of ids[d][0].
                if (compared && ((ids[d][i] >> (u - 1 - j)) & 1u))
                    expected[d][w] |= 1u;
                else
                    expected[d][w] &= ~1u;
                if (compared)
                    masks[d][w] |= 1u;
                else
                    masks[d][w] &= ~1u;
            }
        }
        for (std::uint64_t w = 0; w < count; ++w)
            if ((count - 1 - w) % 3 != 0)
                masks[d][w] &= ~1u;
    }
    // The outcome is taken from m_failed afterwards. Class 8192 compares bit 0 of the words, the
    // bit filled in above.
    svf_9k_read_wl(e_p.data(), k_p.data(), words.data());
    m_column = 0;
    return !m_failed;
}
