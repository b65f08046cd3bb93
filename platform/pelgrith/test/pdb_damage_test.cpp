// Damaged, truncated, stale and hostile archives: every one is refused with
// PDB_DATABASE_EXCEPTION (PDB_OLD_VERSION for stale ones), none crashes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "pdb.h"
#include "pdb_test_classes.h"
#include "pdb_test_util.h"
#include "test_folder.h"

namespace {

enum OUTCOME
{
    DAMAGED,
    OLD
};

template <class T>
T* read_file_as(const std::string& path, const char* name = "", const PDB_FILE_OPTIONS* options = nullptr)
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = nullptr;
    pdb_read_ptr(&archive, name, "", &test_root<T>, &p, nullptr, __FILE__, __LINE__, "T", options);
    return static_cast<T*>(p);
}

template <class T>
void expect_refused(const std::string& path, OUTCOME outcome, const std::string& label, const char* detail = nullptr,
                    const PDB_FILE_OPTIONS* options = nullptr)
{
    try {
        std::unique_ptr<T> p(read_file_as<T>(path, "", options));
        ADD_FAILURE() << label << ": read without an exception";
    } catch (const PDB_OLD_VERSION& e) {
        EXPECT_EQ(outcome, OLD) << label << ": " << e.what();
    } catch (const PDB_DATABASE_EXCEPTION& e) {
        EXPECT_EQ(outcome, DAMAGED) << label << ": " << e.what();
        if (detail != nullptr) {
            EXPECT_EQ(e.get_detail(), detail) << label;
        }
    }
}

template <class T>
std::vector<unsigned char> written(T* root, CLW_COMPRESSION_TYPE compression)
{
    TEST_FOLDER dir("pdbtest");
    PDB_ARCHIVE archive(dir.file("db").c_str());
    void* p = root;
    EXPECT_TRUE(pdb_write_ptr(&archive, "", "", &test_root<T>, &p, -1, compression));
    return test_read_file<std::vector<unsigned char>>(dir.file("db"));
}

std::vector<unsigned char> payload_of(const std::vector<unsigned char>& file)
{
    return std::vector<unsigned char>(file.begin() + TEST_HEADER_SIZE, file.end());
}

// ---------------------------------------------------------------------------
// Whole files

TEST(PdbDamage, EveryTruncationIsRefused)
{
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    TEST_FOLDER dir("pdbtest");
    for (CLW_COMPRESSION_TYPE c : {CLW_COMPRESSION_NONE, CLW_COMPRESSION_ZLIB}) {
        const std::vector<unsigned char> file = written(root.get(), c);
        for (std::size_t n = 0; n < file.size(); ++n) {
            EXPECT_TRUE(test_write_file(dir.file("db"), std::vector<unsigned char>(file.begin(), file.begin() + n)));
            expect_refused<TEST_ROOT>(dir.file("db"), DAMAGED, "length " + std::to_string(n));
        }
    }
}

TEST(PdbDamage, FileCorruptionsAreRefused)
{
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    const std::vector<unsigned char> plain = written(root.get(), CLW_COMPRESSION_NONE);
    const std::vector<unsigned char> packed = written(root.get(), CLW_COMPRESSION_ZLIB);
    struct CASE
    {
        const char* label;
        OUTCOME outcome;
        std::function<std::vector<unsigned char>()> make;
        std::uint64_t sparse_size = 0;  // the file grown to this size, with no disk used
        const char* detail = nullptr;   // why it is refused, where the case checks it
        std::uint64_t max_payload = UINT64_MAX;  // the reader's bound on the payload
    };
    // Zeros that inflate to 64 KiB from under a kilobyte.
    const std::vector<unsigned char> zeros(std::size_t(64) << 10, 0);
    // Zeros that inflate to 32 MiB from some 32 KB: past what a read without a bound takes.
    const std::vector<unsigned char> more_zeros(std::size_t(32) << 20, 0);
    const CASE cases[] = {
        {"other magic", DAMAGED, [&] { auto f = plain; f[3] = 'X'; return f; }},
        {"byte flipped in the data", DAMAGED, [&] { auto f = plain; f[f.size() / 2] ^= 0x10; return f; }},
        {"byte flipped in compressed data", DAMAGED, [&] { auto f = packed; f[f.size() / 2] ^= 0x10; return f; }},
        {"header length changed", DAMAGED, [&] { auto f = plain; f[16] ^= 1; return f; }},
        {"byte appended", DAMAGED, [&] { auto f = plain; f.push_back(0); return f; }},
        {"byte appended, header fixed", DAMAGED,
         [&] { auto f = plain; f.push_back(0); test_fix_header(f, f.size() - TEST_HEADER_SIZE); return f; }},
        {"empty file", DAMAGED, [&] { return std::vector<unsigned char>(); }, 0,
         "the file is not a persistent database: it is shorter than a header"},
        {"newer format", DAMAGED, [&] { return test_segment_file(payload_of(plain), false, 2); }},
        {"older format", OLD, [&] { return test_segment_file(payload_of(plain), false, 0); }},
        {"unknown flag", DAMAGED, [&] { auto f = plain; f[13] = 1; test_fix_header(f, f.size() - 40); return f; }},
        {"payload length lies", DAMAGED,
         [&] { auto f = plain; test_fix_header(f, f.size() - TEST_HEADER_SIZE + 1); return f; }},
        {"compressed payload claims too much", DAMAGED,
         [&] { auto f = packed; test_fix_header(f, (f.size() - TEST_HEADER_SIZE) * 2000); return f; }},
        {"compressed payload one byte longer", DAMAGED,
         [&] {
             auto f = test_segment_file(payload_of(plain), true);
             test_fix_header(f, plain.size() - TEST_HEADER_SIZE + 1);
             return f;
         }},
        {"compressed stream cut", DAMAGED,
         [&] {
             auto f = packed;
             f.resize(f.size() - 4);
             test_fix_header(f, plain.size() - TEST_HEADER_SIZE);
             return f;
         }},
        // Refused by its header, before its size is taken in memory.
        {"100 GB of zeros", DAMAGED, [&] { return std::vector<unsigned char>(); }, std::uint64_t(100) << 30,
         "the file of 107374182400 bytes is not a persistent database"},
        // Refused by the length its header gives, before it is inflated.
        {"compressed payload over the reader's bound", DAMAGED, [&] { return test_segment_file(zeros, true); }, 0,
         "its contents are 65536 bytes, more than the 65535 bytes that a file of its kind holds", 65535},
        {"plain payload over the reader's bound", DAMAGED, [&] { return test_segment_file(zeros, false); }, 0,
         "its contents are 65536 bytes, more than the 65535 bytes that a file of its kind holds", 65535},
        {"compressed payload far beyond its file, no bound given", DAMAGED,
         [&] { return test_segment_file(more_zeros, true); }, 0,
         "its contents are 33554432 bytes, more than the 16777216 bytes that a file of its kind holds"},
    };
    TEST_FOLDER dir("pdbtest");
    for (const CASE& c : cases) {
        EXPECT_TRUE(test_write_file(dir.file("db"), c.make()));
        if (c.sparse_size != 0)
            std::filesystem::resize_file(dir.file("db"), c.sparse_size);
        PDB_FILE_OPTIONS options;
        options.max_payload_size = c.max_payload;
        expect_refused<TEST_ROOT>(dir.file("db"), c.outcome, c.label, c.detail, &options);
    }
    // The untouched files still read.
    EXPECT_TRUE(test_write_file(dir.file("db"), packed));
    std::unique_ptr<TEST_ROOT> copy(read_file_as<TEST_ROOT>(dir.file("db")));
    EXPECT_NE(copy, nullptr);
}

TEST(PdbDamage, SegmentThatIsNotAFileIsRefusedWithoutWaiting)
{
    TEST_FOLDER dir("pdbtest");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    alarm(10);  // a reader that waits for a writer to the FIFO is ended here
    // In the words a write of the same name gives.
    const std::pair<const char*, const char*> rows[] = {{"fifo", "it is not a regular file"},
                                                        {"folder", "it is a folder, not a file"}};
    for (const auto& [name, detail] : rows) {
        try {
            read_file_as<TEST_BITS>(dir.file(name));
            ADD_FAILURE() << name << ": read without an exception";
        } catch (const PDB_DATABASE_EXCEPTION& e) {
            EXPECT_EQ(e.get_detail(), detail) << name << ": " << e.what();
        }
    }
    alarm(0);
}

// A compressed file may claim a payload of up to a thousand times its size;
// the claim alone takes no memory.  Run under an address-space limit far below
// the claim (not with the sanitizers, whose shadow memory needs more).
TEST(PdbDamage, ClaimedPayloadLengthTakesNoMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limit under a sanitizer";
#else
    std::vector<unsigned char> stored(4u << 20);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    std::vector<unsigned char> file = test_segment_file({}, true);
    file.resize(TEST_HEADER_SIZE);
    file.insert(file.end(), stored.begin(), stored.end());
    test_fix_header(file, std::uint64_t(stored.size()) * 1000);  // 4 GB claimed
    TEST_FOLDER dir("pdbtest");
    EXPECT_TRUE(test_write_file(dir.file("db"), file));

    std::uint64_t vm_kb = 0;
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0)
                vm_kb = std::strtoull(line.c_str() + 7, nullptr, 10);
    }
    ASSERT_GT(vm_kb, 0u);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
    rlimit limit = old_limit;
    limit.rlim_cur = static_cast<rlim_t>(vm_kb * 1024 + (1ull << 30));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    try {
        read_file_as<TEST_BITS>(dir.file("db"));
        ADD_FAILURE() << "read without an exception";
    } catch (const PDB_DATABASE_EXCEPTION& e) {
        // Refused by the bound that a read without one takes from the file's size.
        EXPECT_NE(e.get_detail().find("its contents are 4194304000 bytes, more than the 67109504 bytes"),
                  std::string::npos)
            << e.what();
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "the claimed length was allocated";
    }
    setrlimit(RLIMIT_AS, &old_limit);
#endif
}

TEST(PdbDamage, SegmentFileUnderAnotherSegmentNameIsRefused)
{
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    TEST_FOLDER dir("pdbtest");
    EXPECT_TRUE(test_write_file(dir.file("db.seu"), written(root.get(), CLW_COMPRESSION_NONE)));
    PDB_ARCHIVE archive(dir.file("db").c_str());
    void* p = nullptr;
    EXPECT_THROW(pdb_read_ptr(&archive, ".seu", "", &test_root<TEST_ROOT>, &p, nullptr, "f", 1, "T"),
                 PDB_DATABASE_EXCEPTION);
}

// Every byte of the payload replaced by other values, with the checksums made
// right again: the reader either reads a graph or refuses the file.
namespace {

// A chain whose objects own the next one and can forget it; a negative value is refused
// when read, as a reader's own check would refuse it.
struct DAMAGE_CHAIN
{
    int m_value = 0;
    DAMAGE_CHAIN* m_next = nullptr;  // owned

    static inline int s_destroyed = 0;
    static inline int s_unlinked = 0;

    DAMAGE_CHAIN() = default;
    DAMAGE_CHAIN(const DAMAGE_CHAIN&) = delete;
    DAMAGE_CHAIN& operator=(const DAMAGE_CHAIN&) = delete;
    ~DAMAGE_CHAIN()
    {
        ++s_destroyed;
        delete m_next;
    }
    void pdb_unlink() noexcept
    {
        ++s_unlinked;
        m_next = nullptr;
    }

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_value";
        seg.value_u32(m_value);
        if (seg.m_is_reading && m_value < 0)
            pdb_internal_error("a chain value is negative");
        seg.m_member_name = "m_next";
        seg.subrecord_pointer(m_next, &s_thunk);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<DAMAGE_CHAIN> s_thunk;
};
PDB_CLASS_THUNK<DAMAGE_CHAIN> DAMAGE_CHAIN::s_thunk(0x1A2B3C50, TEST_MODULE, TEST_FILE, 120);

}  // namespace

// A read refused after objects were read destroys each of them once, after every one forgot
// the others: the owner does not delete what is released on its own.
TEST(PdbDamage, ARefusedReadDestroysTheObjectsOfClassesThatUnlink)
{
    for (int refused_at : {0, 1, 2}) {
        SCOPED_TRACE(refused_at);
        auto chain = std::make_unique<DAMAGE_CHAIN>();
        DAMAGE_CHAIN* last = chain.get();
        for (int i = 1; i < 3; ++i) {
            last->m_next = new DAMAGE_CHAIN;
            last = last->m_next;
        }
        DAMAGE_CHAIN* bad = chain.get();
        for (int i = 0; i < refused_at; ++i)
            bad = bad->m_next;
        bad->m_value = -1;
        const std::vector<unsigned char> file = written(chain.get(), CLW_COMPRESSION_NONE);
        chain.reset();

        TEST_FOLDER dir("pdbtest");
        ASSERT_TRUE(test_write_file(dir.file("db"), file));
        DAMAGE_CHAIN::s_destroyed = 0;
        DAMAGE_CHAIN::s_unlinked = 0;
        EXPECT_THROW(std::unique_ptr<DAMAGE_CHAIN>(read_file_as<DAMAGE_CHAIN>(dir.file("db"))), PDB_DATABASE_EXCEPTION);
        // An object is created when the pointer to it is read: the refused one and those before.
        const int created = refused_at + 1;
        EXPECT_EQ(DAMAGE_CHAIN::s_unlinked, created);
        EXPECT_EQ(DAMAGE_CHAIN::s_destroyed, created);
    }
}

namespace {

// A row that owns an array of cells read by value; a negative cell is refused when read.
// Cells count themselves, so an array nobody frees stays counted.
struct DAMAGE_CELL
{
    int m_value = 0;

    static inline int s_live = 0;

    DAMAGE_CELL() { ++s_live; }
    DAMAGE_CELL(const DAMAGE_CELL&) = delete;
    DAMAGE_CELL& operator=(const DAMAGE_CELL&) = delete;
    ~DAMAGE_CELL() { --s_live; }

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_value";
        seg.value_u32(m_value);
        if (seg.m_is_reading && m_value < 0)
            pdb_internal_error("a cell value is negative");
        seg.end_object();
    }
    static PDB_CLASS_THUNK<DAMAGE_CELL> s_thunk;
};
PDB_CLASS_THUNK<DAMAGE_CELL> DAMAGE_CELL::s_thunk(0x1A2B3C51, TEST_MODULE, TEST_FILE, 130);

struct DAMAGE_ROW
{
    unsigned m_n_cells = 0;
    DAMAGE_CELL* m_cells = nullptr;  // owned, m_n_cells elements

    DAMAGE_ROW() = default;
    DAMAGE_ROW(const DAMAGE_ROW&) = delete;
    DAMAGE_ROW& operator=(const DAMAGE_ROW&) = delete;
    ~DAMAGE_ROW() { delete[] m_cells; }
    void pdb_unlink() noexcept {}

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_n_cells";
        seg.value_u32(m_n_cells);
        seg.m_member_name = "m_cells";
        seg.count_u32(m_n_cells);
        seg.dynamic_array(m_cells, &DAMAGE_CELL::s_thunk, m_n_cells, false);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<DAMAGE_ROW> s_thunk;
};
PDB_CLASS_THUNK<DAMAGE_ROW> DAMAGE_ROW::s_thunk(0x1A2B3C52, TEST_MODULE, TEST_FILE, 140);

}  // namespace

// An array whose elements refuse the file is freed with the object that holds it, whichever
// element refuses.
TEST(PdbDamage, ARefusedReadFreesTheArrayWhoseElementsRefused)
{
    constexpr unsigned CELLS = 3;
    for (unsigned refused_at = 0; refused_at < CELLS; ++refused_at) {
        SCOPED_TRACE(refused_at);
        std::vector<unsigned char> file;
        {
            DAMAGE_ROW row;
            row.m_n_cells = CELLS;
            row.m_cells = new DAMAGE_CELL[CELLS];
            row.m_cells[refused_at].m_value = -1;
            file = written(&row, CLW_COMPRESSION_NONE);
        }
        ASSERT_EQ(DAMAGE_CELL::s_live, 0);

        TEST_FOLDER dir("pdbtest");
        ASSERT_TRUE(test_write_file(dir.file("db"), file));
        EXPECT_THROW(std::unique_ptr<DAMAGE_ROW>(read_file_as<DAMAGE_ROW>(dir.file("db"))), PDB_DATABASE_EXCEPTION);
        EXPECT_EQ(DAMAGE_CELL::s_live, 0);
    }
}

namespace {

// Objects that own a part (an owning pointer beside plain ones) and see another (a plain
// pointer); they count themselves, so one that nobody frees stays counted.
struct OWN_PART
{
    int m_value = 0;
    OWN_PART* m_part = nullptr;  // owned
    OWN_PART* m_seen = nullptr;  // not owned

    static inline int s_live = 0;

    OWN_PART() { ++s_live; }
    OWN_PART(const OWN_PART&) = delete;
    OWN_PART& operator=(const OWN_PART&) = delete;
    ~OWN_PART()
    {
        --s_live;
        delete m_part;
    }
    void pdb_unlink() noexcept { m_part = nullptr; }

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_value";
        seg.value_u32(m_value);
        seg.m_member_name = "m_part";
        seg.value_owner_ptr(&m_part, &s_thunk);
        seg.m_member_name = "m_seen";
        seg.object_pointer(m_seen, &s_thunk);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<OWN_PART> s_thunk;
};
PDB_CLASS_THUNK<OWN_PART> OWN_PART::s_thunk(0x1A2B3C53, TEST_MODULE, TEST_FILE, 150);

// A root whose graphs are checked for ownership: it owns two parts and takes the parts
// that nothing owns while s_adopts is set.
struct OWN_ROOT
{
    OWN_PART* m_first = nullptr;   // owned
    OWN_PART* m_second = nullptr;  // owned
    std::vector<OWN_PART*> m_adopted;

    static inline bool s_adopts = false;

    OWN_ROOT() = default;
    OWN_ROOT(const OWN_ROOT&) = delete;
    OWN_ROOT& operator=(const OWN_ROOT&) = delete;
    ~OWN_ROOT()
    {
        delete m_first;
        delete m_second;
        for (OWN_PART* part : m_adopted)
            delete part;
    }
    void pdb_unlink() noexcept
    {
        m_first = m_second = nullptr;
        m_adopted.clear();
    }
    bool pdb_adopt(void* object, const PDB_THUNK_INFO* record) noexcept
    {
        if (!s_adopts || record != &OWN_PART::s_thunk)
            return false;
        m_adopted.push_back(static_cast<OWN_PART*>(object));
        return true;
    }

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_first";
        seg.value_owner_ptr(&m_first, &OWN_PART::s_thunk);
        seg.m_member_name = "m_second";
        seg.value_owner_ptr(&m_second, &OWN_PART::s_thunk);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<OWN_ROOT> s_thunk;
};
PDB_CLASS_THUNK<OWN_ROOT> OWN_ROOT::s_thunk(0x1A2B3C54, TEST_MODULE, TEST_FILE, 160);

}  // namespace

// A graph whose root checks ownership: an object owned twice is refused; one that only a
// plain pointer reaches is taken by the root, or refuses the file when the root does not
// take it.  Either way every object the read made is freed once, with the root or at once.
TEST(PdbDamage, ObjectsThatNothingOwnsAreTakenByTheRootOrRefused)
{
    struct CASE
    {
        const char* name;
        bool owned_twice;  // m_second is m_first
        bool seen_only;    // m_first sees a part that nothing owns
        bool adopts;
        bool reads;
        int adopted;
    } cases[] = {
        {"every part owned once", false, false, false, true, 0},
        {"a part owned twice", true, false, true, false, 0},
        {"a part only seen, root takes it", false, true, true, true, 1},
        {"a part only seen, root refuses it", false, true, false, false, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file;
        {
            OWN_ROOT root;
            root.m_first = new OWN_PART;
            root.m_first->m_part = new OWN_PART;
            // Seen by a plain pointer beside its owner: owned once.
            root.m_first->m_seen = root.m_first->m_part;
            root.m_second = c.owned_twice ? root.m_first : new OWN_PART;
            OWN_PART seen_only;
            seen_only.m_value = 7;
            if (c.seen_only)
                root.m_second->m_seen = &seen_only;
            file = written(&root, CLW_COMPRESSION_NONE);
            if (c.owned_twice)
                root.m_second = nullptr;
        }
        ASSERT_EQ(OWN_PART::s_live, 0);

        TEST_FOLDER dir("pdbtest");
        ASSERT_TRUE(test_write_file(dir.file("db"), file));
        OWN_ROOT::s_adopts = c.adopts;
        if (c.reads) {
            std::unique_ptr<OWN_ROOT> read(read_file_as<OWN_ROOT>(dir.file("db")));
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->m_adopted.size(), static_cast<std::size_t>(c.adopted));
            if (c.adopted != 0) {
                EXPECT_EQ(read->m_second->m_seen, read->m_adopted[0]);
                EXPECT_EQ(read->m_adopted[0]->m_value, 7);
            }
            EXPECT_EQ(read->m_first->m_seen, read->m_first->m_part);
        } else {
            EXPECT_THROW(std::unique_ptr<OWN_ROOT>(read_file_as<OWN_ROOT>(dir.file("db"))), PDB_DATABASE_EXCEPTION);
        }
        EXPECT_EQ(OWN_PART::s_live, 0);
    }
    OWN_ROOT::s_adopts = false;
}

TEST(PdbDamage, ChangedPayloadBytesNeverCrash)
{
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    const std::vector<unsigned char> payload = payload_of(written(root.get(), CLW_COMPRESSION_NONE));
    TEST_FOLDER dir("pdbtest");
    std::size_t refused = 0;
    std::size_t read = 0;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const unsigned char b = payload[i];
        for (unsigned v : {0x00u, 0xFFu, b ^ 0x01u, b ^ 0x80u, 0x7Fu}) {
            if (v == b)
                continue;
            std::vector<unsigned char> changed = payload;
            changed[i] = static_cast<unsigned char>(v);
            EXPECT_TRUE(test_write_file(dir.file("db"), test_segment_file(changed)));
            try {
                std::unique_ptr<TEST_ROOT> copy(read_file_as<TEST_ROOT>(dir.file("db")));
                ++read;
            } catch (const PDB_DATABASE_EXCEPTION&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, payload.size());
    EXPECT_GT(read, 0u);  // changed values that still fit the layout
}

// ---------------------------------------------------------------------------
// Hand-built payloads: a TEST_BITS root (class 0) with its byte array (class 1).

struct BITS_ARCHIVE
{
    std::string segment_name;
    std::vector<const PDB_THUNK_INFO*> classes{&TEST_BITS::s_thunk, &test_u8_thunk};
    std::uint64_t class_count = 2;
    std::vector<std::uint64_t> object_classes{0};
    std::vector<unsigned char> root_data{0x01};       // pointer to object 0
    std::vector<unsigned char> object_data;           // the TEST_BITS object
    std::vector<unsigned char> extra_objects;         // more object table entries
    std::uint64_t object_count = 1;
    std::int64_t length_delta = 0;                    // added to the object's length

    BITS_ARCHIVE()
    {
        // begin, m_n_bits 12, m_n_bytes 2, count 2, array of 2 u8, end
        TEST_PAYLOAD d;
        d.u8(0xB0).varint(0).u32(12).u32(2).u32(2).u8(1).varint(1).u32(2).u8(0xAB).u8(0x0C).u8(0xE0);
        object_data = d.bytes;
    }

    std::vector<unsigned char> file() const
    {
        TEST_PAYLOAD p;
        p.text(segment_name).text("");
        p.varint(class_count);
        for (const PDB_THUNK_INFO* c : classes)
            p.class_entry(*c);
        p.varint(object_count);
        p.varint(object_classes[0]).varint(object_data.size() + length_delta);
        p.append(extra_objects);
        p.varint(root_data.size());
        p.append(root_data).append(object_data);
        return test_segment_file(p.bytes);
    }
};

TEST(PdbDamage, HostileArchivesAreRefused)
{
    TEST_FOLDER dir("pdbtest");
    {
        // The unchanged archive reads.
        EXPECT_TRUE(test_write_file(dir.file("db"), BITS_ARCHIVE().file()));
        std::unique_ptr<TEST_BITS> bits(read_file_as<TEST_BITS>(dir.file("db")));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(bits->m_n_bits, 12u);
        EXPECT_EQ(bits->m_data[0], 0xAB);
        EXPECT_EQ(bits->m_data[1], 0x0C);
    }
    auto with_data = [](std::function<void(TEST_PAYLOAD&)> f) {
        BITS_ARCHIVE a;
        TEST_PAYLOAD d;
        f(d);
        a.object_data = d.bytes;
        return a.file();
    };
    struct CASE
    {
        const char* label;
        OUTCOME outcome;
        std::function<std::vector<unsigned char>()> make;
        std::uint64_t sparse_size = 0;  // the file grown to this size, with no disk used
    };
    const CASE cases[] = {
        {"class table larger than the file", DAMAGED, [] { BITS_ARCHIVE a; a.class_count = 1u << 30; return a.file(); }},
        {"object table larger than the file", DAMAGED,
         [] { BITS_ARCHIVE a; a.object_count = 1ull << 40; return a.file(); }},
        {"object data past the end", DAMAGED, [] { BITS_ARCHIVE a; a.length_delta = 1; return a.file(); }},
        {"object data shorter than the object", DAMAGED, [] { BITS_ARCHIVE a; a.length_delta = -1; return a.file(); }},
        {"object of a class not in the table", DAMAGED, [] { BITS_ARCHIVE a; a.object_classes[0] = 7; return a.file(); }},
        {"object not reached from the root", DAMAGED,
         [] {
             BITS_ARCHIVE a;
             a.object_count = 2;
             a.extra_objects = {0x00, 0x00};  // class 0, no data
             return a.file();
         }},
        {"root pointer past the object table", DAMAGED, [] { BITS_ARCHIVE a; a.root_data = {0x05}; return a.file(); }},
        {"root pointer of a huge number", DAMAGED,
         [] { BITS_ARCHIVE a; a.root_data = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}; return a.file(); }},
        {"root item longer than its pointer", DAMAGED, [] { BITS_ARCHIVE a; a.root_data = {0x01, 0x00}; return a.file(); }},
        {"other segment name", DAMAGED, [] { BITS_ARCHIVE a; a.segment_name = ".seu"; return a.file(); }},
        {"class not registered", DAMAGED,
         [] {
             TEST_PAYLOAD p;
             p.text("").text("").varint(1).u32(0x1A2B3C02).u8(0).text("9NOT_THERE").varint(1).varint(0).varint(1);
             p.varint(1).u8(0x01).u8(0xB0);
             return test_segment_file(p.bytes);
         }},
        {"class id changed since", OLD,
         [] {
             TEST_PAYLOAD p;
             p.text("").text("").varint(1).u32(0x0BADC0DE).u8(0).text(test_type_name<TEST_BITS>());
             p.varint(1).varint(0).varint(1).varint(1).u8(0x01).u8(0xB0);
             return test_segment_file(p.bytes);
         }},
        {"class kind changed since", OLD,
         [] {
             TEST_PAYLOAD p;
             p.text("").text("").varint(1).u32(0x1A2B3C02).u8(1).text(test_type_name<TEST_BITS>());
             p.varint(1).varint(0).varint(1).varint(1).u8(0x01).u8(0xB0);
             return test_segment_file(p.bytes);
         }},
        {"class entry of a bad kind", DAMAGED,
         [] {
             TEST_PAYLOAD p;
             p.text("").text("").varint(1).u32(0x1A2B3C02).u8(7).text(test_type_name<TEST_BITS>());
             p.varint(0).varint(1).u8(0x00);
             return test_segment_file(p.bytes);
         }},
        {"object of another class than the pointer's", DAMAGED,
         [] {
             BITS_ARCHIVE a;
             a.classes = {&TEST_POINT::s_thunk, &test_u8_thunk};
             return a.file();
         }},
        {"begin of object missing", DAMAGED, [&] { return with_data([](TEST_PAYLOAD& d) { d.u8(0xB1); }); }},
        {"object begins with another class", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(1).u32(12).u32(2).u32(2).u8(1).varint(1).u32(2).u8(0).u8(0).u8(0xE0);
             });
         }},
        {"end of object missing", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(0).u32(12).u32(2).u32(2).u8(1).varint(1).u32(2).u8(0).u8(0).u8(0xE1);
             });
         }},
        {"array longer than the data", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(0).u32(0x7FFFFFF8).u32(0x0FFFFFFF).u32(0x0FFFFFFF).u8(1).varint(1).u32(0x0FFFFFFF);
             });
         }},
        {"array count differs from the class's", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(0).u32(12).u32(2).u32(2).u8(1).varint(1).u32(3).u8(0).u8(0).u8(0).u8(0xE0);
             });
         }},
        {"array of another element class", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(0).u32(12).u32(2).u32(2).u8(1).varint(0).u32(2).u8(0).u8(0).u8(0xE0);
             });
         }},
        {"array presence byte damaged", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(0).u32(12).u32(2).u32(2).u8(9).varint(1).u32(2).u8(0).u8(0).u8(0xE0);
             });
         }},
        {"computed count check fails", DAMAGED,
         [&] {
             return with_data([](TEST_PAYLOAD& d) {
                 d.u8(0xB0).varint(0).u32(12).u32(5).u32(5).u8(1).varint(1).u32(5).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xE0);
             });
         }},
    };
    for (const CASE& c : cases) {
        EXPECT_TRUE(test_write_file(dir.file("db"), c.make()));
        expect_refused<TEST_BITS>(dir.file("db"), c.outcome, c.label);
    }
}

// A class name that is short in the file but whose readable form doubles with
// every level of nesting (16 levels of a two-argument template here: a
// megabyte).
template <class X, class Y>
struct TEST_NEST
{
};
template <int N>
struct TEST_NEST_LEVEL
{
    using type = TEST_NEST<typename TEST_NEST_LEVEL<N - 1>::type, typename TEST_NEST_LEVEL<N - 1>::type>;
};
template <>
struct TEST_NEST_LEVEL<0>
{
    using type = int;
};

// An older layout of TEST_BITS: its bit count alone, the bytes zero.
void read_bits_without_bytes(PDB_BASE_SEGMENT& base, void* p);
PDB_OLDER_CLASS_THUNK<TEST_BITS> s_bits_without_bytes(&TEST_BITS::s_thunk, 0x1A2B3B02, &read_bits_without_bytes,
                                                       TEST_MODULE, TEST_FILE, 21);

void read_bits_without_bytes(PDB_BASE_SEGMENT& base, void* p)
{
    TEST_SEG& seg = static_cast<TEST_SEG&>(base);
    TEST_BITS& bits = *static_cast<TEST_BITS*>(p);
    seg.begin_object(&s_bits_without_bytes, p);
    seg.m_member_name = "m_n_bits";
    seg.value_u32(bits.m_n_bits);
    bits.m_n_bytes = (bits.m_n_bits + 7) / 8;
    bits.m_data = new unsigned char[bits.m_n_bytes]();
    seg.end_object();
}

TEST(PdbDamage, ClassIdOfAnOlderLayoutKeptByItsRecordReads)
{
    TEST_FOLDER dir("pdbtest");
    BITS_ARCHIVE a;
    a.classes[0] = &s_bits_without_bytes;
    TEST_PAYLOAD d;
    d.u8(0xB0).varint(0).u32(12).u8(0xE0);
    a.object_data = d.bytes;
    ASSERT_TRUE(test_write_file(dir.file("db"), a.file()));
    std::unique_ptr<TEST_BITS> bits(read_file_as<TEST_BITS>(dir.file("db")));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->m_n_bits, 12u);
    EXPECT_EQ(bits->m_n_bytes, 2u);

    // Written again it takes the current record and layout, which reads back.
    PDB_ARCHIVE again(dir.file("again").c_str());
    void* root = bits.get();
    ASSERT_TRUE(pdb_write_ptr(&again, "", "", &test_root<TEST_BITS>, &root, -1, CLW_COMPRESSION_NONE));
    std::unique_ptr<TEST_BITS> back(read_file_as<TEST_BITS>(dir.file("again")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_n_bytes, 2u);
}

TEST(PdbDamage, NamesFromTheFileAreShownShortAndAsStored)
{
    const std::string bomb = test_type_name<TEST_NEST_LEVEL<16>::type>();
    ASSERT_LT(bomb.size(), 200u);
    struct CASE
    {
        const char* label;
        std::string segment_name;
        std::string class_name;
        const char* shown;
    };
    const CASE cases[] = {
        {"unregistered class of a huge readable form", "", bomb, "is not registered"},
        {"unregistered class with control bytes", "", "9NOT\nTHERE\x01", "\"9NOT\\x0ATHERE\\x01\" is not registered"},
        {"segment of a long name", std::string(5000, 'S') + "\x1b", "", "the file holds segment \"SSSS"},
    };
    TEST_FOLDER dir("pdbtest");
    for (const CASE& c : cases) {
        TEST_PAYLOAD p;
        p.text(c.segment_name).text("");
        if (c.class_name.empty())
            p.varint(0);
        else
            p.varint(1).u32(0x1A2B3C02).u8(0).text(c.class_name);
        p.varint(0).varint(1).u8(0x00);
        EXPECT_TRUE(test_write_file(dir.file("db"), test_segment_file(p.bytes)));
        try {
            std::unique_ptr<TEST_BITS> bits(read_file_as<TEST_BITS>(dir.file("db")));
            ADD_FAILURE() << c.label << ": read without an exception";
        } catch (const PDB_DATABASE_EXCEPTION& e) {
            EXPECT_NE(e.get_detail().find(c.shown), std::string::npos) << c.label << ": " << e.get_detail();
            EXPECT_LT(e.get_detail().size(), 300u) << c.label;
            EXPECT_EQ(e.get_detail().find('\x1b'), std::string::npos) << c.label;
        }
    }
}

// Hostile items inside a shape and a root: strings, collections, bools, bit
// fields, sub-records, abstract objects.
TEST(PdbDamage, HostileItemsAreRefused)
{
    // A TEST_SQUARE root: class 0 TEST_SQUARE, class 1 TEST_SHAPE.
    auto square = [](std::function<void(TEST_PAYLOAD&)> shape_part, std::function<void(TEST_PAYLOAD&)> own_part,
                     const PDB_THUNK_INFO* object_class = &TEST_SQUARE::s_thunk) {
        TEST_PAYLOAD d;
        d.u8(0xB0).varint(0).u8(0xB0).varint(1);
        shape_part(d);
        d.u8(0xE0);
        own_part(d);
        d.u8(0xE0);
        TEST_PAYLOAD p;
        p.text("").text("").varint(2).class_entry(*object_class).class_entry(TEST_SHAPE::s_thunk);
        p.varint(1).varint(0).varint(d.bytes.size()).varint(1).u8(0x01).append(d.bytes);
        return test_segment_file(p.bytes);
    };
    auto good_shape = [](TEST_PAYLOAD& d) { d.u32(5).u32(2).u8('o').u8('k').varint(0); };
    auto good_own = [](TEST_PAYLOAD& d) { d.u32(7).u8(5).u8(21).u8(12).u16(0xFFB); };

    TEST_FOLDER dir("pdbtest");
    {
        EXPECT_TRUE(test_write_file(dir.file("db"), square(good_shape, good_own)));
        std::unique_ptr<TEST_SQUARE> s(read_file_as<TEST_SQUARE>(dir.file("db")));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_name, "ok");
        EXPECT_EQ(s->m_flags_a, 21u);
        EXPECT_EQ(s->m_offset, -5);
    }
    struct CASE
    {
        const char* label;
        std::vector<unsigned char> file;
    };
    const CASE cases[] = {
        {"string longer than the data", square([](TEST_PAYLOAD& d) { d.u32(5).u32(0xFFFFFFF0).u8('x'); }, good_own)},
        {"bit field of another width", square(good_shape, [](TEST_PAYLOAD& d) { d.u32(7).u8(6).u8(21).u8(12).u16(1); })},
        {"bit field wider than its width",
         square(good_shape, [](TEST_PAYLOAD& d) { d.u32(7).u8(5).u8(0xFF).u8(12).u16(1); })},
        {"object of an abstract class", square(good_shape, good_own, &TEST_SHAPE::s_thunk)},
        {"shape pointer to a point",
         [] {
             TEST_PAYLOAD d;
             d.u8(0xB0).varint(0).u8(0xB0).varint(1).u32(5).u32(0).varint(2).u8(0xE0).u32(7).u8(5).u8(1).u8(12).u16(1).u8(
                 0xE0);
             TEST_PAYLOAD point;
             point.u8(0xB0).varint(2).u32(1).u16(2).u32(0).u8(0xE0);
             TEST_PAYLOAD p;
             p.text("").text("").varint(3).class_entry(TEST_SQUARE::s_thunk).class_entry(TEST_SHAPE::s_thunk);
             p.class_entry(TEST_POINT::s_thunk);
             p.varint(2).varint(0).varint(d.bytes.size()).varint(2).varint(point.bytes.size());
             p.varint(1).u8(0x01).append(d.bytes).append(point.bytes);
             return test_segment_file(p.bytes);
         }()},
    };
    for (const CASE& c : cases) {
        EXPECT_TRUE(test_write_file(dir.file("db"), c.file));
        expect_refused<TEST_SQUARE>(dir.file("db"), DAMAGED, c.label);
    }
}

// A record with one bit field of every width from 1 to 32.
struct PDB_DAMAGE_BIT_FIELDS
{
    unsigned m_fields[32] = {};

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_fields";
        for (unsigned width = 1; width <= 32; ++width)
            m_fields[width - 1] = seg.value_bit_field(m_fields[width - 1], width, 0);
        seg.end_object();
    }

    static PDB_CLASS_THUNK<PDB_DAMAGE_BIT_FIELDS> s_thunk;
};
PDB_CLASS_THUNK<PDB_DAMAGE_BIT_FIELDS> PDB_DAMAGE_BIT_FIELDS::s_thunk(0x1A2B3CB1, TEST_MODULE, TEST_FILE, 900);

// The archive of one PDB_DAMAGE_BIT_FIELDS whose fields hold `values`, stored as the writer
// stores them; field `bad` (1-based, 0 for none) instead holds the bit just above its width,
// or, when `cut`, ends the data right after its width byte.
std::vector<unsigned char> pdb_damage_bit_fields_file(const std::uint32_t (&values)[32], unsigned bad, bool cut)
{
    TEST_PAYLOAD d;
    d.u8(0xB0).varint(0);
    for (unsigned width = 1; width <= 32; ++width) {
        d.u8(width);
        if (width == bad && cut)
            break;
        const std::uint64_t v = width == bad ? std::uint64_t(1) << width : values[width - 1];
        for (unsigned i = 0; i < (width + 7) / 8; ++i)
            d.u8(static_cast<unsigned>(v >> (8 * i)) & 0xFF);
    }
    if (!cut)
        d.u8(0xE0);
    TEST_PAYLOAD p;
    p.text("").text("").varint(1).class_entry(PDB_DAMAGE_BIT_FIELDS::s_thunk);
    p.varint(1).varint(0).varint(d.bytes.size()).varint(1).u8(0x01).append(d.bytes);
    return test_segment_file(p.bytes);
}

// Every width reads back every value it can hold, whether the field's bytes run to the end of
// the data or not; a bit above the width, or bytes the data does not hold, refuse the archive.
TEST(PdbDamage, BitFieldsOfEveryWidthReadBackAndRefuseWhatTheirWidthCannotHold)
{
    TEST_FOLDER dir("pdbtest");
    for (const std::uint32_t pattern : {0xFFFFFFFFu, 0xA5C3E187u, 0x80000001u, 0u}) {
        std::uint32_t values[32];
        PDB_DAMAGE_BIT_FIELDS fields;
        for (unsigned width = 1; width <= 32; ++width) {
            values[width - 1] = width == 32 ? pattern : pattern & ((1u << width) - 1);
            fields.m_fields[width - 1] = values[width - 1];
        }
        // As the writer stores them, and as built here: the two agree, so the cases below
        // differ from a good archive only where they say.
        EXPECT_EQ(payload_of(written(&fields, CLW_COMPRESSION_NONE)),
                  payload_of(pdb_damage_bit_fields_file(values, 0, false)));
        EXPECT_TRUE(test_write_file(dir.file("db"), pdb_damage_bit_fields_file(values, 0, false)));
        std::unique_ptr<PDB_DAMAGE_BIT_FIELDS> read(read_file_as<PDB_DAMAGE_BIT_FIELDS>(dir.file("db")));
        ASSERT_NE(read, nullptr);
        for (unsigned width = 1; width <= 32; ++width)
            EXPECT_EQ(read->m_fields[width - 1], values[width - 1]) << "width " << width;

        for (unsigned width = 1; width <= 32; ++width) {
            const std::string label = "width " + std::to_string(width);
            if (width % 8 != 0) {
                EXPECT_TRUE(test_write_file(dir.file("db"), pdb_damage_bit_fields_file(values, width, false)));
                expect_refused<PDB_DAMAGE_BIT_FIELDS>(dir.file("db"), DAMAGED, label + ", a bit above it");
            }
            EXPECT_TRUE(test_write_file(dir.file("db"), pdb_damage_bit_fields_file(values, width, true)));
            expect_refused<PDB_DAMAGE_BIT_FIELDS>(dir.file("db"), DAMAGED, label + ", its bytes cut off");
        }
    }
}

// Sixteen fields of 1 to 16 bits, passed as one run where the segment takes or puts one, else
// field by field (every object, when s_single is set).
struct PDB_DAMAGE_FIELD_RUN
{
    unsigned m_fields[16] = {};
    static inline bool s_single = false;

    void operator<<(TEST_SEG& seg)
    {
        seg.open_object(&s_thunk, this);
        seg.m_member_name = "m_fields";
        const bool run = !s_single && (seg.m_is_reading ? seg.bit_fields<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                          14, 15, 16>(m_fields)
                                                        : seg.put_bit_fields<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                                             13, 14, 15, 16>(m_fields));
        if (!run)
            for (unsigned width = 1; width <= 16; ++width)
                m_fields[width - 1] = seg.bit_field(m_fields[width - 1], width, 0);
        seg.close_object();
    }
    static PDB_CLASS_THUNK<PDB_DAMAGE_FIELD_RUN> s_thunk;
};
PDB_CLASS_THUNK<PDB_DAMAGE_FIELD_RUN> PDB_DAMAGE_FIELD_RUN::s_thunk(0x1A2B3CB2, TEST_MODULE, TEST_FILE, 901);

struct PDB_DAMAGE_FIELD_RUNS
{
    unsigned m_count = 0;
    PDB_DAMAGE_FIELD_RUN* m_runs = nullptr;

    ~PDB_DAMAGE_FIELD_RUNS() { delete[] m_runs; }
    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_count";
        seg.value_u32(m_count);
        seg.m_member_name = "m_runs";
        seg.dynamic_array(m_runs, &PDB_DAMAGE_FIELD_RUN::s_thunk, m_count, false);
        seg.end_object();
    }
    static PDB_CLASS_THUNK<PDB_DAMAGE_FIELD_RUNS> s_thunk;
};
PDB_CLASS_THUNK<PDB_DAMAGE_FIELD_RUNS> PDB_DAMAGE_FIELD_RUNS::s_thunk(0x1A2B3CB3, TEST_MODULE, TEST_FILE, 902);

// A run of fields is written as the fields one by one are, bits above each width dropped, also
// where the writer's block ends inside a run (the data outgrows one block); it reads back.
TEST(PdbDamage, BitFieldRunsAreWrittenAsSingleFields)
{
    PDB_DAMAGE_FIELD_RUNS runs;
    runs.m_count = 110'000;
    runs.m_runs = new PDB_DAMAGE_FIELD_RUN[runs.m_count];
    std::uint32_t x = 2463534242u;
    for (unsigned i = 0; i < runs.m_count; ++i)
        for (unsigned& field : runs.m_runs[i].m_fields) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            field = x;
        }
    PDB_DAMAGE_FIELD_RUN::s_single = true;
    const std::vector<unsigned char> single = written(&runs, CLW_COMPRESSION_NONE);
    PDB_DAMAGE_FIELD_RUN::s_single = false;
    const std::vector<unsigned char> run = written(&runs, CLW_COMPRESSION_NONE);
    ASSERT_GT(single.size(), std::size_t(4) << 20);
    EXPECT_TRUE(single == run);

    TEST_FOLDER dir("pdbtest");
    EXPECT_TRUE(test_write_file(dir.file("db"), run));
    std::unique_ptr<PDB_DAMAGE_FIELD_RUNS> read(read_file_as<PDB_DAMAGE_FIELD_RUNS>(dir.file("db")));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_count, runs.m_count);
    for (unsigned i = 0; i < runs.m_count; ++i)
        for (unsigned width = 1; width <= 16; ++width)
            ASSERT_EQ(read->m_runs[i].m_fields[width - 1], runs.m_runs[i].m_fields[width - 1] & ((1u << width) - 1))
                << "object " << i << ", width " << width;
}

TEST(PdbDamage, NestingDeeperThanAnyClassIsRefused)
{
    // levels nested trees of one child each, as the writer lays them out.
    auto tree_file = [](std::size_t levels) {
        TEST_PAYLOAD d;
        for (std::size_t i = 0; i < levels; ++i)
            d.u8(0xB0).varint(0).u32(i + 1 < levels ? 1 : 0).u8(0xB1);
        for (std::size_t i = 0; i < levels; ++i)
            d.u8(0xE1).u8(0xE0);
        TEST_PAYLOAD p;
        p.text("").text("").varint(1).class_entry(TEST_TREE::s_thunk);
        p.varint(1).varint(0).varint(d.bytes.size()).varint(1).u8(0x01).append(d.bytes);
        return test_segment_file(p.bytes);
    };
    TEST_FOLDER dir("pdbtest");
    {
        // A tree as deep as one written by the program reads back.
        std::unique_ptr<TEST_TREE> tree(new TEST_TREE);
        TEST_TREE* leaf = tree.get();
        for (int i = 1; i < 100; ++i) {
            leaf->m_children.resize(1);
            leaf = &leaf->m_children[0];
        }
        PDB_ARCHIVE archive(dir.file("db").c_str());
        void* p = tree.get();
        ASSERT_TRUE(pdb_write_ptr(&archive, "", "", &test_root<TEST_TREE>, &p, -1, CLW_COMPRESSION_NONE));
        ASSERT_EQ(test_read_file<std::vector<unsigned char>>(dir.file("db")), tree_file(100));
        std::unique_ptr<TEST_TREE> copy(read_file_as<TEST_TREE>(dir.file("db")));
        ASSERT_NE(copy, nullptr);
        std::size_t depth = 1;
        for (const TEST_TREE* t = copy.get(); !t->m_children.empty(); t = &t->m_children[0])
            ++depth;
        EXPECT_EQ(depth, 100u);
    }
    // Two hundred thousand levels in a few megabytes.
    EXPECT_TRUE(test_write_file(dir.file("db"), tree_file(200000)));
    expect_refused<TEST_TREE>(dir.file("db"), DAMAGED, "deep tree");
}

TEST(PdbDamage, HostileCollectionsAndSubRecordsAreRefused)
{
    // Start from a real root archive and change single items whose place is
    // known from the layout of TEST_ROOT: easier found by searching the bytes.
    std::unique_ptr<TEST_ROOT> root(test_make_root());
    for (TEST_SHAPE* s : root->m_shapes)
        delete s;
    root->m_shapes.clear();
    root->m_by_id.clear();
    root->m_tags.clear();
    root->m_points.clear();
    root->m_title = "TTTT";
    const std::vector<unsigned char> payload = payload_of(written(root.get(), CLW_COMPRESSION_NONE));

    auto replace = [&](const std::vector<unsigned char>& from, const std::vector<unsigned char>& to) {
        std::vector<unsigned char> p = payload;
        auto it = std::search(p.begin(), p.end(), from.begin(), from.end());
        EXPECT_NE(it, p.end());
        if (it != p.end()) {
            const std::size_t at = static_cast<std::size_t>(it - p.begin());
            p.erase(p.begin() + at, p.begin() + at + from.size());
            p.insert(p.begin() + at, to.begin(), to.end());
        }
        return test_segment_file(p);
    };
    // m_title: length 4 then "TTTT"; m_points: count 0, begin, end.
    const std::vector<unsigned char> title = {4, 0, 0, 0, 'T', 'T', 'T', 'T'};
    const std::vector<unsigned char> points = {0, 0, 0, 0, 0xB1, 0xE1};
    struct CASE
    {
        const char* label;
        std::vector<unsigned char> file;
    };
    const CASE cases[] = {
        {"string length beyond the data", replace(title, {0xFF, 0xFF, 0xFF, 0x7F, 'T', 'T', 'T', 'T'})},
        {"collection count beyond the data", replace(points, {0xFF, 0xFF, 0xFF, 0x0F, 0xB1, 0xE1})},
        {"collection count at the size limit", replace(points, {0xFF, 0xFF, 0xFF, 0x3F, 0xB1, 0xE1})},
        {"collection end missing", replace(points, {0, 0, 0, 0, 0xB1, 0xE0})},
        {"bool of value 2",
         [&] {
             // m_flag and m_flag_ref (both true) follow m_double.
             std::vector<unsigned char> p = payload;
             const double d = root->m_double;
             unsigned char bytes[8];
             std::memcpy(bytes, &d, 8);
             auto it = std::search(p.begin(), p.end(), bytes, bytes + 8);
             EXPECT_NE(it, p.end());
             if (it != p.end())
                 *(it + 8) = 2;
             return test_segment_file(p);
         }()},
    };
    TEST_FOLDER dir("pdbtest");
    for (const CASE& c : cases) {
        EXPECT_TRUE(test_write_file(dir.file("db"), c.file));
        expect_refused<TEST_ROOT>(dir.file("db"), DAMAGED, c.label);
    }
}

}  // namespace
