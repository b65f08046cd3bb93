// PR build through the device's own bitstream generator: the image and each PR mask become
// core frames, the frame lists are combined, and the PR sequence hands them to the per-frame
// builder.
#include "pgmio_pr_bits.h"

#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p.h"
#include "pgmio_pr_util.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Turns the image and its masks into lists of core frames and emits them as passes of AND, OR or
// scrub instructions. process_sof_and_masks() fills the chain elements; the flow then copies their
// frames into local lists, since the masks are combined in place and the elements must keep the
// originals. A pass combines a data list with a mask into m_tmp_bv_list and m_frame_vec, builds
// instructions from them and clears both for the next pass. List position is the frame number
// throughout, so unwanted frames are zeroed and not removed.
#define PR_REQUIRE(condition, text) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, text)

namespace {

typedef PGMIO_PR_BV_LIST LIST;

// X &= ~Y
void and_not(LIST& x, const LIST& y)
{
    LIST inverted = y.bitwise_not();
    x.bitwise_op(&inverted, BITWISE_AND);
}

void zero_frame(PGMIO_BIT_VECTOR* bv)
{
    const std::uint32_t num_bits = bv->get_bit_size();
    PGMIO_ASSERT(num_bits % 8 == 0);
    std::memset(bv->get_base_address(), 0, num_bits / 8);
}

// Fills view with the element's own frame pointers, so changes made through it reach the element.
// The view must be emptied before it is destroyed, or it would release frames that the element
// still holds.
LIST* element_list_as(PGM_CHAIN_ELEMENT* element, LIST& view)
{
    PGMIO_ASSERT(element != nullptr && element->get_bv_list() != nullptr);
    view.m_bv_list = *element->get_bv_list();
    return &view;
}

}  // namespace

// Works out the final image and the masks, emits the passes for the chosen mode and ends with
// PR_DONE. The order of the passes is significant: blocks are frozen before their configuration
// changes and released afterwards.
bool PGMIO_PR_BITS::create_pr_bitstream_with_f2p()
{
    PR_REQUIRE(!m_fbgen_flow, "!m_fbgen_flow");
    process_sof_and_masks();
    // Deep copies, because the lists are modified below. encode_w4_mask_frame() still reads the
    // unmodified change mask from m_change_element while the passes are emitted.
    const auto copy_of = [](PGM_CHAIN_ELEMENT* element, LIST& to) {
        PGMIO_ASSERT(element->get_bv_list() != nullptr);
        for (const PGMIO_BIT_VECTOR* bv : *element->get_bv_list())
            to.m_bv_list.push_back(new PGMIO_BIT_VECTOR(*bv));
    };
    LIST CH, FR, FM, LU, RP, ER, IE, S, P;
    copy_of(m_change_element, CH);
    copy_of(m_freeze_element, FR);
    copy_of(m_freeze_m20k_element, FM);
    copy_of(m_lutram_element, LU);
    copy_of(m_ram_powerdown_element, RP);
    copy_of(m_eram_element, ER);
    copy_of(m_initialized_eram_element, IE);
    copy_of(m_sof_element, S);

    // Takes freeze, powerdown and LUTRAM bits out of the change mask, as they have passes of their
    // own. Plain scrub skips this: there the mask merely selects frames, and whole frames are
    // written.
    if (!m_use_scrub || m_clear_before_scrub)
    {
        if (!m_pr_dont_freeze_blocks)
        {
            and_not(CH, FR);
            and_not(CH, FM);
        }
        if (!m_pr_dont_wake_memory_arrays)
            and_not(CH, RP);
        if (!m_pr_dont_multipass_lutrams)
            and_not(CH, LU);
    }
    and_not(CH, ER);
    // M selects the RAM content frames to write: those with initial contents, or the ones touched
    // by the change mask.
    LIST& M = m_pr_only_initialize_block_rams_with_content ? IE : ER;
    // P is the image while the region is held: freeze bits are 1, powerdown and LUTRAM bits are 0.
    // S stays the plain image and is used at the end to put the real values back. Without scrub
    // these three adjustments are made regardless of the options.
    S.append_copy(&P);
    if (!m_use_scrub || !m_pr_dont_freeze_blocks)
    {
        P.bitwise_op(&FR, BITWISE_OR);
        P.bitwise_op(&FM, BITWISE_OR);
    }
    if (!m_use_scrub || !m_pr_dont_wake_memory_arrays)
        and_not(P, RP);
    if (!m_use_scrub || !m_pr_dont_multipass_lutrams)
        and_not(P, LU);

    const auto emit = [this](LIST& list, LIST* mask, int inst) { add_frame_list_instructions(&list, mask, inst); };
    if (m_full_change_mask)
    {
        pgmio_debug_print("Generating special PR bitstream for all change mask.");
        // Merges the masks into CH and sets the same bits in P, so the pass below writes ones at
        // every masked position.
        for (LIST* x : {&FR, &FM, &LU, &RP, &ER, &IE})
            CH.bitwise_op(x, BITWISE_OR);
        P.bitwise_op(&CH, BITWISE_OR);
        if (m_use_scrub)
            emit(P, &CH, INST_SCRUB);
        else
        {
            // The ERAM frames are taken out again, because RAM contents cannot go through the OR
            // pass; M is scrubbed separately.
            and_not(CH, ER);
            emit(P, &CH, INST_OR);
            emit(P, &M, INST_SCRUB);
        }
    }
    else if (m_freeze_mask_only)
    {
        pgmio_debug_print("Generating special PR bitstream for freeze mask only.");
        FR.bitwise_op(&FM, BITWISE_OR);
        if (m_use_scrub)
            emit(P, &FR, INST_SCRUB);
        else
            emit(FR, nullptr, INST_OR);
    }
    else if (m_use_scrub)
    {
        // First the held values are written from P, then the change and the RAM contents, and at
        // the end S restores the image values. The release order differs from the setup order: FR,
        // LUTRAM and powerdown frames come first and the FM frames last.
        if (!m_pr_dont_multipass_lutrams)
            emit(P, &LU, INST_SCRUB);
        if (!m_pr_dont_freeze_blocks)
        {
            emit(P, &FR, INST_SCRUB);
            emit(P, &FM, INST_SCRUB);
        }
        if (!m_pr_dont_wake_memory_arrays)
            emit(P, &RP, INST_SCRUB);
        if (m_clear_before_scrub)
        {
            pgmio_debug_print("Generating bitstream with clear before set using SCRUB instruction");
            // T is P with the changing bits set to 0. Scrubbing T and then P over the same frames
            // clears those bits before they receive their final values.
            LIST T;
            P.append_copy(&T);
            and_not(T, CH);
            emit(T, &CH, INST_SCRUB);
        }
        emit(P, &CH, INST_SCRUB);
        if (m_write_ram_contents)
            emit(P, &M, INST_SCRUB);
        if (!m_pr_dont_freeze_blocks)
            emit(S, &FR, INST_SCRUB);
        if (!m_pr_dont_multipass_lutrams)
            emit(S, &LU, INST_SCRUB);
        if (!m_pr_dont_wake_memory_arrays)
            emit(S, &RP, INST_SCRUB);
        if (!m_pr_dont_freeze_blocks)
            emit(S, &FM, INST_SCRUB);
    }
    else
    {
        // AND with a mask clears the masked bits. P holds zeros at the LUTRAM positions, so no OR
        // pass is needed until S restores them near the end.
        if (!m_pr_dont_multipass_lutrams)
            emit(P, &LU, INST_AND);
        if (!m_pr_dont_freeze_blocks)
        {
            emit(FR, nullptr, INST_OR);
            emit(FM, nullptr, INST_OR);
        }
        if (!m_pr_dont_wake_memory_arrays)
            emit(P, &RP, INST_AND);
        // Clear, then set. With mask 0x0F, image 0x35 and present value 0xA6, the AND pass sends
        // 0xF0 and leaves 0xA0; the OR pass sends 0x05 and gives 0xA5. Bits outside the mask keep
        // their value.
        emit(P, &CH, INST_AND);
        emit(P, &CH, INST_OR);
        if (m_write_ram_contents)
        {
            emit(P, &M, INST_SCRUB);
            // This PR_DONE ends the first phase after the RAM contents; releasing the blocks then
            // belongs to a second one, which requires m_use_double_pr.
            if (!m_pr_dont_use_two_phases_for_and_or)
            {
                add_pr_done();
                PGMIO_ASSERT(m_use_double_pr);
            }
        }
        if (!m_pr_dont_freeze_blocks)
        {
            // ANDing with the complement drops the freeze bits to 0 and leaves the others alone.
            // The complement is already complete AND data, hence no mask.
            LIST not_fr = FR.bitwise_not();
            emit(not_fr, nullptr, INST_AND);
        }
        if (!m_pr_dont_multipass_lutrams)
            emit(S, &LU, INST_OR);
        if (!m_pr_dont_wake_memory_arrays)
            emit(S, &RP, INST_OR);
        if (!m_pr_dont_freeze_blocks)
        {
            LIST not_fm = FM.bitwise_not();
            emit(not_fm, nullptr, INST_AND);
        }
    }
    add_pr_done();
    return true;
}

// Emits one pass. Without a mask the list is used as it stands and m_frame_vec is empty, which
// suits AND and OR; a scrub pass needs a mask, as is_care_frame() selects its frames through
// m_frame_vec.
void PGMIO_PR_BITS::add_frame_list_instructions(PGMIO_PR_BV_LIST* list, PGMIO_PR_BV_LIST* mask, int inst)
{
    PGMIO_ASSERT(list != nullptr);
    PGMIO_PR_BV_LIST* data = list;
    if (mask != nullptr)
    {
        create_and_or_frame_list(list, mask, inst);
        data = &m_tmp_bv_list;
    }
    build_f2p_inst_list(data->m_bv_list, m_frame_vec, inst);
    // Both members must be empty before the next masked pass, which create_and_or_frame_list()
    // asserts.
    m_tmp_bv_list.clear();
    m_frame_vec.clear();
}

// Adds one output frame for each input position, even where the mask is empty, so that the index
// remains the frame number. For scrub, the positions with a non-empty mask are also recorded in
// m_frame_vec.
void PGMIO_PR_BITS::create_and_or_frame_list(PGMIO_PR_BV_LIST* bv_sof_list, PGMIO_PR_BV_LIST* bv_mask_list, int inst)
{
    PGMIO_ASSERT((bv_sof_list != 0) && (bv_mask_list != 0));
    PGMIO_ASSERT(bv_sof_list->size() == bv_mask_list->size());
    PGMIO_ASSERT(m_tmp_bv_list.empty() && m_frame_vec.empty());
    for (std::size_t k = 0; k < bv_sof_list->size(); ++k)
    {
        const PGMIO_BIT_VECTOR* bv_sof = bv_sof_list->m_bv_list[k];
        const PGMIO_BIT_VECTOR* bv_mask = bv_mask_list->m_bv_list[k];
        const PGMIO_BIT_VECTOR_TYPE type_list = bv_sof->get_type(), type_mask = bv_mask->get_type();
        PGMIO_ASSERT(type_list == type_mask);
        PGMIO_ASSERT(type_list == PGMIO_CORE_FRAME);
        PGMIO_ASSERT(bv_sof->get_bit_size() == bv_mask->get_bit_size());
        auto* new_bv = new PGMIO_BIT_VECTOR(bv_sof->get_bit_size(), false, PGMIO_CORE_FRAME);
        m_tmp_bv_list.m_bv_list.push_back(new_bv);
        if (inst == INST_AND || inst == INST_OR)
            create_and_or_frame(bv_sof, bv_mask, new_bv, inst);
        else if (!is_frame_skippable(bv_mask, INST_OR))
        {
            // Scrub replaces a whole frame, so the image is copied complete and not masked; the
            // mask only decides whether the frame is included.
            PGMIO_BIT_VECTOR::bit_copy(bv_sof->get_base_address(), 0, new_bv->get_base_address(), 0,
                                       bv_sof->get_bit_size(), true);
            // Indices arrive in ascending order, and the binary search in is_care_frame() depends
            // on that.
            m_frame_vec.push_back(static_cast<DWORD>(k));
        }
    }
}

void PGMIO_PR_BITS::create_and_or_frame(const PGMIO_BIT_VECTOR* bv_sof, const PGMIO_BIT_VECTOR* bv_mask,
                                        PGMIO_BIT_VECTOR* new_bv, int and_or) const
{
    PGMIO_ASSERT(and_or != INST_SCRUB);
    const std::uint32_t num_bits = bv_sof->get_bit_size();
    PGMIO_ASSERT(num_bits == bv_mask->get_bit_size());
    PGMIO_ASSERT(num_bits == new_bv->get_bit_size());
    PGMIO_ASSERT(num_bits % 8 == 0);
    const unsigned char* sof = bv_sof->get_base_address();
    const unsigned char* mask = bv_mask->get_base_address();
    unsigned char* out = new_bv->get_base_address();
    for (std::uint32_t i = 0; i < num_bits / 8; ++i)
        out[i] = static_cast<unsigned char>(and_or == INST_AND ? ~mask[i] : (sof[i] & mask[i]));
}

// Converts the image and then each mask through one scratch bitfield, so that masks and image are
// laid out in frames the same way and can be combined bit by bit. The mask arrays must have
// exactly the bitfield's byte size.
void PGMIO_PR_BITS::process_sof_and_masks()
{
    PR_REQUIRE(!m_fbgen_flow, "!m_fbgen_flow");
    PGMIO_ASSERT(m_sof_element != 0);
    PGMIO_ASSERT(m_change_element != 0);
    PGMIO_ASSERT(m_freeze_element != 0);
    PGMIO_ASSERT(m_freeze_m20k_element != 0);
    PGMIO_ASSERT(m_lutram_element != 0);
    PGMIO_ASSERT(m_ram_powerdown_element != 0);
    PGMIO_ASSERT(m_eram_element != 0);
    PGMIO_ASSERT(m_initialized_eram_element != 0);
    PGMIO_ASSERT(m_element->get_bitfield() != nullptr);
    std::unique_ptr<PGMIO_BITFIELD> tmp_bitfield(new PGMIO_BITFIELD(*m_element->get_bitfield(), 0));
    pgmio_debug_print("Original SOF has %d total bits", tmp_bitfield->get_bit_size());
    pgmio_debug_print("Number of 1s found in original SOF is %d",
                      pgmio_pr_count_ones(tmp_bitfield->get_base_address(), tmp_bitfield->get_byte_size()));
    const auto check_size = [&](const BYTES* mask_array) {
        PGMIO_ASSERT(mask_array != nullptr);
        PGMIO_ASSERT(tmp_bitfield->get_byte_size() == (mask_array->size()));
        return mask_array;
    };
    pgmio_debug_print("***** Start SOF processing without redundancy *****");
    // The image bytes are saved to an array first, since each conversion loads its input into the
    // scratch bitfield and overwrites what was there.
    const BYTES sof(tmp_bitfield->get_base_address(), tmp_bitfield->get_base_address() + tmp_bitfield->get_byte_size());
    convert_mask_to_frames(tmp_bitfield.get(), &sof, m_sof_element);
    pgmio_debug_print("***** Start Change Mask Processing *****");
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_change_mask()), m_change_element);
    pgmio_debug_print("***** Start Freeze Mask Processing *****");
    LIST view;
    // The same freeze mask is converted twice and then split by frame number: one element loses
    // the frames in m_m20k_cram_frames, the other keeps nothing else. The two can then be applied
    // and released at different points.
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_non_m20k_freeze_mask()), m_freeze_element);
    clear_m20k_cram_frames(element_list_as(m_freeze_element, view));
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_non_m20k_freeze_mask()), m_freeze_m20k_element);
    keep_m20k_cram_frames(element_list_as(m_freeze_m20k_element, view));
    pgmio_debug_print("***** Start LUTRAM Mask Processing *****");
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_lutram_mask()), m_lutram_element);
    {
        // Limits the LUTRAM mask to bits that are also in the change mask. The work is done on
        // copies, so the change element stays as converted.
        LIST lutram, change;
        for (const PGMIO_BIT_VECTOR* bv : *m_lutram_element->get_bv_list())
            lutram.m_bv_list.push_back(new PGMIO_BIT_VECTOR(*bv));
        for (const PGMIO_BIT_VECTOR* bv : *m_change_element->get_bv_list())
            change.m_bv_list.push_back(new PGMIO_BIT_VECTOR(*bv));
        lutram.bitwise_op(&change, BITWISE_AND);
        m_lutram_element->clear_bv_list();
        for (PGMIO_BIT_VECTOR* bv : lutram.m_bv_list)
            m_lutram_element->get_bv_list()->push_back(bv);
        // The frames now belong to the element. Emptying the local list keeps its destructor from
        // releasing them.
        lutram.m_bv_list.clear();
    }
    pgmio_debug_print("***** Start RAM powerdown Mask Processing *****");
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_ram_powerdown_mask()), m_ram_powerdown_element);
    pgmio_debug_print("***** Start ERAM Mask Processing *****");
    // The ERAM element starts from the change mask and is then reduced to the M20K ERAM frames, so
    // it marks RAM contents that the change touches.
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_change_mask()), m_eram_element);
    keep_m20k_eram_frames(element_list_as(m_eram_element, view));
    pgmio_debug_print("***** Start Initialized ERAM Mask Processing *****");
    convert_mask_to_frames(tmp_bitfield.get(), check_size(get_initialized_eram_mask()), m_initialized_eram_element);
    keep_m20k_eram_frames(element_list_as(m_initialized_eram_element, view));
    view.m_bv_list.clear();  // a view only: the element keeps its frames
}

// Loads the bytes into the scratch bitfield, lets PGMIO_F2P build a bitstream from it and leaves
// only core frames, with cleared margins, in the element. Earlier frames of the element are
// dropped first.
bool PGMIO_PR_BITS::convert_mask_to_frames(PGMIO_BITFIELD* bitfield, const BYTES* mask_array,
                                           PGM_CHAIN_ELEMENT* element_to_save)
{
    PR_REQUIRE(!m_fbgen_flow, "!m_fbgen_flow");
    PGMIO_ASSERT(bitfield != 0);
    PGMIO_ASSERT(mask_array != 0);
    PGMIO_ASSERT(element_to_save != 0);
    pgmio_debug_print("MASK has %d total bits", unsigned(mask_array->size() * 8));
    PGMIO_ASSERT(bitfield->get_byte_size() == (mask_array->size()));
    pgmio_debug_print("Number of 1s found in mask before conversion is %d", pgmio_pr_count_mask_ones(mask_array));
    if (!mask_array->empty())
        std::memcpy(bitfield->get_base_address(), mask_array->data(), mask_array->size());
    const ZUR_UROICE* device = m_element->get_device();
    element_to_save->clear_bv_list();
    PGM_CHAIN_ELEMENT::create_chain_element(element_to_save, device, bitfield, false);
    element_to_save->init_bv_list();
    PGMIO_F2P f2p(device, element_to_save->get_user_display_name());
    // Redundancy is turned off so that the frames stay in core form; W4 encoding happens later,
    // per instruction, and keep_core_frames() does not accept W4 frames.
    f2p.clear_process_redund();
    f2p.create_bitstream(element_to_save, nullptr, nullptr);
    keep_core_frames(element_to_save);
    LIST view;
    // Clearing the margins has to come before the count, because count_frame_one_bits() asserts
    // that they are zero.
    clear_frame_margins(element_list_as(element_to_save, view), false);
    pgmio_debug_print("Number of 1s found in mask after conversion is %d",
                      count_one_bits_in_bv_list(view.m_bv_list, false));
    view.m_bv_list.clear();
    return true;
}

// Moves the core frames to a new list in their original order and deletes the rest. The result
// must have exactly m_n_frames entries, as the position in the list serves as the frame number
// from here on.
void PGMIO_PR_BITS::keep_core_frames(PGM_CHAIN_ELEMENT* element)
{
    PR_REQUIRE(!m_fbgen_flow, "!m_fbgen_flow");
    std::deque<PGMIO_BIT_VECTOR*>* old_list = element->get_bv_list();
    PGMIO_ASSERT(old_list != nullptr);
    pgmio_debug_print("Size of list before: %d", int(old_list->size()));
    auto* new_bv_list = new std::deque<PGMIO_BIT_VECTOR*>();
    for (PGMIO_BIT_VECTOR* bv : *old_list)
    {
        const PGMIO_BIT_VECTOR_TYPE type_bv = bv->get_type();
        PGMIO_ASSERT(type_bv != PGMIO_CORE_W4_FRAME);
        if (type_bv == PGMIO_CORE_FRAME)
            new_bv_list->push_back(bv);
        else
            delete bv;
    }
    // Clearing drops the pointers without freeing the frames; the kept ones now sit in the new
    // list.
    old_list->clear();
    delete old_list;
    element->set_bv_list(new_bv_list);
    pgmio_debug_print("Size of list after: %d", int(new_bv_list->size()));
    PGMIO_ASSERT(new_bv_list->size() == m_n_frames);
}

// Blanks the listed frames in place, keeping the list length and numbering. The frame sets must be
// loaded, unlike in is_lutram_frame(), which accepts a null pointer.
void PGMIO_PR_BITS::clear_m20k_cram_frames(PGMIO_PR_BV_LIST* list)
{
    PGMIO_ASSERT(list != nullptr && m_eram_frame_sets != nullptr);
    for (std::size_t i = 0; i < list->size(); ++i)
        if (m_eram_frame_sets->m_m20k_cram_frames.count(unsigned(i)) != 0)
            zero_frame(list->m_bv_list[i]);
}

// The counterpart of clear_m20k_cram_frames(): frames outside the set are blanked. Applied to two
// conversions of one mask, the pair splits it without overlap.
void PGMIO_PR_BITS::keep_m20k_cram_frames(PGMIO_PR_BV_LIST* list)
{
    PGMIO_ASSERT(list != nullptr && m_eram_frame_sets != nullptr);
    for (std::size_t i = 0; i < list->size(); ++i)
        if (m_eram_frame_sets->m_m20k_cram_frames.count(unsigned(i)) == 0)
            zero_frame(list->m_bv_list[i]);
}

// Same method with the ERAM frame set, used for both the changed and the initialized RAM contents.
void PGMIO_PR_BITS::keep_m20k_eram_frames(PGMIO_PR_BV_LIST* list)
{
    PGMIO_ASSERT(list != nullptr && m_eram_frame_sets != nullptr);
    for (std::size_t i = 0; i < list->size(); ++i)
        if (m_eram_frame_sets->m_m20k_eram_frames.count(unsigned(i)) == 0)
            zero_frame(list->m_bv_list[i]);
}

#undef PR_REQUIRE
