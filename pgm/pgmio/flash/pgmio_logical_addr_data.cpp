// Flash-map data blocks.
#include "pgmio_logical_addr_data.h"

#include "pgmio_bit_ops.h"
#include "pgmio_image_memory.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstring>

namespace
{
// A block's bytes are an image block (see pgmio_image_memory.h) of its byte count, given back
// with pgmio_block_free before the count changes.
unsigned char* pgmio_block_alloc_unset(std::uint64_t n_bytes)
{
    // A zero count gives null instead of an empty allocation, and the helpers below skip their
    // fill or copy when they see null.
    if (n_bytes == 0)
        return nullptr;
    return static_cast<unsigned char*>(pgmio_image_allocate(static_cast<std::size_t>(n_bytes)));
}

// Callers pass m_data without testing it, so this is also reached with null for blocks that own no
// buffer.
void pgmio_block_free(unsigned char* data, std::uint64_t n_bytes)
{
    pgmio_image_free(data, static_cast<std::size_t>(n_bytes));
}

// The fill is a byte value as memset takes it: 0xFF sets every bit of the block, 0 clears them.
unsigned char* pgmio_block_alloc(std::uint64_t n_bytes, int fill)
{
    unsigned char* data = pgmio_block_alloc_unset(n_bytes);
    if (data != nullptr)
        std::memset(data, fill, n_bytes);
    return data;
}

// A new block holding a copy of `source`: one pass over the new memory.
unsigned char* pgmio_block_copy(const unsigned char* source, std::uint64_t n_bytes)
{
    unsigned char* data = pgmio_block_alloc_unset(n_bytes);
    if (data != nullptr)
        std::memcpy(data, source, n_bytes);
    return data;
}
}  // namespace

// Starts with no buffer and locked; set_data clears the lock. The reserved block size and address
// start at 0 here, while the constructor that takes data sets both to 0xFFFFFFFF.
PGMIO_LOGICAL_ADDR_DATA::PGMIO_LOGICAL_ADDR_DATA()
    : m_size(0), m_page_start_address(0), m_n_bits_used(0), m_kind(0), m_offset(0), m_data(nullptr),
      m_locked(true), m_auto_placed(false), m_updated(false), m_internal_endian(0), m_external_endian(0),
      m_current_endian(0), m_nand_reserved_block_size(0), m_nand_reserved_block_address(0),
      m_nand_reserved_block_in_use(false), m_start_address(0), m_end_address(0), m_page_end_address(0xFFFFFFFFu),
      m_map_data_type(PGMIO_FLASH_MAP_DATA_DEFAULT)
{
}

PGMIO_LOGICAL_ADDR_DATA::PGMIO_LOGICAL_ADDR_DATA(std::uint32_t page_start_address, std::uint32_t page_end_address,
                                                 const unsigned char* data, std::uint32_t size,
                                                 std::uint32_t n_bits_used, std::string name, std::uint8_t kind,
                                                 std::uint32_t offset, bool locked, bool auto_placed, bool updated)
    : m_size(size), m_page_start_address(page_start_address), m_n_bits_used(n_bits_used), m_kind(kind),
      m_offset(offset), m_data(nullptr), m_name(std::move(name)), m_locked(locked), m_auto_placed(auto_placed),
      m_updated(updated), m_internal_endian(0), m_external_endian(0), m_current_endian(0),
      m_nand_reserved_block_size(0xFFFFFFFFu), m_nand_reserved_block_address(0xFFFFFFFFu),
      m_nand_reserved_block_in_use(false), m_start_address(0), m_end_address(0),
      m_page_end_address(page_end_address), m_map_data_type(PGMIO_FLASH_MAP_DATA_DEFAULT)
{
    PGMIO_ASSERT(n_bits_used <= size);
    // A size of 0 leaves m_data null. Otherwise the caller's bytes are copied and stay the
    // caller's, and a null pointer with a non-zero size gives a block of 0xFF bytes. n_bytes() can
    // be used because the initializer list has already set m_size.
    if (size != 0)
        m_data = data != nullptr ? pgmio_block_copy(data, n_bytes()) : pgmio_block_alloc(n_bytes(), 0xFF);
}

// Delegates with size 0 so that nothing is allocated or filled, then takes a buffer without
// writing to it. The caller must write the contents before reading them; bits used stays 0.
PGMIO_LOGICAL_ADDR_DATA::PGMIO_LOGICAL_ADDR_DATA(UNFILLED_T, std::uint32_t size)
    : PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 0, 0, std::string(), 0, 0, false, false, false)
{
    m_size = size;
    m_data = pgmio_block_alloc_unset(n_bytes());
}

// Deep copy: m_data starts null and gets its own buffer in the body, once m_size is known. The
// start and end addresses begin at 0 instead of taking the source's values.
PGMIO_LOGICAL_ADDR_DATA::PGMIO_LOGICAL_ADDR_DATA(const PGMIO_LOGICAL_ADDR_DATA& other)
    : m_size(other.m_size), m_page_start_address(other.m_page_start_address), m_n_bits_used(other.m_n_bits_used),
      m_kind(other.m_kind), m_offset(other.m_offset), m_data(nullptr), m_name(other.m_name),
      m_locked(other.m_locked), m_auto_placed(other.m_auto_placed), m_updated(other.m_updated),
      m_internal_endian(other.m_internal_endian), m_external_endian(other.m_external_endian),
      m_current_endian(other.m_current_endian), m_nand_reserved_block_size(other.m_nand_reserved_block_size),
      m_nand_reserved_block_address(other.m_nand_reserved_block_address),
      m_nand_reserved_block_in_use(other.m_nand_reserved_block_in_use), m_source_name(other.m_source_name),
      m_start_address(0), m_end_address(0), m_page_end_address(other.m_page_end_address),
      m_map_data_type(other.m_map_data_type), m_user_data_address(other.m_user_data_address),
      m_user_data_size(other.m_user_data_size)
{
    PGMIO_ASSERT(m_n_bits_used <= m_size);
    copy_data_from(other);
}

PGMIO_LOGICAL_ADDR_DATA& PGMIO_LOGICAL_ADDR_DATA::operator=(const PGMIO_LOGICAL_ADDR_DATA& other)
{
    // Without this test, self-assignment would free the very buffer it is about to copy.
    if (this == &other)
        return *this;
    PGMIO_ASSERT(other.m_n_bits_used <= other.m_size);
    // Must run while m_size still holds the old count, since n_bytes() follows it. The pointer is
    // then cleared because copy_data_from returns early for a source without data and would
    // otherwise leave it dangling.
    pgmio_block_free(m_data, n_bytes());
    m_data = nullptr;
    m_size = other.m_size;
    m_page_start_address = other.m_page_start_address;
    m_n_bits_used = other.m_n_bits_used;
    m_kind = other.m_kind;
    m_offset = other.m_offset;
    m_internal_endian = other.m_internal_endian;
    m_external_endian = other.m_external_endian;
    m_current_endian = other.m_current_endian;
    m_name = other.m_name;
    m_locked = other.m_locked;
    m_auto_placed = other.m_auto_placed;
    m_updated = other.m_updated;
    copy_data_from(other);
    return *this;
}

PGMIO_LOGICAL_ADDR_DATA::~PGMIO_LOGICAL_ADDR_DATA()
{
    pgmio_block_free(m_data, n_bytes());
}

// Expects m_size to be set to the source's size already and m_data to be null; a buffer still held
// here would be lost. A source with a size but no buffer yields the same state in the copy.
void PGMIO_LOGICAL_ADDR_DATA::copy_data_from(const PGMIO_LOGICAL_ADDR_DATA& other)
{
    if (m_size == 0 || other.m_data == nullptr)
        return;
    m_data = pgmio_block_copy(other.m_data, n_bytes());
}

// The old contents do not survive: the block gets a new zero-filled buffer even if the size is
// unchanged.
void PGMIO_LOGICAL_ADDR_DATA::set_size(std::uint32_t size)
{
    PGMIO_ASSERT(size > 0);
    pgmio_block_free(m_data, n_bytes());
    m_data = nullptr;
    m_size = size;
    m_data = pgmio_block_alloc(n_bytes(), 0);
}

// The size is in bits, and the source must supply it rounded up to whole bytes: 12 bits read 2
// bytes. The block never shrinks. If the existing buffer is large enough it is reused, and bytes
// past the copied ones keep their values. Bits used is not updated here.
void PGMIO_LOGICAL_ADDR_DATA::set_data(std::uint32_t size, const unsigned char* data)
{
    PGMIO_ASSERT(data != NULL);
    PGMIO_ASSERT(size > 0);
    if (m_data == nullptr || m_size < size)
    {
        // A missing buffer is a buffer of no bytes: it grows to the new size, or to the size
        // the block already records, so that bits used and offset stay inside it.
        pgmio_block_free(m_data, n_bytes());
        m_data = nullptr;
        // For example, a block that records 64 bits without a buffer and is given 16 bits stays at
        // 64, with bytes 2 to 7 zero.
        m_size = std::max(m_size, size);
        m_data = pgmio_block_alloc(n_bytes(), 0);
    }
    std::memcpy(m_data, data, (std::uint64_t(size) + 7) / 8);
    m_locked = false;
}

void PGMIO_LOGICAL_ADDR_DATA::set_n_bits_used(std::uint32_t n_bits_used)
{
    // The sum is taken in 64 bits, since a 32-bit sum could wrap and pass. This check and the one
    // in set_offset use the other field's current value, so the order of calls matters: with size
    // 100, offset 0 and 100 bits used, an offset of 20 is accepted only after bits used drops to
    // 80 or less.
    if (std::uint64_t(m_offset) + n_bits_used > m_size)
        PGMIO_INTERNAL_ERROR("(m_offset + n_bits_used) <= m_size");
    m_n_bits_used = n_bits_used;
}

void PGMIO_LOGICAL_ADDR_DATA::set_offset(std::uint32_t offset)
{
    if (std::uint64_t(offset) + m_n_bits_used > m_size)
        PGMIO_INTERNAL_ERROR("(offset + m_n_bits_used) <= m_size");
    m_offset = offset;
}

void PGMIO_LOGICAL_ADDR_DATA::write_bits(std::uint32_t index, std::uint32_t n_bits, std::uint32_t value)
{
    // A block without a buffer ignores the write, and does so before the range is checked.
    if (m_data == nullptr)
        return;
    if (std::uint64_t(index) + n_bits > m_size)
        PGMIO_INTERNAL_ERROR("(index + n_bits) <= m_size");
    PGMIO_ASSERT(n_bits <= 32);
    // The value is split low byte first whatever the host's byte order: 0x1234 becomes 34 12 00
    // 00. Four bytes are enough because n_bits is at most 32.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    pgmio_copy_bits(m_data, index, bytes, 0, n_bits);
}

// An odd mode means bytes reversed in groups of mode minus one, so 3 means pairs and 5 means
// groups of four; an even mode means not reversed. m_current_endian records the present state, and
// a request for that same state returns true without touching any data.
bool PGMIO_LOGICAL_ADDR_DATA::change_endian(int mode, std::uint32_t n_bytes_arg, std::uint32_t offset,
                                            unsigned char* buffer)
{
    int target = mode;
    if (mode == PGMIO_INTERNAL_ENDIAN)
        target = m_internal_endian;
    else if (mode == PGMIO_EXTERNAL_ENDIAN)
        target = m_external_endian;
    if (target == m_current_endian)
        return true;

    bool result = true;
    const auto odd = [](int v) { return (v & 1) != 0; };
    // A negative odd mode names no group size; refused before anything is reordered.
    if (target < 0 && odd(target))
        return false;
    const bool target_side_odd = target == PGMIO_UNREVERSED_ENDIAN ? odd(m_current_endian) : odd(target);
    // Going from one odd mode to another passes through mode 0 first, because the old grouping has
    // to be undone before the new one is applied. That call updates m_current_endian, which the
    // parity test below then reads again.
    if (target_side_odd && odd(m_current_endian))
    {
        result = change_endian(0, n_bytes_arg, offset, buffer);
        if (!result)
            return false;
    }
    // With equal parity there is nothing to reorder, and m_current_endian keeps its value.
    if (odd(m_current_endian) == odd(target))
        return result;

    // Exactly one side is odd at this point and it supplies the group size: from 0 to 5, or from 5
    // back to 0, the group is 4. Undoing must use the group that was applied.
    const int group = (odd(target) ? target : m_current_endian) & ~1;
    if (group < 0)
        return false;
    if (m_size % 8 != 0)
        PGMIO_INTERNAL_ERROR("(n_current_bytes % 8 == 0)");
    const std::uint64_t n_current_bytes = m_size / 8;
    const bool whole = n_bytes_arg == ALL_BYTES;
    std::uint64_t n = whole ? n_current_bytes : n_bytes_arg;
    unsigned char* base = buffer != nullptr ? buffer : m_data;
    if (base == nullptr && n != 0)
        return false;
    const std::uint64_t g = static_cast<std::uint64_t>(group);
    // Testing g first also keeps the modulo away from zero, as mode 1 gives a group of 0 and
    // reorders nothing.
    if (g >= 2 && n % g != 0)
    {
        // Only the block's own buffer can grow.
        if (!whole || buffer != nullptr)
            return false;
        PGMIO_ASSERT(offset == 0);
        // Rounds up to whole groups: 10 bytes in groups of 4 become 12, the last two being 0xFF.
        // The result in bits must still fit the 32-bit m_size.
        const std::uint64_t padded = (n / g + 1) * g;
        if (padded * 8 > 0xFFFFFFFFull)
            return false;
        unsigned char* grown = pgmio_block_alloc(padded, 0xFF);
        if (m_data != nullptr)
            std::memcpy(grown, m_data, n);
        // m_size is updated only after this call, so that n_bytes() still gives the old buffer's
        // count.
        pgmio_block_free(m_data, n_bytes());
        m_data = grown;
        base = m_data;
        m_size = static_cast<std::uint32_t>(padded * 8);
        n = padded;
    }
    // Read again because padding may have enlarged the block.
    const std::uint64_t n_bytes_now = m_size / 8;
    if (std::uint64_t(offset) + n > n_bytes_now)
        PGMIO_INTERNAL_ERROR("(offset + n_bytes) <= n_current_bytes");
    if (g >= 2)
        pgmio_reverse_byte_groups(base + offset, n, g);
    m_current_endian = target;
    return result;
}

// The first pass checks the blocks, adds up their sizes and finds the lowest start address; the
// second packs them bit by bit without byte alignment. Blocks of 12 and 8 bits fill bits 0 to 11
// and 12 to 19, 20 bits in 3 bytes. The caller owns the returned block, and the inputs are left
// alone. An empty list gives a block with no size and no buffer.
template <class LIST>
PGMIO_LOGICAL_ADDR_DATA* PGMIO_LOGICAL_ADDR_DATA::concatenate_list(const LIST& list, const std::string& name)
{
    std::uint64_t total = 0;
    bool any = false;
    std::uint32_t start = 0;
    for (auto iter = list.begin(); iter != list.end(); ++iter)
    {
        PGMIO_ASSERT((*iter)->get_n_bits_used() == (*iter)->get_size());
        PGMIO_ASSERT((*iter)->get_offset() == 0);
        PGMIO_ASSERT((*iter)->get_size() == 0 || (*iter)->get_data() != NULL);
        total += (*iter)->get_size();
        // The first block sets the start outright; otherwise the initial 0 would win every
        // comparison.
        start = any ? std::min(start, (*iter)->get_page_start_address()) : (*iter)->get_page_start_address();
        any = true;
    }
    // The total is kept in 64 bits so that it can be checked before it is narrowed to m_size.
    PGMIO_ASSERT(total <= 0xFFFFFFFFull);
    PGMIO_LOGICAL_ADDR_DATA* result = new PGMIO_LOGICAL_ADDR_DATA();
    result->m_size = static_cast<std::uint32_t>(total);
    result->m_n_bits_used = result->m_size;
    result->m_page_start_address = start;
    result->m_name = name;
    result->m_data = pgmio_block_alloc(result->n_bytes(), 0);
    std::uint64_t at = 0;
    for (auto iter = list.begin(); iter != list.end(); ++iter)
    {
        pgmio_copy_bits(result->m_data, at, (*iter)->get_data(), 0, (*iter)->get_size());
        at += (*iter)->get_size();
    }
    return result;
}

PGMIO_LOGICAL_ADDR_DATA* PGMIO_LOGICAL_ADDR_DATA::concatenate(const std::vector<PGMIO_LOGICAL_ADDR_DATA*>& list,
                                                              const std::string& name)
{
    return concatenate_list(list, name);
}

PGMIO_LOGICAL_ADDR_DATA* PGMIO_LOGICAL_ADDR_DATA::concatenate(const std::list<PGMIO_LOGICAL_ADDR_DATA*>& list,
                                                              const std::string& name)
{
    return concatenate_list(list, name);
}

// Records a size without storage, which set_data later uses as the minimum to allocate. A held
// buffer is refused because it would afterwards be freed with the wrong count.
void PGMIO_LOGICAL_ADDR_DATA::set_descriptor_size(std::uint32_t size)
{
    PGMIO_ASSERT(m_data == NULL);
    m_size = size;
}
