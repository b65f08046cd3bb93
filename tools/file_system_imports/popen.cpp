// flagged: popen
#include <cstdio>
std::FILE* fixture(const char* command) { return ::popen(command, "r"); }
