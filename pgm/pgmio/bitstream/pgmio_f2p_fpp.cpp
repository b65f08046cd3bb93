// The parallel (FPP) bitstream form, the lane interleaver, and the bitstream of the first DLN
// engineering sample.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_form_internal.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>

namespace
{
// Takes ownership of raw, so the message is freed once it has been posted; a null pointer is
// accepted and does nothing.
void f2p_fpp_post(MSG_POST* raw)
{
    std::unique_ptr<MSG_POST> msg(raw);
    if (msg)
        msg->post();
}

// Bits are numbered from the least significant bit of byte 0 upwards: bit 10 is bit 2 of byte 1.
// The caller keeps bit inside the buffer.
bool image_bit(const unsigned char* data, std::uint64_t bit)
{
    return ((data[bit / 8] >> (bit % 8)) & 1) != 0;
}

// Can only turn a bit on, so the target has to start out zeroed. The numbering is the same as in
// image_bit.
void set_bit(unsigned char* data, std::uint64_t bit)
{
    data[bit / 8] = static_cast<unsigned char>(data[bit / 8] | (1u << (bit % 8)));
}

// The lanes own their vectors through raw pointers. They must be emptied after every frame,
// because convert_into_fpp_frame reads only the front of each lane while new lanes are pushed at
// the back: a leftover would be interleaved again in place of the next frame.
void clear_lanes(std::deque<PGMIO_BIT_VECTOR*> lanes[8])
{
    for (unsigned i = 0; i < 8; ++i)
    {
        for (PGMIO_BIT_VECTOR* v : lanes[i])
            delete v;
        lanes[i].clear();
    }
}

void append_report(std::vector<std::string>* report, std::uint32_t crc)
{
    // The text takes 21 characters and a terminator, so it fits in the 32 bytes with room to
    // spare.
    char line[32];
    std::snprintf(line, sizeof(line), "CRAM CRC = 0x%08X", crc);
    report->push_back(line);
}

// Bits of the CFF section per data line of the engineering-sample form.
constexpr std::uint32_t k_dln_es_cff_lines[8] = {1980, 1320, 2203, 1320, 1980, 1320, 2071, 1452};
constexpr std::uint32_t k_dln_es_cff_end = 2995;
// Rows per line that can hold image data; 180 rows on 8 lines give the 1440 bits of an image
// frame.
constexpr std::uint32_t k_dln_es_rows = 180;
constexpr std::uint32_t k_dln_es_frame_bits = 1440;
}  // namespace

// Interleaves the front vector of each lane: bit j of lane i becomes bit i of byte j. Eight lanes
// of 10 bits give 80 bits, so 10 bytes, and bit 3 of lane 5 lands in bit 5 of byte 3. The caller
// owns the result and still owns the lanes; padding returns the sum of the lanes' paddings.
PGMIO_BIT_VECTOR* PGMIO_F2P::convert_into_fpp_frame(std::deque<PGMIO_BIT_VECTOR*> lanes[8], std::uint32_t& padding)
{
    std::uint64_t total = 0;
    padding = 0;
    for (unsigned i = 0; i < 8; ++i)
    {
        PGMIO_ASSERT(!lanes[i].empty() && lanes[i].front() != nullptr);
        total += lanes[i].front()->get_bit_size();
        padding += lanes[i].front()->get_padding();
    }
    auto* result = new PGMIO_BIT_VECTOR(total, false, PGMIO_GENERAL_BV_FRAME);
    unsigned char* out = result->get_base_address();
    const std::uint64_t n_bytes = (total + 7) / 8;
    for (unsigned i = 0; i < 8; ++i)
    {
        const PGMIO_BIT_VECTOR* lane = lanes[i].front();
        const unsigned char* in = lane->get_base_address();
        // The output has one byte per bit of an average lane. The limit keeps a longer lane from
        // writing past the end, and a shorter lane leaves zeros in its column.
        const std::uint64_t n = std::min<std::uint64_t>(lane->get_bit_size(), n_bytes);
        for (std::uint64_t j = 0; j < n; ++j)
            if (image_bit(in, j))
                out[j] = static_cast<unsigned char>(out[j] | (1u << i));
    }
    return result;
}

// What the steps of one byte-wide bitstream share: the element, its deque and image, the option
// register, the frame geometry, the eight lanes of a frame in the making, the placement table and
// its batch of lane-family frames, and the CRAM CRC so far.
struct PGMIO_F2P::FPP_FORM
{
    FPP_FORM(const PGMIO_F2P& c, PGM_CHAIN_ELEMENT* e, std::deque<PGMIO_BIT_VECTOR*>* list, int fam,
             PGMIO_F2P_FORM_GROUP g)
        : f2p(c), self(const_cast<PGMIO_F2P*>(&c)), element(e), bit_vector_list(list), family(fam), group(g)
    {
    }

    void read_setup();
    void yurnii_option_frame();
    void lane_header();
    void prepare_frames();
    void yurnii_data_frame(std::uint32_t f);
    bool lane_data_frame(std::uint32_t f);
    void free_batch();
    void reorder_frames();
    void fill_option_frame(std::vector<std::string>* report);

    const PGMIO_F2P& f2p;
    // The same converter without const: create_fpp_bitstream is const, while engage_w4_red and
    // create_w4_red_frame are called through this pointer.
    PGMIO_F2P* self;
    PGM_CHAIN_ELEMENT* element;
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list;
    const int family;
    const PGMIO_F2P_FORM_GROUP group;
    // Size of the element's list before this form adds anything, hence the index of its option
    // frame. A refusal also passes it on as the place where this form's output begins.
    std::size_t option_index = 0;
    PGMIO_ARM_REDUNDANCY* redundancy = nullptr;
    PGMIO_BITFIELD* image = nullptr;
    const unsigned char* data_base_address = nullptr;
    // Working copy of the image's option register. Changes made to it reach the YURNII option
    // frame and append_postamble, but are not written back to the image here.
    std::uint32_t OR = 0;
    bool use_clkusr = false;
    // Sizes in bits copied from the converter by read_setup; they stay zero until it has run, so
    // it has to be the first step.
    std::uint32_t F = 0, P = 0, E = 0, S = 0, C = 0, Pad = 0, Ph = 0, Sp = 0, Cp = 0, EP = 0;
    bool yurnii = false;
    std::deque<PGMIO_BIT_VECTOR*> lanes[8];
    bool auto_detect_crc = false;
    // Number of frames in the image, known once prepare_frames has run.
    std::uint32_t Mp = 0;
    std::uint32_t cram_crc = 0xFFFFFFFFu;
    std::uint64_t s[8] = {};
    std::vector<PGMIO_F2P_PLACEMENT> table;
    // Frames already filled but not yet handed to the element's list. The struct has no
    // destructor, so an early exit must call free_batch; a full run leaves the array empty, since
    // each frame is taken out in its turn.
    PGMIO_BIT_VECTOR* batch[k_pgmio_f2p_batch] = {};
};

// Step: the image, its option register and the device's geometry.
void PGMIO_F2P::FPP_FORM::read_setup()
{
    option_index = bit_vector_list->size();
    if (!pgmio_device_has_pcf_info(*f2p.m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    redundancy = pgmio_f2p_first_pcf_set(f2p.m_device)->get_redundancy_info();
    image = element->get_bitfield();
    data_base_address = image->get_base_address();
    PGMIO_ASSERT(data_base_address != NULL);
    OR = image->get_option_reg();
    const int die = static_cast<int>(f2p.m_device->get_die_type());
    // With "use_dclk" on, bit 8 is cleared for these two dies, but only when bit 0 is set.
    if (cfg_is_on("use_dclk", false) && (die == 18 || die == 19) && (OR & 1u) != 0)
        OR &= ~0x100u;
    use_clkusr = cfg_is_on("use_clkusr_during_programming", false);

    F = f2p.m_frame_bits, P = f2p.m_parallel_frame_size, E = f2p.m_n_edcrc_bits;
    S = f2p.m_n_serial_start_bits, C = f2p.m_n_serial_crc_bits, Pad = f2p.m_frame_padding_bits;
    Ph = f2p.m_n_phantom_bits, Sp = f2p.m_n_parallel_start_bits, Cp = f2p.m_n_parallel_crc_bits;
    EP = f2p.m_frame_parallel_end_padding_bits;
    yurnii = family == 5;
}

// Step: the byte-wide option frame of YURNII, built here from its fields.
void PGMIO_F2P::FPP_FORM::yurnii_option_frame()
{
    // When a programmer bitstream is made without "use_clkusr_during_programming", a clear bit 0
    // is reported and then set. This must precede the fields below, since OR is copied into one of
    // them.
    if ((OR & 1u) == 0 && f2p.m_create_pgm_bitstream && !use_clkusr)
    {
        f2p_fpp_post(msg_WPGMIO_CANT_USE_CLKUSR_IN_PGMR());
        OR |= 1u;
    }
    // The order of the pushes is the order of the fields in the frame. The pieces are temporary:
    // bit_stitch returns a separate vector and they are deleted straight after.
    std::deque<PGMIO_BIT_VECTOR*> fields;
    fields.push_back(new PGMIO_BIT_VECTOR(f2p.m_num_header_bits, true, PGMIO_GENERAL_BV_FRAME));
    fields.push_back(new PGMIO_BIT_VECTOR(f2p.m_num_option_preamble_bits, 0, f2p.m_option_preamble, PGMIO_GENERAL_BV_FRAME));
    fields.push_back(new PGMIO_BIT_VECTOR(f2p.m_num_option_reg_bits, 0, OR, PGMIO_GENERAL_BV_FRAME));
    fields.push_back(new PGMIO_BIT_VECTOR(f2p.m_num_device_id_bits, 0, f2p.m_device_id, PGMIO_GENERAL_BV_FRAME));
    fields.push_back(new PGMIO_BIT_VECTOR(f2p.m_num_pof_id_bits, 0, image->get_pof_id(), PGMIO_GENERAL_BV_FRAME));
    if (f2p.m_num_jtag_user_code_bits != 0)
        fields.push_back(
            new PGMIO_BIT_VECTOR(f2p.m_num_jtag_user_code_bits, 0, image->get_jtag_user_code(), PGMIO_GENERAL_BV_FRAME));
    fields.push_back(new PGMIO_BIT_VECTOR(f2p.m_num_option_frame_filler_bits, true, PGMIO_GENERAL_BV_FRAME));
    PGMIO_BIT_VECTOR* bit_vector = PGMIO_BIT_VECTOR::bit_stitch(fields);
    for (PGMIO_BIT_VECTOR* v : fields)
        delete v;
    lanes[0].push_back(bit_vector);
    // Lane 0 must have the same length as the other seven, P + EP bits, or the interleaved frame
    // would be cut or misaligned. The lanes are freed first because the error may not return here.
    if (!(bit_vector->get_bit_size() == f2p.m_parallel_frame_size + f2p.m_frame_parallel_end_padding_bits))
    {
        clear_lanes(lanes);
        PGMIO_INTERNAL_ERROR("bit_vector->get_bit_size() == m_parallel_frame_size + m_frame_parallel_end_padding_bits");
    }
    PGMIO_ASSERT(f2p.m_parallel_frame_size != 0);
    // The option data travels on lane 0 alone; the other seven lanes carry constant filler of the
    // same length.
    for (unsigned i = 1; i < 8; ++i)
        lanes[i].push_back(new PGMIO_BIT_VECTOR(P + EP, true, PGMIO_GENERAL_BV_FRAME));
    std::uint32_t padding = 0;
    PGMIO_BIT_VECTOR* option_frame = convert_into_fpp_frame(lanes, padding);
    option_frame->set_type(PGMIO_OPTION_FRAME);
    bit_vector_list->push_back(option_frame);
    clear_lanes(lanes);
}

// Step: the lane families' header, as in the serial form.
void PGMIO_F2P::FPP_FORM::lane_header()
{
    if (group == PGMIO_FORM_LANE_BIT8 || group == PGMIO_FORM_LANE_BIT9)
    {
        bool user_mode_ed = false;
        std::tie(auto_detect_crc, user_mode_ed) = pgmio_f2p_form_crc_flags(element, group);
        // Family 53 is treated as having both flags on, whatever the element says. For the other
        // families of these two groups the flags must agree, and a mismatch is a fatal error. In
        // the remaining lane groups auto_detect_crc keeps its initial false.
        if (family == 53)
            auto_detect_crc = user_mode_ed = true;
        else if (auto_detect_crc != user_mode_ed)
            PGMIO_INTERNAL_ERROR("auto_detect_crc == user_mode_crc_error_detection");
    }
    // Only a blank placeholder at option_index. Its contents depend on the CRAM CRC, which is
    // complete only after the last data frame, so fill_option_frame writes them at the end.
    // Nothing may be pushed before it, or the index would point at another frame.
    bit_vector_list->push_back(new PGMIO_BIT_VECTOR(std::uint64_t(f2p.m_num_header_bits) + Pad + F, false, PGMIO_OPTION_FRAME));
    f2p.make_cff_frame(element);
}

// Step: the image's frame count, the lines' offsets and the lane families' placement table.
void PGMIO_F2P::FPP_FORM::prepare_frames()
{
    const std::uint64_t total_data_size = image->get_bit_size();
    PGMIO_ASSERT(total_data_size % f2p.m_frame_bits == 0);
    Mp = static_cast<std::uint32_t>(total_data_size / F);

    // s(i): sum over lines j > i of (P - ph[j]), over eight lines.
    for (int i = 6; i >= 0; --i)
        s[i] = s[i + 1] + (P - f2p.m_parallel_padding_bits[i + 1]);

    // Lane-family frames are placed a batch at a time (see pgmio_f2p_form.cpp).
    if (!yurnii)
    {
        table.reserve(F);
        // The table covers F - E bits, leaving out the error-detection CRC bits that
        // lane_data_frame computes and writes itself.
        pgmio_f2p_lane_placements(table, 8, P, f2p.m_parallel_padding_bits.get(), F - E, Mp);
        pgmio_f2p_order_placements(table);
    }
}

// Step: one YURNII data frame, its eight lanes interleaved.
void PGMIO_F2P::FPP_FORM::yurnii_data_frame(std::uint32_t f)
{
    const std::uint32_t r = (P + 1) % 8;
    // Rounds the lane up to whole bytes with at least 9 bits after the first P: for P = 12, r is 5
    // and L is 12, giving 24 bits; for P = 15, r is 0 and L is 9, again 24.
    const std::uint32_t L = r != 0 ? 17 - r : 9;
    for (unsigned i = 0; i < 8; ++i)
    {
        const std::uint32_t ph = f2p.m_parallel_padding_bits[i];
        PGMIO_ASSERT(ph <= P);
        const std::uint32_t n = P - ph;
        auto* lane = new PGMIO_BIT_VECTOR(std::uint64_t(P) + L, false, PGMIO_CORE_FRAME);
        unsigned char* lb = lane->get_base_address();
        for (std::uint32_t j = 0; j < n; ++j)
            if (image_bit(data_base_address, std::uint64_t(Mp) * (F - (s[i] + j) % F) - f - 1))
                set_bit(lb, ph + j + 1);
        // Computed over the n data bits only, without the phantom bits. Those are set to ones
        // below, up to but not including bit ph, which stays zero in front of the data.
        const std::uint32_t crc = f2p.calculate_crc(lb, ph + Sp, n, PGMIO_CRC_FRAME);
        pgmio_f2p_put_bits(lb, std::uint64_t(n) + ph + Sp, Cp, crc);
        pgmio_f2p_set_ones(lb, 0, ph);
        pgmio_f2p_set_ones(lb, std::uint64_t(n) + ph + Sp + Cp, lane->get_bit_size());
        lane->set_padding(L - Cp - Sp - Ph);
        lanes[i].push_back(lane);
    }
    std::uint32_t padding = 0;
    PGMIO_BIT_VECTOR* frame = convert_into_fpp_frame(lanes, padding);
    frame->set_type(PGMIO_CORE_FRAME);
    frame->set_padding(padding);
    clear_lanes(lanes);
    bit_vector_list->push_back(frame);
}

void PGMIO_F2P::FPP_FORM::free_batch()
{
    for (PGMIO_BIT_VECTOR*& v : batch)
    {
        delete v;
        v = nullptr;
    }
}

// Step: one lane-family data frame (a batch placed at its first) and its trailer, a frame with
// a redundancy stage list replaced by its redundancy frame; false when the element was refused.
bool PGMIO_F2P::FPP_FORM::lane_data_frame(std::uint32_t f)
{
    const unsigned j = f % k_pgmio_f2p_batch;
    if (j == 0)
    {
        // The last batch may be short: 150 frames are placed as 64, 64 and 22.
        const unsigned n = std::min<std::uint32_t>(k_pgmio_f2p_batch, Mp - f);
        unsigned char* bytes[k_pgmio_f2p_batch] = {};
        for (unsigned b = 0; b < n; ++b)
        {
            batch[b] = new PGMIO_BIT_VECTOR(std::uint64_t(Pad) + F, false, PGMIO_CORE_FRAME);
            bytes[b] = batch[b]->get_base_address();
        }
        pgmio_f2p_place_batch(table, false, data_base_address, f, n, bytes);
    }
    PGMIO_BIT_VECTOR* frame = batch[j];
    // Ownership leaves the batch here, so that free_batch cannot delete a frame that is in the
    // list or already freed.
    batch[j] = nullptr;
    unsigned char* fb = frame->get_base_address();
    std::vector<PGMIO_W4_II_STAGE*>* stages = self->engage_w4_red(redundancy, f);
    // A non-null result means that the redundancy data cannot be encoded. The current frame and
    // the rest of the batch are then freed and the whole element is refused; the caller stops
    // without a postamble.
    if (stages != nullptr && f2p.encode_w4_red_frame(image, stages, frame, nullptr) != nullptr)
    {
        // A pair of rows that the device cannot steer comes from the image, not from here.
        delete frame;
        free_batch();
        f2p.refuse_element(element, option_index, msg_EPGMIO_UNSUPPORTED_CONFIG_FILE(element->get_path().fullpath()));
        return false;
    }
    if (stages != nullptr)
    {
        // Holds two frames' worth of data behind a single start field and a single pair of CRCs.
        // The plain frame serves only as input to create_w4_red_frame and is deleted afterwards,
        // so fb has to move to the new buffer for the CRAM CRC below.
        const std::uint64_t red_bits = 2 * std::uint64_t(F) + 2 * Pad - C - S - E;
        auto* red = new PGMIO_BIT_VECTOR(red_bits, false, PGMIO_CORE_FRAME);
        unsigned char* rb = red->get_base_address();
        rb[0] = 0xFF;
        self->create_w4_red_frame(image, stages, frame, rb + 1);
        delete frame;
        frame = red;
        fb = rb;
        // Data bits of the doubled frame, without error-detection bits. With F = 1000, Ph = 8, E =
        // 16 and S = 8, body is 1984, the error-detection CRC starts at bit 1992 and the frame CRC
        // at 2008.
        const std::uint64_t body = 2 * (std::uint64_t(F) + Ph - E);
        if (E > 0)
            pgmio_f2p_put_bits(rb, body + S, C, f2p.calculate_edcrc(image, red, f, S, static_cast<std::uint32_t>(body)));
        // The frame CRC follows the error-detection CRC, so that it stays inside the frame.
        const std::uint32_t crc = f2p.calculate_crc(rb, S, 2 * F + 2 * Ph - E, PGMIO_CRC_FRAME);
        pgmio_f2p_put_bits(rb, std::uint64_t(S) + 2 * F + 2 * Ph - E, C, crc);
        pgmio_f2p_set_ones(rb, std::uint64_t(S) + 2 * F + 2 * Ph - E + C, red_bits);
    }
    else
    {
        if (E > 0)
        {
            // Applied to the last frame of family 55 before its error-detection CRC is computed
            // over the same range.
            if (family == 55 && f == Mp - 1)
                f2p.hack_last_gorse_frame_edcrc(fb, S, Ph + F - E);
            pgmio_f2p_put_bits(fb, std::uint64_t(S) + Ph + F - E, C, f2p.calculate_edcrc(image, frame, f, S, Ph + F - E));
        }
        // Covers Ph + F bits, which include the error-detection CRC written just above, so the two
        // steps cannot be swapped.
        pgmio_f2p_put_bits(fb, std::uint64_t(S) + Ph + F, C, f2p.calculate_crc(fb, S, Ph + F, PGMIO_CRC_FRAME));
        pgmio_f2p_set_ones(fb, std::uint64_t(S) + Ph + F + C, frame->get_bit_size());
    }
    // The running CRC is used only when the frames carry no error-detection bits of their own.
    // Frame numbers count down: out of 100 frames the first is passed as 99 and the last as 0.
    if (auto_detect_crc && E == 0)
        f2p.calculate_dln_cram_crc(fb, Sp, static_cast<std::uint16_t>(Mp - f - 1), Ph + F, &cram_crc);
    // For a plain frame this is the run of ones after its CRC: Pad + F bits in all, less S + Ph +
    // F + C in use.
    frame->set_padding(Pad - S - Ph - C);
    bit_vector_list->push_back(frame);
    return true;
}

// Step: the forced CRAM CRC, then the family's frame reordering and memory frames taken out.
void PGMIO_F2P::FPP_FORM::reorder_frames()
{
    // Overrides only the value that is recorded and reported, after all frames have been
    // accumulated; the frames themselves are unchanged. It must come before fill_option_frame,
    // which passes the value on.
    if (auto_detect_crc && E == 0)
        cram_crc = pgmio_f2p_forced_cram_crc(cram_crc);
    if (family == 7 || family == 45 || family == 54 || family == 55)
    {
        f2p.reverse_address_counter_frames(*bit_vector_list);
        const unsigned char* reg = image->get_option_reg_base_address();
        // Memory frames are dropped only when the element is compressed and option-register bits
        // 154 (byte 19, bit 2) and 8 (byte 1, bit 0) are both set.
        if ((reg[19] & 0x4u) != 0 && element->compress_bitstream() && (reg[1] & 0x1u) != 0)
            f2p.remove_memory_frames(*bit_vector_list);
    }
}

// Step: except for YURNII, the element's CRAM CRC, the option frame and the report line.
void PGMIO_F2P::FPP_FORM::fill_option_frame(std::vector<std::string>* report)
{
    if (yurnii)
        return;
    // Stored before make_option_frame is called, since that call receives the element and not the
    // CRC. If no frame was accumulated, the value is still 0xFFFFFFFF.
    element->set_bv_list_crc_value(cram_crc);
    f2p.make_option_frame((*bit_vector_list)[option_index], element, 0xFFFFFFFFu, false, false, false, true);
    if (report != nullptr && auto_detect_crc && E == 0)
        append_report(report, cram_crc);
}

void PGMIO_F2P::create_fpp_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const
{
    PGMIO_ASSERT(element != nullptr);
    const int family = static_cast<int>(m_device->get_user_family_type());
    const PGMIO_F2P_FORM_GROUP group = pgmio_f2p_form_group(family);
    // This group has no byte-wide form of its own here and takes the serial one, before any of the
    // checks below.
    if (group == PGMIO_FORM_28NM)
    {
        create_serial_bitstream(element, report);
        return;
    }
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list = element->get_bv_list();
    PGMIO_ASSERT(bit_vector_list != NULL);
    if (!check_form_input(element, true))
        return;
    if (m_es_bitstream)
    {
        create_dln1es_adjusted_bitstream(element, report);
        return;
    }
    pgmio_debug_print("Creating FPP bitstream\n");
    FPP_FORM form(*this, element, bit_vector_list, family, group);
    form.read_setup();
    if (form.yurnii)
        form.yurnii_option_frame();
    else
        form.lane_header();
    form.prepare_frames();
    // Frames are produced in image order; any reordering waits until the CRAM CRC has taken in the
    // last of them.
    for (std::uint32_t f = 0; f < form.Mp; ++f)
    {
        if (form.yurnii)
            form.yurnii_data_frame(f);
        else if (!form.lane_data_frame(f))
            return;
    }
    form.reorder_frames();
    form.fill_option_frame(report);
    // Comes last because the frame steps before it work on the whole list, and it takes the
    // adjusted register rather than the image's.
    append_postamble(element, form.OR);
}

// ---------------------------------------------------------------------------------------------
// First DLN engineering sample
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::create_dln1es_adjusted_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const
{
    pgmio_debug_print("Creating wolmerk bitstream\n");
    const ZUR_UROICE* production = ZUR_UROICE_INDEX::lookup_device(dln1es_production_part_name());
    if (production == nullptr)
    {
        // Nothing has been added for this element yet, so its output would begin at the current
        // end of the list, or at 0 if there is no list.
        refuse_element(element, element->get_bv_list() != nullptr ? element->get_bv_list()->size() : 0,
                       msg_EPGMIO_UNSUPPORTED_DEVICE(m_device->get_name()));
        return;
    }
    // The sample's bitstream is built with the production device's geometry, but under the
    // sample's part name and with device ID 3.
    PGMIO_F2P converter(production, dln1es_part_name());
    converter.set_device_id(3);
    converter.create_dln1es_bitstream(element, report);
}

void PGMIO_F2P::make_dln1es_cff_frame(PGM_CHAIN_ELEMENT* element) const
{
    const std::uint32_t P = m_parallel_frame_size, F = m_frame_bits, Pad = m_frame_padding_bits;
    // Twelve frames of P words must reach the end of the CFF section, which needs P to be at least
    // 250 (12 * 250 = 3000).
    PGMIO_ASSERT(12 * m_parallel_frame_size >= 2995);
    const std::uint64_t line_bits = 12 * std::uint64_t(P);
    const std::uint64_t line_bytes = (line_bits + 7) / 8;
    std::vector<unsigned char> lines(8 * line_bytes, 0);
    const PGMIO_BITFIELD* image = element->get_bitfield();
    const unsigned char* cff = image->get_cff_base_address();
    std::uint64_t total = 0;
    for (std::uint32_t n : k_dln_es_cff_lines)
        total += n;
    PGMIO_ASSERT(cff != nullptr && total <= image->get_cff_bit_size());
    std::uint64_t at = 0;
    for (int k = 7; k >= 0; --k)
    {
        const std::uint32_t n = k_dln_es_cff_lines[k];
        PGMIO_BIT_VECTOR::bit_copy(cff, at, lines.data() + k * line_bytes, k_dln_es_cff_end - n, n, true);
        at += n;
    }
    const std::uint64_t temp_bits = std::uint64_t(Pad) + F;
    PGMIO_ASSERT(4 * std::uint64_t(P) + 12 <= (4 * temp_bits + 7) / 8);
    for (std::uint32_t i = 0; i < 12; ++i)
    {
        PGMIO_BIT_VECTOR temporary(temp_bits, false, PGMIO_GENERAL_BV_FRAME);
        unsigned char* frame_base_address = temporary.get_base_address();
        PGMIO_ASSERT(frame_base_address != NULL);
        // Frame i takes words i * P to i * P + P - 1 of every line, line k going to bit k of the
        // byte. Byte 0 is left zero, which is why w starts at 1 and the CRC at bit 8.
        for (unsigned k = 0; k < 8; ++k)
            for (std::uint32_t w = 1; w <= P; ++w)
                if (image_bit(lines.data() + k * line_bytes, std::uint64_t(i) * P + w - 1))
                    frame_base_address[w] = static_cast<unsigned char>(frame_base_address[w] | (1u << k));
        const std::uint32_t crc = calculate_crc(frame_base_address, 8, F, PGMIO_CRC_FRAME);
        auto* out = new PGMIO_BIT_VECTOR(4 * temp_bits, false, PGMIO_GENERAL_BV_FRAME);
        unsigned char* ob = out->get_base_address();
        // Every byte is sent four times: word 1 fills bytes 4 to 7. The CRC follows word P, low
        // byte first, each half also repeated four times; the assertion before the loop guarantees
        // room for these last 8 bytes.
        for (std::uint32_t w = 1; w <= P; ++w)
            std::memset(ob + 4 * std::uint64_t(w), frame_base_address[w], 4);
        std::memset(ob + 4 * std::uint64_t(P) + 4, crc & 0xFF, 4);
        std::memset(ob + 4 * std::uint64_t(P) + 8, (crc >> 8) & 0xFF, 4);
        element->get_bv_list()->push_back(out);
    }
}

void PGMIO_F2P::create_dln1es_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report) const
{
    PGMIO_ASSERT(element != nullptr);
    std::deque<PGMIO_BIT_VECTOR*>* bit_vector_list = element->get_bv_list();
    PGMIO_ASSERT(bit_vector_list != NULL);
    pgmio_debug_print("Creating bitstream\n");
    const std::size_t option_index = bit_vector_list->size();
    const bool dorlin = static_cast<int>(m_device->get_user_family_type()) == 60;
    PGMIO_BITFIELD* image = element->get_bitfield();
    const unsigned char* data = image->get_base_address();
    PGMIO_ASSERT(data != nullptr);
    const std::uint32_t F = m_frame_bits, P = m_parallel_frame_size, Pad = m_frame_padding_bits;
    const std::uint32_t S = m_n_serial_start_bits, C = m_n_serial_crc_bits;
    // On family 60 the check is on when option-register bit 9 is clear; on other families it is
    // off.
    const bool auto_detect_crc = dorlin && ((image->get_option_reg() >> 9) & 1u) == 0;
    if (dorlin)
    {
        // Blank option frame at option_index, filled by make_option_frame once the CRAM CRC is
        // known. It has to go in ahead of the CFF frames.
        bit_vector_list->push_back(
            new PGMIO_BIT_VECTOR(std::uint64_t(m_num_header_bits) + Pad + F, false, PGMIO_GENERAL_BV_FRAME));
        make_dln1es_cff_frame(element);
    }
    const std::uint32_t n = image->get_bit_size() / k_dln_es_frame_bits;
    std::uint64_t s[8] = {};
    if (dorlin)
    {
        PGMIO_ASSERT(m_cb_data_width == 8 && P >= k_dln_es_rows);
        for (int k = 6; k >= 0; --k)
        {
            PGMIO_ASSERT(m_parallel_padding_bits[k + 1] <= k_dln_es_rows);
            s[k] = s[k + 1] + (k_dln_es_rows - m_parallel_padding_bits[k + 1]);
        }
    }
    std::uint32_t cram_crc = 0xFFFFFFFFu;
    for (std::uint32_t f = 0; f < n; ++f)
    {
        auto* frame = new PGMIO_BIT_VECTOR(std::uint64_t(Pad) + F, false, PGMIO_GENERAL_BV_FRAME);
        unsigned char* fb = frame->get_base_address();
        if (dorlin)
        {
            // Moves the 180 rows to the end of the P words. With P = 250 and no phantom words the
            // data fills bytes 71 to 250; the bytes before them stay zero.
            const std::uint32_t o = P - k_dln_es_rows;
            for (unsigned k = 0; k < 8; ++k)
            {
                const std::uint32_t ph = m_parallel_padding_bits[k];
                PGMIO_ASSERT(ph <= k_dln_es_rows);
                for (std::uint32_t l = 0; l < k_dln_es_rows - ph; ++l)
                {
                    const std::uint64_t src = std::uint64_t(n) * (k_dln_es_frame_bits - (s[k] + l) % k_dln_es_frame_bits) - f - 1;
                    const std::uint64_t dst = 8 * (std::uint64_t(ph) + l + o + 1) + k;
                    PGMIO_ASSERT(dst < frame->get_bit_size());
                    if (image_bit(data, src))
                        set_bit(fb, dst);
                }
            }
        }
        pgmio_f2p_put_bits(fb, std::uint64_t(F) + 8, 16, calculate_crc(fb, 8, F, PGMIO_CRC_FRAME));
        if (auto_detect_crc)
            calculate_dln_cram_crc(fb, 8, static_cast<std::uint16_t>(n - f - 1), F, &cram_crc);
        // The CRC above sits at fixed bit F + 8 and is 16 bits wide, so the ones start right
        // behind it only if S + C is 24. Their number is the padding set on the next line.
        pgmio_f2p_set_ones(fb, std::uint64_t(F) + S + C, frame->get_bit_size());
        frame->set_padding(Pad - S - C);
        bit_vector_list->push_back(frame);
    }
    if (auto_detect_crc)
        cram_crc = pgmio_f2p_forced_cram_crc(cram_crc);
    // Must precede make_option_frame, which is given the element but not the CRC.
    element->set_bv_list_crc_value(cram_crc);
    if (dorlin)
        make_option_frame((*bit_vector_list)[option_index], element, 0xFFFFFFFFu, false, false, false, true);
    if (report != nullptr && auto_detect_crc)
        append_report(report, cram_crc);
    append_postamble(element, image->get_option_reg());
}
