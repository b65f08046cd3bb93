// The ZPDQ driver: the newer controller's registers, the device's layout by the identifier's low
// byte, and reads, erases and programs through its memory window and the session.
#include "flashprog_zpdq.h"

#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <cstdio>

namespace
{
const MEM_INITIALIZER s_flashprog_zpdq_mem_initializer(KIVO2_MODULE_TAG);

// Override data gives only a sector count, so this size fixes both the erase unit and, multiplied
// by that count, the extent of the device.
constexpr std::uint32_t FLASHPROG_ZPDQ_SECTOR = 65536;
// More sectors would take the device past the 32-bit offsets.
constexpr std::uint32_t MAX_SECTORS = 65535;

constexpr unsigned RD_STATUS = 0;
constexpr unsigned RD_RDID = 2;

// One register the probe reads, with the bits that must be 0 in its value. A mask of 0xFFFFFF00
// leaves the low byte free, and 0xFFFFFFFC leaves only the two lowest bits free.
struct PROBED_REGISTER
{
    unsigned index;
    const char* name;
    std::uint32_t reserved;
};
constexpr PROBED_REGISTER PROBED[] = {
    {0, "RD_STATUS", 0xFFFFFF00u}, {2, "RD_RDID", 0xFFFFFF00u}, {4, "ISR", 0xFFFFFFFCu}, {5, "IMR", 0xFFFFFFFCu}};
}  // namespace

FLASHPROG_ZPDQ::FLASHPROG_ZPDQ(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base,
                               std::uint32_t csr)
    : FLASHPROG(session, engine), m_base_address(base), m_csr_address(csr)
{
}

// A failed read ends the probe at once, but a reserved bit that is set only clears the result. The
// loop then goes on, so the debug trace shows all four registers when an address is rejected.
bool FLASHPROG_ZPDQ::probe_zpdq_registers()
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Looking for control and status registers at address 0x%08X",
                                             m_csr_address);
    bool ok = true;
    for (const PROBED_REGISTER& probed : PROBED) {
        std::uint32_t value = 0;
        if (!read_csr(m_csr_address, probed.index, value))
            return false;
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("    %s: %08x", probed.name, value);
        if ((value & probed.reserved) != 0) {
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Not here: %s register reserved field is not all zeros",
                                                     probed.name);
            ok = false;
        }
    }
    return ok;
}

bool FLASHPROG_ZPDQ::zpdq_section_name(std::string& name)
{
    std::uint32_t rdid = 0;
    if (!read_csr(m_csr_address, RD_RDID, rdid))
        return false;
    char text[16];
    // Only the low byte takes part: a register value of 0x17 gives "ZPDQ-17". The name must match
    // the override section's spelling, and with its terminator it takes 8 of the 16 bytes.
    std::snprintf(text, sizeof(text), "ZPDQ-%02x", rdid & 0xFF);
    name = text;
    return true;
}

// The section is found first, and the value is then looked up through the same cursor. Each
// failure posts its own message, so the caller adds none. The count is usable only when the result
// is true.
bool FLASHPROG_ZPDQ::find_zpdq_layout(const std::string& name, std::uint32_t& sector_count)
{
    OVERRIDE_CURSOR cursor;
    if (!find_override_section(cursor, name.c_str())) {
        m_engine->post_msg(true, "No ZPDQ layout data - looking for section [%s]", name.c_str());
        m_engine->post_msg(true, "Unable to use ZPDQ device");
        return false;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Using ZPDQ size information from section [%s]", name.c_str());
    const char* value = find_override_value(cursor, "sector_count");
    if (value == nullptr) {
        m_engine->post_msg(true, "No sector_count found in section [%s]", name.c_str());
        return false;
    }
    // The upper limit keeps the byte size within 32 bits: 65535 sectors of 65536 bytes make
    // 0xFFFF0000, while one more would wrap to 0.
    if (!override_decimal(value, sector_count) || sector_count == 0 || sector_count > MAX_SECTORS) {
        m_engine->post_msg(true, "Bad sector_count value in section [%s]", name.c_str());
        return false;
    }
    return true;
}

// Returns 0 on success and 8 on any failure. The order matters: the registers must be recognised
// before the identifier is read, and the identifier names the section that gives the layout. A
// failed status read at the end also returns 8, although the regions and size are set by then.
int FLASHPROG_ZPDQ::identify()
{
    if (!probe_zpdq_registers()) {
        m_engine->post_msg(true, "No CSR found at address 0x%08X", m_csr_address);
        return 8;
    }
    std::string name;
    if (!zpdq_section_name(name)) {
        m_engine->post_msg(true, "Failed to read FLASH_RD_RDID register");
        return 8;
    }
    std::uint32_t count = 0;
    if (!find_zpdq_layout(name, count))
        return 8;
    // The whole device is a single region of equal sectors starting at offset 0. It has to be in
    // place before layout_regions, whose result becomes the device size.
    m_regions = {ERASE_REGION{0, count, FLASHPROG_ZPDQ_SECTOR}};
    m_device_size = layout_regions();
    select_zpdq_monitor(m_session);

    trace_device_size();
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase regions are:");
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  offset  0: %d x %dK", static_cast<int>(count),
                                             static_cast<int>(FLASHPROG_ZPDQ_SECTOR / 1024));

    std::uint32_t status = 0;
    if (!read_csr(m_csr_address, RD_STATUS, status)) {
        m_engine->post_msg(true, "Failed to read FLASH_RD_STATUS register");
        return 8;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("ZPDQ status is %08X", status);
    return 0;
}

// The flash contents are mapped as memory, so a flash offset becomes an address just by adding the
// base.
int FLASHPROG_ZPDQ::read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length)
{
    return read_in_pieces(m_session, m_base_address + offset, buffer, length);
}

// The offset stays relative to the flash here, since the erase goes through the controller's
// registers and not through the memory window.
int FLASHPROG_ZPDQ::erase_block(std::uint32_t offset)
{
    return erase_zpdq_block(m_session, m_csr_address, offset);
}

// Programming needs both addresses: the registers for control and the memory window for the data.
// The block offset is not needed.
int FLASHPROG_ZPDQ::program(std::uint32_t /*block_offset*/, std::uint32_t offset, const std::uint8_t* data,
                            std::uint32_t length)
{
    return program_zpdq(m_session, m_csr_address, m_base_address, offset, data, length);
}
