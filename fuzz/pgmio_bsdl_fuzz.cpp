// Feeds arbitrary bytes as a BSDL file to the reader, with a fixed catalogue and a JTAG
// server emptied before each input.  A device is added exactly when the reader says so.  The
// catalogue is read once and kept while inputs leave its device list as it was; an input that
// changed the list has the catalogue read again for the next one.
#include "pgmio_bsdl.h"

#include "pgmio_fuzz_db_folder.h"
#include "zur_uroice_fuzz_catalogue.h"

#include "jsrv.h"
#include "zur_uroice_index.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = zur_uroice_fuzz_dir();
    static const bool parts = test_write_file(dir + "/pgm_parts.txt", zur_uroice_fuzz_parts());
    static const std::string path = dir + "/dev.bsd";
    if (!parts)
        std::abort();
    pgmio_fuzz_write_file(path, data, size);
    msg_test_clear_messages();
    tarrocky_test_reset();
    const std::size_t before = ZUR_UROICE_INDEX::get_device_list().size();
    PGMIO_BSDL reader;
    const unsigned result = reader.parsing_bsdl(FIO_PATH(path));
    if (result > PGMIO_BSDL_SERVER_ERROR)
        std::abort();
    const std::size_t after = ZUR_UROICE_INDEX::get_device_list().size();
    if (result == PGMIO_BSDL_ADDED && reader.get_device_name() != "MULTIPLE" && after != before + 1)
        std::abort();
    if (result != PGMIO_BSDL_ADDED && after != before)
        std::abort();
    if (after != before)
        ZUR_UROICE_INDEX_STORE::delete_instance();
    tarrocky_test_reset();
    msg_test_clear_messages();
    return 0;
}
