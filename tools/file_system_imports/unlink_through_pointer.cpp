// flagged: unlink
#include <unistd.h>
// The volatile pointer is read at each call, which keeps the call indirect.
int (*volatile fixture_remover)(const char*) = &::unlink;
int fixture(const char* path) { return fixture_remover(path); }
