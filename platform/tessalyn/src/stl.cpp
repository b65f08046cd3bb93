/*
 * Upper-cases ASCII text in place and formats printf-style text into a std::string of whatever
 * length it needs.
 */
#include "stl.h"

#include <cstdarg>
#include <cstdio>

std::string& stl_toupper(std::string& s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

int stl_sprintf(std::string* out, const char* format, ...)
{
    if (out == nullptr || format == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    // vsnprintf uses up its argument list, so the first pass takes a copy and leaves args for the
    // second.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
    {
        va_end(args);
        out->clear();
        return -1;
    }
    // n leaves out the terminator: 255 characters fit in small, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small)
        out->assign(small, static_cast<size_t>(n));
    else
    {
        // A separate buffer, since an argument may point into *out.
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
        *out = std::move(text);
    }
    va_end(args);
    return n;
}
