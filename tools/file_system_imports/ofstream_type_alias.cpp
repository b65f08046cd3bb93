// flagged: std::basic_filebuf<char | std::basic_ofstream<char
#include <fstream>
using FIXTURE_OUT = std::ofstream;
bool fixture(const char* path)
{
    FIXTURE_OUT out(path);
    out << 1;
    // The output may still be buffered, so a write failing at close goes unreported.
    return out.good();
}
