// PR helpers: instruction CRC, bit counts, word layout.
#include "pgmio_pr_util.h"

#include "asherbyl_crc.h"
#include "vessick_internal_error.h"

#include <bit>
#include <cstring>

namespace {

const ASHERBYL_CRC_ENGINE& crc16_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0xA001u);
    return engine;
}

unsigned count_ones(const unsigned char* data, std::size_t length)
{
    unsigned total = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        total += static_cast<unsigned>(std::popcount(word));
    }
    for (; i < length; ++i)
        total += static_cast<unsigned>(std::popcount(static_cast<unsigned>(data[i])));
    return total;
}

}  // namespace

std::uint32_t pgmio_pr_calculate_crc(const std::uint32_t* words, unsigned count, bool full_change_mask)
{
    if (full_change_mask)
        return 0xFFFF0000u;
    std::uint32_t crc = 0xFFFF;
    if (count > 0 && std::endian::native == std::endian::little)
        crc = crc16_engine().update(crc, reinterpret_cast<const unsigned char*>(words), std::size_t(count) * 4 - 2);
    else if (count > 0)
    {
        // The words' bytes, least significant first, all but the last two.
        constexpr unsigned k_chunk = 256;
        unsigned char bytes[4 * k_chunk];
        unsigned done = 0;
        while (done < count)
        {
            const unsigned n = count - done < k_chunk ? count - done : k_chunk;
            pgmio_pr_dwords_to_bytes(bytes, words + done, static_cast<int>(4 * n));
            const bool last = done + n == count;
            crc = crc16_engine().update(crc, bytes, 4 * n - (last ? 2 : 0));
            done += n;
        }
    }
    return (crc & 0xFFFFu) << 16;
}

unsigned pgmio_pr_count_ones(const unsigned char* data, unsigned length)
{
    return data == nullptr ? 0 : count_ones(data, length);
}

unsigned pgmio_pr_count_mask_ones(const std::vector<unsigned char>* mask)
{
    if (mask == nullptr)
        return 0;
    return count_ones(mask->data(), static_cast<std::uint32_t>(mask->size()));
}

void pgmio_pr_dwords_to_bytes(unsigned char* byte_arr, const std::uint32_t* dword_arr, int size_in_bytes)
{
    typedef std::uint32_t DWORD;
    PGMIO_ASSERT((byte_arr != 0) && (dword_arr != 0));
    PGMIO_ASSERT((size_in_bytes % sizeof(DWORD)) == 0);
    const int n = size_in_bytes / 4;
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy(byte_arr, dword_arr, static_cast<std::size_t>(n) * 4);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        byte_arr[4 * i] = static_cast<unsigned char>(dword_arr[i]);
        byte_arr[4 * i + 1] = static_cast<unsigned char>(dword_arr[i] >> 8);
        byte_arr[4 * i + 2] = static_cast<unsigned char>(dword_arr[i] >> 16);
        byte_arr[4 * i + 3] = static_cast<unsigned char>(dword_arr[i] >> 24);
    }
}
