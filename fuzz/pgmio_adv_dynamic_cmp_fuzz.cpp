// The packet decompressor on arbitrary bytes, and round trips of arbitrary data through the
// compressor.  The first byte picks the use: bit 0 the four-byte mode, bit 1 the header check
// (off when set), bit 2 a round trip instead of a decompression.
#include "pgmio_adv_dynamic_cmp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every packet of a four-byte stream but the last expands to a multiple of 4; kinds 1, 3, 6
// do not occur.  The stream is the compressor's, so it is well formed.
void check_four_byte_stream(const unsigned char* s, std::uint32_t size)
{
    for (std::uint32_t pos = 4; pos < size;)
    {
        const unsigned h = s[pos];
        const unsigned kind = (h >> 4) & 7;
        check(kind != 1 && kind != 3 && kind != 6);
        const bool long_form = (h & 0x80) != 0;
        const std::uint32_t count = ((h & 0x0F) | (long_form ? s[pos + 1] << 4 : 0)) + 1;
        pos += long_form ? 2 : 1;
        std::uint32_t payload = kind == 2 ? 1 : kind == 5 ? count : 0;
        if (kind == 4)
        {
            for (std::uint32_t done = 0; done < count; done += 16)
            {
                const std::uint32_t r = count - done < 16 ? count - done : 16;
                std::uint32_t nibbles = 0;
                for (std::uint32_t b = 0; b < (r + 3) / 4; ++b)
                    nibbles += static_cast<std::uint32_t>(__builtin_popcount(s[pos + payload + b]));
                payload += (r + 3) / 4 + (nibbles + 1) / 2;
            }
        }
        pos += payload;
        check(pos <= size);
        if (pos < size)
            check(count % 4 == 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const unsigned mode = data[0];
    const bool four_byte = (mode & 1) != 0;
    const unsigned char* body = data + 1;
    const auto n = static_cast<std::uint32_t>(size - 1);
    if ((mode & 4) == 0)
    {
        PGMIO_ADV_DYNAMIC_CMP cmp(body, n, four_byte);
        cmp.set_check_dcmp_header((mode & 2) == 0);
        if (!cmp.decompress_data())
            check(cmp.get_output_data_size() == 0);
        return 0;
    }
    PGMIO_ADV_DYNAMIC_CMP cmp(body, n, four_byte);
    if (!cmp.compress_data())
    {
        check(n == 0);
        return 0;
    }
    const PGMIO_ADV_DYNAMIC_CMP compressed = cmp;
    if (four_byte)
        check_four_byte_stream(compressed.get_output_data(), compressed.get_output_data_size());
    cmp.set_input_data_and_size(compressed.get_output_data(), compressed.get_output_data_size());
    check(cmp.decompress_data());
    check(cmp.get_output_data_size() == n);
    check(std::memcmp(cmp.get_output_data(), body, n) == 0);
    return 0;
}
