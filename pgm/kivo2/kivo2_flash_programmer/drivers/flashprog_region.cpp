// The region driver: which erase blocks already hold the image, which must be erased and which
// programmed; then the erase, the programming and the check by checksums.
#include "flashprog.h"

#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "mem.h"
#include "memarea.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace
{
const MEM_INITIALIZER s_flashprog_region_mem_initializer(KIVO2_MODULE_TAG);

constexpr std::uint32_t FLASHPROG_REGION_PIECE = 4096;

using CLOCK = std::chrono::steady_clock;

std::uint64_t elapsed_ms(CLOCK::time_point since)
{
    // The steady clock does not follow changes to the system time, so the difference cannot turn
    // negative and wrap in the cast to unsigned.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(CLOCK::now() - since).count());
}

// Sums in 64 bits. It is called once before any padding and again in program, so the difference
// between the two totals is the number of bytes added to the input.
std::uint64_t image_bytes(const MEMAREA& image)
{
    std::uint64_t total = 0;
    for (const MEMAREA::RUN& run : image)
        total += run.get_length();
    return total;
}

// Copies the layout, so that whole_words can go through the original runs while fill_bytes inserts
// into the image they came from.
std::vector<std::pair<std::uint32_t, std::uint32_t>> image_runs(const MEMAREA& image)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const MEMAREA::RUN& run : image)
        runs.emplace_back(run.get_address(), run.get_length());
    return runs;
}

// Rounds up to whole kilobytes: 0 stays 0, 1 and 1024 give 1, and 1025 gives 2.
int kb_up(std::uint64_t bytes)
{
    return static_cast<int>((bytes + 1023) / 1024);
}

// Carries one job from plan to check, in the order that run fixes. The image is padded first, then
// cut into m_blocks with a checksum for each segment; classify sets needs_erase and needs_program,
// and the later steps act on them. Padding has to come before build_block_list, because segments
// and checksums are taken from the image as it stands then. Contents read by preserve_contents
// join the image later, so they are programmed but do not appear in the segments.
class REGION_PROGRAMMER
{
public:
    // Driver and image are borrowed, and the image is changed by the padding. With '\r' each
    // progress line overwrites the one before it, which is why those lines are padded to a fixed
    // width; with debug on, '\n' keeps them all.
    REGION_PROGRAMMER(FLASHPROG* driver, MEMAREA* image, bool preserve)
        : m_driver(driver), m_image(image), m_preserve(preserve),
          m_end_char(kivo2_debug() ? '\n' : '\r')
    {
    }

    int run(std::uint32_t erase_start, std::uint32_t erase_length);

private:
    // The engine's lines, formatted here so that the formats are checked where they are written.
    void info(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        if (kivo2_quiet())
            return;
        va_list args;
        va_start(args, format);
        post(false, format, args);
        va_end(args);
    }
    void error(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        post(true, format, args);
        va_end(args);
    }
    // A block's progress line, as a trace or an information line, formatted once where it goes.
    void progress(std::uint32_t offset, std::uint64_t done, std::uint64_t total, const char* step) const
    {
        // A total of zero shows as 0 instead of dividing by it. Three of eight equal blocks give
        // 300 / 8 = 37.
        const int percent = static_cast<int>(total != 0 ? done * 100 / total : 0);
        if (m_driver->m_progress_as_traces)
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%08X (%2d%%): %-40s%c", offset, percent, step, m_end_char);
        else if (!kivo2_quiet())
            m_driver->m_engine->post_msg(false, "%08X (%2d%%): %-40s%c", offset, percent, step, m_end_char);
    }
    void post(bool is_error, const char* format, va_list args) const
    {
        char line[1024];  // the engine keeps at most 1023 characters of a line
        std::vsnprintf(line, sizeof line, format, args);
        // The finished text goes through "%s", so a percent sign that came in with an argument is
        // not taken as a format again.
        m_driver->m_engine->post_msg(is_error, "%s", line);
    }

    std::uint32_t block_end_at_or_after(std::uint32_t address) const;
    std::uint32_t block_start_at_or_before(std::uint32_t address) const;
    bool fill_bytes(std::uint32_t address, std::uint32_t length, bool erased);
    void fill_erase_range(std::uint32_t start, std::uint32_t end);
    void whole_words();
    void build_block_list(std::uint32_t erase_start, std::uint32_t erase_length);
    void classify();
    bool compare_segments(FLASH_BLOCK& block, std::uint8_t* existing);
    // Room for `bytes` of the device's contents, kept from block to block; null when it cannot
    // be had.
    std::uint8_t* existing_buffer(std::uint32_t bytes)
    {
        // The buffer only grows, and its old contents are not carried over. After a failed
        // allocation the size goes back to 0, so the next call tries again and m_existing_bytes
        // does not claim room that is not there.
        if (bytes > m_existing_bytes) {
            m_existing.reset(new (std::nothrow) std::uint8_t[bytes]);
            m_existing_bytes = m_existing ? bytes : 0;
        }
        return m_existing.get();
    }
    bool reads_blank(const FLASH_BLOCK& block);
    bool preserve_contents();
    int erase();
    int program(std::uint64_t original_bytes);
    int check();

    FLASHPROG* m_driver;
    MEMAREA* m_image;
    // True keeps what the device holds where the image has no data: whole_words then pads from the
    // device, and preserve_contents fills the gaps in blocks to be erased.
    bool m_preserve;
    char m_end_char;
    std::vector<FLASH_BLOCK> m_blocks;
    std::uint64_t m_bytes_read = 0;
    bool m_blank_unknown = false;  // no checksums: whether a block is blank is read from it
    // Set after a block was erased. If this and m_programmed_any are both false, check has nothing
    // to verify.
    bool m_erased_any = false;
    // Set after a call to the driver's program, even one that failed, since the device may have
    // changed by then.
    bool m_programmed_any = false;
    std::unique_ptr<std::uint8_t[]> m_existing;
    std::uint32_t m_existing_bytes = 0;
};

// Block boundaries from the regions; an address past all regions rounds to the device size.
std::uint32_t REGION_PROGRAMMER::block_end_at_or_after(std::uint32_t address) const
{
    // Takes the first region that ends above the address, so the regions have to be in ascending
    // order without holes. The index is rounded up: with blocks of 0x2000 from offset 0, 0x2001
    // gives (0x2001 + 0x1FFF) / 0x2000 = 2, thus 0x4000, while 0x2000 stays as it is. An address
    // equal to a region's end falls to the next region and gives that region's offset, the same
    // boundary.
    for (const ERASE_REGION& region : m_driver->m_regions) {
        const std::uint64_t end = region.offset + std::uint64_t(region.count) * region.size;
        if (address < end && region.size != 0) {
            const std::uint64_t index = (address - region.offset + std::uint64_t(region.size) - 1) / region.size;
            return static_cast<std::uint32_t>(region.offset + index * region.size);
        }
    }
    return m_driver->m_device_size;
}

// Rounds down: 0x3FFF in blocks of 0x2000 gives 0x2000. A caller with an exclusive end must pass
// end - 1, or an end on a boundary would give the block after it.
std::uint32_t REGION_PROGRAMMER::block_start_at_or_before(std::uint32_t address) const
{
    for (const ERASE_REGION& region : m_driver->m_regions) {
        const std::uint64_t end = region.offset + std::uint64_t(region.count) * region.size;
        if (address < end && region.size != 0)
            return region.offset + (address - region.offset) / region.size * region.size;
    }
    return m_driver->m_device_size;
}

// Adds bytes to the image: 0xFF, or the device's contents.  False when a read came back short
// (the fill ends there).
bool REGION_PROGRAMMER::fill_bytes(std::uint32_t address, std::uint32_t length, bool erased)
{
    std::uint8_t buffer[FLASHPROG_REGION_PIECE];
    std::memset(buffer, 0xFF, sizeof(buffer));
    // A user stop ends the loop as well and the result is then still true, so true alone does not
    // mean that the whole range was filled.
    while (length != 0 && !kivo2_user_stop()) {
        std::uint32_t n = std::min(FLASHPROG_REGION_PIECE, length);
        if (!erased) {
            // Shortens an unaligned full piece so that it ends on a word boundary and the next
            // read starts on one: from 0x1001 it takes 4095 bytes, up to 0x2000.
            if (address % 4 != 0 && n == FLASHPROG_REGION_PIECE)
                n -= address % 4;
            const int got = m_driver->read(address, buffer, n);
            m_bytes_read += got > 0 ? static_cast<std::uint32_t>(got) : 0;
            if (got != static_cast<int>(n))
                return false;
        }
        m_image->insert_data(address, buffer, n);
        address += n;
        length -= n;
    }
    return true;
}

// So that bytes of the erase range which share a block with image data end up erased rather
// than kept, the gaps of the image inside the range are filled with 0xFF up to the block
// boundaries; whole blocks in a gap stay unfilled (they are erased as blocks without data).
void REGION_PROGRAMMER::fill_erase_range(std::uint32_t start, std::uint32_t end)
{
    // The gaps are collected first and filled afterwards, because filling inserts into the image
    // that the loop walks through. Data at 0x100 to 0x17F in a range of 0 to 0x1FF gives the gaps
    // [0, 0x100) and [0x180, 0x200).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps;
    std::uint32_t cursor = start;
    while (cursor < end) {
        std::uint32_t run_address = 0;
        std::uint32_t run_length = 0;
        const std::uint8_t* data = nullptr;
        if (!m_image->extract_data(cursor, end - cursor, run_address, run_length, data)) {
            gaps.emplace_back(cursor, end);
            break;
        }
        if (run_address > cursor)
            gaps.emplace_back(cursor, run_address);
        cursor = run_address + run_length;
        if (cursor == 0)  // the run ended at 2^32
            break;
    }
    for (const auto& [gap_start, gap_end] : gaps) {
        // The + 1 makes a gap that starts on a boundary find the end of its block rather than its
        // start. If the boundary found is not below the gap's end, the gap lies within one block
        // and is filled in one go.
        const std::uint32_t first_boundary = block_end_at_or_after(gap_start + 1);
        if (first_boundary >= gap_end) {
            fill_bytes(gap_start, gap_end - gap_start, true);
            continue;
        }
        fill_bytes(gap_start, first_boundary - gap_start, true);
        // The tail from the last boundary to the gap end, also when that boundary is the first.
        const std::uint32_t last_boundary = block_start_at_or_before(gap_end - 1);
        // In blocks of 0x10000, a gap from 0x8000 to 0x48000 is filled up to 0x10000 and from
        // 0x40000 on, and the three blocks between are left alone. Where a gap begins or ends on a
        // boundary, its first or last block is filled whole; build_block_list then finds it all
        // 0xFF and drops its segments, so it still counts as a block without data.
        if (last_boundary >= first_boundary && last_boundary < gap_end)
            fill_bytes(last_boundary, gap_end - last_boundary, true);
    }
}

// Every run is made to start and end on a word boundary, with 0xFF or the device's contents.
void REGION_PROGRAMMER::whole_words()
{
    const auto runs = image_runs(*m_image);
    std::uint64_t previous_end = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint32_t start = runs[i].first;
        const std::uint64_t end = std::uint64_t(start) + runs[i].second;
        if (start % 4 != 0) {
            // A start at 0x102 is padded from 0x100. If the run before it ends at 0x101, only
            // 0x101 is filled, so no image byte is overwritten.
            const std::uint32_t from = static_cast<std::uint32_t>(std::max<std::uint64_t>(start & ~3u, previous_end));
            fill_bytes(from, start - from, !m_preserve);
        }
        if (end % 4 != 0) {
            // An end at 0x105 is padded up to 0x108, or only up to the next run if that starts
            // sooner. The sum needs 64 bits because an end close to 2^32 would wrap to 0.
            std::uint64_t to = std::min<std::uint64_t>((end + 3) & ~std::uint64_t(3), std::uint64_t(1) << 32);
            if (i + 1 < runs.size())
                to = std::min<std::uint64_t>(to, runs[i + 1].first);
            fill_bytes(static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(to - end), !m_preserve);
        }
        previous_end = end;
    }
}

// Lists the blocks that hold image data, and those without data that lie entirely inside the erase
// range. For a block that the range covers only in part, fill_erase_range has put 0xFF data into
// that part, so it comes up here with segments.
void REGION_PROGRAMMER::build_block_list(std::uint32_t erase_start, std::uint32_t erase_length)
{
    const bool big_endian = m_driver->m_session->get_big_endian();
    const std::uint64_t erase_end = std::uint64_t(erase_start) + erase_length;
    for (const ERASE_REGION& region : m_driver->m_regions) {
        for (std::uint32_t b = 0; b < region.count; ++b) {
            const std::uint64_t block_start = region.offset + std::uint64_t(b) * region.size;
            const std::uint64_t block_end = block_start + region.size;
            FLASH_BLOCK block;
            block.offset = static_cast<std::uint32_t>(block_start);
            block.size = region.size;
            std::uint64_t cursor = block_start;
            bool all_ones = true;
            std::uint64_t covered = 0;
            while (cursor < block_end) {
                std::uint32_t run_address = 0;
                std::uint32_t run_length = 0;
                const std::uint8_t* data = nullptr;
                if (!m_image->extract_data(static_cast<std::uint32_t>(cursor), static_cast<std::uint32_t>(block_end - cursor),
                                           run_address, run_length, data))
                    break;
                block.segments.push_back(
                    {static_cast<std::uint32_t>(run_address - block_start), run_length,
                     checksum_words(data, run_length, big_endian)});
                all_ones = all_ones && run_length % 4 == 0 &&
                           std::all_of(data, data + run_length, [](std::uint8_t v) { return v == 0xFF; });
                covered += run_length;
                cursor = std::uint64_t(run_address) + run_length;
            }
            if (!block.segments.empty()) {
                // A block covered in full by 0xFF only has to be blank, so its segments are
                // dropped and the later steps treat it like a block without data. It is listed
                // even outside the erase range, since it may still have to be erased.
                if (covered == region.size && all_ones)
                    block.segments.clear();
                m_blocks.push_back(std::move(block));
            } else if (erase_length != 0 && block_start >= erase_start && block_end <= erase_end) {
                m_blocks.push_back(std::move(block));
            }
        }
    }
}

// Reads the block's segments (blank ones as 0xFF), each into `existing` (room for the longest),
// and compares them with the image.  True when they all equal it.
bool REGION_PROGRAMMER::compare_segments(FLASH_BLOCK& block, std::uint8_t* existing)
{
    bool equal = true;
    for (FLASH_SEGMENT& segment : block.segments) {
        if (segment.blank) {
            std::memset(existing, 0xFF, segment.length);
        } else {
            const int got = m_driver->read(block.offset + segment.offset, existing, segment.length);
            m_bytes_read += got > 0 ? static_cast<std::uint32_t>(got) : 0;
            // A short read counts as a difference, so the block is reprogrammed rather than taken
            // as correct.
            if (got != static_cast<int>(segment.length))
                equal = false;
        }
        segment.read = true;
        std::uint32_t run_address = 0;
        std::uint32_t run_length = 0;
        const std::uint8_t* data = nullptr;
        // The image has to give back exactly the run that was recorded as this segment; comparing
        // a shorter or shifted one would prove nothing about the whole segment.
        if (!m_image->extract_data(block.offset + segment.offset, segment.length, run_address, run_length, data) ||
            run_address != block.offset + segment.offset || run_length != segment.length ||
            std::memcmp(existing, data, segment.length) != 0)
            equal = false;
        if (!equal || kivo2_user_stop())
            break;
    }
    return equal;
}

// Whether the block reads as erased (every byte 0xFF); a short read is not.
bool REGION_PROGRAMMER::reads_blank(const FLASH_BLOCK& block)
{
    std::uint8_t buffer[FLASHPROG_REGION_PIECE];
    // The position is 64 bits wide, so adding a piece cannot wrap it for a block close to 4 GB.
    for (std::uint64_t at = 0; at < block.size && !kivo2_user_stop(); at += FLASHPROG_REGION_PIECE) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(FLASHPROG_REGION_PIECE, block.size - at));
        const int got = m_driver->read(block.offset + static_cast<std::uint32_t>(at), buffer, n);
        m_bytes_read += got > 0 ? static_cast<std::uint32_t>(got) : 0;
        if (got != static_cast<int>(n) || std::any_of(buffer, buffer + n, [](std::uint8_t b) { return b != 0xFF; }))
            return false;
    }
    // After a stop part of the block may be unread, so it must not be reported as blank.
    return !kivo2_user_stop();
}

// Decides from blank and contents_match as the checksum step in run left them. Matching checksums
// are not enough on their own: the block is also compared byte by byte with the image. A block to
// be programmed is erased too unless it is blank already, so once erase has finished, each block
// still to be programmed is blank.
void REGION_PROGRAMMER::classify()
{
    for (FLASH_BLOCK& block : m_blocks) {
        if (kivo2_user_stop())
            return;
        if (block.segments.empty()) {
            block.needs_program = false;
            // Without checksums run has set blank to false everywhere, so the block itself is
            // read; if it turns out to be 0xFF throughout, the erase is saved.
            if (m_blank_unknown && !block.blank)
                block.blank = reads_blank(block);
            block.needs_erase = !block.blank;
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%08X      : %s", block.offset,
                                                     block.needs_erase ? "Needs erasing" : "Already erased");
            continue;
        }
        if (block.contents_match) {
            info("%08X      : %-40s%c", block.offset, "Verifying existing contents", m_end_char);
            std::uint32_t longest = 1;
            for (const FLASH_SEGMENT& segment : block.segments)
                longest = std::max(longest, segment.length);
            // If there is no memory for the comparison, control falls past this branch and the
            // block is handled as different. That may cost a needless erase and program, but no
            // unchecked block is passed as correct.
            if (std::uint8_t* existing = existing_buffer(longest)) {
                if (compare_segments(block, existing)) {
                    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%08X      : Already programmed with correct data",
                                                             block.offset);
                    block.needs_erase = false;
                    block.needs_program = false;
                    continue;
                }
                block.needs_program = true;
                block.needs_erase = !block.blank;
                KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%08X      : Needs %sprogram", block.offset,
                                                         block.needs_erase ? "erase then " : "");
                continue;
            }
        }
        block.needs_program = true;
        block.needs_erase = !block.blank;
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%08X      : Checksum failed - needs %sprogram", block.offset,
                                                 block.needs_erase ? "erase then " : "");
    }
}

// Fills the image's gaps inside every block that is erased and reprogrammed with the device's
// current contents.  False (the line posted) when the device could not be read: programming
// then would lose those contents.
bool REGION_PROGRAMMER::preserve_contents()
{
    for (const FLASH_BLOCK& block : m_blocks) {
        // A block that is not erased keeps its contents, and one that is erased without being
        // programmed is meant to end up empty, so neither has anything to save.
        if (!block.needs_erase || !block.needs_program)
            continue;
        // A stop is not a read failure and so does not return false; erase tests for the stop
        // itself before each block.
        if (kivo2_user_stop())
            return true;
        info("%08X      : %-40s%c", block.offset, "Reading existing contents", m_end_char);
        const std::uint64_t block_end = std::uint64_t(block.offset) + block.size;
        std::uint64_t cursor = block.offset;
        while (cursor < block_end && !kivo2_user_stop()) {
            std::uint32_t run_address = 0;
            std::uint32_t run_length = 0;
            const std::uint8_t* data = nullptr;
            const bool found = m_image->extract_data(static_cast<std::uint32_t>(cursor),
                                                     static_cast<std::uint32_t>(block_end - cursor), run_address,
                                                     run_length, data);
            // Everything from the cursor to the next run is a gap; when no run is left, the gap
            // reaches to the block's end.
            const std::uint64_t gap_end = found ? run_address : block_end;
            std::uint8_t buffer[FLASHPROG_REGION_PIECE];
            while (cursor < gap_end && !kivo2_user_stop()) {
                std::uint64_t n = std::min<std::uint64_t>(FLASHPROG_REGION_PIECE, gap_end - cursor);
                if (n == FLASHPROG_REGION_PIECE && cursor % 4 != 0)
                    n = ((cursor + FLASHPROG_REGION_PIECE) & ~std::uint64_t(3)) - cursor;
                const std::uint32_t at = static_cast<std::uint32_t>(cursor);
                const int got = m_driver->read(at, buffer, static_cast<std::uint32_t>(n));
                m_bytes_read += got > 0 ? static_cast<std::uint32_t>(got) : 0;
                if (got != static_cast<int>(n)) {
                    error("Unable to read from address 0x%08X", at);
                    return false;
                }
                // Once in the image, the old contents are written back by program along with the
                // new data. This has to be done for all the blocks before the first one is erased.
                m_image->insert_data(at, buffer, static_cast<std::uint32_t>(n));
                cursor += n;
            }
            if (!found)
                break;
            cursor = std::uint64_t(run_address) + run_length;
        }
    }
    return true;
}

int REGION_PROGRAMMER::erase()
{
    std::uint64_t total = 0;
    for (const FLASH_BLOCK& block : m_blocks)
        total += block.needs_erase ? block.size : 0;
    if (total == 0) {
        info("Erase not required");
        return 0;
    }
    const CLOCK::time_point start = CLOCK::now();
    std::uint64_t done = 0;
    int failure = 0;
    std::uint32_t failed_at = 0;
    for (FLASH_BLOCK& block : m_blocks) {
        if (kivo2_user_stop())
            break;
        if (!block.needs_erase)
            continue;
        progress(block.offset, done, total, "Erasing");
        const int result = m_driver->erase_block(block.offset);
        if (result != 0) {
            failure = result;
            failed_at = block.offset;
            break;
        }
        m_erased_any = true;
        // The block now holds 0xFF, which lets program leave out blank words at either end of a
        // run.
        block.blank = true;
        done += block.size;
    }
    if (failure != 0) {
        error("Erase failed at offset %X %-40s", failed_at, "");
        return failure;
    }
    // Cancelling returns 0 just as success does, so run asks for the stop itself before it goes on
    // to programming.
    if (kivo2_user_stop()) {
        info("Erase cancelled %-38s", "");
        return 0;
    }
    const std::uint64_t ms = elapsed_ms(start);
    const int tenths = static_cast<int>(ms / 100);
    std::string text = std::to_string(kb_up(total)) + "kB in " + std::to_string(tenths / 10) + "." +
                       std::to_string(tenths % 10) + "s";
    if (ms >= 200) {
        // The rate is kept in tenths: 512 kB in 2.5 s is 512 * 100 / 25 = 2048, printed as
        // 204.8kB/s. Below 200 ms the time is too coarse and no rate is shown.
        const std::uint64_t rate = std::uint64_t(kb_up(total)) * 100 / std::max(tenths, 1);
        text += " (" + std::to_string(rate / 10) + "." + std::to_string(rate % 10) + "kB/s)";
    }
    info("Erased %-48s", text.c_str());
    return 0;
}

// Takes its data from the image and not from the segments, so that bytes added by
// preserve_contents are written as well. Returns 0 when done or cancelled and 4 on a failure;
// original_bytes serves only the closing line.
int REGION_PROGRAMMER::program(std::uint64_t original_bytes)
{
    const std::uint64_t total = image_bytes(*m_image);
    const CLOCK::time_point start = CLOCK::now();
    std::uint64_t done = 0;
    std::uint64_t programmed = 0;
    bool failed = false;
    bool failing_known = false;
    std::uint32_t failing = 0;
    for (const FLASH_BLOCK& block : m_blocks) {
        if (failed || kivo2_user_stop())
            break;
        if (block.segments.empty())
            continue;
        progress(block.offset, done, total, "Programming");
        // Counted before needs_program is tested, so that blocks which already hold the right data
        // move the percentage on too.
        for (const FLASH_SEGMENT& segment : block.segments)
            done += segment.length;
        if (!block.needs_program)
            continue;
        const std::uint64_t block_end = std::uint64_t(block.offset) + block.size;
        std::uint64_t cursor = block.offset;
        while (cursor < block_end && !kivo2_user_stop()) {
            std::uint32_t address = 0;
            std::uint32_t length = 0;
            const std::uint8_t* data = nullptr;
            if (!m_image->extract_data(static_cast<std::uint32_t>(cursor), static_cast<std::uint32_t>(block_end - cursor),
                                       address, length, data))
                break;
            // Set before address and length are trimmed below, because the cursor must pass the
            // whole run and not just the part that is written.
            cursor = std::uint64_t(address) + length;
            if (block.blank) {
                const auto blank_word = [](const std::uint8_t* w) {
                    return w[0] == 0xFF && w[1] == 0xFF && w[2] == 0xFF && w[3] == 0xFF;
                };
                // Whole words only: a sub-word tail is kept, and so are the words before it.
                const std::uint32_t tail = length % 4;
                std::uint32_t words = length / 4;
                // Blank words at the end may be cut only if the run ends on a whole word: 16 bytes
                // whose last 8 are 0xFF leave words = 2, so 8 bytes remain.
                if (tail == 0)
                    while (words != 0 && blank_word(data + 4 * (words - 1)))
                        --words;
                std::uint32_t first = 0;
                while (first < words && blank_word(data + 4 * first))
                    ++first;
                // The end of the data to write, counted from the run's start; the tail is added
                // only if no words were cut. Ten bytes with a blank first word give first = 1 and
                // keep = 8 + 2, so 6 bytes are written from address + 4. Whole words that are all
                // 0xFF give 0, and the run is skipped.
                const std::uint32_t keep = words * 4 + (words * 4 == length - tail ? tail : 0);
                address += 4 * first;
                data += 4 * first;
                length = keep - 4 * first;
            }
            if (length == 0)
                continue;
            const int result = m_driver->program(block.offset, address, data, length);
            m_programmed_any = true;
            if (result != static_cast<int>(length) && kivo2_user_stop())
                break;  // the session stopped between commands: cancelled, not failed
            if (result != static_cast<int>(length)) {
                failed = true;
                // A result of 0 or more is taken as the count of bytes written before the failure
                // and gives the failing address; a negative one tells nothing about the place.
                if (result >= 0) {
                    failing_known = true;
                    failing = address + static_cast<std::uint32_t>(result);
                }
                break;
            }
            programmed += length;
        }
    }
    if (failed) {
        if (failing_known)
            error("Program failed at offset %X %-40s", failing, "");
        else
            error("Program failed %-40s", "");
        return 4;
    }
    if (kivo2_user_stop()) {
        info("Program cancelled %-38s", "");
        return 0;
    }
    const std::uint64_t ms = elapsed_ms(start);
    const int tenths = static_cast<int>(ms / 100);
    std::string text = std::to_string(kb_up(original_bytes)) + "KB";
    // Padding and preserved contents are shown apart from the input: 10 KB of input with 2 KB
    // added reads 10KB +2KB.
    if (total > original_bytes)
        text += " +" + std::to_string(kb_up(total - original_bytes)) + "KB";
    text += " in " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s";
    if (ms >= 200) {
        const std::uint64_t rate = std::uint64_t(kb_up(programmed)) * 100 / std::max(tenths, 1);
        text += " (" + std::to_string(rate / 10) + "." + std::to_string(rate % 10) + "KB/s)";
    }
    info("Programmed %-48s", text.c_str());
    return 0;
}

// Returns 0 if all is right or nothing could or needed to be verified, 4 if the checksums cannot
// be had, and 5 if a block is wrong.
int REGION_PROGRAMMER::check()
{
    if (!m_erased_any && !m_programmed_any) {
        info("No change to device contents");
        return 0;
    }
    if (!m_driver->can_checksum()) {
        m_driver->m_engine->post_msg(false, "Did not attempt to verify device contents\n");
        return 0;
    }
    if (m_driver->checksum_blocks(m_blocks) != 0) {
        for (const FLASH_BLOCK& block : m_blocks)
            error("Verify failed at offset %X", block.offset);
        return 4;
    }
    int result = 0;
    for (const FLASH_BLOCK& block : m_blocks) {
        // A block without segments was only to be erased, so it must be blank; one with segments
        // must match the image.
        const bool right = block.segments.empty() ? block.blank : block.contents_match;
        if (!right) {
            error("Verify failed at offset %X", block.offset);
            result = 5;
        }
    }
    if (result == 0)
        info("Device contents checksummed OK");
    return result;
}

// Returns 8 if the image or the erase range does not fit the device, the driver's own code if an
// erase fails, 4 for a failed read or program, and otherwise what check returns. A user stop has
// no error code of its own.
int REGION_PROGRAMMER::run(std::uint32_t erase_start, std::uint32_t erase_length)
{
    const std::uint32_t size = m_driver->m_device_size;
    // The sums are made in 64 bits: in 32 bits a run at 0xFFFFFFF0 of 0x20 bytes would end at 0x10
    // and pass the test.
    for (const MEMAREA::RUN& run : *m_image)
        if (std::uint64_t(run.get_address()) + run.get_length() > size) {
            error("Input file is too large to fit (device size = 0x%X)", size);
            return 8;
        }
    if (std::uint64_t(erase_start) + erase_length > size) {
        error("Can't erase past end of device (device size = 0x%X)", size);
        return 8;
    }
    const std::uint64_t original_bytes = image_bytes(*m_image);
    if (erase_length != 0)
        fill_erase_range(erase_start, erase_start + erase_length);
    whole_words();
    build_block_list(erase_start, erase_length);

    const CLOCK::time_point start = CLOCK::now();
    info("              : %-40s%c", "Checksumming existing contents", m_end_char);
    m_blank_unknown = !m_driver->can_checksum() || m_driver->checksum_blocks(m_blocks) != 0;
    if (m_blank_unknown)
        for (FLASH_BLOCK& block : m_blocks) {
            // Claiming a match sends every block with segments into the reading branch of
            // classify, and clearing the segments' blank flags makes compare_segments read the
            // device instead of assuming 0xFF.
            block.contents_match = true;
            block.blank = false;
            for (FLASH_SEGMENT& segment : block.segments)
                segment.blank = false;
        }
    classify();
    // Has to stand between classify, which tells which blocks lose their contents, and erase,
    // which destroys them. If a read fails here, the device has not been changed yet.
    if (m_preserve && !preserve_contents())
        return 4;
    const std::uint64_t ms = elapsed_ms(start);
    const int tenths = static_cast<int>(ms / 100);
    if (m_bytes_read != 0)
        info("Checksummed/read %dkB in %d.%ds%40s", kb_up(m_bytes_read), tenths / 10, tenths % 10, "");
    else
        info("Checksums took %d.%ds%40s", tenths / 10, tenths % 10, "");

    const int erase_result = erase();
    if (erase_result != 0)
        return erase_result;
    if (kivo2_user_stop())
        return 0;
    if (image_bytes(*m_image) != 0) {
        const int program_result = program(original_bytes);
        if (program_result != 0 || kivo2_user_stop())
            return program_result;
    }
    return check();
}
}  // namespace

// The programmer object lives for one call, so no state carries over to the next. The caller's
// image comes back changed, with the padding and any preserved contents in it.
int program_region(FLASHPROG* driver, std::uint32_t erase_start, std::uint32_t erase_length, MEMAREA* image,
                   bool preserve)
{
    REGION_PROGRAMMER programmer(driver, image, preserve);
    return programmer.run(erase_start, erase_length);
}
