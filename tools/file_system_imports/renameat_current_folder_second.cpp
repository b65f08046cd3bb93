// flagged: renameat
#include <cstdio>
#include <fcntl.h>
// Only from is relative to folder; to resolves against the current folder.
int fixture(int folder, const char* from, const char* to) { return ::renameat(folder, from, AT_FDCWD, to); }
