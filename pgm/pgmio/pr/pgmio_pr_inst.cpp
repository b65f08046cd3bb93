// PR instructions: code words, encoders, serialisation and debug lines.
#include "pgmio_pr_inst.h"

#include "pgmio_pr_util.h"
#include "vessick_internal_error.h"

#include <cstdio>
#include <cstring>

// The text is passed separately from the condition, so a changed check needs its text changed too.
#define PR_REQUIRE(condition, text) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, text)

namespace {

typedef std::uint32_t DWORD;

// get_code_word indexes this table by position, so the order is fixed. The SCRUB, AND, OR and
// AND_NOT groups hold pairs for REG, LAST, FIRST and SINGLE, the W4 word second in each pair.
// Words repeat between groups, so a word alone does not identify its instruction.
const std::uint32_t k_code_words[PGMIO_PR_INST_SET_SIZE] = {
    0x00000, 0x368C1, 0x09F42, 0x3F783, 0x13E84, 0x25645, 0x1A1C6, 0x2C907,  // SCRUB
    0x27D08, 0x115C9, 0x2E24A, 0x18A8B, 0x3438C, 0x02B4D, 0x3DCCE, 0x0B40F,  // AND
    0x2B4D0, 0x1DC11, 0x22B92, 0x14353, 0x38A54, 0x0E295, 0x31516, 0x07DD7,  // OR
    0x1C52A, 0x064EC, 0x0FBAE, 0x193B0, 0x10CF2, 0x0AD34, 0x03276,           // control, address
    0x32760, 0x04FA1, 0x3B822, 0x0D0E3, 0x219E4, 0x17125, 0x286A6, 0x1EE67,  // AND_NOT
    0x25645, 0x368C1, 0x3F783, 0x2C907, 0x18A8B, 0x02B4D,                    // ERAM
    0x1A1C6, 0x00000, 0x09F42};                                              // operation-word data

// Indexed by the numeric value of PGMIO_PR_INST_CODE. The _EXT codes print like their plain forms,
// and codes 5 and 6 both print WRITE_LAST.
const char* const k_code_names[] = {
    "AND", "AND_NOT", "OR", "SCRUB", "LOAD_FIRST", "WRITE_LAST", "WRITE_LAST", "ERAM_WRITE_LAST", "PR_DONE",
    "CRAM_CONFIG_DONE", "ERAM_CONFIG_DONE", "CLEAR_AR", "SKIP_LEFT", "SKIP_RIGHT", "SKIP_UP", "SKIP_DOWN",
    "ASSERT_AR", "READ_FRAME", "ERAM_DATA", "AND", "AND_NOT", "OR", "SCRUB", "CB_HEADER_2", "MSEL_2", "SYNC_7",
    "EMODE_2", "PAD_6", "SYNC_8", "CRAM_ERAM_IV", "PAD_7", "SYNC_9", "PAD_8", "SYNC_10", "CRAM_ERAM_MSG_DIGEST",
    "PAD_9", "POSTAMBLE", "SYNC_11", "DYNAMIC_PAD"};

const std::uint32_t k_msel[33] = {0x3D24959B, 0x00010000, 0x01010001, 0x01000100, 0x01000001, 0x00010101,
                                  0x00010101, 0x01000000, 0x00000000, 0x00010001, 0x00010000, 0x00000000,
                                  0x00010001, 0x00000000, 0x00010000, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1,
                                  0, 1, 0, 0, 0xFFFFFFFF};

}  // namespace

const char* pgmio_pr_inst_code_name(std::uint32_t code)
{
    return code < sizeof(k_code_names) / sizeof(k_code_names[0]) ? k_code_names[code] : "UNKNOWN";
}

// PR_ILLEGAL_VALUE marks a field as not set yet, which the encoders and serialize_to test for. The
// op word starts at 0 instead, which serialisation takes as "none". The filler argument is kept
// only for PR_DONE, CLEAR_AR and ASSERT_AR.
PGMIO_PR_INST::PGMIO_PR_INST(const PGMIO_PR_INST_DESC& desc, std::uint32_t filler, bool crc_full_change_mask)
    : m_instruction_code{desc.code}, m_w4_type(desc.w4_type), m_frame_size(desc.frame_size),
      m_filler(PR_ILLEGAL_VALUE), m_value(PR_ILLEGAL_VALUE), m_op_word(0), m_crc(PR_ILLEGAL_VALUE),
      m_frame_number(PR_ILLEGAL_VALUE), m_crc_full_change_mask(crc_full_change_mask)
{
    if (m_instruction_code.has_filler_word())
        m_filler = filler;
}

// Picks the table entry from code, frame size and W4 type. A block code has no code word and ends
// in the fatal default, so serialize_to handles blocks before calling this.
std::uint32_t PGMIO_PR_INST::get_code_word() const
{
    const std::uint32_t code = m_instruction_code.code;
    unsigned index = 0;
    if (code <= INST_SCRUB)
    {
        // Group starts in enum order AND, AND_NOT, OR, SCRUB. An OR with LAST and W4 gives 16 + 2
        // + 1 = 19, word 0x14353.
        static const unsigned base[4] = {8, 31, 16, 0};
        index = base[code];
        switch (m_frame_size)
        {
        case REG: break;
        case LAST: index += 2; break;
        case FIRST: index += 4; break;
        case SINGLE: index += 6; break;
        default: PGMIO_INTERNAL_ERROR("Illegal Frame Size");
        }
        // NONE and NON_W4 share the first word of the pair.
        if (m_w4_type == W4)
            index += 1;
    }
    else if (code >= INST_ERAM_DATA && code <= INST_SCRUB_EXT)
    {
        // These groups run FIRST, REG, LAST, unlike the ones above, and have no SINGLE entry. The
        // four _EXT codes share entries 45 to 47; only the op word tells their operations apart.
        index = code == INST_ERAM_DATA ? 39 : 45;
        switch (m_frame_size)
        {
        case FIRST: break;
        case REG: index += 1; break;
        case LAST: index += 2; break;
        default: PGMIO_INTERNAL_ERROR("Illegal Frame Size");
        }
    }
    else
    {
        switch (code)
        {
        case INST_LOAD_FIRST:
        case INST_READ_FRAME: index = 24; break;
        case INST_WRITE_LAST:
        case INST_WRITE_LAST_VALUE: index = 25; break;
        case INST_ERAM_WRITE_LAST: index = 43; break;
        case INST_PR_DONE:
        case INST_CRAM_CONFIG_DONE: index = 26; break;
        case INST_ERAM_CONFIG_DONE: index = 44; break;
        case INST_CLEAR_AR: index = 27; break;
        case INST_SKIP_LEFT:
        case INST_SKIP_UP: index = 28; break;
        case INST_SKIP_RIGHT:
        case INST_SKIP_DOWN: index = 29; break;
        case INST_ASSERT_AR: index = 30; break;
        default: PGMIO_INTERNAL_ERROR("Illegal Instruction");
        }
    }
    PGMIO_ASSERT(index < PGMIO_PR_INST_SET_SIZE);
    return k_code_words[index];
}

// The low four bits name the operation and the parameter's low 16 bits sit above them: OR_EXT with
// 5 gives 0x5E. The result is never 0, which lets serialize_to and the word count use 0 for "no op
// word". Only _EXT codes are accepted.
std::uint32_t PGMIO_PR_INST::get_op_word(std::uint32_t parameter) const
{
    std::uint32_t low;
    switch (m_instruction_code.code)
    {
    case INST_AND_EXT: low = 0x8; break;
    case INST_AND_NOT_EXT: low = 0x2; break;
    case INST_OR_EXT: low = 0xE; break;
    case INST_SCRUB_EXT: low = 0xC; break;
    default: PGMIO_INTERNAL_ERROR("Illegal Instruction");
    }
    return (parameter & 0xFFFFu) << 4 | low;
}

// Turns bytes into whole words, so size should be a multiple of four: of 10 bytes, the last 2 are
// left out. The empty-body check stops a second encoder from overwriting the first one's data.
void PGMIO_PR_INST::pack_body(const unsigned char* bytes, std::uint32_t size)
{
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    m_pr_body.assign(size / 4, 0);
    if (size >= 4)
        std::memcpy(m_pr_body.data(), bytes, (size / 4) * 4);  // little-endian host
    PR_REQUIRE(m_pr_body.size() == size / sizeof(DWORD), "m_pr_body.size() == size / sizeof(DWORD)");
}

// The head must list the words that serialize_to writes before the body, in the same order. The
// body has to be complete by now if it is covered; with_body is false where there is none or its
// zeros follow the CRC.
void PGMIO_PR_INST::set_crc(std::initializer_list<std::uint32_t> head, bool with_body)
{
    m_crc = pgmio_pr_calculate_crc(head, with_body ? m_pr_body.data() : nullptr,
                                   with_body ? static_cast<unsigned>(m_pr_body.size()) : 0, m_crc_full_change_mask);
}

// The frame number is kept for the debug line and is not serialised.
void PGMIO_PR_INST::encode_data(const unsigned char* bytes, std::uint32_t size, std::uint32_t frame_number)
{
    PR_REQUIRE(m_instruction_code.is_data_instruction(), "m_instruction_code.is_data_instruction()");
    pack_body(bytes, size);
    set_crc({get_code_word()}, true);
    m_frame_number = frame_number;
}

void PGMIO_PR_INST::encode_data_with_op(const unsigned char* bytes, std::uint32_t size, std::uint32_t frame_number,
                                        std::uint32_t op_parameter)
{
    PR_REQUIRE(m_instruction_code.is_data_instruction(), "m_instruction_code.is_data_instruction()");
    pack_body(bytes, size);
    // Set before the CRC, which covers it. get_op_word is fatal for a plain code, though the
    // family check above lets one through.
    m_op_word = get_op_word(op_parameter);
    set_crc({get_code_word(), m_op_word}, true);
    m_frame_number = frame_number;
}

void PGMIO_PR_INST::encode_hps_data(const unsigned char* bytes, std::uint32_t size, std::uint32_t dra0_length,
                                    std::uint32_t dra1_2_3_length, std::uint32_t frame_number)
{
    PR_REQUIRE(m_instruction_code.is_data_instruction(), "m_instruction_code.is_data_instruction()");
    pack_body(bytes, size);
    PR_REQUIRE(!m_pr_body.empty(), "!m_pr_body.empty()");
    PR_REQUIRE(m_pr_body[0] == 0, "m_pr_body[0] == 0");
    // The length word must be in place before set_crc, since the CRC covers the body. Lengths
    // 3,332 and 3,334 give 0x3410D060.
    m_pr_body[0] = dra0_length << 18 | (dra1_2_3_length & 0xFFFFu) << 4;
    m_op_word = get_op_word(0);
    set_crc({get_code_word(), m_op_word}, true);
    m_frame_number = frame_number;
}

// The skip codes carry the amount as their value, followed after the CRC by that many zero words:
// 3 gives code word, 3, CRC and three zeros. The amount must be at least 1, as serialize_to
// requires a body here. CLEAR_AR and ASSERT_AR ignore it and carry the filler word.
void PGMIO_PR_INST::encode_ar(std::uint32_t amount)
{
    PR_REQUIRE(m_instruction_code.is_ar_instruction(), "m_instruction_code.is_ar_instruction()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    if (m_instruction_code.has_value())
    {
        PR_REQUIRE(m_value == PR_ILLEGAL_VALUE, "m_value == PR_ILLEGAL_VALUE");
        PR_REQUIRE(amount != PR_ILLEGAL_VALUE, "amount != PR_ILLEGAL_VALUE");
        m_value = amount;
        m_pr_body.assign(amount, 0);
        set_crc({get_code_word(), m_value}, false);
    }
    else
        set_crc({get_code_word(), m_filler}, false);
}

void PGMIO_PR_INST::encode_cb_count(std::uint32_t read_or_write_count, std::uint32_t pr_done_filler_count)
{
    PR_REQUIRE(m_instruction_code.is_cb_instruction(), "m_instruction_code.is_cb_instruction()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    if (m_instruction_code == INST_PR_DONE)
    {
        PR_REQUIRE(m_filler == PR_FILLER, "m_filler == PR_FILLER");
        PR_REQUIRE(read_or_write_count == 0, "read_or_write_count == 0");
        set_crc({get_code_word(), m_filler}, false);
    }
    else
    {
        // These zero words come before the CRC and are covered by it: LOAD_FIRST with a count of 3
        // serialises as code word, three zeros and CRC.
        m_pr_body.assign(read_or_write_count, 0);
        set_crc({get_code_word()}, true);
    }
    // PR_DONE gets its zero words only now, after the CRC was computed, because they follow it in
    // the stream.
    if (m_instruction_code.has_filler_after_crc())
    {
        PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
        PR_REQUIRE((pr_done_filler_count == 4) || (pr_done_filler_count == 10) || (pr_done_filler_count == 36),
                   "(pr_done_filler_count == 4) || (pr_done_filler_count == 10) || (pr_done_filler_count == 36)");
        m_pr_body.assign(pr_done_filler_count, 0);
    }
}

// Packs both halves into the value word and adds `low` zero words after the CRC: low 4 and high 2
// give 0x00020004 and four zeros. Those zeros are not in the CRC, and low must not be 0, since
// serialize_to requires a body.
void PGMIO_PR_INST::encode_cb_value(std::uint32_t low, std::uint32_t high)
{
    PR_REQUIRE(m_instruction_code.is_cb_instruction(), "m_instruction_code.is_cb_instruction()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    PR_REQUIRE(m_value == PR_ILLEGAL_VALUE, "m_value == PR_ILLEGAL_VALUE");
    if (m_instruction_code.has_value())
        m_value = high << 16 | (low & 0xFFFFu);
    set_crc({get_code_word(), m_value}, false);
    m_pr_body.assign(low & 0xFFFFu, 0);
}

void PGMIO_PR_INST::encode_eram_done()
{
    PR_REQUIRE(m_instruction_code.is_eram_done_instruction(), "m_instruction_code.is_eram_done_instruction()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    set_crc({get_code_word()}, false);
}

// No CRC is computed, so m_crc stays PR_ILLEGAL_VALUE and the debug line shows ffffffff. The
// instruction is 21 words long.
void PGMIO_PR_INST::encode_eram_write_last()
{
    PR_REQUIRE(m_instruction_code.is_eram_write_last_instruction(),
               "m_instruction_code.is_eram_write_last_instruction()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    m_pr_body.assign(20, 0);
}

// A block is its body alone, without code word or CRC. The check accepts any header code, so the
// caller must pair the code with the right encoder.
void PGMIO_PR_INST::encode_cb_header()
{
    PR_REQUIRE(m_instruction_code.is_header_data(), "m_instruction_code.is_header_data()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    m_pr_body.assign(32, 0xFFFFFFFFu);
    m_pr_body[0] = 0x8001A65C;
    m_pr_body[1] = 0x00000004;
}

void PGMIO_PR_INST::encode_msel()
{
    PR_REQUIRE(m_instruction_code.is_header_data(), "m_instruction_code.is_header_data()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    m_pr_body.assign(std::begin(k_msel), std::end(k_msel));
}

void PGMIO_PR_INST::encode_sync()
{
    PR_REQUIRE(m_instruction_code.is_block(), "m_instruction_code.is_header_data() || m_instruction_code.is_tail_data()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    m_pr_body.assign(1, 0x6A6A6A6Au);
}

// e or f clears the base mode and overrides g; only e also clears the 0x2 option. d counts only
// together with c. With a, c, d and g set, mode is 0x38 and option 0xA.
void PGMIO_PR_INST::encode_emode(bool a, bool b, bool c, bool d, bool e, bool f, bool g)
{
    PR_REQUIRE(m_instruction_code.is_header_data(), "m_instruction_code.is_header_data()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    std::uint32_t mode = 0x10;
    if (e || f)
        mode = 0;
    else if (g)
        mode = 0x30;
    if (a)
        mode |= 0x8;
    if (b)
        mode |= 0x4;
    std::uint32_t option = e ? 0 : 0x2;
    if (c)
        option |= d ? 0x8 : 0x4;
    m_pr_body = {0, 0, mode, option};
}

void PGMIO_PR_INST::encode_pad7()
{
    PR_REQUIRE(m_instruction_code.is_pad7_data(), "m_instruction_code.is_pad7_data()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    // Word 0 stays zero until set_pad7_data_size fills it; words 4 to 11 stay zero for good.
    m_pr_body.assign(15, 0);
    for (unsigned i = 1; i <= 3; ++i)
        m_pr_body[i] = 0xFFFFFFFFu;
    for (unsigned i = 12; i <= 14; ++i)
        m_pr_body[i] = 0xFFFFFFFFu;
}

// n counts the first word too, so n = 1 writes `first` alone.
void PGMIO_PR_INST::encode_fill(std::uint32_t n, std::uint32_t first)
{
    PR_REQUIRE(m_instruction_code.is_block(), "m_instruction_code.is_header_data() || m_instruction_code.is_tail_data()");
    PR_REQUIRE(m_pr_body.empty(), "m_pr_body.empty()");
    PGMIO_ASSERT(n > 0);
    m_pr_body.assign(n, 0xFFFFFFFFu);
    m_pr_body[0] = first;
}

// Returns false without effect for other codes, so it can be tried on any instruction. For PAD_7
// it must follow encode_pad7, and a nonzero size can be set only once.
bool PGMIO_PR_INST::set_pad7_data_size(std::uint32_t size)
{
    if (!m_instruction_code.is_pad7_data())
        return false;
    PR_REQUIRE(m_value == PR_ILLEGAL_VALUE, "m_value == PR_ILLEGAL_VALUE");
    PR_REQUIRE(!m_pr_body.empty(), "!m_pr_body.empty()");
    PR_REQUIRE(m_pr_body[0] == 0, "m_pr_body[0] == 0");
    m_pr_body[0] = size;
    return true;
}

// Must agree with serialize_to word for word, because serialize makes exactly this much room.
std::size_t PGMIO_PR_INST::dword_count() const
{
    return m_instruction_code.is_block() ? m_pr_body.size() : dword_count_without_blocks();
}

// Writes code word, op word if any, filler or value if any, then CRC and zero body for the codes
// of has_filler_after_crc, else body and CRC. An HPS frame of 13,334 data words takes 13,338:
// code, op and length words, data, CRC.
std::uint32_t* PGMIO_PR_INST::serialize_to(std::uint32_t* out) const
{
    const auto put_body = [this](std::uint32_t* to) {
        // An empty vector may hand out a null pointer, which memcpy must not get.
        if (!m_pr_body.empty())
            std::memcpy(to, m_pr_body.data(), m_pr_body.size() * 4);
        return to + m_pr_body.size();
    };
    if (m_instruction_code.is_block())
    {
        PR_REQUIRE(m_value == PR_ILLEGAL_VALUE, "m_value == PR_ILLEGAL_VALUE");
        PR_REQUIRE(!m_pr_body.empty(), "!m_pr_body.empty()");
        return put_body(out);
    }
    *out++ = get_code_word();
    if (m_op_word != 0)
        *out++ = m_op_word;
    if (m_instruction_code.has_filler_word())
        *out++ = m_filler;
    else if (m_instruction_code.has_value())
    {
        PR_REQUIRE(m_value != PR_ILLEGAL_VALUE, "m_value != PR_ILLEGAL_VALUE");
        *out++ = m_value;
    }
    if (m_instruction_code.has_filler_after_crc())
    {
        PR_REQUIRE(!m_pr_body.empty(), "!m_pr_body.empty()");
        *out++ = m_crc;
    }
    out = put_body(out);
    // False here for ERAM_WRITE_LAST, which ends with its body.
    if (m_instruction_code.has_trailing_crc())
        *out++ = m_crc;
    return out;
}

void PGMIO_PR_INST::serialize(std::vector<std::uint32_t>& out) const
{
    // Kept as an offset, since resize may move the storage.
    const std::size_t at = out.size();
    out.resize(at + dword_count());
    serialize_to(out.data() + at);
}

void PGMIO_PR_INST::serialize_without_blocks(std::vector<std::uint32_t>& out) const
{
    if (!m_instruction_code.is_block())
        serialize(out);
}

std::size_t PGMIO_PR_INST::dword_count_without_blocks() const
{
    if (m_instruction_code.is_block())
        return 0;
    // Counts the body wherever it stands relative to the CRC. PR_DONE with 4 filler words gives 1
    // + 4, plus filler word and CRC, 7 in all.
    std::size_t n = 1 + m_pr_body.size() + (m_op_word != 0 ? 1 : 0);
    if (m_instruction_code.has_filler_word() || m_instruction_code.has_value())
        ++n;
    if (m_instruction_code.has_filler_after_crc() || m_instruction_code.has_trailing_crc())
        ++n;
    return n;
}

// Fields appear in a fixed order: name, W4 type, frame size, value if the code has one, CRC, and
// the frame number for data instructions. A value or frame number not yet set prints as -1.
void PGMIO_PR_INST::get_debug_string(std::string& debug_buf) const
{
    PR_REQUIRE(debug_buf.empty(), "debug_buf.empty()");
    static const char* const w4_names[] = {" NONE", " W4", " NON_W4"};
    static const char* const size_names[] = {" NO_SIZE", " REG", " LAST", " FIRST", " SINGLE"};
    debug_buf = pgmio_pr_inst_code_name(m_instruction_code.code);
    debug_buf += m_w4_type <= NON_W4 ? w4_names[m_w4_type] : " UNKNOWN";
    debug_buf += m_frame_size <= SINGLE ? size_names[m_frame_size] : " UNKNOWN";
    char text[32];
    if (m_instruction_code.has_value())
    {
        std::snprintf(text, sizeof text, " %d", static_cast<int>(m_value));
        debug_buf += text;
    }
    std::snprintf(text, sizeof text, " %08x", m_crc);
    debug_buf += text;
    if (m_instruction_code.is_data_instruction())
    {
        std::snprintf(text, sizeof text, " %d", static_cast<int>(m_frame_number));
        debug_buf += text;
    }
}

#undef PR_REQUIRE
