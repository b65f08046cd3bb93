// flagged: open | __open_2
#include <fcntl.h>
int fixture(const char* path, int flags) { return ::open(path, flags); }
