// Feeds arbitrary bytes as a device name to the catalogue's name lookup, over a catalogue of
// every kind that the name conversions lead to.  A device found is always one of the list.  The
// error for a name that a caller cannot use names the constant set exactly when the name leads
// to a catalogue device without one.  No name makes the lookup post an internal error.
#include "zur_uroice_fuzz_catalogue.h"

#include "msg.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    static const bool parts = test_write_file(dir + "/pgm_parts.txt", zur_uroice_fuzz_parts());
    if (!parts)
        std::abort();
    msg_test_clear_messages();
    const std::string name(reinterpret_cast<const char*>(data), size);
    bool is_nand = false;
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name, &is_nand);
    const std::deque<const ZUR_UROICE*>& list = ZUR_UROICE_INDEX::get_device_list();
    if (device != nullptr && std::find(list.begin(), list.end(), device) == list.end())
        std::abort();
    // A name is the caller's input: whatever it holds, the lookup posts no internal error.
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    (void)ZUR_UROICE_INDEX::check_for_duplicate_name(name);

    std::unique_ptr<MSG_E> refused(zur_uroice_msg_device_refused(name, size % 2 == 0));
    if (refused == nullptr)
        std::abort();
    refused->post();
    const std::vector<MSG_TEST_RECORD>& posted = msg_test_get_messages();
    const bool without_set = device != nullptr && device->get_pcf() == "NONE";
    if (posted.empty() || (device != nullptr && (posted.back().id == 210143) != without_set))
        std::abort();
    msg_test_clear_messages();
    return 0;
}
