// What the library's file-writing benchmarks share: a private folder under the temporary folder,
// removed with its files at the end, and the fwrite baseline that their writers are set beside.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

struct BENCH_FOLDER
{
    std::string path;  // empty when no folder could be made
    BENCH_FOLDER()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vessick_bench_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~BENCH_FOLDER()
    {
        if (path.empty())
            return;
        if (DIR* dir = opendir(path.c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    std::remove((path + "/" + name).c_str());
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    }
    BENCH_FOLDER(const BENCH_FOLDER&) = delete;
    BENCH_FOLDER& operator=(const BENCH_FOLDER&) = delete;
};

// Writes `size` bytes to `path` by fwrite in 64 KB pieces, taken from `data` (wrapping round
// its `data_size` bytes); `sync` adds the fsync that a whole-file write does.  True when all of
// it reached the file.
inline bool bench_fwrite_file(const std::string& path, const char* data, std::size_t data_size, std::size_t size,
                              bool sync)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = true;
    for (std::size_t at = 0; ok && at < size;)
    {
        const std::size_t offset = at % data_size;
        const std::size_t n = std::min({std::size_t(0x10000), size - at, data_size - offset});
        ok = std::fwrite(data + offset, 1, n, out) == n;
        at += n;
    }
    ok = std::fflush(out) == 0 && ok;
    if (sync)
        ok = fsync(fileno(out)) == 0 && ok;
    return std::fclose(out) == 0 && ok;
}
