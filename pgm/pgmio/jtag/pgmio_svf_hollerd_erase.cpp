// HOLLERD and QEVV flash (mode 64): the address-register load and the sector erase of the
// whole flash.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <vector>

void PGMIO_SVF::shift_hollerd_addr(unsigned* const addresses, unsigned* const lengths)
{
    PGMIO_ASSERT(addresses != nullptr && lengths != nullptr);
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        scan.reset(d, lengths[d]);
        for (unsigned j = 0; j < lengths[d]; ++j)
        {
            const unsigned bit = lengths[d] - 1 - j;
            scan.set(d, j, bit < 32 && ((addresses[d] >> bit) & 1u));
        }
    }
    load_ir(515, 1, nullptr, 0xFFFFFFFFu, true);
    pgmio_svf_shift(*this, scan, false);
}

bool PGMIO_SVF::hollerd_bulk_erase(unsigned erase_ms)
{
    const std::uint32_t n = m_n_devices;
    std::vector<unsigned> lengths(n, 1), a(n, 0), b(n, 0), c(n, 0);
    unsigned repetitions = 1;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        PGM_CHAIN_ELEMENT* element = element_of(d);
        if (element->get_operation_mask() == 0)
            continue;
        const PGMIO_PCF_INFO* info = element->get_pcf_info();
        const auto* tree = info != nullptr ? info->get_tree() : nullptr;
        const PGMIO_HOLLERD_CONSTANTS* hlr =
            tree != nullptr && !tree->empty() && (*tree)[0] != nullptr ? (*tree)[0]->get_hollerd_constants() : nullptr;
        if (hlr == nullptr || hlr->m_addr_reg_length == 0)
        {
            // The device's constants are missing: it cannot be erased.
            fail_device_data(element->get_device()->get_name());
            return false;
        }
        lengths[d] = hlr->m_addr_reg_length;
        a[d] = hlr->m_unvm_start_addr + 256;
        b[d] = hlr->m_unvm_start_addr;
        const int die = static_cast<int>(element->get_device()->get_die_type());
        if (die == 663 || die == 665)
            repetitions = cfg_is_on("QEVII_ALLOW_ES_SVF", false) ? 10 : 1;
    }
    const unsigned wait = erase_ms * 1000u;
    for (unsigned r = 0; r < repetitions; ++r)
    {
        shift_hollerd_addr(a.data(), lengths.data());
        load_ir(754, wait, nullptr, 0xFFFFFFFFu, true);
    }
    for (unsigned r = 0; r < repetitions; ++r)
    {
        shift_hollerd_addr(b.data(), lengths.data());
        load_ir(754, wait, nullptr, 0xFFFFFFFFu, true);
    }
    shift_hollerd_addr(c.data(), lengths.data());
    load_ir(754, wait, nullptr, 0xFFFFFFFFu, true);
    return true;
}
