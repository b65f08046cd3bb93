// Number and hexadecimal text conversions of the parts file and INI texts, and the bit-range
// CRCs over arbitrary ranges of the input.
#include "asherbyl.h"

#include "msg_test.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Converts the whole input as text in both byte orders, then takes its first byte as a bit offset
// for CRCs over the rest; apart from the array length, results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    msg_test_clear_messages();
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    ASHERBYL::convert_string_to_dword(text, false, &ok);
    unsigned n = 0;
    for (bool le : {false, true}) {
        std::unique_ptr<unsigned char[]> bytes(ASHERBYL::convert_hex_string_to_byte_array(text, 80, &n, le, &ok));
        if (bytes && n < 10)
            __builtin_trap();
        if (bytes)
            (void)ASHERBYL::convert_byte_array_to_hex_string(bytes.get(), n, le, true);
    }
    // One byte gives the offset and at least one more must follow, so bits never falls below 8 - 7
    // = 1.
    if (size >= 2) {
        const std::uint64_t start = data[0] % 8;
        // With size 3 and a first byte of 13, start is 5 and bits is 16 - 5 = 11, ending at the
        // input's last bit.
        const std::uint64_t bits = 8 * (size - 1) - start;
        (void)ASHERBYL::calculate_crc16(data + 1, start, bits, 0xFFFF, 0xA001);
        (void)ASHERBYL::lsb_calculate_crc32(data + 1, start, bits, 0, 0xC8DF352F, false, true);
    }
    return 0;
}
