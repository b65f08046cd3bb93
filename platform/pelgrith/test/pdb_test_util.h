// Helpers of the framework's tests: raw segment files and a builder of payloads in the
// archive's documented layout.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "pdb.h"

// The archive fuzz target builds without the tests' shared support; it writes its inputs with this.
inline void test_write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void test_put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void test_put64(std::vector<unsigned char>& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline constexpr std::size_t TEST_HEADER_SIZE = 40;

// Recomputes the lengths and checksums of a segment file's header.
inline void test_fix_header(std::vector<unsigned char>& file, std::uint64_t payload_length)
{
    test_put64(file, 16, payload_length);
    test_put64(file, 24, file.size() - TEST_HEADER_SIZE);
    test_put32(file, 32,
               static_cast<std::uint32_t>(crc32_z(0, file.data() + TEST_HEADER_SIZE, file.size() - TEST_HEADER_SIZE)));
    test_put32(file, 36, static_cast<std::uint32_t>(crc32_z(0, file.data(), 36)));
}

// A whole segment file around a payload, with correct lengths and checksums.
// Appends n bytes (GCC 12 misreads a range insert at the end of a vector as out of bounds).
inline void test_append(std::vector<unsigned char>& file, const unsigned char* data, std::size_t n)
{
    const std::size_t at = file.size();
    file.resize(at + n);
    if (n != 0)
        std::memcpy(file.data() + at, data, n);
}

inline std::vector<unsigned char> test_segment_file(const std::vector<unsigned char>& payload, bool compress = false,
                                                    std::uint32_t version = 1)
{
    std::vector<unsigned char> file(TEST_HEADER_SIZE, 0);
    const unsigned char magic[8] = {'P', 'D', 'B', 'A', 'R', 'C', 'H', 0x1A};
    std::copy(magic, magic + 8, file.begin());
    test_put32(file, 8, version);
    test_put32(file, 12, compress ? 1 : 0);
    if (compress) {
        uLongf n = compressBound(payload.size());
        std::vector<unsigned char> z(n);
        compress2(z.data(), &n, payload.data(), payload.size(), 6);
        test_append(file, z.data(), n);
    } else {
        test_append(file, payload.data(), payload.size());
    }
    test_fix_header(file, payload.size());
    return file;
}

// Payload builder, in the layout of the framework's segment files.
class TEST_PAYLOAD
{
public:
    std::vector<unsigned char> bytes;

    TEST_PAYLOAD& u8(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    TEST_PAYLOAD& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    TEST_PAYLOAD& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((v >> (8 * i)) & 0xFF);
        return *this;
    }
    TEST_PAYLOAD& varint(std::uint64_t v)
    {
        while (v >= 0x80) {
            u8(static_cast<unsigned>(v & 0x7F) | 0x80);
            v >>= 7;
        }
        return u8(static_cast<unsigned>(v));
    }
    TEST_PAYLOAD& text(const std::string& s)
    {
        varint(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    TEST_PAYLOAD& append(const std::vector<unsigned char>& other)
    {
        bytes.insert(bytes.end(), other.begin(), other.end());
        return *this;
    }
    // A class entry for a record.
    TEST_PAYLOAD& class_entry(const PDB_THUNK_INFO& record)
    {
        return u32(record.get_class_id()).u8(record.is_virtual() ? 1 : 0).text(record.get_type_name());
    }
};

// The registered name of a type, as the class table holds it.
template <class T>
std::string test_type_name()
{
    const char* n = typeid(T).name();
    return n[0] == '*' ? n + 1 : n;
}
