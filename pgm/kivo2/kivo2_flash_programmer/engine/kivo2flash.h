// The flash session: a debug-link session with the soft processor plus what the programmer
// needs to drive a flash through it.  Flash commands run either through a monitor program in
// the processor's debug memory (the host sends commands and collects one result word each) or,
// in single-access mode, as single debug-link accesses made by the host.
//
// Every operation here locks the session around itself and selects its monitor each time (the
// checksum, SPI and calibration monitors share the debug memory with the flash monitor).  A
// session that cannot be locked gives -1 at once.  Waits are bounded: every command carries a
// timeout, and a command that overruns it is stopped (recover_timed_out_command).
//
// Threading: one session is used by the engine's thread only.
#pragma once

#include "kivo2oci.h"

#include <cstdint>

class KIVO2FLASH : public KIVO2DEBUG
{
public:
    using ERASE_ROUTINE = int (*)(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset);
    using PROGRAM_ROUTINE = int (*)(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset,
                                    std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);

    KIVO2FLASH(const char* cable_name, int device_index, int instance);
    ~KIVO2FLASH() override;

    // Set by the engine before the driver is created.
    bool m_single_access = false;
    // CFI: bytes of the device (the size mask of the set-2 monitors and of failing addresses).
    std::uint32_t m_device_size = 0;
    // The monitor for erase and program, chosen by the driver; null when none fits.
    const KIVO2OCI::MONITOR_INFO* m_flash_monitor = nullptr;
    // CFI command set 1: program commands carry the block address instead of the base.
    bool m_block_address_commands = false;
    // CFI: log2 of the bus width in bits (3, 4 or 5), log2 of the write buffer (0 = none).
    std::uint32_t m_data_width = 0;
    std::uint32_t m_write_buffer = 0;
    // CFI single-access routines of the flash's command set.
    ERASE_ROUTINE m_erase_routine = nullptr;
    PROGRAM_ROUTINE m_program_routine = nullptr;
    // Allowance for program commands, microseconds per byte.
    std::uint32_t m_program_time_per_byte = 0;
    // CFI command set 1: the monitor's wait loops for one word program.
    std::uint32_t m_timeout_loops = 0;
};

// The fifteen monitor programs, by role.
enum KIVO2_MONITOR
{
    KIVO2_MONITOR_CFI2_8_WORD,
    KIVO2_MONITOR_CFI2_8_BUFFER,
    KIVO2_MONITOR_CFI2_16_WORD,
    KIVO2_MONITOR_CFI2_16_BUFFER,
    KIVO2_MONITOR_CFI2_32_WORD,
    KIVO2_MONITOR_CFI2_32_BUFFER,
    KIVO2_MONITOR_CFI1_8,
    KIVO2_MONITOR_CFI1_16,
    KIVO2_MONITOR_CFI1_32,
    KIVO2_MONITOR_CFI1_PAIRED_X16,
    KIVO2_MONITOR_CHECKSUM,
    KIVO2_MONITOR_SPI,
    KIVO2_MONITOR_ZPDQ,
    KIVO2_MONITOR_CALIBRATION,
    KIVO2_MONITOR_ONCHIP,
    KIVO2_MONITOR_COUNT
};
const KIVO2OCI::MONITOR_INFO* kivo2_monitor(KIVO2_MONITOR monitor);

// Creates the session (handed out even on failure, for the caller to delete) and opens it;
// the result of open_internal, its detail code in `detail`.
int open_flash_session(const char* cable_name, int device_index, int instance, KIVO2FLASH*& session, int& detail);

void select_zpdq_monitor(KIVO2FLASH* session);
void select_onchip_monitor(KIVO2FLASH* session);
// Loops per second of the processor's wait loop (0 when the count could not be read).
unsigned calibrate_timeout_loops(KIVO2FLASH* session, std::uint32_t base);
// The CFI flash's monitor, single-access routines and timing for its algorithm (1 or 3: command
// set 1; 2: command set 2) and bus width (log2 of the bits); false when no monitor fits.
bool configure_cfi_algorithm(KIVO2FLASH* session, std::uint32_t base, std::uint32_t algorithm,
                             std::uint32_t data_width, std::uint32_t write_buffer, std::uint32_t device_size,
                             std::uint32_t word_program_timeout, std::uint32_t buffer_program_timeout);

// Sends first word, second word, command word and queues a read of the result word into
// `slot`; false (nothing queued) when the command could not be sent.
bool queue_command(KIVO2FLASH* session, std::uint32_t command, std::uint32_t first, std::uint32_t second,
                   std::uint32_t* slot, unsigned timeout_ms);
// Stops a command that overran its timeout.  False when no command is unfinished.
bool recover_timed_out_command(KIVO2FLASH* session);

// 0 success, 1 failure, -1 session busy.
int erase_cfi_block(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset);
int erase_zpdq_block(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset);
int erase_onchip_block(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t offset);

// Bytes programmed (all of them, or those before the failing byte); -1 when the session cannot
// be locked or the results cannot be collected.
int program_cfi(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset, std::uint32_t offset,
                const std::uint8_t* data, std::uint32_t length);
int program_zpdq(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                 const std::uint8_t* data, std::uint32_t length);
int program_onchip(KIVO2FLASH* session, std::uint32_t csr, std::uint32_t base, std::uint32_t offset,
                   const std::uint8_t* data, std::uint32_t length);

// A range to checksum on the target and its answer.
struct KIVO2_CHECKSUM_RANGE
{
    std::uint32_t offset;
    std::uint32_t length;
};
struct KIVO2_CHECKSUM_RESULT
{
    std::uint32_t checksum;  // 32-bit word sum in the processor's byte order
    bool blank;              // the range reads as all 0xFF
};
// 0; 4 when the results cannot be read; -1 when the session cannot be locked.
int checksum_ranges(KIVO2FLASH* session, std::uint32_t base, const KIVO2_CHECKSUM_RANGE* ranges,
                    KIVO2_CHECKSUM_RESULT* results, unsigned count);
// 0 equal, 1 or 2 different (2: unreadable, or the answer could not be collected), -1 when the
// session cannot be locked.
int compare_on_target(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset, const std::uint8_t* data,
                      std::uint32_t length);

// One SPI transfer through the older controller's registers: 0 or -1.
int spi_transfer(KIVO2FLASH* session, std::uint32_t registers, const std::uint8_t* send, unsigned send_length,
                 std::uint8_t* receive, unsigned receive_length, bool write_enable, bool wait_ready);

// Reads length bytes at address in accesses of at most 4 KiB: the number of bytes read before the
// first failed or short access (length when all were read).
int read_in_pieces(KIVO2FLASH* session, std::uint32_t address, std::uint8_t* buffer, std::uint32_t length);

// One memory access, traced with the debug flag: the result of read_memory / write_memory.
int traced_read(KIVO2FLASH* session, std::uint32_t address, void* buffer, std::uint32_t length);
int traced_write(KIVO2FLASH* session, std::uint32_t address, const void* data, std::uint32_t length);
