// The simulated target behind the debug link (library-internal): the processor, its debug
// memory, the address space with its devices, the simulated clock, and what the test
// interface scripts and observes.
#pragma once

#include "kivo2oci.h"
#include "runcorrel_test.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using RUNCORREL_TIME = std::uint64_t;  // simulated microseconds
constexpr RUNCORREL_TIME RUNCORREL_NEVER = ~RUNCORREL_TIME(0);

class RUNCORREL_TARGET;

// Value of `n` bytes in memory order as a processor of this byte order loads it, and back.
std::uint32_t runcorrel_assemble(const std::uint8_t* bytes, unsigned n, bool big_endian);
void runcorrel_disassemble(std::uint32_t value, std::uint8_t* bytes, unsigned n, bool big_endian);

// Cells of a flash memory: erased to 0xFF, programmed by clearing bits, busy for the
// duration of each operation, with injected failures.
class RUNCORREL_FLASH_CELLS
{
public:
    // Erased cells; their array may reuse the storage of cells destroyed before on this thread.
    RUNCORREL_FLASH_CELLS(RUNCORREL_TARGET& target, std::uint64_t bytes, const RUNCORREL_FLASH_TIMING& timing);
    RUNCORREL_FLASH_CELLS(const RUNCORREL_FLASH_CELLS&) = delete;
    RUNCORREL_FLASH_CELLS& operator=(const RUNCORREL_FLASH_CELLS&) = delete;
    ~RUNCORREL_FLASH_CELLS();

    bool busy(RUNCORREL_TIME t) const { return t < m_busy_until; }
    RUNCORREL_TIME busy_until() const { return m_busy_until; }
    // Starts an operation over [offset, offset + length) lasting `duration`: counts it and makes
    // the cells busy.  False when an injected failure hits it (the cells stay as they are).
    bool start(std::uint32_t offset, std::uint32_t length, RUNCORREL_TIME t, std::uint64_t duration);
    void program(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
    void program_byte(std::uint32_t offset, std::uint8_t value);
    void erase(std::uint32_t offset, std::uint32_t length);
    void fail_at(std::uint32_t offset, unsigned times) { m_failing[offset] = times; }

    std::vector<std::uint8_t> bytes;
    RUNCORREL_FLASH_TIMING timing;

private:
    RUNCORREL_TARGET& m_target;
    RUNCORREL_TIME m_busy_until = 0;
    std::map<std::uint32_t, unsigned> m_failing;
};

// A device model: one or more ports (address ranges) onto one state.  Ports are accessed in
// whole bus words of memory-order bytes.
class RUNCORREL_MODEL
{
public:
    explicit RUNCORREL_MODEL(RUNCORREL_TARGET& target) : m_target(target) {}
    virtual ~RUNCORREL_MODEL();

    virtual void read(int port, std::uint32_t offset, std::uint8_t* bytes, RUNCORREL_TIME t) = 0;
    virtual void write(int port, std::uint32_t offset, const std::uint8_t* bytes, const bool* enabled,
                       RUNCORREL_TIME t) = 0;
    // Reads the `length` bytes of whole bus words from the word at `offset` in one go, where
    // reading them leaves the model as it was (memory, a flash reading its array): the bytes are
    // those that reading word by word would give.  False when the model reads nothing this way
    // (the caller reads word by word).
    virtual bool read_words(int port, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length, RUNCORREL_TIME t);
    // When the flash behind the model is idle again (RUNCORREL_NEVER: it never will be).
    virtual RUNCORREL_TIME ready_time(RUNCORREL_TIME t) const { return t; }
    // For an SPI controller whose receive register is the word at `offset`, its transmit
    // register the next: sends the `out_count` bytes of `out`, then `in_count` zero bytes whose
    // answers go to `in`, each as a word store of the byte to the transmit register followed by
    // a word load of the receive register would, leaving the model as those would.  False when
    // the model has no such registers there (the caller stores and loads word by word).
    virtual bool spi_transfer(int port, std::uint32_t offset, const std::uint8_t* out, std::size_t out_count,
                              std::uint8_t* in, std::size_t in_count, RUNCORREL_TIME t);

    // Test interface: contents in memory order, filling without commands, faults.
    virtual std::vector<std::uint8_t> contents() const = 0;
    virtual void fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) = 0;
    virtual void fail_flash(std::uint32_t offset, unsigned times);
    virtual bool block_locked(std::uint32_t offset) const;
    virtual bool four_byte_mode() const;

    bool stuck_high = false;

protected:
    RUNCORREL_TARGET& m_target;
};

// A model whose contents are one array of flash cells, kept in memory order.  The cells are
// the derived model's; the base only refers to them.
class RUNCORREL_CELLS_MODEL : public RUNCORREL_MODEL
{
public:
    RUNCORREL_CELLS_MODEL(RUNCORREL_TARGET& target, RUNCORREL_FLASH_CELLS& cells)
        : RUNCORREL_MODEL(target), m_flash_cells(cells)
    {
    }
    RUNCORREL_TIME ready_time(RUNCORREL_TIME t) const override;
    std::vector<std::uint8_t> contents() const override;
    void fill(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) override;
    void fail_flash(std::uint32_t offset, unsigned times) override;

private:
    RUNCORREL_FLASH_CELLS& m_flash_cells;
};

struct RUNCORREL_PORT
{
    std::uint32_t base;
    std::uint64_t size;
    unsigned bus_bytes;
    RUNCORREL_MODEL* model;
    int index;
};

struct RUNCORREL_LINK;

// The link's accesses as runcorrel_test_access_log answers them, kept compact: the entries
// refer to their data and words in two shared arrays.
class RUNCORREL_ACCESS_LOG
{
public:
    // Adds an entry, unless logging is off (runcorrel_test_log_accesses).
    void add(RUNCORREL_ACCESS_KIND kind, std::uint32_t address, std::uint32_t length, bool ok, RUNCORREL_TIME time,
             const std::uint8_t* data, std::size_t bytes, const std::uint32_t* words, std::size_t word_count);
    std::vector<RUNCORREL_ACCESS> entries() const;
    void clear();

private:
    struct ENTRY
    {
        RUNCORREL_ACCESS_KIND kind;
        std::uint32_t address;
        std::uint32_t length;
        bool ok;
        RUNCORREL_TIME time;
        std::size_t data_at, data_bytes, words_at, word_count;
    };
    // Trivially copyable items, each append one copy; clear keeps the storage.  A moved-from
    // array is empty.
    template <typename T>
    struct ARRAY
    {
        ARRAY() = default;
        ARRAY(ARRAY&& other) noexcept { *this = std::move(other); }
        ARRAY& operator=(ARRAY&& other) noexcept
        {
            items = std::move(other.items);
            size = std::exchange(other.size, 0);
            capacity = std::exchange(other.capacity, 0);
            return *this;
        }
        void append(const T* from, std::size_t count);

        std::unique_ptr<T[]> items;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    std::vector<ENTRY> m_entries;
    ARRAY<std::uint8_t> m_data;
    ARRAY<std::uint32_t> m_words;
};

class RUNCORREL_TARGET
{
public:
    RUNCORREL_TARGET();
    ~RUNCORREL_TARGET();

    // Address space.  False when a byte could not be reached; `done` counts the bytes before it.
    bool access(std::uint32_t address, std::uint8_t* bytes, std::uint32_t length, bool write, RUNCORREL_TIME t,
                std::uint32_t& done);
    // Processor loads and stores of 1, 2 or 4 bytes (values in the processor's byte order).
    bool load(std::uint32_t address, unsigned bytes, RUNCORREL_TIME t, std::uint32_t& value);
    bool store(std::uint32_t address, std::uint32_t value, unsigned bytes, RUNCORREL_TIME t);
    const RUNCORREL_PORT* port_at(std::uint32_t address) const;
    // RUNCORREL_MODEL::spi_transfer on the controller whose receive register is at `registers`,
    // where the word stores and loads would each reach the model whole (one port of 32-bit
    // words, no failing address, lines not stuck); false when they would not, nothing done.
    bool spi_transfer(std::uint32_t registers, const std::uint8_t* out, std::size_t out_count, std::uint8_t* in,
                      std::size_t in_count, RUNCORREL_TIME t);
    void add_port(std::uint32_t base, std::uint64_t size, unsigned bus_bytes, RUNCORREL_MODEL* model, int index);

    void count_flash_operation();
    // Applies the answer script (runcorrel_test_script_answers) to an answer of `length` bytes.
    void script_answer(std::uint8_t* bytes, std::uint32_t length);
    std::uint64_t transfer_cost(std::uint64_t words) const { return timings.access_us + words * timings.word_us; }

    // Debug memory as bytes in memory order.
    std::uint8_t oci_byte(unsigned index) const;
    void set_oci_byte(unsigned index, std::uint8_t value);

    // Processor.
    bool big_endian = false;
    int log2_dwidth = 5;
    std::uint32_t reset_vector = 0;
    bool halted = false;
    unsigned resets = 0;
    unsigned starts = 0;
    std::uint32_t registers[33] = {};
    std::uint32_t ocimem[KIVO2OCI::OCIMEM_WORDS] = {};

    // Link.
    std::string cable_name = "USB-Kivo [1-1]";
    int device_index = 1;
    int instance = 0;
    RUNCORREL_TIMINGS timings;
    std::uint64_t command_latency_us = 100;
    RUNCORREL_TIME now = 0;
    RUNCORREL_TIME link_free = 0;
    RUNCORREL_LINK* holder = nullptr;

    // Devices.
    std::vector<RUNCORREL_PORT> ports;  // by base address; added only by add_port
    std::map<std::string, std::unique_ptr<RUNCORREL_MODEL>> models;
    std::set<std::uint32_t> failing_addresses;

    // Scripts and observations.
    std::deque<std::pair<int, int>> open_answers;
    unsigned lock_failures = 0;
    unsigned reset_failures = 0;
    unsigned commands_sent = 0;
    std::set<unsigned> hanging_commands;  // by command number
    unsigned hanging_from = 0;            // every command from this number on hangs (0: none)
    unsigned flash_operations = 0;
    unsigned hook_at = 0;
    std::function<void()> hook;
    RUNCORREL_ACCESS_LOG log;
    // Only a target that a test built (RUNCORREL_TARGET_BUILDER) logs its accesses: a board that a
    // caller opens by its cable name keeps no log, whose size would follow the number of accesses
    // rather than the flash.
    bool logs_accesses = false;
    std::vector<std::uint8_t> answer_script;
    std::size_t answer_at = 0;
    unsigned scripted_changes = 0;

    // A board's target (runcorrel_board.h): its files, its identity (the description's resolved
    // path, kept with the contents), its flash devices in description order, the flash
    // operations when its contents were last saved, and the open lock file that keeps other
    // processes off the board while a session holds it (-1: not held), beside the file that
    // holds the contents (the contents path walked, its symbolic links followed: shown as
    // `board_kept`, named `board_kept_name` in `board_folder`), in the folder the walk opened
    // when the board was taken (-1: none).
    std::string board_description;
    std::string board_identity;
    std::string board_contents;
    std::vector<std::string> board_flashes;
    unsigned board_saved_operations = 0;
    int board_lock = -1;
    int board_folder = -1;
    std::string board_kept;
    std::string board_kept_name;
    // The contents file found when the board was taken, or last saved, kept open until the board
    // is let go (-1: there was none), so that its inode cannot be reused: a save replaces that
    // file or none, whatever changed its metadata meanwhile.
    int board_kept_file = -1;
    // The description as it was read (device and inode), which no output may replace.
    std::uint64_t board_description_device = 0;
    std::uint64_t board_description_inode = 0;

private:
    // The port that an access of `bytes` at `address` reaches as one whole bus word, with no
    // failing address to stop it; null when the access goes piece by piece.
    const RUNCORREL_PORT* whole_word_port(std::uint32_t address, std::uint32_t bytes) const;

    mutable const RUNCORREL_PORT* m_recent_ports[2] = {};  // into `ports`, last found first; reset by add_port
};

// The installed target (null when none).
std::shared_ptr<RUNCORREL_TARGET>& runcorrel_target();

// The board a cable name names, locked for this process, loaded with what it kept and installed
// as the process's target (or the one a session holds now): 0; 37 when the name names no board;
// -6 when another process holds the board; -12 (posted) when there is not enough memory for its
// flash; -1 (posted) when its files cannot be read or its contents could not be kept.
int runcorrel_open_board(const std::string& cable, std::shared_ptr<RUNCORREL_TARGET>& opened);
// Saves the board's flash contents when an operation changed them since they were loaded or
// last saved, and lets other processes have the board: 0, or -1 (posted) when the contents
// could not be saved.
int runcorrel_close_board(RUNCORREL_TARGET& target);
// Lets other processes have a board that no session came to hold.
void runcorrel_release_board(RUNCORREL_TARGET& target);
// True, with `which` ("it is the board's contents file <file>"), when `path` (by any link or
// path form, existing or not) is one of the files of the board a session holds now: its
// description, its contents or its lock file, which no other output may replace.
bool runcorrel_board_file(const std::string& path, std::string& which);

// Models, by kind.
std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_ram(RUNCORREL_TARGET& target, std::uint32_t bytes);
std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_sysid(RUNCORREL_TARGET& target, std::uint32_t id, std::uint32_t timestamp);
std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_cfi(RUNCORREL_TARGET& target, const RUNCORREL_CFI& flash);
std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_spi(RUNCORREL_TARGET& target, unsigned select_bits,
                                                    const RUNCORREL_SERIAL_FLASH& flash);
std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_zpdq(RUNCORREL_TARGET& target, const RUNCORREL_SERIAL_FLASH& flash);
std::unique_ptr<RUNCORREL_MODEL> runcorrel_make_onchip(RUNCORREL_TARGET& target, const RUNCORREL_ONCHIP& flash);
std::uint64_t runcorrel_cfi_bus_bytes_total(const RUNCORREL_CFI& flash);  // size on the bus
unsigned runcorrel_cfi_bus_bytes(const RUNCORREL_CFI& flash);
std::uint64_t runcorrel_serial_size(const RUNCORREL_SERIAL_FLASH& flash);
std::uint64_t runcorrel_onchip_size(const RUNCORREL_ONCHIP& flash);

// A monitor command run on the target.
struct RUNCORREL_MONITOR_RUN
{
    enum OUTCOME
    {
        DONE,      // finished at `end`
        FAILED,    // the monitor could not run it; stopped at `end`
        HANG,      // polls for ever from `end` on
        COUNTING   // counts loops from `end` until the stop word
    };
    OUTCOME outcome;
    RUNCORREL_TIME end;
};

RUNCORREL_MONITOR_RUN runcorrel_run_monitor(RUNCORREL_TARGET& target, const KIVO2OCI::MONITOR_INFO& monitor,
                                            const std::uint32_t* params, unsigned param_count, std::uint32_t command,
                                            RUNCORREL_TIME start);
