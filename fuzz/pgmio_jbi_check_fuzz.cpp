// Feeds arbitrary bytes as a byte-code file to the load, check and precheck of a file added
// to a JTAG chain, behind the fuzz catalogue.  Whatever the file, the load answers, a failed
// check leaves the image without capability flags, and no internal error is reported.  A CRC
// mismatch is answered yes, so that changed bytes reach the rest of the check.
#include "zur_uroice_fuzz_catalogue.h"

#include "pgmio_bitfield.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_jbi_data.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = zur_uroice_fuzz_dir() + "/input.jbc";
    pgmio_fuzz_write_file(path, data, size);
    msg_test_clear_messages();
    gen_set_is_ui_process(true);
    msg_test_clear_prompt_answers();
    msg_test_push_prompt_answer(MSG_PROMPT::MSG_YES);
    PGMIO_JBI_DATA reader;
    PGMIO_BITFIELD* loaded = nullptr;
    long long time = 0;
    const bool ok = reader.load_jam_file(path, &time, &loaded);
    std::unique_ptr<PGMIO_BITFIELD> image(loaded);
    if (ok != (image != nullptr))
        std::abort();
    if (ok)
    {
        if (!reader.is_checked() && image->get_jam_device_type() != 0)
            std::abort();
        std::string name;
        reader.precheck_jam_file(&name);
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
