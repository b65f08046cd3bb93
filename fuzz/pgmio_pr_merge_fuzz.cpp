// The PR merges, PMSF generation and invariance check on arbitrary mask sets and images, read
// through the file double.  Byte 0 picks switches and the kind, bytes 1-2 and 3-4 (little
// endian) the lengths of the first two files; the rest is cut into three files (two mask
// files and a SOF).  Every operation may refuse its inputs with a message; none may stop with
// an internal error or crash.
#include "cfg.h"
#include "cfg_test.h"
#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "pgmio_pr_file_doubles.h"
#include "pgmio_pr_interface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    msg_test_start_capture();
    cfg_test_clear_overrides();
    const std::uint8_t flags = data[0];
    cfg_set_on("pgm_enforce_merge_pr_masks", (flags & 1) != 0);
    cfg_set_on("pgmio_merge_pr_masks", (flags & 2) == 0);
    cfg_set_on("pgmio_merge_pr_bitfields", (flags & 4) == 0);
    cfg_set_on("pgmio_debug_pr_merge_bit_mismatch", (flags & 8) != 0);
    const FIO_EXTENSION_TYPE kind = (flags & 16) != 0 ? FIO_PMSF_EXT : FIO_MSF_EXT;
    const char* ext = kind == FIO_PMSF_EXT ? ".pmsf" : ".msf";

    std::size_t rest = size - 5;
    const std::uint8_t* p = data + 5;
    std::size_t n1 = std::min<std::size_t>(rest, data[1] | (data[2] << 8));
    std::size_t n2 = std::min<std::size_t>(rest - n1, data[3] | (data[4] << 8));
    std::size_t n3 = rest - n1 - n2;

    static const std::string& dir = fuzz_scratch_folder("pr_merge_fuzz");
    const std::string a = dir + "/a" + ext, b = dir + "/b" + ext, c = dir + "/c.sof";
    const char* bytes = reinterpret_cast<const char*>(p);
    if (!pr_files::write_bytes(a, std::string(bytes, n1)) || !pr_files::write_bytes(b, std::string(bytes + n1, n2)) ||
        !pr_files::write_bytes(c, std::string(bytes + n1 + n2, n3)))
        std::abort();
    {
        pr_files::PR_FILE_DOUBLE files;
        PGMIO_PR_INTERFACE::merge_pr_files(FIO_PATH(a), FIO_PATH(b), FIO_PATH(dir + "/out" + ext), kind);
        const FIO_PATH list[3] = {FIO_PATH(a), FIO_PATH(b), FIO_PATH(a)};
        PGMIO_PR_INTERFACE::merge_pr_files(list, FIO_PATH(dir + "/list" + ext), kind, 3);
        PGMIO_PR_INTERFACE::pgmio_pr_generate_pmsf(FIO_PATH(a), FIO_PATH(c), FIO_PATH(dir + "/gen.pmsf"));
        PGMIO_PR_INTERFACE::pgmio_pr_verify_invariance(FIO_PATH(a), FIO_PATH(c), FIO_PATH(c));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove(entry.path());
    msg_test_stop_capture();
    return 0;
}
