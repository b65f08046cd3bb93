// HPS data as a PR instruction stream: the data of the element's image cut into frames of at
// most 16,379 words, one SCRUB_EXT data instruction per frame.
#include "pgmio_pr_bits.h"

#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"

#include <vector>

namespace
{
constexpr std::uint32_t k_max_hps_frame_dwords = 16379;
// At 10 words the split in do_hps_data_instruction gives 3, 3, 3 and 1; at 9 the last share would
// be 0.
constexpr std::uint32_t k_min_hps_frame_dwords = 10;
}  // namespace

// The call order is the stream order: header blocks, frames with their closing instructions, then
// pad and tail. A refusal clears the whole list, header blocks included, and
// process_hps_data_encryption then skips create_output_files.
bool PGMIO_PR_BITS::process_hps_data()
{
    pgmio_debug_print("Processing HPS data.");
    add_hps_header_blocks();
    if (!add_hps_data_instructions())
    {
        m_pr_inst_list.clear();
        return false;
    }
    add_dynamic_pad_and_tail_blocks();
    return true;
}

bool PGMIO_PR_BITS::add_hps_data_instructions()
{
    PGMIO_ASSERT(m_element != nullptr && m_element->get_bitfield() != nullptr);
    const PGMIO_BITFIELD* image = m_element->get_bitfield();
    const unsigned char* data = image->get_base_address();
    const std::uint32_t size = image->get_byte_size();
    // The HPS data file is outside input: a size the frame layout cannot carry is refused.
    if (size % 4 != 0 || data == nullptr)
    {
        pgmio_debug_print("HPS data must be four-byte aligned (%u bytes)", size);
        pgmio_post_message(msg_EPGMIO_FAIL_TO_GENERATE_ABIN_FILE());
        return false;
    }
    const std::uint32_t d = size / 4;
    // r rounds up both the frame count and the frame size: 40,000 words give r = 1, n = 3, a =
    // 13,334 and a last frame of 13,332.
    const std::uint32_t r = d % k_max_hps_frame_dwords != 0 ? 1 : 0;
    std::uint32_t n = d / k_max_hps_frame_dwords + r;
    // With at least three frames the calls below yield a FIRST, a REG and a LAST. For exactly
    // 16,379 words r is 0, a is 5,459 and the last frame takes the rest, 5,461.
    if (n < 3)
        n = 3;
    pgmio_debug_print("Total frames for HPS data is %d", n);
    const std::uint32_t a = d / n + r;
    pgmio_debug_print("average_frame_size_in_dword is %d", a);
    // (n - 1) * a never exceeds d + n for these n and a; the signed check keeps a short last
    // frame from wrapping.
    const long long last = static_cast<long long>(d) - static_cast<long long>(n - 1) * a;
    pgmio_debug_print("last_frame_size_in_dword is %lld", last);
    // Both sizes are checked before any frame is added. Tiny data ends here: 30 words give a = 11
    // and a last frame of 8.
    if (a < k_min_hps_frame_dwords || a > k_max_hps_frame_dwords || last < k_min_hps_frame_dwords ||
        last > k_max_hps_frame_dwords)
    {
        pgmio_post_message(msg_EPGMIO_FAIL_TO_GENERATE_ABIN_FILE());
        return false;
    }
    const std::uint32_t l = static_cast<std::uint32_t>(last);

    do_hps_data_instruction(data, 0, a, FIRST, 0);
    for (std::uint32_t k = 1; k + 1 < n; ++k)
        do_hps_data_instruction(data, k * a, a, REG, k);
    do_hps_data_instruction(data, (n - 1) * a, l, LAST, n - 1);

    add_write_last_value();
    PGMIO_PR_INST done({INST_CRAM_CONFIG_DONE, NONE, NO_SIZE}, 0, m_crc_full_change_mask);
    // Value word 4, and four zero words after the CRC.
    done.encode_cb_value(4, 0);
    m_pr_inst_list.push_back(done);
    add_eram_write_last();
    add_eram_config_done();
    return true;
}

void PGMIO_PR_BITS::do_hps_data_instruction(const unsigned char* data, std::uint32_t word_offset, std::uint32_t n_words,
                                            PGMIO_PR_FRAME_SIZE frame_size, std::uint32_t frame_number)
{
    pgmio_debug_print("do_hps_data_instruction: frame_number = %d", frame_number);
    // Three lengths are rounded up and dra0 takes the rest: 13,334 words give 3,334 three times
    // and 3,332. Too few words would wrap dra0_length (5 words give 5 - 6), which the check below
    // catches.
    const std::uint32_t dra1_2_3_length = n_words / 4 + (n_words % 4 != 0 ? 1 : 0);
    const std::uint32_t dra0_length = n_words - 3 * dra1_2_3_length;
    if (dra0_length > dra1_2_3_length)
        PGMIO_INTERNAL_ERROR("dra0_length <= dra1_2_3_length");
    pgmio_debug_print("data_size is %d", n_words);
    pgmio_debug_print("dra0_length is %d", dra0_length);
    pgmio_debug_print("dra1_2_3_length is %d", dra1_2_3_length);
    // One zero word goes ahead of the data; encode_hps_data requires it to be zero and stores the
    // lengths there.
    std::vector<unsigned char> body(4u * n_words + 4u, 0);
    std::copy(data + 4u * word_offset, data + 4u * (word_offset + n_words), body.begin() + 4);
    PGMIO_PR_INST inst({INST_SCRUB_EXT, NON_W4, frame_size}, 0, m_crc_full_change_mask);
    inst.encode_hps_data(body.data(), static_cast<std::uint32_t>(body.size()), dra0_length, dra1_2_3_length,
                         frame_number);
    m_pr_inst_list.push_back(inst);
}
