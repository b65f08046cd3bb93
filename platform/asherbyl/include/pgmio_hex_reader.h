// Reader of hexadecimal (Ulvek-format) files: ":" records of data (00), end of file (01),
// extended segment address (02), start segment address (03), extended linear address (04)
// and start linear address (05).
//
// After a successful read the reader holds the file's data as ranges: runs of bytes at
// consecutive addresses, in file order.  A range starts at base address + start offset
// and ends (inclusive) at base address + end offset; its base address is the extended
// address in force at its first record.  Records that continue the previous range at
// the next address extend it.
//
// Refused, each with a posted error naming the line: a line that is not a record (no
// ':', a non-hexadecimal digit, an odd digit count, a length that does not match the
// record), a bad checksum, an unknown record type, an address record of the wrong length,
// data beyond the 32-bit address space, data under a segment address that runs past the
// end of its 64 KiB segment, a file without end-of-file record, a file over 512 MiB, and
// (unless allowed) two records that hold the same address.  Text after the end-of-file
// record is ignored.
//
// With `swap` the data are read as 16-bit words stored high byte first: the ranges are
// first put in address order and joined where they touch (unless overlap is allowed, when
// each range stays apart), each is widened to whole words at even addresses (missing
// bytes 0xFF), and the two bytes of every word are exchanged.
#ifndef PGMIO_HEX_READER_H
#define PGMIO_HEX_READER_H

#include "asherbyl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;

struct PGMIO_HEX_RECORD
{
    std::uint32_t m_base_address = 0;  // extended address of the range's first record
    std::uint32_t m_start = 0;         // offset of the first byte from the base address
    std::uint32_t m_end = 0;           // offset of the last byte (inclusive)
    std::vector<unsigned char> m_data; // m_end - m_start + 1 bytes

    std::uint32_t get_base_address() const { return m_base_address; }
    std::uint32_t get_start_offset() const { return m_start; }
    std::uint32_t get_end_offset() const { return m_end; }
    std::uint32_t get_start_address() const { return m_base_address + m_start; }
    std::uint32_t get_end_address() const { return m_base_address + m_end; }
    const unsigned char* get_data() const { return m_data.data(); }
    std::size_t get_byte_size() const { return m_data.size(); }
};

class ASHERBYL_EXPORT PGMIO_HEX_READER
{
public:
    PGMIO_HEX_READER();
    ~PGMIO_HEX_READER();
    PGMIO_HEX_READER(const PGMIO_HEX_READER&) = default;
    PGMIO_HEX_READER& operator=(const PGMIO_HEX_READER&) = default;

    void set_file(const char* path);
    void set_file(const std::string& path);
    void set_file(const FIO_PATH& path);
    const std::string& get_file() const { return m_path; }

    // Reads the file set with set_file.  With `allow_overlap` records that repeat an
    // address are kept as ranges of their own instead of being refused.  False, with an
    // error posted, when the file cannot be read or is malformed; the reader then holds
    // no data.
    bool read_hex_file(bool swap, bool allow_overlap);

    // The same on text already in memory; `name` names it in messages.
    bool read_hex_text(const char* text, std::size_t size, const std::string& name, bool swap, bool allow_overlap);

    // The ranges of the last successful read; null before one (or after a failed one).
    const std::vector<PGMIO_HEX_RECORD>* get_hex_list() const { return m_valid ? &m_records : nullptr; }
    // Hands the ranges to the caller; the reader is empty afterwards.
    std::vector<PGMIO_HEX_RECORD> release_hex_list();

    // Bytes held over all ranges.
    std::uint64_t get_total_byte_size() const { return m_total_bytes; }
    // Lowest start and highest end address over all ranges; false without data.
    bool get_address_span(std::uint32_t* first, std::uint32_t* last) const;

    void clear();

private:
    std::string m_path;
    std::vector<PGMIO_HEX_RECORD> m_records;
    std::uint64_t m_total_bytes;
    bool m_valid;
};

#endif
