// Option frames of the frame-generator flow: option-bit fields written and read in place, the
// programmer's options, the programmer-bit records and the error-detection rules of the
// JOSTLEMAR engineering samples.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg.h"
#include "dev_part_manager.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "npcf.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_fbgen_proxy.h"
#include "pgmio_fbgen_proxy_export.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

// Option fields are written to and read from a frame-generator option frame by looking up bit
// records of the wanted kind in m_fbgen_option_bits. Writes go through modify_fbgen_option_frame,
// which scatters the value over the frame and then refreshes the CRC behind it, so no caller
// handles the CRC. The two frame builders walk the record list and choose a value by kind, while
// update_ed_clk_div_option reads fields first and rewrites them only where the device's rules
// demand it. Messages are handed to a helper that owns and frees them and ignores null.
void pgmio_f2p_post(MSG_POST* raw)
{
    std::unique_ptr<MSG_POST> msg(raw);
    if (msg)
        msg->post();
}

namespace
{
// Exclusive upper bound for a record kind. It doubles as the "no counterpart" result of
// pgmio_pcf_option_to_fbgen_option, so that result must be checked before it is used as a kind.
constexpr unsigned k_ob_data_max = 357;
constexpr int k_family_jostlemar = 44;

// Constant-record option and generator option-bit number, searched in this order.
constexpr unsigned k_option_map[][2] = {{62, 41}, {66, 45}, {52, 51}, {50, 53}, {89, 60}, {106, 77},
                                        {107, 78}, {109, 80}, {124, 90}, {127, 94}, {131, 97}, {149, 244}};

// A missing list reads as an empty one, so callers can loop without a null test. Otherwise the
// reference points at the list held by option_bits and must not outlive it.
const std::vector<NPCF_OB_DATA*>& ob_records(const NPCF_DYN_DATA* option_bits)
{
    // Static because a reference to it is returned; a local vector would be gone by then.
    static const std::vector<NPCF_OB_DATA*> none;
    const std::vector<NPCF_OB_DATA*>* list = option_bits->get_ob_datas();
    return list != nullptr ? *list : none;
}

bool equal_ignoring_case(const std::string& a, const char* b)
{
    // Comparing lengths first keeps a[i] and b[i] in range for the whole loop. b must not be null.
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter: std::toupper is undefined for a negative char value.
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Writes a 32-bit value (least significant byte first) into the option bits of `kind`.
void write_word(PGMIO_F2P& f2p, PGMIO_BIT_VECTOR* frame, unsigned kind, std::uint32_t value)
{
    unsigned char word[4];
    // 0x12345678 becomes 78 56 34 12, which matches the low-bit-first order in which
    // modify_fbgen_option_frame consumes its data.
    for (int i = 0; i < 4; ++i)
        word[i] = static_cast<unsigned char>(value >> (8 * i));
    std::uint32_t n_bits = 0;
    // Four bytes cap the field at 32 bits, summed over all records of this kind. The result is
    // dropped, so a kind that the description lacks is silently skipped.
    f2p.modify_fbgen_option_frame(frame, kind, word, 4, &n_bits, NULL);
}

}  // namespace

// The first matching pair wins: option 62 gives 41 and option 66 gives 45. An option outside the
// table gives 357, which is not a valid kind.
NPCF_OB_DATA_TYPE pgmio_pcf_option_to_fbgen_option(PGMIO_PCF_OPTIONS_ENUM option)
{
    for (const auto& pair : k_option_map)
        if (static_cast<int>(pair[0]) == static_cast<int>(option))
            return NPCF_OB_DATA_TYPE(pair[1]);
    return NPCF_OB_DATA_TYPE(k_ob_data_max);
}

// Overwrites the field of one kind in place and reports in n_bits how many data bits were used.
// Returns false, with the frame and its CRC untouched, when no record has this kind.
bool PGMIO_F2P::modify_fbgen_option_frame(PGMIO_BIT_VECTOR* bit_vector, unsigned kind, unsigned char* data,
                                          unsigned n_bytes, std::uint32_t* n_bits, unsigned char* base_addr)
{
    PGMIO_ASSERT(m_fbgen_flow);
    PGMIO_ASSERT(data != NULL);
    PGMIO_ASSERT(n_bytes != 0);
    PGMIO_ASSERT(n_bits != NULL);
    // Exactly one target is allowed. A bare base_addr carries no size, so its caller must
    // guarantee room for the option words, the gap and the 16 CRC bits.
    PGMIO_ASSERT((bit_vector != NULL && base_addr == NULL) || (bit_vector == NULL && base_addr != NULL));
    // The engine takes over before the checks on m_device and m_fbgen_option_bits, so those
    // members may still be null on this path.
    if (m_stand_in)
    {
        PGMIO_F2P_ENGINE* engine = pgmio_f2p_engine();
        if (engine == nullptr)
            PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::modify_fbgen_option_frame");
        const bool found = bit_vector == NULL
                               ? engine->modify_fbgen_option_bytes(m_device, base_addr, kind, data, n_bytes, n_bits)
                               : engine->modify_fbgen_option_frame(m_device, bit_vector, kind, data, n_bytes, n_bits);
        if (found)
            PGMIO_ASSERT((*n_bits) <= (8 * n_bytes));
        return found;
    }
    unsigned char* frame_base_address = bit_vector != NULL ? bit_vector->get_base_address() : base_addr;
    PGMIO_ASSERT(frame_base_address != NULL);
    PGMIO_ASSERT(m_device != NULL);
    PGMIO_ASSERT(m_fbgen_option_bits != NULL);
    if (!(kind < k_ob_data_max))
        PGMIO_INTERNAL_ERROR("option < UINT(NPCF_OB_DATA_MAX)");

    const std::uint32_t L = m_fbgen_option_bits_parallel_length;
    PGMIO_ASSERT(m_fbgen_option_bits_parallel_length > 0);
    const std::uint32_t W = m_cb_data_width;
    const std::uint64_t total_option_bits_count = m_fbgen_option_bits->get_length();
    // The frame holds L words of W bits, followed by a 16-bit gap unless W is 8, then the CRC.
    // With L = 100 the CRC starts at bit 800 for W = 8 and at bit 1616 for W = 16.
    const std::uint64_t crc_bit = std::uint64_t(W) * L + (W == 8 ? 0 : 16);
    if (bit_vector != NULL)
        PGMIO_ASSERT(crc_bit + 16 <= bit_vector->get_bit_size());
    *n_bits = 0;
    bool found = false;
    for (const NPCF_OB_DATA* record : ob_records(m_fbgen_option_bits.get()))
    {
        if (static_cast<unsigned>(record->get_ob_data_type()) != kind)
            continue;
        // The search goes on after a match because a field may be split over several records.
        // n_bits keeps running across them: records of 3 and 5 bits take data bits 0 to 2 and 3 to
        // 7.
        found = true;
        const std::uint64_t bit_index = record->get_bit_index();
        const std::uint64_t bit_offset = record->get_bit_offset();
        // This covers only the record's first bit. The checks inside the loop catch a record that
        // starts in range but runs past the end.
        if (!(bit_index < total_option_bits_count && (bit_index + bit_offset) < std::uint64_t(L) * W))
            PGMIO_INTERNAL_ERROR("bit_index < total_option_bits_count && (bit_index + bit_offset) < (m_fbgen_option_bits_parallel_length * m_cb_data_width)");
        for (std::uint32_t n = 0; n < record->get_data_length(); ++n)
        {
            // Record positions count across the words first: bit 0 of all L words, then bit 1, and
            // so on. With L = 100 and W = 8, c = 205 is bit 2 of word 5, so p = 2 + 8 * 5 = 42,
            // which is bit 2 of byte 5.
            const std::uint64_t c = bit_index + bit_offset + n;
            const std::uint64_t effective_bit_offset = c / L;
            const std::uint64_t effective_word_offset = c % L;
            if (!(effective_bit_offset < m_cb_data_width))
                PGMIO_INTERNAL_ERROR("effective_bit_offset < m_cb_data_width");
            if (!(effective_word_offset < m_fbgen_option_bits_parallel_length))
                PGMIO_INTERNAL_ERROR("effective_word_offset < m_fbgen_option_bits_parallel_length");
            // Checked before data is read, so records longer than the supplied buffer stop here
            // rather than reading past it.
            if (!((*n_bits) < (8 * std::uint64_t(n_bytes))))
                PGMIO_INTERNAL_ERROR("(*n_bits) <= (8 * n_bytes)");
            const std::uint64_t p = effective_bit_offset + std::uint64_t(W) * effective_word_offset;
            const bool bit = ((data[*n_bits / 8] >> (*n_bits % 8)) & 1u) != 0;
            // Zeros are written as deliberately as ones, since the frame may already hold an older
            // value for this field.
            if (bit)
                frame_base_address[p / 8] = static_cast<unsigned char>(frame_base_address[p / 8] | (1u << (p % 8)));
            else
                frame_base_address[p / 8] = static_cast<unsigned char>(frame_base_address[p / 8] & ~(1u << (p % 8)));
            ++(*n_bits);
        }
    }
    if (!found)
        return false;
    // This has to follow the bit loop, because the CRC is taken over the frame's present contents.
    // It is then stored low bit first from crc_bit on.
    const unsigned short crc = ASHERBYL::calculate_crc16(frame_base_address, 0, crc_bit, 0xFFFF, 0xA001);
    for (unsigned i = 0; i < 16; ++i)
    {
        const std::uint64_t p = crc_bit + i;
        if ((crc >> i) & 1u)
            frame_base_address[p / 8] = static_cast<unsigned char>(frame_base_address[p / 8] | (1u << (p % 8)));
        else
            frame_base_address[p / 8] = static_cast<unsigned char>(frame_base_address[p / 8] & ~(1u << (p % 8)));
    }
    return true;
}

// Inverse of modify_fbgen_option_frame: gathers the scattered bits into an array packed low bit
// first. The caller owns the array and must release it with delete[]; null with *n_bits = 0 means
// the field has no bits. cb_data_width must be the width the frame was laid out with, or other
// bits are picked up.
unsigned char* PGMIO_F2P::get_fbgen_option_data(PGMIO_BIT_VECTOR* frame, unsigned kind, std::uint32_t cb_data_width,
                                                std::uint32_t* n_bits)
{
    PGMIO_ASSERT(m_fbgen_flow);
    PGMIO_ASSERT(m_fbgen_option_bits != NULL);
    PGMIO_ASSERT(n_bits != NULL);
    const unsigned char* frame_base_address = frame != nullptr ? frame->get_base_address() : nullptr;
    PGMIO_ASSERT(frame_base_address != 0);
    const std::uint32_t L = m_fbgen_option_bits_parallel_length;
    PGMIO_ASSERT(m_fbgen_option_bits_parallel_length > 0);
    const std::uint64_t total_option_bits_count = m_fbgen_option_bits->get_length();
    std::uint64_t total = 0;
    // A first pass adds up the lengths so that one buffer can hold all records of the kind.
    for (const NPCF_OB_DATA* record : ob_records(m_fbgen_option_bits.get()))
        if (static_cast<unsigned>(record->get_ob_data_type()) == kind)
            total += record->get_data_length();
    PGMIO_ASSERT(total <= 0xFFFFFFFFu);
    *n_bits = static_cast<std::uint32_t>(total);
    if (total == 0)
        return nullptr;
    // The trailing parentheses zero the buffer, which the loop relies on because it only ever sets
    // bits.
    unsigned char* result = new unsigned char[(total + 7) / 8]();
    std::uint64_t out = 0;
    for (const NPCF_OB_DATA* record : ob_records(m_fbgen_option_bits.get()))
    {
        if (static_cast<unsigned>(record->get_ob_data_type()) != kind)
            continue;
        const std::uint64_t bit_index = record->get_bit_index();
        const std::uint64_t bit_offset = record->get_bit_offset();
        if (!(bit_index < total_option_bits_count && (bit_index + bit_offset) < std::uint64_t(L) * cb_data_width))
        {
            // result is a raw pointer, so it is released by hand before each error report.
            delete[] result;
            PGMIO_INTERNAL_ERROR("bit_index < total_option_bits_count && (bit_index + bit_offset) < (m_fbgen_option_bits_parallel_length * cb_data_width)");
        }
        for (std::uint32_t n = 0; n < record->get_data_length(); ++n, ++out)
        {
            const std::uint64_t c = bit_index + bit_offset + n;
            const std::uint64_t effective_bit_offset = c / L;
            if (!(effective_bit_offset < cb_data_width))
            {
                delete[] result;
                PGMIO_INTERNAL_ERROR("effective_bit_offset < cb_data_width");
            }
            const std::uint64_t p = effective_bit_offset + std::uint64_t(cb_data_width) * (c % L);
            // A record can be valid for the description and still lie beyond a shorter frame, so
            // each position is tested before it is read.
            if (p >= frame->get_bit_size())
            {
                delete[] result;
                PGMIO_INTERNAL_ERROR("p < frame->get_bit_size()");
            }
            if ((frame_base_address[p / 8] >> (p % 8)) & 1u)
                result[out / 8] = static_cast<unsigned char>(result[out / 8] | (1u << (out % 8)));
        }
    }
    return result;
}

// Convenience form for fields of at most 32 bits. A missing field and a field holding zero both
// return 0; use the other overload to tell them apart.
std::uint32_t PGMIO_F2P::get_fbgen_option_data(PGMIO_BIT_VECTOR* frame, unsigned kind)
{
    std::uint32_t total_bits = 0;
    std::unique_ptr<unsigned char[]> bytes(get_fbgen_option_data(frame, kind, m_cb_data_width, &total_bits));
    PGMIO_ASSERT(total_bits <= 32);
    if (!bytes)
        return 0;
    std::uint32_t value = 0;
    // Only the bytes that exist are read: 12 bits occupy two, so 34 0A yields 0x0A34.
    for (std::uint32_t i = 0; i < (total_bits + 7) / 8; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * i);
    return value;
}

// Adjusts an existing option frame for one chain element. Kinds not listed in the switch keep the
// bits they already have, and a kind with several records is simply rewritten with the same value.
void PGMIO_F2P::make_fbgen_option_frame(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element, std::uint32_t count,
                                        bool check_id)
{
    pgmio_debug_print("creating FBGEN OPTION frame\n");
    PGMIO_ASSERT(m_fbgen_option_bits != NULL);
    PGMIO_ASSERT(element != NULL);
    const NPCF_DYN_DATA description(*m_fbgen_option_bits);
    const bool encrypted = element->encrypt_bitstream();
    std::uint32_t n_bits = 0;
    for (const NPCF_OB_DATA* record : ob_records(&description))
    {
        const unsigned kind = static_cast<unsigned>(record->get_ob_data_type());
        switch (kind)
        {
        case 46:  // DECOMPRESSION
            // Cleared only when both conditions hold; otherwise the frame's present setting
            // stands.
            if (element->compress_bitstream() && element->get_prevent_bitstream_recreation())
                write_word(*this, frame, kind, 0);
            break;
        case 51:  // POF_LENGTH
            write_word(*this, frame, kind, count);
            break;
        case 53:  // CHECK_ID
        {
            unsigned char byte = check_id ? 1 : 0;
            modify_fbgen_option_frame(frame, kind, &byte, 1, &n_bits, NULL);
            break;
        }
        case 54:  // INIT_AES_COUNTER
            // The initial vector supplies at most 64 bits. Without encryption or a vector the
            // field is filled with ones, from a buffer sized for up to 2048 bits, of which only
            // the record's length is used.
            if (encrypted && element->get_iv() != nullptr)
                modify_fbgen_option_frame(frame, kind, element->get_iv(), 8, &n_bits, NULL);
            else
            {
                unsigned char ones[256];
                std::memset(ones, 0xFF, sizeof ones);
                modify_fbgen_option_frame(frame, kind, ones, sizeof ones, &n_bits, NULL);
            }
            break;
        case 94:  // SPI_X4_OPBIT
            write_word(*this, frame, kind, static_cast<int>(m_pgm_mode) == 13 ? 0 : 1);
            break;
        case 216:  // DECRYPTION
            // Inverted sense: an encrypted bitstream writes 0.
            write_word(*this, frame, kind, encrypted ? 0 : 1);
            break;
        default:
            break;
        }
    }
}

// Counterpart of make_fbgen_option_frame for SOF and JTAG programming, with its own set of kinds.
// Kind 94 is always 1 here instead of depending on the programming mode.
void PGMIO_F2P::make_fbgen_sof_option_frame(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element)
{
    pgmio_debug_print("creating FBGEN OPTION frame for SOF/JTAG Programming\n");
    PGMIO_ASSERT(m_fbgen_option_bits != NULL);
    PGMIO_ASSERT(element != NULL);
    const PGMIO_BITFIELD* bitfield = element->get_bitfield();
    PGMIO_ASSERT(bitfield != 0);
    const NPCF_DYN_DATA description(*m_fbgen_option_bits);
    for (const NPCF_OB_DATA* record : ob_records(&description))
    {
        const unsigned kind = static_cast<unsigned>(record->get_ob_data_type());
        switch (kind)
        {
        case 44:  // SOFTWARE_ID
            write_word(*this, frame, kind, m_device_id);
            break;
        case 56:  // SKIP_ERAM_COUNTER
        {
            const int mode = static_cast<int>(bitfield->get_prog_mode());
            write_word(*this, frame, kind, (mode == 15 || mode == 17 || mode == 19) ? 0 : 1);
            break;
        }
        case 94:  // SPI_X4_OPBIT
            write_word(*this, frame, kind, 1);
            break;
        case 206:  // PRECOMP_EDCRC
        {
            // A configured value replaces the element's own CRC. Zero means "not configured", so
            // an override to zero is not possible.
            const std::uint32_t value = static_cast<std::uint32_t>(cfg_get_int_value("PGMIO_OVERWRITE_PRECOMP_EDCRC", 0));
            write_word(*this, frame, kind, value != 0 ? value : element->get_bv_list_crc_value());
            break;
        }
        default:
            break;
        }
    }
}

void PGMIO_F2P::set_programmer_bits_in_fbgen(PGMIO_FBGEN_PROXY* proxy, PGM_CHAIN_ELEMENT* element, PGMIO_CCF*)
{
    PGMIO_ASSERT(proxy != NULL);
    PGMIO_ASSERT(element != NULL);
    const PGMIO_BITFIELD* bitfield = element->get_bitfield();
    PGMIO_ASSERT(bitfield != 0);
    // The user code is one word: a wider JTAG constant would read past it.
    PGMIO_ASSERT(m_num_jtag_user_code_bits <= 32);

    // Inverted like the frame field: 0 announces a compressed bitstream.
    const unsigned char decompression = element->compress_bitstream() ? 0 : 1;
    unsigned char user_code[4];
    const std::uint32_t code = bitfield->get_jtag_user_code();
    for (int i = 0; i < 4; ++i)
        user_code[i] = static_cast<unsigned char>(code >> (8 * i));
    PGMIO_FBGEN_PROGRAMMER_BITS* records[2] = {
        proxy->create_programmer_bits("OPTION_BITS", "OPTION_BITS", "DECOMPRESSION", &decompression, 1),
        proxy->create_programmer_bits("OPTION_BITS", "JTAG_ID", "JTAG_ID", user_code, m_num_jtag_user_code_bits)};
    // create_programmer_bits insists on the proxy's bit-access object.
    for (PGMIO_FBGEN_PROGRAMMER_BITS* ba : records)
    {
        // A record that could not be created is reported but does not stop the loop, so the other
        // one is still registered.
        if (ba == nullptr)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("ba != NULL");
            continue;
        }
        proxy->get_bit_access()->m_programmer_bits.push_back(ba);
    }
}

// Applies the error-detection rules of one device family to a finished option frame. It leaves the
// frame alone if the update is switched off, the family differs, error detection is not 1, or the
// divisor field is absent.
void PGMIO_F2P::update_ed_clk_div_option(PGMIO_BIT_VECTOR* frame, PGM_CHAIN_ELEMENT* element)
{
    PGMIO_ASSERT(element != NULL);
    if (cfg_is_on("PGMIO_SKIP_ED_CLK_DIV_UPDATE", false))
        return;
    const ZUR_UROICE* device = element->get_device();
    if (device == nullptr || static_cast<int>(device->get_user_family_type()) != k_family_jostlemar)
        return;
    const std::uint32_t W = m_cb_data_width;
    std::uint32_t n_bits = 0;
    std::unique_ptr<unsigned char[]> error_detection(get_option_data(frame, PGMIO_PCF_OPTIONS_ENUM(62), W, &n_bits));
    if (!error_detection || error_detection[0] != 1)
        return;

    // A description without the divisor's bits leaves the frame as it is, error detection
    // included; the divisor is read first (disabling error detection does not touch it).
    std::unique_ptr<unsigned char[]> divisor(get_option_data(frame, PGMIO_PCF_OPTIONS_ENUM(66), W, &n_bits));
    if (!divisor)
        return;
    const unsigned e = divisor[0];

    // Thirteen characters are just enough to separate "JOSTLEMAR5ES_" from "JOSTLEMAR5ES2";
    // shorter names are kept whole.
    const std::string name = std::string(dstr_get_debug_string(device->get_die_type())).substr(0, 13);
    if (name == "JOSTLEMAR4ES_" || name == "JOSTLEMAR5ES_")
    {
        // Kinds 41 and 45 are the table's counterparts of options 62 and 66 read above.
        write_word(*this, frame, 41, 0);
        pgmio_f2p_post(msg_IPGMIO_EDCRC_DISABLED());
    }
    // This sample is finished once error detection is off. "JOSTLEMAR4ES_" goes on and also gets
    // its divisor forced to 2.
    if (equal_ignoring_case(name, "JOSTLEMAR5ES_"))
        return;
    unsigned g = 0;
    if (name == "JOSTLEMAR5ES2" || name == "JOSTLEMAR4ES_")
        g = 2;
    else
    {
        // Other devices keep their divisor up to a limit of 2, and speed names starting with 2 or
        // 3 raise 0 to 1. So 3 becomes 2, and 0 becomes 1 only for those speeds.
        g = std::min(e, 2u);
        const int part = DEV_PART_MANAGER::get_part_enum_by_string(element->get_device_full_name());
        const DEV_SPEED_ENUM speed = DEV_PART_MANAGER::get_speed_of(part);
        const char* speed_name = speed != DEV_SPEED_INVALID ? dstr_get_debug_string(speed) : "";
        if (speed_name != nullptr && (speed_name[0] == '2' || speed_name[0] == '3') && e == 0)
            g = 1;
    }
    if (e == g)
        return;
    write_word(*this, frame, 45, g);
    // The message shows divisors, not field values: a change from 3 to 2 reads 6 to 4, and from 0
    // to 1 reads 1 to 2. g cannot be 0 here, because that happens only when e is 0 as well and the
    // function has already returned.
    pgmio_f2p_post(msg_WPGMIO_ED_CLK_DIV_UPDATED(e == 0 ? 1 : static_cast<int>(2 * e), static_cast<int>(2 * g)));
}
