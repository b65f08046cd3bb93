// Board descriptions of the debug link on arbitrary texts: the reader accepts a text or names
// what is wrong, and a board it accepted is built and opened by its path as a cable name (a
// session connects to it and closes again).  Boards of more than 1 MiB of flash are read but not
// built: a short text may legally describe 256 MiB of flash cells.
#include "kivo2oci.h"
#include "runcorrel_board.h"

#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "test_folder.h"

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_scratch_folder("runcorrel_board_fuzz") + "/input.board";
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    msg_test_clear_messages();
    RUNCORREL_BOARD board;
    std::string error;
    const bool read = runcorrel_parse_board(reinterpret_cast<const char*>(data), size, board, error);
    if (read != error.empty())
        __builtin_trap();
    if (!read)
        return 0;
    const std::vector<std::uint64_t> sizes = runcorrel_board_flash_sizes(board);
    if (std::accumulate(sizes.begin(), sizes.end(), std::uint64_t(0)) > (std::uint64_t(1) << 20))
        return 0;
    if (!test_write_file(path, std::string_view(reinterpret_cast<const char*>(data), size)))
        __builtin_trap();
    KIVO2DEBUG session(path.c_str(), -1, -1);
    int detail = 0;
    if (session.open_internal("fuzz", detail, false) != 0)
        __builtin_trap();
    session.close();
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0 || msg_test_count(MSG_TEST_ERROR) != 0)
        __builtin_trap();
    return 0;
}
