// The single-access routines of the CFI command sets, of the newer serial controller and of the
// on-chip flash.
#include "flashprog_single_access.h"

#include "flashprog_cfi.h"
#include "flashprog_onchip.h"
#include "flashprog_zpdq.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <cstring>

namespace
{
const MEM_INITIALIZER s_flashprog_single_access_mem_initializer(KIVO2_MODULE_TAG);

// This and ZPDQ_MEM_OP are register numbers counted in words, which the routines multiply by 4:
// number 3 is at csr + 12. The two constants after them are values written to ZPDQ_MEM_OP.
constexpr std::uint32_t ZPDQ_RD_STATUS = 0;
constexpr std::uint32_t ZPDQ_MEM_OP = 3;
constexpr std::uint32_t ZPDQ_WRITE_ENABLE = 4;
constexpr std::uint32_t ZPDQ_ERASE_SECTOR = 2;

constexpr std::uint32_t ONCHIP_STATUS = 0;
constexpr std::uint32_t ONCHIP_CONTROL = 1;
// Waiting goes on while either of these two bits is set.
constexpr std::uint32_t ONCHIP_BUSY = 0x3;
// Tested only after the busy bits have cleared. If it is missing then, programming counts as
// failed although every access went through; ONCHIP_ERASE_DONE does the same for an erase.
constexpr std::uint32_t ONCHIP_WRITE_DONE = 0x08;
constexpr std::uint32_t ONCHIP_ERASE_DONE = 0x10;

// Set-1 status: bit 7 ready; bits 1, 3, 4 and 5 report a locked block, a low voltage, a
// program and an erase error.
constexpr std::uint32_t CFI1_READY = 0x80;
// The four error bits added up: 0x02 + 0x08 + 0x10 + 0x20.
constexpr std::uint32_t CFI1_ERRORS = 0x3A;

// The width is held as a power of two of bits: 3 gives 1 byte, 4 gives 2 and 5 gives 4. Other
// values count as 1 byte.
std::uint32_t bus_bytes(const KIVO2FLASH* session)
{
    return session->m_data_width >= 3 && session->m_data_width <= 5 ? 1u << (session->m_data_width - 3) : 1;
}

// A CFI command, status or count as an access of `bytes` bytes on the flash's data lines: the
// bus is byte-addressed, so the lines' low byte is the access's first byte in memory order,
// whatever the processor's byte order (the probe and the autoselect codes read it there too).
bool write_value(KIVO2FLASH* session, std::uint32_t address, std::uint32_t value, std::uint32_t bytes)
{
    // Low byte first: 0x00900090 goes out as 90 00 90 00, which gives each device of a pair its
    // own command. The array limits bytes to 4.
    std::uint8_t b[4] = {};
    for (std::uint32_t i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return traced_write(session, address, b, bytes) == 0;
}

// The reverse of write_value. On a failed access value keeps what it had; otherwise the bits above
// the bytes read are 0.
bool read_value(KIVO2FLASH* session, std::uint32_t address, std::uint32_t& value, std::uint32_t bytes)
{
    std::uint8_t b[4] = {};
    if (traced_read(session, address, b, bytes) != 0)
        return false;
    value = 0;
    for (std::uint32_t i = 0; i < bytes; ++i)
        value |= std::uint32_t(b[i]) << (8 * i);
    return true;
}

// The data of one access, padded with 0xFF where the image ends inside it.
void access_data(std::uint8_t (&out)[4], const std::uint8_t* data, std::uint32_t length, std::uint32_t bytes)
{
    // Programming flash only clears bits, so 0xFF leaves the cells past the image's end as they
    // are. With length 3 and bytes 4, the fourth byte is 0xFF and data[3] is not read.
    std::memset(out, 0xFF, sizeof(out));
    std::memcpy(out, data, std::min(length, bytes));
}

// Command set 2: the unlock address of the pattern (0xAAAA or 0x5555) on this bus and device.
std::uint32_t cfi2_unlock(const KIVO2FLASH* session, std::uint32_t base, std::uint32_t pattern)
{
    // The width mask clears the address bits below one bus access, and the device size, which has
    // to be a power of two, keeps the address inside the device. On a 16-bit bus 0x5555 becomes
    // 0x5554; on a device of 0x8000 bytes 0xAAAA becomes 0x2AAA.
    const std::uint32_t width_mask = 0xFFFFu << (session->m_data_width >= 3 ? session->m_data_width - 3 : 0);
    return base + (pattern & (session->m_device_size - 1) & width_mask);
}

bool cfi2_command(KIVO2FLASH* session, std::uint32_t address, std::uint8_t command)
{
    return traced_write(session, address, &command, 1) == 0;
}

// Opens every command sequence of this set. The && chain fixes the order and stops at the first
// failed write, so no later cycle follows a broken one.
bool cfi2_unlock_cycles(KIVO2FLASH* session, std::uint32_t base)
{
    return cfi2_command(session, base, 0xF0) && cfi2_command(session, cfi2_unlock(session, base, 0xAAAA), 0xAA) &&
           cfi2_command(session, cfi2_unlock(session, base, 0x5555), 0x55);
}

// Data polling: reads until bit 7 shows the expected data or bit 5 an error; true when the
// last byte read is the expected one.
bool cfi2_poll(KIVO2FLASH* session, std::uint32_t address, std::uint8_t expected)
{
    // The number of polls is bounded, so a device that never finishes ends in false and not in a
    // hang. With 0x41 expected, a read of 0xC1 differs in bit 7 and has bit 5 clear, so polling
    // goes on.
    for (unsigned polls = 0; polls < kivo2_status_polls() && !kivo2_user_stop(); ++polls) {
        std::uint8_t value = 0;
        if (traced_read(session, address, &value, 1) != 0)
            return false;
        if (((value ^ expected) & 0x80) == 0 || (value & 0x20) != 0)
            return value == expected;
    }
    return false;
}

// Command set 1: the bytes of a command access, and a command byte in both devices of a pair.
std::uint32_t cfi1_access(const KIVO2FLASH* session)
{
    return kivo2_paired_x16() ? 4 : bus_bytes(session);
}

// A pair gets the command in both halves: 0x20 becomes 0x00200020.
std::uint32_t cfi1_value(std::uint32_t command)
{
    return kivo2_paired_x16() ? command | command << 16 : command;
}

// Waits until the block reports ready: false on an error bit (the status is then cleared), a
// failed access, a user stop or a flash that never gets ready.  Leaves the block reading array.
bool cfi1_wait_ready(KIVO2FLASH* session, std::uint32_t address)
{
    const bool paired = kivo2_paired_x16();
    const std::uint32_t bytes = paired ? 4 : 1;
    // For a pair this is 0x00800080, and the loop ends only when both bits are set, so the slower
    // device decides.
    const std::uint32_t ready = cfi1_value(CFI1_READY);
    std::uint32_t status = 0;
    unsigned polls = 0;
    do {
        if (++polls > kivo2_status_polls() || kivo2_user_stop() || !read_value(session, address, status, bytes))
            return false;
    } while ((status & ready) != ready);
    // Either device of a pair reporting an error fails the operation.
    const bool failed = ((paired ? status | status >> 16 : status) & CFI1_ERRORS) != 0;
    // A pair's status of 0x00A00080 has its upper half folded onto the lower, giving 0xA0 there,
    // and bit 5 of that is an error bit.
    if (failed)
        write_value(session, address, cfi1_value(0x50), bytes);
    // The write stands before the test of failed, so the block goes back to reading array after an
    // error too.
    return write_value(session, address, cfi1_value(0xFF), bytes) && !failed;
}

// Clears the block's lock bit when it (or, for a pair, either device's) is set.  The bit is in
// identifier word 2 of the block: 4 bytes in on buses of 8 and 16 bits, 8 on 32.
bool cfi1_unlock_block(KIVO2FLASH* session, std::uint32_t address)
{
    const std::uint32_t e = cfi1_access(session);
    std::uint32_t lock = 0;
    if (!write_value(session, address, cfi1_value(0x90), e) ||
        !read_value(session, address + 2 * std::max<std::uint32_t>(e, 2), lock, e))
        return false;
    // An unlocked block is not put back to reading array here; in cfi1_program_single the 0xFF
    // sent before the program command does that.
    if ((lock & cfi1_value(1)) == 0)
        return true;
    const std::uint32_t bytes = kivo2_paired_x16() ? 4 : 1;
    return write_value(session, address, cfi1_value(0x60), bytes) &&
           write_value(session, address, cfi1_value(0xD0), bytes) && cfi1_wait_ready(session, address);
}
}  // namespace

// Returns 0 on success and 1 on failure, as the other erase routines do, while the program
// routines return a byte count, with 0 for failure. Polling waits for 0xFF, the value of an erased
// byte.
int cfi2_erase_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase sequence:");
    const std::uint32_t u1 = cfi2_unlock(session, base, 0xAAAA);
    const std::uint32_t u2 = cfi2_unlock(session, base, 0x5555);
    const bool ok = cfi2_unlock_cycles(session, base) && cfi2_command(session, u1, 0x80) &&
                    cfi2_command(session, u1, 0xAA) && cfi2_command(session, u2, 0x55) &&
                    cfi2_command(session, base + offset, 0x30) && cfi2_poll(session, base + offset, 0xFF);
    return ok ? 0 : 1;
}

// Programs a single bus access and returns its size, which can exceed length: one last byte on a
// 16-bit bus is padded and returns 2.
int cfi2_word_program_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t /*block_offset*/,
                             std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Program sequence:");
    const std::uint32_t bytes = bus_bytes(session);
    std::uint8_t word[4];
    access_data(word, data, length, bytes);
    const bool ok = cfi2_unlock_cycles(session, base) &&
                    cfi2_command(session, cfi2_unlock(session, base, 0xAAAA), 0xA0) &&
                    traced_write(session, base + offset, word, bytes) == 0 &&
                    cfi2_poll(session, base + offset, word[0]);
    return ok ? static_cast<int>(bytes) : 0;
}

int cfi2_buffer_program_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset,
                               std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Program sequence:");
    const std::uint32_t bytes = bus_bytes(session);
    // m_write_buffer is an exponent. Shifting a 32-bit value by 32 or more is undefined, so for
    // such values the buffer counts as one bus access.
    const std::uint32_t buffer = session->m_write_buffer < 32 ? 1u << session->m_write_buffer : bytes;
    // One load must stay inside one buffer, so less than length may be taken: at offset 0x1F8 with
    // a 32-byte buffer, 32 - 24 = 8 bytes go out. On a 16-bit bus these are 4 words, and the count
    // written is 3. The returned n tells the caller where to go on.
    const std::uint32_t n = std::min(length, buffer - offset % buffer);
    const std::uint32_t words = std::max<std::uint32_t>(1, (n + bytes - 1) / bytes);
    bool ok = cfi2_unlock_cycles(session, base) && cfi2_command(session, base + offset, 0x25) &&
              write_value(session, base + offset, words - 1, bytes);
    for (std::uint32_t i = 0; i < words && ok; ++i) {
        std::uint8_t word[4];
        // Passes what is left of n: with n = 7 and 2-byte accesses, the fourth access gets 1 byte
        // and one 0xFF.
        access_data(word, data + i * bytes, n - std::min(n, i * bytes), bytes);
        ok = traced_write(session, base + offset + i * bytes, word, bytes) == 0;
    }
    ok = ok && cfi2_command(session, base + block_offset, 0x29) && cfi2_poll(session, base + offset, data[0]);
    return ok ? static_cast<int>(n) : 0;
}

// Clears the block's lock first if it is set, and does not set it again afterwards.
int cfi1_erase_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase sequence:");
    const std::uint32_t address = base + offset;
    const std::uint32_t e = cfi1_access(session);
    const bool ok = cfi1_unlock_block(session, address) && write_value(session, address, cfi1_value(0x20), e) &&
                    write_value(session, address, cfi1_value(0xD0), e) && cfi1_wait_ready(session, address);
    return ok ? 0 : 1;
}

// The lock belongs to the block and is tested at block_offset, while the data goes to offset. The
// result is the full access size even if length was shorter and the rest was padded.
int cfi1_program_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset, std::uint32_t offset,
                        const std::uint8_t* data, std::uint32_t length)
{
    const std::uint32_t address = base + offset;
    const std::uint32_t e = cfi1_access(session);
    std::uint8_t word[4];
    access_data(word, data, length, e);
    const bool ok = cfi1_unlock_block(session, base + block_offset) &&
                    write_value(session, address, cfi1_value(0xFF), e) &&
                    write_value(session, address, cfi1_value(0x40), e) && traced_write(session, address, word, e) == 0 &&
                    cfi1_wait_ready(session, address);
    return ok ? static_cast<int>(e) : 0;
}

bool flashprog_read_word(KIVO2FLASH* session, std::uint32_t address, std::uint32_t& value)
{
    std::uint8_t b[4] = {};
    if (traced_read(session, address, b, 4) != 0)
        return false;
    // Put together by shifts, low byte first, so the value does not depend on the byte order of
    // the host.
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

bool flashprog_write_word(KIVO2FLASH* session, std::uint32_t address, std::uint32_t value)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return traced_write(session, address, b, 4) == 0;
}

// Returns true as soon as all the bits in busy read 0. False stands alike for a failed read, a
// user stop and running out of polls; after a completed read, value holds the last status.
bool flashprog_wait_idle(KIVO2FLASH* session, std::uint32_t address, std::uint32_t busy, std::uint32_t& value)
{
    for (unsigned polls = 0; polls < kivo2_status_polls(); ++polls) {
        if (!flashprog_read_word(session, address, value) || kivo2_user_stop())
            return false;
        if ((value & busy) == 0)
            return true;
    }
    return false;
}

int zpdq_erase_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase sequence:");
    std::uint32_t status = 0;
    // Write enable has to go out before the erase. The number of the 64 KB sector stands from bit
    // 8 up: offset 0x120000 gives 0x1200 | 2 = 0x1202.
    const bool ok = flashprog_write_word(session, csr + 4 * ZPDQ_MEM_OP, ZPDQ_WRITE_ENABLE) &&
                    flashprog_write_word(session, csr + 4 * ZPDQ_MEM_OP, ((offset >> 16) << 8) | ZPDQ_ERASE_SECTOR) &&
                    flashprog_wait_idle(session, csr + 4 * ZPDQ_RD_STATUS, 1, status);
    return ok ? 0 : 1;
}

// There is no length, so data must hold 4 bytes. The enable goes to the registers at csr, the word
// itself to the memory at base.
int zpdq_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                        const std::uint8_t* data)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Program sequence:");
    std::uint32_t status = 0;
    const bool ok = flashprog_write_word(session, csr + 4 * ZPDQ_MEM_OP, ZPDQ_WRITE_ENABLE) &&
                    traced_write(session, base + offset, data, 4) == 0 &&
                    flashprog_wait_idle(session, csr + 4 * ZPDQ_RD_STATUS, 1, status);
    return ok ? 4 : 0;
}

int onchip_set_write_protect(KIVO2FLASH* session, std::uint32_t csr, bool protect)
{
    std::uint32_t control = 0;
    if (!flashprog_read_word(session, csr + 4 * ONCHIP_CONTROL, control))
        return -1;
    // Protecting sets bits 0 to 27; unprotecting sets bits 0 to 22 and clears 23 to 27. The top
    // four bits stay as read: from 0xF0000000 the results are 0xFFFFFFFF and 0xF07FFFFF.
    control = protect ? control | 0x0FFFFFFFu : (control | 0x7FFFFFu) & ~(0x1Fu << 23);
    return flashprog_write_word(session, csr + 4 * ONCHIP_CONTROL, control) ? 0 : -1;
}

int onchip_wait(KIVO2FLASH* session, std::uint32_t csr)
{
    std::uint32_t status = 0;
    return flashprog_wait_idle(session, csr + 4 * ONCHIP_STATUS, ONCHIP_BUSY, status) ? 0 : -1;
}

int onchip_erase_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase sequence:");
    std::uint32_t control = 0;
    std::uint32_t status = 0;
    // Control is read again after the protection is lifted, so that the cleared bits survive when
    // the low 20 bits are replaced by the word address. Offset 0x2000 with control 0xF07FFFFF
    // writes 0xF0700800.
    bool ok = onchip_set_write_protect(session, csr, false) == 0 &&
              flashprog_read_word(session, csr + 4 * ONCHIP_CONTROL, control) &&
              flashprog_write_word(session, csr + 4 * ONCHIP_CONTROL, (offset / 4) | (control & 0xFFF00000u)) &&
              onchip_wait(session, csr) == 0 && flashprog_read_word(session, csr + 4 * ONCHIP_STATUS, status);
    // The call stands before ok, so the protection is set again even after a failed step; the
    // other way round, && would skip it.
    ok = onchip_set_write_protect(session, csr, true) == 0 && ok;
    return ok && (status & ONCHIP_ERASE_DONE) ? 0 : 1;
}

int onchip_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                          const std::uint8_t* data)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Program sequence:");
    std::uint32_t status = 0;
    // Unlike the erase, no address goes into the control register here: the data write itself
    // carries it, and the wait follows directly.
    bool ok = onchip_set_write_protect(session, csr, false) == 0 && traced_write(session, base + offset, data, 4) == 0 &&
              onchip_wait(session, csr) == 0 && flashprog_read_word(session, csr + 4 * ONCHIP_STATUS, status);
    ok = onchip_set_write_protect(session, csr, true) == 0 && ok;
    return ok && (status & ONCHIP_WRITE_DONE) ? 4 : 0;
}
