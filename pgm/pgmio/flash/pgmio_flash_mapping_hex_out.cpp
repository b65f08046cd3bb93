// HEX record output of flash images and of single blocks, and the automatic HEX file of a
// parallel flash setup.  Every file is written whole (temporary beside it, renamed).
#include "pgmio_flash_mapping.h"

#include "fio.h"
#include "msg.h"
#include "pgmio_ccf.h"
#include "pgmio_hex_record.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace
{
// Turns flash image bytes into HEX record text and stores it in files. append_hex_block_text makes
// the records, and the three writers differ in where their bytes come from: a whole image taken
// one segment at a time, a single block joined to the text already in the file, or the address
// ranges listed in m_auto_hex_text. write_map_row fills that last text while blocks are placed, so
// placement has to run before write_auto_cfi_hex_file. The end-of-file record goes in after the
// last data, and a failed write posts a file error and returns false.
constexpr std::uint32_t max_byte_per_linear_address = 0x10000;
// The 0x7F mask in append_hex_block_text is this value minus one, so the two have to change
// together.
constexpr std::uint32_t record_bytes = 128;

// ":02000004" + upper 16 address bits + checksum.
void append_linear_address(std::string& text, std::uint32_t segment)
{
    char line[PGMIO_HEX_RECORD_LINE_MAX];
    // The record function returns the end of what it wrote, so the difference is the length of the
    // line.
    text.append(line, std::size_t(pgmio_hex_extended_address_record(line, segment) - line));
}

// One data record of n (1 to 255) bytes at the low 16 bits of an address.
void append_data_record(std::string& text, std::uint32_t address, const unsigned char* data, unsigned n)
{
    char line[PGMIO_HEX_RECORD_LINE_MAX];
    // The record holds only the low 16 address bits. The upper bits come from the linear address
    // record before it, which therefore has to be written first.
    text.append(line, std::size_t(pgmio_hex_record(line, address & 0xFFFF, 0, data, n) - line));
}

const char k_end_of_file[] = ":00000001FF\n";

void post_file_error(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
    message->post();
}
}  // namespace

// Writes the bytes at data as records for the addresses from start on; start is not used as an
// index into data. Each 64 KB segment touched opens with its own linear address record. A length
// of 0 adds nothing.
void PGMIO_FLASH_MAPPING::append_hex_block_text(std::string& text, const unsigned char* data, std::uint32_t start,
                                                std::uint32_t length)
{
    std::uint64_t i = 0;
    while (i < length)
    {
        std::uint64_t address = std::uint64_t(start) + i;
        append_linear_address(text, std::uint32_t(address >> 16));
        // First address of the next segment: 0x1FFF0 gives 0x20000. It is held in 64 bits because
        // the last segment ends at 2^32.
        const std::uint64_t segment_end = (address | 0xFFFF) + 1;
        while (address < segment_end && i < length)
        {
            // The first record is cut short so that later ones start on 128-byte boundaries, and
            // thus none crosses a segment end. With start 0x1FFF0 and length 0x20, the first
            // record takes 128 - 0x70 = 16 bytes and the other 16 go to segment 2.
            const auto n = unsigned(std::min<std::uint64_t>(length - i, record_bytes - (address & 0x7F)));
            append_data_record(text, std::uint32_t(address), data + i, n);
            i += n;
            address += n;
        }
    }
    PGMIO_ASSERT(i == length);
}

// Writes an image whose size is a whole number of 64 KB segments, reusing one text buffer so that
// the HEX text of the full image is never in memory at once.
bool PGMIO_FLASH_MAPPING::write_cfi_hex_file(const unsigned char* data, std::uint32_t size, const std::string& path)
{
    PGMIO_ASSERT(size % max_byte_per_linear_address == 0);
    SUITE_FILE_REPLACE file(path);
    bool ok = file.open();
    std::string text;
    // One 64 KB segment of records at a time: 512 records of 128 bytes.
    text.reserve(16 + 512 * (1 + 8 + 2 * record_bytes + 3));
    for (std::uint32_t segment = 0; ok && segment < size / max_byte_per_linear_address; ++segment)
    {
        text.clear();
        append_hex_block_text(text, data + std::size_t(segment) * max_byte_per_linear_address,
                              segment * max_byte_per_linear_address, max_byte_per_linear_address);
        ok = file.write(text.data(), text.size());
    }
    // The first failure skips all later steps, so commit() is reached only when every write went
    // through. The length leaves out the terminating null of the array.
    ok = ok && file.write(k_end_of_file, sizeof k_end_of_file - 1) && file.commit();
    if (!ok)
        post_file_error(pgmio_file_in_message(path, file.refused()));
    return ok;
}

// A file is built by a run of calls: first starts from empty text, and last adds the end-of-file
// record. The calls between them read the whole file back and write it again with the new block
// behind the old records.
bool PGMIO_FLASH_MAPPING::write_hex_block(const unsigned char* data, std::uint32_t start, std::uint32_t length,
                                          bool first, bool last, const std::string& path)
{
    std::string text;
    if (!first)
    {
        // The block joins the records already in the file (held by the request's batch, when
        // one is open).
        SUITE_FILE_ISTREAM in(SUITE_FILE_REPLACE_BATCH::current_file(path));
        if (!in)
        {
            post_file_error(path);
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
        {
            post_file_error(path);
            return false;
        }
    }
    append_hex_block_text(text, data, start, length);
    if (last)
        text += k_end_of_file;
    std::string refused;
    if (!pgmio_replace_file(path, text.data(), text.size(), {}, &refused))
    {
        post_file_error(pgmio_file_in_message(path, refused));
        return false;
    }
    return true;
}

// Returns true without writing a file when there are no rows or when a row can't be used; false
// means only that writing the file failed.
bool PGMIO_FLASH_MAPPING::write_auto_cfi_hex_file(PGMIO_CCF* setup, const unsigned char* image,
                                                  std::uint64_t image_size)
{
    std::string rows;
    // The swap also empties the member, so rows of this run can't turn up in the next one.
    rows.swap(m_auto_hex_text);
    struct RANGE
    {
        std::uint32_t start;
        std::uint32_t end;
    };
    std::vector<RANGE> ranges;
    std::istringstream lines(rows);
    std::string line;
    while (std::getline(lines, line))
    {
        // The name ends at the first tab. Behind it, dropping the x of "0x00010000" leaves the
        // nine digits 000010000, which is why the scan reads %09X.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return true;
        std::string fields = line.substr(tab + 1);
        for (int k = 0; k < 2; ++k)
            if (const std::size_t x = fields.find('x'); x != std::string::npos)
                fields.erase(x, 1);
        unsigned start = 0;
        unsigned end = 0;
        if (std::sscanf(fields.c_str(), "%09X %09X", &start, &end) != 2 || end <= start || end >= image_size)
            return true;  // one unusable row suppresses the whole file
        ranges.push_back({start, end});
    }
    if (ranges.empty())
        return true;
    std::stable_sort(ranges.begin(), ranges.end(), [](const RANGE& a, const RANGE& b) { return a.start < b.start; });

    FIO_PATH path(setup->get_output_file());
    path.set_filename(path.base() + "_auto_cfi_hex.hex");
    std::string text;
    // Both ends are inclusive, hence the + 1: 0x10000 to 0x1FFFF is 0x10000 bytes. Here the data
    // pointer does have to be moved to the start of the range.
    for (const RANGE& range : ranges)
        append_hex_block_text(text, image + range.start, range.start, range.end - range.start + 1);
    text += k_end_of_file;
    std::string refused;
    if (!pgmio_replace_file(path.fullpath(), text.data(), text.size(), {}, &refused))
    {
        post_file_error(pgmio_file_in_message(path.fullpath(), refused));
        return false;
    }
    return true;
}
