// flagged: creat64
#include <fcntl.h>
int fixture(const char* path) { return ::creat64(path, 0600); }
