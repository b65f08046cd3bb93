// The monitor programs and their patch routines.  Word 0 of each program names its role; the
// debug link runs a command by that role with the parameters the record and its patched words
// give (buffer bounds, size mask, wait loops, register offsets).
#include "kivo2flash.h"

#include "mem.h"
#include "nandrel_internal_error.h"

#include <array>

namespace
{
const MEM_INITIALIZER s_kivo2_monitors_mem_initializer(KIVO2_MODULE_TAG);

// A load or store of a word relative to register 20 (memory-mapped I/O); bit 1 set for loads.
constexpr std::uint32_t IO_WORD_MASK = 0xF800003Du;
constexpr std::uint32_t IO_WORD = 0xA0000035u;
constexpr unsigned OFFSET_SHIFT = 6;
constexpr std::uint32_t OFFSET_FIELD = 0xFFFFu << OFFSET_SHIFT;

template <unsigned WORDS>
constexpr std::array<std::uint32_t, WORDS> program(std::uint32_t role)
{
    std::array<std::uint32_t, WORDS> code{};
    code[0] = role;
    return code;
}

// The SPI program addresses the controller's registers 0 (receive), 1 (transmit), 2 (status),
// 3 (control) and 5 (slave select) at 32-bit spacing; the width patch rescales them.
constexpr std::array<std::uint32_t, 93> spi_program()
{
    std::array<std::uint32_t, 93> code = program<93>(12);
    const std::uint32_t registers[] = {0, 1, 2, 3, 5};
    for (unsigned i = 0; i < 5; ++i) {
        const std::uint32_t r = registers[i];
        const bool load = r == 0 || r == 2;
        code[1 + i] = IO_WORD | (load ? 2u : 0u) | ((4 * r) << OFFSET_SHIFT);
    }
    return code;
}

constexpr auto CFI2_8_WORD = program<98>(1);
constexpr auto CFI2_8_BUFFER = program<116>(2);
constexpr auto CFI2_16_WORD = program<98>(3);
constexpr auto CFI2_16_BUFFER = program<116>(4);
constexpr auto CFI2_32_WORD = program<98>(5);
constexpr auto CFI2_32_BUFFER = program<116>(6);
constexpr auto CFI1_8 = program<84>(7);
constexpr auto CFI1_16 = program<84>(8);
constexpr auto CFI1_32 = program<84>(9);
constexpr auto CFI1_PAIRED_X16 = program<84>(10);
constexpr auto CHECKSUM = program<92>(11);
constexpr auto SPI = spi_program();
constexpr auto ZPDQ = program<64>(13);
constexpr auto CALIBRATION = program<43>(14);
constexpr auto ONCHIP = program<90>(15);

unsigned patch_size_mask(KIVO2OCI* session, std::uint32_t* code, unsigned position)
{
    code[position] = static_cast<KIVO2FLASH*>(session)->m_device_size - 1;
    return position + (1u << 12);
}

unsigned patch_timeout_loops(KIVO2OCI* session, std::uint32_t* code, unsigned position)
{
    code[position] = static_cast<KIVO2FLASH*>(session)->m_timeout_loops;
    return position + (1u << 12);
}

// Rescales the register offsets of the I/O words to the processor's data width: a register
// index times the bus bytes.  The field stays 16 bits wide.
unsigned patch_data_width(KIVO2OCI* session, std::uint32_t* code, unsigned position)
{
    const int shift = session->get_log2_dwidth() - 5;
    if (shift == 0)
        return 0;
    unsigned first = 0;
    unsigned last = 0;
    bool any = false;
    for (unsigned i = position; i < SPI.size(); ++i) {
        if ((code[i] & IO_WORD_MASK) != IO_WORD)
            continue;
        std::uint32_t field = (code[i] & OFFSET_FIELD) >> OFFSET_SHIFT;
        field = shift < 0 ? field >> -shift : field << shift;
        code[i] = (code[i] & ~OFFSET_FIELD) | ((field & 0xFFFFu) << OFFSET_SHIFT);
        if (!any)
            first = i;
        last = i;
        any = true;
    }
    return any ? first + ((last - first + 1) << 12) : 0;
}

template <std::size_t WORDS>
constexpr KIVO2OCI::MONITOR_INFO record(const std::array<std::uint32_t, WORDS>& code, unsigned buffer_first,
                                        unsigned buffer_last, unsigned (*patch)(KIVO2OCI*, std::uint32_t*, unsigned),
                                        unsigned position)
{
    return {code.data(), static_cast<unsigned>(WORDS), buffer_first, buffer_last, patch, position};
}

const KIVO2OCI::MONITOR_INFO MONITORS[KIVO2_MONITOR_COUNT] = {
    record(CFI2_8_WORD, 125, 252, patch_size_mask, 97),
    record(CFI2_8_BUFFER, 125, 252, patch_size_mask, 115),
    record(CFI2_16_WORD, 125, 252, patch_size_mask, 97),
    record(CFI2_16_BUFFER, 125, 252, patch_size_mask, 115),
    record(CFI2_32_WORD, 125, 252, patch_size_mask, 97),
    record(CFI2_32_BUFFER, 125, 252, patch_size_mask, 115),
    record(CFI1_8, 125, 252, patch_timeout_loops, 83),
    record(CFI1_16, 125, 252, patch_timeout_loops, 83),
    record(CFI1_32, 125, 252, patch_timeout_loops, 83),
    record(CFI1_PAIRED_X16, 125, 252, patch_timeout_loops, 83),
    record(CHECKSUM, 100, 253, nullptr, 0),
    record(SPI, 125, 253, patch_data_width, 0),
    record(ZPDQ, 125, 252, nullptr, 0),
    record(CALIBRATION, 125, 252, nullptr, 0),
    record(ONCHIP, 125, 252, nullptr, 0),
};
}  // namespace

const KIVO2OCI::MONITOR_INFO* kivo2_monitor(KIVO2_MONITOR monitor)
{
    KIVO2_ASSERT(monitor >= 0 && monitor < KIVO2_MONITOR_COUNT);
    return &MONITORS[monitor];
}
