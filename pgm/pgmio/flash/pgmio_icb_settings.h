// Internal configuration bits (ICB) of a device with on-chip configuration flash: the 1024-bit
// power-up settings block and the 64-bit backup copy of some of them that travels in the
// header of each configuration image, built from the device's option descriptors and the
// setup's on-chip configuration options; and the readable listing of those settings for the
// memory map file.  Internal to the library.
//
// Descriptors (PGMIO_PCF_OPTIONS) are read as: m_option the field type (1 to 42), m_addr the
// ICB bit address, m_size the ICB bit count, m_mask the backup bit count, m_position the
// backup bit address, and bit 0 of the first default byte the default bit.  A descriptor
// outside the block or of another type is a broken invariant of the device constants.
//
// Buffer bit n is bit n mod 8 of byte n / 8.  Writing a value v into an n-bit field sets field
// bit i to bit i mod 32 of v.  Fields that enable a protected function take the bits of
// PGMIO_ICB_ENABLE_PATTERN instead of a single bit.
//
// A key, when given, is 16 bytes read bit by bit in the same order; the working copy of the
// block is wiped before it is released.  No trace or message shows key bits.
//
// Threading: none; plain functions of the caller's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PGMIO_PCF_OPTIONS;
struct DSET_QX_DEV_OPTIONS_INFO;

constexpr std::uint32_t PGMIO_ICB_ENABLE_PATTERN = 0x5A3C96E1u;
constexpr unsigned PGMIO_MAX_ICB_BITS = 1024;
constexpr unsigned PGMIO_ICB_BACKUP_BITS = 64;

// Fills the ICB area (PGMIO_MAX_ICB_BITS / 8 bytes of the image) and the 8-byte backup buffer.
// `mode` is the image's programming mode (15 to 19); `no_cfm1` tells that the device's sector
// table has no CFM1 sector.
void build_icb_settings(unsigned char* bitfield_data, unsigned mode, const std::vector<PGMIO_PCF_OPTIONS*>* option_list,
                        const DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option, unsigned char* backup,
                        const unsigned char* key, bool no_cfm1);

// "\n\nQev 10 Setting:\n\n" followed by one line per listed setting.
std::string write_icb_listing(const std::vector<PGMIO_PCF_OPTIONS*>* option_list,
                              const DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option);

// "Instant ON", "Fast POR delay", "Slow POR delay", else "Invalid".
const char* get_por_scheme_name(std::uint32_t scheme);
