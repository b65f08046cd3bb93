// The chain element's image checks (ICB headers of an on-chip-flash POF, feature identifiers)
// and the values it derives once from its frames and constants (ERAM and LUTRAM ranges,
// error-detection divisor and delay, EMR interval, PR counts, redundancy-frame positions,
// internal scrubbing).
//
// ICB blocks and feature identifiers come from files and devices: every header is read only
// inside the image, and nothing read from them reaches an internal error.
#include "pgm_chain_element.h"

#include "asherbyl.h"
#include "msg.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int FAMILY_JOSTLEMAR = 44;
constexpr int FAMILY_QUILLSTOKE = 61;
constexpr int FAMILY_GENERIC = 62;
constexpr int OPTION_FRAME = 0;
constexpr int CORE_FRAME = 3;
constexpr int CORE_W4_FRAME = 4;
constexpr std::uint32_t BLOCK_OPTION_BITS = 33;
constexpr unsigned ICB_HEADER_BYTES = 16;

// A null device counts as family 0, which matches none of the family constants above, so callers
// can compare without a null test.
int family_of(const ZUR_UROICE* device)
{
    return device != nullptr ? static_cast<int>(device->get_user_family_type()) : 0;
}
}  // namespace

// ---- ICB headers and integrity

bool PGM_CHAIN_ELEMENT::check_icb_backup_integrity(const unsigned char* header)
{
    if (header == nullptr)
        PGMIO_INTERNAL_ERROR("data != NULL");
    static const char magic[] = "PGMICB";
    for (int i = 0; i < 6; ++i)
        if (header[2 * i] != static_cast<unsigned char>(magic[i]))
            return false;
    unsigned short crc = 0xFFFF;
    // Offsets 12 and 14 are left out because they hold the checksum itself. Each call starts from
    // the previous result, so the order of the list matters.
    static const int covered[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15};
    for (int i : covered)
        crc = ASHERBYL::calculate_crc16(header + i, 0, 8, crc, 0xA001);
    // The low byte is stored first: a computed value of 0x12AB needs 0xAB at offset 12 and 0x12 at
    // offset 14.
    return header[12] == (crc & 0xFF) && header[14] == (crc >> 8);
}

// Walks the children for blocks of types 2 and 4, counts those whose header is intact, and marks
// the element good only if none failed and a usable backup block is found. The argument is the
// answer to give when there is nothing to check or the check fails, so true makes the check
// advisory.
bool PGM_CHAIN_ELEMENT::check_qx_integrity(bool accept)
{
    m_good_quillstoke = false;
    if (!is_quillstoke(true) || m_bitfield == nullptr || m_bitfield->get_base_address() == nullptr)
        return accept;
    const unsigned char* data = m_bitfield->get_base_address();
    const std::uint64_t n_bytes = m_bitfield->get_byte_size();
    // The header at `address`, or null when it does not lie wholly inside the image.
    auto header_at = [&](std::uint64_t address) -> const unsigned char* {
        // Subtracting from the size instead of adding to the address avoids wraparound. For an
        // image of 100 bytes, address 84 leaves exactly 16 bytes and passes, while 85 leaves 15
        // and gives null.
        return (address <= n_bytes && n_bytes - address >= ICB_HEADER_BYTES) ? data + address : nullptr;
    };
    const unsigned n = get_n_children(PGM_POF_BLOCK(4));
    unsigned counted = 0;
    unsigned good = 0;
    std::uint64_t reference = 0;
    for (unsigned j = 0; j < n; ++j)
    {
        const int type = get_child_flash_map_type(j, PGM_POF_BLOCK(4));
        if (type != 2 && type != 4)
            continue;
        ++counted;
        const std::uint64_t address = get_child_start_addr(j, PGM_POF_BLOCK(4));
        const unsigned char* header = header_at(address);
        if (header == nullptr || !check_icb_backup_integrity(header))
            continue;
        if (type == 2)
        {
            reference = address;
            ++good;
        }
        else
        {
            // A type 4 header must equal, byte for byte, the header at the address of the last
            // intact type 2 block, so being intact by itself is not enough.
            const unsigned char* icb = header_at(reference);
            if (icb != nullptr && std::memcmp(header, icb, ICB_HEADER_BYTES) == 0)
                ++good;
        }
    }
    // One or two such blocks must exist and each must be good. None at all, more than two, or one
    // bad header leads to the warning instead.
    if ((counted == 1 || counted == 2) && good == counted)
    {
        unsigned long address = 0;
        bool icb = false;
        PGMIO_CONFIG_SCHEME scheme = PGMIO_CONFIG_SCHEME(23);
        const int block = static_cast<int>(get_icb_backup_block(&address, &icb, &scheme));
        // Any other block number leaves the element not good without a message, and the image's
        // settings are then not touched.
        if (block == 3 || block == 4 || block == 5)
        {
            m_good_quillstoke = true;
            m_bitfield->set_remote_update(icb);
            m_bitfield->set_prog_mode(scheme);
        }
    }
    else
    {
        std::unique_ptr<MSG_POST> msg(msg_WPGMIO_BAD_POF_WARNING(m_path.fullpath()));
        msg->post();
    }
    return m_good_quillstoke || accept;
}

// The four identifier bytes must be readable. Devices of other families pass unchecked, and so
// does an identifier of four zero bytes. With report false the verdict is the same but nothing is
// posted.
bool PGM_CHAIN_ELEMENT::check_qx_fid(const unsigned char* fid, bool report)
{
    if (m_device == nullptr || family_of(m_device) != FAMILY_QUILLSTOKE)
        return true;
    const int variant = m_device->get_family_variant();
    const bool analog = variant == 31 || variant == 34;
    const bool flash = variant == 32 || variant == 35;
    const bool compact = variant == 33 || variant == 36;
    if (!analog && !flash && !compact)
        PGMIO_INTERNAL_ERROR("analog || flash || cpld");
    if (fid[0] == 0 && fid[1] == 0 && fid[2] == 0 && fid[3] == 0)
        return true;
    // Byte 3 is read with its bits in reverse order, and the top bit of byte 2 becomes bit 8. For
    // example 0x1E has bits 1 to 4 set, which become bits 6 to 3: 64 + 32 + 16 + 8 = 120. Likewise
    // 0x3E gives 124 and 0x7E gives 126.
    unsigned kind = 0;
    for (int b = 0; b < 8; ++b)
        if ((fid[3] >> b) & 1)
            kind |= 1u << (7 - b);
    if (fid[2] & 0x80)
        kind |= 0x100;
    // Acceptance widens by variant: 120 fits each of the three groups, 124 needs flash or compact,
    // and 126 needs compact. If bit 8 is set the value is at least 256 and matches none.
    if (kind == 120 || (kind == 124 && (flash || compact)) || (kind == 126 && compact))
        return true;
    if (report)
    {
        const char* expected = analog ? "analog" : flash ? "flash or analog" : "compact, flash or analog";
        // Kind 120 has already been accepted above, so it needs no name here.
        const char* detected = kind == 124 ? "flash" : kind == 126 ? "compact" : "invalid";
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_INCOMPATIBLE_FEATURE_ID("Qev 10", m_position + 1, expected, detected));
        msg->post();
    }
    return false;
}

// ---- ERAM and LUTRAM ranges

ERAM_INFO* PGM_CHAIN_ELEMENT::memory_ranges(int mem_type, std::uint32_t& size, std::unique_ptr<ERAM_INFO[]>& info)
{
    const bool eram = mem_type == 1;
    if (size == 0)
    {
        if (info != nullptr)
            PGMIO_INTERNAL_ERROR(eram ? "m_eram_info == NULL" : "m_lutram_info == NULL");
        if (m_device != nullptr && family_of(m_device) != FAMILY_GENERIC)
        {
            const PGMIO_PCF_FILE_INFO* pcf = pgmio_first_pcf_file_info(m_device, "m_device->get_pcf_info() != NULL");
            if (pcf == nullptr)
                PGMIO_INTERNAL_ERROR("!tree_list->empty()");
            const PGMIO_ERAM_LOCATIONS* eram_locations = pcf->get_eram_locations();
            if (eram_locations == nullptr)
                PGMIO_INTERNAL_ERROR("eram_locations != NULL");
            std::vector<ERAM_INFO> ranges;
            for (std::uint16_t i = 0; i < pcf->get_n_eram_locations(); ++i)
            {
                const PGMIO_ERAM_LOCATIONS& l = eram_locations[i];
                if (static_cast<int>(l.m_mem_type) != mem_type)
                    continue;
                // Both ends of a range are inclusive. A start column of 100 with offset 2 and 4
                // columns gives 102 to 105.
                const std::int32_t start = std::int32_t(l.m_start_column) + std::int32_t(l.m_eram_offset);
                bool seen = false;
                // Several locations can begin at the same column. The first one listed supplies
                // the range and later ones are dropped, whatever their width.
                for (const ERAM_INFO& r : ranges)
                    seen = seen || r.start_column == start;
                if (!seen)
                    ranges.push_back({start, start + std::int32_t(l.m_n_col) - 1});
            }
            std::sort(ranges.begin(), ranges.end(),
                      [](const ERAM_INFO& a, const ERAM_INFO& b) { return a.start_column < b.start_column; });
            if (!ranges.empty())
            {
                info.reset(new ERAM_INFO[ranges.size()]);
                std::copy(ranges.begin(), ranges.end(), info.get());
                size = static_cast<std::uint32_t>(ranges.size());
            }
        }
    }
    else if (info == nullptr)
    {
        PGMIO_INTERNAL_ERROR(eram ? "m_eram_info != NULL" : "m_lutram_info != NULL");
    }
    return info.get();
}

// The count is copied after the call because the call may be what fills the cached size. A count
// of 0 comes with a null pointer.
ERAM_INFO* PGM_CHAIN_ELEMENT::get_eram_info(std::uint32_t& count)
{
    ERAM_INFO* info = memory_ranges(1, m_eram_size, m_eram_info);
    count = m_eram_size;
    return info;
}

ERAM_INFO* PGM_CHAIN_ELEMENT::get_lutram_info(std::uint32_t& count)
{
    ERAM_INFO* info = memory_ranges(3, m_lutram_size, m_lutram_info);
    count = m_lutram_size;
    return info;
}

// ---- Values read from the frames

PGMIO_BIT_VECTOR* PGM_CHAIN_ELEMENT::first_frame(int kind) const
{
    if (m_bv_list == nullptr)
        return nullptr;
    for (PGMIO_BIT_VECTOR* frame : *m_bv_list)
        if (frame != nullptr && static_cast<int>(frame->get_type()) == kind)
            return frame;
    return nullptr;
}

// Devices of the fbgen flow mark the option frame by its block type instead of its frame type, so
// the search differs by device. A missing device falls back to the frame type.
PGMIO_BIT_VECTOR* PGM_CHAIN_ELEMENT::option_frame() const
{
    if (m_device == nullptr || !m_device->get_fbgen_flow())
        return first_frame(OPTION_FRAME);
    if (m_bv_list == nullptr)
        return nullptr;
    for (PGMIO_BIT_VECTOR* frame : *m_bv_list)
        if (frame != nullptr && frame->get_fbgen_block_type() == BLOCK_OPTION_BITS)
            return frame;
    return nullptr;
}

// The divisor is twice the highest set bit among the option's low eight bits: 5 is binary 101, its
// top bit is 4, and the result is 8. An option of 0 gives 1. Zero in the cache means not yet
// known, so a missing frame returns 0 and a later call tries again.
std::uint32_t PGM_CHAIN_ELEMENT::get_edcrc_div()
{
    if (m_edcrc_div != 0)
        return m_edcrc_div;
    PGMIO_BIT_VECTOR* frame = first_frame(OPTION_FRAME);
    if (frame == nullptr)
        return 0;
    PGMIO_F2P f2p(m_device, m_user_display_name);
    const std::uint32_t value = f2p.get_option_data(frame, PGMIO_PCF_OPTIONS_ENUM(66));
    std::uint32_t d = value;
    for (int bit = 7; bit >= 0; --bit)
        if (value & (1u << bit))
        {
            d = 1u << bit;
            break;
        }
    m_edcrc_div = d == 0 ? 1 : 2 * d;
    return m_edcrc_div;
}

// Zero is a valid delay here, so the not-yet-known mark is 0xFFFFFFFF instead. Without an option
// frame the answer is 1 and is not cached.
std::uint32_t PGM_CHAIN_ELEMENT::get_edcrc_delay()
{
    if (m_edcrc_delay != 0xFFFFFFFFu)
        return m_edcrc_delay;
    PGMIO_BIT_VECTOR* frame = first_frame(OPTION_FRAME);
    if (frame == nullptr)
        return 1;
    PGMIO_F2P f2p(m_device, m_user_display_name);
    m_edcrc_delay = f2p.get_option_data(frame, PGMIO_PCF_OPTIONS_ENUM(89));
    return m_edcrc_delay;
}

std::uint32_t PGM_CHAIN_ELEMENT::get_minimum_emr_interval()
{
    if (m_minimum_emr_interval != 0)
        return m_minimum_emr_interval;
    const std::uint32_t n = get_pr_load_count() + 50;
    // Adding 999 rounds the division up, and the next line adds 1.5 percent rounded down. With a
    // load count of 200 and divisor 256, n is 250, the product is 1280000, t is 1280, the margin
    // is 19 and the result is 1299. If the divisor is still unknown, both steps give 0 and nothing
    // is cached.
    const std::uint32_t t = (20 * get_edcrc_div() * n + 999) / 1000;
    m_minimum_emr_interval = t + (15 * t) / 1000;
    return m_minimum_emr_interval;
}

std::uint32_t PGM_CHAIN_ELEMENT::get_pr_load_count()
{
    if (m_pr_load_count != 0)
        return m_pr_load_count;
    const PGMIO_DEVICE_INFO* info = m_device != nullptr ? m_device->get_info() : nullptr;
    if (info == nullptr || !info->advanced_family || m_bv_list == nullptr)
        return 0;
    const PGMIO_BIT_VECTOR* frame = first_frame(CORE_FRAME);
    if (frame == nullptr)
        PGMIO_INTERNAL_ERROR("found");
    const std::uint32_t bit_size = frame->get_bit_size();
    if (bit_size % 32 != 0)
        PGMIO_INTERNAL_ERROR("(bit_size % CONTROL_BLOCK_DATA_WIDTH_32) == 0");
    // The count is the number of 32-bit words in the first core frame, so 6400 bits give 200. The
    // test above ensures that no bits are lost in the division.
    m_pr_load_count = bit_size / 32;
    return m_pr_load_count;
}

std::uint32_t PGM_CHAIN_ELEMENT::get_pr_write_count()
{
    if (m_pr_write_count != 0)
        return m_pr_write_count;
    const PGMIO_DEVICE_INFO* info = m_device != nullptr ? m_device->get_info() : nullptr;
    if (info == nullptr || !info->advanced_family || m_device->get_fbgen_flow())
        return 0;
    // Six device options add up to the count. They come from the device's constants, so this works
    // before the frames are built.
    PGMIO_F2P f2p(m_device, m_user_display_name);
    for (int option : {134, 135, 136, 137, 138, 155})
        m_pr_write_count += f2p.get_pcf_option_value(m_device, PGMIO_PCF_OPTIONS_ENUM(option));
    return m_pr_write_count;
}

// Tells whether the given core frame is of the W4 type. The table of W4 positions is built once,
// when the frame list exists; until then the count keeps its 0xFFFFFFFF mark and the answer is
// false.
bool PGM_CHAIN_ELEMENT::get_w4_info(std::uint32_t core_frame_index)
{
    if (m_n_w4_info == 0xFFFFFFFFu && m_bv_list != nullptr)
    {
        std::uint32_t n = 0;
        for (const PGMIO_BIT_VECTOR* frame : *m_bv_list)
            if (frame != nullptr && static_cast<int>(frame->get_type()) == CORE_W4_FRAME)
                ++n;
        m_n_w4_info = n;
        if (n != 0)
        {
            if (m_w4_info != nullptr)
                PGMIO_INTERNAL_ERROR("m_w4_info == NULL");
            m_w4_info = new std::uint32_t[n];
            // Positions count core frames of both types and skip the rest. For the type sequence
            // 3, 4, 0, 3, 4 the core indexes are 0, 1, 2, 3 and the table becomes 1, 3.
            std::uint32_t core_index = 0;
            std::uint32_t k = 0;
            for (const PGMIO_BIT_VECTOR* frame : *m_bv_list)
            {
                const int type = frame != nullptr ? static_cast<int>(frame->get_type()) : -1;
                if (type == CORE_W4_FRAME)
                    m_w4_info[k++] = core_index;
                if (type == CORE_FRAME || type == CORE_W4_FRAME)
                    ++core_index;
            }
        }
    }
    if (m_n_w4_info == 0 || m_n_w4_info == 0xFFFFFFFFu)
        return false;
    if (m_w4_info == nullptr)
        PGMIO_INTERNAL_ERROR("m_w4_info != NULL");
    for (std::uint32_t i = 0; i < m_n_w4_info; ++i)
    {
        if (m_w4_info[i] == core_frame_index)
            return true;
        // The table is in ascending order because it was filled in list order, so a larger entry
        // means the index is absent.
        if (m_w4_info[i] > core_frame_index)
            return false;
    }
    return false;
}

// A separate flag marks the answer as known, because false is itself a valid answer. The first
// call settles it, also when there is no option frame, so the frames should be in place before
// anyone asks.
bool PGM_CHAIN_ELEMENT::internal_scrubbing_enable()
{
    if (m_internal_scrubbing_known)
        return m_internal_scrubbing;
    if (m_internal_scrubbing)
        PGMIO_INTERNAL_ERROR("!m_internal_scrubbing");
    PGMIO_BIT_VECTOR* frame = option_frame();
    if (frame != nullptr)
    {
        PGMIO_F2P f2p(m_device, m_user_display_name);
        if (f2p.get_option_data(frame, PGMIO_PCF_OPTIONS_ENUM(109)) == 1)
        {
            const std::uint32_t error_detection = f2p.get_option_data(frame, PGMIO_PCF_OPTIONS_ENUM(62));
            // Option 109 must be 1 before option 62 is consulted. The meaning of option 62 depends
            // on the family: family 44 needs it to be 1, the others need it to be 0.
            m_internal_scrubbing =
                family_of(m_device) == FAMILY_JOSTLEMAR ? error_detection == 1 : error_detection == 0;
        }
    }
    m_internal_scrubbing_known = true;
    return m_internal_scrubbing;
}
