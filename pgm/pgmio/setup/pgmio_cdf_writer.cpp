// Chain description file writer, its device-and-file text, and the user parts file.
#include "pgmio_cdf.h"

#include "cfg.h"
#include "fio.h"
#include "jsrv.h"
#include "pgm_chain_element.h"
#include "pgmio_cdf_ifile.h"
#include "pgmio_cdf_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "suite_file_replace.h"
#include "tst.h"
#include "ver.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <unistd.h>

namespace
{
// The value get_user_family_type() is compared with in is_cfi_child(), which decides whose files
// end up under PFLPath.
constexpr int CDF_WRITER_FAMILY_ULVEK_CFI = 34;

// Text built for a file; `ok` turns false when a piece cannot be written as the format needs.
struct CDF_TEXT
{
    // Pieces are joined here in memory and reach the disk through write_whole(). One bad piece
    // clears `ok` for good, as nothing sets it back to true, so the builders need no check after
    // each piece.
    std::string text;
    bool ok = true;

    CDF_TEXT& operator<<(const std::string& piece)
    {
        text += piece;
        return *this;
    }
    // A double-quoted text; one holding a double quote or a line end cannot be written.
    std::string q(const std::string& value)
    {
        // The reader ends a quoted token at the next double quote and knows no escape, so such a
        // value could not be read back. The text is still returned, but write_whole() will refuse
        // the whole file.
        if (value.find_first_of("\"\r\n") != std::string::npos)
            ok = false;
        return "\"" + value + "\"";
    }
    // A name as a bare word when the reader of `kind` reads it as one word, else quoted.
    std::string word(const std::string& value, int kind)
    {
        // An empty name starts out as not bare and is written as "", which keeps its place in a
        // list; written bare it would vanish between the separators. A name such as AB.1 is quoted
        // for KIND_CDF and KIND_USER_PARTS, where "." separates words.
        bool bare = !value.empty();
        for (char c : value)
            bare = bare && PGMIO_CDF_IFILE::is_word_char(kind, static_cast<unsigned char>(c));
        return bare ? value : q(value);
    }
};

// A comment line that the token reader skips. Its text changes with the version, so write() and
// write_usr_parts() leave it out in regression runs, each by its own switch.
std::string version_comment()
{
    return "/* " + ver_get_dovrel_product_name() + " " + ver_get_full_version(true) + " */\n";
}

// The header that pgmio_cdf_read_header() accepts. The reader lower-cases 6E to the "6e" that
// pgmio_cdf_read_mfr() requires, so the device lines written here need no MfrCode of their own.
const char JEDEC_HEADER[] = "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n";

bool write_whole(const FIO_PATH& path, const CDF_TEXT& out)
{
    std::string refused;
    // When `ok` is false the replace is not called at all, so a file already at the path stays as
    // it was. Both kinds of failure post the same I/O message, with `refused` empty in the first.
    if (!out.ok || !pgmio_replace_file(path.fullpath(), out.text.data(), out.text.size(), {}, &refused))
    {
        pgmio_cdf_post(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(path.fullpath(), refused)));
        return false;
    }
    return true;
}

bool is_cfi_child(const PGM_CHAIN_ELEMENT& element, unsigned index)
{
    // The child is known here by its display name only, so its family comes from a device lookup.
    // A name the index does not know counts as no CFI child.
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(element.get_child_user_display_name(index));
    return device != nullptr && static_cast<int>(device->get_user_family_type()) == CDF_WRITER_FAMILY_ULVEK_CFI;
}

std::string child_path(const PGM_CHAIN_ELEMENT& element, unsigned index)
{
    FIO_PATH path;
    element.get_child_filename(index, path);
    return path.fullpath();
}

// Gives an empty string when the element has no such device. write_element() relies on that to
// leave out SEC_Device or to repeat an earlier name.
std::string sec_name(const PGM_CHAIN_ELEMENT& element, unsigned index)
{
    const ZUR_UROICE* device = element.get_sec_device(index);
    return device != nullptr ? device->get_name() : std::string();
}

std::string replace_prefix(const std::string& name, const char* with)
{
    // The name must have at least three characters, or substr() throws; callers first test for the
    // "CFI" prefix. With "QSPI", CFI_128 becomes QSPI_128.
    return std::string(with) + name.substr(3);
}

// Writes one device statement. The element is not const because listing several flash devices
// moves its flash index, which stays at the last one afterwards.
void write_element(CDF_TEXT& out, PGM_CHAIN_ELEMENT& element, PGM_PROGRAMMING_MODE mode)
{
    const std::uint32_t m = element.get_operation_mask();
    const unsigned k = element.get_n_children(4);
    const unsigned n = element.get_number_of_flash_device();
    const bool pgm_or_vfy = (m & 3u) != 0;
    const std::string full = element.get_path().fullpath();

    // Bit 0 wins over bit 1: masks 1 and 3 give Cfg, 2 gives Vfy, and a mask with neither bit,
    // such as 0x40, gives Ign. The full mask is still written in OpMask.
    out << ((m & 1u) != 0 ? "\tP ActionCode(Cfg)\n" : (m & 2u) != 0 ? "\tP ActionCode(Vfy)\n" : "\tP ActionCode(Ign)\n");
    const std::string device_name = element.get_device() != nullptr ? element.get_device()->get_name() : std::string();
    out << "\t\tDevice PartName(" << out.word(device_name, PGMIO_CDF_IFILE::KIND_CDF) << ") ";
    // The file is named here only for Cfg and Vfy. For Ign its path goes into FullPath further
    // down, so a statement carries one form or the other.
    if (pgm_or_vfy)
    {
        out << "Path(" << out.q(element.get_path().full_directory()) << ") ";
        out << "File(" << out.q(element.get_path().filename()) << ") ";
    }
    // MfrSpec stays open from here to the end of the statement. Each optional field below
    // therefore starts with a space and closes only its own parenthesis.
    out << "MfrSpec(OpMask(" << std::to_string(m) << ")";

    if (mode != PGM_PROGRAMMING_MODE_ASC)
    {
        std::string name = sec_name(element, 0);
        if (n < 2)
        {
            if (!name.empty())
            {
                // The order matters when both kinds apply: once the name starts with QSPI, the CFI
                // test for NAND no longer matches.
                if (name.compare(0, 3, "CFI") == 0 && (element.get_qpfl_ip_present() || element.has_qpfl_child()))
                    name = replace_prefix(name, "QSPI");
                if (name.compare(0, 3, "CFI") == 0 && (element.get_npfl_ip_present() || element.has_npfl_child()))
                    name = replace_prefix(name, "NAND");
                out << " SEC_Device(" << out.word(name, PGMIO_CDF_IFILE::KIND_CDF) << ")";
            }
        }
        else if (!name.empty())
        {
            out << " SEC_Device(" << out.word(name, PGMIO_CDF_IFILE::KIND_CDF);
            // A flash without a device of its own repeats the last known name, so positions still
            // match flash numbers: A, none, B is written as SEC_Device(A A B). If the first flash
            // has no name, the whole field is left out.
            for (unsigned i = 1; i < n; ++i)
            {
                element.set_flash_index(i);
                const std::string next = sec_name(element, i);
                if (!next.empty())
                    name = next;
                if (!name.empty())
                    out << " " << out.word(name, PGMIO_CDF_IFILE::KIND_CDF);
            }
            out << ")";
        }
    }
    if (k > 0)
    {
        // The count comes first, then one mask per child: two children with masks 1 and 3 give
        // Child_OpMask(2 1 3).
        out << " Child_OpMask(" << std::to_string(k);
        for (unsigned i = 0; i < k; ++i)
            out << " " << std::to_string(element.get_child_operation_mask(i));
        out << ")";
    }
    if (!pgm_or_vfy && !full.empty())
        out << " FullPath(" << out.q(full) << ")";
    if ((m & 0x40u) != 0 && !element.get_ips_path().fullpath().empty())
        out << " IPSPath(" << out.q(element.get_ips_path().fullpath()) << ")";
    if ((m & 1u) != 0 && !element.get_ekp_path().fullpath().empty())
        out << " EKPPath(" << out.q(element.get_ekp_path().fullpath()) << ")";
    if (element.is_pfl() || element.has_pfl_child())
    {
        if (n < 2)
        {
            for (unsigned i = 0; i < k; ++i)
                if (is_cfi_child(element, i))
                {
                    const std::string path = child_path(element, i);
                    if (!path.empty())
                        out << " PFLPath(" << out.q(path) << ")";
                    // Only the first CFI child counts. If it has no file, no PFLPath is written,
                    // even when a later CFI child has one.
                    break;
                }
        }
        else
        {
            // One path per flash device; a flash without a file of its own gets "".
            std::vector<std::string> paths;
            for (unsigned i = 0; i < k; ++i)
                if (is_cfi_child(element, i))
                    paths.push_back(child_path(element, i));
            // Paths go to flash devices by position among the CFI children, not by child index.
            // Three flash devices and two such children give PFLPath("a" "b" ""); children beyond
            // the flash count are not written.
            for (unsigned i = 0; i < n; ++i)
                out << (i == 0 ? " PFLPath(" : " ") << out.q(i < paths.size() ? paths[i] : std::string());
            out << ")";
        }
    }
    if (element.is_sfl() || element.has_sfl_child())
    {
        for (unsigned i = 0; i < k; ++i)
        {
            const std::string name = element.get_child_user_display_name(i);
            if (name.compare(0, 4, "ZPDS") == 0 || name.compare(0, 4, "ZPDQ") == 0 || name.compare(0, 4, "N25Q") == 0)
            {
                const std::string path = child_path(element, i);
                if (!path.empty())
                    out << " SFLPath(" << out.q(path) << ")";
                // As with a single PFL flash, the search stops at the first child whose name
                // matches, whether or not it has a file.
                break;
            }
        }
    }
    if (!element.get_prpof().filename().empty())
        out << " PRPOFPath(" << out.q(element.get_prpof().fullpath()) << ")" << " PRPOFOpMask("
            << std::to_string(element.get_prpof_operation_mask()) << ")";
    // The first parenthesis closes MfrSpec, and the semicolon ends the device statement.
    out << ");\n";
}

// `type` is written unquoted, so it must read as one word. read_usr_parts() expects these tokens
// in exactly this order.
void write_closing(CDF_TEXT& out, const char* type)
{
    out << "\nChainEnd;\n" << "\nDovrelBegin;\n" << "\tChainType(" << type << ");\n" << "DovrelEnd;\n";
}
}  // namespace

bool PGMIO_CDF::write(const FIO_PATH& path, PGM_PROGRAMMING_MODE mode, const std::vector<PGM_CHAIN_ELEMENT*>& chain)
{
    // Indexed by the value of `mode`, so the entries must keep the order of the enum; the range
    // check has to come before the lookup.
    static const char* const TYPES[] = {"Download", "In-Socket", "JTAG", "asc"};
    if (mode < PGM_PROGRAMMING_MODE_DOWNLOAD || mode > PGM_PROGRAMMING_MODE_ASC)
        PGMIO_INTERNAL_ERROR("Unsupported Chain type");
    CDF_TEXT out;
    if (!cfg_is_on("pgmio_regtest", false))
        out << version_comment();
    out << JEDEC_HEADER;
    for (PGM_CHAIN_ELEMENT* element : chain)
        write_element(out, *element, mode);
    write_closing(out, TYPES[mode]);
    return write_whole(path, out);
}

// Builds one "name,path,10;" entry per chain element, with an empty name for an element without a
// device. The result is null when the chain cannot be read; otherwise the caller owns it and must
// return it to free_cdf_jtag_info_str(), because it comes from new[].
char* PGMIO_CDF::get_cdf_jtag_info_str(const FIO_PATH& path)
{
    PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_JTAG;
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    if (!read(path, mode, chain, nullptr, false))
        return nullptr;
    std::string text;
    for (const PGM_CHAIN_ELEMENT* element : chain)
    {
        const std::string name = element->get_device() != nullptr ? element->get_device()->get_name() : std::string();
        text += name + "," + element->get_path().fullpath() + ",10;";
    }
    // The elements belong to this function once read() succeeds. `text` holds copies, so they can
    // go before the result is allocated.
    pgmio_cdf_free_chain(chain);
    // The empty parentheses zero the array, and the extra byte stays zero as the terminator, since
    // memcpy() copies only the text.
    char* result = new char[text.size() + 1]();
    std::memcpy(result, text.data(), text.size());
    return result;
}

void PGMIO_CDF::free_cdf_jtag_info_str(char** text)
{
    // Taking the address of the caller's pointer lets it be cleared, so a second call does
    // nothing.
    if (text != nullptr && *text != nullptr)
    {
        delete[] *text;
        *text = nullptr;
    }
}

bool PGMIO_CDF::write_usr_parts(const FIO_PATH& path)
{
    ZUR_UROICE_INDEX_STORE* store = ZUR_UROICE_INDEX_STORE::instance();
    // The JTAG server's devices are loaded before the list is taken, so that the list can include
    // them.
    store->load_jtag_server_devices();
    const std::deque<const ZUR_UROICE*> devices = store->get_device_list();

    CDF_TEXT out;
    if (!tst_is_regtest_mode())
        out << version_comment();
    out << JEDEC_HEADER;
    for (const ZUR_UROICE* device : devices)
    {
        // Only devices that did not come with the product go into the user parts file.
        if (device->is_dovrel_provided())
            continue;
        std::string name = device->get_name();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const PGM_JTAG_INFO* jtag = device->jtag_info();
        // A device without JTAG data is written with register length 0 and n_idcodes(0). The loop
        // below then does not run, so `jtag` is not used while null.
        const unsigned long n = jtag != nullptr ? jtag->n_idcodes() : 0;
        out << "\tP ActionCode(Ign)\n" << "\t\tDevice PartName(" << out.word(name, PGMIO_CDF_IFILE::KIND_USER_PARTS)
            << ") " << "InstructionReg(" << std::to_string(jtag != nullptr ? jtag->ir_length() : 0u) << ") "
            << "MfrSpec(n_idcodes(" << std::to_string(n) << ")";
        for (unsigned long i = 0; i < n; ++i)
        {
            const PGM_IDCODE id = jtag->idcode(static_cast<unsigned>(i));
            char words[64];
            // Each pair takes 30 characters, well within the buffer. It reads back as four tokens,
            // such as jtagid, 0a1b2c3d, mask, ffffffff, because parentheses separate words.
            std::snprintf(words, sizeof words, "JTAGId(%08x)mask(%08x)", id.m_idcode, id.m_mask);
            out << words;
        }
        out << ");\n";
    }
    write_closing(out, "User_part_list");
    return write_whole(path, out);
}

// Devices are defined one by one while the file is still being parsed, so every error after the
// opening goes through fail(), which takes back those this call created.
bool PGMIO_CDF::read_usr_parts(const FIO_PATH& path)
{
    // A missing file is nothing to read; anything else that does not open as a regular file of
    // a bounded size is refused at once.
    PGMIO_CDF_IFILE in(path, PGMIO_CDF_IFILE::KIND_USER_PARTS);
    if (in.missing())
        return true;
    if (!in.is_open())
    {
        pgmio_cdf_post(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
        return false;
    }

    // The devices this read created, themselves: a name looked up again may convert to another
    // device (a flash or configuration-device name), and a device that existed before keeps its
    // place on failure.
    std::vector<const ZUR_UROICE*> created;
    // The error names the line being read, or the given one.
    auto fail = [&](unsigned line = 0) {
        if (line == 0)
            line = in.line_count() + 1;
        pgmio_cdf_post(msg_EPGMIO_SYNTAX_ERROR(static_cast<int>(line), path.fullpath()));
        for (const ZUR_UROICE* device : created)
        {
            // The ID codes are read out of the device itself, so they must be undefined before the
            // device is removed.
            if (const PGM_JTAG_INFO* jtag = device->jtag_info())
                for (unsigned long i = 0; i < jtag->n_idcodes(); ++i)
                {
                    const PGM_IDCODE id = jtag->idcode(static_cast<unsigned>(i));
                    jsrv_undefine_device(id.m_idcode, ~id.m_mask);
                }
            ZUR_UROICE_INDEX::remove_user_device(device);
        }
        return false;
    };
    auto hex = [](const std::string& text, unsigned& value) {
        int used = 0;
        // %n reports how many characters were used, and all of them must be: "12g4" stops after 2
        // of 4 and is refused. Eight hex digits are the most that fit 32 bits.
        return !text.empty() && text.size() <= 8 && std::sscanf(text.c_str(), "%X%n", &value, &used) == 1 &&
               used == static_cast<int>(text.size());
    };

    std::string tok;
    std::string default_mfr;
    if (!pgmio_cdf_read_header(in, tok, default_mfr))
        return fail();
    // On each pass `tok` already holds the first token of the next statement. Semicolons and
    // parentheses are separators and do not show up as tokens. At the end of the file `tok` is
    // empty, which ends the loop and fails the closing check.
    while (tok == "p")
    {
        if (in.next() != "actioncode" || in.next() != "ign" || in.next() != "device")
            return fail();
        // A part the JTAG server refuses is reported at its device statement, not where the
        // reading stopped after it.
        const unsigned device_line = in.line_count() + 1;
        tok = in.next();
        if (!pgmio_cdf_read_mfr(in, tok, default_mfr))
            return fail();
        std::string name;
        if (tok == "partname")
        {
            name = in.next();
            tok = in.next();
        }
        if (name.empty())
            return fail();
        std::uint32_t ir_length = 0;
        if (tok == "instructionreg")
        {
            // The length is later narrowed to an unsigned char, where 256 would turn into 0.
            if (!in.read_number(ir_length) || ir_length > 255)
                return fail();
            tok = in.next();
        }
        std::vector<unsigned> idcodes, masks;
        if (tok == "mfrspec")
        {
            std::uint32_t count = 0;
            // The count is bounded before the two arrays are sized from it, so a damaged number
            // cannot ask for a huge allocation.
            if (in.next() != "n_idcodes" || !in.read_number(count) || count > 256)
                return fail();
            idcodes.assign(count, 0);
            masks.assign(count, 0);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                // Key and value are read in separate statements to fix their order, and both are
                // consumed before either is judged.
                const std::string key = in.next();
                const std::string value = in.next();
                if (key != "jtagid" || !hex(value, idcodes[i]))
                    return fail();
                if (in.next() != "mask" || !hex(in.next(), masks[i]))
                    return fail();
            }
            tok = in.next();
        }
        // next() hides a read failure behind its returned token, so the state is checked here,
        // before a device is added from half-read data.
        if (in.failed())
            return fail();
        std::string upper = name;
        const ZUR_UROICE* added = nullptr;
        if (!ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(
                &upper, static_cast<unsigned char>(ir_length), static_cast<unsigned>(idcodes.size()),
                idcodes.empty() ? nullptr : idcodes.data(), masks.empty() ? nullptr : masks.data(), &added))
            return fail(device_line);
        // A part accepted without a newly reported device is not recorded, so a later fail()
        // leaves it in place.
        if (added != nullptr)
            created.push_back(added);
    }
    // The conditions run left to right, each next() consuming one token. failed() comes last to
    // catch an error hidden by those calls.
    if (tok != "chainend" || in.next() != "dovrelbegin" || in.next() != "chaintype" ||
        in.next() != "user_part_list" || in.next() != "dovrelend" || in.failed())
        return fail();
    return true;
}
