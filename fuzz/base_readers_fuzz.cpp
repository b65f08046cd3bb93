// Feeds arbitrary bytes to the compressed-data readers of the base libraries: the one-shot
// zlib uncompress into a bounded buffer, and the gzip-or-plain file stream.
#include "gristowe.h"
#include "qtl.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> out(1 << 16);
    unsigned long out_size = out.size();
    zlib_uncompress(out.data(), &out_size, data, size);

    char name[] = "/tmp/base_readers_fuzz_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return 0;
    bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written)
    {
        QTL_ZIFSTREAM in(name);
        char buffer[4096];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        {
        }
        (void)in.has_error();
    }
    unlink(name);
    return 0;
}
