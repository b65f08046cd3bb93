// MEMAREA::read_file of a 16 MB image in S-records beside reading the same file's bytes into
// memory (the baseline; the goal is within 4 times its time), and beside the copy out of the
// page cache alone.
#include "memarea.h"

#include "msg_test.h"
#include "test_folder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string& image_file()
{
    static TEST_FOLDER folder("runcorrel_bench_");
    static const std::string path = [] {
        std::vector<std::uint8_t> bytes(16u << 20);
        std::mt19937 rng(1);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        MEMAREA image;
        image.insert_data(0x01000000, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        const std::string file = folder.file("image.srec");
        if (image.write_file(file.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

std::int64_t read_into(const std::string& path, char* buffer, std::int64_t capacity)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::int64_t size = 0;
    for (ssize_t n; size < capacity && (n = ::read(fd, buffer + size, static_cast<std::size_t>(capacity - size))) > 0;)
        size += n;
    ::close(fd);
    return size;
}

std::int64_t file_size(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        std::abort();
    return info.st_size;
}

// The baseline: the file's bytes read into a new buffer of its size, as read_file makes a new
// image each time.
void BM_read_bytes(benchmark::State& state)
{
    const std::string& path = image_file();
    const std::int64_t capacity = file_size(path);
    std::int64_t size = 0;
    for (auto _ : state) {
        std::string buffer(static_cast<std::size_t>(capacity), '\0');
        size = read_into(path, buffer.data(), capacity);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

// The copy out of the page cache alone, into a buffer made once: the physical limit.
void BM_read_bytes_reused_buffer(benchmark::State& state)
{
    const std::string& path = image_file();
    const std::int64_t capacity = file_size(path);
    std::string buffer(static_cast<std::size_t>(capacity), '\0');
    std::int64_t size = 0;
    for (auto _ : state) {
        size = read_into(path, buffer.data(), capacity);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

void BM_memarea_read_file(benchmark::State& state)
{
    const std::string& path = image_file();
    msg_test_start_capture();
    std::int64_t size = 0;
    for (auto _ : state) {
        MEMAREA image;
        if (image.read_file(path.c_str()) != 0)
            state.SkipWithError("read_file failed");
        size = 0;
        for (const MEMAREA::RUN& run : image)
            size += run.get_length();
        benchmark::DoNotOptimize(size);
    }
    msg_test_stop_capture();
    state.SetLabel(std::to_string(size) + " image bytes");
}

BENCHMARK(BM_read_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_bytes_reused_buffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memarea_read_file)->Unit(benchmark::kMillisecond);

}  // namespace
