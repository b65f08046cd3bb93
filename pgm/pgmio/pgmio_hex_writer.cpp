// Ulvek HEX writers: byte blocks and configuration bitstreams.
#include "pgmio_hex_writer.h"

#include "fio.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_output_file.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{
// Largest payload emit_block puts in one data record, well under the 255 that the one-byte length
// field can hold.
constexpr unsigned MAX_DATA_RECORD = 128;
// Span of a record's 16-bit address; going beyond it needs a new extended address record.
constexpr std::uint64_t SEGMENT = 0x10000;
constexpr std::uint64_t ADDRESS_SPACE = 0x100000000ull;
// The flag byte and bit that a brannow HEX file clears.
constexpr std::size_t BRANNOW_FLAG_INDEX = 0x10001;
constexpr unsigned char BRANNOW_FLAG_MASK = 0x20;

const char HEX_DIGITS[] = "0123456789ABCDEF";

// Formats records into a line buffer and hands each line to the file.
class HEX_RECORDS
{
public:
    explicit HEX_RECORDS(PGMIO_OUTPUT_FILE& file) : m_file(file) {}

    // `data` is read ascending, or descending from data[length - 1] when `reverse`; the byte at
    // block index `patch_index` (when inside) is written with `patch_mask` cleared.
    void record(unsigned address16, unsigned type, const unsigned char* data, unsigned length, bool reverse = false,
                std::size_t first_index = 0, std::size_t patch_index = SIZE_MAX, unsigned char patch_mask = 0)
    {
        // The length must fit its one-byte field, and m_line has room for no more than 255 data
        // bytes.
        if (!(length < 256))
            PGMIO_INTERNAL_ERROR("data_length < 256");
        char* out = m_line;
        *out++ = ':';
        unsigned sum = length + (address16 >> 8) + (address16 & 0xFF) + type;
        out = put_byte(out, length);
        out = put_byte(out, address16 >> 8);
        out = put_byte(out, address16 & 0xFF);
        out = put_byte(out, type);
        for (unsigned i = 0; i < length; ++i)
        {
            // k stays the byte's index in the block's own order, so the patch hits the same byte
            // whether the record is written forwards or reversed.
            const unsigned k = reverse ? length - 1 - i : i;
            unsigned char value = data[k];
            if (first_index + k == patch_index)
                value = static_cast<unsigned char>(value & ~patch_mask);
            // Summed after the patch, so the checksum covers the byte as written.
            sum += value;
            out = put_byte(out, value);
        }
        // Two's complement of the sum, so that all record bytes add up to 0 modulo 256. The end
        // record has sum 1 and gives FF, hence ":00000001FF". The outer mask turns 0x100 into 0
        // when the sum is already a multiple of 256.
        out = put_byte(out, (0x100 - (sum & 0xFF)) & 0xFF);
        *out++ = '\n';
        m_file.write(m_line, std::size_t(out - m_line));
    }

    // Carries the upper 16 address bits for the data records that follow: 0x10000 gives
    // ":020000040001F9".
    void extended_address(std::uint64_t address)
    {
        const unsigned char upper[2] = {static_cast<unsigned char>((address >> 24) & 0xFF),
                                        static_cast<unsigned char>((address >> 16) & 0xFF)};
        record(0, 4, upper, 2);
    }

    void end_of_file() { record(0, 1, nullptr, 0); }

private:
    static char* put_byte(char* out, unsigned value)
    {
        out[0] = HEX_DIGITS[(value >> 4) & 0xF];
        out[1] = HEX_DIGITS[value & 0xF];
        return out + 2;
    }

    PGMIO_OUTPUT_FILE& m_file;
    // Colon, two digits for each of 4 header bytes, 255 data bytes and the checksum, then the
    // newline. There is no terminator, because the write passes the length.
    char m_line[1 + 2 * (4 + 255 + 1) + 1];
};

struct HEX_BLOCK
{
    const unsigned char* bytes;
    std::uint64_t n_bytes;
    // Address of bytes[0]; when counting down it is the highest address of the block.
    std::uint32_t start;
    bool count_up;
    bool leading_extended_address;  // even for an empty block
    bool end_of_file;
    std::size_t patch_index = SIZE_MAX;
    unsigned char patch_mask = 0;
};

// True when every byte of the block has an address in the 32-bit space.
bool block_fits(const HEX_BLOCK& block)
{
    // Also keeps n_bytes - 1 below from wrapping.
    if (block.n_bytes == 0)
        return true;
    // Counting up from 0xFFFFFFF0, 16 bytes just fit and 17 do not. Counting down from 0xF, 16
    // bytes reach address 0 and 17 do not fit.
    return block.count_up ? std::uint64_t(block.start) + block.n_bytes <= ADDRESS_SPACE
                          : block.n_bytes - 1 <= block.start;
}

void emit_block(HEX_RECORDS& records, const HEX_BLOCK& block)
{
    // Signed, because counting down through address 0 leaves -1 after the last byte.
    std::int64_t address = block.start;
    if (block.n_bytes > 0 || block.leading_extended_address)
        records.extended_address(std::uint64_t(address));
    // Bytes left in the current segment: up from 0x1FFF0 there are 0x10, down from 0x5 there are
    // 6.
    std::uint64_t room = block.count_up ? SEGMENT - (std::uint64_t(address) % SEGMENT)
                                        : (std::uint64_t(address) % SEGMENT) + 1;
    std::uint64_t last_segment = std::uint64_t(address) >> 16;
    std::uint64_t done = 0;
    while (done < block.n_bytes)
    {
        // Tested before a record rather than after one, so a block that ends exactly on a segment
        // boundary gets no stray extended address record.
        if (room == 0)
        {
            if ((std::uint64_t(address) >> 16) == last_segment)
                PGMIO_INTERNAL_ERROR("(address >> 16) != last_ela_address >> 16");
            records.extended_address(std::uint64_t(address));
            room = SEGMENT;
            last_segment = std::uint64_t(address) >> 16;
            continue;
        }
        const unsigned length =
            unsigned(std::min<std::uint64_t>({room, MAX_DATA_RECORD, block.n_bytes - done}));
        // A record carries its lowest address. Counting down from 0x105 with 6 bytes it is 0x100,
        // and the reversed data puts the first block byte at 0x105.
        const std::int64_t first = block.count_up ? address : address - length + 1;
        records.record(unsigned(first & 0xFFFF), 0, block.bytes + done, length, !block.count_up, done,
                       block.patch_index, block.patch_mask);
        address += block.count_up ? std::int64_t(length) : -std::int64_t(length);
        room -= length;
        done += length;
    }
    // Leaving the end record out lets a later appending call continue the file.
    if (block.end_of_file)
        records.end_of_file();
}

void post_file_error(const std::string& path)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(path));
    msg->post();
}

bool write_block(const FIO_PATH& path, const HEX_BLOCK& block, bool append)
{
    FIO_PATH target = path;
    if (target.extension().empty())
        target.set_extension("hexout");
    // Checked before opening, so a block that does not fit leaves an existing file untouched.
    if (!block_fits(block))
    {
        std::unique_ptr<MSG_O> msg(msg_OPGMIO_BAD_ADDR_SPECIFIED());
        msg->prompt();
        post_file_error(target.fullpath());
        return false;
    }
    pgmio_debug_print("Writing %s", target.fullpath().c_str());
    PGMIO_OUTPUT_FILE file;
    if (file.open(target.fullpath(), append))
    {
        HEX_RECORDS records(file);
        emit_block(records, block);
        // Success needs the close to succeed too; a failed open or close ends in the error below.
        if (file.close())
            return true;
    }
    post_file_error(target.fullpath());
    return false;
}
} // namespace

bool pgmio_write_hex_file(const FIO_PATH& path, const unsigned char* bytes, unsigned bit_count,
                          PGMIO_FILE_OPTIONS* options, bool append, bool end_of_file, bool raw)
{
    PGMIO_ASSERT(options != nullptr);
    if (bit_count % 8 != 0)
        PGMIO_INTERNAL_ERROR("bitstream_bit_count % 8 == 0");
    // The brannow option forces counting up even for a raw write; raw only suppresses the patch
    // below.
    HEX_BLOCK block{bytes, bit_count / 8, options->get_hex_start_address(),
                    options->hex_address_count_up() || options->create_brannow_hex(), false, end_of_file};
    PGMIO_ASSERT(bytes != nullptr || block.n_bytes == 0);
    if (!raw && options->create_brannow_hex())
    {
        // The patched byte must exist, so the block needs at least 65538 bytes. The index counts
        // from the block's start, not from address 0.
        if (!(bit_count / 8 > BRANNOW_FLAG_INDEX))
            PGMIO_INTERNAL_ERROR("bit_count/8 > 65537");
        block.patch_index = BRANNOW_FLAG_INDEX;
        block.patch_mask = BRANNOW_FLAG_MASK;
    }
    return write_block(path, block, append);
}

bool pgmio_write_bitstream_hex_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream, PGMIO_FILE_OPTIONS* options)
{
    PGMIO_ASSERT(bitstream != nullptr);
    PGMIO_ASSERT(options != nullptr);
    if (bitstream->get_bit_size() % 8 != 0)
        PGMIO_INTERNAL_ERROR("bitstream_bit_count % 8 == 0");
    // Applies no brannow setting and replaces the file. An empty bitstream still yields an
    // extended address record and an end record.
    const HEX_BLOCK block{bitstream->get_base_address(), bitstream->get_bit_size() / 8,
                          options->get_hex_start_address(), options->hex_address_count_up(), true, true};
    return write_block(path, block, false);
}
