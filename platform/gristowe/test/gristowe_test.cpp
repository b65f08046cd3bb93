/*
 * These tests compress generated text and unpack it again, once into a single buffer and once
 * through a sink, comparing the result with the original. They then feed cut, altered, extended
 * and foreign bytes and check both the result code and that the reported size is 0. The helpers
 * sample and compressed supply the input, while append and refuse are the two sinks, one that
 * collects and one that stops at once.
 */
#include "gristowe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 22-character phrase repeated and xored with i / 97, so the data compresses well without being
// one plain repetition. At i = 97 the character is 'a' (97 % 22 = 9) xored with 1.
std::string sample(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>("flash database record "[i % 22] ^ (i / 97));
    }
    return s;
}

std::vector<unsigned char> compressed(const std::string& data)
{
    // The fixed 64 bytes leave room for the zlib framing when the data is empty or tiny.
    std::vector<unsigned char> out(data.size() * 2 + 64);
    unsigned long size = out.size();
    EXPECT_EQ(zlib_compress(out.data(), &size, data.data(), data.size()), ZLIB_OK);
    out.resize(size);
    return out;
}

TEST(Gristowe, RoundTrip)
{
    for (std::size_t n : {0u, 1u, 1000u, 200000u}) {
        const std::string data = sample(n);
        const auto packed = compressed(data);
        // Very small inputs can grow, since the header and check value outweigh any saving.
        if (n > 1000) {
            EXPECT_LT(packed.size(), data.size());
        }
        // Ten bytes more than needed, so the comparison below holds only if the call sets size to
        // the true length.
        std::string back(n + 10, '\0');
        unsigned long size = back.size();
        ASSERT_EQ(zlib_uncompress(back.data(), &size, packed.data(), packed.size()), ZLIB_OK);
        EXPECT_EQ(back.substr(0, size), data);
    }
}

TEST(Gristowe, OutsideDataCannotOverrunOrPassAsGood)
{
    const std::string data = sample(5000);
    const auto packed = compressed(data);
    std::vector<char> out(4999, '\0');
    unsigned long size = out.size();

    // One byte too little room: refused, and nothing is written past the room.
    std::vector<char> guarded(out.size() + 16, 'G');
    size = out.size();
    // The buffer is 16 bytes longer than the 4999 announced, so an overrun would land in the 'G'
    // bytes instead of foreign memory.
    EXPECT_EQ(zlib_uncompress(guarded.data(), &size, packed.data(), packed.size()), ZLIB_BUF_ERROR);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(std::string(guarded.end() - 16, guarded.end()), std::string(16, 'G'));

    // The data needs only 5000 bytes, so lack of room cannot be what stops the truncated or
    // extended stream.
    std::vector<char> room(6000);
    struct CASE
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<unsigned char> flipped = packed;
    flipped[flipped.size() / 2] ^= 0xFF;
    flipped[flipped.size() / 2 + 1] ^= 0xFF;
    std::vector<unsigned char> trailing = packed;
    trailing.push_back(0);
    const std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    const CASE cases[] = {{"truncated", cut}, {"damaged", flipped}, {"trailing bytes", trailing}, {"garbage", garbage}};
    for (const auto& c : cases) {
        size = room.size();
        EXPECT_EQ(zlib_uncompress(room.data(), &size, c.bytes.data(), c.bytes.size()), ZLIB_DATA_ERROR) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
    }
}

TEST(Gristowe, CompressReportsTooSmallRoom)
{
    const std::string data = sample(5000);
    std::vector<unsigned char> out(4);
    unsigned long size = out.size();
    EXPECT_EQ(zlib_compress(out.data(), &size, data.data(), data.size()), ZLIB_BUF_ERROR);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(zlib_compress(nullptr, &size, data.data(), data.size()), ZLIB_PARAM_ERROR);
    // The input is plain text, but the null size pointer is refused before any of it is looked at.
    EXPECT_EQ(zlib_uncompress(out.data(), nullptr, data.data(), data.size()), ZLIB_PARAM_ERROR);
}

}  // namespace

namespace {

// Copies each piece into the string behind `context`, since the piece buffer is overwritten in the
// next round.
bool append(void* context, const void* data, unsigned long size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
    return true;
}

bool refuse(void*, const void*, unsigned long)
{
    return false;
}

}  // namespace

TEST(Gristowe, StreamUncompressKeepsToItsLimitAndRefusesDamage)
{
    // At 65536 bytes a piece this takes five: four full ones and a last one of 37856.
    const std::string data = sample(300000);  // several output pieces
    const std::vector<unsigned char> packed = compressed(data);
    // The truncated row loses three bytes of the four-byte check value that closes a zlib stream,
    // so the data itself is intact and only the missing end gives the damage away.
    struct ROW {
        const char* name;
        std::vector<unsigned char> input;
        unsigned long long limit;
        int result;
    } rows[] = {
        {"whole", packed, data.size(), ZLIB_OK},
        {"one byte over the limit", packed, data.size() - 1, ZLIB_BUF_ERROR},
        {"truncated", std::vector<unsigned char>(packed.begin(), packed.end() - 3), data.size(), ZLIB_DATA_ERROR},
        {"trailing byte", [&] { auto v = packed; v.push_back(0); return v; }(), data.size(), ZLIB_DATA_ERROR},
        {"not zlib", std::vector<unsigned char>(40, 0x55), data.size(), ZLIB_DATA_ERROR},
        {"empty", {}, data.size(), ZLIB_DATA_ERROR},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        std::string out;
        // Starts at a value no row expects, so a 0 after a failure proves that the call wrote it.
        unsigned long long size = 99;
        EXPECT_EQ(zlib_uncompress_stream(row.input.data(), row.input.size(), row.limit, append, &out, &size),
                  row.result);
        if (row.result == ZLIB_OK) {
            EXPECT_EQ(size, data.size());
            EXPECT_EQ(out, data);
        } else {
            EXPECT_EQ(size, 0u);
            // Pieces delivered before the failure stay in `out`, so it need not be empty, only
            // within the limit.
            EXPECT_LE(out.size(), row.limit);
        }
    }
    // Passes a null out_size as well, which the function permits.
    EXPECT_EQ(zlib_uncompress_stream(packed.data(), packed.size(), data.size(), refuse, nullptr, nullptr),
              ZLIB_SINK_ERROR);
}
