// Writing a conversion setup as an XML setup file (COF).  The whole file is formed in memory and
// then replaces its target in one step, so a failed write leaves the old file as it was.
//
// Values are escaped: "&", "<" and ">" become entities, each UTF-8 character above 127 a
// character reference (the file is declared US-ASCII); a value with a control character or
// invalid UTF-8 cannot be written and refuses the whole file.
#include "pgmio_ccf.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fandle_device_grammar_mgr.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_output_file.h"
#include "suite_file_replace.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace
{
// Appends `value` escaped; false for a control character or invalid UTF-8.
bool escape(std::string& out, const std::string& value)
{
    // The bytes are read as unsigned so that values from 0x80 up compare as 128 to 255. As plain
    // signed char they would be negative, and the test against 0x80 below would take them for
    // ASCII.
    const auto* s = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t n = value.size();
    for (std::size_t i = 0; i < n;)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            // This also refuses tab, line feed and carriage return, although XML allows them in
            // text.
            if (c < 0x20 || c == 0x7F)
                return false;
            // Quotes pass through as they are. That is enough for element text, so a value must
            // not be put inside an attribute with this function.
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte gives the sequence length and the top bits of the code point. C0 and C1
        // are left out because they could start nothing but overlong forms, and F5 upward because
        // it lies past 10FFFF. A stray continuation byte (80 to BF) also ends in the refusal.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07;
        else
            return false;
        // A sequence cut off by the end of the value is refused here, before the loop below reads
        // its continuation bytes.
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. The bytes C3 A9 start with cp = 3 and end as
            // (3 << 6) | 0x29 = 0xE9, written as "&#xE9;".
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the code range are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // The longest reference, "&#x10FFFF;", takes 10 characters and the terminator, so 16 bytes
        // hold any code point that got this far.
        char ref[16];
        std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(cp));
        out += ref;
        i += len;
    }
    return true;
}

// Writes `value` escaped; false (and nothing written) when it cannot be.
bool put(std::ostream& out, const std::string& value)
{
    // The value is escaped into a local string first because escape() may already have appended
    // part of it when it meets a bad byte.
    std::string text;
    if (!escape(text, value))
        return false;
    out << text;
    return true;
}

// Lower-case hex without prefix or padding: 255 becomes "ff" and 0 becomes "0".
std::string hex_lower(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
    return buf;
}

// Upper-case hex padded to eight digits, as the page addresses are written: 0x20000 becomes
// "00020000".
std::string addr(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(v));
    return buf;
}

// Posts the file error for `path`. `refused` carries the reason reported by the file replacement
// and stays empty when the text itself could not be formed.
void ccf_cof_writer_post_file_error(const FIO_PATH& path, const std::string& refused = std::string())
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
    msg->post();
}
}  // namespace

// Writes one raw data file of the setup as a main_block or hex_block element. True also covers
// "nothing to write": an unknown type, an index past the list or an entry with an empty path.
// False means the path cannot be escaped, and then an opened element is left unfinished in `out`,
// so the caller must drop the whole text.
bool PGMIO_CCF::write_hex_data_xml(std::ostream& out, unsigned index, PGMIO_COF_TREE_ITEM_TYPE type)
{
    // Type 1 selects the main block files, 3 the bottom boot files and 4 the HEX files. Types 3
    // and 4 share the hex_block element, so the written element does not tell them apart.
    HEX_FILE_LIST* list = type == 1u ? &m_main_block_files
                        : type == 3u ? &m_bottom_boot_files
                        : type == 4u ? &m_hex_files
                                     : nullptr;
    if (list == nullptr || index >= list->size())
        return true;
    const HEX_FILE& file = (*list)[index];
    if (file.m_path.fullpath().empty())
        return true;
    // A main block has its own element names and carries neither offset nor byte order, so it is
    // finished here.
    if (type == 1u)
    {
        out << "\t<main_block>\n\t\t<main_filename>";
        if (!put(out, file.m_path.fullpath()))
            return false;
        out << "</main_filename>\n\t\t<main_addressing>" << (file.m_absolute ? "absolute" : "relative")
            << "</main_addressing>\n\t</main_block>\n";
        return true;
    }
    out << "\t<hex_block>\n\t\t<hex_filename>";
    if (!put(out, file.m_path.fullpath()))
        return false;
    out << "</hex_filename>\n\t\t<hex_addressing>" << (file.m_absolute ? "absolute" : "relative")
        << "</hex_addressing>\n";
    // The offset is written for relative addressing alone; an absolute file gets no hex_offset
    // line.
    if (!file.m_absolute)
        out << "\t\t<hex_offset>" << static_cast<int>(file.m_offset) << "</hex_offset>\n";
    out << "\t\t<hex_little_endian>" << (file.m_little_endian ? 1 : 0) << "</hex_little_endian>\n\t</hex_block>\n";
    return true;
}

// Writes one page with its address range, name, flags and the SOF files of each chain. A page
// number above CCF_PAGE_CMF writes nothing and counts as success. As in write_hex_data_xml, false
// leaves a half-written element in `out`.
bool PGMIO_CCF::write_sof_data_xml(std::ostream& out, unsigned page)
{
    if (page > CCF_PAGE_CMF)
        return true;
    out << "\t<sof_data>\n";
    // Mode 1 writes both start and end address, mode 2 the start alone, and any other mode
    // neither.
    const unsigned mode = get_addr_scheme(page);
    if (mode == 1 || mode == 2)
        out << "\t\t<start_address>" << addr(get_start_address(page)) << "</start_address>\n";
    if (mode == 1)
        out << "\t\t<end_address>" << addr(get_end_address(page)) << "</end_address>\n";
    const std::string user_name = get_page_user_name(page);
    if (!user_name.empty())
    {
        out << "\t\t<user_name>";
        if (!put(out, user_name))
            return false;
        out << "</user_name>\n";
    }
    out << "\t\t<page_flags>" << get_page_flags(page) << "</page_flags>\n";
    static const char* const ap_names[PGMIO_APF_WCAS_WIDTH] = {"ap_conf_master", "ap_high_byte", "ap_low_byte"};
    // In scheme 8 the chains are named after their role (ap_conf_master, ap_high_byte,
    // ap_low_byte) instead of by number (bit0, bit1 and so on).
    const bool active_parallel = get_passive_prog_mode() == PGMIO_CONFIG_SCHEME(8);
    // The chain number is held below N_CHAINS as well as below m_width, so a width larger than the
    // page's chain table does not run past it.
    for (unsigned c = 0; c < m_width && c < CCF_PAGE::N_CHAINS; ++c)
    {
        if (active_parallel)
        {
            if (c < PGMIO_APF_WCAS_WIDTH)
                out << "\t\t<" << ap_names[c] << "> \n";
        }
        else
            out << "\t\t<bit" << c << ">\n";
        const unsigned n = get_n_sof_files(c, page);
        for (unsigned p = 0; p < n; ++p)
        {
            const PGM_CHAIN_ELEMENT* element = element_at(p, c, page);
            out << "\t\t\t<sof_filename>";
            // A missing element refuses the whole file rather than dropping a SOF file from the
            // saved setup without notice.
            if (element == nullptr || !put(out, element->get_path().fullpath()))
                return false;
            if (element->compress_bitstream())
                out << "<compress_bitstream>1</compress_bitstream>";
            const bool encrypted = element->encrypt_bitstream();
            if (encrypted)
                out << "<encrypt_bitstream>1</encrypt_bitstream>";
            out << "</sof_filename> \n";
            // Everything below describes encryption, so an unencrypted file ends with its
            // sof_filename element.
            if (!encrypted)
                continue;
            // The volatile line appears only when the key is not a volatile one; a volatile key
            // leaves no line.
            if (!element->get_configure_volatile_security_key())
                out << "\t\t\t\t<volatile>0</volatile> \n";
            if (is_decompression_pr_bitstream(p, c, page))
                out << "\t\t\t\t<compression_during_pr>1</compression_during_pr>\n";
            if (is_decryption_pr_bitstream(p, c, page))
                out << "\t\t\t\t<decryption_during_pr>1</decryption_during_pr>\n";
            // The three security options are written only when nonzero: the value is fetched in
            // the condition itself, and zero skips the line.
            if (const unsigned long v = get_security_opt_no_pr(p, c, page))
                out << "\t\t\t\t<security_opt_no_pr>" << v << "</security_opt_no_pr> \n";
            if (const unsigned long v = get_security_opt_no_jtag_key(p, c, page))
                out << "\t\t\t\t<security_opt_no_jtag_key>" << v << "</security_opt_no_jtag_key> \n";
            if (const unsigned long v = get_security_opt_no_jtag_ext(p, c, page))
                out << "\t\t\t\t<security_opt_no_jtag_ext>" << v << "</security_opt_no_jtag_ext> \n";
            // Turns a missing path into an empty string, which put() writes as empty text, so the
            // elements below need no null checks of their own.
            auto path_of = [](const FIO_PATH* path) { return path != nullptr ? path->fullpath() : std::string(); };
            if (is_gen_tcrypt_lockto(p, c, page))
            {
                out << "\t\t\t\t<tlk_file>";
                if (!put(out, path_of(get_gen_tcrypt_lockto_path(p, c, page))))
                    return false;
                out << "</tlk_file> \n";
            }
            if (is_gen_kpf(p, c, page))
            {
                out << "\t\t\t\t<ekp_file>";
                if (!put(out, path_of(get_kpf_path(p, c, page))))
                    return false;
                out << "</ekp_file> \n";
            }
            const std::string key1 = path_of(get_keyf1_path(p, c, page));
            const std::string key2 = path_of(get_keyf2_path(p, c, page));
            const std::string id1 = get_key1_id(p, c, page);
            const std::string id2 = get_key2_id(p, c, page);
            // key_file1 is written for an encrypted file even when its path is empty. The key ids
            // are nested inside the key file elements, after the path text.
            out << "\t\t\t\t<key_file1>";
            if (!put(out, key1))
                return false;
            if (!id1.empty())
            {
                out << "<keyid1>";
                if (!put(out, id1))
                    return false;
                out << "</keyid1>";
            }
            // A second key path closes key_file1 and opens key_file2. Without one, key_file1 stays
            // open, and a second id is then nested there too.
            if (!key2.empty())
            {
                out << "</key_file1> \n\t\t\t\t<key_file2>";
                if (!put(out, key2))
                    return false;
            }
            if (!id2.empty())
            {
                out << "<keyid2>";
                if (!put(out, id2))
                    return false;
                out << "</keyid2>";
            }
            // The closing tag is chosen by the same test on key2 that decided which element is
            // open. The two tests must stay alike or the tags no longer match.
            out << (key2.empty() ? "</key_file1> \n" : "</key_file2> \n");
        }
        if (active_parallel)
        {
            if (c < PGMIO_APF_WCAS_WIDTH)
                out << "\t\t</" << ap_names[c] << "> \n";
        }
        else
            out << "\t\t</bit" << c << ">\n";
    }
    out << "\t</sof_data>\n";
    return true;
}

// What the steps of write_cof_body share: the setup, the text being written, the setup's
// configuration scheme and the switches read when the write began.
struct PGMIO_COF_WRITE
{
    // The setup and the stream are held by reference and must outlive this object. write_cof_body
    // fills the fields by position, so their order here must match its initialiser.
    PGMIO_CCF& ccf;
    std::ostream& out;
    unsigned scheme;
    bool test_switch;
    bool boolean4;
    bool qev10_active_serial;

    bool write_head();
    bool write_pages();
    void write_output_flags();
    bool write_options();
    bool write_configuration_device_options(const PGMIO_FILE_OPTIONS& options);
    bool write_internal_configuration_options();
    void write_advanced_options();
    // One element holding `value` as escaped text; false when it cannot be written so.
    bool text_element(const char* indent, const char* name, const std::string& value);
};

// `name` goes out unescaped in both tags and must therefore be a plain element name; only `value`
// is escaped. An empty value gives an empty element, so callers that want no element test for that
// first.
bool PGMIO_COF_WRITE::text_element(const char* indent, const char* name, const std::string& value)
{
    out << indent << "<" << name << ">";
    if (!put(out, value))
        return false;
    out << "</" << name << ">\n";
    return true;
}

// The declaration and the setup's device, output and page lines.
bool PGMIO_COF_WRITE::write_head()
{
    // The US-ASCII declaration holds because put() turns characters above 127 into references. A
    // value streamed without put() must be ASCII by itself.
    out << "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n<cof>\n";
    // Scheme 14 has no separate configuration device to name; its settings come later from
    // write_internal_configuration_options.
    if (scheme != 14 && !text_element("\t", "eprom_name", ccf.m_device))
        return false;
    if (!ccf.m_hlpr_device.empty() && !text_element("\t", "flash_loader_device", ccf.m_hlpr_device))
        return false;
    // The output file name is written even when empty, unlike the flash loader lines around it.
    if (!text_element("\t", "output_filename", ccf.m_output_file.fullpath()))
        return false;
    if (!ccf.m_hlpr_file.fullpath().empty() && !text_element("\t", "flash_loader_file", ccf.m_hlpr_file.fullpath()))
        return false;
    out << "\t<n_pages>" << ccf.m_n_pages << "</n_pages>\n";
    out << "\t<width>" << ccf.m_width << "</width>\n";
    out << "\t<mode>" << static_cast<int>(scheme) << "</mode>\n";
    return true;
}

// The pages and HEX files in rank order; the main block once, at its first rank.
bool PGMIO_COF_WRITE::write_pages()
{
    // m_rankings may hold several entries for the main block. The first writes all its files
    // together, and this flag makes the later ones write nothing.
    bool main_block_written = false;
    for (const PGMIO_CCF::CCF_RANK& rank : ccf.m_rankings)
    {
        bool ok = true;
        switch (rank.first)
        {
        case 0:
            if (!main_block_written)
            {
                main_block_written = true;
                // Rank kind 0 stands for the main block, which is type 1 in write_hex_data_xml.
                // Kinds 3 and 4 have the same number in both places and are passed on unchanged.
                for (unsigned i = 0; i < ccf.m_main_block_files.n_items() && ok; ++i)
                    ok = ccf.write_hex_data_xml(out, i, PGMIO_COF_TREE_ITEM_TYPE(1));
            }
            break;
        case 2:
            // For pages rank.second is the page number, and for the HEX kinds below it is the
            // index into the file list.
            ok = ccf.write_sof_data_xml(out, rank.second);
            break;
        case 3:
        case 4:
            ok = ccf.write_hex_data_xml(out, rank.second, PGMIO_COF_TREE_ITEM_TYPE(rank.first));
            break;
        default:
            break;  // configuration-flash-memory data has no element
        }
        if (!ok)
            return false;
    }
    return true;
}

// The version and the output flags; the CvP and HPS I/O flags follow from the first element
// of chain 0 of page 0.
void PGMIO_COF_WRITE::write_output_flags()
{
    out << "\t<version>10</version>\n";
    const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf.get_device_chain(0, 0);
    // With an empty chain `first` is null, and both flags that depend on it are written as 0.
    PGM_CHAIN_ELEMENT* first = chain.empty() ? nullptr : chain.front();
    out << "\t<create_cvp_file>" << (first != nullptr && first->get_cvp_pcie_enabled_flag() ? 1 : 0)
        << "</create_cvp_file>\n";
    bool hps_iocsr = false;
    if (first != nullptr && ccf.m_create_hps_iocsr_file)
        first->support_hps_iocsr(true, &hps_iocsr, false);
    // The result is stored back into the setup, so writing can change it: a request the first
    // element does not support, or one made without any element, is cleared.
    ccf.m_create_hps_iocsr_file = hps_iocsr;
    out << "\t<create_hps_iocsr>" << (hps_iocsr ? 1 : 0) << "</create_hps_iocsr>\n";
    // This line appears only when the flag is on, while the flags around it are written as 0 or 1
    // in either case.
    if (ccf.m_create_fif_file)
        out << "\t<create_fif_file>1</create_fif_file>\n";
    out << "\t<auto_create_rpd>" << (ccf.m_auto_create_rpd ? 1 : 0) << "</auto_create_rpd>\n";
    out << "\t<rpd_little_endian>" << (ccf.m_rpd_little_endian ? 1 : 0) << "</rpd_little_endian>\n";
}

// The options block: output kinds, update images, the configuration device's own lines, the
// HEX addressing and the boot page.
bool PGMIO_COF_WRITE::write_options()
{
    out << "\t<options>\n";
    const PGMIO_FILE_OPTIONS& options = ccf.options_or_default();
    if (ccf.m_pof_hex)
        out << "\t\t<cfg_hex>1</cfg_hex>\n";
    if (ccf.get_zpds_bin())
        out << "\t\t<asp_bin>1</asp_bin>\n";
    // Pass 0 is the remote update and pass 1 the local one. With both on, each writes its own flag
    // followed by the same diff_file_name.
    for (int kind = 0; kind < 2; ++kind)
    {
        if (!(kind == 0 ? ccf.m_apnd_remote_update : ccf.m_apnd_local_update))
            continue;
        out << (kind == 0 ? "\t\t<remote_update>1</remote_update>\n" : "\t\t<local_update>1</local_update>\n");
        if (!text_element("\t\t", "diff_file_name", ccf.m_diff_path.fullpath()))
            return false;
    }
    out << "\t\t<map_file>" << (ccf.m_mem_map_file ? 1 : 0) << "</map_file>\n";
    // POF output takes precedence: the HEX start address and count direction are left out even if
    // a HEX file is wanted as well. Under scheme 14 a POF does not count here, so the HEX branch
    // can still apply.
    if (options.create_pof_file() && scheme != 14)
    {
        if (!write_configuration_device_options(options))
            return false;
    }
    else if (options.create_hex_file() || ccf.m_pof_hex)
    {
        out << "\t\t<hex_start_address>" << ccf.get_hex_start_address() << "</hex_start_address>\n";
        // The sense is turned round: 1 means counting up and 0 counting down.
        out << "\t\t<count>" << (ccf.get_hex_address_count_down() ? 0 : 1) << "</count>\n";
    }
    // The boot page belongs to schemes 7 and 13 with a POF or PFL output. text_element stands last
    // in the condition, so the line is written only when all the other tests hold, and false is
    // returned only when its text cannot be escaped.
    if ((scheme == 7 || scheme == 13) && (options.create_pof_file() || options.create_pfl_file()) &&
        !ccf.m_boot_page.empty() && !text_element("\t\t", "boot_page", ccf.m_boot_page))
        return false;
    out << "\t</options>\n";
    return true;
}

// The lines of the configuration device's family: ZPD low voltage, ZPD2 user code and pull-ups,
// the flash options of family 34, the BRANNOW user code, compression and clock.
bool PGMIO_COF_WRITE::write_configuration_device_options(const PGMIO_FILE_OPTIONS& options)
{
    // The name lookup changes its argument in place, so it works on a copy and the setup keeps the
    // device name as entered.
    std::string name = ccf.m_device;
    const std::string pgm_name = FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(name, false, false);
    bool nand = false;
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(pgm_name, &nand);
    // A device the index does not know has no family lines; the write goes on without them.
    if (device == nullptr)
        return true;
    const int family = device->get_family_type();
    const int die = device->get_die_type();
    auto user_code = [&] { out << "\t\t<jtag_user_code>" << hex_lower(ccf.get_user_code()) << "</jtag_user_code>\n"; };
    // Any nonzero option value is written as 1.
    auto flag = [&](int id) { return static_cast<bool>(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(id))) ? 1 : 0; };
    const bool zpd = family == 21 || family == 22;
    // Dies 292 and 293 get the low voltage line and die 294 the user code group. Other dies of
    // families 21 and 22 get nothing.
    if (zpd && (die == 292 || die == 293))
        out << "\t\t<low_voltage>" << flag(15) << "</low_voltage>\n";
    else if (zpd && die == 294)
    {
        user_code();
        out << "\t\t<auto_inc>" << (ccf.get_auto_inc_user_code() ? 1 : 0) << "</auto_inc>\n";
        out << "\t\t<disable_pullups>" << flag(2) << "</disable_pullups>\n";
        out << "\t\t<auto_usercode>" << (ccf.use_chksum_as_usercode() ? 1 : 0) << "</auto_usercode>\n";
    }
    else if (family == 34)
    {
        // The option address is left out for a setup without pages, and the reserved block line
        // below is written only when the lookup reported a NAND device.
        if (ccf.m_n_pages > 0)
            out << "\t\t<option_start_address>" << hex_lower(ccf.m_option_start_address) << "</option_start_address>\n";
        if (nand)
            out << "\t\t<nand_flash_reserved_block>" << hex_lower(ccf.m_nrb_addr) << "</nand_flash_reserved_block>\n";
        out << "\t\t<dynamic_compression>" << (ccf.m_dynamic_cmp ? 1 : 0) << "</dynamic_compression>\n";
    }
    else if (family == 58)
    {
        user_code();
        out << "\t\t<disable_pullups>" << flag(2) << "</disable_pullups>\n";
        out << "\t\t<auto_usercode>" << (ccf.use_chksum_as_usercode() ? 1 : 0) << "</auto_usercode>\n";
        out << "\t\t<compression>" << flag(28) << "</compression>\n";
        out << "\t\t<use_internal_clock>" << flag(5) << "</use_internal_clock>\n";
        if (!text_element("\t\t", "clock_frequency", options.get_clock_freq_string()))
            return false;
        out << "\t\t<clock_divisor>" << options.get_clock_divisor() << "</clock_divisor>\n";
    }
    return true;
}

// The on-chip-flash device's options (scheme 14), from its record or the defaults; the serial
// and test lines only while their switches are on.
bool PGMIO_COF_WRITE::write_internal_configuration_options()
{
    // The default record is a local that lives to the end of the function, so the reference below
    // stays valid whichever record it names.
    const DSET_QX_DEV_OPTIONS_INFO defaults;
    const DSET_QX_DEV_OPTIONS_INFO& r =
        ccf.m_internal_configuration_option != nullptr ? *ccf.m_internal_configuration_option : defaults;
    auto b = [](bool v) { return v ? 1 : 0; };
    out << "\t<QEV10_device_options>\n";
    out << "\t\t<por>" << static_cast<int>(r.m_por) << "</por>\n";
    out << "\t\t<io_pullup>" << b(r.m_io_pullup) << "</io_pullup>\n";
    if (qev10_active_serial)
        out << "\t\t<spi_io_pullup>" << b(r.m_spi_io_pullup) << "</spi_io_pullup>\n";
    // The record stores the negated flag, so it is turned round here: m_not_config_from_cfm0_only
    // = false is written as 1.
    out << "\t\t<config_from_cfm0_only>" << b(!r.m_not_config_from_cfm0_only) << "</config_from_cfm0_only>\n";
    out << "\t\t<isp_source>" << b(r.m_isp_source) << "</isp_source>\n";
    if (boolean4)
        out << "\t\t<secured_jtag>" << b(r.m_secured_jtag) << "</secured_jtag>\n";
    out << "\t\t<verify_protect>" << b(r.m_verify_protect) << "</verify_protect>\n";
    out << "\t\t<epof>" << b(r.m_epof) << "</epof>\n";
    // The value has no enable line of its own: the presence of watchdog_value says the watchdog is
    // on. fallback_address below follows the same pattern.
    if (r.m_watchdog_enabled)
        out << "\t\t<watchdog_value>" << hex_lower(r.m_watchdog_value) << "</watchdog_value>\n";
    if (qev10_active_serial)
    {
        out << "\t\t<spi>" << b(r.m_spi) << "</spi>\n";
        out << "\t\t<use_ssmclk>" << b(r.m_use_ssmclk) << "</use_ssmclk>\n";
        if (r.m_fallback_address_enabled)
            out << "\t\t<fallback_address>" << hex_lower(r.m_fallback_address) << "</fallback_address>\n";
    }
    out << "\t\t<ufm_source>" << static_cast<int>(r.m_ufm_source) << "</ufm_source>\n";
    // Only source 2 takes the user flash content from a file, so only then is a path written, even
    // an empty one.
    if (r.m_ufm_source == 2 && !text_element("\t\t", "ufm_filepath", r.m_ufm_filepath))
        return false;
    for (int k = 0; k < 2; ++k)
    {
        const std::string& path = k == 0 ? r.m_cfm0_filepath : r.m_cfm1_filepath;
        // Each image is written as a pair of path and start address, and an empty path leaves out
        // both. The start address is streamed directly, not through hex_lower like the watchdog
        // and fallback values.
        if (path.empty())
            continue;
        out << "\t\t<cfm" << k << "_filepath>";
        if (!put(out, path))
            return false;
        out << "</cfm" << k << "_filepath>\n\t\t<cfm" << k << "_file_start_addr>"
            << (k == 0 ? r.m_cfm0_file_start_addr : r.m_cfm1_file_start_addr) << "</cfm" << k << "_file_start_addr>\n";
    }
    if (test_switch)
    {
        out << "\t\t<enable_test>" << b(r.m_enable_test) << "</enable_test>\n";
        out << "\t\t<disable_test>" << b(r.m_disable_test) << "</disable_test>\n";
    }
    out << "\t</QEV10_device_options>\n";
    return true;
}

// The advanced options, from the setup's or the defaults; the dummy clocks only when both are chosen.
void PGMIO_COF_WRITE::write_advanced_options()
{
    const PGMIO_CPF_ADVANCED_OPTIONS default_advanced;
    const PGMIO_CPF_ADVANCED_OPTIONS& a = ccf.m_adv_options != nullptr ? *ccf.m_adv_options : default_advanced;
    out << "\t<advanced_options>\n";
    out << "\t\t<ignore_zpds_id_check>" << a.get_ignore_zpds_id_check_state() << "</ignore_zpds_id_check>\n";
    out << "\t\t<ignore_condone_check>" << a.get_ignore_condone_checks_state() << "</ignore_condone_check>\n";
    out << "\t\t<plc_adjustment>" << a.get_plc_adjustment() << "</plc_adjustment>\n";
    out << "\t\t<post_chain_bitstream_pad_bytes>" << a.get_n_post_chain_bitstream_pad_bytes()
        << "</post_chain_bitstream_pad_bytes>\n";
    out << "\t\t<post_device_bitstream_pad_bytes>" << a.get_n_post_device_bitstream_pad_bytes()
        << "</post_device_bitstream_pad_bytes>\n";
    out << "\t\t<bitslice_pre_padding>" << a.get_bitslice_pre_padding() << "</bitslice_pre_padding>\n";
    const unsigned x1 = a.get_asc_asx1_dummy_clk();
    const unsigned x4 = a.get_asc_asx4_dummy_clk();
    // A clock counts as chosen when its bits 7 and 6 are both set, and its value is the low four
    // bits: 0xCA is written as 10. If one of the two is not chosen, neither line appears.
    if ((x1 & 0xC0) == 0xC0 && (x4 & 0xC0) == 0xC0)
    {
        out << "\t\t<QSPI_ASx1_dummy_clk>" << (x1 & 0x0F) << "</QSPI_ASx1_dummy_clk>\n";
        out << "\t\t<QSPI_ASx4_dummy_clk>" << (x4 & 0x0F) << "</QSPI_ASx4_dummy_clk>\n";
    }
    // This also closes the root element opened in write_head, so write_advanced_options has to
    // stay the last step.
    out << "\t</advanced_options>\n</cof>";
}

// Forms the whole document in `out`. The steps run in the order of the elements in the file, and
// the first failure stops the rest. After false the text in `out` may be cut off inside an element
// and must not be stored.
bool PGMIO_CCF::write_cof_body(std::ostream& out)
{
    // Top-boot files have no element in the format: such a setup would lose them.
    if (!m_top_boot_files.empty())
        return false;
    // The configuration scheme and the three switches are read once here, so all steps see the
    // same values even if a setting changes meanwhile.
    PGMIO_COF_WRITE w{*this, out, static_cast<unsigned>(m_config_scheme),
                      ASHERBYL_INI::get_encrypted_timing_boolean(2, false, false, true, nullptr, nullptr),
                      ASHERBYL_INI::get_boolean(4, false), cfg_is_on("ENABLE_QEV10_ACTIVE_SERIAL", false)};
    if (!w.write_head() || !w.write_pages())
        return false;
    w.write_output_flags();
    if (!w.write_options())
        return false;
    if (w.scheme == 14 && !w.write_internal_configuration_options())
        return false;
    w.write_advanced_options();
    return true;
}

// Forms the text first and touches the target only when it is complete. False comes with the file
// error posted, whether a value could not be written, the path is empty or the replacement failed.
bool PGMIO_CCF::write_cof(FIO_PATH path)
{
    std::ostringstream out;
    if (!write_cof_body(out))
    {
        ccf_cof_writer_post_file_error(path);
        return false;
    }
    const std::string text = out.str();
    std::string refused;
    // The empty path is tested before the replacement is tried; in that case `refused` stays empty
    // and the message gives no further reason.
    if (path.fullpath().empty() || !pgmio_replace_file(path.fullpath(), text.data(), text.size(), {}, &refused))
    {
        ccf_cof_writer_post_file_error(path, refused);
        return false;
    }
    return true;
}
