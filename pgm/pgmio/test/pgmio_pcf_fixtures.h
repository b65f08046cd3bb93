// Small synthetic constant sets for the tests of the programming code: each builder makes a
// set of one device kind with just the records that kind carries, through the set's own
// setters, so the set owns everything it holds.
#pragma once

#include "pgmio_pcf_info_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PGMIO_TEST_FLASH_BLOCK
{
    std::uint32_t block;    // block identifier
    std::uint32_t size;     // bits
    std::uint32_t address;
};

struct PGMIO_TEST_OPTION
{
    int option;             // PGMIO_PCF_OPTIONS_ENUM value
    std::int32_t addr;
    std::uint16_t size;
    std::uint16_t position;
};

// A data field of `rows` x 65536 + `cols` bits, as the device's first field.
void pgmio_test_set_bit_count(PGMIO_PCF_FILE_INFO& info, std::uint16_t rows, std::uint16_t cols);

// A serial configuration device: flag word, page and sector size, silicon ID; 8 Mbit.
std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_asc_device(std::uint32_t asc_flags = 0x1000,
                                                               std::uint16_t page_size = 256,
                                                               std::uint16_t sector_size = 64,
                                                               std::uint8_t siid = 0x14);

// A parallel (CFI) flash with one record per (first identification word, name).
std::unique_ptr<PGMIO_PCF_FILE_INFO>
pgmio_test_make_cfi_flash(const std::vector<std::pair<std::uint32_t, std::string>>& records);

// A configuration-flash device: one record per silicon ID, all with the same option area,
// top address and block table.
std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_brannow_device(std::uint32_t option_bits_addr,
                                                                   std::uint32_t top_address,
                                                                   const std::vector<std::uint32_t>& blocks,
                                                                   const std::vector<std::uint16_t>& siids = {0x20});

// A device with on-chip flash blocks.
std::unique_ptr<PGMIO_PCF_FILE_INFO>
pgmio_test_make_internal_flash_device(const std::vector<PGMIO_TEST_FLASH_BLOCK>& blocks);

// A frame-generator FPGA: bitstream-generation constants (32-bit bus, default configuration
// device "ZPDS16"), JTAG constants, device constants with two GIA masks, its options (a
// one-bit default each), two embedded-RAM locations, a LUTRAM map, packet tags for "pof"
// and "sof", and a data field of 4 x 65536 + 16 bits.
std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_fbgen_fpga(const std::vector<PGMIO_TEST_OPTION>& options = {
                                                                    {1, 0, 8, 0}, {10, 8, 32, 8}, {28, 40, 8, 40}});

// Bitstream-generation constants of a 32-bit bus with lane i holding padding i + 1.
PGMIO_F2P_CONSTANTS pgmio_test_make_f2p_constants(const char* cfg_dev = "ZPDS16");

// JTAG constants whose instruction i is a 10-bit pattern of value i.
std::unique_ptr<PGMIO_JTAG_CONSTANTS> pgmio_test_make_jtag_constants();

// The constant set of a bitstream-converter device: F2P constants of `width` data lines
// (each line `pad` phantom bits, CFF bits 10 + line), the options 117 (2 bits, value 2), 118
// (1 bit, value 1) and 150 (2 bits, value 3) that size the 32-bit postamble, spare rows, and
// the embedded-memory locations and LUTRAM map given.
struct PGMIO_TEST_F2P_SET
{
    std::uint32_t frame_bits = 64;
    std::uint32_t n_frames = 10;
    std::uint32_t parallel_frame_size = 64;
    std::uint32_t width = 8;
    std::uint32_t pad = 0;
    std::vector<std::uint32_t> pads;  // per line, when given (in place of `pad`)
    std::uint32_t device_id = 0x12345678u;
    std::vector<std::uint16_t> spare_rows;
    std::uint16_t spare_row_size = 0;
    std::vector<PGMIO_ERAM_LOCATIONS> eram;
    std::vector<std::int32_t> lutram_map;
};
std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_f2p_set(const PGMIO_TEST_F2P_SET& described);

// A small geometry for the family's group that meets the family's phantom-bit equation and
// keeps a frame and its padding above the header and option fields: legacy families F = 64,
// P = 64 without phantom bits; 16-bit CRC families F = 4776, P = 600, 3 bits a line (5 with
// the 16-bit EDCRC); the 28 nm families F = 6376, P = 800, 7 bits a line at W = 8 and
// F = 3168, P = 100, 2 bits a line at W = 32.  70 frames each.
PGMIO_TEST_F2P_SET pgmio_test_family_f2p_geometry(int family, std::uint32_t width = 8);

// A configuration flash with appendable pages: the first brannow record (option area at byte
// `option_bits_addr`, last address `top_address`, no blocks) and the three page options at
// bits relative to the option area: 30 the page-select byte at bit 0, 31 the eight 4-bit page
// fields at bit 8, 35 the page table of eight 6-byte descriptors at bit 64.
std::unique_ptr<PGMIO_PCF_FILE_INFO> pgmio_test_make_paged_brannow_device(std::uint32_t option_bits_addr,
                                                                         std::uint32_t top_address);
