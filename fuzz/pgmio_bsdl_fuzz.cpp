// Feeds arbitrary bytes as a BSDL file to the reader, with a fixed catalogue and a JTAG
// server emptied before each input.  A device is added exactly when the reader says so.
#include "pgmio_bsdl.h"

#include "zur_uroice_fuzz_catalogue.h"

#include "jsrv.h"
#include "zur_uroice_index.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    static const bool parts = test_write_file(dir + "/pgm_parts.txt", zur_uroice_fuzz_parts());
    if (!parts || !test_write_file(dir + "/dev.bsd", std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    msg_test_clear_messages();
    tarrocky_test_reset();
    ZUR_UROICE_INDEX_STORE::delete_instance();
    const std::size_t before = ZUR_UROICE_INDEX::get_device_list().size();
    PGMIO_BSDL reader;
    const unsigned result = reader.parsing_bsdl(FIO_PATH(dir + "/dev.bsd"));
    if (result > PGMIO_BSDL_SERVER_ERROR)
        std::abort();
    const std::size_t after = ZUR_UROICE_INDEX::get_device_list().size();
    if (result == PGMIO_BSDL_ADDED && reader.get_device_name() != "MULTIPLE" && after != before + 1)
        std::abort();
    if (result != PGMIO_BSDL_ADDED && after != before)
        std::abort();
    zur_uroice_fuzz_end_input();
    return 0;
}
