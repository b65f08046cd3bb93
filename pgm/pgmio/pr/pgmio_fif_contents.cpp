// Fault-injection contents: set-up with the assistant and the PR generator, mask search and
// the contents dump.
#include "pgmio_fif_contents.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fidq_assistant.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_post_message.h"
#include "pgmio_pr_bits.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
// Each entry's position must equal its FIF_SECTION_TYPE value, because the lookup indexes the
// table directly: 3 gives "PR_INST_FORMAT". The END value 255 lies far outside the table and is
// handled in name_in.
const char* const k_section_names[] = {"RELEASE",
                                       "HEADER",
                                       "DEVICE",
                                       "PR_INST_FORMAT",
                                       "PR_INST_BITSTREAM",
                                       "PR_INST_BITSTREAM_MAP",
                                       "CRAM_FRAME_GENERAL_INFO",
                                       "CRAM_FRAME_INDEX_MAP",
                                       "CRAM_FRAME_BODY",
                                       "CRAM_FRAME_MASK",
                                       "CRAM_FRAME_MASK_MAP"};
// Indexed by FIF_PR_INST_TYPE, so a new instruction type needs its name at the matching position:
// 6 is "SKIP_RIGHT", 12 is "TEST".
const char* const k_inst_names[] = {"HEADER_DATA", "HEADER_MODE_SCRUB_DATA", "HEADER_MODE_PR_SETUP",
                                    "HEADER_MODE_PR_DATA", "HEADER_BOTTOM_DATA", "TAIL_DATA",
                                    "SKIP_RIGHT", "LOAD_FIRST_FRAME", "DATA",
                                    "FIRST_DATA", "LAST_DATA", "REGULAR_DATA",
                                    "TEST"};
// Indexed by FIF_PR_INST_COMPONENT_TYPE; the order must follow that enum, or the dump would label
// components wrongly.
const char* const k_component_names[] = {"OPCODE",
                                         "FILLER_0",
                                         "FILLER_1",
                                         "CRC_16",
                                         "FRAME_COUNT",
                                         "DATA",
                                         "DATA_LEN_OF_NEXT_FRAME",
                                         "PR_OPERATION",
                                         "FIRST_SEGMENT_LEN",
                                         "REGULAR_SEGMENT_LEN",
                                         "W4_INDICATOR"};
const char* const k_info_names[] = {"SIZE", "SEGMENT_COUNT", "FIRST_SEGMENT_SIZE", "REGULAR_SEGMENT_SIZE"};
const char* const k_frame_type_names[] = {"NORMAL", "W4_FRAME"};

// Looks `value` up in a name table whose length N the compiler deduces from the array argument, so
// adding a name widens the accepted range by itself. The result points to a string literal and
// never needs freeing.
template <std::size_t N>
const char* name_in(const char* const (&table)[N], int value, bool end_mark)
{
    // The sign test must come first: a negative value cast to size_t would turn into a huge
    // number, and the range test alone would then hide the reason for the rejection.
    if (value >= 0 && static_cast<std::size_t>(value) < N)
        return table[value];
    // 255 becomes "END" only for tables whose enum has an end mark; other values outside the table
    // give an empty string, never null, so callers can stream the result directly.
    return end_mark && value == 255 ? "END" : "";
}

// Marks an EDCRC bit that has no counterpart in the bitstream frame. translate_bit lets it pass as
// a valid answer, and build_frame_mask stores it as -1.
constexpr std::uint32_t k_no_bit = 0xFFFFFFFFu;

// The format attribute makes the compiler check the arguments against the format string, which a
// variadic function otherwise leaves unchecked.
std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so a result longer than 511 characters is cut off, still
// terminated. Keep it to short pieces; the dump streams paths and device names directly instead.
std::string printf_text(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
}  // namespace

const char* pgmio_fif_section_name(int section)
{
    return name_in(k_section_names, section, true);
}
// No end mark is passed, so FIF_PR_INST_NONE (255) prints as an empty string, unlike the END
// values of sections and components.
const char* pgmio_fif_pr_inst_name(int type)
{
    return name_in(k_inst_names, type, false);
}
const char* pgmio_fif_component_name(int type)
{
    return name_in(k_component_names, type, true);
}
const char* pgmio_fif_info_type_name(int type)
{
    return name_in(k_info_names, type, true);
}
const char* pgmio_fif_frame_type_name(int type)
{
    return name_in(k_frame_type_names, type, false);
}

bool PGMIO_FIF_UTIL::is_device_support_fid_ddb(const ZUR_UROICE* device) const
{
    // The order of the tests matters: each pointer is checked before it is used, and a device
    // without a PCF name is turned away before a path is derived from it.
    if (device == nullptr || device->get_info() == nullptr || !device->get_info()->support_fi ||
        device->get_pcf().empty())
        return false;
    const std::string path = FIDQ_ASSISTANT::fid_path(device->get_pcf());
    return !path.empty() && FIO_FILE_SYSTEM::exists(path);
}

// Ready at once, since no outside data has to be loaded. The device, assistant and generator
// pointers stay null, so methods that use the assistant, such as translate_frame and
// build_frame_mask, must not be called on such an object.
PGMIO_FIF_CONTENTS::PGMIO_FIF_CONTENTS(const FIO_PATH& path, std::uint32_t total_frame_count)
    : m_path(path), m_total_frame_count(total_frame_count), m_cram_frame_body(total_frame_count), m_ready(true)
{
}

// Gathers device and image from the single chain element, loads the assistant, then checks its
// data. m_ready stays false until the last statement, so an early return leaves a valid but
// unready object; callers must ask is_ready before building.
PGMIO_FIF_CONTENTS::PGMIO_FIF_CONTENTS(const FIO_PATH& path, std::deque<PGMIO_BIT_VECTOR*> frames,
                                       PGMIO_CCF* ccf_options, std::uint32_t rbf_crc32)
    : m_path(path), m_frames(std::move(frames)), m_rbf_crc32(rbf_crc32)
{
    PGMIO_ASSERT(ccf_options != NULL);
    const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf_options->get_device_chain(0, 0);
    PGMIO_ASSERT(chain.size() == 1);
    PGM_CHAIN_ELEMENT* element = chain.front();
    m_bitfield = element->get_bitfield();
    PGMIO_ASSERT(m_bitfield != NULL);
    m_device = element->get_device();
    PGMIO_ASSERT(m_device != NULL);
    const int family = m_device->get_family_type();
    // Serves only the trace line below; nothing else in the set-up depends on it.
    const bool v_series = family == 8 || family == 9 || family == 18 || family == 51;
    pgmio_debug_print("FIF_DEBUG: device                         = %s", m_device->get_name().c_str());
    pgmio_debug_print("FIF_DEBUG: family                         = %s", v_series ? "v-series" : "non v-series");
    pgmio_debug_print("FIF_DEBUG: element device                 = %s", m_device->get_name().c_str());
    pgmio_debug_print("FIF_DEBUG: element pcf family             = %s", m_device->get_family_pcf().c_str());
    pgmio_debug_print("FIF_DEBUG: element pcf                    = %s", m_device->get_pcf().c_str());
    pgmio_debug_print("FIF_DEBUG: element cram_non_w4_frame_size = %d", int(element->get_cram_non_w4_frame_size()));
    PGMIO_FIF_UTIL fif_util;
    PGMIO_ASSERT(fif_util.is_device_support_fid_ddb(element->get_device()));

    unsigned char* cram_address = m_bitfield->get_base_address();
    // Created before the data is checked, because the check needs get_fid. If the check fails, the
    // constructor still returns normally, so the destructor runs later and frees the assistant.
    m_fidq_assistant = new FIDQ_ASSISTANT(m_device->get_pcf(), cram_address, m_bitfield->get_bit_size(), false,
                                          m_device->get_pof_id());
    // The sensitivity map is optional: with an empty setting this whole step is skipped and the
    // build goes on without one.
    const std::string smh = cfg_get_value("user_defined_fif_smh_file", "");
    if (!smh.empty())
    {
        const FIO_PATH smh_path(smh);
        pgmio_debug_print("FIF_DEBUG: smh file                       = %s", smh_path.fullpath().c_str());
        if (cram_address != nullptr && m_bitfield->get_bit_size() > 0)
        {
            // The checksum covers the whole CRAM image and is handed over together with the map
            // file, so it needs an image address and a bit size above zero.
            const std::uint32_t crc = ASHERBYL::lsb_calculate_crc32(cram_address, 0, m_bitfield->get_bit_size(), 0,
                                                                    0xC8DF352Fu, false, true);
            // An error code from the map is traced and does not stop the set-up. What counts later
            // is is_valid_smh, which build_frame_mask asks before it selects bits.
            const int code = m_fidq_assistant->set_smh(smh_path.fullpath(), crc);
            if (code != 0)
                pgmio_debug_print("FIF_DEBUG: smh returns error              = %d", code);
        }
        else
            PGMIO_INTERNAL_ERROR_NON_FATAL("cram_address != NULL && m_bitfield->get_bit_size() > 0");
    }
    pgmio_debug_print("FIF_DEBUG: is_valid_smh                   = %d", int(m_fidq_assistant->is_valid_smh()));

    // The data file is outside input: damaged, empty or with EDCRC frames that are not whole
    // bytes, it fails the write with a user error.
    const NPCF_FID* fid = m_fidq_assistant->get_fid();
    // Whole bytes are required because find_frame_mask compares masks with memcmp over bit size /
    // 8 bytes. A frame count of zero would leave no record to fill.
    if (fid == nullptr || fid->edcrc_frame_size == 0 || fid->edcrc_bit_size % 8 != 0)
    {
        data_error();
        return;
    }
    pgmio_debug_print("FIF_DEBUG: NPCF FID DDB:\n\t\t img_frame_size        = %d\n\t\t img_bit_size          = "
                      "%d\n\t\t bs_frame_size         = %d\n\t\t bs_bit_size           = %d\n\t\t "
                      "edcrc_frame_size      = %d\n\t\t edcrc_bit_size        = %d",
                      int(fid->img_frame_size), int(fid->img_bit_size), int(fid->bs_frame_size),
                      int(fid->bs_bit_size), int(fid->edcrc_frame_size), int(fid->edcrc_bit_size));
    // The count and the record vector are set together: translate_frame accepts an EDCRC frame
    // only below this count, which makes its result a valid index into m_cram_frame_body.
    m_total_frame_count = fid->edcrc_frame_size;
    m_cram_frame_body.assign(m_total_frame_count, PGMIO_FIF_CRAM_FRAME());
    // Created only once the data has been accepted, so an object that is not ready has a null
    // generator.
    m_pr_generator = new PGMIO_PR_BITS(ccf_options);
    m_cram_frame_index_map.clear();
    m_cram_frame_img_bit_map.clear();
    m_ready = true;
}

// Frees what this object owns: assistant, generator, masks and instruction bitstreams. The frames,
// the bitfield and the device belong to others and are left alone. Deleting the null pointers of a
// reference build does nothing.
PGMIO_FIF_CONTENTS::~PGMIO_FIF_CONTENTS()
{
    delete m_fidq_assistant;
    delete m_pr_generator;
    for (auto& entry : m_cram_frame_masks)
        delete entry.second;
    for (auto& entry : m_pr_inst_bitstreams)
        delete entry.second;
}

// Without a device there is no PCF name to derive a path from, so the result is empty.
std::string PGMIO_FIF_CONTENTS::fid_path() const
{
    return m_device != nullptr ? FIDQ_ASSISTANT::fid_path(m_device->get_pcf()) : std::string();
}

// The constant false lets a failing build step post the message and leave in one statement,
// `return data_error();`.
bool PGMIO_FIF_CONTENTS::data_error() const
{
    pgmio_post_message(msg_EPGMIO_INVALID_FILE(fid_path(), "fault-injection data"));
    return false;
}

// Translates in two steps, bitstream frame to image frame to EDCRC frame, checking validity before
// each conversion. A false result has two meanings, told apart by `bad`: cleared, the frame has no
// EDCRC counterpart and may be skipped; set, the data contradicts its own frame count.
bool PGMIO_FIF_CONTENTS::translate_frame(std::uint32_t bs_frame, std::uint32_t& edcrc, bool& bad) const
{
    bad = false;
    const FIDQ_ASSISTANT* a = m_fidq_assistant;
    if (!a->valid_bs_to_img_frame(bs_frame))
        return false;
    const std::uint32_t image = a->convert_bs_to_img_frame(bs_frame);
    if (!a->valid_img_to_edcrc_frame(image))
        return false;
    edcrc = a->convert_img_to_edcrc_frame(image, false);
    // With 100 EDCRC frames, 99 is accepted and 100 sets `bad`. `edcrc` has already been
    // overwritten by then, so use it only after a true result.
    bad = edcrc >= get_total_frame_count();
    return !bad;
}

// Both outputs are written even when the result is false. A missing bitstream bit is allowed, a
// missing image bit is not: 0xFFFFFFFF as `img_bit` fails the range test.
bool PGMIO_FIF_CONTENTS::translate_bit(std::uint32_t edcrc_bit, std::uint32_t& bs_bit, std::uint32_t& img_bit) const
{
    const NPCF_FID* fid = m_fidq_assistant->get_fid();
    bs_bit = m_fidq_assistant->convert_edcrc_to_bs_bit(edcrc_bit, true);
    img_bit = m_fidq_assistant->convert_edcrc_to_img_bit(edcrc_bit, true);
    // The 0x7FFFFFFF limits exist because build_frame_mask stores both values as int, where larger
    // ones would collide with the negative marker.
    return (bs_bit == k_no_bit || bs_bit < fid->bs_bit_size) && img_bit < fid->img_bit_size && img_bit <= 0x7FFFFFFFu &&
           (bs_bit == k_no_bit || bs_bit <= 0x7FFFFFFFu);
}

// Walks the stored masks one by one; the map is ordered by id, so the first match is the lowest.
// The cost grows with the number of distinct masks, not with the number of frames.
int PGMIO_FIF_CONTENTS::find_frame_mask(const PGMIO_BIT_VECTOR* mask) const
{
    PGMIO_ASSERT(mask);
    for (const auto& [id, stored] : m_cram_frame_masks)
    {
        const std::uint32_t bitstream_bit_count = stored->get_bit_size();
        // Equal sizes are required before memcmp, which would otherwise read past the end of the
        // shorter mask.
        if (bitstream_bit_count != mask->get_bit_size())
            continue;
        PGMIO_ASSERT(bitstream_bit_count % 8 == 0);
        if (std::memcmp(stored->get_base_address(), mask->get_base_address(), bitstream_bit_count / 8) == 0)
            return id;
    }
    return -1;
}

// The id is the current map size, so ids run 0, 1, 2 without gaps as long as nothing is erased. No
// search for duplicates happens here; build_frame_mask calls find_frame_mask first.
int PGMIO_FIF_CONTENTS::add_frame_mask(PGMIO_BIT_VECTOR* mask)
{
    const int id = static_cast<int>(m_cram_frame_masks.size());
    m_cram_frame_masks[id] = mask;
    return id;
}

// Uses the same numbering as add_frame_mask but in a separate map, so a mask and an instruction
// bitstream can share an id number.
int PGMIO_FIF_CONTENTS::add_pr_inst_bitstream(PGMIO_BIT_VECTOR* bitstream)
{
    const int id = static_cast<int>(m_pr_inst_bitstreams.size());
    m_pr_inst_bitstreams[id] = bitstream;
    return id;
}

// Asks the assistant about each bit of the frame, collects the flippable ones in a new mask, then
// reuses an equal stored mask or stores this one. `id` is set only when the result is true.
bool PGMIO_FIF_CONTENTS::build_frame_mask(std::uint32_t edcrc, bool fill_maps, int& id)
{
    PGMIO_ASSERT(get_fidq_assistant() != NULL);
    const NPCF_FID* fid = m_fidq_assistant->get_fid();
    PGMIO_ASSERT(fid != NULL);
    const std::uint32_t bits = fid->edcrc_bit_size;
    auto* bv = new PGMIO_BIT_VECTOR(bits, false, PGMIO_FIF_FRAME_MASK_BS);
    const bool valid = m_fidq_assistant->is_valid_smh();
    unsigned count = 0;
    for (std::uint32_t i = 0; i < bits; ++i)
    {
        if (m_fidq_assistant->is_cram_bit(edcrc, i, valid))
        {
            // Bits are stored least significant first: bit 10 lands in byte 1 as 0x04.
            bv->get_base_address()[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
            ++count;
        }
        // The maps grow by one entry per EDCRC bit and are never cleared here, so only one frame
        // may be built with `fill_maps`; a second would append its entries behind the first.
        if (fill_maps)
        {
            std::uint32_t b = 0, m = 0;
            if (!translate_bit(i, b, m))
            {
                // The mask has not been stored yet, so this exit has to free it.
                delete bv;
                return data_error();
            }
            // translate_bit has already limited real bit numbers to the int range, so -1 can only
            // mean that there is no bitstream bit.
            m_cram_frame_index_map.push_back(b == k_no_bit ? -1 : static_cast<int>(b));
            m_cram_frame_img_bit_map.push_back(static_cast<int>(m));
        }
    }
    // A frame without flippable bits gets no mask, so no all-zero mask takes up an id. Its maps,
    // if asked for, have been filled by now.
    if (count == 0)
    {
        delete bv;
        id = -1;
        return true;
    }
    // From here the new mask has one of two fates: freed when an equal one is stored, or handed to
    // the map, which owns it from then on.
    id = find_frame_mask(bv);
    if (id >= 0)
        delete bv;
    else
        id = add_frame_mask(bv);
    return true;
}

// The opcode carries both length and fill value: 0x04A5 gives 4 bytes of 0xA5, a 32-bit vector.
// Only the low 16 bits matter, and the length is at most 255 bytes. The caller owns the result.
PGMIO_BIT_VECTOR* PGMIO_FIF_CONTENTS::create_test_bitstream(std::uint32_t opcode)
{
    const unsigned n = (opcode >> 8) & 0xFF;
    auto* pr_inst_bv = new PGMIO_BIT_VECTOR(8ul * n, false, PGMIO_FIF_PR_INST_BS);
    std::memset(pr_inst_bv->get_base_address(), static_cast<int>(opcode & 0xFF), n);
    return pr_inst_bv;
}

// Static formats carry a bitstream id and no components; the others carry components and keep the
// id -1. The virtual calls let each generation supply its own content. Formats are kept in the
// order of the calls.
void PGMIO_FIF_CONTENTS::add_pr_inst_format(FIF_PR_INST_TYPE type, bool is_static, std::uint32_t opcode)
{
    PGMIO_FIF_PR_INST_FORMAT_RECORD format;
    format.inst_type = type;
    format.trait = is_static ? 1 : 0;
    format.opcode = opcode;
    if (is_static)
    {
        // A bitstream the generator could not make still takes its id, as an empty piece.
        PGMIO_BIT_VECTOR* bitstream = create_static_pr_inst_bitstream(type, opcode);
        if (bitstream == nullptr)
            bitstream = new PGMIO_BIT_VECTOR(0ul, false, PGMIO_FIF_PR_INST_BS);
        format.bitstream_id = add_pr_inst_bitstream(bitstream);
    }
    else
        format.components = get_pr_inst_components(type);
    m_pr_inst_formats.push_back(std::move(format));
}

// The list is built on the first call and shared afterwards, so the returned reference stays valid
// until the program ends.
const std::vector<PGMIO_FIF_PR_INST_COMPONENT>& PGMIO_FIF_CONTENTS::skip_right_components()
{
    // Values are 16 bits wide, and brace initialization rejects a constant that does not fit; the
    // last filler, 0x8000 (32768), still does.
    static const std::vector<PGMIO_FIF_PR_INST_COMPONENT> components = {{FIF_PR_INST_COMPONENT_OPCODE, 32},
                                                                        {FIF_PR_INST_COMPONENT_FRAME_COUNT, 32},
                                                                        {FIF_PR_INST_COMPONENT_FILLER_0, 16},
                                                                        {FIF_PR_INST_COMPONENT_CRC_16, 16},
                                                                        {FIF_PR_INST_COMPONENT_FILLER_0, 0x8000}};
    return components;
}

// Replaces any earlier list, so calling it again does not duplicate sections.
void PGMIO_FIF_CONTENTS::set_standard_sections(bool release)
{
    m_sections.clear();
    if (release)
        m_sections.push_back(FIF_SECTION_RELEASE);
    // This is file order, not enum order: both map sections come before the sections with the
    // bitstreams and masks, and END must stay last.
    for (int s : {FIF_SECTION_HEADER, FIF_SECTION_DEVICE, FIF_SECTION_PR_INST_FORMAT, FIF_SECTION_PR_INST_BITSTREAM_MAP,
                  FIF_SECTION_CRAM_FRAME_MASK_MAP, FIF_SECTION_CRAM_FRAME_GENERAL_INFO, FIF_SECTION_CRAM_FRAME_INDEX_MAP,
                  FIF_SECTION_CRAM_FRAME_BODY, FIF_SECTION_PR_INST_BITSTREAM, FIF_SECTION_CRAM_FRAME_MASK,
                  FIF_SECTION_END})
        m_sections.push_back(s);
}

void PGMIO_FIF_CONTENTS::trace_totals(const char* title, std::uint32_t bs_frames) const
{
    unsigned stored = 0, w4 = 0, normal = 0, sensitive = 0;
    for (const PGMIO_FIF_CRAM_FRAME& r : m_cram_frame_body)
    {
        // Address 0 is the default of a record, so it marks a frame the walk has not filled.
        // Without this test untouched records would count as sensitive, since their default
        // `mask_id` is 0.
        if (r.address == 0)
            continue;
        ++stored;
        (r.type == FIF_CRAM_FRAME_W4_FRAME ? w4 : normal) += 1;
        sensitive += r.mask_id >= 0 ? 1 : 0;
    }
    pgmio_debug_print("%s\n\t\t total bs frame        = %d\n\t\t total edcrc frame     = %d\n\t\t count_w4_frame        "
                      "= %d\n\t\t count_non_w4_frame    = %d\n\t\t count_sensitive_frame = %d\n\t\t "
                      "get_total_frame_count = %d\n\t\t count_frame_mask      = %lu\n\t\t count_frame_template  = %lu",
                      title, int(bs_frames), int(stored), int(w4), int(normal), int(sensitive),
                      int(m_total_frame_count), static_cast<unsigned long>(m_cram_frame_masks.size()),
                      static_cast<unsigned long>(m_cram_frame_general_info.size()));
}

// Stores each record at its own frame number and makes one mask per byte range. Every record's
// `frame` must lie below the total frame count given to the constructor; no check is made here.
void PGMIO_FIF_CONTENTS::fill_reference(const std::vector<PGMIO_FIF_CRAM_FRAME>& records, unsigned mask_bits,
                                        const std::vector<std::pair<unsigned, unsigned>>& mask_bytes)
{
    for (const PGMIO_FIF_CRAM_FRAME& r : records)
        m_cram_frame_body[r.frame] = r;
    for (const auto& [first, last] : mask_bytes)
    {
        // Both ends of the range are included: the pair (2, 4) sets bytes 2, 3 and 4. `last` must
        // lie below mask_bits / 8. Masks are not compared with each other, so ids follow the order
        // of the pairs.
        auto* mask = new PGMIO_BIT_VECTOR(mask_bits, false, PGMIO_FIF_FRAME_MASK_BS);
        std::memset(mask->get_base_address() + first, 0xFF, last - first + 1);
        add_frame_mask(mask);
    }
    // The reference map simply reverses the bits: with 8 mask bits, EDCRC bit 0 maps to 7 and bit
    // 7 to 0.
    m_cram_frame_index_map.clear();
    // The decrement inside the condition lets the unsigned counter reach 0 and stop, where `i >=
    // 0` would never be false.
    for (unsigned i = mask_bits; i-- > 0;)
        m_cram_frame_index_map.push_back(static_cast<int>(i));
}

// A dump that is switched off counts as success, so callers need not know about the switch.
bool PGMIO_FIF_CONTENTS::dump_contents() const
{
    if (!cfg_is_on("pgmio_fif_dump", false))
        return true;
    // The extension is changed on a copy; m_path must keep the path of the real output.
    FIO_PATH path = m_path;
    path.set_extension("fif.dump.txt");
    PGMIO_OUTPUT_STREAM out_file;
    if (!out_file.open(path.fullpath()))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), out_file.refused())));
        return false;
    }
    const std::string stars = "**************************************";
    auto block = [&](const char* title) { out_file << stars << "\n" << title << "\n" << stars << "\n"; };
    block(";; General");
    out_file << "File path      : " << m_path.fullpath() << "\n";
    // Reference builds have no device, so the name is left blank.
    out_file << "Device         : " << (m_device != nullptr ? m_device->get_name() : std::string()) << "\n\n";
    block(";; FIF sections");
    for (int s : m_sections)
        out_file << "\t" << pgmio_fif_section_name(s) << "\n";
    out_file << "\n";
    block(";; FIF PR instructions");
    for (const PGMIO_FIF_PR_INST_FORMAT_RECORD& f : m_pr_inst_formats)
    {
        out_file << "\t" << pgmio_fif_pr_inst_name(f.inst_type) << "\n";
        out_file << printf_text("\t\ttrait        => 0x%02x\n", unsigned(f.trait));
        // -1 is the default that add_pr_inst_format leaves on formats that are not static.
        if (f.bitstream_id == -1)
            out_file << "\t\tbitstream_id => -\n";
        else
            out_file << "\t\tbitstream_id => " << f.bitstream_id << "\n";
        out_file << printf_text("\t\topcode       => 0x%08x\n", unsigned(f.opcode));
        out_file << "\t\tComponents   => ";
        for (const PGMIO_FIF_PR_INST_COMPONENT& c : f.components)
        {
            // The end mark has no value worth printing; other components appear as name and value,
            // such as "OPCODE(32)".
            if (c.type == FIF_PR_INST_COMPONENT_END)
                out_file << "END";
            else
                out_file << pgmio_fif_component_name(c.type) << "(" << c.value << ") ";
        }
        out_file << "\n";
    }
    out_file << "\n";
    block(";; FIF PR instruction bitstreams");
    for (const auto& [id, bv] : m_pr_inst_bitstreams)
        out_file << "\tbitstream[" << id << "] : bit_size(" << bv->get_bit_size() << ")\n";
    out_file << "\n";
    block(";; FIF cram frame general info types");
    for (FIF_CRAM_FRAME_INFO_TYPE t : m_cram_frame_general_info_types)
        out_file << "\t" << pgmio_fif_info_type_name(t) << (t == FIF_CRAM_FRAME_INFO_END ? "" : " ") << "\n";
    out_file << "\n";
    block(";; FIF cram frame templates");
    for (const auto& [type, t] : m_cram_frame_general_info)
        out_file << "\tframe_type[" << pgmio_fif_frame_type_name(type) << "] : size(" << t.size << ")\tsegment("
                 << t.segment << ")\tfirst_segment_size(" << t.first_segment_size << ")\tregular_segment_size("
                 << t.regular_segment_size << ")\n";
    out_file << "\n";
    block(";; FIF cram frame body");
    out_file << "\tTotal Frame Count : " << m_total_frame_count << "\n";
    // Lists every record, including those still at their defaults, while trace_totals leaves out
    // records with address 0.
    for (const PGMIO_FIF_CRAM_FRAME& r : m_cram_frame_body)
    {
        out_file << printf_text("\tframe[%-5d] : type(%s) \ttrait(0x%02x) \taddress(0x%08x) \tbs_id(%u) \t",
                                int(r.frame), pgmio_fif_frame_type_name(r.type), unsigned(r.trait),
                                unsigned(r.address), unsigned(r.bs_id));
        if (r.mask_id == -1)
            out_file << "mask_id(-) \n";
        else
            out_file << "mask_id(" << r.mask_id << ") \n";
    }
    out_file << "\n";
    block(";; FIF cram frame mask");
    out_file << "\tTotal Mask Count : " << m_cram_frame_masks.size() << "\n";
    for (const auto& [id, bv] : m_cram_frame_masks)
        out_file << printf_text("\tmask[%-5d] : bit_size(%u)\n", id, unsigned(bv->get_bit_size()));
    out_file << "\n";
    block(";; FIF edcrc to bs bit index mapping (internal use only)");
    out_file << "\tEDCRC : BS    : IMG\n";
    // The position in the vector is the EDCRC bit number; the stored value is the bitstream bit,
    // printed as -1 where there is none.
    for (std::size_t i = 0; i < m_cram_frame_index_map.size(); ++i)
    {
        // The reference builds have no image-bit entries: "-" stands for a missing one.
        const std::string img = i < m_cram_frame_img_bit_map.size()
                                    ? printf_text("%-5d", m_cram_frame_img_bit_map[i])
                                    : printf_text("%-5s", "-");
        out_file << printf_text("\t%-5d : %-5d : ", int(i), m_cram_frame_index_map[i]) << img << "\n";
    }
    out_file << "\n";
    // The writes above are not checked one by one, so the result of closing the file decides
    // whether the dump succeeded.
    if (!out_file.close())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
        return false;
    }
    return true;
}
