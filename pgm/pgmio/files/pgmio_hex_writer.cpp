// Ulvek HEX writers: byte blocks and configuration bitstreams.
#include "pgmio_hex_writer.h"

#include "fio.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_hex_record.h"
#include "pgmio_hex_writer_internal.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_output_file.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Turns blocks of bytes in memory into HEX text and writes it to a file. The three public
// functions describe their input as HEX_BLOCKs; write_blocks checks that the addresses fit, opens
// the target and passes the blocks to emit_block. That function cuts a block into data records,
// with an extended address record where it enters another 64 KiB segment, and HEX_RECORDS gathers
// the text lines in a chunk. All blocks of one call share that chunk, so finish must run after the
// last block and before the file is closed.
constexpr unsigned MAX_DATA_RECORD = 128;
// A data record carries 16 address bits, so the upper 16 have to be announced again when a block
// enters another segment.
constexpr std::uint64_t SEGMENT = 0x10000;
constexpr std::uint64_t ADDRESS_SPACE = 0x100000000ull;
// The flag byte and bit that a brannow HEX file clears.
constexpr std::size_t BRANNOW_FLAG_INDEX = 0x10001;
constexpr unsigned char BRANNOW_FLAG_MASK = 0x20;

// Formats records straight into one reused chunk and hands the file whole chunks; `finish`
// hands over the rest.
class HEX_RECORDS
{
public:
    explicit HEX_RECORDS(PGMIO_OUTPUT_FILE& file) : m_file(file), m_chunk(new char[CHUNK]) {}

    // `data` is read ascending, or descending from data[length - 1] when `reverse`; the byte at
    // block index `patch_index` (when inside) is written with `patch_mask` cleared.
    void record(unsigned address16, unsigned type, const unsigned char* data, unsigned length, bool reverse = false,
                std::size_t first_index = 0, std::size_t patch_index = SIZE_MAX, unsigned char patch_mask = 0)
    {
        // Subtracting, instead of adding length to first_index, cannot overflow, and the default
        // SIZE_MAX fails the test. With patch_index 65537 and a 128-byte record that starts at
        // block index 65536, the difference is 1, so that record is patched.
        const bool patched = patch_index >= first_index && patch_index - first_index < length;
        // The source bytes are const, so a record that needs another order or a cleared bit is
        // built in m_data; an ordinary record is formatted straight from the source.
        if (reverse || patched)
        {
            if (!(length < 256))
                PGMIO_INTERNAL_ERROR("data_length < 256");
            for (unsigned i = 0; i < length; ++i)
                m_data[i] = data[reverse ? length - 1 - i : i];
            if (patched)
            {
                const std::size_t k = patch_index - first_index;
                // The copy above has already turned a reversed record round: k = 1 of 128 bytes is
                // found at position 126.
                const std::size_t at = reverse ? length - 1 - k : k;
                m_data[at] = static_cast<unsigned char>(m_data[at] & ~patch_mask);
            }
            data = m_data;
        }
        // line() may flush and reset m_used before the record is formatted; the new fill level
        // comes from the end pointer that the formatter returns.
        m_used = std::size_t(pgmio_hex_record(line(), address16, type, data, length) - m_chunk.get());
    }

    void extended_address(std::uint64_t address)
    {
        m_used = std::size_t(pgmio_hex_extended_address_record(line(), unsigned(address >> 16)) - m_chunk.get());
    }

    void end_of_file() { record(0, 1, nullptr, 0); }

    // A failed write is kept by the file and reported by its close.
    void finish()
    {
        if (m_used > 0)
            m_file.write(m_chunk.get(), m_used);
        m_used = 0;
    }

private:
    static constexpr std::size_t CHUNK = 256 * 1024;

    // Room for one more line at the end of the chunk.
    char* line()
    {
        // Flushing before the line is formatted keeps it from running past the end of the chunk.
        if (CHUNK - m_used < PGMIO_HEX_RECORD_LINE_MAX)
            finish();
        return m_chunk.get() + m_used;
    }

    PGMIO_OUTPUT_FILE& m_file;
    std::unique_ptr<char[]> m_chunk;
    std::size_t m_used = 0;
    unsigned char m_data[255];
};

// The bytes are borrowed and must outlive the write. `start` is the address of bytes[0]; when
// count_up is false, later bytes get lower addresses.
struct HEX_BLOCK
{
    const unsigned char* bytes;
    std::uint64_t n_bytes;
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
    if (block.n_bytes == 0)
        return true;
    // Counting up, 256 bytes at 0xFFFFFF00 end exactly at the limit and fit. Counting down, 128
    // bytes from address 127 reach address 0 and fit, while 129 would not.
    return block.count_up ? std::uint64_t(block.start) + block.n_bytes <= ADDRESS_SPACE
                          : block.n_bytes - 1 <= block.start;
}

void emit_block(HEX_RECORDS& records, const HEX_BLOCK& block)
{
    // Signed, because a block that counts down to address 0 leaves -1 here after its last record.
    std::int64_t address = block.start;
    if (block.n_bytes > 0 || block.leading_extended_address)
        records.extended_address(std::uint64_t(address));
    // Bytes left in the current segment, the one at `address` included: 16 for 0xFFF0 counting up,
    // and also 16 for 0x1000F counting down.
    std::uint64_t room = block.count_up ? SEGMENT - (std::uint64_t(address) % SEGMENT)
                                        : (std::uint64_t(address) % SEGMENT) + 1;
    std::uint64_t last_segment = std::uint64_t(address) >> 16;
    std::uint64_t done = 0;
    while (done < block.n_bytes)
    {
        if (room == 0)
        {
            if ((std::uint64_t(address) >> 16) == last_segment)
                PGMIO_INTERNAL_ERROR("(address >> 16) != last_ela_address >> 16");
            // The segment is announced only while bytes remain, so a block that ends exactly on a
            // boundary gets no needless address record.
            records.extended_address(std::uint64_t(address));
            room = SEGMENT;
            last_segment = std::uint64_t(address) >> 16;
            continue;
        }
        // 300 bytes counting up from 0xFFC0 become records of 64, 128 and 108 bytes, with the new
        // segment announced after the first.
        const unsigned length =
            unsigned(std::min<std::uint64_t>({room, MAX_DATA_RECORD, block.n_bytes - done}));
        // A record names its lowest address. Counting down from 0x8F with 128 bytes gives 0x10,
        // and the bytes are reversed so that bytes[done] still lands on 0x8F.
        const std::int64_t first = block.count_up ? address : address - length + 1;
        records.record(unsigned(first & 0xFFFF), 0, block.bytes + done, length, !block.count_up, done,
                       block.patch_index, block.patch_mask);
        address += block.count_up ? std::int64_t(length) : -std::int64_t(length);
        room -= length;
        done += length;
    }
    if (block.end_of_file)
        records.end_of_file();
}

void post_file_error(const std::string& path, const std::string& refused)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path, refused)));
    msg->post();
}

// Writes the blocks one after the other to `target`, a new file or (with `append`) after its end.
bool write_blocks(const std::string& target, const std::vector<HEX_BLOCK>& blocks, bool append)
{
    // All blocks are checked before the file is opened, so a bad later block cannot leave a partly
    // written file.
    for (const HEX_BLOCK& block : blocks)
        if (!block_fits(block))
        {
            // The addresses are the cause; the file itself is untouched and fine.
            std::unique_ptr<MSG_O> msg(msg_OPGMIO_BAD_ADDR_SPECIFIED());
            msg->prompt();
            return false;
        }
    pgmio_debug_print("Writing %s", target.c_str());
    PGMIO_OUTPUT_FILE file;
    if (file.open(target, append))
    {
        HEX_RECORDS records(file);
        for (const HEX_BLOCK& block : blocks)
            emit_block(records, block);
        // The last partly filled chunk would be lost if the file were closed without this.
        records.finish();
        if (file.close())
            return true;
    }
    // A failed open and a failed close both end here.
    post_file_error(target, file.refused());
    return false;
}

bool write_block(const FIO_PATH& path, const HEX_BLOCK& block, bool append)
{
    FIO_PATH target = path;
    if (target.extension().empty())
        target.set_extension("hexout");
    return write_blocks(target.fullpath(), {block}, append);
}
} // namespace

bool pgmio_write_hex_file(const FIO_PATH& path, const unsigned char* bytes, unsigned bit_count,
                          PGMIO_FILE_OPTIONS* options, bool append, bool end_of_file, bool raw)
{
    PGMIO_ASSERT(options != nullptr);
    if (bit_count % 8 != 0)
        PGMIO_INTERNAL_ERROR("bitstream_bit_count % 8 == 0");
    // A brannow file counts up whatever the address option says, and this holds for raw output
    // too; `raw` only switches off the flag patch below.
    HEX_BLOCK block{bytes, bit_count / 8, options->get_hex_start_address(),
                    options->hex_address_count_up() || options->create_brannow_hex(), false, end_of_file};
    PGMIO_ASSERT(bytes != nullptr || block.n_bytes == 0);
    if (!raw && options->create_brannow_hex())
    {
        // The flag has index 65537, so the block needs at least 65538 bytes to contain it.
        if (!(bit_count / 8 > BRANNOW_FLAG_INDEX))
            PGMIO_INTERNAL_ERROR("bit_count/8 > 65537");
        block.patch_index = BRANNOW_FLAG_INDEX;
        block.patch_mask = BRANNOW_FLAG_MASK;
    }
    return write_block(path, block, append);
}

bool pgmio_write_hex_parts(const FIO_PATH& path, const std::vector<PGMIO_HEX_PART>& parts)
{
    std::vector<HEX_BLOCK> blocks;
    for (const PGMIO_HEX_PART& part : parts)
    {
        PGMIO_ASSERT(part.bytes != nullptr || part.n_bytes == 0);
        // No leading address record is requested: a part with bytes gets one anyway, and an empty
        // part adds nothing but its optional end-of-file record.
        blocks.push_back(HEX_BLOCK{part.bytes, part.n_bytes, part.start, true, false, part.end_of_file});
    }
    return write_blocks(path.fullpath(), blocks, false);
}

bool pgmio_write_bitstream_hex_file(const FIO_PATH& path, PGMIO_BIT_VECTOR* bitstream, PGMIO_FILE_OPTIONS* options)
{
    PGMIO_ASSERT(bitstream != nullptr);
    PGMIO_ASSERT(options != nullptr);
    if (bitstream->get_bit_size() % 8 != 0)
        PGMIO_INTERNAL_ERROR("bitstream_bit_count % 8 == 0");
    // With both flags set, even an empty bitstream gives a file with an address record and an
    // end-of-file record.
    const HEX_BLOCK block{bitstream->get_base_address(), bitstream->get_bit_size() / 8,
                          options->get_hex_start_address(), options->hex_address_count_up(), true, true};
    return write_block(path, block, false);
}
