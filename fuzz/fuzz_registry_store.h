// The registry store file of a fuzz target's input: one file in the target's scratch folder
// (with the store's lock and temporary files beside it), which the registry reads for every call
// while an input is under way.  The scope of an input writes the input's bytes as the store and
// names it to the registry; at its end it names the store again, which frees the store the
// registry keeps as last read, so that an input ends with all it allocated freed and libFuzzer's
// leak check stays for inputs that really keep memory.  One input at a time.
#pragma once

#include "fuzz_scratch_folder.h"
#include "winreg_test.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class FUZZ_REGISTRY_STORE
{
public:
    // `prefix` names the scratch folder (the first call of the process names it).
    FUZZ_REGISTRY_STORE(const char* prefix, const std::uint8_t* data, std::size_t size)
        : m_path(fuzz_scratch_folder(prefix) + "/registry")
    {
        winreg_test_set_store_file(m_path);
        std::FILE* f = std::fopen(m_path.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        if (size != 0 && std::fwrite(data, 1, size, f) != size)
            std::abort();
        std::fclose(f);
    }
    ~FUZZ_REGISTRY_STORE() { winreg_test_set_store_file(m_path); }
    FUZZ_REGISTRY_STORE(const FUZZ_REGISTRY_STORE&) = delete;
    FUZZ_REGISTRY_STORE& operator=(const FUZZ_REGISTRY_STORE&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
