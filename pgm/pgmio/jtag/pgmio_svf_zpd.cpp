// Configuration devices (mode 16): bulk erase, status check, silicon ID, word-line select and
// the sixteen-step column shift.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"

#include <vector>

namespace {

constexpr unsigned SVF_ZPD_ALL = 0xFFFFFFFFu;
constexpr std::uint16_t ZPD_SILICON_ID_FIELD = 1656;

}  // namespace

// The erase time is scaled by 1000 for load_ir in 32-bit unsigned arithmetic, so erase_ms above
// 4294967 would wrap to a short wait. The status check follows at once.
void PGMIO_SVF::zpd_bulk_erase(unsigned erase_ms)
{
    load_ir(402, erase_ms * 1000u, nullptr, SVF_ZPD_ALL, true);
    zpd_check_status();
    // All ones marks the column as unknown, so the next zpd_select_wl issues a real select.
    m_column = 0xFFFFFFFFu;
}

void PGMIO_SVF::zpd_check_status()
{
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, -1, 9);
        scan.reset(d, length);
        // Each bit of a participating device is masked in; a length of 0 or 1 means the device
        // takes no part.
        for (unsigned b = 0; length > 1 && b < length; ++b)
            scan.set_mask(d, b, true);
    }
    load_ir(62, 20, nullptr, SVF_ZPD_ALL, true);
    pgmio_svf_shift(*this, scan, true);
}

// Returns false after fail_device_data at the first device whose ID field doesn't fit; by then
// instruction 66 has already been issued, but no data shift.
bool PGMIO_SVF::zpd_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts)
{
    const std::uint32_t n = m_n_devices;
    load_ir(66, 5, nullptr, SVF_ZPD_ALL, true);
    PGMIO_SVF_SCAN scan(n);
    const int kind = m_algorithm == SVF_PLOV_MODE ? 8 : 0;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        scan.reset(d, 1);
        if (get_register_length(d, -1, kind) <= 1)
            continue;
        PGMIO_PCF_INFO* info = m_pcf_info[d];
        const auto* tree = info->get_tree();
        // A missing tree, an index past its end or an empty field list all become null here, so
        // the single test below rejects them.
        const PGMIO_PCF_FILE_INFO* set =
            tree != nullptr && info->get_device_tree() < tree->size() ? (*tree)[info->get_device_tree()] : nullptr;
        const PGMIO_PCF_FIELD* field = set != nullptr && set->m_data_fields != nullptr &&
                                               !set->m_data_fields->empty()
                                           ? (*set->m_data_fields)[0]
                                           : nullptr;
        const unsigned length = get_register_length(d, -1, 7);
        // Only a 4-word field from word 0 fits the 32-bit register.
        if (set == nullptr || set->get_flags() != 1 || field == nullptr || field->m_flags != ZPD_SILICON_ID_FIELD ||
            field->m_n_rows != 4 || field->m_start_row != 0 || counts[d] != 4 || ids[d] == nullptr || length < 32)
        {
            fail_device_data(device_name_of(d));
            return false;
        }
        scan.reset(d, length);
        for (unsigned w = 0; w < 3; ++w)
        {
            const unsigned mask = (field->m_mask >> (8 * w)) & 0xFFu;
            for (unsigned k = 0; k < 8; ++k)
            {
                // Words go in from the top byte down: word 0 to bits 24-31, word 1 to 16-23, word
                // 2 to 8-15. An ids[d][0] of 0x12 sets bits 25 and 28. Word 3 is required but not
                // placed, so bits 0-7 get no value or mask here.
                scan.set(d, (3 - w) * 8 + k, (ids[d][w] >> k) & 1u);
                scan.set_mask(d, (3 - w) * 8 + k, (mask >> k) & 1u);
            }
        }
    }
    pgmio_svf_shift(*this, scan, true);
    return true;
}

// Records the column that generate_zpd_data later reads, so call this first for each column.
void PGMIO_SVF::zpd_select_wl(unsigned column)
{
    const unsigned previous = m_column;
    m_column = column;
    // Without the all-ones test, the unknown marker plus one would wrap to 0 and column 0 would be
    // skipped as a sequential step.
    if (previous != 0xFFFFFFFFu && column == previous + 1)
        return;  // the devices step to the next word line by themselves
    if (column == 0)
    {
        load_ir(266, 5, nullptr, SVF_ZPD_ALL, true);
        return;
    }
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, int(column), 0);
        scan.reset(d, length);
        // The column goes in lowest bit first: column 5 in an 8-bit register sets bits 0 and 2.
        for (unsigned j = 0; length > 1 && j < length; ++j)
            scan.set(d, j, (column >> (j % 32)) & 1u);
    }
    load_ir(270, 5, nullptr, SVF_ZPD_ALL, true);
    pgmio_svf_shift(*this, scan, false);
}

// Programs or verifies the column held in m_column. All buffers are checked before anything is
// emitted, so a bad one leaves no partial column; masks may be null.
void PGMIO_SVF::generate_zpd_data(std::uint32_t** data, std::uint32_t** masks, const std::uint32_t* counts,
                                  bool program)
{
    PGMIO_ASSERT(data != nullptr && counts != nullptr);
    const std::uint32_t n = m_n_devices;
    const unsigned c = m_column;
    std::vector<unsigned> length(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        length[d] = get_register_length(d, int(c), 6);
        // Sixteen shifts of L bits read L 16-bit units.
        if (length[d] >= 2 && (data[d] == nullptr || counts[d] < length[d]))
        {
            fail_device_data(device_name_of(d));
            return;
        }
    }
    // Loaded for column 0 only: on consecutive columns zpd_select_wl returns early and the
    // instruction stays in place.
    if (!program && c == 0)
        load_ir(m_verify_margin == 0 ? 410 : m_verify_margin == 1 ? 290 : 414, 20, nullptr, SVF_ZPD_ALL, true);
    PGMIO_SVF_SCAN scan(n);
    for (unsigned t = 0; t < 16; ++t)
    {
        for (std::uint32_t d = 0; d < n; ++d)
        {
            scan.reset(d, length[d] < 2 ? 1 : length[d]);
            for (unsigned k = 0; length[d] >= 2 && k < length[d]; ++k)
            {
                // With a length of 512, step 1 and k = 5 give unit_bit 517, which is unit 32, bit
                // 5. The last step ends in unit length - 1, matching the count check above.
                const std::uint64_t unit_bit = k + std::uint64_t(t) * length[d];
                const std::uint64_t unit = unit_bit / 16;
                const unsigned bit = unsigned(unit_bit % 16);
                scan.set(d, k, (data[d][unit] >> bit) & 1u);
                if (masks != nullptr && masks[d] != nullptr)
                    scan.set_mask(d, k, (masks[d][unit] >> bit) & 1u);
            }
        }
        if (program && c == 0 && t == 0)
            load_ir(6, 5, nullptr, SVF_ZPD_ALL, true);
        pgmio_svf_shift(*this, scan, masks != nullptr);
        if (!program)
            continue;
        // The first shift of column 0 is followed by the address and instruction 406 with the
        // pulse time; later shifts only need the wait, as 406 is still loaded.
        if (c == 0 && t == 0)
        {
            set_column_address(0);
            load_ir(406, m_program_pulse, nullptr, SVF_ZPD_ALL, true);
        }
        else
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse), "IDLE", nullptr);
        // Reached only when programming, so verify still runs all sixteen steps.
        if (m_single_pulse)
            break;
    }
}
