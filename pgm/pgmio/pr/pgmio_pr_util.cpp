// PR helpers: instruction CRC, bit counts, word layout.
#include "pgmio_pr_util.h"

#include "asherbyl_crc.h"
#include "vessick_internal_error.h"

#include <bit>
#include <cstring>

namespace {

// Built on the first call and shared by all later ones; the initialisation of a local static runs
// once even with several threads.
const ASHERBYL_CRC_ENGINE& crc16_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0xA001u);
    return engine;
}

// Counts eight bytes at a time, then the rest singly: 19 bytes take two 8-byte words and three
// single bytes. memcpy avoids an unaligned read, and byte order does not matter to a count of
// ones.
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

// Feeds the bytes of `count` words, least significant first, to the CRC, all but the last `cut`
// bytes (cut < 4; count > 0 when cut > 0).
std::uint32_t crc_update_words(std::uint32_t crc, const std::uint32_t* words, unsigned count, unsigned cut)
{
    if (count == 0)
        return crc;
    // Memory already has the wanted byte order here, so the words are read in place. Three words
    // with cut 2 feed 10 bytes.
    if constexpr (std::endian::native == std::endian::little)
        return crc16_engine().update(crc, reinterpret_cast<const unsigned char*>(words), std::size_t(count) * 4 - cut);
    constexpr unsigned k_chunk = 256;
    unsigned char bytes[4 * k_chunk];
    unsigned done = 0;
    while (done < count)
    {
        const unsigned n = count - done < k_chunk ? count - done : k_chunk;
        pgmio_pr_dwords_to_bytes(bytes, words + done, static_cast<int>(4 * n));
        // The cut belongs to the last chunk only: 300 words with cut 2 go in as 1024 bytes and
        // then 174.
        const bool last = done + n == count;
        crc = crc16_engine().update(crc, bytes, 4 * n - (last ? cut : 0));
        done += n;
    }
    return crc;
}

}  // namespace

std::uint32_t pgmio_pr_calculate_crc(const std::uint32_t* words, unsigned count, bool full_change_mask)
{
    if (full_change_mask)
        return 0xFFFF0000u;
    // The two bytes left out are the upper half of the last word, the same half that the shifted
    // CRC fills, so what that half holds does not change the result.
    const std::uint32_t crc = crc_update_words(0xFFFF, words, count, 2);
    return (crc & 0xFFFFu) << 16;
}

std::uint32_t pgmio_pr_calculate_crc(std::initializer_list<std::uint32_t> head, const std::uint32_t* body,
                                     unsigned body_count, bool full_change_mask)
{
    if (full_change_mask)
        return 0xFFFF0000u;
    std::uint32_t crc = crc_update_words(0xFFFF, head.begin(), static_cast<unsigned>(head.size()), 0);
    crc = crc_update_words(crc, body, body_count, 0);
    // With cut 2 only the two low bytes of the zero word are fed, which gives the same result as
    // the other overload on one array of head, body and zero.
    const std::uint32_t zero = 0;
    crc = crc_update_words(crc, &zero, 1, 2);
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
