// CRAM image file writer.
#include "pgmio_te_img.h"

#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_pcf_info_export.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Writes a device's configuration RAM image to a file as a 108-byte header, the CRAM rows and then
// the IOCSR bits. layout_of derives the sizes once from the device's constants, and the three
// section writers work from the LAYOUT it returns. The sections go in file order through one
// SUITE_FILE_REPLACE, which is committed last; a failure on the way abandons it and posts a file
// error. The overload taking a bitfield checks that the image is long enough before it calls the
// pointer overload, which has no lengths to check.
struct LAYOUT
{
    const PGMIO_F2P_CONSTANTS* f2p;
    const PGMIO_SPARE_ROW_CONSTANTS* spare;
    std::uint64_t rows;
    std::uint32_t columns;
    std::uint32_t words_per_row;
    std::uint32_t iocsr_bits;
};

LAYOUT layout_of(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info() != NULL");
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(device);
    LAYOUT layout{};
    layout.f2p = set->get_f2p_constants();
    if (layout.f2p == nullptr)
        PGMIO_INTERNAL_ERROR("f2p_constants != NULL");
    layout.spare = set->get_spare_row_constants();
    if (layout.spare == nullptr)
        PGMIO_INTERNAL_ERROR("spare_row_constants != NULL");
    if (layout.f2p->m_n_frames == 0)
        PGMIO_INTERNAL_ERROR("m_n_frames != 0");
    // Data rows plus the room of the spare rows: 1000 frame bits with 2 listed spare rows of size
    // 4 give 1008 rows.
    layout.rows = layout.f2p->m_frame_bits + std::uint64_t(layout.spare->m_spare_rows.size()) *
                                                 layout.spare->m_spare_row_size;
    layout.columns = layout.f2p->m_n_frames;
    // Rounded up to 32-bit words, in 64 bits so that adding 31 cannot wrap: 33 columns take 2
    // words.
    layout.words_per_row = static_cast<std::uint32_t>((std::uint64_t(layout.columns) + 31) / 32);
    std::uint64_t iocsr = 0;
    const std::uint32_t lines = std::min<std::uint32_t>(8, layout.f2p->m_cb_data_width);
    for (std::uint32_t i = 0; i < lines; ++i)
        iocsr += layout.f2p->m_dorlin_cff_bits[i];
    layout.iocsr_bits = static_cast<std::uint32_t>(std::min<std::uint64_t>(iocsr, 0xFFFFFFFFu));
    return layout;
}

// Storing byte by byte gives least significant first on any host and needs no alignment, which
// matters because header fields sit at odd offsets such as 79.
void put32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool write_header(const ZUR_UROICE* device, const LAYOUT& layout, SUITE_FILE_REPLACE& out)
{
    unsigned char header[108] = {};
    std::string name = device->get_pcf();
    // The first two characters are dropped; a name of two characters or fewer leaves the field all
    // zero.
    name = name.size() > 2 ? name.substr(2) : std::string();
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A name of 40 characters or more fills the field completely, with no terminating zero before
    // the next field.
    std::memcpy(header, name.data(), std::min<std::size_t>(name.size(), 40));
    put32(header + 40, 4);
    put32(header + 79, 2);
    put32(header + 83, static_cast<std::uint32_t>(layout.rows & 0xFFFF));
    put32(header + 87, layout.columns & 0xFFFF);
    put32(header + 91, layout.words_per_row & 0xFFFF);
    put32(header + 95, 1);
    put32(header + 99, layout.iocsr_bits & 0xFFFFFF);
    put32(header + 103, static_cast<std::uint32_t>(((std::uint64_t(layout.iocsr_bits) + 31) / 32) & 0xFFFF));
    return out.write(header, sizeof header);
}

bool write_cram(const unsigned char* cram, const LAYOUT& layout, SUITE_FILE_REPLACE& out)
{
    std::vector<std::uint16_t> spare_rows = layout.spare->m_spare_rows;
    std::vector<unsigned char> row(std::size_t(layout.words_per_row) * 4);
    // The list is walked in step with the groups, so it must be ascending: an entry below the
    // current group no longer matches and holds back those after it until the loop at the end.
    std::size_t next_spare = 0;
    const std::uint64_t columns = layout.columns;
    for (std::uint64_t group = 0; group < layout.f2p->m_frame_bits; ++group)
    {
        // Rows reserved for a spare row listed at this group stay zero.
        while (next_spare < spare_rows.size() && spare_rows[next_spare] == group)
        {
            std::fill(row.begin(), row.end(), 0);
            for (std::uint32_t k = 0; k < layout.spare->m_spare_row_size; ++k)
                if (!out.write(row.data(), row.size()))
                    return false;
            ++next_spare;
        }
        std::fill(row.begin(), row.end(), 0);
        // The source is packed with no gap between rows, while a file row is padded to whole
        // words. With 33 columns, row 1 starts at source bit 33 (byte 4, bit 1) but 8 bytes after
        // row 0 in the file.
        const std::uint64_t first = group * columns;
        for (std::uint64_t c = 0; c < columns; ++c)
        {
            const std::uint64_t bit = first + c;
            if ((cram[bit / 8] >> (bit % 8)) & 1)
                row[c / 8] = static_cast<unsigned char>(row[c / 8] | (1u << (c % 8)));
        }
        if (!out.write(row.data(), row.size()))
            return false;
    }
    // Spare rows listed past the last group still take their room.
    std::fill(row.begin(), row.end(), 0);
    // Each listed spare row is thus written exactly once, here or above, which keeps the number of
    // rows equal to layout.rows.
    for (; next_spare < spare_rows.size(); ++next_spare)
        for (std::uint32_t k = 0; k < layout.spare->m_spare_row_size; ++k)
            if (!out.write(row.data(), row.size()))
                return false;
    return true;
}

bool write_iocsr(const unsigned char* iocsr, const LAYOUT& layout, SUITE_FILE_REPLACE& out)
{
    // The section is padded to whole 32-bit words, but only the bytes that hold bits are read from
    // the source: 33 bits give an 8-byte section and a 5-byte copy. A null source leaves it zero.
    const std::size_t n_bytes = std::size_t((std::uint64_t(layout.iocsr_bits) + 31) / 32) * 4;
    std::vector<unsigned char> section(n_bytes, 0);
    if (iocsr != nullptr)
        std::memcpy(section.data(), iocsr, (std::uint64_t(layout.iocsr_bits) + 7) / 8);
    return n_bytes == 0 || out.write(section.data(), section.size());
}

bool fail(const std::string& file_name)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(file_name));
    if (msg)
        msg->post();
    return false;
}
}  // namespace

bool PGMIO_TE_IMG::write(const unsigned char* cram, const unsigned char* iocsr, const ZUR_UROICE* device,
                         const std::string& file_name)
{
    // Taken before the file is opened, so an unsuitable device raises its internal error with no
    // output begun.
    const LAYOUT layout = layout_of(device);
    PGMIO_ASSERT(cram != nullptr);
    SUITE_FILE_REPLACE out(file_name);
    if (!out.open() || !write_header(device, layout, out) || !write_cram(cram, layout, out) ||
        !write_iocsr(iocsr, layout, out) || !out.commit())
    {
        out.abandon();
        return fail(pgmio_file_in_message(file_name, out.refused()));
    }
    return true;
}

bool PGMIO_TE_IMG::write(const PGMIO_BITFIELD* image, const ZUR_UROICE* device, const std::string& file_name)
{
    PGMIO_ASSERT(image != nullptr);
    const LAYOUT layout = layout_of(device);
    const std::uint64_t cram_bits = std::uint64_t(layout.f2p->m_frame_bits) * layout.f2p->m_n_frames;
    const unsigned char* cff = image->get_cff_base_address();
    // write_cram reads without a bound, so a short image is refused here. A missing CFF part is
    // allowed and gives a zero section, but one that is present must hold all the IOCSR bits.
    if (image->get_base_address() == nullptr || image->get_bit_size() < cram_bits ||
        std::uint64_t(image->get_byte_size()) * 8 < cram_bits ||
        (cff != nullptr && image->get_cff_bit_size() < layout.iocsr_bits))
        return fail(file_name);
    return write(image->get_base_address(), cff, device, file_name);
}
