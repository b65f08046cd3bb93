// On-chip flash image of the flash-based device families, the CMF section of a chain's frames
// and its main-image pointers, the page address ranges of a setup, and two option queries.
//
// The source image's sections are read only within their sizes: an image whose main or CFF
// section is shorter than the device's layout is a broken invariant (the file readers refuse
// such images), and so is a mapped flash bit outside the device's flash.
#include "pgmio_f2p.h"

#include "bitasm.h"
#include "pgmio_bit_ops.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_hex_reader.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>


// ---------------------------------------------------------------------------------------------
// Flash image
// ---------------------------------------------------------------------------------------------

unsigned long PGMIO_F2P::get_cram_mapped_flash_addr(unsigned long row, unsigned long col,
                                                    const PGMIO_HOLLERD_CONSTANTS* constants)
{
    PGMIO_ASSERT(constants != nullptr);
    const unsigned long S = constants->m_n_bits_per_shift;
    const unsigned long V = constants->m_n_error_verify_bits;
    const unsigned long C = constants->m_n_cols;
    const unsigned long L = constants->m_n_long_cols;
    const unsigned long ws = constants->m_n_words_per_short_col;
    const unsigned long wl = constants->m_n_words_per_long_col;
    PGMIO_ASSERT(S > V + 1);
    // A flash word has S bits, of which the lowest V + 1 never receive CRAM data, leaving d for
    // rows. With S = 39 and V = 6, d is 32, so row 70 falls in the column's word q = 2 at data bit
    // r = 6.
    const unsigned long d = S - (V + 1);
    const unsigned long q = row / d;
    const unsigned long r = row % d;
    unsigned long w;
    // Columns are laid out from the highest down, short ones first and long ones above them,
    // starting at word 1. With C = 10, L = 2, ws = 3, wl = 4 and q = 2, column 5 gives word 3 * 3
    // + 2 + 1 = 12 and column 0 gives 2 + 21 + 4 + 1 = 28.
    if (col < L)
        w = q + (C - L - 1) * ws + (L - col - 1) * wl + 1;
    else
        w = (C - col - 2) * ws + q + 1;
    // The last column lives in word 0. The override is required because C - col - 2 wraps around
    // for it in unsigned arithmetic.
    if (static_cast<std::uint16_t>(col) == static_cast<std::uint16_t>(C - 1))
        w = 0;
    // Continuing the example, word 12 with r = 6 gives 39 * 12 + 7 + 6 = 481.
    return S * w + (V + 1 + r);
}

// Builds the image the programmer writes to flash from a CRAM image. The caller owns the result,
// and *programmer_bitfield is assigned only at the very end, once the image is complete.
void PGMIO_F2P::create_max_flash_data(const PGMIO_BITFIELD* bitfield, PGMIO_BITFIELD** programmer_bitfield,
                                      const ZUR_UROICE* device, bool use_auto_usercode)
{
    if (device == NULL)
        PGMIO_INTERNAL_ERROR("device != NULL");
    PGMIO_ASSERT(bitfield != nullptr && programmer_bitfield != nullptr);
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(device);
    const PGMIO_HOLLERD_CONSTANTS* hlr_consts = set->get_hollerd_constants();
    const std::uint32_t flash_bits = set->get_device_bit_count();
    auto temp_bitfield = std::make_unique<PGMIO_BITFIELD>("Programmer", flash_bits, false, 0, false,
                                                          bitfield->get_unvm_bit_size());
    std::uint32_t user_code = 0;
    const int family = static_cast<int>(device->get_user_family_type());
    // These families need no remapping: the source already has the flash layout's size and is
    // copied byte for byte.
    if (family >= 35 && family <= 39)
    {
        if (!(bitfield->get_byte_size() == temp_bitfield->get_byte_size()))
            PGMIO_INTERNAL_ERROR("bitfield->get_byte_size() == temp_bitfield->get_byte_size()");
        if (bitfield->get_byte_size() > 0)
            std::memcpy(temp_bitfield->get_base_address(), bitfield->get_base_address(), bitfield->get_byte_size());
    }
    else if (family == 41 || family == 57)
    {
        if (hlr_consts == NULL)
            PGMIO_INTERNAL_ERROR("hlr_consts != NULL");
        const std::uint32_t S = hlr_consts->m_n_bits_per_shift;
        const std::uint32_t V = hlr_consts->m_n_error_verify_bits;
        const std::uint32_t C = hlr_consts->m_n_cols;
        const std::uint32_t R = hlr_consts->m_n_rows;
        const std::uint32_t L = hlr_consts->m_n_long_cols;
        const std::uint32_t ws = hlr_consts->m_n_words_per_short_col;
        const std::uint32_t wl = hlr_consts->m_n_words_per_long_col;
        PGMIO_ASSERT(S > V + 1);
        // Must stay equal to the d used in get_cram_mapped_flash_addr, since the row limit for
        // short columns below depends on it.
        const std::uint32_t d = S - V - 1;
        const std::size_t flash_bytes = (std::size_t(flash_bits) + 7) / 8;
        // Flash bits that nothing below writes stay 1.
        std::vector<unsigned char> flash(flash_bytes, 0xFF);
        // Runs before the CRAM loop, which never touches the low V + 1 bits of a word and so
        // cannot disturb what is set there.
        init_hlr_error_verify_bits(flash_bits, hlr_consts, flash.data());

        // The source's sections must hold what the layout reads.
        PGMIO_ASSERT(std::uint64_t(bitfield->get_byte_size()) * 8 >= std::uint64_t(R) * C);
        const unsigned char* cram = bitfield->get_base_address();
        for (std::uint32_t col = 0; col < C; ++col)
            for (std::uint32_t row = 0; row < R; ++row)
            {
                // Short columns have only ws words of d rows. With ws = 3 and d = 32, rows 96 and
                // up do not exist there, and mapping them would land in the neighbouring column's
                // words.
                if (!(col < L || row < ws * d))
                    continue;
                const std::uint64_t dst = get_cram_mapped_flash_addr(row, col, hlr_consts);
                // Holds as long as the address function adds V + 1 to the row remainder; a failure
                // means the two layouts have drifted apart.
                if (!((dst % hlr_consts->m_n_bits_per_shift) > hlr_consts->m_n_error_verify_bits))
                    PGMIO_INTERNAL_ERROR(
                        "(dst_flash_offset % hlr_consts->m_n_bits_per_shift) > hlr_consts->m_n_error_verify_bits");
                PGMIO_ASSERT(dst < flash_bits);
                // The source is stored row by row, so a bit sits at row * C + col. Flash holds the
                // complement: a CRAM 1 is written as 0.
                pgmio_write_bits8(flash.data(), dst, 1, pgmio_read_bits8(cram, std::uint64_t(row) * C + col, 1) ^ 1u);
            }

        // Word that takes the first CFF bit, one long column's worth of words above the CRAM area.
        // With C = 10, L = 2, ws = 3 and wl = 4 it is 21 + 12 = 33. It is signed so that the bound
        // check below can see a negative address.
        const std::int64_t h = (std::int64_t(C) - L - 1) * ws + (std::int64_t(L) + 1) * wl;
        if (hlr_consts->m_n_cff_bits > 0)
        {
            PGMIO_ASSERT(bitfield->get_cff_base_address() != nullptr &&
                         bitfield->get_cff_bit_size() >= hlr_consts->m_n_cff_bits);
            for (std::uint32_t k = 0; k < hlr_consts->m_n_cff_bits; ++k)
            {
                // One CFF bit goes into each word, going downwards from h and always at the same
                // bit position.
                const std::int64_t dst = (h - k) * S + hlr_consts->m_cff_bit_index;
                PGMIO_ASSERT(dst >= 0 && dst < std::int64_t(flash_bits));
                pgmio_write_bits8(flash.data(), std::uint64_t(dst), 1, pgmio_read_bits8(bitfield->get_cff_base_address(), k, 1) ^ 1u);
            }
        }

        const std::vector<PGMIO_PCF_OPTIONS*>* option_list = set->get_options_list();
        if (option_list == NULL)
            PGMIO_INTERNAL_ERROR("option_list != NULL");
        user_code = bitfield->get_jtag_user_code();

        // Finds the record of option 85 that brings the running size to exactly 9 and gives it the
        // value 0. Sizes 4, 4 and 1 select the third record. If the sum jumps over 9, nothing is
        // written.
        std::uint32_t sum = 0;
        for (const PGMIO_PCF_OPTIONS* record : *option_list)
        {
            if (record == nullptr || static_cast<int>(record->m_option) != 85)
                continue;
            sum += record->m_size;
            if (sum == 9)
            {
                if (!(record->m_size == 1))
                    PGMIO_INTERNAL_ERROR("(*list_iter)->m_size == 1");
                copy_option_data(flash.data(), static_cast<std::uint32_t>(record->m_addr), record->m_mask, 1, 0u, 8);
                break;
            }
        }

        // The two buffers may differ in size, so copies are limited to the smaller one.
        const std::size_t main_bytes = std::min<std::size_t>(flash_bytes, temp_bitfield->get_byte_size());
        if (use_auto_usercode)
        {
            // The checksum is computed on temp_bitfield, so the image has to be there first. The
            // user code bits are not filled in yet, which keeps the code from depending on itself.
            if (main_bytes > 0)
                std::memcpy(temp_bitfield->get_base_address(), flash.data(), main_bytes);
            user_code = temp_bitfield->get_checksum(device, false, false);
        }
        // Number of user code bits already placed; the code may be spread over several records in
        // list order.
        std::uint32_t t = 0;
        for (const PGMIO_PCF_OPTIONS* record : *option_list)
        {
            if (record == nullptr || static_cast<int>(record->m_option) != 67)
                continue;
            // The code is stored inverted, like the CRAM bits. Records of 8, 8 and 16 bits receive
            // it shifted by 0, 8 and 16, and the remainder keeps the shift below 32, where it is
            // defined.
            copy_option_data(flash.data(), static_cast<std::uint32_t>(record->m_addr), record->m_mask, record->m_size,
                             ~user_code >> (t % 32), 8);
            t += record->m_size;
        }
        // Needed even after the automatic user code's copy, because the option 67 bits were added
        // to the buffer since then.
        if (main_bytes > 0)
            std::memcpy(temp_bitfield->get_base_address(), flash.data(), main_bytes);
        const std::uint32_t unvm_bytes = (bitfield->get_unvm_bit_size() + 7) / 8;
        if (unvm_bytes > 0)
        {
            // Unlike the main section, this one is copied as it is, without inversion.
            PGMIO_ASSERT(bitfield->get_unvm_base_address() != nullptr &&
                         temp_bitfield->get_unvm_base_address() != nullptr);
            std::memcpy(temp_bitfield->get_unvm_base_address(), bitfield->get_unvm_base_address(), unvm_bytes);
        }
    }
    else
    {
        PGMIO_INTERNAL_ERROR("Unrecognized family");
    }

    // In the remapped families this is the computed checksum when use_auto_usercode is set, and
    // otherwise the source's own code.
    temp_bitfield->set_jtag_user_code(user_code);
    temp_bitfield->set_crc_value(bitfield->get_crc_value());
    temp_bitfield->set_pof_id(bitfield->get_pof_id());
    temp_bitfield->set_security(bitfield->get_security());
    temp_bitfield->set_ocpp(bitfield->is_ocpp_enabled());
    temp_bitfield->set_checksum_action(bitfield->get_checksum_action());
    temp_bitfield->set_core_list(bitfield->get_core_list());
    temp_bitfield->set_pfl_flag(bitfield->get_pfl_flag());
    const std::vector<std::string>* clamps = bitfield->get_clamp_vector();
    if (clamps != nullptr && !clamps->empty())
    {
        std::string text;
        // Each entry is followed by a semicolon, the last one too: A and B become "A;B;".
        for (const std::string& clamp : *clamps)
            text += clamp + ";";
        temp_bitfield->set_clamp_vector(text);
    }
    *programmer_bitfield = temp_bitfield.release();
}

// ---------------------------------------------------------------------------------------------
// CMF section
// ---------------------------------------------------------------------------------------------

bool PGMIO_F2P::extract_cmf_section(std::deque<PGMIO_BIT_VECTOR*>& src_bit_vector_list,
                                    std::deque<PGMIO_BIT_VECTOR*>& dst_bit_vector_list, bool keep)
{
    // Searching from the back takes the last CMF descriptor. Only one pair is removed per call;
    // without a descriptor both lists stay unchanged and the result is false.
    for (auto it = src_bit_vector_list.rbegin(); it != src_bit_vector_list.rend(); ++it)
    {
        if ((*it)->get_type() != PGMIO_CMF_DESCRIPTOR)
            continue;
        // The next element of a reverse walk is the one before the descriptor in the list, where
        // its data frame must be.
        auto data = std::next(it);
        if (!(data != src_bit_vector_list.rend() && (*data)->get_type() == PGMIO_BITASM_DATA))
            PGMIO_INTERNAL_ERROR("data != src_bit_vector_list.rend() && (*data)->get_type() == PGMIO_BITASM_DATA");
        // Both pointers are saved because the erase invalidates the iterators.
        PGMIO_BIT_VECTOR* descriptor = *it;
        PGMIO_BIT_VECTOR* data_frame = *data;
        // data sits just before the descriptor in the list; erase both (forward positions).
        const auto first = std::prev(data.base());
        src_bit_vector_list.erase(first, std::next(first, 2));
        if (keep)
        {
            // Pushing the descriptor first keeps the pair's order: [A, data, descriptor, B] leaves
            // [A, B] behind and puts data, descriptor at the front of the destination.
            dst_bit_vector_list.push_front(descriptor);
            dst_bit_vector_list.push_front(data_frame);
        }
        else
        {
            // The source list owned these frames, so dropping the section means deleting them
            // here.
            delete descriptor;
            delete data_frame;
        }
        return true;
    }
    return false;
}

void PGMIO_F2P::update_cmf_main_image_pointers(std::deque<PGMIO_BIT_VECTOR*>& cmf_vector_list,
                                               std::deque<PGMIO_BIT_VECTOR*>& main_vector_list, std::uint64_t offset)
{
    if (!(cmf_vector_list.size() > 0))
        PGMIO_INTERNAL_ERROR("cmf_vector_list.size() > 0");
    if (!(main_vector_list.size() > 0))
        PGMIO_INTERNAL_ERROR("main_vector_list.size() > 0");
    pgmio_debug_print("Update cmf main image pointer offset 0x%08llx\n", static_cast<unsigned long long>(offset));
    std::vector<std::uint64_t> addresses;
    std::uint64_t bytes = 0;
    // Addresses grow from the back of the list to the front. For [data2, desc2, data1, desc1] with
    // 0x2000-byte descriptors, 0x1000 bytes of data1 and offset 0x1000, the pointers are 0x1000
    // and 0x4000.
    for (auto it = main_vector_list.rbegin(); it != main_vector_list.rend(); ++it)
    {
        const PGMIO_BIT_VECTOR_TYPE type = (*it)->get_type();
        if (type != PGMIO_IO_MAIN_DESCRIPTOR && type != PGMIO_FPGA_MAIN_DESCRIPTOR && type != PGMIO_BITASM_DATA)
            PGMIO_INTERNAL_ERROR("Unknown bv type");
        if (type != PGMIO_BITASM_DATA)
        {
            addresses.push_back(offset + bytes);
            pgmio_debug_print("    + add address 0x%08llx (%s)\n", static_cast<unsigned long long>(offset + bytes),
                              pgmio_bit_vector_type_debug_name(type));
        }
        // Data frames get no pointer but still move the addresses that follow.
        bytes += (*it)->get_bit_size() / 8;
    }
    // The descriptor is expected last, which is how extract_cmf_section leaves a kept pair in an
    // empty list.
    PGMIO_BIT_VECTOR* descriptor = cmf_vector_list.back();
    // The update gets only a base address, so the minimum of 8 KiB has to be verified here.
    if (!(descriptor->get_bit_size() >= (8 * 8 * 1024)))
        PGMIO_INTERNAL_ERROR("(*i)->get_bit_size() >= (8*8*1024)");
    BITASM_MGR::update_cmf_main_image_pointers(descriptor->get_base_address(), addresses);
}

// ---------------------------------------------------------------------------------------------
// Page address ranges and option queries
// ---------------------------------------------------------------------------------------------

bool PGMIO_F2P::track_block_addr(PGMIO_CCF& ccf, std::vector<PGMIO_BLOCK_USAGE_TRACKER>& trackers)
{
    std::list<PGMIO_CCF::CCF_RANK>* ranks = ccf.get_rankings();
    if (!(ranks->size() > 0))
        PGMIO_INTERNAL_ERROR("ranks->size() > 0");
    // One tracker is appended per ranking, in ranking order, so positions in the two lists
    // correspond when trackers starts empty. On a false return, those added so far remain.
    for (const PGMIO_CCF::CCF_RANK& rank : *ranks)
    {
        switch (rank.first)
        {
        case 2:
            trackers.push_back(PGMIO_BLOCK_USAGE_TRACKER{});
            break;
        case 4: {
            PGMIO_ASSERT(rank.second < ccf.get_n_hex_files());
            const HEX_FILE& hex = ccf.get_hex_file(rank.second);
            PGMIO_HEX_READER reader;
            reader.set_file(hex.m_path);
            // An unreadable hex file ends the whole walk, with no tracker for it.
            if (!reader.read_hex_file(true, false))
                return false;
            PGMIO_BLOCK_USAGE_TRACKER tracker;
            bool any = false;
            if (const std::vector<PGMIO_HEX_RECORD>* blocks = reader.get_hex_list())
                for (const PGMIO_HEX_RECORD& block : *blocks)
                {
                    const std::uint32_t start = block.get_start_address();
                    const std::uint32_t end = block.get_end_address();
                    // The first block sets both ends, so the tracker's initial values never enter
                    // the minimum or maximum. Blocks 0x100-0x1FF and 0x40-0x7F give 0x40-0x1FF; a
                    // file without blocks leaves the tracker at its defaults.
                    tracker.m_start_addr = any ? std::min(tracker.m_start_addr, start) : start;
                    tracker.m_end_addr = any ? std::max(tracker.m_end_addr, end) : end;
                    any = true;
                }
            trackers.push_back(tracker);
            break;
        }
        default:
            PGMIO_INTERNAL_ERROR("Invalid PGMIO_COF_TREE_ITEM_TYPE for Active Serial");
        }
    }
    return true;
}

// Returns a mask with one bit per option that is in its active state, or 0 when none is.
unsigned char PGMIO_F2P::check_is_cvp(PGMIO_BIT_VECTOR* option_frame, unsigned long width) const
{
    auto* self = const_cast<PGMIO_F2P*>(this);
    unsigned char result = 0;
    struct QUERY
    {
        int option;
        unsigned char bit;
        // Polarity of the option: 106 counts when its bit is 1, while 107 and 124 count when it is
        // 0. Reading 1, 0, 1 gives 0x1 | 0x2 = 0x3.
        bool when_one;
    };
    for (const QUERY& q : {QUERY{106, 0x1, true}, QUERY{107, 0x2, false}, QUERY{124, 0x4, false}})
    {
        std::uint32_t total_bits = 0;
        std::unique_ptr<unsigned char[]> bits(self->get_option_data(option_frame, PGMIO_PCF_OPTIONS_ENUM(q.option),
                                                                    static_cast<std::uint32_t>(width), &total_bits));
        // An absent option must be skipped, not read as 0, or the two options that are active at 0
        // would be reported as set.
        if (!bits)
            continue;
        if (!(total_bits == 1))
            PGMIO_INTERNAL_ERROR("total_bits == 1");
        if (((bits[0] & 1u) != 0) == q.when_one)
            result = static_cast<unsigned char>(result | q.bit);
    }
    return result;
}

bool PGMIO_F2P::check_is_asx4(PGMIO_BIT_VECTOR* option_frame, unsigned long width) const
{
    auto* self = const_cast<PGMIO_F2P*>(this);
    std::uint32_t total_bits = 0;
    std::unique_ptr<unsigned char[]> bits(
        self->get_option_data(option_frame, PGMIO_PCF_OPTIONS_ENUM(127), static_cast<std::uint32_t>(width), &total_bits));
    // The option is active at 0, so a description without it has to answer false through the null
    // test.
    return bits && bits[0] == 0;
}
