// A libFuzzer target whose every input overflows a signed integer: built as the fuzz targets
// are, it shows what undefined behaviour does to a fuzzing run (see
// undefined_behaviour_stops.cmake).
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size)
{
    volatile int largest = INT_MAX;
    volatile int sum = largest + static_cast<int>(size % 8 + 1);
    (void)sum;
    return 0;
}
