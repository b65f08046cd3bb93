// What the conversion writer asks of registered providers (internal to the library; tests
// register doubles from the test folder):
//  - PGMIO_FIF_ENGINE, when registered, takes the place of PGMIO_FIF_INTERFACE::pgmio_fif_write;
//  - PGMIO_CONVERSION_MAPPING_SOURCE may hand out the flash mapping of a conversion in place of
//    the mapping of the device kind (null: the device kind's mapping is made as usual).
// Register before a conversion runs and withdraw after it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class FIO_PATH;
class GFPDB_QSPI_FLASH;
class PGMIO_BIT_VECTOR;
class PGMIO_CCF;
class PGMIO_FLASH_MAPPING;
class PGMIO_LOGICAL_PAGE;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

class PGMIO_FIF_ENGINE
{
public:
    virtual ~PGMIO_FIF_ENGINE() = default;
    virtual bool pgmio_fif_write(const FIO_PATH& path, const std::deque<PGMIO_BIT_VECTOR*>& frames,
                                 PGMIO_CCF* setup, std::uint32_t rbf_crc32) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_FIF_ENGINE* pgmio_register_fif_engine(PGMIO_FIF_ENGINE* engine);

class PGMIO_CONVERSION_MAPPING_SOURCE
{
public:
    virtual ~PGMIO_CONVERSION_MAPPING_SOURCE() = default;
    // A new mapping for the conversion, or null for the device kind's own.
    virtual PGMIO_FLASH_MAPPING* create_mapping(PGMIO_CCF& setup, const ZUR_UROICE* eprom_device,
                                                const PGMIO_PCF_FILE_INFO* pcf) = 0;
};

PGMIO_CONVERSION_MAPPING_SOURCE* pgmio_register_conversion_mapping_source(PGMIO_CONVERSION_MAPPING_SOURCE* source);

// ---- Helpers shared by the conversion writer's sources

// The device families the conversion writer tells apart (user family numbers).
namespace pgmio_conversion_families
{
constexpr int FAMILY_ASC = 10;          // serial configuration devices
constexpr int FAMILY_ZPD1 = 21;         // older configuration devices
constexpr int FAMILY_ZPD2 = 22;
constexpr int FAMILY_ULVEK_CFI = 34;    // parallel (CFI) flashes
constexpr int FAMILY_BRANNOW = 58;      // configuration-flash devices
constexpr int FAMILY_QUILLSTOKE = 61;   // on-chip configuration flash
constexpr int FAMILY_NONE = 62;
}  // namespace pgmio_conversion_families

// Whether a serial flash of the database reads like the "Micron" template: its programming-flow
// templates are followed (each looked up with `lookup`) until one is exactly "Micron" (true), a
// template names no flash (false) or a name comes round again (false: a cycle in the database).
bool pgmio_flash_is_micron_type(const std::string& name,
                                const std::function<const GFPDB_QSPI_FLASH*(const std::string&)>& lookup);

// The serial-flash database entry for a JIC conversion in modes 7 and 13: the record of the
// configuration EPROM when it is a non-legacy database flash, else null.
const GFPDB_QSPI_FLASH* pgmio_conversion_database_flash(const PGMIO_CCF& setup);

// The constant set that stands for a database serial flash of `density_bytes` bytes.
PGMIO_PCF_FILE_INFO* pgmio_create_database_flash_pcf(std::uint64_t density_bytes);

// Bit counts as 64-bit values; a count that does not fit the 32 bits of a block is refused.
constexpr std::uint64_t PGMIO_MAX_BLOCK_BITS = 0xFFFFFFFFull;

// Output bits pos .. pos + n_bits - 1 become the first n_bits source bits; other output bits
// are kept.  A byte-aligned position copies whole bytes (with streaming stores into an output of
// PGMIO_STREAMING_FROM bytes or more).
void pgmio_copy_lane_bits(unsigned char* out, std::uint64_t out_bytes, std::uint64_t pos, const unsigned char* src,
                          std::uint64_t n_bits);

// Bits of cascaded device l (1..n) of image k in an automatic RPD file, in 64 bits: the
// smaller of the device size m and the used bits after the devices before it; a device wholly
// past the used data keeps its whole size.
std::uint64_t pgmio_auto_rpd_bits(std::uint64_t used_bytes, std::uint64_t k, std::uint64_t n, std::uint64_t m,
                                  std::uint64_t l);

// The lanes of a page (copies of its deques; the page keeps the frames).
std::vector<std::deque<PGMIO_BIT_VECTOR*>> pgmio_page_lanes(const PGMIO_LOGICAL_PAGE* page);
