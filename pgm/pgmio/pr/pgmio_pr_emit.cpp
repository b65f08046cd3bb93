// PR instruction emitters: fixed instructions and blocks, data instructions of one frame, the
// frame operations they use, and the fixed bitstreams handed to the fault-injection writer.
#include "pgmio_pr_bits.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p.h"
#include "pgmio_pr_util.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

// Builds PR instructions and collects them in m_pr_inst_list, whose order is the order of the
// output words. Fixed instructions go through make() and one encode call. Frame data is first
// W4-encoded or copied with an EDCRC where needed, then stripped of its lead and tail dwords and
// encoded. The frame helpers share one layout: header dwords, data, EDCRC dwords, tail dwords,
// with sizes taken from members. The create methods for fixed bitstreams clear the list before
// filling it, so calling one in the middle of a build discards the instructions gathered so far.
#define PR_REQUIRE(condition, text) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, text)

namespace {

// Fixed instructions carry no frame kind and no frame size, hence NONE and NO_SIZE. The data
// emitters below construct PGMIO_PR_INST directly because they need both.
PGMIO_PR_INST make(PGMIO_PR_INST_CODE code, bool crc_full_change_mask, std::uint32_t filler = 0)
{
    return PGMIO_PR_INST({code, NONE, NO_SIZE}, filler, crc_full_change_mask);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Appenders
// ---------------------------------------------------------------------------------------------

std::uint32_t PGMIO_PR_BITS::pr_done_filler_count() const
{
    // The combined case must be tested first, since encryption alone gives 10. Compression without
    // encryption gets the same 4 as a plain bitstream.
    if (m_use_encryption && m_use_compression)
        return 36;
    return m_use_encryption ? 10 : 4;
}

void PGMIO_PR_BITS::add_clear_and_assert_ar()
{
    add_clear_ar_and_assert_ar(0);
}

void PGMIO_PR_BITS::add_clear_ar_with_prpof_id()
{
    add_clear_ar_and_assert_ar(m_prpof_id);
}

// The filler goes into the clear instruction alone; the assert that follows keeps filler 0.
// Passing 0 therefore gives the plain pair, and passing m_prpof_id gives the same pair with the id
// carried in the first instruction.
void PGMIO_PR_BITS::add_clear_ar_and_assert_ar(std::uint32_t clear_filler)
{
    PGMIO_PR_INST clear = make(INST_CLEAR_AR, m_crc_full_change_mask, clear_filler);
    clear.encode_ar(0xFFFFFFFFu);
    append(std::move(clear));
    PGMIO_PR_INST assert_ar = make(INST_ASSERT_AR, m_crc_full_change_mask);
    assert_ar.encode_ar(0xFFFFFFFFu);
    append(std::move(assert_ar));
}

void PGMIO_PR_BITS::add_fill_block(PGMIO_PR_INST_CODE code, std::uint32_t n, std::uint32_t first)
{
    PGMIO_PR_INST block = make(code, m_crc_full_change_mask);
    block.encode_fill(n, first);
    append(std::move(block));
}

void PGMIO_PR_BITS::add_sync_block(PGMIO_PR_INST_CODE code)
{
    PGMIO_PR_INST block = make(code, m_crc_full_change_mask);
    block.encode_sync();
    append(std::move(block));
}

void PGMIO_PR_BITS::add_clear_ar_and_cram_config_done()
{
    PGMIO_PR_INST clear = make(INST_CLEAR_AR, m_crc_full_change_mask);
    clear.encode_ar(0xFFFFFFFFu);
    append(std::move(clear));
    PGMIO_PR_INST done = make(INST_CRAM_CONFIG_DONE, m_crc_full_change_mask);
    done.encode_cb_value(4, 0);
    append(std::move(done));
}

void PGMIO_PR_BITS::add_pr_done()
{
    PGMIO_PR_INST done = make(INST_PR_DONE, m_crc_full_change_mask, PR_FILLER);
    // The filler count follows the encryption and compression settings, so those members must be
    // final before this is appended.
    done.encode_cb_count(0, pr_done_filler_count());
    append(std::move(done));
}

void PGMIO_PR_BITS::add_eram_config_done()
{
    PGMIO_PR_INST done = make(INST_ERAM_CONFIG_DONE, m_crc_full_change_mask);
    done.encode_eram_done();
    append(std::move(done));
}

void PGMIO_PR_BITS::add_eram_write_last()
{
    PGMIO_PR_INST inst = make(INST_ERAM_WRITE_LAST, m_crc_full_change_mask);
    inst.encode_eram_write_last();
    append(std::move(inst));
}

void PGMIO_PR_BITS::add_write_last()
{
    PGMIO_PR_INST inst = make(INST_WRITE_LAST, m_crc_full_change_mask);
    inst.encode_cb_count(m_write_count, 4);
    append(std::move(inst));
}

void PGMIO_PR_BITS::add_write_last_value()
{
    PGMIO_PR_INST inst = make(INST_WRITE_LAST_VALUE, m_crc_full_change_mask);
    inst.encode_cb_value(m_write_count, 0);
    append(std::move(inst));
}

void PGMIO_PR_BITS::add_load_first()
{
    PGMIO_PR_INST inst = make(INST_LOAD_FIRST, m_crc_full_change_mask);
    // The count is in dwords: the data of one core frame, its extra dwords and one more. With a
    // parallel frame size of 100 and 2 extra dwords it is 103.
    inst.encode_cb_count(std::uint32_t(m_parallel_frame_size) + m_core_frame_extra_dwords + 1, 4);
    append(std::move(inst));
}

void PGMIO_PR_BITS::add_read_frame(std::uint32_t first_frame_size)
{
    PGMIO_PR_INST inst = make(INST_READ_FRAME, m_crc_full_change_mask);
    inst.encode_cb_value(m_read_count, first_frame_size);
    append(std::move(inst));
}

void PGMIO_PR_BITS::add_skip(std::uint32_t amount_to_skip, int dir)
{
    // The table is indexed by dir, so its order must match the SKIP_DIR values, starting from 0
    // with SKIP_DIR_LEFT. Adding a direction means changing the table, its size and the range
    // check together.
    static const PGMIO_PR_INST_CODE codes[4] = {INST_SKIP_LEFT, INST_SKIP_RIGHT, INST_SKIP_UP, INST_SKIP_DOWN};
    PR_REQUIRE(dir >= SKIP_DIR_LEFT && dir <= SKIP_DIR_DOWN, "dir == SKIP_DIR_DOWN");
    // A skip by zero is refused here, so callers have to leave the instruction out when there is
    // nothing to skip.
    PGMIO_ASSERT(amount_to_skip != 0);
    PGMIO_PR_INST inst = make(codes[dir], m_crc_full_change_mask);
    inst.encode_ar(amount_to_skip);
    append(std::move(inst));
}

// First part of the header. An EMODE block has to follow, then add_header_bottom_blocks();
// add_pr_header_blocks() and add_hps_header_blocks() show the full sequence, while the generator
// flow fetches the three parts separately.
void PGMIO_PR_BITS::add_header_blocks()
{
    PGMIO_PR_INST header = make(INST_CB_HEADER_2, m_crc_full_change_mask);
    header.encode_cb_header();
    append(std::move(header));
    PGMIO_PR_INST msel = make(INST_MSEL_2, m_crc_full_change_mask);
    msel.encode_msel();
    append(std::move(msel));
    add_sync_block(INST_SYNC_7);
}

void PGMIO_PR_BITS::add_emode(bool scrub, bool pr_data)
{
    PGMIO_PR_INST emode = make(INST_EMODE_2, m_crc_full_change_mask);
    emode.encode_emode(false, false, false, false, false, scrub, pr_data);
    append(std::move(emode));
}

// Appends the part of the header that follows EMODE. The PAD_7 block placed here is the one whose
// data size add_dynamic_pad_and_tail_blocks() fills in later, when the length is known.
void PGMIO_PR_BITS::add_header_bottom_blocks()
{
    add_fill_block(INST_PAD_6, 43, 0x40);
    add_sync_block(INST_SYNC_8);
    add_fill_block(INST_CRAM_ERAM_IV, 64, 0xFFFFFFFFu);
    PGMIO_PR_INST pad7 = make(INST_PAD_7, m_crc_full_change_mask);
    pad7.encode_pad7();
    append(std::move(pad7));
    add_sync_block(INST_SYNC_9);
}

void PGMIO_PR_BITS::add_pr_header_blocks()
{
    add_header_blocks();
    PGMIO_PR_INST emode = make(INST_EMODE_2, m_crc_full_change_mask);
    // The first flag needs both m_write_ram_contents and stage 0 or 5; in other stages it stays
    // off even if RAM contents were requested. Compression and encryption are passed on as
    // configured.
    emode.encode_emode(m_write_ram_contents && (m_pr_stage == 0 || m_pr_stage == 5), m_use_compression,
                       m_use_encryption, m_volatile_key, false, false, false);
    append(std::move(emode));
    add_header_bottom_blocks();
}

void PGMIO_PR_BITS::add_hps_header_blocks()
{
    add_header_blocks();
    PGMIO_PR_INST emode = make(INST_EMODE_2, m_crc_full_change_mask);
    // Unlike the PR header, compression and the first flag are fixed to false and the fifth flag
    // is set, whatever the members say. Encryption and the volatile key still follow the
    // configuration.
    emode.encode_emode(false, false, m_use_encryption, m_volatile_key, true, false, false);
    append(std::move(emode));
    add_header_bottom_blocks();
}

void PGMIO_PR_BITS::add_tail_blocks()
{
    add_fill_block(INST_PAD_8, 15, 0x40);
    add_sync_block(INST_SYNC_10);
    add_fill_block(INST_CRAM_ERAM_MSG_DIGEST, 64, 0xFFFFFFFFu);
    add_fill_block(INST_PAD_9, 31, 0);
    add_fill_block(INST_POSTAMBLE, 31, 0xFFFFFFFFu);
    add_sync_block(INST_SYNC_11);
}

// Pads the list to a multiple of 252 dwords, records the padded size in the header and closes with
// the tail blocks. The header and data must already be in the list, because the size is measured
// on entry; the tail blocks are not part of the recorded size.
void PGMIO_PR_BITS::add_dynamic_pad_and_tail_blocks()
{
    const std::uint32_t size = get_inst_list_dword_count();
    // Rounds up to the next multiple of 252 and adds two further units of 252. For size 1000 the
    // remainder is 244, so pad is 8 + 504 = 512 and the total 1512 is 6 * 252. A size that is
    // already a multiple gets exactly 504.
    const std::uint32_t pad = (size % 252 != 0 ? 252 - size % 252 : 0) + 504;
    const std::uint32_t data_size_in_dword = size + pad;
    PGMIO_ASSERT((data_size_in_dword % 252) == 0);
    // The first instruction that accepts the size ends the search. If none accepts it, the loop
    // finishes without a report and the size is not stored, so the header blocks have to be
    // appended beforehand.
    for (PGMIO_PR_INST& inst : m_pr_inst_list)
        if (inst.set_pad7_data_size(data_size_in_dword))
            break;
    add_fill_block(INST_DYNAMIC_PAD, pad, 0xFFFFFFFFu);
    add_tail_blocks();
}

// ---------------------------------------------------------------------------------------------
// Frame operations
// ---------------------------------------------------------------------------------------------

unsigned PGMIO_PR_BITS::get_frame_header_dwords(const PGMIO_BIT_VECTOR* frame) const
{
    PGMIO_ASSERT(frame != nullptr);
    const PGMIO_BIT_VECTOR_TYPE type_bv = frame->get_type();
    PGMIO_ASSERT((type_bv == PGMIO_CORE_FRAME) || (type_bv == PGMIO_CORE_W4_FRAME));
    return m_frame_lead_dwords + (type_bv == PGMIO_CORE_FRAME ? m_core_frame_extra_dwords : m_w4_frame_extra_dwords);
}

// Gives the size of the W4 encoding of a core frame: the data doubles, while lead, EDCRC and tail
// keep their size and the extra part changes to the W4 one. With lead 2, core extra 1, W4 extra 3,
// one EDCRC and one tail dword, a core frame of 100 data dwords has 105 dwords and its W4 form 2 +
// 1 + 1 + 3 + 200 = 207.
std::uint32_t PGMIO_PR_BITS::get_w4_frame_bit_size(const PGMIO_BIT_VECTOR* frame) const
{
    const unsigned H = get_frame_header_dwords(frame);
    // T is the tail length rounded to the nearest dword: 16 to 47 tail bits give 1, and 15 or
    // fewer give 0. The same expression recurs in the other frame helpers, and the copies must
    // stay in step or they will disagree on where the data ends.
    const unsigned E = m_edcrc_bits / 32, T = (m_frame_tail_bits + 16) / 32;
    const std::uint32_t new_frame_size = frame->get_bit_size() - 32 * (H + E + T);
    // Holds for a core frame of the expected size. A W4 frame passed in by mistake fails here, as
    // its data part is already doubled.
    PGMIO_ASSERT(m_parallel_frame_size == int(new_frame_size / (sizeof(DWORD) * 8)));
    return 32 * (m_frame_lead_dwords + E + T + m_w4_frame_extra_dwords) + 2 * new_frame_size;
}

// Computes the EDCRC over the bits between the header and the last 64 bits, then stores it in
// place in the first 32 of those 64. The data must be final before the call, and the frame must be
// at least 64 bits longer than its header.
void PGMIO_PR_BITS::write_edcrc(PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number)
{
    PGMIO_ASSERT(frame != nullptr && m_f2p != nullptr);
    const std::uint32_t first = 32 * get_frame_header_dwords(frame);
    const std::uint32_t bits = frame->get_bit_size();
    PGMIO_ASSERT(bits >= 64 + first && bits % 8 == 0);
    std::uint32_t edcrc = m_f2p->calculate_edcrc_for_pr(m_element, frame, frame_number, first, bits - 64 - first);
    // The configuration switch wins over the full change mask, so with both active the stored
    // value is 0 and not all ones.
    if (cfg_is_on("pgm_write_zeroes_to_edcrc_for_scrub", false))
        edcrc = 0;
    else if (m_full_change_mask)
        edcrc = 0xFFFFFFFFu;
    pgmio_debug_print("frame NUMBER = %d, EDCRC = %08x", frame_number, edcrc);
    unsigned char* at = frame->get_base_address() + (bits - 64) / 8;
    // Stores the least significant byte first: 0x11223344 becomes 44 33 22 11.
    for (unsigned i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(edcrc >> (8 * i));
}

// Works on a copy so that the caller's frame, which may be used for further passes, stays
// unchanged. The caller owns the returned frame.
PGMIO_BIT_VECTOR* PGMIO_PR_BITS::copy_frame_with_edcrc(const PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number)
{
    PGMIO_ASSERT(frame != nullptr);
    auto* copy = new PGMIO_BIT_VECTOR(*frame);
    write_edcrc(copy, frame_number);
    return copy;
}

// Sets the first 8 bytes of each 16-byte group of the data part and leaves the other 8 as they
// were. With 24 data bytes, bytes 0 to 7 and 16 to 23 become 0xFF. Header, EDCRC and tail are not
// touched. The return value is the header length in dwords, not a count of changed bytes.
unsigned PGMIO_PR_BITS::fill_freeze_mask_frame(PGMIO_BIT_VECTOR* frame) const
{
    const unsigned H = get_frame_header_dwords(frame);
    const unsigned E = m_edcrc_bits / 32, T = (m_frame_tail_bits + 16) / 32;
    const std::uint32_t num_bits = frame->get_bit_size() - 32 * (H + E + T);
    PGMIO_ASSERT(num_bits % 8 == 0);
    const std::uint32_t num_bytes = num_bits / 8;
    PGMIO_ASSERT(num_bytes % 8 == 0);
    unsigned char* data = frame->get_base_address() + 4 * H;
    for (std::uint32_t group = 0; group < num_bytes; group += 16)
        std::fill(data + group, data + std::min<std::uint32_t>(group + 8, num_bytes), 0xFF);
    return H;
}

// Encodes an AND or OR frame as W4 without adding an EDCRC. It first encodes the unmodified change
// mask of the same frame number, then the requested frame. The caller owns the result.
PGMIO_BIT_VECTOR* PGMIO_PR_BITS::encode_w4_mask_frame(const PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number,
                                                      int inst_type)
{
    PGMIO_ASSERT(m_redund != 0);
    std::vector<PGMIO_W4_II_STAGE*>* w4_list =
        m_f2p->engage_w4_red(const_cast<PGMIO_ARM_REDUNDANCY*>(m_redund), frame_number);
    PGMIO_ASSERT(w4_list != 0);
    PGMIO_ASSERT(inst_type != INST_SCRUB);
    pgmio_debug_print("Getting Encoded Mask frame");
    PGMIO_ASSERT(m_change_element != nullptr && m_change_element->get_bv_list() != nullptr);
    PGMIO_ASSERT(frame_number < m_change_element->get_bv_list()->size());
    // Taken from the element and not from the working lists, which the flow has already combined
    // with other masks. The list is indexed by frame number, so it must hold one entry for each
    // frame, in order.
    const PGMIO_BIT_VECTOR* old_mask = (*m_change_element->get_bv_list())[frame_number];
    const std::uint32_t w4_bits = get_w4_frame_bit_size(frame);
    pgmio_debug_print("Double Checking Old Mask Frame");
    std::unique_ptr<PGMIO_BIT_VECTOR> check(new PGMIO_BIT_VECTOR(w4_bits, false, PGMIO_CORE_W4_FRAME));
    const unsigned H = get_frame_header_dwords(check.get());
    m_f2p->set_allow_11_redund();
    // This trial encoding goes into a scratch frame that is freed on return; the scratch frame
    // afterwards serves just for the size comparison. The flag is cleared at once so that it does
    // not carry over into the real encoding.
    m_f2p->create_w4_red_frame(m_element->get_bitfield(), w4_list, old_mask, check->get_base_address() + 4 * H);
    m_f2p->clear_allow_11_redund();
    pgmio_debug_print("Old Mask Frame OK");
    auto* new_bv = new PGMIO_BIT_VECTOR(w4_bits, false, PGMIO_CORE_W4_FRAME);
    PGMIO_ASSERT(new_bv->get_bit_size() % 8 == 0);
    const std::uint32_t frame_size_in_bytes = check->get_bit_size() / 8;
    PGMIO_ASSERT((new_bv->get_bit_size() / 8) == frame_size_in_bytes);
    // The full change mask takes priority over the instruction type. Otherwise AND frames get the
    // 11 setting, and OR frames are encoded with neither setting.
    if (m_full_change_mask)
        m_f2p->set_allow_all_redund();
    else if (inst_type == INST_AND)
        m_f2p->set_allow_11_redund();
    m_f2p->create_w4_red_frame(m_element->get_bitfield(), w4_list, frame, new_bv->get_base_address() + 4 * H);
    // The settings live in the shared m_f2p object, so both are cleared whichever was set. A
    // setting left on would also apply to the next frame encoded.
    m_f2p->clear_allow_all_redund();
    m_f2p->clear_allow_11_redund();
    return new_bv;
}

PGMIO_BIT_VECTOR* PGMIO_PR_BITS::encode_w4_frame(const PGMIO_BIT_VECTOR* frame, std::uint32_t frame_number,
                                                 int inst_type)
{
    pgmio_debug_print("Called with frame number: %d", frame_number);
    PGMIO_ASSERT(m_redund != 0);
    PGMIO_BIT_VECTOR* new_bv = nullptr;
    // A scrub frame is encoded directly and receives an EDCRC over the encoded data; AND and OR
    // frames go through encode_w4_mask_frame(). Both branches return a new frame owned by the
    // caller.
    if (inst_type == INST_SCRUB)
    {
        std::vector<PGMIO_W4_II_STAGE*>* w4_list =
            m_f2p->engage_w4_red(const_cast<PGMIO_ARM_REDUNDANCY*>(m_redund), frame_number);
        PGMIO_ASSERT(w4_list != 0);
        new_bv = new PGMIO_BIT_VECTOR(get_w4_frame_bit_size(frame), false, PGMIO_CORE_W4_FRAME);
        if (m_full_change_mask)
            m_f2p->set_allow_all_redund();
        m_f2p->create_w4_red_frame(m_element->get_bitfield(), w4_list, frame,
                                   new_bv->get_base_address() + 4 * get_frame_header_dwords(new_bv));
        m_f2p->clear_allow_all_redund();
        write_edcrc(new_bv, frame_number);
    }
    else
    {
        pgmio_debug_print("Encoding W4 Mask Frame at %d\n", frame_number);
        new_bv = encode_w4_mask_frame(frame, frame_number, inst_type);
    }
    if (m_freeze_mask_only)
        fill_freeze_mask_frame(new_bv);
    return new_bv;
}

// Tells whether applying the frame would change nothing: ANDing with all ones or ORing with all
// zeros. Header, EDCRC and tail bytes are ignored, and a frame with no data bytes counts as
// skippable. The F2P flow also calls it with INST_OR on a mask, to ask whether the mask is empty.
bool PGMIO_PR_BITS::is_frame_skippable(const PGMIO_BIT_VECTOR* frame, int and_or) const
{
    PGMIO_ASSERT(and_or != INST_SCRUB);
    const unsigned H = get_frame_header_dwords(frame);
    const unsigned E = m_edcrc_bits / 32, T = (m_frame_tail_bits + 16) / 32;
    const std::uint32_t B = frame->get_bit_size() / 8;
    const std::uint32_t begin = 4 * H, end = B > 4 * (E + T) ? B - 4 * (E + T) : 0;
    if (begin >= end)
        return true;
    const unsigned char identity = and_or == INST_AND ? 0xFF : 0x00;
    const unsigned char* data = frame->get_base_address() + begin;
    const std::size_t n = end - begin;
    std::uint64_t word_identity;
    std::memset(&word_identity, identity, 8);
    // Compares eight bytes at a time and then the remaining ones singly. The memcpy avoids an
    // unaligned read, because the data offset is only a multiple of 4. For 20 bytes there are two
    // word steps and four single bytes.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        if (w != word_identity)
            return false;
    }
    for (; i < n; ++i)
        if (data[i] != identity)
            return false;
    return true;
}

// Scrub frames are chosen by number, since their contents say nothing about whether they are
// needed; AND and OR frames are judged by their data. The binary search needs frame_vec sorted
// ascending, which create_and_or_frame_list() ensures by adding indices in loop order.
bool PGMIO_PR_BITS::is_care_frame(const PGMIO_BIT_VECTOR* frame, int inst_type, const std::vector<DWORD>& frame_vec,
                                  std::uint32_t frame_number) const
{
    if (inst_type == INST_SCRUB)
        return std::binary_search(frame_vec.begin(), frame_vec.end(), frame_number);
    return !is_frame_skippable(frame, inst_type);
}

bool PGMIO_PR_BITS::is_lutram_frame(std::uint32_t frame_number) const
{
    return m_eram_frame_sets != nullptr && m_eram_frame_sets->m_lutram_frames.count(frame_number) != 0;
}

bool PGMIO_PR_BITS::needs_skip_ar_workaround(std::uint32_t frame_number) const
{
    // Without frame sets the answer is false, so no workaround is requested; is_lutram_frame()
    // treats a null pointer the same way.
    return m_eram_frame_sets != nullptr && m_eram_frame_sets->m_after_eram_frames.count(frame_number) != 0;
}

// Counts the ones in the data part, but demands that the bytes around it are zero. Core frames
// must therefore have had their margins cleared first, as convert_mask_to_frames() does.
unsigned PGMIO_PR_BITS::count_frame_one_bits(const PGMIO_BIT_VECTOR* frame, bool eram) const
{
    PGMIO_ASSERT(frame != nullptr);
    PGMIO_ASSERT((frame->get_bit_size() % 8) == 0);
    const std::uint32_t size_in_bytes = frame->get_bit_size() / 8;
    const unsigned T = (m_frame_tail_bits + 16) / 32;
    unsigned skip_at_start, skip_at_end;
    // An ERAM frame has its own lead length, and its last dwords before the tail count as data. A
    // core frame excludes the full header and the EDCRC dwords too.
    if (eram)
    {
        skip_at_start = 4 * m_eram_lead_dwords;
        skip_at_end = 4 * T;
    }
    else
    {
        skip_at_start = 4 * get_frame_header_dwords(frame);
        skip_at_end = 4 * (m_edcrc_bits / 32 + T);
    }
    PGMIO_ASSERT(size_in_bytes > skip_at_end);
    const unsigned char* base_address = frame->get_base_address();
    for (std::uint32_t i = 0; i < skip_at_start && i < size_in_bytes; ++i)
        PGMIO_ASSERT(base_address[i] == 0);
    for (std::uint32_t i = size_in_bytes - skip_at_end; i < size_in_bytes; ++i)
        PGMIO_ASSERT(base_address[i] == 0);
    // Counting the whole frame equals counting the data, since the loops above require the margins
    // to be zero.
    return pgmio_pr_count_ones(base_address, size_in_bytes);
}

unsigned PGMIO_PR_BITS::count_one_bits_in_bv_list(const std::deque<PGMIO_BIT_VECTOR*>& list, bool eram) const
{
    unsigned total = 0;
    for (const PGMIO_BIT_VECTOR* frame : list)
        total += count_frame_one_bits(frame, eram);
    return total;
}

// ---------------------------------------------------------------------------------------------
// Data emitters
// ---------------------------------------------------------------------------------------------

void PGMIO_PR_BITS::do_f2p_data_instruction(const PGMIO_BIT_VECTOR* frame, PGMIO_PR_FRAME_SIZE frame_size,
                                            int inst_type, std::uint32_t frame_number)
{
    PGMIO_ASSERT(frame != nullptr);
    if (inst_type != INST_AND && inst_type != INST_OR && inst_type != INST_SCRUB)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Unsupported PR instruction type");
        return;
    }
    std::unique_ptr<PGMIO_BIT_VECTOR> made;
    const PGMIO_BIT_VECTOR* work = frame;
    // W4 comes first because encode_w4_frame() already adds the EDCRC for scrub. A null result
    // from engage_w4_red() means the frame is sent in core form; for AND and OR the input is then
    // used directly, without a copy.
    if (m_redund != nullptr &&
        m_f2p->engage_w4_red(const_cast<PGMIO_ARM_REDUNDANCY*>(m_redund), frame_number) != nullptr)
        made.reset(encode_w4_frame(frame, frame_number, inst_type));
    else if (inst_type == INST_SCRUB)
        made.reset(copy_frame_with_edcrc(frame, frame_number));
    if (made)
        work = made.get();

    const PGMIO_BIT_VECTOR_TYPE type_bv = work->get_type();
    PGMIO_ASSERT((type_bv == PGMIO_CORE_FRAME) || (type_bv == PGMIO_CORE_W4_FRAME));
    const unsigned L = m_frame_lead_dwords;
    const unsigned X = type_bv == PGMIO_CORE_FRAME ? m_core_frame_extra_dwords : m_w4_frame_extra_dwords;
    const unsigned H = L + X, E = m_edcrc_bits / 32, T = (m_frame_tail_bits + 16) / 32;
    PGMIO_ASSERT((work->get_bit_size() % 8) == 0);
    const std::uint32_t B = work->get_bit_size() / 8;
    PGMIO_ASSERT(B >= 4 * (H + E + T));
    // The zero fill matters: the extra dwords are never copied, and for AND and OR the EDCRC
    // dwords stay zero as well. With lead 2, extra 1, one EDCRC and one tail dword and 100 data
    // dwords, the frame has 420 bytes, the body 408, and n_copy is 404 for scrub or 400 otherwise.
    std::vector<unsigned char> body(B - 4 * T - 4 * L, 0);
    const std::uint32_t n_copy = B - 4 * T - 4 * H - (inst_type == INST_SCRUB ? 0 : 4 * E);
    unsigned char* region = body.data() + 4 * X;
    std::memcpy(region, work->get_base_address() + 4 * H, n_copy);

    PGMIO_PR_INST_CODE code = static_cast<PGMIO_PR_INST_CODE>(inst_type);
    // An AND frame that has more F nibbles than 0 nibbles is sent inverted as AND-NOT, which
    // leaves mostly zeros to compress. The bytes FF 0F hold three F nibbles and one 0 nibble, so
    // they are sent as 00 F0. A tie keeps the plain AND.
    if (inst_type == INST_AND && m_compress_friendly)
    {
        unsigned zeros = 0, ones = 0;
        for (std::uint32_t i = 0; i < n_copy; ++i)
            for (unsigned nibble : {region[i] & 0xFu, unsigned(region[i]) >> 4})
            {
                zeros += nibble == 0x0;
                ones += nibble == 0xF;
            }
        pgmio_debug_print("For frame = %d, total number of nibble 0s = %d, nibble 1s = %d", frame_number, zeros, ones);
        if (ones > zeros)
        {
            pgmio_debug_print("Use AND-NOT instruction for frame = %d", frame_number);
            code = INST_AND_NOT;
            // Inverts the copied data only. The extra and EDCRC dwords of the body remain zero in
            // both forms.
            for (std::uint32_t i = 0; i < n_copy; ++i)
                region[i] = static_cast<unsigned char>(~region[i]);
        }
    }
    PGMIO_PR_INST inst({code, type_bv == PGMIO_CORE_FRAME ? NON_W4 : W4, frame_size}, 0, m_crc_full_change_mask);
    inst.encode_data(body.data(), static_cast<std::uint32_t>(body.size()), frame_number);
    append(std::move(inst));
}

void PGMIO_PR_BITS::do_cram_data_instruction(const PGMIO_BIT_VECTOR* tmp_bv, PGMIO_PR_FRAME_SIZE frame_size,
                                             int inst_type, std::uint32_t frame_number, std::uint32_t next_frame_size)
{
    pgmio_debug_print("do_cram_data_instruction: frame_number = %d", frame_number);
    // With the switch off the call does nothing, before the arguments are checked.
    if (!m_do_cram_data_instruction)
        return;
    PGMIO_ASSERT((inst_type == INST_AND) || (inst_type == INST_OR));
    PGMIO_ASSERT(tmp_bv != 0);
    const PGMIO_BIT_VECTOR_TYPE type_bv = tmp_bv->get_type();
    PGMIO_ASSERT(type_bv == PGMIO_CORE_W4_FRAME);
    PGMIO_ASSERT((tmp_bv->get_bit_size() % 8) == 0);
    const unsigned H = get_frame_header_dwords(tmp_bv), T = (m_frame_tail_bits + 16) / 32;
    const std::uint32_t B = tmp_bv->get_bit_size() / 8;
    PGMIO_ASSERT(H >= 1 && B >= 4 * (H - 1) + 4 * T);
    // The range starts one dword before the data and ends at the tail, so it covers that dword,
    // the data and the EDCRC dwords. With a header of 5, 200 data dwords and one EDCRC and one
    // tail dword, B is 828 and size is 808 bytes, or 202 dwords.
    const std::uint32_t size = B - 4 * (H - 1) - 4 * T;
    PGMIO_PR_INST_CODE code = INST_OR_EXT;
    if (inst_type == INST_AND)
    {
        // This path has no AND-NOT form to choose, so it cannot be combined with the
        // compression-friendly mode.
        PGMIO_ASSERT(!m_compress_friendly);
        code = INST_AND_EXT;
    }
    PGMIO_PR_INST inst({code, W4, frame_size}, 0, m_crc_full_change_mask);
    inst.encode_data_with_op(tmp_bv->get_base_address() + 4 * (H - 1), size, frame_number, next_frame_size);
    append(std::move(inst));
}

void PGMIO_PR_BITS::do_eram_data_instruction(const PGMIO_BIT_VECTOR* bv, PGMIO_PR_FRAME_SIZE frame_size,
                                             int inst_type, std::uint32_t frame_number)
{
    pgmio_debug_print("do_eram_data_instruction: frame_number = %d", frame_number);
    PGMIO_ASSERT(bv != 0);
    PGMIO_ASSERT(inst_type == INST_SCRUB);
    PGMIO_ASSERT((bv->get_bit_size() % 8) == 0);
    const PGMIO_BIT_VECTOR_TYPE type_bv = bv->get_type();
    PGMIO_ASSERT(type_bv == PGMIO_CORE_FRAME);
    const unsigned T = (m_frame_tail_bits + 16) / 32;
    const std::uint32_t B = bv->get_bit_size() / 8;
    PGMIO_ASSERT(m_eram_lead_dwords >= 1 && B >= 4 * T + 4);
    PGMIO_PR_INST inst({INST_ERAM_DATA, NON_W4, frame_size}, 0, m_crc_full_change_mask);
    // The start is one dword before the end of the ERAM lead. With a lead of 2 the range begins at
    // byte 4 and stops exactly where the tail begins. No EDCRC is calculated here; the frame bytes
    // are sent as they are.
    inst.encode_data(bv->get_base_address() + 4 * (m_eram_lead_dwords - 1), B - 4 * T - 4, frame_number);
    append(std::move(inst));
}

// ---------------------------------------------------------------------------------------------
// Conversion and fixed bitstreams
// ---------------------------------------------------------------------------------------------

PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_bv_from_inst_list(std::list<PGMIO_PR_INST>::const_iterator first,
                                                          std::list<PGMIO_PR_INST>::const_iterator last) const
{
    // Sized first, then every instruction serialised once straight into the result's bytes
    // (words least significant byte first on this little-endian host).
    std::size_t n_words = 0;
    for (auto it = first; it != last; ++it)
        n_words += it->dword_count();
    // An empty range is refused, so callers must have appended at least one instruction.
    SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, n_words != 0, "!concat_values.empty()");
    const std::size_t n_bytes = n_words * 4;
    auto* bv = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(8 * n_bytes), false, PGMIO_GENERAL_BV_FRAME);
    static_assert(std::endian::native == std::endian::little, "PR words are written little-endian");
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(bv->get_base_address());
    for (auto it = first; it != last; ++it)
        out = it->serialize_to(out);
    return bv;
}

namespace {

#define PR_FBGEN_ONLY(flag) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, flag, "m_fbgen_flow == true")
#define PR_F2P_ONLY(flag) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, !(flag), "m_fbgen_flow != true")

}  // namespace

// First of three pieces for the generator flow; create_header_mode_data_bv() and
// create_header_bottom_data_bv() supply the next two, in the block order of
// add_pr_header_blocks(). Each piece replaces the contents of m_pr_inst_list.
PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_header_data_bv()
{
    PR_FBGEN_ONLY(m_fbgen_flow);
    m_pr_inst_list.clear();
    add_header_blocks();
    return create_bv_from_inst_list(m_pr_inst_list.begin(), m_pr_inst_list.end());
}

PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_header_mode_data_bv(bool scrub, bool pr_data)
{
    PR_FBGEN_ONLY(m_fbgen_flow);
    m_pr_inst_list.clear();
    add_emode(scrub, pr_data);
    return create_bv_from_inst_list(m_pr_inst_list.begin(), m_pr_inst_list.end());
}

PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_header_bottom_data_bv()
{
    PR_FBGEN_ONLY(m_fbgen_flow);
    m_pr_inst_list.clear();
    add_header_bottom_blocks();
    // The AR pair closes the header. With id 0 the clear instruction keeps filler 0; otherwise it
    // carries the id.
    if (m_prpof_id != 0)
        add_clear_ar_with_prpof_id();
    else
        add_clear_and_assert_ar();
    return create_bv_from_inst_list(m_pr_inst_list.begin(), m_pr_inst_list.end());
}

// In this flow the fixed header consists of the AR pair alone: no header, EMODE or padding blocks
// are added here.
PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_f2p_header_data_bv()
{
    PR_F2P_ONLY(m_fbgen_flow);
    m_pr_inst_list.clear();
    if (m_prpof_id != 0)
        add_clear_ar_with_prpof_id();
    else
        add_clear_and_assert_ar();
    return create_bv_from_inst_list(m_pr_inst_list.begin(), m_pr_inst_list.end());
}

PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_load_first_frame_bv()
{
    m_pr_inst_list.clear();
    if (m_fbgen_flow)
        add_read_frame(688);
    else
        add_load_first();
    return create_bv_from_inst_list(m_pr_inst_list.begin(), m_pr_inst_list.end());
}

// The generator flow ends with the write count as a value, the two config-done steps and the tail
// blocks. The F2P flow needs just the write count and PR_DONE. m_write_count must be final by
// then, because both forms put it into the instruction.
PGMIO_BIT_VECTOR* PGMIO_PR_BITS::create_tail_data_bv()
{
    m_pr_inst_list.clear();
    if (m_fbgen_flow)
    {
        add_write_last_value();
        add_clear_ar_and_cram_config_done();
        add_eram_config_done();
        add_tail_blocks();
    }
    else
    {
        add_write_last();
        add_pr_done();
    }
    return create_bv_from_inst_list(m_pr_inst_list.begin(), m_pr_inst_list.end());
}

#undef PR_REQUIRE
#undef PR_FBGEN_ONLY
#undef PR_F2P_ONLY
