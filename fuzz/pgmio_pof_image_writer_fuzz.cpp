// Feeds arbitrary bytes, held in a buffer of exactly their size, to the in-memory POF image
// writer.  It may refuse them; it may not read past the buffer, crash, or write anything but a
// prefix of the image to a file that it names.
#include "fio.h"
#include "gen_test.h"
#include "pgmio_pof_image_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct FUZZ_TEMP
{
    std::string folder;
    FUZZ_TEMP()
    {
        char name[] = "/tmp/pofimg_fuzz_XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        folder = name;
        gen_test_set_temp_path(folder);
    }
    ~FUZZ_TEMP() { rmdir(folder.c_str()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FUZZ_TEMP temp;
    const std::unique_ptr<char[]> image(new char[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(image.get(), data, size);
    const char* cursor = image.get();
    (void)PGMIO_POF_IMAGE_WRITER::is_pof_image(image.get(), size);
    if (!PGMIO_POF_IMAGE_WRITER::write_pof_image(&cursor, size))
    {
        if (cursor != image.get())
            std::abort();
    }
    else
    {
        const std::unique_ptr<const char[]> path(cursor);
        std::ifstream in(path.get(), std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (written.size() < 20 || written.size() > size || std::memcmp(written.data(), data, written.size()) != 0)
            std::abort();
        in.close();
        if (unlink(path.get()) != 0)
            std::abort();
    }
    std::vector<std::string> left;
    if (!FIO_FILE_SYSTEM::list_directory(temp.folder, left) || !left.empty())
        std::abort();
    return 0;
}
