// S-record reader of the debug link's memory images on arbitrary files: each input is read
// into an empty image and into one that already holds data; a read must succeed or fail with
// 3 and one error line, and an image that was read must hold no run that is empty, out of
// order, touching the next one or past 2^32.
#include "memarea.h"

#include "fuzz_repeated_lines.h"
#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "test_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool sound(const MEMAREA& image)
{
    std::uint64_t next = 0;
    bool first = true;
    for (const MEMAREA::RUN& run : image) {
        if (run.get_length() == 0 || (!first && run.get_address() <= next))
            return false;
        next = std::uint64_t(run.get_address()) + run.get_length();
        if (next > (std::uint64_t(1) << 32))
            return false;
        first = false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_scratch_folder("runcorrel_srec_fuzz") + "/input.srec";
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    // A seed can ask for a record many times, past a count's 16 bits or the bound on lines
    // without data.
    if (!test_write_file(path, fuzz_repeated_lines(std::string_view(reinterpret_cast<const char*>(data), size))))
        __builtin_trap();
    for (int filled = 0; filled < 2; ++filled) {
        msg_test_clear_messages();
        MEMAREA image;
        if (filled) {
            const std::uint8_t bytes[4] = {1, 2, 3, 4};
            image.insert_data(0x100, bytes, 4);
        }
        const int result = image.read_file(path.c_str());
        const std::size_t errors = msg_test_count(MSG_TEST_ERROR);
        if (result != 0 && (result != 3 || errors != 1))
            __builtin_trap();
        if (result == 0 && errors != 0)
            __builtin_trap();
        if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0 || !sound(image))
            __builtin_trap();
    }
    return 0;
}
