// Feeds arbitrary bytes to the two database readers as an archive file: a first byte of 0
// makes the rest the adapter database, anything else the constant database of a part.  The
// entry read, when one is, is looked up as a caller would.
#include "pgmio_adapter_data_server.h"
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"

#include "gen.h"
#include "msg_test.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const std::string& fuzz_dir()
{
    return pgmio_fuzz_db_folder("pgmio_pcf_archive_fuzz");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool adapter = size > 0 && data[0] == 0;
    const std::string path = fuzz_dir() + (adapter ? "/programmer/adapter_db" : "/programmer/part_pcf");
    if (size > 0)
    {
        data += 1;
        size -= 1;
    }
    pgmio_fuzz_write_file(path, data, size);
    msg_test_clear_messages();
    if (adapter)
    {
        PGMIO_ADAPTER_DATA_SERVER::begin_read();
        for (std::int32_t id : {1, 2, 36})
            if (const PGMIO_ADAPTER_MAPPING* m = PGMIO_ADAPTER_DATA_SERVER::get_adapter_info(id))
            {
                (void)m->get_pin_to_channel("tdi");
                (void)m->is_device_supported(DEV_DEVICE_ENUM(11), 44);
                for (const auto& item : *m->get_sdin_map())
                    for (const PGMIO_PIN_BIT_MASK* mask : *item.second)
                        (void)mask->m_bit_mask;
            }
        PGMIO_ADAPTER_DATA_SERVER::end_read();
    }
    else
    {
        PGMIO_PCF_ENTRY* entry = nullptr;
        if (PGMIO_PCF_DATA_SERVER::init_pcf("part", &entry))
            for (const PGMIO_PCF_FILE_INFO* info : *entry->get_pcf_file_info())
            {
                (void)info->get_ptag_list("pof");
                PGMIO_PCF_FILE_INFO copy(*info);
            }
        delete entry;
        PGMIO_PCF_DATA_SERVER::end_read();
    }
    std::remove(path.c_str());
    return 0;
}
