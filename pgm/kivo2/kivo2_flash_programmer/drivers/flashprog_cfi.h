// The driver of a parallel NOR flash that answers the Common Flash Interface query, in the
// processor's address space at the base address.  Identify finds the bus width and the query
// table by probing, reads the autoselect codes, applies the override data of the device to the
// query and primary extended tables, turns the tables into erase regions, size and timeouts
// and chooses the monitor of the flash's command set.  It is the one driver that checksums on
// the target.
//
// Everything the tables say comes from the device or from override files, so it is bounded
// here: regions must lie inside the query table, the size and the write buffer must fit their
// shifts, timeouts saturate and the layout is summed in 64 bits.
#pragma once

#include "flashprog.h"

#include <cstdint>

class KIVO2FLASH;
struct OVERRIDE_SECTION;

// The single-access routines of the two command sets (their monitors do the same on the
// target), chosen by configure_cfi_algorithm.  Erase: 0, or 1.  Program: the bytes programmed
// (a bus word, a buffer or the set-1 access), or 0.
int cfi1_erase_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset);
int cfi1_program_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset, std::uint32_t offset,
                        const std::uint8_t* data, std::uint32_t length);
int cfi2_erase_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t offset);
int cfi2_word_program_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset,
                             std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
int cfi2_buffer_program_single(KIVO2FLASH* session, std::uint32_t base, std::uint32_t block_offset,
                               std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);

// Bytes of one probe dump: the flash read from offset 0 while in query mode.
constexpr std::uint32_t CFI_DUMP_BYTES = 1024;

class FLASHPROG_CFI : public FLASHPROG
{
public:
    // `data_width`: the engine's bus width in bits (8, 16 or 32; anything else: find out).
    FLASHPROG_CFI(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base, int data_width);

    int identify() override;
    // Bytes read: the length, or those read before a failed access.
    int read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    // Compared on the target: 0 equal, nonzero different or unreadable.
    int verify(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) override;
    bool can_checksum() override { return true; }
    int checksum_blocks(std::vector<FLASH_BLOCK>& blocks) override;
    int erase_block(std::uint32_t offset) override;
    int program(std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                std::uint32_t length) override;

    // Clears the tables to "nothing found" (the letters QRY in place, everything else 0xFF).
    void clear_tables();
    // Takes the tables from one probe dump read in `width_index` (0, 1, 2: 8, 16, 32 bits); the
    // width code 3, 4 or 5 it gives, or 0 when the dump holds no usable table (the tables are
    // then left as they were).
    unsigned parse_cfi_table(const std::uint8_t (&dump)[CFI_DUMP_BYTES], unsigned width_index);
    // Two x16 devices side by side: sets or clears the process-wide flag and says which.
    static bool check_paired_x16(const std::uint8_t (&dump)[CFI_DUMP_BYTES]);
    // Applies the CFI[n] and PRI[n] keys of the section to the tables, in order.
    void apply_override_keys(const OVERRIDE_SECTION& section);
    // The algorithm, size, timeouts, write buffer and erase regions the tables give; false, with
    // the reason printed, when they do not describe a usable device.
    bool interpret_cfi_table();

    // The memory the probe dumps and the extended table are read from; tests of the tables
    // alone replace it.
    virtual bool read_flash(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length);

    std::uint32_t m_data_width;  // log2 of the bus width in bits; 0 = find out
    std::uint32_t m_manufacturer = 0xFFFFFFFF;
    std::uint32_t m_device_code = 0;
    std::uint32_t m_algorithm = 0xFFFFFFFF;
    std::uint8_t m_query[256];
    std::uint32_t m_query_length = 0;
    std::uint8_t m_extended[64];
    std::uint32_t m_extended_length = 0;
    std::uint32_t m_write_buffer = 0;
    std::uint32_t m_word_program_timeout = 0;    // microseconds
    std::uint32_t m_buffer_program_timeout = 0;  // microseconds
    std::uint32_t m_erase_timeout = 0;           // microseconds
    std::uint32_t m_base_address;

private:
    void write_command(std::uint32_t offset, std::uint32_t value, std::uint32_t log2_width);
    unsigned probe_cfi_table(const std::uint8_t (&before)[80]);
    void apply_cfi_override(const std::uint8_t (&before)[80]);
    void trace_layout() const;

    bool m_width_given;
};

// The debug output's hex dump: lines of 16 bytes, each led by its offset counted from `first`,
// with the printable bytes beside them.
void dump_bytes(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t first = 0);
