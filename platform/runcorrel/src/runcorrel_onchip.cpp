// On-chip flash and its controller.  Status (read-only): bits 0 to 1 busy (1 erasing, 2
// writing), 3 write successful, 4 erase successful, 5 to 9 sectors read-only or hidden, 10 to 31
// ones.  Control: bits 0 to 19 page erase address in words (all ones: none), 20 to 22 sector
// erase (1 to 5; all ones: none), 23 to 27 write protection of the sectors, 28 to 31 ones.  A
// control write naming a page or a sector starts its erase; a word written to the memory window
// programs it.  Sectors UFM1, UFM0, CFM2, CFM1, CFM0 lie in that order from window offset 0;
// one that is protected or read-only refuses writes and erases (the success bit stays clear).
#include "runcorrel_target.h"

#include "runcorrel_internal_error.h"

#include <algorithm>

namespace {

class ONCHIP_MODEL : public RUNCORREL_CELLS_MODEL
{
public:
    ONCHIP_MODEL(RUNCORREL_TARGET& target, const RUNCORREL_ONCHIP& config)
        : RUNCORREL_CELLS_MODEL(target, m_cells),
          m_cells(target, runcorrel_onchip_size(config), config.timing),
          m_config(config)
    {
        std::uint64_t at = 0;
        for (int i = 0; i < 5; ++i) {
            m_start[i] = at;
            at += config.sector_bytes[i];
        }
        m_start[5] = at;
    }

    void read(int port, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME t) override
    {
        if (port == 1) {
            for (unsigned i = 0; i < 4; ++i)
                bytes[i] = m_cells.bytes[offset + i];
            return;
        }
        std::uint32_t value;
        if (offset == 0) {
            value = 0xFFFFFC00u | ((m_config.read_only & 0x1F) << 5);
            if (m_cells.busy(t))
                value |= m_busy_kind;
            else
                value |= (m_write_ok ? 0x08 : 0) | (m_erase_ok ? 0x10 : 0);
        } else {
            value = m_control | 0xF0000000u;
        }
        runcorrel_disassemble(value, bytes, 4, m_target.big_endian);
    }

    bool read_words(int port, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length, RUNCORREL_TIME) override
    {
        if (port != 1)
            return false;
        std::copy_n(m_cells.bytes.begin() + offset, length, bytes);
        return true;
    }

    void write(int port, std::uint32_t offset, const std::uint8_t* bytes, const bool* enabled, RUNCORREL_TIME t) override
    {
        if (port == 1) {
            if (m_cells.busy(t))
                return;
            const int s = sector_of(offset);
            m_write_ok = false;
            m_busy_kind = 2;
            if (s < 0 || !writable(s))
                return;
            std::uint8_t data[4];
            for (unsigned i = 0; i < 4; ++i)
                data[i] = enabled[i] ? bytes[i] : 0xFF;
            if (m_cells.start(offset, 4, t, m_cells.timing.program_us)) {
                m_cells.program(offset, data, 4);
                m_write_ok = true;
            }
            return;
        }
        if (offset != 4)
            return;  // the status register is read-only
        std::uint8_t data[4];
        for (unsigned i = 0; i < 4; ++i)
            data[i] = enabled[i] ? bytes[i] : 0;
        m_control = runcorrel_assemble(data, 4, m_target.big_endian) & 0x0FFFFFFFu;
        if (m_cells.busy(t))
            return;
        const unsigned sector_field = (m_control >> 20) & 7;
        const std::uint32_t page_field = m_control & 0xFFFFF;
        if (sector_field != 7 && sector_field >= 1 && sector_field <= 5)
            erase(static_cast<int>(sector_field) - 1, m_start[sector_field - 1],
                  static_cast<std::uint32_t>(m_start[sector_field] - m_start[sector_field - 1]), t);
        else if (sector_field == 7 && page_field != 0xFFFFF) {
            const std::uint64_t at = std::uint64_t(page_field) * 4 / m_config.page_bytes * m_config.page_bytes;
            erase(sector_of(at), at, m_config.page_bytes, t);
        }
    }

private:
    int sector_of(std::uint64_t offset) const
    {
        for (int i = 0; i < 5; ++i)
            if (offset >= m_start[i] && offset < m_start[i + 1])
                return i;
        return -1;
    }

    bool writable(int sector) const
    {
        return !(m_config.read_only & (1u << sector)) && !(m_control & (1u << (23 + sector)));
    }

    void erase(int sector, std::uint64_t start, std::uint32_t length, RUNCORREL_TIME t)
    {
        m_erase_ok = false;
        m_busy_kind = 1;
        if (sector < 0 || !writable(sector) || length == 0)
            return;
        if (m_cells.start(static_cast<std::uint32_t>(start), length, t, m_cells.timing.erase_us)) {
            m_cells.erase(static_cast<std::uint32_t>(start), length);
            m_erase_ok = true;
        }
    }

    RUNCORREL_FLASH_CELLS m_cells;
    RUNCORREL_ONCHIP m_config;
    std::uint64_t m_start[6];
    std::uint32_t m_control = 0x0FFFFFFF;
    std::uint32_t m_busy_kind = 0;
    bool m_write_ok = false;
    bool m_erase_ok = false;
};

}  // namespace

std::uint64_t runcorrel_onchip_size(const RUNCORREL_ONCHIP& flash)
{
    RUNCORREL_ASSERT(flash.page_bytes >= 4 && flash.page_bytes % 4 == 0);
    std::uint64_t size = 0;
    for (std::uint32_t bytes : flash.sector_bytes) {
        RUNCORREL_ASSERT(bytes % flash.page_bytes == 0);
        size += bytes;
    }
    RUNCORREL_ASSERT(size > 0 && size <= 0x400000);
    return size;
}

std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_onchip(RUNCORREL_TARGET& target, const RUNCORREL_ONCHIP& flash)
{
    return std::make_unique<ONCHIP_MODEL>(target, flash);
}
