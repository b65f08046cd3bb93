// The bitstream converter: construction (frame geometry of the device's family, engineering
// sample and device-ID rules, the flip list), copies, the logical page, and the members of the
// frame builders that this library does not offer yet.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg.h"
#include "dev_part_manager.h"
#include "dstr_enums.h"
#include "gen.h"
#include "msg.h"
#include "npcf.h"
#include "pgm_pcf_container.h"
#include "pgmio_bit_vector.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_uni_engine_services.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

// Builds, copies and queries the description of a device's bitstream that a converter works from:
// frame counts, field widths, padding, start words, device ID and the bits to flip. The
// constructor takes one of three paths: a registered engine, the family data of the frame
// generator flow, or the device's own constants combined with a table row for its family. The last
// two then go through the engineering sample rules, the device ID override and the flip list,
// which rely on values set before them. A data width of 0 after the own geometry marks an
// unsupported family. Copies own their arrays but share the device pointer.
bool PGMIO_F2P::m_adv_dynamic_cmp = false;
bool PGMIO_F2P::m_turn_off_nibble_cmp = false;

namespace
{
// Device-ID override switches: devices 610 and 611 have their own.
const char* const k_ggx2_device_id_switch = "PGMIO_SET_GGX2_DEVICE_ID";
const char* const k_device_id_switch = "PGMIO_SET_DEVICE_ID";
// Error injection: one random flip, or a list of flips.
const char* const k_random_flip_switch = "PGMIO_F2P_RANDOM_FLIP";
const char* const k_flip_list_switch = "PGMIO_F2P_FLIP_BITS";

constexpr int k_dln_es_device = 676;
constexpr int k_part_trait_engineering_sample = 14;

// Tells how the sum of the parallel padding bits is treated for a family: dropped and set to 0,
// required to equal the unused bits of the parallel frame words, or required to equal those plus
// the EDCRC bits.
enum PHANTOM_CHECK
{
    PHANTOM_NONE,
    PHANTOM_PLAIN,
    PHANTOM_WITH_EDCRC
};

// One row of the geometry table; a value of k_per_width stands for the bus width W and, for
// the header, 32 x W.
constexpr std::uint32_t k_per_width = 0xFFFFFFFFu;

// The rows are filled by position, so the order of these fields must match the order of the values
// in the table; swapping two integer fields would still compile.
struct FAMILY_GEOMETRY
{
    std::vector<int> families;
    std::uint32_t header;
    std::uint32_t preamble_bits;
    std::uint32_t preamble;
    std::uint32_t option_reg;
    std::uint32_t device_id;
    std::uint32_t pof_id;
    std::uint32_t user_code;
    std::uint32_t postamble;
    std::uint32_t serial_start;
    std::uint32_t parallel_start;
    std::uint32_t serial_crc;
    std::uint32_t parallel_crc;
    std::uint32_t filler;
    std::uint32_t edcrc;
    std::uint32_t rscnt26_row;
    std::uint32_t rscnt26_col;
    PHANTOM_CHECK phantom;
    bool start_words;
};

// The table is built on the first call and shared afterwards. A family is looked up from the top
// and the first row that lists it wins, so a family number should stand in one row only.
const std::vector<FAMILY_GEOMETRY>& geometry_table()
{
    constexpr std::uint32_t W = k_per_width;
    static const std::vector<FAMILY_GEOMETRY> table = {
        {{1, 25, 26, 27, 28}, 16, 8, 98, 8, 5, 11, 8, 16, 1, 0, 8, 0, 0, 0, 0, 0, PHANTOM_NONE, false},
        {{2, 3, 4, 5, 19, 23}, 16, 8, 98, 9, 8, 7, 32, 16, 1, 1, 8, 8, 0, 0, 0, 0, PHANTOM_NONE, false},
        {{29}, 16, 8, 98, 8, 4, 4, 0, 16, 1, 0, 8, 0, 0, 0, 0, 0, PHANTOM_NONE, false},
        {{11, 60}, 256, 8, 98, 72, 8, 8, 32, 296, 8, 8, 16, 16, 0, 0, 0, 0, PHANTOM_PLAIN, false},
        {{6, 49, 50}, 256, 8, 98, 160, 8, 8, 32, 296, 8, 8, 16, 16, 0, 0, 0, 0, PHANTOM_PLAIN, false},
        {{7, 45, 54, 55}, 256, 8, 106, 200, 8, 8, 32, 2096, 8, 8, 16, 16, 0, 16, 41, 10, PHANTOM_WITH_EDCRC, false},
        {{8, 18}, W, W, 0x6A6A6A6A, 440, 8, 8, 32, 0, W, W, 16, 16, 16, 32, 43, 42, PHANTOM_WITH_EDCRC, true},
        {{9, 51}, W, W, 0x6A6A6A6A, 440, 8, 8, 32, 0, W, W, 16, 16, 16, 32, 41, 2, PHANTOM_WITH_EDCRC, true},
        {{16, 56}, 256, 8, 98, 16, 8, 8, 32, 288, 8, 8, 16, 16, 0, 0, 0, 0, PHANTOM_PLAIN, false},
        {{14, 15, 17, 47}, 256, 8, 106, 160, 8, 8, 32, 472, 8, 8, 16, 16, 0, 0, 0, 0, PHANTOM_PLAIN, false},
        {{53}, 256, 8, 106, 240, 8, 8, 32, 472, 8, 8, 16, 16, 0, 0, 0, 0, PHANTOM_PLAIN, false},
    };
    return table;
}

// The cast to unsigned char matters here and in the upper case twin, because std::tolower and
// std::toupper are undefined for negative char values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The engineering-sample and production ordering codes of the first-generation DLN device,
// lower case, from the part data: the first part of the device with the engineering-sample
// trait, and its production counterpart, the part of the device without the trait whose name
// shares the longest beginning with it (the first such part on a tie).
struct DLN_ORDERING_CODES
{
    std::string es;
    std::string production;
};

// The part list is walked once, on the first call, and the result lives until the program ends. A
// code stays empty when no named part of the device fits it.
const DLN_ORDERING_CODES& dln_ordering_codes()
{
    static const DLN_ORDERING_CODES codes = [] {
        std::vector<std::string> production_parts;
        DLN_ORDERING_CODES found;
        for (int part = 1; part < DEV_PART_GENERIC; ++part)
        {
            if (DEV_PART_MANAGER::get_device_of(part) != DEV_DEVICE_ENUM(k_dln_es_device))
                continue;
            const char* name = DEV_PART_MANAGER::get_user_string_name(part);
            if (name == nullptr || *name == '\0')
                continue;
            if (DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENUM(k_part_trait_engineering_sample)))
            {
                if (found.es.empty())
                    found.es = lower(name);
            }
            else
                production_parts.push_back(lower(name));
        }
        // The comparison waits until the part loop is done, because a production part may be
        // listed before the engineering sample it is compared with.
        std::size_t best = 0;
        for (const std::string& candidate : production_parts)
        {
            std::size_t common = 0;
            while (common < candidate.size() && common < found.es.size() && candidate[common] == found.es[common])
                ++common;
            // The first candidate is taken even with nothing in common; later ones must share
            // strictly more characters. Against "ab12es", the candidates "ab1x", "ab12" and
            // "ab12c" share 3, 4 and 4, so "ab12" is kept.
            if (found.production.empty() || common > best)
            {
                found.production = candidate;
                best = common;
            }
        }
        return found;
    }();
    return codes;
}

// A 32-bit number switch: decimal or "0x" hexadecimal within 32 bits; anything else (unset,
// malformed, out of range) gives the default.
std::uint32_t switch_dword(const char* key, std::uint32_t default_value)
{
    const std::string text = cfg_get_value(key, "");
    if (text.empty())
        return default_value;
    bool ok = false;
    const std::uint32_t value = ASHERBYL::convert_string_to_dword(text, true, &ok);
    return ok ? value : default_value;
}

void post(MSG_POST* raw)
{
    // Takes ownership of the message and deletes it after posting. A null pointer is accepted and
    // posts nothing.
    std::unique_ptr<MSG_POST> msg(raw);
    if (msg)
        msg->post();
}

// One signed decimal number as %d reads it (leading white space, an optional sign, digits),
// bounded to 32 bits.  False on no digits or overflow.
bool read_int(const std::string& text, std::size_t& at, std::int32_t& value)
{
    // Works on a copy of the position, so on failure both the position and the value of the caller
    // are left as they were.
    std::size_t i = at;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t first_digit = i;
    std::int64_t magnitude = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        // The bound still lets 2147483648 through, which is valid with a minus sign.
        if (magnitude > std::int64_t(0x80000000))
            return false;
        ++i;
    }
    if (i == first_digit)
        return false;
    const std::int64_t signed_value = negative ? -magnitude : magnitude;
    // Rejects +2147483648, while -2147483648 passes as the lowest 32-bit value.
    if (signed_value > 0x7FFFFFFF)
        return false;
    value = static_cast<std::int32_t>(signed_value);
    at = i;
    return true;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers of the converter's sources
// ---------------------------------------------------------------------------------------------

const PGMIO_PCF_FILE_INFO* pgmio_f2p_first_pcf_set(const ZUR_UROICE* device)
{
    // Returns a borrowed pointer to the first file info of the device. A device without PCF info,
    // an empty list or a null first entry raises an internal error, so callers need not test the
    // result.
    PGMIO_ASSERT(device != nullptr);
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    if (list == nullptr || list->empty() || list->front() == nullptr)
        PGMIO_INTERNAL_ERROR("pcf_file_info_list != NULL && !pcf_file_info_list->empty()");
    return list->front();
}

bool pgmio_f2p_can_convert(const ZUR_UROICE* device)
{
    // Asks the same questions as pgmio_f2p_first_pcf_set but answers false instead of raising an
    // error. A registered engine or the frame generator flow is enough by itself, and the file
    // list is then not looked at.
    if (device == nullptr)
        return false;
    if (pgmio_f2p_engine() != nullptr || device->get_fbgen_flow())
        return true;
    if (!pgmio_device_has_pcf_info(*device))
        return false;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    return list != nullptr && !list->empty() && list->front() != nullptr;
}

bool pgmio_f2p_is_es_device(const ZUR_UROICE* device)
{
    // Both conditions must hold: one of these die types, and the letters ES anywhere in the device
    // name in either case. The device must not be null.
    const int die = static_cast<int>(device->get_die_type());
    const bool es_die = die == 233 || die == 235 || die == 237 || die == 238 || die == 240;
    return es_die && upper(device->get_name()).find("ES") != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

PGMIO_F2P::PGMIO_F2P(const ZUR_UROICE* device, std::string part_name)
    : m_part_name(std::move(part_name)), m_device(device)
{
    PGMIO_ASSERT(m_device != nullptr);
    m_fbgen_flow = m_device->get_fbgen_flow();
    if (PGMIO_F2P_ENGINE* engine = pgmio_f2p_engine())
    {
        // With an engine registered no geometry is read here, and the sample rules, ID override
        // and flip list are skipped. The option bits are copied, so the converter owns its own
        // set.
        m_stand_in = true;
        if (const NPCF_DYN_DATA* option_bits = engine->option_bit_fields(m_device))
            m_fbgen_option_bits.reset(new NPCF_DYN_DATA(*option_bits));
        compute_crc_tables();
        return;
    }
    if (m_fbgen_flow)
        build_fbgen_geometry();
    else
    {
        build_own_geometry();
        // The width is checked to be nonzero while the geometry is read, so 0 at this point can
        // only come from the reset for an unsupported family.
        if (m_cb_data_width == 0)
            return;  // unsupported family: reported, nothing more is set
    }
    // These steps follow the geometry because the override compares with m_device_id and a random
    // flip needs the frame count and frame length.
    apply_engineering_sample_rules();
    apply_device_id_override();
    parse_flip_list(get_pgmio_f2p_flip_bits());
    compute_crc_tables();
}

void PGMIO_F2P::build_fbgen_geometry()
{
    // Held only for the duration of this method; what is needed later must be copied out of it.
    std::unique_ptr<NPCF_DEVICE_INFO> family(
        NPCF_DATA_SERVER::torvane_get_npcf_info(m_device->get_family_pcf(), false, false, true));
    if (!family)
        PGMIO_INTERNAL_ERROR("Invalid family pcf file");
    m_cb_data_width = family->get_cb_data_width();
    PGMIO_ASSERT(m_cb_data_width == 8 || m_cb_data_width == 32);

    const std::vector<NPCF_BLOCK*>* block_list = family->get_block_list();
    const NPCF_BLOCK* option_block = nullptr;
    if (block_list != nullptr)
        for (const NPCF_BLOCK* block : *block_list)
            if (block->get_block_type() == NPCF_BLOCK_OPTION_BITS)
            {
                // The first option bits block is the one used, and it must not be empty.
                if (!(block->get_length() > 0))
                    PGMIO_INTERNAL_ERROR("(*iter)->get_length() > 0");
                option_block = block;
                break;
            }

    const PGMIO_DEVICE_INFO* info = m_device->get_info();
    // The device info and the family file must agree: a device with option bits needs such a
    // block, and a device without them must not have one. Either mismatch raises an internal
    // error.
    if (info != nullptr && info->support_ob)
    {
        if (option_block == nullptr)
            PGMIO_INTERNAL_ERROR("iter != block_list->end()");
        m_fbgen_option_bits_parallel_length = option_block->get_length();
        PGMIO_ASSERT(m_fbgen_option_bits_parallel_length > 0);
        const std::vector<NPCF_DYN_DATA*>* dyn_list = option_block->get_dyn_datas();
        PGMIO_ASSERT(dyn_list != NULL && dyn_list->size() > 0);
        const NPCF_DYN_DATA* chosen = nullptr;
        // The first entry of type 10 is taken, and a block without one raises an internal error.
        for (const NPCF_DYN_DATA* dyn : *dyn_list)
            if (static_cast<unsigned>(dyn->get_dyn_data_type()) == 10)
            {
                chosen = dyn;
                break;
            }
        if (chosen == nullptr)
            PGMIO_INTERNAL_ERROR("dyn_iter != dyn_list->end()");
        // Copied because the block belongs to the family info, which is released when this method
        // returns.
        m_fbgen_option_bits.reset(new NPCF_DYN_DATA(*chosen));
        PGMIO_ASSERT(m_fbgen_option_bits->get_ob_datas() != NULL && m_fbgen_option_bits->get_ob_datas()->size() > 0 &&
                     m_fbgen_option_bits->get_xflip());
    }
    else if (option_block != nullptr)
        PGMIO_INTERNAL_ERROR("iter == block_list->end()");

    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(m_device);
    const PGMIO_JTAG_CONSTANTS* jtag = set->get_jtag_constants();
    PGMIO_ASSERT(jtag != nullptr);
    // The constant is in bytes and the member in bits, so 4 bytes give 32.
    m_num_jtag_user_code_bits = 8u * jtag->m_jtag_user_code_bytes;
    m_device_id = m_device->get_swid(0);
}

bool PGMIO_F2P::select_family_geometry()
{
    // Needs the data width, frame length, parallel frame size and summed phantom bits to be set
    // already. Without a matching row it returns false before changing a member.
    const int family = static_cast<int>(m_device->get_user_family_type());
    const FAMILY_GEOMETRY* row = nullptr;
    for (const FAMILY_GEOMETRY& candidate : geometry_table())
        if (std::find(candidate.families.begin(), candidate.families.end(), family) != candidate.families.end())
        {
            row = &candidate;
            break;
        }
    if (row == nullptr)
        return false;

    const std::uint32_t W = m_cb_data_width;
    // Resolves the marker for widths that follow the bus. With W = 32 the marked preamble and
    // start fields become 32 bits, and a marked header becomes 32 * 32 = 1024 bits.
    const auto width = [W](std::uint32_t value) { return value == k_per_width ? W : value; };
    m_num_header_bits = row->header == k_per_width ? 32 * W : row->header;
    m_num_option_preamble_bits = width(row->preamble_bits);
    m_option_preamble = row->preamble;
    m_num_option_reg_bits = row->option_reg;
    m_num_device_id_bits = row->device_id;
    m_num_pof_id_bits = row->pof_id;
    m_num_jtag_user_code_bits = row->user_code;
    m_num_device_postamble_bits = row->postamble;
    m_n_serial_start_bits = width(row->serial_start);
    m_n_parallel_start_bits = width(row->parallel_start);
    m_n_serial_crc_bits = row->serial_crc;
    m_n_parallel_crc_bits = row->parallel_crc;
    m_n_random_frame_filler_bits = row->filler;
    m_n_edcrc_bits = row->edcrc;
    // Rounds up to whole words: 16 bits at a width of 8 make 2 words, and 32 bits at a width of 32
    // make 1. The width must not be 0 here.
    m_n_edcrc_words = (m_n_edcrc_bits + W - 1) / W;
    m_rscnt26_row_offset = row->rscnt26_row;
    m_rscnt26_col_offset = row->rscnt26_col;

    // The bits of the parallel frame words that the frame itself leaves unused. Signed 64-bit
    // arithmetic keeps a frame longer than its words from wrapping to a large positive number.
    const std::int64_t frame_words_bits = std::int64_t(m_parallel_frame_size) * W - m_frame_bits;
    switch (row->phantom)
    {
    case PHANTOM_NONE:
        // Discards the sum made from the padding array. The caller takes 0 as the sign to round
        // the frame up to a whole word instead.
        m_n_phantom_bits = 0;
        break;
    // A check only: the sum of the padding bits over the data lines has to match the frame size,
    // or the constants contradict each other.
    case PHANTOM_PLAIN:
        if (std::int64_t(m_n_phantom_bits) != frame_words_bits)
            PGMIO_INTERNAL_ERROR("m_n_phantom_bits == ((m_parallel_frame_size * m_cb_data_width) - m_frame_bits)");
        break;
    // Here the padding lines are expected to cover the EDCRC bits too, so these are added before
    // comparing.
    case PHANTOM_WITH_EDCRC:
        if (std::int64_t(m_n_phantom_bits) != frame_words_bits + m_n_edcrc_bits)
            PGMIO_INTERNAL_ERROR(
                "m_n_phantom_bits == ((m_parallel_frame_size * m_cb_data_width) - m_frame_bits + m_n_edcrc_bits)");
        break;
    }

    // The two families share one table row, and this header is set for them alone.
    if (family == 16 || family == 56)
    {
        const std::uint32_t cbi[6] = {8, 106, 64, 8, 0, 128};
        std::copy(cbi, cbi + 6, m_cbi_header);
    }
    // Set only for the rows marked for it, which are the ones whose widths follow the bus. The
    // alternate set is chosen by the caller of the start word queries.
    if (row->start_words)
    {
        m_start_word_before_first = 116010;
        m_start_word_first = 81540;
        m_start_word_last = 40770;
        m_start_word_other = 0;
        m_alt_start_word_first = 153157;
        m_alt_start_word_last = 259971;
        m_alt_start_word_other = 223425;
        m_start_pad_words = 6;
        m_alt_start_pad_words = 4;
    }
    return true;
}

void PGMIO_F2P::build_own_geometry()
{
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(m_device);
    const PGMIO_F2P_CONSTANTS* f2p_constants = set->get_f2p_constants();
    PGMIO_ASSERT(f2p_constants != NULL);
    const std::uint32_t width = f2p_constants->m_cb_data_width;
    // The width is used below as an array length and as a divisor, so 0 has to be caught first.
    if (width == 0)
        PGMIO_INTERNAL_ERROR("m_cb_data_width != 0");
    m_frame_bits = f2p_constants->m_frame_bits;
    m_n_frames = f2p_constants->m_n_frames;
    m_parallel_frame_size = f2p_constants->m_parallel_frame_size;
    m_cb_data_width = width;
    // One entry for each data line, copied so that the converter does not depend on the lifetime
    // of the constants.
    m_parallel_padding_bits.reset(new std::uint32_t[width]);
    m_dorlin_cff_bits.reset(new std::uint32_t[width]);
    std::copy(f2p_constants->m_parallel_padding_bits, f2p_constants->m_parallel_padding_bits + width,
              m_parallel_padding_bits.get());
    std::copy(f2p_constants->m_dorlin_cff_bits, f2p_constants->m_dorlin_cff_bits + width, m_dorlin_cff_bits.get());
    // Summed in 64 bits so that the range check below sees the true total before it is narrowed.
    std::uint64_t phantom = 0;
    for (std::uint32_t i = 0; i < width; ++i)
        phantom += m_parallel_padding_bits[i];
    PGMIO_ASSERT(phantom <= 0xFFFFFFFFu);
    m_n_phantom_bits = static_cast<std::uint32_t>(phantom);
    m_device_id = m_device->get_swid(0);

    // Must come after the sum above, since the row's phantom check compares against it or clears
    // it.
    if (!select_family_geometry())
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Unsupported family");
        // Leave every count at 0, as for a device without geometry.
        const std::string part_name = m_part_name;
        // Saved before the reset, because the release and the assignment below overwrite this
        // object. The data width also returns to 0, which the constructor tests to stop early.
        const ZUR_UROICE* device = m_device;
        const bool fbgen_flow = m_fbgen_flow;
        release();
        *this = PGMIO_F2P(device, part_name, fbgen_flow);
        return;
    }

    const std::uint32_t W = m_cb_data_width;
    // The table holds 0 for the postamble of the 32-bit rows; the real length depends on option
    // values of the device and is counted in 32-bit words.
    if (W == 32)
        m_num_device_postamble_bits = 32 * calculate_postamble(m_device);

    const std::uint32_t base = m_n_random_frame_filler_bits + m_n_serial_crc_bits + m_n_serial_start_bits;
    const std::uint32_t r = (base + m_frame_bits) % W;
    // With phantom bits the padding is fixed by them; otherwise the serial frame is rounded up to
    // a whole word. With base 9, a frame of 100 bits and W = 8, r is 109 % 8 = 5, so the padding
    // is 9 + 3 = 12 and the total 112.
    m_frame_padding_bits = m_n_phantom_bits != 0 ? base + m_n_phantom_bits : base + (r == 0 ? 0 : W - r);
    PGMIO_ASSERT(((m_frame_padding_bits + m_frame_bits) % m_cb_data_width) == 0);

    const std::uint32_t p = m_n_parallel_start_bits + m_n_parallel_crc_bits;
    const std::uint64_t frame_and_pad = std::uint64_t(m_frame_bits) + m_frame_padding_bits;
    if (W == 8)
    {
        // The same rounding for the parallel side, with the parallel start and CRC bits as the
        // base. For p = 9 and a frame size of 100, rp is 5 and the end padding becomes 12.
        const std::uint32_t rp = (m_parallel_frame_size + p) % 8;
        m_frame_parallel_end_padding_bits = p + (rp == 0 ? 0 : 8 - rp);
        // The fields that share the option frame with the data. For the first table row they add
        // up to 16 + 8 + 8 + 8 + 5 + 11 = 56 bits, and the rest of the frame is left for data or
        // filler.
        const std::uint64_t x = std::uint64_t(m_num_header_bits) + m_num_option_preamble_bits +
                                m_num_jtag_user_code_bits + m_num_option_reg_bits + m_num_device_id_bits +
                                m_num_pof_id_bits;
        const std::uint64_t filler_base = std::uint64_t(m_frame_parallel_end_padding_bits) + m_parallel_frame_size;
        // Both differences are unsigned, so they are checked before subtracting; a frame shorter
        // than its fields would otherwise wrap to a huge count.
        PGMIO_ASSERT(frame_and_pad >= x && filler_base >= x);
        m_num_frame_data_bits = static_cast<std::uint32_t>(frame_and_pad - x);
        m_num_option_frame_filler_bits = static_cast<std::uint32_t>(filler_base - x);
    }
    else if (W == 32)
    {
        const std::uint32_t rp = (m_parallel_frame_size + p) % 32;
        m_frame_parallel_end_padding_bits = p + (rp == 0 ? 0 : 32 - rp);
        // At this width only the header, the preamble and the option register are subtracted, 1024
        // + 32 + 440 = 1496 bits. The device ID, POF ID and user code are not counted, unlike in
        // the 8-bit case.
        const std::uint64_t y =
            std::uint64_t(m_num_header_bits) + m_num_option_preamble_bits + m_num_option_reg_bits;
        const std::uint64_t filler_base = 32 * std::uint64_t(m_parallel_frame_size) + m_frame_parallel_end_padding_bits;
        PGMIO_ASSERT(frame_and_pad >= y && filler_base >= y);
        m_num_frame_data_bits = static_cast<std::uint32_t>(frame_and_pad - y);
        m_num_option_frame_filler_bits = static_cast<std::uint32_t>(filler_base - y);
    }
    else
        PGMIO_INTERNAL_ERROR("Illegal control block data width");
    // Holds for the 32-bit case by construction; for the 8-bit case it checks the value taken from
    // the table.
    PGMIO_ASSERT(m_num_device_postamble_bits % m_cb_data_width == 0);
}

// A converter of a device with no geometry: every count 0.
PGMIO_F2P::PGMIO_F2P(const ZUR_UROICE* device, std::string part_name, bool fbgen_flow)
    : m_part_name(std::move(part_name)), m_device(device), m_fbgen_flow(fbgen_flow)
{
}

void PGMIO_F2P::apply_engineering_sample_rules()
{
    // For this die the part's own trait decides first, and a name that resolves to the generic
    // part leaves the flag as it was. The configuration switch comes second, so it can overrule
    // the trait.
    if (static_cast<int>(m_device->get_die_type()) == k_dln_es_device)
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string(m_part_name);
        if (part != DEV_PART_GENERIC)
            m_es_bitstream =
                DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENUM(k_part_trait_engineering_sample));
        // Lowered because the ordering codes are stored in lower case. The test for a non-empty
        // switch keeps an unset one from matching a code for which no part was found.
        const std::string forced = lower(cfg_get_value("pgm_force_bitstream", ""));
        const DLN_ORDERING_CODES& codes = dln_ordering_codes();
        // Acts only when the flag really changes, so naming the kind of bitstream that is made
        // anyway posts no message.
        if (!forced.empty() && forced == codes.es && !m_es_bitstream)
        {
            m_es_bitstream = true;
            post(msg_IPGMIO_FORCING_GEN_BITSTREAM(m_part_name, "ES"));
        }
        else if (!forced.empty() && forced == codes.production && m_es_bitstream)
        {
            m_es_bitstream = false;
            post(msg_IPGMIO_FORCING_GEN_BITSTREAM(m_part_name, "NON-ES"));
        }
    }
    // Set for every die, independently of m_es_bitstream, which follows the ordered part and the
    // switch.
    m_es_device = pgmio_f2p_is_es_device(m_device);
}

void PGMIO_F2P::apply_device_id_override()
{
    const int die = static_cast<int>(m_device->get_die_type());
    const char* key = (die == 610 || die == 611) ? k_ggx2_device_id_switch : k_device_id_switch;
    // The current ID is passed as the default, so an unset or malformed switch gives it back and
    // the comparison below finds nothing to change.
    const std::uint32_t value = switch_dword(key, m_device_id);
    if (value != m_device_id)
    {
        post(msg_IPGMIO_USING_INI_SPECIFIED_DEVICE_ID_VALUE(value, m_device_id));
        m_device_id = value;
    }
}

std::string PGMIO_F2P::get_pgmio_f2p_flip_bits() const
{
    // The random switch goes first and hides the list. A negative pair is the parser's notation
    // for a flip at a random place.
    const std::string random = cfg_get_value(k_random_flip_switch, "");
    if (random == "1" || gen_stricmp(random.c_str(), "ON") == 0)
        return "(-1,-1)";
    return cfg_get_value(k_flip_list_switch, "");
}

void PGMIO_F2P::parse_flip_list(const std::string& text)
{
    // The frame counts are passed on so that the parser can place random flips; they must be set
    // before this call.
    pgmio_f2p_parse_flip_list(text, m_n_frames, m_frame_bits, m_flipped_bits);
}

void pgmio_f2p_parse_flip_list(const std::string& text, std::uint32_t n_frames, std::uint32_t frame_bits,
                               std::vector<std::pair<std::int32_t, std::int32_t>>& flips)
{
    // Items are appended as they are read, so a malformed item ends the parsing but keeps the
    // earlier ones. The text "(3,17),(5,2)" gives two flips, frame 3 bit 17 and frame 5 bit 2.
    std::size_t at = 0;
    while (at < text.size())
    {
        // One item "(%d,%d)" followed by one or more commas or blanks.
        std::size_t i = at;
        std::int32_t frame = 0;
        std::int32_t bit = 0;
        if (text[i] != '(')
            break;
        ++i;
        if (!read_int(text, i, frame) || i >= text.size() || text[i] != ',')
            break;
        ++i;
        if (!read_int(text, i, bit) || i >= text.size() || text[i] != ')')
            break;
        ++i;
        const std::size_t separators_start = i;
        while (i < text.size() && (text[i] == ',' || text[i] == ' '))
            ++i;
        // One negative number is enough to make the whole pair random; the other number is then
        // ignored.
        if (frame < 0 || bit < 0)
        {
            // Also protects the two remainders below from a division by zero.
            if (n_frames != 0 && frame_bits != 0)
            {
                std::uint64_t user = 0;
                std::uint64_t kernel = 0;
                gen_get_usec_user_and_kernel(&user, &kernel);
                const std::uint64_t times = user ^ kernel;
                GEN_RAND random(static_cast<std::uint32_t>(times));
                const std::uint32_t r1 = random.get_rand();
                // The generator is seeded again with the tick count mixed in, so the bit is not
                // simply the next number of the sequence that gave the frame.
                random.set_seed(static_cast<std::uint32_t>(times ^ gen_get_hires_ticks()));
                const std::uint32_t r2 = random.get_rand();
                // The remainders keep the frame below n_frames and the bit below frame_bits.
                flips.emplace_back(static_cast<std::int32_t>(r1 % n_frames), static_cast<std::int32_t>(r2 % frame_bits));
            }
            // Without a frame geometry (frame-generator flow) there is nowhere to put a random flip.
        }
        else
            flips.emplace_back(frame, bit);
        // At least one separator must follow an item for the next to be read, so "(1,2)(3,4)"
        // gives only the first pair.
        if (i == separators_start)
            break;  // no separator: the rest of the text is dropped
        at = i;
    }
}

// ---------------------------------------------------------------------------------------------
// Copies and destruction
// ---------------------------------------------------------------------------------------------

PGMIO_F2P::PGMIO_F2P(const PGMIO_F2P& other)
{
    copy_from(other);
}

PGMIO_F2P& PGMIO_F2P::operator=(const PGMIO_F2P& other)
{
    // Releasing first would destroy the source of a self-assignment, hence the test. The release
    // is needed because copy_from overwrites the raw m_iv pointer without freeing it.
    if (this != &other)
    {
        release();
        copy_from(other);
    }
    return *this;
}

PGMIO_F2P::~PGMIO_F2P()
{
    release();
}

void PGMIO_F2P::release()
{
    // Gives up the owned data and empties the flip list but leaves the counts alone. The pointers
    // are cleared, so a second call, such as the destructor after an assignment, does nothing
    // more.
    m_parallel_padding_bits.reset();
    m_dorlin_cff_bits.reset();
    delete[] m_iv;
    m_iv = nullptr;
    m_iv_bytes = 0;
    m_fbgen_option_bits.reset();
    m_flipped_bits.clear();
}

void PGMIO_F2P::copy_from(const PGMIO_F2P& other)
{
    // Copies member by member, so a member added to the class must be added here too, or copies
    // will miss it. The caller must have released an owned m_iv beforehand. The device pointer is
    // shared, not duplicated.
    m_part_name = other.m_part_name;
    m_device = other.m_device;
    m_frame_bits = other.m_frame_bits;
    m_n_frames = other.m_n_frames;
    m_frame_padding_bits = other.m_frame_padding_bits;
    m_num_header_bits = other.m_num_header_bits;
    m_num_option_preamble_bits = other.m_num_option_preamble_bits;
    m_num_option_reg_bits = other.m_num_option_reg_bits;
    m_num_frame_data_bits = other.m_num_frame_data_bits;
    m_num_device_id_bits = other.m_num_device_id_bits;
    m_num_pof_id_bits = other.m_num_pof_id_bits;
    m_num_jtag_user_code_bits = other.m_num_jtag_user_code_bits;
    m_num_device_postamble_bits = other.m_num_device_postamble_bits;
    m_option_preamble = other.m_option_preamble;
    m_device_id = other.m_device_id;
    // Has to be copied before the two arrays, because it gives their length.
    m_cb_data_width = other.m_cb_data_width;
    m_parallel_padding_bits.reset();
    m_dorlin_cff_bits.reset();
    // A converter without its own geometry has no such array, and its copy then has none either.
    if (other.m_parallel_padding_bits != nullptr)
    {
        m_parallel_padding_bits.reset(new std::uint32_t[m_cb_data_width]);
        std::copy(other.m_parallel_padding_bits.get(), other.m_parallel_padding_bits.get() + m_cb_data_width,
                  m_parallel_padding_bits.get());
    }
    if (other.m_dorlin_cff_bits != nullptr)
    {
        m_dorlin_cff_bits.reset(new std::uint32_t[m_cb_data_width]);
        std::copy(other.m_dorlin_cff_bits.get(), other.m_dorlin_cff_bits.get() + m_cb_data_width,
                  m_dorlin_cff_bits.get());
    }
    m_parallel_frame_size = other.m_parallel_frame_size;
    m_num_option_frame_filler_bits = other.m_num_option_frame_filler_bits;
    m_frame_parallel_end_padding_bits = other.m_frame_parallel_end_padding_bits;
    m_n_random_frame_filler_bits = other.m_n_random_frame_filler_bits;
    m_n_parallel_start_bits = other.m_n_parallel_start_bits;
    m_n_serial_crc_bits = other.m_n_serial_crc_bits;
    m_n_parallel_crc_bits = other.m_n_parallel_crc_bits;
    m_n_serial_start_bits = other.m_n_serial_start_bits;
    m_n_phantom_bits = other.m_n_phantom_bits;
    m_n_edcrc_bits = other.m_n_edcrc_bits;
    m_n_edcrc_words = other.m_n_edcrc_words;
    m_rscnt26_row_offset = other.m_rscnt26_row_offset;
    m_rscnt26_col_offset = other.m_rscnt26_col_offset;
    std::copy(other.m_cbi_header, other.m_cbi_header + 6, m_cbi_header);
    m_start_word_before_first = other.m_start_word_before_first;
    m_start_word_first = other.m_start_word_first;
    m_start_word_last = other.m_start_word_last;
    m_start_word_other = other.m_start_word_other;
    m_alt_start_word_first = other.m_alt_start_word_first;
    m_alt_start_word_last = other.m_alt_start_word_last;
    m_alt_start_word_other = other.m_alt_start_word_other;
    m_start_pad_words = other.m_start_pad_words;
    m_alt_start_pad_words = other.m_alt_start_pad_words;
    m_force_remote_update_bit = other.m_force_remote_update_bit;
    m_create_pgm_bitstream = other.m_create_pgm_bitstream;
    m_es_bitstream = other.m_es_bitstream;
    m_process_redund = other.m_process_redund;
    m_allow_11_redund = other.m_allow_11_redund;
    m_allow_all_redund = other.m_allow_all_redund;
    m_pgm_mode = other.m_pgm_mode;
    std::copy(other.m_crc_table, other.m_crc_table + 256, m_crc_table);
    m_flipped_bits = other.m_flipped_bits;
    m_iv = nullptr;
    // The length is taken over first since it sizes the allocation below. The copy gets its own
    // buffer, which its release frees.
    m_iv_bytes = other.m_iv_bytes;
    if (other.m_iv != nullptr)
    {
        m_iv = new unsigned char[m_iv_bytes];
        std::memcpy(m_iv, other.m_iv, m_iv_bytes);
    }
    m_es_device = other.m_es_device;
    m_fbgen_flow = other.m_fbgen_flow;
    m_fbgen_option_bits.reset(other.m_fbgen_option_bits != nullptr ? new NPCF_DYN_DATA(*other.m_fbgen_option_bits)
                                                                   : nullptr);
    m_fbgen_option_bits_parallel_length = other.m_fbgen_option_bits_parallel_length;
    m_stand_in = other.m_stand_in;
}

// ---------------------------------------------------------------------------------------------
// Geometry queries
// ---------------------------------------------------------------------------------------------

std::uint32_t PGMIO_F2P::get_parallel_padding_bits(unsigned line) const
{
    // The array exists only after the converter's own geometry was built, so asking a converter
    // set up by an engine or by the frame generator flow trips the assertion.
    PGMIO_ASSERT(m_parallel_padding_bits != nullptr && line < m_cb_data_width);
    return m_parallel_padding_bits[line];
}

std::uint32_t PGMIO_F2P::get_dorlin_cff_bits(unsigned line) const
{
    PGMIO_ASSERT(m_dorlin_cff_bits != nullptr && line < m_cb_data_width);
    return m_dorlin_cff_bits[line];
}

std::uint32_t PGMIO_F2P::get_frame_start_word(std::uint32_t frame, bool alternate) const
{
    // This value stands for the position before frame 0 and has no alternate form. Testing it
    // first also keeps it apart from m_n_frames - 1, which wraps to the same number when there are
    // no frames.
    if (frame == 0xFFFFFFFFu)
        return m_start_word_before_first;
    // Tested before the last frame, so a device with a single frame gets the first frame's word.
    if (frame == 0)
        return alternate ? m_alt_start_word_first : m_start_word_first;
    if (frame == m_n_frames - 1)
        return alternate ? m_alt_start_word_last : m_start_word_last;
    return alternate ? m_alt_start_word_other : m_start_word_other;
}

std::uint32_t PGMIO_F2P::get_frame_start_pad_words(bool alternate) const
{
    return alternate ? m_alt_start_pad_words : m_start_pad_words;
}

const char* PGMIO_F2P::dln1es_production_part_name()
{
    // The pointer stays valid because it points into the static codes, so the caller must not free
    // it. It refers to an empty string when no such part was found.
    return dln_ordering_codes().production.c_str();
}

const char* PGMIO_F2P::dln1es_part_name()
{
    return dln_ordering_codes().es.c_str();
}

std::uint32_t PGMIO_F2P::get_pcf_option_value(const ZUR_UROICE* device, PGMIO_PCF_OPTIONS_ENUM option)
{
    PGMIO_ASSERT(device != nullptr);
    // A registered stand-in of the frame builders answers for the option fields of its devices.
    if (PGMIO_F2P_ENGINE* engine = pgmio_f2p_engine())
        return engine->get_pcf_option_value(device, option);
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info()!= NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* tree_list = pgmio_device_pcf_file_info(*device);
    PGMIO_ASSERT(tree_list != NULL);
    if (tree_list->empty() || tree_list->front() == nullptr)
        PGMIO_INTERNAL_ERROR("!tree_list->empty()");
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list = tree_list->front()->get_options_list();
    PGMIO_ASSERT(option_list != NULL);
    // This option is answered with a fixed 4 for engineering sample devices, whatever the records
    // hold.
    if (static_cast<int>(option) == 135 && pgmio_f2p_is_es_device(device))
        return 4;
    // Joins the bits of the records for this option in list order, the earliest in the lowest
    // positions. A 3-bit record of 5 followed by a 2-bit record of 2 gives 5 + (2 << 3) = 21. An
    // option without a record gives 0.
    std::uint32_t value = 0;
    std::uint32_t index = 0;
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
    {
        if (record == nullptr || record->m_option != option)
            continue;
        for (std::uint32_t k = 0; k < record->m_n_default_data_bits; ++k)
        {
            // Advances across records and also for missing data, which counts as 0 bits, so later
            // records keep their place. More than 32 bits in total trips the assertion.
            ++index;
            PGMIO_ASSERT(index <= 32);
            const bool bit = record->m_default_data != nullptr && ((record->m_default_data[k / 8] >> (k % 8)) & 1) != 0;
            if (bit)
                value |= 1u << (index - 1);
        }
    }
    return value;
}

std::uint32_t PGMIO_F2P::calculate_postamble(const ZUR_UROICE* device)
{
    // Counted in 32-bit words, not bits; the caller multiplies by 32. With the three options at 0
    // the result is 19, or 608 bits.
    return 19 + get_pcf_option_value(device, PGMIO_PCF_OPTIONS_ENUM(117)) +
           get_pcf_option_value(device, PGMIO_PCF_OPTIONS_ENUM(118)) +
           get_pcf_option_value(device, PGMIO_PCF_OPTIONS_ENUM(150));
}

// ---------------------------------------------------------------------------------------------
// Logical page
// ---------------------------------------------------------------------------------------------

PGMIO_LOGICAL_PAGE::PGMIO_LOGICAL_PAGE(unsigned n_lanes)
    : m_n_lanes(n_lanes), m_lanes(new std::deque<PGMIO_BIT_VECTOR*>[n_lanes])
{
}

PGMIO_LOGICAL_PAGE::~PGMIO_LOGICAL_PAGE()
{
    // The page owns the frames in its lanes, and the deques hold plain pointers, so the frames are
    // deleted before the lane array.
    for (unsigned n = 0; n < m_n_lanes; ++n)
        for (PGMIO_BIT_VECTOR* frame : m_lanes[n])
            delete frame;
    delete[] m_lanes;
}

void PGMIO_LOGICAL_PAGE::set_lane(std::deque<PGMIO_BIT_VECTOR*>& lane, unsigned n)
{
    PGMIO_ASSERT(n < m_n_lanes);
    // Handing a lane to itself must change nothing; otherwise its frames would be deleted and then
    // kept as dangling pointers.
    if (&lane == &m_lanes[n])
        return;
    for (PGMIO_BIT_VECTOR* frame : m_lanes[n])
        delete frame;
    // Ownership of the frames passes to the page. The clear makes sure the caller's deque is
    // empty, as a moved-from deque is only guaranteed to be valid.
    m_lanes[n] = std::move(lane);
    lane.clear();
}

std::deque<PGMIO_BIT_VECTOR*> PGMIO_LOGICAL_PAGE::get_lane(unsigned n) const
{
    PGMIO_ASSERT(n < m_n_lanes);
    // Copies the pointers, not the frames. The page still owns them, so the caller must not delete
    // them or use them after the lane is replaced or the page is destroyed.
    return m_lanes[n];
}


bool PGMIO_F2P::convert_sram_files(const std::vector<PGM_CHAIN_ELEMENT*>*, const PGMIO_FILE_OPTIONS*, const FIO_PATH&)
{
    // Raises an internal error on each call, without looking at its arguments.
    PGMIO_INTERNAL_ERROR("Obsolete function");
}

