// flagged: fopen64
#include <cstdio>
std::FILE* fixture(const char* path) { return ::fopen64(path, "w"); }
