// One data block of a flash mapping (PGMIO_LOGICAL_ADDR_DATA): a bit buffer with its size,
// the part of it in use, a name, the addresses it was given, the byte range where the mapping
// placed it, its byte-order state and the flags that the mapping interprets.
//
// Invariants: m_n_bits_used <= m_size and m_offset + m_n_bits_used <= m_size.  The buffer,
// when present, holds (m_size + 7) / 8 bytes; a block assigned from one without data has no
// data (its size is kept).  Bounds are computed in 64 bits, so that no index plus count wraps.
// Breaking a precondition (a range past the buffer, a count that does not fit) is a fatal
// internal error: readers bound what they take from files before they call.
//
// Byte-order modes: 0 is the data as stored; an odd value v means the bytes are reversed
// within groups of v - 1 bytes; an even value other than 0 means unreversed (with that group
// size recorded).  PGMIO_INTERNAL_ENDIAN (10) stands for the block's internal mode,
// PGMIO_EXTERNAL_ENDIAN (11) for its external mode, and 12 for the unreversed order.
//
// Threading: none; a block is used by one thread at a time.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// Kind of data in a block: 1 plain data (the default); the on-chip configuration flash uses 2
// and 4 for its two configuration sectors and 8 for its user sector.
enum PGMIO_FLASH_MAP_DATA_TYPE : int
{
    PGMIO_FLASH_MAP_DATA_DEFAULT = 1
};

class VESSICK_EXPORT PGMIO_LOGICAL_ADDR_DATA
{
public:
    enum
    {
        PGMIO_INTERNAL_ENDIAN = 10,
        PGMIO_EXTERNAL_ENDIAN = 11,
        PGMIO_UNREVERSED_ENDIAN = 12
    };
    static constexpr std::uint32_t ALL_BYTES = 0xFFFFFFFFu;

    // Size 0, no data, locked, page end 0xFFFFFFFF, data type 1, everything else 0 or empty.
    PGMIO_LOGICAL_ADDR_DATA();
    // A block of `size` bits: (size + 7) / 8 bytes copied from `data`, or set to 0xFF when it is
    // null; n_bits_used must not exceed size ("n_bits_used <= size").
    PGMIO_LOGICAL_ADDR_DATA(std::uint32_t page_start_address, std::uint32_t page_end_address,
                            const unsigned char* data, std::uint32_t size, std::uint32_t n_bits_used,
                            std::string name, std::uint8_t kind, std::uint32_t offset, bool locked,
                            bool auto_placed, bool updated);
    // The tag of the constructor that leaves a new block's bytes unset.
    struct UNFILLED_T
    {
        explicit UNFILLED_T() = default;
    };
    static constexpr UNFILLED_T UNFILLED{};
    // A block of `size` bits whose (size + 7) / 8 bytes are not set: the caller writes every
    // one of them before the block is read, copied or handed on.  For builders that fill a
    // large image in place (one pass over new memory instead of two).  The other fields are
    // those of the constructor above with page start 0, page end 0xFFFFFFFF, no bits used,
    // no name, kind 0, offset 0 and the three flags false.
    PGMIO_LOGICAL_ADDR_DATA(UNFILLED_T, std::uint32_t size);
    // Every field but the placed range, which becomes 0, 0.
    PGMIO_LOGICAL_ADDR_DATA(const PGMIO_LOGICAL_ADDR_DATA& other);
    // Size, page start, bits used, kind, offset, the three byte-order modes, name, locked flag
    // and the two flags given at construction, and a copy of the data (none when the source
    // has none).  Source name, placed range, page end, data type and the carried values stay.
    PGMIO_LOGICAL_ADDR_DATA& operator=(const PGMIO_LOGICAL_ADDR_DATA& other);
    ~PGMIO_LOGICAL_ADDR_DATA();

    std::uint32_t get_size() const { return m_size; }
    // size > 0 ("size > 0"): frees the data and allocates (size + 7) / 8 zero bytes; bits used
    // and offset are kept.
    void set_size(std::uint32_t size);
    // A descriptor of `size` bits without data (the block must hold none: "m_data == NULL").
    void set_descriptor_size(std::uint32_t size);

    const unsigned char* get_data() const { return m_data; }
    unsigned char* get_data() { return m_data; }
    // Copies (size + 7) / 8 bytes of data into the block, growing its buffer to `size` bits
    // when it is smaller (a larger buffer keeps its size), and unlocks the block.  data must be
    // given ("data != NULL") and size > 0 ("size > 0").
    void set_data(std::uint32_t size, const unsigned char* data);

    std::uint32_t get_n_bits_used() const { return m_n_bits_used; }
    // offset + n_bits_used <= size ("(m_offset + n_bits_used) <= m_size").
    void set_n_bits_used(std::uint32_t n_bits_used);
    std::uint32_t get_offset() const { return m_offset; }
    // offset + bits used <= size ("(offset + m_n_bits_used) <= m_size").
    void set_offset(std::uint32_t offset);

    // Bit k of value becomes data bit index + k, for k below n_bits.  Nothing happens without
    // data; index + n_bits <= size ("(index + n_bits) <= m_size") and n_bits <= 32
    // ("n_bits <= 32").
    void write_bits(std::uint32_t index, std::uint32_t n_bits, std::uint32_t value);

    // Brings the data (or the given buffer) into byte-order mode `mode` over n_bytes bytes from
    // byte `offset`.  A whole block whose byte count is not a multiple of the group size is
    // padded with 0xFF bytes to the next multiple (offset must then be 0, "offset == 0"); a
    // partial range that is not a multiple answers false and changes nothing.  False also
    // when the block has no data to reorder, the group size is negative, or padding would
    // take the block past 32 bits of size.  The range must lie in the block
    // ("(offset + n_bytes) <= n_current_bytes"), whose size must be whole bytes
    // ("(n_current_bytes % 8 == 0)").
    bool change_endian(int mode, std::uint32_t n_bytes = ALL_BYTES, std::uint32_t offset = 0,
                       unsigned char* buffer = nullptr);

    // A new block owned by the caller: the blocks' bits one after another in list order (also
    // for sizes that are not whole bytes), size and bits used the sum of the sizes, page start
    // the smallest page start, named `name`.  Every block must use all its bits
    // ("(*iter)->get_n_bits_used() == (*iter)->get_size()"), start at offset 0
    // ("(*iter)->get_offset() == 0") and hold its data; the sum must fit in 32 bits.
    static PGMIO_LOGICAL_ADDR_DATA* concatenate(const std::vector<PGMIO_LOGICAL_ADDR_DATA*>& list,
                                                const std::string& name);
    static PGMIO_LOGICAL_ADDR_DATA* concatenate(const std::list<PGMIO_LOGICAL_ADDR_DATA*>& list,
                                                const std::string& name);

    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    const std::string& get_source_name() const { return m_source_name; }
    void set_source_name(const std::string& name) { m_source_name = name; }

    std::uint32_t get_page_start_address() const { return m_page_start_address; }
    void set_page_start_address(std::uint32_t address) { m_page_start_address = address; }
    // 0xFFFFFFFF when open.
    std::uint32_t get_page_end_address() const { return m_page_end_address; }
    void set_page_end_address(std::uint32_t address) { m_page_end_address = address; }
    std::uint8_t get_kind() const { return m_kind; }
    void set_kind(std::uint8_t kind) { m_kind = kind; }

    // The placed byte range, both inclusive.
    std::uint32_t get_start_address() const { return m_start_address; }
    std::uint32_t get_end_address() const { return m_end_address; }
    void set_address_range(std::uint32_t start, std::uint32_t end)
    {
        m_start_address = start;
        m_end_address = end;
    }

    bool is_locked() const { return m_locked; }
    void set_locked(bool locked) { m_locked = locked; }
    bool is_auto_placed() const { return m_auto_placed; }
    void set_auto_placed(bool value) { m_auto_placed = value; }
    bool is_updated() const { return m_updated; }
    void set_updated(bool value) { m_updated = value; }

    int get_internal_endian() const { return m_internal_endian; }
    void set_internal_endian(int mode) { m_internal_endian = mode; }
    int get_external_endian() const { return m_external_endian; }
    void set_external_endian(int mode) { m_external_endian = mode; }
    int get_current_endian() const { return m_current_endian; }

    // The NAND reserved block of an option block.
    std::uint32_t get_nand_reserved_block_size() const { return m_nand_reserved_block_size; }
    void set_nand_reserved_block_size(std::uint32_t size) { m_nand_reserved_block_size = size; }
    std::uint32_t get_nand_reserved_block_address() const { return m_nand_reserved_block_address; }
    void set_nand_reserved_block_address(std::uint32_t address) { m_nand_reserved_block_address = address; }
    bool is_nand_reserved_block_in_use() const { return m_nand_reserved_block_in_use; }
    void set_nand_reserved_block_in_use(bool value) { m_nand_reserved_block_in_use = value; }

    PGMIO_FLASH_MAP_DATA_TYPE get_map_data_type() const { return m_map_data_type; }
    void set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE type) { m_map_data_type = type; }
    // User data placed inside the block's area (an inserted memory file): byte address and
    // byte size, 0 and 0 for none.  Copied with the block; kept by assignment.
    std::uint32_t get_user_data_address() const { return m_user_data_address; }
    std::uint32_t get_user_data_size() const { return m_user_data_size; }
    void set_user_data(std::uint32_t address, std::uint32_t size)
    {
        m_user_data_address = address;
        m_user_data_size = size;
    }

private:
    template <class LIST>
    static PGMIO_LOGICAL_ADDR_DATA* concatenate_list(const LIST& list, const std::string& name);
    std::uint64_t n_bytes() const { return (std::uint64_t(m_size) + 7) / 8; }
    void copy_data_from(const PGMIO_LOGICAL_ADDR_DATA& other);

    std::uint32_t m_size;
    std::uint32_t m_page_start_address;
    std::uint32_t m_n_bits_used;
    std::uint8_t m_kind;
    std::uint32_t m_offset;
    unsigned char* m_data;
    std::string m_name;
    bool m_locked;
    bool m_auto_placed;
    bool m_updated;
    int m_internal_endian;
    int m_external_endian;
    int m_current_endian;
    std::uint32_t m_nand_reserved_block_size;
    std::uint32_t m_nand_reserved_block_address;
    bool m_nand_reserved_block_in_use;
    std::string m_source_name;
    std::uint32_t m_start_address;
    std::uint32_t m_end_address;
    std::uint32_t m_page_end_address;
    PGMIO_FLASH_MAP_DATA_TYPE m_map_data_type;
    std::uint32_t m_user_data_address = 0;
    std::uint32_t m_user_data_size = 0;
};
