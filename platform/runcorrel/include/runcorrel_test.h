// Test interface of the debug link: the simulated target that sessions connect to, its faults
// and scripted answers, and what the tests observe (access log, device contents, processor
// state, the simulated clock).  Not for library code.
//
// The target.  One target per process at a time, built with RUNCORREL_TARGET_BUILDER and put
// in place by install(), or a board that a session opened by its cable name (runcorrel_board.h);
// sessions opened afterwards connect to it.  Its clock counts simulated
// microseconds from 0 and moves with every link call (each costs access_us plus word_us per
// 32-bit word moved), with every wait of the link, and with the monitors' run time; nothing
// sleeps.  Devices sit at their base addresses; an access is split into the bus words of the
// device it reaches.  Flash models erase to 0xFF, program by clearing bits only, stay busy for
// their program and erase times and ignore commands while busy.
//
// Monitors.  Commands run on the host, on the simulated target, by the role in word 0 of the
// loaded code (RUNCORREL_ROLE); parameters come from the loaded, patched words:
//   - CFI command set 2: word 97 (word programming) or 115 (buffer programming) = device size - 1,
//     the mask of the unlock addresses and of failing addresses;
//   - CFI command set 1: word 83 = wait loops for one word program (erase waits 65536 times as
//     long); the processor runs loops_per_second loops;
//   - SPI transfer: the register offsets are the offset fields (bits 6 to 21) of its load and
//     store words relative to register 20 (bits under 0xF800003D equal to 0xA0000035); each must
//     be a register index (0 to 5) times the processor's bus bytes, and registers 0, 1, 2, 3
//     and 5 must all be named, else the command fails.
// Command codes (low 8 bits of the command word; the words before it are its parameters):
//   flash monitors   8 erase (first, second word as the flash programmer sends them), 12 program
//                    (count = bytes from the buffer start; CFI: bits 8 to 15 = log2 write
//                    buffer); result word: retries (0 to 3), or on failure 0xFC000000 | address
//                    (CFI, address masked with 0x3FFFFFF and, set 2, the size mask),
//                    0x04000000 | offset (on-chip), 0x80000000 | offset (ZPDQ); offsets count
//                    from the start of the flash's memory window.
//   checksum         4 with count n: n (address, length) pairs at the buffer start become n
//                    (word sum, blank flag) pairs there; 12 with count n: compare n words at the
//                    buffer start with memory from the parameter address, answer at the buffer
//                    start (0 equal, 1 different, 2 unreadable).
//   SPI transfer     (sent << 22) | (received << 12) | 0x800 (write enable first, once the
//                    flash is no longer busy) | 0x400 (wait until ready); sent bytes in the last
//                    whole words of the buffer, received bytes to the buffer start, both in
//                    memory order.  The status command 0x05 sent alone with nothing to receive
//                    waits until the flash is ready.
//   calibration      12 counts loops until the stop word; then the count is the result word.
//   the stop word (command word 4 alone) ends a hanging command (its status becomes failed).
// A command the monitor cannot run (unknown role or code, a count past its buffer, a wrong
// patch, an address it cannot reach) fails at once: monitor status 2, and the reads queued
// after it fail until a monitor is selected again.  A monitor that polls a device that never
// finishes hangs.
#ifndef RUNCORREL_TEST_H
#define RUNCORREL_TEST_H

#include "kivo2oci.h"
#include "runcorrel_board.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

enum RUNCORREL_ROLE : std::uint32_t
{
    RUNCORREL_ROLE_CFI2_8_WORD = 1,
    RUNCORREL_ROLE_CFI2_8_BUFFER = 2,
    RUNCORREL_ROLE_CFI2_16_WORD = 3,
    RUNCORREL_ROLE_CFI2_16_BUFFER = 4,
    RUNCORREL_ROLE_CFI2_32_WORD = 5,
    RUNCORREL_ROLE_CFI2_32_BUFFER = 6,
    RUNCORREL_ROLE_CFI1_8 = 7,
    RUNCORREL_ROLE_CFI1_16 = 8,
    RUNCORREL_ROLE_CFI1_32 = 9,
    RUNCORREL_ROLE_CFI1_PAIRED_X16 = 10,
    RUNCORREL_ROLE_CHECKSUM = 11,
    RUNCORREL_ROLE_SPI = 12,
    RUNCORREL_ROLE_ZPDQ = 13,
    RUNCORREL_ROLE_CALIBRATION = 14,
    RUNCORREL_ROLE_ONCHIP = 15
};

class RUNCORREL_EXPORT RUNCORREL_TARGET_BUILDER
{
public:
    RUNCORREL_TARGET_BUILDER();
    ~RUNCORREL_TARGET_BUILDER();

    // Defaults: little-endian 32-bit processor, reset vector 0, cable "USB-Kivo [1-1]",
    // device 1, instance 0, the default timings.
    RUNCORREL_TARGET_BUILDER& processor(bool big_endian, int log2_dwidth, std::uint32_t reset_vector);
    RUNCORREL_TARGET_BUILDER& link(const std::string& cable_name, int device_index, int instance);
    RUNCORREL_TARGET_BUILDER& timings(const RUNCORREL_TIMINGS& timings);
    // Devices, each under a name for the test interface.  Ranges must not overlap.
    RUNCORREL_TARGET_BUILDER& ram(const std::string& name, std::uint32_t base, std::uint32_t bytes);
    RUNCORREL_TARGET_BUILDER& sysid(const std::string& name, std::uint32_t base, std::uint32_t id, std::uint32_t timestamp);
    RUNCORREL_TARGET_BUILDER& cfi(const std::string& name, std::uint32_t base, const RUNCORREL_CFI& flash);
    // The older SPI controller (registers 0 to 5 at `registers`) with `select_bits` working
    // slave-select bits (1 to 32) and the flash on select bit 0.
    RUNCORREL_TARGET_BUILDER& spi(const std::string& name, std::uint32_t registers, unsigned select_bits,
                                  const RUNCORREL_SERIAL_FLASH& flash);
    // The newer controller: its registers at `csr`, the flash's memory window at `window`.
    RUNCORREL_TARGET_BUILDER& zpdq(const std::string& name, std::uint32_t csr, std::uint32_t window,
                                   const RUNCORREL_SERIAL_FLASH& flash);
    RUNCORREL_TARGET_BUILDER& onchip(const std::string& name, std::uint32_t csr, std::uint32_t window,
                                     const RUNCORREL_ONCHIP& flash);
    // Faults: reads of the named device return all ones; every link access that touches the
    // address fails there.
    RUNCORREL_TARGET_BUILDER& stuck_high(const std::string& name);
    RUNCORREL_TARGET_BUILDER& failing_address(std::uint32_t address);

    // Replaces the process's target (and forgets the scripts, log and hook of the old one).
    void install();

private:
    struct DATA;
    DATA* m_data;
};

// Forgets the target and everything scripted.
RUNCORREL_EXPORT void runcorrel_test_reset();

// A query table for the part: QRY, the algorithm (1 for set 1, 2 for set 2), the interface
// code and size of `part_bits`, the timeouts stated from the part's own program and erase times
// (`timing`), the write buffer, the erase regions of `blocks`
// (in reverse for a top-boot set-2 part) and a primary extended table at 0x40 whose byte 15
// is 3 for `top_boot`, else 2.
RUNCORREL_EXPORT std::vector<std::uint8_t> runcorrel_test_cfi_table(const RUNCORREL_CFI& flash, bool top_boot = false);

// Scripted answers of the next open_internal calls, (result, detail) each, in order.
RUNCORREL_EXPORT void runcorrel_test_script_open(const std::vector<std::pair<int, int>>& answers);
// The next `times` calls of lock, reset_and_enter_debug_mode fail.
RUNCORREL_EXPORT void runcorrel_test_fail_lock(unsigned times);
RUNCORREL_EXPORT void runcorrel_test_fail_reset(unsigned times);
// The monitor's latency beside its flash waits (default: the timings' command_us).
RUNCORREL_EXPORT void runcorrel_test_set_command_latency(std::uint64_t microseconds);
// The `nth` command sent from now on (1 = the next) hangs until the stop word.
RUNCORREL_EXPORT void runcorrel_test_hang_command(unsigned nth);
// Program or erase operations of the named flash that touch the offset fail `times` times.
RUNCORREL_EXPORT void runcorrel_test_fail_flash(const std::string& name, std::uint32_t offset, unsigned times);
// Called once, when the `operations`-th program or erase operation of any flash starts.
RUNCORREL_EXPORT void runcorrel_test_flash_hook(unsigned operations, std::function<void()> hook);
RUNCORREL_EXPORT unsigned runcorrel_test_flash_operations();
// Called once, when the next save of a board's contents has written its temporary file and not
// yet put it in place.
RUNCORREL_EXPORT void runcorrel_test_save_hook(std::function<void()> hook);
// Called once, when the next save of a board's contents syncs its temporary file, which is then
// put in place.
RUNCORREL_EXPORT void runcorrel_test_save_sync_hook(std::function<void()> hook);
// Scripted answers: every answer read from the target from now on (the bytes of a read_memory,
// a completed read of debug memory) takes the script's next byte: 0 leaves it as the target
// gave it; otherwise bits 4 to 7 pick a word of the answer (modulo its length) and bits 0 to 3
// say how many of the script's following bytes replace the answer's bytes from there (fewer at
// the answer's or the script's end).  Past the script's end answers are left alone.  The count
// is of answers whose bytes a script byte really changed.
RUNCORREL_EXPORT void runcorrel_test_script_answers(const std::vector<std::uint8_t>& script);
RUNCORREL_EXPORT unsigned runcorrel_test_scripted_changes();

enum RUNCORREL_ACCESS_KIND
{
    RUNCORREL_READ,           // read_memory (data: the bytes read)
    RUNCORREL_WRITE,          // write_memory (data: the bytes written)
    RUNCORREL_COMMAND,        // send_command (words: the words sent)
    RUNCORREL_OCIMEM_WRITE,   // write_ocimem (address: word, length: bytes)
    RUNCORREL_OCIMEM_READ,    // read_ocimem queued (address: word, length: bytes)
    RUNCORREL_MONITOR_LOAD    // a monitor was loaded (address: first word, length: words)
};

struct RUNCORREL_ACCESS
{
    RUNCORREL_ACCESS_KIND kind;
    std::uint32_t address;
    std::uint32_t length;
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> words;
    std::uint64_t time_us;
    bool ok;
};

RUNCORREL_EXPORT std::vector<RUNCORREL_ACCESS> runcorrel_test_access_log();
RUNCORREL_EXPORT void runcorrel_test_clear_access_log();
// Whether the link logs its accesses (on at the start): process-wide, for every target from now
// on.  A caller that never looks at the log (a fuzz target) turns it off; while off, nothing is
// added to any target's log.  Only targets that RUNCORREL_TARGET_BUILDER installed log: a board
// opened by its cable name never does.
RUNCORREL_EXPORT void runcorrel_test_log_accesses(bool on);

// The named device's contents as the processor reads them in memory order (for a controller:
// its flash, from offset 0); filling writes them without any flash command.
RUNCORREL_EXPORT std::vector<std::uint8_t> runcorrel_test_contents(const std::string& name);
RUNCORREL_EXPORT void runcorrel_test_fill(const std::string& name, std::uint32_t offset,
                                          const std::vector<std::uint8_t>& bytes);
// Set-1 lock bit of the block holding the offset (CFI parts; both parts when paired).
RUNCORREL_EXPORT bool runcorrel_test_block_locked(const std::string& name, std::uint32_t offset);
// The serial flash's 4-byte address mode (older controller).
RUNCORREL_EXPORT bool runcorrel_test_four_byte_mode(const std::string& name);

struct RUNCORREL_PROCESSOR
{
    bool halted;
    unsigned resets;
    unsigned starts;              // leave_debug_mode calls
    std::uint32_t registers[33];  // 0 to 31, and 32 the program counter
};
RUNCORREL_EXPORT RUNCORREL_PROCESSOR runcorrel_test_processor();
RUNCORREL_EXPORT std::vector<std::uint32_t> runcorrel_test_debug_memory();  // 256 words
RUNCORREL_EXPORT std::uint64_t runcorrel_test_now();
// Whether a session holds the processor now.
RUNCORREL_EXPORT bool runcorrel_test_processor_held();

#endif
