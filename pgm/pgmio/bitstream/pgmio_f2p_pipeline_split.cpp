// Peripheral/core split of a device's bitstream (CvP and split HPS I/O configuration) and the
// core files of remote-update CvP setups.
//
// The chain deque holds the stream from its last frame (front) to its first (back).  The
// peripheral part ends with an all-ones padding frame, the core part starts with one (or with
// the IV segment of an encrypted image).  Padding counts come from the device information and
// may be overridden by INI integers; counts that do not fit read as the device's value.
#include "pgmio_f2p_pipeline_internal.h"

#include "cfg.h"
#include "fio.h"
#include "npcf_enums_auto.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_post_message.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Largest padding count (32-bit words) that keeps a frame's bit count in 32 bits.
constexpr int MAX_PADDING_CBWS = 0x07FFFFFF - 12;

std::uint32_t padding_override(const char* key, std::uint32_t value)
{
    const int read = cfg_get_int_value(key, static_cast<int>(std::min<std::uint32_t>(value, MAX_PADDING_CBWS)));
    return read < 0 || read > MAX_PADDING_CBWS ? value : static_cast<std::uint32_t>(read);
}

// Option frames of the peripheral part: CvP status cleared, early I/O release checked.
void patch_option_frame(PGM_CHAIN_ELEMENT* element, PGMIO_BIT_VECTOR* frame, bool create_cvp, bool hps_iocsr)
{
    if (element->get_device() == nullptr)
        PGMIO_INTERNAL_ERROR("first_element_in_chain->get_device() != NULL");
    if (element->get_user_display_name().empty())
        PGMIO_INTERNAL_ERROR("!first_element_in_chain->get_user_display_name().empty()");
    PGMIO_F2P f2p(element->get_device(), element->get_device()->get_name());
    if (element->get_cvp_pcie_enabled_flag() || create_cvp)
    {
        unsigned char zero = 0;
        std::uint32_t n_bits = 1;
        const bool cvp_status = f2p.modify_option_frame(frame, PGMIO_PCF_OPTIONS_ENUM(107), &zero, 1, &n_bits);
        if (n_bits != 1)
            PGMIO_INTERNAL_ERROR("n_bits == 1");
        if (!cvp_status)
            PGMIO_INTERNAL_ERROR("cvp_status");
    }
    if (hps_iocsr && f2p.get_fbgen_option_data(frame, 128) == 0)
    {
        pgmio_post_message(msg_WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_NOT_SET(element->get_path().fullpath(),
                                                                                element->get_device()->get_name()));
        if (cfg_is_on("UPDATE_OB_DATA_HPS_IO_RELEASE_EN", true))
        {
            unsigned char value = cfg_is_on("OB_DATA_HPS_IO_RELEASE_EN", true) ? 1 : 0;
            std::uint32_t n_bits = 1;
            const bool hps_status = f2p.modify_fbgen_option_frame(frame, 128, &value, 1, &n_bits, nullptr);
            if (n_bits != 1)
                PGMIO_INTERNAL_ERROR("n_bits == 1");
            if (!hps_status)
                PGMIO_INTERNAL_ERROR("hps_status");
        }
    }
}

// The IV segment that starts the core part of an image encrypted here: random filler, the IV
// halves swapped, 2 random bytes, the CRC of the IV part and 256 random bits.
PGMIO_BIT_VECTOR* iv_segment(PGM_CHAIN_ELEMENT* element, std::uint32_t pre_core)
{
    const std::uint32_t n_iv_bits = element->get_n_iv_bits();
    // Any other IV size would write past the frame.
    if (n_iv_bits != 128)
        PGMIO_INTERNAL_ERROR("n_iv_bits == 128");
    const std::uint64_t n_bits = 32ull * (pre_core + 12);
    std::vector<unsigned char> bytes(n_bits / 8, 0);
    const std::size_t head = 4ull * (pre_core + 1);
    PGMIO_F2P::gen_random_data(bytes.data(), static_cast<unsigned long>(head * 8));
    const unsigned char* iv = element->get_iv();
    const std::size_t half = n_iv_bits / 16;
    std::vector<unsigned char> swapped(2 * half, 0);
    if (iv != nullptr)
    {
        std::memcpy(swapped.data(), iv + half, half);
        std::memcpy(swapped.data() + half, iv, half);
    }
    std::memcpy(bytes.data() + head, swapped.data(), swapped.size());
    PGMIO_F2P::gen_random_data(bytes.data() + head + 2 * half, 16);
    PGMIO_F2P f2p(element->get_device(), element->get_device()->get_name());
    const std::uint32_t crc = f2p.calculate_crc(bytes.data(), static_cast<std::uint32_t>(head * 8), n_iv_bits / 2 + 16,
                                                PGMIO_CRC_FRAME);
    bytes[head + 2 * half + 2] = static_cast<unsigned char>(crc);
    bytes[head + 2 * half + 3] = static_cast<unsigned char>(crc >> 8);
    PGMIO_F2P::gen_random_data(bytes.data() + head + 2 * half + 4, 256);
    auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(n_bits), false, PGMIO_PADDING_FRAME);
    frame->reset_data(static_cast<unsigned long>(n_bits), bytes.data());
    return frame;
}

}  // namespace

void pgmio_split_peripheral_core(PGMIO_CCF& ccf, PGM_CHAIN_ELEMENT* element, const std::deque<PGMIO_BIT_VECTOR*>& frames,
                                 int scheme, bool create_cvp, bool hps_iocsr, std::deque<PGMIO_BIT_VECTOR*>& peripheral,
                                 std::deque<PGMIO_BIT_VECTOR*>& core)
{
    const PGMIO_DEVICE_INFO* info = element->get_device()->get_info();
    PGMIO_ASSERT(info != nullptr);
    const bool encrypted = element->encrypt_bitstream();
    std::uint32_t post_iocsr = hps_iocsr ? info->hps_post_iocsr_padding_cbws : info->cvp_post_iocsr_padding_cbws;
    std::uint32_t pre_core = element->compress_bitstream() ? info->cvp_pre_cmp_core_padding_cbws
                             : encrypted                   ? info->cvp_pre_enc_core_padding_cbws
                                                           : info->cvp_pre_core_padding_cbws;
    post_iocsr = padding_override("CVP_POST_IOCSR_IOCSR_PADDING_CBWS", post_iocsr);
    pre_core = padding_override("CVP_PRE_CORE_IOCSR_PADDING_CBWS", pre_core);

    peripheral.push_back(new PGMIO_BIT_VECTOR(32ul * post_iocsr, true, PGMIO_PADDING_FRAME));
    if (element->get_device()->get_fbgen_flow())
    {
        const std::uint32_t start_block = hps_iocsr ? info->fbgen_hps_core_start_block : info->fbgen_cvp_core_start_block;
        if (!(start_block < std::uint32_t(NPCF_BLOCK_MAX)))
            PGMIO_INTERNAL_ERROR("npcf_core_start_block < DWORD(NPCF_BLOCK_MAX)");
        bool in_core = true;
        for (const PGMIO_BIT_VECTOR* original : frames)
        {
            auto* frame = new PGMIO_BIT_VECTOR(*original);
            const std::uint32_t type = frame->get_fbgen_block_type();
            if (!(type < std::uint32_t(NPCF_BLOCK_MAX)))
                PGMIO_INTERNAL_ERROR("fbgen_type < NPCF_BLOCK_MAX");
            if (in_core)
            {
                core.push_back(frame);
                in_core = type != start_block;
                continue;
            }
            if (type == std::uint32_t(NPCF_BLOCK_OPTION_BITS))
                patch_option_frame(element, frame, create_cvp, hps_iocsr);
            peripheral.push_back(frame);
        }
    }
    else
        for (const PGMIO_BIT_VECTOR* original : frames)
        {
            auto* frame = new PGMIO_BIT_VECTOR(*original);
            if (frame->get_type() == PGMIO_OPTION_FRAME)
                patch_option_frame(element, frame, create_cvp, hps_iocsr);
            (frame->get_type() == PGMIO_OPTION_FRAME || frame->get_type() == PGMIO_CFF_FRAME ? peripheral : core)
                .push_back(frame);
        }

    if (cfg_is_on("UPDATE_OB_DATA_POF_LENGTH", true))
    {
        PGMIO_F2P f2p(element->get_device(), element->get_device()->get_name());
        f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(scheme));
        f2p.update_bitstream_count(element, peripheral, element, &ccf, true);
    }
    if (!encrypted || element->get_external_encrption())
        core.push_back(new PGMIO_BIT_VECTOR(32ul * pre_core, true, PGMIO_PADDING_FRAME));
    else
        core.push_back(iv_segment(element, pre_core));
    if (encrypted && element->decrypt_pr_bitstream() && !element->get_external_encrption())
        for (PGMIO_BIT_VECTOR* frame : peripheral)
            if (frame->get_type() == PGMIO_OPTION_FRAME)
            {
                PGMIO_F2P f2p(element->get_device(), element->get_device()->get_name());
                delete[] f2p.get_iv(element, frame);
                break;
            }
}

bool pgmio_write_core_rbf(const PGMIO_CCF& ccf, unsigned page, std::deque<PGMIO_BIT_VECTOR*>& core)
{
    const FIO_PATH& output = ccf.get_output_file();
    const std::string user_name = ccf.get_page_user_name(page);
    const std::string name = output.base() + "_" + user_name + "_page" + std::to_string(page) + ".core.rbf";
    const FIO_PATH target(output.full_directory() + name);
    std::vector<unsigned char> bytes;
    for (auto it = core.rbegin(); it != core.rend(); ++it)
    {
        const std::size_t n = ((*it)->get_bit_size() + 7) / 8;
        bytes.insert(bytes.end(), (*it)->get_base_address(), (*it)->get_base_address() + n);
    }
    for (PGMIO_BIT_VECTOR* frame : core)
        delete frame;
    core.clear();
    // A name of one part is an entry of the output's folder: the write walks that folder and
    // makes the file in what it opened.
    const bool inside = user_name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                        user_name.find("..") == std::string::npos;
    std::string refused;
    if (!inside || !pgmio_replace_file(target.fullpath(), bytes.data(), bytes.size(), {}, &refused))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(
            inside ? pgmio_file_in_message(target.fullpath(), refused) : output.full_directory() + name));
        return false;
    }
    return true;
}
