// Reads the uncompressed payload of the programmer's record databases (device information,
// serial flash) front to back, little-endian.  Any read past the end, or a failed check, leaves
// the reader failed for good and every later read answers 0.  Internal to vessick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PGMIO_PAYLOAD_READER
{
public:
    PGMIO_PAYLOAD_READER(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    std::size_t index() const { return m_index; }
    bool fail() { return m_ok = false; }

    std::uint8_t u8()
    {
        if (!m_ok || m_index >= m_size)
            return fail(), 0;
        return m_data[m_index++];
    }
    std::uint16_t u16()
    {
        const std::uint16_t low = u8();
        return std::uint16_t(low | (std::uint16_t(u8()) << 8));
    }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(u8()) << (8 * i);
        return value;
    }
    // `n` bytes as text; fails when fewer are left.
    std::string text(std::size_t n)
    {
        if (!m_ok || m_size - m_index < n)
            return fail(), std::string();
        std::string value(reinterpret_cast<const char*>(m_data + m_index), n);
        m_index += n;
        return value;
    }
    // The characters of `mark`, byte for byte.
    void expect(const char* mark)
    {
        for (const char* c = mark; *c != '\0'; ++c)
            if (u8() != std::uint8_t(*c))
                fail();
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_index = 0;
    bool m_ok = true;
};
