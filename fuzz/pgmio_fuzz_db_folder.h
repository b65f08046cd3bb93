// Shared setup of the vessick fuzz targets that read the programmer databases: a private
// folder /tmp/<prefix>_XXXXXX with an empty "programmer" folder inside, made on the first call
// and set as the device-database path, with messages captured rather than printed.  The folder
// and everything in it are removed at exit.  The path is kept for the life of the process
// (never destroyed), so that the clean-up at exit can use it.  Not thread-safe beyond the
// first call's static initialisation; fuzz targets run one input at a time.
#pragma once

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
    static const std::string* const dir = [prefix] {
        std::string templ = std::string("/tmp/") + prefix + "_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
            std::abort();
        std::error_code ec;
        std::filesystem::create_directory(templ + "/programmer", ec);
        gen_set_device_db_fullpath(templ);
        msg_test_start_capture();
        auto* path = new std::string(templ);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return path;
    }();
    return *dir;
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
