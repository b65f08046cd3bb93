// Shared setup of the vessick fuzz targets that read the programmer databases: the target's
// private folder (fuzz_scratch_folder, removed at exit) with an empty "programmer" folder
// inside, made on the first call and set as the device-database path, with messages captured
// rather than printed.  Not thread-safe beyond the first call's static initialisation; fuzz
// targets run one input at a time.
#pragma once

#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "msg_test.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The folder; `prefix` names it on the first call and is ignored afterwards.
inline const std::string& pgmio_fuzz_db_folder(const char* prefix)
{
    static const std::string& dir = [prefix]() -> const std::string& {
        const std::string& folder = fuzz_scratch_folder(prefix);
        std::error_code ec;
        std::filesystem::create_directory(folder + "/programmer", ec);
        gen_set_device_db_fullpath(folder);
        msg_test_start_capture();
        return folder;
    }();
    return dir;
}

// Writes `size` bytes as the whole file at `path`; aborts when it cannot.
inline void pgmio_fuzz_write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}
