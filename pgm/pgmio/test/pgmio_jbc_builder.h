// Byte-code files for the tests of the reader and its check, laid out as the reader expects:
// header, symbol and action names, note strings, note table, action table, symbol table,
// data section, big-endian CRC-16/X.25 at the end.  Also a writer of the compressed array
// stream (literal triples and back-references given by the test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds byte-code files and compressed array streams in memory for tests. A JBC_BUILDER gathers
// notes, action names and JBC_SYMBOL records through chained calls, and bytes() then lays them out
// in one pass without changing the builder. Names and array data go into shared pools, and the
// tables hold offsets into these pools. Header fields are patched once the section positions are
// known, and the checksum from jbc_crc16 comes last because it covers the patched header.
// JBC_STREAM is separate: it collects single bits in token order and packs them into bytes at the
// end.
struct JBC_SYMBOL
{
    std::string name;
    unsigned attributes;
    std::uint32_t value;  // scalars; arrays with data get their data-section offset
    std::uint32_t size;
    std::vector<unsigned char> data;
};

// Overwrites four bytes that must already exist, most significant first: 0x12345678 at 4 puts 0x12
// in out[4] and 0x78 in out[7]. The vector is not grown, so at + 4 must not exceed its size.
inline void jbc_put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Works bit by bit from the low end, which is why the polynomial appears in its reflected form
// 0x8408. The start value and the final inversion cancel out for empty input, which gives 0.
inline std::uint16_t jbc_crc16(const unsigned char* data, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i)
    {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

class JBC_BUILDER
{
public:
    explicit JBC_BUILDER(int format = 2) : m_format(format) {}

    JBC_BUILDER& note(const std::string& key, const std::string& value)
    {
        m_notes.push_back({key, value});
        return *this;
    }
    JBC_BUILDER& action(const std::string& name)
    {
        m_actions.push_back(name);
        return *this;
    }
    JBC_BUILDER& boolean(const std::string& name, bool value)
    {
        m_symbols.push_back({name, 0x04, value ? 1u : 0u, 1, {}});
        return *this;
    }
    JBC_BUILDER& integer(const std::string& name, std::uint32_t value)
    {
        m_symbols.push_back({name, 0x14, value, 1, {}});
        return *this;
    }
    // A Boolean array of `bits` bits, bit k set when (k * 7) % 3 == 0 unless `words` is given.
    JBC_BUILDER& array(const std::string& name, std::uint32_t bits, std::vector<std::uint32_t> words = {})
    {
        // The default pattern sets each third bit: 10 bits give k = 0, 3, 6 and 9, so one word
        // 0x249. Given words are taken as they are, and their number is not compared with `bits`.
        if (words.empty())
        {
            words.assign((bits + 31) / 32, 0);
            for (std::uint32_t k = 0; k < bits; ++k)
                if ((k * 7) % 3 == 0)
                    words[k / 32] |= 1u << (k % 32);
        }
        // Array words are stored least significant byte first, unlike the big-endian tables: 0x249
        // becomes 49 02 00 00.
        std::vector<unsigned char> data;
        for (std::uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                data.push_back(static_cast<unsigned char>(w >> (8 * i)));
        m_symbols.push_back({name, 0x0C, 0, bits, data});
        return *this;
    }
    JBC_BUILDER& symbol(JBC_SYMBOL s)
    {
        m_symbols.push_back(std::move(s));
        return *this;
    }

    std::vector<unsigned char> bytes() const
    {
        // The format 2 header has two more 4-byte fields before the section offsets and two more
        // before the counts. Hence d = 8 is added once to the offsets and twice to the counts; the
        // last count is at 48 + 16 = 64, which makes the header 68 bytes long.
        const int d = m_format == 2 ? 8 : 0;
        const std::size_t header = m_format == 2 ? 68 : 52;
        std::vector<unsigned char> names, note_strings, note_table, action_table, symbol_table, data;
        // Returns the name's offset within the name pool, not within the file. Equal names are
        // stored again each time.
        auto add_name = [&](const std::string& n) {
            const std::uint32_t at = static_cast<std::uint32_t>(names.size());
            names.insert(names.end(), n.begin(), n.end());
            names.push_back(0);
            return at;
        };
        auto be = [](std::vector<unsigned char>& out, std::uint32_t v, int n) {
            for (int i = n - 1; i >= 0; --i)
                out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        for (const JBC_SYMBOL& s : m_symbols)
        {
            // An entry takes 1 + 4 + 4 + 4 = 13 bytes in format 2 and 11 otherwise, where the name
            // offset has two bytes and so must stay below 65536.
            symbol_table.push_back(static_cast<unsigned char>(s.attributes));
            be(symbol_table, add_name(s.name), m_format == 2 ? 4 : 2);
            std::uint32_t value = s.value;
            // A symbol with data loses its own value here: the offset of its bytes in the data
            // section replaces it. A symbol without data keeps the value it was given.
            if (!s.data.empty())
            {
                value = static_cast<std::uint32_t>(data.size());
                data.insert(data.end(), s.data.begin(), s.data.end());
            }
            be(symbol_table, value, 4);
            be(symbol_table, s.size, 4);
        }
        for (const std::string& a : m_actions)
        {
            be(action_table, add_name(a), 4);
            be(action_table, 0, 4);
            be(action_table, 0, 4);
        }
        for (const auto& [key, value] : m_notes)
        {
            be(note_table, static_cast<std::uint32_t>(note_strings.size()), 4);
            note_strings.insert(note_strings.end(), key.begin(), key.end());
            note_strings.push_back(0);
            be(note_table, static_cast<std::uint32_t>(note_strings.size()), 4);
            note_strings.insert(note_strings.end(), value.begin(), value.end());
            note_strings.push_back(0);
        }
        std::vector<unsigned char> out(header, 0);
        out[0] = 'J';
        out[1] = 'A';
        out[2] = 'M';
        out[3] = m_format == 2 ? 1 : 0;
        // Each position is read just before its section is appended, so an empty section shares
        // its position with the next one.
        const std::size_t strings_at = out.size();
        out.insert(out.end(), names.begin(), names.end());
        const std::size_t note_strings_at = out.size();
        out.insert(out.end(), note_strings.begin(), note_strings.end());
        const std::size_t note_table_at = out.size();
        out.insert(out.end(), note_table.begin(), note_table.end());
        const std::size_t action_table_at = out.size();
        out.insert(out.end(), action_table.begin(), action_table.end());
        const std::size_t symbol_table_at = out.size();
        out.insert(out.end(), symbol_table.begin(), symbol_table.end());
        const std::size_t data_at = out.size();
        out.insert(out.end(), data.begin(), data.end());
        const std::size_t crc_at = out.size();
        jbc_put32(out, 4 + d, static_cast<std::uint32_t>(strings_at));
        jbc_put32(out, 8 + d, static_cast<std::uint32_t>(note_strings_at));
        jbc_put32(out, 12 + d, static_cast<std::uint32_t>(note_table_at));
        jbc_put32(out, 16 + d, static_cast<std::uint32_t>(symbol_table_at));
        jbc_put32(out, 20 + d, static_cast<std::uint32_t>(data_at));
        jbc_put32(out, 32 + d, static_cast<std::uint32_t>(crc_at));
        jbc_put32(out, 44 + 2 * d, static_cast<std::uint32_t>(m_notes.size()));
        jbc_put32(out, 48 + 2 * d, static_cast<std::uint32_t>(m_symbols.size()));
        // The action table is appended for either format, but its offset and count have header
        // fields in format 2 alone.
        if (m_format == 2)
        {
            jbc_put32(out, 4, static_cast<std::uint32_t>(action_table_at));
            jbc_put32(out, 48, static_cast<std::uint32_t>(m_actions.size()));
        }
        // Nothing in `out` may change after this point, or the checksum no longer matches. The
        // header's CRC offset equals the length that is summed.
        const std::uint16_t crc = jbc_crc16(out.data(), out.size());
        out.push_back(static_cast<unsigned char>(crc >> 8));
        out.push_back(static_cast<unsigned char>(crc));
        return out;
    }

private:
    int m_format;
    std::vector<std::pair<std::string, std::string>> m_notes;
    std::vector<std::string> m_actions;
    std::vector<JBC_SYMBOL> m_symbols;
};

// A compressed array stream, written token by token (fields least significant bit first).
class JBC_STREAM
{
public:
    // The length goes out as the first 32 bits. It is not compared with what the tokens produce,
    // so a test has to keep the two in step itself, or let them differ on purpose.
    explicit JBC_STREAM(std::uint32_t length, int version = 2) : m_window(version == 2 ? 8191 : 8192)
    {
        put(length, 32);
    }
    JBC_STREAM& literal(unsigned char a, unsigned char b, unsigned char c)
    {
        put(0, 1);
        put(a, 8);
        put(b, 8);
        put(c, 8);
        m_produced += 3;
        return *this;
    }
    // The offset field is as wide as the number of bits needed for the reach, which is the output
    // so far capped by the window. After one literal the reach is 3, so the offset takes 2 bits
    // and the token 1 + 2 + 8 = 11. With nothing produced yet, one bit is still written. The
    // length must fit in 8 bits.
    JBC_STREAM& copy(std::uint32_t offset, std::uint32_t length)
    {
        const std::uint32_t reach = m_produced < m_window ? m_produced : m_window;
        int bits = 0;
        while ((reach >> bits) != 0)
            ++bits;
        put(1, 1);
        put(offset, bits == 0 ? 1 : bits);
        put(length, 8);
        m_produced += length;
        return *this;
    }
    std::vector<unsigned char> bytes() const
    {
        // Rounds up to whole bytes and leaves the spare high bits zero: the length and one literal
        // make 32 + 25 = 57 bits, hence 8 bytes.
        std::vector<unsigned char> out((m_bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < m_bits.size(); ++i)
            out[i / 8] |= static_cast<unsigned char>(m_bits[i] << (i % 8));
        return out;
    }

private:
    void put(std::uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bits.push_back((v >> i) & 1);
    }
    std::uint32_t m_window;
    std::uint32_t m_produced = 0;
    std::vector<int> m_bits;
};
