// Difference file of an appended configuration page.
#include "pgmio_pof_diff.h"

#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_hex_writer.h"
#include "pgmio_hex_writer_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_jam.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// These codes are matched against the option list of the device in read_layout(), which turns each
// match into a bit position in the image.
constexpr int OPTION_PAGE_SELECT = 30;
constexpr int OPTION_PAGE_FIELDS = 31;
constexpr int OPTION_PAGE_TABLE = 35;
constexpr unsigned N_PAGES = 8;
// Six bytes are the 48 bits that read_page() splits into a start and a length.
constexpr unsigned DESCRIPTOR_BYTES = 6;
constexpr std::uint64_t OPTION_AREA_BYTES = 64;

enum class DIFF_KIND
{
    NONE,
    POF,
    HEX,
    JAM
};

// The comparison is exact, so the argument must be in the dotted lower-case form that
// dotted_extension() returns. JAM and JBC share one kind, as do the two hex extensions.
DIFF_KIND diff_kind(const std::string& dotted)
{
    const auto is = [&](FIO_EXTENSION_TYPE type) { return dotted == FIO_EXTENSION_TYPE_INFO::get_extension_string(type); };
    if (is(FIO_JAM_EXT) || is(FIO_JBC_EXT))
        return DIFF_KIND::JAM;
    if (is(FIO_POF_EXT))
        return DIFF_KIND::POF;
    if (is(FIO_HEX_EXT) || is(FIO_HEXOUT_EXT))
        return DIFF_KIND::HEX;
    return DIFF_KIND::NONE;
}

std::string dotted_extension(const FIO_PATH& path)
{
    std::string ext = path.extension();
    // Taking the character as unsigned char matters because tolower() is undefined for negative
    // values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return "." + ext;
}

// Bits [bit, bit + count) of the image (count at most 64), least significant first.
std::uint64_t image_bits(const PGMIO_BITFIELD* image, std::uint64_t bit, unsigned count)
{
    const unsigned char* bytes = image->get_base_address();
    std::uint64_t value = 0;
    // Bits are numbered from the low end of each byte: bit 10 with count 4 reads bits 2 to 5 of
    // byte 1 and returns them as bits 0 to 3.
    for (unsigned i = 0; i < count; ++i)
        value |= std::uint64_t((bytes[(bit + i) / 8] >> ((bit + i) % 8)) & 1) << i;
    return value;
}

// Control comes back from this report, so callers must still return false themselves. Unusable
// data in the existing image is reported through post_invalid_source() instead, which names the
// source file.
void report_inconsistency(const char* condition)
{
    PGMIO_INTERNAL_ERROR_NON_FATAL(condition);
}
} // namespace

// Filled once by read_layout() and then shared by the later steps. The area and the flash size are
// in bytes but the page positions are in bits, so sums that mix them multiply by 8.
struct PGMIO_POF_DIFF::LAYOUT
{
    std::uint64_t option_area = 0;   // A, bytes
    std::uint64_t flash_bytes = 0;   // E + 1
    std::uint64_t page_select = 0;   // bit positions in the image
    std::uint64_t page_fields = 0;
    std::uint64_t page_table = 0;
    DIFF_KIND kind = DIFF_KIND::NONE;
};

PGMIO_POF_DIFF::PGMIO_POF_DIFF(const PGMIO_BITFIELD* existing, const PGMIO_BITFIELD* updated,
                               const ZUR_UROICE* device, FIO_PATH diff_path, FIO_PATH pof_path, FIO_PATH source_path,
                               bool remote_update, unsigned value)
    : m_diff_path(std::move(diff_path)), m_pof_path(std::move(pof_path)), m_source_path(std::move(source_path)),
      m_fir_bitfield(existing), m_sec_bitfield(updated), m_device(device), m_value(value),
      m_remote_update(remote_update)
{
}

void PGMIO_POF_DIFF::post_invalid_source() const
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_INVALID_FILE(m_source_path.fullpath(), "POF"));
    msg->post();
}

// An unsupported extension is prompted to the user and ends the run with false. A missing device
// or image is an internal error instead.
bool PGMIO_POF_DIFF::initial_check() const
{
    const std::string dotted = dotted_extension(m_diff_path);
    if (diff_kind(dotted) == DIFF_KIND::NONE)
    {
        std::unique_ptr<MSG_O> msg(msg_OPGMIO_OUTPUT_FILE_FORMAT_NOT_SUPPORTED(dotted));
        msg->prompt();
        return false;
    }
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    if (m_fir_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_fir_bitfield != NULL");
    if (m_sec_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_sec_bitfield != NULL");
    return true;
}

bool PGMIO_POF_DIFF::read_layout(LAYOUT& layout) const
{
    if (!pgmio_device_has_pcf_info(*m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = pgmio_device_pcf_file_info(*m_device);
    if (sets == nullptr || sets->empty() || sets->front() == nullptr)
        PGMIO_INTERNAL_ERROR("pcf_file_info_list index out of range");
    const PGMIO_PCF_FILE_INFO* info = sets->front();
    const PGMIO_BRANNOW_CONSTANTS* constants = info->get_brannow_constants(0xFFFF);
    layout.option_area = constants->m_option_bits_addr;
    layout.flash_bytes = std::uint64_t(constants->m_top_address) + 1;
    layout.kind = diff_kind(dotted_extension(m_diff_path));
    bool select = false, fields = false, table = false;
    if (info->get_options_list() != nullptr)
        for (const PGMIO_PCF_OPTIONS* option : *info->get_options_list())
        {
            // A negative address has to be skipped before the conversion to unsigned below, which
            // would turn it into a huge position.
            if (option == nullptr || option->m_addr < 0)
                continue;
            // The option address is a bit offset from the start of the option area. With the area
            // at byte 0x100 and an address of 16, the position is bit 2064, which is bit 0 of byte
            // 258.
            const std::uint64_t bit = 8 * layout.option_area + std::uint64_t(option->m_addr);
            if (option->m_option == OPTION_PAGE_SELECT && !select)
                layout.page_select = bit, select = true;
            else if (option->m_option == OPTION_PAGE_FIELDS && !fields)
                layout.page_fields = bit, fields = true;
            else if (option->m_option == OPTION_PAGE_TABLE && !table)
                layout.page_table = bit, table = true;
        }
    if (!(select && fields && table))
        PGMIO_INTERNAL_ERROR("page option fields of the configuration flash");
    if (layout.page_table % 8 != 0)
        PGMIO_INTERNAL_ERROR("(offset % 8) == 0");

    // Both images must hold the whole flash, and the flash the option fields and area.
    const std::uint64_t needed_bits = std::max({layout.page_select + 8, layout.page_fields + 4 * N_PAGES,
                                                layout.page_table + 8 * DESCRIPTOR_BYTES * N_PAGES,
                                                8 * (layout.option_area + OPTION_AREA_BYTES)});
    // The furthest field must end within the flash: 8 select bits, 4 bits for each page, 48 bits
    // for each descriptor and the 64 option bytes. Together with the size checks below, this lets
    // image_bits() and the option copy work without bounds checks.
    if (needed_bits > 8 * layout.flash_bytes)
        PGMIO_INTERNAL_ERROR("option area inside the configuration flash");
    if (std::uint64_t(m_fir_bitfield->get_byte_size()) < layout.flash_bytes)
    {
        post_invalid_source();
        return false;
    }
    if (std::uint64_t(m_sec_bitfield->get_byte_size()) < layout.flash_bytes)
    {
        report_inconsistency("m_sec_bitfield->get_byte_size() > top_address");
        return false;
    }
    return true;
}

bool PGMIO_POF_DIFF::read_page(const PGMIO_BITFIELD* image, const LAYOUT& layout, unsigned index, PAGE& page) const
{
    const std::uint64_t descriptor = image_bits(image, layout.page_table + 8 * DESCRIPTOR_BYTES * index, 48);
    // The low 23 bits are the start in units of 2 bytes, the rest the length in units of 4 bits,
    // rounded up to bytes. A start field of 0x1000 gives address 0x2000, and a length field of 5
    // gives 20 bits, so 3 bytes.
    page.start = 2 * (descriptor & 0x7FFFFF);
    page.length = (4 * (descriptor >> 23) + 7) / 8;
    // These limits mean that a page runs past the end of the flash at most once, and that its
    // wrapped part stops at or before its own start.
    if (page.start < layout.flash_bytes && page.length <= layout.flash_bytes)
        return true;
    if (image == m_fir_bitfield)
        post_invalid_source();
    else
        report_inconsistency("page descriptor inside the configuration flash");
    return false;
}

// The page is located through the existing image. Its descriptor and its 4-bit field must match in
// both images as well as its bytes, which makes the same location valid for the updated image.
bool PGMIO_POF_DIFF::compare_data(const LAYOUT& layout, unsigned index) const
{
    PAGE page;
    if (!read_page(m_fir_bitfield, layout, index, page))
        return false;
    const std::uint64_t descriptor = layout.page_table + 8 * DESCRIPTOR_BYTES * index;
    bool same = image_bits(m_fir_bitfield, descriptor, 48) == image_bits(m_sec_bitfield, descriptor, 48) &&
                image_bits(m_fir_bitfield, layout.page_fields + 4 * index, 4) ==
                    image_bits(m_sec_bitfield, layout.page_fields + 4 * index, 4);
    // The page's bytes, continuing at address 0 past the end of the flash.
    const unsigned char* fir = m_fir_bitfield->get_base_address();
    const unsigned char* sec = m_sec_bitfield->get_base_address();
    const std::uint64_t first = std::min(page.length, layout.flash_bytes - page.start);
    // The && order matters: the bytes are compared only once the descriptors are known to agree.
    // The second memcmp covers the wrapped part and has length 0 when the page does not wrap.
    same = same && std::memcmp(fir + page.start, sec + page.start, std::size_t(first)) == 0 &&
           std::memcmp(fir, sec, std::size_t(page.length - first)) == 0;
    if (!same)
        report_inconsistency("data do not match");
    return same;
}

// Returns a new image of the size of the flash, which the callers hand to set_bitfield(). It takes
// from the chosen image the page, with its wrapped part at address 0, and for remote update the
// option area.
PGMIO_BITFIELD* PGMIO_POF_DIFF::build_image(const PGMIO_BITFIELD* chosen, const LAYOUT& layout,
                                            const PAGE& page) const
{
    auto* image = new PGMIO_BITFIELD("Programmer", 8 * layout.flash_bytes, true);
    unsigned char* out = image->get_base_address();
    const unsigned char* in = chosen->get_base_address();
    const std::uint64_t first = std::min(page.length, layout.flash_bytes - page.start);
    std::memcpy(out + page.start, in + page.start, std::size_t(first));
    std::memcpy(out, in, std::size_t(page.length - first));
    if (m_remote_update)
        std::memcpy(out + layout.option_area, in + layout.option_area, OPTION_AREA_BYTES);
    return image;
}

bool PGMIO_POF_DIFF::create_file()
{
    if (!initial_check())
        return false;
    LAYOUT layout;
    if (!read_layout(layout))
        return false;

    // A clear bit marks a page in use, so 0xFE means page 0 alone and 0xFF means no page at all.
    unsigned fir_mask = 0xFF, sec_mask = 0xFF;
    const unsigned fir_select = unsigned(image_bits(m_fir_bitfield, layout.page_select, 8));
    const unsigned sec_select = unsigned(image_bits(m_sec_bitfield, layout.page_select, 8));
    for (unsigned i = 0; i < N_PAGES; ++i)
    {
        if ((fir_select & (1u << i)) == 0)
            fir_mask &= ~(1u << i);
        if ((sec_select & (1u << i)) == 0)
            sec_mask &= ~(1u << i);
    }
    // Without remote update, page 1 beside page 0 belongs to the existing configuration.
    if (!m_remote_update && (fir_select & 0x3) == 0)
        fir_mask |= 0x2;
    if (fir_mask == 0xFF)
    {
        post_invalid_source();
        return false;
    }
    if (sec_mask == 0xFF)
    {
        report_inconsistency("sec_page_mask != 0xFF");
        return false;
    }
    // Equal masks mean that the updated image uses no extra page number. The shift then takes the
    // highest page off the existing set: 0xF8, pages 0 to 2, becomes 0xFC, pages 0 and 1. Only
    // 0xFF shifts to itself, and it was turned away above, so the masks differ afterwards.
    if (m_remote_update && fir_mask == sec_mask)
        fir_mask = (fir_mask >> 1) | 0x80;
    if (fir_mask == sec_mask)
    {
        report_inconsistency("pages used are same");
        return false;
    }
    // Pages still counted as existing must be unchanged in the updated image, or the difference
    // file would not be enough to bring the flash up to date.
    for (unsigned i = 0; i < N_PAGES; ++i)
        if ((fir_mask & (1u << i)) == 0 && !compare_data(layout, i))
            return false;

    // The smaller mask belongs to the image that uses the highest page on which the two differ.
    // With 0xFE for the existing image and 0xFC for the updated one, the updated image is chosen.
    const bool existing_chosen = fir_mask < sec_mask;
    const PGMIO_BITFIELD* chosen = existing_chosen ? m_fir_bitfield : m_sec_bitfield;
    const unsigned mask = existing_chosen ? fir_mask : sec_mask;
    unsigned index = N_PAGES - 1;
    // Stops at the highest page in use, page 1 for 0xFC. The loop ends because the smaller of two
    // different masks cannot be 0xFF, so it has a clear bit.
    while ((mask & (1u << index)) != 0)
        --index;
    PAGE page;
    if (!read_page(chosen, layout, index, page))
        return false;
    switch (layout.kind)
    {
    case DIFF_KIND::JAM:
        return create_jam_file(chosen, layout, page);
    case DIFF_KIND::HEX:
        return create_hex_file(chosen, layout, page);
    case DIFF_KIND::POF:
        return create_pof_file(chosen, layout, page);
    case DIFF_KIND::NONE:
        break;
    }
    // Not reached for a file kind that passed initial_check(), which turns NONE away before the
    // layout is read.
    PGMIO_INTERNAL_ERROR("unknown file extension");
}

namespace
{
// If the status of the POF cannot be read, the file time of the element stays as it was.
void take_time_stamp(PGM_CHAIN_ELEMENT& element, const FIO_PATH& pof_path)
{
    FIO_STAT stat;
    if (FIO_FILE_SYSTEM::status(pof_path.fullpath(), &stat))
        *element.get_filetime() = stat.mtime;
}
} // namespace

bool PGMIO_POF_DIFF::create_pof_file(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page)
{
    PGM_CHAIN_ELEMENT element(m_device);
    PGMIO_BITFIELD* image = build_image(chosen, layout, page);
    image->set_upd_page_data_only(true);
    image->set_option_reg(static_cast<unsigned long>(page.start));
    element.set_bitfield(image);
    // The element carries the path of the difference file here. In create_jam_file() it carries
    // that of the POF, and the output path goes to create_output_file().
    element.set_path(m_diff_path);
    take_time_stamp(element, m_pof_path);
    return element.write_pof(false, FIO_PATH(), false);
}

bool PGMIO_POF_DIFF::create_jam_file(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page)
{
    auto* element = new PGM_CHAIN_ELEMENT(m_device);
    std::vector<PGM_CHAIN_ELEMENT*> chain{element};
    // The chain holds a plain pointer, so this owner frees the element, also on the early return.
    // It is declared before jam and therefore outlives it.
    const std::unique_ptr<PGM_CHAIN_ELEMENT> owner(element);
    element->set_bitfield(build_image(chosen, layout, page));
    element->set_path(m_pof_path);
    take_time_stamp(*element, m_pof_path);
    if (!element->create_pcf_tree(false))
    {
        report_inconsistency("error while creating JAM file");
        return false;
    }
    PGMIO_JAM jam;
    jam.set_page1_addr(static_cast<unsigned long>(page.start));
    jam.set_rmt_upd_file(m_source_path.fullpath(), m_remote_update);
    return jam.create_output_file(&chain, m_diff_path, false);
}

bool PGMIO_POF_DIFF::create_hex_file(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page)
{
    // The parts go into one file, which takes its name only when all of them were written.
    const unsigned char* bytes = chosen->get_base_address();
    const std::uint64_t option_bytes = m_remote_update ? OPTION_AREA_BYTES : 0;
    std::vector<PGMIO_HEX_PART> parts;
    const auto part = [&](std::uint64_t address, std::uint64_t n_bytes, bool end_of_file) {
        // Each part points into the chosen image and copies nothing, so that image must stay alive
        // until the parts are written.
        parts.push_back(PGMIO_HEX_PART{bytes + address, n_bytes, std::uint32_t(address), end_of_file});
    };
    std::uint64_t page_bytes = page.length;
    // A page that runs past the end is split. With a flash of 0x100000 bytes, a start of 0xFFF00
    // and a length of 0x300, 0x100 bytes stay at the start address and 0x200 go to address 0.
    if (page.start + page.length > layout.flash_bytes)
    {
        page_bytes = layout.flash_bytes - page.start;
        part(0, page.length - page_bytes, false);
    }
    part(layout.option_area, option_bytes, false);
    // This part carries the end-of-file mark, so it must stay the last one added.
    part(page.start, page_bytes, true);
    return pgmio_write_hex_parts(m_diff_path, parts);
}
