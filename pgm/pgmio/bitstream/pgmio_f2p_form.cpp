// The serial and parallel (FPP) bitstream forms: the check of device and image, header
// frames, data frames with their trailers, reordering and the postamble.
//
// Data placement: the image keeps CRAM transposed, so the bits that one frame position takes
// from neighbouring frames are neighbouring image bits.  Frames are therefore built 64 at a
// time: one image read of up to 64 bits serves a position of 64 frames, through a table of
// positions built once per bitstream.  Each frame is still built exactly once.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_ops.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bit_vector_slab.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_form_internal.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_lane_weave.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <tuple>
#include <memory>

namespace
{
void f2p_form_post(MSG_POST* raw)
{
    std::unique_ptr<MSG_POST> msg(raw);
    if (msg)
        msg->post();
}

constexpr std::uint32_t k_dln_es_cff_bits = 1980 + 1320 + 2203 + 1320 + 1980 + 1320 + 2071 + 1452;

using PLACEMENT = PGMIO_F2P_PLACEMENT;
constexpr unsigned k_batch = k_pgmio_f2p_batch;

// n (at most 64) bits from bit pos, reading only the bytes that hold them.
std::uint64_t read_bits64(const unsigned char* image, std::uint64_t pos, unsigned n)
{
    if (n == 64)
    {
        // Nine bytes hold the bits when they do not start on a byte.
        const unsigned shift = static_cast<unsigned>(pos % 8);
        const std::uint64_t low = pgmio_load64(image + pos / 8);
        return shift == 0 ? low : (low >> shift) | (std::uint64_t(image[pos / 8 + 8]) << (64 - shift));
    }
    std::uint64_t v = 0;
    for (unsigned got = 0; got < n;)
    {
        const unsigned k = std::min(8u, n - got);
        v |= std::uint64_t(pgmio_read_bits8(image, pos + got, k)) << got;
        got += k;
    }
    return v;
}

void add_placement(std::vector<PLACEMENT>& table, std::uint64_t dst_bit, std::uint64_t src_base)
{
    table.push_back({static_cast<std::uint32_t>(dst_bit / 8), static_cast<std::uint8_t>(dst_bit % 8), src_base});
}

}  // namespace

void pgmio_f2p_order_placements(std::vector<PGMIO_F2P_PLACEMENT>& table)
{
    std::stable_sort(table.begin(), table.end(), [](const PGMIO_F2P_PLACEMENT& a, const PGMIO_F2P_PLACEMENT& b) {
        return a.dst_byte != b.dst_byte ? a.dst_byte < b.dst_byte : a.dst_shift < b.dst_shift;
    });
}

namespace
{
// Whether the eight placements from p fill bits 0 .. 7 of one frame byte, in order.
bool fills_a_byte(const PLACEMENT* p)
{
    for (unsigned b = 0; b < 8; ++b)
        if (p[b].dst_byte != p[0].dst_byte || p[b].dst_shift != b)
            return false;
    return true;
}
}  // namespace

// Fills the data bits of frames f0 .. f0 + n - 1 (n at most k_batch), without branches on the
// data.  One read serves a position of every frame of the batch, so each image cache line is
// fetched a few times per bitstream rather than once per frame.  Eight positions that make a
// whole frame byte are woven together (the byte of every frame at once); other positions are
// placed bit by bit.
void pgmio_f2p_place_batch(const std::vector<PGMIO_F2P_PLACEMENT>& table, bool ascending, const unsigned char* image, std::uint32_t f0,
                            unsigned n, unsigned char* const* frames)
{
    unsigned char* ordered[k_pgmio_f2p_batch];
    for (unsigned j = 0; j < n; ++j)
        ordered[j] = frames[ascending ? j : n - 1 - j];
    const auto start = [&](const PLACEMENT& p) { return ascending ? p.src_base + f0 : p.src_base - f0 - n; };

    constexpr std::size_t k_bytes = 32;
    constexpr std::size_t k_prefetch = 64;
    std::uint64_t words[8 * k_bytes] = {};
    std::uint32_t at[k_bytes];
    unsigned char woven[64 * k_bytes];
    std::size_t pending = 0;
    const auto flush = [&]() {
        pgmio_weave_eight_lanes(woven, words, pending);
        for (std::size_t k = 0; k < pending; ++k)
        {
            const unsigned char* bytes = woven + 64 * k;
            const std::uint32_t a = at[k];
            for (unsigned j = 0; j < n; ++j)
                ordered[j][a] = static_cast<unsigned char>(ordered[j][a] | bytes[j]);
        }
        pending = 0;
    };

    const std::size_t size = table.size();
    for (std::size_t t = 0; t < size;)
    {
        // The image bits of a later byte are fetched while this one is placed.
        if (t + k_prefetch + 8 <= size)
            for (unsigned b = 0; b < 8; ++b)
                __builtin_prefetch(image + start(table[t + k_prefetch + b]) / 8);
        if (t + 8 <= size && fills_a_byte(&table[t]))
        {
            for (unsigned b = 0; b < 8; ++b)
                words[8 * pending + b] = read_bits64(image, start(table[t + b]), n);
            at[pending] = table[t].dst_byte;
            if (++pending == k_bytes)
                flush();
            t += 8;
            continue;
        }
        const PLACEMENT& p = table[t++];
        const std::uint64_t v = read_bits64(image, start(p), n);
        const unsigned shift = p.dst_shift;
        const std::uint32_t a = p.dst_byte;
        for (unsigned j = 0; j < n; ++j)
            ordered[j][a] = static_cast<unsigned char>(ordered[j][a] | (((v >> j) & 1u) << shift));
    }
    flush();
}

void pgmio_f2p_lane_placements(std::vector<PGMIO_F2P_PLACEMENT>& table, std::uint32_t lines, std::uint32_t P,
                               const std::uint32_t* ph, std::uint32_t Fp, std::uint64_t M)
{
    std::uint64_t s = 0;  // sum over lines j > i of (P - ph[j])
    for (std::uint32_t i = lines; i-- > 0;)
    {
        PGMIO_ASSERT(ph[i] <= P);
        for (std::uint32_t k = 0; k < P - ph[i]; ++k)
            add_placement(table, i + (std::uint64_t(ph[i]) + k + 1) * lines, M * (Fp - (s + k) % Fp));
        s += P - ph[i];
    }
}

std::pair<bool, bool> pgmio_f2p_form_crc_flags(const PGM_CHAIN_ELEMENT* element, PGMIO_F2P_FORM_GROUP group)
{
    const unsigned flag_bit = (group == PGMIO_FORM_LANE_BIT9 || group == PGMIO_FORM_LANE_CBI) ? 9 : 8;
    const bool auto_detect_crc = ((element->get_bitfield()->get_option_reg() >> flag_bit) & 1u) == 0;
    char buffer[4] = {0, 0, 0, 0};
    std::uint32_t n_bits = 0;
    const bool user_mode_ed = element->get_bitstream_option_data(PGMIO_PCF_OPTIONS_ENUM(62), buffer, 1, &n_bits) &&
                              n_bits == 1 && (buffer[0] & 1) == 0;
    return {auto_detect_crc, user_mode_ed};
}

namespace
{
std::uint32_t pad_byte_count()
{
    const int value = cfg_get_int_value("PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES", 0);
    if (value <= 0 || std::uint64_t(value) * 8 > 0xFFFFFFFFu)
        return 0;
    return static_cast<std::uint32_t>(value);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The check of device and image
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::refuse_element(PGM_CHAIN_ELEMENT* element, std::size_t keep, MSG_POST* message) const
{
    std::deque<PGMIO_BIT_VECTOR*>* list = element->get_bv_list();
    while (list != nullptr && list->size() > keep)
    {
        delete list->back();
        list->pop_back();
    }
    m_image_refused = true;
    f2p_form_post(message);
}

bool PGMIO_F2P::check_form_input(const PGM_CHAIN_ELEMENT* element, bool fpp) const
{
    const int family = static_cast<int>(m_device->get_user_family_type());
    const PGMIO_F2P_FORM_GROUP group = pgmio_f2p_form_group(family);
    bool supported = m_cb_data_width != 0 && m_frame_bits != 0 && m_n_frames != 0 && m_parallel_frame_size != 0 &&
                     group != PGMIO_FORM_NONE;
    if (fpp && (group == PGMIO_FORM_LANE_CBI || group == PGMIO_FORM_LEGACY_STRAIGHT ||
                (group == PGMIO_FORM_LEGACY_REVERSED && family != 5)))
        supported = false;
    if (m_es_bitstream && family != 60)
        supported = false;
    PGM_CHAIN_ELEMENT* refused = const_cast<PGM_CHAIN_ELEMENT*>(element);
    const std::size_t keep = element->get_bv_list() != nullptr ? element->get_bv_list()->size() : 0;
    if (!supported)
    {
        refuse_element(refused, keep, msg_EPGMIO_UNSUPPORTED_DEVICE(m_device->get_name()));
        return false;
    }

    const PGMIO_BITFIELD* image = element->get_bitfield();
    const auto invalid = [&]() {
        refuse_element(refused, keep, msg_EPGMIO_UNSUPPORTED_CONFIG_FILE(element->get_path().fullpath()));
        return false;
    };
    if (image == nullptr || image->get_base_address() == nullptr ||
        std::uint64_t(image->get_bit_size()) > 8 * std::uint64_t(image->get_byte_size()))
        return invalid();
    const std::uint64_t bits = image->get_bit_size();
    std::uint64_t cff_needed = 0;
    std::uint64_t option_reg_needed = 10;  // the CRC flag of the bit-9 groups
    if (m_es_bitstream)
        cff_needed = k_dln_es_cff_bits;
    else
    {
        if (fpp ? (bits == 0 || bits % m_frame_bits != 0) : bits != std::uint64_t(m_frame_bits) * m_n_frames)
            return invalid();
        if (pgmio_f2p_is_lane_group(group) || group == PGMIO_FORM_28NM)
            for (std::uint32_t i = 0; i < m_cb_data_width; ++i)
                cff_needed += m_dorlin_cff_bits[i];
        if (family == 7 || family == 8 || family == 9 || family == 18 || family == 45 || family == 51 ||
            family == 54 || family == 55)
            option_reg_needed = 160;  // byte 19 decides the removal of memory frames
    }
    if (cff_needed > image->get_cff_bit_size() || (cff_needed > 0 && image->get_cff_base_address() == nullptr))
        return invalid();
    // The option frame reads the register at the positions of the device whose option list
    // fills it: the fixed production member for the engineering-sample form.
    const auto note_option_positions = [&](const ZUR_UROICE* device) {
        if (device == nullptr || !pgmio_device_has_pcf_info(*device))
            return;
        const std::vector<PGMIO_PCF_FILE_INFO*>* sets = pgmio_device_pcf_file_info(*device);
        if (sets != nullptr && !sets->empty() && sets->front() != nullptr && sets->front()->get_options_list() != nullptr)
            for (const PGMIO_PCF_OPTIONS* record : *sets->front()->get_options_list())
            {
                if (record == nullptr || record->m_position == 0xFFFF)
                    continue;
                const int option = static_cast<int>(record->m_option);
                if (option < 11 || option > 170 || (option >= 12 && option <= 46) || option == 71 || option == 84)
                    continue;
                option_reg_needed = std::max<std::uint64_t>(option_reg_needed, std::uint64_t(record->m_position) + record->m_size);
            }
    };
    note_option_positions(m_device);
    if (m_es_bitstream)
        note_option_positions(ZUR_UROICE_INDEX::lookup_device(dln1es_production_part_name()));
    if (option_reg_needed > pgmio_f2p_option_reg_storage_bits(image))
        return invalid();
    // The last GORSE frame keeps line 7 of words ph[7] + 37 .. ph[7] + 52 clear for the bits that
    // bring its error-detection CRC to zero; an image with data there cannot be built.
    if (!m_es_bitstream && family == 55 && m_cb_data_width == 8)
    {
        const std::uint64_t frames = fpp ? bits / m_frame_bits : m_n_frames;
        const std::uint32_t Fp = m_frame_bits - m_n_edcrc_bits;
        const unsigned char* data = image->get_base_address();
        for (std::uint32_t k = 36; k <= 51 && k < m_parallel_frame_size - m_parallel_padding_bits[7]; ++k)
        {
            const std::uint64_t b = frames * (Fp - k % Fp) - frames;
            if ((data[b / 8] >> (b % 8)) & 1)
                return invalid();
        }
    }
    // The image's CRC flag and its error-detection option must tell the same: the flag bit is
    // set (auto-detected CRC off) exactly when user-mode error detection is off.
    if (!m_es_bitstream && family != 53 &&
        (group == PGMIO_FORM_LANE_BIT8 || group == PGMIO_FORM_LANE_BIT9 || group == PGMIO_FORM_LANE_CBI ||
         group == PGMIO_FORM_28NM))
    {
        const auto [auto_detect_crc, user_mode_ed] = pgmio_f2p_form_crc_flags(element, group);
        if (auto_detect_crc != user_mode_ed)
        {
            const char* bit = (group == PGMIO_FORM_LANE_BIT9 || group == PGMIO_FORM_LANE_CBI) ? "9" : "8";
            refuse_element(refused, keep,
                           msg_EPGMIO_INVALID_CONVERSION_SETTING(
                               "option register of device " + m_device->get_name() + " in " +
                               element->get_path().fullpath() + ": bit " + bit + " is " +
                               (auto_detect_crc ? "0 (CRC error detection on)" : "1 (CRC error detection off)") +
                               ", but user-mode error detection is " + (user_mode_ed ? "on" : "off") +
                               "; the bit must be " + (user_mode_ed ? "0" : "1")));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Postamble
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::append_postamble(PGM_CHAIN_ELEMENT* element, std::uint32_t option_reg) const
{
    std::deque<PGMIO_BIT_VECTOR*>* list = element->get_bv_list();
    const std::uint32_t post_bits = m_num_device_postamble_bits;
    std::uint32_t c = post_bits < 17 ? 0 : post_bits - 16;
    const int family = static_cast<int>(m_device->get_user_family_type());
    if (pgmio_f2p_form_group(family) == PGMIO_FORM_28NM)
    {
        std::uint64_t words = 0;
        for (int option : {134, 135, 136, 137, 138, 155})
            words += get_pcf_option_value(m_device, PGMIO_PCF_OPTIONS_ENUM(option));
        const std::uint64_t count = 32 * (words + 2);
        if (!(post_bits > count))
            PGMIO_INTERNAL_ERROR("postamble > count");
        auto* a = new PGMIO_BIT_VECTOR(count, false, PGMIO_POSTAMBLE);
        pgmio_f2p_put_bits(a->get_base_address(), 0, 32, 0x000064ECu);
        pgmio_f2p_put_bits(a->get_base_address(), count - 16, 16,
                           ASHERBYL::calculate_crc16(a->get_base_address(), 0, count - 16, 0xFFFF, 0xA001));
        list->push_back(a);
        auto* b = new PGMIO_BIT_VECTOR(96, false, PGMIO_POSTAMBLE);
        pgmio_f2p_put_bits(b->get_base_address(), 0, 32, 0x0000FBAEu);
        pgmio_f2p_put_bits(b->get_base_address(), 80, 16,
                           ASHERBYL::calculate_crc16(b->get_base_address(), 0, 80, 0xFFFF, 0xA001));
        list->push_back(b);
        if (!(post_bits - count > 96))
            PGMIO_INTERNAL_ERROR("postamble > count");
        const int mode = static_cast<int>(m_pgm_mode);
        const std::uint64_t rest =
            (mode == 0 || mode == 6 || mode == 10 || mode == 11 || mode == 12) ? post_bits - 32 * words
                                                                                : post_bits - count - 96;
        list->push_back(new PGMIO_BIT_VECTOR(rest, true, PGMIO_POSTAMBLE));
        c = post_bits;
    }
    else if (c > 0)
        list->push_back(new PGMIO_BIT_VECTOR(c, true, PGMIO_POSTAMBLE));
    const int die = static_cast<int>(m_device->get_die_type());
    if (cfg_is_on("use_dclk", false) && (die == 18 || die == 19) && (option_reg & 1u) != 0)
        list->push_back(new PGMIO_BIT_VECTOR(64, true, PGMIO_POSTAMBLE));
    if (const std::uint32_t pad = pad_byte_count())
        list->push_back(new PGMIO_BIT_VECTOR(std::uint64_t(pad) * 8, true, PGMIO_POSTAMBLE));
    if (c != post_bits)
        list->push_back(new PGMIO_BIT_VECTOR(post_bits - c, true, PGMIO_POSTAMBLE));
}

// ---------------------------------------------------------------------------------------------
// Serial form
// ---------------------------------------------------------------------------------------------

// What the steps of one serial bitstream share: the element, its deque and image, the frame
// geometry, the CRC flags of the header, the placement table and the CRAM CRC so far.
struct PGMIO_F2P::SERIAL_FORM
{
    SERIAL_FORM(const PGMIO_F2P& c, PGM_CHAIN_ELEMENT* e, std::deque<PGMIO_BIT_VECTOR*>* list)
        : f2p(c), self(const_cast<PGMIO_F2P*>(&c)), element(e), bit_vector_list(list)
    {
    }

    void read_setup();
    void header_frames();
    void check_image() const;
    void placement_table();
    bool data_frames();
    bool frame_trailer(PGMIO_BIT_VECTOR*& frame, std::uint32_t f);
    void reorder_frames();
    void fill_option_frame(std::vector<std::string>* report);

    const PGMIO_F2P& f2p;
    PGMIO_F2P* self;
    PGM_CHAIN_ELEMENT* element;
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list;
    bool rev_a_silicon = false;
    PGMIO_BITFIELD* image = nullptr;
    std::uint32_t OR = 0;
    const unsigned char* data_base_address = nullptr;
    PGMIO_ARM_REDUNDANCY* redundancy = nullptr;
    std::size_t first_frame = 0;
    std::size_t option_index = 0;
    int family = 0;
    PGMIO_F2P_FORM_GROUP group{};
    bool lane = false;
    std::uint32_t W = 0, F = 0, M = 0, P = 0, E = 0, S = 0, C = 0, R = 0, Pad = 0, Ph = 0;
    bool auto_detect_crc = false;
    bool user_mode_ed = false;
    std::uint32_t T = 0, TW = 0;
    std::vector<PLACEMENT> table;
    bool ascending = false;
    std::uint64_t frame_bits = 0;
    bool flips = false;
    std::uint32_t cram_crc = 0xFFFFFFFFu;
    bool gorse = false;
    bool w4_edcrc = false;
};

// Step: the switches, the image and its device's geometry.
void PGMIO_F2P::SERIAL_FORM::read_setup()
{
    rev_a_silicon = cfg_is_on("pgmio_use_yurn20k_rev_a_silicon", false);
    image = element->get_bitfield();
    OR = image->get_option_reg();
    data_base_address = image->get_base_address();
    if (!pgmio_device_has_pcf_info(*f2p.m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(f2p.m_device);
    redundancy = set->get_redundancy_info();
    PGMIO_ASSERT(data_base_address != NULL);
    first_frame = bit_vector_list->size();
    option_index = first_frame;

    family = static_cast<int>(f2p.m_device->get_user_family_type());
    group = pgmio_f2p_form_group(family);
    lane = pgmio_f2p_is_lane_group(group);
    W = f2p.m_cb_data_width, F = f2p.m_frame_bits, M = f2p.m_n_frames, P = f2p.m_parallel_frame_size;
    E = f2p.m_n_edcrc_bits, S = f2p.m_n_serial_start_bits, C = f2p.m_n_serial_crc_bits;
    R = f2p.m_n_random_frame_filler_bits, Pad = f2p.m_frame_padding_bits, Ph = f2p.m_n_phantom_bits;
}

// Step: the header frames of the group.
void PGMIO_F2P::SERIAL_FORM::header_frames()
{
    if (group == PGMIO_FORM_LANE_BIT8 || group == PGMIO_FORM_LANE_BIT9 || group == PGMIO_FORM_LANE_CBI ||
        group == PGMIO_FORM_28NM)
    {
        std::tie(auto_detect_crc, user_mode_ed) = pgmio_f2p_form_crc_flags(element, group);
        if (family == 53)
            auto_detect_crc = user_mode_ed = true;
        else if (auto_detect_crc != user_mode_ed)
            PGMIO_INTERNAL_ERROR("auto_detect_crc == user_mode_crc_error_detection");
    }
    if (group == PGMIO_FORM_LANE_CBI)
    {
        auto* cbi = new PGMIO_BIT_VECTOR(3 * 8 + 3 * 64 + 128 + 8, false, PGMIO_CBI_OPTION_FRAME);
        bit_vector_list->push_back(cbi);
        f2p.make_cbi_header_frame(image, cbi->get_base_address(), 0xFFFFFFFFu, false, false);
        ++option_index;
    }
    if (lane || group == PGMIO_FORM_28NM)
    {
        bit_vector_list->push_back(new PGMIO_BIT_VECTOR(std::uint64_t(f2p.m_num_header_bits) + Pad + F, false, PGMIO_OPTION_FRAME));
        f2p.make_cff_frame(element);
    }
    else
        bit_vector_list->push_back(new PGMIO_BIT_VECTOR(std::uint64_t(Pad) + F, false, PGMIO_OPTION_FRAME));
}

// Step: the image holds whole frames, as many as the device has.
void PGMIO_F2P::SERIAL_FORM::check_image() const
{
    const std::uint64_t total_data_size = image->get_bit_size();
    PGMIO_ASSERT(total_data_size % f2p.m_frame_bits == 0);
    const std::uint64_t num_frames = total_data_size / f2p.m_frame_bits;
    PGMIO_ASSERT(num_frames == f2p.m_n_frames);
}

// Step: the placement table of the group, and what every data frame shares.
void PGMIO_F2P::SERIAL_FORM::placement_table()
{
    T = f2p.get_frame_start_pad_words(false);
    TW = T * W;
    table.reserve(F);
    if (group == PGMIO_FORM_LEGACY_REVERSED)
        for (std::uint32_t i = 0; i < F; ++i)
            add_placement(table, i + 1, std::uint64_t(M) * (F - i));
    else if (lane)
        pgmio_f2p_lane_placements(table, W, P, f2p.m_parallel_padding_bits.get(), F - E, M);
    else if (group == PGMIO_FORM_28NM)
    {
        std::uint64_t s = 0;  // sum over lines j > i of (P - ph[j])
        for (std::uint32_t i = W; i-- > 0;)
        {
            const std::uint32_t ph = f2p.m_parallel_padding_bits[i];
            PGMIO_ASSERT(ph <= P);
            for (std::uint32_t k = 0; k < P - ph; ++k)
                add_placement(table, i + (std::uint64_t(T) + ph + k + 1) * W, std::uint64_t(M) * (E + s + k));
            s += P - ph;
        }
        ascending = true;
    }

    pgmio_f2p_order_placements(table);

    frame_bits = std::uint64_t(Pad) + F + TW;
    flips = !f2p.m_flipped_bits.empty() && group != PGMIO_FORM_LEGACY_STRAIGHT &&
            group != PGMIO_FORM_LEGACY_REVERSED;
    gorse = family == 55;
    w4_edcrc = (family != 51 && family != 9) || cfg_is_on("PGM_CAL_WV_W4_EDCRC", true);
}

// Step: one data frame per frame of the image, its bits placed and its trailer written; false
// when the element was refused.
bool PGMIO_F2P::SERIAL_FORM::data_frames()
{
    // The frames' buffers side by side in one allocation: one per frame would cost more than
    // placing the frame's bits once a bitstream has hundreds of thousands.
    PGMIO_ASSERT(frame_bits <= 0xFFFFFFFFu);
    PGMIO_BIT_VECTOR_SLAB frames(M, static_cast<std::uint32_t>(frame_bits));
    for (std::uint32_t f0 = 0; f0 < M; f0 += k_batch)
    {
        const unsigned n = std::min<std::uint32_t>(k_batch, M - f0);
        PGMIO_BIT_VECTOR* batch[k_batch] = {};
        unsigned char* bytes[k_batch] = {};
        for (unsigned j = 0; j < n; ++j)
        {
            batch[j] = frames.make(PGMIO_CORE_FRAME);
            bytes[j] = batch[j]->get_base_address();
        }
        if (group == PGMIO_FORM_LEGACY_STRAIGHT)
            for (unsigned j = 0; j < n; ++j)
                pgmio_copy_bits(bytes[j], 1, data_base_address, std::uint64_t(M - (f0 + j) - 1) * F, F);
        else
            pgmio_f2p_place_batch(table, ascending, data_base_address, f0, n, bytes);

        for (unsigned j = 0; j < n; ++j)
        {
            const std::uint32_t f = f0 + j;
            PGMIO_BIT_VECTOR* frame = batch[j];
            if (group == PGMIO_FORM_LEGACY_REVERSED && rev_a_silicon && f == 1490 && !bit_vector_list->empty())
            {
                PGMIO_BIT_VECTOR* previous = bit_vector_list->back();
                bit_vector_list->pop_back();
                PGMIO_ASSERT(previous->get_bit_size() == frame->get_bit_size());
                unsigned char* merged = previous->get_base_address();
                for (std::uint64_t b = 0; b < (frame_bits + 7) / 8; ++b)
                    merged[b] = static_cast<unsigned char>(merged[b] | frame->get_base_address()[b]);
                delete frame;
                frame = previous;
            }
            if (!frame_trailer(frame, f))
            {
                for (unsigned r = j; r < n; ++r)
                    delete batch[r];
                f2p.refuse_element(element, first_frame,
                                   msg_EPGMIO_UNSUPPORTED_CONFIG_FILE(element->get_path().fullpath()));
                return false;
            }
            frame->set_padding(Pad - R - Ph - C - S);
            bit_vector_list->push_back(frame);
        }
    }
    return true;
}

// Step: the frame's trailer (start word, error-detection CRC, filler, frame CRC, padding), a
// frame with a redundancy stage list replaced by its redundancy frame; false when that frame's
// pairs cannot be coded (the frame is then left to the caller).
bool PGMIO_F2P::SERIAL_FORM::frame_trailer(PGMIO_BIT_VECTOR*& frame, std::uint32_t f)
{
    std::list<std::uint32_t> flip_list;
    if (flips)
        f2p.get_flipped_bits_list(f, DEV_FAMILY_ENUM(family), flip_list);
    std::vector<PGMIO_W4_II_STAGE*>* stages =
        (lane || group == PGMIO_FORM_28NM) ? self->engage_w4_red(redundancy, f) : nullptr;
    const std::uint32_t N = f2p.get_frame_start_word(f, stages != nullptr);
    if (stages != nullptr && f2p.m_process_redund)
    {
        const std::uint32_t Tp = f2p.get_frame_start_pad_words(true) * W;
        if (flips)
            f2p.flip_frame_bits(frame, flip_list, Tp + S, f, true);
        // A pair of rows that the device cannot steer comes from the image, not from here.
        if (f2p.encode_w4_red_frame(image, stages, frame, nullptr) != nullptr)
            return false;
        const std::uint64_t red_bits = 2 * (std::uint64_t(Pad) + F) + Tp - C - R - E - S;
        auto* red = new PGMIO_BIT_VECTOR(red_bits, false, PGMIO_CORE_W4_FRAME);
        unsigned char* rb = red->get_base_address();
        if (S > 1)
            pgmio_f2p_put_bits(rb, 0, W, N);
        self->create_w4_red_frame(image, stages, frame, rb + (Tp + S) / 8);
        delete frame;
        frame = red;
        const std::uint64_t body = 2 * (std::uint64_t(F) + Ph - E);
        if (E > 0 && w4_edcrc)
            pgmio_f2p_put_bits(rb, body + S + Tp, E,
                               f2p.calculate_edcrc(image, red, f, Tp + S, static_cast<std::uint32_t>(body)));
        const std::uint64_t filler = 2 * std::uint64_t(F) + 2 * Ph + S + Tp - E;
        pgmio_f2p_put_bits(rb, filler, R, 0);
        const std::uint32_t crc =
            W == 8 ? f2p.calculate_crc(rb, S, 2 * (Ph + F) - E, PGMIO_CRC_FRAME)
                   : f2p.calculate_crc(rb, 0, 2 * (Ph + F) + Tp + R + S - E, PGMIO_CRC_FRAME);
        pgmio_f2p_put_bits(rb, filler + R, C, crc);
        pgmio_f2p_set_ones(rb, filler + R + C, red_bits);
    }
    else
    {
        unsigned char* fb = frame->get_base_address();
        if (S > 1)
            pgmio_f2p_put_bits(fb, 0, W, N);
        if (user_mode_ed && E == 0)
            f2p.calculate_dln_cram_crc(fb, S, static_cast<std::uint16_t>(M - f - 1), Ph + F, &cram_crc);
        if (E > 0)
        {
            if (gorse && f == M - 1)
                f2p.hack_last_gorse_frame_edcrc(fb, S, Ph + F - E);
            pgmio_f2p_put_bits(fb, std::uint64_t(TW) + S + Ph + F - E, E,
                               f2p.calculate_edcrc(image, frame, f, TW + S, Ph + F - E));
        }
        if (flips)
            f2p.flip_frame_bits(frame, flip_list, TW + S, f, false);
        const std::uint64_t filler = std::uint64_t(TW) + S + Ph + F;
        pgmio_f2p_put_bits(fb, filler, R, 0);
        const std::uint32_t crc = W == 8 ? f2p.calculate_crc(fb, S, Ph + F, PGMIO_CRC_FRAME)
                                         : f2p.calculate_crc(fb, 0, Ph + F + R + S + TW, PGMIO_CRC_FRAME);
        pgmio_f2p_put_bits(fb, filler + R, C, crc);
        pgmio_f2p_set_ones(fb, filler + R + C, frame->get_bit_size());
    }
    return true;
}

// Step: the forced CRAM CRC, then the family's frame reordering and memory frames taken out.
void PGMIO_F2P::SERIAL_FORM::reorder_frames()
{
    if (auto_detect_crc)
        cram_crc = pgmio_f2p_forced_cram_crc(cram_crc);

    if (family == 7 || family == 9 || family == 45 || family == 51 || family == 54 || family == 55)
        f2p.reverse_address_counter_frames(*bit_vector_list);
    else if (family == 8 || family == 18)
        f2p.jebrov_reverse_address_counter_frames(*bit_vector_list);
    if (family == 7 || family == 8 || family == 9 || family == 18 || family == 45 || family == 51 || family == 54 ||
        family == 55)
    {
        const unsigned char* reg = image->get_option_reg_base_address();
        if ((reg[19] & 0x4u) != 0 && element->compress_bitstream() && (reg[1] & 0x1u) != 0)
            f2p.remove_memory_frames(*bit_vector_list);
    }
}

// Step: the element's CRAM CRC, the option frame and the report line.
void PGMIO_F2P::SERIAL_FORM::fill_option_frame(std::vector<std::string>* report)
{
    element->set_bv_list_crc_value(cram_crc);
    f2p.make_option_frame((*bit_vector_list)[option_index], element, 0xFFFFFFFFu, false, false, false, true);
    if (report != nullptr && auto_detect_crc && E == 0)
    {
        char line[32];
        std::snprintf(line, sizeof(line), "CRAM CRC = 0x%08X", cram_crc);
        report->push_back(line);
    }
}

void PGMIO_F2P::create_serial_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const
{
    PGMIO_ASSERT(element != nullptr);
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list = element->get_bv_list();
    PGMIO_ASSERT(bit_vector_list != NULL);
    if (!check_form_input(element, false))
        return;
    if (m_es_bitstream)
    {
        create_dln1es_adjusted_bitstream(element, report);
        return;
    }
    pgmio_debug_print("Creating bitstream\n");
    SERIAL_FORM form(*this, element, bit_vector_list);
    form.read_setup();
    form.header_frames();
    form.check_image();
    form.placement_table();
    if (!form.data_frames())
        return;
    form.reorder_frames();
    form.fill_option_frame(report);
    append_postamble(element, form.OR);
}
