// A 128-bit digest of content for the stand-ins that keep a digest beside the data a caller
// installs (timing trees, simulation results, hard-block arcs): it tells contents apart, as a
// result's record needs; it is no cryptographic digest.  Deterministic: the same bytes give the
// same digest in every process.  Fed in pieces; an ostream over it (PLATFORM_DIGEST_STREAM)
// digests what a writer writes without keeping it.
//
// Header-only, for the stand-ins' own use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

class PLATFORM_CONTENT_DIGEST
{
public:
    void add(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        m_length += size;
        for (std::size_t i = 0; i < size; ++i)
        {
            m_word |= static_cast<std::uint64_t>(p[i]) << (8 * m_held);
            if (++m_held == 8)
                step();
        }
    }
    void add_int(std::int64_t value) { add(&value, sizeof(value)); }
    void add_double(double value) { add(&value, sizeof(value)); }
    void add_text(const std::string& text)
    {
        add_int(static_cast<std::int64_t>(text.size()));
        add(text.data(), text.size());
    }
    // The digest of everything added; never zero.
    void finish(std::uint64_t (&digest)[2])
    {
        if (m_held != 0)
            step();
        digest[0] = mix(m_a ^ m_length, 0x9e3779b97f4a7c15ull);
        digest[1] = mix(m_b ^ (m_length << 1), 0xc2b2ae3d27d4eb4full);
        if (digest[0] == 0 && digest[1] == 0)
            digest[0] = 1;
    }

private:
    static std::uint64_t mix(std::uint64_t x, std::uint64_t k)
    {
        x ^= x >> 33;
        x *= k;
        x ^= x >> 29;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 32;
        return x;
    }
    void step()
    {
        m_a = mix(m_a ^ m_word, 0x94d049bb133111ebull) + (m_b << 7 | m_b >> 57);
        m_b = mix(m_b + m_word, 0xd6e8feb86659fd93ull) ^ m_a;
        m_word = 0;
        m_held = 0;
    }
    std::uint64_t m_a = 0x165667b19e3779f9ull, m_b = 0x27d4eb2f165667c5ull;
    std::uint64_t m_word = 0;
    unsigned m_held = 0;
    std::uint64_t m_length = 0;
};

// An output stream whose every character goes into a digest.
class PLATFORM_DIGEST_STREAM : public std::ostream
{
public:
    explicit PLATFORM_DIGEST_STREAM(PLATFORM_CONTENT_DIGEST& digest) : std::ostream(nullptr), m_buffer(digest)
    {
        rdbuf(&m_buffer);
    }

private:
    class BUFFER : public std::streambuf
    {
    public:
        explicit BUFFER(PLATFORM_CONTENT_DIGEST& digest) : m_digest(digest) {}

    protected:
        int_type overflow(int_type c) override
        {
            if (c != traits_type::eof())
            {
                const char ch = static_cast<char>(c);
                m_digest.add(&ch, 1);
            }
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            m_digest.add(s, static_cast<std::size_t>(n));
            return n;
        }

    private:
        PLATFORM_CONTENT_DIGEST& m_digest;
    };
    BUFFER m_buffer;
};
