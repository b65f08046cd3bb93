// Round trips of the test class family through archives, the records'
// callbacks, and the writer's failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mem.h"
#include "msg.h"
#include "msg_test.h"
#include "pdb.h"
#include "pdb_test.h"
#include "pdb_test_classes.h"
#include "pdb_test_util.h"
#include "test_file_replace_failure.h"
#include "test_folder.h"

namespace {

// A plain linked record for the chunk-allocator case: nothing owned, so objects
// carved from a chunk are never deleted one by one.
struct TEST_LINK
{
    int m_value = 0;
    TEST_LINK* m_next = nullptr;
    TEST_POINT* m_pair = nullptr;  // 2 elements

    // Both write_root and read_root pass test_root<T>, so this one description serves both
    // directions: the writer takes the members in this order and the reader fills them in the same
    // order. Each m_member_name has to be set before the item it names.
    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_value";
        seg.value_u32(m_value);
        seg.m_member_name = "m_next";
        // The pointer is described with this class's own record, so a chain may lead back to a
        // link already met; the chunk-allocator test relies on this with a pointing to b and b to
        // a.
        seg.object_pointer(m_next, &s_thunk);
        seg.m_member_name = "m_pair";
        // The length is the constant 2, with no member to hold it. A link that is written must
        // therefore have m_pair reaching two points, as the tests set it.
        seg.dynamic_array(m_pair, &TEST_POINT::s_thunk, 2, false);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<TEST_LINK> s_thunk;
};
// The arguments are the class id, then the module, file and line that the record reports as its
// own place. The ids of the classes in this file run from 0x1A2B3C30 to 0x1A2B3C34, one for each
// class.
PDB_CLASS_THUNK<TEST_LINK> TEST_LINK::s_thunk(0x1A2B3C30, TEST_MODULE, TEST_FILE, 90);

// An owned sub-record and a second pointer that may reach the same object.
struct TEST_PAIR
{
    TEST_BITS* m_owned = nullptr;
    TEST_BITS* m_alias = nullptr;

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_owned";
        // The two pointers are described by different calls: a sub-record has one owner, while
        // object_pointer allows sharing. If both reach one TEST_BITS, the write ends with an
        // internal error and returns false.
        seg.subrecord_pointer(m_owned, &TEST_BITS::s_thunk);
        seg.m_member_name = "m_alias";
        seg.object_pointer(m_alias, &TEST_BITS::s_thunk);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<TEST_PAIR> s_thunk;
};
PDB_CLASS_THUNK<TEST_PAIR> TEST_PAIR::s_thunk(0x1A2B3C31, TEST_MODULE, TEST_FILE, 100);

// Heads of linked chains.
struct TEST_CHAINS
{
    std::vector<TEST_LINK*> m_heads;

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_heads";
        // The lambda takes the pointer by reference because the reader has to store the address of
        // the link it made in the vector's element.
        test_vector(seg, m_heads, [](TEST_SEG& s, TEST_LINK*& p) { s.object_pointer(p, &TEST_LINK::s_thunk); });
        seg.end_object();
    }
    static PDB_CLASS_THUNK<TEST_CHAINS> s_thunk;
};
PDB_CLASS_THUNK<TEST_CHAINS> TEST_CHAINS::s_thunk(0x1A2B3C32, TEST_MODULE, TEST_FILE, 105);

// A point with a tag: a pointer to a place and one to its point reach two objects at one
// address.
struct TEST_PLACE
{
    // This has to stay the first member: only then does a place have the same address as its
    // point, which makes the address alone too little to tell the two objects apart. Behind m_tag,
    // the pointer test would lose that case.
    TEST_POINT m_point;
    int m_tag = 0;

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_point";
        // The point is held by value, so its own operator describes it inside the place's record,
        // and no reference is involved.
        m_point << seg;
        seg.m_member_name = "m_tag";
        seg.value_u32(m_tag);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<TEST_PLACE> s_thunk;
};
PDB_CLASS_THUNK<TEST_PLACE> TEST_PLACE::s_thunk(0x1A2B3C33, TEST_MODULE, TEST_FILE, 115);

// Plain pointers to points and places, any number of them reaching one object.
struct TEST_REFERENCES
{
    std::vector<TEST_POINT*> m_points;
    std::vector<TEST_PLACE*> m_places;

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_points";
        test_vector(seg, m_points, [](TEST_SEG& s, TEST_POINT*& p) { s.object_pointer(p, &TEST_POINT::s_thunk); });
        seg.m_member_name = "m_places";
        test_vector(seg, m_places, [](TEST_SEG& s, TEST_PLACE*& p) { s.object_pointer(p, &TEST_PLACE::s_thunk); });
        seg.end_object();
    }
    static PDB_CLASS_THUNK<TEST_REFERENCES> s_thunk;
};
PDB_CLASS_THUNK<TEST_REFERENCES> TEST_REFERENCES::s_thunk(0x1A2B3C34, TEST_MODULE, TEST_FILE, 120);

// The objects that the pointers of `refs` reach, numbered in the order the pointers meet them
// (an object is an address with a class); -1 for a null pointer.
std::vector<long> test_object_numbers(const TEST_REFERENCES& refs)
{
    using KEY = std::pair<const void*, const PDB_THUNK_INFO*>;
    // The standard library has no hash for std::pair, so the address and the record are hashed
    // apart and combined. Equality still compares both, so a collision costs time but never merges
    // two objects.
    struct KEY_HASH
    {
        std::size_t operator()(const KEY& k) const
        {
            return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
        }
    };
    std::unordered_map<KEY, long, KEY_HASH> numbers;
    std::vector<long> out;
    auto add = [&](const void* p, const PDB_THUNK_INFO* record) {
        // The next free number is the count of objects met so far. try_emplace keeps the old
        // number when the key is already there, so the pointers A, B, A, null give 0, 1, 0, -1.
        const long next = static_cast<long>(numbers.size());
        out.push_back(p == nullptr ? -1 : numbers.try_emplace(KEY(p, record), next).first->second);
    };
    // Points are numbered before places, and one map serves both, so the places' numbers go on
    // where the points' stopped. A place and its own point get two numbers, because their records
    // differ though their addresses agree.
    for (const TEST_POINT* p : refs.m_points)
        add(p, &TEST_POINT::s_thunk);
    for (const TEST_PLACE* p : refs.m_places)
        add(p, &TEST_PLACE::s_thunk);
    return out;
}

// A shape that names the abstract root as its class, as a damaged program would.
class TEST_LIAR : public TEST_SHAPE
{
public:
    // Nothing else is overridden, so the inherited description still names TEST_SHAPE's record
    // when a liar is written.
    int kind() const override { return 9; }
};

// Writes root as the single root of a segment and returns what pdb_write_ptr returns. A refused
// write gives false, while a failure of the file itself throws past close(), which leaves the
// archive to its destructor.
template <class T>
bool write_root(const std::string& path, T* root, CLW_COMPRESSION_TYPE compression = CLW_COMPRESSION_NONE,
                const char* name = "")
{
    PDB_ARCHIVE archive(path.c_str());
    // The pointer's type is lost here, so test_root<T> has to be the one for this same T. The
    // address of p is handed on, not the object's, which lets a null root be stored too.
    void* p = root;
    const bool ok = pdb_write_ptr(&archive, name, PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, 7, compression);
    archive.close();
    return ok;
}

// Reads the root back, or returns null both when nothing could be read and when the stored root
// was null. Without alloc the caller must delete the result; with alloc the objects live in the
// chunks and must not be deleted.
template <class T>
T* read_root(const std::string& path, MEM_UTILS_CHUNK_ALLOC* alloc = nullptr, const char* name = "")
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = nullptr;
    const bool ok =
        pdb_read_ptr(&archive, name, PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, alloc, __FILE__, __LINE__, "T");
    archive.close();
    if (!ok) {
        // A read that returns false must leave the caller's pointer null, so every test that gets
        // such a failure checks this as well.
        EXPECT_EQ(p, nullptr);
    }
    return static_cast<T*>(p);
}

// Compares the copy b with the original a, member by member. An ASSERT here returns from this
// function only, so the calling test goes on and is still marked as failed.
void expect_same_root(const TEST_ROOT& a, const TEST_ROOT& b)
{
    EXPECT_EQ(b.m_u8, a.m_u8);
    EXPECT_EQ(b.m_u16, a.m_u16);
    EXPECT_EQ(b.m_i32, a.m_i32);
    EXPECT_EQ(b.m_u64, a.m_u64);
    // Floating-point values are compared by their bytes: == would accept 0.0 for -0.0 and would
    // reject a NaN that came back unchanged.
    EXPECT_EQ(std::memcmp(&b.m_float, &a.m_float, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&b.m_double, &a.m_double, sizeof(double)), 0);
    EXPECT_EQ(b.m_flag, a.m_flag);
    EXPECT_EQ(b.m_flag_ref, a.m_flag_ref);
    EXPECT_EQ(b.m_color, a.m_color);
    EXPECT_TRUE(std::equal(std::begin(a.m_fixed), std::end(a.m_fixed), std::begin(b.m_fixed)));
    EXPECT_EQ(b.m_title, a.m_title);
    EXPECT_EQ(b.m_points, a.m_points);
    EXPECT_EQ(b.m_tags, a.m_tags);
    EXPECT_EQ(b.m_pairs, a.m_pairs);
    ASSERT_NE(b.m_numbers, nullptr);
    EXPECT_EQ(*b.m_numbers, *a.m_numbers);
    ASSERT_NE(b.m_bits, nullptr);
    EXPECT_EQ(b.m_bits->m_n_bits, a.m_bits->m_n_bits);
    // The sizes have to agree before memcmp, which reads as many bytes from the copy as the
    // original has. The count check before m_counts is there for the same reason.
    ASSERT_EQ(b.m_bits->m_n_bytes, a.m_bits->m_n_bytes);
    EXPECT_EQ(std::memcmp(b.m_bits->m_data, a.m_bits->m_data, a.m_bits->m_n_bytes), 0);
    ASSERT_EQ(b.m_n_counts, a.m_n_counts);
    EXPECT_TRUE(std::equal(a.m_counts, a.m_counts + a.m_n_counts, b.m_counts));
    EXPECT_TRUE(std::equal(a.m_corners, a.m_corners + TEST_ROOT::CORNERS, b.m_corners));

    // Shapes: dynamic classes (two of them share one class id), members, bit
    // fields, the cycle through m_next, and the map reaching the same objects.
    ASSERT_EQ(b.m_shapes.size(), a.m_shapes.size());
    for (std::size_t i = 0; i < a.m_shapes.size(); ++i) {
        const TEST_SHAPE* x = a.m_shapes[i];
        const TEST_SHAPE* y = b.m_shapes[i];
        // This has to stop the function before typeid, which throws std::bad_typeid when it is
        // applied to a null pointer that is dereferenced.
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(typeid(*y), typeid(*x));
        EXPECT_EQ(y->kind(), x->kind());
        EXPECT_EQ(y->m_id, x->m_id);
        EXPECT_EQ(y->m_name, x->m_name);
        // The shapes form a ring: with three of them, index 0 leads to 1, 1 to 2, and 2 back to 0.
        // The check is on addresses within the copy, so a second instance with equal contents
        // would not pass.
        const std::size_t next = (i + 1) % a.m_shapes.size();
        EXPECT_EQ(y->m_next, b.m_shapes[next]);
        EXPECT_EQ(b.m_by_id.at(y->m_id), y);
        if (auto* sq = dynamic_cast<const TEST_SQUARE*>(x)) {
            auto* sq2 = dynamic_cast<const TEST_SQUARE*>(y);
            ASSERT_NE(sq2, nullptr);
            EXPECT_EQ(sq2->m_side, sq->m_side);
            EXPECT_EQ(sq2->m_flags_a, sq->m_flags_a);
            EXPECT_EQ(sq2->m_offset, sq->m_offset);
        }
        if (auto* big = dynamic_cast<const TEST_BIG_SQUARE*>(x)) {
            EXPECT_EQ(dynamic_cast<const TEST_BIG_SQUARE*>(y)->m_scale, big->m_scale);
        }
    }
    // The root is an object like the others: a pointer back to it must reach the copy itself,
    // neither the original nor another instance.
    EXPECT_EQ(b.m_self, &b);
}

class PdbRoundTrip : public ::testing::TestWithParam<CLW_COMPRESSION_TYPE>
{
};

TEST_P(PdbRoundTrip, EveryItemKindAndTheObjectGraphComeBack)
{
    TEST_FOLDER dir("pdbtest");
    std::unique_ptr<TEST_ROOT> original(test_make_root());
    ASSERT_TRUE(write_root(dir.file("db"), original.get(), GetParam()));
    std::unique_ptr<TEST_ROOT> copy(read_root<TEST_ROOT>(dir.file("db")));
    ASSERT_NE(copy, nullptr);
    expect_same_root(*original, *copy);

    // Written again, the copy gives the same bytes: nothing was lost or added.
    ASSERT_TRUE(write_root(dir.file("again"), copy.get(), GetParam()));
    // Equal bytes also show that nothing in the file depends on addresses, as the copy's objects
    // lie elsewhere than the original's.
    EXPECT_EQ(test_read_file(dir.file("again")), test_read_file(dir.file("db")));
}

INSTANTIATE_TEST_SUITE_P(Compression, PdbRoundTrip, ::testing::Values(CLW_COMPRESSION_NONE, CLW_COMPRESSION_ZLIB));

TEST(PdbArchive, ObjectsReachedTwiceAreStoredOnce)
{
    TEST_FOLDER dir("pdbtest");
    std::unique_ptr<TEST_ROOT> one(test_make_root());
    std::unique_ptr<TEST_ROOT> two(test_make_root());
    // Two more pointers to objects that are already stored cost only their references.
    two->m_by_id[100] = two->m_shapes[0];
    two->m_by_id[101] = two->m_shapes[1];
    ASSERT_TRUE(write_root(dir.file("one"), one.get()));
    ASSERT_TRUE(write_root(dir.file("two"), two.get()));
    // Both files are written without compression, so the difference in their sizes counts the
    // stored bytes exactly: 2 * (4 + 1) = 10.
    const std::size_t extra = test_read_file(dir.file("two")).size() - test_read_file(dir.file("one")).size();
    EXPECT_EQ(extra, 2u * (4 + 1));  // two map entries: a 32-bit key and a one-byte reference each
    std::unique_ptr<TEST_ROOT> copy(read_root<TEST_ROOT>(dir.file("two")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_by_id.at(100), copy->m_shapes[0]);
    EXPECT_EQ(copy->m_by_id.at(101), copy->m_shapes[1]);
}

// Whatever the order and number of pointers, the copy's pointers reach one object exactly where
// the original's reached one object, as a plain map numbers them.  The pools pack objects closer
// than a table slot's share of memory (points 12 bytes apart, places 16), each place shares its
// address with its point, and the writer's table grows several times on the way.
TEST(PdbArchive, PointersReachOneObjectInTheCopyWhereTheyDidInTheOriginal)
{
    TEST_FOLDER dir("pdbtest");
    constexpr std::size_t POOL = 3000;
    std::vector<TEST_POINT> points(POOL);
    std::vector<TEST_PLACE> places(POOL);
    for (std::size_t i = 0; i < POOL; ++i) {
        // Each pool object has a value of its own, so comparing values also finds a pointer that
        // reaches the wrong object. Pool points count up from 0 and the places' points count down,
        // which makes 0 the one value they share.
        points[i].x = static_cast<int>(i);
        places[i].m_point.x = -static_cast<int>(i);
        places[i].m_tag = static_cast<int>(i);
    }
    std::uint32_t seed = 12345;
    auto random = [&seed](std::size_t n) {
        // The seed is fixed and the arithmetic wraps modulo 2^32, so each run builds the same
        // pointers. The low 8 bits are dropped because they repeat after short periods in a
        // generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::size_t>(seed >> 8) % n;
    };
    TEST_REFERENCES refs;
    for (int i = 0; i < 16000; ++i) {
        // Null, the same as the last one, a pool point, a place's point.
        switch (random(8)) {
        // Of the eight values, 0 gives null, 1 repeats, 2 and 3 take a place's point, and 4 to 7
        // take a pool point, so about half of the pointers go to the pool.
        case 0:
            refs.m_points.push_back(nullptr);
            break;
        case 1:
            // back() on an empty vector is undefined, so a repeat drawn first becomes a null
            // pointer. A repeat that follows a null is null too.
            refs.m_points.push_back(refs.m_points.empty() ? nullptr : refs.m_points.back());
            break;
        case 2:
        case 3:
            refs.m_points.push_back(&places[random(POOL)].m_point);
            break;
        default:
            refs.m_points.push_back(&points[random(POOL)]);
            break;
        }
        const std::size_t kind = random(8);
        // Here a repeat drawn while the vector is empty falls through to a random place instead of
        // null. Each round adds one pointer to either vector, and the comparison loop below counts
        // on their equal lengths.
        refs.m_places.push_back(kind == 0 ? nullptr
                                : kind == 1 && !refs.m_places.empty() ? refs.m_places.back()
                                                                      : &places[random(POOL)]);
    }
    const std::vector<long> expected = test_object_numbers(refs);
    ASSERT_TRUE(write_root(dir.file("db"), &refs));

    std::unique_ptr<TEST_REFERENCES> copy(read_root<TEST_REFERENCES>(dir.file("db")));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->m_points.size(), refs.m_points.size());
    ASSERT_EQ(copy->m_places.size(), refs.m_places.size());
    // Addresses can't be compared between the original and the copy, but the numbering can: it is
    // equal exactly when the pointers fall into the same groups, with nulls in the same positions.
    EXPECT_EQ(test_object_numbers(*copy), expected);
    for (std::size_t i = 0; i < refs.m_points.size(); ++i) {
        // Nullness is compared with an ASSERT first, so that testing the original's pointer alone
        // is enough before both are dereferenced.
        ASSERT_EQ(copy->m_points[i] == nullptr, refs.m_points[i] == nullptr);
        if (refs.m_points[i] != nullptr) {
            EXPECT_EQ(*copy->m_points[i], *refs.m_points[i]);
        }
        ASSERT_EQ(copy->m_places[i] == nullptr, refs.m_places[i] == nullptr);
        if (refs.m_places[i] != nullptr) {
            EXPECT_EQ(copy->m_places[i]->m_tag, refs.m_places[i]->m_tag);
        }
    }
    // The copy's objects lie elsewhere and apart: written again, they give the same bytes.
    ASSERT_TRUE(write_root(dir.file("again"), copy.get()));
    EXPECT_EQ(test_read_file(dir.file("again")), test_read_file(dir.file("db")));

    // TEST_REFERENCES holds plain pointers and frees nothing they reach, so the test deletes the
    // objects itself. The map lets only the first pointer to each address delete it; without it,
    // repeated pointers would be deleted twice.
    std::unordered_map<const void*, bool> made;
    for (TEST_POINT* p : copy->m_points)
        if (p != nullptr && made.emplace(p, true).second)
            delete p;
    for (TEST_PLACE* p : copy->m_places)
        if (p != nullptr && made.emplace(p, true).second)
            delete p;
}

TEST(PdbArchive, SegmentsAreFilesNamedAfterArchiveSegmentAndExtension)
{
    TEST_FOLDER dir("pdbtest");
    const std::string base = dir.file("dev");
    EXPECT_EQ(PDB_BASE_SEGMENT::filename(base.c_str(), ".seu", PDB_DDB_SEG_BASE::extension()), base + ".seu");
    PDB_ARCHIVE archive(base.c_str());
    // The second overload takes the name from the archive object, and must agree with the one that
    // is given the name as text.
    EXPECT_EQ(PDB_BASE_SEGMENT::filename(archive, "", PDB_DDB_SEG_BASE::extension()), base);

    std::unique_ptr<TEST_ROOT> root(test_make_root());
    ASSERT_TRUE(write_root(base, root.get(), CLW_COMPRESSION_NONE, ".seu"));
    // The archive object opened above has made no file of its own: the folder lists the written
    // segment and nothing else.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"dev.seu"});
    // Another segment of the same archive is not there.
    EXPECT_EQ(read_root<TEST_ROOT>(base, nullptr, ""), nullptr);
    std::unique_ptr<TEST_ROOT> copy(read_root<TEST_ROOT>(base, nullptr, ".seu"));
    EXPECT_NE(copy, nullptr);
}

TEST(PdbArchive, NullRootAndMissingFileReadAsNothing)
{
    TEST_FOLDER dir("pdbtest");
    TEST_ROOT* none = nullptr;
    // Writing a null root succeeds and makes a file. Reading that file gives null, as a missing
    // file does, so read_root's result alone doesn't tell the two apart.
    ASSERT_TRUE(write_root(dir.file("empty"), none));
    EXPECT_EQ(read_root<TEST_ROOT>(dir.file("empty")), nullptr);
    EXPECT_EQ(read_root<TEST_ROOT>(dir.file("missing")), nullptr);
    EXPECT_EQ(read_root<TEST_ROOT>(dir.file("no_folder/missing")), nullptr);
}

TEST(PdbArchive, ClosedArchiveIsRefusedWithAnInternalError)
{
    TEST_FOLDER dir("pdbtest");
    // The capture has to exist before the calls whose messages it is to count.
    MSG_TEST_CAPTURE capture;
    PDB_ARCHIVE archive(dir.file("db").c_str());
    archive.close();
    void* p = nullptr;
    // On a closed archive both calls return false instead of throwing, and each posts one internal
    // error, which makes the two counted below. Nothing is created in the folder.
    EXPECT_FALSE(pdb_write_ptr(&archive, "", "", &test_root<TEST_ROOT>, &p, -1, CLW_COMPRESSION_NONE));
    EXPECT_FALSE(pdb_read_ptr(&archive, "", "", &test_root<TEST_ROOT>, &p, nullptr, "f", 1, "T"));
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 2u);
    EXPECT_TRUE(dir.names().empty());
}

TEST(PdbArchive, RootReadThroughItsAbstractBaseKeepsItsOwnClass)
{
    TEST_FOLDER dir("pdbtest");
    TEST_CIRCLE_B circle;
    circle.m_id = 42;
    ASSERT_TRUE(write_root(dir.file("db"), &circle));

    // The caller asks for the base, but the object made is of the class recorded in the file. That
    // is how a root whose static type is abstract can be read at all.
    std::unique_ptr<TEST_SHAPE> shape(read_root<TEST_SHAPE>(dir.file("db")));
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(dynamic_cast<TEST_CIRCLE_B*>(shape.get()), nullptr);
    EXPECT_EQ(shape->m_id, 42);

    std::unique_ptr<TEST_CIRCLE_B> same(read_root<TEST_CIRCLE_B>(dir.file("db")));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->kind(), 4);
}

TEST(PdbArchive, PointerToAnotherClassIsRefused)
{
    TEST_FOLDER dir("pdbtest");
    TEST_CIRCLE_A circle;
    ASSERT_TRUE(write_root(dir.file("db"), &circle));
    // Same class id, another class.
    EXPECT_THROW(read_root<TEST_CIRCLE_B>(dir.file("db")), PDB_DATABASE_EXCEPTION);
    // Sharing TEST_SHAPE as a root class isn't enough: a stored circle is refused where a square
    // is expected, just as it is for the unrelated TEST_ROOT.
    EXPECT_THROW(read_root<TEST_SQUARE>(dir.file("db")), PDB_DATABASE_EXCEPTION);
    EXPECT_THROW(read_root<TEST_ROOT>(dir.file("db")), PDB_DATABASE_EXCEPTION);
}

TEST(PdbArchive, ChunkAllocatorServesObjectsAndClassArrays)
{
    TEST_FOLDER dir("pdbtest");
    TEST_POINT pair_a[2] = {{1, 2, 3.0f}, {4, 5, 6.0f}};
    TEST_POINT pair_b[2] = {{7, 8, 9.0f}, {10, 11, 12.0f}};
    TEST_LINK a, b;
    a.m_value = 1;
    b.m_value = 2;
    a.m_next = &b;
    b.m_next = &a;
    a.m_pair = pair_a;
    b.m_pair = pair_b;
    ASSERT_TRUE(write_root(dir.file("db"), &a));

    MEM_UTILS_CHUNK_ALLOC chunks(true);
    // The result is a plain pointer that is never deleted, since the chunks own the links and
    // their pairs. It may be used only while chunks exists.
    TEST_LINK* x = read_root<TEST_LINK>(dir.file("db"), &chunks);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->m_next, nullptr);
    EXPECT_EQ(x->m_value, 1);
    EXPECT_EQ(x->m_next->m_value, 2);
    EXPECT_EQ(x->m_next->m_next, x);
    EXPECT_EQ(x->m_next->m_pair[1], pair_b[1]);
    std::uint64_t count = 0;
    // A class array keeps its 64-bit element count in the 8 bytes before its first element. The
    // count is copied out with memcpy, so no integer pointer is formed into the array's storage.
    std::memcpy(&count, reinterpret_cast<unsigned char*>(x->m_pair) - 8, 8);
    EXPECT_EQ(count, 2u);
    // This is a lower bound, as padding may add to it. With 12-byte points, and links of 24 bytes
    // on a 64-bit platform, it comes to 2 * 24 + 2 * (8 + 24) = 112 bytes.
    EXPECT_GE(chunks.get_allocated_bytes(), 2 * sizeof(TEST_LINK) + 2 * (8 + 2 * sizeof(TEST_POINT)));
}

// Objects are filled depth first, in the writer as in the reader: the links of one chain are
// stored and made one after another (here carved in turn from a chunk allocator), whatever the
// number of chains, and more data than the writer keeps in one block reads back whole.
TEST(PdbArchive, ChainsAreMadeOneLinkAfterAnother)
{
    TEST_FOLDER dir("pdbtest");
    constexpr int CHAINS = 64;
    constexpr int LINKS = 1600;  // about 40 bytes stored each: more than 4 MB of data
    TEST_POINT pair[2] = {{1, 2, 3.0f}, {4, 5, 6.0f}};
    // The vector gets its full size at once, because the links point at one another and growing it
    // later would move them.
    std::vector<TEST_LINK> links(CHAINS * LINKS);
    TEST_CHAINS chains;
    for (int c = 0; c < CHAINS; ++c) {
        for (int i = 0; i < LINKS; ++i) {
            TEST_LINK& link = links[static_cast<std::size_t>(c * LINKS + i)];
            link.m_value = c * LINKS + i;
            link.m_pair = pair;
            // Neighbours in the vector are neighbours in the chain. The last link, at i = 1599,
            // ends its chain, or it would run on into the next one.
            link.m_next = i + 1 < LINKS ? &link + 1 : nullptr;
        }
        chains.m_heads.push_back(&links[static_cast<std::size_t>(c * LINKS)]);
    }
    ASSERT_TRUE(write_root(dir.file("db"), &chains));

    MEM_UTILS_CHUNK_ALLOC chunks(true);
    // No destructor runs for an object in the chunks, so the heap buffer of its vector has to be
    // moved out below to be freed.
    TEST_CHAINS* copy = read_root<TEST_CHAINS>(dir.file("db"), &chunks);
    ASSERT_NE(copy, nullptr);
    // The objects belong to the chunks; the vector of heads is the copy's own.
    const std::vector<TEST_LINK*> heads = std::move(copy->m_heads);
    ASSERT_EQ(heads.size(), std::size_t(CHAINS));
    int read = 0;
    int apart = 0;
    for (int c = 0; c < CHAINS; ++c) {
        int i = 0;
        for (const TEST_LINK* link = heads[static_cast<std::size_t>(c)]; link != nullptr;
             link = link->m_next, ++i) {
            // This also ends the loop if a damaged copy links back into itself.
            ASSERT_LT(i, LINKS);
            ASSERT_EQ(link->m_value, c * LINKS + i);
            ASSERT_EQ(link->m_pair[1], pair[1]);
            ++read;
            // A link and the next one, with the link's pair between them, unless a new chunk
            // began there.
            const auto distance = reinterpret_cast<std::uintptr_t>(link->m_next) - reinterpret_cast<std::uintptr_t>(link);
            // A link, a count and a pair take about 24 + 8 + 24 = 56 bytes on a 64-bit platform,
            // well under 256. The distance is unsigned, so a next link at a lower address wraps to
            // a huge value and counts as apart.
            if (i > 0 && link->m_next != nullptr && distance > 256)
                ++apart;
        }
    }
    EXPECT_EQ(read, CHAINS * LINKS);
    // The limit is 102400 / 100 = 1024 steps. If the 64 chains were made in turn, one link from
    // each, neighbours would lie about 64 * 56 = 3584 bytes apart and nearly every step would
    // count.
    EXPECT_LT(apart, read / 100);
}

TEST(PdbArchive, CompressionShrinksRepetitiveData)
{
    TEST_FOLDER dir("pdbtest");
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    root->m_points.assign(5000, TEST_POINT{1, 2, 3.0f});
    ASSERT_TRUE(write_root(dir.file("plain"), root.get(), CLW_COMPRESSION_NONE));
    ASSERT_TRUE(write_root(dir.file("zlib"), root.get(), CLW_COMPRESSION_ZLIB));
    // The plain file holds 5000 equal points of 12 bytes, 60000 bytes for these alone, and the
    // compressed one must be less than a tenth of its whole size.
    EXPECT_LT(test_read_file(dir.file("zlib")).size() * 10, test_read_file(dir.file("plain")).size());
    std::unique_ptr<TEST_ROOT> copy(read_root<TEST_ROOT>(dir.file("zlib")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_points, root->m_points);
}

// Megabytes of payload from a few kilobytes of stream: read back whole.
TEST(PdbArchive, CompressedPayloadManyTimesItsFileReadsWhole)
{
    TEST_FOLDER dir("pdbtest");
    // The constructor takes a number of bits: 6 << 23 is 50331648 bits, which makes 6291456 bytes.
    std::unique_ptr<TEST_BITS> bits(new TEST_BITS(6u << 23));  // 6 MB of bytes
    // Marks at the start, the middle and the end make a payload that was cut short or shifted
    // differ from the original.
    bits->m_data[0] = 0x11;
    bits->m_data[bits->m_n_bytes / 2] = 0x22;
    bits->m_data[bits->m_n_bytes - 1] = 0x33;
    ASSERT_TRUE(write_root(dir.file("zlib"), bits.get(), CLW_COMPRESSION_ZLIB));
    // The file must stay below a hundredth of the payload, about 63 kB. Otherwise the test
    // wouldn't reach the case it is for, so it stops here.
    ASSERT_LT(test_read_file(dir.file("zlib")).size() * 100, bits->m_n_bytes);
    std::unique_ptr<TEST_BITS> copy(read_root<TEST_BITS>(dir.file("zlib")));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->m_n_bytes, bits->m_n_bytes);
    EXPECT_EQ(std::memcmp(copy->m_data, bits->m_data, bits->m_n_bytes), 0);
}

TEST(PdbWrite, FailedWriteThrowsAndKeepsTheOldFile)
{
    TEST_FOLDER dir("pdbtest");
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    ASSERT_TRUE(write_root(dir.file("db"), root.get()));
    const std::string before = test_read_file(dir.file("db"));

    // The object has to differ from what is stored, or a file that was replaced by mistake would
    // still equal the bytes kept in before.
    root->m_title = "changed";
    // A full disk, and an allocation that fails once the temporary file is made.
    for (void (*inject)(bool) : {&pdb_test_fail_writes, &pdb_test_fail_write_allocation})
    {
        inject(true);
        // One write goes to a name that exists and one to a new name: the first must leave the old
        // contents, the second must leave no file. EXPECT rather than ASSERT lets the test reach
        // inject(false) even when a check fails.
        EXPECT_THROW(write_root(dir.file("db"), root.get()), PDB_DATABASE_EXCEPTION);
        EXPECT_THROW(write_root(dir.file("new"), root.get(), CLW_COMPRESSION_ZLIB), PDB_DATABASE_EXCEPTION);
        inject(false);
    }

    EXPECT_EQ(test_read_file(dir.file("db")), before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"db"});  // no temporary file left, no new file
}

TEST(PdbWrite, SaveThatCannotBeSyncedOrPutInPlaceThrowsAndKeepsTheOldFile)
{
    for (const char* step : {"sync", "rename"})
        for (const CLW_COMPRESSION_TYPE compression : {CLW_COMPRESSION_NONE, CLW_COMPRESSION_ZLIB})
        {
            SCOPED_TRACE(std::string("failing at the ") + step + (compression == CLW_COMPRESSION_ZLIB ? ", zlib" : ""));
            // The folder is made inside the loop, so each of the four combinations starts empty
            // and the list of names at the end holds its own files only.
            TEST_FOLDER dir("pdbtest");
            std::unique_ptr<TEST_ROOT> root(test_make_root());
            ASSERT_TRUE(write_root(dir.file("db"), root.get(), compression));
            const std::string before = test_read_file(dir.file("db"));
            root->m_title = "changed";
            {
                // The inner braces end this object's life before the files are examined, which
                // keeps the failure to the two writes.
                const TEST_FILE_REPLACE_FAILURE failure(step);
                EXPECT_THROW(write_root(dir.file("db"), root.get(), compression), PDB_DATABASE_EXCEPTION);
                EXPECT_THROW(write_root(dir.file("new"), root.get(), compression), PDB_DATABASE_EXCEPTION);
            }
            EXPECT_EQ(test_read_file(dir.file("db")), before);
            EXPECT_EQ(dir.names(), std::vector<std::string>{"db"});
        }
}

TEST(PdbWrite, FailedFolderSyncAfterTheRenameThrows)
{
    TEST_FOLDER dir("pdbtest");
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    pdb_test_fail_folder_sync(true);
    // An exception from this step doesn't mean that the old file is still there: unlike a failed
    // sync or rename of the file, it comes when the new contents are already in place and
    // readable.
    EXPECT_THROW(write_root(dir.file("db"), root.get()), PDB_DATABASE_EXCEPTION);
    pdb_test_fail_folder_sync(false);
    // The file was renamed into place before its folder failed to sync; no temporary is left.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"db"});
    std::unique_ptr<TEST_ROOT> copy(read_root<TEST_ROOT>(dir.file("db")));
    EXPECT_NE(copy, nullptr);
}

TEST(PdbWrite, UnwritableFolderThrows)
{
    TEST_FOLDER dir("pdbtest");
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    // The writer doesn't create missing folders. Reading from such a path gives null, but writing
    // to it throws.
    EXPECT_THROW(write_root(dir.file("no_folder/db"), root.get()), PDB_DATABASE_EXCEPTION);
}

TEST(PdbWrite, SharedSubRecordIsAnInternalErrorAndNothingIsWritten)
{
    TEST_FOLDER dir("pdbtest");
    MSG_TEST_CAPTURE capture;
    TEST_BITS bits(8);
    TEST_PAIR pair;
    pair.m_owned = &bits;
    pair.m_alias = &bits;
    // The mistake lies in the object graph and not in the file, so the write returns false instead
    // of throwing, with one message for the shared object.
    EXPECT_FALSE(write_root(dir.file("db"), &pair));
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
    EXPECT_TRUE(dir.names().empty());

    // Two different objects are fine.
    TEST_BITS other(8);
    pair.m_alias = &other;
    // The refused write leaves nothing behind that would stop a later one to the same path.
    EXPECT_TRUE(write_root(dir.file("db"), &pair));
}

TEST(PdbWrite, InternalErrorOutsideAReadOrWriteIsPostedAndReturns)
{
    MSG_TEST_CAPTURE capture;
    // The arguments are formatted as with printf. With no read or write to abandon, the call posts
    // a message that isn't fatal and comes back to its caller.
    pdb_internal_error("size < %s", "PDB_MAX_COLLECTION_SIZE");
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MSG_TEST_INTERNAL_ERROR);
    EXPECT_FALSE(messages[0].fatal);
    EXPECT_EQ(messages[0].text, "size < PDB_MAX_COLLECTION_SIZE");
}

TEST(PdbRead, AbstractClassInTheArchiveIsRefusedNotCreated)
{
    TEST_FOLDER dir("pdbtest");
    TEST_LIAR liar;  // stored under the abstract root's class
    // The cast makes T the abstract root, so the object is written through TEST_SHAPE's
    // description, as the read below expects.
    ASSERT_TRUE(write_root(dir.file("db"), static_cast<TEST_SHAPE*>(&liar)));
    EXPECT_THROW(read_root<TEST_SHAPE>(dir.file("db")), PDB_DATABASE_EXCEPTION);
}

TEST(PdbRead, ExceptionReportPostsAnErrorNamingTheFile)
{
    MSG_TEST_CAPTURE capture;
    PDB_DATABASE_EXCEPTION("/x/db", "the file is truncated").report();
    PDB_OLD_VERSION("/x/old", "format version 0 is no longer read").report();
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, MSG_TEST_ERROR);
    EXPECT_NE(messages[0].text.find("/x/db"), std::string::npos);
    EXPECT_NE(messages[0].text.find("truncated"), std::string::npos);
    EXPECT_NE(messages[1].text.find("/x/old"), std::string::npos);
    // The reason given above doesn't contain these words, so they come from the exception's own
    // report.
    EXPECT_NE(messages[1].text.find("older version"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Records and their callbacks

TEST(PdbRecord, RecordsKeepWhatTheyWereGiven)
{
    // The root of a class is the top of its inheritance chain; a class without a base, such as
    // TEST_POINT, is its own root.
    EXPECT_EQ(TEST_BIG_SQUARE::s_thunk.get_root(), &TEST_SHAPE::s_thunk);
    EXPECT_EQ(TEST_SHAPE::s_thunk.get_root(), &TEST_SHAPE::s_thunk);
    EXPECT_EQ(TEST_POINT::s_thunk.get_root(), &TEST_POINT::s_thunk);
    EXPECT_TRUE(TEST_BIG_SQUARE::s_thunk.is_virtual());
    EXPECT_FALSE(TEST_POINT::s_thunk.is_virtual());
    EXPECT_TRUE(TEST_SHAPE::s_thunk.is_abstract());
    EXPECT_FALSE(TEST_SQUARE::s_thunk.is_first());
    EXPECT_EQ(TEST_BIG_SQUARE::s_thunk.get_size(), sizeof(TEST_BIG_SQUARE));
    EXPECT_EQ(TEST_BIG_SQUARE::s_thunk.get_class_id(), 0x1A2B3C12u);
    EXPECT_STREQ(TEST_BIG_SQUARE::s_thunk.get_module(), TEST_MODULE);
    EXPECT_EQ(TEST_BIG_SQUARE::s_thunk.get_line(), 50);
    EXPECT_EQ(test_int_thunk.get_class_id(), 0u);
    EXPECT_EQ(test_int_thunk.get_root(), &test_int_thunk);
    // Equal ids, two classes.
    EXPECT_FALSE(TEST_CIRCLE_A::s_thunk.same_class(&TEST_CIRCLE_B::s_thunk));
}

TEST(PdbRecord, ThunkInfoNamesTheDynamicClass)
{
    TEST_BIG_SQUARE big;
    TEST_SHAPE* shape = &big;
    // The base's record is asked, but the object answers with its own class. Where no virtual
    // class is involved, as with the point and the vector below, a record names itself.
    EXPECT_EQ(TEST_SHAPE::s_thunk.thunk_info(shape), &TEST_BIG_SQUARE::s_thunk);
    EXPECT_EQ(TEST_SHAPE::s_thunk.this_ptr(shape), static_cast<void*>(&big));
    TEST_POINT point;
    EXPECT_EQ(TEST_POINT::s_thunk.thunk_info(&point), &TEST_POINT::s_thunk);
    std::vector<int> v;
    EXPECT_EQ(test_int_vector_thunk.thunk_info(&v), &test_int_vector_thunk);
    EXPECT_EQ(PDB_THUNK_INFO::from(point << PDB_MAGIC{}), &TEST_POINT::s_thunk);
}

TEST(PdbRecord, AbstractClassCreationIsAFatalInternalError)
{
    struct CASE
    {
        const char* text;
        void (*call)();
    };
    // The lambdas capture nothing, so they convert to the plain function pointers in CASE. The
    // three texts differ by their endings, which shows which of the calls reported the error.
    const CASE cases[] = {
        {"Class was declared abstract, but it is not.\n", [] { TEST_SHAPE::s_thunk.allocate_object(nullptr); }},
        {"Class was declared abstract, but it is not 2.\n", [] { TEST_SHAPE::s_thunk.allocate_array(2, nullptr); }},
        {"Class was declared abstract, but it is not 3.\n", [] {
             // The storage has the size and alignment of a concrete shape, so the class being
             // abstract is the only thing wrong with the call.
             alignas(TEST_SQUARE) unsigned char storage[sizeof(TEST_SQUARE)];
             TEST_SHAPE::s_thunk.construct(storage);
         }},
    };
    MSG_TEST_CAPTURE capture;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FATAL_INTERNAL_ERROR_IN(c.call(), c.text, TEST_MODULE, TEST_FILE);
        // Reported at the record's own place.
        ASSERT_FALSE(capture.messages().empty());
        EXPECT_EQ(capture.messages().back().file, TEST_FILE);
        EXPECT_EQ(capture.messages().back().line, 30);
    }
    // allocate (role 1) of an abstract class works like any other.
    void* p = TEST_SHAPE::s_thunk.allocate(16);
    // The memory comes zeroed, and index 15 is the last of the 16 bytes asked for.
    EXPECT_EQ(static_cast<unsigned char*>(p)[15], 0);
    pdb_free_object(p);
}

TEST(PdbRecord, ClassArraysFromTheChunkCarryTheirCount)
{
    MEM_UTILS_CHUNK_ALLOC enabled(true);
    MEM_UTILS_CHUNK_ALLOC disabled(false);
    // An array of no elements still gets a pointer with a count before it. The count variable
    // starts at 99, so the 0 found below must have come from memory.
    void* empty = TEST_POINT::s_thunk.allocate_array(0, &enabled);
    std::uint64_t count = 99;
    std::memcpy(&count, static_cast<unsigned char*>(empty) - 8, 8);
    EXPECT_EQ(count, 0u);

    TEST_POINT* three = static_cast<TEST_POINT*>(TEST_POINT::s_thunk.allocate_array(3, &enabled));
    std::memcpy(&count, reinterpret_cast<unsigned char*>(three) - 8, 8);
    EXPECT_EQ(count, 3u);
    // The elements are constructed, not just reserved: the last of the three equals a default
    // point.
    EXPECT_EQ(three[2], TEST_POINT{});

    // Disabled: a heap array; allocate_object still takes chunk memory.
    const std::size_t before = disabled.get_allocated_bytes();
    // An allocator made with false leaves class arrays to the heap, so its byte count stays the
    // same and the caller has to free the array with delete[].
    TEST_POINT* heap = static_cast<TEST_POINT*>(TEST_POINT::s_thunk.allocate_array(2, &disabled));
    EXPECT_EQ(disabled.get_allocated_bytes(), before);
    delete[] heap;
    // The returned pointer can be dropped, because the object lies in the allocator's memory. The
    // byte count must grow by at least one point.
    TEST_POINT::s_thunk.allocate_object(&disabled);
    EXPECT_GE(disabled.get_allocated_bytes(), before + sizeof(TEST_POINT));
}

}  // namespace
