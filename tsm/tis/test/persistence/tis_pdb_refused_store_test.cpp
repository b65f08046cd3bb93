// Whole timing stores whose files were changed into what a reader must refuse: a device array
// of another length, a key repeated in a map, a PLL cascade vector of other than ten entries, a
// util of the wrong class, a routing-element type beyond the flow tables.  Each is refused
// whole, and the objects the refused read made are destroyed once each (none left, none twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dtm_test.h"
#include "pdb.h"
#include "pdb_test_util.h"
#include "test_folder.h"
#include "dstr_translator_enums_auto.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_gorse_device.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_hulm_device.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_pdb_io.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_test_store.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_wolmerkv_pll_util.h"

namespace
{
using PDB_REFUSED_BYTES = std::vector<unsigned char>;

// How often the reader made, unlinked and destroyed objects of a counting class.
struct PDB_REFUSED_COUNTS
{
    int constructed = 0;
    int unlinked = 0;
    int destroyed = 0;
};

// A util that counts: refused wherever a device holds it, since no util type holds its class.
class PDB_REFUSED_UTIL : public TIS_UTIL
{
public:
    PDB_REFUSED_UTIL() { ++s_counts.constructed; }
    ~PDB_REFUSED_UTIL() override { ++s_counts.destroyed; }
    void pdb_unlink() noexcept
    {
        ++s_counts.unlinked;
        TIS_UTIL::pdb_unlink();
    }
    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TIS_PDB_SEGMENT&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    void operator<<(TIS_PDB_SEGMENT& seg)
    {
        const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
        TIS_PDB_ITEM("TIS_UTIL");
        TIS_UTIL::operator<<(seg);
        tis_pdb_end(seg, scope);
    }
    static PDB_CLASS_THUNK<PDB_REFUSED_UTIL> s_thunk;
    static inline PDB_REFUSED_COUNTS s_counts;
};
PDB_CLASS_THUNK<PDB_REFUSED_UTIL> PDB_REFUSED_UTIL::s_thunk(&TIS_UTIL::s_thunk, 0x7E5A0001u, "TIS",
                                                            "tis_pdb_refused_store_test", 1);

// A delay-tree node that counts.
class PDB_REFUSED_NODE : public TIS_FPGA_RE_DELAY_TREE_NODE
{
public:
    PDB_REFUSED_NODE() { ++s_counts.constructed; }
    ~PDB_REFUSED_NODE() override { ++s_counts.destroyed; }
    void pdb_unlink() noexcept
    {
        ++s_counts.unlinked;
        TIS_FPGA_RE_DELAY_TREE_NODE::pdb_unlink();
    }
    void serialize(PDB_SEGMENT& seg) override { *this << static_cast<TIS_PDB_SEGMENT&>(seg); }
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    void operator<<(TIS_PDB_SEGMENT& seg)
    {
        const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
        TIS_PDB_ITEM("TIS_FPGA_RE_DELAY_TREE_NODE");
        TIS_FPGA_RE_DELAY_TREE_NODE::operator<<(seg);
        tis_pdb_end(seg, scope);
    }
    static PDB_CLASS_THUNK<PDB_REFUSED_NODE> s_thunk;
    static inline PDB_REFUSED_COUNTS s_counts;
};
PDB_CLASS_THUNK<PDB_REFUSED_NODE> PDB_REFUSED_NODE::s_thunk(&TAPI_RE_DELAY_TREE_NODE::s_thunk, 0x7E5A0002u, "TIS",
                                                            "tis_pdb_refused_store_test", 2);

const CGA_UINT_DATA_ENUM PDB_REFUSED_CHAIN_A = static_cast<CGA_UINT_DATA_ENUM>(3);
const CGA_UINT_DATA_ENUM PDB_REFUSED_CHAIN_B = static_cast<CGA_UINT_DATA_ENUM>(5);
const int PDB_REFUSED_SETTING_B = 0x0D1A7E02;

PDB_REFUSED_BYTES pdb_refused_u32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

PDB_REFUSED_BYTES pdb_refused_join(std::initializer_list<PDB_REFUSED_BYTES> parts)
{
    PDB_REFUSED_BYTES out;
    for (const PDB_REFUSED_BYTES& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The bytes of a stored vector of shorts: count, begin of the group, the items, its end.
PDB_REFUSED_BYTES pdb_refused_shorts(const std::vector<short>& items)
{
    PDB_REFUSED_BYTES out = pdb_refused_u32(static_cast<std::uint32_t>(items.size()));
    out.push_back(0xB1);
    for (short item : items)
    {
        out.push_back(static_cast<unsigned char>(item));
        out.push_back(static_cast<unsigned char>(static_cast<unsigned short>(item) >> 8));
    }
    out.push_back(0xE1);
    return out;
}

std::vector<short> pdb_refused_cascade()
{
    std::vector<short> counters;
    for (short i = 0; i < 10; ++i)
        counters.push_back(static_cast<short>(0x5101 + i));
    return counters;
}

// A whole store: records of every kind, parasitic data, a group-C device with a register
// (two delay chains) and a PLL (its ten cascade counters), and a delay tree of counting nodes.
std::unique_ptr<TIS_MANAGER> pdb_refused_store(bool foreign_util, bool re_type_2689)
{
    auto manager = std::make_unique<TIS_MANAGER>(4, nullptr);
    tis_test_fill_store(manager.get(), static_cast<DEV_TIMING_MODEL_ENUM>(6));
    auto* device = new TIS_WOLMERKV_DEVICE(1);
    auto* ff = new TIS_WOLMERKV_FF_UTIL();
    ff->set_delay_chain_setting(PDB_REFUSED_CHAIN_A, 0x0D1A7E01);
    ff->set_delay_chain_setting(PDB_REFUSED_CHAIN_B, PDB_REFUSED_SETTING_B);
    device->add_util(TIS_WOLMERKV_FF_UTIL_ENUM, ff);
    auto* pll = new TIS_WOLMERKV_PLL_UTIL();
    const std::vector<short> cascade = pdb_refused_cascade();
    for (int i = 0; i < 10; ++i)
        pll->set_num_extra_casc_counters(i, cascade[static_cast<std::size_t>(i)]);
    device->add_util(TIS_WOLMERKV_PLL_UTIL_ENUM, pll);
    if (foreign_util)
        for (int i = 0; i < 3; ++i)
            device->add_util(TIS_WOLMERKV_FF_UTIL_ENUM, new PDB_REFUSED_UTIL());
    manager->set_device(device);

    auto* netlist = new TIS_RE_DELAY_TREE_NETLIST(true);
    auto* root = new PDB_REFUSED_NODE();
    root->set_re_type(static_cast<CDB_RE_TYPE>(1));
    auto* child = new PDB_REFUSED_NODE();
    child->set_re_type(static_cast<CDB_RE_TYPE>(re_type_2689 ? 2689 : 2));
    root->add_child(child);
    auto* leaf = new PDB_REFUSED_NODE();
    leaf->set_re_type(static_cast<CDB_RE_TYPE>(3));
    root->add_child(leaf);
    netlist->add_tree(root);
    auto* lone = new PDB_REFUSED_NODE();
    lone->set_re_type(static_cast<CDB_RE_TYPE>(4));
    netlist->add_tree(lone);
    manager->set_tis_re_delay_tree_netlist(netlist);
    return manager;
}

void pdb_refused_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<TIS_PDB_SEGMENT&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_MANAGER::s_thunk);
}

PDB_REFUSED_BYTES pdb_refused_written(const TEST_FOLDER& folder, TIS_MANAGER* manager)
{
    const std::string path = folder.path() + "/written";
    PDB_ARCHIVE archive(path.c_str());
    void* root = manager;
    EXPECT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &pdb_refused_root, &root, -1,
                              CLW_COMPRESSION_NONE));
    return test_read_file<PDB_REFUSED_BYTES>(PDB_BASE_SEGMENT::filename(path.c_str(), "", PDB_DDB_SEG_BASE::extension()));
}

// True when the file reads back as a store (which is then freed); a refusal's text goes to
// `refusal` when given.
bool pdb_refused_reads(const TEST_FOLDER& folder, const PDB_REFUSED_BYTES& file, std::string* refusal = nullptr)
{
    const std::string path = folder.path() + "/read";
    EXPECT_TRUE(test_write_file(PDB_BASE_SEGMENT::filename(path.c_str(), "", PDB_DDB_SEG_BASE::extension()), file));
    PDB_ARCHIVE archive(path.c_str());
    void* read = nullptr;
    try
    {
        if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &pdb_refused_root, &read, nullptr, __FILE__,
                          __LINE__, "TIS"))
            return false;
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        std::fprintf(stderr, "store refused: %s\n", e.what());
        if (refusal != nullptr)
            *refusal = e.what();
        return false;
    }
    delete static_cast<TIS_MANAGER*>(read);
    return true;
}

// Reads the payload's tables (see the segment's layout): the offset of the data and each
// object's data length, the root's first.
struct PDB_REFUSED_TABLES
{
    std::size_t lengths_at = 0;  // offset of the object count
    std::size_t data_at = 0;
    std::vector<std::uint64_t> lengths;  // root, then the objects
    std::vector<std::uint32_t> classes;
    PDB_REFUSED_BYTES head;  // everything before the object count
};

std::uint64_t pdb_refused_varint(const PDB_REFUSED_BYTES& b, std::size_t& at)
{
    std::uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7)
    {
        const unsigned c = b.at(at++);
        v |= std::uint64_t(c & 0x7F) << shift;
        if ((c & 0x80) == 0)
            return v;
    }
}

PDB_REFUSED_TABLES pdb_refused_tables(const PDB_REFUSED_BYTES& payload)
{
    PDB_REFUSED_TABLES t;
    std::size_t at = 0;
    for (int text = 0; text < 2; ++text)
        at += pdb_refused_varint(payload, at);
    const std::uint64_t classes = pdb_refused_varint(payload, at);
    for (std::uint64_t c = 0; c < classes; ++c)
    {
        at += 5;
        at += pdb_refused_varint(payload, at);
    }
    t.head.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(at));
    const std::uint64_t objects = pdb_refused_varint(payload, at);
    std::vector<std::uint64_t> lengths;
    for (std::uint64_t o = 0; o < objects; ++o)
    {
        t.classes.push_back(static_cast<std::uint32_t>(pdb_refused_varint(payload, at)));
        lengths.push_back(pdb_refused_varint(payload, at));
    }
    t.lengths.push_back(pdb_refused_varint(payload, at));
    t.lengths.insert(t.lengths.end(), lengths.begin(), lengths.end());
    t.data_at = at;
    return t;
}

void pdb_refused_put_varint(PDB_REFUSED_BYTES& out, std::uint64_t v)
{
    while (v >= 0x80)
    {
        out.push_back(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<unsigned char>(v));
}

// The file with the one occurrence of `from` in its data replaced by `to`; the object that
// holds it is made longer or shorter to match, and the header is made right again.
PDB_REFUSED_BYTES pdb_refused_edit(const PDB_REFUSED_BYTES& file, const PDB_REFUSED_BYTES& from,
                                   const PDB_REFUSED_BYTES& to)
{
    const PDB_REFUSED_BYTES payload(file.begin() + TEST_HEADER_SIZE, file.end());
    PDB_REFUSED_TABLES t = pdb_refused_tables(payload);
    const auto first = std::search(payload.begin() + static_cast<std::ptrdiff_t>(t.data_at), payload.end(),
                                   from.begin(), from.end());
    EXPECT_NE(first, payload.end());
    if (first == payload.end())
        return file;
    EXPECT_EQ(std::search(first + 1, payload.end(), from.begin(), from.end()), payload.end()) << "not unique";
    std::uint64_t at = static_cast<std::uint64_t>(first - payload.begin()) - t.data_at;
    for (std::uint64_t& length : t.lengths)
    {
        if (at < length)
        {
            EXPECT_LE(at + from.size(), length);
            length = length - from.size() + to.size();
            break;
        }
        at -= length;
    }
    PDB_REFUSED_BYTES edited = t.head;
    pdb_refused_put_varint(edited, t.classes.size());
    for (std::size_t o = 0; o < t.classes.size(); ++o)
    {
        pdb_refused_put_varint(edited, t.classes[o]);
        pdb_refused_put_varint(edited, t.lengths[o + 1]);
    }
    pdb_refused_put_varint(edited, t.lengths[0]);
    edited.insert(edited.end(), payload.begin() + static_cast<std::ptrdiff_t>(t.data_at), first);
    edited.insert(edited.end(), to.begin(), to.end());
    edited.insert(edited.end(), first + static_cast<std::ptrdiff_t>(from.size()), payload.end());
    return test_segment_file(edited);
}
}  // namespace

// The file as written reads back; each change below makes it a store the reader refuses whole,
// and every object the refused read made is destroyed exactly once.
TEST(TisPdbRefusedStoreTest, ChangedStoresAreRefusedAndLeaveNoObjectBehind)
{
    ASSERT_EQ(TIS_PDB_WOLMERKV_UTIL_CLASSES[TIS_WOLMERKV_FF_UTIL_ENUM], &TIS_WOLMERKV_FF_UTIL::s_thunk);
    ASSERT_EQ(TIS_PDB_WOLMERKV_UTIL_CLASSES[TIS_WOLMERKV_PLL_UTIL_ENUM], &TIS_WOLMERKV_PLL_UTIL::s_thunk);
    TEST_FOLDER folder;
    const std::vector<short> cascade = pdb_refused_cascade();
    struct CASE
    {
        const char* name;
        bool foreign_util;
        bool re_type_2689;
        PDB_REFUSED_BYTES from;
        PDB_REFUSED_BYTES to;
    } cases[] = {
        {"as written", false, false, {}, {}},
        {"device count 104", false, false, pdb_refused_join({pdb_refused_u32(105), {0x01}}),
         pdb_refused_join({pdb_refused_u32(104), {0x01}})},
        {"repeated delay-chain key", false, false,
         pdb_refused_join({pdb_refused_u32(PDB_REFUSED_CHAIN_B), pdb_refused_u32(PDB_REFUSED_SETTING_B)}),
         pdb_refused_join({pdb_refused_u32(PDB_REFUSED_CHAIN_A), pdb_refused_u32(PDB_REFUSED_SETTING_B)})},
        {"cascade vector of 3", false, false, pdb_refused_shorts(cascade),
         pdb_refused_shorts({cascade[0], cascade[1], cascade[2]})},
        {"util of another class", true, false, {}, {}},
        {"routing-element type 2689", false, true, {}, {}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        PDB_REFUSED_BYTES file;
        {
            std::unique_ptr<TIS_MANAGER> store = pdb_refused_store(c.foreign_util, c.re_type_2689);
            file = pdb_refused_written(folder, store.get());
        }
        ASSERT_FALSE(file.empty());
        if (!c.from.empty())
            file = pdb_refused_edit(file, c.from, c.to);
        PDB_REFUSED_UTIL::s_counts = {};
        PDB_REFUSED_NODE::s_counts = {};
        const bool read = pdb_refused_reads(folder, file);
        EXPECT_EQ(read, c.from.empty() && !c.foreign_util && !c.re_type_2689);
        // The trees are read after the device and its utils (depth first), so only a refusal in a
        // tree comes after nodes were made.
        if (read || c.re_type_2689)
        {
            EXPECT_GT(PDB_REFUSED_NODE::s_counts.constructed, 0);
        }
        EXPECT_EQ(PDB_REFUSED_NODE::s_counts.destroyed, PDB_REFUSED_NODE::s_counts.constructed);
        EXPECT_EQ(PDB_REFUSED_UTIL::s_counts.destroyed, PDB_REFUSED_UTIL::s_counts.constructed);
        if (!read)
        {
            EXPECT_EQ(PDB_REFUSED_NODE::s_counts.unlinked, PDB_REFUSED_NODE::s_counts.constructed);
            EXPECT_EQ(PDB_REFUSED_UTIL::s_counts.unlinked, PDB_REFUSED_UTIL::s_counts.constructed);
        }
        if (c.foreign_util)
        {
            EXPECT_EQ(PDB_REFUSED_UTIL::s_counts.constructed, 3);
        }
    }
}

// Objects that a store file holds only through pointers that do not own them: a timing node
// that only a util names is kept by the store read back and freed with it; a store of another
// manager that a util names refuses the file.  Nodes that two owners would free (a listed node
// that is the store's root node too) refuse it; a listed node that another listed node links
// to is freed once.  Every node the read made is freed exactly once.
TEST(TisPdbRefusedStoreTest, ObjectsReachedOnlyByPointersThatDoNotOwnThemAreKeptOnceOrRefused)
{
    const auto id = [](int n) { return static_cast<DTM_NODE_ENUM>(n); };
    enum SHAPE
    {
        PLAIN,
        NODE_ONLY_A_UTIL_NAMES,
        UTIL_OF_ANOTHER_STORE,
        LISTED_NODE_IS_THE_ROOT_NODE,
        LISTED_NODE_LINKS_TO_A_LISTED_NODE
    };
    const struct CASE
    {
        const char* name;
        SHAPE shape;
        bool reads;
    } cases[] = {
        {"as written", PLAIN, true},
        {"a node only a util names", NODE_ONLY_A_UTIL_NAMES, true},
        {"a util of another store", UTIL_OF_ANOTHER_STORE, false},
        {"a listed node that is the root node", LISTED_NODE_IS_THE_ROOT_NODE, false},
        {"a listed node linked from a listed node", LISTED_NODE_LINKS_TO_A_LISTED_NODE, true},
    };
    TEST_FOLDER folder;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int live = dtm_test_live_node_count();
        PDB_REFUSED_BYTES file;
        {
            auto manager = std::make_unique<TIS_MANAGER>(4, nullptr);
            tis_test_fill_store(manager.get(), static_cast<DEV_TIMING_MODEL_ENUM>(6));
            TIS_MANAGER_IMPL* impl = manager->get_tis_manager_impl();
            DTM_NODE* listed = impl->get_dtm_node(42);
            auto* device = new TIS_WOLMERKV_DEVICE(1);
            auto* ff = new TIS_WOLMERKV_FF_UTIL();
            ff->set_manager(impl);
            ff->set_dtm_timing_node(listed);
            device->add_util(TIS_WOLMERKV_FF_UTIL_ENUM, ff);
            manager->set_device(device);
            std::unique_ptr<DTM_NODE> loose;
            std::unique_ptr<TIS_MANAGER_IMPL> other;
            if (c.shape == NODE_ONLY_A_UTIL_NAMES)
            {
                loose = std::make_unique<DTM_NODE>(id(71));
                loose->add_node(new DTM_NODE(id(72)));
                ff->set_dtm_timing_node(loose.get());
            }
            if (c.shape == UTIL_OF_ANOTHER_STORE)
            {
                other = std::make_unique<TIS_MANAGER_IMPL>(4);
                other->add_dtm_node(new DTM_NODE(id(73)), 7, nullptr);
                ff->set_manager(other.get());
            }
            if (c.shape == LISTED_NODE_IS_THE_ROOT_NODE)
                impl->set_dtm_persistent_root_node(listed);
            if (c.shape == LISTED_NODE_LINKS_TO_A_LISTED_NODE)
            {
                auto* target = new DTM_NODE(id(74));
                manager->add_dtm_node(target, 43, nullptr);
                ASSERT_TRUE(listed->link_clone(target));
            }
            file = pdb_refused_written(folder, manager.get());
            if (c.shape == LISTED_NODE_IS_THE_ROOT_NODE)
                impl->set_dtm_persistent_root_node(nullptr);
        }
        ASSERT_EQ(dtm_test_live_node_count(), live);

        const std::string path = folder.path() + "/read";
        ASSERT_TRUE(test_write_file(PDB_BASE_SEGMENT::filename(path.c_str(), "", PDB_DDB_SEG_BASE::extension()), file));
        PDB_ARCHIVE archive(path.c_str());
        void* read = nullptr;
        bool refused = false;
        try
        {
            pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &pdb_refused_root, &read, nullptr, __FILE__,
                         __LINE__, "TIS");
        }
        catch (const PDB_DATABASE_EXCEPTION&)
        {
            refused = true;
        }
        EXPECT_EQ(!refused, c.reads);
        std::unique_ptr<TIS_MANAGER> store(static_cast<TIS_MANAGER*>(read));
        if (store != nullptr)
        {
            const auto* device = static_cast<const TIS_WOLMERKV_DEVICE*>(store->get_device());
            const TIS_UTIL* util = device->get_util(TIS_WOLMERKV_FF_UTIL_ENUM, 0);
            ASSERT_NE(util, nullptr);
            EXPECT_EQ(util->get_manager(), store->get_tis_manager_impl());
            const DTM_NODE* node = util->get_dtm_timing_node();
            ASSERT_NE(node, nullptr);
            if (c.shape == NODE_ONLY_A_UTIL_NAMES)
            {
                EXPECT_EQ(node->get_id(), id(71));
                EXPECT_EQ(node->get_child_count(), 1);
            }
            else
            {
                EXPECT_EQ(node, store->get_tis_manager_impl()->get_dtm_node(42));
            }
            if (c.shape == LISTED_NODE_LINKS_TO_A_LISTED_NODE)
            {
                EXPECT_EQ(node->get_link(), store->get_tis_manager_impl()->get_dtm_node(43));
            }
        }
        store.reset();
        EXPECT_EQ(dtm_test_live_node_count(), live);
    }
}

namespace
{
// The bytes of the `nth` device array of `count` elements in the file, where each element is
// an empty collection (util vector or key multimap, ending at its first end-of-group mark): the
// count, the array's presence, its class and count, and the elements.  Empty when not found.
PDB_REFUSED_BYTES pdb_refused_empty_array(const PDB_REFUSED_BYTES& file, std::uint32_t count, int nth)
{
    const PDB_REFUSED_BYTES head = pdb_refused_join({pdb_refused_u32(count), {0x01}});
    auto at = file.begin();
    for (int i = 0; i <= nth; ++i)
    {
        at = std::search(i == 0 ? at : at + 1, file.end(), head.begin(), head.end());
        if (at == file.end())
            return {};
    }
    const auto elements = at + static_cast<std::ptrdiff_t>(head.size() + 1 + 4);
    const auto element_end = std::find(elements, file.end(), 0xE1);
    if (element_end == file.end())
        return {};
    const std::size_t element = static_cast<std::size_t>(element_end - elements) + 1;
    if (static_cast<std::size_t>(file.end() - elements) < element * count)
        return {};
    return PDB_REFUSED_BYTES(at, elements + static_cast<std::ptrdiff_t>(element * count));
}

PDB_REFUSED_BYTES pdb_refused_store_of(TIS_DEVICE* device, const TEST_FOLDER& folder)
{
    auto manager = std::make_unique<TIS_MANAGER>(4, nullptr);
    tis_test_fill_store(manager.get(), static_cast<DEV_TIMING_MODEL_ENUM>(6));
    manager->set_device(device);
    return pdb_refused_written(folder, manager.get());
}
}  // namespace

// A device's util arrays are never written as none: a file that stores one so (with its count)
// is refused, for each family's device and each of its arrays.
TEST(TisPdbRefusedStoreTest, DeviceArrayStoredAsNoneIsRefused)
{
    TEST_FOLDER folder;
    const struct CASE
    {
        const char* name;
        std::function<TIS_DEVICE*()> device;
        std::uint32_t count;
        int nth;
    } cases[] = {
        {"group A utils", [] { return new TIS_HULM_DEVICE(1); }, TIS_HULM_UTIL_TYPE_MAX, 0},
        {"group A key maps", [] { return new TIS_HULM_DEVICE(1); }, TIS_HULM_UTIL_TYPE_MAX, 1},
        {"group B utils", [] { return new TIS_GORSE_DEVICE(1); }, TIS_GORSE_UTIL_TYPE_MAX, 0},
        {"group C utils", [] { return new TIS_WOLMERKV_DEVICE(1); }, TIS_WOLMERKV_UTIL_TYPE_MAX, 0},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PDB_REFUSED_BYTES file = pdb_refused_store_of(c.device(), folder);
        ASSERT_TRUE(pdb_refused_reads(folder, file));
        const PDB_REFUSED_BYTES array = pdb_refused_empty_array(file, c.count, c.nth);
        ASSERT_FALSE(array.empty());
        const PDB_REFUSED_BYTES none =
            pdb_refused_edit(file, array, pdb_refused_join({pdb_refused_u32(c.count), {0x00}}));
        ASSERT_NE(none, file);
        std::string refusal;
        EXPECT_FALSE(pdb_refused_reads(folder, none, &refusal));
        EXPECT_NE(refusal.find("a device array stored as none"), std::string::npos) << refusal;
    }
}

// A util member of an enumeration holds only that enumeration's values: a file whose member
// holds another value is refused when it is read, not left to fail at the member's first use.
TEST(TisPdbRefusedStoreTest, EnumerationValueOutsideItsEnumerationIsRefused)
{
    TEST_FOLDER folder;
    const DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(DEV_ELEMENT_GENERIC - 1);
    const PDB_REFUSED_BYTES file = [&] {
        auto* device = new TIS_GORSE_DEVICE(1);
        auto* comb = new TIS_GORSE_LCELL_COMB_UTIL();
        comb->set_dev_element(element);
        device->add_util(TIS_GORSE_LCELL_COMB_UTIL_ENUM, comb);
        auto* ff = new TIS_GORSE_FF_UTIL();
        ff->set_input_mode(TIS_GORSE_FF_INPUT_PACKED_F1);
        ff->set_phys_impl(TIS_GORSE_FF_PHYS_IO_RESYNC);
        device->add_util(TIS_GORSE_FF_UTIL_ENUM, ff);
        return pdb_refused_store_of(device, folder);
    }();
    ASSERT_TRUE(pdb_refused_reads(folder, file));
    // The two register members are stored side by side; each is changed alone.
    const PDB_REFUSED_BYTES ff_members =
        pdb_refused_join({pdb_refused_u32(TIS_GORSE_FF_INPUT_PACKED_F1), pdb_refused_u32(TIS_GORSE_FF_PHYS_IO_RESYNC)});
    const struct CASE
    {
        const char* name;
        PDB_REFUSED_BYTES from;
        PDB_REFUSED_BYTES to;
        const char* member;
    } cases[] = {
        {"device element past the last", pdb_refused_u32(element), pdb_refused_u32(DEV_ELEMENT_GENERIC),
         "m_dev_element"},
        {"device element not set", pdb_refused_u32(element), pdb_refused_u32(0), "m_dev_element"},
        {"register input mode past the last", ff_members,
         pdb_refused_join({pdb_refused_u32(TIS_GORSE_FF_INPUT_PACKED_F1 + 1),
                           pdb_refused_u32(TIS_GORSE_FF_PHYS_IO_RESYNC)}),
         "m_input_mode"},
        {"register implementation negative", ff_members,
         pdb_refused_join({pdb_refused_u32(TIS_GORSE_FF_INPUT_PACKED_F1), pdb_refused_u32(0xFFFFFFFFu)}),
         "m_phys_impl"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string refusal;
        EXPECT_FALSE(pdb_refused_reads(folder, pdb_refused_edit(file, c.from, c.to), &refusal));
        EXPECT_NE(refusal.find(c.member), std::string::npos) << refusal;
    }
}
