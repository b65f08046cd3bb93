// Helpers shared by the JTAG file writer's sources.  Internal to vessick.
#pragma once

#include "pgmio_post_message.h"

#include <cstddef>
#include <string>
#include <vector>

// Folder of the JAM 2.0 templates: beside the library, unless a test set another one (empty
// restores the default).
std::string pgmio_jam_template_dir();
void pgmio_jam_set_template_dir(const std::string& dir);

class PGM_CHAIN_ELEMENT;

// Whether the JTAG writers can take the element at `index` (0-based) of the chain: it has a
// device, and an element that names a file holds that file's data (read into its image, or a
// constant tree loaded from it).  An element without a device, or one whose file was never
// read, posts "Device index <index + 1> is not associated with a specified programming file"
// and answers false: a file written without its data would configure nothing.
bool pgmio_jtag_element_is_ready(const PGM_CHAIN_ELEMENT* element, std::size_t index);

// STAPL strings and comments have no escape: '"' becomes '\'' and every control character a
// blank, so that a name cannot end a string or a comment line.
inline std::string pgmio_jam_safe_text(std::string text)
{
    for (char& c : text)
    {
        if (c == '"')
            c = '\'';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return text;
}

inline bool pgmio_jam_is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool pgmio_jam_is_letter_or_digit(char c)
{
    return pgmio_jam_is_letter(c) || (c >= '0' && c <= '9');
}

// The words of a template "#IF" line: the text after its first blank, from its first letter
// on, split at "||", each word cut to its first and last letter or digit (empty when it has
// none, as after a trailing "||").  No words when the line has no condition.
inline std::vector<std::string> pgmio_jam_condition_words(const std::string& line)
{
    std::vector<std::string> words;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return words;
    std::size_t start = blank + 1;
    while (start < line.size() && !pgmio_jam_is_letter(line[start]))
        ++start;
    if (start >= line.size())
        return words;
    for (;;)
    {
        const std::size_t bar = line.find("||", start);
        const std::size_t end = bar == std::string::npos ? line.size() : bar;
        std::size_t first = start;
        while (first < end && !pgmio_jam_is_letter_or_digit(line[first]))
            ++first;
        std::size_t last = end;
        while (last > first && !pgmio_jam_is_letter_or_digit(line[last - 1]))
            --last;
        words.push_back(line.substr(first, last - first));
        if (bar == std::string::npos)
            break;
        start = bar + 2;
    }
    return words;
}
