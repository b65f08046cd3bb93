// Feeds arbitrary bytes to the device file reader as a raw bitstream, a compressed byte-code
// file and POF-family files (programmer and SRAM object files, the latter of a device read in
// the new format), asking for every side object.  A read may fail with a message; it may not stop with an internal error or
// crash, hand out an image when it fails, succeed without an image or a device, or leave a
// temporary file behind.
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_map.h"

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// The input file, under the name of each kind (links to one file, written once per input), and
// inside the folder the temporary folder, which must be empty after every read.
struct FUZZ_FILES
{
    static constexpr const char* k_kinds[] = {"rbf", "ekp", "pof", "sof"};
    std::string folder = pgmio_fuzz_db_folder("dfr_fuzz");
    std::string temp = folder + "/tmp";
    std::string paths[4];
    DIR* temp_dir = nullptr;
    FUZZ_FILES()
    {
        std::error_code ec;
        if (!std::filesystem::create_directory(temp, ec))
            std::abort();
        gen_test_set_temp_path(temp);
        for (unsigned i = 0; i < 4; ++i)
        {
            paths[i] = folder + "/in." + k_kinds[i];
            if (i == 0)
                pgmio_fuzz_write_file(paths[0], nullptr, 0);
            else if (::link(paths[0].c_str(), paths[i].c_str()) != 0)
                std::abort();
        }
        temp_dir = ::opendir(temp.c_str());
        if (temp_dir == nullptr)
            std::abort();
    }
    // Whether the temporary folder holds nothing (read again from its start).
    bool temp_empty()
    {
        ::rewinddir(temp_dir);
        while (const dirent* entry = ::readdir(temp_dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                return false;
        return true;
    }
};

FUZZ_FILES& files()
{
    static FUZZ_FILES f;
    return f;
}

void make_world()
{
    static POF_TEST_WORLD* world = nullptr;
    if (world != nullptr)
        return;
    world = new POF_TEST_WORLD();
    POF_TEST_DEVICE d;
    d.name = "ZQ10";
    d.tags["sof"] = {1, 2, 3, 17, 18, 19, 23, 29, 47, 8};
    d.tags["pof"] = {1, 2, 3, 17, 18, 19, 8};
    world->add(d);
    POF_TEST_DEVICE ba = d;
    ba.name = "ZB20";
    ba.info.support_ba_flow = true;
    world->add(ba);
    // The device of the POF-family reader's seeds.
    POF_TEST_DEVICE m14;
    m14.name = "M14";
    m14.family = 14;
    m14.frame_bits = 16;
    m14.meab_entries = {{3, 0, 2, 4, 9, 0, 2}};
    m14.tags["sof"] = {1, 2, 3, 17, 18, 19, 21, 22, 23, 25, 31, 36, 41, 42, 47, 51, 52, 53, 56, 59, 8};
    m14.tags["pof"] = {1, 2, 17, 44, 19, 29, 30, 35, 8};
    world->add(m14);
    POF_TEST_DEVICE bitstream;
    bitstream.name = "bitstream";
    world->add(bitstream);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    FUZZ_FILES& f = files();
    make_world();
    pgmio_fuzz_write_file(f.paths[0], data, size);
    for (const std::string& path : f.paths)
    {
        msg_test_clear_messages();
        std::int64_t time = 0;
        PGMIO_BITFIELD* image = nullptr;
        const ZUR_UROICE* device = nullptr;
        std::string name;
        PGMIO_SENSITIVITY_MAP* map = nullptr;
        PGMIO_PR_MASK* pr_mask = nullptr;
        PGMIO_REGION_MASK* region_mask = nullptr;
        const bool ok = PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(path), &time, &image, &device, FIO_PATH(),
                                                            &name, false, &map, false, &pr_mask, false, &region_mask,
                                                            nullptr);
        if (ok && (image == nullptr || device == nullptr || name.empty()))
            std::abort();
        if (!ok && (image != nullptr || map != nullptr))
            std::abort();
        if (pr_mask != nullptr || region_mask != nullptr)
            std::abort();  // none of these kinds carries one
        if (!ok && msg_test_count(MSG_TEST_ERROR) == 0)
            std::abort();  // every refusal of these kinds is told
        delete image;
        delete map;
        if (!f.temp_empty())
            std::abort();
    }
    msg_test_clear_messages();  // freed within the input: libFuzzer's leak check stays for real leaks
    return 0;
}
