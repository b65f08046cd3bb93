// flagged: std::basic_filebuf<char | std::basic_ofstream<char
#include <fstream>
#include <ostream>
// Reads the state before the delete, whose virtual destructor closes the file.
bool fixture(const char* path)
{
    std::ostream* out = new std::ofstream(path);
    const bool good = out->good();
    delete out;
    return good;
}
