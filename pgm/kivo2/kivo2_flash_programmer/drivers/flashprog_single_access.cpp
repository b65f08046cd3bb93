// The single-access routines of the newer serial controller and of the on-chip flash.
#include "flashprog_single_access.h"

#include "flashprog_onchip.h"
#include "flashprog_zpdq.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"

namespace
{
const MEM_INITIALIZER s_flashprog_single_access_mem_initializer(KIVO2_MODULE_TAG);

constexpr std::uint32_t ZPDQ_RD_STATUS = 0;
constexpr std::uint32_t ZPDQ_MEM_OP = 3;
constexpr std::uint32_t ZPDQ_WRITE_ENABLE = 4;
constexpr std::uint32_t ZPDQ_ERASE_SECTOR = 2;

constexpr std::uint32_t ONCHIP_STATUS = 0;
constexpr std::uint32_t ONCHIP_CONTROL = 1;
constexpr std::uint32_t ONCHIP_BUSY = 0x3;
constexpr std::uint32_t ONCHIP_WRITE_DONE = 0x08;
constexpr std::uint32_t ONCHIP_ERASE_DONE = 0x10;
}  // namespace

bool flashprog_read_word(KIVO2FLASH* session, std::uint32_t address, std::uint32_t& value)
{
    std::uint8_t b[4] = {};
    if (traced_read(session, address, b, 4) != 0)
        return false;
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

bool flashprog_write_word(KIVO2FLASH* session, std::uint32_t address, std::uint32_t value)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return traced_write(session, address, b, 4) == 0;
}

bool flashprog_wait_idle(KIVO2FLASH* session, std::uint32_t address, std::uint32_t busy, std::uint32_t& value)
{
    for (unsigned polls = 0; polls < FLASHPROG_STATUS_POLLS; ++polls) {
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
    const bool ok = flashprog_write_word(session, csr + 4 * ZPDQ_MEM_OP, ZPDQ_WRITE_ENABLE) &&
                    flashprog_write_word(session, csr + 4 * ZPDQ_MEM_OP, ((offset >> 16) << 8) | ZPDQ_ERASE_SECTOR) &&
                    flashprog_wait_idle(session, csr + 4 * ZPDQ_RD_STATUS, 1, status);
    return ok ? 0 : 1;
}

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
    bool ok = onchip_set_write_protect(session, csr, false) == 0 &&
              flashprog_read_word(session, csr + 4 * ONCHIP_CONTROL, control) &&
              flashprog_write_word(session, csr + 4 * ONCHIP_CONTROL, (offset / 4) | (control & 0xFFF00000u)) &&
              onchip_wait(session, csr) == 0 && flashprog_read_word(session, csr + 4 * ONCHIP_STATUS, status);
    ok = onchip_set_write_protect(session, csr, true) == 0 && ok;
    return ok && (status & ONCHIP_ERASE_DONE) ? 0 : 1;
}

int onchip_program_single(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                          const std::uint8_t* data)
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Program sequence:");
    std::uint32_t status = 0;
    bool ok = onchip_set_write_protect(session, csr, false) == 0 && traced_write(session, base + offset, data, 4) == 0 &&
              onchip_wait(session, csr) == 0 && flashprog_read_word(session, csr + 4 * ONCHIP_STATUS, status);
    ok = onchip_set_write_protect(session, csr, true) == 0 && ok;
    return ok && (status & ONCHIP_WRITE_DONE) ? 4 : 0;
}
