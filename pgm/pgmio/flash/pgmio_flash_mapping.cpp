// The base flash mapping: block lists, the option block and the per-index queries.
#include "pgmio_flash_mapping.h"

#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_flash_mapping_internal.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"


// Keeps the blocks of a flash image in four lists indexed by kind, plus a separate option block,
// and answers queries on them by kind and index. The read queries for size, start address, name,
// map type and lock state go through find_block, which also takes a kind outside 0 to 3 and then
// numbers the main, bottom boot, top boot and option blocks in one run. Calls that edit the lists
// go through list_of and need a kind from 0 to 3. The mapping owns its blocks and deletes them on
// destruction.
PGMIO_FLASH_MAPPING::PGMIO_FLASH_MAPPING()
    : m_start_address(nullptr), m_end_address(nullptr), m_reserved(0), m_option_data(nullptr), m_cmf_data(nullptr),
      m_pcf_file_info(nullptr), m_map_file(nullptr), m_data_checksum(0), m_pfl_pof_version(0)
{
}

PGMIO_FLASH_MAPPING::PGMIO_FLASH_MAPPING(const PGMIO_PCF_FILE_INFO* pcf) : PGMIO_FLASH_MAPPING()
{
    PGMIO_ASSERT(pcf != NULL);
    // The pointer is borrowed: the destructor does not delete it, so the PCF info must outlive
    // this mapping and its copies.
    m_pcf_file_info = pcf;
}

// Deep-copies the blocks and the option block, because both mappings delete their own. The address
// arrays, the map file and the CMF data stay null from the default constructor; sharing the arrays
// would have them deleted twice.
PGMIO_FLASH_MAPPING::PGMIO_FLASH_MAPPING(const PGMIO_FLASH_MAPPING& other) : PGMIO_FLASH_MAPPING()
{
    for (int kind = 0; kind < 4; ++kind)
        for (const PGMIO_LOGICAL_ADDR_DATA* block : other.m_block_lists[kind])
            m_block_lists[kind].push_back(new PGMIO_LOGICAL_ADDR_DATA(*block));
    if (other.m_option_data != nullptr)
        m_option_data = new PGMIO_LOGICAL_ADDR_DATA(*other.m_option_data);
    m_pcf_file_info = other.m_pcf_file_info;
    m_data_checksum = other.m_data_checksum;
    m_pfl_pof_version = other.m_pfl_pof_version;
}

PGMIO_FLASH_MAPPING::~PGMIO_FLASH_MAPPING()
{
    // The one-entry list filled by get_block_list is left out on purpose, as its pointer also sits
    // in the hex list and would be freed twice.
    for (BLOCK_LIST& list : m_block_lists)
        for (PGMIO_LOGICAL_ADDR_DATA* block : list)
            delete block;
    delete m_option_data;
    // A failure is posted: destruction cannot fail.
    close_map_file();
    delete[] m_start_address;
    delete[] m_end_address;
}

// ---------------------------------------------------------------------------
// Placement: the subclasses' work (the other slots live in pgmio_flash_mapping_place.cpp)
// ---------------------------------------------------------------------------

bool PGMIO_FLASH_MAPPING::create_flash_image(std::vector<PGMIO_BITFIELD*>&, PGMIO_CCF*, bool*, std::uint32_t*, bool,
                                             std::uint32_t*, std::uint32_t*)
{
    // The base places nothing and leaves the output arguments untouched, yet reports success.
    return true;
}

// ---------------------------------------------------------------------------
// Block lists
// ---------------------------------------------------------------------------

PGMIO_FLASH_MAPPING::BLOCK_LIST* PGMIO_FLASH_MAPPING::list_of(int kind)
{
    if (kind < 0 || kind > 3)
        PGMIO_INTERNAL_ERROR("error");
    return &m_block_lists[kind];
}

const PGMIO_FLASH_MAPPING::BLOCK_LIST* PGMIO_FLASH_MAPPING::list_of(int kind) const
{
    if (kind < 0 || kind > 3)
        PGMIO_INTERNAL_ERROR("error");
    return &m_block_lists[kind];
}

// For a kind outside 0 to 3 this totals the main, bottom and top lists; hex blocks are not
// counted.
unsigned PGMIO_FLASH_MAPPING::get_n_pages(int kind) const
{
    if (kind >= 0 && kind <= 3)
        return static_cast<unsigned>(m_block_lists[kind].size());
    unsigned n = static_cast<unsigned>(m_block_lists[PGMIO_MAIN_BLOCK].size() +
                                       m_block_lists[PGMIO_BOTTOM_BOOT].size() +
                                       m_block_lists[PGMIO_TOP_BOOT].size());
    // The option block adds one page when it exists, is unlocked and the PCF info carries a CFI
    // constants list.
    if (m_option_data != nullptr && !m_option_data->is_locked() && m_pcf_file_info != nullptr &&
        m_pcf_file_info->get_cfi_constants_list() != nullptr)
        ++n;
    return n;
}

// An index of -1, or a kind other than hex, gives the real list, so changes to it change the
// mapping. A hex index gives a one-entry list instead.
PGMIO_FLASH_MAPPING::BLOCK_LIST& PGMIO_FLASH_MAPPING::get_block_list(int kind, int hex_index)
{
    BLOCK_LIST* list = list_of(kind);
    if (kind != PGMIO_HEX_BLOCK || hex_index == -1)
        return *list;
    PGMIO_ASSERT(hex_index >= 0 && static_cast<std::size_t>(hex_index) < list->size());
    // This member is reused, so the next call with a hex index overwrites the list returned
    // earlier. The entry is the same block object, not a copy.
    m_hex_block_list.clear();
    m_hex_block_list.push_back((*list)[static_cast<std::size_t>(hex_index)]);
    return m_hex_block_list;
}

PGMIO_LOGICAL_ADDR_DATA* PGMIO_FLASH_MAPPING::get_block(int kind, unsigned n) const
{
    const BLOCK_LIST* list = list_of(kind);
    return n < list->size() ? (*list)[n] : nullptr;
}

const PGMIO_LOGICAL_ADDR_DATA* PGMIO_FLASH_MAPPING::find_block(int kind, unsigned n) const
{
    if (kind >= 0 && kind <= 3)
        return n < m_block_lists[kind].size() ? m_block_lists[kind][n] : nullptr;
    // The index is reduced by the size of each list passed. With 3 main, 1 bottom and 2 top
    // blocks, n = 4 becomes 1, then 0, and picks the first top block; n = 6 ends at 0 and gives
    // the option block; n = 7 leaves 1 and gives null.
    std::size_t index = n;
    for (int k : {PGMIO_MAIN_BLOCK, PGMIO_BOTTOM_BOOT, PGMIO_TOP_BOOT})
    {
        if (index < m_block_lists[k].size())
            return m_block_lists[k][index];
        index -= m_block_lists[k].size();
    }
    return index == 0 ? m_option_data : nullptr;
}

std::uint32_t PGMIO_FLASH_MAPPING::get_block_bit_size(int kind, unsigned n) const
{
    const PGMIO_LOGICAL_ADDR_DATA* block = find_block(kind, n);
    // A result of 0 can also mean that no such block exists.
    return block != nullptr ? block->get_size() : 0;
}

std::uint32_t PGMIO_FLASH_MAPPING::get_block_start_address(int kind, unsigned n) const
{
    const PGMIO_LOGICAL_ADDR_DATA* block = find_block(kind, n);
    return block != nullptr ? block->get_page_start_address() : 0;
}

std::string PGMIO_FLASH_MAPPING::get_block_name(int kind, unsigned n) const
{
    const PGMIO_LOGICAL_ADDR_DATA* block = find_block(kind, n);
    return block != nullptr ? block->get_name() : std::string();
}

PGMIO_FLASH_MAP_DATA_TYPE PGMIO_FLASH_MAPPING::get_flash_map_type(int kind, unsigned n) const
{
    const PGMIO_LOGICAL_ADDR_DATA* block = find_block(kind, n);
    return block != nullptr ? block->get_map_data_type() : PGMIO_FLASH_MAP_DATA_DEFAULT;
}

bool PGMIO_FLASH_MAPPING::is_block_locked(int kind, unsigned n) const
{
    const PGMIO_LOGICAL_ADDR_DATA* block = find_block(kind, n);
    // A missing block counts as locked, so a caller that skips locked blocks skips it too.
    return block != nullptr ? block->is_locked() : true;
}

void PGMIO_FLASH_MAPPING::set_block(int kind, unsigned n, const PGMIO_LOGICAL_ADDR_DATA* block)
{
    BLOCK_LIST* ptr = list_of(kind);
    if (!(ptr->size() > n))
        PGMIO_INTERNAL_ERROR("ptr->size() > index");
    // The content is assigned into the existing object, so pointers to the block stay valid and
    // the caller keeps its argument.
    PGMIO_ASSERT(block != NULL);
    *(*ptr)[n] = *block;
}

// Takes ownership: the destructor deletes the block, so it must come from new and must not be in
// another list.
void PGMIO_FLASH_MAPPING::add_block(int kind, PGMIO_LOGICAL_ADDR_DATA* block)
{
    list_of(kind)->push_back(block);
}

void PGMIO_FLASH_MAPPING::remove_block(int kind, unsigned n)
{
    BLOCK_LIST* ptr = list_of(kind);
    if (!(ptr->size() > n))
        PGMIO_INTERNAL_ERROR("ptr->size() > index");
    // Just the pointer leaves the list. The block is not deleted, and later blocks move down one
    // index.
    ptr->erase(ptr->begin() + n);
}

void PGMIO_FLASH_MAPPING::set_block_name(int kind, unsigned n, const std::string& name)
{
    BLOCK_LIST* ptr = list_of(kind);
    if (n < ptr->size())
        (*ptr)[n]->set_name(name);
}

// ---------------------------------------------------------------------------
// Option block
// ---------------------------------------------------------------------------

std::uint32_t PGMIO_FLASH_MAPPING::get_option_start_address() const
{
    return m_option_data != nullptr ? m_option_data->get_page_start_address() : 0;
}

void PGMIO_FLASH_MAPPING::set_option_start_address(std::uint32_t address)
{
    if (m_option_data != nullptr)
        m_option_data->set_page_start_address(address);
}

void PGMIO_FLASH_MAPPING::set_option_data(std::uint32_t start, const unsigned char* data, std::uint32_t n_bits,
                                          const std::string& name)
{
    if (m_option_data != nullptr)
    {
        // An existing option block gets new data but keeps its start address and name; those
        // arguments matter just on first creation.
        m_option_data->set_data(n_bits, data);
        return;
    }
    m_option_data = new PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, data, n_bits, n_bits, name, 0, 0, false, false,
                                                false);
}

void PGMIO_FLASH_MAPPING::copy_option_data(const PGMIO_LOGICAL_ADDR_DATA* block)
{
    // Copying before the delete keeps this correct when the argument is the current option block.
    // Null clears it.
    PGMIO_LOGICAL_ADDR_DATA* copy = block != nullptr ? new PGMIO_LOGICAL_ADDR_DATA(*block) : nullptr;
    delete m_option_data;
    m_option_data = copy;
}

void PGMIO_FLASH_MAPPING::set_option_data_name(const std::string& name)
{
    if (m_option_data != nullptr)
        m_option_data->set_source_name(name);
}

void pgmio_flash_mapping_report_cant_fit(const PGMIO_CCF* setup, const std::string& device_name)
{
    // The compiler flow gets a posted message without the device name; otherwise the user is
    // prompted.
    if (setup->compiler_flow())
        pgmio_post_message(msg_WPGMIO_CANT_FIT_ASM());
    else
        pgmio_ccf_prompt(msg_OPGMIO_CANT_FIT(device_name));
}
