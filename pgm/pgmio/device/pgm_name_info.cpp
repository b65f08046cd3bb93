// Device-name tests over the device catalogue.
#include "pgm_name_info.h"

#include "dstr_enums.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

namespace
{
// Answers questions about a device name (its family, engineering sample or production, a few
// family groups) by looking the name up in the device catalogue and testing the entry found. Each
// test does its own lookup and keeps no state, so calls need no order. A name the catalogue does
// not know fails every yes/no test, so a false result does not prove the opposite. The suffix
// remover at the end uses the same lookup twice, to confirm that the shorter name is still a
// device of the same family.
const ZUR_UROICE* pgm_name_info_lookup(const std::string& name)
{
    return ZUR_UROICE_INDEX::lookup_device(name);
}

// The device must not be null; callers test the lookup result first.
bool pgm_name_info_is_es(const ZUR_UROICE* device)
{
    return device->test_part_trait(DEV_PART_TRAIT_ENGINEERING_SAMPLE);
}

// The name as given begins with "ZPDE" (case counts).
bool pgm_name_info_has_zpde_prefix(const std::string& name)
{
    return name.compare(0, 4, "ZPDE") == 0;
}

// Splits one family in two by the spelling of the name passed in: zpde true wants the prefix,
// false wants it absent. A known name of the family therefore satisfies exactly one of the two
// settings.
bool pgm_name_info_is_brannow(const std::string& name, bool zpde)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    return device != nullptr && device->get_user_family_type() == DEV_FAMILY_BRANNOW &&
           pgm_name_info_has_zpde_prefix(name) == zpde;
}
}  // namespace

bool PGM_NAME_INFO::IS_FAMILY(const std::string& name, DEV_FAMILY_ENUM family)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    return device != nullptr && device->get_user_family_type() == family;
}

bool PGM_NAME_INFO::IS_FAMILY_ANY_ES(const std::string& name, DEV_FAMILY_ENUM family)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    return device != nullptr && device->get_user_family_type() == family && pgm_name_info_is_es(device);
}

// For a known device of the family exactly one of this and IS_FAMILY_ANY_ES is true; for an
// unknown name both are false.
bool PGM_NAME_INFO::IS_FAMILY_ANY_PROD(const std::string& name, DEV_FAMILY_ENUM family)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    return device != nullptr && device->get_user_family_type() == family && !pgm_name_info_is_es(device);
}

bool PGM_NAME_INFO::IS_ANY_ES(const std::string& name, DEV_FAMILY_ENUM* family_out, DEV_DEVICE_ENUM* device_out)
{
    // Both outputs are optional. They are set to the invalid values before the lookup, so an
    // unknown name still leaves them defined.
    if (family_out != nullptr)
        *family_out = DEV_FAMILY_INVALID;
    if (device_out != nullptr)
        *device_out = DEV_DEVICE_INVALID;
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    if (device == nullptr)
        return false;
    // The outputs describe any known device, even when the result is false because it is not an
    // engineering sample.
    if (family_out != nullptr)
        *family_out = device->get_user_family_type();
    if (device_out != nullptr)
        *device_out = device->get_die_type();
    return pgm_name_info_is_es(device);
}

bool PGM_NAME_INFO::IS_ANY_PROD(const std::string& name, DEV_FAMILY_ENUM* family_out, DEV_DEVICE_ENUM* device_out)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    if (device == nullptr)
        return false;
    // Reached only for a known name; for an unknown one the outputs keep what the caller put
    // there.
    if (family_out != nullptr)
        *family_out = device->get_user_family_type();
    if (device_out != nullptr)
        *device_out = device->get_die_type();
    return !pgm_name_info_is_es(device);
}

bool PGM_NAME_INFO::IS_ANY_ZPD(const std::string& name)
{
    return pgm_name_info_is_brannow(name, false);
}

bool PGM_NAME_INFO::IS_ANY_ZPDE(const std::string& name)
{
    return pgm_name_info_is_brannow(name, true);
}

bool PGM_NAME_INFO::IS_ANY_PLOV10K(const std::string& name)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    if (device == nullptr)
        return false;
    switch (device->get_user_family_type())
    {
    case DEV_FAMILY_IRVO1K:
    case DEV_FAMILY_PLOV10K:
    case DEV_FAMILY_PLOV10KA:
    case DEV_FAMILY_PLOV10KE:
        return true;
    default:
        return false;
    }
}

std::string PGM_NAME_INFO::remove_es_syntax(std::string name)
{
    const ZUR_UROICE* device = pgm_name_info_lookup(name);
    if (device == nullptr)
        return name;
    const DEV_FAMILY_ENUM family = device->get_user_family_type();
    // This relies on the order of the enumeration: families from DEV_FAMILY_GENERIC upward keep
    // their names unchanged.
    if (family == DEV_FAMILY_INVALID || family >= DEV_FAMILY_GENERIC)
        return name;
    std::string shortened = name;
    // Only a trailing upper-case "ES" is cut, and never the whole name: "ABCES" becomes "ABC",
    // while "ES" itself stays.
    if (shortened.size() > 2 && shortened.compare(shortened.size() - 2, 2, "ES") == 0)
        shortened.erase(shortened.size() - 2);
    const ZUR_UROICE* short_device = pgm_name_info_lookup(shortened);
    // The shorter name counts only if it is itself a known device of the same family; otherwise
    // the caller gets its own name back.
    if (short_device == nullptr || short_device->get_user_family_type() != family)
        return name;
    return shortened;
}
