// The monitor programs, run on the host against the simulated target.  Each role performs the
// flash command sequences that the matching single-access routines of the flash programmer
// perform, with the parameters it finds in the loaded (and patched) code words; see
// runcorrel_test.h for the command words, the result words and the patched words read.
#include "runcorrel_target.h"

#include <algorithm>
#include <vector>

namespace {

// How one step of a simulated monitor ended. runcorrel_run_monitor picks a role function from the
// first debug memory word; that function works through a MONITOR, which reaches the target and
// carries the simulated time forward. A TRAP or HANG normally ends the role at once and becomes
// the outcome of the run. A FAIL in the CFI roles leads to another attempt, and when the attempts
// are used up the role writes a failure value to the result word and returns OK, because the
// monitor itself ran to its end.
enum STEP
{
    OK,
    FAIL,   // the flash operation failed (reported in the result word)
    TRAP,   // the monitor cannot run the command
    HANG    // the monitor polls for ever
};

// Counts the attempts after the first, so a loop running while attempt <= RETRIES makes at most
// four.
constexpr unsigned RETRIES = 3;
// Asks ready() to wait without giving up. Computed limits are capped one below this value so that
// a very long limit is not mistaken for it.
constexpr std::uint64_t UNLIMITED = ~std::uint64_t(0);

// State of one run: the target, the layout of the loaded monitor and the current simulated time t.
// It holds references to the target and the layout, so both must outlive it.
class MONITOR
{
public:
    MONITOR(RUNCORREL_TARGET& target, const KIVO2OCI::MONITOR_INFO& info, RUNCORREL_TIME start)
        : target(target), info(info), t(start)
    {
    }

    STEP ld(std::uint32_t address, unsigned bytes, std::uint32_t& value)
    {
        return target.load(address, bytes, t, value) ? OK : TRAP;
    }
    STEP st(std::uint32_t address, std::uint32_t value, unsigned bytes)
    {
        return target.store(address, value, bytes, t) ? OK : TRAP;
    }
    // A flash command or status word as the flash's data lines carry it, or a word of the newer
    // serial controller's registers: its low byte is the first byte in memory order, whatever
    // the processor's byte order.
    STEP st_lines(std::uint32_t address, std::uint32_t value, unsigned bytes)
    {
        // The false argument fixes the byte order to low byte first, while data() follows
        // target.big_endian; this is why commands go through st_lines and flash data through st.
        std::uint8_t b[4];
        runcorrel_disassemble(value, b, bytes, false);
        std::uint32_t done = 0;
        return target.access(address, b, bytes, true, t, done) ? OK : TRAP;
    }
    STEP ld_lines(std::uint32_t address, unsigned bytes, std::uint32_t& value)
    {
        std::uint8_t b[4];
        std::uint32_t done = 0;
        if (!target.access(address, b, bytes, false, t, done))
            return TRAP;
        value = runcorrel_assemble(b, bytes, false);
        return OK;
    }
    // Waits, polling, until the flash behind the address is idle; FAIL when that takes longer
    // than `limit` microseconds (the monitor gives up), HANG when it never will be idle.
    STEP ready(std::uint32_t address, std::uint64_t limit)
    {
        const RUNCORREL_PORT* port = target.port_at(address);
        if (port == nullptr)
            return TRAP;
        const RUNCORREL_TIME when = port->model->ready_time(t);
        // A flash that is never ready and one that is merely too slow share this branch; the limit
        // then decides between HANG, for a monitor that polls without end, and FAIL, for one that
        // counts its polls.
        if (when == RUNCORREL_NEVER || when - t > limit) {
            if (limit == UNLIMITED)
                return HANG;
            // Giving up still costs the full waiting time, so the next attempt starts that much
            // later.
            t += limit;
            return FAIL;
        }
        t = std::max(t, when);
        return OK;
    }

    std::uint32_t code_word(unsigned index) const { return target.ocimem[index]; }
    // buffer_last is inclusive: with first 10 and last 17 the buffer has 8 words, or 32 bytes.
    unsigned buffer_bytes() const { return (info.buffer_last - info.buffer_first + 1) * 4; }
    unsigned buffer_words() const { return info.buffer_last - info.buffer_first + 1; }
    // Byte i of the buffer, 0xFF past `limit`.
    std::uint8_t byte(unsigned i, unsigned limit) const
    {
        // Bytes past the limit read as 0xFF because programming that value leaves erased flash
        // cells as they are, so a short tail can be padded to a whole flash word.
        return i < limit && i < buffer_bytes() ? target.oci_byte(info.buffer_first * 4 + i) : 0xFF;
    }
    // Builds the value that a store in the target's byte order turns back into the same bytes in
    // memory. With limit 5, i 4 and two bytes, the second byte is padding: a first byte 0x12 gives
    // 0x12FF on a big-endian target and 0xFF12 on a little-endian one. At most four bytes fit.
    std::uint32_t data(unsigned i, unsigned bytes, unsigned limit) const
    {
        std::uint8_t b[4];
        for (unsigned k = 0; k < bytes; ++k)
            b[k] = byte(i + k, limit);
        return runcorrel_assemble(b, bytes, target.big_endian);
    }
    std::uint32_t& buffer_word(unsigned index) { return target.ocimem[info.buffer_first + index]; }
    // The result word sits directly below the buffer, so buffer_first must be at least 1.
    void result(std::uint32_t value) { target.ocimem[info.buffer_first - 1] = value; }
    // Converts a polling loop count to microseconds, rounding up so that a short limit does not
    // become zero. At 3000000 loops per second, 10 loops give 12999999 / 3000000 = 4.
    std::uint64_t loops_to_us(std::uint64_t loops) const
    {
        const std::uint64_t lps = target.timings.loops_per_second;
        // Checked before multiplying, since loops * 1000000 would otherwise wrap and turn a huge
        // limit into a small one.
        if (loops > UNLIMITED / 1000000)
            return UNLIMITED - 1;
        return (loops * 1000000 + lps - 1) / lps;
    }

    RUNCORREL_TARGET& target;
    const KIVO2OCI::MONITOR_INFO& info;
    RUNCORREL_TIME t;
};

// Leaves the enclosing function on anything but OK. Inside a lambda that is the lambda alone, so
// its caller has to test the returned step again. The do/while form makes it a single statement,
// usable as the body of a for or an if without braces.
#define STEP_OR_RETURN(expression)      \
    do {                                \
        const STEP step_ = (expression); \
        if (step_ != OK)                \
            return step_;               \
    } while (0)

// CFI command set 2; roles 1 to 6.
STEP cfi_set2(MONITOR& m, std::uint32_t role, const std::uint32_t* params, unsigned count, std::uint32_t command)
{
    if (count < 2)
        return TRAP;
    // Roles go in pairs by flash width: 1 and 2 are 8 bits wide, 3 and 4 are 16, 5 and 6 are 32.
    // The even role of a pair programs through the flash's write buffer.
    const unsigned log2_bits = role <= 2 ? 3 : (role <= 4 ? 4 : 5);
    const unsigned width = 1u << (log2_bits - 3);
    const bool buffered = role % 2 == 0;
    // The address mask is read from the code word that was patched for this role, and its position
    // differs between the buffered and the word program.
    const std::uint32_t mask = m.code_word(buffered ? 115 : 97);
    const std::uint32_t base = params[0];
    const std::uint32_t address = params[1];
    // The unlock addresses are cut down to the flash width, so that the accesses stay aligned.
    // With a mask covering the low 16 bits, the offsets are 0xAAAA and 0x5555 for 8 bits, 0xAAAA
    // and 0x5554 for 16 bits, and 0xAAA8 and 0x5554 for 32 bits.
    const std::uint32_t u1 = base + (0xAAAAu & mask & (0xFFFFu << (log2_bits - 3)));
    const std::uint32_t u2 = base + (0x5555u & mask & (0xFFFFu << (log2_bits - 3)));
    // The six top bits mark a failure and the low 26 bits keep the masked address, which sets it
    // apart from a small retry count. Address 0x1234 gives 0xFC001234 if the mask keeps its bits.
    const auto failure = [mask](std::uint32_t a) { return 0xFC000000u | (a & mask & 0x3FFFFFFu); };
    // Begins with the reset command 0xF0, so an attempt starts from the read state even if the
    // previous one left the flash in an error state.
    const auto unlock = [&]() -> STEP {
        STEP_OR_RETURN(m.st_lines(base, 0xF0, width));
        STEP_OR_RETURN(m.st_lines(u1, 0xAA, width));
        return m.st_lines(u2, 0x55, width);
    };
    // Waits for the flash and then compares one byte. The wait has no limit, so FAIL here means
    // that the byte read back differs from the expected one.
    const auto poll = [&](std::uint32_t a, std::uint8_t expected) -> STEP {
        STEP_OR_RETURN(m.ready(a, UNLIMITED));
        std::uint32_t value = 0;
        STEP_OR_RETURN(m.ld(a, 1, value));
        return value == expected ? OK : FAIL;
    };

    // The low byte of the command selects the operation. For programming, bits 8 to 15 hold the
    // log2 of the write buffer size and the upper half holds the byte count: 0x0020050C programs
    // 32 bytes with a 32-byte write buffer.
    const std::uint32_t code = command & 0xFF;
    if (code == 8) {
        for (unsigned attempt = 0; attempt <= RETRIES; ++attempt) {
            STEP_OR_RETURN(unlock());
            STEP_OR_RETURN(m.st_lines(u1, 0x80, width));
            STEP_OR_RETURN(m.st_lines(u1, 0xAA, width));
            STEP_OR_RETURN(m.st_lines(u2, 0x55, width));
            STEP_OR_RETURN(m.st_lines(address, 0x30, width));
            // An erased sector reads as 0xFF, so that is the value to wait for at its address.
            const STEP step = poll(address, 0xFF);
            if (step == OK) {
                m.result(attempt);
                return OK;
            }
            if (step != FAIL)
                return step;
        }
        m.result(failure(address));
        return OK;
    }
    if (code != 12)
        return TRAP;
    const unsigned bytes = command >> 16;
    if (bytes > m.buffer_bytes())
        return TRAP;
    const unsigned log2_buffer = (command >> 8) & 0xFF;
    // Keeps the shift below in range; a size of zero or above 64 KiB is refused. The word program
    // does not use the field.
    if (buffered && (log2_buffer == 0 || log2_buffer > 16))
        return TRAP;
    unsigned retries = 0;
    for (unsigned i = 0; i < bytes;) {
        const std::uint32_t a = address + i;
        unsigned n = width;
        if (buffered) {
            const std::uint32_t size = 1u << log2_buffer;
            // A chunk stops at the next write buffer boundary, because one buffer load must stay
            // within one aligned page. With a 32-byte page, an address ending in 0x1C and 20 bytes
            // left, the first chunk is 32 - 28 = 4 bytes and the next one 16.
            n = std::min(bytes - i, size - ((a & mask) % size));
            // Rounds up to whole flash words: 3 bytes at width 2 become 4, the last one padded
            // with 0xFF by data(). This can carry i past the byte count, which simply ends the
            // loop.
            n = (n + width - 1) / width * width;
        }
        STEP step = FAIL;
        for (unsigned attempt = 0; attempt <= RETRIES && step == FAIL; ++attempt) {
            // Summed over the whole command, so the final result is the total number of repeated
            // attempts rather than the count for the last chunk.
            retries += attempt > 0 ? 1 : 0;
            STEP_OR_RETURN(unlock());
            if (buffered) {
                STEP_OR_RETURN(m.st_lines(a, 0x25, width));
                // The flash expects the number of words less one: 32 bytes at width 2 are
                // announced as 15.
                STEP_OR_RETURN(m.st_lines(a, n / width - 1, width));
                for (unsigned k = 0; k < n; k += width)
                    STEP_OR_RETURN(m.st(a + k, m.data(i + k, width, bytes), width));
                STEP_OR_RETURN(m.st_lines(a, 0x29, width));
            } else {
                STEP_OR_RETURN(m.st_lines(u1, 0xA0, width));
                STEP_OR_RETURN(m.st(a, m.data(i, width, bytes), width));
            }
            // The first byte of the chunk is the one read back; its expected value comes from the
            // buffer.
            step = poll(a, m.byte(i, bytes));
        }
        if (step == FAIL) {
            // Returns the flash to reading before the failure is reported. The outcome of this
            // store is not examined, as the command has failed either way.
            m.st_lines(base, 0xF0, width);
            m.result(failure(a));
            return OK;
        }
        if (step != OK)
            return step;
        i += n;
    }
    m.result(retries);
    return OK;
}

// CFI command set 1; roles 7 to 10.
STEP cfi_set1(MONITOR& m, std::uint32_t role, const std::uint32_t* params, unsigned count, std::uint32_t command)
{
    if (count < 2)
        return TRAP;
    const bool paired = role == 10;
    // The access width in bytes: 1 for role 7, 2 for role 8 and 4 for roles 9 and 10.
    const unsigned e = role == 7 ? 1 : (role == 8 ? 2 : 4);
    const std::uint64_t program_limit = m.loops_to_us(m.code_word(83));
    // An erase may take 65536 times as long as a program operation. The test avoids overflow in
    // the product and keeps the limit below UNLIMITED.
    const std::uint64_t erase_limit = program_limit > UNLIMITED / 65536 ? UNLIMITED - 1 : program_limit * 65536;
    // Two 16-bit chips side by side each need their own copy of a command, so 0x40 becomes
    // 0x00400040. The same doubling is applied to the status masks, which makes them cover both
    // chips.
    const auto cmd = [paired](std::uint32_t c) { return paired ? c | (c << 16) : c; };
    const auto failure = [](std::uint32_t a) { return 0xFC000000u | (a & 0x3FFFFFFu); };
    // Ends an operation: waits, checks the status and goes back to reading with 0xFF. Bit 7 has to
    // be set in both halves for paired chips, while an error bit in either half is enough to fail.
    const auto wait_ready = [&](std::uint32_t a, std::uint64_t limit) -> STEP {
        STEP_OR_RETURN(m.ready(a, limit));
        std::uint32_t status = 0;
        STEP_OR_RETURN(m.ld_lines(a, e, status));
        if ((status & cmd(0x80)) != cmd(0x80))
            return FAIL;
        if (status & cmd(0x3A)) {
            // Error bits stay set in the status register until 0x50 clears them; without this the
            // next attempt would see the old error again.
            STEP_OR_RETURN(m.st_lines(a, cmd(0x50), e));
            return FAIL;
        }
        return m.st_lines(a, cmd(0xFF), e);
    };
    // Reads the block's lock state and unlocks it if needed. On success the flash is back in read
    // mode on both paths.
    const auto unlock = [&](std::uint32_t a) -> STEP {
        STEP_OR_RETURN(m.st_lines(a, cmd(0x90), e));
        std::uint32_t lock = 0;
        // The lock state is at the third word of the block, and an 8-bit flash spaces these words
        // as a 16-bit one does: byte offset 4 for widths 1 and 2, and 8 for width 4.
        STEP_OR_RETURN(m.ld_lines(a + 2 * std::max(e, 2u), e, lock));
        if (!(lock & cmd(1)))
            return m.st_lines(a, cmd(0xFF), e);
        STEP_OR_RETURN(m.st_lines(a, cmd(0x60), e));
        STEP_OR_RETURN(m.st_lines(a, cmd(0xD0), e));
        return wait_ready(a, program_limit);
    };

    const std::uint32_t code = command & 0xFF;
    if (code == 8) {
        const std::uint32_t address = params[1];
        for (unsigned attempt = 0; attempt <= RETRIES; ++attempt) {
            // The unlock belongs to the attempt, so a failed unlock uses one up and the erase
            // commands are then skipped.
            STEP step = unlock(address);
            if (step == OK) {
                STEP_OR_RETURN(m.st_lines(address, cmd(0x20), e));
                STEP_OR_RETURN(m.st_lines(address, cmd(0xD0), e));
                step = wait_ready(address, erase_limit);
            }
            if (step == OK) {
                m.result(attempt);
                return OK;
            }
            if (step != FAIL)
                return step;
        }
        m.result(failure(address));
        return OK;
    }
    if (code != 12)
        return TRAP;
    const std::uint32_t block = params[0];
    const std::uint32_t address = params[1];
    const unsigned bytes = command >> 16;
    if (bytes > m.buffer_bytes())
        return TRAP;
    unsigned retries = 0;
    STEP step = FAIL;
    for (unsigned attempt = 0; attempt <= RETRIES && step == FAIL; ++attempt) {
        retries += attempt > 0 ? 1 : 0;
        // Programming unlocks the block once, before the first word. Repeated unlocks count
        // towards the same total as repeated program operations.
        step = unlock(block);
    }
    if (step == FAIL) {
        m.result(failure(block));
        return OK;
    }
    if (step != OK)
        return step;
    for (unsigned i = 0; i < bytes; i += e) {
        const std::uint32_t a = address + i;
        step = FAIL;
        for (unsigned attempt = 0; attempt <= RETRIES && step == FAIL; ++attempt) {
            retries += attempt > 0 ? 1 : 0;
            // Written before each program attempt, since an attempt that failed in wait_ready has
            // not returned the flash to reading.
            STEP_OR_RETURN(m.st_lines(a, cmd(0xFF), e));
            STEP_OR_RETURN(m.st_lines(a, cmd(0x40), e));
            STEP_OR_RETURN(m.st(a, m.data(i, e, bytes), e));
            step = wait_ready(a, program_limit);
        }
        if (step == FAIL) {
            m.result(failure(a));
            return OK;
        }
        if (step != OK)
            return step;
    }
    m.result(retries);
    return OK;
}

// Checksums and compare; role 11.
STEP checksum(MONITOR& m, const std::uint32_t* params, unsigned count, std::uint32_t command)
{
    const std::uint32_t code = command & 0xFF;
    const unsigned n = command >> 16;
    if (count < 1)
        return TRAP;
    if (code == 4) {
        // Each range takes two buffer words, address and length, and its sum and blank flag later
        // replace them in place.
        if (2 * n > m.buffer_words())
            return TRAP;
        // Results are collected first and stored after the last range, so a trap on a later range
        // leaves the buffer's address and length pairs as they were.
        std::vector<std::uint32_t> results;
        for (unsigned r = 0; r < n; ++r) {
            const std::uint32_t address = m.buffer_word(2 * r);
            const std::uint32_t length = m.buffer_word(2 * r + 1);
            std::uint32_t sum = 0;
            bool blank = true;
            // The words are read a piece at a time, in order; the addresses wrap at 2^32 as the
            // processor's do, and a word across the top is out of reach.
            std::uint8_t piece[4096];
            for (std::uint64_t off = 0; off < length;) {
                const std::uint32_t from = static_cast<std::uint32_t>(address + off);
                std::uint64_t n = std::min<std::uint64_t>(sizeof(piece), length - off);
                const std::uint64_t to_top = (std::uint64_t(1) << 32) - from;
                // Splits a piece at the top of the address space: from 0xFFFFFFF0 with 32 bytes
                // left, 16 are read there and the rest from address 0. If the distance to the top
                // is not a multiple of 4, a word would straddle it, so the piece is not split.
                if (n > to_top && to_top % 4 == 0)
                    n = to_top;
                std::uint32_t done = 0;
                if (!m.target.access(from, piece, static_cast<std::uint32_t>(n), false, m.t, done))
                    return TRAP;
                for (std::uint64_t i = 0; i < n; i += 4) {
                    // A last partial word is filled up with 0xFF, so a blank range whose length is
                    // not a multiple of 4 still counts as blank. An empty range gives sum 0 and
                    // blank 1.
                    std::uint8_t b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
                    std::copy_n(piece + i, std::min<std::uint64_t>(4, n - i), b);
                    const std::uint32_t word = runcorrel_assemble(b, 4, m.target.big_endian);
                    sum += word;
                    blank = blank && word == 0xFFFFFFFFu;
                }
                off += n;
            }
            // Charges one microsecond for 64 bytes; the compare below uses the same rate, as 16
            // words.
            m.t += length / 64;
            results.push_back(sum);
            results.push_back(blank ? 1 : 0);
        }
        for (unsigned i = 0; i < results.size(); ++i)
            m.buffer_word(i) = results[i];
        m.result(0);
        return OK;
    }
    if (code != 12 || n > m.buffer_words())
        return TRAP;
    // 0 means equal, 1 a difference and 2 an unreadable word. The loop stops at the first problem,
    // and a failed read is an answer here instead of a trap.
    std::uint32_t answer = 0;
    for (unsigned j = 0; j < n && answer == 0; ++j) {
        std::uint32_t value = 0;
        if (m.ld(params[0] + 4 * j, 4, value) != OK)
            answer = 2;
        else if (value != m.buffer_word(j))
            answer = 1;
    }
    m.t += n / 16;
    // Overwrites the first expected word, so it has to come after the comparison. The result word
    // stays 0 even for a mismatch; the caller finds the answer in the buffer.
    m.buffer_word(0) = answer;
    m.result(0);
    return OK;
}

// SPI transfers through the older controller; role 12.
STEP spi(MONITOR& m, const std::uint32_t* params, unsigned count, std::uint32_t command)
{
    if (count < 1)
        return TRAP;
    const unsigned bus_bytes = 1u << (m.target.log2_dwidth - 3);
    // Collects the controller registers that the loaded code words refer to. The run is refused
    // unless 0, 1, 2, 3 and 5 are among them, which catches code patched with the wrong register
    // offsets.
    bool named[6] = {};
    for (unsigned i = 1; i < m.info.code_words; ++i) {
        const std::uint32_t w = m.code_word(i);
        if ((w & 0xF800003Du) != 0xA0000035u)
            continue;
        // The offset field is in bytes and scales with the bus width: on a 32-bit bus offset 20 is
        // register 5, on a 64-bit bus that register is at 40.
        const std::uint32_t offset = (w >> 6) & 0xFFFF;
        if (offset % bus_bytes != 0 || offset / bus_bytes > 5)
            return TRAP;
        named[offset / bus_bytes] = true;
    }
    if (!named[0] || !named[1] || !named[2] || !named[3] || !named[5])
        return TRAP;
    const auto reg = [&](unsigned index) { return params[0] + 4 * index; };
    // The command holds the sent count in its top ten bits, the received count in the ten below,
    // then the flags 0x800 for a write enable first and 0x400 for a wait afterwards. One byte out
    // and three back is 0x00403000.
    const unsigned sent = command >> 22;
    const unsigned received = (command >> 12) & 0x3FF;
    const unsigned sent_words = (sent + 3) / 4;
    if (sent_words > m.buffer_words() || received > m.buffer_bytes())
        return TRAP;
    // Bytes to send are placed at the end of the buffer, rounded to whole words: 5 bytes in a
    // 32-word buffer start at byte 120. Received bytes go to its start.
    const unsigned sent_at = (m.buffer_words() - sent_words) * 4;

    // The sent and received bytes lie in the buffer, inside the debug memory.
    constexpr unsigned MAX_BYTES = KIVO2OCI::OCIMEM_WORDS * 4;
    if (sent > MAX_BYTES || received > MAX_BYTES)
        return TRAP;
    // Performs one flash command. Register 3 holds 0x400 from before the first byte until after
    // the last, so that the bytes form a single exchange.
    const auto transfer = [&](const std::uint8_t* out, unsigned out_count, unsigned in_count,
                              std::uint8_t* in) -> STEP {
        std::uint32_t value = 0;
        STEP_OR_RETURN(m.st(reg(5), 1, 4));
        STEP_OR_RETURN(m.st(reg(3), 0x400, 4));
        std::fill_n(in, in_count, 0);
        if (!m.target.spi_transfer(reg(0), out, out_count, in, in_count, m.t)) {
            // Word by word, where a store or load may not reach the controller whole.
            for (unsigned k = 0; k < out_count; ++k) {
                STEP_OR_RETURN(m.st(reg(1), out[k], 4));
                // SPI shifts a byte in for every byte out, so the one that arrives while sending
                // is read and dropped.
                STEP_OR_RETURN(m.ld(reg(0), 4, value));
            }
            for (unsigned k = 0; k < in_count; ++k) {
                // A dummy zero is sent to clock in each received byte.
                STEP_OR_RETURN(m.st(reg(1), 0, 4));
                STEP_OR_RETURN(m.ld(reg(0), 4, value));
                in[k] = static_cast<std::uint8_t>(value);
            }
        }
        m.t += out_count + in_count;
        return m.st(reg(3), 0, 4);
    };

    // Reads the status until the flash is no longer busy.
    const auto until_idle = [&]() -> STEP {
        for (;;) {
            const std::uint8_t read_status = 0x05;
            std::uint8_t status = 0;
            STEP_OR_RETURN(transfer(&read_status, 1, 1, &status));
            if (!(status & 1))
                return OK;
            // Moves the simulated time on to the end of the operation before the status is read
            // again, and yields HANG if that end never comes.
            STEP_OR_RETURN(m.ready(reg(0), UNLIMITED));
        }
    };

    // A busy flash ignores a write enable: the one asked for waits until the operation before
    // it (the previous page of a multi-page program) has ended.
    if (command & 0x800) {
        STEP_OR_RETURN(until_idle());
        const std::uint8_t write_enable = 0x06;
        STEP_OR_RETURN(transfer(&write_enable, 1, 0, nullptr));
    }
    std::uint8_t out[MAX_BYTES];
    std::uint8_t in[MAX_BYTES];
    for (unsigned k = 0; k < sent; ++k)
        out[k] = m.byte(sent_at + k, m.buffer_bytes());
    // The outgoing bytes were copied out of the buffer beforehand, so storing the received ones
    // may overwrite their place.
    STEP_OR_RETURN(transfer(out, sent, received, in));
    for (unsigned k = 0; k < received; ++k)
        m.target.set_oci_byte(m.info.buffer_first * 4 + k, in[k]);
    // The status command that ends a multi-page program (the byte 0x05 alone, nothing asked
    // back) waits for its last page, so that what follows finds the flash idle.
    const bool closing_status = sent == 1 && received == 0 && out[0] == 0x05;
    if ((command & 0x400) || closing_status)
        STEP_OR_RETURN(until_idle());
    m.result(0);
    return OK;
}

// The newer serial controller; role 13.
STEP zpdq(MONITOR& m, const std::uint32_t* params, unsigned count, std::uint32_t command)
{
    if (count < 2)
        return TRAP;
    const std::uint32_t csr = params[0];
    const std::uint32_t mem_op = csr + 12;
    const std::uint32_t code = command & 0xFF;
    if (code == 8) {
        const std::uint32_t offset = params[1];
        STEP_OR_RETURN(m.st_lines(mem_op, 4, 4));
        // The erase command takes the number of the 64 KiB sector above its low byte: offset
        // 0x30000 gives 0x302.
        STEP_OR_RETURN(m.st_lines(mem_op, ((offset >> 16) << 8) | 2, 4));
        STEP_OR_RETURN(m.ready(csr, UNLIMITED));
        m.result(0);
        return OK;
    }
    const unsigned bytes = command >> 16;
    // The port supplies the base address from which a failing word's offset is reported.
    const RUNCORREL_PORT* window = m.target.port_at(params[1]);
    if (code != 12 || bytes > m.buffer_bytes() || window == nullptr)
        return TRAP;
    unsigned retries = 0;
    for (unsigned i = 0; i < bytes; i += 4) {
        const std::uint32_t a = params[1] + i;
        const std::uint32_t data = m.data(i, 4, bytes);
        bool done = false;
        for (unsigned attempt = 0; attempt <= RETRIES && !done; ++attempt) {
            retries += attempt > 0 ? 1 : 0;
            std::uint32_t back = 0;
            // Written again for every word and every attempt, ahead of the data store.
            STEP_OR_RETURN(m.st_lines(mem_op, 4, 4));
            STEP_OR_RETURN(m.st(a, data, 4));
            STEP_OR_RETURN(m.ready(csr, UNLIMITED));
            STEP_OR_RETURN(m.ld(a, 4, back));
            // The whole word is compared, including any 0xFF padding in the last one.
            done = back == data;
        }
        if (!done) {
            // The top bit marks the failure and the rest is the offset from the start of the
            // window: 0x1234 bytes in gives 0x80001234.
            m.result(0x80000000u | ((a - window->base) & 0x7FFFFFFFu));
            return OK;
        }
    }
    m.result(retries);
    return OK;
}

// The on-chip flash; role 15.
STEP onchip(MONITOR& m, const std::uint32_t* params, unsigned count, std::uint32_t command)
{
    if (count < 2)
        return TRAP;
    const std::uint32_t status = params[0];
    const std::uint32_t control = params[0] + 4;
    // Switches write protection by changing the control register. Turning it off clears bits 23 to
    // 27 and sets the 23 bits below them; turning it on sets all 28 low bits. The four top bits
    // are kept.
    const auto protect = [&](bool on) -> STEP {
        std::uint32_t c = 0;
        STEP_OR_RETURN(m.ld(control, 4, c));
        return m.st(control, on ? c | 0x0FFFFFFFu : (c | 0x7FFFFFu) & ~(0x1Fu << 23), 4);
    };
    const std::uint32_t code = command & 0xFF;
    if (code == 8) {
        const std::uint32_t offset = params[1];
        for (unsigned attempt = 0; attempt <= RETRIES; ++attempt) {
            std::uint32_t c = 0, s = 0;
            STEP_OR_RETURN(protect(false));
            // Read again after protect(false), so that the store below keeps the cleared
            // protection bits while replacing the low 20 bits with a word address. Offset 0x2000
            // becomes 0x800.
            STEP_OR_RETURN(m.ld(control, 4, c));
            STEP_OR_RETURN(m.st(control, (offset / 4) | (c & 0xFFF00000u), 4));
            STEP_OR_RETURN(m.ready(status, UNLIMITED));
            STEP_OR_RETURN(m.ld(status, 4, s));
            // Protection is restored before the status is judged, so it is back on for success,
            // for a further attempt and for the final failure alike. The status was already saved
            // in s.
            STEP_OR_RETURN(protect(true));
            if (s & 0x10) {
                m.result(attempt);
                return OK;
            }
        }
        m.result(0x04000000u | (offset & 0x3FFFFFFu));
        return OK;
    }
    const unsigned bytes = command >> 16;
    const RUNCORREL_PORT* window = m.target.port_at(params[1]);
    if (code != 12 || bytes > m.buffer_bytes() || window == nullptr)
        return TRAP;
    unsigned retries = 0;
    // Lifted once for the whole command and restored on both the success and the failure path
    // below.
    STEP_OR_RETURN(protect(false));
    for (unsigned i = 0; i < bytes; i += 4) {
        const std::uint32_t a = params[1] + i;
        bool done = false;
        for (unsigned attempt = 0; attempt <= RETRIES && !done; ++attempt) {
            retries += attempt > 0 ? 1 : 0;
            std::uint32_t s = 0;
            STEP_OR_RETURN(m.st(a, m.data(i, 4, bytes), 4));
            STEP_OR_RETURN(m.ready(status, UNLIMITED));
            STEP_OR_RETURN(m.ld(status, 4, s));
            // Success is taken from status bit 3 here, where the erase looks at bit 4; the data is
            // not read back.
            done = (s & 0x08) != 0;
        }
        if (!done) {
            STEP_OR_RETURN(protect(true));
            m.result(0x04000000u | ((a - window->base) & 0x3FFFFFFu));
            return OK;
        }
    }
    STEP_OR_RETURN(protect(true));
    m.result(retries);
    return OK;
}

}  // namespace

// Runs one command of the loaded monitor and returns how it ended, with the simulated time
// reached. An unknown role stays at TRAP and is reported as FAILED.
RUNCORREL_MONITOR_RUN runcorrel_run_monitor(RUNCORREL_TARGET& target, const KIVO2OCI::MONITOR_INFO& info,
                                            const std::uint32_t* params, unsigned count, std::uint32_t command,
                                            RUNCORREL_TIME start)
{
    MONITOR m(target, info, start);
    const std::uint32_t role = target.ocimem[0];
    STEP step = TRAP;
    // The range tests rely on the role numbers of each command set being consecutive.
    if (role >= RUNCORREL_ROLE_CFI2_8_WORD && role <= RUNCORREL_ROLE_CFI2_32_BUFFER)
        step = cfi_set2(m, role, params, count, command);
    else if (role >= RUNCORREL_ROLE_CFI1_8 && role <= RUNCORREL_ROLE_CFI1_PAIRED_X16)
        step = cfi_set1(m, role, params, count, command);
    else if (role == RUNCORREL_ROLE_CHECKSUM)
        step = checksum(m, params, count, command);
    else if (role == RUNCORREL_ROLE_SPI)
        step = spi(m, params, count, command);
    else if (role == RUNCORREL_ROLE_ZPDQ)
        step = zpdq(m, params, count, command);
    else if (role == RUNCORREL_ROLE_ONCHIP)
        step = onchip(m, params, count, command);
    else if (role == RUNCORREL_ROLE_CALIBRATION && (command & 0xFF) == 12)
        return {RUNCORREL_MONITOR_RUN::COUNTING, m.t};
    switch (step) {
    case OK:
    // A flash failure still counts as a finished run; the caller learns of it from the result
    // word.
    case FAIL: return {RUNCORREL_MONITOR_RUN::DONE, m.t};
    case HANG: return {RUNCORREL_MONITOR_RUN::HANG, m.t};
    default: return {RUNCORREL_MONITOR_RUN::FAILED, m.t};
    }
}

#undef STEP_OR_RETURN
