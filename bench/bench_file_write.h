// The baselines that the libraries' file writers are set beside, written the way the libraries
// write a whole file: an exclusive temporary beside the target (mkstemp, "<target>.tmp.XXXXXX"),
// the bytes by stdio, fflush, fsync of the file, close, rename onto the target and fsync of the
// folder.  A baseline that writes this way does after its bytes what the library does after
// its own, so a row and its baseline differ only in how the bytes are made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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

// One whole-file write of a baseline: file() is the temporary's stream (null when it could not
// be made); commit() syncs it, renames it onto the target and syncs the folder; a write not
// committed is removed with the object.
class BENCH_REPLACE_FILE
{
public:
    explicit BENCH_REPLACE_FILE(std::string target) : m_target(std::move(target)), m_temporary(m_target + ".tmp.XXXXXX")
    {
        const int fd = mkstemp(m_temporary.data());
        if (fd < 0)
            return;
        m_file = fdopen(fd, "wb");
        if (m_file == nullptr)
        {
            close(fd);
            std::remove(m_temporary.c_str());
        }
    }
    ~BENCH_REPLACE_FILE()
    {
        if (m_file != nullptr)
        {
            std::fclose(m_file);
            std::remove(m_temporary.c_str());
        }
    }
    BENCH_REPLACE_FILE(const BENCH_REPLACE_FILE&) = delete;
    BENCH_REPLACE_FILE& operator=(const BENCH_REPLACE_FILE&) = delete;

    std::FILE* file() const { return m_file; }

    // True when every byte written reached the file and the file is in place, synced.
    bool commit()
    {
        if (m_file == nullptr)
            return false;
        bool ok = std::ferror(m_file) == 0 && std::fflush(m_file) == 0;
        ok = fsync(fileno(m_file)) == 0 && ok;
        ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
        ok = ok && std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
        if (!ok)
            std::remove(m_temporary.c_str());
        return ok && bench_sync_folder_of(m_target);
    }

private:
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
};

// Writes `size` bytes to `path` by fwrite in 64 KB pieces, taken from `data` (wrapping round
// its `data_size` bytes).  With `sync`, as a whole-file write (BENCH_REPLACE_FILE); without,
// straight into `path`, not synced.  True when all of it reached the file.
inline bool bench_fwrite_file(const std::string& path, const char* data, std::size_t data_size, std::size_t size,
                              bool sync)
{
    const auto write_all = [&](std::FILE* out) {
        bool ok = out != nullptr;
        for (std::size_t at = 0; ok && at < size;)
        {
            const std::size_t offset = at % data_size;
            const std::size_t n = std::min({std::size_t(0x10000), size - at, data_size - offset});
            ok = std::fwrite(data + offset, 1, n, out) == n;
            at += n;
        }
        return ok;
    };
    if (sync)
    {
        BENCH_REPLACE_FILE file(path);
        return write_all(file.file()) && file.commit();
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = write_all(out) && std::fflush(out) == 0;
    return out != nullptr && std::fclose(out) == 0 && ok;
}
