// The flash driver base: one flash memory reached through the soft processor's debug link.
// Derived drivers identify the device, describe its erase blocks and read, erase and program
// it; on top of them program_region brings the device to the contents of an input image,
// touching only the blocks that need it, and checks the result.
//
// Threading: a driver lives on the engine's thread for one execute.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class KIVO2FLASH;
class KIVO2_PROGRAMMER_ENGINE;
class MEMAREA;

struct ERASE_REGION
{
    std::uint32_t offset;  // laid out by layout_regions
    std::uint32_t count;   // blocks
    std::uint32_t size;    // bytes per block
};

// A piece of image data inside a block.
struct FLASH_SEGMENT
{
    std::uint32_t offset;    // within the block
    std::uint32_t length;
    std::uint32_t checksum;  // checksum_words of the image data
    bool blank = false;      // reads as all 0xFF on the device
    bool read = false;
};

// One erase block the region driver looks at.  A block without segments is only to be erased.
struct FLASH_BLOCK
{
    std::uint32_t offset;
    std::uint32_t size;
    std::vector<FLASH_SEGMENT> segments;
    bool needs_erase = false;
    bool needs_program = false;
    bool contents_match = false;
    bool blank = false;  // known to be erased
};

class FLASHPROG
{
public:
    FLASHPROG(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine);
    // Drivers are deleted through this base.
    virtual ~FLASHPROG();
    FLASHPROG(const FLASHPROG&) = delete;
    FLASHPROG& operator=(const FLASHPROG&) = delete;

    // 0, or 4 or 8 with the reason posted.
    virtual int identify() = 0;
    // Bytes read (the length on success).
    virtual int read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) = 0;
    // 0 when the device holds the data; reads in pieces of 4096 bytes and compares.
    virtual int verify(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length);
    virtual bool can_checksum() = 0;
    // Fills every block's contents-match and blank flags (and its segments' blank flags): 0, or
    // nonzero when the checksums could not be taken (the flags are then not filled).
    virtual int checksum_blocks(std::vector<FLASH_BLOCK>& blocks);
    // 0, or the nonzero failure value.
    virtual int erase_block(std::uint32_t offset) = 0;
    // Bytes programmed (the length on success).
    virtual int program(std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                        std::uint32_t length) = 0;

    // Gives each region its offset, back to back from 0; returns the total.
    std::uint32_t layout_regions();
    // The debug trace "Device size is <n>KByte (<m>Mbit)", or MByte from 1 MByte up.
    void trace_device_size() const;
    // `count` words at `address` in one read, appended to the list: `count`, or -1 ("  Read from
    // registers failed" posted).
    int read_csrs(std::uint32_t address, std::vector<std::uint32_t>& list, unsigned count);
    bool read_csr(std::uint32_t base, unsigned index, std::uint32_t& value);
    // `count` little-endian register words from `address`; false (posted) when the read failed.
    bool read_csr_words(std::uint32_t address, std::uint32_t* words, unsigned count);
    // Writes the word and reads it back: 0 when it was kept, 1 when it reads otherwise, -1 when
    // the write or the read failed (the line posted).
    int write_csr(std::uint32_t base, unsigned index, std::uint32_t value);

    bool m_dual_die = false;
    bool m_progress_as_traces = false;
    std::vector<ERASE_REGION> m_regions;
    std::uint32_t m_device_size = 0;
    KIVO2FLASH* m_session;
    KIVO2_PROGRAMMER_ENGINE* m_engine;
};

// The sum modulo 2^32 of the data's 32-bit words in the processor's byte order (a tail shorter
// than a word counts as padded with 0xFF, as the device reads past it).
std::uint32_t checksum_words(const std::uint8_t* data, std::uint32_t length, bool big_endian);

// Brings the device to the image: 0; 8 when the image or the erase range does not fit; 4 when
// programming failed or the checksums could not be taken; 5 when the contents are wrong after
// programming; or the nonzero value a failed erase_block returned.  Bytes needed to fill whole
// words and preserved contents are added to the image.
int program_region(FLASHPROG* driver, std::uint32_t erase_start, std::uint32_t erase_length, MEMAREA* image,
                   bool preserve);

// Which driver the engine asks for.
enum FLASHPROG_KIND
{
    FLASHPROG_KIND_CFI,
    FLASHPROG_KIND_ZPDS,
    FLASHPROG_KIND_ONCHIP,
    FLASHPROG_KIND_ZPDQ
};

struct FLASHPROG_SETTINGS
{
    FLASHPROG_KIND kind;
    std::uint32_t base_address;
    std::uint32_t csr_address;
    int data_width;
};

// Makes the engine's drivers; tests register one that makes their own.
class FLASHPROG_PROVIDER
{
public:
    virtual ~FLASHPROG_PROVIDER() = default;
    virtual FLASHPROG* create(const FLASHPROG_SETTINGS& settings, KIVO2FLASH* session,
                              KIVO2_PROGRAMMER_ENGINE* engine) const = 0;
};

// Registers the provider (null withdraws it); it stays owned by the caller.  Returns the one it
// replaces.
const FLASHPROG_PROVIDER* flashprog_register_provider(const FLASHPROG_PROVIDER* provider);
// A new driver for the settings, owned by the caller.
FLASHPROG* flashprog_create(const FLASHPROG_SETTINGS& settings, KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine);
