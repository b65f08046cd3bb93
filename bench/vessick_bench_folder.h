// What the library's file-writing benchmarks share: a private folder under the temporary folder,
// removed with its files at the end, and the fwrite baselines that their writers are set beside.
#pragma once

#include "bench_file_write.h"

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

// A chunked hex writer, the peer of the SVF writers: every byte of `bytes` as two hexadecimal
// digits, last byte first, pass after pass with a line end after each, until `out_bytes`
// characters are out; formatted into one reused 64 KB buffer and written by fwrite to `path`
// as a whole-file write (BENCH_REPLACE_FILE).
inline bool bench_write_hex_file(const std::string& path, const unsigned char* bytes, std::size_t size,
                                 std::size_t out_bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    BENCH_REPLACE_FILE file(path);
    std::FILE* const out = file.file();
    if (out == nullptr || size == 0)
        return false;
    char chunk[0x10000];
    std::size_t used = 0;
    bool ok = true;
    const auto flush = [&] {
        ok = ok && std::fwrite(chunk, 1, used, out) == used;
        used = 0;
    };
    for (std::size_t left = out_bytes; ok && left > 0;)
    {
        const std::size_t chars = std::min(left, 2 * size);  // the last pass may end half-way through a byte
        const std::size_t whole = chars / 2;
        for (std::size_t k = 0; k < whole; ++k)
        {
            const unsigned char b = bytes[size - 1 - k];
            chunk[used] = digits[b >> 4];
            chunk[used + 1] = digits[b & 0xF];
            used += 2;
            if (used + 2 > sizeof chunk)
                flush();
        }
        if (chars % 2 != 0)
            chunk[used++] = digits[bytes[size - 1 - whole] >> 4];
        left -= chars;
        if (left > 0)
        {
            chunk[used++] = '\n';
            --left;
        }
        if (used + 2 > sizeof chunk)
            flush();
    }
    flush();
    return ok && file.commit();
}
