// The HPS hand-off inputs: the assembler's HPS string and a stored ID file.  The first byte
// picks which: even, the rest is an HPS string for the parser; odd, the rest is written as the
// ID file of a private entity folder and read back.  The parser's lists must be well formed
// (every entity a single path component with at least one file); a signature read as valid
// must come from the three-line form with lines of at most 127 characters.
#include "fuzz_scratch_folder.h"
#include "pgmio_f2p.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The entity folder of the ID file, inside the target's private folder (removed at exit); the
// file is written over for each input and removed after it.
const std::string& entity_folder()
{
    static const std::string path = [] {
        const std::string folder = fuzz_scratch_folder("hps_fuzz") + "/entity/";
        check(::mkdir(folder.c_str(), 0700) == 0);
        return folder;
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
    {
        unsigned long count = 0;
        std::unique_ptr<std::vector<std::string>[]> lists(PGMIO_F2P::parse_asm_hps_string(false, text, count));
        if (!lists)
            return 0;
        check(count > 0);
        for (unsigned long i = 0; i < count; ++i)
        {
            check(lists[i].size() >= 2);
            const std::string& name = lists[i].front();
            check(!name.empty() && name != "." && name != "..");
            check(name.find_first_of(std::string("/\\\0", 3)) == std::string::npos);
        }
        return 0;
    }
    const std::string& folder = entity_folder();
    const std::string path = folder + "id";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    check(out != nullptr);
    check(std::fwrite(text.data(), 1, text.size(), out) == text.size());
    check(std::fclose(out) == 0);
    std::string md5 = "x";
    std::string crc = "x";
    const bool update = PGMIO_F2P::backup_hps_signature(false, folder, md5, crc);
    ::unlink(path.c_str());
    if (update)
        check(md5.empty() && crc.empty());
    else
        check(md5.size() <= 121 && crc.size() <= 117 && text.rfind("Do not change the content of this file", 0) == 0);
    return 0;
}
