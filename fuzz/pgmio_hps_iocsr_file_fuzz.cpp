// Feeds arbitrary bytes to the HPS I/O segment file reader in fill mode and in print mode (with
// the segment dump).  A read may fail with a message; it may not stop with an internal error or
// crash.  A file that reads is written back and must read back to the same records.
#include "cfg.h"
#include "fio.h"
#include "msg_test.h"
#include "pgmio_chain_services.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The files' folder; the segment dump is printed too.
const std::string& folder()
{
    static const std::string& dir = [] () -> const std::string& {
        cfg_set_value("PGMIO_PRINT_HPS_IOCSR_INFO", "on");
        return pgmio_fuzz_db_folder("hiof_fuzz");
    }();
    return dir;
}

struct RECORDS
{
    std::vector<HPS_IOCSR_INFO*> list;
    ~RECORDS()
    {
        for (HPS_IOCSR_INFO* r : list)
            delete r;
    }
};

bool same(const HPS_IOCSR_INFO& a, const HPS_IOCSR_INFO& b)
{
    return a.index == b.index && a.size_bits == b.size_bits && a.size_bytes == b.size_bytes &&
           a.start_index == b.start_index && a.block_count == b.block_count && a.data == b.data;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string path = folder() + "/in.hiof";
    pgmio_fuzz_write_file(path, data, size);
    PGMIO_HPS_IOCSR_WRITER hiof;

    // Print mode, its output thrown away.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved < 0 || null_fd < 0 || dup2(null_fd, 1) < 0)
        std::abort();
    const bool printed = hiof.read_file(FIO_PATH(path), nullptr, nullptr, nullptr);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null_fd);

    RECORDS records;
    std::vector<HPS_IOCSR_INFO*>* list = &records.list;
    std::string name;
    std::uint32_t info = 0;
    const bool filled = hiof.read_file(FIO_PATH(path), &list, &name, &info);
    if (printed != filled || (!filled && msg_test_count(MSG_TEST_ERROR) != 2))
        std::abort();
    if (filled)
    {
        const std::string copy = folder() + "/out.hiof";
        if (!hiof.write_file(FIO_PATH(copy), name, records.list, info))
            std::abort();
        RECORDS again;
        std::vector<HPS_IOCSR_INFO*>* again_list = &again.list;
        std::string again_name;
        std::uint32_t again_info = 0;
        if (!hiof.read_file(FIO_PATH(copy), &again_list, &again_name, &again_info) || again_name != name ||
            again_info != info || again.list.size() != records.list.size())
            std::abort();
        for (std::size_t i = 0; i < again.list.size(); ++i)
            if (!same(*again.list[i], *records.list[i]))
                std::abort();
    }
    msg_test_clear_messages();  // freed within the input: libFuzzer's leak check stays for real leaks
    return 0;
}
