// A plain reader of the HEX files the tests write: a byte per 32-bit address, every checksum,
// the record layout and the 64 KiB rule checked with test expectations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A plain record reader: byte per 32-bit address, every checksum and the record layout checked.
struct HEX_TEST_PARSED
{
    std::map<std::uint64_t, unsigned char> bytes;
    std::vector<unsigned> data_lengths;
    std::vector<std::uint64_t> data_addresses;  // first address of each data record, in file order
    int end_records = 0;
    bool ends_with_eof = false;
};

inline HEX_TEST_PARSED hex_test_parse(const std::string& text)
{
    HEX_TEST_PARSED out;
    std::uint64_t upper = 0;
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const std::size_t eol = text.find('\n', pos);
        EXPECT_NE(eol, std::string::npos);
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        EXPECT_EQ(line[0], ':');
        std::vector<unsigned> v;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2)
            v.push_back(unsigned(std::stoul(line.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(line.size(), 1 + 2 * v.size());
        EXPECT_EQ(line.find_first_of("abcdef"), std::string::npos);
        unsigned sum = 0;
        for (unsigned b : v)
            sum += b;
        EXPECT_EQ(sum & 0xFF, 0u) << line;
        EXPECT_EQ(v[0] + 5, v.size()) << line;
        const unsigned address = (v[1] << 8) | v[2];
        out.ends_with_eof = v[3] == 1;
        if (v[3] == 4)
            upper = std::uint64_t((v[4] << 8) | v[5]) << 16;
        else if (v[3] == 1)
            ++out.end_records;
        else
        {
            EXPECT_EQ(v[3], 0u);
            EXPECT_LE(address + v[0], 0x10000u) << "record crosses a 64 KiB boundary: " << line;
            out.data_lengths.push_back(v[0]);
            out.data_addresses.push_back(upper + address);
            for (unsigned i = 0; i < v[0]; ++i)
                EXPECT_TRUE(out.bytes.emplace(upper + address + i, v[4 + i]).second) << "address written twice";
        }
    }
    return out;
}

