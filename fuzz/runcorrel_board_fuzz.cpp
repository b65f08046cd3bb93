// Board descriptions of the debug link on arbitrary texts: the reader accepts a text or names
// what is wrong, and a board it accepted is built and opened by its path as a cable name (a
// session connects to it and closes again).  Boards of more than 1 MiB of flash are read but not
// built: a short text may legally describe 256 MiB of flash cells.  What follows a line
// "#contents" is the board's contents file (either form of its header, then the flash), which
// the open reads or refuses with an error; without that line the board has none.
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

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_scratch_folder("runcorrel_board_fuzz") + "/input.board";
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    static const std::string contents = fuzz_scratch_folder("runcorrel_board_fuzz") + "/input.contents";
    msg_test_clear_messages();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = input.find("\n#contents\n");
    const std::string_view description = input.substr(0, marker);
    RUNCORREL_BOARD board;
    std::string error;
    const bool read = runcorrel_parse_board(description.data(), description.size(), board, error);
    if (read != error.empty())
        __builtin_trap();
    if (!read)
        return 0;
    const std::vector<std::uint64_t> sizes = runcorrel_board_flash_sizes(board);
    if (std::accumulate(sizes.begin(), sizes.end(), std::uint64_t(0)) > (std::uint64_t(1) << 20))
        return 0;
    if (!test_write_file(path, description))
        __builtin_trap();
    ::unlink(contents.c_str());
    if (marker != std::string_view::npos && !test_write_file(contents, input.substr(marker + 11)))
        __builtin_trap();
    KIVO2DEBUG session(path.c_str(), -1, -1);
    int detail = 0;
    const int opened = session.open_internal("fuzz", detail, false);
    // Only contents that do not fit are refused, each with its error.
    if (opened != 0 && (marker == std::string_view::npos || opened != -1 || msg_test_count(MSG_TEST_ERROR) == 0))
        __builtin_trap();
    if (opened == 0)
        session.close();
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0 || (opened == 0 && msg_test_count(MSG_TEST_ERROR) != 0))
        __builtin_trap();
    return 0;
}
