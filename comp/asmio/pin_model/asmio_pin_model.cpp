// The pin model's construction, its location look-ups and index conversions, and the I/O-module
// block type of an I/O.
#include "asmio_pin_model.h"

#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <iterator>

namespace
{

using PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;

// Block kinds whose GID maps the model keeps: the ordinary kinds (pin lists, look-ups) and the
// advanced kinds 52 to 57 (52: one index per DQS group).
bool is_ordinary_gidmap_kind(int kind)
{
    static constexpr int ranges[][2] = {
        {3, 6},     {9, 9},     {60, 61},   {132, 132}, {136, 146}, {149, 149}, {165, 167},
        {170, 171}, {177, 190}, {192, 194}, {196, 200}, {203, 205}, {208, 208}, {245, 246},
        {504, 505}, {509, 509},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [kind](const int(&r)[2]) { return kind >= r[0] && kind <= r[1]; });
}

bool is_advanced_gidmap_kind(int kind) { return kind >= 52 && kind <= 57; }

// The state a pin of a kind starts in; false for kinds whose maps serve look-ups only.
bool initial_pin_state(int kind, PIN_MODEL::IO_PIN_TYPE* state)
{
    switch (kind)
    {
    case 3:
    case 4:
    case 9:
        *state = PIN_MODEL::UNUSED;
        return true;
    case 5:
    case 6:
    case 60:
    case 61:
    case 132:
    case 245:
    case 246:
    case 504:
    case 505:
    case 509:
        *state = PIN_MODEL::UNBONDED;
        return true;
    default:
        return false;
    }
}

constexpr int INDEX_KIND_GID_MAPS = 23;
constexpr int INDEX_KIND_DQS_CLOCK_TREE = 172;
constexpr int BLOCK_DQS_CLOCK_TREE = 160;
constexpr int BLOCK_GPIO = 132;

constexpr auto PAD_INT_LOCATION = static_cast<DEV_PAD_INT_DATA_ENUM>(0);
constexpr auto PAD_INT_PIN_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(1);
constexpr auto PAD_INT_FORCE_VREF = static_cast<DEV_PAD_INT_DATA_ENUM>(34);
constexpr auto PAD_BOOL_CHECK_VOLTAGE = static_cast<DEV_PAD_BOOL_DATA_ENUM>(18);
constexpr auto PAD_STRING_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(5);
constexpr auto PIN_INT_UNBONDED_PAD = static_cast<DEV_PIN_INT_DATA_ENUM>(15);
constexpr int VOLTAGE_0V = 1;

}  // namespace

ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_MODULAR_IO_PIN_MODEL(const CDB_CHIP_DB_ENTRY* chip, const DEV_DIE_INFO*,
                                                       const DEV_PAD_INFO* pad_info)
{
    ASMIO_ASSERT(chip != NULL);
    init_pin_modes_from_chip(chip);
    ASM_MODEL::register_modular_io_pin_model(this);
    try
    {
        read_gidmap_block_cache_from_dirt();

        // Pin lists of the ordinary kinds that have an initial state; the other ordinary kinds
        // keep their maps for the look-ups only.
        for (const auto& [kind, gid_map] : m_gidmap_block_cache)
        {
            IO_PIN_TYPE state = UNUSED;
            if (!initial_pin_state(kind, &state))
            {
                if (!is_ordinary_gidmap_kind(kind))
                    ASMIO_INTERNAL_ERROR("unknown I/O GID MAP");
                continue;
            }
            PIN_LIST& pins = m_pin_type_list[kind];
            pins.clear();
            for (std::uint32_t i = 0; i < gid_map.size(); ++i)
                pins.emplace_hint(pins.end(), i, state);
        }

        ASMIO_ASSERT(pad_info != NULL);
        // Unbonded pads that the package still names are reference pins.
        if (ASM_MODEL::s_ddb_proxy != nullptr && ASM_MODEL::s_ddb_proxy->get_pkg_info() != nullptr)
        {
            const DEV_PKG_INFO* pkg_info = ASM_MODEL::s_ddb_proxy->get_pkg_info();
            for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
            {
                if (!pkg_info->is_valid_pin_int_enum(pin, PIN_INT_UNBONDED_PAD))
                    continue;
                const DEV_PAD* dev_pad = pad_info->get_pad(pkg_info->get_pin_int_data(pin, PIN_INT_UNBONDED_PAD));
                ASMIO_ASSERT(dev_pad != NULL);
                ASMIO_ASSERT(!dev_pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED));
                IO_PIN_TYPE& entry = pin_entry_of_location(static_cast<std::uint32_t>(dev_pad->get_int_data(PAD_INT_LOCATION)));
                SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, entry == UNBONDED, "pin_iter->second == UNBONDED");
                entry = VREF;
            }
        }

        for (int pad_id = 0; pad_id < pad_info->get_number_of_pads(); ++pad_id)
        {
            const DEV_PAD* dev_pad = pad_info->get_pad(pad_id);
            ASMIO_ASSERT(dev_pad != NULL);
            const bool bonded =
                dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED) && dev_pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED);
            const bool force_vref =
                dev_pad->is_valid_int_enum(PAD_INT_FORCE_VREF) && dev_pad->get_int_data(PAD_INT_FORCE_VREF) == 1;
            const bool check_voltage =
                dev_pad->is_valid_bool_enum(PAD_BOOL_CHECK_VOLTAGE) && dev_pad->get_bool_data(PAD_BOOL_CHECK_VOLTAGE);
            if (!bonded && !force_vref)
                continue;

            IO_PIN_TYPE state = UNUSED;
            if (force_vref)
            {
                asmio_debug_print("Force set pin %s as vref type\n", dev_pad->get_string_data(PAD_STRING_NAME).c_str());
                state = VREF;
            }
            else if (check_voltage)
            {
                const int pin_id = dev_pad->get_int_data(PAD_INT_PIN_ID);
                ASMIO_ASSERT(pin_id != DEV_ILLEGAL_PIN_ID);
                state = chip->get_voltage_at_pin(pin_id) == VOLTAGE_0V ? UNUSED : VREF;
            }

            IO_PIN_TYPE& entry = pin_entry_of_location(static_cast<std::uint32_t>(dev_pad->get_int_data(PAD_INT_LOCATION)));
            SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, (entry == UNBONDED) || (entry == UNUSED),
                              "(pin_iter->second == UNBONDED) || (pin_iter->second == UNUSED)");
            entry = state;
        }

        switch (static_cast<int>(ASM_MODEL::s_base_family))
        {
        case 8:
            switch (static_cast<int>(chip->get_user_family_enum()))
            {
            case 8:
                build_conversion_maps_for_jebro5();
                break;
            case 18:
                build_conversion_maps_for_zennock5();
                break;
            default:
                ASMIO_INTERNAL_ERROR("unknown user family for ASMIO_MODULAR_PIN_MODEL");
            }
            m_forbid_ddio_out_clock = false;
            break;
        case 32:
        case 33:
            read_bfx_dqs_clock_tree_from_dirt();
            build_conversion_maps_for_bfx();
            break;
        case 45:
            build_conversion_maps_for_marbeck();
            break;
        case 51:
            build_conversion_maps_for_wolmerk5();
            m_forbid_ddio_out_clock = false;
            break;
        case 54:
        case 55:
            build_conversion_maps_for_gorse();
            break;
        default:  // 14 and 47: no conversion tables
            break;
        }
    }
    catch (...)
    {
        // A model that failed to build is not the compile's model.
        if (ASM_MODEL::s_modular_io_pin_model == this)
            ASM_MODEL::register_modular_io_pin_model(nullptr);
        throw;
    }
}

ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_MODULAR_IO_PIN_MODEL(const ASMIO_MODULAR_IO_PIN_MODEL& other) = default;

ASMIO_MODULAR_IO_PIN_MODEL& ASMIO_MODULAR_IO_PIN_MODEL::operator=(const ASMIO_MODULAR_IO_PIN_MODEL& other) = default;

ASMIO_MODULAR_IO_PIN_MODEL::~ASMIO_MODULAR_IO_PIN_MODEL()
{
    if (ASM_MODEL::s_modular_io_pin_model == this)
        ASM_MODEL::register_modular_io_pin_model(nullptr);
}

void ASMIO_MODULAR_IO_PIN_MODEL::init_pin_modes_from_chip(const CDB_CHIP_DB_ENTRY* chip)
{
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8:
    case 14:
    case 32:
    case 33:
    case 45:
    case 47:
    case 51:
    case 54:
    case 55:
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported family");
    }
    m_unbonded_pin_mode = ASM_IO_PIN_MODE_OUTPUT;
    const int reserved = chip->get_unused_pins_reserved_mode();
    switch (reserved)
    {
    case 0:
    case 3:
    case 4:
        m_unused_pin_mode = ASM_IO_PIN_MODE_INPUT;
        break;
    case 1:
    case 2:
    case 5:
        m_unused_pin_mode = ASM_IO_PIN_MODE_OUTPUT;
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported device option");
    }
    m_unused_pins_reserved_mode = static_cast<UNUSED_PINS_RESERVED_MODE>(reserved);
}

void ASMIO_MODULAR_IO_PIN_MODEL::read_gidmap_block_cache_from_dirt()
{
    const ASMDB_DIRT* dirt = ASM_MODEL::s_dirt;
    ASMIO_ASSERT(dirt != NULL);
    const ASMDB_DIRT* index_cache = dirt->get_index_cache(INDEX_KIND_GID_MAPS);
    ASMIO_ASSERT(index_cache != NULL);
    for (const ASMDB_DIRT* child : index_cache->get_children())
    {
        if (child == nullptr)
            continue;
        const int kind = child->get_index();
        std::map<int, GID_MAP>* cache = nullptr;
        if (is_ordinary_gidmap_kind(kind))
            cache = &m_gidmap_block_cache;
        else if (is_advanced_gidmap_kind(kind))
            cache = &m_advanced_gidmap_block_cache;
        else
            continue;
        GID_MAP gid_map;
        for (int i = 0; i < child->get_num_entries(); ++i)
            gid_map[child->get_entry(i)] = static_cast<std::uint32_t>(i);  // a repeated id keeps the later index
        (*cache)[kind] = std::move(gid_map);                              // a repeated kind keeps the later map
    }
}

void ASMIO_MODULAR_IO_PIN_MODEL::read_bfx_dqs_clock_tree_from_dirt()
{
    const ASMDB_DIRT* dirt = ASM_MODEL::s_dirt;
    ASMIO_ASSERT(dirt != NULL);
    const ASMDB_DIRT* index_cache = dirt->get_index_cache(INDEX_KIND_DQS_CLOCK_TREE);
    ASMIO_ASSERT(index_cache != NULL);
    GID_MAP clock_tree;
    for (const ASMDB_DIRT* child : index_cache->get_children())
    {
        if (child == nullptr)
            continue;
        for (int i = 0; i < child->get_num_entries(); ++i)
            clock_tree[child->get_entry(i)] = static_cast<std::uint32_t>(child->get_index());
    }
    m_advanced_gidmap_block_cache[BLOCK_DQS_CLOCK_TREE] = std::move(clock_tree);
}

ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE& ASMIO_MODULAR_IO_PIN_MODEL::pin_entry_of_location(std::uint32_t location_id)
{
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const std::uint32_t io_index = look_up_io_block_type_and_index(location_id, block_type);
    auto block_iter = m_pin_type_list.find(block_type);
    ASMIO_ASSERT(block_iter != this->m_pin_type_list.end());
    PIN_LIST* pin_list = &block_iter->second;
    auto pin_iter = pin_list->find(io_index);
    ASMIO_ASSERT(pin_iter != pin_list->end());
    return pin_iter->second;
}

std::uint32_t ASMIO_MODULAR_IO_PIN_MODEL::look_up_io_block_type_and_index(std::uint32_t location_id,
                                                                          ASMDB_ARCH_GROUP_BLOCK_TYPE& block_type) const
{
    block_type = BLOCK_NO_TYPE;
    for (const auto& [kind, gid_map] : m_gidmap_block_cache)
    {
        auto it = gid_map.find(location_id);
        if (it != gid_map.end())
        {
            block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(kind);
            return it->second;
        }
    }
    return static_cast<std::uint32_t>(-1);
}

void ASMIO_MODULAR_IO_PIN_MODEL::look_up_io_gid(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index,
                                                std::uint32_t& location_id) const
{
    auto map_it = m_gidmap_block_cache.find(block_type);
    if (map_it == m_gidmap_block_cache.end())
        return;
    for (const auto& [gid, index] : map_it->second)
    {
        if (index == static_cast<std::uint32_t>(io_index))
        {
            location_id = gid;
            return;
        }
    }
}

std::uint32_t ASMIO_MODULAR_IO_PIN_MODEL::look_up_advanced_io_index(std::uint32_t location_id,
                                                                    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const
{
    auto map_it = m_advanced_gidmap_block_cache.find(block_type);
    if (map_it == m_advanced_gidmap_block_cache.end())
        return static_cast<std::uint32_t>(-1);
    auto it = map_it->second.find(location_id);
    return it != map_it->second.end() ? it->second : static_cast<std::uint32_t>(-1);
}

std::int32_t ASMIO_MODULAR_IO_PIN_MODEL::convert_index(std::int32_t io_index, ASMDB_ARCH_GROUP_BLOCK_TYPE from,
                                                       ASMDB_ARCH_GROUP_BLOCK_TYPE to) const
{
    auto from_it = m_conversion_map_cache.find(from);
    if (from_it == m_conversion_map_cache.end())
        return -1;
    auto to_it = from_it->second.find(to);
    if (to_it == from_it->second.end())
        return -1;
    auto it = to_it->second.find(io_index);
    return it != to_it->second.end() ? it->second : -1;
}

void ASMIO_MODULAR_IO_PIN_MODEL::construct_gid_to_pin_index_map(GID_MAP& gid_to_pin_index_map,
                                                                ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const
{
    ASMIO_ASSERT(gid_to_pin_index_map.size() == 0);
    const ASMDB_DIRT* dirt = ASM_MODEL::s_dirt;
    ASMIO_ASSERT(dirt != NULL);
    const ASMDB_DIRT* index_cache = dirt->get_index_cache(INDEX_KIND_GID_MAPS);
    ASMIO_ASSERT(index_cache != NULL);
    const ASMDB_DIRT* pad_type_cache = index_cache->get_child(block_type);
    ASMIO_ASSERT(pad_type_cache != NULL);
    for (int i = 0; i < pad_type_cache->get_num_entries(); ++i)
        gid_to_pin_index_map[pad_type_cache->get_entry(i)] = static_cast<std::uint32_t>(i);
}

void ASMIO_MODULAR_IO_PIN_MODEL::add_conversion_index(const std::string& name, std::uint32_t io_index,
                                                      CONVERSION_MAP& table) const
{
    ASMIO_ASSERT(ASM_MODEL::s_die != NULL);
    const long gpio_index = ASM_MODEL::s_die->convert_index(static_cast<long>(io_index), name);
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, gpio_index != -1, "gpio_index != static_cast<DWORD>(-1)");
    table[static_cast<std::int32_t>(io_index)] = static_cast<std::int32_t>(gpio_index);
}

std::int32_t ASMIO_MODULAR_IO_PIN_MODEL::convert_index(const std::string& name, std::uint32_t io_index) const
{
    ASMIO_ASSERT(ASM_MODEL::s_die != NULL);
    const long index = ASM_MODEL::s_die->convert_index(static_cast<long>(io_index), name);
    ASMIO_ASSERT(index != -1);
    return static_cast<std::int32_t>(index);
}

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_jebro5()
{
    ASMIO_INTERNAL_ERROR("not available: ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_jebro5");
}

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_zennock5()
{
    ASMIO_INTERNAL_ERROR("not available: ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_zennock5");
}

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_bfx()
{
    ASMIO_INTERNAL_ERROR("not available: ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_bfx");
}

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_marbeck()
{
    ASMIO_INTERNAL_ERROR("not available: ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_marbeck");
}

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_wolmerk5()
{
    ASMIO_INTERNAL_ERROR("not available: ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_wolmerk5");
}

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_gorse()
{
    ASMIO_INTERNAL_ERROR("not available: ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_gorse");
}

ASMDB_ARCH_GROUP_BLOCK_TYPE ASMIO_MODULAR_IO_PIN_MODEL::get_bcm_block_type_for_io(
    long io_index, ASMDB_ARCH_GROUP_BLOCK_TYPE module_family) const
{
    static constexpr int family_269[] = {470, 468, 271, 273, 269, 275};
    static constexpr int family_279[] = {472, 474, 476};
    const int* first = nullptr;
    const int* last = nullptr;
    switch (static_cast<int>(module_family))
    {
    case 269:
        first = std::begin(family_269);
        last = std::end(family_269);
        break;
    case 279:
        first = std::begin(family_279);
        last = std::end(family_279);
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unsuported block");
    }
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    for (const int* candidate = first; candidate != last; ++candidate)
    {
        const auto candidate_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(*candidate);
        if (convert_index(static_cast<std::int32_t>(io_index), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_GPIO),
                          candidate_type) >= 0)
        {
            ASMIO_ASSERT(block_type == BLOCK_NO_TYPE);
            block_type = candidate_type;
        }
    }
    return block_type;
}
