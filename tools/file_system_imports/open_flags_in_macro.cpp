// flagged: open | __open_2
#include <fcntl.h>
// Opens for writing, creating a missing file and emptying an existing one.
#define FIXTURE_FLAGS (O_WRONLY | O_CREAT | O_TRUNC)
int fixture(const char* path) { return ::open(path, FIXTURE_FLAGS, 0600); }
