// PR bitstream generator: construction, masks, frame lists and the input checks of a build.
#include "pgmio_pr_bits.h"

#include "cfg.h"
#include "fbgen.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pr_mask.h"
#include "pgmio_pr_util.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Prepares one PR build, checks its input and hands it to one of two flows: PGMIO_F2P for families
// 8, 9, 18 and 51, the FBGEN generator for family 44. The constructor picks the flow once and
// keeps it in m_fbgen_flow, along with the frame layout numbers and switches that later steps
// read. create_pr_bitstream runs check_pr_inputs first, so bad masks are reported to the user
// there, while the mask getters merely assert. The frame lists own their frames and do the bitwise
// work on them.
#define PR_REQUIRE(condition, text) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, text)

namespace {

// Both constructors choose their flow through this test, so a change to the family list moves a
// family in both at once.
bool is_f2p_family(int family)
{
    return family == 8 || family == 9 || family == 18 || family == 51;
}

// Takes ownership of the message, so a caller passes a fresh one and must not use it afterwards.
void post(MSG_POST* msg)
{
    std::unique_ptr<MSG_POST> owned(msg);
    owned->post();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame lists
// ---------------------------------------------------------------------------------------------

void PGMIO_PR_BV_LIST::clear()
{
    for (PGMIO_BIT_VECTOR* bv : m_bv_list)
        delete bv;
    // The pointers are dropped right after the deletes, so the destructor, which calls clear
    // again, finds nothing to delete twice.
    m_bv_list.clear();
}

// Copies the frames themselves, not the pointers: each list deletes what it holds, so a shared
// pointer would be deleted twice. Frames already in the target stay in front of the new ones.
void PGMIO_PR_BV_LIST::append_copy(PGMIO_PR_BV_LIST* to) const
{
    PGMIO_ASSERT(to != nullptr);
    for (const PGMIO_BIT_VECTOR* bv : m_bv_list)
        to->m_bv_list.push_back(new PGMIO_BIT_VECTOR(*bv));
}

// Leaves this list as it is and returns inverted copies that the result owns. Every byte is
// flipped, header and tail included, so 0x0F becomes 0xF0 wherever it stands in the frame.
PGMIO_PR_BV_LIST PGMIO_PR_BV_LIST::bitwise_not() const
{
    PGMIO_PR_BV_LIST result;
    for (const PGMIO_BIT_VECTOR* bv : m_bv_list)
    {
        const std::uint32_t num_bits = bv->get_bit_size();
        // The loop below works on whole bytes; a size such as 12 bits would leave the last 4 bits
        // uninverted.
        PGMIO_ASSERT(num_bits % 8 == 0);
        auto* copy = new PGMIO_BIT_VECTOR(*bv);
        unsigned char* data = copy->get_base_address();
        for (std::uint32_t i = 0; i < num_bits / 8; ++i)
            data[i] = static_cast<unsigned char>(~data[i]);
        result.m_bv_list.push_back(copy);
    }
    return result;
}

// Combines the lists frame by frame and stores the result in this list; the right-hand list is
// only read. Frames are paired by position, so both lists must have the same number of frames and
// each pair the same size.
void PGMIO_PR_BV_LIST::bitwise_op(const PGMIO_PR_BV_LIST* rhs_list, int op)
{
    PGMIO_ASSERT(op < NUM_BITWISE_OPS);
    PGMIO_ASSERT(rhs_list != nullptr);
    // A value ANDed or ORed with itself does not change, so there is nothing to do.
    if (rhs_list == this)
        return;
    const PGMIO_PR_BV_LIST& rhs = *rhs_list;
    PGMIO_ASSERT(m_bv_list.size() == rhs.m_bv_list.size());
    auto iter_rhs = rhs.m_bv_list.begin();
    for (auto iter = m_bv_list.begin(); iter != m_bv_list.end(); ++iter, ++iter_rhs)
    {
        const std::uint32_t num_bits = (*iter)->get_bit_size();
        PGMIO_ASSERT(num_bits % 8 == 0);
        PGMIO_ASSERT(num_bits == (*iter_rhs)->get_bit_size());
        unsigned char* a = (*iter)->get_base_address();
        const unsigned char* b = (*iter_rhs)->get_base_address();
        const std::size_t n = num_bits / 8;
        // The index carries over from the wide loop to the byte loop. For a frame of 20 bytes the
        // wide loop handles bytes 0 to 15 in two rounds, stops because 16 + 8 is more than 20, and
        // leaves bytes 16 to 19 to the second loop.
        std::size_t i = 0;
        // Eight bytes at a time; the frames are plain byte buffers.
        for (; i + 8 <= n; i += 8)
        {
            std::uint64_t x, y;
            // memcpy is used because a frame buffer need not be aligned for a 64-bit access. Byte
            // order does not matter, since AND and OR treat each bit alone.
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            x = op == BITWISE_AND ? (x & y) : (x | y);
            std::memcpy(a + i, &x, 8);
        }
        for (; i < n; ++i)
            a[i] = static_cast<unsigned char>(op == BITWISE_AND ? (a[i] & b[i]) : (a[i] | b[i]));
    }
}

// Sorts the frame numbers of each location into sets, so that a frame can be looked up by number.
// With start column 100, offset 4, 10 columns and a column size of 20, type 1 gives ERAM frames
// 104 to 113, after-ERAM frames 114 and 115, and CRAM frames 100 to 103 and 114 to 119.
PGMIO_PR_ERAM_FRAME_SETS::PGMIO_PR_ERAM_FRAME_SETS(const PGMIO_ERAM_LOCATIONS* locations, unsigned n_locations)
{
    for (unsigned k = 0; k < n_locations; ++k)
    {
        const PGMIO_ERAM_LOCATIONS& location = locations[k];
        // The sums are done in signed long so that a location with 0 columns gives an end one
        // below its start, which the check below catches, instead of wrapping round.
        const long eram_start = long(location.m_start_column) + location.m_eram_offset;
        const long eram_end = eram_start + long(location.m_n_col) - 1;
        // A bad range ends the whole constructor: the sets keep what earlier locations added, and
        // later locations are not read.
        if (!PGMIO_CHECK(eram_end >= eram_start))
            return;
        std::unordered_set<unsigned>* target = nullptr;
        const int type = static_cast<int>(location.m_mem_type);
        if (type == 1)
            target = &m_m20k_eram_frames;
        else if (type == PGMIO_PCF_LUTRAM)
            target = &m_lutram_frames;
        else
            continue;
        for (long i = eram_start; i <= eram_end; ++i)
            target->insert(unsigned(i));
        // The two frames behind the ERAM range are recorded for LUTRAM locations as well as for
        // type 1; other types never get here because of the continue above.
        m_after_eram_frames.insert(unsigned(eram_end + 1));
        m_after_eram_frames.insert(unsigned(eram_end + 2));
        if (type == 1)
        {
            const long f_start = location.m_start_column;
            const long f_end = f_start + long(location.m_col_size) - 1;
            PGMIO_ASSERT(f_end >= f_start);
            // The rest of the column, on either side of the ERAM range, is CRAM. A frame can
            // therefore be in this set and in m_after_eram_frames at once, as 114 and 115 are in
            // the example above.
            for (long i = f_start; i <= f_end; ++i)
                if (i < eram_start || i > eram_end)
                    m_m20k_cram_frames.insert(unsigned(i));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

void PGMIO_PR_BITS::set_f2p_layout()
{
    // In this layout the lead depends on the frame type: a core frame has 1 + 6 = 7 lead dwords
    // and a W4 frame 1 + 4 = 5. ERAM frames have none.
    m_frame_lead_dwords = 1;
    m_eram_lead_dwords = 0;
    m_core_frame_extra_dwords = 6;
    m_w4_frame_extra_dwords = 4;
    m_edcrc_bits = 32;
    m_frame_tail_bits = 16;
}

void PGMIO_PR_BITS::set_fbgen_layout()
{
    // Here core and W4 frames share a lead of 3 dwords, since both extras are 0, and ERAM frames
    // have 2.
    m_frame_lead_dwords = 3;
    m_eram_lead_dwords = 2;
    m_core_frame_extra_dwords = 0;
    m_w4_frame_extra_dwords = 0;
    m_edcrc_bits = 32;
    m_frame_tail_bits = 16;
}

void PGMIO_PR_BITS::read_prpof_id(bool trace_prefix)
{
    // Without an image the ID starts at 0, and the switch below can still replace it.
    const PGMIO_BITFIELD* image = m_element->get_bitfield();
    m_prpof_id = image != nullptr ? image->get_prpof_id() : 0;
    const char* prefix = trace_prefix ? "PMSF->RBF..." : "";
    pgmio_debug_print("%sPRPOF ID is %d, 0x%08X", prefix, m_prpof_id, m_prpof_id);
    // The image's own ID is passed as the default, so an unset switch returns it unchanged and the
    // comparison below detects a real override.
    const unsigned v = static_cast<unsigned>(cfg_get_int_value("pgmio_overwrite_prpof_id", int(m_prpof_id)));
    if (v != m_prpof_id)
    {
        pgmio_debug_print("%sUser specified PRPOF ID is %d, 0x%08X", prefix, v, v);
        m_prpof_id = v;
    }
    // The user message is left out when the bitstream is encrypted.
    if (!m_element->encrypt_bitstream())
        post(msg_IPGMIO_DISPLAY_PRPOF_ID(int(m_prpof_id)));
}

// Sets up a full build. m_has_flow becomes true only after a known family has finished its own
// setup; for another family the constructor returns early, the later fields keep their defaults,
// and check_pr_inputs refuses the build as an unsupported device.
PGMIO_PR_BITS::PGMIO_PR_BITS(PGM_CHAIN_ELEMENT* element, PGMIO_CCF* setup)
    : m_element(element), m_ccf_options(setup),
      m_crc_full_change_mask(cfg_is_on("pgm_gen_full_change_mask_pr_bitstream", false)),
      m_do_cram_data_instruction(cfg_is_on("pgmio_do_cram_data_instruction", true))
{
    PGMIO_ASSERT(m_element != nullptr);
    PGMIO_ASSERT(m_ccf_options != nullptr);
    const ZUR_UROICE* device = m_element->get_device();
    PGMIO_ASSERT(device != NULL);
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(device);
    m_redund = set->get_redundancy_info();
    m_output_file = m_ccf_options->get_output_file();
    // The PMSF may lack the change mask; the build refuses it before it starts.
    const PGMIO_PR_MASK* pr_mask = m_element->get_pr_mask();
    // The length stays 0 when there is no change mask. The masks allocated below with L bytes are
    // then empty, and check_pr_inputs refuses the build before they are used.
    if (pr_mask != nullptr && pr_mask->has_mask_buffer())
        m_change_mask_bytes = pr_mask->get_mask_buffer_ptr()->size();
    const std::size_t L = m_change_mask_bytes;

    const int family = static_cast<int>(device->get_user_family_type());
    if (is_f2p_family(family))
    {
        m_fbgen_flow = false;
        const PGMIO_F2P_CONSTANTS* f2p_constants = set->get_f2p_constants();
        PGMIO_ASSERT(f2p_constants != NULL);
        m_n_frames = f2p_constants->m_n_frames;
        m_parallel_frame_size = int(f2p_constants->m_parallel_frame_size);
        if (cfg_is_on("pgmio_display_pr_bitstream_framesize", false))
            post(msg_IPGMIO_DISPLAY_PR_BITSTREAM_FRAMESIZE(m_parallel_frame_size));
        m_eram_locations = set->get_eram_locations();
        PGMIO_ASSERT(m_eram_locations != NULL);
        m_n_eram_locations = set->get_n_eram_locations();
        m_eram_frame_sets = new PGMIO_PR_ERAM_FRAME_SETS(m_eram_locations, m_n_eram_locations);
        set_f2p_layout();
        m_use_scrub = m_ccf_options->get_use_scrub();
        m_write_count = m_element->get_pr_write_count();
        if (cfg_is_on("pgmio_display_pr_write_count", false))
            post(msg_IPGMIO_DISPLAY_PR_WRITE_COUNT(int(m_write_count)));
        m_pr_dont_use_two_phases_for_and_or = cfg_is_on("pgmio_pr_dont_use_two_phases_for_and_or", false);
        m_pr_allow_skips_within_lutrams = cfg_is_on("pgmio_pr_allow_skips_within_lutrams", false);
        m_pr_dont_apply_skip_ar_workaround = cfg_is_on("pgmio_pr_dont_apply_skip_ar_workaround", false);
        m_pr_skip_ar_workaround_additional_skip = cfg_get_int_value("pgmio_pr_skip_ar_workaround_additional_skip", 2);
        // These elements exist in this flow only. In the other flow the pointers stay null, which
        // the destructor can delete without a test.
        m_sof_element = new PGM_CHAIN_ELEMENT(device);
        m_change_element = new PGM_CHAIN_ELEMENT(device);
        m_freeze_element = new PGM_CHAIN_ELEMENT(device);
        m_freeze_m20k_element = new PGM_CHAIN_ELEMENT(device);
        m_lutram_element = new PGM_CHAIN_ELEMENT(device);
        m_eram_element = new PGM_CHAIN_ELEMENT(device);
        m_initialized_eram_element = new PGM_CHAIN_ELEMENT(device);
        m_ram_powerdown_element = new PGM_CHAIN_ELEMENT(device);
        m_f2p = new PGMIO_F2P(device, m_element->get_user_display_name());
        // Sized like the change mask and zeroed before PGMIO_F2P fills it. get_lutram_mask returns
        // this array in this flow, and this object owns it.
        m_mlab_mode_mask = new BYTES(L, 0);
        m_f2p->generate_mlab_mode_mask_for_pr(m_mlab_mode_mask);
    }
    else if (family == 44)
    {
        m_fbgen_flow = true;
        m_fbgen_factory = fbgen_get_factory();
        PGMIO_ASSERT(m_fbgen_factory != NULL);
        m_fbgen = m_fbgen_factory->create_generator();
        PGMIO_ASSERT(m_fbgen != NULL);
        // The generator receives the family and device data before initialize, and its blocks are
        // fetched only once initialize has reported no error.
        m_fbgen->set_family_pcf(device->get_family_pcf());
        m_fbgen->set_pcf(device->get_pcf());
        const int fbgen_error = m_fbgen->initialize(1, 0, 1, 0);
        const int FBGEN_NO_ERROR = 0;
        PGMIO_ASSERT(fbgen_error == FBGEN_NO_ERROR);
        m_fbgen_cram_block = m_fbgen->get_block("CRAM");
        PGMIO_ASSERT(m_fbgen_cram_block != 0);
        m_fbgen_eram_block = m_fbgen->get_block("ERAM");
        PGMIO_ASSERT(m_fbgen_eram_block != 0);
        set_fbgen_layout();
        // Counts of 0 (from the image or the switches) are refused by the build.
        m_read_count = unsigned(cfg_get_int_value("pgmio_overwrite_pr_read_count", int(m_element->get_pr_read_count())));
        m_write_count =
            unsigned(cfg_get_int_value("pgmio_overwrite_pr_write_count", int(m_element->get_pr_write_count())));
        m_nonW4_frame_size = m_element->get_cram_non_w4_frame_size();
        m_pr_fail_to_write_last_frame =
            cfg_is_on("pgmio_pr_fail_to_write_last_frame", m_element->get_cram_pr_fail_to_write_last_frame());
        m_pr_insert_dummy_care_frames = cfg_is_on("pgmio_pr_insert_dummy_care_frames", true);
        m_pr_exclude_skip_for_cram_set = cfg_is_on("pgmio_pr_exclude_skip_for_cram_set", false);
        pgmio_debug_print("pr_read_count is %d, 0x%08X", m_read_count, m_read_count);
        pgmio_debug_print("pr_write_count is %d, 0x%08X", m_write_count, m_write_count);
        pgmio_debug_print("cram_non_w4_frame_size is %d, 0x%08X", m_nonW4_frame_size, m_nonW4_frame_size);
        pgmio_debug_print("m_pr_fail_to_write_last_frame = %d", int(m_pr_fail_to_write_last_frame));
        m_use_scrub = false;
        // Fixed for this flow, with no switch to change it; it also keeps m_use_double_pr false
        // below.
        m_pr_dont_use_two_phases_for_and_or = true;
        m_pr_allow_skips_within_lutrams = true;
        m_pr_dont_apply_skip_ar_workaround = true;
        m_min_two_w4_segments_workaround = cfg_is_on("pr_apply_min_two_w4_segments_workaround", false);
        m_pr_stage = cfg_get_int_value("pgmio_pr_stage", 0);
    }
    else
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Unknown family for PR bitstream generation");
        return;
    }
    m_has_flow = true;

    read_prpof_id(true);
    // The default depends on the flow: on for the PGMIO_F2P families, off for family 44.
    m_compress_friendly = cfg_is_on("pgm_gen_compress_friendly_pr_bitstream", !m_fbgen_flow);
    // A setup that asks for memory contents wins outright. Otherwise the switch decides, and its
    // default writes them for family 44 but not for the PGMIO_F2P families.
    m_write_ram_contents = m_ccf_options->get_write_block_memory_contents()
                               ? true
                               : cfg_is_on("pgmio_pr_dont_skip_ram_contents", m_fbgen_flow);
    // When no RAM contents are written, the arrays are left asleep whatever the switch says; the
    // switch counts only when contents are written.
    m_pr_dont_wake_memory_arrays = !m_write_ram_contents ? true : cfg_is_on("pgmio_pr_dont_wake_memory_arrays", false);
    m_pr_dont_freeze_blocks = cfg_is_on("pgmio_pr_dont_freeze_blocks", false);
    m_pr_dont_multipass_lutrams = cfg_is_on("pgmio_pr_dont_multipass_lutrams", false);
    m_pr_only_initialize_block_rams_with_content = cfg_is_on("pgmio_pr_only_initialize_block_rams_with_content", false);
    m_pr_inject = cfg_is_on("pgmio_pr_inject", false);
    if (m_pr_inject)
    {
        const int f = cfg_get_int_value("pgmio_pr_inject_freeze", 0);
        const int m = cfg_get_int_value("pgmio_pr_inject_mask", 0);
        pgmio_debug_print("Using BIT Inject flow with Mask %d, Freeze %d", m, f);
        // Injection replaces the element's change and freeze masks with zeroed ones holding at
        // most one set bit each. They take the change mask's length, so they match the image once
        // check_pr_inputs has accepted that mask.
        m_inject_change_mask = new BYTES(L, 0);
        m_inject_freeze_mask = new BYTES(L, 0);
        // A bit number outside the masks addresses no byte: it sets nothing.
        const auto set_bit = [L](BYTES* mask, int bit, const char* name) {
            // The negative test must come first, because the cast would turn -1 into a huge bit
            // number. A valid bit 13 goes to byte 1 with the value 1 << 5, or 0x20.
            if (bit < 0 || std::uint64_t(bit) / 8 >= L)
            {
                pgmio_debug_print("%s = %d lies outside the mask of %u bytes; no bit is set", name, bit, unsigned(L));
                return;
            }
            (*mask)[std::size_t(bit) / 8] = static_cast<unsigned char>(1u << (bit % 8));
        };
        set_bit(m_inject_change_mask, m, "pgmio_pr_inject_mask");
        set_bit(m_inject_freeze_mask, f, "pgmio_pr_inject_freeze");
    }
    m_use_compression = m_ccf_options->is_bitstream_cmp_enabled(0, 0, 0);
    m_use_encryption = m_element->encrypt_bitstream();
    m_volatile_key = m_element->get_configure_volatile_security_key();
    pgmio_debug_print("Volatile security key: %d", int(m_volatile_key));
    m_pr_debug_encryption = cfg_is_on("pgmio_pr_debug_encryption", false);
    if (m_use_scrub)
        pgmio_debug_print("PR INSTRUCTIONS: USING SCRUB");
    if (m_use_compression)
        pgmio_debug_print("PR INSTRUCTIONS: COMPRESS BITSTREAM");
    if (m_use_encryption)
        pgmio_debug_print("PR INSTRUCTIONS: ENCRYPT BITSTREAM");
    m_freeze_mask_only = cfg_is_on("pgm_gen_freeze_mask_pr_bitstream", false);
    m_full_change_mask = m_crc_full_change_mask;
    m_clear_before_scrub =
        m_ccf_options->get_use_clearset_scrub() ? true : cfg_is_on("pgm_do_clear_before_scrub", false);
    m_use_enhanced_compression = cfg_is_on("PGM_CREATE_PR_ADV_DYN_CMP_RBF", m_ccf_options->get_dynamic_cmp());
    m_use_32bit_enhanced_compression = cfg_is_on("PGM_USE_32BIT_MODE_DYN_CMP_FOR_PR_RBF", true);
    // Covers both kinds of compression, so it must be set after the two flags it combines.
    m_use_any_compression = m_use_compression || m_use_enhanced_compression;
    // Needs all three: no scrub, RAM contents to write, and two phases not switched off. Only the
    // PGMIO_F2P families can meet them, as family 44 sets the last flag to true above.
    m_use_double_pr = !m_use_scrub && m_write_ram_contents && !m_pr_dont_use_two_phases_for_and_or;
    if (m_use_double_pr)
        pgmio_debug_print("Using: Double PR");
    // Up to three lists can be added without the vector growing, and so without moving the lists
    // already in it.
    m_vec_of_bv_list.reserve(3);
}

// The light setup: it makes no auxiliary elements, no PGMIO_F2P and no frame generator. The
// element comes from the setup, whose chain at (0, 0) must hold exactly one device. Family 62 is
// accepted here but not by the other constructor.
PGMIO_PR_BITS::PGMIO_PR_BITS(PGMIO_CCF* setup)
    : m_ccf_options(setup), m_crc_full_change_mask(cfg_is_on("pgm_gen_full_change_mask_pr_bitstream", false)),
      m_do_cram_data_instruction(cfg_is_on("pgmio_do_cram_data_instruction", true))
{
    PGMIO_ASSERT(m_ccf_options != nullptr);
    m_output_file = m_ccf_options->get_output_file();
    const std::vector<PGM_CHAIN_ELEMENT*> chain = m_ccf_options->get_device_chain(0, 0);
    PGMIO_ASSERT(chain.size() == 1);
    m_element = chain.front();
    PGMIO_ASSERT(m_element != 0);
    const ZUR_UROICE* device = m_element->get_device();
    PGMIO_ASSERT(device != NULL);
    m_pr_debug_encryption = true;
    // Compression stays off here whatever the setup asks for.
    m_use_compression = false;
    m_use_enhanced_compression = false;
    m_use_any_compression = false;
    m_use_encryption = m_element->encrypt_bitstream();
    m_volatile_key = m_element->get_configure_volatile_security_key();
    const int family = static_cast<int>(device->get_user_family_type());
    if (is_f2p_family(family))
    {
        m_fbgen_flow = false;
        const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(device);
        const PGMIO_F2P_CONSTANTS* f2p_constants = set->get_f2p_constants();
        PGMIO_ASSERT(f2p_constants != NULL);
        m_parallel_frame_size = int(f2p_constants->m_parallel_frame_size);
        if (cfg_is_on("pgmio_display_pr_bitstream_framesize", false))
            post(msg_IPGMIO_DISPLAY_PR_BITSTREAM_FRAMESIZE(m_parallel_frame_size));
        set_f2p_layout();
        m_write_count = m_element->get_pr_write_count();
    }
    else if (family == 44 || family == 62)
    {
        m_fbgen_flow = true;
        set_fbgen_layout();
        if (family == 44)
        {
            m_read_count = m_element->get_pr_read_count();
            m_write_count = m_element->get_pr_write_count();
            // A count of 0 is a fatal error here, whereas the other constructor accepts it and
            // leaves the refusal to check_pr_inputs.
            PGMIO_ASSERT(m_read_count > 0);
            PGMIO_ASSERT(m_write_count > 0);
        }
        else
            m_write_count = 128;
    }
    else
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("Unknown family for PR bitstream generation");
        return;
    }
    m_has_flow = true;
    pgmio_debug_print("pr_write_count is %d, 0x%08X", m_write_count, m_write_count);
    // With encryption the ID is not read at all, and m_prpof_id keeps its default of 0.
    if (!m_use_encryption)
        read_prpof_id(false);
    m_vec_of_bv_list.reserve(3);
}

PGMIO_PR_BITS::~PGMIO_PR_BITS()
{
    m_pr_inst_list.clear();
    m_tmp_bv_list.clear();
    m_tmp_w4_bv_list.clear();
    m_tmp_edcrc_bv_list.clear();
    m_frame_vec.clear();
    delete m_eram_frame_sets;
    m_eram_frame_sets = nullptr;
    // The array holds the addresses of the members, not copies of their values, so that each
    // member itself is set to null after its delete.
    for (PGM_CHAIN_ELEMENT** e : {&m_change_element, &m_freeze_element, &m_freeze_m20k_element, &m_lutram_element,
                                  &m_ram_powerdown_element, &m_eram_element, &m_initialized_eram_element,
                                  &m_sof_element})
    {
        delete *e;
        *e = nullptr;
    }
    // Only arrays made for this object are listed. Masks borrowed from the element, such as those
    // the getters return from its PR mask, must not be added, or they would be deleted twice.
    for (BYTES** v : {&m_mlab_mode_mask, &m_inject_freeze_mask, &m_inject_change_mask, &m_original_sof_cram_array,
                      &m_original_sof_eram_array, &m_programming_sof_cram_array, &m_programming_clear_mask_array,
                      &m_programming_change_mask_array, &m_non_ram_freeze_mask_array, &m_ram_freeze_mask_array,
                      &m_freeze_mask_array})
    {
        delete *v;
        *v = nullptr;
    }
    delete m_f2p;
    m_f2p = nullptr;
    delete m_fbgen;
    m_fbgen = nullptr;
    m_vec_of_bv_list.clear();
}

// ---------------------------------------------------------------------------------------------
// Build entry and input checks
// ---------------------------------------------------------------------------------------------

bool PGMIO_PR_BITS::check_pr_inputs() const
{
    // Runs before the first instruction is made and changes nothing in the object. The order
    // matters: the flow comes first, then the presence of image and masks, then their lengths,
    // because each later test uses what an earlier one has established.
    const ZUR_UROICE* device = m_element != nullptr ? m_element->get_device() : nullptr;
    const std::string device_name = device != nullptr ? device->get_name() : std::string();
    // Posts and frees the message and always returns false, so a check can refuse in a single
    // return statement.
    const auto refuse = [](MSG_E* msg) {
        std::unique_ptr<MSG_E> owned(msg);
        owned->post();
        return false;
    };
    if (!m_has_flow)
        return refuse(msg_EPGMIO_UNSUPPORTED_DEVICE(device_name));
    const PGMIO_BITFIELD* image = m_element->get_bitfield();
    const PGMIO_PR_MASK* masks = m_element->get_pr_mask();
    if (image == nullptr || image->get_base_address() == nullptr || image->get_byte_size() == 0)
        return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("SOF"));
    if (masks == nullptr)
        return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
    // A null mask and one of the wrong length are treated alike, so the calls below need no null
    // test of their own.
    const auto fits = [](const BYTES* mask, std::size_t n) { return mask != nullptr && mask->size() == n; };
    // The change mask is needed even with injection, since the injected masks take their length
    // from it. The freeze mask is not, because an injected one stands in for it.
    if (!masks->has_mask_buffer() || (!m_pr_inject && !masks->has_freeze_high_buffer()))
        return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
    if (!m_fbgen_flow)
    {
        // Every mask of the sequence becomes frames of the image's size.
        const std::size_t n = image->get_byte_size();
        // Here every mask has the byte size of the image, the block RAM mask included. The
        // generated LUTRAM mask needs no test, as it was made with the length of the change mask
        // checked here.
        if (!fits(masks->get_mask_buffer_ptr(), n) || !fits(masks->get_ram_powerdown_high_buffer_ptr(), n) ||
            !fits(masks->get_initialized_block_ram_ptr(), n) ||
            (!m_pr_inject && !fits(masks->get_freeze_high_buffer_ptr(), n)))
            return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
        return true;
    }
    // Only family 44 gets this far. Both bit sizes must be whole bytes, or the divisions below
    // would round down and a mask one byte short would pass.
    if ((image->get_bit_size() % 8) != 0 || image->get_eram_base_address() == nullptr ||
        image->get_eram_bit_size() == 0 || (image->get_eram_bit_size() % 8) != 0)
        return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("SOF"));
    const std::size_t cram = image->get_bit_size() / 8, eram = image->get_eram_bit_size() / 8;
    // The CRAM masks are measured against the CRAM bytes, while the ERAM mask and the initialized
    // block RAM mask are measured against the ERAM bytes. That last mask is thus sized differently
    // from the other flow.
    if (!fits(masks->get_mask_buffer_ptr(), cram) || !fits(masks->get_freeze_ram_high_buffer_ptr(), cram) ||
        !fits(masks->get_lutram_high_buffer_ptr(), cram) || !fits(masks->get_lutram_prev_high_buffer_ptr(), cram) ||
        !fits(masks->get_bidir_high_buffer_ptr(), cram) ||
        (!m_pr_inject && !fits(masks->get_freeze_high_buffer_ptr(), cram)) ||
        !fits(masks->get_eram_mask_buffer_ptr(), eram) || !fits(masks->get_initialized_block_ram_ptr(), eram))
        return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
    // The counts can come from a switch as well as from the image, so they are tested here, after
    // any override.
    if (m_read_count == 0 || m_write_count == 0 || m_nonW4_frame_size == 0)
        return refuse(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("PMSF"));
    return true;
}

bool PGMIO_PR_BITS::create_pr_bitstream()
{
    // A refusal empties the instruction list, so a caller never finds instructions left over from
    // an earlier build next to a false result.
    if (!check_pr_inputs())
    {
        m_pr_inst_list.clear();
        return false;
    }
    // Cleared for each build, because the flag would otherwise keep a refusal from an earlier call
    // on the same object.
    m_input_refused = false;
    if (m_fbgen_flow)
        create_pr_bitstream_with_fbgen();
    else
        create_pr_bitstream_with_f2p();
    // The flows report unusable data through this flag, and their return values are not used.
    // Instructions made before the stop are thrown away.
    if (m_input_refused)
    {
        m_pr_inst_list.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------------------------

namespace {

// Common entry of the getters that read the element; a missing element or PR mask is a fatal
// internal error here, since check_pr_inputs should have refused it already.
PGMIO_PR_MASK* element_masks(PGM_CHAIN_ELEMENT* element)
{
    PGMIO_ASSERT(element != 0);
    PGMIO_PR_MASK* masks = element->get_pr_mask();
    PR_REQUIRE(masks != 0, "m_element->get_pr_mask() != 0");
    return masks;
}

// Passes the pointer through unchanged, so the caller gets the borrowed array itself and not a
// copy.
PGMIO_PR_BITS::BYTES* require(PGMIO_PR_BITS::BYTES* mask)
{
    PGMIO_ASSERT(mask != 0);
    return mask;
}

}  // namespace

PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_change_mask()
{
    // With injection the element's mask is bypassed, and the array returned belongs to this
    // object.
    if (m_pr_inject)
        return require(m_inject_change_mask);
    BYTES* m_array = element_masks(m_element)->get_mask_buffer_ptr();
    PGMIO_ASSERT(m_array != NULL);
    return m_array;
}

PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_non_m20k_freeze_mask()
{
    if (m_pr_inject)
        return require(m_inject_freeze_mask);
    BYTES* m_freeze_high_bits = element_masks(m_element)->get_freeze_high_buffer_ptr();
    PGMIO_ASSERT(m_freeze_high_bits != NULL);
    return m_freeze_high_bits;
}

PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_m20k_freeze_mask()
{
    return require(element_masks(m_element)->get_freeze_ram_high_buffer_ptr());
}

PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_eram_mask()
{
    return require(element_masks(m_element)->get_eram_mask_buffer_ptr());
}

// The length depends on the flow: check_pr_inputs holds this mask to the ERAM bytes for family 44
// and to the image's byte size for the other families.
PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_initialized_eram_mask()
{
    return require(element_masks(m_element)->get_initialized_block_ram_ptr());
}

PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_lutram_mask()
{
    // The source depends on the flow: family 44 reads the element's own buffer, while the others
    // use the mask that PGMIO_F2P filled in the constructor. An object from the one-argument
    // constructor has no such mask and would stop at the assertion.
    if (m_fbgen_flow)
        return require(element_masks(m_element)->get_lutram_high_buffer_ptr());
    return require(m_mlab_mode_mask);
}

PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_lutram_prev_mask()
{
    return require(element_masks(m_element)->get_lutram_prev_high_buffer_ptr());
}

// check_pr_inputs tests this buffer for the PGMIO_F2P families only, so for family 44 it may be
// absent and the assertion would fire.
PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_ram_powerdown_mask()
{
    return require(element_masks(m_element)->get_ram_powerdown_high_buffer_ptr());
}

// Returns the bidir high buffer, which check_pr_inputs tests for family 44 only.
PGMIO_PR_BITS::BYTES* PGMIO_PR_BITS::get_v27_mask()
{
    return require(element_masks(m_element)->get_bidir_high_buffer_ptr());
}

// ---------------------------------------------------------------------------------------------
// Frame operations
// ---------------------------------------------------------------------------------------------

void PGMIO_PR_BITS::clear_frame_margins(const PGMIO_PR_BV_LIST* list, bool eram)
{
    // Zeroes both ends of each frame in place and keeps the data between them. The list is const,
    // but the frames it points to are changed.
    PGMIO_ASSERT(list != nullptr);
    for (PGMIO_BIT_VECTOR* bv : list->m_bv_list)
    {
        unsigned lead, tail;
        if (eram)
        {
            lead = 4 * m_eram_lead_dwords;
            // An ERAM frame has no EDCRC word in its tail: (16 + 16) / 32 is 1 dword, so 4 bytes
            // are cleared.
            tail = 4 * ((m_frame_tail_bits + 16) / 32);
        }
        else
        {
            const PGMIO_BIT_VECTOR_TYPE type_bv = bv->get_type();
            PGMIO_ASSERT((type_bv == PGMIO_CORE_FRAME) || (type_bv == PGMIO_CORE_W4_FRAME));
            // This gives 28 bytes for a core frame and 20 for a W4 frame in the PGMIO_F2P layout,
            // and 12 bytes for both in the other one.
            lead = 4 * (m_frame_lead_dwords +
                        (type_bv == PGMIO_CORE_FRAME ? m_core_frame_extra_dwords : m_w4_frame_extra_dwords));
            // One EDCRC dword plus the tail bits rounded up to a dword: 4 * (1 + 1) = 8 bytes in
            // both layouts.
            tail = 4 * (m_edcrc_bits / 32 + (m_frame_tail_bits + 16) / 32);
        }
        PR_REQUIRE((bv->get_bit_size() % 8) == 0, "(bv->get_bit_size() %8) == 0");
        const std::uint32_t n = bv->get_bit_size() / 8;
        unsigned char* data = bv->get_base_address();
        // Both fills are limited to the frame. If it is shorter than its tail, say 6 bytes against
        // 8, the start falls back to 0 and the whole frame is cleared.
        std::fill(data + (tail < n ? n - tail : 0), data + n, 0);
        std::fill(data, data + std::min<std::uint32_t>(lead, n), 0);
    }
}

// Keeps the first 12 bytes of the frame and zeroes the rest, in place.
void PGMIO_PR_BITS::clear_frame_after_header(PGMIO_BIT_VECTOR* bv)
{
    PGMIO_ASSERT(bv != nullptr);
    PGMIO_ASSERT((bv->get_bit_size() % 8) == 0);
    // With whole bytes the smallest size that passes is 104 bits, or 13 bytes, where just byte 12
    // is cleared. A frame of 96 bits or fewer has nothing behind the header and is left alone.
    if (bv->get_bit_size() > 103)
        std::fill(bv->get_base_address() + 12, bv->get_base_address() + bv->get_bit_size() / 8, 0);
}

// Adds up what each instruction reports without its blocks; an empty list gives 0. The sum is kept
// in size_t and narrowed only on return.
unsigned PGMIO_PR_BITS::get_inst_list_dword_count() const
{
    std::size_t n = 0;
    for (const PGMIO_PR_INST& inst : m_pr_inst_list)
        n += inst.dword_count_without_blocks();
    return static_cast<unsigned>(n);
}

#undef PR_REQUIRE
