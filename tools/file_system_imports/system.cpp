// flagged: system
#include <cstdlib>
int fixture(const char* command) { return std::system(command); }
