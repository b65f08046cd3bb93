// Reading the sectioned text form of a conversion setup.  Lines are bounded (64 KiB); a file
// without a "[Version]" section, an item count past the item sections present or a scheme past
// the last one is not a usable setup.
#include "pgmio_ccf.h"

#include "fandle_device_grammar_mgr.h"
#include "gen.h"
#include "pgmio_options.h"
#include "suite_file_read.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstdio>
#include <memory>

namespace
{
// Loads a conversion setup from text in two stages. read_ccf_from_disk first turns the file into a
// map of sections, each a map of keys to values, and open_ccf then takes what it needs through
// get_ccf_value and get_ccf_value_int. It goes from version to output file and device, then device
// options, scheme and width, and finally the input items, which depend on their order: a page or
// block item sets the place for the files that follow. A failure part way leaves the setup with
// whatever was applied before it.
constexpr std::size_t MAX_LINE = 64 * 1024;

// The reader stores the whole header line as the key, brackets included, so a lookup has to add
// them.
std::string section(const std::string& name) { return "[" + name + "]"; }
}  // namespace

bool PGMIO_CCF::read_ccf_from_disk(CCF_MAP& map, FIO_PATH path)
{
    // What is not a regular file (a FIFO nobody writes) is refused at once, as a missing one is.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
        path.fullpath().empty() ? nullptr : suite_file_fopen_read(path.fullpath().c_str()), &std::fclose);
    // Holds for an empty path as well as for a file that cannot be opened; unique_ptr does not
    // call fclose on null.
    if (in == nullptr)
        return false;
    std::map<std::string, std::string>* current = nullptr;
    std::string line;
    int ch = 0;
    // `ch` keeps the end-of-file mark from the inner loop, so a last line without a newline is
    // still handled before the loop ends.
    while (ch != EOF)
    {
        line.clear();
        while ((ch = std::getc(in.get())) != EOF && ch != '\n')
        {
            // A line of exactly 65536 characters passes and the next character fails the whole
            // read. The map may be partly filled by then.
            if (line.size() >= MAX_LINE)
                return false;
            line += static_cast<char>(ch);
        }
        // Drops the carriage return of CRLF files, which would otherwise end up in section names
        // and values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line[0] == '[')
        {
            // The first occurrence of a section wins; entries after a repeat are dropped.
            const bool fresh = map.find(line) == map.end();
            current = fresh ? &map[line] : nullptr;
            continue;
        }
        // The line splits at its first '=', so "a=b=c" gives key "a" and value "b=c". Blanks are
        // kept, and entries before the first section are ignored.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0 || current == nullptr)
            continue;
        // emplace does not overwrite, so the first value of a repeated key wins.
        current->emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return true;
}

std::string PGMIO_CCF::get_ccf_value(const CCF_MAP& map, const std::string& name, const std::string& key)
{
    // A missing section, a missing key and an empty value all look the same to the caller: an
    // empty string.
    const auto s = map.find(section(name));
    if (s == map.end())
        return std::string();
    const auto k = s->second.find(key);
    return k != s->second.end() ? k->second : std::string();
}

unsigned PGMIO_CCF::get_ccf_value_int(const CCF_MAP& map, const std::string& name, const std::string& key,
                                      unsigned default_value)
{
    unsigned value = default_value;
    // When sscanf finds no number it leaves `value` alone, which is how the default survives.
    // Trailing text is ignored, so "12abc" gives 12.
    std::sscanf(get_ccf_value(map, name, key).c_str(), "%u", &value);
    return value;
}

bool PGMIO_CCF::open_ccf(FIO_PATH path, PGMIO_CCF* ccf)
{
    CCF_MAP map;
    if (!read_ccf_from_disk(map, path) || map.find(section("Version")) == map.end())
    {
        ccf->set_parse_error(true);
        return false;
    }
    const unsigned version = get_ccf_value_int(map, "Version", "CCF Format", 0);
    ccf->set_version(version);
    // A missing or unreadable format number also ends here. The call succeeds but applies nothing
    // beyond the version.
    if (version == 0)
        return true;
    // May be null, so each direct use below is guarded.
    PGMIO_FILE_OPTIONS* options = ccf->get_file_options();

    const FIO_PATH output(get_ccf_value(map, "Output", "Filename"));
    ccf->set_output_file(output);
    ccf->set_device(get_ccf_value(map, "Output", "Configuration device"));
    const int extension = fio_get_extension_type(output);
    if (extension == 88)
    {
        ccf->set_hex_start_address(get_ccf_value_int(map, "Hexout Options", "Hexout start address", 0));
        ccf->set_hex_address_count_down(get_ccf_value_int(map, "Hexout Options", "Hexout count direction", 0) != 0);
    }
    else if (extension == 84)
    {
        // The device name was set just above from the same file and is turned into its programming
        // name for the catalogue lookup.
        std::string name = *ccf->get_device();
        bool nand = false;
        const ZUR_UROICE* device =
            ZUR_UROICE_INDEX::lookup_device(FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(name, false, false), &nand);
        // A device that is not in the catalogue, or of another kind, has no device options.
        const int die = device != nullptr ? static_cast<int>(device->get_die_type()) : -1;
        const int family = device != nullptr ? static_cast<int>(device->get_family_type()) : -1;
        auto user_code_keys = [&](const char* s) {
            // The user code is written in hexadecimal; a missing or unreadable one sets 0.
            unsigned code = 0;
            std::sscanf(get_ccf_value(map, s, "JTAG user code").c_str(), "%X", &code);
            ccf->set_user_code(code);
        };
        auto confdone_keys = [&](const char* s) {
            // The key's sense is reversed: 1 for "Disable CONF_DONE" passes false, while 0 or no
            // key passes true.
            ccf->set_prog_res(get_ccf_value_int(map, s, "Disable CONF_DONE", 0) == 0);
            if (version >= 2)
                ccf->use_chksum_as_usercode(get_ccf_value_int(map, s, "checksum user code", 0) != 0);
        };
        if (die == 294)
        {
            user_code_keys("POF ZPD2 Options");
            ccf->set_auto_inc_user_code(get_ccf_value_int(map, "POF ZPD2 Options", "Increment JTAG code", 0) != 0);
            confdone_keys("POF ZPD2 Options");
        }
        else if (die == 292 || die == 293)
            ccf->set_low_voltage_eprom(get_ccf_value_int(map, "POF ZPD1 Options", "Low voltage", 0) != 0);
        else if (family == 58)
        {
            const char* s = "POF ZPD16 Options";
            user_code_keys(s);
            confdone_keys(s);
            if (options != nullptr)
            {
                options->set_use_external_clock(get_ccf_value_int(map, s, "Use external clock", 0) != 0);
                options->set_use_internal_clock(get_ccf_value_int(map, s, "Use internal clock", 0) != 0);
            }
            std::string frequency = get_ccf_value(map, s, "Clock frequency");
            if (!frequency.empty())
            {
                // A bare number gets the unit added, so "20" becomes "20 MHz"; text that already
                // contains a space is kept as it is.
                if (frequency.find(' ') == std::string::npos)
                    frequency += " MHz";
                ccf->set_int_clk_freq(frequency);
            }
            const std::string divisor = get_ccf_value(map, s, "Clock divisor");
            // A missing divisor becomes 0 and, like one that is not positive, leaves the options'
            // divisor unchanged.
            const double d = divisor.empty() ? 0.0 : gen_local_atof(divisor.c_str());
            if (options != nullptr && d > 0)
                options->set_clock_divisor(d);
            ccf->set_use_compression(get_ccf_value_int(map, s, "Compression mode", 0) != 0);
        }
    }

    const unsigned width = get_ccf_value_int(map, "Output", "Data width", 1);
    unsigned scheme;
    if (version == 1)
    {
        // Version 1 stores no mode, so the scheme follows from the width: 2, 4 and 8 give schemes
        // 1, 2 and 3, and other widths give 0.
        scheme = width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : 0;
        if (options != nullptr)
            options->set_mode(PGMIO_CONFIG_SCHEME(scheme));
    }
    else
    {
        scheme = get_ccf_value_int(map, "Output", "Mode", 0);
        // Checked before the cast to the scheme enum below.
        if (scheme > 23)
        {
            ccf->set_parse_error(true);
            return false;
        }
        ccf->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(scheme));
    }
    // Scheme 6 ignores the width in the file. The options get 8 here, and the setup's own width
    // becomes 8 only after the items are added.
    if (scheme == 6)
    {
        if (options != nullptr)
            options->set_data_width(8ul);
    }
    else
        ccf->set_width(width);

    const unsigned count = get_ccf_value_int(map, "Input", "File tree count", 0);
    auto item_name = [](unsigned i) { return "Input tree item " + std::to_string(i); };
    // Every counted item must be present: the count never drives more than the file holds.
    for (unsigned i = 0; i < count; ++i)
    {
        // Runs before the first item is applied, so a wrong count adds no files. A count of four
        // billion with three items present stops at item 3.
        if (map.find(section(item_name(i))) == map.end())
        {
            ccf->set_parse_error(true);
            return false;
        }
    }
    unsigned block = 0;  // 0 top boot, 1 main block, 3 bottom boot
    unsigned block_index = 0;
    unsigned pages = 0;
    unsigned page = 0;
    int chain = 0;
    unsigned position = 0;
    bool result = true;
    for (unsigned i = 0; i < count && result; ++i)
    {
        const std::string item = item_name(i);
        // The default 8 matches no case, so an item without a type is skipped.
        const unsigned type = get_ccf_value_int(map, item, "type", 8);
        switch (type)
        {
        case 0:
        case 1:
        case 3:
            block = type;
            // File numbering restarts with each block item.
            block_index = 0;
            break;
        case 2:
            position = 0;
            // With a width above 1, the chain starts at -1 because a type 5 item must open each
            // chain and the first one raises it to 0. With width 1, files can follow the page item
            // directly on chain 0.
            chain = width > 1 ? -1 : 0;
            // Pages are numbered in the order of their items, and the page count is raised before
            // the new page is selected.
            page = pages++;
            ccf->set_n_pages(pages);
            ccf->set_page(page);
            // "Page k" set to 1 points page number k at this page, so several numbers can share
            // one page.
            for (unsigned k = 0; k < 8; ++k)
                if (get_ccf_value_int(map, item, "Page " + std::to_string(k), 0) == 1)
                    ccf->set_page_number(k, page);
            break;
        case 5:
            position = 0;
            ++chain;
            break;
        case 6:
        {
            FIO_PATH sof(get_ccf_value(map, item, "Filepath"));
            // A negative chain means the file came before a type 5 item. It is tested first, so -1
            // is never cast to a huge unsigned chain number.
            if (chain < 0 || !ccf->add_sof_file(&sof, position, static_cast<unsigned>(chain), page))
                result = false;
            else
                ++position;
            break;
        }
        case 4:
        {
            HEX_FILE file(FIO_PATH(get_ccf_value(map, item, "Filepath")), 0, false);
            // Only mode 1 switches absolute addressing off; a missing key leaves it on.
            file.m_absolute = get_ccf_value_int(map, item, "Addressing mode", 0) != 1;
            // `block` starts at 0, so a HEX file before the first block item goes to the top boot
            // list.
            const bool added = block == 1   ? ccf->add_main_block_file(&file, block_index, 0)
                               : block == 3 ? ccf->add_bottom_boot_file(&file, block_index, 0)
                                            : ccf->add_top_boot_file(&file, block_index, 0);
            result = added;
            ++block_index;
            break;
        }
        default:
            break;  // an unknown item type is skipped
        }
    }
    if (scheme == 6)
        ccf->set_width(8);
    return result;
}
