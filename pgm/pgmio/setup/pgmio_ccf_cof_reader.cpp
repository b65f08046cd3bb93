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
// read_cof compares the file's first non-blank line with this text exactly, so a declaration with
// another encoding or other spacing sends the file to the text reader instead.
const char COF_DECLARATION[] = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>";

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A fixed set of characters, independent of the locale and usable on a plain char without a cast.
// decimal, hexadecimal and the scan for the first line in read_cof all skip blanks by it.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A leading decimal number as atoi reads it (0 without digits); false past 32 bits.
bool decimal(const std::string& text, long long& value)
{
    // Reading stops at the first character that is not a digit and the rest is ignored: " -12abc"
    // gives -12 and "abc" gives 0, both with a true result. When the result is false, value is
    // left untouched.
    std::size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    // One sign at most is taken, so "+-5" has no digits after its sign and reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        v = v * 10 + (text[i] - '0');
        // Testing after each digit keeps v far from overflowing: 4294967295 passes, and 4294967296
        // is refused before another digit is added.
        if (v > 0xFFFFFFFFll)
            return false;
    }
    // The negative side is limited to a signed 32-bit value, the positive side to an unsigned one:
    // -2147483648 passes and -2147483649 does not.
    if (negative && v > 0x80000000ll)
        return false;
    value = negative ? -v : v;
    return true;
}

// A leading hexadecimal number (0 without digits); false past 32 bits.
bool hexadecimal(const std::string& text, std::uint32_t& value)
{
    // Digits are expected straight after the blanks, with no sign or prefix: "1F" gives 1 * 16 +
    // 15 = 31.
    std::size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    std::uint64_t v = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        const char c = text[i];
        v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        // v is 64 bits wide, so a ninth significant digit still fits and is caught here instead of
        // wrapping. As in decimal, value is untouched on failure.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

void post_file_error(const FIO_PATH& path)
{
    // The message is owned here and is freed once it has been posted.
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

// The comparison is case-sensitive, so callers pass a lower-case name. An element needs an entry
// in this list as well as a row in COF_ELEMENTS: without the entry startElement drops its text
// before apply can look for the row.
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

// The setup has to outlive the handler; read_cof keeps working on it after the handler is gone.
PGMIO_SAX_DOC::PGMIO_SAX_DOC(PGMIO_CCF* ccf) : m_ccf(ccf) {}

// Forgets the current element and its pending text. The page, chain and position counters are not
// touched.
void PGMIO_SAX_DOC::resetDocument()
{
    m_cur.clear();
    m_text.clear();
    m_has_text = false;
}

// Only raises a flag on the setup. Parsing goes on, later elements are still applied, and
// check_result turns the flag into a failed read at the end.
void PGMIO_SAX_DOC::fail() { m_ccf->set_parse_error(true); }

// A SAX parser may deliver one run of text in several calls, so the pieces are collected here and
// applied as a whole by flush_text. The length argument is not used; the conversion relies on the
// terminating zero.
void PGMIO_SAX_DOC::characters(const XMLCh* const chars, const XMLSize_t)
{
    // Once the limit is passed, further pieces are dropped, so the buffer holds at most MAX_TEXT
    // bytes plus one piece and the failure is raised once for the run.
    if (m_text.size() > MAX_TEXT)
        return;
    m_text += pgmio_xml_to_utf8(chars);
    m_has_text = true;
    if (m_text.size() > MAX_TEXT)
        fail();
}

// Hands the collected text to apply while m_cur still names the element it belongs to. Containers
// such as sof_data and bit0 also act through this path: the white space after their start tag is
// the text that triggers their effect.
void PGMIO_SAX_DOC::flush_text()
{
    if (!m_has_text)
        return;
    std::string text;
    // The buffer is emptied before apply runs, so the next run of text starts from nothing
    // whatever this one does.
    text.swap(m_text);
    m_has_text = false;
    // characters has already raised the failure for an oversized text, so it is dropped here and
    // not applied in part.
    if (text.size() > MAX_TEXT)
        return;
    apply(text);
}

void PGMIO_SAX_DOC::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                                 const Attributes&)
{
    // Text seen so far belongs to the enclosing element, so it must be applied before m_cur
    // changes. For a sof_filename with nested lines, this is the moment the entry is added, ahead
    // of the lines that describe it.
    flush_text();
    const std::string name = lower(pgmio_xml_to_utf8(localname));
    if (!recognised(name))
    {
        // An unknown element is no failure: with m_cur empty its text is ignored. Clearing m_last
        // as well means that a line of an encrypted entry following it is refused, as it no longer
        // has a predecessor.
        m_cur.clear();
        m_last = m_cur;
        return;
    }
    // m_cur is emptied when an element ends, while m_last survives until the next start tag. A
    // test on cur therefore asks for nesting, and a test on last also accepts a preceding sibling.
    const std::string& cur = m_cur;
    const std::string& last = m_last;
    static const char* const chain_order[] = {"encrypt_bitstream", "volatile", "compression_during_pr",
                                              "decryption_during_pr", "security_opt_no_pr",
                                              "security_opt_no_jtag_key", "security_opt_no_jtag_ext",
                                              "tlk_file", "ekp_file", "key_file1"};
    // Elements without an ordering rule, such as n_pages or width, keep this value and may come
    // anywhere.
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
            // The position in chain_order decides: "volatile" (1) is accepted only after
            // "encrypt_bitstream", while "tlk_file" (7) may follow any of the seven names before
            // it. A line never follows itself, so a repeated one is refused.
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
    // Taken from m_cur and not from name, so a refused element does not count as a predecessor for
    // the next line.
    m_last = m_cur;
}

void PGMIO_SAX_DOC::endElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const)
{
    // Must come before the chain is closed and m_cur is cleared, as the text still needs both.
    flush_text();
    const std::string raw = pgmio_xml_to_utf8(localname);
    const std::string name = lower(raw);
    if (raw.compare(0, 3, "bit") == 0 || one_of(name, {"ap_conf_master", "ap_high_byte", "ap_low_byte"}))
    {
        // The end of a chain element closes the chain. Position -1 makes the next chain count its
        // entries from 0 again, and chain -1 makes a sof_filename outside a chain fail.
        m_chain = -1;
        m_position = -1;
    }
    // Keeps the white space between this end tag and the next start tag from being applied to the
    // finished element.
    m_cur.clear();
}

// The value of one element being applied, with what its row needs: the setup, the entry the
// element belongs to and the text read as a number, a flag, a hexadecimal number or a path.
struct PGMIO_COF_VALUE
{
    PGMIO_SAX_DOC& doc;
    PGMIO_CCF& ccf;
    // Refers to the handler's m_cur itself, not to a copy, so it becomes empty as soon as a row
    // clears m_cur.
    const std::string& e;
    const std::string& text;
    // Must stay declared above number_ok: members are initialised in declaration order, and the
    // initialiser of number_ok writes n through decimal. The other way round, the 0 given here
    // would overwrite the number read.
    long long n = 0;
    // A text that is not a valid number does no harm until a row calls num(), so names and paths
    // can be read as numbers here without failing.
    bool number_ok;
    FIO_PATH path;
    // While no chain or entry is open, p and c are -1 converted to unsigned, a huge value. They
    // mean something only once entry, or the handler's own counter, has been tested.
    unsigned p;      // position of the entry in its chain
    unsigned c;      // its chain
    // A copy made when the element is applied; a row that changes the page, as sof_data does, has
    // to work on the handler's counter.
    unsigned g;      // its page
    bool entry;      // an entry was just added for the element to describe
    // This pointer and the two below it can be null, and the rows test them before use.
    PGMIO_CPF_ADVANCED_OPTIONS* adv;
    DSET_QX_DEV_OPTIONS_INFO* rec;
    PGMIO_FILE_OPTIONS* options;

    PGMIO_COF_VALUE(PGMIO_SAX_DOC& d, const std::string& element, const std::string& value)
        : doc(d), ccf(*d.m_ccf), e(element), text(value), number_ok(decimal(value, n)), path(value),
          p(static_cast<unsigned>(d.m_position)), c(static_cast<unsigned>(d.m_chain)), g(d.m_page),
          entry(d.m_position >= 0 && d.m_chain >= 0), adv(ccf.get_cpf_advanced_options()),
          rec(ccf.get_internal_configuration_option()), options(ccf.get_file_options())
    {
    }
    void fail() { doc.fail(); }
    long long num()
    {
        // The failure is recorded but a value is still returned; it is 0, since decimal leaves n
        // alone when it fails.
        if (!number_ok)
            fail();
        return n;
    }
    // Exactly 1 means true; 0, 2 and a text without digits all give false.
    bool flag() { return num() == 1; }
    std::uint32_t hex()
    {
        // Stays 0 when the text is past 32 bits, so the caller still gets a defined value along
        // with the recorded failure.
        std::uint32_t v = 0;
        if (!hexadecimal(text, v))
            fail();
        return v;
    }
    // Lines of an encrypted entry need the entry they describe.
    bool entry_or_fail()
    {
        if (!entry)
            fail();
        return entry;
    }
    // The HEX file an addressing line describes: the one just added.
    HEX_FILE* hex_file_or_fail()
    {
        const int index = doc.m_hex_index;
        // The sign is tested first because a negative index converted to unsigned would be huge;
        // the count guards the access that follows. Callers skip their assignment on the null
        // result.
        if (index < 0 || static_cast<unsigned>(index) >= ccf.get_n_hex_files())
        {
            fail();
            return nullptr;
        }
        return &ccf.get_hex_file(static_cast<unsigned>(index));
    }

    // Changes the handler and not c, so the new chain is seen from the next element on.
    void select_chain(int chain) { doc.m_chain = chain; }

    // Rows of more than a line.
    void n_pages();
    void mode();
    void sof_data();
    void page_flags();
    void start_address();
    void end_address();
    void sof_filename();
    void security_option();
    void main_filename();
    void main_addressing();
    void hex_filename();
    void clock_frequency();
    void rpd_little_endian();
    void advanced_option();
    void dummy_clock();
    void internal_configuration_number();
};

namespace
{
using COF_VALUE = PGMIO_COF_VALUE;

// What each element sets, by its (lower-case) name.
struct COF_ELEMENT_ROW
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes in through v.
    void (*apply)(COF_VALUE& v);
};

// apply takes the first row whose name equals the current element, so names must be lower case and
// unique. The bit elements and pure containers such as "cof" and "options" have no row and are
// dealt with in apply after the search.
const COF_ELEMENT_ROW COF_ELEMENTS[] = {
    {"eprom_name", [](COF_VALUE& v) { v.ccf.set_device(v.text); }},
    {"flash_loader_device", [](COF_VALUE& v) { v.ccf.set_hlpr_device(v.text); }},
    {"output_filename", [](COF_VALUE& v) { v.ccf.set_output_file(v.path); }},
    {"flash_loader_file", [](COF_VALUE& v) { v.ccf.set_hlpr_file(v.path); }},
    {"n_pages", [](COF_VALUE& v) { v.n_pages(); }},
    {"width", [](COF_VALUE& v) { v.ccf.set_width(static_cast<unsigned>(v.num())); }},
    {"mode", [](COF_VALUE& v) { v.mode(); }},
    {"version", [](COF_VALUE& v) { v.ccf.set_version(static_cast<std::uint32_t>(v.num())); }},
    {"sof_data", [](COF_VALUE& v) { v.sof_data(); }},
    {"page_flags", [](COF_VALUE& v) { v.page_flags(); }},
    {"start_address", [](COF_VALUE& v) { v.start_address(); }},
    {"end_address", [](COF_VALUE& v) { v.end_address(); }},
    {"user_name", [](COF_VALUE& v) { v.ccf.set_page_user_name(v.text, v.g); }},
    {"ap_conf_master", [](COF_VALUE& v) { v.select_chain(0); }},
    {"ap_high_byte", [](COF_VALUE& v) { v.select_chain(1); }},
    {"ap_low_byte", [](COF_VALUE& v) { v.select_chain(2); }},
    {"sof_filename", [](COF_VALUE& v) { v.sof_filename(); }},
    {"compress_bitstream",
     [](COF_VALUE& v) {
         // The setter takes no value, so a 0 leaves the entry as it is and does not switch the
         // option off.
         if (v.entry_or_fail() && v.flag())
             v.ccf.set_compress_bitstream(v.p, v.c, v.g);
     }},
    {"encrypt_bitstream", [](COF_VALUE& v) { v.entry_or_fail(); }},
    {"volatile",
     [](COF_VALUE& v) {
         // Unlike the options around it, this one is passed on for 0 as well as for 1.
         if (v.entry_or_fail())
             v.ccf.set_volatile_encryption(v.flag(), v.p, v.c, v.g);
     }},
    {"compression_during_pr",
     [](COF_VALUE& v) {
         if (v.entry_or_fail() && v.flag())
             v.ccf.set_decompression_pr_bitstream(v.p, v.c, v.g);
     }},
    {"decryption_during_pr",
     [](COF_VALUE& v) {
         if (v.entry_or_fail() && v.flag())
             v.ccf.set_decryption_pr_bitstream(v.p, v.c, v.g);
     }},
    {"security_opt_no_pr", [](COF_VALUE& v) { v.security_option(); }},
    {"security_opt_no_jtag_key", [](COF_VALUE& v) { v.security_option(); }},
    {"security_opt_no_jtag_ext", [](COF_VALUE& v) { v.security_option(); }},
    {"tlk_file",
     [](COF_VALUE& v) {
         if (!v.entry_or_fail())
             return;
         // The presence of the element is the switch: it turns the output on for the entry and
         // gives its path in one step.
         v.ccf.set_gen_tcrypt_lockto(true, v.p, v.c, v.g);
         v.ccf.set_gen_tcrypt_lockto_path(v.path, v.p, v.c, v.g);
     }},
    {"ekp_file",
     [](COF_VALUE& v) {
         if (!v.entry_or_fail())
             return;
         v.ccf.set_gen_kpf(true, v.p, v.c, v.g);
         v.ccf.set_kpf_path(v.path, v.p, v.c, v.g);
     }},
    {"key_file1",
     [](COF_VALUE& v) {
         if (v.entry_or_fail())
             v.ccf.set_keyf1_path(v.path, v.p, v.c, v.g);
     }},
    {"key_file2",
     [](COF_VALUE& v) {
         if (v.entry_or_fail())
             v.ccf.set_keyf2_path(v.path, v.p, v.c, v.g);
     }},
    {"keyid1",
     [](COF_VALUE& v) {
         if (v.entry_or_fail())
             v.ccf.set_key1_id(v.text, v.p, v.c, v.g);
     }},
    {"keyid2",
     [](COF_VALUE& v) {
         if (v.entry_or_fail())
             v.ccf.set_key2_id(v.text, v.p, v.c, v.g);
     }},
    {"main_filename", [](COF_VALUE& v) { v.main_filename(); }},
    {"main_addressing", [](COF_VALUE& v) { v.main_addressing(); }},
    {"bottom_boot_filename", [](COF_VALUE& v) { v.hex_filename(); }},
    {"hex_filename", [](COF_VALUE& v) { v.hex_filename(); }},
    {"bottom_addressing",
     [](COF_VALUE& v) {
         // Any text other than "absolute", in any letter case, clears the flag. The bottom boot
         // file shares the list and index of the HEX files, so both kinds of addressing line
         // describe the file added last.
         if (HEX_FILE* file = v.hex_file_or_fail())
             file->m_absolute = gen_stricmp(v.text.c_str(), "absolute") == 0;
     }},
    {"hex_addressing",
     [](COF_VALUE& v) {
         if (HEX_FILE* file = v.hex_file_or_fail())
             file->m_absolute = gen_stricmp(v.text.c_str(), "absolute") == 0;
     }},
    {"hex_offset",
     [](COF_VALUE& v) {
         // The conversion wraps negative numbers: -1 is stored as 4294967295.
         if (HEX_FILE* file = v.hex_file_or_fail())
             file->m_offset = static_cast<std::uint32_t>(v.num());
     }},
    {"hex_little_endian",
     [](COF_VALUE& v) {
         // Any number other than 0 counts as true here, while flag() accepts only 1.
         if (HEX_FILE* file = v.hex_file_or_fail())
             file->m_little_endian = v.num() != 0;
     }},
    {"jtag_user_code", [](COF_VALUE& v) { v.ccf.set_user_code(v.hex()); }},
    {"auto_inc", [](COF_VALUE& v) { v.ccf.set_auto_inc_user_code(v.flag()); }},
    {"disable_pullups",
     [](COF_VALUE& v) {
         if (v.options != nullptr)
             v.options->set_prog_res(v.flag());
     }},
    {"auto_usercode", [](COF_VALUE& v) { v.ccf.use_chksum_as_usercode(v.flag()); }},
    {"low_voltage", [](COF_VALUE& v) { v.ccf.set_low_voltage_eprom(v.flag()); }},
    {"compression", [](COF_VALUE& v) { v.ccf.set_use_compression(v.flag()); }},
    {"use_internal_clock", [](COF_VALUE& v) { v.ccf.set_ext_clk(v.num() != 1); }},
    {"clock_frequency", [](COF_VALUE& v) { v.clock_frequency(); }},
    {"clock_divisor", [](COF_VALUE& v) { v.ccf.set_freq_div(gen_local_atof(v.text.c_str())); }},
    {"hex_start_address", [](COF_VALUE& v) { v.ccf.set_hex_start_address(static_cast<std::uint32_t>(v.num())); }},
    {"count", [](COF_VALUE& v) { v.ccf.set_hex_address_count_down(!v.flag()); }},
    {"map_file", [](COF_VALUE& v) { v.ccf.set_mem_map_file(v.flag()); }},
    {"cfg_hex", [](COF_VALUE& v) { v.ccf.set_pof_hex(v.flag()); }},
    {"asc_bin", [](COF_VALUE& v) { v.ccf.set_zpds_bin(v.flag()); }},
    {"asp_bin", [](COF_VALUE& v) { v.ccf.set_zpds_bin(v.flag()); }},
    {"remote_update", [](COF_VALUE& v) { v.ccf.set_apnd_remote_update(v.flag()); }},
    {"local_update", [](COF_VALUE& v) { v.ccf.set_apnd_local_update(v.flag()); }},
    {"diff_file_name", [](COF_VALUE& v) { v.ccf.set_diff_path(v.path); }},
    {"option_start_address", [](COF_VALUE& v) { v.ccf.set_option_start_address(v.hex()); }},
    {"nand_flash_reserved_block", [](COF_VALUE& v) { v.ccf.set_nrb_addr(v.hex()); }},
    {"dynamic_compression", [](COF_VALUE& v) { v.ccf.set_dynamic_cmp(v.flag()); }},
    {"create_cvp_file", [](COF_VALUE& v) { v.ccf.set_create_cvp_file(v.flag()); }},
    {"create_hps_iocsr", [](COF_VALUE& v) { v.ccf.set_create_hps_iocsr_file(v.flag()); }},
    {"auto_create_rpd", [](COF_VALUE& v) { v.ccf.set_auto_create_rpd(v.flag()); }},
    {"create_fif_file", [](COF_VALUE& v) { v.ccf.set_create_fif_file(v.flag()); }},
    {"rpd_little_endian", [](COF_VALUE& v) { v.rpd_little_endian(); }},
    {"boot_page", [](COF_VALUE& v) { v.ccf.set_boot_page(v.text); }},
    {"ignore_zpds_id_check", [](COF_VALUE& v) { v.advanced_option(); }},
    {"ignore_condone_check", [](COF_VALUE& v) { v.advanced_option(); }},
    {"plc_adjustment", [](COF_VALUE& v) { v.advanced_option(); }},
    {"post_chain_bitstream_pad_bytes", [](COF_VALUE& v) { v.advanced_option(); }},
    {"post_device_bitstream_pad_bytes", [](COF_VALUE& v) { v.advanced_option(); }},
    {"bitslice_pre_padding", [](COF_VALUE& v) { v.advanced_option(); }},
    {"qspi_asx1_dummy_clk", [](COF_VALUE& v) { v.dummy_clock(); }},
    {"qspi_asx4_dummy_clk", [](COF_VALUE& v) { v.dummy_clock(); }},
    {"ufm_filepath",
     [](COF_VALUE& v) {
         // A setup without the internal-configuration record skips the line silently; it does not
         // count as a parse error.
         if (v.rec != nullptr)
             v.rec->m_ufm_filepath = v.text;
     }},
    {"cfm0_filepath",
     [](COF_VALUE& v) {
         if (v.rec != nullptr)
             v.rec->m_cfm0_filepath = v.text;
     }},
    {"cfm1_filepath",
     [](COF_VALUE& v) {
         if (v.rec != nullptr)
             v.rec->m_cfm1_filepath = v.text;
     }},
    {"watchdog_value",
     [](COF_VALUE& v) {
         if (v.rec == nullptr)
             return;
         // The element's presence enables the watchdog; its text is a hexadecimal number, so "10"
         // is stored as 16.
         v.rec->m_watchdog_enabled = true;
         v.rec->m_watchdog_value = v.hex();
     }},
    {"fallback_address",
     [](COF_VALUE& v) {
         if (v.rec == nullptr)
             return;
         // Enabled by presence and read as hexadecimal, in the same way as the watchdog value.
         v.rec->m_fallback_address_enabled = true;
         v.rec->m_fallback_address = v.hex();
     }},
    {"por", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"ufm_source", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"cfm0_file_start_addr", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"cfm1_file_start_addr", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"io_pullup", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"spi_io_pullup", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"isp_source", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"secured_jtag", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"verify_protect", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"epof", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"spi", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"use_ssmclk", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"enable_test", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"disable_test", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"auto_reconfigure", [](COF_VALUE& v) { v.internal_configuration_number(); }},
    {"config_from_cfm0_only", [](COF_VALUE& v) { v.internal_configuration_number(); }},
};

// The numeric and flag fields of the internal-configuration record, by element.
struct COF_RECORD_FIELD
{
    const char* name;
    // Exactly one of the two member pointers is set in each row. The lookup tests number first and
    // uses flag without a test otherwise, so a row with both null would be an invalid access.
    std::uint32_t DSET_QX_DEV_OPTIONS_INFO::*number;  // the value itself, or
    bool DSET_QX_DEV_OPTIONS_INFO::*flag;             // the value is 1
};

// "io_pullup" and "config_from_cfm0_only" are missing because they are handled before the table is
// searched. "auto_reconfigure" writes the same field as "config_from_cfm0_only" but without
// inversion, so the later of the two in a file decides.
const COF_RECORD_FIELD COF_RECORD_FIELDS[] = {
    {"por", &DSET_QX_DEV_OPTIONS_INFO::m_por, nullptr},
    {"ufm_source", &DSET_QX_DEV_OPTIONS_INFO::m_ufm_source, nullptr},
    {"cfm0_file_start_addr", &DSET_QX_DEV_OPTIONS_INFO::m_cfm0_file_start_addr, nullptr},
    {"cfm1_file_start_addr", &DSET_QX_DEV_OPTIONS_INFO::m_cfm1_file_start_addr, nullptr},
    {"spi_io_pullup", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_spi_io_pullup},
    {"isp_source", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_isp_source},
    {"secured_jtag", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_secured_jtag},
    {"verify_protect", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_verify_protect},
    {"epof", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_epof},
    {"spi", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_spi},
    {"use_ssmclk", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_use_ssmclk},
    {"enable_test", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_enable_test},
    {"disable_test", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_disable_test},
    {"auto_reconfigure", nullptr, &DSET_QX_DEV_OPTIONS_INFO::m_not_config_from_cfm0_only},
};
}  // namespace

void PGMIO_COF_VALUE::n_pages()
{
    const long long v = num();
    // The sign is tested before the conversion, which would turn -1 into 4294967295 pages.
    if (v < 0 || !ccf.set_n_pages(static_cast<unsigned>(v)))
        fail();
}

void PGMIO_COF_VALUE::mode()
{
    const long long v = num();
    // The range is checked before the number is turned into the enumeration; a number outside 0 to
    // 23 leaves the earlier scheme in place.
    if (v < 0 || v > 23)
        fail();
    else
        ccf.set_passive_prog_mode(PGMIO_CONFIG_SCHEME(v));
}

// A page begins: the next one, within the page count.
void PGMIO_COF_VALUE::sof_data()
{
    doc.m_page = doc.m_page + 1;
    // The page count must already be known, so n_pages has to come before the first page in the
    // file. A new page also forgets a start address left open by the previous one.
    if (doc.m_page >= ccf.get_n_pages() || !ccf.set_page(doc.m_page))
        fail();
    else
        doc.m_start_address = false;
    // The page is begun once: with m_cur empty, apply ignores text until another element starts.
    doc.m_cur.clear();
}

// The page numbers of the flags, and a user name made of them when the page has none.
void PGMIO_COF_VALUE::page_flags()
{
    // Bit k stands for page number k. For example 5 has bits 0 and 2 set, which gives numbers 0
    // and 2 and the name "Page_0_2"; 0 gives no number and the bare name "Page_", which read_cof
    // looks for later.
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
    // A user_name that came earlier is kept; one that comes later replaces the name made here.
    if (ccf.get_page_user_name(g).empty())
        ccf.set_page_user_name(user, g);
}

// A start address opens a range that an end address closes.
void PGMIO_COF_VALUE::start_address()
{
    // The address and its mode are stored at once, so a start address that is never closed leaves
    // the page in mode 2; a following end address changes it to mode 1.
    ccf.set_start_address(hex(), g);
    ccf.set_addr_scheme(g, PGMIO_PAGE_ADDRESS_MODE(2));
    // A second start address on the same page, without an end address between them, is an error.
    if (doc.m_start_address)
        fail();
    doc.m_start_address = true;
}

void PGMIO_COF_VALUE::end_address()
{
    // Without an open start address nothing is stored and the setup fails.
    if (doc.m_start_address)
    {
        ccf.set_end_address(hex(), g);
        ccf.set_addr_scheme(g, PGMIO_PAGE_ADDRESS_MODE(1));
    }
    else
        fail();
    doc.m_start_address = false;
}

// An entry of the current chain, after the ones before it.
void PGMIO_COF_VALUE::sof_filename()
{
    // The chain is tested before c is used, as c is meaningless while no chain is open. With
    // m_position at -1 the first entry goes to position 0, and the counter moves only after a
    // successful add, so it keeps naming the last entry that exists.
    if (doc.m_chain < 0 || !ccf.add_sof_file(&path, static_cast<unsigned>(doc.m_position + 1), c, g))
        fail();
    else
        ++doc.m_position;
}

// The three security options of an encrypted entry, each 0 to 3.
void PGMIO_COF_VALUE::security_option()
{
    if (!entry_or_fail())
        return;
    // Going through an unsigned 32-bit value makes a negative number large: -1 becomes 4294967295
    // and is refused by the upper limit alone.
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

void PGMIO_COF_VALUE::main_filename()
{
    HEX_FILE file(path, 0, false);
    // The present count is the index of the new file, so it goes to the end of the list; it is
    // remembered for the main_addressing line that follows.
    const unsigned index = ccf.get_n_main_block_files();
    if (!ccf.add_main_block_file(&file, index, 0))
        fail();
    else
        doc.m_main_index = static_cast<int>(index);
}

void PGMIO_COF_VALUE::main_addressing()
{
    // Fails when no main file has been added yet, or when the remembered index is outside the
    // list.
    if (doc.m_main_index < 0 || static_cast<unsigned>(doc.m_main_index) >= ccf.get_n_main_block_files())
        fail();
    else
        ccf.get_main_block_file(static_cast<unsigned>(doc.m_main_index)).m_absolute =
            gen_stricmp(text.c_str(), "absolute") == 0;
}

void PGMIO_COF_VALUE::hex_filename()
{
    HEX_FILE file(path, 0, false);
    // The index advances only when the file was added, so the addressing and offset lines after it
    // reach that file through hex_file_or_fail.
    if (!ccf.add_hex_file(&file, static_cast<unsigned>(doc.m_hex_index + 1), 0))
        fail();
    else
        ++doc.m_hex_index;
}

// A frequency without its unit is in MHz.
void PGMIO_COF_VALUE::clock_frequency()
{
    std::string f = text;
    // "10" becomes "10 MHz", while "12.5 MHz" and "100 kHz" already contain a unit and are passed
    // on unchanged.
    if (f.find("Hz") == std::string::npos && f.find("HZ") == std::string::npos && f.find("hz") == std::string::npos)
        f += " MHz";
    ccf.set_int_clk_freq(f);
}

void PGMIO_COF_VALUE::rpd_little_endian()
{
    ccf.set_rpd_little_endian(num() != 0);
    // n can be used directly because num() on the line before has already reported a bad number.
    // The record gets its own copy of the setting when there is one.
    if (rec != nullptr)
        rec->m_rpd_little_endian = n != 0;
}

// The advanced options' integers (read, and so checked, even without advanced options).
void PGMIO_COF_VALUE::advanced_option()
{
    const int i = static_cast<int>(num());
    if (adv == nullptr)
        return;
    // The final else stands for bitslice_pre_padding, the one remaining row that calls this
    // method. A new option routed here needs its own branch above it.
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
    else
        adv->set_bitslice_pre_padding(i);
}

// The dummy clocks of the serial flash reads, 0 to 15.
void PGMIO_COF_VALUE::dummy_clock()
{
    const long long v = num();
    if (adv == nullptr)
        return;
    // The range is tested only when there are advanced options, though a number past 32 bits has
    // already failed in num(). The count fills the low four bits and the top two are set: 4 is
    // stored as 0xC4.
    if (v < 0 || v > 15)
        fail();
    else if (e == "qspi_asx1_dummy_clk")
        adv->set_asc_asx1_dummy_clk(static_cast<std::uint8_t>(v | 0xC0));
    else
        adv->set_asc_asx4_dummy_clk(static_cast<std::uint8_t>(v | 0xC0));
}

// A number or flag of the internal-configuration record; the I/O pull-up sets the serial
// one too unless active serial is enabled, and "configure from CFM0 only" is kept inverted.
void PGMIO_COF_VALUE::internal_configuration_number()
{
    // Unlike advanced_option, this returns before the number is read, so without the record a
    // number past 32 bits goes unreported.
    if (rec == nullptr)
        return;
    const long long v = num();
    const bool f = v == 1;
    if (e == "io_pullup")
    {
        rec->m_io_pullup = f;
        // In this case the order in the file matters: a spi_io_pullup line keeps its own value
        // only if it comes after io_pullup.
        if (!cfg_is_on("ENABLE_QEV10_ACTIVE_SERIAL", false))
            rec->m_spi_io_pullup = f;
        return;
    }
    if (e == "config_from_cfm0_only")
    {
        // A text of 1 stores false and any other number stores true.
        rec->m_not_config_from_cfm0_only = v != 1;
        return;
    }
    for (const COF_RECORD_FIELD& field : COF_RECORD_FIELDS)
        if (e == field.name)
        {
            // Number fields take the value as it is, with negative numbers wrapping to 32 bits;
            // flag fields are true for 1 alone.
            if (field.number != nullptr)
                rec->*field.number = static_cast<std::uint32_t>(v);
            else
                rec->*field.flag = f;
            return;
        }
}

// The element's row sets what its value means; a bit line (bit0 to bit9) selects a chain, and
// an element no row names ends the current one.
void PGMIO_SAX_DOC::apply(const std::string& text)
{
    // White space between elements arrives with no current element and ends here.
    if (m_cur.empty())
        return;
    PGMIO_COF_VALUE value(*this, m_cur, text);
    for (const COF_ELEMENT_ROW& row : COF_ELEMENTS)
        if (m_cur == row.name)
        {
            row.apply(value);
            return;
        }
    // The digit becomes the chain number, so "bit3" selects chain 3. The length test keeps longer
    // names that start with "bit" out, and recognised lets only bit0 to bit7 get this far.
    if (m_cur.size() == 4 && m_cur.compare(0, 3, "bit") == 0)
        m_chain = m_cur[3] - '0';
    else
        m_cur.clear();
}

void PGMIO_SAX_DOC::error(const SAXParseException& e)
{
    // Kept apart from the setup's own parse error: this flag records what the XML parser reports,
    // and read_cof checks both.
    m_xml_error = true;
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_ERROR(pgmio_xml_to_utf8(e.getSystemId()),
                                                    static_cast<int>(e.getLineNumber()),
                                                    static_cast<int>(e.getColumnNumber()),
                                                    pgmio_xml_to_utf8(e.getMessage())));
    msg->post();
}

void PGMIO_SAX_DOC::fatalError(const SAXParseException& e) { error(e); }

// Called once the document has been parsed. Beyond the parse flag it checks setups that append to
// an existing image, for which the first entry of chain 0 on page 0 has to be that image.
bool PGMIO_SAX_DOC::check_result()
{
    if (m_ccf->is_parse_error())
        return false;
    // When both kinds of update are asked for, remote is the one passed on to get_ru_info.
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
    // Needed as an argument for the call; its value is not used here.
    unsigned char page_mask = 0;
    const bool ok = PGMIO_CCF::get_ru_info(first->get_bitfield(), first->get_device(), m_ccf->get_file_options(),
                                           page_mask, remote, nullptr, nullptr, first->get_path().fullpath());
    // An image that fails the check is taken out of the setup by clearing its chain; first must
    // not be used after this.
    if (!ok)
        m_ccf->clear_chain(0, 0);
    return ok;
}

bool PGMIO_CCF::ap_cof_upgrade()
{
    for (unsigned i = 0; i < m_n_pages && i < N_USER_PAGES; ++i)
    {
        PGMIO_LIST<PGM_CHAIN_ELEMENT*>* chain0 = chain_at(0, i);
        // A page without the chain counts as empty and is skipped, like one with a single entry,
        // which already has the layout wanted.
        const unsigned n = chain0 != nullptr ? chain0->n_items() : 0;
        if (n <= 1)
            continue;
        if (m_file_options != nullptr)
            m_file_options->set_data_width(3ul);
        set_width(PGMIO_APF_WCAS_WIDTH);
        // One page in the old layout changes the width and the chain count for every page, not
        // just its own.
        for (CCF_PAGE* page : m_pages)
            page->m_n_chains = PGMIO_APF_WCAS_WIDTH;
        // The elements themselves move, with their flags and keys.
        std::vector<PGM_CHAIN_ELEMENT*> moving(chain0->begin() + 1, chain0->end());
        // The first entry stays in chain 0 and the others move to the low-byte chain in the same
        // order: with A, B and C, A stays while B and C get positions 0 and 1. Their pointers were
        // copied beforehand, so taking them off the list does not lose them.
        chain0->erase(chain0->begin() + 1, chain0->end());
        PGMIO_LIST<PGM_CHAIN_ELEMENT*>* low = chain_at(AP_LOW_BYTE, i);
        for (std::size_t k = 0; k < moving.size(); ++k)
        {
            if (low == nullptr || !low->add_item(moving[k], static_cast<unsigned>(k)))
            {
                // Entries before k already belong to the low-byte chain. Those from k on are in no
                // list any more, so they are deleted here to avoid a leak.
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
    // Passed to the parser as its starting offset, because XML allows nothing, not even white
    // space, ahead of the declaration.
    std::uint64_t start = 0;  // the first byte past leading blanks
    {
        // What is not a regular file (a FIFO nobody writes) is refused at once, as a missing one is.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
            path.fullpath().empty() ? nullptr : suite_file_fopen_read(path.fullpath().c_str()), &std::fclose);
        if (in == nullptr)
            result = false;
        else
        {
            // An int, so that EOF can be told from a byte of value 0xFF.
            int ch;
            while ((ch = std::getc(in.get())) != EOF && blank(static_cast<char>(ch)))
                ++start;
            if (ch != EOF)
            {
                // The scan for blanks has already consumed the first character of the line, so it
                // is put back by hand.
                std::string line(1, static_cast<char>(ch));
                // The limit leaves room for the declaration, a carriage return and one more
                // character. A longer line can no longer match, so a file without line breaks is
                // not read into memory whole.
                while (line.size() <= sizeof COF_DECLARATION && (ch = std::getc(in.get())) != EOF && ch != '\n')
                    line += static_cast<char>(ch);
                // The second comparison accepts files with CRLF line ends, as only the line feed
                // ends the loop above.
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
                // The inner block destroys the handler and the reader before pgmio_xml_terminate
                // runs; Xerces objects must not outlive the library's shutdown.
                PGMIO_SAX2_READER reader;
                if (!reader.valid())
                    PGMIO_INTERNAL_ERROR("parser");
                PGMIO_SAX_DOC doc(ccf);
                // After a completed parse, check_result runs first, so its checks take place even
                // when the parser has reported an XML error; either one fails the read.
                if (!reader.parse(path.fullpath(), start, doc, &error))
                {
                    std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_INIT_ERROR(error));
                    msg->post();
                    result = false;
                }
                else
                    result = doc.check_result() && !doc.xml_error();
            }
            // Pairs with the successful initialisation and runs whether or not the parse
            // succeeded. A failure here fails the read too.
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
        // The file is read again only to choose the message: with a "[Version]" section it is a
        // setup that could not be read, otherwise it is not a setup at all.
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
    // A copy, since set_device may replace the name further down while this one is still needed
    // for messages.
    const std::string name = *ccf->get_device();
    bool current_serial_flash = false;
    // For these two schemes a flash that the database knows and does not mark as legacy is
    // accepted under the name given, and the device index is not consulted.
    if (result && (scheme == 7 || scheme == 13))
    {
        GFPDB_QSPI_MGR mgr;
        current_serial_flash = mgr.device_exist_in_db(name, true) && !mgr.device_is_legacy(name, true);
    }
    if (!current_serial_flash)
    {
        // A device found is stored under the index's own name for it. An empty name or "none" is
        // accepted as no device; any other unknown name is refused with a message.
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
            // More than one entry in chain 0 marks the old layout. ap_cof_upgrade goes through all
            // the pages itself, so one call is enough.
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
            // Pages that came with numbers keep them and their names.
            if (ccf->get_page_flags(i) != 0)
                continue;
            // For example, the second page without a number becomes number 1. The bare "Page_"
            // that page_flags makes of a zero is then cleared, while a name given by the user
            // stays.
            ccf->set_page_number(i, i);
            if (ccf->get_page_user_name(i) == "Page_")
                ccf->set_page_user_name("", i);
        }
        // Both checks run after the numbering, so they see the numbers just filled in.
        if (ccf->precheck_internal_configuration_chain(true) != 0 || ccf->precheck_internal_configuration_page() != 0)
            return false;
        // The chain check has named the device the images are for.
        const std::string read_device = *ccf->get_device();
        // The name is fetched again because the copy taken earlier predates the chain check. Only
        // when there is still no device does the one from the file options fill in.
        if ((read_device.empty() || lower(read_device) == "none") && ccf->get_file_options() != nullptr)
            ccf->set_device(ccf->get_file_options()->get_configuration_eprom());
    }
    if (result && allow_cvp && ccf->get_create_cvp_file())
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = ccf->get_device_chain(0, 0);
        // The flag is set only when the first chain of the first page holds exactly one entry;
        // with several, none is marked.
        if (chain.size() == 1)
            chain.front()->set_cvp_pcie_enabled_flag(true);
    }
    return result;
}
