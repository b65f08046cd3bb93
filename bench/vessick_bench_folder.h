// What the library's file-writing benchmarks share: a private folder under the temporary folder,
// removed with its files at the end, and the fwrite baseline that their writers are set beside.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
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

// fsync of the folder that holds `path`, as a whole-file write does once the file is in place.
inline bool bench_sync_folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// Writes `size` bytes to `path` by fwrite in 64 KB pieces, taken from `data` (wrapping round
// its `data_size` bytes); `sync` adds what a whole-file write does after the bytes: fsync of the
// file and, once it is closed, of its folder.  True when all of it reached the file.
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
    ok = std::fclose(out) == 0 && ok;
    return ok && (!sync || bench_sync_folder_of(path));
}

// A chunked hex writer, the peer of the SVF writers: `passes` times every byte of `bytes` as
// two hexadecimal digits, last byte first, formatted into one reused 64 KB buffer and written
// by fwrite to `path`, then synced (file and folder) as a whole-file write is.
inline bool bench_write_hex_file(const std::string& path, const unsigned char* bytes, std::size_t size, int passes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    char chunk[0x10000];
    bool ok = true;
    for (int pass = 0; ok && pass < passes; ++pass)
    {
        std::size_t used = 0;
        for (std::size_t i = size; ok && i-- > 0;)
        {
            chunk[used] = digits[bytes[i] >> 4];
            chunk[used + 1] = digits[bytes[i] & 0xF];
            used += 2;
            if (used == sizeof chunk || i == 0)
            {
                ok = std::fwrite(chunk, 1, used, out) == used;
                used = 0;
            }
        }
        ok = ok && std::fputc('\n', out) != EOF;
    }
    ok = std::fflush(out) == 0 && ok;
    ok = fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    return ok && bench_sync_folder_of(path);
}
