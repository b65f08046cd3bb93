// The memory size that a memory initialisation file's header asks for, as the fuzz targets that
// hand such files to a reader see it before the read, to leave out the files that would cost too
// much (the reader takes up to 2^30 bits of zeros from a legal file of forty bytes).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <strings.h>

inline bool mif_fuzz_word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// WIDTH x DEPTH as the statements "WIDTH = n" and "DEPTH = n" before CONTENT give them (the
// largest of each, comments skipped as the reader skips them); 0 while either is missing.
inline std::uint64_t mif_fuzz_header_bits(const char* text, std::size_t size)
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
