// Feeds arbitrary bytes to the compressed-data readers of the base libraries: the one-shot
// zlib uncompress into a bounded buffer, and the gzip-or-plain file stream.  The stream reads
// one file of the process's scratch folder, rewritten for each input.
#include "fuzz_scratch_folder.h"
#include "gristowe.h"
#include "qtl.h"
#include "test_folder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reused: what uncompress writes is never read, so the buffer needs no clearing.
    static unsigned char out[1 << 16];
    unsigned long out_size = sizeof out;
    zlib_uncompress(out, &out_size, data, size);

    static const std::string name = fuzz_scratch_folder("base_readers_fuzz") + "/input";
    if (!test_write_file(name, std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    QTL_ZIFSTREAM in(name.c_str());
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
    }
    (void)in.has_error();
    return 0;
}
