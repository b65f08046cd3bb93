// The user-defined flash parts of the JTAG server read from a registry store file of arbitrary
// content.  Every part read has a name that fits its buffer; a part read directly by a subkey
// name of the store answers as the enumeration did; the first part, written back under its part
// key, reads back the same, and once removed no longer reads.
#include "pgm_user_flash.h"

#include "fuzz_registry_store.h"
#include "winreg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool same_part(const FLASH_DEVICE& a, const FLASH_DEVICE& b)
{
    return a.name == b.name && a.manufacid == b.manufacid && a.devid == b.devid && a.extid == b.extid &&
           a.useulvek == b.useulvek && a.typwordptime == b.typwordptime && a.maxwordptime == b.maxwordptime &&
           a.typbuffptime == b.typbuffptime && a.maxbuffptime == b.maxbuffptime;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FUZZ_REGISTRY_STORE store("pgm_user_flash_fuzz", data, size);

    PGM_USER_FLASH flash;
    std::vector<FLASH_DEVICE> parts;
    flash.get_user_defined_flash(&parts);
    for (const FLASH_DEVICE& part : parts)
        if (part.name.size() >= 32 || part.name.find('\0') != std::string::npos)
            std::abort();

    // The first subkeys as the store names them, each read directly.
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Dovrel Corporation\\JTAGServer", 0, KEY_READ, &root) ==
        ERROR_SUCCESS)
    {
        std::size_t next = 0;
        for (DWORD index = 0; index < 8; ++index)
        {
            char name[32];
            DWORD name_size = sizeof name;
            const LONG result = RegEnumKeyExA(root, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_MORE_DATA)
                continue;
            if (result != ERROR_SUCCESS)
                break;
            if (std::string(name).rfind("FlashPart", 0) != 0)
                continue;
            FLASH_DEVICE part;
            const bool read = PGM_USER_FLASH().load_flash_data(&part, name);
            if (read && (next >= parts.size() || !same_part(part, parts[next])))
                std::abort();
            next += read ? 1 : 0;
        }
        RegCloseKey(root);
    }

    // Written back under its part key, the first part reads back as it was, and its removal
    // removes it.  (Every value written rewrites the whole store: one part is enough.)
    if (!parts.empty())
    {
        FLASH_DEVICE part = parts.front();
        flash.add_user_defined_flash(&part);
        const std::string subkey = PGM_USER_FLASH::subkey_name(unsigned(part.manufacid), unsigned(part.devid),
                                                               unsigned(part.extid));
        FLASH_DEVICE back;
        if (!PGM_USER_FLASH().load_flash_data(&back, subkey.c_str()) || !same_part(back, part))
            std::abort();
        // A subkey that the store gives subkeys of its own is not removed.
        if (flash.remove_user_defined_flash(unsigned(part.manufacid), unsigned(part.devid), unsigned(part.extid)) &&
            PGM_USER_FLASH().load_flash_data(&back, subkey.c_str()))
            std::abort();
    }
    FLASH_DEVICE unused;
    if (flash.load_flash_data(nullptr, "FlashPart-1") || flash.load_flash_data(&unused, nullptr))
        std::abort();
    return 0;
}
