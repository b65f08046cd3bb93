// The driver base: its default slots, the region layout, the controllers' register access and
// the choice of driver.
#include "flashprog.h"

#include "flashprog_cfi.h"
#include "flashprog_onchip.h"
#include "flashprog_zpdq.h"
#include "flashprog_zpds.h"

#include "kivo2_programmer_engine.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Holds what flash drivers have in common, whatever the device: comparing contents, placing erase
// regions, reaching controller registers and choosing the driver object. Register calls funnel
// down to read_csr_words, which does one memory read through the session and assembles
// little-endian words; write_csr uses the same path to read back what it wrote. flashprog_create
// hands over to a registered provider if there is one and otherwise builds a driver from the
// settings' kind. That provider pointer is the state shared here between calls, so registration
// has to come before creation.
const MEM_INITIALIZER s_flashprog_mem_initializer(KIVO2_MODULE_TAG);

// Size of the stack buffer in verify and also the largest single read it asks a driver for.
constexpr std::uint32_t PIECE = 4096;

// Not owned and read without a lock: a registered provider must stay alive until it is withdrawn
// or replaced.
const FLASHPROG_PROVIDER* s_provider = nullptr;
}  // namespace

FLASHPROG::FLASHPROG(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine) : m_session(session), m_engine(engine) {}

FLASHPROG::~FLASHPROG() = default;

int FLASHPROG::verify(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    std::uint8_t buffer[PIECE];
    for (std::uint32_t done = 0; done < length; done += PIECE) {
        // The last piece may be shorter: 10000 bytes are read as 4096, 4096 and 1808. A short read
        // counts as a mismatch, so -1 does not tell a failed link from wrong contents.
        const std::uint32_t n = std::min(PIECE, length - done);
        if (read(offset + done, buffer, n) != static_cast<int>(n) || std::memcmp(buffer, data + done, n) != 0)
            return -1;
    }
    return 0;
}

// An answer of 0 promises filled flags and this default fills none, so a driver that offers
// checksums needs its own version, as the CFI driver has.
int FLASHPROG::checksum_blocks(std::vector<FLASH_BLOCK>& /*blocks*/)
{
    return 0;
}

std::uint32_t FLASHPROG::layout_regions()
{
    // Summed in 64 bits so that the assertion below can see a total beyond 32 bits instead of a
    // wrapped one. Regions of 8 x 8K and 127 x 64K get offsets 0 and 0x10000, and the total is
    // 0x800000.
    std::uint64_t offset = 0;
    for (ERASE_REGION& region : m_regions) {
        region.offset = static_cast<std::uint32_t>(offset);
        offset += std::uint64_t(region.count) * region.size;
    }
    KIVO2_ASSERT(offset <= 0xFFFFFFFFu);
    return static_cast<std::uint32_t>(offset);
}

void FLASHPROG::trace_device_size() const
{
    // 128 KByte make one Mbit, hence the division by 128 in both lines: 512 KByte is 4 Mbit.
    const std::uint32_t kb = m_device_size / 1024;
    if (m_device_size < 1024 * 1024)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device size is %dKByte (%dMbit)", static_cast<int>(kb),
                                                 static_cast<int>(kb / 128));
    else
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device size is %dMByte (%dMbit)", static_cast<int>(kb / 1024),
                                                 static_cast<int>(kb / 128));
}

bool FLASHPROG::read_csr_words(std::uint32_t address, std::uint32_t* words, unsigned count)
{
    // The few registers of a controller on the stack; more in a buffer of their own.
    std::uint8_t small[64];
    std::vector<std::uint8_t> large;
    std::uint8_t* bytes = small;
    if (std::size_t(count) * 4 > sizeof(small)) {
        large.resize(std::size_t(count) * 4);
        bytes = large.data();
    }
    std::uint32_t done = 0;
    // A transfer that reports success but delivers fewer bytes is a failure too; `words` is not
    // written in either case.
    if (m_session->read_memory(address, bytes, count * 4, done, 0) != 0 || done != count * 4) {
        m_engine->post_msg(true, "  Read from registers failed");
        return false;
    }
    for (unsigned i = 0; i < count; ++i)
        words[i] = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                   std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
    return true;
}

int FLASHPROG::read_csrs(std::uint32_t address, std::vector<std::uint32_t>& list, unsigned count)
{
    const std::size_t first = list.size();
    // The list grows first so that the words land directly in its tail; on failure it shrinks
    // back, and the caller's earlier entries remain as they were.
    list.resize(first + count);
    if (!read_csr_words(address, list.data() + first, count)) {
        list.resize(first);
        return -1;
    }
    return static_cast<int>(count);
}

bool FLASHPROG::read_csr(std::uint32_t base, unsigned index, std::uint32_t& value)
{
    return read_csr_words(base + 4 * index, &value, 1);
}

int FLASHPROG::write_csr(std::uint32_t base, unsigned index, std::uint32_t value)
{
    const std::uint32_t address = base + 4 * index;
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    if (m_session->write_memory(address, bytes, 4, 0) != 0) {
        m_engine->post_msg(true, "  Write to registers failed");
        return -1;
    }
    std::uint32_t back = 0;
    if (!read_csr(base, index, back))
        return -1;
    // A differing value posts nothing, since the transfer itself worked; the caller decides
    // whether 1 is an error for this register.
    return back == value ? 0 : 1;
}

std::uint32_t checksum_words(const std::uint8_t* data, std::uint32_t length, bool big_endian)
{
    std::uint32_t sum = 0;
    const std::uint32_t whole = length & ~3u;
    // Two sums over alternate words let the compiler keep more additions in flight.
    std::uint32_t odd = 0;
    // Swaps when the wanted order differs from the host's: a little-endian host swaps for
    // big-endian data, a big-endian host for little-endian data.
    const bool swap = big_endian == (std::endian::native == std::endian::little);
    std::uint32_t i = 0;
    for (; i + 8 <= whole; i += 8) {
        std::uint32_t words[2];
        std::memcpy(words, data + i, 8);
        sum += swap ? __builtin_bswap32(words[0]) : words[0];
        odd += swap ? __builtin_bswap32(words[1]) : words[1];
    }
    for (; i < whole; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, data + i, 4);
        sum += swap ? __builtin_bswap32(word) : word;
    }
    sum += odd;
    if (whole != length) {
        // Bytes 01 02 left over count as 0xFFFF0201 in little-endian order and as 0x0102FFFF in
        // big-endian order. The value is put together from bytes, so the host's order does not
        // matter here.
        std::uint8_t tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(tail, data + whole, length - whole);
        sum += big_endian ? std::uint32_t(tail[0]) << 24 | std::uint32_t(tail[1]) << 16 | std::uint32_t(tail[2]) << 8 |
                                std::uint32_t(tail[3])
                          : std::uint32_t(tail[0]) | std::uint32_t(tail[1]) << 8 | std::uint32_t(tail[2]) << 16 |
                                std::uint32_t(tail[3]) << 24;
    }
    return sum;
}

const FLASHPROG_PROVIDER* flashprog_register_provider(const FLASHPROG_PROVIDER* provider)
{
    const FLASHPROG_PROVIDER* replaced = s_provider;
    s_provider = provider;
    return replaced;
}

FLASHPROG* flashprog_create(const FLASHPROG_SETTINGS& settings, KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine)
{
    // A registered provider takes precedence for every kind, and its result is returned unchecked.
    if (s_provider != nullptr)
        return s_provider->create(settings, session, engine);
    switch (settings.kind) {
    case FLASHPROG_KIND_ZPDS: return new FLASHPROG_ZPDS(session, engine, settings.base_address);
    case FLASHPROG_KIND_ONCHIP:
        return new FLASHPROG_ONCHIP(session, engine, settings.base_address, settings.csr_address);
    case FLASHPROG_KIND_ZPDQ:
        return new FLASHPROG_ZPDQ(session, engine, settings.base_address, settings.csr_address);
    case FLASHPROG_KIND_CFI: break;
    }
    // CFI is reached by falling out of the switch, so a kind without a case of its own also gets
    // the CFI driver.
    return new FLASHPROG_CFI(session, engine, settings.base_address, settings.data_width);
}
