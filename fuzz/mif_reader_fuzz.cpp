// Memory initialisation file reader on arbitrary text.
#include "pgmio_mif_reader.h"

#include "msg_test.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    msg_test_clear_messages();
    PGMIO_MIF_READER reader;
    if (reader.read_mif_text(reinterpret_cast<const char*>(data), size, "fuzz.mif", true)) {
        // Touch the last byte of the data the reader claims to hold.
        const std::uint64_t bits = reader.get_bit_size();
        if (bits == 0 || reader.get_data() == nullptr)
            __builtin_trap();
        volatile unsigned char last = reader.get_data()[(bits - 1) / 8];
        (void)last;
    }
    return 0;
}
