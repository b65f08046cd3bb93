// The conversion setup's prechecks: the output kind from the file name, the scheme against
// the devices and input files, the raw-output rules and the internal-configuration rules.
// Each check reports the first problem it finds and answers its code; values read from a
// setup or an image (schemes, pages) are checked before they index anything.
#include "pgmio_ccf.h"

#include "fandle_device_grammar_mgr.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_hex_reader.h"
#include "pgmio_image_sources.h"
#include "pgmio_mif_reader.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// The result is compared with "." plus a lower-cased extension, so the comparisons in this file
// rely on it having a leading dot and lower case.
std::string ext_of(int type) { return FIO_EXTENSION_TYPE_INFO::get_extension_string(type); }

// Changes ASCII A to Z only, so the result does not depend on the locale and other bytes pass
// through as they are.
std::string ccf_precheck_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool iequal(const std::string& a, const std::string& b) { return ccf_precheck_lower(a) == ccf_precheck_lower(b); }

// An element may have no device; its display name then fills the message, so a report can still
// say which element failed.
std::string device_name(const PGM_CHAIN_ELEMENT* element)
{
    return element->get_device() != nullptr ? element->get_device()->get_name() : element->get_user_display_name();
}
} // namespace

// Takes ownership: the message is deleted once it has been prompted, so the caller must not use or
// delete it afterwards.
void pgmio_ccf_prompt(MSG_O* msg)
{
    std::unique_ptr<MSG_O> owned(msg);
    owned->prompt();
}

// Null covers a null device, a device without PCF info, and a missing or empty list. Callers can
// therefore pass an unchecked device and test only the result.
const PGMIO_PCF_FILE_INFO* pgmio_ccf_first_record(const ZUR_UROICE* device)
{
    if (device == nullptr || !pgmio_device_has_pcf_info(*device))
        return nullptr;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    return list != nullptr && !list->empty() ? list->front() : nullptr;
}

const PGMIO_BRANNOW_CONSTANTS* pgmio_ccf_first_brannow(const PGMIO_PCF_FILE_INFO* record)
{
    if (record == nullptr || record->get_brannow_constants_list() == nullptr)
        return nullptr;
    // The loop only proves that the list holds a non-null entry. What is returned is the record's
    // own choice for 0xFFFF, which need not be the entry found here.
    for (const PGMIO_BRANNOW_CONSTANTS* constants : *record->get_brannow_constants_list())
        if (constants != nullptr)
            return record->get_brannow_constants(0xFFFF);
    return nullptr;
}

bool pgmio_ccf_scheme_in_mask(std::uint32_t mask, long long scheme)
{
    // The range test must come before the shift, since shifting a 32-bit value by a negative
    // amount or by 32 or more is undefined. Scheme 3 with mask 0x8 answers true; scheme 23 answers
    // false for every mask.
    return scheme >= 0 && scheme <= static_cast<long long>(PGMIO_LAST_SCHEME) && ((mask >> scheme) & 1u) != 0;
}

// The translated name is written to pgm_name even when the lookup then fails, so that the caller
// can put it into its error message. Pass null when the name is not wanted.
const ZUR_UROICE* pgmio_ccf_lookup_by_pgm_name(const std::string& name, std::string* pgm_name)
{
    const std::string copy = name;
    const std::string found = FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(copy, false, false);
    if (pgm_name != nullptr)
        *pgm_name = found;
    return ZUR_UROICE_INDEX::lookup_device(found);
}

// Answers true when the rule does not apply: no options, an output that is neither POF nor PFL, or
// schemes 14 to 19. Otherwise the two names must match without regard to case. options_must_name
// decides whether options that name nothing are an error or are accepted; precheck_list accepts
// them.
bool pgmio_ccf_configuration_device_named(const PGMIO_CCF& setup, bool options_must_name)
{
    const PGMIO_FILE_OPTIONS* fo = setup.get_file_options();
    if (fo == nullptr || !(fo->create_pof_file() || fo->create_pfl_file()))
        return true;
    const int s = static_cast<int>(fo->get_mode());
    if (s >= 14 && s <= 19)
        return true;
    const std::string wanted = fo->get_configuration_eprom();
    const std::string named = *setup.get_device();
    const std::string output = setup.get_output_file().fullpath();
    // The word "none", in any case, counts the same as an empty name.
    if (wanted.empty() || iequal(wanted, "none"))
    {
        if (!options_must_name)
            return true;
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "no configuration device is set for " + output +
            ": the setup and its options must both name the configuration device the file is for"));
        return false;
    }
    if (!iequal(wanted, named))
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "the setup names configuration device " + named + " and its options " + wanted + " for " + output +
            ": both must name the configuration device the file is for"));
        return false;
    }
    return true;
}

// Makes sure the slot points to an options object while the scope lives. An object already there
// is used as it is, so nested scopes share it; otherwise a scratch object is put in, and what is
// written to it is lost when the scope ends.
PGMIO_CCF_OPTIONS_SCOPE::PGMIO_CCF_OPTIONS_SCOPE(PGMIO_FILE_OPTIONS*& slot) : m_slot(slot), m_given(slot)
{
    if (m_slot == nullptr)
    {
        m_scratch = std::make_unique<PGMIO_FILE_OPTIONS>();
        m_slot = m_scratch.get();
    }
}

// The slot is put back before the members are destroyed, so it never points to a freed scratch
// object. A pointer stored in the slot during the scope is overwritten here.
PGMIO_CCF_OPTIONS_SCOPE::~PGMIO_CCF_OPTIONS_SCOPE() { m_slot = m_given; }

// Returns 0 on success or the code of the first failure. The order matters: the output kind is
// derived first because later checks read its flags, the scheme range is checked before the scheme
// is used as a bit number, and the per-element checks run before the branch that depends on the
// output kind. Along the way it changes the file options and may reduce the chain width, also on
// calls that end in an error.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_list()
{
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    PGMIO_FILE_OPTIONS& fo = *m_file_options;
    // After a parse error the file name is not examined. Code 10 is carried down to the common
    // exit, which prompts for it.
    PGMIO_SRAM_ERROR_CODE r = m_parse_error ? 10 : 0;

    if (!m_parse_error && !m_compiler_flow)
    {
        // The whole file name is counted, dot included: "a.b" has three characters and gets code
        // 5.
        if (m_output_file.filename().size() < 4)
        {
            pgmio_ccf_prompt(msg_OPGMIO_NO_FILE_NAME());
            r = 5;
        }
        std::string x = "." + ccf_precheck_lower(m_output_file.extension());
        if (x == ext_of(94))
        {
            fo.set_create_ppb_file(true);
            const std::string base = m_output_file.base();
            // With this outer extension, the extension inside the base name gives the real output
            // kind: a base of "out.rbf" yields ".rbf". A base without a dot gives no kind, so x is
            // cleared and the call ends with code 10.
            const std::size_t dot = base.rfind('.');
            if (dot == std::string::npos)
            {
                x.clear();
                r = 10;
            }
            else
                x = base.substr(dot);
        }
        // Plain hex and hexpof share one extension, so only m_pof_hex tells them apart below.
        const bool hex = !x.empty() && x == ext_of(88);
        // Each flag is assigned true or false, not just switched on, so a kind left over from an
        // earlier output name is cleared. The empty test keeps a cleared x from selecting a kind.
        fo.set_create_pof_file(!x.empty() && x == ext_of(84));
        fo.set_create_rbf_file(!x.empty() && x == ext_of(90));
        fo.set_create_dat_file(!x.empty() && x == ext_of(140));
        fo.set_create_pfl_file(!x.empty() && x == ext_of(105));
        fo.set_create_flhex_file(!x.empty() && x == ext_of(109));
        fo.set_create_hex_file(hex && !m_pof_hex);
        fo.set_create_hexpof_file(hex && m_pof_hex);
        fo.set_create_zpds_bin_file(!x.empty() && x == ext_of(103));
        fo.set_create_ttf_file(!x.empty() && x == ext_of(100));
        fo.set_create_hiof_file(!x.empty() && x == ext_of(111));
        fo.set_create_fif_file(m_create_fif_file);
    }

    // The scheme is kept in a signed wide type so that negative and too large values survive until
    // the range check below.
    const long long s = static_cast<int>(fo.get_mode());
    // These schemes use one chain. The width is reduced before precheck_pld_mode walks the chains,
    // so that it visits chain 0 only.
    if (s == 4 || s == 5 || s == 6)
        set_width(1);
    // Leaving here and not earlier lets the output flags and the width be set even for a failing
    // name. Code 5 has already been prompted; code 10 is prompted now.
    if (r != 0)
    {
        if (r == 10)
            pgmio_ccf_prompt(msg_OPGMIO_COF_PARSE_ERROR());
        return r;
    }
    if (s < 0 || s > static_cast<long long>(PGMIO_LAST_SCHEME))
    {
        pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(m_device, pgmio_config_scheme_name(s)));
        return 9;
    }
    // This scheme takes at most one device per page. Only chain 0 is counted, and an empty chain
    // passes this test.
    if (s == 13)
    {
        for (unsigned page = 0; page < m_n_pages; ++page)
        {
            if (get_device_chain(0, page).size() > 1)
            {
                pgmio_ccf_prompt(msg_OPGMIO_ILLEGAL_CONFIGURATION_SCHEME_DEVICE_CHAIN("Active Serial x4"));
                return 12;
            }
        }
    }
    if (fo.create_hiof_file())
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(0, 0);
        // This output takes exactly one page with exactly one element in chain 0. The size test
        // also makes the front() call below valid.
        if (m_n_pages != 1 || chain.size() != 1)
        {
            pgmio_post_message(msg_EPGMIO_INVALID_HIOF_COF());
            pgmio_ccf_prompt(msg_OPGMIO_COF_PARSE_ERROR());
            return 14;
        }
        if (!pgmio_ccf_element_supports_hps_iocsr(chain.front()))
        {
            pgmio_ccf_prompt(msg_OPGMIO_COF_PARSE_ERROR());
            return 15;
        }
    }
    // Runs while the options scope above is open, because precheck_pld_mode dereferences
    // m_file_options without opening one.
    r = precheck_pld_mode();
    if (r != 0)
        return r;
    if (fo.create_pof_file() || fo.create_pfl_file())
    {
        // Internal configuration schemes have their own chain rules and skip the check of the
        // configuration device's name. The other schemes must pass that check, or answer code 1,
        // before the device itself is examined.
        if (s >= 14 && s <= 19)
            return precheck_internal_configuration_chain(false);
        if (!pgmio_ccf_configuration_device_named(*this, false))
            return 1;
        return precheck_cfg_device();
    }
    return precheck_file_type();
}

// Checks the rules of the raw, hexpof and zpds binary outputs; another kind, or a compiler flow,
// answers 0. It opens its own options scope, which changes nothing when precheck_list already
// holds one.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_file_type()
{
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    PGMIO_FILE_OPTIONS& fo = *m_file_options;
    const int s = static_cast<int>(fo.get_mode());
    const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(0, 0);

    if ((fo.create_ttf_file() || fo.create_hex_file() || fo.create_rbf_file() || fo.create_dat_file()) &&
        !m_compiler_flow)
    {
        PGMIO_SRAM_ERROR_CODE r = 0;
        // The page count is tested before the scheme, so two pages with scheme 1 answer 2, not 9.
        if (m_n_pages >= 2)
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_FILE());
            r = 2;
        }
        else if (s == 1 || s == 2 || s == 3)
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_MODE_FOR_FILE(m_output_file.extension()));
            r = 9;
        }
        if (r == 0)
        {
            // The empty chain is ruled out first, so the compression query that follows asks about
            // an element that exists. A FIF file needs raw binary output and an uncompressed first
            // element.
            if (chain.empty())
            {
                pgmio_ccf_prompt(msg_OPGMIO_NO_SOF_FILE());
                r = 7;
            }
            else if (fo.create_fif_file() && (!fo.create_rbf_file() || is_bitstream_cmp_enabled(0, 0, 0)))
            {
                pgmio_ccf_prompt(msg_OPGMIO_FAIL_TO_GENERATE_FIF_FILE());
                r = 17;
            }
        }
        return r;
    }
    if (fo.create_hexpof_file() && !m_compiler_flow)
    {
        // Remembered in the setup so that a later precheck_list reads the hex extension as hexpof
        // and not as plain hex.
        m_pof_hex = true;
        if (chain.size() != 1)
            return 7;
        const ZUR_UROICE* device = chain.front()->get_device();
        // A missing device gets -1, which matches none of the accepted families and so ends in
        // code 2 like an unsuitable device.
        const int family = device != nullptr ? static_cast<int>(device->get_family_type()) : -1;
        if (m_n_pages <= 1 && m_width <= 1 && (family == 58 || family == 34 || family == 10))
        {
            // The condition above admits three families, so exactly one of these flags ends up
            // true. Family 34, for example, sets only the CFI flag and clears the other two.
            fo.set_create_brannow_hex(family == 58);
            fo.set_create_cfi_hex(family == 34);
            fo.set_create_asc_hex(family == 10);
            return 0;
        }
        pgmio_ccf_prompt(msg_OPGMIO_INVALID_SETTING_FOR_HEXPOF_FILE(device_name(chain.front())));
        return 2;
    }
    if (fo.create_zpds_bin_file() && !m_compiler_flow)
    {
        if (chain.size() != 1)
            return 7;
        const ZUR_UROICE* device = chain.front()->get_device();
        const int family = device != nullptr ? static_cast<int>(device->get_family_type()) : -1;
        // Only a single page, a single chain and a device of family 10 can be written in this
        // form.
        if (m_n_pages >= 2 || m_width >= 2 || family != 10)
        {
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_SETTING_FOR_ZPDSBIN_FILE());
            return 2;
        }
        return 0;
    }
    return 0;
}

// Walks pages, then chains, then elements, and stops at the first non-zero code, which the loop
// conditions carry outwards. The caller must have made m_file_options non-null, as precheck_list
// does with its scope. Besides checking, it prepares the keys of encrypted elements.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_pld_mode()
{
    const PGMIO_FILE_OPTIONS& fo = *m_file_options;
    const long long scheme = static_cast<int>(fo.get_mode());
    PGMIO_SRAM_ERROR_CODE r = 0;
    for (unsigned page = 0; page < m_n_pages && r == 0; ++page)
    {
        for (unsigned chain = 0; chain < m_width && r == 0; ++chain)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> elements = get_device_chain(chain, page);
            for (std::size_t k = 0; k < elements.size() && r == 0; ++k)
            {
                PGM_CHAIN_ELEMENT* element = elements[k];
                // With scheme 8, only the first element of chain 0 on each page is judged by
                // scheme 8; the rest are judged by scheme 6. The first element of chain 1
                // therefore gets f = 6.
                const bool ap_master = scheme == 8 && chain == 0 && k == 0;
                const long long f = scheme == 8 && !ap_master ? 6 : scheme;
                if (!m_compiler_flow)
                {
                    const std::string x = "." + ccf_precheck_lower(element->get_path().extension());
                    // The extension matters only for hexpof, zpds binary or appended update
                    // output, which accept just these two input types. Other outputs leave the
                    // input's extension unchecked here.
                    if (x != ext_of(83) && x != ext_of(84) &&
                        (fo.create_hexpof_file() || fo.create_zpds_bin_file() || m_apnd_remote_update ||
                         m_apnd_local_update))
                    {
                        pgmio_ccf_prompt(msg_OPGMIO_ONLY_SOF_FILE(element->get_path().extension()));
                        r = 9;
                        break;
                    }
                }
                const ZUR_UROICE* device = element->get_device();
                const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(device);
                // This also rejects a null device, because pgmio_ccf_first_record answers null for
                // it. The code below depends on that when it dereferences device.
                if (record == nullptr)
                {
                    // A device read from a file without constant records cannot take any scheme.
                    pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(device_name(element),
                                                                                       pgmio_config_scheme_name(f)));
                    return 9;
                }
                std::uint32_t m;
                // Builds the set of schemes that would satisfy this element. Hexpof accepts
                // whichever scheme the device has. Schemes 6 and 10 stand for each other: 0x440 is
                // bit 6 (0x40) plus bit 10 (0x400). Another scheme gives its single bit, so 3
                // gives 0x8, and the range test keeps the shift defined.
                if (fo.create_hexpof_file())
                    m = 0xFFFFFFFFu;
                else if (f == 6 || f == 10)
                    m = 0x440;
                else
                    m = f >= 0 && f <= static_cast<long long>(PGMIO_LAST_SCHEME) ? 1u << f : 0;
                // One common bit with either the real or the virtual mask is enough. DAT and PPB
                // outputs pass without a match.
                if ((m & (record->get_prog_mode_mask() | record->get_virtual_prog_mode_mask())) == 0 &&
                    !fo.create_dat_file() && !fo.create_ppb_file())
                {
                    pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(device_name(element),
                                                                                       pgmio_config_scheme_name(f)));
                    r = 9;
                    break;
                }
                if (ap_master)
                {
                    // Scheme 8 needs a master from one of these three families, and the setup's
                    // configuration device must be found with a constant record. That record
                    // supplies the size checked below.
                    const int family = static_cast<int>(device->get_user_family_type());
                    if (family != 14 && family != 17 && family != 15)
                    {
                        pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(
                            device_name(element), pgmio_config_scheme_name(f)));
                        return 9;
                    }
                    std::string pgm_name;
                    const ZUR_UROICE* eprom = pgmio_ccf_lookup_by_pgm_name(m_device, &pgm_name);
                    const PGMIO_PCF_FILE_INFO* eprom_record = pgmio_ccf_first_record(eprom);
                    if (eprom_record == nullptr)
                    {
                        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(pgm_name));
                        return 1;
                    }
                    // Rounds bits up to bytes, in 64 bits so that adding 7 cannot wrap. 0x2000000
                    // is 33554432 bytes: 268435456 bits fit exactly and stay silent, one bit more
                    // gives 33554433 and warns. The warning does not fail the check.
                    if ((std::uint64_t(eprom_record->get_device_bit_count()) + 7) / 8 > 0x2000000u)
                        pgmio_post_message(msg_WPGMIO_DEVICE_CANNOT_BE_FULLY_ADDRESSED());
                }
                if (pgmio_ccf_element_has_key(element))
                {
                    const int family = static_cast<int>(device->get_user_family_type());
                    // Outside family 44 the element's keys are prepared here, with a second key
                    // placed behind the first in key 0's view. Family 44 skips that step but may
                    // not combine encryption with compression.
                    if (family != 44)
                    {
                        if (!pgmio_ccf_element_prepare_keys(element))
                            r = 9;
                    }
                    else if (pgmio_ccf_element_compressed(element))
                    {
                        pgmio_post_message(msg_EPGMIO_DEVICE_CANT_USE_ENCRYPTION_WITH_COMPRESSION(device->get_name()));
                        r = 18;
                    }
                }
            }
        }
    }
    return r;
}

PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_internal_configuration_page()
{
    for (unsigned i = 0; i < m_n_pages; ++i)
    {
        // Each page must carry exactly the bit of its own index: page 0 needs 1 and page 1 needs
        // 2. A page with both bits set is refused.
        if (m_pages[i]->m_page_flags != (1u << i))
        {
            const std::string name = m_pages[i]->m_user_name;
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGE_NUMBER(name, static_cast<int>(1u << i),
                                                            static_cast<int>(m_pages[i]->m_page_flags)));
            return 8;
        }
    }
    std::vector<std::string> names;
    for (unsigned i = 0; i < m_n_pages; ++i)
    {
        std::string name = m_pages[i]->m_user_name;
        // An unnamed page takes part in the duplicate test under a default name built from its
        // index, such as "Page_0" for the first. The stored name is not changed.
        if (name.empty())
        {
            // Sixteen bytes hold the longest result: five characters, ten digits for 4294967295
            // and the terminator.
            char text[16];
            std::snprintf(text, sizeof(text), "Page_%u", i);
            name = text;
        }
        // Page 0 may not be called "Page_1", the name an unnamed second page would get, even if no
        // second page exists. Names are compared with case, so "Boot" and "boot" are different.
        bool duplicate = (i == 0 && name == "Page_1");
        for (const std::string& earlier : names)
            duplicate = duplicate || earlier == name;
        if (duplicate)
        {
            pgmio_ccf_prompt(msg_OPGMIO_DUPLICATE_PAGE_NAME(name, static_cast<int>(1u << i)));
            return 8;
        }
        names.push_back(name);
    }
    // Without stored options the corrections below go to a local default and vanish on return;
    // with stored options they change the setup. The default is declared first because the
    // reference may be bound to it.
    DSET_QX_DEV_OPTIONS_INFO defaults;
    DSET_QX_DEV_OPTIONS_INFO& option =
        m_internal_configuration_option != nullptr ? *m_internal_configuration_option : defaults;
    if (option.m_ufm_source == 1)
    {
        // Taking the UFM content from the second page needs exactly two pages. Otherwise the
        // source falls back to 0 with a warning and the precheck goes on.
        if (m_n_pages != 2)
        {
            option.m_ufm_source = 0;
            pgmio_post_message(msg_WPGMIO_INVALID_UFM_SOURCE("Second page"));
        }
    }
    else if (option.m_ufm_source == 2)
    {
        if (!option.m_ufm_filepath.empty())
        {
            FIO_PATH path(option.m_ufm_filepath);
            const std::string x = "." + path.extension();
            const bool hex = iequal(x, fio_get_default_extension_string(40));
            // A file that has neither known extension gets a replacement extension, and the new
            // path is stored back so that the options name the file that is actually tried.
            if (!hex && !iequal(x, fio_get_default_extension_string(39)))
            {
                path.set_extension(FIO_EXTENSION_TYPE(47));
                option.m_ufm_filepath = path.fullpath();
            }
            // The file is read only to find out whether it can be; the reader and its content are
            // dropped at the end of the block. A failed read clears the path, which leads to the
            // fallback below.
            bool read;
            if (hex)
            {
                PGMIO_HEX_READER reader;
                reader.set_file(path);
                read = reader.read_hex_file(false, false);
            }
            else
            {
                PGMIO_MIF_READER reader;
                reader.set_file(path);
                read = reader.can_read_mif_file(true);
            }
            if (!read)
                option.m_ufm_filepath.clear();
        }
        // Catches both a path that was never given and one cleared after a failed read, so each
        // case gets the same single warning.
        if (option.m_ufm_filepath.empty())
        {
            option.m_ufm_source = 0;
            pgmio_post_message(
                msg_WPGMIO_INVALID_UFM_SOURCE("Memory Initialization File or Hexadecimal (Ulvek-Format) File"));
        }
    }
    else
        option.m_ufm_source = 0;
    // UFM problems never fail this precheck: they have been turned into source 0 by now. Only page
    // flags and page names can produce code 8.
    return 0;
}

// Checks the one or two pages of an internal configuration image, reading each page's scheme from
// its bitfield and not from the options. On success it also rewrites the options, so it is more
// than a test. quiet holds back only the encryption warning at the end; the error prompts still
// appear.
PGMIO_SRAM_ERROR_CODE PGMIO_CCF::precheck_internal_configuration_chain(bool quiet)
{
    PGMIO_CCF_OPTIONS_SCOPE scope(m_file_options);
    PGMIO_FILE_OPTIONS& fo = *m_file_options;
    // Comes before the loop because these images use one chain per page, and the loop reads chain
    // 0 only.
    set_width(1);
    const long long s = static_cast<int>(fo.get_mode());
    // Holds page 0's scheme for the comparison with page 1 and for the checks after the loop. It
    // starts as "none" and is set when page 0 passes the common checks.
    long long c = PGMIO_NO_SCHEME;
    unsigned keyed = 0;
    std::string first_name;
    const unsigned char* first_key = nullptr;
    PGMIO_SRAM_ERROR_CODE r = 0;
    bool stopped = false;
    for (unsigned i = 0; i < m_n_pages && r == 0; ++i)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = get_device_chain(0, i);
        if (chain.size() > 1)
        {
            pgmio_ccf_prompt(msg_OPGMIO_ILLEGAL_CONFIGURATION_SCHEME_DEVICE_CHAIN(pgmio_config_scheme_name(s)));
            r = 12;
            break;
        }
        if (chain.empty())
        {
            pgmio_ccf_prompt(msg_OPGMIO_NO_OLD_POF_FILE());
            r = 6;
            break;
        }
        PGM_CHAIN_ELEMENT* e = chain.front();
        if (e->get_bitfield() == nullptr)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("element != NULL && element->get_bitfield() != NULL");
            stopped = true;
            break;
        }
        const ZUR_UROICE* device = e->get_device();
        const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(device);
        const long long m = static_cast<int>(e->get_bitfield()->get_prog_mode());
        if (record == nullptr)
        {
            pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(device_name(e),
                                                                               pgmio_config_scheme_name(m)));
            r = 9;
            break;
        }
        const std::uint32_t P = record->get_prog_mode_mask();
        const std::uint32_t V = record->get_virtual_prog_mode_mask();
        const bool t21 = device->test_device_trait(DEV_DEVICE_TRAIT_ENUM(21));
        const bool t22 = device->test_device_trait(DEV_DEVICE_TRAIT_ENUM(22));
        const bool ru = e->get_bitfield()->is_remote_update();
        // Scheme 19 and a remote update bitfield must come together. This test refuses 19 without
        // one, and the next refuses another scheme, such as 16, with one.
        if (m == 19 && !ru)
        {
            pgmio_ccf_prompt(msg_OPGMIO_MISSING_REMOTE_UPDATE_FILE("dual boot"));
            r = 9;
            break;
        }
        if (m != 19 && ru)
        {
            pgmio_ccf_prompt(
                msg_OPGMIO_CONFIGURATION_SCHEME_DO_NOT_SUPPORT_UPDATE(pgmio_config_scheme_name(m), "dual boot"));
            r = 9;
            break;
        }
        if (i == 0)
        {
            first_name = device->get_name();
            c = m;
            // The first test that fails decides which scheme the message names. The virtual mask
            // must contain 14, whatever the page's scheme. Trait 21 then excludes 16 and 18, and
            // trait 22 excludes 19, even if the real mask lists them. Last, the real mask must
            // contain the page's own scheme.
            const char* refused = nullptr;
            if (!pgmio_ccf_scheme_in_mask(V, 14))
                refused = pgmio_config_scheme_name(14);
            else if (t21 && (m == 16 || m == 18))
                refused = pgmio_config_scheme_name(m);
            else if (t22 && m == 19)
                refused = pgmio_config_scheme_name(19);
            else if (!pgmio_ccf_scheme_in_mask(P, m))
                refused = pgmio_config_scheme_name(m);
            if (refused != nullptr)
            {
                pgmio_ccf_prompt(msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(first_name, refused));
                r = 9;
                break;
            }
            if (pgmio_ccf_element_has_key(e))
            {
                // The pointer still belongs to page 0's element; it is kept only to be compared
                // with page 1's key.
                first_key = pgmio_ccf_element_key0(e);
                if (first_key == nullptr)
                {
                    pgmio_ccf_prompt(
                        msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(first_name, pgmio_config_scheme_name(m)));
                    r = 9;
                    break;
                }
                ++keyed;
            }
        }
        else if (i == 1)
        {
            // Two pages are allowed only if both use scheme 19. The message names the odd one:
            // page 0's scheme if that is not 19, otherwise page 1's.
            if (c != 19 || m != 19)
            {
                pgmio_ccf_prompt(msg_OPGMIO_UNSUPPORTED_MULTIPLE_SOF_PAGE(pgmio_config_scheme_name(c != 19 ? c : m)));
                r = 9;
                break;
            }
            if (!iequal(device->get_name(), first_name))
            {
                pgmio_ccf_prompt(msg_OPGMIO_INCONSISTENT_INTERNAL_CONFIGURATION_DEVICES(device->get_name(), first_name));
                r = 9;
                break;
            }
            if (!pgmio_ccf_scheme_in_mask(P, 19))
            {
                pgmio_ccf_prompt(
                    msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(first_name, pgmio_config_scheme_name(19)));
                r = 9;
                break;
            }
            if (pgmio_ccf_element_has_key(e))
            {
                const unsigned char* key = pgmio_ccf_element_key0(e);
                if (key == nullptr)
                {
                    pgmio_ccf_prompt(
                        msg_OPGMIO_DEVICE_DOES_NOT_SUPPORT_SPECIFIED_MODE(first_name, pgmio_config_scheme_name(m)));
                    r = 9;
                    break;
                }
                // Keys are compared only if both pages are encrypted. One encrypted page beside a
                // plain one is not an error here; it shows up in the count used for the final
                // warning.
                if (first_key != nullptr && pgmio_ccf_keys_differ(key, first_key, pgmio_ccf_element_key_bytes(e)))
                {
                    pgmio_ccf_prompt(msg_OPGMIO_INCONSISTENT_ENCRYPTION_KEY());
                    r = 16;
                }
                ++keyed;
            }
        }
        else
        {
            // A page index of 2 or more is refused, since these images hold at most two pages.
            pgmio_ccf_prompt(msg_OPGMIO_INVALID_PAGE_NUMBER_FOR_DEVICE(first_name));
            r = 2;
        }
    }
    (void)stopped;
    if (r != 0)
        return r;
    // With no pages the loop never runs and leaves r at 0, so the empty setup has to be refused
    // here.
    if (m_n_pages == 0 || m_n_pages > 2)
    {
        pgmio_ccf_prompt(msg_OPGMIO_NO_OLD_POF_FILE());
        return 6;
    }
    // Scheme 19 needs a second page, which the loop cannot notice when there is only one to visit.
    if (c == 19 && m_n_pages == 1)
    {
        pgmio_ccf_prompt(msg_OPGMIO_CONFIGURATION_SCHEME_MISSING_PAGE(pgmio_config_scheme_name(19), 2));
        return 7;
    }
    // The package name derived from page 0's device becomes the configuration device, so it must
    // be found in the device index before the options are changed.
    const std::string package = FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(std::string(first_name), false);
    if (ZUR_UROICE_INDEX::lookup_device(package) == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(package));
        return 1;
    }
    // From here on the options carry scheme 14 whichever scheme the pages had. A repeated
    // precheck_list still takes the internal configuration path, because 14 lies within 14 to 19.
    fo.set_configuration_eprom(package);
    fo.set_mode(PGMIO_CONFIG_SCHEME(14));
    DSET_QX_DEV_OPTIONS_INFO defaults;
    const DSET_QX_DEV_OPTIONS_INFO& option =
        m_internal_configuration_option != nullptr ? *m_internal_configuration_option : defaults;
    // Scheme 19 expects two encrypted pages and the other schemes one. If only page 0 of a scheme
    // 19 image is encrypted, keyed is 1 instead of 2 and the warning is posted; the result is
    // still 0.
    if (option.m_epof && !quiet && keyed != (c == 19 ? 2u : 1u))
        pgmio_post_message(msg_WPGMIO_ENCRYPTED_POF_WARNING());
    return 0;
}
