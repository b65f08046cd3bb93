// Feeds arbitrary bytes to the device file reader as a raw bitstream, a compressed byte-code
// file and POF-family files (programmer and SRAM object files, the latter of a device read in
// the new format).  A read may fail with a message; it may not stop with an internal error or
// crash, hand out an image when it fails, succeed without an image or a device, or leave a
// temporary file behind.
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_pof_test_world.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct FUZZ_FILES
{
    std::string folder;
    std::string temp;
    FUZZ_FILES()
    {
        char name[] = "/tmp/dfr_fuzz_XXXXXX";
        char temp_name[] = "/tmp/dfr_fuzz_tmp_XXXXXX";
        if (mkdtemp(name) == nullptr || mkdtemp(temp_name) == nullptr)
            std::abort();
        folder = name;
        temp = temp_name;
        gen_test_set_temp_path(temp);
        msg_test_start_capture();
    }
    ~FUZZ_FILES()
    {
        for (const char* kind : {"rbf", "ekp", "pof", "sof"})
            unlink((folder + "/in." + kind).c_str());
        rmdir(folder.c_str());
        rmdir(temp.c_str());
    }
};

FUZZ_FILES& files()
{
    static FUZZ_FILES f;
    return f;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* kind : {"rbf", "ekp", "pof", "sof"})
    {
        const std::string path = f.folder + "/in." + kind;
        if (!write_file(path, bytes))
            std::abort();
        msg_test_clear_messages();
        std::int64_t time = 0;
        PGMIO_BITFIELD* image = nullptr;
        const ZUR_UROICE* device = nullptr;
        std::string name;
        const bool ok = PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(path), &time, &image, &device, FIO_PATH(),
                                                            &name, false, nullptr, false, nullptr, false, nullptr,
                                                            nullptr);
        if (ok && (image == nullptr || device == nullptr || name.empty()))
            std::abort();
        if (!ok && image != nullptr)
            std::abort();
        if (!ok && msg_test_count(MSG_TEST_ERROR) == 0)
            std::abort();  // every refusal of these kinds is told
        delete image;
        std::vector<std::string> left;
        if (!FIO_FILE_SYSTEM::list_directory(f.temp, left) || !left.empty())
            std::abort();
    }
    return 0;
}
