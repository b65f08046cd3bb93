// Feeds arbitrary bytes to the control-file reader as a whole file.  The sets read are marked
// programmable and built into a mapped tree with the format word taken from the flags of the
// first record (0 and above 4096 both reached), then the JEDEC buffer is mapped into the first set's
// array, back, and into the others.
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"

#include "msg_test.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool capture = (msg_test_start_capture(), true);
    (void)capture;
    msg_test_clear_messages();
    std::vector<PGMIO_PCF_FILE_INFO*>* sets = PGMIO_PCF_DATA_SERVER::examine_control_bytes(data, size);
    if (sets == nullptr)
        return 0;
    const PGMIO_DEVICE_CONSTANTS programmable(1, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    sets->front()->set_device_constants(&programmable);
    {
        PGMIO_PCF_INFO tree;
        tree.set_tree(sets);
        tree.set_format_word(static_cast<std::int16_t>(size > 27 ? data[26] | (data[27] << 8) : 0));
        tree.set_part_type(DEV_DEVICE_ENUM(size > 9 ? 290 + data[9] % 110 : 0));
        if (tree.examine_control_file() && tree.init_prog_data(data, 0, size * 8))
            tree.svf_update_tree(0);
    }
    for (PGMIO_PCF_FILE_INFO* info : *sets)
        delete info;
    delete sets;
    return 0;
}
