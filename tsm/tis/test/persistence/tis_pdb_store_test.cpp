// Saving and reading back the family devices with their utils, the delay trees and the
// physical-timing cache, and refusing stores that would break the service once read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pdb.h"
#include "pdb_test_util.h"
#include "test_folder.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_gorse_device.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_pll_util.h"
#include "tis_hulm_device.h"
#include "tis_hulm_util.h"
#include "tis_pdb_io.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_delay_cache.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_test_store.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"

namespace
{
// Runs for both directions: the write and read calls below pass this same function, so both treat
// the root as one pointer whose class is described by T's thunk. The void pointer behind `root`
// has to hold the address of a T, not of some other base of the object.
template <class T>
void pdb_store_test_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<TIS_PDB_SEGMENT&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &T::s_thunk);
}

// Reads the store file at `path`: null when it is refused.
template <class T, class U = T>
std::unique_ptr<U> pdb_store_test_round_trip_read(const std::string& path)
{
    // The archive is opened outside the try block, so an exception from opening it is not turned
    // into a null result.
    PDB_ARCHIVE archive(path.c_str());
    void* read = nullptr;
    try
    {
        // A refusal can show in two ways, as a false return or as a database exception, and both
        // become null. The tests for bad stores therefore need not know which check stopped the
        // read.
        if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &pdb_store_test_root<T>, &read, nullptr,
                          __FILE__, __LINE__, "TIS"))
            return nullptr;
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        std::fprintf(stderr, "store refused: %s\n", e.what());
        return nullptr;
    }
    // The void pointer is turned back into a T first, because that is the type it was stored as.
    // Going straight to U would give a wrong address if U did not start where T does.
    return std::unique_ptr<U>(static_cast<U*>(static_cast<T*>(read)));
}

// Writes `object` as the root of a store file in `folder` and reads it back: null when the
// file is refused.
template <class T, class U>
std::unique_ptr<U> pdb_store_test_round_trip(const TEST_FOLDER& folder, U* object)
{
    // The name is the same for every call, so the loops that do several round trips in one folder
    // use one file again and again.
    const std::string path = folder.path() + "/store";
    {
        // The inner block ends the archive's life before the same path is opened for reading.
        PDB_ARCHIVE archive(path.c_str());
        // The cast to T comes before the loss of type, as the counterpart of the casts in the read
        // helper.
        void* root = static_cast<T*>(object);
        // A fatal assertion cannot be used in a function that returns a value, so a failed write
        // is recorded and the read is still tried. It also means that a test expecting null fails
        // if the store was already refused while writing.
        EXPECT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &pdb_store_test_root<T>, &root, -1,
                                  CLW_COMPRESSION_NONE));
    }
    return pdb_store_test_round_trip_read<T, U>(path);
}

// A new util of the class of a record, as the reader makes one.
TIS_UTIL* pdb_store_test_new_util(const PDB_THUNK_INFO* record)
{
    // Storage and construction are separate steps of the record. The raw address must then go
    // through the record's own conversion, since dynamic_cast cannot start from a void pointer.
    // The result is null for a class that is not a TIS_UTIL, and the caller takes over the object.
    void* storage = record->allocate_object(nullptr);
    record->construct(storage);
    return dynamic_cast<TIS_UTIL*>(record->get_to_virtual()(storage));
}

// A delay-tree node whose links a test can cut, so that a tree made into a graph on purpose can
// still be freed node by node.
class PDB_STORE_TEST_NODE : public TIS_FPGA_RE_DELAY_TREE_NODE
{
public:
    void cut_links() { pdb_unlink(); }
};
}  // namespace

// Every util class of the three groups is saved under its own class and read back as it.
TEST(TisPdbStoreTest, DevicesKeepOneUtilOfEveryClass)
{
    TEST_FOLDER folder;
    // `classes` is indexed by util type and holds null where a type has no class. `types` is the
    // length of that table and also tells the families apart in the two lambdas below, so the
    // three counts must stay different and match their tables.
    struct FAMILY
    {
        const char* name;
        const PDB_THUNK_INFO* const* classes;
        int types;
    } families[] = {{"group A", TIS_PDB_HULM_UTIL_CLASSES, 42},
                    {"group B", TIS_PDB_GORSE_UTIL_CLASSES, 53},
                    {"group C", TIS_PDB_WOLMERKV_UTIL_CLASSES, 105}};
    for (const FAMILY& family : families)
    {
        SCOPED_TRACE(family.name);
        std::unique_ptr<TIS_DEVICE> device;
        // The device is still null here. It is captured by reference, so the lambda sees the one
        // created further down. The downcast is right only while the count picks the same family
        // in both places.
        const auto add = [&](int type, TIS_UTIL* util) {
            if (family.types == 42)
                static_cast<TIS_HULM_DEVICE*>(device.get())->add_util(static_cast<TIS_HULM_UTIL_TYPE>(type), util);
            else if (family.types == 53)
                static_cast<TIS_GORSE_DEVICE*>(device.get())->add_util(static_cast<TIS_GORSE_UTIL_TYPE>(type), util);
            else
                static_cast<TIS_WOLMERKV_DEVICE*>(device.get())
                    ->add_util(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type), util);
        };
        // Takes the device as an argument because it is used on the copy that was read. Index 0 is
        // enough, as one util is added for each type that has a class.
        const auto get = [&](const TIS_DEVICE* d, int type) -> TIS_UTIL* {
            if (family.types == 42)
                return static_cast<const TIS_HULM_DEVICE*>(d)->get_util(static_cast<TIS_HULM_UTIL_TYPE>(type), 0);
            if (family.types == 53)
                return static_cast<const TIS_GORSE_DEVICE*>(d)->get_util(static_cast<TIS_GORSE_UTIL_TYPE>(type), 0);
            return static_cast<const TIS_WOLMERKV_DEVICE*>(d)->get_util(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type), 0);
        };
        if (family.types == 42)
            device = std::make_unique<TIS_HULM_DEVICE>(1);
        else if (family.types == 53)
            device = std::make_unique<TIS_GORSE_DEVICE>(1);
        else
            device = std::make_unique<TIS_WOLMERKV_DEVICE>(1);
        int filled = 0;
        // Types without a class are left empty in the device and skipped again in the check below.
        for (int type = 0; type < family.types; ++type)
            if (const PDB_THUNK_INFO* record = family.classes[type])
            {
                TIS_UTIL* util = pdb_store_test_new_util(record);
                // Index and key both depend on the type, so a util that lands under another type
                // is noticed. Type 5 gets index 1005 and key 0x80000005, and the set top bit shows
                // whether the key survives as a full unsigned 32-bit value.
                util->set_index(1000 + type);
                util->set_key(0x80000000u + static_cast<unsigned>(type));
                add(type, util);
                ++filled;
            }
        // Without this a table of nulls would pass with nothing compared.
        ASSERT_GT(filled, 0);

        // The device is saved through its base class, so the store itself has to tell which family
        // class to make again.
        std::unique_ptr<TIS_DEVICE> read = pdb_store_test_round_trip<TIS_DEVICE>(folder, device.get());
        ASSERT_NE(read, nullptr);
        // Must hold before `get` is used on the copy, because that lambda downcasts without a
        // check.
        EXPECT_EQ(read->pdb_thunk_info(), device->pdb_thunk_info());
        for (int type = 0; type < family.types; ++type)
        {
            if (family.classes[type] == nullptr)
                continue;
            SCOPED_TRACE(type);
            const TIS_UTIL* util = get(read.get(), type);
            ASSERT_NE(util, nullptr);
            // The class is compared by the address of its record, so a util read back as a base or
            // sibling class with equal members would still fail.
            EXPECT_EQ(util->pdb_thunk_info(), family.classes[type]);
            EXPECT_EQ(util->get_index(), 1000 + type);
            EXPECT_EQ(util->get_key(), 0x80000000u + static_cast<unsigned>(type));
        }
    }
}

// The members of a util come back: the PLL's vector, fixed array and flags.
TEST(TisPdbStoreTest, PllUtilKeepsItsMembers)
{
    TEST_FOLDER folder;
    auto device = std::make_unique<TIS_GORSE_DEVICE>(1);
    auto* pll = new TIS_GORSE_PLL_UTIL();
    // Two separate entries, one of them negative, show that the array keeps positions and signs.
    // Entry 0 is left alone and must come back as 0.
    pll->set_num_extra_casc_counters(3, 7);
    pll->set_num_extra_casc_counters(9, -2);
    pll->set_is_corner_pll(true);
    device->add_util(TIS_GORSE_PLL_UTIL_ENUM, pll);
    std::unique_ptr<TIS_DEVICE> read = pdb_store_test_round_trip<TIS_DEVICE>(folder, device.get());
    ASSERT_NE(read, nullptr);
    const auto* copy = dynamic_cast<const TIS_GORSE_PLL_UTIL*>(
        static_cast<TIS_GORSE_DEVICE*>(read.get())->get_util(TIS_GORSE_PLL_UTIL_ENUM, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_num_extra_casc_counters(3), 7);
    EXPECT_EQ(copy->get_num_extra_casc_counters(9), -2);
    EXPECT_EQ(copy->get_num_extra_casc_counters(0), 0);
    // The corner flag is not read on its own above, so this comparison is the one place where it
    // can be covered.
    EXPECT_TRUE(copy->util_equals(pll));
}

// A device whose util vectors would let a visitor compare utils of unlike classes is refused.
TEST(TisPdbStoreTest, DeviceWithAForeignOrMissingUtilIsRefused)
{
    TEST_FOLDER folder;
    struct ROW
    {
        const char* name;
        bool null_util;
    } rows[] = {{"logic cell in the PLL vector", false}, {"null util", true}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto device = std::make_unique<TIS_GORSE_DEVICE>(1);
        // The device accepts both bad contents. The helper expects the write to succeed, so the
        // null result has to come from the reader.
        device->add_util(TIS_GORSE_PLL_UTIL_ENUM, row.null_util ? nullptr : new TIS_GORSE_LCELL_COMB_UTIL());
        EXPECT_EQ(pdb_store_test_round_trip<TIS_DEVICE>(folder, device.get()), nullptr);
    }
}

// A netlist's trees come back whole: node classes, links and every stored field, negative
// sub-locations and the widest literal index included.
TEST(TisPdbStoreTest, DelayTreeNetlistRoundTrips)
{
    TEST_FOLDER folder;
    auto netlist = std::make_unique<TIS_RE_DELAY_TREE_NETLIST>(true);
    auto* root = new TIS_FPGA_RE_DELAY_TREE_NODE();
    root->set_gid(7);
    // 2688 is the highest type that the tests expect to be read; the refusal test below uses 2689.
    root->set_re_type(static_cast<CDB_RE_TYPE>(2688));
    root->set_sub_loc(-1);
    root->set_leim_idx(-5);
    root->set_as_src();
    auto* first = new TIS_FPGA_RE_DELAY_TREE_NODE();
    first->set_gid(8);
    first->set_re_type(static_cast<CDB_RE_TYPE>(0));
    // -2048 here and 2047 on the second node are the ends of a signed 12-bit range, so a field
    // that lost its sign or a bit would come back different.
    first->set_sub_loc(-2048);
    first->set_iterm_literal_idx(65535);
    first->set_as_dest();
    first->set_num_ioclkmux_fanout(63);
    auto* second = new TIS_FPGA_RE_DELAY_TREE_NODE();
    second->set_gid(9);
    second->set_re_type(static_cast<CDB_RE_TYPE>(17));
    second->set_sub_loc(2047);
    second->set_is_fdim(true);
    // add_child puts the new node in front, so adding `second` before `first` gives the order gid
    // 8, then gid 9, which the checks below follow.
    root->add_child(second);
    root->add_child(first);
    netlist->add_tree(root);
    // A second tree with a single node shows that the netlist keeps several roots and their order.
    auto* lone = new TIS_FPGA_RE_DELAY_TREE_NODE();
    lone->set_gid(10);
    lone->set_re_type(static_cast<CDB_RE_TYPE>(5));
    netlist->add_tree(lone);

    std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> read =
        pdb_store_test_round_trip<TIS_RE_DELAY_TREE_NETLIST>(folder, netlist.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->get_num_trees(), 2);
    const auto* r = dynamic_cast<const TIS_FPGA_RE_DELAY_TREE_NODE*>(read->get_tree(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_gid(), 7u);
    EXPECT_EQ(static_cast<int>(r->get_re_type()), 2688);
    EXPECT_EQ(r->get_sub_loc(), -1);
    EXPECT_EQ(r->get_leim_idx(), -5);
    EXPECT_TRUE(r->is_src());
    const auto* f = dynamic_cast<const TIS_FPGA_RE_DELAY_TREE_NODE*>(r->get_first_child());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_gid(), 8u);
    EXPECT_EQ(f->get_sub_loc(), -2048);
    EXPECT_EQ(f->get_iterm_literal_idx(), 65535);
    EXPECT_TRUE(f->is_dest());
    EXPECT_EQ(f->get_num_ioclkmux_fanout(), 63u);
    const auto* s = dynamic_cast<const TIS_FPGA_RE_DELAY_TREE_NODE*>(f->get_next_sibling());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_gid(), 9u);
    EXPECT_EQ(s->get_sub_loc(), 2047);
    // The sibling list has to end here, after exactly two children.
    EXPECT_EQ(s->get_next_sibling(), nullptr);
    EXPECT_EQ(read->get_tree(1)->get_gid(), 10u);
    EXPECT_EQ(static_cast<int>(read->get_tree(1)->get_re_type()), 5);
}

// Trees that are not trees, or that name a routing-element type beyond the flow tables, are
// refused.
TEST(TisPdbStoreTest, DelayTreesThatWouldBreakTheWalksAreRefused)
{
    TEST_FOLDER folder;
    enum SHAPE { CYCLE, SHARED_NODE, RE_TYPE_2689 };
    const SHAPE shapes[] = {CYCLE, SHARED_NODE, RE_TYPE_2689};
    for (SHAPE shape : shapes)
    {
        SCOPED_TRACE(static_cast<int>(shape));
        auto root = std::make_unique<PDB_STORE_TEST_NODE>();
        auto child = std::make_unique<PDB_STORE_TEST_NODE>();
        root->set_re_type(static_cast<CDB_RE_TYPE>(1));
        child->set_re_type(static_cast<CDB_RE_TYPE>(2));
        // Built with false because the unique pointers own these nodes. The round-trip test passes
        // true and leaves its nodes to the netlist.
        TIS_RE_DELAY_TREE_NETLIST netlist(false);
        // Each shape starts from the same valid tree of two nodes and changes one thing, so the
        // refusal can be put down to that change.
        root->add_child(child.get());
        netlist.add_tree(root.get());
        // The cycle makes a walk run root, child, root without end. The shared node is both a
        // child of the first tree and the root of a second, so it would be reached twice. The last
        // shape keeps the links valid and goes one past the highest type.
        if (shape == CYCLE)
            child->add_child(root.get());
        else if (shape == SHARED_NODE)
            netlist.add_tree(child.get());
        else
            child->set_re_type(static_cast<CDB_RE_TYPE>(2689));
        EXPECT_EQ(pdb_store_test_round_trip<TIS_RE_DELAY_TREE_NETLIST>(folder, &netlist), nullptr);
        // Both nodes lose their links before either unique pointer frees its node, so that no
        // destructor follows a link to the other one.
        root->cut_links();
        child->cut_links();
    }
}

// The physical-timing cache keeps its cell arcs (ports, delays, unateness) and its routing
// delays, a routing element without delays included.
TEST(TisPdbStoreTest, PhysicalTimingCacheRoundTrips)
{
    TEST_FOLDER folder;
    auto cache = std::make_unique<TIS_PHYSICAL_TIMING_DELAY_CACHE>();
    TAPI_TIMING_EDGE_DELAYS delays;
    delays.m_delays[0] = 1.5e-10f;
    delays.m_delays[7] = 2.5e-10f;
    cache->add_re_gid(5);
    cache->set_re_delay(5, delays, true);
    // Element 6 is known to the cache but gets no delay, so the lookup after reading must answer
    // false for it, not return zeros.
    cache->add_re_gid(6);
    DB_PORT_ID source;
    source.m_port_type = 0;
    source.m_port_enum = 12;
    source.m_index = 0;
    DB_PORT_ID destination;
    destination.m_port_type = 1;
    // The negative value checks that the port's enum is stored with its sign.
    destination.m_port_enum = -3;
    destination.m_index = 2;
    TIS_CELL_ARC_TABLE table;
    table.set_delay(3, source, destination, delays, 1);
    cache->store_cell_arcs(table);

    std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE> read =
        pdb_store_test_round_trip<TIS_PHYSICAL_TIMING_DELAY_CACHE>(folder, cache.get());
    ASSERT_NE(read, nullptr);
    TAPI_TIMING_EDGE_DELAYS got;
    ASSERT_TRUE(read->get_re_delay(5, &got));
    // Compared exactly, since a float that is saved and read goes through no arithmetic.
    EXPECT_EQ(got.m_delays[0], 1.5e-10f);
    EXPECT_EQ(got.m_delays[7], 2.5e-10f);
    EXPECT_FALSE(read->get_re_delay(6, &got));
    std::vector<TAPI_TIMING_EDGE_ARC> arcs;
    ASSERT_TRUE(read->get_cell_arcs(3, arcs));
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].m_source == source);
    EXPECT_TRUE(arcs[0].m_destination == destination);
    EXPECT_EQ(arcs[0].m_unateness, 1);
    EXPECT_EQ(arcs[0].m_delays.m_delays[7], 2.5e-10f);
}

// The bytes of the store file that `object` is saved to as the root (empty when not written).
template <class T>
std::string pdb_store_test_saved_bytes(const TEST_FOLDER& folder, const std::string& name, T* object)
{
    // The caller chooses the name, so the first and second save can lie side by side in one
    // folder.
    const std::string path = folder.path() + "/" + name;
    {
        PDB_ARCHIVE archive(path.c_str());
        void* root = object;
        EXPECT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &pdb_store_test_root<T>, &root, -1,
                                  CLW_COMPRESSION_NONE));
    }
    // Opened after the writing archive is gone, and in binary mode so that no byte is translated.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes two digits per byte, high half first, so a failed comparison can be read. The loop
// variable is unsigned on purpose: 0xb6 gives the indices 11 and 6, while as a negative char the
// shift would give a negative index.
std::string pdb_store_test_hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A cache file keeps its layout: a cache of atoms with two arcs and one arc and of routing
// elements with and without delays is saved as the bytes below, and the cache read back from
// them saves the same bytes again.
TEST(TisPdbStoreTest, PhysicalTimingCacheSavesItsFileLayout)
{
    TEST_FOLDER folder;
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    const TIS_TEST_DELAY_CACHE_PORTS ports = tis_test_fill_delay_cache(cache);

    const std::string saved = pdb_store_test_saved_bytes(folder, "first", &cache);
    // The comparison covers the whole file, header included, so a change in the order, width or
    // encoding of any saved member shows up here.
    EXPECT_EQ(pdb_store_test_hex(saved),
        "504442415243481a0100000000000000b601000000000000b6010000000000002e4366a0a8703520000007d35071bb00"
        "2133315449535f504859534943414c5f54494d494e475f44454c41595f4341434845520f2388001632305449535f5449"
        "4d494e475f43454c4c5f4152435300000000000169ba53aad100193233544150495f54494d494e475f454447455f4445"
        "4c4159530000000000016abb1a7d7300163230544150495f54494d494e475f454447455f4152439af8fc30000c313044"
        "425f504f52545f4944040027017d014303230101b00002000000b103000000020500000003c102e102000000b1070000"
        "00040800000000c104e1e0b00102000000b1b005b006080109000000e0b006080004000100e0b003ffe6db2effe65b2f"
        "3feda42fffe6db2f5f7009303fed24301f6a4030ffe65b30e00801e0b005b006080004000100e0b006080109000000e0"
        "b003ffe6db2effe65b2f3feda42fffe6db2f5f7009303fed24301f6a4030ffe65b30e00800e0e1e0b00101000000b1b0"
        "05b006080004000100e0b006080004000100e0b003ffe6db2effe65b2f3feda42fffe6db2f5f7009303fed24301f6a40"
        "30ffe65b30e00802e0e1e0b003ffe6db2effe65b2f3feda42fffe6db2f5f7009303fed24301f6a4030ffe65b30e0");

    std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE> loaded =
        pdb_store_test_round_trip_read<TIS_PHYSICAL_TIMING_DELAY_CACHE>(folder.path() + "/first");
    ASSERT_NE(loaded, nullptr);
    // Saving what was loaded has to give the first file again, which shows that reading neither
    // drops nor reorders anything that is written.
    EXPECT_EQ(pdb_store_test_saved_bytes(folder, "second", loaded.get()), saved);
    TAPI_TIMING_EDGE_DELAYS got;
    ASSERT_TRUE(loaded->get_cell_delay(3, ports.out, ports.in, &got));
    EXPECT_EQ(got.m_delays[7], 8.0e-10f);
    std::vector<TAPI_TIMING_EDGE_ARC> arcs;
    ASSERT_TRUE(loaded->get_cell_arcs(5, arcs));
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].m_unateness, 2);

    // Routing element 8 made a second 7: refused after the arc records were made, each of which
    // the reader then frees once.
    std::vector<unsigned char> payload(saved.begin() + TEST_HEADER_SIZE, saved.end());
    // The pattern has to be found in the payload, and then its second byte alone is changed. The
    // length stays the same, so nothing after it moves.
    const unsigned char gid_8[] = {0x04, 0x08, 0x00, 0x00, 0x00, 0x00};
    const auto at = std::search(payload.begin(), payload.end(), std::begin(gid_8), std::end(gid_8));
    ASSERT_NE(at, payload.end());
    at[1] = 0x07;
    ASSERT_TRUE(test_write_file(folder.path() + "/refused", test_segment_file(payload)));
    EXPECT_EQ(pdb_store_test_round_trip_read<TIS_PHYSICAL_TIMING_DELAY_CACHE>(folder.path() + "/refused"), nullptr);
}

// The interface keeps its model and corner.
TEST(TisPdbStoreTest, PhysicalTimingInterfaceRoundTrips)
{
    TEST_FOLDER folder;
    // Model 1 and corner 6 differ, so two values swapped on the way would be seen. No delay cache
    // is attached, and the copy must not have one either.
    auto api = std::make_unique<TIS_PHYSICAL_TIMING_API>(nullptr, static_cast<dat_timing_models>(1),
                                                         static_cast<DEV_TIMING_MODEL_ENUM>(6));
    std::unique_ptr<TIS_PHYSICAL_TIMING_API> read =
        pdb_store_test_round_trip<TIS_PHYSICAL_TIMING_API>(folder, api.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->get_timing_model(), static_cast<dat_timing_models>(1));
    EXPECT_EQ(read->get_timing_corner(), static_cast<DEV_TIMING_MODEL_ENUM>(6));
    EXPECT_EQ(read->get_delay_cache(), nullptr);
}
