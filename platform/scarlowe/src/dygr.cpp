/*
 * Answers queries about a die (routing elements, their timing, the placement grid and its blocks)
 * from a constant description, and builds, digests and installs that description. The builder
 * records calls into its state; build() checks the recorded state as a whole and then translates
 * it into a description. DYGR_DIE_INFO wraps a description, and its load flags decide which
 * queries answer; loading copies no data. Global ids run through the routing elements first and
 * then the blocks, so a block's gid is the element count plus its index. One installed die, its
 * digest and its load counts are process-wide state, which dygr_install_die replaces and
 * dygr_test_reset clears.
 */
#include "dygr.h"
#include "dygr_die_builder.h"
#include "dygr_test.h"

#include "dev_test.h"
#include "platform_content_digest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

// ---- Records ------------------------------------------------------------------------------

unsigned DYGR_ROUTE_ELEMENT::get_fanout_gid(int i) const
{
    // The index covers normal and redundant fan-outs together; a bad one gives all bits set
    // instead of a gid.
    if (i < 0 || i >= get_num_fanouts())
        return ~0u;
    // The sum is taken in long long because offsets may be negative: base 10 with offset -3 gives
    // 7.
    return static_cast<unsigned>(static_cast<long long>(m_gid_base) + m_desc->m_fanout_offsets[static_cast<std::size_t>(i)]);
}

// Returns a position within the chosen list, not within all fan-outs. With 3 normal and 2
// redundant fan-outs, a redundant match at overall index 4 returns 1, so a caller must add
// get_fanout_size() before passing it to get_fanout_gid. If the gid is listed twice, the first
// position wins.
int DYGR_ROUTE_ELEMENT::find_fanout_index(unsigned gid, bool redundant) const
{
    // Both sides of the comparison are masked, so bits outside DYGR_GID_MASK do not affect the
    // match.
    gid &= DYGR_GID_MASK;
    // Redundant fan-outs are stored straight after the normal ones, so the two ranges meet at
    // get_fanout_size().
    const int from = redundant ? get_fanout_size() : 0;
    const int to = redundant ? get_num_fanouts() : get_fanout_size();
    for (int i = from; i < to; ++i)
        if ((get_fanout_gid(i) & DYGR_GID_MASK) == gid)
            return i - from;
    return -1;
}

const DYGR_BLOCK_CONNECTION* DYGR_ROUTE_BLOCK_INTERFACE_NODE::get_connection(int i) const
{
    // The pointer leads into the node's own vector and is good only as long as the node is.
    return i >= 0 && i < get_num_connections() ? &m_connections[static_cast<std::size_t>(i)] : nullptr;
}

const std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*>* DYGR_ROUTE_BLOCK_INTERFACE::get_node_group(
    DEV_ELEMENT_ENUM element) const
{
    // Groups are searched in the order they were added; null means that the interface has no group
    // of this kind.
    for (const auto& group : m_groups)
        if (group.first == element)
            return &group.second;
    return nullptr;
}

// Null has three causes that the caller cannot tell apart: no such group, an index past its last
// slot, or a slot left empty.
const DYGR_ROUTE_BLOCK_INTERFACE_NODE* DYGR_ROUTE_BLOCK_INTERFACE::get_node(DEV_ELEMENT_ENUM element, int index) const
{
    const auto* group = get_node_group(element);
    if (group == nullptr || index < 0 || index >= static_cast<int>(group->size()))
        return nullptr;
    return (*group)[static_cast<std::size_t>(index)];
}

// Counts filled slots only. A group whose nodes sit in slots 0 and 3 has size 4 but adds 2 here.
int DYGR_ROUTE_BLOCK_INTERFACE::get_total_num_nodes() const
{
    int n = 0;
    for (const auto& group : m_groups)
        for (const auto* node : group.second)
            n += node != nullptr ? 1 : 0;
    return n;
}

int DYGR_ROUTE_TIMING_NODE::get_driver_pos(int i) const
{
    // An index out of range gives 0, which a valid fan-out may also hold; callers that need the
    // difference must check the index themselves.
    return i >= 0 && i < get_num_fanouts() ? m_fanouts[static_cast<std::size_t>(i)].m_driver_position : 0;
}

int DYGR_ROUTE_TIMING_NODE::get_load_idriver(int i) const
{
    return i >= 0 && i < get_num_fanouts() ? m_fanouts[static_cast<std::size_t>(i)].m_load_idriver : 0;
}

int DYGR_ROUTE_TIMING_NODE::get_driver_type(int i) const
{
    return i >= 0 && i < get_num_fanouts() ? m_fanouts[static_cast<std::size_t>(i)].m_driver_type : 0;
}

// Every non-null output is written even when the index is bad, so the return value is the only
// sign of failure.
bool DYGR_ROUTE_TIMING_NODE::get_load(int i, int* position, int* sram_bit_1, int* sram_bit_2) const
{
    const bool ok = i >= 0 && i < get_num_fanouts();
    // Stands in for the missing fan-out so that the SRAM bits below take their default values
    // without a second branch.
    const DYGR_ROUTE_TIMING_FANOUT none;
    const DYGR_ROUTE_TIMING_FANOUT& f = ok ? m_fanouts[static_cast<std::size_t>(i)] : none;
    // The position is forced to 0 on a bad index instead of being taken from the default record.
    if (position != nullptr)
        *position = ok ? f.m_load_position : 0;
    if (sram_bit_1 != nullptr)
        *sram_bit_1 = f.m_sram_bit_1;
    if (sram_bit_2 != nullptr)
        *sram_bit_2 = f.m_sram_bit_2;
    return ok;
}

int DYGR_BLOCK_INTERFACE_TIMING_NODE::get_driver_type(int i) const
{
    return i >= 0 && i < get_num_drivers() ? m_driver_types[static_cast<std::size_t>(i)] : 0;
}

// ---- Route info -----------------------------------------------------------------------------

namespace
{
// These empty objects let the getters that return references answer while their set is not loaded.
const std::vector<DYGR_ROUTE_ELEMENT> s_no_elements;
const DYGR_BACK_BIAS_REGION_INFO s_no_regions;
}  // namespace

const std::vector<DYGR_ROUTE_ELEMENT>& DYGR_ROUTE_INFO::get_route_elements() const
{
    // The description holds the elements all the time; the flag only decides whether they are
    // shown. The reference leads into the description, so it must not outlive it.
    return m_die->is_data_loaded(DYGR_DATA_ROUTE) ? m_die->description().elements : s_no_elements;
}

const DYGR_ROUTE_ELEMENT* DYGR_ROUTE_INFO::get_route_element(unsigned gid) const
{
    const auto& elements = get_route_elements();
    // Masking comes before the range test, so a gid with extra high bits finds the same element as
    // the plain gid.
    gid &= DYGR_GID_MASK;
    return gid < elements.size() ? &elements[gid] : nullptr;
}

// A recorded driver location wins. Without one, use_own chooses between the element's own
// coordinates and (-1, -1), and an unknown element gives (-1, -1) in both cases.
std::pair<int, int> DYGR_ROUTE_INFO::get_driver_location(unsigned gid, bool use_own) const
{
    const DYGR_ROUTE_ELEMENT* element = get_route_element(gid);
    if (element == nullptr)
        return {-1, -1};
    // get_route_element masked only its own copy of the gid, so it is masked again before
    // indexing.
    const auto& recorded = m_die->description().driver_locations[gid & DYGR_GID_MASK];
    // Testing one coordinate is enough, because set_driver_location faults on a negative x or y
    // and the entry for none is (-1, -1).
    if (recorded.first >= 0)
        return recorded;
    return use_own ? std::pair<int, int>(element->get_x(), element->get_y()) : std::pair<int, int>(-1, -1);
}

const DYGR_ROUTE_BLOCK_INTERFACE* DYGR_ROUTE_INFO::get_block_interface(int kind, const std::string& name) const
{
    if (!m_die->is_data_loaded(DYGR_DATA_ROUTE))
        return nullptr;
    // Kind and name together identify an interface; the builder refuses a second one with the same
    // pair.
    for (const auto& bi : m_die->description().interfaces)
        if (bi->get_kind() == kind && bi->get_name() == name)
            return bi.get();
    return nullptr;
}

// Scans all elements, so the cost grows with the die, unlike the hashed lookup of
// DYGR_PLACE_INFO::get_global_id. If several elements match, the lowest gid is returned; -1 means
// none, or that routing is not loaded.
int DYGR_ROUTE_INFO::get_global_id(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, int index) const
{
    const auto& elements = get_route_elements();
    for (std::size_t gid = 0; gid < elements.size(); ++gid) {
        const DYGR_ROUTE_ELEMENT& e = elements[gid];
        if (e.get_element_type() == element && e.get_x() == x && e.get_y() == y &&
            e.get_sub_location() == sub_location && e.get_element_index() == index)
            return static_cast<int>(gid);
    }
    return -1;
}

// The outputs are written only on success, and each may be null if the caller does not want it.
bool DYGR_ROUTE_INFO::get_blc_identifiers(DEV_ELEMENT_ENUM element, int index, DEV_ELEMENT_ENUM* block_element,
                                          std::string* block_name, std::string* port_name) const
{
    if (!m_die->is_data_loaded(DYGR_DATA_ROUTE))
        return false;
    const auto& blc = m_die->description().blc;
    const auto it = blc.find({static_cast<int>(element), index});
    if (it == blc.end())
        return false;
    if (block_element != nullptr)
        *block_element = it->second.block_element;
    if (block_name != nullptr)
        *block_name = it->second.block_name;
    if (port_name != nullptr)
        *port_name = it->second.port_name;
    return true;
}

// ---- Route timing info ----------------------------------------------------------------------

bool DYGR_ROUTE_TIMING_INFO::has_timing_node(unsigned gid) const
{
    if (!m_die->is_data_loaded(DYGR_DATA_ROUTE_TIMING))
        return false;
    const auto& d = m_die->description();
    gid &= DYGR_GID_MASK;
    // timing_of has one entry per routing element, so a block's gid fails the size test and an
    // element without timing fails on its -1.
    return gid < d.timing_of.size() && d.timing_of[gid] >= 0;
}

// Returns a copy; an element without timing gives a default node, so has_timing_node is the way to
// tell the two apart.
DYGR_ROUTE_TIMING_NODE DYGR_ROUTE_TIMING_INFO::get_timing_node(unsigned gid) const
{
    if (!has_timing_node(gid))
        return DYGR_ROUTE_TIMING_NODE();
    const auto& d = m_die->description();
    return d.timing_nodes[static_cast<std::size_t>(d.timing_of[gid & DYGR_GID_MASK])];
}

// Turns an element's own bit number, which starts at 1, into a die-wide index that starts at 0.
// With a base of 5 and 3 bits, bit 2 gives 6 and bit 4 gives -1. Elements that share a timing
// node, as those of one timed shape do, get the same index for the same bit.
int DYGR_ROUTE_TIMING_INFO::get_sram_index(unsigned gid, int bit) const
{
    if (!has_timing_node(gid) || bit < 1)
        return -1;
    const auto& d = m_die->description();
    const std::size_t node = static_cast<std::size_t>(d.timing_of[gid & DYGR_GID_MASK]);
    if (bit > d.sram_count[node])
        return -1;
    return d.sram_base[node] + bit - 1;
}

int DYGR_ROUTE_TIMING_INFO::get_num_srams() const
{
    return m_die->is_data_loaded(DYGR_DATA_ROUTE_TIMING) ? m_die->description().num_srams : 0;
}

DYGR_BLOCK_INTERFACE_TIMING_NODE DYGR_ROUTE_TIMING_INFO::get_block_interface_timing_node(
    const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node) const
{
    DYGR_BLOCK_INTERFACE_TIMING_NODE timing;
    // A null node or unloaded timing leaves the result with its default contents.
    if (node != nullptr && m_die->is_data_loaded(DYGR_DATA_ROUTE_TIMING))
        timing.m_driver_types = node->m_driver_types;
    return timing;
}

// Lookup tables made once from a description, so that place queries need no scan over its blocks.
// They hold gids and block indices rather than pointers, and they stay right only because the
// description never changes after the build.
struct DYGR_DIE_INFO::PLACE_INDEX
{
    struct PLACE
    {
        // All four fields take part in both the equality and the hash; a field added to one must
        // be added to the other, or equal places could land in different buckets.
        int element, x, y, sub;
        bool operator==(const PLACE& other) const
        {
            return element == other.element && x == other.x && y == other.y && sub == other.sub;
        }
    };
    struct PLACE_HASH
    {
        std::size_t operator()(const PLACE& place) const
        {
            // The casts to 32 bits keep a negative field from spreading its sign over the upper
            // half of the hash.
            std::uint64_t h = static_cast<std::uint32_t>(place.element);
            // Multiplying before each field goes in makes the order count, so swapped x and y
            // normally give different hashes.
            for (const int field : {place.x, place.y, place.sub})
                h = h * 0x100000001b3ULL ^ static_cast<std::uint32_t>(field);
            // Folds the high bits into the low ones, which matter most when the value is reduced
            // to a bucket.
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    // The gid at each place: the first block there, else the first placeable routing element.
    std::unordered_map<PLACE, unsigned, PLACE_HASH> by_place;
    // Block index -> its children's block indices, ascending.
    std::unordered_map<int, std::vector<int>> children;
    // Kind -> the gids of its blocks in gid order, then of its placeable routing elements.
    std::unordered_map<int, std::vector<unsigned>> by_kind;

    // The empty index serves a die made without a description.
    PLACE_INDEX() = default;
    // The blocks must be entered before the placeable elements: the order settles which gid owns a
    // shared place and how the lists by kind are sorted.
    explicit PLACE_INDEX(const DYGR_DIE_DESCRIPTION& d)
    {
        by_place.reserve(d.blocks.size() + d.placeable_elements.size());
        for (std::size_t i = 0; i < d.blocks.size(); ++i) {
            const auto& b = d.blocks[i];
            // emplace keeps the entry already there. With 100 elements, blocks 0 and 3 of one kind
            // at one place give gid 100 here, while by_kind below lists both 100 and 103.
            by_place.emplace(PLACE{static_cast<int>(b.element), b.x, b.y, b.sub},
                             static_cast<unsigned>(d.elements.size() + i));
            by_kind[static_cast<int>(b.element)].push_back(static_cast<unsigned>(d.elements.size() + i));
        }
        // These keep their own gids, below the element count, so a lookup by place may return a
        // gid that is not a block's.
        for (const unsigned gid : d.placeable_elements) {
            const DYGR_ROUTE_ELEMENT& e = d.elements[gid];
            by_place.emplace(PLACE{static_cast<int>(e.get_element_type()), e.get_x(), e.get_y(), e.get_sub_location()},
                             gid);
            by_kind[static_cast<int>(e.get_element_type())].push_back(gid);
        }
        // block_parents is ordered by child index, which is what makes every list of children
        // ascend without a sort.
        for (const auto& [child, parent] : d.block_parents)
            children[parent].push_back(child);
    }
};

// ---- Place info -----------------------------------------------------------------------------

std::string DYGR_BLK_INTERFACES_INFO::get_interface_name(int kind, int x, int y) const
{
    // Does not test whether placement is loaded; get_blk_interfaces_info does that before it hands
    // out this object. An empty string means that no interface of the kind is placed at this spot.
    const auto& names = m_die->description().interface_names;
    const auto it = names.find({kind, {x, y}});
    return it != names.end() ? it->second : std::string();
}

bool DYGR_PLACE_INFO::load_data()
{
    // The path is empty because load_data does not use it.
    return m_die->load_data(DYGR_DATA_PLACE, "");
}

int DYGR_PLACE_INFO::get_nx() const
{
    return m_die->is_data_loaded(DYGR_DATA_PLACE) ? m_die->description().nx : 0;
}

int DYGR_PLACE_INFO::get_ny() const
{
    return m_die->is_data_loaded(DYGR_DATA_PLACE) ? m_die->description().ny : 0;
}

bool DYGR_PLACE_INFO::test_property(int property, int x, int y) const
{
    // While placement is not loaded, get_nx and get_ny return 0, so this range test also covers
    // that case and nothing below is read.
    if (property < 0 || property > 7 || x < 0 || y < 0 || x >= get_nx() || y >= get_ny())
        return false;
    const auto& d = m_die->description();
    // One byte holds the eight property bits of a grid position, and positions of one column are
    // adjacent. With ny = 10, position (2, 3) is byte 23.
    return (d.properties[static_cast<std::size_t>(x) * static_cast<std::size_t>(d.ny) + static_cast<std::size_t>(y)] >>
            property) & 1;
}

// May return the gid of a placeable routing element, for which get_subblock_info then gives null.
int DYGR_PLACE_INFO::get_global_id(DEV_ELEMENT_ENUM element, int x, int y, int sub_location) const
{
    if (!m_die->is_data_loaded(DYGR_DATA_PLACE))
        return -1;
    const auto& by_place = m_die->m_place_index->by_place;
    const auto it = by_place.find({static_cast<int>(element), x, y, sub_location});
    return it == by_place.end() ? -1 : static_cast<int>(it->second);
}

int DYGR_PLACE_INFO::get_parent_global_id(unsigned gid) const
{
    // This check shows that placement is loaded and that the gid is a block's, so the subtraction
    // below cannot wrap.
    if (get_subblock_info(gid) == nullptr)
        return -1;
    const auto& d = m_die->description();
    // Parents are stored as block indices. With 100 elements, gid 103 is block 3; if its parent is
    // block 1, the result is 101.
    const int index = static_cast<int>((gid & DYGR_GID_MASK) - d.elements.size());
    auto it = d.block_parents.find(index);
    return it == d.block_parents.end() ? -1 : static_cast<int>(d.elements.size()) + it->second;
}

// Gives only direct children of the asked kind, in ascending gid order. The result is empty for a
// gid that is not a block, for a block without children and while placement is not loaded.
std::vector<int> DYGR_PLACE_INFO::get_child_global_ids(unsigned gid, DEV_ELEMENT_ENUM element) const
{
    std::vector<int> children;
    if (get_subblock_info(gid) == nullptr)
        return children;
    const auto& d = m_die->description();
    const int parent = static_cast<int>((gid & DYGR_GID_MASK) - d.elements.size());
    const auto& by_parent = m_die->m_place_index->children;
    const auto it = by_parent.find(parent);
    if (it == by_parent.end())
        return children;
    // The index mixes children of every kind, so the kind is filtered here at each call.
    for (const int child : it->second)
        if (d.blocks[static_cast<std::size_t>(child)].element == element)
            children.push_back(static_cast<int>(d.elements.size()) + child);
    return children;
}

// Null covers an absent list as well as an empty one, so a non-null result has at least one gid.
const std::vector<unsigned>* DYGR_PLACE_INFO::get_clock_buffer_global_ids(unsigned gid) const
{
    if (get_subblock_info(gid) == nullptr)
        return nullptr;
    const auto& d = m_die->description();
    auto it = d.clock_buffer_gids.find(static_cast<int>((gid & DYGR_GID_MASK) - d.elements.size()));
    return it == d.clock_buffer_gids.end() || it->second.empty() ? nullptr : &it->second;
}

// The common gate of the block queries: it gives a block only for a gid between the element count
// and the total, and only while placement is loaded. The parent, child and clock-buffer queries
// call it before they turn a gid into a block index.
const DYGR_SUBBLOCK_INFO* DYGR_PLACE_INFO::get_subblock_info(unsigned gid) const
{
    gid &= DYGR_GID_MASK;
    const auto& d = m_die->description();
    if (!m_die->is_data_loaded(DYGR_DATA_PLACE) || gid < d.elements.size() || gid >= m_die->get_num_global_ids())
        return nullptr;
    return &d.blocks[gid - d.elements.size()];
}

// Gives the lowest and the highest matching gid, over all sub-locations. With 100 elements and
// matches at blocks 2 and 5 the result is (102, 105), and the blocks in between are not promised
// to match. Placeable routing elements are left out. It scans all blocks at each call.
std::pair<int, int> DYGR_PLACE_INFO::get_blocks_at_coordinate(DEV_ELEMENT_ENUM element, int x, int y) const
{
    std::pair<int, int> range(-1, -1);
    if (!m_die->is_data_loaded(DYGR_DATA_PLACE))
        return range;
    const auto& d = m_die->description();
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        const auto& b = d.blocks[i];
        if (b.element == element && b.x == x && b.y == y) {
            const int gid = static_cast<int>(d.elements.size() + i);
            // Only the first match sets the start, while every match moves the end; a single match
            // gives the same gid twice.
            if (range.first < 0)
                range.first = gid;
            range.second = gid;
        }
    }
    return range;
}

// The count includes placeable routing elements and is the upper bound for k in
// get_element_global_id.
int DYGR_PLACE_INFO::get_num_element(DEV_ELEMENT_ENUM element) const
{
    if (!m_die->is_data_loaded(DYGR_DATA_PLACE))
        return 0;
    const auto& by_kind = m_die->m_place_index->by_kind;
    const auto it = by_kind.find(static_cast<int>(element));
    return it == by_kind.end() ? 0 : static_cast<int>(it->second.size());
}

// Walks the gids of one kind by position: k from 0 to get_num_element - 1 gives the blocks in gid
// order and then the placeable elements. Anything else gives -1.
int DYGR_PLACE_INFO::get_element_global_id(DEV_ELEMENT_ENUM element, int k) const
{
    if (k < 0 || !m_die->is_data_loaded(DYGR_DATA_PLACE))
        return -1;
    const auto& by_kind = m_die->m_place_index->by_kind;
    const auto it = by_kind.find(static_cast<int>(element));
    if (it == by_kind.end() || static_cast<std::size_t>(k) >= it->second.size())
        return -1;
    return static_cast<int>(it->second[static_cast<std::size_t>(k)]);
}

const DYGR_BACK_BIAS_REGION_INFO& DYGR_PLACE_INFO::get_back_bias_region_info() const
{
    return m_die->is_data_loaded(DYGR_DATA_PLACE) ? m_die->description().back_bias : s_no_regions;
}

// ---- Die ------------------------------------------------------------------------------------

namespace
{
// Owned here: dygr_install_die creates it and dygr_test_reset deletes it.
DYGR_DIE_INFO* s_installed = nullptr;
// Entry i counts the loads of the set whose flag is 1 << i, so set 8 is counted in entry 3.
int s_load_counts[4] = {0, 0, 0, 0};
// Any bit outside this mask makes load_data and is_data_loaded answer false.
constexpr int ALL_SETS = DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE | DYGR_DATA_PLACE | DYGR_DATA_ROUTE_TIMING;
}  // namespace

const DYGR_BLK_INTERFACES_INFO* DYGR_PLACE_INFO::get_blk_interfaces_info() const
{
    // Loaded placement alone is not enough: a die on which no interface was placed has no such
    // information.
    if (!m_die->is_data_loaded(DYGR_DATA_PLACE) || !m_die->description().has_blk_interfaces)
        return nullptr;
    return &m_die->m_blk_interfaces_info;
}

DYGR_DIE_INFO::DYGR_DIE_INFO(std::shared_ptr<const DYGR_DIE_DESCRIPTION> description)
    : m_description(std::move(description)), m_route_info(this), m_route_timing_info(this), m_place_info(this),
      m_blk_interfaces_info(this)
{
    // Reads the member because the parameter has already been moved from. A null description gets
    // an empty index, so the pointer itself is always set.
    m_place_index = m_description ? std::make_unique<const PLACE_INDEX>(*m_description) : std::make_unique<const PLACE_INDEX>();
}

// Defaulted here, where PLACE_INDEX is a complete type, so that the index can be destroyed.
DYGR_DIE_INFO::~DYGR_DIE_INFO() = default;

// With several bits in kind, every one of them must be loaded: kind 3 is false when only set 1 is.
// Zero and unknown bits are false too.
bool DYGR_DIE_INFO::is_data_loaded(int kind) const
{
    return kind != 0 && (kind & ~ALL_SETS) == 0 && (m_loaded & kind) == kind;
}

// Marks sets as loaded; nothing is read, since the description already holds the data. An unknown
// bit refuses the whole call and loads none of the sets.
bool DYGR_DIE_INFO::load_data(int kind, const char* /*path*/)
{
    if (kind == 0 || (kind & ~ALL_SETS) != 0)
        return false;
    m_loaded |= kind;
    // Only the installed die is counted. Each call counts again even if the set was loaded before,
    // and kind 5 raises entries 0 and 2.
    if (this == s_installed)
        for (int bit = 0; bit < 4; ++bit)
            if (kind & (1 << bit))
                ++s_load_counts[bit];
    return true;
}

void DYGR_DIE_INFO::unload_data(int kind)
{
    // Hides the sets from the queries without freeing anything; the load counts keep their values.
    m_loaded &= ~kind;
}

bool DYGR_DIE_INFO::is_route_element(unsigned gid) const
{
    return is_data_loaded(DYGR_DATA_ROUTE) && (gid & DYGR_GID_MASK) < m_description->elements.size();
}

// Does not depend on what is loaded. Valid gids are 0 up to this number, exclusive.
unsigned DYGR_DIE_INFO::get_num_global_ids() const
{
    return static_cast<unsigned>(m_description->elements.size() + m_description->blocks.size());
}

bool DYGR_DIE_INFO::is_global_id_enabled(unsigned gid) const
{
    return (gid & DYGR_GID_MASK) < get_num_global_ids();
}

bool DYGR_DIE_INFO::get_location(int index, DEV_LOCATION& location) const
{
    // Either of the two sets is enough here, which is why the flags are tested directly:
    // is_data_loaded would ask for both. On failure the caller's location is left as it was.
    if ((m_loaded & (DYGR_DATA_LOCATIONS | DYGR_DATA_PLACE)) == 0 || index < 0 ||
        index >= static_cast<int>(m_description->locations.size()))
        return false;
    location = m_description->locations[static_cast<std::size_t>(index)];
    return true;
}

// The set that must be loaded depends on the gid: routing for an element, placement for a block.
// On failure none of the outputs is written.
bool DYGR_DIE_INFO::get_gid_location(unsigned gid, int* x, int* y, int* sub_location) const
{
    gid &= DYGR_GID_MASK;
    const auto& d = *m_description;
    int lx = 0, ly = 0, ls = 0;
    // The block branch repeats the lower bound, so an element whose set is not loaded ends in the
    // false branch rather than in a wrapped block index.
    if (gid < d.elements.size() && is_data_loaded(DYGR_DATA_ROUTE)) {
        const DYGR_ROUTE_ELEMENT& e = d.elements[gid];
        lx = e.get_x();
        ly = e.get_y();
        ls = e.get_sub_location();
    } else if (gid >= d.elements.size() && gid < get_num_global_ids() && is_data_loaded(DYGR_DATA_PLACE)) {
        const auto& b = d.blocks[gid - d.elements.size()];
        lx = b.x;
        ly = b.y;
        ls = b.sub;
    } else {
        return false;
    }
    if (x != nullptr)
        *x = lx;
    if (y != nullptr)
        *y = ly;
    if (sub_location != nullptr)
        *sub_location = ls;
    return true;
}

// Only blocks have names, and only under kind 1. An unnamed block gives null, not an empty string;
// the pointer leads into the description and shares its life.
const char* DYGR_DIE_INFO::get_name(unsigned gid, int kind) const
{
    gid &= DYGR_GID_MASK;
    const auto& d = *m_description;
    if (kind != 1 || gid < d.elements.size() || gid >= get_num_global_ids() || !is_data_loaded(DYGR_DATA_PLACE))
        return nullptr;
    const std::string& name = d.blocks[gid - d.elements.size()].name;
    return name.empty() ? nullptr : name.c_str();
}

int dygr_get_tile_id(const DYGR_DIE_INFO* die, unsigned gid)
{
    if (die == nullptr || !die->is_data_loaded(DYGR_DATA_PLACE))
        return -1;
    const auto& tiles = die->description().tiles;
    // The table has a single key space for gids and location indices, so the caller must know
    // which of them it recorded.
    const auto it = tiles.find(gid & DYGR_GID_MASK);
    return it != tiles.end() ? it->second : -1;
}

// An entry for this line and LEIM wins; otherwise the LEIM is taken to be on the tile of the line
// itself, which may again be -1.
int dygr_get_tile_id_of_implicit_leim(const DYGR_DIE_INFO* die, unsigned gid, int leim)
{
    if (die == nullptr || !die->is_data_loaded(DYGR_DATA_PLACE))
        return -1;
    const auto& tiles = die->description().leim_tiles;
    const auto it = tiles.find({gid & DYGR_GID_MASK, leim});
    return it != tiles.end() ? it->second : dygr_get_tile_id(die, gid);
}

// ---- Die builder and installation ------------------------------------------------------------

namespace
{
// SRAM bits of one element: numbers 1 .. MAX_SRAM_BITS, so the regular bits of every element
// together stay far inside an int.
constexpr int MAX_SRAM_BITS = 1024;
}  // namespace

// What the calls recorded, before any description exists. A fault that shows at the call goes to
// `error`; whatever depends on the whole, such as fan-out targets, grid bounds and the number of
// timing records, waits for build(), which is why most calls may come in any order.
struct DYGR_DIE_BUILDER::STATE
{
    // An element added one by one keeps its kind and fan-outs here; one of a shape only its
    // place and shape (a large regular die has millions of them).
    struct FANOUTS
    {
        DEV_ELEMENT_ENUM element;
        int sub, index;
        std::vector<unsigned> normal, redundant;
    };
    // An element either has a shape number and null fanouts, or shape -1 and its own fanouts. The
    // later passes tell the two kinds apart by the fanouts pointer alone, so both fields must be
    // kept in step.
    struct ELEMENT
    {
        int shape = -1;
        // Kept as short to save space; the add functions fault on coordinates that would not fit.
        short x = 0, y = 0;
        std::unique_ptr<FANOUTS> fanouts;
    };
    // Only elements with a recorded driver location have an entry, which keeps the element record
    // small.
    std::map<unsigned, std::pair<int, int>> drivers;
    struct SHAPE
    {
        DEV_ELEMENT_ENUM element;
        int sub, index;
        std::vector<int> normal, redundant;
        bool timed = false;
    };
    std::vector<SHAPE> shapes;
    struct TIMING
    {
        double r, c;
        int length;
        std::vector<DYGR_ROUTE_TIMING_FANOUT> fanouts;
    };
    struct INTERFACE
    {
        int kind;
        std::string name;
        // Groups keep the order in which they first appeared, and nodes are sorted by slot. A
        // group is created together with its first node and so is never empty, which
        // describe_interfaces relies on.
        std::vector<std::pair<DEV_ELEMENT_ENUM, std::map<int, DYGR_ROUTE_BLOCK_INTERFACE_NODE>>> groups;
    };
    std::string error;
    std::vector<DEV_LOCATION> locations;
    std::vector<ELEMENT> elements;
    std::map<std::pair<int, int>, DYGR_DIE_DESCRIPTION::BLC> blc;
    // Ordered by gid, and shape_timing by shape number; describe_timing numbers the SRAM bits in
    // this order.
    std::map<unsigned, TIMING> timing;
    std::map<int, TIMING> shape_timing;
    int nx = 0, ny = 0;
    std::vector<std::tuple<int, int, int>> properties;
    std::vector<DYGR_DIE_DESCRIPTION::BLOCK> blocks;
    DYGR_BACK_BIAS_REGION_INFO back_bias;
    std::vector<INTERFACE> interfaces;
    // Holds kind, name, x and y.
    std::vector<std::tuple<int, std::string, int, int>> placed;
    std::map<unsigned, int> tiles;
    std::map<std::pair<unsigned, int>, int> leim_tiles;
    std::map<int, int> block_parents;
    std::map<int, std::vector<unsigned>> clock_buffer_gids;
    std::vector<unsigned> placeable_elements;

    // The index of a block gid given after the last element; -1 (and a fault) otherwise.
    int block_index(int gid, const char* what)
    {
        // Uses the element count of this moment. With 10 elements gid 12 is block 2, but after one
        // more add_element the same number means block 1.
        const int index = gid - static_cast<int>(elements.size());
        if (index < 0 || index >= static_cast<int>(blocks.size()))
        {
            fail(std::string(what) + ": no such block");
            return -1;
        }
        return index;
    }

    void fail(const std::string& text)
    {
        // The first fault stays; later ones are often only its consequences.
        if (error.empty())
            error = text;
    }
    // The pointer leads into a vector and must not be kept across a call that adds an element.
    ELEMENT* element(unsigned gid, const char* what)
    {
        if (gid >= elements.size()) {
            fail(std::string(what) + ": no routing element " + std::to_string(gid));
            return nullptr;
        }
        return &elements[gid];
    }
    INTERFACE* find(int kind, const std::string& name)
    {
        for (INTERFACE& i : interfaces)
            if (i.kind == kind && i.name == name)
                return &i;
        return nullptr;
    }
};

DYGR_DIE_BUILDER::DYGR_DIE_BUILDER() : m_state(std::make_unique<STATE>()) {}
// Defaulted in the source because the header only declares STATE, and unique_ptr needs the
// complete type to delete it.
DYGR_DIE_BUILDER::~DYGR_DIE_BUILDER() = default;

int DYGR_DIE_BUILDER::add_location(int x, int y, int sub_location)
{
    DEV_LOCATION location;
    location.set_data(DEV_LOCATION_X, x);
    location.set_data(DEV_LOCATION_Y, y);
    // The sub-location goes into the index component; a die that keeps it elsewhere uses the
    // overload that takes a whole location.
    location.set_data(DEV_LOCATION_INDEX, sub_location);
    // Equal locations are not merged, so the indices follow the calls one to one.
    m_state->locations.push_back(location);
    return static_cast<int>(m_state->locations.size()) - 1;
}

int DYGR_DIE_BUILDER::add_location(const DEV_LOCATION& location)
{
    m_state->locations.push_back(location);
    return static_cast<int>(m_state->locations.size()) - 1;
}

unsigned DYGR_DIE_BUILDER::add_element(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, int index)
{
    // The fault is recorded but the element is still added, so the gids returned afterwards stay
    // in step with the calls.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        m_state->fail("element coordinates out of range");
    m_state->elements.push_back({-1, static_cast<short>(x), static_cast<short>(y),
                                 std::make_unique<STATE::FANOUTS>(STATE::FANOUTS{element, sub_location, index, {}, {}})});
    return static_cast<unsigned>(m_state->elements.size()) - 1;
}

int DYGR_DIE_BUILDER::add_shape(DEV_ELEMENT_ENUM element, int sub_location, int index,
                                const std::vector<int>& normal_offsets, const std::vector<int>& redundant_offsets)
{
    m_state->shapes.push_back({element, sub_location, index, normal_offsets, redundant_offsets, false});
    // The number is the shape's position in the vector. Offsets cannot be checked yet, because
    // they depend on where the shape's elements will lie.
    return static_cast<int>(m_state->shapes.size()) - 1;
}

void DYGR_DIE_BUILDER::set_shape_timing(int shape, double r_per_um, double c_per_um, int length,
                                        const std::vector<DYGR_ROUTE_TIMING_FANOUT>& fanouts)
{
    if (shape < 0 || shape >= static_cast<int>(m_state->shapes.size()))
        m_state->fail("timing of shape " + std::to_string(shape) + ", which does not exist");
    else
        m_state->shape_timing[shape] = {r_per_um, c_per_um, length, fanouts};
}

unsigned DYGR_DIE_BUILDER::add_shaped_element(int shape, int x, int y)
{
    if (shape < 0 || shape >= static_cast<int>(m_state->shapes.size()))
        m_state->fail("element of shape " + std::to_string(shape) + ", which does not exist");
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        m_state->fail("element coordinates out of range");
    // An unknown shape still takes up a gid, as an element with empty fan-outs of its own, so that
    // no element ever holds a shape number that does not exist. The fault recorded above keeps
    // build() from giving a description.
    if (shape < 0 || shape >= static_cast<int>(m_state->shapes.size()))
        m_state->elements.push_back({-1, static_cast<short>(x), static_cast<short>(y),
                                     std::make_unique<STATE::FANOUTS>(STATE::FANOUTS{DEV_ELEMENT_ENUM(0), 0, 0, {}, {}})});
    else
        m_state->elements.push_back({shape, static_cast<short>(x), static_cast<short>(y), nullptr});
    return static_cast<unsigned>(m_state->elements.size()) - 1;
}

void DYGR_DIE_BUILDER::reserve_elements(std::size_t count)
{
    // Affects capacity only; no gid is given out.
    m_state->elements.reserve(count);
}

// Replaces both lists at once. The targets are not checked here because they may be added later;
// check_elements does it at the build.
void DYGR_DIE_BUILDER::set_fanouts(unsigned gid, const std::vector<unsigned>& normal,
                                        const std::vector<unsigned>& redundant)
{
    if (STATE::ELEMENT* e = m_state->element(gid, "fan-outs")) {
        // An element of a shape has no lists of its own to fill.
        if (!e->fanouts) {
            m_state->fail("fan-outs of element " + std::to_string(gid) + ", which has those of its shape");
            return;
        }
        e->fanouts->normal = normal;
        e->fanouts->redundant = redundant;
    }
}

void DYGR_DIE_BUILDER::set_driver_location(unsigned gid, int x, int y)
{
    // Negative values are refused because (-1, -1) stands for no driver location in the
    // description.
    if (x < 0 || y < 0)
        m_state->fail("driver location must not be negative");
    if (m_state->element(gid, "driver location") != nullptr)
        m_state->drivers[gid] = {x, y};
}

void DYGR_DIE_BUILDER::set_blc_identifiers(DEV_ELEMENT_ENUM element, int index, DEV_ELEMENT_ENUM block_element,
                                                const std::string& block_name, const std::string& port_name)
{
    // A second call for the same element kind and index replaces the names.
    m_state->blc[{static_cast<int>(element), index}] = {block_element, block_name, port_name};
}

void DYGR_DIE_BUILDER::set_timing(unsigned gid, double r_per_um, double c_per_um, int length,
                                       const std::vector<DYGR_ROUTE_TIMING_FANOUT>& fanouts)
{
    // The number of records is compared with the fan-outs only at the build, so set_timing may
    // come before set_fanouts.
    if (STATE::ELEMENT* e = m_state->element(gid, "timing")) {
        if (!e->fanouts)
            m_state->fail("timing of element " + std::to_string(gid) + ", which has that of its shape");
        else
            m_state->timing[gid] = {r_per_um, c_per_um, length, fanouts};
    }
}

void DYGR_DIE_BUILDER::set_grid(int nx, int ny)
{
    // Blocks and properties may be recorded before the grid is set, since check_grid compares them
    // with the final size.
    m_state->nx = nx;
    m_state->ny = ny;
}

void DYGR_DIE_BUILDER::set_property(int property, int x, int y)
{
    m_state->properties.emplace_back(property, x, y);
}

int DYGR_DIE_BUILDER::add_block(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, const std::string& name)
{
    m_state->blocks.push_back({element, x, y, sub_location, name});
    // The gid is only as current as the element count: with 10 elements the first block gets 10,
    // and an element added later moves it to 11.
    return static_cast<int>(m_state->elements.size() + m_state->blocks.size()) - 1;
}

void DYGR_DIE_BUILDER::set_block_parent(int block_gid, int parent_block_gid)
{
    // Both gids are resolved to block indices before storing, so elements added later do not
    // disturb the link.
    const int child = m_state->block_index(block_gid, "set_block_parent");
    const int parent = m_state->block_index(parent_block_gid, "set_block_parent");
    if (child >= 0 && parent >= 0)
        m_state->block_parents[child] = parent;
}

void DYGR_DIE_BUILDER::set_element_placeable(unsigned gid)
{
    // A repeated gid is ignored, as it would otherwise appear twice in the list by kind and be
    // counted twice.
    if (m_state->element(gid, "set_element_placeable") != nullptr &&
        std::find(m_state->placeable_elements.begin(), m_state->placeable_elements.end(), gid) ==
            m_state->placeable_elements.end())
        m_state->placeable_elements.push_back(gid);
}

void DYGR_DIE_BUILDER::set_clock_buffer_gids(int block_gid, const std::vector<unsigned>& gids)
{
    const int block = m_state->block_index(block_gid, "set_clock_buffer_gids");
    if (block >= 0)
        m_state->clock_buffer_gids[block] = gids;
}

void DYGR_DIE_BUILDER::set_back_bias_regions(const std::vector<int>& regions, int stride)
{
    // The size and the stride are compared with the grid at the build, not here.
    m_state->back_bias.m_regions = regions;
    m_state->back_bias.m_stride = stride;
}

void DYGR_DIE_BUILDER::add_block_interface(int kind, const std::string& name)
{
    if (m_state->find(kind, name) != nullptr)
        m_state->fail("block interface " + name + " added twice");
    else
        m_state->interfaces.push_back({kind, name, {}});
}

void DYGR_DIE_BUILDER::place_block_interface(int kind, const std::string& name, int x, int y)
{
    // Unlike a node, a placement may be recorded before its interface is added; check_grid looks
    // the interface up.
    m_state->placed.emplace_back(kind, name, x, y);
}

void DYGR_DIE_BUILDER::add_interface_node(int kind, const std::string& name, DEV_ELEMENT_ENUM group, int slot,
                                               const DYGR_ROUTE_BLOCK_INTERFACE_NODE& node)
{
    // The interface must already exist, so add_block_interface has to come first.
    STATE::INTERFACE* bi = m_state->find(kind, name);
    if (bi == nullptr) {
        m_state->fail("node of unknown block interface " + name);
        return;
    }
    // describe_interfaces allocates a table up to the highest slot, so this bound also limits its
    // size.
    if (slot < 0 || slot > 65535) {
        m_state->fail("node slot out of range");
        return;
    }
    for (auto& g : bi->groups) {
        if (g.first == group) {
            // emplace does not overwrite: a slot used twice is a fault, and the first node stays.
            if (!g.second.emplace(slot, node).second)
                m_state->fail("node slot used twice");
            return;
        }
    }
    // The first node of a group creates it, which fixes the group's place in the order.
    bi->groups.push_back({group, {{slot, node}}});
}

void DYGR_DIE_BUILDER::set_tile(unsigned gid_or_location, int tile)
{
    // Not checked against the elements, because the key may also be a location index.
    m_state->tiles[gid_or_location] = tile;
}

void DYGR_DIE_BUILDER::set_leim_tile(unsigned gid, int leim, int tile)
{
    if (m_state->element(gid, "LEIM tile") != nullptr)
        m_state->leim_tiles[{gid, leim}] = tile;
}

namespace
{

// The first fault met while checking a builder's state.
struct DYGR_BUILD_FAULT
{
    std::string text;
    void fail(const std::string& what)
    {
        if (text.empty())
            text = what;
    }
};

// The elements' fan-outs stay among the elements, and their timing and their shapes' match the
// fan-outs and is finite.
void check_elements(const DYGR_DIE_BUILDER::STATE& s, DYGR_BUILD_FAULT& fault)
{
    const std::size_t n = s.elements.size();
    // Each count may take up at most half of the mask, so the sum of both, and with it every block
    // gid, still fits in the mask.
    if (n > DYGR_GID_MASK / 2 || s.blocks.size() > DYGR_GID_MASK / 2)
        fault.fail("too many elements");
    // Stops at the first fault, and does not start if one was already recorded, since only the
    // first is reported.
    for (std::size_t gid = 0; gid < n && fault.text.empty(); ++gid) {
        const auto& e = s.elements[gid];
        if (e.fanouts) {
            for (const auto* list : {&e.fanouts->normal, &e.fanouts->redundant})
                for (unsigned f : *list)
                    if (f >= n)
                        fault.fail("element " + std::to_string(gid) + " fans out to missing element " + std::to_string(f));
            continue;
        }
        // The shape number is valid here, because add_shaped_element never stores one that does
        // not exist.
        const auto& shape = s.shapes[static_cast<std::size_t>(e.shape)];
        // Offsets are shared, so they must be tried at every element of the shape. At gid 2 of 5
        // elements, -2 up to 2 are good, while -3 and 3 leave the range. The 64-bit arithmetic
        // keeps a large offset from overflowing.
        for (const auto* list : {&shape.normal, &shape.redundant})
            for (int offset : *list)
                if (offset < -static_cast<long long>(gid) || static_cast<long long>(gid) + offset >= static_cast<long long>(n))
                    fault.fail("element " + std::to_string(gid) + " of shape " + std::to_string(e.shape) +
                         " fans out past the elements");
    }
    // There must be one record per fan-out, normal and redundant together, because a fan-out and
    // its record are matched by position.
    auto check_timing = [&fault](const std::string& what, const DYGR_DIE_BUILDER::STATE::TIMING& t, std::size_t fanouts) {
        if (t.fanouts.size() != fanouts)
            fault.fail("timing of " + what + " does not match its fan-outs");
        if (!std::isfinite(t.r) || !std::isfinite(t.c))
            fault.fail("timing of " + what + " is not finite");
        for (const auto& f : t.fanouts)
            if (f.m_sram_bit_1 < 0 || f.m_sram_bit_2 < 0 || f.m_sram_bit_1 > MAX_SRAM_BITS ||
                f.m_sram_bit_2 > MAX_SRAM_BITS || f.m_load_idriver < 0 || f.m_load_idriver > 7)
                fault.fail("timing of " + what + " has a bad SRAM bit or driver index");
    };
    for (const auto& [gid, t] : s.timing) {
        // set_timing accepted only existing elements with fan-outs of their own, so neither the
        // index nor the pointer needs a test.
        const auto& e = s.elements[gid];
        check_timing("element " + std::to_string(gid), t, e.fanouts->normal.size() + e.fanouts->redundant.size());
    }
    for (const auto& [shape, t] : s.shape_timing) {
        const auto& sh = s.shapes[static_cast<std::size_t>(shape)];
        check_timing("shape " + std::to_string(shape), t, sh.normal.size() + sh.redundant.size());
    }
}

// The grid's size, and what lies on it (properties, blocks, back-bias regions, placed block
// interfaces and their connections).
void check_grid(const DYGR_DIE_BUILDER::STATE& s, DYGR_BUILD_FAULT& fault)
{
    // Dividing instead of multiplying tests the size without overflow. With ny = 3000 the quotient
    // is 3333, so nx = 3334 is refused; std::max keeps the divisor above zero.
    if (s.nx < 0 || s.ny < 0 || (s.ny > 0 && s.nx > 10000000 / std::max(1, s.ny)))
        fault.fail("bad grid size");
    // A grid that was never set is 0 by 0 and holds no position, so any block, property or placed
    // interface then faults.
    auto in_grid = [&s](int x, int y) { return x >= 0 && y >= 0 && x < s.nx && y < s.ny; };
    for (const auto& [p, x, y] : s.properties)
        if (p < 0 || p > 7 || !in_grid(x, y))
            fault.fail("property outside the grid");
    for (const auto& b : s.blocks)
        if (!in_grid(b.x, b.y))
            fault.fail("block outside the grid");
    // No regions at all is allowed. Otherwise the stride may exceed ny, but the table must have
    // exactly nx * stride entries: nx = 4, ny = 3 and stride 5 need 20.
    if (!s.back_bias.m_regions.empty() &&
        (s.back_bias.m_stride < s.ny ||
         s.back_bias.m_regions.size() != static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.back_bias.m_stride)))
        fault.fail("back-bias region grid does not cover the grid");
    for (const auto& [kind, name, x, y] : s.placed) {
        // Plain references for the lambda below, as C++17 does not let a lambda capture structured
        // bindings.
        const auto& placed_kind = kind;
        const auto& placed_name = name;
        if (std::find_if(s.interfaces.begin(), s.interfaces.end(), [&](const auto& i) {
                return i.kind == placed_kind && i.name == placed_name;
            }) == s.interfaces.end())
            fault.fail("placed block interface " + name + " does not exist");
        if (!in_grid(x, y))
            fault.fail("block interface placed outside the grid");
    }
    // The load position may be -1; all other numbers of a connection must be at least 0.
    for (const auto& bi : s.interfaces)
        for (const auto& g : bi.groups)
            for (const auto& [slot, node] : g.second)
                for (const auto& c : node.m_connections)
                    if (c.m_leim_index < 0 || c.m_driver_index < 0 || c.m_sram_bit_1 < 0 || c.m_sram_bit_2 < 0 ||
                        c.m_load_position < -1)
                        fault.fail("bad connection in block interface " + bi.name);
}

// The route elements, one descriptor per shape.
void describe_elements(const DYGR_DIE_BUILDER::STATE& s, DYGR_DIE_DESCRIPTION& d)
{
    const std::size_t n = s.elements.size();
    d.locations = s.locations;
    // Elements share one descriptor per shape.
    std::map<std::tuple<int, int, int, int, std::vector<int>>, const DYGR_ROUTE_ELEMENT_DESC*> shapes;
    // Sized in advance, so that each element can be written at its own gid.
    d.elements.resize(n);
    d.driver_locations.assign(n, {-1, -1});
    for (const auto& [gid, at] : s.drivers)
        d.driver_locations[gid] = at;
    // Every element starts without timing; describe_timing fills the entries in later and needs
    // this vector at its full size.
    d.timing_of.assign(n, -1);
    // The descriptor of each shape of the builder, made when its first element comes.
    std::vector<const DYGR_ROUTE_ELEMENT_DESC*> shape_descs(s.shapes.size(), nullptr);
    for (std::size_t gid = 0; gid < n; ++gid) {
        const auto& e = s.elements[gid];
        if (!e.fanouts) {
            const auto& sh = s.shapes[static_cast<std::size_t>(e.shape)];
            // A reference to the cache slot: assigning to it below makes the later elements of the
            // shape reuse the descriptor. A shape without elements gets none.
            const DYGR_ROUTE_ELEMENT_DESC*& desc = shape_descs[static_cast<std::size_t>(e.shape)];
            if (desc == nullptr) {
                auto made = std::make_unique<DYGR_ROUTE_ELEMENT_DESC>();
                made->m_element_type = sh.element;
                made->m_sub_location = sh.sub;
                made->m_element_index = sh.index;
                // Marks where the normal offsets end and the redundant ones begin in the joined
                // list; find_fanout_index splits the list at this number.
                made->m_fanout_size = static_cast<int>(sh.normal.size());
                made->m_fanout_offsets = sh.normal;
                made->m_fanout_offsets.insert(made->m_fanout_offsets.end(), sh.redundant.begin(), sh.redundant.end());
                // The raw pointer is taken before the move and stays good, because the descriptor
                // lives on the heap and does not move when descs grows.
                desc = made.get();
                d.descs.push_back(std::move(made));
            }
            DYGR_ROUTE_ELEMENT& re = d.elements[gid];
            re.m_x = static_cast<short>(e.x);
            re.m_y = static_cast<short>(e.y);
            // With the base equal to the element's own gid, the shared offsets give each element
            // different targets.
            re.m_gid_base = static_cast<unsigned>(gid);
            re.m_desc = desc;
            continue;
        }
        // Targets become offsets so that regular elements can share a descriptor. Gid 5 with
        // fan-outs 7 and 3 gives +2 and -2, just as gid 15 with 17 and 13 does.
        std::vector<int> offsets;
        for (const auto* list : {&e.fanouts->normal, &e.fanouts->redundant})
            for (unsigned f : *list)
                offsets.push_back(static_cast<int>(f) - static_cast<int>(gid));
        // The number of normal fan-outs is part of the key, since equal offsets split differently
        // into normal and redundant must not share a descriptor.
        auto key = std::make_tuple(static_cast<int>(e.fanouts->element), e.fanouts->sub, e.fanouts->index,
                                   static_cast<int>(e.fanouts->normal.size()), offsets);
        auto it = shapes.find(key);
        if (it == shapes.end()) {
            auto desc = std::make_unique<DYGR_ROUTE_ELEMENT_DESC>();
            desc->m_element_type = e.fanouts->element;
            desc->m_sub_location = e.fanouts->sub;
            desc->m_element_index = e.fanouts->index;
            desc->m_fanout_size = static_cast<int>(e.fanouts->normal.size());
            desc->m_fanout_offsets = offsets;
            // The pointer goes into the map before descs takes over the descriptor; in the
            // opposite order desc would already be null.
            it = shapes.emplace(std::move(key), desc.get()).first;
            d.descs.push_back(std::move(desc));
        }
        DYGR_ROUTE_ELEMENT& re = d.elements[gid];
        re.m_x = static_cast<short>(e.x);
        re.m_y = static_cast<short>(e.y);
        re.m_gid_base = static_cast<unsigned>(gid);
        re.m_desc = it->second;
    }
}

// The block interfaces with their node groups.
void describe_interfaces(const DYGR_DIE_BUILDER::STATE& s, DYGR_DIE_DESCRIPTION& d)
{
    for (const auto& bi : s.interfaces) {
        auto out = std::make_unique<DYGR_ROUTE_BLOCK_INTERFACE>();
        out->m_name = bi.name;
        out->m_kind = bi.kind;
        for (const auto& g : bi.groups) {
            // The last key of the ordered map is the highest slot. Nodes in slots 0 and 3 give a
            // table of 4, with null in slots 1 and 2.
            std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*> slots(static_cast<std::size_t>(g.second.rbegin()->first) + 1,
                                                                      nullptr);
            for (const auto& [slot, node] : g.second) {
                // m_nodes owns the nodes one by one on the heap, so the pointers in the slot
                // tables survive its growth.
                out->m_nodes.push_back(std::make_unique<DYGR_ROUTE_BLOCK_INTERFACE_NODE>(node));
                slots[static_cast<std::size_t>(slot)] = out->m_nodes.back().get();
            }
            out->m_groups.emplace_back(g.first, std::move(slots));
        }
        d.interfaces.push_back(std::move(out));
    }
}

// The timing nodes of the timed shapes and elements, with their SRAM bits.
void describe_timing(const DYGR_DIE_BUILDER::STATE& s, DYGR_DIE_DESCRIPTION& d)
{
    const std::size_t n = s.elements.size();
    // A timing node with its SRAM bits numbered after those of the nodes before it.
    auto add_timing_node = [&d](const DYGR_DIE_BUILDER::STATE::TIMING& t) {
        DYGR_ROUTE_TIMING_NODE node;
        node.m_r_per_um = t.r;
        node.m_c_per_um = t.c;
        node.m_length = t.length;
        node.m_fanouts = t.fanouts;
        // The highest bit number used sets how many bits are reserved, not the number of different
        // ones: fan-outs using bits 1 and 4 reserve 4.
        int bits = 0;
        for (const auto& f : t.fanouts)
            bits = std::max({bits, f.m_sram_bit_1, f.m_sram_bit_2});
        d.timing_nodes.push_back(std::move(node));
        // The base is the total before this node's bits are added. Nodes with 4 and 2 bits get
        // bases 0 and 4, and the total becomes 6.
        d.sram_base.push_back(d.num_srams);
        d.sram_count.push_back(bits);
        d.num_srams += bits;
        return static_cast<int>(d.timing_nodes.size()) - 1;
    };
    // Every element of a timed shape shares the shape's timing node.
    std::map<int, int> shape_node;
    // Shapes are numbered first, in shape order, and then single elements in gid order, so the
    // SRAM indices do not depend on the order of the timing calls.
    for (const auto& [shape, t] : s.shape_timing)
        shape_node[shape] = add_timing_node(t);
    // Spares the pass over all elements when no shape has timing.
    if (!shape_node.empty())
        for (std::size_t gid = 0; gid < n; ++gid) {
            const auto& e = s.elements[gid];
            if (!e.fanouts) {
                const auto it = shape_node.find(e.shape);
                if (it != shape_node.end())
                    d.timing_of[gid] = it->second;
            }
        }
    // Cannot overwrite an entry set above, because set_timing refuses elements of a shape.
    for (const auto& [gid, t] : s.timing)
        d.timing_of[gid] = add_timing_node(t);
}

}  // namespace

// Copies out of the state and leaves it as it was, so the builder can be extended and built again.
// The error text is written only on failure.
std::shared_ptr<const DYGR_DIE_DESCRIPTION> DYGR_DIE_BUILDER::build(std::string* error) const
{
    // The state checked first: a fault makes no description.
    const STATE& s = *m_state;
    // Starting from the recorded error gives a fault found during the calls precedence over those
    // found by the checks.
    DYGR_BUILD_FAULT fault{s.error};
    check_elements(s, fault);
    check_grid(s, fault);
    if (!fault.text.empty()) {
        if (error != nullptr)
            *error = fault.text;
        return nullptr;
    }

    auto made = std::make_shared<DYGR_DIE_DESCRIPTION>();
    DYGR_DIE_DESCRIPTION& d = *made;
    // Must run before describe_timing, which writes into the timing_of vector that is sized here.
    describe_elements(s, d);
    describe_interfaces(s, d);
    d.blc = s.blc;
    describe_timing(s, d);
    d.nx = s.nx;
    d.ny = s.ny;
    // Starts with no property set; the loop then ORs the bits in, so several properties of one
    // position add up and a repeated one changes nothing.
    d.properties.assign(static_cast<std::size_t>(s.nx) * static_cast<std::size_t>(s.ny), 0);
    for (const auto& [p, x, y] : s.properties)
        d.properties[static_cast<std::size_t>(x) * static_cast<std::size_t>(s.ny) + static_cast<std::size_t>(y)] |=
            static_cast<unsigned char>(1u << p);
    d.blocks = s.blocks;
    d.back_bias = s.back_bias;
    // Follows from the placements: interfaces that were added but never placed leave it false.
    d.has_blk_interfaces = !s.placed.empty();
    for (const auto& [kind, name, x, y] : s.placed)
        d.interface_names[{kind, {x, y}}] = name;
    d.tiles = s.tiles;
    d.leim_tiles = s.leim_tiles;
    d.block_parents = s.block_parents;
    d.clock_buffer_gids = s.clock_buffer_gids;
    d.placeable_elements = s.placeable_elements;
    return made;
}

namespace
{
// The digest of the installed die's description (dygr_get_die_digest), taken at its install.
std::uint64_t s_installed_digest[2] = {0, 0};

void digest_location(PLATFORM_CONTENT_DIGEST& d, const DEV_LOCATION& location)
{
    for (int c = 0; c < DEV_LOCATION_MAX; ++c)
        d.add_int(location.get_data(static_cast<DEV_LOCATION_ENUM>(c)));
}

void digest_ints(PLATFORM_CONTENT_DIGEST& d, const std::vector<int>& values)
{
    // The length goes in before the values, so that neighbouring lists cannot blur together: {1},
    // {2, 3} and {1, 2}, {3} give different input.
    d.add_int(static_cast<std::int64_t>(values.size()));
    d.add(values.data(), values.size() * sizeof(int));
}

// Every set of the description: locations, routing (shapes, elements, drivers, interfaces, BLC
// names), timing (the RC of every node and its fan-outs, SRAM bits) and placement.
void digest_description(const DYGR_DIE_DESCRIPTION& die, std::uint64_t (&digest)[2])
{
    // Content is added in a fixed order. A field added to the description must be added here as
    // well, or two dies that differ only in it would get the same digest.
    PLATFORM_CONTENT_DIGEST d;
    d.add_int(static_cast<std::int64_t>(die.locations.size()));
    for (const DEV_LOCATION& location : die.locations)
        digest_location(d, location);
    // Descriptors are known by their number in descs, since their addresses differ from run to
    // run.
    std::map<const DYGR_ROUTE_ELEMENT_DESC*, std::int64_t> shape_of;
    d.add_int(static_cast<std::int64_t>(die.descs.size()));
    for (const auto& desc : die.descs)
    {
        // The size is read before the insertion, so the numbers run 0, 1, 2 and so on.
        shape_of.emplace(desc.get(), static_cast<std::int64_t>(shape_of.size()));
        for (int v : {static_cast<int>(desc->m_element_type), desc->m_sub_location, desc->m_element_index, desc->m_fanout_size})
            d.add_int(v);
        digest_ints(d, desc->m_fanout_offsets);
    }
    d.add_int(static_cast<std::int64_t>(die.elements.size()));
    for (const DYGR_ROUTE_ELEMENT& e : die.elements)
    {
        const auto shape = shape_of.find(e.m_desc);
        // The fields are copied into a plain array because the element itself holds a pointer,
        // which must stay out of the digest.
        const std::int64_t fields[4] = {e.m_x, e.m_y, e.m_gid_base, shape != shape_of.end() ? shape->second : -1};
        d.add(fields, sizeof(fields));
    }
    d.add_int(static_cast<std::int64_t>(die.driver_locations.size()));
    for (const auto& [x, y] : die.driver_locations)
    {
        d.add_int(x);
        d.add_int(y);
    }
    d.add_int(static_cast<std::int64_t>(die.interfaces.size()));
    for (const auto& interface : die.interfaces)
    {
        d.add_text(interface->m_name);
        d.add_int(interface->m_kind);
        d.add_int(static_cast<std::int64_t>(interface->m_groups.size()));
        for (const auto& [group, nodes] : interface->m_groups)
        {
            d.add_int(group);
            d.add_int(static_cast<std::int64_t>(nodes.size()));
            for (const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node : nodes)
            {
                // The flag keeps empty slots in the digest, so moving a node to another slot
                // changes it.
                d.add_int(node != nullptr);
                if (node == nullptr)
                    continue;
                d.add_text(node->m_name);
                d.add_int(node->m_sub_location);
                d.add_int(node->m_x_offset);
                d.add_int(static_cast<std::int64_t>(node->m_connections.size()));
                for (const DYGR_BLOCK_CONNECTION& c : node->m_connections)
                    for (int v : {static_cast<int>(c.m_node_group), c.m_leim_index, c.m_driver_index, c.m_load_position,
                                  c.m_sram_bit_1, c.m_sram_bit_2})
                        d.add_int(v);
                digest_ints(d, node->m_driver_types);
            }
        }
    }
    d.add_int(static_cast<std::int64_t>(die.blc.size()));
    // The maps iterate in key order, so the order in which the caller set the entries does not
    // show in the digest.
    for (const auto& [key, blc] : die.blc)
    {
        d.add_int(key.first);
        d.add_int(key.second);
        d.add_int(blc.block_element);
        d.add_text(blc.block_name);
        d.add_text(blc.port_name);
    }
    digest_ints(d, die.timing_of);
    d.add_int(static_cast<std::int64_t>(die.timing_nodes.size()));
    for (const DYGR_ROUTE_TIMING_NODE& node : die.timing_nodes)
    {
        d.add_double(node.m_r_per_um);
        d.add_double(node.m_c_per_um);
        d.add_int(node.m_length);
        d.add_int(static_cast<std::int64_t>(node.m_fanouts.size()));
        for (const DYGR_ROUTE_TIMING_FANOUT& f : node.m_fanouts)
            for (int v : {f.m_driver_position, f.m_load_idriver, f.m_driver_type, f.m_load_position, f.m_sram_bit_1,
                          f.m_sram_bit_2})
                d.add_int(v);
    }
    digest_ints(d, die.sram_base);
    digest_ints(d, die.sram_count);
    d.add_int(die.num_srams);
    d.add_int(die.nx);
    d.add_int(die.ny);
    d.add_int(static_cast<std::int64_t>(die.properties.size()));
    d.add(die.properties.data(), die.properties.size());
    d.add_int(static_cast<std::int64_t>(die.blocks.size()));
    for (const DYGR_SUBBLOCK_INFO& block : die.blocks)
    {
        // Taken field by field, because the block also holds a string, whose raw bytes would
        // include an address.
        for (int v : {static_cast<int>(block.element), block.x, block.y, block.sub})
            d.add_int(v);
        d.add_text(block.name);
    }
    digest_ints(d, die.back_bias.m_regions);
    d.add_int(die.back_bias.m_stride);
    d.add_int(die.has_blk_interfaces);
    d.add_int(static_cast<std::int64_t>(die.interface_names.size()));
    for (const auto& [key, name] : die.interface_names)
    {
        d.add_int(key.first);
        d.add_int(key.second.first);
        d.add_int(key.second.second);
        d.add_text(name);
    }
    d.add_int(static_cast<std::int64_t>(die.tiles.size()));
    for (const auto& [gid, tile] : die.tiles)
    {
        d.add_int(gid);
        d.add_int(tile);
    }
    d.add_int(static_cast<std::int64_t>(die.block_parents.size()));
    for (const auto& [block, parent] : die.block_parents)
    {
        d.add_int(block);
        d.add_int(parent);
    }
    d.add_int(static_cast<std::int64_t>(die.clock_buffer_gids.size()));
    for (const auto& [block, gids] : die.clock_buffer_gids)
    {
        d.add_int(block);
        d.add_int(static_cast<std::int64_t>(gids.size()));
        d.add(gids.data(), gids.size() * sizeof(unsigned));
    }
    d.add_int(static_cast<std::int64_t>(die.placeable_elements.size()));
    d.add(die.placeable_elements.data(), die.placeable_elements.size() * sizeof(unsigned));
    d.add_int(static_cast<std::int64_t>(die.leim_tiles.size()));
    for (const auto& [key, tile] : die.leim_tiles)
    {
        d.add_int(key.first);
        d.add_int(key.second);
        d.add_int(tile);
    }
    d.finish(digest);
}
}  // namespace

void dygr_get_die_digest(std::uint64_t (&digest)[2])
{
    // Tests the installed die rather than the stored digest, because dygr_test_reset leaves the
    // old digest in place.
    digest[0] = s_installed != nullptr ? s_installed_digest[0] : 0;
    digest[1] = s_installed != nullptr ? s_installed_digest[1] : 0;
}

DYGR_DIE_INFO* dygr_install_die(std::shared_ptr<const DYGR_DIE_DESCRIPTION> description)
{
    // The old view is deleted first, even when the new description is null, so pointers to the old
    // die must no longer be in use.
    dygr_test_reset();
    if (description)
    {
        // The digest must be taken before the move below, which leaves description empty.
        digest_description(*description, s_installed_digest);
        s_installed = new DYGR_DIE_INFO(std::move(description));
    }
    // Also runs after a null description, when s_installed is null and no die is registered.
    dev_test_set_dygr_die_info(s_installed);
    return s_installed;
}

DYGR_DIE_INFO* dygr_test_get_installed_die()
{
    return s_installed;
}

// Takes exactly one set flag: 8 reads entry 3, while a combination such as 3 gives 0. The counts
// start again at every install, which resets them.
int dygr_test_get_load_count(int data_set)
{
    for (int bit = 0; bit < 4; ++bit)
        if (data_set == (1 << bit))
            return s_load_counts[bit];
    return 0;
}

void dygr_test_reset()
{
    // Null is registered before the delete, so that the device's die information is not left with
    // a pointer to a deleted die.
    dev_test_set_dygr_die_info(nullptr);
    delete s_installed;
    s_installed = nullptr;
    for (int& count : s_load_counts)
        count = 0;
}
