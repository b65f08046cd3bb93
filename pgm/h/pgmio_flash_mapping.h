// The mapping of data onto one configuration device or flash memory (PGMIO_FLASH_MAPPING):
// four lists of blocks (PGMIO_LOGICAL_ADDR_DATA) by block kind and one option-bit block.  The
// base class serves on its own as a plain container of block descriptions (the mapping of a
// secondary image, or one rebuilt from a POF); the subclasses per kind of target device place
// the blocks into a device image.
//
// Block kinds: 0 bottom boot, 1 top boot, 2 main block (configuration pages), 3 HEX blocks;
// any other value (4 is used) means all blocks, counted in the order main, bottom, top, then
// the option block.  HEX blocks never take part in all-blocks queries.  Queries by index never
// fail: past the end they answer 0, an empty name, data type 1 or locked.
//
// Ownership: the mapping owns the blocks of its four lists and the option block; remove_block
// hands a block back without deleting it.  It does not own the boot-information block, the
// PCF constants or the scratch HEX list's block.
//
// Threading: none; one conversion at a time uses a mapping.
#pragma once

#include "pgmio_logical_addr_data.h"
#include "vessick_export.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class PGMIO_BITFIELD;
class PGMIO_CCF;
class PGMIO_FLASH_MAP_FILE;
class PGMIO_PCF_FILE_INFO;
struct PGMIO_HEX_RECORD;

class VESSICK_EXPORT PGMIO_FLASH_MAPPING
{
public:
    enum PGMIO_BLOCK_KIND
    {
        PGMIO_BOTTOM_BOOT = 0,
        PGMIO_TOP_BOOT = 1,
        PGMIO_MAIN_BLOCK = 2,
        PGMIO_HEX_BLOCK = 3,
        PGMIO_ALL_BLOCKS = 4
    };
    typedef std::vector<PGMIO_LOGICAL_ADDR_DATA*> BLOCK_LIST;

    // An empty mapping without constants.
    PGMIO_FLASH_MAPPING();
    // An empty mapping bound to a device's constants ("pcf != NULL").
    explicit PGMIO_FLASH_MAPPING(const PGMIO_PCF_FILE_INFO* pcf);
    // Deep copies of the four lists and the option block, with the constants, the data
    // checksum and the flash-loader POF version; no map file, HEX-file names, collected map
    // rows, page address arrays or boot-information block.
    PGMIO_FLASH_MAPPING(const PGMIO_FLASH_MAPPING& other);
    PGMIO_FLASH_MAPPING& operator=(const PGMIO_FLASH_MAPPING&) = delete;
    // Frees every block of the four lists and the option block, then closes a map file still
    // open (as close_map_file, its failure posted).
    virtual ~PGMIO_FLASH_MAPPING();

    // ---- Placement (the subclasses' work; the base class does not place blocks)
    // Copies a list of blocks into the device image (of duplicate_flash_count x the device's
    // bits, 1 to 3) at their start addresses, writing their map rows: 0, or 1 when a block did
    // not fit (it is skipped; the others are still copied).  highest_end (all ones: nothing yet)
    // rises to the largest placed end; address_info, when given, gets (start, raw end) per block.
    virtual int map_blocks(BLOCK_LIST& blocks, std::uint32_t& highest_end, unsigned char* image, bool write_map,
                           unsigned duplicate_flash_count, std::vector<std::uint32_t>* address_info);
    // Places every block into new device images: the base class has nothing to place and
    // answers true.
    virtual bool create_flash_image(std::vector<PGMIO_BITFIELD*>& pof_bitfields, PGMIO_CCF* setup, bool* cant_fit,
                                    std::uint32_t* used_bytes, bool flag, std::uint32_t* gap_address,
                                    std::uint32_t* gap_size);
    // Gives the configuration pages their start addresses: automatic pages one after another
    // from 0, each rounded up to an even address.  0, or 1 when a page with a given range is
    // smaller than its data (the pass stops there).  page_index: -1 (as unsigned) for all pages;
    // the base ignores it.
    virtual int assign_page_addresses(PGMIO_CCF* setup, unsigned page_index);
    virtual int map_block_list(int kind, std::uint32_t default_start_address, std::uint32_t last_usable_address,
                               PGMIO_CCF* setup, std::uint32_t& highest_end, unsigned char* image, bool write_map,
                               int hex_file_index, int hex_block_index, std::vector<std::uint32_t>* address_info);
    virtual int map_single_block(int kind, std::uint32_t last_usable_address, PGMIO_CCF* setup,
                                 std::uint32_t& highest_end, unsigned char* image, bool write_map,
                                 unsigned page_index, std::vector<std::uint32_t>* address_info);
    virtual int map_repeated_block(unsigned repeat_count, std::uint32_t stride, std::uint32_t last_usable_address,
                                   PGMIO_CCF* setup, std::uint32_t& highest_end, unsigned char* image,
                                   bool write_map, std::vector<std::uint32_t>* address_info);
    // 0, or 7 after the overlap prompt for the first two placed main, HEX (and option or
    // boot-information) blocks whose ranges share a byte.
    virtual int check_data_overlap(bool include_option_register);

    // ---- Map texts
    // Opens the memory map file beside the setup's output file when the setup asks for one:
    // true when none is asked for or it is open; false after posting the file error.  The map
    // file is written whole: its text goes to a temporary file beside it, which close_map_file
    // puts in place (synced, like the other outputs of a conversion, and with them when they
    // land together); until then a map file that was there stays as it was.
    bool open_map_file(PGMIO_CCF* setup, bool no_update_line);
    // Adds the Notes trailer and puts the map file in place: true when none is open or all of
    // it reached its place; false after posting the file error (the old map file, if any, is
    // then as it was).
    bool close_map_file();
    // Appends the compact map text of the blocks for a device family; the text's length.
    std::size_t create_flash_map_text(std::string* text, int family);
    // Rebuilds the blocks of an empty mapping from a compact map text read from a file: false
    // (without a message; the reader reports its file) for a text that is malformed, names an
    // unknown block kind, or describes more than the device (or 2^32 bits) can hold.  Blocks
    // read before a failure stay in the mapping.
    bool parse_flash_map_text(const std::string& text, const std::string& device_name, bool locked);

    // ---- HEX data blocks
    // Reads the HEX file of a kind and appends its data as one block named after the file:
    // 0 done or nothing to do, 1 does not fit, 3 unusable device or file, 7 too many files or
    // absolute data below the start.
    int load_hex_blocks(int kind, std::uint32_t default_start, std::uint32_t last_address, PGMIO_CCF* setup,
                        int hex_file_index);

    // ---- HEX output (each file is written whole; false after posting the file error)
    // A whole image in 128-byte records; size a multiple of 64 KB.
    static bool write_cfi_hex_file(const unsigned char* data, std::uint32_t size, const std::string& path);
    // One block at an address; `first` starts a new file, otherwise the block is added to the
    // file's records; `last` closes them with the end-of-file record.
    static bool write_hex_block(const unsigned char* data, std::uint32_t start, std::uint32_t length, bool first,
                                bool last, const std::string& path);
    // Appends the records of one block to a text (the writer's core).
    static void append_hex_block_text(std::string& text, const unsigned char* data, std::uint32_t start,
                                      std::uint32_t length);
    // The automatic HEX file "<output base>_auto_cfi_hex.hex" of the rows collected while
    // mapping: true when written or nothing (valid) to write, false after a file error.
    bool write_auto_cfi_hex_file(PGMIO_CCF* setup, const unsigned char* image, std::uint64_t image_size);
    const std::string& get_auto_hex_text() const { return m_auto_hex_text; }

    // ---- Block lists
    // Blocks of a kind; for all blocks main + bottom + top, plus 1 for an option block that is
    // not locked on a device whose constants carry a parallel-flash list.
    unsigned get_n_pages(int kind) const;
    // The same count, by its other name.
    unsigned get_n_blocks(int kind) const { return get_n_pages(kind); }
    // The list of a kind 0 to 3 ("error" otherwise); for HEX blocks with hex_index other than
    // -1, a scratch list holding that HEX block alone (it must exist).
    BLOCK_LIST& get_block_list(int kind, int hex_index = -1);
    // Block n of a kind 0 to 3 ("error" otherwise), or null past the end.
    PGMIO_LOGICAL_ADDR_DATA* get_block(int kind, unsigned n) const;
    std::uint32_t get_block_bit_size(int kind, unsigned n) const;
    std::uint32_t get_block_start_address(int kind, unsigned n) const;
    std::string get_block_name(int kind, unsigned n) const;
    PGMIO_FLASH_MAP_DATA_TYPE get_flash_map_type(int kind, unsigned n) const;
    bool is_block_locked(int kind, unsigned n) const;
    // Assigns a copy of block's contents into existing block n ("ptr->size() > index").
    void set_block(int kind, unsigned n, const PGMIO_LOGICAL_ADDR_DATA* block);
    // Appends the block; the mapping owns it.
    void add_block(int kind, PGMIO_LOGICAL_ADDR_DATA* block);
    // Takes block n out of its list without deleting it ("ptr->size() > index").
    void remove_block(int kind, unsigned n);
    void set_block_name(int kind, unsigned n, const std::string& name);

    // ---- Option block
    PGMIO_LOGICAL_ADDR_DATA* get_option_data() const { return m_option_data; }
    std::uint32_t get_option_start_address() const;
    void set_option_start_address(std::uint32_t address);
    // With an option block: its data becomes a copy of n_bits bits (which unlocks it), its start
    // and name stay.  Without one: a new unlocked block at `start` of n_bits bits.
    void set_option_data(std::uint32_t start, const unsigned char* data, std::uint32_t n_bits,
                         const std::string& name);
    // The option block becomes a copy of `block` (none for null).
    void copy_option_data(const PGMIO_LOGICAL_ADDR_DATA* block);
    // The option block's second name (its NAND reserved-block entry), when it exists.
    void set_option_data_name(const std::string& name);

    // ---- Carried values
    const PGMIO_PCF_FILE_INFO* get_pcf_file_info() const { return m_pcf_file_info; }
    void set_pcf_file_info(const PGMIO_PCF_FILE_INFO* pcf) { m_pcf_file_info = pcf; }
    std::uint32_t get_data_checksum() const { return m_data_checksum; }
    void set_data_checksum(std::uint32_t checksum) { m_data_checksum = checksum; }
    std::uint16_t get_pfl_pof_version() const { return m_pfl_pof_version; }
    void set_pfl_pof_version(std::uint16_t version) { m_pfl_pof_version = version; }
    PGMIO_LOGICAL_ADDR_DATA* get_cmf_data_ptr() const { return m_cmf_data; }
    void set_cmf_data_ptr(PGMIO_LOGICAL_ADDR_DATA* block) { m_cmf_data = block; }
    // Appends text to the open memory map file: false (nothing written) when no map file is
    // open or a write to it has failed.
    bool append_map_file_text(const std::string& text);

protected:
    // Turns the records of a HEX reader into one "user" block appended to `target`.
    int build_hex_block(std::vector<PGMIO_HEX_RECORD>* records, std::uint32_t start,
                        std::uint32_t last_address, BLOCK_LIST& target, bool from_bottom, bool absolute);
    // The Notes trailer of the map file.
    std::string map_notes() const;
    // One map row of a placed block.
    void write_map_row(const std::string& row, bool write_map);

    // The block at an all-blocks index: main, bottom, top, then the option block; null past
    // the end.
    const PGMIO_LOGICAL_ADDR_DATA* find_block(int kind, unsigned n) const;
    BLOCK_LIST* list_of(int kind);
    const BLOCK_LIST* list_of(int kind) const;

    std::uint32_t* m_start_address;
    std::uint32_t* m_end_address;
    std::uint32_t m_reserved;
    PGMIO_LOGICAL_ADDR_DATA* m_option_data;
    PGMIO_LOGICAL_ADDR_DATA* m_cmf_data;
    BLOCK_LIST m_block_lists[4];
    BLOCK_LIST m_hex_block_list;
    const PGMIO_PCF_FILE_INFO* m_pcf_file_info;
    PGMIO_FLASH_MAP_FILE* m_map_file;  // the open map file, or null
    std::uint32_t m_data_checksum;
    std::string m_hex_file_names;
    std::uint16_t m_pfl_pof_version;
    std::string m_auto_hex_text;
};
