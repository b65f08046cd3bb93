// Feeds arbitrary bytes as a user parts file to its reader, over the catalogue itself (no
// provider registered, as a caller of the installed library has it) with a parts file whose
// names the lookups convert (NAND and CFI flashes, ZPDS256 to the serial device ZPDQ256).
// Before the read the catalogue holds one user device whose IDCODE the JTAG server defines
// (USER_KEPT, 0x0E0E00DD, so that a part's pair can clash with a definition from before).  A
// failed read leaves the catalogue and the server's definitions as they were: the same
// devices in the same order, the same definitions in the same order.  A good one keeps every
// device and definition that was there, and the server defines each pair of every device it
// added, under the device's name with its IR length.  Neither posts an internal error.
#include "zur_uroice_fuzz_catalogue.h"

#include "fio.h"
#include "jsrv_fuzz_definitions.h"
#include "pgmio_cdf.h"
#include "pgmio_jtag_info.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    static const bool parts = test_write_file(dir + "/pgm_parts.txt", zur_uroice_fuzz_parts());
    const std::string path = dir + "/user_parts.cdf";
    if (!parts || !test_write_file(path, std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    msg_test_clear_messages();
    // One user device from before the read, defined in the server, which a failed read must
    // leave alone.
    std::string kept = "USER_KEPT";
    unsigned kept_idcode[] = {0x0E0E00DDu}, kept_mask[] = {0xFFFFFFFFu};
    if (!ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(&kept, 10, 1, kept_idcode, kept_mask))
        std::abort();
    const std::deque<const ZUR_UROICE*> before = ZUR_UROICE_INDEX::get_device_list();
    const std::vector<JSRV_FUZZ_DEFINITION> defined_before = jsrv_fuzz_definitions();
    const bool ok = PGMIO_CDF::read_usr_parts(FIO_PATH(path));
    const std::deque<const ZUR_UROICE*>& after = ZUR_UROICE_INDEX::get_device_list();
    const std::vector<JSRV_FUZZ_DEFINITION> defined_after = jsrv_fuzz_definitions();
    if (!ok && (after != before || defined_after != defined_before))
        std::abort();
    for (const ZUR_UROICE* device : before)
        if (std::find(after.begin(), after.end(), device) == after.end())
            std::abort();
    for (const JSRV_FUZZ_DEFINITION& definition : defined_before)
        if (std::find(defined_after.begin(), defined_after.end(), definition) == defined_after.end())
            std::abort();
    for (const ZUR_UROICE* device : after)
    {
        if (std::find(before.begin(), before.end(), device) != before.end() || device->jtag_info() == nullptr)
            continue;
        const PGM_JTAG_INFO& jtag = *device->jtag_info();
        for (unsigned long i = 0; i < jtag.n_idcodes(); ++i)
        {
            const PGM_IDCODE pair = jtag.idcode(static_cast<unsigned>(i));
            if (!jsrv_fuzz_defined(defined_after, pair.m_idcode, pair.m_mask, jtag.ir_length(), device->get_name()))
                std::abort();
        }
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    zur_uroice_fuzz_end_input();
    return 0;
}
