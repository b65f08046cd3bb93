// Feeds arbitrary bytes as the user-defined device file, behind a fixed parts file.  The
// catalogue must hold the parts file's devices first, and every user device must be a
// generic device with a JTAG description.
#include "zur_uroice_fuzz_catalogue.h"

#include "dstr_enums.h"
#include "pgmio_jtag_info.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    static const bool parts = [&] {
        cfg_set_value("user_defined_device_file", (dir + "/user.txt").c_str());
        return test_write_file(dir + "/pgm_parts.txt", zur_uroice_fuzz_parts());
    }();
    if (!parts || !test_write_file(dir + "/user.txt", std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    msg_test_clear_messages();
    ZUR_UROICE_INDEX_STORE::delete_instance();
    // The parts file's devices come first, one a line.
    static const std::size_t n_parts = [] {
        const std::string_view parts(zur_uroice_fuzz_parts());
        return std::size_t(std::count(parts.begin(), parts.end(), '\n'));
    }();
    const std::deque<const ZUR_UROICE*>& devices = ZUR_UROICE_INDEX::get_device_list();
    if (devices.size() < n_parts)
        std::abort();
    for (std::size_t i = n_parts; i < devices.size(); ++i)
    {
        const ZUR_UROICE* device = devices[i];
        if (device->get_family_type() != DEV_FAMILY_GENERIC || device->jtag_info() == nullptr ||
            device->jtag_info()->ir_length() > 255)
            std::abort();
        if (device->jtag_info()->n_idcodes() > 0 &&
            ZUR_UROICE_INDEX::lookup_device(int(device->jtag_info()->idcode(0).m_idcode)) == nullptr)
            std::abort();
    }
    zur_uroice_fuzz_end_input();
    return 0;
}
