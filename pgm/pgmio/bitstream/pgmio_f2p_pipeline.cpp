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

bool PGMIO_F2P::convert_sram_files(PGMIO_CCF& ccf)
{
    if (ccf.is_cmf_reg_used())
        PGMIO_INTERNAL_ERROR("!ccf_list.is_cmf_reg_used()");
    bool result = true;
    const bool advanced_options = cfg_is_on("PGMIO_USING_CPF_ADVANCED_OPTIONS", false);
    const bool create_cvp = cfg_is_on("PGMIO_CREATE_CVP_FILES", false);
    const bool create_hps_iocsr = cfg_is_on("PGMIO_CREATE_HPS_IOCSR", false);
    m_adv_dynamic_cmp = false;
    m_turn_off_nibble_cmp = false;
    ccf.set_pfl_cfi_pof_version(3);
    if (!advanced_options)
        cfg_reload();

    PGMIO_FILE_OPTIONS* options = ccf.get_file_options();
    PGMIO_ASSERT(options != nullptr);

    // Short paths that write one image.
    if (ccf.get_pof_hex())
    {
        PGM_CHAIN_ELEMENT* element = first_image_element(ccf);
        if (element == nullptr)
            return false;
        const PGMIO_BITFIELD* image = element->get_bitfield();
        return pgmio_write_hex_file(ccf.get_output_file(), image->get_base_address(), image->get_bit_size() & ~7u, options,
                                    false, true, false);
    }
    if (options->create_zpds_bin_file())
    {
        PGM_CHAIN_ELEMENT* element = first_image_element(ccf);
        if (element == nullptr)
            return false;
        const PGMIO_BITFIELD* image = element->get_bitfield();
        const bool dumped = dump_raw_rpd(ccf, *image);
        const bool written = pgmio_write_rpd_file(ccf.get_output_file(), image->get_base_address(),
                                                  image->get_bit_size() & ~7u, 0, 0, !ccf.get_rpd_little_endian());
        return dumped && written;
    }
    if (options->create_hiof_file())
    {
        PGM_CHAIN_ELEMENT* element = first_image_element(ccf);
        if (element == nullptr)
            return false;
        element->set_hps_iocsr_file(ccf.get_output_file().fullpath());
        return element->write_hps_iocsr_file();
    }

    // Main path.
    const int scheme = static_cast<int>(options->get_mode());
    std::vector<PGMIO_LOGICAL_PAGE*> pages;
    unsigned start_page = 0;
    if (ccf.is_apnd_remote_update() || ccf.is_apnd_local_update())
    {
        pages.push_back(new PGMIO_LOGICAL_PAGE(ccf.get_width()));
        start_page = 1;
    }
    const bool ru_cvp = remote_update_cvp(ccf, start_page, scheme, create_cvp);
    result = check_jm5es2_setup(ccf, start_page, create_cvp, ru_cvp);
    std::vector<PGMIO_LOGICAL_PAGE*> cvp_periph_pages, cvp_core_pages;

    bool use_cmf = false;
    PGMIO_LOGICAL_PAGE* cmf_page = nullptr;
    // Every page converted holds a programming file in its first chain: a setup without pages,
    // or a page without one, would write an image of nothing (or no file) and answer success.
    if (result && start_page >= ccf.get_n_pages())
    {
        pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(1));
        result = false;
    }
    for (unsigned page_index = start_page; page_index < ccf.get_n_pages() && result; ++page_index)
    {
        if (ccf.get_width() == 0 || ccf.get_device_chain(0, page_index).empty())
        {
            pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(1));
            result = false;
            break;
        }
        std::unique_ptr<PGMIO_LOGICAL_PAGE> page(new PGMIO_LOGICAL_PAGE(ccf.get_width()));
        bool other_chain_used = false;
        for (unsigned i = 0; i < ccf.get_width() && result; ++i)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf.get_device_chain(i, page_index);
            if (i > 0 && !chain.empty())
                other_chain_used = true;
            if (!use_cmf && !chain.empty() && chain.front() != nullptr && chain.front()->get_device() != nullptr &&
                chain.front()->get_device()->get_info() != nullptr && chain.front()->get_device()->get_info()->use_sdm &&
                (scheme == 7 || scheme == 13))
            {
                use_cmf = true;
                ccf.set_is_cmf_reg_used(true);
                ccf.add_cmf_data(0);
            }
            m_adv_dynamic_cmp = false;
            m_turn_off_nibble_cmp = false;

            std::deque<PGMIO_BIT_VECTOR*> frames;
            result = create_concatenated_bitstream(&chain, frames, false, false, PGMIO_CONFIG_SCHEME(scheme), &ccf);
            if (result && use_cmf)
            {
                if (cfg_is_on("pgm_xq_prog_file_test_enable", false))
                {
                    frames.push_back(new PGMIO_BIT_VECTOR(32768, false, PGMIO_BITASM_DATA));
                    frames.push_back(new PGMIO_BIT_VECTOR(65536, true, PGMIO_CMF_DESCRIPTOR));
                }
                std::deque<PGMIO_BIT_VECTOR*> cmf_frames;
                if (extract_cmf_section(frames, cmf_frames, cmf_page == nullptr) && cmf_page == nullptr)
                {
                    const std::uint64_t offset =
                        static_cast<unsigned>(ccf.get_addr_scheme(page_index)) != 0 ? ccf.get_start_address(page_index)
                                                                                     : 0x100000u;
                    update_cmf_main_image_pointers(cmf_frames, frames, offset);
                    cmf_page = new PGMIO_LOGICAL_PAGE(ccf.get_width());
                    cmf_page->set_lane(cmf_frames, 0);
                }
                for (PGMIO_BIT_VECTOR* frame : cmf_frames)
                    delete frame;
            }

            // HPS I/O request: only one element of page 0, chain 0.
            if (ccf.get_create_hps_iocsr_file())
            {
                if (page_index == 0 && i == 0 && chain.size() == 1)
                    result = result && chain.front()->support_hps_iocsr(true, nullptr, true);
                else
                    ccf.set_create_hps_iocsr_file(false);
            }
            // Early I/O release of combined bitstreams: the image's option bit 128 tells it.
            if (!ccf.get_create_hps_iocsr_file())
                for (std::size_t j = 0; j < chain.size(); ++j)
                    if (chain[j]->get_bv_list() != nullptr && chain[j]->get_device()->get_fbgen_flow() &&
                        chain[j]->support_hps_iocsr(false, nullptr, false))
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

            const bool want_split = result && !chain.empty() &&
                                    (chain.front()->get_cvp_pcie_enabled_flag() || create_cvp ||
                                     ccf.get_create_hps_iocsr_file() || create_hps_iocsr || ru_cvp);
            std::deque<PGMIO_BIT_VECTOR*> peripheral;
            bool split_periph = false;
            if (want_split)
            {
                if ((page_index == 0 || ru_cvp) && chain.size() == 1 && i == 0)
                {
                    std::deque<PGMIO_BIT_VECTOR*> core;
                    pgmio_split_peripheral_core(ccf, chain.front(), frames, scheme, create_cvp,
                                                ccf.get_create_hps_iocsr_file() || create_hps_iocsr, peripheral, core);
                    if (ru_cvp)
                    {
                        for (PGMIO_BIT_VECTOR* frame : frames)
                            delete frame;
                        frames.clear();
                        frames.swap(peripheral);
                        result = pgmio_write_core_rbf(ccf, page_index, core);
                    }
                    else
                    {
                        split_periph = true;
                        cvp_core_pages.push_back(new PGMIO_LOGICAL_PAGE(1));
                        cvp_core_pages.back()->set_lane(core, 0);
                    }
                }
                else
                {
                    result = false;
                    pgmio_post_message(msg_EPGMIO_CVP_NOT_ENABLED(chain.front()->get_path().fullpath(),
                                                                  chain.front()->get_device()->get_name()));
                }
            }
            if (result && m_adv_dynamic_cmp)
            {
                ccf.set_pfl_cfi_pof_version(4);
                bool all_advanced = true;
                for (const PGM_CHAIN_ELEMENT* element : chain)
                    all_advanced = all_advanced && element->is_advanced_family();
                adv_dynamic_compress_bitstream(frames, all_advanced);
                if (split_periph)
                    adv_dynamic_compress_bitstream(peripheral, all_advanced);
            }
            else if (result && must_packetize(ccf))
            {
                packetize_bitstream(frames);
                if (split_periph)
                    packetize_bitstream(peripheral);
            }
            if (result && split_periph)
            {
                cvp_periph_pages.push_back(new PGMIO_LOGICAL_PAGE(1));
                cvp_periph_pages.back()->set_lane(peripheral, 0);
            }
            for (PGMIO_BIT_VECTOR* frame : peripheral)
                delete frame;
            if (result)
                page->set_lane(frames, i);
            for (PGMIO_BIT_VECTOR* frame : frames)
                delete frame;
        }
        if (result && scheme == 8)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> chain0 = ccf.get_device_chain(0, page_index);
            if (other_chain_used)
            {
                PGMIO_LOGICAL_PAGE* raw = page.release();
                active_parallel_stitch(&raw, &chain0);
                page.reset(raw);
            }
            if (!chain0.empty())
            {
                PGM_CHAIN_ELEMENT* last = chain0.back();
                PGMIO_F2P f2p(last->get_device(), last->get_device()->get_name());
                f2p.set_force_remote_update_bit(ccf.is_base_remote_update() || ccf.is_apnd_remote_update());
                f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(8));
                std::deque<PGMIO_BIT_VECTOR*> lane = page->get_lane(0);
                f2p.update_bitstream_count(last, lane, last, &ccf, false);
            }
        }
        if (result)
            pages.push_back(page.release());
    }

    if (use_cmf != (cmf_page != nullptr) && result)
        PGMIO_INTERNAL_ERROR("is_use_cmf == is_set_cmf_page_bitstream");
    if (cmf_page != nullptr)
        pages.insert(pages.begin(), cmf_page);
    if (scheme == 8)
        ccf.set_width(1);
    check_qx_jtag_user_code(ccf);

    // Every file of the conversion lands once all are written, or none does.
    SUITE_FILE_REPLACE_BATCH outputs;
    if (result && (!cvp_periph_pages.empty() || !cvp_core_pages.empty()))
    {
        if (cvp_periph_pages.size() != 1)
            PGMIO_INTERNAL_ERROR("cvp_periph_page_list.size() == 1");
        if (cvp_core_pages.size() != 1)
            PGMIO_INTERNAL_ERROR("cvp_core_page_list.size() == 1");
        const FIO_PATH output = ccf.get_output_file();
        ccf.set_output_file(FIO_PATH(output.full_directory() + output.base() + ".periph." + output.extension()));
        result = pgmio_write_conversion_files(cvp_periph_pages, ccf, nullptr, 0);
        if (result)
        {
            PGMIO_FILE_OPTIONS* kept = ccf.get_file_options();
            PGMIO_FILE_OPTIONS core_options;
            core_options.set_create_rbf_file(true);
            ccf.set_file_options(&core_options);
            ccf.set_output_file(FIO_PATH(output.full_directory() + output.base() + ".core.rbf"));
            result = pgmio_write_conversion_files(cvp_core_pages, ccf, nullptr, 0);
            ccf.set_file_options(kept);
        }
        ccf.set_output_file(output);
    }
    else if (result)
    {
        if (ccf.is_apnd_remote_update() || ccf.is_apnd_local_update())
            result = pgmio_write_update_image_files(pages, ccf);
        else
            result = pgmio_write_conversion_files(pages, ccf, nullptr, 0);
    }
    if (result && !outputs.commit())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(outputs.failed_target()));
        result = false;
    }
    delete_pages(pages);
    delete_pages(cvp_periph_pages);
    delete_pages(cvp_core_pages);
    return result;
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
