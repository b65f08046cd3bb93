// CFI parallel NOR flash: one part on a bus of its own width, or two x16 parts side by side on
// a 32-bit bus.  Each part decodes its commands from the low byte of its data lines at its own
// word address (byte offset >> log2 of its bus bytes).  The bus is byte-addressed: byte i of a
// bus word in memory order is data lines 8i to 8i + 7, whatever the processor's byte order, so a
// part's low byte (its commands, status and query answers) is the first byte of each word.
//
// Command set 2: unlock cycles 0xAA and 0x55 decoded on the low 12 - k address bits (k = log2
// of the part's bytes) against 0xAAAA >> k and 0x5555 >> k; then 0x90 autoselect, 0xA0 word
// program, 0x80 + unlock + 0x30 sector erase (0x10 chip erase), 0x25 write buffer (count, data,
// 0x29 in the same sector); 0xF0 resets, 0x98 at word 0x55 (x8: byte 0xAA) enters query mode.
// While busy, reads give data polling status (bit 7 the complement of the data's bit 7, or 0
// while erasing; bit 6 toggling; bit 5 after a failure, which lasts until 0xF0).  Programming
// a 1 into a 0 bit fails.
//
// Command set 1: 0xFF read array, 0x90 identifier, 0x98 query, 0x70 status, 0x50 clear status,
// 0x40 / 0x10 program, 0x20 + 0xD0 block erase, 0x60 + 0xD0 / 0x01 block unlock / lock.  After a
// program or erase the part reads its status (bit 7 ready; bit 4 program error, bit 5 erase
// error, both for a bad sequence, bit 1 locked block) until 0xFF.
//
// Identifier and autoselect reads: word 0 the manufacturer, word 1 the device, word 2 of each
// block its lock bit (x8 parts answer on even bytes: word = byte >> 1).
#include "runcorrel_target.h"

#include "runcorrel_internal_error.h"

#include <algorithm>

namespace {

class CFI_PART
{
public:
    CFI_PART(RUNCORREL_TARGET& target, const RUNCORREL_CFI& config, unsigned k, std::uint64_t size)
        : cells(target, size, config.timing), m_config(config), m_k(k)
    {
        std::uint64_t offset = 0;
        for (const auto& [count, bytes] : config.blocks)
            for (std::uint32_t i = 0; i < count; ++i) {
                m_blocks.push_back(offset);
                offset += bytes;
            }
        m_blocks.push_back(offset);
        m_locked.assign(m_blocks.size() - 1, false);
        while (m_word_mask < 0xFFFFFFFFu && (std::uint64_t(m_word_mask) + 1) << m_k < offset)
            m_word_mask = (m_word_mask << 1) | 1;
        for (unsigned b : config.locked_blocks)
            if (b < m_locked.size())
                m_locked[b] = true;
    }

    std::uint32_t read(std::uint32_t a, RUNCORREL_TIME t)
    {
        const bool busy = cells.busy(t);
        if (m_config.command_set == 2) {
            if (busy || m_failed) {
                m_toggle ^= 0x40;
                std::uint32_t status = m_toggle | (m_failed ? 0x20 : 0);
                if (!m_erasing)
                    status |= ~m_poll & 0x80;
                return status;
            }
        } else if (busy || m_mode == STATUS) {
            return (busy ? 0 : 0x80) | m_status;
        }
        if (m_mode == QUERY)
            return a < m_config.query.size() ? m_config.query[a] : 0;
        if (m_mode == IDENT)
            return identifier(a);
        return word(a);
    }

    void write(std::uint32_t a, std::uint32_t value, std::uint32_t lanes, RUNCORREL_TIME t)
    {
        if (lanes == 0 || cells.busy(t))
            return;
        if (m_config.command_set == 2)
            write_set2(a, value, lanes, t);
        else
            write_set1(a, value, lanes, t);
    }

    // True while a read answers the array's bytes and changes nothing (no status toggles).
    bool reads_array(RUNCORREL_TIME t) const
    {
        if (cells.busy(t) || m_mode != READ)
            return false;
        return m_config.command_set != 2 || !m_failed;
    }
    // The bytes of `words` part words from word `a`, as word() gives them.
    void copy_words(std::uint32_t a, std::uint32_t words, std::uint8_t* out, std::size_t stride) const
    {
        const unsigned n = part_bytes();
        for (std::uint32_t w = 0; w < words; ++w) {
            const std::uint64_t at = (std::uint64_t(a) + w) << m_k;
            for (unsigned i = 0; i < n; ++i)
                out[w * stride + i] = at + i < cells.bytes.size() ? cells.bytes[at + i] : 0;
        }
    }

    bool locked_at(std::uint64_t offset) const
    {
        const std::size_t b = block_of(offset);
        return b < m_locked.size() && m_locked[b];
    }
    std::uint64_t size() const { return m_blocks.back(); }

    RUNCORREL_FLASH_CELLS cells;

private:
    enum MODE { READ, QUERY, IDENT, STATUS };
    enum EXPECT { NOTHING, PROGRAM_DATA, ERASE_CONFIRM, LOCK_CONFIRM, BUFFER_COUNT, BUFFER_DATA, BUFFER_CONFIRM };

    unsigned part_bytes() const { return 1u << m_k; }

    std::size_t block_of(std::uint64_t offset) const
    {
        const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), offset);
        return static_cast<std::size_t>(it - m_blocks.begin()) - 1;
    }

    std::uint32_t word(std::uint32_t a) const
    {
        std::uint32_t value = 0;
        const std::uint64_t at = std::uint64_t(a) << m_k;
        for (unsigned i = 0; i < part_bytes() && at + i < cells.bytes.size(); ++i)
            value |= std::uint32_t(cells.bytes[at + i]) << (8 * i);
        return value;
    }

    std::uint32_t identifier(std::uint32_t a) const
    {
        const std::uint32_t mask = m_k == 0 ? 0xFF : (m_k == 1 ? 0xFFFF : 0xFFFFFFFF);
        const std::uint32_t index = m_k == 0 ? a >> 1 : a;
        if (index == 0)
            return m_config.manufacturer & mask;
        if (index == 1)
            return m_config.device & mask;
        const std::uint64_t offset = std::uint64_t(a) << m_k;
        const std::size_t b = block_of(offset);
        if (b >= m_locked.size())
            return 0;
        const std::uint64_t base_word = m_blocks[b] >> m_k;
        const std::uint64_t relative = m_k == 0 ? (a - base_word) >> 1 : a - base_word;
        return relative == 2 && m_config.command_set == 1 && m_locked[b] ? 1 : 0;
    }

    // The part decodes the unlock cycles on its low address lines, as many of them as it has:
    // a part smaller than the pattern's reach sees the pattern folded into its own words.
    bool unlock_address(std::uint32_t a, std::uint32_t pattern) const
    {
        const std::uint32_t mask = ((1u << (12 - m_k)) - 1) & m_word_mask;
        return (a & mask) == ((pattern >> m_k) & mask);
    }

    bool query_address(std::uint32_t a) const { return (a & 0xFF) == (m_k == 0 ? 0xAAu : 0x55u); }

    // Programs the enabled lanes of one part word; false when a bit would have to go from 0 to 1
    // (set 2 reports that as a failure).
    bool program_word(std::uint32_t a, std::uint32_t value, std::uint32_t lanes)
    {
        const std::uint64_t at = std::uint64_t(a) << m_k;
        bool ok = true;
        for (unsigned i = 0; i < part_bytes(); ++i) {
            if (!(lanes & (1u << i)) || at + i >= cells.bytes.size())
                continue;
            const std::uint8_t data = static_cast<std::uint8_t>(value >> (8 * i));
            if (data & ~cells.bytes[at + i])
                ok = false;
            cells.program_byte(static_cast<std::uint32_t>(at + i), data);
        }
        return ok;
    }

    void erase_block_at(std::uint32_t a, RUNCORREL_TIME t, bool set2)
    {
        const std::uint64_t offset = std::uint64_t(a) << m_k;
        const std::size_t b = block_of(offset);
        if (b >= m_locked.size())
            return;
        const std::uint32_t start = static_cast<std::uint32_t>(m_blocks[b]);
        const std::uint32_t length = static_cast<std::uint32_t>(m_blocks[b + 1] - m_blocks[b]);
        if (!set2 && m_locked[b]) {
            m_status |= 0x22;
            return;
        }
        if (cells.start(start, length, t, cells.timing.erase_us))
            cells.erase(start, length);
        else if (set2)
            m_failed = true;
        else
            m_status |= 0x20;
    }

    void write_set2(std::uint32_t a, std::uint32_t value, std::uint32_t lanes, RUNCORREL_TIME t)
    {
        const std::uint32_t c = value & 0xFF;
        if (m_failed) {
            if (c == 0xF0)
                reset2();
            return;
        }
        switch (m_expect) {
        case PROGRAM_DATA: {
            m_expect = NOTHING;
            m_erasing = false;
            m_poll = value;
            const bool fits = program_word(a, value, lanes);
            const bool started = cells.start(a << m_k, part_bytes(), t, cells.timing.program_us);
            m_failed = !fits || !started;
            return;
        }
        case BUFFER_COUNT:
            m_expect = BUFFER_DATA;
            m_buffer_count = (value & 0xFFFF) + 1;
            m_buffer.clear();
            if (m_buffer_count * part_bytes() > m_config.write_buffer_bytes || block_of(std::uint64_t(a) << m_k) != m_buffer_block)
                abort_buffer(t);
            return;
        case BUFFER_DATA: {
            const std::uint32_t words = std::max(1u, m_config.write_buffer_bytes >> m_k);
            if (!m_buffer.empty() && a / words != m_buffer.front().a / words) {
                abort_buffer(t);
                return;
            }
            m_buffer.push_back({a, value, lanes});
            if (m_buffer.size() == m_buffer_count)
                m_expect = BUFFER_CONFIRM;
            return;
        }
        case BUFFER_CONFIRM: {
            m_expect = NOTHING;
            if (c != 0x29 || block_of(std::uint64_t(a) << m_k) != m_buffer_block) {
                abort_buffer(t);
                return;
            }
            bool fits = true;
            for (const BUFFERED& w : m_buffer)
                fits = program_word(w.a, w.value, w.lanes) && fits;
            m_erasing = false;
            m_poll = m_buffer.front().value;
            const bool started = cells.start(m_buffer.front().a << m_k,
                                             static_cast<std::uint32_t>(m_buffer.size() * part_bytes()), t,
                                             cells.timing.program_us);
            m_failed = !fits || !started;
            return;
        }
        default:
            break;
        }
        if (c == 0xF0) {
            reset2();
            return;
        }
        if (c == 0x98 && query_address(a) && !m_config.query.empty()) {
            m_mode = QUERY;
            m_cycle = 0;
            return;
        }
        if (m_cycle == 0) {
            m_cycle = c == 0xAA && unlock_address(a, 0xAAAA) ? 1 : 0;
            return;
        }
        if (m_cycle == 1) {
            m_cycle = c == 0x55 && unlock_address(a, 0x5555) ? 2 : 0;
            return;
        }
        m_cycle = 0;
        if (m_erase_armed) {
            m_erase_armed = false;
            m_erasing = true;
            if (c == 0x30) {
                erase_block_at(a, t, true);
            } else if (c == 0x10 && unlock_address(a, 0xAAAA)) {
                if (cells.start(0, static_cast<std::uint32_t>(size()), t, cells.timing.erase_us * (m_locked.size())))
                    cells.erase(0, static_cast<std::uint32_t>(size()));
                else
                    m_failed = true;
            }
            return;
        }
        if (c == 0x25 && m_config.write_buffer_bytes > 0) {
            m_expect = BUFFER_COUNT;
            m_buffer_block = block_of(std::uint64_t(a) << m_k);
            return;
        }
        if (!unlock_address(a, 0xAAAA))
            return;
        if (c == 0x90)
            m_mode = IDENT;
        else if (c == 0xA0)
            m_expect = PROGRAM_DATA;
        else if (c == 0x80)
            m_erase_armed = true;
        else if (c == 0x98 && !m_config.query.empty())
            m_mode = QUERY;
    }

    void reset2()
    {
        m_mode = READ;
        m_cycle = 0;
        m_expect = NOTHING;
        m_erase_armed = false;
        m_failed = false;
    }

    void abort_buffer(RUNCORREL_TIME)
    {
        m_expect = NOTHING;
        m_failed = true;
        m_erasing = false;
        m_poll = 0;
    }

    void write_set1(std::uint32_t a, std::uint32_t value, std::uint32_t lanes, RUNCORREL_TIME t)
    {
        const std::uint32_t c = value & 0xFF;
        const EXPECT expect = m_expect;
        m_expect = NOTHING;
        const std::uint64_t offset = std::uint64_t(a) << m_k;
        switch (expect) {
        case PROGRAM_DATA:
            m_mode = STATUS;
            if (locked_at(offset)) {
                m_status |= 0x12;
            } else if (cells.start(static_cast<std::uint32_t>(offset), part_bytes(), t, cells.timing.program_us)) {
                program_word(a, value, lanes);
            } else {
                m_status |= 0x10;
            }
            return;
        case ERASE_CONFIRM:
            m_mode = STATUS;
            if (c != 0xD0)
                m_status |= 0x30;
            else
                erase_block_at(a, t, false);
            return;
        case LOCK_CONFIRM: {
            m_mode = STATUS;
            const std::size_t b = block_of(offset);
            if ((c == 0xD0 || c == 0x01) && b < m_locked.size())
                m_locked[b] = c == 0x01;
            else
                m_status |= 0x30;
            return;
        }
        default:
            break;
        }
        switch (c) {
        case 0xFF: m_mode = READ; break;
        case 0x90: m_mode = IDENT; break;
        case 0x98: if (!m_config.query.empty()) m_mode = QUERY; break;
        case 0x70: m_mode = STATUS; break;
        case 0x50: m_status = 0; break;
        case 0x40:
        case 0x10: m_expect = PROGRAM_DATA; break;
        case 0x20: m_expect = ERASE_CONFIRM; break;
        case 0x60: m_expect = LOCK_CONFIRM; break;
        default: break;
        }
    }

    struct BUFFERED
    {
        std::uint32_t a;
        std::uint32_t value;
        std::uint32_t lanes;
    };

    RUNCORREL_CFI m_config;
    unsigned m_k;
    std::uint32_t m_word_mask = 0;  // the part's word address lines
    std::vector<std::uint64_t> m_blocks;  // block starts, and the size at the end
    std::vector<bool> m_locked;
    MODE m_mode = READ;
    EXPECT m_expect = NOTHING;
    int m_cycle = 0;
    bool m_erase_armed = false;
    bool m_failed = false;
    bool m_erasing = false;
    std::uint32_t m_poll = 0;
    std::uint32_t m_toggle = 0;
    std::uint32_t m_status = 0;
    std::size_t m_buffer_block = 0;
    std::uint32_t m_buffer_count = 0;
    std::vector<BUFFERED> m_buffer;
};

unsigned log2_of(unsigned bytes)
{
    return bytes == 1 ? 0 : (bytes == 2 ? 1 : 2);
}

class CFI_MODEL : public RUNCORREL_MODEL
{
public:
    CFI_MODEL(RUNCORREL_TARGET& target, const RUNCORREL_CFI& config)
        : RUNCORREL_MODEL(target), m_bus(runcorrel_cfi_bus_bytes(config))
    {
        const unsigned k = config.paired_x16 ? 1 : log2_of(static_cast<unsigned>(config.part_bits / 8));
        std::uint64_t size = 0;
        for (const auto& [count, bytes] : config.blocks)
            size += std::uint64_t(count) * bytes;
        for (int p = 0; p < (config.paired_x16 ? 2 : 1); ++p)
            m_parts.push_back(std::make_unique<CFI_PART>(target, config, k, size));
    }

    void read(int, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME t) override
    {
        const std::uint32_t a = offset >> log2_of(m_bus);
        std::uint32_t value = m_parts[0]->read(a, t);
        if (m_parts.size() == 2)
            value = (value & 0xFFFF) | (m_parts[1]->read(a, t) << 16);
        runcorrel_disassemble(value, bytes, m_bus, false);
    }

    bool read_words(int, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length, RUNCORREL_TIME t) override
    {
        for (const auto& part : m_parts)
            if (!part->reads_array(t))
                return false;
        const std::uint32_t a = offset >> log2_of(m_bus);
        const std::uint32_t words = length / m_bus;
        if (m_parts.size() == 1) {
            m_parts[0]->copy_words(a, words, bytes, m_bus);
        } else {
            m_parts[0]->copy_words(a, words, bytes, 4);
            m_parts[1]->copy_words(a, words, bytes + 2, 4);
        }
        return true;
    }

    void write(int, std::uint32_t offset, const std::uint8_t* bytes, const bool* enabled, RUNCORREL_TIME t) override
    {
        std::uint8_t data[4];
        std::uint32_t lanes = 0;
        for (unsigned i = 0; i < m_bus; ++i) {
            data[i] = enabled[i] ? bytes[i] : 0;
            if (enabled[i])
                lanes |= 1u << i;
        }
        const std::uint32_t value = runcorrel_assemble(data, m_bus, false);
        const std::uint32_t a = offset >> log2_of(m_bus);
        if (m_parts.size() == 2) {
            m_parts[0]->write(a, value & 0xFFFF, lanes & 3, t);
            m_parts[1]->write(a, value >> 16, (lanes >> 2) & 3, t);
        } else {
            m_parts[0]->write(a, value, lanes, t);
        }
    }

    RUNCORREL_TIME ready_time(RUNCORREL_TIME t) const override
    {
        RUNCORREL_TIME ready = t;
        for (const auto& part : m_parts)
            ready = std::max(ready, part->cells.busy_until());
        return ready;
    }

    std::vector<std::uint8_t> contents() const override
    {
        const std::uint64_t words = m_parts[0]->size() / (m_parts.size() == 2 ? 2 : m_bus);
        if (m_parts.size() == 1) {
            // One part on a bus of its own width: its cells are in memory order.
            const auto& cells = m_parts[0]->cells.bytes;
            return std::vector<std::uint8_t>(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(words * m_bus));
        }
        std::vector<std::uint8_t> out(static_cast<std::size_t>(words * m_bus));
        for (std::uint64_t w = 0; w < words; ++w)
            runcorrel_disassemble(bus_word(w), out.data() + w * m_bus, m_bus, false);
        return out;
    }

    void fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) override
    {
        std::vector<std::uint8_t> image = contents();
        for (std::size_t i = 0; i < bytes.size() && offset + i < image.size(); ++i)
            image[offset + i] = bytes[i];
        const unsigned half = m_parts.size() == 2 ? 2 : m_bus;
        for (std::uint64_t w = 0; w * m_bus < image.size(); ++w) {
            const std::uint32_t value = runcorrel_assemble(image.data() + w * m_bus, m_bus, false);
            for (std::size_t p = 0; p < m_parts.size(); ++p)
                for (unsigned i = 0; i < half; ++i)
                    m_parts[p]->cells.bytes[w * half + i] = static_cast<std::uint8_t>(value >> (8 * (p * 2 + i)));
        }
    }

    void fail_flash(std::uint32_t offset, unsigned times) override
    {
        // A paired device holds two bytes of each bus word in each part.
        const std::uint32_t part_offset = m_parts.size() == 2 ? (offset / 4) * 2 : offset;
        for (const auto& part : m_parts)
            part->cells.fail_at(part_offset, times);
    }

    bool block_locked(std::uint32_t offset) const override
    {
        const std::uint64_t part_offset = m_parts.size() == 2 ? offset / 2 : offset;
        for (const auto& part : m_parts)
            if (part->locked_at(part_offset))
                return true;
        return false;
    }

private:
    std::uint32_t bus_word(std::uint64_t w) const
    {
        const unsigned half = m_parts.size() == 2 ? 2 : m_bus;
        std::uint32_t value = 0;
        for (std::size_t p = 0; p < m_parts.size(); ++p)
            for (unsigned i = 0; i < half; ++i)
                value |= std::uint32_t(m_parts[p]->cells.bytes[w * half + i]) << (8 * (p * 2 + i));
        return value;
    }

    unsigned m_bus;
    std::vector<std::unique_ptr<CFI_PART>> m_parts;
};

void put16(std::vector<std::uint8_t>& t, std::size_t at, unsigned value)
{
    t[at] = static_cast<std::uint8_t>(value);
    t[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

unsigned runcorrel_cfi_bus_bytes(const RUNCORREL_CFI& flash)
{
    RUNCORREL_ASSERT(flash.part_bits == 8 || flash.part_bits == 16 || flash.part_bits == 32);
    return flash.paired_x16 ? 4 : static_cast<unsigned>(flash.part_bits / 8);
}

std::uint64_t runcorrel_cfi_bus_bytes_total(const RUNCORREL_CFI& flash)
{
    std::uint64_t size = 0;
    for (const auto& [count, bytes] : flash.blocks)
        size += std::uint64_t(count) * bytes;
    return flash.paired_x16 ? 2 * size : size;
}

std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_cfi(RUNCORREL_TARGET& target, const RUNCORREL_CFI& flash)
{
    RUNCORREL_ASSERT(!flash.blocks.empty());
    RUNCORREL_ASSERT(!flash.paired_x16 || flash.part_bits == 16);
    RUNCORREL_ASSERT(flash.command_set == 1 || flash.command_set == 2);
    return std::make_unique<CFI_MODEL>(target, flash);
}

std::vector<std::uint8_t> runcorrel_test_cfi_table(const RUNCORREL_CFI& flash, bool top_boot)
{
    std::vector<std::uint8_t> t(0x80, 0);
    t[0x10] = 'Q';
    t[0x11] = 'R';
    t[0x12] = 'Y';
    put16(t, 0x13, flash.command_set == 1 ? 1 : 2);
    put16(t, 0x15, 0x40);
    t[0x1B] = 0x27;
    t[0x1C] = 0x36;
    // The part states its own times, as a real part does, in powers of two: the typical time
    // is the largest at or below the part's (but no less than 16 us a word, 128 us a buffer,
    // 1 s a block) and the most 16 times it (a buffer, a block: 8 times), so that every limit
    // stated is over 4 times what the part takes.
    const auto typical = [](std::uint64_t time, unsigned least) {
        unsigned log2 = least;
        while (log2 < 63 && (std::uint64_t(2) << log2) <= time)
            ++log2;
        return static_cast<std::uint8_t>(log2);
    };
    const std::uint64_t program_us = flash.timing.program_us;
    t[0x1F] = typical(program_us, 4);                                   // word program, us
    t[0x20] = flash.write_buffer_bytes ? typical(program_us, 7) : 0;    // buffer program, us
    t[0x21] = typical(flash.timing.erase_us / 1000, 10);                // block erase, ms
    t[0x23] = 4;
    t[0x24] = flash.write_buffer_bytes ? 3 : 0;
    t[0x25] = 3;
    std::uint64_t size = 0;
    for (const auto& [count, bytes] : flash.blocks)
        size += std::uint64_t(count) * bytes;
    unsigned log2 = 0;
    while ((std::uint64_t(1) << log2) < size)
        ++log2;
    t[0x27] = static_cast<std::uint8_t>(log2);
    put16(t, 0x28, flash.part_bits == 8 ? 0 : (flash.part_bits == 16 ? 1 : 3));
    unsigned buffer_log2 = 0;
    while (flash.write_buffer_bytes > (1u << buffer_log2))
        ++buffer_log2;
    put16(t, 0x2A, flash.write_buffer_bytes ? buffer_log2 : 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> regions = flash.blocks;
    if (top_boot && flash.command_set == 2)
        std::reverse(regions.begin(), regions.end());
    RUNCORREL_ASSERT(regions.size() <= 4);
    t[0x2C] = static_cast<std::uint8_t>(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        put16(t, 0x2D + 4 * i, regions[i].first - 1);
        put16(t, 0x2F + 4 * i, regions[i].second / 256);
    }
    t[0x40] = 'P';
    t[0x41] = 'R';
    t[0x42] = 'I';
    t[0x43] = '1';
    t[0x44] = '3';
    t[0x40 + 15] = top_boot ? 3 : 2;
    return t;
}
