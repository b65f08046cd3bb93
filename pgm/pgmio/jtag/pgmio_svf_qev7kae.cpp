// Word lines of the QEV7000AE group (mode 8): bulk erase, one-hot word-line select, the MCSC
// data scan with its programming pulse, the silicon-ID check and the security bit.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "pgm_chain_element.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned SVF_QEV7KAE_ALL = 0xFFFFFFFFu;

bool is_512(int die)
{
    return die == 340 || die == 388 || die == 397;
}

bool is_256(int die)
{
    return die == 339 || die == 387 || die == 396;
}

// LAB slots of the upper (g) and lower (h) halves.
unsigned slot_g(int die, unsigned j, unsigned h)
{
    if (is_512(die))
    {
        const unsigned c = ((j % 4) % 3) != 0 ? 8u : 0u;
        return h - (c | (j >> 1)) - 1;
    }
    if (is_256(die))
        return (~j & 4u) | (j & 3u);
    return h - j - 1;
}

unsigned slot_h(int die, unsigned j)
{
    if (is_512(die))
    {
        const unsigned c = ((j % 4) % 3) != 0 ? 8u : 0u;
        return c | (j >> 1);
    }
    if (is_256(die))
        return (~j & 4u) | (j & 3u);
    return j;
}

// The GIA mask word of GIA bit `k` (the first list entry whose index passes k); false when the
// device's list does not cover it.
bool gia_mask_of(const PGMIO_PCF_FILE_INFO* set, unsigned k, std::uint32_t& mask)
{
    const PGMIO_DEVICE_CONSTANTS* constants = set != nullptr ? set->get_device_constants() : nullptr;
    if (constants == nullptr || constants->m_gia_mask_list == nullptr)
        return false;
    for (const PGMIO_GIA_MASK& entry : *constants->m_gia_mask_list)
        if (entry.m_index > k)
        {
            mask = entry.m_gia_mask;
            return true;
        }
    return false;
}

// The run index of a GIA bit: 0 at a new mask, one more while the mask repeats; the mask
// before the first bit counts as 0.
unsigned gia_run(std::uint32_t mask, std::uint32_t& previous, unsigned& run)
{
    run = mask == previous ? run + 1 : 0;
    previous = mask;
    return run;
}

PGMIO_PCF_MAPPED_DATA* svf_qev7kae_mapped_of(PGMIO_PCF_INFO* info)
{
    std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped = info->get_mapped_tree();
    return info->get_device_tree() < mapped->size() ? (*mapped)[info->get_device_tree()] : nullptr;
}

const PGMIO_PCF_FILE_INFO* svf_qev7kae_first_set(PGMIO_PCF_INFO* info)
{
    const auto* tree = info != nullptr ? info->get_tree() : nullptr;
    return tree != nullptr && !tree->empty() ? (*tree)[0] : nullptr;
}

}  // namespace

void PGMIO_SVF::svf_7kae_bulk_erase(unsigned erase_ms)
{
    load_ir(10, erase_ms * 1000u, nullptr, SVF_QEV7KAE_ALL, true);
    m_column = 0;
}

void PGMIO_SVF::svf_7kae_select_wl(unsigned column)
{
    const unsigned previous = m_column;
    m_column = column;
    if (previous > 1 && column == previous + 1)
        return;  // the devices advanced their word-line address themselves
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, int(column), 0);
        scan.reset(d, length);
        if (length <= 1)
            continue;
        if (column >= length)
        {
            // The word line lies past the device's WLSR.
            fail_device_data(device_name_of(d));
            return;
        }
        scan.set(d, length - 1 - column, true);
    }
    load_ir(14, 5, nullptr, SVF_QEV7KAE_ALL, true);
    pgmio_svf_shift(*this, scan, false);
}

bool PGMIO_SVF::svf_generate_7kae_data(std::uint32_t** data, std::uint32_t** masks, const std::uint32_t* counts,
                                       bool program)
{
    PGMIO_ASSERT(data != nullptr && counts != nullptr);
    const std::uint32_t n = m_n_devices;
    const unsigned c = m_column;

    // The checks first: each taking-part device's MCSC must hold its LABs and GIA bits.
    PGMIO_SVF_SCAN scan(n);
    std::vector<unsigned> gia(n, 0), mcsc(n, 1);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        gia[d] = get_register_length(d, int(c), 2);
        mcsc[d] = get_register_length(d, int(c), 6);
        if (mcsc[d] < 2)
            continue;
        const PGMIO_PCF_FILE_INFO* set = svf_qev7kae_first_set(m_pcf_info[d]);
        const PGMIO_DEVICE_CONSTANTS* constants = set != nullptr ? set->get_device_constants() : nullptr;
        const unsigned labs = constants != nullptr ? constants->m_n_labs_in_device : 0;
        const int die = static_cast<int>(element_of(d)->get_device()->get_die_type());
        bool ok = labs >= 2 && labs <= 32 && mcsc[d] == gia[d] + 80 * labs && data[d] != nullptr;
        // The GIA run index reads words 80 and up.
        unsigned run = 0, longest = 0;
        std::uint32_t previous_mask = 0;
        for (unsigned k = 0; ok && k < gia[d]; ++k)
        {
            std::uint32_t mask = 0;
            ok = gia_mask_of(set, k, mask);
            longest = std::max(longest, gia_run(mask, previous_mask, run) + 1);
        }
        ok = ok && counts[d] >= 80 + longest;
        for (unsigned j = 0; ok && j < labs / 2; ++j)
            ok = slot_g(die, j, labs / 2) < labs / 2 && slot_h(die, j) < labs / 2;
        if (!ok)
        {
            fail_device_data(device_name_of(d));
            return false;
        }
    }

    if (c <= 2 || (program && m_qev7000b_no_ai))
    {
        if (program && m_qev7kae_rev0_algorithm)
        {
            m_skip_ir_wait = true;
            load_ir(18, 5, nullptr, SVF_QEV7KAE_ALL, true);
            m_skip_ir_wait = false;
        }
        else
        {
            m_sequence_op = true;
            load_ir(m_verify_margin == 2 ? 26 : m_verify_margin == 1 ? 22 : 30, 5, nullptr, SVF_QEV7KAE_ALL, true);
            m_sequence_op = false;
        }
    }

    for (std::uint32_t d = 0; d < n; ++d)
    {
        if (mcsc[d] <= 1)
        {
            // A device of the group with data elsewhere shifts its whole MCSC of ones and
            // compares nothing.
            const unsigned whole = get_register_length(d, -1, 6);
            scan.reset(d, whole);
            for (unsigned b = 0; whole > 1 && b < whole; ++b)
                scan.set(d, b, true);
            continue;
        }
        scan.reset(d, mcsc[d]);
        const PGMIO_PCF_FILE_INFO* set = svf_qev7kae_first_set(m_pcf_info[d]);
        const unsigned labs = set->get_device_constants()->m_n_labs_in_device;
        const unsigned h = labs / 2;
        const unsigned g_bits = gia[d];
        const int die = static_cast<int>(element_of(d)->get_device()->get_die_type());
        auto put = [&](std::uint64_t bit, unsigned word, std::uint32_t test) {
            scan.set(d, bit, (data[d][word] & test) != 0);
            if (masks != nullptr && masks[d] != nullptr)
                scan.set_mask(d, bit, (masks[d][word] & test) != 0);
        };
        for (unsigned j = 0; j < h; ++j)
            for (unsigned k = 0; k < 80; ++k)
            {
                put(80ull * slot_g(die, j, h) + 79 - k, k, 1u << (h + j));
                put(80ull * h + g_bits + 80ull * slot_h(die, j) + 79 - k, k, 1u << j);
            }
        unsigned run = 0;
        std::uint32_t previous_mask = 0;
        for (unsigned k = 0; k < g_bits; ++k)
        {
            std::uint32_t mask = 0;
            gia_mask_of(set, k, mask);  // checked above
            put(80ull * h + g_bits - 1 - k, 80 + gia_run(mask, previous_mask, run), mask);
        }
    }
    pgmio_svf_shift(*this, scan, masks != nullptr);
    if (!program)
        return true;

    if ((c <= 2 && !m_qev7kae_rev0_algorithm) || m_qev7000b_no_ai)
    {
        set_column_address(c);
        if (m_qev7000b_no_ai)
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(1000), "IDLE", nullptr);
        m_skip_ir_wait = true;
        load_ir(18, 5, nullptr, SVF_QEV7KAE_ALL, true);
        m_skip_ir_wait = false;
    }
    create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse * 1000u), "IDLE", nullptr);
    return true;
}

bool PGMIO_SVF::svf_7kae_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts)
{
    const std::uint32_t n = m_n_devices;
    std::vector<std::vector<std::uint32_t>> expected(n), masks(n);
    std::vector<std::uint32_t*> e_p(n), k_p(n);
    std::vector<std::uint32_t> words(n);
    std::vector<unsigned> running(n, 0);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned gia = get_register_length(d, -1, 2);
        words[d] = gia + 80;
        expected[d].assign(words[d], 0);
        masks[d].assign(words[d], 0);
        e_p[d] = expected[d].data();
        k_p[d] = masks[d].data();
    }
    svf_7kae_select_wl(1);
    if (m_failed)
        return false;
    bool qev7000b = false;
    for (unsigned entry = 0; entry < 2; ++entry)
        for (std::uint32_t d = 0; d < n; ++d)
        {
            if (get_register_length(d, -1, 0) <= 1)
            {
                expected[d][0] = masks[d][0] = 0;
                words[d] = 1;
                continue;
            }
            PGMIO_PCF_MAPPED_DATA* mapped = svf_qev7kae_mapped_of(m_pcf_info[d]);
            const PGMIO_PCF_FILE_INFO* set = svf_qev7kae_first_set(m_pcf_info[d]);
            const PGMIO_DEVICE_CONSTANTS* constants = set != nullptr ? set->get_device_constants() : nullptr;
            const unsigned labs = constants != nullptr ? constants->m_n_labs_in_device : 0;
            if (mapped == nullptr || mapped->m_info == nullptr || mapped->m_info->get_flags() != 2 ||
                mapped->m_list_a.size() < 2 || mapped->m_list_a[entry].n_bits != 1 || ids[d] == nullptr ||
                running[d] >= counts[d] || labs == 0)
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            const PGMIO_PCF_COLUMN& column = mapped->m_list_a[entry];
            const ZUR_UROICE* device = element_of(d)->get_device();
            const int family = static_cast<int>(device->get_user_family_type());
            const int die = static_cast<int>(device->get_die_type());
            for (unsigned q = column.first_row; q < column.first_row + column.n_rows; ++q)
            {
                if (running[d] >= counts[d] || q - column.first_row >= column.mask1.size())
                {
                    fail_device_data(device_name_of(d));
                    return false;
                }
                unsigned u = ids[d][running[d]];
                unsigned m = column.mask1[q - column.first_row] & 0xFFu;
                if (family == 35)
                {
                    if (entry == 0 && q == 7)
                        m = 0xFE;
                    if (entry == 1 && q == 9)
                        m = 0x1E;
                }
                if (family == 38)
                {
                    qev7000b = true;
                    if (m_qev7000b_no_ai)
                        m_qev7kae_rev0_algorithm = false;
                    if (entry == 1 && q == 9)
                    {
                        u = 0;
                        m = 0x1A;
                    }
                }
                if (!pgmio_svf_place_sid_byte(expected[d], masks[d], q, labs, is_256(die), u, m))
                {
                    fail_device_data(device_name_of(d));
                    return false;
                }
                ++running[d];
            }
        }
    if (!qev7000b)
        m_qev7000b_no_ai = false;
    svf_generate_7kae_data(e_p.data(), k_p.data(), words.data(), false);
    return !m_failed;
}

bool PGMIO_SVF::svf_7kae_security_eeprom()
{
    if (m_algorithm != SVF_QEV7KAE_MODE)
        PGMIO_INTERNAL_ERROR("illegal mode");
    const std::uint32_t n = m_n_devices;
    std::vector<std::vector<std::uint32_t>> arrays(n);
    std::vector<std::uint32_t*> data(n);
    std::vector<std::uint32_t> counts(n, 1);
    unsigned column = 0;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const bool asks = get_register_length(d, -1, 0) > 1 && m_pcf_info[d]->is_obj_security();
        if (asks)
            counts[d] = get_register_length(d, -1, 2) + 80;
        arrays[d].assign(counts[d], 0xFFFFFFFFu);
        data[d] = arrays[d].data();
        if (counts[d] < 2)
            continue;
        PGMIO_PCF_MAPPED_DATA* mapped = svf_qev7kae_mapped_of(m_pcf_info[d]);
        std::uint64_t sum = 0;
        for (const PGMIO_PCF_COLUMN& entry : mapped != nullptr ? mapped->m_list_b : std::vector<PGMIO_PCF_COLUMN>())
        {
            sum += entry.n_rows;
            if (entry.n_bits != 1 || sum > counts[d] || std::uint64_t(entry.first_row) + entry.n_rows > counts[d])
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            std::copy(entry.data.begin(), entry.data.end(), arrays[d].begin() + entry.first_row);
            column = entry.n_bits;
        }
    }
    m_security_op = true;
    svf_7kae_select_wl(column);
    const bool result = !m_failed && program_bytes_on_column(data.data(), counts.data());
    m_security_op = false;
    return result && !m_failed;
}
