// BRANNOW configuration flash (mode 32): the virtual-instruction load of the HOLLERD-kind
// devices, unlock and erase set-up, the address unlock before programming, the sector erase,
// the status check, the identifier check and the word-line select.
//
// Every step serves the devices of the current pass (m_brannow_pass: false the plain devices,
// true those of the HOLLERD kind); the others keep one bypass bit.  The first-region flag of
// the sector erase lives in m_brannow_first_region; a device's security request is never
// touched.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <vector>

namespace {

// Passed in the argument of load_ir where the key programming code passes one device index, to
// load the instruction into all devices at once.
constexpr unsigned ALL = 0xFFFFFFFFu;

// A run of `count` equal sectors. A table lists its runs in address order, so the start of a
// sector is the sum of the units before it.
struct SECTOR_RECORD
{
    unsigned erase_ms;
    unsigned units;  // sector size in units of 4096 addresses
    unsigned count;
};

// Eight sectors of 0x1000 addresses and 31 of 0x8000 give 39 sectors ending at 8 + 31 * 8 = 256
// units, or 1 << 20. unlock_brannow_for_program walks the same layout with its own constants, so
// change both together.
const SECTOR_RECORD STANDARD_TABLE[] = {{4000, 1, 8}, {5000, 8, 31}};
const SECTOR_RECORD MDBEI_TABLE[] = {{5000, 2, 1}, {2500, 1, 2}, {9000, 12, 1}, {12000, 16, 7}, {4000, 1, 8},
                                     {5000, 8, 31}};

// Writes `length` bits, lowest first, both ones and zeros, so it can replace part of a buffer
// filled with ones. The b < 64 test keeps the shift defined and makes higher bits 0.
void set_ir_bits(std::vector<unsigned char>& buffer, std::uint64_t at, unsigned length, std::uint64_t value)
{
    for (unsigned b = 0; b < length; ++b)
        pgmio_svf_set_bit(buffer.data(), at + b, b < 64 && ((value >> b) & 1u));
}

}  // namespace

// Finds the start and erase time of a sector by adding up the runs before it. With the standard
// table, sector 9 passes eight sectors of 1 unit and one of 8, so it starts at unit 16 (address
// 0x10000) and takes 5000 ms. It returns false only for an unknown die type; a sector past the end
// returns true with erase_ms 0, which brannow_bulk_erase reads as nothing left to erase.
bool PGMIO_SVF::brannow_sector(unsigned device, unsigned sector, unsigned& start_units, unsigned& erase_ms)
{
    const int die = static_cast<int>(element_of(device)->get_device()->get_die_type());
    const bool mdbei = cfg_is_on("SVF_EPV_USE_MDBEI", false);
    const SECTOR_RECORD* table = STANDARD_TABLE;
    std::size_t records = 2;
    unsigned sectors;
    switch (die)
    {
    case 671:  // ZPD4
        // Both layouts cover the same 64 units: 8 * 1 + 7 * 8 for the 15 standard sectors, and 2 +
        // 2 * 1 + 12 + 3 * 16 for the 7 others.
        sectors = mdbei ? 7 : 15;
        if (mdbei)
        {
            table = MDBEI_TABLE;
            records = 6;
        }
        break;
    case 672:  // ZPD8
        sectors = 23;
        break;
    case 673:  // ZPD16
        sectors = 39;
        break;
    default:
        // Not a configuration device with a known sector table.
        fail_device_data(device_name_of(device));
        return false;
    }
    erase_ms = 0;
    start_units = 0;
    if (sector >= sectors)
        return true;
    unsigned index = 0;
    for (std::size_t r = 0; r < records; ++r)
        for (unsigned k = 0; k < table[r].count; ++k, ++index)
        {
            if (index == sector)
            {
                erase_ms = table[r].erase_ms;
                return true;
            }
            start_units += table[r].units;
        }
    return true;
}

// Whether the device at chain position `position` is of the HOLLERD kind; a position outside
// the chain refuses `device`.
static bool hollerd_kind_at(PGMIO_SVF& svf, std::size_t position, bool& ok)
{
    // `ok` is only ever cleared here, so each caller must set it to true before the call.
    if (position >= svf.m_hollerd_brannow_positions.size())
    {
        ok = false;
        return false;
    }
    return svf.m_hollerd_brannow_positions[position];
}

// Loads a virtual instruction in three steps: 0x00E goes into the real instruction registers, 11
// data bits carry the 10-bit instruction with a 1 above it, then 0x00C is loaded so that the
// caller's next data scan reaches the selected register. Instruction 68, for example, sets data
// bits 2, 6 and 10. Statements are created only after the device loop, so a refused device leaves
// no half-written load. `any_column` also accepts devices whose register is longer than one bit
// for column -1, whatever m_column holds.
void PGMIO_SVF::load_brannow_ir(unsigned instruction, unsigned wait_us, char* comment, bool any_column)
{
    if (m_algorithm != SVF_BRANNOW_MODE)
        PGMIO_INTERNAL_ERROR("this->svf_mode == SVF_BRANNOW_MODE");
    const std::uint64_t wait_cycles = compute_n_tcks(wait_us);
    // -1 means that no minimum wait was set; otherwise the larger of the two waits is used below.
    const std::uint64_t min_cycles = m_ir_wait == -1 ? 0 : compute_n_tcks(unsigned(m_ir_wait));
    const std::uint32_t n = m_n_devices;
    // All ones is the JTAG BYPASS instruction, so devices not addressed in the loop stay in bypass
    // during both instruction scans.
    std::vector<unsigned char> user1((m_total_ir_length + 7) / 8 + 1, 0xFF), user0(user1);
    PGMIO_SVF_SCAN scan(n);
    std::uint64_t ir_offset = 0;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        PGM_CHAIN_ELEMENT* element = element_of(d);
        const unsigned ir_length = element->get_device()->ir_length();
        bool ok = true;
        const bool hollerd = hollerd_kind_at(*this, std::size_t(element->get_position()), ok);
        if (!ok)
        {
            fail_device_data(device_name_of(d));
            return;
        }
        const bool addressed = (get_register_length(d, int(m_column), 0) > 1 ||
                                (any_column && get_register_length(d, -1, 0) > 1)) &&
                               hollerd;
        if (addressed)
        {
            set_ir_bits(user1, ir_offset, ir_length, 0x00E);
            set_ir_bits(user0, ir_offset, ir_length, 0x00C);
            scan.reset(d, 11);
            for (unsigned b = 0; b < 10; ++b)
                scan.set(d, b, (instruction >> b) & 1u);
            scan.set(d, 10, true);
        }
        ir_offset += ir_length;
    }
    // The offsets of the patched fields are right only if the device lengths add up to the total
    // used for the scan.
    if (ir_offset != m_total_ir_length)
        PGMIO_INTERNAL_ERROR("ir_offset == UINT(ir_n_bits)");
    create_statement(SVF_SIR, m_total_ir_length, reinterpret_cast<const char*>(user1.data()), nullptr, nullptr, nullptr,
                     nullptr);
    // Packs the device scans end to end, device 0 in the lowest bits. An addressed device takes 11
    // bits and a bypassed one takes 1, so one addressed device among three gives 13 bits.
    std::uint64_t total = scan.total();
    std::vector<unsigned char> bits((total + 7) / 8 + 1, 0);
    std::uint64_t at = 0;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        pgmio_svf_copy_bits(bits.data(), at, scan.data[d].data(), scan.length[d]);
        at += scan.length[d];
    }
    create_statement(SVF_SDR, unsigned(total), reinterpret_cast<const char*>(bits.data()), nullptr, nullptr, nullptr,
                     comment);
    // The wait belongs between the virtual instruction and the switch to 0x00C. Callers that set
    // m_skip_ir_wait get no RUNTEST here, whatever wait_us they pass.
    if (!m_skip_ir_wait)
        create_statement(SVF_RUNTEST, "IDLE", std::max(wait_cycles, min_cycles) + 3, "IDLE", nullptr);
    create_statement(SVF_SIR, m_total_ir_length, reinterpret_cast<const char*>(user0.data()), nullptr, nullptr, nullptr,
                     nullptr);
    // Records the virtual instruction, not the 0x00C that the real instruction registers now hold.
    m_last_ir = instruction;
}

// Loads virtual instruction 68 (unlock) or 69 (set-up), then shifts two bits into each HOLLERD
// device: bit 1 set for unlock, bit 0 set for set-up. It leaves 0x00C loaded, so a caller that
// needs another virtual instruction must go through 0x00E again.
void PGMIO_SVF::unlock_or_setup_brannow(bool unlock, char* comment)
{
    if (m_algorithm != SVF_BRANNOW_MODE)
        PGMIO_INTERNAL_ERROR("this->svf_mode == SVF_BRANNOW_MODE");
    m_skip_ir_wait = true;
    load_brannow_ir(unlock ? 68 : 69, unlock ? 5 : 1, comment, true);
    // The flag is cleared, not restored. A caller that wants its own load without a wait must set
    // it after this call, as unlock_brannow_for_program does.
    m_skip_ir_wait = false;
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n && !m_failed; ++d)
    {
        bool ok = true;
        const bool hollerd = hollerd_kind_at(*this, std::size_t(element_of(d)->get_position()), ok);
        if (!ok)
        {
            fail_device_data(device_name_of(d));
            return;
        }
        if (get_register_length(d, -1, 0) > 1 && hollerd)
        {
            scan.reset(d, 2);
            scan.set(d, unlock ? 1 : 0, true);
        }
    }
    if (!m_failed)
        pgmio_svf_shift(*this, scan, false);
}

// After one unlock, sends the start address of each of the 39 standard sectors under virtual
// instruction 402. With first_only it sends just 0x8000 and returns from the first turn of the
// loop.
void PGMIO_SVF::unlock_brannow_for_program(bool first_only, char* comment)
{
    write_line("!Unlock Brannow for programming");
    unlock_or_setup_brannow(true, comment);
    const std::uint32_t n = m_n_devices;
    unsigned address = first_only ? 0x8000u : 0u;
    for (unsigned s = 0; s < 39 && !m_failed; ++s)
    {
        PGMIO_SVF_SCAN scan(n);
        for (std::uint32_t d = 0; d < n; ++d)
        {
            bool ok = true;
            const bool hollerd = hollerd_kind_at(*this, std::size_t(element_of(d)->get_position()), ok);
            if (!ok)
            {
                fail_device_data(device_name_of(d));
                return;
            }
            if (get_register_length(d, -1, 0) >= 2 && hollerd)
            {
                scan.reset(d, 23);
                for (unsigned b = 0; b < 23; ++b)
                    scan.set(d, b, (address >> b) & 1u);
            }
        }
        m_skip_ir_wait = true;
        load_brannow_ir(402, 1, comment, true);
        m_skip_ir_wait = false;
        pgmio_svf_shift(*this, scan, false);
        if (first_only)
        {
            if (address != 0x8000u)
                PGMIO_INTERNAL_ERROR("addr == 32768");
            return;
        }
        // Steps 0 to 7 add 0x1000 and reach 0x8000; the other 31 add 0x8000 and end at 0x100000,
        // which the check after the loop confirms.
        address += s <= 7 ? 0x1000u : 0x8000u;
    }
    if (!m_failed && address != (1u << 20))
        PGMIO_INTERNAL_ERROR("addr == (1 << 20)");
}

// Sends the start address of a column to the devices of the current pass, unless the column
// directly follows the last one. To force a load, set m_column to 0xFFFFFFFF first.
void PGMIO_SVF::brannow_select_wl(unsigned column)
{
    // The first test matters because 0xFFFFFFFF + 1 wraps to 0, and column 0 would otherwise count
    // as the next column and never be sent.
    if (m_column != 0xFFFFFFFFu && column == m_column + 1)
    {
        m_column = column;
        return;  // the devices advance their address themselves
    }
    // Must be set before load_brannow_ir, which reads m_column to decide which devices to address.
    m_column = column;
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, int(column), 0);
        bool ok = true;
        const bool hollerd = hollerd_kind_at(*this, n - 1 - d, ok);
        if (!ok)
        {
            fail_device_data(device_name_of(d));
            return;
        }
        if (length <= 1 || hollerd != m_brannow_pass)
            continue;
        scan.reset(d, length);
        // A column covers 2048 addresses, except for the identifier, where the column is the
        // address. Column 3 gives 0x1800, or 0x17FF while programming. Column 0 while programming
        // wraps to all ones.
        std::uint32_t value = m_silicon_id_op ? column : column << 11;
        if (m_programming || m_program_done_op)
            value -= 1;
        for (unsigned b = 0; b < length && b < 32; ++b)
            scan.set(d, b, (value >> b) & 1u);
    }
    m_skip_ir_wait = true;
    if (m_brannow_pass)
        load_brannow_ir(270, 5, nullptr, false);
    else
        load_ir(270, 5, nullptr, ALL, true);
    m_skip_ir_wait = false;
    pgmio_svf_shift(*this, scan, false);
    // The instruction load above skipped its wait, so the 5 us come here, after the address has
    // been shifted.
    create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(5), "IDLE", nullptr);
}

// Compares status bits 0 and 1 of the devices in this pass: bit 1 must read 1 and bit 0 must read
// 0. No other bit is compared.
void PGMIO_SVF::brannow_check_status()
{
    const unsigned saved = m_column;
    // load_brannow_ir is called below without any_column and so selects devices by m_column; all
    // ones makes it use column -1. Both exits put the old value back.
    m_column = 0xFFFFFFFFu;
    const std::uint32_t n = m_n_devices;
    PGMIO_SVF_SCAN scan(n);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const unsigned length = get_register_length(d, -1, 9);
        bool ok = true;
        const bool hollerd = hollerd_kind_at(*this, n - 1 - d, ok);
        if (!ok)
        {
            fail_device_data(device_name_of(d));
            m_column = saved;
            return;
        }
        if (length <= 1 || hollerd != m_brannow_pass)
            continue;
        scan.reset(d, length);
        scan.set(d, 1, true);
        scan.set_mask(d, 0, true);
        scan.set_mask(d, 1, true);
    }
    if (m_brannow_pass)
        load_brannow_ir(62, 20, nullptr, false);
    else
        load_ir(62, 20, nullptr, ALL, true);
    pgmio_svf_shift(*this, scan, true);
    m_column = saved;
}

// Reads two identifier words and compares each with its expected value. HOLLERD devices are
// checked against constants; plain devices against ids[d], masked by both the mapped data and
// MASK_TABLE.
bool PGMIO_SVF::brannow_create_silicon_id_vectors(std::uint16_t** ids, const unsigned* counts)
{
    static const unsigned char MASK_TABLE[12] = {0xFF, 0xFF, 0x1F, 0x77, 0xC6, 0xFF, 0x83, 0x77, 0xC6, 0xFF, 0x87, 0x77};
    const std::uint32_t n = m_n_devices;
    for (unsigned w = 0; w < 2 && !m_failed; ++w)
    {
        // Forces brannow_select_wl to load the address for word 1 too, instead of treating it as
        // the next column. It also makes the select walk all positions, which the unchecked index
        // below relies on.
        m_column = 0xFFFFFFFFu;
        brannow_select_wl(w);
        if (m_failed)
            return false;
        if (m_brannow_pass)
            load_brannow_ir(59, 5, nullptr, false);
        else
            load_ir(59, 5, nullptr, ALL, true);
        PGMIO_SVF_SCAN scan(n);
        for (std::uint32_t d = 0; d < n; ++d)
        {
            const unsigned length = get_register_length(d, -1, 6);
            const bool hollerd = m_hollerd_brannow_positions[n - 1 - d];  // checked by the select
            if (length < 2 || hollerd != m_brannow_pass)
                continue;
            scan.reset(d, length + 2);
            if (hollerd)
            {
                // The low two bits must read 10 and the identifier byte sits above them: word 0
                // expects 0x82, word 1 expects 0x2EE, both over 10 bits.
                const unsigned value = 0x2u | ((w == 0 ? 0x20u : 0xBBu) << 2);
                for (unsigned b = 0; b < 10 && b < length + 2; ++b)
                {
                    scan.set(d, b, (value >> b) & 1u);
                    scan.set_mask(d, b, true);
                }
                continue;
            }
            PGMIO_PCF_INFO* info = m_pcf_info[d];
            std::vector<PGMIO_PCF_MAPPED_DATA*>* tree = info->get_mapped_tree();
            PGMIO_PCF_MAPPED_DATA* mapped =
                info->get_device_tree() < tree->size() ? (*tree)[info->get_device_tree()] : nullptr;
            // These tests must pass before the code below indexes ids[d] and mask1. The scan needs
            // 18 bits: two status bits and two bytes.
            if (mapped == nullptr || mapped->m_info == nullptr || mapped->m_info->get_flags() != 1 ||
                mapped->m_list_a.empty() || mapped->m_list_a[0].n_bits != 0 || mapped->m_list_a[0].n_rows != 4 ||
                mapped->m_list_a[0].mask1.size() < 4 || counts[d] != 4 || ids[d] == nullptr || length + 2 < 18)
            {
                fail_device_data(device_name_of(d));
                return false;
            }
            const int part = static_cast<int>(info->get_part_type());
            const unsigned t = part == 673 ? 2 : part == 672 ? 1 : 0;
            const std::vector<std::uint32_t>& m = mapped->m_list_a[0].mask1;
            scan.set(d, 1, true);
            scan.set_mask(d, 0, true);
            scan.set_mask(d, 1, true);
            // The bytes come in swapped order: word 0 is compared with ids[d][1], word 1 with
            // ids[d][0]. For part type 672, t is 1, so word 0 uses table entry 4 and word 1 entry
            // 6.
            const unsigned s0 = w == 0 ? 1 : 0;
            const unsigned selector = 4 * t + 2 * (w == 1 ? 1 : 0);
            for (unsigned b = 0; b < 8; ++b)
            {
                scan.set(d, 2 + b, (ids[d][s0] >> b) & 1u);
                scan.set_mask(d, 2 + b, ((m[s0] & MASK_TABLE[selector]) >> b) & 1u);
            }
            // Position s0 + 2 (bits 10 to 17) is not compared.
        }
        pgmio_svf_shift(*this, scan, true);
    }
    if (m_brannow_pass)
        load_brannow_ir(74, 1000, nullptr, true);
    return !m_failed;
}

// With SVF_EPV_FULL_CHIP_ERASE off, the plain pass erases with a single instruction 402 and waits
// erase_ms. Otherwise, and always for HOLLERD devices, it takes sector 0 of the devices together,
// then sector 1, and so on; the times then come from the sector tables and erase_ms is not used.
void PGMIO_SVF::brannow_bulk_erase(unsigned erase_ms)
{
    const std::uint32_t n = m_n_devices;
    m_brannow_first_region.assign(n, false);
    if (!cfg_is_on("SVF_EPV_FULL_CHIP_ERASE", true) && !m_brannow_pass)
        load_ir(402, erase_ms * 1000u, nullptr, ALL, true);
    else
        for (unsigned sector = 0; !m_failed; ++sector)
        {
            // Built by hand instead of through load_brannow_ir, which would address every HOLLERD
            // device; here a device whose sectors have run out must stay in bypass.
            std::vector<unsigned char> ir(std::max<std::size_t>(m_ir_buffer_bits, m_total_ir_length) / 8 + 2, 0xFF);
            std::vector<unsigned char> user1(ir), user0(ir);
            PGMIO_SVF_SCAN virtual_scan(n), data(n);
            std::vector<bool> part(n, false);
            unsigned step_ms = 0;
            std::uint64_t ir_offset = 0;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                const unsigned ir_length = element_of(d)->get_device()->ir_length();
                bool ok = true;
                const bool hollerd = hollerd_kind_at(*this, n - 1 - d, ok);
                if (!ok)
                {
                    fail_device_data(device_name_of(d));
                    return;
                }
                unsigned start = 0, ms = 0;
                if (get_register_length(d, int(m_column), 0) >= 2 && hollerd == m_brannow_pass)
                {
                    if (!brannow_sector(d, sector, start, ms))
                        return;
                }
                if (ms != 0)
                {
                    part[d] = true;
                    data.reset(d, 23);
                    const std::uint32_t address = start << 12;
                    for (unsigned b = 0; b < 23; ++b)
                        data.set(d, b, (address >> b) & 1u);
                    // The devices erase in parallel, so the wait must suit the slowest: 4000 ms
                    // and 5000 ms together wait 5000 ms.
                    step_ms = std::max(step_ms, ms);
                    if (m_brannow_pass)
                    {
                        set_ir_bits(user1, ir_offset, ir_length, 0x00E);
                        set_ir_bits(user0, ir_offset, ir_length, 0x00C);
                        virtual_scan.reset(d, 11);
                        for (unsigned b = 0; b < 10; ++b)
                            virtual_scan.set(d, b, (402u >> b) & 1u);
                        virtual_scan.set(d, 10, true);
                    }
                    else
                        set_ir_bits(ir, ir_offset, ir_length, 402);
                    // True for sectors that start below address 0x2000: sectors 0 and 1 of the
                    // standard table, but only sector 0 of the other one, whose sector 1 starts at
                    // unit 2.
                    m_brannow_first_region[d] = start < 2;
                }
                ir_offset += ir_length;
            }
            // No device has a sector with this number, which is the normal end of the loop. It
            // also ends at once when no device belongs to the pass.
            if (step_ms == 0)
                break;
            auto sir = [&](const std::vector<unsigned char>& buffer) {
                create_statement(SVF_SIR, m_total_ir_length, reinterpret_cast<const char*>(buffer.data()), nullptr,
                                 nullptr, nullptr, nullptr);
            };
            if (m_brannow_pass)
            {
                // The address goes out twice under instruction 402, once after the unlock and once
                // after the set-up. Each of those calls loads its own virtual instruction, so 402
                // must be loaded again before each address. The erase wait follows the second one.
                char empty[1] = "";
                unlock_or_setup_brannow(true, empty);
                sir(user1);
                pgmio_svf_shift(*this, virtual_scan, false);
                sir(user0);
                pgmio_svf_shift(*this, data, false);
                unlock_or_setup_brannow(false, empty);
                sir(user1);
                pgmio_svf_shift(*this, virtual_scan, false);
                sir(user0);
            }
            else
                sir(ir);
            pgmio_svf_shift(*this, data, false);
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(step_ms * 1000u), "IDLE", nullptr);
            if (m_brannow_pass)
                load_brannow_ir(74, 1000, nullptr, true);
            else
            {
                load_ir(74, 1000, nullptr, ALL, true);
                m_skip_ir_wait = true;
                load_ir(68, 5, nullptr, ALL, true);
                m_skip_ir_wait = false;
                // Sector status: TDI 1, bit 1 must read 1 and bit 0 must read 0.
                PGMIO_SVF_SCAN tdi(n), status(n);
                for (std::uint32_t d = 0; d < n; ++d)
                    if (part[d])
                    {
                        tdi.reset(d, 2);
                        status.reset(d, 2);
                        tdi.set(d, 0, true);
                        status.set(d, 1, true);
                        // Sectors flagged as first region are still scanned, but their status bits
                        // are not compared.
                        const bool compare = !m_brannow_first_region[d];
                        status.set_mask(d, 0, compare);
                        status.set_mask(d, 1, compare);
                        m_brannow_first_region[d] = false;
                    }
                pgmio_svf_shift(*this, status, true, &tdi);
            }
        }
    if (m_failed)
        return;
    if (m_brannow_pass)
        load_brannow_ir(68, 5, nullptr, true);
    brannow_check_status();
    if (m_brannow_pass)
        load_brannow_ir(74, 1000, nullptr, true);
    // Forgets the column so that the next brannow_select_wl sends a full address.
    m_column = 0xFFFFFFFFu;
}
