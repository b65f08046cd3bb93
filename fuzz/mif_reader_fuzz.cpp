// Memory initialisation file reader on arbitrary text.  Files whose header asks for more than
// 2^20 bits are left out: the reader takes up to 2^30 bits of zeros (a legal file of forty
// bytes, three seconds to read).  The seed fault_overlapping_full_range_fills fills a memory of
// 2^20 bits eighty times over; the reader's refusal of more work than 2^32 bits takes half a
// gigabyte of copying before it, so the reader's own tests hold that limit.
#include "pgmio_mif_reader.h"

#include "mif_fuzz_header.h"
#include "msg_test.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (msg_test_start_capture(), true);
    (void)quiet;
    msg_test_clear_messages();
    const char* text = reinterpret_cast<const char*>(data);
    if (mif_fuzz_header_bits(text, size) > (std::uint64_t(1) << 20))
        return 0;
    PGMIO_MIF_READER reader;
    if (reader.read_mif_text(text, size, "fuzz.mif", true)) {
        // Touch the last byte of the data the reader claims to hold.
        const std::uint64_t bits = reader.get_bit_size();
        if (bits == 0 || reader.get_data() == nullptr)
            __builtin_trap();
        volatile unsigned char last = reader.get_data()[(bits - 1) / 8];
        (void)last;
    }
    return 0;
}
