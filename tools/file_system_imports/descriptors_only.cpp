// flagged: nothing
#include "suite_file_read.h"
#include "suite_path_walk.h"
#include <string>
#include <sys/stat.h>
#include <unistd.h>
// Opens through h/, then works on the descriptor it was handed.
long fixture(const std::string& path)
{
    struct stat st;
    const int fd = suite_open_regular_file(path, nullptr, &st);
    char byte = 0;
    const long got = fd >= 0 ? ::read(fd, &byte, 1) : -1;
    if (fd >= 0)
    {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    SUITE_FILE_ISTREAM in(path);
    return got + in.get();
}
