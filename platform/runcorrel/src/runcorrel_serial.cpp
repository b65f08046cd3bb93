// Serial NOR flash and its two controllers.
//
// The flash takes one command per select cycle: 0xAB signature (after three dummy bytes),
// 0x9F identifier (three bytes), 0x05 status (bit 0 write in progress, bit 1 write-enable
// latch), 0x06 / 0x04 write enable / disable, 0xB7 / 0xE9 enter / exit 4-byte addresses, 0xD8
// sector erase, 0x02 page program (data wrapping in its 256-byte page), 0x03 read.  Erase and
// program need the write-enable latch, start when the select ends and clear the latch; while
// the flash is busy it answers only 0x05.  Addresses have 3 bytes (the low 16 MB) or 4.
//
// Older controller: registers 0 receive data, 1 transmit data (reads 0), 2 status (bit 3 receive
// overrun, 5 shift register empty, 6 transmit ready, 7 receive ready; writing clears the
// errors), 3 control (bits 3, 4, 6, 7, 8 and 10, the select override), 4 reserved (0), 5 slave
// select (the working bits only).  A byte written to transmit data is shifted while the
// selected slave is held: across bytes while the override is set, else for that byte alone.
//
// Newer controller: RD_STATUS (the flash's status byte), RD_SID, RD_RDID (the identifier's low
// byte), MEM_OP (4 write enable, (sector << 8) | 2 sector erase), ISR, IMR and CHIP_SELECT,
// reserved bits reading 0; the memory window reads the flash and programs the bytes written
// only after a write enable.  Its registers are little-endian words in memory order, whatever
// the processor's byte order.
#include "runcorrel_target.h"

#include "runcorrel_internal_error.h"

#include <algorithm>

namespace {

class SERIAL_NOR
{
public:
    SERIAL_NOR(RUNCORREL_TARGET& target, const RUNCORREL_SERIAL_FLASH& config)
        : cells(target, runcorrel_serial_size(config), config.timing), m_config(config)
    {
    }

    std::uint8_t status(RUNCORREL_TIME t) const { return (cells.busy(t) ? 1 : 0) | (wel ? 2 : 0); }

    void select()
    {
        m_selected = true;
        m_sequence.clear();
        m_count = 0;
    }

    std::uint8_t shift(std::uint8_t in, RUNCORREL_TIME t)
    {
        if (!m_selected)
            return 0xFF;
        const std::size_t index = m_count++;
        if (index == 0)
            m_busy_at_start = cells.busy(t);
        // Only the command, its address and one page of data matter.
        if (m_sequence.size() < SEQUENCE_BYTES)
            m_sequence.push_back(in);
        const std::uint8_t command = m_sequence[0];
        if (index == 0)
            return 0xFF;
        if (command == 0x05)
            return status(t);
        if (m_busy_at_start)
            return 0xFF;
        switch (command) {
        case 0x9F:
            if (index <= 3 && m_config.identifier != 0xFFFFFF)
                return static_cast<std::uint8_t>(m_config.identifier >> (8 * (3 - index)));
            return 0xFF;
        case 0xAB:
            return index >= 4 ? m_config.signature : 0xFF;
        case 0x03: {
            const std::size_t alen = address_bytes();
            if (index <= alen)
                return 0xFF;
            const std::uint64_t at = (address() + (index - alen - 1)) % cells.bytes.size();
            return cells.bytes[at];
        }
        default:
            return 0xFF;
        }
    }

    // Shifts `count` zero bytes into a read command (0x03) past its address, the answers to
    // `in`, as `count` calls of shift(0, t) would.  False (nothing done) when the flash is not in
    // such a read.
    bool shift_read(std::uint8_t* in, std::size_t count)
    {
        const std::size_t alen = address_bytes();
        if (!m_selected || m_busy_at_start || m_count <= alen || m_sequence.empty() || m_sequence[0] != 0x03)
            return false;
        const std::size_t size = cells.bytes.size();
        std::size_t at = static_cast<std::size_t>((address() + (m_count - alen - 1)) % size);
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min(count - done, size - at);
            std::copy_n(cells.bytes.data() + at, n, in + done);
            done += n;
            at = 0;
        }
        const std::size_t kept = std::min(count, SEQUENCE_BYTES - std::min(SEQUENCE_BYTES, m_sequence.size()));
        m_sequence.insert(m_sequence.end(), kept, 0);
        m_count += count;
        return true;
    }

    void deselect(RUNCORREL_TIME t)
    {
        if (!m_selected)
            return;
        m_selected = false;
        if (m_sequence.empty() || m_busy_at_start || cells.busy(t))
            return;
        const std::uint8_t command = m_sequence[0];
        const std::size_t alen = address_bytes();
        switch (command) {
        case 0x06: wel = true; break;
        case 0x04: wel = false; break;
        case 0xB7: four_byte = true; break;
        case 0xE9: four_byte = false; break;
        case 0xD8:
            if (wel && m_count == 1 + alen) {
                wel = false;
                const std::uint32_t sector = static_cast<std::uint32_t>(address() / m_config.sector_bytes);
                const std::uint32_t start = sector * m_config.sector_bytes;
                if (cells.start(start, m_config.sector_bytes, t, cells.timing.erase_us))
                    cells.erase(start, m_config.sector_bytes);
            }
            break;
        case 0x02:
            if (wel && m_count > 1 + alen) {
                wel = false;
                program_page(address(), m_sequence.data() + 1 + alen, std::min<std::size_t>(m_count - 1 - alen, 256), t);
            }
            break;
        default: break;
        }
    }

    // A page program through the memory window or the SPI bytes: the data wraps in its page.
    void program_page(std::uint64_t address, const std::uint8_t* data, std::size_t length, RUNCORREL_TIME t)
    {
        const std::uint64_t page = address & ~std::uint64_t(255);
        if (!cells.start(static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(length), t,
                         cells.timing.program_us))
            return;
        for (std::size_t i = 0; i < length; ++i)
            cells.program_byte(static_cast<std::uint32_t>(page + ((address - page + i) & 255)), data[i]);
    }

    RUNCORREL_FLASH_CELLS cells;
    bool wel = false;
    bool four_byte = false;

private:
    static constexpr std::size_t SEQUENCE_BYTES = 1 + 4 + 256;

    std::size_t address_bytes() const { return four_byte ? 4 : 3; }

    std::uint64_t address() const
    {
        std::uint64_t a = 0;
        const std::size_t alen = address_bytes();
        for (std::size_t i = 0; i < alen; ++i)
            a = (a << 8) | (1 + i < m_sequence.size() ? m_sequence[1 + i] : 0);
        return a % cells.bytes.size();
    }

    RUNCORREL_SERIAL_FLASH m_config;
    bool m_selected = false;
    bool m_busy_at_start = false;
    std::size_t m_count = 0;
    std::vector<std::uint8_t> m_sequence;
};

class SPI_MODEL : public RUNCORREL_CELLS_MODEL
{
public:
    SPI_MODEL(RUNCORREL_TARGET& target, unsigned select_bits, const RUNCORREL_SERIAL_FLASH& flash)
        : RUNCORREL_CELLS_MODEL(target, m_flash.cells),
          m_flash(target, flash),
          m_select_mask(select_bits >= 32 ? 0xFFFFFFFFu : (1u << select_bits) - 1)
    {
    }

    void read(int, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME) override
    {
        std::uint32_t value = 0;
        switch (offset / 4) {
        case 0:
            value = m_rxdata;
            m_status &= ~RRDY;
            break;
        case 2: value = m_status; break;
        case 3: value = m_control; break;
        case 5: value = m_select; break;
        default: break;
        }
        runcorrel_disassemble(value, bytes, 4, m_target.big_endian);
    }

    void write(int, std::uint32_t offset, const std::uint8_t* bytes, const bool* enabled, RUNCORREL_TIME t) override
    {
        std::uint8_t data[4];
        for (unsigned i = 0; i < 4; ++i)
            data[i] = enabled[i] ? bytes[i] : 0;
        const std::uint32_t value = runcorrel_assemble(data, 4, m_target.big_endian);
        switch (offset / 4) {
        case 1: transmit(static_cast<std::uint8_t>(value), t); break;
        case 2: m_status &= ~(ROE | TOE | E); break;
        case 3:
            m_control = value & CONTROL_BITS;
            update_select(t);
            break;
        case 5:
            m_select = value & m_select_mask;
            update_select(t);
            break;
        default: break;
        }
    }

    bool spi_transfer(int, std::uint32_t offset, const std::uint8_t* out, std::size_t out_count, std::uint8_t* in,
                      std::size_t in_count, RUNCORREL_TIME t) override
    {
        if (offset != 0)
            return false;
        // Each byte: the store to the transmit register, then the load of the receive register,
        // which takes the received byte.
        for (std::size_t k = 0; k < out_count; ++k) {
            transmit(out[k], t);
            m_status &= ~RRDY;
        }
        // The answers of a read held across bytes come from the array in one go.
        if (in_count > 1 && m_holding && (m_select & 1) && m_flash.shift_read(in, in_count - 1)) {
            in += in_count - 1;
            in_count = 1;
        }
        for (std::size_t k = 0; k < in_count; ++k) {
            transmit(0, t);
            in[k] = static_cast<std::uint8_t>(m_rxdata);
            m_status &= ~RRDY;
        }
        return true;
    }

    bool four_byte_mode() const override { return m_flash.four_byte; }

private:
    static constexpr std::uint32_t ROE = 0x08, TOE = 0x10, TMT = 0x20, TRDY = 0x40, RRDY = 0x80, E = 0x100;
    static constexpr std::uint32_t SSO = 0x400, CONTROL_BITS = 0x5D8;

    bool held() const { return (m_control & SSO) && (m_select & 1); }

    void update_select(RUNCORREL_TIME t)
    {
        if (held() && !m_holding) {
            m_flash.select();
            m_holding = true;
        } else if (!held() && m_holding) {
            m_flash.deselect(t);
            m_holding = false;
        }
    }

    void transmit(std::uint8_t byte, RUNCORREL_TIME t)
    {
        const bool single = !m_holding;
        if (single && (m_select & 1))
            m_flash.select();
        const std::uint8_t in = (m_select & 1) ? m_flash.shift(byte, t) : 0xFF;
        if (single && (m_select & 1))
            m_flash.deselect(t);
        if (m_status & RRDY)
            m_status |= ROE | E;
        m_rxdata = in;
        m_status |= RRDY | TRDY | TMT;
    }

    SERIAL_NOR m_flash;
    std::uint32_t m_select_mask;
    std::uint32_t m_rxdata = 0;
    std::uint32_t m_status = TMT | TRDY;
    std::uint32_t m_control = 0;
    std::uint32_t m_select = 1;
    bool m_holding = false;
};

class ZPDQ_MODEL : public RUNCORREL_CELLS_MODEL
{
public:
    ZPDQ_MODEL(RUNCORREL_TARGET& target, const RUNCORREL_SERIAL_FLASH& flash)
        : RUNCORREL_CELLS_MODEL(target, m_flash.cells), m_flash(target, flash), m_sector_bytes(flash.sector_bytes)
    {
    }

    void read(int port, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME t) override
    {
        if (port == 1) {
            for (unsigned i = 0; i < 4; ++i)
                bytes[i] = m_flash.cells.bytes[offset + i];
            return;
        }
        std::uint32_t value = 0;
        switch (offset / 4) {
        case 0: value = m_flash.status(t); break;
        case 1: value = m_signature; break;
        case 2: value = m_identifier & 0xFF; break;
        case 3: value = m_mem_op & 0x00FFFF07; break;
        case 5: value = m_imr; break;
        case 6: value = m_chip_select; break;
        default: break;
        }
        runcorrel_disassemble(value, bytes, 4, false);
    }
    bool read_words(int port, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length, RUNCORREL_TIME) override
    {
        if (port != 1)
            return false;
        std::copy_n(m_flash.cells.bytes.begin() + offset, length, bytes);
        return true;
    }

    void write(int port, std::uint32_t offset, const std::uint8_t* bytes, const bool* enabled, RUNCORREL_TIME t) override
    {
        if (port == 1) {
            if (m_flash.cells.busy(t) || !m_flash.wel)
                return;
            m_flash.wel = false;
            std::uint8_t data[4];
            for (unsigned i = 0; i < 4; ++i)
                data[i] = enabled[i] ? bytes[i] : 0xFF;
            m_flash.program_page(offset, data, 4, t);
            return;
        }
        std::uint8_t data[4];
        for (unsigned i = 0; i < 4; ++i)
            data[i] = enabled[i] ? bytes[i] : 0;
        const std::uint32_t value = runcorrel_assemble(data, 4, false);
        switch (offset / 4) {
        case 3:
            m_mem_op = value;
            if (m_flash.cells.busy(t))
                break;
            if ((value & 7) == 4) {
                m_flash.wel = true;
            } else if ((value & 7) == 2 && m_flash.wel) {
                m_flash.wel = false;
                const std::uint64_t start = std::uint64_t((value >> 8) & 0xFFFF) * m_sector_bytes;
                if (start < m_flash.cells.bytes.size()
                    && m_flash.cells.start(static_cast<std::uint32_t>(start), m_sector_bytes, t, m_flash.cells.timing.erase_us))
                    m_flash.cells.erase(static_cast<std::uint32_t>(start), m_sector_bytes);
            }
            break;
        case 5: m_imr = value & 3; break;
        case 6: m_chip_select = value & 7; break;
        default: break;
        }
    }


    std::uint32_t m_identifier = 0;
    std::uint32_t m_signature = 0;

private:
    SERIAL_NOR m_flash;
    std::uint32_t m_sector_bytes;
    std::uint32_t m_mem_op = 0;
    std::uint32_t m_imr = 0;
    std::uint32_t m_chip_select = 1;
};

}  // namespace

std::uint64_t runcorrel_serial_size(const RUNCORREL_SERIAL_FLASH& flash)
{
    RUNCORREL_ASSERT(flash.sector_bytes >= 256 && flash.sector_bytes % 256 == 0 && flash.sector_count > 0);
    const std::uint64_t size = std::uint64_t(flash.sector_bytes) * flash.sector_count;
    RUNCORREL_ASSERT(size <= (std::uint64_t(1) << 32));
    return size;
}

std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_spi(RUNCORREL_TARGET& target, unsigned select_bits,
                                                    const RUNCORREL_SERIAL_FLASH& flash)
{
    return std::make_unique<SPI_MODEL>(target, select_bits, flash);
}

std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_zpdq(RUNCORREL_TARGET& target, const RUNCORREL_SERIAL_FLASH& flash)
{
    auto model = std::make_unique<ZPDQ_MODEL>(target, flash);
    model->m_identifier = flash.identifier;
    model->m_signature = flash.signature;
    return model;
}
