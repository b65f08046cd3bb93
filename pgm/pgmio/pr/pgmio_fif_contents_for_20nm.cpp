// Fault-injection contents of the 20 nm generation (device family 44): CRAM frames are the
// frames of the frame generator's CRAM block (block type 37); each carries a descriptor word
// (byte 20 of EDCRC frame 0, byte 8 of the others) that gives its W4 layout, and the index map
// places each EDCRC bit in the W4 frame layout.
#include "pgmio_fif_contents.h"

#include "fbgen.h"
#include "fidq_assistant.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_pr_bits.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <memory>
#include <string>

namespace
{
// Fills the members that describe a fault-injection file: the list of PR instruction formats, the
// CRAM frame records and the W4 bit index map. create_contents registers the formats and then
// walks the stored frames once, decoding a descriptor from each CRAM frame that has an EDCRC
// number. That walk also leaves one template per frame type, and the index map is built after it
// because it takes its segment sizes from the W4 template. Static instructions get a generated
// bitstream, the others a component list. create_reference_contents fills the same members with a
// fixed eight-frame sample instead of reading a design.
typedef std::vector<PGMIO_FIF_PR_INST_COMPONENT> COMPONENTS;
// Order is the field order of the instruction. The widths ahead of DATA add up to 96 (32+4+16+12,
// then 4+12+2+12+2), so the fillers keep DATA on a 32-bit boundary.
const COMPONENTS k_data = {{FIF_PR_INST_COMPONENT_OPCODE, 32},
                           {FIF_PR_INST_COMPONENT_PR_OPERATION, 4},
                           {FIF_PR_INST_COMPONENT_DATA_LEN_OF_NEXT_FRAME, 16},
                           {FIF_PR_INST_COMPONENT_FILLER_0, 12},
                           {FIF_PR_INST_COMPONENT_W4_INDICATOR, 4},
                           {FIF_PR_INST_COMPONENT_REGULAR_SEGMENT_LEN, 12},
                           {FIF_PR_INST_COMPONENT_FILLER_0, 2},
                           {FIF_PR_INST_COMPONENT_FIRST_SEGMENT_LEN, 12},
                           {FIF_PR_INST_COMPONENT_FILLER_0, 2},
                           {FIF_PR_INST_COMPONENT_DATA, 0x4000},
                           {FIF_PR_INST_COMPONENT_FILLER_0, 16},
                           {FIF_PR_INST_COMPONENT_CRC_16, 16}};
constexpr std::uint32_t k_cram_block_type = 37;
constexpr int FBGEN_NO_ERROR = 0;
// Largest value the 32-bit address field of a frame record can hold; offsets are summed in 64 bits
// and checked against it before narrowing.
constexpr std::uint64_t k_max_address = 0xFFFFFFFFull;

std::string inst_text(const char* what, FIF_PR_INST_TYPE type)
{
    return std::string(what) + pgmio_fif_pr_inst_name(type);
}
}  // namespace

bool PGMIO_FIF_CONTENTS_20NM::create_contents()
{
    m_generation_code = 1;
    set_standard_sections(true);
    // The flag is true for types that create_static_pr_inst_bitstream builds and false for those
    // laid out by get_pr_inst_components, so a new type also needs handling in the matching
    // method.
    add_pr_inst_format(FIF_PR_INST_HEADER_DATA, true, 0);
    add_pr_inst_format(FIF_PR_INST_HEADER_MODE_SCRUB_DATA, true, 0);
    add_pr_inst_format(FIF_PR_INST_HEADER_MODE_PR_SETUP, true, 0);
    add_pr_inst_format(FIF_PR_INST_HEADER_MODE_PR_DATA, true, 0);
    add_pr_inst_format(FIF_PR_INST_HEADER_BOTTOM_DATA, true, 0);
    add_pr_inst_format(FIF_PR_INST_SKIP_RIGHT, false, 0xAD34);
    add_pr_inst_format(FIF_PR_INST_LOAD_FIRST_FRAME, true, 0);
    add_pr_inst_format(FIF_PR_INST_FIRST_DATA, false, 0x1A1C6);
    add_pr_inst_format(FIF_PR_INST_REGULAR_DATA, false, 0);
    add_pr_inst_format(FIF_PR_INST_LAST_DATA, false, 0x9F42);
    add_pr_inst_format(FIF_PR_INST_TAIL_DATA, true, 0);
    m_cram_frame_general_info_types = {FIF_CRAM_FRAME_INFO_SIZE, FIF_CRAM_FRAME_INFO_SEGMENT_COUNT,
                                       FIF_CRAM_FRAME_INFO_FIRST_SEGMENT_SIZE,
                                       FIF_CRAM_FRAME_INFO_REGULAR_SEGMENT_SIZE};
    return build_cram_frame_body();
}

std::vector<PGMIO_FIF_PR_INST_COMPONENT> PGMIO_FIF_CONTENTS_20NM::get_pr_inst_components(FIF_PR_INST_TYPE type) const
{
    if (type == FIF_PR_INST_SKIP_RIGHT)
        return skip_right_components();
    // The error is non-fatal: a caller that passes another type still receives the k_data layout.
    if (type != FIF_PR_INST_FIRST_DATA && type != FIF_PR_INST_REGULAR_DATA && type != FIF_PR_INST_LAST_DATA)
        PGMIO_INTERNAL_ERROR_NON_FATAL(inst_text("Invalid or non static pr inst: ", type).c_str());
    return k_data;
}

PGMIO_BIT_VECTOR* PGMIO_FIF_CONTENTS_20NM::create_static_pr_inst_bitstream(FIF_PR_INST_TYPE pr_inst_type,
                                                                           std::uint32_t opcode)
{
    // Only the test instruction works without a PR generator, since its bitstream is made from the
    // opcode alone.
    PGMIO_ASSERT(get_pr_generator() != NULL || pr_inst_type == FIF_PR_INST_TEST);
    PGMIO_BIT_VECTOR* bv = nullptr;
    switch (pr_inst_type)
    {
    case FIF_PR_INST_TEST: return create_test_bitstream(opcode);
    case FIF_PR_INST_HEADER_DATA: bv = m_pr_generator->create_header_data_bv(); break;
    case FIF_PR_INST_HEADER_MODE_SCRUB_DATA: bv = m_pr_generator->create_header_mode_data_bv(true, false); break;
    case FIF_PR_INST_HEADER_MODE_PR_SETUP: bv = m_pr_generator->create_header_mode_data_bv(false, false); break;
    case FIF_PR_INST_HEADER_MODE_PR_DATA: bv = m_pr_generator->create_header_mode_data_bv(false, true); break;
    case FIF_PR_INST_HEADER_BOTTOM_DATA: bv = m_pr_generator->create_header_bottom_data_bv(); break;
    case FIF_PR_INST_LOAD_FIRST_FRAME: bv = m_pr_generator->create_load_first_frame_bv(); break;
    case FIF_PR_INST_TAIL_DATA: bv = m_pr_generator->create_tail_data_bv(); break;
    default: PGMIO_INTERNAL_ERROR_NON_FATAL(inst_text("Invalid or non static pr inst: ", pr_inst_type).c_str()); return nullptr;
    }
    // A failed generator call is reported here but still returned as null, so callers have to cope
    // with a null result.
    if (bv == nullptr)
        PGMIO_INTERNAL_ERROR_NON_FATAL(inst_text("Fail to generate bitstream for static pr inst: ", pr_inst_type).c_str());
    return bv;
}

// The first frame of a type sets the template and later ones never change it. The descriptor's w
// and a count 32-bit words, hence the factor 4 to get bytes.
void PGMIO_FIF_CONTENTS_20NM::add_frame_template(const PGMIO_FIF_CRAM_FRAME& record, std::uint32_t size,
                                                 std::uint32_t w, std::uint32_t a)
{
    auto found = m_cram_frame_general_info.find(record.type);
    if (found == m_cram_frame_general_info.end())
    {
        // W4 frames differ in length with their layout, so their template stores size 0 and four
        // segments; a normal frame has one fixed size, which the branch below enforces.
        const bool w4 = record.type == FIF_CRAM_FRAME_W4_FRAME;
        m_cram_frame_general_info[record.type] = {record.type, w4 ? 0 : size, w4 ? 4u : 1u, 4 * w, 4 * a};
    }
    else if (record.type == FIF_CRAM_FRAME_NORMAL && found->second.size != size)
    {
        const std::string text = "Frame " + std::to_string(record.frame) + " type (" + std::to_string(record.type) +
                                 ") size in frame template mismatched: current_value=" +
                                 std::to_string(found->second.size) + ", new_value=" + std::to_string(size);
        PGMIO_INTERNAL_ERROR_NON_FATAL(text.c_str());
    }
}

// Gives the frame size in bytes. Each set bit of v doubles one of four segments: bits 1 to 3 the
// three of a words, bit 0 the one of w words. With a=1 and w=2, v=15 gives 4*(6+4)=40 and v=1
// gives 4*(3+4)=28; v=0 is a normal frame of 16*2=32.
std::uint32_t PGMIO_FIF_CONTENTS_20NM::descriptor_size(std::uint32_t v, std::uint32_t a, std::uint32_t w)
{
    if (v == 0)
        return 16 * w;
    const auto bit = [v](unsigned n) { return (v >> n) & 1u; };
    return 4 * (a * (3 + bit(1) + bit(2) + bit(3)) + (1 + bit(0)) * w);
}

bool PGMIO_FIF_CONTENTS_20NM::build_cram_frame_body()
{
    PGMIO_ASSERT(get_cram_frame_body() != NULL);
    FBGEN_IGEN_FACTORY* f = fbgen_get_factory();
    PGMIO_ASSERT(f != NULL);
    std::unique_ptr<FBGEN_IGEN> fbgen(f->create_generator());
    PGMIO_ASSERT(fbgen != NULL);
    fbgen->set_family_pcf(m_device->get_family_pcf());
    fbgen->set_pcf(m_device->get_pcf());
    const int fbgen_error = fbgen->initialize(true, false, true, nullptr);
    PGMIO_ASSERT(fbgen_error == FBGEN_NO_ERROR);
    FBGEN_IBLOCK* fbgen_cram_block = fbgen->get_block("CRAM");
    PGMIO_ASSERT(fbgen_cram_block != 0);
    // The block must be loaded and processed before the walk below, which compares its frame count
    // and frame sizes with the stored frames.
    fbgen_cram_block->load(false, m_bitfield->get_base_address(), m_bitfield->get_bit_size());
    const bool result = fbgen->process("CRAM");
    PGMIO_ASSERT(result);
    pgmio_debug_print("FIF_DEBUG: FBGEN\n\t\t family_pcf            = %s\n\t\t pcf                   = %s\n\t\t block "
                      "size            = %d\n\t\t block total frame     = %d\n\t\t block type            = %s",
                      m_device->get_family_pcf().c_str(), m_device->get_pcf().c_str(),
                      int(fbgen_cram_block->get_block_size()), int(fbgen_cram_block->get_frame_count()),
                      fbgen_block_type_name(fbgen_cram_block->get_block_type()).c_str());

    // s is the byte offset of the current frame and grows with every frame, whatever its block
    // type; k numbers the CRAM frames only.
    std::uint64_t s = 0;
    std::uint32_t k = 0;
    // Frames are stored in reverse: the last entry of m_frames is the one at offset 0.
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
    {
        const PGMIO_BIT_VECTOR* bv = *it;
        PGMIO_ASSERT(bv != NULL);
        const std::uint32_t bytes = bv->get_bit_size() / 8;
        if (bv->get_fbgen_block_type() == k_cram_block_type)
        {
            const std::uint32_t bs_frame = k;
            PGMIO_ASSERT(bs_frame < fbgen_cram_block->get_frame_count() &&
                         bytes == fbgen_cram_block->get_frame_bytes(bs_frame));
            std::uint32_t e = 0;
            bool bad = false;
            // A false result with bad unset means that this CRAM frame has no EDCRC number. It
            // gets no record but still counts in k.
            if (translate_frame(k, e, bad))
            {
                const std::uint32_t at = e == 0 ? 20 : 8;
                // The address is that of the first byte after the four-byte descriptor, so it is
                // at + 4 from the frame start in both cases.
                const std::uint64_t address = s + (e == 0 ? 24 : 12);
                if (bytes < at + 4 || address > k_max_address)
                    return data_error();
                const unsigned char* p = bv->get_base_address() + at;
                // The descriptor is little-endian and is assembled bytewise, so host byte order
                // and alignment don't matter.
                const std::uint32_t d = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                        std::uint32_t(p[3]) << 24;
                // Fields are 4, 14 and 14 bits from the low end. 0x0008001F gives v=15, a=1, w=2.
                const std::uint32_t v = d & 0xF, a = (d >> 4) & 0x3FFF, w = d >> 18;
                PGMIO_FIF_CRAM_FRAME record;
                record.frame = e;
                record.address = static_cast<std::uint32_t>(address);
                record.bs_id = k;
                if (!build_frame_mask(e, false, record.mask_id))
                    return false;
                record.type = v != 0 ? FIF_CRAM_FRAME_W4_FRAME : FIF_CRAM_FRAME_NORMAL;
                // W4 traits are odd and keep v in the upper bits (v=6 gives 13), so 0 is left for
                // normal frames.
                record.trait = static_cast<std::uint8_t>(v != 0 ? 2 * v + 1 : 0);
                m_cram_frame_body[e] = record;
                add_frame_template(record, descriptor_size(v, a, w), w, a);
            }
            else if (bad)
                return data_error();
            ++k;
        }
        s += bytes;
    }
    // Has to follow the loop, which creates the W4 template that the map needs.
    if (!build_bit_index_map())
        return false;
    trace_totals("FIF_DEBUG: Total Count", k);
    return true;
}

// Appends one entry per EDCRC bit to both maps, in bit order, so position i in either map belongs
// to EDCRC bit i.
bool PGMIO_FIF_CONTENTS_20NM::build_bit_index_map()
{
    PGMIO_ASSERT(get_fidq_assistant() != NULL);
    const NPCF_FID* fid = m_fidq_assistant->get_fid();
    PGMIO_ASSERT(fid != NULL);
    auto info_i = get_cram_frame_general_info()->find(FIF_CRAM_FRAME_W4_FRAME);
    if (info_i == get_cram_frame_general_info()->end())
    {
        // No W4 frame in the design: the file states no bit positions.
        pgmio_debug_print("FIF_DEBUG: no W4 frame, the bit index map stays empty");
        return true;
    }
    const std::uint32_t first = info_i->second.first_segment_size, regular = info_i->second.regular_segment_size;
    // Size of a frame with all four segments doubled, equal to descriptor_size for v=15: segments
    // of 8 and 4 bytes give 2*(8+12)=40.
    const std::uint32_t frame_size = 2 * (first + 3 * regular);
    const std::uint64_t source_bits = 4ull * 8 * first;  // four segments of `first` bytes
    for (std::uint32_t i = 0; i < fid->edcrc_bit_size; ++i)
    {
        std::uint32_t b = 0, m = 0;
        // 0xFFFFFFFF marks an EDCRC bit without a source position. It passes the range check and
        // becomes -1 in the index map, while its m is stored as usual.
        if (!translate_bit(i, b, m) || (b != 0xFFFFFFFFu && b >= source_bits))
            return data_error();
        // Mask 15 doubles all segments, which matches frame_size; the segment sizes are passed in
        // 32-bit words.
        const int entry = b == 0xFFFFFFFFu ? -1
                                           : static_cast<int>(convert_bit_index(15, first / 4, regular / 4, frame_size, b));
        m_cram_frame_index_map.push_back(entry);
        m_cram_frame_img_bit_map.push_back(static_cast<int>(m));
    }
    return true;
}

// Maps a bit counted over four equal source segments of f words to its place in a frame whose
// segments are r, r, r and f words, doubled where mask k says so. For k=15, f=2, r=1 and a 40-byte
// frame, bit 69 is offset 5 of segment 1; two words precede it and 5 spreads to 11, so the result
// is 64+11=75.
std::uint32_t PGMIO_FIF_CONTENTS_20NM::convert_bit_index(std::uint32_t k, std::uint32_t f, std::uint32_t r,
                                                        std::uint32_t frame_size, std::uint32_t bit)
{
    // Guards the division by 32 * f below.
    if (f == 0)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("found_seg");
        return bit;
    }
    const std::uint32_t q = bit / (32 * f);
    std::uint32_t p = bit % (32 * f);
    std::uint64_t boundary_dword = 0, remaining_dword = 0;
    bool found_seg = false, doubled = false;
    for (std::uint32_t j = 0; j < 4 && k != 0; ++j)
    {
        // Mask bit 3 belongs to segment 0 and bit 0 to segment 3, the one of f words. Words before
        // segment q go to the boundary, those from q on to the remainder.
        const std::uint64_t length = std::uint64_t(j < 3 ? r : f) * (((k >> (3 - j)) & 1) != 0 ? 2 : 1);
        (j < q ? boundary_dword : remaining_dword) += length;
        if (j == q)
        {
            found_seg = true;
            doubled = ((k >> (3 - q)) & 1) != 0;
        }
    }
    // Reached with k of 0, which skips the loop, or with a bit beyond the fourth segment. The
    // checks here only report; a value is still returned.
    if (!found_seg)
        PGMIO_INTERNAL_ERROR_NON_FATAL("found_seg");
    if (std::uint64_t(frame_size) != (boundary_dword + remaining_dword) * 4)
        PGMIO_INTERNAL_ERROR_NON_FATAL("frame_size == ((boundary_dword + remaining_dword) * 4)");
    // In a doubled segment each pair of source bits lands in the upper half of a group of four:
    // offsets 0, 1, 2, 3 become 2, 3, 6, 7.
    if (doubled)
        p = (p >> 1) * 4 + (p & 1) + 2;
    const std::uint64_t src_dword_index = p / 32;
    if (boundary_dword + src_dword_index >= frame_size / 4)
        PGMIO_INTERNAL_ERROR_NON_FATAL("(boundary_dword + src_dword_index) < (frame_size/4)");
    return static_cast<std::uint32_t>(boundary_dword * 32 + p);
}

bool PGMIO_FIF_CONTENTS_20NM::create_reference_contents()
{
    m_generation_code = 1;
    set_standard_sections(false);
    PGMIO_ASSERT(get_total_frame_count() == 8);
    add_pr_inst_format(FIF_PR_INST_TEST, true, 0xDA4);
    add_pr_inst_format(FIF_PR_INST_SKIP_RIGHT, false, 0xAD34);
    add_pr_inst_format(FIF_PR_INST_FIRST_DATA, false, 0x1A1C6);
    add_pr_inst_format(FIF_PR_INST_REGULAR_DATA, false, 0);
    add_pr_inst_format(FIF_PR_INST_LAST_DATA, false, 0x9F42);
    add_pr_inst_format(FIF_PR_INST_TEST, true, 0x1A7A);
    m_cram_frame_general_info_types = {FIF_CRAM_FRAME_INFO_SIZE, FIF_CRAM_FRAME_INFO_SEGMENT_COUNT,
                                       FIF_CRAM_FRAME_INFO_FIRST_SEGMENT_SIZE,
                                       FIF_CRAM_FRAME_INFO_REGULAR_SEGMENT_SIZE};
    // Columns are frame, bs_id, address, mask id and v. Addresses are packed in bs_id order up to
    // frame 3 and then from frame 7 back to 4, each advancing by descriptor_size(v, 1, 2): frame 1
    // at 64 with v=1 takes 28, so frame 2 sits at 92. Changing a v moves the addresses behind it.
    const std::uint32_t rows[8][5] = {{0, 0, 32, 0, 0},    {1, 1, 64, 1, 1},   {2, 2, 92, 0xFFFFFFFFu, 2},
                                      {3, 3, 116, 0xFFFFFFFFu, 0}, {4, 6, 248, 2, 6}, {5, 7, 220, 3, 12},
                                      {6, 8, 188, 0, 0},   {7, 9, 148, 4, 15}};
    std::vector<PGMIO_FIF_CRAM_FRAME> records;
    for (const auto& row : rows)
    {
        const std::uint32_t v = row[4];
        // The mask id 0xFFFFFFFF becomes -1 in the signed field.
        records.push_back({row[0], row[2], row[1], static_cast<std::int32_t>(row[3]),
                           static_cast<std::uint8_t>(v != 0 ? 2 * v + 1 : 0),
                           v != 0 ? FIF_CRAM_FRAME_W4_FRAME : FIF_CRAM_FRAME_NORMAL});
    }
    fill_reference(records, 256, {{0, 7}, {8, 15}, {16, 23}, {24, 27}, {28, 31}});
    // These values agree with w=2 and a=1, the sizes behind the addresses in rows.
    m_cram_frame_general_info[FIF_CRAM_FRAME_NORMAL] = {FIF_CRAM_FRAME_NORMAL, 32, 1, 8, 4};
    m_cram_frame_general_info[FIF_CRAM_FRAME_W4_FRAME] = {FIF_CRAM_FRAME_W4_FRAME, 0, 4, 8, 4};
    return true;
}
