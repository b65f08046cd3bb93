// Reader of memory initialisation files (MIF).
//
// Accepted form (keywords without regard to case):
//   WIDTH = <decimal>;  DEPTH = <decimal>;  ADDRESS_RADIX = <radix>;  DATA_RADIX = <radix>;
//   CONTENT BEGIN
//     <address> : <value> [<value> ...];        values go to consecutive addresses
//     [<first>..<last>] : <value> [<value> ...]; values repeat over the range
//   END;
// Radixes: BIN, OCT, DEC (signed), UNS, HEX (the default).  Comments run from "--" to the
// end of the line, or between two '%'.  WIDTH and DEPTH must come before CONTENT; the
// header statements may come in any order.  Words that no entry names are 0.
//
// The data are DEPTH words of WIDTH bits, word a occupying bits a * WIDTH to
// a * WIDTH + WIDTH - 1 of the buffer (least significant bit first, bit k in bit k mod 8
// of byte k / 8).
//
// Refused, with an error naming the line: a malformed statement, a value with digits
// outside its radix or wider than WIDTH, an address beyond DEPTH or a reversed range, a
// width of 0 or above 65536 bits, more than 2^30 bits in all, entries whose values and
// written words (ranges counted in full) come to more than 2^32 bits over the file, a file
// over 512 MiB, and a file that ends before END.  Values beyond the end of a range are
// read but not used.
#ifndef PGMIO_MIF_READER_H
#define PGMIO_MIF_READER_H

#include "asherbyl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;

class ASHERBYL_EXPORT PGMIO_MIF_READER
{
public:
    PGMIO_MIF_READER();
    ~PGMIO_MIF_READER();
    PGMIO_MIF_READER(const PGMIO_MIF_READER&) = default;
    PGMIO_MIF_READER& operator=(const PGMIO_MIF_READER&) = default;

    void set_file(const char* path);
    void set_file(const std::string& path);
    void set_file(const FIO_PATH& path);
    const std::string& get_file() const { return m_path; }

    // Reads the file; false, with an error posted, when it cannot be read or is malformed
    // (the reader then holds no data).
    bool read_mif_file();
    // Whether the file reads; posts the error only with `show_errors`.  Keeps the data on
    // success, like read_mif_file.
    bool can_read_mif_file(bool show_errors);
    // The same on text already in memory; `name` names it in messages.
    bool read_mif_text(const char* text, std::size_t size, const std::string& name, bool show_errors);

    // The data bits of the last successful read (null before one) and their count.
    const unsigned char* get_data() const { return m_valid ? m_data.data() : nullptr; }
    std::uint64_t get_bit_size() const { return m_valid ? static_cast<std::uint64_t>(m_width) * m_depth : 0; }
    unsigned get_width() const { return m_width; }
    std::uint64_t get_depth() const { return m_depth; }

    void clear();

private:
    std::string m_path;
    std::vector<unsigned char> m_data;
    unsigned m_width;
    std::uint64_t m_depth;
    bool m_valid;
};

#endif
