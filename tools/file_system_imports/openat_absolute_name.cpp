// flagged: openat | __openat_2
#include <fcntl.h>
int fixture(int folder) { return ::openat(folder, "/var/tmp/out", O_WRONLY | O_CREAT, 0600); }
