// RBF, TTF and RPD writers.
#include "pgmio_raw_writers.h"

#include "fio.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_written_checks.h"
#include "qtl.h"
#include "vessick_internal_error.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Writes a configuration bitstream as raw binary (RBF), as comma-separated decimal text (TTF), or
// as raw bytes with an optional gap and bit reversal (RPD). Each writer insists on a whole number
// of bytes, settles the target's extension, opens an output object, writes to it and closes it,
// and answers true only when the close succeeds. A failed open, write or close ends in one posted
// file error and a false result, while a broken precondition raises an internal error instead.
void raw_writers_post_file_error(const FIO_PATH& path, const std::string& refused)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
    msg->post();
}

void check_whole_bytes(std::uint64_t bit_count)
{
    if (bit_count % 8 != 0)
        PGMIO_INTERNAL_ERROR("bitstream_bit_count % 8 == 0");
}

// `path` with extension `wanted` unless its extension already contains that text.
FIO_PATH with_extension(const FIO_PATH& path, const char* wanted)
{
    FIO_PATH copy = path;
    if (copy.extension().find(wanted) == std::string::npos)
        copy.set_extension(wanted);
    return copy;
}

// Swaps the nibbles, then the bit pairs, then neighbouring bits, so bit 0 ends as bit 7: 0x01
// becomes 0x10, then 0x40, then 0x80.
unsigned char reverse_bits(unsigned char b)
{
    b = static_cast<unsigned char>((b >> 4) | (b << 4));
    b = static_cast<unsigned char>(((b & 0xCC) >> 2) | ((b & 0x33) << 2));
    return static_cast<unsigned char>(((b & 0xAA) >> 1) | ((b & 0x55) << 1));
}
} // namespace

bool pgmio_write_rbf_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream, bool gzip, unsigned crc,
                          unsigned crc_offset)
{
    return pgmio_write_rbf_file(path, bitstream, gzip, crc, crc_offset, nullptr);
}

bool pgmio_write_rbf_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream, bool gzip, unsigned crc,
                          unsigned crc_offset, const PGMIO_READ_BACK& read_back)
{
    PGMIO_ASSERT(bitstream != nullptr);
    check_whole_bytes(bitstream->get_bit_size());
    const std::uint64_t n = bitstream->get_bit_size() / 8;
    // A crc of 0 means no patch. The sum is taken in 64 bits so a large offset cannot wrap past
    // the test; the tail length n - crc_offset - 4 further down is unsigned and relies on it.
    if (crc != 0 && std::uint64_t(crc_offset) + 4 > n)
        PGMIO_INTERNAL_ERROR("crc_offset + 4 <= bitstream_bit_count / 8");
    const FIO_PATH target = with_extension(path, "rbf");
    pgmio_debug_print("Writing %s", target.fullpath().c_str());
    PGMIO_OUTPUT_STREAM out;
    if (!out.open(target.fullpath(), gzip, 32))
    {
        raw_writers_post_file_error(target, out.refused());
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(bitstream->get_base_address());
    if (crc == 0)
        out.write(bytes, std::streamsize(n));
    else
    {
        // Least significant byte first: 0x11223344 goes out as 44 33 22 11. The four bytes replace
        // those of the stream, so the file length stays n.
        const char crc_bytes[4] = {char(crc & 0xFF), char((crc >> 8) & 0xFF), char((crc >> 16) & 0xFF),
                                   char((crc >> 24) & 0xFF)};
        out.write(bytes, crc_offset);
        out.write(crc_bytes, 4);
        out.write(bytes + crc_offset + 4, std::streamsize(n - crc_offset - 4));
    }
    // A stream that has already failed is discarded, and the short-circuit below keeps close from
    // running on it.
    const bool written = out.good();
    if (!written)
        out.discard();
    if (!written || !out.close(read_back))
    {
        raw_writers_post_file_error(target, std::string());
        return false;
    }
    return true;
}

bool pgmio_write_ttf_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream)
{
    PGMIO_ASSERT(bitstream != nullptr);
    check_whole_bytes(bitstream->get_bit_size());
    const std::uint64_t n = bitstream->get_bit_size() / 8;
    const FIO_PATH target = with_extension(path, "ttf");
    pgmio_debug_print("Writing %s", target.fullpath().c_str());
    PGMIO_OUTPUT_FILE file;
    if (file.open(target.fullpath()))
    {
        // "%3u," per value: three characters and the separator.
        std::array<std::array<char, 4>, 256> fields;
        // All 256 values are formatted once, so a stream byte costs only a table copy. snprintf
        // puts its terminating zero in the fourth character, which the comma then overwrites.
        for (unsigned v = 0; v < 256; ++v)
        {
            std::snprintf(fields[v].data(), 4, "%3u", v);
            fields[v][3] = ',';
        }
        const unsigned char* bytes = bitstream->get_base_address();
        for (std::uint64_t i = 0; i < n; ++i)
        {
            // The last value drops its comma. The newline follows every sixteenth value, so only a
            // length that is a multiple of 16 ends in one.
            const bool last = i + 1 == n;
            file.write(fields[bytes[i]].data(), last ? 3 : 4);
            if (i % 16 == 15)
                file.write("\n", 1);
        }
        if (file.close())
            return true;
    }
    raw_writers_post_file_error(target, file.refused());
    return false;
}

bool pgmio_write_rpd_file(const FIO_PATH& path, const unsigned char* bytes, unsigned bit_count,
                          unsigned first_skipped, unsigned n_skipped, bool reverse)
{
    check_whole_bytes(bit_count);
    const std::uint64_t n = bit_count / 8;
    PGMIO_ASSERT(bytes != nullptr || n == 0);
    FIO_PATH target = path;
    // Unlike the other two writers, this one replaces the extension whatever it was.
    target.set_extension(FIO_RPD_EXT);
    pgmio_debug_print("Writing %s", target.fullpath().c_str());
    PGMIO_OUTPUT_FILE file;
    if (file.open(target.fullpath()))
    {
        std::array<unsigned char, 256> table;
        for (unsigned v = 0; v < 256; ++v)
            table[v] = reverse ? reverse_bits(static_cast<unsigned char>(v)) : static_cast<unsigned char>(v);
        // The end is exclusive and held in 64 bits so it cannot wrap. With first_skipped 4 and
        // n_skipped 2, bytes 4 and 5 are left out and the file is two bytes shorter.
        const std::uint64_t skip_end = std::uint64_t(first_skipped) + n_skipped;
        unsigned char chunk[4096];
        std::size_t used = 0;
        for (std::uint64_t i = 0; i < n; ++i)
        {
            if (n_skipped != 0 && i >= first_skipped && i < skip_end)
                continue;
            chunk[used++] = table[bytes[i]];
            if (used == sizeof chunk)
            {
                file.write(chunk, used);
                used = 0;
            }
        }
        file.write(chunk, used);
        if (file.close())
            return true;
    }
    raw_writers_post_file_error(target, file.refused());
    return false;
}
