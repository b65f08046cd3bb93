// The pin model's construction, its location look-ups and index conversions, and the I/O-module
// block type of an I/O.
#include "asmio_pin_model.h"

#include "asmio_project_file.h"
#include "astr_names.h"
#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "gen.h"
#include "quessa_internal_error.h"
#include "suite_file_replace.h"
#include "ver.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

using PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;

// Block kinds whose GID maps the model keeps: the ordinary kinds (pin lists, look-ups) and the
// advanced kinds 52 to 57 (52: one index per DQS group).
bool is_ordinary_gidmap_kind(int kind)
{
    // Each pair is an inclusive range, so {9, 9} is one kind and {165, 167} is three. Kind 167 is
    // therefore ordinary, while 168 falls between two pairs and is not. A kind left out here is
    // skipped when the GID maps are read, unless it is an advanced one, and its locations then
    // cannot be found.
    static constexpr int ranges[][2] = {
        {3, 6},     {9, 9},     {60, 61},   {132, 132}, {136, 146}, {149, 149}, {165, 167},
        {170, 171}, {177, 190}, {192, 194}, {196, 200}, {203, 205}, {208, 208}, {245, 246},
        {504, 505}, {509, 509},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [kind](const int(&r)[2]) { return kind >= r[0] && kind <= r[1]; });
}

// These kinds go to a cache of their own because their locations are also I/O locations. Were they
// in the ordinary cache, look_up_io_block_type_and_index could answer with kind 52 for a DQS pin
// instead of the I/O block that the pin belongs to.
bool is_advanced_gidmap_kind(int kind) { return kind >= 52 && kind <= 57; }

// The state a pin of a kind starts in; false for kinds whose maps serve look-ups only.
bool initial_pin_state(int kind, PIN_MODEL::IO_PIN_TYPE* state)
{
    // Each kind listed here must also be an ordinary kind, since only those reach the cache that
    // the constructor walks. The starting state matters later: the package pass in the constructor
    // accepts only pins that are still UNBONDED.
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
        // The state is left as it was. The constructor then makes no pin list for the kind, so
        // pin_entry_of_location asserts when it is given a location of such a kind.
        return false;
    }
}

constexpr int INDEX_KIND_GID_MAPS = 23;
constexpr int INDEX_KIND_DQS_CLOCK_TREE = 172;
// This is the key under which the clock tree is kept among the advanced maps. It lies outside 52
// to 57, so the GID map reader does not fill it; read_bfx_dqs_clock_tree_from_dirt does.
constexpr int BLOCK_DQS_CLOCK_TREE = 160;
constexpr int BLOCK_GPIO = 132;

constexpr auto PAD_INT_LOCATION = static_cast<DEV_PAD_INT_DATA_ENUM>(0);
constexpr auto PAD_INT_PIN_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(1);
constexpr auto PAD_INT_FORCE_VREF = static_cast<DEV_PAD_INT_DATA_ENUM>(34);
constexpr auto PAD_BOOL_CHECK_VOLTAGE = static_cast<DEV_PAD_BOOL_DATA_ENUM>(18);
constexpr auto PAD_STRING_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(5);
constexpr auto PIN_INT_UNBONDED_PAD = static_cast<DEV_PIN_INT_DATA_ENUM>(15);
constexpr int VOLTAGE_0V = 1;

// A GID map of (location id, value) pairs in the order given, of repeated ids the later pair
// kept; sorted once, so that the table is made in O(n log n) whatever the order of the ids.
ASMIO_FLAT_MAP<std::uint32_t, std::uint32_t> gid_map_of(std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs)
{
    // The sort compares ids only, and its stability keeps pairs of one id in their given order.
    // The last pair of each run is therefore the latest one, which is what the loop below relies
    // on.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASMIO_FLAT_MAP<std::uint32_t, std::uint32_t> map;
    // A pair is kept only when the next one has another id. For example (7,0), (3,1), (7,2) sorts
    // to (3,1), (7,0), (7,2); the pair (7,0) is dropped and the map becomes 3 to 1 and 7 to 2.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (i + 1 == pairs.size() || pairs[i + 1].first != pairs[i].first)
            map.emplace(pairs[i].first, pairs[i].second);
    return map;
}

// The entries of a GID map node: location id -> its position.
ASMIO_FLAT_MAP<std::uint32_t, std::uint32_t> gid_map_of(const ASMDB_DIRT* node)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // A negative count is raised to 0 first, because cast to an unsigned size it would ask for an
    // enormous reservation. The loop below then simply does not run.
    pairs.reserve(static_cast<std::size_t>(std::max(0, node->get_num_entries())));
    // The value is the entry's place in the node. Entries 50, 40, 50 give 40 to 1 and 50 to 2, so
    // a repeated location leaves a hole at index 0 and a map smaller than the node.
    for (int i = 0; i < node->get_num_entries(); ++i)
        pairs.emplace_back(node->get_entry(i), static_cast<std::uint32_t>(i));
    return gid_map_of(std::move(pairs));
}

}  // namespace

// Construction runs in a fixed order: pin modes, registration, GID maps, pin lists, reference pins
// of the package, pad states, then the conversion tables of the family. Each step reads what the
// earlier ones filled. The die info argument is not used, and pad_info must not be null.
ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_MODULAR_IO_PIN_MODEL(const CDB_CHIP_DB_ENTRY* chip, const DEV_DIE_INFO*,
                                                       const DEV_PAD_INFO* pad_info)
{
    ASMIO_ASSERT(chip != NULL);
    // This runs before the model is registered and outside the try block, so a failure here leaves
    // no registration to undo.
    init_pin_modes_from_chip(chip);
    ASM_MODEL::register_modular_io_pin_model(this);
    try
    {
        // This has to come first in the build: the pin lists, the location look-ups and the
        // conversion builders all read the caches that it fills.
        read_gidmap_block_cache_from_dirt();

        // Pin lists of the ordinary kinds that have an initial state; the other ordinary kinds
        // keep their maps for the look-ups only.
        for (const auto& [kind, gid_map] : m_gidmap_block_cache)
        {
            IO_PIN_TYPE state = UNUSED;
            if (!initial_pin_state(kind, &state))
            {
                // The reader admits only ordinary kinds to this cache, so this guards against the
                // kind table and the reader drifting apart. Kinds that pass it are kept for
                // look-ups and get no pin list.
                if (!is_ordinary_gidmap_kind(kind))
                    ASMIO_INTERNAL_ERROR("unknown I/O GID MAP");
                continue;
            }
            PIN_LIST& pins = m_pin_type_list[kind];
            pins.clear();
            // Pins are numbered 0 to size - 1, so a map of 3 locations gives pins 0, 1 and 2. This
            // matches the indexes in the map as long as no location is listed twice in its node.
            for (std::uint32_t i = 0; i < gid_map.size(); ++i)
                pins.emplace(i, state);
        }

        ASMIO_ASSERT(pad_info != NULL);
        // Unbonded pads that the package still names are reference pins.
        if (ASM_MODEL::s_ddb_proxy != nullptr && ASM_MODEL::s_ddb_proxy->get_pkg_info() != nullptr)
        {
            const DEV_PKG_INFO* pkg_info = ASM_MODEL::s_ddb_proxy->get_pkg_info();
            // This pass must come before the pad loop below, because it expects the pins it
            // touches to be in their starting state. Without a device proxy or package data it is
            // skipped and no pin becomes VREF here.
            for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
            {
                // The item holds the pad id of an unbonded pad. Package pins that do not carry it
                // have nothing to mark.
                if (!pkg_info->is_valid_pin_int_enum(pin, PIN_INT_UNBONDED_PAD))
                    continue;
                const DEV_PAD* dev_pad = pad_info->get_pad(pkg_info->get_pin_int_data(pin, PIN_INT_UNBONDED_PAD));
                ASMIO_ASSERT(dev_pad != NULL);
                ASMIO_ASSERT(!dev_pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED));
                IO_PIN_TYPE& entry = pin_entry_of_location(static_cast<std::uint32_t>(dev_pad->get_int_data(PAD_INT_LOCATION)));
                // The pin must not have been touched yet. Two package pins naming the same pad
                // would stop here, since the first has already turned the entry to VREF, and so
                // would a pin of a kind that starts as UNUSED.
                SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, entry == UNBONDED, "pin_iter->second == UNBONDED");
                entry = VREF;
            }
        }

        for (int pad_id = 0; pad_id < pad_info->get_number_of_pads(); ++pad_id)
        {
            const DEV_PAD* dev_pad = pad_info->get_pad(pad_id);
            ASMIO_ASSERT(dev_pad != NULL);
            // The validity test comes first and short-circuits, so the flag is read only when the
            // pad has it. A pad without the item counts as not bonded; the two tests below follow
            // the same pattern.
            const bool bonded =
                dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED) && dev_pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED);
            const bool force_vref =
                dev_pad->is_valid_int_enum(PAD_INT_FORCE_VREF) && dev_pad->get_int_data(PAD_INT_FORCE_VREF) == 1;
            const bool check_voltage =
                dev_pad->is_valid_bool_enum(PAD_BOOL_CHECK_VOLTAGE) && dev_pad->get_bool_data(PAD_BOOL_CHECK_VOLTAGE);
            // Such pads keep the state they have by now: the starting state of their kind, or VREF
            // from the package pass.
            if (!bonded && !force_vref)
                continue;

            IO_PIN_TYPE state = UNUSED;
            // Forcing wins over the voltage check and applies to unbonded pads too. A bonded pad
            // with neither mark ends as UNUSED, which is how pins of the kinds that start UNBONDED
            // become available.
            if (force_vref)
            {
                asmio_debug_print("Force set pin %s as vref type\n", dev_pad->get_string_data(PAD_STRING_NAME).c_str());
                state = VREF;
            }
            else if (check_voltage)
            {
                // The voltage is kept per package pin, so the pad's pin id is needed and must be a
                // legal one. A pin at 0 V stays an ordinary unused pin; with another voltage it
                // serves as a reference pin.
                const int pin_id = dev_pad->get_int_data(PAD_INT_PIN_ID);
                ASMIO_ASSERT(pin_id != DEV_ILLEGAL_PIN_ID);
                state = chip->get_voltage_at_pin(pin_id) == VOLTAGE_0V ? UNUSED : VREF;
            }

            IO_PIN_TYPE& entry = pin_entry_of_location(static_cast<std::uint32_t>(dev_pad->get_int_data(PAD_INT_LOCATION)));
            // A pin already set to VREF fails here. Thus a pad that the package pass marked must
            // be neither bonded nor forced, and no later pad may share the location of a pad that
            // became VREF.
            SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, (entry == UNBONDED) || (entry == UNUSED),
                              "(pin_iter->second == UNBONDED) || (pin_iter->second == UNUSED)");
            entry = state;
        }

        // init_pin_modes_from_chip has already checked the base family, so only its nine values
        // are expected here. The builders need the finished GID caches, and some also read pads
        // through the device proxy.
        switch (static_cast<int>(ASM_MODEL::s_base_family))
        {
        // One base family serves two user families with different tables, so the choice needs the
        // chip's user family as well.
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
            // Only base families 8 and 51 clear this flag here; the others keep the value the
            // member starts with.
            m_forbid_ddio_out_clock = false;
            break;
        case 32:
        case 33:
            // The clock tree must be read before the tables are built. Otherwise the builder's
            // look-up would find no map and enter -1 for each DQS, and its size check counts such
            // entries as well.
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
        // The destructor does not run for an object whose constructor throws, so the handler has
        // to drop the registration itself. The exception then goes on to the caller unchanged.
        throw;
    }
}

// A copy takes over the members but is not registered; the registered pointer still names the
// model it named before. Assignment likewise leaves the registration of both objects as it was.
ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_MODULAR_IO_PIN_MODEL(const ASMIO_MODULAR_IO_PIN_MODEL& other) = default;

ASMIO_MODULAR_IO_PIN_MODEL& ASMIO_MODULAR_IO_PIN_MODEL::operator=(const ASMIO_MODULAR_IO_PIN_MODEL& other) = default;

ASMIO_MODULAR_IO_PIN_MODEL::~ASMIO_MODULAR_IO_PIN_MODEL()
{
    // Copies may be destroyed while the registered model lives on, so the pointer is cleared only
    // when it names this very object.
    if (ASM_MODEL::s_modular_io_pin_model == this)
        ASM_MODEL::register_modular_io_pin_model(nullptr);
}

// Sets the modes of unused and unbonded pins from the chip's option for reserving unused pins. It
// also acts as the gate for the base family, so a family added to the constructor's switch must be
// added here too.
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
    // The six options reduce to two pin modes: 0, 3 and 4 make unused pins inputs, and 1, 2 and 5
    // make them outputs. The option itself is kept as well, because the reduced mode no longer
    // tells, for example, 3 from 4.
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
    // The cast comes after the switch, which has by then checked that the value is one of 0 to 5.
    m_unused_pins_reserved_mode = static_cast<UNUSED_PINS_RESERVED_MODE>(reserved);
}

// Fills the ordinary and advanced GID caches from the children of one index cache, then derives
// the reverse table that look_up_io_gid uses. Anything that changes the ordinary cache later must
// rebuild the reverse table too, or the two directions disagree.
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
        // The child's own index is the block kind, and its entries are the location ids. Kinds in
        // neither group are skipped without an error.
        const int kind = child->get_index();
        std::map<int, GID_MAP>* cache = nullptr;
        if (is_ordinary_gidmap_kind(kind))
            cache = &m_gidmap_block_cache;
        else if (is_advanced_gidmap_kind(kind))
            cache = &m_advanced_gidmap_block_cache;
        else
            continue;
        (*cache)[kind] = gid_map_of(child);  // a repeated id keeps the later index, a repeated kind the later map
    }
    // The reverse look-up of the ordinary maps: in ascending location order the first location
    // of an index is its smallest.
    m_gid_by_io_index.clear();
    // The table is an array indexed by I/O index. With 40 at index 1 and 50 at index 2 the highest
    // index is 2, so it gets three slots and ends as -1, 40, 50; slot 0 stays -1 because no
    // location has that index.
    for (const auto& [kind, gid_map] : m_gidmap_block_cache)
    {
        std::uint32_t last_index = 0;
        for (const auto& entry : gid_map)
            last_index = std::max(last_index, entry.second);
        std::vector<std::int64_t>& by_index = m_gid_by_io_index[kind];
        // An empty map must be told apart here, since its highest index also reads 0 and would
        // otherwise give one slot. Slots are 64 bits wide and signed so that each 32-bit location
        // id fits beside the marker -1.
        by_index.assign(gid_map.empty() ? 0 : std::size_t{last_index} + 1, -1);
        for (const auto& [gid, index] : gid_map)
            if (by_index[index] < 0)
                by_index[index] = gid;
    }
}

// Builds location id to clock tree index. Unlike in the GID maps, the value is the index of the
// child and not the place of the entry, so a child 5 with entries 40 and 41 gives 40 to 5 and 41
// to 5.
void ASMIO_MODULAR_IO_PIN_MODEL::read_bfx_dqs_clock_tree_from_dirt()
{
    const ASMDB_DIRT* dirt = ASM_MODEL::s_dirt;
    ASMIO_ASSERT(dirt != NULL);
    const ASMDB_DIRT* index_cache = dirt->get_index_cache(INDEX_KIND_DQS_CLOCK_TREE);
    ASMIO_ASSERT(index_cache != NULL);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> clock_tree;
    for (const ASMDB_DIRT* child : index_cache->get_children())
    {
        if (child == nullptr)
            continue;
        // A location listed under two children keeps the child read later, since gid_map_of lets
        // the last pair win.
        for (int i = 0; i < child->get_num_entries(); ++i)
            clock_tree.emplace_back(child->get_entry(i), static_cast<std::uint32_t>(child->get_index()));
    }
    // Kept among the advanced maps so that look_up_advanced_io_index can serve it like the DQS
    // kinds.
    m_advanced_gidmap_block_cache[BLOCK_DQS_CLOCK_TREE] = gid_map_of(std::move(clock_tree));
}

// Goes from a location to its block kind and index, and from there to the pin's state in the list
// of that kind. The result is a reference into the model, so the constructor changes the state by
// writing through it. The location must belong to a kind that has a pin list, or an assert stops
// it.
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

// Tries the ordinary kinds in ascending order and stops at the first that holds the location. On
// failure block_type is BLOCK_NO_TYPE and the result is -1 as an unsigned number. Advanced kinds
// are not searched; look_up_advanced_io_index does that for a kind the caller names.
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

// The reverse of look_up_io_block_type_and_index, answered from the array made with the GID cache.
// On failure location_id keeps its old value and nothing else is reported, so a caller that needs
// to notice this must preset it to something recognisable.
void ASMIO_MODULAR_IO_PIN_MODEL::look_up_io_gid(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, std::int32_t io_index,
                                                std::uint32_t& location_id) const
{
    auto map_it = m_gid_by_io_index.find(block_type);
    // The sign is tested before the cast; a negative index would otherwise become a huge unsigned
    // one. The size test covers indexes past the last slot, and an empty kind has no slots at all.
    if (map_it == m_gid_by_io_index.end() || io_index < 0 ||
        static_cast<std::size_t>(io_index) >= map_it->second.size())
        return;
    const std::int64_t gid = map_it->second[static_cast<std::size_t>(io_index)];
    if (gid >= 0)
        location_id = static_cast<std::uint32_t>(gid);
}

// Gives the same -1 when the kind has no map and when the location is not in it. Callers that need
// the map to exist use advanced_gid_map, which asserts. Cast to a signed 32-bit index, the result
// is again -1.
std::uint32_t ASMIO_MODULAR_IO_PIN_MODEL::look_up_advanced_io_index(std::uint32_t location_id,
                                                                    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const
{
    auto map_it = m_advanced_gidmap_block_cache.find(block_type);
    if (map_it == m_advanced_gidmap_block_cache.end())
        return static_cast<std::uint32_t>(-1);
    auto it = map_it->second.find(location_id);
    return it != map_it->second.end() ? it->second : static_cast<std::uint32_t>(-1);
}

// Reads the tables made by the conversion builders and uses find at each level, so asking for an
// unknown pair creates nothing. A result of -1 means no such table, no such index, or an entry
// stored as -1, which map_dqs_to_side can write.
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

// Builds the map of one kind straight from the database and not from the caches, so it also serves
// kinds the caches leave out. The caller must pass an empty map, and the kind must exist.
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
    gid_to_pin_index_map = gid_map_of(pad_type_cache);
}

// Converts one index through a table that the die holds under this name and stores the result,
// replacing an earlier entry for the same index. An index that the die's table does not know is an
// error here and is not stored as -1.
void ASMIO_MODULAR_IO_PIN_MODEL::add_conversion_index(const std::string& name, std::uint32_t io_index,
                                                      CONVERSION_MAP& table) const
{
    ASMIO_ASSERT(ASM_MODEL::s_die != NULL);
    const long gpio_index = ASM_MODEL::s_die->convert_index(static_cast<long>(io_index), name);
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, gpio_index != -1, "gpio_index != static_cast<DWORD>(-1)");
    table[static_cast<std::int32_t>(io_index)] = static_cast<std::int32_t>(gpio_index);
}

// Asks the die directly by table name, without the cached conversion maps. It differs from the
// overload on block types in that an index with no counterpart asserts and does not come back as
// -1.
std::int32_t ASMIO_MODULAR_IO_PIN_MODEL::convert_index(const std::string& name, std::uint32_t io_index) const
{
    ASMIO_ASSERT(ASM_MODEL::s_die != NULL);
    const long index = ASM_MODEL::s_die->convert_index(static_cast<long>(io_index), name);
    ASMIO_ASSERT(index != -1);
    return static_cast<std::int32_t>(index);
}

// ---------------------------------------------------------------------------------------------
// Conversion maps.  A pad-derived builder reads the pads of the GID maps' locations; a
// die-table builder copies the die's named tables.  Each entry is written with insert-or-assign
// and every map a step creates stays, filled or not.
// ---------------------------------------------------------------------------------------------

namespace
{

constexpr int BLOCK_DQS = 52;
constexpr int BLOCK_DQS_HIO = 53;
constexpr int BLOCK_DQS_VIO = 54;
constexpr int BLOCK_LEVELING = 55;
constexpr int BLOCK_LEVELING_HIO = 56;
constexpr int BLOCK_LEVELING_VIO = 57;
// This key and the next name conversion targets only; no GID map is read for them. Under 58 the
// value is the DQS index serving a pad's OCT group, and under 59 it is a position within a group
// and not a block index.
constexpr int BLOCK_DQS_OCT = 58;
constexpr int BLOCK_DQ_POSITION = 59;
constexpr int BLOCK_LEVELING_DELAY_CHAIN = 156;
constexpr int BLOCK_IR_LVL_TOP = 267;

constexpr auto PAD_INT_IO_BANK_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(2);
constexpr auto PAD_INT_DQS_COMPLEMENT_PAD_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(14);
constexpr auto PAD_INT_DYNAMIC_OCT_GROUP = static_cast<DEV_PAD_INT_DATA_ENUM>(16);
constexpr auto PAD_INT_CORRESPONDING_X4_DQS_PAD_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(21);
constexpr auto PAD_STRING_IC_AUXILIARY_FUNCTION_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(7);
constexpr auto PAD_BOOL_VIO_SIDE_1 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(1);
constexpr auto PAD_BOOL_VIO_SIDE_2 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(2);
constexpr auto PAD_BOOL_HIO_SIDE_3 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(3);
constexpr auto PAD_BOOL_HIO_SIDE_4 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(4);
constexpr auto PAD_BOOL_UNUSED_DQS_POSITION = static_cast<DEV_PAD_BOOL_DATA_ENUM>(13);
constexpr auto PAD_BOOL_IS_DQSB_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(27);
constexpr auto PAD_BOOL_IS_X4_DQ_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(36);

constexpr auto ELEMENT_LEVELING_DELAY_CHAIN = static_cast<DEV_ELEMENT_ENUM>(752);
constexpr auto ELEMENT_BCM_IR_LVL_TOP = static_cast<DEV_ELEMENT_ENUM>(2517);

// Length of the DQ name at the start of a DQ pad's auxiliary function name.
constexpr std::size_t DQ_STR_LEN = 8;
// One DQS, one DQSB and four x4 DQ pads, at positions 0 to 5 of dq_position_of_pad. The size
// checks of the builders multiply by it.
constexpr std::uint32_t PINS_PER_DQS_GROUP = 6;
constexpr std::uint32_t NO_INDEX = static_cast<std::uint32_t>(-1);

bool pad_flag(const DEV_PAD* pad, DEV_PAD_BOOL_DATA_ENUM item)
{
    // An item that the pad does not carry reads as false; it is never fetched without the validity
    // test.
    return pad->is_valid_bool_enum(item) && pad->get_bool_data(item);
}

const ASM_DDB_PROXY* device_proxy()
{
    const ASM_DDB_PROXY* ddb_proxy = ASM_MODEL::s_ddb_proxy;
    ASMIO_ASSERT(ddb_proxy != NULL);
    return ddb_proxy;
}

const DEV_PAD_INFO* device_pad_info()
{
    const DEV_PAD_INFO* pad_info = device_proxy()->get_pad_info();
    ASMIO_ASSERT(pad_info != NULL);
    return pad_info;
}

// The pad at a GID-map entry's location.
const DEV_PAD* fetch_pad(const DEV_PAD_INFO* pad_info, std::uint32_t location_id)
{
    // Location ids in the GID maps are global ids of pads, not pad ids, hence this look-up and not
    // get_pad. Some loops call it and drop the result, just for the check that a pad exists there.
    const DEV_PAD* dev_pad = pad_info->get_pad_by_global_id(static_cast<int>(location_id));
    ASMIO_ASSERT(dev_pad != NULL);
    return dev_pad;
}

// The DQS pad that a DQSB or x4 DQ pad names through `link`, and its location.
const DEV_PAD* linked_dqs_pad(const DEV_PAD_INFO* pad_info, const DEV_PAD* dev_pad, DEV_PAD_INT_DATA_ENUM link,
                              const char* link_check, std::uint32_t* dqs_location)
{
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dev_pad->is_valid_int_enum(link), link_check);
    // The link holds a pad id, while the GID maps are keyed by global id. The linked pad is
    // therefore fetched first and its global id read from it; using the link value as a location
    // would find the wrong entry.
    const DEV_PAD* dqs_pad = pad_info->get_pad(dev_pad->get_int_data(link));
    ASMIO_ASSERT(dqs_pad != NULL);
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, pad_flag(dqs_pad, DEV_PAD_BOOL_IS_DQS_PAD),
                      "dqs_pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && "
                      "dqs_pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dqs_pad->is_valid_int_enum(DEV_PAD_INT_GLOBAL_ID),
                      "dqs_pad->is_valid_int_enum(DEV_PAD_INT_ELEMENT_GLOBAL_ID)");
    *dqs_location = static_cast<std::uint32_t>(dqs_pad->get_int_data(DEV_PAD_INT_GLOBAL_ID));
    return dqs_pad;
}

// The position of a pad in its DQS group: 0 DQS, 1 DQSB, 2 + the DQ name's eighth character
// for an x4 DQ pad (a character that is no digit counts as 0); false for any other pad.
bool dq_position_of_pad(const DEV_PAD* dev_pad, std::int32_t* position)
{
    // The tests run in order, so a pad with several flags takes the first. map_ios_to_dqs tests
    // the same three flags in the same order, which keeps a pad's position in line with its group.
    if (pad_flag(dev_pad, DEV_PAD_BOOL_IS_DQS_PAD))
        *position = 0;
    else if (pad_flag(dev_pad, PAD_BOOL_IS_DQSB_PAD))
        *position = 1;
    else if (pad_flag(dev_pad, PAD_BOOL_IS_X4_DQ_PAD))
    {
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dev_pad->is_valid_string_enum(PAD_STRING_IC_AUXILIARY_FUNCTION_NAME),
                          "dev_pad->is_valid_string_enum(DEV_PAD_STRING_IC_AUXILIARY_FUNCTION_NAME)");
        const std::string& aux_name = dev_pad->get_string_data(PAD_STRING_IC_AUXILIARY_FUNCTION_NAME);
        // Both the substring and the digit below need all eight characters, so a shorter name is
        // refused.
        ASMIO_ASSERT(aux_name.size() >= DQ_STR_LEN);
        const std::string dq_str = aux_name.substr(0, DQ_STR_LEN);
        // The name is read as a C string: it ends at a NUL.
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, std::string_view(dq_str.c_str()).find("DQ") != std::string_view::npos,
                          "strstr(dq_str.c_str(), \"DQ\") != NULL");
        // A name whose eighth character is 3 gives position 5, and 0 gives position 2, the first
        // place after DQS and DQSB.
        const char digit = dq_str[DQ_STR_LEN - 1];
        *position = 2 + ((digit >= '0' && digit <= '9') ? digit - '0' : 0);
    }
    else
        return false;
    return true;
}

// The expected count is worked out in 32-bit unsigned arithmetic and widened only here. If a
// subtraction wraps, as in (3 - 4) * 6 + 4, the result is 4294967294, which matches no real table
// size, so the check still fails.
bool size_is(std::uint32_t expected, std::size_t size) { return static_cast<std::size_t>(expected) == size; }

}  // namespace

const ASMIO_MODULAR_IO_PIN_MODEL::GID_MAP& ASMIO_MODULAR_IO_PIN_MODEL::advanced_gid_map(int block_type) const
{
    // For builders that cannot go on without the map: a kind that was not read stops the build
    // here.
    auto gidmap_cache_iter = m_advanced_gidmap_block_cache.find(block_type);
    ASMIO_ASSERT(gidmap_cache_iter != this->m_advanced_gidmap_block_cache.end());
    return gidmap_cache_iter->second;
}

const ASMIO_MODULAR_IO_PIN_MODEL::GID_MAP& ASMIO_MODULAR_IO_PIN_MODEL::io_gid_map(int block_type) const
{
    auto gidmap_cache_iter = m_gidmap_block_cache.find(block_type);
    ASMIO_ASSERT(gidmap_cache_iter != this->m_gidmap_block_cache.end());
    return gidmap_cache_iter->second;
}

// DQS index -> I/O bank of the DQS pad.
void ASMIO_MODULAR_IO_PIN_MODEL::map_dqs_to_io_bank(const GID_MAP& dqs_gid_map, CONVERSION_MAP& leveling_cache) const
{
    // Only pads at DQS locations are read, each through its global id. The bank number goes under
    // the key BLOCK_LEVELING, so it is taken as the leveling index of that DQS.
    const DEV_PAD_INFO* pad_info = device_pad_info();
    for (const auto& [location_id, dqs_index] : dqs_gid_map)
    {
        const DEV_PAD* dev_pad = fetch_pad(pad_info, location_id);
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dev_pad->is_valid_int_enum(PAD_INT_IO_BANK_ID),
                          "dev_pad->is_valid_int_enum(DEV_PAD_INT_IO_BANK_ID)");
        leveling_cache[static_cast<std::int32_t>(dqs_index)] = dev_pad->get_int_data(PAD_INT_IO_BANK_ID);
    }
    // The sizes agree only if the table was empty before and the DQS indexes are all different,
    // since a second write to one index would replace the first.
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, leveling_cache.size() == dqs_gid_map.size(), "leveling_cache->size() == NUM_DQS");
}

// DQS index -> index among the DQS blocks of its side; a pad flagged for both sides counts as
// horizontal.  A DQS missing from its side's map is entered as -1.
void ASMIO_MODULAR_IO_PIN_MODEL::map_dqs_to_side(const GID_MAP& dqs_gid_map, CONVERSION_MAP& hio_dqs,
                                                 CONVERSION_MAP& vio_dqs) const
{
    const DEV_PAD_INFO* pad_info = device_pad_info();
    for (const auto& [location_id, dqs_index] : dqs_gid_map)
    {
        const DEV_PAD* dev_pad = fetch_pad(pad_info, location_id);
        const auto key = static_cast<std::int32_t>(dqs_index);
        // The horizontal flags are tested first, which decides for pads that carry both. The index
        // then comes from the map of that side, so the DQS indexes of one side are numbered
        // separately from those of the device as a whole.
        if (pad_flag(dev_pad, PAD_BOOL_HIO_SIDE_4) || pad_flag(dev_pad, PAD_BOOL_HIO_SIDE_3))
            hio_dqs[key] = static_cast<std::int32_t>(
                look_up_advanced_io_index(location_id, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_DQS_HIO)));
        else if (pad_flag(dev_pad, PAD_BOOL_VIO_SIDE_1) || pad_flag(dev_pad, PAD_BOOL_VIO_SIDE_2))
            vio_dqs[key] = static_cast<std::int32_t>(
                look_up_advanced_io_index(location_id, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_DQS_VIO)));
        else
            ASMIO_INTERNAL_ERROR("don't know how to resolve DQS side location");
    }
    // Each DQS goes to just one of the two tables, so the sizes must add up to the number of DQS
    // locations. Entries of -1 are counted too, so the check concerns the split and not the
    // success of the look-ups. Callers reuse these sizes as the DQS count of each side.
    const std::uint32_t num_dqs_hio = static_cast<std::uint32_t>(hio_dqs.size());
    const std::uint32_t num_dqs_vio = static_cast<std::uint32_t>(vio_dqs.size());
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, size_is(num_dqs_vio + num_dqs_hio, dqs_gid_map.size()),
                      "(num_dqs_vio + num_dqs_hio) == NUM_DQS");
}

// DQS index -> HIO or VIO index of the DQS pin.
void ASMIO_MODULAR_IO_PIN_MODEL::map_dqs_to_hio_and_vio(const GID_MAP& dqs_gid_map, CONVERSION_MAP& hio_cache,
                                                        CONVERSION_MAP& vio_cache) const
{
    // The side is judged by the ordinary kind that holds the location, not by the pad flags that
    // map_dqs_to_side uses. A DQS pin in another kind of block is an error.
    for (const auto& [location_id, dqs_index] : dqs_gid_map)
    {
        ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
        const auto io_index = static_cast<std::int32_t>(look_up_io_block_type_and_index(location_id, block_type));
        if (block_type == BLOCK_HIO)
            hio_cache[static_cast<std::int32_t>(dqs_index)] = io_index;
        else if (block_type == BLOCK_VIO)
            vio_cache[static_cast<std::int32_t>(dqs_index)] = io_index;
        else
            ASMIO_INTERNAL_ERROR("don't know how to handle this DQS pin");
    }
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, vio_cache.size() + hio_cache.size() == dqs_gid_map.size(),
                      "(vio_cache->size() + hio_cache->size()) == NUM_DQS");
}

// I/O index -> DQS index of its group: a DQS pad is its own group's, a DQSB pad its
// complement's, an x4 DQ pad its x4 DQS pad's; `own_dqs_rule` adds pads at unused DQS
// positions as their own DQS.  The OCT group of a pad resolved through a DQS pad must be that
// pad's (when `check_oct_group`).  Returns the number of pads taken as their own DQS.
std::uint32_t ASMIO_MODULAR_IO_PIN_MODEL::map_ios_to_dqs(const GID_MAP& io_map, OWN_DQS_RULE own_dqs_rule,
                                                         bool check_oct_group, CONVERSION_MAP& to_dqs) const
{
    const DEV_PAD_INFO* pad_info = device_pad_info();
    std::uint32_t unused_dqs_blocks = 0;
    for (const auto& [location_id, io_index] : io_map)
    {
        const DEV_PAD* dev_pad = fetch_pad(pad_info, location_id);
        // The pad's own location is right for a DQS pad and for a pad taken as its own DQS. In the
        // two linked cases linked_dqs_pad replaces it with the location of the DQS pad.
        std::uint32_t dqs_location = location_id;
        const DEV_PAD* dqs_pad = nullptr;
        bool own_dqs = false;
        if (pad_flag(dev_pad, DEV_PAD_BOOL_IS_DQS_PAD))
            dqs_pad = dev_pad;
        else if (pad_flag(dev_pad, PAD_BOOL_IS_DQSB_PAD))
            dqs_pad = linked_dqs_pad(pad_info, dev_pad, PAD_INT_DQS_COMPLEMENT_PAD_ID,
                                     "dev_pad->is_valid_int_enum(DEV_PAD_INT_DQS_COMPLEMENT_PAD_ID)", &dqs_location);
        else if (pad_flag(dev_pad, PAD_BOOL_IS_X4_DQ_PAD))
            dqs_pad = linked_dqs_pad(pad_info, dev_pad, PAD_INT_CORRESPONDING_X4_DQS_PAD_ID,
                                     "dev_pad->is_valid_int_enum(DEV_PAD_INT_CORRESPONDING_X4_DQS_PAD_ID)",
                                     &dqs_location);
        else if (own_dqs_rule != NO_OWN_DQS && pad_flag(dev_pad, PAD_BOOL_UNUSED_DQS_POSITION) &&
                 (own_dqs_rule == OWN_DQS_AT_UNUSED_POSITION || pad_flag(dev_pad, PAD_BOOL_VIO_SIDE_1) ||
                  pad_flag(dev_pad, PAD_BOOL_VIO_SIDE_2)))
        {
            dqs_pad = dev_pad;
            own_dqs = true;
        }
        else
            continue;

        const std::uint32_t new_dqs_index =
            look_up_advanced_io_index(dqs_location, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_DQS));
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, new_dqs_index != NO_INDEX, "new_dqs_index != static_cast<DWORD>(-1)");
        // An x4 DQ pad at I/O index 17 that links to a DQS pad at location 310, with 310 at index
        // 4 in the DQS map, gives the entry 17 to 4. The DQS must be known to the kind 52 map, so
        // -1 is never stored.
        to_dqs[static_cast<std::int32_t>(io_index)] = static_cast<std::int32_t>(new_dqs_index);
        // A pad taken as its own DQS has no other pad to agree with, so the OCT check is skipped
        // and it need not carry an OCT group. It is counted because its group adds a single entry
        // and not six.
        if (own_dqs)
        {
            ++unused_dqs_blocks;
            continue;
        }
        if (!check_oct_group)
            continue;
        // Both pads must carry the OCT item before it is compared. For a DQS pad the comparison is
        // with itself, so there the check comes down to the item being present.
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dev_pad->is_valid_int_enum(PAD_INT_DYNAMIC_OCT_GROUP),
                          "dev_pad->is_valid_int_enum(DEV_PAD_INT_DYNAMIC_OCT_GROUP)");
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dqs_pad->is_valid_int_enum(PAD_INT_DYNAMIC_OCT_GROUP),
                          "dqs_pad->is_valid_int_enum(DEV_PAD_INT_DYNAMIC_OCT_GROUP)");
        const int dqs_oct_group = dqs_pad->get_int_data(PAD_INT_DYNAMIC_OCT_GROUP);
        const int local_oct_group = dev_pad->get_int_data(PAD_INT_DYNAMIC_OCT_GROUP);
        ASMIO_ASSERT(dqs_oct_group == local_oct_group);
    }
    // The callers that check table sizes subtract this count from the DQS blocks of the vertical
    // side.
    return unused_dqs_blocks;
}

// Dynamic OCT group -> DQS index of the DQS pad in that group (one DQS per group).
std::map<int, std::int32_t> ASMIO_MODULAR_IO_PIN_MODEL::dqs_oct_groups(const GID_MAP& dqs_gid_map) const
{
    const DEV_PAD_INFO* pad_info = device_pad_info();
    std::map<int, std::int32_t> dqs_oct_map;
    for (const auto& [location_id, dqs_index] : dqs_gid_map)
    {
        const DEV_PAD* dev_pad = fetch_pad(pad_info, location_id);
        // DQS pads without an OCT group are left out, so the result can be smaller than the DQS
        // map. build_conversion_maps_for_gorse expects it to be smaller by exactly the pads taken
        // as their own DQS.
        if (!dev_pad->is_valid_int_enum(PAD_INT_DYNAMIC_OCT_GROUP))
            continue;
        const int oct_group = dev_pad->get_int_data(PAD_INT_DYNAMIC_OCT_GROUP);
        auto oct_map_iter = dqs_oct_map.find(oct_group);
        // Two DQS pads in one group would make the serving DQS ambiguous for map_ios_to_dqs_oct,
        // so this is refused and neither wins.
        ASMIO_ASSERT(oct_map_iter == dqs_oct_map.end());
        dqs_oct_map.emplace(oct_group, static_cast<std::int32_t>(dqs_index));
    }
    return dqs_oct_map;
}

// I/O index -> DQS index that serves the pad's OCT group (pads without a group get none).
void ASMIO_MODULAR_IO_PIN_MODEL::map_ios_to_dqs_oct(const std::map<int, std::int32_t>& dqs_oct_map,
                                                    const GID_MAP& io_map, CONVERSION_MAP& to_oct) const
{
    const DEV_PAD_INFO* pad_info = device_pad_info();
    for (const auto& [location_id, io_index] : io_map)
    {
        // Only the group number decides, so a pad that is neither DQS, DQSB nor DQ still gets an
        // entry when it has a group. That is why the sizes of these tables are checked as at least
        // six per DQS and not exactly.
        const DEV_PAD* dev_pad = fetch_pad(pad_info, location_id);
        if (!dev_pad->is_valid_int_enum(PAD_INT_DYNAMIC_OCT_GROUP))
            continue;
        auto oct_map_iter = dqs_oct_map.find(dev_pad->get_int_data(PAD_INT_DYNAMIC_OCT_GROUP));
        // A group that no DQS pad belongs to has no block to serve it, so a pad naming one stops
        // the build.
        ASMIO_ASSERT(oct_map_iter != dqs_oct_map.end());
        to_oct[static_cast<std::int32_t>(io_index)] = oct_map_iter->second;
    }
}

void ASMIO_MODULAR_IO_PIN_MODEL::map_ios_to_dq_position(const GID_MAP& io_map, CONVERSION_MAP& to_position) const
{
    const DEV_PAD_INFO* pad_info = device_pad_info();
    for (const auto& [location_id, io_index] : io_map)
    {
        std::int32_t position = 0;
        // Pads outside a DQS group get no entry, and pads at unused DQS positions get none either
        // unless they carry one of the three flags. Their look-up through convert_index then gives
        // -1.
        if (dq_position_of_pad(fetch_pad(pad_info, location_id), &position))
            to_position[static_cast<std::int32_t>(io_index)] = position;
    }
}

// Derives its tables from pad data, for devices whose I/Os are split into HIO and VIO blocks. The
// DQS tables come first, because the sizes of the two side tables feed the checks on the I/O
// tables further down.
void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_gorse()
{
    const GID_MAP& dqs_gid_map = advanced_gid_map(BLOCK_DQS);
    const auto NUM_DQS = static_cast<std::uint32_t>(dqs_gid_map.size());
    auto& dqs_cache = m_conversion_map_cache[BLOCK_DQS];

    map_dqs_to_io_bank(dqs_gid_map, dqs_cache[BLOCK_LEVELING]);
    // References into the nested maps are held while further maps are added beside them, so these
    // containers must not move their elements on insertion.
    CONVERSION_MAP& hio_dqs = dqs_cache[BLOCK_DQS_HIO];
    CONVERSION_MAP& vio_dqs = dqs_cache[BLOCK_DQS_VIO];
    map_dqs_to_side(dqs_gid_map, hio_dqs, vio_dqs);
    const auto num_dqs_hio = static_cast<std::uint32_t>(hio_dqs.size());
    const auto num_dqs_vio = static_cast<std::uint32_t>(vio_dqs.size());
    CONVERSION_MAP& hio_cache = dqs_cache[BLOCK_HIO];
    CONVERSION_MAP& vio_cache = dqs_cache[BLOCK_VIO];
    map_dqs_to_hio_and_vio(dqs_gid_map, hio_cache, vio_cache);

    // The leveling blocks of each side, keyed by location id.
    auto& leveling_cache = m_conversion_map_cache[BLOCK_LEVELING];
    // These two tables take a location id as input, unlike the other tables here, which take a
    // block index. A caller converting from BLOCK_LEVELING must pass the location.
    CONVERSION_MAP& to_leveling_hio = leveling_cache[BLOCK_LEVELING_HIO];
    CONVERSION_MAP& to_leveling_vio = leveling_cache[BLOCK_LEVELING_VIO];
    for (const auto& [location_id, index] : advanced_gid_map(BLOCK_LEVELING_HIO))
        to_leveling_hio[static_cast<std::int32_t>(location_id)] = static_cast<std::int32_t>(index);
    for (const auto& [location_id, index] : advanced_gid_map(BLOCK_LEVELING_VIO))
        to_leveling_vio[static_cast<std::int32_t>(location_id)] = static_cast<std::int32_t>(index);

    auto& hio_caches = m_conversion_map_cache[BLOCK_HIO];
    auto& vio_caches = m_conversion_map_cache[BLOCK_VIO];
    const GID_MAP& hio_map = io_gid_map(BLOCK_HIO);
    const GID_MAP& vio_map = io_gid_map(BLOCK_VIO);
    {
        CONVERSION_MAP& from_hio_cache = hio_caches[BLOCK_DQS];
        CONVERSION_MAP& from_vio_cache = vio_caches[BLOCK_DQS];
        // On the horizontal side no pad counts as its own DQS, so the count returned is not
        // needed. On the vertical side it is, and the checks below depend on it.
        map_ios_to_dqs(hio_map, NO_OWN_DQS, true, from_hio_cache);
        const std::uint32_t unused_dqs_blocks = map_ios_to_dqs(vio_map, OWN_DQS_AT_UNUSED_POSITION, true, from_vio_cache);
        // With 10 vertical DQS blocks of which 2 are at unused positions, the table must hold 8 *
        // 6 + 2 = 50 entries. The horizontal check has no such term: 4 DQS blocks must give
        // exactly 24.
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                          size_is(((num_dqs_vio - unused_dqs_blocks) * PINS_PER_DQS_GROUP) + unused_dqs_blocks,
                                  from_vio_cache.size()),
                          "(((num_dqs_vio - unused_dqs_blocks) * 6) + unused_dqs_blocks) == from_vio_cache->size()");
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, size_is(num_dqs_hio * PINS_PER_DQS_GROUP, from_hio_cache.size()),
                          "(num_dqs_hio * 6) == from_hio_cache->size()");

        CONVERSION_MAP& hio_oct = hio_caches[BLOCK_DQS_OCT];
        CONVERSION_MAP& vio_oct = vio_caches[BLOCK_DQS_OCT];
        const std::map<int, std::int32_t> dqs_oct_map = dqs_oct_groups(dqs_gid_map);
        // Every DQS block apart from those at unused positions must have contributed one OCT
        // group.
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, size_is(NUM_DQS - unused_dqs_blocks, dqs_oct_map.size()),
                          "dqs_oct_map.size() == (NUM_DQS - unused_dqs_blocks)");
        map_ios_to_dqs_oct(dqs_oct_map, hio_map, hio_oct);
        map_ios_to_dqs_oct(dqs_oct_map, vio_map, vio_oct);
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                          static_cast<std::size_t>((num_dqs_vio - unused_dqs_blocks) * PINS_PER_DQS_GROUP) <= vio_oct.size(),
                          "((num_dqs_vio - unused_dqs_blocks) * 6) <= from_vio_cache->size()");
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                          static_cast<std::size_t>(num_dqs_hio * PINS_PER_DQS_GROUP) <= hio_oct.size(),
                          "(num_dqs_hio * 6) <= from_hio_cache->size()");

        CONVERSION_MAP& hio_position = hio_caches[BLOCK_DQ_POSITION];
        CONVERSION_MAP& vio_position = vio_caches[BLOCK_DQ_POSITION];
        map_ios_to_dq_position(hio_map, hio_position);
        map_ios_to_dq_position(vio_map, vio_position);
        // Here the unused positions drop out altogether, because those pads have no place in a
        // group: the 10 blocks of which 2 are unused give 48 entries, not 50.
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                          size_is((num_dqs_vio - unused_dqs_blocks) * PINS_PER_DQS_GROUP, vio_position.size()),
                          "((num_dqs_vio - unused_dqs_blocks) * 6) == from_vio_cache->size()");
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, size_is(num_dqs_hio * PINS_PER_DQS_GROUP, hio_position.size()),
                          "(num_dqs_hio * 6) == from_hio_cache->size()");
    }
}

// The same idea as for the gorse tables, but all I/Os are in one GPIO block, so one table replaces
// each HIO and VIO pair. It also adds the clock tree of each DQS, which must have been read
// beforehand.
void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_bfx()
{
    const GID_MAP& dqs_gid_map = advanced_gid_map(BLOCK_DQS);
    auto& dqs_cache = m_conversion_map_cache[BLOCK_DQS];
    map_dqs_to_io_bank(dqs_gid_map, dqs_cache[BLOCK_LEVELING]);
    map_dqs_to_side(dqs_gid_map, dqs_cache[BLOCK_DQS_HIO], dqs_cache[BLOCK_DQS_VIO]);

    CONVERSION_MAP& gpio_cache = dqs_cache[BLOCK_GPIO];
    for (const auto& [location_id, dqs_index] : dqs_gid_map)
    {
        ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
        const auto io_index = static_cast<std::int32_t>(look_up_io_block_type_and_index(location_id, block_type));
        // The DQS pin must lie in the GPIO map. The first ordinary kind that holds the location
        // decides, so a lower kind listing it as well would end up here.
        if (block_type != BLOCK_GPIO)
            ASMIO_INTERNAL_ERROR("don't know how to handle this DQS pin");
        gpio_cache[static_cast<std::int32_t>(dqs_index)] = io_index;
    }
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, gpio_cache.size() == dqs_gid_map.size(), "gpio_cache->size() == NUM_DQS");

    const DEV_PAD_INFO* pad_info = device_pad_info();
    CONVERSION_MAP& dqs_clock_tree_cache = dqs_cache[BLOCK_DQS_CLOCK_TREE];
    for (const auto& [location_id, dqs_index] : dqs_gid_map)
    {
        // Called only to make sure that a pad exists at the location; the clock tree index itself
        // comes from the advanced map. A DQS that no clock tree lists is entered as -1 and still
        // counts in the size check below.
        fetch_pad(pad_info, location_id);
        dqs_clock_tree_cache[static_cast<std::int32_t>(dqs_index)] = static_cast<std::int32_t>(
            look_up_advanced_io_index(location_id, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_DQS_CLOCK_TREE)));
    }
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, dqs_clock_tree_cache.size() == dqs_gid_map.size(), "dqs_clock_tree_cache->size() == NUM_DQS");

    auto& gpio_caches = m_conversion_map_cache[BLOCK_GPIO];
    const GID_MAP& gpio_map = io_gid_map(BLOCK_GPIO);
    // In the shared GPIO map a pad at an unused DQS position is taken as its own DQS only when it
    // is flagged for a vertical side. The number of such pads is not used here, as this builder
    // makes no size check on its I/O tables.
    map_ios_to_dqs(gpio_map, OWN_DQS_AT_UNUSED_VIO_POSITION, true, gpio_caches[BLOCK_DQS]);
    CONVERSION_MAP& gpio_oct = gpio_caches[BLOCK_DQS_OCT];
    map_ios_to_dqs_oct(dqs_oct_groups(dqs_gid_map), gpio_map, gpio_oct);
    map_ios_to_dq_position(gpio_map, gpio_caches[BLOCK_DQ_POSITION]);
}

// A shorter form of the gorse build: sides, DQS pins and the DQS of each I/O, without bank,
// leveling, OCT or position tables. The OCT groups of the pads are accordingly not compared.
void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_marbeck()
{
    const GID_MAP& dqs_gid_map = advanced_gid_map(BLOCK_DQS);
    auto& dqs_cache = m_conversion_map_cache[BLOCK_DQS];
    CONVERSION_MAP& hio_dqs = dqs_cache[BLOCK_DQS_HIO];
    CONVERSION_MAP& vio_dqs = dqs_cache[BLOCK_DQS_VIO];
    map_dqs_to_side(dqs_gid_map, hio_dqs, vio_dqs);
    const auto num_dqs_hio = static_cast<std::uint32_t>(hio_dqs.size());
    const auto num_dqs_vio = static_cast<std::uint32_t>(vio_dqs.size());
    map_dqs_to_hio_and_vio(dqs_gid_map, dqs_cache[BLOCK_HIO], dqs_cache[BLOCK_VIO]);

    auto& hio_caches = m_conversion_map_cache[BLOCK_HIO];
    auto& vio_caches = m_conversion_map_cache[BLOCK_VIO];
    const GID_MAP& hio_map = io_gid_map(BLOCK_HIO);
    const GID_MAP& vio_map = io_gid_map(BLOCK_VIO);
    CONVERSION_MAP& from_hio_cache = hio_caches[BLOCK_DQS];
    CONVERSION_MAP& from_vio_cache = vio_caches[BLOCK_DQS];
    map_ios_to_dqs(hio_map, NO_OWN_DQS, false, from_hio_cache);
    const std::uint32_t unused_dqs_blocks = map_ios_to_dqs(vio_map, OWN_DQS_AT_UNUSED_POSITION, false, from_vio_cache);
    // Same count as in the gorse build: six entries for each vertical DQS in normal use and one
    // for each pad that is its own DQS.
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                      size_is(((num_dqs_vio - unused_dqs_blocks) * PINS_PER_DQS_GROUP) + unused_dqs_blocks,
                              from_vio_cache.size()),
                      "(((num_dqs_vio - unused_dqs_blocks) * 6) + unused_dqs_blocks) == from_vio_cache->size()");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, size_is(num_dqs_hio * PINS_PER_DQS_GROUP, from_hio_cache.size()),
                      "(num_dqs_hio * 6) == from_hio_cache->size()");
}

// ---------------------------------------------------------------------------------------------
// Die-table builders' shared steps.
// ---------------------------------------------------------------------------------------------

void ASMIO_MODULAR_IO_PIN_MODEL::build_leveling_delay_chain_map()
{
    // Naming the two keys creates the table, so it exists even on a die without leveling delay
    // chains, where the loop below does nothing.
    CONVERSION_MAP& leveling_map = m_conversion_map_cache[BLOCK_LEVELING_DELAY_CHAIN][BLOCK_IR_LVL_TOP];
    const DEV_BASIC_INFO* basic_info = device_proxy()->get_basic_info();
    ASMIO_ASSERT(basic_info != NULL);
    const DEV_DIE_INFO* die_info = device_proxy()->get_die_info();
    ASMIO_ASSERT(die_info != NULL);
    // The two element descriptions are not used further; fetching them makes sure that the device
    // knows both element types before their instances are looked up.
    const DEV_ELEMENT_DESC* elem_desc_ir_lvl_top = basic_info->get_element_by_enum(ELEMENT_BCM_IR_LVL_TOP);
    ASMIO_ASSERT(elem_desc_ir_lvl_top != NULL);
    const DEV_ELEMENT_DESC* elem_desc_lev = basic_info->get_element_by_enum(ELEMENT_LEVELING_DELAY_CHAIN);
    ASMIO_ASSERT(elem_desc_lev != NULL);
    ASMIO_ASSERT(ASM_MODEL::s_die != NULL);

    const int num_leveling_delay_chains = die_info->get_num_elements(ELEMENT_LEVELING_DELAY_CHAIN);
    for (int i = 0; i < num_leveling_delay_chains; ++i)
    {
        const long new_index = ASM_MODEL::s_die->convert_index(i, "leveling_delay_chain_to_ir_lvl_top");
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, new_index != -1, "new_index != static_cast<DWORD>(-1)");
        leveling_map[i] = static_cast<std::int32_t>(new_index);
        // The ids are only checked, not stored. The first call confirms that the converted index
        // names a real element on the die, the second that the chain itself does.
        int gid = die_info->get_global_id_of_element(ELEMENT_BCM_IR_LVL_TOP, static_cast<int>(new_index));
        ASMIO_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
        gid = die_info->get_global_id_of_element(ELEMENT_LEVELING_DELAY_CHAIN, i);
        ASMIO_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    }
}

// Copies one index of one die table into a conversion map. The two paths store the same result and
// both refuse -1; a row with its own failure text has the assert report that text instead of the
// common one.
void ASMIO_MODULAR_IO_PIN_MODEL::copy_die_table(const DIE_TABLE_COPY& row, std::uint32_t index,
                                                CONVERSION_MAP& table) const
{
    if (row.failure == nullptr)
    {
        add_conversion_index(row.table, index, table);
        return;
    }
    ASMIO_ASSERT(ASM_MODEL::s_die != NULL);
    const long new_index = ASM_MODEL::s_die->convert_index(static_cast<long>(index), row.table);
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, new_index != -1, row.failure);
    table[static_cast<std::int32_t>(index)] = static_cast<std::int32_t>(new_index);
}

// Runs the table rows that a family describes, then builds the way back from I/O modules to GPIOs.
// Rows and candidates marked with_flag take part only when h_side_flag is set. The DQS and GPIO
// maps must have been read before.
void ASMIO_MODULAR_IO_PIN_MODEL::build_die_table_maps(const DIE_TABLE_FAMILY& family, bool h_side_flag)
{
    const DEV_PAD_INFO* pad_info = device_pad_info();

    // DQS tables.
    {
        const GID_MAP& dqs_gid_map = advanced_gid_map(BLOCK_DQS);
        auto& dqs_cache = m_conversion_map_cache[BLOCK_DQS];
        // Each target is created before the copying, so a row left out by the flag, or a device
        // without DQS blocks, still leaves an empty table behind. The GPIO step below does the
        // same.
        for (const DIE_TABLE_COPY& row : family.dqs_tables)
            dqs_cache[row.target];
        for (const auto& [location_id, dqs_index] : dqs_gid_map)
            for (const DIE_TABLE_COPY& row : family.dqs_tables)
                if (!row.with_flag || h_side_flag)
                    copy_die_table(row, dqs_index, dqs_cache[row.target]);
    }

    // GPIO tables.
    {
        const GID_MAP& gpio_map = io_gid_map(BLOCK_GPIO);
        auto& gpio_cache = m_conversion_map_cache[BLOCK_GPIO];
        for (const DIE_TABLE_COPY& row : family.gpio_tables)
            gpio_cache[row.target];
        for (const auto& [location_id, gpio_index] : gpio_map)
        {
            fetch_pad(pad_info, location_id);
            for (const DIE_TABLE_COPY& row : family.gpio_tables)
                if (!row.with_flag || h_side_flag)
                    copy_die_table(row, gpio_index, gpio_cache[row.target]);
        }
    }

    // Reverse I/O-module maps: module index -> GPIO at position 0 of the module.
    const bool checked_lookups = family.list_file == nullptr;
    // The outer map of each listed module type is created even if no GPIO turns out to be first in
    // such a module.
    for (int module_type : family.reverse_caches)
        m_conversion_map_cache[module_type];
    const GID_MAP& gpio_map = io_gid_map(BLOCK_GPIO);
    const auto num_gpio = static_cast<std::uint32_t>(gpio_map.size());
    // Only candidates that take part get an inner table here, so a candidate left out by the flag
    // leaves no GPIO table for its module type.
    for (const IO_MODULE_CANDIDATE& candidate : family.candidates)
        if (!candidate.with_flag || h_side_flag)
            m_conversion_map_cache[candidate.module_type][BLOCK_GPIO];
    std::uint32_t num_io_4iomodule = 0;
    std::ostringstream list;
    for (const auto& [location_id, gpio_index] : gpio_map)
    {
        fetch_pad(pad_info, location_id);
        // One slot is for candidates without the flag mark and one for those with it. A GPIO can
        // thus give at most two reverse entries, and within a slot the order of the candidates
        // sets their priority.
        const IO_MODULE_CANDIDATE* taken[2] = {nullptr, nullptr};  // without and with the flag mark
        std::int32_t taken_module[2] = {0, 0};
        for (const IO_MODULE_CANDIDATE& candidate : family.candidates)
        {
            if (candidate.with_flag && !h_side_flag)
                continue;
            std::int32_t module_index = 0;
            std::int32_t position = 0;
            if (checked_lookups)
            {
                ASMIO_ASSERT(ASM_MODEL::s_die != NULL);
                // Both branches refuse an index of -1 and differ in how they report it: here with
                // the texts below, in the other branch through the named convert_index, which has
                // its own assert.
                const long io_4iomodule_index = ASM_MODEL::s_die->convert_index(gpio_index, candidate.module_table);
                SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, io_4iomodule_index != -1,
                                  "io_4iomodule_index != static_cast<DWORD>(-1)");
                const long io_4iomodule_group_index =
                    ASM_MODEL::s_die->convert_index(gpio_index, candidate.position_table);
                SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, io_4iomodule_group_index != -1,
                                  "io_4iomodule_group_index != static_cast<DWORD>(-1)");
                module_index = static_cast<std::int32_t>(io_4iomodule_index);
                position = static_cast<std::int32_t>(io_4iomodule_group_index);
            }
            else
            {
                module_index = convert_index(candidate.module_table, gpio_index);
                position = convert_index(candidate.position_table, gpio_index);
            }
            // Only the GPIO at position 0 speaks for its module, so a module of four gets one
            // reverse entry and not four competing ones.
            const bool matches = position == 0 && (checked_lookups || module_index >= 0);
            const int slot = candidate.with_flag ? 1 : 0;
            if (matches && taken[slot] == nullptr)
            {
                taken[slot] = &candidate;
                taken_module[slot] = module_index;
            }
        }
        for (int slot = 0; slot < 2; ++slot)
        {
            if (taken[slot] == nullptr)
                continue;
            // If GPIO 12 is at position 0 of module 3 of type 269, the entry is 269 to GPIO, 3 to
            // 12. GPIO 13 at position 1 writes nothing. A second GPIO claiming position 0 of the
            // same module would replace the entry but still be counted below.
            m_conversion_map_cache[taken[slot]->module_type][BLOCK_GPIO][taken_module[slot]] =
                static_cast<std::int32_t>(gpio_index);
            ++num_io_4iomodule;
            if (!checked_lookups)
                list << taken[slot]->label << taken_module[slot] << "gpio_index: " << gpio_index << '\n';
        }
    }
    // The list is written before the count is checked, so it is on disk even when the check below
    // stops the build.
    if (family.list_file != nullptr)
        write_project_file(family.list_file, list.str());
    // Modules hold four GPIOs, so 48 GPIOs must give 12 entries; the division drops a remainder.
    // With a list file and the flag set the check is left out, since a GPIO may then fill both
    // slots and be counted twice.
    if (checked_lookups || !h_side_flag)
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, num_io_4iomodule == num_gpio / 4, "num_io_4iomodule == num_gpio/4");

    // Placed last so that the dump can include the tables just built. At the end of a phase
    // process_end_of_phase writes another dump under a different name.
    if (cfg_is_on("asmio_dump_model", false))
        write_dump_file("asmio_model.txt");
}

// Takes its tables from the die by name and derives nothing from pad flags. Each row gives the
// target block type, the die table, the flag mark and the text of a failed check; no row is
// marked, so the flag passed below is false.
void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_wolmerk5()
{
    static constexpr DIE_TABLE_COPY dqs_tables[] = {
        {132, "dqs_to_gpio_reverse_index", false, "gpio_index != static_cast<DWORD>(-1)"},
        {277, "dqs_to_ir_ioregdqs12_index", false, "ir_ioregdqs12_index != static_cast<DWORD>(-1)"},
        {267, "dqs_to_ir_lvl_top_index", false, "ir_lvl_top_index != static_cast<DWORD>(-1)"},
        {281, "dqs_to_dqs_sub_index", false, "dqs_sub_index != static_cast<DWORD>(-1)"},
        {62, "dqs_to_dev_io_index", false, "dev_io_index != static_cast<DWORD>(-1)"},
    };
    static constexpr const char* NEW_INDEX = "new_index != static_cast<DWORD>(-1)";
    static constexpr DIE_TABLE_COPY gpio_tables[] = {
        {269, "gpio_to_io_4iomodule", false, NEW_INDEX},
        {270, "gpio_to_group_index", false, NEW_INDEX},
        {277, "gpio_to_ir_ioregdqs12_block_index", false, NEW_INDEX},
        {278, "gpio_to_ir_ioregdqs12_group_index", false, NEW_INDEX},
        {52, "gpio_to_dqs_index", false, NEW_INDEX},
    };
    static constexpr int reverse_caches[] = {269};
    // The same two die tables also appear among the GPIO rows above. There they give the module
    // and the position for a GPIO; here they give the GPIO at position 0 for a module.
    static constexpr IO_MODULE_CANDIDATE candidates[] = {
        {269, "gpio_to_io_4iomodule", "gpio_to_group_index", "", false},
    };
    // The leveling table is built first because build_die_table_maps ends with the optional dump,
    // which would otherwise lack it.
    build_leveling_delay_chain_map();
    build_die_table_maps({dqs_tables, gpio_tables, reverse_caches, candidates, nullptr}, false);
}

// ---------------------------------------------------------------------------------------------
// Files beside the project.
// ---------------------------------------------------------------------------------------------

std::string asmio_project_file_path(const FIO_PATH& project_path, const std::string& file_name)
{
    // Accepts a plain file name only, so the result stays directly inside the project folder:
    // asmio_model.txt passes, while a/b.txt gives an empty path. A NUL is refused because a C
    // string interface would cut the name there.
    if (project_path.empty() || file_name.empty() || file_name == "." || file_name == ".." ||
        file_name.find('/') != std::string::npos || file_name.find('\0') != std::string::npos)
        return std::string();
    // Nothing is put between the two parts, so full_directory has to end with the separator.
    return project_path.full_directory() + file_name;
}

// Files beside the project are a by-product: when one cannot be written, a debug message is
// printed and the compile goes on. Callers get no result to test.
void ASMIO_MODULAR_IO_PIN_MODEL::write_project_file(const std::string& file_name, const std::string& text)
{
    const std::string path = asmio_project_file_path(ASM_MODEL::s_project_path, file_name);
    if (path.empty())
    {
        asmio_debug_print("No file written for the pin model: no project folder or no usable file name\n");
        return;
    }
    SUITE_FILE_REPLACE file(path);
    // The steps short-circuit, so commit is reached only after the open and the whole write have
    // succeeded. A failure in any of the three ends in the same message.
    if (!(file.open() && file.write(text.data(), text.size()) && file.commit()))
        asmio_debug_print("Cannot write %s: %s\n", path.c_str(), file.failure_text().c_str());
}

void ASMIO_MODULAR_IO_PIN_MODEL::write_dump_file(const std::string& file_name) const
{
    std::ostringstream text;
    // The whole text is made in memory first, so if print throws, the file has not been opened.
    print(text, 0);
    write_project_file(file_name, text.str());
}

// Finds which module type of a family a GPIO belongs to by asking the GPIO conversion tables for
// each candidate in turn. With none it returns BLOCK_NO_TYPE, so callers must be ready for that.
// After the wolmerk5 build only 269 has such a table, so it is the one possible answer for family
// 269.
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
            // A GPIO may belong to one module type of the family at most. Since a second match
            // asserts, the order of the lists above does not affect the result.
            ASMIO_ASSERT(block_type == BLOCK_NO_TYPE);
            block_type = candidate_type;
        }
    }
    return block_type;
}

// ---------------------------------------------------------------------------------------------
// Dump.
// ---------------------------------------------------------------------------------------------

namespace
{

const char* usage_dump_text(int usage)
{
    switch (usage)
    {
// Expands the shared usage list into one case per entry. An entry whose text is null leaves the
// switch and reaches the check below, which is how such usages can be handled apart.
#define ASMIO_IO_USAGE_CASE(value, name, text) \
    case value:                                \
        if (text != nullptr)                   \
            return text;                       \
        break;
        ASMIO_IO_USAGE_LIST(ASMIO_IO_USAGE_CASE)
#undef ASMIO_IO_USAGE_CASE
    default:
        break;
    }
    // Clock phase select atoms of the families without a variant of their own.
    if (usage == PIN_MODEL::ASMIO_CLK_PHASE_SELECT)
        return "CLK_PHASE_SELECT";
    // A usage with no text stops the dump, so a new entry in the usage list needs either a text
    // there or a case of its own here.
    ASMIO_INTERNAL_ERROR("Unknown IO Usage Enum");
    return "";
}

const char* reserved_mode_text(int mode)
{
    switch (mode)
    {
    case PIN_MODEL::AS_INPUT_TRI_STATED:
        return "as input-tristated";
    case PIN_MODEL::AS_OUTPUT_DRIVING_GROUND:
        return "as output driving ground";
    case PIN_MODEL::AS_OUTPUT_DRIVING_UNSPECIFIED:
        return "as output driving unspecified";
    case PIN_MODEL::AS_INPUT_TRI_STATED_WITH_BUS_HOLD:
        return "as input-tristated (with bus-hold)";
    case PIN_MODEL::AS_INPUT_TRI_STATED_WITH_WEAK_PULL_UP:
        return "as input-tristated (with weak pull-up)";
    case PIN_MODEL::UNRESERVED:
        return "unreserved";
    default:
        ASMIO_INTERNAL_ERROR("unknown reserved pins mode");
        return "";
    }
}

const char* pin_mode_text(int mode)
{
    // The mode is used directly as the subscript, so the order of the texts must follow the
    // numeric values of the pin modes. Seven texts cover 0 to 6; the test below catches a mode
    // added without its text.
    static constexpr const char* texts[] = {"INPUT",       "OUTPUT",
                                            "TRISTATE_OUTPUT", "OPEN_DRAIN",
                                            "TRISTATE_OPEN_DRAIN", "REG_TRISTATE_OUTPUT",
                                            "REG_TRISTATE_OPEN_DRAIN"};
    if (mode < 0 || mode >= static_cast<int>(std::size(texts)))
    {
        ASMIO_INTERNAL_ERROR("unknown pin mode type");
        return "";
    }
    return texts[mode];
}

void print_clock_usage(std::ostream& out, const std::string& prefix,
                       const PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE& usage)
{
    // The columns follow the heading that print writes, so a change of order has to be made in
    // both places. The flags are turned into int so that they print as numbers whatever small type
    // holds them; the braces reject a narrowing conversion at compile time.
    out << prefix << int{usage.use_primary_clock} << '\t' << int{usage.use_phasectrl_clock} << '\t'
        << int{usage.use_phasectrlin} << '\t' << int{usage.locked} << '\t' << int{usage.locked_to_dqs_clock} << '\t'
        << int{usage.use_delayed_clock} << '\t' << usage.phase_setting << '\t'
        << usage.phase_setting_for_delayed_clock << '\t'
        << astr_get_debug_string(static_cast<CDB_ATOM_CYCLE_DELAY_MODE_ENUM>(usage.invert_phase)) << '\n';
}

}  // namespace

void ASMIO_MODULAR_IO_PIN_MODEL::process_end_of_phase(ASMDB_SETTING_STREAMS&)
{
    if (!cfg_is_on("asmio_dump_model", false))
        return;
    const HDB_CHIP* hdb_chip = ASM_MODEL::s_chip != nullptr ? ASM_MODEL::s_chip->get_chip() : nullptr;
    ASMIO_ASSERT(hdb_chip != NULL);
    // The name differs from that of the dump made during construction, so neither replaces the
    // other. A design name containing a slash makes asmio_project_file_path refuse it, and then no
    // file is written.
    write_dump_file(hdb_chip->get_name() + "_asmio_model.txt");
}

// Writes the model as text, reading its caches and changing nothing. The device data and the chip
// must be present, which is checked before the first output. The usage and atom columns depend on
// maps filled after construction, so a dump made in the constructor has none yet.
void ASMIO_MODULAR_IO_PIN_MODEL::print(std::ostream& out, int indent) const
{
    const DEV_BASIC_INFO* basic_info = device_proxy()->get_basic_info();
    ASMIO_ASSERT(basic_info != NULL);
    const DEV_PAD_INFO* pad_info = device_proxy()->get_pad_info();
    ASMIO_ASSERT(pad_info != NULL);
    const HDB_CHIP* hdb_chip = ASM_MODEL::s_chip != nullptr ? ASM_MODEL::s_chip->get_chip() : nullptr;
    ASMIO_ASSERT(hdb_chip != NULL);

    // A negative indent counts as 0; cast unchanged to an unsigned length it would ask for an
    // enormous string.
    const std::string t(static_cast<std::size_t>(std::max(indent, 0)), '\t');
    const std::string t1 = t + '\t';
    const std::string t2 = t1 + '\t';

    out << t << "-- Assembler IO modeling debug information\n";
    out << t << "-- Device: " << basic_info->get_string_data(static_cast<DEV_BASIC_INFO_STRING_DATA_ENUM>(3)) << "\n";
    out << t << "-- Design Name: " << hdb_chip->get_name() << "\n";
    out << t << "-- Generated on: " << gen_get_current_date_and_time() << "\n";
    out << t << "-- " << ver_get_full_version(true) << "\n\n\n";
    out << t << "Unused pins reserved mode: " << reserved_mode_text(m_unused_pins_reserved_mode) << "\n";
    out << t << "Unused pin mode: " << pin_mode_text(m_unused_pin_mode) << "\n";
    out << t << "Unbonded pin mode: " << pin_mode_text(m_unbonded_pin_mode) << "\n";
    out << "\n\n";

    out << t << "listing I/Os...\n\n";
    for (const auto& [block_type, gid_map] : m_gidmap_block_cache)
    {
        out << t << "Block Type: " << asmdb_get_debug_string(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type))
            << "\n\n";
        // Both maps are searched once per block kind and may lack it altogether, in which case its
        // lines show only pad and index.
        auto masks = m_index_to_atom.find(block_type);
        auto pads = m_index_to_pad.find(block_type);
        for (const auto& [location_id, io_index] : gid_map)
        {
            const DEV_PAD* pad = pad_info->get_pad_by_global_id(static_cast<int>(location_id));
            ASMIO_ASSERT(pad != NULL);
            out << t1 << "Pad " << pad->get_id() << ", Index " << io_index;
            const auto index = static_cast<std::int32_t>(io_index);
            if (masks != m_index_to_atom.end())
            {
                auto mask = masks->second.find(index);
                if (mask != masks->second.end())
                {
                    out << ", Usage={ ";
                    // ASMIO_USAGE_END is the bound and not itself a usage. Several usages can be
                    // set for one I/O, and each is printed.
                    for (int n = 0; n < ASMIO_USAGE_END; ++n)
                        if (mask->second.is_set(static_cast<ASMIO_IO_USAGE_ENUM>(n)))
                            out << usage_dump_text(n) << " ";
                    out << "}";
                }
            }
            if (pads != m_index_to_pad.end())
            {
                auto atom = pads->second.find(index);
                // The atom may be absent from the map or stored as null, and an atom may have no
                // preferred output; in each case the line simply ends without an instance name.
                const CDB_ATOM_NODE* pad_atom = atom != pads->second.end() ? atom->second : nullptr;
                const CDB_ATOM_OTERM* oterm = pad_atom != nullptr ? pad_atom->get_preferred_oterm() : nullptr;
                if (oterm != nullptr)
                    out << " -- " << oterm->get_instance_name().get_short_hpath(0);
            }
            out << "\n";
        }
        out << "\n";
    }

    if (!m_opa_dqs_clock_usage.empty() || !m_opa_dq_clock_usage.empty())
    {
        out << "\n\n";
        out << t << "listing OUTPUT_PHASE_ALIGNMENT clock usage...\n";
        out << t << "USE_PRIMARY_CLOCK USE_PHASECTRL_CLOCK USE_PHASECTRLIN LOCKED LOCKED_TO_DQS_CLOCK"
            << " USE_DELAYED_CLOCK PHASE_SETTING PHASE_SETTING_FOR_DELAYED_CLOCK INVERT_PHASE\n"
            << "\n\n\n";
        // The DQS map is needed only for the number of groups, and it is asserted only inside this
        // branch because families without clock usage may have no such map.
        auto block_cache_iter = m_advanced_gidmap_block_cache.find(BLOCK_DQS);
        ASMIO_ASSERT(block_cache_iter != this->m_advanced_gidmap_block_cache.end());
        const auto num_dqs = static_cast<std::uint32_t>(block_cache_iter->second.size());
        // Walking the indexes in order puts the DQS and DQ lines of one group together. A group
        // with only one of the two prints one line, and a group with neither prints none.
        for (std::uint32_t i = 0; i < num_dqs; ++i)
        {
            auto dqs_usage = m_opa_dqs_clock_usage.find(i);
            if (dqs_usage != m_opa_dqs_clock_usage.end())
                print_clock_usage(out, t1 + std::to_string(i) + ": DQS_CLK\t", dqs_usage->second);
            auto dq_usage = m_opa_dq_clock_usage.find(i);
            if (dq_usage != m_opa_dq_clock_usage.end())
                print_clock_usage(out, t1 + std::to_string(i) + ": DQ_CLK\t", dq_usage->second);
        }
    }

    // This has its own setting because the tables can be long. It adds to a dump and does not
    // cause one, so asmio_dump_model must be on as well for the files.
    if (cfg_is_on("asmio_dump_conversion_maps", false))
    {
        out << "\n\n";
        out << t << "listing I/O conversion maps...\n\n\n\n";
        for (const auto& [from, conv_map_cache] : m_conversion_map_cache)
            for (const auto& [to, conv_map] : conv_map_cache)
            {
                // Empty tables print their heading too, which shows that a builder created the
                // table but filled nothing in.
                out << t1 << "converting from " << asmdb_get_debug_string(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(from))
                    << " to " << asmdb_get_debug_string(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(to)) << "\n\n";
                for (const auto& [index, converted] : conv_map)
                    out << t2 << index << "\t" << converted << "\n";
                out << "\n";
            }
    }
}
