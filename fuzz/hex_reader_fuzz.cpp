// Hexadecimal (Ulvek-format) file reader on arbitrary text.
#include "pgmio_hex_reader.h"

#include "msg_test.h"

#include <cstddef>
#include <cstdint>

// Parses the same input four times, once for each combination of the reader's two flags, and traps
// if an accepted file's records disagree with their own offsets or with the reader's total.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    msg_test_clear_messages();
    for (int mode = 0; mode < 4; ++mode) {
        PGMIO_HEX_READER reader;
        if (reader.read_hex_text(reinterpret_cast<const char*>(data), size, "fuzz.hex", mode & 1, mode & 2)) {
            std::uint64_t total = 0;
            for (const PGMIO_HEX_RECORD& r : *reader.get_hex_list()) {
                // The end offset is inclusive, so a record from 0x10 to 0x1F must hold 16 bytes.
                if (r.get_byte_size() != static_cast<std::size_t>(r.get_end_offset()) - r.get_start_offset() + 1)
                    __builtin_trap();
                total += r.get_byte_size();
            }
            if (total != reader.get_total_byte_size())
                __builtin_trap();
        }
    }
    return 0;
}
