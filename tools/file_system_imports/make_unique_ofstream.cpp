// flagged: std::basic_filebuf<char | std::basic_ofstream<char
#include <fstream>
#include <memory>
#include <string>
// The temporary stream lives until the full expression ends, so good() sees it open.
bool fixture(const std::string& path) { return std::make_unique<std::ofstream>(path)->good(); }
