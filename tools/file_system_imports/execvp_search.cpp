// flagged: execvp
#include <unistd.h>
// A name without a slash is looked up along PATH; it returns only on failure.
int fixture(const char* name, char* const* argv) { return ::execvp(name, argv); }
