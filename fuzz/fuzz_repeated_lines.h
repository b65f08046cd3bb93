// A text input that may ask for one of its lines many times: a first line "#repeat <n>" makes
// the line after it appear n times (at most 4 MiB of it) before the rest of the input, so that a
// small seed reaches a reader's bounds of size and line count.  The "#repeat" line stays in the
// text (the readers that use this take it for a comment or skip it); without it the input is the
// text as it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

inline std::string fuzz_repeated_lines(std::string_view input)
{
    constexpr std::string_view tag = "#repeat ";
    constexpr std::size_t most = std::size_t(4) << 20;
    if (input.substr(0, tag.size()) != tag)
        return std::string(input);
    std::size_t at = tag.size();
    std::size_t count = 0;
    for (; at < input.size() && input[at] >= '0' && input[at] <= '9' && count <= most; ++at)
        count = count * 10 + static_cast<std::size_t>(input[at] - '0');
    const std::size_t header_end = input.find('\n');
    if (header_end == std::string_view::npos)
        return std::string(input);
    const std::size_t line_end = std::min(input.find('\n', header_end + 1), input.size() - 1) + 1;
    const std::string_view line = input.substr(header_end + 1, line_end - header_end - 1);
    std::string text(input.substr(0, header_end + 1));
    for (std::size_t i = 0; i < count && text.size() + line.size() <= most && !line.empty(); ++i)
        text += line;
    text += input.substr(line_end);
    return text;
}
