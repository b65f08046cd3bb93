// Bit arrays through a persistence archive on disk.
#include "pgmio_jtag_info.h"
#include "pdb.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using SEGMENT = PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>;

// Serves both pdb_write_ptr and pdb_read_ptr, so one function fixes how the array is stored in
// either direction. The pointer passes through a typed local because object_pointer works on a
// PGM_BIT_ARRAY*, and it is put back into root because a read starts from null and has to hand the
// new object out.
void bit_array_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    PGM_BIT_ARRAY* p = static_cast<PGM_BIT_ARRAY*>(root);
    seg.m_member_name = "ptr";
    static_cast<SEGMENT&>(seg).object_pointer(p, &PGM_BIT_ARRAY::s_thunk);
    root = p;
}

// An archive in a fresh folder, removed with it.
class ARCHIVE_DIR
{
public:
    ARCHIVE_DIR() : m_archive(std::make_unique<PDB_ARCHIVE>(m_folder.file("pcf").c_str())) {}

    bool write(const PGM_BIT_ARRAY& bits)
    {
        // The callback takes a plain void*, so the const has to go; p is a local, so the caller's
        // own pointer cannot change.
        void* p = const_cast<PGM_BIT_ARRAY*>(&bits);
        // Stored uncompressed: the damage test below finds the array's counts in the file by their
        // plain bytes.
        return pdb_write_ptr(m_archive.get(), "bits", PDB_DDB_SEG_BASE::extension(), &bit_array_root, &p, 7,
                             CLW_COMPRESSION_NONE);
    }

    // The array read back, released by the deleter through its record.
    struct RELEASE
    {
        void operator()(PGM_BIT_ARRAY* p) const
        {
            // Destruction comes first, while the object's storage is still there; only then is the
            // storage given back.
            PGM_BIT_ARRAY::s_thunk.destroy(p);
            pdb_free_object(p);
        }
    };
    std::unique_ptr<PGM_BIT_ARRAY, RELEASE> read()
    {
        void* p = nullptr;
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value. After a failed read the caller's own check for null stops the test, and
        // unique_ptr calls no deleter for a null pointer.
        EXPECT_TRUE(read_root(&p));
        return std::unique_ptr<PGM_BIT_ARRAY, RELEASE>(static_cast<PGM_BIT_ARRAY*>(p));
    }
    // Kept apart from read() so that a test can catch the exception itself and look at the raw
    // pointer afterwards.
    bool read_root(void** p)
    {
        return pdb_read_ptr(m_archive.get(), "bits", PDB_DDB_SEG_BASE::extension(), &bit_array_root, p, nullptr,
                            __FILE__, __LINE__, "PGMIO");
    }

    std::string file() const
    {
        return PDB_BASE_SEGMENT::filename(*m_archive, "bits", PDB_DDB_SEG_BASE::extension());
    }

private:
    TEST_FOLDER m_folder{"pgmiopdb"};
    std::unique_ptr<PDB_ARCHIVE> m_archive;  // closed before the folder goes
};

// The caller gives the byte count, so bytes past the array's bit count can be compared too. The
// array must have at least n bytes.
std::vector<unsigned char> bytes_of(const PGM_BIT_ARRAY& a, unsigned n)
{
    return std::vector<unsigned char>(a.data(), a.data() + n);
}

// Low byte first: 25 becomes 19 00 00 00 in hexadecimal. Four bytes are overwritten in place, so b
// must already reach to at + 3.
void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
}  // namespace

TEST(PgmBitArrayPdb, RecordAndLookups)
{
    const PDB_THUNK_INFO& record = PGM_BIT_ARRAY::s_thunk;
    EXPECT_EQ(record.get_class_id(), 0x65E5EA68u);
    EXPECT_STREQ(record.get_module(), "PGMIO");
    EXPECT_EQ(record.get_root(), &record);
    EXPECT_FALSE(record.is_virtual());
    EXPECT_EQ(record.get_size(), sizeof(PGM_BIT_ARRAY));

    const PGM_BIT_ARRAY a(5, 1);
    EXPECT_EQ(a.pdb_thunk_info(), &PGM_BIT_ARRAY::s_thunk);
    EXPECT_EQ(a << PDB_MAGIC(), &PGM_BIT_ARRAY::s_thunk);
    EXPECT_EQ(a.pdb_this_ptr(), &a);
}

TEST(PgmBitArrayPdb, RoundTripKeepsCountBufferAndBytes)
{
    PGM_BIT_ARRAY empty;
    PGM_BIT_ARRAY odd(13, 0);
    odd.copy(0x1A5Bu, 0, 0, 13);
    // Shortened: the buffer and the bits past the count are kept, and so persisted.
    PGM_BIT_ARRAY shortened(16, 1);
    shortened.resize(4);
    // 125 bytes are exactly 1000 bits. As 37 is odd, i * 37 + 11 gives no byte value twice within
    // 256 steps, so a moved or lost byte shows.
    std::vector<unsigned char> pattern(125);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<unsigned char>(i * 37 + 11);
    PGM_BIT_ARRAY large(pattern.data(), 1000, 0);

    for (const PGM_BIT_ARRAY* a : {&empty, &odd, &shortened, &large})
    {
        SCOPED_TRACE(a->n_bits());
        // A fresh archive for each array, so the segment name "bits" never meets an earlier one.
        ARCHIVE_DIR dir;
        ASSERT_TRUE(dir.write(*a));
        const auto back = dir.read();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->n_bits(), a->n_bits());
        EXPECT_EQ(back->n_bytes_allocated(), a->n_bytes_allocated());
        // An array without a buffer must come back without one. The others are compared over all
        // allocated bytes, which for the shortened array means 2 bytes although only 4 bits count.
        if (a->n_bytes_allocated() == 0)
            EXPECT_EQ(back->data(), nullptr);
        else
            EXPECT_EQ(bytes_of(*back, back->n_bytes_allocated()), bytes_of(*a, a->n_bytes_allocated()));
    }
}

TEST(PgmBitArrayPdb, WrapperReadsBackAsOwnedCopyOfItsBits)
{
    unsigned char buffer[2] = {0xC3, 0x0A};
    const PGM_BIT_ARRAY wrapper(12, buffer);
    // A wrapper owns nothing, so its allocated size is 0 although it has 12 bits. Written out like
    // that it would have more bits than bytes; what is read back must have (12 + 7) / 8 = 2 bytes
    // of its own.
    ASSERT_EQ(wrapper.n_bytes_allocated(), 0u);
    ARCHIVE_DIR dir;
    ASSERT_TRUE(dir.write(wrapper));
    const auto back = dir.read();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->n_bits(), 12u);
    EXPECT_EQ(back->n_bytes_allocated(), 2u);
    EXPECT_NE(back->data(), buffer);
    EXPECT_EQ(back->get_data_in_word(0, 12), 0x0AC3u);
}

TEST(PgmBitArrayPdb, ArchiveWithMoreBitsThanBytesIsRefused)
{
    ARCHIVE_DIR dir;
    PGM_BIT_ARRAY bits(20, 1);
    ASSERT_TRUE(dir.write(bits));

    // The stored segment: a 40-byte header and the uncompressed payload, in which the
    // array's bit count, buffer size and array count follow one another.
    std::vector<unsigned char> file = test_read_file<std::vector<unsigned char>>(dir.file());
    // 20 bits in a buffer of 3 bytes, then the byte array's count of 3, each as 32 bits with the
    // low byte first.
    const unsigned char counts[12] = {20, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
    const auto at = std::search(file.begin() + 40, file.end(), std::begin(counts), std::end(counts));
    ASSERT_NE(at, file.end());
    put32(file, static_cast<std::size_t>(at - file.begin()), 25);  // 4 bytes' worth of bits
    // The order matters: this checksum of the payload lies at offset 32, within the 36 bytes that
    // the next one covers. Both are renewed so that the read gets as far as the check of the
    // counts.
    put32(file, 32, static_cast<std::uint32_t>(crc32(0, file.data() + 40, static_cast<uInt>(file.size() - 40))));
    put32(file, 36, static_cast<std::uint32_t>(crc32(0, file.data(), 36)));
    ASSERT_TRUE(test_write_file(dir.file(), file));

    void* p = nullptr;
    try
    {
        dir.read_root(&p);
        ADD_FAILURE() << "the damaged archive was read";
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        // The text names the check that must fire: 25 bits need (25 + 7) / 8 = 4 bytes and the
        // buffer has 3.
        EXPECT_NE(e.get_detail().find("((m_n_bits + 7) / 8) <= m_n_bytes_allocated"), std::string::npos)
            << e.get_detail();
    }
    EXPECT_EQ(p, nullptr);
}
