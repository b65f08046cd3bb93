// flagged: gzopen | gzopen64
#include <zlib.h>
void* fixture(const char* path) { return gzopen(path, "wb"); }
