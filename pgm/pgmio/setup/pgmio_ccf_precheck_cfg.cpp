// The conversion setup's checks against the configuration device or flash memory it targets:
// serial configuration devices and serial flashes, ZPD1/ZPD2, parallel CFI flashes and the
// enhanced configuration devices.  A device the catalogue or the serial-flash database does not
// know, or one without constant records, fails the check with a message.
#include "pgmio_ccf.h"

#include "cfg.h"
#include "gfpdb.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "tst.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <memory>

namespace
{
// An address of all ones marks a page address that was not set. Range checks skip it, so a
// computed address must stay below it.
constexpr std::uint32_t NOT_GIVEN = 0xFFFFFFFFu;

// Falls back to one shared default record when the element has no device or the device carries no
// info, so callers can read fields without a null test. The element itself must not be null.
const PGMIO_DEVICE_INFO& info_of(const PGM_CHAIN_ELEMENT* element)
{
    static const PGMIO_DEVICE_INFO none;
    const ZUR_UROICE* device = element->get_device();
    return device != nullptr && device->get_info() != nullptr ? *device->get_info() : none;
}

std::string name_of(const PGM_CHAIN_ELEMENT* element)
{
    return element->get_device() != nullptr ? element->get_device()->get_name() : element->get_user_display_name();
}

// The -1 for an element without a device matches none of the family numbers compared in this code,
// so such an element passes those tests.
int user_family(const PGM_CHAIN_ELEMENT* element)
{
    return element->get_device() != nullptr ? static_cast<int>(element->get_device()->get_user_family_type()) : -1;
}

// An element without a bitfield counts as no update image.
bool is_update_image(const PGM_CHAIN_ELEMENT* element)
{
    const PGMIO_BITFIELD* image = element->get_bitfield();
    return image != nullptr && (image->is_remote_update() || image->is_local_update());
}

void unknown_device(long long scheme, const std::string& pgm_name)
{
    // The second argument is true for schemes 7 and 13, the pair the serial-flash path also
    // singles out.
    pgmio_post_message(zur_uroice_msg_device_refused(pgm_name, scheme == 7 || scheme == 13));
}

// The remote-factory and local-update rules for the first element of a chain on page `flags`.
PGMIO_SRAM_ERROR_CODE check_update_pages(const PGM_CHAIN_ELEMENT* first, std::uint32_t flags, bool& remote_factory,
                                         std::uint32_t& local_pages)
{
    const PGMIO_BITFIELD* image = first->get_bitfield();
    if (image == nullptr)
        return 0;
    // Bit 0 of the flags stands for page 0. The caller passes the same remote_factory variable for
    // each chain, so a second remote-update image on page 0 is found here and fails with code 8.
    if ((flags & 1u) != 0 && image->is_remote_update())
    {
        if (remote_factory)
        {
            pgmio_ccf_prompt(msg_OPGMIO_REMOTE_UPDATE_INVALID_PAGES());
            return 8;
        }
        remote_factory = true;
    }
    if (image->is_local_update())
    {
        // One local-update image may not claim pages 0 and 1 together. Separate images with flags
        // 1 and 2 pass, and their flags add up to 3 in local_pages.
        if (flags == 3)
        {
            pgmio_ccf_prompt(msg_OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS());
            return 8;
        }
        // The union is judged only after the page walk, because a single page cannot show whether
        // the set is complete.
        local_pages |= flags;
    }
    return 0;
}

// The update-kind checks that end a page walk, and the completion of the setup's update kind.
PGMIO_SRAM_ERROR_CODE complete_update_kinds(PGMIO_CCF& ccf, bool remote_factory, std::uint32_t local_pages)
{
    // Remote and local update exclude each other in one setup. This is tested first, so the mix
    // gives code 7 even when the local pages are also wrong.
    if (remote_factory && local_pages != 0)
    {
        pgmio_ccf_prompt(msg_OPGMIO_BOTH_REMOTE_LOCAL_FOUND());
        return 7;
    }
    // Local images may fill page 0 alone (1) or pages 0 and 1 (3). A value of 2, a local image on
    // page 1 without one on page 0, is refused, as is anything with a higher bit.
    if (local_pages != 0 && local_pages != 1 && local_pages != 3)
    {
        pgmio_ccf_prompt(msg_OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS());
        return 8;
    }
    if ((local_pages == 1 || local_pages == 3) && ccf.get_n_pages() < 2)
    {
        // The option accepts a setup of exactly one page and returns here, before any update kind
        // is recorded in the setup.
        if (cfg_is_on("pgm_allow_page0_only_local_file", false) && ccf.get_n_pages() == 1)
            return 0;
        pgmio_ccf_prompt(msg_OPGMIO_LOCAL_UPDATE_SHOULD_HAVE_TWO_PAGES());
        return 8;
    }
    // A setup that appends to an old image keeps its append kind; only a setup that does not
    // append is marked as a base or complete image.
    if (remote_factory && !ccf.is_apnd_remote_update())
        ccf.set_base_remote_update(true);
    if (local_pages == 1 && !ccf.is_apnd_local_update())
        ccf.set_base_local_update(true);
    if (local_pages == 3 && !ccf.is_apnd_local_update())
        ccf.set_complete_local_update(true);
    return 0;
}

// Places the pages of an application remote-update image where the old image's main blocks
// were: each main block j (but page 1's own block when `skip_page1`) sets page j's range and
// addressing mode 1.  False when the old image has no secondary image with a mapping.
bool place_pages_from_old_image(PGMIO_CCF& ccf, bool skip_page1)
{
    // The old image is expected at the head of the chain at width position 0, page 0. Each step
    // down to the mapping can come up null, and every such case ends in the false return below.
    const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf.get_device_chain(0, 0);
    const PGMIO_BITFIELD* image = chain.empty() ? nullptr : chain.front()->get_bitfield();
    const PGMIO_SEC_BITFIELD* sec = image != nullptr ? image->get_sec_bitfield() : nullptr;
    const PGMIO_FLASH_MAPPING* mapping = sec != nullptr ? sec->get_flash_mapping() : nullptr;
    if (mapping == nullptr)
        return false;
    const unsigned n = mapping->get_n_blocks(2);
    // The bound on N_USER_PAGES keeps j a valid page index when the mapping holds more main blocks
    // than the setup has pages.
    for (unsigned j = 0; j < n && j < PGMIO_CCF::N_USER_PAGES; ++j)
    {
        // Block j is left alone when page 1's flags contain bit j. With flags 2, block 1 is
        // skipped and the range already set there stays.
        if (skip_page1 && ((ccf.get_page_flags(1) >> j) & 1u) != 0)
            continue;
        const std::uint64_t start = mapping->get_block_start_address(2, j);
        // Bits are rounded up to whole bytes: a block of 17 bits counts as 3 bytes, so a start of
        // 0x100 gives an end of 0x103. The sum is made in 64 bits so that it can pass the 32-bit
        // limit without wrapping.
        std::uint64_t end = start + (std::uint64_t(mapping->get_block_bit_size(2, j)) + 7) / 8;
        // The end is held one below the unset marker; otherwise a block reaching the top of the
        // 32-bit range would read as having no end address, or be cut short by the cast.
        if (end >= NOT_GIVEN)
            end = NOT_GIVEN - 1;
        ccf.set_start_address(static_cast<std::uint32_t>(start), j);
        ccf.set_end_address(static_cast<std::uint32_t>(end), j);
        ccf.set_addr_scheme(j, PGMIO_PAGE_ADDRESS_MODE(1));
    }
    return true;
}

// The compiler flow posts an error naming the resolved device, while the other flow prompts with
// the device name as the setup holds it. The caller sets the error code itself.
void mismatch(bool compiler_flow, const std::string& element, const std::string& device, const std::string& setup)
{
    if (compiler_flow)
        pgmio_post_message(msg_EPGMIO_PGMIO_ASM_DEVICE_MISMATCH(element, device));
    else
        pgmio_ccf_prompt(msg_OPGMIO_DEVICE_MISMATCH(element, setup));
}
} // namespace

// Resolves the target device, applies the checks common to all kinds, then hands over to one
// kind-specific check chosen by die type. Zero means the setup may go on; each refusal posts or
// prompts a message before its code is returned.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_cfg_device()
{
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    PGMIO_FILE_OPTIONS& fo = *m_file_options;
    const long long s = static_cast<int>(fo.get_mode());
    std::string pgm_name;

    if (m_compiler_flow)
    {
        const ZUR_UROICE* eprom = pgmio_ccf_lookup_by_pgm_name(m_device, &pgm_name);
        if (eprom == nullptr)
        {
            unknown_device(s, pgm_name);
            return 1;
        }
        const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(0, 0);
        const ZUR_UROICE* first = chain.empty() ? nullptr : chain.front()->get_device();
        const int family = first != nullptr ? static_cast<int>(first->get_family_type()) : -1;
        // Under scheme 0, a first device of family 56 or 16 turns a configuration device of family
        // 10 into ZPD2. This must happen before the lookup further down, which reads m_device
        // again and so checks the replacement.
        if ((family == 56 || family == 16) && s == 0 && static_cast<int>(eprom->get_family_type()) == 10)
        {
            set_device("ZPD2");
            msg_local_debug(PGMIO_MODULE_TAG, 1, "Configuration device changed to %s", m_device.c_str());
        }
    }

    if (fo.create_pfl_file() && (s == 7 || s == 13))
    {
        auto mgr = std::make_unique<GFPDB_QSPI_MGR>();
        // A flash that the database knows and does not list as legacy takes this route and skips
        // the catalogue checks below, including the scheme mask. Others fall through to the
        // catalogue lookup.
        if (mgr->device_exist_in_db(m_device, true) && !mgr->device_is_legacy(m_device, true))
        {
            // The temporary device is owned here and destroyed on return, so the serial check must
            // not keep the pointer.
            std::unique_ptr<ZUR_UROICE> created(ZUR_UROICE_INDEX::create_new_asc_device(m_device));
            if (!created)
            {
                unknown_device(s, m_device);
                return 1;
            }
            return precheck_asc_device(created.get(), mgr.get());
        }
    }

    // Looked up afresh rather than reusing the earlier result, since the compiler flow may have
    // changed m_device in between.
    const ZUR_UROICE* device = pgmio_ccf_lookup_by_pgm_name(m_device, &pgm_name);
    if (device == nullptr)
    {
        unknown_device(s, pgm_name);
        return 1;
    }
    const int die = static_cast<int>(device->get_die_type());
    bool discontinued = false;
    if (die == 671 || die == 672 || die == 673)
    {
        // The two options have opposite defaults: devices recognised by is_hlr_brannow_device are
        // accepted unless switched off, while the others of these three die types count as
        // discontinued unless switched on.
        discontinued = ZUR_UROICE_INDEX::is_hlr_brannow_device(device->get_name())
                           ? !cfg_is_on("PGM_ALLOW_ZPDE_DEVICE", true)
                           : !cfg_is_on("PGM_ALLOW_BRANNOW_DEVICE", false);
    }
    const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(device);
    if (record == nullptr)
    {
        unknown_device(s, pgm_name);
        return 1;
    }
    const std::uint32_t mask = record->get_prog_mode_mask();
    // A missing old image is reported at once, but its code is held back. A discontinued device
    // therefore still returns 1, and the held code 6 in turn goes ahead of the scheme error 9.
    PGMIO_SRAM_ERROR_CODE remembered = 0;
    if (m_apnd_remote_update || m_apnd_local_update)
    {
        if (get_device_chain(0, 0).empty())
        {
            pgmio_ccf_prompt(msg_OPGMIO_NO_OLD_POF_FILE());
            remembered = 6;
        }
        // This is reported as non-fatal, and the checks continue with the pages as they are.
        if (m_n_pages > 2)
            PGMIO_INTERNAL_ERROR_NON_FATAL("remote or local update cann't have more than two sof_data items");
    }
    const bool regression =
        cfg_is_on("pgmio_regtest", false) || cfg_is_on("pgmio_chiptest", false) || tst_is_regtest_mode();
    // Regression and chip-test runs may still use discontinued devices.
    if (discontinued && !regression)
    {
        pgmio_ccf_prompt(msg_OPGMIO_DISCONTINUED_DEVICE(pgm_name));
        return 1;
    }
    // The constant 0x440 is bits 6 and 10. Schemes 6 and 10 stand in for each other here: scheme 6
    // passes on a mask of 0x400, which has only bit 10.
    const bool supported =
        pgmio_ccf_scheme_in_mask(mask, s) || ((s == 6 || s == 10) && (mask & 0x440u) != 0);
    if (remembered != 0)
        return remembered;
    if (!supported)
    {
        if (m_compiler_flow)
            pgmio_post_message(msg_EPGMIO_INVALID_ASM_MODE_FOR_DEVICE(pgm_name));
        else
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_MODE_FOR_DEVICE(pgm_name));
        return 9;
    }
    // Die type 98 lies between the two ranges and is not served, so it reaches the refusal at the
    // end. The null manager tells the serial check to take the density from the catalogue record.
    if ((die >= 95 && die <= 97) || (die >= 99 && die <= 147))
        return precheck_asc_device(device, nullptr);
    if (die >= 292 && die <= 294)
        return precheck_zpd2_device(device);
    if (die >= 362 && die <= 370)
        return precheck_cfi_device(device);
    // Die type 674 is served here too, although the discontinued test above covers only 671 to
    // 673.
    if (die >= 671 && die <= 674)
        return precheck_brannow_device(device);
    // No device-kind check serves this device (ZPDS8 among the serial ones): refused, and said so.
    pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(pgm_name));
    return 1;
}

// Walks the pages first, gathering update images and the largest flash density needed, then checks
// the helper device, page placement and flash size against those totals. A manager is passed only
// for a device created from the flash database; it then supplies the density.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_asc_device(const ZUR_UROICE* device, GFPDB_QSPI_MGR* mgr)
{
    PGMIO_ASSERT(device != nullptr);
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    PGMIO_FILE_OPTIONS& fo = *m_file_options;
    fo.set_use_eprom_auto_usercode(false);
    const long long s = static_cast<int>(fo.get_mode());

    PGMIO_SRAM_ERROR_CODE g = 0;
    bool remote_factory = false;
    std::uint32_t local_pages = 0;
    std::uint32_t density = 0;
    std::string density_name;
    // When appending a remote update, page 0 holds the old image, so the walk starts at page 1.
    // The first error code ends all the loops.
    for (unsigned p = m_apnd_remote_update ? 1 : 0; p < m_n_pages && g == 0; ++p)
    {
        for (unsigned c = 0; c < m_width && g == 0; ++c)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(c, p);
            if (chain.empty())
                continue;
            const PGM_CHAIN_ELEMENT* e0 = chain.front();
            // Tested at width position 0 only, so the message appears once per page. More than one
            // page requires a device with remote or local update support.
            if (c == 0 && m_n_pages > 1 && !info_of(e0).support_remote_local_update)
            {
                pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_TARGET_DEVICE(name_of(e0)));
                g = 4;
            }
            if (!e0->supports_sfl())
            {
                mismatch(m_compiler_flow, name_of(e0), device->get_name(), m_device);
                g = 4;
            }
            else if (g == 0 && info_of(e0).as_minimum_flash_density > density)
            {
                // Keeps the largest minimum density among the chain heads, with the name of the
                // device that asked for it, for the size check and its message at the end.
                density = info_of(e0).as_minimum_flash_density;
                density_name = name_of(e0);
            }
            bool first_is_61 = false;
            for (std::size_t k = 0; k < chain.size() && g == 0; ++k)
            {
                const PGM_CHAIN_ELEMENT* e = chain[k];
                // In a chain of two or more, a family 61 device may stand only at the head, and
                // then only with the option on. A chain of another family followed by 61 is
                // refused whatever the option says.
                if (chain.size() >= 2)
                {
                    if (k == 0)
                        first_is_61 = user_family(e) == 61;
                    else if (user_family(e) == 61 ||
                             (first_is_61 && !cfg_is_on("pgm_allow_qev10_as_multi_device_configuration", false)))
                    {
                        pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(
                            name_of(e), "Active Serial Multi-Device Configuration"));
                        g = 12;
                        break;
                    }
                }
                if (!m_compiler_flow)
                {
                    // An update image on a device without update support only draws a warning; the
                    // walk goes on.
                    if (!info_of(e).support_remote_local_update && is_update_image(e))
                        pgmio_post_message(msg_WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE(device->get_name()));
                    // Only the chain's head decides the update kind of a page.
                    if (k == 0)
                        g = check_update_pages(e, get_page_flags(p), remote_factory, local_pages);
                }
            }
        }
    }
    if (g != 0)
        return g;

    if (fo.create_pfl_file())
    {
        const ZUR_UROICE* helper = ZUR_UROICE_INDEX::lookup_device(m_hlpr_device);
        if (helper == nullptr)
        {
            pgmio_ccf_prompt(msg_OPGMIO_SFL_HLPR_DEVICE_MISSING());
            return 11;
        }
        const PGMIO_DEVICE_INFO* info = helper->get_info();
        // A helper qualifies through its support flag or through the option that its own record
        // names. An empty option name means there is no such override, so the option is not looked
        // up.
        if (info == nullptr ||
            (!info->support_asc && (info->support_asc_ini.empty() || !cfg_is_on(info->support_asc_ini, false))))
        {
            pgmio_ccf_prompt(msg_OPGMIO_ILLEGAL_HLPR_DEVICE(helper->get_name()));
            return 11;
        }
    }
    if (m_apnd_remote_update)
    {
        // An append needs exactly the old image's page and one new page. Passing true leaves page
        // 1's own block out, so the new page's settings are not overwritten by the old layout.
        if (m_n_pages != 2 || !place_pages_from_old_image(*this, true))
        {
            pgmio_ccf_prompt(msg_OPGMIO_NO_OLD_POF_FILE());
            return 6;
        }
    }
    if (!m_compiler_flow)
    {
        // Must follow the full page walk, which fills remote_factory and local_pages. The compiler
        // flow never fills them, so it skips this step.
        g = complete_update_kinds(*this, remote_factory, local_pages);
        if (g != 0)
            return g;
    }

    if (s == 7 || s == 13)
    {
        if (m_width != 1)
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_MODE_FOR_DEVICE(device->get_name()));
            return 9;
        }
        const unsigned n = get_cascaded_asc_count();
        std::uint64_t f = 0;
        if (mgr != nullptr)
        {
            // With a manager, the device is expected to have no catalogue records, as its density
            // comes from the database.
            if (!device->get_pcf().empty())
                PGMIO_INTERNAL_ERROR("mgr == NULL");
            const GFPDB_QSPI_FLASH* flash = mgr->get_flash(device->get_name(), true);
            if (flash == nullptr)
            {
                unknown_device(s, device->get_name());
                return 1;
            }
            // The database gives bytes, while the catalogue record gives bits; both are brought to
            // bits before the comparisons below.
            f = 8 * flash->get_density_in_bytes();
        }
        else
        {
            const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(device);
            if (record == nullptr)
            {
                unknown_device(s, device->get_name());
                return 1;
            }
            f = record->get_device_bit_count();
        }
        // 0x8000000 bits is 16 MiB. When a single flash is larger than that, each page must start
        // on a 256-byte multiple: 0x1000 passes and 0x1010 is refused. A flash of exactly this
        // size is exempt.
        if (n <= 1 && f > 0x8000000u)
        {
            for (unsigned p = 0; p < m_n_pages; ++p)
            {
                const std::uint32_t start = get_start_address(p);
                if ((start & 0xFFu) != 0)
                {
                    pgmio_ccf_prompt(msg_OPGMIO_INVALID_BLOCK_ADDR(start, device->get_name()));
                    return 13;
                }
            }
        }
        // The density counts units of 2^20 bits, so 64 requires 67108864 bits. It is widened
        // before the shift because 4096 or more would overflow 32 bits. Zero means that no device
        // set a minimum.
        if (density != 0 && f < std::uint64_t(density) << 20)
        {
            pgmio_ccf_prompt(msg_OPGMIO_DEVICE_MISMATCH(density_name, device->get_name()));
            return 4;
        }
    }
    return 0;
}

// Accepts neither an appended update nor, outside the compiler flow, more than one page. It then
// checks each element of each chain, not just the head, against this device.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_zpd2_device(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    // Either option switches off the per-element refusal below; the page and update rules still
    // hold.
    const bool override_check =
        cfg_is_on("ZPD2_FOR_PLOV6000", false) || cfg_is_on("ALLOW_ZPD2_FOR_UNSUPPORTED_DEVICES", false);
    if (m_n_pages >= 2 && !m_compiler_flow)
    {
        pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_DEVICE(m_device));
        return 2;
    }
    if (m_apnd_remote_update || m_apnd_local_update)
    {
        pgmio_ccf_prompt(msg_OPGMIO_INVALID_CFG_DEVICE_FOR_RMT_UPD(device->get_name()));
        return 1;
    }
    PGMIO_SRAM_ERROR_CODE code = 0;
    for (unsigned p = 0; p < m_n_pages && code == 0; ++p)
    {
        for (unsigned c = 0; c < m_width && code == 0; ++c)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(c, p);
            // Outside the compiler flow every width position needs at least one file, so a single
            // empty chain fails the setup.
            if (chain.empty() && !m_compiler_flow)
            {
                pgmio_ccf_prompt(msg_OPGMIO_NO_SOF_FILE());
                code = 7;
            }
            for (std::size_t k = 0; k < chain.size() && code == 0; ++k)
            {
                const PGM_CHAIN_ELEMENT* e = chain[k];
                // Family 29 is refused only on die type 294; in other cases the element's own info
                // flag decides.
                const bool refused = (user_family(e) == 29 && static_cast<int>(device->get_die_type()) == 294) ||
                                     info_of(e).unsupported_by_zpd2;
                if (!override_check && refused)
                {
                    mismatch(m_compiler_flow, name_of(e), device->get_name(), m_device);
                    code = 4;
                    break;
                }
                // One element that allows partial frames turns the option on for the whole file.
                if (info_of(e).allow_partial_frame)
                    m_file_options->allow_partial_frame(true);
                if (!m_compiler_flow && is_update_image(e))
                    pgmio_post_message(msg_WPGMIO_CFG_DEV_DO_NOT_SUPPORT_UPDATE(device->get_name()));
            }
        }
    }
    return code;
}

// Checks that page numbers are distinct, that addresses lie inside the flash and that the option
// data fits. Page starts must also fall on block boundaries.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_cfi_device(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(device);
    if (record == nullptr)
    {
        unknown_device(static_cast<int>(m_file_options->get_mode()), device->get_name());
        return 1;
    }
    // This is the last valid byte address: 67108864 bits give 0x7FFFFF. Signed 64-bit arithmetic
    // makes a bit count of zero give -1, so that any address given is out of range instead of the
    // limit wrapping to a huge value.
    const std::int64_t last = (std::int64_t(record->get_device_bit_count()) + 7) / 8 - 1;
    m_file_options->set_use_eprom_auto_usercode(false);

    PGMIO_SRAM_ERROR_CODE code = 0;
    std::uint32_t used = 0;
    // The loop does not stop at an error, so later pages can add messages of their own and the
    // code set last is the one returned.
    for (unsigned p = 0; p < m_n_pages; ++p)
    {
        const std::uint32_t flags = get_page_flags(p);
        // Two pages may not share a page number: flags 3 and 2 collide on bit 1. Appending setups
        // are exempt from this rule.
        if ((flags & used) != 0 && !m_apnd_remote_update && !m_apnd_local_update)
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGES());
            code = 8;
        }
        used |= flags;
        if (code == 0 && get_device_chain(0, p).empty() && !m_compiler_flow)
        {
            pgmio_ccf_prompt(msg_OPGMIO_NO_SOF_FILE());
            code = 7;
        }
        const std::uint32_t start = get_start_address(p);
        const std::uint32_t end = get_end_address(p);
        if ((start != NOT_GIVEN && std::int64_t(start) > last) || (end != NOT_GIVEN && std::int64_t(end) > last))
        {
            pgmio_ccf_prompt(msg_OPGMIO_BAD_ADDR_SPECIFIED());
            code = 8;
        }
        // Asked only while no error is recorded, so the boundary test never sees an address beyond
        // the flash.
        if (code == 0 && start != NOT_GIVEN && !record->check_for_flash_boundry(DEV_FAMILY_ENUM(34), start))
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_BLOCK_ADDR(start, device->get_name()));
            code = 8;
        }
    }
    // Passing false takes every main block from the old image, page 1's included, unlike the
    // serial check.
    if (code == 0 && m_apnd_remote_update && !place_pages_from_old_image(*this, false))
    {
        pgmio_ccf_prompt(msg_OPGMIO_NO_OLD_POF_FILE());
        return 6;
    }
    if (code == 0)
    {
        const std::int64_t option = m_option_start_address;
        // The option data needs room up to 1032 bytes past its start. With a last address of
        // 0x7FFFFF, the highest accepted start is 0x7FFBF7.
        if (option >= last || option + 1032 > last)
        {
            pgmio_ccf_prompt(msg_OPGMIO_ILLEGAL_OPTION_ADDRESS());
            code = 8;
        }
    }
    return code;
}

// Applies the address, page and element rules during one walk, storing each page's padding mask on
// the way. The rules that depend on the whole set of pages, such as complete update images, follow
// after it.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_brannow_device(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    PGMIO_FILE_OPTIONS& fo = *m_file_options;
    const long long s = static_cast<int>(fo.get_mode());
    const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(device);
    const PGMIO_BRANNOW_CONSTANTS* constants = pgmio_ccf_first_brannow(record);
    if (constants == nullptr)
    {
        unknown_device(s, device->get_name());
        return 1;
    }
    const std::uint32_t top = constants->m_top_address;
    const bool override_check =
        cfg_is_on("ENH_CFG_FOR_PLOV6000", false) || cfg_is_on("ALLOW_ENH_CFG_FOR_UNSUPPORTED_DEVICES", false);
    if (!check_file_options(device))
        return 1;

    PGMIO_SRAM_ERROR_CODE code = 0;
    std::uint32_t used = 0;
    bool remote_factory = false;
    std::uint32_t local_pages = 0;
    for (unsigned p = 0; p < m_n_pages && code == 0; ++p)
    {
        const std::uint32_t flags = get_page_flags(p);
        const std::uint32_t start = get_start_address(p);
        const std::uint32_t end = get_end_address(p);
        if ((start != NOT_GIVEN && start > top) || (end != NOT_GIVEN && end > top))
        {
            pgmio_ccf_prompt(msg_OPGMIO_BAD_ADDR_SPECIFIED());
            code = 8;
        }
        else if ((flags & used) != 0)
        {
            // When appending a remote update, a repeated page number is expected and is no error;
            // the old image is read through get_ru_info instead.
            if (m_apnd_remote_update)
            {
                const std::vector<PGM_CHAIN_ELEMENT*> first = get_device_chain(0, 0);
                if (!first.empty() && first.front()->get_bitfield() != nullptr)
                {
                    // For a single page bit this keeps that bit and all higher ones in a byte:
                    // flags 2 give 0xFE and flags 4 give 0xFC.
                    unsigned char mask = static_cast<unsigned char>(~(flags - 1u) & 0xFFu);
                    get_ru_info(first.front()->get_bitfield(), device, &fo, mask, true, nullptr, nullptr, "");
                }
            }
            else
            {
                pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGES());
                code = 8;
            }
        }
        used |= flags;

        std::uint8_t padding = 0;
        unsigned count = 0;
        for (unsigned c = 0; c < m_width && code == 0; ++c)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(c, p);
            // Each width position has one bit, set from its chain's head: heads needing padding at
            // positions 0 and 2 give 0x05. The mask is a byte, so positions from 8 on cannot be
            // recorded.
            if (!chain.empty() && info_of(chain.front()).need_brannow_padding_mask && c < 8)
                padding = static_cast<std::uint8_t>(padding | (1u << c));
            for (std::size_t k = 0; k < chain.size() && code == 0; ++k)
            {
                PGM_CHAIN_ELEMENT* e = chain[k];
                // Counts elements over all width positions, so a page fails as empty only when
                // none of its chains holds anything.
                ++count;
                if (!override_check && info_of(e).unsupported_by_brannow)
                {
                    // The compiler flow posts a differently worded message here, but both branches
                    // end in code 4.
                    if (m_compiler_flow)
                        pgmio_post_message(msg_WPGMIO_PGMIO_ASM_DEVICE_MISMATCH(name_of(e), device->get_name()));
                    else
                        pgmio_ccf_prompt(msg_OPGMIO_DEVICE_MISMATCH(name_of(e), m_device));
                    code = 4;
                }
                else if (s == 6 && info_of(e).fpp_cmp_dclk_ratio > 1 &&
                         (pgmio_ccf_element_compressed(e) || pgmio_ccf_element_has_key(e)))
                {
                    // Under scheme 6, a device whose clock ratio is above 1 may not use compressed
                    // data or data with a key.
                    pgmio_ccf_prompt(msg_OPGMIO_PGMIO_CMP_ENC_NOT_ALLOWED_IN_FPP());
                    code = 9;
                }
                else if (!m_compiler_flow && k == 0)
                    code = check_update_pages(e, flags, remote_factory, local_pages);
            }
        }
        // The boundary test is given half the start address: a page at 0x20000 is tested as
        // 0x10000.
        if (code == 0 && start != NOT_GIVEN && !record->check_for_flash_boundry(DEV_FAMILY_ENUM(58), start / 2))
        {
            const std::uint64_t after_options =
                std::uint64_t(constants->m_option_bits_addr) + record->get_size_of_option_register() / 8;
            // Page 0 may start off a boundary if it follows the option bits exactly. With option
            // bits at 0x10000 and a register of 256 bits, that address is 0x10020. Any other start
            // off a boundary is refused.
            if ((flags & 1u) != 0 && start == after_options)
            {
                // Addressing mode 2 is set only if a local-update image has been met by this point
                // of the walk.
                if (local_pages != 0)
                    set_addr_scheme(p, PGMIO_PAGE_ADDRESS_MODE(2));
            }
            else
            {
                pgmio_ccf_prompt(msg_OPGMIO_INVALID_BLOCK_ADDR(start, device->get_name()));
                code = 8;
            }
        }
        set_padding_mask(padding, p);
        if (count == 0 && code == 0)
        {
            pgmio_ccf_prompt(msg_OPGMIO_NO_SOF_FILE());
            code = 7;
        }
    }
    if (!m_compiler_flow && code == 0)
    {
        // Runs before the tests below because it may set the base or complete update kind, which
        // any_update then reads.
        code = complete_update_kinds(*this, remote_factory, local_pages);
        if (code == 0)
        {
            // An append setup must contain the matching images: a remote-update image on page 0,
            // or local-update images covering pages 0 and 1.
            if (m_apnd_remote_update && !remote_factory)
            {
                pgmio_ccf_prompt(msg_OPGMIO_MISSING_REMOTE_UPDATE_FILE("remote update"));
                code = 7;
            }
            else if (m_apnd_local_update && local_pages != 3)
            {
                pgmio_ccf_prompt(msg_OPGMIO_MISSING_REMOTE_UPDATE_FILE("local update"));
                code = 7;
            }
        }
        const bool any_update = m_apnd_remote_update || m_base_remote_update || m_apnd_local_update ||
                                m_base_local_update || m_complete_local_update;
        // Main-block and top-boot files are counted together, so one of each already conflicts
        // with an update of any kind.
        if (get_n_main_block_files() + get_n_top_boot_files() > 1 && any_update)
        {
            pgmio_ccf_prompt(msg_OPGMIO_HEX_DATA_IN_MAIN_BLOCK());
            code = 7;
        }
    }
    return code;
}
