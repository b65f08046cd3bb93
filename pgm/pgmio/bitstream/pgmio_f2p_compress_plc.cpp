// Program length count: the length of the configuration data that a device's option frame (or
// CBI header frame, or frame-generator option-bit frame) announces, computed on the device's
// frames in reverse stream order after compression, and the rewrite of that frame with it.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "gfpdb.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_post_message.h"
#include "pgmio_f2p_internal.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <memory>
#include <string>

namespace
{

// Works out how long a finished frame list is and writes that number into the frame that announces
// it. update_bitstream_count builds one PROGRAM_LENGTH and runs its steps on it; they pass results
// to each other through its fields, so their order matters. Frame-generator converters take a
// plain sum, while others go through cut, totals, family and width corrections. Both paths then
// share the fine tuning, the ignore flags and the rewrite. The list runs backwards, so its front
// is the end of the stream and its back the first frame sent.
bool option_frame_family(int family)
{
    return pgmio_f2p_in_set(family, {6, 7, 8, 9, 14, 15, 17, 18, 45, 47, 49, 50, 51, 53, 54, 55});
}

}  // namespace

// What the steps of one program length count share: the element, its frames and the chain's last
// element, the setup, the count so far and the walk's totals, and the flags the rewrite takes.
struct PGMIO_F2P::PROGRAM_LENGTH
{
    // Keeps references and raw pointers to the caller's objects, so it must not outlive the call
    // that builds it. family comes from element, while several steps test last_element instead;
    // the two may differ in a chain.
    PROGRAM_LENGTH(const PGMIO_F2P& f, PGM_CHAIN_ELEMENT* e, std::deque<PGMIO_BIT_VECTOR*>& l, PGM_CHAIN_ELEMENT* last,
                   PGMIO_CCF* c, bool io)
        : f2p(f), element(e), list(l), last_element(last), ccf(c), iocsr(io), mode(static_cast<int>(f.m_pgm_mode)),
          family(static_cast<int>(e->get_device()->get_user_family_type()))
    {
    }

    void frame_generator_length();
    void cut_compressed_data();
    void walk_frames();
    void adjust_for_family();
    void adjust_for_width();
    void fine_tune();
    void read_ignore_flags();
    void rewrite_option_frame();

    const PGMIO_F2P& f2p;
    PGM_CHAIN_ELEMENT* element;
    std::deque<PGMIO_BIT_VECTOR*>& list;
    PGM_CHAIN_ELEMENT* last_element;
    PGMIO_CCF* ccf;
    const bool iocsr;
    const int mode;
    const int family;
    // Signed and 64 bits wide, because the corrections may take it below zero before fine_tune
    // clamps it.
    long long length = 0;
    long long cut = 0;
    // Bits of all frames, bits since the latest option frame, and bits of option frames with their
    // neighbouring CFF frames.
    long long total = 0, since_option = 0, option_sum = 0;
    // Starts at -1 so that it is a zero-based index: one option frame gives 0, and a value above 0
    // means several.
    long long n_option = -1;
    bool cvp = false;
    // The alternative count for a CvP image; corrections of length in adjust_for_family that also
    // concern it must be applied to both.
    long long g = 0;
    bool ignore_id = false, ignore_condone = false;
};

// Step: frame-generator converters count every frame (a quarter of it in Active Serial x4).
void PGMIO_F2P::PROGRAM_LENGTH::frame_generator_length()
{
    for (const PGMIO_BIT_VECTOR* frame : list)
        length += frame->get_bit_size();
    if (mode == 13)
        length /= 4;
}

// Step: the cut of the compressed data.
void PGMIO_F2P::PROGRAM_LENGTH::cut_compressed_data()
{
    const bool cut_padding = cfg_is_on("PGM_CUT_CMP_DATA_PADDING_FROM_PLC", true);
    const bool cut_excess = cfg_is_on("PGM_CUT_CMP_DATA_EXCESS_FROM_PLC", false);
    // The search goes from the end of the stream and adds padding up to and including the first
    // encrypted or compressed frame. Paddings of 3, 0 and 5 with the third frame matching give 8.
    if (last_element->compress_bitstream() && (cut_padding || cut_excess) && !iocsr)
    {
        bool found = false;
        for (const PGMIO_BIT_VECTOR* frame : list)
        {
            if (cut_padding)
                cut += frame->get_padding();
            if (frame->is_encrypted_compressed())
            {
                // Counts the unused part of the last 16-bit unit: with 11 valid bits, 5 are cut.
                if (cut_excess)
                    cut += 16 - static_cast<long long>(frame->get_n_valid_last_cmp_bits());
                found = true;
                break;
            }
        }
        if (!found && !f2p.m_turn_off_nibble_cmp)
            PGMIO_INTERNAL_ERROR("compressed_vector_found || m_turn_off_nibble_cmp || iocsr");
    }
    else
        cut = list.front()->get_padding();
}

// Step: the totals of the frames and the CvP mark of the last option frame.
void PGMIO_F2P::PROGRAM_LENGTH::walk_frames()
{
    bool after_option = false;
    PGMIO_BIT_VECTOR* last_option = nullptr;
    // For the list option 100, CFF 50, data 1000, option 100, the option sum goes 100, 150, 0,
    // 100, and n_option ends at 1. The data frame resets the sum because it directly follows the
    // option group, so the group nearest the back is what remains.
    for (PGMIO_BIT_VECTOR* frame : list)
    {
        total += frame->get_bit_size();
        if (frame->get_type() == PGMIO_OPTION_FRAME)
        {
            ++n_option;
            since_option = 0;
            option_sum += frame->get_bit_size();
            after_option = true;
            last_option = frame;
            continue;
        }
        since_option += frame->get_bit_size();
        if (frame->get_type() == PGMIO_CFF_FRAME)
            option_sum += frame->get_bit_size();
        if (after_option)
        {
            if (frame->get_type() != PGMIO_CFF_FRAME)
                option_sum = 0;
            after_option = frame->get_type() == PGMIO_CFF_FRAME;
        }
    }
    // All three low bits must be set; a partial mark does not make the image CvP.
    cvp = last_option != nullptr && f2p.m_cb_data_width != 0 &&
          (f2p.check_is_cvp(last_option, f2p.m_cb_data_width) & 7) == 7;
}

// Step: the count less the cut, by the element's family; a CvP image counts from its option frames.
void PGMIO_F2P::PROGRAM_LENGTH::adjust_for_family()
{
    length = total - cut;
    g = option_sum - cut;
    // Families 6, 49 and 50 have option frames but keep the plain difference here.
    if (option_frame_family(family) && !pgmio_f2p_in_set(family, {6, 49, 50}))
    {
        if (mode == 8)
        {
            if (!pgmio_f2p_in_set(family, {14, 15, 17}))
                PGMIO_INTERNAL_ERROR("family 14, 15 or 17");
            // With one option frame x equals length, so 1600 bits give 1599 / 16 = 99. With
            // several, x is the part after the latest one: length 3200 and x 1600 give 4799 / 16 =
            // 299.
            const long long x = n_option < 1 ? length : since_option;
            length = (2 * length - x - 1) / 16;
        }
        else if (!last_element->get_device()->get_fbgen_flow())
        {
            PGMIO_F2P last(last_element->get_device(), last_element->get_device()->get_name());
            const long long frame_bits = last.get_frame_bits();
            const long long n_frames =
                frame_bits != 0 && last_element->get_bitfield() != nullptr
                    ? last_element->get_bitfield()->get_bit_size() / frame_bits
                    : 0;
            const long long f = last.get_parallel_frame_size();
            long long sub = 7;
            // An even product takes 9 bits off a compressed image, otherwise 7. At width 8 and
            // frame size 100 the factor is 99, so 10 frames give 990 and 9, while 11 frames give
            // 1089 and 7. Without an image n_frames is 0, which counts as even.
            if ((n_frames * ((last.get_cb_data_width() / 8) * f - 1)) % 2 == 0 && last_element->compress_bitstream())
                sub = 9;
            length -= sub;
            g -= sub;
        }
    }
    // Replaces the count worked out above, so this must stay the last statement of the step.
    if (cvp && !iocsr)
        length = g + 192;
}

// Step: the adjustments of the converter's data width.
void PGMIO_F2P::PROGRAM_LENGTH::adjust_for_width()
{
    bool done = false;
    if (f2p.m_cb_data_width == 32)
    {
        length -= 1280 + f2p.m_n_edcrc_bits + f2p.m_n_random_frame_filler_bits + f2p.m_n_serial_crc_bits +
                  f2p.m_num_header_bits + f2p.m_num_option_preamble_bits;
        if (mode == 13)
        {
            // The quartering comes after the fixed bits are removed: 4000 left gives 1000 - 6 =
            // 994. This path accepts a single option frame only.
            length = length / 4 - 6;
            if (n_option != 0)
                PGMIO_INTERNAL_ERROR("device_bitstream_index == 0");
            done = true;
        }
        else if (n_option == 0)
        {
            length -= 30;
            done = true;
        }
    }
    if (!done && n_option > 0 && last_element->is_advanced_family())
    {
        length -= 18;
        const int last_family = static_cast<int>(last_element->get_device()->get_user_family_type());
        // Tests the last element's family, not the family field; for these the net change is plus
        // 2.
        if (pgmio_f2p_in_set(last_family, {8, 9, 18, 51}))
            length += 20;
    }
    if (!done || f2p.m_cb_data_width == 32)
    {
        const bool both = last_element->is_advanced_family() && last_element->compress_bitstream();
        // The mode 13 amounts are a quarter of the others, 104 for 416 and 8 for 32, matching the
        // quartered length at width 32.
        if (both)
            length -= (iocsr || cvp) ? (mode == 13 ? 8 : 32) : (mode == 13 ? 104 : 416);
        else if (iocsr || cvp)
            length -= mode == 13 ? 8 : 32;
    }
}

// Step: fine tuning from the INI file.
void PGMIO_F2P::PROGRAM_LENGTH::fine_tune()
{
    const int knob = cfg_get_int_value("PGMIO_PLC_FINE_TUNING_KNOB", 0);
    if (knob != 0)
    {
        pgmio_post_message(msg_IPGMIO_USING_INI_SPECIFIED_PLC_FINE_TUING(
            knob, static_cast<unsigned>(length + knob), static_cast<unsigned>(length)));
        length += knob;
    }
    // The rewrite casts the count to 32 unsigned bits, where -5 would turn into 4294967291.
    if (length < 0)
        length = 0;
}

// Step: the ignore-ID and ignore-CONF_DONE flags from the configuration device.
void PGMIO_F2P::PROGRAM_LENGTH::read_ignore_flags()
{
    // For other outputs both flags keep their default of false.
    if (ccf == nullptr || ccf->get_file_options() == nullptr ||
        !(ccf->get_file_options()->create_pof_file() || ccf->get_file_options()->create_pfl_file()))
        return;
    const std::string eprom_name = ccf->get_file_options()->get_configuration_eprom();
    // A serial flash of the programmer's own database stands in through a temporary device.
    std::unique_ptr<ZUR_UROICE> created;
    // eprom only borrows the device; a temporary one is owned by created and released when the
    // step returns.
    const ZUR_UROICE* eprom = nullptr;
    if (ccf->get_file_options()->create_pfl_file())
    {
        const GFPDB_QSPI_MGR flash_db;
        if (flash_db.device_exist_in_db(eprom_name, true) && !flash_db.device_is_legacy(eprom_name, true))
        {
            created.reset(ZUR_UROICE_INDEX::create_new_asc_device(eprom_name));
            if (!created)
                PGMIO_INTERNAL_ERROR("eprom_device != NULL");
            eprom = created.get();
        }
    }
    // Also reached for a PFL file whose flash is missing from the database or is legacy there. An
    // unknown name leaves both flags false.
    if (eprom == nullptr)
        eprom = ZUR_UROICE_INDEX::lookup_device(eprom_name);
    if (eprom != nullptr)
    {
        ignore_id = ccf->get_ignore_zpds_id_check();
        ignore_condone = ccf->get_ignore_condone_check();
        const int die = static_cast<int>(eprom->get_die_type());
        // These pairings of family and die force the ID check off, whatever the setup asked for.
        if ((pgmio_f2p_in_set(family, {6, 16, 49, 50, 56}) && (die == 108 || die == 112)) ||
            (pgmio_f2p_in_set(family, {14, 15, 17, 47, 53}) && die == 112))
            ignore_id = true;
        if (!ignore_id && !created && static_cast<int>(eprom->get_user_family_type()) == 10)
        {
            const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(eprom);
            const PGMIO_ASC_INFO* asc = record != nullptr ? record->get_asc_info() : nullptr;
            if (asc != nullptr)
            {
                const std::uint32_t w = asc->m_asc_info;
                // Bit 15 alone is enough. Otherwise bit 12 must agree with the element being of an
                // advanced family: set for an advanced element changes nothing, clear for one
                // turns the check off.
                ignore_id = (w & (1u << 15)) != 0 || (((w & (1u << 12)) != 0) != element->is_advanced_family());
            }
        }
    }
}

// Step: the option frame rewritten with the count.
void PGMIO_F2P::PROGRAM_LENGTH::rewrite_option_frame()
{
    const std::uint32_t count = static_cast<std::uint32_t>(length);
    if (f2p.m_fbgen_flow)
    {
        // Searching from the back finds the block of type 33 that comes first in the stream. The
        // INI setting overrides ignore_id, which serves as its default.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->get_fbgen_block_type() == 33)
            {
                const_cast<PGMIO_F2P&>(f2p).make_fbgen_option_frame(
                    *it, element, count, cfg_is_on("PGMIO_IGNORE_ZPDS_ID_CHECK", ignore_id));
                return;
            }
        PGMIO_INTERNAL_ERROR("*rbit_iter != NULL");
    }
    // The option frame must be the first frame sent, hence the last in the list. Families outside
    // both branches leave it unchanged.
    PGMIO_BIT_VECTOR* frame = list.back();
    if (option_frame_family(family))
    {
        if (frame->get_type() != PGMIO_OPTION_FRAME)
            PGMIO_INTERNAL_ERROR("(*bit_iter)->get_type() == PGMIO_OPTION_FRAME");
        f2p.make_option_frame(frame, element, count, ignore_id, false, ignore_condone, false);
    }
    else if (family == 16 || family == 56)
    {
        if (frame->get_type() != PGMIO_CBI_OPTION_FRAME)
            PGMIO_INTERNAL_ERROR("(*bit_iter)->get_type() == PGMIO_CBI_OPTION_FRAME");
        f2p.make_cbi_header_frame(element->get_bitfield(), frame->get_base_address(), count, ignore_id,
                                  ignore_condone);
    }
}

void PGMIO_F2P::update_bitstream_count(PGM_CHAIN_ELEMENT* element, std::deque<PGMIO_BIT_VECTOR*>& list,
                                       PGM_CHAIN_ELEMENT* last_element, PGMIO_CCF* ccf, bool iocsr) const
{
    PGMIO_ASSERT(element != nullptr && element->get_device() != nullptr && last_element != nullptr);
    const PGMIO_DEVICE_INFO* info = element->get_device()->get_info();
    // Here the list is left as it is; the empty check also protects the front() and back() calls
    // in the steps.
    if (element->get_external_encrption() || info == nullptr || !info->support_ob || list.empty())
        return;
    PROGRAM_LENGTH plc(*this, element, list, last_element, ccf, iocsr);
    if (m_fbgen_flow)
        plc.frame_generator_length();
    else
    {
        plc.cut_compressed_data();
        plc.walk_frames();
        plc.adjust_for_family();
        plc.adjust_for_width();
    }
    // Comes after both branches so that the knob acts on the final count, and before the rewrite
    // because that takes length as it stands.
    plc.fine_tune();
    plc.read_ignore_flags();
    plc.rewrite_option_frame();
}
