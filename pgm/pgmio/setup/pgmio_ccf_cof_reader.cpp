// Reading a setup file into a conversion setup: recognition of the XML form, the XML handler,
// the resolution of the configuration device and the old active-parallel layout.
#include "pgmio_sax_doc.h"

#include "gen.h"
#include "gfpdb.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_ccf.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"
#include "cfg.h"

#include <xercesc/sax/SAXParseException.hpp>

#include <cctype>
#include <cstdio>
#include <memory>

using namespace xercesc;

namespace
{
const char COF_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>";

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A leading decimal number as atoi reads it (0 without digits); false past 32 bits.
bool decimal(const std::string& text, long long& value)
{
    std::size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        v = v * 10 + (text[i] - '0');
        if (v > 0xFFFFFFFFll)
            return false;
    }
    if (negative && v > 0x80000000ll)
        return false;
    value = negative ? -v : v;
    return true;
}

// A leading hexadecimal number (0 without digits); false past 32 bits.
bool hexadecimal(const std::string& text, std::uint32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    std::uint64_t v = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        const char c = text[i];
        v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        if (v > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

void post_file_error(const FIO_PATH& path)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
    msg->post();
}

// Names whose character data the handler uses, plus the containers.
const char* const RECOGNISED[] = {
    "cof", "options", "main_block", "bottom_boot_block", "hex_block", "eprom_name", "flash_loader_device",
    "output_filename", "flash_loader_file", "n_pages", "width", "mode", "version", "sof_data", "page_flags",
    "start_address", "end_address", "user_name", "bit0", "bit1", "bit2", "bit3", "bit4", "bit5", "bit6", "bit7",
    "ap_conf_master", "ap_high_byte", "ap_low_byte", "sof_filename", "compress_bitstream", "encrypt_bitstream",
    "volatile", "compression_during_pr", "decryption_during_pr", "security_opt_no_pr", "security_opt_no_jtag_key",
    "security_opt_no_jtag_ext", "tlk_file", "ekp_file", "key_file1", "key_file2", "keyid1", "keyid2",
    "main_filename", "main_addressing", "bottom_boot_filename", "hex_filename", "bottom_addressing",
    "hex_addressing", "hex_offset", "hex_little_endian", "jtag_user_code", "auto_inc", "disable_pullups",
    "auto_usercode", "low_voltage", "compression", "use_internal_clock", "clock_frequency", "clock_divisor",
    "hex_start_address", "count", "map_file", "cfg_hex", "asc_bin", "asp_bin", "remote_update", "local_update",
    "diff_file_name", "option_start_address", "nand_flash_reserved_block", "dynamic_compression",
    "create_cvp_file", "create_hps_iocsr", "auto_create_rpd", "create_fif_file", "rpd_little_endian", "boot_page",
    "ignore_zpds_id_check", "ignore_condone_check", "plc_adjustment", "post_chain_bitstream_pad_bytes",
    "post_device_bitstream_pad_bytes", "bitslice_pre_padding", "qspi_asx1_dummy_clk", "qspi_asx4_dummy_clk", "por",
    "ufm_source", "cfm0_file_start_addr", "cfm1_file_start_addr", "io_pullup", "spi_io_pullup", "isp_source",
    "secured_jtag", "verify_protect", "epof", "spi", "use_ssmclk", "enable_test", "disable_test",
    "auto_reconfigure", "config_from_cfm0_only", "watchdog_value", "fallback_address", "ufm_filepath",
    "cfm0_filepath", "cfm1_filepath"};

bool recognised(const std::string& name)
{
    for (const char* r : RECOGNISED)
        if (name == r)
            return true;
    return false;
}

bool one_of(const std::string& s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (s == n)
            return true;
    return false;
}
}  // namespace

PGMIO_SAX_DOC::PGMIO_SAX_DOC(PGMIO_CCF* ccf) : m_ccf(ccf) {}

void PGMIO_SAX_DOC::resetDocument()
{
    m_cur.clear();
    m_text.clear();
    m_has_text = false;
}

void PGMIO_SAX_DOC::fail() { m_ccf->set_parse_error(true); }

void PGMIO_SAX_DOC::characters(const XMLCh* const chars, const XMLSize_t)
{
    if (m_text.size() > MAX_TEXT)
        return;
    m_text += pgmio_xml_to_utf8(chars);
    m_has_text = true;
    if (m_text.size() > MAX_TEXT)
        fail();
}

void PGMIO_SAX_DOC::flush_text()
{
    if (!m_has_text)
        return;
    std::string text;
    text.swap(m_text);
    m_has_text = false;
    if (text.size() > MAX_TEXT)
        return;
    apply(text);
}

void PGMIO_SAX_DOC::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                                 const Attributes&)
{
    flush_text();
    const std::string name = lower(pgmio_xml_to_utf8(localname));
    if (!recognised(name))
    {
        m_cur.clear();
        m_last = m_cur;
        return;
    }
    const std::string& cur = m_cur;
    const std::string& last = m_last;
    static const char* const chain_order[] = {"encrypt_bitstream", "volatile", "compression_during_pr",
                                              "decryption_during_pr", "security_opt_no_pr",
                                              "security_opt_no_jtag_key", "security_opt_no_jtag_ext",
                                              "tlk_file", "ekp_file", "key_file1"};
    bool accepted = true;
    if (name == "compress_bitstream")
        accepted = cur == "sof_filename";
    else if (name == "encrypt_bitstream")
        accepted = cur == "sof_filename" || last == "compress_bitstream";
    else if (name == "keyid1")
        accepted = cur == "key_file1";
    else if (name == "key_file2")
        accepted = last == "keyid1";
    else if (name == "keyid2")
        accepted = last == "keyid1" || last == "key_file2";
    else
    {
        // The encrypted entry's lines: accepted after any line before them in the writer's order.
        for (std::size_t i = 1; i < std::size(chain_order); ++i)
        {
            if (name != chain_order[i])
                continue;
            accepted = false;
            for (std::size_t k = 0; k < i; ++k)
                accepted = accepted || last == chain_order[k];
        }
    }
    if (accepted)
        m_cur = name;
    else
        fail();
    m_last = m_cur;
}

void PGMIO_SAX_DOC::endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const)
{
    flush_text();
    const std::string raw = pgmio_xml_to_utf8(localname);
    const std::string name = lower(raw);
    if (raw.compare(0, 3, "bit") == 0 || one_of(name, {"ap_conf_master", "ap_high_byte", "ap_low_byte"}))
    {
        m_chain = -1;
        m_position = -1;
    }
    m_cur.clear();
}

void PGMIO_SAX_DOC::apply(const std::string& text)
{
    PGMIO_CCF& ccf = *m_ccf;
    const std::string& e = m_cur;
    if (e.empty())
        return;
    long long n = 0;
    const bool number_ok = decimal(text, n);
    auto num = [&]() -> long long {
        if (!number_ok)
            fail();
        return n;
    };
    auto flag = [&] { return num() == 1; };
    auto hex = [&]() -> std::uint32_t {
        std::uint32_t v = 0;
        if (!hexadecimal(text, v))
            fail();
        return v;
    };
    const unsigned p = static_cast<unsigned>(m_position);
    const unsigned c = static_cast<unsigned>(m_chain);
    const unsigned g = m_page;
    const bool entry = m_position >= 0 && m_chain >= 0;
    FIO_PATH path(text);
    PGMIO_CPF_ADVANCED_OPTIONS* adv = ccf.get_cpf_advanced_options();
    DSET_QX_DEV_OPTIONS_INFO* rec = ccf.get_internal_configuration_option();
    PGMIO_FILE_OPTIONS* options = ccf.get_file_options();

    if (e == "eprom_name")
        ccf.set_device(text);
    else if (e == "flash_loader_device")
        ccf.set_hlpr_device(text);
    else if (e == "output_filename")
        ccf.set_output_file(path);
    else if (e == "flash_loader_file")
        ccf.set_hlpr_file(path);
    else if (e == "n_pages")
    {
        const long long v = num();
        if (v < 0 || !ccf.set_n_pages(static_cast<unsigned>(v)))
            fail();
    }
    else if (e == "width")
        ccf.set_width(static_cast<unsigned>(num()));
    else if (e == "mode")
    {
        const long long v = num();
        if (v < 0 || v > 23)
            fail();
        else
            ccf.set_passive_prog_mode(PGMIO_CONFIG_SCHEME(v));
    }
    else if (e == "version")
        ccf.set_version(static_cast<std::uint32_t>(num()));
    else if (e == "sof_data")
    {
        m_page = m_page + 1;
        if (m_page >= ccf.get_n_pages() || !ccf.set_page(m_page))
            fail();
        else
            m_start_address = false;
        m_cur.clear();
    }
    else if (e == "page_flags")
    {
        const std::uint32_t v = static_cast<std::uint32_t>(num());
        std::string user = "Page_";
        bool first = true;
        for (unsigned k = 0; k < 8; ++k)
        {
            if ((v >> k & 1u) == 0)
                continue;
            if (!ccf.set_page_number(k, g))
                fail();
            user += (first ? "" : "_") + std::to_string(k);
            first = false;
        }
        if (ccf.get_page_user_name(g).empty())
            ccf.set_page_user_name(user, g);
    }
    else if (e == "start_address")
    {
        ccf.set_start_address(hex(), g);
        ccf.set_addr_scheme(g, PGMIO_PAGE_ADDRESS_MODE(2));
        if (m_start_address)
            fail();
        m_start_address = true;
    }
    else if (e == "end_address")
    {
        if (m_start_address)
        {
            ccf.set_end_address(hex(), g);
            ccf.set_addr_scheme(g, PGMIO_PAGE_ADDRESS_MODE(1));
        }
        else
            fail();
        m_start_address = false;
    }
    else if (e == "user_name")
        ccf.set_page_user_name(text, g);
    else if (e.size() == 4 && e.compare(0, 3, "bit") == 0)
        m_chain = e[3] - '0';
    else if (e == "ap_conf_master" || e == "ap_high_byte" || e == "ap_low_byte")
        m_chain = e == "ap_conf_master" ? 0 : e == "ap_high_byte" ? 1 : 2;
    else if (e == "sof_filename")
    {
        if (m_chain < 0 || !ccf.add_sof_file(&path, static_cast<unsigned>(m_position + 1), c, g))
            fail();
        else
            ++m_position;
    }
    else if (e == "compress_bitstream" || e == "encrypt_bitstream")
    {
        if (!entry)
            fail();
        else if (e == "compress_bitstream" && flag())
            ccf.set_compress_bitstream(p, c, g);
    }
    else if (one_of(e, {"volatile", "compression_during_pr", "decryption_during_pr", "security_opt_no_pr",
                        "security_opt_no_jtag_key", "security_opt_no_jtag_ext", "tlk_file", "ekp_file",
                        "key_file1", "key_file2", "keyid1", "keyid2"}))
    {
        // Lines of an encrypted entry need the entry they describe.
        if (!entry)
        {
            fail();
            return;
        }
        if (e == "volatile")
            ccf.set_volatile_encryption(flag(), p, c, g);
        else if (e == "compression_during_pr")
        {
            if (flag())
                ccf.set_decompression_pr_bitstream(p, c, g);
        }
        else if (e == "decryption_during_pr")
        {
            if (flag())
                ccf.set_decryption_pr_bitstream(p, c, g);
        }
        else if (e.compare(0, 12, "security_opt") == 0)
        {
            const unsigned long v = static_cast<unsigned long>(static_cast<std::uint32_t>(num()));
            if (v > 3)
                fail();
            else if (e == "security_opt_no_pr")
                ccf.set_security_opt_no_pr(v, p, c, g);
            else if (e == "security_opt_no_jtag_key")
                ccf.set_security_opt_no_jtag_key(v, p, c, g);
            else
                ccf.set_security_opt_no_jtag_ext(v, p, c, g);
        }
        else if (e == "tlk_file")
        {
            ccf.set_gen_tcrypt_lockto(true, p, c, g);
            ccf.set_gen_tcrypt_lockto_path(path, p, c, g);
        }
        else if (e == "ekp_file")
        {
            ccf.set_gen_kpf(true, p, c, g);
            ccf.set_kpf_path(path, p, c, g);
        }
        else if (e == "key_file1")
            ccf.set_keyf1_path(path, p, c, g);
        else if (e == "key_file2")
            ccf.set_keyf2_path(path, p, c, g);
        else if (e == "keyid1")
            ccf.set_key1_id(text, p, c, g);
        else
            ccf.set_key2_id(text, p, c, g);
    }
    else if (e == "main_filename")
    {
        HEX_FILE file(path, 0, false);
        const unsigned index = ccf.get_n_main_block_files();
        if (!ccf.add_main_block_file(&file, index, 0))
            fail();
        else
            m_main_index = static_cast<int>(index);
    }
    else if (e == "main_addressing")
    {
        if (m_main_index < 0 || static_cast<unsigned>(m_main_index) >= ccf.get_n_main_block_files())
            fail();
        else
            ccf.get_main_block_file(static_cast<unsigned>(m_main_index)).m_absolute = gen_stricmp(text.c_str(), "absolute") == 0;
    }
    else if (e == "bottom_boot_filename" || e == "hex_filename")
    {
        HEX_FILE file(path, 0, false);
        if (!ccf.add_hex_file(&file, static_cast<unsigned>(m_hex_index + 1), 0))
            fail();
        else
            ++m_hex_index;
    }
    else if (one_of(e, {"bottom_addressing", "hex_addressing", "hex_offset", "hex_little_endian"}))
    {
        if (m_hex_index < 0 || static_cast<unsigned>(m_hex_index) >= ccf.get_n_hex_files())
        {
            fail();
            return;
        }
        HEX_FILE& file = ccf.get_hex_file(static_cast<unsigned>(m_hex_index));
        if (e == "hex_offset")
            file.m_offset = static_cast<std::uint32_t>(num());
        else if (e == "hex_little_endian")
            file.m_little_endian = num() != 0;
        else
            file.m_absolute = gen_stricmp(text.c_str(), "absolute") == 0;
    }
    else if (e == "jtag_user_code")
        ccf.set_user_code(hex());
    else if (e == "auto_inc")
        ccf.set_auto_inc_user_code(flag());
    else if (e == "disable_pullups")
    {
        if (options != nullptr)
            options->set_prog_res(flag());
    }
    else if (e == "auto_usercode")
        ccf.use_chksum_as_usercode(flag());
    else if (e == "low_voltage")
        ccf.set_low_voltage_eprom(flag());
    else if (e == "compression")
        ccf.set_use_compression(flag());
    else if (e == "use_internal_clock")
        ccf.set_ext_clk(num() != 1);
    else if (e == "clock_frequency")
    {
        std::string f = text;
        if (f.find("Hz") == std::string::npos && f.find("HZ") == std::string::npos && f.find("hz") == std::string::npos)
            f += " MHz";
        ccf.set_int_clk_freq(f);
    }
    else if (e == "clock_divisor")
        ccf.set_freq_div(gen_local_atof(text.c_str()));
    else if (e == "hex_start_address")
        ccf.set_hex_start_address(static_cast<std::uint32_t>(num()));
    else if (e == "count")
        ccf.set_hex_address_count_down(!flag());
    else if (e == "map_file")
        ccf.set_mem_map_file(flag());
    else if (e == "cfg_hex")
        ccf.set_pof_hex(flag());
    else if (e == "asc_bin" || e == "asp_bin")
        ccf.set_zpds_bin(flag());
    else if (e == "remote_update")
        ccf.set_apnd_remote_update(flag());
    else if (e == "local_update")
        ccf.set_apnd_local_update(flag());
    else if (e == "diff_file_name")
        ccf.set_diff_path(path);
    else if (e == "option_start_address")
        ccf.set_option_start_address(hex());
    else if (e == "nand_flash_reserved_block")
        ccf.set_nrb_addr(hex());
    else if (e == "dynamic_compression")
        ccf.set_dynamic_cmp(flag());
    else if (e == "create_cvp_file")
        ccf.set_create_cvp_file(flag());
    else if (e == "create_hps_iocsr")
        ccf.set_create_hps_iocsr_file(flag());
    else if (e == "auto_create_rpd")
        ccf.set_auto_create_rpd(flag());
    else if (e == "create_fif_file")
        ccf.set_create_fif_file(flag());
    else if (e == "rpd_little_endian")
    {
        ccf.set_rpd_little_endian(num() != 0);
        if (rec != nullptr)
            rec->m_rpd_little_endian = n != 0;
    }
    else if (e == "boot_page")
        ccf.set_boot_page(text);
    else if (one_of(e, {"ignore_zpds_id_check", "ignore_condone_check", "plc_adjustment",
                        "post_chain_bitstream_pad_bytes", "post_device_bitstream_pad_bytes", "bitslice_pre_padding",
                        "qspi_asx1_dummy_clk", "qspi_asx4_dummy_clk"}))
    {
        const long long v = num();
        if (adv == nullptr)
            return;
        const int i = static_cast<int>(v);
        if (e == "ignore_zpds_id_check")
            adv->set_ignore_zpds_id_check_state(i);
        else if (e == "ignore_condone_check")
            adv->set_ignore_condone_checks_state(i);
        else if (e == "plc_adjustment")
            adv->set_plc_adjustment(i);
        else if (e == "post_chain_bitstream_pad_bytes")
            adv->set_n_post_chain_bitstream_pad_bytes(i);
        else if (e == "post_device_bitstream_pad_bytes")
            adv->set_n_post_device_bitstream_pad_bytes(i);
        else if (e == "bitslice_pre_padding")
            adv->set_bitslice_pre_padding(i);
        else if (v < 0 || v > 15)
            fail();
        else if (e == "qspi_asx1_dummy_clk")
            adv->set_asc_asx1_dummy_clk(static_cast<std::uint8_t>(v | 0xC0));
        else
            adv->set_asc_asx4_dummy_clk(static_cast<std::uint8_t>(v | 0xC0));
    }
    else if (one_of(e, {"por", "ufm_source", "cfm0_file_start_addr", "cfm1_file_start_addr", "io_pullup",
                        "spi_io_pullup", "isp_source", "secured_jtag", "verify_protect", "epof", "spi", "use_ssmclk",
                        "enable_test", "disable_test", "auto_reconfigure", "config_from_cfm0_only", "watchdog_value",
                        "fallback_address", "ufm_filepath", "cfm0_filepath", "cfm1_filepath"}))
    {
        if (rec == nullptr)
            return;
        if (e == "ufm_filepath")
            rec->m_ufm_filepath = text;
        else if (e == "cfm0_filepath")
            rec->m_cfm0_filepath = text;
        else if (e == "cfm1_filepath")
            rec->m_cfm1_filepath = text;
        else if (e == "watchdog_value")
        {
            rec->m_watchdog_enabled = true;
            rec->m_watchdog_value = hex();
        }
        else if (e == "fallback_address")
        {
            rec->m_fallback_address_enabled = true;
            rec->m_fallback_address = hex();
        }
        else
        {
            const long long v = num();
            const bool f = v == 1;
            if (e == "por")
                rec->m_por = static_cast<std::uint32_t>(v);
            else if (e == "ufm_source")
                rec->m_ufm_source = static_cast<std::uint32_t>(v);
            else if (e == "cfm0_file_start_addr")
                rec->m_cfm0_file_start_addr = static_cast<std::uint32_t>(v);
            else if (e == "cfm1_file_start_addr")
                rec->m_cfm1_file_start_addr = static_cast<std::uint32_t>(v);
            else if (e == "io_pullup")
            {
                rec->m_io_pullup = f;
                if (!cfg_is_on("ENABLE_QEV10_ACTIVE_SERIAL", false))
                    rec->m_spi_io_pullup = f;
            }
            else if (e == "spi_io_pullup")
                rec->m_spi_io_pullup = f;
            else if (e == "isp_source")
                rec->m_isp_source = f;
            else if (e == "secured_jtag")
                rec->m_secured_jtag = f;
            else if (e == "verify_protect")
                rec->m_verify_protect = f;
            else if (e == "epof")
                rec->m_epof = f;
            else if (e == "spi")
                rec->m_spi = f;
            else if (e == "use_ssmclk")
                rec->m_use_ssmclk = f;
            else if (e == "enable_test")
                rec->m_enable_test = f;
            else if (e == "disable_test")
                rec->m_disable_test = f;
            else if (e == "auto_reconfigure")
                rec->m_not_config_from_cfm0_only = f;
            else
                rec->m_not_config_from_cfm0_only = v != 1;
        }
    }
    else
        m_cur.clear();
}

void PGMIO_SAX_DOC::error(const SAXParseException& e)
{
    m_xml_error = true;
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_ERROR(pgmio_xml_to_utf8(e.getSystemId()),
                                                    static_cast<int>(e.getLineNumber()),
                                                    static_cast<int>(e.getColumnNumber()),
                                                    pgmio_xml_to_utf8(e.getMessage())));
    msg->post();
}

void PGMIO_SAX_DOC::fatalError(const SAXParseException& e) { error(e); }

bool PGMIO_SAX_DOC::check_result()
{
    if (m_ccf->is_parse_error())
        return false;
    const bool remote = m_ccf->is_apnd_remote_update();
    if (!remote && !m_ccf->is_apnd_local_update())
        return true;
    const std::vector<PGM_CHAIN_ELEMENT*> chain = m_ccf->get_device_chain(0, 0);
    if (chain.empty() || chain.front() == nullptr)
    {
        std::unique_ptr<MSG_O> msg(msg_OPGMIO_NO_OLD_POF_FILE());
        msg->prompt();
        return false;
    }
    PGM_CHAIN_ELEMENT* first = chain.front();
    unsigned char page_mask = 0;
    const bool ok = PGMIO_CCF::get_ru_info(first->get_bitfield(), first->get_device(), m_ccf->get_file_options(),
                                           page_mask, remote, nullptr, nullptr, first->get_path().fullpath());
    if (!ok)
        m_ccf->clear_chain(0, 0);
    return ok;
}

bool PGMIO_CCF::ap_cof_upgrade()
{
    for (unsigned i = 0; i < m_n_pages && i < N_USER_PAGES; ++i)
    {
        PGMIO_LIST<PGM_CHAIN_ELEMENT*>* chain0 = chain_at(0, i);
        const unsigned n = chain0 != nullptr ? chain0->n_items() : 0;
        if (n <= 1)
            continue;
        if (m_file_options != nullptr)
            m_file_options->set_data_width(3ul);
        set_width(PGMIO_APF_WCAS_WIDTH);
        for (CCF_PAGE* page : m_pages)
            page->m_n_chains = PGMIO_APF_WCAS_WIDTH;
        // The elements themselves move, with their flags and keys.
        std::vector<PGM_CHAIN_ELEMENT*> moving(chain0->begin() + 1, chain0->end());
        chain0->erase(chain0->begin() + 1, chain0->end());
        PGMIO_LIST<PGM_CHAIN_ELEMENT*>* low = chain_at(AP_LOW_BYTE, i);
        for (std::size_t k = 0; k < moving.size(); ++k)
        {
            if (low == nullptr || !low->add_item(moving[k], static_cast<unsigned>(k)))
            {
                for (std::size_t r = k; r < moving.size(); ++r)
                    delete moving[r];
                return false;
            }
        }
    }
    return true;
}

bool PGMIO_CCF::read_cof(FIO_PATH path, PGMIO_CCF* ccf, bool* is_nand, bool allow_cvp)
{
    if (ccf == nullptr)
        PGMIO_INTERNAL_ERROR("cof != NULL");
    bool result = true;
    enum
    {
        NONE,
        XML,
        TEXT
    } kind = NONE;
    std::uint64_t start = 0;  // the first byte past leading blanks
    {
        // What is not a regular file (a FIFO nobody writes) is refused at once, as a missing one is.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
            path.fullpath().empty() ? nullptr : suite_file_fopen_read(path.fullpath().c_str()), &std::fclose);
        if (in == nullptr)
            result = false;
        else
        {
            int ch;
            while ((ch = std::getc(in.get())) != EOF && blank(static_cast<char>(ch)))
                ++start;
            if (ch != EOF)
            {
                std::string line(1, static_cast<char>(ch));
                while (line.size() <= sizeof COF_DECLARATION && (ch = std::getc(in.get())) != EOF && ch != '\n')
                    line += static_cast<char>(ch);
                kind = (line == COF_DECLARATION || line == std::string(COF_DECLARATION) + "\r") ? XML : TEXT;
            }
        }
    }
    if (!result)
    {
        // A missing or unreadable file.
        ccf->set_parse_error(true);
        post_file_error(path);
    }
    else if (kind == NONE)
    {
        // An empty or blank file is an empty setup: nothing is read.
    }
    else if (kind == XML)
    {
        std::string error;
        if (!pgmio_xml_initialize(&error))
        {
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_INIT_ERROR(error));
            msg->post();
            result = false;
        }
        else
        {
            {
                PGMIO_SAX2_READER reader;
                if (!reader.valid())
                    PGMIO_INTERNAL_ERROR("parser");
                PGMIO_SAX_DOC doc(ccf);
                if (!reader.parse(path.fullpath(), start, doc, &error))
                {
                    std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_INIT_ERROR(error));
                    msg->post();
                    result = false;
                }
                else
                    result = doc.check_result() && !doc.xml_error();
            }
            if (!pgmio_xml_terminate(&error))
            {
                std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_INIT_ERROR(error));
                msg->post();
                result = false;
            }
        }
    }
    else if (!open_ccf(path, ccf))
    {
        // A text setup has its "[Version]" section; a file without one is something else.
        CCF_MAP map;
        if (read_ccf_from_disk(map, path) && map.find("[Version]") != map.end())
            post_file_error(path);
        else
        {
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_NOT_A_CONVERSION_SETUP_FILE(path.fullpath()));
            msg->post();
        }
        result = false;
    }

    // The configuration device.
    const unsigned scheme = ccf->get_passive_prog_mode();
    const std::string name = *ccf->get_device();
    bool current_serial_flash = false;
    if (result && (scheme == 7 || scheme == 13))
    {
        GFPDB_QSPI_MGR mgr;
        current_serial_flash = mgr.device_exist_in_db(name, true) && !mgr.device_is_legacy(name, true);
    }
    if (!current_serial_flash)
    {
        if (const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name, is_nand))
            ccf->set_device(device->get_name());
        else if (!name.empty() && lower(name) != "none")
        {
            std::unique_ptr<MSG_E> msg(zur_uroice_msg_device_refused(name, scheme == 7 || scheme == 13));
            msg->post();
            result = false;
        }
    }

    if (scheme == 8)
    {
        for (unsigned i = 0; i < ccf->get_n_pages() && i < N_USER_PAGES; ++i)
        {
            if (ccf->get_n_sof_files(0, i) > 1)
            {
                ccf->ap_cof_upgrade();
                break;
            }
        }
    }
    else if (result && scheme >= 14 && scheme <= 19)
    {
        // A setup of the device's own flash is written without its device and keeps the page
        // numbers it was given, none when the caller gave none: a page without a number is the
        // image of its position, as the conversion takes it, and has no name of its own.
        for (unsigned i = 0; i < ccf->get_n_pages() && i < N_USER_PAGES; ++i)
        {
            if (ccf->get_page_flags(i) != 0)
                continue;
            ccf->set_page_number(i, i);
            if (ccf->get_page_user_name(i) == "Page_")
                ccf->set_page_user_name("", i);
        }
        if (ccf->precheck_internal_configuration_chain(true) != 0 || ccf->precheck_internal_configuration_page() != 0)
            return false;
        // The chain check has named the device the images are for.
        const std::string read_device = *ccf->get_device();
        if ((read_device.empty() || lower(read_device) == "none") && ccf->get_file_options() != nullptr)
            ccf->set_device(ccf->get_file_options()->get_configuration_eprom());
    }
    if (result && allow_cvp && ccf->get_create_cvp_file())
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf->get_device_chain(0, 0);
        if (chain.size() == 1)
            chain.front()->set_cvp_pcie_enabled_flag(true);
    }
    return result;
}
