// Conversion of SRAM object files: the short paths that write one image (HEX, raw programming
// data, HPS I/O file) and the main path that builds every chain of every page, gathers them into
// logical pages and hands the pages to the programming-file writers.
//
// Every logical page made here is deleted before returning.  A chain without a programming
// file, a failed writer or an impossible request makes the result false; conversion stops after
// the current page and no programming file is written.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_conversion_writer.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p_pipeline_internal.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_hex_writer.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_post_message.h"
#include "pgmio_raw_writers.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// The first element of page 0, chain 0 when it has an image; else the missing-file message.
PGM_CHAIN_ELEMENT* first_image_element(const PGMIO_CCF& ccf)
{
    if (ccf.get_n_pages() > 0 && ccf.get_width() > 0)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf.get_device_chain(0, 0);
        if (!chain.empty() && chain.front() != nullptr && chain.front()->get_bitfield() != nullptr)
            return chain.front();
    }
    pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(1));
    return nullptr;
}

void delete_pages(std::vector<PGMIO_LOGICAL_PAGE*>& pages)
{
    for (PGMIO_LOGICAL_PAGE* page : pages)
        delete page;
    pages.clear();
}

// Remote-update CvP: several pages of single active-serial devices that support it, one of them
// with CvP over PCIe (or CvP files asked for).
bool remote_update_cvp(const PGMIO_CCF& ccf, unsigned first_page, int scheme, bool create_cvp)
{
    if (ccf.get_n_pages() <= 1 || (scheme != 7 && scheme != 13) || ccf.get_width() != 1)
        return false;
    bool any_cvp = create_cvp;
    for (unsigned page = first_page; page < ccf.get_n_pages(); ++page)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf.get_device_chain(0, page);
        if (chain.size() != 1 || chain.front() == nullptr || chain.front()->get_device() == nullptr ||
            chain.front()->get_device()->get_info() == nullptr || !chain.front()->get_device()->get_info()->support_ru_cvp)
            return false;
        any_cvp = any_cvp || chain.front()->get_cvp_pcie_enabled_flag();
    }
    return any_cvp;
}

// With PGM_DUMP_RAW_RPD, the bytes of the image from 0 to the end of the flash mapping's main
// blocks (widened by its HEX blocks) and, when the range does not start at 0, the range alone,
// beside the output file.  True when nothing was asked or every dump was written.
bool dump_raw_rpd(const PGMIO_CCF& ccf, const PGMIO_BITFIELD& image)
{
    const PGMIO_SEC_BITFIELD* secondary = image.get_sec_bitfield();
    const PGMIO_FLASH_MAPPING* mapping = secondary != nullptr ? secondary->get_flash_mapping() : nullptr;
    if (mapping == nullptr || !cfg_is_on("PGM_DUMP_RAW_RPD", false))
        return true;
    std::uint64_t low = ~std::uint64_t(0), high = 0;
    bool any_main = false;
    auto widen = [&](int kind) {
        for (unsigned n = 0; const PGMIO_LOGICAL_ADDR_DATA* block = mapping->get_block(kind, n); ++n)
        {
            const std::uint64_t start = block->get_start_address();
            low = std::min(low, start);
            high = std::max(high, start + (std::uint64_t(block->get_size()) + 7) / 8 - 1);
            any_main = any_main || kind == PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK;
        }
    };
    widen(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK);
    if (!any_main)
        return true;
    if (cfg_is_on("PGM_DUMP_RAW_RPD_INCLUDE_HEX", true))
        widen(PGMIO_FLASH_MAPPING::PGMIO_HEX_BLOCK);
    const std::uint64_t image_bytes = image.get_bit_size() / 8;
    if (low > high || high >= image_bytes)
        return true;
    const FIO_PATH& output = ccf.get_output_file();
    const bool reverse = !ccf.get_rpd_little_endian();
    char name[64];
    std::snprintf(name, sizeof name, "_auto_raw_start_0_end_%08X.rpd", static_cast<unsigned>(high));
    bool ok = pgmio_write_rpd_file(FIO_PATH(output.full_directory() + output.base() + name), image.get_base_address(),
                                   static_cast<unsigned>((high + 1) * 8), 0, 0, reverse);
    if (low != 0)
    {
        std::snprintf(name, sizeof name, "_auto_raw_start_%08X_end_%08X.rpd", static_cast<unsigned>(low),
                      static_cast<unsigned>(high));
        ok = pgmio_write_rpd_file(FIO_PATH(output.full_directory() + output.base() + name),
                                  image.get_base_address() + low, static_cast<unsigned>((high - low + 1) * 8), 0, 0,
                                  reverse) &&
             ok;
    }
    return ok;
}

}  // namespace

namespace
{
// Step: the short paths that write the first image alone (a HEX file of it, its raw binary with its
// dump, its HPS I/O configuration file).  False when the setup takes the main path; `result` is
// then untouched.
bool write_single_image(PGMIO_CCF& ccf, PGMIO_FILE_OPTIONS* options, bool& result)
{
    if (!ccf.get_pof_hex() && !options->create_zpds_bin_file() && !options->create_hiof_file())
        return false;
    PGM_CHAIN_ELEMENT* element = first_image_element(ccf);
    if (element == nullptr)
    {
        result = false;
        return true;
    }
    const PGMIO_BITFIELD* image = element->get_bitfield();
    if (ccf.get_pof_hex())
        result = pgmio_write_hex_file(ccf.get_output_file(), image->get_base_address(), image->get_bit_size() & ~7u,
                                      options, false, true, false);
    else if (options->create_zpds_bin_file())
    {
        const bool dumped = dump_raw_rpd(ccf, *image);
        const bool written = pgmio_write_rpd_file(ccf.get_output_file(), image->get_base_address(),
                                                  image->get_bit_size() & ~7u, 0, 0, !ccf.get_rpd_little_endian());
        result = dumped && written;
    }
    else
    {
        element->set_hps_iocsr_file(ccf.get_output_file().fullpath());
        result = element->write_hps_iocsr_file();
    }
    return true;
}

// What the steps of one conversion's main path share: the setup, its scheme and switches, the
// result so far, the CMF page, and the pages made (owned here until the end).
struct SRAM_CONVERSION
{
    explicit SRAM_CONVERSION(PGMIO_CCF& c) : ccf(c) {}
    ~SRAM_CONVERSION()
    {
        delete_pages(pages);
        delete_pages(cvp_periph_pages);
        delete_pages(cvp_core_pages);
    }
    SRAM_CONVERSION(const SRAM_CONVERSION&) = delete;
    SRAM_CONVERSION& operator=(const SRAM_CONVERSION&) = delete;

    PGMIO_CCF& ccf;
    int scheme = 0;
    bool create_cvp = false;
    bool create_hps_iocsr = false;
    bool ru_cvp = false;
    bool result = true;
    bool use_cmf = false;
    PGMIO_LOGICAL_PAGE* cmf_page = nullptr;
    std::vector<PGMIO_LOGICAL_PAGE*> pages;
    std::vector<PGMIO_LOGICAL_PAGE*> cvp_periph_pages;
    std::vector<PGMIO_LOGICAL_PAGE*> cvp_core_pages;
};

// A chain whose first device configures through the secure device manager makes the setup use
// the CMF register (active serial schemes only).
bool starts_with_sdm_device(const std::vector<PGM_CHAIN_ELEMENT*>& chain, int scheme)
{
    return !chain.empty() && chain.front() != nullptr && chain.front()->get_device() != nullptr &&
           chain.front()->get_device()->get_info() != nullptr && chain.front()->get_device()->get_info()->use_sdm &&
           (scheme == 7 || scheme == 13);
}

// Step: the lane's bitstream, its CMF section taken out for the CMF page (the first one kept,
// its main-image pointers set).
void make_lane_bitstream(SRAM_CONVERSION& c, const std::vector<PGM_CHAIN_ELEMENT*>& chain, unsigned page_index,
                         std::deque<PGMIO_BIT_VECTOR*>& frames)
{
    c.result = PGMIO_F2P::create_concatenated_bitstream(&chain, frames, false, false, PGMIO_CONFIG_SCHEME(c.scheme),
                                                        &c.ccf);
    if (!c.result || !c.use_cmf)
        return;
    if (cfg_is_on("pgm_xq_prog_file_test_enable", false))
    {
        frames.push_back(new PGMIO_BIT_VECTOR(32768, false, PGMIO_BITASM_DATA));
        frames.push_back(new PGMIO_BIT_VECTOR(65536, true, PGMIO_CMF_DESCRIPTOR));
    }
    std::deque<PGMIO_BIT_VECTOR*> cmf_frames;
    if (PGMIO_F2P::extract_cmf_section(frames, cmf_frames, c.cmf_page == nullptr) && c.cmf_page == nullptr)
    {
        const std::uint64_t offset = static_cast<unsigned>(c.ccf.get_addr_scheme(page_index)) != 0
                                         ? c.ccf.get_start_address(page_index)
                                         : 0x100000u;
        PGMIO_F2P::update_cmf_main_image_pointers(cmf_frames, frames, offset);
        c.cmf_page = new PGMIO_LOGICAL_PAGE(c.ccf.get_width());
        c.cmf_page->set_lane(cmf_frames, 0);
    }
    for (PGMIO_BIT_VECTOR* frame : cmf_frames)
        delete frame;
}

// Step: the HPS I/O request holds for only one element of page 0, chain 0; without it, a combined
// bitstream whose option bit 128 asks for early I/O release is warned of.
void check_hps_iocsr(SRAM_CONVERSION& c, const std::vector<PGM_CHAIN_ELEMENT*>& chain, unsigned page_index, unsigned i)
{
    if (c.ccf.get_create_hps_iocsr_file())
    {
        if (page_index == 0 && i == 0 && chain.size() == 1)
            c.result = c.result && chain.front()->support_hps_iocsr(true, nullptr, true);
        else
            c.ccf.set_create_hps_iocsr_file(false);
    }
    if (c.ccf.get_create_hps_iocsr_file())
        return;
    for (std::size_t j = 0; j < chain.size(); ++j)
    {
        if (chain[j]->get_bv_list() == nullptr || !chain[j]->get_device()->get_fbgen_flow() ||
            !chain[j]->support_hps_iocsr(false, nullptr, false))
            continue;
        for (PGMIO_BIT_VECTOR* option : *chain[j]->get_bv_list())
            if (option->get_fbgen_block_type() == 33)
            {
                PGMIO_F2P f2p(chain[j]->get_device(), chain[j]->get_device()->get_name());
                std::uint32_t n_bits = 0;
                std::unique_ptr<unsigned char[]> bit(f2p.get_fbgen_option_data(option, 128, 1, &n_bits));
                if (bit != nullptr && n_bits != 1)
                    PGMIO_INTERNAL_ERROR("n_bits == 1");
                if (bit != nullptr && (bit[0] & 1) != 0)
                    pgmio_post_message(msg_WPGMIO_HPS_IOCSR_EARLY_IO_RELEASE_OPTION_SET(
                        chain[j]->get_path().fullpath(), static_cast<int>(j + 1)));
                break;
            }
    }
}

// Step: a lane that configures through the protocol or the HPS is split into its peripheral and
// core parts: with a remote-update CvP page the lane keeps the peripheral part and the core goes
// to its own file, else both become pages of their own.  True when the peripheral part is kept
// for a page of its own.
bool split_peripheral_and_core(SRAM_CONVERSION& c, const std::vector<PGM_CHAIN_ELEMENT*>& chain, unsigned page_index,
                               unsigned i, std::deque<PGMIO_BIT_VECTOR*>& frames,
                               std::deque<PGMIO_BIT_VECTOR*>& peripheral)
{
    const bool want_split = c.result && !chain.empty() &&
                            (chain.front()->get_cvp_pcie_enabled_flag() || c.create_cvp ||
                             c.ccf.get_create_hps_iocsr_file() || c.create_hps_iocsr || c.ru_cvp);
    if (!want_split)
        return false;
    if (!((page_index == 0 || c.ru_cvp) && chain.size() == 1 && i == 0))
    {
        c.result = false;
        pgmio_post_message(
            msg_EPGMIO_CVP_NOT_ENABLED(chain.front()->get_path().fullpath(), chain.front()->get_device()->get_name()));
        return false;
    }
    std::deque<PGMIO_BIT_VECTOR*> core;
    pgmio_split_peripheral_core(c.ccf, chain.front(), frames, c.scheme, c.create_cvp,
                                c.ccf.get_create_hps_iocsr_file() || c.create_hps_iocsr, peripheral, core);
    if (c.ru_cvp)
    {
        for (PGMIO_BIT_VECTOR* frame : frames)
            delete frame;
        frames.clear();
        frames.swap(peripheral);
        c.result = pgmio_write_core_rbf(c.ccf, page_index, core);
        return false;
    }
    c.cvp_core_pages.push_back(new PGMIO_LOGICAL_PAGE(1));
    c.cvp_core_pages.back()->set_lane(core, 0);
    return true;
}

// Step: the advanced dynamic compression the chain assembly asked for, or the packets the setup
// needs, of the lane and of its peripheral part.
void compress_or_packetize(SRAM_CONVERSION& c, const std::vector<PGM_CHAIN_ELEMENT*>& chain,
                           std::deque<PGMIO_BIT_VECTOR*>& frames, std::deque<PGMIO_BIT_VECTOR*>& peripheral,
                           bool split_periph)
{
    if (!c.result)
        return;
    if (PGMIO_F2P::m_adv_dynamic_cmp)
    {
        c.ccf.set_pfl_cfi_pof_version(4);
        bool all_advanced = true;
        for (const PGM_CHAIN_ELEMENT* element : chain)
            all_advanced = all_advanced && element->is_advanced_family();
        PGMIO_F2P::adv_dynamic_compress_bitstream(frames, all_advanced);
        if (split_periph)
            PGMIO_F2P::adv_dynamic_compress_bitstream(peripheral, all_advanced);
    }
    else if (PGMIO_F2P::must_packetize(c.ccf))
    {
        PGMIO_F2P::packetize_bitstream(frames);
        if (split_periph)
            PGMIO_F2P::packetize_bitstream(peripheral);
    }
}

// Step: lane i of a page, from chain i: its bitstream, the HPS checks, the split, the compression,
// then the page's lane (and the peripheral page).
void convert_lane(SRAM_CONVERSION& c, PGMIO_LOGICAL_PAGE& page, unsigned page_index, unsigned i,
                  const std::vector<PGM_CHAIN_ELEMENT*>& chain)
{
    if (!c.use_cmf && starts_with_sdm_device(chain, c.scheme))
    {
        c.use_cmf = true;
        c.ccf.set_is_cmf_reg_used(true);
        c.ccf.add_cmf_data(0);
    }
    PGMIO_F2P::m_adv_dynamic_cmp = false;
    PGMIO_F2P::m_turn_off_nibble_cmp = false;

    std::deque<PGMIO_BIT_VECTOR*> frames;
    make_lane_bitstream(c, chain, page_index, frames);
    check_hps_iocsr(c, chain, page_index, i);
    std::deque<PGMIO_BIT_VECTOR*> peripheral;
    const bool split_periph = split_peripheral_and_core(c, chain, page_index, i, frames, peripheral);
    compress_or_packetize(c, chain, frames, peripheral, split_periph);
    if (c.result && split_periph)
    {
        c.cvp_periph_pages.push_back(new PGMIO_LOGICAL_PAGE(1));
        c.cvp_periph_pages.back()->set_lane(peripheral, 0);
    }
    for (PGMIO_BIT_VECTOR* frame : peripheral)
        delete frame;
    if (c.result)
        page.set_lane(frames, i);
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
}

// Step: an active parallel page stitches its other chains into lane 0 and gets its last device's
// bitstream count.
void finish_active_parallel_page(SRAM_CONVERSION& c, std::unique_ptr<PGMIO_LOGICAL_PAGE>& page, unsigned page_index,
                                 bool other_chain_used)
{
    const std::vector<PGM_CHAIN_ELEMENT*> chain0 = c.ccf.get_device_chain(0, page_index);
    if (other_chain_used)
    {
        PGMIO_LOGICAL_PAGE* raw = page.release();
        PGMIO_F2P::active_parallel_stitch(&raw, &chain0);
        page.reset(raw);
    }
    if (chain0.empty())
        return;
    PGM_CHAIN_ELEMENT* last = chain0.back();
    PGMIO_F2P f2p(last->get_device(), last->get_device()->get_name());
    f2p.set_force_remote_update_bit(c.ccf.is_base_remote_update() || c.ccf.is_apnd_remote_update());
    f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(8));
    std::deque<PGMIO_BIT_VECTOR*> lane = page->get_lane(0);
    f2p.update_bitstream_count(last, lane, last, &c.ccf, false);
}

// Step: page page_index, one lane a chain.  Every page converted holds a programming file in its
// first chain: a page without one would write an image of nothing and answer success.
void convert_page(SRAM_CONVERSION& c, unsigned page_index)
{
    if (c.ccf.get_width() == 0 || c.ccf.get_device_chain(0, page_index).empty())
    {
        pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(1));
        c.result = false;
        return;
    }
    std::unique_ptr<PGMIO_LOGICAL_PAGE> page(new PGMIO_LOGICAL_PAGE(c.ccf.get_width()));
    bool other_chain_used = false;
    for (unsigned i = 0; i < c.ccf.get_width() && c.result; ++i)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = c.ccf.get_device_chain(i, page_index);
        if (i > 0 && !chain.empty())
            other_chain_used = true;
        convert_lane(c, *page, page_index, i, chain);
    }
    if (c.result && c.scheme == 8)
        finish_active_parallel_page(c, page, page_index, other_chain_used);
    if (c.result)
        c.pages.push_back(page.release());
}

// Step: the files of the conversion, which land once all are written or none does: the
// peripheral and core files of a split lane, an update image, or the conversion's own files.
void write_sram_outputs(SRAM_CONVERSION& c)
{
    PGMIO_CCF& ccf = c.ccf;
    SUITE_FILE_REPLACE_BATCH outputs;
    if (c.result && (!c.cvp_periph_pages.empty() || !c.cvp_core_pages.empty()))
    {
        if (c.cvp_periph_pages.size() != 1)
            PGMIO_INTERNAL_ERROR("cvp_periph_page_list.size() == 1");
        if (c.cvp_core_pages.size() != 1)
            PGMIO_INTERNAL_ERROR("cvp_core_page_list.size() == 1");
        const FIO_PATH output = ccf.get_output_file();
        ccf.set_output_file(FIO_PATH(output.full_directory() + output.base() + ".periph." + output.extension()));
        c.result = pgmio_write_conversion_files(c.cvp_periph_pages, ccf, nullptr, 0);
        if (c.result)
        {
            PGMIO_FILE_OPTIONS* kept = ccf.get_file_options();
            PGMIO_FILE_OPTIONS core_options;
            core_options.set_create_rbf_file(true);
            ccf.set_file_options(&core_options);
            ccf.set_output_file(FIO_PATH(output.full_directory() + output.base() + ".core.rbf"));
            c.result = pgmio_write_conversion_files(c.cvp_core_pages, ccf, nullptr, 0);
            ccf.set_file_options(kept);
        }
        ccf.set_output_file(output);
    }
    else if (c.result)
    {
        if (ccf.is_apnd_remote_update() || ccf.is_apnd_local_update())
            c.result = pgmio_write_update_image_files(c.pages, ccf);
        else
            c.result = pgmio_write_conversion_files(c.pages, ccf, nullptr, 0);
    }
    if (c.result && !outputs.commit())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(outputs.failed_target()));
        c.result = false;
    }
}
}  // namespace

bool PGMIO_F2P::convert_sram_files(PGMIO_CCF& ccf)
{
    if (ccf.is_cmf_reg_used())
        PGMIO_INTERNAL_ERROR("!ccf_list.is_cmf_reg_used()");
    SRAM_CONVERSION c(ccf);
    const bool advanced_options = cfg_is_on("PGMIO_USING_CPF_ADVANCED_OPTIONS", false);
    c.create_cvp = cfg_is_on("PGMIO_CREATE_CVP_FILES", false);
    c.create_hps_iocsr = cfg_is_on("PGMIO_CREATE_HPS_IOCSR", false);
    m_adv_dynamic_cmp = false;
    m_turn_off_nibble_cmp = false;
    ccf.set_pfl_cfi_pof_version(3);
    if (!advanced_options)
        cfg_reload();

    PGMIO_FILE_OPTIONS* options = ccf.get_file_options();
    PGMIO_ASSERT(options != nullptr);
    bool single_result = true;
    if (write_single_image(ccf, options, single_result))
        return single_result;

    // The main path: the pages, the CMF page in front, then the files.
    c.scheme = static_cast<int>(options->get_mode());
    unsigned start_page = 0;
    if (ccf.is_apnd_remote_update() || ccf.is_apnd_local_update())
    {
        c.pages.push_back(new PGMIO_LOGICAL_PAGE(ccf.get_width()));
        start_page = 1;
    }
    c.ru_cvp = remote_update_cvp(ccf, start_page, c.scheme, c.create_cvp);
    c.result = check_jm5es2_setup(ccf, start_page, c.create_cvp, c.ru_cvp);
    if (c.result && start_page >= ccf.get_n_pages())
    {
        pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(1));
        c.result = false;
    }
    for (unsigned page_index = start_page; page_index < ccf.get_n_pages() && c.result; ++page_index)
        convert_page(c, page_index);

    if (c.use_cmf != (c.cmf_page != nullptr) && c.result)
        PGMIO_INTERNAL_ERROR("is_use_cmf == is_set_cmf_page_bitstream");
    if (c.cmf_page != nullptr)
        c.pages.insert(c.pages.begin(), c.cmf_page);
    if (c.scheme == 8)
        ccf.set_width(1);
    check_qx_jtag_user_code(ccf);
    write_sram_outputs(c);
    return c.result;
}

void PGMIO_F2P::check_qx_jtag_user_code(PGMIO_CCF& ccf)
{
    if (ccf.get_n_pages() == 0 || ccf.get_width() != 1)
        return;
    const std::vector<PGM_CHAIN_ELEMENT*> first = ccf.get_device_chain(0, 0);
    if (first.empty() || first.front() == nullptr || first.front()->get_device() == nullptr ||
        static_cast<int>(first.front()->get_device()->get_user_family_type()) != 61 ||
        first.front()->get_bitfield() == nullptr)
        return;
    const std::uint32_t code = first.front()->get_bitfield()->get_jtag_user_code();
    ccf.set_user_code(code);
    for (unsigned page = 1; page < ccf.get_n_pages(); ++page)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf.get_device_chain(0, page);
        if (chain.empty() || chain.front() == nullptr || chain.front()->get_bitfield() == nullptr)
            continue;
        const std::uint32_t other = chain.front()->get_bitfield()->get_jtag_user_code();
        if (other != code)
            pgmio_post_message(msg_WPGMIO_DUAL_IMAGES_CONTAINS_DIFF_JTAG_USER_CODE(code, other));
    }
}
