// The ZPDS driver: the older SPI controller found by probing, the device by its identifier or
// signature, and reads, erases and page programs as raw SPI commands.
#include "flashprog_zpds.h"

#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
const MEM_INITIALIZER s_flashprog_zpds_mem_initializer(KIVO2_MODULE_TAG);

constexpr unsigned RX_DATA = 0;
constexpr unsigned TX_DATA = 1;
constexpr unsigned CONTROL = 3;
constexpr unsigned SLAVE_SELECT = 5;
// Covers indexes 0 to 5. The probe reads them all, including those the driver has no name for,
// because each one takes part in the reserved-bits test.
constexpr unsigned REGISTER_COUNT = 6;
constexpr std::uint32_t PAGE = 256;
constexpr std::uint32_t READ_PIECE = 512;

constexpr std::uint8_t READ_SIGNATURE = 0xAB;
constexpr std::uint8_t READ_IDENTIFIER = 0x9F;
constexpr std::uint8_t READ_STATUS = 0x05;
constexpr std::uint8_t WRITE_ENABLE = 0x06;
constexpr std::uint8_t ENTER_4BYTE = 0xB7;
constexpr std::uint8_t EXIT_4BYTE = 0xE9;
constexpr std::uint8_t SECTOR_ERASE = 0xD8;
constexpr std::uint8_t PAGE_PROGRAM = 0x02;
constexpr std::uint8_t READ = 0x03;

// Shared by all driver objects, so the bus width is traced once, however many addresses are
// probed.
bool s_width_traced = false;
}  // namespace

FLASHPROG_ZPDS::FLASHPROG_ZPDS(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base)
    : FLASHPROG(session, engine), m_base_address(base)
{
}

// Reads six registers, rejects values that cannot be the controller's, then tests which
// slave-select bits hold a written 1. Up to the first write a rejection just returns; after it,
// each rejection goes through fail to put the old values back. On success control is left at 0 and
// slave select at 1.
int FLASHPROG_ZPDS::probe_spi_registers(std::uint32_t address)
{
    if (!s_width_traced) {
        s_width_traced = true;
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Processor data bus width is %d bits",
                                                 1 << m_session->get_log2_dwidth());
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Looking for ZPDS registers at address 0x%08lX (with %dbit alignment)",
                                             static_cast<unsigned long>(address), 32);
    std::vector<std::uint32_t> initial;
    if (read_csrs(address, initial, REGISTER_COUNT) != static_cast<int>(REGISTER_COUNT))
        return -1;
    const auto v = [&](unsigned i) { return static_cast<unsigned long>(initial[i]); };
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Initial values: %08lX %08lX %08lX %08lX %08lX %08lX", v(0), v(1), v(2),
                                             v(3), v(4), v(5));
    // The transmit register must read 0 and no register may have a bit above bit 15 set, so a
    // value of 0x10000 is enough to reject the address. This test comes before any write, which
    // keeps the probe from altering whatever else lives there.
    if (initial[TX_DATA] != 0 ||
        std::any_of(initial.begin(), initial.end(), [](std::uint32_t value) { return value >= 0x10000; })) {
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Not here: reserved fields are non-zero");
        return -1;
    }

    // Puts back the two registers the probe writes. The results of these writes are ignored, as
    // the address is being rejected anyway.
    const auto fail = [&]() {
        write_csr(address, SLAVE_SELECT, initial[SLAVE_SELECT]);
        write_csr(address, CONTROL, initial[CONTROL]);
        return -1;
    };
    // Control is written only when it is not already 0. A nonzero result means the 0 did not take,
    // which rules the address out.
    if (initial[CONTROL] != 0 && write_csr(address, CONTROL, 0) != 0) {
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Not here: can't write 0 to SPI_CONTROL");
        return fail();
    }
    int valid = 0;
    int first_invalid = -1;
    for (int bit = 0; bit < 32; ++bit) {
        // A single 1 is walked through all 32 bits. A negative result is a failed access, 0 counts
        // the bit as working, and any other result marks it as absent.
        const int kept = write_csr(address, SLAVE_SELECT, 1u << bit);
        if (kept < 0) {
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Not here: can't write 0x%lX to SPI_SLAVE_SEL", 1ul << bit);
            return fail();
        }
        if (kept != 0) {
            if (first_invalid < 0)
                first_invalid = bit;
            continue;
        }
        // Working bits must run without a gap from bit 0. If bits 0 to 3 hold and bit 4 does not,
        // a later bit 5 that holds rejects the address.
        if (first_invalid >= 0) {
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Not here: bit %d of SPI_SLAVE_SEL works but bit %d doesn't", bit,
                                                     first_invalid);
            return fail();
        }
        ++valid;
    }
    if (valid < 1 || valid > 16) {
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Not here: SPI_SLAVE_SEL has %d valid bits (should be between 1 and 16)",
                                                 valid);
        return fail();
    }
    // The walk ended with a write of bit 31, so slave select is set again to leave the first
    // device selected for the commands that follow.
    write_csr(address, SLAVE_SELECT, 1);
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Valid registers found");
    return 0;
}

// The address goes out high byte first. Code 0x03 with offset 0x012345 gives 03 01 23 45, or 03 00
// 01 23 45 in 4-byte mode. The buffer must have room for 5 bytes. With 3 address bytes, offset
// bits above bit 23 are dropped.
unsigned FLASHPROG_ZPDS::command(std::uint8_t* out, std::uint8_t code, std::uint32_t offset) const
{
    unsigned n = 0;
    out[n++] = code;
    if (m_four_byte)
        out[n++] = static_cast<std::uint8_t>(offset >> 24);
    out[n++] = static_cast<std::uint8_t>(offset >> 16);
    out[n++] = static_cast<std::uint8_t>(offset >> 8);
    out[n++] = static_cast<std::uint8_t>(offset);
    return n;
}

// The mode command is sent only after a write enable has gone through, and each step posts its own
// failure message. The callers turn a nonzero result into their own error value.
int FLASHPROG_ZPDS::set_4byte_mode(bool enter)
{
    const std::uint8_t write_enable = WRITE_ENABLE;
    if (spi_transfer(m_session, m_registers, &write_enable, 1, nullptr, 0, true, true) != 0) {
        m_engine->post_msg(true, "ZPDS write-enable command to enter 4-byte mode failed.");
        return 8;
    }
    const std::uint8_t code = enter ? ENTER_4BYTE : EXIT_4BYTE;
    if (spi_transfer(m_session, m_registers, &code, 1, nullptr, 0, true, true) != 0) {
        m_engine->post_msg(true, enter ? "ZPDS enable 4-byte mode failed." : "ZPDS disable 4-byte mode failed.");
        return 8;
    }
    return 0;
}

int FLASHPROG_ZPDS::enter_4byte_mode()
{
    return set_4byte_mode(true);
}

int FLASHPROG_ZPDS::exit_4byte_mode()
{
    return set_4byte_mode(false);
}

// Finds the registers, reads signature and identifier, picks the override section by name and
// builds the layout. Each of these steps returns 8 on failure. It must succeed before the other
// operations, which depend on the register address and address width it stores.
int FLASHPROG_ZPDS::identify()
{
    // Candidate offsets from the base, tried in order; the first that passes the probe wins. The
    // all-ones value set below marks that none has been found, and clears the result of an earlier
    // call.
    static const std::uint32_t OFFSETS[] = {0, 256, 512, 768, 1024};
    m_registers = 0xFFFFFFFF;
    for (std::uint32_t offset : OFFSETS)
        if (probe_spi_registers(m_base_address + offset) == 0) {
            m_registers = m_base_address + offset;
            break;
        }
    if (m_registers == 0xFFFFFFFF) {
        m_engine->post_msg(true, "No ZPDS registers found: tried looking at addresses    ");
        // Separators that join the five addresses into one sentence across several messages:
        // commas after the first three, "and" after the fourth, nothing after the last.
        static const char* const AFTER[] = {",", ",", ",", " and", ""};
        for (unsigned i = 0; i < 5; ++i)
            m_engine->post_msg(true, " 0x%08X%s", m_base_address + OFFSETS[i], AFTER[i]);
        return 8;
    }

    // The signature command carries three filler bytes before the answer. It is read on every
    // device, since it names the section when the identifier turns out to be missing.
    const std::uint8_t signature_command[4] = {READ_SIGNATURE, 0, 0, 0};
    std::uint8_t signature = 0;
    if (spi_transfer(m_session, m_registers, signature_command, 4, &signature, 1, false, false) != 0) {
        m_engine->post_msg(true, "ZPDS signature read failed");
        return 8;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("ZPDS signature is 0x%02X", signature);

    const std::uint8_t identifier_command = READ_IDENTIFIER;
    std::uint8_t id[3] = {};
    if (spi_transfer(m_session, m_registers, &identifier_command, 1, id, 3, false, false) != 0) {
        m_engine->post_msg(true, "ZPDS identifier read failed");
        return 8;
    }
    // The first byte received is the highest, so 20 20 18 becomes 0x202018 and the section
    // "ZPDS-202018". The third byte also picks the address width below: 0x18 is 24 and keeps
    // 3-byte addresses, while 0x19 is 25 and takes 4-byte ones.
    const std::uint32_t identifier = std::uint32_t(id[0]) << 16 | std::uint32_t(id[1]) << 8 | id[2];
    char name[32];
    if (identifier == 0xFFFFFF) {
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("ZPDS device doesn't support RDID command");
        std::snprintf(name, sizeof(name), "ZPDS-%02X", signature);
    } else {
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("ZPDS identifier is 0x%06X", identifier);
        std::snprintf(name, sizeof(name), "ZPDS-%06X", identifier);
    }
    // A device without an identifier has no capacity byte: the all-ones answer is no size.
    m_four_byte = identifier != 0xFFFFFF && id[2] > 24;

    OVERRIDE_CURSOR cursor;
    if (!find_override_section(cursor, name)) {
        // With both answers all ones the data line may simply be stuck, so this hint goes out
        // before the general message about the missing section.
        if (identifier == 0xFFFFFF && signature == 0xFF)
            m_engine->post_msg(true, "ZPDS identifier and signature are all ones - please check for data stuck high");
        m_engine->post_msg(true, "No ZPDS layout data - looking for section [%s]", name);
        m_engine->post_msg(true, "Unable to use ZPDS device");
        return 8;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Using ZPDS size information from section [%s]", name);
    std::uint32_t sector_size = 0;
    std::uint32_t sector_count = 0;
    // The region driver and the monitors work in whole 32-bit words: a sector must hold whole words.
    if (!override_decimal(find_override_value(cursor, "sector_size"), sector_size) || sector_size == 0 ||
        sector_size % 4 != 0) {
        m_engine->post_msg(true, "ZPDS bad sector_size in section [%s]", name);
        return 8;
    }
    // The product is formed in 64 bits so that it cannot wrap: 65536 sectors of 65536 bytes make
    // 0x100000000 and are refused, where a 32-bit product would be 0.
    if (!override_decimal(find_override_value(cursor, "sector_count"), sector_count) || sector_count == 0 ||
        std::uint64_t(sector_size) * sector_count > 0xFFFFFFFFu) {
        m_engine->post_msg(true, "ZPDS bad sector_count value in section [%s]", name);
        return 8;
    }

    m_regions = {ERASE_REGION{0, sector_count, sector_size}};
    m_device_size = layout_regions();
    trace_device_size();
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase regions are:");
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  offset  0: %ld x %ldK", static_cast<long>(sector_count),
                                             static_cast<long>(sector_size / 1024));

    // The layout is complete by now, and a failure here returns 4 instead of the 8 used by the
    // earlier steps.
    const std::uint8_t status_command = READ_STATUS;
    std::uint8_t status = 0;
    if (spi_transfer(m_session, m_registers, &status_command, 1, &status, 1, false, false) != 0) {
        m_engine->post_msg(true, "ZPDS read status failed");
        return 4;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("ZPDS status is 0x%02X", status);
    return 0;
}

// Each piece is a complete read command with its own address, so no state carries over between
// pieces. After a failure the result is -1, although earlier pieces are already in the buffer.
int FLASHPROG_ZPDS::read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length)
{
    if (m_four_byte && enter_4byte_mode() != 0)
        return -1;
    int result = static_cast<int>(length);
    for (std::uint32_t done = 0; done < length; done += READ_PIECE) {
        // The last piece takes what is left: 1200 bytes are read as 512, 512 and 176.
        const std::uint32_t n = std::min(READ_PIECE, length - done);
        std::uint8_t send[5];
        const unsigned sent = command(send, READ, offset + done);
        if (spi_transfer(m_session, m_registers, send, sent, buffer + done, n, false, false) != 0) {
            result = -1;
            break;
        }
    }
    // Runs after a failed transfer too, so that the flash is not left in 4-byte mode. Its result
    // is ignored and the outcome of the read stands.
    if (m_four_byte)
        exit_4byte_mode();
    return result;
}

int FLASHPROG_ZPDS::erase_block(std::uint32_t offset)
{
    // A flash left in 3-byte mode would take the 4-byte address as another sector's.
    if (m_four_byte && enter_4byte_mode() != 0)
        return -1;
    std::uint8_t send[5];
    const unsigned sent = command(send, SECTOR_ERASE, offset);
    // The erase command has no data phase: the sector is chosen by the address alone. The result
    // is kept until 4-byte mode has been left.
    const int result = spi_transfer(m_session, m_registers, send, sent, nullptr, 0, true, true) == 0 ? 0 : -1;
    if (m_four_byte)
        exit_4byte_mode();
    return result;
}

// Splits the data at page boundaries and sends one page-program command per piece. The result
// counts the bytes sent so far and becomes -1 as soon as one page fails, even if earlier pages
// went through. A length of 0 sends no page and returns 0.
int FLASHPROG_ZPDS::program(std::uint32_t /*block_offset*/, std::uint32_t offset, const std::uint8_t* data,
                            std::uint32_t length)
{
    if (m_four_byte && enter_4byte_mode() != 0)
        return 0;
    int result = 0;
    // Room for the longest header, a command byte and four address bytes, followed by a full page.
    std::uint8_t send[5 + PAGE];
    // The monitor waits for the flash before each write enable, and the closing status command
    // for the last page, so a call of several pages waits for none of them.  Where the host
    // enables writes itself (single accesses) it waits for every page: a busy flash would
    // ignore the next write enable, and the page after it would be lost.
    const bool wait_each = length <= PAGE || m_session->m_single_access;
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t at = offset + done;
        // A page-program command must not cross a 256-byte boundary, as serial flashes wrap to the
        // start of the page. For offset 0x1F0 and 600 bytes the pieces are 16, 256, 256 and 72.
        const std::uint32_t n = std::min(length - done, PAGE - at % PAGE);
        const unsigned header = command(send, PAGE_PROGRAM, at);
        std::copy(data + done, data + done + n, send + header);
        if (spi_transfer(m_session, m_registers, send, header + n, nullptr, 0, true, wait_each) != 0) {
            result = -1;
            break;
        }
        // The position moves on only after a successful transfer, so the count never includes a
        // page that failed.
        done += n;
        result = static_cast<int>(done);
    }
    if (m_four_byte)
        exit_4byte_mode();
    // A call of at most one page has already waited for its transfer, and a failed call has
    // nothing more to wait for, so neither sends the closing status command.
    if (result == -1 || length <= PAGE)
        return result;
    const std::uint8_t status_command = READ_STATUS;
    if (spi_transfer(m_session, m_registers, &status_command, 1, nullptr, 0, false, false) != 0)
        return 4;
    return result;
}
