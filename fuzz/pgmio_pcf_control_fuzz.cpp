// Feeds arbitrary bytes to the control-file reader as a whole file.  The sets read are marked
// programmable and built into a mapped tree with the format word taken from the flags of the
// first record (0 and above 4096 both reached), then the JEDEC buffer is mapped into the first set's
// array, back, and into the others.  Sets whose fields ask for a large fuse array are only read.
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"

#include "msg_test.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// A set's tree may hold 2^24 words per array and its JEDEC buffer 2^31 bits, sizes that a control
// file of a hundred bytes may ask for (a quarter of a GiB and a second per input before the
// walk refuses it); each word is kept four times over, and every column up to the last data
// field's end gets its entry, covered or not.  Trees of more than 2^16 words or 2^12 columns
// are left out (a megabyte of arrays per input at most); every field is counted at the rows
// from the column's first one to its own end, as the tree allocates them.
bool pcf_control_fuzz_tree_is_small(const std::vector<PGMIO_PCF_FILE_INFO*>& sets)
{
    std::uint64_t words = 0;
    std::uint64_t columns = 0;
    for (const PGMIO_PCF_FILE_INFO* info : sets)
        if (info != nullptr && info->m_data_fields != nullptr)
            for (const PGMIO_PCF_FIELD* field : *info->m_data_fields)
                if (field != nullptr)
                {
                    words += std::uint64_t(field->m_n_cols) * (std::uint64_t(field->m_start_row) + field->m_n_rows);
                    columns = std::max<std::uint64_t>(columns, std::uint64_t(field->m_start_col) + field->m_n_cols);
                }
    return words <= (std::uint64_t(1) << 16) && columns <= (std::uint64_t(1) << 12);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool capture = (msg_test_start_capture(), true);
    (void)capture;
    msg_test_clear_messages();
    std::vector<PGMIO_PCF_FILE_INFO*>* sets = PGMIO_PCF_DATA_SERVER::examine_control_bytes(data, size);
    if (sets == nullptr)
        return 0;
    const PGMIO_DEVICE_CONSTANTS programmable(1, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (pcf_control_fuzz_tree_is_small(*sets))
    {
        sets->front()->set_device_constants(&programmable);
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
