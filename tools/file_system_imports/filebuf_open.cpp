// flagged: std::basic_filebuf<char, std::char_traits<char> >::open
#include <fstream>
bool fixture(const char* path)
{
    std::filebuf buffer;
    return buffer.open(path, std::ios::out) != nullptr;
}
