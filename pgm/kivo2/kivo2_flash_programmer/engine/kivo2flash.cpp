// The flash session: opening, erase and pipelined programming through the flash monitors or
// single accesses, checksums and compare on the target, SPI transfers, timeout calibration and
// traced memory access.
#include "kivo2flash.h"

#include "flashprog_cfi.h"
#include "flashprog_onchip.h"
#include "flashprog_zpdq.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "mem.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const MEM_INITIALIZER s_kivo2flash_mem_initializer(KIVO2_MODULE_TAG);

constexpr std::uint32_t CODE_STOP = 4;
constexpr std::uint32_t CODE_CHECKSUM = 4;
constexpr std::uint32_t CODE_ERASE = 8;
constexpr std::uint32_t CODE_PROGRAM = 12;
constexpr std::uint32_t CODE_COMPARE = 12;
constexpr unsigned ERASE_TIMEOUT_MS = 20000;
constexpr unsigned STOP_TIMEOUT_MS = 500;
constexpr unsigned COMPARE_TIMEOUT_MS = 500;
constexpr unsigned SPI_TIMEOUT_MS = 10000;
constexpr unsigned RING = 256;

// A read of one result word that also records its arrival, so that any value of the word (all
// ones included) is taken as an answer.
class RESULT_READ : public PENDING_OCIMEM_DWORD
{
public:
    RESULT_READ(KIVO2OCI* session, std::uint32_t* destination, bool* arrived, unsigned address)
        : PENDING_OCIMEM_DWORD(session, destination, address, 1), m_arrived(arrived)
    {
    }
    void deliver(const std::uint8_t* bytes, bool big_endian) override
    {
        PENDING_OCIMEM_DWORD::deliver(bytes, big_endian);
        *m_arrived = true;
    }

private:
    bool* m_arrived;
};

unsigned buffer_words(const KIVO2OCI::MONITOR_INFO* monitor)
{
    return monitor->buffer_last - monitor->buffer_first + 1;
}

bool select(KIVO2FLASH* session, const KIVO2OCI::MONITOR_INFO* monitor)
{
    return monitor != nullptr && session->select_custom_monitor(monitor) == 0;
}

bool send(KIVO2FLASH* session, std::initializer_list<std::uint32_t> words, unsigned timeout_ms)
{
    return session->send_command(words.begin(), timeout_ms, static_cast<unsigned>(words.size())) == 0;
}

// Completes every queued read; on a failure the hanging command, if any, is stopped.
bool complete(KIVO2FLASH* session)
{
    if (session->check_pending(true))
        return true;
    recover_timed_out_command(session);
    return false;
}

// How a flash monitor's result word reads.
enum class FLASH_KIND
{
    CFI,
    ZPDQ,
    ONCHIP
};

// True for success (with its retries); otherwise the failing offset from the flash's start.
bool decode_result(const KIVO2FLASH* session, FLASH_KIND kind, std::uint32_t word, std::uint32_t& retries,
                   std::uint32_t& failing)
{
    switch (kind) {
    case FLASH_KIND::ZPDQ:
        if (!(word & 0x80000000u))
            return retries = word, true;
        failing = word & 0x7FFFFFFFu;
        return false;
    case FLASH_KIND::ONCHIP:
        if (word < 0x4000000u)
            return retries = word, true;
        failing = word & 0x3FFFFFFu;
        return false;
    case FLASH_KIND::CFI:
        break;
    }
    if (word < 0x4000000u)
        return retries = word, true;
    failing = word & (session->m_device_size != 0 ? session->m_device_size - 1 : 0x3FFFFFFu);
    return false;
}

int erase_through_monitor(KIVO2FLASH* session, std::uint32_t first, std::uint32_t second)
{
    std::uint32_t word = 0xFFFFFFFF;
    bool arrived = false;
    bool sent = select(session, session->m_flash_monitor);
    if (sent)
        sent = send(session, {first, second, CODE_ERASE}, ERASE_TIMEOUT_MS);
    if (sent) {
        session->read_ocimem(new RESULT_READ(session, &word, &arrived, session->m_flash_monitor->buffer_first - 1));
        session->check_pending(true);
    }
    if (recover_timed_out_command(session) || !arrived)
        word = 0xFFFFFFFF;
    if (!sent || session->get_monitor_status() != KIVO2OCI::MONITOR_COMPLETED || (word >> 26) != 0)
        return 1;
    if (word != 0)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("    %d retrie%s erasing this block", static_cast<int>(word),
                                                 word > 1 ? "s" : "");
    return 0;
}

// The single-access routine of a flash kind on the rest of the data; the bytes done.
std::uint32_t program_single(KIVO2FLASH* session, FLASH_KIND kind, std::uint32_t first, std::uint32_t base,
                             std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                             std::uint32_t length)
{
    std::uint32_t done = 0;
    while (done < length && !kivo2_user_stop()) {
        int step = 0;
        switch (kind) {
        case FLASH_KIND::CFI:
            KIVO2_ASSERT(session->m_program_routine != nullptr);
            step = session->m_program_routine(session, base, block_offset, offset + done, data + done, length - done);
            break;
        case FLASH_KIND::ZPDQ: step = zpdq_program_single(session, first, base, offset + done, data + done); break;
        case FLASH_KIND::ONCHIP: step = onchip_program_single(session, first, base, offset + done, data + done); break;
        }
        if (step < 1)
            break;
        done += std::min<std::uint32_t>(static_cast<std::uint32_t>(step), length - done);
    }
    return done;
}

// The pipelined programming loop of every flash monitor.
int program_through_monitor(KIVO2FLASH* session, FLASH_KIND kind, std::uint32_t first, std::uint32_t base,
                            std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                            std::uint32_t length)
{
    const KIVO2OCI::MONITOR_INFO* monitor = session->m_flash_monitor;
    bool collected = select(session, monitor);
    const std::uint32_t piece = collected ? buffer_words(monitor) * 4 : 0;
    const std::uint64_t timeout = (std::uint64_t(session->m_program_time_per_byte) * 512 + 999) / 1000 + 50;
    const unsigned timeout_ms = static_cast<unsigned>(std::min<std::uint64_t>(timeout, UINT_MAX));
    const std::uint32_t extra = kind == FLASH_KIND::CFI ? (session->m_write_buffer & 0xFF) << 8 : 0;

    std::uint32_t results[RING];
    bool arrived[RING];
    std::uint32_t queued = 0;  // bytes handed to commands
    std::uint64_t sent = 0;    // commands sent
    std::uint64_t taken = 0;   // results taken
    std::uint32_t retries = 0;
    bool failed = false;
    std::uint32_t failing = 0;
    std::vector<std::uint8_t> bytes;
    while (collected && (queued < length || taken < sent) && !failed && !kivo2_user_stop()) {
        if (queued < length) {
            const std::uint32_t n = std::min(piece, length - queued);
            bytes.assign(data + queued, data + queued + n);
            bytes.resize((n + 3) / 4 * 4, 0xFF);
            const unsigned slot = static_cast<unsigned>(sent % RING);
            results[slot] = 0xFFFFFFFF;
            arrived[slot] = false;
            if (session->write_ocimem(bytes.data(), monitor->buffer_first, static_cast<unsigned>(bytes.size()), true) != 0 ||
                !send(session, {first, base + offset + queued, (n << 16) | extra | CODE_PROGRAM}, timeout_ms)) {
                collected = false;
                break;
            }
            session->read_ocimem(new RESULT_READ(session, &results[slot], &arrived[slot], monitor->buffer_first - 1));
            queued += n;
            ++sent;
        }
        if (!session->check_pending(sent - taken == RING || queued == length)) {
            collected = false;
            break;
        }
        for (; taken < sent && arrived[taken % RING]; ++taken) {
            std::uint32_t piece_retries = 0;
            if (decode_result(session, kind, results[taken % RING], piece_retries, failing)) {
                retries += piece_retries;
            } else {
                failed = true;
                break;
            }
        }
    }

    if (failed && kivo2_debug()) {
        const std::uint32_t from = std::clamp(failing, offset, offset + length);
        if (kind == FLASH_KIND::CFI && session->m_program_routine != nullptr)
            program_single(session, kind, first, base, block_offset, from, data + (from - offset), offset + length - from);
        else if (kind == FLASH_KIND::ZPDQ && offset + length - from >= 4)
            zpdq_program_single(session, first, base, from, data + (from - offset));
    }
    if (!complete(session))
        collected = false;
    session->unlock();
    if (!collected)
        return -1;
    if (failed)
        return static_cast<int>(std::clamp(failing, offset, offset + length) - offset);
    if (retries != 0)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("    %u retr%s programming this block", retries,
                                                 retries == 1 ? "y" : "ies");
    return static_cast<int>(queued);
}

int program_flash(KIVO2FLASH* session, FLASH_KIND kind, std::uint32_t first, std::uint32_t base,
                  std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    if (length == 0)
        return 0;
    KIVO2_ASSERT(length <= INT_MAX);
    if (!session->lock())
        return -1;
    if (session->m_single_access) {
        const std::uint32_t done = program_single(session, kind, first, base, block_offset, offset, data, length);
        session->unlock();
        return static_cast<int>(done);
    }
    return program_through_monitor(session, kind, first, base, block_offset, offset, data, length);
}

void trace_spi(const char* prefix_bytes, const std::uint8_t* sent, unsigned sent_length, const std::uint8_t* received,
               unsigned received_length)
{
    const auto hex = [](const std::uint8_t* bytes, unsigned length) {
        std::string out;
        char text[4];
        for (unsigned i = 0; i < length && i < 16; ++i) {
            std::snprintf(text, sizeof(text), "%02X ", bytes[i]);
            out += text;
        }
        if (length > 16)
            out += "... ";
        return out;
    };
    std::string out = prefix_bytes != nullptr ? prefix_bytes : hex(sent, sent_length);
    std::string in = received_length != 0 ? "=> " + hex(received, received_length) : std::string();
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  SPI command %s%s", out.c_str(), in.c_str());
}

// Writes the bytes into the last whole words of the SPI monitor's buffer and sends the command.
bool spi_command(KIVO2FLASH* session, const KIVO2OCI::MONITOR_INFO* monitor, std::uint32_t registers,
                 const std::uint8_t* send_bytes, unsigned send_length, std::uint32_t command)
{
    const unsigned words = (send_length + 3) / 4;
    if (send_length != 0 &&
        session->write_ocimem(send_bytes, monitor->buffer_last + 1 - words, send_length, true) != 0)
        return false;
    return send(session, {registers, command}, SPI_TIMEOUT_MS);
}
}  // namespace

KIVO2FLASH::KIVO2FLASH(const char* cable_name, int device_index, int instance)
    : KIVO2DEBUG(cable_name, device_index, instance)
{
}

KIVO2FLASH::~KIVO2FLASH() = default;

int open_flash_session(const char* cable_name, int device_index, int instance, KIVO2FLASH*& session, int& detail)
{
    session = new KIVO2FLASH(cable_name, device_index, instance);
    detail = 0;
    return session->open_internal("Kivo II flash programmer", detail, false);
}

void select_zpdq_monitor(KIVO2FLASH* session)
{
    session->m_flash_monitor = kivo2_monitor(KIVO2_MONITOR_ZPDQ);
    session->m_program_time_per_byte = 10000;
}

void select_onchip_monitor(KIVO2FLASH* session)
{
    session->m_flash_monitor = kivo2_monitor(KIVO2_MONITOR_ONCHIP);
    session->m_program_time_per_byte = 10000;
}

unsigned calibrate_timeout_loops(KIVO2FLASH* session, std::uint32_t base)
{
    const KIVO2OCI::MONITOR_INFO* monitor = kivo2_monitor(KIVO2_MONITOR_CALIBRATION);
    if (!session->lock())
        return 0;
    std::uint32_t started = 0;
    std::uint32_t count = 0;
    bool started_arrived = false;
    bool count_arrived = false;
    bool ok = select(session, monitor) && send(session, {base, base, CODE_PROGRAM}, 0);
    if (ok) {
        session->read_ocimem(new RESULT_READ(session, &started, &started_arrived, monitor->buffer_first - 1));
        session->jtag_wait(100000);
        ok = send(session, {CODE_STOP}, STOP_TIMEOUT_MS);
    }
    if (ok) {
        session->read_ocimem(new RESULT_READ(session, &count, &count_arrived, monitor->buffer_first - 1));
        ok = complete(session) && count_arrived;
    }
    session->unlock();
    return ok ? static_cast<unsigned>(std::min<std::uint64_t>(std::uint64_t(count) * 10, UINT_MAX)) : 0;
}

bool configure_cfi_algorithm(KIVO2FLASH* session, std::uint32_t base, std::uint32_t algorithm,
                             std::uint32_t data_width, std::uint32_t write_buffer, std::uint32_t device_size,
                             std::uint32_t word_program_timeout, std::uint32_t buffer_program_timeout)
{
    session->m_device_size = device_size;
    session->m_data_width = data_width;
    session->m_write_buffer = write_buffer;
    session->m_flash_monitor = nullptr;
    const bool known_width = data_width >= 3 && data_width <= 5;
    const unsigned width_index = known_width ? data_width - 3 : 0;
    unsigned loops_per_second = 0;
    if (algorithm == 1 || algorithm == 3) {
        session->m_block_address_commands = true;
        if (kivo2_paired_x16() && data_width == 5)
            session->m_flash_monitor = kivo2_monitor(KIVO2_MONITOR_CFI1_PAIRED_X16);
        else if (known_width)
            session->m_flash_monitor = kivo2_monitor(static_cast<KIVO2_MONITOR>(KIVO2_MONITOR_CFI1_8 + width_index));
        session->m_erase_routine = cfi1_erase_single;
        session->m_program_routine = cfi1_program_single;
        loops_per_second = calibrate_timeout_loops(session, base);
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Target timeout loop runs %d times/s",
                                                 static_cast<int>(loops_per_second));
    } else if (algorithm == 2) {
        session->m_block_address_commands = false;
        if (known_width)
            session->m_flash_monitor = kivo2_monitor(static_cast<KIVO2_MONITOR>(
                KIVO2_MONITOR_CFI2_8_WORD + 2 * width_index + (write_buffer != 0 ? 1 : 0)));
        session->m_erase_routine = cfi2_erase_single;
        session->m_program_routine = write_buffer != 0 ? cfi2_buffer_program_single : cfi2_word_program_single;
        if (write_buffer != 0) {
            session->m_program_time_per_byte = write_buffer < 32 ? buffer_program_timeout >> write_buffer : 0;
            session->m_timeout_loops = 0;
            return session->m_flash_monitor != nullptr;
        }
    }
    session->m_program_time_per_byte = known_width ? word_program_timeout >> width_index : word_program_timeout;
    const std::uint64_t loops = (std::uint64_t(word_program_timeout) * loops_per_second + 999999) / 1000000;
    session->m_timeout_loops = static_cast<std::uint32_t>(std::min<std::uint64_t>(loops, 0xFFFFFFFFu));
    if (loops_per_second != 0)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Timeout set to %d loops", static_cast<int>(session->m_timeout_loops));
    return session->m_flash_monitor != nullptr;
}

bool queue_command(KIVO2FLASH* session, std::uint32_t command, std::uint32_t first, std::uint32_t second,
                   std::uint32_t* slot, unsigned timeout_ms)
{
    const KIVO2OCI::MONITOR_INFO* monitor = session->get_current_monitor();
    if (monitor == nullptr || !send(session, {first, second, command}, timeout_ms))
        return false;
    session->read_ocimem(new PENDING_OCIMEM_DWORD(session, slot, monitor->buffer_first - 1, 1));
    return true;
}

bool recover_timed_out_command(KIVO2FLASH* session)
{
    const int state = session->get_command_state();
    if (state == KIVO2OCI::COMMAND_NONE)
        return false;
    if (state == KIVO2OCI::COMMAND_TIMED_OUT) {
        session->set_command_state(KIVO2OCI::COMMAND_NONE);
        send(session, {CODE_STOP}, STOP_TIMEOUT_MS);
        session->jtag_wait(100000);
        session->check_pending(true);
        if (session->get_command_state() != KIVO2OCI::COMMAND_NONE)
            session->set_monitor_status(KIVO2OCI::MONITOR_FAILED);
    }
    return true;
}

int erase_cfi_block(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset)
{
    if (!session->lock())
        return -1;
    int result = 0;
    if (session->m_single_access) {
        KIVO2_ASSERT(session->m_erase_routine != nullptr);
        result = session->m_erase_routine(session, base, offset);
    } else {
        result = erase_through_monitor(session, base, base + offset);
    }
    session->unlock();
    return result;
}

int erase_zpdq_block(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset)
{
    if (!session->lock())
        return -1;
    const int result =
        session->m_single_access ? zpdq_erase_single(session, csr, offset) : erase_through_monitor(session, csr, offset);
    session->unlock();
    return result;
}

int erase_onchip_block(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset)
{
    if (!session->lock())
        return -1;
    const int result = session->m_single_access ? onchip_erase_single(session, csr, offset)
                                                : erase_through_monitor(session, csr, offset);
    session->unlock();
    return result;
}

int program_cfi(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset, std::uint32_t offset,
                const std::uint8_t* data, std::uint32_t length)
{
    const std::uint32_t first = session->m_block_address_commands ? base + block_offset : base;
    return program_flash(session, FLASH_KIND::CFI, first, base, block_offset, offset, data, length);
}

int program_zpdq(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                 const std::uint8_t* data, std::uint32_t length)
{
    return program_flash(session, FLASH_KIND::ZPDQ, csr, base, 0, offset, data, length);
}

int program_onchip(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                   const std::uint8_t* data, std::uint32_t length)
{
    return program_flash(session, FLASH_KIND::ONCHIP, csr, base, 0, offset, data, length);
}

int checksum_ranges(KIVO2FLASH* session, std::uint32_t base, const KIVO2_CHECKSUM_RANGE* ranges,
                    KIVO2_CHECKSUM_RESULT* results, unsigned count)
{
    const KIVO2OCI::MONITOR_INFO* monitor = kivo2_monitor(KIVO2_MONITOR_CHECKSUM);
    if (!session->lock())
        return -1;
    int result = select(session, monitor) ? 0 : 4;
    const unsigned batch = buffer_words(monitor) / 2;
    std::uint64_t timeout = 0;
    std::vector<std::uint32_t> words;
    for (unsigned done = 0; done < count && result == 0; done += batch) {
        const unsigned n = std::min(batch, count - done);
        words.clear();
        for (unsigned i = 0; i < n; ++i) {
            words.push_back(base + ranges[done + i].offset);
            words.push_back(ranges[done + i].length);
            timeout += (std::uint64_t(ranges[done + i].length) + 65535) / 32768 * 50;
        }
        const unsigned timeout_ms = static_cast<unsigned>(std::min<std::uint64_t>(timeout, UINT_MAX));
        if (session->write_ocimem(words.data(), monitor->buffer_first, 2 * n, true) != 0 ||
            !send(session, {base, (n << 16) | CODE_CHECKSUM}, timeout_ms)) {
            result = 4;
            break;
        }
        session->read_ocimem(new PENDING_OCIMEM_DWORD(session, words.data(), monitor->buffer_first, 2 * n));
        if (!complete(session)) {
            result = 4;
            break;
        }
        for (unsigned i = 0; i < n; ++i)
            results[done + i] = {words[2 * i], (words[2 * i + 1] & 1) != 0};
    }
    session->unlock();
    return result;
}

int read_in_pieces(KIVO2FLASH* session, std::uint32_t address, std::uint8_t* buffer, std::uint32_t length)
{
    constexpr std::uint32_t PIECE = 4096;
    std::uint32_t total = 0;
    while (total < length) {
        const std::uint32_t n = std::min(PIECE, length - total);
        std::uint32_t done = 0;
        const int failed = session->read_memory(address + total, buffer + total, n, done, 0);
        total += std::min(done, n);
        if (failed != 0 || done != n)
            break;
    }
    return static_cast<int>(total);
}

int compare_on_target(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset, const std::uint8_t* data,
                      std::uint32_t length)
{
    const KIVO2OCI::MONITOR_INFO* monitor = kivo2_monitor(KIVO2_MONITOR_CHECKSUM);
    if (!session->lock())
        return -1;
    int result = select(session, monitor) ? 0 : 2;
    const std::uint32_t words = length / 4;
    const unsigned piece = buffer_words(monitor);
    for (std::uint32_t done = 0; done < words && result == 0;) {
        const unsigned n = static_cast<unsigned>(std::min<std::uint32_t>(piece, words - done));
        std::uint32_t answer = 0;
        if (session->write_ocimem(data + 4 * done, monitor->buffer_first, 4 * n, true) != 0 ||
            !send(session, {base + offset + 4 * done, (n << 16) | CODE_COMPARE}, COMPARE_TIMEOUT_MS)) {
            result = 2;
            break;
        }
        session->read_ocimem(new PENDING_OCIMEM_DWORD(session, &answer, monitor->buffer_first, 1));
        if (!complete(session) || session->get_monitor_status() != KIVO2OCI::MONITOR_COMPLETED)
            result = 2;
        else if (answer != 0)
            result = answer == 1 ? 1 : 2;
        done += n;
    }
    // The monitor compares whole words; a tail is compared here.
    if (result == 0 && length % 4 != 0) {
        std::uint8_t tail[4];
        std::uint32_t read = 0;
        const std::uint32_t at = 4 * words;
        if (session->read_memory(base + offset + at, tail, length - at, read, 0) != 0 || read != length - at)
            result = 2;
        else if (!std::equal(tail, tail + (length - at), data + at))
            result = 1;
    }
    session->unlock();
    return result;
}

int spi_transfer(KIVO2FLASH* session, std::uint32_t registers, const std::uint8_t* send_bytes, unsigned send_length,
                 std::uint8_t* receive, unsigned receive_length, bool write_enable, bool wait_ready)
{
    const KIVO2OCI::MONITOR_INFO* monitor = kivo2_monitor(KIVO2_MONITOR_SPI);
    if (!session->lock())
        return -1;
    const unsigned words = buffer_words(monitor);
    const bool host = session->m_single_access && (write_enable || wait_ready);
    int result = 0;
    if (!select(session, monitor) || (send_length + 3) / 4 > words || receive_length > words * 4 ||
        send_length > 0x3FF || receive_length > 0x3FF)
        result = -1;

    static const std::uint8_t WRITE_ENABLE = 0x06;
    static const std::uint8_t READ_STATUS = 0x05;
    if (result == 0 && host && write_enable) {
        if (!spi_command(session, monitor, registers, &WRITE_ENABLE, 1, 1u << 22) || !complete(session))
            result = -1;
        if (kivo2_debug())
            trace_spi("06 ", nullptr, 0, nullptr, 0);
    }
    if (result == 0) {
        const std::uint32_t flags = host ? 0 : (write_enable ? 0x800u : 0) | (wait_ready ? 0x400u : 0);
        if (!spi_command(session, monitor, registers, send_bytes, send_length,
                         (send_length << 22) | (receive_length << 12) | flags)) {
            result = -1;
        } else {
            // A command the monitor waits in until the flash is idle (waiting asked, or the lone
            // status command that closes a multi-page program) is followed to its end through
            // its result word: an erase or a page that outlasts the command's timeout, or a
            // monitor that fails, fails this transfer instead of being taken for done and
            // showing up in whatever reads the flash next.  Pages in between are not waited
            // for; a failure among them is found at the closing status command.
            const bool follow = !host && receive_length == 0 && (wait_ready || !write_enable);
            std::uint32_t word = 0xFFFFFFFF;
            if (receive_length != 0)
                session->read_ocimem(new PENDING_OCIMEM_BYTE(session, receive, monitor->buffer_first, receive_length));
            else if (follow)
                session->read_ocimem(new PENDING_OCIMEM_DWORD(session, &word, monitor->buffer_first - 1, 1));
            result = complete(session) ? 0 : -1;
            if (result == 0 && follow && (session->get_monitor_status() != KIVO2OCI::MONITOR_COMPLETED || word != 0))
                result = -1;
        }
        if (host && kivo2_debug())
            trace_spi(nullptr, send_bytes, send_length, receive, result == 0 ? receive_length : 0);
    }
    if (result == 0 && host && wait_ready) {
        std::uint8_t status = 0x01;
        unsigned polls = 0;
        while (result == 0 && (status & 1) != 0) {
            if (kivo2_user_stop() || ++polls > kivo2_status_polls()) {
                result = -1;
                break;
            }
            if (!spi_command(session, monitor, registers, &READ_STATUS, 1, (1u << 22) | (1u << 12))) {
                result = -1;
                break;
            }
            session->read_ocimem(new PENDING_OCIMEM_BYTE(session, &status, monitor->buffer_first, 1));
            if (!complete(session))
                result = -1;
            if (kivo2_debug())
                trace_spi(nullptr, &READ_STATUS, 1, &status, result == 0 ? 1 : 0);
        }
    }
    session->unlock();
    return result;
}

namespace
{
// The trace of an access: its address and its first (at most four) bytes as one little-endian
// number of two digits a byte, formatted once.
void trace_access(bool write, std::uint32_t address, const void* bytes, std::uint32_t length)
{
    if (!kivo2_debug())
        return;
    const unsigned shown = std::min<std::uint32_t>(length, 4);
    std::uint32_t value = 0;
    for (unsigned i = 0; i < shown; ++i)
        value |= std::uint32_t(static_cast<const std::uint8_t*>(bytes)[i]) << (8 * i);
    const int digits = static_cast<int>(2 * shown);
    if (write)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Write address 0x%08X <= 0x%0*X", address, digits, value);
    else
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Read  address 0x%08X => 0x%0*X", address, digits, value);
}
}  // namespace

int traced_read(KIVO2FLASH* session, std::uint32_t address, void* buffer, std::uint32_t length)
{
    std::uint32_t done = 0;
    const int result = session->read_memory(address, buffer, length, done, 0);
    trace_access(false, address, buffer, length);
    return result;
}

int traced_write(KIVO2FLASH* session, std::uint32_t address, const void* data, std::uint32_t length)
{
    const int result = session->write_memory(address, data, length, 0);
    trace_access(true, address, data, length);
    return result;
}
