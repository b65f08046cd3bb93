// Runs a fuzz target over committed inputs without libFuzzer, so that the normal build and
// its tests replay every seed of a target. Each argument is a folder (every regular file in
// it, in name order) or a single file. The name of each input is printed before the input
// runs, so that a crash names the input that caused it.
//
// Exit status: 0 when every input ran; 1 when an argument is missing, is not a folder or a
// regular file, or is a folder without inputs (a seed folder that vanished must not pass).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target; a weak reference is null where the target does not define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The inputs named by one argument, in name order; false when there are none.
bool collect(const fs::path& argument, std::vector<fs::path>& inputs)
{
    std::error_code ec;
    if (fs::is_regular_file(argument, ec)) {
        inputs.push_back(argument);
        return true;
    }
    if (!fs::is_directory(argument, ec)) {
        std::fprintf(stderr, "fuzz_corpus_driver: %s is neither a folder nor a file\n", argument.c_str());
        return false;
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(argument, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "fuzz_corpus_driver: cannot list %s: %s\n", argument.c_str(), ec.message().c_str());
        return false;
    }
    if (files.empty()) {
        std::fprintf(stderr, "fuzz_corpus_driver: %s holds no inputs\n", argument.c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return true;
}

bool read_whole(const fs::path& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder or file>...\n", argv[0]);
        return 1;
    }
    std::vector<fs::path> inputs;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        ok = collect(argv[i], inputs) && ok;
    if (!ok)
        return 1;

    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::uint8_t> bytes;
    for (const fs::path& input : inputs) {
        std::printf("%s\n", input.c_str());
        std::fflush(stdout);
        if (!read_whole(input, bytes)) {
            std::fprintf(stderr, "fuzz_corpus_driver: cannot read %s\n", input.c_str());
            return 1;
        }
        // A copy of exactly the input's size, so that a read past its end is a read past an
        // allocation (as under libFuzzer) and not into spare capacity.
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    }
    std::printf("%zu inputs run\n", inputs.size());
    return 0;
}
