// Chain description files: the dialect switch and the CDF, FCF and JCF readers.
#include "pgmio_cdf.h"

#include "dstr_enums.h"
#include "fio.h"
#include "gen.h"
#include "gfpdb.h"
#include "jsrv.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_cdf_ifile.h"
#include "pgmio_cdf_internal.h"
#include "pgmio_decimal.h"
#include "pgmio_image_sources.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_name_tables.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
constexpr int FAMILY_ASC = 10;        // active-serial configuration devices
constexpr int FAMILY_ULVEK_CFI = 34;  // CFI flash memories
constexpr std::size_t MAX_LIST = 16;  // secondary devices, PFL paths, child masks per line

// A null device belongs to no family, so the result of lookup_device can be passed in unchecked.
bool is_family(const ZUR_UROICE* device, int family)
{
    return device != nullptr && static_cast<int>(device->get_user_family_type()) == family;
}

bool is_cfi_flash(const std::string& name)
{
    return !name.empty() && is_family(ZUR_UROICE_INDEX::lookup_device(name), FAMILY_ULVEK_CFI);
}

// One device line of a CDF as read.
struct CDF_LINE
{
    std::string action;
    std::string part;
    std::string dir;
    std::string file;
    // False when the line ends before "mfrspec"; the operation mask then comes from the action
    // code instead of `mask`.
    bool has_mfrspec = false;
    std::uint32_t mask = 0;
    // The first entry is whatever name follows "sec_device"; later entries are the tokens after it
    // that begin with "cfi", up to MAX_LIST in all.
    std::vector<std::string> sec_names;
    unsigned sec_count = 0;
    std::vector<std::uint32_t> child_masks;
    std::string ips;
    std::string ekp;
    // Either empty, when the line has no "pflpath", or one entry per secondary device in the order
    // of `sec_names`, with a single entry when there is none. An entry may be an empty string,
    // meaning no image for that flash.
    std::vector<std::string> pfl;
    std::string sfl;
    std::string prpof;
    std::uint32_t prpof_mask = 0;
    // Needed because 0 can be read as a mask and so cannot also stand for "not given".
    bool has_prpof_mask = false;
};

// SYNTAX leaves the message to the caller, which knows the line number; FAIL means the refusal is
// already dealt with and the caller only has to free what it built.
enum class STEP
{
    OK,
    SYNTAX,
    FAIL
};

// When `tok` is `key`, the next token goes to `value` and `tok` moves past it.
void take(PGMIO_CDF_IFILE& in, std::string& tok, const char* key, std::string& value)
{
    // With any other token nothing is read and `value` keeps its content. Calling this for one key
    // after another therefore accepts optional keys, but only in the order of the calls.
    if (tok == key)
    {
        value = in.next();
        tok = in.next();
    }
}

// Reads the tokens of one line after "p"; `tok` is left at the token after the line.
STEP parse_cdf_line(PGMIO_CDF_IFILE& in, std::string& tok, const std::string& default_mfr, CDF_LINE& line)
{
    if (in.next() != "actioncode")
        return STEP::SYNTAX;
    line.action = in.next();
    if (in.next() != "device")
        return STEP::SYNTAX;
    // The token is read ahead because "mfrcode" is optional: pgmio_cdf_read_mfr steps past it when
    // present, and either way `tok` should then be "partname".
    tok = in.next();
    if (!pgmio_cdf_read_mfr(in, tok, default_mfr))
        return STEP::SYNTAX;
    if (tok != "partname")
        return STEP::SYNTAX;
    line.part = in.next();
    if (line.part.empty())
        return STEP::SYNTAX;
    tok = in.next();
    take(in, tok, "path", line.dir);
    take(in, tok, "file", line.file);
    // A line may stop here. `tok` then already holds the start of what follows, such as the next
    // "p" or "chainend", and goes back to the caller unread.
    if (tok != "mfrspec")
        return in.failed() ? STEP::SYNTAX : STEP::OK;
    line.has_mfrspec = true;
    if (in.next() != "opmask" || !in.read_number(line.mask))
        return STEP::SYNTAX;
    tok = in.next();
    if (tok == "sec_device")
    {
        line.sec_names.push_back(in.next());
        tok = in.next();
        // There is no count in front of the list, so it runs for as long as tokens begin with
        // "cfi". For "sec_device cfi_a cfi_b child_opmask" the first name is already stored, the
        // loop adds cfi_b and stops at child_opmask, giving a count of 2.
        if (pgmio_cdf_starts_with_nocase(tok, "cfi"))
        {
            while (pgmio_cdf_starts_with_nocase(tok, "cfi"))
            {
                // The first name counts towards the limit: with 16 names held, a 17th is a syntax
                // error.
                if (line.sec_names.size() >= MAX_LIST)
                    return STEP::SYNTAX;
                line.sec_names.push_back(tok);
                tok = in.next();
            }
        }
        line.sec_count = static_cast<unsigned>(line.sec_names.size());
    }
    if (tok == "child_opmask")
    {
        std::uint32_t k = 0;
        // The count is checked before the loop trusts it, so a huge number cannot drive the reads.
        // Zero is accepted and leaves the list empty.
        if (!in.read_number(k) || k > MAX_LIST)
            return STEP::SYNTAX;
        for (std::uint32_t i = 0; i < k; ++i)
        {
            std::uint32_t m = 0;
            if (!in.read_number(m))
                return STEP::SYNTAX;
            line.child_masks.push_back(m);
        }
        tok = in.next();
    }
    if (tok == "fullpath")
    {
        // A full path replaces both "path" and "file". The directory has to be emptied because the
        // builder simply joins the two strings.
        line.dir.clear();
        line.file = in.next();
        tok = in.next();
    }
    take(in, tok, "ipspath", line.ips);
    take(in, tok, "ekppath", line.ekp);
    if (tok == "pflpath")
    {
        // The paths follow one another without a key between them, so the number to read comes
        // from the secondary devices: three flashes take three tokens, and a line with no flash
        // still takes one. A wrong count would make a path be read as the next key.
        const unsigned n = line.sec_count > 0 ? line.sec_count : 1;
        for (unsigned i = 0; i < n; ++i)
            line.pfl.push_back(in.next());
        tok = in.next();
    }
    take(in, tok, "sflpath", line.sfl);
    take(in, tok, "prpofpath", line.prpof);
    if (tok == "prpofopmask")
    {
        if (!in.read_number(line.prpof_mask))
            return STEP::SYNTAX;
        line.has_prpof_mask = true;
        tok = in.next();
    }
    return in.failed() ? STEP::SYNTAX : STEP::OK;
}

// Whether a flash-loader image named by the file can be read as one: a file, not a folder, whose
// full path is longer than its extension.  Others are reported as missing.
bool pfl_file_usable(const std::string& pfl)
{
    return FIO_FILE_SYSTEM::exists(pfl) && !FIO_FILE_SYSTEM::is_directory(pfl) && FIO_PATH(pfl).fullpath().size() > 4;
}

// A child file's image is attached from a full path of more than four characters (a name and
// its extension); a shorter one names no file the chain element can take.
bool child_path_usable(const FIO_PATH& path)
{
    if (path.fullpath().size() > 4)
        return true;
    pgmio_cdf_post(msg_EPGMIO_CANT_LOAD_CHILD_FILE(path.fullpath()));
    return false;
}

// Why the serial flash `name` could not be set up behind the element: a flash neither the
// catalogue nor the serial-flash database knows, the element's loader image missing from the
// installation, or an image that could not be taken (the data file `data` then cannot be
// attached).
void report_unset_flash(const PGM_CHAIN_ELEMENT& element, const std::string& name, const FIO_PATH& data)
{
    // The catalogue is asked with the upper-case name, the serial-flash database with the name as
    // written.
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    GFPDB_QSPI_MGR database;
    // A flash the database marks as legacy counts as not being in it.
    const bool in_database = database.device_exist_in_db(name, true) && !database.device_is_legacy(name, true);
    const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(upper);
    if (flash == nullptr && !in_database)
    {
        pgmio_cdf_post(msg_EPGMIO_UNSUPPORTED_DEVICE(upper));
        return;
    }
    // A catalogue flash without a constant set: the set-up said so itself.
    if (!in_database && flash != nullptr)
    {
        const std::vector<PGMIO_PCF_FILE_INFO*>* sets =
            pgmio_device_has_pcf_info(*flash) ? pgmio_device_pcf_file_info(*flash) : nullptr;
        if (sets == nullptr || sets->empty() || sets->front() == nullptr)
            return;
    }
    // Stays empty when the element has no device, which leads to the "cannot locate" message below
    // with an empty path.
    FIO_PATH helper;
    if (element.get_device() != nullptr)
        PGM_CHAIN_ELEMENT::get_helper_filename(element.get_device(), &helper, false, nullptr);
    if (helper.fullpath().empty() || !FIO_FILE_SYSTEM::exists(helper.fullpath()))
        pgmio_cdf_post(msg_EPGMIO_CANNOT_LOCATE_SFL_IMAGE(helper.fullpath()));
    else
        pgmio_cdf_post(msg_EPGMIO_CANT_LOAD_CHILD_FILE(data.fullpath()));
}

// `quiet_missing` does not silence the report; it selects the partial-file message, which names
// only the image and not the chain file.
void report_missing_pfl(const std::string& pfl, const FIO_PATH& cdf_path, bool quiet_missing)
{
    if (!quiet_missing)
        pgmio_cdf_post(msg_EPGMIO_MISSING_FILE(pfl, PGMIO_CDF_KIND_NAME, cdf_path.fullpath()));
    else
        pgmio_cdf_post(msg_EPGMIO_PARTIAL_MISSING_FILE(pfl));
}

// Builds the element of one line; a SYNTAX or FAIL answer leaves the element to the caller.
STEP build_cdf_element(const CDF_LINE& line, PGM_CHAIN_ELEMENT* element, const FIO_PATH& cdf_path,
                       bool quiet_missing, unsigned& n_known, bool& asc_seen)
{
    std::uint32_t mask = line.mask;
    // Either part is enough, since "fullpath" fills only the file and leaves the directory empty.
    const bool has_file = !line.dir.empty() || !line.file.empty();
    if (!line.has_mfrspec)
    {
        // Without a mask from the file, the action code supplies it: "cfg" gives 1, "vfy" gives 2
        // and "rd" gives 8. These three work on data, so a line without a file is a syntax error.
        // The codes in the next branch need no file and give 0.
        if (line.action == "cfg" || line.action == "vfy" || line.action == "rd")
        {
            if (!has_file)
                return STEP::SYNTAX;
            mask = line.action == "cfg" ? 1u : line.action == "vfy" ? 2u : 8u;
        }
        else if (line.action == "uid" || line.action == "mid" || line.action == "ign" || line.action == "ext")
            mask = 0;
        else
            return STEP::SYNTAX;
    }
    element->set_operation_mask(mask);

    const std::string sec_name = line.sec_names.empty() ? std::string() : line.sec_names[0];
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(line.part);
    if (device != nullptr)
    {
        if (is_family(device, FAMILY_ASC))
        {
            // Remembered for the whole chain: read_cdf_file checks it against the chain type once
            // all lines are read.
            asc_seen = true;
            // An active-serial device cannot have a secondary device behind it.
            if (!sec_name.empty())
            {
                pgmio_cdf_post(msg_EPGMIO_UNSUPPORTED_CHILD_DEVICE());
                return STEP::FAIL;
            }
        }
        else
            element->set_position(static_cast<int>(n_known));
        // Counts the parts the catalogue knows, including active-serial ones, which take a number
        // without being given a position. A part the catalogue does not know takes no number:
        // known, unknown, known gives the two known parts positions 0 and 1.
        ++n_known;
    }

    if (has_file)
    {
        // The strings are joined with no separator added, so the directory must end with its own.
        element->set_path(FIO_PATH(line.dir + line.file));
        // create_chain_element takes a pointer it may write through, so it gets a copy and the
        // caller's path stays as it was.
        FIO_PATH search = cdf_path;
        if (!PGM_CHAIN_ELEMENT::create_chain_element(element, true, &search, true, PGMIO_CONFIG_SCHEME(0),
                                                     quiet_missing, true))
            return STEP::FAIL;
    }
    else if (device != nullptr)
    {
        // With no file to say what the element is, the catalogue device alone defines it, and an
        // unknown part name is refused below. A line with a file may name an unknown part.
        element->set_device(device);
        if (!element->create_pcf_tree(false))
            return STEP::FAIL;
    }
    else
    {
        pgmio_cdf_post(msg_EPGMIO_UNSUPPORTED_DEVICE(line.part));
        return STEP::FAIL;
    }

    if (!line.ips.empty())
        element->set_ips_path(FIO_PATH(line.ips));
    if (!line.ekp.empty())
        element->set_ekp_path(FIO_PATH(line.ekp));

    // At most one secondary flash: the loader image is optional. Without it only a CFI flash is
    // set up here; a serial flash is left to the later steps.
    if (line.sec_count < 2)
    {
        const std::string pfl = line.pfl.empty() ? std::string() : line.pfl[0];
        if (pfl.empty())
        {
            // is_cfi_flash is false for an empty name, so a line without a secondary device passes
            // through with nothing done.
            if (is_cfi_flash(sec_name))
            {
                std::string name = sec_name;
                element->setup_cfi_child_device(&name, 0, true);
            }
        }
        else if (pfl_file_usable(pfl))
        {
            FIO_PATH pfl_path(pfl);
            // A flash that cannot be set up is refused (its message posted), nothing loaded.
            if (!sec_name.empty())
            {
                if (!element->setup_cfi_child_device(sec_name, pfl_path))
                    return STEP::FAIL;
            }
            else if (element->get_bitfield() != nullptr)
                element->load_child_data(pfl_path, false, 0);
            else
                return STEP::SYNTAX;
        }
        else
            report_missing_pfl(pfl, cdf_path, quiet_missing);
    }
    else
    {
        // Every flash of a list must be one the catalogue knows: the list is set up as a whole.
        for (const std::string& name : line.sec_names)
            if (ZUR_UROICE_INDEX::lookup_device(name) == nullptr)
            {
                pgmio_cdf_post(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
                return STEP::FAIL;
            }
        // The bitfield is copied before the set-up call so that the flash mapping it held
        // beforehand can be merged into the element afterwards. The copy must be deep enough to
        // outlast changes to the original, and it is dropped as soon as the merge is done.
        std::unique_ptr<PGMIO_BITFIELD> copy;
        if (element->get_bitfield() != nullptr)
            copy = std::make_unique<PGMIO_BITFIELD>(*element->get_bitfield());
        // A list that cannot be set up (its message posted) is refused before any file is loaded.
        if (!element->setup_cfi_child_devices(line.sec_names, 0, line.sec_count))
            return STEP::FAIL;
        if (copy)
            element->merge_flash_mapping(copy.get(), 0);
        copy.reset();
        for (unsigned i = 0; i < line.sec_count; ++i)
        {
            // `pfl` is empty when the line had no "pflpath"; each flash is then treated as having
            // no image.
            const std::string pfl = i < line.pfl.size() ? line.pfl[i] : std::string();
            if (pfl.empty())
            {
                if (is_cfi_flash(line.sec_names[i]))
                {
                    std::string name = line.sec_names[i];
                    element->setup_cfi_child_device(&name, 0, i == 0);
                }
            }
            else if (pfl_file_usable(pfl))
            {
                FIO_PATH pfl_path(pfl);
                // The index is selected before the set-up call, so that the image is handled for
                // flash `i` of the list.
                element->set_flash_index(i);
                element->setup_cfi_child_device(line.sec_names[i], pfl_path, i);
            }
            else
                report_missing_pfl(pfl, cdf_path, quiet_missing);
        }
    }

    // A serial flash that cannot be set up is refused with why, and nothing is loaded for it.  A
    // line without a flash name (the writer names none for a flash only the serial-flash database
    // knows) has its data attached to the element's own image, when it has one.
    if (!line.sfl.empty())
    {
        FIO_PATH sfl_path(line.sfl);
        if (!child_path_usable(sfl_path))
            return STEP::FAIL;
        // The set-up call takes a pointer to a string, hence a copy of the constant name.
        std::string name = sec_name;
        // A failed set-up is tolerated in one case only: no flash is named and the element has a
        // bitfield to attach the data to. A named flash that fails is refused even if there is a
        // bitfield, and an unnamed one is refused if there is none.
        if (!element->setup_child_device(&name, 0, true) &&
            (!sec_name.empty() || element->get_bitfield() == nullptr))
        {
            if (sec_name.empty())
                pgmio_cdf_post(msg_EPGMIO_CANT_LOAD_CHILD_FILE(sfl_path.fullpath()));
            else
                report_unset_flash(*element, sec_name, sfl_path);
            return STEP::FAIL;
        }
        // Data is loaded only after the child device has been set up, or after the fallback to the
        // element's own image was accepted.
        element->load_child_data(sfl_path, true, 0);
        element->set_has_sfl_child(true);
    }
    else if (!sec_name.empty() && is_family(ZUR_UROICE_INDEX::lookup_device(sec_name), FAMILY_ASC))
    {
        std::string name = sec_name;
        if (!(line.dir + line.file).empty())
        {
            FIO_PATH data(line.dir + line.file);
            if (!child_path_usable(data))
                return STEP::FAIL;
            if (!element->setup_child_device(&name, 0, true))
            {
                report_unset_flash(*element, sec_name, data);
                return STEP::FAIL;
            }
            element->load_child_data(data, true, 0);
        }
        else
            element->setup_child_device(&name, 0, true);
    }

    if (!line.prpof.empty())
        element->set_prpof(FIO_PATH(line.prpof));
    if (line.has_prpof_mask)
        element->set_prpof_operation_mask(line.prpof_mask);
    // The position in the list is the child's index: the first mask read goes to child 0, the
    // second to child 1.
    for (std::size_t i = 0; i < line.child_masks.size(); ++i)
        element->set_child_operation_mask(line.child_masks[i], static_cast<unsigned>(i));
    return STEP::OK;
}

}  // namespace

// Reads the fixed opening words and any number of default settings. On success `tok` holds the
// first token that is not a setting, normally "p" or "chainend", so the caller must use it before
// reading on. When "defaultmfr" is repeated the last one counts.
bool pgmio_cdf_read_header(PGMIO_CDF_IFILE& in, std::string& tok, std::string& default_mfr)
{
    if (in.next() != "jedecchain" || in.next() != "filerevision" || in.next() != "jesd32a")
        return false;
    for (tok = in.next();; tok = in.next())
    {
        // The default path is read to keep the tokens in step, and its value is dropped.
        if (tok == "defaultpath")
            in.next();
        else if (tok == "defaultmfr")
            default_mfr = in.next();
        else
            break;
    }
    return !in.failed();
}

// A code on the line overrides the default of the header. Only "6e" is accepted, so a line without
// a code in a file without a default is refused, the empty string being no match. `tok` moves on
// only if it was "mfrcode".
bool pgmio_cdf_read_mfr(PGMIO_CDF_IFILE& in, std::string& tok, const std::string& default_mfr)
{
    std::string mfr = default_mfr;
    take(in, tok, "mfrcode", mfr);
    return mfr == "6e";
}

namespace
{
// The number after the first "_" of a "device_<n>" token: 1 or more, 32 bits.
bool device_number(const std::string& tok, std::uint32_t& n)
{
    if (tok.size() < 7 || tok.find("device_") == std::string::npos)
        return false;
    // For "device_3" the underscore is at 6 and the text from 7 on is "3". A prefix with its own
    // underscore, as in "my_device_3", hands "device_3" to the number reader instead, because the
    // first underscore counts.
    const std::size_t at = tok.find('_');
    return pgmio_decimal(tok.substr(at + 1), n) && n >= 1;
}

// Looser than device_number: it spots the start of another entry where a file name or a number was
// expected, which means a token was left out.
bool names_device(const std::string& tok)
{
    return tok.find("device_") != std::string::npos;
}

// Declared ahead because order_entries needs it on its error path.
void free_entries(std::map<std::uint32_t, PGM_CHAIN_ELEMENT*>& entries);

// The JCF/FCF entries by device number, put in chain order; false (with the message, and every
// element destroyed) for a gap.
bool order_entries(std::map<std::uint32_t, PGM_CHAIN_ELEMENT*>& entries, std::vector<PGM_CHAIN_ELEMENT*>& chain)
{
    // Taken before the loop, since every step removes an entry. The keys are distinct and at least
    // 1, so finding all of 1 to n proves there are no others. With keys 1, 2 and 4, n is 3 and the
    // search for 3 fails, so device 3 is reported.
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto it = entries.find(static_cast<std::uint32_t>(i + 1));
        if (it == entries.end())
        {
            pgmio_cdf_post(msg_EPGMIO_INCOMPLETE_CHAIN(static_cast<int>(i + 1)));
            free_entries(entries);
            pgmio_cdf_free_chain(chain);
            return false;
        }
        // Devices are numbered from 1 in the file and from 0 in the chain.
        it->second->set_position(static_cast<int>(i));
        chain.push_back(it->second);
        // An element is in the map or in the chain, never left in both. The error path frees both
        // containers, and an element held twice would be deleted twice.
        entries.erase(it);
    }
    PGMIO_CHECK(entries.empty());
    return true;
}

void free_entries(std::map<std::uint32_t, PGM_CHAIN_ELEMENT*>& entries)
{
    for (auto& entry : entries)
        delete entry.second;
    entries.clear();
}

// Reads the programming file of a JCF or FCF entry into the element.
bool read_entry_file(PGM_CHAIN_ELEMENT& element, const std::string& file, const FIO_PATH& chain_file)
{
    element.set_path(FIO_PATH(file));
    FIO_PATH search = chain_file;
    return PGM_CHAIN_ELEMENT::create_chain_element(&element, true, &search, true, PGMIO_CONFIG_SCHEME(0), false,
                                                   false);
}

std::string jtag_id_text(unsigned long idcode)
{
    // The longest text is 18 characters and the terminator, so 32 is enough. The cast matches the
    // argument to %X, as unsigned long can be wider.
    char text[32];
    std::snprintf(text, sizeof text, "JTAG ID 0x%08X", static_cast<unsigned>(idcode));
    return text;
}

std::string ir_text(unsigned long length)
{
    return "instruction length " + std::to_string(length);
}

}  // namespace

// The chain owns its elements; it is emptied as well, so that no deleted pointer stays behind.
void pgmio_cdf_free_chain(std::vector<PGM_CHAIN_ELEMENT*>& chain)
{
    for (PGM_CHAIN_ELEMENT* element : chain)
        delete element;
    chain.clear();
}

// A text shorter than the prefix does not match. The casts to unsigned char are required because
// tolower is undefined for negative values other than EOF, which a plain char can hold.
bool pgmio_cdf_starts_with_nocase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The extension alone, in either case, selects the reader; the content is not looked at. `update`
// matters only to the JCF reader and `quiet_missing` only to the CDF reader.
bool PGMIO_CDF::read(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode, std::vector<PGM_CHAIN_ELEMENT*>& chain,
                     PGM_UPDATE_DEVICE_CALLBACK update, bool quiet_missing)
{
    std::string ext = path.extension();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ext = "." + ext;
    if (ext == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_JCF_EXT))
        return read_jcf_file(path, mode, chain, update);
    if (ext == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_CDF_EXT))
        return read_cdf_file(path, mode, chain, quiet_missing);
    if (ext == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_FCF_EXT))
        return read_fcf_file(path, mode, chain);
    pgmio_cdf_post(msg_EPGMIO_UNSUPPORTED_CONFIG_FILE(path.fullpath()));
    return false;
}

bool PGMIO_CDF::read_cdf_file(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode,
                              std::vector<PGM_CHAIN_ELEMENT*>& chain, bool quiet_missing)
{
    // The chain must come in empty: the result is moved over it at the end, which would lose the
    // elements it held without deleting them.
    if (!chain.empty())
        PGMIO_INTERNAL_ERROR("chain.size() == 0");
    mode = PGM_PROGRAMMING_MODE_JTAG;
    ZUR_UROICE_INDEX::get_user_device_list();
    PGMIO_CDF_IFILE in(path, PGMIO_CDF_IFILE::KIND_CDF);
    if (!in.is_open())
    {
        pgmio_cdf_post(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
        return true;
    }

    // Owns the elements until the whole file has been accepted. The caller's chain is filled only
    // then, so a refused file leaves it empty.
    std::vector<PGM_CHAIN_ELEMENT*> made;
    auto syntax = [&]() {
        pgmio_cdf_post(msg_EPGMIO_SYNTAX_ERROR(static_cast<int>(in.line_count() + 1), path.fullpath()));
        pgmio_cdf_free_chain(made);
        return false;
    };
    auto fail = [&]() {
        pgmio_cdf_free_chain(made);
        return false;
    };

    std::string tok;
    std::string default_mfr;
    if (!pgmio_cdf_read_header(in, tok, default_mfr))
        return syntax();
    unsigned n_known = 0;
    bool asc_seen = false;
    // parse_cdf_line leaves `tok` at the token after the line, so the loop ends by itself at the
    // first token that does not open a device line.
    while (tok == "p")
    {
        CDF_LINE line;
        const STEP parsed = parse_cdf_line(in, tok, default_mfr, line);
        if (parsed != STEP::OK)
            return syntax();
        auto* element = new PGM_CHAIN_ELEMENT();
        const STEP built = build_cdf_element(line, element, path, quiet_missing, n_known, asc_seen);
        if (built != STEP::OK)
        {
            delete element;
            // A syntax error is reported here with its line; for FAIL only the elements built so
            // far are freed.
            return built == STEP::SYNTAX ? syntax() : fail();
        }
        made.push_back(element);
    }
    if (tok != "chainend")
        return syntax();
    tok = in.next();
    // The block is optional. Without it the JTAG mode set at the start stands.
    if (tok == "dovrelbegin")
    {
        if (in.next() != "chaintype")
            return syntax();
        const std::string type = in.next();
        PGM_PROGRAMMING_MODE read_mode;
        if (type == "download")
            read_mode = PGM_PROGRAMMING_MODE_DOWNLOAD;
        else if (type == "jtag")
            read_mode = PGM_PROGRAMMING_MODE_JTAG;
        else if (type == "in-socket")
            read_mode = PGM_PROGRAMMING_MODE_IN_SOCKET;
        else if (type == "asc")
            read_mode = PGM_PROGRAMMING_MODE_ASC;
        else
            return syntax();
        if (in.next() != "dovrelend")
            return syntax();
        // Active-serial mode needs exactly one element, and that one an active-serial device: two
        // such devices, or one device of another family, are refused.
        if (read_mode == PGM_PROGRAMMING_MODE_ASC && (made.size() != 1 || !asc_seen))
            return syntax();
        // An explicit JTAG chain cannot contain an active-serial device.
        if (read_mode == PGM_PROGRAMMING_MODE_JTAG && asc_seen)
            return syntax();
        // Stored only after the checks, so a refused chain type does not change the caller's mode.
        mode = read_mode;
    }
    if (in.failed())
        return syntax();
    chain = std::move(made);
    return true;
}

// After two opening words the file is a series of three tokens: "device_<n>", a token that is
// skipped, and the programming file. The entries may come in any order; order_entries sorts out
// the positions at the end.
bool PGMIO_CDF::read_fcf_file(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode,
                              std::vector<PGM_CHAIN_ELEMENT*>& chain)
{
    if (!chain.empty())
        PGMIO_INTERNAL_ERROR("chain.size() == 0");
    mode = PGM_PROGRAMMING_MODE_DOWNLOAD;
    PGMIO_CDF_IFILE in(path, PGMIO_CDF_IFILE::KIND_FCF);
    if (!in.is_open())
        return true;

    std::map<std::uint32_t, PGM_CHAIN_ELEMENT*> entries;
    auto syntax = [&](unsigned line) {
        pgmio_cdf_post(msg_EPGMIO_MPII_SYNTAX_ERROR(static_cast<int>(line)));
        free_entries(entries);
        return false;
    };
    if (gen_stricmp(in.next().c_str(), "fcf002") != 0 || gen_stricmp(in.next().c_str(), "plov_chain") != 0)
        return syntax(in.line_count());
    for (;;)
    {
        const std::string tok = in.next();
        // Only an empty token at the end of the input finishes the loop. An empty token elsewhere
        // goes on to device_number, which refuses it as too short.
        if (tok.empty() && in.at_end())
            break;
        std::uint32_t n = 0;
        // A repeated number must be refused here, because storing it in the map would overwrite
        // the pointer to the first element and lose it.
        if (!device_number(tok, n) || entries.count(n) != 0)
            return syntax(in.line_count());
        // Read past without a check; the element is built from the file alone.
        in.next();
        const std::string file = in.next();
        // The file name is missing and the next entry has been read in its place, so the error is
        // put one line back. The test against 0 keeps the unsigned count from wrapping round.
        if (names_device(file))
            return syntax(in.line_count() > 0 ? in.line_count() - 1 : 0);
        if (file.size() < 6 || in.failed())
            return syntax(in.line_count());
        auto element = std::make_unique<PGM_CHAIN_ELEMENT>();
        if (!read_entry_file(*element, file, path))
        {
            free_entries(entries);
            return false;
        }
        // The map takes ownership here; until then an early return deletes the element by itself.
        entries[n] = element.release();
    }
    if (in.failed())
        return syntax(in.line_count());
    return order_entries(entries, chain);
}

// Reads three tokens: the instruction length, a second decimal number and the JTAG ID in
// hexadecimal. `line` is updated after each token, so the caller can report the line of the one
// that failed. On false some outputs may already have been set.
bool PGMIO_CDF::read_user_device_from_jcf(PGMIO_CDF_IFILE& in, unsigned long* ir_length, unsigned long* second,
                                          unsigned long* idcode, unsigned* line)
{
    std::string tok = in.next();
    *line = in.line_count();
    std::uint32_t value = 0;
    // The upper limit of 255 lets add_user_device narrow the length to an unsigned char without
    // loss.
    if (names_device(tok) || !pgmio_decimal(tok, value) || value < 1 || value > 255)
        return false;
    *ir_length = value;

    tok = in.next();
    *line = in.line_count();
    if (names_device(tok) || !pgmio_decimal(tok, value))
        return false;
    *second = value;

    tok = in.next();
    *line = in.line_count();
    unsigned hex = 0;
    int used = 0;
    // At most 8 characters, so the value fits in 32 bits. %n gives the number of characters used,
    // which must be all of them: for "12G4" %x stops after 2 of 4 and the token is refused.
    if (names_device(tok) || tok.empty() || tok.size() > 8 ||
        std::sscanf(tok.c_str(), "%x%n", &hex, &used) != 1 || used != static_cast<int>(tok.size()))
        return false;
    *idcode = hex;
    return true;
}

// Works on its own copy of the name, which is put in upper case for the catalogue. The device is
// entered with exactly one ID, so both arrays have one element to match the count passed.
bool PGMIO_CDF::add_user_device(std::string name, unsigned long ir_length, unsigned long idcode)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned idcodes[1] = {static_cast<unsigned>(idcode)};
    unsigned masks[1] = {0xFFFFFFFFu};
    return ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&name, static_cast<unsigned char>(ir_length), 1,
                                                                    idcodes, masks);
}

bool PGMIO_CDF::read_jcf_file(const FIO_PATH& path, PGM_PROGRAMMING_MODE& mode,
                              std::vector<PGM_CHAIN_ELEMENT*>& chain, PGM_UPDATE_DEVICE_CALLBACK update)
{
    if (!chain.empty())
        PGMIO_INTERNAL_ERROR("chain.size() == 0");
    mode = PGM_PROGRAMMING_MODE_JTAG;
    ZUR_UROICE_INDEX::get_user_device_list();
    PGMIO_CDF_IFILE in(path, PGMIO_CDF_IFILE::KIND_JCF);
    if (!in.is_open())
        return true;

    std::map<std::uint32_t, PGM_CHAIN_ELEMENT*> entries;
    auto syntax = [&](unsigned line) {
        pgmio_cdf_post(msg_EPGMIO_MPII_SYNTAX_ERROR(static_cast<int>(line)));
        free_entries(entries);
        return false;
    };
    auto fail = [&]() {
        free_entries(entries);
        return false;
    };
    if (gen_stricmp(in.next().c_str(), "jcf002") != 0 || gen_stricmp(in.next().c_str(), "jtag_chain") != 0)
        return syntax(in.line_count());

    // `tok` is always one token ahead: each pass starts with it at "device_<n>" and must leave it
    // at the next entry or at the end of the input.
    std::string tok = in.next();
    while (!(tok.empty() && in.at_end()))
    {
        std::uint32_t n = 0;
        if (!device_number(tok, n) || entries.count(n) != 0)
            return syntax(in.line_count());
        const std::string name = in.next();
        // The device name is missing and the next entry has begun, so the previous line is
        // reported.
        if (name.rfind("device_", 0) == 0)
            return syntax(in.line_count() > 0 ? in.line_count() - 1 : 0);
        if (name.empty() || in.failed())
            return syntax(in.line_count());

        std::string file;
        const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name);
        // What follows the name depends on the catalogue: an unknown or user-defined device is
        // followed by its three numbers, and a device supplied with the catalogue by an optional
        // programming file.
        if (device == nullptr || !device->is_dovrel_provided())
        {
            unsigned long ir_length = 0, second = 0, idcode = 0;
            unsigned line = in.line_count();
            if (!read_user_device_from_jcf(in, &ir_length, &second, &idcode, &line))
                return syntax(line);
            if (device == nullptr)
            {
                if (!add_user_device(name, ir_length, idcode))
                    return fail();
            }
            else
            {
                const PGM_JTAG_INFO* jtag = device->jtag_info();
                std::string file_text, catalogue_text;
                // The ID is compared first, the instruction length only when the ID agrees. A file
                // with length 10 against a catalogue length of 8 yields the texts "instruction
                // length 10" and "instruction length 8". Both texts stay empty when nothing
                // differs, and a device without JTAG data counts as a mismatch of length, shown as
                // 0.
                if (jtag != nullptr && !jtag->compare_idcode(static_cast<unsigned>(idcode)))
                {
                    file_text = jtag_id_text(idcode);
                    catalogue_text = jtag_id_text(jtag->n_idcodes() > 0 ? jtag->idcode(0).m_idcode : 0);
                }
                else if (jtag == nullptr || jtag->ir_length() != ir_length)
                {
                    file_text = ir_text(ir_length);
                    catalogue_text = ir_text(jtag != nullptr ? jtag->ir_length() : 0);
                }
                if (!file_text.empty())
                {
                    // Only a user device of the line's own name is replaced: a name that the
                    // catalogue converts (a NAND flash name) leads to another device.
                    if (update == nullptr || device->get_family_type() != DEV_FAMILY_GENERIC ||
                        device->get_name() != zur_uroice_upper(name))
                    {
                        pgmio_cdf_post(msg_EPGMIO_JCF_DEVICE_MISMATCH(name, file_text, catalogue_text));
                        return fail();
                    }
                    std::string a = name, b = file_text, c = catalogue_text;
                    // Refusing ends the read and replacing swaps the definition. With any other
                    // answer the catalogue's device is kept as it is and the entry is still added
                    // to the chain.
                    const PGM_UPDATE_DEVICE_CODE answer = update(&a, &b, &c);
                    if (answer == PGM_UPDATE_DEVICE_REFUSE)
                        return fail();
                    if (answer == PGM_UPDATE_DEVICE_REPLACE)
                    {
                        // A replacement that cannot be made whole puts the old device back, in
                        // the catalogue and in the server, as it was.
                        unsigned long undefined = 0;
                        // `undefined` is both the loop index below and the number of IDs taken out
                        // of the server so far, so only those are put back. If the second of three
                        // IDs fails, it is 1 and only ID 0 is defined again.
                        auto redefine_old = [&]() {
                            for (unsigned long i = 0; i < undefined; ++i)
                            {
                                const PGM_IDCODE id = jtag->idcode(static_cast<unsigned>(i));
                                JSRV_DEVICE record{};
                                record.idcode = id.m_idcode;
                                // The mask is inverted in the same way as in the
                                // jsrv_undefine_device call, so the record put back matches the
                                // one removed.
                                record.mask = ~id.m_mask;
                                record.ir_length = static_cast<std::uint8_t>(jtag->ir_length());
                                record.name = device->get_name().c_str();
                                jsrv_define_device(&record);
                            }
                        };
                        int error = 0;
                        // A device without JTAG data has nothing in the server: the loop is
                        // skipped and `error` stays 0.
                        for (; jtag != nullptr && undefined < jtag->n_idcodes(); ++undefined)
                        {
                            const PGM_IDCODE id = jtag->idcode(static_cast<unsigned>(undefined));
                            error = jsrv_undefine_device(id.m_idcode, ~id.m_mask);
                            if (error != 0)
                                break;
                        }
                        if (error != 0)
                        {
                            // The server keeps the old definition: say why the read stops.
                            redefine_old();
                            std::unique_ptr<MSG_O> prompt(msg_OPGMIO_PGMIO_JTAG_DEFINE_DEVICE_ERROR(error));
                            prompt->prompt();
                            return fail();
                        }
                        // The old device leaves the catalogue only after the server has let go of
                        // all its IDs. `device` and `jtag` are used again if the new definition
                        // fails, so the object must outlive its removal from the catalogue.
                        ZUR_UROICE_INDEX::remove_user_device(device);
                        if (!add_user_device(name, ir_length, idcode))
                        {
                            redefine_old();
                            ZUR_UROICE_INDEX_STORE::instance()->restore_user_device(device);
                            return fail();
                        }
                    }
                }
            }
            tok = in.next();
        }
        else
        {
            tok = in.next();
            // The file is optional, so the token is a file name unless it starts another entry. At
            // the end of the input the empty token is taken as an empty file name, which counts as
            // no file.
            if (!names_device(tok))
            {
                file = tok;
                tok = in.next();
            }
        }

        auto element = std::make_unique<PGM_CHAIN_ELEMENT>();
        if (!file.empty())
        {
            if (!read_entry_file(*element, file, path))
                return fail();
        }
        else
        {
            // Looked up afresh because the device may have just been added or replaced; `device`
            // would then be null or the old definition.
            const ZUR_UROICE* now = ZUR_UROICE_INDEX::lookup_device(name);
            if (now == nullptr)
            {
                pgmio_cdf_post(msg_EPGMIO_UNSUPPORTED_DEVICE(name));
                return fail();
            }
            element->set_device(now);
            if (!element->create_pcf_tree(false))
                return fail();
        }
        entries[n] = element.release();
    }
    // Checked before ordering, so that a read error is reported as such and not as a gap in the
    // chain.
    if (in.failed())
        return syntax(in.line_count());
    return order_entries(entries, chain);
}
