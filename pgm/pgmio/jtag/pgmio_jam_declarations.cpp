// Chain declarations of a JAM 2.0 program: the NOTE statements, the global chain data and the
// sizes of the work arrays that the template's procedures read.
//
// Device data (constant sets, JTAG descriptions, flash block tables) comes from outside: a
// device whose data cannot answer a question posts EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT with
// its name once, marks the write failed, and the generator stops.  Names and paths written
// into NOTE values and comments are made safe for STAPL text first.
#include "pgmio_jam.h"

#include "cfg.h"
#include "dev_part_manager.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgm_name_info.h"
#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_jam_chain_view.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <sys/stat.h>

namespace {

// Eight upper-case digits with leading zeros, so 0x1A2B becomes "00001A2B".
std::string hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Only the value is made safe for STAPL text. The name goes out as given, so callers pass plain
// literals.
void note(std::ostream& out, const std::string& name, const std::string& value)
{
    out << "NOTE \"" << name << "\" \"" << pgmio_jam_safe_text(value) << "\";\n";
}

// A null device gives 0, which callers can compare with a family number without a check of their
// own.
int family_of(const ZUR_UROICE* device)
{
    return device != nullptr ? static_cast<int>(device->get_user_family_type()) : 0;
}

bool name_of_family(const std::string& name, int family)
{
    return PGM_NAME_INFO::IS_FAMILY(name, static_cast<DEV_FAMILY_ENUM>(family));
}

}  // namespace


// Writes the comment header and then the NOTE statements. Most per-device values are comma lists
// in chain order with "-" where a device has nothing to say, so the position in the list still
// identifies the device. TARGET is different: it lists device numbers. The bits of kinds choose
// the frequency notes, the saved variables and KEY_SECURE.
void PGMIO_JAM::jam2_generate_notes(int kinds, std::ostream& out)
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    const std::uint32_t n = chain.size();
    // These switches keep varying text out of the output: pgmio_regtest drops the device comments,
    // CREATOR and DATE, while pgmio_chiptest drops CREATOR, DATE and CHECKSUM.
    const bool regtest = cfg_is_on("pgmio_regtest", false);
    const bool chiptest = cfg_is_on("pgmio_chiptest", false);
    const bool update = m_rmt_upd_file || m_local_upd_file;
    const unsigned mask = static_cast<unsigned>(kinds);

    out << "\n";
    if (!regtest)
    {
        for (std::uint32_t k = 0; k < n; ++k)
        {
            // The apostrophe starts a STAPL comment that runs to the end of the line. Devices are
            // numbered from 1 here and in TARGET, though k starts at 0.
            out << "'Device #" << k + 1 << ": " << pgmio_jam_safe_text(chain.name(k));
            if (!update)
            {
                struct stat st;
                const std::string pof = chain.info(k) != nullptr ? chain.info(k)->get_pof_filename().fullpath() : "";
                // stat comes last, so it runs only for a loaded device with a path, and st is read
                // only in the branch where stat succeeded.
                if (!chain.loaded(k) || pof.empty() || ::stat(pof.c_str(), &st) != 0)
                {
                    out << " - no programming file";
                }
                else
                {
                    std::tm local{};
                    const std::time_t mtime = st.st_mtime;
                    localtime_r(&mtime, &local);
                    char text[64];
                    // asctime_r needs at least 26 bytes and ends its text with a newline. Together
                    // with the newline written after the branch, that leaves a blank line behind
                    // each device that has a file.
                    asctime_r(&local, text);
                    out << " - " << pgmio_jam_safe_text(pof) << " " << text;
                }
            }
            out << "\n";
        }
    }
    out << "\n";
    if (!regtest && !chiptest)
    {
        note(out, "CREATOR", "TORVANE OSTRA JAM COMPOSER " + gen_get_version_text());
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[32];
        // tm_year counts from 1900 and tm_mon from 0, so year 124, month 2, day 5 is written as
        // "2024/03/05".
        std::snprintf(date, sizeof date, "%04u/%02u/%02u", unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1),
                      unsigned(local.tm_mday));
        note(out, "DATE", date);
    }

    std::string devices;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        std::string name = chain.name(k);
        if (PGM_NAME_INFO::IS_FAMILY_ANY_ES(name, static_cast<DEV_FAMILY_ENUM>(57)))
            name = PGM_NAME_INFO::remove_es_syntax(name);
        devices += (k ? ", " : "") + name;
    }
    note(out, "DEVICE", devices);

    // The limits lie one percent either side of the nominal value: 99000 to 101000 around 100000,
    // or 9900 to 10100 around 10000 when bit 0x800 is set too.
    if (mask & 0x100)
    {
        const bool slow = mask & 0x800;
        note(out, "NOM_FREQUENCY", slow ? "10000" : "100000");
        note(out, "MAX_FREQUENCY", slow ? "10100" : "101000");
        note(out, "MIN_FREQUENCY", slow ? "9900" : "99000");
    }

    // One element for which is_ekp holds and whose family is not 44 is enough to set this for the
    // whole chain. The note is written with "0" otherwise, not left out.
    bool need_frequency = false;
    for (std::uint32_t k = 0; k < n; ++k)
        need_frequency |= chain.element(k)->is_ekp(false) &&
                          static_cast<int>(chain.device(k)->get_family_type()) != 44;
    note(out, "NEED_FREQUENCY_CONTROL", need_frequency ? "1" : "0");

    // For an update write with device 1 loaded from a.pof, device 2 not loaded and the base file
    // b.pof, the value reads "Difference between a.pof, - and b.pof".
    std::string files;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        files += k ? ", " : "";
        if (chain.loaded(k))
            files += (update ? "Difference between " : "") + chain.info(k)->get_pof_filename().filename();
        else
            files += "-";
    }
    if (update)
        files += " and " + m_old_rmt_base_file;
    note(out, "FILE", files);

    // Unloaded devices are skipped, so the separator depends on whether something was already
    // written and not on k. Devices 1 and 3 loaded out of three give "1, 3".
    std::string targets;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        if (chain.loaded(k))
            targets += (targets.empty() ? "" : ", ") + std::to_string(k + 1);
    }
    note(out, "TARGET", targets);

    std::string idcodes;
    for (std::uint32_t k = 0; k < n; ++k)
        idcodes += (k ? ", " : "") + hex8(chain.idcode(k));
    note(out, "IDCODE", idcodes);

    // A code is listed only when the device has a programming file and the code is not zero. If no
    // device qualifies, the list would be all "-" and the note is left out.
    std::string usercodes;
    bool any_usercode = false;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
        const bool has_pof = chain.info(k) != nullptr && !chain.info(k)->get_pof_filename().fullpath().empty();
        const std::uint32_t code = image != nullptr ? image->get_jtag_user_code() : 0;
        usercodes += k ? ", " : "";
        if (has_pof && code != 0)
        {
            usercodes += hex8(code);
            any_usercode = true;
        }
        else
        {
            usercodes += "-";
        }
    }
    if (any_usercode)
        note(out, "USERCODE", usercodes);

    // A checksum of 0 counts as none and is written as "-". As with USERCODE, the note appears
    // only if at least one device has a real value.
    if (!chiptest)
    {
        std::string checksums;
        bool any_checksum = false;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const std::uint32_t checksum = chain.element(k)->get_checksum(true);
            checksums += (k ? ", " : "") + (checksum ? hex8(checksum) : std::string("-"));
            any_checksum |= checksum != 0;
        }
        if (any_checksum)
            note(out, "CHECKSUM", checksums);
    }

    note(out, "SAVE_DATA", "DEVICE_DATA");
    // Unconditional names are mixed with names picked by bits of kinds, and the order is fixed.
    // With only bit 0x10 set the list is V0, A12, A13, A25, A42, A93, A43, A92, A94, A95, A105,
    // A109, A111. V0, A12, A13, A25, A43, A105, A109 and A111 are declared by
    // jam2_generate_global_data, so renaming one there means renaming it here.
    std::string variables = "V0, A12, A13";
    if (mask & 0x1)
        variables += ", A21, A22";
    if (mask & 0x2)
        variables += ", A23, A24";
    variables += ", A25";
    if (mask & 0x10)
        variables += ", A42, A93";
    variables += ", A43, A92, A94, A95";
    if (mask & 0x4)
        variables += ", A50";
    if (mask & 0x8)
        variables += ", A53";
    if (mask & 0x20)
        variables += ", A62, A63";
    if (mask & 0x40)
        variables += ", A99, A100";
    if (mask & 0x80)
        variables += ", A103, A104";
    if (mask & 0x200)
        variables += ", A112";
    variables += ", A105";
    if (mask & 0x800)
        variables += ", A108";
    if (mask & (0x100 | 0x400))
        variables += ", A110";
    variables += ", A109, A111";
    note(out, "SAVE_DATA_VARIABLES", variables);
    // Bit 0x1000 has an effect only together with 0x100. Without 0x100 the note is absent, which
    // is not the same as "DISABLED".
    if (mask & 0x100)
        note(out, "KEY_SECURE", (mask & 0x1000) ? "ENABLED" : "DISABLED");
}

namespace {

// The declared size is the number of values, so {3, 5} under the name A12 becomes "INTEGER A12[2]
// = 3, 5;".
void array_statement(std::ostream& out, const char* name, const std::vector<std::int64_t>& values)
{
    out << "INTEGER " << name << "[" << values.size() << "] =";
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i ? ", " : " ") << values[i];
    out << ";\n";
}

// Turns a device's m_mode into its bit of the A13 flag word. The values are not a plain shift: 4
// becomes 0x20 and 8 becomes 0x100. Mode 64 depends on the die as well, giving 0x5000 for dies
// 662, 664 and 407 and 0x4000 for others. A mode not listed adds no flag.
std::uint32_t mode_code(std::uint32_t mode, int die)
{
    switch (mode)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 0x20;
    case 8:
        return 0x100;
    case 16:
        return 0x200;
    case 32:
        return 0x800;
    case 64:
        return 0x4000 | ((die == 662 || die == 664 || die == 407) ? 0x1000 : 0);
    case 128:
        return 0x8000;
    case 1024:
        return 0x20000;
    case 2048:
        return 0x40000;
    default:
        return 0;
    }
}

}  // namespace

// Collects all the per-device values in one pass over the chain and writes the arrays after it, so
// a device that fails leaves only the V lines in the stream. Every vector but a61 must get exactly
// one entry per device, because the position in the array is the device's index in the chain.
bool PGMIO_JAM::jam2_generate_global_data(std::ostream& out)
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    const std::uint32_t n = chain.size();
    // The count is widened to a signed type before the subtraction, so an empty chain gives -1 and
    // not 4294967295.
    out << "INTEGER V0 = " << n << ";\n"
        << "INTEGER V1 = " << std::int64_t(n) - 1 << ";\n"
        << "BOOLEAN V185 = " << (m_rmt_upd_file ? 1 : 0) << ";\n"
        << "BOOLEAN V193 = " << ((m_local_upd_file || m_diff_pof) ? 1 : 0) << ";\n";

    std::vector<std::int64_t> a12, a105, a59, a60, a136, a61, a13, a147, a25, a43, a109, a111, a125, a186;
    bool any_quillstoke = false;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = chain.element(k);
        const ZUR_UROICE* device = chain.device(k);
        const bool quillstoke = element->is_quillstoke(false);
        const bool pcf = chain.has_pcf(k);
        const PGMIO_PCF_FILE_INFO* first = pcf ? chain.file_info(k) : nullptr;
        // For a quillstoke element the device type and mode come from constant set 1 instead of
        // set 0, while the JTAG constants below still come from first.
        const PGMIO_PCF_FILE_INFO* mode_info = pcf ? chain.file_info(k, quillstoke ? 1 : 0) : nullptr;
        // The lookups above can mark the write failed, so the flag is tested before their pointers
        // are used.
        if (m_failed)
            return false;
        any_quillstoke |= quillstoke && pcf;
        // A device without constant data, such as one that is only passed through, gets type 0 and
        // takes part in the chain all the same.
        a12.push_back(mode_info ? mode_info->get_device_constants()->m_jam_device_type : 0);

        if (chain.is_flash_loader(k))
        {
            // For a flash loader A12 keeps the type from the element's own constants, and A105
            // adds the type from the loader's constants.
            const PGMIO_PCF_FILE_INFO* loader = chain.loader_file_info(k);
            if (loader == nullptr)
                return false;
            a105.push_back(loader->get_device_constants()->m_jam_device_type);
        }
        else
        {
            a105.push_back(0);
        }

        const int family = static_cast<int>(device->get_family_type());
        PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
        const PGMIO_JTAG_CONSTANTS* jtag_constants = first ? first->get_jtag_constants() : nullptr;
        // Having no constant set at all is allowed and gives zeros below. Having a set without
        // JTAG constants means the data is incomplete, and the write stops.
        if (first != nullptr && jtag_constants == nullptr)
        {
            fail_device_data(chain.name(k));
            return false;
        }
        // Three bits are counted for each boundary-scan cell, so 100 cells give 300. The families
        // excluded here, fbgen-flow devices and devices without a BSR use the length from the JTAG
        // constants, or 0 without them.
        if (bsr != nullptr && family != 45 && family != 51 && family != 9 && family != 47 && !device->get_fbgen_flow())
            a59.push_back(3 * std::int64_t(bsr->n_bsr_cells()));
        else
            a59.push_back(jtag_constants ? jtag_constants->m_dr_length : 0);
        a60.push_back(jtag_constants ? jtag_constants->m_condone_index : 0);
        a136.push_back(jtag_constants ? jtag_constants->m_nstatus_index : 0);

        // IDCODE table.
        const PGM_JTAG_INFO* jtag = device->jtag_info();
        // A61 holds records of varying length, each made of the codes followed by their count. A
        // device with one code, one without data and an fbgen device with codes X and Y give:
        // code, 1, 0, X, Y, 2. Since the count comes last, the records can be told apart only by
        // walking from the end of the array.
        if (device->is_dovrel_provided() && jtag != nullptr)
        {
            if (device->get_fbgen_flow())
            {
                // An empty code list would produce a bare 0, the same record as a device without
                // IDCODE data, so it is refused instead.
                if (jtag->n_idcodes() == 0)
                {
                    fail_device_data(chain.name(k));
                    return false;
                }
                for (unsigned long i = 0; i < jtag->n_idcodes(); ++i)
                    a61.push_back(jtag->idcode(static_cast<unsigned>(i)).m_idcode);
                a61.push_back(static_cast<std::int64_t>(jtag->n_idcodes()));
            }
            else
            {
                a61.push_back(chain.idcode(k));
                a61.push_back(1);
            }
        }
        else
        {
            a61.push_back(0);
        }

        // Device flags.
        const std::string name = chain.name(k);
        // The calls below need somewhere to store this result, but the flags depend on their
        // return values alone.
        bool is_family = false;
        std::uint32_t flags = mode_info ? mode_code(mode_info->get_device_constants()->m_mode,
                                                    static_cast<int>(device->get_die_type()))
                                        : 0;
        // This assignment replaces the mode bits, while the tests after it add to the word. It
        // must therefore stay ahead of them.
        if (element->is_ekp_quillstoke(&is_family) && !element->is_quillstoke(true))
            flags = 0x40000;
        if (chain.is_flash_loader(k))
            flags |= 0x8000;
        if (element->is_pfl())
            flags |= 0x400;
        // Bit 4 marks a device that the write acts on: loaded, selected for examination or
        // selected for blank check. jam2_generate_temp_data uses the same condition for target,
        // and the two must stay alike or the work arrays will not fit the flagged devices.
        if ((m_exam_only_file && element->get_position() == int(m_exam_device_index)) ||
            (m_blank_check_only_file && element->get_operation_mask() == 4) || chain.loaded(k))
            flags |= 4;
        if (bsr != nullptr && bsr->use_isp_clamp())
            flags |= 0x2000;
        if ((chain.info(k) != nullptr && chain.info(k)->is_obj_security()) || element->is_ekp(false) ||
            element->is_ekp_quillstoke(&is_family))
            flags |= 0x10;
        if (name_of_family(name, 40) || name_of_family(name, 53) || name_of_family(name, 51))
            flags |= 0x40;
        bool sram_quillstoke = element->is_sram_quillstoke(&is_family);
        for (int f : {56, 16, 14, 53, 6, 49, 50, 55, 54})
        {
            if (name_of_family(name, f))
                flags |= 0x80;
        }
        if (sram_quillstoke)
            flags |= 0x80;
        if (family == 46)
            flags |= 0x10000;
        // The speed-mode member is set while the driver sizes the registers, in size_quillstoke,
        // so sizing has to come before this call. An SRAM image gets 0x80000 here and skips the
        // speed-mode test, which would add 0x20 as well.
        if (sram_quillstoke)
            flags |= 0x80000;
        else if (element->is_quillstoke(true) && m_quillstoke_speed_mode)
            flags |= 0x80000 | 0x20;
        a13.push_back(flags);

        // A second flag word, in which bits from several tests can combine. Going by the family
        // tests alone, family 51 gets 0x49, or 0x41 when is_es_pof holds, and families 8, 9 and 18
        // get 0x48.
        std::uint32_t family_flags = 0;
        if (name_of_family(name, 51))
            family_flags |= 1 | 0x40;
        if (element->jebroves_special_treat(3))
            family_flags |= 2;
        if (name_of_family(name, 6) || name_of_family(name, 49) || name_of_family(name, 50))
            family_flags |= 4;
        if ((name_of_family(name, 51) && !element->is_es_pof()) || name_of_family(name, 9) ||
            name_of_family(name, 8) || name_of_family(name, 18))
            family_flags |= 8;
        if (ZUR_UROICE_INDEX::is_hlr_brannow_device(name))
            family_flags |= 0x10;
        if (name_of_family(name, 44))
            family_flags |= 0x20;
        if (name_of_family(name, 9) || name_of_family(name, 8) || name_of_family(name, 18))
            family_flags |= 0x40;
        a147.push_back(family_flags);

        a25.push_back(jtag != nullptr ? device->ir_length() : 0);

        const std::uint32_t size = element->get_bitstream_size(true);
        // A size below 2 is written as 0, with no padding added. Otherwise the filler bits and a
        // fixed tail are included: 1000 bits with 64 filler bits give 1240, or 1096 when
        // IS_ANY_PLOV10K holds. The sum is made in 64 bits so it cannot wrap at 32.
        a43.push_back(size < 2 ? 0
                               : std::int64_t(size) + m_n_filler_bits +
                                     (PGM_NAME_INFO::IS_ANY_PLOV10K(name) ? 32 : 176));

        const PGMIO_BITFIELD* image = element->get_bitfield();
        const bool key_file = element->is_ekp(false);
        // Fuse and key counts are taken from the image only for a key file. For other devices both
        // stay 0, and a count below 2 is also written as 0.
        const std::uint32_t fuse = (key_file && image) ? image->get_n_fuse_bits() : 0;
        const std::uint32_t key = (key_file && image) ? image->get_n_key_bits() : 0;
        a109.push_back(fuse < 2 ? 0 : fuse);
        a111.push_back(key < 2 ? 0 : key);
        a125.push_back((key_file && image && device->get_info()) ? device->get_info()->aes_n_verify_bits : 0);

        // Quillstoke flash code.
        if (family_of(device) != 61)
        {
            a186.push_back(0);
        }
        else
        {
            const auto* tree = device->get_pcf_info() ? device->get_pcf_info()->get_pcf_file_info(device->get_pcf())
                                                      : nullptr;
            // The flash constants are taken from constant set 1, so a tree with fewer than two
            // sets leaves flash null. The width then stays 0 and the device is refused below.
            const PGMIO_INTERNAL_FLASH_CONSTANTS* flash =
                (tree && tree->size() > 1 && (*tree)[1]) ? (*tree)[1]->get_internal_flash_constants() : nullptr;
            std::uint32_t width = 0;
            // The null test sits in the loop condition, so missing flash data simply skips the
            // loop. If several blocks have the enum value 8, the last one decides the width.
            for (std::uint32_t b = 0; flash != nullptr && b < flash->m_block_count; ++b)
            {
                if (flash->m_block_enums[b] == 8)
                    width = flash->m_block_sizes[b];
            }
            const int variant = device->get_family_variant();
            // The variant picks the base code and a width of 128 adds 0x200. Variant 31 gives 120
            // at width 64 and 632 at width 128.
            const int code = (variant == 31 || variant == 34)   ? 120
                             : (variant == 32 || variant == 35) ? 124
                             : (variant == 33 || variant == 36) ? 126
                                                                : 0;
            // Both parts must be known. A different width or an unlisted variant stops the write,
            // since a code made from half the data would still look valid.
            if ((width != 64 && width != 128) || code == 0)
            {
                fail_device_data(chain.name(k));
                return false;
            }
            a186.push_back(code + (width == 128 ? 0x200 : 0));
        }
    }
    m_algorithm = 256;
    array_statement(out, "A12", a12);
    array_statement(out, "A105", a105);
    array_statement(out, "A59", a59);
    array_statement(out, "A60", a60);
    // a136 is filled for every device but declared only when a quillstoke element with constant
    // data is in the chain.
    if (any_quillstoke)
        array_statement(out, "A136", a136);
    array_statement(out, "A61", a61);
    array_statement(out, "A13", a13);
    array_statement(out, "A147", a147);
    array_statement(out, "A25", a25);
    array_statement(out, "A43", a43);
    array_statement(out, "A109", a109);
    array_statement(out, "A111", a111);
    array_statement(out, "A125", a125);
    array_statement(out, "A186", a186);
    // A stream error makes the method return false even though no device failed, and no message is
    // posted for it here.
    return out.good();
}

// Declares the work arrays without initial values. Their sizes depend on how many bits the whole
// chain shifts in each mode, so all devices are added up first and the totals checked before the
// last group of declarations is written.
bool PGMIO_JAM::jam2_generate_temp_data(std::ostream& out)
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    const std::uint32_t n = chain.size();
    std::uint64_t ir_max = 0;
    std::uint64_t ir_sum = 0;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        // The JTAG data must be there before the instruction length is used, and one device
        // without it stops the write, because every device in the chain counts in the sum.
        if (chain.device(k)->jtag_info() == nullptr)
        {
            fail_device_data(chain.name(k));
            return false;
        }
        const std::uint64_t ir = chain.device(k)->ir_length();
        ir_max = std::max(ir_max, ir);
        ir_sum += ir;
    }
    for (const char* name : {"A17", "A48", "A52", "A113", "A153"})
        out << "INTEGER " << name << "[" << n << "];\n";
    // A32 grows with the sum of the instruction lengths and the others with the longest one.
    // Lengths 10 and 6 give A18[21], A32[66], A33[10] and A39[10].
    out << "BOOLEAN A18[" << ir_max + 11 << "];\n"
        << "BOOLEAN A32[" << ir_sum + 50 << "];\n"
        << "BOOLEAN A33[" << ir_max << "];\n"
        << "BOOLEAN A39[" << ir_max << "];\n";

    // The number in each name is the m_mode it belongs to, and the last letter tells which length
    // is added up: a for m_n_adsr_bits, m for m_n_mcsc_bits and w for m_n_wlsr_bits.
    std::uint64_t s1a = 0, s1m = 0, s1w = 0, s2a = 0, s2m = 0, s2w = 0, s8a = 0, s8m = 0, s8w = 0, s16a = 0, s16m = 0;
    std::uint64_t s32a = 0, s32m = 0, s32w = 0, s64m = 0, s64w = 0, s128m = 0, s128w = 0, x = 0, f = 0;
    bool any_sfl_target = false;
    // A negative length counts as 0. Converted directly to unsigned, it would become a huge size.
    auto bits = [](std::int32_t v) { return v > 0 ? std::uint64_t(v) : 0; };
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const bool loader = chain.is_flash_loader(k);
        const PGMIO_PCF_FILE_INFO* mode_info = nullptr;
        if (chain.has_pcf(k))
            mode_info = loader ? chain.loader_file_info(k) : chain.file_info(k);
        if (m_failed)
            return false;
        const PGMIO_DEVICE_CONSTANTS* c = mode_info ? mode_info->get_device_constants() : nullptr;
        const std::uint32_t m = c ? c->m_mode : 0;
        const PGM_CHAIN_ELEMENT* element = chain.element(k);
        const bool target = chain.loaded(k) ||
                            (m_exam_only_file && element->get_position() == int(m_exam_device_index)) ||
                            (m_blank_check_only_file && element->get_operation_mask() == 4);
        const std::uint64_t adsr = c ? bits(c->m_n_adsr_bits) : 0;
        const std::uint64_t mcsc = c ? bits(c->m_n_mcsc_bits) : 0;
        const std::uint64_t wlsr = c ? bits(c->m_n_wlsr_bits) : 0;
        // Without constants there is no register length to use, so such a device is counted like a
        // bypassed one even if it is a target.
        const bool t = target && c != nullptr;
        // Each sum is the length of the chain's data path in one mode. A target in that mode adds
        // its register, every other device the single bit of its bypass register. A mode 1 target
        // with 500 bits beside one other device makes s1a 501.
        s1a += (t && m == 1) ? adsr : 1;
        s1m += (t && m == 1) ? mcsc : 1;
        s1w += (t && m == 1) ? wlsr : 1;
        s2a += (t && m == 2) ? adsr : 1;
        s2m += (t && m == 2) ? mcsc : 1;
        s2w += (t && m == 2) ? wlsr : 1;
        s8a += (t && m == 8) ? adsr : 1;
        s8m += (t && m == 8) ? mcsc : 1;
        s8w += (t && m == 8) ? wlsr : 1;
        s16a += (t && m == 16) ? adsr : 1;
        s16m += (t && m == 16) ? mcsc : 1;
        s32a += (t && m == 32) ? adsr : 1;
        s32m += (t && m == 32) ? mcsc : 1;
        s32w += (t && m == 32) ? wlsr : 1;
        // The whole path is counted five times in this mode, so a bypassed device adds 5 here and
        // not 1.
        s64m += (t && m == 64) ? 5 * mcsc : 5;
        s64w += (t && m == 64) ? wlsr : 1;
        // Only targets are added here. The bypass bits follow after the loop, and any_sfl_target
        // lets them be added only if the mode occurs at all.
        if (t && m == 128)
        {
            s128m += mcsc + 31;
            s128w += wlsr;
            any_sfl_target = true;
        }
        if (t && m == 16)
            x += 9;
        if (t && m == 32)
            x += 59;
        // These devices are measured by the m_dr_length of their own constant set, even where
        // mode_info came from the loader. The longest one counts, not the sum.
        if (target && (m == 4 || loader) && chain.has_pcf(k))
        {
            const PGMIO_PCF_FILE_INFO* own = chain.file_info(k);
            if (own == nullptr || own->get_jtag_constants() == nullptr)
            {
                fail_device_data(chain.name(k));
                return false;
            }
            f = std::max<std::uint64_t>(f, own->get_jtag_constants()->m_dr_length);
        }
    }
    // One bit is added for every device, targets included. In a chain of three with one target of
    // 100 MCSC and 200 WLSR bits, s128m becomes 100 + 31 + 3 = 134 and s128w becomes 203.
    if (any_sfl_target)
    {
        s128m += n;
        s128w += n;
    }
    const std::uint64_t w = std::max({s1w, s2w, s8w, s32w, s64w, s128w});
    // This one size serves both A31 and A57, so it takes the largest need of all modes, some of
    // them with several paths' worth of bits. The n + 31 term keeps a minimum that grows with the
    // chain.
    const std::uint64_t g = std::max({std::uint64_t(n) + 31, 50 * s2m, 10 * s1m, s8m, s16m, s32m, s64m, s128m, 3 * x});
    const std::uint64_t l = std::max({w, s1a, s8a, s16a, s32a, s64m, s128m, f, g});
    // The order here must match the declarations below, which pick the sizes by index. A single
    // device that is no target gives 5, 5, 1, 50, 50, 50, 80 and 50, where the 50 comes from 50 *
    // s2m with s2m at 1.
    const std::uint64_t sizes[] = {5 * s1a, 5 * s2a, w, g, g, l, std::max<std::uint64_t>(l, 80), l};
    // The sums are kept in 64 bits so that a size beyond 32 bits is noticed here and does not wrap
    // to a small array. The total belongs to the whole chain, so the message names the first
    // device, or nothing for an empty chain.
    for (std::uint64_t size : sizes)
    {
        if (size > 0xFFFFFFFFu)
        {
            fail_device_data(n ? chain.name(0) : std::string());
            return false;
        }
    }
    out << "BOOLEAN A26[" << sizes[0] << "];\n"
        << "BOOLEAN A27[" << sizes[1] << "];\n"
        << "BOOLEAN A28[" << sizes[2] << "];\n"
        << "BOOLEAN A31[" << sizes[3] << "];\n"
        << "BOOLEAN A57[" << sizes[4] << "];\n"
        << "BOOLEAN A29[" << sizes[5] << "];\n"
        << "BOOLEAN A45[" << sizes[6] << "];\n"
        << "BOOLEAN A30[" << sizes[7] << "];\n";
    return out.good();
}
