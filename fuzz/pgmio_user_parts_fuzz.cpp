// Feeds arbitrary bytes as a user parts file to its reader, over the catalogue itself (no
// provider registered, as a caller of the installed library has it) with a parts file whose
// names the lookups convert (NAND and CFI flashes, ZPDS256 to the serial device ZPDQ256).  A
// failed read leaves the catalogue as it was, the same devices in the same order; a good one
// keeps every device that was there.  Neither posts an internal error.
#include "zur_uroice_fuzz_catalogue.h"

#include "fio.h"
#include "pgmio_cdf.h"
#include "pgmio_jtag_info.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    static const bool parts = test_write_file(dir + "/pgm_parts.txt", zur_uroice_fuzz_parts());
    const std::string path = dir + "/user_parts.cdf";
    if (!parts || !test_write_file(path, std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    msg_test_clear_messages();
    // One user device from before the read, which a failed read must leave alone.
    ZUR_UROICE_INDEX::add_user_device("USER_KEPT", new PGM_JTAG_INFO(0, false, 0, 0, 0));
    const std::deque<const ZUR_UROICE*> before = ZUR_UROICE_INDEX::get_device_list();
    const bool ok = PGMIO_CDF::read_usr_parts(FIO_PATH(path));
    const std::deque<const ZUR_UROICE*>& after = ZUR_UROICE_INDEX::get_device_list();
    if (!ok && after != before)
        std::abort();
    for (const ZUR_UROICE* device : before)
        if (std::find(after.begin(), after.end(), device) == after.end())
            std::abort();
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    zur_uroice_fuzz_end_input();
    return 0;
}
