// flagged: dlopen
#include <dlfcn.h>
void* fixture(const char* path) { return ::dlopen(path, RTLD_NOW); }
