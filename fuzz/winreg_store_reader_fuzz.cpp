// Registry store file of arbitrary content: every call reads it; a store that does not
// parse answers ERROR_REGISTRY_CORRUPT and is never overwritten, one that parses is read,
// written back and read again.
#include "fuzz_registry_store.h"
#include "winreg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string read_file(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Walks the first subkeys below `key` (width- and depth-limited) and reads a few values of
// each.  Every call loads and parses the whole store again, so the walk stays small: wider or
// deeper ones repeat the same parse.
void walk(HKEY key, int depth)
{
    for (DWORD i = 0; i < 8; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (size >= sizeof name)
            std::abort();
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        for (const char* value : {"", "Name", "Devid"}) {
            BYTE data[64];
            DWORD n = sizeof data, type = 0;
            const LONG rc = RegQueryValueExA(sub, value, nullptr, &type, data, &n);
            if (rc == ERROR_SUCCESS && n > sizeof data)
                std::abort();
        }
        if (depth > 0)
            walk(sub, depth - 1);
        RegCloseKey(sub);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FUZZ_REGISTRY_STORE scoped_store("winreg_fuzz", data, size);
    const std::string& store = scoped_store.path();

    HKEY root = nullptr;
    const LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root,
                                    nullptr);
    if (rc == ERROR_REGISTRY_CORRUPT) {
        // Refused: left exactly as it was.
        const std::string now = read_file(store);
        if (now.size() != size || (size != 0 && now.compare(0, size, reinterpret_cast<const char*>(data), size) != 0))
            std::abort();
        return 0;
    }
    if (rc != ERROR_SUCCESS)
        std::abort();
    walk(HKEY_LOCAL_MACHINE, 2);
    const BYTE value[] = "x";
    if (RegSetValueExA(root, "Fuzz", 0, REG_SZ, value, sizeof value) != ERROR_SUCCESS)
        std::abort();
    RegCloseKey(root);
    // What was written back reads again.
    walk(HKEY_LOCAL_MACHINE, 0);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &root) != ERROR_SUCCESS)
        std::abort();
    RegCloseKey(root);
    return 0;
}
