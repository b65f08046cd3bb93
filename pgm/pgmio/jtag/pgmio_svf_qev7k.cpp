// Word lines of the QEV7000S group (mode 1): bulk erase, word-line select, program and verify
// through the two ADSR / MCSC halves, the silicon-ID check; the column dispatch of every
// column-addressed group and the security-bit step.
//
// Register lengths and word counts come from device data: a length or count that does not fit
// the LAB count, or a word line outside the device's WLSR, refuses the device
// (EPGMIO_SVF_DOES_NOT_SUPPORT) instead of writing outside a register.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "pgm_chain_element.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"

#include <vector>

namespace {

constexpr unsigned SVF_QEV7K_ALL = 0xFFFFFFFFu;

PGMIO_PCF_MAPPED_DATA* mapped_of(PGMIO_PCF_INFO* info)
{
    if (info == nullptr)
        return nullptr;
    std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped = info->get_mapped_tree();
    return info->get_device_tree() < mapped->size() ? (*mapped)[info->get_device_tree()] : nullptr;
}

const PGMIO_DEVICE_CONSTANTS* constants_of(PGMIO_PCF_INFO* info)
{
    const auto* tree = info != nullptr ? info->get_tree() : nullptr;
    return tree != nullptr && !tree->empty() && (*tree)[0] != nullptr ? (*tree)[0]->get_device_constants() : nullptr;
}

bool wide_lab_order(PGMIO_PCF_INFO* info)
{
    const int part = static_cast<int>(info->get_part_type());
    return part == 378 || part == 394;
}

// Slot of LAB k of half i.
unsigned lab_slot(bool wide, unsigned k, unsigned i, unsigned h)
{
    if (wide)
        return ((k ^ (~k >> 2) ^ i) & 1u) | ((k & 3u) * 2u);
    return i == 0 ? k : h - k - 1;
}

}  // namespace

unsigned PGMIO_SVF::svf_msb_pos(unsigned value) const
{
    for (int b = 31; b >= 0; --b)
        if ((value >> b) & 1u)
            return unsigned(b);
    return 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void PGMIO_SVF::set_column_address(unsigned column)
{
    switch (m_algorithm)
    {
    case SVF_QEV7K_MODE:
        svf_7k_select_wl(column);
        break;
    case SVF_QEV7KAE_MODE:
        svf_7kae_select_wl(column);
        break;
    case SVF_ZPD_MODE:
        zpd_select_wl(column);
        break;
    case SVF_BRANNOW_MODE:
        brannow_select_wl(column);
        break;
    case SVF_QEV9K_MODE:
        break;
    default:
        PGMIO_INTERNAL_ERROR("illegal mode");
    }
}

// A BRANNOW column is 2048 half-words: a shorter column refuses its device.
bool PGMIO_SVF::brannow_column_fits(std::uint32_t** data, const std::uint32_t* counts)
{
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
        if (data[d] != nullptr && counts[d] < 1024 && get_register_length(d, int(m_column), 6) > 1)
        {
            fail_device_data(device_name_of(d));
            return false;
        }
    return true;
}

bool PGMIO_SVF::program_bytes_on_column(std::uint32_t** data, const std::uint32_t* counts)
{
    PGMIO_ASSERT(data != nullptr && counts != nullptr);
    if (m_failed)
        return false;
    switch (m_algorithm)
    {
    case SVF_QEV7K_MODE:
        return svf_7k_program_wl(data, counts) && !m_failed;
    case SVF_QEV7KAE_MODE:
        return svf_generate_7kae_data(data, nullptr, counts, true) && !m_failed;
    case SVF_ZPD_MODE:
        generate_zpd_data(data, nullptr, counts, true);
        return !m_failed;
    case SVF_BRANNOW_MODE:
        if (!brannow_column_fits(data, counts))
            return false;
        generate_brannow_data(data, nullptr, counts, true);
        return !m_failed;
    case SVF_QEV9K_MODE:
        return true;
    default:
        PGMIO_INTERNAL_ERROR("illegal mode");
    }
}

bool PGMIO_SVF::read_bytes_on_column(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* starts,
                                     const std::uint32_t* counts)
{
    PGMIO_ASSERT(expected != nullptr && counts != nullptr);
    if (m_failed)
        return false;
    for (std::uint32_t d = 0; d < m_n_devices && starts != nullptr; ++d)
        if (starts[d] != 0)
        {
            // Columns are read from their first word.
            fail_device_data(device_name_of(d));
            return false;
        }
    switch (m_algorithm)
    {
    case SVF_QEV7K_MODE:
        return svf_7k_read_wl(expected, masks, counts) && !m_failed;
    case SVF_QEV7KAE_MODE:
        return svf_generate_7kae_data(expected, masks, counts, false) && !m_failed;
    case SVF_ZPD_MODE:
        generate_zpd_data(expected, masks, counts, false);
        return !m_failed;
    case SVF_BRANNOW_MODE:
        if (!brannow_column_fits(expected, counts))
            return false;
        generate_brannow_data(expected, masks, counts, false);
        return !m_failed;
    case SVF_QEV9K_MODE:
        return true;
    default:
        PGMIO_INTERNAL_ERROR("illegal mode");
    }
}

bool PGMIO_SVF::security_eeprom()
{
    if (m_algorithm != SVF_QEV7K_MODE && m_algorithm != SVF_ZPD_MODE && m_algorithm != SVF_BRANNOW_MODE &&
        m_algorithm != SVF_QEV9K_MODE)
        PGMIO_INTERNAL_ERROR("illegal mode");
    m_security_op = true;
    const std::uint32_t n = m_n_devices;
    std::vector<std::uint32_t> zeros(256, 0);
    std::vector<std::uint32_t*> data(n, nullptr);
    std::vector<std::uint32_t> counts(n, 0);
    unsigned column = 0xFFFFFFFFu;
    bool ok = true;
    for (std::uint32_t d = 0; d < n && ok; ++d)
    {
        if (get_register_length(d, -1, 0) <= 1 || !m_pcf_info[d]->is_obj_security())
            continue;
        PGMIO_PCF_MAPPED_DATA* mapped = mapped_of(m_pcf_info[d]);
        if (mapped == nullptr || mapped->m_list_b.size() != 1 || mapped->m_list_b[0].n_rows > zeros.size() ||
            (column != 0xFFFFFFFFu && column != mapped->m_list_b[0].n_bits))
        {
            fail_device_data(device_name_of(d));
            ok = false;
            break;
        }
        column = mapped->m_list_b[0].n_bits;
        data[d] = zeros.data();
        counts[d] = mapped->m_list_b[0].n_rows;
    }
    if (ok)
    {
        if (m_algorithm == SVF_BRANNOW_MODE || m_algorithm == SVF_ZPD_MODE)
            m_column = column;
        set_column_address(column);
        program_bytes_on_column(data.data(), counts.data());
    }
    m_security_op = false;
    return !m_failed;
}

// ---------------------------------------------------------------------------
// QEV7000S
// ---------------------------------------------------------------------------

// The flood erase of the word-line CPLDs: flood, select every word line, test mode, bulk erase,
// the erase pulse, flood, de-select every word line.
void PGMIO_SVF::flood_bulk_erase(unsigned flood, unsigned erase, unsigned erase_ms)
{
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    load_ir(flood, 5, nullptr, SVF_QEV7K_ALL, true);
    load_ir(30, 5, nullptr, SVF_QEV7K_ALL, true);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, -1, 0);
        scan.reset(d, length);
        for (unsigned b = 0; length >= 2 && b < length; ++b)
            scan.set(d, b, true);
    }
    pgmio_svf_shift(*this, scan, false);
    load_ir(6, 5, nullptr, SVF_QEV7K_ALL, true);
    load_ir(erase, 5, nullptr, SVF_QEV7K_ALL, true);
    load_ir(10, unsigned(std::min<std::uint64_t>(std::uint64_t(erase_ms) * 1000, 0xFFFFFFFFu)), nullptr, SVF_QEV7K_ALL, true);
    load_ir(flood, 5, nullptr, SVF_QEV7K_ALL, true);
    load_ir(30, 5, nullptr, SVF_QEV7K_ALL, true);
    for (std::uint32_t d = 0; d < n; ++d)
        scan.reset(d, get_register_length(d, -1, 0));
    pgmio_svf_shift(*this, scan, false);
}

void PGMIO_SVF::svf_7k_bulk_erase(unsigned erase_ms)
{
    flood_bulk_erase(18, 14, erase_ms);
    m_column = 0xFFFFFFFFu;
}

void PGMIO_SVF::svf_7k_select_wl(unsigned column)
{
    const std::uint32_t n = m_n_devices;
    m_column = column;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, int(column), 0);
        scan.reset(d, length);
        if (length < 2)
            continue;
        // Word lines 0 to 107 select two bits, from 128 one; 108 to 127 do not exist.
        const bool low = column <= 107;
        if ((!low && column < 128) || (low && (column >= length || length <= 107)) || (!low && column - 20 >= length))
        {
            fail_device_data(device_name_of(d));
            return;
        }
        if (low)
        {
            scan.set(d, 107 - column, true);
            scan.set(d, length - 1 - column, true);
        }
        else
            scan.set(d, length - 1 - (column - 20), true);
    }
    load_ir(30, 5, nullptr, SVF_QEV7K_ALL, true);
    pgmio_svf_shift(*this, scan, false);
    load_ir(18, 5, nullptr, SVF_QEV7K_ALL, true);
}

bool PGMIO_SVF::svf_7k_program_wl(std::uint32_t** data, const std::uint32_t* counts)
{
    const std::uint32_t n = m_n_devices;
    const unsigned c = m_column;
    const bool special = c >= 89 && c != 0xFFFFFFFFu;
    const unsigned words = special ? 16 : 80;
    const unsigned step = special ? 5 : 1;
    PGMIO_SVF_SCAN scan(n);
    for (unsigned i = 0; i < 2; ++i)
    {
        for (std::uint32_t d = 0; d < n; ++d)
        {
            const unsigned length = get_register_length(d, int(c), 1);
            scan.reset(d, length);
            if (length <= 1)
                continue;
            const PGMIO_DEVICE_CONSTANTS* constants = constants_of(m_pcf_info[d]);
            const unsigned h = constants != nullptr ? constants->m_n_labs_in_device / 2 : 0;
            const bool wide = wide_lab_order(m_pcf_info[d]);
            if (h == 0 || length != h * 80 || data[d] == nullptr || counts[d] != words || (wide && h < 8))
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            for (unsigned k = 0; k < h; ++k)
            {
                const unsigned slot = lab_slot(wide, k, i, h);
                for (int w = int(words) - 1; w >= 0; --w)
                    scan.set(d, slot * 80 + 79 - unsigned(w) * step, (data[d][w] >> ((i * h + k) % 32)) & 1u);
            }
        }
        load_ir(i == 0 ? 22 : 26, 5, nullptr, SVF_QEV7K_ALL, true);
        pgmio_svf_shift(*this, scan, false);
    }
    load_ir(6, 5, nullptr, SVF_QEV7K_ALL, true);
    load_ir(10, m_program_pulse * 1000, nullptr, SVF_QEV7K_ALL, true);
    load_ir(18, 5, nullptr, SVF_QEV7K_ALL, true);
    return true;
}

bool PGMIO_SVF::svf_7k_read_wl(std::uint32_t** expected, std::uint32_t** masks, const std::uint32_t* counts)
{
    const std::uint32_t n = m_n_devices;
    const unsigned c = m_column;
    const bool special = c >= 89 && c != 0xFFFFFFFFu;
    const unsigned words = special ? 16 : 80;
    const unsigned passes = special ? 1 : 5;
    const unsigned step = special ? 1 : 5;
    const unsigned margin = m_verify_margin == 2 ? 50 : m_verify_margin == 1 ? 58 : 54;

    // Each taking-part device is checked first; a preload pattern covers 800 ADSR bits.
    std::vector<unsigned> adsr(n), mcsc(n), halves(n, 0);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        adsr[d] = get_register_length(d, int(c), 1);
        mcsc[d] = get_register_length(d, int(c), 6);
        if (mcsc[d] <= 1 && adsr[d] <= 1)
            continue;
        const PGMIO_DEVICE_CONSTANTS* constants = constants_of(m_pcf_info[d]);
        halves[d] = constants != nullptr ? constants->m_n_labs_in_device / 2 : 0;
        const bool wide = wide_lab_order(m_pcf_info[d]);
        if (adsr[d] > 800 || (mcsc[d] > 1 && (halves[d] == 0 || mcsc[d] != 16 * halves[d] || counts[d] != words ||
                                              expected[d] == nullptr || (wide && halves[d] < 8))))
        {
            fail_device_data(device_name_of(d));
            return false;
        }
    }
    auto preload = [&](unsigned pattern) {
        PGMIO_SVF_SCAN scan(n);
        for (std::uint32_t d = 0; d < n; ++d)
        {
            scan.reset(d, adsr[d]);
            if (adsr[d] >= 2)
                pgmio_svf_copy_bits(scan.data[d].data(), 0, m_7k_read_masks[pattern], adsr[d]);
        }
        pgmio_svf_shift(*this, scan, false);
    };
    load_ir(22, 5, nullptr, SVF_QEV7K_ALL, true);
    preload(0);
    load_ir(26, 5, nullptr, SVF_QEV7K_ALL, true);
    preload(0);
    PGMIO_SVF_SCAN scan(n);
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned p = 0; p < passes; ++p)
        {
            for (std::uint32_t d = 0; d < n; ++d)
            {
                scan.reset(d, mcsc[d]);
                if (mcsc[d] <= 1)
                    continue;
                const unsigned h = halves[d];
                const bool wide = wide_lab_order(m_pcf_info[d]);
                for (unsigned k = 0; k < h; ++k)
                {
                    const unsigned slot = lab_slot(wide, k, i, h);
                    const unsigned bit = (i * h + k) % 32;
                    for (unsigned t = 0; t < 16; ++t)
                    {
                        const unsigned w = p + t * step;
                        scan.set(d, 16 * slot + 15 - t, (expected[d][w] >> bit) & 1u);
                        scan.set_mask(d, 16 * slot + 15 - t,
                                      masks != nullptr && masks[d] != nullptr && ((masks[d][w] >> bit) & 1u));
                    }
                }
            }
            load_ir(margin, 15, nullptr, SVF_QEV7K_ALL, true);
            load_ir(i == 0 ? 34 : 38, 5, nullptr, SVF_QEV7K_ALL, true);
            pgmio_svf_shift(*this, scan, true);
            if (m_single_verify_pass)
            {
                load_ir(50, 15, nullptr, SVF_QEV7K_ALL, true);
                load_ir(i == 0 ? 34 : 38, 5, nullptr, SVF_QEV7K_ALL, true);
                pgmio_svf_shift(*this, scan, true);
            }
            if (!special && p < 4)
            {
                load_ir(i == 0 ? 22 : 26, 5, nullptr, SVF_QEV7K_ALL, true);
                preload((p + 1) % 5);
            }
        }
    return true;
}

bool PGMIO_SVF::svf_7k_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts)
{
    const std::uint32_t n = m_n_devices;
    std::vector<std::vector<std::uint32_t>> expected(n, std::vector<std::uint32_t>(80, 0)), masks(expected);
    std::vector<std::uint32_t*> e_p(n), k_p(n);
    std::vector<std::uint32_t> words(n, 80);
    std::vector<unsigned> running(n, 0);
    svf_7k_select_wl(0);
    if (m_failed)
        return false;
    m_column = 0;
    for (unsigned entry = 0; entry < 2; ++entry)
        for (std::uint32_t d = 0; d < n; ++d)
        {
            e_p[d] = expected[d].data();
            k_p[d] = masks[d].data();
            if (get_register_length(d, -1, 0) <= 1)
            {
                expected[d][0] = masks[d][0] = 0;
                words[d] = 1;
                continue;
            }
            PGMIO_PCF_MAPPED_DATA* mapped = mapped_of(m_pcf_info[d]);
            const PGMIO_DEVICE_CONSTANTS* constants = constants_of(m_pcf_info[d]);
            const unsigned labs = constants != nullptr ? constants->m_n_labs_in_device : 0;
            if (mapped == nullptr || mapped->m_info == nullptr || mapped->m_info->get_flags() != 2 ||
                mapped->m_list_a.size() < 2 || mapped->m_list_a[entry].n_bits != 0 || ids[d] == nullptr ||
                running[d] >= counts[d] || labs == 0)
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            const PGMIO_PCF_COLUMN& column = mapped->m_list_a[entry];
            const std::vector<std::uint32_t>& mask_list = mapped->m_list_a[0].mask1;
            const bool wide = wide_lab_order(m_pcf_info[d]);
            for (unsigned q = column.first_row; q < column.first_row + column.n_rows; ++q)
            {
                if (running[d] >= counts[d] || q - column.first_row >= mask_list.size())
                {
                    fail_device_data(device_name_of(d));
                    return false;
                }
                unsigned u = ids[d][running[d]];
                unsigned m = mask_list[q - column.first_row] & 0xFFu;
                if (entry == 0 && (q == 6 || q == 7))
                    u = m = 0;
                if (entry == 1 && q == 9)
                {
                    u = (u & 0xFFE0u) | 0x10u;
                    m = 0x18;
                }
                if (!pgmio_svf_place_sid_byte(expected[d], masks[d], q, labs, wide, u, m))
                {
                    fail_device_data(device_name_of(d));
                    return false;
                }
                ++running[d];
            }
        }
    svf_7k_read_wl(e_p.data(), k_p.data(), words.data());
    m_column = 0xFFFFFFFFu;
    return !m_failed;
}
