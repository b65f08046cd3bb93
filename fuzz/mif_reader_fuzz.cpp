// Memory initialisation file reader on arbitrary text.  Files whose header asks for more than
// 2^20 bits are left out: the reader takes up to 2^30 bits of zeros (a legal file of forty
// bytes, three seconds to read).  The seed fault_overlapping_full_range_fills fills a memory of
// 2^20 bits eighty times over; the reader's refusal of more work than 2^32 bits takes half a
// gigabyte of copying before it, so the reader's own tests hold that limit.
#include "pgmio_mif_reader.h"

#include "msg_test.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <strings.h>

namespace
{
bool mif_fuzz_word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// WIDTH x DEPTH as the statements "WIDTH = n" and "DEPTH = n" before CONTENT give them (the
// largest of each, comments skipped as the reader skips them); 0 while either is missing.
std::uint64_t mif_fuzz_header_bits(const char* text, std::size_t size)
{
    constexpr std::uint64_t huge = std::uint64_t(1) << 40;
    std::uint64_t width = 0, depth = 0;
    std::string previous, key;  // the word just read, and the word before the '=' just read
    for (std::size_t i = 0; i < size;) {
        const char c = text[i];
        if (c == '-' && i + 1 < size && text[i + 1] == '-') {
            while (i < size && text[i] != '\n')
                ++i;
        } else if (c == '%') {
            for (++i; i < size && text[i] != '%'; ++i) {
            }
            ++i;
        } else if (mif_fuzz_word_char(c)) {
            const std::size_t from = i;
            while (i < size && mif_fuzz_word_char(text[i]))
                ++i;
            const std::string word(text + from, i - from);
            if (strcasecmp(word.c_str(), "CONTENT") == 0)
                break;
            if (std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; })) {
                const std::uint64_t value = word.size() > 12 ? huge : std::stoull(word);
                if (strcasecmp(key.c_str(), "WIDTH") == 0)
                    width = std::max(width, value);
                else if (strcasecmp(key.c_str(), "DEPTH") == 0)
                    depth = std::max(depth, value);
            }
            key.clear();
            previous = word;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                key = c == '=' ? previous : std::string();
                previous.clear();
            }
            ++i;
        }
    }
    return depth != 0 && width > huge / depth ? huge : width * depth;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    msg_test_clear_messages();
    const char* text = reinterpret_cast<const char*>(data);
    if (mif_fuzz_header_bits(text, size) > (std::uint64_t(1) << 20))
        return 0;
    PGMIO_MIF_READER reader;
    if (reader.read_mif_text(text, size, "fuzz.mif", true)) {
        // Touch the last byte of the data the reader claims to hold.
        const std::uint64_t bits = reader.get_bit_size();
        if (bits == 0 || reader.get_data() == nullptr)
            __builtin_trap();
        volatile unsigned char last = reader.get_data()[(bits - 1) / 8];
        (void)last;
    }
    return 0;
}
