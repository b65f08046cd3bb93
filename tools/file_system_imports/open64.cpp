// flagged: open64 | __open64_2
#include <fcntl.h>
int fixture(const char* path) { return ::open64(path, O_RDONLY); }
