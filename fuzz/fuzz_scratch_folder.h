// The private folder of a fuzz target's files: $TMPDIR/<prefix>_XXXXXX (without TMPDIR in
// /dev/shm, a folder in memory, when it has 1 GiB free, else in /tmp: targets write a file for
// most inputs, and a disk's file system costs more for each than the read that follows),
// made on the first call and removed with everything in it when the process exits, so that a
// clean exit leaves nothing behind.  The path is kept for the life of the process (never
// destroyed), so that the clean-up at exit can use it.  Not thread-safe beyond the first call's
// static initialisation; fuzz targets run one input at a time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The folder; `prefix` names it on the first call and is ignored afterwards.
inline const std::string& fuzz_scratch_folder(const char* prefix)
{
    static const std::string* const dir = [prefix] {
        const char* tmp = std::getenv("TMPDIR");
        std::error_code no_shm;
        const bool shm = std::filesystem::space("/dev/shm", no_shm).available >= (std::uintmax_t(1) << 30) && !no_shm;
        const char* base = tmp != nullptr && *tmp != '\0' ? tmp : shm ? "/dev/shm" : "/tmp";
        std::string templ = std::string(base) + "/" + prefix + "_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
            std::abort();
        auto* path = new std::string(templ);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return path;
    }();
    return *dir;
}
