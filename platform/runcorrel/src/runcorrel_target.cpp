// The simulated target: address space, flash cells, plain memory, the System ID pair, the
// target builder and the test interface.
#include "runcorrel_target.h"

#include "runcorrel_internal_error.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>
#include <utility>

#include <unistd.h>

// Models the memory side of a simulated processor system. A builder creates device models and maps
// them into address ranges as ports, and install makes the result the current target. An access
// looks up its port, is cut at bus word, port and failing address borders, and reaches the model
// as byte lanes. Flash models keep their bytes in cells that count each operation, give it a busy
// time and can fail it on request. Apart from the logging switch, the test functions work on the
// installed target and do nothing, or give a neutral value, when there is none.
std::uint32_t runcorrel_assemble(const std::uint8_t* bytes, unsigned n, bool big_endian)
{
    std::uint32_t value = 0;
    // Big endian puts bytes[0] in the highest of the n bytes: 0x12, 0x34 with n = 2 give 0x1234,
    // little endian 0x3412. With n below 4 the upper bits stay 0.
    for (unsigned i = 0; i < n; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * (big_endian ? n - 1 - i : i));
    return value;
}

// The inverse of runcorrel_assemble: stores the low n bytes of the value and ignores the rest.
// 0x1234 with n = 2 becomes 0x12, 0x34 in big endian order.
void runcorrel_disassemble(std::uint32_t value, std::uint8_t* bytes, unsigned n, bool big_endian)
{
    for (unsigned i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * (big_endian ? n - 1 - i : i)));
}

// ---------------------------------------------------------------------------------------------
namespace {

// The arrays of flashes that were destroyed, kept for the next flashes built: a process builds
// a target, with flashes of about the same sizes, for every run, and an array allocated anew for
// each is mostly fresh pages.  Only a few arrays of modest size are kept.  The spares live as
// long as the process, so that cells of a target that outlives the statics can still end.
struct SPARE_FLASH_ARRAYS
{
    static constexpr std::size_t MAX_ARRAYS = 8;
    // 16 MiB, compared with an array's capacity rather than its size. With MAX_ARRAYS this bounds
    // the idle storage to 8 * 16 = 128 MiB.
    static constexpr std::size_t MAX_BYTES = std::size_t(16) << 20;
    // Guards `arrays`, since targets may be built and destroyed on different threads.
    std::mutex mutex;
    // The entries are empty vectors; only their capacity is of use.
    std::vector<std::vector<std::uint8_t>> arrays;
};

SPARE_FLASH_ARRAYS& spare_flash_arrays()
{
    static SPARE_FLASH_ARRAYS* const spares = new SPARE_FLASH_ARRAYS;
    return *spares;
}

// An array of `size` erased bytes, on the storage of the smallest spare that holds it.
std::vector<std::uint8_t> erased_flash_array(std::uint64_t size)
{
    SPARE_FLASH_ARRAYS& spares = spare_flash_arrays();
    std::unique_lock<std::mutex> lock(spares.mutex);
    std::vector<std::vector<std::uint8_t>>& arrays = spares.arrays;
    auto best = arrays.end();
    // Best fit: for 3 MB with spares of 2, 4 and 8 MB this picks the 4 MB one and leaves the 8 MB
    // one for a larger flash.
    for (auto it = arrays.begin(); it != arrays.end(); ++it)
        if (it->capacity() >= size && (best == arrays.end() || it->capacity() < best->capacity()))
            best = it;
    if (best == arrays.end())
        return std::vector<std::uint8_t>(size, 0xFF);
    // The move takes over the storage and leaves a useless entry behind, so the entry is erased
    // while the lock is still held.
    std::vector<std::uint8_t> bytes = std::move(*best);
    arrays.erase(best);
    // The array now belongs to this call alone, so other threads need not wait while it is filled.
    lock.unlock();
    // The size fits the capacity, so this does not reallocate, and it overwrites whatever the last
    // owner left.
    bytes.assign(size, 0xFF);
    return bytes;
}

}  // namespace

// The cells start out erased even on recycled storage. The target is kept because start() reports
// each operation to it.
RUNCORREL_FLASH_CELLS::RUNCORREL_FLASH_CELLS(RUNCORREL_TARGET& target, std::uint64_t size,
                                             const RUNCORREL_FLASH_TIMING& flash_timing)
    : bytes(erased_flash_array(size)), timing(flash_timing), m_target(target)
{
}

// Hands the storage to the spares instead of freeing it, unless it is too large or the list is
// full of arrays at least as large.
RUNCORREL_FLASH_CELLS::~RUNCORREL_FLASH_CELLS()
{
    if (bytes.capacity() == 0 || bytes.capacity() > SPARE_FLASH_ARRAYS::MAX_BYTES)
        return;
    SPARE_FLASH_ARRAYS& spares = spare_flash_arrays();
    const std::lock_guard<std::mutex> lock(spares.mutex);
    if (spares.arrays.size() == SPARE_FLASH_ARRAYS::MAX_ARRAYS) {
        // Keep the larger arrays: a small one is cheap to allocate anew.
        auto smallest = std::min_element(spares.arrays.begin(), spares.arrays.end(),
                                         [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
        // On a tie the array already in the list stays and this one is freed as usual.
        if (smallest->capacity() >= bytes.capacity())
            return;
        spares.arrays.erase(smallest);
    }
    // clear() keeps the capacity, which is what the next flash reuses.
    bytes.clear();
    spares.arrays.push_back(std::move(bytes));
}

// Begins an erase or a program: sets the busy time and tells whether the operation succeeds. It
// does not touch the bytes; the caller changes them only after true. It does not test for an
// operation still running either, so the caller checks busy() first.
bool RUNCORREL_FLASH_CELLS::start(std::uint32_t offset, std::uint32_t length, RUNCORREL_TIME t, std::uint64_t duration)
{
    // Counting comes first, so a hook due at this operation runs before the busy time is set and
    // before the caller changes any byte.
    m_target.count_flash_operation();
    // Set before the failure check: an operation that is made to fail keeps the flash busy as long
    // as one that works.
    m_busy_until = timing.never_finishes ? RUNCORREL_NEVER : t + duration;
    // Finds the first armed offset in the range. An operation at 0x100 of length 0x100 is hit by
    // 0x180 but not by 0x200. The sum is taken in 64 bits so that a range ending at 4 GB does not
    // wrap.
    const auto it = m_failing.lower_bound(offset);
    if (it != m_failing.end() && std::uint64_t(it->first) < std::uint64_t(offset) + length) {
        // Each hit uses up one of the armed failures, and the entry goes with the last, so later
        // operations there succeed again.
        if (--it->second == 0)
            m_failing.erase(it);
        return false;
    }
    return true;
}

// Programming can only clear bits, hence the AND: a cell of 0xF0 programmed with 0x3C becomes
// 0x30, and data of 0xFF leaves a cell as it is. Bytes past the end of the array are dropped.
void RUNCORREL_FLASH_CELLS::program(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length && std::uint64_t(offset) + i < bytes.size(); ++i)
        bytes[offset + i] &= data[i];
}

// The single byte form of program(), for a serial page program, whose addresses wrap within the
// page and so are not one run.
void RUNCORREL_FLASH_CELLS::program_byte(std::uint32_t offset, std::uint8_t value)
{
    if (offset < bytes.size())
        bytes[offset] &= value;
}

void RUNCORREL_FLASH_CELLS::erase(std::uint32_t offset, std::uint32_t length)
{
    // Clipped to the array, with the sum in 64 bits. An offset at or past the end then gives an
    // empty range and nothing is erased.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(offset) + length, bytes.size());
    if (offset < end)
        std::fill(bytes.begin() + offset, bytes.begin() + static_cast<std::ptrdiff_t>(end), 0xFF);
}

// ---------------------------------------------------------------------------------------------
RUNCORREL_MODEL::~RUNCORREL_MODEL() = default;

// Models without flash cells keep this version, so arming a failure on plain memory has no effect.
void RUNCORREL_MODEL::fail_flash(std::uint32_t, unsigned) {}

// False tells the caller that nothing was read and that it must go word by word through read().
bool RUNCORREL_MODEL::read_words(int, std::uint32_t, std::uint8_t*, std::uint32_t, RUNCORREL_TIME)
{
    return false;
}

// False means that no byte was exchanged, so the caller can still do the transfer by single
// register accesses.
bool RUNCORREL_MODEL::spi_transfer(int, std::uint32_t, const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t,
                                   RUNCORREL_TIME)
{
    return false;
}

bool RUNCORREL_MODEL::block_locked(std::uint32_t) const
{
    return false;
}

bool RUNCORREL_MODEL::four_byte_mode() const
{
    return false;
}

// The later of `t` and the end of the running operation; an idle flash gives `t` itself.
RUNCORREL_TIME RUNCORREL_CELLS_MODEL::ready_time(RUNCORREL_TIME t) const
{
    return std::max(t, m_flash_cells.busy_until());
}

// A copy of the raw array, whether or not the flash is busy.
std::vector<std::uint8_t> RUNCORREL_CELLS_MODEL::contents() const
{
    return m_flash_cells.bytes;
}

// Sets the cells directly: unlike program() it can turn 0 bits into 1, and as it bypasses start()
// it counts no operation and causes no busy time. Data past the end is dropped.
void RUNCORREL_CELLS_MODEL::fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size() && std::uint64_t(offset) + i < m_flash_cells.bytes.size(); ++i)
        m_flash_cells.bytes[offset + i] = bytes[i];
}

// Only arms the failure; start() consumes it when an operation covers the offset.
void RUNCORREL_CELLS_MODEL::fail_flash(std::uint32_t offset, unsigned times)
{
    m_flash_cells.fail_at(offset, times);
}

namespace {

// Plain memory, ready at any time. Bytes are stored in address order, so the processor's byte
// order plays no part here. read, read_words and write do no range check: they rely on the port
// being no longer than m_bytes.
class RAM_MODEL : public RUNCORREL_MODEL
{
public:
    RAM_MODEL(RUNCORREL_TARGET& target, std::uint32_t size) : RUNCORREL_MODEL(target), m_bytes(size, 0) {}

    void read(int, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME) override
    {
        std::memcpy(bytes, m_bytes.data() + offset, 4);
    }
    bool read_words(int, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length, RUNCORREL_TIME) override
    {
        std::memcpy(bytes, m_bytes.data() + offset, length);
        return true;
    }
    void write(int, std::uint32_t offset, const std::uint8_t* bytes, const bool* enabled, RUNCORREL_TIME) override
    {
        // Lanes that are not enabled keep their old bytes, which is how stores of one or two bytes
        // work on the 4-byte bus.
        for (unsigned i = 0; i < 4; ++i)
            if (enabled[i])
                m_bytes[offset + i] = bytes[i];
    }
    std::vector<std::uint8_t> contents() const override { return m_bytes; }
    void fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) override
    {
        for (std::size_t i = 0; i < bytes.size() && offset + i < m_bytes.size(); ++i)
            m_bytes[offset + i] = bytes[i];
    }

private:
    std::vector<std::uint8_t> m_bytes;  // a multiple of 4 bytes
};

// Two read-only registers: the identifier and the timestamp.
class SYSID_MODEL : public RUNCORREL_MODEL
{
public:
    SYSID_MODEL(RUNCORREL_TARGET& target, std::uint32_t id, std::uint32_t timestamp)
        : RUNCORREL_MODEL(target), m_words{id, timestamp}
    {
    }
    void read(int, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME) override
    {
        // The port is 8 bytes long, so the index is 0 or 1. The word is laid out in the
        // processor's byte order, so a 4-byte load gives back the same number.
        runcorrel_disassemble(m_words[offset / 4], bytes, 4, m_target.big_endian);
    }
    // Writes are dropped without an error: the access itself still succeeds.
    void write(int, std::uint32_t, const std::uint8_t*, const bool*, RUNCORREL_TIME) override {}
    std::vector<std::uint8_t> contents() const override
    {
        // The same byte image that reads over the bus would give.
        std::vector<std::uint8_t> out(8);
        runcorrel_disassemble(m_words[0], out.data(), 4, m_target.big_endian);
        runcorrel_disassemble(m_words[1], out.data() + 4, 4, m_target.big_endian);
        return out;
    }
    void fill(std::uint32_t, const std::vector<std::uint8_t>&) override {}

private:
    std::uint32_t m_words[2];
};

}  // namespace

std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_ram(RUNCORREL_TARGET& target, std::uint32_t bytes)
{
    // Rounds up to whole bus words, 5 bytes becoming 8, because RAM_MODEL::read copies 4 bytes at
    // a time.
    return std::make_unique<RAM_MODEL>(target, (bytes + 3) & ~3u);
}

std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_sysid(RUNCORREL_TARGET& target, std::uint32_t id, std::uint32_t timestamp)
{
    return std::make_unique<SYSID_MODEL>(target, id, timestamp);
}

// ---------------------------------------------------------------------------------------------
template <typename T>
void RUNCORREL_ACCESS_LOG::ARRAY<T>::append(const T* from, std::size_t count)
{
    // Keeps memcpy away from the null pointers that go with empty data.
    if (count == 0)
        return;
    // Written as a subtraction because size never exceeds capacity, so nothing can overflow here.
    if (count > capacity - size) {
        // At least doubles, so that many small appends cost few copies: with capacity 8 and size
        // 6, adding 5 items grows to max(11, 16) = 16.
        const std::size_t grown = std::max(size + count, 2 * capacity);
        std::unique_ptr<T[]> larger(new T[grown]);
        if (size != 0)
            std::memcpy(larger.get(), items.get(), size * sizeof(T));
        // Frees the old storage, so `from` must not point into this array.
        items = std::move(larger);
        capacity = grown;
    }
    std::memcpy(items.get() + size, from, count * sizeof(T));
    size += count;
}

namespace {

// One switch for the whole process, on at the start; installing or resetting a target does not
// change it.
std::atomic<bool> s_log_accesses{true};

}  // namespace

void runcorrel_test_log_accesses(bool on)
{
    // Relaxed order is enough, as no other data is published through the flag.
    s_log_accesses.store(on, std::memory_order_relaxed);
}

// Appends one access to the log. The data and the words go into two arrays shared by all entries,
// and the entry keeps start indexes and counts; pointers would dangle once append() moves the
// storage.
void RUNCORREL_ACCESS_LOG::add(RUNCORREL_ACCESS_KIND kind, std::uint32_t address, std::uint32_t length, bool ok,
                               RUNCORREL_TIME time, const std::uint8_t* data, std::size_t bytes,
                               const std::uint32_t* words, std::size_t word_count)
{
    if (!s_log_accesses.load(std::memory_order_relaxed))
        return;
    // The entry must be made before the appends: the sizes at this moment are the positions where
    // its data and words will begin.
    m_entries.push_back({kind, address, length, ok, time, m_data.size, bytes, m_words.size, word_count});
    m_data.append(data, bytes);
    m_words.append(words, word_count);
}

// Turns the compact form into independent records, each with its own copy of its bytes and words,
// which stay valid after clear().
std::vector<RUNCORREL_ACCESS> RUNCORREL_ACCESS_LOG::entries() const
{
    std::vector<RUNCORREL_ACCESS> out;
    out.reserve(m_entries.size());
    for (const ENTRY& e : m_entries) {
        const std::uint8_t* data = m_data.items.get() + e.data_at;
        const std::uint32_t* words = m_words.items.get() + e.words_at;
        out.push_back({e.kind, e.address, e.length, std::vector<std::uint8_t>(data, data + e.data_bytes),
                       std::vector<std::uint32_t>(words, words + e.word_count), e.time, e.ok});
    }
    return out;
}

// Drops the entries but keeps the storage of the arrays, so the next run need not grow them again.
void RUNCORREL_ACCESS_LOG::clear()
{
    m_entries.clear();
    m_data.size = 0;
    m_words.size = 0;
}

// ---------------------------------------------------------------------------------------------
RUNCORREL_TARGET::RUNCORREL_TARGET() = default;
// The target owns these descriptors; a negative one is not open and is skipped.
RUNCORREL_TARGET::~RUNCORREL_TARGET()
{
    if (board_lock >= 0)
        ::close(board_lock);
    if (board_folder >= 0)
        ::close(board_folder);
    if (board_kept_file >= 0)
        ::close(board_kept_file);
}

// Returns the pointer by reference so that install and reset can replace it. It is empty until a
// target is installed.
std::shared_ptr<RUNCORREL_TARGET>& runcorrel_target()
{
    static std::shared_ptr<RUNCORREL_TARGET> target;
    return target;
}

void RUNCORREL_TARGET::add_port(std::uint32_t base, std::uint64_t size, unsigned bus_bytes, RUNCORREL_MODEL* model,
                                int index)
{
    // The range must not be empty, and it may end exactly at 4 GB.
    RUNCORREL_ASSERT(size > 0 && std::uint64_t(base) + size <= (std::uint64_t(1) << 32));
    // Ranges may touch but not overlap: next to a port at 0x1000 of 0x1000 bytes, one at 0x2000 is
    // accepted.
    for (const RUNCORREL_PORT& p : ports)
        RUNCORREL_ASSERT(std::uint64_t(base) + size <= p.base || std::uint64_t(p.base) + p.size <= base);
    ports.push_back({base, size, bus_bytes, model, index});
    // port_at searches by halves and needs the ports in order of their base.
    std::sort(ports.begin(), ports.end(), [](const RUNCORREL_PORT& a, const RUNCORREL_PORT& b) { return a.base < b.base; });
    // Adding and sorting move the elements, so the remembered pointers no longer name the ports
    // they were taken for.
    m_recent_ports[0] = m_recent_ports[1] = nullptr;
}

// Finds the port that covers an address, or null. The range tests are single unsigned
// subtractions: an address below the base wraps to a number no smaller than the size, as add_port
// lets no port pass 4 GB. The result is valid until the next add_port. Though const, the call
// updates the remembered pair, so concurrent calls must be kept apart.
const RUNCORREL_PORT* RUNCORREL_TARGET::port_at(std::uint32_t address) const
{
    // Accesses come in runs on one port, or alternate between two (a controller's registers and
    // its window): the two ports found last are tried first.
    for (const RUNCORREL_PORT*& recent : m_recent_ports)
        if (recent != nullptr && address - recent->base < recent->size) {
            std::swap(recent, m_recent_ports[0]);
            return m_recent_ports[0];
        }
    // The first port with a base above the address; the one before it is the only candidate.
    auto it = std::upper_bound(ports.begin(), ports.end(), address,
                               [](std::uint32_t a, const RUNCORREL_PORT& p) { return a < p.base; });
    if (it == ports.begin())
        return nullptr;
    --it;
    // The address lies in the gap behind that port.
    if (address - it->base >= it->size)
        return nullptr;
    m_recent_ports[1] = m_recent_ports[0];
    m_recent_ports[0] = &*it;
    return m_recent_ports[0];
}

// A shortcut that exchanges many bytes with a serial controller in one call. It returns false with
// nothing done whenever single register accesses could behave differently, and the caller then has
// to make those.
bool RUNCORREL_TARGET::spi_transfer(std::uint32_t registers, const std::uint8_t* out, std::size_t out_count,
                                    std::uint8_t* in, std::size_t in_count, RUNCORREL_TIME t)
{
    constexpr std::uint32_t REGISTER_BYTES = 8;  // the receive and the transmit register
    // Both registers must lie below 4 GB: 0xFFFFFFF8 is the last address accepted.
    if (registers > 0xFFFFFFFFu - (REGISTER_BYTES - 1))
        return false;
    const RUNCORREL_PORT* port = port_at(registers);
    // The same port at both ends means that it covers both registers. A stuck device is refused
    // because its ones are put in by transfer_lanes and access, which this path bypasses.
    if (port == nullptr || port != port_at(registers + REGISTER_BYTES - 1) || port->bus_bytes != 4 ||
        (registers - port->base) % 4 != 0 || port->model->stuck_high)
        return false;
    // A failing address inside the 8 bytes rules the shortcut out, so that the failure shows up in
    // the ordinary access.
    const auto failing = failing_addresses.lower_bound(registers);
    if (failing != failing_addresses.end() && *failing - registers < REGISTER_BYTES)
        return false;
    return port->model->spi_transfer(port->index, registers - port->base, out, out_count, in, in_count, t);
}

namespace {
// Moves bytes first to first + n - 1 of the port's bus word at `word` to or from `bytes`; the
// other lanes of a write are not enabled.
void transfer_lanes(const RUNCORREL_PORT& port, std::uint32_t word, unsigned first, unsigned n, std::uint8_t* bytes,
                    bool write, RUNCORREL_TIME t)
{
    std::uint8_t lanes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (write) {
        bool enabled[4] = {false, false, false, false};
        for (unsigned i = 0; i < n; ++i) {
            // A stuck device also receives ones, whatever was stored.
            lanes[first + i] = port.model->stuck_high ? 0xFF : bytes[i];
            enabled[first + i] = true;
        }
        port.model->write(port.index, word, lanes, enabled, t);
    } else {
        // The model is read even when its answer is replaced by ones below, so the side effects of
        // reading a register still happen.
        port.model->read(port.index, word, lanes, t);
        for (unsigned i = 0; i < n; ++i)
            bytes[i] = port.model->stuck_high ? 0xFF : lanes[first + i];
    }
}
}  // namespace

// Returns the port when the access is exactly one aligned bus word, else null, which means only
// that the general path must be taken. A single failing address anywhere turns this shortcut off,
// so the common case needs no lookup.
const RUNCORREL_PORT* RUNCORREL_TARGET::whole_word_port(std::uint32_t address, std::uint32_t bytes) const
{
    if (bytes == 0 || bytes > 4 || !failing_addresses.empty())
        return nullptr;
    const RUNCORREL_PORT* port = port_at(address);
    if (port == nullptr || port->bus_bytes != bytes || (address - port->base) % bytes != 0 ||
        address - port->base + std::uint64_t(bytes) > port->size)
        return nullptr;
    return port;
}

// Moves `length` bytes between the processor and the models. On false, `done` tells how many bytes
// went through first: those read are in `bytes`, and those written stay written. A length of 0
// succeeds.
bool RUNCORREL_TARGET::access(std::uint32_t address, std::uint8_t* bytes, std::uint32_t length, bool write,
                              RUNCORREL_TIME t, std::uint32_t& done)
{
    done = 0;
    // One whole bus word (a register, a status poll, a word programmed): straight to the model.
    if (const RUNCORREL_PORT* port = whole_word_port(address, length)) {
        transfer_lanes(*port, address - port->base, 0, length, bytes, write, t);
        done = length;
        return true;
    }
    while (done < length) {
        // In 64 bits, so that an access running past the last address fails instead of going on at
        // 0.
        const std::uint64_t at = std::uint64_t(address) + done;
        if (at > 0xFFFFFFFFu)
            return false;
        const std::uint32_t a = static_cast<std::uint32_t>(at);
        const RUNCORREL_PORT* port = port_at(a);
        if (port == nullptr)
            return false;
        const unsigned width = port->bus_bytes;
        // The mask needs a bus width that is a power of two. Offset 6 on a 4-byte bus gives word 4
        // and first lane 2.
        const std::uint32_t word = static_cast<std::uint32_t>((a - port->base) & ~std::uint64_t(width - 1));
        const unsigned first = static_cast<unsigned>(a - port->base - word);
        // The nearest failing address at or above this byte, which limits how far the step may go.
        const auto failing = failing_addresses.empty() ? failing_addresses.end() : failing_addresses.lower_bound(a);
        // Only reads are taken in bulk; writes go bus word by bus word, as a model may start an
        // operation for each.
        if (!write && first == 0) {
            // Whole words up to the port's end or a failing address, in one go where the model
            // can; what is left over goes word by word.
            std::uint64_t run = std::min<std::uint64_t>(length - done, port->size - word);
            if (failing != failing_addresses.end())
                run = std::min<std::uint64_t>(run, *failing - a);
            // Whole bus words only: of 11 bytes on a 4-byte bus 8 go at once, and the last 3 as
            // lanes of one word.
            run -= run % width;
            if (run > 0 && port->model->read_words(port->index, word, bytes + done, static_cast<std::uint32_t>(run), t)) {
                // The bulk path does not pass through transfer_lanes, so the ones of a stuck
                // device are put in here.
                if (port->model->stuck_high)
                    std::memset(bytes + done, 0xFF, static_cast<std::size_t>(run));
                done += static_cast<std::uint32_t>(run);
                continue;
            }
        }
        unsigned n = std::min<std::uint32_t>(width - first, length - done);
        // The bytes before the failing address still go through. If it is 2 bytes ahead, this step
        // moves 2 and the next finds n = 0 and fails, with `done` counting those 2.
        if (failing != failing_addresses.end() && *failing - a < n)
            n = *failing - a;
        if (n == 0)
            return false;
        transfer_lanes(*port, word, first, n, bytes + done, write, t);
        done += n;
    }
    return true;
}

// Loads 1 to 4 bytes as a number in the processor's byte order. On failure `value` is left as it
// was.
bool RUNCORREL_TARGET::load(std::uint32_t address, unsigned bytes, RUNCORREL_TIME t, std::uint32_t& value)
{
    std::uint8_t buffer[4];
    std::uint32_t done = 0;
    if (!access(address, buffer, bytes, false, t, done))
        return false;
    value = runcorrel_assemble(buffer, bytes, big_endian);
    return true;
}

// Stores the low `bytes` bytes of the value, at most 4. After false, some of them may already have
// been written.
bool RUNCORREL_TARGET::store(std::uint32_t address, std::uint32_t value, unsigned bytes, RUNCORREL_TIME t)
{
    std::uint8_t buffer[4];
    runcorrel_disassemble(value, buffer, bytes, big_endian);
    std::uint32_t done = 0;
    return access(address, buffer, bytes, true, t, done);
}

// Overwrites part of an answer from the script, a row of records of one control byte and its
// replacement bytes. The high four bits of the control byte, times 4 and modulo the length, give
// the start; the low four give the count. For 0x23 and a length of 6, 8 % 6 = 2, so three bytes
// are replaced from index 2. Once the script is used up, answers pass unchanged.
void RUNCORREL_TARGET::script_answer(std::uint8_t* bytes, std::uint32_t length)
{
    if (length == 0 || answer_at >= answer_script.size())
        return;
    const std::uint8_t control = answer_script[answer_at++];
    const std::uint32_t from = (control >> 4) * 4u % length;
    // Cut at the end of the answer and of the script. A count of 0 still uses up the control byte.
    const std::size_t count = std::min<std::size_t>({control & 15u, length - from, answer_script.size() - answer_at});
    bool changed = false;
    for (std::size_t i = 0; i < count; ++i) {
        // Compared before overwriting, so a replacement equal to the real answer does not count as
        // a change.
        changed = changed || bytes[from + i] != answer_script[answer_at + i];
        bytes[from + i] = answer_script[answer_at + i];
    }
    answer_at += count;
    scripted_changes += changed ? 1 : 0;
}

// Called by start() for each flash operation, including those that are then made to fail.
void RUNCORREL_TARGET::count_flash_operation()
{
    ++flash_operations;
    if (hook && flash_operations == hook_at) {
        // The hook is cleared before it is called, so it runs once and may itself install another
        // one.
        const std::function<void()> call = hook;
        hook = nullptr;
        call();
    }
}

// Reads one byte of the debug memory as the processor addresses it, while ocimem holds whole words
// as numbers. In big endian order index 5 is word 1, lane 3 - 1 = 2, so bits 16 to 23.
std::uint8_t RUNCORREL_TARGET::oci_byte(unsigned index) const
{
    const unsigned lane = big_endian ? 3 - index % 4 : index % 4;
    return static_cast<std::uint8_t>(ocimem[index / 4] >> (8 * lane));
}

void RUNCORREL_TARGET::set_oci_byte(unsigned index, std::uint8_t value)
{
    const unsigned lane = big_endian ? 3 - index % 4 : index % 4;
    std::uint32_t& word = ocimem[index / 4];
    // Clears the one lane and puts in the new byte; the other three bytes of the word are kept.
    word = (word & ~(0xFFu << (8 * lane))) | (std::uint32_t(value) << (8 * lane));
}

// ---------------------------------------------------------------------------------------------
struct RUNCORREL_TARGET_BUILDER::DATA
{
    // The target being built, made on first use (so that a builder whose target was installed
    // makes its next one only when it builds again).
    RUNCORREL_TARGET& get()
    {
        if (!target)
            target = std::make_shared<RUNCORREL_TARGET>();
        return *target;
    }

    RUNCORREL_MODEL* add(const std::string& name, std::unique_ptr<RUNCORREL_MODEL> model)
    {
        // Names must be unique, as the test functions find a model by its name.
        RUNCORREL_ASSERT(get().models.count(name) == 0);
        // Taken before the move. The model itself does not move, so this pointer, which the ports
        // keep, is valid as long as the target owns the model.
        RUNCORREL_MODEL* raw = model.get();
        get().models[name] = std::move(model);
        return raw;
    }

    std::shared_ptr<RUNCORREL_TARGET> target;
};

RUNCORREL_TARGET_BUILDER::RUNCORREL_TARGET_BUILDER() : m_data(new DATA) {}

RUNCORREL_TARGET_BUILDER::~RUNCORREL_TARGET_BUILDER()
{
    delete m_data;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::processor(bool big_endian, int log2_dwidth, std::uint32_t reset_vector)
{
    // Allows widths of 8, 16 and 32.
    RUNCORREL_ASSERT(log2_dwidth >= 3 && log2_dwidth <= 5);
    m_data->get().big_endian = big_endian;
    m_data->get().log2_dwidth = log2_dwidth;
    m_data->get().reset_vector = reset_vector;
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::link(const std::string& cable_name, int device_index, int instance)
{
    m_data->get().cable_name = cable_name;
    m_data->get().device_index = device_index;
    m_data->get().instance = instance;
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::timings(const RUNCORREL_TIMINGS& timings)
{
    RUNCORREL_ASSERT(timings.loops_per_second > 0);
    m_data->get().timings = timings;
    // Only the starting value: runcorrel_test_set_command_latency can change it later without
    // touching the timings.
    m_data->get().command_latency_us = timings.command_us;
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::ram(const std::string& name, std::uint32_t base, std::uint32_t bytes)
{
    RUNCORREL_ASSERT(base % 4 == 0 && bytes > 0);
    RUNCORREL_MODEL* model = m_data->add(name, runcorrel_make_ram(m_data->get(), bytes));
    // Rounded just as runcorrel_make_ram rounds, so the port ends where the model's bytes end.
    m_data->get().add_port(base, (bytes + 3) & ~3u, 4, model, 0);
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::sysid(const std::string& name, std::uint32_t base, std::uint32_t id,
                                                          std::uint32_t timestamp)
{
    RUNCORREL_ASSERT(base % 4 == 0);
    RUNCORREL_MODEL* model = m_data->add(name, runcorrel_make_sysid(m_data->get(), id, timestamp));
    m_data->get().add_port(base, 8, 4, model, 0);
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::cfi(const std::string& name, std::uint32_t base, const RUNCORREL_CFI& flash)
{
    const unsigned width = runcorrel_cfi_bus_bytes(flash);
    // Bus words are counted from the port's base, so an aligned base makes them aligned addresses
    // too.
    RUNCORREL_ASSERT(base % width == 0);
    RUNCORREL_MODEL* model = m_data->add(name, runcorrel_make_cfi(m_data->get(), flash));
    m_data->get().add_port(base, runcorrel_cfi_bus_bytes_total(flash), width, model, 0);
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::spi(const std::string& name, std::uint32_t registers,
                                                        unsigned select_bits, const RUNCORREL_SERIAL_FLASH& flash)
{
    RUNCORREL_ASSERT(registers % 4 == 0 && select_bits >= 1 && select_bits <= 32);
    RUNCORREL_MODEL* model = m_data->add(name, runcorrel_make_spi(m_data->get(), select_bits, flash));
    // Only the registers are mapped, eight words of 4 bytes; the flash contents are reached
    // through commands.
    m_data->get().add_port(registers, 32, 4, model, 0);
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::zpdq(const std::string& name, std::uint32_t csr, std::uint32_t window,
                                                         const RUNCORREL_SERIAL_FLASH& flash)
{
    RUNCORREL_ASSERT(csr % 4 == 0 && window % 4 == 0);
    RUNCORREL_MODEL* model = m_data->add(name, runcorrel_make_zpdq(m_data->get(), flash));
    // One model behind two ports: it tells the registers (index 0) from the memory window (index
    // 1) by the index passed with each access.
    m_data->get().add_port(csr, 32, 4, model, 0);
    m_data->get().add_port(window, runcorrel_serial_size(flash), 4, model, 1);
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::onchip(const std::string& name, std::uint32_t csr,
                                                           std::uint32_t window, const RUNCORREL_ONCHIP& flash)
{
    RUNCORREL_ASSERT(csr % 4 == 0 && window % 4 == 0);
    RUNCORREL_MODEL* model = m_data->add(name, runcorrel_make_onchip(m_data->get(), flash));
    // Two registers, status at offset 0 and control at 4; the window is again port index 1 of the
    // same model.
    m_data->get().add_port(csr, 8, 4, model, 0);
    m_data->get().add_port(window, runcorrel_onchip_size(flash), 4, model, 1);
    return *this;
}

RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::stuck_high(const std::string& name)
{
    // The device must have been added under this name before.
    const auto it = m_data->get().models.find(name);
    RUNCORREL_ASSERT(it != m_data->get().models.end());
    it->second->stuck_high = true;
    return *this;
}

// The address is that of a single byte: an access across it moves the bytes before it and then
// fails.
RUNCORREL_TARGET_BUILDER& RUNCORREL_TARGET_BUILDER::failing_address(std::uint32_t address)
{
    m_data->get().failing_addresses.insert(address);
    return *this;
}

namespace {

// The storage of the access log of the target that runcorrel_test_reset ended, empty, for the
// next target installed: the runs of one process log about as much each, and a log grown anew
// for every run is mostly fresh pages.
RUNCORREL_ACCESS_LOG& runcorrel_spare_log()
{
    static RUNCORREL_ACCESS_LOG log;
    return log;
}

}  // namespace

// Makes the built target the current one in place of any before it. The builder can be used again
// and then starts on a new target. With nothing configured, get() still supplies a default target.
void RUNCORREL_TARGET_BUILDER::install()
{
    // Takes over the log storage left by the last run and leaves this target's own in its place.
    std::swap(m_data->get().log, runcorrel_spare_log());
    m_data->get().log.clear();
    m_data->get().logs_accesses = true;
    runcorrel_target() = std::move(m_data->target);
    m_data->target.reset();
}

// ---------------------------------------------------------------------------------------------
namespace {

// Null when no target is installed or no model has the name, so callers must check. The pointer
// lasts only as long as the target does.
RUNCORREL_MODEL* model_named(const std::string& name)
{
    const auto& target = runcorrel_target();
    if (!target)
        return nullptr;
    const auto it = target->models.find(name);
    return it == target->models.end() ? nullptr : it->second.get();
}

}  // namespace

void runcorrel_test_reset()
{
    std::shared_ptr<RUNCORREL_TARGET>& target = runcorrel_target();
    // The log is taken only if nobody else holds the target; another owner may still be using it.
    if (target && target.use_count() == 1) {
        target->log.clear();
        std::swap(target->log, runcorrel_spare_log());
    }
    // Gives up this reference; a target that is still held elsewhere lives on until its last owner
    // lets go.
    target.reset();
}

void runcorrel_test_script_open(const std::vector<std::pair<int, int>>& answers)
{
    if (auto& target = runcorrel_target())
        target->open_answers.assign(answers.begin(), answers.end());
}

void runcorrel_test_fail_lock(unsigned times)
{
    if (auto& target = runcorrel_target())
        target->lock_failures = times;
}

void runcorrel_test_fail_reset(unsigned times)
{
    if (auto& target = runcorrel_target())
        target->reset_failures = times;
}

void runcorrel_test_set_command_latency(std::uint64_t microseconds)
{
    if (auto& target = runcorrel_target())
        target->command_latency_us = microseconds;
}

void runcorrel_test_hang_command(unsigned nth)
{
    // Counts from the commands already sent: after 5 commands, nth = 2 marks number 7. An nth of 0
    // is ignored.
    if (auto& target = runcorrel_target(); target && nth > 0)
        target->hanging_commands.insert(target->commands_sent + nth);
}

// An unknown name is ignored without any notice, as in runcorrel_test_fill.
void runcorrel_test_fail_flash(const std::string& name, std::uint32_t offset, unsigned times)
{
    if (RUNCORREL_MODEL* model = model_named(name))
        model->fail_flash(offset, times);
}

void runcorrel_test_flash_hook(unsigned operations, std::function<void()> hook)
{
    if (auto& target = runcorrel_target()) {
        // Relative to now: 1 runs the hook at the next operation. 0 names the count already
        // reached, which the next operation steps past. A hook still waiting is replaced.
        target->hook_at = target->flash_operations + operations;
        target->hook = std::move(hook);
    }
}

unsigned runcorrel_test_flash_operations()
{
    const auto& target = runcorrel_target();
    return target ? target->flash_operations : 0;
}

void runcorrel_test_script_answers(const std::vector<std::uint8_t>& script)
{
    if (auto& target = runcorrel_target()) {
        target->answer_script = script;
        // A new script starts at its first byte; scripted_changes is not reset and keeps adding
        // up.
        target->answer_at = 0;
    }
}

unsigned runcorrel_test_scripted_changes()
{
    const auto& target = runcorrel_target();
    return target ? target->scripted_changes : 0;
}

std::vector<RUNCORREL_ACCESS> runcorrel_test_access_log()
{
    const auto& target = runcorrel_target();
    return target ? target->log.entries() : std::vector<RUNCORREL_ACCESS>();
}

void runcorrel_test_clear_access_log()
{
    if (auto& target = runcorrel_target())
        target->log.clear();
}

std::vector<std::uint8_t> runcorrel_test_contents(const std::string& name)
{
    const RUNCORREL_MODEL* model = model_named(name);
    return model ? model->contents() : std::vector<std::uint8_t>();
}

void runcorrel_test_fill(const std::string& name, std::uint32_t offset, const std::vector<std::uint8_t>& bytes)
{
    if (RUNCORREL_MODEL* model = model_named(name))
        model->fill(offset, bytes);
}

bool runcorrel_test_block_locked(const std::string& name, std::uint32_t offset)
{
    const RUNCORREL_MODEL* model = model_named(name);
    return model != nullptr && model->block_locked(offset);
}

bool runcorrel_test_four_byte_mode(const std::string& name)
{
    const RUNCORREL_MODEL* model = model_named(name);
    return model != nullptr && model->four_byte_mode();
}

RUNCORREL_PROCESSOR runcorrel_test_processor()
{
    // All zero, which is also the answer when no target is installed.
    RUNCORREL_PROCESSOR state{};
    if (const auto& target = runcorrel_target()) {
        state.halted = target->halted;
        state.resets = target->resets;
        state.starts = target->starts;
        std::copy(std::begin(target->registers), std::end(target->registers), state.registers);
    }
    return state;
}

std::vector<std::uint32_t> runcorrel_test_debug_memory()
{
    const auto& target = runcorrel_target();
    // Without a target the result still has its OCIMEM_WORDS entries, all 0, so callers may index
    // it.
    if (!target)
        return std::vector<std::uint32_t>(KIVO2OCI::OCIMEM_WORDS, 0);
    return std::vector<std::uint32_t>(std::begin(target->ocimem), std::end(target->ocimem));
}

std::uint64_t runcorrel_test_now()
{
    const auto& target = runcorrel_target();
    return target ? target->now : 0;
}

bool runcorrel_test_processor_held()
{
    const auto& target = runcorrel_target();
    return target && target->holder != nullptr;
}
