// Feeds arbitrary bytes as the device catalogue's parts file.  Whatever is read, every device
// of the catalogue must answer its lookups by IDCODE and die, its hidden question and its
// place in the chain naming records.
#include "zur_uroice_fuzz_catalogue.h"

#include "pgmio_jtag_info.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    if (!test_write_file(dir + "/pgm_parts.txt", std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    msg_test_clear_messages();
    ZUR_UROICE_INDEX_STORE::delete_instance();
    const std::deque<const ZUR_UROICE*>& devices = ZUR_UROICE_INDEX::get_device_list();
    for (const ZUR_UROICE* device : devices)
    {
        if (device->jtag_info() == nullptr || device->get_info() == nullptr)
            std::abort();
        if (device->jtag_info()->n_idcodes() > 0 &&
            ZUR_UROICE_INDEX::lookup_device(int(device->jtag_info()->idcode(0).m_idcode)) == nullptr)
            std::abort();
        if (ZUR_UROICE_INDEX::lookup_device(device->get_die_type()) == nullptr)
            std::abort();
        (void)device->is_hidden();
        for (std::size_t i = 0; i < device->get_n_swids(); ++i)
            (void)device->get_swid(i);
    }
    for (auto& [key, record] : zur_uroice_name_records(devices))
        if (record.display_name().size() > 255)
            std::abort();
    zur_uroice_fuzz_end_input();
    return 0;
}
