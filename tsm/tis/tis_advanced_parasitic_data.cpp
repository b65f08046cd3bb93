// Enabled routing bits: sizing from the die, bit addressing, the holder.
#include "tis_advanced_parasitic_data.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"

// The text is written apart from the condition and can be narrower: the block check in
// special_access_bit_address tests x and y as well as the index its text names.
#define TIS_REQUIRE(condition, text) SUITE_ASSERT_TEXT(TIS_MODULE_TAG, condition, text)

// Null arrays let an empty set be destroyed at once, and m_initialised = false makes the bit
// methods refuse it.
TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET()
    : m_initialised(false), m_bit_array_size(0), m_special_bit_array_size(0), m_bit_array(nullptr),
      m_special_bit_array(nullptr), m_special_max_num_bits(0), m_num_of_blocks(0), m_nx(0), m_ny(0),
      m_special_sram_start(nullptr), m_die_info(nullptr), m_route_timing_info(nullptr)
{
}

TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(bool initialise_now,
                                                                                   bool build_fanin,
                                                                                   bool build_special)
    : TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET()
{
    // The delegated constructor has already given every member a value, so initialise can test
    // m_initialised; if initialise throws, the destructor still runs and frees what was allocated.
    if (initialise_now)
        initialise(build_fanin, build_special);
}

TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::~TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET()
{
    release();
}

// Clears the pointers but leaves the sizes and m_initialised as they were, so it belongs at the
// end of the object's life. The die and route timing pointers are borrowed and are not deleted.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::release()
{
    // Arrays of a set read back come from the reader's array new, like ours.
    delete[] m_bit_array;
    delete[] m_special_bit_array;
    delete[] m_special_sram_start;
    m_bit_array = nullptr;
    m_special_bit_array = nullptr;
    m_special_sram_start = nullptr;
}

void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::initialise(bool build_fanin, bool build_special)
{
    TIS_REQUIRE(!m_initialised, "m_initialised == false");
    tis_debug_printf("Beginning TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET initialisation . . .\n");
    if (build_fanin || build_special)
        TIS_INTERNAL_ERROR("not available: TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET fan-in graphs and special bits");

    // A missing device, die or view ends up as a null view, so one check covers the whole chain.
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO* view = die != nullptr ? die->get_dygr_die_info() : nullptr;
    TIS_REQUIRE(view != nullptr, "dygr_die_info != 0");
    DYGR_PLACE_INFO* place = view->get_place_info();
    // The place data is loaded before the interfaces and the grid sizes are taken from it.
    place->load_data();
    TIS_REQUIRE(place->get_blk_interfaces_info() != nullptr, "blk_interfaces_info != NULL");
    TIS_REQUIRE(view->get_route_info()->get_num_route_elements() > 0, "route_elements.size() > 0");
    m_die_info = view;
    m_route_timing_info = view->get_route_timing_info();

    m_nx = place->get_nx();
    m_ny = place->get_ny();
    // Multiplied in 64 bits: a 50000 x 50000 grid gives 2,500,000,000, which the check refuses,
    // whereas an int product would overflow before it could be checked.
    const long long blocks = static_cast<long long>(m_nx) * m_ny;
    TIS_REQUIRE(m_nx >= 0 && m_ny >= 0 && blocks <= INT_MAX, "m_num_of_blocks >= 0");
    m_num_of_blocks = static_cast<int>(blocks);
    // The empty parentheses zero the counts; finish_initialisation reads each one before it writes
    // a start over it.
    m_special_sram_start = new int[static_cast<std::size_t>(m_num_of_blocks)]();
    finish_initialisation(m_route_timing_info->get_num_srams());
}

// Works in place on m_special_sram_start. With 3 bits per LEIM, counts of 10, 0 and 4 become
// starts 0, 30 and 30 and a total of 42 bits, which takes 6 bytes. The counts and
// m_special_max_num_bits must be final before the call.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::finish_initialisation(int num_regular_bits)
{
    m_bit_array_size = num_regular_bits;
    // Counts become starts; the total is summed in 64 bits so that a die too large for the
    // int addressing is caught instead of wrapping.
    std::int64_t total = 0;
    for (int k = 0; k < m_num_of_blocks; ++k)
    {
        // Read now, because the slot is overwritten with the start two lines on.
        const int count = m_special_sram_start[k];
        TIS_REQUIRE(count >= 0, "m_special_sram_start[special_index] >= 0");
        // The total fits an int here: it is either 0 or has passed the check that closes the round
        // before.
        m_special_sram_start[k] = static_cast<int>(total);
        total += static_cast<std::int64_t>(count) * m_special_max_num_bits;
        TIS_REQUIRE(total <= INT_MAX, "m_special_bit_array_size <= INT_MAX");
    }
    m_special_bit_array_size = static_cast<int>(total);
    // Adding 7 rounds up to whole bytes, so 10 bits take 2 bytes and 0 bits take none. The empty
    // parentheses make every bit start cleared.
    m_bit_array = new unsigned char[(static_cast<std::size_t>(m_bit_array_size) + 7) / 8]();
    m_special_bit_array = new unsigned char[(static_cast<std::size_t>(m_special_bit_array_size) + 7) / 8]();
    // Set after both allocations, so a set whose sizing failed is still refused by
    // require_initialised.
    m_initialised = true;
    tis_debug_printf("Finished TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET initialisation . . .\n");
}

// In an empty set m_num_of_blocks is 0, so the check refuses any index. A block without LEIMs has
// the same start as the block that follows it.
int TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_special_sram_start(int block_index) const
{
    TIS_REQUIRE(block_index >= 0 && block_index < m_num_of_blocks, "special_index < m_num_of_blocks");
    return m_special_sram_start[block_index];
}

void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::require_initialised() const
{
    if (!m_initialised)
        TIS_INTERNAL_ERROR("The SRAM timing database must be initialised first");
}

// Splits the bit's index into a byte and a mask: index 9 gives byte 1 and mask 2. Bad input ends
// in a failed check, not in a false result.
bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::access_bit_address(unsigned gid, int bit, int* byte_index,
                                                                  unsigned char* mask) const
{
    TIS_REQUIRE(bit >= 1, "bit >= 1");
    TIS_REQUIRE(m_route_timing_info != nullptr, "m_route_timing_info != 0");
    const int sram_index = m_route_timing_info->get_sram_index(gid, bit);
    TIS_REQUIRE(sram_index >= 0 && sram_index < m_bit_array_size, "sram_index < m_bit_array_size");
    *byte_index = sram_index / 8;
    *mask = static_cast<unsigned char>(1u << (sram_index % 8));
    return true;
}

// Adds the block's start, the LEIM's offset and the bit number less one. With ny = 3, a start of
// 30 and 3 bits per LEIM, block (0, 2), LEIM 1, bit 3 gives 30 + 3 + 2 = 35, so byte 4 and mask 8.
bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::special_access_bit_address(int x, int y, int leim_index, int bit,
                                                                          int* byte_index,
                                                                          unsigned char* mask) const
{
    TIS_REQUIRE(bit >= 1, "bit >= 1");
    TIS_REQUIRE(leim_index >= 0, "leim_index >= 0");
    const long long block = static_cast<long long>(x) * m_ny + y;
    // y is checked on its own because y = ny would run into the next x: with ny = 3, (0, 3) and
    // (1, 0) both give block 3. The check must come before the block indexes the starts.
    TIS_REQUIRE(x >= 0 && y >= 0 && y < m_ny && block < m_num_of_blocks, "special_index < m_num_of_blocks");
    // Summed in 64 bits, so a large leim_index reaches the check below without wrapping.
    const long long sram_index = static_cast<long long>(m_special_sram_start[block]) +
                                 static_cast<long long>(leim_index) * m_special_max_num_bits + bit - 1;
    TIS_REQUIRE(sram_index < m_special_bit_array_size, "sram_index < m_special_bit_array_size");
    *byte_index = static_cast<int>(sram_index / 8);
    *mask = static_cast<unsigned char>(1u << (sram_index % 8));
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::set_sram_bit(unsigned gid, int bit)
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    access_bit_address(gid, bit, &byte, &mask);
    // OR leaves the other seven bits of the byte alone, and setting a bit twice changes nothing
    // more.
    m_bit_array[byte] |= mask;
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::clear_sram_bit(unsigned gid, int bit)
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    access_bit_address(gid, bit, &byte, &mask);
    // The inversion works on an int, so the cast brings the mask back to one byte.
    m_bit_array[byte] &= static_cast<unsigned char>(~mask);
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::test_sram_bit(unsigned gid, int bit) const
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    access_bit_address(gid, bit, &byte, &mask);
    // The AND yields the mask's own value, 1 to 128, or 0; the comparison turns that into a bool.
    return (m_bit_array[byte] & mask) != 0;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::special_set_sram_bit(int x, int y, int leim_index, int bit)
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    if (!special_access_bit_address(x, y, leim_index, bit, &byte, &mask))
        TIS_INTERNAL_ERROR("Problems with accessing sram bit information");
    m_special_bit_array[byte] |= mask;
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::special_clear_sram_bit(int x, int y, int leim_index, int bit)
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    if (!special_access_bit_address(x, y, leim_index, bit, &byte, &mask))
        TIS_INTERNAL_ERROR("Problems with accessing sram bit information");
    m_special_bit_array[byte] &= static_cast<unsigned char>(~mask);
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::special_test_sram_bit(int x, int y, int leim_index, int bit) const
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    if (!special_access_bit_address(x, y, leim_index, bit, &byte, &mask))
        TIS_INTERNAL_ERROR("Problems with accessing sram bit information");
    return (m_special_bit_array[byte] & mask) != 0;
}

TIS_ADVANCED_PARASITIC_DATA::TIS_ADVANCED_PARASITIC_DATA() : m_general_interconnect_enabled_bit_set(nullptr) {}

TIS_ADVANCED_PARASITIC_DATA::TIS_ADVANCED_PARASITIC_DATA(bool create, bool build_fanin, bool build_special)
    : m_general_interconnect_enabled_bit_set(nullptr)
{
    // Without create the holder starts empty and can be given a set later.
    if (create)
        m_general_interconnect_enabled_bit_set =
            new TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(true, build_fanin, build_special);
}

TIS_ADVANCED_PARASITIC_DATA::~TIS_ADVANCED_PARASITIC_DATA()
{
    delete m_general_interconnect_enabled_bit_set;
}

// Does nothing when the holder has no set.
void TIS_ADVANCED_PARASITIC_DATA::set_die_info(DYGR_DIE_INFO* die_info)
{
    if (m_general_interconnect_enabled_bit_set != nullptr)
        m_general_interconnect_enabled_bit_set->set_die_info(die_info);
}

void TIS_ADVANCED_PARASITIC_DATA::set_general_interconnect_enabled_bit_set(
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set)
{
    // Handing in the set already held must not free it. A null argument frees the current set and
    // leaves the holder empty.
    if (set != m_general_interconnect_enabled_bit_set)
        delete m_general_interconnect_enabled_bit_set;
    m_general_interconnect_enabled_bit_set = set;
}
