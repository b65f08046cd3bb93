// The SVF file header and ISP entry, the chain's TCK limit, the chain check before anything is
// written, and the program-done bits.
#include "pgmio_svf.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "ver.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Comment text from a name or a path: a control character would end the comment line.
std::string comment_safe(std::string text)
{
    // The cast matters where char is signed: bytes of 0x80 and above would otherwise be negative,
    // fall below 0x20 and be blanked. As it is, they pass through unchanged.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return text;
}

// Tells whether a file is named for the element, not whether it exists or can be read. A null
// element or one without PCF info counts as having none, so the TCK limit search may meet null
// entries in the chain.
bool has_programming_file(const PGM_CHAIN_ELEMENT* element)
{
    const PGMIO_PCF_INFO* info = element != nullptr ? element->get_pcf_info() : nullptr;
    return info != nullptr && !info->get_pof_filename().fullpath().empty();
}

// hz is what limits are compared by, text is what the caller receives. fixed marks a rate that has
// to be used as it stands, while the other limits are upper bounds that a slower device may lower.
struct TCK_LIMIT
{
    std::uint32_t hz;
    const char* text;
    bool fixed;
};

TCK_LIMIT tck_limit_of(const PGM_CHAIN_ELEMENT* element)
{
    // Needs an element with a device. For an is_sfl element the family of secondary device 0
    // replaces that of its own device; without one the family becomes 0, which ends in the default
    // of 10 MHz.
    int family = static_cast<int>(element->get_device()->get_user_family_type());
    if (element->is_sfl())
    {
        const ZUR_UROICE* flash = element->get_sec_device(0);
        family = flash != nullptr ? static_cast<int>(flash->get_user_family_type()) : 0;
    }
    const bool key_file = element->is_ekp(false);
    const bool volatile_key = element->get_configure_volatile_security_key();
    switch (family)
    {
    case 6: case 49: case 50:
        if (key_file && !volatile_key)
            return {10000, "10.0 KHz", true};
        return {33000000, "33.0 MHz", false};
    case 7: case 8: case 9: case 18: case 45: case 51: case 54: case 55:
        if (key_file)
        {
            const PGMIO_BITFIELD* image = element->get_bitfield();
            const bool jam_bit = image != nullptr && (image->get_jam_device_type() & 0x80u) != 0;
            // A key file forces 100 kHz unless excused, and only a volatile key can excuse it.
            // With a volatile key and bit 0x80 set, family 8 stays at 100 kHz while family 7 gets
            // 33 MHz; with the bit clear, or no image at all, family 8 gets 33 MHz too.
            const bool excused = volatile_key && (family == 7 || family == 54 || family == 55 || !jam_bit);
            if (!excused)
                return {100000, "100.0 KHz", true};
        }
        return {33000000, "33.0 MHz", false};
    case 10: case 44:
        return {33000000, "33.0 MHz", false};
    case 14: case 15: case 16: case 17: case 47: case 53: case 61:
        return {25000000, "25.0 MHz", false};
    case 41: case 57:
        return {18000000, "18.0 MHz", false};
    default:
        return {10000000, "10.0 MHz", false};
    }
}

}  // namespace

// Reduces the chain to one rate text. Elements without a programming file set no limit, and when
// none has one, *out keeps what the caller put there.
void pgmio_get_max_tck_frequency(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string* out)
{
    if (chain == nullptr || out == nullptr)
        return;
    // Starts above every limit in tck_limit_of, so the first element with a file replaces it.
    std::uint64_t limit = 0xFFFFFFFFu;
    const char* fixed = nullptr;
    bool conflict = false;
    for (const PGM_CHAIN_ELEMENT* element : *chain)
    {
        if (conflict)
            break;
        if (!has_programming_file(element))
            continue;
        const TCK_LIMIT l = tck_limit_of(element);
        if (l.fixed)
        {
            // A fixed rate replaces whatever limit was found so far. The order of the elements
            // does not matter, because both fixed rates (10 and 100 kHz) lie below the lowest
            // upper bound of 10 MHz: 18 MHz followed by 100 kHz gives 100 kHz, and so does the
            // reverse.
            if (fixed == nullptr)
            {
                fixed = l.text;
                limit = l.hz;
                *out = l.text;
            }
            else if (std::string(fixed) != l.text)
            {
                *out = "0";
                limit = 0;
                // Two different fixed rates cannot both be met on one TCK, so the result is "0"
                // and the loop ends before a later element could overwrite it.
                conflict = true;
            }
        }
        else if (limit > l.hz)
        {
            limit = l.hz;
            *out = l.text;
        }
    }
}

void pgmio_get_max_tck_frequency(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string& out)
{
    pgmio_get_max_tck_frequency(chain, &out);
}

// Walks the chain and stops at the first element that cannot be used. m_n_devices counts up from
// its value on entry, and on success it has grown by the size of the chain; later steps size their
// per-device arrays by it.
bool PGMIO_SVF::initial_check()
{
    bool ok = true;
    bool any_file = false;
    const std::string accepted[] = {FIO_EXTENSION_TYPE_INFO::get_extension_string(84),
                                    FIO_EXTENSION_TYPE_INFO::get_extension_string(83),
                                    FIO_EXTENSION_TYPE_INFO::get_extension_string(105),
                                    FIO_EXTENSION_TYPE_INFO::get_extension_string(110)};
    for (std::size_t index = 0; index < m_chain->size(); ++index)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[index];
        if (element == nullptr || element->get_device() == nullptr)
        {
            // The result is ignored here, since the element is already known to be unusable.
            pgmio_jtag_element_is_ready(element, index);
            ok = false;
            break;
        }
        const FIO_PATH& path = element->get_path();
        std::string ext = "." + path.extension();
        // The extension is compared in lower case. The inner cast is needed because tolower is
        // undefined for negative values other than EOF.
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A path without an extension leaves just the dot. Such an element is accepted, so a
        // device with no file of its own may sit in the chain.
        bool known = ext == ".";
        for (const std::string& a : accepted)
            known = known || (!a.empty() && ext == a);
        if (!known)
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(path.fullpath()));
            ok = false;
            break;
        }
        if (!pgmio_jtag_element_is_ready(element, index))
        {
            ok = false;
            break;
        }
        ++m_n_devices;
        if (static_cast<int>(element->get_device()->get_die_type()) == 292)
        {
            pgmio_post_message(msg_EPGMIO_SVF_DOES_NOT_SUPPORT(element->get_device()->get_name()));
            ok = false;
            break;
        }
        // The secondary device is what tck_limit_of takes the family from, so an is_sfl element
        // without one is refused before any output is made.
        if (element->is_sfl() && element->get_sec_device(0) == nullptr)
        {
            pgmio_post_message(msg_EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT(element->get_child_user_display_name(0)));
            ok = false;
            break;
        }
        if (!path.fullpath().empty())
            any_file = true;
    }
    if (!ok)
        return false;
    // Single elements may lack a file, but a chain in which no element has one leaves nothing to
    // convert.
    if (!any_file)
    {
        pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
        return false;
    }
    return true;
}

// Writes the legal text with each caller's prefix, or "!" for null. With pgmio_regtest on, nothing
// is written.
void PGMIO_SVF::write_legal_msg(const char* prefix)
{
    if (cfg_is_on("pgmio_regtest", false))
        return;
    m_svf_file << gen_get_legal_text(prefix != nullptr ? prefix : "!");
}

// What the steps of open_output_file share: the writer and the result of its clamp vectors.
struct PGMIO_SVF_HEADER
{
    using ENTRY = void (PGMIO_SVF_HEADER::*)();

    PGMIO_SVF& w;
    // Goes false when a clamp vector fails and stays false, because the steps combine each new
    // result with the old one.
    bool result = true;

    void write_device_lines();
    void write_usercodes_and_checksums();
    void write_frequency_and_tap_defaults();
    void enter_isp();

    // ISP entry, one per device group (the table below says when each runs).
    void enter_qev7k();
    void enter_qev7kae();
    void enter_zpd();
    void enter_hollerd();
    void hollerd_io_sag_workaround();
    void enter_quillstoke();
    void enter_brannow();
    void brannow_block_erase_check();
    void load_brannow_kind(bool hollerd_kind, unsigned instruction, unsigned wait);
};

namespace {

// Reads the device without a null check and so relies on initial_check having passed. A device of
// the right family with no file is not selected.
bool svf_is_hollerd(const PGM_CHAIN_ELEMENT* element)
{
    const int family = static_cast<int>(element->get_device()->get_user_family_type());
    return (family == 41 || family == 57) && !element->get_path().fullpath().empty();
}

// The device groups in the order they enter ISP, each with the kinds that call for it.
struct SVF_ISP_ENTRY_ROW
{
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // get the writer as their argument.
    bool (*present)(const PGMIO_SVF&);
    PGMIO_SVF_HEADER::ENTRY enter;
};

// Rows do not exclude each other: a mixed chain runs each row whose flags are set. Each entry
// function sets m_algorithm itself before it loads an instruction, so it does not depend on the
// mode a previous row left behind.
const SVF_ISP_ENTRY_ROW SVF_ISP_ENTRIES[] = {
    {[](const PGMIO_SVF& w) { return w.m_got_qev7k || w.m_got_qev9k; }, &PGMIO_SVF_HEADER::enter_qev7k},
    {[](const PGMIO_SVF& w) { return w.m_got_qev7kae; }, &PGMIO_SVF_HEADER::enter_qev7kae},
    {[](const PGMIO_SVF& w) { return w.m_got_zpd; }, &PGMIO_SVF_HEADER::enter_zpd},
    {[](const PGMIO_SVF& w) { return w.m_got_hollerd; }, &PGMIO_SVF_HEADER::enter_hollerd},
    {[](const PGMIO_SVF& w) { return w.m_got_quillstoke; }, &PGMIO_SVF_HEADER::enter_quillstoke},
    {[](const PGMIO_SVF& w) { return w.m_got_any_brannow; }, &PGMIO_SVF_HEADER::enter_brannow},
};

}  // namespace

// Returns false when the file cannot be opened or a clamp vector fails. The calls below write to
// the file one after another, so their order is the order of the text in the SVF file.
bool PGMIO_SVF::open_output_file()
{
    // Step 1: the file; nothing is written when it cannot be opened.
    std::string refused;
    if (!open_temporary(m_file_name, &refused))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(m_file_name, refused)));
        return false;
    }
    PGMIO_SVF_HEADER header{*this};
    header.write_device_lines();
    header.write_usercodes_and_checksums();
    header.write_frequency_and_tap_defaults();
    header.enter_isp();
    return header.result;
}

// Steps 2 to 5: the legal notice, the converter's version and one line per device.
void PGMIO_SVF_HEADER::write_device_lines()
{
    // The converter version, device names and file times depend on the build and the machine, and
    // are left out when pgmio_regtest is on.
    const bool regtest = cfg_is_on("pgmio_regtest", false);
    w.write_legal_msg("!");
    w.write_line("!");
    if (!regtest)
    {
        w.write_line("!Torvane Ostra SVF converter " + comment_safe(ver_get_version()));
        w.write_line("!");
        unsigned number = 1;
        for (const PGM_CHAIN_ELEMENT* element : *w.m_chain)
        {
            const PGMIO_PCF_INFO* info = element->get_pcf_info();
            std::string line = "!Device #" + std::to_string(number++) + ": ";
            // The name in the PCF info wins over the one of the device itself, which is the
            // fallback when the info is missing or its name is empty.
            const bool named = info != nullptr && !info->get_jtag_device_name().empty();
            line += comment_safe(named ? info->get_jtag_device_name() : element->get_device()->get_name());
            FIO_STAT status;
            const std::string file = info != nullptr ? info->get_pof_filename().fullpath() : std::string();
            // The order of the tests matters: info is checked before it is used, and the file
            // system is asked only about a non-empty name. A loaded file that has since gone is
            // also reported as no programming file.
            if (info == nullptr || !info->is_obj_loaded() || file.empty() || !FIO_FILE_SYSTEM::status(file, &status))
                line += " - no programming file\n";
            else
            {
                const std::time_t when = static_cast<std::time_t>(status.mtime);
                std::tm local{};
                // Starts empty, so that a failing localtime_r gives a line with the file name and
                // no time.
                char text[64] = "";
                if (localtime_r(&when, &local) != nullptr)
                    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
                line += " - " + comment_safe(file) + " " + text + "\n";
            }
            w.m_svf_file << line;
        }
    }
    w.write_line("!");
}

// Steps 6 and 7: the USERCODE and CHECKSUM notes of the chain elements.
void PGMIO_SVF_HEADER::write_usercodes_and_checksums()
{
    // Both lists hold one entry per chain element, in chain order, with "-" keeping the place of
    // an element that has no value. User codes 1 and 10 around an element without an image give
    // "00000001, -, 0000000A".
    std::string usercodes = "NOTE \"USERCODE\" \"";
    std::string checksums = "NOTE \"CHECKSUM\" \"";
    bool any_image = false;
    bool any_checksum = false;
    bool first = true;
    for (const PGM_CHAIN_ELEMENT* element : *w.m_chain)
    {
        if (!first)
        {
            usercodes += ", ";
            checksums += ", ";
        }
        first = false;
        char hex[16];
        if (const PGMIO_BITFIELD* image = element->get_bitfield())
        {
            any_image = true;
            std::snprintf(hex, sizeof hex, "%08X", image->get_jtag_user_code());
            usercodes += hex;
        }
        else
            usercodes += "-";
        const std::uint32_t checksum = element->get_checksum(true);
        // A checksum of 0 is taken as no checksum and printed as "-".
        if (checksum != 0)
        {
            any_checksum = true;
            std::snprintf(hex, sizeof hex, "%08X", checksum);
            checksums += hex;
        }
        else
            checksums += "-";
    }
    usercodes += "\";";
    checksums += "\";";
    // The USERCODE note is left out when no element has an image, while the CHECKSUM note is
    // written even if it holds only dashes. The leading "!" turns both into SVF comments, so a
    // player does not act on them.
    if (any_image)
        w.write_line("!" + usercodes);
    w.write_line("!");
    w.write_line("!" + checksums);
    w.write_line("!");
    w.write_line("!");
    if (any_checksum)
        w.write_line("!");
}

// Steps 8 to 10: FREQUENCY and the TAP's reset and end states.
void PGMIO_SVF_HEADER::write_frequency_and_tap_defaults()
{
    char frequency[64];
    // Two decimals keep three significant digits: 33000000 is written as 3.30E+07 and 10000 as
    // 1.00E+04.
    std::snprintf(frequency, sizeof frequency, "FREQUENCY %.2E HZ;", double(w.m_tck_frequency));
    w.write_line(frequency);
    w.write_line("!");
    w.write_line("!");
    w.write_line("!");
    // These defaults hold for the scans that follow: the TAP rests in IRPAUSE after an instruction
    // scan and in IDLE after a data scan. The closing STATE puts it in IDLE before the first of
    // them.
    w.write_line("TRST ABSENT;");
    w.write_line("ENDDR IDLE;");
    w.write_line("ENDIR IRPAUSE;");
    w.write_line("STATE IDLE;");
}

// Steps 11 to 13: every device group present enters ISP, in the table's order.
void PGMIO_SVF_HEADER::enter_isp()
{
    // Stays set across all the entry functions and is cleared after the last, so every scan they
    // emit is made under it.
    w.m_sequence_op = true;
    for (const SVF_ISP_ENTRY_ROW& row : SVF_ISP_ENTRIES)
        if (row.present(w))
            (this->*row.enter)();
    w.m_sequence_op = false;
}

void PGMIO_SVF_HEADER::enter_qev7k()
{
    // One instruction load serves both kinds, so both mode bits are set at once.
    w.m_algorithm = SVF_QEV7K_MODE | SVF_QEV9K_MODE;
    w.load_ir(113, 1000, nullptr, 0xFFFFFFFFu, true);
}

void PGMIO_SVF_HEADER::enter_qev7kae()
{
    w.m_algorithm = SVF_QEV7KAE_MODE;
    // The call stands on the left of && so that it is made even when an earlier group has already
    // failed. The clamp vector has to come before the load below, which takes the devices into
    // ISP.
    result = w.create_clamp_vector() && result;
    w.load_ir(818, 1000, nullptr, 0xFFFFFFFFu, true);
}

void PGMIO_SVF_HEADER::enter_zpd()
{
    w.m_algorithm = SVF_ZPD_MODE;
    w.load_ir(68, 1000, nullptr, 0xFFFFFFFFu, true);
}

void PGMIO_SVF_HEADER::enter_hollerd()
{
    w.m_algorithm = SVF_HOLLERD_MODE;
    bool background = cfg_is_on("qevii_background_programming", false);
    if (!background && cfg_is_on("PGM_ENABLE_QEV2_IO_SAG_WORKAROUND", true))
        hollerd_io_sag_workaround();
    // Sets every mask afresh, because the workaround leaves its own selection in them, even when
    // it returns early. One selected device that asks for background programming switches the
    // whole group: no clamp vector, and instruction 409 in place of 716.
    for (PGM_CHAIN_ELEMENT* element : *w.m_chain)
    {
        const bool selected = svf_is_hollerd(element);
        element->set_operation_mask(selected ? 1 : 0);
        if (selected && element->get_back_ground_prog())
            background = true;
    }
    if (!background)
        result = w.create_clamp_vector() && result;
    w.load_ir(background ? 409 : 716, 1000, nullptr, 0xFFFFFFFFu, true);
}

// The I/O sag workaround: the boundary cells of the devices not clamped in ISP are driven high
// before the group enters ISP; a device asking for background programming skips it.
void PGMIO_SVF_HEADER::hollerd_io_sag_workaround()
{
    // Summed in 64 bits so that the comparison with m_total_dr_length cannot be fooled by a
    // wrapped value.
    std::uint64_t bits = 0;
    bool marked = false;
    for (PGM_CHAIN_ELEMENT* element : *w.m_chain)
        element->set_operation_mask(0);
    for (PGM_CHAIN_ELEMENT* element : *w.m_chain)
    {
        const PGM_JTAG_BSR* bsr = svf_is_hollerd(element) ? element->get_jtag_bsr() : nullptr;
        if (bsr != nullptr && element->get_back_ground_prog())
            return;
        if (bsr != nullptr && !bsr->use_isp_clamp())
        {
            element->set_operation_mask(1);
            // Three register bits per boundary cell, against one bit for a device that is not
            // driven. A device of 100 cells between two others makes a scan of 1 + 300 + 1 = 302
            // bits.
            bits += 3ull * bsr->n_bsr_cells();
            marked = true;
        }
        else
            bits += 1;
    }
    if (!marked)
        return;
    if (bits > w.m_total_dr_length)
    {
        w.fail_device_data(w.element_of(0)->get_device()->get_name());
        return;
    }
    // Instruction 5 has to be in place before the data shift, since it selects the register that
    // the ones go into; 1023 is loaded only after that shift.
    w.load_ir(5, 5, nullptr, 0xFFFFFFFFu, true);
    w.advance_dr(unsigned(bits), 1, nullptr);
    w.load_ir(1023, 1000, nullptr, 0xFFFFFFFFu, true);
}

void PGMIO_SVF_HEADER::enter_quillstoke()
{
    w.m_algorithm = SVF_QUILLSTOKE_MODE;
    // The ID code is read before the group is taken into ISP by the load further down.
    w.read_quillstoke_idcode();
    bool background = cfg_is_on("qev10_background_programming", false);
    unsigned long count = 0;
    for (PGM_CHAIN_ELEMENT* element : *w.m_chain)
    {
        const bool selected = element->is_quillstoke(false) && !element->get_path().fullpath().empty();
        element->set_operation_mask(selected ? 1 : 0);
        if (selected)
        {
            ++count;
            background = background || element->get_back_ground_prog();
        }
    }
    if (!background)
        result = w.create_clamp_vector() && result;
    // The wait is 350000 here, against 1000 for the other groups. The check after it is given the
    // number of selected devices and runs with background programming as well.
    w.load_ir(background ? 409 : 716, 350000, nullptr, 0xFFFFFFFFu, true);
    w.verify_qx_fid(false, count);
}

// The plain BRANNOW devices load through load_ir, the HOLLERD-based ones through load_brannow_ir.
void PGMIO_SVF_HEADER::load_brannow_kind(bool hollerd_kind, unsigned instruction, unsigned wait)
{
    if (hollerd_kind)
        w.load_brannow_ir(instruction, wait, nullptr, false);
    else
        w.load_ir(instruction, wait, nullptr, 0xFFFFFFFFu, true);
}

void PGMIO_SVF_HEADER::enter_brannow()
{
    w.m_algorithm = SVF_BRANNOW_MODE;
    if (w.m_got_brannow)
        load_brannow_kind(false, 101, 1000);
    if (w.m_got_hollerd_brannow)
        load_brannow_kind(true, 101, 1000);
    // The check loads 68 itself for each kind present, so returning here keeps that instruction
    // from being loaded twice. Both kinds have had 101 by now, whichever path follows.
    if (w.m_action == 0)
    {
        brannow_block_erase_check();
        return;
    }
    if (w.m_got_brannow)
        load_brannow_kind(false, 68, 5);
    if (w.m_got_hollerd_brannow)
        load_brannow_kind(true, 68, 5);
}

// Programming: each kind present loads 68 and checks the ISC mode of block erase, a 2-bit scan
// for the devices of that kind taking part and a 1-bit one for every other.
void PGMIO_SVF_HEADER::brannow_block_erase_check()
{
    // The pointer arrays filled below point into tdi, expected and mask, so these must not be
    // resized before the scan.
    const std::uint32_t n = w.m_n_devices;
    w.m_skip_ir_wait = true;
    std::vector<unsigned> lengths(n);
    std::vector<unsigned char> tdi(n), expected(n), mask(n);
    std::vector<unsigned char*> tdi_p(n), expected_p(n), mask_p(n);
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool hollerd_kind = pass == 1;
        if (!(hollerd_kind ? w.m_got_hollerd_brannow : w.m_got_brannow))
            continue;
        load_brannow_kind(hollerd_kind, 68, 5);
        for (std::uint32_t d = 0; d < n; ++d)
        {
            // The positions vector counts from the opposite end of the chain: with four devices, d
            // = 0 looks up position 3. A position past its end counts as a plain device.
            const std::uint32_t position = n - 1 - d;
            const bool marked = position < w.m_hollerd_brannow_positions.size() && w.m_hollerd_brannow_positions[position];
            const bool part = w.get_register_length(d, int(w.m_column), 0) > 1 && marked == hollerd_kind;
            // A device taking part gets binary 01 shifted in and must answer binary 10, with both
            // bits compared. The others get a single 0 whose answer is ignored, as their mask is
            // 0.
            lengths[d] = part ? 2 : 1;
            tdi[d] = part ? 1 : 0;
            expected[d] = part ? 2 : 0;
            mask[d] = part ? 3 : 0;
            tdi_p[d] = &tdi[d];
            expected_p[d] = &expected[d];
            mask_p[d] = &mask[d];
        }
        w.swap_dr(lengths.data(), tdi_p.data(), expected_p.data(), mask_p.data(), nullptr);
    }
    // Cleared after both passes, so that later instruction loads have their wait again.
    w.m_skip_ir_wait = false;
}
