// flagged: execveat
#include <fcntl.h>
#include <unistd.h>
// Replaces the running program on success, so a return means failure.
int fixture(int fd, char* const* argv, char* const* envp) { return ::execveat(fd, "", argv, envp, AT_EMPTY_PATH); }
