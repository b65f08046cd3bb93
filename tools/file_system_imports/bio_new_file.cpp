// flagged: BIO_new_file
#include <openssl/bio.h>
// Opens path for writing, emptying an existing file; the caller frees the returned BIO.
BIO* fixture(const char* path) { return BIO_new_file(path, "w"); }
