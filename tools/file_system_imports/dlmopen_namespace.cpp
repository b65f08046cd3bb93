// flagged: dlmopen
#include <dlfcn.h>
// Loads the module into a new link-map namespace, binding its symbols immediately.
void* fixture(const char* path) { return ::dlmopen(LM_ID_NEWLM, path, RTLD_NOW); }
