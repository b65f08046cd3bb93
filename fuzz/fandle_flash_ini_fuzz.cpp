// Feeds arbitrary bytes as pgm_flash.ini to the section reader and to the flash device
// managers, which decode the sections' records; as a section to the writer, over a file of
// arbitrary bytes; and as typed-in text to the number conversions.
#include "fandle_flash_ini.h"
#include "fandle_mgr.h"

#include "cfg_test.h"
#include "fuzz_scratch_folder.h"
#include "gen_test.h"
#include "msg_test.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The module folder, where the readers look for pgm_flash.ini: the process's scratch folder.
const std::string& fuzz_dir()
{
    static const std::string dir = [] {
        const std::string folder = fuzz_scratch_folder("fandle_fuzz");
        gen_test_set_module_path(folder);
        cfg_test_set_ini_file((folder + "/no_such.ini").c_str());
        return folder;
    }();
    return dir;
}

// The first byte picks the shape: 0 to 2 wrap the rest into a sound file as the records of
// that section behind its tag, so that the record decoding is reached; 3 to 5 and 6 are
// handled by write_section and convert_text; anything else is the whole file as given.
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

void put_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::vector<std::uint8_t> read_section(std::uint32_t s, bool& present)
{
    std::uint32_t length = 0;
    unsigned char* section = FANDLE_FLASH_INI::read_flash_ini_data(static_cast<FANDLE_FLASH_INI_ENUM>(s), length);
    if (section == nullptr && length != 0)
        std::abort();
    present = section != nullptr;
    std::vector<std::uint8_t> bytes(section, section + (section != nullptr ? length : 0));
    delete[] section;
    return bytes;
}

// The rest is both the file on disk and the section written over it: what the writer
// accepts reads back unchanged.
void write_section(const std::string& path, std::uint32_t s, const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    put_file(path, bytes);
    std::vector<std::uint8_t> section = bytes;
    if (FANDLE_FLASH_INI::write_flash_ini_data(static_cast<FANDLE_FLASH_INI_ENUM>(s),
                                               section.empty() ? nullptr : section.data(),
                                               static_cast<std::uint32_t>(section.size())))
    {
        bool present = false;
        if (read_section(s, present) != bytes || present != !bytes.empty())
            std::abort();
    }
}

// The rest is typed-in text, converted as every numeric type with every option.
void convert_text(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = true;
    const std::uint64_t plain = FANDLE_FLASH_INI::convert_string_to_qword(text, false, &ok);
    if (!ok && plain != 0)
        std::abort();
    static const std::uint32_t RANGES[] = {2, 1, 64, 0x1000, 0xFFFFFFFFu};
    static const std::uint32_t FORBIDDEN[] = {1, 0xFF, 0xFF};
    static const FANDLE_PARAM_TYPE TYPES[] = {FANDLE_PARAM_BYTE, FANDLE_PARAM_WORD, FANDLE_PARAM_DWORD,
                                              FANDLE_PARAM_QWORD};
    for (const FANDLE_PARAM_TYPE type : TYPES)
        for (unsigned options = 0; options < 32; ++options)
        {
            std::uint64_t value = 0;
            std::string error;
            const bool valid = FANDLE_FLASH_INI::convert_string_to_qword(
                type, value, (options & 1) != 0, text, (options & 2) != 0, (options & 4) != 0 ? RANGES : nullptr,
                (options & 8) != 0 ? FORBIDDEN : nullptr, (options & 16) != 0, 3, error);
            if (valid != error.empty())
                std::abort();
        }
}

void run(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz_dir() + "/pgm_flash.ini";
    if (size > 0 && size <= 65536 && data[0] >= 3 && data[0] <= 5)
    {
        write_section(path, data[0] - 3u, data + 1, size - 1);
        return;
    }
    if (size > 0 && size <= 4096 && data[0] == 6)
    {
        convert_text(data + 1, size - 1);
        return;
    }
    put_file(path, make_file(data, size));

    for (std::uint32_t s = 0; s < FANDLE_FLASH_INI_SECTION_COUNT; ++s)
    {
        bool present = false;
        read_section(s, present);
    }

    FANDLE_SFL_FLASH_MGR::get_mgr();
    FANDLE_HPS_SPI_MGR::get_mgr();
    FANDLE_HPS_NAND_MGR::get_mgr();
    FANDLE_SFL_FLASH_MGR::delete_mgr();
    FANDLE_HPS_SPI_MGR::delete_mgr();
    FANDLE_HPS_NAND_MGR::delete_mgr();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Refused rows are reported as user errors; hostile input never reaches an internal error.
    MSG_TEST_CAPTURE capture;
    run(data, size);
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
