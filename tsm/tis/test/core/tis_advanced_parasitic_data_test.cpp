/*
 * Checks how the bits for enabled interconnect are addressed, how the fan-in graphs behind them
 * are built, and which bits change when a delay tree is walked. The first tests build a bit set
 * straight from the test die and compare sizes, byte addresses and graph edges with hand-made
 * tables. The later ones create a TIS_ADVANCED_PARASITIC_DATA, let an INFO object change its bit
 * set through a tree or a gid, and read the bits back. The die must be built before a bit set,
 * because sizes and starts come from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dmgr_utility.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_advanced_parasitic_data.h"
#include "cdb_re_netlist.h"
#include "tis_re_delay_tree.h"
#include "tis_test_die.h"

namespace
{
using BIT_SET = TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET;
using INFO = TIS_ADVANCED_PARASITIC_INFO;

constexpr DEV_ELEMENT_ENUM LINE = DEV_ELEMENT_LAB_LINE;
constexpr DEV_ELEMENT_ENUM LOCAL = DEV_ELEMENT_LOCAL;
// Top bit that gids carry in some calls and lack in others. The bit set finds the same element
// either way (4 and TOP | 4 share their bits), while drivers read from the fan-in graph come back
// with it set.
constexpr unsigned TOP = 0x80000000u;

// The die lives outside the fixture object, so it has to be reset after each test. Building it is
// left to the tests, since one of them needs other die options.
class TisBitSetTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        dygr_test_reset();
        dmgr_test_reset();
    }
};

TEST_F(TisBitSetTest, SpecialStartsAndSizesComeFromTheDie)
{
    tis_test_build_die();
    BIT_SET set(true, false, true);
    EXPECT_TRUE(set.is_initialised());
    // One bit for gid 0, two for gid 1, three for gid 2 and two each for gids 3 and 4 make ten.
    EXPECT_EQ(set.get_bit_array_size(), 10);
    // Ten LEIMs at location (0, 0) and four at (0, 2), with three bits each: 30 + 12 = 42.
    EXPECT_EQ(set.get_special_bit_array_size(), 42);
    EXPECT_EQ(set.get_special_sram_start(0), 0);
    // The second location adds no special bits, so its start equals that of the third.
    EXPECT_EQ(set.get_special_sram_start(1), 30);
    EXPECT_EQ(set.get_special_sram_start(2), 30);
    // The last special bit is the last bit of the sixth byte.
    EXPECT_FALSE(set.special_test_sram_bit(0, 2, 3, 3));
    // 30 + 3 * 3 + (3 - 1) = 41, the highest index for a size of 42.
    set.special_set_sram_bit(0, 2, 3, 3);
    EXPECT_TRUE(set.special_test_sram_bit(0, 2, 3, 3));
    // One LEIM further gives 30 + 4 * 3 + 0 = 42, the first index past the end.
    EXPECT_FATAL_INTERNAL_ERROR(set.special_set_sram_bit(0, 2, 4, 1), "sram_index < m_special_bit_array_size",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(set.initialise(false, true), "m_initialised == false", "TIS");
}

TEST_F(TisBitSetTest, WithoutFlagsThereAreNoSpecialBits)
{
    tis_test_build_die();
    BIT_SET set(true, false, false);
    EXPECT_EQ(set.get_bit_array_size(), 10);
    EXPECT_EQ(set.get_special_bit_array_size(), 0);
    // No fan-in graph was asked for, so it has no nodes and even a valid gid is out of range.
    EXPECT_FATAL_INTERNAL_ERROR(set.get_num_fanin(3), "node_idx >= 0 && node_idx < m_fanin_re_graph.num_nodes",
                                "TIS");
}

TEST_F(TisBitSetTest, BitAddresses)
{
    tis_test_build_die();
    BIT_SET set(true, false, true);
    // The index is the location's start + 3 * LEIM + bit - 1, with bits counted from 1. The second
    // row gives 30 + 3 + 2 = 35, which is byte 4 and mask 1 << 3 = 8; the third gives 27 + 2 = 29,
    // byte 3 and mask 1 << 5 = 0x20.
    struct ROW
    {
        int x, y, leim, bit;
        int byte;
        unsigned mask;
    } special[] = {{0, 0, 0, 1, 0, 1}, {0, 2, 1, 3, 4, 8}, {0, 0, 9, 3, 3, 0x20}};
    for (const ROW& row : special)
    {
        SCOPED_TRACE(row.byte);
        int byte = -1;
        unsigned char mask = 0;
        ASSERT_TRUE(set.special_access_bit_address(row.x, row.y, row.leim, row.bit, &byte, &mask));
        EXPECT_EQ(byte, row.byte);
        EXPECT_EQ(mask, row.mask);
    }
    // Regular bits are packed by gid without padding. Gid 3 starts at 1 + 2 + 3 = 6, so its bit 2
    // has index 7, the top bit of byte 0; gid 4 starts at 8, so its bit 2 has index 9, byte 1 and
    // mask 2.
    struct REGULAR
    {
        unsigned gid;
        int bit;
        int byte;
        unsigned mask;
    } regular[] = {{0, 1, 0, 1}, {TOP | 3, 2, 0, 0x80}, {4, 2, 1, 2}};
    for (const REGULAR& row : regular)
    {
        SCOPED_TRACE(row.gid);
        int byte = -1;
        unsigned char mask = 0;
        ASSERT_TRUE(set.access_bit_address(row.gid, row.bit, &byte, &mask));
        EXPECT_EQ(byte, row.byte);
        EXPECT_EQ(mask, row.mask);
    }
    set.set_sram_bit(4, 2);
    EXPECT_TRUE(set.test_sram_bit(TOP | 4, 2));
    set.clear_sram_bit(4, 2);
    EXPECT_FALSE(set.test_sram_bit(4, 2));
    EXPECT_FATAL_INTERNAL_ERROR(set.set_sram_bit(4, 0), "bit >= 1", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(set.special_test_sram_bit(0, 0, 0, 0), "bit >= 1", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(set.special_test_sram_bit(0, 0, -1, 1), "leim_index >= 0", "TIS");
    // Gid 0 has one bit only: its second is no bit of the set.
    EXPECT_FATAL_INTERNAL_ERROR(set.test_sram_bit(0, 2), "sram_index < m_bit_array_size", "TIS");
}

TEST_F(TisBitSetTest, RoutingFanInGraphLeavesElementZeroOut)
{
    tis_test_build_die();
    BIT_SET set(true, true, false);
    struct EDGE
    {
        unsigned driver;
        // Rank of the edge at its driver: gid 2 reaches 3 at position 0 and 4 at position 1.
        unsigned short position;
    };
    // Element 0 drives 1 and 3 and is driven by 1 and 4: none of it is in the graph.
    const std::vector<std::vector<EDGE>> expected = {
        {}, {}, {}, {{TOP | 1, 0}, {TOP | 2, 0}}, {{TOP | 2, 1}, {TOP | 3, 0}}};
    for (unsigned gid = 0; gid < expected.size(); ++gid)
    {
        SCOPED_TRACE(gid);
        ASSERT_EQ(set.get_num_fanin(TOP | gid), static_cast<int>(expected[gid].size()));
        for (std::size_t i = 0; i < expected[gid].size(); ++i)
        {
            unsigned driver = 0;
            unsigned short position = 99;
            ASSERT_TRUE(set.get_fanin_connection(gid, static_cast<int>(i), &driver, &position));
            EXPECT_EQ(driver, expected[gid][i].driver);
            EXPECT_EQ(position, expected[gid][i].position);
        }
    }
    unsigned driver = 0;
    unsigned short position = 0;
    EXPECT_FATAL_INTERNAL_ERROR(set.get_fanin_connection(3, 2, &driver, &position),
                                "fanin_idx >= 0 && fanin_idx < m_fanin_re_graph.nodes[node_idx].num_edges", "TIS");
    // Valid node indices are 0 to 4. Element 0 keeps an empty node, so a gid indexes the graph
    // directly.
    EXPECT_FATAL_INTERNAL_ERROR(set.get_num_fanin(5), "node_idx >= 0 && node_idx < m_fanin_re_graph.num_nodes",
                                "TIS");
}

TEST_F(TisBitSetTest, BlockFanInGraphsPerLabAndLeimInterface)
{
    tis_test_build_die();
    BIT_SET set(true, true, true);
    struct EDGE
    {
        DEV_ELEMENT_ENUM group;
        unsigned short local_index;
        unsigned short connection;
    };
    struct ROW
    {
        const char* lab;
        const char* leim;
        int leim_index;
        std::vector<EDGE> edges;
    } rows[] = {{"LAB_A", "LEIM_A", 2, {{LINE, 0, 1}, {LOCAL, 3, 0}}},
                {"LAB_A", "LEIM_A", 5, {{LINE, 0, 0}}},
                {"LAB_A", "LEIM_A", 7, {{LINE, 0, 2}}},
                {"LAB_A", "LEIM_A", 0, {}},
                {"LAB_B", "LEIM_B", 1, {{LOCAL, 0, 0}}}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::string(row.lab) + " " + std::to_string(row.leim_index));
        ASSERT_EQ(set.get_special_num_fanin(row.lab, row.leim, row.leim_index), static_cast<int>(row.edges.size()));
        BIT_SET::t_graph* graph = nullptr;
        // The return value is the edge count of one LEIM, but the graph handed out is that of the
        // whole block.
        EXPECT_EQ(set.get_ptr_block_fanin_graph(row.lab, row.leim, row.leim_index, &graph),
                  static_cast<int>(row.edges.size()));
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->num_nodes, std::string(row.leim) == "LEIM_A" ? 10 : 4);
        for (std::size_t i = 0; i < row.edges.size(); ++i)
        {
            DEV_ELEMENT_ENUM group = DEV_ELEMENT_INVALID;
            unsigned short local_index = 99;
            unsigned short connection = 99;
            ASSERT_TRUE(set.get_special_fanin_connection(row.lab, row.leim, row.leim_index, static_cast<int>(i),
                                                         &group, &local_index, &connection));
            EXPECT_EQ(group, row.edges[i].group);
            EXPECT_EQ(local_index, row.edges[i].local_index);
            EXPECT_EQ(connection, row.edges[i].connection);
        }
    }
    DEV_ELEMENT_ENUM group;
    unsigned short local_index;
    unsigned short connection;
    // Both names exist, but graphs are kept per pair and this pair has none.
    EXPECT_FATAL_INTERNAL_ERROR(set.get_special_num_fanin("LAB_A", "LEIM_B", 0),
                                "Block LAB_A LEIM_B not found in timing database", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(set.get_special_num_fanin("LAB_A", "LEIM_A", 10),
                                "leim_index >= 0 && leim_index < (*block_fanin_graph)->num_nodes", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(
        set.get_special_fanin_connection("LAB_A", "LEIM_A", 5, 1, &group, &local_index, &connection),
        "fanin_idx >= 0 && fanin_idx < num_fanin", "TIS");
}

TEST_F(TisBitSetTest, LabInterfaceWithAMissingLineIsRefused)
{
    TIS_TEST_DIE_OPTIONS options;
    options.gap_in_lab_lines = true;
    tis_test_build_die(options);
    // The interface is checked during construction, so the constructor itself stops.
    EXPECT_FATAL_INTERNAL_ERROR(BIT_SET(true, false, true),
                                "MCF block interface should contain information about all lablines.", "TIS");
}

// A delay-tree node as a walk sees it.
class TREE_NODE final : public TIS_RE_DELAY_TREE_NODE
{
public:
    TREE_NODE(unsigned gid, CDB_RE_TYPE type, bool src = false, bool dest = false, int leim = -1)
        : m_gid(gid), m_type(type), m_src(src), m_dest(dest), m_leim(leim)
    {
    }
    // Takes ownership of the child and returns a plain pointer for adding nodes below it. The
    // nodes are held by unique_ptr, so these pointers and m_next stay valid when the vector grows.
    TREE_NODE* add(std::unique_ptr<TREE_NODE> child)
    {
        m_children.push_back(std::move(child));
        // The new child is already in the vector, so its elder sibling is at size() - 2; a first
        // child has none.
        if (m_children.size() > 1)
            m_children[m_children.size() - 2]->m_next = m_children.back().get();
        return m_children.back().get();
    }

    TIS_RE_DELAY_TREE_NODE* get_first_child() override
    {
        return m_children.empty() ? nullptr : m_children.front().get();
    }
    TIS_RE_DELAY_TREE_NODE* get_next_sibling() override { return m_next; }
    unsigned get_gid() const override { return m_gid; }
    CDB_RE_TYPE get_re_type() const override { return m_type; }
    bool is_src() const override { return m_src; }
    bool is_dest() const override { return m_dest; }
    int get_leim_idx() const override { return m_leim; }
    bool is_local() const override { return false; }
    void set_is_fdim(bool) override {}
    bool equal_node(TIS_RE_DELAY_TREE_NODE*, bool, std::ostream&) override { return false; }
    int compare_node(TIS_RE_DELAY_TREE_NODE*) override { return 0; }

private:
    unsigned m_gid;
    CDB_RE_TYPE m_type;
    bool m_src;
    bool m_dest;
    int m_leim;
    TREE_NODE* m_next = nullptr;
    std::vector<std::unique_ptr<TREE_NODE>> m_children;
};

// Type of the tree nodes that are not LAB lines; in these trees gid 1 alone has the LAB line type.
const CDB_RE_TYPE WIRE = static_cast<CDB_RE_TYPE>(3);

std::unique_ptr<TREE_NODE> node(unsigned gid, CDB_RE_TYPE type, bool dest = false, int leim = -1)
{
    return std::make_unique<TREE_NODE>(TOP | gid, type, false, dest, leim);
}

class TisParasiticInfoTest : public TisBitSetTest
{
protected:
    void SetUp() override
    {
        tis_test_build_die();
        data = std::make_unique<TIS_ADVANCED_PARASITIC_DATA>(true, false, true);
        data->set_die_info(dygr_test_get_installed_die());
    }

    // Refers to the live bit set, so changes made by an INFO on the same data show up here.
    BIT_SET& set() { return *data->get_general_interconnect_enabled_bit_set(); }

    // Regular bits set, as (gid, bit) pairs.
    std::vector<std::pair<unsigned, int>> regular_bits_set()
    {
        // The ten bits in ascending order. The result keeps that order, so expected vectors must
        // be written sorted.
        const std::pair<unsigned, int> all[] = {{0, 1}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3},
                                                {3, 1}, {3, 2}, {4, 1}, {4, 2}};
        std::vector<std::pair<unsigned, int>> out;
        for (const auto& bit : all)
            if (set().test_sram_bit(bit.first, bit.second))
                out.push_back(bit);
        return out;
    }

    // Scans location (0, 0) by LEIM and then by bit; special bits at other locations do not show
    // up here.
    std::vector<std::pair<int, int>> leim_bits_set_at_lab_a()
    {
        std::vector<std::pair<int, int>> out;
        for (int leim = 0; leim < 10; ++leim)
            for (int bit = 1; bit <= 3; ++bit)
                if (set().special_test_sram_bit(0, 0, leim, bit))
                    out.push_back({leim, bit});
        return out;
    }

    std::unique_ptr<TIS_ADVANCED_PARASITIC_DATA> data;
};

TEST_F(TisParasiticInfoTest, TreeWalkSetsRoutingBitsBetweenSourceAndDestinations)
{
    // Source 0 -> line 1 -> { 3 (destination) -> 4, 0 }.  Only 1 -> 3 counts: the source's
    // connection is not walked, nothing below a destination is, and element 0's kind has no
    // bool datum 1.
    TREE_NODE root(TOP | 0, WIRE, true);
    TREE_NODE* line = root.add(node(1, CDB_RE_DLN_LAB_LINE_ENUM));
    TREE_NODE* dest = line->add(node(3, WIRE, true));
    dest->add(node(4, WIRE));
    line->add(node(0, WIRE));
    // Not a fan-out of 1: skipped.
    line->add(node(4, WIRE));

    // With false the LAB line is handled like another element: 1 -> 3 sets regular bits of gid 3
    // and no LEIM bits.
    INFO info(data.get(), false);
    info.collect_enabled_bits_on_re_tree_by_tis_tree(&root);
    const std::vector<std::pair<unsigned, int>> expected = {{3, 1}, {3, 2}};
    EXPECT_EQ(regular_bits_set(), expected);
    EXPECT_TRUE(leim_bits_set_at_lab_a().empty());
    info.clr_enabled_bits_on_re_tree_by_tis_tree(&root);
    EXPECT_TRUE(regular_bits_set().empty());
    EXPECT_FATAL_INTERNAL_ERROR(info.collect_enabled_bits_on_re_tree_by_tis_tree(nullptr), "node != 0", "TIS");
}

TEST_F(TisParasiticInfoTest, LabLinesByLeimSetSpecialBitsOfTheReachedLeim)
{
    TREE_NODE root(TOP | 0, WIRE, true);
    TREE_NODE* line = root.add(node(1, CDB_RE_DLN_LAB_LINE_ENUM));
    // LEIM 5 through a destination child; LEIM 2 through the first destination below.
    line->add(node(3, WIRE, true, 5));
    // This node has no LEIM index of its own, so the walk looks below it. The child with LEIM 7
    // comes first but is no destination, so LEIM 2 is taken.
    TREE_NODE* inner = line->add(node(3, WIRE));
    inner->add(node(4, WIRE, false, 7));
    inner->add(node(4, WIRE, true, 2));

    INFO info(data.get(), true);
    info.collect_enabled_bits_on_re_tree_by_tis_tree(&root);
    // LEIM 2 is wired with bits 1 and 3, LEIM 5 with bit 1 alone. The regular bits of gid 3, which
    // the same connection sets when the flag is false, stay clear.
    const std::vector<std::pair<int, int>> expected = {{2, 1}, {2, 3}, {5, 1}};
    EXPECT_EQ(leim_bits_set_at_lab_a(), expected);
    // 3 -> 4 is an ordinary connection: bit 2 of gid 4.
    const std::vector<std::pair<unsigned, int>> regular = {{4, 2}};
    EXPECT_EQ(regular_bits_set(), regular);
}

TEST_F(TisParasiticInfoTest, LabLineByGid)
{
    INFO info(data.get(), true);
    const DYGR_DIE_INFO* die = dygr_test_get_installed_die();
    // Every LEIM: the connections in order up to the first with a second bit.
    info.set_enabled_bits_on_lab_line_by_gid(TOP | 1, 0xdeadbeefu, -1, die);
    // Connection 0 sets bit 1 of LEIM 5; connection 1 sets bits 1 and 3 of LEIM 2 and ends the
    // pass, so LEIM 7 at connection 2 gets nothing.
    std::vector<std::pair<int, int>> expected = {{2, 1}, {2, 3}, {5, 1}};
    EXPECT_EQ(leim_bits_set_at_lab_a(), expected);
    info.clr_enabled_bits_on_lab_line_by_gid(TOP | 1, 0, 5, die);
    expected = {{2, 1}, {2, 3}};
    EXPECT_EQ(leim_bits_set_at_lab_a(), expected);
    info.set_enabled_bits_on_lab_line_by_gid(TOP | 1, 0, 7, die);
    expected = {{2, 1}, {2, 3}, {7, 2}};
    EXPECT_EQ(leim_bits_set_at_lab_a(), expected);

    // TIS_GET reports how a LEIM is wired, not which bits are set: -1 yields bit 1 of connection 0
    // although that bit was cleared above. A second bit of 0 means there is none. LEIM 4 has no
    // connection from this line, so both outputs keep their -5.
    struct ROW
    {
        int leim;
        int bit1, bit2;
    } rows[] = {{-1, 1, 0}, {2, 3, 1}, {7, 2, 0}, {4, -5, -5}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.leim);
        int bit1 = -5;
        int bit2 = -5;
        info.get_set_clr_enabled_bits_on_lab_line_by_gid(TOP | 1, 0, row.leim, die, INFO::TIS_GET, &bit1, &bit2);
        EXPECT_EQ(bit1, row.bit1);
        EXPECT_EQ(bit2, row.bit2);
    }
    int bit = 0;
    EXPECT_FATAL_INTERNAL_ERROR(
        info.get_set_clr_enabled_bits_on_lab_line_by_gid(TOP | 1, 0, 2, die, INFO::TIS_GET, &bit, nullptr),
        "s2 cannot be NULL", "TIS");
    // Gid 3 is neither a LAB line nor a local line, and the lookup by LEIM accepts no other
    // element.
    EXPECT_FATAL_INTERNAL_ERROR(info.set_enabled_bits_on_lab_line_by_gid(TOP | 3, 0, 2, die),
                                "element_type == DEV_ELEMENT_LAB_LINE || element_type == DEV_ELEMENT_LOCAL", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(INFO(nullptr, true), "m_advanced_parasitic_data != 0", "TIS");
}

TEST_F(TisParasiticInfoTest, MissingLeimIndexIsSkippedOnlyWhenAsked)
{
    cfg_set_on("TIS_SKIP_PARASITIC_WHEN_NO_LEIM_INDEX", true);
    INFO info(data.get(), true);
    // With the option on, -1 no longer stands for every LEIM; the call returns without setting a
    // bit. An explicit index, as below, works as before.
    info.set_enabled_bits_on_lab_line_by_gid(TOP | 1, 0, -1, dygr_test_get_installed_die());
    EXPECT_TRUE(leim_bits_set_at_lab_a().empty());
    info.set_enabled_bits_on_lab_line_by_gid(TOP | 1, 0, 5, dygr_test_get_installed_die());
    const std::vector<std::pair<int, int>> expected = {{5, 1}};
    EXPECT_EQ(leim_bits_set_at_lab_a(), expected);
}
}  // namespace
