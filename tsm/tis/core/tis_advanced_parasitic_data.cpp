// Enabled routing bits: sizing from the die, bit addressing, the holder.
#include "tis_advanced_parasitic_data.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "cfg.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "cdb_re_netlist.h"
#include "tis_re_delay_tree.h"

// Keeps one flag per SRAM bit in two packed arrays and sets or clears those flags along routing
// delay trees. Regular bits are located through the route timing info; special bits, those on
// lab-line to leim connections, by block, leim index and bit number. initialise must run before
// bit access: it sizes both arrays from the current die and can also build fan-in graphs, which
// invert the fanout and connection lists so that the drivers of a node can be queried. A holder
// object owns the set, and the parasitic info object turns connections of a delay tree into bit
// numbers and applies them.
#define TIS_REQUIRE(condition, text) SUITE_ASSERT_TEXT(TIS_MODULE_TAG, condition, text)

// Null pointers and zero sizes make a set that was never initialised valid to destroy, since
// delete[] on null does nothing. Bit access on such a set ends in require_initialised, and fan-in
// queries fail their range check because the graph has 0 nodes.
TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET()
    : m_initialised(false), m_bit_array_size(0), m_special_bit_array_size(0), m_bit_array(nullptr),
      m_special_bit_array(nullptr), m_special_max_num_bits(0), m_num_of_blocks(0), m_nx(0), m_ny(0),
      m_special_sram_start(nullptr), m_die_info(nullptr), m_route_timing_info(nullptr), m_fanin_re_graph{0, nullptr}
{
}

// Delegating to the default constructor matters beyond saving lines: once that constructor has
// finished, the object counts as constructed, so an exception leaving initialise would still run
// the destructor and free what had been allocated so far.
TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(bool initialise_now,
                                                                                   bool build_fanin,
                                                                                   bool build_special)
    : TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET()
{
    if (initialise_now)
        initialise(build_fanin, build_special);
}

TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::~TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET()
{
    release();
}

// The graphs hold bare pointers into arrays owned by m_chunk_allocator, so they are dropped before
// the allocator frees that storage. The bit arrays are owned directly and are nulled after
// deletion, which makes a second call, such as the one from the destructor, harmless.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::release()
{
    // Arrays of a set read back come from the reader's array new, like ours.
    delete[] m_bit_array;
    delete[] m_special_bit_array;
    delete[] m_special_sram_start;
    m_bit_array = nullptr;
    m_special_bit_array = nullptr;
    m_special_sram_start = nullptr;
    m_fanin_re_graph = t_graph{0, nullptr};
    m_block_fanin_graphs.clear();
    m_chunk_allocator.release();
}

// --- Graph storage -------------------------------------------------------------------------

TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::t_node* TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::CHUNK_ALLOC::nodes(int n)
{
    // The trailing parentheses zero the new nodes. The counting passes rely on this, because they
    // increment num_edges without setting it first. The container holds a pointer to each array,
    // so later growth does not move arrays already handed out.
    m_nodes.emplace_back(new t_node[static_cast<std::size_t>(n)]());
    return m_nodes.back().get();
}

unsigned* TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::CHUNK_ALLOC::fanins(std::size_t n)
{
    m_fanins.emplace_back(new unsigned[n]());
    return m_fanins.back().get();
}

unsigned short* TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::CHUNK_ALLOC::positions(std::size_t n)
{
    m_positions.emplace_back(new unsigned short[n]());
    return m_positions.back().get();
}

// Ends the life of the node, fan-in and position arrays together. Any graph still pointing into
// them must not be read afterwards.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::CHUNK_ALLOC::release()
{
    m_nodes.clear();
    m_fanins.clear();
    m_positions.clear();
}

// Expects num_edges to hold the final count of each node from first_node on, and leaves it at 0
// for the fill pass. Counts of 2, 0 and 3 give two arrays of 5 entries, with slices starting at 0,
// 2 and 2. Nothing guards the slice ends later, so the fill pass must append exactly as many
// entries as were counted.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::allocate_edges(t_graph& graph, int first_node)
{
    // One array of each kind for the whole graph; every node takes its slice.
    std::int64_t total = 0;
    for (int k = first_node; k < graph.num_nodes; ++k)
        total += graph.nodes[k].num_edges;
    TIS_REQUIRE(total <= INT_MAX, "num_edges <= INT_MAX");
    unsigned* fanins = m_chunk_allocator.fanins(static_cast<std::size_t>(total));
    unsigned short* positions = m_chunk_allocator.positions(static_cast<std::size_t>(total));
    for (int k = first_node; k < graph.num_nodes; ++k)
    {
        t_node& node = graph.nodes[k];
        node.fanin = fanins;
        node.position = positions;
        fanins += node.num_edges;
        positions += node.num_edges;
        // From here num_edges serves as the write position of the fill pass and climbs back to the
        // count it had.
        node.num_edges = 0;
    }
}

// Runs once per set. The order is fixed: grid size first, then the zeroed per-block counts, then
// the optional graphs and special counts, and finally finish_initialisation, which turns the
// counts into addresses. m_initialised becomes true only in that last step.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::initialise(bool build_fanin, bool build_special)
{
    TIS_REQUIRE(!m_initialised, "m_initialised == false");
    tis_debug_printf("Beginning TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET initialisation . . .\n");
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO* die = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO* view = die != nullptr ? die->get_dygr_die_info() : nullptr;
    TIS_REQUIRE(view != nullptr, "dygr_die_info != 0");
    DYGR_PLACE_INFO* place = view->get_place_info();
    // Loading comes before the interface check and the grid size below, as both read from this
    // place info.
    place->load_data();
    TIS_REQUIRE(place->get_blk_interfaces_info() != nullptr, "blk_interfaces_info != NULL");
    TIS_REQUIRE(view->get_route_info()->get_num_route_elements() > 0, "route_elements.size() > 0");
    m_die_info = view;
    m_route_timing_info = view->get_route_timing_info();

    m_nx = place->get_nx();
    m_ny = place->get_ny();
    const long long blocks = static_cast<long long>(m_nx) * m_ny;
    // The product is formed in 64 bits so that a large grid is caught instead of wrapping. The two
    // sign checks are needed as well, because two negative sizes would multiply to a positive
    // count.
    TIS_REQUIRE(m_nx >= 0 && m_ny >= 0 && blocks <= INT_MAX, "m_num_of_blocks >= 0");
    m_num_of_blocks = static_cast<int>(blocks);
    // Zeroed because a block that build_special_bits does not reach, or each block when that step
    // is skipped, has to count as having no leims when the starts are computed.
    m_special_sram_start = new int[static_cast<std::size_t>(m_num_of_blocks)]();
    if (build_fanin)
        build_fanin_re_graph();
    if (build_special)
        build_special_bits(build_fanin);
    // Has to come last: it multiplies the per-block counts by m_special_max_num_bits, which is
    // final only after the special scan.
    finish_initialisation(m_route_timing_info->get_num_srams());
}

// Inverts the fanout lists in two passes over the same data: the first counts the drivers of each
// node, the second writes them. If elements 3 and 5 both fan out to node 9, node 9 ends with two
// edges, driver 3 before driver 5, each with the place that node 9 has in that driver's fanout
// list.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::build_fanin_re_graph()
{
    const std::vector<DYGR_ROUTE_ELEMENT>& elements = m_die_info->get_route_info()->get_route_elements();
    const int n = static_cast<int>(elements.size());
    m_fanin_re_graph.num_nodes = n;
    m_fanin_re_graph.nodes = m_chunk_allocator.nodes(n);
    // Element 0 drives nothing and is driven by nothing here: it is skipped as a driver and
    // as a node in both passes, so every count matches the entries appended.
    auto node_of = [n](unsigned gid) {
        // Only the masked part of a gid is the element index. It is checked because it directly
        // indexes the node array.
        const unsigned index = gid & DYGR_GID_MASK;
        TIS_REQUIRE(index < static_cast<unsigned>(n), "node_idx < m_fanin_re_graph.num_nodes");
        return static_cast<int>(index);
    };
    for (int d = 1; d < n; ++d)
    {
        const DYGR_ROUTE_ELEMENT& element = elements[static_cast<std::size_t>(d)];
        for (int j = 0; j < element.get_num_fanouts(); ++j)
        {
            const int node = node_of(element.get_fanout_gid(j));
            if (node != 0)
                ++m_fanin_re_graph.nodes[node].num_edges;
        }
    }
    // Starts at 1 to match the skipped element 0, whose node keeps zero edges and null slices.
    allocate_edges(m_fanin_re_graph, 1);
    for (int i = 1; i < n; ++i)
    {
        const DYGR_ROUTE_ELEMENT& element = elements[static_cast<std::size_t>(i)];
        // The fanout index is stored as an unsigned short. A list of 65536 fanouts still fits,
        // because its last index is 65535.
        TIS_REQUIRE(element.get_num_fanouts() <= USHRT_MAX + 1, "fanout_idx <= USHRT_MAX");
        for (int j = 0; j < element.get_num_fanouts(); ++j)
        {
            const int node_index = node_of(element.get_fanout_gid(j));
            if (node_index == 0)
                continue;
            t_node& node = m_fanin_re_graph.nodes[node_index];
            // The driver is stored as its index with the bits outside DYGR_GID_MASK set, not as a
            // plain index. Readers must mask it before using it as an array index.
            node.fanin[node.num_edges] = static_cast<unsigned>(i) | ~DYGR_GID_MASK;
            node.position[node.num_edges] = static_cast<unsigned short>(j);
            ++node.num_edges;
        }
    }
}

// Fills m_special_sram_start with leim counts, not yet with addresses, and raises
// m_special_max_num_bits as it goes. Blocks with the same pair of interface names share one lookup
// through leim_counts, so the interface nodes need not be scanned again for each block.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::build_special_bits(bool build_fanin)
{
    const DYGR_ROUTE_INFO* route = m_die_info->get_route_info();
    const DYGR_BLK_INTERFACES_INFO* interfaces = m_die_info->get_place_info()->get_blk_interfaces_info();
    std::map<std::string, int> leim_counts;
    for (const DYGR_ROUTE_ELEMENT& element : route->get_route_elements())
    {
        const DEV_ELEMENT_ENUM kind = element.get_element_type();
        if (kind != DEV_ELEMENT_LAB_LINE && kind != DEV_ELEMENT_LOCAL)
            continue;
        const int x = element.get_x();
        const int y = element.get_y();
        // Both coordinates are checked separately, because a y past the end of its column could
        // otherwise give the valid index of another block.
        TIS_REQUIRE(x >= 0 && y >= 0 && x < m_nx && y < m_ny, "special_index < m_num_of_blocks");
        const int block = special_get_index_from_block_location(x, y);
        const std::string lab_name = interfaces->get_interface_name(0, x, y);
        const std::string leim_name = interfaces->get_interface_name(1, x, y);
        const std::string key = lab_name + leim_name;
        const auto known = leim_counts.find(key);
        if (known == leim_counts.end())
        {
            // Without a lab interface the block keeps its count of 0 and so receives no special
            // bits.
            const DYGR_ROUTE_BLOCK_INTERFACE* lab = route->get_block_interface(0, lab_name);
            if (lab == nullptr)
                continue;
            const DYGR_ROUTE_BLOCK_INTERFACE* leim = route->get_block_interface(1, leim_name);
            const auto* group = lab->get_node_group(kind);
            const int count = group != nullptr ? static_cast<int>(group->size()) : 0;
            for (int k = 0; k < count; ++k)
            {
                const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node = (*group)[static_cast<std::size_t>(k)];
                if (node == nullptr)
                    TIS_INTERNAL_ERROR("MCF block interface should contain information about all lablines.");
                // The leim count belongs to the interface pair, not to a single node, so the first
                // node is enough to record it. With an empty group nothing is cached, and the next
                // element with this key looks again.
                if (k == 0)
                {
                    const int leims = leim != nullptr ? leim->get_total_num_nodes() : 0;
                    m_special_sram_start[block] = leims;
                    leim_counts[key] = leims;
                }
                for (int c = 0; c < node->get_num_connections(); ++c)
                {
                    const DYGR_BLOCK_CONNECTION* connection = node->get_connection(c);
                    // This maximum becomes the number of bits reserved for each leim index, so
                    // that an address can be computed by multiplication alone.
                    m_special_max_num_bits =
                        std::max({m_special_max_num_bits, connection->m_sram_bit_1, connection->m_sram_bit_2});
                }
            }
        }
        else
            m_special_sram_start[block] = known->second;
        if (build_fanin)
            build_block_fanin_graph(lab_name, leim_name);
    }
}

// Builds one graph per pair of interface names, with leim indices as nodes and the lab-side nodes
// that connect to them as fan-ins. A pair that is already present is left alone, so calling this
// for many elements of equal blocks costs only a lookup.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::build_block_fanin_graph(const std::string& lab_name,
                                                                       const std::string& leim_name)
{
    const std::string key = lab_name + leim_name;
    if (m_block_fanin_graphs.count(key) != 0)
        return;
    const DYGR_ROUTE_INFO* route = m_die_info->get_route_info();
    const DYGR_ROUTE_BLOCK_INTERFACE* lab = route->get_block_interface(0, lab_name);
    const DYGR_ROUTE_BLOCK_INTERFACE* leim = route->get_block_interface(1, leim_name);
    // No graph is stored for such a pair, so a later query for it ends in the internal error of
    // find_block_fanin_graph.
    if (lab == nullptr || leim == nullptr)
        return;
    t_graph graph{leim->get_total_num_nodes(), nullptr};
    graph.nodes = m_chunk_allocator.nodes(graph.num_nodes);

    // Pass 0 counts, pass 1 fills; the arrays are taken in between.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Runs after the counting pass and resets the edge counts to 0. Leim indices start at 0,
        // so node 0 takes part here, unlike in the routing graph.
        if (pass == 1)
            allocate_edges(graph, 0);
        for (const DEV_ELEMENT_ENUM kind : {DEV_ELEMENT_LAB_LINE, DEV_ELEMENT_LOCAL})
        {
            const auto* group = lab->get_node_group(kind);
            if (group == nullptr)
                continue;
            for (const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node : *group)
            {
                if (node == nullptr)
                    TIS_INTERNAL_ERROR("MCF block interface should contain information about all lablines.");
                for (int c = 0; c < node->get_num_connections(); ++c)
                {
                    const int leim_index = node->get_connection(c)->m_leim_index;
                    // Checked in both passes before the node is touched, as the index comes from
                    // interface data and addresses the node array.
                    TIS_REQUIRE(leim_index >= 0 && leim_index < graph.num_nodes,
                                "leim_index >= 0 && leim_index < block_fanin_graph->num_nodes");
                    t_node& target = graph.nodes[leim_index];
                    if (pass == 1)
                    {
                        if (node->get_sub_location() < 0)
                            TIS_INTERNAL_ERROR("Local node index must be fit inside a 'ushort'");
                        // The kind shares one unsigned with the sub-location and may use only the
                        // low 16 bits; a larger value would alter the upper half.
                        if (static_cast<int>(kind) > 65534)
                            TIS_INTERNAL_ERROR("Local node type enum must be fit inside a 'ushort'");
                        TIS_REQUIRE(c <= USHRT_MAX, "connection_index <= USHRT_MAX");
                        // Packs the kind into the low half and the sub-location into the high
                        // half. A kind of value 3 at sub-location 7 is stored as 0x00070003, and
                        // get_special_fanin_connection splits it again into 3 and 7.
                        target.fanin[target.num_edges] = static_cast<unsigned>(kind) |
                                                         (static_cast<unsigned>(node->get_sub_location()) << 16);
                        target.position[target.num_edges] = static_cast<unsigned short>(c);
                    }
                    ++target.num_edges;
                }
            }
        }
    }
    // Only the node count and the pointer are stored in the map; the nodes and edges stay in
    // m_chunk_allocator.
    m_block_fanin_graphs.emplace(key, graph);
}

// --- Fan-in queries ------------------------------------------------------------------------

int TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_fanin_node_index(unsigned gid) const
{
    // Bits outside the mask are ignored, so a driver gid returned by get_fanin_connection can be
    // passed straight back in to walk further upstream. Without a built graph num_nodes is 0 and
    // no gid passes the check.
    const long long node_idx = static_cast<long long>(gid & DYGR_GID_MASK);
    TIS_REQUIRE(node_idx >= 0 && node_idx < m_fanin_re_graph.num_nodes,
                "node_idx >= 0 && node_idx < m_fanin_re_graph.num_nodes");
    return static_cast<int>(node_idx);
}

int TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_num_fanin(unsigned gid) const
{
    return m_fanin_re_graph.nodes[get_fanin_node_index(gid)].num_edges;
}

// Valid values of i run from 0 to get_num_fanin(gid) - 1. The driver comes back with the bits
// outside DYGR_GID_MASK set, and position is the index of this node in the driver's fanout list.
// Bad input stops at the checks and is not reported through the return value, which is always
// true.
bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_fanin_connection(unsigned gid, int i, unsigned* driver_gid,
                                                                    unsigned short* position) const
{
    const int node_idx = get_fanin_node_index(gid);
    const t_node& node = m_fanin_re_graph.nodes[node_idx];
    const int fanin_idx = i;
    TIS_REQUIRE(fanin_idx >= 0 && fanin_idx < node.num_edges,
                "fanin_idx >= 0 && fanin_idx < m_fanin_re_graph.nodes[node_idx].num_edges");
    *driver_gid = node.fanin[fanin_idx];
    *position = node.position[fanin_idx];
    return true;
}

// The key is the two names joined in the order lab, leim, the same as when the graph was stored. A
// missing pair is an internal error, not an empty result, so callers must ask only for pairs whose
// graph was built.
const TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::t_graph& TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::
    find_block_fanin_graph(const std::string& lab_interface, const std::string& leim_interface) const
{
    const auto found = m_block_fanin_graphs.find(lab_interface + leim_interface);
    if (found == m_block_fanin_graphs.end())
    {
        const std::string text = "Block " + lab_interface + " " + leim_interface + " not found in timing database";
        TIS_INTERNAL_ERROR(text.c_str());
    }
    return found->second;
}

int TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_special_num_fanin(const std::string& lab_interface,
                                                                    const std::string& leim_interface,
                                                                    int leim_index) const
{
    const t_graph& graph = find_block_fanin_graph(lab_interface, leim_interface);
    TIS_REQUIRE(leim_index >= 0 && leim_index < graph.num_nodes,
                "leim_index >= 0 && leim_index < (*block_fanin_graph)->num_nodes");
    return graph.nodes[leim_index].num_edges;
}

// The call to get_special_num_fanin also validates the names and leim_index, which makes the node
// access below it valid. The connection index returned is the position in the connection list of
// the lab-side node, and it can be used to fetch the same connection there.
bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_special_fanin_connection(
    const std::string& lab_interface, const std::string& leim_interface, int leim_index, int i,
    DEV_ELEMENT_ENUM* group, unsigned short* local_index, unsigned short* connection_index) const
{
    const int num_fanin = get_special_num_fanin(lab_interface, leim_interface, leim_index);
    const int fanin_idx = i;
    TIS_REQUIRE(fanin_idx >= 0 && fanin_idx < num_fanin, "fanin_idx >= 0 && fanin_idx < num_fanin");
    const t_node& node = find_block_fanin_graph(lab_interface, leim_interface).nodes[leim_index];
    *group = static_cast<DEV_ELEMENT_ENUM>(node.fanin[fanin_idx] & 0xffffu);
    *local_index = static_cast<unsigned short>(node.fanin[fanin_idx] >> 16);
    *connection_index = node.position[fanin_idx];
    return true;
}

int TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::get_ptr_block_fanin_graph(const std::string& lab_interface,
                                                                        const std::string& leim_interface,
                                                                        int leim_index, t_graph** graph)
{
    // Must come before the map lookup below: it reports an unknown pair, so the iterator used
    // there cannot be the end. The caller receives a pointer to the set's own graph, not a copy,
    // and must not free it.
    const int num_fanin = get_special_num_fanin(lab_interface, leim_interface, leim_index);
    *graph = &m_block_fanin_graphs.find(lab_interface + leim_interface)->second;
    return num_fanin;
}

// Turns leim counts into bit addresses by a running sum. With counts 3, 0 and 2 and 4 bits per
// leim, the starts become 0, 12 and 12 and the total is 20 bits, held in 3 bytes. Running it again
// on the same array would treat starts as counts.
void TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::finish_initialisation(int num_regular_bits)
{
    m_bit_array_size = num_regular_bits;
    // Counts become starts; the total is summed in 64 bits so that a die too large for the
    // int addressing is caught instead of wrapping.
    std::int64_t total = 0;
    for (int k = 0; k < m_num_of_blocks; ++k)
    {
        const int count = m_special_sram_start[k];
        TIS_REQUIRE(count >= 0, "m_special_sram_start[special_index] >= 0");
        m_special_sram_start[k] = static_cast<int>(total);
        total += static_cast<std::int64_t>(count) * m_special_max_num_bits;
        // Checked inside the loop so that the total is known to fit an int before the next block's
        // start is cast from it.
        TIS_REQUIRE(total <= INT_MAX, "m_special_bit_array_size <= INT_MAX");
    }
    m_special_bit_array_size = static_cast<int>(total);
    // Adding 7 rounds up to whole bytes, and the parentheses clear them, so a new set starts with
    // no bit enabled.
    m_bit_array = new unsigned char[(static_cast<std::size_t>(m_bit_array_size) + 7) / 8]();
    m_special_bit_array = new unsigned char[(static_cast<std::size_t>(m_special_bit_array_size) + 7) / 8]();
    m_initialised = true;
    tis_debug_printf("Finished TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET initialisation . . .\n");
}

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

// Translates a gid and a bit number counted from 1 into a byte and a mask. SRAM index 19, for
// example, gives byte 2 and mask 0x08.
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

// Computes the special address without any table beyond the block starts. With a start of 120, 6
// bits per leim, leim index 4 and bit 2, the index is 120 + 24 + 1 = 145, which is byte 18 and
// mask 0x02. The last check covers the array as a whole, so callers must keep leim_index within
// the block's leims and bit within m_special_max_num_bits.
bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::special_access_bit_address(int x, int y, int leim_index, int bit,
                                                                          int* byte_index,
                                                                          unsigned char* mask) const
{
    TIS_REQUIRE(bit >= 1, "bit >= 1");
    TIS_REQUIRE(leim_index >= 0, "leim_index >= 0");
    // This numbering has to agree with special_get_index_from_block_location, which placed the
    // counts. With m_ny of 10, block (2, 3) is number 23.
    const long long block = static_cast<long long>(x) * m_ny + y;
    // The test on y is not redundant: with m_ny of 10, (0, 13) would otherwise land on block (1,
    // 3).
    TIS_REQUIRE(x >= 0 && y >= 0 && y < m_ny && block < m_num_of_blocks, "special_index < m_num_of_blocks");
    const long long sram_index = static_cast<long long>(m_special_sram_start[block]) +
                                 static_cast<long long>(leim_index) * m_special_max_num_bits + bit - 1;
    TIS_REQUIRE(sram_index < m_special_bit_array_size, "sram_index < m_special_bit_array_size");
    *byte_index = static_cast<int>(sram_index / 8);
    *mask = static_cast<unsigned char>(1u << (sram_index % 8));
    return true;
}

// A bit is a flag and not a use count. If two connections set the same bit, a single
// clear_sram_bit removes it for both.
bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::set_sram_bit(unsigned gid, int bit)
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    access_bit_address(gid, bit, &byte, &mask);
    m_bit_array[byte] |= mask;
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::clear_sram_bit(unsigned gid, int bit)
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    access_bit_address(gid, bit, &byte, &mask);
    m_bit_array[byte] &= static_cast<unsigned char>(~mask);
    return true;
}

bool TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET::test_sram_bit(unsigned gid, int bit) const
{
    require_initialised();
    int byte = 0;
    unsigned char mask = 0;
    access_bit_address(gid, bit, &byte, &mask);
    return (m_bit_array[byte] & mask) != 0;
}

// Same flag behaviour as set_sram_bit, but in the separate special array, so a regular and a
// special bit with equal indices do not affect each other.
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

// With create false the holder stays empty, and a set can be handed over later through
// set_general_interconnect_enabled_bit_set.
TIS_ADVANCED_PARASITIC_DATA::TIS_ADVANCED_PARASITIC_DATA(bool create, bool build_fanin, bool build_special)
    : m_general_interconnect_enabled_bit_set(nullptr)
{
    if (create)
        m_general_interconnect_enabled_bit_set =
            new TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET(true, build_fanin, build_special);
}

TIS_ADVANCED_PARASITIC_DATA::~TIS_ADVANCED_PARASITIC_DATA()
{
    delete m_general_interconnect_enabled_bit_set;
}

// Does nothing while the holder is empty, so the set has to be in place before the die is passed
// on.
void TIS_ADVANCED_PARASITIC_DATA::set_die_info(DYGR_DIE_INFO* die_info)
{
    if (m_general_interconnect_enabled_bit_set != nullptr)
        m_general_interconnect_enabled_bit_set->set_die_info(die_info);
}

// Takes ownership: the set passed in is deleted by this object, either on the next replacement or
// in the destructor, so it must come from new. Null empties the holder.
void TIS_ADVANCED_PARASITIC_DATA::set_general_interconnect_enabled_bit_set(
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set)
{
    // Passing the set already held must not delete it, or the holder would keep a dangling
    // pointer.
    if (set != m_general_interconnect_enabled_bit_set)
        delete m_general_interconnect_enabled_bit_set;
    m_general_interconnect_enabled_bit_set = set;
}

// --- Parasitic info ------------------------------------------------------------------------

namespace
{
bool tis_is_lab_line_re_type(CDB_RE_TYPE type)
{
    return type == CDB_RE_DLN_LAB_LINE_ENUM || type == CDB_RE_LOCAL_LINE_ENUM;
}

// "TIS_SKIP_PARASITIC_WHEN_NO_LEIM_INDEX", read at the first use.
bool tis_skip_parasitic_when_no_leim_index()
{
    static const bool skip = cfg_is_on_once("TIS_SKIP_PARASITIC_WHEN_NO_LEIM_INDEX", false);
    return skip;
}
}  // namespace

// Only the pointer is kept and bit_set reads through it on later calls, so the data object must
// outlive this one.
TIS_ADVANCED_PARASITIC_INFO::TIS_ADVANCED_PARASITIC_INFO(TIS_ADVANCED_PARASITIC_DATA* data, bool lab_lines_by_leim)
    : m_advanced_parasitic_data(data), m_lab_lines_by_leim(lab_lines_by_leim)
{
    TIS_REQUIRE(m_advanced_parasitic_data != nullptr, "m_advanced_parasitic_data != 0");
}

// Fetched anew on each call and not cached, so a set replaced in the holder is picked up by the
// next connection.
TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* TIS_ADVANCED_PARASITIC_INFO::bit_set() const
{
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set =
        m_advanced_parasitic_data->get_general_interconnect_enabled_bit_set();
    TIS_REQUIRE(set != nullptr, "general_interconnect_enabled_bit_set != 0");
    return set;
}

// Walks the tree depth first and handles each parent and child pair unless the parent is a source.
// For source, A, B, destination, the pairs handled are A to B and B to destination. Since no
// output pointers are passed on, op has to be TIS_SET or TIS_CLR.
void TIS_ADVANCED_PARASITIC_INFO::set_clr_enabled_bits_on_re_tree_by_tis_tree(TIS_RE_DELAY_TREE_NODE* node,
                                                                               TIS_GET_SET_CLR_ENUM op)
{
    static std::once_flag traced;
    std::call_once(traced, [] { tis_debug_printf("Using TIM TREE to collect parasitic\n"); });
    TIS_REQUIRE(node != nullptr, "node != 0");
    if (node->is_dest())
        return;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr; child = child->get_next_sibling())
    {
        if (!node->is_src())
            handle_connection(node, child, op, nullptr, nullptr);
        set_clr_enabled_bits_on_re_tree_by_tis_tree(child, op);
    }
}

// Chooses between the two bit arrays. Lab and local lines go to the special bits when
// m_lab_lines_by_leim is on; all else goes to the regular routing bits.
void TIS_ADVANCED_PARASITIC_INFO::handle_connection(TIS_RE_DELAY_TREE_NODE* src, TIS_RE_DELAY_TREE_NODE* dst,
                                                    TIS_GET_SET_CLR_ENUM op, int* bit1, int* bit2)
{
    TIS_REQUIRE(src != nullptr, "src_node != 0");
    TIS_REQUIRE(dst != nullptr, "dst_node != 0");
    const DYGR_DIE_INFO* die = bit_set()->get_die_info();
    TIS_REQUIRE(die != nullptr, "dygr_die_info != 0");
    const CDB_RE_TYPE src_re_type = src->get_re_type();
    if (!m_lab_lines_by_leim || !tis_is_lab_line_re_type(src_re_type))
    {
        handle_routing_connection(src, dst, die, op, bit1, bit2);
        return;
    }
    // The leim index is known only at a destination node, so it comes from dst itself or from the
    // first destination among its direct children. If there is none it stays -1, which the
    // lab-line step treats as no index given.
    int leim_index = -1;
    if (dst->is_dest())
        leim_index = dst->get_leim_idx();
    else
        for (TIS_RE_DELAY_TREE_NODE* child = dst->get_first_child(); child != nullptr;
             child = child->get_next_sibling())
            if (child->is_dest())
            {
                leim_index = child->get_leim_idx();
                break;
            }
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, tis_is_lab_line_re_type(src_re_type),
                      "src_re_type == CDB_RE_DLN_LAB_LINE_ENUM || src_re_type == CDB_RE_LOCAL_LINE_ENUM");
    get_set_clr_enabled_bits_on_lab_line_by_gid(src->get_gid(), dst->get_gid(), leim_index, die, op, bit1, bit2);
}

// The SRAM bits of a connection are read from the load entry of the source, but the flags are
// addressed by the gid of the destination. For TIS_GET the early returns leave bit1 and bit2
// untouched, so callers should preset them.
void TIS_ADVANCED_PARASITIC_INFO::handle_routing_connection(TIS_RE_DELAY_TREE_NODE* src, TIS_RE_DELAY_TREE_NODE* dst,
                                                            const DYGR_DIE_INFO* die, TIS_GET_SET_CLR_ENUM op,
                                                            int* bit1, int* bit2)
{
    const unsigned gid = dst->get_gid();
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    const DYGR_ROUTE_ELEMENT* dst_element = route->get_route_element(gid);
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* dev_die = device != nullptr ? device->get_die_info() : nullptr;
    const DEV_ELEMENT_DESC* desc = dst_element != nullptr && dev_die != nullptr
                                       ? dev_die->get_element_desc_by_enum(dst_element->get_element_type())
                                       : nullptr;
    if (desc == nullptr || !desc->get_bool_data(static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(1)))
        return;
    const DYGR_ROUTE_ELEMENT* route_element = route->get_route_element(src->get_gid());
    TIS_REQUIRE(route_element != nullptr, "route_element != 0");
    const int fanout_idx = route_element->find_fanout_index(gid);
    // The destination is not among the fanouts of the source, so there is no load entry to read.
    if (fanout_idx == -1)
        return;
    TIS_REQUIRE(fanout_idx < route_element->get_fanout_size(), "fanout_idx < route_element->get_fanout_size()");
    int position = 0;
    int b1 = 0;
    int b2 = 0;
    // The fanout index selects the load of exactly this destination. The bit numbers count from 1,
    // so 0 means that there is no such bit, which is why each use below tests for a value above 0.
    die->get_route_timing_info()->get_timing_node(src->get_gid()).get_load(fanout_idx, &position, &b1, &b2);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set = bit_set();
    switch (op)
    {
    case TIS_SET:
        if (b1 > 0)
            set->set_sram_bit(gid, b1);
        if (b2 > 0)
            set->set_sram_bit(gid, b2);
        break;
    case TIS_CLR:
        if (b1 > 0)
            set->clear_sram_bit(gid, b1);
        if (b2 > 0)
            set->clear_sram_bit(gid, b2);
        break;
    case TIS_GET:
        // TIS_GET returns the bit numbers of the connection, not whether those bits are currently
        // set; test_sram_bit answers the latter.
        TIS_REQUIRE(bit1 != nullptr && bit2 != nullptr, "s1 and s2 pointers can't be NULL for getting bit settings");
        *bit1 = b1;
        *bit2 = b2;
        break;
    }
}

// Finds the interface node of the source line through the block's location, then searches its
// connections for the requested leim index. The block location, the leim index and the bit number
// together form the special address. As in the routing case, an early return leaves the outputs of
// TIS_GET unchanged.
void TIS_ADVANCED_PARASITIC_INFO::get_set_clr_enabled_bits_on_lab_line_by_gid(unsigned src_gid, unsigned,
                                                                              int leim_index,
                                                                              const DYGR_DIE_INFO* die,
                                                                              TIS_GET_SET_CLR_ENUM op, int* bit1,
                                                                              int* bit2)
{
    TIS_REQUIRE(die != nullptr, "dygr_die_info != 0");
    if (!die->is_data_loaded(DYGR_DATA_ROUTE))
        TIS_INTERNAL_ERROR("Route info must be loaded");
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    const DYGR_ROUTE_ELEMENT* element = route->get_route_element(src_gid);
    TIS_REQUIRE(element != nullptr, "route_element != 0");
    const int x = element->get_x();
    const int y = element->get_y();
    const int e = element->get_element_index();
    // With the switch on, a connection without a leim index is dropped here. With it off, the
    // value -1 goes on to the loop, where it disables the index filter.
    if (leim_index < 0 && tis_skip_parasitic_when_no_leim_index())
    {
        tis_debug_printf("BAD: LEIM index is not supplied for a labline --> leim connection\n");
        return;
    }
    const DEV_ELEMENT_ENUM element_type = element->get_element_type();
    SUITE_ASSERT_TEXT(TIS_MODULE_TAG, element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL,
                      "element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL");
    const DYGR_BLK_INTERFACES_INFO* interfaces = die->get_place_info()->get_blk_interfaces_info();
    TIS_REQUIRE(interfaces != nullptr, "blk_interfaces_info != NULL");
    const DYGR_ROUTE_BLOCK_INTERFACE* lab = route->get_block_interface(0, interfaces->get_interface_name(0, x, y));
    const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node = lab != nullptr ? lab->get_node(element_type, e) : nullptr;
    // No interface data for this line means there are no bits to act on, and that is not treated
    // as an error.
    if (node == nullptr)
        return;
    const DYGR_ROUTE_BLOCK_INTERFACE* leim = route->get_block_interface(1, interfaces->get_interface_name(1, x, y));
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set = bit_set();
    for (int c = 0; c < node->get_num_connections(); ++c)
    {
        const DYGR_BLOCK_CONNECTION* lim_conn = node->get_connection(c);
        const int h = lim_conn->m_leim_index;
        const auto* leim_node_group = leim != nullptr ? leim->get_node_group(lim_conn->m_node_group) : nullptr;
        const int group_size = leim_node_group != nullptr ? static_cast<int>(leim_node_group->size()) : 0;
        // Tested before the index filter, so connections visited on the way to the wanted one are
        // checked too. A missing leim interface gives a group size of 0 and therefore fails here
        // as well.
        if (h >= group_size)
            TIS_INTERNAL_ERROR("lim_conn.get_index() < static_cast<int>(leim_node_group.size())");
        // Only the exact value -1 switches the filter off. Another negative index would match no
        // connection.
        if (h != leim_index && leim_index != -1)
            continue;
        const int s1 = lim_conn->m_sram_bit_1;
        const int s2 = lim_conn->m_sram_bit_2;
        if (op == TIS_GET)
        {
            // The outputs are needed only for TIS_GET, and the first connection that passes the
            // filter supplies them.
            TIS_REQUIRE(bit1 != nullptr, "s1 cannot be NULL");
            TIS_REQUIRE(bit2 != nullptr, "s2 cannot be NULL");
            *bit1 = s1;
            *bit2 = s2;
            return;
        }
        const bool set_bits = op == TIS_SET;
        // A bit number of 0 marks an absent bit and must not reach the address step, which
        // requires at least 1.
        if (s1 > 0)
            set_bits ? set->special_set_sram_bit(x, y, h, s1) : set->special_clear_sram_bit(x, y, h, s1);
        if (s2 > 0)
        {
            set_bits ? set->special_set_sram_bit(x, y, h, s2) : set->special_clear_sram_bit(x, y, h, s2);
            return;
        }
    }
}

#undef TIS_REQUIRE
