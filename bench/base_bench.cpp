// Throughput of MD5 and of the gzip-aware file streams, beside memcpy of the same bytes and
// zlib's own gzip file writer and reader; the cost of the suite's whole-file write per folder of
// the target's path, beside a plain write, sync and rename of the same file at the same depth.
#include "bench_file_write.h"
#include "fio.h"
#include "gen.h"
#include "qtl.h"
#include "suite_file_replace.h"

#include <sys/stat.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Configuration-image-like bytes: long runs with scattered changes, so gzip has real work.
std::vector<char> sample(std::size_t n)
{
    std::vector<char> v(n);
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = (x & 7) == 0 ? static_cast<char>(x >> 24) : static_cast<char>(0xFF);
    }
    return v;
}

void BM_memcpy(benchmark::State& state)
{
    const auto src = sample(static_cast<std::size_t>(state.range(0)));
    std::vector<char> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_md5(benchmark::State& state)
{
    const auto src = sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        QTL_MD5 md5;
        md5.update(src.data(), src.size());
        benchmark::DoNotOptimize(md5.hex_digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// zlib's own gzip file writer and reader over the same bytes and a private temporary file, as
// the streams below: the limit of the gzip streams (the same level and 64 KiB buffer, written
// straight into the file as the streams here write).
bool gzip_file_write(const std::string& path, const std::vector<char>& src)
{
    gzFile out = gzopen(path.c_str(), "wb");
    const bool ok = out != nullptr && gzbuffer(out, 64 * 1024) == 0 &&
                    gzwrite(out, src.data(), static_cast<unsigned>(src.size())) == static_cast<int>(src.size());
    return out != nullptr && gzclose(out) == Z_OK && ok;
}

void BM_zlib_gzip_file_write(benchmark::State& state)
{
    const auto src = sample(static_cast<std::size_t>(state.range(0)));
    GEN_TEMP_FILE file(gen_create_temp_file_with_extension("", "bench", "gz"));
    if (file.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    for (auto _ : state) {
        if (!gzip_file_write(file.path(), src)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_zlib_gzip_file_read(benchmark::State& state)
{
    const auto src = sample(static_cast<std::size_t>(state.range(0)));
    GEN_TEMP_FILE file(gen_create_temp_file_with_extension("", "bench", "gz"));
    if (file.empty() || !gzip_file_write(file.path(), src)) {
        state.SkipWithError("write failed");
        return;
    }
    std::vector<char> dst(src.size());
    for (auto _ : state) {
        gzFile in = gzopen(file.path().c_str(), "rb");
        const bool ok = in != nullptr && gzbuffer(in, 64 * 1024) == 0 &&
                        gzread(in, dst.data(), static_cast<unsigned>(dst.size())) == static_cast<int>(dst.size());
        if (in == nullptr || gzclose(in) != Z_OK || !ok) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Writes the bytes through QTL_ZOFSTREAM (plain or gzip) into a private temporary file.
void write_stream(benchmark::State& state, bool gzip)
{
    const auto src = sample(static_cast<std::size_t>(state.range(0)));
    GEN_TEMP_FILE file(gen_create_temp_file_with_extension("", "bench", gzip ? "gz" : "bin"));
    if (file.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    for (auto _ : state) {
        QTL_ZOFSTREAM out;
        out.open(file.path().c_str(), std::ios::out | std::ios::binary, gzip, nullptr, 64, -1, false);
        out.write(src.data(), static_cast<std::streamsize>(src.size()));
        if (!out.close()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_zofstream_plain(benchmark::State& state)
{
    write_stream(state, false);
}

void BM_zofstream_gzip(benchmark::State& state)
{
    write_stream(state, true);
}

// Reads the bytes back through QTL_ZIFSTREAM (plain or gzip) and FIO_BIN_IFILE.
void read_stream(benchmark::State& state, bool gzip)
{
    const auto src = sample(static_cast<std::size_t>(state.range(0)));
    GEN_TEMP_FILE file(gen_create_temp_file_with_extension("", "bench", gzip ? "gz" : "bin"));
    if (file.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    {
        QTL_ZOFSTREAM out;
        out.open(file.path().c_str(), std::ios::out | std::ios::binary, gzip, nullptr, 64, -1, false);
        out.write(src.data(), static_cast<std::streamsize>(src.size()));
        if (!out.close()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    std::vector<char> dst(src.size());
    for (auto _ : state) {
        FIO_BIN_IFILE in(file.path().c_str());
        if (!in.read(dst.data(), dst.size())) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_zifstream_plain(benchmark::State& state)
{
    read_stream(state, false);
}

void BM_zifstream_gzip(benchmark::State& state)
{
    read_stream(state, true);
}

constexpr int64_t k_size = 1 << 20;

}  // namespace

// A file of 4 KiB written whole at a path `state.range(0)` folders below a private folder: the
// suite's writer walks every folder of the path (from the root) before it writes; the baseline
// writes the same bytes the plain way (temporary, write, fsync, close, rename, fsync of the
// folder), the kernel resolving the path.  The difference per folder is the walk's cost.
class DEEP_FOLDER
{
public:
    explicit DEEP_FOLDER(int depth)
    {
        char made[] = "/tmp/walk_bench_XXXXXX";
        if (::mkdtemp(made) == nullptr)
            return;
        m_root = made;
        std::string path = m_root;
        for (int i = 0; i < depth; ++i) {
            path += "/d" + std::to_string(i);
            if (::mkdir(path.c_str(), 0700) != 0)
                return;
            m_made.push_back(path);
        }
        m_file = path + "/out.bin";
    }
    ~DEEP_FOLDER()
    {
        if (!m_file.empty())
            std::remove(m_file.c_str());
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            ::rmdir(it->c_str());
        if (!m_root.empty())
            ::rmdir(m_root.c_str());
    }
    const std::string& file() const { return m_file; }

private:
    std::string m_root;
    std::vector<std::string> m_made;
    std::string m_file;
};

constexpr std::size_t k_small_file = 4096;

void BM_whole_file_write_by_depth(benchmark::State& state)
{
    const DEEP_FOLDER folder(static_cast<int>(state.range(0)));
    const auto src = sample(k_small_file);
    if (folder.file().empty()) {
        state.SkipWithError("no folder");
        return;
    }
    for (auto _ : state) {
        if (!suite_replace_file(folder.file(), src.data(), src.size())) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.counters["folders"] = static_cast<double>(state.range(0));
}

void BM_plain_write_sync_rename_by_depth(benchmark::State& state)
{
    const DEEP_FOLDER folder(static_cast<int>(state.range(0)));
    const auto src = sample(k_small_file);
    if (folder.file().empty()) {
        state.SkipWithError("no folder");
        return;
    }
    for (auto _ : state) {
        if (!bench_fwrite_file(folder.file(), src.data(), src.size(), src.size(), true)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.counters["folders"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_memcpy)->Arg(k_size);
BENCHMARK(BM_md5)->Arg(k_size);
BENCHMARK(BM_zlib_gzip_file_write)->Arg(k_size);
BENCHMARK(BM_zlib_gzip_file_read)->Arg(k_size);
BENCHMARK(BM_zofstream_plain)->Arg(k_size);
BENCHMARK(BM_zofstream_gzip)->Arg(k_size);
BENCHMARK(BM_zifstream_plain)->Arg(k_size);
BENCHMARK(BM_zifstream_gzip)->Arg(k_size);
BENCHMARK(BM_whole_file_write_by_depth)->Arg(0)->Arg(1)->Arg(4)->Arg(12)->UseRealTime();
BENCHMARK(BM_plain_write_sync_rename_by_depth)->Arg(0)->Arg(1)->Arg(4)->Arg(12)->UseRealTime();
