// flagged: std::basic_filebuf<wchar_t | std::basic_ofstream<wchar_t
#include <fstream>
// Writes one wide character, which the stream's locale converts to bytes.
bool fixture(const char* path)
{
    std::wofstream out(path);
    out << L"x";
    return out.good();
}
