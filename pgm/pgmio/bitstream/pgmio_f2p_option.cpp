// Option frame, option placement and read-back, the CBI header frame, the CFF frames and the
// chain-element name record.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg.h"
#include "gen.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_form_internal.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <memory>
#include <string.h>

namespace
{
// Takes ownership of the message: the unique_ptr deletes it after posting, also when post()
// throws. A null message posts nothing, so callers can hand over the result of a msg_ function
// directly.
void f2p_option_post(MSG_POST* raw)
{
    std::unique_ptr<MSG_POST> msg(raw);
    if (msg)
        msg->post();
}

bool in_list(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Clearing the lowest set bit must leave nothing: 0x10 & 0x0F is 0, so it passes, while 0x18 &
// 0x17 is 0x10 and fails. Zero needs its own test, because 0 & 0xFF is 0 as well.
bool is_single_bit_mask(std::uint8_t mask)
{
    return mask != 0 && (mask & (mask - 1)) == 0;
}

// Gives 0 when the record has no default data. Only byte 0 is read, so a field wider than 8 bits
// that is written from this value gets zeros above bit 7.
unsigned first_default_byte(const PGMIO_PCF_OPTIONS* record)
{
    return record->m_default_data != nullptr && record->m_n_default_data_bits > 0 ? record->m_default_data[0] : 0;
}

// Frame bit of option bit i of a record: serial placement for mask 255, else column placement.
std::uint64_t option_bit_position(std::uint32_t addr, std::uint8_t mask, std::uint32_t i, std::uint32_t width)
{
    // With mask 255 the address counts bits and the option lies in consecutive bits: addr 100 and
    // i 3 give bit 103. The sum is made in 64 bits so that it cannot wrap.
    if (mask == 0xFF)
        return std::uint64_t(addr) + i;
    // With a single-bit mask the address counts bytes. Each option bit goes one data word further
    // on, in the bit lane the mask names: addr 10, mask 0x04, i 2 and width 32 give (10 + 2 * 4) *
    // 8 + 2 = bit 146.
    return (std::uint64_t(addr) + std::uint64_t(i) * (width / 8)) * 8 + static_cast<unsigned>(std::countr_zero(mask));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers of the forms
// ---------------------------------------------------------------------------------------------

PGMIO_F2P_FORM_GROUP pgmio_f2p_form_group(int family)
{
    // The family lists of this function are disjoint, so the order of the tests does not matter. A
    // family added to two of them would silently take the first match.
    if (in_list(family, {1, 25, 26, 27, 28, 29}))
        return PGMIO_FORM_LEGACY_STRAIGHT;
    if (in_list(family, {2, 3, 4, 5, 19, 23}))
        return PGMIO_FORM_LEGACY_REVERSED;
    if (in_list(family, {6, 49, 50}))
        return PGMIO_FORM_LANE_NO_CRC;
    if (in_list(family, {7, 14, 15, 17, 45, 47, 53, 54, 55}))
        return PGMIO_FORM_LANE_BIT8;
    if (in_list(family, {11, 60}))
        return PGMIO_FORM_LANE_BIT9;
    if (in_list(family, {16, 56}))
        return PGMIO_FORM_LANE_CBI;
    if (in_list(family, {8, 9, 18, 51}))
        return PGMIO_FORM_28NM;
    // A family in none of the lists has no form; callers must expect this value.
    return PGMIO_FORM_NONE;
}

// The list equals the LANE_BIT8 and 28NM groups of pgmio_f2p_form_group taken together, but it is
// kept by hand, so a family added to one of those groups must be considered here too. In the
// option frame the answer decides whether fields are read from the image's whole option register
// or from its 32-bit word.
bool pgmio_f2p_is_newer_family(int family)
{
    return in_list(family, {7, 8, 9, 14, 15, 17, 18, 45, 47, 51, 53, 54, 55});
}

// Returns the option list of the device's first constant set. The list still belongs to that set,
// so the caller must not delete it. The three texts are the internal-error messages for a missing
// constant record, an empty or null set list and a missing option list, so that each caller
// reports its own condition.
const std::vector<PGMIO_PCF_OPTIONS*>* pgmio_f2p_option_list(const ZUR_UROICE* device, const char* no_pcf,
                                                            const char* no_tree, const char* no_list)
{
    if (device == nullptr || !pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR(no_pcf);
    const std::vector<PGMIO_PCF_FILE_INFO*>* tree_list = pgmio_device_pcf_file_info(*device);
    if (tree_list == nullptr || tree_list->empty() || tree_list->front() == nullptr)
        PGMIO_INTERNAL_ERROR(no_tree);
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list = tree_list->front()->get_options_list();
    if (option_list == nullptr)
        PGMIO_INTERNAL_ERROR(no_list);
    return option_list;
}

// The readable size of the option register: whole bytes, and at least 32 bits. A register of 33
// bits gives 40 and one of 20 bits gives 32. Without an image or a register it is 0, which makes
// the range check of pgmio_f2p_option_reg_bits fail for any read of one or more bits.
std::uint64_t pgmio_f2p_option_reg_storage_bits(const PGMIO_BITFIELD* image)
{
    if (image == nullptr || image->get_option_reg_base_address() == nullptr)
        return 0;
    return std::max<std::uint64_t>(32, 8 * ((std::uint64_t(image->get_option_reg_bit_size()) + 7) / 8));
}

// Collects up to 32 bits, lowest first, from any bit position. For pos 6 and n 4 it takes bits 6
// and 7 of byte 0 as value bits 0 and 1, then bits 0 and 1 of byte 1 as value bits 2 and 3. A
// range past the register's storage is an assertion failure, not a short read.
std::uint32_t pgmio_f2p_option_reg_bits(const PGMIO_BITFIELD* image, std::uint32_t pos, std::uint32_t n)
{
    PGMIO_ASSERT(n <= 32);
    PGMIO_ASSERT(std::uint64_t(pos) + n <= pgmio_f2p_option_reg_storage_bits(image));
    const unsigned char* bytes = image->get_option_reg_base_address();
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint64_t b = std::uint64_t(pos) + i;
        if ((bytes[b / 8] >> (b % 8)) & 1)
            value |= 1u << i;
    }
    return value;
}

// Writes n bits at bit position pos, lowest value bit first, and leaves the neighbouring bits of
// shared bytes as they were. n may exceed 32, in which case the bits past the value's 32 are
// cleared. The buffer's size is not known here, so the caller must make sure that pos + n lies
// inside it.
void pgmio_f2p_put_bits(unsigned char* data, std::uint64_t pos, std::uint32_t n, std::uint32_t value)
{
    // The value's bits as many to a byte as fit, the zeros past its 32 bits a byte at a time.
    const std::uint32_t n_value = n < 32 ? n : 32;
    std::uint64_t from = pos;
    for (std::uint32_t i = 0; i < n_value;)
    {
        // Each round fills the rest of the current byte. With pos 5 and n 12 the rounds write 3
        // bits into byte 0 (mask 0xE0), 8 bits into byte 1 and the last bit into byte 2.
        const unsigned shift = static_cast<unsigned>(from % 8);
        const unsigned k = std::min(8 - shift, n_value - i);
        const unsigned mask = ((1u << k) - 1u) << shift;
        const unsigned bits = ((value >> i) << shift) & mask;
        data[from / 8] = static_cast<unsigned char>((data[from / 8] & ~mask) | bits);
        i += k;
        from += k;
    }
    const std::uint64_t to = pos + n;
    // Clears single bits up to the next byte boundary, because the memset below can only start on
    // a whole byte.
    for (; from < to && from % 8 != 0; ++from)
        data[from / 8] &= static_cast<unsigned char>(~(1u << (from % 8)));
    // from never passes to at this point, so the unsigned difference cannot wrap.
    if (to - from >= 8)
    {
        std::memset(data + from / 8, 0, static_cast<std::size_t>((to - from) / 8));
        from += (to - from) / 8 * 8;
    }
    for (; from < to; ++from)
        data[from / 8] &= static_cast<unsigned char>(~(1u << (from % 8)));
}

// Sets the half-open bit range [from, to). From 3 to 20 it sets bits 3 to 7 one by one, byte 1
// with memset, and bits 16 to 19 one by one. from must not be greater than to, because the
// unsigned difference used for the memset length would wrap.
void pgmio_f2p_set_ones(unsigned char* data, std::uint64_t from, std::uint64_t to)
{
    while (from < to && (from % 8) != 0)
    {
        data[from / 8] |= static_cast<unsigned char>(1u << (from % 8));
        ++from;
    }
    if (to - from >= 8)
    {
        std::memset(data + from / 8, 0xFF, (to - from) / 8);
        from += ((to - from) / 8) * 8;
    }
    for (; from < to; ++from)
        data[from / 8] |= static_cast<unsigned char>(1u << (from % 8));
}

// Returns the computed CRC unless the setting holds a valid hexadecimal number, with or without
// "0x" in front. An invalid setting is reported in the debug print and otherwise ignored.
std::uint32_t pgmio_f2p_forced_cram_crc(std::uint32_t crc)
{
    const std::string text = cfg_get_value("pgm_force_cram_crc", "");
    if (text.empty())
        return crc;
    std::string digits = text;
    // The prefix is removed only when digits follow it. A bare "0x" stays as it is and then fails
    // the digit test on its "x".
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // The text is checked in full before std::stoul sees it, since stoul accepts signs and leading
    // blanks, stops at trailing text and throws on text without a number. The limit of 8 digits
    // keeps the result within 32 bits.
    const bool hex = !digits.empty() && digits.size() <= 8 &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!hex)
    {
        pgmio_debug_print("pgm_force_cram_crc is not a hexadecimal number of at most 8 digits; the computed CRAM "
                          "CRC is kept\n");
        return crc;
    }
    return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
}

// Gives false for a null image. The option writers store the answer inverted: an allowed
// compression is written as 0.
bool PGMIO_F2P::is_on_chip_cmp_allow(const PGMIO_BITFIELD* image)
{
    return image != nullptr && image->is_on_chip_cmp() && !m_turn_off_nibble_cmp;
}

// ---------------------------------------------------------------------------------------------
// Option placement
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::copy_option_data(unsigned char* frame, std::uint32_t addr, std::uint8_t mask, std::uint32_t count,
                                 std::uint32_t value, std::uint32_t width)
{
    // The bound goes with the bit selection in the loop, which can supply at most 40 bits from a
    // 32-bit value.
    PGMIO_ASSERT(count <= 40);
    // The lane is taken from the position of the mask's one bit, so a mask with several bits or
    // none has no meaning here. 255 is the exception and stands for serial placement.
    if (mask != 0xFF && !is_single_bit_mask(mask))
        PGMIO_INTERNAL_ERROR("illegal mask");
    PGMIO_ASSERT(frame != NULL);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Bits 32 to 39 repeat value bits 0 to 7, because shifting a 32-bit value by 32 or more is
        // undefined. A value of all ones or zero therefore stays uniform over a 40-bit field, but
        // a value of 1 sets bits 0 and 32.
        const bool bit = ((value >> (i < 32 ? i : i - 32)) & 1) != 0;
        const std::uint64_t p = option_bit_position(addr, mask, i, width);
        const unsigned char m = static_cast<unsigned char>(1u << (p % 8));
        frame[p / 8] = bit ? static_cast<unsigned char>(frame[p / 8] | m) : static_cast<unsigned char>(frame[p / 8] & ~m);
    }
}

// Writes one data bit to each data word, starting at any bit of the source. Unlike the other two
// overloads, addr is a byte address whatever the mask, and every bit of the mask takes the same
// data bit, so a mask of 255 writes a full byte for each data bit.
void PGMIO_F2P::copy_option_data(unsigned char* frame, std::uint32_t addr, std::uint8_t mask, std::uint32_t count,
                                 const unsigned char* data, std::uint32_t first_bit, std::uint32_t width)
{
    PGMIO_ASSERT(data != NULL);
    unsigned char* const base_address = frame;
    PGMIO_ASSERT(base_address != NULL);
    const std::uint32_t step = width / 8;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The source offset lets write_iv carry on where the record before it stopped.
        const std::uint64_t b = std::uint64_t(first_bit) + i;
        const bool bit = ((data[b / 8] >> (b % 8)) & 1) != 0;
        // With addr 10 and width 32 the data bits go to bytes 10, 14, 18 and so on; the bits
        // outside the mask keep their value.
        unsigned char& target = frame[addr + std::uint64_t(i) * step];
        target = bit ? static_cast<unsigned char>(target | mask) : static_cast<unsigned char>(target & ~mask);
    }
}

// Places a byte buffer the same way as the value overload, but without its limit of 40 bits. data
// must hold at least count bits, and its bit 0 is the first bit of the option. The arguments stand
// in a different order from the other overloads (count before data, mask after it), so check which
// overload a call selects when changing it.
void PGMIO_F2P::copy_option_data(unsigned char* frame, std::uint32_t addr, std::uint32_t count,
                                 const unsigned char* data, std::uint8_t mask, std::uint32_t width)
{
    PGMIO_ASSERT(data != NULL);
    unsigned char* const base_address = frame;
    PGMIO_ASSERT(base_address != NULL);
    if (mask != 0xFF && !is_single_bit_mask(mask))
        PGMIO_INTERNAL_ERROR("illegal mask");
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const bool bit = ((data[i / 8] >> (i % 8)) & 1) != 0;
        const std::uint64_t p = option_bit_position(addr, mask, i, width);
        const unsigned char m = static_cast<unsigned char>(1u << (p % 8));
        frame[p / 8] = bit ? static_cast<unsigned char>(frame[p / 8] | m) : static_cast<unsigned char>(frame[p / 8] & ~m);
    }
}

// Fills the whole record, so nothing of its earlier content remains. f1 goes to bit 0 of the flags
// and f8 to bit 7: f1 and f3 alone give 0x05. Returns the record it was given.
PGMIO_F2P::ELEMENT_NAME_RECORD* PGMIO_F2P::do_gen_strncpy(ELEMENT_NAME_RECORD* record, const char* name, bool f1,
                                                          bool f2, bool f3, bool f4, bool f5, bool f6, bool f7,
                                                          bool f8)
{
    PGMIO_ASSERT(record != nullptr);
    const bool flags[8] = {f1, f2, f3, f4, f5, f6, f7, f8};
    record->m_flags = 0;
    for (unsigned k = 0; k < 8; ++k)
        if (flags[k])
            record->m_flags = static_cast<unsigned char>(record->m_flags | (1u << k));
    // Clearing the whole field first means that the bytes behind a short name are zero rather than
    // leftovers.
    std::memset(record->m_name, 0, sizeof(record->m_name));
    // A null or empty name becomes "None". A long name is cut to leave room for the terminator,
    // which the next statement sets in any case.
    gen_strncpy(record->m_name, name == nullptr || *name == '\0' ? "None" : name, sizeof(record->m_name) - 1);
    record->m_name[sizeof(record->m_name) - 1] = '\0';
    return record;
}

// ---------------------------------------------------------------------------------------------
// Option frame
// ---------------------------------------------------------------------------------------------

namespace
{
// The option-frame CRC field and the bits in front of the covered range.
struct OPTION_CRC_FIELD
{
    bool found = false;
    // 0 also means that there is nothing to write: write_option_frame_crc then leaves the frame as
    // it is.
    std::uint32_t addr = 0;
    std::uint32_t size = 0;
    std::uint8_t mask = 0;
    // Sum of the sizes, in bits, of the records with options 68 and 69. The CRC starts at this
    // bit, which relies on those records lying at the front of the frame.
    std::uint32_t not_covered = 0;
};

// Gathers what write_option_frame_crc needs, one record per call. The result is complete only
// after the whole list has been seen. Sizes add up over several records of options 68 and 69,
// while a later record of option 74 replaces an earlier one.
void note_crc_records(const PGMIO_PCF_OPTIONS* record, OPTION_CRC_FIELD& field)
{
    const int option = static_cast<int>(record->m_option);
    if (option == 68)
        field.not_covered += record->m_size;
    else if (option == 69)
    {
        // Size and address must be whole bytes, because write_uncovered_ones fills this field with
        // memset.
        if ((record->m_size % 8) != 0)
            PGMIO_INTERNAL_ERROR("((*list_iter)->m_size % 8) == 0");
        if ((record->m_addr % 8) != 0)
            PGMIO_INTERNAL_ERROR("((*list_iter)->m_addr % 8) == 0");
        field.not_covered += record->m_size;
    }
    else if (option == 74)
    {
        if ((record->m_addr % 8) != 0)
            PGMIO_INTERNAL_ERROR("((*list_iter)->m_addr % 8) == 0");
        field.found = true;
        field.addr = static_cast<std::uint32_t>(record->m_addr);
        field.size = record->m_size;
        field.mask = record->m_mask;
    }
}

// The option-frame CRC over the bits from the uncovered ones up to the CRC field, written at the
// field when it has a non-zero address.
void write_option_frame_crc(const PGMIO_F2P& f2p, unsigned char* frame, const OPTION_CRC_FIELD& field,
                            std::uint32_t width)
{
    // Must run after the last change to the frame, since the CRC covers the bits as they are at
    // that moment.
    if (!field.found || field.addr == 0)
        return;
    const std::uint32_t n_bits_not_part_of_crc = field.not_covered;
    // The records of option 68 are not checked one by one, so the total is checked here before it
    // is used as the start of the CRC.
    PGMIO_ASSERT((n_bits_not_part_of_crc % 8) == 0);
    PGMIO_ASSERT(field.addr >= field.not_covered);
    // With 64 uncovered bits and the field at bit 1000, the CRC covers the 936 bits from bit 64 to
    // bit 999. The range ends in front of the field, so the CRC never includes itself.
    const std::uint32_t crc = f2p.calculate_crc(frame, field.not_covered, field.addr - field.not_covered, PGMIO_CRC_FRAME);
    PGMIO_F2P::copy_option_data(frame, field.addr, field.mask, field.size, crc, width);
}
}  // namespace

namespace
{
// The switches the option frame reads, each once, before the first record.
struct OPTION_FRAME_SWITCHES
{
    bool use_dclk = false;
    bool use_clkusr = false;
    bool ignore_condone_checks = false;
    bool always_ignore_condone = false;
    bool enable_test_vr = false;
    bool pr_compression = false;
    bool pr_encryption = false;
    bool cram_crc_override = false;
    bool pre_90sp2 = false;
    bool use_pcf_defaults = true;
    bool skip_ed_clk_div = false;
    // Gives the length and the error-detection divisor fixed values (see write_length and
    // write_ed_clock_divisor), whatever the design asks for.
    bool cb_files = false;
    bool using_adv_options = false;
    // -1 means not given; write_power_management uses any other value, and only for family 55.
    int power_mgt_ctrl = -1;
    // Meaningful only when ssm_given is set, that is for values 0 to 7.
    int ssm_clk_div_raw = -1;
    bool ssm_given = false;
    bool ignore_zpds = false;
    // Bit field, 0 when not given. Bit 3 puts bits 0 to 2 into option 102, bit 6 puts bits 4 and 5
    // into option 101, bit 16 puts bit 14 into option 169 and bit 15 into option 168. Bit 18 turns
    // the CONF_DONE checks off and sets the count to all ones.
    std::uint32_t debugger = 0;
};

// What the writers of one option frame share: the frame and what it is made from, the converter's
// facts, the switches, and the running state of the records that come in several parts (the
// length, the CRAM CRC, the user code and the IV) or that later records depend on.
struct OPTION_FRAME_STATE
{
    unsigned char* frame = nullptr;
    std::uint32_t n_frame_bits = 0;
    std::uint32_t width = 0;
    PGMIO_BITFIELD* bitfield = nullptr;
    PGM_CHAIN_ELEMENT* element = nullptr;
    const ZUR_UROICE* device = nullptr;
    bool create_pgm_bitstream = false;
    bool force_remote_update = false;
    bool es_device = false;
    std::uint32_t device_id = 0;
    int family = 0;
    int die = 0;
    int mode = 0;
    bool newer = false;
    bool cmp_allow = false;
    bool all_ones_48 = false;
    bool keep_divisor = false;
    bool ignore_condone_all = false;
    // All ones also silences the notices of the frame, see post_option_frame_notices.
    std::uint32_t count = 0;
    OPTION_FRAME_SWITCHES sw;

    // The 32-bit register word with the changes of prepare_option_register. Those changes are not
    // written back to the bitfield, so image_bits does not see them.
    std::uint32_t option_reg = 0;
    std::uint32_t user_code = 0;
    std::uint32_t cram_crc = 0;
    // The IV travels only through this buffer, wiped before the frame is returned; never traced.
    unsigned char iv[128];

    bool condone_notice = false;
    // Set by option 65. Together with error_detection_on it decides whether the notice about a CRC
    // from the INI is posted.
    bool crc_record_written = false;
    bool error_detection_on = false;
    std::uint32_t cram_override_value = 0;
    // Bits already used up by earlier records of options 52, 65, 67 and 73. A value split over
    // several records therefore needs them in the list with the lowest part first.
    std::uint32_t shift52 = 0, shift65 = 0, shift67 = 0, iv_bit = 0;
    // All ones means that option 106 has not been written yet; write_iocsr_ready relies on this to
    // detect a list in the wrong order.
    std::uint32_t cvp_state = 0xFFFFFFFFu;
    // Set by option 124, so that write_cvp can refuse a list in which 124 comes before 106.
    bool iocsr_processed = false;
    OPTION_CRC_FIELD crc_field;

    static constexpr std::uint32_t ones = 0xFFFFFFFFu;

    // Positions of 32 and more read as false, since the word ends there and a wider shift is
    // undefined.
    bool or_bit(std::uint32_t pos) const { return pos < 32 && ((option_reg >> pos) & 1u) != 0; }
    // 0xffff marks a record without a place in the option register. A writer that reads the
    // register must call this first, or it would take the marker for a bit position.
    static void need_position(const PGMIO_PCF_OPTIONS* record)
    {
        if (record->m_position == 0xffff)
            PGMIO_INTERNAL_ERROR("(*list_iter)->m_position != 0xffff");
    }
    // Reads the field from the image's own register at any position. The size must be below 32, so
    // a record of exactly 32 bits is an internal error too.
    std::uint32_t image_bits(const PGMIO_PCF_OPTIONS* record) const
    {
        need_position(record);
        if (!(record->m_size < (8 * sizeof(std::uint32_t))))
            PGMIO_INTERNAL_ERROR("(*list_iter)->m_size < (8 * sizeof(temp_data))");
        return pgmio_f2p_option_reg_bits(bitfield, record->m_position, record->m_size);
    }
    // The result is not cut to the record's size. write_value stores only m_size bits, so the
    // higher ones are dropped there.
    std::uint32_t or_shifted(const PGMIO_PCF_OPTIONS* record) const
    {
        need_position(record);
        return record->m_position < 32 ? option_reg >> record->m_position : 0;
    }
    void write_value(const PGMIO_PCF_OPTIONS* record, std::uint32_t value) const
    {
        PGMIO_F2P::copy_option_data(frame, static_cast<std::uint32_t>(record->m_addr), record->m_mask, record->m_size,
                                    value, width);
    }
    // Writes the record's default data. When that is missing or shorter than the record, a copy
    // padded with zeros is used, so that no byte past the default data is read: 5 default bits for
    // a 16-bit record copy one byte and leave the second at zero.
    void write_defaults(const PGMIO_PCF_OPTIONS* record) const
    {
        std::vector<unsigned char> zeros;
        const unsigned char* data = record->m_default_data;
        if (data == nullptr || record->m_n_default_data_bits < record->m_size)
        {
            zeros.assign((record->m_size + 7) / 8, 0);
            if (data != nullptr)
                std::memcpy(zeros.data(), data, (record->m_n_default_data_bits + 7) / 8);
            data = zeros.data();
        }
        PGMIO_F2P::copy_option_data(frame, static_cast<std::uint32_t>(record->m_addr), record->m_size, data,
                                    record->m_mask, width);
    }
    // Options from this path come from the device's defaults unless
    // PGMIO_USE_PCF_DEFAULTS_FOR_OPTION_BITS is turned off; only then is the record's register
    // position used.
    void default_or_image(const PGMIO_PCF_OPTIONS* record) const
    {
        if (sw.use_pcf_defaults)
            write_defaults(record);
        else
            write_value(record, image_bits(record));
    }
    // True when a CONF_DONE check keeps its default. That needs a bitstream not meant for
    // programming, mode 7, 8 or 13, and no order to ignore all checks. PGMIO_IGNORE_CONDONE_CHECKS
    // alone does not turn the check off when the caller's condition holds and the advanced options
    // are not in use.
    bool condone_default(bool newer_or_no_cmp) const
    {
        return !create_pgm_bitstream && in_list(mode, {7, 8, 13}) && !ignore_condone_all &&
               (!sw.ignore_condone_checks || (newer_or_no_cmp && !sw.using_adv_options));
    }
};

// Step 1: the switches, read once for the whole frame.
OPTION_FRAME_SWITCHES read_option_frame_switches(bool ignore_id_check)
{
    OPTION_FRAME_SWITCHES sw;
    sw.use_dclk = cfg_is_on("use_dclk", false);
    sw.use_clkusr = cfg_is_on("use_clkusr_during_programming", false);
    sw.ignore_condone_checks = cfg_is_on("PGMIO_IGNORE_CONDONE_CHECKS", false);
    sw.always_ignore_condone = cfg_is_on("PGMIO_ALWAYS_IGNORE_CONDONE_CHECKS", false);
    sw.enable_test_vr = cfg_is_on("PGMIO_ENABLE_TEST_VR", false);
    sw.pr_compression = cfg_is_on("pgmio_enable_pr_compression", false);
    sw.pr_encryption = cfg_is_on("pgmio_enable_pr_encryption", false);
    sw.cram_crc_override = cfg_is_on("PGMIO_CRAM_CRC_VALUE_OVERRIDE", false);
    sw.pre_90sp2 = cfg_is_on("PGMIO_PRE_90SP2_SPI_PFL_OPTION_CODE", false);
    sw.use_pcf_defaults = cfg_is_on("PGMIO_USE_PCF_DEFAULTS_FOR_OPTION_BITS", true);
    sw.skip_ed_clk_div = cfg_is_on("PGMIO_SKIP_ED_CLK_DIV_UPDATE", false);
    sw.cb_files = cfg_is_on("debug_pgm_f2p_output_cb_files", false);
    sw.using_adv_options = cfg_is_on("PGMIO_USING_CPF_ADVANCED_OPTIONS", false);
    sw.power_mgt_ctrl = cfg_get_int_value("PGMIO_POWER_MGT_CTRL", -1);
    sw.ssm_clk_div_raw = cfg_get_int_value("PGMIO_SSM_CLK_DIV", -1);
    // Values outside 0 to 7 count as not given, so -1 and 8 both leave the choice to
    // write_ssm_clock_divisor.
    sw.ssm_given = sw.ssm_clk_div_raw >= 0 && sw.ssm_clk_div_raw <= 7;
    // The caller's flag serves as the default, so the setting can override it in either direction.
    sw.ignore_zpds = cfg_is_on("PGMIO_IGNORE_ZPDS_ID_CHECK", ignore_id_check);
    sw.debugger = static_cast<std::uint32_t>(cfg_get_user_ini_int_value(92, 0));
    return sw;
}

// Step 2: the option register and the user code as the frame carries them: DCLK programming
// clears the internal-oscillator bit of two dies, a programming bitstream needs CLKUSR, and the
// oldest families mark their user code.
void prepare_option_register(OPTION_FRAME_STATE& s)
{
    s.option_reg = s.bitfield->get_option_reg();
    // Looks at bit 0 as the design set it, before the step below may set it. With the two steps
    // swapped, a programming bitstream for these dies could lose bit 8 as well.
    if (s.sw.use_dclk && (s.die == 18 || s.die == 19) && (s.option_reg & 1u) != 0)
        s.option_reg &= ~0x100u;
    // The design's choice is overridden with a warning unless use_clkusr_during_programming is on.
    if ((s.option_reg & 1u) == 0 && s.create_pgm_bitstream && !s.sw.use_clkusr)
    {
        f2p_option_post(msg_WPGMIO_CANT_USE_CLKUSR_IN_PGMR());
        s.option_reg |= 1u;
    }
    s.user_code = s.bitfield->get_jtag_user_code();
    if (in_list(s.family, {1, 25, 26, 27, 28}))
        s.user_code |= 0x80u;
}

// Step 3: the IV of an encrypted bitstream, ones where there is none.
void load_option_frame_iv(OPTION_FRAME_STATE& s)
{
    // Bytes the element does not supply stay 0xFF. The copy is limited to the 128 bytes of the
    // buffer and takes whole bytes only: an IV of 68 bits copies 8 bytes.
    std::memset(s.iv, 0xFF, sizeof(s.iv));
    if (s.element->encrypt_bitstream() && s.element->get_iv() != nullptr)
        std::memcpy(s.iv, s.element->get_iv(), std::min<std::size_t>(sizeof(s.iv), s.element->get_n_iv_bits() / 8));
}

// ---- Step 4: one writer per option kind.  A writer takes the state, the record and its code.

using OPTION_WRITER = void (*)(OPTION_FRAME_STATE&, const PGMIO_PCF_OPTIONS*, int);

void write_default_or_image(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.default_or_image(r);
}

void write_pcf_defaults(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_defaults(r);
}

void write_image_bits(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_value(r, s.image_bits(r));
}

void write_remote_update(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // The flag is stored inverted: 0 turns remote update on, ones turn it off.
    s.write_value(r, s.bitfield->is_remote_update() || s.force_remote_update ? 0 : s.ones);
}

void write_on_chip_cmp_allow(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_value(r, s.cmp_allow ? 0 : 0xFF);
}

// Options 48 and 49: the CONF_DONE checks, kept at their default only where the mode checks them.
void write_condone_check(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int option)
{
    std::uint32_t value;
    // The newer families count as meeting the extra condition even with on-chip compression; older
    // ones meet it only without compression.
    if (s.condone_default(s.newer || !s.cmp_allow))
        value = first_default_byte(r);
    else
    {
        value = s.ones;
        // The notice is wanted only where the check would normally apply; a programming bitstream
        // or another mode drops the check silently.
        if (!s.create_pgm_bitstream && in_list(s.mode, {7, 8, 13}))
            s.condone_notice = true;
    }
    // Comes last so that the caller's request wins over a kept default. It concerns option 48
    // only, and posts no notice by itself.
    if (option == 48 && s.all_ones_48)
        value = s.ones;
    s.write_value(r, value);
}

void write_zpds_id_check(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // A programming bitstream always turns the check off with ones, whatever the setting says.
    s.write_value(r, s.create_pgm_bitstream || s.sw.ignore_zpds ? s.ones : first_default_byte(r));
}

// Option 52: the length, split over its records; a programming bitstream carries 0.
void write_length(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    const std::uint32_t value = s.sw.cb_files ? 0x02A2C1F9u : (s.create_pgm_bitstream ? 0 : s.count);
    // Each record takes the next bits of the length: a length of 0x00012345 over two records of 16
    // bits gives 0x2345 and then 0x0001. Records past bit 31 get 0, since a shift by 32 or more is
    // undefined.
    s.write_value(r, s.shift52 < 32 ? value >> s.shift52 : 0);
    s.shift52 += r->m_size;
}

// Newer families read the register in the image at any position; the others read the 32-bit word.
// The changes made by prepare_option_register therefore reach this field for the older families
// only.
std::uint32_t register_field(const OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r)
{
    return s.newer ? s.image_bits(r) : s.or_shifted(r);
}

void write_register_field(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_value(r, register_field(s, r));
}

void write_power_management(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    std::uint32_t value = register_field(s, r);
    if (s.sw.power_mgt_ctrl != -1 && s.family == 55)
        value = static_cast<std::uint32_t>(s.sw.power_mgt_ctrl);
    s.write_value(r, value);
}

// Option 102: the fast serial-flash clock of the newer families, steered by the debugger word, the
// hidden INI value or a design that uses CLKUSR for active serial; the element keeps what is written.
void write_fast_spi_clock(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    std::uint32_t value = register_field(s, r);
    if (s.newer)
    {
        // Bit 3 says that the word carries a clock value, which is its low three bits: 0x0A gives
        // 2.
        if (s.sw.debugger != 0 && (s.sw.debugger & 0x8u) != 0)
            value = s.sw.debugger & 0x7u;
        // Any non-zero debugger word, even with bit 3 clear, shuts out both the INI value and the
        // CLKUSR rule. The CLKUSR rule reads a flag that the writer of option 101 can set, so a
        // record of 101 must come earlier in the list to count here.
        if (s.sw.debugger == 0)
        {
            const int hidden = ASHERBYL_INI::get_encrypted_integer(2, -1);
            if (hidden != -1)
            {
                // Limited as an unsigned number: 5 becomes 3, and so does any negative value other
                // than -1, which has already been taken as not given.
                const std::uint32_t limited = std::min<std::uint32_t>(static_cast<std::uint32_t>(hidden), 3);
                pgmio_debug_print("PGMIO_PCF_FAST_SPI_CLK OB has been overwritten from 0x%02x to 0x%02x by INI\n",
                                  value, limited);
                value = limited;
            }
            else if (s.element->get_ext_spi_clk())
            {
                pgmio_debug_print("PGMIO_PCF_FAST_SPI_CLK OB has been force to 12.5MHz (2'b11) because the "
                                  "design is using CLKUSR for AS\n");
                value = 3;
            }
        }
        // Set after all overrides, so that the element and the frame agree. The older families do
        // not set it.
        s.element->set_fast_spi_clk(value);
    }
    s.write_value(r, value);
}

void write_register_bit(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.need_position(r);
    s.write_value(r, s.or_bit(r->m_position) ? s.ones : 0);
}

void write_register_bit_but_two_dies(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Dies 307 and 312 always carry 0 here, whatever the register says.
    s.need_position(r);
    s.write_value(r, s.die == 307 || s.die == 312 ? 0 : (s.or_bit(r->m_position) ? s.ones : 0));
}

// Option 62: error detection; when it is on, the INI may give the CRAM CRC the frame carries.
void write_error_detection(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.need_position(r);
    // The flag is inverted: 0 means that error detection is on, which is why the branch below
    // tests for 0.
    const std::uint32_t value = s.element->jv_zv_special_treat(1) || !s.or_bit(r->m_position) ? 0 : s.ones;
    if (value == 0)
    {
        s.error_detection_on = true;
        if (s.sw.cram_crc_override)
        {
            // Replaces the CRC that write_cram_crc reads, so the record of option 62 must come
            // before those of option 65. If the value itself is not given, the default of -1
            // becomes all ones.
            s.cram_override_value = static_cast<std::uint32_t>(cfg_get_int_value("PGMIO_CRAM_CRC_VALUE", -1));
            s.cram_crc = s.cram_override_value;
        }
    }
    s.write_value(r, value);
}

void write_pof_id(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    if (s.newer)
    {
        const std::uint32_t value = s.image_bits(r);
        // An ID of 0 is never written for the newer families; it becomes 1. The older ones take
        // the ID from the bitfield as it is.
        s.write_value(r, value == 0 ? 1 : value);
    }
    else
        s.write_value(r, s.bitfield->get_pof_id());
}

void write_device_id(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_value(r, s.device_id);
}

void write_cram_crc(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Split over the records like the length in write_length. The value may already have been
    // replaced by write_error_detection.
    s.write_value(r, s.shift65 < 32 ? s.cram_crc >> s.shift65 : 0);
    s.shift65 += r->m_size;
    s.crc_record_written = true;
}

// The least error-detection clock divisor of a ZV device, from its PCF name.
std::uint32_t zv_minimum_ed_clock_divisor(const std::string& pcf)
{
    // The names are compared exactly, and any name not listed is an internal error, so a new ZV
    // device must be added here before its option frame can be built.
    if (pcf == "zennockv_gx25f")
        return 4;
    if (pcf == "zennockv_gt75f" || pcf == "zennockv_e50f" || pcf == "zennockv_sx50f")
        return 2;
    if (pcf == "zennockv_d5_gt150f" || pcf == "zennockv_gt300f" || pcf == "zennockv_sx120f")
        return 1;
    PGMIO_INTERNAL_ERROR("Unsupported ZV PCF name");
    return 1;
}

// Option 66: the error-detection clock divisor, raised to the device's least on family 18.
void write_ed_clock_divisor(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    std::uint32_t value;
    if (s.newer)
    {
        value = s.image_bits(r);
        // This fixed value replaces the image's value, and the minimum for the device is then not
        // applied.
        if (s.element->jebroves_special_treat(4))
            value = 128;
        else if (!s.keep_divisor && !s.sw.skip_ed_clk_div && s.family == 18)
        {
            const std::uint32_t minimum = zv_minimum_ed_clock_divisor(s.device->get_pcf());
            // The field holds half the divisor, with 0 standing for a divisor of 1: field values
            // 0, 1 and 2 divide by 1, 2 and 4.
            const std::uint32_t current = value == 0 ? 1 : 2 * value;
            // With a minimum of 4 and a field value of 1 the divisor is 2, so a warning is posted
            // and the field becomes 4 / 2 = 2. A minimum of 1 never changes anything, because the
            // current divisor is at least 1.
            if (current < minimum)
            {
                f2p_option_post(msg_WPGMIO_ED_CLK_DIV_UPDATED(int(current), int(minimum)));
                value = minimum / 2;
            }
        }
    }
    else
        value = s.option_reg >> 16;
    if (s.sw.cb_files)
        value = 0;
    s.write_value(r, value);
}

void write_user_code(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Split like the length. The code already carries the mark that prepare_option_register adds
    // for the oldest families.
    s.write_value(r, s.shift67 < 32 ? s.user_code >> s.shift67 : 0);
    s.shift67 += r->m_size;
}

void write_uncovered_defaults(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_defaults(r);
    note_crc_records(r, s.crc_field);
}

void write_uncovered_ones(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Called first because it checks that address and size are whole bytes, which the memset below
    // depends on. The address counts bits here.
    note_crc_records(r, s.crc_field);
    PGMIO_ASSERT(std::uint64_t(r->m_addr) + r->m_size <= s.n_frame_bits);
    std::memset(s.frame + r->m_addr / 8, 0xFF, r->m_size / 8);
}

void write_encryption_flag(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Stored inverted: 0 says that the bitstream is encrypted.
    s.write_value(r, s.element->encrypt_bitstream() ? 0 : 0xFF);
}

void write_iv(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // The records of option 73 together must not ask for more than the 1024 bits of the buffer.
    // Each one continues where the last stopped, so after a record of 64 bits the next starts at
    // IV bit 64.
    PGMIO_ASSERT(std::uint64_t(s.iv_bit) + r->m_size <= 8 * sizeof(s.iv));
    PGMIO_F2P::copy_option_data(s.frame, static_cast<std::uint32_t>(r->m_addr), r->m_mask, r->m_size, s.iv, s.iv_bit,
                                s.width);
    s.iv_bit += r->m_size;
}

void note_option_frame_crc(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Only remembers where the field is. Its content depends on the finished frame, so
    // make_option_frame writes it at the very end.
    note_crc_records(r, s.crc_field);
}

// Option 75: the default byte's pattern from the record to the frame's end.
void write_fill_to_end(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    if ((r->m_addr % 8) != 0)
        PGMIO_INTERNAL_ERROR("((*list_iter)->m_addr % 8) == 0");
    PGMIO_ASSERT((s.n_frame_bits % 8) == 0);
    const unsigned char fill = static_cast<unsigned char>(first_default_byte(r));
    // The pattern is aligned to the bytes of the frame. Everything up to the frame's end is
    // overwritten, so a record that lies behind this one keeps its value only if it comes later in
    // the list.
    for (std::uint64_t b = static_cast<std::uint32_t>(r->m_addr); b < s.n_frame_bits; ++b)
        pgmio_f2p_put_bits(s.frame, b, 1, (fill >> (b % 8)) & 1u);
}

// Option 79: the CONF_DONE check of the option register, off for a flash loader that may ignore it.
void write_flash_loader_condone(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.need_position(r);
    // Positions below 32 use the word changed by prepare_option_register, higher ones the image's
    // register.
    const bool K = r->m_position < 32 ? s.or_bit(r->m_position)
                                      : pgmio_f2p_option_reg_bits(s.bitfield, r->m_position, 1) != 0;
    const bool flash_loader =
        (s.bitfield->get_pfl_flag() || s.bitfield->get_sfl_flag()) && s.element->allow_confdone_ignore();
    bool L = !flash_loader;
    // With the older option code only the listed families let a flash loader drop the check. On
    // family 8, for example, L is then true even for a flash loader that may ignore it.
    if (s.sw.pre_90sp2)
        L = !(flash_loader && in_list(s.family, {14, 15, 16, 17, 45, 53}));
    s.write_value(r, K && L ? s.ones : 0);
}

// Options 80 .. 83, 101 and 103: one register bit; option 101 also tells the element whether an
// outside serial-flash clock is used.
void write_register_bit_flag(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int option)
{
    std::uint32_t value;
    s.need_position(r);
    if (s.newer)
    {
        value = pgmio_f2p_option_reg_bits(s.bitfield, r->m_position, 1) != 0 ? s.ones : 0;
        // Bit 6 says that bits 4 and 5 carry the value: 0x50 gives 1, and 0x40 gives 0.
        if (option == 101 && s.sw.debugger != 0 && (s.sw.debugger & 0x40u) != 0)
            value = (s.sw.debugger >> 4) & 0x3u;
        // Tested after the debugger override, so a forced 0 counts too. The flag is only ever set
        // here, never cleared, and write_fast_spi_clock reads it.
        if (option == 101 && value == 0)
            s.element->set_ext_spi_clk(true);
    }
    else
        value = s.or_bit(r->m_position) ? s.ones : 0;
    s.write_value(r, value);
}

void write_test_vr(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.write_value(r, s.sw.enable_test_vr ? 0 : first_default_byte(r));
}

void write_compression_flag(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    s.need_position(r);
    const unsigned char* reg = s.bitfield->get_option_reg_base_address();
    const bool set = pgmio_f2p_option_reg_bits(s.bitfield, r->m_position, 1) != 0;
    // Three conditions must hold for ones: the record's own register bit, compression asked for by
    // the element, and bit 8 of the register, which is bit 0 of its second byte.
    s.write_value(r, set && s.element->compress_bitstream() && reg != nullptr && (reg[1] & 1u) != 0 ? s.ones : 0);
}

bool internal_clock_ssm(const OPTION_FRAME_STATE& s)
{
    // For the listed families the answer is false only when bits 0 and 7 of the register word are
    // both set; one of them alone is not enough. The word is the adjusted one, so the bit 0 that
    // prepare_option_register forces for programming counts as well.
    return in_list(s.family, {7, 8, 9, 18, 45, 51, 54, 55}) && !((s.option_reg & 1u) && (s.option_reg & 0x80u));
}

void write_ssm_mode(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    if (internal_clock_ssm(s))
        s.write_value(r, 2);
    else
        s.write_defaults(r);
}

void write_ssm_clock_divisor(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    const std::uint32_t given = static_cast<std::uint32_t>(s.sw.ssm_clk_div_raw);
    // A given divisor from 0 to 7 wins on both paths. Without one it is 5 with the internal clock,
    // and the record's default byte otherwise.
    if (internal_clock_ssm(s))
        s.write_value(r, s.sw.ssm_given ? given : 5);
    else
    {
        // Only the first default byte is used below, so a wider field cannot be filled from it.
        if (!(r->m_size <= 8))
            PGMIO_INTERNAL_ERROR("(*list_iter)->m_size <= (8 * sizeof(*((*list_iter)->m_default_data)))");
        s.write_value(r, s.sw.ssm_given ? given : first_default_byte(r));
    }
}

// Option 106: configuration via the protocol, which option 124 reads after it.
void write_cvp(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Option 124 depends on the value decided here, so finding it already written means that the
    // list is in the wrong order.
    if (s.iocsr_processed)
        PGMIO_INTERNAL_ERROR("!iocsr_ready_from_csr_done_processed");
    std::uint32_t value = s.image_bits(r);
    if (cfg_is_on("PGMIO_ENABLE_CVP", false))
        value = 1;
    // Tested after the enabling switch, so on families 8 and 18 the disabling one wins when both
    // are on.
    if (value != 0 && cfg_is_on("PGMIO_DISABLE_JV_ZV_CVP", false) && (s.family == 8 || s.family == 18))
    {
        f2p_option_post(msg_WPGMIO_DISABLE_UNSUPPORTED_FEATURE("CvP"));
        value = 0;
    }
    s.cvp_state = value;
    s.write_value(r, value);
}

// Option 124: I/O configuration ready from CSR done, off in the autonomous PCIe HIP mode.
void write_iocsr_ready(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    const bool autonomous = cfg_is_on("PGMIO_ENABLE_AUTONOMOUS_HIP_MODE", false);
    std::uint32_t value;
    if (s.sw.use_pcf_defaults && cfg_is_on("PGM_OVERWRITE_IOCSR_READY_FROM_CSR_DONE", false))
    {
        // The decision below needs the value of option 106, so its record must already have been
        // written.
        if (s.cvp_state == static_cast<std::uint32_t>(-1))
            PGMIO_INTERNAL_ERROR("cvp_disable_state != static_cast<DWORD> (-1)");
        PGMIO_ASSERT(!s.iocsr_processed);
        // The default is kept only when option 106 was written as 0 and the autonomous mode is
        // off; otherwise the field is 0.
        value = s.cvp_state != 0 || autonomous ? 0 : first_default_byte(r);
    }
    else
    {
        value = s.image_bits(r);
        // 0 stands for the autonomous mode, whether it comes from the switch or from the image. On
        // families 8 and 18 the disabling switch turns it back to 1 with a warning.
        if (autonomous || value == 0)
        {
            value = 0;
            if (cfg_is_on("PGMIO_DISABLE_JV_ZV_AUTONOMOUS", false) && (s.family == 8 || s.family == 18))
            {
                f2p_option_post(msg_WPGMIO_DISABLE_UNSUPPORTED_FEATURE("Autonomous PCIe HIP mode"));
                value = 1;
            }
        }
    }
    s.iocsr_processed = true;
    s.write_value(r, value);
}

void write_mode_flag(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // Mode 13 forces 0 and mode 7 forces ones; the image decides in any other mode.
    s.write_value(r, s.mode == 13 ? 0 : (s.mode == 7 ? s.ones : s.image_bits(r)));
}

void write_engineering_sample_value(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int option)
{
    // Engineering samples get fixed values, 4 for option 135 and 7 for option 151, in place of
    // both default and image.
    if (s.es_device)
        s.write_value(r, option == 135 ? 4 : 7);
    else
        s.default_or_image(r);
}

void write_pr_decryption(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    // 0 turns decryption during partial reconfiguration on. Either the switch or the image is
    // enough; without them the usual choice between default and image applies.
    if (s.sw.pr_encryption || s.bitfield->is_decrypt_during_pr())
        s.write_value(r, 0);
    else
        s.default_or_image(r);
}

void write_pr_decompression(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int)
{
    if (s.sw.pr_compression || s.bitfield->is_dcmp_during_pr())
        s.write_value(r, 0);
    else
        s.default_or_image(r);
}

void write_debugger_bit(OPTION_FRAME_STATE& s, const PGMIO_PCF_OPTIONS* r, int option)
{
    std::uint32_t value = s.image_bits(r);
    // Bit 16 says that the word carries these bits: 0x14000 writes 1 for option 169 (bit 14) and 0
    // for option 168 (bit 15).
    if ((s.sw.debugger & 0x10000u) != 0)
        value = option == 169 ? (s.sw.debugger >> 14) & 1u : (s.sw.debugger >> 15) & 1u;
    s.write_value(r, value);
}

// The option codes the frame writes (11 .. 170, but 12 .. 46, 71 and 84) and the writer of each;
// a code with no writer of its own takes its default or its image bits.
struct OPTION_WRITER_TABLE
{
    static constexpr int first = 11;
    static constexpr int last = 170;
    std::array<OPTION_WRITER, last + 1> writer{};

    OPTION_WRITER_TABLE()
    {
        // Every code in the range first gets the general writer; the steps below take codes out or
        // give them their own. Entries below 11 stay null from the initialiser.
        for (int option = first; option <= last; ++option)
            writer[option] = write_default_or_image;
        // These codes do not belong to the option frame; make_cbi_header_frame handles 37 to 46
        // itself.
        for (int option = 12; option <= 46; ++option)
            writer[option] = nullptr;
        writer[71] = writer[84] = nullptr;
        // A later call replaces an earlier entry without notice, so a code should stand in one
        // list only.
        const auto set = [this](OPTION_WRITER w, std::initializer_list<int> options) {
            for (int option : options)
                writer[option] = w;
        };
        set(write_remote_update, {11});
        set(write_on_chip_cmp_allow, {47});
        set(write_condone_check, {48, 49});
        set(write_zpds_id_check, {50});
        set(write_pcf_defaults, {51, 70, 76, 77, 92});
        set(write_length, {52});
        set(write_register_field, {53, 89, 90, 93, 94, 95, 96, 97, 98, 99, 100});
        set(write_power_management, {87});
        set(write_fast_spi_clock, {102});
        set(write_register_bit, {54, 55, 56, 57, 58, 59, 61, 78});
        set(write_register_bit_but_two_dies, {60});
        set(write_error_detection, {62});
        set(write_pof_id, {63});
        set(write_device_id, {64});
        set(write_cram_crc, {65});
        set(write_ed_clock_divisor, {66});
        set(write_user_code, {67});
        set(write_uncovered_defaults, {68});
        set(write_uncovered_ones, {69});
        set(write_encryption_flag, {72});
        set(write_iv, {73});
        set(note_option_frame_crc, {74});
        set(write_fill_to_end, {75});
        set(write_flash_loader_condone, {79});
        set(write_register_bit_flag, {80, 81, 82, 83, 101, 103});
        set(write_test_vr, {85});
        set(write_compression_flag, {86});
        set(write_ssm_mode, {88});
        set(write_ssm_clock_divisor, {91});
        set(write_cvp, {106});
        set(write_image_bits, {107, 109, 126, 131, 132, 164, 165, 166});
        set(write_iocsr_ready, {124});
        set(write_mode_flag, {127});
        set(write_engineering_sample_value, {135, 151});
        set(write_pr_decryption, {148});
        set(write_pr_decompression, {149});
        set(write_debugger_bit, {168, 169});
    }

    // Null for a code outside the table as well as for one left out of it. The range is tested
    // before the array is indexed, so negative codes are covered too.
    OPTION_WRITER of(int option) const { return option < first || option > last ? nullptr : writer[option]; }
};

const OPTION_WRITER_TABLE& option_writers()
{
    // Built once on first use, with initialisation that the language makes thread-safe, and only
    // read afterwards.
    static const OPTION_WRITER_TABLE table;
    return table;
}

// Step 5: the notices of the frame, once its length is known.
void post_option_frame_notices(const OPTION_FRAME_STATE& s)
{
    // A count of all ones means that the real length is not known or has been replaced by the test
    // switch, so no notice is posted.
    if (s.count == 0xFFFFFFFFu)
        return;
    if (s.crc_record_written && s.error_detection_on && s.sw.cram_crc_override)
        f2p_option_post(
            msg_IPGMIO_USING_INI_SPECIFIED_CRAM_CRC_VALUE(s.cram_override_value, s.element->get_bv_list_crc_value()));
    if (s.condone_notice)
        f2p_option_post(msg_IPGMIO_CONDONE_ERROR_CHECKS_DISABLED());
}
}  // namespace

void PGMIO_F2P::make_option_frame(PGMIO_BIT_VECTOR* bit_vector, PGM_CHAIN_ELEMENT* element, std::uint32_t count,
                                  bool ignore_id_check, bool all_ones_48, bool ignore_condone,
                                  bool keep_divisor) const
{
    pgmio_debug_print("creating OPTION frame\n");
    PGMIO_ASSERT(element != 0);
    PGMIO_BITFIELD* bitfield = element->get_bitfield();
    PGMIO_ASSERT(bitfield != 0);
    PGMIO_ASSERT(bit_vector != 0);
    unsigned char* frame_base_address = bit_vector->get_base_address();
    PGMIO_ASSERT(frame_base_address != 0);
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list =
        pgmio_f2p_option_list(m_device, "m_device->get_pcf_info() != 0", "tree_list != 0", "option_list != 0");

    // Everything the writers need is gathered here first. They then run in the order of the option
    // list, and several depend on what earlier records left in this state, for example 65 on 62,
    // 102 on 101 and 124 on 106.
    OPTION_FRAME_STATE s;
    s.sw = read_option_frame_switches(ignore_id_check);
    s.frame = frame_base_address;
    s.n_frame_bits = bit_vector->get_bit_size();
    s.width = m_cb_data_width;
    s.bitfield = bitfield;
    s.element = element;
    s.device = m_device;
    s.create_pgm_bitstream = m_create_pgm_bitstream;
    s.force_remote_update = m_force_remote_update_bit;
    s.es_device = m_es_device;
    s.device_id = m_device_id;
    s.all_ones_48 = all_ones_48;
    s.keep_divisor = keep_divisor;
    s.count = count;
    s.ignore_condone_all = s.sw.always_ignore_condone || ignore_condone;
    // Bit 18 of the debugger word or the test setting drops the CONF_DONE checks. The count of all
    // ones goes into the length option and also suppresses the notices.
    if ((s.sw.debugger & 0x40000u) != 0 || cfg_is_on("PGM_COOKIE_MONSTER_TEST", false))
    {
        s.ignore_condone_all = true;
        s.count = 0xFFFFFFFFu;
    }
    s.cram_crc = element->get_bv_list_crc_value();
    s.cram_override_value = s.cram_crc;
    s.family = static_cast<int>(m_device->get_user_family_type());
    s.die = static_cast<int>(m_device->get_die_type());
    s.newer = pgmio_f2p_is_newer_family(s.family);
    s.cmp_allow = is_on_chip_cmp_allow(bitfield);
    s.mode = static_cast<int>(m_pgm_mode);

    // Needs the family, the die and the kind of bitstream set above, and must run before the first
    // writer reads the register word or the user code.
    prepare_option_register(s);
    load_option_frame_iv(s);
    // Step 4: each record by the writer of its kind.
    const OPTION_WRITER_TABLE& writers = option_writers();
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
    {
        if (record == nullptr)
            continue;
        const int option = static_cast<int>(record->m_option);
        // Codes without a writer are skipped, and their bits stay as the caller left them.
        if (const OPTION_WRITER write = writers.of(option))
            write(s, record, option);
    }
    // explicit_bzero, unlike memset, is not dropped by the compiler for a buffer that is not read
    // again.
    explicit_bzero(s.iv, sizeof(s.iv));
    post_option_frame_notices(s);
    // Step 6: the option frame's own CRC.
    write_option_frame_crc(*this, frame_base_address, s.crc_field, s.width);
}

bool PGMIO_F2P::modify_option_frame(PGMIO_BIT_VECTOR* bit_vector, PGMIO_PCF_OPTIONS_ENUM option, unsigned char* data,
                                    unsigned n_bytes, std::uint32_t* n_bits)
{
    pgmio_debug_print("modifying OPTION frame\n");
    PGMIO_ASSERT(data != NULL);
    PGMIO_ASSERT(n_bytes != 0);
    PGMIO_ASSERT(n_bits != NULL);
    PGMIO_ASSERT(bit_vector != 0);
    unsigned char* frame_base_address = bit_vector->get_base_address();
    PGMIO_ASSERT(frame_base_address != 0);
    PGMIO_ASSERT(m_device != NULL);
    if (m_fbgen_flow)
    {
        // In the generator flow the option has another number, which must be below 357 before it
        // is used.
        const unsigned fbgen_option = pgmio_pcf_option_to_fbgen_option(option);
        if (!(fbgen_option < 357u))
            PGMIO_INTERNAL_ERROR("fbgen_option < UINT(NPCF_OB_DATA_MAX)");
        return modify_fbgen_option_frame(bit_vector, fbgen_option, data, n_bytes, n_bits, NULL);
    }
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list =
        pgmio_f2p_option_list(m_device, "m_device->get_pcf_info() != 0", "tree_list != 0", "option_list != 0");
    OPTION_CRC_FIELD crc_field;
    bool result = false;
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
    {
        if (record == nullptr)
            continue;
        // Must come before the test for the wanted option, because the CRC field is described by
        // other records than the one being changed.
        note_crc_records(record, crc_field);
        if (record->m_option != option)
            continue;
        // The caller's buffer must cover the whole record, since the copy reads m_size bits from
        // it.
        if (!(record->m_size <= (8 * n_bytes)))
            PGMIO_INTERNAL_ERROR("(*list_iter)->m_size <= (8 * n_bytes)");
        copy_option_data(frame_base_address, static_cast<std::uint32_t>(record->m_addr), record->m_size, data,
                         record->m_mask, m_cb_data_width);
        *n_bits = record->m_size;
        result = true;
    }
    // The changed bits may lie in the range the CRC covers, so it is computed again. If no record
    // matches, the frame stays untouched and the result is false.
    if (result)
        write_option_frame_crc(*this, frame_base_address, crc_field, m_cb_data_width);
    return result;
}

// Reads an option back from a frame, using the same bit positions as the writing side. The caller
// owns the returned array and must release it with delete[]. A missing option gives null and a bit
// count of 0.
unsigned char* PGMIO_F2P::get_option_data(PGMIO_BIT_VECTOR* frame, PGMIO_PCF_OPTIONS_ENUM option,
                                          std::uint32_t width, std::uint32_t* n_bits)
{
    PGMIO_ASSERT(n_bits != nullptr);
    PGMIO_ASSERT(frame != nullptr);
    if (m_fbgen_flow)
    {
        const unsigned fbgen_option = pgmio_pcf_option_to_fbgen_option(option);
        if (!(fbgen_option < 357u))
            PGMIO_INTERNAL_ERROR("fbgen_option < UINT(NPCF_OB_DATA_MAX)");
        return get_fbgen_option_data(frame, fbgen_option, width, n_bits);
    }
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list =
        pgmio_f2p_option_list(m_device, "m_device->get_pcf_info() != 0", "tree_list != 0", "option_list != 0");
    std::uint32_t total_bits = 0;
    // A first pass adds up the sizes, since an option may be spread over several records and the
    // array must hold them all.
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
        if (record != nullptr && record->m_option == option)
            total_bits += record->m_size;
    *n_bits = total_bits;
    if (total_bits == 0)
        return nullptr;
    const unsigned char* bytes = frame->get_base_address();
    PGMIO_ASSERT(bytes != nullptr);
    // The parentheses clear the array, so the loop below only has to set ones.
    unsigned char* result = new unsigned char[(total_bits + 7) / 8]();
    std::uint32_t out = 0;
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
    {
        if (record == nullptr || record->m_option != option)
            continue;
        // out runs on across records, so the parts are joined in list order with the lowest bit
        // first: the second of two 16-bit records fills result bits 16 to 31.
        for (std::uint32_t i = 0; i < record->m_size; ++i, ++out)
        {
            const std::uint64_t p = option_bit_position(static_cast<std::uint32_t>(record->m_addr), record->m_mask, i, width);
            PGMIO_ASSERT(p < frame->get_bit_size());
            if ((bytes[p / 8] >> (p % 8)) & 1)
                result[out / 8] = static_cast<unsigned char>(result[out / 8] | (1u << (out % 8)));
        }
    }
    // Option 167 is returned with its two bits swapped: 1 becomes 2 and 2 becomes 1, while 0 and 3
    // stay the same.
    if (static_cast<int>(option) == 167)
    {
        PGMIO_ASSERT(total_bits == 2);
        const unsigned v = result[0] & 3u;
        result[0] = static_cast<unsigned char>(((v & 1u) << 1) | ((v >> 1) & 1u));
    }
    return result;
}

std::uint32_t PGMIO_F2P::get_option_data(PGMIO_BIT_VECTOR* frame, PGMIO_PCF_OPTIONS_ENUM option)
{
    // Here the converter engine answers in place of the device's option records; without an engine
    // this is an internal error.
    if (m_stand_in)
    {
        PGMIO_F2P_ENGINE* engine = pgmio_f2p_engine();
        if (engine == nullptr)
            PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::get_option_data");
        return engine->get_option_data(m_device, frame, option);
    }
    std::uint32_t total_bits = 0;
    std::unique_ptr<unsigned char[]> bytes(get_option_data(frame, option, m_cb_data_width, &total_bits));
    PGMIO_ASSERT(total_bits <= 32);
    // A missing option reads as 0, so the caller cannot tell it from an option whose bits are all
    // 0.
    if (!bytes)
        return 0;
    PGMIO_ASSERT(total_bits > 0);
    // The bytes are joined with the lowest first: 0x34 and 0x12 give 0x1234.
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < (total_bits + 7) / 8; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * i);
    return value;
}

// ---------------------------------------------------------------------------------------------
// CBI header frame
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::make_cbi_header_frame(PGMIO_BITFIELD* image, unsigned char* frame, std::uint32_t count,
                                      bool ignore_id_check, bool ignore_condone) const
{
    pgmio_debug_print("creating CBI header frame\n");
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list = pgmio_f2p_option_list(
        m_device, "m_device->get_pcf_info() != NULL", "option_list != NULL", "option_list != NULL");
    PGMIO_ASSERT(frame != nullptr);
    const bool ignore_condone_checks = cfg_is_on("PGMIO_IGNORE_CONDONE_CHECKS", false);
    const bool ignore_condone_all = cfg_is_on("PGMIO_ALWAYS_IGNORE_CONDONE_CHECKS", false) || ignore_condone;
    const bool ignore_zpds = cfg_is_on("PGMIO_IGNORE_ZPDS_ID_CHECK", ignore_id_check);
    const bool using_adv_options = cfg_is_on("PGMIO_USING_CPF_ADVANCED_OPTIONS", false);
    const bool cmp_allow = is_on_chip_cmp_allow(image);
    const int mode = static_cast<int>(m_pgm_mode);
    const std::uint32_t W = m_cb_data_width;
    std::uint32_t header_bits = 0;
    std::uint32_t n_total_option_bits = 0;
    bool condone_notice = false;
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
    {
        if (record == nullptr)
            continue;
        const int option = static_cast<int>(record->m_option);
        // The header frame takes exactly codes 37 to 46, which the writer table of the option
        // frame leaves out.
        if (option < 37 || option > 46)
            continue;
        const auto write_value = [&](std::uint32_t value) {
            copy_option_data(frame, static_cast<std::uint32_t>(record->m_addr), record->m_mask, record->m_size, value, W);
        };
        switch (option)
        {
        case 37:
            // The address of this record counts bytes, while its size counts bits.
            std::memset(frame + record->m_addr, 0xFF, record->m_size / 8);
            header_bits = record->m_size;
            break;
        case 38:
            write_value(cmp_allow ? 0 : 0xFF);
            break;
        case 39:
        case 40:
            // Close to condone_default of the option frame, but not the same: mode 8 is missing,
            // and the newer families get no exception when on-chip compression is in use.
            if (!m_create_pgm_bitstream && (mode == 7 || mode == 13) && !ignore_condone_all &&
                (!ignore_condone_checks || (!cmp_allow && !using_adv_options)))
                write_value(first_default_byte(record));
            else
            {
                write_value(0xFFFFFFFFu);
                if (!m_create_pgm_bitstream && (mode == 7 || mode == 13))
                    condone_notice = true;
            }
            break;
        case 41:
            write_value(ignore_zpds ? 0xFFFFFFFFu : first_default_byte(record));
            break;
        case 42:
        case 46:
        {
            // The copy is padded with zeros to the record's size, so short or missing default data
            // never leads to a read past its end. It is placed serially whatever the record's
            // mask, so the address counts bits.
            std::vector<unsigned char> zeros((record->m_size + 7) / 8, 0);
            if (record->m_default_data != nullptr)
                std::memcpy(zeros.data(), record->m_default_data,
                            std::min<std::size_t>(zeros.size(), (record->m_n_default_data_bits + 7) / 8));
            copy_option_data(frame, static_cast<std::uint32_t>(record->m_addr), record->m_size, zeros.data(), 0xFF, W);
            break;
        }
        case 43:
            write_value(count);
            break;
        case 44:
        case 45:
            write_value(first_default_byte(record));
            break;
        default:
            break;
        }
        // Adds up the bits that are repeated below. The leading ones of option 37 and the record
        // of option 45 are not part of them.
        if (option != 37 && option != 45)
            n_total_option_bits += record->m_size;
    }
    if (condone_notice && count != 0xFFFFFFFFu)
        f2p_option_post(msg_IPGMIO_CONDONE_ERROR_CHECKS_DISABLED());
    // The copies below work in whole bytes.
    PGMIO_ASSERT((n_total_option_bits % 8) == 0);
    const std::uint32_t first = header_bits / 8;
    const std::uint32_t n = n_total_option_bits / 8;
    // The option block ends up in the frame three times in a row. With 32 header bits and 128
    // option bits, bytes 4 to 19 are copied to 20 to 35 and to 36 to 51, so the frame needs room
    // for the header and three blocks. This must follow the loop so that all three are alike.
    std::memmove(frame + first + n, frame + first, n);
    std::memmove(frame + first + 2 * n, frame + first, n);
}

// ---------------------------------------------------------------------------------------------
// CFF frames
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::make_cff_frame(PGM_CHAIN_ELEMENT* element) const
{
    pgmio_debug_print("creating CFF frame\n");
    PGMIO_ASSERT(element != nullptr && element->get_bv_list() != nullptr && element->get_bitfield() != nullptr);
    const std::uint32_t W = m_cb_data_width, P = m_parallel_frame_size, F = m_frame_bits;
    const std::uint32_t T = get_frame_start_pad_words(false);
    const std::uint32_t S = m_n_serial_start_bits, C = m_n_serial_crc_bits, R = m_n_random_frame_filler_bits;
    const std::uint32_t Ph = m_n_phantom_bits, Pad = m_frame_padding_bits, E = m_n_edcrc_bits;
    // D becomes the length of the longest line and sum_cff the total over all W lines, which the
    // image must hold.
    std::uint32_t D = 0;
    std::uint64_t sum_cff = 0;
    for (std::uint32_t i = 0; i < W; ++i)
    {
        D = std::max(D, m_dorlin_cff_bits[i]);
        sum_cff += m_dorlin_cff_bits[i];
    }
    const int die = static_cast<int>(m_device->get_die_type());
    // These three dies need 38 more bits on every line. As the data is aligned to the end of the
    // line, the extra bits come in front of it.
    if (die == 181 || die == 192 || die == 210)
        D += 38;
    PGMIO_ASSERT(P != 0);
    // When fewer than 4 bits would be left over, the lines are made 4 bits longer before the
    // number of frames is worked out.
    if (P + T - (D % P) < 4)
    {
        pgmio_debug_print("adding extra frame in CFF\n");
        D += 4;
    }
    // Bits of one line that a frame counts for, with one more when the frames carry an EDCRC.
    const std::uint32_t filled_bits = P + T + (E > 0 ? 1 : 0);
    // Rounded up: 1000 bits at 300 to a frame need (1000 + 299) / 300 = 4 frames.
    const std::uint32_t n_frames = (D + filled_bits - 1) / filled_bits;
    const std::uint32_t max_dras_length = D;
    PGMIO_ASSERT(max_dras_length <= (n_frames * filled_bits));
    // Bits of one line that a frame reads, including all EDCRC words. This can exceed filled_bits,
    // which is why the line buffers are sized with it.
    const std::uint32_t A = T + m_n_edcrc_words + P;

    // Line buffers, each at least n_frames x A bits so that every frame reads inside them.
    const std::uint64_t line_bits = std::max<std::uint64_t>(D, std::uint64_t(n_frames) * A);
    const std::uint64_t line_bytes = (line_bits + 7) / 8;
    std::vector<unsigned char> lines(line_bytes * W, 0);
    const PGMIO_BITFIELD* image = element->get_bitfield();
    PGMIO_ASSERT(sum_cff <= image->get_cff_bit_size());
    const unsigned char* cff = image->get_cff_base_address();
    PGMIO_ASSERT(sum_cff == 0 || cff != nullptr);
    std::uint64_t at = 0;
    // The image holds the lines one after the other, starting with the highest. at must therefore
    // advance for each line, with n being 0 for an empty one.
    for (std::uint32_t line = W; line-- > 0;)
    {
        const std::uint32_t n = m_dorlin_cff_bits[line];
        // Every line ends at bit D, and shorter ones begin with zeros: with D 100 and n 90 the
        // data takes bits 10 to 99.
        if (n > 0)
            PGMIO_BIT_VECTOR::bit_copy(cff, at, lines.data() + line * line_bytes, D - n, n, true);
        at += n;
    }

    // How often each word is repeated in the output; 4 when the device has no record of option
    // 108.
    std::uint32_t count2 = 4;
    const std::vector<PGMIO_PCF_OPTIONS*>* option_list =
        pgmio_f2p_option_list(m_device, "m_device->get_pcf_info() != 0", "tree_list != 0", "option_list != 0");
    for (const PGMIO_PCF_OPTIONS* record : *option_list)
        if (record != nullptr && static_cast<int>(record->m_option) == 108)
        {
            std::uint32_t value = first_default_byte(record);
            // Drops default bits beyond the record's size. A size of 32 or more is left alone, as
            // that shift would be undefined.
            if (record->m_size < 32)
                value &= (1u << record->m_size) - 1;
            // Codes 0 and 1 mean two copies, 2 means four and 3 means one; any other code is an
            // internal error. Only the first record of option 108 counts.
            if (value == 0 || value == 1)
                count2 = 2;
            else if (value == 2)
                count2 = 4;
            else if (value == 3)
                count2 = 1;
            else
                PGMIO_INTERNAL_ERROR("Illegal IOCSR repetition factor");
            break;
        }

    const std::uint32_t word_bytes = W / 8;
    // The size of a frame with each word present once. The frame is built and its CRC computed in
    // this form; the repetition follows afterwards.
    const std::uint32_t temp_bits = Pad + F + T * W;
    for (std::uint32_t o = 0; o < n_frames; ++o)
    {
        std::vector<unsigned char> temp((temp_bits + 7) / 8, 0);
        // Only the last frame of a 32-bit wide device begins with the frame start word.
        const bool start_word = W == 32 && o == n_frames - 1;
        if (start_word)
            pgmio_f2p_put_bits(temp.data(), 0, 32, get_frame_start_word(0xFFFFFFFFu, false));
        for (std::uint32_t i = 0; i < W; ++i)
        {
            const unsigned char* line = lines.data() + i * line_bytes;
            for (std::uint32_t k = 0; k < A; ++k)
            {
                const std::uint64_t b = std::uint64_t(o) * A + k;
                if ((line[b / 8] >> (b % 8)) & 1)
                {
                    const std::uint64_t p = std::uint64_t(k + 1) * W + i;
                    PGMIO_ASSERT(p < temp_bits);
                    temp[p / 8] = static_cast<unsigned char>(temp[p / 8] | (1u << (p % 8)));
                }
            }
        }
        // The filler exists only for devices 32 bits wide. It is cleared before the CRC is
        // computed, because the CRC covers it.
        if (R > 0)
        {
            if (m_cb_data_width != 32)
                PGMIO_INTERNAL_ERROR("m_cb_data_width == CONTROL_BLOCK_DATA_WIDTH_32");
            pgmio_f2p_put_bits(temp.data(), Ph + S + F + T * W, R, 0);
        }
        // An 8-bit device leaves its start bits out of the CRC; the other widths cover the frame
        // from bit 0, filler included.
        std::uint32_t crc = W == 8 ? calculate_crc(temp.data(), S, T * W + Ph + F, PGMIO_CRC_FRAME)
                                   : calculate_crc(temp.data(), 0, S + R + T * W + Ph + F, PGMIO_CRC_FRAME);
        // With filler the CRC moves to the upper half of its 32-bit word and the lower 16 bits are
        // zero.
        if (R > 0)
            crc <<= 16;

        auto* out = new PGMIO_BIT_VECTOR(std::uint64_t(count2) * temp_bits, false, PGMIO_CFF_FRAME);
        unsigned char* bytes = out->get_base_address();
        const std::uint64_t out_bytes = (std::uint64_t(count2) * temp_bits + 7) / 8;
        // Copies one word to the given word position of the output, after checking that it ends
        // inside the buffer.
        const auto put_word = [&](std::uint64_t word, const unsigned char* src) {
            PGMIO_ASSERT((word + 1) * word_bytes <= out_bytes);
            std::memcpy(bytes + word * word_bytes, src, word_bytes);
        };
        if (start_word)
            for (std::uint32_t r = 0; r < count2; ++r)
                put_word(r, temp.data());
        // The copies of a word follow each other directly: with two copies, word 3 goes to output
        // words 6 and 7.
        for (std::uint32_t k = 0; k < A; ++k)
            for (std::uint32_t r = 0; r < count2; ++r)
                put_word(std::uint64_t(count2) * (k + 1) + r, temp.data() + std::uint64_t(k + 1) * word_bytes);
        const std::uint32_t n_crc_words = (R + C) / W;
        for (std::uint32_t j = 0; j < n_crc_words; ++j)
        {
            // Narrow devices take the CRC in pieces, lowest first: 0xABCD with W 8 gives 0xCD and
            // then 0xAB. Width 32 is handled apart, because 1u << 32 is undefined.
            const std::uint32_t word = W == 32 ? crc : ((crc >> (W * j)) & ((1u << W) - 1));
            for (std::uint32_t r = 0; r < count2; ++r)
                pgmio_f2p_put_bits(bytes, std::uint64_t(count2) * (W * j + S + T * W + Ph + F) + std::uint64_t(r) * W,
                                   W, word);
        }
        // The frames join the element's list in ascending order, behind whatever it already holds,
        // so the one with the start word comes last.
        element->get_bv_list()->push_back(out);
    }
}
