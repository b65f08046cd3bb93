// CRC-16 record-file wrappers of the POF-family files.
#include "pgmio_crc_file.h"

#include "asherbyl_crc.h"
#include "fio.h"
#include "pgmio_image_memory.h"

#include <memory>

namespace
{
// Bytes pass between memory and a wrapped record file while a 16-bit register follows them, so
// that a trailing check value can confirm the content. On output, integers are laid out low byte
// first and go through put(), which advances the register and then writes; write_crc() ends the
// run. On input, bytes enter the register only after a successful read, and check_crc() compares
// at the end. Both sides must cover the same bytes in the same order. The lookup engine is shared
// and built on first use.
const ASHERBYL_CRC_ENGINE& crc_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0x8408u);
    return engine;
}
}  // namespace

std::uint16_t pgmio_pof_crc16(std::uint16_t crc, const void* data, std::size_t n)
{
    return static_cast<std::uint16_t>(crc_engine().update(crc, static_cast<const unsigned char*>(data), n));
}

// ---- Output

void PGMIO_CRC_OFILE::put(const void* data, std::size_t n)
{
    // The register advances even when the write fails, so callers need good() to learn the
    // outcome.
    m_crc = pgmio_pof_crc16(m_crc, data, n);
    m_file.write(data, n);
}

PGMIO_CRC_OFILE& PGMIO_CRC_OFILE::operator<<(std::uint8_t value)
{
    put(&value, 1);
    return *this;
}

PGMIO_CRC_OFILE& PGMIO_CRC_OFILE::operator<<(std::uint16_t value)
{
    // Shifts fix the byte order whatever the host uses: 0x1234 goes out as 0x34, 0x12.
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    put(bytes, 2);
    return *this;
}

PGMIO_CRC_OFILE& PGMIO_CRC_OFILE::operator<<(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    put(bytes, 4);
    return *this;
}

PGMIO_CRC_OFILE& PGMIO_CRC_OFILE::operator<<(std::int32_t value)
{
    // The conversion is modulo 2^32, so -2 is written as FE FF FF FF.
    return *this << static_cast<std::uint32_t>(value);
}

void PGMIO_CRC_OFILE::write(const char* data, std::uint32_t count)
{
    if (count != 0)
        put(data, count);
}

void PGMIO_CRC_OFILE::write_crc()
{
    const std::uint16_t stored = static_cast<std::uint16_t>(~m_crc);
    m_file << stored;
}

bool PGMIO_CRC_OFILE::good() const
{
    return m_file.good();
}

// ---- Input

PGMIO_CRC_IFILE& PGMIO_CRC_IFILE::operator>>(std::uint8_t& value)
{
    value = 0;
    if (m_file.read(&value, 1))
        m_crc = pgmio_pof_crc16(m_crc, &value, 1);
    return *this;
}

PGMIO_CRC_IFILE& PGMIO_CRC_IFILE::operator>>(std::uint16_t& value)
{
    unsigned char bytes[2] = {0, 0};
    value = 0;
    if (m_file.read(bytes, 2))
    {
        m_crc = pgmio_pof_crc16(m_crc, bytes, 2);
        value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
    return *this;
}

PGMIO_CRC_IFILE& PGMIO_CRC_IFILE::operator>>(std::uint32_t& value)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    value = 0;
    if (m_file.read(bytes, 4))
    {
        m_crc = pgmio_pof_crc16(m_crc, bytes, 4);
        // Widening before the shift matters: a byte of 0x80 or more, promoted to int, would
        // overflow at << 24.
        value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    return *this;
}

bool PGMIO_CRC_IFILE::read(void* buffer, std::uint32_t count)
{
    if (count == 0)
        return m_file.good();
    // Read in steps that are still in the cache when the CRC goes over them.  Data larger than
    // the caches is read step by step into a chunk that stays in the cache and streamed from
    // there into place, so that the buffer is written once and not read from memory first.
    constexpr std::uint32_t step = 256u << 10;
    // Stays null below the streaming threshold, and the loop then reads straight into the buffer.
    std::unique_ptr<unsigned char[]> chunk;
    if (count >= PGMIO_STREAMING_FROM)
        chunk = std::make_unique_for_overwrite<unsigned char[]>(step);
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0)
    {
        // 600 KiB passes as 256, 256 and 88 KiB.
        const std::uint32_t n = count < step ? count : step;
        unsigned char* const into = chunk != nullptr ? chunk.get() : at;
        // On failure, earlier steps remain in the buffer and in the register.
        if (!m_file.read(into, n))
            return false;
        m_crc = pgmio_pof_crc16(m_crc, into, n);
        if (chunk != nullptr)
            pgmio_copy_streaming(at, into, n);
        at += n;
        count -= n;
    }
    return true;
}

bool PGMIO_CRC_IFILE::read_string(std::string& text, std::uint32_t count)
{
    // The text grows with the bytes really read, so that a damaged count cannot reserve more
    // than the file holds.
    std::string raw;
    // Cleared first, so a failed read leaves the text empty.
    text.clear();
    char chunk[4096];
    while (count > 0)
    {
        const std::uint32_t n = count < sizeof chunk ? count : static_cast<std::uint32_t>(sizeof chunk);
        if (!read(chunk, n))
            return false;
        raw.append(chunk, n);
        count -= n;
    }
    // c_str() cuts at the first NUL; without one, all bytes are kept.
    text.assign(raw.c_str());
    return true;
}

bool PGMIO_CRC_IFILE::check_crc(std::uint16_t* stored)
{
    std::uint16_t value = 0;
    m_file >> value;
    if (stored != nullptr)
        *stored = value;
    // ~ works on int and gives a negative number here, so without the cast the comparison could
    // never be true.
    return m_file.good() && value == static_cast<std::uint16_t>(~m_crc);
}

void PGMIO_CRC_IFILE::update_crc(std::uint8_t byte)
{
    // Touches no file: it accounts for a byte obtained outside the wrapper, such as through
    // get_stream().
    m_crc = pgmio_pof_crc16(m_crc, &byte, 1);
}

bool PGMIO_CRC_IFILE::good() const
{
    return m_file.good();
}
