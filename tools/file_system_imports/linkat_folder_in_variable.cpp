// flagged: linkat
#include <fcntl.h>
#include <unistd.h>
// Makes a hard link, resolving both relative names against the current folder.
int fixture(const char* from, const char* to)
{
    const int here = AT_FDCWD;
    return ::linkat(here, from, here, to, 0);
}
