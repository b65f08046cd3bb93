// The device catalogue's lookups and its user-device operations.
#include "zur_uroice_index.h"
#include "pgm_chain_element.h"

#include "asherbyl.h"
#include "cfg.h"
#include "dstr_enums.h"
#include "fandle_device_grammar_mgr.h"
#include "gen.h"
#include "pgm_name_info.h"
#include "pgm_pcf_container.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index_store.h"
#include "zur_uroice_provider.h"

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>

namespace
{
// Null means that the built-in catalogue answers. The pointer is only borrowed: nothing here
// deletes it, so a provider has to outlive its registration.
std::atomic<const ZUR_UROICE_PROVIDER*> s_zur_uroice_provider{nullptr};

constexpr std::uint64_t PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT = 3;
constexpr DEV_DEVICE_ENUM ZUR_UROICE_CFI_4G_DIE = static_cast<DEV_DEVICE_ENUM>(371);
// Nested "2*CFI_" conversions look the inner name up once more at most.
constexpr int ZUR_UROICE_MAX_NESTING = 1;

// The match is case-sensitive and may lie anywhere in the text, which is why the conversions pass
// in the upper-cased name.
bool zur_uroice_index_contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The leading decimal number of a text (0 without digits); false when it does not fit 64 bits.
bool leading_number(const std::string& text, std::uint64_t& value)
{
    value = 0;
    for (char c : text)
    {
        // Reading stops at the first character that is not a digit, so "512MB" gives 512 and "MB"
        // gives 0, both with true.
        if (c < '0' || c > '9')
            break;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // The limit is tested before the multiplication, because unsigned arithmetic would wrap
        // silently. At 1844674407370955161 a further digit 5 still fits 64 bits, and a 6 is
        // refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& product)
{
    // On overflow the builtin still stores the wrapped product, so callers may use it only after a
    // true result.
    return !__builtin_mul_overflow(a, b, &product);
}

// A trimmed number text as the programmer library converts it; false when it does not read.
bool dword_of(const std::string& text, std::uint64_t& value)
{
    bool ok = false;
    value = ASHERBYL::convert_string_to_dword(gen_remove_leading_and_trailing_white_spaces(text), true, &ok);
    return ok;
}

// Declared ahead because the pair conversion looks up its inner flash through the same function
// that runs the conversions.
const ZUR_UROICE* lookup_by_name(const std::string& name, bool* is_nand, int nesting);

// The parts file names no constant set "NONE".
bool zur_uroice_has_no_constant_set(const ZUR_UROICE& device)
{
    return gen_stricmp(device.get_pcf().c_str(), "NONE") == 0;
}

// Step 1: "2*CFI_<n><unit>", a pair of CFI flashes, is the CFI flash of twice the size.
bool convert_cfi_pair(const std::string& c, std::string& t, int nesting)
{
    // The size test protects the substr below. The nesting test ends the recursion: the inner
    // lookup runs at level 1, where a further "2*CFI_" is no longer converted.
    if (!zur_uroice_index_contains(c, "2*CFI_") || t.size() < 2 || nesting >= ZUR_UROICE_MAX_NESTING)
        return false;
    std::string work = t.substr(2);
    // The single flash must itself be found and not withheld, or the pair stays unconverted. Six
    // characters are the "CFI_" prefix and the two of the unit, both cut off below.
    if (lookup_by_name(work, nullptr, nesting + 1) == nullptr || work.size() < 6)
        return false;
    work.erase(0, 4);
    const bool gb = zur_uroice_index_contains(work, "GB");
    work.resize(work.size() - 2);
    std::uint64_t n = 0, size = 0;
    if (!leading_number(work, n))
        return false;
    // Two of 512 make 1024, which is named as 1 with the unit GB: "2*CFI_512MB" becomes "CFI_1GB".
    // Other sizes double within their unit, so "2*CFI_256MB" becomes "CFI_512MB" and "2*CFI_1GB"
    // becomes "CFI_2GB".
    if (n == 512)
        size = 1;
    else if (!multiply(n, 2, size))
        return false;
    t = "CFI_" + std::to_string(size) + (gb || n == 512 ? "GB" : "MB");
    return true;
}

// Step 2: "QSPI_<n><unit>[*k]" is the CFI flash of k times the size.
bool convert_qspi(const std::string& c, std::string& t)
{
    if (!zur_uroice_index_contains(c, "QSPI_"))
        return false;
    const bool gb = zur_uroice_index_contains(c, "GB");
    std::uint64_t multiplier = 1;
    std::string work = t;
    // The first multiplier found wins, and its two characters are cut from the end of the name so
    // that the unit comes last.
    for (const auto& [text, value] : {std::pair{"*8", 8}, std::pair{"*4", 4}, std::pair{"*2", 2}})
        if (zur_uroice_index_contains(c, text))
        {
            multiplier = std::uint64_t(value);
            if (work.size() < 2)
                return false;
            work.resize(work.size() - 2);
            break;
        }
    // Seven characters cover the "QSPI_" prefix and the two of the unit, so neither cut below can
    // run past the text.
    if (work.size() < 7)
        return false;
    work.resize(work.size() - 2);
    work.erase(0, 5);
    std::uint64_t n = 0, size = 0;
    if (!leading_number(work, n) || !multiply(multiplier, n, size))
        return false;
    if (!gb && size >= 1024 && size % 1024 != 0)
        return false;  // no name of whole gigabytes gives this size
    // Sizes in MB change to GB from 1024 on. "QSPI_512MB*4" gives 4 * 512 = 2048 and so "CFI_2GB",
    // while "QSPI_256MB*2" gives "CFI_512MB".
    if (gb)
        t = "CFI_" + std::to_string(size) + "GB";
    else if (size < 1024)
        t = "CFI_" + std::to_string(size) + "MB";
    else
        t = "CFI_" + std::to_string(size / 1024) + "GB";
    return true;
}

// Step 5: a cascade of active-serial devices, "ZPDQ[L]<density>*<count>".
bool convert_asc_cascade(const std::string& c, std::string& t)
{
    const std::size_t first = c.find("ZPDQ");
    if (first == std::string::npos)
        return false;
    const std::size_t star = c.find('*', first);
    if (star == std::string::npos)
        return false;
    // The longer stem is tried first because "ZPDQ" is also contained in "ZPDQL"; otherwise the L
    // would end up in the density text.
    const std::string stem = zur_uroice_index_contains(c, "ZPDQL") ? "ZPDQL" : "ZPDQ";
    const std::size_t stem_end = c.find(stem) + stem.size();
    // The longer stem may first appear after the star, as in "ZPDQ*ZPDQL", where it ends at 10 and
    // the star is at 4. Without this test the length passed to substr would wrap around.
    if (stem_end > star)
        return false;
    std::uint64_t density = 0, count = 0, size = 0;
    if (!dword_of(c.substr(stem_end, star - stem_end), density) || !dword_of(c.substr(star + 1), count))
        return false;
    // A count the programmer cannot cascade is the user's name, searched as it is.
    if (count == 0 || count > PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT)
        return false;
    if (!multiply(count, density, size))
        return false;
    // The cascade is searched as one device of the total density: stem ZPDQL with density 128 and
    // count 2 becomes "ZPDQL256".
    t = stem + std::to_string(size);
    return true;
}

// Step 6: cascades of serial flashes of other makers.  Answers whether t was converted;
// *stop is set when a bad count ends the conversions of steps 5 and 6.
bool convert_flash_cascade(const std::string& c, std::string& t, bool& stop)
{
    // The stem may be longer than the prefix, in which case it takes in the character that
    // follows, such as the U of "MT25QU". The filler goes before the number when the size is
    // written in gigabits.
    static const struct
    {
        const char* prefix;
        std::size_t stem_length;
        const char* filler;
    } PREFIXES[] = {{"MT25Q", 6, "0"}, {"MX66", 5, ""}, {"MX25", 5, ""}, {"S25FL", 5, ""}};
    for (const auto& p : PREFIXES)
    {
        const std::size_t at = c.find(p.prefix);
        if (at == std::string::npos)
            continue;
        const std::size_t star = c.find('*', at);
        if (star == std::string::npos)
            continue;
        // This keeps the length of the density text from wrapping below zero when the star comes
        // too early.
        if (at + p.stem_length > star)
            continue;
        const std::string stem = c.substr(at, p.stem_length);
        const std::string density_text =
            gen_remove_leading_and_trailing_white_spaces(c.substr(at + p.stem_length, star - at - p.stem_length));
        std::uint64_t density = 0, count = 0, size = 0;
        const std::size_t g = density_text.find('G');
        if (g != std::string::npos)
        {
            // Only the digit directly before the G is read, so "01G" counts as 1 * 1024. Anything
            // else there moves on to the next prefix.
            if (g == 0 || density_text[g - 1] < '0' || density_text[g - 1] > '9')
                continue;
            density = std::uint64_t(density_text[g - 1] - '0') * 1024;
        }
        else if (!dword_of(density_text, density))
            continue;
        // A count the programmer cannot cascade, or a size that no name of whole gigabits
        // gives, is the user's name, searched as it is.
        if (!dword_of(c.substr(star + 1), count) || count == 0 || count > PGM_MAX_AS_SUPPORTED_CASCADED_FLASH_COUNT)
        {
            stop = true;
            return false;
        }
        if (!multiply(density, count, size))
            continue;
        // Unlike the continue branches, which try the next prefix, this ends the search and makes
        // find_by_name drop the cascade result of step 5 as well.
        if (size >= 1024 && size % 1024 != 0)
        {
            stop = true;
            return false;
        }
        // A density of 512 with count 2 on stem "MT25QU" gives 1024, written with the filler as
        // "MT25QU01G". The same size on an MX66 stem gets "1G" without a zero.
        t = size < 1024 ? stem + std::to_string(size) : stem + p.filler + std::to_string(size / 1024) + "G";
        return true;
    }
    return false;
}

// Two passes go over the whole list: first by package name ignoring case, then by programmer name
// with exact case. A package match therefore wins over a programmer-name match that stands earlier
// in the list, and within a pass the first device wins.
const ZUR_UROICE* find_in_list(const std::string& searched)
{
    const std::deque<const ZUR_UROICE*>& devices = ZUR_UROICE_INDEX_STORE::instance()->get_device_list();
    std::string copy = searched;
    const std::string package = FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(copy, false);
    for (const ZUR_UROICE* device : devices)
        if (gen_stricmp(package.c_str(), device->get_name().c_str()) == 0)
            return device;
    // The text is copied again so that the second helper starts from the searched name, whatever
    // the first did to its argument.
    copy = searched;
    const std::string pgm_name = FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(copy, false, false);
    for (const ZUR_UROICE* device : devices)
        if (pgm_name == device->get_name())
            return device;
    return nullptr;
}

// The device of a name after the flash and configuration-device conversions, whether or not
// it is withheld.
const ZUR_UROICE* find_by_name(const std::string& name, bool* is_nand, int nesting)
{
    // Here c remains the upper-cased name that the steps test for their patterns, and t collects
    // the converted text.
    const std::string c = zur_uroice_upper(name);
    std::string t = c;
    bool converted = false;
    bool cascaded = false;

    converted = convert_cfi_pair(c, t, nesting);
    // The call stands left of the || so that it runs even when the pair conversion has already
    // succeeded.
    converted = convert_qspi(c, t) || converted;
    if (zur_uroice_index_contains(c, "NAND") && t.size() >= 4)
    {
        converted = true;
        // The first four characters are replaced, so "NAND_512MB" is searched as "CFI_512MB".
        t.replace(0, 4, "CFI");
        // The flag is only ever raised, never cleared, so the caller has to set it to false
        // beforehand. It is raised before the search and stays true when no device is found.
        if (is_nand != nullptr)
            *is_nand = true;
    }
    if (c == "ZPDS256")
    {
        converted = true;
        t = "ZPDQ256";
    }
    if (zur_uroice_index_contains(c, "ZPDQ"))
    {
        std::string cascade = t;
        if (convert_asc_cascade(c, cascade))
        {
            t = cascade;
            cascaded = true;
        }
    }
    bool stop = false;
    std::string cascade = t;
    if (convert_flash_cascade(c, cascade, stop))
    {
        t = cascade;
        cascaded = true;
    }
    // After a refused count or size, a name that no earlier step converted is searched as the user
    // gave it, in upper case.
    if (stop)
        cascaded = false;

    return find_in_list(converted || cascaded ? t : c);
}

// Adds the withholding rules to find_by_name. Callers get null both for a name that is not in the
// catalogue and for a device that the configuration does not allow.
const ZUR_UROICE* lookup_by_name(const std::string& name, bool* is_nand, int nesting)
{
    const ZUR_UROICE* device = find_by_name(name, is_nand, nesting);
    if (device == nullptr)
        return nullptr;
    // A serial device without a constant set is still found: only a set can withhold it, and
    // whoever needs the set refuses the device (EPGMIO_DEVICE_WITHOUT_CONSTANT_SET).
    if (device->get_family_type() == DEV_FAMILY_ASC && !zur_uroice_has_no_constant_set(*device) &&
        !ZUR_UROICE_INDEX::enable_asc_device(device, false, false))
        return nullptr;
    if (device->get_die_type() == ZUR_UROICE_CFI_4G_DIE && !cfg_is_on("pgm_allow_cfi4g", false))
        return nullptr;
    return device;
}

// Hex text of an IDCODE without leading zeros.
std::string idcode_text(int idcode)
{
    // An IDCODE of 32 bits takes at most 8 hex digits and the terminator. The cast prints a
    // negative value as its bit pattern, so -1 becomes FFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(idcode));
    return text;
}
}  // namespace

const ZUR_UROICE_PROVIDER* zur_uroice_register_provider(const ZUR_UROICE_PROVIDER* provider)
{
    // The previous provider is handed back so that the caller can put it in place again later;
    // registering null returns lookups to the built-in catalogue.
    return s_zur_uroice_provider.exchange(provider, std::memory_order_acq_rel);
}

const ZUR_UROICE* zur_uroice_catalogue_lookup(const std::string& name, bool* is_nand)
{
    // Goes past any registered provider, so a provider can fall back on this function without
    // being called again itself.
    return lookup_by_name(name, is_nand, 0);
}

bool zur_uroice_user_name_taken(const std::string& name)
{
    // Asked first because it also finds devices that the lookup below withholds, whose names are
    // just as unavailable.
    if (ZUR_UROICE_INDEX::check_for_duplicate_name(name))
        return true;
    bool is_nand = false;
    // A NAND name counts as taken even when no device matches it, because the lookup would treat
    // it as a flash name.
    return lookup_by_name(name, &is_nand, 0) != nullptr || is_nand;
}

MSG_E* zur_uroice_msg_device_refused(const std::string& name, bool unrecognized)
{
    // A registered provider stands for the whole catalogue: it is not walked behind its back.
    const ZUR_UROICE* device =
        s_zur_uroice_provider.load(std::memory_order_acquire) == nullptr ? find_by_name(name, nullptr, 0) : nullptr;
    // The search above ignores the withholding rules, so a device that exists but lacks a constant
    // set gets this more exact message, whichever way the unrecognized flag is set.
    if (device != nullptr && zur_uroice_has_no_constant_set(*device))
        return msg_EPGMIO_DEVICE_WITHOUT_CONSTANT_SET(device->get_name());
    return unrecognized ? msg_EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE(name) : msg_EPGMIO_UNSUPPORTED_DEVICE(name);
}

const ZUR_UROICE* ZUR_UROICE_INDEX::lookup_device(const std::string& name, bool* is_nand)
{
    const ZUR_UROICE_PROVIDER* provider = s_zur_uroice_provider.load(std::memory_order_acquire);
    // A provider's answer is final: when it finds nothing, the built-in catalogue is not asked.
    if (provider != nullptr)
        return provider->lookup_device(name, is_nand);
    return lookup_by_name(name, is_nand, 0);
}

const ZUR_UROICE* ZUR_UROICE_INDEX::lookup_device(int idcode)
{
    // Devices without a JTAG description cannot match and are passed over. If several accept the
    // same IDCODE, the first in list order is returned.
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX_STORE::instance()->get_device_list())
        if (device->jtag_info() != nullptr && device->jtag_info()->compare_idcode(static_cast<unsigned>(idcode)))
            return device;
    return nullptr;
}

const ZUR_UROICE* ZUR_UROICE_INDEX::lookup_device(DEV_DEVICE_ENUM die)
{
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX_STORE::instance()->get_device_list())
        if (device->get_die_type() == die)
            return device;
    return nullptr;
}

// Finds or creates the placeholder device of an IDCODE; 0x1A2B is named "UNKNOWN_1A2B". The
// created flag turns true only when this call added the device, so a repeated call returns the
// same name with false.
const ZUR_UROICE* ZUR_UROICE_INDEX::lookup_unknown_device(int idcode, bool& created, bool create)
{
    const std::string name = "UNKNOWN_" + idcode_text(idcode);
    created = false;
    const ZUR_UROICE* device = lookup_device(name);
    if (device == nullptr && create)
    {
        std::unique_ptr<PGM_JTAG_INFO> jtag_info(new PGM_JTAG_INFO(0, false, 0, 0, 0));
        // The duplicate test stands first so that release() runs only when the store is really
        // called; otherwise the unique_ptr frees the description.
        if (!check_for_duplicate_name(name) &&
            ZUR_UROICE_INDEX_STORE::instance()->add_user_device(name, jtag_info.release()))
            created = true;
        // Looked up again instead of assumed, so a failed addition gives null unless the name can
        // be found after all.
        device = lookup_device(name);
    }
    return device;
}

bool ZUR_UROICE_INDEX::lookup_device_name(const std::vector<PGM_CHAIN_ELEMENT*>* chain, const unsigned long* idcodes)
{
    // Runs before the records are built so that the devices of the JTAG server are included in
    // them, and takes place even when the chain is null.
    get_user_device_list();
    if (chain == nullptr || idcodes == nullptr)
        return true;
    std::map<std::uint32_t, ZUR_UROICE_NAME_RECORD> records =
        zur_uroice_name_records(ZUR_UROICE_INDEX_STORE::instance()->get_device_list());
    for (std::size_t i = 0; i < chain->size(); ++i)
    {
        // A zero IDCODE marks a position without a reading, and its element keeps its display
        // name. The array needs at least as many entries as the chain, since only the chain is
        // measured.
        if (idcodes[i] == 0)
            continue;
        // The map is keyed by 32 bits and unsigned long can be wider, so higher bits are dropped
        // before the search.
        const auto it = records.find(static_cast<std::uint32_t>(idcodes[i]));
        if (it == records.end())
            continue;
        if ((*chain)[i] != nullptr)
            (*chain)[i]->set_user_display_name(it->second.display_name());
    }
    return true;
}

const std::deque<const ZUR_UROICE*>& ZUR_UROICE_INDEX::get_device_list()
{
    return ZUR_UROICE_INDEX_STORE::instance()->get_device_list();
}

void ZUR_UROICE_INDEX::get_user_device_list()
{
    // Despite the return type there is no list to collect: the devices are loaded into the store
    // and are then read through get_device_list.
    ZUR_UROICE_INDEX_STORE::instance()->load_jtag_server_devices();
}

bool ZUR_UROICE_INDEX::check_for_duplicate_name(const std::string& name)
{
    // Only the argument is raised to upper case, so a stored name with lower-case letters is not
    // matched. No flash conversions are applied here.
    const std::string upper = zur_uroice_upper(name);
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX_STORE::instance()->get_device_list())
        if (device->get_name() == upper)
            return true;
    return false;
}

// The JTAG description reaches the store only when the name is free. For a taken name nothing is
// added and the description is left untouched.
void ZUR_UROICE_INDEX::add_user_device(const std::string& name, PGM_JTAG_INFO* jtag_info)
{
    if (!zur_uroice_user_name_taken(name))
    {
        ZUR_UROICE_INDEX_STORE::instance()->add_user_device(name, jtag_info);
        return;
    }
    // This one name is turned down silently, while any other taken name brings up a prompt.
    if (name == "MULTIPLE")
        return;
    std::unique_ptr<MSG_O> prompt(msg_OPGMIO_DUPLICATE_DEVICE(name));
    prompt->prompt();
}

void ZUR_UROICE_INDEX::edit_user_device(const ZUR_UROICE* device, const std::string& name, PGM_JTAG_INFO* jtag_info)
{
    // The new name is passed on without the test that add_user_device makes, so a caller that
    // needs it unique has to ask first.
    ZUR_UROICE_INDEX_STORE::instance()->edit_user_device(device, name, jtag_info);
}

void ZUR_UROICE_INDEX::remove_user_device(const ZUR_UROICE* device)
{
    ZUR_UROICE_INDEX_STORE::instance()->remove_user_device(device);
}

ZUR_UROICE* ZUR_UROICE_INDEX::create_new_asc_device(std::string name)
{
    return ZUR_UROICE_INDEX_STORE::instance()->create_asc_device(name);
}

// Decides whether a serial device may be used. The constant set and the configuration are tested
// in any case, the package only with check_package, and the second flag only when both arguments
// are true.
bool ZUR_UROICE_INDEX::enable_asc_device(const ZUR_UROICE* device, bool check_package, bool check_second_flag)
{
    if (device == nullptr || device->get_family_type() != DEV_FAMILY_ASC)
        PGMIO_INTERNAL_ERROR("device != NULL && device->get_family_type() == DEV_FAMILY_ASC");
    PGM_PCF_CONTAINER* container = device->get_pcf_info();
    const std::vector<PGMIO_PCF_FILE_INFO*>* list =
        container != nullptr ? container->get_pcf_file_info(zur_uroice_lower(device->get_pcf())) : nullptr;
    // A catalogue device whose constant sets are missing, or carry no serial-device record,
    // cannot be used: it is not enabled (callers see an unknown device) instead of failing.
    if (list == nullptr || list->empty() || list->front() == nullptr || list->front()->get_asc_info() == nullptr)
        return false;
    const PGMIO_ASC_INFO* asc_info = list->front()->get_asc_info();
    const std::uint32_t w = asc_info->m_asc_info;
    // Bit 14 of the record withholds the device until the setting "PGM_ALLOW_" plus its name is
    // on; the setting is off by default.
    if ((w & (1u << 14)) != 0 && !cfg_is_on("PGM_ALLOW_" + device->get_name(), false))
        return false;
    if (!check_package)
        return true;
    const bool in_package = static_cast<int>(device->get_pkg_type()) == 20;
    // A device outside the package fails here whatever the second flag says. One inside it passes
    // at once unless the second flag is to be tested.
    if (!in_package || !check_second_flag)
        return in_package;
    // Bit 18 rules the device out. A record word of 0x44000 has bits 14 and 18 set, so it needs
    // the setting and is still refused when both checks are requested.
    return (w & (1u << 18)) == 0;
}

bool ZUR_UROICE_INDEX::is_hlr_brannow_device(const std::string& name)
{
    // The name alone decides, so the device need not be in the catalogue.
    return PGM_NAME_INFO::IS_ANY_ZPDE(name);
}
