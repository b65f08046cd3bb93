// The fault-injection file writer: sections as byte-aligned pieces, the two map sections filled
// once every offset is known, the file written whole through a temporary, and the piece dump.
#include "pgmio_fif_contents.h"

#include "cfg.h"
#include "pgmio_bit_vector.h"
#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "pgmio_output_file.h"
#include "qtl.h"
#include "ver.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstdio>

namespace
{
// Every byte of the file must lie below 4 GiB: the map sections store u32 offsets.
constexpr std::uint64_t k_file_limit = 0x100000000ull;
}  // namespace

// Writes the low `bits` bits of `value` at bit `at` of the piece. The value is first split by
// shifts, lowest byte first, so the result does not depend on the host's byte order: 0x1234 gives
// bytes[0] = 0x34 and bytes[1] = 0x12. At most 64 bits can be asked for, as the local array holds
// eight bytes, and the caller must keep at + bits within the piece.
void pgmio_fif_put(PGMIO_BIT_VECTOR* bv, std::uint64_t at, std::uint64_t value, unsigned bits)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    PGMIO_BIT_VECTOR::bit_set(bytes, 0, bv->get_base_address(), at, bits);
}

PGMIO_FIF_BITS::PGMIO_FIF_BITS(PGMIO_FIF_CONTENTS* contents) : m_fif_contents(contents) {}

// Only the pieces are owned. The pointers in m_map_sections refer to pieces that are also in this
// list, so they are not deleted a second time, and the contents object stays with the caller.
PGMIO_FIF_BITS::~PGMIO_FIF_BITS()
{
    for (PGMIO_BIT_VECTOR* bv : m_bv_list)
        delete bv;
}

// Adds a piece at the end of the file image and returns it for filling; the list keeps ownership.
// Since pieces are written in list order, m_byte_offset is the file offset the next one will get.
// Sizes must be whole bytes, as bits / 8 would drop a remainder and shift every later offset.
PGMIO_BIT_VECTOR* PGMIO_FIF_BITS::append(std::uint64_t bits, int type)
{
    // The sum may equal the limit, because the last byte then lies just below it: at offset
    // 0xFFFFFFF0 a piece of 128 bits fits and one of 136 does not. Once set, m_too_large makes
    // every later append return null, so the section writers simply return and generate_bitstream
    // reports the failure once.
    if (m_too_large || bits > 0xFFFFFFFFull || m_byte_offset + bits / 8 > k_file_limit)
    {
        m_too_large = true;
        return nullptr;
    }
    auto* bv = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(bits), false, PGMIO_BIT_VECTOR_TYPE(type));
    m_bv_list.push_back(bv);
    m_byte_offset += bits / 8;
    return bv;
}

// No terminator is stored: the length of the text is known only from the section header written
// before it.
void PGMIO_FIF_BITS::append_text(const std::string& text)
{
    PGMIO_BIT_VECTOR* bv = append(8ull * text.size(), PGMIO_GENERAL_BV_FRAME);
    if (bv != nullptr)
        std::copy(text.begin(), text.end(), bv->get_base_address());
}

// Five bytes precede a section's body: the section number in one byte, then the body's size in
// bits as 32 bits. The size leaves out these five bytes, so a text of 10 characters is announced
// as 80. It must match what the caller appends next, because nothing compares the two.
void PGMIO_FIF_BITS::write_section_header(int section, std::uint64_t bits)
{
    PGMIO_ASSERT(section < FIF_SECTION_LAST);
    // A size that does not fit the 32-bit field sets the flag before the append, which then
    // refuses the header as well.
    if (bits > 0xFFFFFFFFull)
        m_too_large = true;
    PGMIO_BIT_VECTOR* bv = append(40, PGMIO_GENERAL_BV_FRAME);
    if (bv == nullptr)
        return;
    pgmio_fif_put(bv, 0, static_cast<unsigned>(section), 8);
    pgmio_fif_put(bv, 8, bits, 32);
}

void PGMIO_FIF_BITS::write_release_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_RELEASE);
    // Skips the whole section, header included, so the file starts directly with the next section
    // in the list instead of an empty release entry.
    if (cfg_is_on("pgmio_test_skip_pof_creator_id", false))
        return;
    const std::string text = ver_get_dovrel_product_name() + " " + ver_get_full_version(true);
    write_section_header(section, 8ull * text.size());
    append_text(text);
}

void PGMIO_FIF_BITS::write_header_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_HEADER);
    write_section_header(section, 64);
    PGMIO_BIT_VECTOR* bv = append(64, PGMIO_GENERAL_BV_FRAME);
    if (bv == nullptr)
        return;
    // Layout of the 64 bits: the constant 1 in byte 0, the CRC in bytes 2 to 5 and the generation
    // code in byte 6. Bytes 1 and 7 are not written and keep what the new vector holds. Only the
    // low four bits of the generation code survive, so 0x1A is stored as 0x0A.
    pgmio_fif_put(bv, 0, 1, 8);
    pgmio_fif_put(bv, 16, m_fif_contents->m_rbf_crc32, 32);
    pgmio_fif_put(bv, 48, m_fif_contents->m_generation_code & 0xF, 8);
}

void PGMIO_FIF_BITS::write_device_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_DEVICE);
    // Without a device the name is the literal "TEST", which gives a body of 32 bits.
    const std::string text = m_fif_contents->m_device != nullptr ? m_fif_contents->m_device->get_name() : "TEST";
    write_section_header(section, 8ull * text.size());
    append_text(text);
}

void PGMIO_FIF_BITS::write_pr_inst_format_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_PR_INST_FORMAT);
    const auto& formats = m_fif_contents->m_pr_inst_formats;
    // The size is needed before the records because the header precedes them. It starts at 8 for
    // the closing 0xFF. A record with trait bit 0 set takes 24 bits; any other takes 56 plus 24
    // for each component. One record of the first kind and one with two components give 8 + 24 +
    // 104 = 136 bits.
    std::uint64_t bits = 8;
    for (const PGMIO_FIF_PR_INST_FORMAT_RECORD& f : formats)
        bits += (f.trait & 1) != 0 ? 24 : 56 + 24 * f.components.size();
    write_section_header(section, bits);
    for (const PGMIO_FIF_PR_INST_FORMAT_RECORD& f : formats)
    {
        const bool is_static = (f.trait & 1) != 0;
        // Each record is a piece of its own, sized by the same formula as the sum above; a change
        // to the record layout has to be made in both places and in the writes below.
        PGMIO_BIT_VECTOR* bv = append(is_static ? 24 : 56 + 24 * f.components.size(), PGMIO_FIF_PR_INST_FORMAT);
        if (bv == nullptr)
            return;
        std::uint64_t index = 0;
        pgmio_fif_put(bv, index, static_cast<unsigned>(f.inst_type), 8);
        pgmio_fif_put(bv, index + 8, f.trait, 8);
        index += 16;
        if (is_static)
        {
            // Only the low 8 bits of the bitstream ID are kept.
            pgmio_fif_put(bv, index, static_cast<std::uint8_t>(f.bitstream_id), 8);
            index += 8;
        }
        else
        {
            pgmio_fif_put(bv, index, f.opcode, 32);
            index += 32;
            for (const PGMIO_FIF_PR_INST_COMPONENT& c : f.components)
            {
                pgmio_fif_put(bv, index, static_cast<unsigned>(c.type), 8);
                pgmio_fif_put(bv, index + 8, c.value, 16);
                index += 24;
            }
            // Ends the component list, which carries no count: the next byte is either another
            // component's type or this 0xFF.
            pgmio_fif_put(bv, index, 0xFF, 8);
            index += 8;
        }
        // Checks that the fields written fill the piece exactly, which catches a layout change
        // that was not carried into the size formula.
        PGMIO_ASSERT(index == bv->get_bit_size());
    }
    // A 0xFF where the next record's instruction type would stand ends the section; with no
    // formats at all it is the whole body.
    PGMIO_BIT_VECTOR* end = append(8, PGMIO_FIF_PR_INST_FORMAT);
    if (end != nullptr)
        pgmio_fif_put(end, 0, 0xFF, 8);
}

// Appends a copy of every piece and notes the file offset and byte length of each in `addr_map`,
// from which generate_bitstream later fills the matching map section. The pieces follow in
// ascending key order and the keys themselves are not written, so a map entry is found by its
// position.
void PGMIO_FIF_BITS::write_copies_section(int section, const std::map<int, PGMIO_BIT_VECTOR*>& pieces, int type,
                                          std::vector<std::pair<std::uint64_t, std::uint32_t>>& addr_map)
{
    std::uint64_t bits = 0;
    for (const auto& entry : pieces)
        bits += entry.second->get_bit_size();
    write_section_header(section, bits);
    for (const auto& entry : pieces)
    {
        const PGMIO_BIT_VECTOR* source = entry.second;
        // Both the copy and the recorded length count bytes, so a piece with a partial last byte
        // would lose its tail.
        PGMIO_ASSERT(source->get_bit_size() % 8 == 0);
        // Must be read before append, which moves m_byte_offset past the new piece. If the section
        // header ends at byte 5, a first piece of 100 bytes is recorded at 5 and the next at 105.
        const std::uint64_t offset = m_byte_offset;
        PGMIO_BIT_VECTOR* bv = append(source->get_bit_size(), type);
        if (bv == nullptr)
            return;
        std::copy(source->get_base_address(), source->get_base_address() + source->get_bit_size() / 8,
                  bv->get_base_address());
        addr_map.push_back({offset, source->get_bit_size() / 8});
    }
}

// Only reserves the space: the size follows from the number of pieces, but their offsets are
// unknown until all sections are laid out. The piece is remembered under its section number and
// filled at the end of generate_bitstream, so a map may stand before or after the data it
// describes.
void PGMIO_FIF_BITS::write_map_section(int section, std::uint64_t bits, int type)
{
    write_section_header(section, bits);
    if (PGMIO_BIT_VECTOR* bv = append(bits, type))
        m_map_sections[section] = bv;
}

void PGMIO_FIF_BITS::write_pr_inst_bitstream_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_PR_INST_BITSTREAM);
    write_copies_section(section, m_fif_contents->m_pr_inst_bitstreams, PGMIO_FIF_PR_INST_BS,
                         m_pr_inst_bitstream_addr_map);
}

void PGMIO_FIF_BITS::write_pr_inst_bitstream_map_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_PR_INST_BITSTREAM_MAP);
    // 64 bits per bitstream: a 32-bit file offset followed by a 32-bit length in bytes.
    write_map_section(section, 64ull * m_fif_contents->m_pr_inst_bitstreams.size(), PGMIO_FIF_PR_INST_BS_MAP);
}

void PGMIO_FIF_BITS::write_cram_frame_general_info_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_CRAM_FRAME_GENERAL_INFO);
    const auto& types = m_fif_contents->m_cram_frame_general_info_types;
    const auto& templates = m_fif_contents->m_cram_frame_general_info;
    // Each template takes 8 bits for its type, 40 for each info (8 for its kind, 32 for its value)
    // and 8 for a closing 0xFF; a last 0xFF ends the section. Two templates with four infos each
    // give 2 * (160 + 16) + 8 = 360 bits.
    const std::uint64_t bits = templates.size() * (types.size() * 40 + 16) + 8;
    write_section_header(section, bits);
    PGMIO_BIT_VECTOR* bv = append(bits, PGMIO_FIF_FRAME_GENERAL_INFO);
    if (bv == nullptr)
        return;
    std::uint64_t index = 0;
    bool valid = true;
    for (const auto& [type, t] : templates)
    {
        pgmio_fif_put(bv, index, static_cast<unsigned>(type), 8);
        index += 8;
        // The order of the infos is that of the type list and is the same for every template; each
        // value is preceded by its kind.
        for (FIF_CRAM_FRAME_INFO_TYPE info : types)
        {
            std::uint32_t value = 0;
            switch (info)
            {
            case FIF_CRAM_FRAME_INFO_SIZE: value = t.size; break;
            case FIF_CRAM_FRAME_INFO_SEGMENT_COUNT: value = t.segment; break;
            case FIF_CRAM_FRAME_INFO_FIRST_SEGMENT_SIZE: value = t.first_segment_size; break;
            case FIF_CRAM_FRAME_INFO_REGULAR_SEGMENT_SIZE: value = t.regular_segment_size; break;
            default:
            {
                const std::string text = "Found invalid cram frame info type " + std::to_string(int(info)) +
                                         " when generating bitstream";
                PGMIO_INTERNAL_ERROR_NON_FATAL(text.c_str());
                valid = false;
            }
            }
            if (!valid)
                break;
            pgmio_fif_put(bv, index, static_cast<unsigned>(info), 8);
            pgmio_fif_put(bv, index + 8, value, 32);
            index += 40;
        }
        if (!valid)
            break;
        pgmio_fif_put(bv, index, 0xFF, 8);
        index += 8;
    }
    if (valid)
    {
        // This second 0xFF stands where the next template's type would be and ends the list of
        // templates.
        pgmio_fif_put(bv, index, 0xFF, 8);
        index += 8;
    }
    PGMIO_ASSERT(index == bv->get_bit_size());
}

void PGMIO_FIF_BITS::write_cram_frame_index_map_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_CRAM_FRAME_INDEX_MAP);
    const auto& map = m_fif_contents->m_cram_frame_index_map;
    const std::uint64_t bits = 16ull * map.size();
    write_section_header(section, bits);
    PGMIO_BIT_VECTOR* bv = append(bits, PGMIO_FIF_FRAME_BODY);
    if (bv == nullptr)
        return;
    // Each entry keeps its low 16 bits, so a value of -1 is stored as 0xFFFF. The position in the
    // vector is the index; it is not written.
    for (std::size_t i = 0; i < map.size(); ++i)
        pgmio_fif_put(bv, 16ull * i, static_cast<std::uint32_t>(map[i]) & 0xFFFF, 16);
}

void PGMIO_FIF_BITS::write_cram_frame_body_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_CRAM_FRAME_BODY);
    const auto& body = m_fif_contents->m_cram_frame_body;
    // The section is sized by the total frame count, not by the number of records in the body, at
    // 72 bits (nine bytes) a record.
    const std::uint64_t bits = 72ull * m_fif_contents->get_total_frame_count();
    write_section_header(section, bits);
    PGMIO_BIT_VECTOR* bv = append(bits, PGMIO_FIF_FRAME_BODY);
    if (bv == nullptr)
        return;
    // Bounded by both counts: records beyond the total have no room and are left out, while
    // missing ones leave their nine bytes as the new vector holds them.
    for (std::size_t k = 0; k < body.size() && k < m_fif_contents->get_total_frame_count(); ++k)
    {
        const PGMIO_FIF_CRAM_FRAME& r = body[k];
        // Fields within a record: trait at bit 0, address at 8, mask ID at 40 and bitstream ID at
        // 56. Record 2 starts at bit 144, so its mask ID is at bit 184. The two IDs are cut to 16
        // bits.
        pgmio_fif_put(bv, 72ull * k, r.trait, 8);
        pgmio_fif_put(bv, 72ull * k + 8, r.address, 32);
        pgmio_fif_put(bv, 72ull * k + 40, static_cast<std::uint32_t>(r.mask_id) & 0xFFFF, 16);
        pgmio_fif_put(bv, 72ull * k + 56, r.bs_id & 0xFFFF, 16);
    }
}

void PGMIO_FIF_BITS::write_cram_frame_mask_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_CRAM_FRAME_MASK);
    write_copies_section(section, m_fif_contents->m_cram_frame_masks, PGMIO_FIF_FRAME_MASK_BS,
                         m_cram_frame_mask_addr_map);
}

void PGMIO_FIF_BITS::write_cram_frame_mask_map_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_CRAM_FRAME_MASK_MAP);
    // 32 bits per mask, for the file offset alone, unlike the bitstream map, which stores a length
    // as well.
    write_map_section(section, 32ull * m_fif_contents->m_cram_frame_masks.size(), PGMIO_FIF_FRAME_MASK_BS_MAP);
}

// The end mark is a single 0xFF byte in the place of a section number, with no size field after
// it, which is why it does not go through write_section_header.
void PGMIO_FIF_BITS::write_end_section(int section)
{
    PGMIO_ASSERT(section == FIF_SECTION_END);
    if (PGMIO_BIT_VECTOR* bv = append(8, PGMIO_GENERAL_BV_FRAME))
        pgmio_fif_put(bv, 0, 0xFF, 8);
}

// Lays the file out in memory in two passes: first each section in the order of m_sections, which
// is the order in the file, then the map sections, whose entries need the offsets gathered in the
// first pass. It has to run before write_fif_file, which only writes the pieces it finds.
bool PGMIO_FIF_BITS::generate_bitstream()
{
    PGMIO_ASSERT(m_fif_contents != NULL);
    for (int section : m_fif_contents->m_sections)
    {
        switch (section)
        {
        case FIF_SECTION_RELEASE: write_release_section(section); break;
        case FIF_SECTION_HEADER: write_header_section(section); break;
        case FIF_SECTION_DEVICE: write_device_section(section); break;
        case FIF_SECTION_PR_INST_FORMAT: write_pr_inst_format_section(section); break;
        case FIF_SECTION_PR_INST_BITSTREAM: write_pr_inst_bitstream_section(section); break;
        case FIF_SECTION_PR_INST_BITSTREAM_MAP: write_pr_inst_bitstream_map_section(section); break;
        case FIF_SECTION_CRAM_FRAME_GENERAL_INFO: write_cram_frame_general_info_section(section); break;
        case FIF_SECTION_CRAM_FRAME_INDEX_MAP: write_cram_frame_index_map_section(section); break;
        case FIF_SECTION_CRAM_FRAME_BODY: write_cram_frame_body_section(section); break;
        case FIF_SECTION_CRAM_FRAME_MASK: write_cram_frame_mask_section(section); break;
        case FIF_SECTION_CRAM_FRAME_MASK_MAP: write_cram_frame_mask_map_section(section); break;
        case FIF_SECTION_END: write_end_section(section); break;
        default:
        {
            const std::string text = "Found invalid section " + std::to_string(section) + " when generating bitstream";
            PGMIO_INTERNAL_ERROR_NON_FATAL(text.c_str());
        }
        }
        // A break inside the switch leaves only the switch, so the range is tested again here to
        // leave the loop. The end section is exempt by name, as its number is not required to lie
        // below FIF_SECTION_LAST.
        if (section < 0 || (section >= FIF_SECTION_LAST && section != FIF_SECTION_END))
            break;
    }
    // Tested before the maps are filled: after a refused append the address lists may be
    // incomplete. The false result also keeps write_fif_contents from writing a file.
    if (m_too_large)
    {
        pgmio_post_message(msg_EPGMIO_INVALID_FILE(fif_path().fullpath(), "Fault Injection"));
        return false;
    }
    for (auto& [section, bv] : m_map_sections)
    {
        if (section == FIF_SECTION_PR_INST_BITSTREAM_MAP)
        {
            // Entry k describes the k-th bitstream in key order: for k = 2 the offset goes to bit
            // 128 and the byte length to bit 160. The section reserved 64 bits for each bitstream,
            // so the recorded addresses fit.
            for (std::size_t k = 0; k < m_pr_inst_bitstream_addr_map.size(); ++k)
            {
                pgmio_fif_put(bv, 64ull * k, m_pr_inst_bitstream_addr_map[k].first, 32);
                pgmio_fif_put(bv, 64ull * k + 32, m_pr_inst_bitstream_addr_map[k].second, 32);
            }
        }
        else if (section == FIF_SECTION_CRAM_FRAME_MASK_MAP)
        {
            // The lengths recorded for the masks are not used here; only the offsets go into the
            // file.
            for (std::size_t k = 0; k < m_cram_frame_mask_addr_map.size(); ++k)
                pgmio_fif_put(bv, 32ull * k, m_cram_frame_mask_addr_map[k].first, 32);
        }
        else
        {
            const std::string text = "Found invalid section " + std::to_string(section) + " when building map section\n";
            PGMIO_INTERNAL_ERROR(text.c_str());
        }
    }
    return true;
}

// The extension is kept if it contains "fif" anywhere, otherwise it is replaced: "rbf" becomes
// "fif". The comparison is case-sensitive, so "FIF" is replaced too. The contents' own path is not
// changed, since a copy is edited.
FIO_PATH PGMIO_FIF_BITS::fif_path() const
{
    FIO_PATH path = m_fif_contents->m_path;
    if (path.extension().find("fif") == std::string::npos)
        path.set_extension("fif");
    return path;
}

// Writes the pieces one after another with nothing between them, which is what makes the offsets
// stored in the maps true. Expects generate_bitstream to have succeeded.
bool PGMIO_FIF_BITS::write_fif_file()
{
    PGMIO_ASSERT(m_fif_contents != NULL);
    const std::string name = fif_path().fullpath();
    pgmio_debug_print("Writing %s", name.c_str());
    bool result = true;
    PGMIO_OUTPUT_STREAM file;
    file.open(name);
    if (!file.good())
    {
        file.discard();
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(name, file.refused())));
        result = false;
    }
    else
    {
        for (const PGMIO_BIT_VECTOR* bv : m_bv_list)
        {
            const std::uint32_t bitstream_bit_count = bv->get_bit_size();
            PGMIO_ASSERT(bitstream_bit_count % 8 == 0);
            file.write(reinterpret_cast<const char*>(bv->get_base_address()), bitstream_bit_count / 8);
            // Stops at the first failed write; the state of the stream is tested again below to
            // choose between discarding and closing.
            if (!file.good())
                break;
        }
        // The target is replaced only by a whole file: a failed write leaves it as it was.
        if (!file.good())
        {
            file.discard();
            result = false;
        }
        else if (!file.close())
            result = false;
        // One message covers a failed write and a failed close, the latter because buffered data
        // may only reach the disk then.
        if (!result)
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(name));
    }
    // Runs after a failure too, and its result is ignored, so a dump that cannot be written does
    // not turn a good file into a failed one.
    dump_bv_list();
    return result;
}

// Returns true when the dump is switched off, as nothing was asked for and nothing failed.
bool PGMIO_FIF_BITS::dump_bv_list() const
{
    if (!cfg_is_on("pgmio_fif_dump", false))
        return true;
    FIO_PATH path = m_fif_contents->m_path;
    path.set_extension("fif.dump.bv_list.txt");
    PGMIO_OUTPUT_STREAM out_file;
    if (!out_file.open(path.fullpath()))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), out_file.refused())));
        return false;
    }
    int run = 0;
    std::uint64_t total = 0;
    const PGMIO_BIT_VECTOR* previous = nullptr;
    for (const PGMIO_BIT_VECTOR* bv : m_bv_list)
    {
        // Numbers the pieces within a run of equal types and restarts at 0 when the type changes:
        // types A, A, B, A are numbered 0, 1, 0, 0.
        run = previous != nullptr && previous->get_type() == bv->get_type() ? run + 1 : 0;
        previous = bv;
        const std::uint32_t bytes = bv->get_bit_size() / 8;
        total += bytes;
        out_file << "TYPE [" << pgmio_bit_vector_type_debug_name(bv->get_type()) << "][" << run << "] : byte_size("
                 << bytes << ")";
        for (std::uint32_t i = 0; i < bytes; ++i)
        {
            // Breaks the line before every 32nd byte, the first included, so the data starts on a
            // line of its own below the heading.
            if (i % 32 == 0)
                out_file << "\n\t";
            // Two hex digits, a blank and the terminating null fill the four characters exactly.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", bv->get_base_address()[i]);
            out_file << hex;
        }
        out_file << "\n\n";
    }
    out_file << "\n===========================================\n";
    out_file << "Total bit_vector count : " << m_bv_list.size() << "\n";
    out_file << "Total byte count       : " << total << "\n";
    if (!out_file.close())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
        return false;
    }
    return true;
}

bool PGMIO_FIF_BITS::write_fif_contents(PGMIO_FIF_CONTENTS* contents)
{
    PGMIO_FIF_BITS bits(contents);
    // The file is attempted only if the layout succeeded. The contents are dumped in either case,
    // so that a failed run can be examined as well, and that dump does not affect the result.
    bool written = bits.generate_bitstream() && bits.write_fif_file();
    contents->dump_contents();
    return written;
}
