// Feeds arbitrary bytes, as they are and wrapped in gzip, to the packet container's parser
// with the debug listener and with each of the I/O object's readers.  A read may fail with a
// message; it may not stop with an internal error or crash.  What a reader accepts must write
// back and read again: a SOF, MSF or PMSF taken from a file is one the writers can write.
#include "fio.h"
#include "fuzz_gzip.h"
#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "pgmio_pof2_sys.h"
#include "pgmio_pof_test_world.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// The target's private folder (in memory when there is room), made on the first input with
// messages captured from then on; it goes with everything in it at exit.
const std::string& pof2_fuzz_folder()
{
    static const std::string& folder = []() -> const std::string& {
        msg_test_start_capture();
        return fuzz_scratch_folder("pof2_fuzz");
    }();
    return folder;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void read_all_ways(PGMIO_IPOF2_IO& io, const std::string& folder, const FIO_PATH& path)
{
    std::ostringstream lines;
    std::unique_ptr<PGMIO_IPOF2_LISTENER> debug(io.get_parser().create_debug_listener(lines, 0));
    (void)io.get_parser().parse(path, debug.get(), nullptr);

    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io.create_metadata());
    (void)io.read_metadata(path, *metadata);

    metadata.reset(io.create_metadata());
    std::unique_ptr<PGMIO_IPOF2_DATA> data(io.create_data());
    if (io.read_sof(path, *metadata, *data, nullptr))
    {
        const FIO_PATH out(folder + "/out.sof");
        check(io.write_sof(out, *metadata, *data, nullptr));
        std::unique_ptr<PGMIO_IPOF2_METADATA> again(io.create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> again_data(io.create_data());
        check(io.read_sof(out, *again, *again_data, nullptr));
    }

    metadata.reset(io.create_metadata());
    std::unique_ptr<PGMIO_IPOF2_MASK> mask(io.create_mask_data());
    if (io.read_msf(path, *metadata, *mask))
    {
        const FIO_PATH out(folder + "/out.msf");
        check(io.write_msf(out, *metadata, *mask));
        std::unique_ptr<PGMIO_IPOF2_METADATA> again(io.create_metadata());
        std::unique_ptr<PGMIO_IPOF2_MASK> again_mask(io.create_mask_data());
        check(io.read_msf(out, *again, *again_mask));
    }

    metadata.reset(io.create_metadata());
    data.reset(io.create_data());
    mask.reset(io.create_mask_data());
    if (io.read_pmsf(path, *metadata, *data, *mask, nullptr))
    {
        const FIO_PATH out(folder + "/out.pmsf");
        check(io.write_pmsf(out, *metadata, *data, *mask, nullptr));
        std::unique_ptr<PGMIO_IPOF2_METADATA> again(io.create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> again_data(io.create_data());
        std::unique_ptr<PGMIO_IPOF2_MASK> again_mask(io.create_mask_data());
        check(io.read_pmsf(out, *again, *again_data, *again_mask, nullptr));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string& folder = pof2_fuzz_folder();
    static POF_TEST_WORLD* world = nullptr;
    if (world == nullptr)
    {
        // A catalogue device, so that the checksum of its images is computed.
        world = new POF_TEST_WORLD();
        POF_TEST_DEVICE d;
        d.name = "ZQ10";
        d.tags["sof"] = {1, 2, 8};
        world->add(d);
    }
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    const std::string plain(reinterpret_cast<const char*>(data), size);
    const std::string packed = fuzz_gzip(data, size);
    for (const bool gzip : {false, true})
    {
        const std::string path = folder + (gzip ? "/gz.sof" : "/in.sof");
        check(write_file(path, gzip ? packed : plain));
        msg_test_clear_messages();
        read_all_ways(*io, folder, FIO_PATH(path));
    }
    return 0;
}
