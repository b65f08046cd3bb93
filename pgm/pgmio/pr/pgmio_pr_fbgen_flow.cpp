// PR build through the outside frame generator: the image and masks are combined byte by byte
// into programming arrays, each array becomes CRAM (ordinary and W4) or ERAM frames from the
// generator, and the frames go to the per-frame builder in ten stages.
#include "pgmio_pr_bits.h"

#include "fbgen.h"
#include "npcf_common.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_pr_util.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

// The text argument is what the assertion reports, so a caller chooses the wording apart from the
// condition itself.
#define PR_REQUIRE(condition, text) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, text)

namespace {

typedef std::vector<unsigned char> BYTES;

// The EDCRC field of a W4 frame: 8 bytes at size - 12 when bit 0 of byte 8 is set, else 4 at
// size - 8.  False when the frame is too short to hold it.
bool w4_edcrc_field(const PGMIO_BIT_VECTOR* w4_bv, std::uint32_t* offset, std::uint32_t* length)
{
    // Leftover bits below a whole byte are dropped here, so both callers check first that the bit
    // size divides by 8.
    const std::uint32_t size = w4_bv->get_bit_size() / 8;
    // With 13 bytes or more, byte 8 exists and the unsigned subtraction below cannot wrap: at
    // exactly 13 the long field starts at byte 1.
    if (size < 13)
        return false;
    *length = (w4_bv->get_base_address()[8] & 1u) != 0 ? 8 : 4;
    *offset = size - 4 - *length;
    // In both cases the field ends four bytes before the end of the frame. For a 100-byte frame it
    // covers bytes 88 to 95 when the flag bit is set, and bytes 92 to 95 when it is clear.
    return true;
}

}  // namespace

// Prepares the arrays, writes the header blocks, runs the stages that the settings allow and
// closes with the tail blocks. The order of the stages matters, since later ones undo or complete
// what earlier ones did to the same bits. Problems surface through assertions, not through the
// return value, which is true whenever the end is reached.
bool PGMIO_PR_BITS::create_pr_bitstream_with_fbgen()
{
    PR_REQUIRE(m_fbgen_flow, "m_fbgen_flow");
    PGMIO_ASSERT(!m_use_scrub);
    // Stages store their number minus one here, 0 to 9, so 10 matches none of them while the
    // arrays are prepared.
    m_pr_pass = 10;
    // Has to come before the checks below. It expects the array members to be null, so a second
    // run on the same object asserts unless they were released in between.
    init_fbgen_mask_arrays();
#define PR_ARRAY_SET(name) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, name != 0, #name " != 0")
    PR_ARRAY_SET(m_original_sof_cram_array);
    PR_ARRAY_SET(m_original_sof_eram_array);
    PR_ARRAY_SET(m_programming_sof_cram_array);
    PR_ARRAY_SET(m_programming_clear_mask_array);
    PR_ARRAY_SET(m_programming_change_mask_array);
    PR_ARRAY_SET(m_change_mask_array);
    PR_ARRAY_SET(m_non_m20k_freeze_mask_array);
    PR_ARRAY_SET(m_m20k_freeze_mask_array);
    PR_ARRAY_SET(m_non_ram_freeze_mask_array);
    PR_ARRAY_SET(m_ram_freeze_mask_array);
    PR_ARRAY_SET(m_freeze_mask_array);
    PR_ARRAY_SET(m_lutram_mask_array);
    PR_ARRAY_SET(m_lutram_prev_mask_array);
    PR_ARRAY_SET(m_eram_mask_array);
    PR_ARRAY_SET(m_initialized_eram_mask_array);
    PR_ARRAY_SET(m_v27_mask_array);
#undef PR_ARRAY_SET
    // The same choice serves twice: its count of ones decides whether RAM contents are written,
    // and stage 6 uses it to pick the frames.
    const BYTES* M = m_pr_only_initialize_block_rams_with_content ? m_initialized_eram_mask_array : m_eram_mask_array;
    // The member itself is overwritten, so the stage 6 condition sees the combined answer. A mask
    // without ones could leave the ERAM path with no frame to write, and that path asserts that it
    // has at least one.
    m_write_ram_contents = m_write_ram_contents && pgmio_pr_count_mask_ones(M) > 0;

    if (m_freeze_mask_only)
    {
        pgmio_debug_print("Generating special PR bitstream for freeze mask only.");
        add_pr_header_blocks();
        // Sends the same data as stage 1, but ignores the stage selection and the flag that
        // suppresses freezing.
        add_block_instructions_with_fbgen(m_freeze_mask_array, nullptr, INST_OR, 0, false);
    }
    else
    {
        add_pr_header_blocks();
        // Tells whether a stage is to run and, if so, records its pass number before any frames
        // are built for it.
        const auto stage = [this](int number, bool condition, const char* text) {
            // An m_pr_stage of 0 lets all stages through; a value of 5, say, lets through stage 5
            // alone. The condition still has to hold in both cases.
            if (!condition || (m_pr_stage != 0 && m_pr_stage != number))
                return false;
            m_pr_pass = number - 1;
            pgmio_debug_print("create_pr_bitstream_with_fbgen: %s", text);
            return true;
        };
        // Shorthand for the CRAM stages. Kind 0, the default, builds from ordinary and W4 frames
        // without touching their EDCRC fields.
        const auto block = [this](const BYTES* data, const BYTES* mask, int inst, int kind = 0) {
            add_block_instructions_with_fbgen(data, mask, inst, kind, false);
        };
        // Without a mask the array is sent as it stands, so its ones are the bits to set and its
        // zeros leave the rest alone under OR.
        if (stage(1, !m_pr_dont_freeze_blocks, "Freeze"))
            block(m_freeze_mask_array, nullptr, INST_OR);
        // For INST_AND with a mask, the data sent is the inverted mask; the first array supplies
        // nothing but the size to match. The same goes for stages 4, 7, 9 and 10.
        if (stage(2, !m_pr_dont_multipass_lutrams, "MLABs to LUTMode"))
            block(m_programming_sof_cram_array, m_lutram_mask_array, INST_AND);
        if (stage(3, true, "V27 - INST_OR"))
            block(m_v27_mask_array, nullptr, INST_OR);
        // Clearing precedes setting. Stage 5 then puts back the ones of the image; the other way
        // round, this step would wipe ones that had just been written.
        if (stage(4, true, "CRAM block - INST_AND"))
            block(m_programming_sof_cram_array, m_programming_clear_mask_array, INST_AND);
        if (stage(5, true, "CRAM block - INST_OR"))
        {
            // Writes nothing: this pass runs the generator on the untouched image just to save the
            // EDCRC words of its W4 frames. The next call needs them, because its own data has
            // freeze bits added and LUTRAM bits removed and so is not the final image.
            block(m_original_sof_cram_array, m_change_mask_array, INST_OR, 1);
            block(m_programming_sof_cram_array, m_programming_change_mask_array, INST_OR, 2);
        }
        // The stage number is tested here as well as in the helper, because the blocks before and
        // after the ERAM data must be left out together with it.
        if (m_write_ram_contents && (m_pr_stage == 0 || m_pr_stage == 6))
        {
            add_clear_ar_and_cram_config_done();
            // The result is not needed, as the enclosing condition has already decided; the call
            // is there for the pass number and the trace.
            stage(6, true, "ERAM block - INST_SCRUB");
            // The unmodified image goes in as data. The mask does not filter its bits, it selects
            // which frames are sent.
            add_block_instructions_with_fbgen(m_original_sof_eram_array, M, INST_SCRUB, 0, true);
            add_eram_config_done();
        }
        // Stages 7 and 8 form a pair over one mask: clear its bits, then set those that are 1 in
        // the original image. With multipass on, these bits were taken out of the change mask, so
        // stages 4 and 5 have not written them.
        if (stage(7, !m_pr_dont_multipass_lutrams, "Clear R_RAM_PRE"))
            block(m_programming_sof_cram_array, m_lutram_prev_mask_array, INST_AND);
        if (stage(8, !m_pr_dont_multipass_lutrams, "Set R_RAM and R_RAM_PRE for MLAB RAMs"))
            block(m_original_sof_cram_array, m_lutram_prev_mask_array, INST_OR);
        // Stage 1 froze the union of two masks; the release is split, with the non-RAM bits first
        // and the RAM bits last, after the contents have been written.
        if (stage(9, !m_pr_dont_freeze_blocks, "Unfreeze non-RAMs"))
            block(m_programming_sof_cram_array, m_non_ram_freeze_mask_array, INST_AND);
        if (stage(10, !m_pr_dont_freeze_blocks, "Unfreeze RAMs"))
            block(m_programming_sof_cram_array, m_ram_freeze_mask_array, INST_AND);
    }
    add_clear_ar_and_cram_config_done();
    add_dynamic_pad_and_tail_blocks();
    return true;
}

// Fills the array members in three steps: copy the image, fetch the masks, then derive the
// combined ones. Some arrays are allocated here while others are the very objects the getters
// return, so those must not be modified through these members.
void PGMIO_PR_BITS::init_fbgen_mask_arrays()
{
    PR_REQUIRE(m_fbgen_flow, "m_fbgen_flow");
    PGMIO_ASSERT(m_fbgen != 0);
    PGMIO_ASSERT(m_element != 0);
#define PR_ARRAY_FREE(name) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, name == 0, #name " == 0")
    PR_ARRAY_FREE(m_original_sof_cram_array);
    PR_ARRAY_FREE(m_original_sof_eram_array);
    PR_ARRAY_FREE(m_programming_sof_cram_array);
    PR_ARRAY_FREE(m_programming_clear_mask_array);
    PR_ARRAY_FREE(m_programming_change_mask_array);
    PR_ARRAY_FREE(m_change_mask_array);
    PR_ARRAY_FREE(m_non_m20k_freeze_mask_array);
    PR_ARRAY_FREE(m_m20k_freeze_mask_array);
    PR_ARRAY_FREE(m_non_ram_freeze_mask_array);
    PR_ARRAY_FREE(m_ram_freeze_mask_array);
    PR_ARRAY_FREE(m_freeze_mask_array);
    PR_ARRAY_FREE(m_lutram_mask_array);
    PR_ARRAY_FREE(m_lutram_prev_mask_array);
    PR_ARRAY_FREE(m_eram_mask_array);
    PR_ARRAY_FREE(m_initialized_eram_mask_array);
    PR_ARRAY_FREE(m_v27_mask_array);
#undef PR_ARRAY_FREE
    PGMIO_ASSERT(m_element->get_bitfield() != nullptr);
    const PGMIO_BITFIELD* image = m_element->get_bitfield();
    // The arrays are built and combined by the byte, so a partial last byte would have no place in
    // them.
    PGMIO_ASSERT((image->get_bit_size() % 8) == 0);
    PGMIO_ASSERT((image->get_eram_bit_size() % 8) == 0);
    const std::uint32_t cram_bytes = image->get_bit_size() / 8;
    const std::uint32_t eram_bytes = image->get_eram_bit_size() / 8;
    const unsigned char* cram_sof_address = image->get_base_address();
    const unsigned char* eram_sof_address = image->get_eram_base_address();
    pgmio_debug_print("Original SOF has %d total CRAM bits", image->get_bit_size());
    pgmio_debug_print("Original SOF has %d total ERAM bits", image->get_eram_bit_size());
    pgmio_debug_print("Number of CRAM bit 1s found in original SOF is %d", pgmio_pr_count_ones(cram_sof_address, cram_bytes));
    pgmio_debug_print("Number of ERAM bit 1s found in original SOF is %d", pgmio_pr_count_ones(eram_sof_address, eram_bytes));
    PGMIO_ASSERT(cram_sof_address != 0);
    PGMIO_ASSERT(eram_sof_address != 0);
    m_original_sof_cram_array = new BYTES(cram_sof_address, cram_sof_address + cram_bytes);
    m_original_sof_eram_array = new BYTES(eram_sof_address, eram_sof_address + eram_bytes);
    // A separate copy, because the final loop edits it while stages 5 and 8 still need the
    // original CRAM image.
    m_programming_sof_cram_array = new BYTES(*m_original_sof_cram_array);
    // Holds the image at first, not a mask. The final loop reads it as such and replaces each byte
    // with the finished clear mask.
    m_programming_clear_mask_array = new BYTES(*m_original_sof_cram_array);

    // Traces a mask and hands back the same pointer without copying. The size text is itself the
    // format string and receives the bit count as its one argument.
    const auto borrow = [](BYTES* mask, const char* size_trace) {
        pgmio_debug_print(size_trace, unsigned(mask->size() * 8));
        pgmio_debug_print("Number of 1s found in mask is %d", pgmio_pr_count_mask_ones(mask));
        return mask;
    };
    m_change_mask_array = borrow(get_change_mask(), "Change MASK has %d total bits");
    m_non_m20k_freeze_mask_array = borrow(get_non_m20k_freeze_mask(), "Non-M20K freeze MASK has %d total bits");
    m_m20k_freeze_mask_array = borrow(get_m20k_freeze_mask(), "M20K freeze MASK has %d total bits");
    m_lutram_mask_array = borrow(get_lutram_mask(), "Lutram MASK has %d total bits");
    m_lutram_prev_mask_array = borrow(get_lutram_prev_mask(), "Lutram Prev MASK has %d total bits");
    m_eram_mask_array = borrow(get_eram_mask(), "ERAM MASK has %d total bits");
    m_initialized_eram_mask_array = borrow(get_initialized_eram_mask(), "Initialized RAM MASK has %d total bits");
    m_v27_mask_array = borrow(get_v27_mask(), "V27 MASK has %d total bits");

    // Copied since the final loop narrows it, while stage 5 still needs the full change mask for
    // its EDCRC pass.
    m_programming_change_mask_array = new BYTES(*m_change_mask_array);
    // Must follow the assignments of the change mask and the non-M20K freeze mask, which the
    // callee reads from the members. The smart pointer takes over the array it allocates.
    std::unique_ptr<BYTES> E(create_mlab_ram_freeze_mask());
    const std::size_t n = m_non_m20k_freeze_mask_array->size();
    PGMIO_ASSERT(E->size() == n && m_m20k_freeze_mask_array->size() == n);
    m_non_ram_freeze_mask_array = new BYTES(n);
    m_ram_freeze_mask_array = new BYTES(n);
    m_freeze_mask_array = new BYTES(n);
    // Moves the MLAB RAM bits from the non-RAM side to the RAM side. With non-M20K 1110, M20K 0001
    // and E 0100, the non-RAM mask becomes 1010 and the RAM mask 0101, which together give a
    // freeze mask of 1111.
    for (std::size_t i = 0; i < n; ++i)
    {
        (*m_non_ram_freeze_mask_array)[i] = static_cast<unsigned char>(~(*E)[i] & (*m_non_m20k_freeze_mask_array)[i]);
        (*m_ram_freeze_mask_array)[i] = static_cast<unsigned char>((*m_m20k_freeze_mask_array)[i] | (*E)[i]);
    }
    E.reset();
    for (std::size_t i = 0; i < n; ++i)
        (*m_freeze_mask_array)[i] =
            static_cast<unsigned char>((*m_non_ram_freeze_mask_array)[i] | (*m_ram_freeze_mask_array)[i]);

// One index runs through these arrays in the loop below, so a shorter one would be read past its
// end.
#define PR_SAME_CRAM(name)                                                                                            \
    SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, m_original_sof_cram_array->size() == name->size(),                            \
                      "m_original_sof_cram_array->size() == " #name "->size()")
    PR_SAME_CRAM(m_programming_sof_cram_array);
    PR_SAME_CRAM(m_programming_clear_mask_array);
    PR_SAME_CRAM(m_programming_change_mask_array);
    PR_SAME_CRAM(m_change_mask_array);
    PR_SAME_CRAM(m_non_m20k_freeze_mask_array);
    PR_SAME_CRAM(m_m20k_freeze_mask_array);
    PR_SAME_CRAM(m_non_ram_freeze_mask_array);
    PR_SAME_CRAM(m_ram_freeze_mask_array);
    PR_SAME_CRAM(m_freeze_mask_array);
    PR_SAME_CRAM(m_lutram_mask_array);
    PR_SAME_CRAM(m_lutram_prev_mask_array);
    PR_SAME_CRAM(m_v27_mask_array);
#undef PR_SAME_CRAM
    PGMIO_ASSERT(m_original_sof_eram_array->size() == m_eram_mask_array->size());
    PGMIO_ASSERT(m_original_sof_eram_array->size() == m_initialized_eram_mask_array->size());

    BYTES& change = *m_programming_change_mask_array;
    BYTES& clear = *m_programming_clear_mask_array;
    BYTES& sof = *m_programming_sof_cram_array;
    const BYTES& freeze = *m_freeze_mask_array;
    const BYTES& lutram = *m_lutram_mask_array;
    const BYTES& lutram_prev = *m_lutram_prev_mask_array;
    const BYTES& v27 = *m_v27_mask_array;
    // Within one byte the order counts: the change mask must be final before the clear mask is
    // derived from it.
    for (std::size_t i = 0; i < sof.size(); ++i)
    {
        // When the freeze stages run, they alone handle these bits, so stages 4 and 5 must not
        // touch them.
        if (!m_pr_dont_freeze_blocks)
            change[i] &= static_cast<unsigned char>(~freeze[i]);
        if (!m_pr_dont_multipass_lutrams)
        {
            change[i] &= static_cast<unsigned char>(~lutram[i]);
            change[i] &= static_cast<unsigned char>(~lutram_prev[i]);
        }
        // Clears what changes, except bits that are 1 in both the image and the V27 mask, which
        // stage 3 has just set. With image 1100, V27 1010 and change 1111, the result is 0111.
        clear[i] = static_cast<unsigned char>(~(clear[i] & v27[i]) & change[i]);
        // Freeze bits are added before LUTRAM bits are removed, so a bit found in both masks ends
        // up 0.
        sof[i] |= freeze[i];
        sof[i] &= static_cast<unsigned char>(~lutram[i]);
        sof[i] &= static_cast<unsigned char>(~lutram_prev[i]);
    }
}

// Keeps those MLAB RAM freeze bits that also lie in the change mask. The caller owns the returned
// array.
PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::create_mlab_ram_freeze_mask()
{
    PGMIO_ASSERT(m_element != 0);
    PGMIO_ASSERT(m_change_mask_array != 0);
    PGMIO_ASSERT(m_non_m20k_freeze_mask_array != 0);
    const PGMIO_BITFIELD* image = m_element->get_bitfield();
    PGMIO_ASSERT(image != nullptr);
    const std::size_t n = image->get_byte_size();
    std::unique_ptr<unsigned char[]> array(
        NPCF_COMMON::get_mlab_ram_freeze_mask(m_element->get_device()->get_pcf(), image->get_base_address(),
                                              image->get_bit_size()));
    auto* mlab_ram_freeze_mask = new BYTES(n, 0);
    PGMIO_ASSERT(m_change_mask_array->size() == n && m_non_m20k_freeze_mask_array->size() == n);
    // A null result from the lookup is accepted and leaves the mask all zero, so no bit moves to
    // the RAM side.
    if (array)
        for (std::size_t i = 0; i < n; ++i)
            (*mlab_ram_freeze_mask)[i] = static_cast<unsigned char>(array[i] & (*m_change_mask_array)[i]);
    // Expects the result to lie within the non-M20K freeze mask: 0110 against 0010 yields 0010 and
    // is reported. The loop stops at the first such byte, giving one report instead of one per
    // byte, and the mask is returned regardless.
    for (std::size_t i = 0; i < n; ++i)
        if (!SUITE_CHECK_TEXT(PGMIO_MODULE_TAG,
                              ((*mlab_ram_freeze_mask)[i] & (*m_non_m20k_freeze_mask_array)[i]) ==
                                  (*mlab_ram_freeze_mask)[i],
                              "((*mlab_ram_freeze_mask)[i] & (*m_non_m20k_freeze_mask_array)[i]) == "
                              "(*mlab_ram_freeze_mask)[i]"))
            break;
    return mlab_ram_freeze_mask;
}

// Combines data and mask, has the generator turn the result into frames and passes these to the
// builder. Kind 1 stops after saving EDCRC words, kind 2 puts the saved words into its W4 frames,
// and kind 0 does neither. A kind 2 call therefore has to follow a kind 1 call over the same CRAM
// block.
void PGMIO_PR_BITS::add_block_instructions_with_fbgen(const BYTES* sof, const BYTES* mask, int inst_type, int kind,
                                                      bool eram_block)
{
    PGMIO_ASSERT(sof);
    // Once input has been refused, this does nothing, so the stages may go on calling it.
    if (m_input_refused)
        return;
    BYTES W(sof->size(), 0);
    const BYTES* bytes = sof;
    if (mask != nullptr)
    {
        PGMIO_ASSERT(sof->size() == mask->size());
        if (inst_type == INST_AND || inst_type == INST_OR)
            PGMIO_ASSERT(!eram_block);
        else
        {
            PGMIO_ASSERT(eram_block);
            PGMIO_ASSERT(inst_type == INST_SCRUB);
        }
        // With data 1010 and mask 0110, INST_AND sends 1001, whose zeros clear the masked bits;
        // INST_OR sends 0010, the masked ones; INST_SCRUB sends 1010 unchanged.
        for (std::size_t i = 0; i < W.size(); ++i)
            W[i] = static_cast<unsigned char>(inst_type == INST_AND   ? ~(*mask)[i]
                                              : inst_type == INST_OR ? ((*sof)[i] & (*mask)[i])
                                                                     : (*sof)[i]);
        bytes = &W;
    }
    // The generator step appends to these lists, so frames left from an earlier call would mix
    // with the new ones.
    keep_fbgen_frames(&m_tmp_bv_list);
    keep_fbgen_frames(&m_tmp_w4_bv_list);
    // Just the saving pass starts afresh; kind 2 must still find the words of the call before it.
    if (kind == 1)
        m_tmp_edcrc_bv_list.clear();
    FBGEN_MGR_SETTINGS* settings = m_fbgen->get_mgr_settings();
    if (!eram_block)
    {
        PGMIO_ASSERT(m_tmp_bv_list.empty());
        PGMIO_ASSERT(m_tmp_w4_bv_list.empty());
        PGMIO_ASSERT(inst_type == INST_AND || inst_type == INST_OR);
        // These settings belong to the generator and outlast this call, so both passes set what
        // they depend on before running it.
        settings->cram_skip_phantombit_edcec_check = true;
        settings->w4_frame_mode = false;
        settings->and_data = inst_type == INST_AND;
        settings->w4_or_data = false;
        // The saving pass reads W4 frames alone, so ordinary frames would be wasted work.
        if (kind != 1)
            create_serial_bitstream_with_fbgen(bytes, &m_tmp_bv_list, false, false);
        settings->w4_frame_mode = true;
        settings->and_data = false;
        settings->w4_or_data = inst_type == INST_OR;
        settings->enforce_w4_segments = m_min_two_w4_segments_workaround ? 12 : 0;
        settings->min_w4_segments = m_min_two_w4_segments_workaround ? 2 : 0;
        // The W4 pass runs with one lead dword fewer and no EDCRC bits. Both are members, not
        // arguments, so they have to be put back before the next pass over ordinary frames.
        const unsigned saved_lead = m_frame_lead_dwords, saved_edcrc = m_edcrc_bits;
        m_frame_lead_dwords -= 1;
        m_edcrc_bits = 0;
        create_serial_bitstream_with_fbgen(bytes, &m_tmp_w4_bv_list, false, true);
        m_frame_lead_dwords = saved_lead;
        m_edcrc_bits = saved_edcrc;
        if (kind == 1)
        {
            PGMIO_ASSERT(inst_type == INST_OR);
            PGMIO_ASSERT(m_tmp_edcrc_bv_list.empty());
            extract_edcrc_words(m_tmp_w4_bv_list.m_bv_list, &m_tmp_edcrc_bv_list);
            PGMIO_ASSERT(!m_tmp_edcrc_bv_list.empty());
        }
        else if (kind == 2)
        {
            PGMIO_ASSERT(inst_type == INST_OR);
            PGMIO_ASSERT(!m_tmp_edcrc_bv_list.empty());
            insert_edcrc_words(&m_tmp_w4_bv_list, m_tmp_edcrc_bv_list.m_bv_list);
        }
        settings->cram_skip_phantombit_edcec_check = false;
        settings->w4_or_data = true;
        // Kind 1 skipped the ordinary frames, so their list is rightly empty in that case.
        if (kind != 1)
            PGMIO_ASSERT(!m_tmp_bv_list.empty());
        PGMIO_ASSERT(!m_tmp_w4_bv_list.empty());
        PGMIO_ASSERT(m_frame_vec.empty());
    }
    else
    {
        PGMIO_ASSERT(m_tmp_bv_list.empty());
        PGMIO_ASSERT(m_frame_vec.empty());
        // ERAM goes through the generator twice. This first run converts the mask, merely to learn
        // which frames hold a set bit; the second converts the data. Both runs use the same block,
        // so a frame's position in one list stands for the same frame in the other.
        create_serial_bitstream_with_fbgen(mask != nullptr ? mask : sof, &m_tmp_bv_list, true, false);
        collect_care_frames(m_tmp_bv_list.m_bv_list, &m_frame_vec);
        PGMIO_ASSERT(!m_tmp_bv_list.empty());
        // The mask frames have done their job once their indices are collected, and the data run
        // must start from an empty list.
        keep_fbgen_frames(&m_tmp_bv_list);
        // The shorter lead applies to the data run alone; the mask run above used the full value.
        m_eram_lead_dwords -= 1;
        create_serial_bitstream_with_fbgen(bytes, &m_tmp_bv_list, true, false);
        m_eram_lead_dwords += 1;
        PGMIO_ASSERT(!m_tmp_bv_list.empty());
        PGMIO_ASSERT(!m_frame_vec.empty());
    }
    if (kind != 1)
        build_fbgen_inst_list(m_tmp_bv_list.m_bv_list, m_frame_vec, inst_type, eram_block);
    // Hands the frames back for reuse and leaves the lists and the index vector empty, as the
    // assertions of the next call demand. The saved EDCRC words stay.
    keep_fbgen_frames(&m_tmp_bv_list);
    keep_fbgen_frames(&m_tmp_w4_bv_list);
    m_frame_vec.clear();
}

// Loads one array into the CRAM or ERAM block, runs the generator and appends one vector per
// resulting frame to the list. Frame mode and the AND/OR settings must be in place beforehand, as
// this sets just two settings of its own.
bool PGMIO_PR_BITS::create_serial_bitstream_with_fbgen(const BYTES* mask_array, PGMIO_PR_BV_LIST* list, bool eram,
                                                       bool w4)
{
    PR_REQUIRE(m_fbgen_flow, "m_fbgen_flow");
    PGMIO_ASSERT(m_fbgen != 0);
    PGMIO_ASSERT(mask_array != 0);
    const PGMIO_BITFIELD* image = m_element->get_bitfield();
    PGMIO_ASSERT((image->get_bit_size() % 8) == 0);
    PGMIO_ASSERT((image->get_eram_bit_size() % 8) == 0);
    // The generator reads the bits it is given until it has processed them: one buffer of the
    // object's serves every call.
    m_fbgen_load_bytes.assign(mask_array->begin(), mask_array->end());
    FBGEN_IBLOCK* block;
    if (eram)
    {
        pgmio_debug_print("Processing ERAM block...");
        PGMIO_ASSERT(m_fbgen_eram_block != 0);
        // The size given to the generator is the image's, so an array of another length would be
        // read short or past its end.
        PGMIO_ASSERT(image->get_eram_bit_size() == (mask_array->size() * 8));
        m_fbgen_eram_block->load(true, m_fbgen_load_bytes.data(), image->get_eram_bit_size());
        block = m_fbgen_eram_block;
    }
    else
    {
        pgmio_debug_print("Processing CRAM block...");
        PGMIO_ASSERT(m_fbgen_cram_block != 0);
        PGMIO_ASSERT(image->get_bit_size() == (mask_array->size() * 8));
        m_fbgen_cram_block->load(false, m_fbgen_load_bytes.data(), image->get_bit_size());
        block = m_fbgen_cram_block;
    }
    pgmio_debug_print("MASK has %d total bits", unsigned(mask_array->size() * 8));
    pgmio_debug_print("Number of 1s found in mask before conversion is %d", pgmio_pr_count_mask_ones(mask_array));
    FBGEN_MGR_SETTINGS* settings = m_fbgen->get_mgr_settings();
    settings->set_cram_to_zero = false;
    settings->clear_addr_reg = false;
    const bool status = m_fbgen->process(eram ? "ERAM" : "CRAM");
    PGMIO_ASSERT(status);
    const std::uint32_t block_size = block->get_block_size();
    const std::uint32_t total_frame = block->get_frame_count();
    const std::uint32_t block_type = block->get_block_type();
    pgmio_debug_print("FBGEN block size is %d", block_size);
    pgmio_debug_print("FBGEN block total frame is %d", total_frame);
    pgmio_debug_print("FBGEN block type is %d", block_type);
    PGMIO_ASSERT(block_size > 0);
    PGMIO_ASSERT(total_frame > 0);
    for (std::uint32_t i = 0; i < total_frame; ++i)
    {
        // Asked anew for each frame, so frames of one block may differ in size.
        const std::uint32_t bytes = block->get_frame_bytes(i);
        PGMIO_BIT_VECTOR* frame = new_fbgen_frame(8ul * bytes, w4);
        frame->set_fbgen_block_type(block_type);
        block->copy_frame(i, frame->get_base_address());
        list->m_bv_list.push_back(frame);
        // Adds a copy of the final CRAM frame, cleared after its header, so 100 frames become 101.
        // Ordinary and W4 runs both do this, which keeps their lists in step.
        if (!eram && m_pr_fail_to_write_last_frame && i + 1 == total_frame)
        {
            pgmio_debug_print("PGMIO_PR_BITS::create_serial_bitstream_with_fbgen - creating dummy last frame");
            auto* dummy = new PGMIO_BIT_VECTOR(*frame);
            clear_frame_after_header(dummy);
            list->m_bv_list.push_back(dummy);
        }
    }
    // Runs after the dummy frame has joined the list so that it is covered too, and before the
    // count so that margin bits are left out of it.
    clear_frame_margins(list, eram);
    pgmio_debug_print("Number of 1s found in mask after conversion is %d",
                      count_one_bits_in_bv_list(list->m_bv_list, eram));
    return status;
}

// Moves the frames to the spare list without freeing them. Pointers to them should not be kept
// beyond this, since new_fbgen_frame may wipe a spare and hand it out again.
void PGMIO_PR_BITS::keep_fbgen_frames(PGMIO_PR_BV_LIST* list)
{
    for (PGMIO_BIT_VECTOR* frame : list->m_bv_list)
        m_spare_frames.m_bv_list.push_back(frame);
    list->m_bv_list.clear();
}

// Reuses a spare of exactly the wanted bit size, searching from the most recently kept, and
// allocates when none fits. The old type of the spare is irrelevant because it is set anew.
PGMIO_BIT_VECTOR* PGMIO_PR_BITS::new_fbgen_frame(std::uint64_t bits, bool w4)
{
    const PGMIO_BIT_VECTOR_TYPE type = w4 ? PGMIO_CORE_W4_FRAME : PGMIO_CORE_FRAME;
    std::deque<PGMIO_BIT_VECTOR*>& spares = m_spare_frames.m_bv_list;
    for (auto it = spares.rbegin(); it != spares.rend(); ++it)
    {
        if ((*it)->get_bit_size() != bits)
            continue;
        PGMIO_BIT_VECTOR* frame = *it;
        // A reverse iterator's base lies one past its element, so advancing first yields the
        // element itself. Erasing ends the iterator's validity, which is why the pointer was taken
        // before and the function returns without going on.
        spares.erase(std::next(it).base());
        // As the constructor leaves a new vector: every byte 0, the type given, the rest unset.
        if (frame->get_base_address() != nullptr)
            std::memset(frame->get_base_address(), 0, static_cast<std::size_t>((bits + 7) / 8));
        frame->set_type(type);
        frame->set_padding(0);
        frame->set_n_valid_last_cmp_bits(0);
        frame->set_fbgen_block_type(0);
        frame->set_advanced_family(false);
        frame->set_encrypted_compressed(false);
        frame->set_dev_cfg_encrypted_compressed(false);
        frame->set_encrypted_only(false);
        frame->set_dev_cfg_encrypted_only(false);
        frame->set_compressed_only(false);
        frame->set_dev_cfg_compressed_only(false);
        return frame;
    }
    return new PGMIO_BIT_VECTOR(bits, false, type);
}

// Lists, in ascending order, the positions of frames with at least one nonzero byte. If frames 1
// and 3 out of four have content, the result is 1, 3.
void PGMIO_PR_BITS::collect_care_frames(const std::deque<PGMIO_BIT_VECTOR*>& bv_list, std::vector<DWORD>* frame_vec)
{
    PGMIO_ASSERT(!bv_list.empty());
    PGMIO_ASSERT(frame_vec != nullptr && frame_vec->empty());
    for (std::size_t k = 0; k < bv_list.size(); ++k)
    {
        const PGMIO_BIT_VECTOR* bv = bv_list[k];
        const std::uint32_t n = (bv->get_bit_size() + 7) / 8;
        const unsigned char* data = bv->get_base_address();
        for (std::uint32_t i = 0; i < n; ++i)
            if (data[i] != 0)
            {
                frame_vec->push_back(static_cast<DWORD>(k));
                // One nonzero byte is enough; going on would list the same frame repeatedly.
                break;
            }
    }
}

// Saves one field per W4 frame, in frame order, since insert_edcrc_words pairs them by position
// alone. The walk ends at the first frame that is not whole bytes or is too short, so the list may
// come out shorter than its source.
void PGMIO_PR_BITS::extract_edcrc_words(const std::deque<PGMIO_BIT_VECTOR*>& w4_bv_list, PGMIO_PR_BV_LIST* edcrc_bv_list)
{
    PGMIO_ASSERT(edcrc_bv_list != nullptr);
    PGMIO_ASSERT(edcrc_bv_list->empty());
    for (const PGMIO_BIT_VECTOR* w4_bv : w4_bv_list)
    {
        std::uint32_t offset = 0, length = 0;
        if (!PGMIO_CHECK((w4_bv->get_bit_size() % 8) == 0) || !w4_edcrc_field(w4_bv, &offset, &length))
            break;
        auto* edcrc = new PGMIO_BIT_VECTOR(8ul * length, false, PGMIO_GENERAL_BV_FRAME);
        std::memcpy(edcrc->get_base_address(), w4_bv->get_base_address() + offset, length);
        edcrc_bv_list->m_bv_list.push_back(edcrc);
    }
}

// Overwrites the EDCRC field of each W4 frame with the word saved from the frame at the same
// position. The frames are changed in place; the saved words are not.
void PGMIO_PR_BITS::insert_edcrc_words(PGMIO_PR_BV_LIST* w4_bv_list, const std::deque<PGMIO_BIT_VECTOR*>& edcrc_bv_list)
{
    PGMIO_ASSERT(w4_bv_list != nullptr);
    PGMIO_ASSERT(!edcrc_bv_list.empty());
    auto edcrc_bv_list_iter = edcrc_bv_list.begin();
    for (PGMIO_BIT_VECTOR* w4_bv : w4_bv_list->m_bv_list)
    {
        // Both lists come from the same block; a shorter EDCRC list is reported and stops the walk.
        if (edcrc_bv_list_iter == edcrc_bv_list.end())
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("edcrc_bv_list_iter != edcrc_bv_list.end()");
            return;
        }
        const PGMIO_BIT_VECTOR* edcrc_bv = *edcrc_bv_list_iter++;
        PGMIO_ASSERT((w4_bv->get_bit_size() % 8) == 0);
        PGMIO_ASSERT((edcrc_bv->get_bit_size() % 8) == 0);
        std::uint32_t offset = 0, length = 0;
        // Besides checking, this call fills the offset and length used by the copy below.
        PGMIO_ASSERT(w4_edcrc_field(w4_bv, &offset, &length));
        const std::uint32_t edcrc_bv_size_in_bytes = edcrc_bv->get_bit_size() / 8;
        // The frame's own flag bit decides the length here, while the saved word got its length
        // from the original frame. They must agree, or the copy would read past a 4-byte word or
        // write half of an 8-byte one.
        if (length == 8)
            PGMIO_ASSERT(edcrc_bv_size_in_bytes == 8);
        else
            PGMIO_ASSERT(edcrc_bv_size_in_bytes == 4);
        std::memcpy(w4_bv->get_base_address() + offset, edcrc_bv->get_base_address(), length);
    }
    // Covers the opposite mismatch: saved words left over mean that there were fewer frames than
    // words.
    PGMIO_CHECK(edcrc_bv_list_iter == edcrc_bv_list.end());
}

#undef PR_REQUIRE
