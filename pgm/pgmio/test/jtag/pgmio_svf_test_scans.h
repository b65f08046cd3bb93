// Reading SVF text back in the SVF writer's tests: the scans of a file as bit strings.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

// One SDR (or SIR) statement: its length and clauses, bit 0 first; an absent clause is empty.
struct SVF_TEST_SCAN
{
    std::string kind;  // "SDR" or "SIR"
    unsigned length = 0;
    std::vector<bool> tdi, tdo, mask;
    std::size_t at = 0;  // offset of the statement in the text
    // The value of bits [from, from + n) (at most 32 of them), bit `from` lowest.
    unsigned value(const std::vector<bool>& bits, unsigned from, unsigned n) const
    {
        EXPECT_LE(n, 32u) << "a value of more than 32 bits: ask count_ones";
        unsigned v = 0;
        for (unsigned i = 0; i < n && i < 32 && from + i < bits.size(); ++i)
            v |= unsigned(bits[from + i]) << i;
        return v;
    }
    // How many of bits [from, from + n) are 1 (a run of any length).
    unsigned count_ones(const std::vector<bool>& bits, unsigned from, unsigned n) const
    {
        unsigned ones = 0;
        for (unsigned i = 0; i < n && from + i < bits.size(); ++i)
            ones += bits[from + i] ? 1u : 0u;
        return ones;
    }
};

inline std::vector<bool> svf_test_hex_bits(const std::string& hex, unsigned n)
{
    std::vector<bool> bits;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it)
    {
        const int c = std::tolower(static_cast<unsigned char>(*it));
        const unsigned d = std::isdigit(c) ? unsigned(c - '0') : unsigned(c - 'a' + 10);
        for (int b = 0; b < 4; ++b)
            bits.push_back((d >> b) & 1u);
    }
    bits.resize(n);
    return bits;
}

// Every SDR and SIR of `text` in order.
inline std::vector<SVF_TEST_SCAN> svf_test_scans(const std::string& file_text)
{
    const std::string text = "\n" + file_text;  // the first statement may open the text
    std::vector<SVF_TEST_SCAN> scans;
    std::size_t at = 0;
    while (true)
    {
        const std::size_t sdr = text.find("\nSDR ", at);
        const std::size_t sir = text.find("\nSIR ", at);
        const std::size_t start = std::min(sdr, sir);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find(';', start);
        std::string statement = text.substr(start + 1, end - start - 1);
        SVF_TEST_SCAN scan;
        scan.kind = statement.substr(0, 3);
        scan.at = start;  // offset in the file text
        scan.length = unsigned(std::stoul(statement.substr(4)));
        for (auto [name, target] : {std::pair<const char*, std::vector<bool>*>{"TDI (", &scan.tdi},
                                    {"TDO (", &scan.tdo},
                                    {"MASK (", &scan.mask}})
        {
            std::size_t p = statement.find(name);
            if (p == std::string::npos)
                continue;
            std::string hex;
            for (p += std::string(name).size(); p < statement.size() && statement[p] != ')'; ++p)
                if (std::isxdigit(static_cast<unsigned char>(statement[p])))
                    hex += statement[p];
            *target = svf_test_hex_bits(hex, scan.length);
        }
        scans.push_back(scan);
        at = end;
    }
    return scans;
}

inline std::vector<SVF_TEST_SCAN> svf_test_sdrs(const std::string& text, unsigned length = 0)
{
    std::vector<SVF_TEST_SCAN> result;
    for (const SVF_TEST_SCAN& s : svf_test_scans(text))
        if (s.kind == "SDR" && (length == 0 || s.length == length))
            result.push_back(s);
    return result;
}

inline std::size_t svf_test_count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
