// Feeds arbitrary bytes as pgm_flash.ini to the section reader and to the flash device
// managers, which decode the sections' records.
#include "fandle_flash_ini.h"
#include "fandle_mgr.h"

#include "cfg_test.h"
#include "gen_test.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::string fuzz_dir()
{
    static const std::string dir = [] {
        std::string templ = "/tmp/fandle_fuzz_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr)
            std::abort();
        gen_test_set_module_path(templ);
        cfg_test_set_ini_file((templ + "/no_such.ini").c_str());
        return templ;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::remove((dir + "/pgm_flash.ini").c_str());
            std::remove(dir.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

// The first byte picks the shape: 0 to 2 wrap the rest into a sound file as the records of
// that section behind its tag, so that the record decoding is reached; anything else is the
// whole file as given.
std::vector<std::uint8_t> make_file(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || data[0] > 2 || size > 65536)
        return std::vector<std::uint8_t>(data, data + size);
    static const char* const TAGS[3] = {FANDLE_SFL_FLASH_TAG, FANDLE_HPS_SPI_TAG, FANDLE_HPS_NAND_TAG};
    const std::uint32_t section = data[0];
    const std::uint32_t length = static_cast<std::uint32_t>(32 + size - 1);
    std::vector<std::uint8_t> file(FANDLE_FLASH_INI_MAGIC, FANDLE_FLASH_INI_MAGIC + 16);
    auto put_u32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put_u32(3);
    for (std::uint32_t s = 0; s < 3; ++s)
    {
        put_u32(s == section ? 44 : 0);
        put_u32(s == section ? length : 0);
    }
    file.insert(file.end(), TAGS[section], TAGS[section] + 32);
    file.insert(file.end(), data + 1, data + size);
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes = make_file(data, size);
    const std::string path = fuzz_dir() + "/pgm_flash.ini";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    for (std::uint32_t s = 0; s < FANDLE_FLASH_INI_SECTION_COUNT; ++s)
    {
        std::uint32_t length = 0;
        unsigned char* section = FANDLE_FLASH_INI::read_flash_ini_data(static_cast<FANDLE_FLASH_INI_ENUM>(s), length);
        if (section == nullptr && length != 0)
            std::abort();
        delete[] section;
    }

    FANDLE_SFL_FLASH_MGR::get_mgr();
    FANDLE_HPS_SPI_MGR::get_mgr();
    FANDLE_HPS_NAND_MGR::get_mgr();
    FANDLE_SFL_FLASH_MGR::delete_mgr();
    FANDLE_HPS_SPI_MGR::delete_mgr();
    FANDLE_HPS_NAND_MGR::delete_mgr();
    return 0;
}
