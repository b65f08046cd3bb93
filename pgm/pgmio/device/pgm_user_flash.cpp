// User-defined flash parts in the registry.
#include "pgm_user_flash.h"

#include "winreg.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Stores user-defined flash parts in the registry, one subkey per part under a common root, with a
// text value for the name and for each number. Adding a part builds the subkey name from its three
// ids and writes the values; listing walks the subkeys and loads each one back; removing rebuilds
// the same name from the ids. Reads and writes go through one root key, opened on first use and
// kept open, and through m_values, which holds the texts by path. The value names used by the
// loader and the writer must stay the same.
const char PGM_USER_FLASH_ROOT[] = "Software\\Dovrel Corporation\\JTAGServer";
constexpr std::size_t PGM_USER_FLASH_VALUE_MAX = 1024;
constexpr unsigned long PGM_USER_FLASH_NAME_MAX = 32;
constexpr unsigned long PGM_USER_FLASH_NUMBER_MAX = 16;
constexpr unsigned long PGM_USER_FLASH_SUBKEY_NAME_MAX = 32;
constexpr std::size_t PGM_USER_FLASH_SUBKEY_PATH_MAX = 64;

// A signed 32-bit decimal number ("%d"), nothing else.
bool pgm_user_flash_number(const char* text, int& value)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (*p == '\0')
        return false;
    long long v = 0;
    for (; *p != '\0'; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // The limit is one above the largest int so that the magnitude of the smallest one passes:
        // "-2147483648" is accepted, while "2147483648" gets through here and fails the range test
        // below. Stopping at this point also keeps v far from overflow, however long the text is.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

// Splits "subkey\value" at the last backslash.
void pgm_user_flash_split(const std::string& path, std::string& subkey, std::string& value)
{
    const std::size_t slash = path.rfind('\\');
    // Without a backslash the whole path is a value name, and the empty subkey tells the callers
    // to use the root key itself.
    if (slash == std::string::npos)
    {
        subkey.clear();
        value = path;
        return;
    }
    subkey = path.substr(0, slash);
    value = path.substr(slash + 1);
}
}  // namespace

// Packs the ids into 32 bits: manufacturer, device, then bits 16-23 and bits 0-7 of the extended
// id. Ids 0x01, 0x7E and 0x00210012 give 0x017E2112, hence "FlashPart-17E2112", as %X writes no
// leading zeros. The other bits of the ids take no part, so ids that differ only there share a
// subkey.
std::string PGM_USER_FLASH::subkey_name(unsigned manufacturer_id, unsigned device_id, unsigned extended_id)
{
    const unsigned key = ((manufacturer_id & 0xFFu) << 24) | ((device_id & 0xFFu) << 16) |
                         (((extended_id >> 16) & 0xFFu) << 8) | (extended_id & 0xFFu);
    char name[32];
    std::snprintf(name, sizeof name, "FlashPart-%X", key);
    return name;
}

// Opens the root key, creating it if needed. Only a successful handle is kept, so a failed call
// returns null and the next one tries again. The handle is shared, so callers must not close it.
HKEY__* PGM_USER_FLASH::open_key()
{
    static HKEY s_root = nullptr;
    if (s_root == nullptr)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, PGM_USER_FLASH_ROOT, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return nullptr;
        s_root = key;
    }
    return s_root;
}

// Reads the registry on every call; m_values only gives the text a home that outlives the local
// buffer. The returned pointer belongs to that entry, so a later read, write or deletion of the
// same path can invalidate it. Null means the value is missing, is not REG_SZ or does not fit the
// buffer.
const char* PGM_USER_FLASH::get_registry_value(const char* path)
{
    HKEY root = open_key();
    if (root == nullptr || path == nullptr)
        return nullptr;
    std::string subkey, value_name;
    pgm_user_flash_split(path, subkey, value_name);
    if (subkey.size() >= PGM_USER_FLASH_SUBKEY_PATH_MAX)
        return nullptr;
    HKEY key = root;
    if (!subkey.empty() && RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    char buffer[PGM_USER_FLASH_VALUE_MAX];
    DWORD type = 0;
    DWORD size = sizeof buffer;
    const LONG result =
        RegQueryValueExA(key, value_name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    // Only a subkey opened here is closed; closing the root would break every later call that uses
    // the kept handle.
    if (key != root)
        RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return nullptr;
    // The text ends at its first terminator, or at the end of the data.
    const std::size_t length = ::strnlen(buffer, size);
    std::string& stored = m_values[path];
    stored.assign(buffer, length);
    return stored.c_str();
}

bool PGM_USER_FLASH::get_value(const char* path, char* buffer, unsigned long size)
{
    const char* text = get_registry_value(path);
    // The comparison leaves room for the terminator: a size of 32 admits at most 31 characters. On
    // failure the buffer is untouched.
    if (text == nullptr || std::strlen(text) >= size)
        return false;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return true;
}

// A null text deletes the value instead of writing one.
bool PGM_USER_FLASH::set_value(const char* path, const char* text)
{
    HKEY root = open_key();
    if (root == nullptr || path == nullptr)
        return false;
    std::string subkey, value_name;
    pgm_user_flash_split(path, subkey, value_name);
    HKEY key = root;
    char empty_class[] = "";
    // This call opens the subkey if it exists and creates it otherwise, so the first value written
    // for a part also makes its key.
    if (!subkey.empty() && RegCreateKeyExA(root, subkey.c_str(), 0, empty_class, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                           nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG result;
    if (text != nullptr)
        result = RegSetValueExA(key, value_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text) + 1));
    else
        result = RegDeleteValueA(key, value_name.c_str());
    if (key != root)
        RegCloseKey(key);
    if (text != nullptr)
        m_values[path] = text;
    else
        m_values.erase(path);
    return result == ERROR_SUCCESS;
}

bool PGM_USER_FLASH::delete_key(const char* subkey)
{
    HKEY root = open_key();
    // RegDeleteKeyA removes the key together with its values, but refuses a key that still has
    // subkeys.
    if (root == nullptr || RegDeleteKeyA(root, subkey) != ERROR_SUCCESS)
        return false;
    m_values.erase(subkey);
    return true;
}

// Appends to the vector without clearing it. A subkey that cannot be loaded completely is left out
// and the walk continues.
void PGM_USER_FLASH::get_user_defined_flash(std::vector<FLASH_DEVICE>* parts)
{
    HKEY root = open_key();
    if (root == nullptr || parts == nullptr)
        return;
    for (DWORD index = 0;; ++index)
    {
        char name[PGM_USER_FLASH_SUBKEY_NAME_MAX];
        // The enumeration call overwrites the size with the length of the name found, so it must
        // be reset to the full buffer on each pass.
        DWORD name_size = sizeof name;
        const LONG result = RegEnumKeyExA(root, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
        // A subkey whose name does not fit the buffer is no part; the enumeration goes on.
        if (result == ERROR_MORE_DATA)
            continue;
        // The normal end of the list arrives here as an error code, and any other failure ends the
        // walk in the same way.
        if (result != ERROR_SUCCESS)
            break;
        if (std::strncmp(name, "FlashPart", 9) != 0)
            continue;
        FLASH_DEVICE part;
        if (load_flash_data(&part, name))
            parts->push_back(part);
    }
}

// Every value must be present and each number well formed. The fields are filled as they are read,
// so after a false result the part may be half filled and should be discarded.
bool PGM_USER_FLASH::load_flash_data(FLASH_DEVICE* part, const char* subkey)
{
    if (part == nullptr || subkey == nullptr)
        return false;
    const std::string prefix = std::string(subkey) + "\\";
    char buffer[PGM_USER_FLASH_NAME_MAX];
    if (!get_value((prefix + "Name").c_str(), buffer, PGM_USER_FLASH_NAME_MAX))
        return false;
    part->name = buffer;
    // Pairs each value name with the member it fills, so one loop does all the reading. A new
    // number needs a row here and a matching one in add_user_defined_flash.
    const struct
    {
        const char* value;
        int FLASH_DEVICE::*field;
    } numbers[] = {
        {"Manufacid", &FLASH_DEVICE::manufacid},       {"Devid", &FLASH_DEVICE::devid},
        {"Extid", &FLASH_DEVICE::extid},               {"Useulvek", &FLASH_DEVICE::useulvek},
        {"Typwordptime", &FLASH_DEVICE::typwordptime}, {"Maxwordptime", &FLASH_DEVICE::maxwordptime},
        {"Typbuffptime", &FLASH_DEVICE::typbuffptime}, {"Maxbuffptime", &FLASH_DEVICE::maxbuffptime},
    };
    for (const auto& n : numbers)
    {
        int value = 0;
        // The limit passed is smaller than the shared buffer: at most 15 characters, enough for
        // "-2147483648" with its 11.
        if (!get_value((prefix + n.value).c_str(), buffer, PGM_USER_FLASH_NUMBER_MAX) ||
            !pgm_user_flash_number(buffer, value))
            return false;
        part->*n.field = value;
    }
    return true;
}

void PGM_USER_FLASH::add_user_defined_flash(FLASH_DEVICE* part)
{
    if (part == nullptr)
        return;
    // A negative id wraps on conversion and subkey_name then keeps its low bits, so -1 as
    // manufacturer becomes FF in the name.
    const std::string prefix = subkey_name(unsigned(part->manufacid), unsigned(part->devid), unsigned(part->extid)) + "\\";
    // The first write the registry refuses ends the add: the part is not whole without it, and
    // each later write would only meet (and report) the same refusal again.
    if (!set_value((prefix + "Name").c_str(), part->name.c_str()))
        return;
    const struct
    {
        const char* value;
        int number;
    } numbers[] = {
        {"Manufacid", part->manufacid},       {"Devid", part->devid},
        {"Extid", part->extid},               {"Useulvek", part->useulvek},
        {"Typwordptime", part->typwordptime}, {"Maxwordptime", part->maxwordptime},
        {"Typbuffptime", part->typbuffptime}, {"Maxbuffptime", part->maxbuffptime},
    };
    for (const auto& n : numbers)
        if (!set_value((prefix + n.value).c_str(), std::to_string(n.number).c_str()))
            return;
}

// The ids must give the same subkey name as when the part was added; the stored values are not
// consulted.
bool PGM_USER_FLASH::remove_user_defined_flash(unsigned manufacturer_id, unsigned device_id, unsigned extended_id)
{
    return delete_key(subkey_name(manufacturer_id, device_id, extended_id).c_str());
}
