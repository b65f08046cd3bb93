// Record files that keep the CRC-16 of the POF-family tagged files: the reflected CCITT
// polynomial (0x8408), register preset 0xFFFF, every byte entered least significant bit first,
// the stored value the ones' complement of the register (the check value over "123456789" is
// 0x906E).  Every byte written or read through a wrapper enters the register, except the CRC
// itself (write_crc, check_crc) and reads made on get_stream().  Payloads pass in blocks; the
// register runs through the library's table-driven CRC engine, which the packet container
// uses through pgmio_pof_crc16 as well.
//
// Stream status is the wrapped file's: the wrappers report no errors of their own, and a read
// that failed leaves its value 0.  A wrapper is used by one thread at a time; it does not own
// the record file it wraps.  Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FIO_BIN_IFILE;
class FIO_BIN_OFILE;

// The register after entering `n` bytes of `data` into register `crc` (start with 0xFFFF;
// store the complement).
std::uint16_t pgmio_pof_crc16(std::uint16_t crc, const void* data, std::size_t n);

class PGMIO_CRC_OFILE
{
public:
    explicit PGMIO_CRC_OFILE(FIO_BIN_OFILE& file) : m_file(file) {}
    PGMIO_CRC_OFILE(const PGMIO_CRC_OFILE&) = delete;
    PGMIO_CRC_OFILE& operator=(const PGMIO_CRC_OFILE&) = delete;

    PGMIO_CRC_OFILE& operator<<(std::uint8_t value);
    PGMIO_CRC_OFILE& operator<<(std::uint16_t value);
    PGMIO_CRC_OFILE& operator<<(std::int32_t value);
    PGMIO_CRC_OFILE& operator<<(std::uint32_t value);
    void write(const char* data, std::uint32_t count);
    // The complement of the register, as a u16 that does not enter the register.
    void write_crc();

    bool good() const;
    std::uint16_t get_crc_register() const { return m_crc; }

private:
    void put(const void* data, std::size_t n);

    FIO_BIN_OFILE& m_file;
    std::uint16_t m_crc = 0xFFFF;
};

class PGMIO_CRC_IFILE
{
public:
    explicit PGMIO_CRC_IFILE(FIO_BIN_IFILE& file) : m_file(file) {}
    PGMIO_CRC_IFILE(const PGMIO_CRC_IFILE&) = delete;
    PGMIO_CRC_IFILE& operator=(const PGMIO_CRC_IFILE&) = delete;

    PGMIO_CRC_IFILE& operator>>(std::uint8_t& value);
    PGMIO_CRC_IFILE& operator>>(std::uint16_t& value);
    PGMIO_CRC_IFILE& operator>>(std::uint32_t& value);
    // Exactly `count` bytes into `buffer` (which holds them); false when the data ended.
    bool read(void* buffer, std::uint32_t count);
    // Exactly `count` bytes, all entered into the register; `text` is the part before the
    // first NUL among them.  The caller bounds `count` by what the packet holds.
    bool read_string(std::string& text, std::uint32_t count);
    // Reads a u16 that does not enter the register: true when it equals the complement of the
    // register.  *stored receives it when given.
    bool check_crc(std::uint16_t* stored = nullptr);
    void update_crc(std::uint8_t byte);
    FIO_BIN_IFILE& get_stream() { return m_file; }

    bool good() const;

private:
    FIO_BIN_IFILE& m_file;
    std::uint16_t m_crc = 0xFFFF;
};
