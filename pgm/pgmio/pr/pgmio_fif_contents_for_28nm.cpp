// Fault-injection contents of the 28 nm generation (device families 8, 9, 18 and 51): CRAM
// frames are the frames of kind 3 and 4 of the raw binary file, their addresses the frame's
// start + 4, and the index map the assistant's bitstream bit of each EDCRC bit.
#include "pgmio_fif_contents.h"

#include "fidq_assistant.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_pr_bits.h"
#include "vessick_internal_error.h"

#include <string>

namespace
{
// Fills the same kind of contents for a generation whose frames carry no descriptor: the stored
// frame's own type tells normal from W4, and its length gives the template size. create_contents
// registers the instruction formats and then makes one pass over the frames, which yields the
// records and templates. There is no separate pass for the bit maps; the first frame with an EDCRC
// number requests them along with its mask. create_reference_contents sets up a fixed five-frame
// sample without reading any frames.
typedef std::vector<PGMIO_FIF_PR_INST_COMPONENT> FIF_CONTENTS_FOR_28NM_COMPONENTS;
const FIF_CONTENTS_FOR_28NM_COMPONENTS fif_contents_for_28nm_k_data = {{FIF_PR_INST_COMPONENT_OPCODE, 32},
                           {FIF_PR_INST_COMPONENT_DATA, 0x4000},
                           {FIF_PR_INST_COMPONENT_FILLER_0, 16},
                           {FIF_PR_INST_COMPONENT_CRC_16, 16}};
constexpr std::uint64_t fif_contents_for_28nm_k_max_address = 0xFFFFFFFFull;
}  // namespace

bool PGMIO_FIF_CONTENTS_28NM::create_contents()
{
    m_generation_code = 0;
    set_standard_sections(true);
    // As the flag states, HEADER_DATA, LOAD_FIRST_FRAME and TAIL_DATA come from the PR generator,
    // whereas SKIP_RIGHT and DATA are described by components.
    add_pr_inst_format(FIF_PR_INST_HEADER_DATA, true, 0);
    add_pr_inst_format(FIF_PR_INST_SKIP_RIGHT, false, 0xAD34);
    add_pr_inst_format(FIF_PR_INST_LOAD_FIRST_FRAME, true, 0);
    add_pr_inst_format(FIF_PR_INST_DATA, false, 0x1A1C6);
    add_pr_inst_format(FIF_PR_INST_TAIL_DATA, true, 0);
    m_cram_frame_general_info_types = {FIF_CRAM_FRAME_INFO_SIZE};
    return build_cram_frame_body();
}

std::vector<PGMIO_FIF_PR_INST_COMPONENT> PGMIO_FIF_CONTENTS_28NM::get_pr_inst_components(FIF_PR_INST_TYPE type) const
{
    if (type == FIF_PR_INST_SKIP_RIGHT)
        return skip_right_components();
    // Reports a wrong type without stopping; the DATA layout is returned all the same.
    if (type != FIF_PR_INST_DATA)
        PGMIO_INTERNAL_ERROR_NON_FATAL((std::string("Invalid or non static pr inst: ") + pgmio_fif_pr_inst_name(type)).c_str());
    return fif_contents_for_28nm_k_data;
}

PGMIO_BIT_VECTOR* PGMIO_FIF_CONTENTS_28NM::create_static_pr_inst_bitstream(FIF_PR_INST_TYPE pr_inst_type,
                                                                           std::uint32_t opcode)
{
    PGMIO_ASSERT(get_pr_generator() != NULL || pr_inst_type == FIF_PR_INST_TEST);
    PGMIO_BIT_VECTOR* bv = nullptr;
    switch (pr_inst_type)
    {
    case FIF_PR_INST_TEST: return create_test_bitstream(opcode);
    case FIF_PR_INST_HEADER_DATA: bv = m_pr_generator->create_f2p_header_data_bv(); break;
    case FIF_PR_INST_LOAD_FIRST_FRAME: bv = m_pr_generator->create_load_first_frame_bv(); break;
    case FIF_PR_INST_TAIL_DATA: bv = m_pr_generator->create_tail_data_bv(); break;
    // Uses the fatal form of the error macro. bv is still null here, so if control did come back,
    // the check below would report again and return null.
    default:
        PGMIO_INTERNAL_ERROR(
            (std::string("Invalid or non static pr inst: ") + pgmio_fif_pr_inst_name(pr_inst_type)).c_str());
    }
    if (bv == nullptr)
        PGMIO_INTERNAL_ERROR_NON_FATAL(
            (std::string("Fail to generate bitstream for static pr inst: ") + pgmio_fif_pr_inst_name(pr_inst_type)).c_str());
    return bv;
}

void PGMIO_FIF_CONTENTS_28NM::add_frame_template(const PGMIO_FIF_CRAM_FRAME& record, std::uint32_t frame_bytes)
{
    // Leaves out 8 bytes of each frame: the 4 before the recorded address and 4 at the end. A
    // 32-byte frame gives 24; one shorter than 8 gives 0 instead of wrapping around.
    const std::uint32_t size = frame_bytes >= 8 ? frame_bytes - 8 : 0;
    auto found = m_cram_frame_general_info.find(record.type);
    if (found == m_cram_frame_general_info.end())
    {
        PGMIO_FIF_FRAME_TEMPLATE t;
        t.frame_type = record.type;
        t.size = size;
        m_cram_frame_general_info[record.type] = t;
    }
    else if (found->second.size != size)
    {
        // Both frame types are checked here, so all W4 frames must share one size, as must all
        // normal ones. A mismatch is reported and the first size stays.
        const std::string text = "Frame size in frame template mismatched: current_value=" +
                                 std::to_string(found->second.size) + ", new_value=" + std::to_string(size);
        PGMIO_INTERNAL_ERROR_NON_FATAL(text.c_str());
    }
}

bool PGMIO_FIF_CONTENTS_28NM::build_cram_frame_body()
{
    PGMIO_ASSERT(get_cram_frame_body() != NULL);
    // s sums the bytes of all frames in 64 bits, so the limit check below sees a real overflow; k
    // counts only the two core frame types.
    std::uint64_t s = 0;
    std::uint32_t k = 0;
    bool maps_filled = false;
    // Runs from the last stored frame, which has offset 0, to the first.
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
    {
        const PGMIO_BIT_VECTOR* bv = *it;
        const std::uint32_t n = bv->get_bit_size() / 8;
        if (bv->get_type() == PGMIO_CORE_FRAME || bv->get_type() == PGMIO_CORE_W4_FRAME)
        {
            std::uint32_t e = 0;
            bool bad = false;
            // Frames without an EDCRC number are skipped but still advance k and s; bad separates
            // that case from a failed translation.
            if (translate_frame(k, e, bad))
            {
                if (s + 4 > fif_contents_for_28nm_k_max_address)
                    return data_error();
                PGMIO_FIF_CRAM_FRAME record;
                record.frame = e;
                record.address = static_cast<std::uint32_t>(s + 4);
                record.bs_id = k;
                // True for at most one frame per build. maps_filled is kept besides the empty test
                // so that a map still empty after the first request isn't requested again.
                const bool fill = !maps_filled && m_cram_frame_index_map.empty();
                if (!build_frame_mask(e, fill, record.mask_id))
                    return false;
                maps_filled = maps_filled || fill;
                const bool w4 = bv->get_type() == PGMIO_CORE_W4_FRAME;
                record.type = w4 ? FIF_CRAM_FRAME_W4_FRAME : FIF_CRAM_FRAME_NORMAL;
                record.trait = w4 ? 1 : 0;
                // Keyed by EDCRC number, not by bitstream position, which is kept in bs_id.
                m_cram_frame_body[e] = record;
                add_frame_template(record, n);
            }
            else if (bad)
                return data_error();
            ++k;
        }
        s += n;
    }
    trace_totals("FIF_DEBUG: Total Count:", k);
    return true;
}

bool PGMIO_FIF_CONTENTS_28NM::create_reference_contents()
{
    m_generation_code = 0;
    set_standard_sections(false);
    PGMIO_ASSERT(get_total_frame_count() == 5);
    add_pr_inst_format(FIF_PR_INST_TEST, true, 0xAA4);
    add_pr_inst_format(FIF_PR_INST_SKIP_RIGHT, false, 0xAD34);
    add_pr_inst_format(FIF_PR_INST_TEST, true, 0xB63);
    add_pr_inst_format(FIF_PR_INST_DATA, false, 0x1A1C6);
    add_pr_inst_format(FIF_PR_INST_TEST, true, 0x1C7A);
    m_cram_frame_general_info_types = {FIF_CRAM_FRAME_INFO_SIZE};
    const FIF_CRAM_FRAME_TYPE N = FIF_CRAM_FRAME_NORMAL, W = FIF_CRAM_FRAME_W4_FRAME;
    // Fields are frame, address, bs_id, mask id, trait and type. Frames 1 to 3 have bs_id 3, 2, 1,
    // so the two numberings differ, and frame 2 has mask id -1. Each address is the previous one
    // plus that frame's template size: 80 + 36 = 116 after the W4 frame, 24 after a normal one.
    fill_reference({{0, 32, 0, 0, 0, N}, {1, 56, 3, 1, 0, N}, {2, 80, 2, -1, 1, W}, {3, 116, 1, 2, 0, N},
                    {4, 140, 4, 0, 0, N}},
                   192, {{0, 7}, {8, 15}, {16, 23}});
    // Changing either size here means moving the addresses above as well.
    m_cram_frame_general_info[N] = {N, 24, 1, 0, 0};
    m_cram_frame_general_info[W] = {W, 36, 1, 0, 0};
    return true;
}
